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
enum {
    SXL_CMD_COPY_TEXT = 121,      // text with the stylesheet's generated text
    SXL_CMD_COPY_SGML = 126,      // text with SGML tags
    SXL_CMD_JOURNAL_OPEN = 180,   // the journal, with a journal file opened
    SXL_CMD_NEW_WINDOW = 472,
    SXL_CMD_EXPORT_TITLES = 478,  // 478 to 481: the export values of event 6
    SXL_CMD_EXPORT_SGML_CONTENT = 481,
    SXL_CMD_COPY_TAGGED = 482,    // SGML tags with the document's text
    SXL_CMD_COPY_PLAIN = 483,     // the document's text alone
    SXL_CMD_CLOSE_BOOK = 484,
    SXL_CMD_JOURNAL = 485,
    SXL_CMD_EXIT = 487,
    SXL_CMD_TOC_SELECT_ON = 489,
    SXL_CMD_TOC_SELECT_OFF = 490
};
enum { SXL_EVENT_RESTYLE = 4, SXL_EVENT_EXPORT = 6, SXL_ERR_EXPORT = 2002 };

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
