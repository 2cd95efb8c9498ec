// Graphic frame window logic: sizes from the picture, clamping to the MDI
// client, placing and shrinking the view, menu states and the events of the
// frame's commands.
#include "graphics/gframe.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

struct FakeFrame : FrameHost {
    int32_t parentWidth = 800, parentHeight = 600, ownWidth = 400, ownHeight = 300;
    int32_t least = 120;
    std::vector<std::string> calls;
    std::map<int32_t, bool> enabled, checked;
    void parentClient(int32_t *w, int32_t *h) override { *w = parentWidth, *h = parentHeight; }
    void ownClient(int32_t *w, int32_t *h) override { *w = ownWidth, *h = ownHeight; }
    void borders(int32_t *w, int32_t *h) override { *w = 8, *h = 30; }
    int32_t minimumWidth() override { return least; }
    void move(int32_t x, int32_t y) override { calls.push_back("move " + pair(x, y)); }
    void resize(int32_t w, int32_t h) override { calls.push_back("resize " + pair(w, h)); }
    void invalidate() override { calls.push_back("invalidate"); }
    void enableItem(int32_t id, bool on) override { enabled[id] = on; }
    void checkItem(int32_t id, bool on) override { checked[id] = on; }
    void resizeView(int32_t w, int32_t h) override { calls.push_back("view " + pair(w, h)); }
    void resetViewOrigin() override { calls.push_back("origin"); }
    static std::string pair(int32_t a, int32_t b) { return std::to_string(a) + "x" + std::to_string(b); }
};

struct PictureView : GraphicView {
    int32_t width, height;
    PictureView(GraphicKind kind, int32_t w, int32_t h) : GraphicView(kind, nullptr, 16, 16), width(w), height(h) {}
    void getSizeLimits(int32_t *, int32_t *, int32_t *maxWidth, int32_t *maxHeight) override
    {
        *maxWidth = width;
        *maxHeight = height;
    }
    void getPictureSize(int32_t *w, int32_t *h) override
    {
        *w = width;
        *h = height;
    }
};

struct Event {
    int32_t event, value;
};
std::vector<Event> events;
void record(void *, int32_t event, int32_t zero, int32_t value)
{
    EXPECT_EQ(zero, 0);
    events.push_back({event, value});
}

using Calls = std::vector<std::string>;

TEST(GraphicFrameSize, FirstShowFitsThePictureInsideTheParent)
{
    struct Case {
        int32_t width, height;
        Calls expect;
    } cases[] = {
        {200, 100, {"resize 208x130"}},
        {1000, 100, {"move 0x0", "resize 800x130"}},
        {200, 700, {"move 0x0", "resize 208x600"}},
        {0, 100, {"move 0x0", "resize 800x100"}}, // no borders for an empty picture; 0 takes the parent's
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(FakeFrame::pair(c.width, c.height));
        FakeFrame host;
        GraphicFrame frame(FRAME_RASTER, &host, nullptr, nullptr);
        PictureView view(GRAPHIC_RASTER, c.width, c.height);
        frame.view = &view;
        frame.show();
        EXPECT_EQ(host.calls, c.expect);
        EXPECT_TRUE(frame.fitted);
        host.calls.clear();
        frame.show(); // only the first time
        EXPECT_TRUE(host.calls.empty());
    }
}

TEST(GraphicFrameSize, FitToViewIsForRasterFramesWithAView)
{
    FakeFrame host;
    GraphicFrame raster(FRAME_RASTER, &host, nullptr, nullptr);
    EXPECT_FALSE(raster.fitToView());
    PictureView view(GRAPHIC_RASTER, 300, 200);
    raster.view = &view;
    EXPECT_TRUE(raster.fitToView());
    EXPECT_EQ(host.calls, Calls{"resize 308x230"});
    GraphicFrame vector(FRAME_VECTOR, &host, nullptr, nullptr);
    vector.view = &view;
    EXPECT_FALSE(vector.fitToView());
}

