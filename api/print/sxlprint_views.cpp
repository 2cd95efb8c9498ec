// What printing asks of the views and of the annotations: note files come
// through the annotations' note-path rule; until the views can say which of
// a book's views is active with its TOC pane, and TOC views exist, a book has
// no active TOC window and no TOC view or book window prints its sections.
#include "api/print/sxlprint.h"
#include "api/sxlannot.h"
#include "api/sxlctx.h"

TocView *_SXLactiveTocWindow(_SXLBOOK *) { return nullptr; }
bool _SXLnoteFilePath(_SXLBOOK *book, Eid element, const char *target, char *path)
{
    path[0] = 0;
    if (!book || !book->book || !target) return false;
    return _SXLnotePath(book->context, target, ETgetBookName(book->book, element), path, PATH_SIZE, nullptr);
}

extern "C" {
int SXLPRINTTOCVIEWSECTIONS(_SXLTOCVIEW *, const char *, int16_t, int16_t) { return -1; }
int SXLPRINTVIEWSECTIONS(_SXLVIEW *) { return -1; }
}
