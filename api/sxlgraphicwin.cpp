// Graphic windows of the interface and of the inline types "qor-raster" and
// "qor-vector": what the handles and instances do with their frames and
// views, over the window side's classes.
#include "api/sxlgraphicwin.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "api/print/sxlprintint.h"
#include "api/sxlctx.h"
#include "api/sxlexref.h"
#include "api/sxlgraphic.h"
#include "api/sxlhist.h"
#include "core/attr.h"
#include "core/char.h"
#include "core/os.h"
#include "core/str.h"

namespace {

// The set of window classes installed by _SXLsetGraphicWindows. It is read only while
// _sxlGraphicWindowsSet is true.
SxlGraphicWindows *_sxlGraphicWindows = nullptr;
bool _sxlGraphicWindowsSet = false;

// Asked anew at each creation, so a change of the installed set affects only windows made
// afterwards. Callers test the result for NULL and treat that as a window that could not be made.
SxlGraphicWindows *_windows()
{
    return _sxlGraphicWindowsSet ? _sxlGraphicWindows : SXLGUIgraphicWindows();
}

enum { SXL_MSG_GRAPHIC_TITLE = 315 };
enum { SXL_ATTR_SIZE = 64 };
// A kind for which no handle is given. _SXLbuildGraphic also switches to it when the pane cannot
// be made, so that both cases leave through the same clean-up.
const int16_t SXL_KIND_REFUSED = 2;

// Both tag words must hold the alive value. SXLDESTROYGRAPHIC zeroes them before the memory goes,
// and the event handlers test them before touching anything else.
bool _alive(const _SXLGRAPHIC *g)
{
    return g && g->tag[0] == SXL_TAG_ALIVE && g->tag[1] == SXL_TAG_ALIVE;
}

// A graphic an exported call can work on; else status SXL_STATUS_BAD_HANDLE.
bool _usable(const _SXLGRAPHIC *g)
{
    if (_alive(g)) return true;
    _SXLsetStatus(SXL_STATUS_BAD_HANDLE);
    return false;
}

// The views present, raster first.
template <class F>
void _eachView(_SXLGRAPHIC *g, F f)
{
    if (g->rasterView) f(g->rasterView);
    if (g->cgmView) f(g->cgmView);
}

// These two differ only when both views are present. _SXLbuildGraphic fills at most one of them,
// so for its handles either order finds the same view.
SxlGraphicPane *_rasterElseCgm(_SXLGRAPHIC *g) { return g->rasterView ? g->rasterView : g->cgmView; }
SxlGraphicPane *_cgmElseRaster(_SXLGRAPHIC *g) { return g->cgmView ? g->cgmView : g->rasterView; }

// Slot 0 is called on destruction, slot 1 on a press in the view and slot 2 on a region drawn
// there. An empty slot is skipped.
void _callSlot(_SXLGRAPHIC *g, int slot, int32_t a, int32_t b, int32_t c, int32_t d)
{
    if (g->callbacks[slot].fn) g->callbacks[slot].fn(g, g->callbacks[slot].data, a, b, c, d);
}

// Zoom In while the current zoom is below the largest; Zoom Out while the
// smallest is below the current one.
void _zoomItems(SxlGraphicFrame *frame, int32_t current, int32_t largest, int32_t smallest)
{
    // A handle made inside a caller's window has no frame and so no zoom items. With a frame, a
    // current zoom of 100 between a smallest of 100 and a largest of 800 enables Zoom In and
    // disables Zoom Out.
    if (!frame) return;
    frame->enableZoomIn(current < largest);
    frame->enableZoomOut(smallest < current);
}

// Shared by the two calls that put a graphic into a window the caller already has. The handle's
// frame stays NULL, so mapping and unmapping act on the view itself, and raising and lowering
// change nothing yet return 0.
_SXLGRAPHIC *_newGraphicIn(_SXLCONTEXT *context, HWND window, int16_t kind)
{
    if (!_SXLusable(context)) return nullptr;
    if (!window) return _SXLfailNull<_SXLGRAPHIC>(SXL_STATUS_GUI); // no window to make it in
    _SXLGRAPHIC *g = _SXLbuildGraphic(context, nullptr, window, kind);
    if (!g) return nullptr;
    SxlGraphicPane *view = _rasterElseCgm(g);
    if (view) view->setActive(1);
    return g;
}

// ---- Inline graphics ----------------------------------------------------------------

_SXLCONTEXT *_contextOf(InlineGraphic *ig)
{
    // NULL as soon as one link of the chain is missing, so callers that need the context test the
    // result.
    return ig && ig->view && ig->view->book ? ig->view->book->context : nullptr;
}

const char *_frameKey(int16_t kind) { return kind == SXL_GRAPHIC_RASTER ? "raster" : "vector"; }
int _frameFlags(int16_t kind) { return kind == SXL_GRAPHIC_RASTER ? 7 : 15; }

// The title attribute, else the file name.
void _instanceTitle(const char *argument, char *title)
{
    ATTRgetValue(argument, "title", title, SXL_ATTR_SIZE, CHARlower);
    if (!title[0]) ATTRgetValue(argument, "filename", title, SXL_ATTR_SIZE, CHARlower);
}

// Frees an instance with its whole tree of detail windows. It doesn't unlink the instance from its
// parent's list or touch the external reference; _SXLgraphicFrameClosed does both before it calls
// here.
void _destroyInstance(InlineGraphic *ig)
{
    // Detail windows go first, because their views are attached to this one's view and they share
    // its argument text. The next pointer is read before the child that holds it is freed.
    for (InlineGraphic *child = ig->children; child;) {
        InlineGraphic *next = child->next;
        _destroyInstance(child);
        child = next;
    }
    ig->children = nullptr;
    // Only the instance without a parent owns the argument text; detail windows at any depth hold
    // the same pointer.
    if (!ig->parent) OSfree(ig->argText);
    // The view was made in the frame, so it is deleted before it.
    delete ig->graphicView;
    delete ig->frame;
    OSfree(ig);
}

// Opens a second window on the picture of the source, zoomed to the region. It loads no file: the
// new view attaches to the source's view. A detail window can itself be the source of another,
// which makes the instances a tree.
void _detailWindow(InlineGraphic *source, int32_t x, int32_t y, int32_t width, int32_t height)
{
    SxlGraphicWindows *windows = _windows();
    _SXLCONTEXT *c = _contextOf(source);
    InlineGraphic *ig = windows ? (InlineGraphic *)OScalloc(sizeof *ig) : nullptr;
    if (!ig) return;
    ig->kind = source->kind;
    ig->view = source->view;
    ig->element = source->element;
    ig->argText = source->argText;
    // Set before anything can fail, so that _destroyInstance leaves the shared argument text alone
    // on the failure path below.
    ig->parent = source;
    char title[SXL_ATTR_SIZE];
    _instanceTitle(source->argText, title);
    ig->frame = windows->newFrame(c, _frameKey(ig->kind), title, _frameFlags(ig->kind), _SXLgraphicFrameEvent,
                                  (intptr_t)ig);
    ig->graphicView = ig->frame ? windows->newPane(c, ig->kind, ig->frame, nullptr, _SXLgraphicViewEvent,
                                                   (intptr_t)ig)
                                : nullptr;
    // The instance isn't in the source's list yet, so destroying it here needs no unlinking.
    if (!ig->graphicView || !ig->graphicView->attachToSource(source->graphicView)) {
        _destroyInstance(ig);
        return;
    }
    ig->frame->setCloseCallback(_SXLgraphicFrameClosed, (intptr_t)ig);
    if (ig->kind == SXL_GRAPHIC_RASTER) ig->frame->fitToView();
    ig->graphicView->zoomToRegion(x, y, width, height);
    ig->graphicView->redraw();
    // Appended at the end, so the list keeps the order of opening. From here on the source's
    // destruction takes this window with it.
    InlineGraphic **end = &source->children;
    while (*end) end = &(*end)->next;
    *end = ig;
    ig->graphicView->show();
    ig->frame->show();
}

} // namespace

