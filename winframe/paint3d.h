// Three-dimensional boxes in the system button colours on any device
// context: bevelled and framed boxes, button bevels, transparent bitmap
// copies and button faces. Rectangles include their right and bottom pixel
// for the bevel lines. Functions return 1 on success, 0 when a GDI object
// cannot be made or a line fails.
#pragma once

#include <windows.h>

#include <cstdint>

namespace Paint3d {

// Lines per side (see bevelEdges) and the kind: 2 sunken, any other raised.
struct BevelSpec {
    int16_t highlight;
    int16_t shadow;
    int16_t kind;
};
enum { BEVEL_SUNKEN = 2 };

// Sides to frame (1 left, 2 top, 4 right, 8 bottom); corners non-zero: the
// frame lines include the corner pixels.
struct EdgeFlags {
    int16_t sides;
    int16_t corners;
};

// Button flags (the values of the surface's geometry, winframe/pgeo.h).
enum {
    BUTTON_PRESSED = 1,
    BUTTON_DEEP = 2,
    BUTTON_FRAMED = 4,
    BUTTON_VCENTER = 8,
    BUTTON_HCENTER = 0x10
};

// A line from (x1, y1) to (x2, y2), the end pixel left out; true when LineTo succeeded.
bool line(HDC dc, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// Fills the rectangle (widened one pixel right and down) with the button
// face and bevels it; NULL spec: {2, 3, 1}. Boxes too small for their edges
// are only filled.
int bevelBox(HDC dc, const BevelSpec *spec, const RECT *r);
// Edge 0 or 2 at the top-left: one line; 3: two; 1: none. At the
// bottom-right: 0 or 3 two lines, 2 one, 1 none.
int bevelEdges(HDC dc, const RECT *r, COLORREF topLeft, int topLeftEdge, COLORREF bottomRight, int bottomRightEdge);
// Frames the sides of the flags in the window-frame colour, then bevels the
// rectangle within.
int framedBox(HDC dc, const BevelSpec *spec, EdgeFlags edges, const RECT *r);
int raisedBox(HDC dc, const RECT *r);
int sunkenBox(HDC dc, const RECT *r);
// A button bevel of the flags (pressed, deep, framed).
int buttonBox(HDC dc, const RECT *r, int flags);
// Copies the bitmap to (x, y) leaving the target unchanged under pixels of
// the transparent colour. A monochrome bitmap is painted in the target's
// text colour. 1, or 0 when a work bitmap cannot be made.
int blitTransparent(HDC dc, HBITMAP bitmap, int32_t x, int32_t y, COLORREF transparent);
// A new button face (the caller owns it) of the rectangle's size at least,
// with the bitmap (may be 0) placed by the flags and copied transparently.
// The colour format is the bitmap's, else the context's (0: the display's).
// NULL when no bitmap can be made.
HBITMAP makeButtonFace(HDC dc, HBITMAP bitmap, int32_t bottom, int32_t right, int32_t left, int32_t top,
                       int flags, COLORREF transparent);

} // namespace Paint3d
