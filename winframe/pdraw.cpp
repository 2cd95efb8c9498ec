// The drawing surface: construction, begin/end, attributes, shapes, styled
// lines, arcs by angles and the selection highlight.
#include "winframe/pdraw.h"

#include <cstdlib>
#include <new>

#include "graphics/img.h"
#include "winframe/color.h"
#include "winframe/pg.h"
#include "winframe/pgeo.h"
#include "winframe/pwin.h"

// Draws lines, shapes, text and the selection highlight through GDI on one device context, with a
// pen and brush of the surface's own. The drawing methods bracket their GDI calls with begin and
// end: on a window surface the outermost begin borrows the window's context and _select applies
// the attributes, and the matching end takes pen, brush and font out and gives the context back. A
// surface on a caller's context starts at nesting 1, so there the same pairs only count. Setters
// store their value and touch the context only while one is held, so an attribute set between
// drawings reaches a window at its next begin.
static_assert(PCOLOR_SYS_WINDOW == COLOR_WINDOW && PCOLOR_SYS_WINDOWTEXT == COLOR_WINDOWTEXT &&
                  PCOLOR_SYS_HIGHLIGHT == COLOR_HIGHLIGHT && PCOLOR_SYS_BTNFACE == COLOR_BTNFACE &&
                  PCOLOR_SYS_BTNSHADOW == COLOR_BTNSHADOW && PCOLOR_SYS_BTNTEXT == COLOR_BTNTEXT &&
                  PCOLOR_SYS_HIGHLIGHTTEXT == COLOR_HIGHLIGHTTEXT && PCOLOR_SYS_BTNHIGHLIGHT == COLOR_BTNHIGHLIGHT,
              "system colour indexes");
// setFillStyle casts the PGEO style and hatch straight into the LOGBRUSH, which works only while
// both sets of numbers agree.
static_assert(PGEO_BS_SOLID == BS_SOLID && PGEO_BS_HATCHED == BS_HATCHED && PGEO_HS_HORIZONTAL == HS_HORIZONTAL &&
                  PGEO_HS_VERTICAL == HS_VERTICAL && PGEO_HS_FDIAGONAL == HS_FDIAGONAL &&
                  PGEO_HS_BDIAGONAL == HS_BDIAGONAL && PGEO_HS_CROSS == HS_CROSS && PGEO_HS_DIAGCROSS == HS_DIAGCROSS,
              "brush styles and hatches");

// The raster operation that paints the brush where the source is 1 (white)
// and keeps the destination where it is 0.
static const DWORD _pdrawMaskRop = 0xE20746;

// Bits per pixel are the product of both values, since a display may spread a pixel over planes:
// 32 bits in 1 plane give 32, 1 bit in 4 planes gives 4.
static int _pdrawDeviceDepth(HDC dc) { return GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES); }
static int (*_pdrawDepthFn)(HDC) = _pdrawDeviceDepth;

// NULL puts the GetDeviceCaps version back, so the pointer can be called without a test.
// Pg::_readResolution computes its colorBits by itself and does not go through here.
void PdrawSetDepthSeam(int (*depth)(HDC)) { _pdrawDepthFn = depth ? depth : _pdrawDeviceDepth; }
int PdrawDepth(HDC dc) { return _pdrawDepthFn(dc); }

Pcolorref PdrawSysColor(int index) { return GetSysColor(index); }

Pcolors *PdrawNewColors(Pg *g)
{
    // The language library's colour texts; a library without them keeps the
    // built-in English ones rather than a table in which every colour is black.
    int depth = g ? g->colorBits : 24;
    // Without a context the table is made for 24 bits.
    Pcolors *colors = new (std::nothrow) Pcolors(depth, PdrawSysColor, g);
    if (colors && !colors->hasCatalog()) {
        delete colors;
        colors = new (std::nothrow) Pcolors(depth, PdrawSysColor);
    }
    // A table that was allocated but is not ok() is dropped, so the caller gets either a complete
    // table, which it then owns, or NULL.
    if (colors && !colors->ok()) {
        delete colors;
        return nullptr;
    }
    return colors;
}

// Ends in Pg::noteSelection, whose body is empty, so nothing changes on the surface or the
// context.
void Pdraw::announceSelection()
{
    if (g) g->noteSelection();
}

