// Raster view logic: zoom, pan, rubber band, detail marks, inline drawing.
#include "graphics/rview.h"

#include <algorithm>
#include <cstdio>

#include "graphics/img.h"

namespace {

// Keeps an image origin, a zoom and a clipped view size, and turns window input into changes of
// them. Most changes end in zoomBy(), which clips the view, sets the scroll bars and tells the
// owner; a factor of 1.0 serves as a plain refresh. A detail view draws its mark on its source's
// display by exclusive-or, at a place computed from both views. So marks are erased before an
// origin, zoom or view size changes and drawn again after it.
const double zoomMost = 10.0, zoomLeast = 0.1;
const int32_t bandLeast = 10; // a band must be wider and higher than this to count as a region
const int32_t regionLeast = 9;

// Stands in when no reader is set, so the pointer can be called without a null test.
int32_t _noPreference(const char *) { return 0; }
RasterPreferenceFn _rviewPreference = _noPreference;

} // namespace

void RVIEWsetPreferenceReader(RasterPreferenceFn reader)
{
    _rviewPreference = reader ? reader : _noPreference;
}

RasterView::RasterView(GraphicHost *host, RasterDisplay *display, RasterNotify notify, int32_t vbarWidth,
                       int32_t hbarHeight)
    : GraphicView(GRAPHIC_RASTER, host, vbarWidth, hbarHeight), imageWidth(0), imageHeight(0), imageDepth(0),
      originX(0), originY(0), viewWidth(0), viewHeight(0), zoom(1.0), display(display), viewFlags(0), bandX(-1),
      bandY(-1), bandWidth(-1), bandHeight(-1), ownerData(0), notify(notify), source(nullptr)
{
    // Read once, at construction: a later change of the preference does not reach views that
    // exist.
    if (_rviewPreference("restrictRubberRect") > 0) viewFlags |= RVIEW_PROPORTIONAL_BAND;
}

// Without a host or notify, zoomBy() skips clipping and scroll bars, and the mouse handlers return
// at once.
RasterView::RasterView(RasterDisplay *target, std::shared_ptr<RasterColors> colors)
    : RasterView(nullptr, target, nullptr, 0, 0)
{
    this->colors = std::move(colors);
    viewFlags |= RVIEW_INLINE;
}

// Marks are erased through the displays, so those must still exist here. After an earlier detach()
// this finds nothing left to do.
RasterView::~RasterView() { detach(); }

void RasterView::detach()
{
    // Must come before source is cleared: the erase needs the source's display, origin and zoom.
    eraseMark();
    if (source) {
        auto &list = source->detailViews;
        // Otherwise the source would go on drawing marks through a pointer to a view that may be
        // gone.
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        source = nullptr;
    }
    // Details outlive their source: their marks go and they keep the image,
    // which they hold a share of.
    for (RasterView *detail : detailViews) {
        // Erased while detail->source is still set; with it cleared, only the flag would go and
        // the rectangle would stay on the display.
        detail->eraseMark();
        detail->source = nullptr;
    }
    detailViews.clear();
}

bool RasterView::usePalette(bool flag, bool repaint)
{
    return display && display->usePalette(flag, repaint);
}

void RasterView::getSizeLimits(int32_t *minWidth, int32_t *minHeight, int32_t *maxWidth, int32_t *maxHeight)
{
    if (minWidth) *minWidth = 0;
    if (minHeight) *minHeight = 0;
    if (maxWidth) *maxWidth = (int32_t)(imageWidth * zoom);
    if (maxHeight) *maxHeight = (int32_t)(imageHeight * zoom);
}

void RasterView::getPictureSize(int32_t *width, int32_t *height)
{
    if (width) *width = imageWidth;
    if (height) *height = imageHeight;
}

// Width and height are handed to loadDefaults() only; they do not scale the image. A file that
// cannot be opened leaves the defaults untouched.
int32_t RasterView::load(const char *path, int32_t width, int32_t height, const char *iniFile, const char *section)
{
    FILE *stream = fopen(path, "rb");
    if (!stream) return RVIEW_LOAD_FAILED;
    loadDefaults(iniFile, section, width, height);
    zoom = 1.0;
    ImageBuffer *buffer = IMGreadFile(stream, 1);
    fclose(stream);
    if (!buffer) return RVIEW_LOAD_FAILED;
    return _show(buffer) ? 0 : RVIEW_NO_SURFACE;
}

bool RasterView::_show(ImageBuffer *buffer)
{
    // The sizes are taken first, because makeImageSurface() takes the buffer over and may free it.
    int32_t w = IMGwidth(buffer), h = IMGheight(buffer), depth = IMGdepth(buffer);
    RasterImageSurface *surface = display ? display->makeImageSurface(buffer) : nullptr;
    if (!surface) {
        // With a display the buffer is already disposed of, even on failure; only without one is
        // it still ours to free.
        if (!display) IMGfree(buffer);
        return false;
    }
    setImage(std::shared_ptr<RasterImageSurface>(surface), w, h, depth);
    return true;
}

