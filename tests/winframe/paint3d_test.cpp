// Bevels, frames, transparent copies and button faces drawn by GDI into
// 32-bit DIB sections and read back pixel by pixel; colours from GetSysColor.
#include "winframe/paint3d.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/winframe/drawtest.h"
#include "winframe/pgeo.h"

namespace {

const COLORREF kBack = RGB(1, 2, 3);

struct Probe {
    int x, y;
    char want; // F face, H highlight, S shadow, W window frame, B untouched background
};

COLORREF _colour(char c)
{
    switch (c) {
    case 'F': return GetSysColor(COLOR_BTNFACE);
    case 'H': return GetSysColor(COLOR_BTNHIGHLIGHT);
    case 'S': return GetSysColor(COLOR_BTNSHADOW);
    case 'W': return GetSysColor(COLOR_WINDOWFRAME);
    default: return kBack;
    }
}

TEST(Paint3dTest, SystemColoursAreDistinct)
{
    // The probes below tell edges apart by colour.
    std::vector<COLORREF> c = {_colour('F'), _colour('H'), _colour('S'), _colour('W'), kBack};
    for (size_t i = 0; i < c.size(); i++)
        for (size_t j = i + 1; j < c.size(); j++) EXPECT_NE(c[i], c[j]) << i << " " << j;
}

TEST(Paint3dTest, BevelsLinePerEdge)
{
    struct Case {
        const char *what;
        int kind; // 0 raised, 1 sunken, 2 button with flags
        int flags;
        RECT r;
        std::vector<Probe> probes;
    } cases[] = {
        // Raised: one highlight line at the top-left, two shadow lines at the bottom-right.
        {"raised", 0, 0, {2, 2, 12, 12},
         {{2, 6, 'H'}, {6, 2, 'H'}, {3, 6, 'F'}, {6, 3, 'F'}, {12, 6, 'S'}, {11, 6, 'S'}, {10, 6, 'F'},
          {6, 12, 'S'}, {6, 11, 'S'}, {6, 10, 'F'}, {12, 2, 'S'}, {2, 12, 'S'}, {13, 13, 'B'}, {1, 1, 'B'}}},
        // Sunken: one shadow line at the top-left, one highlight line at the bottom-right.
        {"sunken", 1, 0, {2, 2, 12, 12},
         {{2, 6, 'S'}, {6, 2, 'S'}, {3, 6, 'F'}, {12, 6, 'H'}, {11, 6, 'F'}, {6, 12, 'H'}, {6, 11, 'F'}}},
        {"button", 2, 0, {2, 2, 12, 12},
         {{2, 6, 'H'}, {3, 6, 'H'}, {4, 6, 'F'}, {6, 3, 'H'}, {12, 6, 'S'}, {11, 6, 'S'}, {10, 6, 'F'}}},
        // Pressed: one shadow line at the top-left and nothing at the bottom-right.
        {"pressed", 2, 1, {2, 2, 12, 12},
         {{2, 6, 'S'}, {3, 6, 'F'}, {12, 6, 'F'}, {11, 6, 'F'}, {6, 12, 'F'}}},
        {"pressed deep", 2, 3, {2, 2, 12, 12}, {{2, 6, 'S'}, {3, 6, 'S'}, {4, 6, 'F'}, {12, 6, 'F'}}},
        // Framed: the window frame without its corners, the bevel within.
        {"framed", 2, 4, {2, 2, 14, 14},
         {{2, 6, 'W'}, {6, 2, 'W'}, {14, 6, 'W'}, {6, 14, 'W'}, {2, 2, 'B'}, {14, 14, 'B'}, {3, 6, 'H'},
          {4, 6, 'H'}, {5, 6, 'F'}, {13, 6, 'S'}, {12, 6, 'S'}}},
        // Too small for its edges: only filled; one pixel more gets the bevel.
        {"small", 0, 0, {0, 0, 2, 2}, {{0, 0, 'F'}, {0, 1, 'F'}, {2, 2, 'F'}, {3, 3, 'B'}}},
        {"smallest bevelled", 0, 0, {0, 0, 3, 3}, {{0, 1, 'H'}, {3, 1, 'S'}, {1, 1, 'F'}}},
    };
    for (const Case &c : cases) {
        DrawDib dib(20, 20, kBack);
        int result = c.kind == 0 ? Paint3d::raisedBox(dib.dc, &c.r)
                     : c.kind == 1 ? Paint3d::sunkenBox(dib.dc, &c.r)
                                   : Paint3d::buttonBox(dib.dc, &c.r, c.flags);
        EXPECT_EQ(result, 1) << c.what;
        for (const Probe &p : c.probes)
            EXPECT_EQ(dib.at(p.x, p.y), _colour(p.want)) << c.what << " at " << p.x << "," << p.y << " want " << p.want;
        DRAWTESTshotOnFailure(dib, std::string("-") + c.what);
    }
}

TEST(Paint3dTest, FramedCornersWithTheCornerWord)
{
    DrawDib dib(20, 20, kBack);
    RECT r = {2, 2, 14, 14};
    Paint3d::BevelSpec spec = {2, 3, 1};
    EXPECT_EQ(Paint3d::framedBox(dib.dc, &spec, Paint3d::EdgeFlags{1 | 8, 1}, &r), 1);
    EXPECT_EQ(dib.at(2, 2), _colour('W'));  // left side from the top corner
    EXPECT_EQ(dib.at(14, 14), _colour('W')); // bottom side to the right corner
    EXPECT_EQ(dib.at(14, 6), _colour('S'));  // no right frame: the bevel's outer shadow
    EXPECT_EQ(dib.at(6, 2), _colour('H'));   // no top frame: the bevel's highlight
    DRAWTESTshotOnFailure(dib);
}

// A 32-bit bitmap (a DIB section) of the given pixels, rows top first.
HBITMAP _bitmap(int w, int h, const std::vector<COLORREF> &pixels)
{
    DrawDib *holder = new DrawDib(w, h, 0);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) SetPixel(holder->dc, x, y, pixels[(size_t)y * w + x]);
    GdiFlush();
    // Keep the bitmap, drop its context.
    HBITMAP b = holder->bitmap;
    SelectObject(holder->dc, holder->old);
    DeleteDC(holder->dc);
    holder->dc = CreateCompatibleDC(nullptr);
    holder->bitmap = (HBITMAP)CreateBitmap(1, 1, 1, 1, nullptr);
    holder->old = SelectObject(holder->dc, holder->bitmap);
    delete holder;
    return b;
}

