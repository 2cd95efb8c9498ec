// The Preferences dialog and its pages.
#include "app/prefs/prefs.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>

#include "app/mainframe/resinst.h"
#include "app/settings/settings.h"
#include "core/os.h"
#include "core/path.h"
#include "winframe/gdifonts.h"
#include "winframe/paint3d.h"
#include "winframe/pcatalog.h"
#include "winframe/pdraw.h"
#include "winframe/pg.h"
#include "winframe/pwin.h"

namespace {

// Builds a category list from a resource table, keeps one page object per category and moves
// values between the settings store and the page's controls. Filling the list creates the pages
// without windows; drawing a row as selected makes that row's page window and shows it, so
// painting is what switches pages. A page's load copies the store into the controls and store_
// copies back; in its radio groups, a button's id minus the first id is the stored value. OK has
// to save the pages before it destroys them.
enum {
    STR_TEMPLATE = 2701, STR_TABLE = 2702, STR_TABLE_TYPE = 2703, STR_SECTION = 2704, STR_KEY = 2705,
    STR_WRITE_FAILED = 2706, STR_WARNING = 2707,
    GRP_RECORD = 38, GRP_BITMAP = 2, GRP_TEMPLATE = 19, GRP_TITLE = 36,
    PICTURE_SIZE = 32, TITLE_TOP = 33, FONT_POINTS = 8, TEXT_READ_MAX = 79
};
const COLORREF kCategoryTransparent = RGB(128, 128, 0);

const char *_iniPath() { return OSiniFile(PATHtemplate(PATH_INI_NAME, nullptr)); }

DlogPrefPage *_makePage(int kind, Pg *g, HWND parent, PrefStore *store)
{
    int st = 0;
    switch (kind) {
    case PREF_GROUP_BUTTONBAR: return new (std::nothrow) DlogGrpBtnbar(&st, g, parent, store);
    case PREF_GROUP_BOOK: return new (std::nothrow) DlogGrpBook(&st, g, parent, store);
    case PREF_GROUP_COLLECTION: return new (std::nothrow) DlogGrpColl(&st, g, parent, store);
    case PREF_GROUP_SEARCH: return new (std::nothrow) DlogGrpSearch(&st, g, parent, store);
    case PREF_GROUP_JOURNAL: return new (std::nothrow) DlogGrpJrnl(&st, g, parent, store);
    default: return nullptr;
    }
}

} // namespace

// ---- Pages -----------------------------------------------------------------------

DlogPrefPage::DlogPrefPage(int *st, Pg *context, HWND parentDialog, PrefStore *settings, int settingsGroup)
    : DlogMgr(nullptr, context, parentDialog), store(settings), group(settingsGroup)
{
    if (st) *st = 0;
}

// The window is made once; later calls move and show the same one, so choices made on a page
// survive a visit to another category. After a failed creation `created` stays false and the next
// call tries again.
int DlogPrefPage::showPage(const char *templateName, POINT at)
{
    if (!templateName || !*templateName) return 1;
    if (!created) {
        createModeless(templateName);
        if (!hwnd) return status = 1;
        created = true;
    }
    moveTo(at.x, at.y);
    show();
    return 0;
}

int DlogPrefPage::defaults()
{
    if (!created) return 0;
    int st = store ? store->resetGroup(group) : 0;
    load();
    return st;
}

int DlogPrefPage::save()
{
    // Leaves a group alone when its page was never opened, as there are no controls to read.
    // Otherwise the controls go into the store first, since writeGroup writes what the store
    // holds.
    if (!created || !store) return PREF_ERR_UNCHANGED;
    store_();
    return store->writeGroup(group);
}

INT_PTR DlogPrefPage::onInitDialog(Pmsg m)
{
    DlogMgr::onInitDialog(m);
    load();
    // Returning 0 tells Windows not to set the focus itself, which would undo the SetFocus that
    // some load methods make.
    return 0;
}

bool DlogPrefPage::checked(int id) { return IsDlgButtonChecked(hwnd, id) == BST_CHECKED; }
void DlogPrefPage::check(int id, bool on) { CheckDlgButton(hwnd, id, on ? BST_CHECKED : BST_UNCHECKED); }
int16_t DlogPrefPage::value(int item, int16_t fallback) { return store ? store->getInt(group, item, fallback) : fallback; }
void DlogPrefPage::setValue(int item, int v)
{
    if (store) store->setInt(group, item, (int16_t)v);
}

