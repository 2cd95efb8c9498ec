// Kit views of the CGM viewer kit: display extent, visible rectangle and zoom
// stack, the mapping between metafile and device units, child views, driver
// installation and the parse of the current picture.
#include "platform/cgmkit/cgmview.h"

#include <cmath>
#include <cstring>

#include "core/os.h"
#include "platform/cgmkit/cgmdecode.h"

// Keeps, for each view, three rectangles: the picture's full extent, the visible part of it, and
// the display area in device units. The mapping is derived from the display area alone, so every
// change to that area must go through _map before coordinates are converted; zooming and fitting
// change only the visible part. Choosing a picture reloads the extent and line modes and empties
// the zoom stack. To parse, a driver table is installed, its id made current, and the decoder run
// on the current picture. Each view holds one reference on its metafile from creation to
// destruction.
void _CGMrelease(MetaFile *meta);

// ---- Mapping ---------------------------------------------------------------

static void _map(ZvView *v)
{
    // The display is stored as left, bottom, right, top, while the mapping keeps the smallest
    // corner, positive sizes and two flip flags. The initial display 0, 100, 100, 0 gives origin
    // 0, 0, size 100 by 100 and flipY set, since device y grows downward while VDC y grows upward.
    double l = v->disp[0], b = v->disp[1], r = v->disp[2], t = v->disp[3];
    ZvMapping &m = v->mapping;
    m.originX = l < r ? l : r;
    m.originY = t < b ? t : b;
    m.width = std::fabs(r - l);
    m.height = std::fabs(b - t);
    m.flipX = r < l;
    m.flipY = b > t;
    v->flipY = m.flipY;
}

// Fraction of the visible rectangle along an axis for a device coordinate.
static double _devToFrac(const ZvView *v, double d, int axis)
{
    const ZvMapping &m = v->mapping;
    double o = axis ? m.originY : m.originX, size = axis ? m.height : m.width;
    // A display of no size gives fraction 0 instead of a division by zero. On a flipped axis the
    // fraction is mirrored: device y 25 of 100 gives 0.75.
    double t = size != 0 ? (d - o) / size : 0;
    return (axis ? m.flipY : m.flipX) ? 1 - t : t;
}

static double _toVdc(const ZvView *v, double d, int axis)
{
    // The visible rectangle may run backwards (b below a); the signed difference handles that
    // without a special case.
    double a = v->vis[axis], b = v->vis[axis + 2];
    return a + _devToFrac(v, d, axis) * (b - a);
}

// Inverse of _toVdc while neither the display nor the visible rectangle is empty along the axis.
// With 0 to 200 visible on a flipped height of 100, VDC 50 gives u = 0.25 and device 100 - 25 =
// 75.
static double _toDev(const ZvView *v, double x, int axis)
{
    const ZvMapping &m = v->mapping;
    double a = v->vis[axis], b = v->vis[axis + 2];
    double size = axis ? m.height : m.width, o = axis ? m.originY : m.originX;
    double u = b != a ? (x - a) / (b - a) : 0;
    return o + ((axis ? m.flipY : m.flipX) ? size - size * u : size * u);
}

