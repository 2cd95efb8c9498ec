// The collection window's list panes: collection list, book list and the
// multi-collection list, over the portable book-list reader and search.
#include "app/collection/colpane.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "app/collection/booklist.h"
#include "app/collection/bwin.h"
#include "app/collection/multicoll.h"
#include "core/falloc.h"
#include "core/fmt.h"
#include "core/ilist.h"
#include "core/os.h"
#include "winframe/frame.h"
#include "winframe/gdifonts.h"
#include "winframe/pcache.h"
#include "winframe/pg.h"
#include "winframe/pgcache.h"
#include "winframe/pintl.h"
#include "winframe/ptext.h"

namespace {

enum { POOL_CHUNK = 512, ROW_CHUNK = 1024, INSIDE_MAX = 512 };

// ASCII case-blind equality of two texts (NULL as "").
bool _cpSame(const char *a, const char *b)
{
    a = a ? a : "";
    b = b ? b : "";
    for (; *a && *b; a++, b++) {
        char x = *a >= 'A' && *a <= 'Z' ? (char)(*a + 32) : *a;
        char y = *b >= 'A' && *b <= 'Z' ? (char)(*b + 32) : *b;
        if (x != y) return false;
    }
    // The loop stops at the end of the shorter text, so equality needs both to end here: "ab"
    // against "abc" compares the terminator with 'c' and fails.
    return *a == *b;
}

// The collection a book row was listed from (rows made before column 5
// existed: their database).
const char *_cpCollectionOf(const ColRow *r)
{
    const char *c = r->text[COLL_COL_COLLECTION];
    return c && c[0] ? c : r->text[COLL_COL_DATABASE];
}

Falloc *_cpPool(int64_t chunk)
{
    Falloc *p = FALLOCnew();
    if (p) FALLOCsetChunkSize(p, chunk);
    return p;
}

// A row in the pool with copies of its texts; NULL without memory.
ColRow *_cpRow(Falloc *rows, Falloc *strings, int16_t level, const char *const texts[COLL_ROW_COLUMNS])
{
    // The row and its texts belong to the two pools and are never freed one by one. If a text
    // cannot be copied the row is given up, and its memory stays in the pool until that is
    // cleared.
    ColRow *r = (ColRow *)FALLOCalloc(rows, sizeof(ColRow), 1);
    if (!r) return nullptr;
    r->level = level;
    for (int i = 0; i < COLL_ROW_COLUMNS; i++) {
        if (!texts[i]) continue;
        r->text[i] = FALLOCstrdup(strings, texts[i]);
        if (!r->text[i]) return nullptr;
    }
    return r;
}

// A listbox for a column list in the pane: owner-drawn rows the pane measures
// and compares, keys through WM_CHARTOITEM, sorted.
HWND _cpListWindow(ListPane *pane, DWORD extra)
{
    RECT r;
    GetClientRect(pane->hwnd, &r);
    // LBS_SORT with owner drawing and no LBS_HASSTRINGS makes the item data a row pointer and has
    // the list ask its parent, by WM_COMPAREITEM, where a row belongs. LBS_NOTIFY is what brings
    // the selection and double-click notifications the panes' onCommand methods act on.
    DWORD style = WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_OWNERDRAWFIXED | LBS_NOTIFY | LBS_SORT |
                  LBS_WANTKEYBOARDINPUT | LBS_NOINTEGRALHEIGHT | extra;
    return CreateWindowExA(0, "listbox", "", style, 0, 0, r.right, r.bottom, pane->hwnd,
                           (HMENU)(intptr_t)COLPANE_LIST_ID, GetModuleHandleA(nullptr), nullptr);
}

// The caller owns the font and deletes it after the control that draws with it. NULL comes back
// without a screen DC, and the callers then leave the control's font alone.
HFONT _cpRowFont()
{
    HDC screen = GetDC(nullptr);
    PfontSpec wanted = {10, 0}, cached = {0, 0};
    HFONT f = nullptr;
    if (screen) PmakeUIFont(screen, &wanted, &cached, &f);
    if (screen) ReleaseDC(nullptr, screen);
    return f;
}

int32_t _cpTextWidth(HFONT font, const char *text)
{
    HDC screen = GetDC(nullptr);
    if (!screen) return 0;
    HGDIOBJ old = font ? SelectObject(screen, font) : nullptr;
    SIZE s = {};
    PtextExtent(screen, text ? text : "", (int)strlen(text ? text : ""), &s);
    // The old font goes back in before the DC is released, so that the caller's font is not left
    // selected in it and can be deleted later.
    if (old) SelectObject(screen, old);
    ReleaseDC(nullptr, screen);
    return s.cx;
}

// The "Inside:" list of several collections on the owner's panel: the element
// names of every library index that opens, "(none)" first. The number of
// indexes that opened.
int _cpInsideList(Bwin *owner, const char *const *dirs, int n)
{
    // Names are gathered in two steps: each index fills a list of its own, which is then merged
    // here without duplicates. A directory whose index does not open adds nothing and is not
    // counted.
    Ilist *names = ILISTnew(1, 0, nullptr, nullptr);
    if (!names) return 0;
    int opened = 0;
    for (int i = 0; i < n; i++) {
        Ilist *one = ILISTnew(0, 1, nullptr, nullptr);
        if (!one) break;
        if (BKLinsideNames(dirs[i], one) == 0) {
            opened++;
            const char *name;
            void *data;
            ILISTcursorSet(one, 1);
            while (ILISTcursorNext(one, &name, &data))
                if (!ILISTget(names, name)) ILISTinsertSorted(names, name, nullptr);
        }
        ILISTdestroy(one);
    }
    int count = ILISTcount(names);
    if (opened && count > 0) {
        const char **list = (const char **)OSmalloc(sizeof(char *) * (size_t)(count + 1));
        if (list) {
            list[0] = owner->text(BWIN_STR_NONE);
            // The list counts from 1, the array from 0 with "(none)" in front. Indexes naming
            // "author, title" and "table, title" merge to three names, so the array has four
            // entries.
            for (int i = 0; i < count; i++) list[i + 1] = ILISTnameAt(names, i + 1);
            // The array is freed right after this call and the names at the end of the function,
            // so setInsideList must not hold on to either pointer.
            owner->setInsideList(list, count + 1);
            OSfree(list);
        }
    } else {
        owner->setInsideList(nullptr, 0);
    }
    // This goes by indexes opened, not by names found: an index without element names empties the
    // "Inside:" list but still leaves the collection searchable.
    owner->enableSearching(opened > 0);
    ILISTdestroy(names);
    return opened;
}

// Called by BKLread for a listed book. The formatted date is a heap text that addBook copies into
// the string pool, so it is freed here whatever addBook returns; a book without a usable date
// passes NULL.
int _cpAddListed(void *data, const BklBook *b)
{
    BookListPane *p = (BookListPane *)data;
    BklDate d{};
    char digits[16];
    char *date = nullptr;
    if (BKLeditionDate(b, &d) && p->dates) p->dates->formatDateText(BKLdateDigits(&d, digits), &date);
    int st = p->addBook(b->title, b->name, b->database, date, nullptr);
    OSfree(date);
    return st;
}

// The list's row count, row and caret (the current selection when `caret`
// is false) as both list panes read them.
int _cpCount(CtlColList *list)
{
    // A missing list or a failed call reads as zero rows, so loops over the rows simply do not
    // run.
    int32_t n = 0;
    if (!list || list->getCount(&n)) return 0;
    return n;
}

// Accepts any index, including the -1 a caret method returns when there is no row, and answers
// NULL for it. The row found is still owned by the pane's pool.
ColRow *_cpRowAt(CtlColList *list, int32_t i)
{
    intptr_t d = 0;
    if (!list || i < 0 || list->getItemData(i, &d) || d == LB_ERR) return nullptr;
    return (ColRow *)d;
}

} // namespace

