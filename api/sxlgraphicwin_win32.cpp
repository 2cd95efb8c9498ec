// The window side of graphic windows (win64): the frame over the graphic
// frame window of the main frame, the views over the raster and CGM views'
// windows, in a frame or inside a window of the application.
#include <windows.h>

#include <algorithm>
#include <new>
#include <vector>

#include "api/sxlctx.h"
#include "api/sxlgraphicwin.h"
#include "graphics/cgmgdi.h"
#include "graphics/gwingdi.h"
#include "winframe/pg.h"

namespace {

// Carries out the makers, frames and views of graphic windows on the framework's own windows.
// WinGraphicWindows makes a frame, then a pane inside that frame or inside a window of the
// application. Calls go down from the frame and pane objects to the window they wrap; events come
// back up through static functions, which find the object again and pass on its stored data. A
// pane in a frame must be deleted before that frame, because its destructor writes into the frame
// window.
class WinGraphicFrame : public SxlGraphicFrame {
public:
    // Owned. NULL when the allocation in the constructor failed, so newFrame checks it before it
    // hands the frame out.
    GraphicFrameWindow *w;
    SxlGraphicFrameFn events;
    intptr_t data;
    bool shown = false;

    // Only bit 8 of flags counts here: flags 8 gives FRAME_VECTOR, flags 0 gives FRAME_RASTER. The
    // window gets this object as the owner that _notify receives back.
    WinGraphicFrame(Pg *g, MdiFrame *frame, const char *key, int flags, SxlGraphicFrameFn fn, intptr_t d)
        : w(new (std::nothrow) GraphicFrameWindow(g, frame, (flags & 8) ? FRAME_VECTOR : FRAME_RASTER, _notify,
                                                  this, key)),
          events(fn), data(d)
    {
    }
    ~WinGraphicFrame() override { delete w; }
    // Static, so the window can call it as a plain function. The handler gets the event cut to 16
    // bits and the last value; the one before it is dropped.
    static void _notify(void *owner, int32_t event, int32_t, int32_t value)
    {
        WinGraphicFrame *self = (WinGraphicFrame *)owner;
        if (self->events) self->events(self->data, (int16_t)event, value);
    }
    HWND window() override { return w->hwnd; }
    void show() override
    {
        // The first time the frame takes its picture's size.
        if (shown) {
            w->show();
        } else {
            // Set before the call, so a show() that comes in while the picture is being shown
            // takes the plain path. hide() leaves it set, so a frame shown again is not sized
            // anew.
            shown = true;
            w->showPicture();
        }
    }
    void hide() override { w->hide(); }
    void toTop() override { w->toTop(); }
    void toBottom() override { w->toBottom(); }
    void setTitle(const char *title) override { w->setTitle(title); }
    void enableZoomIn(bool flag) override { w->logic.enableZoomIn(flag); }
    void enableZoomOut(bool flag) override { w->logic.enableZoomOut(flag); }
    void updatePictureMenu(int32_t current, int32_t count) override { w->logic.updatePictureMenu(current, count); }
    void fitToView() override { w->logic.fitToView(); }
    void setCloseCallback(void (*fn)(intptr_t), intptr_t d) override { w->setCloseCallback(fn, d); }
    // Takes effect with the next event, since _notify reads data at each call; the handler
    // function stays the same.
    void setEventData(intptr_t d) override { data = d; }
};

class WinGraphicPane;
// Does not own the panes: each one enters itself in its constructor and leaves in its destructor.
std::vector<WinGraphicPane *> _sxlPanes; // to find a raster view's pane

// Holds a raster or a CGM window by its kind, and each call goes to the one that is set. Calls
// meant for the other kind do nothing or return false or NULL.
class WinGraphicPane : public SxlGraphicPane {
public:
    int kind;
    GraphicFrameWindow *frame = nullptr; // the frame whose client this is, or NULL
    Pwin *inside = nullptr;              // the application's window, wrapped (owned)
    RasterWindow *raster = nullptr;
    CgmWindow *cgm = nullptr;
    SxlGraphicViewFn events;
    intptr_t data;

