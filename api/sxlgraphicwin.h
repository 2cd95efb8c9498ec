// Graphic windows: the _SXLGRAPHIC handle of the interface (a raster or CGM
// picture in a graphic frame of the main frame, or in a window of the
// application), and the handlers of the inline types "qor-raster" and
// "qor-vector", which open an element's picture in a frame of its own. The
// frames and views are reached through the small classes below, which the
// window side makes (api/sxlgraphicwin_win32.cpp); the portable build has none.
#pragma once

#include <cstdint>

#include "api/sxl.h"

struct _SXLEXREF;
struct _SXLGRAPHIC;
struct ImageBuffer;

enum { SXL_GRAPHIC_NAME_SIZE = 260 }; // MAX_PATH

// Frame events (as the frame reports them, each with a 32-bit value).
enum {
    SXL_GFRAME_CLOSE = 0,
    SXL_GFRAME_PRINT = 1,   // value: the printer option
    SXL_GFRAME_HELP = 2,    // value: the topic
    SXL_GFRAME_DETAIL = 3,  // value 1: a region opens a detail window
    SXL_GFRAME_APP = 4,     // value for application slot 4
    SXL_GFRAME_RESET = 5,
    SXL_GFRAME_FIRST = 6,
    SXL_GFRAME_PREVIOUS = 7,
    SXL_GFRAME_NEXT = 8,
    SXL_GFRAME_ZOOM = 9     // value: percent
};
// View events: raster 0 press (x, y), 1 region (x, y, width, height), 2 zoom
// (current, largest, smallest); vector 0 click, 1 region, 2 picture (current,
// count), 3 zoom (current, largest, smallest).
enum { SXL_GVIEW_PRESS = 0, SXL_GVIEW_REGION = 1, SXL_GVIEW_PICTURE = 2 };
inline int _SXLgraphicZoomEvent(int kind) { return kind == 0 ? 2 : 3; }

typedef void (*SxlGraphicFrameFn)(intptr_t data, int16_t event, int32_t value);
typedef void (*SxlGraphicViewFn)(intptr_t data, int16_t event, int32_t a, int32_t b, int32_t c, int32_t d);
// What a read procedure delivers for a name: a decoded image the view takes
// over, or NULL.
typedef ImageBuffer *(*SxlGraphicReadFn)(intptr_t data, const char *name);

// A graphic view's window (raster kind 0 or CGM kind 1).
class SxlGraphicPane {
public:
    virtual ~SxlGraphicPane() {}
    virtual HWND window() = 0;
    // The view's load result: 0; raster -1 unreadable, -4 no surface; CGM -2
    // missing file, other values below 0 unreadable.
    virtual int32_t load(const char *path, int32_t width, int32_t height) = 0;
    // Raster only: the file, then the image the procedure delivers; false when neither gave one.
    virtual bool loadFromProc(SxlGraphicReadFn proc, intptr_t data, const char *path) = 0;
    // Raster only: the picture's size; false for a CGM view.
    virtual bool pictureSize(int32_t *width, int32_t *height) = 0;
    virtual void zoomBy(double factor) = 0;
    virtual void zoomToRegion(int32_t x, int32_t y, int32_t width, int32_t height) = 0;
    virtual void resetZoom() = 0;
    virtual void redraw() = 0;
    // CGM only: picture steps.
    virtual void firstPicture() = 0;
    virtual void previousPicture() = 0;
    virtual void nextPicture() = 0;
    // Shows the same picture as source (a detail of it); false when it cannot.
    virtual bool attachToSource(SxlGraphicPane *source) = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual void setActive(int flag) = 0;
    virtual void removeScrollBars() = 0;
    // What the print job takes as the view (the CGM view; NULL for raster).
    virtual void *printObject() = 0;
};

