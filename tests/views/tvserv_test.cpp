// Services of the text view for the view API over the recording surface:
// element geometry and visibility, the bottom element and its cache, the
// input mode, the size limits and the highlights while inactive or busy.
#include "views/tview.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bookstore/etnav.h"
#include "tests/bookstore/booktest.h"
#include "tests/views/fmttest.h"
#include "tests/views/tvfake.h"

namespace {

// Shared setup for the tests below: a book and stylesheet in f, and a view w over them. Open
// paints once before it returns, so the tests start with boxes already laid out. The order of the
// members matters: w is declared after f, so it is destroyed first, while the book and styles it
// was given still exist.
struct Serv : ::testing::Test {
    void Open(const std::string &outline, const std::string &sheet)
    {
        ASSERT_TRUE(f.book(outline));
        ASSERT_TRUE(f.sheet(sheet));
        w.reset(new TvTestView(f.bk, f.sty));
        w->paint();
    }
    FmtFixture f{"tvserv"};
    std::unique_ptr<TvTestView> w;
};

// The heights expected below are sums of these numbers, so a change to P's spacing changes them
// too. S brings its own text before and after, which gives it boxes that belong to the element
// itself and not to its text node.
const char *kSheet = "<style name=P><break-before>line</break-before><line-spacing>14</line-spacing>"
                     "<space-before>5</space-before><space-after>3</space-after></style>"
                     "<style name=S><break-before>line</break-before><text-before>Head:</text-before>"
                     "<text-after>End.</text-after><break-after>line</break-after></style>";

TEST_F(Serv, ElementHeightIsItsLinesAndSpaces)
{
    std::string words;
    for (int i = 0; i < 40; i++) words += std::string(i ? " " : "") + "word";
    Open("<DOC><P>" + words + "</><P>short</></>", kSheet);
    Eid p = f.find("P"), t = f.textNode(1);
    // A display line can hold several boxes, so a line counts only when lineTop changes from the
    // previous box of this text; -1 makes the first one count.
    int lines = 0, lastTop = -1;
    for (const DisplayBox &b : TVTESTboxes(*w->v, false))
        if (b.element == t && b.lineTop != lastTop) lines++, lastTop = b.lineTop;
    // At least three lines prove that the paragraph wrapped; with three, the sum below is 3 * 14 +
    // 5 + 3 + 3 = 53.
    ASSERT_GE(lines, 3);
    // The line bottom reached: below the last baseline by the font's descent (3 at 12 points).
    EXPECT_EQ(lines * 14 + 5 + 3 + 3, w->v->elementHeight(p, 0));
    EXPECT_EQ(14 + 5 + 3 + 3, w->v->elementHeight(f.find("P", 2), 0));
    // A narrower width takes more lines.
    EXPECT_GT(w->v->elementHeight(p, 150), w->v->elementHeight(p, 0));
    EXPECT_EQ(-1, w->v->elementHeight(0, 0));
}

TEST_F(Serv, ElementRectCoversTheBoxesBeforeTheFirstChild)
{
    Open("<DOC><S>inside text</></>", kSheet);
    Eid s = f.find("S"), t = f.textNode(1);
    int32_t l, tp, wd, h;
    ASSERT_TRUE(w->v->elementRect(s, &l, &tp, &wd, &h));
    const DisplayBox *before = nullptr;
    // The vector has to stay alive in a variable because before points into it.
    std::vector<DisplayBox> boxes = TVTESTboxes(*w->v, false);
    for (const DisplayBox &b : boxes)
        if (b.element == s && b.kind == BOX_TEXT_BEFORE) before = &b;
    ASSERT_NE(nullptr, before);
    EXPECT_EQ((std::vector<int32_t>{before->left, before->top, before->right - before->left,
                                    before->bottom - before->top}),
              (std::vector<int32_t>{l, tp, wd, h}));
    // Each output pointer may be null, so a caller can ask for the width alone.
    ASSERT_TRUE(w->v->elementRect(t, nullptr, nullptr, &wd, nullptr));
    EXPECT_GT(wd, 0);
    EXPECT_FALSE(w->v->elementRect(9999, &l, &tp, &wd, &h));
}

TEST_F(Serv, VisibilityAndTheBottomElement)
{
    std::string o = "<DOC>";
    for (int i = 0; i < 30; i++) o += "<P>paragraph " + std::to_string(i) + "</>";
    ASSERT_TRUE(f.book(o + "</>"));
    ASSERT_TRUE(f.sheet(kSheet));
    // 190 pixels: the eighth paragraph's text (180 .. 194) is half below the window.
    w.reset(new TvTestView(f.bk, f.sty, 0, 300, 190));
    w->paint();
    TextView &v = *w->v;
    int shown = 0, cut = 0;
    for (int i = 1; i <= 30; i++) {
        Eid t = f.textNode(i);
        int32_t top, height;
        // Elements without a rectangle count neither as shown nor as cut.
        if (!v.elementRect(t, nullptr, &top, nullptr, &height)) continue;
        // Visible here means that the whole height fits. One paragraph takes 14 + 5 + 3 + 3 = 25
        // pixels, so the seventh text spans 155 to 169 and is inside, while the eighth ends at 194
        // and is cut.
        bool inside = top + height <= 190;
        EXPECT_EQ(inside, v.isElementVisible(t)) << i;
        (inside ? shown : cut)++;
    }
    EXPECT_GE(shown, 7);
    EXPECT_GE(cut, 1);
    EXPECT_TRUE(v.isElementVisible(f.find("P", 1)));
    EXPECT_FALSE(v.isElementVisible(f.find("P", 20))); // measured: far below
    Eid bottom = v.bottomElement();
    EXPECT_EQ(v.bottom.element, bottom);
    // The bounds compare element numbers, which rise in document order: the answer must lie
    // between the eighth paragraph and the text of the ninth.
    EXPECT_GE(bottom, f.find("P", 8));
    EXPECT_LE(bottom, f.textNode(9));
    // Cached: a call does no layout; a jump drops it and it is found again.
    int32_t layouts = v.layouts;
    EXPECT_EQ(bottom, v.bottomElement());
    EXPECT_EQ(layouts, v.layouts);
    // The jump leaves 0 in bottom.element, meaning not known. Nothing is painted before the next
    // call, so that call has to do layout itself and the counter rises.
    v.scrollTo(f.find("P", 15), false, true);
    EXPECT_EQ(0u, v.bottom.element);
    Eid later = v.bottomElement();
    EXPECT_GT(v.layouts, layouts);
    // With paragraph 15 at the top, the eighth one down is 15 + 7 = 22, the same distance as in
    // the first window.
    EXPECT_GE(later, f.find("P", 22));
    EXPECT_LE(later, f.textNode(23));
    // The same element as a fresh paint records it.
    v.bottom.element = 0;
    w->paint();
    EXPECT_EQ(later, v.bottom.element);
    // Off the screen now, measured: not visible.
    EXPECT_FALSE(v.isElementVisible(f.find("P", 2)));
}

TEST_F(Serv, SizeLimitsAndInputMode)
{
    Open("<DOC><P>x</></>", kSheet);
    int32_t a, b, c, d;
    w->v->getSizeLimits(&a, &b, &c, &d);
    EXPECT_EQ((std::vector<int32_t>{200, 200, -1, -1}), (std::vector<int32_t>{a, b, c, d}));
    w->v->getSizeLimits(nullptr, nullptr, nullptr, nullptr);
    EXPECT_TRUE(w->v->mode & TV_MODE_MOVES);
    w->v->setInputMode(1);
    // The mask leaves out unrelated mode bits. The argument selects one of three states: 1 sets
    // only the input-off bit, 0 clears both bits and -1 sets only the moves bit.
    EXPECT_EQ(TV_MODE_INPUT_OFF, w->v->mode & (TV_MODE_INPUT_OFF | TV_MODE_MOVES));
    w->v->setInputMode(0);
    EXPECT_EQ(0u, w->v->mode & (TV_MODE_INPUT_OFF | TV_MODE_MOVES));
    w->v->setInputMode(-1);
    EXPECT_EQ(TV_MODE_MOVES, w->v->mode & (TV_MODE_INPUT_OFF | TV_MODE_MOVES));
}

TEST_F(Serv, HighlightsGoWhileInactiveAndComeBackWhenActive)
{
    Open("<DOC><P>alpha beta</></>", kSheet);
    TextView &v = *w->v;
    Eid t = f.textNode(1);
    v.setSelection(t, 1, t, 6);
    // Taken while the view is active, as the reference for all later comparisons. Comparing pixels
    // instead of rectangles keeps the test independent of how a highlight is split into pieces.
    std::set<std::pair<int32_t, int32_t>> selected = TVTESTselectionPixels(v);
    ASSERT_FALSE(selected.empty());
    EXPECT_EQ(selected, TVTESTpixels(w->surface.highlighted));
    EXPECT_EQ(1, v.setActive(0));
    EXPECT_TRUE(TVTESTpixels(w->surface.highlighted).empty());
    int invalidations = w->surface.invalidations;
    v.setActive(1);
    EXPECT_GT(w->surface.invalidations, invalidations);
    // The window is painted again: from the display list, with the highlights.
    w->surface.highlighted.clear();
    w->paint();
    EXPECT_EQ(selected, TVTESTpixels(w->surface.highlighted));
    // While busy, activation changes nothing.
    v.setBusy(1);
    v.setActive(0);
    EXPECT_EQ(selected, TVTESTpixels(w->surface.highlighted));
    v.setBusy(0);
    // The call made while busy is dropped, not postponed: the view is still active after busy
    // ends.
    EXPECT_TRUE(v.activeFlag);
}

TEST_F(Serv, RebuildRestartsTheTopAndTellsTheOwner)
{
    Open("<DOC><P>one</><P>two</></>", kSheet);
    int told = 0;
    TvOwnerCallbacks cb = {};
    // A lambda without captures converts to a plain function pointer, so the counter is reached
    // through the data pointer registered with the callbacks.
    cb.selectionChanged = [](TextView *, void *d, bool, bool, bool, bool, bool) { (*(int *)d)++; };
    w->v->setOwnerCallbacks(cb, &told);
    // The jump aims inside the second paragraph's text, so the checks below can tell that rebuild
    // moves the top back to the start of the enclosing P. The callback is already installed here,
    // so the single notification expected covers both calls.
    w->v->goToText(f.textNode(2), 1, false);
    w->v->rebuild();
    EXPECT_EQ(1, told);
    EXPECT_FALSE(w->v->mode & TV_MODE_VALID);
    EXPECT_EQ(BOX_ELEMENT, w->v->top.kind);
    EXPECT_EQ(f.find("P", 2), w->v->top.element);
}

} // namespace
