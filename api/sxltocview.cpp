// TOC views: making one over a TOC window, its TOC stylesheet and its entry
// in the book's TOC-view table, re-rooting, callbacks and inquiries, the link
// a click follows, destruction; and the book-level TOC entry points. The TOC
// window is the window side's (api/sxltocview.h).
#include "api/sxltocview.h"

#include <cstring>

#include "api/sxlactive.h"
#include "api/sxlexref.h"
#include "api/sxlview.h"
#include "bookstore/etnav.h"
#include "core/char.h"
#include "core/hash.h"
#include "core/os.h"
#include "core/path.h"
#include "style/sty.h"

namespace {

enum { TOC_STYLE_SCALE = 1 }; // TOC stylesheets are scaled to the display

// The key "%s|%ld" of the TOC view in its book's table.
bool _SXLtocViewKey(_SXLTOCVIEW *t, char (&key)[PATH_SIZE + 16]) { return _SXLviewKey(key, t->tocName, t->keyRoot); }

StyleSheet *_SXLloadTocSheet(_SXLBOOK *b, const char *name)
{
    if (!name || !name[0]) return nullptr;
    return _SXLloadStyleSheet(b, name, PATHtemplate(PATH_STYLE_TV, nullptr), nullptr, TOC_STYLE_SCALE);
}

bool _SXLalive(_SXLTOCVIEW *t) { return t && t->tag[0] == SXL_TAG_ALIVE && t->tag[1] == SXL_TAG_ALIVE; }

// The view's root subtree holds the element.
bool _SXLviewHolds(_SXLVIEW *v, Eid element)
{
    EtBook *book = v->book ? v->book->book : nullptr;
    return book && element >= v->root && element <= ETlastDescendant(book, v->root);
}

} // namespace

_SXLTOCVIEW *_SXLbuildTocView(_SXLBOOK *b, SxlTocViewWindow *window, const char *name, Eid root, int32_t flags)
{
    _SXLCONTEXT *c = b ? b->context : nullptr;
    _SXLTOCVIEW *t = c && window ? (_SXLTOCVIEW *)OScalloc(sizeof(_SXLTOCVIEW)) : nullptr;
    if (t) t->tocName = HASHput(c->strings, name ? name : "", 1);
    if (!t || !t->tocName) {
        OSfree(t);
        delete window;
        _SXLsetStatus(SXL_STATUS_GUI);
        return nullptr;
    }
    t->book = b;
    t->tag[0] = t->tag[1] = SXL_TAG_ALIVE;
    t->root = t->keyRoot = root;
    t->tocView = window;
    t->flags = flags;
    t->styleSheet = _SXLloadTocSheet(b, name);
    if (!t->styleSheet) {
        delete window;
        OSfree(t);
        _SXLsetStatus(SXL_STATUS_NO_SHEET);
        return nullptr;
    }
    char key[PATH_SIZE + 16];
    if (!_SXLtocViewKey(t, key) || !HASHputDup(b->tocViews, key, (intptr_t)t)) {
        _SXLdestroyTocView(t);
        _SXLsetStatus(SXL_STATUS_GUI);
        return nullptr;
    }
    if (!window->setBook(b->book, root, name, t->styleSheet, t)) {
        _SXLdestroyTocView(t);
        _SXLsetStatus(SXL_STATUS_NO_INDEX_ROOT);
        return nullptr;
    }
    return t;
}

_SXLTOCVIEW *_SXLnewTocView(_SXLBOOK *b, SxlTocViewWindow *window, const char *name, Eid root,
                            SxlTocViewCallback destroyed, intptr_t data, int32_t flags)
{
    _SXLTOCVIEW *t = _SXLbuildTocView(b, window, name, root, flags);
    if (!t) return nullptr;
    t->callbacks[SXL_TOCVIEW_SLOT_DESTROYED] = {destroyed, data};
    _SXLcall(b->context, SXL_SLOT_TOC_EVENT, (intptr_t)b, (intptr_t)t, 0, 0);
    return t;
}

