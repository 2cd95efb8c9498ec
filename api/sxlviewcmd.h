// The view commands that act on the view's own panes and zoom, and the
// application command a book window passes on.
#pragma once

#include <cstdint>

#include "api/sxl.h"
#include "resources/sxrcmd.h"

enum { SXL_ERR_EXPORT = 2002 };

// Zoom by 1.25, by 0.8, back to 1.0; each rebuilds the view inside a wait.
void _SXLzoomCommand(_SXLVIEW *view, intptr_t command, intptr_t, intptr_t);
// Shows or hides the TOC pane or the text view (nothing without one).
void _SXLpaneCommand(_SXLVIEW *view, intptr_t command, intptr_t, intptr_t);
// Application callback slot 4 with (value, view, 0, 0).
void _SXLappCommandEvent(_SXLVIEW *view, intptr_t value, intptr_t, intptr_t);

// The copy commands: the selection onto the clipboard in the command's form.
void _SXLcopyCommand(_SXLVIEW *view, intptr_t command, intptr_t, intptr_t);
// A new journal window (SXLSHOWHISTWINDOW; 180 also opens a journal file).
void _SXLjournalCommand(_SXLVIEW *view, intptr_t command, intptr_t, intptr_t);
// A second book window on the same book, root, stylesheet, zoom and place.
void _SXLnewWindowCommand(_SXLVIEW *view, intptr_t, intptr_t, intptr_t);
// Closes the view's book with the progress notice.
void _SXLcloseBookCommand(_SXLVIEW *view, intptr_t, intptr_t, intptr_t);
// Exits after a Yes to the confirm question.
void _SXLexitCommand(_SXLVIEW *view, intptr_t, intptr_t, intptr_t);
// The TOC pane's select mode on (489) or off (490).
void _SXLtocSelectCommand(_SXLVIEW *view, intptr_t command, intptr_t, intptr_t);
// Event 4: list 0 restyles the text keeping its top element, list 1 the TOC pane.
void _SXLrestyleEvent(_SXLVIEW *view, intptr_t list, intptr_t name, intptr_t);
// Event 6: the lent TOC's selected sections exported as the value (478 to
// 481) says, to the file (NULL: the clipboard); a failure to write a file
// is shown with its name.
void _SXLexportEvent(_SXLVIEW *view, intptr_t how, intptr_t fileName, intptr_t);
