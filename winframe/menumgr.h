// The MDI frame's menu bars: the frame's own menu and one per window type,
// loaded from the resource instance's menu resources and installed with
// WM_MDISETMENU. Dynamic items (added at run time) and the enabled and
// check-mark state of items are kept here and applied to every menu loaded,
// so all menus show the same state.
#pragma once

#include <windows.h>

#include "winframe/menutab.h"

class Pg;

enum {
    MENU_ERR_NO_MENU = 14,   // no menu, or one that cannot be loaded or has no window submenu
    MENU_ERR_CALL = 15,      // a menu call failed
    MENU_ERR_NOT_WINDOW = 40,
    MENU_PLACEHOLDER = 0xF160 // the "DUMMY" item of the menu resources, removed on loading
};

// Invariant: `current` is 0 or the installed menu bar, a copy of menu
// `tables.current`; the manager destroys every menu it replaces except one
// that is installed again.
class MenuMgr {
public:
    HWND frame = nullptr;
    HWND client = nullptr;
    HMENU current = nullptr;
    Pg *g = nullptr;
    MtbTables tables;

    // 40 when the frame is not a window, else the status of registering the
    // first menu (the frame's own, index 0).
    MenuMgr(int *status, Pg *g, HWND frame, const char *firstMenu, int windowPosition);
    ~MenuMgr();
    MenuMgr(const MenuMgr &) = delete;
    MenuMgr &operator=(const MenuMgr &) = delete;

    // The index of the menu of that name (an existing or a new record); -1
    // with *status 2 or 41.
    int registerMenu(int *status, const char *name, int windowPosition);
    // Loads the menu once to count its top-level items n and registers it
    // with the window list in item n - 2 (0 when n is below 2); -1 with
    // *status 14 (cannot be loaded or empty) or 2 (no name).
    int registerMenuResource(int *status, const char *name);
    int findMenu(const char *name) const;
    // A new copy of menu `index` with the dynamic items applied; 0 on failure.
    HMENU loadMenu(int index);
    // Installs menu `index` (menu 0: a new copy) with its window submenu:
    // 0, 42 for a bad index, 14 when it cannot be loaded or has no window submenu.
    int setMenu(int index, HMENU menu);
    // Back to the frame's menu when `index` is the current one; else 42.
    int restoreMenu(int index);
    int setFrameMenu();
    // 0, or 40 when the handle is not a window (the client becomes 0).
    int setClient(HWND client);

    // On the installed menu: 0, 14 without one, 15 when the call fails.
    int enableItem(int id, bool enable);
    // With first < last and last >= 0, unchecks first..last before setting id.
    int checkItem(int id, bool check, int first, int last);
    // True when the item's state has a bit of the mask or equals it; *status 14 or 15.
    bool getItemState(int *status, int id, UINT mask);

    // Dynamic items: see winframe/menutab.h. updateItem also applies the
    // item to the installed menu.
    int addItem(int id, bool enabled, bool checked, const char *text, int before);
    int updateItem(int id, bool enabled, bool checked, const char *text, int before);
    int itemState(int id) const;
    int findItem(int id) const;
    // Applies every dynamic item, then removes the placeholder: 0, or 14 for menu 0.
    int applyItems(HMENU menu);
    // 0, or 1 for a bad index or an item that has no place in the menu.
    int applyItem(HMENU menu, int index);
};
