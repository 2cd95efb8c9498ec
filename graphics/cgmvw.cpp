// CGM view: loading a metafile into the kit, painting it in a window or
// inline, the rubber band, resizing and printing. Navigation and child
// displays are in cgmnav.cpp, the display driver in cgmdrv.cpp.
#include "graphics/cgmvw.h"

#include <algorithm>
#include <cmath>

#include "core/err.h"
#include "core/os.h"
#include "core/path.h"
#include "graphics/cgmdrv.h"
#include "winframe/color.h"

namespace {

// A metafile is loaded into a shared picture record and a kit view, and the same parse then draws
// it in a window, inline in a foreign surface or on a printer. The display record holds the state
// these ways share: the kit view, the current surface and origin, and flags telling whether the
// picture has been drawn, is being printed or must be released. Inline drawing and printing borrow
// the surface, and put it back before they return. Loading has to come first; without a kit view
// the drawing calls do nothing or report failure. A parse can end with the picture released, so
// code after one checks the display again before using it.
enum { _PATH_INI = 96, _SETTING_MAX = 64, _DEFAULT_BOX = 350, _CLICK = 5 };

// Starts the attributes as ISO 8632 defaults them: the record's zeros would
// give text without size or direction.
void _defaults(CgmDisplay *d)
{
    d->lineWidth = d->edgeWidth = d->markerSize = 1;
    d->markerType = 3;
    d->interiorHollow = true;
    d->text.fontIndex = 1;
    d->text.expansion = 1;
    d->text.upY = 1;
    d->text.baseX = 1;
}

} // namespace

PictureData::~PictureData()
{
    // A load that failed early leaves no metafile to destroy.
    if (metafile) META_DESTROY(metafile);
    delete colours;
}

// The window form draws on the given surface and reports through the notify callback.
CgmView::CgmView(GraphicHost *h, CgmSurface *s, CgmNotify n, int32_t vbar, int32_t hbar)
    : GraphicView(GRAPHIC_VECTOR, h, vbar, hbar), display(new CgmDisplay), surface(s), notify(n),
      owner(nullptr), hasWindow(true), band{-1, -1, -1, -1}
{
    display->view = this;
    display->window = true;
    _defaults(display);
}

// The form without a window has no surface of its own; it draws on the one passed to each inline
// or print call.
CgmView::CgmView()
    : GraphicView(GRAPHIC_VECTOR, nullptr, 0, 0), display(new CgmDisplay), surface(nullptr), notify(nullptr),
      owner(nullptr), hasWindow(false), band{-1, -1, -1, -1}
{
    display->view = this;
    _defaults(display);
}

CgmView::~CgmView()
{
    // A kit view with a parent belongs to a child display, which is unmarked in the parent while
    // its kit view still exists. Other views release everything themselves.
    if (display->kitView && ZV_GET_PARENT(display->kitView)) {
        unmarkInParent();
        releaseChildDisplay();
    } else {
        releasePicture();
    }
    CgmDriver::freeTextRuns(display);
    delete display;
}

void CgmView::releasePicture()
{
    CgmDisplay *d = display;
    if (d->kitView) {
        // The children lose their parent with this kit view, and their marks
        // with this window.
        for (ZvView *c = ZV_NEXT_CHILD(d->kitView, nullptr); c; c = ZV_NEXT_CHILD(d->kitView, c)) {
            // A child may have no display record attached.
            CgmDisplay *cd = (CgmDisplay *)ZV_GET_DISP_INFO(c);
            if (cd) cd->flags &= ~CGMDISP_MARKED;
        }
        // The driver is taken out while the kit view it is installed in still exists.
        ZV_UNINSTALL_PARSE_DRIVER(d->kitView, d->driverId);
        ZV_DESTROY(d->kitView);
    }
    d->kitView = nullptr;
    d->driverId = 0;
    // The kit view was created from the metafile, so it goes first. The metafile itself lives on
    // as long as another display shares the picture.
    d->picture.reset();
    d->surface = surface;
    // Clearing all flags also clears the drawn mark, so the next picture starts with a first,
    // complete draw.
    d->flags = 0;
    CgmDriver::freeTextRuns(d);
}