// Looks in the resource module first and then, if it is a different one, in the program itself.
// The caller owns the result, bitmap handle included, and gives it back through
// COLPANEfreePicture.
Ppicture *COLPANEloadPicture(Pg *g, const char *name)
{
    if (!g || !name) return nullptr;
    HBITMAP bm = LoadBitmapA(g->resourceInstance, name);
    if (!bm && g->programInstance != g->resourceInstance) bm = LoadBitmapA(g->programInstance, name);
    if (!bm) return nullptr;
    Ppicture *p = (Ppicture *)OSmalloc(sizeof(Ppicture));
    if (!p) {
        DeleteObject(bm);
        return nullptr;
    }
    BITMAP info = {};
    GetObjectA(bm, sizeof info, &info);
    *p = {PPICTURE_BITMAP, info.bmWidth, info.bmHeight, bm, 0};
    return p;
}

void COLPANEfreePicture(Ppicture *p)
{
    if (!p) return;
    if (p->bitmap) DeleteObject((HBITMAP)p->bitmap);
    OSfree(p);
}

// ---- Book list pane -----------------------------------------------------------------

BwinPane::BwinPane(int *status, Pg *context, Pwin *parentWindow, int32_t w, int32_t h, Bwin *o)
    : ListPane(status, context, parentWindow, w, h), owner(o)
{
}

// Enter acts like a double click on the row and Tab moves on to the next pane; every other key is
// left to the base pane.
LRESULT BwinPane::onCharToItem(Pmsg m)
{
    int key = PmsgItemKey(m);
    if (key == '\r') {
        activateRow();
        return -2; // the key is taken: the list does not move its caret
    }
    if (key == '\t') {
        owner->nextPane();
        return -2;
    }
    return ListPane::onCharToItem(m);
}

