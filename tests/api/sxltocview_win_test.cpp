// TOC views in real windows under Wine: a TOC view of the sample book GUIDE
// made through the SXL interface inside a window of the test, its entries
// read back from the TOC window and its pixels, found by name and root also
// after a reset, and clicks on an entry (real button messages) reaching the
// application's callback only, or else moving a view of the book.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/sxl.h"
#include "api/sxltocview.h"
#include "api/sxlview.h"
#include "bookstore/etnav.h"
#include "tests/api/apiwin.h"
#include "tests/support/testenv.h"
#include "tests/support/winharness.h"
#include "views/tocswin.h"
#include "views/tvwin.h"
#include "winframe/pg.h"
#include "winframe/pwin.h"

namespace {

struct Clicks {
    std::vector<std::pair<Eid, int>> seen;
    int destroyed = 0;
    int changed = 0;
} _clicks;

intptr_t _clicked(_SXLTOCVIEW *, intptr_t, intptr_t element, intptr_t count)
{
    _clicks.seen.push_back({(Eid)element, (int)count});
    return 0;
}
intptr_t _destroyed(_SXLTOCVIEW *, intptr_t, intptr_t, intptr_t) { return _clicks.destroyed++, 0; }
intptr_t _changed(_SXLTOCVIEW *, intptr_t, intptr_t, intptr_t) { return _clicks.changed++, 0; }

// A click callback that destroys the TOC view it came from.
intptr_t _destroyOnClick(_SXLTOCVIEW *t, intptr_t, intptr_t element, intptr_t count)
{
    _clicks.seen.push_back({(Eid)element, (int)count});
    SXLDESTROYTOCVIEW(t);
    return 0;
}

const char *kHostClass = "SxlTocViewHost";

HWND _newHost()
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    wc.lpszClassName = kHostClass;
    RegisterClassA(&wc); // a second registration fails harmlessly
    return CreateWindowA(kHostClass, "TOC view", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 360, 480, nullptr,
                         nullptr, GetModuleHandleA(nullptr), nullptr);
}

TocWindow *_tocWindow(_SXLTOCVIEW *t) { return dynamic_cast<TocWindow *>(Pwin::fromHwnd(SXLINQTOCVIEWHWND(t))); }

TvWindow *_textOf(_SXLVIEW *v)
{
    TvSwin *s = dynamic_cast<TvSwin *>(Pwin::fromHwnd(SXLINQVIEWHWND(v)));
    return s ? s->owner : nullptr;
}

