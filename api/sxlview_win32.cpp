// The window side of views (win64): the book window over Ftwin, the text
// view over its window, the TOC pane over the TOC window, and the MDI frame
// book windows go into while the main frame has none of its own.
#include <windows.h>

#include <new>

#include "api/sxlannot.h"
#include "api/sxlgoback.h"
#include "api/sxlreport.h"
#include "api/sxlscript.h"
#include "api/sxlview.h"
#include "app/bookwin/ftwin.h"
#include "app/search/ssliver.h"
#include "views/tocswin.h"
#include "views/tvwin.h"
#include "winframe/pcatalog.h"
#include "winframe/pg.h"
#include "winframe/qormenu.h"

namespace {

// Name of the window property that ties the text view's window to its WinTextPane. The constructor
// sets it, _proc reads it on each message, and the destructor removes it.
const char *kPaneProp = "SxlTextPane";
enum { FTWIN_STR_FIND = 2607 }; // the book window's panel label

// The book window's search panel: the search strip, whose actions come back
// to the window as its panel events (find, clear, next, previous, idle).
class SxlSearchPanel : public FtwinPanel {
public:
    // Owned: the destructor deletes it, so nothing else may once the panel exists.
    SSliver *strip;
    // The callback data is the book window and not the panel, which is why _search casts it to
    // Ftwin.
    explicit SxlSearchPanel(SSliver *s, Ftwin *w) : strip(s) { strip->setSearchCallback(_search, (intptr_t)w); }
    ~SxlSearchPanel() override { delete strip; }
    static int _search(const char *text, intptr_t data, int action, const char *)
    {
        ((Ftwin *)data)->panelEvent(action, text);
        return 0;
    }
    Pwin *pane() override { return strip; }
    int32_t height() override { return strip->stripHeight; }
    // The dialog's Next and Previous follow the hits (a dialog not made yet
    // takes the flag when it opens).
    void setHasHits(bool flag) override { strip->enableDialogButtons(flag); }
    void clear() override { strip->clearText(); }
    void run() override
    {
        // A strip without a controller cannot run anything, so the request is dropped silently.
        if (strip->controller) strip->controller->run(strip->getText(), SRCH_FIND, nullptr);
    }
    void insertText(const char *text) override { strip->insertText(text, 1); }
    bool hasFocus() override { return strip->hasFocus(); }
    // The forms bit is added to the options already set; passing it alone would drop the others.
    void setFormFile(const char *file) override { strip->setOptions(strip->options | SSLIVER_OPT_FORMS, file); }
    // Where the dialog was last (or where the system puts it the first time).
    bool openDialog(bool hasHits) override { return strip->openDialog(-1, -1, hasHits) == 0; }
    void setText(const char *text) override { strip->setText(nullptr, text, 0); }
    const char *query() override
    {
        // The last query run wins over what stands in the strip. With "cat" run and "dog" typed
        // since, this gives "cat"; with no query run, or an empty one, it gives "dog".
        const char *q = strip->lastQuery();
        return q && q[0] ? q : strip->getText();
    }
};

// The context of the book window being made (its panel's strip needs it).
_SXLCONTEXT *_sxlPanelContext = nullptr;

// Panel maker that SXLGUInewBookWindow installs in Ftwin. Its signature has no room for a context,
// so the context comes through _sxlPanelContext, which is set only while an Ftwin is being
// constructed. Called at another time, it gives NULL and the window has no search panel.
FtwinPanel *_SXLnewSearchPanel(Ftwin *w)
{
    if (!_sxlPanelContext) return nullptr;
    const char *label = w->catalog ? w->catalog->get(FTWIN_STR_FIND) : nullptr;
    int status = 0;
    SSliver *strip = SSLIVERcreate(&status, _sxlPanelContext, w, label ? label : "");
    if (!strip) return nullptr;
    SxlSearchPanel *p = new (std::nothrow) SxlSearchPanel(strip, w);
    // The panel takes over the strip only once it exists, so a failed allocation must free the
    // strip here.
    if (!p) delete strip;
    return p;
}

class WinTextPane;
class WinTocPane;

// Adapter that owns an Ftwin and passes most calls straight on. Two paths lead back from the
// window: its events go through _event to the function given at construction, and its closing goes
// through _close to the view set by setView.
class WinBookWindow : public SxlBookWindow {
public:
    Ftwin *w;
    _SXLVIEW *v = nullptr;
    SxlViewEventFn events;
    WinBookWindow(Ftwin *ftwin, SxlViewEventFn fn) : w(ftwin), events(fn)
    {
        // Set after Ftwin's own constructor has run, so events raised during that construction do
        // not come through _event. The object pointer goes in before the function that reads it.
        w->callbackData = (intptr_t)this;
        w->events = _event;
    }
    ~WinBookWindow() override { delete w; }
    static void _event(Ftwin *f, int16_t event, intptr_t a, intptr_t b, intptr_t c)
    {
        WinBookWindow *self = (WinBookWindow *)f->callbackData;
        if (self && self->events) self->events(self, event, a, b, c);
    }
    static void _close(intptr_t data)
    {
        WinBookWindow *self = (WinBookWindow *)data;
        // Closing by the user destroys the view and asks for the book to be closed too. Without a
        // view nothing happens. This is the last step, so self is not read again after the view is
        // gone.
        if (self->v) _SXLdestroyView(self->v, true);
    }
    HWND window() override { return w->hwnd; }
    bool setPanes(SxlTocPane *toc, SxlTextPane *text) override;
    bool setSinglePane(SxlTocPane *toc, SxlTextPane *text) override;
    void forgetPanes() override { w->forgetPanes(); }
    bool initMenus(int flags, const char *form, const char *priv, const char *pub) override
    {
        return w->initMenus(flags, form, priv, pub);
    }
    void setStyleChoices(int list, Ilist *names) override { w->setStyleChoices(list, names); }
    void setPrintStyleChoices(Ilist *names) override { w->setPrintStyleChoices(names); }
    void setHasHits(bool flag) override { w->setHasHits(flag); }
    // Only the first of Ftwin's three flags follows the caller; the other two are switched off on
    // each call.
    void enableCopy(bool flag) override { w->enableCopy(flag, false, false); }
    void enableGoBack(bool flag) override { w->enableGoBack(flag); }
    void addAnnotationKind(int16_t code, const char *text, intptr_t data) override
    {
        w->addAnnotationKind(code, text, data);
    }
    void enableAnnotationKind(int kind, bool flag) override { w->enableAnnotationKind(kind, flag); }
    void setView(_SXLVIEW *view) override
    {
        v = view;
        w->viewHandle = (intptr_t)view;
        // The close data is this object rather than the view, so _close uses whatever view is set
        // at that moment. After setView(NULL) a close request does nothing.
        w->setCloseCallback(_close, (intptr_t)this);
    }
    _SXLVIEW *view() override { return v; }
    void setOption(int option) override { w->setOption(option); }
    void setTitle(const char *title) override { w->setTitle(title); }
    void show() override { w->show(); }
    void hide() override { w->hide(); }
    void toTop() override { w->toTop(); }
    void resize(int32_t width, int32_t height) override { w->resize(width, height); }
    void startWait() override { w->startWait(); }
    void endWait() override { w->endWait(); }
    void errorMessage(const char *text) override { w->errorMessage(text); }
    void printSections(int exportFlag) override { w->printSections(exportFlag); }
    void enableObjectCommand(int command, bool flag) override { w->enableObjectCommand(command, flag); }
    bool runSearch(const char *text) override
    {
        // The result says only that a panel was there to take the query, not that the query found
        // anything.
        if (!w->panel) return false;
        w->runSearch(text);
        return true;
    }
    void copySearch(SxlBookWindow *source) override
    {
        // The cast relies on the source coming from SXLGUInewBookWindow, the maker of this window
        // side; another SxlBookWindow implementation must not be passed.
        if (source) w->copySearch(static_cast<WinBookWindow *>(source)->w);
    }
};

// Text pane over a TvWindow, which it owns. It replaces the window's procedure to learn of size
// changes, and setBook points the text view's callbacks at the owning view. The Pg is borrowed,
// while the script popup is made on demand and deleted here.
class WinTextPane : public SxlTextPane {
public:
    Pg *g;
    TvWindow *tv;
    // The outer window of the text view. Showing, hiding, activation and the book window's layout
    // work on this one, while text operations go to tv->view.
    Pwin *pane;
    // NULL until setBook succeeds; until then _proc reports no sizes and scriptMenu makes no
    // popup.
    _SXLVIEW *v = nullptr;
    WNDPROC oldProc = nullptr;
    SxlTextGeometry geometrySource;
    QorMenu *scriptPopup = nullptr; // made on the first right press on an icon

