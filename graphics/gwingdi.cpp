// The graphic windows on the shell's MDI child and scrolling view.
#include "graphics/gwingdi.h"

#include <cstdio>
#include <new>

#include "core/os.h"
#include "core/path.h"
#include "graphics/cgmgdi.h"
#include "graphics/img.h"
#include "winframe/framegeo.h"
#include "winframe/menumgr.h"
#include "winframe/pg.h"
#include "winframe/pdraw.h"
#include "winframe/pmsg.h"

namespace {

// An image surface of the drawing layer as the raster view holds it.
class PdrawImageSurface : public RasterImageSurface {
public:
    // Ownership of draw passes to this object, whose destructor deletes it, so a caller must not
    // delete the drawing surface once this constructor has run.
    explicit PdrawImageSurface(Pdraw *draw) : draw(draw) {}
    ~PdrawImageSurface() override { delete draw; }
    void setVirtualSize(int32_t width, int32_t height) override { draw->setVirtualSize(width, height); }
    Pdraw *draw;
};

// The cast is unchecked. It relies on the image having been made by GWINmakeImageSurface; another
// subclass of RasterImageSurface would be read as the wrong type.
Pdraw *_surfaceOf(RasterImageSurface *image)
{
    return image ? static_cast<PdrawImageSurface *>(image)->draw : nullptr;
}

} // namespace

// ---- The frame ------------------------------------------------------------------

GraphicFrameWindow::GraphicFrameWindow(Pg *g, MdiFrame *frame, FrameKind kind, FrameNotify notify, void *owner,
                                       const char *key)
    : MdiChild(g, frame, key), logic(kind, this, notify, owner ? owner : this)
{
    // A longer key is cut to 31 characters and still terminated. Without a key the buffer stays
    // empty, which savePlacement takes as "do not store".
    if (key) snprintf(placementKey, sizeof placementKey, "%s", key);
}

GraphicFrameWindow::~GraphicFrameWindow()
{
    // The placement is read from the live window, so it is saved before anything is torn down. The
    // logic's view pointer leads into the view windows, so it is cleared before they are deleted.
    savePlacement();
    logic.view = nullptr;
    delete raster;
    raster = nullptr;
    delete cgm;
    cgm = nullptr;
}

HWND GraphicFrameWindow::make(const char *title)
{
    // A frame the user moves, sizes, maximizes and closes; no minimize box.
    const DWORD style = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME |
                        WS_MAXIMIZEBOX;
    HWND w = create("svnix_gframe", title, style, nullptr, "arrow");
    // The picture menu and bar of the kind; the frame takes them on activation.
    if (w && logic.kind == FRAME_VECTOR) setMenuAndBar("RWIN_CGM_MENU", "Button Bar Cgm");
    else if (w) setMenuAndBar("RWIN_RASTER_MENU", "Button Bar Graphic");
    return w;
}

bool GraphicFrameWindow::savePlacement()
{
    // A frame that never got its window, or has no MDI client, has no place worth storing, so an
    // earlier entry in the INI file stays as it is.
    if (!placementKey[0] || !hwnd || !frame || !frame->client) return false;
    const char *ini = OSiniFile(PATHtemplate(PATH_INI_NAME, nullptr));
    if (!ini) return false;
    // The normal place, in the MDI client's coordinates, also while maximized.
    WINDOWPLACEMENT wp = {};
    // GetWindowPlacement needs the length field set before the call.
    wp.length = sizeof wp;
    if (!GetWindowPlacement(hwnd, &wp)) return false;
    // The size kept is the picture area's (the view's default size when
    // read back), so that a frame opened again is as large as this one.
    const RECT &r = wp.rcNormalPosition;
    int32_t ew, eh;
    // The borders are taken off the outer size. With borders of 16 and 38, a normal rectangle from
    // (20, 10) to (436, 348) is stored as "20 10 400 300".
    borders(&ew, &eh);
    char value[FRG_PLACEMENT_SIZE];
    snprintf(value, sizeof value, "%d %d %d %d", (int)r.left, (int)r.top, (int)(r.right - r.left - ew),
             (int)(r.bottom - r.top - eh));
    const char *section = g && g->instanceName ? g->instanceName : "";
    return OSwriteProfile(ini, section, placementKey, value);
}

HWND GraphicFrameWindow::viewWindow() const
{
    if (raster && raster->hwnd) return raster->hwnd;
    if (cgm && cgm->hwnd) return cgm->hwnd;
    return nullptr;
}

