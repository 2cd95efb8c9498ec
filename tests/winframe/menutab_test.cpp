// Menu manager tables: menus by name up to the table's limit, the window
// submenu's position, dynamic items and the check range.
#include "winframe/menutab.h"

#include <gtest/gtest.h>

#include <string>

TEST(MenuTab, MenusByName)
{
    MtbTables t;
    MTBinit(&t);
    int st;
    EXPECT_EQ(0, MTBregister(&t, &st, "FrameMenu", 0));
    EXPECT_EQ(1, MTBregister(&t, &st, "BookMenu", 4));
    // Registering a known name gives back its index and ignores the new position: 4 stays and 3 is
    // dropped.
    EXPECT_EQ(1, MTBregister(&t, &st, "BookMenu", 3)); // same name, same index
    EXPECT_EQ(4, t.menus[1].windowPosition);
    // A position of -1 is refused and takes no row: the name is still not found below, and "M2"
    // gets index 2.
    EXPECT_EQ(-1, MTBregister(&t, &st, "bookmenu", -1));
    EXPECT_EQ(MTB_ERR_ARGUMENT, st);
    EXPECT_EQ(-1, MTBregister(&t, &st, "", 0));
    EXPECT_EQ(MTB_ERR_ARGUMENT, st);
    EXPECT_EQ(-1, MTBfindMenu(&t, "bookmenu")); // exact comparison
    // Indexes 0 and 1 are taken, so starting at 2 fills the table exactly.
    for (int i = 2; i < MTB_MENUS_MAX; i++)
        EXPECT_EQ(i, MTBregister(&t, &st, ("M" + std::to_string(i)).c_str(), 0));
    EXPECT_EQ(-1, MTBregister(&t, &st, "Another", 0));
    EXPECT_EQ(MTB_ERR_FULL, st);
    EXPECT_EQ(-1, MTBregister(&t, &st, "BookMenu", 0)); // full even for a known name
    EXPECT_EQ(MTB_ERR_FULL, st);

    struct {
        int n, pos;
    } positions[] = {{6, 4}, {2, 0}, {1, 0}, {0, 0}, {3, 1}};
    // The result is the popup count less two, but not below 0: 6 gives 4, 3 gives 1, and 1 gives
    // 0.
    for (auto &p : positions) EXPECT_EQ(p.pos, MTBwindowPosition(p.n)) << p.n;
    MTBfree(&t);
}

TEST(MenuTab, DynamicItems)
{
    MtbTables t;
    MTBinit(&t);
    EXPECT_EQ(0, MTBaddItem(&t, 300, true, false, "Recent", 301));
    EXPECT_EQ(0, MTBaddItem(&t, 300, false, true, "Other", -1)); // an existing id stays
    // The state packs enabled as 1 and checked as 0x100, so an item with both reads 0x101.
    EXPECT_EQ(1, MTBitemState(&t, 300));
    EXPECT_STREQ("Recent", t.items[0].text);
    // A null text and a before id of -1 leave the stored values as they are, while both flags are
    // overwritten.
    EXPECT_EQ(0, MTBupdateItem(&t, 300, false, true, nullptr, -1));
    EXPECT_EQ(0x100, MTBitemState(&t, 300));
    EXPECT_STREQ("Recent", t.items[0].text);
    EXPECT_EQ(301, t.items[0].before);
    EXPECT_EQ(0, MTBupdateItem(&t, 300, true, true, "Renamed", 302));
    EXPECT_STREQ("Renamed", t.items[0].text);
    EXPECT_EQ(302, t.items[0].before);
    EXPECT_EQ(0x101, MTBitemState(&t, 300));
    EXPECT_EQ(MTB_ERR_INDEX, MTBupdateItem(&t, 999, true, true, nullptr, -1));
    EXPECT_EQ(MTB_ERR_INDEX, MTBitemState(&t, 999));
    EXPECT_EQ(-1, MTBfindItem(&t, 999));
    // Ids 401 to 463 join id 300, so 463 sits in the last slot, index 63.
    for (int i = 1; i < MTB_ITEMS_MAX; i++) EXPECT_EQ(0, MTBaddItem(&t, 400 + i, true, false, nullptr, -1));
    EXPECT_EQ(MTB_ERR_FULL, MTBaddItem(&t, 41, true, false, nullptr, -1)); // the 65th
    EXPECT_EQ(MTB_ITEMS_MAX - 1, MTBfindItem(&t, 463));

    struct {
        int first, last;
        bool clears;
    } ranges[] = {{201, 206, true}, {206, 201, false}, {201, 201, false}, {-5, -1, false}, {-1, 0, true}};
    // The range must ascend, so a single id clears nothing. Ascending is not enough, though:
    // -5..-1 clears nothing, while -1..0 does.
    for (auto &r : ranges) EXPECT_EQ(r.clears, MTBclearsRange(r.first, r.last)) << r.first << ".." << r.last;
    MTBfree(&t);
}