BookListPane::BookListPane(int *status, Pg *context, Pwin *parentWindow, int32_t w, int32_t h, MdiFrame *f,
                           Bwin *o)
    : BwinPane(status, context, parentWindow, w, h, o), frame(f)
{
    if (*status) return;
    // Hit texts have a pool of their own because they come and go with each search, while rows,
    // titles and dates stay until the list is refilled.
    rowPool = _cpPool(ROW_CHUNK);
    stringPool = _cpPool(POOL_CHUNK);
    hitPool = _cpPool(POOL_CHUNK);
    int st = 0;
    dates = new (std::nothrow) Pintl(&st);
    if (!rowPool || !stringPool || !hitPool || !dates) *status = COLPANE_STATUS_MEMORY;
    bookPicture = COLPANEloadPicture(g, owner->text(BWIN_STR_BOOK));
    disabledPicture = COLPANEloadPicture(g, owner->text(BWIN_STR_BOOKDIS));
    collPicture = COLPANEloadPicture(g, owner->text(BWIN_STR_COLL));
}

BookListPane::~BookListPane()
{
    // The order matters: the base pane lets go of the control before it is deleted, and the
    // control goes before the font, the pools and the pictures, since its items are pointers into
    // the row pool.
    setList(nullptr);
    delete columnList; // destroys its window
    columnList = nullptr;
    if (rowFont) DeleteObject(rowFont);
    delete dates;
    FALLOCdestroy(rowPool);
    FALLOCdestroy(stringPool);
    FALLOCdestroy(hitPool);
    COLPANEfreePicture(bookPicture);
    COLPANEfreePicture(disabledPicture);
    COLPANEfreePicture(collPicture);
}

// The hook by which the multi-collection pane supplies a list with its own sort order. It is
// called from makeList, not from the constructor, so the override is reached and the pictures are
// already loaded.
CtlColList *BookListPane::makeControl(int *status, HWND listWindow)
{
    return new (std::nothrow) CtlColList(status, g, hwnd, listWindow, bookPicture);
}

int BookListPane::makeList(int32_t editionExtra)
{
    // A second call does nothing, which lets refill go through createList again and keep the
    // existing control.
    if (columnList) return 0;
    HWND lw = _cpListWindow(this, 0);
    if (!lw) return COLPANE_STATUS_MEMORY;
    int st = 0;
    columnList = makeControl(&st, lw);
    if (!columnList || st) {
        delete columnList;
        columnList = nullptr;
        // The control takes over the window only when ownsWindow is set below, so on failure the
        // window has to be destroyed by hand.
        DestroyWindow(lw);
        return st ? st : COLPANE_STATUS_MEMORY;
    }
    columnList->ownsWindow = 1;
    rowFont = _cpRowFont();
    if (rowFont) columnList->setFont(rowFont);
    int32_t hits = _cpTextWidth(rowFont, owner->text(BWIN_STR_HIT_SAMPLE)) + 6;
    int32_t date = 0;
    if (dates) dates->columnWidth(2, rowFont, &date);
    // Titles start at 30, hits at 230, and the edition follows the measured hit sample. If the
    // sample is 40 wide, hits is 46 and the edition starts at 276; with a date width of 60, a
    // scroll bar of 17 and an extra of 7, lastWidth becomes 360.
    int32_t x[CTLRULE_MAX_COLUMNS] = {30, 230, 230 + hits};
    columnList->setColumns(3, 0, x);
    // The width the columns are laid out for: the pane moves the Hits and
    // Edition columns by what its width differs from it.
    lastWidth = 230 + hits + date + GetSystemMetrics(SM_CXVSCROLL) + editionExtra;
    RECT r;
    GetClientRect(hwnd, &r);
    resize(lastWidth, r.bottom > 0 ? r.bottom : height); // the columns' own width until the pane is placed
    static const char *none = nullptr;
    const char *titles[LPANE_TITLES] = {owner->text(BWIN_STR_TITLE), owner->text(BWIN_STR_HITS),
                                        owner->text(BWIN_STR_EDITION), none};
    setTitles(titles);
    setList(columnList);
    return 0;
}

// Makes the control on the first call; later calls only change the remembered collection and the
// window title. The books themselves are added by readBookList.
int BookListPane::createList(const char *dir, const char *name)
{
    int st = makeList(7);
    if (st) return st;
    snprintf(collectionDir, sizeof collectionDir, "%s", dir ? dir : "");
    snprintf(collectionName, sizeof collectionName, "%s", name ? name : "");
    snprintf(windowTitle, sizeof windowTitle, "%s%s%s", owner->text(BWIN_STR_COLLECTION),
             owner->text(BWIN_STR_DASH), collectionName);
    if (owner->hwnd) SetWindowTextA(owner->hwnd, windowTitle);
    return 0;
}

int BookListPane::rowCount() { return _cpCount(columnList); }

ColRow *BookListPane::rowAt(int32_t i) { return _cpRowAt(columnList, i); }

int32_t BookListPane::caretRow()
{
    int32_t i = -1;
    if (columnList) columnList->getCurSel(&i);
    return i;
}

// Invalidates one row without erasing its background, so a running search can update hits row by
// row. A row whose rectangle cannot be had is skipped.
void BookListPane::redrawRow(int32_t i)
{
    RECT r;
    if (columnList && !columnList->getItemRect(i, &r)) InvalidateRect(columnList->hwnd, &r, FALSE);
}