    WinTextPane(Pg *pg, TvWindow *window) : g(pg), tv(window), pane(window->swin), geometrySource(window->view)
    {
        // The property must be there before the procedure is replaced. A message arriving in
        // between would find no object in _proc and go to DefWindowProcA, bypassing the text view.
        SetPropA(tv->hwnd, kPaneProp, (HANDLE)this);
        oldProc = (WNDPROC)SetWindowLongPtrA(tv->hwnd, GWLP_WNDPROC, (LONG_PTR)_proc);
    }
    ~WinTextPane() override
    {
        // Undone in reverse order and before tv is deleted, so that messages sent while the window
        // goes away reach the original procedure and not this half-destroyed object. If the window
        // handle is already gone there is nothing to restore.
        if (tv->hwnd) {
            SetWindowLongPtrA(tv->hwnd, GWLP_WNDPROC, (LONG_PTR)oldProc);
            RemovePropA(tv->hwnd, kPaneProp);
        }
        delete scriptPopup;
        delete tv;
    }
    // After the text view has taken a new size, the view hears of it.
    static LRESULT CALLBACK _proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        WinTextPane *self = (WinTextPane *)GetPropA(hwnd, kPaneProp);
        if (!self) return DefWindowProcA(hwnd, message, wParam, lParam);
        LRESULT r = CallWindowProcA(self->oldProc, hwnd, message, wParam, lParam);
        // The reported width is the layout width less 50 pixels, so a layout width of 650 is
        // passed on as 600; the height is the full client height. A view without a book is given
        // the scale for no context, 1.0.
        if (message == WM_SIZE && self->v && self->tv->view)
            _SXLviewSized(self->v, self->tv->view->layoutWidth - 50, self->tv->view->clientHeight,
                          _SXLpixelsPerPoint(self->v->book ? self->v->book->context : nullptr));
        return r;
    }
    static void _moved(TextView *, void *data, Eid top, int reason) { _SXLviewMoved((_SXLVIEW *)data, top, reason); }
    // The text view's element-script, element-event and selection hooks.
    static void _script(TextView *, void *data, Eid element, int count)
    {
        _SXLelementScriptHook((_SXLVIEW *)data, element, count);
    }
    static void _element(TextView *, void *data, Eid element, int count, int32_t x, int32_t y)
    {
        _SXLelementEventHook((_SXLVIEW *)data, element, count, x, y);
    }
    static void _selection(TextView *, void *data, bool text, bool icon, bool mark, bool any, bool saved)
    {
        _SXLselectionChanged((_SXLVIEW *)data, text, icon, mark, any, saved);
    }
    static void _scriptItem(QorMenu *, intptr_t, int id) { _SXLscriptCommand(id); }
    HWND window() override { return tv->hwnd; }
    bool setBook(EtBook *book, Eid root, StyleSheet *sheet, _SXLVIEW *view) override
    {
        // On refusal the pane keeps its former view and callbacks, since nothing has been changed
        // yet.
        if (!tv->view->setBook(book, root, sheet)) return false;
        v = view;
        tv->view->setPositionCallback(_moved, view);
        // The present callbacks are copied and three of them replaced, so that others already
        // installed in the text view survive.
        TvOwnerCallbacks hooks = tv->view->owner;
        hooks.elementScript = _script;
        hooks.elementEvent = _element;
        hooks.selectionChanged = _selection;
        tv->view->setOwnerCallbacks(hooks, view);
        RECT r;
        GetClientRect(tv->hwnd, &r);
        // The window usually has its size before the book arrives, and no WM_SIZE follows, so the
        // layout is started by hand. This call does not pass through _proc, so _SXLviewSized is
        // not called from here.
        tv->view->onSize(r.right, r.bottom);
        return true;
    }
    bool reset(Eid root, StyleSheet *sheet, bool scroll) override
    {
        bool ok = tv->view->reset(root, sheet, scroll);
        // A refused reset leaves the window without a repaint request.
        if (ok) InvalidateRect(tv->hwnd, nullptr, TRUE);
        return ok;
    }
    void redraw() override { InvalidateRect(tv->hwnd, nullptr, TRUE); }
    void rebuild() override
    {
        RECT r;
        GetClientRect(tv->hwnd, &r);
        // Running the size step with the present size lays the text out again, where redraw only
        // repaints the existing layout.
        tv->view->onSize(r.right, r.bottom);
        InvalidateRect(tv->hwnd, nullptr, TRUE);
    }
    // The view invalidates what the new place changes.
    void scrollTo(Eid element, bool redraw, bool forward) override { tv->view->scrollTo(element, redraw, forward); }
    void show() override { pane->show(); }
    void hide() override { pane->hide(); }
    void toTop() override { pane->toTop(); }
    void setActive(int flag) override { pane->setActive(flag); }
    void startWait() override
    {
        if (g) g->beginWait();
    }
    void endWait() override
    {
        if (g) g->endWait();
    }
    void removeScrollBars() override { ShowScrollBar(tv->hwnd, SB_BOTH, FALSE); }
    void pageUp() override { tv->view->pageBack(); }
    void pageDown() override { tv->view->pageForward(); }
    // As the scroll bar's line steps, so that the TOC pane and the position
    // callback follow the new top.
    void lineUp() override { tv->view->onScroll(2, 3, 0); }
    void lineDown() override { tv->view->onScroll(2, 4, 0); }
    Eid topElement() override { return tv->view ? tv->view->top.element : 0; }
    int setInputMode(int mode) override
    {
        tv->view->setInputMode(mode);
        return 0;
    }
    bool getSelection(Eid *s, int32_t *so, Eid *e, int32_t *eo) override
    {
        return tv->view->getSelection(s, so, e, eo);
    }
    bool setSelection(Eid s, int32_t so, Eid e, int32_t eo) override
    {
        // The text view answers with a number, and only 1 counts as success; any other result
        // becomes false.
        return tv->view->setSelection(s, so, e, eo) == 1;
    }
    // Nothing is copied without a selection: -1.
    int copy(int kind) override
    {
        Eid s = 0, e = 0;
        int32_t so = 0, eo = 0;
        // The four values serve only to find out whether a selection exists. A result of 0
        // therefore means that there was one to copy; what the text view's copy did is not
        // reported.
        if (!tv->view->getSelection(&s, &so, &e, &eo)) return -1;
        tv->view->copy(kind);
        return 0;
    }
    void setCopyFormat(int format) override { tv->view->setCopyFormat(format); }
    void setHitList(HitList *hits) override { tv->view->setHitList(hits, false); }
    // Turns the text view's yes or no into the interface's 0 or -1, as do the next two.
    int firstHit() override { return tv->view->firstHit() ? 0 : -1; }
    int nextHit() override { return tv->view->nextHit() ? 0 : -1; }
    int previousHit() override { return tv->view->previousHit() ? 0 : -1; }
    // A mark's activation reaches the view's annotations (the view is the callback data).
    static void _marked(TextView *, void *data, Eid element, int count)
    {
        _SXLannotActivated((_SXLVIEW *)data, element, (int16_t)count);
    }
    void setAnnotations(AnnotSet *set) override { tv->view->setActivateCallback(_marked, set); }
    SxlGeometrySource *geometry() override { return &geometrySource; }
    int selectionKind() override { return tv->view->selectionKind(); }
    void scriptMenu(bool launch, bool activate, bool close) override
    {
        _SXLCONTEXT *c = v && v->book ? v->book->context : nullptr;
        // Made once and kept for later calls. The messages come from the book's context, so
        // without a view or book there is no popup yet, and a later call tries again.
        if (!scriptPopup && g && c) {
            scriptPopup = new (std::nothrow) QorMenu(0, g);
            if (scriptPopup)
                for (int n : {SXL_MSG_SCRIPT_LAUNCH, SXL_MSG_SCRIPT_RAISE, SXL_MSG_SCRIPT_CLOSE}) {
                    // No id is passed to addItem, yet enableItem and _scriptItem work by number,
                    // so keep the order launch, bring forward, close.
                    const char *text = _SXLmessage(c, n);
                    // A missing or empty message still gets an item, labelled "?", so that the
                    // items after it keep their places.
                    scriptPopup->addItem(text && text[0] ? text : "?", _scriptItem, 0);
                }
        }
        if (!scriptPopup) return;
        // The popup is reused, so all three states are set afresh before each showing.
        scriptPopup->enableItem(SXL_SCRIPT_LAUNCH, launch);
        scriptPopup->enableItem(SXL_SCRIPT_ACTIVATE, activate);
        scriptPopup->enableItem(SXL_SCRIPT_CLOSE, close);
        scriptPopup->track(nullptr);
    }
};

