// The status line's pane table and layout, without a window: which panes
// exist, their texts, the lock-key transitions and where each pane box and
// its text go in the strip. StatusLine (winframe/statusline.h) measures,
// draws and runs the clock.
#pragma once

#include <cstddef>
#include <cstdint>

#include "winframe/framegeo.h"

enum {
    STG_PANES_MAX = 10,
    STG_TEXT_MAX = 200,    // text panes hold up to this many characters
    STG_CLOCK_TEXT = 24,   // time and date panes
    STG_LOCK_TEXT = 48,    // NUM and CAPS panes
    STG_STRETCH = 1,       // pane types
    STG_FIXED = 2,
    STG_TIME = 3,
    STG_DATE = 4,
    STG_NUM = 5,
    STG_CAPS = 6
};

// Status numbers.
enum {
    STG_ERR_TYPE = 41,     // pane type 0
    STG_ERR_NO_PANE = 42,
    STG_ERR_FULL = 48,     // ten panes exist
    STG_ERR_DUPLICATE = 49,
    STG_ERR_NOT_TEXT = 51
};

// Invariant: records 0 .. count-1 are the panes in order of addition; the
// others have id 0. `text` holds at most `capacity` - 1 characters.
struct StgPane {
    int16_t id;
    int16_t type;
    int32_t capacity;      // buffer size by type (1 for unknown types)
    char text[STG_TEXT_MAX + 1];
    int32_t x, width, requested;
};
struct StgTable {
    StgPane panes[STG_PANES_MAX];
    int count;
    int32_t fixedWidth;    // widths of the non-stretching panes plus a gap each
};
struct StgMetrics {
    int32_t stripHeight, leftGap, topInset, bottomInset;
};

void STGinit(StgTable *t);
// The index of the pane of that id (all ten records; id 0 finds an empty
// record), -1 when none.
int STGfind(const StgTable *t, int id);
// Adds a pane whose width is `width` (the requested one for text panes, the
// measured one for the others): 0, or 48, 41, 49.
int STGadd(StgTable *t, const StgMetrics &m, int id, int type, int32_t width);
// Sets a text pane's text (type 1 or 2): 0, 42 or 51. An empty or NULL text
// keeps the old one; a longer one is cut to 200 characters.
int STGsetText(StgTable *t, int id, const char *text);
// The number of characters drawn of a text: those before the first "\r\n".
size_t STGdrawnLength(const char *text);
// A lock key's panes (type 5 or 6): an empty one with the key on takes
// onText, a filled one with the key off is emptied. The indexes changed go
// to changed[] (room for ten); their count.
int STGlock(StgTable *t, int type, bool keyOn, const char *onText, int *changed);

// The strip in the frame's client rectangle.
Prect STGstrip(Prect client, const StgMetrics &m);
// Lays the panes out from x = 0: stores each pane's x (and the stretching
// pane's width) and its box in boxes[i].
void STGlayout(StgTable *t, const StgMetrics &m, Prect client, Prect *boxes);
// Where pane i's text is drawn.
Prect STGtextRect(const StgTable *t, const StgMetrics &m, Prect strip, int i);
