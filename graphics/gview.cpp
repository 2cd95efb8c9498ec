// Graphic view base: scroll-bar decisions, default and preferred sizes.
#include "graphics/gview.h"

#include <cstdio>

#include "core/os.h"

// Defaults of -1 mean not set yet, and a null placementKey lets loadDefaults choose the key by
// kind.
GraphicView::GraphicView(GraphicKind kind, GraphicHost *host, int32_t vbarWidth, int32_t hbarHeight)
    : kind(kind), host(host), vbarWidth(vbarWidth), hbarHeight(hbarHeight), defaultWidth(-1), defaultHeight(-1),
      vbarShown(false), hbarShown(false), placementKey(nullptr), storedWidth(0), storedHeight(0)
{
}

GraphicView::~GraphicView() {}

// The base has no limits and answers -1, which GraphicFrame::placeView turns into the available
// room. Null pointers let a caller ask for some values only.
void GraphicView::getSizeLimits(int32_t *minWidth, int32_t *minHeight, int32_t *maxWidth, int32_t *maxHeight)
{
    if (minWidth) *minWidth = -1;
    if (minHeight) *minHeight = -1;
    if (maxWidth) *maxWidth = -1;
    if (maxHeight) *maxHeight = -1;
}

// Leaves the caller's values untouched, so they must be initialised first.
void GraphicView::getPictureSize(int32_t *, int32_t *) {}

// Arguments above 0 win over the profile, one dimension at a time: width 400, height 0 and an
// entry of "10 20 300 200" give 400 x 200.
int32_t GraphicView::loadDefaults(const char *iniFile, const char *section, int32_t width, int32_t height)
{
    if (width > 0) defaultWidth = width;
    if (height > 0) defaultHeight = height;
    if (!placementKey) placementKey = kind == GRAPHIC_VECTOR ? "vector" : "raster";
    if (!iniFile || !section) return 0;
    char value[100];
    OSreadProfile(iniFile, section, placementKey, "", value, (int)sizeof value);
    int x, y, w, h;
    // All four numbers must be read, or the defaults stay as they are; the position is read only
    // to reach the size.
    if (sscanf(value, "%d %d %d %d", &x, &y, &w, &h) == 4) {
        if (width <= 0) defaultWidth = w;
        if (height <= 0) defaultHeight = h;
    }
    return 0;
}

void GraphicView::getPreferredSize(int32_t *width, int32_t *height)
{
    int32_t w = defaultWidth, h = defaultHeight;
    // A raster view starts from its maximum and lets each default replace one side: a maximum of
    // 640 x 480 with only a default width of 300 gives 300 x 480. A vector view without defaults
    // returns -1.
    if (kind == GRAPHIC_RASTER) {
        getSizeLimits(nullptr, nullptr, &w, &h);
        if (defaultWidth > 0) w = defaultWidth;
        if (defaultHeight > 0) h = defaultHeight;
    }
    if (width) *width = w;
    if (height) *height = h;
}

void GraphicView::getViewSize(int32_t *width, int32_t *height)
{
    int32_t w = 0, h = 0;
    if (host) host->windowSize(&w, &h);
    // A bar is subtracted only while the result stays at 0 or above, so a window 10 wide with a
    // bar of 16 still reports 10.
    if (vbarShown && w - vbarWidth >= 0) w -= vbarWidth;
    if (hbarShown && h - hbarHeight >= 0) h -= hbarHeight;
    if (width) *width = w;
    if (height) *height = h;
}

void GraphicView::setDefaultSize(int32_t width, int32_t height)
{
    // Fills only what loadDefaults left unset, so it never overrides a positive size.
    if (defaultWidth <= 0) defaultWidth = width;
    if (defaultHeight <= 0) defaultHeight = height;
}

bool GraphicView::otherBarNeeded(int axis)
{
    if (kind == GRAPHIC_VECTOR || !host) return false;
    int32_t maxWidth, maxHeight, w, h;
    getSizeLimits(nullptr, nullptr, &maxWidth, &maxHeight);
    host->windowSize(&w, &h);
    // The axis is crossed on purpose: for the horizontal bar the question is whether the height
    // calls for a vertical one.
    return axis == GVIEW_HORIZONTAL ? h < maxHeight : w < maxWidth;
}

