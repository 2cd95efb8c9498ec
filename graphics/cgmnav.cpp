// CGM view navigation: scroll bars over the kit's visible bands, page, line
// and thumb steps, zooming by a factor and to a region, picture steps, and
// the child displays whose regions are marked in their source.
#include <algorithm>
#include <cmath>

#include "graphics/cgmdrv.h"
#include "graphics/cgmvw.h"

namespace {

// Turns scroll, zoom and picture commands into calls on the kit view and brings scroll bars and
// region marks in line with the result. Visible bands are fractions of the picture, scaled by
// _SCROLL_RANGE for the bars. Vertical bands run in the bar's direction while ZV_PERCENT_ZOOM
// counts from the opposite end, so vertical code passes 1 minus the fraction. A child display
// shares its source's picture; its region is marked there by a focus rectangle, and CGMDISP_MARKED
// with markRect records what must be drawn again to remove it.
enum { _SCROLL_RANGE = 1000, _LINE_STEP = 20 };

void _focus(CgmSurface *s, const int32_t r[4])
{
    if (!s) return;
    s->begin();
    s->drawFocusRect(r[0], r[1], r[2], r[3]);
    s->end();
}

} // namespace

// Axis 0 is vertical, any other horizontal. Without a kit view the band is the whole picture, 0 to
// 1. A flipped vertical axis has its ends swapped, so that callers can take to - from as the span.
void CgmView::visibleBand(int axis, double *from, double *to)
{
    ZvView *kv = display->kitView;
    *from = 0, *to = 1;
    if (!kv) return;
    ZV_GET_VISIBLE_EXT(kv, from, to, axis == 0 ? 0 : 1);
    if (axis == 0 && kv->flipY) std::swap(*from, *to);
}

void CgmView::updateScrollBars()
{
    if (!display->kitView || !hasWindow) return;
    double ha, hb, va, vb;
    visibleBand(1, &ha, &hb);
    visibleBand(0, &va, &vb);
    // A band from 0.25 to 0.75 gives position 250 and page 500. The page is rounded up so that a
    // very narrow band still gets a page of at least 1.
    setScrolls(CGMtrunc(ha * _SCROLL_RANGE), CGMtrunc(std::ceil((hb - ha) * _SCROLL_RANGE)), _SCROLL_RANGE, 1,
               CGMtrunc(va * _SCROLL_RANGE), CGMtrunc(std::ceil((vb - va) * _SCROLL_RANGE)), _SCROLL_RANGE, 1);
}

void CgmView::_pageVertical(bool forward, int32_t *position)
{
    double from, to;
    visibleBand(0, &from, &to);
    double s = (to - from) / 2, span = to - from, hi;
    if (forward)
        hi = std::min(1.0, to + s);
    else
        hi = from - s >= 0 ? to - s : span;
    ZV_PERCENT_ZOOM(display->kitView, 1 - hi, 1 - hi + span, 0);
    *position = CGMtrunc((hi - span) * _SCROLL_RANGE);
}

void CgmView::_pageHorizontal(bool forward, int32_t *position)
{
    double from, to;
    visibleBand(1, &from, &to);
    double s = (to - from) / 2, span = to - from;
    if (forward) {
        double hi = std::min(1.0, to + s);
        ZV_PERCENT_ZOOM(display->kitView, hi - span, hi, 1);
        *position = CGMtrunc((hi - span) * _SCROLL_RANGE);
    } else {
        // Stopping the near end at 0 and adding the full span keeps the zoom unchanged at the
        // edge.
        double lo = std::max(0.0, from - s);
        ZV_PERCENT_ZOOM(display->kitView, lo, lo + span, 1);
        *position = CGMtrunc(lo * _SCROLL_RANGE);
    }
}

void CgmView::_thumb(int axis, int32_t position)
{
    double from, to;
    if (axis == GVIEW_VERTICAL) {
        visibleBand(0, &from, &to);
        // Position 125 with a span of 0.25 gives lo = 0.625, so the kit shows 0.625-0.875.
        // Position 900 would give -0.15 and is held at 0, the end of the picture.
        double span = to - from, lo = 1 - position / (double)_SCROLL_RANGE - span;
        if (lo < 0) lo = 0;
        ZV_PERCENT_ZOOM(display->kitView, lo, lo + span, 0);
    } else {
        visibleBand(1, &from, &to);
        double span = to - from, lo = position / (double)_SCROLL_RANGE;
        if (lo + span > 1) lo = from + (1 - to); // flush with the far edge
        ZV_PERCENT_ZOOM(display->kitView, lo, lo + span, 1);
    }
}