// ---- Construction ---------------------------------------------------------------

void Pdraw::_init(Pg *context)
{
    // The context may be NULL; depth is then 0. The pen and brush are made here while dc is still
    // NULL, so neither is selected yet: _select does that once there is a device context.
    g = context;
    depth = g ? g->colorBits : 0;
    _makePen();
    _makeBrush();
}

// setForeground makes the pen and brush a second time, now in black. ownsDC is true here too, but
// the destructor looks at window first, so a window's context is released and not deleted.
Pdraw::Pdraw(Pg *context, Pwin *win)
{
    _init(context);
    window = win;
    ownsDC = true;
    setForeground(nullptr);
    if (window && window->hwnd) setBackground(nullptr);
}

// dc and nesting are set after _init, and _select then records the caller's pen and brush for the
// destructor to put back. The nesting of 1 stands for the surface's whole life, so balanced
// begin/end pairs never bring it to 0. A NULL context leaves it at 0, and begin then fails.
Pdraw *Pdraw::createOnDC(Pg *context, HDC callerDC)
{
    Pdraw *s = new (std::nothrow) Pdraw();
    if (!s) return nullptr;
    s->_init(context);
    s->dc = callerDC;
    s->nesting = callerDC ? 1 : 0;
    if (s->dc) s->_select();
    return s;
}

Pdraw *Pdraw::createFromProc(Pg *context, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, void **, void **,
                             int32_t *, int *)
{
    // With neither window nor dc, begin returns false, which is what makes the drawing methods
    // return without effect.
    Pdraw *s = new (std::nothrow) Pdraw();
    if (s) s->_init(context);
    return s;
}

bool Pdraw::refillFromProc(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t)
{
    return false;
}

// The order matters: GDI does not delete a pen, brush or bitmap properly while it is selected, so
// the context gets its former objects back first, then goes away or is released, and only then are
// the surface's objects deleted. A caller's context (no window, ownsDC false) only gets its
// objects back.
Pdraw::~Pdraw()
{
    if (dc && nesting > 0) {
        _unselect();
        if (window) {
            window->releaseDC();
        } else if (ownsDC) {
            if (prevBitmap) SelectObject(dc, prevBitmap);
            DeleteDC(dc);
        }
    }
    dc = nullptr;
    if (memBitmap) DeleteObject(memBitmap);
    if (pen) DeleteObject(pen);
    if (brush) DeleteObject(brush);
    if (uiFont) DeleteObject(uiFont);
    if (palette) DeleteObject(palette);
    if (clip) DeleteObject(clip);
    IMGfree(keptImage);
}

// Applies the stored attributes to a context just obtained, which may carry settings from
// elsewhere. A pen or brush that could not be made leaves its prev field NULL, and _unselect then
// skips it.
void Pdraw::_select()
{
    prevPen = pen ? SelectObject(dc, pen) : nullptr;
    prevBrush = brush ? SelectObject(dc, brush) : nullptr;
    SetTextColor(dc, foreground);
    SetBkColor(dc, background);
    SetROP2(dc, rop2);
    SetBkMode(dc, opaque ? OPAQUE : TRANSPARENT);
    if (clip) SelectClipRgn(dc, clip);
}

// The fields are cleared after use so that a later call cannot select handles belonging to a
// context already given back. Clearing prevFont also tells drawText that none of its fonts is
// selected.
void Pdraw::_unselect()
{
    if (prevFont) SelectObject(dc, prevFont);
    prevFont = nullptr;
    if (prevPen) SelectObject(dc, prevPen);
    if (prevBrush) SelectObject(dc, prevBrush);
    prevPen = prevBrush = nullptr;
}

// Only the step from 0 to 1 fetches a context; deeper calls just count. On false nothing was taken
// and nesting is unchanged, so the caller must not call end.
bool Pdraw::begin()
{
    if (nesting == 0) {
        if (!window) return false;
        dc = window->getDC();
        if (!dc) return false;
        _select();
    }
    nesting++;
    return true;
}

// A surplus end is ignored. For begin, begin, end, end on a window the count runs 1, 2, 1, 0, and
// only the last call returns the context.
void Pdraw::end()
{
    if (nesting <= 0) return;
    if (--nesting > 0 || !window) return;
    _unselect();
    window->releaseDC();
    dc = nullptr;
}