DlogGrpBtnbar::DlogGrpBtnbar(int *st, Pg *g, HWND p, PrefStore *s) : DlogPrefPage(st, g, p, s, PREF_GROUP_BUTTONBAR)
{
    setRadioRange(110, 113);
}

void DlogGrpBtnbar::load()
{
    int placement = value(PREF_BAR_PLACEMENT, 0), style = value(PREF_BAR_STYLE, 1);
    // Placement 0 to 3 maps to buttons 110 to 113: 2 checks 112 and unchecks the rest. A stored
    // value outside that range checks none, and the focus is then left alone.
    for (int id = 110; id <= 113; id++) check(id, id == 110 + placement);
    bool visible = value(PREF_BAR_VISIBLE, 1) != 0;
    // Two boxes encode three styles: 0 is text, 1 graphics, 2 both. A hidden bar shows both boxes
    // clear, whatever its style.
    check(114, visible && (style == 0 || style == 2));
    check(115, visible && (style == 1 || style == 2));
    if (placement >= 0 && placement <= 3) SetFocus(GetDlgItem(hwnd, 110 + placement));
}

void DlogGrpBtnbar::store_()
{
    bool text = checked(114), graphics = checked(115);
    if (text || graphics) {
        setValue(PREF_BAR_STYLE, text && graphics ? 2 : text ? 0 : 1);
        setValue(PREF_BAR_VISIBLE, 1);
    } else {
        setValue(PREF_BAR_VISIBLE, 0); // the style stays
    }
    setValue(PREF_BAR_PLACEMENT, checked(110) ? 0 : checked(111) ? 1 : checked(112) ? 2 : 3);
}

DlogGrpBook::DlogGrpBook(int *st, Pg *g, HWND p, PrefStore *s) : DlogPrefPage(st, g, p, s, PREF_GROUP_BOOK)
{
    setRadioRange(210, 213);
}

void DlogGrpBook::load()
{
    int o = value(PREF_BOOK_ORIENTATION, 2);
    for (int id = 210; id <= 213; id++) check(id, id == 210 + o);
    check(214, value(PREF_BOOK_SPLIT, 1) == 0);
    check(215, value(PREF_BOOK_SPLIT, 1) != 0);
    check(216, value(PREF_BOOK_SEARCH, 1) != 0);
    if (o >= 0 && o <= 3) SetFocus(GetDlgItem(hwnd, 210 + o));
}

void DlogGrpBook::store_()
{
    setValue(PREF_BOOK_ORIENTATION, checked(210) ? 0 : checked(211) ? 1 : checked(212) ? 2 : 3);
    setValue(PREF_BOOK_SPLIT, checked(214) ? 0 : 1);
    setValue(PREF_BOOK_SEARCH, checked(216) ? 1 : 0);
}

DlogGrpColl::DlogGrpColl(int *st, Pg *g, HWND p, PrefStore *s) : DlogPrefPage(st, g, p, s, PREF_GROUP_COLLECTION)
{
    setRadioRange(310, 311);
}

void DlogGrpColl::load()
{
    bool horizontal = value(PREF_COLL_ORIENTATION, 0) != 0;
    check(310, !horizontal);
    check(311, horizontal);
    // The ids 214 to 216 also occur on the book page; each page looks them up in its own window,
    // so they do not clash.
    check(214, value(PREF_COLL_SPLIT, 1) == 0);
    check(215, value(PREF_COLL_SPLIT, 1) != 0);
    check(216, value(PREF_COLL_SEARCH, 1) != 0);
    SetFocus(GetDlgItem(hwnd, horizontal ? 311 : 310));
}

void DlogGrpColl::store_()
{
    setValue(PREF_COLL_ORIENTATION, checked(310) ? 0 : 1);
    setValue(PREF_COLL_SPLIT, checked(214) ? 0 : 1);
    setValue(PREF_COLL_SEARCH, checked(216) ? 1 : 0);
}

