// TOC export: the selected sections' titles or contents, plain or with their
// tags, written to a file through a safe save or gathered in memory.
#include <cstring>

#include "core/os.h"
#include "views/toc.h"

namespace {
enum { TOC_EXPORT_LIMIT = 25600 }; // characters gathered in memory
}

bool TocView::exportSections(const char *fileName, bool markup, bool content)
{
    OsSafeFile *save = nullptr;
    FILE *out = nullptr;
    if (fileName) {
        save = OSsafeBegin(fileName);
        if (!save) return false;
        out = OSsafeStream(save);
    } else {
        OSrelease(gathered); // NULL before the first text gathered
        gathered = nullptr;
        gatheredLength = 0;
    }
    bool ok = true;
    for (TocEntry *e = sentinel ? sentinel->firstChild : nullptr; e && ok; e = _nextBuilt(e)) { // lines not made are not selected
        if (!(e->flags & TOC_SELECTED)) continue;
        // An expanded entry lists its sections, which are exported on their own.
        Eid element = (!content || (e->flags & TOC_EXPANDED)) ? titleOf(e->element) : e->element;
        if (!element) continue;
        // A file takes each text whole; memory stops past the limit.
        int32_t most = out ? -1 : TOC_EXPORT_LIMIT - gatheredLength + 1;
        char *text = markup ? ETgetContentMarkup(book, element, most) : ETgetContentText(book, element, most);
        if (!text) continue;
        size_t n = strlen(text);
        if (out) {
            ok = OSfwrite(out, text, n) == 1 || n == 0;
            ok = ok && OSfwrite(out, "\r\n", 2) == 1;
        } else {
            char *grown = (char *)(gathered ? OSrealloc(gathered, (size_t)gatheredLength + n + 3)
                                            : OSmalloc(n + 3));
            if (!grown)
                ok = false;
            else {
                gathered = grown;
                memcpy(gathered + gatheredLength, text, n);
                memcpy(gathered + gatheredLength + n, "\r\n", 3);
                gatheredLength += (int32_t)n + 2;
            }
        }
        OSfree(text);
        if (!out && gatheredLength > TOC_EXPORT_LIMIT) break;
    }
    if (save) {
        if (!ok) {
            OSsafeAbort(save);
            return false;
        }
        return OSsafeCommit(save) == 0;
    }
    return ok;
}
