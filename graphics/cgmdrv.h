// CGM display driver: the callbacks through which the CGM viewer kit hands
// each element of a picture to the view. It keeps the drawing attributes in
// the view's display record, maps VDC to device pixels and draws on the
// record's surface; text is collected and drawn by cgmtext.cpp. It never
// changes the metafile.
#pragma once

#include <cstdint>

#include "graphics/cgmvw.h"

// Device coordinates handed to the surface stay inside this guard band
// (window pixels), far inside the 16-bit range of the older device layers:
// lines and polygons are clipped to it, curves beyond it are drawn as
// clipped polygons.
enum { CGMDRV_GUARD = 16000 };

// Polygons of this many points or more are not drawn.
enum { CGMDRV_MAX_POLYGON = 3000 };

namespace CgmDriver {
// The 175-slot callback table, the same for every display (the callbacks
// find their record through ZV_GET_DISP_INFO).
const ZvProc *table();
// Installs the table into the kit view with the display record as its
// display and makes it current; false when the kit has no room.
bool install(ZvView *kitView, CgmDisplay *display);
void beginParse(CgmDisplay *display);
void endParse(CgmDisplay *display);
// VDC points to device points; false (nothing written) when the visible
// rectangle is empty on an axis.
bool toDevice(CgmDisplay *display, CgmDevPoint *out, const CgmPoint *in, int32_t count);
Pcolorref colour(const CgmColour *colour);
void applyClip(CgmDisplay *display);
void clipToBounds(CgmDisplay *display);

// Guard clipping of what reaches the surface.
void polyline(CgmSurface *surface, const CgmDevPoint *points, int32_t count);
void line(CgmSurface *surface, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// Clips a closed polygon to the guard band into out (room for 2 x count + 8);
// the number of points written.
int32_t clipPolygon(const CgmDevPoint *in, int32_t count, CgmDevPoint *out);

// Text (cgmtext.cpp).
void text(CgmDisplay *display, const CgmPoint *position, int16_t final, const char *text);
void appendText(CgmDisplay *display, int16_t final, const char *text);
void drawText(CgmDisplay *display);
void freeTextRuns(CgmDisplay *display);
void loadFontList(CgmDisplay *display);
void textAngles(const TextAttributes *a, double *direction, double *rotation, double *skew);
double strokeScale(const TextAttributes *a);
} // namespace CgmDriver
