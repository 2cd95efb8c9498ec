// Device-free geometry of the drawing surface.
#include "winframe/pgeo.h"

#include <cmath>
#include <cstdlib>

#include "graphics/img.h"

// Computes the numbers behind lines, arcs, brushes, scaled copies and button faces, using only its
// arguments and no shared state. A patterned line is the one job with an order of calls:
// PGEOpatternBegin fills the caller's state, PGEOpatternStep takes the pixels in sequence, and
// PGEOpatternEnd closes an open run. PGEOlineDda can supply those pixels through its callback. For
// arcs, PGEOarcRect orders and checks the rectangle before PGEOarcPoints derives the end points
// from its centre.
uint8_t PGEOlinePattern(int style)
{
    switch (style) {
    case PGEO_LINE_DASH: return 0x0F;
    case PGEO_LINE_DOT: return 0x55;
    // 0x27 has bits 0, 1, 2 and 5 set: three steps drawn, two blank, one drawn, two blank.
    case PGEO_LINE_DASHDOT: return 0x27;
    case PGEO_LINE_DASHDOTDOT: return 0x57;
    default: return 0xFF;
    }
}

void PGEOpatternBegin(PgeoPattern *p, uint8_t pattern, int32_t width, void *sink,
                      void (*moveTo)(void *, int32_t, int32_t), void (*lineTo)(void *, int32_t, int32_t))
{
    p->pattern = pattern;
    p->width = width < 1 ? 1 : width;
    p->started = false;
    p->penDown = false;
    p->counter = 0;
    p->bit = 0;
    p->sink = sink;
    p->moveTo = moveTo;
    p->lineTo = lineTo;
}

void PGEOpatternStep(PgeoPattern *p, int32_t x, int32_t y)
{
    if (!p->started) {
        p->started = true;
        // Starting with a full counter makes the first pixel act at once. With width 3 and pattern
        // 0x55 the pen goes down at pixel 0, the run ends at pixel 3 and the next starts at pixel
        // 6.
        p->counter = p->width; // the first pixel begins bit 0
        p->bit = 0;
    } else {
        p->counter++;
    }
    if (p->counter < p->width) return;
    p->counter = 0;
    if (p->pattern & (1u << p->bit)) {
        // Neighbouring set bits merge into one run: 0x0F with width 2 gives one move at pixel 0
        // and one line to pixel 8.
        if (!p->penDown) {
            p->moveTo(p->sink, x, y);
            p->penDown = true;
        }
    } else if (p->penDown) {
        p->lineTo(p->sink, x, y);
        p->penDown = false;
    }
    p->bit = (p->bit + 1) & 7;
}

void PGEOpatternEnd(PgeoPattern *p, int32_t x, int32_t y)
{
    // A line that ends in a gap draws nothing more: the gap stays open.
    if (p->penDown) p->lineTo(p->sink, x, y);
    p->penDown = false;
    p->started = false;
}

void PGEOlineDda(int32_t x1, int32_t y1, int32_t x2, int32_t y2, void (*pixel)(int32_t, int32_t, void *), void *data)
{
    // The differences are taken in 64 bits because two int32_t coordinates can lie further apart
    // than an int32_t holds.
    int64_t dx = std::llabs((int64_t)x2 - x1), dy = std::llabs((int64_t)y2 - y1);
    int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
    int64_t steps = dx > dy ? dx : dy;
    int64_t err = (dx > dy ? dx : -dy) / 2;
    int32_t x = x1, y = y1;
    for (int64_t i = 0; i < steps; i++) {
        pixel(x, y, data);
        // Both tests use the error from before this step, so x and y can advance together. From
        // (0,0) to (3,1) the error starts at 1 and the pixels are (0,0), (1,0), (2,1). Equal end
        // points give no pixel.
        int64_t e = err;
        if (e > -dx) { err -= dy; x += sx; }
        if (e < dy) { err += dx; y += sy; }
    }
}

// The edges are swapped in the caller's rectangle even when the result is false.
bool PGEOarcRect(PgeoRect *r)
{
    if (r->left > r->right) { int32_t t = r->left; r->left = r->right; r->right = t; }
    if (r->top > r->bottom) { int32_t t = r->top; r->top = r->bottom; r->bottom = t; }
    int64_t w = (int64_t)r->right - r->left, h = (int64_t)r->bottom - r->top;
    return !(w <= 1 || h <= 1 || h > 32766 || w >= 32767);
}

