// The CGM view's window and its surface on the framework's drawing layer.
#include "graphics/cgmgdi.h"

#include <new>

#include "core/os.h"
#include "core/path.h"
#include "winframe/fonts.h"
#include "winframe/pg.h"
#include "winframe/pdraw.h"

// Carries drawing calls from the CGM view down to the framework's Pdraw, and window events up to
// the view. The surface methods forward their arguments nearly unchanged; the one state they keep
// is the font chosen last, which measuring uses. The window hooks turn size, paint, button and
// scroll events into onEvent and onScroll calls, while GraphicSwin gives the view its sizes and
// sets its bars. CgmWindow builds draw, surface and view in that order and deletes them in
// reverse, since each is handed the one before. The size check here backs the casts to POINT
// below.
static_assert(sizeof(CgmDevPoint) == sizeof(POINT), "device points are Win32 points");

void CgmPdrawSurface::begin() { draw->begin(); }
void CgmPdrawSurface::end() { draw->end(); }
void CgmPdrawSurface::setForeground(Pcolorref colour)
{
    // Pdraw takes the colour by address, so the value is first copied into a local COLORREF.
    COLORREF c = colour;
    draw->setForeground(&c);
}
void CgmPdrawSurface::setDrawMode(int mode) { draw->setDrawMode(mode); }
void CgmPdrawSurface::setOpaque(bool opaque) { draw->setOpaque(opaque); }
void CgmPdrawSurface::setLineStyle(int style) { draw->setLineStyle(style); }
void CgmPdrawSurface::setLineWidth(int32_t width) { draw->setLineWidth(width); }
void CgmPdrawSurface::setFillStyle(int style) { draw->setFillStyle(style); }
void CgmPdrawSurface::setModeWord(uint16_t value) { draw->setModeWord(value); }
void CgmPdrawSurface::setClipRect(int32_t x, int32_t y, int32_t w, int32_t h) { draw->setClipRect(x, y, w, h); }
void CgmPdrawSurface::drawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) { draw->drawLine(x1, y1, x2, y2); }
void CgmPdrawSurface::drawPolyline(const CgmDevPoint *p, int32_t n)
{
    // The points are passed in place, without a copy, which works only while both point types have
    // the same layout.
    draw->drawPolyline(reinterpret_cast<const POINT *>(p), n);
}
void CgmPdrawSurface::drawPolygon(const CgmDevPoint *p, int32_t n)
{
    draw->drawPolygon(reinterpret_cast<const POINT *>(p), n);
}
void CgmPdrawSurface::fillPolygon(const CgmDevPoint *p, int32_t n)
{
    draw->fillPolygon(reinterpret_cast<const POINT *>(p), n);
}
void CgmPdrawSurface::drawRect(int32_t l, int32_t t, int32_t r, int32_t b) { draw->drawRect(l, t, r, b); }
void CgmPdrawSurface::fillRect(int32_t l, int32_t t, int32_t r, int32_t b) { draw->fillRect(l, t, r, b); }
void CgmPdrawSurface::drawEllipse(int32_t l, int32_t t, int32_t r, int32_t b) { draw->drawEllipse(l, t, r, b); }
void CgmPdrawSurface::fillEllipse(int32_t l, int32_t t, int32_t r, int32_t b) { draw->fillEllipse(l, t, r, b); }
void CgmPdrawSurface::drawArc(int32_t l, int32_t t, int32_t r, int32_t b, double s, double w)
{
    draw->drawArc(l, t, r, b, s, w);
}
void CgmPdrawSurface::fillPie(int32_t l, int32_t t, int32_t r, int32_t b, double s, double w)
{
    draw->fillPie(l, t, r, b, s, w);
}
void CgmPdrawSurface::fillChord(int32_t l, int32_t t, int32_t r, int32_t b, double s, double w)
{
    draw->fillChord(l, t, r, b, s, w);
}
void CgmPdrawSurface::drawFocusRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    draw->drawFocusRect(x1, y1, x2, y2);
}
void CgmPdrawSurface::invalidateAll() { draw->invalidateAll(true); }

// Without a font table it fails and keeps the last font. Otherwise the lookup result replaces that
// font even when it is null, and measureText then reports zeros until a later call finds one.
bool CgmPdrawSurface::selectFont(const char *family, int32_t pixelHeight)
{
    if (!fonts) return false;
    PfontRequest request = {fonts, 0, 'r', 'm', nullptr, family};
    // A negative height asks for the character height in pixels.
    font = fonts->getFontByHeight(request, -pixelHeight);
    draw->setFont(font);
    return font != nullptr;
}

void CgmPdrawSurface::measureText(const char *text, int32_t length, int32_t *ascent, int32_t *descent,
                                  int32_t *width, int32_t *height)
{
    *ascent = *descent = *width = *height = 0;
    if (font) draw->measureText(font, text, length, ascent, descent, width, height);
}

