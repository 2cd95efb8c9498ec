// Text view core over a recording surface and a fake host: the boxes each
// piece records, drawing without recording, inverted and scored runs, icons
// that do not cover each other, missing pictures, paints from the display
// list and restarts after a resize.
#include "views/tview.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bookstore/etnav.h"
#include "core/tree.h"
#include "tests/bookstore/booktest.h"
#include "tests/views/fmttest.h"
#include "tests/views/tvfake.h"

namespace {

// Copies the boxes out of the view's document-order tree, so a test can keep its snapshot while
// later paints or resizes change the list. A list without boxes gives an empty vector, because the
// walk starts only when TREEfirst succeeds.
std::vector<DisplayBox> Boxes(TextView &v)
{
    std::vector<DisplayBox> r;
    void *d;
    if (TREEfirst(v.list->document, nullptr))
        while (TREEnext(v.list->document, &d)) r.push_back(*(DisplayBox *)d);
    return r;
}

// Finds the nth box of a kind, counting from 1, or null when there are fewer. The result points
// into the caller's vector, so that vector must outlive it and must not grow while it is in use.
const DisplayBox *Kind(const std::vector<DisplayBox> &boxes, int kind, int nth = 1)
{
    // The count drops only on a matching kind, since && skips the decrement for the others; with
    // nth = 2 the first match leaves 1 and the second reaches 0.
    for (const DisplayBox &b : boxes)
        if (b.kind == kind && --nth == 0) return &b;
    return nullptr;
}

// A view attached to the fixture's book at root element 1. Surface and host are declared before
// the view because it is built with their addresses, and reverse destruction then ends the view
// first. The fixture's book and sheet must outlive it.
struct View {
    explicit View(FmtFixture &f, uint32_t mode = 0) : v(&surface, &host, mode) { v.setBook(f.bk, 1, f.sty); }
    // Paints the host's full client area, so a test that changes host.width or host.height changes
    // what this covers.
    void paint() { v.onPaint(0, 0, host.width, host.height, false); }
    RecordingSurface surface;
    FakeHost host;
    TextView v;
};

TEST(TextViewBooks, AttachesOnceAndNeedsItsObjects)
{
    FmtFixture f("tvbook");
    ASSERT_TRUE(f.book("<DOC>x</>"));
    ASSERT_TRUE(f.sheet(""));
    RecordingSurface s;
    FakeHost h;
    BookTestReports reports;
    TextView v(&s, &h, 0);
    // Each of these calls lacks one object: the style sheet, the book, then the root element. Each
    // must be refused with a report of its own, and the successful call further down shows that a
    // refusal leaves the view free to be attached.
    EXPECT_FALSE(v.setBook(f.bk, 1, nullptr));
    EXPECT_FALSE(v.setBook(nullptr, 1, f.sty));
    EXPECT_FALSE(v.setBook(f.bk, 0, f.sty));
    EXPECT_EQ((std::vector<int>{TV_ERR_MISSING, TV_ERR_MISSING, TV_ERR_MISSING}), reports.numbers);
    EXPECT_TRUE(v.setBook(f.bk, 1, f.sty));
    // A second attach is refused even with the same valid arguments; moving an attached view to
    // another root goes through reset instead.
    EXPECT_FALSE(v.setBook(f.bk, 1, f.sty));
    EXPECT_TRUE(reports.has(TV_ERR_TWICE));
    EXPECT_EQ(1u, v.top.element);
    EXPECT_EQ(BOX_ELEMENT, v.top.kind);
    EXPECT_EQ(1, h.scrollPage);       // 2 elements / 20, at least 1
    EXPECT_EQ(2, h.scrollExtent);     // count - 1 + page
}

// Follows one paragraph that has every kind of decoration from left to right and top to bottom,
// checking each box against numbers worked out by hand. The fake metrics advance 6 pixels a
// character, so "A:" takes the pen from 35 to 47.
TEST(TextViewRecord, EveryPieceRecordsItsBox)
{
    FmtFixture f("tvboxes");
    ASSERT_TRUE(f.book("<DOC><P>Hello wide world</><Q>x</></>"));
    ASSERT_TRUE(f.sheet("<style name=P><text-before>A:</text-before><text-after>.</text-after>"
                        "<hrule>surround</hrule><vrule>surround</vrule><break-before>line</break-before>"
                        "<space-before>6</space-before><left-indent>10</left-indent><right-indent>5</right-indent>"
                        "<icon-type>note</icon-type><icon-position>inline</icon-position></style>"
                        "<style name='P,#TEXT-BEFORE'><font-size>12</font-size></style>"
                        "<style name='P,#TEXT-AFTER'><font-size>12</font-size></style>"
                        "<style name=Q><break-before>line</break-before></style>"));
    View w(f);
    // The picture table has to be filled before the paint, which looks the icon up and takes its
    // 16 by 10 size into the layout.
    w.host.pictures = {{"D:\\ICONS\\note.BMP", 16, 10}};
    w.paint();
    std::vector<DisplayBox> boxes = Boxes(w.v);
    Eid p = f.find("P"), t = f.textNode(1);
    // The band runs 25 .. 275; P from 35 to 270; its line starts at y 6 (space before).
    const DisplayBox *above = Kind(boxes, BOX_RULE_ABOVE), *before = Kind(boxes, BOX_TEXT_BEFORE),
                     *icon = Kind(boxes, BOX_ICON), *text = Kind(boxes, BOX_TEXT), *after = Kind(boxes, BOX_TEXT_AFTER),
                     *left = Kind(boxes, BOX_RULE_LEFT), *right = Kind(boxes, BOX_RULE_RIGHT),
                     *below = Kind(boxes, BOX_RULE_BELOW);
    // Stops here if a piece left no box, since the checks below dereference all eight pointers.
    ASSERT_TRUE(above && before && icon && text && after && left && right && below);
    EXPECT_EQ(p, above->element);
    EXPECT_EQ((std::vector<int32_t>{35, 0, 270, 0, 0, 0}),
              (std::vector<int32_t>{above->left, above->top, above->right, above->bottom, above->offset, above->length}));
    EXPECT_EQ(p, before->element);
    // A text box ends at the baseline, 20, not at the bottom of the line, 23. Its extra field
    // holds 3, which equals that difference, whereas an icon box uses the same field for the pen
    // x.
    EXPECT_EQ((std::vector<int32_t>{35, 6, 35 + 12, 20, 6, 3, 0, 2}),
              (std::vector<int32_t>{before->left, before->top, before->right, before->bottom, before->lineTop,
                                    before->extra, before->offset, before->length}));
    // The icon: at pen x + 6, on the baseline, with the pen x it was asked at.
    EXPECT_EQ((std::vector<int32_t>{47 + 6, 20 - 10, 47 + 6 + 16, 20, 6, 47}),
              (std::vector<int32_t>{icon->left, icon->top, icon->right, icon->bottom, icon->lineTop, icon->extra}));
    EXPECT_EQ(t, text->element);
    // The inline icon takes its width of 16 plus 6 pixels on either side, so the text starts at 47
    // + 28 = 75.
    EXPECT_EQ(47 + 16 + 12, text->left);
    EXPECT_EQ(20, text->bottom);
    EXPECT_EQ(16, text->length);
    EXPECT_EQ(p, after->element);
    EXPECT_EQ(text->right, after->left);
    EXPECT_EQ(35, left->left);
    EXPECT_EQ(left->left, left->right);
    // The vertical rule starts at the rule above, at 0, and so runs alongside the 6 pixels of
    // space before as well as the line itself.
    EXPECT_EQ(0, left->top);
    EXPECT_EQ(23, left->bottom); // line bottom: 6 + 14 + 3
    EXPECT_EQ(270, right->left);
    EXPECT_EQ(23, below->top);
    // Space boxes only in the position list.
    EXPECT_EQ(nullptr, Kind(boxes, BOX_SPACE_BEFORE));
    ASSERT_GE(DLISTspaceCount(w.v.list), 1);
    // The first box and the position just after the last.
    EXPECT_EQ(p, w.v.list->first.element);
    EXPECT_EQ(BOX_RULE_ABOVE, w.v.list->first.kind);
    // The end position is in Q's text, the second text node. Its single character has offset 0, so
    // offset 1 is the place just behind it.
    EXPECT_EQ(f.textNode(2), w.v.list->last.element);
    EXPECT_EQ(1, w.v.list->last.offset);
    // The text was drawn where it was recorded.
    EXPECT_EQ(1u, w.surface.of("text 75 20").size());
}

// In this mode the display list stays empty while the text and the rule after the paragraph still
// reach the surface, so the output has to be checked through the call log alone.
TEST(TextViewRecord, DrawsWithoutRecordingInMode10)
{
    FmtFixture f("tvnorec");
    ASSERT_TRUE(f.book("<DOC><P>one two</></>"));
    ASSERT_TRUE(f.sheet("<style name=P><hrule>after</hrule></style>"));
    View w(f, TV_MODE_NO_RECORD);
    w.paint();
    EXPECT_EQ(0, DLISTcount(w.v.list));
    EXPECT_EQ(1u, w.surface.of("text").size());
    EXPECT_EQ(1u, w.surface.of("line").size());
}

TEST(TextViewRecord, HitsAndInverseVideoAreInvertedAndScoresDrawn)
{
    FmtFixture f("tvinvert");
    ASSERT_TRUE(f.book("<DOC><P>plain</><V>video</><U>under</><O>over</><T>thru</></>"));
    ASSERT_TRUE(f.sheet("<style name=V><font-video>inverse</font-video></style>"
                        "<style name=U><score>underline</score></style>"
                        "<style name=O><score>overline</score></style>"
                        "<style name=T><score>through</score><font-size>20</font-size></style>"
                        "<style name='#QUERY'><font-size>9</font-size><foreground>red</foreground></style>"));
    // Each case draws one text node at x 0 on baseline 50. Score lines are as wide as the text:
    // "under" has 5 characters of 6 pixels, hence 30. The fake ascent is three quarters of the
    // size, 9 for 12 points and 15 for 20, which puts the overline at 50 - 9 = 41 and the line
    // through at 50 - 5 = 45.
    struct {
        int text;
        uint32_t flags;
        bool inverted;
        const char *line;  // the score line, "" for none
        int points;
    } cases[] = {
        {1, 0, false, "", 12},
        {1, FMT_HIT, true, "", 9}, // in the query style
        {2, 0, true, "", 12},
        {3, 0, false, "line 0 50 30 50", 12},
        {4, 0, false, "line 0 41 24 41", 12},  // baseline - ascent 9
        {5, 0, false, "line 0 45 24 45", 20},  // baseline - 15 / 3
    };
    for (const auto &c : cases) {
        // A new view for each case keeps the call log and the display list from carrying over;
        // otherwise the first line found and the box count of 1 could belong to an earlier case.
        View w(f);
        Eid e = f.textNode(c.text);
        ComputedStyle *s = STYgetStyle(f.sty, nullptr, f.bk, e);
        std::string t = ETgetText(f.bk, e);
        w.v.drawText(s, t.c_str(), (int32_t)t.size(), 0, 50, e, 0, BOX_TEXT, c.flags, false, true);
        std::vector<std::string> &calls = w.surface.calls;
        // Inversion is recognised by the switch to opaque drawing in the log, which must be absent
        // for the plain and scored runs.
        bool opaque = std::find(calls.begin(), calls.end(), "opaque") != calls.end();
        EXPECT_EQ(c.inverted, opaque) << t;
        std::vector<std::string> lines = w.surface.of("line");
        EXPECT_EQ(c.line, lines.empty() ? std::string() : lines[0]) << t;
        // The last font request is the one that counts: for the hit it has to be the query style's
        // 9 points, although the text's own style has 12.
        EXPECT_EQ("font " + std::to_string(c.points), w.surface.of("font").back()) << t;
        if (c.flags & FMT_HIT) {
            EXPECT_EQ("colour red", w.surface.of("colour").back());
        }
        ASSERT_EQ(1, DLISTcount(w.v.list));
    }
}

// Calls drawIcon directly, without a paint, so the display list holds nothing but the boxes of
// these three calls.
TEST(TextViewIcons, DifferentIconsDoNotCoverEachOther)
{
    FmtFixture f("tvicons");
    ASSERT_TRUE(f.book("<DOC><A>a</><B>b</></>"));
    ASSERT_TRUE(f.sheet("<style name=A><icon-type>one</icon-type><icon-position>right</icon-position></style>"
                        "<style name=B><icon-type>two</icon-type><icon-position>right</icon-position></style>"));
    View w(f);
    w.host.pictures = {{"D:\\ICONS\\one.BMP", 16, 16}, {"D:\\ICONS\\two.BMP", 16, 16}};
    Eid a = f.find("A"), b = f.find("B");
    ComputedStyle *sa = STYgetStyle(f.sty, nullptr, f.bk, a);
    EXPECT_EQ(16, w.v.drawIcon(sa, a, 40, 30, "one", nullptr, 0, BOX_ICON));
    // Repeating the same icon for the same element draws it again at the same place but adds no
    // second box, which is why three pictures end up with only two boxes.
    EXPECT_EQ(16, w.v.drawIcon(sa, a, 40, 30, "one", nullptr, 0, BOX_ICON)); // the same icon again
    ComputedStyle *sb = STYgetStyle(f.sty, nullptr, f.bk, b);
    // The other icon is asked for at the same place and would hide the first. Moved by 4 pixels it
    // lands at 285, 18 instead of 281, 14, where 14 is the baseline 30 less the height of 16.
    EXPECT_EQ(16, w.v.drawIcon(sb, b, 40, 30, "two", nullptr, 0, BOX_ICON));
    std::vector<std::string> pictures = w.surface.of("picture");
    ASSERT_EQ(3u, pictures.size());
    // In the right margin: document width 300 - 25 + 6; the second icon 4 pixels down and right.
    EXPECT_EQ("picture 1 281 14", pictures[0]);
    EXPECT_EQ("picture 1 281 14", pictures[1]);
    EXPECT_EQ("picture 2 285 18", pictures[2]);
    EXPECT_EQ(2, DLISTcount(w.v.list));
}

TEST(TextViewIcons, MissingPicturesFallBackThenReport)
{
    FmtFixture f("tvnoicon");
    ASSERT_TRUE(f.book("<DOC><A>a</></>"));
    ASSERT_TRUE(f.sheet("<style name=A><icon-position>inline</icon-position></style>"));
    Eid a = f.find("A");
    ComputedStyle *s = STYgetStyle(f.sty, nullptr, f.bk, a);
    {
        View w(f);
        w.host.pictures = {{"D:\\ICONS\\DEFAULT.BMP", 8, 8}};
        EXPECT_EQ(8, w.v.drawIcon(s, a, 0, 20, "", "second", 0, BOX_ICON));
        // The order of the lookups matters: an empty icon name is tried as nullicon, then comes
        // the second name passed in, and DEFAULT is the last resort.
        EXPECT_EQ((std::vector<std::string>{"D:\\ICONS\\nullicon.BMP", "D:\\ICONS\\second.BMP", "D:\\ICONS\\DEFAULT.BMP"}),
                  w.host.asked);
    }
    // Reports are collected only from here on, for a host with no pictures at all. The call then
    // has to return a width of 0 and leave neither a drawing nor a box.
    BookTestReports reports;
    View w(f);
    EXPECT_EQ(0, w.v.drawIcon(s, a, 0, 20, "gone", nullptr, 0, BOX_ICON));
    EXPECT_TRUE(reports.has(TV_ERR_ICON));
    EXPECT_TRUE(w.surface.of("picture").empty());
    EXPECT_EQ(0, DLISTcount(w.v.list));
}

TEST(TextViewPaint, ValidDisplayListRepaintsWithoutFormatting)
{
    FmtFixture f("tvpaint");
    std::string outline = "<DOC>";
    for (int i = 0; i < 40; i++) outline += "<P>paragraph " + std::to_string(i) + " with a few words in it</>";
    outline += "</>";
    ASSERT_TRUE(f.book(outline));
    ASSERT_TRUE(f.sheet("<style name=P><break-before>line</break-before></style>"));
    View w(f);
    w.paint();
    // The layout counter is kept as a reference: an unchanged value later proves that a paint came
    // from the display list, a higher one that lines were formatted again.
    int32_t layouts = w.v.layouts;
    EXPECT_GT(layouts, 0);
    EXPECT_TRUE(w.v.mode & TV_MODE_VALID);
    // Only the window was laid out: the runs end near its bottom.
    std::vector<DisplayBox> boxes = Boxes(w.v);
    ASSERT_FALSE(boxes.empty());
    for (const DisplayBox &b : boxes) EXPECT_LE(b.top, w.host.height) << b.element;
    // The book has 81 elements: the root, 40 paragraphs and their 40 texts. Staying below element
    // 40 means layout stopped before the twentieth paragraph.
    EXPECT_LT(boxes.back().element, f.bk->elementCount / 2);
    EXPECT_NE(0u, w.v.bottom.element);
    // A damaged band is redrawn from the list: no layout, only its boxes.
    w.surface.calls.clear();
    // The arguments are left, top, width and height, so the damaged band covers y 40 to 60.
    w.v.onPaint(0, 40, 300, 20, false);
    EXPECT_EQ(layouts, w.v.layouts);
    std::vector<std::string> texts = w.surface.of("text");
    ASSERT_FALSE(texts.empty());
    EXPECT_LT(texts.size(), boxes.size());
    for (const std::string &t : texts) {
        int x, y;
        ASSERT_EQ(2, sscanf(t.c_str(), "text %d %d", &x, &y));
        // The logged y is a baseline, and its line reaches from 14 pixels above to 3 below. The
        // two checks together demand that this span touches the band.
        EXPECT_GE(y + 3, 40);
        EXPECT_LE(y - 14, 60);
    }
    // A resize restarts the top at its element and lays the window out again.
    w.v.top.kind = BOX_TEXT, w.v.top.offset = 5, w.v.top.lineTop = 30;
    int before = w.surface.invalidations;
    // A position inside a text depends on where the lines broke at the old width. The top
    // therefore goes back to the start of its element, with offset -1 and line top 0, and the list
    // loses its valid mark until the next paint.
    w.v.onSize(200, 100);
    EXPECT_EQ(before + 1, w.surface.invalidations);
    EXPECT_EQ(BOX_ELEMENT, w.v.top.kind);
    EXPECT_EQ(-1, w.v.top.offset);
    EXPECT_EQ(0, w.v.top.lineTop);
    EXPECT_FALSE(w.v.mode & TV_MODE_VALID);
    w.paint();
    EXPECT_GT(w.v.layouts, layouts);
}

} // namespace

