// The splitter: panes around a bar the user drags.
#include "winframe/splitter.h"

#include "winframe/paint3d.h"

// Bar width, position and size are set before create, since WM_SIZE can already arrive while the
// window is being made and onSize places the bar. A pos of -1 leaves the member's initial value.
Splitter::Splitter(int *, const SplitLayout *l, Pg *context, Pwin *parentObject, int32_t w, int32_t h, int32_t pos)
    : Pwin(context, parentObject)
{
    if (l) {
        layoutSpec = *l;
        barWidth = l->barStyle == SPLIT_THIN_STYLE ? SPG_THIN : SPG_THICK;
    }
    if (pos != -1) position = pos;
    setSize(w, h);
    create("spwclass", "SPW", WS_CHILD, "myicon", "arrow");
}

Prect Splitter::_client() const
{
    RECT r = {};
    if (hwnd) GetClientRect(hwnd, &r);
    return {r.left, r.top, r.right, r.bottom};
}

void Splitter::_place(int mode, int32_t point)
{
    SPGplaceBar(_client(), layoutSpec.orientation, barWidth, mode, point, &position, &bar);
}

// Tests the split axis alone, so a bar stretched before its first placement still counts as empty
// and layout places it.
static bool _splitEmpty(const Prect &r, int orientation)
{
    return orientation == SPG_STACKED ? r.bottom <= r.top : r.right <= r.left;
}

// The bar's right and bottom edges are inclusive, while Windows rectangles exclude them, hence the
// extra pixel.
static RECT _splitRect(const Prect &r)
{
    return {r.left, r.top, r.right + 1, r.bottom + 1};
}

int Splitter::setPanes(Pwin *a, Pwin *b)
{
    first = a;
    second = b;
    // The panes become children of the splitter before layout, which moves them in its client
    // coordinates.
    for (Pwin *p : {a, b})
        if (p && p->hwnd && hwnd) SetParent(p->hwnd, hwnd);
    return layout();
}

int Splitter::setFirstPane(Pwin *a)
{
    first = a;
    if (a && a->hwnd && hwnd) SetParent(a->hwnd, hwnd);
    return layout();
}

int Splitter::getLayout(SplitLayout *out) const
{
    *out = layoutSpec;
    return 0;
}

// A new pane count, orientation or bar style places and repaints the bar again; a change in
// another field is just stored.
int Splitter::setLayout(const SplitLayout &l)
{
    bool changed = false;
    if (l.panes != layoutSpec.panes) changed = true;
    if (l.orientation != layoutSpec.orientation) {
        changed = true;
        sizeCursor = nullptr; // a system cursor: nothing to destroy
    }
    if (l.barStyle != layoutSpec.barStyle) {
        changed = true;
        barWidth = l.barStyle == SPLIT_THIN_STYLE ? SPG_THIN : SPG_THICK;
    }
    layoutSpec = l;
    if (!changed) return 0;
    // Taken before _place overwrites bar, so that the strip the bar leaves is repainted as well.
    RECT old = _splitRect(bar);
    if (hwnd) InvalidateRect(hwnd, &old, TRUE);
    // The old pixel position is carried over and clamped again, even onto the other axis when the
    // orientation changes.
    if (position == -1)
        _place(SPG_MODE_POSITION, 0);
    else
        _place(SPG_MODE_POINT, position);
    RECT now = _splitRect(bar);
    if (hwnd) {
        InvalidateRect(hwnd, &now, TRUE);
        UpdateWindow(hwnd);
    }
    layout();
    return 0;
}

void Splitter::setPosition(int32_t pixels)
{
    RECT old = _splitRect(bar);
    _place(SPG_MODE_POINT, pixels);
    if (hwnd) {
        InvalidateRect(hwnd, &old, TRUE);
        RECT now = _splitRect(bar);
        InvalidateRect(hwnd, &now, FALSE);
    }
    layout();
}

int Splitter::paneAt(POINT p, HWND *window) const
{
    *window = nullptr;
    for (Pwin *pane : {first, second}) {
        if (!pane || !pane->hwnd) continue;
        RECT r;
        GetWindowRect(pane->hwnd, &r);
        // GetWindowRect gives screen coordinates, while p is in the splitter's client coordinates.
        MapWindowPoints(nullptr, hwnd, (POINT *)&r, 2);
        if (PtInRect(&r, p)) {
            *window = pane->hwnd;
            break;
        }
    }
    return 0;
}

int Splitter::layout()
{
    if (layoutSpec.panes != 1 && layoutSpec.panes != 2) return SPLIT_ERR_PANES;
    Prect c = _client();
    // SPGpanes divides the client by the bar, so a bar not yet placed must be placed first.
    if (layoutSpec.panes == 2 && _splitEmpty(bar, layoutSpec.orientation)) _place(SPG_MODE_POSITION, 0);
    Prect a, b;
    SPGpanes(c, layoutSpec.orientation, layoutSpec.panes, bar, &a, &b);
    if (first) {
        first->move(a.left, a.top);
        first->resize(a.right - a.left, a.bottom - a.top);
    }
    // With one pane the second object keeps its old place and is not hidden.
    if (layoutSpec.panes == 2 && second) {
        second->move(b.left, b.top);
        second->resize(b.right - b.left, b.bottom - b.top);
    }
    return 0;
}

