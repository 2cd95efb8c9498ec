// The scrolling view: bars from axes, scroll requests to the hook, mouse
// and key events to the client's hooks.
#include "winframe/swin.h"

#include "core/os.h"
#include "winframe/pkey.h"

// Set once the first paint of the process was dropped.
static bool _swinPainted = false;

// Changes the WINDOWPOS the message points to, so the flag has to be set before the default
// handling and Windows then moves or sizes the window without repainting it.
LRESULT QorSwinBase::noRedrawPosChanging(Pmsg m)
{
    PmsgWindowPos(m)->flags |= SWP_NOREDRAW;
    return defaultProc(m);
}

QorSwin::QorSwin(Pg *context) : QorSwinBase(context) {}

QorSwin::QorSwin(const char *className, Pg *context, Pwin *parentObject, int, int flags, const char *cursor)
    : QorSwinBase(context, parentObject)
{
    DWORD style = WS_CHILD;
    if (flags & SWIN_HORZ) style |= WS_HSCROLL;
    if (flags & SWIN_VERT) style |= WS_VSCROLL;
    // With neither bar flag no window is created here, which is why the methods below test hwnd.
    if (flags & (SWIN_HORZ | SWIN_VERT)) create(className, "qorSwin", style, nullptr, cursor);
    if (parentObject) parentObject->clientView = this;
    barFlags = (uint16_t)flags;
}

QorSwin::~QorSwin()
{
    setScrollHook(0, nullptr, 0);
    // Another view may have taken the parent's place for a client view since, and its entry must
    // survive.
    if (parent && parent->clientView == this) parent->clientView = nullptr;
}

bool QorSwin::firstPaintSeen()
{
    return _swinPainted;
}

// ---- Axes and bars ----------------------------------------------------------------

bool QorSwin::setScroll(int axisFlag, int32_t position, int32_t page, int32_t extent, int32_t line)
{
    bool h = axisFlag & SWIN_HORZ;
    SwgAxis &a = h ? horz : vert;
    // A negative argument keeps the old value: (-1, 20, 100, -1) changes only page and extent, and
    // returns true because 100 differs from 20.
    if (position >= 0) a.position = position;
    if (page >= 0) a.page = page;
    if (extent >= 0) a.extent = extent;
    if (line >= 0) a.line = line;
    if (hwnd) {
        SwgBar b = SWGbar(a);
        int bar = h ? SB_HORZ : SB_VERT;
        // The range is set without a redraw, so the bar is painted once, by SetScrollPos, with
        // both values in place.
        SetScrollRange(hwnd, bar, 0, b.rangeMax, FALSE);
        SetScrollPos(hwnd, bar, b.thumb, TRUE);
    }
    return a.extent != a.page;
}

// Windows hides a standard scroll bar whose minimum equals its maximum. The axes keep their
// values, so a later setScroll can bring the bars back.
void QorSwin::removeScrollBars()
{
    if (!hwnd) return;
    SetScrollRange(hwnd, SB_HORZ, 0, 0, TRUE);
    SetScrollRange(hwnd, SB_VERT, 0, 0, TRUE);
}

void QorSwin::setScrollHook(int index, SwinScrollHook hook, intptr_t data)
{
    if (index != 0) return;
    scrollHook = hook;
    scrollData = data;
}

void QorSwin::setHook(int index, SwinHook hook, intptr_t data)
{
    // _event indexes the arrays without a check, so they must be filled only through valid
    // indexes.
    if (index < 0 || index >= SWIN_HOOKS) return;
    hooks[index] = hook;
    hookData[index] = data;
}

void QorSwin::clearHook(int index)
{
    setHook(index, nullptr, 0);
}

// Stamps the time and passes the event on. The event lives on the stack of the calling handler, so
// a hook must copy what it wants to keep.
void QorSwin::_event(int index, SwinEvent *e)
{
    e->time = OStime();
    if (hooks[index]) hooks[index](this, hookData[index], e);
}

// ---- Scroll requests -------------------------------------------------------------

