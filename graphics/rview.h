// Raster view logic: one raster image shown in a graphic window (zoom, pan,
// rubber band, detail views marked in their source) or drawn inline by the
// text view. The surfaces and the window are reached through small
// interfaces; the window build adapts the framework's image surfaces to them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "graphics/gview.h"

struct ImageBuffer;

// The surface that holds the image.
class RasterImageSurface {
public:
    virtual ~RasterImageSurface() {}
    // The size the image is copied at from now on (0 x 0: its own).
    virtual void setVirtualSize(int32_t width, int32_t height) = 0;
};

// The colour table an image is drawn with (palette displays).
class RasterColors {
public:
    virtual ~RasterColors() {}
};

// A surface the view draws on: its window, or the text view's surface.
class RasterDisplay {
public:
    virtual ~RasterDisplay() {}
    // Copies (sx, sy, width, height) of the image to (dx, dy) at 1:1 (or at
    // the image surface's virtual size).
    virtual void copy(RasterImageSurface *image, int32_t sx, int32_t sy, int32_t width, int32_t height, int32_t dx,
                      int32_t dy) = 0;
    virtual void stretch(RasterImageSurface *image, int32_t sx, int32_t sy, int32_t sw, int32_t sh, int32_t dx,
                         int32_t dy, int32_t dw, int32_t dh) = 0;
    // A focus rectangle in exclusive-or mode: drawing it twice removes it.
    virtual void focusRect(int32_t x, int32_t y, int32_t width, int32_t height) = 0;
    virtual void invalidate() = 0;
    virtual void refreshColors() = 0;
    // A surface for a decoded image, which it takes over (frees or keeps);
    // NULL when none can be made (the image is freed).
    virtual RasterImageSurface *makeImageSurface(ImageBuffer *image) = 0;
    // Whether images are drawn with their own palette from now on (palette
    // displays), invalidating the surface with repaint; false for a display
    // that has no surface to draw on.
    virtual bool usePalette(bool flag, bool repaint)
    {
        (void)flag, (void)repaint;
        return false;
    }
};

class RasterView;

// Events to the owner (view, event, a, b, c, d).
enum {
    RVIEW_EVENT_PRESS = 0, // image point a, b
    RVIEW_EVENT_REGION = 1, // window point a, b, width c, height d
    RVIEW_EVENT_ZOOM = 2   // zoom a / b (b = 1,000)
};
typedef void (*RasterNotify)(RasterView *view, int32_t event, int32_t a, int32_t b, int32_t c, int32_t d);

// View flags.
enum {
    RVIEW_DETAIL = 0x1,          // the image surface is the source's
    RVIEW_COLORS_CHANGED = 0x2,
    RVIEW_MARK_SHOWN = 0x4,      // this detail view's mark is drawn in its source
    RVIEW_INLINE = 0x8,          // the display surface is the text view's
    RVIEW_PROPORTIONAL_BAND = 0x10
};

// Results of load.
enum { RVIEW_LOAD_FAILED = -1, RVIEW_NO_SURFACE = -4 };

// Scroll codes as the scrolling view hands them over.
enum {
    RVIEW_SCROLL_THUMB = 0,
    RVIEW_SCROLL_PAGE_BACK = 1,
    RVIEW_SCROLL_PAGE_FORWARD = 2,
    RVIEW_SCROLL_LINE_BACK = 3,
    RVIEW_SCROLL_LINE_FORWARD = 4,
    RVIEW_SCROLL_TRACK = 5
};

// The settings seam: the value of a preference of the application (0 when
// it has none). By default every preference is 0.
typedef int32_t (*RasterPreferenceFn)(const char *name);
void RVIEWsetPreferenceReader(RasterPreferenceFn reader);

// An image delivered by the caller in place of (or after) a file: the decoded
// image for the name, which the view takes over, or NULL when there is none.
typedef ImageBuffer *(*RasterImageProc)(void *data, const char *name);

