// CGM display driver: attributes, coordinates, clipping and the graphical
// primitives of a picture, drawn on the display record's surface.
#include "graphics/cgmdrv.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/os.h"

namespace {

// Draws CGM pictures by supplying a table of callbacks, one per metafile element, which the view
// kit calls while it parses. Attribute callbacks store converted colours, widths and styles in the
// view's CgmDisplay record, and primitive callbacks read that record, map VDC points to device
// pixels and draw on its surface. The table is installed first, and each parse is then bracketed
// by beginParse and endParse. The picture body callback sets up the mapping, the clip and the
// background before the primitives arrive. Figures that reach past the guard band of plus or minus
// CGMDRV_GUARD are dropped, clamped or cut down to it, mostly before the surface sees them.
const double _PI = 3.14159265358979323846;

// The drawing callbacks go through this check, so without a surface or a picture they quietly do
// nothing. The attribute setters read the record directly instead, and so keep their values even
// while there is no surface.
CgmDisplay *_disp(ZvView *kv)
{
    CgmDisplay *d = (CgmDisplay *)ZV_GET_DISP_INFO(kv);
    return d && d->surface && d->picture ? d : nullptr;
}

Pcolorref _background(CgmDisplay *d)
{
    return d->picture && d->picture->hasBackground ? d->picture->background : PcolorRGB(255, 255, 255);
}

// Types outside 1 to 5 fall back to a solid line, so the stored style is always one of the
// CGM_STYLE values.
int32_t _lineStyle(int16_t type)
{
    switch (type) {
    case 1: return CGM_STYLE_SOLID;
    case 2: return CGM_STYLE_DASH;
    case 3: return CGM_STYLE_DOT;
    case 4: return CGM_STYLE_DASHDOT;
    case 5: return CGM_STYLE_DASHDOTDOT;
    default: return CGM_STYLE_SOLID;
    }
}

// A width or size in device pixels: at least 1.
int32_t _pixels(double v)
{
    // Truncation comes first: 0.6 becomes 0 and is raised to 1, while 2.9 becomes 2. Without the
    // raise a thin line in a small view would get width 0.
    int32_t p = CGMtrunc(v);
    return p == 0 ? 1 : p;
}

// The surface holds one shared set of drawing state, so each figure sets everything it depends on
// just before drawing. The solid fill style here replaces a hatch that an earlier _fillBrush may
// have left behind.
void _linePen(CgmDisplay *d)
{
    CgmSurface *s = d->surface;
    s->setLineWidth(d->lineWidth);
    s->setLineStyle(d->lineType);
    s->setForeground(d->lineColour);
    s->setFillStyle(CGM_FILL_SOLID);
}

void _edgePen(CgmDisplay *d)
{
    CgmSurface *s = d->surface;
    s->setLineWidth(d->edgeWidth);
    s->setLineStyle(d->edgeType);
    s->setForeground(d->edgeColour);
    s->setFillStyle(CGM_FILL_SOLID);
}

// Must be called after the interior style is known, since it picks hatch or solid from the
// interior flags. It changes colour, line style and possibly width, so an edge drawn after the
// fill needs _edgePen again.
void _fillBrush(CgmDisplay *d)
{
    CgmSurface *s = d->surface;
    s->setModeWord(1);
    s->setLineStyle(d->lineType);
    s->setForeground(d->fillColour);
    s->setFillStyle(d->interiorHatch ? d->hatchIndex : CGM_FILL_SOLID);
    if (d->interiorHollow) s->setLineWidth(d->lineWidth);
}

// The corners may come in any order, because flipped axes or mirrored boxes can put the right side
// before the left.
bool _inGuard(int32_t l, int32_t t, int32_t r, int32_t b)
{
    return std::min(l, r) >= -CGMDRV_GUARD && std::max(l, r) <= CGMDRV_GUARD && std::min(t, b) >= -CGMDRV_GUARD &&
           std::max(t, b) <= CGMDRV_GUARD;
}

// True only when the box lies wholly beyond one side of the band. This is not the opposite of
// _inGuard: a box that straddles the border fails both tests, and the callers then draw it as
// clipped points.
bool _outsideGuard(int32_t l, int32_t t, int32_t r, int32_t b)
{
    return std::max(l, r) < -CGMDRV_GUARD || std::min(l, r) > CGMDRV_GUARD || std::max(t, b) < -CGMDRV_GUARD ||
           std::min(t, b) > CGMDRV_GUARD;
}

// Enough for an axis-parallel rectangle, whose sides stay straight when moved to the border of the
// band. Slanted outlines have to go through clipPolygon, as clamping their points would change the
// slope.
int32_t _clampGuard(int32_t v)
{
    return std::max<int32_t>(-CGMDRV_GUARD, std::min<int32_t>(CGMDRV_GUARD, v));
}

// A closed polygon filled and then edged (the fill and edge attributes).
void _polygonFigure(CgmDisplay *d, const CgmDevPoint *pts, int32_t n)
{
    if (n < 2) return;
    // The size has to match the limit inside clipPolygon, which writes up to 2 * n + 8 points.
    std::vector<CgmDevPoint> clipped((size_t)n * 2 + 8);
    int32_t m = CgmDriver::clipPolygon(pts, n, clipped.data());
    CgmSurface *s = d->surface;
    // Clipping can leave nothing of the figure, in which case neither the interior nor the edge is
    // drawn.
    if (m >= 2) {
        if (!d->interiorEmpty) {
            _fillBrush(d);
            if (!d->interiorHollow) {
                s->fillPolygon(clipped.data(), m);
            } else {
                // A hollow interior is an outline in the fill colour. The edge width set here
                // replaces the line width that _fillBrush has just chosen, so this has to come
                // after that call.
                s->setLineWidth(d->edgeWidth);
                s->drawPolygon(clipped.data(), m);
            }
        }
        // The edge comes after the interior so that it lies on top of the fill.
        if (d->edgeVisible) {
            _edgePen(d);
            s->drawPolygon(clipped.data(), m);
        }
    }
}

// Points of an arc of a circle (screen angles in degrees, counter-clockwise),
// closed through the centre (pie, 0) or by its chord (1), open for -1.
std::vector<CgmDevPoint> _arcPoints(double cx, double cy, double r, double start, double sweep, int closeType)
{
    std::vector<CgmDevPoint> pts;
    // One step per pixel of radius for a full turn, scaled by the sweep and held between 8 and
    // 4096. A radius of 1000 with a 90 degree sweep gives 250 steps; a radius of 20 with the same
    // sweep gives 5, raised to 8.
    int steps = (int)std::min(4096.0, std::max(8.0, std::fabs(sweep) / 360.0 * std::min(4096.0, r)));
    for (int i = 0; i <= steps; i++) {
        double a = (start + sweep * i / steps) * _PI / 180;
        // The sine is subtracted because device y grows downwards while the angles run
        // counter-clockwise. The loop includes both ends, so there is one point more than there
        // are steps.
        pts.push_back({CGMtrunc(cx + r * std::cos(a)), CGMtrunc(cy - r * std::sin(a))});
    }
    // Only the pie needs an extra point. The chord is closed by the polygon itself, which joins
    // its last point to its first.
    if (closeType == 0) pts.push_back({CGMtrunc(cx), CGMtrunc(cy)});
    return pts;
}

// An ellipse box filled and edged; beyond the guard band as a clipped polygon.
void _ellipseFigure(CgmDisplay *d, int32_t l, int32_t t, int32_t r, int32_t b)
{
    if (_outsideGuard(l, t, r, b)) return;
    CgmSurface *s = d->surface;
    // A box across the border of the band is not passed to the surface as an ellipse. It becomes a
    // polygon of 1024 points, and _polygonFigure clips it and applies the same fill and edge rules
    // as below.
    if (!_inGuard(l, t, r, b)) {
        double rx = ((double)r - l) / 2, ry = ((double)b - t) / 2, cx = l + rx, cy = t + ry;
        int steps = 1024;
        std::vector<CgmDevPoint> pts;
        for (int i = 0; i < steps; i++) {
            double a = 2 * _PI * i / steps;
            pts.push_back({CGMtrunc(cx + rx * std::cos(a)), CGMtrunc(cy + ry * std::sin(a))});
        }
        _polygonFigure(d, pts.data(), (int32_t)pts.size());
        return;
    }
    if (!d->interiorEmpty) {
        _fillBrush(d);
        if (!d->interiorHollow) {
            s->fillEllipse(l, t, r, b);
        } else {
            s->setLineWidth(d->edgeWidth);
            s->drawEllipse(l, t, r, b);
        }
    }
    if (d->edgeVisible) {
        _edgePen(d);
        s->drawEllipse(l, t, r, b);
    }
}

// Device points of a VDC list in a buffer of the callback's own; empty when
// the list cannot be mapped or the buffer cannot be had.
bool _device(CgmDisplay *d, const CgmPoint *in, int32_t count, std::vector<CgmDevPoint> *out)
{
    // Callers test this result before anything is drawn, so an empty list, a null list or a
    // degenerate view extent ends the primitive without touching the surface.
    if (count <= 0 || !in) return false;
    out->resize((size_t)count);
    return CgmDriver::toDevice(d, out->data(), in, count);
}

// ---- Delimiters -------------------------------------------------------------------

void _beginPictureBody(ZvView *kv, int32_t)
{
    CgmDisplay *d = _disp(kv);
    if (!d) return;
    PictureData *pic = d->picture.get();
    int32_t ox = d->originX, oy = d->originY;
    bool child = ZV_GET_PARENT(kv) != nullptr;
    // Fonts and background are settled on the first drawing of a top-level picture only. endParse
    // sets CGMDISP_DRAWN, so later redraws skip this, and child views skip it always.
    if (!child && !(d->flags & CGMDISP_DRAWN)) {
        CgmDriver::loadFontList(d);
        if (!pic->hasBackground) {
            CgmColour c = {};
            ZV_GET_CGM_BG_COLOR(kv, &c);
            pic->background = CgmDriver::colour(&c);
            pic->hasBackground = true;
        }
    }
    d->text.fontIndex = 1;
    // A window display that has been drawn once keeps its mapping on redraw, so a position set
    // since then is not undone. Displays without a window are fitted each time.
    bool fit = !(d->window && (d->flags & CGMDISP_DRAWN));
    int32_t w = 0, h = 0;
    if (fit) {
        ZvCgmExt e = {};
        ZV_GET_CGM_EXT(kv, &e);
        double p = e.aspect;
        double q = 1;
        if (d->window) {
            d->view->getViewSize(&w, &h);
            // The view's height over width, in the same sense as the picture aspect it is compared
            // with. A view without width counts as square, which avoids a division by zero.
            q = w > 0 ? (double)h / w : 1;
        } else {
            w = pic->width, h = pic->height;
        }
        if (child) {
            if (d->window) d->view->balanceAspect();
        } else {
            pic->width = w, pic->height = h;
            if (d->window) {
                // Aspects within 0.01 of each other count as equal, so the picture fills the view
                // instead of leaving a thin strip at one side.
                if (std::fabs(p - q) <= 0.01) p = q;
                // Fits the picture inside the view. In a view of 800 by 600 (q = 0.75) an aspect
                // of 1.5 keeps the height and gives a width of 600 / 1.5 = 400; an aspect of 0.5
                // keeps the width and gives a height of 400.
                if (p > q)
                    w = CGMtrunc(h / p);
                else
                    h = CGMtrunc(w * p);
            } else {
                // Without a window the width is fixed and the height follows from the aspect; it
                // is stored in the picture further down.
                h = CGMtrunc(w * p);
            }
            // The lower edge, oy + h, is passed before the upper edge, oy, because VDC y normally
            // grows upwards and device y downwards.
            ZV_SET_DISP_EXT(kv, d->driverId, ox, oy + h, ox + w, oy);
            if (d->window)
                ZV_ZOOM(kv, CGMclamp16(ox), CGMclamp16(oy), CGMclamp16(w), CGMclamp16(h));
            else
                pic->height = h;
            // For a window the picture now holds the full view size, so this extent is the whole
            // view and not the fitted box: 800 by 600 rather than 400 by 600 in the example above.
            // Without a window both extents are equal.
            ZV_SET_DISP_EXT_NOZOOM(kv, d->driverId, ox, oy + pic->height, ox + pic->width, oy);
        }
        double ext[4] = {e.x1, e.y1, e.x2, e.y2};
        // While a repaint is running, drawBounds holds the area being painted, and applyClip uses
        // it as the outer limit. Overwriting it here would widen the repaint to the whole picture.
        if (!(d->flags & CGMDISP_PAINTING)) std::copy(ext, ext + 4, d->drawBounds);
        std::copy(ext, ext + 4, d->vdcExtent);
    }
    // With the indicator off, applyClip takes the whole VDC extent as the clip and paints it in
    // the background colour. The indicator is switched on afterwards without a second call, so a
    // clip rectangle takes effect with the next clip element.
    d->clipIndicator = false;
    CgmDriver::applyClip(d);
    d->clipIndicator = true;
    // Uses the fitted w and h, which stay 0 when fitting was skipped. The fill starts one pixel
    // further left and up, and is still limited by the clip that applyClip has just set.
    if (fit) {
        d->surface->setForeground(_background(d));
        d->surface->fillRect(ox - 1, oy - 1, ox + w, oy + h);
    }
}

// ---- Control ----------------------------------------------------------------------

void _clipRect(ZvView *kv, const double *r)
{
    CgmDisplay *d = _disp(kv);
    if (!d || !r) return;
    // The rectangle is stored even while clipping is off, so that a later clip indicator element
    // can put it into use.
    std::copy(r, r + 4, d->clipRect);
    if (d->clipIndicator) CgmDriver::applyClip(d);
}

void _clipIndicator(ZvView *kv, int16_t v)
{
    CgmDisplay *d = _disp(kv);
    if (!d) return;
    d->clipIndicator = v != 0;
    CgmDriver::applyClip(d);
}

// ---- Primitives -------------------------------------------------------------------

void _polyline(ZvView *kv, const CgmPoint *p, int32_t n)
{
    CgmDisplay *d = _disp(kv);
    std::vector<CgmDevPoint> pts;
    if (!d || !_device(d, p, n, &pts)) return;
    _linePen(d);
    // A single point is mapped but draws nothing, since a line needs two.
    if (n > 1) CgmDriver::polyline(d->surface, pts.data(), n);
}

void _disjointPolyline(ZvView *kv, const CgmPoint *p, int32_t n)
{
    CgmDisplay *d = _disp(kv);
    std::vector<CgmDevPoint> pts;
    if (!d || !_device(d, p, n, &pts)) return;
    _linePen(d);
    for (int32_t i = 0; i + 1 < n; i += 2) // an odd last point has no partner
        CgmDriver::line(d->surface, pts[i].x, pts[i].y, pts[i + 1].x, pts[i + 1].y);
}

void _polymarker(ZvView *kv, const CgmPoint *p, int32_t n)
{
    CgmDisplay *d = _disp(kv);
    std::vector<CgmDevPoint> pts;
    if (!d || !_device(d, p, n, &pts)) return;
    CgmSurface *s = d->surface;
    s->setForeground(d->markerColour);
    s->setLineWidth(1);
    s->setLineStyle(CGM_STYLE_SOLID);
    // The size is used as a half extent: a marker of size 10 reaches 10 pixels to each side of its
    // point and is about 20 wide.
    int32_t a = d->markerSize;
    for (int32_t i = n - 1; i >= 0; i--) {
        int32_t x = pts[i].x, y = pts[i].y;
        if (_outsideGuard(x - a, y - a, x + a, y + a)) continue;
        switch (d->markerType) {
        case 1: s->fillEllipse(x - a, y - a, x + a, y + a); break;
        case 2:
            CgmDriver::line(s, x - a, y, x + a, y);
            CgmDriver::line(s, x, y - a, x, y + a);
            break;
        case 3:
            // Four strokes through the centre, 45 degrees apart, make a star with eight rays. With
            // size 10 the second stroke runs from (x + 7, y + 7) to (x - 7, y - 7), as 10 * cos 45
            // is 7.07.
            for (int k = 0; k < 4; k++) {
                double th = k * _PI / 4;
                int32_t cx = CGMtrunc(a * std::cos(th)), sy = CGMtrunc(a * std::sin(th));
                CgmDriver::line(s, x + cx, y + sy, x - cx, y - sy);
            }
            break;
        case 4: s->drawEllipse(x - a, y - a, x + a, y + a); break;
        case 5:
            CgmDriver::line(s, x - a, y - a, x + a, y + a);
            CgmDriver::line(s, x - a, y + a, x + a, y - a);
            break;
        default: break;
        }
    }
}

void _polygon(ZvView *kv, const CgmPoint *p, int32_t n)
{
    CgmDisplay *d = _disp(kv);
    std::vector<CgmDevPoint> pts;
    // Lists of CGMDRV_MAX_POLYGON points or more are dropped whole, before a buffer is allocated
    // for them. _ellipse passes its converted outline through here and is held to the same limit.
    if (!d || n >= CGMDRV_MAX_POLYGON || !_device(d, p, n, &pts)) return;
    _polygonFigure(d, pts.data(), n);
}

// Bits of the flag word at each vertex. The first shows the edge that leaves the vertex; the
// second ends the current contour there, and that leaving edge then runs back to the contour's
// start. A value of 3 closes with a visible edge.
enum { _EDGE_VISIBLE = 1, _EDGE_CLOSE = 2 };

// Builds two lists in one pass: all contours in sequence as a single polygon for the fill, and the
// visible edges as point pairs. A triangle A, B, C with flags 1, 1, 3 gives the fill list A B C A
// and the edges AB, BC and CA.
void _polygonSet(ZvView *kv, const CgmPoint *p, const int16_t *flags, int32_t n)
{
    CgmDisplay *d = _disp(kv);
    std::vector<CgmDevPoint> pts;
    if (!d || !flags || !_device(d, p, n, &pts)) return;
    std::vector<CgmDevPoint> list;
    std::vector<CgmDevPoint> segments; // pairs
    list.reserve((size_t)n * 2);
    size_t start = 0;
    bool fresh = true;
    for (int32_t i = 0; i < n; i++) {
        if (fresh) start = list.size();
        list.push_back(pts[i]);
        // The flag belongs to the vertex where the edge begins, hence i - 1. The first vertex of a
        // contour has no edge coming in, so nothing joins two contours visibly.
        if (!fresh && (flags[i - 1] & _EDGE_VISIBLE)) {
            segments.push_back(list[list.size() - 2]);
            segments.push_back(list.back());
        }
        fresh = false;
        if (flags[i] & _EDGE_CLOSE) {
            // Returning to the start closes this contour inside the shared list before the next
            // one begins. start is an index and not a pointer, so it stays valid however the
            // vector grows.
            list.push_back(list[start]);
            if (flags[i] & _EDGE_VISIBLE) {
                segments.push_back(list[list.size() - 2]);
                segments.push_back(list.back());
            }
            fresh = true;
        }
    }
    CgmSurface *s = d->surface;
    s->setModeWord(1);
    // Hollow and empty interiors get no fill here; the outline comes from the edge segments alone.
    if (!d->interiorHollow && !d->interiorEmpty && list.size() >= 2) {
        std::vector<CgmDevPoint> clipped(list.size() * 2 + 8);
        int32_t m = CgmDriver::clipPolygon(list.data(), (int32_t)list.size(), clipped.data());
        _fillBrush(d);
        if (m >= 2) s->fillPolygon(clipped.data(), m);
    }
    s->setModeWord(1);
    _edgePen(d);
    for (size_t k = 0; k + 1 < segments.size(); k += 2)
        CgmDriver::line(s, segments[k].x, segments[k].y, segments[k + 1].x, segments[k + 1].y);
}

void _cellArray(ZvView *kv, const CgmPoint *P, const CgmPoint *Q, const CgmPoint *R, int32_t nx, int32_t ny,
                const CgmCellData *cells, int32_t, int32_t)
{
    CgmDisplay *d = _disp(kv);
    if (!d || !P || !Q || !R || !cells || nx <= 0 || ny <= 0 || !cells->cells || !cells->colours) return;
    CgmPoint in[3] = {*P, *Q, *R};
    CgmDevPoint dv[3];
    if (!CgmDriver::toDevice(d, dv, in, 3)) return;
    // The rows come first row first from the top of the picture: turn the
    // vertical order over.
    double px = dv[0].x, py = dv[1].y, qx = dv[1].x, qy = dv[0].y, rx = dv[2].x;
    // Mirrors R about the middle between P and Q, to match the swapped y of those two. With P at y
    // 100, Q at 20 and R at 100, P moves to 20, Q to 100 and R to 100 + 20 - 100 = 20.
    double ry = (double)dv[0].y + dv[1].y - dv[2].y;
    // (cX, cY) is the step from one column to the next, along P to R; (rX, rY) is the step from
    // one row to the next, along R to Q. Both have an x and a y part, so skewed arrays work too.
    double cX = (rx - px) / nx, cY = (ry - py) / nx;
    double rX = (qx - rx) / ny, rY = (qy - ry) / ny;
    // Cell sizes are rounded up while positions keep the exact step. A step of 2.4 pixels is drawn
    // 3 wide, so neighbouring cells overlap slightly instead of leaving gaps.
    int32_t vcx = CGMtrunc(std::ceil(cX)), vcy = CGMtrunc(std::ceil(cY));
    int32_t vrx = CGMtrunc(std::ceil(rX)), vry = CGMtrunc(std::ceil(rY));
    double a, b, c, e;
    ZV_GET_DISP_EXT(kv, &a, &b, &c, &e);
    double top = std::min(b, e), bottom = std::max(b, e);
    CgmSurface *s = d->surface;
    s->setFillStyle(CGM_FILL_SOLID);
    // When the column step or the row step is at most one pixel in both directions, a cell has
    // hardly any area, and it is drawn as a one-pixel line instead of a polygon.
    bool thin = (std::abs(vcx) <= 1 && std::abs(vcy) <= 1) || (std::abs(vrx) <= 1 && std::abs(vry) <= 1);
    for (int32_t i = 0; i < ny; i++) {
        double p0 = CGMtrunc(py + i * rY), p1 = CGMtrunc(py + i * rY + rY);
        double r0 = CGMtrunc(ry + i * rY), r1 = CGMtrunc(ry + (i + 1) * rY);
        double lo = std::min(std::min(p0, p1), std::min(r0, r1)), hi = std::max(std::max(p0, p1), std::max(r0, r1));
        // Skips a row whose corners all lie above or below the display extent, which saves going
        // through its cells.
        if (hi < top || lo > bottom) continue;
        for (int32_t j = 0; j < nx; j++) {
            // Computed in 64 bits, because row number times row length can exceed 32 bits in a
            // large array. rowBytes is the distance between rows and need not equal nx.
            int64_t at = (int64_t)j + (int64_t)i * cells->rowBytes;
            uint8_t index = cells->cells[at];
            if (index >= cells->colourCount) continue; // no such entry in the colour list
            const CgmRGB &rgb = cells->colours[index];
            s->setForeground(PcolorRGB(std::min<unsigned>(rgb.red, 255), std::min<unsigned>(rgb.green, 255),
                                       std::min<unsigned>(rgb.blue, 255)));
            // Each position is worked out from the corner and not from the previous cell, so
            // rounding errors do not add up across the array.
            int32_t x = CGMtrunc(px + i * rX + j * cX), y = CGMtrunc(py + i * rY + j * cY);
            if (thin) {
                s->setLineStyle(CGM_STYLE_SOLID);
                s->setLineWidth(1);
                CgmDriver::line(s, x, y, x + vcx + vrx, y + vcy + vry);
            } else {
                CgmDevPoint q[4] = {{x, y}, {x + vcx, y + vcy}, {x + vcx + vrx, y + vcy + vry}, {x + vrx, y + vry}};
                // Sixteen is the room clipPolygon may use for four points: 4 * 2 + 8.
                CgmDevPoint clipped[16];
                int32_t m = CgmDriver::clipPolygon(q, 4, clipped);
                if (m >= 2) s->fillPolygon(clipped, m);
            }
        }
    }
}

void _rectangle(ZvView *kv, const double *r)
{
    CgmDisplay *d = _disp(kv);
    if (!d || !r) return;
    // The last argument of ZV_SCALE selects the axis, 0 for x and 1 for y. Clamping replaces
    // polygon clipping here, as the sides are parallel to the axes.
    int32_t l = _clampGuard(CGMtrunc(ZV_SCALE(kv, r[0], 0))), t = _clampGuard(CGMtrunc(ZV_SCALE(kv, r[1], 1)));
    int32_t rr = _clampGuard(CGMtrunc(ZV_SCALE(kv, r[2], 0))), b = _clampGuard(CGMtrunc(ZV_SCALE(kv, r[3], 1)));
    CgmSurface *s = d->surface;
    if (!d->interiorEmpty) {
        _fillBrush(d);
        if (!d->interiorHollow) {
            s->fillRect(l, t, rr, b);
        } else {
            s->setLineWidth(d->edgeWidth);
            s->drawRect(l, t, rr, b);
        }
    }
    if (d->edgeVisible) {
        _edgePen(d);
        s->drawRect(l, t, rr, b);
    }
}

void _circle(ZvView *kv, const CgmPoint *c, double radius)
{
    CgmDisplay *d = _disp(kv);
    CgmDevPoint dc;
    if (!d || !c || !CgmDriver::toDevice(d, &dc, c, 1)) return;
    double r = ZV_SCALE_DIST(kv, radius);
    // A radius of zero, NaN or infinity draws nothing; the finite test is what catches NaN, which
    // compares unequal to 0.
    if (!(r != 0) || !std::isfinite(r)) return;
    _ellipseFigure(d, CGMtrunc(dc.x - r), CGMtrunc(dc.y - r), CGMtrunc(dc.x + r), CGMtrunc(dc.y + r));
}

// An arc about (cx, cy) of radius r; closeType -1 open, 0 pie, 1 chord.
void _arc(CgmDisplay *d, double cx, double cy, double r, double start, double sweep, int closeType,
          CgmDevPoint from, CgmDevPoint to)
{
    // Written as a negated comparison so that a NaN radius is refused along with tiny and negative
    // ones.
    if (!(r > 0.0002) || sweep == 0 || !std::isfinite(r) || !std::isfinite(sweep)) return;
    // The box side is the diameter rounded to the nearest pixel: a radius of 10.3 gives 21.1 and
    // so 21. Deriving right and bottom from one side keeps the box square, which separate
    // truncation of each corner would not ensure.
    int32_t l = CGMtrunc(cx - r), t = CGMtrunc(cy - r), side = CGMtrunc(2 * r + 0.5);
    if (_outsideGuard(l, t, l + side, t + side)) return;
    CgmSurface *s = d->surface;
    // Arcs across the border of the band are turned into points, which polyline or _polygonFigure
    // can clip. Smaller ones go to the surface's own arc calls below.
    if (!_inGuard(l, t, l + side, t + side)) {
        std::vector<CgmDevPoint> pts = _arcPoints(cx, cy, r, start, sweep, closeType);
        if (closeType < 0) {
            _linePen(d);
            CgmDriver::polyline(s, pts.data(), (int32_t)pts.size());
        } else {
            _polygonFigure(d, pts.data(), (int32_t)pts.size());
        }
        return;
    }
    // An open arc is a line element and takes the line attributes; closed arcs use the fill and
    // edge attributes.
    if (closeType < 0) {
        _linePen(d);
        s->drawArc(l, t, l + side, t + side, start, sweep);
        return;
    }
    if (!d->interiorEmpty) {
        _fillBrush(d);
        if (d->interiorHollow) {
            s->setLineWidth(d->edgeWidth);
            s->drawArc(l, t, l + side, t + side, start, sweep);
        } else if (closeType == 0) {
            s->fillPie(l, t, l + side, t + side, start, sweep);
        } else if (closeType == 1) {
            s->fillChord(l, t, l + side, t + side, start, sweep);
        }
    }
    if (d->edgeVisible) {
        _edgePen(d);
        s->drawArc(l, t, l + side, t + side, start, sweep);
        int32_t ix = CGMtrunc(cx), iy = CGMtrunc(cy);
        // The closing lines use the end points handed in by the caller. For three-point arcs these
        // are the mapped points themselves, so the lines end exactly where the metafile put them.
        if (closeType == 0) {
            CgmDriver::line(s, from.x, from.y, ix, iy);
            CgmDriver::line(s, ix, iy, to.x, to.y);
        } else if (closeType == 1) {
            CgmDriver::line(s, from.x, from.y, to.x, to.y);
        }
    }
}

void _arc3(ZvView *kv, const CgmPoint *a, const CgmPoint *m, const CgmPoint *e, int closeType)
{
    CgmDisplay *d = _disp(kv);
    if (!d || !a || !m || !e) return;
    CgmPoint in[3] = {*a, *m, *e};
    CgmDevPoint p[3];
    if (!CgmDriver::toDevice(d, p, in, 3)) return;
    double xs[3] = {(double)p[0].x, (double)p[1].x, (double)p[2].x};
    double ys[3] = {(double)p[0].y, (double)p[1].y, (double)p[2].y};
    double cx, cy, r;
    // A result of 1 means no circle was found for the three points, and the arc is left out.
    if (GET_CENTER_ARC(xs, ys, &cx, &cy, &r) == 1) return;
    cx = CGMtrunc(cx), cy = CGMtrunc(cy);
    double ang[3];
    // Turns radians into degrees and reverses the direction, since the points are in device space
    // where y grows downwards. A quarter turn of _PI / 2 becomes 360 - 90 = 270.
    for (int i = 0; i < 3; i++) ang[i] = 360 - GET_ANGLE2(cx, cy, xs[i], ys[i]) / (_PI / 180);
    bool cw = CLOCKWISE_ARC(CGMtrunc(64 * ang[0]), CGMtrunc(64 * ang[1]), CGMtrunc(64 * ang[2]), 64.0) != 0;
    // The end angle is first lifted above the start, then a clockwise arc takes the rest of the
    // circle with a negative sign. From 350 to 20 the end becomes 380, giving a sweep of 30
    // counter-clockwise or 30 - 360 = -330 clockwise.
    double a3 = ang[2];
    if (a3 < ang[0]) a3 += 360;
    double sweep = cw ? a3 - ang[0] - 360 : a3 - ang[0];
    _arc(d, cx, cy, r, ang[0], sweep, closeType, p[0], p[2]);
}

void _arc3Open(ZvView *kv, const CgmPoint *a, const CgmPoint *m, const CgmPoint *e) { _arc3(kv, a, m, e, -1); }
void _arc3Close(ZvView *kv, const CgmPoint *a, const CgmPoint *m, const CgmPoint *e, int16_t type)
{
    // Only 0 (pie) and 1 (chord) are known. Other values become 2, which keeps a negative type
    // from being taken for an open arc.
    _arc3(kv, a, m, e, type == 0 || type == 1 ? type : 2);
}

void _arcCentre(ZvView *kv, const CgmPoint *c, double sdx, double sdy, double edx, double edy, double radius,
                int closeType)
{
    CgmDisplay *d = _disp(kv);
    CgmDevPoint dc;
    if (!d || !c || !CgmDriver::toDevice(d, &dc, c, 1)) return;
    double r = ZV_SCALE_DIST(kv, radius);
    double s = GET_ANGLE(0, 0, sdx, sdy), e = GET_ANGLE(0, 0, edx, edy);
    // Start and end directions that practically coincide draw nothing; they are not taken as a
    // full circle.
    if (!(r > 0.0002) || std::fabs(s - e) < 0.0002) return;
    // The sweep always runs counter-clockwise from start to end. A start of 300 and an end of 60
    // give -240, which becomes 120.
    double start = s / (_PI / 180), sweep = e / (_PI / 180) - start;
    if (sweep < 0) sweep += 360;
    CgmDevPoint from = {dc.x + CGMtrunc(r * std::cos(s)), dc.y - CGMtrunc(r * std::sin(s))};
    CgmDevPoint to = {dc.x + CGMtrunc(r * std::cos(e)), dc.y - CGMtrunc(r * std::sin(e))};
    _arc(d, dc.x, dc.y, r, start, sweep, closeType, from, to);
}

void _arcCentreOpen(ZvView *kv, const CgmPoint *c, double sdx, double sdy, double edx, double edy, double r)
{
    _arcCentre(kv, c, sdx, sdy, edx, edy, r, -1);
}
void _arcCentreClose(ZvView *kv, const CgmPoint *c, double sdx, double sdy, double edx, double edy, double r,
                     int16_t type)
{
    _arcCentre(kv, c, sdx, sdy, edx, edy, r, type == 0 || type == 1 ? type : 2);
}

// The outline is computed in VDC and then treated as an ordinary polygon, so mapping, clipping,
// fill and edge all come from _polygon. The converted points belong to this function and are
// released after drawing.
void _ellipse(ZvView *kv, const CgmPoint *c, const CgmPoint *d1, const CgmPoint *d2)
{
    if (!c || !d1 || !d2) return;
    int32_t n = 0;
    CgmPoint *pts = CONV_ELL2PGON_PREC(c, d1, d2, &n, 0.001);
    if (pts) _polygon(kv, pts, n);
    CONV_FREEPTS(pts);
}

// Unlike _ellipse, this maps the centre and the two diameter ends first and builds the outline in
// device space. The resulting points therefore need no further mapping.
void _ellipticalArc(ZvView *kv, const CgmPoint *c, const CgmPoint *d1, const CgmPoint *d2, double sdx, double sdy,
                    double edx, double edy, int closeType)
{
    CgmDisplay *d = _disp(kv);
    if (!d || !c || !d1 || !d2) return;
    CgmPoint in[3] = {*c, *d1, *d2};
    CgmDevPoint p[3];
    if (!CgmDriver::toDevice(d, p, in, 3)) return;
    CgmPoint dp[3] = {{(double)p[0].x, (double)p[0].y}, {(double)p[1].x, (double)p[1].y},
                      {(double)p[2].x, (double)p[2].y}};
    // The direction vectors are still in VDC, with y upwards, so their y is negated to match the
    // device points they are combined with.
    CgmPoint sv = {sdx, -sdy}, ev = {edx, -edy};
    int32_t n = 0;
    CgmPoint *pts = closeType < 0 ? CONV_ELLARC2PGON(&dp[0], &dp[1], &dp[2], &sv, &ev, 0.05, &n)
                                  : CONV_ELLARCCL2PGON(&dp[0], &dp[1], &dp[2], &sv, &ev, (int16_t)closeType, 0.05, &n);
    if (!pts) return;
    // A negative count would turn into a huge size when cast, so it is raised to 0.
    std::vector<CgmDevPoint> dv((size_t)std::max(n, 0));
    for (int32_t i = 0; i < n; i++) dv[i] = {ROUND(pts[i].x), ROUND(pts[i].y)};
    CONV_FREEPTS(pts);
    if (closeType < 0) {
        _linePen(d);
        if (n > 1) CgmDriver::polyline(d->surface, dv.data(), n);
    } else {
        _polygonFigure(d, dv.data(), n);
    }
}

void _ellArcOpen(ZvView *kv, const CgmPoint *c, const CgmPoint *d1, const CgmPoint *d2, double sdx, double sdy,
                 double edx, double edy)
{
    _ellipticalArc(kv, c, d1, d2, sdx, sdy, edx, edy, -1);
}
void _ellArcClose(ZvView *kv, const CgmPoint *c, const CgmPoint *d1, const CgmPoint *d2, double sdx, double sdy,
                  double edx, double edy, int16_t type)
{
    // Everything except 1 is treated as a pie here, whereas the circular arcs pass unknown types
    // on as 2.
    _ellipticalArc(kv, c, d1, d2, sdx, sdy, edx, edy, type == 1 ? 1 : 0);
}

void _text(ZvView *kv, const CgmPoint *pos, int16_t final, const char *text)
{
    CgmDisplay *d = _disp(kv);
    if (d) CgmDriver::text(d, pos, final, text);
}
// The two extents of the restriction box are ignored; the text is drawn as ordinary text at its
// position.
void _restrictedText(ZvView *kv, const CgmPoint *pos, int16_t final, const char *text, double, double)
{
    _text(kv, pos, final, text);
}
void _appendText(ZvView *kv, int16_t final, const char *text)
{
    CgmDisplay *d = _disp(kv);
    if (d) CgmDriver::appendText(d, final, text);
}

// ---- Attributes -------------------------------------------------------------------

#define _ATTR(name, type, body)                                                                                 \
    void name(ZvView *kv, type v)                                                                               \
    {                                                                                                           \
        CgmDisplay *d = (CgmDisplay *)ZV_GET_DISP_INFO(kv);                                                     \
        if (!d) return;                                                                                         \
        body;                                                                                                   \
    }

// These setters convert at the moment the attribute arrives: widths, sizes and heights are scaled
// with the mapping then in force, so a later change of mapping does not rescale them. For the
// interior style, 0 is hollow, 3 hatch and 4 empty; other values clear all three flags and so give
// a solid fill.
_ATTR(_lineType, int16_t, d->lineType = _lineStyle(v))
_ATTR(_lineWidthAttr, double, d->lineWidth = _pixels(ZV_SCALE_LINE(kv, v)))
_ATTR(_lineColour, const CgmColour *, d->lineColour = CgmDriver::colour(v))
_ATTR(_markerType, int16_t, d->markerType = v)
_ATTR(_markerSize, double, d->markerSize = _pixels(ZV_SCALE_MARKER(kv, v)))
_ATTR(_markerColour, const CgmColour *, d->markerColour = CgmDriver::colour(v))
_ATTR(_fontIndex, int16_t, d->text.fontIndex = v)
_ATTR(_expansion, double, d->text.expansion = v)
_ATTR(_spacing, double, d->text.spacing = v)
_ATTR(_textColour, const CgmColour *, d->text.colour = CgmDriver::colour(v))
_ATTR(_charHeight, double, d->text.charHeight = ZV_SCALE_HEIGHT(kv, v))
_ATTR(_textPath, int16_t, d->text.path = v)
_ATTR(_interiorStyle, int16_t,
      (d->interiorEmpty = v == 4, d->interiorHollow = v == 0, d->interiorHatch = v == 3))
_ATTR(_fillColour, const CgmColour *, d->fillColour = CgmDriver::colour(v))
_ATTR(_hatchIndex, int16_t, d->hatchIndex = v)
_ATTR(_edgeTypeAttr, int16_t, d->edgeType = _lineStyle(v))
_ATTR(_edgeWidthAttr, double, d->edgeWidth = _pixels(ZV_SCALE_EDGE(kv, v)))
_ATTR(_edgeColour, const CgmColour *, d->edgeColour = CgmDriver::colour(v))
_ATTR(_edgeVisibility, int16_t, d->edgeVisible = v == 1)

void _nothingShort(ZvView *, int16_t) {}
void _nothingLong(ZvView *, int32_t) {}
void _nothingName(ZvView *, const char *) {}
// The end of a picture or metafile needs no work in a callback, because endParse finishes the
// surface once parsing is over.
void _nothingVoid(ZvView *) {}
void _nothingTable(ZvView *, int16_t, int16_t, int16_t, int16_t) {}

// The vectors are stored in VDC just as they come, without scaling or normalising, so code that
// reads them has to allow for vectors of any length.
void _orientation(ZvView *kv, const CgmPoint *up, const CgmPoint *base)
{
    CgmDisplay *d = (CgmDisplay *)ZV_GET_DISP_INFO(kv);
    if (!d || !up || !base) return;
    d->text.upX = up->x, d->text.upY = up->y, d->text.baseX = base->x, d->text.baseY = base->y;
}

void _alignment(ZvView *kv, int16_t h, int16_t v, double, double)
{
    CgmDisplay *d = (CgmDisplay *)ZV_GET_DISP_INFO(kv);
    if (!d) return;
    d->text.hAlign = h == 4 ? 0 : h; // the continuous alignments are not kept
    d->text.vAlign = v == 6 ? 0 : v;
}

// Links each slot to its callback. The inner cast names the signature belonging to the slot, and
// the outer one reduces it to the common ZvProc type. After that the compiler can no longer check
// it, so a callback's parameters must agree exactly with those its slot is called with.
struct _Table {
    ZvProc slots[ZV_SLOT_COUNT];
    _Table()
    {
        // Cleared first, so that slots without a callback hold null and not an undefined pointer.
        for (ZvProc &p : slots) p = nullptr;
        set(ZV_SLOT_BEGMF, (ZvProc)(ZvProcName)_nothingName);
        set(ZV_SLOT_ENDMF, (ZvProc)(ZvProcVoid)_nothingVoid);
        set(ZV_SLOT_BEGPIC, (ZvProc)(ZvProcName)_nothingName);
        set(ZV_SLOT_BEGPICBODY, (ZvProc)(ZvProcLong)_beginPictureBody);
        set(ZV_SLOT_ENDPIC, (ZvProc)(ZvProcVoid)_nothingVoid);
        set(ZV_SLOT_CLIPRECT, (ZvProc)(ZvProcRect)_clipRect);
        set(ZV_SLOT_CLIP, (ZvProc)(ZvProcShort)_clipIndicator);
        set(ZV_SLOT_POLYLINE, (ZvProc)(ZvProcPoints)_polyline);
        set(ZV_SLOT_DISJTLINE, (ZvProc)(ZvProcPoints)_disjointPolyline);
        set(ZV_SLOT_MARKER, (ZvProc)(ZvProcPoints)_polymarker);
        set(ZV_SLOT_TEXT, (ZvProc)(ZvProcText)_text);
        set(ZV_SLOT_RESTRTEXT, (ZvProc)(ZvProcRestrText)_restrictedText);
        set(ZV_SLOT_APNDTEXT, (ZvProc)(ZvProcAppendText)_appendText);
        set(ZV_SLOT_POLYGON, (ZvProc)(ZvProcPoints)_polygon);
        set(ZV_SLOT_POLYGONSET, (ZvProc)(ZvProcPolygonSet)_polygonSet);
        set(ZV_SLOT_CELLARRAY, (ZvProc)(ZvProcCellArray)_cellArray);
        set(ZV_SLOT_RECT, (ZvProc)(ZvProcRect)_rectangle);
        set(ZV_SLOT_CIRCLE, (ZvProc)(ZvProcCircle)_circle);
        set(ZV_SLOT_ARC3PT, (ZvProc)(ZvProcArc3)_arc3Open);
        set(ZV_SLOT_ARC3PTCLOSE, (ZvProc)(ZvProcArc3Close)_arc3Close);
        set(ZV_SLOT_ARCCTR, (ZvProc)(ZvProcArcCtr)_arcCentreOpen);
        set(ZV_SLOT_ARCCTRCLOSE, (ZvProc)(ZvProcArcCtrClose)_arcCentreClose);
        set(ZV_SLOT_ELLIPSE, (ZvProc)(ZvProcEllipse)_ellipse);
        set(ZV_SLOT_ELLIPARC, (ZvProc)(ZvProcEllArc)_ellArcOpen);
        set(ZV_SLOT_ELLIPARCCLOSE, (ZvProc)(ZvProcEllArcClose)_ellArcClose);
        set(ZV_SLOT_LINETYPE, (ZvProc)(ZvProcShort)_lineType);
        set(ZV_SLOT_LINEWIDTH, (ZvProc)(ZvProcReal)_lineWidthAttr);
        set(ZV_SLOT_LINECOLR, (ZvProc)(ZvProcColour)_lineColour);
        set(ZV_SLOT_MARKERTYPE, (ZvProc)(ZvProcShort)_markerType);
        set(ZV_SLOT_MARKERSIZE, (ZvProc)(ZvProcReal)_markerSize);
        set(ZV_SLOT_MARKERCOLR, (ZvProc)(ZvProcColour)_markerColour);
        set(ZV_SLOT_TEXTFONTINDEX, (ZvProc)(ZvProcShort)_fontIndex);
        set(ZV_SLOT_CHAREXPAN, (ZvProc)(ZvProcReal)_expansion);
        set(ZV_SLOT_CHARSPACE, (ZvProc)(ZvProcReal)_spacing);
        set(ZV_SLOT_TEXTCOLR, (ZvProc)(ZvProcColour)_textColour);
        set(ZV_SLOT_CHARHEIGHT, (ZvProc)(ZvProcReal)_charHeight);
        set(ZV_SLOT_CHARORI, (ZvProc)(ZvProcVectors)_orientation);
        set(ZV_SLOT_TEXTPATH, (ZvProc)(ZvProcShort)_textPath);
        set(ZV_SLOT_TEXTALIGN, (ZvProc)(ZvProcAlign)_alignment);
        set(ZV_SLOT_INTSTYLE, (ZvProc)(ZvProcShort)_interiorStyle);
        set(ZV_SLOT_FILLCOLR, (ZvProc)(ZvProcColour)_fillColour);
        set(ZV_SLOT_HATCHINDEX, (ZvProc)(ZvProcShort)_hatchIndex);
        set(ZV_SLOT_PATINDEX, (ZvProc)(ZvProcShort)_nothingShort);
        set(ZV_SLOT_EDGETYPE, (ZvProc)(ZvProcShort)_edgeTypeAttr);
        set(ZV_SLOT_EDGEWIDTH, (ZvProc)(ZvProcReal)_edgeWidthAttr);
        set(ZV_SLOT_EDGECOLR, (ZvProc)(ZvProcColour)_edgeColour);
        set(ZV_SLOT_EDGEVIS, (ZvProc)(ZvProcShort)_edgeVisibility);
        set(ZV_SLOT_COLRTABLE, (ZvProc)(ZvProcTable)_nothingTable);
        (void)_nothingLong;
    }
    void set(int slot, ZvProc p) { slots[slot] = p; }
};

// Liang-Barsky: clips the segment to the guard band; false when nothing is left.
bool _clipSegment(double *x0, double *y0, double *x1, double *y1, bool *cutStart, bool *cutEnd)
{
    double lo = -CGMDRV_GUARD, hi = CGMDRV_GUARD;
    double t0 = 0, t1 = 1, dx = *x1 - *x0, dy = *y1 - *y0;
    // One entry for each side: left, right, top, bottom. q is the distance of the start from that
    // side, negative when outside, and p tells how fast the segment moves towards it.
    double p[4] = {-dx, dx, -dy, dy}, q[4] = {*x0 - lo, hi - *x0, *y0 - lo, hi - *y0};
    for (int i = 0; i < 4; i++) {
        // The segment runs parallel to this side, so it is either wholly outside it or not limited
        // by it. Skipping it also avoids a division by zero.
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        double t = q[i] / p[i];
        // A negative p means the segment enters across this side and may raise t0; a positive one
        // means it leaves and may lower t1. Going from x = -2G to 0, with G the guard value, the
        // left side gives t = -G / -2G = 0.5, so the start moves to -G.
        if (p[i] < 0) {
            if (t > t1) return false;
            if (t > t0) t0 = t;
        } else {
            if (t < t0) return false;
            if (t < t1) t1 = t;
        }
    }
    *cutStart = t0 > 0, *cutEnd = t1 < 1;
    // Both ends are worked out before either is written back, as each depends on the original
    // start.
    double ax = *x0 + t0 * dx, ay = *y0 + t0 * dy, bx = *x0 + t1 * dx, by = *y0 + t1 * dy;
    *x0 = ax, *y0 = ay, *x1 = bx, *y1 = by;
    return true;
}

} // namespace

