// The journal window: button strip, timer, entry list, clipboard and file
// commands around the portable recorder and player. It does not show the
// places it plays: the API's journal event handler does.
#include "app/journal/hwin.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "app/journal/jrnclip.h"
#include "bookstore/hist.h"
#include "core/os.h"
#include "core/str.h"
#include "winframe/dlog.h"
#include "winframe/gdifonts.h"
#include "winframe/menumgr.h"
#include "winframe/pcache.h"
#include "winframe/pcatalog.h"
#include "winframe/pdraw.h"
#include "winframe/pg.h"
#include "winframe/pgcache.h"

namespace {

// The settings reader shared by all journal windows. While it is null the list starts folded and
// intervalSeconds() answers -1.
HwinPrefFn _hwinPrefs = nullptr;

// Strip buttons in the order they are made: id, bitmap string, label string.
struct HwinButtonSpec {
    int id;
    int bitmap;
    int label; // 0: none
};
// The order matters to _makeButtons(): it gives up the rest of the strip when one of the buttons
// up to JRN_REPEAT can't be made, so JRN_EXPAND and JRN_RECORD stand last. A bitmap string holds
// the name of a bitmap resource, not a caption.
const HwinButtonSpec _hwinButtons[HWIN_BUTTONS] = {
    {JRN_PREV, 2002, 2036},   {JRN_PLAY, 2004, 2038},  {JRN_NEXT, 2003, 2037},  {JRN_STOP, 2005, 2039},
    {JRN_PAUSE, 2006, 2040},  {JRN_REPEAT, 2007, 2041}, {JRN_EXPAND, 2001, 0}, {JRN_RECORD, 2009, 2042}};

// Where each control takes the focus on Tab, in screen order.
const int _hwinTabOrder[] = {JRN_RECORD, JRN_PREV, JRN_PLAY, JRN_NEXT, JRN_STOP, JRN_PAUSE, JRN_REPEAT, JRN_EXPAND,
                             HWIN_LIST_ID};

// The face box is the area of a button bitmap in which _setFace() places the label. The two list
// columns are start positions within the list, not widths.
enum {
    HWIN_FACE_BOX_WIDTH = 44, HWIN_FACE_BOX_HEIGHT = 35,
    HWIN_EXPAND_SIZE_W = 21, HWIN_EXPAND_SIZE_H = 22, HWIN_EXPAND_Y = 7,
    HWIN_LABEL_POINTS = 6, HWIN_ROW_POINTS = 9,
    HWIN_LIST_COL1 = 30, HWIN_LIST_COL2 = 160
};

// Window property under which fileHook() keeps its Hwin on the dialog, from WM_INITDIALOG until
// WM_DESTROY.
const char *const _hwinOwnerProp = "hwinOwner";

// Added to the strip height wherever the window is sized, because the window carries a caption
// above the strip.
int32_t _hwinCaption()
{
    return GetSystemMetrics(SM_CYCAPTION);
}

// The file name of a path: the part after the last backslash.
const char *_hwinFileName(const char *path)
{
    const char *slash = strrchr(path, '\\');
    // A path without a backslash is returned whole. The result points into the caller's string:
    // "C:\\j\\trip.jrn" gives its tail "trip.jrn".
    return slash ? slash + 1 : path;
}

} // namespace

// Call this before a window is made if the initial style is to count, since the constructor reads
// that once. The interval is read anew at each intervalSeconds() call.
void HWINsetPrefReader(HwinPrefFn reader)
{
    _hwinPrefs = reader;
}

// ---- The entry list ------------------------------------------------------------

// The column list control as the list pane sees it.
class EntryListPane::Columns : public PcolumnList {
public:
    // Only borrows the control. The pane deletes both, after it has detached this adapter with
    // setList(nullptr).
    explicit Columns(CtlColList *l) : l_(l) {}
    HWND listWindow() override { return l_->hwnd; }
    void columns(SpgColumns *c) override
    {
        c->count = l_->count;
        // Bounded by both limits, since the two column arrays come from different headers and
        // neither may be overrun.
        for (int i = 0; i < SPG_COLUMNS_MAX && i < CTLRULE_MAX_COLUMNS; i++) {
            c->start[i] = l_->x[i];
            c->width[i] = l_->widths[i];
        }
    }
    int setColumnPositions(const int32_t *starts) override { return l_->setColumnPositions(starts); }
    int moveTo(int32_t x, int32_t y) override { return l_->moveTo(x, y); }
    int sizeTo(int32_t w, int32_t h) override { return l_->sizeTo(w, h); }
    LRESULT drawItem(Pmsg m) override { return l_->drawItem(m); }
    LRESULT compareItems(Pmsg m) override { return l_->compareItems(m); }

private:
    CtlColList *l_;
};

// A failure leaves the list null, and most methods test for that before they send it a message.
// The caller learns of a failed pane through the status and has to delete it.
EntryListPane::EntryListPane(int *status, Pg *g, Hwin *o, int32_t w, int32_t h) : ListPane(status, g, o, w, h), owner(o)
{
    if (*status) return;
    // The rows are owner drawn without LBS_HASSTRINGS, so each list item is just a ColRow pointer
    // and the list copies no text. No LBS_SORT is passed either: rows must stay in journal order,
    // because row index + 1 is used as the entry number. LBS_NOTIFY brings the selection and
    // double click codes that onCommand() handles.
    list = CtlColList::create(status, g,
                              WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY | LBS_OWNERDRAWFIXED |
                                  LBS_NOINTEGRALHEIGHT | LBS_WANTKEYBOARDINPUT | LBS_EXTENDEDSEL,
                              w, h, hwnd, HWIN_LIST_ID, nullptr);
    if (*status || !list) return;
    int32_t starts[CTLRULE_MAX_COLUMNS] = {HWIN_LIST_COL1, HWIN_LIST_COL2};
    list->setColumns(2, 0, starts);
    HDC dc = GetDC(hwnd);
    PfontSpec wanted = {HWIN_ROW_POINTS, 0}, cached = {0, 0};
    // The font belongs to the pane, not to the list, and must outlive the control that draws with
    // it.
    if (dc && PmakeUIFont(dc, &wanted, &cached, &font) && font) list->setFont(font);
    if (dc) ReleaseDC(hwnd, dc);
    const char *t[LPANE_TITLES] = {o->text(2024), o->text(2025)};
    setTitles(t);
    columns_ = new Columns(list);
    setList(columns_);
}