// ---- Attributes ------------------------------------------------------------------

void Pdraw::_makePen()
{
    static const int styles[5] = {PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT};
    // lineStyle indexes the table, so anything outside 0 to 4 falls back to solid.
    penStyle = lineStyle >= 0 && lineStyle <= 4 ? styles[lineStyle] : PS_SOLID;
    HPEN made = CreatePen(penStyle, penWidth, foreground);
    if (!made) return; // the previous pen stays in use
    // The new pen is selected before the old one is deleted, because a selected pen cannot be
    // deleted. SelectObject's result is the surface's own old pen and is dropped: prevPen must go
    // on naming the pen the context had before _select.
    if (dc && nesting > 0) SelectObject(dc, made);
    if (pen) DeleteObject(pen);
    pen = made;
}

// Works like _makePen: the replacement goes in before the old brush is deleted, and a failed
// creation keeps the old one. The colour is the foreground; the background shows only through
// text, hatches and erasing.
void Pdraw::_makeBrush()
{
    brushDesc.lbColor = foreground;
    HBRUSH made = CreateBrushIndirect(&brushDesc);
    if (!made) return;
    if (dc && nesting > 0) SelectObject(dc, made);
    if (brush) DeleteObject(brush);
    brush = made;
}

// The colour is part of a GDI pen and brush, so both have to be made anew; text takes its colour
// from the context.
void Pdraw::setForeground(const COLORREF *color)
{
    foreground = color ? *color : RGB(0, 0, 0);
    if (dc && nesting > 0) SetTextColor(dc, foreground);
    _makePen();
    _makeBrush();
}

void Pdraw::setBackground(const COLORREF *color)
{
    background = color ? *color : window ? GetSysColor(COLOR_WINDOW) : RGB(255, 255, 255);
    if (dc && nesting > 0) SetBkColor(dc, background);
}

// Exchanges the two colours, so calling it twice restores them. The pen and brush follow the new
// foreground.
void Pdraw::swapColors()
{
    COLORREF f = foreground;
    foreground = background;
    background = f;
    _makePen();
    _makeBrush();
    if (dc && nesting > 0) {
        SetBkColor(dc, background);
        SetTextColor(dc, foreground);
    }
}

void Pdraw::setDrawMode(int mode)
{
    // Modes other than 0 and 1 keep the present raster operation.
    if (mode == 0) rop2 = R2_COPYPEN;
    else if (mode == 1) rop2 = R2_XORPEN;
    if (dc && nesting > 0) SetROP2(dc, rop2);
}

void Pdraw::setLineStyle(int style)
{
    lineStyle = style >= 1 && style <= 4 ? style : 0;
    _makePen();
}

void Pdraw::setLineWidth(int32_t w)
{
    penWidth = w;
    _makePen();
}

// PGEOfillStyle works on int copies because the LOGBRUSH fields have other types. When it returns
// false the description and the brush stay as they were.
void Pdraw::setFillStyle(int style)
{
    int brushStyle = (int)brushDesc.lbStyle, hatch = (int)brushDesc.lbHatch;
    if (!PGEOfillStyle(style, &brushStyle, &hatch)) return;
    brushDesc.lbStyle = (UINT)brushStyle;
    brushDesc.lbHatch = (ULONG_PTR)hatch;
    _makeBrush();
}

int Pdraw::setOpaque(bool flag)
{
    opaque = flag;
    if (dc && nesting > 0) SetBkMode(dc, opaque ? OPAQUE : TRANSPARENT);
    return 0;
}

int Pdraw::setClipRect(int32_t x, int32_t y, int32_t w, int32_t h)
{
    // The old region may be deleted even while clipping is on, since SelectClipRgn gives the
    // context a copy. The region is kept because each outermost begin has to apply it again.
    if (clip) DeleteObject(clip);
    clip = w > 0 && h > 0 ? CreateRectRgn(x, y, x + w, y + h) : nullptr;
    if (dc && nesting > 0) SelectClipRgn(dc, clip); // NULL removes clipping
    return 0;
}

int Pdraw::setUIFont(const PfontSpec *spec)
{
    static const PfontSpec plain = {8, 0};
    // The context is passed only while it is held; outside begin/end PmakeUIFont gets NULL for it.
    PmakeUIFont(dc && nesting > 0 ? dc : nullptr, spec ? spec : &plain, &uiSpec, &uiFont);
    return 0;
}