// Gives a point on the ray from the centre, 200 units to the side, not a point on the arc itself.
// Screen y grows downwards, hence the minus: 45 degrees gives the offset (200, -200).
static void _PGEOray(double angle, int32_t cx, int32_t cy, int32_t *x, int32_t *y)
{
    angle = fmod(angle, 360.0);
    // fmod keeps the sign of its argument, so -45 becomes 315 here.
    if (angle < 0) angle += 360.0;
    long whole = lround(angle);
    int32_t ox, oy;
    // Angles that round to 90 or 270 count as vertical, because the tangent grows without bound
    // there and the product would overflow the conversion to int32_t.
    if (whole == 90) { ox = 0; oy = -200; }
    else if (whole == 270) { ox = 0; oy = 200; }
    else {
        double rad = angle / 180 * 3.141592654;
        ox = rad < 1.570796327 || rad > 4.712388981 ? 200 : -200;
        oy = (int32_t)(-ox * tan(rad));
    }
    *x = cx + ox;
    *y = cy + oy;
}

void PGEOarcPoints(const PgeoRect *r, double start, double sweep, int32_t *x1, int32_t *y1, int32_t *x2, int32_t *y2)
{
    if (sweep < 0) {
        // Start 45 with sweep -90.5 becomes start -45 with sweep 90: the fraction is dropped and
        // the old start becomes the end point.
        double whole = fabs(trunc(sweep));
        start -= whole;
        sweep = whole;
    }
    int32_t cx = (int32_t)(((int64_t)r->left + r->right) / 2), cy = (int32_t)(((int64_t)r->top + r->bottom) / 2);
    _PGEOray(start, cx, cy, x1, y1);
    _PGEOray(start + sweep, cx, cy, x2, y2);
}

bool PGEOfillStyle(int style, int *brushStyle, int *hatch)
{
    static const int hatches[7] = {PGEO_HS_HORIZONTAL, PGEO_HS_HORIZONTAL, PGEO_HS_VERTICAL, PGEO_HS_BDIAGONAL,
                                   PGEO_HS_FDIAGONAL, PGEO_HS_CROSS, PGEO_HS_DIAGCROSS};
    if (style < 0 || style > 7) return false;
    // Solid sets only the brush style; *hatch keeps its old value.
    if (style == 7) {
        *brushStyle = PGEO_BS_SOLID;
        return true;
    }
    *brushStyle = PGEO_BS_HATCHED;
    *hatch = hatches[style];
    return true;
}

PgeoRect PGEOvirtualSource(int32_t iw, int32_t ih, int32_t vw, int32_t vh, int32_t sx, int32_t sy, int32_t w, int32_t h)
{
    PgeoRect r{0, 0, 0, 0};
    // Guards the divisions below. With iw 200, vw 100, sx 10 and w 50 the result has left 20 and
    // width 100.
    if (vw <= 0 || vh <= 0) return r;
    r.left = (int32_t)((int64_t)iw * sx / vw);
    r.top = (int32_t)((int64_t)ih * sy / vh);
    r.right = (int32_t)((int64_t)iw * w / vw); // the width
    r.bottom = (int32_t)((int64_t)ih * h / vh); // the height
    return r;
}

void PGEOpaletteEntries(const ImgRgbQuad *colors, PgeoPaletteEntry *entries)
{
    for (int i = 0; i < 256; i++) entries[i] = {colors[i].red, colors[i].green, colors[i].blue, 0};
}

PgeoFace PGEObuttonFace(int32_t bw, int32_t bh, int32_t left, int32_t top, int32_t right, int32_t bottom, int flags)
{
    PgeoFace f{};
    int32_t d = flags & PGEO_BUTTON_FRAMED ? 3 : 2;
    bool picture = bw >= 0;
    // An unframed 16 x 15 picture gives width 19 and height 18, one less than the pixel counts.
    // The button rectangle can only enlarge this.
    f.width = picture ? bw + 2 * d - 1 : 0;
    f.height = picture ? bh + 2 * d - 1 : 0;
    if (f.width < right - left) f.width = right - left;
    if (f.height < bottom - top) f.height = bottom - top;
    // The negative marker must not enter the centring below.
    if (!picture) bw = bh = 0;
    f.y = flags & PGEO_BUTTON_VCENTER ? (f.height - bh + 1) / 2 : d;
    f.x = flags & PGEO_BUTTON_HCENTER ? (f.width - bw + 1) / 2 : d;
    // A pressed face passes this test and the next, so its picture moves by 2 pixels; a deep one
    // moves by 1.
    if (flags & PGEO_BUTTON_PRESSED) { f.x++; f.y++; }
    if (flags & (PGEO_BUTTON_PRESSED | PGEO_BUTTON_DEEP)) { f.x++; f.y++; }
    return f;
}