TEST(GraphicFrameSize, PlaceViewBoundsThePicture)
{
    struct Case {
        const char *what;
        bool atMinimumWidth;
        int32_t width, height;
        const char *expect;
    } cases[] = {
        {"inside the parent", false, 200, 100, "view 200x100"},
        {"wider than the parent", false, 900, 100, "view 800x100"},
        {"no size", false, 0, -1, "view 800x600"},
        {"at minimum width: the own client area", true, 500, 100, "view 400x100"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FakeFrame host;
        GraphicFrame frame(FRAME_RASTER, &host, nullptr, nullptr);
        PictureView view(GRAPHIC_RASTER, c.width, c.height);
        frame.view = &view;
        frame.atMinimumWidth = c.atMinimumWidth;
        frame.placeView();
        EXPECT_EQ(host.calls, Calls{c.expect});
    }
}

TEST(GraphicFrameSize, ShrinkToViewOnlyShrinks)
{
    struct Case {
        int32_t clientWidth, clientHeight;
        const char *expect;
    } cases[] = {
        {400, 300, "resize 208x130"},
        {150, 300, "resize 150x130"},
        {400, 100, "resize 208x100"},
        {100, 100, "origin"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(FakeFrame::pair(c.clientWidth, c.clientHeight));
        FakeFrame host;
        GraphicFrame frame(FRAME_RASTER, &host, nullptr, nullptr);
        PictureView view(GRAPHIC_RASTER, 200, 100);
        frame.view = &view;
        frame.onSize(GFRAME_SIZE_RESTORED, c.clientWidth, c.clientHeight);
        host.calls.clear();
        frame.shrinkToView();
        EXPECT_EQ(host.calls, Calls{c.expect});
    }
}

TEST(GraphicFrameMenu, PictureItemsFollowThePosition)
{
    struct Case {
        int32_t current, count;
        bool first, previous, next;
    } cases[] = {
        {1, 1, false, false, false},
        {2, 3, true, true, true},
        {1, 3, false, false, true},
        {3, 3, true, true, false},
        {0, 0, false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(FakeFrame::pair(c.current, c.count));
        FakeFrame host;
        GraphicFrame frame(FRAME_RASTER, &host, nullptr, nullptr);
        frame.updatePictureMenu(c.current, c.count);
        EXPECT_EQ(host.enabled[CMD_GRAPHIC_FIRST], c.first);
        EXPECT_EQ(host.enabled[CMD_GRAPHIC_PREVIOUS], c.previous);
        EXPECT_EQ(host.enabled[CMD_GRAPHIC_NEXT], c.next);
    }
    FakeFrame host;
    GraphicFrame frame(FRAME_RASTER, &host, nullptr, nullptr);
    frame.enableZoomIn(false);
    frame.enableZoomOut(true);
    EXPECT_FALSE(host.enabled[CMD_GRAPHIC_ZOOM_IN]);
    EXPECT_TRUE(host.enabled[CMD_GRAPHIC_ZOOM_OUT]);
}

TEST(GraphicFrameCommands, EachCommandRaisesItsEvent)
{
    struct Case {
        int32_t id, event, value;
    } cases[] = {
        {104, 0, 0}, {107, 1, 0}, {500, 9, 200}, {501, 9, 50}, {502, 5, 0}, {503, 5, 0},
        {504, 3, 1}, {505, 3, 0}, {506, 8, 0}, {507, 7, 0}, {508, 6, 0},
    };
    FakeFrame host;
    GraphicFrame frame(FRAME_VECTOR, &host, record, nullptr);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        events.clear();
        EXPECT_EQ(frame.onCommand(c.id), 0);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].event, c.event);
        EXPECT_EQ(events[0].value, c.value);
    }
    events.clear();
    for (int32_t other : {0, 103, 499, 509, 0x10000 + 104}) EXPECT_EQ(frame.onCommand(other), GFRAME_NOT_HANDLED);
    EXPECT_TRUE(events.empty());
    GraphicFrame silent(FRAME_VECTOR, &host, nullptr, nullptr);
    EXPECT_EQ(silent.onCommand(CMD_CLOSE), 0);
}

TEST(GraphicFrameCommands, ZoomingDetailStaysCheckedAcrossActivation)
{
    FakeFrame host;
    GraphicFrame frame(FRAME_RASTER, &host, record, nullptr);
    EXPECT_EQ(frame.zoomDetail, CMD_GRAPHIC_REPLACE_VIEW);
    frame.onCommand(CMD_GRAPHIC_NEW_VIEW);
    EXPECT_TRUE(host.checked[CMD_GRAPHIC_NEW_VIEW]);
    EXPECT_FALSE(host.checked[CMD_GRAPHIC_REPLACE_VIEW]);
    host.checked.clear(); // a fresh menu is loaded on activation
    frame.checkZoomDetail();
    EXPECT_TRUE(host.checked[CMD_GRAPHIC_NEW_VIEW]);
    EXPECT_FALSE(host.checked[CMD_GRAPHIC_REPLACE_VIEW]);
    frame.onCommand(CMD_GRAPHIC_REPLACE_VIEW);
    EXPECT_TRUE(host.checked[CMD_GRAPHIC_REPLACE_VIEW]);
    EXPECT_FALSE(host.checked[CMD_GRAPHIC_NEW_VIEW]);
}