namespace {

TEST(TextViewJump, HiddenElementsAreSkippedToTheNearestShownLine)
{
    FmtFixture f("tvhidden");
    ASSERT_TRUE(f.book("<DOC><H>head</><P>one</><X><P>in hidden</></><P>two</><A><P>all hidden</></><C>c</></>"));
    ASSERT_TRUE(f.sheet("<style name=H><break-before>line</break-before></style>"
                        "<style name=P><break-before>line</break-before></style>"
                        "<style name=X><hide>children</hide><break-before>line</break-before></style>"
                        "<style name=A><hide>all</hide><break-before>line</break-before></style>"
                        "<style name=C><hide>all</hide></style>"
                        "<style name=K><column>yes</column><break-before>line</break-before></style>"
                        "<style name=Z><break-before>line</break-before><line-spacing>0</line-spacing></style>"));
    View w(f);
    TextView &v = w.v;
    Eid p1 = f.find("P", 1), inX = f.find("P", 2), p2 = f.find("P", 3), inA = f.find("P", 4);
    Eid x = f.find("X"), a = f.find("A");
    // X hides only its children, so it counts as hidden but not as wholly hidden, and it can still
    // stand as a line in the searches below. A hides everything, and its paragraph inherits that.
    EXPECT_TRUE(v.isHidden(x));
    EXPECT_FALSE(v.isHiddenAll(x));
    EXPECT_TRUE(v.isHidden(inX)); // hide passes to the children
    EXPECT_TRUE(v.isHiddenAll(inA));
    EXPECT_EQ(x, v.outermostHiddenAncestor(inX));
    EXPECT_EQ(a, v.outermostHiddenAncestor(inA));
    EXPECT_EQ(p1, v.outermostHiddenAncestor(p1));
    // The sign of the direction says which way to search. With 1 or -1 the search may turn back
    // when it finds nothing, with 2 or -2 it may not: from A, direction 1 turns back to P2, while
    // from C, direction 2 gives C itself.
    struct {
        int direction;
        Eid from, expected;
    } cases[] = {
        {1, p1, p1},
        {1, f.textNode(2), x},   // from inside P1 on: X starts the next line
        {2, inX, x},             // a hidden child stands for its outermost hidden ancestor
        {1, a, p2},              // nothing shown after A: the search turns back
        {-1, p2, p2},
        {-2, f.textNode(1), f.find("H")},
        {2, f.find("C"), f.find("C")}, // nothing found without turning: the element itself
    };
    for (const auto &c : cases) EXPECT_EQ(c.expected, v.nearestShownElement(c.direction, c.from)) << c.direction << " " << c.from;
    // A jump into a wholly hidden element ends at the nearest shown line, and the scroll bar
    // follows the element reached, not the one asked for. Positions count from 0 and elements from
    // 1, hence p2 - 1.
    v.goToElement(inA, true);
    EXPECT_EQ(p2, v.top.element);
    EXPECT_EQ(BOX_ELEMENT, v.top.kind);
    EXPECT_EQ((int32_t)(p2 - 1), w.host.scrollPosition);
    v.goToElement(1000, true); // outside the root: nothing
    EXPECT_EQ(p2, v.top.element);
}

// A line break before is not enough to start a line: a column or a line spacing of 0 cancels it.
// Space before still counts for S in spite of its zero spacing, and X starts a line with direction
// 0 but not with direction 1, as it is wholly hidden.
TEST(TextViewJump, WhatStartsALine)
{
    FmtFixture f("tvstarts");
    ASSERT_TRUE(f.book("<DOC><P>a</><K>b</><Z>c</><S>d</><X><Q>e</></></>"));
    ASSERT_TRUE(f.sheet("<style name=P><break-before>line</break-before></style>"
                        "<style name=K><column>yes</column><break-before>line</break-before></style>"
                        "<style name=Z><break-before>line</break-before><line-spacing>0</line-spacing></style>"
                        "<style name=S><space-before>3</space-before><line-spacing>0</line-spacing></style>"
                        "<style name=X><hide>all</hide><break-before>line</break-before></style>"
                        "<style name=Q><break-before>line</break-before></style>"));
    View w(f);
    TextView &v = w.v;
    struct {
        Eid e;
        int direction;
        bool starts;
    } cases[] = {
        {f.find("P"), 0, true},  {f.textNode(1), 0, false}, {f.find("K"), 0, false}, {f.find("Z"), 0, false},
        {f.find("S"), 0, true},  {f.find("X"), 0, true},    {f.find("X"), 1, false}, {f.find("DOC"), 0, false},
    };
    for (const auto &c : cases) EXPECT_EQ(c.starts, v.startsLine(c.direction, nullptr, c.e)) << c.e;
    // With a walk, a hidden element's subtree is skipped.
    EtWalk *walk = ETnewWalk(f.bk, 1, f.find("X"), ET_WALK_ENTER, 1, 1);
    Eid node;
    int event;
    ASSERT_TRUE(ETwalkNext(walk, &node, &event));
    EXPECT_FALSE(v.startsLine(1, walk, node));
    ASSERT_TRUE(ETwalkNext(walk, &node, &event)); // past X: not its child Q, but the end of DOC
    EXPECT_EQ(1u, node);
    EXPECT_EQ(ET_WALK_LEAVE, event);
    ETfreeWalk(walk);
    BookTestReports reports;
    // An element number beyond the book has no style, so the answer is false together with a
    // report.
    EXPECT_FALSE(v.startsLine(0, nullptr, 5000));
    EXPECT_TRUE(reports.has(TV_ERR_NO_STYLE));
}

} // namespace