DlogGrpSearch::DlogGrpSearch(int *st, Pg *g, HWND p, PrefStore *s) : DlogPrefPage(st, g, p, s, PREF_GROUP_SEARCH)
{
    setRadioRange(410, 412);
}

void DlogGrpSearch::load()
{
    int f = value(PREF_SEARCH_FEEDBACK, 0);
    // A value other than 0 or 1 shows as 412, and saving then stores it as 2.
    for (int id = 410; id <= 412; id++) check(id, id == (f == 0 ? 410 : f == 1 ? 411 : 412));
    check(420, value(PREF_SEARCH_ACCENT, 0) == 0);
    check(421, value(PREF_SEARCH_ACCENT, 0) != 0);
    check(430, value(PREF_SEARCH_NOACCENT, 0) == 0);
    check(431, value(PREF_SEARCH_NOACCENT, 0) != 0);
}

void DlogGrpSearch::store_()
{
    setValue(PREF_SEARCH_FEEDBACK, checked(410) ? 0 : checked(411) ? 1 : 2);
    setValue(PREF_SEARCH_ACCENT, checked(420) ? 0 : 1);
    setValue(PREF_SEARCH_NOACCENT, checked(430) ? 0 : 1);
}

DlogGrpJrnl::DlogGrpJrnl(int *st, Pg *g, HWND p, PrefStore *s) : DlogPrefPage(st, g, p, s, PREF_GROUP_JOURNAL)
{
    setRadioRange(510, 511);
}

DlogGrpJrnl::~DlogGrpJrnl()
{
    // The edit may outlive this object, so it gets its own procedure back and the pointer to this
    // page is cleared; otherwise a late message would reach a deleted page.
    HWND e = hwnd ? GetDlgItem(hwnd, PREFDLG_INTERVAL_EDIT) : nullptr;
    if (e && editPrev) {
        SetWindowLongPtrA(e, GWLP_WNDPROC, (LONG_PTR)editPrev);
        SetWindowLongPtrA(e, GWLP_USERDATA, 0);
    }
}

INT_PTR DlogGrpJrnl::onInitDialog(Pmsg m)
{
    DlogPrefPage::onInitDialog(m);
    HWND e = GetDlgItem(m.hwnd, PREFDLG_INTERVAL_EDIT);
    if (e) {
        // The pointer goes in before the procedure, because editCtlWndProc finds its page through
        // it. Until editPrev is set, messages take the DefWindowProcA path.
        SetWindowLongPtrA(e, GWLP_USERDATA, (LONG_PTR)this);
        editPrev = (WNDPROC)SetWindowLongPtrA(e, GWLP_WNDPROC, (LONG_PTR)editCtlWndProc);
    }
    return 0;
}

LRESULT CALLBACK DlogGrpJrnl::editCtlWndProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam)
{
    DlogGrpJrnl *self = (DlogGrpJrnl *)GetWindowLongPtrA(edit, GWLP_USERDATA);
    if (!self || !self->editPrev) return DefWindowProcA(edit, message, wParam, lParam);
    if (message == WM_CHAR) {
        int c = (int)wParam;
        // The test against 128 keeps isalpha and ispunct within the range they are defined for.
        // Digits, spaces and control characters such as Backspace pass on to the edit. Pasted text
        // does not arrive as typed characters, so store_ still has to parse what it finds.
        if (c < 128 && (isalpha(c) || ispunct(c))) {
            if (self->g) self->g->beep(1);
            else MessageBeep(0);
            return 0;
        }
    }
    return CallWindowProcA(self->editPrev, edit, message, wParam, lParam);
}

void DlogGrpJrnl::load()
{
    bool full = value(PREF_JRNL_STYLE, 0) != 0;
    check(510, !full);
    check(511, full);
    char text[16];
    snprintf(text, sizeof text, "%d", (int)value(PREF_JRNL_INTERVAL, 3));
    SetDlgItemTextA(hwnd, PREFDLG_INTERVAL_EDIT, text);
}