// TOC pane over a TocWindow, which it owns. Clicks travel from the TOC view through _click to
// _SXLtocPaneClick, with the view given to setBook as their data.
class WinTocPane : public SxlTocPane {
public:
    TocWindow *toc;
    // The same object as toc, seen as a plain window; the text pane's counterpart is a separate
    // window.
    Pwin *pane;
    _SXLCONTEXT *c;
    WinTocPane(_SXLCONTEXT *context, TocWindow *t) : toc(t), pane(t), c(context)
    {
        // Installed at construction, before a book is attached, so that the TOC view can already
        // fetch message texts by number while setBook runs.
        toc->view->setTextLookup(_lookup, context);
    }
    ~WinTocPane() override { delete toc; }
    static const char *_lookup(void *context, int number) { return _SXLmessage((_SXLCONTEXT *)context, number); }
    static void _click(TocView *, intptr_t data, Eid element, int count)
    {
        _SXLtocPaneClick((_SXLVIEW *)data, element, count);
    }
    HWND window() override { return toc->hwnd; }
    TocView *tocWindow() override { return toc->view; }
    bool setBook(EtBook *book, Eid root, const char *tocName, StyleSheet *sheet, _SXLVIEW *view) override
    {
        if (!toc->view->setBook(book, root, tocName, sheet, (intptr_t)view, _click, nullptr)) return false;
        RECT r;
        GetClientRect(toc->hwnd, &r);
        // Lays the entries out for the size the window already has, as no WM_SIZE follows the
        // attaching of a book.
        toc->view->onSize(r.right, r.bottom);
        return true;
    }
    int reset(EtBook *book, Eid root, const char *tocName, StyleSheet *sheet) override
    {
        // The pane keeps its present stylesheet when none is given.
        int done = toc->view->reset(book, root, tocName, sheet ? sheet : toc->view->stylesheet);
        InvalidateRect(toc->hwnd, nullptr, TRUE);
        // The TOC view gives non-zero for success, while the interface wants 0, so the sense is
        // reversed here. The repaint above is requested even after a refusal.
        return done ? 0 : -1;
    }
    void setCurrentElement(Eid element) override { toc->view->setCurrentElement(element); }
    Eid currentElement() override
    {
        // Goes from the current line to its element; without a current entry the line is not asked
        // for.
        return toc->view->current ? toc->view->elementAtLine(toc->view->currentLine()) : 0;
    }
    void scrollToElement(Eid element) override { toc->view->scrollToElement(element); }
    void setSelectMode(bool on) override
    {
        toc->view->setSelectMode(on);
        InvalidateRect(toc->hwnd, nullptr, TRUE);
    }
    void show() override { pane->show(); }
    void hide() override { pane->hide(); }
    void setActive(int flag) override
    {
        pane->setActive(flag);
        // The window and the TOC view each keep an active state, so both are told. The view takes
        // a yes or no: a flag of 2 counts as active.
        toc->view->setActive(flag != 0);
    }
    bool showHitCounts(HitList *hits, uint32_t mode) override
    {
        toc->view->showHitCounts(hits, mode);
        InvalidateRect(toc->hwnd, nullptr, TRUE);
        // True even when hits is NULL: it says that this pane can show counts, not that it shows
        // some now.
        return true;
    }
};