// Goes from user to used: the base class lets go of the adapter first, then the list window goes,
// and only then the rows its items point to and the font it draws with.
EntryListPane::~EntryListPane()
{
    setList(nullptr);
    delete list;
    delete columns_;
    for (ColRow *r : rows) {
        OSfree((void *)r->text[0]);
        OSfree((void *)r->text[1]);
        OSfree(r);
    }
    if (font) DeleteObject(font);
}

// Makes the row for a journal entry, numbered from 1. The row and its two texts are owned by the
// rows vector, and the list box only holds the pointer. If one of the three allocations fails the
// others are released and paneStatus records it.
ColRow *EntryListPane::_makeRow(int32_t entry)
{
    std::string book, reference;
    int16_t revision = 0;
    JRNCLIProwTexts(HISTgetTitle(owner->journal, entry), HISTgetBook(owner->journal, entry, &revision), book,
                    reference);
    ColRow *r = (ColRow *)OScalloc(sizeof(ColRow));
    char *b = STRdup(book.c_str());
    char *ref = STRdup(reference.c_str());
    if (!r || !b || !ref) {
        OSfree(r);
        OSfree(b);
        OSfree(ref);
        paneStatus = HWIN_NO_MEMORY;
        return nullptr;
    }
    r->text[0] = b;
    r->text[1] = ref;
    rows.push_back(r);
    return r;
}

// Position counts from 1, and 0 or less appends. For position 3 the row goes in at list index 2,
// and index + 1 gives 3 again for the selection and the player. The journal must already hold the
// entry, since the texts are read from it.
bool EntryListPane::addRow(int32_t position, int32_t entry)
{
    ColRow *r = _makeRow(entry);
    if (!r || !list) return false;
    LRESULT index;
    if (position <= 0) index = SendMessageA(list->hwnd, LB_ADDSTRING, 0, (LPARAM)r);
    else index = SendMessageA(list->hwnd, LB_INSERTSTRING, (WPARAM)(position - 1), (LPARAM)r);
    if (index < 0) return false;
    select((int32_t)index + 1);
    owner->player.position = (int32_t)index + 1;
    return true;
}

// Only appends, so the list has to be empty beforehand: showList() calls it on a new pane and
// openJournal() after newJournal() has emptied the old one. Running out of memory ends the list
// early.
void EntryListPane::fill(int32_t position)
{
    int32_t n = HISTcount(owner->journal);
    for (int32_t i = 1; i <= n; i++) {
        ColRow *r = _makeRow(i);
        if (!r) break;
        SendMessageA(list->hwnd, LB_ADDSTRING, 0, (LPARAM)r);
    }
    select(position);
    owner->player.position = position;
}

// Position counts from 1, and anything lower just clears the selection.
void EntryListPane::select(int32_t position)
{
    if (!list) return;
    // In an extended selection list, selecting a row adds to what is selected, so everything is
    // cleared first (index -1 means all rows).
    SendMessageA(list->hwnd, LB_SETSEL, FALSE, -1);
    if (position < 1) return;
    SendMessageA(list->hwnd, LB_SETSEL, TRUE, position - 1);
    // The caret has to follow, because onCommand() takes the current entry from the caret and not
    // from the selection.
    SendMessageA(list->hwnd, LB_SETCARETINDEX, (WPARAM)(position - 1), FALSE);
}

// Clears the list box before freeing the rows, so that it never holds pointers to freed memory.
// The journal itself is not touched.
void EntryListPane::empty()
{
    if (list) SendMessageA(list->hwnd, LB_RESETCONTENT, 0, 0);
    for (ColRow *r : rows) {
        OSfree((void *)r->text[0]);
        OSfree((void *)r->text[1]);
        OSfree(r);
    }
    rows.clear();
}

// The index counts from 0, unlike the positions elsewhere. The ColRow stays in the rows vector and
// is freed by empty() or the destructor.
void EntryListPane::deleteRow(int32_t index)
{
    if (list) SendMessageA(list->hwnd, LB_DELETESTRING, (WPARAM)index, 0);
}

int32_t EntryListPane::rowCount()
{
    return list ? (int32_t)SendMessageA(list->hwnd, LB_GETCOUNT, 0, 0) : 0;
}

// Returns indexes from 0, and an empty vector when there is no list, no selection or an error,
// which the list box reports as a negative number.
std::vector<int> EntryListPane::selectedRows()
{
    std::vector<int> out;
    if (!list) return out;
    LRESULT n = SendMessageA(list->hwnd, LB_GETSELCOUNT, 0, 0);
    if (n <= 0) return out;
    out.resize((size_t)n);
    LRESULT got = SendMessageA(list->hwnd, LB_GETSELITEMS, (WPARAM)n, (LPARAM)out.data());
    // Trimmed to the number really delivered, so no unfilled element is taken for row 0.
    out.resize(got > 0 ? (size_t)got : 0);
    return out;
}

LRESULT EntryListPane::onCommand(Pmsg m)
{
    if (PmsgCommandId(m) != HWIN_LIST_ID || !list) return 0;
    int code = PmsgCommandCode(m);
    if (code != LBN_SELCHANGE && code != LBN_DBLCLK) return 0;
    LRESULT caret = SendMessageA(list->hwnd, LB_GETCARETINDEX, 0, 0);
    // A single click only moves the player's position. A double click moves it too and then asks
    // the application to show that entry.
    if (caret >= 0) owner->player.position = (int32_t)caret + 1;
    if (code == LBN_SELCHANGE) return 0;
    owner->event(JRN_EVENT_SHOW, owner->player.position);
    return 1;
}

// ---- The window ---------------------------------------------------------------

