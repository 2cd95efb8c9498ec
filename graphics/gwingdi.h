// The graphic windows: the graphic frame as an MDI child of the shell, and
// the raster view's window on the drawing layer's image surfaces. They only
// adapt the window system to the frame and view logic (gframe, rview).
#pragma once

#include <windows.h>

#include <cstdint>

#include "graphics/cgmgdi.h"
#include "graphics/cgmvw.h"
#include "graphics/gframe.h"
#include "graphics/rview.h"
#include "winframe/frame.h"
#include "winframe/swin.h"

class Pdraw;
class Pg;

// A decoded image on an image surface of the drawing layer, which takes the
// image over; NULL when none can be made (the image is freed).
RasterImageSurface *GWINmakeImageSurface(Pg *g, ImageBuffer *image);
// The drawing surface that holds such an image (NULL for NULL).
Pdraw *GWINimageDraw(RasterImageSurface *image);

enum { GWIN_KEY_MAX = 31 };    // the longest placement key kept

class Pdraw;
class RasterWindow;
class CgmWindow;
class Pfonts;

// An MDI child holding one graphic view's window: a window with caption,
// system menu, sizing border and maximize box. Its outer size comes from
// AdjustWindowRectEx with its own style, so the client area is the picture's.
class GraphicFrameWindow : public MdiChild, public FrameHost {
public:
    // key: where the frame's placement "x y width height" is kept in the
    // program's section of the INI file ("graphic", "raster", "vector"), or NULL.
    GraphicFrameWindow(Pg *g, MdiFrame *frame, FrameKind kind, FrameNotify notify, void *owner,
                       const char *key = nullptr);
    // Stores the frame's placement under its key, then destroys the view's
    // window before the frame's.
    ~GraphicFrameWindow() override;

    // The frame window (hidden until show), NULL on failure.
    HWND make(const char *title);
    // A raster view's window as the client view; NULL on failure.
    RasterWindow *makeRasterView(RasterNotify notify);
    // A raster view's window that is a detail view of source (New View):
    // it shares the source's picture, and the source marks the part it
    // shows. NULL on failure.
    RasterWindow *makeDetailView(RasterWindow *source, RasterNotify notify);
    // A CGM view's window ("cgm") as the client view; NULL on failure.
    CgmWindow *makeCgmView(Pfonts *fonts, CgmNotify notify);
    // The first time: puts the frame at its stored place and sizes it to its
    // view's preferred size (the caller's, the INI file's or the picture's);
    // then shows it.
    void showPicture();
    // Writes the frame's normal (not maximized) place under its key; false
    // without a key, a window or an INI file.
    bool savePlacement();
    // The client view's window, or NULL.
    HWND viewWindow() const;

    GraphicFrame logic;
    RasterWindow *raster = nullptr;  // the client view's window, owned
    CgmWindow *cgm = nullptr;        // or the CGM view's window, owned
    char placementKey[GWIN_KEY_MAX + 1] = ""; // empty: the placement is not kept

    LRESULT onCommand(Pmsg m) override;
    LRESULT onGetMinMaxInfo(Pmsg m) override;
    LRESULT onMdiActivate(Pmsg m) override;
    LRESULT onPaint(Pmsg m) override;
    LRESULT onSetFocus(Pmsg m) override;       // the view takes the focus
    LRESULT onSize(Pmsg m) override;
    LRESULT onSysCommand(Pmsg m) override;
    // The main frame's activation goes on to the view.
    int frameActivated(int flag) override;

    // FrameHost
    void parentClient(int32_t *width, int32_t *height) override;
    void ownClient(int32_t *width, int32_t *height) override;
    void borders(int32_t *extraWidth, int32_t *extraHeight) override;
    int32_t minimumWidth() override;
    void move(int32_t x, int32_t y) override;
    void resize(int32_t width, int32_t height) override;
    void invalidate() override;
    void enableItem(int32_t id, bool enabled) override;
    void checkItem(int32_t id, bool checked) override;
    void resizeView(int32_t width, int32_t height) override;
    void resetViewOrigin() override;
};

// The raster view's window: a scrolling view whose size, paint, button and
// scroll events drive the view, and whose surface draws the view's image.
class RasterWindow : public GraphicSwin, public RasterDisplay {
public:
    // Makes the window as parent's client view.
    RasterWindow(Pg *g, Pwin *parent, RasterNotify notify);
    // Lets the details go (their marks erased) before the surface goes.
    ~RasterWindow() override;

    // Loads the picture file; the default size comes from the last graphic
    // window's placement, under "raster" in the program's section of its
    // INI file. What RasterView::load returns.
    int32_t load(const char *path, int32_t width, int32_t height);
    // The same, then the image the procedure delivers (RasterView::loadFromProc).
    bool loadFromProc(RasterImageProc proc, void *data, const char *path);
    // The window's activation is the palette hand-over: an active view
    // draws with its picture's palette (palette displays) and is repainted.
    void setActive(int flag) override;

    RasterView view;
    Pdraw *surface = nullptr;        // the window's drawing surface

    // RasterDisplay
    void copy(RasterImageSurface *image, int32_t sx, int32_t sy, int32_t width, int32_t height, int32_t dx,
              int32_t dy) override;
    void stretch(RasterImageSurface *image, int32_t sx, int32_t sy, int32_t sw, int32_t sh, int32_t dx, int32_t dy,
                 int32_t dw, int32_t dh) override;
    void focusRect(int32_t x, int32_t y, int32_t width, int32_t height) override;
    void invalidate() override;
    void refreshColors() override;
    RasterImageSurface *makeImageSurface(ImageBuffer *image) override;
    bool usePalette(bool flag, bool repaint) override;

private:
    // The INI file and section the placement defaults are read from (NULL when there is no file).
    const char *_iniFile();
    const char *_section();
};