bool RasterView::loadFromProc(RasterImageProc proc, void *data, const char *path, const char *iniFile,
                              const char *section)
{
    bool loaded = path && load(path, -1, -1, iniFile, section) == 0;
    ImageBuffer *buffer = proc ? proc(data, path) : nullptr;
    // With no image from the procedure, the file's result stands.
    if (!buffer) return loaded;
    if (!loaded) loadDefaults(iniFile, section, -1, -1);
    zoom = 1.0;
    // If no surface can be made for the procedure's image, the one loaded from the file stays
    // shown and the result is still true.
    return _show(buffer) || loaded;
}

// The zoom is kept, so load() and loadFromProc() set it to 1.0 beforehand. The view size starts as
// the whole image and is clipped to the window by zoomBy().
void RasterView::setImage(std::shared_ptr<RasterImageSurface> surface, int32_t width, int32_t height, int32_t depth)
{
    image = std::move(surface);
    imageWidth = width;
    imageHeight = height;
    imageDepth = depth;
    originX = originY = 0;
    viewWidth = width;
    viewHeight = height;
    if (host && !(viewFlags & RVIEW_INLINE)) {
        setScroll(GVIEW_HORIZONTAL, -1, -1, width, -1);
        setScroll(GVIEW_VERTICAL, -1, -1, height, -1);
    }
    zoomBy(1.0);
}

bool RasterView::attachToSource(RasterView *from)
{
    if (!from) return false;
    viewFlags |= RVIEW_DETAIL;
    viewWidth = from->viewWidth;
    viewHeight = from->viewHeight;
    imageWidth = from->imageWidth;
    imageHeight = from->imageHeight;
    imageDepth = from->imageDepth;
    originX = from->originX;
    originY = from->originY;
    image = from->image;
    colors = from->colors;
    from->detailViews.push_back(this);
    source = from;
    // From 1.0 either limit test in zoomBy() passes, so the one step lands exactly on the source's
    // zoom.
    zoom = 1.0;
    zoomBy(from->zoom);
    // A window that has no size yet clips the view to 0; the source's size is used instead.
    if (viewWidth <= 0) viewWidth = from->viewWidth;
    if (viewHeight <= 0) viewHeight = from->viewHeight;
    return true;
}

void RasterView::_tell(int32_t event, int32_t a, int32_t b, int32_t c, int32_t d)
{
    if (notify) notify(this, event, a, b, c, d);
}

// The view is the smaller of the window and what is left of the image. With width 400, origin 300
// and zoom 2.0 there are 200 pixels left, so a 640-pixel window gets a view of 200. Callers check
// host first.
void RasterView::_clipView()
{
    int32_t w, h;
    host->clientSize(&w, &h);
    viewWidth = std::min(w, (int32_t)((imageWidth - originX) * zoom));
    viewHeight = std::min(h, (int32_t)((imageHeight - originY) * zoom));
}

void RasterView::_setBars()
{
    // The bars count device pixels, so the origin and the image size are scaled by the zoom.
    setScroll(GVIEW_HORIZONTAL, (int32_t)(originX * zoom), viewWidth, (int32_t)(imageWidth * zoom), -1);
    setScroll(GVIEW_VERTICAL, (int32_t)(originY * zoom), viewHeight, (int32_t)(imageHeight * zoom), -1);
}

int32_t RasterView::zoomBy(double factor)
{
    _eraseMarks();
    // The limit is tested before the step, so one step may pass it: 8.0 times 2 gives 16.0, after
    // which only factors below 1.0 change the zoom.
    if (factor >= 1.0 ? zoom < zoomMost : zoom > zoomLeast) zoom *= factor;
    // Sent even when the zoom did not change, and before clipping, so the owner sees the new zoom
    // with the old view size.
    _tell(RVIEW_EVENT_ZOOM, (int32_t)(zoom * 100), 1000, 0, 0);
    if (host && !(viewFlags & RVIEW_INLINE)) {
        _clipView();
        _setBars();
    }
    _drawMarks();
    return 1;
}

