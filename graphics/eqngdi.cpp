// Equations on GDI: font table adapter and device-context drawing.
#include "graphics/eqngdi.h"

#include <algorithm>

#include "winframe/fonts.h"
#include "winframe/gdifonts.h"

intptr_t PfontsEquationFonts::getFont(const char *family, int32_t points)
{
    if (points < 1) points = 1;
    return (intptr_t)_fonts->getFont(PfontRequest{_fonts, points, 'R', 'M', nullptr, family});
}

int32_t PfontsEquationFonts::charHeight(intptr_t font)
{
    TEXTMETRICA tm;
    if (!font || !PfontTextMetric((Pfont *)font, &tm)) return 0;
    return tm.tmHeight - tm.tmInternalLeading;
}

double PfontsEquationFonts::advance(intptr_t font, uint8_t code)
{
    if (!font) return 0;
    char c = (char)code;
    int32_t width = 0;
    ((Pfont *)font)->measureText(&c, 1, nullptr, nullptr, &width, nullptr);
    return width;
}

GdiEquationSurface::GdiEquationSurface(HDC dc) : _dc(dc)
{
    _oldFont = GetCurrentObject(dc, OBJ_FONT);
    _oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
    _oldBrush = SelectObject(dc, GetStockObject(BLACK_BRUSH));
    _oldMode = GetBkMode(dc);
    _oldAlign = SetTextAlign(dc, TA_BASELINE | TA_LEFT | TA_NOUPDATECP);
    SetTextColor(dc, RGB(0, 0, 0));
}

GdiEquationSurface::~GdiEquationSurface()
{
    SelectObject(_dc, _oldFont);
    SelectObject(_dc, _oldPen);
    SelectObject(_dc, _oldBrush);
    SetBkMode(_dc, _oldMode);
    SetTextAlign(_dc, _oldAlign);
}

void GdiEquationSurface::setFont(intptr_t font)
{
    HFONT handle = font ? PfontRealize((Pfont *)font) : nullptr;
    if (handle) SelectObject(_dc, handle);
}

void GdiEquationSurface::setThinLines()
{
    SelectObject(_dc, GetStockObject(BLACK_PEN)); // width 0: one pixel
}

void GdiEquationSurface::setOpaque(bool opaque)
{
    SetBkMode(_dc, opaque ? OPAQUE : TRANSPARENT);
}

void GdiEquationSurface::glyph(int32_t x, int32_t y, uint8_t code)
{
    char c = (char)code;
    TextOutA(_dc, x, y, &c, 1);
}

void GdiEquationSurface::line(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    MoveToEx(_dc, x0, y0, nullptr);
    LineTo(_dc, x1, y1);
}

void GdiEquationSurface::fillRect(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    // The rule ends before its right edge (it covers TeX's h .. h + width)
    // and includes its bottom row (the row above the baseline).
    RECT r = {left, top, std::max(right, left + 1), bottom + 1};
    FillRect(_dc, &r, (HBRUSH)GetStockObject(BLACK_BRUSH));
}

void GdiEquationSurface::drawRect(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    HGDIOBJ brush = SelectObject(_dc, GetStockObject(NULL_BRUSH));
    Rectangle(_dc, left, top, right + 1, bottom + 1);
    SelectObject(_dc, brush);
}
