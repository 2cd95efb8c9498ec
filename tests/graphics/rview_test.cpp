// Raster view logic: zoom limits, zooming to a region, panning by pages,
// the rubber band and its events, detail views marked in their source (and
// outliving it), inline drawing and shrinking, loading.
#include "graphics/rview.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "graphics/img.h"
#include "tests/support/testenv.h"

namespace {

// Stands in for the window around a view. The window and its client area report the same size, as
// if there were no frame, and bar updates are kept in call order so that a test can check what the
// view last told each axis. Tests that resize change clientWidth or clientHeight here as well as
// the view's own size.
struct FakeWindow : GraphicHost {
    int32_t clientWidth = 400, clientHeight = 200;
    struct Bar {
        int axis;
        int32_t position, page, extent;
    };
    std::vector<Bar> bars;
    void windowSize(int32_t *w, int32_t *h) override { *w = clientWidth, *h = clientHeight; }
    void clientSize(int32_t *w, int32_t *h) override { *w = clientWidth, *h = clientHeight; }
    bool setBar(int axis, int32_t position, int32_t page, int32_t extent, int32_t) override
    {
        // The answer is true only when the page is smaller than the extent, that is, when there is
        // something to scroll. A picture of 400 in a view of 400 gives false.
        bars.push_back({axis, position, page, extent});
        return page < extent;
    }
    Bar last(int axis) const
    {
        // The search runs from the newest entry backwards because one action may set the same bar
        // several times and only the final state counts. An axis that was never set gives -9,
        // which no test expects, so a missing update fails the comparison.
        for (auto it = bars.rbegin(); it != bars.rend(); ++it)
            if (it->axis == axis) return *it;
        return {axis, -9, -9, -9};
    }
};

// Keeps the last virtual size it was given. A size still at 0 tells a test that setVirtualSize was
// not called since the last reset.
struct FakeImage : RasterImageSurface {
    int32_t virtualWidth = 0, virtualHeight = 0;
    void setVirtualSize(int32_t w, int32_t h) override { virtualWidth = w, virtualHeight = h; }
};

using Rect = std::tuple<int32_t, int32_t, int32_t, int32_t>;

// A display that keeps the exclusive-or rectangles now visible on it: a
// rectangle drawn twice is gone, and painting the image covers them all.
struct FakeDisplay : RasterDisplay {
    std::set<Rect> highlighted;
    std::vector<std::string> calls;
    RasterImageSurface *lastImage = nullptr;
    bool refuseSurfaces = false;
    void copy(RasterImageSurface *image, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t dx, int32_t dy) override
    {
        lastImage = image;
        // Both ways of painting the image empty the set, as real pixels drawn over inverted ones
        // would. A mark found after a paint was therefore drawn after the image, not left over
        // from before.
        highlighted.clear();
        calls.push_back("copy " + join({sx, sy, w, h, dx, dy}));
    }
    void stretch(RasterImageSurface *image, int32_t sx, int32_t sy, int32_t sw, int32_t sh, int32_t dx, int32_t dy,
                 int32_t dw, int32_t dh) override
    {
        lastImage = image;
        highlighted.clear();
        calls.push_back("stretch " + join({sx, sy, sw, sh, dx, dy, dw, dh}));
    }
    void focusRect(int32_t x, int32_t y, int32_t w, int32_t h) override
    {
        Rect r{x, y, w, h};
        // The second drawing of a rectangle removes it only when all four numbers match the first.
        // A view that erases with changed coordinates leaves the old rectangle behind and adds
        // another, so the set holds two where a test expects one or none.
        if (!highlighted.erase(r)) highlighted.insert(r);
    }
    void invalidate() override { calls.push_back("invalidate"); }
    void refreshColors() override { calls.push_back("colors"); }
    RasterImageSurface *makeImageSurface(ImageBuffer *image) override
    {
        // The image belongs to this call even when the surface is then refused, so the view must
        // not free or use it afterwards. On success the caller receives a new surface and owns it.
        IMGfree(image);
        return refuseSurfaces ? nullptr : new FakeImage;
    }
    bool usePalette(bool flag, bool repaint) override
    {
        calls.push_back(std::string("palette ") + (flag ? "1" : "0") + (repaint ? " repaint" : ""));
        return true;
    }
    static std::string join(std::initializer_list<int32_t> values)
    {
        std::string s;
        for (int32_t v : values) s += (s.empty() ? "" : " ") + std::to_string(v);
        return s;
    }
};

// One notification as the view sent it: the event and its four values. The comparison lets the
// tests check a whole notification at once.
struct Told {
    int32_t event, a, b, c, d;
    bool operator==(const Told &o) const
    {
        return event == o.event && a == o.a && b == o.b && c == o.c && d == o.d;
    }
};
// Shared by all tests here and not emptied between them, so a test that counts notifications
// clears it right before the action it checks.
std::vector<Told> told;
void tell(RasterView *, int32_t event, int32_t a, int32_t b, int32_t c, int32_t d)
{
    told.push_back({event, a, b, c, d});
}

// A preference reader that switches on the proportional band alone; every other name gets 0.
int32_t proportional(const char *name)
{
    return std::string(name) == "restrictRubberRect" ? 1 : 0;
}

// A window view of a picture of the given size.
struct Fixture {
    FakeWindow window;
    FakeDisplay display;
    // Declared after the window and the display because it keeps pointers to both. Members are
    // destroyed in reverse order, so the view goes first and can still reach them while it cleans
    // up.
    RasterView view;
    Fixture(int32_t width, int32_t height, RasterNotify notify = tell) : view(&window, &display, notify, 16, 16)
    {
        told.clear();
        view.setImage(std::make_shared<FakeImage>(), width, height, 24);
        // Cleared again so that anything reported while the picture is set does not count in the
        // test.
        told.clear();
    }
};

TEST(RasterViewZoom, StepsStopAtTheLimits)
{
    Fixture f(400, 200);
    // The zoom goes 1, 2, 4, 8, 16, and the fifth call changes nothing. It still sends a
    // notification, which is why 1600 stands twice in the expected list.
    for (int i = 0; i < 5; i++) f.view.zoomBy(2.0);
    EXPECT_EQ(f.view.zoom, 16.0); // the fourth step starts at 8, below 10
    std::vector<int32_t> percent;
    for (const Told &t : told) {
        EXPECT_EQ(t.event, RVIEW_EVENT_ZOOM);
        EXPECT_EQ(t.b, 1000);
        percent.push_back(t.a);
    }
    EXPECT_EQ(percent, (std::vector<int32_t>{200, 400, 800, 1600, 1600}));
    // Eight halvings lead from 16 to 0.0625; the last two calls must leave it there. The limit is
    // tested before a step and not after it, so the zoom may end one step beyond the limit at
    // either end.
    for (int i = 0; i < 10; i++) f.view.zoomBy(0.5);
    EXPECT_EQ(f.view.zoom, 0.0625); // 0.125 is still above 0.1
    // The bars follow: extent is the zoomed picture, page the view.
    f.view.resetZoom();
    f.view.zoomBy(2.0);
    EXPECT_EQ(f.window.last(1).extent, 800);
    EXPECT_EQ(f.window.last(1).page, 400);
    EXPECT_EQ(f.window.last(2).extent, 400);
    int32_t maxWidth, maxHeight;
    // The largest useful size is the picture times the zoom, here 400 x 200 times 2. Results the
    // caller does not want may be passed as null.
    f.view.getSizeLimits(nullptr, nullptr, &maxWidth, &maxHeight);
    EXPECT_EQ(maxWidth, 800);
    EXPECT_EQ(maxHeight, 400);
}

// Uses sizes that a 16-bit value would spoil: 70000 at zoom 2 is 140000, which would wrap to 8928,
// and a view width of 50000 would turn negative as a signed value.
TEST(RasterViewZoom, SizesAreNotCutToSixteenBits)
{
    Fixture f(70000, 300);
    f.window.clientWidth = 50000;
    f.view.onSize(50000, 200);
    f.view.zoomBy(2.0);
    int32_t maxWidth;
    f.view.getSizeLimits(nullptr, nullptr, &maxWidth, nullptr);
    EXPECT_EQ(maxWidth, 140000);
    EXPECT_EQ(f.view.viewWidth, 50000);
    EXPECT_EQ(f.window.last(1).extent, 140000);
}

// The zoom of an accepted region is the smaller of the two ratios between view and region, so that
// the whole region stays visible. For 200 x 20 in a view of 400 x 200 the ratios are 2 and 10,
// which gives 2. A refused region must leave both zoom and origin as they were.
TEST(RasterViewZoom, RegionsThatCannotBeZoomedAreRefused)
{
    struct Case {
        const char *what;
        int32_t x, y, w, h;
        bool zoomed;
        double zoom;
        int32_t originX, originY;
    } cases[] = {
        {"8 pixels wide", 10, 10, 8, 50, false, 1.0, 0, 0},
        {"9 pixels high", 10, 10, 50, 9, false, 1.0, 0, 0},
        {"right of the view", 450, 10, 50, 50, false, 1.0, 0, 0},
        {"a quarter", 100, 50, 100, 50, true, 4.0, 100, 50},
        {"wide region: the height limits", 0, 0, 200, 20, true, 2.0, 0, 0},
        {"starting left of the view is shortened", -50, 0, 150, 100, true, 2.0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f(400, 200);
        EXPECT_EQ(f.view.zoomToRegion(c.x, c.y, c.w, c.h), c.zoomed);
        EXPECT_EQ(f.view.zoom, c.zoom);
        EXPECT_EQ(f.view.originX, c.originX);
        EXPECT_EQ(f.view.originY, c.originY);
    }
    // A view wider than the picture: a region starting right of the image.
    Fixture wide(100, 200);
    wide.window.clientWidth = 400;
    // With the view set to 400, the start at 150 lies inside the view but beyond the picture's 100
    // columns, so it is the picture's edge that has to refuse the region.
    wide.view.viewWidth = 400;
    EXPECT_FALSE(wide.view.zoomToRegion(150, 10, 50, 50));
    // At the zoom limit nothing more.
    Fixture most(400, 200);
    // The same kind of region is large enough to be accepted at zoom 1, so the refusal comes from
    // the zoom alone.
    most.view.zoom = 10.0;
    EXPECT_FALSE(most.view.zoomToRegion(10, 10, 50, 50));
}

// The picture is 400 wide and the view 100, so the origin may run from 0 to 300. The steps build
// on each other: each starts from the origin the one before left, and changing their order changes
// the expected values.
TEST(RasterViewPan, PagingKeepsThePictureInView)
{
    Fixture f(400, 200);
    f.window.clientWidth = 100;
    f.view.onSize(100, 200);
    ASSERT_EQ(f.view.viewWidth, 100);
    struct Step {
        int32_t code, position, expectOrigin;
    } steps[] = {
        {RVIEW_SCROLL_THUMB, 300, 300},
        {RVIEW_SCROLL_PAGE_FORWARD, 0, 300}, // at the end: the last page stays
        {RVIEW_SCROLL_PAGE_BACK, 0, 200},
        {RVIEW_SCROLL_LINE_BACK, 190, 190},
        {RVIEW_SCROLL_TRACK, 50, 50},
        {RVIEW_SCROLL_PAGE_BACK, 0, 0},      // not before the start
        {6, 77, 0},                          // end of scrolling: nothing
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.code);
        f.display.calls.clear();
        f.view.onScroll(GVIEW_HORIZONTAL, s.code, s.position);
        EXPECT_EQ(f.view.originX, s.expectOrigin);
        // Tracking moves the origin without a call to the display, and codes above it do nothing
        // at all. The other codes make exactly one call, even the page forward at the end that
        // leaves the origin at 300.
        bool repaint = s.code != RVIEW_SCROLL_TRACK && s.code <= RVIEW_SCROLL_TRACK;
        EXPECT_EQ(f.display.calls.size(), repaint ? 1u : 0u);
    }
    // At zoom 2 positions are device pixels, origins image pixels.
    f.view.zoomBy(2.0);
    // A page is the view's 100 device pixels, which at zoom 2 is 50 image pixels. The bar
    // therefore moves to 100 while the origin moves to 50, and the paint stretches 50 x 100 image
    // pixels over the 100 x 200 view.
    f.view.onScroll(GVIEW_HORIZONTAL, RVIEW_SCROLL_PAGE_FORWARD, 0);
    EXPECT_EQ(f.window.last(1).position, 100);
    EXPECT_EQ(f.view.originX, 50);
    f.view.paint();
    EXPECT_EQ(f.display.calls.back(), "stretch 50 0 50 100 0 0 100 200");
}

TEST(RasterViewBand, PressReportsTheImagePoint)
{
    Fixture f(400, 200);
    f.view.zoomBy(2.0);
    f.view.originX = 10;
    f.view.originY = 20;
    told.clear();
    // The view point is divided by the zoom and added to the origin: 10 + 30 / 2 = 25 across and
    // 20 + 40 / 2 = 40 down.
    f.view.onPress(30, 40);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], (Told{RVIEW_EVENT_PRESS, 25, 40, 0, 0}));
}

