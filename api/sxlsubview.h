// Sub-views ("qor-table", "qor-footnote", "qor-reveal"): the element that
// carries the script opened in a view of its own, rooted at the element.
#pragma once

#include <cstdint>

#include "api/sxl.h"

struct _SXLEXREF;

enum { SXL_SUBVIEW_TEXT = 64 };

// What a sub-view is made with.
struct SxlSubViewSetup {
    int32_t flags;                     // view flags
    char title[SXL_SUBVIEW_TEXT];      // book-window title
    char styleSheet[SXL_SUBVIEW_TEXT]; // view name (stylesheet)
    char windowName[SXL_SUBVIEW_TEXT];
    int32_t width, height;             // points; -1 leaves the window's own
};

// The sub-view of a script: name is the registration data ("TABLE",
// "FOOTNOTE") or, for a reveal, the element's tag name.
void _SXLsubViewSetup(const char *name, const char *argument, SxlSubViewSetup *setup);
// Points to pixels with the GUI object's factor (truncated); -1 without one.
int32_t _SXLpointsToPixels(_SXLCONTEXT *context, int32_t points);

intptr_t _SXLsubViewCreate(_SXLVIEW *view, intptr_t data, _SXLEXREF *exref, Eid element, const char *argument);
intptr_t _SXLsubViewActivate(_SXLVIEW *view, intptr_t instance, _SXLEXREF *exref, Eid element);
intptr_t _SXLsubViewClose(_SXLVIEW *view, intptr_t instance, _SXLEXREF *exref, Eid element);