bool GraphicView::barNeeded(int axis, int32_t extent)
{
    if (kind == GRAPHIC_VECTOR || !host) return true;
    int32_t maxWidth, maxHeight, w, h;
    getSizeLimits(nullptr, nullptr, &maxWidth, &maxHeight);
    host->windowSize(&w, &h);
    // The second test covers a picture that fits until the other bar takes its room: in a 300 x
    // 200 window with a bar of 16, a picture of 290 x 400 needs both bars, as 290 exceeds 284.
    if (axis == GVIEW_HORIZONTAL) return extent > w || (maxHeight > h && extent > w - vbarWidth);
    return extent > h || (maxWidth > w && extent > h - hbarHeight);
}

bool GraphicView::setScroll(int axis, int32_t position, int32_t page, int32_t extent, int32_t line)
{
    if (!host) return false;
    bool horizontal = axis == GVIEW_HORIZONTAL;
    int32_t cw, ch;
    host->clientSize(&cw, &ch);
    int32_t allowance = horizontal ? hbarHeight : vbarWidth;
    if ((horizontal ? storedWidth : storedHeight) == (horizontal ? cw : ch)) allowance = 0;
    // An extent of -1 keeps the bar's extent, so there is nothing to decide.
    if (extent > 0 && page >= 0) {
        // A page equal to the extent asks for no bar. When barNeeded agrees to a bar, extent 500,
        // page 490 and allowance 16 give page 484 if the other bar is needed, else 500.
        if (kind == GRAPHIC_RASTER) {
            // The room a bar takes would keep it needed once shown: a bar the
            // window rectangle does not need goes, so the decision settles.
            if (!barNeeded(axis, extent)) page = extent;
            else if ((int64_t)page + allowance >= extent) page = otherBarNeeded(axis) ? extent - allowance : extent;
        } else {
            // The page is converted to pixels, in 64 bits against overflow: page 970 of 1000 over
            // 400 pixels is 388, and with an allowance of 16 that reaches 400, so the bar goes.
            int64_t s = horizontal ? cw : ch;
            if ((int64_t)page * s / extent + allowance >= s) page = extent;
        }
    }
    // The host's answer is what gets recorded, and getViewSize relies on it.
    bool shown = host->setBar(axis, position, page, extent, line);
    (horizontal ? hbarShown : vbarShown) = shown;
    return shown;
}

int32_t GraphicView::setScrolls(int32_t hpos, int32_t hpage, int32_t hextent, int32_t hline, int32_t vpos,
                                int32_t vpage, int32_t vextent, int32_t vline)
{
    // Raster axes settle one by one through setScroll; for vector views both pages are decided
    // before either bar is set.
    if (kind == GRAPHIC_RASTER) {
        setScroll(GVIEW_HORIZONTAL, hpos, hpage, hextent, hline);
        setScroll(GVIEW_VERTICAL, vpos, vpage, vextent, vline);
        return 0;
    }
    if (!host) return 0;
    int32_t cw, ch;
    host->clientSize(&cw, &ch);
    int32_t v = storedWidth == cw ? 0 : vbarWidth;
    int32_t h = storedHeight == ch ? 0 : hbarHeight;
    bool hNeeded = true, vNeeded = true;
    int64_t W = 0, H = 0;
    // Zero would divide by zero or mean nothing to scale, so such an axis keeps its page and
    // counts as needing its bar.
    if (hextent != 0 && hpage != 0) {
        // W is the whole picture's width in pixels at the current scale: with storedWidth 416, v
        // 16 and extent 1000, page 980 gives 408, which fits, while page 900 gives 444 and needs a
        // bar.
        W = (int64_t)hextent * (storedWidth - v) / hpage;
        if (storedWidth >= W) {
            hNeeded = false;
            hpage = hextent;
        }
    }
    if (vextent != 0 && vpage != 0) {
        H = (int64_t)vextent * (storedHeight - h) / vpage;
        if (storedHeight >= H) {
            vNeeded = false;
            vpage = vextent;
        }
    }
    // A bar takes room the picture needed on the other axis.
    if (vNeeded && !hNeeded && storedWidth > 0 && storedWidth < W + v)
        hpage = (int32_t)(hextent - (int64_t)hextent * v / storedWidth);
    // With storedHeight 400, h 16, H 390 and extent 1000, the picture no longer fits beside the
    // horizontal bar (400 < 406), so vpage drops to 960 and the vertical bar is wanted too.
    if (hNeeded && !vNeeded && storedHeight > 0 && storedHeight < H + h)
        vpage = (int32_t)(vextent - (int64_t)vextent * h / storedHeight);
    hbarShown = host->setBar(GVIEW_HORIZONTAL, hpos, hpage, hextent, hline);
    vbarShown = host->setBar(GVIEW_VERTICAL, vpos, vpage, vextent, vline);
    return 0;
}