void CgmView::releaseChildDisplay()
{
    CgmDisplay *d = display;
    if (d->kitView) ZV_DESTROY(d->kitView);
    d->kitView = nullptr;
    d->picture.reset(); // the last holder frees the picture
    d->flags = 0;
    CgmDriver::freeTextRuns(d);
}

// Returns 0 or one of the CGMVIEW_ codes. The old picture is released before the new file is
// looked at, so a failed load leaves the view without a picture to draw.
int32_t CgmView::load(const char *fileName, int32_t width, int32_t height, const char *iniFile, const char *section)
{
    releasePicture();
    CgmDisplay *d = display;
    std::shared_ptr<PictureData> pic(new (std::nothrow) PictureData);
    if (!pic) return CGMVIEW_NO_MEMORY;
    d->picture = pic;
    d->view = this;
    if (!fileName || OSfileType(fileName) != 1) return CGMVIEW_NO_FILE;
    pic->metafile = META_CREATE(fileName);
    if (!pic->metafile || !META_VALID_CGM(pic->metafile)) {
        releasePicture();
        return CGMVIEW_NOT_CGM;
    }
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    META_GET_CGM_INFO(pic->metafile, 0, 0, 0, 0, &x1, &y1, &x2, &y2);
    // The height is the divisor of the proportions below, so an extent without height is refused.
    if (y2 - y1 == 0) {
        releasePicture();
        return CGMVIEW_NOT_CGM;
    }
    pic->fileName = fileName;
    d->kitView = ZV_CREATE(pic->metafile);
    if (!d->kitView || !CgmDriver::install(d->kitView, d)) {
        releasePicture();
        return CGMVIEW_NO_KIT_VIEW;
    }
    CGM_INSTALL_ERR_FUNC(onKitError);
    loadDefaults(iniFile, section, width, height);
    // A width of 0 means the default box, and a height of 0 takes the width.
    int32_t w = width ? width : _DEFAULT_BOX, h = height ? height : w;
    double A = std::fabs((x2 - x1) / (y2 - y1));
    if (A == 0) A = 1; // an extent without width counts as square
    // The picture is fitted by shrinking one side. In a 350 by 350 box an extent of 200 by 100 has
    // A = 2 and becomes 350 by 175; one of 100 by 200 has A = 0.5 and becomes 175 by 350.
    if (A < 1)
        w = CGMtrunc(w * A);
    else
        h = CGMtrunc(h / A);
    pic->width = w, pic->height = h;
    if (hasWindow) {
        setDefaultSize(w, h);
        setScrolls(0, 1000, 1000, 1, 0, 1000, 1000, 1);
    }
    // This may fail without failing the load; the background setting is then skipped. It must
    // precede _readSettings, which looks the colour up here.
    pic->colours = new (std::nothrow) Pcolors(24, nullptr);
    d->surface = surface;
    _readSettings();
    return 0;
}

void CgmView::_readSettings()
{
    PictureData *pic = display->picture.get();
    const char *ini = OSiniFile(PATHtemplate(_PATH_INI, nullptr));
    if (!ini || !pic) return;
    char value[_SETTING_MAX];
    // Whatever non-empty value the font setting has, it switches device fonts off and so selects
    // the stroke font.
    if (OSreadProfile(ini, "cgm", "font", "", value, sizeof value) > 0 && value[0]) pic->deviceFonts = false;
    if (OSreadProfile(ini, "cgm", "bkgd", "", value, sizeof value) > 0 && value[0] && pic->colours) {
        PcolorNode *node = pic->colours->lookup(value);
        // An unknown colour name leaves the background unset, and paint then uses white.
        if (node) {
            pic->background = node->value;
            pic->hasBackground = true;
        }
    }
}

