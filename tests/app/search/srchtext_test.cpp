// The search panel's texts and geometry: what the query field takes, where
// the field and the choice box stand, how high the drop-down is.
#include <gtest/gtest.h>

#include <string>

#include "app/search/srchtext.h"
#include "core/os.h"

TEST(SrchTextTest, LineEndsBecomeSpacesAndLeadingLineFeedsGo)
{
    struct {
        const char *in, *out;
    } cases[] = {
        {"a\r\nb", "a b"}, {"\nword", "word"}, {"\n\n\r\nx\n", "x "}, {"a\n\nb", "a  b"},
        {"", ""}, {nullptr, ""}, {"\r", ""}, {"plain", "plain"},
    };
    for (auto &c : cases) {
        char *t = SRCHnormalize(c.in);
        ASSERT_NE(nullptr, t);
        EXPECT_STREQ(c.out, t) << (c.in ? c.in : "NULL");
        OSfree(t);
    }
}

TEST(SrchTextTest, LayoutPlacesFieldAndChoiceBox)
{
    const int m = SRCH_MARGIN;
    struct {
        int32_t w, L;
        bool choice;
        int32_t s;
        int32_t fieldX, fieldWidth, choiceX, choiceLabelX;
    } cases[] = {
        {600, 30, false, 0, 50, 600 - 20 - 30 - 5, 0, 0},
        {100, 30, false, 0, 50, 45, 0, 0},
        // Wide enough: the box 150 from the right edge, the field takes the rest.
        {600, 30, true, 40, 50, 600 - (40 + 40 + 30 + 150), 450, 450 - 10 - 40},
        // Exactly at the edge (w - 150 == L + 2m + 100) is wide enough.
        {150 + 30 + 20 + 100, 30, true, 40, 50, 300 - 260, 150, 100},
        // Narrower than L + 2m + 250: pushed right to 4m + s + L + 100, field 100.
        {299, 30, true, 40, 50, 100, 4 * m + 40 + 30 + 100, 4 * m + 40 + 30 + 100 - 10 - 40},
        {100, 30, true, 40, 50, 100, 210, 160}, // w - 150 negative
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.w);
        SrchLayout r = SRCHlayout(c.w, m, c.L, c.choice, c.s);
        EXPECT_EQ(c.fieldX, r.fieldX);
        EXPECT_EQ(c.fieldWidth, r.fieldWidth);
        EXPECT_EQ(c.choiceX, r.choiceX);
        EXPECT_EQ(c.choiceLabelX, r.choiceLabelX);
    }
}

TEST(SrchTextTest, DropDownIsSizedForSevenNamesAtMost)
{
    const int h = 13;
    struct {
        int32_t names, height;
    } cases[] = {{0, 3 * h + 8}, {1, 3 * h + 8}, {2, 3 * h + 8}, {3, 4 * h + 8}, {7, 8 * h + 8}, {12, 8 * h + 8}};
    for (auto &c : cases) EXPECT_EQ(c.height, SRCHchoiceDropHeight(c.names, h)) << c.names;
    EXPECT_EQ(7 + 13 + 8, SRCHstripHeight(13));
    EXPECT_EQ(8 + 16 + 8, SRCHstripHeight(16));
}