// Shows the whole picture with one scale on both axes, anchored at the
// display's top-left corner.
static void _fit(ZvView *v)
{
    const double *e = v->ext;
    double ew = std::fabs(e[2] - e[0]), eh = std::fabs(e[3] - e[1]);
    // Set first, so that the plain extent stands when a size is zero and no scale can be computed.
    OSmemcpy(v->vis, e, sizeof v->vis);
    const ZvMapping &m = v->mapping;
    if (ew == 0 || eh == 0 || m.width == 0 || m.height == 0)
        return;
    // The smaller scale makes both axes fit, and the visible rectangle then grows past the picture
    // on the other axis. A 200 by 100 picture on a 100 by 100 display gets scale 0.5 and a visible
    // area of 200 by 200, of which the picture fills the upper half.
    double s = m.width / ew < m.height / eh ? m.width / ew : m.height / eh;
    double vw = m.width / s, vh = m.height / s;
    // The signs keep the visible rectangle running in the same direction as the picture's own
    // extent.
    double sx = e[2] >= e[0] ? 1 : -1, sy = e[3] >= e[1] ? 1 : -1;
    // The display's left edge shows vis[0] normally and vis[2] when flipped, so that end is pinned
    // to the picture and the other one moves.
    if (!m.flipX) {
        v->vis[0] = e[0];
        v->vis[2] = e[0] + sx * vw;
    } else {
        v->vis[2] = e[2];
        v->vis[0] = e[2] - sx * vw;
    }
    // With flipY the top edge shows vis[3], otherwise vis[1]. Pinning that end leaves the spare
    // room at the bottom.
    if (m.flipY) {
        v->vis[3] = e[3];
        v->vis[1] = e[3] - sy * vh;
    } else {
        v->vis[1] = e[1];
        v->vis[3] = e[1] + sy * vh;
    }
}

// Numbers count from 1 and are not checked here: callers must pass one between 1 and the picture
// count.
static void _setPicture(ZvView *v, int32_t number)
{
    const _MetaPicture *p = &v->meta->pictures[number - 1];
    v->currentPicture = number;
    OSmemcpy(v->ext, p->desc.vdc, sizeof v->ext);
    v->lineMode = p->desc.lineMode;
    v->markerMode = p->desc.markerMode;
    v->edgeMode = p->desc.edgeMode;
    // Kept only for metric scaling. The 0 otherwise stored makes _byMode fall back to a fixed
    // resolution for widths in millimetres.
    v->metricScale = p->desc.scaleMode == 1 ? p->desc.metricScale : 0;
    // Saved rectangles belong to the previous picture. The buffer itself is kept for later zooms.
    v->zoomDepth = 0;
    // The whole picture on the display as it stands, whatever its shape: the
    // driver's first picture body sets the display to the fitted box and
    // relies on this; ZV_RESET_DISP_EXT fits with one scale.
    OSmemcpy(v->vis, v->ext, sizeof v->vis);
}

// ---- Views -----------------------------------------------------------------

static ZvView *_new(MetaFile *meta)
{
    ZvView *v = (ZvView *)OScalloc(sizeof(ZvView));
    if (!v) {
        OSfree(v); // the heap counter counts failed allocations too
        return nullptr;
    }
    v->meta = meta;
    // Paired with the _CGMrelease in ZV_DESTROY, so the metafile outlives META_DESTROY while a
    // view uses it.
    meta->refs++;
    v->pictureCount = meta->pictureCount;
    v->disp[0] = 0;
    v->disp[1] = 100;
    v->disp[2] = 100;
    v->disp[3] = 0;
    _map(v);
    // Relies on the metafile having at least one picture, which META_VALID_CGM has checked for
    // ZV_CREATE.
    _setPicture(v, 1);
    return v;
}

ZvView *ZV_CREATE(MetaFile *meta)
{
    if (!META_VALID_CGM(meta))
        return nullptr;
    ZvView *v = _new(meta);
    if (!v)
        _CGMerror(CGM_ERR_MEMORY, 0, 0, nullptr);
    return v;
}