// A graphic frame window of the main frame.
class SxlGraphicFrame {
public:
    virtual ~SxlGraphicFrame() {}
    virtual HWND window() = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual void toTop() = 0;
    virtual void toBottom() = 0;
    virtual void setTitle(const char *title) = 0;
    virtual void enableZoomIn(bool flag) = 0;
    virtual void enableZoomOut(bool flag) = 0;
    virtual void updatePictureMenu(int32_t current, int32_t count) = 0;
    // Raster frames: sized to the picture.
    virtual void fitToView() = 0;
    // From now on closing the window calls fn(data) instead.
    virtual void setCloseCallback(void (*fn)(intptr_t), intptr_t data) = 0;
    // The data the frame's events come with from now on.
    virtual void setEventData(intptr_t data) = 0;
};

// The window side's makers; NULL when they cannot (always in the portable build).
class SxlGraphicWindows {
public:
    virtual ~SxlGraphicWindows() {}
    // key "graphic", "raster" or "vector"; flags 8: the vector menus and bar.
    virtual SxlGraphicFrame *newFrame(_SXLCONTEXT *context, const char *key, const char *title, int flags,
                                      SxlGraphicFrameFn events, intptr_t data) = 0;
    // A view of the kind as the frame's client, or (frame NULL) inside the window.
    virtual SxlGraphicPane *newPane(_SXLCONTEXT *context, int kind, SxlGraphicFrame *frame, HWND inside,
                                    SxlGraphicViewFn events, intptr_t data) = 0;
};
// The platform's makers (NULL in the portable build).
SxlGraphicWindows *SXLGUIgraphicWindows();
// Tests put their own makers in (NULL: the platform's again).
void _SXLsetGraphicWindows(SxlGraphicWindows *windows);

// A graphic callback slot: (graphic, the slot's data, four values).
typedef intptr_t (*SxlGraphicCallback)(_SXLGRAPHIC *graphic, intptr_t data, int32_t a, int32_t b, int32_t c,
                                       int32_t d);
struct SxlGraphicSlot {
    SxlGraphicCallback fn;
    intptr_t data;
};

// A graphic handle. Invariants: `tag` follows the handle rule; at most one of
// the views is set, the one of the kind; `frame` is set only for graphics of
// SXLNEWGRAPHIC, and then its close callback destroys the graphic.
struct _SXLGRAPHIC {
    _SXLCONTEXT *context;
    uint16_t tag[2];
    SxlGraphicPane *rasterView;
    SxlGraphicPane *cgmView;
    SxlGraphicFrame *frame;
    char fileName[SXL_GRAPHIC_NAME_SIZE];
    int16_t defaultWidth, defaultHeight;
    SxlGraphicSlot callbacks[3]; // 0 destroyed, 1 press, 2 region
};

_SXLGRAPHIC *_SXLbuildGraphic(_SXLCONTEXT *context, SxlGraphicFrame *frame, HWND inside, int16_t kind);
void _SXLgraphicEvent(intptr_t graphic, int16_t event, int32_t value);
void _SXLgraphicViewNotify(intptr_t graphic, int16_t event, int32_t a, int32_t b, int32_t c, int32_t d);

// ---- The inline types' handlers ------------------------------------------------------
// The instance a create handler returns (one frame; detail windows are its children).
struct InlineGraphic {
    SxlGraphicFrame *frame;
    Eid element;
    _SXLVIEW *view;
    _SXLEXREF *exref;   // NULL once gone, and in detail windows
    char *argText;      // shared with the detail windows; the top instance frees it
    int16_t kind;       // 0 raster, 1 vector
    int16_t detailViews; // bit 0: a region opens a detail window
    SxlGraphicPane *graphicView;
    InlineGraphic *children; // detail windows opened from this one
    InlineGraphic *next;     // the next detail window of the parent
    InlineGraphic *parent;
};

// Error numbers of the handlers.
enum {
    SXL_ERR_GRAPHIC_MEMORY = 4006,  // the picture cannot be held (path)
    SXL_ERR_ATTRIBUTE_MISSING = 4253, // an attribute the script needs (name)
    SXL_ERR_GRAPHIC_LOAD = 4254     // the picture cannot be read (path)
};

