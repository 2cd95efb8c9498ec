// Geometry helpers of the CGM viewer kit: ellipses and elliptical arcs turned
// into point lists, centres and angles of arcs, arc direction and rounding.
// Pure arithmetic on the caller's values; no drawing and no kit state.
#pragma once

#include "platform/cgmkit/cgmkit.h"

// A closed polygon approximating the ellipse of centre c and conjugate
// diameter end points d1, d2, no point further than `precision` (in the
// points' units) from the curve, between 16 and 2048 points. The list comes
// from OSmalloc; free it with CONV_FREEPTS. NULL (count 0) when memory runs out.
CgmPoint *CONV_ELL2PGON_PREC(const CgmPoint *c, const CgmPoint *d1, const CgmPoint *d2, int32_t *count,
                             double precision);
// The open arc of that ellipse from the start vector to the end vector
// (counter-clockwise in the points' axes, from d1 towards d2).
CgmPoint *CONV_ELLARC2PGON(const CgmPoint *c, const CgmPoint *d1, const CgmPoint *d2, const CgmPoint *start,
                           const CgmPoint *end, double precision, int32_t *count);
// The same arc closed: close type 0 pie (through the centre), 1 chord.
CgmPoint *CONV_ELLARCCL2PGON(const CgmPoint *c, const CgmPoint *d1, const CgmPoint *d2, const CgmPoint *start,
                             const CgmPoint *end, int16_t closeType, double precision, int32_t *count);
void CONV_FREEPTS(CgmPoint *points);
// The circle through three points (x[i], y[i]): 0 with its centre and radius,
// 1 when the points lie on one line (outputs 0).
int GET_CENTER_ARC(const double *x, const double *y, double *cx, double *cy, double *r);
// The angle of the vector from (x0, y0) to (x, y) in radians, 0 to 2 pi,
// counter-clockwise in the axes of the values; 0 for a null vector.
double GET_ANGLE(double x0, double y0, double x, double y);
// The angle of point (x, y) about the centre (cx, cy), as GET_ANGLE.
double GET_ANGLE2(double cx, double cy, double x, double y);
// Non-zero when the arc from angle a1 through a2 to a3 turns clockwise
// (against the direction in which the angles grow); `unitsPerDegree` gives
// the scale of the angles (64.0 for 1/64 degree).
int CLOCKWISE_ARC(int32_t a1, int32_t a2, int32_t a3, double unitsPerDegree);
// The nearest integer, halves away from zero, clamped to the 32-bit range.
int32_t ROUND(double v);