ZvView *ZV_CREATE_CHILD(ZvView *parent, int16_t left, int16_t top, int16_t right, int16_t bottom)
{
    if (!parent || !parent->meta)
        return nullptr;
    ZvView *v = _new(parent->meta);
    if (!v) {
        _CGMerror(CGM_ERR_MEMORY, 0, 0, parent);
        return nullptr;
    }
    // Must come before the copy of the parent's visible rectangle, because _setPicture resets it
    // to the whole picture.
    _setPicture(v, parent->currentPicture);
    OSmemcpy(v->vis, parent->vis, sizeof v->vis);
    // The arguments come as left, top, right, bottom, but the display is stored as left, bottom,
    // right, top.
    v->disp[0] = left;
    v->disp[1] = bottom;
    v->disp[2] = right;
    v->disp[3] = top;
    _map(v);
    // Tables keep their slots, so the parent's driver ids also hold for the child. The display
    // pointers are not copied; the child's stay null until ZV_INSTALL_DISP sets them.
    for (int k = 0; k < ZV_DRIVER_MAX; k++)
        v->drivers[k].table = parent->drivers[k].table;
    v->curDriver = parent->curDriver;
    v->parent = parent;
    // Appending at the tail makes ZV_NEXT_CHILD return children in the order they were created.
    ZvView **at = &parent->firstChild;
    while (*at)
        at = &(*at)->nextSibling;
    *at = v;
    return v;
}

void ZV_DESTROY(ZvView *view)
{
    if (!view)
        return;
    if (view->parent) {
        // Walking the links rather than the views lets the first child be removed the same way as
        // any other.
        ZvView **at = &view->parent->firstChild;
        while (*at && *at != view)
            at = &(*at)->nextSibling;
        if (*at)
            *at = view->nextSibling;
    }
    // Children are detached, not destroyed. They live on as views without a parent, each with its
    // own metafile reference, and their owner must still destroy them.
    for (ZvView *c = view->firstChild; c;) {
        ZvView *n = c->nextSibling;
        c->parent = nullptr;
        c->nextSibling = nullptr;
        c = n;
    }
    if (view->zoom)
        OSfree(view->zoom);
    // May free the metafile, if the owner has already let go and this was the last view.
    _CGMrelease(view->meta);
    OSfree(view);
}

ZvView *ZV_GET_PARENT(ZvView *view)
{
    return view ? view->parent : nullptr;
}

ZvView *ZV_NEXT_CHILD(ZvView *view, ZvView *previous)
{
    if (!view)
        return nullptr;
    if (!previous)
        return view->firstChild;
    // A view that is not a child of this one ends the walk instead of continuing along another
    // parent's list.
    return previous->parent == view ? previous->nextSibling : nullptr;
}

ZvView *ZV_NEXT_CUR_CHILD(ZvView *view, ZvView *previous)
{
    // Passing the returned child back as previous continues the search; children showing other
    // pictures are skipped.
    ZvView *c = ZV_NEXT_CHILD(view, previous);
    while (c && c->currentPicture != view->currentPicture)
        c = c->nextSibling;
    return c;
}

static int16_t _clamp16(double v)
{
    // Only NaN differs from itself. It is caught here because it would pass both range tests, and
    // converting it to an integer is undefined.
    if (!(v == v))
        return 0;
    if (v > 32767)
        return 32767;
    if (v < -32768)
        return -32768;
    return (int16_t)v;
}

int ZV_GET_CHILD_RECT(ZvView *child, int16_t *x1, int16_t *y1, int16_t *x2, int16_t *y2)
{
    ZvView *p = child ? child->parent : nullptr;
    if (!p)
        return 0;
    // The child's visible VDC corners go through the parent's mapping, giving the area of the
    // parent's display that the child shows.
    double ax = _toDev(p, child->vis[0], 0), bx = _toDev(p, child->vis[2], 0);
    double ay = _toDev(p, child->vis[1], 1), by = _toDev(p, child->vis[3], 1);
    // Flips or a backward extent can swap the corners, so they are sorted before being returned or
    // tested.
    double l = ax < bx ? ax : bx, r = ax < bx ? bx : ax, t = ay < by ? ay : by, b = ay < by ? by : ay;
    if (x1) *x1 = _clamp16(l);
    if (y1) *y1 = _clamp16(t);
    if (x2) *x2 = _clamp16(r);
    if (y2) *y2 = _clamp16(b);
    const ZvMapping &m = p->mapping;
    // Uses the unclamped values and strict comparisons: a rectangle that only touches the
    // display's edge gives 0. The outputs are filled in either case.
    return r > m.originX && l < m.originX + m.width && b > m.originY && t < m.originY + m.height ? 1 : 0;
}

