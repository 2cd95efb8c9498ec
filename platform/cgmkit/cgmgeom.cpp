// Geometry helpers of the CGM viewer kit: ellipses and elliptical arcs as
// point lists, the circle through three points, angles and arc direction.
#include "platform/cgmkit/cgmgeom.h"

#include <cmath>

#include "core/os.h"

// Turns ellipses and elliptical arcs, given by a centre and two conjugate half diameters, into
// point lists, and answers small questions about circles, angles and rounding. The list builders
// share one path: the step count comes from the longer half diameter and the precision, directions
// become curve parameters, and one sampler allocates and fills the array. The caller owns that
// array and must release it through the matching free function. Nothing is kept between calls.
static const double _PI = 3.14159265358979323846;

// Points on a full turn for the precision: the chord's distance from the
// curve stays below it.
static int32_t _turnPoints(double radius, double precision)
{
    // Written as negated comparisons so that NaN also lands here.
    if (!(radius > 0) || !(precision > 0) || precision >= radius)
        return 16;
    // A chord spanning angle s lies r * (1 - cos(s / 2)) from the arc at its middle; this solves
    // for s. Radius 100 and precision 0.5 give a step of about 0.2 and so 32 points.
    double step = 2 * std::acos(1 - precision / radius);
    // The step becomes 0 when precision / radius is too small to change 1 in a double; the maximum
    // count then replaces a division by zero.
    double n = step > 0 ? std::ceil(2 * _PI / step) : 2048;
    if (!(n >= 16))
        n = 16;
    if (n > 2048)
        n = 2048;
    return (int32_t)n;
}

static double _radius(const CgmPoint *c, const CgmPoint *d1, const CgmPoint *d2)
{
    double r1 = std::hypot(d1->x - c->x, d1->y - c->y), r2 = std::hypot(d2->x - c->x, d2->y - c->y);
    return r1 > r2 ? r1 : r2;
}

// The ellipse's parameter for the point in direction (vx, vy) from the centre.
static double _param(const CgmPoint *c, const CgmPoint *d1, const CgmPoint *d2, double vx, double vy)
{
    double ax = d1->x - c->x, ay = d1->y - c->y, bx = d2->x - c->x, by = d2->y - c->y;
    double det = ax * by - bx * ay;
    // Parallel or zero half diameters span no plane, so the plain angle stands in.
    if (det == 0)
        return std::atan2(vy, vx);
    // Solves (vx, vy) = u * a + w * b; the vector's length cancels in atan2. With a = (4, 0), b =
    // (0, 2) and direction (1, 1), u = 0.25 and w = 0.5 give about 63 degrees, not 45.
    double u = (by * vx - bx * vy) / det, w = (-ay * vx + ax * vy) / det;
    return std::atan2(w, u);
}

// Samples n equal steps, hence n + 1 points, both ends included; parameter 0 falls on d1 and a
// quarter turn on d2. `extra` reserves unfilled slots that the count leaves out.
static CgmPoint *_arc(const CgmPoint *c, const CgmPoint *d1, const CgmPoint *d2, double t0, double sweep,
                      int32_t n, int32_t extra, int32_t *count)
{
    *count = 0;
    CgmPoint *p = (CgmPoint *)OSmalloc(sizeof(CgmPoint) * (size_t)(n + 1 + extra));
    if (!p) {
        OSfree(p); // the heap counter counts failed allocations too
        return nullptr;
    }
    double ax = d1->x - c->x, ay = d1->y - c->y, bx = d2->x - c->x, by = d2->y - c->y;
    for (int32_t k = 0; k <= n; k++) {
        double t = t0 + sweep * k / n;
        p[k].x = c->x + ax * std::cos(t) + bx * std::sin(t);
        p[k].y = c->y + ay * std::cos(t) + by * std::sin(t);
    }
    *count = n + 1;
    return p;
}

CgmPoint *CONV_ELL2PGON_PREC(const CgmPoint *c, const CgmPoint *d1, const CgmPoint *d2, int32_t *count,
                             double precision)
{
    int32_t dummy;
    if (!count)
        count = &dummy;
    *count = 0;
    if (!c || !d1 || !d2)
        return nullptr;
    int32_t n = _turnPoints(_radius(c, d1, d2), precision);
    CgmPoint *p = _arc(c, d1, d2, 0, 2 * _PI, n, 0, count);
    if (p)
        *count = n; // the closing point is left to the polygon
    return p;
}

// Takes s and e as vectors from the centre and returns a sweep above 0 and up to a full turn. From
// 170 to -170 degrees the difference -340 becomes 20; equal directions yield the whole ellipse.
static double _sweep(const CgmPoint *c, const CgmPoint *d1, const CgmPoint *d2, const CgmPoint *s,
                     const CgmPoint *e, double *t0)
{
    *t0 = _param(c, d1, d2, s->x, s->y);
    double t1 = _param(c, d1, d2, e->x, e->y);
    double sw = t1 - *t0;
    while (sw <= 0)
        sw += 2 * _PI;
    while (sw > 2 * _PI)
        sw -= 2 * _PI;
    return sw;
}

