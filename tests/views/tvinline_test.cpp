// Inline objects of the text view over a recording display: one cached object
// per distinct property, the cache limit with and without a palette owner,
// pictures drawn from an offset into them, text files that record no boxes,
// equations held to the line spacing, the palette hand-over on an 8-bit
// display and file names that are refused.
#include "views/tvinline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/tree.h"
#include "graphics/eqn.h"
#include "graphics/img.h"
#include "graphics/rview.h"
#include "tests/bookstore/booktest.h"
#include "tests/support/testenv.h"
#include "tests/views/fmttest.h"
#include "tests/views/tvfake.h"

namespace {

struct FakeImage : RasterImageSurface {
    void setVirtualSize(int32_t, int32_t) override {}
};

// Records what the objects draw: image copies, palette changes, glyphs.
class RecordingInline : public InlineDisplay, public RasterDisplay, public EquationSurface, public EquationFonts {
public:
    RasterDisplay *rasterDisplay() override { return this; }
    EquationSurface *beginEquation() override { return this; }
    EquationFonts *equationFonts() override { return this; }
    int depth() override { return bits; }
    // Raster display.
    void copy(RasterImageSurface *, int32_t, int32_t, int32_t w, int32_t h, int32_t dx, int32_t dy) override
    {
        calls.push_back("copy " + std::to_string(dx) + " " + std::to_string(dy) + " " + std::to_string(w) + " " +
                        std::to_string(h));
    }
    void stretch(RasterImageSurface *, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                 int32_t) override
    {
    }
    void focusRect(int32_t, int32_t, int32_t, int32_t) override {}
    void invalidate() override {}
    void refreshColors() override {}
    RasterImageSurface *makeImageSurface(ImageBuffer *image) override
    {
        IMGfree(image);
        loads++;
        return new FakeImage;
    }
    bool usePalette(bool flag, bool repaint) override
    {
        calls.push_back(std::string("palette ") + (flag ? "on" : "off") + (repaint ? " repaint" : ""));
        return true;
    }
    // Equation surface and fonts: every face is as high as its size, 5 wide.
    void setFont(intptr_t) override {}
    void setThinLines() override {}
    void setOpaque(bool) override {}
    void glyph(int32_t x, int32_t y, uint8_t) override { glyphs.push_back({x, y}); }
    void line(int32_t, int32_t, int32_t, int32_t) override { rules++; }
    void fillRect(int32_t, int32_t, int32_t, int32_t) override { rules++; }
    void drawRect(int32_t, int32_t, int32_t, int32_t) override {}
    intptr_t getFont(const char *, int32_t points) override { return points; }
    int32_t defaultSize() override { return 10; }
    int32_t charHeight(intptr_t font) override { return (int32_t)font; }
    double advance(intptr_t, uint8_t) override { return 5; }