bool RasterView::zoomToRegion(int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (width <= regionLeast || height <= regionLeast || zoom >= zoomMost) return false;
    // The part left of the view is cut off: x -20 with width 100 becomes x 0 with width 80.
    if (x < 0) {
        width += x;
        x = 0;
    }
    if (y < 0) {
        height += y;
        y = 0;
    }
    width = std::min(width, viewWidth - x);
    height = std::min(height, viewHeight - y);
    if (width <= 0 || height <= 0) return false; // nothing of it lies in the view
    int32_t ix = originX + (int32_t)(x / zoom), iy = originY + (int32_t)(y / zoom);
    if (ix < 0 || ix >= imageWidth || iy < 0 || iy >= imageHeight) return false;
    _eraseMarks();
    double old = zoom;
    // The smaller ratio keeps the whole region visible: a 100 x 100 region in a 400 x 300 view
    // gives min(4, 3), so the zoom triples.
    zoom *= std::min((double)viewWidth / width, (double)viewHeight / height);
    // x and y were measured at the old zoom, so they are converted with it.
    originX += (int32_t)(x / old);
    originY += (int32_t)(y / old);
    zoomBy(1.0);
    return true;
}

bool RasterView::resetZoom()
{
    _eraseMarks();
    originX = originY = 0;
    if (host && !(viewFlags & RVIEW_INLINE)) {
        setScroll(GVIEW_HORIZONTAL, 0, -1, -1, -1);
        setScroll(GVIEW_VERTICAL, 0, -1, -1, -1);
    }
    zoom = 1.0;
    zoomBy(1.0);
    return true;
}

// The point is not limited here; the caller keeps it inside the image, or _clipView() would
// compute a negative size.
void RasterView::setOrigin(int32_t x, int32_t y)
{
    _eraseMarks();
    originX = x;
    originY = y;
    zoomBy(1.0);
}

void RasterView::paint()
{
    if (!display || !image || (viewFlags & RVIEW_INLINE)) return;
    if (viewFlags & RVIEW_COLORS_CHANGED) {
        display->refreshColors();
        viewFlags &= ~RVIEW_COLORS_CHANGED;
    }
    // At 1.0 pixels are copied one to one. Otherwise the source area is the view divided by the
    // zoom: 300 device pixels at 2.0 show 150 image pixels.
    if (zoom == 1.0)
        display->copy(image.get(), originX, originY, viewWidth, viewHeight, 0, 0);
    else
        display->stretch(image.get(), originX, originY, (int32_t)(viewWidth / zoom), (int32_t)(viewHeight / zoom), 0,
                         0, viewWidth, viewHeight);
    // The paint covered the marks of the details.
    for (RasterView *detail : detailViews) {
        // Only the flag is cleared: eraseMark() would exclusive-or a rectangle that is no longer
        // there, and so draw one.
        detail->viewFlags &= ~RVIEW_MARK_SHOWN;
        detail->drawMark();
    }
}

void RasterView::drawMark()
{
    if (!source || !source->display || (viewFlags & RVIEW_MARK_SHOWN)) return;
    double z = source->zoom;
    // The detail's view is converted to image pixels by its own zoom, then to the source's device
    // pixels. With origins 50 and 10 and source zoom 2.0 the mark starts at 80; a view of 200 at
    // zoom 4.0 makes it 100 wide.
    source->display->focusRect((int32_t)((originX - source->originX) * z), (int32_t)((originY - source->originY) * z),
                               (int32_t)(viewWidth * z / zoom), (int32_t)(viewHeight * z / zoom));
    viewFlags |= RVIEW_MARK_SHOWN;
}

void RasterView::eraseMark()
{
    if (!(viewFlags & RVIEW_MARK_SHOWN)) return;
    viewFlags &= ~RVIEW_MARK_SHOWN;
    if (!source || !source->display) return;
    double z = source->zoom;
    // Removes the mark only if it hits the same rectangle, so origins, zooms and view size must be
    // as they were in drawMark().
    source->display->focusRect((int32_t)((originX - source->originX) * z), (int32_t)((originY - source->originY) * z),
                               (int32_t)(viewWidth * z / zoom), (int32_t)(viewHeight * z / zoom));
}

// A detail's mark depends on its own origin and zoom and on its source's:
// whatever moves either erases the marks first and draws them after.
void RasterView::_eraseMarks()
{
    eraseMark();
    for (RasterView *detail : detailViews) detail->eraseMark();
}

void RasterView::_drawMarks()
{
    drawMark();
    for (RasterView *detail : detailViews) detail->drawMark();
}

void RasterView::onSize(int32_t, int32_t)
{
    if (!host) return;
    // The view size is part of the mark's rectangle, so the erase comes before _clipView().
    _eraseMarks();
    _clipView();
    zoomBy(1.0);
}