// ---- Drivers ---------------------------------------------------------------

static _ZvDriver *_driver(ZvView *v, int16_t id)
{
    // Driver ids are slot numbers starting at 1, which leaves 0 to mean no driver. Only the range
    // is checked, so the slot found may be empty.
    return v && id >= 1 && id <= ZV_DRIVER_MAX ? &v->drivers[id - 1] : nullptr;
}

int16_t ZV_INSTALL_PARSE_DRIVER(ZvView *view, const ZvProc *table)
{
    if (!view || !table)
        return 0;
    for (int k = 0; k < ZV_DRIVER_MAX; k++) {
        // The first free slot is taken, so the id of an uninstalled driver can be given out again.
        // Installing does not make the driver current; ZV_SET_CUR_DISP does.
        if (!view->drivers[k].table) {
            view->drivers[k].table = table;
            view->drivers[k].display = nullptr;
            return (int16_t)(k + 1);
        }
    }
    return 0;
}

void ZV_UNINSTALL_PARSE_DRIVER(ZvView *view, int16_t driverId)
{
    _ZvDriver *d = _driver(view, driverId);
    if (!d)
        return;
    d->table = nullptr;
    d->display = nullptr;
    // Otherwise the view would silently switch to whichever driver is next installed in this slot.
    if (view->curDriver == driverId)
        view->curDriver = 0;
}

void ZV_INSTALL_DISP(ZvView *view, int16_t driverId, void *display)
{
    _ZvDriver *d = _driver(view, driverId);
    if (d)
        d->display = display;
}

void ZV_SET_CUR_DISP(ZvView *view, int16_t driverId)
{
    if (_driver(view, driverId))
        view->curDriver = driverId;
}

void *ZV_GET_DISP_INFO(ZvView *view)
{
    _ZvDriver *d = view ? _driver(view, view->curDriver) : nullptr;
    return d ? d->display : nullptr;
}

int ZV_CGM_META_PARSE(ZvView *view, const double *rect)
{
    _ZvDriver *d = view ? _driver(view, view->curDriver) : nullptr;
    // The parsing flag refuses a nested parse of the same view, for example from a driver
    // procedure.
    if (!d || !d->table || view->parsing || !view->meta)
        return 0;
    view->parsing = true;
    // The decoder counts pictures from 0, the view from 1.
    int r = _CGMparse(view->meta, view->currentPicture - 1, view, d->table);
    view->parsing = false;
    return r;
}

// ---- Display extent and zoom -----------------------------------------------

void ZV_GET_DISP_EXT(ZvView *view, double *a, double *b, double *c, double *d)
{
    double v[4] = {0, 0, 0, 0};
    if (view) {
        // Given out as left, top, right, bottom, whereas ZV_SET_DISP_EXT takes left, bottom,
        // right, top.
        v[0] = view->disp[0];
        v[1] = view->disp[3];
        v[2] = view->disp[2];
        v[3] = view->disp[1];
    }
    if (a) *a = v[0];
    if (b) *b = v[1];
    if (c) *c = v[2];
    if (d) *d = v[3];
}

void ZV_SET_DISP_EXT(ZvView *view, int16_t, double left, double bottom, double right, double top)
{
    if (!view)
        return;
    view->disp[0] = left;
    view->disp[1] = bottom;
    view->disp[2] = right;
    view->disp[3] = top;
    // The visible rectangle is left alone, so the same part of the picture is stretched over the
    // new area.
    _map(view);
}

