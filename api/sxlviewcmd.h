// The view commands that act on the view's own panes and zoom, and the
// application command a book window passes on.
#pragma once

#include <cstdint>

#include "api/sxl.h"

enum {
    SXL_CMD_ZOOM_IN = 200,
    SXL_CMD_ZOOM_OUT = 201,
    SXL_CMD_ZOOM_RESET = 202,
    SXL_CMD_SHOW_TOC = 491,
    SXL_CMD_HIDE_TOC = 492,
    SXL_CMD_SHOW_TEXT = 493,
    SXL_CMD_HIDE_TEXT = 494
};
enum { SXL_EVENT_APP_COMMAND = 16 };

// Zoom by 1.25, by 0.8, back to 1.0; each rebuilds the view inside a wait.
void _SXLzoomCommand(_SXLVIEW *view, intptr_t command, intptr_t, intptr_t);
// Shows or hides the TOC pane or the text view (nothing without one).
void _SXLpaneCommand(_SXLVIEW *view, intptr_t command, intptr_t, intptr_t);
// Application callback slot 4 with (value, view, 0, 0).
void _SXLappCommandEvent(_SXLVIEW *view, intptr_t value, intptr_t, intptr_t);