// Only the pointer is kept, so the object must outlive its use here. NULL goes back to the set
// from SXLGUIgraphicWindows.
void _SXLsetGraphicWindows(SxlGraphicWindows *windows)
{
    _sxlGraphicWindows = windows;
    _sxlGraphicWindowsSet = windows != nullptr;
}

// ---- Graphic handles ----------------------------------------------------------------

_SXLGRAPHIC *_SXLbuildGraphic(_SXLCONTEXT *context, SxlGraphicFrame *frame, HWND inside, int16_t kind)
{
    _SXLGRAPHIC *g = (_SXLGRAPHIC *)OScalloc(sizeof *g);
    if (!g) return nullptr;
    g->context = context;
    // Tagged before the view is made, since the view gets the handle as its event data and
    // _SXLgraphicViewNotify ignores a handle that isn't alive.
    g->tag[0] = g->tag[1] = SXL_TAG_ALIVE;
    if (kind == SXL_GRAPHIC_RASTER || kind == SXL_GRAPHIC_VECTOR) {
        SxlGraphicWindows *windows = _windows();
        SxlGraphicPane *view =
            windows ? windows->newPane(context, kind, frame, inside, _SXLgraphicViewNotify, (intptr_t)g) : nullptr;
        if (kind == SXL_GRAPHIC_RASTER)
            g->rasterView = view;
        else
            g->cgmView = view;
        if (!view) kind = SXL_KIND_REFUSED;
    }
    // SXLDESTROYGRAPHIC does the freeing. All callback slots are still empty at this point, so no
    // destroy callback runs.
    if (kind == SXL_KIND_REFUSED) {
        SXLDESTROYGRAPHIC(g);
        return nullptr;
    }
    return g;
}

