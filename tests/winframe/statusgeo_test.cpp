// Status-line panes: the table's refusals, text rules, lock-key transitions
// and the layout of pane boxes in the strip.
#include "winframe/statusgeo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {
// Checks status-line arithmetic without a window: each test fills a fresh StgTable through STGinit
// and STGadd, then compares return codes, texts or rectangles with fixed numbers. The order of
// adding gives a pane its index in panes and boxes, while STGsetText names it by id. All the tests
// share these metrics, so changing one can shift the expected widths and edges.
const StgMetrics kMetrics = {20, 3, 3, 2};
}

TEST(StatusGeo, TableRefusals)
{
    StgTable t;
    STGinit(&t);
    // A refused add takes up no record: ten panes still fit after this one, and the eleventh meets
    // the full table.
    EXPECT_EQ(STG_ERR_TYPE, STGadd(&t, kMetrics, 1, 0, 10));
    for (int id = 1; id <= 10; id++) EXPECT_EQ(0, STGadd(&t, kMetrics, id, STG_FIXED, 10)) << id;
    EXPECT_EQ(STG_ERR_FULL, STGadd(&t, kMetrics, 11, STG_FIXED, 10));
    STGinit(&t);
    EXPECT_EQ(0, STGadd(&t, kMetrics, 1, STG_STRETCH, 0));
    EXPECT_EQ(STG_ERR_DUPLICATE, STGadd(&t, kMetrics, 1, STG_FIXED, 10));
    EXPECT_EQ(0, STGadd(&t, kMetrics, 2, STG_NUM, 30));
    // A fixed pane counts its width plus a gap of 3, so 30 becomes 33; the refused duplicate adds
    // nothing either.
    EXPECT_EQ(33, t.fixedWidth); // the stretching pane adds nothing
    EXPECT_EQ(2, t.count);
    EXPECT_EQ(-1, STGfind(&t, 7));
    // Two panes fill records 0 and 1, so id 0 matches the unused record 2.
    EXPECT_EQ(2, STGfind(&t, 0)); // an empty record
}

TEST(StatusGeo, TextRules)
{
    StgTable t;
    STGinit(&t);
    STGadd(&t, kMetrics, 1, STG_STRETCH, 0);
    STGadd(&t, kMetrics, 2, STG_FIXED, 50);
    STGadd(&t, kMetrics, 3, STG_TIME, 40);
    EXPECT_EQ(0, STGsetText(&t, 1, "Ready"));
    EXPECT_EQ(0, STGsetText(&t, 1, ""));          // an empty text keeps the old one
    EXPECT_STREQ("Ready", t.panes[0].text);
    EXPECT_EQ(0, STGsetText(&t, 1, nullptr));
    EXPECT_STREQ("Ready", t.panes[0].text);
    EXPECT_EQ(STG_ERR_NOT_TEXT, STGsetText(&t, 3, "12:00"));
    EXPECT_EQ(STG_ERR_NO_PANE, STGsetText(&t, 9, "x"));
    std::string longText(300, 'x');
    EXPECT_EQ(0, STGsetText(&t, 2, longText.c_str()));
    EXPECT_EQ(200u, strlen(t.panes[1].text));

    // Only a carriage return followed by a line feed ends the drawn part; a lone line feed counts
    // as a character, giving 4 + 1 + 4 = 9.
    struct {
        const char *text;
        size_t n;
    } cut[] = {{"first\r\nsecond", 5}, {"no break", 8}, {"\r\nall after", 0}, {"lone\nfeed", 9}, {nullptr, 0}};
    for (auto &c : cut) EXPECT_EQ(c.n, STGdrawnLength(c.text)) << (c.text ? c.text : "NULL");
}

TEST(StatusGeo, LockTransitions)
{
    StgTable t;
    STGinit(&t);
    STGadd(&t, kMetrics, 1, STG_NUM, 30);
    STGadd(&t, kMetrics, 2, STG_CAPS, 30);
    int changed[STG_PANES_MAX];
    EXPECT_EQ(0, STGlock(&t, STG_NUM, false, "NUM", changed)); // off and empty: nothing
    // The return value is the number of entries written to changed, so it is asserted before
    // changed[0] is read.
    ASSERT_EQ(1, STGlock(&t, STG_NUM, true, "NUM", changed));
    EXPECT_EQ(0, changed[0]);
    EXPECT_STREQ("NUM", t.panes[0].text);
    EXPECT_EQ(0, STGlock(&t, STG_NUM, true, "NUM", changed));  // on and shown: nothing
    EXPECT_STREQ("", t.panes[1].text);                         // the CAPS pane is untouched
    ASSERT_EQ(1, STGlock(&t, STG_NUM, false, "NUM", changed));
    EXPECT_STREQ("", t.panes[0].text);
}

TEST(StatusGeo, LayoutOfPaneBoxes)
{
    StgTable t;
    STGinit(&t);
    STGadd(&t, kMetrics, 1, STG_STRETCH, 0);
    STGadd(&t, kMetrics, 2, STG_FIXED, 60);
    STGadd(&t, kMetrics, 3, STG_CAPS, 30);
    Prect boxes[STG_PANES_MAX];
    const Prect client = {0, 0, 500, 300};
    STGlayout(&t, kMetrics, client, boxes);
    Prect s = STGstrip(client, kMetrics);
    EXPECT_EQ(279, s.top);
    EXPECT_EQ(299, s.bottom);
    EXPECT_EQ(499, s.right);
    // fixed width = (60 + 3) + (30 + 3) = 96; the stretching pane takes the rest.
    EXPECT_EQ(3, boxes[0].left);
    // This comes to 400, an inclusive edge; the next boxes run from 403 to 463 and from 466 to
    // 496.
    EXPECT_EQ(3 + 500 - 6 - 96 - 1, boxes[0].right);
    EXPECT_EQ(boxes[0].right - boxes[0].left, t.panes[0].width);
    EXPECT_EQ(boxes[0].right + 3, boxes[1].left);
    EXPECT_EQ(boxes[1].left + 60, boxes[1].right);
    EXPECT_EQ(boxes[2].left + 30, boxes[2].right);
    EXPECT_EQ(500 - 3 - 1, boxes[2].right); // the last pane ends a gap short of the edge
    EXPECT_EQ(282, boxes[1].top);
    EXPECT_EQ(297, boxes[1].bottom);
    // The last argument is an index, not an id, so 1 picks the second pane.
    Prect tr = STGtextRect(&t, kMetrics, s, 1);
    EXPECT_EQ(boxes[1].left + 4, tr.left);
    EXPECT_EQ(boxes[1].right - 4, tr.right);
    EXPECT_EQ(283, tr.top);
    EXPECT_EQ(296, tr.bottom);
}