void _SXLdestroyTocView(_SXLTOCVIEW *t)
{
    if (!t || !_SXLbeginDestroy(t->tag, "SXLdestroyTocView")) return;
    SxlTocViewSlot &s = t->callbacks[SXL_TOCVIEW_SLOT_DESTROYED];
    if (s.fn) s.fn(t, s.data, 0, 0);
    _SXLBOOK *b = t->book;
    if (b) {
        // Another TOC view of the same key comes to the front again, so that
        // the lookups still find it.
        char key[PATH_SIZE + 16];
        _SXLunlistView(b->tocViews, (_SXLVIEW *)(void *)t, _SXLtocViewKey(t, key) ? key : nullptr);
        SXLNEXTEVENTS(b->context);
    }
    delete t->tocView;
    t->tocView = nullptr;
    STYdestroy(t->styleSheet);
    t->styleSheet = nullptr;
    t->tag[0] = t->tag[1] = 0;
    OSfree(t);
}

void _SXLdestroyTocViewsOfBook(_SXLBOOK *b)
{
    if (!b || !b->tocViews) return;
    for (;;) {
        // A destroy callback may destroy other TOC views: take one at a time.
        _SXLTOCVIEW *t = nullptr;
        intptr_t value;
        if (HASHfirst(b->tocViews))
            while (!t && HASHnext(b->tocViews, nullptr, &value)) t = (_SXLTOCVIEW *)value;
        if (!t) return;
        _SXLunlistView(b->tocViews, (_SXLVIEW *)(void *)t, nullptr);
        t->book = nullptr;
        _SXLdestroyTocView(t);
    }
}

void _SXLtocViewClick(SxlTocViewWindow *, _SXLTOCVIEW *t, Eid element, int count)
{
    if (t && !_SXLalive(t)) return;
    SxlTocViewSlot *s = t ? &t->callbacks[SXL_TOCVIEW_SLOT_CLICK] : nullptr;
    if (s && s->fn) {
        s->fn(t, s->data, (intptr_t)element, (intptr_t)(int32_t)count);
        return;
    }
    if (t) _SXLfollowTocLink(t->book, t->styleSheet, element);
}

void _SXLtocViewChanged(SxlTocViewWindow *, _SXLTOCVIEW *t)
{
    if (!_SXLalive(t)) return;
    SxlTocViewSlot &s = t->callbacks[SXL_TOCVIEW_SLOT_CHANGED];
    if (s.fn) s.fn(t, s.data, 0, 0);
}

int _SXLfollowTocLink(_SXLBOOK *b, StyleSheet *sheet, Eid element, _SXLVIEW *view)
{
    if (!b || !b->book) return -1;
    _SXLCONTEXT *c = b->context;
    if (b->tocCallback) {
        b->tocCallback(b, b->tocData, (intptr_t)element, 0);
        return 0;
    }
    // The given view, else the book's active view; one that does not show
    // the element gives way to another view of the book that does, which
    // becomes the active view.
    _SXLVIEW *v = view && view->tag[0] == SXL_TAG_ALIVE ? view : b->activeView;
    if (!v || !_SXLviewHolds(v, element)) v = _SXLfindOtherView(b, v, element, 0);
    if (!v) {
        _SXLerrorBox(c, SXL_ERR_NO_LINK_VIEW);
        return -1;
    }
    SXLSTARTWAIT(c);
    char type[SXL_LINK_TYPE_SIZE] = "", argument[SXL_LINK_ARGUMENT_SIZE] = "";
    bool scripted = _SXLgetElementScript(v, b, b, sheet ? sheet : v->styleSheet, element, type, argument,
                                         (int16_t)sizeof argument) == 0;
    // The launch may destroy the view (a link that replaces it).
    if (scripted && _SXLlaunchElementScript(v, element, type, argument) == -1) SXLBEEP(c, 2);
    if (!(scripted && strcmp(type, "qor-link") == 0) && _SXLisLive(c, b, v) && SXLSCROLLVIEW(v, element, 1) != 0)
        SXLBEEP(c, 2);
    SXLENDWAIT(c);
    return 0;
}

bool _SXLtocViewSelection(_SXLTOCVIEW *t, SxlTocSelectedFn fn, void *data)
{
    return _SXLalive(t) && t->tocView && t->tocView->forEachSelected(fn, data);
}

