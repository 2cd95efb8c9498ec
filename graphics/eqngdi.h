// Equations on GDI: the equation object's fonts from the framework's font
// table and its drawing on a device context. Window build only.
#pragma once

#include <windows.h>

#include "graphics/eqn.h"

class Pfonts;

// Fonts of the table (its FONT.MAP aliases apply), measured on its device.
class PfontsEquationFonts : public EquationFonts {
public:
    explicit PfontsEquationFonts(Pfonts *fonts) : _fonts(fonts) {}
    intptr_t getFont(const char *family, int32_t points) override;
    int32_t defaultSize() override { return 10; }
    int32_t charHeight(intptr_t font) override;
    double advance(intptr_t font, uint8_t code) override;

private:
    Pfonts *_fonts;
};

// Draws in black on a device context; the previous font, pen, brush,
// background mode and text alignment are put back when it ends.
class GdiEquationSurface : public EquationSurface {
public:
    explicit GdiEquationSurface(HDC dc);
    ~GdiEquationSurface() override;
    void setFont(intptr_t font) override;
    void setThinLines() override;
    void setOpaque(bool opaque) override;
    void glyph(int32_t x, int32_t y, uint8_t code) override;
    void line(int32_t x0, int32_t y0, int32_t x1, int32_t y1) override;
    void fillRect(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
    void drawRect(int32_t left, int32_t top, int32_t right, int32_t bottom) override;

private:
    HDC _dc;
    HGDIOBJ _oldFont, _oldPen, _oldBrush;
    int _oldMode;
    UINT _oldAlign;
};