void DlogGrpJrnl::store_()
{
    setValue(PREF_JRNL_STYLE, checked(510) ? 0 : 1);
    char text[TEXT_READ_MAX + 1] = "";
    GetDlgItemTextA(hwnd, PREFDLG_INTERVAL_EDIT, text, sizeof text);
    const char *p = text;
    while (*p == ' ') p++;
    // Digits are taken while the value is under 100000, so it stays below 1000000 and cannot
    // overflow. Reading stops at the first other character: "45x" gives 45, and an empty field
    // gives 0, which becomes 1.
    int seconds = 0;
    while (*p >= '0' && *p <= '9' && seconds < 100000) seconds = seconds * 10 + (*p++ - '0');
    // At least a second: 0 would make the playback timer fire at the system minimum.
    if (seconds < 1) seconds = 1;
    // The store takes 16-bit values; without the cap, setValue's cast would turn 40000 into
    // -25536.
    if (seconds > 32767) seconds = 32767;
    setValue(PREF_JRNL_INTERVAL, seconds);
}

// ---- The dialog ------------------------------------------------------------------

DlogPref::DlogPref(int *st, Pg *context, HWND owner, PrefStore *settings)
    : DlogMgr(nullptr, context, owner), store(settings)
{
    catalog = new (std::nothrow) Pcatalog(&status, context, PREFDLG_STR_FIRST, PREFDLG_STR_LAST);
    if (!catalog) status = 4;
    if (st) *st = status;
}

DlogPref::~DlogPref()
{
    _destroyItems();
    if (font) DeleteObject(font);
    delete catalog;
}

INT_PTR DlogPref::showDialog()
{
    if (status || !catalog) return 0;
    return runModal(catalog->get(STR_TEMPLATE));
}

INT_PTR DlogPref::attachOwnerDrawList(HWND control, int id, int)
{
    if (id != PREFDLG_LIST) return 0;
    list = control;
    ResInstance res(g ? g->resourceInstance : nullptr);
    PrefSpan t;
    if (!res.find(catalog->get(STR_TABLE_TYPE), catalog->get(STR_TABLE), &t)) {
        status = 1;
        return 0;
    }
    // Each 38-byte record holds a kind at 0, a bitmap name at 2, a template name at 19 and a title
    // string number at 36. A cut-off record at the end is ignored: 80 bytes give records at 0 and
    // 38, while one at 76 would need 114.
    for (size_t at = 0; at + GRP_RECORD <= t.size && itemCount < PREFDLG_PAGES; at += GRP_RECORD) {
        const uint8_t *r = t.data + at;
        PrefCategory &c = items[itemCount];
        char bitmap[17];
        c.kind = PREFword(r);
        PREFfieldName(bitmap, r + GRP_BITMAP, sizeof bitmap);
        PREFfieldName(c.templateName, r + GRP_TEMPLATE, sizeof c.templateName);
        c.picture = LoadBitmapA(g->resourceInstance, bitmap);
        // A record without picture or page is skipped without advancing itemCount, so its slot is
        // reused and the list rows keep the same index as `items`.
        if (!c.picture) {
            status = 1;
            continue;
        }
        if (g) g->loadString(PREFword(r + GRP_TITLE), c.title, sizeof c.title);
        c.page = _makePage(c.kind, g, hwnd, store);
        if (!c.page) {
            DeleteObject(c.picture);
            c.picture = nullptr;
            continue;
        }
        // In an owner-drawn list without string storage, this number is the item data that
        // onDrawItem gets back and uses as an index.
        SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)itemCount);
        itemCount++;
    }
    char buf[16];
    OSreadProfile(_iniPath(), catalog->get(STR_SECTION), catalog->get(STR_KEY), "", buf, sizeof buf);
    // Selecting a row also opens its page, through the redraw it causes.
    SendMessageA(list, LB_SETCURSEL, (WPARAM)PREFparseInt(buf, 0), 0);
    return 0;
}

INT_PTR DlogPref::onMeasureItem(Pmsg m)
{
    MEASUREITEMSTRUCT *mi = PmsgMeasureItem(m);
    if (mi->CtlID != PREFDLG_LIST) return 0;
    mi->itemHeight = PREFDLG_ITEM_HEIGHT;
    return 1;
}

