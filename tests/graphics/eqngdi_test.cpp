// Equations drawn with GDI and the MathJax TeX faces, compared with dvipng's
// rendering of the same DVI file at the same resolution: the ink's bounding
// boxes and where the ink lies.
#include "graphics/eqngdi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "core/err.h"
#include "graphics/dvi.h"
#include "tests/graphics/imgtest.h"
#include "tests/support/testenv.h"
#include "tests/support/winharness.h"
#include "winframe/fonts.h"
#include "winframe/gdifonts.h"

namespace {

// Ink of a picture: dark pixels.
struct Ink {
    int width = 0, height = 0;
    std::vector<uint8_t> on;
    bool at(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height && on[(size_t)y * width + x]; }
    int count() const { return (int)std::count(on.begin(), on.end(), 1); }
    // The bounding box of the ink: left, top, right, bottom (inclusive).
    void box(int *l, int *t, int *r, int *b) const
    {
        *l = width, *t = height, *r = -1, *b = -1;
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++)
                if (at(x, y)) *l = std::min(*l, x), *t = std::min(*t, y), *r = std::max(*r, x), *b = std::max(*b, y);
    }
};

const int darkest = 128; // grey levels below this are ink

// The ink of a binary P6 file.
bool inkOfPpm(const std::string &ppm, Ink *ink)
{
    int w, h, max, n = 0;
    if (sscanf(ppm.c_str(), "P6 %d %d %d%n", &w, &h, &max, &n) != 3) return false;
    size_t at = (size_t)n + 1;
    if (ppm.size() < at + (size_t)w * h * 3) return false;
    ink->width = w;
    ink->height = h;
    ink->on.resize((size_t)w * h);
    for (size_t i = 0; i < (size_t)w * h; i++) {
        const uint8_t *p = (const uint8_t *)ppm.data() + at + i * 3;
        ink->on[i] = (p[0] + p[1] + p[2]) / 3 < darkest;
    }
    return true;
}

// Share of a's ink that has ink of b within one pixel, a's box at (ax, ay) and b's at (bx, by).
double nearShare(const Ink &a, int ax, int ay, const Ink &b, int bx, int by)
{
    int total = 0, matched = 0;
    for (int y = 0; y < a.height; y++)
        for (int x = 0; x < a.width; x++) {
            if (!a.at(x, y)) continue;
            total++;
            int u = x - ax + bx, v = y - ay + by;
            bool found = false;
            for (int dy = -1; dy <= 1 && !found; dy++)
                for (int dx = -1; dx <= 1 && !found; dx++) found = b.at(u + dx, v + dy);
            matched += found;
        }
    return total ? (double)matched / total : 0;
}

// Width of the rightmost run of columns that hold at least 12 rows of ink
// (the formula's closing vertical rule).
int ruleWidth(const Ink &ink)
{
    int width = 0;
    for (int x = ink.width - 1; x >= 0; x--) {
        int rows = 0;
        for (int y = 0; y < ink.height; y++) rows += ink.at(x, y);
        if (rows >= 12) width++;
        else if (width) break;
    }
    return width;
}

void savePpm(const std::string &path, const Ink &ink)
{
    std::string out = "P6\n" + std::to_string(ink.width) + " " + std::to_string(ink.height) + "\n255\n";
    for (uint8_t on : ink.on) out.append(3, on ? '\0' : '\xff');
    TESTwriteFile(path, out);
}