Hwin::Hwin(Pg *g, MdiFrame *f, const char *name, const char *privDir, const char *pubDir, HwinEventFn cb,
           intptr_t data)
    : MdiChild(g, f, "History"), player(this)
{
    // Comes first, since the window title, the menu name and the bitmap names below are all read
    // from this catalog.
    catalog = new Pcatalog(&status, g, HWIN_FIRST_STRING, HWIN_LAST_STRING);
    if (status) return;
    // The last column is narrower than the others because it holds only the small expand button,
    // hence one full column less and a fixed remainder.
    width = (HWIN_BUTTONS - 1) * HWIN_COLUMN_WIDTH + 37;
    height = _hwinCaption() + HWIN_STRIP_HEIGHT;
    if (!create("journal", name, WS_CHILD | WS_CLIPSIBLINGS | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, text(2031),
                "arrow")) {
        status = 20;
        return;
    }
    setMenuAndBar(text(2032), text(2033));
    callback = cb;
    callbackData = data;
    if (pubDir) {
        publicDir = pubDir;
        hasPublic = true;
    }
    if (privDir) {
        privateDir = privDir;
        hasPrivate = true;
    }
    // Windows hands out the same number for the same name in every process, so entries can be
    // pasted from one running copy of the program into another.
    clipFormat = RegisterClipboardFormatA("Sorvanix Journal");
    const char *listName = PGCACHElookupText(g, HWIN_MSG_LIST_NAME, false);
    journal = HISTnew(listName ? listName : "");
    if (!journal) {
        errorMessageById(HWIN_ERR_NO_LIST, text(2034));
        status = HWIN_ERR_NO_LIST;
        return;
    }
    setTitle(text(2017));
    _makeButtons();
    if (frame) {
        // Menu commands reach this window as long as it is the frame's command target. The
        // destructor takes this back only if no other window has taken the place since.
        frame->setCommandTarget(this);
        if (frame->menus) {
            MenuMgr *mm = frame->menus;
            mm->addItem(JRN_CMD_START_RECORDING, true, false, nullptr, 0);
            mm->addItem(CMD_JOURNAL_DELETE, true, false, nullptr, 0);
            mm->updateItem(JRN_CMD_START_RECORDING, true, false, nullptr, 0);
            mm->updateItem(CMD_JOURNAL_DELETE, true, false, nullptr, 0);
            // These stay disabled until there is something to act on: entries for the steps, an
            // open list as well for showing, a file for renaming.
            for (int id : std::initializer_list<int>{JRN_CMD_STOP_RECORDING, JRN_CMD_NEXT, JRN_CMD_PREVIOUS, JRN_CMD_SHOW, CMD_JOURNAL_RENAME})
                mm->addItem(id, false, false, nullptr, 0);
        }
    }
    int32_t style = 0;
    // Only style 1 opens the list at once. A missing reader or setting leaves the window folded.
    if (_hwinPrefs && _hwinPrefs(HWIN_PREF_INITIAL_STYLE, &style) && style == 1) {
        showList(true, true);
        collapsed = false;
        _setFace(JRN_EXPAND - JRN_PREV, text(2000), nullptr);
    }
    if (frame) frame->setTopChild(this);
}

// Asks about unsaved changes first, while the window, the journal and the texts still exist.
// Cancel isn't offered because destruction can't be called off. After onClose() the question
// doesn't come again, as that clears the modified flag.
Hwin::~Hwin()
{
    if (modified && journal) askSave(2030, MB_YESNO);
    if (hwnd) KillTimer(hwnd, HWIN_TIMER);
    for (CtlButton *&b : buttons) {
        delete b;
        b = nullptr;
    }
    delete pane;
    pane = nullptr;
    if (journal) HISTfree(journal);
    journal = nullptr;
    if (frame) {
        // Another journal window may have become the target or top child in the meantime, and its
        // registration must survive this one.
        if (frame->commandTarget == this) frame->setCommandTarget(nullptr);
        if (frame->topChild() == this) frame->setTopChild(nullptr);
        if (frame->menus)
            for (int id : std::initializer_list<int>{JRN_CMD_START_RECORDING, JRN_CMD_STOP_RECORDING, JRN_CMD_SHOW, JRN_CMD_NEXT,
                           JRN_CMD_PREVIOUS, CMD_JOURNAL_RENAME, CMD_JOURNAL_DELETE})
                frame->menus->updateItem(id, false, false, nullptr, 0);
    }
    // Goes last because askSave() above reads its texts from it.
    delete catalog;
}

// Never returns null: a missing catalog or string gives an empty text, so callers can pass the
// result straight on.
const char *Hwin::text(int id) const
{
    const char *t = catalog ? catalog->get((uint32_t)id) : nullptr;
    return t ? t : "";
}

// Null for an id outside the strip and for a button that could not be made. The callers test for
// it, so a shortened strip still works.
HWND Hwin::_button(int id) const
{
    int i = id - JRN_PREV;
    return i >= 0 && i < HWIN_BUTTONS && buttons[i] ? buttons[i]->hwnd : nullptr;
}

// Gives a button a new picture, with the label drawn into the bitmap itself. If the button or the
// bitmap is missing the old face stays.
void Hwin::_setFace(int index, const char *bitmapName, const char *label)
{
    CtlButton *b = buttons[index];
    if (!b) return;
    HBITMAP bm = LoadBitmapA(g->resourceInstance, bitmapName);
    if (!bm) return;
    BITMAP info = {};
    GetObjectA(bm, sizeof info, &info);
    if (label && *label) {
        HDC screen = GetDC(nullptr);
        HDC mem = CreateCompatibleDC(screen);
        HFONT font = nullptr;
        PfontSpec wanted = {HWIN_LABEL_POINTS, 0}, cached = {0, 0};
        if (mem && PmakeUIFont(screen, &wanted, &cached, &font) && font) {
            HGDIOBJ oldBm = SelectObject(mem, bm);
            HGDIOBJ oldFont = SelectObject(mem, font);
            SIZE s = {0, 0};
            int32_t n = (int32_t)strlen(label);
            GetTextExtentPoint32A(mem, label, n, &s);
            // Centres the label in the box: a text 20 wide starts at (44 - 20) / 2 = 12. One that
            // is too wide starts at the left edge instead of at a negative position.
            int32_t l = s.cx < HWIN_FACE_BOX_WIDTH ? (HWIN_FACE_BOX_WIDTH - s.cx) / 2 : 0;
            // Sets the label at the bottom with one pixel to spare: a text 10 high starts at 35 -
            // 10 - 1 = 24.
            int32_t t = HWIN_FACE_BOX_HEIGHT - s.cy - 1;
            PdrawStateText(mem, font, 0, label, n, l, t, HWIN_FACE_BOX_WIDTH, HWIN_FACE_BOX_HEIGHT);
            // Both must be out of the memory DC before they are used further: the font is deleted
            // below, and a bitmap can be selected into only one DC at a time, so the button could
            // not draw it.
            SelectObject(mem, oldFont);
            SelectObject(mem, oldBm);
        }
        if (font) DeleteObject(font);
        if (mem) DeleteDC(mem);
        ReleaseDC(nullptr, screen);
    }
    Ppicture p = {PPICTURE_BITMAP, info.bmWidth, info.bmHeight, bm, 0};
    b->setPressedStyle(1);
    // The button takes over the bitmap when setFace() returns 0. Otherwise it is still ours and
    // has to be deleted here.
    if (b->setFace(&p) != 0 && p.bitmap) DeleteObject((HBITMAP)p.bitmap);
}

