// A real window on the display: painted with text and a filled box through
// GDI, then read back pixel by pixel. It proves that windows, painting and
// device contexts work where the window tests run.
#include <windows.h>

#include <gtest/gtest.h>

namespace {

const char *kText = "Sorvanix";

LRESULT CALLBACK paintProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT r;
        GetClientRect(hwnd, &r);
        FillRect(dc, &r, (HBRUSH)GetStockObject(WHITE_BRUSH));
        RECT box = {10, 10, 60, 40};
        FillRect(dc, &box, (HBRUSH)GetStockObject(BLACK_BRUSH));
        SetTextColor(dc, RGB(255, 0, 0));
        SetBkMode(dc, TRANSPARENT);
        TextOutA(dc, 80, 10, kText, (int)strlen(kText));
        EndPaint(hwnd, &ps);
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

TEST(GuiSmoke, WindowIsPaintedAndReadBack)
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc = paintProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "SvnixSmoke";
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    ASSERT_NE(0, RegisterClassA(&wc));
    // The first window of a fresh Wine session can come before the desktop
    // that Wine starts for it is ready; give the desktop a few seconds.
    HWND hwnd = nullptr;
    for (int attempt = 0; attempt < 50 && !hwnd; attempt++) {
        hwnd = CreateWindowA("SvnixSmoke", "smoke", WS_POPUP | WS_VISIBLE, 50, 50, 240, 80, nullptr, nullptr,
                             wc.hInstance, nullptr);
        if (!hwnd) Sleep(100);
    }
    ASSERT_NE(nullptr, hwnd);
    UpdateWindow(hwnd);

    // Copy the client area into a 32-bit DIB and count pixels by colour. The
    // X server maps and exposes the window in its own time, so under load the
    // first reads may see nothing yet: paint and read again until it shows.
    HDC wdc = GetDC(hwnd);
    HDC mdc = CreateCompatibleDC(wdc);
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = 240;
    bi.bmiHeader.biHeight = -80;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void *bits = nullptr;
    HBITMAP bmp = CreateDIBSection(wdc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(nullptr, bmp);
    HGDIOBJ old = SelectObject(mdc, bmp);
    const uint32_t *px = (const uint32_t *)bits;
    int black = 0, white = 0, red = 0;
    for (int attempt = 0; attempt < 100; attempt++) {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
        Sleep(attempt < 10 ? 20 : 100);
        InvalidateRect(hwnd, nullptr, FALSE);
        UpdateWindow(hwnd);
        ASSERT_TRUE(BitBlt(mdc, 0, 0, 240, 80, wdc, 0, 0, SRCCOPY));
        GdiFlush();
        black = white = red = 0;
        for (int y = 0; y < 80; y++)
            for (int x = 0; x < 240; x++) {
                uint32_t c = px[y * 240 + x] & 0xFFFFFF;
                if (c == 0) black++;
                else if (c == 0xFFFFFF) white++;
                else if ((c >> 16) > 0xC0 && ((c >> 8) & 0xFF) < 0x60 && (c & 0xFF) < 0x60) red++;
            }
        if (black == 50 * 30 && red > 20) break;
    }
    // The box is 50 x 30 pixels; the text draws some red pixels right of it.
    EXPECT_EQ(50 * 30, black);
    EXPECT_GT(white, 240 * 80 / 2);
    EXPECT_GT(red, 20);
    uint32_t inBox = px[20 * 240 + 30] & 0xFFFFFF;
    EXPECT_EQ(0u, inBox);

    // The text's own width, measured through GDI, is that of a real font.
    SIZE sz;
    ASSERT_TRUE(GetTextExtentPoint32A(wdc, kText, (int)strlen(kText), &sz));
    EXPECT_GT(sz.cx, 30);
    SelectObject(mdc, old);
    DeleteObject(bmp);
    DeleteDC(mdc);
    ReleaseDC(hwnd, wdc);
    DestroyWindow(hwnd);
}

} // namespace
