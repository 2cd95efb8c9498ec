// The MDI menu manager: menus from the resource instance, installed in the
// MDI client, with the dynamic items applied to every copy.
#include "winframe/menumgr.h"

#include "winframe/pg.h"
#include "winframe/pmsg.h"

// Loads menu bars from resources, brings them to the state held in the tables and installs one at
// a time. The usual path is registerMenu, then setMenu, which takes a fresh copy from loadMenu,
// where applyItems adds the dynamic items. With a client set the menu goes through the MDI client,
// otherwise straight onto the frame, so setClient has to come before the first MDI menu.
// enableItem and checkItem change just the installed copy, while addItem and updateItem change the
// tables that later copies are built from.
static HINSTANCE _menuResources(const Pg *g)
{
    if (g && g->resourceInstance) return g->resourceInstance;
    return g && g->programInstance ? g->programInstance : GetModuleHandleA(nullptr);
}

MenuMgr::MenuMgr(int *status, Pg *context, HWND frameWindow, const char *firstMenu, int windowPosition)
    : g(context)
{
    // Comes before the window test, because the destructor frees the tables even when construction
    // stopped early.
    MTBinit(&tables);
    if (!IsWindow(frameWindow)) {
        *status = MENU_ERR_NOT_WINDOW;
        return;
    }
    frame = frameWindow;
    registerMenu(status, firstMenu, windowPosition);
}

MenuMgr::~MenuMgr()
{
    MTBfree(&tables);
    // Windows destroys a menu together with the window it is attached to, so the handle may
    // already be dead; IsMenu guards against that.
    if (current && IsMenu(current)) DestroyMenu(current);
    current = nullptr;
}

int MenuMgr::registerMenu(int *status, const char *name, int windowPosition)
{
    return MTBregister(&tables, status, name, windowPosition);
}

int MenuMgr::registerMenuResource(int *status, const char *name)
{
    if (!name || !*name) {
        *status = MTB_ERR_ARGUMENT;
        return -1;
    }
    // A copy only to count the items; it is not kept.
    HMENU m = LoadMenuA(_menuResources(g), name);
    int n = m ? GetMenuItemCount(m) : 0;
    if (m) DestroyMenu(m);
    // Covers a failed load (0), an empty menu (0) and a failed count (-1).
    if (n <= 0) {
        *status = MENU_ERR_NO_MENU;
        return -1;
    }
    return registerMenu(status, name, MTBwindowPosition(n));
}

int MenuMgr::findMenu(const char *name) const
{
    return MTBfindMenu(&tables, name);
}

// Each call loads a separate copy, which the caller must install or destroy.
HMENU MenuMgr::loadMenu(int index)
{
    if (index < 0 || index >= tables.menuCount) return nullptr;
    HMENU m = LoadMenuA(_menuResources(g), tables.menus[index].name);
    if (m) applyItems(m);
    return m;
}

int MenuMgr::setMenu(int index, HMENU menu)
{
    if (index < 0 || index >= tables.menuCount) return MTB_ERR_INDEX;
    // Remembers who owns the menu on failure: a copy loaded here is destroyed, a menu passed in
    // stays with the caller. Once installed, either kind belongs to the manager. A menu passed in
    // does not get the dynamic items here.
    bool loaded = !menu;
    if (loaded) menu = loadMenu(index);
    if (!menu) return MENU_ERR_NO_MENU;
    HMENU windowMenu = GetSubMenu(menu, tables.menus[index].windowPosition);
    if (!windowMenu) {
        if (loaded) DestroyMenu(menu);
        return MENU_ERR_NO_MENU;
    }
    HMENU old = client ? PmsgMdiSetMenu(client, menu, windowMenu) : nullptr;
    if (!client) {
        // SetMenu does not return the menu it replaces, so the old one is fetched first.
        old = GetMenu(frame);
        SetMenu(frame, menu);
    }
    tables.current = index;
    current = menu;
    // The menu installed before is returned; installing the same menu again
    // returns that very menu, which must live on.
    if (old && old != menu) DestroyMenu(old);
    DrawMenuBar(frame);
    return 0;
}

// Acts only for the menu now shown: with menu 2 installed, restoreMenu(1) returns 42 and changes
// nothing.
int MenuMgr::restoreMenu(int index)
{
    if (index != tables.current) return MTB_ERR_INDEX;
    return setMenu(0, nullptr);
}

int MenuMgr::setFrameMenu()
{
    return setMenu(0, nullptr);
}