// Both sides of a band must be longer than 10 pixels: 10 x 50 is dropped, 11 x 11 is reported. A
// band dragged up and left is reported from its top left corner with positive sizes, so 100,90 to
// 40,30 becomes 40,30 with 60 x 60.
TEST(RasterViewBand, ReleasedBandsAreReportedWhenLargeEnough)
{
    struct Case {
        int32_t fromX, fromY, toX, toY;
        bool reported;
        Told region;
    } cases[] = {
        {20, 20, 30, 70, false, {}},  // 10 x 50
        {20, 20, 31, 31, true, {RVIEW_EVENT_REGION, 20, 20, 11, 11}},
        {100, 90, 40, 30, true, {RVIEW_EVENT_REGION, 40, 30, 60, 60}}, // dragged up and left
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.toX);
        Fixture f(400, 200);
        f.view.onPress(c.fromX, c.fromY);
        f.view.onDrag(c.toX - 5, c.toY - 5);
        f.view.onDrag(c.toX, c.toY);
        // After two drags one rectangle is left, which shows that the second drag erased the band
        // of the first at its old coordinates before drawing its own.
        EXPECT_EQ(f.display.highlighted.size(), 1u);
        // The press has already sent a notification of its own; clearing it leaves only what the
        // release reports.
        told.clear();
        f.view.onRelease(c.toX, c.toY);
        EXPECT_TRUE(f.display.highlighted.empty()); // no trace left
        ASSERT_EQ(told.size(), c.reported ? 1u : 0u);
        if (c.reported) EXPECT_EQ(told[0], c.region);
        EXPECT_EQ(f.view.bandX, -1);
    }
    // Without a notify procedure the mouse does nothing.
    Fixture quiet(400, 200, nullptr);
    quiet.view.onPress(10, 10);
    quiet.view.onDrag(50, 50);
    EXPECT_TRUE(quiet.display.highlighted.empty());
}