// ---- Window surfaces ---------------------------------------------------------------

static RECT _pdrawArea(Pwin *window, int32_t x, int32_t y, int32_t w, int32_t h)
{
    RECT client = {0, 0, 0, 0};
    if (window && window->hwnd) GetClientRect(window->hwnd, &client);
    // A width or height of 0 reaches to the client edge: x 10, y 5, w 0, h 20 in a client area of
    // 200 by 100 gives 10, 5, 200, 25.
    return RECT{x, y, w ? x + w : client.right, h ? y + h : client.bottom};
}

// Fills with the background colour through a brush of its own, as the surface's brush has the
// foreground colour. ValidateRect then takes the area out of the update region, so it causes no
// further WM_PAINT.
int Pdraw::eraseRect(int32_t x, int32_t y, int32_t w, int32_t h)
{
    if (!window || !begin()) return 0;
    RECT r = _pdrawArea(window, x, y, w, h);
    HBRUSH b = CreateSolidBrush(background);
    if (b) {
        FillRect(dc, &r, b);
        DeleteObject(b);
    }
    ValidateRect(window->hwnd, &r);
    end();
    return 0;
}

int Pdraw::eraseAll() { return eraseRect(0, 0, 0, 0); }

// Needs no begin: it only marks the area for a later paint, and erase decides whether the
// background is erased then.
void Pdraw::invalidateRect(int32_t x, int32_t y, int32_t w, int32_t h, bool erase)
{
    if (!window || !window->hwnd) return;
    RECT r = _pdrawArea(window, x, y, w, h);
    InvalidateRect(window->hwnd, &r, erase);
}

void Pdraw::invalidateAll(bool erase)
{
    if (window && window->hwnd) InvalidateRect(window->hwnd, nullptr, erase);
}

// ---- Text ---------------------------------------------------------------------------

void Pdraw::drawText(const char *text, int32_t length, int32_t x, int32_t y)
{
    if (!text || !font || !begin()) return;
    // A font not made yet may push an older one out of the table: the
    // context gives its fonts back first, so none is deleted while selected.
    if (!font->handle() && prevFont) {
        SelectObject(dc, prevFont);
        prevFont = nullptr;
    }
    HFONT h = PfontRealize(font);
    if (h && GetCurrentObject(dc, OBJ_FONT) != h) {
        HGDIOBJ before = SelectObject(dc, h);
        if (!prevFont) prevFont = before;
    }
    UINT align = SetTextAlign(dc, TA_BASELINE | TA_LEFT | TA_NOUPDATECP);
    // Each character goes where GetTextExtentPoint32 measured it: a window's
    // own glyph rendering (Wine's X11 surfaces) rounds every advance apart, so
    // a long run drawn by TextOut grew wider than measured and ran into the
    // next run, eating the space between them.
    INT small[PDRAW_TEXT_ADVANCES];
    // Texts of up to PDRAW_TEXT_ADVANCES characters use the stack array. If the larger one cannot
    // be allocated, ends is NULL and TextOut draws the text instead.
    INT *ends = length <= PDRAW_TEXT_ADVANCES ? small : new (std::nothrow) INT[(size_t)length];
    SIZE size;
    if (length > 0 && ends && GetTextExtentExPointA(dc, text, length, 0, nullptr, ends, &size)) {
        // The extents are running totals and ExtTextOut wants single advances. Going backwards
        // keeps each predecessor intact until it has been subtracted: 7, 12, 20 becomes 7, 5, 8.
        for (int32_t i = length - 1; i > 0; i--) ends[i] -= ends[i - 1];
        ExtTextOutA(dc, x, y, 0, nullptr, text, (UINT)length, ends);
    } else
        TextOutA(dc, x, y, text, length);
    if (ends != small) delete[] ends;
    SetTextAlign(dc, align);
    end();
}