void ZV_SET_DISP_EXT_NOZOOM(ZvView *view, int16_t id, double left, double bottom, double right, double top)
{
    if (!view)
        return;
    // The copy keeps the old mapping and visible rectangle together, as _toVdc needs both after
    // the view itself has changed.
    ZvView old = *view;
    ZV_SET_DISP_EXT(view, id, left, bottom, right, top);
    const ZvMapping &m = view->mapping;
    if (old.mapping.width == 0 || old.mapping.height == 0)
        return;
    // The VDC under each corner of the new extent, by the old mapping.
    double x1d = m.flipX ? m.originX + m.width : m.originX, x2d = m.flipX ? m.originX : m.originX + m.width;
    double y1d = m.flipY ? m.originY + m.height : m.originY, y2d = m.flipY ? m.originY : m.originY + m.height;
    // Each device point keeps its VDC, so the scale stays and more or less of the picture shows.
    // If 0 to 100 showed VDC 0 to 200, widening the display to 150 makes it show 0 to 300.
    view->vis[0] = _toVdc(&old, x1d, 0);
    view->vis[2] = _toVdc(&old, x2d, 0);
    view->vis[1] = _toVdc(&old, y1d, 1);
    view->vis[3] = _toVdc(&old, y2d, 1);
}

void ZV_RESET_DISP_EXT(ZvView *view, int16_t)
{
    if (!view)
        return;
    view->zoomDepth = 0;
    _fit(view);
}

int ZV_ZOOM(ZvView *view, int16_t x, int16_t y, int16_t width, int16_t height)
{
    if (!view || width <= 0 || height <= 0)
        return 0;
    if (view->zoomDepth >= view->zoomRoom) {
        // Room doubles from 8 levels, each holding four doubles. If memory runs out, the old stack
        // and the visible rectangle are unchanged.
        int32_t nr = view->zoomRoom ? view->zoomRoom * 2 : 8;
        double *nz = (double *)OSmalloc(sizeof(double) * 4 * nr);
        if (!nz) {
            OSfree(nz);
            _CGMerror(CGM_ERR_MEMORY, 0, 0, view);
            return 0;
        }
        if (view->zoomDepth)
            OSmemcpy(nz, view->zoom, sizeof(double) * 4 * view->zoomDepth);
        if (view->zoom)
            OSfree(view->zoom);
        view->zoom = nz;
        view->zoomRoom = nr;
    }
    // Saved before the change, so that ZV_UNZOOM restores the exact values without computing them
    // back.
    OSmemcpy(view->zoom + 4 * view->zoomDepth, view->vis, sizeof view->vis);
    view->zoomDepth++;
    double nv[4];
    for (int axis = 0; axis < 2; axis++) {
        double d1 = axis ? y : x, d2 = d1 + (axis ? height : width);
        double u1 = _devToFrac(view, d1, axis), u2 = _devToFrac(view, d2, axis);
        // On a flipped axis the fractions come out in reverse order. Zooming to y 0, height 50 on
        // a flipped display of 100 gives 1 and 0.5; swapped, they select the upper half, VDC 100
        // to 200 of 0 to 200.
        if (u1 > u2) {
            double t = u1;
            u1 = u2;
            u2 = t;
        }
        double a = view->vis[axis], b = view->vis[axis + 2];
        // The axes are treated separately, so a zoom box shaped differently from the display
        // changes the picture's proportions.
        nv[axis] = a + u1 * (b - a);
        nv[axis + 2] = a + u2 * (b - a);
    }
    OSmemcpy(view->vis, nv, sizeof nv);
    return 1;
}

int ZV_UNZOOM(ZvView *view)
{
    if (!view || view->zoomDepth <= 0)
        return 0;
    view->zoomDepth--;
    OSmemcpy(view->vis, view->zoom + 4 * view->zoomDepth, sizeof view->vis);
    return 1;
}

