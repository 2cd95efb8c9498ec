// What printing asks of the views and of the annotations: note files come
// through the annotations' note-path rule, a view's sections through its book
// window's print dialog, the TOC pane of the book's active view, and the
// entries selected in a TOC view.
#include "api/print/sxlprintint.h"
#include "api/sxlannot.h"
#include "api/sxlctx.h"
#include "api/sxlview.h"
#include "api/sxltocview.h"
#include "core/os.h"

TocView *_SXLactiveTocWindow(_SXLBOOK *book)
{
    _SXLVIEW *v = SXLINQACTIVEVIEW(book);
    return v && v->tag[0] == SXL_TAG_ALIVE && v->tocView ? v->tocView->tocWindow() : nullptr;
}

void _SXLprintViewEvent(_SXLVIEW *v, intptr_t format, intptr_t option, intptr_t notes)
{
    char *name = (char *)format;
    _SXLBOOK *b = v ? v->book : nullptr;
    if (b) {
        SXLSETOPTION(b->context, 0, option);
        TocView *toc = v->selectionToc ? v->selectionToc->tocWindow() : nullptr;
        _SXLprintSections(b, toc, v->root, name, 0, notes == 1 ? 3 : 1);
    }
    OSfree(name);
}

static bool _SXLwalkTocView(void *tocView, _SXLPRINTCONTEXT *, SxlSectionCallback fn, void *data)
{
    return _SXLtocViewSelection((_SXLTOCVIEW *)tocView, fn, data);
}

bool _SXLnoteFilePath(_SXLBOOK *book, Eid element, const char *target, char *path)
{
    path[0] = 0;
    if (!book || !book->book || !target) return false;
    return _SXLnotePath(book->context, target, ETgetBookName(book->book, element), path, PATH_SIZE, nullptr);
}

extern "C" {
// The entries selected in the TOC view's window, with the default control word.
int SXLPRINTTOCVIEWSECTIONS(_SXLTOCVIEW *tocView, const char *styleName, int16_t, int16_t)
{
    if (!tocView || tocView->tag[0] != SXL_TAG_ALIVE || !tocView->book) return _SXLfail(SXL_STATUS_BAD_HANDLE);
    if (!tocView->tocView) return _SXLfail(SXL_STATUS_GUI);
    return _SXLprintSectionsFrom(tocView->book, _SXLwalkTocView, tocView, 0, styleName, _SXLdefaultPrintControl());
}
// The book window's print dialog of its sections; -1 for a view without one.
int SXLPRINTVIEWSECTIONS(_SXLVIEW *view)
{
    if (!view || view->tag[0] != SXL_TAG_ALIVE) return _SXLfail(SXL_STATUS_BAD_HANDLE);
    if (!view->bookWindow) return _SXLfail(SXL_STATUS_GUI); // a view in an application's window
    view->bookWindow->printSections(0);
    return 0;
}
}