// Memory running out and damaged data while a picture is parsed both close
// the picture after the parse, with their reason: a picture the kit could not
// read to its end is not shown in part.
void CgmView::onKitError(int32_t code, int32_t a, int32_t b, ZvView *view)
{
    if ((code != CGM_ERR_MEMORY && code != CGM_ERR_DAMAGED) || !view) return;
    CgmDisplay *d = (CgmDisplay *)ZV_GET_DISP_INFO(view);
    if (!d) return;
    // The parse is still running on this view, so the picture is only marked here and not
    // released.
    d->flags |= CGMDISP_RELEASE;
    if (code == CGM_ERR_MEMORY)
        ERRreport(nullptr, CGMVIEW_ERR_MEMORY, d->picture ? d->picture->fileName.c_str() : "");
    else
        ERRreport(nullptr, CGMVIEW_ERR_DAMAGED, a, b);
}

// Until the first draw the limits run from 0 to the picture's size; afterwards, or without a
// picture, all are -1. Null pointers are skipped.
void CgmView::getSizeLimits(int32_t *minW, int32_t *minH, int32_t *maxW, int32_t *maxH)
{
    bool before = display->kitView && display->picture && !(display->flags & CGMDISP_DRAWN);
    if (minW) *minW = before ? 0 : -1;
    if (minH) *minH = before ? 0 : -1;
    if (maxW) *maxW = before ? display->picture->width : -1;
    if (maxH) *maxH = before ? display->picture->height : -1;
}

// ---- Window ------------------------------------------------------------------------

void CgmView::onEvent(int kind, int32_t x, int32_t y, int32_t width, int32_t height, int detail)
{
    // While printing, the display's surface and extent may be those of the printer, so window
    // events are ignored.
    if (display->flags & CGMDISP_PRINTING) return;
    switch (kind) {
    case CGMVIEW_EVENT_PAINT: paint(x, y, width, height); break;
    case CGMVIEW_EVENT_MOUSE: rubberBand(x, y, detail); break;
    case CGMVIEW_EVENT_SIZE:
        if (surface) onSize(width, height);
        break;
    default: break;
    }
}

// Returns the kit's result, or 0 when there is no kit view before or after the parse.
int CgmView::parse(const double *rect)
{
    CgmDisplay *d = display;
    if (!d->kitView) return 0;
    // A parse can take long: the window shows the busy cursor meanwhile.
    if (host) host->beginBusy();
    CgmDriver::beginParse(d);
    int result = ZV_CGM_META_PARSE(d->kitView, rect);
    CgmDriver::endParse(d);
    if (host) host->endBusy();
    // The kit view is tested again because it can be gone once the parse has ended.
    return d->kitView ? result : 0;
}

void CgmView::paint(int32_t x, int32_t y, int32_t width, int32_t height)
{
    CgmDisplay *d = display;
    if (!d->kitView || !d->picture || !d->picture->metafile || (d->flags & CGMDISP_RELEASE) || !d->surface) return;
    CgmSurface *s = d->surface;
    d->flags |= CGMDISP_PAINTING;
    s->begin();
    double rect[4];
    const double *parseRect = nullptr;
    // A first draw passes no rectangle to the parse. Later draws and child displays pass the
    // exposed part in metafile coordinates.
    if ((d->flags & CGMDISP_DRAWN) || ZV_GET_PARENT(d->kitView)) {
        double X1, Y1, X2, Y2;
        toMetafile(x, y, &X1, &Y1);
        toMetafile(x + width, y + height, &X2, &Y2);
        d->drawBounds[0] = X1, d->drawBounds[1] = Y1, d->drawBounds[2] = X2, d->drawBounds[3] = Y2;
        // The two axes can run in opposite directions, so the y values are sorted for the parse,
        // while drawBounds keeps them in device order.
        rect[0] = X1, rect[1] = std::min(Y1, Y2), rect[2] = X2, rect[3] = std::max(Y1, Y2);
        parseRect = rect;
        // Inline and printed pictures without a window are drawn over what the page already shows.
        if (hasWindow) {
            s->setForeground(d->picture->hasBackground ? d->picture->background : PcolorRGB(255, 255, 255));
            s->fillRect(x, y, x + width, y + height);
        }
    }
    parse(parseRect);
    if (!(d->flags & CGMDISP_DRAWN)) { // released during the parse
        // The begin bracket is closed here too, and the notification comes last: nothing of the
        // view is used after it.
        s->end();
        d->flags &= ~CGMDISP_PAINTING;
        if (notify) notify(this, CGMVIEW_NOTIFY_GONE, 0, 0, 0, 0);
        return;
    }
    if (hasWindow) markChildren();
    // A size of 0 lifts the clipping the picture may have left behind.
    s->setClipRect(0, 0, 0, 0);
    if (hasWindow) afterChange();
    s->end();
    d->flags &= ~CGMDISP_PAINTING;
}

