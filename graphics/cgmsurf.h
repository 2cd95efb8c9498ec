// What the CGM view draws on: a surface with pens, fills, clipping, the
// closed figures and device fonts asked for by pixel height. The window build
// adapts the framework's drawing surface to it; tests use a recording one.
#pragma once

#include <cstdint>

#include "winframe/color.h"

// A device point (the layout of a Win32 POINT).
struct CgmDevPoint {
    int32_t x, y;
};

// Line styles of setLineStyle and the solid fill of setFillStyle.
enum {
    CGM_STYLE_SOLID = 0,
    CGM_STYLE_DASH = 1,
    CGM_STYLE_DOT = 2,
    CGM_STYLE_DASHDOT = 3,
    CGM_STYLE_DASHDOTDOT = 4,
    CGM_FILL_SOLID = 7
};

class CgmSurface {
public:
    virtual ~CgmSurface() {}
    // Every drawing sequence is bracketed; nested pairs share one device.
    virtual void begin() = 0;
    virtual void end() = 0;
    virtual void setForeground(Pcolorref colour) = 0;
    virtual void setDrawMode(int mode) = 0; // 0 copy, 1 exclusive or
    virtual void setOpaque(bool opaque) = 0;
    virtual void setLineStyle(int style) = 0;
    virtual void setLineWidth(int32_t width) = 0;
    virtual void setFillStyle(int style) = 0; // hatch 1..6, CGM_FILL_SOLID
    virtual void setModeWord(uint16_t value) = 0;
    // Drawing keeps to the rectangle; a width or height of 0 or less: everywhere.
    virtual void setClipRect(int32_t x, int32_t y, int32_t width, int32_t height) = 0;
    virtual void drawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) = 0;
    virtual void drawPolyline(const CgmDevPoint *points, int32_t count) = 0;
    virtual void drawPolygon(const CgmDevPoint *points, int32_t count) = 0;
    virtual void fillPolygon(const CgmDevPoint *points, int32_t count) = 0;
    // Rectangles and ellipse boxes are left, top, right, bottom.
    virtual void drawRect(int32_t l, int32_t t, int32_t r, int32_t b) = 0;
    virtual void fillRect(int32_t l, int32_t t, int32_t r, int32_t b) = 0;
    virtual void drawEllipse(int32_t l, int32_t t, int32_t r, int32_t b) = 0;
    virtual void fillEllipse(int32_t l, int32_t t, int32_t r, int32_t b) = 0;
    // Angles in degrees, counter-clockwise on the screen, with a sweep.
    virtual void drawArc(int32_t l, int32_t t, int32_t r, int32_t b, double start, double sweep) = 0;
    virtual void fillPie(int32_t l, int32_t t, int32_t r, int32_t b, double start, double sweep) = 0;
    virtual void fillChord(int32_t l, int32_t t, int32_t r, int32_t b, double start, double sweep) = 0;
    // An exclusive-or rectangle: drawing it twice removes it.
    virtual void drawFocusRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2) = 0;
    // Marks the whole surface for a repaint, erasing it first.
    virtual void invalidateAll() = 0;
    // Selects a device font of the family whose characters are pixelHeight
    // pixels high; false when there is none.
    virtual bool selectFont(const char *family, int32_t pixelHeight) = 0;
    // Ascent, descent, width and height of a text in the selected font.
    virtual void measureText(const char *text, int32_t length, int32_t *ascent, int32_t *descent, int32_t *width,
                             int32_t *height) = 0;
    // Text in the selected font with its baseline at y.
    virtual void drawText(const char *text, int32_t length, int32_t x, int32_t y) = 0;
};

// What a print job gives the view: its surface and its pixels per point.
class CgmPrintJob {
public:
    virtual ~CgmPrintJob() {}
    virtual CgmSurface *surface() = 0;
    virtual double pixelsPerPointX() = 0;
    virtual double pixelsPerPointY() = 0;
};
