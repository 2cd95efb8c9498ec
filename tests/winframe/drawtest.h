// Helpers of the drawing tests: 32-bit DIB sections to draw into and read
// back, a real top-level window with an API context to draw on, the peer-made
// image fixtures, and screenshots of failed tests.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

class Pg;
class Pwin;

// A 32-bit top-down DIB section selected into its own memory context.
struct DrawDib {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    uint32_t *bits = nullptr; // 0x00RRGGBB, top row first
    int width = 0, height = 0;
    DrawDib(int width, int height, COLORREF fill);
    ~DrawDib();
    DrawDib(const DrawDib &) = delete;
    DrawDib &operator=(const DrawDib &) = delete;
    // The pixel as a COLORREF (0x00BBGGRR); CLR_INVALID outside.
    COLORREF at(int x, int y) const;
    void fill(COLORREF color);
    // Writes the pixels as a PNG file named after the current test (and the
    // suffix) where the window harness puts screenshots; the path.
    std::string save(const std::string &suffix = "") const;
};

// A visible pop-up window at the screen's top left with a white background,
// the API context and the window object wrapping it.
struct DrawWindow {
    Pg *g = nullptr;
    Pwin *win = nullptr;
    HWND hwnd = nullptr;
    int width, height;
    DrawWindow(int width, int height);
    ~DrawWindow();
    DrawWindow(const DrawWindow &) = delete;
    DrawWindow &operator=(const DrawWindow &) = delete;
    // Handles pending messages.
    void pump();
    // Copies the client area as it is on the screen into dib (of the window's size).
    void capture(DrawDib *dib);
};

// Path of a fixture made by mkfixtures.sh (netpbm and ImageMagick) in the build tree.
std::string DRAWTESTfixture(const std::string &name);
// Reads a P6 file of maximum value 255: width, height and the pixels as
// COLORREFs, top row first; false when it is not one.
bool DRAWTESTreadPpm(const std::string &path, int *width, int *height, std::string *pixels);
// A COLORREF of the rgb triple at index i of P6 pixels.
COLORREF DRAWTESTppmAt(const std::string &pixels, int width, int x, int y);

// Saves the DIB as a screenshot when the current test has failed.
void DRAWTESTshotOnFailure(const DrawDib &dib, const std::string &suffix = "");