// Converting a double outside the int32_t range is undefined in C++, so values are limited first
// and NaN becomes 0. With a limit of 1e9 the difference of two results is at most 2e9, which still
// fits in 32 bits.
int32_t CGMtrunc(double v)
{
    if (!(v == v)) return 0;
    if (v > 1e9) return 1000000000;
    if (v < -1e9) return -1000000000;
    return (int32_t)v;
}

// For calls that take 16-bit coordinates: 40000 becomes 32767, -2.7 becomes -2 and NaN becomes 0.
int16_t CGMclamp16(double v)
{
    return (int16_t)std::max(-32768.0, std::min(32767.0, std::trunc(v == v ? v : 0)));
}

const ZvProc *CgmDriver::table()
{
    // Built on the first call and shared by all views afterwards. It holds only function pointers,
    // while the state of each view lives in its CgmDisplay.
    static const _Table t;
    return t.slots;
}

bool CgmDriver::install(ZvView *kitView, CgmDisplay *display)
{
    int16_t id = ZV_INSTALL_PARSE_DRIVER(kitView, table());
    // An id of 0 means the kit did not take the driver; the display record is then left unchanged.
    if (id == 0) return false;
    // Kept because _beginPictureBody needs the id when it sets the display extent.
    display->driverId = id;
    ZV_INSTALL_DISP(kitView, id, display);
    ZV_SET_CUR_DISP(kitView, id);
    return true;
}