// Creates and places the buttons in table order, then sets the faces and fits the window to the
// number of buttons made.
void Hwin::_makeButtons()
{
    for (int k = 0; k < HWIN_BUTTONS; k++) {
        const HwinButtonSpec &s = _hwinButtons[k];
        bool expand = s.id == JRN_EXPAND;
        int st = 0;
        CtlButton *b = CtlButton::create(&st, g, WS_CHILD | WS_VISIBLE | WS_TABSTOP,
                                         expand ? (int32_t)HWIN_EXPAND_SIZE_W : (int32_t)HWIN_COLUMN_WIDTH,
                                         expand ? (int32_t)HWIN_EXPAND_SIZE_H : (int32_t)HWIN_BUTTON_HEIGHT, hwnd, s.id);
        if (st || !b) {
            delete b;
            // A missing step button ends the strip; the rest is optional.
            if (s.id <= JRN_REPEAT) return;
            continue;
        }
        // Stored by id and not by table row, because _button() and _setFace() find it as id -
        // JRN_PREV.
        buttons[s.id - JRN_PREV] = b;
        buttonCount++;
        // Record takes the first column although it is made last. The others move one column to
        // the right: JRN_PREV has offset 0 and lands in column 1.
        if (s.id == JRN_RECORD) b->moveTo(0, 0);
        else if (expand) b->moveTo((columns - 1) * HWIN_COLUMN_WIDTH + 7, HWIN_EXPAND_Y);
        else b->moveTo((s.id - JRN_PREV + 1) * HWIN_COLUMN_WIDTH, 0);
    }
    for (const HwinButtonSpec &s : _hwinButtons)
        _setFace(s.id - JRN_PREV, text(s.bitmap), s.label ? text(s.label) : nullptr);
    // With the whole strip made this comes to the width set in the constructor, and each missing
    // button takes one column off.
    resize((buttonCount - 1) * HWIN_COLUMN_WIDTH + 37, _hwinCaption() + HWIN_STRIP_HEIGHT);
}

void Hwin::_enableMenu(int id, bool enable)
{
    if (frame && frame->menus) frame->menus->enableItem(id, enable);
}

// ---- Host of the player -------------------------------------------------------

int32_t Hwin::entryCount()
{
    return journal ? HISTcount(journal) : 0;
}

void Hwin::beep()
{
    g->beep(1);
}

// Returns -1 when no reader is set or the setting is missing, so that the player can tell this
// from a real value.
int32_t Hwin::intervalSeconds()
{
    int32_t seconds = 0;
    if (!_hwinPrefs || !_hwinPrefs(HWIN_PREF_INTERVAL, &seconds)) return -1;
    return seconds;
}

// Setting the timer again under the same id replaces the running one, so there is one timer per
// window at most.
bool Hwin::setTimer(int32_t ms)
{
    return SetTimer(hwnd, HWIN_TIMER, (UINT)ms, nullptr) != 0;
}

void Hwin::killTimer()
{
    KillTimer(hwnd, HWIN_TIMER);
}