int BookListPane::addBook(const char *title, const char *name, const char *database, const char *dateText,
                          const char *hitText)
{
    // The callback writes its answer through this pointer before raise returns. Zero, the value
    // when nobody answers, lists the book normally; a book left out returns 0 so that the listing
    // goes on to the next one.
    int16_t answer = 0;
    owner->raise(BWIN_EVENT_MAY_LIST, (intptr_t)database, (intptr_t)name, (intptr_t)&answer);
    if (answer == BWIN_ANSWER_LEAVE_OUT) return 0;
    // Column 6 opens the book from its database; column 5 keeps the collection
    // whose index lists it (its hits, its query expansion, its header).
    const char *texts[COLL_ROW_COLUMNS] = {title, nullptr, dateText, nullptr, nullptr, collectionDir, database, name};
    ColRow *r = _cpRow(rowPool, stringPool, rowLevel, texts);
    if (!r) return COLPANE_STATUS_MEMORY;
    if (hitText) {
        // The hit text is copied to the hit pool instead of being passed with the other texts,
        // because clearHits empties that pool while the row lives on.
        r->text[COLL_COL_HITS] = FALLOCstrdup(hitPool, hitText);
        if (!r->text[COLL_COL_HITS]) return COLPANE_STATUS_MEMORY;
    }
    r->dimmed = answer == BWIN_ANSWER_DISABLED;
    // A sorted list compares the new row while inserting it, so the texts have to be in place by
    // now.
    if (!columnList || columnList->addItem((intptr_t)r)) return COLPANE_STATUS_MEMORY;
    return 0;
}

int BookListPane::readBookList(const char *dir, const char *name)
{
    startWait();
    owner->showStatus("");
    // Must be set before the read: addBook stamps this directory on each row as the collection
    // that lists it.
    snprintf(collectionDir, sizeof collectionDir, "%s", dir ? dir : "");
    // Books are added to whatever the list already holds, which is how the multi-collection pane
    // gathers several collections. That pane builds its "Inside:" list and selects a row itself
    // after the last one, so the block below is for the single view.
    int st = BKLread(collectionDir, _cpAddListed, this, g->err);
    if (!multiCollection) {
        buildInsideList();
        if (columnList && rowCount() > 0) {
            columnList->setCurSel(0);
            columnList->setTopIndex(0);
        }
        showStatus();
    }
    endWait();
    return st;
}

// Hits and list items are dropped before the pools are cleared, because both point into them.
// Clearing a pool first would leave the control drawing from freed rows.
int BookListPane::refill(const char *dir, const char *name)
{
    if (hitsShown) clearHits();
    if (columnList) columnList->reset();
    FALLOCclear(rowPool);
    FALLOCclear(stringPool);
    FALLOCclear(hitPool);
    int st = createList(dir, name);
    return st ? st : readBookList(dir, name);
}

// The status only tells whether this collection's index opened; an index without element names
// still gives 0.
int BookListPane::buildInsideList()
{
    const char *dirs[1] = {collectionDir};
    return _cpInsideList(owner, dirs, 1) ? 0 : COLPANE_STATUS_NO_INDEX;
}

int BookListPane::openBook()
{
    ColRow *r = rowAt(caretRow());
    // Nothing happens without a selected row, on a book the API answered as disabled, or on a
    // collection header.
    if (!r || r->dimmed || (multiCollection && r->level == COLL_LEVEL_HEADER)) return 0;
    startWait();
    SetCapture(hwnd);
    char text[BKL_QUERY_SIZE] = "";
    // The query is worked out against the collection whose index lists the book, while the event
    // below names the database the book opens from; the two directories can differ. Without an
    // active search the text stays empty.
    if (owner->searchActive && owner->query)
        BKLbookQuery(_cpCollectionOf(r), owner->query, owner->inside, r->text[COLL_COL_NAME], text);
    owner->raise(BWIN_EVENT_OPEN_BOOK, (intptr_t)r->text[COLL_COL_DATABASE], (intptr_t)r->text[COLL_COL_NAME],
                 (intptr_t)text);
    ReleaseCapture();
    endWait();
    return 0;
}

int BookListPane::showStatus()
{
    // A disabled list means several collections are selected, and the status line then carries the
    // message selectionChanged put there.
    if (multiCollection || !columnList || !IsWindowEnabled(columnList->hwnd)) return 0;
    // The status line speaks of the active window: a list filled while a
    // book window is in front (the selection timer) says nothing.
    HWND client = owner->frame ? owner->frame->client : nullptr;
    if (client && (HWND)SendMessageA(client, WM_MDIGETACTIVE, 0, 0) != owner->hwnd) return 0;
    // Rows are counted from 1 for the user: row 0 of 12 shows as 1 and 12, and with nothing
    // selected the -1 becomes 0.
    FmtArg a[3] = {_FMTarg((uint32_t)(caretRow() + 1)), _FMTarg((uint32_t)rowCount()), _FMTarg(collectionName)};
    FMTformat(statusText, sizeof statusText, owner->text(BWIN_STR_BOOK_STATUS), a, 3);
    owner->showStatus(statusText);
    return 0;
}

