// CGM view: one CGM metafile shown through the CGM viewer kit, either in a
// graphic window (zoom, scrolling, rubber band, picture steps, detail
// windows marked in their source) or drawn inline on another surface and
// printed. The kit parses; the display driver (cgmdrv.h) draws. The window
// and its surface are reached through small interfaces (gview.h, cgmsurf.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "graphics/cgmsurf.h"
#include "graphics/gview.h"
#include "platform/cgmkit/cgmkit.h"

class CgmView;
class Pcolors;

// Error reported when the kit runs out of memory while drawing ("Out of memory
// for %s" with the file name).
enum { CGMVIEW_ERR_MEMORY = 6006 };
// Error reported when a picture's data is damaged (the element's class and id).
enum { CGMVIEW_ERR_DAMAGED = 6101 };

// Results of CgmView::load.
enum { CGMVIEW_NO_KIT_VIEW = -1, CGMVIEW_NO_FILE = -2, CGMVIEW_NOT_CGM = -3, CGMVIEW_NO_MEMORY = -4 };

// Display flags.
enum {
    CGMDISP_DRAWN = 0x1,    // a parse has ended since the picture was loaded
    CGMDISP_MARKED = 0x2,   // this child display's region is drawn in its parent
    CGMDISP_PAINTING = 0x4,
    CGMDISP_RELEASE = 0x10, // the kit ran out of memory: release after the parse
    CGMDISP_PRINTING = 0x80
};

// Notify codes (view, code, a, b, c, d).
enum {
    CGMVIEW_NOTIFY_CLICK = 0,   // x, y, 1, 1: a band under 5 pixels ended
    CGMVIEW_NOTIFY_REGION = 1,  // x, y, width, height of a band
    CGMVIEW_NOTIFY_PICTURE = 2, // current picture, picture count
    CGMVIEW_NOTIFY_ZOOM = 3,    // magnification x 100, 3000, 100
    CGMVIEW_NOTIFY_GONE = 4     // a paint found the picture released
};
typedef void (*CgmNotify)(CgmView *view, int32_t code, int32_t a, int32_t b, int32_t c, int32_t d);

// Zoom limit (magnification) above which zooming in and the band are refused.
#define CGMVIEW_MAX_MAG 30.0

// Event kinds and scroll codes as the window hands them over.
enum { CGMVIEW_EVENT_SIZE = 0, CGMVIEW_EVENT_PAINT = 1, CGMVIEW_EVENT_MOUSE = 2 };
enum {
    CGMVIEW_SCROLL_THUMB = 0,
    CGMVIEW_SCROLL_PAGE_BACK = 1,
    CGMVIEW_SCROLL_PAGE_FORWARD = 2,
    CGMVIEW_SCROLL_LINE_BACK = 3,
    CGMVIEW_SCROLL_LINE_FORWARD = 4,
    CGMVIEW_SCROLL_TRACK = 5
};

// The current text attributes, copied into every text run.
struct TextAttributes {
    int32_t fontIndex;       // 1 = first font of the font list
    Pcolorref colour;
    int32_t hAlign, vAlign;  // 0 normal; horizontal 1 left, 2 centre, 3 right; vertical 1 top .. 5 bottom
    double charHeight;       // device pixels
    double expansion, spacing;
    int32_t path;            // 0 right, 1 left, 2 up, 3 down
    double upX, upY, baseX, baseY;
};

// One piece of a text element, collected until its final piece.
struct TextRun {
    TextAttributes attributes;
    bool positioned;   // TEXT or RESTRICTED TEXT; APPEND TEXT continues the previous run
    int32_t x, y;      // start in device pixels; after drawing, where it ended
    std::string text;
    std::string fontName;
    int32_t pixelHeight;
};

// The loaded picture, shared by a source view and its child displays; the
// last holder frees it (so a child outlives its source).
struct PictureData {
    ~PictureData();
    int32_t width = 0, height = 0; // the picture box in pixels
    MetaFile *metafile = nullptr;
    Pcolors *colours = nullptr;
    bool hasBackground = false;
    Pcolorref background = 0;
    bool fontListRead = false;
    std::vector<std::string> fontNames; // lower case, font index n at n - 1
    bool deviceFonts = true;            // false: the INI key "font" asked for stroke text
    std::string fileName;
};

// The record installed into the kit as the display of a view. Attributes
// persist across elements and pictures. Invariant: `kitView` is NULL exactly
// when nothing is loaded, and then `picture` is NULL too (a load that failed
// on a missing file keeps the picture until the next release).
struct CgmDisplay {
    CgmView *view = nullptr;
    ZvView *kitView = nullptr;
    int16_t driverId = 0;
    CgmSurface *surface = nullptr; // where the driver draws now
    bool window = false;           // the view has a window
    int32_t originX = 0, originY = 0;
    std::vector<TextRun> textRuns;
    int32_t textLength = 0;
    int32_t lineType = 0, lineWidth = 0;
    Pcolorref lineColour = 0;
    int32_t edgeType = 0, edgeWidth = 0;
    Pcolorref edgeColour = 0;
    bool edgeVisible = false;
    bool interiorEmpty = false, interiorHollow = false, interiorHatch = false;
    Pcolorref fillColour = 0;
    int32_t hatchIndex = 0;
    TextAttributes text = {};
    int32_t markerType = 0;
    Pcolorref markerColour = 0;
    int32_t markerSize = 0;
    double clipRect[4] = {};
    double vdcExtent[4] = {};
    double drawBounds[4] = {};
    bool clipIndicator = false;
    uint16_t flags = 0;
    int32_t markRect[4] = {};
    int32_t bandRect[4] = {};
    std::shared_ptr<PictureData> picture;
};