namespace {

TEST(TextViewScroll, HorizontalRangeAndPages)
{
    FmtFixture f("tvhscroll");
    ASSERT_TRUE(f.book("<DOC><P>a</><W>b</><N>c</></>"));
    ASSERT_TRUE(f.sheet("<style name=P><break-before>line</break-before></style>"
                        "<style name=W><left-indent>100</left-indent><width>400</width></style>"
                        "<style name=N><left-indent>480</left-indent></style>"));
    {
        View plain(f); // without the horizontal bar the document is as wide as the window
        // The horizontal fields of the host keep their initial -1 because a view without that bar
        // does not set its range.
        EXPECT_EQ(300, plain.v.documentWidth);
        EXPECT_EQ(-1, plain.host.hExtent);
    }
    View w(f, TV_MODE_HSCROLL);
    // The widest element decides: W needs 100 + 400 = 500, N needs 480 + 50 = 530.
    EXPECT_EQ(530, w.v.measureDocumentWidth()); // N: 480 + 50 for no width
    EXPECT_EQ(580, w.v.documentWidth);          // and a margin of 50
    EXPECT_EQ(300, w.host.hPage);
    EXPECT_EQ(580, w.host.hExtent);
    // The position passed in is where the bar already stands after the move. Page codes 1 and 2
    // correct it by 19 pixels, to 119 and 81, so that a strip of the old page stays in sight; code
    // 5 takes it as it is. Results are held between 0 and the document width, so 10 - 19 gives 0
    // and 900 gives 580.
    struct {
        int code;
        int32_t position, offset;
    } cases[] = {
        {1, 100, 119}, // a page back keeps 19 pixels
        {2, 100, 81},
        {5, 100, 100},
        {2, 10, 0},
        {5, 900, 580},
    };
    for (const auto &c : cases) {
        int before = w.surface.invalidations;
        w.v.onScroll(1, c.code, c.position);
        EXPECT_EQ(c.offset, w.v.horizontalOffset) << c.code << " " << c.position;
        EXPECT_EQ(c.offset, w.host.hPosition);
        EXPECT_EQ(before + 1, w.surface.invalidations);
    }
    // The offset moves what is drawn, not what is recorded.
    w.v.onScroll(1, 5, 20);
    w.paint();
    std::vector<DisplayBox> boxes = Boxes(w.v);
    ASSERT_FALSE(boxes.empty());
    const DisplayBox *t = Kind(boxes, BOX_TEXT);
    ASSERT_NE(nullptr, t);
    // The box keeps its document position of 25 while the drawing starts at 25 - 20 = 5, so code
    // that compares window coordinates with boxes has to allow for the offset.
    EXPECT_EQ(25, t->left);
    ASSERT_FALSE(w.surface.of("text").empty());
    EXPECT_EQ(0u, w.surface.of("text")[0].find("text 5 ")); // drawn 20 pixels to the left
}

TEST(TextViewScroll, ThumbHomeEndAndReset)
{
    FmtFixture f("tvvscroll");
    ASSERT_TRUE(f.book("<DOC><H>head</><P>one</><P>two</><A><P>hidden</></></>"));
    ASSERT_TRUE(f.sheet("<style name=H><break-before>line</break-before></style>"
                        "<style name=P><break-before>line</break-before></style>"
                        "<style name=A><hide>all</hide><break-before>line</break-before></style>"));
    View w(f);
    Eid h = f.find("H"), p1 = f.find("P", 1), p2 = f.find("P", 2), inA = f.find("P", 3);
    EXPECT_EQ(h, w.v.top.element); // the root does not start a line: its first line does
    // Axis 2 is the vertical bar, and its position is an element number less 1. Code 0 goes to
    // that position, 6 to the first line and 7 to the last shown one.
    w.v.onScroll(2, 0, (int32_t)(p2 - 1));
    EXPECT_EQ(p2, w.v.top.element);
    w.v.onScroll(2, 6, 0);
    EXPECT_EQ(h, w.v.top.element);
    w.v.onScroll(2, 7, 0);
    EXPECT_EQ(p2, w.v.top.element); // the last shown element
    // A position inside the hidden element falls back to the last shown paragraph, as a jump there
    // would.
    w.v.onScroll(2, 0, (int32_t)(inA - 1));
    EXPECT_EQ(p2, w.v.top.element);
    BookTestReports reports;
    // A missing style sheet and a missing root are told apart by their reports, and neither call
    // may change the view.
    EXPECT_FALSE(w.v.reset(p1, nullptr, true));
    EXPECT_FALSE(w.v.reset(0, f.sty, true));
    EXPECT_EQ((std::vector<int>{TV_ERR_MISSING, TV_ERR_NO_ROOT}), reports.numbers);
    w.paint();
    // The list has to be valid before the reset, or the check that the reset clears the mark would
    // prove nothing.
    ASSERT_TRUE(w.v.mode & TV_MODE_VALID);
    ASSERT_TRUE(w.v.reset(p1, f.sty, true));
    EXPECT_FALSE(w.v.mode & TV_MODE_VALID);
    EXPECT_EQ(p1, w.v.root);
    EXPECT_EQ(p1, w.v.top.element);
    EXPECT_EQ(1, w.host.scrollPage);
    EXPECT_EQ(2, w.host.scrollExtent); // two nodes, P and its text: count - 1 + page
    w.paint();
    // The log still holds the paint made before the reset, so only its last text call is looked
    // at, cut down to the word after the last space. It has to be "one", since "two" lies outside
    // the new root.
    EXPECT_EQ((std::vector<std::string>{"one"}), [&] {
        std::vector<std::string> r;
        for (const std::string &t : w.surface.of("text")) r.push_back(t.substr(t.rfind(' ') + 1));
        return std::vector<std::string>(r.end() - 1, r.end());
    }());
}

} // namespace