void CgmDriver::beginParse(CgmDisplay *d)
{
    // Drops a release request from before this parse, so that endParse acts only on one made while
    // it was running.
    d->flags &= ~CGMDISP_RELEASE;
    if (!d->surface) return;
    d->surface->begin();
    d->surface->setDrawMode(0);
    d->surface->setOpaque(d->window);
}

void CgmDriver::endParse(CgmDisplay *d)
{
    // Set even when there is no surface. From here on _beginPictureBody no longer loads the fonts,
    // and it keeps the existing mapping of a window display.
    d->flags |= CGMDISP_DRAWN;
    freeTextRuns(d); // a text element whose final piece never came is dropped
    if (d->surface) {
        if (d->window)
            clipToBounds(d);
        else
            d->surface->setClipRect(0, 0, 0, 0);
        d->surface->setOpaque(true);
        d->surface->end();
    }
    // A release asked for during the parse is carried out only now, when the callbacks have
    // finished with the record and the surface has been ended. It stays last because nothing may
    // use d after it.
    if (d->flags & CGMDISP_RELEASE) {
        if (d->kitView && ZV_GET_PARENT(d->kitView))
            d->view->releaseChildDisplay();
        else
            d->view->releasePicture();
    }
}

void CgmDriver::clipToBounds(CgmDisplay *d)
{
    ZvView *kv = d->kitView;
    int32_t x1 = CGMtrunc(ZV_SCALE(kv, d->drawBounds[0], 0)), x2 = CGMtrunc(ZV_SCALE(kv, d->drawBounds[2], 0));
    int32_t y1 = CGMtrunc(ZV_SCALE(kv, d->drawBounds[1], 1)), y2 = CGMtrunc(ZV_SCALE(kv, d->drawBounds[3], 1));
    // Either y may be the smaller one, depending on whether the mapping flips the axis, so the top
    // is the minimum and the height the absolute difference.
    d->surface->setClipRect(x1, std::min(y1, y2), x2 - x1, std::abs(y2 - y1));
}