class CgmView : public GraphicView {
public:
    // A window view: host is the window, surface its drawing surface (not owned).
    CgmView(GraphicHost *host, CgmSurface *surface, CgmNotify notify, int32_t vbarWidth, int32_t hbarHeight);
    // An inline view without window; drawInline and print give the surface.
    CgmView();
    ~CgmView() override;

    void getSizeLimits(int32_t *minWidth, int32_t *minHeight, int32_t *maxWidth, int32_t *maxHeight) override;

    // Loads a metafile: 0, or CGMVIEW_NO_KIT_VIEW, CGMVIEW_NO_FILE,
    // CGMVIEW_NOT_CGM (also a VDC extent without height or width),
    // CGMVIEW_NO_MEMORY. width, height 0: the 350-pixel default box. The
    // default size is taken as loadDefaults does (iniFile, section may be NULL).
    int32_t load(const char *fileName, int32_t width, int32_t height, const char *iniFile = nullptr,
                 const char *section = nullptr);
    // Releases the picture (a child display only its own kit view).
    void releasePicture();
    void releaseChildDisplay();

    // ---- Window ----------------------------------------------------------------
    void onEvent(int kind, int32_t x, int32_t y, int32_t width, int32_t height, int detail);
    void onScroll(int axis, int32_t code, int32_t position);
    void paint(int32_t x, int32_t y, int32_t width, int32_t height);
    void rubberBand(int32_t x, int32_t y, int phase); // +1 press, 0 drag, -1 release
    void onSize(int32_t width, int32_t height);
    void redraw();
    int32_t currentPicture();
    int32_t pictureCount();
    double magnification();
    void toMetafile(int32_t x, int32_t y, double *X, double *Y);

    // ---- Navigation (cgmnav.cpp) ----------------------------------------------
    void visibleBand(int axis, double *from, double *to); // 0 vertical, 1 horizontal
    void updateScrollBars();
    void zoomBy(double factor);
    void zoomToRegion(int32_t x, int32_t y, int32_t width, int32_t height);
    void zoomChildToRegion(int32_t x, int32_t y, int32_t width, int32_t height);
    void resetZoom();
    void unzoomAll();
    void balanceAspect();
    void afterChange();
    void nextPicture();
    void previousPicture();
    void firstPicture();
    // Makes this fresh window view a detail of source's picture: 0, or -1
    // when the kit's child view cannot be made.
    int32_t attachToSource(CgmView *source);
    void markInParent();
    void unmarkInParent();
    void markChildren();
    void clearChildMarks();

    // ---- Inline and print ----------------------------------------------------
    // The picture's height at that width, drawn on target (NULL: measured);
    // 0 when nothing is loaded, -1 when the first parse fails.
    int32_t fitInline(CgmSurface *target, int32_t x, int32_t y, int32_t width, int32_t height);
    int32_t drawInline(CgmSurface *target, int32_t x, int32_t y, int32_t width, int32_t availableHeight,
                       int32_t clipX, int32_t clipY, int32_t clipWidth, int32_t clipHeight);
    // Prints at (x, y) in points, width in points; height in points in and
    // out. job NULL or y < 0: measures only. 0, or -1.
    int32_t print(CgmPrintJob *job, int32_t x, int32_t y, int32_t width, int32_t *height);
    // Parses the current picture into the display (rect: VDC hint or NULL).
    int parse(const double *rect);

    // The kit's error procedure (installed at load): memory and damaged data
    // while parsing release the picture after the parse (errors 6006, 6101).
    static void onKitError(int32_t code, int32_t a, int32_t b, ZvView *view);

    CgmDisplay *display;
    CgmSurface *surface;   // the window's surface, NULL for an inline view
    CgmNotify notify;
    void *owner;
    bool hasWindow;
    int32_t band[4];       // rubber band being dragged, all -1 when none

private:
    void _readSettings();
    void _fitDisplayToWindow(int32_t width, int32_t height);
    int32_t _printInline(CgmPrintJob *job, int32_t x, int32_t y, int32_t width, int32_t *height);
    int32_t _printWindow(CgmPrintJob *job, int32_t x, int32_t y, int32_t width, int32_t *height);
    void _pageVertical(bool forward, int32_t *position);
    void _pageHorizontal(bool forward, int32_t *position);
    void _thumb(int axis, int32_t position);
};

// Converts a double to a device coordinate: truncated, held within +-1e9 (NaN: 0).
int32_t CGMtrunc(double v);
// The same held within the 16 bits of the kit's device arguments.
int16_t CGMclamp16(double v);
