// The shell as a whole: a frame with status line, button bar and two
// children with their own menus, one holding a splitter with a list pane
// and a scrolling view. Switching children swaps menus and bar
// configurations; a real drag moves the splitter's bar and both panes.
#include <gtest/gtest.h>

#include "tests/winframe/shelltest.h"
#include "winframe/listpane.h"
#include "winframe/splitter.h"
#include "winframe/swin.h"

namespace {

class NullColumns : public PcolumnList {
public:
    HWND w;
    SpgColumns cols = {2, {0, 120}, {119, 119}};
    explicit NullColumns(HWND parent)
    {
        w = CreateWindowExA(0, "LISTBOX", nullptr, WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWFIXED | LBS_WANTKEYBOARDINPUT,
                            0, 0, 10, 10, parent, nullptr, GetModuleHandleA(nullptr), nullptr);
    }
    HWND listWindow() override { return w; }
    void columns(SpgColumns *c) override { *c = cols; }
    int setColumnPositions(const int32_t *s) override
    {
        for (int i = 0; i < SPG_COLUMNS_MAX; i++) cols.start[i] = s[i];
        return 0;
    }
    int moveTo(int32_t x, int32_t y) override { return !SetWindowPos(w, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER); }
    int sizeTo(int32_t cx, int32_t cy) override { return !SetWindowPos(w, nullptr, 0, 0, cx, cy, SWP_NOMOVE | SWP_NOZORDER); }
    LRESULT drawItem(Pmsg) override { return 1; }
    LRESULT compareItems(Pmsg) override { return 0; }
};

// A book window: its client is a splitter.
class BookWin : public ShtChild {
public:
    using ShtChild::ShtChild;
    Splitter *split = nullptr;
    LRESULT onSize(Pmsg m) override
    {
        if (split) {
            split->move(0, 0);
            split->resize(PmsgSizeWidth(m), PmsgSizeHeight(m));
        }
        return ShtChild::onSize(m);
    }
};

TEST(Shell, FrameChildrenSplitterAndRealDrag)
{
    ShtShell s;
    ASSERT_TRUE(s.ok);
    FakeBar *bar = FAKElastBar();
    ASSERT_NE(nullptr, bar);

    BookWin *book = new BookWin(s.g.get(), s.frame, nullptr);
    book->width = 420;
    book->height = 300;
    ASSERT_EQ(0, book->setMenuAndBar("BookMenu", "book"));
    ASSERT_NE(nullptr, book->make("Book"));
    RECT bc;
    GetClientRect(book->hwnd, &bc);
    SplitLayout l = {2, SPG_SIDE_BY_SIDE, 0, 0};
    int st = 0;
    book->split = new Splitter(&st, &l, s.g.get(), book, bc.right, bc.bottom, -1);
    ShowWindow(book->split->hwnd, SW_SHOW);
    ListPane *pane = new ListPane(&st, s.g.get(), book->split, 100, 100);
    NullColumns cols(pane->hwnd);
    const char *titles[LPANE_TITLES] = {"Title", "Date"};
    pane->setTitles(titles);
    pane->setList(&cols);
    QorSwin *view = new QorSwin("sht_bookview", s.g.get(), book->split, 0, SWIN_HORZ | SWIN_VERT, "arrow");
    ShowWindow(pane->hwnd, SW_SHOW);
    ShowWindow(view->hwnd, SW_SHOW);
    book->split->setPanes(pane, view);

    ShtChild *journal = new ShtChild(s.g.get(), s.frame, nullptr);
    ASSERT_EQ(0, journal->setMenuAndBar("JournalMenu", "journal"));
    ASSERT_NE(nullptr, journal->make("Journal"));

    book->show();
    TWINpumpPending();
    EXPECT_EQ(6, GetMenuItemCount(GetMenu(s.frame->hwnd)));
    EXPECT_EQ(book->barIndex, bar->current);
    journal->show();
    TWINpumpPending();
    EXPECT_EQ(journal, s.frame->activeChild());
    EXPECT_EQ(journal->barIndex, bar->current);
    EXPECT_EQ(3, GetMenuItemCount(GetMenu(s.frame->hwnd)));
    book->show();
    TWINpumpPending();
    EXPECT_EQ(6, GetMenuItemCount(GetMenu(s.frame->hwnd)));
    EXPECT_EQ(book, s.frame->activeChild());
    EXPECT_EQ(book->barIndex, bar->current);

    // Drag the splitter's bar 60 pixels to the right with the real mouse.
    Splitter *sp = book->split;
    RECT sc;
    GetClientRect(sp->hwnd, &sc);
    ASSERT_GT(sc.right, 200);
    int32_t from = sp->position;
    EXPECT_EQ(sc.right / 2, from);
    POINT p = {from, sc.bottom / 2}, q = {from + 60, sc.bottom / 2};
    ClientToScreen(sp->hwnd, &p);
    ClientToScreen(sp->hwnd, &q);
    TwinInput in;
    in.moveTo(p.x, p.y).wait(80).leftDown().wait(80).moveTo(p.x + 20, p.y).wait(40).moveTo(q.x, q.y).wait(80);
    in.leftUp().wait(80);
    in.start();
    in.join();
    TWINpumpPending();
    EXPECT_EQ(from + 60, sp->position);
    EXPECT_EQ(sp->bar.left, TWINrectIn(pane->hwnd, sp->hwnd).right);
    EXPECT_EQ(sp->bar.right + 1, TWINrectIn(view->hwnd, sp->hwnd).left);
    EXPECT_EQ(sc.right, TWINrectIn(view->hwnd, sp->hwnd).right);
    // The list pane was fitted to its new width.
    EXPECT_EQ(TWINrectIn(pane->hwnd, sp->hwnd).right, pane->lastWidth);

    // The bar is drawn at its new place: its raised box is not the window's
    // colour along the whole of its height.
    TwinCapture cap;
    RECT barRect = {sp->bar.left, sp->bar.top, sp->bar.right, sp->bar.bottom};
    int barHeight = sp->bar.bottom - sp->bar.top;
    uint32_t window = TWINrgb(GetSysColor(COLOR_WINDOW));
    EXPECT_TRUE(TWINcaptureUntil(sp->hwnd, &cap, [&](const TwinCapture &t) {
        int drawn = 0;
        for (int y = sp->bar.top; y < sp->bar.bottom; y++) {
            RECT row = {barRect.left, y, barRect.right, y + 1};
            drawn += t.countOther(row, window) > 0;
        }
        return drawn == barHeight;
    })) << "the bar is not drawn at " << sp->bar.left;
    delete journal;
    delete view;
    delete pane;
    delete sp;
    book->split = nullptr;
    delete book;
}

} // namespace