// Phase 1 is the press, 0 a move and -1 the release. A band of -1 means that no drag is under way.
void CgmView::rubberBand(int32_t x, int32_t y, int phase)
{
    if (!display->kitView || !notify || magnification() > CGMVIEW_MAX_MAG) return;
    auto focus = [this]() {
        if (!surface) return;
        surface->begin();
        surface->drawFocusRect(band[0], band[1], band[2], band[3]);
        surface->end();
    };
    switch (phase) {
    case 1:
        band[0] = band[2] = x, band[1] = band[3] = y;
        focus();
        break;
    case 0:
        if (band[0] == -1 && band[2] == -1) return; // no press came first
        // The rectangle is drawn in exclusive or, so this first call removes the old one before
        // the corner moves.
        focus();
        band[2] = x, band[3] = y;
        focus();
        break;
    case -1: {
        if (band[0] == -1 && band[2] == -1) return;
        if (surface) std::copy(band, band + 4, display->bandRect);
        int32_t x1 = std::min(band[0], band[2]), x2 = std::max(band[0], band[2]);
        int32_t y1 = std::min(band[1], band[3]), y2 = std::max(band[1], band[3]);
        // One short side is enough to make it a click: a drag from (100, 100) to (140, 103) is 3
        // high and reports a 1 by 1 area at (100, 100).
        if (x2 - x1 < _CLICK || y2 - y1 < _CLICK) {
            focus();
            band[0] = band[1] = band[2] = band[3] = -1;
            notify(this, CGMVIEW_NOTIFY_CLICK, x1, y1, 1, 1);
        } else {
            // The band is reset before the callback, so a mouse event arriving during it finds no
            // drag under way.
            band[0] = band[1] = band[2] = band[3] = -1;
            notify(this, CGMVIEW_NOTIFY_REGION, x1, y1, x2 - x1, y2 - y1);
        }
        break;
    }
    default: break;
    }
}

void CgmView::_fitDisplayToWindow(int32_t width, int32_t height)
{
    double q = (double)height / width;
    // The extent is passed as left, bottom, right, top. The width must not be 0 because of the
    // division above; onSize sees to that.
    ZV_SET_DISP_EXT(display->kitView, display->driverId, 0, CGMtrunc(width * q), width, 0);
}

void CgmView::onSize(int32_t width, int32_t height)
{
    CgmDisplay *d = display;
    // A window without area has no proportions to fit.
    if (width == 0 || height == 0 || !d->kitView) return;
    if (!(d->flags & CGMDISP_DRAWN)) {
        _fitDisplayToWindow(width, height);
        return;
    }
    double a, b, c, e;
    // The extent is read as left, top, right, bottom but set with the bottom before the top. The
    // left and top stay where they are, and the new window size is measured from them.
    ZV_GET_DISP_EXT(d->kitView, &a, &b, &c, &e);
    ZV_SET_DISP_EXT_NOZOOM(d->kitView, d->driverId, a, b + height, a + width, b);
    afterChange();
}

