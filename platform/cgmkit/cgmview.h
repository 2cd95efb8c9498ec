// Kit views of the CGM viewer kit: one picture of a metafile on a display extent,
// zoom stack, child views, installed callback tables and the parse into them.
// Display records are the caller's opaque pointers; the kit never draws.
#pragma once

#include "platform/cgmkit/cgmkit.h"

// The current display mapping: VDC (the visible rectangle, ZV_GET_EXT_RECT)
// to device units. X = originX + W * (x - x1) / (x2 - x1), taken from the far
// side (originX + W - ...) when flipX; the same for y with flipY.
struct ZvMapping {
    double originX, originY, width, height;
    uint8_t flipX, flipY;
};

struct _ZvDriver {
    const ZvProc *table;
    void *display;
};
enum { ZV_DRIVER_MAX = 8 };

struct ZvView {
    // Read by callers (the kit keeps them current; never write them).
    int32_t zoomDepth;      // zoom levels that ZV_UNZOOM can pop
    int32_t pictureCount;   // pictures of the metafile
    int32_t currentPicture; // 1 = first
    uint8_t flipY;          // the current display is mapped upside down (mapping.flipY)
    ZvMapping mapping;
    // Kit-private.
    MetaFile *meta;
    ZvView *parent, *firstChild, *nextSibling;
    double disp[4];    // display extent as set: left, bottom, right, top
    double ext[4];     // picture VDC extent x1, y1, x2, y2
    double vis[4];     // visible VDC rectangle
    double *zoom;      // stack of visible rectangles, 4 doubles each
    int32_t zoomRoom;
    _ZvDriver drivers[ZV_DRIVER_MAX];
    int16_t curDriver; // 0 = none, else driver id
    bool parsing;
    int32_t lineMode, markerMode, edgeMode; // width and size modes of the current picture
    double metricScale;
};

// A kit view on the metafile, showing its first picture (the visible
// rectangle is the picture's VDC extent) on a display of 0, 0 to 100, 100.
// NULL without a valid metafile or memory.
ZvView *ZV_CREATE(MetaFile *meta);
// A child of the parent on the same metafile and picture, showing what the
// parent shows on the display extent (left, top, right, bottom). NULL on failure.
ZvView *ZV_CREATE_CHILD(ZvView *parent, int16_t left, int16_t top, int16_t right, int16_t bottom);
// Releases a kit view; its children become views without a parent.
void ZV_DESTROY(ZvView *view);
ZvView *ZV_GET_PARENT(ZvView *view);
// The children in order of creation: the first for NULL, NULL after the last.
ZvView *ZV_NEXT_CHILD(ZvView *view, ZvView *previous);
// The same over the children that show the parent's current picture.
ZvView *ZV_NEXT_CUR_CHILD(ZvView *view, ZvView *previous);
// The child's visible region in the parent's device units (ordered corners,
// clamped to 16 bits); non-zero when it overlaps the parent's display.
int ZV_GET_CHILD_RECT(ZvView *child, int16_t *x1, int16_t *y1, int16_t *x2, int16_t *y2);

// Installs a 175-slot callback table (kept, not copied); the driver id (1 and
// up), 0 when the view has no room or no view is given. A child created later
// inherits the parent's drivers.
int16_t ZV_INSTALL_PARSE_DRIVER(ZvView *view, const ZvProc *table);
void ZV_UNINSTALL_PARSE_DRIVER(ZvView *view, int16_t driverId);
// Stores the caller's display record for the driver.
void ZV_INSTALL_DISP(ZvView *view, int16_t driverId, void *display);
// Makes the driver the one ZV_CGM_META_PARSE calls.
void ZV_SET_CUR_DISP(ZvView *view, int16_t driverId);
// The display record of the current driver, NULL when none.
void *ZV_GET_DISP_INFO(ZvView *view);

// Parses the current picture, calling the current driver's callbacks for its
// elements in file order (the rectangle, VDC x1, y1, x2, y2 or NULL, is a hint
// and may be ignored). Non-zero when the picture was parsed to its end;
// 0 without a driver or picture, or when the data is damaged (reported).
int ZV_CGM_META_PARSE(ZvView *view, const double *rect);

