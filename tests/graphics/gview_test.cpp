// Graphic view base: scroll-bar decisions for raster and vector views, the
// preferred and view sizes, and the default size read from the INI file.
#include "graphics/gview.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/testenv.h"

namespace {

// A window whose client rectangle and window rectangle are set by the test;
// a bar is shown when its page does not cover its extent, as the scrolling
// view does.
struct FakeWindow : GraphicHost {
    // Window and client start equal, so no room is taken by a bar until a test makes the client
    // smaller.
    int32_t windowWidth = 300, windowHeight = 200, clientWidth = 300, clientHeight = 200;
    struct Bar {
        int axis;
        int32_t position, page, extent, line;
    };
    // Requests in the order they came, kept whether or not the bar is shown, so that a test can
    // check their number, order and values.
    std::vector<Bar> bars;
    void windowSize(int32_t *w, int32_t *h) override { *w = windowWidth, *h = windowHeight; }
    void clientSize(int32_t *w, int32_t *h) override { *w = clientWidth, *h = clientHeight; }
    bool setBar(int axis, int32_t position, int32_t page, int32_t extent, int32_t line) override
    {
        bars.push_back({axis, position, page, extent, line});
        // A page equal to the extent needs no bar. Zero extents and the -1 that stands for a kept
        // value also answer false.
        return extent > 0 && page >= 0 && page < extent;
    }
};

// A view whose displayed picture has a fixed size.
struct PictureView : GraphicView {
    int32_t pictureWidth, pictureHeight;
    // Both bars are 16 thick. The cases count on it: 284 is 300 - 16 and 184 is 200 - 16.
    PictureView(GraphicKind kind, GraphicHost *host, int32_t w, int32_t h)
        : GraphicView(kind, host, 16, 16), pictureWidth(w), pictureHeight(h)
    {
    }
    void getSizeLimits(int32_t *minWidth, int32_t *minHeight, int32_t *maxWidth, int32_t *maxHeight) override
    {
        // Each limit is written only if its pointer is given, so a caller may ask for some of
        // them.
        if (minWidth) *minWidth = 0;
        if (minHeight) *minHeight = 0;
        if (maxWidth) *maxWidth = pictureWidth;
        if (maxHeight) *maxHeight = pictureHeight;
    }
};

TEST(GraphicViewScroll, OneAxisCountsTheOtherBarsRoom)
{
    struct Case {
        const char *what;
        GraphicKind kind;
        int axis;
        int32_t clientWidth, clientHeight; // stored size is 300 x 200
        int32_t pictureHeight;             // the raster picture's height (width 400)
        int32_t page, extent;
        // The page that must reach the window, which may differ from the one passed in. With the
        // client 16 below the stored width, 390 + 16 covers the extent of 400: the page becomes
        // 400 and the bar goes. If the picture's height needs the other bar, that room is not to
        // be had, and the page is 400 - 16 = 384.
        int32_t expectPage;
        bool shown;
    } cases[] = {
        {"raster page covers extent, no allowance", GRAPHIC_RASTER, 1, 300, 200, 100, 400, 400, 400, false},
        {"raster page short of extent", GRAPHIC_RASTER, 1, 300, 200, 100, 300, 400, 300, true},
        {"raster allowance closes the gap, other bar needed", GRAPHIC_RASTER, 1, 284, 200, 500, 390, 400, 384, true},
        {"raster allowance closes the gap, other bar not needed", GRAPHIC_RASTER, 1, 284, 200, 100, 390, 400, 400,
         false},
        {"raster vertical axis uses the bar width", GRAPHIC_RASTER, 2, 300, 184, 100, 190, 200, 184, true},
        {"vector page fills the client", GRAPHIC_VECTOR, 1, 300, 200, 0, 300, 300, 300, false},
        {"vector page short of the client", GRAPHIC_VECTOR, 1, 300, 200, 0, 280, 300, 280, true},
        {"vector allowance makes it fit", GRAPHIC_VECTOR, 1, 284, 200, 0, 290, 300, 300, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FakeWindow w;
        w.clientWidth = c.clientWidth;
        w.clientHeight = c.clientHeight;
        // The width of 400 is more than the window's 300, so in the vertical raster case the
        // horizontal bar is needed as well.
        PictureView view(c.kind, &w, 400, c.pictureHeight);
        view.setStoredSize(300, 200);
        bool shown = view.setScroll(c.axis, 5, c.page, c.extent, 1);
        // One call only: setting one axis must not touch the other. The assertion also guards the
        // indexing below.
        ASSERT_EQ(w.bars.size(), 1u);
        EXPECT_EQ(w.bars[0].page, c.expectPage);
        EXPECT_EQ(w.bars[0].position, 5);
        EXPECT_EQ(w.bars[0].extent, c.extent);
        EXPECT_EQ(shown, c.shown);
        // Axis 1 is the horizontal bar and axis 2 the vertical one; the view has to remember what
        // the window answered.
        EXPECT_EQ(c.axis == 1 ? view.hbarShown : view.vbarShown, c.shown);
    }
}

TEST(GraphicViewScroll, KeptExtentIsNotDecided)
{
    FakeWindow w;
    PictureView view(GRAPHIC_RASTER, &w, 400, 300);
    // -1 for page and extent means that they are kept. They must reach the window as they are,
    // with no allowance added or cut.
    view.setScroll(1, 40, -1, -1, -1);
    ASSERT_EQ(w.bars.size(), 1u);
    EXPECT_EQ(w.bars[0].page, -1);
    EXPECT_EQ(w.bars[0].extent, -1);
}

TEST(GraphicViewScroll, VectorViewDecidesBothBarsTogether)
{
    struct Case {
        const char *what;
        int32_t clientWidth, clientHeight; // stored size is 300 x 200
        int32_t hpage, hextent, vpage, vextent;
        // Pages larger than their extent are expected cut down to it: in the first row the
        // vertical page of 200 becomes 100. In the tall picture's row the horizontal page of 300
        // already covers its extent of 300, so that bar stays away although the vertical one is
        // shown.
        int32_t expectHpage, expectVpage;
        bool hShown, vShown;
    } cases[] = {
        {"wide picture: only the horizontal bar", 300, 200, 300, 600, 200, 100, 300, 100, true, false},
        {"picture fits both ways", 300, 200, 300, 300, 200, 200, 300, 200, false, false},
        // W = 100 x 284 / 95 = 298 fits 300, but not once the vertical bar takes 16.
        {"vertical bar takes the room the width needed", 284, 200, 95, 100, 200, 1000, 95, 200, true, true},
        {"tall picture: only the vertical bar", 300, 200, 300, 300, 100, 400, 300, 100, false, true},
        {"zero extents are left alone", 300, 200, 0, 0, 0, 0, 0, 0, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FakeWindow w;
        w.clientWidth = c.clientWidth;
        w.clientHeight = c.clientHeight;
        PictureView view(GRAPHIC_VECTOR, &w, 0, 0);
        view.setStoredSize(300, 200);
        // Positions 1 and 3 and line steps 2 and 4 only fill the call; the checks below are on
        // axis, page and bar state.
        EXPECT_EQ(view.setScrolls(1, c.hpage, c.hextent, 2, 3, c.vpage, c.vextent, 4), 0);
        ASSERT_EQ(w.bars.size(), 2u);
        EXPECT_EQ(w.bars[0].axis, 1);
        EXPECT_EQ(w.bars[0].page, c.expectHpage);
        EXPECT_EQ(w.bars[1].axis, 2);
        EXPECT_EQ(w.bars[1].page, c.expectVpage);
        EXPECT_EQ(view.hbarShown, c.hShown);
        EXPECT_EQ(view.vbarShown, c.vShown);
    }
}

TEST(GraphicViewScroll, RasterViewSetsEachAxisInTurn)
{
    FakeWindow w;
    PictureView view(GRAPHIC_RASTER, &w, 400, 300);
    view.setStoredSize(300, 200);
    // The client has the stored size, so no allowance applies: 300 of 400 and 200 of 300 both fall
    // short and both bars show.
    view.setScrolls(0, 300, 400, 1, 0, 200, 300, 1);
    ASSERT_EQ(w.bars.size(), 2u);
    EXPECT_EQ(w.bars[0].axis, 1);
    EXPECT_EQ(w.bars[1].axis, 2);
    EXPECT_TRUE(view.hbarShown);
    EXPECT_TRUE(view.vbarShown);
}

TEST(GraphicViewSizes, PreferredViewAndDefaultSizes)
{
    FakeWindow w;
    PictureView raster(GRAPHIC_RASTER, &w, 400, 300);
    int32_t pw, ph;
    // With no default size set, a raster view prefers its picture's size. Once a default is set it
    // wins, as the 640 below shows.
    raster.getPreferredSize(&pw, &ph);
    EXPECT_EQ(pw, 400);
    EXPECT_EQ(ph, 300);
    raster.setDefaultSize(640, -1);
    raster.setDefaultSize(100, 480); // the width is kept, the height was not above 0
    EXPECT_EQ(raster.defaultWidth, 640);
    EXPECT_EQ(raster.defaultHeight, 480);
    raster.getPreferredSize(&pw, nullptr);
    EXPECT_EQ(pw, 640);

    PictureView vector(GRAPHIC_VECTOR, &w, 400, 300);
    // A vector view without a default size has no preference and answers -1, although its limits
    // are 400 x 300.
    vector.getPreferredSize(&pw, &ph);
    EXPECT_EQ(pw, -1);
    EXPECT_EQ(ph, -1);

    // Only the vertical bar is marked as shown, so the view loses width and keeps the full height
    // of 200.
    raster.vbarShown = true;
    raster.getViewSize(&pw, &ph);
    EXPECT_EQ(pw, 300 - 16);
    EXPECT_EQ(ph, 200);
    w.windowWidth = 10; // narrower than the bar: not made negative
    // 10 - 16 would be -6, so the bar's room is not taken off.
    raster.getViewSize(&pw, nullptr);
    EXPECT_EQ(pw, 10);

    // The other bar: raster views whose window is smaller than the picture.
    w.windowWidth = 300;
    EXPECT_TRUE(raster.otherBarNeeded(1));  // height 200 < 300
    EXPECT_TRUE(raster.otherBarNeeded(2));  // width 300 < 400
    raster.pictureHeight = 150;
    // The height of 150 now fits the window's 200, so the horizontal axis no longer has to reckon
    // with a vertical bar.
    EXPECT_FALSE(raster.otherBarNeeded(1));
    // False although 400 x 300 is larger than the window: the picture's size counts for raster
    // views only.
    EXPECT_FALSE(vector.otherBarNeeded(2));
}

TEST(GraphicViewSizes, BaseAnswersNoLimits)
{
    GraphicView view(GRAPHIC_RASTER, nullptr, 16, 16);
    int32_t a = 0, b = 0, c = 0, d = 0;
    view.getSizeLimits(&a, &b, &c, &d);
    // The variables start at 0, so -4 shows that the base wrote to them: -1 for each of the four
    // limits.
    EXPECT_EQ(a + b + c + d, -4);
    view.getSizeLimits(nullptr, nullptr, nullptr, nullptr);
    view.getViewSize(&a, &b); // no window: the empty size
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 0);
}

TEST(GraphicViewDefaults, LastWindowSizeComesFromTheIniFile)
{
    std::string dir = TESTscratchDir("gview");
    std::string ini = TESTjoin(dir, "test.ini");
    // The third and fourth numbers of a placement are the width and height. The vector line is one
    // number short on purpose.
    ASSERT_TRUE(TESTwriteFile(ini, "[Svnix]\r\nraster=10 20 640 480\r\nvector=1 2 3\r\n"));
    struct Case {
        GraphicKind kind;
        // 0 means that the caller gives no size on that axis. Each axis is filled on its own: 300
        // x 0 takes only the height from the file and gives 300 x 480.
        int32_t width, height;
        int32_t expectWidth, expectHeight;
        const char *key;
    } cases[] = {
        {GRAPHIC_RASTER, 0, 0, 640, 480, "raster"},
        {GRAPHIC_RASTER, 300, 0, 300, 480, "raster"},
        {GRAPHIC_RASTER, 0, 200, 640, 200, "raster"},
        {GRAPHIC_VECTOR, 0, 0, -1, -1, "vector"}, // three numbers are not a placement
        {GRAPHIC_VECTOR, 50, 60, 50, 60, "vector"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key + std::to_string(c.width) + "x" + std::to_string(c.height));
        GraphicView view(c.kind, nullptr, 16, 16);
        // The result is 0 even for the vector line that cannot be used; the default size then
        // stays at -1 unless the caller gave one.
        EXPECT_EQ(view.loadDefaults(ini.c_str(), "Svnix", c.width, c.height), 0);
        EXPECT_EQ(view.defaultWidth, c.expectWidth);
        EXPECT_EQ(view.defaultHeight, c.expectHeight);
        // The key follows from the kind of view and is set whether or not the file held a usable
        // placement.
        EXPECT_STREQ(view.placementKey, c.key);
    }
}

} // namespace