// A bad handle also clears `client`, so the next setMenu works on the frame itself.
int MenuMgr::setClient(HWND w)
{
    if (!IsWindow(w)) {
        client = nullptr;
        return MENU_ERR_NOT_WINDOW;
    }
    client = w;
    return 0;
}

int MenuMgr::enableItem(int id, bool enable)
{
    if (!current) return MENU_ERR_NO_MENU;
    if (EnableMenuItem(current, (UINT)id, MF_BYCOMMAND | (enable ? MF_ENABLED : MF_GRAYED)) == (BOOL)-1)
        return MENU_ERR_CALL;
    return 0;
}

// Serves groups where one item is marked: first 100, last 103 and id 102 clear 100 to 103, then
// mark 102. Ids in the range that the menu lacks are skipped without an error.
int MenuMgr::checkItem(int id, bool check, int first, int last)
{
    if (!current) return MENU_ERR_NO_MENU;
    if (MTBclearsRange(first, last))
        for (int i = first; i <= last; i++) CheckMenuItem(current, (UINT)i, MF_BYCOMMAND | MF_UNCHECKED);
    if (CheckMenuItem(current, (UINT)id, MF_BYCOMMAND | (check ? MF_CHECKED : MF_UNCHECKED)) == (DWORD)-1)
        return MENU_ERR_CALL;
    return 0;
}

bool MenuMgr::getItemState(int *status, int id, UINT mask)
{
    *status = 0;
    if (!current) {
        *status = MENU_ERR_NO_MENU;
        return false;
    }
    UINT s = GetMenuState(current, (UINT)id, MF_BYCOMMAND);
    if (s == (UINT)-1) {
        *status = MENU_ERR_CALL;
        return false;
    }
    // MF_ENABLED and MF_UNCHECKED are 0 and can never match by bits. The comparison makes such a
    // mask true when the whole state is 0, so a checked item gives false.
    return (s & mask) || s == mask;
}

int MenuMgr::addItem(int id, bool enabled, bool checked, const char *text, int before)
{
    return MTBaddItem(&tables, id, enabled, checked, text, before);
}

// The table is changed first, so copies loaded later agree with the installed menu. Failing to
// apply the item there is not reported.
int MenuMgr::updateItem(int id, bool enabled, bool checked, const char *text, int before)
{
    int st = MTBupdateItem(&tables, id, enabled, checked, text, before);
    if (st) return st;
    if (current) applyItem(current, MTBfindItem(&tables, id));
    return 0;
}

int MenuMgr::itemState(int id) const
{
    return MTBitemState(&tables, id);
}

int MenuMgr::findItem(int id) const
{
    return MTBfindItem(&tables, id);
}

int MenuMgr::applyItem(HMENU menu, int index)
{
    if (index < 0 || index >= tables.itemCount) return 1;
    const MtbItem &it = tables.items[index];
    // GetMenuState returns -1 for an id that is not in the menu, which serves as the existence
    // test. An absent item needs its `before` item present as an anchor. The text is used only for
    // inserting; an item already there keeps its caption.
    if (GetMenuState(menu, (UINT)it.id, MF_BYCOMMAND) == (UINT)-1) {
        if (it.before == MTB_NONE || GetMenuState(menu, (UINT)it.before, MF_BYCOMMAND) == (UINT)-1) return 1;
        if (it.text && !InsertMenuA(menu, (UINT)it.before, MF_BYCOMMAND | MF_STRING, (UINT_PTR)it.id, it.text))
            return 1;
    }
    EnableMenuItem(menu, (UINT)it.id, MF_BYCOMMAND | (it.enabled ? MF_ENABLED : MF_GRAYED));
    CheckMenuItem(menu, (UINT)it.id, MF_BYCOMMAND | (it.checked ? MF_CHECKED : MF_UNCHECKED));
    return 0;
}

int MenuMgr::applyItems(HMENU menu)
{
    if (!menu) return MENU_ERR_NO_MENU;
    // Table order matters: an item may name an earlier dynamic item as its `before`, and two items
    // with the same anchor appear in the order they were added.
    for (int i = 0; i < tables.itemCount; i++) applyItem(menu, i);
    // Removed last, so that dynamic items can still use the placeholder as their anchor.
    if (GetMenuState(menu, MENU_PLACEHOLDER, MF_BYCOMMAND) != (UINT)-1) DeleteMenu(menu, MENU_PLACEHOLDER, MF_BYCOMMAND);
    return 0;
}