class RasterView : public GraphicView {
public:
    // A window view: host is the window, display its surface.
    RasterView(GraphicHost *host, RasterDisplay *display, RasterNotify notify, int32_t vbarWidth, int32_t hbarHeight);
    // An inline view drawing on the text view's surface with its own colours.
    RasterView(RasterDisplay *target, std::shared_ptr<RasterColors> colors);
    ~RasterView() override;

    void getSizeLimits(int32_t *minWidth, int32_t *minHeight, int32_t *maxWidth, int32_t *maxHeight) override;
    void getPictureSize(int32_t *width, int32_t *height) override;

    // Reads the image file: 0; RVIEW_LOAD_FAILED when it cannot be opened or
    // read; RVIEW_NO_SURFACE when no image surface can be made. The default
    // size is taken as loadDefaults does (iniFile and section may be NULL).
    int32_t load(const char *path, int32_t width, int32_t height, const char *iniFile, const char *section);
    // Loads the file (as load does), then takes the image the procedure
    // delivers for the name in its place. True when either gave an image.
    bool loadFromProc(RasterImageProc proc, void *data, const char *path, const char *iniFile, const char *section);
    // Shows an image surface of the given size (what load does once decoded).
    void setImage(std::shared_ptr<RasterImageSurface> image, int32_t width, int32_t height, int32_t depth);

    // Makes this view a detail of source, sharing its image and colours;
    // false without a source.
    bool attachToSource(RasterView *source);
    // Multiplies the zoom by factor while it stays within 0.1 and 10.0
    // (tested before the step). Returns 1.
    int32_t zoomBy(double factor);
    // Zooms to a region of the window; false for a region 9 pixels or less
    // on a side, at zoom 10.0 or more, or starting outside the image.
    bool zoomToRegion(int32_t x, int32_t y, int32_t width, int32_t height);
    bool resetZoom();
    // Pans to (x, y) in image pixels and zooms by 1.0.
    void setOrigin(int32_t x, int32_t y);
    void paint();
    void onSize(int32_t width, int32_t height);
    void onScroll(int axis, int32_t code, int32_t position);
    void onPress(int32_t x, int32_t y);
    void onDrag(int32_t x, int32_t y);
    void onRelease(int32_t x, int32_t y);
    // Draws the image at (x, y) on target: a width or height of 0 or less, or
    // larger than the image, is the image's. Returns the height drawn.
    int32_t drawInline(RasterDisplay *target, int32_t x, int32_t y, int32_t width, int32_t height);
    // Scales the image down to fit the limits, keeping its proportions (a
    // limit of 0 or less is the image's size).
    void shrinkToFit(int32_t maxWidth, int32_t maxHeight);

    // Draws or erases this detail view's mark in its source.
    void drawMark();
    void eraseMark();
    // Ends every tie to other views while the displays still exist: this
    // view's mark goes and it leaves its source; its details' marks go and
    // they become views of their own, keeping their share of the image.
    void detach();
    // Palette hand-over: the display's use-palette flag (with a repaint when
    // asked); false without a display.
    bool usePalette(bool flag, bool repaint);

    std::shared_ptr<RasterColors> colors;
    std::shared_ptr<RasterImageSurface> image;
    int32_t imageWidth, imageHeight, imageDepth;
    int32_t originX, originY;   // image pixel shown at the top left
    int32_t viewWidth, viewHeight;
    double zoom;                // device pixels per image pixel
    RasterDisplay *display;
    uint32_t viewFlags;
    int32_t bandX, bandY, bandWidth, bandHeight; // -1 when there is no band
    int32_t ownerData;
    RasterNotify notify;
    std::vector<RasterView *> detailViews;
    RasterView *source;

private:
    // Shows a decoded image through a surface of the display (which takes
    // it over); false when none can be made.
    bool _show(ImageBuffer *buffer);
    void _clipView();
    void _eraseMarks();
    void _drawMarks();
    void _setBars();
    void _bandRect();
    void _tell(int32_t event, int32_t a, int32_t b, int32_t c, int32_t d);
};