// The row pointers are reset before the hit pool is cleared, so no row is left pointing at
// released text.
int BookListPane::clearHits()
{
    for (int32_t i = 0, n = rowCount(); i < n; i++) {
        ColRow *r = rowAt(i);
        if (r) r->text[COLL_COL_HITS] = nullptr;
    }
    FALLOCclear(hitPool);
    hitsShown = false;
    if (columnList) InvalidateRect(columnList->hwnd, nullptr, FALSE);
    return 0;
}

// Fills the hits of rows from `from` up to, but not including, `to`. Without perHeader one search
// of collectionDir serves all of them; with it, each header row starts the search for the books
// below it, so the range has to begin with a header and the list must keep headers ahead of their
// books.
int BookListPane::searchRows(int32_t from, int32_t to, const char *queryText, const char *insideElement,
                             bool perHeader)
{
    clearHits();
    BklSearch s = {};
    bool have = false;
    int st = 0, box = 0;
    if (!perHeader) {
        st = BKLsearch(collectionDir, queryText, insideElement, &s, &box);
        if (box) owner->errorMessageById(box);
        if (st) return st;
        have = true;
    }
    for (int32_t i = from; i < to; i++) {
        // Messages are dispatched between rows so that the user can stop a long search: whatever
        // clears owner->searching ends the loop here. The clear command is posted, not sent, so it
        // runs after this loop has unwound.
        g->processPending();
        if (!owner->searching) {
            PostMessageA(owner->hwnd, WM_COMMAND, MAKEWPARAM(CMD_COLL_CLEAR, 0), 0);
            st = COLPANE_STATUS_STOPPED;
            break;
        }
        ColRow *r = rowAt(i);
        if (!r) continue;
        if (perHeader && r->level == COLL_LEVEL_HEADER) {
            // Only one search is open at a time; the previous collection's is ended before the
            // next begins.
            if (have) BKLendSearch(&s);
            int hs = BKLsearch(r->text[COLL_COL_NAME], queryText, insideElement, &s, &box);
            have = hs == 0;
            // A collection without matches is normal when several are searched, so that one
            // message is held back instead of popping up for each of them.
            if (box && box != BKL_BOX_NO_MATCH) owner->errorMessageById(box);
            // Header A has an index and header B has none: A's books get hit texts, B itself shows
            // "-", and B's books keep empty hits because `have` is now false.
            r->text[COLL_COL_HITS] = hs == BKL_STATUS_NO_INDEX ? "-" : nullptr;
        } else if (have) {
            char t[16];
            r->text[COLL_COL_HITS] =
                FALLOCstrdup(hitPool, BKLhitText(&s, r->text[COLL_COL_DATABASE], r->text[COLL_COL_NAME], t));
        }
        redrawRow(i);
    }
    if (have) BKLendSearch(&s);
    // A stopped search leaves no partial hits behind.
    if (st) clearHits();
    else hitsShown = true;
    return st;
}

int BookListPane::search(const char *queryText, const char *insideElement)
{
    insideFlag = insideElement && insideElement[0];
    return searchRows(0, rowCount(), queryText, insideElement, false);
}


LRESULT BookListPane::onCommand(Pmsg m)
{
    if (PmsgCommandId(m) == COLPANE_LIST_ID) {
        if (PmsgCommandCode(m) == LBN_SELCHANGE) showStatus();
        else if (PmsgCommandCode(m) == LBN_DBLCLK) activateRow();
        else if (PmsgCommandCode(m) == LBN_SETFOCUS) owner->setFocusChild(this);
        return 0;
    }
    return ListPane::onCommand(m);
}

LRESULT BookListPane::onMeasureItem(Pmsg m) { return ListPane::onMeasureItem(m); }

LRESULT BookListPane::onParentNotify(Pmsg m)
{
    // Windows reports a click in the child list to its parent, so the pane is noted as the focus
    // pane even when the click changes no selection.
    if (PmsgParentEvent(m) == WM_LBUTTONDOWN) owner->setFocusChild(this);
    return defaultProc(m);
}

LRESULT BookListPane::onSetFocus(Pmsg m)
{
    owner->setFocusChild(this);
    return ListPane::onSetFocus(m);
}

// ---- Multi-collection pane ---------------------------------------------------------

namespace {

// The list of the multi-collection pane: ordered by column 6, level, sort column.
class MultiCollList : public CtlColList {
public:
    MultiCollList(int *status, Pg *g, HWND owner, HWND control, Ppicture *p) : CtlColList(status, g, owner, control, p)
    {
    }
    // Copies both rows into the portable form so that MCLcompare can order them. A NULL row
    // compares as an empty one, and the result is reduced to the -1, 0 or 1 that WM_COMPAREITEM
    // expects.
    LRESULT compareItems(Pmsg m) override
    {
        const COMPAREITEMSTRUCT *c = PmsgCompareItem(m);
        if (!c) return 0;
        CollRow a = {}, b = {};
        for (int k = 0; k < 2; k++) {
            const ColRow *r = (const ColRow *)(k ? c->itemData2 : c->itemData1);
            CollRow &o = k ? b : a;
            if (!r) continue;
            o.level = r->level;
            for (int i = 0; i < COLL_ROW_COLUMNS; i++) o.text[i] = r->text[i];
        }
        int d = MCLcompare(&a, &b, sortColumn);
        return d < 0 ? -1 : d > 0 ? 1 : 0;
    }
};

} // namespace

