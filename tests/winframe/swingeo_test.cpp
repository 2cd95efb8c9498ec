// Scrolling-view logic: the bar of an axis, thumbs back to positions, the
// positions scroll requests ask for at and near the limits, the capture of
// a drag and the activation click.
#include "winframe/swingeo.h"

#include <gtest/gtest.h>

TEST(SwinGeo, BarFromAxis)
{
    struct {
        SwgAxis a;
        int32_t range, thumb;
    } cases[] = {
        {{1000, 1000, 0, 10}, 0, 0},               // nothing to scroll
        {{900, 1000, 50, 10}, SWG_BAR_MAX, 50},    // extent below page: live, scale 1
        {{2000, 1000, 500, 10}, SWG_BAR_MAX, 16383},
        {{2000, 1000, 1000, 10}, SWG_BAR_MAX, 32767}, // the end: beyond the range, the system holds it
        {{32767 + 1000, 1000, 32767, 1}, SWG_BAR_MAX, 32767},
        {{100000000, 0, 100000000, 1}, SWG_BAR_MAX, 32767}, // 32-bit extents
    };
    for (auto &c : cases) {
        SwgBar b = SWGbar(c.a);
        EXPECT_EQ(c.range, b.rangeMax) << c.a.extent << "/" << c.a.page;
        EXPECT_EQ(c.thumb, b.thumb) << c.a.extent << "/" << c.a.page;
    }
    EXPECT_EQ(1000, SWGthumbToPosition(32767, {2000, 1000, 0, 1}));
    EXPECT_EQ(500, SWGthumbToPosition(16384, {2000, 1000, 0, 1}));
    EXPECT_EQ(70, SWGthumbToPosition(70, {900, 1000, 0, 1}));
    EXPECT_EQ(100000000, SWGthumbToPosition(32767, {100000000, 0, 0, 1}));
}

TEST(SwinGeo, RequestsStopAtTheLimits)
{
    struct {
        int code;
        SwgAxis a;
        bool asks;
        int32_t want;
    } cases[] = {
        {SWG_PAGE_FORWARD, {5000, 1000, 0, 10}, true, 300},
        {SWG_PAGE_FORWARD, {5000, 1000, 3900, 10}, true, 4000},  // capped at extent - page
        {SWG_PAGE_FORWARD, {5000, 1000, 4000, 10}, false, 0},    // at the end
        {SWG_PAGE_BACK, {5000, 1000, 0, 10}, false, 0},          // at 0
        {SWG_PAGE_BACK, {5000, 1000, 200, 10}, true, 0},
        {SWG_PAGE_BACK, {5000, 1000, 1000, 10}, true, 700},
        {SWG_LINE_FORWARD, {5000, 1000, 3995, 10}, true, 4000},
        {SWG_LINE_FORWARD, {5000, 1000, 4000, 10}, false, 0},
        {SWG_LINE_BACK, {5000, 1000, 5, 10}, true, 0},
        {SWG_LINE_BACK, {5000, 1000, 0, 10}, false, 0},
        // Extent below the page: nothing forward, never a negative position.
        {SWG_PAGE_FORWARD, {900, 1000, 0, 10}, false, 0},
        {SWG_LINE_FORWARD, {900, 1000, 0, 10}, false, 0},
        {SWG_PAGE_BACK, {900, 1000, 40, 10}, true, 0},
        {SWG_HOME, {5000, 1000, 40, 10}, false, 0},              // not a request of this kind
    };
    for (auto &c : cases) {
        int32_t p = -99;
        EXPECT_EQ(c.asks, SWGrequest(c.code, c.a, 300, &p)) << c.code << " at " << c.a.position;
        if (c.asks) {
            EXPECT_EQ(c.want, p) << c.code << " at " << c.a.position;
            EXPECT_GE(p, 0);
        }
    }
}

TEST(SwinGeo, DragTakesCaptureOnceAndAnyReleaseEndsIt)
{
    SwgMouse m = {};
    SWGbuttonDown(&m, SWG_LEFT);
    SwgMove first = SWGmove(&m, 1);
    EXPECT_TRUE(first.drag);
    EXPECT_TRUE(first.takeCapture);
    EXPECT_FALSE(SWGmove(&m, 1).takeCapture);
    SWGbuttonDown(&m, SWG_RIGHT);
    EXPECT_EQ(SWG_LEFT | SWG_RIGHT, m.held);
    // The right button comes up while the left is still held: the capture goes.
    EXPECT_TRUE(SWGbuttonUp(&m, SWG_RIGHT));
    EXPECT_FALSE(m.capture);
    EXPECT_EQ(SWG_LEFT, m.held);
    EXPECT_FALSE(SWGbuttonUp(&m, SWG_LEFT));
    // A button released outside the window is dropped by the next move.
    SWGbuttonDown(&m, SWG_LEFT);
    SwgMove lost = SWGmove(&m, 0);
    EXPECT_FALSE(lost.drag);
    EXPECT_EQ(0, m.held);
}

TEST(SwinGeo, TheActivationClickActs)
{
    // Inactive or active, with or without a click eaten or setActive called:
    // the click goes on to the view and the state is cleared.
    struct {
        bool active;
        uint8_t state;
    } cases[] = {{false, 0}, {false, SWG_ACT_EATEN}, {true, SWG_ACT_EATEN | SWG_ACT_SET}, {true, 0},
                 {true, SWG_ACT_SET}};
    for (auto &c : cases) {
        uint8_t state = c.state;
        EXPECT_TRUE(SWGmouseActivate(c.active, &state)) << c.active << " " << (int)c.state;
        EXPECT_EQ(0, state);
    }
}