// Defined down here because the casts and the pane members need both pane classes complete. Both
// arguments are read without a check, so neither may be NULL; setSinglePane is for one pane alone.
bool WinBookWindow::setPanes(SxlTocPane *toc, SxlTextPane *text)
{
    return w->setPanes(static_cast<WinTocPane *>(toc)->pane, static_cast<WinTextPane *>(text)->pane);
}

bool WinBookWindow::setSinglePane(SxlTocPane *toc, SxlTextPane *text)
{
    // If both are given the TOC pane wins and the text pane is ignored; with neither the result is
    // false and Ftwin is not called.
    Pwin *p = toc ? static_cast<WinTocPane *>(toc)->pane : text ? static_cast<WinTextPane *>(text)->pane : nullptr;
    return p && w->setSinglePane(p);
}

} // namespace

double _SXLpixelsPerPoint(_SXLCONTEXT *c)
{
    // The horizontal scale serves for both directions. A missing context or GUI object, or a scale
    // of 0 or less, gives 1.0, so the result is always above 0.
    return c && c->gui && c->gui->pixelsPerPointX > 0 ? c->gui->pixelsPerPointX : 1.0;
}

SxlBookWindow *SXLGUInewBookWindow(_SXLCONTEXT *c, const char *name, const char *title, SxlViewEventFn events,
                                   int flags)
{
    // A main frame alone is not enough: the book window is made inside an MDI frame, so a main
    // frame that offers none also ends in NULL.
    if (!c || !c->gui || !c->mainFrame) return nullptr;
    MdiFrame *frame = c->mainFrame->mdiFrame();
    if (!frame) return nullptr;
    // The default panel maker gives the window the search strip.
    FTWINsetDefaultPanelMaker(_SXLnewSearchPanel);
    // Hands the context to _SXLnewSearchPanel for the length of the constructor. It is cleared
    // right after, even when the allocation failed, so that no later panel is made with a context
    // left over from this window.
    _sxlPanelContext = c;
    Ftwin *w = new (std::nothrow) Ftwin(c->gui, frame, name, title, nullptr, flags);
    _sxlPanelContext = nullptr;
    if (!w) return nullptr;
    // A constructor cannot return failure, so the status and the window handle are checked before
    // the object is used.
    if (w->status || !w->hwnd) {
        delete w;
        return nullptr;
    }
    return new (std::nothrow) WinBookWindow(w, events);
}