void QorSwin::_request(int axis, int code)
{
    const SwgAxis &a = axis == SWIN_HORZ ? horz : vert;
    int32_t p;
    // The axis is not moved here: the hook receives the wanted position p and has to call
    // setScroll to make it current. Without a hook, or when SWGrequest declines, p is not used.
    if (scrollHook && SWGrequest(code, a, axis == SWIN_HORZ ? width : height, &p))
        scrollHook(this, scrollData, 0, axis, code, p);
    // Line steps are painted at once, so that a held key or arrow shows each step instead of
    // leaving the repaints to pile up until the queue is empty.
    if ((code == SWG_LINE_BACK || code == SWG_LINE_FORWARD) && hwnd) UpdateWindow(hwnd);
}

void QorSwin::_edge(int code)
{
    // The position passed is 0 for both ends, so the hook must go by the code and work out the end
    // itself.
    if (scrollHook) scrollHook(this, scrollData, 0, SWIN_VERT, code, 0);
}

// These methods do not look at barFlags, so keys and callers can scroll along an axis that has no
// bar.
void QorSwin::pageDown() { _request(SWIN_VERT, SWG_PAGE_FORWARD); }
void QorSwin::pageUp() { _request(SWIN_VERT, SWG_PAGE_BACK); }
void QorSwin::lineDown() { _request(SWIN_VERT, SWG_LINE_FORWARD); }
void QorSwin::lineUp() { _request(SWIN_VERT, SWG_LINE_BACK); }
void QorSwin::pageRight() { _request(SWIN_HORZ, SWG_PAGE_FORWARD); }
void QorSwin::pageLeft() { _request(SWIN_HORZ, SWG_PAGE_BACK); }
void QorSwin::lineRight() { _request(SWIN_HORZ, SWG_LINE_FORWARD); }
void QorSwin::lineLeft() { _request(SWIN_HORZ, SWG_LINE_BACK); }
void QorSwin::home() { _edge(SWG_HOME); }
void QorSwin::end() { _edge(SWG_END); }

// ---- Scroll bars and keys -----------------------------------------------------------

LRESULT QorSwin::_scroll(Pmsg m, int axis)
{
    if (!(barFlags & axis)) return Pwin::defaultProc(m);
    int code = PmsgScrollCode(m);
    switch (code) {
    case SB_LINEUP: _request(axis, SWG_LINE_BACK); break;
    case SB_LINEDOWN: _request(axis, SWG_LINE_FORWARD); break;
    case SB_PAGEUP: _request(axis, SWG_PAGE_BACK); break;
    case SB_PAGEDOWN: _request(axis, SWG_PAGE_FORWARD); break;
    case SB_THUMBTRACK:
        // Without SWIN_TRACK the view stays still during the drag and follows only when the thumb
        // is released.
        if (!(barFlags & SWIN_TRACK)) break;
        [[fallthrough]];
    case SB_THUMBPOSITION: {
        SwgAxis &a = axis == SWIN_HORZ ? horz : vert;
        // Unlike _request, this stores the new position before the hook runs. The bar itself is
        // not updated here; that takes a setScroll call.
        a.position = SWGthumbToPosition(PmsgScrollThumb(m), a);
        if (scrollHook)
            scrollHook(this, scrollData, 0, axis, code == SB_THUMBTRACK ? SWG_THUMB_TRACK : SWG_THUMB_RELEASED,
                       a.position);
        break;
    }
    default:
        break;
    }
    return DefWindowProcA(m.hwnd, m.message, m.wParam, m.lParam);
}

LRESULT QorSwin::onVScroll(Pmsg m) { return _scroll(m, SWIN_VERT); }
LRESULT QorSwin::onHScroll(Pmsg m) { return _scroll(m, SWIN_HORZ); }

