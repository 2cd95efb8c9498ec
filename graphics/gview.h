// Graphic view base: what raster and vector views share when they fill a
// graphic frame window: their kind, which scroll bars they need, a default
// picture size, and the size questions the frame asks. The window itself is
// reached through a small host, so this logic runs without a window system.
#pragma once

#include <cstdint>

// The kind of a graphic view. Note that the frame window counts the other
// way round (see FrameKind in graphics/gframe.h).
enum GraphicKind { GRAPHIC_RASTER = 0, GRAPHIC_VECTOR = 1 };

// Scroll-bar axes.
enum { GVIEW_HORIZONTAL = 1, GVIEW_VERTICAL = 2 };

// What a graphic view needs of its window.
class GraphicHost {
public:
    virtual ~GraphicHost() {}
    // The window rectangle's size, and the client rectangle's size now (the
    // client shrinks when a scroll bar appears).
    virtual void windowSize(int32_t *width, int32_t *height) = 0;
    virtual void clientSize(int32_t *width, int32_t *height) = 0;
    // The scrolling view's own bar setting: a value of -1 keeps the bar's
    // value; true when the bar is shown afterwards.
    virtual bool setBar(int axis, int32_t position, int32_t page, int32_t extent, int32_t line) = 0;
    // The busy cursor around long work (a parse); nothing by default.
    virtual void beginBusy() {}
    virtual void endBusy() {}
};

class GraphicView {
public:
    GraphicView(GraphicKind kind, GraphicHost *host, int32_t vbarWidth, int32_t hbarHeight);
    virtual ~GraphicView();

    // The displayed picture's size limits; the base answers -1 in each
    // non-NULL place. Views answer their displayed size as the maximum.
    virtual void getSizeLimits(int32_t *minWidth, int32_t *minHeight, int32_t *maxWidth, int32_t *maxHeight);
    // The picture's own size; the base leaves both as they are.
    virtual void getPictureSize(int32_t *width, int32_t *height);

    // Takes a width and a height above 0 as the default size, makes the
    // placement key, and where no size was passed takes the third and fourth
    // of four numbers "x y width height" stored under the key in section of
    // iniFile (NULL iniFile or section: nothing is read). Returns 0.
    int32_t loadDefaults(const char *iniFile, const char *section, int32_t width, int32_t height);

    // Vector: the default size as it is; raster: the maximum size, with the
    // default width or height where that is above 0. Either may be NULL.
    void getPreferredSize(int32_t *width, int32_t *height);
    // The window rectangle less the room of each bar that is shown.
    void getViewSize(int32_t *width, int32_t *height);
    // Each value is taken only while the current default is not above 0.
    void setDefaultSize(int32_t width, int32_t height);
    // One bar: decides whether the page covers the extent once the other
    // bar's room is counted, then sets the bar. True when it is shown.
    bool setScroll(int axis, int32_t position, int32_t page, int32_t extent, int32_t line);
    // Both bars (position, page, extent, line step for each); a vector view
    // decides the two together. Returns 0.
    int32_t setScrolls(int32_t hpos, int32_t hpage, int32_t hextent, int32_t hline, int32_t vpos, int32_t vpage,
                       int32_t vextent, int32_t vline);
    // Whether the bar of the other axis is needed: raster views whose window
    // is smaller than the picture on that axis.
    bool otherBarNeeded(int axis);
    // Whether a raster view needs the bar of an axis of that extent, judged
    // from the window rectangle (which bars do not change): the extent is
    // larger than the window on that axis, or the other axis needs its bar
    // and the extent does not fit beside it. Vector views: true.
    bool barNeeded(int axis, int32_t extent);

    // The client size as the last size message stored it.
    void setStoredSize(int32_t width, int32_t height)
    {
        storedWidth = width;
        storedHeight = height;
    }

    GraphicKind kind;
    GraphicHost *host;
    int32_t vbarWidth, hbarHeight;
    int32_t defaultWidth, defaultHeight; // -1: none
    bool vbarShown, hbarShown;           // last results of setScroll per axis
    const char *placementKey;            // "raster" or "vector" once loaded, else NULL
    int32_t storedWidth, storedHeight;
};
