// The drawing surface: one device context (a window's, borrowed per
// begin/end; a caller's, such as a printer's; or a memory context holding an
// image) with the pen, brush, clip region, fonts and palette the surface owns,
// so that callers think in colours, styles and shapes. Image surfaces,
// copies between surfaces and pictures are in imgsurf.cpp.
#pragma once

#include <windows.h>

#include <cstdint>

#include "winframe/gdifonts.h"

class Pg;
class Pwin;
class Pfont;
class Pcolors;
struct ImageBuffer;
struct Ppicture;

enum {
    PDRAW_STATUS_KEPT_IMAGE = 90, // createForImage: the surface keeps (and owns) the image
    PDRAW_TEXT_ADVANCES = 256     // characters of a text whose advances drawText keeps on the stack
};

// Invariants: `dc` is valid while `nesting` > 0; a window surface takes it
// from its window at the outermost begin and gives it back at the matching
// end, the other surfaces hold it from construction (nesting 1, `ownsDC`
// for image surfaces, whose memory context they delete). `pen` and `brush`
// are the surface's own and are selected whenever `dc` is; `prevPen` and
// `prevBrush` are what the context held before. Text leaves its font
// selected for the next run (selecting a font into a window's context is
// dear under Wine); `prevFont` is the context's font before the first run,
// non-NULL only while one of the surface's fonts is selected. `keptImage` is non-NULL only
// for a surface made with status 90, which draws it with DIB calls.
class Pdraw {
public:
    PfontSpec uiSpec = {0, 0};
    HFONT uiFont = nullptr;
    Pg *g = nullptr;
    HDC dc = nullptr;
    HRGN clip = nullptr;
    HBITMAP memBitmap = nullptr;   // image surfaces: the device bitmap (or the 1 x 1 one)
    HGDIOBJ prevBitmap = nullptr;
    HPEN pen = nullptr;
    HBRUSH brush = nullptr;
    HGDIOBJ prevPen = nullptr, prevBrush = nullptr;
    HGDIOBJ prevFont = nullptr;
    int32_t nesting = 0;
    Pwin *window = nullptr;
    bool ownsDC = false;
    uint16_t modeWord = 0;
    int32_t width = 0, height = 0;     // image surfaces
    int32_t depth = 0;                 // bits per pixel of the context
    int penStyle = PS_SOLID;
    int32_t penWidth = 1;
    LOGBRUSH brushDesc = {BS_SOLID, 0, 0};
    int rop2 = R2_COPYPEN;
    ImageBuffer *keptImage = nullptr;
    HPALETTE palette = nullptr;
    bool usePalette = false;
    int32_t virtualWidth = 0, virtualHeight = 0;
    COLORREF foreground = 0, background = 0;
    Pfont *font = nullptr;
    bool opaque = true;
    int lineStyle = 0;                 // 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot

    // A window surface: the window's device context is taken per begin/end.
    Pdraw(Pg *g, Pwin *window);
    // A surface on the caller's device context, which it never releases or deletes.
    static Pdraw *createOnDC(Pg *g, HDC dc);
    // An image surface (imgsurf.cpp). *status 0: a device bitmap made from
    // the image (the caller keeps the image); 90: the surface keeps the 8-bit
    // image of an 8-bit display and owns it; 4: no bitmap could be made (the
    // surface has no context and draws nothing). The image's rows must be
    // bottom-up and padded to 32 bits (IMGread row mode 1). model: the
    // surface whose context serves as model, or NULL for the display.
    static Pdraw *createForImage(int *status, Pg *g, ImageBuffer *image, Pdraw *model);
    // A surface to be fed by a caller's image procedure: only initialised,
    // without a context (it draws nothing); the geometry is not used and
    // neither the three out places nor status are written. The pictures a
    // procedure delivers come as images, made into surfaces by createForImage.
    static Pdraw *createFromProc(Pg *g, int32_t x, int32_t y, int32_t width, int32_t height, int32_t depth,
                                 int32_t flags, void **outImage, void **outPalette, int32_t *outSize, int *status);
    // Refilling such a surface from its procedure: false, nothing changes.
    bool refillFromProc(int32_t x, int32_t y, int32_t width, int32_t height, int32_t depth, int32_t flags);
    ~Pdraw();
    Pdraw(const Pdraw &) = delete;
    Pdraw &operator=(const Pdraw &) = delete;

    bool begin();
    void end();
    HDC getDC() const { return dc; }

    // ---- Attributes ------------------------------------------------------------
    void setForeground(const COLORREF *color);   // NULL: black
    void setBackground(const COLORREF *color);   // NULL: window colour on a window surface, else white
    void swapColors();
    void setDrawMode(int mode);                  // 0 copy, 1 exclusive or
    void setLineStyle(int style);
    void setLineWidth(int32_t width);
    void setFillStyle(int style);                // 0-7; others keep the style
    int setOpaque(bool flag);
    int setClipRect(int32_t x, int32_t y, int32_t w, int32_t h); // w or h <= 0: no clipping
    void setModeWord(uint16_t value) { modeWord = value; }
    void setFont(Pfont *f) { font = f; }
    int setUIFont(const PfontSpec *spec);        // NULL: 8 points plain

    // ---- Window surfaces ---------------------------------------------------------
    // (0 width or height: to the client area's right or bottom edge)
    int eraseRect(int32_t x, int32_t y, int32_t w, int32_t h);
    int eraseAll();
    void invalidateRect(int32_t x, int32_t y, int32_t w, int32_t h, bool erase);
    void invalidateAll(bool erase);

