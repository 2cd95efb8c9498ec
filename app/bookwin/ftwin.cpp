// The book window: panes, preferences, menus, commands, keys and focus.
#include "app/bookwin/ftwin.h"

#include <cstring>
#include <new>

#include "app/settings/settings.h"
#include "core/char.h"
#include "core/fmt.h"
#include "core/ilist.h"
#include "core/os.h"
#include "winframe/menumgr.h"
#include "winframe/papp.h"
#include "winframe/pcatalog.h"
#include "winframe/pg.h"
#include "winframe/pgcache.h"
#include "winframe/pkey.h"
#include "winframe/splitter.h"
#include "winframe/statusline.h"

namespace {

// Runs a book window: a splitter with one or two panes, an optional search panel below it, and the
// menu and tool bar that follow its activation. Commands, panel events and dialog answers mostly
// become events for the owner, sent through _raise. What is enabled is kept in flags and lists,
// because a menu is held only while the window is active; onMdiActivate fills it from them, and
// the setters also update it when present. layout places the splitter and the panel, and
// focusIndex remembers which of the three places takes the keyboard.
enum { STYLE_TEXT_MAX = 80, ITEM_TEXT_MAX = 128, TOC_IDS = 35, MAIN_IDS = 36, FILL_MARGIN = 10, FILL_OFFSET = 5 };

// Commands handed to the view as event 0.
// The commands the window hands to the view as VIEW_EV_COMMAND at once.
const int kViewCommands[] = {CMD_CLOSE,        CMD_COPY,           CMD_COPY_SGML,   CMD_NEXT_HIT,
                             CMD_PREVIOUS_HIT, CMD_MANAGE_ANNOTATIONS, CMD_GO_BACK, CMD_ZOOM_IN,
                             CMD_ZOOM_OUT,     CMD_ZOOM_RESET,     CMD_VIEW_NEW_WINDOW, CMD_OPEN_ALT,
                             CMD_REFRESH,      CMD_OPEN_OBJECT,    CMD_DELETE_OBJECT};

bool _isViewCommand(int id)
{
    for (int c : kViewCommands)
        if (c == id) return true;
    return false;
}

SplitLayout _twoPanes(int orientation, int barStyle)
{
    return {2, (int16_t)(FTWstacked(orientation) ? SPG_STACKED : SPG_SIDE_BY_SIDE), (int16_t)barStyle, 2};
}

void _enable(HMENU m, int id, bool on) { EnableMenuItem(m, (UINT)id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED)); }

} // namespace

Ftwin::Ftwin(Pg *context, MdiFrame *f, const char *name, const char *title, FtwinEventFn fn, int flags)
    : MdiChild(context, f, name), events(fn)
{
    int st = 0;
    catalog = new (std::nothrow) Pcatalog(&st, context, FTWIN_STR_FIRST, FTWIN_STR_LAST);
    if (!catalog || st) {
        // Each early return leaves a nonzero status, which is how the creator learns that the
        // window is not usable: the catalog's own code, or 4 when memory was short.
        status = catalog ? st : 4;
        return;
    }
    kinds = (FtwKinds *)OScalloc(sizeof(FtwKinds));
    if (!kinds) {
        status = 4;
        return;
    }
    if (!create(name, title ? title : "", 0, catalog->get(FTWIN_STR_ICON), "arrow")) {
        status = 2;
        return;
    }
    // Sized before the panel is made, so the search strip is laid out at
    // the window's own width once.
    _initialSize(name);
    if (flags & FTWIN_BW_SEARCH) { // also set with a TOC pane
        panel = FTWINnewPanel(this);
        if (panel) {
            // Unset lets applyPreferences choose the visibility once; after that it belongs to the
            // user.
            panelVisible = FTWIN_PANEL_UNSET;
            panelHeight = panel->height();
            commandFlags |= FTWIN_CAN_PASTE | FTWIN_CAN_FIND | FTWIN_CAN_HISTORY | FTWIN_CAN_PANEL;
        }
    }
    // Must come before layout, which makes room for the panel only once panelVisible is 1.
    applyPreferences();
    layout();
}

Ftwin::~Ftwin()
{
    // The panes are only pointed at, not deleted here; they are dropped first so that the splitter
    // holds no pointer to them when it goes.
    forgetPanes();
    delete splitter;
    splitter = nullptr;
    // The panel is forgotten before it goes: destroying its focused window
    // hands the focus to this window, whose WM_SETFOCUS asks the panel
    // (onSetFocus), and a strip whose destruction has reached its Pwin base
    // answers no SearchPanel call any more.
    FtwinPanel *dying = panel;
    panel = nullptr;
    delete dying;
    delete catalog;
    for (Ilist *&l : styleLists) {
        ILISTdestroy(l);
        l = nullptr;
    }
    OSfree(kinds);
}

void Ftwin::forgetPanes()
{
    tocPane = mainPane = nullptr;
    if (splitter) splitter->first = splitter->second = nullptr;
}

void Ftwin::_raise(int16_t event, intptr_t a, intptr_t b, intptr_t c)
{
    // Without a callback the event is simply dropped.
    if (events) events(this, event, a, b, c);
}