SxlTocPane *SXLGUInewTocPane(_SXLCONTEXT *c, const char *, SxlBookWindow *window)
{
    // Unlike the text pane, a TOC pane exists only inside a book window, so a NULL window is
    // refused.
    if (!c || !c->gui || !window) return nullptr;
    Ftwin *parent = static_cast<WinBookWindow *>(window)->w;
    TocWindow *t = TocWindow::create(c->gui, parent);
    if (!t) return nullptr;
    // The book window lays out its panes itself.
    if (parent->clientView == t) parent->clientView = nullptr;
    WinTocPane *pane = new (std::nothrow) WinTocPane(c, t);
    // The pane would have owned the TOC window, so when it cannot be made the window is freed
    // here.
    if (!pane) delete t;
    return pane;
}

SxlTextPane *SXLGUInewTextPane(_SXLCONTEXT *c, const char *, SxlBookWindow *window, HWND inside, uint32_t mode)
{
    if (!c || !c->gui) return nullptr;
    // The book window takes precedence; inside counts only when there is none.
    HWND parent = window ? window->window() : inside;
    if (!parent || !TvWindow::registerClass(GetModuleHandleA(nullptr))) return nullptr;
    RECT r = {};
    // Inside a plain window the text view fills the client area, so a parent of 400 by 300 gives a
    // view of 400 by 300 at 0, 0. In a book window the rectangle stays empty and unused.
    if (!window) GetClientRect(parent, &r);
    // In a book window the pane starts hidden and waits for show; in a plain window it is visible
    // at once.
    DWORD style = WS_CHILD | WS_CLIPSIBLINGS | (window ? 0 : WS_VISIBLE);
    // Only the horizontal scrolling bit reaches the text view; the other mode bits are dropped
    // here.
    uint32_t tvMode = mode & TV_MODE_HSCROLL;
    Ftwin *book = window ? static_cast<WinBookWindow *>(window)->w : nullptr;
    TvWindow *tv = book ? new (std::nothrow) TvWindow(c->gui, book, style, 0, 0, 0, 0, tvMode, c->dataDir)
                        : new (std::nothrow) TvWindow(c->gui, parent, style, 0, 0, r.right, r.bottom, tvMode, c->dataDir);
    // WinTextPane's constructor uses the window, the view and the outer window without checking,
    // so all must exist before it runs. Deleting a NULL tv does nothing.
    if (!tv || !tv->hwnd || !tv->view || !tv->swin) {
        delete tv;
        return nullptr;
    }
    // The book window lays out its panes itself.
    if (book && book->clientView == tv->swin) book->clientView = nullptr;
    return new (std::nothrow) WinTextPane(c->gui, tv);
}