TEST(RasterViewBand, ProportionalBandKeepsTheViewsShape)
{
    // The reader must be in place before a view is made, because the view takes its band flag from
    // it while it is being set up.
    RVIEWsetPreferenceReader(proportional);
    struct Case {
        int32_t viewWidth, viewHeight, drag, expectHeight;
    } cases[] = {
        {400, 200, 100, 50},
        {400, 400, 300, 300}, // 300 x 400 is beyond 16 bits
        {300, 400, 300, 400},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.drag);
        Fixture f(1000, 1000);
        f.window.clientWidth = c.viewWidth;
        f.window.clientHeight = c.viewHeight;
        f.view.onSize(c.viewWidth, c.viewHeight);
        ASSERT_TRUE(f.view.viewFlags & RVIEW_PROPORTIONAL_BAND);
        f.view.onPress(0, 0);
        f.view.onDrag(c.drag, 3);
        // The height comes from the dragged width and the view's shape, not from the pointer,
        // which is only 3 down: 100 * 200 / 400 = 50.
        EXPECT_EQ(f.view.bandHeight, c.expectHeight);
        EXPECT_EQ(f.display.highlighted.count(Rect{0, 0, c.drag, c.expectHeight}), 1u);
    }
    // The reader is global, so it is taken out again before the next view is made and before other
    // tests run. Without it the band simply follows the pointer, 3 high.
    RVIEWsetPreferenceReader(nullptr);
    Fixture f(400, 200);
    EXPECT_FALSE(f.view.viewFlags & RVIEW_PROPORTIONAL_BAND);
    f.view.onPress(0, 0);
    f.view.onDrag(100, 3);
    EXPECT_EQ(f.view.bandHeight, 3);
}