TEST(EquationOnGdi, FormulaMatchesDvipng)
{
    std::string peerPath = IMGTESTfixture("formula.dvipng.gif");
    ASSERT_TRUE(IMGTESThave("formula.dvipng.gif")) << "dvipng's rendering is missing: is Debian's dvipng installed?";
    ImageBuffer *peerImage = IMGTESTload(peerPath);
    ASSERT_NE(peerImage, nullptr);
    Ink peer;
    ASSERT_TRUE(inkOfPpm(IMGTESTtoPpm(peerImage), &peer));
    IMGfree(peerImage);

    // A white 32-bit picture to draw on.
    const int W = 320, H = 80;
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_NE(dc, nullptr);
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = W;
    bi.bmiHeader.biHeight = -H;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void *bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(bitmap, nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    memset(bits, 0xFF, (size_t)W * H * 4);

    int32_t width = 1000, height = 0;
    {
        PgdiFontHost host(dc, MM_TEXT, 96 / 72.0);
        Pfonts table(&host, true, nullptr);
        ASSERT_TRUE(table.readFontMap(TESTsourcePath("sample/data/config/C/FONT.MAP").c_str()));
        PfontsEquationFonts fonts(&table);
        ASSERT_TRUE(fonts.ready());
        DviEquation eq(96 / 72.27, &fonts);
        ASSERT_EQ(eq.loadFile(TESTsourcePath("tests/graphics/data/dvi/formula.dvi").c_str()), 0);
        GdiEquationSurface surface(dc);
        ASSERT_EQ(eq.draw(&surface, 10, 10, 10, &width, &height), 0);
        GdiFlush();
    }
    Ink ours;
    ours.width = W;
    ours.height = H;
    ours.on.resize((size_t)W * H);
    const uint8_t *p = (const uint8_t *)bits;
    for (size_t i = 0; i < (size_t)W * H; i++) ours.on[i] = (p[i * 4] + p[i * 4 + 1] + p[i * 4 + 2]) / 3 < darkest;
    if (getenv("EQN_DUMP")) { // the picture as drawn, for a look at it
        std::string out = "P6\n" + std::to_string(W) + " " + std::to_string(H) + "\n255\n";
        for (size_t i = 0; i < (size_t)W * H; i++) out += std::string{(char)p[i * 4 + 2], (char)p[i * 4 + 1], (char)p[i * 4]};
        TESTwriteFile(getenv("EQN_DUMP"), out);
    }
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);

    int l1, t1, r1, b1, l2, t2, r2, b2;
    ours.box(&l1, &t1, &r1, &b1);
    peer.box(&l2, &t2, &r2, &b2);
    ASSERT_GE(r1, l1) << "nothing was drawn";
    // The ink's boxes agree within 2 pixels.
    EXPECT_NEAR(r1 - l1, r2 - l2, 2) << "ink widths";
    EXPECT_NEAR(b1 - t1, b2 - t2, 2) << "ink heights";
    // The pictures are registered by their boxes' top-left corners, then by
    // the shift of up to 2 pixels that lays most of the ink on ink.
    double oursNear = 0, peerNear = 0;
    for (int dy = -2; dy <= 2; dy++)
        for (int dx = -2; dx <= 2; dx++) {
            double a = nearShare(ours, l1, t1, peer, l2 + dx, t2 + dy), b = nearShare(peer, l2 + dx, t2 + dy, ours, l1, t1);
            if (a + b > oursNear + peerNear) oursNear = a, peerNear = b;
        }
    // At least 85 % of each picture's ink lies within a pixel of the other's
    // (89 % and 98 % with the MathJax TeX faces).
    EXPECT_GE(oursNear, 0.85) << "our ink near dvipng's";
    EXPECT_GE(peerNear, 0.85) << "dvipng's ink near ours";
    // The rule at the right end covers TeX's h .. h + width: as wide as
    // dvipng's within the one pixel the reader's rounding of rule sizes to
    // whole points adds.
    EXPECT_NEAR(ruleWidth(ours), ruleWidth(peer), 1) << "the rule's width";
    // The reported size is the box TeX made: dvipng's tight box within 2 pixels.
    EXPECT_NEAR(width, peer.width, 2);
    RecordProperty("oursNear", std::to_string(oursNear));
    RecordProperty("peerNear", std::to_string(peerNear));
    printf("ink boxes %dx%d and %dx%d, near %.3f and %.3f\n", r1 - l1 + 1, b1 - t1 + 1, r2 - l2 + 1, b2 - t2 + 1,
           oursNear, peerNear);
    if (::testing::Test::HasFailure()) {
        std::string shot = TWINscreenshotPath();
        shot = shot.substr(0, shot.size() - 4);
        savePpm(shot + ".ours.ppm", ours);
        savePpm(shot + ".dvipng.ppm", peer);
    }
}

// Without its faces the equation is refused with the reason, not drawn in
// whatever face the device has.
TEST(EquationOnGdi, MissingFacesRefuseTheEquation)
{
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_NE(dc, nullptr);
    ERRsetErrorsFile(TESTsourcePath("sample/data/config/C/ERRORS.TXT").c_str());
    {
        ImgErrors errors;
        PgdiFontHost host(dc, MM_TEXT, 96 / 72.0);
        Pfonts table(&host, true, nullptr);
        PfontsEquationFonts fonts(&table, "Z:\\nowhere\\");
        EXPECT_FALSE(fonts.ready());
        EXPECT_TRUE(errors.has(EQN_ERR_NO_FACES));
        EXPECT_TRUE(errors.hasText("MathJax_Main-Regular.otf")) << (errors.texts.empty() ? "" : errors.texts[0]);
        EXPECT_EQ(fonts.getFont("cmr10", 10), 0);
        DviEquation eq(96 / 72.27, &fonts);
        ASSERT_EQ(eq.loadFile(TESTsourcePath("tests/graphics/data/dvi/formula.dvi").c_str()), 0);
        int32_t width = 1000, height = 0;
        GdiEquationSurface surface(dc);
        EXPECT_EQ(eq.draw(&surface, 10, 10, 10, &width, &height), -1);
        EXPECT_EQ(eq.draw(nullptr, 10, 10, 10, &width, &height), -1);
    }
    DeleteDC(dc);
}

} // namespace
