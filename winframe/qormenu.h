// A popup menu owned by a hidden top-level window: each string item has its
// own callback and data; the hidden window receives the menu's commands.
#pragma once

#include <windows.h>

#include <cstdint>

#include "winframe/pwin.h"

class QorMenu;
// Called with the menu, the item's data and its command id.
typedef void (*QorMenuFn)(QorMenu *menu, intptr_t data, int id);

#define QORMENU_CLASS "QorMenu"

// Invariants: string items have command ids 0 .. count - 1 in the order they
// were added; callbacks[id] and data[id] belong to item id. Separators take
// no id.
class QorMenu : public Pwin {
public:
    Pg *context = nullptr;
    HMENU menu = nullptr;
    QorMenuFn *callbacks = nullptr;
    intptr_t *data = nullptr;
    int count = 0;

    QorMenu(int32_t unused, Pg *g);
    ~QorMenu() override;

    // Appends a string item with the next id; nothing for an empty text or
    // without a menu (or when the arrays cannot grow).
    void addItem(const char *text, QorMenuFn fn, intptr_t itemData);
    void addSeparator();
    // Each text with its array index as data; "" gives a separator.
    void addItems(const char *const *texts, QorMenuFn fn);
    // The same with numbered texts of the message file (zero ends the list).
    void addItemsById(const uint16_t *numbers, QorMenuFn fn);
    // Greys the item at the position when flag is 0, else enables it.
    void enableItem(int position, int flag);
    // Drops every item: a new empty menu.
    void clear();
    void setItemState(int position, int flag);
    // Shows the menu at the cursor; with an owner, then sends it WM_RBUTTONUP
    // and returns its answer (0 without).
    LRESULT track(Pwin *owner);
    // A menu command calls its item's callback; notifications are ignored; 0.
    LRESULT onCommand(Pmsg m) override;
};
