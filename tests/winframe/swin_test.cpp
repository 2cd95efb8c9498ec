// The scrolling view under Wine: its bars after setScroll, scroll requests
// from bar messages and keys, a real thumb drag, a drag that leaves the
// window, the capture's end, the activation click, and scrollClient's pixels.
#include "winframe/swin.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tests/winframe/shelltest.h"

namespace {

struct ScrollCall {
    int axis, code;
    int32_t position;
};
struct EventCall {
    int kind, x, y, detail, button, keys;
    // Holds GetCapture() as it was during the event, because the capture is gone again by the time
    // a test looks at the record.
    HWND capture;
};

struct Recorder {
    std::vector<ScrollCall> scrolls;
    std::vector<EventCall> events;
    // Two colours give the view a horizontal edge halfway down, so a vertical shift of the pixels
    // can be measured.
    COLORREF top = RGB(200, 0, 0), bottom = RGB(0, 0, 200);
};

// Only records the request and never calls setScroll, so any change of the view's position seen in
// a test was made by the view itself.
void onScroll(QorSwin *, intptr_t data, int, int axis, int code, int32_t position)
{
    ((Recorder *)data)->scrolls.push_back({axis, code, position});
}

void onEvent(QorSwin *, intptr_t data, const SwinEvent *e)
{
    ((Recorder *)data)->events.push_back({e->kind, e->x, e->y, e->detail, e->button, e->keyFlags, GetCapture()});
}

// Paints the upper half in one colour and the lower in another.
void onPaint(QorSwin *v, intptr_t data, const SwinEvent *)
{
    Recorder *r = (Recorder *)data;
    RECT c;
    GetClientRect(v->hwnd, &c);
    HDC dc = v->getDC();
    // With an odd height the extra row goes to the lower half.
    RECT up = {0, 0, c.right, c.bottom / 2}, down = {0, c.bottom / 2, c.right, c.bottom};
    HBRUSH a = CreateSolidBrush(r->top), b = CreateSolidBrush(r->bottom);
    FillRect(dc, &up, a);
    FillRect(dc, &down, b);
    DeleteObject(a);
    DeleteObject(b);
}

// Each test calls make first, which builds the context, the host window and the view and hooks rec
// to it. Tests then send messages or real input and read rec. The context is a member, so it
// outlives the windows that TearDown deletes.
class SwinTest : public testing::Test {
protected:
    std::unique_ptr<Pg> g;
    Pwin *host = nullptr;
    QorSwin *view = nullptr;
    Recorder rec;