MultiCollPane::MultiCollPane(int *status, Pg *context, Pwin *parentWindow, int32_t w, int32_t h, MdiFrame *f,
                             Bwin *o)
    : BookListPane(status, context, parentWindow, w, h, f, o)
{
    // The flag switches off the single-collection parts of the inherited methods, and rowLevel
    // makes addBook place its rows beneath the headers.
    multiCollection = true;
    rowLevel = COLL_LEVEL_BOOK;
}

CtlColList *MultiCollPane::makeControl(int *status, HWND listWindow)
{
    MultiCollList *l = new (std::nothrow) MultiCollList(status, g, hwnd, listWindow, collPicture);
    if (l && bookPicture) l->setPictures(collPicture, bookPicture);
    return l;
}

// Ignores its arguments and takes the collections selected in the source window, at most 256 of
// them. Without a source the list stays empty and the call still succeeds.
int MultiCollPane::createList(const char *, const char *)
{
    int st = makeList(6);
    if (st) return st;
    snprintf(collectionName, sizeof collectionName, "%s", owner->text(BWIN_STR_MULTIPLE));
    snprintf(windowTitle, sizeof windowTitle, "%s", collectionName);
    if (owner->hwnd) SetWindowTextA(owner->hwnd, windowTitle);
    if (owner->searchActive) hitsShown = true;
    if (!source || !source->collections) return 0;
    int rows[256];
    int n = source->collections->selectedRows(rows, 256);
    const char *dirs[256];
    int ndirs = 0;
    startWait();
    BookListPane *shown = source->books;
    for (int k = 0; k < n && st == 0; k++) {
        ColRow *c = source->collections->rowAt(rows[k]);
        if (!c) continue;
        const char *dir = c->text[COLL_COL_NAME], *name = c->text[COLL_COL_TITLE];
        dirs[ndirs++] = dir;
        // The collection on show in the source window is copied row by row, which carries its hits
        // over; with a search active, books without hits are left behind. Other collections are
        // read from their book lists.
        if (!shown || !_cpSame(dir, shown->collectionDir)) {
            st = readBookList(dir, name);
        } else {
            snprintf(collectionDir, sizeof collectionDir, "%s", dir); // the collection of the copies
            for (int32_t i = 0, m = shown->rowCount(); i < m && st == 0; i++) {
                ColRow *r = shown->rowAt(i);
                if (!r || (source->searchActive && !MCLhasHits(r->text[COLL_COL_HITS]))) continue;
                st = addBook(r->text[COLL_COL_TITLE], r->text[COLL_COL_NAME], r->text[COLL_COL_DATABASE],
                             r->text[COLL_COL_EDITION], r->text[COLL_COL_HITS]);
            }
        }
        // A header keeps its directory in columns 5, 6 and 7: column 6 is compared first when
        // sorting, and column 7 is the one searchRows searches. It may be added after its books,
        // since the sorted list puts it in its place.
        const char *texts[COLL_ROW_COLUMNS] = {name, nullptr, nullptr, nullptr, nullptr, dir, dir, dir};
        ColRow *h = _cpRow(rowPool, stringPool, COLL_LEVEL_HEADER, texts);
        if (!h || columnList->addItem((intptr_t)h)) st = COLPANE_STATUS_MEMORY;
    }
    // Reached after a failure too, so the collections handled so far still get their "Inside:"
    // choices and a selected row.
    _cpInsideList(owner, dirs, ndirs);
    int32_t first = -1;
    // Row 0 is normally a header, which cannot be opened, so the first book is looked up. If there
    // is none, -1 leaves nothing selected.
    for (int32_t i = 0, m = rowCount(); i < m && first < 0; i++)
        if (rowAt(i) && rowAt(i)->level == COLL_LEVEL_BOOK) first = i;
    columnList->setCurSel(first);
    columnList->setTopIndex(0);
    endWait();
    return st;
}

