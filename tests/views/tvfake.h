// Fakes of the text view's window: a surface that records every call (with
// the fixed advances of the fake metrics) and keeps the set of highlighted
// rectangles, and a host with a fixed client size and a table of pictures.
#pragma once

#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "views/tvsurf.h"

class RecordingSurface : public TextSurface {
public:
    void begin() override;
    void end() override;
    bool setFont(const FontRequest &font) override; // false for the family "nofont"
    void measure(const char *text, int32_t length, int32_t *ascent, int32_t *descent, int32_t *width) override;
    void setForeground(const char *colourName) override;
    void setOpaque(bool opaque) override;
    void swapColours() override;
    void text(int32_t x, int32_t baseline, const char *text, int32_t length) override;
    void line(int32_t x0, int32_t y0, int32_t x1, int32_t y1) override;
    void picture(intptr_t picture, int32_t x, int32_t y) override;
    void highlightRect(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
    void invalidateAll() override;
    void erase(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
    // Calls of one kind ("text", "line", "picture", ...) as logged.
    std::vector<std::string> of(const std::string &call) const;
    // The pixels move: highlighted rectangles go with them (a device scroll of the host).
    void scroll(int32_t dy, int32_t height);
    std::vector<std::string> calls;
    std::set<std::tuple<int32_t, int32_t, int32_t, int32_t>> highlighted;
    int32_t points = 12;
    int depth = 0;
    int invalidations = 0;
};

class FakeHost : public TextHost {
public:
    void clientSize(int32_t *width, int32_t *height) override;
    intptr_t getBitmap(const char *path, int32_t *width, int32_t *height) override;
    const char *dataDir() override { return "D:"; }
    void setScroll(int axis, int32_t position, int32_t page, int32_t extent) override;
    void scrollClient(int32_t dy) override
    {
        scrolls.push_back(dy);
        if (surface) surface->scroll(dy, height);
    }
    RecordingSurface *surface = nullptr; // moved by the device scrolls when set
    void beep() override { beeps++; }
    std::vector<int32_t> scrolls; // every device scroll's dy
    int beeps = 0;
    int32_t width = 300, height = 200;
    // Picture sizes by icon path ("D:\ICONS\NAME.BMP"); pictures are numbered from 1 in this order.
    std::vector<std::tuple<std::string, int32_t, int32_t>> pictures;
    std::vector<std::string> asked;
    int32_t scrollPosition = 0, scrollPage = 0, scrollExtent = 0; // vertical bar
    int32_t hPosition = -1, hPage = -1, hExtent = -1;              // horizontal bar
};