bool CgmDriver::toDevice(CgmDisplay *d, CgmDevPoint *out, const CgmPoint *in, int32_t count)
{
    double r[4];
    ZV_GET_EXT_RECT(d->kitView, r);
    double sx = r[2] - r[0], sy = r[3] - r[1];
    // An extent without width or height, or one that is not finite, would divide by zero or spread
    // NaN through the points, so nothing is mapped.
    if (!(sx != 0) || !(sy != 0) || !std::isfinite(sx) || !std::isfinite(sy)) return false;
    const ZvMapping &m = d->kitView->mapping;
    for (int32_t i = 0; i < count; i++) {
        // Linear mapping from the extent to the device box. With an extent of 0 to 100 and a width
        // of 400, x = 25 lands at 100, or at 400 - 100 = 300 when the axis is flipped, plus the
        // origin.
        double fx = m.width * (in[i].x - r[0]) / sx, fy = m.height * (in[i].y - r[1]) / sy;
        out[i].x = CGMtrunc(m.originX + (m.flipX ? m.width - fx : fx));
        out[i].y = CGMtrunc(m.originY + (m.flipY ? m.height - fy : fy));
    }
    return true;
}

Pcolorref CgmDriver::colour(const CgmColour *c)
{
    // A missing colour gives 0, which is black. Components above 255 are capped rather than cut to
    // their low byte, which would turn 256 into 0.
    if (!c) return 0;
    return PcolorRGB(std::min<unsigned>(c->red, 255), std::min<unsigned>(c->green, 255),
                     std::min<unsigned>(c->blue, 255));
}