void CgmPdrawSurface::drawText(const char *text, int32_t length, int32_t x, int32_t y)
{
    draw->drawText(text, length, x, y);
}

// ---- The window -------------------------------------------------------------------

namespace {

void _cgmSize(QorSwin *w, intptr_t, const SwinEvent *e)
{
    CgmWindow *win = static_cast<CgmWindow *>(w);
    // The size is stored before the event goes out, so that the view's size handling finds the new
    // one.
    win->view->setStoredSize(e->width, e->height);
    win->view->onEvent(CGMVIEW_EVENT_SIZE, 0, 0, e->width, e->height, 0);
}

void _cgmPaint(QorSwin *w, intptr_t, const SwinEvent *e)
{
    static_cast<CgmWindow *>(w)->view->onEvent(CGMVIEW_EVENT_PAINT, e->x, e->y, e->width, e->height, 0);
}

void _cgmButton(QorSwin *w, intptr_t, const SwinEvent *e)
{
    CgmView *v = static_cast<CgmWindow *>(w)->view;
    if (e->kind == SWIN_EVENT_CAPTURE_LOST) {
        // A lost capture is passed as -1, the same value as a button event with negative detail.
        v->onEvent(CGMVIEW_EVENT_MOUSE, e->x, e->y, 0, 0, -1);
        return;
    }
    if (e->kind != SWIN_EVENT_BUTTON) return; // any mouse button drags the band
    v->onEvent(CGMVIEW_EVENT_MOUSE, e->x, e->y, 0, 0, e->detail > 0 ? 1 : e->detail < 0 ? -1 : 0);
}

// The scroll code goes through unchanged, so the window's codes must equal the CGMVIEW_SCROLL
// values that onScroll tests. An axis other than SWIN_VERT counts as horizontal.
void _cgmScroll(QorSwin *w, intptr_t, int, int axis, int code, int32_t position)
{
    static_cast<CgmWindow *>(w)->view->onScroll(axis == SWIN_VERT ? GVIEW_VERTICAL : GVIEW_HORIZONTAL, code,
                                                position);
}

} // namespace

CgmWindow::CgmWindow(Pg *g, Pwin *parent, Pfonts *fonts, CgmNotify notify)
    : GraphicSwin("cgm", g, parent, 0, SWIN_HORZ | SWIN_VERT | SWIN_TRACK, "cross")
{
    draw = new (std::nothrow) Pdraw(g, this);
    // The allocations do not throw: without draw there is no surface, and the view is then given a
    // null one.
    surface = draw ? new (std::nothrow) CgmPdrawSurface(draw, fonts) : nullptr;
    view = new (std::nothrow) CgmView(this, surface, notify, GetSystemMetrics(SM_CXVSCROLL),
                                      GetSystemMetrics(SM_CYHSCROLL));
    // The hooks go in last because their handlers go straight to view, which must be set by then.
    setHook(SWIN_HOOK_SIZE, _cgmSize, 0);
    setHook(SWIN_HOOK_PAINT, _cgmPaint, 0);
    setHook(SWIN_HOOK_BUTTON, _cgmButton, 0);
    setScrollHook(0, _cgmScroll, 0);
}

CgmWindow::~CgmWindow()
{
    // With the hooks cleared first, no event can reach the view while it is being deleted.
    clearHook(SWIN_HOOK_SIZE);
    clearHook(SWIN_HOOK_PAINT);
    clearHook(SWIN_HOOK_BUTTON);
    setScrollHook(0, nullptr, 0);
    delete view;
    delete surface;
    delete draw;
}

int32_t CgmWindow::load(const char *path, int32_t width, int32_t height)
{
    if (!view) return CGMVIEW_NO_KIT_VIEW;
    const char *ini = OSiniFile(PATHtemplate(PATH_INI_NAME, nullptr));
    // Without an instance name the section is the empty string; without an INI path a null section
    // is passed.
    const char *section = g && g->instanceName ? g->instanceName : "";
    return view->load(path, width, height, ini, ini ? section : nullptr);
}

// Pwin's busy cursor: the scrolling view's own startWait does nothing.
void CgmWindow::beginBusy() { Pwin::startWait(); }
void CgmWindow::endBusy() { Pwin::endWait(); }

void GraphicSwin::windowSize(int32_t *width, int32_t *height)
{
    getWindowSize(width, height);
}

void GraphicSwin::clientSize(int32_t *width, int32_t *height)
{
    getClientSize(width, height);
}

bool GraphicSwin::setBar(int axis, int32_t position, int32_t page, int32_t extent, int32_t line)
{
    return setScroll(axis == GVIEW_HORIZONTAL ? SWIN_HORZ : SWIN_VERT, position, page, extent, line);
}
