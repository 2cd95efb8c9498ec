// Equations on GDI: the equation object's fonts and its drawing on a device
// context. Window build only.
//
// Characters are drawn with the MathJax TeX faces (Debian's fonts-mathjax:
// the outlines of Computer Modern), loaded privately from their files. The
// faces are Unicode-encoded and a TeX font's characters are spread over
// several of them, so each (TeX font, code) is looked up in a table of
// (face, Unicode), the Unicode in the face's own character map, and the
// glyph measured and rendered by its index. A glyph is drawn in solid black
// as the pixels its outline covers at least half of, with every thin stroke
// kept at least a pixel wide: the way the bitmap fonts TeX's drivers use are
// made, rather than greyed edges that leave small sizes pale.
#pragma once

#include <windows.h>

#include <map>
#include <memory>
#include <vector>

#include "graphics/eqn.h"

class Pfonts;

// Where the faces' files are (a directory ending in a backslash).
extern const char *const EQNGDI_FACE_DIRECTORY;

class PfontsEquationFonts;

// One TeX font at one size, as an equation font handle.
struct EqnTexFont {
    PfontsEquationFonts *fonts; // whose faces
    int kind;                   // roman, math italic, symbols, extension
    int roman;                  // the face of its letters: regular, bold or italic
    LONG pixels;                // em size in device pixels
};

// The faces at the table's sizes: the table says how many device pixels a
// point is. Faces that cannot be loaded are reported (EQN_ERR_NO_FACES) and
// make the fonts not ready.
class PfontsEquationFonts : public EquationFonts {
public:
    // directory: where the faces' files are (EQNGDI_FACE_DIRECTORY when NULL).
    explicit PfontsEquationFonts(Pfonts *fonts, const char *directory = nullptr);
    ~PfontsEquationFonts() override;
    intptr_t getFont(const char *family, int32_t points) override;
    int32_t defaultSize() override { return 10; }
    int32_t charHeight(intptr_t font) override;
    double advance(intptr_t font, uint8_t code) override;
    bool ready() override { return _ready; }
    bool hasChar(intptr_t font, uint8_t code) override;

    // Draws the character of the font's code in black with its baseline
    // point at (x, y); false when the faces have no glyph for it.
    bool drawGlyph(HDC dc, const EqnTexFont *font, uint8_t code, int32_t x, int32_t y);

private:
    struct Face;
    // A glyph's ink as runs of pixels from the baseline point.
    struct Run {
        int16_t x, y, length;
    };
    const std::vector<Run> *_runs(const EqnTexFont *font, uint8_t code);
    HFONT _handle(int face, LONG pixels);
    bool _lookUp(const EqnTexFont *font, uint8_t code, int *face, WORD *glyph);

    Pfonts *_fonts;
    bool _ready = false;
    HDC _dc = nullptr;
    std::vector<std::unique_ptr<Face>> _faces;
    std::vector<std::unique_ptr<EqnTexFont>> _made;
    std::map<std::pair<int, LONG>, HFONT> _handles;
    std::map<std::pair<const EqnTexFont *, uint8_t>, std::vector<Run>> _glyphs;
};

// Draws in black on a device context with the fonts' faces; the previous
// font, pen, brush, background mode and text alignment are put back when it
// ends.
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
    const EqnTexFont *_font = nullptr;
    HGDIOBJ _oldFont, _oldPen, _oldBrush;
    int _oldMode;
    UINT _oldAlign;
};
