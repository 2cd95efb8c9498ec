// Script evaluation in a book's context: the script language over the book's
// element directory, a full-text index and the book's variables.
#include <cstring>

#include "api/sxlctx.h"
#include "style/scr.h"

extern "C" {

char *SXLMULTIBOOKSCRIPTEVALUATE(_SXLBOOK *book, _SXLBOOK *second, Eid element, const char *text, char *buffer,
                                 int16_t size)
{
    if (!_SXLusable(book) || (second && !_SXLusable(second))) return nullptr;
    if (!book->book) return _SXLfailNull<char>(SXL_STATUS_BAD_HANDLE);
    if (!text || !buffer || size <= 0) return _SXLfailNull<char>(SXL_STATUS_BAD_ARGUMENT);
    _SXLBOOK *indexed = second ? second : book;
    const char *value = SCRevaluateInContext(book->book, second ? second->book : nullptr, indexed->index,
                                             book->variables, element, text);
    if (!value) return _SXLfailNull<char>(SXL_STATUS_NOT_FOUND); // the script gives no value
    // As strncpy: the rest of the buffer zero-filled, the last byte always 0.
    size_t n = strlen(value);
    size_t most = (size_t)size - 1;
    if (n > most) n = most;
    memcpy(buffer, value, n);
    memset(buffer + n, 0, (size_t)size - n);
    return buffer;
}

char *SXLSCRIPTEVALUATE(_SXLBOOK *book, Eid element, const char *text, char *buffer, int16_t size)
{
    return SXLMULTIBOOKSCRIPTEVALUATE(book, nullptr, element, text, buffer, size);
}

} // extern "C"
