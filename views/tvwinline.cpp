// Inline objects in a text view window, over its drawing surface.
#include "views/tvwinline.h"

#include <new>

#include "graphics/cgmgdi.h"
#include "graphics/eqngdi.h"
#include "graphics/gwingdi.h"
#include "graphics/img.h"
#include "graphics/rview.h"
#include "views/tvwin.h"
#include "winframe/pdraw.h"


// Lends a text view the screen it needs for inline objects: the object list is hooked into the
// window's view, and the display calls are answered from the window's drawing surface. Drawing
// calls ask the surface for its current device context or draw object at the time of the call, and
// do nothing or return null when there is none. What beginEquation and beginVector create goes
// back through endEquation and endVector. Palette and colour changes only mark the window for a
// later paint.
TvWinInline::TvWinInline(TvWindow *window_) : window(window_), objects(this)
{
    if (window && window->view) window->view->setInlineObjects(&objects);
}

TvWinInline::~TvWinInline()
{
    // The view lets go of the list before its objects are released, so it keeps no pointer to
    // them.
    if (window && window->view) window->view->setInlineObjects(nullptr);
    objects.releaseInlineObjects();
}

EquationSurface *TvWinInline::beginEquation()
{
    HDC dc = window && window->surface ? window->surface->currentDC() : nullptr;
    return dc ? new (std::nothrow) GdiEquationSurface(dc) : nullptr;
}

void TvWinInline::endEquation(EquationSurface *surface) { delete surface; }

CgmSurface *TvWinInline::beginVector()
{
    Pdraw *draw = window && window->surface ? window->surface->currentDraw() : nullptr;
    return draw ? new (std::nothrow) CgmPdrawSurface(draw, window->surface->fonts) : nullptr;
}

void TvWinInline::endVector(CgmSurface *surface) { delete surface; }

EquationFonts *TvWinInline::equationFonts()
{
    // Made on first use and kept. Without a font table nothing is stored, so a later call tries
    // again.
    if (!_fonts && window && window->surface && window->surface->fonts)
        _fonts.reset(new (std::nothrow) PfontsEquationFonts(window->surface->fonts));
    return _fonts.get();
}

double TvWinInline::pixelsPerPoint()
{
    HDC dc = GetDC(nullptr);
    int dpi = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
    if (dc) ReleaseDC(nullptr, dc);
    // An inch counts as 72.27 points: 96 dots per inch give about 1.33 pixels per point.
    return (dpi > 0 ? dpi : 96) / 72.27;
}

int TvWinInline::depth()
{
    HDC dc = GetDC(nullptr);
    int bits = dc ? PdrawDepth(dc) : 24;
    if (dc) ReleaseDC(nullptr, dc);
    return bits;
}

void TvWinInline::copy(RasterImageSurface *image, int32_t sx, int32_t sy, int32_t width, int32_t height, int32_t dx,
                       int32_t dy)
{
    Pdraw *draw = window && window->surface ? window->surface->currentDraw() : nullptr;
    if (draw && GWINimageDraw(image)) draw->copyFrom(GWINimageDraw(image), sx, sy, dx, dy, width, height);
}

void TvWinInline::stretch(RasterImageSurface *image, int32_t sx, int32_t sy, int32_t sw, int32_t sh, int32_t dx,
                          int32_t dy, int32_t dw, int32_t dh)
{
    Pdraw *draw = window && window->surface ? window->surface->currentDraw() : nullptr;
    if (draw && GWINimageDraw(image)) draw->stretchFrom(GWINimageDraw(image), sx, sy, sw, sh, dx, dy, dw, dh);
}

void TvWinInline::focusRect(int32_t, int32_t, int32_t, int32_t) {}

void TvWinInline::invalidate()
{
    // FALSE leaves the background unerased until the paint.
    if (window && window->hwnd) InvalidateRect(window->hwnd, nullptr, FALSE);
}

void TvWinInline::refreshColors() { invalidate(); }

RasterImageSurface *TvWinInline::makeImageSurface(ImageBuffer *image)
{
    if (window && window->surface) return GWINmakeImageSurface(window->surface->g, image);
    // Without a surface the image is freed here, so the caller must not use it after a null
    // result.
    IMGfree(image);
    return nullptr;
}

// The palette is realized when a picture is copied; a change shows with the
// next paint (the window is invalidated, never updated inside a layout).
bool TvWinInline::usePalette(bool flag, bool repaint)
{
    Pdraw *draw = window && window->surface ? window->surface->currentDraw() : nullptr;
    if (draw) draw->setUsePalette(flag, false);
    if (repaint) invalidate();
    return true;
}