    // ---- Drawing (logical units; rectangles left, top, right, bottom) ------------
    // The current font's text with its baseline at y.
    void drawText(const char *text, int32_t length, int32_t x, int32_t y);
    void measureText(Pfont *f, const char *text, int32_t length, int32_t *ascent, int32_t *descent,
                     int32_t *width, int32_t *height);
    void drawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    void drawPolyline(const POINT *points, int32_t count);
    int drawRect(int32_t l, int32_t t, int32_t r, int32_t b);
    int fillRect(int32_t l, int32_t t, int32_t r, int32_t b);
    int drawFocusRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    void invertRect(int32_t l, int32_t t, int32_t r, int32_t b);
    // Selection highlight: the window-colour and highlight-colour pixels trade
    // places, text keeps its pixels; a second call restores the rectangle.
    int highlightRect(int32_t l, int32_t t, int32_t r, int32_t b, bool order);
    int drawEllipse(int32_t l, int32_t t, int32_t r, int32_t b);
    int fillEllipse(int32_t l, int32_t t, int32_t r, int32_t b);
    void drawPolygon(const POINT *points, int32_t count);
    void fillPolygon(const POINT *points, int32_t count);
    int drawArc(int32_t l, int32_t t, int32_t r, int32_t b, double start, double sweep);
    void fillPie(int32_t l, int32_t t, int32_t r, int32_t b, double start, double sweep);
    void drawChord(int32_t l, int32_t t, int32_t r, int32_t b, double start, double sweep);
    void fillChord(int32_t l, int32_t t, int32_t r, int32_t b, double start, double sweep);

    // ---- Colours and selections -------------------------------------------------
    // Accepted for the callers that hand them; no effect.
    void installColors(Pcolors *) {}
    void refreshColors() {}
    // Tells the context that this surface shows a selection.
    void announceSelection();
    // Selection claims are not kept: false, no effect.
    bool claimSelection(void *, void *, void *, intptr_t, intptr_t, int) { return false; }
    void releaseSelection() {}

    // ---- Images and pictures (imgsurf.cpp) ---------------------------------------
    void setVirtualSize(int32_t w, int32_t h);
    // Stores the flag; with repaint on a window surface the window is only
    // invalidated (no erase, no synchronous paint).
    void setUsePalette(bool flag, bool repaint);
    bool drawTextOnPicture(Ppicture *picture, const PfontSpec *spec, const char *text, int32_t length,
                           int32_t l, int32_t t, int32_t r, int32_t b);
    void drawPicture(const Ppicture *picture, int32_t sx, int32_t sy, int32_t x, int32_t y, int32_t w, int32_t h);
    Ppicture *makeButtonPicture(const Ppicture *picture, int flags, const RECT *r);
    void copyFrom(Pdraw *source, int32_t sx, int32_t sy, int32_t dx, int32_t dy, int32_t w, int32_t h);
    void stretchFrom(Pdraw *source, int32_t sx, int32_t sy, int32_t sw, int32_t sh, int32_t dx, int32_t dy,
                     int32_t dw, int32_t dh);
    // The logical palette of the kept image's colours; NULL without one.
    HPALETTE createPalette();
    // 2 without a palette; else selects and realizes it: 1 when no entry
    // was mapped, 0 otherwise.
    int realizePalette(HDC target, HPALETTE *previous);

private:
    Pdraw() = default;
    void _init(Pg *g);
    void _select();
    void _unselect();
    void _makePen();
    void _makeBrush();
    void _blit(Pdraw *source, int32_t sx, int32_t sy, int32_t sw, int32_t sh, int32_t dx, int32_t dy,
               int32_t dw, int32_t dh, bool scaled);
    bool _angles(int32_t l, int32_t t, int32_t r, int32_t b, double start, double sweep, int32_t p[8]);
    // The GDI arc calls: Arc, Pie and Chord take the same arguments.
    typedef BOOL(WINAPI *ArcCall)(HDC, int, int, int, int, int, int, int, int);
    // One arc shape counter-clockwise from start by sweep degrees in the
    // rectangle, drawn by the call with the stock object (NULL_PEN to fill,
    // HOLLOW_BRUSH to outline, -1 neither) selected meanwhile.
    void _arcShape(ArcCall call, int stockObject, int32_t l, int32_t t, int32_t r, int32_t b, double start,
                   double sweep);
};

// Text in a state colour (0, 1 window text; 2 button text; 4 greyed; 8
// highlight text; others keep the context's colour) at (l, t), clipped to
// the rectangle, transparent; nothing without a font or text.
void PdrawStateText(HDC dc, HFONT font, int state, const char *text, int32_t length, int32_t l, int32_t t,
                    int32_t r, int32_t b);

// The system colour of an index (GetSysColor), as the colour table asks for it.
unsigned long PdrawSysColor(int index);
// A colour table for the context's display depth and the system colours; NULL
// when memory is short.
Pcolors *PdrawNewColors(Pg *g);

// The bits per pixel that image surfaces see of a context; tests replace it
// (NULL: GetDeviceCaps).
void PdrawSetDepthSeam(int (*depth)(HDC dc));
int PdrawDepth(HDC dc);

struct ImgDib;
// A BITMAPINFO with room for 256 colours, made from a display bitmap with its
// colour count held to the table's 256 entries (a file's own count may be larger).
struct PdibInfo {
    BITMAPINFOHEADER header;
    RGBQUAD colors[256];
};
void PdrawDibInfo(const ImgDib *dib, PdibInfo *out);
