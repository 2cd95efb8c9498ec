// The book window's portable rules: the TOC split of each orientation, the
// preference values, the focus cycle and the annotation-kind table.
#include "app/bookwin/ftwincore.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks the window's layout, preference, focus and menu rules as plain function calls, without
// creating a window. Most tests walk a table of inputs and expected results, and print the inputs
// when a row fails. The annotation kinds are different: they build up in a table that each test
// starts empty, so there the order of calls decides the labels and command numbers.
TEST(FtwinSplit, TocSizeFollowsTheOrientationRule)
{
    // For d = 400 the rule gives 175 (148 is below 175, so 400 / 2 - 25).
    struct {
        int orientation;
        int32_t d;
        bool tocFirst;
        // The rows fit 37 percent of d, rounded down, or d / 2 - 25 when that share is below 175.
        // For 480 it is 177; for 300 the share is 111, so 125 is used. With the TOC second, the
        // position is the rest: 500 - 185 = 315.
        int32_t position;
    } cases[] = {
        {FTW_LEFT, 400, true, 175},   {FTW_LEFT, 300, true, 125},    {FTW_BOTTOM, 500, false, 315},
        {FTW_TOP, 500, true, 185},    {FTW_RIGHT, 1000, false, 630}, {FTW_LEFT, 473, true, 175},
        {FTW_LEFT, 474, true, 175},   {FTW_LEFT, 480, true, 177},    {FTW_TOP, 0, true, -25},
    };
    for (const auto &c : cases) {
        // Both outputs start with values no row expects, so a result that was never written fails
        // the test.
        bool first = !c.tocFirst;
        int32_t position = -1;
        FTWsplit(c.orientation, c.d, &first, &position);
        EXPECT_EQ(c.tocFirst, first) << c.orientation << " " << c.d;
        EXPECT_EQ(c.position, position) << c.orientation << " " << c.d;
    }
}

TEST(FtwinPreferences, OrientationAndBarValues)
{
    struct {
        int32_t value;
        // Values outside 0 to 3, here 7 and -1, give orientation 2. Only 1 gives the thick bar.
        int orientation, bar;
    } cases[] = {{0, 0, FTW_BAR_THIN}, {1, 1, FTW_BAR_THICK}, {3, 3, FTW_BAR_THIN},
                 {7, 2, FTW_BAR_THIN}, {-1, 2, FTW_BAR_THIN}, {2, 2, FTW_BAR_THIN}};
    for (const auto &c : cases) {
        EXPECT_EQ(c.orientation, FTWorientation(c.value)) << c.value;
        EXPECT_EQ(c.bar, FTWbarStyle(c.value)) << c.value;
    }
    EXPECT_TRUE(FTWstacked(FTW_TOP));
    EXPECT_TRUE(FTWstacked(FTW_BOTTOM));
    EXPECT_FALSE(FTWstacked(FTW_LEFT));
    EXPECT_FALSE(FTWstacked(FTW_RIGHT));
}

TEST(FtwinFocus, CycleSkipsMissingPanes)
{
    struct {
        bool toc, panel;
        // Stop 0 needs the TOC and stop 2 the panel, while 1 is there in every row. Without a
        // panel, a step forward from 1 passes over 2 and wraps to 0; with neither, focus stays on
        // 1.
        int start, step, next;
    } cases[] = {
        {true, true, 0, 1, 1},   {true, true, 1, 1, 2},   {true, true, 2, 1, 0},   {true, true, 0, -1, 2},
        {true, false, 1, 1, 0},  {true, false, 0, -1, 1}, {false, true, 1, 1, 2},  {false, true, 2, 1, 1},
        {false, true, 1, -1, 2}, {false, false, 1, 1, 1}, {false, false, 1, -1, 1}, {true, false, 2, 1, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.next, FTWnextFocus(c.toc, c.panel, c.start, c.step))
            << c.toc << c.panel << " " << c.start << " " << c.step;
}

// Adds the items of a registry as the API does: a hyperlink type (kind 2)
// first gets its start item, every type its add item; the labels.
std::string Items(const std::vector<std::pair<std::string, int>> &types)
{
    FtwKinds t = {};
    std::string out;
    intptr_t data = 1;
    for (const auto &type : types) {
        std::vector<std::pair<int16_t, std::string>> items;
        if (type.second == 2) items.push_back({FTW_EVENT_START_LINK, "Start " + type.first});
        items.push_back({FTW_EVENT_ADD_ANNOT, "Add " + type.first});
        for (const auto &i : items) {
            // The label is asked for before the item is added, since it depends on what the table
            // already holds. Both items of a hyperlink type carry the same data value.
            const char *label = FTWkindLabel(&t, i.first, data, i.second.c_str(), "End Hyperlink");
            if (!label) continue;
            out += std::string(out.empty() ? "" : "|") + label;
            FTWkindAdd(&t, i.first, data);
        }
        data++;
    }
    return out;
}

TEST(FtwinKinds, OnlyTheSecondItemOfAHyperlinkTypeIsTheEndItem)
{
    EXPECT_EQ("Add Bookmark|Start Hyperlink|End Hyperlink|Add Note",
              Items({{"Bookmark", -1}, {"Hyperlink", 2}, {"Note", 0}}));
    // Without the bookmark the third item is the note's: it keeps its text.
    EXPECT_EQ("Start Hyperlink|End Hyperlink|Add Note", Items({{"Hyperlink", 2}, {"Note", 0}}));
    EXPECT_EQ("Add Memo|Add Bookmark|Start Hyperlink|End Hyperlink|Add Note",
              Items({{"Memo", 0}, {"Bookmark", -1}, {"Hyperlink", 2}, {"Note", 0}}));
}

TEST(FtwinKinds, TableHoldsThirtyTwoAndCommandsMapBack)
{
    FtwKinds t = {};
    for (int i = 0; i < FTW_KIND_MAX; i++) ASSERT_EQ(i, FTWkindAdd(&t, 13, i));
    EXPECT_EQ(nullptr, FTWkindLabel(&t, 13, 99, "Add X", "End Hyperlink"));
    EXPECT_EQ(-1, FTWkindAdd(&t, 13, 99));
    EXPECT_EQ(FTW_KIND_MAX, t.count);
    // Commands count up from 490, so entry 31 of the full table is 521. In the shorter table
    // below, the limit follows its count of two.
    EXPECT_EQ(0, FTWkindOfCommand(&t, 490));
    EXPECT_EQ(31, FTWkindOfCommand(&t, 521));
    EXPECT_EQ(-1, FTWkindOfCommand(&t, 522));
    FtwKinds few = {};
    FTWkindAdd(&few, 12, 7);
    FTWkindAdd(&few, 13, 7);
    EXPECT_EQ(1, FTWkindOfCommand(&few, 491));
    EXPECT_EQ(-1, FTWkindOfCommand(&few, 492)); // 490 + count is not a kind
    EXPECT_EQ(-1, FTWkindOfCommand(&few, 489));
    EXPECT_EQ(0, few.kinds[1].enabled);
}

} // namespace