void CgmView::onScroll(int axis, int32_t code, int32_t position)
{
    if ((display->flags & CGMDISP_PRINTING) || !display->kitView) return;
    if (axis != GVIEW_VERTICAL) axis = GVIEW_HORIZONTAL;
    switch (code) {
    case CGMVIEW_SCROLL_PAGE_BACK:
    case CGMVIEW_SCROLL_PAGE_FORWARD: {
        int32_t p = 0;
        bool forward = code == CGMVIEW_SCROLL_PAGE_FORWARD;
        if (axis == GVIEW_VERTICAL)
            _pageVertical(forward, &p);
        else
            _pageHorizontal(forward, &p);
        // A page step keeps the band's length, so only the position is given a new value.
        setScroll(axis, p, -1, -1, -1);
        redraw();
        break;
    }
    case CGMVIEW_SCROLL_LINE_BACK:
    case CGMVIEW_SCROLL_LINE_FORWARD:
    case CGMVIEW_SCROLL_THUMB:
        // Line steps start from the position handed in, which must therefore be the bar's current
        // one: 500 becomes 480 or 520, 2% of the picture.
        if (code == CGMVIEW_SCROLL_LINE_BACK) position = std::max(0, position - _LINE_STEP);
        if (code == CGMVIEW_SCROLL_LINE_FORWARD) position += _LINE_STEP;
        _thumb(axis, position);
        setScroll(axis, position, -1, -1, -1);
        redraw();
        break;
    // During a drag only the kit's band and the mark in the parent follow the thumb; the redraw
    // comes with CGMVIEW_SCROLL_THUMB.
    case CGMVIEW_SCROLL_TRACK:
        _thumb(axis, position);
        markInParent();
        break;
    default: break;
    }
}

void CgmView::zoomBy(double factor)
{
    ZvView *kv = display->kitView;
    if (!kv || !(factor > 0)) return;
    double mag = magnification();
    if (factor > 1 && mag > CGMVIEW_MAX_MAG) return;
    // Zooming out past magnification 1 starts again from the reset view, with the factor restated
    // relative to it: at magnification 2 a factor of 0.25 becomes 0.5.
    if (factor < 1 && factor * mag < 1) {
        resetZoom();
        factor = factor * mag;
    }
    double a, b, c, d;
    ZV_GET_DISP_EXT(kv, &a, &b, &c, &d);
    // The new rectangle is centred. For a width of 400, factor 2 gives offset 100 and width 200;
    // factor 0.5 gives offset -200 and width 800, which zooms out.
    double w = c - a, h = d - b, dx = w - w / factor, dy = h - h / factor;
    ZV_ZOOM(kv, CGMclamp16(dx / 2), CGMclamp16(dy / 2), CGMclamp16(w - dx), CGMclamp16(h - dy));
    updateScrollBars();
}

void CgmView::zoomToRegion(int32_t x, int32_t y, int32_t width, int32_t height)
{
    ZvView *kv = display->kitView;
    if (!kv || width <= 0 || height <= 0) return;
    // A view not drawn yet is painted first, unless it is a child, which instead takes its size
    // from the region.
    if (!(display->flags & CGMDISP_DRAWN)) {
        if (ZV_GET_PARENT(kv)) {
            zoomChildToRegion(x, y, width, height);
            return;
        }
        paint(0, 0, 0, 0);
        kv = display->kitView;
        if (!kv) return;
    }
    double a, b, c, d;
    ZV_GET_DISP_EXT(kv, &a, &b, &c, &d);
    if (d - b == 0) return;
    // The region grows about its centre to the display's proportions, so nothing selected is cut
    // off. On a 400 x 200 display, R is 2: a 100 x 100 region moves left by 50 and becomes 200
    // wide, and a 300 x 100 one moves up by 25 and becomes 150 high.
    double R = (c - a) / (d - b), W = width, H = height;
    if (R > W / H) {
        x -= CGMtrunc((H * R - W) / 2);
        W = std::trunc(H * R);
    } else {
        y -= CGMtrunc((W / R - H) / 2);
        H = std::trunc(W / R);
    }
    ZV_ZOOM(kv, CGMclamp16(x), CGMclamp16(y), CGMclamp16(W), CGMclamp16(H));
    updateScrollBars();
    balanceAspect();
}