TEST(Paint3dTest, TransparentCopyKeepsTheTargetUnderLightGrey)
{
    const COLORREF G = RGB(192, 192, 192), R = RGB(200, 0, 0), K = RGB(0, 0, 0);
    std::vector<COLORREF> px = {G, R, R, G,  //
                                R, G, K, R,  //
                                G, G, G, G};
    HBITMAP b = _bitmap(4, 3, px);
    DrawDib dib(10, 10, RGB(0, 0, 255));
    EXPECT_EQ(Paint3d::blitTransparent(dib.dc, b, 2, 3, G), 1);
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 4; x++) {
            COLORREF want = px[(size_t)y * 4 + x] == G ? RGB(0, 0, 255) : px[(size_t)y * 4 + x];
            EXPECT_EQ(dib.at(2 + x, 3 + y), want) << x << "," << y;
        }
    EXPECT_EQ(dib.at(1, 3), RGB(0, 0, 255));
    EXPECT_EQ(dib.at(6, 3), RGB(0, 0, 255));
    // The bitmap itself is unchanged.
    DrawDib again(10, 10, RGB(0, 255, 0));
    EXPECT_EQ(Paint3d::blitTransparent(again.dc, b, 0, 0, RGB(1, 1, 1)), 1); // nothing transparent
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 4; x++) EXPECT_EQ(again.at(x, y), px[(size_t)y * 4 + x]) << x << "," << y;
    DRAWTESTshotOnFailure(dib);
    DeleteObject(b);
}

TEST(Paint3dTest, ButtonFacesPlaceTheirPicture)
{
    const COLORREF R = RGB(200, 0, 0);
    HBITMAP picture = _bitmap(6, 4, std::vector<COLORREF>(24, R));
    DrawDib screen(4, 4, 0);
    for (int flags : {0, 8, 0x10, 0x18, 1, 2, 3, 4, 0x19}) {
        RECT r = {0, 0, 30, 20};
        HBITMAP face = Paint3d::makeButtonFace(screen.dc, picture, r.bottom, r.right, r.left, r.top, flags,
                                               RGB(192, 192, 192));
        ASSERT_TRUE(face) << flags;
        BITMAP bm;
        ASSERT_TRUE(GetObjectA(face, sizeof bm, &bm));
        PgeoFace want = PGEObuttonFace(6, 4, 0, 0, 30, 20, flags);
        EXPECT_EQ(bm.bmWidth, want.width + 1) << flags;
        EXPECT_EQ(bm.bmHeight, want.height + 1) << flags;
        DrawDib out(bm.bmWidth, bm.bmHeight, 0);
        HDC mem = CreateCompatibleDC(screen.dc);
        HGDIOBJ old = SelectObject(mem, face);
        BitBlt(out.dc, 0, 0, bm.bmWidth, bm.bmHeight, mem, 0, 0, SRCCOPY);
        SelectObject(mem, old);
        DeleteDC(mem);
        int minX = 1000, minY = 1000, maxX = -1, maxY = -1;
        for (int y = 0; y < out.height; y++)
            for (int x = 0; x < out.width; x++)
                if (out.at(x, y) == R) {
                    minX = std::min(minX, x), minY = std::min(minY, y);
                    maxX = std::max(maxX, x), maxY = std::max(maxY, y);
                }
        EXPECT_EQ(minX, want.x) << flags;
        EXPECT_EQ(minY, want.y) << flags;
        EXPECT_EQ(maxX - minX + 1, 6) << flags;
        EXPECT_EQ(maxY - minY + 1, 4) << flags;
        EXPECT_EQ(out.at(want.width / 2, want.height - 1 - (flags & 4 ? 1 : 0) - 3),
                  GetSysColor(COLOR_BTNFACE)) << flags;
        DRAWTESTshotOnFailure(out, "-" + std::to_string(flags));
        DeleteObject(face);
    }
    // Without a picture: a bevelled face of the rectangle's size.
    HBITMAP bare = Paint3d::makeButtonFace(nullptr, nullptr, 12, 20, 0, 0, 0, 0);
    ASSERT_TRUE(bare);
    BITMAP bm;
    ASSERT_TRUE(GetObjectA(bare, sizeof bm, &bm));
    EXPECT_EQ(bm.bmWidth, 21);
    EXPECT_EQ(bm.bmHeight, 13);
    DrawDib out(21, 13, 0);
    HDC mem = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(mem, bare);
    BitBlt(out.dc, 0, 0, 21, 13, mem, 0, 0, SRCCOPY);
    SelectObject(mem, old);
    DeleteDC(mem);
    EXPECT_EQ(out.at(0, 5), GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(out.at(20, 5), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(out.at(10, 6), GetSysColor(COLOR_BTNFACE));
    DRAWTESTshotOnFailure(out, "-bare");
    DeleteObject(bare);
    DeleteObject(picture);
}

} // namespace