void CgmView::redraw()
{
    if (surface) surface->invalidateAll();
}

int32_t CgmView::currentPicture()
{
    return display->kitView ? display->kitView->currentPicture : 0;
}

// Gives -1 until the picture has been drawn, not a count of 0.
int32_t CgmView::pictureCount()
{
    if (!display->kitView || !(display->flags & CGMDISP_DRAWN)) return -1;
    return display->kitView->pictureCount;
}

double CgmView::magnification()
{
    return display->kitView ? ZV_GET_MAG(display->kitView) : 0.0;
}

// The kit takes the display extent in the surface's own coordinates, so
// the display origin is already in every device coordinate.
void CgmView::toMetafile(int32_t x, int32_t y, double *X, double *Y)
{
    *X = ZV_SCALE2CGM(display->kitView, CGMclamp16(x), 0);
    *Y = ZV_SCALE2CGM(display->kitView, CGMclamp16(y), 1);
}

// ---- Inline and print ----------------------------------------------------------------

int32_t CgmView::fitInline(CgmSurface *target, int32_t x, int32_t y, int32_t width, int32_t height)
{
    CgmDisplay *d = display;
    if (!d->kitView || !d->picture || (d->flags & CGMDISP_RELEASE)) return 0;
    PictureData *pic = d->picture.get();
    // Surface and origin are borrowed for this call and put back at the end, whatever the parse
    // returns.
    CgmSurface *savedSurface = d->surface;
    int32_t savedX = d->originX, savedY = d->originY;
    d->originX = x, d->originY = y;
    double A = pic->width ? (double)pic->height / pic->width : 0;
    if (!hasWindow) {
        pic->width = width;
        pic->height = CGMtrunc(width * A);
        // A print may have less height than the picture needs. A 400 by 300 picture at width 800
        // would be 800 by 600; with 450 available it becomes 600 by 450, and the centring below
        // moves x by 100.
        if ((d->flags & CGMDISP_PRINTING) && height > 0 && height < pic->height) {
            pic->height = height;
            if (A != 0) pic->width = CGMtrunc(height / A);
        }
        if (pic->width < width) {
            x += (width - pic->width) / 2;
            d->originX = x;
        }
    }
    int32_t result = pic->height;
    // Without a target the call only measures and returns the height.
    if (target) {
        d->surface = target;
        ZV_SET_CUR_DISP(d->kitView, d->driverId);
        ZV_SET_DISP_EXT(d->kitView, d->driverId, x, y + height, x + width, y);
        if (parse(nullptr) == 0) result = -1;
        // The parse may have released the picture, so the height is read through the display and
        // not through pic, which may point to freed memory.
        if (d->picture) result = result < 0 ? -1 : d->picture->height;
    }
    d->surface = savedSurface;
    d->originX = savedX, d->originY = savedY;
    return result;
}

int32_t CgmView::drawInline(CgmSurface *target, int32_t x, int32_t y, int32_t width, int32_t availableHeight,
                            int32_t clipX, int32_t clipY, int32_t clipWidth, int32_t clipHeight)
{
    CgmDisplay *d = display;
    if (!d->kitView || !d->picture || (d->flags & CGMDISP_RELEASE)) return 0;
    // Partial painting needs a clip area and a picture already drawn once; otherwise the whole
    // picture is fitted and drawn.
    if (clipWidth <= 0 || clipHeight <= 0 || !(d->flags & CGMDISP_DRAWN))
        return fitInline(target, x, y, width, availableHeight);
    // Widens the clip area by one pixel on every side: a start of 10 and a width of 50 become 9
    // and 52.
    clipX -= 1, clipY -= 1, clipWidth += 2, clipHeight += 2;
    PictureData *pic = d->picture.get();
    CgmSurface *savedSurface = d->surface;
    int32_t savedX = d->originX, savedY = d->originY;
    d->originX = x, d->originY = y;
    if (!hasWindow) {
        double A = pic->width ? (double)pic->height / pic->width : 0;
        pic->width = width;
        pic->height = CGMtrunc(width * A);
    }
    int32_t result = pic->height;
    // A picture outside the clip area is not painted, but its height is still returned to the
    // caller.
    bool outside = x + pic->width < clipX || x > clipX + clipWidth || y + pic->height < clipY ||
                   y > clipY + clipHeight;
    if (!outside && target) {
        d->surface = target;
        ZV_SET_CUR_DISP(d->kitView, d->driverId);
        ZV_SET_DISP_EXT(d->kitView, d->driverId, x, y + pic->height, x + pic->width, y);
        paint(clipX, clipY, clipWidth, clipHeight);
    }
    d->surface = savedSurface;
    d->originX = savedX, d->originY = savedY;
    return result;
}