void RasterView::onScroll(int axis, int32_t code, int32_t position)
{
    if (code > RVIEW_SCROLL_TRACK || code < 0) return;
    bool horizontal = axis == GVIEW_HORIZONTAL;
    int32_t &origin = horizontal ? originX : originY;
    int32_t view = horizontal ? viewWidth : viewHeight;
    int32_t extent = (int32_t)((horizontal ? imageWidth : imageHeight) * zoom);
    _eraseMarks();
    // Page steps are computed here from the origin; the other codes use the position handed in, in
    // device pixels.
    if (code == RVIEW_SCROLL_PAGE_BACK || code == RVIEW_SCROLL_PAGE_FORWARD) {
        position = (int32_t)(origin * zoom) + (code == RVIEW_SCROLL_PAGE_BACK ? -view : view);
        // With extent 1000 and view 300, paging forward from 600 stops at 700. The outer max gives
        // 0 when the image is smaller than the view.
        position = std::max(0, std::min(position, extent - view));
    }
    origin = (int32_t)(position / zoom);
    setScroll(axis, position, -1, -1, -1);
    // While tracking, the origin and the bar move but no repaint is asked for; the other codes ask
    // for one.
    if (code != RVIEW_SCROLL_TRACK && display) display->invalidate();
    _drawMarks();
}

// Works on copies, so the band fields keep the press point and the signed drag direction. A second
// call with unchanged fields removes the rectangle.
void RasterView::_bandRect()
{
    int32_t x = bandX, y = bandY, w = bandWidth, h = bandHeight;
    if (w < 0) {
        x += w;
        w = -w;
    }
    if (h < 0) {
        y += h;
        h = -h;
    }
    if (display) display->focusRect(x, y, w, h);
}

void RasterView::onPress(int32_t x, int32_t y)
{
    if (!notify) return;
    _tell(RVIEW_EVENT_PRESS, (int32_t)(x / zoom) + originX, (int32_t)(y / zoom) + originY, 0, 0);
    bandX = x;
    bandY = y;
    bandWidth = bandHeight = 1;
    _bandRect();
}

void RasterView::onDrag(int32_t x, int32_t y)
{
    if (!notify || bandX < 0) return;
    // Removes the old band before its size changes; the call at the end draws the new one.
    _bandRect();
    bandWidth = x - bandX;
    bandHeight = y - bandY;
    // The height follows the width in the view's proportions: 100 wide in a 400 x 300 view gives
    // 75. Its sign follows the width too, so a drag to the left makes the band go up. The 64-bit
    // product cannot overflow.
    if ((viewFlags & RVIEW_PROPORTIONAL_BAND) && viewWidth > 0)
        bandHeight = (int32_t)((int64_t)bandWidth * viewHeight / viewWidth);
    _bandRect();
}

// The release point is ignored: the band is the one from the last drag. Negative sizes are turned
// round so that the owner gets the top left corner.
void RasterView::onRelease(int32_t, int32_t)
{
    if (!notify || bandX < 0) return;
    _bandRect();
    if (bandWidth < 0) {
        bandX += bandWidth;
        bandWidth = -bandWidth;
    }
    if (bandHeight < 0) {
        bandY += bandHeight;
        bandHeight = -bandHeight;
    }
    if (bandWidth > bandLeast && bandHeight > bandLeast)
        _tell(RVIEW_EVENT_REGION, bandX, bandY, bandWidth, bandHeight);
    // A negative bandX makes onDrag() and onRelease() do nothing until the next press.
    bandX = bandY = bandWidth = bandHeight = -1;
}

int32_t RasterView::drawInline(RasterDisplay *target, int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (width <= 0 || width > imageWidth) width = imageWidth;
    if (height <= 0 || height > imageHeight) height = imageHeight;
    if (target && image) target->copy(image.get(), 0, 0, width, height, x, y);
    // Returned even when there is no target or image and nothing was drawn.
    return height;
}

// Never enlarges. An 800 x 600 image with limits 400 x 400 is bound by its width and becomes 400 x
// 300.
void RasterView::shrinkToFit(int32_t maxWidth, int32_t maxHeight)
{
    if (imageWidth <= 0 || imageHeight <= 0) return;
    if (maxWidth <= 0) maxWidth = imageWidth;
    if (maxHeight <= 0) maxHeight = imageHeight;
    if (maxWidth >= imageWidth && maxHeight >= imageHeight) return;
    int32_t w, h;
    // Both limits: the tighter one decides, so the picture keeps its proportions inside both.
    if ((int64_t)maxWidth * imageHeight <= (int64_t)maxHeight * imageWidth) {
        w = maxWidth;
        h = (int32_t)((int64_t)imageHeight * maxWidth / imageWidth);
    } else {
        h = maxHeight;
        w = (int32_t)((int64_t)imageWidth * maxHeight / imageHeight);
    }
    if (image) image->setVirtualSize(w, h);
    zoom = 1.0;
    // The scaled size replaces the image's own, matching the surface's virtual size, so
    // drawInline() and a later call start from it.
    imageWidth = w;
    imageHeight = h;
}