double ZV_GET_MAG(ZvView *view)
{
    if (!view)
        return 0.0;
    double ew = std::fabs(view->ext[2] - view->ext[0]), eh = std::fabs(view->ext[3] - view->ext[1]);
    double vw = std::fabs(view->vis[2] - view->vis[0]), vh = std::fabs(view->vis[3] - view->vis[1]);
    // The two axes may be magnified differently, and the larger value is returned: a 200 by 100
    // picture with 50 by 50 visible gives 4 and 2, so 4. An empty visible size counts as 0, and if
    // neither axis gives a value the result is 1.
    double mx = vw > 0 ? ew / vw : 0, my = vh > 0 ? eh / vh : 0;
    double m = mx > my ? mx : my;
    return m > 0 ? m : 1.0;
}

// The picture's VDC at the near (device left, or bottom for axis 0) and far
// end of an axis.
static void _ends(const ZvView *v, int axis, double *nearV, double *farV)
{
    const double *e = v->ext;
    if (axis == 1) {
        *nearV = v->mapping.flipX ? e[2] : e[0];
        *farV = v->mapping.flipX ? e[0] : e[2];
    } else {
        *nearV = v->mapping.flipY ? e[1] : e[3];
        *farV = v->mapping.flipY ? e[3] : e[1];
    }
}

void ZV_PERCENT_ZOOM(ZvView *view, double from, double to, int16_t axis)
{
    if (!view)
        return;
    // Here axis 1 is horizontal and any other value vertical, the reverse of the rectangles' index
    // order, hence the separate k.
    int a = axis == 1 ? 1 : 0;
    int k = a == 1 ? 0 : 1; // index of the axis in the VDC rectangles
    double n, f;
    _ends(view, a, &n, &f);
    // The fractions refer to the picture's full extent, not to what is visible now, so repeated
    // calls do not add up. For a height of 0 to 200 on a flipped display, 0.25 to 0.75 shows 50 to
    // 150. Nothing is pushed on the zoom stack.
    double lo = n + from * (f - n), hi = n + to * (f - n);
    double mn = lo < hi ? lo : hi, mx = lo < hi ? hi : lo;
    // Keeps the visible rectangle running the same way as the extent; otherwise the picture would
    // be mirrored.
    if (view->ext[k + 2] >= view->ext[k]) {
        view->vis[k] = mn;
        view->vis[k + 2] = mx;
    } else {
        view->vis[k] = mx;
        view->vis[k + 2] = mn;
    }
}

void ZV_GET_VISIBLE_EXT(ZvView *view, double *from, double *to, int16_t axis)
{
    // These defaults, the whole range, stand for a null view and for an extent of no size along
    // the axis.
    double a = 0, b = 1;
    if (view) {
        int k = axis == 1 ? 0 : 1;
        double n, f;
        if (axis == 1) {
            _ends(view, 1, &n, &f);
        } else { // measured from the top: swap the ends counted from the bottom
            _ends(view, 0, &f, &n);
        }
        if (f != n) {
            a = (view->vis[k] - n) / (f - n);
            b = (view->vis[k + 2] - n) / (f - n);
        }
    }
    if (from) *from = a;
    if (to) *to = b;
}

void ZV_GET_EXT_RECT(ZvView *view, double *rect)
{
    if (!rect)
        return;
    if (!view) {
        OSmemset(rect, 0, sizeof(double) * 4);
        return;
    }
    // This is the visible rectangle, which changes with zooming; ZV_GET_CGM_EXT gives the
    // picture's full extent.
    OSmemcpy(rect, view->vis, sizeof view->vis);
}

void ZV_GET_CGM_EXT(ZvView *view, ZvCgmExt *record)
{
    if (!record)
        return;
    OSmemset(record, 0, sizeof *record);
    if (!view)
        return;
    double ew = view->ext[2] - view->ext[0], eh = view->ext[3] - view->ext[1];
    // Height over width, so 200 by 100 gives 0.5; a picture without width gives 1.
    record->aspect = ew != 0 ? std::fabs(eh / ew) : 1.0;
    record->x1 = view->ext[0];
    record->y1 = view->ext[1];
    record->x2 = view->ext[2];
    record->y2 = view->ext[3];
}

