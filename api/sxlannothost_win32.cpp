// The annotation host of a view's real windows (win64): the text view behind
// the view's text pane, the book window behind its Ftwin, the mark popup as
// a popup menu over the text view, and the manager as an AnnotMgrPort.
#include <windows.h>

#include <new>
#include <vector>

#include "api/sxlannot.h"
#include "api/sxlannothost.h"
#include "api/sxlview.h"
#include "api/sxlgui.h"
#include "api/sxlnoteh.h"
#include "app/annot/annotmgrport.h"
#include "app/annot/notewin.h"
#include "app/bookwin/ftwin.h"
#include "views/tocswin.h"
#include "views/tvwin.h"
#include "winframe/pg.h"
#include "winframe/pwin.h"

namespace {

// The manager's location column: the section of the view's TOC that holds
// the annotated element.
bool _placeInView(void *data, uint32_t element, char *out, int size)
{
    // The manager hands back the pointer given last to AnnotMgrPort::make, which is the view
    // itself, so the place is looked up in the TOC that view names by tocName. Without a view or a
    // book the answer is false.
    _SXLVIEW *v = (_SXLVIEW *)data;
    return v && v->book && ALISTplaceName(v->book->book, v->tocName, element, out, size);
}

// What a popup item stands for. The command id of a menu item is its index in `items` plus one.
struct PopupItem {
    int action, n;
};

// Looks the windows up from the view on each call and keeps none of them, so a pane that is gone
// gives a null, a zero or no action instead of a stale pointer. The popup menu is the one resource
// it owns.
class WinAnnotHost : public SxlAnnotHost {
public:
    _SXLVIEW *v;
    HMENU popup = nullptr;
    std::vector<PopupItem> items;

    // ownedByView makes _SXLannotForgetView delete this host together with the view's other
    // annotation state.
    explicit WinAnnotHost(_SXLVIEW *view) : v(view) { ownedByView = true; }
    ~WinAnnotHost() override
    {
        if (popup) DestroyMenu(popup);
    }

    // Goes from the pane's window handle to its Pwin object, checks that this is a TvSwin and
    // takes the view of its owner. A break anywhere in that chain gives null, which callers must
    // test.
    TextView *tv()
    {
        HWND h = v->textView ? v->textView->window() : nullptr;
        TvSwin *s = h ? dynamic_cast<TvSwin *>(Pwin::fromHwnd(h)) : nullptr;
        return s && s->owner ? s->owner->view : nullptr;
    }
    Ftwin *ftwin()
    {
        HWND h = v->bookWindow ? v->bookWindow->window() : nullptr;
        return h ? dynamic_cast<Ftwin *>(Pwin::fromHwnd(h)) : nullptr;
    }