// Sizes are in points. On input height is the room available, on output the height used; the
// result is 0, or -1 on failure.
int32_t CgmView::print(CgmPrintJob *job, int32_t x, int32_t y, int32_t width, int32_t *height)
{
    if (!display->kitView || !height) return -1;
    display->flags |= CGMDISP_PRINTING;
    // A negative y asks for the height alone, since without a job nothing is drawn.
    if (y < 0) job = nullptr;
    int32_t r = hasWindow ? _printWindow(job, x, y, width, height) : _printInline(job, x, y, width, height);
    display->flags &= ~CGMDISP_PRINTING;
    return r;
}

int32_t CgmView::_printInline(CgmPrintJob *job, int32_t x, int32_t y, int32_t width, int32_t *height)
{
    double sx = job ? job->pixelsPerPointX() : 1, sy = job ? job->pixelsPerPointY() : 1;
    int32_t h = CGMtrunc(*height * sy);
    // Each axis with its own factor, so that printers with unequal
    // resolutions keep the picture's proportions.
    int32_t X = CGMtrunc(x * sx), Y = CGMtrunc(y * sy), W = CGMtrunc(width * sx);
    int32_t d = fitInline(job ? job->surface() : nullptr, X, Y, W, h);
    // The result is in pixels and goes back to points: 600 pixels at 4 per point make 150.
    if (d <= 0) return -1;
    *height = CGMtrunc(d / sy);
    return 0;
}

// Prints the part the window currently shows by moving its display extent onto the page for one
// paint.
int32_t CgmView::_printWindow(CgmPrintJob *job, int32_t x, int32_t y, int32_t width, int32_t *height)
{
    CgmDisplay *d = display;
    double a, b, c, e;
    ZV_GET_DISP_EXT(d->kitView, &a, &b, &c, &e);
    // The width of the extent divides below.
    if (c - a == 0) return -1;
    double R = (e - b) / (c - a);
    int32_t H = CGMtrunc(width * R), in = *height;
    // When the room is too low, the width shrinks with the height: 400 points wide at R = 0.75
    // needs 300, so with 150 available the print is 200 by 150.
    if (in > 0 && in < H) {
        H = in;
        width = R != 0 ? CGMtrunc(in / R) : width;
    }
    *height = (!job && in == 0) ? 0 : H;
    if (!job) return 0;
    double sx = job->pixelsPerPointX(), sy = job->pixelsPerPointY();
    int32_t X = CGMtrunc(x * sx), Y = CGMtrunc(y * sy), Hd = CGMtrunc(H * sy), Wd = CGMtrunc(width * sx);
    ZV_SET_DISP_EXT(d->kitView, d->driverId, X, Y + Hd, X + Wd, Y);
    d->surface = job->surface();
    paint(X, Y, Wd, Hd);
    d->surface = surface;
    // The paint may have released the kit view. Otherwise the window's extent is restored, with e
    // and b swapped because setting takes the bottom first.
    if (d->kitView) ZV_SET_DISP_EXT(d->kitView, d->driverId, a, e, c, b);
    return 0;
}