intptr_t _SXLgraphicCreate(_SXLVIEW *view, intptr_t data, _SXLEXREF *exref, Eid element, const char *argument);
intptr_t _SXLgraphicActivate(_SXLVIEW *view, intptr_t instance, _SXLEXREF *exref, Eid element);
intptr_t _SXLgraphicClose(_SXLVIEW *view, intptr_t instance, _SXLEXREF *exref, Eid element);
void _SXLgraphicShowHide(_SXLCONTEXT *context, intptr_t instance, uint8_t flag);
void _SXLgraphicFrameEvent(intptr_t instance, int16_t event, int32_t value);
void _SXLgraphicViewEvent(intptr_t instance, int16_t event, int32_t a, int32_t b, int32_t c, int32_t d);
void _SXLgraphicFrameClosed(intptr_t instance);
// The frame title of a vector picture: the title alone for picture 0 or
// less, else "%s (%d/%d)" (into out, size bytes).
const char *_SXLpictureTitle(const char *title, int32_t current, int32_t count, char *out, int size);

extern "C" {
// A graphic in a new frame of the main frame (title NULL: message 315), kind
// 0 raster, 1 CGM (2 refused; others: no view); the frame is shown by
// SXLMAPGRAPHIC. NULL with status 2 (no main frame) or when no view is made.
_SXLGRAPHIC *SXLNEWGRAPHIC(_SXLCONTEXT *context, const char *title, int16_t kind);
// A graphic in the record's window (its view made active).
_SXLGRAPHIC *SXLNEWGRAPHICFROMGUI(_SXLCONTEXT *context, const SxlWindowRecord *record, int16_t kind);
_SXLGRAPHIC *SXLNEWGRAPHICFROMWINDOWS(_SXLCONTEXT *context, HWND window, int16_t kind);
// A handle that is not a live graphic is reported (8011).
void SXLDESTROYGRAPHIC(_SXLGRAPHIC *graphic);
// The size a CGM picture is loaded at; -1 for NULL.
int16_t SXLSETDEFAULTGRAPHICGEOMETRY(_SXLGRAPHIC *graphic, int16_t width, int16_t height);
// 0; 2 for a CGM file the view reports missing; -1 for no file, a directory,
// a name of MAX_PATH or more, or a picture the view cannot read.
int16_t SXLLOADGRAPHICFILE(_SXLGRAPHIC *graphic, const char *fileName);
// Raster only: the file, then what the procedure delivers (with data); 0 or -1.
int16_t SXLLOADGRAPHICFILEFROMPROC(_SXLGRAPHIC *graphic, const char *fileName, SxlGraphicReadFn proc,
                                   intptr_t data);
// The raster picture's size (either may be NULL); -1 without a raster view.
int16_t SXLGETGRAPHICDIMENSIONS(_SXLGRAPHIC *graphic, int16_t *width, int16_t *height);
int16_t SXLGRAPHICZOOMTOREGION(_SXLGRAPHIC *graphic, int16_t x, int16_t y, int16_t width, int16_t height);
int16_t SXLGRAPHICZOOM(_SXLGRAPHIC *graphic, double factor);
int16_t SXLGRAPHICZOOMRESET(_SXLGRAPHIC *graphic);
int16_t SXLMAPGRAPHIC(_SXLGRAPHIC *graphic);
int16_t SXLUNMAPGRAPHIC(_SXLGRAPHIC *graphic);
int16_t SXLRAISEGRAPHIC(_SXLGRAPHIC *graphic);
int16_t SXLLOWERGRAPHIC(_SXLGRAPHIC *graphic);
int16_t SXLENABLEGRAPHIC(_SXLGRAPHIC *graphic, int16_t flag);
int16_t SXLREMOVEGRAPHICSCROLLBARS(_SXLGRAPHIC *graphic);
// The record {0, 0, 0, the view's window}, overwritten by the next call; NULL without a view.
const SxlWindowRecord *SXLINQGRAPHICGUI(_SXLGRAPHIC *graphic);
HWND SXLINQGRAPHICHWND(_SXLGRAPHIC *graphic);
} // extern "C"