// Display extent in device units: read as left, top, right, bottom; set as
// left, bottom, right, top. ZV_SET_DISP_EXT maps the visible rectangle onto
// the new extent; ZV_SET_DISP_EXT_NOZOOM keeps the scale and the VDC under
// every device point, so the visible rectangle follows the new extent.
void ZV_GET_DISP_EXT(ZvView *view, double *a, double *b, double *c, double *d);
void ZV_SET_DISP_EXT(ZvView *view, int16_t driverId, double left, double bottom, double right, double top);
void ZV_SET_DISP_EXT_NOZOOM(ZvView *view, int16_t driverId, double left, double bottom, double right,
                            double top);
// Empties the zoom stack and shows the whole picture with equal scale on both
// axes, its top-left corner at the display's top-left corner.
void ZV_RESET_DISP_EXT(ZvView *view, int16_t driverId);
// Pushes the visible rectangle and shows the given device rectangle on the
// whole display. 0 for an empty rectangle (nothing changes), else 1.
int ZV_ZOOM(ZvView *view, int16_t x, int16_t y, int16_t width, int16_t height);
// Pops one zoom level; 0 when the stack is empty.
int ZV_UNZOOM(ZvView *view);
// Magnification: the larger of the picture's extent over the visible
// rectangle on the two axes (1.0 unzoomed).
double ZV_GET_MAG(ZvView *view);
// Shows the band from..to (fractions of the picture) along the axis (0
// vertical, counted from the display's bottom; 1 horizontal, from its left).
void ZV_PERCENT_ZOOM(ZvView *view, double from, double to, int16_t axis);
// The visible band as fractions of the picture, measured from the display's
// left (axis 1) or top (axis 0), for the visible rectangle's first and second
// corner: on a display mapped upside down the vertical values come as (to, from).
void ZV_GET_VISIBLE_EXT(ZvView *view, double *from, double *to, int16_t axis);
// The visible VDC rectangle x1, y1, x2, y2.
void ZV_GET_EXT_RECT(ZvView *view, double *rect);
// The picture's record: bytes 16 to 23 its height over width, 24 to 55 its VDC extent.
struct ZvCgmExt {
    double unused[2];
    double aspect;
    double x1, y1, x2, y2;
};
void ZV_GET_CGM_EXT(ZvView *view, ZvCgmExt *record);
// BACKGROUND COLOUR of the current picture (white by default).
void ZV_GET_CGM_BG_COLOR(ZvView *view, CgmColour *colour);

// Coordinates and lengths. ZV_SCALE: VDC coordinate to device (axis 0 x, 1 y);
// ZV_SCALE2CGM the reverse; ZV_SCALE_DIST, ZV_SCALE_HEIGHT: VDC length to
// device along x, y; ZV_SCALE_LINE, ZV_SCALE_EDGE, ZV_SCALE_MARKER: a width or
// size in the picture's width or size mode (absolute VDC, scaled from one
// device unit, fractional of the display width, millimetres) to device units.
double ZV_SCALE(ZvView *view, double v, int16_t axis);
double ZV_SCALE2CGM(ZvView *view, int16_t d, int16_t axis);
double ZV_SCALE_DIST(ZvView *view, double length);
double ZV_SCALE_HEIGHT(ZvView *view, double length);
double ZV_SCALE_LINE(ZvView *view, double width);
double ZV_SCALE_EDGE(ZvView *view, double width);
double ZV_SCALE_MARKER(ZvView *view, double size);

// Pictures: the current number; moves (non-zero when the view moved, which
// empties the zoom stack and makes the new picture's extent the visible
// rectangle, mapped onto the display as it stands).
int32_t ZV_GET_CUR_PICT_NUM(ZvView *view);
int ZV_NEXT_PICT(ZvView *view);
int ZV_PREV_PICT(ZvView *view);
int ZV_SET_PICT_NUM(ZvView *view, int32_t number);
