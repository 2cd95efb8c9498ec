// Splitter bars placed at requested positions and clamped at both edges,
// side by side and stacked, pane rectangles around the bar, and column
// fitting of a list pane.
#include "winframe/splitgeo.h"

#include <gtest/gtest.h>

TEST(SplitGeo, BarPlacement)
{
    struct {
        int orientation, width, mode;
        int32_t point, stored;
        int32_t lo, hi, pos;
    } cases[] = {
        {SPG_SIDE_BY_SIDE, SPG_THICK, SPG_MODE_POSITION, 0, -1, 147, 153, 150},
        {SPG_SIDE_BY_SIDE, SPG_THICK, SPG_MODE_POINT, 2, 150, 0, 6, 3},
        {SPG_SIDE_BY_SIDE, SPG_THICK, SPG_MODE_POINT, 299, 150, 294, 300, 297},
        {SPG_SIDE_BY_SIDE, SPG_THICK, SPG_MODE_POINT, -40, 150, 0, 6, 3},   // dragged left of the window
        {SPG_SIDE_BY_SIDE, SPG_THIN, SPG_MODE_POSITION, 0, 100, 99, 102, 100},
        {SPG_SIDE_BY_SIDE, SPG_THICK, SPG_MODE_POSITION, 0, 80, 77, 83, 80},
        {SPG_STACKED, SPG_THICK, SPG_MODE_POSITION, 0, -1, 97, 103, 100},
        {SPG_STACKED, SPG_THICK, SPG_MODE_POINT, 199, -1, 194, 200, 197},
    };
    const Prect side = {0, 0, 300, 200};
    for (auto &c : cases) {
        Prect bar = {};
        int32_t pos = c.stored;
        SPGplaceBar(side, c.orientation, c.width, c.mode, c.point, &pos, &bar);
        EXPECT_EQ(c.pos, pos) << c.point;
        if (c.orientation == SPG_SIDE_BY_SIDE) {
            EXPECT_EQ(c.lo, bar.left) << c.point;
            EXPECT_EQ(c.hi, bar.right) << c.point;
            EXPECT_EQ(0, bar.top);
            EXPECT_EQ(199, bar.bottom);
        } else {
            EXPECT_EQ(c.lo, bar.top) << c.point;
            EXPECT_EQ(c.hi, bar.bottom) << c.point;
            EXPECT_EQ(0, bar.left);
            EXPECT_EQ(299, bar.right);
        }
    }
}

TEST(SplitGeo, StretchKeepsTheBarAndPanesSurroundIt)
{
    Prect bar = {147, 0, 153, 199};
    int32_t pos = 150;
    SPGplaceBar({0, 0, 300, 260}, SPG_SIDE_BY_SIDE, SPG_THICK, SPG_MODE_STRETCH, 0, &pos, &bar);
    EXPECT_EQ(147, bar.left);
    EXPECT_EQ(153, bar.right);
    EXPECT_EQ(259, bar.bottom);
    EXPECT_EQ(150, pos);

    Prect a, b;
    SPGpanes({0, 0, 300, 260}, SPG_SIDE_BY_SIDE, 2, bar, &a, &b);
    EXPECT_EQ(147, a.right);
    EXPECT_EQ(154, b.left);
    EXPECT_EQ(300, b.right);
    SPGpanes({0, 0, 300, 200}, SPG_STACKED, 2, {0, 97, 299, 103}, &a, &b);
    EXPECT_EQ(97, a.bottom);
    EXPECT_EQ(104, b.top);
    SPGpanes({0, 0, 300, 200}, SPG_SIDE_BY_SIDE, 1, bar, &a, &b);
    EXPECT_EQ(300, a.right);
    EXPECT_EQ(200, a.bottom);
}

TEST(SplitGeo, ColumnFitting)
{
    bool overflow = false;
    // Widened by 100: every column after the stretch column moves by 100.
    SpgColumns c = {3, {0, 100, 250}, {99, 149, 149}};
    SPGstretchColumns(&c, 0, 60, 500, 400, &overflow);
    EXPECT_FALSE(overflow);
    EXPECT_EQ(0, c.start[0]);
    EXPECT_EQ(200, c.start[1]);
    EXPECT_EQ(350, c.start[2]);

    // Narrowed below the minimum of the stretch column: it keeps its minimum.
    c = {3, {0, 100, 250}, {99, 149, 149}};
    SPGstretchColumns(&c, 0, 80, 300, 400, &overflow);
    EXPECT_EQ(80, c.start[1]);
    EXPECT_EQ(230, c.start[2]);

    // Columns wider than the old width: only up to the new right edge.
    c = {2, {0, 300}, {299, 300}};
    SPGstretchColumns(&c, 0, 10, 700, 400, &overflow);
    EXPECT_TRUE(overflow);
    EXPECT_EQ(400, c.start[1]);
    c = {2, {0, 300}, {299, 300}};
    SPGstretchColumns(&c, 0, 10, 500, 400, &overflow);
    EXPECT_EQ(300, c.start[1]); // the last column already reaches past the edge

    // Equal widths and no columns change nothing.
    c = {2, {0, 100}, {99, 99}};
    SPGstretchColumns(&c, 0, 10, 400, 400, &overflow);
    EXPECT_EQ(100, c.start[1]);
    SpgColumns none = {};
    SPGstretchColumns(&none, 0, 10, 500, 400, &overflow);
    EXPECT_EQ(0, none.start[0]);
}