TEST(GraphicFrameCommands, ZoomOutShrinksOnlyRasterFrames)
{
    for (FrameKind kind : {FRAME_RASTER, FRAME_VECTOR}) {
        SCOPED_TRACE(kind);
        FakeFrame host;
        GraphicFrame frame(kind, &host, record, nullptr);
        PictureView view(kind == FRAME_RASTER ? GRAPHIC_RASTER : GRAPHIC_VECTOR, 200, 100);
        frame.view = &view;
        frame.onSize(GFRAME_SIZE_RESTORED, 400, 300);
        host.calls.clear();
        frame.onCommand(CMD_GRAPHIC_ZOOM_OUT);
        EXPECT_EQ(host.calls, kind == FRAME_RASTER ? Calls{"resize 208x130"} : Calls{});
        host.calls.clear();
        frame.maximized = true;
        frame.onCommand(CMD_GRAPHIC_ZOOM_IN);
        EXPECT_EQ(host.calls, (Calls{"view 200x100", "invalidate"}));
    }
}

TEST(GraphicFrameMessages, NarrowPictureSetsMinimumWidth)
{
    FakeFrame host;
    GraphicFrame frame(FRAME_RASTER, &host, nullptr, nullptr);
    PictureView view(GRAPHIC_RASTER, 100, 50);
    int32_t maxWidth = 9999, maxHeight = 9999;
    frame.onGetMinMaxInfo(false, &maxWidth, &maxHeight); // no view: nothing
    EXPECT_EQ(maxWidth, 9999);
    frame.view = &view;
    frame.onGetMinMaxInfo(false, &maxWidth, &maxHeight);
    EXPECT_TRUE(frame.atMinimumWidth); // 108 < 120
    EXPECT_EQ(maxWidth, 120);
    EXPECT_EQ(maxHeight, 80);
    EXPECT_TRUE(frame.paintsSurround());
    // The view keeps the picture's size inside the frame.
    frame.onSize(GFRAME_SIZE_RESTORED, 112, 50);
    EXPECT_EQ(host.calls, (Calls{"origin", "view 100x50"}));

    view.width = 300;
    maxWidth = maxHeight = 9999;
    frame.onGetMinMaxInfo(true, &maxWidth, &maxHeight);
    EXPECT_FALSE(frame.atMinimumWidth);
    EXPECT_TRUE(frame.maximized);
    EXPECT_EQ(maxWidth, 9999); // maximized: the tracking size is left alone
    EXPECT_TRUE(frame.paintsSurround());
}

TEST(GraphicFrameMessages, MaximizeAndRestorePlaceTheView)
{
    FakeFrame host;
    GraphicFrame frame(FRAME_RASTER, &host, nullptr, nullptr);
    PictureView view(GRAPHIC_RASTER, 200, 100);
    frame.view = &view;
    frame.onSysCommand(0xF032, false); // SC_MAXIMIZE with the system's low bits
    EXPECT_TRUE(frame.maximized);
    EXPECT_TRUE(host.calls.empty());
    frame.onSysCommand(0xF032, true);
    EXPECT_EQ(host.calls, Calls{"view 200x100"});
    host.calls.clear();
    frame.onSize(GFRAME_SIZE_MAXIMIZED, 800, 600);
    EXPECT_EQ(host.calls, (Calls{"origin", "view 200x100"}));
    frame.onSysCommand(0xF120, false);
    EXPECT_FALSE(frame.maximized);
    EXPECT_FALSE(frame.paintsSurround());
    host.calls.clear();
    frame.onSize(GFRAME_SIZE_RESTORED, 380, 250);
    EXPECT_EQ(host.calls, (Calls{"origin", "view 380x250"}));
    host.calls.clear();
    frame.onSize(GFRAME_SIZE_MINIMIZED, 0, 0);
    EXPECT_TRUE(host.calls.empty());
    EXPECT_EQ(frame.clientWidth, 380);
}

} // namespace