// The frame is made first, with event data 0, since the handle doesn't exist yet. _SXLgraphicEvent
// ignores events until setEventData supplies the handle at the end.
_SXLGRAPHIC *SXLNEWGRAPHIC(_SXLCONTEXT *context, const char *title, int16_t kind)
{
    if (!_SXLusable(context)) return nullptr;
    // In frame mode the graphic windows need the main frame, so its absence is both set as status
    // and reported.
    if ((context->flags & SXL_IN_FRAME) && !context->mainFrame) {
        _SXLsetStatus(SXL_STATUS_GUI);
        ERRreport(context->err, SXL_ERR_NO_MAIN_FRAME);
        return nullptr;
    }
    if (!title) title = SXLLOOKUPSTRING(context, SXL_MSG_GRAPHIC_TITLE, 1);
    SxlGraphicWindows *windows = _windows();
    SxlGraphicFrame *frame = windows ? windows->newFrame(context, "graphic", title ? title : "", 3, _SXLgraphicEvent, 0)
                                     : nullptr;
    if (!frame) {
        _SXLsetStatus(SXL_STATUS_GUI);
        return nullptr;
    }
    _SXLGRAPHIC *g = _SXLbuildGraphic(context, frame, nullptr, kind);
    if (!g) {
        // The handle never took the frame over, so it must be deleted here.
        delete frame;
        return nullptr;
    }
    // Must come before g->frame is set: SXLMAPGRAPHIC shows the frame when there is one, and the
    // view only otherwise.
    SXLMAPGRAPHIC(g); // the view inside the frame; the frame waits for its own call
    g->frame = frame;
    // From here on closing the frame destroys the handle, and the handle's destruction deletes the
    // frame.
    frame->setCloseCallback([](intptr_t data) { SXLDESTROYGRAPHIC((_SXLGRAPHIC *)data); }, (intptr_t)g);
    frame->setEventData((intptr_t)g);
    return g;
}

_SXLGRAPHIC *SXLNEWGRAPHICFROMGUI(_SXLCONTEXT *context, const SxlWindowRecord *record, int16_t kind)
{
    return _newGraphicIn(context, record ? record->window : nullptr, kind);
}

_SXLGRAPHIC *SXLNEWGRAPHICFROMWINDOWS(_SXLCONTEXT *context, HWND window, int16_t kind)
{
    return _newGraphicIn(context, window, kind);
}

// _SXLbeginDestroy decides from the tag whether the destruction may go ahead; when it gives false,
// nothing is called or freed.
void SXLDESTROYGRAPHIC(_SXLGRAPHIC *g)
{
    if (!g || !_SXLbeginDestroy(g->tag, "SXLdestroyGraphic")) return;
    // The destroy callback runs first, while the views and the frame still exist.
    _callSlot(g, 0, 0, 0, 0, 0);
    delete g->cgmView;
    g->cgmView = nullptr;
    delete g->rasterView;
    g->rasterView = nullptr;
    delete g->frame;
    g->frame = nullptr;
    // Cleared before the memory is released, so that _alive no longer accepts the handle.
    g->tag[0] = g->tag[1] = 0;
    OSfree(g);
}