    std::vector<std::string> of(const std::string &prefix) const
    {
        std::vector<std::string> r;
        for (const std::string &c : calls)
            if (c.rfind(prefix, 0) == 0) r.push_back(c);
        return r;
    }
    std::vector<std::string> calls;
    std::vector<std::pair<int32_t, int32_t>> glyphs;
    int rules = 0;
    int loads = 0;
    int bits = 24;
};

std::vector<DisplayBox> Boxes(TextView &v, int kind)
{
    std::vector<DisplayBox> r;
    void *d;
    if (TREEfirst(v.list->document, nullptr))
        while (TREEnext(v.list->document, &d))
            if (((DisplayBox *)d)->kind == kind) r.push_back(*(DisplayBox *)d);
    return r;
}

// A book of n figures and paragraphs, and pictures fig1 .. fig12 (grey
// 8-bit, 40 wide and 10 * i high) in its folder.
struct InlineFixture {
    explicit InlineFixture(const char *name) : f(name) {}
    bool pictures()
    {
        for (int i = 1; i <= 12; i++) {
            int32_t h = 10 * i;
            std::string path = TESTjoin(f.dir, "fig" + std::to_string(i) + ".pgm");
            if (!TESTwriteFile(path, "P5\n40 " + std::to_string(h) + "\n255\n" + std::string((size_t)(40 * h), 'x')))
                return false;
        }
        return true;
    }
    std::string args(int i) const { return "filename='" + TESTjoin(f.dir, "fig" + std::to_string(i) + ".pgm") + "'"; }
    FmtFixture f;
};

struct InlineView {
    explicit InlineView(FmtFixture &f) : v(&surface, &host, 0), objects(&display)
    {
        v.setBook(f.bk, 1, f.sty);
        v.setInlineObjects(&objects);
        host.width = 400, host.height = 300;
        v.onSize(host.width, host.height);
    }
    void paint() { v.onPaint(0, 0, host.width, host.height, false); }
    // Places a raster at a pen; the pen y after it.
    int32_t raster(const std::string &args, Eid e, int32_t y, int32_t offset = 0, uint32_t flags = 0)
    {
        int32_t x = 25, bottom = y;
        objects.placeInlineObject(&v, "raster", args.c_str(), e, 200, &x, &y, &bottom, BOX_INLINE, offset, flags);
        return y;
    }
    RecordingSurface surface;
    FakeHost host;
    TextView v;
    RecordingInline display;
    TextInlineObjects objects;
};

TEST(TvInline, IdenticalPropertiesShareOneObjectAndTheOldestGoes)
{
    InlineFixture x("tvinlcache");
    ASSERT_TRUE(x.pictures());
    ASSERT_TRUE(x.f.book("<DOC><P>a</></>"));
    ASSERT_TRUE(x.f.sheet(""));
    InlineView w(x.f);
    EXPECT_EQ(10, w.raster(x.args(1), 2, 0));
    EXPECT_EQ(110, w.raster(x.args(1), 2, 100)); // the same arguments: the cached object
    EXPECT_EQ(1, w.display.loads);
    for (int i = 2; i <= 5; i++) w.raster(x.args(i), 2, 0);
    EXPECT_EQ(5, w.display.loads);
    ASSERT_EQ(4u, w.objects.cache.size());
    // The fifth picture pushed the oldest out; the newest is at the head.
    EXPECT_EQ("raster " + x.args(5), w.objects.cache.front().key);
    for (const InlineItem &item : w.objects.cache) EXPECT_NE("raster " + x.args(1), item.key);
    w.raster(x.args(1), 2, 0);
    EXPECT_EQ(6, w.display.loads); // loaded again
    // Pictures are released with a size change.
    w.v.onSize(380, 300);
    EXPECT_TRUE(w.objects.cache.empty());
}

TEST(TvInline, AnOldestPaletteOwnerStaysAndTheCacheStillKeepsFour)
{
    InlineFixture x("tvinlowner");
    ASSERT_TRUE(x.pictures());
    ASSERT_TRUE(x.f.book("<DOC><P>a</></>"));
    ASSERT_TRUE(x.f.sheet(""));
    InlineView w(x.f);
    w.display.bits = 8;
    w.raster(x.args(1), 2, 0); // the first 8-bit picture owns the palette
    ASSERT_NE(nullptr, w.objects.paletteOwner);
    ASSERT_EQ(8, w.objects.paletteOwner->imageDepth);
    RasterView *owner = w.objects.paletteOwner;
    for (int i = 2; i <= 11; i++) w.raster(x.args(i), 2, 50 + i);
    EXPECT_EQ(owner, w.objects.paletteOwner);
    EXPECT_EQ(5u, w.objects.cache.size()); // 4 besides the owner
    EXPECT_EQ(owner, w.objects.cache.back().raster);
    EXPECT_EQ(1u, w.display.of("palette on").size());
}

TEST(TvInline, APictureDrawsFromItsOffsetAndRecordsItsBox)
{
    InlineFixture x("tvinloffset");
    ASSERT_TRUE(x.pictures());
    ASSERT_TRUE(x.f.book("<DOC><P>a</></>"));
    ASSERT_TRUE(x.f.sheet(""));
    InlineView w(x.f);
    EXPECT_EQ(120 - 200 + 10, w.raster(x.args(12), 2, 10, 200));
    EXPECT_EQ((std::vector<std::string>{"copy 25 -190 40 120"}), w.display.of("copy"));
    std::vector<DisplayBox> boxes = Boxes(w.v, BOX_INLINE);
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ(200, boxes[0].offset);
    EXPECT_EQ(10, boxes[0].top);
    EXPECT_EQ(225, boxes[0].right); // pen x past the available width
    // Measuring draws and records nothing, but moves the pen alike.
    w.display.calls.clear();
    EXPECT_EQ(130, w.raster(x.args(12), 2, 10, 0, FMT_MEASURE));
    EXPECT_TRUE(w.display.of("copy").empty());
    EXPECT_EQ(1u, Boxes(w.v, BOX_INLINE).size());
}

TEST(TvInline, RefusedNamesAndMissingFilesShowNothing)
{
    InlineFixture x("tvinlrefuse");
    ASSERT_TRUE(x.f.book("<DOC><P>a</></>"));
    ASSERT_TRUE(x.f.sheet(""));
    InlineView w(x.f);
    BookTestReports reports;
    for (const char *args : {"filename='\\\\host\\share\\x.pgm'", "filename='..\\..\\x.pgm'",
                             "filename='\\\\?\\C:\\x.pgm'", "filename=missing.pgm"})
        EXPECT_EQ(40, w.raster(args, 2, 40)) << args;
    EXPECT_EQ(4, std::count(reports.numbers.begin(), reports.numbers.end(), (int)TVINL_ERR_FILE));
    EXPECT_TRUE(Boxes(w.v, BOX_INLINE).empty());
    EXPECT_TRUE(w.objects.cache.empty());
    // A vector picture whose metafile is missing shows nothing.
    int32_t px = 25, py = 40, lb = 40;
    w.objects.placeInlineObject(&w.v, "vector", "filename=a.cgm", 2, 200, &px, &py, &lb, BOX_INLINE, 0, 0);
    EXPECT_EQ(40, py);
    EXPECT_EQ(25, px);
}

TEST(TvInline, TextFilesDrawButRecordNoBoxes)
{
    InlineFixture x("tvinltext");
    std::string path = TESTjoin(x.f.dir, "notes.txt");
    ASSERT_TRUE(TESTwriteFile(path, "alpha beta"));
    ASSERT_TRUE(x.f.book("<DOC><P>head</><T></></>"));
    ASSERT_TRUE(x.f.sheet("<style name=P><break-before>line</break-before></style>"
                          "<style name=T><break-before>line</break-before><inline>text filename='" + path +
                          "'</inline></style>"));
    InlineView w(x.f);
    w.paint();
    std::vector<std::string> texts = w.surface.of("text");
    bool drawn = false;
    for (const std::string &t : texts) drawn |= t.find("alpha") != std::string::npos;
    EXPECT_TRUE(drawn);
    for (const DisplayBox &b : Boxes(w.v, BOX_TEXT)) EXPECT_NE(x.f.find("T"), b.element);
    std::vector<DisplayBox> objects = Boxes(w.v, BOX_INLINE);
    ASSERT_EQ(1u, objects.size());
    EXPECT_EQ(x.f.find("T"), objects[0].element);
    EXPECT_GT(objects[0].bottom, objects[0].top);
}

TEST(TvInline, AnEquationInTheLineKeepsToTheLineSpacing)
{
    InlineFixture x("tvinleqn");
    std::string dvi = TESTsourcePath("tests/graphics/data/dvi/formula.dvi");
    ASSERT_TRUE(x.f.book("<DOC><P>text <E></></><Q></></>"));
    ASSERT_TRUE(x.f.sheet("<style name=P><break-before>line</break-before><line-spacing>14</line-spacing></style>"
                          "<style name=E><line-spacing>14</line-spacing><font-size>24</font-size>"
                          "<inline>equation filename='" + dvi + "'</inline></style>"
                          "<style name=Q><break-before>line</break-before><font-size>24</font-size>"
                          "<inline>equation filename='" + dvi + "'</inline></style>"));
    InlineView w(x.f);
    w.paint();
    std::vector<DisplayBox> boxes = Boxes(w.v, BOX_INLINE);
    ASSERT_EQ(2u, boxes.size());
    // In the line the line spacing is the equation's baseline (its depth
    // hangs below); with a line break before there is no limit.
    DviEquation alone(96 / 72.27, &w.display);
    ASSERT_EQ(0, alone.loadFile(dvi.c_str()));
    int32_t width = 0, limited = 14, free = 0;
    alone.draw(nullptr, 24, 0, 0, &width, &limited);
    width = boxes[1].right - boxes[1].left; // the room of the band, which it fills
    alone.draw(nullptr, 24, 0, 0, &width, &free);
    EXPECT_NE(limited, free);
    EXPECT_EQ(limited, boxes[0].bottom - boxes[0].top);
    EXPECT_EQ(free, boxes[1].bottom - boxes[1].top);
    EXPECT_FALSE(w.display.glyphs.empty());
    EXPECT_EQ(1u, w.objects.cache.size()); // one equation, shared
}

TEST(TvInline, TheTopmostPictureOwnsThePaletteAndHandsItOn)
{
    InlineFixture x("tvinlpal");
    ASSERT_TRUE(x.pictures());
    ASSERT_TRUE(x.f.book("<DOC><A></><B></></>"));
    ASSERT_TRUE(x.f.sheet("<style name=A><break-before>line</break-before><inline>raster " + x.args(2) +
                          "</inline></style><style name=B><break-before>line</break-before><inline>raster " +
                          x.args(3) + "</inline></style>"));
    InlineView w(x.f);
    w.display.bits = 8;
    Eid a = x.f.find("A"), b = x.f.find("B");
    // B placed first owns the palette; A above its box takes it over.
    w.raster(x.args(3), b, 100);
    RasterView *bView = w.objects.paletteOwner;
    ASSERT_NE(nullptr, bView);
    w.raster(x.args(2), a, 0);
    RasterView *aView = w.objects.paletteOwner;
    EXPECT_NE(bView, aView);
    EXPECT_EQ((std::vector<std::string>{"palette on", "palette off repaint", "palette on"}), w.display.of("palette"));
    // A busy hand-over draws only the owner.
    w.display.calls.clear();
    w.objects.busy = true;
    w.raster(x.args(3), b, 100);
    w.raster(x.args(2), a, 0);
    w.objects.busy = false;
    EXPECT_EQ((std::vector<std::string>{"copy 25 0 40 20"}), w.display.of("copy"));
    // A's box goes: B, below it, becomes the owner.
    w.display.calls.clear();
    std::vector<DisplayBox> boxes = Boxes(w.v, BOX_INLINE);
    DisplayBox *aBox = nullptr;
    void *d;
    if (TREEfirst(w.v.list->document, nullptr))
        while (TREEnext(w.v.list->document, &d))
            if (((DisplayBox *)d)->kind == BOX_INLINE && ((DisplayBox *)d)->element == a && !aBox)
                aBox = (DisplayBox *)d;
    ASSERT_NE(nullptr, aBox);
    w.v.removeBox(aBox);
    EXPECT_EQ(bView, w.objects.paletteOwner);
    EXPECT_EQ((std::vector<std::string>{"palette off repaint", "palette on repaint"}), w.display.of("palette"));
}

} // namespace