RasterWindow *GraphicFrameWindow::makeRasterView(RasterNotify notify)
{
    // A second call returns the view already there and ignores the new notify. Without a frame
    // window nothing is made.
    if (!hwnd || raster) return raster;
    raster = new (std::nothrow) RasterWindow(g, this, notify);
    // The constructor cannot report failure, so a missing window handle is the sign that creation
    // failed, and the half-made object is deleted.
    if (raster && !raster->hwnd) {
        delete raster;
        raster = nullptr;
    }
    if (!raster) return nullptr;
    // The view is a member of the window object, so this pointer is good just as long as raster
    // lives; the destructor clears it first.
    logic.view = &raster->view;
    ShowWindow(raster->hwnd, SW_SHOW);
    return raster;
}

RasterWindow *GraphicFrameWindow::makeDetailView(RasterWindow *source, RasterNotify notify)
{
    if (!source) return nullptr;
    // If the frame already has a raster view, makeRasterView hands that one back and it is the one
    // attached to the source.
    RasterWindow *made = makeRasterView(notify);
    if (made) made->view.attachToSource(&source->view);
    return made;
}

CgmWindow *GraphicFrameWindow::makeCgmView(Pfonts *fonts, CgmNotify notify)
{
    // A frame holds one view. When a raster view is present the answer is cgm, which is then NULL
    // unless one was made earlier.
    if (!hwnd || raster || cgm) return cgm;
    cgm = new (std::nothrow) CgmWindow(g, this, fonts, notify);
    // A CGM window is usable only with its window, view and drawing surface all present; if one is
    // missing, the whole object goes.
    if (cgm && (!cgm->hwnd || !cgm->view || !cgm->surface)) {
        delete cgm;
        cgm = nullptr;
    }
    if (!cgm) return nullptr;
    logic.view = cgm->view;
    ShowWindow(cgm->hwnd, SW_SHOW);
    return cgm;
}

void GraphicFrameWindow::showPicture()
{
    // The stored place first: a size the parent cannot hold moves the frame to (0, 0).
    if (!logic.fitted && logic.view && x != FRG_UNSET && y != FRG_UNSET) move(x, y);
    logic.show();
    MdiChild::show();
}

LRESULT GraphicFrameWindow::onCommand(Pmsg m)
{
    // A command that is not the frame's is answered as unhandled, so that
    // the main frame hands it on to the application.
    return logic.onCommand(PmsgCommandId(m)) == GFRAME_NOT_HANDLED ? GFRAME_NOT_HANDLED : 0;
}

LRESULT GraphicFrameWindow::onGetMinMaxInfo(Pmsg m)
{
    // The base fills in the structure first, then the frame logic may change the largest tracking
    // size. The values go through int32_t copies because the logic takes pointers to that type,
    // not to LONG.
    LRESULT r = MdiChild::onGetMinMaxInfo(m);
    MINMAXINFO *info = PmsgMinMaxInfo(m);
    int32_t w = info->ptMaxTrackSize.x, h = info->ptMaxTrackSize.y;
    logic.onGetMinMaxInfo(IsZoomed(m.hwnd) != 0, &w, &h);
    info->ptMaxTrackSize.x = w;
    info->ptMaxTrackSize.y = h;
    return r;
}

LRESULT GraphicFrameWindow::onMdiActivate(Pmsg m)
{
    // The client maximizes and restores its children on activation without a system command.
    logic.maximized = IsZoomed(m.hwnd) != 0;
    LRESULT r = MdiChild::onMdiActivate(m);
    bool activated = PmsgMdiActivated(m);
    // An active view takes the first click as a press (else activation eats it).
    if (raster) raster->setActive(activated ? 1 : 0);
    if (cgm) cgm->setActive(activated ? 1 : 0);
    // This comes after the base handling and the view's activation, and not when the frame is
    // being deactivated.
    if (activated) logic.checkZoomDetail();
    return r;
}

int GraphicFrameWindow::frameActivated(int flag)
{
    if (raster) raster->setActive(flag);
    if (cgm) cgm->setActive(flag);
    return 0;
}

LRESULT GraphicFrameWindow::onSetFocus(Pmsg m)
{
    // Focus given to the frame is passed down to the view's window, so the keyboard reaches the
    // picture. A frame without a view keeps the base behaviour.
    HWND view = viewWindow();
    if (!view) return MdiChild::onSetFocus(m);
    SetFocus(view);
    return 0;
}