extern "C" {

_SXLTOCVIEW *SXLNEWTOCVIEWFROMGUI(_SXLBOOK *b, const SxlWindowRecord *record, const char *name, Eid root,
                                  SxlTocViewCallback destroyed, intptr_t data, int32_t flags)
{
    if (!_SXLusable(b)) return nullptr;
    if (!record) return _SXLfailNull<_SXLTOCVIEW>(SXL_STATUS_BAD_ARGUMENT);
    _SXLCONTEXT *c = b->context;
    if (!c || !c->gui) {
        _SXLsetStatus(SXL_STATUS_GUI);
        return nullptr;
    }
    SxlTocViewWindow *window = SXLGUInewTocViewWindow(c, record->window);
    if (!window) {
        _SXLsetStatus(SXL_STATUS_GUI);
        return nullptr;
    }
    return _SXLnewTocView(b, window, name, root, destroyed, data, flags);
}

_SXLTOCVIEW *SXLNEWTOCVIEWFROMWINDOWS(_SXLBOOK *b, HWND window, const char *name, Eid root,
                                      SxlTocViewCallback destroyed, intptr_t data, int32_t flags)
{
    SxlWindowRecord record = {nullptr, nullptr, 0, window};
    return SXLNEWTOCVIEWFROMGUI(b, &record, name, root, destroyed, data, flags);
}

void SXLDESTROYTOCVIEW(_SXLTOCVIEW *tocView) { _SXLdestroyTocView(tocView); }

int SXLRESETTOCVIEW(_SXLTOCVIEW *t, Eid root, const char *name)
{
    if (!_SXLalive(t)) return _SXLfail(SXL_STATUS_BAD_HANDLE);
    if (!t->tocView) return _SXLfail(SXL_STATUS_GUI);
    StyleSheet *sheet = nullptr;
    if (name) {
        sheet = t->book ? _SXLloadTocSheet(t->book, name) : nullptr;
        if (!sheet) {
            _SXLsetStatus(SXL_STATUS_NO_SHEET);
            return -1;
        }
    }
    // The TOC window takes the new stylesheet before the old one goes, so it
    // never draws with a destroyed one.
    int done = t->tocView->reset(root, name, sheet);
    if (sheet) {
        STYdestroy(t->styleSheet);
        t->styleSheet = sheet;
    }
    if (done != 0) return _SXLfail(SXL_STATUS_NO_INDEX_ROOT); // the TOC window refused the root
    if (root) t->root = root;
    return 0;
}

int SXLADDTOCVIEWCALLBACK(_SXLTOCVIEW *t, int16_t slot, SxlTocViewCallback fn, intptr_t data)
{
    if (!_SXLusable(t)) return -1;
    if (slot < 0 || slot >= SXL_TOCVIEW_SLOTS) return _SXLfail(SXL_STATUS_BAD_ARGUMENT);
    t->callbacks[slot] = {fn, data};
    return 0;
}

const SxlWindowRecord *SXLINQTOCVIEWGUI(_SXLTOCVIEW *t)
{
    static SxlWindowRecord record;
    HWND w = SXLINQTOCVIEWHWND(t);
    if (!w) return nullptr;
    record = {};
    record.window = w;
    return &record;
}

HWND SXLINQTOCVIEWHWND(_SXLTOCVIEW *t)
{
    if (!_SXLusable(t)) return nullptr;
    if (!t->tocView) return _SXLfailNull<HWND__>(SXL_STATUS_GUI);
    return t->tocView->window();
}

_SXLBOOK *SXLINQTOCVIEWBOOK(_SXLTOCVIEW *t) { return _SXLusable(t) ? t->book : nullptr; }

int SXLSETTOCCALLBACK(_SXLBOOK *b, SxlBookCallback fn, intptr_t data) { return SXLADDBOOKCALLBACK(b, 1, fn, data); }

// Kept for old callers: no window of these kinds exists (a TOC is a TOC
// view's or a view's pane).
int SXLCREATETOCWINDOW(int32_t, int32_t, int32_t) { return _SXLfail(SXL_STATUS_GUI); }
int SXLCREATETOCWINDOWFROMWINDOWS(int16_t, int32_t) { return _SXLfail(SXL_STATUS_GUI); }
int SXLMAPTOCWINDOW(int32_t) { return _SXLfail(SXL_STATUS_GUI); }
int SXLUNMAPTOCWINDOW(int32_t) { return _SXLfail(SXL_STATUS_GUI); }
int SXLINQTOCHWND(int32_t) { return _SXLfail(SXL_STATUS_GUI, 0); }
int SXLCREATELOOKUPWINDOW(int32_t, int32_t, int32_t) { return _SXLfail(SXL_STATUS_GUI); }
int SXLMAPLOOKUPWINDOW(int32_t) { return _SXLfail(SXL_STATUS_GUI); }
int SXLUNMAPLOOKUPWINDOW(int32_t) { return _SXLfail(SXL_STATUS_GUI); }

} // extern "C"