// The clip is the overlap of two boxes: an outer limit, which is the painted area during a repaint
// and otherwise the whole extent, and the clip rectangle, or the extent again when the indicator
// is off. It has to be called again whenever one of these or the mapping changes.
void CgmDriver::applyClip(CgmDisplay *d)
{
    ZvView *kv = d->kitView;
    const double *base = (d->flags & CGMDISP_PAINTING) ? d->drawBounds : d->vdcExtent;
    const double *src = d->clipIndicator ? d->clipRect : d->vdcExtent;
    int32_t bx1 = CGMtrunc(ZV_SCALE(kv, base[0], 0)), by1 = CGMtrunc(ZV_SCALE(kv, base[1], 1));
    int32_t bx2 = CGMtrunc(ZV_SCALE(kv, base[2], 0)), by2 = CGMtrunc(ZV_SCALE(kv, base[3], 1));
    int32_t sx1 = CGMtrunc(ZV_SCALE(kv, src[0], 0)), sy1 = CGMtrunc(ZV_SCALE(kv, src[1], 1));
    int32_t sx2 = CGMtrunc(ZV_SCALE(kv, src[2], 0)), sy2 = CGMtrunc(ZV_SCALE(kv, src[3], 1));
    // The smaller and larger value are sorted out for each axis, since a flipped axis or a
    // rectangle given from its other corner reverses them.
    int32_t left = std::max(std::min(bx1, bx2), std::min(sx1, sx2));
    int32_t right = std::min(std::max(bx1, bx2), std::max(sx1, sx2));
    int32_t top = std::max(std::min(by1, by2), std::min(sy1, sy2));
    int32_t bottom = std::min(std::max(by1, by2), std::max(sy1, sy2));
    left = std::max(left, 0), top = std::max(top, 0);
    right = std::min(right, (int32_t)CGMDRV_GUARD), bottom = std::min(bottom, (int32_t)CGMDRV_GUARD);
    int32_t w = right - left, h = bottom - top;
    // Boxes that do not overlap give a zero or negative size, which is replaced by a single pixel
    // so that the surface always receives a valid rectangle.
    if (w < 1 || h < 1) w = h = 1; // nothing of the picture shows
    d->surface->setClipRect(left, top, w, h);
    // _beginPictureBody relies on this fill to clear the picture area. The foreground colour is
    // changed here, which does no harm because the primitives set their own before drawing.
    if (!d->clipIndicator) {
        d->surface->setForeground(_background(d));
        d->surface->fillRect(left, top, left + w, top + h);
    }
}

