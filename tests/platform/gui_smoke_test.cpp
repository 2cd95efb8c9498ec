// A real window on the display: painted with text and a filled box through
// GDI, then read back pixel by pixel with the window-test harness. It proves
// that windows, painting and device contexts work where the window tests run,
// and (run on purpose with a wrong expectation) that a failed comparison
// leaves a picture of the window behind.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/winharness.h"

namespace {

const char *kText = "Sorvanix";
const RECT kBox = {10, 10, 60, 40};

LRESULT CALLBACK paintProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT r;
        GetClientRect(hwnd, &r);
        FillRect(dc, &r, (HBRUSH)GetStockObject(WHITE_BRUSH));
        FillRect(dc, &kBox, (HBRUSH)GetStockObject(BLACK_BRUSH));
        SetTextColor(dc, RGB(255, 0, 0));
        SetBkMode(dc, TRANSPARENT);
        TextOutA(dc, 80, 10, kText, (int)strlen(kText));
        EndPaint(hwnd, &ps);
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

HWND paintedWindow()
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc = paintProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "SvnixSmoke";
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    RegisterClassA(&wc);
    HWND hwnd = TWINmake([&] {
        return CreateWindowA("SvnixSmoke", "smoke", WS_POPUP | WS_VISIBLE, 50, 50, 240, 80, nullptr, nullptr,
                             wc.hInstance, nullptr);
    });
    if (hwnd) TWINshow(hwnd);
    return hwnd;
}

int redPixels(const TwinCapture &c)
{
    int red = 0;
    for (uint32_t p : c.pixels)
        if ((p >> 16) > 0xC0 && ((p >> 8) & 0xFF) < 0x60 && (p & 0xFF) < 0x60) red++;
    return red;
}

TEST(GuiSmoke, WindowIsPaintedAndReadBack)
{
    HWND hwnd = paintedWindow();
    ASSERT_NE(nullptr, hwnd);
    TwinCapture cap;
    // The X server maps and exposes the window in its own time.
    bool shown = TWINcaptureUntil(hwnd, &cap, [](const TwinCapture &c) {
        return c.count(kBox, RGB(0, 0, 0)) == 50 * 30 && redPixels(c) > 20;
    });
    EXPECT_TRUE(shown);
    RECT all = {0, 0, 240, 80};
    // The box is 50 x 30 pixels; the text draws some red pixels right of it.
    EXPECT_EQ(50 * 30, cap.count(all, RGB(0, 0, 0)));
    EXPECT_GT(cap.count(all, RGB(255, 255, 255)), 240 * 80 / 2);
    EXPECT_GT(redPixels(cap), 20);
    EXPECT_EQ(0u, cap.at(30, 20));

    // The text's own width, measured through GDI, is that of a real font.
    HDC wdc = GetDC(hwnd);
    SIZE sz;
    ASSERT_TRUE(GetTextExtentPoint32A(wdc, kText, (int)strlen(kText), &sz));
    EXPECT_GT(sz.cx, 30);
    ReleaseDC(hwnd, wdc);
    DestroyWindow(hwnd);
}

// Fails on purpose (run only by the screenshot check): the box is not white.
TEST(GuiSmoke, DISABLED_MismatchLeavesPicture)
{
    HWND hwnd = paintedWindow();
    ASSERT_NE(nullptr, hwnd);
    TwinCapture cap;
    TWINcaptureUntil(hwnd, &cap, [](const TwinCapture &c) { return c.count(kBox, RGB(0, 0, 0)) == 50 * 30; });
    EXPECT_EQ(0, cap.countOther(kBox, RGB(255, 255, 255)));
    DestroyWindow(hwnd);
}

} // namespace
