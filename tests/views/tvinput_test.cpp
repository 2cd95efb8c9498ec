// Input of the text view over the recording surface and a fake host: the
// box under a point, the click state machine with the owner's callbacks,
// the cursor, the drag that scrolls while held below or above the window
// (rounds of pending messages counted by the fake host, waits on its
// clock), a view destroyed inside such a round, and the steps through hits.
#include "views/tview.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bookstore/etnav.h"
#include "bookstore/hit.h"
#include "bookstore/idxw.h"
#include "bookstore/qry.h"
#include "tests/bookstore/booktest.h"
#include "tests/bookstore/searchtest.h"
#include "tests/views/fmttest.h"
#include "tests/views/tvfake.h"

namespace {

DisplayBox Box(int kind, Eid e, int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t offset = 0,
               int32_t length = 0)
{
    DisplayBox b = {};
    b.kind = kind, b.element = e, b.offset = offset, b.length = length;
    b.left = left, b.top = top, b.right = right, b.bottom = bottom, b.lineTop = top;
    return b;
}

struct Input : ::testing::Test {
    void SetUp() override
    {
        log.clear();
        // DOC 1, P 2 (a script shown outside), text 3, I 4 (an icon with a
        // script), text 5, M 6 (annotated), text 7, O 8 (an inline object with a script).
        ASSERT_TRUE(f.book("<DOC><P>alpha beta gamma</><I>icon text</><M>marked</><O>x</></>"));
        ASSERT_TRUE(f.sheet("<style name=P><script>go()</script><icon-position>outside</icon-position></style>"
                            "<style name=I><script>open()</script><icon-position>inline</icon-position></style>"
                            "<style name=O><script>show()</script><icon-position>outside</icon-position></style>"));
        w.reset(new TvTestView(f.bk, f.sty));
        TvOwnerCallbacks cb = {};
        cb.elementScript = [](TextView *, void *d, Eid e, int n) {
            ((Input *)d)->log.push_back("script " + std::to_string(e) + " " + std::to_string(n));
        };
        cb.elementEvent = [](TextView *, void *d, Eid e, int n, int32_t, int32_t) {
            ((Input *)d)->log.push_back("event " + std::to_string(e) + " " + std::to_string(n));
        };
        w->v->setOwnerCallbacks(cb, this);
        w->v->setActivateCallback([](TextView *, void *d, Eid e, int n) {
            ((Input *)d)->log.push_back("activate " + std::to_string(e) + " " + std::to_string(n));
        }, nullptr);
        // The boxes as a layout would record them (a fixed place for each kind).
        DisplayBox boxes[] = {Box(BOX_TEXT, 3, 30, 10, 132, 24, 0, 16), Box(BOX_ICON, 4, 30, 30, 46, 44),
                              Box(BOX_TEXT, 5, 60, 30, 114, 44, 0, 9), Box(BOX_ANNOT_MARK, 6, 30, 50, 40, 64),
                              Box(BOX_TEXT, 7, 60, 50, 96, 64, 0, 6), Box(BOX_INLINE, 8, 30, 70, 70, 110)};
        for (const DisplayBox &b : boxes) DLISTrecord(w->v->list, &b);
        w->v->mode |= TV_MODE_VALID;
    }
    std::string Log()
    {
        std::string s;
        for (const std::string &l : log) s += (s.empty() ? "" : "|") + l;
        return s;
    }
    FmtFixture f{"tvinput"};
    std::unique_ptr<TvTestView> w;
    std::vector<std::string> log;
};

TEST_F(Input, HitTestKeepsEdgesAndLetsTextWinOverIcons)
{
    TextView &v = *w->v;
    struct {
        int32_t x, y;
        Eid expected;
    } points[] = {{132, 24, 3}, {30, 10, 3}, {133, 17, 0}, {80, 25, 0}, {35, 40, 4}, {35, 55, 6}, {50, 90, 8}};
    for (const auto &p : points) {
        DisplayBox *b = v.hitTest(p.x, p.y);
        EXPECT_EQ(p.expected, b ? b->element : 0) << p.x << "," << p.y;
    }
    // An icon over the first characters of a run: the run after it in screen order wins.
    DisplayBox icon = Box(BOX_ICON, 2, 30, 120, 40, 134), run = Box(BOX_TEXT, 3, 30, 122, 90, 134, 100, 10);
    DLISTrecord(v.list, &icon);
    DLISTrecord(v.list, &run);
    ASSERT_NE(nullptr, v.hitTest(35, 130));
    EXPECT_EQ(BOX_TEXT, v.hitTest(35, 130)->kind);
    EXPECT_EQ(BOX_ICON, v.hitTest(35, 121)->kind);
    // A run before the icon in screen order is found first.
    DisplayBox run2 = Box(BOX_TEXT, 5, 30, 140, 90, 154, 100, 10), icon2 = Box(BOX_ICON, 8, 30, 142, 40, 154);
    DLISTrecord(v.list, &run2);
    DLISTrecord(v.list, &icon2);
    EXPECT_EQ(BOX_TEXT, v.hitTest(35, 150)->kind);
    // A mark is remembered while boxes further right are looked at.
    DisplayBox mark = Box(BOX_ANNOT_MARK, 7, 30, 160, 38, 174), beside = Box(BOX_TEXT, 7, 40, 160, 90, 174, 100, 8);
    DLISTrecord(v.list, &mark);
    DLISTrecord(v.list, &beside);
    EXPECT_EQ(BOX_ANNOT_MARK, v.hitTest(34, 170)->kind);
}

TEST_F(Input, ClickStateMachine)
{
    // Event kinds: p press, r release, d drag, D double click; L left, R right; s Shift.
    struct Ev {
        char what;
        char button;
        int32_t x, y;
        bool shift = false;
    };
    struct {
        const char *name;
        bool inputOff;
        std::vector<Ev> events;
        const char *log;
        int state;
        int selection;
    } cases[] = {
        {"text click", false, {{'p', 'L', 40, 20}, {'r', 'L', 40, 20}}, "script 2 1", TV_CLICK_TEXT_UP, 4},
        {"text drag", false, {{'p', 'L', 40, 20}, {'d', 'L', 80, 20}}, "", TV_CLICK_TEXT_DOWN, 0},
        {"second press while dragging", false,
         {{'p', 'L', 40, 20}, {'d', 'L', 80, 20}, {'p', 'R', 35, 40}, {'p', 'L', 35, 55}, {'r', 'R', 35, 55}},
         "", TV_CLICK_TEXT_DOWN, 0},
        {"input off text press", true, {{'p', 'L', 40, 20}}, "event 3 1", TV_CLICK_TEXT_DOWN, 0},
        {"input off text click", true, {{'p', 'L', 40, 20}, {'r', 'L', 40, 20}}, "event 3 1|script 2 1",
         TV_CLICK_TEXT_UP, 0},
        {"text double click", false, {{'p', 'L', 40, 20}, {'r', 'L', 40, 20}, {'D', 'L', 40, 20}},
         "script 2 1|event 3 2", TV_CLICK_TEXT_DOWN, 0},
        {"text double click released", false,
         {{'p', 'L', 40, 20}, {'r', 'L', 40, 20}, {'D', 'L', 40, 20}, {'r', 'L', 40, 20}},
         "script 2 1|event 3 2|script 2 1", TV_CLICK_TEXT_UP, 4},
        {"right press on text", false, {{'p', 'R', 40, 20}}, "", TV_CLICK_IDLE, 0},
        {"icon press", false, {{'p', 'L', 35, 40}}, "", TV_CLICK_ICON_DOWN, 1},
        {"icon click", false, {{'p', 'L', 35, 40}, {'r', 'L', 35, 40}}, "", TV_CLICK_ICON_UP, 1},
        {"icon right press", false, {{'p', 'R', 35, 40}}, "script 4 0", TV_CLICK_ICON_DOWN, 0},
        {"icon double click", false, {{'D', 'L', 35, 40}}, "script 4 1", TV_CLICK_IDLE, 0},
        {"input off icon", true, {{'p', 'L', 35, 40}, {'D', 'L', 35, 40}}, "event 4 1|script 4 1|event 4 2",
         TV_CLICK_IDLE, 1},
        {"mark press", false, {{'p', 'L', 35, 55}}, "", TV_CLICK_MARK_DOWN, 2},
        {"mark right press", false, {{'p', 'R', 35, 55}, {'r', 'R', 35, 55}}, "activate 6 1", TV_CLICK_MARK_UP, 0},
        {"mark double click", false, {{'D', 'L', 35, 55}, {'D', 'R', 35, 55}}, "activate 6 2", TV_CLICK_IDLE, 0},
        {"object click", false, {{'p', 'L', 50, 90}, {'r', 'L', 50, 90}}, "script 8 1", TV_CLICK_OBJECT_UP, 3},
        {"object release elsewhere", false, {{'p', 'L', 50, 90}, {'d', 'L', 40, 20}, {'r', 'L', 40, 20}}, "",
         TV_CLICK_OBJECT_DOWN, 3},
        {"input off object", true, {{'p', 'L', 50, 90}}, "event 8 1", TV_CLICK_OBJECT_DOWN, 3},
        {"text then empty space", false, {{'p', 'L', 40, 20}, {'r', 'L', 40, 20}, {'p', 'L', 200, 150}},
         "script 2 1", TV_CLICK_IDLE, 0},
        {"shift extends text", false,
         {{'p', 'L', 40, 20}, {'r', 'L', 40, 20}, {'p', 'L', 100, 20, true}}, "script 2 1", TV_CLICK_TEXT_DOWN, 4},
        {"other button", false, {{'p', 'O', 40, 20}}, "", TV_CLICK_IDLE, 0},
    };
    for (const auto &c : cases) {
        SetUp();
        w->v->setInputMode(c.inputOff ? 1 : -1);
        for (const Ev &e : c.events) {
            int kind = e.what == 'D' ? TV_EVENT_DOUBLE : TV_EVENT_BUTTON;
            int32_t detail = e.what == 'p' ? 1 : e.what == 'r' ? -1 : 0;
            int32_t button = e.button == 'L' ? TV_BUTTON_LEFT : e.button == 'R' ? TV_BUTTON_RIGHT : TV_BUTTON_OTHER;
            w->event(kind, e.x, e.y, detail, button, e.shift ? TV_KEY_SHIFT : 0);
        }
        EXPECT_EQ(c.log, Log()) << c.name;
        EXPECT_EQ(c.state, w->v->clickState) << c.name;
        EXPECT_EQ(c.selection, w->v->selectionKind()) << c.name;
    }
}

TEST_F(Input, TheHandOverMarksAndScriptsOnly)
{
    struct {
        int32_t x, y;
        const char *cursor;
    } points[] = {{35, 55, "hand"}, {35, 40, "hand"}, {40, 20, "hand"}, {70, 55, ""}, {80, 40, ""}, {250, 180, ""}};
    for (const auto &p : points) {
        w->event(TV_EVENT_MOVE, p.x, p.y);
        ASSERT_FALSE(w->host.cursors.empty());
        EXPECT_EQ(p.cursor, w->host.cursors.back()) << p.x << "," << p.y;
    }
    // With presses reported to the owner, moves are not tracked.
    w->v->setInputMode(1);
    EXPECT_FALSE(w->host.tracking);
    size_t n = w->host.cursors.size();
    w->event(TV_EVENT_MOVE, 35, 55);
    EXPECT_EQ(n, w->host.cursors.size());
    w->v->setInputMode(-1);
    EXPECT_TRUE(w->host.tracking);
}

// A book taller than the window, for the drags that scroll.
struct Scroll : ::testing::Test {
    void SetUp() override
    {
        std::string o = "<DOC>";
        for (int i = 0; i < 60; i++) o += "<P>paragraph " + std::to_string(i) + "</>";
        ASSERT_TRUE(f.book(o + "</>"));
        ASSERT_TRUE(f.sheet("<style name=P><break-before>line</break-before></style>"));
        w.reset(new TvTestView(f.bk, f.sty));
        w->paint();
        int32_t x, y;
        ASSERT_TRUE(TVTESTpointAt(*w->v, f.textNode(1), 2, &x, &y));
        w->event(TV_EVENT_BUTTON, x, y, 1);
        pressX = x;
    }
    FmtFixture f{"tvscroll"};
    std::unique_ptr<TvTestView> w;
    int32_t pressX = 0;
};

TEST_F(Scroll, ADragJustBelowScrollsOneLinePerRoundUntilReleased)
{
    for (int32_t below : {1, 7, 14, 15, 40}) {
        SetUp();
        FakeHost &h = w->host;
        TextView *v = w->v;
        int rounds = below < 15 ? 4 : 0;
        h.onPending = [&] {
            if (h.pendingRounds == rounds) { // the release comes with these messages
                TvEvent e = {};
                e.kind = TV_EVENT_BUTTON, e.x = pressX, e.y = h.height + below, e.detail = -1, e.button = TV_BUTTON_LEFT;
                v->onEvent(e);
            }
        };
        Eid top = v->top.element;
        w->event(TV_EVENT_BUTTON, pressX, h.height + below, 0);
        if (below < 15) {
            EXPECT_EQ(rounds, h.pendingRounds) << below;
            EXPECT_EQ((size_t)rounds, h.scrolls.size()) << below; // the drag, then once per round but the last
            EXPECT_EQ(std::vector<int32_t>((size_t)rounds - 1, TV_SCROLL_WAIT), h.waits) << below;
            EXPECT_GT(v->top.element, top) << below;
            EXPECT_FALSE(v->autoScroll);
            EXPECT_NE(TV_CLICK_TEXT_DOWN, v->clickState); // released
            EXPECT_TRUE(v->selection.flags & TV_SEL_PRESENT);
            // The selection reached the lines that came in.
            EXPECT_GT(v->selection.end.element, f.textNode(5)) << below;
        } else {
            EXPECT_EQ(0, h.pendingRounds) << below;
            EXPECT_TRUE(h.scrolls.empty()) << below;
            EXPECT_EQ(top, v->top.element);
        }
    }
}

TEST_F(Scroll, ADragJustAboveScrollsBack)
{
    FakeHost &h = w->host;
    TextView *v = w->v;
    for (int i = 0; i < 10; i++) v->lineForward();
    Eid top = v->top.element;
    h.scrolls.clear();
    h.onPending = [&] {
        if (h.pendingRounds == 2) {
            TvEvent e = {};
            e.kind = TV_EVENT_BUTTON, e.x = pressX, e.y = 50, e.detail = 0, e.button = TV_BUTTON_LEFT;
            v->onEvent(e); // back inside: the loop ends
        }
    };
    w->event(TV_EVENT_BUTTON, pressX, -3, 0);
    EXPECT_EQ(2, h.pendingRounds);
    EXPECT_EQ(2u, h.scrolls.size());
    EXPECT_GT(h.scrolls[0], 0);
    EXPECT_LT(v->top.element, top);
    EXPECT_EQ(TV_CLICK_TEXT_DOWN, v->clickState);
}

TEST_F(Scroll, ALostCaptureEndsTheDrag)
{
    FakeHost &h = w->host;
    TextView *v = w->v;
    h.onPending = [&] {
        TvEvent e = {};
        e.kind = TV_EVENT_CAPTURE_LOST;
        v->onEvent(e);
    };
    w->event(TV_EVENT_BUTTON, pressX, h.height + 3, 0);
    EXPECT_EQ(1, h.pendingRounds);
    EXPECT_EQ(TV_CLICK_TEXT_UP, v->clickState);
    EXPECT_TRUE(v->selection.flags & TV_SEL_PRESENT);
}

TEST_F(Scroll, AViewDestroyedWhileMessagesArePendingEndsTheLoop)
{
    FakeHost &h = w->host;
    h.onPending = [&] {
        if (h.pendingRounds == 3) {
            delete w->v; // its window was closed by a message
            w->v = nullptr;
        }
    };
    w->event(TV_EVENT_BUTTON, pressX, h.height + 3, 0);
    EXPECT_EQ(3, h.pendingRounds);
    EXPECT_EQ(2u, h.waits.size());
    EXPECT_EQ(nullptr, w->v);
}

TEST(Hits, AreSteppedInsideTheRootWithTheTopOnEachHitsLine)
{
    // "needle" in paragraphs 5, 20, 40 and 55, found by a real query over the book's index.
    FmtFixture f("tvhits");
    int paras[] = {5, 20, 40, 55};
    std::string o = "<DOC>";
    for (int i = 0; i < 60; i++) {
        bool hit = i == 5 || i == 20 || i == 40 || i == 55;
        o += "<P>paragraph " + std::to_string(i) + (hit ? " with a needle in it" : " of hay") + "</>";
    }
    ASSERT_TRUE(f.book(o + "</>"));
    ASSERT_TRUE(IDXWbuildBook(f.dir.c_str(), "b"));
    SearchBook sb;
    ASSERT_TRUE(sb.open(f.dir, "b"));
    ASSERT_TRUE(f.sheet("<style name=P><break-before>line</break-before></style>"));
    int32_t flags = 0;
    HitList *hits = QRYrun(sb.index, "needle", &flags);
    ASSERT_NE(nullptr, hits);
    ASSERT_EQ(4, HITcount(hits));
    TvTestView w(f.bk, f.sty);
    TextView *v = w.v;
    w.paint();
    EXPECT_FALSE(v->firstHit()); // no hit list yet
    v->setHitList(hits, true);
    // The top lands on the line that holds the hit: its text node, at the line's first run.
    auto onHitLine = [&](int i) { return v->top.element == f.textNode(paras[i] + 1); };
    ASSERT_TRUE(v->firstHit());
    EXPECT_TRUE(onHitLine(0)) << v->top.element;
    for (int i = 1; i < 4; i++) {
        w.paint();
        ASSERT_TRUE(v->nextHit()) << i;
        EXPECT_TRUE(onHitLine(i)) << i << " " << v->top.element;
    }
    // After the last: false, and the view stays.
    ViewPosition was = v->top;
    EXPECT_FALSE(v->nextHit());
    EXPECT_EQ(was.element, v->top.element);
    EXPECT_EQ(was.offset, v->top.offset);
    for (int i = 2; i >= 0; i--) {
        ASSERT_TRUE(v->previousHit()) << i;
        EXPECT_TRUE(onHitLine(i)) << i << " " << v->top.element;
    }
    EXPECT_FALSE(v->previousHit());
    EXPECT_TRUE(onHitLine(0));
    // Steps without a paint in between go on too (the bottom is measured again).
    ASSERT_TRUE(v->nextHit());
    ASSERT_TRUE(v->nextHit());
    EXPECT_TRUE(onHitLine(2));
    v->setHitList(nullptr, false);
    HITfree(hits);
}

} // namespace
