// CGM viewer kit, our own stand-in for the kit the CGM view is written against:
// the records its modules share (points, colours, cell data, the callback slots)
// and the modules themselves. It draws nothing; elements go to the callbacks.
#pragma once

#include <cstddef>
#include <cstdint>

struct MetaFile;
struct ZvView;

// A point or vector in metafile coordinates (VDC) or device units.
struct CgmPoint {
    double x, y;
};

// A resolved colour: the colour index it came from (-1 for a direct colour)
// and red, green, blue scaled to 0..255 through the colour value extent.
struct CgmColour {
    int32_t index;
    uint16_t red, green, blue;
};

// One entry of a cell array's colour list.
struct CgmRGB {
    uint16_t red, green, blue;
};

// The cells of a CELL ARRAY: one index byte per cell into `colours`, rows of
// `rowBytes` bytes (nx cells used), ny rows, first row first as in the file.
struct CgmCellData {
    const uint8_t *cells;
    int32_t rowBytes;
    int32_t reserved;
    const CgmRGB *colours;
    int32_t colourCount;
};

// The display callback table: 175 slots in the version-1 numbering of the
// elements. Slot n of a class: delimiter (class 0) n - 1, control (class 3)
// 69 + n, graphical primitive (class 4) 104 + n, attribute (class 5) 139 + n.
// Descriptor, escape and external elements are consumed by the kit (slots 5 to
// 69 stay unused). A NULL slot means no callback. Every callback gets the kit
// view first; ZV_GET_DISP_INFO gives the installed display record.
typedef void (*ZvProc)(void);
enum { ZV_SLOT_COUNT = 175 };

inline int ZVslot(int elementClass, int id)
{
    switch (elementClass) {
    case 0: return id - 1;
    case 3: return 69 + id;
    case 4: return 104 + id;
    case 5: return 139 + id;
    default: return -1;
    }
}

// Slots the kit calls and the argument lists they are called with.
enum {
    ZV_SLOT_BEGMF = 0,        // (view, const char *name)
    ZV_SLOT_ENDMF = 1,        // (view)
    ZV_SLOT_BEGPIC = 2,       // (view, const char *name)
    ZV_SLOT_BEGPICBODY = 3,   // (view, int32_t picture number)
    ZV_SLOT_ENDPIC = 4,       // (view)
    ZV_SLOT_AUXCOLR = 72,     // (view, const CgmColour *)
    ZV_SLOT_TRANSPARENCY = 73,// (view, int16_t)
    ZV_SLOT_CLIPRECT = 74,    // (view, const double rect[4])
    ZV_SLOT_CLIP = 75,        // (view, int16_t indicator)
    ZV_SLOT_POLYLINE = 105,   // (view, const CgmPoint *, int32_t count)
    ZV_SLOT_DISJTLINE = 106,  // (view, const CgmPoint *, int32_t count)
    ZV_SLOT_MARKER = 107,     // (view, const CgmPoint *, int32_t count)
    ZV_SLOT_TEXT = 108,       // (view, const CgmPoint *pos, int16_t final, const char *text)
    ZV_SLOT_RESTRTEXT = 109,  // (view, const CgmPoint *pos, int16_t final, const char *text, double dx, double dy)
    ZV_SLOT_APNDTEXT = 110,   // (view, int16_t final, const char *text)
    ZV_SLOT_POLYGON = 111,    // (view, const CgmPoint *, int32_t count)
    ZV_SLOT_POLYGONSET = 112, // (view, const CgmPoint *, const int16_t *flags, int32_t count)
    ZV_SLOT_CELLARRAY = 113,  // (view, P, Q, R, int32_t nx, int32_t ny, const CgmCellData *, int32_t, int32_t)
    ZV_SLOT_GDP = 114,        // (view, int32_t id, const CgmPoint *, int32_t count)
    ZV_SLOT_RECT = 115,       // (view, const double rect[4])
    ZV_SLOT_CIRCLE = 116,     // (view, const CgmPoint *centre, double radius)
    ZV_SLOT_ARC3PT = 117,     // (view, const CgmPoint *start, *middle, *end)
    ZV_SLOT_ARC3PTCLOSE = 118,// (view, start, middle, end, int16_t close type)
    ZV_SLOT_ARCCTR = 119,     // (view, const CgmPoint *centre, double sdx, sdy, edx, edy, radius)
    ZV_SLOT_ARCCTRCLOSE = 120,// (as 119, int16_t close type)
    ZV_SLOT_ELLIPSE = 121,    // (view, const CgmPoint *centre, *cdp1, *cdp2)
    ZV_SLOT_ELLIPARC = 122,   // (view, centre, cdp1, cdp2, double sdx, sdy, edx, edy)
    ZV_SLOT_ELLIPARCCLOSE = 123, // (as 122, int16_t close type)
    // Attributes (class 5): int16_t values for indexes, types and enumerations,
    // double for sizes and widths (VDC or scale factor, by the width or size
    // mode), const CgmColour * for colours.
    ZV_SLOT_LINETYPE = 141,
    ZV_SLOT_LINEWIDTH = 142,
    ZV_SLOT_LINECOLR = 143,
    ZV_SLOT_MARKERTYPE = 145,
    ZV_SLOT_MARKERSIZE = 146,
    ZV_SLOT_MARKERCOLR = 147,
    ZV_SLOT_TEXTFONTINDEX = 149,
    ZV_SLOT_CHAREXPAN = 151,
    ZV_SLOT_CHARSPACE = 152,
    ZV_SLOT_TEXTCOLR = 153,
    ZV_SLOT_CHARHEIGHT = 154,
    ZV_SLOT_CHARORI = 155,    // (view, const CgmPoint *up, const CgmPoint *base)
    ZV_SLOT_TEXTPATH = 156,
    ZV_SLOT_TEXTALIGN = 157,  // (view, int16_t h, int16_t v, double, double)
    ZV_SLOT_INTSTYLE = 161,
    ZV_SLOT_FILLCOLR = 162,
    ZV_SLOT_HATCHINDEX = 163,
    ZV_SLOT_PATINDEX = 164,
    ZV_SLOT_EDGETYPE = 166,
    ZV_SLOT_EDGEWIDTH = 167,
    ZV_SLOT_EDGECOLR = 168,
    ZV_SLOT_EDGEVIS = 169,
    ZV_SLOT_FILLREFPT = 170,  // (view, const CgmPoint *)
    ZV_SLOT_PATSIZE = 172,    // (view, const double size[4])
    ZV_SLOT_COLRTABLE = 173,  // (view, int16_t start, int16_t count, int16_t, int16_t)
};