// A given font measures itself without this surface's context. Otherwise the UI font is used, made
// on first need and selected only for the measurement, so prevFont and the font left by drawText
// are not disturbed. When begin fails the out values stay unwritten; each out pointer may be NULL.
void Pdraw::measureText(Pfont *f, const char *text, int32_t length, int32_t *ascent, int32_t *descent,
                        int32_t *w, int32_t *h)
{
    if (f) {
        f->measureText(text, length, ascent, descent, w, h);
        return;
    }
    if (!begin()) return;
    if (!uiFont) setUIFont(nullptr);
    HGDIOBJ old = uiFont ? SelectObject(dc, uiFont) : nullptr;
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    SIZE size{0, 0};
    if (text && length > 0) GetTextExtentPoint32A(dc, text, length, &size);
    if (old) SelectObject(dc, old);
    end();
    if (ascent) *ascent = tm.tmAscent;
    if (descent) *descent = tm.tmDescent;
    if (h) *h = tm.tmHeight;
    if (w) *w = size.cx;
}

// Works on a bare context, without a surface. The font and background mode are put back
// afterwards, while a text colour set for the state stays in the context.
void PdrawStateText(HDC dc, HFONT font, int state, const char *text, int32_t length, int32_t l, int32_t t,
                    int32_t r, int32_t b)
{
    if (!dc || !font || !text) return;
    HGDIOBJ old = SelectObject(dc, font);
    int mode = SetBkMode(dc, TRANSPARENT);
    switch (state) {
    case 0:
    case 1: SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT)); break;
    case 2: SetTextColor(dc, GetSysColor(COLOR_BTNTEXT)); break;
    case 4: SetTextColor(dc, GetSysColor(COLOR_BTNSHADOW)); break;
    case 8: SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT)); break;
    default: break;
    }
    RECT box = {l, t, r, b};
    ExtTextOutA(dc, l, t, ETO_CLIPPED, &box, text, (UINT)length, nullptr);
    SetBkMode(dc, mode);
    SelectObject(dc, old);
}

// ---- Lines ----------------------------------------------------------------------------

static void _pdrawMoveTo(void *dc, int32_t x, int32_t y) { MoveToEx((HDC)dc, x, y, nullptr); }
static void _pdrawLineTo(void *dc, int32_t x, int32_t y) { LineTo((HDC)dc, x, y); }
// LineDDA calls this for each pixel, with the pattern state travelling in its LPARAM.
static void CALLBACK _pdrawStep(int x, int y, LPARAM state) { PGEOpatternStep((PgeoPattern *)state, x, y); }

void Pdraw::drawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    if (!begin()) return;
    // Solid lines, and styled ones of width 0 or less, go to the surface's pen. Wider styled lines
    // are walked below, because a pen from CreatePen draws dashes and dots only up to a width of
    // 1.
    if (lineStyle == 0 || penWidth <= 0) {
        MoveToEx(dc, x1, y1, nullptr);
        LineTo(dc, x2, y2);
        end();
        return;
    }
    // The pattern is walked pixel by pixel; its runs are drawn solid, with
    // flat ends so that a run covers exactly its pixels along the line.
    LOGBRUSH lb = {BS_SOLID, foreground, 0};
    HPEN run = penWidth <= 1 ? CreatePen(PS_SOLID, 1, foreground)
                             : ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT | PS_JOIN_MITER,
                                            (DWORD)penWidth, &lb, 0, nullptr);
    HGDIOBJ old = run ? SelectObject(dc, run) : nullptr;
    PgeoPattern state;
    PGEOpatternBegin(&state, PGEOlinePattern(lineStyle), penWidth, dc, _pdrawMoveTo, _pdrawLineTo);
    MoveToEx(dc, x1, y1, nullptr);
    // LineDDA leaves out the end point, so x2, y2 is handed to PGEOpatternEnd. That call must come
    // before the run pen is taken out, as it may still draw.
    LineDDA(x1, y1, x2, y2, _pdrawStep, (LPARAM)&state);
    PGEOpatternEnd(&state, x2, y2);
    if (old) SelectObject(dc, old);
    if (run) DeleteObject(run);
    end();
}

void Pdraw::drawPolyline(const POINT *points, int32_t count)
{
    if (!points || count < 2) return;
    // Styled lines go segment by segment, and the pattern starts afresh at each point. The outer
    // begin holds the context throughout, so the nested ones in drawLine only count.
    if (lineStyle != 0 && penWidth > 0) {
        if (!begin()) return;
        for (int32_t i = 1; i < count; i++) drawLine(points[i - 1].x, points[i - 1].y, points[i].x, points[i].y);
        end();
        return;
    }
    if (!begin()) return;
    Polyline(dc, points, count);
    end();
}

