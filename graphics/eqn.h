// Equation object: a TeX DVI page drawn inline in the text or on paper. It
// scales the formula so that its largest font matches the surrounding text,
// shrinks it to the room it is given, aligns its baseline with the text line
// when asked, and draws characters with outline versions of the TeX faces
// and rules with lines and filled rectangles. Fonts and drawing are reached
// through two small interfaces; the window build adapts its font table and
// drawing surface to them.
#pragma once

#include <cstdint>

struct BioId;
struct DviParser;

// Error reported when DVI data define no fonts (no arguments), and when the
// faces equations are drawn with cannot be loaded (the face's file).
enum { EQN_ERR_NO_FONTS = 4361, EQN_ERR_NO_FACES = 4362, EQN_ERR_NO_GLYPH = 4363 };

// Flags of an equation.
enum { EQN_BASELINE = 0x1, EQN_PRINTING = 0x2 };

// The fonts an equation is drawn with.
class EquationFonts {
public:
    virtual ~EquationFonts() {}
    // A font of the family at size points (default weight, slant and
    // character set); 0 when there is none.
    virtual intptr_t getFont(const char *family, int32_t points) = 0;
    // The size fonts are measured at (the table's default size).
    virtual int32_t defaultSize() = 0;
    // The character height in device pixels: cell height less internal leading.
    virtual int32_t charHeight(intptr_t font) = 0;
    // The advance of the character of the font's code, in device pixels.
    virtual double advance(intptr_t font, uint8_t code) = 0;
    // False when the faces cannot be had: the equation is then neither
    // measured nor drawn (the fonts report why).
    virtual bool ready() { return true; }
    // False when the faces have no glyph for the font's code.
    virtual bool hasChar(intptr_t font, uint8_t code)
    {
        (void)font, (void)code;
        return true;
    }
};

// Where an equation draws. Coordinates are device pixels.
class EquationSurface {
public:
    virtual ~EquationSurface() {}
    virtual void setFont(intptr_t font) = 0;
    // Thinnest lines, and text drawn without (false) or with its background.
    virtual void setThinLines() = 0;
    virtual void setOpaque(bool opaque) = 0;
    // One character of the font's code with its baseline point at (x, y).
    virtual void glyph(int32_t x, int32_t y, uint8_t code) = 0;
    virtual void line(int32_t x0, int32_t y0, int32_t x1, int32_t y1) = 0;
    // A rule: columns left .. right - 1 (right is where the rule ends) and
    // rows top .. bottom (bottom is its last row, the one above the baseline).
    virtual void fillRect(int32_t left, int32_t top, int32_t right, int32_t bottom) = 0;
    // An outline of the rectangle.
    virtual void drawRect(int32_t left, int32_t top, int32_t right, int32_t bottom) = 0;
};

// The font's code of a TeX character code: 0-9 and 10-32 move up to 161-170
// and 173-195, 127 to 196; others stay.
uint8_t EQNfontCode(int32_t code);

class DviEquation {
public:
    // pixelsPerPoint: device pixels per TeX point on screen.
    DviEquation(double pixelsPerPoint, EquationFonts *fonts);
    ~DviEquation();

    // Loads DVI data from a range of an open file or from a file: 0; -1 when
    // no parser can be made or (for a file) it cannot be opened; -2 when the
    // data are refused. Earlier data are freed first.
    int32_t loadFromFile(BioId *file, int64_t start, int64_t length);
    int32_t loadFile(const char *path);
    int32_t unload();

    // Draws (surface) or measures (NULL) the equation for text of size
    // points with its top-left corner at (x, y). *width: the room on entry
    // (0: unlimited), the equation's width on return where it is narrower;
    // *height: 0 or the baseline's distance from y on entry, the equation's
    // height on return. 0; -1 without DVI data, without the fonts' faces, or
    // when the faces lack one of its characters (reported once per load).
    int32_t draw(EquationSurface *surface, int32_t size, int32_t x, int32_t y, int32_t *width, int32_t *height);
    // Draws on paper. Sizes and positions arrive in points and are turned
    // into device pixels with the device's pixels per point (1.0 each with
    // no surface); the results are turned back into points.
    int32_t print(EquationSurface *surface, double xPixelsPerPoint, double yPixelsPerPoint, int32_t size, int32_t x,
                  int32_t y, int32_t *width, int32_t *height);

    double pixelsPerPoint;
    EquationFonts *fonts;
    DviParser *parser;
    double h, v;           // current position from the origin, device pixels
    uint32_t flags;
    int32_t referenceEm;   // character height of cmmi10 at the default size; 0 until measured
    int8_t glyphsChecked;  // 0 not yet for this load, 1 the faces have every character, -1 not

private:
    int32_t _render(EquationSurface *surface, double scale, double size, int32_t x, int32_t y, int32_t *width,
                    int32_t *height);
    intptr_t _selectFont(const char *name, int32_t size, double scale);
    bool _facesHaveEveryGlyph();
};
