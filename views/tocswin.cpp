// The TOC window: the scrolling view's hooks to the TOC view, the host over
// the window, the wait cursor while entries are read.
#include "views/tocswin.h"

#include "winframe/pdraw.h"
#include "winframe/pg.h"
#include "winframe/pgcache.h"
#include "winframe/pmsg.h"
#include "winframe/swingeo.h"

namespace {

// The context is cast back to Pg without a check, so this lookup must only be registered together
// with a Pg, as _attach does.
const char *_tocLookup(void *context, int number) { return PGCACHElookupText((Pg *)context, number, true); }

} // namespace

// ---- Host -----------------------------------------------------------------

TocWinHost::TocWinHost(TocWindow *w, const char *dataDir) : window(w), pictures(w->hwnd, dataDir) {}

void TocWinHost::clientSize(int32_t *w, int32_t *h) { pictures.clientSize(w, h); }

intptr_t TocWinHost::getBitmap(const char *path, int32_t *w, int32_t *h) { return pictures.getBitmap(path, w, h); }

void TocWinHost::setScroll(int axis, int32_t position, int32_t page, int32_t extent)
{
    // The scrolling view keeps the axis, so its requests start from the
    // view's line; the bar is drawn only when its thumb moves.
    SwgAxis &a = axis == 1 ? window->horz : window->vert;
    // A negative argument leaves that part of the axis as it was, while 0 is stored: (40, -1, -1)
    // moves the position to 40 and keeps page and extent.
    if (position >= 0) a.position = position;
    if (page >= 0) a.page = page;
    if (extent >= 0) a.extent = extent;
    a.line = 1;
    // The axis is updated before this test, so its values are kept even when there is no window to
    // show a bar.
    if (!window->hwnd) return;
    SwgBar b = SWGbar(a);
    SCROLLINFO si = {};
    si.cbSize = sizeof si;
    // No SIF_PAGE here, so Windows ignores nPage; the range and thumb come from SWGbar rather than
    // straight from the line numbers.
    si.fMask = SIF_RANGE | SIF_POS;
    si.nMin = 0;
    si.nMax = b.rangeMax;
    si.nPos = b.thumb;
    TVWINsetScrollBar(window->hwnd, axis == 1 ? SB_HORZ : SB_VERT, si);
}

void TocWinHost::scrollClient(int32_t dy)
{
    scrolls++;
    pictures.scrollClient(dy);
}

void TocWinHost::beep()
{
    beeps++;
    MessageBeep(0);
}

void TocWinHost::invalidateRect(int32_t l, int32_t t, int32_t r, int32_t b)
{
    RECT rc = {l, t, r, b};
    if (window->hwnd && r > l && b > t) InvalidateRect(window->hwnd, &rc, TRUE);
}

void TocWinHost::eraseRect(int32_t l, int32_t t, int32_t r, int32_t b)
{
    if (window->surface) window->surface->erase(l, t, r, b);
}

void TocWinHost::fillHighlight(int32_t l, int32_t t, int32_t r, int32_t b)
{
    TOCSWINfillHighlight(window->surface, l, t, r, b);
}

void TocWinHost::useHighlightText() { TOCSWINuseHighlightText(window->surface); }

void TOCSWINfillHighlight(TvWinSurface *surface, int32_t l, int32_t t, int32_t r, int32_t b)
{
    // Callers may pass a null surface or an empty band; both end here, before begin, so begin and
    // end stay paired.
    if (!surface || r <= l || b <= t) return;
    surface->begin();
    RECT rc = {l, t, r, b};
    if (HDC dc = surface->currentDC()) FillRect(dc, &rc, GetSysColorBrush(COLOR_HIGHLIGHT));
    surface->end();
}

void TOCSWINuseHighlightText(TvWinSurface *surface)
{
    // The colour is set on the draw object current at this moment, so the call does nothing when
    // the surface has none.
    Pdraw *d = surface ? surface->currentDraw() : nullptr;
    if (!d) return;
    COLORREF c = GetSysColor(COLOR_HIGHLIGHTTEXT);
    d->setForeground(&c);
}

// ---- Window ---------------------------------------------------------------

TocWindow::TocWindow(Pg *context, Pwin *parentObject)
    : QorSwin("toc", context, parentObject, 0, SWIN_VERT, "arrow")
{
}

TocWindow *TocWindow::create(Pg *context, Pwin *parentObject)
{
    TocWindow *w = new TocWindow(context, parentObject);
    if (!w->hwnd) {
        delete w;
        return nullptr;
    }
    w->_attach(true);
    return w;
}

TocWindow *TocWindow::copyOf(Pg *context, Pwin *parentObject, TocWindow *source, StyleSheet *stylesheet)
{
    TocWindow *w = new TocWindow(context, parentObject);
    if (!w->hwnd) {
        delete w;
        return nullptr;
    }
    w->_attach(false);
    // Without a source the copy has no surface and ignores every event.
    w->view = TocView::copyOf(w->surface, w->host, source ? source->view : nullptr, stylesheet);
    // The view was made after the window, so it is given the client size here instead of waiting
    // for a size event.
    RECT r;
    GetClientRect(w->hwnd, &r);
    w->view->onSize(r.right, r.bottom);
    return w;
}

