// The window side of TOC views (win64): a TOC window filling an application's
// window, its clicks and changes handed to the TOC-view module.
#include <windows.h>

#include <new>

#include "api/sxltocview.h"
#include "views/tocswin.h"
#include "winframe/pg.h"

namespace {

// Puts a TOC window inside a window the application owns and joins it to the TOC-view module. The
// maker builds the window and shows it still without a book; setBook then attaches the book and
// records the owner. The static callbacks get this object back as their data value and pass the
// owner on to the module. Most other methods forward to the inner view and then repaint.
class WinTocViewWindow : public SxlTocViewWindow {
public:
    TocWindow *toc = nullptr;
    Pwin *wrapper = nullptr; // ours when the application's window had no object
    _SXLTOCVIEW *owner = nullptr;

    ~WinTocViewWindow() override
    {
        // The TOC window goes first because it was created with the wrapper as its parent.
        delete toc;
        delete wrapper;
    }
    static const char *_lookup(void *context, int number) { return _SXLmessage((_SXLCONTEXT *)context, number); }
    static void _click(TocView *, intptr_t data, Eid element, int count)
    {
        WinTocViewWindow *self = (WinTocViewWindow *)data;
        _SXLtocViewClick(self, self->owner, element, count);
    }
    static void _changed(TocView *, intptr_t data)
    {
        WinTocViewWindow *self = (WinTocViewWindow *)data;
        _SXLtocViewChanged(self, self->owner);
    }
    HWND window() override { return toc->hwnd; }
    bool setBook(EtBook *book, Eid root, const char *tocName, StyleSheet *sheet, _SXLTOCVIEW *tocView) override
    {
        // Set before the book is attached, so a callback that runs inside that call already finds
        // its TOC view.
        owner = tocView;
        if (!toc->view->setBook(book, root, tocName, sheet, (intptr_t)this, _click, _changed)) return false;
        RECT r;
        GetClientRect(toc->hwnd, &r);
        toc->view->onSize(r.right, r.bottom);
        InvalidateRect(toc->hwnd, nullptr, TRUE);
        return true;
    }
    int reset(Eid root, const char *tocName, StyleSheet *sheet) override
    {
        int done = toc->view->reset(nullptr, root, tocName, sheet);
        InvalidateRect(toc->hwnd, nullptr, TRUE);
        // The inner view reports success as nonzero; the interface wants 0 for success and -1 for
        // a refusal.
        return done ? 0 : -1;
    }
    bool showHitCounts(HitList *hits, uint32_t mode) override
    {
        toc->view->showHitCounts(hits, mode);
        InvalidateRect(toc->hwnd, nullptr, TRUE);
        return true;
    }
    bool forEachSelected(SxlTocSelectedFn fn, void *data) override { return toc->view->forEachSelected(fn, data); }
};

} // namespace

SxlTocViewWindow *SXLGUInewTocViewWindow(_SXLCONTEXT *c, HWND inside)
{
    if (!c || !c->gui || !inside || !IsWindow(inside)) return nullptr;
    WinTocViewWindow *w = new (std::nothrow) WinTocViewWindow;
    if (!w) return nullptr;
    // A window of the framework keeps its own object; any other gets a wrapper.
    Pwin *parent = Pwin::fromHwnd(inside);
    // The wrapper stays null when the window already had an object, so the destructor leaves that
    // object alone.
    if (!parent) parent = w->wrapper = Pwin::attach(c->gui, inside);
    w->toc = parent ? TocWindow::create(c->gui, parent) : nullptr;
    if (!w->toc || !w->toc->view) {
        delete w;
        return nullptr;
    }
    w->toc->view->setTextLookup(WinTocViewWindow::_lookup, c);
    RECT r;
    GetClientRect(inside, &r);
    MoveWindow(w->toc->hwnd, 0, 0, r.right, r.bottom, FALSE);
    ShowWindow(w->toc->hwnd, SW_SHOW);
    return w;
}
