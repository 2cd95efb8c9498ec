// Test doubles of the CGM view: a surface that records every drawing call
// with the pen and brush in force, and a window host of a fixed size.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "graphics/cgmvw.h"

// Stands in for the drawing surface and the window of a CGM view, so that tests can check what the
// view asks for without a screen. The setters keep the pen, brush and font in force; a drawing
// call is stored in ops together with a copy of that state, so later setters do not alter what was
// recorded. Exclusive-or rectangles are kept apart, as the set of those now visible, and scroll
// bar settings as a list. The list of operations grows until a test clears it.
struct CgmOp {
    std::string name;            // "line", "polyline", "polygon", "fillpolygon", "rect", "fillrect", ...
    std::vector<int32_t> v;      // coordinates as handed over (x, y pairs; rectangles l, t, r, b)
    double start = 0, sweep = 0; // arcs
    Pcolorref colour = 0;
    int style = 0, fill = 0;
    int32_t width = 0;
    std::string text, font;
    int32_t fontHeight = 0;
};

using CgmRect = std::tuple<int32_t, int32_t, int32_t, int32_t>;

class RecordingSurface : public CgmSurface {
public:
    std::vector<CgmOp> ops;
    std::set<CgmRect> focus;   // exclusive-or rectangles now shown
    int32_t clip[4] = {0, 0, 0, 0};
    // depth is 0 whenever begin and end calls balance.
    int depth = 0, invalidations = 0;
    Pcolorref colour = 0;
    int style = 0, fill = 0;
    int32_t width = 1;
    std::string font;
    int32_t fontHeight = 0;
    // Fake metrics of a device font: ascent 0.8, descent 0.2 of the pixel
    // height, every character 0.5 of it wide.
    void begin() override { depth++; }
    void end() override { depth--; }
    void setForeground(Pcolorref c) override { colour = c; }
    // Draw mode, opaqueness and the mode word are dropped, so tests cannot check them through this
    // surface.
    void setDrawMode(int) override {}
    void setOpaque(bool) override {}
    void setLineStyle(int s) override { style = s; }
    void setLineWidth(int32_t w) override { width = w; }
    void setFillStyle(int f) override { fill = f; }
    void setModeWord(uint16_t) override {}
    // Also recorded as an operation, to show its place among the drawing calls. Its numbers are x,
    // y, width and height, not two corners.
    void setClipRect(int32_t x, int32_t y, int32_t w, int32_t h) override
    {
        clip[0] = x, clip[1] = y, clip[2] = w, clip[3] = h;
        add("clip", {x, y, w, h});
    }
    void drawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) override { add("line", {x1, y1, x2, y2}); }
    void drawPolyline(const CgmDevPoint *p, int32_t n) override { add("polyline", points(p, n)); }
    void drawPolygon(const CgmDevPoint *p, int32_t n) override { add("polygon", points(p, n)); }
    void fillPolygon(const CgmDevPoint *p, int32_t n) override { add("fillpolygon", points(p, n)); }
    void drawRect(int32_t l, int32_t t, int32_t r, int32_t b) override { add("rect", {l, t, r, b}); }
    void fillRect(int32_t l, int32_t t, int32_t r, int32_t b) override { add("fillrect", {l, t, r, b}); }
    void drawEllipse(int32_t l, int32_t t, int32_t r, int32_t b) override { add("ellipse", {l, t, r, b}); }
    void fillEllipse(int32_t l, int32_t t, int32_t r, int32_t b) override { add("fillellipse", {l, t, r, b}); }
    void drawArc(int32_t l, int32_t t, int32_t r, int32_t b, double s, double w) override { arc("arc", l, t, r, b, s, w); }
    void fillPie(int32_t l, int32_t t, int32_t r, int32_t b, double s, double w) override { arc("pie", l, t, r, b, s, w); }
    void fillChord(int32_t l, int32_t t, int32_t r, int32_t b, double s, double w) override { arc("chord", l, t, r, b, s, w); }
    void drawFocusRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2) override
    {
        CgmRect r{x1, y1, x2, y2};
        // A second call with the same corners erases the rectangle, as exclusive-or does on a
        // screen. The corners are compared as given: (90,60,20,10) is not erased by (20,10,90,60).
        if (!focus.erase(r)) focus.insert(r);
    }
    void invalidateAll() override { invalidations++; }
    // Every family is accepted, so when a test sees stroke text, a missing device font is not the
    // cause.
    bool selectFont(const char *family, int32_t pixelHeight) override
    {
        font = family, fontHeight = pixelHeight;
        return true;
    }
    // Whole-number arithmetic on the last selected height: 5 characters at 20 pixels give ascent
    // 16, descent 4 and width 50.
    void measureText(const char *, int32_t length, int32_t *ascent, int32_t *descent, int32_t *w, int32_t *h) override
    {
        *ascent = fontHeight * 8 / 10, *descent = fontHeight * 2 / 10, *w = length * fontHeight / 2, *h = fontHeight;
    }
    void drawText(const char *text, int32_t length, int32_t x, int32_t y) override
    {
        add("text", {x, y});
        // Takes exactly `length` bytes, so the text need not end in a zero.
        ops.back().text.assign(text, (size_t)length);
    }

    // The pointers lead into ops, so a further recorded call or ops.clear() makes them invalid.
    std::vector<const CgmOp *> named(const std::string &name) const
    {
        std::vector<const CgmOp *> out;
        for (const CgmOp &o : ops)
            if (o.name == name) out.push_back(&o);
        return out;
    }
    // Every coordinate handed to a drawing call, for range checks.
    int32_t largestCoordinate() const
    {
        // Without operations the result is 0. The sign is dropped, so -500 counts as 500, and the
        // sizes in clip entries count too.
        int32_t m = 0;
        for (const CgmOp &o : ops)
            for (int32_t v : o.v) m = std::max(m, v < 0 ? -v : v);
        return m;
    }

private:
    static std::vector<int32_t> points(const CgmDevPoint *p, int32_t n)
    {
        std::vector<int32_t> v;
        for (int32_t i = 0; i < n; i++) v.push_back(p[i].x), v.push_back(p[i].y);
        return v;
    }
    void add(const char *name, std::vector<int32_t> v)
    {
        CgmOp o;
        o.name = name, o.v = std::move(v), o.colour = colour, o.style = style, o.fill = fill, o.width = width;
        o.font = font, o.fontHeight = fontHeight;
        ops.push_back(std::move(o));
    }
    void arc(const char *name, int32_t l, int32_t t, int32_t r, int32_t b, double s, double w)
    {
        // add() appends, so the new entry is the last one and takes the angles.
        add(name, {l, t, r, b});
        ops.back().start = s, ops.back().sweep = w;
    }
};

struct FakeCgmWindow : GraphicHost {
    int32_t w = 400, h = 400;
    struct Bar {
        int axis;
        int32_t position, page, extent;
    };
    std::vector<Bar> bars;
    // Window and client area have the same size, as if there were no border or scroll bar.
    void windowSize(int32_t *width, int32_t *height) override { *width = w, *height = h; }
    void clientSize(int32_t *width, int32_t *height) override { *width = w, *height = h; }
    bool setBar(int axis, int32_t position, int32_t page, int32_t extent, int32_t) override
    {
        bars.push_back({axis, position, page, extent});
        return false;
    }
    Bar last(int axis) const
    {
        // Searches from the back for the newest setting; the -9 values tell that no bar was set on
        // this axis.
        for (auto it = bars.rbegin(); it != bars.rend(); ++it)
            if (it->axis == axis) return *it;
        return {axis, -9, -9, -9};
    }
};