TEST(RasterViewDetail, MarksAreExclusiveOrAndFollowTheDetail)
{
    Fixture f(400, 200);
    FakeWindow detailWindow;
    detailWindow.clientWidth = 100;
    detailWindow.clientHeight = 50;
    FakeDisplay detailDisplay;
    {
        // The inner block ends the detail's life before its source's, so that the checks after it
        // see what the detail's destructor did to the source. Its window and display stand outside
        // the block and outlive it.
        RasterView detail(&detailWindow, &detailDisplay, tell, 16, 16);
        ASSERT_FALSE(detail.attachToSource(nullptr));
        detail.originX = 0;
        ASSERT_TRUE(detail.attachToSource(&f.view));
        EXPECT_EQ(detail.image, f.view.image);
        EXPECT_EQ(f.view.detailViews.size(), 1u);
        // The detail shows 100 x 50 of the picture: its mark in the source.
        EXPECT_EQ(f.display.highlighted, (std::set<Rect>{Rect{0, 0, 100, 50}}));
        detail.setOrigin(40, 30);
        EXPECT_EQ(f.display.highlighted, (std::set<Rect>{Rect{40, 30, 100, 50}}));
        detail.zoomBy(2.0); // half the picture now
        EXPECT_EQ(f.display.highlighted, (std::set<Rect>{Rect{40, 30, 50, 25}}));
        // A paint of the source covers the mark and draws it again.
        f.view.paint();
        EXPECT_EQ(f.display.highlighted, (std::set<Rect>{Rect{40, 30, 50, 25}}));
        // Each call is made twice because a plain exclusive-or would undo itself the second time.
        // The view has to remember whether its mark is showing and draw or erase only when that
        // changes.
        detail.eraseMark();
        detail.eraseMark();
        EXPECT_TRUE(f.display.highlighted.empty());
        detail.drawMark();
        detail.drawMark();
        EXPECT_EQ(f.display.highlighted.size(), 1u);
    }
    // The destroyed detail took its mark along.
    EXPECT_TRUE(f.display.highlighted.empty());
    EXPECT_TRUE(f.view.detailViews.empty());
}