    // A failed ASSERT in here ends only this method, not the test that called it.
    void make(int flags)
    {
        g.reset(SHTcontext(false));
        host = new Pwin(g.get());
        host->x = 60;
        host->y = 60;
        host->width = 420;
        host->height = 360;
        ASSERT_NE(nullptr, TWINmake([&] {
            return host->create("sht_host", "view host", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, nullptr, "arrow");
        }));
        view = new QorSwin("sht_swin", g.get(), host, 0, flags, "arrow");
        ASSERT_NE(nullptr, view->hwnd);
        EXPECT_EQ(view, host->clientView);
        view->move(10, 10);
        view->resize(300, 300);
        ShowWindow(view->hwnd, SW_SHOW);
        TWINshow(host->hwnd);
        view->setScrollHook(0, onScroll, (intptr_t)&rec);
        for (int i : {SWIN_HOOK_BUTTON, SWIN_HOOK_MOVE}) view->setHook(i, onEvent, (intptr_t)&rec);
        view->setHook(SWIN_HOOK_PAINT, onPaint, (intptr_t)&rec);
        // Two paints: the process's first one is dropped.
        for (int i = 0; i < 2; i++) {
            InvalidateRect(view->hwnd, nullptr, TRUE);
            UpdateWindow(view->hwnd);
        }
        RECT c;
        GetClientRect(view->hwnd, &c);
        // A sent message is handled before make returns, so the view has been told its client size
        // when a test reads its width and height.
        SendMessageA(view->hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(c.right, c.bottom));
    }
    void TearDown() override
    {
        // The child goes before its host, and the messages left by both are pumped before the next
        // test. Pointers still null after an early failure of make are harmless to delete.
        delete view;
        delete host;
        TWINpumpPending();
    }
    // An active view whose activation click was taken already passes clicks on.
    void activate()
    {
        // Needed before tests with real mouse input, so that the first press counts as a plain
        // press. The repaint is forced at once by UpdateWindow rather than left for the queue.
        view->setActive(1);
        InvalidateRect(view->hwnd, nullptr, FALSE);
        UpdateWindow(view->hwnd);
        ASSERT_EQ(0, view->activation);
    }
    // Scripted input works in screen coordinates. Points outside the client area are allowed: x =
    // -30 gives a point 30 pixels left of it.
    POINT screen(int x, int y)
    {
        POINT p = {x, y};
        ClientToScreen(view->hwnd, &p);
        return p;
    }
};

TEST_F(SwinTest, BarsFollowSetScroll)
{
    make(SWIN_HORZ | SWIN_VERT);
    // The thumb is the position scaled to the span between extent and page: 500 * 32767 / (2000 -
    // 1000) is 16383.5, cut to 16383. When extent equals page the span is 0 and so is the range.
    struct {
        int32_t pos, page, extent;
        int max, thumb;
        bool differ;
    } cases[] = {
        {500, 1000, 2000, SWG_BAR_MAX, 16383, true},
        {0, 1000, 1000, 0, 0, false},
        {50, 1000, 900, SWG_BAR_MAX, 50, true},  // extent below the page: a live bar, scale 1
        {1000, 1000, 2000, SWG_BAR_MAX, SWG_BAR_MAX, true}, // 32767 is held at the range's end
    };
    for (auto &c : cases) {
        // setScroll returns whether extent and page differ, so 900 against 1000 gives true and
        // only 1000 against 1000 gives false.
        EXPECT_EQ(c.differ, view->setScroll(SWIN_VERT, c.pos, c.page, c.extent, 10));
        int lo = -1, hi = -1;
        GetScrollRange(view->hwnd, SB_VERT, &lo, &hi);
        EXPECT_EQ(0, lo);
        EXPECT_EQ(c.max, hi) << c.extent << "/" << c.page;
        if (c.max) {
            EXPECT_EQ(c.thumb, GetScrollPos(view->hwnd, SB_VERT)) << c.extent << "/" << c.page;
        }
    }
    // -1 everywhere re-applies the stored values; the other axis is untouched.
    view->setScroll(SWIN_VERT, 500, 1000, 2000, 10);
    // Puts a wrong thumb into the bar behind the view's back. Its return to 16383 shows that the
    // stored values are really applied again, not skipped as unchanged.
    SetScrollPos(view->hwnd, SB_VERT, 7, TRUE);
    view->setScroll(SWIN_VERT, -1, -1, -1, -1);
    EXPECT_EQ(16383, GetScrollPos(view->hwnd, SB_VERT));
    EXPECT_EQ(0, view->horz.extent);
    view->setScroll(SWIN_HORZ, 100, 300, 400, 5);
    EXPECT_EQ(100, view->horz.position);
    EXPECT_EQ(500, view->vert.position);
}

TEST_F(SwinTest, BarMessagesAndKeysAskTheHook)
{
    make(SWIN_HORZ | SWIN_VERT);
    view->setScroll(SWIN_VERT, 0, 1000, 5000, 10);
    // The line steps differ, 10 and 7, so a request that took its step from the wrong axis would
    // be noticed.
    view->setScroll(SWIN_HORZ, 0, 100, 800, 7);
    // A page request moves by the view's own height or width, not by the page value given to
    // setScroll. It is capped at extent less page: 800 - 100 = 700 across, hence the smaller of w
    // and 700 in the table.
    int32_t h = view->height, w = view->width;
    ASSERT_GT(h, 0);
    struct {
        UINT message;
        WPARAM wParam;
        // An empty list means the hook must not be called. Home and End are told by their code
        // alone, and their position is 0.
        std::vector<ScrollCall> want;
    } cases[] = {
        {WM_VSCROLL, SB_PAGEDOWN, {{SWIN_VERT, SWG_PAGE_FORWARD, h}}},
        {WM_VSCROLL, SB_LINEDOWN, {{SWIN_VERT, SWG_LINE_FORWARD, 10}}},
        {WM_VSCROLL, SB_PAGEUP, {}},                      // at 0: nothing asked
        {WM_VSCROLL, SB_LINEUP, {}},
        {WM_VSCROLL, SB_THUMBTRACK, {}},                  // tracking not asked for
        {WM_HSCROLL, SB_LINEDOWN, {{SWIN_HORZ, SWG_LINE_FORWARD, 7}}},
        {WM_HSCROLL, SB_PAGEDOWN, {{SWIN_HORZ, SWG_PAGE_FORWARD, w < 700 ? w : 700}}},
        {WM_KEYDOWN, VK_HOME, {{SWIN_VERT, SWG_HOME, 0}}},
        {WM_KEYDOWN, VK_END, {{SWIN_VERT, SWG_END, 0}}},
        {WM_KEYDOWN, VK_NEXT, {{SWIN_VERT, SWG_PAGE_FORWARD, h}}},
        {WM_KEYDOWN, VK_DOWN, {{SWIN_VERT, SWG_LINE_FORWARD, 10}}},
        {WM_KEYDOWN, VK_RIGHT, {{SWIN_HORZ, SWG_LINE_FORWARD, 7}}},
        {WM_KEYDOWN, VK_UP, {}},
    };
    // The hook moves nothing, so both axes are still at 0 for every case and the order of the
    // cases does not matter.
    for (auto &c : cases) {
        rec.scrolls.clear();
        SendMessageA(view->hwnd, c.message, c.wParam, 0);
        ASSERT_EQ(c.want.size(), rec.scrolls.size()) << c.message << " " << c.wParam;
        for (size_t i = 0; i < c.want.size(); i++) {
            EXPECT_EQ(c.want[i].axis, rec.scrolls[i].axis);
            EXPECT_EQ(c.want[i].code, rec.scrolls[i].code);
            EXPECT_EQ(c.want[i].position, rec.scrolls[i].position) << c.message << " " << c.wParam;
        }
    }
    // At the end nothing forward is asked; the extent below the page asks nothing either.
    view->setScroll(SWIN_VERT, 4000, -1, -1, -1);
    // The view now stands at 5000 - 1000 = 4000, the last position.
    rec.scrolls.clear();
    SendMessageA(view->hwnd, WM_VSCROLL, SB_PAGEDOWN, 0);
    SendMessageA(view->hwnd, WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_TRUE(rec.scrolls.empty());
    view->setScroll(SWIN_VERT, 0, 1000, 900, -1);
    SendMessageA(view->hwnd, WM_VSCROLL, SB_PAGEDOWN, 0);
    EXPECT_TRUE(rec.scrolls.empty());
    // A thumb position sent outside a drag reads the bar's own position.
    view->setScroll(SWIN_VERT, 2000, 1000, 5000, -1);
    // The position in the message is 0, yet 2000 is expected, which proves that the bar is asked.
    SendMessageA(view->hwnd, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 0), 0);
    ASSERT_EQ(1u, rec.scrolls.size());
    EXPECT_EQ(SWG_THUMB_RELEASED, rec.scrolls[0].code);
    // Position 2000 becomes thumb 16383 after rounding down, and 16383 * 4000 / 32767 is about
    // 1999.94, so the way back may be off by one.
    EXPECT_NEAR(2000, rec.scrolls[0].position, 1);
}

TEST_F(SwinTest, RealThumbDragReportsTrackingThenRelease)
{
    // SWIN_TRACK is what makes the view report the thumb while it moves; without it a tracking
    // message asks nothing.
    make(SWIN_VERT | SWIN_TRACK);
    activate();
    view->setScroll(SWIN_VERT, 0, 1000, 11000, 10);
    RECT wr;
    GetWindowRect(view->hwnd, &wr);
    // Aims at the middle of the thumb. At position 0 it lies directly below the top arrow, so y
    // skips one arrow and half a thumb. The window rectangle is used because the bar lies outside
    // the client area.
    int x = wr.right - GetSystemMetrics(SM_CXVSCROLL) / 2;
    int y = wr.top + GetSystemMetrics(SM_CYVSCROLL) + GetSystemMetrics(SM_CYVTHUMB) / 2;
    TwinModalGuard guard("thumb drag");
    TwinInput in;
    in.moveTo(x, y).wait(50).leftDown().wait(50);
    // Eight moves of 10 pixels with pauses let the bar send tracking messages on the way instead
    // of one jump.
    for (int d = 10; d <= 80; d += 10) in.moveTo(x, y + d).wait(30);
    in.leftUp().wait(50);
    in.start();
    in.join();
    TWINpumpPending();
    ASSERT_FALSE(rec.scrolls.empty());
    int tracks = 0;
    for (auto &s : rec.scrolls) tracks += s.code == SWG_THUMB_TRACK;
    EXPECT_GT(tracks, 0);
    // The release must come last, and it must be the position the view ends up with. As the hook
    // only records, the view has stored that position itself.
    EXPECT_EQ(SWG_THUMB_RELEASED, rec.scrolls.back().code);
    EXPECT_GT(rec.scrolls.back().position, 0);
    EXPECT_EQ(rec.scrolls.back().position, view->vert.position);
}

TEST_F(SwinTest, DragOutsideKeepsCaptureWithNegativeX)
{
    make(SWIN_HORZ | SWIN_VERT);
    activate();
    POINT a = screen(50, 50), outside = screen(-30, 60);
    TwinInput in;
    // The short move inside the view comes first because the capture is taken by the first move
    // with the button down, not by the press. Without it, the move to the outside point would go
    // to another window.
    in.moveTo(a.x, a.y).wait(50).leftDown().wait(50).moveTo(a.x + 5, a.y).wait(50);
    in.moveTo(outside.x, outside.y).wait(80).leftUp().wait(50);
    in.start();
    in.join();
    TWINpumpPending();
    bool sawOutside = false;
    int presses = 0, releases = 0;
    for (auto &e : rec.events) {
        // Detail is 1 for a press, -1 for a release and 0 for a move with the button held.
        if (e.kind == SWIN_EVENT_BUTTON && e.detail == 1) presses++;
        if (e.kind == SWIN_EVENT_BUTTON && e.detail == -1) releases++;
        if (e.kind == SWIN_EVENT_BUTTON && e.detail == 0 && e.x < 0) {
            sawOutside = true;
            // The coordinate must be read as a signed 16-bit value; unsigned, -30 would arrive as
            // 65506.
            EXPECT_EQ(-30, e.x);
            EXPECT_EQ(view->hwnd, e.capture);
            EXPECT_EQ(SWG_LEFT, e.button);
        }
    }
    EXPECT_EQ(1, presses);
    EXPECT_EQ(1, releases);
    EXPECT_TRUE(sawOutside);
    EXPECT_NE(view->hwnd, GetCapture());
    EXPECT_FALSE(view->mouse.capture);
}

TEST_F(SwinTest, CaptureEndsOnAnyReleaseAndWhenTaken)
{
    make(SWIN_HORZ | SWIN_VERT);
    // These messages are sent directly, so the real mouse is not involved and each one has been
    // handled when the call returns.
    SendMessageA(view->hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 20));
    SendMessageA(view->hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(25, 20));
    EXPECT_EQ(view->hwnd, GetCapture());
    SendMessageA(view->hwnd, WM_RBUTTONDOWN, MK_LBUTTON | MK_RBUTTON, MAKELPARAM(25, 20));
    SendMessageA(view->hwnd, WM_RBUTTONUP, MK_LBUTTON, MAKELPARAM(25, 20));
    EXPECT_NE(view->hwnd, GetCapture()) << "a right-button release with the left held kept the capture";
    // Losing the capture does not forget the left button, which is still down according to the
    // messages.
    EXPECT_EQ(SWG_LEFT, view->mouse.held);
    // Lets go of the left button so that the next part starts with none held.
    SendMessageA(view->hwnd, WM_LBUTTONUP, 0, MAKELPARAM(25, 20));