// A window whose name begins with the fill text from the settings takes nearly the whole MDI
// client area; others start at the default size.
void Ftwin::_initialSize(const char *name)
{
    const char *fill = g ? PGCACHElookupText(g, FTWIN_MSG_FILL_NAME, true) : nullptr;
    bool fills = false;
    if (fill && fill[0] && name) {
        size_t n = strlen(fill);
        // The length is compared first so that the loop stays inside name. Case is ignored: a fill
        // text "book" matches "BookOne".
        fills = strlen(name) >= n;
        for (size_t i = 0; fills && i < n; i++)
            fills = CHARlower[(unsigned char)name[i]] == CHARlower[(unsigned char)fill[i]];
    }
    RECT client = {};
    if (frame && frame->client) GetClientRect(frame->client, &client);
    if (fills) {
        // A client area of 800 by 600 gives 790 by 590, and the offset of 5 then leaves an equal
        // margin on both sides.
        int32_t w = client.right - FILL_MARGIN, h = client.bottom - FILL_MARGIN;
        applyGeometry(FRG_UNSET, FRG_UNSET, w, h);
        // If applyGeometry settled on a different width, the window is not filling the area and
        // the x it chose stands. The height and y follow the same rule.
        if (width == w) x = FILL_OFFSET;
        if (height == h) y = FILL_OFFSET;
    } else {
        applyGeometry(FRG_UNSET, FRG_UNSET, FTWIN_DEFAULT_WIDTH, FTWIN_DEFAULT_HEIGHT);
    }
    // One position change: the window takes its place and size together; an
    // unset coordinate keeps the one the system gave.
    if (x >= 0 || y >= 0) {
        RECT at = {};
        GetWindowRect(hwnd, &at);
        // GetWindowRect answers in screen coordinates, but a child window is positioned in those
        // of its parent.
        MapWindowPoints(HWND_DESKTOP, GetParent(hwnd), (POINT *)&at, 2);
        SetWindowPos(hwnd, nullptr, x >= 0 ? x : at.left, y >= 0 ? y : at.top, width, height,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    } else {
        resize(width, height);
    }
}

// ---- Panes ------------------------------------------------------------------------

bool Ftwin::_makeSplitter(const SplitLayout &l)
{
    RECT r = {};
    GetClientRect(hwnd, &r);
    // The splitter gets the height above the panel, and the panel counts only while it is shown.
    int32_t area = r.bottom - (panel && panelVisible == 1 ? panelHeight : 0);
    int st = 0;
    splitter = new (std::nothrow) Splitter(&st, &l, g, this, r.right, area, -1);
    if (!splitter || st || !splitter->hwnd) {
        // A half-made splitter is removed and the pointer cleared, because the other methods take
        // a non-null splitter as usable.
        delete splitter;
        splitter = nullptr;
        return false;
    }
    return true;
}

bool Ftwin::setPanes(Pwin *toc, Pwin *main)
{
    // Done before the pane pointers are stored, so a failure leaves them unchanged.
    if (!_makeSplitter(_twoPanes(orientation, barStyle))) return false;
    tocPane = toc;
    mainPane = main;
    int o = orientation;
    // Setting the orientation it already has is not idle: with both panes now known, this call
    // sets the bar's position and hands the panes to the splitter.
    setOrientation(o);
    commandFlags |= FTWIN_CAN_EXPORT;
    layout();
    return true;
}

bool Ftwin::setSinglePane(Pwin *pane)
{
    mainPane = pane;
    // Without a TOC pane, setOrientation only records its value and leaves the splitter alone.
    tocPane = nullptr;
    if (!_makeSplitter({1, 0, barStyle, 2})) return false;
    splitter->setFirstPane(pane);
    splitter->show();
    layout();
    return true;
}

void Ftwin::_splitterLayout(int o)
{
    if (splitter && tocPane && mainPane) splitter->setLayout(_twoPanes(o, barStyle));
}

void Ftwin::setOrientation(int n)
{
    // Before both panes exist the orientation is only remembered; setPanes applies it later.
    if (!splitter || !tocPane || !mainPane) {
        orientation = (int16_t)n;
        return;
    }
    // Hidden until everything is in place, so the steps between are not drawn.
    splitter->hide();
    if (FTWstacked(n) != FTWstacked(orientation)) _splitterLayout(n);
    RECT r = {};
    GetClientRect(splitter->hwnd, &r);
    // The split runs along the height when the panes are stacked and along the width when they are
    // side by side.
    int32_t d = FTWstacked(n) ? r.bottom : r.right;
    bool tocFirst;
    int32_t position;
    FTWsplit(n, d, &tocFirst, &position);
    splitter->setPosition(position);
    if (tocFirst)
        splitter->setPanes(tocPane, mainPane);
    else
        splitter->setPanes(mainPane, tocPane);
    splitter->show();
    // Stored last, because the test above compares the new orientation with the old one.
    orientation = (int16_t)n;
    // Hiding the splitter can take the focus from a pane; onSetFocus gives it back to the one
    // focusIndex names.
    SendMessageA(hwnd, WM_SETFOCUS, 0, 0);
}

// A pane takes its place in the client area in one position change, and
// none when it already has it (each change lays the pane's own children out
// again).
static void _FTWplace(Pwin *p, int32_t x, int32_t y, int32_t w, int32_t h)
{
    if (!p || !p->hwnd) return;
    RECT now = {};
    GetWindowRect(p->hwnd, &now);
    MapWindowPoints(nullptr, GetParent(p->hwnd), (POINT *)&now, 2);
    // The pane's own record is brought up to date even when the window need not move. A size of
    // zero or less is not recorded, though the window still gets it.
    p->x = x;
    p->y = y;
    if (w > 0) p->width = w;
    if (h > 0) p->height = h;
    if (now.left == x && now.top == y && now.right - now.left == w && now.bottom - now.top == h) return;
    SetWindowPos(p->hwnd, nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
}

void Ftwin::layout()
{
    if (!hwnd) return;
    RECT r = {};
    GetClientRect(hwnd, &r);
    int32_t below = 0;
    if (panel && panelVisible == 1 && panel->pane()) {
        below = panelHeight;
        _FTWplace(panel->pane(), 0, r.bottom - panelHeight, r.right, panelHeight);
        // The style bit is read because IsWindowVisible would also say no while a parent is
        // hidden, as it is before the book window is shown.
        if (!(GetWindowLongA(panel->pane()->hwnd, GWL_STYLE) & WS_VISIBLE)) panel->pane()->show();
    }
    // In a client area 600 high with a panel of 40, the panel sits at 560 and the splitter takes
    // 560. A panel taller than the area leaves the splitter zero, not a negative height.
    if (splitter) _FTWplace(splitter, 0, 0, r.right, r.bottom - below > 0 ? r.bottom - below : 0);
}

Pwin *Ftwin::focusPane(int index)
{
    if (index == FTW_FOCUS_TOC) return tocPane;
    if (index == FTW_FOCUS_MAIN) return mainPane;
    // Null while the panel is hidden, so callers test the result before setting the focus.
    return panel && panelVisible == 1 ? panel->pane() : nullptr;
}

// ---- Preferences ------------------------------------------------------------------

int32_t FTWINpreference(void *settings, int item, int32_t def, bool *present)
{
    const PrefStore *store = (const PrefStore *)settings;
    // Tells whether there is a settings store at all, not whether this item is in it.
    if (present) *present = store != nullptr;
    if (!store) return def;
    return store->getInt(PREF_GROUP_BOOK, item, (int16_t)def);
}

void Ftwin::applyPreferences()
{
    void *settings = g ? g->settings : nullptr;
    bool present = false;
    int32_t o = FTWINpreference(settings, FTW_PREF_ORIENTATION, FTW_LEFT, &present);
    if (!present) {
        // Without a store the defaults are a shown panel, a thin bar and the TOC at the left.
        if (panel && panelVisible == FTWIN_PANEL_UNSET) panelVisible = 1;
        barStyle = FTW_BAR_THIN;
        _splitterLayout(FTW_LEFT);
        if (orientation != FTW_LEFT) setOrientation(FTW_LEFT);
        return;
    }
    // Read only while unset, so a later preference message does not undo what the user chose with
    // the search panel command.
    if (panel && panelVisible == FTWIN_PANEL_UNSET)
        panelVisible = (uint8_t)(FTWINpreference(settings, FTW_PREF_SEARCH_VISIBLE, 1, nullptr) & 0xFF);
    // Stays -1 when the stored orientation equals the current one, and the split position the user
    // dragged to is then kept.
    int changed = o != orientation ? FTWorientation(o) : -1;
    barStyle = (int16_t)FTWbarStyle(FTWINpreference(settings, FTW_PREF_BAR_WIDTH, 1, nullptr));
    // Needed even when the orientation is unchanged, since the new bar style reaches the splitter
    // only this way.
    _splitterLayout(orientation);
    if (changed >= 0) setOrientation(changed);
}

LRESULT Ftwin::onPrefMessage(Pmsg m)
{
    if (PmsgPrefGroup(m) == PREF_GROUP_BOOK) {
        applyPreferences();
        // The panel's visibility may just have been decided, so the places are worked out again.
        layout();
    }
    return 0;
}

// ---- Menus --------------------------------------------------------------------------

bool Ftwin::initMenus(int, const char *formFile, const char *, const char *)
{
    if (status == 100 || !catalog) return false;
    setMenuAndBar(catalog->get(FTWIN_STR_MENU), catalog->get(FTWIN_STR_BAR));
    // The panel's dialog becomes the book's search forms.
    if (panel && formFile && formFile[0]) {
        panel->setFormFile(formFile);
        // Only the flag is set; the search form item follows it when onMdiActivate next fills the
        // menu.
        commandFlags |= FTWIN_CAN_FORMS;
    }
    return true;
}

// List 0 holds the main styles, 1 the TOC styles and 2 the print styles. The result is the command
// id of the first style.
int Ftwin::setStyleChoices(int list, Ilist *names)
{
    int first = list == 1 ? CMD_TOC_STYLE : CMD_MAIN_STYLE;
    // A list number out of range or an empty list of names changes nothing, so earlier choices
    // survive.
    if (list < 0 || list > 2 || (names && ILISTcount(names) == 0)) return first;
    ILISTdestroy(styleLists[list]);
    styleLists[list] = ILISTnew(0, 1, nullptr, nullptr);
    if (styleLists[list] && names) {
        const char *name;
        ILISTcursorSet(names, 1);
        while (ILISTcursorNext(names, &name, nullptr)) ILISTappend(styleLists[list], name, nullptr);
    }
    // The mark returns to the first style, as an older mark could point past the new names.
    markedIds[list] = (int16_t)first;
    return first;
}

void Ftwin::setPrintStyleChoices(Ilist *names)
{
    setStyleChoices(2, names);
    if (styleLists[2])
        commandFlags |= FTWIN_CAN_PRINT;
    else
        commandFlags &= ~FTWIN_CAN_PRINT;
}

void Ftwin::_setItem(int id, bool enable)
{
    // An inactive window has no menu to change; what the callers stored is applied at the next
    // activation.
    if (menu && frame && frame->menus) frame->menus->enableItem(id, enable);
}

void Ftwin::setHasHits(bool flag)
{
    hasHits = flag;
    if (panel) panel->setHasHits(flag);
    for (int id : {CMD_NEXT_HIT, CMD_PREVIOUS_HIT, CMD_CLEAR_SEARCH}) _setItem(id, flag);
}

void Ftwin::enableGoBack(bool flag)
{
    if (flag)
        commandFlags |= FTWIN_CAN_GO_BACK;
    else
        commandFlags &= ~FTWIN_CAN_GO_BACK;
    _setItem(CMD_GO_BACK, flag);
}

void Ftwin::enableCopy(bool flag, bool, bool)
{
    if (flag)
        commandFlags |= FTWIN_CAN_COPY;
    else
        commandFlags &= ~FTWIN_CAN_COPY;
    _setItem(CMD_COPY, flag);
    _setItem(CMD_COPY_SGML, flag);
}

// Changes only the flags. onInitMenuPopup reads them each time the book menu opens, so the menu
// needs no update here.
void Ftwin::enableObjectCommand(int command, bool flag)
{
    uint32_t bit = 0;
    switch (command) {
    case CMD_OPEN_ALT: bit = FTWIN_OBJ_OPEN_ALT; break;
    case CMD_REFRESH: bit = FTWIN_OBJ_REFRESH; break;
    case CMD_OBJECT: bit = FTWIN_OBJ_MENU; break;
    case CMD_OPEN_OBJECT: bit = FTWIN_OBJ_OPEN; break;
    case CMD_DELETE_OBJECT: bit = FTWIN_OBJ_DELETE; break;
    default: return;
    }
    if (flag)
        objectFlags |= bit;
    else
        objectFlags &= ~bit;
}

void Ftwin::addAnnotationKind(int16_t code, const char *text, intptr_t data)
{
    if (!kinds || !frame || !frame->menus) return;
    const char *label = FTWkindLabel(kinds, code, data, text, catalog ? catalog->get(FTWIN_STR_END_LINK) : nullptr);
    if (!label) return;
    // The id comes from the number of kinds so far: the third kind gets FTW_KIND_FIRST + 2. The
    // kind is recorded only once the menu has accepted the item, which keeps index and id in step.
    int id = FTW_KIND_FIRST + kinds->count;
    if (frame->menus->addItem(id, true, false, label, MENU_PLACEHOLDER) != 0) return;
    FTWkindAdd(kinds, code, data);
}

void Ftwin::enableAnnotationKind(int k, bool flag)
{
    if (!kinds || k < 0 || k >= kinds->count) return;
    // Kept as well as shown, since onMdiActivate enables the items again from this field.
    kinds->kinds[k].enabled = flag;
    if (frame && frame->menus) {
        int id = FTW_KIND_FIRST + k;
        frame->menus->updateItem(id, flag, false, nullptr, -1);
    }
}

void Ftwin::_fillStyleMenu(HMENU view, int list)
{
    int position = submenuPositions[list];
    // A negative position means that the menu has no submenu for this list.
    if (position < 0 || !view) return;
    if (!styleLists[list]) {
        EnableMenuItem(view, (UINT)position, MF_BYPOSITION | MF_GRAYED);
        return;
    }
    HMENU sub = GetSubMenu(view, position);
    if (!sub) return;
    int first = list == 1 ? CMD_TOC_STYLE : CMD_MAIN_STYLE;
    int most = list == 1 ? TOC_IDS : MAIN_IDS;
    // The names added below start at this same id, so the item that holds it has to go first.
    DeleteMenu(sub, (UINT)first, MF_BYCOMMAND);
    const char *name;
    int k = 0;
    ILISTcursorSet(styleLists[list], 1);
    // Ids count up from first, which is how onCommand tells the lists apart. The limit is 35 names
    // for the TOC and 36 for the main pane; further names get no item.
    while (k < most && ILISTcursorNext(styleLists[list], &name, nullptr))
        AppendMenuA(sub, MF_STRING, (UINT_PTR)(first + k++), name);
    CheckMenuItem(sub, (UINT)markedIds[list], MF_BYCOMMAND | MF_CHECKED);
    EnableMenuItem(view, (UINT)position, MF_BYPOSITION | MF_ENABLED);
}

LRESULT Ftwin::onMdiActivate(Pmsg m)
{
    // The view of the active window is its book's active view.
    if (PmsgMdiActivated(m)) _raise(VIEW_EV_ACTIVATED);
    if (!frame || !frame->menus) return 0;
    bool on = PmsgMdiActivated(m);
    if (on) {
        // Filled through mm while menu still has its earlier value; menu is set only when the
        // items are ready to go to the frame.
        HMENU mm = menuIndex ? frame->menus->loadMenu(menuIndex) : nullptr;
        if (mm) {
            bool visible = panelVisible == 1;
            _enable(mm, CMD_SEARCH_PANEL, commandFlags & FTWIN_CAN_PANEL);
            CheckMenuItem(mm, CMD_SEARCH_PANEL, MF_BYCOMMAND | (visible ? MF_CHECKED : MF_UNCHECKED));
            _enable(mm, CMD_FIND, commandFlags & FTWIN_CAN_FIND);
            _enable(mm, CMD_SEARCH_HISTORY, commandFlags & FTWIN_CAN_HISTORY);
            _enable(mm, CMD_PANEL_PASTE, commandFlags & FTWIN_CAN_PASTE);
            for (int id : {CMD_NEXT_HIT, CMD_PREVIOUS_HIT, CMD_CLEAR_SEARCH}) _enable(mm, id, hasHits);
            HMENU view = GetSubMenu(mm, FTWIN_VIEW_MENU);
            _fillStyleMenu(view, 1);
            _fillStyleMenu(view, 0);
            _enable(mm, CMD_COPY, commandFlags & FTWIN_CAN_COPY);
            _enable(mm, CMD_COPY_SGML, commandFlags & FTWIN_CAN_COPY);
            _enable(mm, CMD_GO_BACK, commandFlags & FTWIN_CAN_GO_BACK);
            _enable(mm, CMD_SEARCH_FORM, commandFlags & FTWIN_CAN_FORMS);
            _enable(mm, CMD_JOURNAL_SNAPSHOT, _journalOpen());
            if (kinds)
                for (int k = 0; k < kinds->count; k++) _enable(mm, FTW_KIND_FIRST + k, kinds->kinds[k].enabled);
            _enable(mm, CMD_EXPORT, commandFlags & FTWIN_CAN_EXPORT);
            _enable(mm, CMD_PRINT, commandFlags & FTWIN_CAN_PRINT);
            menu = mm;
            // With menu null again, the setters leave a menu alone that the frame did not accept.
            if (frame->menus->setMenu(menuIndex, mm) != 0) menu = nullptr;
        }
        // The window that lost the activation left the menu bar to this one.
        if (menuIndex && !menu) frame->menus->setFrameMenu();
        if (frame->bar && barIndex) frame->bar->selectConfig(barIndex);
    } else {
        // From here on state changes reach only the flags, until the window is activated again.
        restoreFrameMenu(m);
        menu = nullptr;
        if (frame->bar) frame->bar->selectDefaultConfig();
    }
    if (tocPane) tocPane->setActive(on);
    if (mainPane) mainPane->setActive(on);
    return 0;
}

// The frame's journal window takes the journal commands while it is open.
bool Ftwin::_journalOpen() const { return frame && frame->commandTarget; }

LRESULT Ftwin::onInitMenuPopup(Pmsg m)
{
    HMENU popup = PmsgPopupMenu(m);
    // A journal window opened after the activation.
    if (menu) _enable(menu, CMD_JOURNAL_SNAPSHOT, _journalOpen());
    // Only the book menu has items whose text and command depend on the selected object; other
    // popups go to the default handling.
    if (!menu || !catalog || popup != GetSubMenu(menu, FTWIN_BOOK_MENU)) return defaultProc(m);
    const char *object = catalog->get(FTWIN_STR_OBJECT);
    char text[ITEM_TEXT_MAX];
    int count = GetMenuItemCount(popup);
    // Finds the position of a, or of b when a is nowhere in the menu. Both are tried because the
    // code below may have given the item either id at an earlier opening.
    auto find = [&](int a, int b) {
        for (int pass = 0; pass < 2; pass++)
            for (int i = 0; i < count; i++)
                if ((int)GetMenuItemID(popup, i) == (pass ? b : a)) return i;
        return -1;
    };
    int open = find(CMD_OPEN_OBJECT, CMD_OPEN_ALT);
    if (open >= 0) {
        bool main = objectFlags & FTWIN_OBJ_OPEN, alt = objectFlags & FTWIN_OBJ_OPEN_ALT;
        FmtArg a = _FMTarg(object);
        FMTformat(text, sizeof text, catalog->get(FTWIN_STR_OPEN), &a, 1);
        // Open wins over its alternative when both are possible. With neither, the item keeps its
        // id and is greyed, so the next opening still finds it.
        UINT id = main ? (UINT)CMD_OPEN_OBJECT : alt ? (UINT)CMD_OPEN_ALT : GetMenuItemID(popup, open);
        ModifyMenuA(popup, (UINT)open, MF_BYPOSITION | MF_STRING | (main || alt ? 0 : MF_GRAYED), id, text);
    }
    int del = find(CMD_DELETE_OBJECT, CMD_REFRESH);
    if (del >= 0) {
        bool remove = objectFlags & FTWIN_OBJ_DELETE, refresh = objectFlags & FTWIN_OBJ_REFRESH;
        FmtArg a = _FMTarg(object);
        // The refresh wording appears only when deleting is not possible, matching the id chosen
        // below.
        FMTformat(text, sizeof text, catalog->get(refresh && !remove ? FTWIN_STR_REFRESH : FTWIN_STR_DELETE), &a, 1);
        UINT id = remove ? (UINT)CMD_DELETE_OBJECT : refresh ? (UINT)CMD_REFRESH : GetMenuItemID(popup, del);
        ModifyMenuA(popup, (UINT)del, MF_BYPOSITION | MF_STRING | (remove || refresh ? 0 : MF_GRAYED), id, text);
    }
    return 0;
}

void Ftwin::_chooseStyle(int list, int command)
{
    if (!menu) return;
    UINT state = GetMenuState(menu, (UINT)command, MF_BYCOMMAND);
    // An id that is not in the menu, or a style already marked, raises no event.
    if (state == (UINT)-1 || (state & MF_CHECKED)) return;
    CheckMenuItem(menu, (UINT)markedIds[list], MF_BYCOMMAND | MF_UNCHECKED);
    CheckMenuItem(menu, (UINT)command, MF_BYCOMMAND | MF_CHECKED);
    markedIds[list] = (int16_t)command;
    char text[STYLE_TEXT_MAX] = "";
    GetMenuStringA(menu, (UINT)command, text, sizeof text, MF_BYCOMMAND);
    // The name lies in a local buffer, so the receiver can use it only during the call. The event
    // comes last because the window may not outlive it.
    _raise(VIEW_EV_STYLE, list, (intptr_t)text);
}

// ---- Commands -----------------------------------------------------------------------

LRESULT Ftwin::onCommand(Pmsg m)
{
    int id = PmsgCommandId(m);
    // While a query runs, Clear is the only command carried out.
    if (searching && id != CMD_CLEAR_SEARCH) {
        defaultProc(m);
        return FTWIN_NOT_TAKEN;
    }
    // A view event may destroy the window: nothing of it is touched after one.
    if (_isViewCommand(id)) {
        _raise(VIEW_EV_COMMAND, id);
        return 0;
    }
    int k = kinds ? FTWkindOfCommand(kinds, id) : -1;
    if (k >= 0) {
        _raise(kinds->kinds[k].code, kinds->kinds[k].data);
        return 0;
    }
    // These ranges rely on the ids of the TOC styles, the main styles and the panel paste command
    // being in ascending order.
    if (id >= CMD_TOC_STYLE && id < CMD_MAIN_STYLE) {
        _chooseStyle(1, id);
        return 0;
    }
    if (id >= CMD_MAIN_STYLE && id < CMD_PANEL_PASTE) {
        _chooseStyle(0, id);
        return 0;
    }
    switch (id) {
    case CMD_OPEN_COLLECTION:
        if (frame && frame->hwnd) SendMessageA(frame->hwnd, WM_COMMAND, CMD_OPEN_COLLECTION, 0);
        return 0;
    case CMD_PRINT:
        printSections(0);
        if (frame && frame->hwnd) SetActiveWindow(frame->hwnd);
        return 0;
    case CMD_EXPORT:
        printSections(1);
        return 0;
    case CMD_PRINT_SETUP:
        if (frame && frame->hwnd) SendMessageA(frame->hwnd, m.message, m.wParam, m.lParam);
        return 0;
    case CMD_PASTE:
    case CMD_PANEL_PASTE: {
        char *text = nullptr;
        int32_t length = 0;
        // The clipboard is read only when there is a panel to take the text.
        if (panel && readClipboard(&text, &length)) panel->insertText(text);
        OSfree(text);
        return 0;
    }
    case CMD_FIND:
        if (panel) panel->run();
        return 0;
    case CMD_SEARCH_FORM:
    case CMD_SEARCH_HISTORY:
        // The panes stay busy while the dialog holds the query (its event 4 frees them).
        if (!panel) return 0;
        if (tocPane) tocPane->setBusy(1);
        if (mainPane) mainPane->setBusy(1);
        // When no dialog opened, its closing event will not come, so the same event is raised here
        // to free the panes.
        if (!panel->openDialog(hasHits)) panelEvent(4, nullptr);
        return 0;
    case CMD_CLEAR_SEARCH:
        // This command can arrive while the query is still running inside panelEvent; ending the
        // search here makes that method skip its own ending.
        if (searching) _endSearch();
        if (panel) panel->clear();
        _raise(VIEW_EV_COMMAND, CMD_CLEAR_SEARCH);
        return 0;
    case CMD_SEARCH_PANEL:
        if (!panel) return 0;
        // Any value but 1 counts as hidden, so the unset state turns to shown.
        panelVisible = panelVisible == 1 ? 0 : 1;
        if (!panelVisible && panel->pane()) panel->pane()->hide();
        if (menu) CheckMenuItem(menu, CMD_SEARCH_PANEL, MF_BYCOMMAND | (panelVisible ? MF_CHECKED : MF_UNCHECKED));
        // Gives the splitter the panel's height, or takes it back.
        layout();
        if (panelVisible && panel->pane()) panel->pane()->show();
        return 0;
    default:
        return FTWIN_NOT_TAKEN;
    }
}

void Ftwin::runSearch(const char *text)
{
    if (!panel) return;
    panel->setText(text ? text : "");
    panel->run();
}

void Ftwin::copySearch(Ftwin *source)
{
    if (!panel || !source || !source->panel) return;
    const char *q = source->panel->query();
    // An empty query in the source starts nothing and leaves this panel's text as it is.
    if (!q || !q[0]) return;
    // The source's text may change under the run: a copy is run.
    size_t n = strlen(q);
    char *copy = (char *)OSmalloc(n + 1);
    if (!copy) return;
    memcpy(copy, q, n + 1);
    runSearch(copy);
    OSfree(copy);
}

// Undoes what panelEvent set up for a query: the status text, the wait cursor, the mouse capture
// and the tool bar's restriction to Clear.
void Ftwin::_endSearch()
{
    if (frame && frame->statusLine) frame->statusLine->clearPane(1);
    searching = 0;
    if (savedCursor) SetCursor(savedCursor);
    ReleaseCapture();
    if (frame && frame->bar) frame->bar->setOnlyCommand(-1);
}

void Ftwin::panelEvent(int event, const char *text)
{
    switch (event) {
    case 0:
        if (!text || !text[0]) return;
        focusIndex = FTW_FOCUS_PANEL;
        _setItem(CMD_CLEAR_SEARCH, true);
        savedCursor = SetCursor(LoadCursor(nullptr, IDC_WAIT));
        // The mouse is captured so that clicks do not reach the panes during the query. The
        // capture goes to the bar when it is shown, as its Clear button must stay clickable, and
        // otherwise to this window.
        if (frame && frame->bar && frame->bar->shown && frame->bar->hwnd) {
            // The bar keeps its Clear button usable while the query runs.
            SetCapture(frame->bar->hwnd);
            frame->bar->setOnlyCommand(CMD_CLEAR_SEARCH);
            if (frame->statusLine) frame->statusLine->showString(1, FTWIN_STR_SEARCHING);
        } else {
            SetCapture(hwnd);
        }
        // Set before the event, because onCommand tests it for commands that arrive while the
        // query runs.
        searching = 1;
        _raise(VIEW_EV_QUERY, (intptr_t)text); // the query runs inside this call
        // Already zero when the Clear command ended the search during the query.
        if (searching) _endSearch();
        return;
    case 1: _raise(VIEW_EV_COMMAND, CMD_CLEAR_SEARCH); return;
    case 2: _raise(VIEW_EV_COMMAND, CMD_NEXT_HIT); return;
    case 3: _raise(VIEW_EV_COMMAND, CMD_PREVIOUS_HIT); return;
    case 4:
        if (tocPane) tocPane->setBusy(0);
        if (mainPane) mainPane->setBusy(0);
        return;
    default: return;
    }
}

void Ftwin::printSections(int exportFlag)
{
    if (!events || !catalog) return;
    // Export asks for a TOC pane also in a window that shows none.
    Pwin *lent = nullptr;
    // The receiver answers through the address of lent, which stays null when no pane is lent.
    if (tocPane || exportFlag) _raise(VIEW_EV_LEND_TOC, 1, (intptr_t)&lent);
    Ilist *formats = styleLists[2];
    Ilist *exports = nullptr;
    if (exportFlag) {
        // exports marks the list made here, so the destroy at the end spares the window's own
        // print styles.
        exports = formats = ILISTnew(0, 1, nullptr, nullptr);
        for (int i = 0; formats && i < 4; i++)
            ILISTappend(formats, catalog->get(FTWIN_STR_TITLES + i), (void *)(intptr_t)(CMD_EXPORT_TITLES + i));
    }
    FtwinSectionDialog *d = formats ? FTWINnewSectionDialog(this, exportFlag != 0, formats, lent) : nullptr;
    if (d && d->run() == 1) {
        if (!exportFlag) {
            if (lent) lent->hide();
            const char *f = d->format() ? d->format() : "";
            // The text comes from the dialog, which is deleted below, so a heap copy goes with the
            // event. It is not freed here and is null when memory is short.
            char *copy = (char *)OSmalloc(strlen(f) + 1);
            if (copy) memcpy(copy, f, strlen(f) + 1);
            _raise(VIEW_EV_PRINT, (intptr_t)copy, 0, d->printNotes());
        } else {
            intptr_t value = (intptr_t)ILISTget(formats, d->format() ? d->format() : "");
            const char *n = d->fileName() ? d->fileName() : "";
            char *copy = (char *)OSmalloc(strlen(n) + 1);
            if (copy) memcpy(copy, n, strlen(n) + 1);
            _raise(VIEW_EV_EXPORT, value, (intptr_t)copy);
        }
    }
    // Deleted before the pane goes back, because the dialog was made over it.
    delete d;
    // A lent pane comes back also when the dialog could not be made.
    if (lent) _raise(VIEW_EV_LEND_TOC, 0);
    ILISTdestroy(exports);
}

void Ftwin::askNewAnnotation(const char *typeName, bool link, const char *takenName, bool taken)
{
    if (!catalog) return;
    const char *type = typeName ? typeName : "";
    // After a clash of names the user is told first and then asked again with the same dialog.
    if (taken) {
        char text[256];
        FmtArg a[2] = {_FMTarg(type), _FMTarg(takenName ? takenName : "")};
        FMTformat(text, sizeof text, catalog->get(FTWIN_STR_TAKEN), a, 2);
        OSmessageBox(hwnd, text, catalog->get(FTWIN_STR_CAPTION), MB_OK | MB_ICONEXCLAMATION);
    }
    char caption[128], label[128];
    FmtArg a = _FMTarg(type);
    FMTformat(caption, sizeof caption, catalog->get(FTWIN_STR_CREATE), &a, 1);
    FMTformat(label, sizeof label, catalog->get(FTWIN_STR_NAME_OF), &a, 1);
    FtwinNameDialog *d = FTWINnewNameDialog(this, link, caption, label);
    if (d && d->run() == 1) {
        // Access 2 becomes 1 and anything else 2; a two-way link turns the sign, so access 2 with
        // a two-way link gives -1.
        intptr_t code = d->access() == 2 ? 1 : 2;
        if (link && d->direction() == FTWIN_TWO_WAY) code = -code;
        // Raised before the dialog is deleted, as the name is the dialog's own text.
        _raise(VIEW_EV_NEW_ANNOT, (intptr_t)(d->name() ? d->name() : ""), code);
    }
    delete d;
}

void Ftwin::selectAnnotation(AnnotSet *set, int32_t element)
{
    int index = -1;
    int answer = FTWINselectAnnotation(this, set, element, &index);
    // The index counts from 0 and the events from 1, so the first annotation is sent as 1. Answers
    // other than 1 and 2 raise nothing.
    if (answer == 1) _raise(VIEW_EV_OPEN_ANNOT, index + 1);
    if (answer == 2) _raise(VIEW_EV_DELETE_ANNOT, index + 1);
}

void Ftwin::confirmDeleteAnnotation(const char *typeName, const char *annotationName)
{
    if (!catalog) return;
    char text[256], type[128] = "";
    if (typeName && annotationName) {
        size_t n = strlen(typeName);
        // A longer type name is cut to 127 characters to leave room for the terminator.
        if (n >= sizeof type) n = sizeof type - 1;
        for (size_t i = 0; i < n; i++) type[i] = (char)CHARlower[(unsigned char)typeName[i]];
        type[n] = '\0';
        FmtArg a[2] = {_FMTarg((const char *)type), _FMTarg(annotationName)};
        FMTformat(text, sizeof text, catalog->get(FTWIN_STR_DELETE_NAMED), a, 2);
    } else {
        // Without both names the question is asked in its general wording.
        snprintf(text, sizeof text, "%s", catalog->get(FTWIN_STR_DELETE_ANY));
    }
    if (OSmessageBox(hwnd, text, catalog->get(FTWIN_STR_CAPTION), MB_YESNO | MB_ICONQUESTION) == IDYES)
        _raise(VIEW_EV_CONFIRMED);
}

// ---- Keys, focus, size ----------------------------------------------------------------

LRESULT Ftwin::onChar(Pmsg m)
{
    int c = PmsgKey(m);
    bool shown = panel && panelVisible == 1 && panel->pane();
    switch (c) {
    case 8:
        // Backspace only moves to the panel; its text is not changed.
        if (shown) SetFocus(panel->pane()->hwnd);
        return 0;
    case 9: {
        // Tab goes forward and Shift+Tab back. Whether there is a TOC pane and a shown panel is
        // passed along so that the step can take account of them.
        focusIndex = (int16_t)FTWnextFocus(tocPane != nullptr, shown, focusIndex, PkeyDown(VK_SHIFT) ? -1 : 1);
        Pwin *p = focusPane(focusIndex);
        if (p && p->hwnd) SetFocus(p->hwnd);
        return 0;
    }
    case 13:
        if (shown) panel->run();
        return 0;
    default:
        if (shown) {
            char text[2] = {(char)c, 0};
            panel->insertText(text);
            // The focus follows the first character, so the rest of the typing goes straight to
            // the panel.
            SetFocus(panel->pane()->hwnd);
        }
        return 0;
    }
}

LRESULT Ftwin::onKeyDown(Pmsg m)
{
    // Keys pressed while the window itself has the focus are meant for the text, so the main pane
    // gets them.
    if (mainPane && mainPane->hwnd) return SendMessageA(mainPane->hwnd, m.message, m.wParam, m.lParam);
    return 0;
}

LRESULT Ftwin::onSetFocus(Pmsg m)
{
    // Keeps the focus in the panel when it is already there, instead of moving it to the pane
    // remembered before.
    if (panel && panel->hasFocus()) focusIndex = FTW_FOCUS_PANEL;
    Pwin *p = focusPane(focusIndex);
    if (p && p->hwnd) {
        SetFocus(p->hwnd);
        return 0;
    }
    return defaultProc(m);
}

LRESULT Ftwin::onSize(Pmsg m)
{
    int kind = PmsgSizeKind(m);
    if (events) {
        // SIZE_RESTORED also comes with ordinary resizing; the flag singles out the return from
        // the minimized state.
        if (minimized && kind == SIZE_RESTORED) {
            minimized = 0;
            _raise(VIEW_EV_RESTORED);
            activate();
        } else if (kind == SIZE_MINIMIZED) {
            minimized = 1;
            _raise(VIEW_EV_MINIMIZED);
        }
    }
    layout();
    return defaultProc(m);
}

LRESULT Ftwin::beforeMessageBox(const char *)
{
    // Takes the searching text out of the status line before a message appears; the search itself
    // goes on.
    if (searching && frame && frame->statusLine) frame->statusLine->clearPane(1);
    return 0;
}

int Ftwin::frameActivated(int flag)
{
    // The panes learn of the whole frame's activation here, and of this window's own in
    // onMdiActivate.
    if (tocPane) tocPane->setActive(flag);
    if (mainPane) mainPane->setActive(flag);
    return 0;
}
