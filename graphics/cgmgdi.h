// The CGM view's window side: the drawing surface of the framework adapted
// to the CGM surface, and the "cgm" window, a scrolling view whose size,
// paint, button and scroll events drive the view.
#pragma once

#include <windows.h>

#include "graphics/cgmvw.h"
#include "winframe/swin.h"

class Pdraw;
class Pfont;
class Pfonts;

// Draws the CGM view's calls with a framework surface; device fonts come
// from the font table, asked for by pixel height.
class CgmPdrawSurface : public CgmSurface {
public:
    CgmPdrawSurface(Pdraw *draw, Pfonts *fonts) : draw(draw), fonts(fonts) {}
    Pdraw *draw;
    Pfonts *fonts;
    Pfont *font = nullptr;

    void begin() override;
    void end() override;
    void setForeground(Pcolorref colour) override;
    void setDrawMode(int mode) override;
    void setOpaque(bool opaque) override;
    void setLineStyle(int style) override;
    void setLineWidth(int32_t width) override;
    void setFillStyle(int style) override;
    void setModeWord(uint16_t value) override;
    void setClipRect(int32_t x, int32_t y, int32_t width, int32_t height) override;
    void drawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) override;
    void drawPolyline(const CgmDevPoint *points, int32_t count) override;
    void drawPolygon(const CgmDevPoint *points, int32_t count) override;
    void fillPolygon(const CgmDevPoint *points, int32_t count) override;
    void drawRect(int32_t l, int32_t t, int32_t r, int32_t b) override;
    void fillRect(int32_t l, int32_t t, int32_t r, int32_t b) override;
    void drawEllipse(int32_t l, int32_t t, int32_t r, int32_t b) override;
    void fillEllipse(int32_t l, int32_t t, int32_t r, int32_t b) override;
    void drawArc(int32_t l, int32_t t, int32_t r, int32_t b, double start, double sweep) override;
    void fillPie(int32_t l, int32_t t, int32_t r, int32_t b, double start, double sweep) override;
    void fillChord(int32_t l, int32_t t, int32_t r, int32_t b, double start, double sweep) override;
    void drawFocusRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2) override;
    void invalidateAll() override;
    bool selectFont(const char *family, int32_t pixelHeight) override;
    void measureText(const char *text, int32_t length, int32_t *ascent, int32_t *descent, int32_t *width,
                     int32_t *height) override;
    void drawText(const char *text, int32_t length, int32_t x, int32_t y) override;
};

// The scrolling window of a graphic view as the view's host: the window's
// sizes and its scroll bars. The CGM and raster windows are built on it.
class GraphicSwin : public QorSwin, public GraphicHost {
public:
    using QorSwin::QorSwin;
    void windowSize(int32_t *width, int32_t *height) override;
    void clientSize(int32_t *width, int32_t *height) override;
    bool setBar(int axis, int32_t position, int32_t page, int32_t extent, int32_t line) override;
};

// The "cgm" window: a graphic view's scrolling window showing a CgmView,
// with the cross cursor.
class CgmWindow : public GraphicSwin {
public:
    CgmWindow(Pg *g, Pwin *parent, Pfonts *fonts, CgmNotify notify);
    ~CgmWindow() override;

    // Loads the metafile; the default size comes from the last graphic
    // window's placement, under "vector" in the program's section of its INI
    // file. What CgmView::load returns.
    int32_t load(const char *path, int32_t width, int32_t height);

    Pdraw *draw = nullptr;        // the window's drawing surface, owned
    CgmPdrawSurface *surface = nullptr;
    CgmView *view = nullptr;

    void beginBusy() override;
    void endBusy() override;
};