int MultiCollPane::search(const char *queryText, const char *insideElement)
{
    insideFlag = insideElement && insideElement[0];
    int st = searchRows(0, rowCount(), queryText, insideElement, true);
    // A failed or stopped search returns before anything is dropped, so the list keeps all its
    // rows.
    if (st) return st;
    // The rows as the filter sees them; the list loses those it drops.
    int32_t n = rowCount();
    // At least one entry is requested, so an empty list cannot be mistaken for a failed
    // allocation.
    CollRow *rows = (CollRow *)OScalloc(sizeof(CollRow) * (size_t)(n > 0 ? n : 1));
    CollRow **kept = (CollRow **)OScalloc(sizeof(CollRow *) * (size_t)(n > 0 ? n : 1));
    if (!rows || !kept) {
        OSfree(rows);
        OSfree(kept);
        return COLPANE_STATUS_MEMORY;
    }
    for (int32_t i = 0; i < n; i++) {
        ColRow *r = rowAt(i);
        if (r) {
            rows[i].level = r->level;
            for (int k = 0; k < COLL_ROW_COLUMNS; k++) rows[i].text[k] = r->text[k];
        } else {
            rows[i].level = COLL_LEVEL_HEADER; // nothing to drop
        }
        kept[i] = &rows[i];
    }
    int count = MCLkeepBooksWithHits(kept, n);
    // Walks both sequences from the end, so that deleting a row does not shift the ones still to
    // be checked. With rows 0 to 3 and only 0 and 2 kept, row 3 is deleted, 2 matches, 1 is
    // deleted and 0 matches. This needs the filter to leave the kept rows in list order.
    for (int32_t i = n - 1, k = count - 1; i >= 0; i--) {
        if (k >= 0 && kept[k] == &rows[i]) k--;
        else columnList->deleteItem(i);
    }
    // A header cannot be opened: with no book left nothing is selected.
    columnList->setCurSel(MCLfirstBookRow(kept, count));
    columnList->setTopIndex(0);
    // Only the arrays go: the texts in them are borrowed from the pools and still shown by the
    // remaining rows.
    OSfree(rows);
    OSfree(kept);
    return 0;
}

// ---- Collection list pane ----------------------------------------------------------

namespace {

// Carries the pane into the callback and the first failure back out, as the callback itself has no
// return value.
struct CollFill {
    CollListPane *pane;
    int status;
};

void _cpAddCollection(void *data, const char *name, const char *directory)
{
    CollFill *f = (CollFill *)data;
    if (f->status) return;
    // The directory goes in column 7, the name column, and the readable name in the title column.
    // That is why code elsewhere reads COLL_COL_NAME of a collection row as a directory.
    const char *texts[COLL_ROW_COLUMNS] = {name, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, directory};
    ColRow *r = _cpRow(f->pane->pool, f->pane->pool, 0, texts);
    if (!r || f->pane->columnList->addItem((intptr_t)r)) f->status = COLPANE_STATUS_MEMORY;
}

} // namespace

CollListPane::CollListPane(int *status, Pg *context, Pwin *parentWindow, int32_t w, int32_t h, MdiFrame *f,
                           Bwin *o, const char *option)
    : BwinPane(status, context, parentWindow, w, h, o), frame(f)
{
    if (*status) return;
    pool = _cpPool(POOL_CHUNK);
    // Extended selection lets the user mark several collections for the multiple view.
    HWND lw = _cpListWindow(this, LBS_EXTENDEDSEL);
    Ppicture *coll = COLPANEloadPicture(g, owner->text(BWIN_STR_COLL));
    int st = 0;
    columnList = lw ? new (std::nothrow) CtlColList(&st, g, hwnd, lw, coll) : nullptr;
    COLPANEfreePicture(coll);
    if (!pool || !columnList || st) {
        if (!columnList && lw) DestroyWindow(lw);
        *status = st ? st : COLPANE_STATUS_MEMORY;
        return;
    }
    columnList->ownsWindow = 1;
    rowFont = _cpRowFont();
    if (rowFont) columnList->setFont(rowFont);
    int32_t x[CTLRULE_MAX_COLUMNS] = {30};
    columnList->setColumns(1, 0, x);
    header = owner->text(BWIN_STR_COLLECTION);
    const char *titles[LPANE_TITLES] = {header};
    setTitles(titles);
    setList(columnList);
    CollFill fill = {this, 0};
    BKLsplitCollections(option, _cpAddCollection, &fill);
    *status = fill.status;
}

CollListPane::~CollListPane()
{
    if (timerPending && hwnd) KillTimer(hwnd, COLPANE_TIMER);
    // As in the book list, the control goes before the font and the pool that its rows live in.
    setList(nullptr);
    delete columnList;
    columnList = nullptr;
    if (rowFont) DeleteObject(rowFont);
    FALLOCdestroy(pool);
}

int CollListPane::rowCount() { return _cpCount(columnList); }

ColRow *CollListPane::rowAt(int32_t i) { return _cpRowAt(columnList, i); }

// With extended selection several rows or none may be selected, so the caret tells which row the
// user is on.
int32_t CollListPane::caretRow()
{
    int32_t i = -1;
    if (columnList) columnList->getCaretIndex(&i);
    return i;
}

int CollListPane::selectedRows(int *rows, int max)
{
    int32_t n = 0;
    // Gives at most `max` row numbers; a failed call counts as no selection.
    if (!columnList || columnList->getSelItems(max, &n, rows)) return 0;
    return n < 0 ? 0 : n;
}

// Adds the row to the selection and records it as current, but does not load its books. Other
// selected rows stay selected, so restoreSelection clears them first.
int CollListPane::selectRow(int32_t row, bool select)
{
    if (!columnList) return 0;
    columnList->setSel(select ? 1 : 0, row);
    columnList->setCaretIndex(row);
    current = row;
    if (books) books->enable(true);
    owner->enableItem(CMD_COLL_MULTIPLE, false);
    return 0;
}