// Only stores the size. SXLLOADGRAPHICFILE passes it to a vector view's next load; a raster view
// is loaded with 0 by 0 whatever is set here.
int16_t SXLSETDEFAULTGRAPHICGEOMETRY(_SXLGRAPHIC *g, int16_t width, int16_t height)
{
    if (!_usable(g)) return -1;
    g->defaultWidth = width;
    g->defaultHeight = height;
    return 0;
}

int16_t SXLLOADGRAPHICFILE(_SXLGRAPHIC *g, const char *fileName)
{
    if (!_usable(g)) return -1;
    // The length test leaves room for the terminator, which the strcpy below relies on.
    if (!fileName || !fileName[0] || strlen(fileName) >= sizeof g->fileName)
        return (int16_t)_SXLfail(SXL_STATUS_BAD_ARGUMENT);
    if (OSfileType(fileName) != 1) return (int16_t)_SXLfail(SXL_STATUS_FILE);
    strcpy(g->fileName, fileName);
    if (g->rasterView) {
        if (g->rasterView->load(fileName, 0, 0) != 0) return (int16_t)_SXLfail(SXL_STATUS_FILE); // not a picture
        g->rasterView->redraw();
        return 0;
    }
    if (g->cgmView) {
        int32_t r = g->cgmView->load(fileName, g->defaultWidth, g->defaultHeight);
        if (r == 0) {
            g->cgmView->redraw();
            return 0;
        }
        // The second value tells the two failures apart: 2 when the load gave -2, and -1 for any
        // other result.
        return (int16_t)_SXLfail(SXL_STATUS_FILE, r == -2 ? 2 : -1); // missing, or not a drawing
    }
    // A handle without a view has nothing to load into.
    return (int16_t)_SXLfail(SXL_STATUS_GUI);
}

// Raster only: the picture comes from the caller's read function instead of a file. The name is
// optional and serves as a label.
int16_t SXLLOADGRAPHICFILEFROMPROC(_SXLGRAPHIC *g, const char *fileName, SxlGraphicReadFn proc, intptr_t data)
{
    if (!_usable(g)) return -1;
    if (!g->rasterView) return (int16_t)_SXLfail(SXL_STATUS_GUI); // a vector window
    if (!proc) return (int16_t)_SXLfail(SXL_STATUS_BAD_ARGUMENT);
    if (!g->rasterView->loadFromProc(proc, data, fileName ? fileName : "")) return (int16_t)_SXLfail(SXL_STATUS_FILE);
    // Kept because printing from the frame uses it. A name that doesn't fit is not stored, and the
    // load still counts as successful.
    if (fileName && strlen(fileName) < sizeof g->fileName) strcpy(g->fileName, fileName);
    g->rasterView->redraw();
    return 0;
}

int16_t SXLGETGRAPHICDIMENSIONS(_SXLGRAPHIC *g, int16_t *width, int16_t *height)
{
    int32_t w = 0, h = 0;
    if (!_usable(g)) return -1;
    if (!g->rasterView) return (int16_t)_SXLfail(SXL_STATUS_GUI);
    if (!g->rasterView->pictureSize(&w, &h)) return (int16_t)_SXLfail(SXL_STATUS_NOT_FOUND); // nothing loaded
    // Clamped to the 16-bit outputs: a picture 40000 wide is reported as 32767.
    if (width) *width = (int16_t)(w > INT16_MAX ? INT16_MAX : w);
    if (height) *height = (int16_t)(h > INT16_MAX ? INT16_MAX : h);
    return 0;
}

int16_t SXLGRAPHICZOOMTOREGION(_SXLGRAPHIC *g, int16_t x, int16_t y, int16_t width, int16_t height)
{
    if (!_usable(g)) return -1;
    _eachView(g, [&](SxlGraphicPane *v) {
        v->zoomToRegion(x, y, width, height);
        v->redraw();
    });
    return 0;
}