TEST(RasterViewDetail, DetailOutlivesItsSource)
{
    FakeWindow detailWindow;
    FakeDisplay detailDisplay;
    detailWindow.clientWidth = 100;
    detailWindow.clientHeight = 50;
    auto detail = std::make_unique<RasterView>(&detailWindow, &detailDisplay, tell, 16, 16);
    FakeWindow sourceWindow;
    FakeDisplay sourceDisplay;
    auto source = std::make_unique<RasterView>(&sourceWindow, &sourceDisplay, tell, 16, 16);
    source->setImage(std::make_shared<FakeImage>(), 400, 200, 24);
    // A weak pointer watches the picture without keeping it alive, so the test can tell when the
    // last view has let go of it.
    std::weak_ptr<RasterImageSurface> image = source->image;
    detail->attachToSource(source.get());
    EXPECT_EQ(sourceDisplay.highlighted.size(), 1u);
    source.reset();
    // The source's end erased the detail's mark and let it go.
    EXPECT_TRUE(sourceDisplay.highlighted.empty());
    EXPECT_EQ(detail->source, nullptr);
    ASSERT_FALSE(image.expired()); // the detail holds its share of the picture
    detail->paint();
    EXPECT_EQ(detailDisplay.lastImage, image.lock().get());
    // Zooming and scrolling would each move the mark in a source. Here they must work with none,
    // since the pointer was cleared when the source ended.
    detail->zoomBy(2.0);
    detail->onScroll(GVIEW_HORIZONTAL, RVIEW_SCROLL_PAGE_FORWARD, 0);
    detail.reset();
    EXPECT_TRUE(image.expired());
}