void CgmView::zoomChildToRegion(int32_t x, int32_t y, int32_t width, int32_t height)
{
    ZvView *kv = display->kitView;
    PictureData *pic = display->picture.get();
    if (!kv || !pic || width <= 0 || height <= 0) return;
    double r = (double)height / width;
    ZV_ZOOM(kv, CGMclamp16(x), CGMclamp16(y), CGMclamp16(width), CGMclamp16(height));
    // The largest size with the region's proportions that fits the picture is chosen. For an 800 x
    // 600 picture, a 200 x 100 region gives 800 x 400 and a square one 600 x 600. A picture of
    // zero width takes the region's own ratio, which avoids the division.
    double p = pic->width ? (double)pic->height / pic->width : r;
    int32_t W, H;
    if (p > r) {
        W = pic->width;
        H = CGMtrunc(r * W);
    } else {
        H = pic->height;
        W = CGMtrunc(H / r);
    }
    ZV_SET_DISP_EXT(kv, display->driverId, 0, H, W, 0);
    setDefaultSize(W, H);
}

void CgmView::resetZoom()
{
    ZvView *kv = display->kitView;
    if (!kv) return;
    int32_t w = 0, h = 0;
    if (host) host->windowSize(&w, &h);
    ZV_SET_DISP_EXT_NOZOOM(kv, display->driverId, 0, h, w, 0);
    ZV_RESET_DISP_EXT(kv, display->driverId);
    updateScrollBars();
}

void CgmView::unzoomAll()
{
    ZvView *kv = display->kitView;
    if (!kv) return;
    while (kv->zoomDepth > 0)
        if (!ZV_UNZOOM(kv)) break; // the kit has nothing more to pop
    ZV_RESET_DISP_EXT(kv, display->driverId);
    updateScrollBars();
}

// Evens out the horizontal and vertical scales by widening the visible band on the axis with the
// larger scale, half on each side. With sx = 150, sy = 100 and a horizontal band of 0.25-0.75, g
// is 0.25 and the band becomes 0.125-0.875.
void CgmView::balanceAspect()
{
    ZvView *kv = display->kitView;
    if (!kv) return;
    int32_t w, h;
    getViewSize(&w, &h);
    // The extent is set before measuring, because the scales depend on it.
    ZV_SET_DISP_EXT(kv, display->driverId, 0, h, w, 0);
    double sx = ZV_SCALE_DIST(kv, 100.0), sy = ZV_SCALE_HEIGHT(kv, 100.0);
    double va, vb, ha, hb;
    ZV_GET_VISIBLE_EXT(kv, &va, &vb, 0);
    ZV_GET_VISIBLE_EXT(kv, &ha, &hb, 1);
    if (sx == sy || !(sx > 0) || !(sy > 0)) return;
    if (sx > sy) {
        double g = (hb - ha) * sx / sy - (hb - ha);
        ZV_PERCENT_ZOOM(kv, ha - g / 2, hb + g / 2, 1);
    } else {
        double g = (vb - va) * sy / sx - (vb - va);
        ZV_PERCENT_ZOOM(kv, 1 - (vb + g / 2), 1 - (va - g / 2), 0);
    }
}

void CgmView::afterChange()
{
    updateScrollBars();
    if (!(display->flags & CGMDISP_PAINTING)) markChildren();
    markInParent();
    if (notify) {
        notify(this, CGMVIEW_NOTIFY_PICTURE, currentPicture(), pictureCount(), 0, 0);
        notify(this, CGMVIEW_NOTIFY_ZOOM, CGMtrunc(magnification() * 100), 3000, 100, 0);
    }
}

void CgmView::nextPicture()
{
    ZvView *kv = display->kitView;
    if (!kv || currentPicture() == pictureCount()) return;
    if (ZV_NEXT_PICT(kv)) {
        // The flags are dropped only once the kit has changed picture; a failed step leaves marks
        // and zoom alone.
        clearChildMarks();
        unzoomAll();
    }
}

void CgmView::previousPicture()
{
    ZvView *kv = display->kitView;
    if (!kv || currentPicture() == 1) return;
    if (ZV_PREV_PICT(kv)) {
        clearChildMarks();
        unzoomAll();
    }
}

