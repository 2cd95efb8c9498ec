// What printing asks of the views and of the annotations: note files come
// through the annotations' note-path rule, a view's sections through its book
// window's print dialog. Until the views can say which of a book's views is
// active with its TOC pane, and TOC views exist, a book has no active TOC
// window and no TOC view prints its sections.
#include "api/print/sxlprint.h"
#include "api/sxlannot.h"
#include "api/sxlctx.h"
#include "api/sxlview.h"
#include "api/sxltocview.h"

TocView *_SXLactiveTocWindow(_SXLBOOK *) { return nullptr; }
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
    if (!tocView || tocView->tag[0] != SXL_TAG_ALIVE || !tocView->book || !tocView->tocView) return -1;
    return _SXLprintSectionsFrom(tocView->book, _SXLwalkTocView, tocView, 0, styleName, _SXLdefaultPrintControl());
}
// The book window's print dialog of its sections; -1 for a view without one.
int SXLPRINTVIEWSECTIONS(_SXLVIEW *view)
{
    if (!view || view->tag[0] != SXL_TAG_ALIVE || !view->bookWindow) return -1;
    view->bookWindow->printSections(0);
    return 0;
}
}
