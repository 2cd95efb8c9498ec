// The first paint that any scrolling view of a process receives gives no
// paint event: the window stays invalid and the next paint reaches the hook.
#include "winframe/swin.h"

#include <gtest/gtest.h>

#include <memory>

#include "tests/winframe/shelltest.h"

namespace {

int g_paints = 0;
void onPaint(QorSwin *, intptr_t, const SwinEvent *)
{
    g_paints++;
}

TEST(SwinFirstPaint, FirstPaintOfTheProcessIsDropped)
{
    ASSERT_FALSE(QorSwin::firstPaintSeen());
    std::unique_ptr<Pg> g(SHTcontext(false));
    Pwin host(g.get());
    host.x = host.y = 50;
    host.width = 300;
    host.height = 200;
    ASSERT_NE(nullptr, TWINmake([&] { return host.create("sht_first", "first", WS_OVERLAPPEDWINDOW, nullptr, "arrow"); }));
    QorSwin *view = new QorSwin("sht_firstview", g.get(), &host, 0, SWIN_VERT, "arrow");
    view->setHook(SWIN_HOOK_PAINT, onPaint, 0);
    view->resize(200, 150);
    ShowWindow(view->hwnd, SW_SHOW);
    ShowWindow(host.hwnd, SW_SHOW); // no pumping yet: no paint has come
    // The first WM_PAINT only: sent by hand, before the queue delivers one.
    SendMessageA(view->hwnd, WM_PAINT, 0, 0);
    EXPECT_TRUE(QorSwin::firstPaintSeen());
    EXPECT_EQ(0, g_paints);
    RECT update;
    EXPECT_TRUE(GetUpdateRect(view->hwnd, &update, FALSE)) << "the dropped paint validated the window";
    EXPECT_TRUE(TWINpumpUntil([] { return g_paints > 0; }));
    delete view;
}

} // namespace