// ---- Shapes ----------------------------------------------------------------------------

int Pdraw::drawRect(int32_t l, int32_t t, int32_t r, int32_t b)
{
    if (!begin()) return 0;
    // The hollow brush leaves the inside untouched, so only the surface's pen draws.
    HGDIOBJ old = SelectObject(dc, GetStockObject(HOLLOW_BRUSH));
    Rectangle(dc, l, t, r, b);
    SelectObject(dc, old);
    end();
    return 0;
}

int Pdraw::fillRect(int32_t l, int32_t t, int32_t r, int32_t b)
{
    if (!begin()) return 0;
    RECT rc = {l, t, r, b};
    FillRect(dc, &rc, brush);
    end();
    return 0;
}

int Pdraw::drawFocusRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    if (!begin()) return 0;
    // The corners may come in any order and are sorted here. DrawFocusRect works by exclusive or,
    // so a second call with the same corners removes the frame.
    RECT rc = {x1 < x2 ? x1 : x2, y1 < y2 ? y1 : y2, x1 < x2 ? x2 : x1, y1 < y2 ? y2 : y1};
    DrawFocusRect(dc, &rc);
    end();
    return 0;
}

void Pdraw::invertRect(int32_t l, int32_t t, int32_t r, int32_t b)
{
    if (!begin()) return;
    RECT rc = {l, t, r, b};
    InvertRect(dc, &rc);
    end();
}

// Each of the two colours gets a one-bit mask of its pixels, and each mask is then painted with
// the other colour. order decides only which colour goes first. The local window is a colour and
// hides the member of that name.
int Pdraw::highlightRect(int32_t l, int32_t t, int32_t r, int32_t b, bool order)
{
    if (!begin()) return 0;
    COLORREF window = GetSysColor(COLOR_WINDOW), highlight = GetSysColor(COLOR_HIGHLIGHT);
    int32_t w = r - l, h = b - t;
    // Inverting is its own reverse too, so a second call also restores the rectangle on this path.
    if (!PcolorContrasts(highlight, GetSysColor(COLOR_WINDOWTEXT))) { // masks would not show the text
        RECT rc = {l, t, r, b};
        InvertRect(dc, &rc);
        end();
        return 0;
    }
    if (w <= 0 || h <= 0) {
        end();
        return 0;
    }
    COLORREF a = order ? highlight : window, bColor = order ? window : highlight;
    HDC maskA = CreateCompatibleDC(dc), maskB = CreateCompatibleDC(dc);
    HBITMAP bmA = CreateBitmap(w, h, 1, 1, nullptr), bmB = CreateBitmap(w, h, 1, 1, nullptr);
    HBRUSH brushA = CreateSolidBrush(a), brushB = CreateSolidBrush(bColor);
    if (maskA && maskB && bmA && bmB && brushA && brushB) {
        HGDIOBJ oldA = SelectObject(maskA, bmA), oldB = SelectObject(maskB, bmB);
        // Both masks first: 1 where the pixel has that colour.
        COLORREF bk = SetBkColor(dc, a);
        // Copying into a monochrome bitmap sets 1 where a pixel equals the source's background
        // colour, hence the SetBkColor before each copy. Both masks must exist before any
        // painting: a mask taken after the first paint would include the pixels just changed and
        // turn them back.
        BitBlt(maskA, 0, 0, w, h, dc, l, t, SRCCOPY);
        SetBkColor(dc, bColor);
        BitBlt(maskB, 0, 0, w, h, dc, l, t, SRCCOPY);
        // A monochrome source takes the destination's colours: 1 bits white,
        // 0 bits black, so that the raster operation acts as a mask.
        SetBkColor(dc, RGB(255, 255, 255));
        COLORREF text = SetTextColor(dc, RGB(0, 0, 0));
        HGDIOBJ oldBrush = SelectObject(dc, brushB);
        BitBlt(dc, l, t, w, h, maskA, 0, 0, _pdrawMaskRop);
        SelectObject(dc, brushA);
        BitBlt(dc, l, t, w, h, maskB, 0, 0, _pdrawMaskRop);
        SelectObject(dc, oldBrush);
        SetTextColor(dc, text);
        SetBkColor(dc, bk);
        SelectObject(maskA, oldA);
        SelectObject(maskB, oldB);
    }
    if (brushA) DeleteObject(brushA);
    if (brushB) DeleteObject(brushB);
    if (bmA) DeleteObject(bmA);
    if (bmB) DeleteObject(bmB);
    if (maskA) DeleteDC(maskA);
    if (maskB) DeleteDC(maskB);
    end();
    return 0;
}