    // Another window takes the capture during a drag: the hook is told.
    SendMessageA(view->hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 20));
    SendMessageA(view->hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(30, 20));
    ASSERT_EQ(view->hwnd, GetCapture());
    rec.events.clear();
    // Windows tells the old owner within SetCapture, so the event is recorded without pumping. The
    // host then gives the capture up so that it does not reach later tests.
    SetCapture(host->hwnd);
    ReleaseCapture();
    ASSERT_FALSE(rec.events.empty());
    EXPECT_EQ(SWIN_EVENT_CAPTURE_LOST, rec.events[0].kind);
    EXPECT_FALSE(view->mouse.capture);
    // The release would now go to the other window, so the view must forget the held button by
    // itself.
    EXPECT_EQ(0, view->mouse.held);
}

TEST_F(SwinTest, ActivationClickActsAndKeyFlags)
{
    make(SWIN_HORZ | SWIN_VERT);
    // WM_MOUSEACTIVATE carries the hit-test code in the low word and the mouse message in the high
    // word.
    LPARAM hit = MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN);
    // The click that activates an inactive view is not eaten.
    EXPECT_NE(MA_ACTIVATEANDEAT, SendMessageA(view->hwnd, WM_MOUSEACTIVATE, (WPARAM)host->hwnd, hit));
    view->setActive(1);
    EXPECT_NE(MA_ACTIVATEANDEAT, SendMessageA(view->hwnd, WM_MOUSEACTIVATE, (WPARAM)host->hwnd, hit));
    // Asked a second time while active, so that nothing left over from the first answer can change
    // the next one.
    EXPECT_NE(MA_ACTIVATEANDEAT, SendMessageA(view->hwnd, WM_MOUSEACTIVATE, (WPARAM)host->hwnd, hit));

    TwinKeys keys;
    // The messages below carry only MK_LBUTTON, so the shift and control flags in the event can
    // come only from the key state.
    keys.press(VK_SHIFT);
    keys.press(VK_CONTROL);
    rec.events.clear();
    SendMessageA(view->hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(12, 34));
    SendMessageA(view->hwnd, WM_LBUTTONUP, 0, MAKELPARAM(12, 34));
    SendMessageA(view->hwnd, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(12, 34));
    ASSERT_EQ(3u, rec.events.size());
    EXPECT_EQ(SWIN_KEY_SHIFT | SWIN_KEY_CONTROL, rec.events[0].keys);
    EXPECT_EQ(12, rec.events[0].x);
    EXPECT_EQ(34, rec.events[0].y);
    EXPECT_EQ(-1, rec.events[1].detail);
    EXPECT_EQ(SWIN_EVENT_DOUBLE, rec.events[2].kind);
    // The double click was a press too and needs its release, or the button would count as held.
    SendMessageA(view->hwnd, WM_LBUTTONUP, 0, MAKELPARAM(12, 34));
}

