// The MDI menu manager's tables, without menus: the registered menu bars
// with the position of their window submenu, and the dynamic items whose
// text, enabled state and check mark are applied to every menu loaded.
// MenuMgr (winframe/menumgr.h) loads and installs the menus.
#pragma once

#include <cstdint>

enum {
    MTB_MENUS_MAX = 64,
    MTB_ITEMS_MAX = 64,
    MTB_NAME_MAX = 127,
    MTB_NONE = -1
};

// Status numbers.
enum {
    MTB_ERR_ARGUMENT = 2,  // no name or a negative position
    MTB_ERR_MEMORY = 4,
    MTB_ERR_FULL = 41,
    MTB_ERR_INDEX = 42     // a bad index or no such item
};

struct MtbMenu {
    char name[MTB_NAME_MAX + 1];
    int16_t windowPosition; // the submenu MDI fills with the window list
};
// Invariant: records 0 .. itemCount-1 are in use (id >= 0); the others have
// id MTB_NONE and no text. Texts are owned copies (OSfree).
struct MtbItem {
    int32_t id;
    uint8_t enabled;
    uint8_t checked;
    char *text;
    int32_t before;         // inserted before this command id, MTB_NONE: none
};
struct MtbTables {
    MtbMenu menus[MTB_MENUS_MAX];
    int menuCount;
    int current;            // the index of the installed menu
    MtbItem items[MTB_ITEMS_MAX];
    int itemCount;
};

void MTBinit(MtbTables *t);
// Frees the item texts.
void MTBfree(MtbTables *t);
// The index of the menu of that name (exact comparison) or a new record; -1
// with *status 2 for an empty name or a negative position, 41 when 64 menus
// are registered (even for a name already there).
int MTBregister(MtbTables *t, int *status, const char *name, int windowPosition);
int MTBfindMenu(const MtbTables *t, const char *name);
// The window submenu of a menu bar of n top-level items: the second last.
int MTBwindowPosition(int topLevelItems);

// Adds a dynamic item: 0, 41 when 64 exist, 4 when the text cannot be
// copied. An existing id is left unchanged (0).
int MTBaddItem(MtbTables *t, int id, bool enabled, bool checked, const char *text, int before);
// Updates an item (NULL or empty text and a `before` of -1 keep theirs): 0, 42, 4.
int MTBupdateItem(MtbTables *t, int id, bool enabled, bool checked, const char *text, int before);
// Enabled in the low byte, the check mark in the high byte; 42 for none.
int MTBitemState(const MtbTables *t, int id);
// The index of an item (all 64 records), -1 when none.
int MTBfindItem(const MtbTables *t, int id);
// True when checkItem must uncheck the range first..last before marking.
bool MTBclearsRange(int first, int last);
