// Helpers of the drawing tests.
#include "tests/winframe/drawtest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "tests/support/png.h"
#include "tests/support/testenv.h"
#include "tests/support/winharness.h"
#include "winframe/pg.h"
#include "winframe/pwin.h"

// A memory context with a 32-bit bitmap whose pixels can be read through bits. Rows of 32-bit
// pixels need no padding, and the negative height puts row 0 first, so a pixel is found at y *
// width + x.
DrawDib::DrawDib(int w, int h, COLORREF color) : width(w), height(h)
{
    BITMAPINFO bi;
    memset(&bi, 0, sizeof bi);
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h; // top-down
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void *p = nullptr;
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
    bits = (uint32_t *)p;
    old = SelectObject(dc, bitmap);
    fill(color);
}

DrawDib::~DrawDib()
{
    // The bitmap has to be deselected first, since GDI does not delete one that is still selected.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

COLORREF DrawDib::at(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width || y >= height) return CLR_INVALID;
    // GDI may hold drawing calls back in a batch; without the flush the memory could still show
    // the old pixels.
    GdiFlush();
    uint32_t v = bits[(size_t)y * width + x];
    // The bitmap stores red in the high byte and a COLORREF in the low one, so a stored 0xFF0000
    // is returned as 0x0000FF.
    return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

void DrawDib::fill(COLORREF color)
{
    HBRUSH b = CreateSolidBrush(color);
    RECT r = {0, 0, width, height};
    FillRect(dc, &r, b);
    DeleteObject(b);
    GdiFlush();
}

std::string DrawDib::save(const std::string &suffix) const
{
    GdiFlush();
    std::string path = TWINscreenshotPath();
    // Replaces the four characters of the extension: "shot.png" with "-b" becomes "shot-b.png".
    path = path.substr(0, path.size() - 4) + suffix + ".png";
    TESTwritePng(path, width, height, bits);
    return path;
}

void DRAWTESTshotOnFailure(const DrawDib &dib, const std::string &suffix)
{
    if (::testing::Test::HasFailure()) {
        std::string path = dib.save(suffix);
        fprintf(stderr, "screenshot: %s\n", path.c_str());
    }
}

static LRESULT CALLBACK _drawTestProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

DrawWindow::DrawWindow(int w, int h) : width(w), height(h)
{
    // The class is registered once per process, because a second registration under the same name
    // would fail.
    static bool registered = false;
    HINSTANCE instance = GetModuleHandleA(nullptr);
    if (!registered) {
        WNDCLASSA wc;
        memset(&wc, 0, sizeof wc);
        wc.lpfnWndProc = _drawTestProc;
        wc.hInstance = instance;
        wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
        wc.lpszClassName = "SvnixDrawTest";
        RegisterClassA(&wc);
        registered = true;
    }
    g = new Pg("svnixdrawtest", "SvnixDrawTest", instance, nullptr, "", SW_SHOW, 0);
    hwnd = TWINmake([&] {
        return CreateWindowExA(WS_EX_TOPMOST, "SvnixDrawTest", "draw test", WS_POPUP, 0, 0, w, h, nullptr, nullptr,
                               instance, nullptr);
    });
    win = Pwin::attach(g, hwnd);
    TWINshow(hwnd);
    pump();
}

// Takes things down in reverse: the attached object before its window, and the context last, as
// the object was attached with it.
DrawWindow::~DrawWindow()
{
    delete win;
    DestroyWindow(hwnd);
    pump();
    delete g;
}

// Three rounds with short sleeps also catch messages that arrive just after the queue has run
// empty.
void DrawWindow::pump()
{
    MSG m;
    for (int i = 0; i < 3; i++) {
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
        Sleep(10);
    }
}

void DrawWindow::capture(DrawDib *dib)
{
    GdiFlush();
    HDC wdc = GetDC(hwnd);
    BitBlt(dib->dc, 0, 0, dib->width, dib->height, wdc, 0, 0, SRCCOPY);
    ReleaseDC(hwnd, wdc);
    GdiFlush();
}

std::string DRAWTESTfixture(const std::string &name)
{
    return TESTjoin(TESTbinaryPath("tests/winframe/fixtures"), name);
}

// Accepts only binary P6 pictures with a maximum of 255 and enough pixel data. The outputs are
// written only on success, and bytes after the pixels are dropped.
bool DRAWTESTreadPpm(const std::string &path, int *width, int *height, std::string *pixels)
{
    std::string bytes = TESTreadFile(path);
    int w = 0, h = 0, max = 0, used = 0;
    // The %n is not counted in the result, hence 3. For "P6 2 1 255" it stores 10, so the pixels
    // start at 11 after the blank.
    if (sscanf(bytes.c_str(), "P6 %d %d %d%n", &w, &h, &max, &used) != 3 || max != 255 || w <= 0 || h <= 0)
        return false;
    used++; // the one blank after the maximum
    if (bytes.size() < (size_t)used + (size_t)w * h * 3) return false;
    *width = w;
    *height = h;
    *pixels = bytes.substr((size_t)used, (size_t)w * h * 3);
    return true;
}

// Three bytes per pixel, rows from the top: x 1, y 2 at width 4 starts at (2 * 4 + 1) * 3 = 27.
// The point must lie inside the picture.
COLORREF DRAWTESTppmAt(const std::string &pixels, int width, int x, int y)
{
    size_t i = ((size_t)y * width + x) * 3;
    return RGB((uint8_t)pixels[i], (uint8_t)pixels[i + 1], (uint8_t)pixels[i + 2]);
}