HCURSOR Splitter::_cursor()
{
    if (!sizeCursor) sizeCursor = LoadCursor(nullptr, layoutSpec.orientation == SPG_STACKED ? IDC_SIZENS : IDC_SIZEWE);
    return sizeCursor;
}

// Inverting the same rectangle twice restores the pixels, so a second call with an unchanged
// tracking removes the drag marker.
void Splitter::_invert(const Prect &r)
{
    HDC dc = GetDC(hwnd);
    RECT rc = {r.left, r.top, r.right, r.bottom};
    InvertRect(dc, &rc);
    ReleaseDC(hwnd, dc);
}

static bool _splitInside(const Prect &r, int32_t x, int32_t y)
{
    return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
}

LRESULT Splitter::onLButtonDown(Pmsg m)
{
    if (layoutSpec.panes != 2 || !_splitInside(bar, PmsgPointX(m), PmsgPointY(m))) return 0;
    dragging = true;
    // Capture keeps moves and the button release coming here when the pointer leaves the splitter.
    SetCapture(m.hwnd);
    // tracking has exclusive edges for InvertRect: a bar from 47 to 53 is tracked as 47 to 54.
    tracking = {bar.left, bar.top, bar.right + 1, bar.bottom + 1};
    trackPosition = position;
    SetCursor(_cursor());
    _invert(tracking);
    return 0;
}

LRESULT Splitter::onMouseMove(Pmsg m)
{
    int32_t px = PmsgPointX(m), py = PmsgPointY(m);
    if (dragging) {
        _invert(tracking);
        // Placement works on copies; bar, position and the panes stay put until the button is
        // released.
        Prect b = bar;
        int32_t p = position;
        SPGplaceBar(_client(), layoutSpec.orientation, barWidth, SPG_MODE_POINT,
                    layoutSpec.orientation == SPG_STACKED ? py : px, &p, &b);
        tracking = {b.left, b.top, b.right + 1, b.bottom + 1};
        trackPosition = p;
        _invert(tracking);
    } else if (layoutSpec.panes == 2 && _splitInside(bar, px, py)) {
        SetCursor(_cursor());
    }
    return 0;
}

LRESULT Splitter::onLButtonUp(Pmsg m)
{
    if (!dragging) return 0;
    dragging = false;
    // Removes the marker while tracking still holds the rectangle last inverted; it is cleared
    // further down.
    _invert(tracking);
    ReleaseCapture();
    RECT old = _splitRect(bar);
    InvalidateRect(m.hwnd, &old, TRUE);
    bar = {tracking.left, tracking.top, tracking.right - 1, tracking.bottom - 1};
    position = trackPosition;
    RECT now = _splitRect(bar);
    InvalidateRect(m.hwnd, &now, FALSE);
    tracking = {};
    layout();
    return 0;
}

LRESULT Splitter::onSetCursor(Pmsg m)
{
    if (dragging || (layoutSpec.panes == 2 && PmsgCursorHit(m) == HTCLIENT)) {
        POINT p;
        GetCursorPos(&p);
        ScreenToClient(m.hwnd, &p);
        if (dragging || _splitInside(bar, p.x, p.y)) {
            SetCursor(_cursor());
            return TRUE;
        }
    }
    return Pwin::onSetCursor(m);
}

LRESULT Splitter::onPaint(Pmsg m)
{
    PAINTSTRUCT ps;
    // BeginPaint and EndPaint run even with one pane: they validate the update region, without
    // which WM_PAINT would keep coming.
    HDC dc = BeginPaint(m.hwnd, &ps);
    if (layoutSpec.panes == 2) {
        if (_splitEmpty(bar, layoutSpec.orientation)) _place(SPG_MODE_POSITION, 0);
        Paint3d::BevelSpec raised = {2, 3, 1};
        RECT r = {bar.left, bar.top, bar.right, bar.bottom};
        Paint3d::framedBox(dc, &raised, {(int16_t)(layoutSpec.orientation == SPG_STACKED ? 10 : 5), 1}, &r);
    }
    EndPaint(m.hwnd, &ps);
    return 0;
}

LRESULT Splitter::onSize(Pmsg m)
{
    setSize(PmsgSizeWidth(m), PmsgSizeHeight(m));
    // Stretching adapts the bar's length and keeps its place on the split axis, so a resize
    // neither moves the split nor clamps position again.
    _place(SPG_MODE_STRETCH, 0);
    RECT r = _splitRect(bar);
    InvalidateRect(m.hwnd, &r, FALSE);
    layout();
    return 0;
}