int16_t SXLGRAPHICZOOM(_SXLGRAPHIC *g, double factor)
{
    if (!_usable(g)) return -1;
    // Written as a negation so that NaN is refused along with zero and negative factors.
    if (!(factor > 0)) return (int16_t)_SXLfail(SXL_STATUS_BAD_ARGUMENT);
    _eachView(g, [&](SxlGraphicPane *v) {
        v->zoomBy(factor);
        v->redraw();
    });
    return 0;
}

int16_t SXLGRAPHICZOOMRESET(_SXLGRAPHIC *g)
{
    if (!_usable(g)) return -1;
    _eachView(g, [&](SxlGraphicPane *v) {
        v->resetZoom();
        v->redraw();
    });
    return 0;
}

// With a frame only the frame is shown, because SXLNEWGRAPHIC has already shown the view inside
// it. Without one the view is shown. A handle with neither still gives 0.
int16_t SXLMAPGRAPHIC(_SXLGRAPHIC *g)
{
    if (!_usable(g)) return -1;
    if (g->frame)
        g->frame->show();
    else if (SxlGraphicPane *v = _rasterElseCgm(g))
        v->show();
    return 0;
}

int16_t SXLUNMAPGRAPHIC(_SXLGRAPHIC *g)
{
    if (!_usable(g)) return -1;
    if (g->frame)
        g->frame->hide();
    else if (SxlGraphicPane *v = _rasterElseCgm(g))
        v->hide();
    return 0;
}

// Only a graphic with its own frame can be raised; for one in a caller's window this does nothing
// and gives 0.
int16_t SXLRAISEGRAPHIC(_SXLGRAPHIC *g)
{
    if (!_usable(g)) return -1;
    if (g->frame) g->frame->toTop();
    return 0;
}

int16_t SXLLOWERGRAPHIC(_SXLGRAPHIC *g)
{
    if (!_usable(g)) return -1;
    if (g->frame) g->frame->toBottom();
    return 0;
}

int16_t SXLENABLEGRAPHIC(_SXLGRAPHIC *g, int16_t flag)
{
    if (!_usable(g)) return -1;
    SxlGraphicPane *v = _cgmElseRaster(g);
    if (!v) return (int16_t)_SXLfail(SXL_STATUS_GUI);
    v->setActive(flag);
    return 0;
}

int16_t SXLREMOVEGRAPHICSCROLLBARS(_SXLGRAPHIC *g)
{
    if (!_usable(g)) return -1;
    SxlGraphicPane *v = _cgmElseRaster(g);
    if (!v) return (int16_t)_SXLfail(SXL_STATUS_GUI);
    v->removeScrollBars();
    return 0;
}

const SxlWindowRecord *SXLINQGRAPHICGUI(_SXLGRAPHIC *g)
{
    // One record serves all handles, so a later call overwrites it. A caller that needs the values
    // longer must copy them, and must not free the record.
    static SxlWindowRecord record;
    if (!_usable(g)) return nullptr;
    SxlGraphicPane *v = _rasterElseCgm(g);
    if (!v) return _SXLfailNull<const SxlWindowRecord>(SXL_STATUS_GUI);
    record = {};
    record.window = v->window();
    return &record;
}

HWND SXLINQGRAPHICHWND(_SXLGRAPHIC *g)
{
    if (!_usable(g)) return nullptr;
    SxlGraphicPane *v = _rasterElseCgm(g);
    return v ? v->window() : _SXLfailNull<HWND__>(SXL_STATUS_GUI);
}

// Events of the frame made by SXLNEWGRAPHIC. The zoom and reset commands go through the exported
// calls and so follow the same checks.
void _SXLgraphicEvent(intptr_t data, int16_t event, int32_t value)
{
    _SXLGRAPHIC *g = (_SXLGRAPHIC *)data;
    if (!_alive(g)) return;
    switch (event) {
    case SXL_GFRAME_CLOSE:
        // The handle is gone after this call, so nothing below the switch may use it.
        SXLDESTROYGRAPHIC(g);
        break;
    case SXL_GFRAME_PRINT:
        // The last argument tells the printing what it gets: 2 for a vector view, which also hands
        // over its print object, 1 for a raster view, 0 for no view.
        if (g->cgmView)
            _SXLprintGraphicFile(g->context, (intptr_t)g->cgmView->printObject(), g->fileName, 2);
        else
            _SXLprintGraphicFile(g->context, 0, g->fileName, g->rasterView ? 1 : 0);
        break;
    case SXL_GFRAME_APP:
        _SXLcall(g->context, 4, value, (intptr_t)g, 0, 0);
        break;
    case SXL_GFRAME_RESET:
        SXLGRAPHICZOOMRESET(g);
        break;
    case SXL_GFRAME_ZOOM:
        // The value is a percentage: 150 zooms by 1.5.
        SXLGRAPHICZOOM(g, value / 100.0);
        break;
    default:
        break;
    }
}

