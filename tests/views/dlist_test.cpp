// Display list: the screen and document orders of boxes, icons at one place,
// space boxes in document order, the first and last boxes and clearing.
#include "views/dlist.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/ilist.h"
#include "core/tree.h"
#include "tests/views/fmttest.h"
#include "views/fmt.h"

namespace {

DisplayBox Box(int32_t kind, Eid e, int32_t left, int32_t top, int32_t right = 0, int32_t offset = 0,
               int32_t length = 0)
{
    DisplayBox b = {};
    b.kind = kind, b.element = e, b.left = left, b.top = top, b.right = right, b.offset = offset, b.length = length;
    b.bottom = top + 10, b.lineTop = top;
    return b;
}

TEST(DisplayListOrder, ScreenOrder)
{
    struct {
        DisplayBox a, b;
        int expected;
    } cases[] = {
        {Box(5, 9, 50, 10), Box(5, 2, 0, 20), -1},            // a smaller top first
        {Box(5, 2, 0, 20), Box(5, 9, 50, 10), 1},
        {Box(5, 2, 60, 10), Box(5, 9, 50, 10), 1},            // a further right comes after
        {Box(5, 9, 40, 10), Box(5, 2, 50, 10), -1},
        {Box(BOX_ICON, 9, 50, 10), Box(5, 2, 50, 10, 90), 0}, // an icon at the place is equal
        {Box(BOX_ANNOT_MARK, 9, 30, 10), Box(5, 2, 50, 10), 0},
        {Box(5, 2, 50, 10, 90), Box(5, 2, 50, 10, 80), -1},   // the wider box first
        {Box(5, 2, 50, 10, 80), Box(5, 3, 50, 10, 80), -1},   // then the element
        {Box(9, 2, 50, 10, 80), Box(5, 2, 50, 10, 80), 1},    // then the kind
        {Box(5, 2, 50, 10, 80, 7), Box(5, 2, 50, 10, 80, 3), 0},
    };
    for (const auto &c : cases) {
        int r = DLISTcompareScreen(&c.a, &c.b);
        EXPECT_EQ(c.expected, r < 0 ? -1 : r > 0 ? 1 : 0)
            << c.a.kind << "/" << c.a.element << " vs " << c.b.kind << "/" << c.b.element;
    }
}

TEST(DisplayListOrder, DocumentOrderPutsClosingBoxesAfterTheDescendants)
{
    FmtFixture f("dlistdoc");
    ASSERT_TRUE(f.book("<DOC><P>one<E>two</></><Q>three</></>"));
    Eid p = f.find("P"), e = f.find("E"), q = f.find("Q");
    Eid t1 = f.textNode(1), t2 = f.textNode(2);
    // In document order, as a layout of P and Q records them.
    std::vector<ViewPosition> order = {
        Box(BOX_RULE_ABOVE, p, 0, 0),  Box(BOX_TEXT_BEFORE, p, 0, 0, 0, 0), Box(BOX_TEXT_BEFORE, p, 0, 0, 0, 5),
        Box(BOX_ICON, p, 0, 0),        Box(BOX_TEXT, t1, 0, 0, 0, 0),        Box(BOX_TEXT, t1, 0, 0, 0, 40000),
        Box(BOX_TEXT_BEFORE, e, 0, 0), Box(BOX_TEXT, t2, 0, 0),              Box(BOX_RULE_BELOW, t2, 0, 0),
        // E and P both end at t2: E's closing boxes come first.
        Box(BOX_TEXT_AFTER, e, 0, 0),  Box(BOX_RULE_LEFT, e, 0, 0),          Box(BOX_TEXT_AFTER, p, 0, 0, 0, 0),
        Box(BOX_TEXT_AFTER, p, 0, 0, 0, 2), Box(BOX_RULE_BELOW, p, 0, 0),    Box(BOX_SPACE_AFTER, p, 0, 0),
        Box(BOX_SPACE_BEFORE, q, 0, 0),
    };
    for (size_t i = 0; i < order.size(); i++)
        for (size_t k = 0; k < order.size(); k++) {
            int r = DLISTcompareDocument(&order[i], &order[k], f.bk);
            int want = i < k ? -1 : i > k ? 1 : 0;
            EXPECT_EQ(want, r < 0 ? -1 : r > 0 ? 1 : 0) << i << " vs " << k;
        }
    // Equal kinds other than text are equal.
    DisplayBox a = Box(BOX_ICON, p, 0, 0), b = Box(BOX_ICON, p, 50, 50);
    EXPECT_EQ(0, DLISTcompareDocument(&a, &b, f.bk));
}

TEST(DisplayListRecord, BothTreesSpacesAndTheEnds)
{
    FmtFixture f("dlistrec");
    ASSERT_TRUE(f.book("<DOC><P>one</><Q>two</></>"));
    Eid p = f.find("P"), q = f.find("Q"), t1 = f.textNode(1), t2 = f.textNode(2);
    DisplayList *l = DLISTnew(f.bk);
    ASSERT_NE(nullptr, l);
    EXPECT_EQ(0u, l->first.element);
    DisplayBox text = Box(BOX_TEXT, t1, 10, 0, 40, 40000, 30000);
    DisplayBox *r = DLISTrecord(l, &text);
    ASSERT_NE(nullptr, r);
    EXPECT_NE(&text, r);
    DisplayBox icon = Box(BOX_ICON, p, 10, 0, 26);
    EXPECT_EQ(r, DLISTrecord(l, &icon)); // an icon at an occupied place is not recorded
    DisplayBox other = Box(BOX_ICON, q, 14, 4, 30);
    ASSERT_NE(nullptr, DLISTrecord(l, &other));
    DisplayBox t2box = Box(BOX_TEXT, t2, 0, 20, 30, 0, 3);
    ASSERT_NE(nullptr, DLISTrecord(l, &t2box));
    EXPECT_EQ(3, DLISTcount(l));
    EXPECT_EQ(3, TREEcount(l->document));
    // Space boxes go to the position list only, in document order.
    DisplayBox sa = Box(BOX_SPACE_AFTER, q, 0, 30), sb = Box(BOX_SPACE_BEFORE, q, 0, 18), sp = Box(BOX_SPACE_AFTER, p, 0, 16);
    ASSERT_NE(nullptr, DLISTrecord(l, &sa));
    ASSERT_NE(nullptr, DLISTrecord(l, &sp)); // in front of Q's
    ASSERT_NE(nullptr, DLISTrecord(l, &sb)); // between the two
    EXPECT_EQ(3, DLISTcount(l));
    ASSERT_EQ(3, DLISTspaceCount(l));
    EXPECT_EQ(p, ((DisplayBox *)ILISTdataAt(l->spaces, 1))->element);
    EXPECT_EQ(BOX_SPACE_BEFORE, ((DisplayBox *)ILISTdataAt(l->spaces, 2))->kind);
    EXPECT_EQ(BOX_SPACE_AFTER, ((DisplayBox *)ILISTdataAt(l->spaces, 3))->kind);
    // The first box recorded, and the position just after the last.
    EXPECT_EQ(t1, l->first.element);
    EXPECT_EQ(40000, l->first.offset);
    EXPECT_EQ(sb.element, l->last.element);
    // Screen order walk: by top, then left.
    TREEfirst(l->screen, nullptr);
    void *d;
    std::vector<Eid> screen;
    while (TREEnext(l->screen, &d)) screen.push_back(((DisplayBox *)d)->element);
    EXPECT_EQ((std::vector<Eid>{t1, q, t2}), screen);
    DLISTclear(l);
    EXPECT_EQ(0, DLISTcount(l));
    EXPECT_EQ(0, DLISTspaceCount(l));
    EXPECT_EQ(0u, l->first.element);
    ASSERT_NE(nullptr, DLISTrecord(l, &text));
    EXPECT_EQ(70000, l->last.offset); // 32-bit offsets and lengths
    DisplayBox element = Box(BOX_ELEMENT, p, 0, 0);
    EXPECT_EQ(nullptr, DLISTrecord(l, &element));
    DLISTdestroy(l);
}

} // namespace