void CgmView::firstPicture()
{
    ZvView *kv = display->kitView;
    if (!kv || currentPicture() == 1) return;
    clearChildMarks();
    ZV_SET_PICT_NUM(kv, 1);
    unzoomAll();
}

int32_t CgmView::attachToSource(CgmView *source)
{
    // The source is checked before the old picture is released, so a refused call leaves this view
    // as it was.
    if (!source || !source->display->kitView || !source->display->picture || !hasWindow) return -1;
    releasePicture();
    CgmDisplay *d = display, *sd = source->display;
    d->picture = sd->picture;
    double l, t, r, b;
    ZV_GET_DISP_EXT(sd->kitView, &l, &t, &r, &b);
    d->kitView = ZV_CREATE_CHILD(sd->kitView, CGMclamp16(l), CGMclamp16(t), CGMclamp16(r), CGMclamp16(b));
    if (!d->kitView) {
        d->picture.reset();
        return -1;
    }
    d->driverId = sd->driverId;
    ZV_SET_CUR_DISP(d->kitView, d->driverId);
    ZV_INSTALL_DISP(d->kitView, d->driverId, d);
    // ZV_SET_DISP_EXT takes the bottom before the top, the reverse of what ZV_GET_DISP_EXT
    // returned.
    ZV_SET_DISP_EXT(d->kitView, d->driverId, l, b, r, t);
    d->view = this;
    d->surface = surface;
    if (!surface) {
        releaseChildDisplay();
        return -1;
    }
    // The source's band rectangle counts as the mark already drawn, so the first markInParent
    // draws over it and then marks the child's actual region.
    d->flags |= CGMDISP_MARKED;
    std::copy(sd->bandRect, sd->bandRect + 4, d->markRect);
    return 0;
}

void CgmView::markInParent()
{
    ZvView *kv = display->kitView;
    if (!kv) return;
    ZvView *parent = ZV_GET_PARENT(kv);
    if (!parent) return;
    CgmDisplay *pd = (CgmDisplay *)ZV_GET_DISP_INFO(parent);
    if (!pd) return;
    if (display->flags & CGMDISP_MARKED) {
        // Drawing the same rectangle again removes it. While the parent is painting this is
        // skipped and only the flag is cleared.
        if (!(pd->flags & CGMDISP_PAINTING)) _focus(pd->surface, display->markRect);
        display->flags &= ~CGMDISP_MARKED;
    }
    // A child showing another picture than its parent has no region there and stays unmarked.
    if (ZV_GET_CUR_PICT_NUM(kv) != ZV_GET_CUR_PICT_NUM(parent)) return;
    int16_t x1, y1, x2, y2;
    if (ZV_GET_CHILD_RECT(kv, &x1, &y1, &x2, &y2)) {
        display->markRect[0] = x1, display->markRect[1] = y1, display->markRect[2] = x2, display->markRect[3] = y2;
        _focus(pd->surface, display->markRect);
        display->flags |= CGMDISP_MARKED;
    }
}

void CgmView::unmarkInParent()
{
    ZvView *kv = display->kitView;
    if (!kv || !(display->flags & CGMDISP_MARKED)) return;
    ZvView *parent = ZV_GET_PARENT(kv);
    CgmDisplay *pd = parent ? (CgmDisplay *)ZV_GET_DISP_INFO(parent) : nullptr;
    if (!pd) return;
    _focus(pd->surface, display->markRect);
    display->flags &= ~CGMDISP_MARKED;
}

void CgmView::markChildren()
{
    ZvView *kv = display->kitView;
    if (!kv) return;
    for (ZvView *c = ZV_NEXT_CUR_CHILD(kv, nullptr); c; c = ZV_NEXT_CUR_CHILD(kv, c)) {
        CgmDisplay *cd = (CgmDisplay *)ZV_GET_DISP_INFO(c);
        if (cd && cd->view) cd->view->markInParent();
    }
}

// Clears the flags without drawing, so the next markInParent draws a new mark without first trying
// to remove the old one.
void CgmView::clearChildMarks()
{
    ZvView *kv = display->kitView;
    if (!kv) return;
    for (ZvView *c = ZV_NEXT_CHILD(kv, nullptr); c; c = ZV_NEXT_CHILD(kv, c)) {
        CgmDisplay *cd = (CgmDisplay *)ZV_GET_DISP_INFO(c);
        if (cd) cd->flags &= ~CGMDISP_MARKED;
    }
}
