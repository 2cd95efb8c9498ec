// Geometry of the drawing surface that needs no device: the pixel steps of
// patterned wide lines, the end points of arcs given by angles, fill styles,
// the source rectangle of a copy through a virtual size, palette entries and
// the face and picture place of a button face. The window code draws what
// these compute.
#pragma once

#include <cstdint>

struct ImgRgbQuad;

// ---- Patterned lines ----------------------------------------------------------

// Line styles of the surface and their patterns (one bit a step, bit 0 first).
enum {
    PGEO_LINE_SOLID = 0,
    PGEO_LINE_DASH = 1,
    PGEO_LINE_DOT = 2,
    PGEO_LINE_DASHDOT = 3,
    PGEO_LINE_DASHDOTDOT = 4
};
uint8_t PGEOlinePattern(int style);

// The state of one patterned line; it travels with the line (the LPARAM of
// the line-stepping callback), so lines never share it. The sink receives
// pen moves and straight runs; a run drawn to (x, y) leaves (x, y) out, as a
// Win32 LineTo does.
struct PgeoPattern {
    uint8_t pattern;
    int32_t width;      // pixels per pattern bit (the pen width)
    bool started;
    bool penDown;
    int32_t counter;    // pixels walked in the current bit
    int bit;            // 0-7
    void *sink;
    void (*moveTo)(void *sink, int32_t x, int32_t y);
    void (*lineTo)(void *sink, int32_t x, int32_t y);
};

// A new line of the pattern and width (below 1 taken as 1) for the sink.
void PGEOpatternBegin(PgeoPattern *p, uint8_t pattern, int32_t width, void *sink,
                      void (*moveTo)(void *, int32_t, int32_t), void (*lineTo)(void *, int32_t, int32_t));
// One pixel of the line. Each pattern bit covers `width` pixels: the first
// pixel of a set bit puts the pen down there, the first pixel of a clear bit
// ends the run there.
void PGEOpatternStep(PgeoPattern *p, int32_t x, int32_t y);
// The end point of the line: a run still open is drawn to it.
void PGEOpatternEnd(PgeoPattern *p, int32_t x, int32_t y);
// The pixels from (x1, y1) up to but not including (x2, y2), in the order
// the system's line stepping (LineDDA) gives them.
void PGEOlineDda(int32_t x1, int32_t y1, int32_t x2, int32_t y2, void (*pixel)(int32_t x, int32_t y, void *data), void *data);

// ---- Arcs ---------------------------------------------------------------------

struct PgeoRect {
    int32_t left, top, right, bottom;
};

// Normalises the rectangle of an arc, pie or chord; false when nothing is
// drawn: width or height 1 or less, height above 32,766, width 32,767 or more.
bool PGEOarcRect(PgeoRect *r);
// The start and end points of an arc of the rectangle (normalised) from
// `start` degrees over `sweep` degrees, counter-clockwise on the screen: a
// negative sweep is turned into its whole degrees counted back from start.
void PGEOarcPoints(const PgeoRect *r, double start, double sweep, int32_t *x1, int32_t *y1, int32_t *x2, int32_t *y2);

// ---- Brushes --------------------------------------------------------------------

enum {
    PGEO_BS_SOLID = 0,   // BS_SOLID
    PGEO_BS_HATCHED = 2, // BS_HATCHED
    PGEO_HS_HORIZONTAL = 0, PGEO_HS_VERTICAL = 1, PGEO_HS_FDIAGONAL = 2,
    PGEO_HS_BDIAGONAL = 3, PGEO_HS_CROSS = 4, PGEO_HS_DIAGCROSS = 5
};
// Fill style 0-7 of the surface as a brush style and hatch; false (both kept)
// for other styles.
bool PGEOfillStyle(int style, int *brushStyle, int *hatch);

// ---- Copies ---------------------------------------------------------------------

// The image rectangle that the logical rectangle (sx, sy, w, h) of a source
// with virtual size vw x vh reads from an image of iw x ih pixels (64-bit
// products, so large zooms do not wrap).
PgeoRect PGEOvirtualSource(int32_t iw, int32_t ih, int32_t vw, int32_t vh, int32_t sx, int32_t sy,
                           int32_t w, int32_t h);

// One entry of a logical palette (a PALETTEENTRY).
struct PgeoPaletteEntry {
    uint8_t red, green, blue, flags;
};
// The 256 palette entries of a colour table stored blue, green, red.
void PGEOpaletteEntries(const ImgRgbQuad *colors, PgeoPaletteEntry *entries);

// ---- Button faces ----------------------------------------------------------------

enum {
    PGEO_BUTTON_PRESSED = 1,
    PGEO_BUTTON_DEEP = 2,
    PGEO_BUTTON_FRAMED = 4,
    PGEO_BUTTON_VCENTER = 8,
    PGEO_BUTTON_HCENTER = 0x10
};
struct PgeoFace {
    int32_t width, height; // the face is (width + 1) x (height + 1) pixels
    int32_t x, y;          // where the picture goes
};
// The face of a button of the rectangle with a picture of bw x bh pixels
// (bw < 0: no picture).
PgeoFace PGEObuttonFace(int32_t bw, int32_t bh, int32_t left, int32_t top, int32_t right, int32_t bottom, int flags);