// Turns the navigation keys into the same requests the bars make. Other keys also return 0,
// without default handling.
LRESULT QorSwin::onKeyDown(Pmsg m)
{
    switch (PmsgKey(m)) {
    case VK_PRIOR: pageUp(); break;
    case VK_NEXT: pageDown(); break;
    case VK_END: end(); break;
    case VK_HOME: home(); break;
    case VK_LEFT: lineLeft(); break;
    case VK_UP: lineUp(); break;
    case VK_RIGHT: lineRight(); break;
    case VK_DOWN: lineDown(); break;
    default: break;
    }
    return 0;
}

// Typed characters go to the parent's window when there is one, since the view does not use them.
LRESULT QorSwin::onChar(Pmsg m)
{
    if (parent && parent->hwnd) return SendMessageA(parent->hwnd, m.message, m.wParam, m.lParam);
    return defaultProc(m);
}

// ---- Mouse -------------------------------------------------------------------------

LRESULT QorSwin::_button(Pmsg m, int button, int detail)
{
    SwinEvent e = {};
    e.kind = detail == 0 ? SWIN_EVENT_DOUBLE : SWIN_EVENT_BUTTON;
    e.x = PmsgPointX(m);
    e.y = PmsgPointY(m);
    e.detail = detail;
    e.button = button;
    e.keyFlags = (PkeyDown(VK_SHIFT) ? SWIN_KEY_SHIFT : 0) | (PkeyDown(VK_CONTROL) ? SWIN_KEY_CONTROL : 0);
    bool release = false;
    if (detail < 0)
        release = SWGbuttonUp(&mouse, button);
    else
        SWGbuttonDown(&mouse, button);
    _event(SWIN_HOOK_BUTTON, &e);
    // ReleaseCapture sends WM_CAPTURECHANGED before it returns, so the hook is told of the release
    // first.
    if (release) ReleaseCapture();
    return 0;
}

LRESULT QorSwin::onLButtonDown(Pmsg m) { return _button(m, SWG_LEFT, 1); }
LRESULT QorSwin::onLButtonUp(Pmsg m) { return _button(m, SWG_LEFT, -1); }
LRESULT QorSwin::onLButtonDblClk(Pmsg m) { return _button(m, SWG_LEFT, 0); }
LRESULT QorSwin::onRButtonDown(Pmsg m) { return _button(m, SWG_RIGHT, 1); }
LRESULT QorSwin::onRButtonUp(Pmsg m) { return _button(m, SWG_RIGHT, -1); }
LRESULT QorSwin::onRButtonDblClk(Pmsg m) { return _button(m, SWG_RIGHT, 0); }

LRESULT QorSwin::onMouseMove(Pmsg m)
{
    SwgMove mv = SWGmove(&mouse, (unsigned)PmsgMouseKeys(m));
    SwinEvent e = {};
    e.x = PmsgPointX(m);
    e.y = PmsgPointY(m);
    // Read after SWGmove, which works on the same mouse state.
    e.button = mouse.held;
    if (mv.drag) {
        // With the capture, moves and the release still arrive when the pointer leaves the window.
        if (mv.takeCapture) SetCapture(m.hwnd);
        e.kind = SWIN_EVENT_BUTTON;
        // A drag step shares detail 0 with a double click, so a hook must tell them apart by kind.
        e.detail = 0;
        _event(SWIN_HOOK_BUTTON, &e);
    } else {
        e.kind = SWIN_EVENT_MOVE;
        e.detail = 1;
        _event(SWIN_HOOK_MOVE, &e);
    }
    return 0;
}

LRESULT QorSwin::defaultProc(Pmsg m)
{
    // In a dialog the arrow keys scroll the view instead of moving the focus.
    if (m.message == WM_GETDLGCODE) return DLGC_WANTARROWS;
    if (m.message == WM_CAPTURECHANGED && mouse.capture && PmsgCaptureWindow(m) != m.hwnd) {
        // Someone else took the mouse during a drag: the drag is over.
        mouse.capture = false;
        // The state is reset before the hook is called, so the hook already finds the drag ended.
        // The event carries no button or position, only its kind and time.
        mouse.held = 0;
        SwinEvent e = {};
        e.kind = SWIN_EVENT_CAPTURE_LOST;
        _event(SWIN_HOOK_BUTTON, &e);
    }
    return Pwin::defaultProc(m);
}