// Events of a handle's view. The four numbers depend on the event: a position for a press, a
// rectangle for a region, and the current, largest and smallest zoom for a zoom change.
void _SXLgraphicViewNotify(intptr_t data, int16_t event, int32_t a, int32_t b, int32_t c, int32_t d)
{
    _SXLGRAPHIC *g = (_SXLGRAPHIC *)data;
    if (!_alive(g)) return;
    int kind = g->rasterView ? SXL_GRAPHIC_RASTER : SXL_GRAPHIC_VECTOR;
    if (event == SXL_GVIEW_PRESS) {
        _callSlot(g, 1, a, b, 0, 0);
    } else if (event == SXL_GVIEW_REGION) {
        // A region callback replaces the built-in behaviour; the view zooms to the region only
        // when none is set.
        if (g->callbacks[2].fn) {
            _callSlot(g, 2, a, b, c, d);
        } else if (SxlGraphicPane *v = _rasterElseCgm(g)) {
            v->zoomToRegion(a, b, c, d);
            v->redraw();
        }
    } else if (event == _SXLgraphicZoomEvent(kind)) {
        _zoomItems(g->frame, a, b, c);
    }
}

// ---- Inline graphics ----------------------------------------------------------------

const char *_SXLpictureTitle(const char *title, int32_t current, int32_t count, char *out, int size)
{
    if (current <= 0)
        snprintf(out, (size_t)size, "%s", title ? title : "");
    else
        snprintf(out, (size_t)size, "%s (%d/%d)", title ? title : "", (int)current, (int)count);
    return out;
}

