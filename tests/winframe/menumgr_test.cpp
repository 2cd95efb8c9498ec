// The menu manager under Wine with menus from a resource-only library: the
// window submenu's position, dynamic items applied to every menu loaded,
// the placeholder removed, check ranges, restoring a menu that is not
// current, and installing the current menu again.
#include "winframe/menumgr.h"

#include <gtest/gtest.h>

#include "tests/winframe/shelltest.h"

namespace {

TEST(MenuMgr, MenusAndDynamicItems)
{
    ShtShell s;
    ASSERT_TRUE(s.ok);
    MenuMgr *mm = s.frame->menus;
    ASSERT_NE(nullptr, mm);
    int st = 0;
    int book = mm->registerMenuResource(&st, "BookMenu");
    ASSERT_EQ(1, book);
    EXPECT_EQ(4, mm->tables.menus[book].windowPosition); // six popups
    EXPECT_EQ(book, mm->registerMenuResource(&st, "BookMenu"));
    int journal = mm->registerMenuResource(&st, "JournalMenu");
    EXPECT_EQ(1, mm->tables.menus[journal].windowPosition);
    EXPECT_EQ(-1, mm->registerMenuResource(&st, "NoSuchMenu"));
    EXPECT_EQ(MENU_ERR_NO_MENU, st);

    // A dynamic item before "Anchor", then disabled: greyed in every menu loaded afterwards.
    EXPECT_EQ(0, mm->addItem(310, true, false, "Recent", 301));
    EXPECT_EQ(0, mm->setMenu(book, nullptr));
    HMENU m = GetMenu(s.frame->hwnd);
    EXPECT_EQ("Recent", TWINmenuText(m, 310));
    EXPECT_EQ(0u, TWINmenuState(m, 310) & MF_GRAYED);
    EXPECT_EQ(0, mm->updateItem(310, false, true, nullptr, -1));
    EXPECT_NE(0u, TWINmenuState(GetMenu(s.frame->hwnd), 310) & MF_GRAYED);
    for (int round = 0; round < 2; round++) {
        EXPECT_EQ(0, mm->setMenu(book, nullptr));
        HMENU again = GetMenu(s.frame->hwnd);
        UINT state = TWINmenuState(again, 310);
        EXPECT_NE(0u, state & MF_GRAYED) << "round " << round;
        EXPECT_NE(0u, state & MF_CHECKED);
        EXPECT_EQ((UINT)-1, GetMenuState(again, MENU_PLACEHOLDER, MF_BYCOMMAND)) << "the placeholder shows";
    }
    EXPECT_EQ(0x100, mm->itemState(310));

    // One mark within 201-206.
    for (int id : {201, 203, 206}) mm->checkItem(id, true, -1, -1);
    EXPECT_EQ(0, mm->checkItem(205, true, 201, 206));
    for (int id = 201; id <= 206; id++)
        EXPECT_EQ(id == 205, (TWINmenuState(GetMenu(s.frame->hwnd), id) & MF_CHECKED) != 0) << id;
    EXPECT_TRUE(mm->getItemState(&st, 205, MF_CHECKED));
    EXPECT_FALSE(mm->getItemState(&st, 4711, MF_CHECKED));
    EXPECT_EQ(MENU_ERR_CALL, st);
    EXPECT_EQ(MENU_ERR_CALL, mm->enableItem(4711, false));
    EXPECT_EQ(0, mm->enableItem(200, false));

    // Restoring a type that is not current changes nothing.
    HMENU before = GetMenu(s.frame->hwnd);
    EXPECT_EQ(MTB_ERR_INDEX, mm->restoreMenu(journal));
    EXPECT_EQ(before, GetMenu(s.frame->hwnd));
    EXPECT_EQ(MTB_ERR_INDEX, mm->setMenu(99, nullptr));

    // The current menu installed again stays a menu.
    EXPECT_EQ(0, mm->setMenu(book, before));
    EXPECT_TRUE(IsMenu(before));
    EXPECT_EQ(before, GetMenu(s.frame->hwnd));
    EXPECT_EQ(0, mm->restoreMenu(book));
    EXPECT_EQ(2, GetMenuItemCount(GetMenu(s.frame->hwnd)));
    EXPECT_FALSE(IsMenu(before)) << "the replaced menu was not destroyed";
}

TEST(MenuMgr, RefusesWhatIsNotThere)
{
    std::unique_ptr<Pg> g(SHTcontext());
    int st = 0;
    MenuMgr bad(&st, g.get(), (HWND)(intptr_t)0x1234, "FrameMenu", 0);
    EXPECT_EQ(MENU_ERR_NOT_WINDOW, st);
    ShtShell s;
    ASSERT_TRUE(s.ok);
    MenuMgr mm(&st, g.get(), s.frame->hwnd, "FrameMenu", 0);
    EXPECT_EQ(0, st);
    EXPECT_EQ(MENU_ERR_NO_MENU, mm.enableItem(100, true));
    EXPECT_EQ(MENU_ERR_NOT_WINDOW, mm.setClient(nullptr));
    EXPECT_EQ(nullptr, mm.client);
    EXPECT_EQ(MENU_ERR_NO_MENU, mm.applyItems(nullptr));
    EXPECT_EQ(MTB_ERR_INDEX, mm.updateItem(5, true, true, nullptr, -1));
}

} // namespace
