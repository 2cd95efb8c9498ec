// Clipboard text rules: the line-feed rule on the way out, the bounded copy
// on the way in.
#include "winframe/pclip.h"

#include <cstring>

#include "core/os.h"

int32_t PclipCount(const char *text, int32_t count)
{
    if (!text || count <= 0 || !*text) return 0;
    size_t n = strnlen(text, (size_t)count);
    return (int32_t)n;
}

void PclipCopyOut(char *out, const char *text, int32_t count)
{
    for (int32_t i = 0; i < count; i++) {
        char c = text[i];
        // Programs that read CF_TEXT expect CR LF; a bare LF reads as a space.
        if (c == '\n' && (i == 0 || text[i - 1] != '\r')) c = ' ';
        out[i] = c;
    }
    out[count] = '\0';
}

char *PclipCopyIn(const char *block, size_t blockSize, int32_t *length)
{
    char *copy = (char *)OScalloc(blockSize + 1);
    if (!copy) {
        if (length) *length = 0;
        return nullptr;
    }
    // Another program's block need not end in NUL; never read past its size.
    size_t n = block ? strnlen(block, blockSize) : 0;
    OSmemcpy(copy, block, n);
    if (length) *length = (int32_t)n;
    return copy;
}