void CgmDriver::line(CgmSurface *s, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    double ax = x1, ay = y1, bx = x2, by = y2;
    bool cs, ce;
    if (_clipSegment(&ax, &ay, &bx, &by, &cs, &ce))
        s->drawLine(CGMtrunc(ax), CGMtrunc(ay), CGMtrunc(bx), CGMtrunc(by));
}

// Draws the visible stretches as separate runs. If A and C are inside the band and B is outside,
// the result is one run from A to the border and another from the border to C, with no line along
// the border between them.
void CgmDriver::polyline(CgmSurface *s, const CgmDevPoint *p, int32_t n)
{
    std::vector<CgmDevPoint> run;
    auto flush = [&]() {
        if (run.size() > 1) s->drawPolyline(run.data(), (int32_t)run.size());
        run.clear();
    };
    for (int32_t i = 0; i + 1 < n; i++) {
        double ax = p[i].x, ay = p[i].y, bx = p[i + 1].x, by = p[i + 1].y;
        bool cutStart, cutEnd;
        if (!_clipSegment(&ax, &ay, &bx, &by, &cutStart, &cutEnd)) {
            flush();
            continue;
        }
        // A cut start means the line re-enters the band, so a new run begins at the crossing.
        // Otherwise the start equals the end of the previous segment, already in the run, and is
        // not added twice.
        if (run.empty() || cutStart) {
            flush();
            run.push_back({CGMtrunc(ax), CGMtrunc(ay)});
        }
        run.push_back({CGMtrunc(bx), CGMtrunc(by)});
        if (cutEnd) flush();
    }
    flush();
}

