// Inline objects in a text view window: pictures copied onto the window's
// drawing surface, equations drawn on its device context with the surface's
// font table. Window build only.
#pragma once

#include <memory>

#include "graphics/rview.h"
#include "views/tvinline.h"

class PfontsEquationFonts;
class TvWindow;

class TvWinInline : public InlineDisplay, public RasterDisplay {
public:
    // Shows the inline objects of the window's view (until destroyed, which
    // must happen before the window goes).
    explicit TvWinInline(TvWindow *window);
    ~TvWinInline() override;
    TvWinInline(const TvWinInline &) = delete;
    TvWinInline &operator=(const TvWinInline &) = delete;

    RasterDisplay *rasterDisplay() override { return this; }
    EquationSurface *beginEquation() override;
    void endEquation(EquationSurface *surface) override;
    CgmSurface *beginVector() override;
    void endVector(CgmSurface *surface) override;
    EquationFonts *equationFonts() override;
    double pixelsPerPoint() override;
    int depth() override;

    void copy(RasterImageSurface *image, int32_t sx, int32_t sy, int32_t width, int32_t height, int32_t dx,
              int32_t dy) override;
    void stretch(RasterImageSurface *image, int32_t sx, int32_t sy, int32_t sw, int32_t sh, int32_t dx, int32_t dy,
                 int32_t dw, int32_t dh) override;
    void focusRect(int32_t x, int32_t y, int32_t width, int32_t height) override;
    void invalidate() override;
    void refreshColors() override;
    RasterImageSurface *makeImageSurface(ImageBuffer *image) override;
    bool usePalette(bool flag, bool repaint) override;

    TvWindow *window;
    TextInlineObjects objects;

private:
    std::unique_ptr<PfontsEquationFonts> _fonts;
};