// A view made from a display alone, without a window, is an inline view. A width or height of zero
// or less asks for the picture's full size and a larger one is cut to it; a smaller one crops
// rather than scales, and the height drawn is returned.
TEST(RasterViewInline, DrawsAndShrinksThePicture)
{
    FakeDisplay text;
    RasterView view(&text, nullptr);
    EXPECT_TRUE(view.viewFlags & RVIEW_INLINE);
    auto image = std::make_shared<FakeImage>();
    view.setImage(image, 400, 200, 8);
    struct Case {
        int32_t w, h;
        const char *expect;
        int32_t height;
    } cases[] = {
        {0, 0, "copy 0 0 400 200 5 6", 200},
        {100, 50, "copy 0 0 100 50 5 6", 50},
        {900, -1, "copy 0 0 400 200 5 6", 200},
    };
    for (const Case &c : cases) {
        text.calls.clear();
        EXPECT_EQ(view.drawInline(&text, 5, 6, c.w, c.h), c.height);
        EXPECT_EQ(text.calls, std::vector<std::string>{c.expect});
    }
    view.paint(); // an inline view draws only inline
    // A limit of 0 means no limit, and a picture is never enlarged. For 100 x 20 the widths ask
    // for a division by 4 and the heights by 10, so both sides are divided by 10, giving 40 x 20.
    struct Shrink {
        int32_t maxWidth, maxHeight, width, height;
    } shrinks[] = {
        {100, 0, 100, 50},
        {0, 0, 400, 200},
        {500, 300, 400, 200},
        {0, 20, 40, 20},
        {100, 20, 40, 20},   // both limits: the tighter decides
        {100, 500, 100, 50},
    };
    for (const Shrink &s : shrinks) {
        SCOPED_TRACE(std::to_string(s.maxWidth) + "x" + std::to_string(s.maxHeight));
        // Shrinking overwrites the view's picture size, so each case starts again from 400 x 200
        // and from a surface with no virtual size.
        view.imageWidth = 400;
        view.imageHeight = 200;
        image->virtualWidth = image->virtualHeight = 0;
        view.shrinkToFit(s.maxWidth, s.maxHeight);
        EXPECT_EQ(view.imageWidth, s.width);
        EXPECT_EQ(view.imageHeight, s.height);
        bool shrunk = s.width != 400;
        EXPECT_EQ(image->virtualWidth, shrunk ? s.width : 0);
        EXPECT_EQ(image->virtualHeight, shrunk ? s.height : 0);
        // The reduction is carried by the surface's virtual size and the zoom keeps its value. A
        // picture that already fits leaves the surface untouched.
        EXPECT_EQ(view.zoom, 1.0);
    }
}

TEST(RasterViewLoad, LoadsOrRefusesWithItsReason)
{
    std::string dir = TESTscratchDir("rview");
    std::string ppm = TESTjoin(dir, "a.ppm"), junk = TESTjoin(dir, "junk.bin");
    std::string pixels(5 * 3 * 3, '\x7f');
    ASSERT_TRUE(TESTwriteFile(ppm, "P6\n5 3\n255\n" + pixels));
    ASSERT_TRUE(TESTwriteFile(junk, "not a picture at all"));
    std::string ini = TESTjoin(dir, "t.ini");
    ASSERT_TRUE(TESTwriteFile(ini, "[Svnix]\r\nraster=0 0 640 480\r\n"));
    FakeWindow window;
    FakeDisplay display;
    RasterView view(&window, &display, tell, 16, 16);
    // One view goes through all the loads, so a failed load must leave it fit for the next. A
    // missing file and an unreadable one give the same code, while a picture that was read but got
    // no surface gives its own.
    EXPECT_EQ(view.load(TESTjoin(dir, "missing.ppm").c_str(), 0, 0, nullptr, nullptr), RVIEW_LOAD_FAILED);
    EXPECT_EQ(view.load(junk.c_str(), 0, 0, nullptr, nullptr), RVIEW_LOAD_FAILED);
    display.refuseSurfaces = true;
    EXPECT_EQ(view.load(ppm.c_str(), 0, 0, nullptr, nullptr), RVIEW_NO_SURFACE);
    display.refuseSurfaces = false;
    EXPECT_EQ(view.load(ppm.c_str(), 0, 0, ini.c_str(), "Svnix"), 0);
    EXPECT_EQ(view.imageWidth, 5);
    EXPECT_EQ(view.imageHeight, 3);
    // The default size comes from the third and fourth numbers of the raster entry in the named
    // section, and is independent of the 5 x 3 picture.
    EXPECT_EQ(view.defaultWidth, 640);
    EXPECT_EQ(view.defaultHeight, 480);
    EXPECT_EQ(window.last(1).extent, 5);
    EXPECT_EQ(window.last(2).extent, 3);
    int32_t w, h;
    view.getPictureSize(&w, &h);
    EXPECT_EQ(w, 5);
    EXPECT_EQ(h, 3);
}