// The inline types' create function, run by _SXLlaunchElementScript. A nonzero result is the
// instance to remember under the element; 0 makes the launcher free the reference. Each failure
// after the allocation therefore releases the instance here and leaves the reference alone.
intptr_t _SXLgraphicCreate(_SXLVIEW *view, intptr_t data, _SXLEXREF *exref, Eid element, const char *argument)
{
    if (!view || !view->book || !view->book->context) return 0;
    _SXLCONTEXT *c = view->book->context;
    int16_t kind = (int16_t)_SXLgraphicKind((const char *)data);
    if (kind < 0) return 0; // a registration with nothing to show it
    if ((c->flags & SXL_IN_FRAME) && !c->mainFrame) {
        ERRreport(c->err, SXL_ERR_NO_MAIN_FRAME);
        return 0;
    }
    InlineGraphic *ig = (InlineGraphic *)OScalloc(sizeof *ig);
    // The text is copied because the instance reads it again later, for printing, for picture
    // titles and for its detail windows.
    if (!ig || !(ig->argText = STRdup(argument ? argument : ""))) {
        OSfree(ig);
        ERRreport(c->err, SXL_ERR_MEMORY, "raster script");
        return 0;
    }
    ig->view = view;
    ig->element = element;
    ig->exref = exref;
    ig->kind = kind;
    char title[SXL_ATTR_SIZE], width[SXL_ATTR_SIZE], height[SXL_ATTR_SIZE];
    char fileName[SXL_GRAPHIC_PATH_SIZE], path[SXL_GRAPHIC_PATH_SIZE];
    ATTRgetValue(ig->argText, "filename", fileName, sizeof fileName, CHARlower);
    if (!fileName[0]) {
        _SXLerrorBox(c, SXL_ERR_ATTRIBUTE_MISSING, "filename");
        _destroyInstance(ig);
        return 0;
    }
    _instanceTitle(ig->argText, title);
    // A path that can't be formed isn't reported at once: no frame is made, the load counts as
    // failed, and the one error exit below handles it.
    bool placed = _SXLgraphicPath(view->book->book, element, fileName, path, sizeof path);
    SxlGraphicWindows *windows = _windows();
    // The instance is the event data although its view isn't stored yet. Both event handlers
    // ignore it until graphicView is set.
    ig->frame = placed && windows ? windows->newFrame(c, _frameKey(kind), title, _frameFlags(kind),
                                                      _SXLgraphicFrameEvent, (intptr_t)ig)
                                  : nullptr;
    ig->graphicView =
        ig->frame ? windows->newPane(c, kind, ig->frame, nullptr, _SXLgraphicViewEvent, (intptr_t)ig) : nullptr;
    int32_t w = ATTRgetValue(ig->argText, "width", width, sizeof width, CHARlower) ? atoi(width) : 0;
    int32_t h = ATTRgetValue(ig->argText, "height", height, sizeof height, CHARlower) ? atoi(height) : 0;
    // The -1 stands for a missing path, frame or view and leads to the general load error; -4 from
    // the load is reported as lack of memory.
    int32_t loaded = ig->graphicView ? ig->graphicView->load(path, w, h) : -1;
    if (loaded != 0) {
        if (!placed) snprintf(path, sizeof path, "%s", fileName); // the name as the element gives it
        _SXLerrorBox(c, loaded == -4 ? SXL_ERR_GRAPHIC_MEMORY : SXL_ERR_GRAPHIC_LOAD, path);
        _destroyInstance(ig);
        return 0;
    }
    ig->graphicView->show();
    // Set only after the load has succeeded; the failures above release the instance directly with
    // _destroyInstance.
    ig->frame->setCloseCallback(_SXLgraphicFrameClosed, (intptr_t)ig);
    ig->frame->show();
    // The launcher fills in the handler before calling create, so the type's name is normally
    // there; without a reference the registration data is recorded instead.
    _SXLrecordLaunch(view, element, exref && exref->handler ? exref->handler->name : (const char *)data, title);
    if (exref) exref->showHide = _SXLgraphicShowHide;
    return (intptr_t)ig;
}

// Called instead of create when the element already has an open object, so a second launch shows
// the same window and brings it to the front.
intptr_t _SXLgraphicActivate(_SXLVIEW *, intptr_t instance, _SXLEXREF *, Eid)
{
    InlineGraphic *ig = (InlineGraphic *)instance;
    if (ig && ig->frame) {
        ig->frame->show();
        ig->frame->toTop();
    }
    return 0;
}

// Called while the view's references are being closed. The caller takes the reference out of its
// table and frees it, so only the instance is released here.
intptr_t _SXLgraphicClose(_SXLVIEW *, intptr_t instance, _SXLEXREF *, Eid)
{
    InlineGraphic *ig = (InlineGraphic *)instance;
    if (ig) _destroyInstance(ig);
    return 0;
}

void _SXLgraphicShowHide(_SXLCONTEXT *, intptr_t instance, uint8_t flag)
{
    InlineGraphic *ig = (InlineGraphic *)instance;
    if (!ig) return;
    if (ig->frame) {
        if (flag)
            ig->frame->show();
        else
            ig->frame->hide();
    }
    // Detail windows have no reference of their own, so they hide and show through their parent,
    // down the whole tree. The context isn't used, hence the nullptr.
    for (InlineGraphic *child = ig->children; child; child = child->next) _SXLgraphicShowHide(nullptr, (intptr_t)child, flag);
}

// The user's way of closing: the instance is first detached from whatever points to it, then
// destroyed with its detail windows.
void _SXLgraphicFrameClosed(intptr_t instance)
{
    InlineGraphic *ig = (InlineGraphic *)instance;
    if (!ig) return;
    // The reference is freed by _SXLremoveExref, so the pointer is cleared beforehand. Without
    // this step the view's table would still lead to a destroyed instance.
    if (!ig->parent && ig->exref) {
        _SXLEXREF *exref = ig->exref;
        ig->exref = nullptr;
        _SXLremoveExref(ig->view, exref);
    }
    // Taken out of the parent's list, or the parent would later destroy it a second time. For the
    // list A, B, C, closing B makes A's next pointer C.
    if (ig->parent) {
        InlineGraphic **p = &ig->parent->children;
        while (*p && *p != ig) p = &(*p)->next;
        if (*p) *p = ig->next;
    }
    _destroyInstance(ig);
}