    WinGraphicPane(int k, SxlGraphicViewFn fn, intptr_t d) : kind(k), events(fn), data(d)
    {
        _sxlPanes.push_back(this);
    }
    // The order matters. The pane leaves the list first, so a raster event during the teardown no
    // longer finds it, and the views go before the wrapped window they were made in.
    ~WinGraphicPane() override
    {
        _sxlPanes.erase(std::remove(_sxlPanes.begin(), _sxlPanes.end(), this), _sxlPanes.end());
        if (frame) {
            // The frame window forgets its client before it goes.
            frame->logic.view = nullptr;
            if (frame->raster == raster) frame->raster = nullptr;
            if (frame->cgm == cgm) frame->cgm = nullptr;
        }
        delete raster;
        delete cgm;
        delete inside;
    }
    // A raster event brings just the view, so the pane is found by the view's address. An event
    // sent before newPane has stored the raster window finds no pane and is dropped.
    static void _raster(RasterView *view, int32_t event, int32_t a, int32_t b, int32_t c, int32_t d)
    {
        for (WinGraphicPane *p : _sxlPanes)
            if (p->raster && &p->raster->view == view) {
                if (p->events) p->events(p->data, (int16_t)event, a, b, c, d);
                // Leaves the loop at once: the handler may have deleted the pane, which changes
                // the list being walked.
                return;
            }
    }
    // Needs no search, because newPane stores the pane as the view's owner.
    static void _cgm(CgmView *view, int32_t event, int32_t a, int32_t b, int32_t c, int32_t d)
    {
        WinGraphicPane *p = view ? (WinGraphicPane *)view->owner : nullptr;
        if (p && p->events) p->events(p->data, (int16_t)event, a, b, c, d);
    }
    QorSwin *swin() { return raster ? (QorSwin *)raster : (QorSwin *)cgm; }