int CollListPane::restoreSelection()
{
    if (!columnList) return 0;
    // Index -1 addresses all rows at once.
    columnList->setSel(0, -1);
    if (current >= 0) selectRow(current, true);
    return 0;
}

int CollListPane::openCollection(int mode)
{
    int32_t row = caretRow();
    ColRow *r = rowAt(row);
    if (!r || !owner->layoutRecord) return 0;
    // A pending refill is cancelled, because the new window shows the collection and this one
    // keeps the books it has.
    if (timerPending) {
        KillTimer(hwnd, COLPANE_TIMER);
        timerPending = false;
    }
    BwinInitInfo *rec = owner->layoutRecord;
    rec->row = row;
    rec->viewMode = (int16_t)mode;
    rec->sourceWindow = owner;
    snprintf(rec->collectionDir, sizeof rec->collectionDir, "%s", r->text[COLL_COL_NAME]);
    // The record has to be in the named data before the host is called, since the window being
    // created reads it from there.
    if (!PGCACHEputNamedData(g, owner->text(BWIN_STR_INIT_INFO), rec, sizeof *rec)) return COLPANE_STATUS_MEMORY;
    BwinFrameHost *host = dynamic_cast<BwinFrameHost *>(frame);
    int st = host ? host->openCollectionWindow(r->text[COLL_COL_NAME], row) : 0;
    PGCACHEremoveNamedData(g, owner->text(BWIN_STR_INIT_INFO)); // read by the new window, or never
    return st;
}

void CollListPane::buildInsideList()
{
    int rows[256];
    int n = selectedRows(rows, 256);
    const char *dirs[256];
    int nd = 0;
    startWait();
    for (int i = 0; i < n; i++)
        if (ColRow *r = rowAt(rows[i])) dirs[nd++] = r->text[COLL_COL_NAME];
    _cpInsideList(owner, dirs, nd);
    endWait();
}

void CollListPane::refillFromCaret()
{
    int32_t row = caretRow();
    ColRow *r = rowAt(row);
    // `current` is the row whose books are loaded, so returning to it costs no reload. The search
    // is cleared first because its hits belong to the collection being replaced.
    if (!r || row == current) return;
    owner->clearSearch();
    current = row;
    if (books) books->refill(r->text[COLL_COL_NAME], r->text[COLL_COL_TITLE]);
}

void CollListPane::selectionChanged()
{
    int rows[2];
    // Two entries are enough to tell one selected row from several.
    if (selectedRows(rows, 2) > 1) {
        owner->enableItem(CMD_COLL_MULTIPLE, true);
        if (books) books->enable(false);
        owner->showStatus(owner->text(BWIN_STR_SEVERAL));
        buildInsideList();
        return;
    }
    owner->enableItem(CMD_COLL_MULTIPLE, false);
    if (books) books->enable(true);
    // Back on the loaded row nothing needs reading; a timer still running will find the same row
    // and do nothing.
    if (caretRow() == current) return;
    if (timerPending) KillTimer(hwnd, COLPANE_TIMER);
    // Loading waits until the selection rests: each change restarts the timer, so moving quickly
    // through ten collections reads only the last one. If no timer can be had, the books are
    // loaded at once.
    timerPending = SetTimer(hwnd, COLPANE_TIMER, COLPANE_TIMER_MS, nullptr) != 0;
    if (!timerPending) refillFromCaret();
}

LRESULT CollListPane::onTimer(Pmsg m)
{
    if (PmsgTimerId(m) != COLPANE_TIMER) return defaultProc(m);
    // A Windows timer repeats until it is killed, and one refill per pause is wanted.
    KillTimer(hwnd, COLPANE_TIMER);
    timerPending = false;
    refillFromCaret();
    return 0;
}

void CollListPane::activateRow()
{
    // Read first, because openCollection clears the flag. A pending timer means the first click of
    // a double click moved the selection to a row whose books were not loaded, so the selection
    // goes back to the collection this window still shows.
    bool pending = timerPending;
    openCollection(BWIN_SINGLE);
    if (pending) restoreSelection();
}

LRESULT CollListPane::onCommand(Pmsg m)
{
    if (PmsgCommandId(m) == COLPANE_LIST_ID) {
        switch (PmsgCommandCode(m)) {
        case LBN_SELCHANGE: selectionChanged(); break;
        case LBN_DBLCLK: activateRow(); break;
        case LBN_SETFOCUS: owner->setFocusChild(this); break;
        }
        return 0;
    }
    return ListPane::onCommand(m);
}

LRESULT CollListPane::onParentNotify(Pmsg m)
{
    if (PmsgParentEvent(m) == WM_LBUTTONDOWN) owner->setFocusChild(this);
    return defaultProc(m);
}

LRESULT CollListPane::onSetFocus(Pmsg m)
{
    owner->setFocusChild(this);
    return ListPane::onSetFocus(m);
}
