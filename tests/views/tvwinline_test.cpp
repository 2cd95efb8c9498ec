// Inline objects in a real text view window under Wine: a raster picture's
// box shows netpbm's decoding of the file pixel for pixel, and an equation's
// box and a CGM picture's box hold ink.
#include "views/tvwinline.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/tree.h"
#include "tests/graphics/imgtest.h"
#include "tests/support/testenv.h"
#include "tests/support/winharness.h"
#include "tests/views/fmttest.h"
#include "views/tvwin.h"
#include "winframe/pg.h"

namespace {

// Pixels are stored row by row from the top, in the same colour layout as a window capture, so the
// two compare without conversion.
struct Ppm {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels; // 0x00RRGGBB
};

// A P6 file of maximum value 255, as the fixtures' reference decodings are.
bool ReadPpm(const std::string &path, Ppm *out)
{
    std::string bytes = TESTreadFile(path);
    int w = 0, h = 0, max = 0, used = 0;
    // %n is not counted in the result of sscanf, so a complete header gives 3, and used holds the
    // number of bytes read up to the end of the maximum value.
    if (sscanf(bytes.c_str(), "P6 %d %d %d%n", &w, &h, &max, &used) != 3 || max != 255) return false;
    // Exactly one whitespace byte separates the header from the data; skipping more could swallow
    // pixels that look like blanks. For "P6\n2 1\n255\n" used goes from 10 to 11, and the file
    // needs 11 + 6 bytes.
    used++;
    // The size is checked before the pixels are allocated and read, so a truncated file is
    // refused.
    if (w <= 0 || h <= 0 || bytes.size() < (size_t)used + (size_t)w * h * 3) return false;
    out->width = w, out->height = h;
    out->pixels.resize((size_t)w * h);
    // Unsigned bytes keep values above 127 from being sign-extended when they are shifted
    // together: 0x12, 0x34, 0x56 give 0x123456.
    const unsigned char *p = (const unsigned char *)bytes.data() + used;
    for (size_t i = 0; i < out->pixels.size(); i++, p += 3) out->pixels[i] = (p[0] << 16) | (p[1] << 8) | p[2];
    return true;
}

// Returns copies in the order of the document tree, so the result stays usable when the view lays
// out again. A view without a display list gives an empty vector, which lets callers poll with it.
std::vector<DisplayBox> InlineBoxes(TextView *v)
{
    std::vector<DisplayBox> r;
    void *d;
    if (v->list && TREEfirst(v->list->document, nullptr))
        while (TREEnext(v->list->document, &d))
            if (((DisplayBox *)d)->kind == BOX_INLINE) r.push_back(*(DisplayBox *)d);
    return r;
}

// A picture that does not lie wholly within the capture counts as entirely wrong: 10 by 5 pixels
// give 50. The check also keeps the loops from reading outside the capture.
int Mismatches(const TwinCapture &c, const Ppm &ref, int left, int top)
{
    if (left + ref.width > c.width || top + ref.height > c.height || left < 0 || top < 0)
        return ref.width * ref.height;
    int bad = 0;
    for (int y = 0; y < ref.height; y++)
        for (int x = 0; x < ref.width; x++)
            if (c.at(left + x, top + y) != ref.pixels[(size_t)y * ref.width + x]) bad++;
    return bad;
}

// A shown text view window of the fixture's book, with its own Pg; NULL
// (and the Pg freed) when it could not be made.
TvWindow *ShowBook(FmtFixture &f, const char *name, int32_t height, Pg **g)
{
    // On success the caller owns both objects and must delete the window first, then the Pg, which
    // is also the order of the failure path below.
    HINSTANCE instance = GetModuleHandleA(nullptr);
    *g = new Pg(name, name, instance, nullptr, "", SW_SHOW, 0);
    TvWindow *win = nullptr;
    if (TvWindow::registerClass(instance))
        TWINmake([&] {
            win = new TvWindow(*g, (HWND) nullptr, WS_POPUP, 0, 0, 420, height, 0, "Z:\\");
            return win->hwnd;
        });
    // Any failed stage ends here; deleting a window that was never made is harmless, as the
    // pointer is still null.
    if (!win || !win->hwnd || !win->view->setBook(f.bk, 1, f.sty)) {
        delete win;
        delete *g;
        *g = nullptr;
        return nullptr;
    }
    TWINshow(win->hwnd);
    UpdateWindow(win->hwnd);
    TWINpumpPending();
    return win;
}

// The raster picture can be compared exactly with a decoding made elsewhere. The equation has no
// such reference, so it is only asked for enough pixels that differ from the background.
TEST(TextWindowInline, PicturesShowTheirDecodedPixelsAndEquationsHoldInk)
{
    std::string picture = IMGTESTfixture("ppm61.ppm");
    Ppm ref;
    ASSERT_TRUE(ReadPpm(picture + ".ref.ppm", &ref)) << "netpbm's decoding is missing";
    std::string dvi = TESTsourcePath("tests/graphics/data/dvi/formula.dvi");
    FmtFixture f("tvwinline");
    ASSERT_TRUE(f.book("<DOC><P>A picture follows</><F></><P>and an equation</><E></></>"));
    ASSERT_TRUE(f.sheet("<style name=P><break-before>line</break-before><font-size>11</font-size></style>"
                        "<style name=F><break-before>line</break-before><inline>raster filename='" + picture +
                        "'</inline></style>"
                        "<style name=E><break-before>line</break-before><font-size>14</font-size>"
                        "<inline>equation filename='" + dvi + "'</inline></style>"));
    Pg *g = nullptr;
    TvWindow *win = ShowBook(f, "SvnixTvInline", 400, &g);
    ASSERT_NE(nullptr, win);
    ASSERT_NE(nullptr, win->inlineObjects); // every text view window shows them
    std::vector<DisplayBox> boxes;
    // Pumps messages until both objects have boxes, and the predicate leaves the latest list in
    // boxes for the checks that follow.
    ASSERT_TRUE(TWINpumpUntil([&] { return (boxes = InlineBoxes(win->view)).size() == 2; }))
        << boxes.size() << " object boxes";
    // The boxes come in document order, the F element before the E element, so the first is the
    // picture.
    const DisplayBox &pic = boxes[0], &eqn = boxes[1];
    // The box must have the picture's own height; a scaled picture could not match pixel by pixel.
    EXPECT_EQ(ref.height, pic.bottom - pic.top);
    TwinCapture c;
    bool same = TWINcaptureUntil(win->hwnd, &c, [&](const TwinCapture &k) {
        return Mismatches(k, ref, pic.left, pic.top) == 0;
    });
    EXPECT_TRUE(same) << Mismatches(c, ref, pic.left, pic.top) << " of " << ref.width * ref.height
                      << " pixels differ at " << pic.left << "," << pic.top;
    RECT r = {eqn.left, eqn.top, eqn.right, eqn.bottom};
    EXPECT_GT(eqn.right, eqn.left);
    // Uses the capture taken for the picture. The tolerance of 40 leaves out pixels close to the
    // background colour.
    EXPECT_GT(c.countOther(r, GetSysColor(COLOR_WINDOW), 40), 20) << "the equation's box holds no ink";
    delete win;
    TWINpumpPending();
    delete g;
}

TEST(TextWindowInline, VectorPicturesHoldInk)
{
    std::string cgm = TESTjoin(CGM_PEER_DIR, "shapes.bin.cgm");
    // Checked first, so that a fixture that was not built is reported as such and not as a picture
    // without ink.
    ASSERT_FALSE(TESTreadFile(cgm).empty()) << "plotutils' metafile is missing: " << cgm;
    FmtFixture f("tvwinlcgm");
    ASSERT_TRUE(f.book("<DOC><P>A drawing follows</><V></><P>after it</></>"));
    ASSERT_TRUE(f.sheet("<style name=P><break-before>line</break-before><font-size>11</font-size></style>"
                        "<style name=V><break-before>line</break-before><inline>vector filename='" + cgm +
                        "'</inline></style>"));
    Pg *g = nullptr;
    TvWindow *win = ShowBook(f, "SvnixTvCgm", 500, &g);
    ASSERT_NE(nullptr, win);
    std::vector<DisplayBox> boxes;
    ASSERT_TRUE(TWINpumpUntil([&] { return (boxes = InlineBoxes(win->view)).size() == 1; }))
        << boxes.size() << " object boxes";
    const DisplayBox &box = boxes[0];
    EXPECT_GT(box.right, box.left);
    // A height above 20 pixels rules out a box that has collapsed to about a line of text.
    EXPECT_GT(box.bottom - box.top, 20);
    RECT r = {box.left, box.top, box.right, box.bottom};
    TwinCapture c;
    bool inked = TWINcaptureUntil(win->hwnd, &c, [&](const TwinCapture &k) {
        // The ink is awaited in repeated captures, since a box in the layout does not yet mean
        // that its drawing is on the screen.
        return k.countOther(r, GetSysColor(COLOR_WINDOW), 40) > 200;
    });
    EXPECT_TRUE(inked) << c.countOther(r, GetSysColor(COLOR_WINDOW), 40)
                       << " pixels of ink in the picture's box " << box.left << "," << box.top << " "
                       << box.right << "," << box.bottom;
    // The window is deleted and its remaining messages are pumped while the Pg still exists.
    delete win;
    TWINpumpPending();
    delete g;
}

} // namespace
