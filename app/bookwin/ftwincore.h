// The book window's rules that need no window: where the TOC pane goes for an
// orientation and how large it is, how the "Book Window" preferences are
// read, how the focus steps between the panes, and the table of annotation
// kinds of the Create Annotation submenu. The window itself is Ftwin
// (app/bookwin/ftwin.h).
#pragma once

#include <cstdint>

#include "resources/sxrcmd.h"

// TOC placements (the "View Orientation" preference).
enum { FTW_TOP = 0, FTW_BOTTOM = 1, FTW_LEFT = 2, FTW_RIGHT = 3 };

// Focus indexes.
enum { FTW_FOCUS_TOC = 0, FTW_FOCUS_MAIN = 1, FTW_FOCUS_PANEL = 2 };

enum {
    FTW_TOC_MIN = 175,      // a TOC narrower than this takes half the space less 25
    FTW_KIND_MAX = 32,      // annotation kinds of one window
    FTW_KIND_FIRST = CMD_ANNOT_KIND_FIRST, // command of kind 0
    FTW_EVENT_START_LINK = 12, // event of the first item of a hyperlink type
    FTW_EVENT_ADD_ANNOT = 13,  // event of every type's add item
    FTW_PREF_ORIENTATION = 0,  // items of the "Book Window" group
    FTW_PREF_BAR_WIDTH = 1,
    FTW_PREF_SEARCH_VISIBLE = 2,
    FTW_BAR_THICK = 1,      // split-bar styles
    FTW_BAR_THIN = 2
};

// True for the stacked placements (top and bottom).
inline bool FTWstacked(int orientation) { return orientation == FTW_TOP || orientation == FTW_BOTTOM; }

// The split of a splitter dimension d (its client height when stacked, its
// width side by side) for an orientation: whether the TOC pane is the first
// pane, and the split position. The TOC gets d x 0.37, or d / 2 - 25 when
// that is below FTW_TOC_MIN.
void FTWsplit(int orientation, int32_t d, bool *tocFirst, int32_t *position);
// A "View Orientation" value: 0 to 3 as they are, anything else 2.
int FTWorientation(int32_t value);
// A "Split Bar Width" value: 1 thick, anything else thin.
int FTWbarStyle(int32_t value);
// The focus index after start stepped by +1 or -1 modulo 3, skipping the
// TOC without a TOC pane and the panel while it is hidden.
int FTWnextFocus(bool hasToc, bool panelShown, int start, int step);

// One kind of the Create Annotation submenu: the event it raises and its data.
struct FtwKind {
    int16_t code;
    intptr_t data;
    uint8_t enabled;
};
struct FtwKinds {
    FtwKind kinds[FTW_KIND_MAX];
    int16_t count;
};
// The menu text of the next kind: endLabel for the add item (event 13) that
// follows a start item (event 12) of the same data, i.e. the second item of a
// hyperlink type; else the text given. NULL when the table is full.
const char *FTWkindLabel(const FtwKinds *table, int16_t code, intptr_t data, const char *text,
                         const char *endLabel);
// Records the next kind (disabled); its index, or -1 when the table is full.
int FTWkindAdd(FtwKinds *table, int16_t code, intptr_t data);
// The kind index of a command (FTW_KIND_FIRST + k, k below the count), else -1.
int FTWkindOfCommand(const FtwKinds *table, int command);
