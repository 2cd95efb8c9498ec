// List pane and splitter under Wine: header boxes and titles read back,
// letters typed in the list go to the pane's parent, columns follow the
// pane's width, a real drag moves the bar and the panes, the stacked bar's
// cursor, and one pane taking the whole splitter.
#include "winframe/listpane.h"
#include "winframe/splitter.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tests/winframe/shelltest.h"

namespace {

// A column list over a real owner-drawn list box (the column list control
// stands here until it exists).
class FakeColumns : public PcolumnList {
public:
    HWND w = nullptr;
    SpgColumns cols = {3, {0, 100, 200}, {99, 99, 99}};
    std::vector<std::vector<int32_t>> positions;
    int draws = 0;
    explicit FakeColumns(HWND parent)
    {
        w = CreateWindowExA(0, "LISTBOX", nullptr,
                            WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWFIXED | LBS_WANTKEYBOARDINPUT | LBS_NOTIFY, 0, 0, 100,
                            100, parent, (HMENU)7, GetModuleHandleA(nullptr), nullptr);
    }
    HWND listWindow() override { return w; }
    void columns(SpgColumns *c) override { *c = cols; }
    int setColumnPositions(const int32_t *starts) override
    {
        positions.emplace_back(starts, starts + SPG_COLUMNS_MAX);
        for (int i = 0; i < SPG_COLUMNS_MAX; i++) cols.start[i] = starts[i];
        return 0;
    }
    int moveTo(int32_t x, int32_t y) override
    {
        return !SetWindowPos(w, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    int sizeTo(int32_t cx, int32_t cy) override
    {
        return !SetWindowPos(w, nullptr, 0, 0, cx, cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    LRESULT drawItem(Pmsg) override
    {
        draws++;
        return 1;
    }
    LRESULT compareItems(Pmsg) override { return 0; }
};

// A parent that records the characters it is sent.
class CharHost : public Pwin {
public:
    using Pwin::Pwin;
    std::vector<int> chars;
    LRESULT onChar(Pmsg m) override
    {
        chars.push_back(PmsgKey(m));
        return 0;
    }
};

class PanesTest : public testing::Test {
protected:
    std::unique_ptr<Pg> g;
    CharHost *host = nullptr;
    void SetUp() override
    {
        g.reset(SHTcontext(false));
        host = new CharHost(g.get());
        host->x = 80;
        host->y = 80;
        host->width = 420;
        host->height = 320;
        ASSERT_NE(nullptr, TWINmake([&] {
            return host->create("sht_panehost", "panes", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, nullptr, "arrow");
        }));
        TWINshow(host->hwnd);
    }
    void TearDown() override
    {
        delete host;
        TWINpumpPending();
    }
};

TEST_F(PanesTest, ListPaneHeaderLettersAndColumns)
{
    int st = -1;
    ListPane *pane = new ListPane(&st, g.get(), host, 300, 200);
    ASSERT_EQ(0, st);
    ASSERT_NE(nullptr, pane->hwnd);
    ShowWindow(pane->hwnd, SW_SHOW);
    const char *titles[LPANE_TITLES] = {"Name", "Size", nullptr};
    EXPECT_EQ(0, pane->setTitles(titles));
    EXPECT_GT(pane->headerHeight, 3);
    FakeColumns list(pane->hwnd);
    ASSERT_NE(nullptr, list.w);
    EXPECT_EQ(0, pane->setList(&list));
    EXPECT_EQ(99, pane->stretchMinimum); // taken from the list's stretch column
    RECT lr = TWINrectIn(list.w, pane->hwnd);
    EXPECT_EQ(pane->headerHeight + 1, lr.top);
    EXPECT_EQ(300, lr.right - lr.left);
    SendMessageA(list.w, LB_ADDSTRING, 0, 1);
    SendMessageA(list.w, LB_ADDSTRING, 0, 2);
    SendMessageA(list.w, LB_SETCURSEL, 1, 0);

    // Header boxes: a bevelled box per column, titles in the first two, the
    // frame line along the bottom.
    TwinCapture cap;
    COLORREF face = GetSysColor(COLOR_BTNFACE), text = GetSysColor(COLOR_BTNTEXT);
    ASSERT_TRUE(TWINcaptureUntil(pane->hwnd, &cap, [&](const TwinCapture &c) {
        RECT box = {8, 0, 95, pane->headerHeight};
        return c.count(box, TWINrgb(text), 60) > 0;
    }));
    // The first layout fitted the columns from width 0 (they overflowed it):
    // they were moved by 1 to reach the edge.
    ASSERT_EQ(1u, list.positions.size());
    EXPECT_EQ(101, list.cols.start[1]);
    EXPECT_EQ(201, list.cols.start[2]);
    int hb = pane->header.bottom;
    RECT boxes[] = {{8, 1, 95, hb - 2}, {109, 1, 196, hb - 2}, {209, 1, 295, hb - 2}};
    EXPECT_GT(cap.count(boxes[0], TWINrgb(text), 60), 0);
    EXPECT_GT(cap.count(boxes[1], TWINrgb(text), 60), 0);
    EXPECT_EQ(0, cap.countOther(boxes[2], TWINrgb(face))) << "a NULL title drew something";
    RECT bottom = {10, hb, 290, hb + 1};
    EXPECT_EQ(0, cap.countOther(bottom, TWINrgb(GetSysColor(COLOR_WINDOWFRAME)))) << "no frame line under the header";

    // "k" in the list goes to the pane's parent; the list keeps its selection.
    SendMessageA(list.w, WM_CHAR, 'k', 0);
    SendMessageA(list.w, WM_CHAR, '5', 0);
    ASSERT_EQ(1u, host->chars.size());
    EXPECT_EQ('k', host->chars[0]);
    EXPECT_EQ(1, SendMessageA(list.w, LB_GETCURSEL, 0, 0));

    // Wider by 100: the columns after the stretch column move by 100.
    SpgColumns before = list.cols;
    pane->resize(400, 200);
    TWINpumpPending();
    ASSERT_EQ(2u, list.positions.size());
    EXPECT_EQ(before.start[0], list.positions.back()[0]);
    EXPECT_EQ(before.start[1] + 100, list.positions.back()[1]);
    EXPECT_EQ(before.start[2] + 100, list.positions.back()[2]);
    EXPECT_EQ(400, pane->lastWidth);
    delete pane;
}

class Plain : public Pwin {
public:
    using Pwin::Pwin;
    HWND make(Pwin *parent)
    {
        this->parent = parent;
        width = height = 10;
        return create("sht_plainpane", "pane", WS_CHILD | WS_VISIBLE, nullptr, "arrow");
    }
};

// A 300 x 200 splitter of two panes in the host, laid out.
template <class P>
Splitter *makeSplitter(Pg *g, Pwin *host, int orientation, P *a, P *b)
{
    SplitLayout l = {2, (int16_t)orientation, 0, 0};
    int st = 0;
    Splitter *sp = new Splitter(&st, &l, g, host, 300, 200, -1);
    if (!sp->hwnd) return nullptr;
    sp->move(0, 0);
    sp->resize(300, 200);
    ShowWindow(sp->hwnd, SW_SHOW);
    if (!a->make(sp) || !b->make(sp)) return nullptr;
    if (sp->setPanes(a, b)) return nullptr;
    TWINpumpPending();
    return sp;
}

TEST_F(PanesTest, SplitterDragMovesBarAndPanes)
{
    Plain a(g.get()), b(g.get());
    Splitter *sp = makeSplitter(g.get(), host, SPG_SIDE_BY_SIDE, &a, &b);
    ASSERT_NE(nullptr, sp);
    EXPECT_EQ(150, sp->position);
    EXPECT_EQ(147, sp->bar.left);
    EXPECT_EQ(153, sp->bar.right);
    EXPECT_EQ(147, TWINrectIn(a.hwnd, sp->hwnd).right);
    EXPECT_EQ(154, TWINrectIn(b.hwnd, sp->hwnd).left);

    POINT p = {150, 100}, q = {80, 100};
    ClientToScreen(sp->hwnd, &p);
    ClientToScreen(sp->hwnd, &q);
    TwinInput in;
    in.moveTo(p.x, p.y).wait(60).leftDown().wait(60).moveTo(p.x - 30, p.y).wait(40).moveTo(q.x, q.y).wait(60);
    in.leftUp().wait(60);
    in.start();
    in.join();
    TWINpumpPending();
    EXPECT_FALSE(sp->dragging);
    EXPECT_EQ(80, sp->position);
    EXPECT_EQ(77, sp->bar.left);
    EXPECT_EQ(77, TWINrectIn(a.hwnd, sp->hwnd).right);
    EXPECT_EQ(84, TWINrectIn(b.hwnd, sp->hwnd).left);
    EXPECT_EQ(300, TWINrectIn(b.hwnd, sp->hwnd).right);

    // Two panes to one: the first takes everything and the old bar is painted over.
    SplitLayout one = {1, SPG_SIDE_BY_SIDE, 0, 0};
    EXPECT_EQ(0, sp->setLayout(one));
    TWINpumpPending();
    RECT ra = TWINrectIn(a.hwnd, sp->hwnd);
    EXPECT_EQ(0, ra.left);
    EXPECT_EQ(300, ra.right);
    EXPECT_EQ(200, ra.bottom);
    ShowWindow(b.hwnd, SW_HIDE);
    TwinCapture cap;
    RECT oldBar = {77, 0, 84, 200};
    EXPECT_TRUE(TWINcaptureUntil(sp->hwnd, &cap, [&](const TwinCapture &c) {
        return c.countOther(oldBar, TWINrgb(GetSysColor(COLOR_WINDOW))) == 0;
    })) << "the old bar still shows";
    EXPECT_EQ(SPLIT_ERR_PANES, (sp->layoutSpec.panes = 3, sp->layout()));
    sp->layoutSpec.panes = 1;
    delete sp;
}

TEST_F(PanesTest, StackedBarShowsTheNorthSouthCursor)
{
    Plain a(g.get()), b(g.get());
    Splitter *sp = makeSplitter(g.get(), host, SPG_STACKED, &a, &b);
    ASSERT_NE(nullptr, sp);
    EXPECT_EQ(97, sp->bar.top);
    EXPECT_EQ(103, sp->bar.bottom);
    POINT p = {150, 100}, away = {150, 30};
    ClientToScreen(sp->hwnd, &p);
    ClientToScreen(sp->hwnd, &away);
    TwinInput in;
    in.moveTo(away.x, away.y).wait(60).moveTo(p.x, p.y).wait(100);
    in.start();
    in.join();
    TWINpumpFor(100);
    EXPECT_EQ(LoadCursor(nullptr, IDC_SIZENS), GetCursor());
    delete sp;
}

} // namespace