// Events of an inline graphic's frame, main or detail window alike. Unlike _SXLgraphicEvent it
// works on the view directly and also handles the detail switch and the picture steps.
void _SXLgraphicFrameEvent(intptr_t instance, int16_t event, int32_t value)
{
    InlineGraphic *ig = (InlineGraphic *)instance;
    if (!ig || !ig->graphicView) return;
    SxlGraphicPane *v = ig->graphicView;
    bool vector = ig->kind == SXL_GRAPHIC_VECTOR;
    switch (event) {
    case SXL_GFRAME_CLOSE:
        // Frees the instance, so neither ig nor v may be used after it.
        _SXLgraphicFrameClosed(instance);
        break;
    case SXL_GFRAME_PRINT: {
        char fileName[SXL_GRAPHIC_PATH_SIZE], path[SXL_GRAPHIC_PATH_SIZE];
        // The path isn't kept in the instance, so it is formed again from the argument text. If
        // that fails, nothing is printed.
        ATTRgetValue(ig->argText, "filename", fileName, sizeof fileName, CHARlower);
        if (_SXLgraphicPath(ig->view->book->book, ig->element, fileName, path, sizeof path))
            _SXLprintGraphicFile(_contextOf(ig), vector ? (intptr_t)v->printObject() : 0, path, vector ? 2 : 1);
        break;
    }
    case SXL_GFRAME_DETAIL:
        // Only bit 0 changes: value 1 sets it, any other value clears it. _SXLgraphicViewEvent
        // reads it when a region is drawn.
        ig->detailViews = (int16_t)(value == 1 ? ig->detailViews | 1 : ig->detailViews & ~1);
        break;
    case SXL_GFRAME_APP:
        _SXLcall(_contextOf(ig), 4, value, instance, 0, 0);
        break;
    case SXL_GFRAME_RESET:
        v->resetZoom();
        v->redraw();
        break;
    case SXL_GFRAME_FIRST:
    case SXL_GFRAME_PREVIOUS:
    case SXL_GFRAME_NEXT:
        // Only vector files are stepped through picture by picture.
        if (!vector) break;
        if (event == SXL_GFRAME_FIRST) v->firstPicture();
        else if (event == SXL_GFRAME_PREVIOUS) v->previousPicture();
        else v->nextPicture();
        v->redraw();
        break;
    case SXL_GFRAME_ZOOM:
        v->zoomBy(value / 100.0);
        v->redraw();
        break;
    default:
        break;
    }
}

void _SXLgraphicViewEvent(intptr_t instance, int16_t event, int32_t a, int32_t b, int32_t c, int32_t d)
{
    InlineGraphic *ig = (InlineGraphic *)instance;
    if (!ig || !ig->graphicView) return;
    // Here a is the current picture and b the number of pictures; both go into the title and the
    // picture menu.
    if (ig->kind == SXL_GRAPHIC_VECTOR && event == SXL_GVIEW_PICTURE) {
        _SXLCONTEXT *ctx = _contextOf(ig);
        char title[SXL_ATTR_SIZE], local[SXL_SCRATCH_SIZE];
        _instanceTitle(ig->argText, title);
        // The context's scratch buffer is used when there is one, and must hold SXL_SCRATCH_SIZE
        // bytes like the local one that replaces it.
        char *out = ctx && ctx->scratch1 ? ctx->scratch1 : local;
        if (ig->frame) {
            ig->frame->setTitle(_SXLpictureTitle(title, a, b, out, SXL_SCRATCH_SIZE));
            ig->frame->updatePictureMenu(a, b);
        }
    } else if (event == _SXLgraphicZoomEvent(ig->kind)) {
        _zoomItems(ig->frame, a, b, c);
    } else if (event == SXL_GVIEW_REGION) {
        // With the detail switch on, the region opens in a new window and this view stays as it
        // is; otherwise this view zooms to it.
        if (ig->detailViews & 1) {
            _detailWindow(ig, a, b, c, d);
        } else {
            ig->graphicView->zoomToRegion(a, b, c, d);
            ig->graphicView->redraw();
        }
    }
}
