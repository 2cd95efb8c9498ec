// TOC views: a book's table of contents shown on its own in a window the
// application owns, with its TOC stylesheet, its callbacks and the link a
// click follows. The TOC window itself is the window side's (made over the
// TOC window class in the win64 build; none in the portable build, where
// tests give their own).
#pragma once

#include <cstdint>

#include "api/sxlctx.h"

struct HitList;

// Callback slots of a TOC view.
enum { SXL_TOCVIEW_SLOT_DESTROYED = 0, SXL_TOCVIEW_SLOT_CLICK = 1, SXL_TOCVIEW_SLOT_CHANGED = 2, SXL_TOCVIEW_SLOTS = 3 };

enum {
    SXL_ERR_NO_LINK_VIEW = 2263, // box: no view of the book shows the place a link goes to
    SXL_LINK_TYPE_SIZE = 64,     // the inline type of a followed element's script
    SXL_LINK_ARGUMENT_SIZE = 256 // its argument text
};

// Selected entries: called for every selected entry (ordinal from 1, then 0
// once at the end); false stops the walk.
typedef bool (*SxlTocSelectedFn)(void *data, Eid element, int32_t ordinal);

// The TOC window of a TOC view.
class SxlTocViewWindow {
public:
    virtual ~SxlTocViewWindow() {}
    virtual HWND window() = 0;
    // Attaches the book once: clicks go to _SXLtocViewClick, builds, expansions,
    // collapses and size changes to _SXLtocViewChanged, both with the TOC view.
    // False when the TOC window refuses.
    virtual bool setBook(EtBook *book, Eid root, const char *tocName, StyleSheet *sheet, _SXLTOCVIEW *tocView) = 0;
    // Another root (0 keeps it), TOC directory (NULL keeps it) or stylesheet
    // (NULL keeps it; a given one is taken even when the reset is refused);
    // 0, or -1 when refused.
    virtual int reset(Eid root, const char *tocName, StyleSheet *sheet) = 0;
    // The hit counts beside the entries (NULL: none) in a display mode.
    virtual bool showHitCounts(HitList *hits, uint32_t mode) = 0;
    // Walks the selected entries in line order; false when stopped.
    virtual bool forEachSelected(SxlTocSelectedFn fn, void *data) = 0;
};

// The window side's maker: a TOC window filling the client area of the
// application's window, shown; NULL when it cannot be made (and always in the
// portable build).
SxlTocViewWindow *SXLGUInewTocViewWindow(_SXLCONTEXT *context, HWND inside);

// ---- The TOC-view module (api/sxltocview.cpp) -----------------------------------
// The record over the TOC window (taken: destroyed on every failure), with
// the TOC stylesheet of the name, listed in the book's table under "%s|%ld"
// of name and root; NULL with status 2 (no memory), 10 (no stylesheet) or 9
// (the TOC window refuses the book).
_SXLTOCVIEW *_SXLbuildTocView(_SXLBOOK *book, SxlTocViewWindow *window, const char *tocName, Eid root,
                              int32_t flags);
// _SXLbuildTocView, then the destroy callback in slot 0 and the application's
// TOC-view slot (10) told of the new TOC view.
_SXLTOCVIEW *_SXLnewTocView(_SXLBOOK *book, SxlTocViewWindow *window, const char *tocName, Eid root,
                            SxlTocViewCallback destroyed, intptr_t data, int32_t flags);
void _SXLdestroyTocView(_SXLTOCVIEW *tocView);
// Every TOC view of the book destroyed (the book's teardown, after the TOC
// views lost their book link).
void _SXLdestroyTocViewsOfBook(_SXLBOOK *book);
// The TOC window's callbacks.
void _SXLtocViewClick(SxlTocViewWindow *window, _SXLTOCVIEW *tocView, Eid element, int count);
void _SXLtocViewChanged(SxlTocViewWindow *window, _SXLTOCVIEW *tocView);
// Follows the link to an element of the book from a TOC (a view's TOC pane
// or a TOC view): the book's TOC callback takes it when set; otherwise the
// view given, else the book's active view, or when that one does not show
// the element the first other view of the book that does (it becomes the
// active view), launches the element's script read with the sheet (a
// failed launch beeps twice) or, unless that is a link, scrolls to it (a
// refusal beeps twice), under the context's wait cursor. No such view: box
// 2263. 0, or -1 when nothing was done.
int _SXLfollowTocLink(_SXLBOOK *book, StyleSheet *sheet, Eid element, _SXLVIEW *view = nullptr);
// The section walk of the TOC view's selected entries (printing).
bool _SXLtocViewSelection(_SXLTOCVIEW *tocView, SxlTocSelectedFn fn, void *data);