LRESULT GraphicFrameWindow::onPaint(Pmsg m)
{
    HWND viewHwnd = viewWindow();
    // The choice is made before BeginPaint, because BeginPaint validates the update region and the
    // base class would then find nothing left to paint.
    if (!logic.paintsSurround() || !viewHwnd) return MdiChild::onPaint(m);
    // The workspace colour around the picture and a 3-pixel black line along
    // the view's right and bottom edges.
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(m.hwnd, &ps);
    RECT client, view;
    GetClientRect(m.hwnd, &client);
    GetWindowRect(viewHwnd, &view);
    // GetWindowRect answers in screen coordinates. Mapping from a null window converts them to the
    // frame's client coordinates, with the RECT treated as its two corner points.
    MapWindowPoints(nullptr, m.hwnd, (POINT *)&view, 2);
    // The whole client area can be filled without wiping out the picture, because make gives the
    // frame WS_CLIPCHILDREN.
    FillRect(dc, &client, GetSysColorBrush(COLOR_APPWORKSPACE));
    HBRUSH black = (HBRUSH)GetStockObject(BLACK_BRUSH);
    // For a view from (0, 0) to (400, 300), this strip covers x 400 to 403 and y 0 to 303, and the
    // next covers x 0 to 403 and y 300 to 303. They overlap in the corner, which leaves no gap
    // there.
    RECT right = {view.right, view.top, view.right + 3, view.bottom + 3};
    RECT bottom = {view.left, view.bottom, view.right + 3, view.bottom + 3};
    FillRect(dc, &right, black);
    FillRect(dc, &bottom, black);
    EndPaint(m.hwnd, &ps);
    return 0;
}

LRESULT GraphicFrameWindow::onSize(Pmsg m)
{
    LRESULT r = MdiChild::onSize(m);
    logic.onSize(PmsgSizeKind(m), PmsgSizeWidth(m), PmsgSizeHeight(m));
    // The surround and the black lines depend on the new size, so the whole client is repainted;
    // otherwise lines drawn at the old position could remain.
    if (logic.paintsSurround()) InvalidateRect(m.hwnd, nullptr, TRUE);
    return r;
}

LRESULT GraphicFrameWindow::onSysCommand(Pmsg m)
{
    int32_t command = (int32_t)PmsgSysCommand(m);
    // The logic is told twice, with false before the base class carries out the command and true
    // afterwards, so it can compare or restore state around the change.
    logic.onSysCommand(command, false);
    LRESULT r = MdiChild::onSysCommand(m);
    logic.onSysCommand(command, true);
    return r;
}

void GraphicFrameWindow::parentClient(int32_t *width, int32_t *height)
{
    // Without an MDI client the rectangle stays zero, so the caller gets 0 by 0 rather than unset
    // values.
    RECT r = {0, 0, 0, 0};
    if (frame && frame->client) GetClientRect(frame->client, &r);
    *width = r.right;
    *height = r.bottom;
}

void GraphicFrameWindow::ownClient(int32_t *width, int32_t *height)
{
    RECT r = {0, 0, 0, 0};
    if (hwnd) GetClientRect(hwnd, &r);
    *width = r.right;
    *height = r.bottom;
}

void GraphicFrameWindow::borders(int32_t *extraWidth, int32_t *extraHeight)
{
    // Growing an empty rectangle leaves just the frame's own thickness. A result of (-8, -31) to
    // (8, 8) gives 16 extra in width and 39 in height. Scroll bars are not counted by
    // AdjustWindowRectEx.
    RECT r = {0, 0, 0, 0};
    DWORD style = hwnd ? (DWORD)GetWindowLongPtrA(hwnd, GWL_STYLE) : WS_OVERLAPPEDWINDOW;
    DWORD exStyle = hwnd ? (DWORD)GetWindowLongPtrA(hwnd, GWL_EXSTYLE) : WS_EX_MDICHILD;
    AdjustWindowRectEx(&r, style, FALSE, exStyle);
    *extraWidth = r.right - r.left;
    *extraHeight = r.bottom - r.top;
}

int32_t GraphicFrameWindow::minimumWidth()
{
    return GetSystemMetrics(SM_CXMIN);
}