// A press and release of the left button over the entry's title, then a
// wait for what the click should do.
void _clickEntry(HWND toc, const TocEntry *e, const char *what, const std::function<bool()> &done)
{
    LPARAM at = MAKELPARAM(e->titleX + 4, (e->titleTop + e->titleBottom) / 2);
    SendMessageA(toc, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageA(toc, WM_LBUTTONUP, 0, at);
    TWINwaitFor(what, done);
}

class SxlTocViewWin : public ApiWinSuite<SxlTocViewWin> {
public:
    static constexpr const char *scratchName = "sxltocviewwin";

protected:
    void SetUp() override
    {
        _clicks = {};
        ASSERT_NE(nullptr, ctx);
        db = TESTsourcePath("build/native/sample/data/LinuxDoc");
        book = SXLGETBOOK(ctx, db.c_str(), "GUIDE");
        if (!book) book = SXLNEWBOOK(ctx, db.c_str(), "GUIDE", nullptr, 0, 0);
        ASSERT_NE(nullptr, book) << "sample books not built";
        host = TWINmake(_newHost);
        ASSERT_NE(nullptr, host);
        TWINshow(host);
    }
    void TearDown() override
    {
        if (host) DestroyWindow(host);
    }
    // The TOC view of GUIDE in the host window, painted.
    _SXLTOCVIEW *open(Eid root = 1)
    {
        _SXLTOCVIEW *t = SXLNEWTOCVIEWFROMWINDOWS(book, host, "toc", root, _destroyed, 0, 0);
        if (!t) return nullptr;
        HWND w = SXLINQTOCVIEWHWND(t);
        InvalidateRect(w, nullptr, TRUE);
        UpdateWindow(w);
        TWINwaitFor("the TOC view painted", [&] { return IsWindowVisible(w) && !GetUpdateRect(w, nullptr, FALSE); });
        return t;
    }
    std::string db;
    _SXLBOOK *book = nullptr;
    HWND host = nullptr;
};

TEST_F(SxlTocViewWin, GuideShowsItsEntriesInTheApplicationsWindow)
{
    _SXLTOCVIEW *t = open();
    ASSERT_NE(nullptr, t);
    HWND w = SXLINQTOCVIEWHWND(t);
    EXPECT_EQ(host, GetParent(w));
    EXPECT_TRUE(IsWindowVisible(w));
    RECT hostRect, tocRect;
    GetClientRect(host, &hostRect);
    GetClientRect(w, &tocRect);
    EXPECT_EQ(hostRect.bottom, tocRect.bottom);
    TocWindow *toc = _tocWindow(t);
    ASSERT_TRUE(toc && toc->view);
    ASSERT_GT(toc->view->lineCount(), 1);
    EXPECT_EQ(t, SXLGETTOCVIEW(ctx, db.c_str(), "GUIDE", "toc", 1));

    // Each painted entry's title band holds ink; the band below the last
    // painted entry is blank.
    TwinCapture shot;
    uint32_t paper = TWINrgb(GetSysColor(COLOR_WINDOW));
    std::vector<RECT> titles;
    ASSERT_TRUE(TWINcaptureUntil(w, &shot, [&](const TwinCapture &c) {
        titles.clear();
        for (int32_t i = 0; i < toc->view->lineCount() && i < 4; i++) {
            TocEntry *e = toc->view->entryAtLine(i);
            if (!e || e->titleTop < 0) return false;
            titles.push_back({e->titleX, e->titleTop, c.width, e->titleBottom});
        }
        for (const RECT &r : titles)
            if (c.countOther(r, (COLORREF)paper, 40) < 20) return false;
        return !titles.empty();
    })) << "titles without ink; screenshot " << TWINscreenshotPath();
    if (toc->view->lastPainted && toc->view->lastPainted->lineBottom + 20 < shot.height) {
        RECT below = {0, toc->view->lastPainted->lineBottom + 2, shot.width - 20, shot.height};
        EXPECT_EQ(0, shot.countOther(below, (COLORREF)paper, 40));
    }
    SXLDESTROYTOCVIEW(t);
    EXPECT_EQ(1, _clicks.destroyed);
    EXPECT_FALSE(IsWindow(w));
    EXPECT_EQ(nullptr, SXLGETTOCVIEW(ctx, db.c_str(), "GUIDE", "toc", 1));
}

TEST_F(SxlTocViewWin, AResetKeepsTheKeyAndShowsTheNewRoot)
{
    _SXLTOCVIEW *t = open();
    ASSERT_NE(nullptr, t);
    TocWindow *toc = _tocWindow(t);
    ASSERT_TRUE(toc && toc->view && toc->view->lineCount() > 1);
    SXLADDTOCVIEWCALLBACK(t, SXL_TOCVIEW_SLOT_CHANGED, _changed, 0);
    // A section with entries below it becomes the root.
    Eid root = 0;
    for (int32_t i = 0; i < toc->view->lineCount() && !root; i++) {
        TocEntry *e = toc->view->entryAtLine(i);
        if (e && (e->flags & TOC_HAS_CHILDREN) && e->element != 1) root = e->element;
    }
    ASSERT_NE(0, root);
    ASSERT_EQ(0, SXLRESETTOCVIEW(t, root, nullptr));
    EXPECT_EQ(root, toc->view->root);
    TocEntry *first = toc->view->entryAtLine(0);
    ASSERT_NE(nullptr, first);
    EXPECT_GE(first->element, root);
    EXPECT_LE(first->element, ETlastDescendant(book->book, root));
    EXPECT_EQ(t, SXLGETTOCVIEW(ctx, db.c_str(), "GUIDE", "toc", 1));
    EXPECT_EQ(nullptr, SXLGETTOCVIEW(ctx, db.c_str(), "GUIDE", "toc", root));
    // A size change is told to slot 2.
    int before = _clicks.changed;
    SetWindowPos(SXLINQTOCVIEWHWND(t), nullptr, 0, 0, 300, 300, SWP_NOZORDER | SWP_NOMOVE);
    TWINwaitFor("the size change at slot 2", [&] { return _clicks.changed > before; });
    EXPECT_GT(_clicks.changed, before);
    SXLDESTROYTOCVIEW(t);
}

TEST_F(SxlTocViewWin, AClickGoesToSlotOneOnlyElseTheViewOfTheBookMoves)
{
    _SXLVIEW *v = SXLNEWVIEW(book, "fulltext", nullptr, "fulltext", 1, nullptr, 0, SXL_VIEW_BACK_LIST);
    ASSERT_NE(nullptr, v);
    SXLMAPVIEW(v);
    TWINwaitFor("the book's text view shown", [&] {
        TvWindow *t = _textOf(v);
        return t && t->view && IsWindowVisible(SXLINQVIEWHWND(v));
    });
    TvWindow *tv = _textOf(v);
    ASSERT_TRUE(tv && tv->view);
    _SXLTOCVIEW *t = open();
    ASSERT_NE(nullptr, t);
    HWND w = SXLINQTOCVIEWHWND(t);
    TocWindow *toc = _tocWindow(t);
    ASSERT_TRUE(toc && toc->view);
    // A later entry, painted, whose element lies past the view's top.
    Eid top = tv->view->top.element;
    TocEntry *target = nullptr;
    ASSERT_TRUE(TWINpumpUntil([&] {
        InvalidateRect(w, nullptr, TRUE);
        UpdateWindow(w);
        // The last wholly visible entry, when its element lies further on.
        TocEntry *e = toc->view->lastVisible;
        if (e && e->titleTop >= 0 && e->element > top + 10) target = e;
        return target != nullptr;
    }));

    ASSERT_EQ(0, SXLADDTOCVIEWCALLBACK(t, SXL_TOCVIEW_SLOT_CLICK, _clicked, 0));
    _clickEntry(w, target, "the click at slot 1", [&] { return !_clicks.seen.empty(); });
    EXPECT_EQ((std::vector<std::pair<Eid, int>>{{target->element, 1}}), _clicks.seen);
    EXPECT_EQ(top, tv->view->top.element); // the application took the click

    SXLADDTOCVIEWCALLBACK(t, SXL_TOCVIEW_SLOT_CLICK, nullptr, 0);
    Eid element = target->element;
    _clickEntry(w, target, "the book's view at the entry", [&] {
        Eid t = tv->view->top.element;
        return t >= element && t <= ETlastDescendant(book->book, element);
    });
    EXPECT_EQ(1u, _clicks.seen.size());
    Eid moved = tv->view->top.element;
    EXPECT_GE(moved, element);
    EXPECT_LE(moved, ETlastDescendant(book->book, element));
    SXLDESTROYTOCVIEW(t);
    SXLDESTROYVIEW(v);
}

TEST_F(SxlTocViewWin, AClickCallbackMayDestroyItsTocView)
{
    _SXLTOCVIEW *t = open();
    ASSERT_NE(nullptr, t);
    HWND w = SXLINQTOCVIEWHWND(t);
    TocWindow *toc = _tocWindow(t);
    ASSERT_TRUE(toc && toc->view && toc->g);
    TocEntry *target = nullptr;
    ASSERT_TRUE(TWINpumpUntil([&] {
        InvalidateRect(w, nullptr, TRUE);
        UpdateWindow(w);
        TocEntry *e = toc->view->top;
        if (e && e->titleTop >= 0) target = e;
        return target != nullptr;
    }));
    Pg *g = toc->g;
    int32_t busy = g->busyCount;
    Eid element = target->element;
    ASSERT_EQ(0, SXLADDTOCVIEWCALLBACK(t, SXL_TOCVIEW_SLOT_CLICK, _destroyOnClick, 0));
    _clickEntry(w, target, "the TOC view destroyed by its callback", [&] { return _clicks.destroyed == 1 && !IsWindow(w); });
    EXPECT_EQ((std::vector<std::pair<Eid, int>>{{element, 1}}), _clicks.seen);
    EXPECT_EQ(1, _clicks.destroyed);
    EXPECT_FALSE(IsWindow(w));
    EXPECT_EQ(nullptr, SXLGETTOCVIEW(ctx, db.c_str(), "GUIDE", "toc", 1));
    EXPECT_EQ(busy, g->busyCount); // the wait the click began has ended
    // The application's window lives on and takes another TOC view.
    EXPECT_TRUE(IsWindow(host));
    _SXLTOCVIEW *again = open();
    ASSERT_NE(nullptr, again);
    SXLDESTROYTOCVIEW(again);
    EXPECT_EQ(2, _clicks.destroyed);
}

} // namespace
