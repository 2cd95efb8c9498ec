// Frame geometry: placement values, merging with defaults and limits, menu
// help for each kind of selected item, and the MDI frame's layout with the
// button bar on each side.
#include "winframe/framegeo.h"

#include <gtest/gtest.h>

TEST(FrameGeo, PlacementNeedsAllFourNumbers)
{
    struct {
        const char *text;
        bool ok;
        int32_t x, y, w, h;
    } cases[] = {
        {"10 20 300 400", true, 10, 20, 300, 400},
        {"  -5   7 640\t480 ", true, -5, 7, 640, 480},
        {"10 20 300", false, FRG_UNSET, FRG_UNSET, FRG_UNSET, FRG_UNSET},
        {"", false, FRG_UNSET, FRG_UNSET, FRG_UNSET, FRG_UNSET},
        {"a b c d", false, FRG_UNSET, FRG_UNSET, FRG_UNSET, FRG_UNSET},
        {nullptr, false, FRG_UNSET, FRG_UNSET, FRG_UNSET, FRG_UNSET},
    };
    for (auto &c : cases) {
        int32_t x = 1, y = 1, w = 1, h = 1;
        EXPECT_EQ(c.ok, FRGparsePlacement(c.text, &x, &y, &w, &h)) << (c.text ? c.text : "NULL");
        EXPECT_EQ(c.x, x);
        EXPECT_EQ(c.y, y);
        EXPECT_EQ(c.w, w);
        EXPECT_EQ(c.h, h);
    }
}

TEST(FrameGeo, MergeTakesDefaultsAndLimits)
{
    struct {
        int32_t value, dflt, min, max, want;
    } cases[] = {
        {50, 400, 200, 0x7FFF, 200},   // below the minimum track width
        {5000, 400, 0, 0, 5000},       // maximum 0: no maximum
        {5000, 400, 0, 800, 800},
        {FRG_UNSET, 400, 200, 800, 400},
        {-1, 33, 0, 0, 33},            // any negative value is unset
        {0, 33, 0, 0, 0},              // 0 is a real coordinate
    };
    for (auto &c : cases) EXPECT_EQ(c.want, FRGmergeCoordinate(c.value, c.dflt, c.min, c.max)) << c.value;
    EXPECT_EQ(800, FRGclampTrack(900, 100, 800));
    EXPECT_EQ(100, FRGclampTrack(50, 100, 800));
}

TEST(FrameGeo, MenuHelpByItemKind)
{
    const uint32_t first = 500;
    struct {
        uint32_t item, flags;
        bool noMenu;
        FrgHelpKind kind;
        uint32_t id;
    } cases[] = {
        {0, 0xFFFF, true, FRG_HELP_RESTORE, 0},       // the menu closed
        {3, 0x2010, false, FRG_HELP_NONE, 0},         // a popup of the system menu
        {0xF060, 0x2000, false, FRG_HELP_STRING, 0xF060}, // a system command
        {2, 0x0010, false, FRG_HELP_RESTORE, 0},      // a popup of the program's menus
        {first, 0, false, FRG_HELP_STRING, first},    // the window list
        {first + 199, 0, false, FRG_HELP_STRING, first},
        {first + 200, 0, false, FRG_HELP_STRING, first + 200},
        {first - 1, 0, false, FRG_HELP_STRING, first - 1},
        {0, 0, false, FRG_HELP_NONE, 0},              // id 0 changes nothing
        {0, 0xFFFF, false, FRG_HELP_NONE, 0},         // flags 0xFFFF but a menu
    };
    for (auto &c : cases) {
        FrgHelp h = FRGmenuHelp(c.item, c.flags, c.noMenu, first);
        EXPECT_EQ(c.kind, h.kind) << c.item << " " << c.flags;
        if (c.kind == FRG_HELP_STRING) {
            EXPECT_EQ(c.id, h.stringId) << c.item;
        }
    }
}

TEST(FrameGeo, LayoutWithTheBarOnEachSide)
{
    const Prect client = {0, 0, 600, 400};
    const int32_t status = 20, e = 27;
    struct {
        int placement;
        FrgLayout want;
    } cases[] = {
        {0, {0, e, 600, 400 - status - e - 1, 0, 0, 600, e}},
        {1, {0, 0, 600, 400 - status - e - 1, 0, 400 - status - e - 1, 600, e}},
        {2, {e, 0, 600 - e, 400 - status - 1, 0, 0, e, 400 - status - 1}},
        {3, {0, 0, 600 - e, 400 - status - 1, 600 - e, 0, e, 400 - status - 1}},
    };
    for (auto &c : cases) {
        FrgLayout l = FRGlayout(client, status, true, c.placement, e);
        EXPECT_EQ(c.want.clientX, l.clientX) << c.placement;
        EXPECT_EQ(c.want.clientY, l.clientY) << c.placement;
        EXPECT_EQ(c.want.clientWidth, l.clientWidth) << c.placement;
        EXPECT_EQ(c.want.clientHeight, l.clientHeight) << c.placement;
        EXPECT_EQ(c.want.barX, l.barX) << c.placement;
        EXPECT_EQ(c.want.barY, l.barY) << c.placement;
        EXPECT_EQ(c.want.barWidth, l.barWidth) << c.placement;
        EXPECT_EQ(c.want.barHeight, l.barHeight) << c.placement;
    }
    // A hidden bar takes nothing; without a status line the client reaches the bottom.
    FrgLayout l = FRGlayout(client, 0, false, 3, e);
    EXPECT_EQ(600, l.clientWidth);
    EXPECT_EQ(399, l.clientHeight);
}