void ZV_GET_CGM_BG_COLOR(ZvView *view, CgmColour *colour)
{
    if (!colour)
        return;
    colour->index = -1;
    // White stands when there is no view or picture to ask.
    colour->red = colour->green = colour->blue = 255;
    if (!view || !view->meta || view->currentPicture < 1)
        return;
    const CgmRGB &bg = view->meta->pictures[view->currentPicture - 1].desc.background;
    colour->red = bg.red;
    colour->green = bg.green;
    colour->blue = bg.blue;
}

// ---- Scaling ---------------------------------------------------------------

double ZV_SCALE(ZvView *view, double v, int16_t axis)
{
    // Axis 0 is x and any other value y, unlike in ZV_PERCENT_ZOOM, where 1 is horizontal.
    return view ? _toDev(view, v, axis ? 1 : 0) : 0.0;
}

double ZV_SCALE2CGM(ZvView *view, int16_t d, int16_t axis)
{
    return view ? _toVdc(view, d, axis ? 1 : 0) : 0.0;
}

double ZV_SCALE_DIST(ZvView *view, double length)
{
    if (!view)
        return 0.0;
    double w = view->vis[2] - view->vis[0];
    // A length has no direction, so the sign of a backward visible rectangle is dropped. With 200
    // units visible over a display width of 100, a length of 10 gives 5.
    return w != 0 ? std::fabs(length * view->mapping.width / w) : 0.0;
}

double ZV_SCALE_HEIGHT(ZvView *view, double length)
{
    if (!view)
        return 0.0;
    double h = view->vis[3] - view->vis[1];
    return h != 0 ? std::fabs(length * view->mapping.height / h) : 0.0;
}

static double _byMode(ZvView *view, double w, int32_t mode)
{
    if (!view)
        return 0.0;
    // Mode 0 takes the width in VDC, mode 2 as a fraction of the display width and mode 3 in
    // millimetres.
    switch (mode) {
    case 0: return ZV_SCALE_DIST(view, w);
    case 2: return std::fabs(w * view->mapping.width);
    case 3:
        if (view->metricScale > 0)
            return ZV_SCALE_DIST(view, w / view->metricScale);
        return std::fabs(w * 96.0 / 25.4); // no metric scale: a 96-dpi device
    default: return std::fabs(w); // scaled: the nominal width is one device unit
    }
}

double ZV_SCALE_LINE(ZvView *view, double width)
{
    // The mode given for a null view has no effect, since _byMode answers 0 before looking at it.
    return _byMode(view, width, view ? view->lineMode : 1);
}

double ZV_SCALE_EDGE(ZvView *view, double width)
{
    return _byMode(view, width, view ? view->edgeMode : 1);
}

double ZV_SCALE_MARKER(ZvView *view, double size)
{
    return _byMode(view, size, view ? view->markerMode : 1);
}

// ---- Pictures --------------------------------------------------------------

int32_t ZV_GET_CUR_PICT_NUM(ZvView *view)
{
    return view ? view->currentPicture : 0;
}

int ZV_SET_PICT_NUM(ZvView *view, int32_t number)
{
    // Refused during a parse, since the change would replace the extent and modes the running
    // parse is using.
    if (!view || number < 1 || number > view->pictureCount || view->parsing)
        return 0;
    // Selecting the number already shown also has an effect: it drops the zoom and shows the whole
    // picture again.
    _setPicture(view, number);
    return 1;
}

int ZV_NEXT_PICT(ZvView *view)
{
    // Stops at the last picture with 0 instead of wrapping round, leaving the view and its zoom as
    // they were.
    return view && view->currentPicture < view->pictureCount ? ZV_SET_PICT_NUM(view, view->currentPicture + 1) : 0;
}

int ZV_PREV_PICT(ZvView *view)
{
    return view && view->currentPicture > 1 ? ZV_SET_PICT_NUM(view, view->currentPicture - 1) : 0;
}