void Hwin::setCheck(int button, bool checked)
{
    if (HWND b = _button(button)) SendMessageA(b, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

bool Hwin::isChecked(int button)
{
    HWND b = _button(button);
    return b && SendMessageA(b, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// Ends only the pushed-in look. The check state, which setCheck() handles, is left alone.
void Hwin::clearPressed(int button)
{
    if (HWND b = _button(button)) SendMessageA(b, BM_SETSTATE, FALSE, 0);
}

// Only a show event carries the journal and the entry number. The other codes sent through here
// get zeros in both places.
void Hwin::event(int code, int32_t entry)
{
    if (!callback) return;
    if (code == JRN_EVENT_SHOW) callback(this, (int16_t)code, (intptr_t)journal, entry);
    else callback(this, (int16_t)code, 0, 0);
}

void Hwin::showRecording(bool on)
{
    if (frame) frame->showRecording(on ? 1 : 0);
}

void Hwin::enableJournalItem(int command, bool enabled)
{
    if (frame && frame->menus) frame->menus->updateItem(command, enabled, false, nullptr, 0);
}

void Hwin::selectRow(int32_t entry)
{
    if (pane) pane->select(entry);
}

// ---- Entries ------------------------------------------------------------------

bool Hwin::addEntry(int32_t position, const char *title, const char *comment, int16_t genre, const char *vbook,
                    const char *book, int16_t revision, const char *view, int32_t root, int32_t element,
                    int64_t time)
{
    if (HISTadd(journal, position, title, genre, vbook, book, revision, view, root, element, time) != HIST_OK)
        return false;
    // An appended entry has no position of its own yet, but it is the last one: after adding to
    // four entries the comment goes to number 5. Neither the modified flag nor the list is touched
    // here, which is left to callers such as recordEntry().
    if (comment && *comment) HISTsetComment(journal, position > 0 ? position : HISTcount(journal), comment);
    _entriesAdded();
    return true;
}

// The commands on entries become available with the first one.
void Hwin::_entriesAdded()
{
    // Does its work once per journal, since newJournal() resets the flag.
    if (!hasEntries) {
        hasEntries = true;
        _enableMenu(CMD_SAVE, true);
        _enableMenu(CMD_SAVE_AS, true);
        _enableMenu(CMD_CUT, true);
        enableJournalItem(JRN_CMD_NEXT, true);
        enableJournalItem(JRN_CMD_PREVIOUS, true);
        // Showing also needs the open list. If that is folded now, showList() enables the command
        // when it unfolds.
        if (!collapsed) enableJournalItem(JRN_CMD_SHOW, true);
    }
}

bool Hwin::recordEntry(const char *title, int16_t genre, const char *vbook, const char *book, int16_t revision,
                       const char *view, int32_t root, int32_t element, int64_t time)
{
    if (!addEntry(0, title, nullptr, genre, vbook, book, revision, view, root, element, time)) return false;
    modified = true;
    // The new entry is the last one, so its number is the count. Adding the row also selects it
    // and makes it the player's position.
    if (pane) pane->addRow(0, HISTcount(journal));
    return true;
}

void Hwin::_readSelection()
{
    if (!pane) return;
    std::vector<int> rows = pane->selectedRows();
    if (!rows.empty()) selection = rows;
}

int Hwin::copyEntries()
{
    _readSelection();
    if (!pane || selection.empty()) return HWIN_NOTHING;
    std::vector<int32_t> entries;
    // List rows count from 0, journal entries from 1.
    for (int i : selection) entries.push_back(i + 1);
    // The entries go in journal order, so that a paste keeps it.
    std::string clip = JRNCLIPwrite(journal, entries);
    if (clip.empty()) return HWIN_NOTHING;
    // The clipboard takes only movable memory. The extra byte holds the closing zero, which marks
    // the end of the text for a reader.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, clip.size() + 1);
    if (!block) return HWIN_NO_MEMORY;
    char *p = (char *)GlobalLock(block);
    if (!p) {
        GlobalFree(block);
        return HWIN_NO_MEMORY;
    }
    memcpy(p, clip.c_str(), clip.size() + 1);
    GlobalUnlock(block);
    if (!OpenClipboard(hwnd)) {
        GlobalFree(block);
        return HWIN_NOTHING;
    }
    // Also makes this window the clipboard owner, which Windows requires before data can be set.
    EmptyClipboard();
    // On success the system owns the block and it must not be freed here. On failure it is still
    // ours.
    if (!SetClipboardData(clipFormat, block)) GlobalFree(block);
    CloseClipboard();
    _enableMenu(CMD_PASTE, true);
    return 0;
}

int Hwin::cutEntries()
{
    int st = copyEntries();
    // Nothing is deleted unless the copy is on the clipboard step's good side: any error code ends
    // the cut. This also turns away a missing pane, so the loop can use it without a test.
    if (st) return st;
    // Runs from the last row to the first, so a deletion doesn't shift the rows still to come: for
    // rows 1 and 3, row 3 goes first and row 1 keeps its index.
    for (size_t k = selection.size(); k-- > 0;) {
        int index = selection[k];
        if (HISTdelete(journal, index + 1) != HIST_OK) return HWIN_NOTHING;
        pane->deleteRow(index);
        int32_t left = HISTcount(journal);
        // The entry that moves up becomes current: deleting index 2 of five leaves four, and
        // position 3 is its successor. Deleting index 4 of five gives position 4, the new last
        // one. An emptied journal gives 0, which selects nothing.
        player.position = index + 1 < left ? index + 1 : left;
        pane->select(player.position);
        modified = true;
    }
    return 0;
}

int Hwin::pasteEntries()
{
    char *text = nullptr;
    int32_t length = 0;
    if (!readClipboard(&text, &length, clipFormat)) return HWIN_NOTHING;
    std::vector<JournalLine> lines = JRNCLIPread(text);
    OSfree(text);
    // The lines go in front of the entry that was current (or at the end
    // without one), in their order.
    int32_t at = player.position;
    // Both values are taken before the paste: the count grows with it, and addRow() moves the
    // player's position with every row.
    int32_t before = HISTcount(journal);
    int32_t added = JRNCLIPpaste(journal, at, lines);
    for (int32_t i = 0; i < added; i++) {
        // With position 3 and two lines, the rows go to 3 and 4. Without a current entry they are
        // appended, and with five entries before they are read from numbers 6 and 7.
        int32_t where = at > 0 ? at + i : 0;
        if (pane) pane->addRow(where, where > 0 ? where : before + i + 1);
    }
    if (added) {
        _entriesAdded();
        modified = true;
    }
    return 0;
}

// ---- Commands -----------------------------------------------------------------

void Hwin::_stopAll()
{
    // Recording and playing both work on the journal's entries, so newJournal(), openJournal() and
    // onClose() come through here before the entries are replaced or the window goes.
    if (player.recording) player.record(1);
    if (player.playing) {
        killTimer();
        player.play(false);
    }
}

LRESULT Hwin::onCommand(Pmsg m)
{
    int id = PmsgCommandId(m);
    // Remembers the button just used, for onSetFocus() to return to. A menu command has no control
    // window and leaves the focus as it was.
    if (id >= JRN_PREV && id <= JRN_RECORD && PmsgCommandControl(m)) focusControl = PmsgCommandControl(m);
    switch (id) {
    case CMD_OPEN_JOURNAL: openJournal(); return 0;
    case CMD_CLOSE:
        if (modified && askSave(2030, MB_YESNOCANCEL) == IDCANCEL) return 0;
        // The window doesn't close itself on this command: it only tells the application, and only
        // if the user didn't cancel.
        event(JRN_EVENT_CLOSE, 0);
        return 0;
    case CMD_SAVE: saveJournal(); return 0;
    case CMD_SAVE_AS: saveJournalAs(); return 0;
    case CMD_CUT: cutEntries(); return 0;
    case CMD_COPY: copyEntries(); return 0;
    case CMD_PASTE: pasteEntries(); return 0;
    case CMD_NEW_JOURNAL: newJournal(); return 0;
    case CMD_JOURNAL_RENAME: renameJournal(); return 0;
    case CMD_JOURNAL_DELETE: deleteJournal(); return 0;
    case JRN_CMD_SNAPSHOT:
        if (callback) callback(this, JRN_EVENT_SNAPSHOT, 0, (intptr_t)(frame ? frame->activeChild() : nullptr));
        return 0;
    case JRN_EXPAND:
        // Face and list are both chosen from the state before the click, so the flag may flip only
        // at the end. A folded window gets bitmap 2000 and is unfolded.
        _setFace(JRN_EXPAND - JRN_PREV, text(collapsed ? 2000 : 2001), nullptr);
        clearPressed(JRN_EXPAND);
        showList(collapsed, true);
        collapsed = !collapsed;
        return 0;
    default: {
        // Whatever is not handled above is offered to the player first. Its result goes back
        // unchanged if it took the command or if a control sent it.
        int r = player.command(id, PmsgCommandCode(m));
        // A menu command that is not the journal's is the application's.
        if (r != JRN_NOT_TAKEN || !callback || PmsgCommandControl(m)) return r;
        callback(this, JRN_EVENT_COMMAND, id, 0);
        return 0;
    }
    }
}

LRESULT Hwin::dispatch(Pmsg m)
{
    // F1 anywhere in the window asks for the journal's help topic.
    if (m.message == WM_HELP && callback) {
        callback(this, JRN_EVENT_HELP, (intptr_t)HWIN_HELP_TOPIC, 0);
        return TRUE;
    }
    return MdiChild::dispatch(m);
}

// Makes the pane on first use and keeps it afterwards. Folding does not hide the pane, it only
// shrinks the window to the strip so that the list lies outside it.
void Hwin::showList(bool unfold, bool doResize)
{
    int32_t w = columns * HWIN_COLUMN_WIDTH - 25;
    // The list is a column narrower than the window.
    int32_t listWidth = (columns - 1) * HWIN_COLUMN_WIDTH;
    if (!pane) {
        int st = 0;
        pane = new EntryListPane(&st, g, this, listWidth, HWIN_LIST_HEIGHT);
        // If the pane can't be made the window keeps its size, and the next call tries again.
        if (st) {
            delete pane;
            pane = nullptr;
            return;
        }
        pane->fill(player.position);
    }
    pane->move(0, HWIN_STRIP_HEIGHT);
    pane->resize(listWidth, HWIN_LIST_HEIGHT);
    pane->show();
    if (unfold) {
        // The size is left alone when the window is maximized, as Windows has set it then.
        if (doResize) resize(w, _hwinCaption() + HWIN_STRIP_HEIGHT + HWIN_LIST_HEIGHT);
        if (hasEntries) enableJournalItem(JRN_CMD_SHOW, true);
    } else {
        if (doResize) resize(width, _hwinCaption() + HWIN_STRIP_HEIGHT);
        enableJournalItem(JRN_CMD_SHOW, false);
    }
}

// Opens the list for the maximized window without changing the collapsed flag, so that going back
// can pick the face from it. The expand button is disabled meanwhile, since folding makes no sense
// at full size.
void Hwin::setMaximized(bool flag)
{
    maximized = flag;
    HWND expand = _button(JRN_EXPAND);
    if (flag) {
        showList(true, false);
        _setFace(JRN_EXPAND - JRN_PREV, text(2010), nullptr);
        if (expand) EnableWindow(expand, FALSE);
    } else {
        _setFace(JRN_EXPAND - JRN_PREV, text(collapsed ? 2001 : 2000), nullptr);
        if (expand) EnableWindow(expand, TRUE);
    }
}

LRESULT Hwin::onTimer(Pmsg m)
{
    // Ticks of other timers are not the player's.
    if (PmsgTimerId(m) != HWIN_TIMER) return 0;
    player.onTimer();
    return 0;
}

LRESULT Hwin::onPaint(Pmsg m)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(m.hwnd, &ps);
    RECT r;
    GetClientRect(m.hwnd, &r);
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    int32_t right = columns * HWIN_COLUMN_WIDTH - 25;
    if (maximized) {
        // The strip and list keep their size in a maximized window. The space to the right and
        // below is painted like the empty workspace, and a black frame marks the edge of the
        // journal.
        RECT side = {right, 0, r.right, r.bottom};
        RECT below = {0, HWIN_STRIP_HEIGHT + HWIN_LIST_HEIGHT, right, r.bottom};
        FillRect(dc, &side, GetSysColorBrush(COLOR_APPWORKSPACE));
        FillRect(dc, &below, GetSysColorBrush(COLOR_APPWORKSPACE));
        RECT frameRect = {0, 0, right, HWIN_STRIP_HEIGHT + HWIN_LIST_HEIGHT};
        FrameRect(dc, &frameRect, (HBRUSH)GetStockObject(BLACK_BRUSH));
    }
    HGDIOBJ old = SelectObject(dc, GetStockObject(BLACK_PEN));
    MoveToEx(dc, 0, HWIN_BUTTON_HEIGHT, nullptr);
    LineTo(dc, right, HWIN_BUTTON_HEIGHT);
    // The old pen goes back before the DC is released. The stock pen and the system brushes must
    // not be deleted.
    SelectObject(dc, old);
    EndPaint(m.hwnd, &ps);
    return 0;
}

LRESULT Hwin::onMdiActivate(Pmsg m)
{
    LRESULT r = MdiChild::onMdiActivate(m);
    // The losing window only gives up its maximized layout and has the gaining one repainted. It
    // leaves the menus alone, because they now concern the other window.
    if (!PmsgMdiActivated(m)) {
        if (maximized) {
            setMaximized(false);
            if (HWND gaining = PmsgMdiGaining(m)) InvalidateRect(gaining, nullptr, TRUE);
        }
        BringWindowToTop(hwnd);
        return r;
    }
    // Asked anew, since the state can pass from one MDI child to another without a command to this
    // window.
    maximized = IsZoomed(hwnd) != 0;
    _enableMenu(CMD_SAVE, hasEntries);
    _enableMenu(CMD_SAVE_AS, hasEntries);
    if (hasEntries) {
        _enableMenu(CMD_CUT, true);
        _enableMenu(CMD_COPY, true);
    } else {
        enableJournalItem(JRN_CMD_NEXT, false);
        enableJournalItem(JRN_CMD_PREVIOUS, false);
        enableJournalItem(JRN_CMD_SHOW, false);
    }
    if (filePath.empty()) enableJournalItem(CMD_JOURNAL_RENAME, false);
    return r;
}

LRESULT Hwin::onSize(Pmsg m)
{
    int kind = PmsgSizeKind(m);
    // Only ordinary sizes are recorded, so a minimized or maximized window doesn't overwrite the
    // size it has otherwise.
    if (kind == SIZE_MINIMIZED || kind == SIZE_MAXIMIZED || kind == SIZE_MAXHIDE) return defaultProc(m);
    setSize(PmsgSizeWidth(m), PmsgSizeHeight(m));
    return defaultProc(m);
}

LRESULT Hwin::onSysCommand(Pmsg m)
{
    UINT c = PmsgSysCommand(m);
    // The layout changes before the base class carries out the command, so the list is already
    // open when the window grows.
    if (c == SC_MAXIMIZE) setMaximized(true);
    else if (c == SC_RESTORE) setMaximized(false);
    return MdiChild::onSysCommand(m);
}

LRESULT Hwin::onKillFocus(Pmsg m)
{
    HWND f = GetFocus();
    // Only a control of this window is remembered. A focus that has gone elsewhere must not come
    // back through onSetFocus().
    if (f && IsChild(hwnd, f)) focusControl = f;
    return defaultProc(m);
}

LRESULT Hwin::onSetFocus(Pmsg m)
{
    // Before any control has had the focus, the record button gets it.
    HWND to = focusControl ? focusControl : _button(JRN_RECORD);
    if (!to) return defaultProc(m);
    SetFocus(to);
    return 0;
}

LRESULT Hwin::onChar(Pmsg m)
{
    int key = PmsgKey(m);
    HWND focus = GetFocus();
    int focusId = focus ? GetDlgCtrlID(focus) : 0;
    HWND listWindow = pane && pane->list ? pane->list->hwnd : nullptr;
    // Return in the list goes to the current entry, as set by the last selection change.
    if (key == VK_RETURN && listWindow && focus == listWindow) {
        focusControl = listWindow;
        player.step(JRN_STEP_CURRENT, false);
        return 0;
    }
    if (key != VK_TAB) return defaultProc(m);
    const int n = (int)(sizeof _hwinTabOrder / sizeof _hwinTabOrder[0]);
    int at = -1;
    for (int i = 0; i < n; i++)
        if (_hwinTabOrder[i] == focusId) at = i;
    // Tab from a control outside the table is left to the default handling.
    if (at < 0) return defaultProc(m);
    bool listTakesPart = !collapsed && listWindow && pane->rowCount() > 0;
    // The list is the last in the table, so one less leaves it out. It takes part only when it is
    // open and has rows.
    int count = listTakesPart ? n : n - 1;
    bool back = GetKeyState(VK_SHIFT) < 0;
    // Going back adds count - 1 so that the result never turns negative: from 0 with eight places,
    // (0 + 7) % 8 = 7 is the expand button. Forward from there, (7 + 1) % 8 = 0 is record again.
    int next = (at + (back ? count - 1 : 1)) % count;
    HWND to = _hwinTabOrder[next] == HWIN_LIST_ID ? listWindow : _button(_hwinTabOrder[next]);
    if (to) {
        SetFocus(to);
        focusControl = to;
    }
    return 0;
}

LRESULT Hwin::onClose(Pmsg m)
{
    if (modified && askSave(2030, MB_YESNOCANCEL) == IDCANCEL) return 0;
    // Saved or given up, the changes are settled now. Otherwise the destructor would ask a second
    // time.
    modified = false;
    _stopAll();
    return MdiChild::onClose(m);
}

// ---- File commands ------------------------------------------------------------

int Hwin::askSave(int textId, unsigned type)
{
    int answer = OSmessageBox(hwnd, text(textId), text(2028), type | MB_ICONQUESTION);
    if (answer == IDYES) saveJournal();
    return answer;
}

int Hwin::_askOkCancel(const char *question, const char *caption, HWND owner)
{
    return OSmessageBox(owner, question, caption, MB_OKCANCEL | MB_ICONQUESTION);
}

void Hwin::setTitleFromPath()
{
    if (filePath.empty()) {
        setTitle(text(2017));
        return;
    }
    // For "C:\\j\\trip.jrn" the title is text 2011 followed by " : trip.jrn".
    std::string t = std::string(text(2011)) + " : " + _hwinFileName(filePath.c_str());
    setTitle(t.c_str());
}

int Hwin::newJournal()
{
    // The question comes before anything is changed, so Cancel leaves the journal as it is.
    // Callers that have already settled this clear the modified flag first.
    if (modified && askSave(2027, MB_YESNOCANCEL) == IDCANCEL) return 0;
    _stopAll();
    if (pane) pane->empty();
    if (!filePath.empty()) {
        // Without a path the next save asks for a file name instead of overwriting the previous
        // journal's file.
        filePath.clear();
        setTitle(text(2017));
    }
    HISTclear(journal);
    modified = false;
    hasEntries = false;
    _enableMenu(CMD_SAVE, false);
    _enableMenu(CMD_SAVE_AS, false);
    _enableMenu(CMD_CUT, false);
    _enableMenu(CMD_COPY, false);
    for (int id : std::initializer_list<int>{JRN_CMD_NEXT, JRN_CMD_PREVIOUS, JRN_CMD_SHOW, CMD_JOURNAL_RENAME}) enableJournalItem(id, false);
    return 0;
}

int Hwin::_runFileDialog(int titleId, bool save, char *path)
{
    // "Journal(*.JRN)\0*.jrn\0All Files(*.*)\0*.*\0\0"
    char filter[256] = {};
    size_t at = 0;
    int st = 0;
    // Texts and patterns alternate, each ending in a zero. The buffer starts out filled with
    // zeros, so skipping one byte after each string ends it and the rest closes the list.
    for (int id = 2012; id <= 2015; id++) {
        const char *t = catalog ? catalog->get((uint32_t)id) : nullptr;
        if (!t) {
            st = 1;
            continue;
        }
        size_t n = strnlen(t, 63);
        // Keeps room for the string and the two zeros that end the filter: at offset 200 a string
        // of 54 would make 256 and is left out.
        if (at + n + 2 >= sizeof filter) break;
        memcpy(filter + at, t, n);
        at += n + 1;
    }
    const char *ext = text(2013);
    // The default extension is wanted without the wildcard, so "*.jrn" becomes "jrn".
    if (ext[0] == '*' && ext[1] == '.') ext += 2;
    const char *f = filter;
    int dst = 0;
    DlogFile d(&dst, hwnd, ext, &f, text(titleId), text(2035), fileHook, g->resourceInstance);
    // This is how fileHook(), which is static, finds its way back to the window.
    d.ofn.lCustData = (LPARAM)this;
    const char *dir = hasPublic ? publicDir.c_str() : nullptr;
    bool chosen = save ? d.getSaveName(hwnd, dir, nullptr, "journal", path, 0, OFN_OVERWRITEPROMPT)
                       : d.getOpenName(hwnd, dir, nullptr, "journal", path);
    status = st;
    return chosen ? 0 : -1;
}

int Hwin::openJournal()
{
    _stopAll();
    if (modified && askSave(2027, MB_YESNOCANCEL) == IDCANCEL) return 0;
    char path[MAX_PATH] = {};
    if (_runFileDialog(2016, false, path) != 0) return status;
    // The user has answered already, and newJournal() would ask again.
    modified = false;
    newJournal();
    if (HISTreadFile(journal, path) != 0) {
        // Nothing half-read stays: the window holds an empty journal.
        HISTclear(journal);
        errorMessageById(HWIN_ERR_READ, path);
        return HWIN_READ_FAILED;
    }
    modified = false;
    filePath = path;
    setTitleFromPath();
    hasEntries = true;
    for (int id : std::initializer_list<int>{CMD_SAVE, CMD_SAVE_AS, CMD_CUT, CMD_COPY}) _enableMenu(id, true);
    for (int id : std::initializer_list<int>{CMD_JOURNAL_RENAME, JRN_CMD_NEXT, JRN_CMD_PREVIOUS}) enableJournalItem(id, true);
    if (pane) {
        enableJournalItem(JRN_CMD_SHOW, true);
        // The old rows went with newJournal(), so the list is filled from empty and the first
        // entry is current. Without a pane, showList() fills it when it is first opened.
        pane->fill(1);
    }
    return status;
}

int Hwin::saveJournal()
{
    if (filePath.empty()) return saveJournalAs();
    if (HISTwriteFile(journal, filePath.c_str()) != 0) {
        errorMessageById(HWIN_ERR_WRITE, filePath.c_str());
        return HWIN_WRITE_FAILED;
    }
    // Cleared only after the file is written, so after a failure the changes still count as
    // unsaved.
    modified = false;
    return 0;
}

int Hwin::saveJournalAs()
{
    char path[MAX_PATH] = {};
    if (_runFileDialog(2029, true, path) != 0) return 0;
    if (HISTwriteFile(journal, path) != 0) {
        errorMessageById(HWIN_ERR_WRITE, path);
        return HWIN_WRITE_FAILED;
    }
    modified = false;
    // The window takes the new name only once the file exists. A cancelled or failed save keeps
    // the old one.
    filePath = path;
    setTitleFromPath();
    enableJournalItem(CMD_JOURNAL_RENAME, true);
    return 0;
}

int Hwin::deleteJournal()
{
    char path[MAX_PATH] = {};
    if (_runFileDialog(2020, false, path) != 0) return 0;
    if (OSfileType(path) != 1) {
        errorMessageById(HWIN_ERR_NO_FILE, path);
        return 0;
    }
    // "Delete Journal %s?" with the path in place of its one conversion.
    std::string question = text(2019);
    size_t conv = question.find("%s");
    // Replaced by hand, so a percent sign in the path stays plain text. Without a conversion the
    // question is shown as it is.
    if (conv != std::string::npos) question.replace(conv, 2, path);
    if (_askOkCancel(question.c_str(), text(2020), hwnd) != IDOK) return 0;
    if (OSremove(path) != 0) {
        errorMessageById(HWIN_ERR_NO_FILE, path);
        return 0;
    }
    // The file system ignores case: so does the test for the open journal.
    if (!filePath.empty()) {
        // Both names are made full paths first, so a relative and an absolute spelling of the same
        // file compare equal.
        char mine[MAX_PATH] = {}, gone[MAX_PATH] = {};
        DWORD a = GetFullPathNameA(filePath.c_str(), MAX_PATH, mine, nullptr);
        DWORD b = GetFullPathNameA(path, MAX_PATH, gone, nullptr);
        // GetFullPathNameA returns 0 on failure and the needed size when the buffer is too small.
        // In both cases the buffer can't be compared.
        if (a && b && a < MAX_PATH && b < MAX_PATH && lstrcmpiA(mine, gone) == 0) {
            // Otherwise newJournal() would offer to save the journal whose file has just been
            // deleted.
            modified = false;
            newJournal();
        }
    }
    return 0;
}

int Hwin::renameJournal()
{
    if (filePath.empty()) return HWIN_NO_PATH;
    int st = 0;
    DlogPrompt prompt(&st, g, hwnd, text(2021), text(2022));
    if (st) return st;
    prompt.setText(filePath.c_str(), 1);
    // Leaving the prompt another way or with an empty name changes nothing.
    if (prompt.run() != 1 || !prompt.answer || !*prompt.answer) return 0;
    std::string answer = prompt.answer;
    if (OSfileType(answer.c_str()) == 1) {
        std::string q = answer + " " + text(2023);
        if (_askOkCancel(q.c_str(), text(2022), nullptr) != IDOK) return 0;
    }
    // The new name comes first, the present one second.
    if (OSmoveFile(answer.c_str(), filePath.c_str()) != 0) {
        // The journal keeps its file: the window goes on naming it.
        errorMessageById(HWIN_ERR_WRITE, answer.c_str());
        return HWIN_WRITE_FAILED;
    }
    filePath = answer;
    setTitleFromPath();
    return 0;
}

UINT_PTR CALLBACK Hwin::fileHook(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    Pmsg m = {dialog, message, wParam, lParam};
    if (message == WM_INITDIALOG) {
        // The property set here carries the window to later messages, which bring no pointer to
        // the dialog's data.
        const OPENFILENAMEA *ofn = (const OPENFILENAMEA *)PmsgInitParam(m);
        Hwin *w = ofn ? (Hwin *)ofn->lCustData : nullptr;
        SetPropA(dialog, _hwinOwnerProp, (HANDLE)w);
        CheckDlgButton(dialog, HWIN_DLG_PUBLIC, BST_CHECKED);
        if (w && !w->hasPrivate) EnableWindow(GetDlgItem(dialog, HWIN_DLG_PRIVATE), FALSE);
        if (w && !w->hasPublic) EnableWindow(GetDlgItem(dialog, HWIN_DLG_PUBLIC), FALSE);
        else PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(HWIN_DLG_PUBLIC, BN_CLICKED), 0);
        return 1;
    }
    if (message == WM_DESTROY) {
        // Windows expects a window's properties to be removed before it is gone. The Hwin behind
        // it is not deleted.
        RemovePropA(dialog, _hwinOwnerProp);
        return 0;
    }
    if (message != WM_COMMAND) return 0;
    int id = PmsgCommandId(m);
    if (id != HWIN_DLG_PRIVATE && id != HWIN_DLG_PUBLIC) return 0;
    Hwin *w = (Hwin *)GetPropA(dialog, _hwinOwnerProp);
    // The two buttons are kept exclusive here: exactly the one clicked ends up checked.
    CheckDlgButton(dialog, HWIN_DLG_PRIVATE, id == HWIN_DLG_PRIVATE ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, HWIN_DLG_PUBLIC, id == HWIN_DLG_PUBLIC ? BST_CHECKED : BST_UNCHECKED);
    if (!w) return 1;
    bool given = id == HWIN_DLG_PRIVATE ? w->hasPrivate : w->hasPublic;
    if (!given) return 1;
    const std::string &dir = id == HWIN_DLG_PRIVATE ? w->privateDir : w->publicDir;
    std::string folder = dir + w->text(2026);
    // The folder is created on first use, since the dialog can only change to one that exists.
    if (OSfileType(folder.c_str()) == 0) OSmakeDirs(folder.c_str());
    // A folder name in the edit field followed by OK makes the file dialog move to that folder
    // instead of closing.
    SetDlgItemTextA(dialog, HWIN_DLG_FILE_EDIT, folder.c_str());
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    return 1;
}