// The caller must provide room for 2 * count + 8 points in out. The polygon is closed implicitly,
// the return value is the number of points written, and 0 means that nothing is left.
int32_t CgmDriver::clipPolygon(const CgmDevPoint *in, int32_t count, CgmDevPoint *out)
{
    // Sutherland-Hodgman against the four sides of the guard band.
    std::vector<CgmPoint> a, b;
    bool inside = true;
    for (int32_t i = 0; i < count; i++) {
        a.push_back({(double)in[i].x, (double)in[i].y});
        if (std::abs(in[i].x) > CGMDRV_GUARD || std::abs(in[i].y) > CGMDRV_GUARD) inside = false;
    }
    // The usual case: a polygon wholly inside the band is copied point for point, with no rounding
    // and no extra vertices.
    if (inside) {
        std::copy(in, in + count, out);
        return count;
    }
    for (int side = 0; side < 4; side++) {
        b.clear();
        auto keep = [side](const CgmPoint &p) {
            switch (side) {
            case 0: return p.x >= -CGMDRV_GUARD;
            case 1: return p.x <= CGMDRV_GUARD;
            case 2: return p.y >= -CGMDRV_GUARD;
            default: return p.y <= CGMDRV_GUARD;
            }
        };
        auto cross = [side](const CgmPoint &p, const CgmPoint &q) {
            double edge = (side == 0 || side == 2) ? -CGMDRV_GUARD : CGMDRV_GUARD;
            // Only called for two points on opposite sides of the edge, so their coordinates on
            // this axis differ and the divisor is not 0.
            double t = side < 2 ? (edge - p.x) / (q.x - p.x) : (edge - p.y) / (q.y - p.y);
            return CgmPoint{p.x + t * (q.x - p.x), p.y + t * (q.y - p.y)};
        };
        for (size_t i = 0; i < a.size(); i++) {
            // For the first vertex the index wraps round to the last one, so the closing edge is
            // clipped as well.
            const CgmPoint &cur = a[i], &prev = a[(i + a.size() - 1) % a.size()];
            bool ci = keep(cur), pi = keep(prev);
            if (ci) {
                // On the way back in, the crossing goes before the current vertex; on the way out
                // only the crossing is added. This keeps the points in outline order.
                if (!pi) b.push_back(cross(prev, cur));
                b.push_back(cur);
            } else if (pi) {
                b.push_back(cross(prev, cur));
            }
        }
        // The result for one side is the input for the next, so after four passes the polygon lies
        // within all four sides.
        a.swap(b);
        if (a.empty()) return 0;
    }
    int32_t room = count * 2 + 8, m = 0;
    for (const CgmPoint &p : a) {
        if (m >= room) break;
        // Rounded before truncation, because a computed crossing may fall just short of a whole
        // number and would otherwise lose a pixel.
        out[m++] = {CGMtrunc(std::round(p.x)), CGMtrunc(std::round(p.y))};
    }
    return m;
}