int Pdraw::drawEllipse(int32_t l, int32_t t, int32_t r, int32_t b)
{
    if (!begin()) return 0;
    HGDIOBJ old = SelectObject(dc, GetStockObject(HOLLOW_BRUSH));
    Ellipse(dc, l, t, r, b);
    SelectObject(dc, old);
    end();
    return 0;
}

int Pdraw::fillEllipse(int32_t l, int32_t t, int32_t r, int32_t b)
{
    if (!begin()) return 0;
    // The null pen suppresses the outline; the inside is filled by the surface's brush, which
    // _select or _makeBrush has put into the context.
    HGDIOBJ old = SelectObject(dc, GetStockObject(NULL_PEN));
    Ellipse(dc, l, t, r, b);
    SelectObject(dc, old);
    end();
    return 0;
}

void Pdraw::drawPolygon(const POINT *points, int32_t count)
{
    // begin is tested last, so a refused call has taken no context and owes no end.
    if (!points || count < 2 || !begin()) return;
    HGDIOBJ old = SelectObject(dc, GetStockObject(HOLLOW_BRUSH));
    Polygon(dc, points, count);
    SelectObject(dc, old);
    end();
}

void Pdraw::fillPolygon(const POINT *points, int32_t count)
{
    if (!points || count < 2 || !begin()) return;
    HGDIOBJ old = SelectObject(dc, GetStockObject(NULL_PEN));
    Polygon(dc, points, count);
    SelectObject(dc, old);
    end();
}

// Fills p in the argument order of the GDI arc calls: the rectangle as PGEOarcRect leaves it, then
// the start and end points. False means that there is nothing to draw.
bool Pdraw::_angles(int32_t l, int32_t t, int32_t r, int32_t b, double start, double sweep, int32_t p[8])
{
    PgeoRect rc = {l, t, r, b};
    if (!PGEOarcRect(&rc)) return false;
    p[0] = rc.left;
    p[1] = rc.top;
    p[2] = rc.right;
    p[3] = rc.bottom;
    PGEOarcPoints(&rc, start, sweep, &p[4], &p[5], &p[6], &p[7]);
    return true;
}

void Pdraw::_arcShape(ArcCall call, int stockObject, int32_t l, int32_t t, int32_t r, int32_t b, double start,
                      double sweep)
{
    int32_t p[8];
    if (!_angles(l, t, r, b, start, sweep, p) || !begin()) return;
    SetArcDirection(dc, AD_COUNTERCLOCKWISE);
    // SelectObject tells a pen from a brush by the handle, so one parameter serves NULL_PEN and
    // HOLLOW_BRUSH. Stock objects are not deleted.
    HGDIOBJ old = stockObject >= 0 ? SelectObject(dc, GetStockObject(stockObject)) : nullptr;
    call(dc, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7]);
    if (stockObject >= 0) SelectObject(dc, old);
    end();
}

int Pdraw::drawArc(int32_t l, int32_t t, int32_t r, int32_t b, double start, double sweep)
{
    // An arc has no inside, so no stock object is needed.
    _arcShape(Arc, -1, l, t, r, b, start, sweep);
    return 0;
}

void Pdraw::fillPie(int32_t l, int32_t t, int32_t r, int32_t b, double start, double sweep)
{
    _arcShape(Pie, NULL_PEN, l, t, r, b, start, sweep);
}

void Pdraw::drawChord(int32_t l, int32_t t, int32_t r, int32_t b, double start, double sweep)
{
    _arcShape(Chord, HOLLOW_BRUSH, l, t, r, b, start, sweep);
}

void Pdraw::fillChord(int32_t l, int32_t t, int32_t r, int32_t b, double start, double sweep)
{
    _arcShape(Chord, NULL_PEN, l, t, r, b, start, sweep);
}
