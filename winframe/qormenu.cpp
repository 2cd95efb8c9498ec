// Popup menus with a callback per item.
#include "winframe/qormenu.h"

#include "core/os.h"
#include "winframe/pg.h"
#include "winframe/pgcache.h"

QorMenu::QorMenu(int32_t, Pg *g) : Pwin(g), context(g)
{
    menu = CreatePopupMenu();
    // Style 0 lacks WS_VISIBLE, so the window stays hidden; track still needs its handle as the
    // menu's owner.
    create(QORMENU_CLASS, QORMENU_CLASS, 0, nullptr, "arrow");
}

QorMenu::~QorMenu()
{
    OSfree(callbacks);
    OSfree(data);
    callbacks = nullptr;
    data = nullptr;
    if (menu) DestroyMenu(menu);
    menu = nullptr;
}

// count goes up last, after the arrays have grown and the menu has accepted the item, so a failure
// on the way leaves ids and arrays in step and the next call reuses the same slot.
void QorMenu::addItem(const char *text, QorMenuFn fn, intptr_t itemData)
{
    if (!menu || !text || !*text) return;
    QorMenuFn *c = (QorMenuFn *)OSrealloc(callbacks, sizeof(QorMenuFn) * (size_t)(count + 1));
    if (!c && callbacks) return;
    if (!c) c = (QorMenuFn *)OSmalloc(sizeof(QorMenuFn));
    if (!c) return;
    callbacks = c;
    intptr_t *d = data ? (intptr_t *)OSrealloc(data, sizeof(intptr_t) * (size_t)(count + 1))
                       : (intptr_t *)OSmalloc(sizeof(intptr_t));
    if (!d) return;
    data = d;
    if (!AppendMenuA(menu, MF_STRING, (UINT_PTR)count, text)) return;
    callbacks[count] = fn;
    data[count] = itemData;
    count++;
}

void QorMenu::addSeparator()
{
    if (menu) AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
}

void QorMenu::addItems(const char *const *texts, QorMenuFn fn)
{
    // i also counts separators while command ids do not: for "Open", "", "Close" the last item
    // gets data 2 but id 1.
    for (int i = 0; texts && texts[i]; i++) {
        if (!*texts[i])
            addSeparator();
        else
            addItem(texts[i], fn, i);
    }
}

void QorMenu::addItemsById(const uint16_t *numbers, QorMenuFn fn)
{
    for (int i = 0; numbers && numbers[i]; i++) {
        // A NULL text reaches addItem, which ignores it, so it adds neither item nor separator,
        // though i still advances.
        const char *text = PGCACHElookupText(context, numbers[i], true);
        if (text && !*text)
            addSeparator();
        else
            addItem(text, fn, i);
    }
}

void QorMenu::enableItem(int position, int flag)
{
    // The position counts separators too, so it differs from the command id once a separator
    // precedes the item.
    if (menu) EnableMenuItem(menu, (UINT)position, MF_BYPOSITION | (flag ? MF_ENABLED : MF_DISABLED | MF_GRAYED));
}

void QorMenu::clear()
{
    OSfree(callbacks);
    OSfree(data);
    callbacks = nullptr;
    data = nullptr;
    count = 0;
    if (menu) DestroyMenu(menu);
    menu = CreatePopupMenu();
}

void QorMenu::setItemState(int, int) {}

LRESULT QorMenu::track(Pwin *owner)
{
    POINT p = {0, 0};
    GetCursorPos(&p);
    // Without TPM_RETURNCMD the choice arrives as a posted WM_COMMAND, so the callback runs from
    // the message loop, after the WM_RBUTTONUP sent below.
    if (menu && hwnd) TrackPopupMenu(menu, TPM_RIGHTBUTTON, p.x, p.y, 0, hwnd, nullptr);
    if (!owner || !owner->hwnd) return 0;
    return SendMessageA(owner->hwnd, WM_RBUTTONUP, 0, 0);
}

LRESULT QorMenu::onCommand(Pmsg m)
{
    // Menu commands have code 0 and no control; a control's notification is not ours.
    if (PmsgCommandCode(m) != 0 || PmsgCommandControl(m)) return 0;
    int id = PmsgCommandId(m);
    if (id < count && callbacks && callbacks[id]) callbacks[id](this, data[id], id);
    return 0;
}