CgmPoint *CONV_ELLARC2PGON(const CgmPoint *c, const CgmPoint *d1, const CgmPoint *d2, const CgmPoint *start,
                           const CgmPoint *end, double precision, int32_t *count)
{
    int32_t dummy;
    if (!count)
        count = &dummy;
    *count = 0;
    if (!c || !d1 || !d2 || !start || !end)
        return nullptr;
    double t0, sw = _sweep(c, d1, d2, start, end, &t0);
    // The arc gets its share of the full turn's steps: a quarter of 32 makes 8 steps and 9 points.
    int32_t n = (int32_t)std::ceil(_turnPoints(_radius(c, d1, d2), precision) * sw / (2 * _PI));
    if (n < 2)
        n = 2;
    return _arc(c, d1, d2, t0, sw, n, 0, count);
}

CgmPoint *CONV_ELLARCCL2PGON(const CgmPoint *c, const CgmPoint *d1, const CgmPoint *d2, const CgmPoint *start,
                             const CgmPoint *end, int16_t closeType, double precision, int32_t *count)
{
    int32_t dummy;
    if (!count)
        count = &dummy;
    *count = 0;
    if (!c || !d1 || !d2 || !start || !end)
        return nullptr;
    double t0, sw = _sweep(c, d1, d2, start, end, &t0);
    int32_t n = (int32_t)std::ceil(_turnPoints(_radius(c, d1, d2), precision) * sw / (2 * _PI));
    if (n < 2)
        n = 2;
    // The one extra slot is what makes appending the centre below possible without reallocating.
    CgmPoint *p = _arc(c, d1, d2, t0, sw, n, 1, count);
    if (p && closeType == 0)
        p[(*count)++] = *c; // a pie closes through the centre; a chord closes by itself
    return p;
}

void CONV_FREEPTS(CgmPoint *points)
{
    if (points)
        OSfree(points);
}

int GET_CENTER_ARC(const double *x, const double *y, double *cx, double *cy, double *r)
{
    double ox = 0, oy = 0, rr = 0;
    int result = 1;
    if (x && y) {
        // Four times the signed area of the triangle, so it nears 0 as the points line up.
        double d = 2 * (x[0] * (y[1] - y[2]) + x[1] * (y[2] - y[0]) + x[2] * (y[0] - y[1]));
        double span = std::fabs(x[0] - x[1]) + std::fabs(x[1] - x[2]) + std::fabs(y[0] - y[1]) +
                      std::fabs(y[1] - y[2]);
        // Scaling the limit by span squared makes the test independent of the drawing's units;
        // coincident points fail it too.
        if (std::fabs(d) > 1e-12 * span * span && span > 0) {
            double s0 = x[0] * x[0] + y[0] * y[0], s1 = x[1] * x[1] + y[1] * y[1], s2 = x[2] * x[2] + y[2] * y[2];
            // For (0, 0), (4, 0), (0, 2), d is 16 and the centre comes out as (2, 1).
            ox = (s0 * (y[1] - y[2]) + s1 * (y[2] - y[0]) + s2 * (y[0] - y[1])) / d;
            oy = (s0 * (x[2] - x[1]) + s1 * (x[0] - x[2]) + s2 * (x[1] - x[0])) / d;
            rr = std::hypot(x[0] - ox, y[0] - oy);
            result = 0;
        }
    }
    if (cx) *cx = ox;
    if (cy) *cy = oy;
    if (r) *r = rr;
    return result;
}

double GET_ANGLE(double x0, double y0, double x, double y)
{
    double dx = x - x0, dy = y - y0;
    if (dx == 0 && dy == 0)
        return 0;
    double a = std::atan2(dy, dx);
    return a < 0 ? a + 2 * _PI : a;
}

double GET_ANGLE2(double cx, double cy, double x, double y)
{
    return GET_ANGLE(cx, cy, x, y);
}

int CLOCKWISE_ARC(int32_t a1, int32_t a2, int32_t a3, double unitsPerDegree)
{
    int64_t full = (int64_t)std::llround(360.0 * (unitsPerDegree > 0 ? unitsPerDegree : 1.0));
    if (full <= 0)
        full = 360;
    // Offsets from a1 are folded into 0 to full - 1, the second modulo handling negatives; 64 bits
    // keep the subtraction from overflowing. In whole degrees, 350, 10, 30 gives 20 and 40, so the
    // result is 0.
    int64_t d2 = (((int64_t)a2 - a1) % full + full) % full;
    int64_t d3 = (((int64_t)a3 - a1) % full + full) % full;
    // Going the way the angles grow meets the middle point before the end.
    return d2 <= d3 ? 0 : 1;
}

int32_t ROUND(double v)
{
    if (!(v == v))
        return 0;
    // Negatives are mirrored so that -2.5 becomes -3, where a bare floor(v + 0.5) would give -2.
    double r = v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5);
    // Clamping must precede the cast, which is undefined for values outside the 32-bit range.
    if (r > 2147483647.0)
        return 2147483647;
    if (r < -2147483648.0)
        return INT32_MIN;
    return (int32_t)r;
}