    bool hasTextView() override { return v->textView != nullptr; }
    Eid selectionStart() override
    {
        Eid s = 0, e = 0;
        int32_t so = 0, eo = 0;
        return v->textView && v->textView->getSelection(&s, &so, &e, &eo) ? s : 0;
    }
    Eid savedLocationStart() override
    {
        Eid s = 0, e = 0;
        int32_t so = 0, eo = 0;
        TextView *t = tv();
        return t && t->getSavedLocation(&s, &so, &e, &eo) ? s : 0;
    }
    void clearSavedLocation() override
    {
        if (TextView *t = tv()) t->clearSavedLocation();
    }
    void visibleRange(Eid *top, Eid *last) override
    {
        // Either pointer may be null when the caller wants one end only.
        TextView *t = tv();
        if (top) *top = t ? t->top.element : 0;
        if (last) *last = t ? t->bottomElement() : 0;
    }
    Eid root() override { return v->root; }
    void rebuild() override { SXLREBUILDVIEW(v); }
    int scrollTo(Eid element) override { return SXLSCROLLVIEW(v, element, 0); }
    void setActivateCallback(AnnotSet *set) override
    {
        // The set is recorded in the view as well as in the text view, so that both name the same
        // one. Nothing is laid out again here; callers ask for rebuild() when the marks must
        // change on screen.
        v->annotSet = set;
        if (v->textView) v->textView->setAnnotations(set);
    }
    void startWait() override
    {
        if (v->textView) v->textView->startWait();
    }
    void endWait() override
    {
        if (v->textView) v->textView->endWait();
    }
    void menuClear() override
    {
        // The menu is made anew for each use, and `items` is emptied with it so that ids start at
        // 1 again. If CreatePopupMenu fails, popup is null and the later menu calls do nothing.
        if (popup) DestroyMenu(popup);
        popup = CreatePopupMenu();
        items.clear();
    }
    void menuSeparator() override
    {
        if (popup) AppendMenuA(popup, MF_SEPARATOR, 0, nullptr);
    }
    void menuItem(const char *text, bool grey, int action, int n) override
    {
        if (!popup) return;
        // The entry is stored first, so its id is the new size: Open, Delete, separator, Open get
        // the ids 1, 2, none and 3. Ids cannot start at 0, because TrackPopupMenu returns 0 when
        // nothing was chosen.
        items.push_back({action, n});
        AppendMenuA(popup, MF_STRING | (grey ? MF_GRAYED : 0), (UINT_PTR)items.size(), text);
    }
    void menuPopup() override
    {
        HWND owner = v->textView ? v->textView->window() : nullptr;
        if (!popup || !owner || items.empty()) return;
        POINT p;
        GetCursorPos(&p);
        // TPM_RETURNCMD makes the call wait and return the chosen id, and TPM_NONOTIFY keeps the
        // owner window from getting messages about it, so the choice is handled here alone.
        int chosen = (int)TrackPopupMenu(popup, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, p.x, p.y, 0, owner,
                                         nullptr);
        if (chosen < 1 || chosen > (int)items.size()) return;
        PopupItem it = items[(size_t)chosen - 1];
        // The choice may end the view: nothing of this host is used after it.
        _SXLannotMenuChosen(v, it.action, it.n);
    }

    bool hasBookWindow() override { return ftwin() != nullptr; }
    void askNewAnnotation(const char *displayName, bool link, const char *name, bool nameTaken) override
    {
        if (Ftwin *w = ftwin()) w->askNewAnnotation(displayName, link, name, nameTaken);
    }
    void confirmDeleteAnnotation(const char *linkType, const char *title) override
    {
        if (Ftwin *w = ftwin()) w->confirmDeleteAnnotation(linkType, title);
    }
    void selectAnnotation(AnnotSet *set, Eid element) override
    {
        if (Ftwin *w = ftwin()) w->selectAnnotation(set, (int32_t)element);
    }
    void enableObjectCommand(int command, bool enable) override
    {
        if (Ftwin *w = ftwin()) w->enableObjectCommand(command, enable);
    }

    bool hasOwnerWindow() override { return v->bookWindow || v->textView; }
    // The book window is preferred as owner and the text view is the fallback. The view is passed
    // twice: once for the action and close callbacks, once as the data of _placeInView.
    SxlAnnotManagerPort *makeManager(const char *title, AnnotSet *set, SxlAnnotActionFn action,
                                     SxlAnnotClosedFn closed, _SXLVIEW *view) override
    {
        _SXLCONTEXT *c = v->book ? v->book->context : nullptr;
        HWND owner = v->bookWindow ? v->bookWindow->window() : v->textView ? v->textView->window() : nullptr;
        if (!c || !c->gui || !owner) return nullptr;
        return AnnotMgrPort::make(c->gui, owner, title, set, action, closed, view, _placeInView, v);
    }
};

// The section-selection TOC: a copy of the view's TOC window that the book
// window lends its section dialogs.
class WinSelectionToc : public SxlTocPane {
public:
    // Owned: deleting this pane destroys the copied TOC window.
    TocWindow *toc;
    explicit WinSelectionToc(TocWindow *t) : toc(t) {}
    ~WinSelectionToc() override { delete toc; }
    HWND window() override { return toc->hwnd; }
    TocView *tocWindow() override { return toc->view; }
    // The copy keeps the book and stylesheet it was made with, so setBook and reset report failure
    // and setCurrentElement does nothing.
    bool setBook(EtBook *, Eid, const char *, StyleSheet *, _SXLVIEW *) override { return false; }
    int reset(EtBook *, Eid, const char *, StyleSheet *) override { return -1; }
    void setCurrentElement(Eid) override {}
    void show() override { toc->show(); }
    void hide() override { toc->hide(); }
    void setActive(int flag) override { toc->setActive(flag); }
};

// A note window: a Notewin in the main frame, its events passed on.
class WinNoteWindow : public SxlNoteWindow {
public:
    // Owned, and deleted with this object.
    Notewin *w;
    SxlNoteEventFn events;
    intptr_t data;
    WinNoteWindow(Notewin *window, SxlNoteEventFn fn, intptr_t d) : w(window), events(fn), data(d)
    {
        // Lets the static _event find this object again, since the window knows nothing but a
        // plain function and a data word.
        w->callbackData = (intptr_t)this;
    }
    ~WinNoteWindow() override { delete w; }
    static void _event(Notewin *n, int event, intptr_t d, intptr_t value)
    {
        // The window's data word is this wrapper; the client gets its own `data` instead, with the
        // event and value unchanged.
        WinNoteWindow *self = (WinNoteWindow *)d;
        (void)n;
        if (self && self->events) self->events(self->data, event, value);
    }
    void setEditable(bool flag) override { w->setEditable(flag); }
    void setHeader(const char *owner, bool isPublic, const char *book) override { w->setHeader(owner, isPublic, book); }
    bool loadFile(const char *path) override { return w->loadFile(path); }
    bool saveFile(const char *path) override { return w->saveFile(path); }
    void show() override { w->show(); }
    void hide() override { w->hide(); }
    void toTop() override { w->toTop(); }
};

} // namespace