void GraphicFrameWindow::move(int32_t x, int32_t y)
{
    // The zero width and height are ignored because of SWP_NOSIZE; resize does the reverse with
    // SWP_NOMOVE.
    if (hwnd) SetWindowPos(hwnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void GraphicFrameWindow::resize(int32_t width, int32_t height)
{
    if (hwnd) SetWindowPos(hwnd, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void GraphicFrameWindow::invalidate()
{
    if (hwnd) InvalidateRect(hwnd, nullptr, TRUE);
}

void GraphicFrameWindow::enableItem(int32_t id, bool enabled)
{
    // The menu manager takes precedence. The main window's menu is changed directly only when
    // there is no manager, and without a menu the call does nothing.
    if (frame && frame->menus) {
        frame->menus->enableItem(id, enabled);
        return;
    }
    HMENU menu = frame && frame->hwnd ? GetMenu(frame->hwnd) : nullptr;
    if (menu) EnableMenuItem(menu, (UINT)id, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
}

void GraphicFrameWindow::checkItem(int32_t id, bool checked)
{
    if (frame && frame->menus) {
        frame->menus->checkItem(id, checked, 0, -1);
        return;
    }
    HMENU menu = frame && frame->hwnd ? GetMenu(frame->hwnd) : nullptr;
    if (menu) CheckMenuItem(menu, (UINT)id, MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
}

void GraphicFrameWindow::resizeView(int32_t width, int32_t height)
{
    if (raster && raster->hwnd)
        SetWindowPos(raster->hwnd, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (cgm && cgm->hwnd)
        SetWindowPos(cgm->hwnd, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void GraphicFrameWindow::resetViewOrigin()
{
    // Only the raster view is scrolled back to its origin here; a CGM view is left alone.
    if (raster) raster->view.setOrigin(0, 0);
}

// ---- The raster view's window -----------------------------------------------------

namespace {

void _rwinSize(QorSwin *view, intptr_t, const SwinEvent *e)
{
    // The cast holds because the RasterWindow constructor installs this hook on itself; the hook
    // must not be set on another kind of scrolling view.
    RasterWindow *w = static_cast<RasterWindow *>(view);
    // The bars' allowance counts only while the client size differs from the one stored here.
    w->view.setStoredSize(e->width, e->height);
    w->view.onSize(e->width, e->height);
}

void _rwinPaint(QorSwin *view, intptr_t, const SwinEvent *)
{
    static_cast<RasterWindow *>(view)->view.paint();
}

void _rwinButton(QorSwin *view, intptr_t, const SwinEvent *e)
{
    RasterView &rv = static_cast<RasterWindow *>(view)->view;
    // Losing the mouse capture is treated as a release, so a drag cannot stay open when another
    // window takes the mouse.
    if (e->kind == SWIN_EVENT_CAPTURE_LOST) {
        rv.onRelease(e->x, e->y);
        return;
    }
    if (e->kind != SWIN_EVENT_BUTTON || !(e->button & SWG_LEFT)) return;
    // The sign of detail tells the phase: above 0 is a press, below 0 a release, and 0 a move with
    // the left button.
    if (e->detail > 0)
        rv.onPress(e->x, e->y);
    else if (e->detail < 0)
        rv.onRelease(e->x, e->y);
    else
        rv.onDrag(e->x, e->y);
}

void _rwinScroll(QorSwin *view, intptr_t, int, int axis, int code, int32_t position)
{
    // The scrolling view's codes 0-5 are the raster view's; home and end are not scrolled.
    static_cast<RasterWindow *>(view)->view.onScroll(axis == SWIN_HORZ ? GVIEW_HORIZONTAL : GVIEW_VERTICAL, code,
                                                      position);
}

} // namespace

RasterWindow::RasterWindow(Pg *g, Pwin *parent, RasterNotify notify)
    : GraphicSwin("svnix_rview", g, parent, 0, SWIN_HORZ | SWIN_VERT | SWIN_TRACK, "cross"),
      view(this, this, notify, GetSystemMetrics(SM_CXVSCROLL), GetSystemMetrics(SM_CYHSCROLL))
{
    // The view was built before this line, and surface is declared after it, so the view's
    // constructor must not draw. If allocation fails, surface is null and the drawing methods do
    // nothing.
    surface = new (std::nothrow) Pdraw(g, this);
    if (surface && hwnd) {
        HDC dc = GetDC(hwnd);
        if (dc) {
            // Palette displays draw images with their own colours.
            if (PdrawDepth(dc) <= 8) surface->setUsePalette(true, false);
            ReleaseDC(hwnd, dc);
        }
    }
    // The hooks go in last, so size or paint messages sent while the window was being created do
    // not reach the view through them.
    setHook(SWIN_HOOK_SIZE, _rwinSize, 0);
    setHook(SWIN_HOOK_PAINT, _rwinPaint, 0);
    setHook(SWIN_HOOK_BUTTON, _rwinButton, 0);
    setScrollHook(0, _rwinScroll, 0);
}

RasterWindow::~RasterWindow()
{
    // Events are cut off first, so none can reach the view while it is being taken apart.
    clearHook(SWIN_HOOK_SIZE);
    clearHook(SWIN_HOOK_PAINT);
    clearHook(SWIN_HOOK_BUTTON);
    setScrollHook(0, nullptr, 0);
    // Marks are erased on the displays of both ends, so the view lets its
    // ties go while this window can still draw.
    view.detach();
    // The view member is destroyed after this body. With surface set to null, a late drawing call
    // from it has no effect instead of using a deleted object.
    delete surface;
    surface = nullptr;
}

const char *RasterWindow::_iniFile() { return OSiniFile(PATHtemplate(PATH_INI_NAME, nullptr)); }

const char *RasterWindow::_section() { return g && g->instanceName ? g->instanceName : ""; }

int32_t RasterWindow::load(const char *path, int32_t width, int32_t height)
{
    const char *ini = _iniFile();
    // With no INI file the section is NULL too, and GraphicView::loadDefaults then reads no stored
    // size.
    return view.load(path, width, height, ini, ini ? _section() : nullptr);
}

bool RasterWindow::loadFromProc(RasterImageProc proc, void *data, const char *path)
{
    const char *ini = _iniFile();
    return view.loadFromProc(proc, data, path, ini, ini ? _section() : nullptr);
}

void RasterWindow::setActive(int flag)
{
    QorSwin::setActive(flag);
    view.usePalette(flag != 0, true);
}

bool RasterWindow::usePalette(bool flag, bool repaint)
{
    if (!surface) return false;
    // The inherited active flag is set here as well, so it follows the palette state even when the
    // call does not come through setActive.
    active = (uint8_t)(flag ? 1 : 0);
    surface->setUsePalette(flag, repaint);
    return true;
}

void RasterWindow::copy(RasterImageSurface *image, int32_t sx, int32_t sy, int32_t width, int32_t height, int32_t dx,
                        int32_t dy)
{
    // The argument order changes here: copy takes the size before the destination, while copyFrom
    // takes the destination before the size.
    if (surface) surface->copyFrom(_surfaceOf(image), sx, sy, dx, dy, width, height);
}

void RasterWindow::stretch(RasterImageSurface *image, int32_t sx, int32_t sy, int32_t sw, int32_t sh, int32_t dx,
                           int32_t dy, int32_t dw, int32_t dh)
{
    if (surface) surface->stretchFrom(_surfaceOf(image), sx, sy, sw, sh, dx, dy, dw, dh);
}

void RasterWindow::focusRect(int32_t x, int32_t y, int32_t width, int32_t height)
{
    // A failed begin returns at once, so end is called just for a drawing that was opened.
    if (!surface || !surface->begin()) return;
    surface->drawFocusRect(x, y, x + width, y + height);
    surface->end();
}

void RasterWindow::invalidate()
{
    // The background is not erased, which avoids a flash before the view paints over it.
    if (hwnd) InvalidateRect(hwnd, nullptr, FALSE);
}

void RasterWindow::refreshColors()
{
    if (hwnd) InvalidateRect(hwnd, nullptr, FALSE);
}

RasterImageSurface *RasterWindow::makeImageSurface(ImageBuffer *image) { return GWINmakeImageSurface(g, image); }

RasterImageSurface *GWINmakeImageSurface(Pg *g, ImageBuffer *image)
{
    int status = 0;
    Pdraw *draw = Pdraw::createForImage(&status, g, image, nullptr);
    // The caller gives up the image in every case. It is freed here unless the status says that
    // the drawing surface kept it, so the pixels must not be used after this call.
    if (status != PDRAW_STATUS_KEPT_IMAGE) IMGfree(image); // a device bitmap holds the pixels
    if (!draw || (status != 0 && status != PDRAW_STATUS_KEPT_IMAGE)) {
        delete draw;
        return nullptr;
    }
    PdrawImageSurface *made = new (std::nothrow) PdrawImageSurface(draw);
    // Without the wrapper nobody would own the surface, so it is deleted here and the caller gets
    // NULL.
    if (!made) delete draw;
    return made;
}

Pdraw *GWINimageDraw(RasterImageSurface *image) { return _surfaceOf(image); }
