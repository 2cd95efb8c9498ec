// Splitter and list-pane geometry that needs no window: where the splitter's
// bar goes for a requested position, the rectangles of its panes, and how a
// multi-column list's columns are fitted to a new width.
#pragma once

#include <cstdint>

#include "winframe/framegeo.h"

enum {
    SPG_SIDE_BY_SIDE = 1,
    SPG_STACKED = 2,
    SPG_THICK = 7,         // bar widths
    SPG_THIN = 4,
    SPG_MODE_POSITION = 1, // the stored split position (-1: the middle)
    SPG_MODE_POINT = 2,    // the given coordinate
    SPG_MODE_STRETCH = 3,  // the present bar stretched to the client's length
    SPG_COLUMNS_MAX = 8
};

// Places the bar (mode as above; `point` is the coordinate along the split
// axis for SPG_MODE_POINT). The position is clamped so the bar stays inside
// the client; *position becomes the bar's centre (unchanged for a stretch).
void SPGplaceBar(Prect client, int orientation, int32_t barWidth, int mode, int32_t point, int32_t *position,
                 Prect *bar);
// The pane rectangles: one pane fills the client; with two the bar divides them.
void SPGpanes(Prect client, int orientation, int count, Prect bar, Prect *first, Prect *second);

// A multi-column list's columns: starts (column 0 counts as starting at 0)
// and widths.
struct SpgColumns {
    int count;
    int32_t start[SPG_COLUMNS_MAX];
    int32_t width[SPG_COLUMNS_MAX];
};
// Fits the columns from oldWidth to newWidth: every column after the stretch
// column moves by the change, keeping the stretch column at least `minimum`
// wide; columns that overflowed the old width only grow the last column to
// the new edge. *overflow tells whether the columns were wider than the old
// width. Nothing when the widths are equal or there are no columns.
void SPGstretchColumns(SpgColumns *c, int stretch, int32_t minimum, int32_t newWidth, int32_t oldWidth,
                       bool *overflow);