LRESULT QorSwin::onMouseActivate(Pmsg m)
{
    if (SWGmouseActivate(active != 0, &activation)) return defaultProc(m);
    // Windows activates the window but discards the click, so no button message follows from it.
    return MA_ACTIVATEANDEAT;
}

void QorSwin::setActive(int flag)
{
    Pwin::setActive(flag);
    // The mark lasts until the next onPaint, which clears activation.
    activation |= SWG_ACT_SET;
}

// ---- Painting and size ------------------------------------------------------------

LRESULT QorSwin::onPaint(Pmsg m)
{
    activation = 0;
    if (!_swinPainted) {
        // The process's first paint is dropped; the window stays invalid.
        _swinPainted = true;
        return 0;
    }
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(m.hwnd, &ps);
    // ownDC is valid only while the paint hook runs; it is reset below because EndPaint releases
    // the context.
    ownDC = dc;
    SwinEvent e = {};
    e.kind = SWIN_EVENT_PAINT;
    e.x = ps.rcPaint.left;
    e.y = ps.rcPaint.top;
    e.width = ps.rcPaint.right - ps.rcPaint.left;
    e.height = ps.rcPaint.bottom - ps.rcPaint.top;
    _event(SWIN_HOOK_PAINT, &e);
    EndPaint(m.hwnd, &ps);
    ownDC = nullptr;
    return 0;
}

LRESULT QorSwin::onSize(Pmsg m)
{
    SwinEvent e = {};
    e.kind = SWIN_EVENT_SIZE;
    e.width = PmsgSizeWidth(m);
    e.height = PmsgSizeHeight(m);
    // The hook runs before setSize, so it should take the new size from the event.
    _event(SWIN_HOOK_SIZE, &e);
    setSize(e.width, e.height);
    return 0;
}

void QorSwin::scrollClient(int32_t dx, int32_t dy, int32_t w, int32_t h)
{
    // Exactly one of dx and dy must be nonzero: no movement and diagonal movement both return
    // here.
    if ((dx == 0) == (dy == 0) || !hwnd) return;
    HDC dc = GetDC(hwnd);
    if (!dc) return;
    RECT area = {0, 0, w, h}, uncovered;
    ScrollDC(dc, dx, dy, &area, &area, nullptr, &uncovered);
    InvalidateRect(hwnd, &uncovered, TRUE);
    RECT strip = area;
    // The strip is the band the move laid bare: with h = 100 and dy = -16 it runs from 84 to 100,
    // with dy = 16 from 0 to 16.
    if (dy < 0) strip.top = h + dy;
    else if (dy > 0) strip.bottom = dy;
    if (dx < 0) strip.left = w + dx;
    else if (dx > 0) strip.right = dx;
    HBRUSH brush = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
    if (brush) {
        FillRect(dc, &strip, brush);
        DeleteObject(brush);
    }
    // Takes the strip out of the update region again, so no WM_PAINT comes for it and the caller
    // has to draw its contents. Uncovered parts outside the strip stay invalid.
    ValidateRect(hwnd, &strip);
    ReleaseDC(hwnd, dc);
}

// The size includes borders and scroll bars. Without a window it is 0 by 0, and either pointer may
// be null.
void QorSwin::getWindowSize(int32_t *w, int32_t *h) const
{
    RECT r = {};
    if (hwnd) GetWindowRect(hwnd, &r);
    if (w) *w = r.right - r.left;
    if (h) *h = r.bottom - r.top;
}

void QorSwin::getClientSize(int32_t *w, int32_t *h) const
{
    RECT r = {};
    if (hwnd) GetClientRect(hwnd, &r);
    // A client rectangle starts at 0, 0, so right and bottom are already the size.
    if (w) *w = r.right;
    if (h) *h = r.bottom;
}

void QorSwin::setCursorName(const char *name) { setCursor(name); }
void QorSwin::setDocumentSize(int32_t, int32_t) {}
void QorSwin::startWait() {}
void QorSwin::endWait() {}