TEST_F(SwinTest, ScrollClientMovesPixelsAndFillsTheStrip)
{
    make(SWIN_HORZ | SWIN_VERT);
    RECT c;
    GetClientRect(view->hwnd, &c);
    TwinCapture before, after;
    // Waits until both colours are on screen, since a scroll before the first real paint would
    // move blank pixels.
    ASSERT_TRUE(TWINcaptureUntil(view->hwnd, &before, [&](const TwinCapture &cap) {
        return cap.at(5, 5) == TWINrgb(rec.top) && cap.at(5, c.bottom - 5) == TWINrgb(rec.bottom);
    }));
    int half = c.bottom / 2;
    // Moves the content up by 40 rows. In a client area 280 high, the colour edge goes from row
    // 140 to row 100, and the two checks look at rows 101 and 98, on either side of it.
    view->scrollClient(0, -40, c.right, c.bottom);
    ASSERT_TRUE(TWINcapture(view->hwnd, &after));
    EXPECT_EQ(TWINrgb(rec.bottom), after.at(5, half - 40 + 1)); // the lower half moved up
    EXPECT_EQ(TWINrgb(rec.top), after.at(5, half - 40 - 2));
    // The 40 rows at the bottom have nothing to move into them, so scrollClient has to fill them.
    RECT strip = {0, c.bottom - 40, c.right, c.bottom};
    EXPECT_EQ(0, after.countOther(strip, TWINrgb(GetSysColor(COLOR_WINDOW)))) << "the strip is not COLOR_WINDOW";
    // Both offsets, or none: nothing moves.
    view->scrollClient(5, 5, c.right, c.bottom);
    view->scrollClient(0, 0, c.right, c.bottom);
    TwinCapture same;
    ASSERT_TRUE(TWINcapture(view->hwnd, &same));
    EXPECT_EQ(after.pixels, same.pixels);
}

} // namespace