// The caller's procedure gives the picture: it replaces the file's, or
// stands in for a file that cannot be read.
struct ProcImages {
    std::string path; // what the procedure decodes; empty: it has nothing
    std::vector<std::string> asked;
};

// Finds its settings through the untyped data pointer, which must point to a ProcImages. It
// records the name before anything can fail, so every call is counted. The caller owns the
// returned image; a file that cannot be opened counts as having nothing.
ImageBuffer *_procImage(void *data, const char *name)
{
    ProcImages *p = (ProcImages *)data;
    p->asked.push_back(name ? name : "(null)");
    if (p->path.empty()) return nullptr;
    FILE *f = fopen(p->path.c_str(), "rb");
    if (!f) return nullptr;
    ImageBuffer *image = IMGread(f, 1);
    fclose(f);
    return image;
}

TEST(RasterViewLoad, AProcedureGivesThePictureOrStandsInForTheFile)
{
    std::string dir = TESTscratchDir("rviewproc");
    std::string small = TESTjoin(dir, "small.ppm"), large = TESTjoin(dir, "large.ppm");
    ASSERT_TRUE(TESTwriteFile(small, "P6\n5 3\n255\n" + std::string(5 * 3 * 3, '\x10')));
    ASSERT_TRUE(TESTwriteFile(large, "P6\n7 4\n255\n" + std::string(7 * 4 * 3, '\x20')));
    std::string missing = TESTjoin(dir, "missing.ppm");
    struct {
        const std::string *file;
        std::string procPath; // empty: the procedure has nothing
        bool procGiven, result;
        int32_t width, height; // image shown afterwards (0: none)
    } cases[] = {
        {&small, "", false, true, 5, 3},        // no procedure: the file
        {&small, large, true, true, 7, 4},      // the procedure's picture replaces the file's
        {&small, "", true, true, 5, 3},         // a procedure with nothing keeps the file's
        {&missing, large, true, true, 7, 4},    // the procedure stands in for a missing file
        {&missing, "", true, false, 0, 0},      // neither: false, nothing shown
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(*c.file + " / " + c.procPath);
        FakeWindow window;
        FakeDisplay display;
        RasterView view(&window, &display, tell, 16, 16);
        ProcImages images{c.procPath, {}};
        EXPECT_EQ(c.result, view.loadFromProc(c.procGiven ? _procImage : nullptr, &images, c.file->c_str(), nullptr,
                                              nullptr));
        EXPECT_EQ(c.width, view.imageWidth);
        EXPECT_EQ(c.height, view.imageHeight);
        EXPECT_EQ(c.width != 0, view.image != nullptr);
        if (c.procGiven) {
            // The procedure is asked exactly once and with the file's own name, even when the file
            // could be read without it.
            EXPECT_EQ(std::vector<std::string>{*c.file}, images.asked);
        }
        if (c.width) {
            EXPECT_EQ(c.width, window.last(1).extent);
            EXPECT_DOUBLE_EQ(1.0, view.zoom);
        }
    }
    // A procedure's picture that no surface can hold is refused; the file's stays.
    FakeWindow window;
    FakeDisplay display;
    RasterView view(&window, &display, tell, 16, 16);
    ASSERT_EQ(0, view.load(small.c_str(), -1, -1, nullptr, nullptr));
    // Surfaces are refused only after the first picture is loaded, so there is something to keep.
    // The width must stay 5 and not become the 7 of the refused picture.
    display.refuseSurfaces = true;
    ProcImages images{large, {}};
    EXPECT_FALSE(view.loadFromProc(_procImage, &images, missing.c_str(), nullptr, nullptr));
    EXPECT_EQ(5, view.imageWidth);
}

TEST(RasterViewPalette, TheHandOverReachesTheDisplay)
{
    FakeWindow window;
    FakeDisplay display;
    RasterView view(&window, &display, tell, 16, 16);
    EXPECT_TRUE(view.usePalette(true, true));
    EXPECT_TRUE(view.usePalette(false, false));
    EXPECT_EQ((std::vector<std::string>{"palette 1 repaint", "palette 0"}), display.calls);
    // The fake display always answers true, so a false answer here can only come from the view
    // having no display.
    RasterView bare(&window, nullptr, tell, 16, 16);
    EXPECT_FALSE(bare.usePalette(true, true)); // no display surface
}

} // namespace
