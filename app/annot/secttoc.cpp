// The section dialogs' pane over a lent TOC window.
#include "app/annot/secttoc.h"

#include <new>

#include "views/toc.h"
#include "views/tocswin.h"

namespace {

// Adapts a lent TOC window to the pane the section dialogs expect, borrowing the window without
// deleting it and reporting no selection while it has no view.
class SectTocWindow : public SectTocPane {
public:
    TocWindow *toc;
    explicit SectTocWindow(TocWindow *t) : toc(t) {}
    HWND window() override { return toc->hwnd; }
    bool hasSelection() override { return toc->view && toc->view->hasSelection(); }
    void setActive(bool active) override
    {
        if (toc->view) toc->view->setActive(active);
    }
};

} // namespace

SectTocPane *SECTTOCnew(Pwin *lent)
{
    // A null window fails the cast too.
    TocWindow *t = dynamic_cast<TocWindow *>(lent);
    return t ? new (std::nothrow) SectTocWindow(t) : nullptr;
}