    HWND window() override { return swin() ? swin()->hwnd : nullptr; }
    int32_t load(const char *path, int32_t width, int32_t height) override
    {
        if (raster) return raster->load(path, width, height);
        if (cgm) return cgm->load(path, width, height);
        return -1;
    }
    bool loadFromProc(SxlGraphicReadFn proc, intptr_t d, const char *path) override
    {
        if (!raster) return false;
        // The loader passes a single pointer through, so procedure and data travel together. The
        // struct lives on the stack and is good only until loadFromProc returns.
        struct Call {
            SxlGraphicReadFn proc;
            intptr_t data;
        } call = {proc, d};
        return raster->loadFromProc([](void *c, const char *name) {
            Call *call = (Call *)c;
            return call->proc(call->data, name);
        }, &call, path);
    }
    bool pictureSize(int32_t *width, int32_t *height) override
    {
        if (!raster) return false;
        raster->view.getPictureSize(width, height);
        return true;
    }
    void zoomBy(double factor) override
    {
        if (raster) raster->view.zoomBy(factor);
        if (cgm) cgm->view->zoomBy(factor);
    }
    void zoomToRegion(int32_t x, int32_t y, int32_t width, int32_t height) override
    {
        if (raster) raster->view.zoomToRegion(x, y, width, height);
        if (cgm) cgm->view->zoomToRegion(x, y, width, height);
    }
    void resetZoom() override
    {
        if (raster) raster->view.resetZoom();
        if (cgm) cgm->view->resetZoom();
    }
    void redraw() override
    {
        if (raster) raster->invalidate();
        if (cgm) cgm->view->redraw();
    }
    void firstPicture() override
    {
        if (cgm) cgm->view->firstPicture();
    }
    void previousPicture() override
    {
        if (cgm) cgm->view->previousPicture();
    }
    void nextPicture() override
    {
        if (cgm) cgm->view->nextPicture();
    }
    bool attachToSource(SxlGraphicPane *source) override
    {
        // The cast is unchecked: source must be a pane made by this file's newPane.
        WinGraphicPane *s = static_cast<WinGraphicPane *>(source);
        if (!s) return false;
        if (raster && s->raster) return raster->view.attachToSource(&s->raster->view);
        // The CGM view reports success as 0, the raster view as true. Panes of different kinds
        // fall through to false.
        if (cgm && s->cgm) return cgm->view->attachToSource(s->cgm->view) == 0;
        return false;
    }
    void show() override
    {
        if (swin()) swin()->show();
    }
    void hide() override
    {
        if (swin()) swin()->hide();
    }
    void setActive(int flag) override
    {
        if (swin()) swin()->setActive(flag);
    }
    void removeScrollBars() override
    {
        if (swin()) swin()->removeScrollBars();
    }
    void *printObject() override { return cgm ? (void *)cgm->view : nullptr; }
};

class WinGraphicWindows : public SxlGraphicWindows {
public:
    SxlGraphicFrame *newFrame(_SXLCONTEXT *c, const char *key, const char *title, int flags,
                              SxlGraphicFrameFn events, intptr_t data) override
    {
        MdiFrame *mdi = c && c->gui && c->mainFrame ? c->mainFrame->mdiFrame() : nullptr;
        if (!mdi) return nullptr;
        WinGraphicFrame *f = new (std::nothrow) WinGraphicFrame(c->gui, mdi, key, flags, events, data);
        // The window is made in a second step, as the constructor cannot report failure. Deleting
        // f is fine with w NULL.
        if (f && (!f->w || !f->w->make(title ? title : ""))) {
            delete f;
            f = nullptr;
        }
        return f;
    }
    SxlGraphicPane *newPane(_SXLCONTEXT *c, int kind, SxlGraphicFrame *frame, HWND inside, SxlGraphicViewFn events,
                            intptr_t data) override
    {
        if (!c || !c->gui || (kind != 0 && kind != 1)) return nullptr;
        WinGraphicPane *p = new (std::nothrow) WinGraphicPane(kind, events, data);
        if (!p) return nullptr;
        Pfonts *fonts = (Pfonts *)c->fonts;
        if (frame) {
            GraphicFrameWindow *fw = static_cast<WinGraphicFrame *>(frame)->w;
            // Set before the view is made, so that deleting the pane after a failure also clears
            // the frame's pointers to it.
            p->frame = fw;
            if (kind == 0)
                p->raster = fw->makeRasterView(WinGraphicPane::_raster);
            else
                p->cgm = fw->makeCgmView(fonts, WinGraphicPane::_cgm);
        } else if (inside && IsWindow(inside)) {
            p->inside = Pwin::attach(c->gui, inside);
            if (p->inside && kind == 0) {
                p->raster = new (std::nothrow) RasterWindow(c->gui, p->inside, WinGraphicPane::_raster);
                // The object can exist without its window, so the handle is checked too; a
                // half-made view counts as none.
                if (p->raster && !p->raster->hwnd) {
                    delete p->raster;
                    p->raster = nullptr;
                }
            } else if (p->inside) {
                p->cgm = new (std::nothrow) CgmWindow(c->gui, p->inside, fonts, WinGraphicPane::_cgm);
                if (p->cgm && (!p->cgm->hwnd || !p->cgm->view || !p->cgm->surface)) {
                    delete p->cgm;
                    p->cgm = nullptr;
                }
            }
        }
        if (!p->raster && !p->cgm) {
            // The destructor also takes the pane off the list and frees the wrapper of the
            // application's window.
            delete p;
            return nullptr;
        }
        if (p->cgm) p->cgm->view->owner = p;
        if (p->inside) {
            // Nobody else sizes a view in a window of the application: it fills the client area.
            RECT r;
            GetClientRect(inside, &r);
            // A client rectangle starts at 0, 0, so right and bottom are its width and height: a
            // 640 by 480 area gives a view of 640 by 480. This happens once, at creation.
            SetWindowPos(p->window(), nullptr, 0, 0, r.right, r.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
        }
        return p;
    }
};

} // namespace

SxlGraphicWindows *SXLGUIgraphicWindows()
{
    // Made at the first call and shared by all callers, who must not delete it.
    static WinGraphicWindows windows;
    return &windows;
}