// Callback types of the argument lists above.
typedef void (*ZvProcName)(ZvView *, const char *);
typedef void (*ZvProcVoid)(ZvView *);
typedef void (*ZvProcLong)(ZvView *, int32_t);
typedef void (*ZvProcShort)(ZvView *, int16_t);
typedef void (*ZvProcReal)(ZvView *, double);
typedef void (*ZvProcColour)(ZvView *, const CgmColour *);
typedef void (*ZvProcRect)(ZvView *, const double *);
typedef void (*ZvProcPoints)(ZvView *, const CgmPoint *, int32_t);
typedef void (*ZvProcText)(ZvView *, const CgmPoint *, int16_t, const char *);
typedef void (*ZvProcRestrText)(ZvView *, const CgmPoint *, int16_t, const char *, double, double);
typedef void (*ZvProcAppendText)(ZvView *, int16_t, const char *);
typedef void (*ZvProcPolygonSet)(ZvView *, const CgmPoint *, const int16_t *, int32_t);
typedef void (*ZvProcCellArray)(ZvView *, const CgmPoint *, const CgmPoint *, const CgmPoint *, int32_t,
                                int32_t, const CgmCellData *, int32_t, int32_t);
typedef void (*ZvProcGdp)(ZvView *, int32_t, const CgmPoint *, int32_t);
typedef void (*ZvProcCircle)(ZvView *, const CgmPoint *, double);
typedef void (*ZvProcArc3)(ZvView *, const CgmPoint *, const CgmPoint *, const CgmPoint *);
typedef void (*ZvProcArc3Close)(ZvView *, const CgmPoint *, const CgmPoint *, const CgmPoint *, int16_t);
typedef void (*ZvProcArcCtr)(ZvView *, const CgmPoint *, double, double, double, double, double);
typedef void (*ZvProcArcCtrClose)(ZvView *, const CgmPoint *, double, double, double, double, double, int16_t);
typedef void (*ZvProcEllipse)(ZvView *, const CgmPoint *, const CgmPoint *, const CgmPoint *);
typedef void (*ZvProcEllArc)(ZvView *, const CgmPoint *, const CgmPoint *, const CgmPoint *, double, double,
                             double, double);
typedef void (*ZvProcEllArcClose)(ZvView *, const CgmPoint *, const CgmPoint *, const CgmPoint *, double,
                                  double, double, double, int16_t);
typedef void (*ZvProcVectors)(ZvView *, const CgmPoint *, const CgmPoint *);
typedef void (*ZvProcAlign)(ZvView *, int16_t, int16_t, double, double);
typedef void (*ZvProcPoint)(ZvView *, const CgmPoint *);
typedef void (*ZvProcTable)(ZvView *, int16_t, int16_t, int16_t, int16_t);

// Kit error codes handed to the error procedure.
enum {
    CGM_ERR_DAMAGED = -1, // the data breaks the encoding (a = class, b = id of the element)
    CGM_ERR_MEMORY = -2,  // memory ran out; the element was skipped
    CGM_ERR_FILE = -3,    // the file cannot be read
    CGM_ERR_FORMAT = -4,  // not a metafile the kit can read
};
// The error procedure: (code, a, b, kit view or NULL). The kit calls it
// synchronously, also from inside ZV_CGM_META_PARSE.
typedef void (*CgmErrProc)(int32_t code, int32_t a, int32_t b, ZvView *view);

#include "platform/cgmkit/cgmmeta.h"
#include "platform/cgmkit/cgmview.h"
#include "platform/cgmkit/cgmgeom.h"
#include "platform/cgmkit/cgmstroke.h"