INT_PTR DlogPref::onDrawItem(Pmsg m)
{
    DRAWITEMSTRUCT *di = PmsgDrawItem(m);
    if (di->CtlID != PREFDLG_LIST) return 0;
    // An empty list asks for item -1 to draw its focus. The second test also covers repaints after
    // _destroyItems, when itemCount is 0 and the pictures are gone.
    if ((int)di->itemID < 0 || di->itemData >= (ULONG_PTR)itemCount) return 1;
    int index = (int)di->itemData;
    PrefCategory &c = items[index];
    bool selected = (di->itemState & ODS_SELECTED) != 0;
    HBRUSH brush = CreateSolidBrush(GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    FillRect(di->hDC, &di->rcItem, brush);
    DeleteObject(brush);
    int32_t w = di->rcItem.right - di->rcItem.left;
    Paint3d::blitTransparent(di->hDC, c.picture, di->rcItem.left + (w - PICTURE_SIZE) / 2, di->rcItem.top + 2,
                             kCategoryTransparent);
    if (!font) {
        PfontSpec wanted = {FONT_POINTS, 0}, cached = {0, 0};
        PmakeUIFont(di->hDC, &wanted, &cached, &font);
    }
    if (font) {
        HGDIOBJ old = SelectObject(di->hDC, font);
        RECT tr = {di->rcItem.left, di->rcItem.top + TITLE_TOP, di->rcItem.right, di->rcItem.bottom};
        SetBkMode(di->hDC, TRANSPARENT);
        SetTextColor(di->hDC, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        DrawTextA(di->hDC, c.title, -1, &tr, DT_CENTER | DT_SINGLELINE | DT_NOPREFIX);
        SelectObject(di->hDC, old);
    }
    // The switch happens once per new selection, as `shown` remembers the last one; ordinary
    // repaints of the selected row do nothing here. The old page is hidden first, because the
    // pages share one position.
    if (selected && shown != index) {
        if (shown >= 0 && items[shown].page) items[shown].page->hide();
        if (!originSet) {
            RECT a;
            HWND anchor = GetDlgItem(hwnd, PREFDLG_ANCHOR);
            if (anchor && GetWindowRect(anchor, &a)) {
                origin = {a.left, a.top};
                ScreenToClient(hwnd, &origin);
            }
            originSet = true;
        }
        if (c.page) c.page->showPage(c.templateName, origin);
        shown = index;
    }
    return 1;
}

void DlogPref::_saveCategory()
{
    char buf[16];
    snprintf(buf, sizeof buf, "%d", (int)SendMessageA(list, LB_GETCURSEL, 0, 0));
    OSwriteProfile(_iniPath(), catalog->get(STR_SECTION), catalog->get(STR_KEY), buf);
}

void DlogPref::_destroyItems()
{
    for (int i = 0; i < itemCount; i++) {
        delete items[i].page;
        if (items[i].picture) DeleteObject(items[i].picture);
        items[i] = PrefCategory{};
    }
    itemCount = 0;
    shown = -1;
}

INT_PTR DlogPref::onCommand(Pmsg m)
{
    int id = PmsgCommandId(m);
    if (id == IDOK) {
        // Done on OK and Cancel alike: the last category is not one of the choices that Cancel
        // drops.
        _saveCategory();
        bool failed = false;
        for (int i = 0; i < itemCount; i++) {
            DlogPrefPage *p = items[i].page;
            int st = p ? p->save() : PREF_ERR_UNCHANGED;
            if (st == PREF_ERR_WRITE) failed = true;
            // Posted, so the receiver does not run in the middle of this loop. A failed write is
            // announced too, since the new values have already gone into the store. A missing page
            // counts as unchanged, so `p` is valid here.
            if (st != PREF_ERR_UNCHANGED) PostMessageA(parent, Pwin::prefMessage(), (WPARAM)p->group, 0);
        }
        if (failed)
            OSmessageBox(m.hwnd, catalog->get(STR_WRITE_FAILED), catalog->get(STR_WARNING), MB_OK | MB_ICONINFORMATION);
        _destroyItems();
        EndDialog(m.hwnd, 1);
        return 1;
    }
    if (id == IDCANCEL) {
        _saveCategory();
        _destroyItems();
        EndDialog(m.hwnd, 2);
        return 1;
    }
    if (id == PREFDLG_DEFAULTS) {
        int sel = (int)SendMessageA(list, LB_GETCURSEL, 0, 0);
        if (sel >= 0 && sel < itemCount && items[sel].page) items[sel].page->defaults();
        return 1;
    }
    return 0;
}