void TocWindow::_attach(bool makeView)
{
    // Surface and host come first because the view is constructed with pointers to both; this
    // window owns all three and deletes them in its destructor.
    surface = new TvWinSurface(g, hwnd);
    host = new TocWinHost(this, g && g->dataDir ? g->dataDir : ".");
    host->pictures.surface = surface;
    // A copy makes its view from its source.
    if (makeView) {
        view = new TocView(surface, host);
        view->setTextLookup(_tocLookup, g);
        RECT r;
        GetClientRect(hwnd, &r);
        view->onSize(r.right, r.bottom);
    }
    // The hooks are static functions, so the window travels as their data and is cast back in
    // _onScroll and _onEvent.
    setScrollHook(0, _onScroll, (intptr_t)this);
    for (int i : {SWIN_HOOK_SIZE, SWIN_HOOK_PAINT, SWIN_HOOK_BUTTON}) setHook(i, _onEvent, (intptr_t)this);
}

TocWindow::~TocWindow()
{
    // deletedFlag points at a local of a _click still on the stack; setting it tells that call not
    // to touch the window again.
    if (deletedFlag) *deletedFlag = true;
    // Hooks go before the view, so no event is sent to a half-destroyed window; host and surface
    // go after it, because the view holds pointers to them.
    for (int i : {SWIN_HOOK_SIZE, SWIN_HOOK_PAINT, SWIN_HOOK_BUTTON}) clearHook(i);
    setScrollHook(0, nullptr, 0);
    delete view;
    view = nullptr;
    delete host;
    delete surface;
}

void TocWindow::getSizeLimits(int32_t *minWidth, int32_t *minHeight, int32_t *maxWidth, int32_t *maxHeight)
{
    if (minWidth) *minWidth = TOC_MIN_WIDTH;
    if (minHeight) *minHeight = TOC_MIN_WIDTH;
    if (maxWidth) *maxWidth = -1;
    if (maxHeight) *maxHeight = -1;
}

void TocWindow::setActive(int flag)
{
    QorSwin::setActive(flag);
    if (view) view->setActive(flag != 0);
}

void TocWindow::setBusy(int flag)
{
    QorSwin::setBusy(flag);
    if (!view) return;
    view->setBusy(flag != 0);
    // Idle again: the marks follow the window's activation.
    if (!flag) view->setActive(active != 0);
}

LRESULT TocWindow::onKeyDown(Pmsg m)
{
    // The details are the key numbers TocView::onNavigate takes; a key not in the table is
    // swallowed, as 0 is returned either way.
    static const struct {
        int key, detail;
    } keys[] = {{VK_UP, 0}, {VK_DOWN, 1}, {VK_PRIOR, 4}, {VK_NEXT, 5}, {VK_HOME, 6}, {VK_END, 7}};
    int key = PmsgKey(m);
    for (const auto &k : keys)
        if (k.key == key) {
            if (view) view->onNavigate(k.detail);
            return 0;
        }
    return 0;
}

void TocWindow::_onScroll(QorSwin *, intptr_t data, int, int axis, int code, int32_t position)
{
    TocWindow *w = (TocWindow *)data;
    if (!w->view || axis != SWIN_VERT) return;
    switch (code) {
    case SWG_THUMB_RELEASED:
    case SWG_PAGE_BACK:
    case SWG_PAGE_FORWARD:
    case SWG_LINE_BACK:
    // The code is passed on unchanged, so these five constants must keep the values 0 to 4 that
    // TocView::onScroll expects; home and end have no such code and go through onNavigate.
    case SWG_LINE_FORWARD: w->view->onScroll(code, position); break;
    case SWG_HOME: w->view->onNavigate(6); break;
    case SWG_END: w->view->onNavigate(7); break;
    default: break;
    }
}

void TocWindow::_click(TocWindow *w, int32_t x, int32_t y, int count)
{
    // The click's callback may delete this window (an application that
    // destroys its TOC view on a click): nothing of it is touched after that.
    Pg *context = w->g;
    // Clicks can nest if a callback runs messages. The destructor sets only the innermost flag, so
    // each level saves the outer pointer and, when deleted, passes true outwards before returning;
    // otherwise it puts the pointer back.
    bool deleted = false, *outer = w->deletedFlag;
    w->deletedFlag = &deleted;
    if (context) context->beginWait();
    w->view->onClick(x, y, count);
    if (context) context->endWait();
    if (deleted) {
        if (outer) *outer = true;
        return;
    }
    w->deletedFlag = outer;
}

void TocWindow::_onEvent(QorSwin *, intptr_t data, const SwinEvent *e)
{
    TocWindow *w = (TocWindow *)data;
    if (!w->view) return;
    switch (e->kind) {
    case SWIN_EVENT_SIZE: w->view->onSize(e->width, e->height); break;
    case SWIN_EVENT_PAINT:
        // Painting goes through the window's ownDC for this one call; the surface is reset to null
        // afterwards so that later drawing does not keep using it.
        w->surface->useDC(w->ownDC);
        w->view->onPaint(e->x, e->y, e->width, e->height);
        w->surface->useDC(nullptr);
        break;
    case SWIN_EVENT_BUTTON:
    case SWIN_EVENT_DOUBLE:
        // Only a left press counts as a click; an opened entry may be read from the book.
        if (e->button != SWG_LEFT || (e->kind == SWIN_EVENT_BUTTON && e->detail != 1)) break;
        _click(w, e->x, e->y, e->kind == SWIN_EVENT_DOUBLE ? 2 : 1);
        break;
    default: break;
    }
}