SxlNoteWindow *SXLGUInewNoteWindow(_SXLCONTEXT *c, const char *title, SxlNoteEventFn events, intptr_t data)
{
    MdiFrame *frame = c && c->gui && c->mainFrame ? c->mainFrame->mdiFrame() : nullptr;
    if (!frame) return nullptr;
    Notewin *n = new (std::nothrow) Notewin(c->gui, frame, "note", title ? title : "", WinNoteWindow::_event);
    if (!n) return nullptr;
    // A failed construction shows in status or in a missing window handle, so both are checked
    // before the window is wrapped.
    if (n->status || !n->hwnd) {
        delete n;
        return nullptr;
    }
    WinNoteWindow *w = new (std::nothrow) WinNoteWindow(n, events, data);
    // The wrapper would have owned the window; without it the window must be deleted here or it
    // would leak.
    if (!w) delete n;
    return w;
}

SxlTocPane *SXLGUInewSelectionToc(_SXLVIEW *v, StyleSheet *sheet)
{
    _SXLCONTEXT *c = v && v->book ? v->book->context : nullptr;
    if (!c || !c->gui || !v->tocView || !v->bookWindow || !sheet) return nullptr;
    TocWindow *source = dynamic_cast<TocWindow *>(Pwin::fromHwnd(v->tocView->window()));
    Ftwin *parent = dynamic_cast<Ftwin *>(Pwin::fromHwnd(v->bookWindow->window()));
    if (!source || !parent) return nullptr;
    TocWindow *copy = TocWindow::copyOf(c->gui, parent, source, sheet);
    if (!copy) return nullptr;
    // The copy is lent for a while and deleted later, so the book window must not go on holding it
    // as its client view.
    if (parent->clientView == copy) parent->clientView = nullptr;
    // A TOC without lines offers no section to select, so the caller gets null rather than an
    // empty pane.
    if (!copy->view || copy->view->lineCount() <= 0) {
        delete copy;
        return nullptr;
    }
    copy->view->setSelectMode(true);
    copy->show();
    WinSelectionToc *t = new (std::nothrow) WinSelectionToc(copy);
    if (!t) delete copy;
    return t;
}

void *SXLGUIselectionTocPane(SxlTocPane *toc)
{
    // The pointer is turned into a Pwin before it becomes void, because the receiver casts it back
    // to Pwin and a base class can lie at another address than the derived object.
    WinSelectionToc *t = dynamic_cast<WinSelectionToc *>(toc);
    return t ? (Pwin *)t->toc : nullptr;
}

SxlAnnotHost *SXLGUInewAnnotHost(_SXLVIEW *view)
{
    // A view without a text view, book, context or display gets no host; _SXLannotHost then tries
    // again at its next call.
    if (!view || !view->textView || !view->book || !view->book->context || !view->book->context->gui) return nullptr;
    return new (std::nothrow) WinAnnotHost(view);
}
