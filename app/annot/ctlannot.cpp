// The annotation list over the portable rows of alist.cpp, and the
// Open/Delete Annotation dialog.
#include "app/annot/ctlannot.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/os.h"
#include "winframe/gdifonts.h"
#include "winframe/pcatalog.h"
#include "winframe/pg.h"
#include "winframe/pintl.h"
#include "winframe/pmsg.h"
#include "winframe/pstatus.h"

namespace {

// The date formatter of the fill in progress.
const Pintl *_ctlAnnotIntl = nullptr;

// AlistDateFn has no data argument, so the formatter is reached through _ctlAnnotIntl, which fill
// sets just around ALISTfill. Without it, or when formatting fails, the time is written as a plain
// number.
void _CTLANNOTdate(int64_t t, char *out, int size)
{
    char *date = nullptr;
    if (_ctlAnnotIntl && _ctlAnnotIntl->format(t, nullptr, &date) == 0 && date) {
        snprintf(out, size, "%s", date);
        OSfree(date);
    } else {
        snprintf(out, size, "%lld", (long long)t);
    }
}

// Copy of the sort column for the comparison in fill, which captures nothing. All lists share it,
// so it must be set right before each sort.
int _ctlAnnotSortColumn = 0;

} // namespace

void CTLANNOTuserName(const char *unknownText, char *out, int size)
{
    const char *u = OSuserName();
    if (!strcmp(u, "unknown") && unknownText) u = unknownText;
    snprintf(out, size, "%s", u);
}

CtlAnnotList::CtlAnnotList(int *out, Pg *context, HWND ownerWindow, HWND listBox)
    : CtlColList(out, context, ownerWindow, listBox, nullptr)
{
    int s = 0;
    catalog = new (std::nothrow) Pcatalog(&s, context, CTLANNOT_FIRST_STRING, CTLANNOT_LAST_STRING);
    if (!catalog) s = P_ERR_MEMORY;
    if (s == 0) {
        // The string numbers run on by type index: pictures 3401 to 3404, type names 3405 to 3407,
        // display names 3408 to 3410. Index 0 has a picture but no names.
        for (int i = 0; i < ALIST_TYPE_COUNT; i++) {
            pictures[i] = LoadBitmapA(context->resourceInstance, catalog->get(3401 + i));
            texts.typeName[i] = i ? catalog->get(3404 + i) : "";
            texts.displayName[i] = i ? catalog->get(3407 + i) : "";
        }
        texts.privateText = catalog->get(3411);
        texts.publicText = catalog->get(3412);
        texts.unknownText = catalog->get(3413);
    }
    status = s;
    if (out) *out = s;
}

CtlAnnotList::~CtlAnnotList()
{
    // The list box is emptied first because its item data points into `items`, which point into
    // `rows`.
    if (hwnd) SendMessageA(hwnd, LB_RESETCONTENT, 0, 0);
    ALISTfree(&rows);
    OSrelease(items);
    for (HBITMAP &b : pictures)
        if (b) DeleteObject(b), b = nullptr;
    delete catalog;
}

// The order matters: the list box is reset before the items and rows behind it are freed. A
// failure leaves the list empty, and redrawing is switched on again on every path.
int CtlAnnotList::fill(AnnotSet *annots, uint32_t at, uint32_t flags)
{
    set = annots;
    element = at;
    columnFlags = flags;
    SendMessageA(hwnd, WM_SETREDRAW, FALSE, 0);
    SendMessageA(hwnd, LB_RESETCONTENT, 0, 0);
    OSrelease(items);
    items = nullptr;
    int ps = 0;
    Pintl intl(&ps);
    _ctlAnnotIntl = &intl;
    int s = ALISTfill(&rows, annots, at, flags, &texts, _CTLANNOTdate, place, placeData);
    // The formatter is a local object, so the pointer to it must not outlast this call.
    _ctlAnnotIntl = nullptr;
    if (s == ALIST_OK && rows.count > 0) {
        // One block for all items, allocated before any is added, because the list box keeps their
        // addresses and they must not move.
        items = (AnnotListItem *)OScalloc((size_t)rows.count * sizeof *items);
        if (!items) {
            OSfree(items);
            ALISTfree(&rows);
            s = ALIST_NO_MEMORY;
        }
    }
    if (s == ALIST_OK) {
        // The list box has no sort style: the rows go in already sorted.
        _ctlAnnotSortColumn = sortColumn;
        // The sort is stable, so rows with equal keys keep the order in which the set gave them.
        std::stable_sort(rows.rows, rows.rows + rows.count, [](const AlistRow *a, const AlistRow *b) {
            return ALISTcompare(a, b, _ctlAnnotSortColumn) < 0;
        });
        for (int32_t i = 0; i < rows.count; i++) {
            AnnotListItem &it = items[i];
            const AlistRow *r = rows.rows[i];
            it.col.level = r->level;
            // A type whose bitmap did not load shows the default picture.
            it.col.picture = pictures[r->typeIndex] ? pictures[r->typeIndex] : pictures[0];
            for (int c = 0; c < ALIST_COLUMNS; c++) it.col.text[c] = r->text[c];
            it.row = r;
            addItem((intptr_t)&it);
        }
        if (rows.count) setCurSel(0);
    }
    SendMessageA(hwnd, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(hwnd, nullptr, TRUE);
    return s;
}

// The base call comes first because fill sorts by sortColumn. Refilling puts the selection back on
// row 0 and invalidates row pointers handed out earlier.
int CtlAnnotList::setSortColumn(int column)
{
    if (column == sortColumn) return 0;
    CtlColList::setSortColumn(column);
    return fill(set, element, columnFlags);
}

// Zero and LB_ERR both mean no item. The returned row belongs to the list and lasts only until the
// next fill or the list's end.
const AlistRow *CtlAnnotList::rowAt(int32_t index)
{
    intptr_t data = 0;
    if (index < 0 || getItemData(index, &data) != 0 || !data || data == LB_ERR) return nullptr;
    return ((const AnnotListItem *)data)->row;
}

const AlistRow *CtlAnnotList::selectedRow()
{
    int32_t index = -1;
    if (getCurSel(&index) != 0) return nullptr;
    return rowAt(index);
}

int CtlAnnotList::selectedType(int *type, int32_t row)
{
    if (row == -1) return 2;
    const AlistRow *r = rowAt(row);
    if (!r) return 1;
    if (type) *type = r->typeIndex;
    return 0;
}

LRESULT CtlAnnotList::measureItem(Pmsg m)
{
    MEASUREITEMSTRUCT *mi = PmsgMeasureItem(m);
    if (mi) mi->itemHeight = CTLANNOT_ROW_HEIGHT;
    return 1;
}

LRESULT CtlAnnotList::compareItems(Pmsg m)
{
    const COMPAREITEMSTRUCT *c = PmsgCompareItem(m);
    if (!c || !c->itemData1 || !c->itemData2) return 0;
    return ALISTcompare(((const AnnotListItem *)c->itemData1)->row, ((const AnnotListItem *)c->itemData2)->row,
                        sortColumn);
}

// ---- The Open/Delete Annotation dialog ----------------------------------------------

DlogSelectAnnot::DlogSelectAnnot(int *out, Pg *context, HWND owner, AnnotSet *annots, uint32_t at)
    : DlogMgr(out, context, owner), set(annots), element(at)
{
    // The list and its catalog do not exist yet, so the string is loaded directly; the buffer
    // already holds a default text.
    char unknown[64] = "Unknown";
    context->loadString(3413, unknown, sizeof unknown);
    CTLANNOTuserName(unknown, user, sizeof user);
}

DlogSelectAnnot::~DlogSelectAnnot()
{
    delete list;
    if (font) DeleteObject(font);
}

INT_PTR DlogSelectAnnot::run() { return runModal("DLOG_SELECT_ANNOT"); }

int DlogSelectAnnot::results(int *a, int32_t *row)
{
    if (a) *a = action;
    if (row) *row = selected;
    return 0;
}

INT_PTR DlogSelectAnnot::onInitDialog(Pmsg m)
{
    DlogMgr::onInitDialog(m);
    deleteButton = GetDlgItem(m.hwnd, 103);
    HWND box = GetDlgItem(m.hwnd, 101);
    int s = 0;
    list = new (std::nothrow) CtlAnnotList(&s, g, m.hwnd, box);
    // The dialog stays open without a list, which is why the other handlers test `list` before
    // using it.
    if (!list || s) {
        delete list;
        list = nullptr;
        status = s ? s : P_ERR_MEMORY;
        return 1;
    }
    HDC dc = GetDC(m.hwnd);
    PfontSpec wanted = {8, 0}, cached = {0, 0};
    PmakeUIFont(dc, &wanted, &cached, &font);
    ReleaseDC(m.hwnd, dc);
    if (font) list->setFont(font);
    // Columns start where the header texts 110.. do, the title right of the picture.
    int32_t x[CTLRULE_MAX_COLUMNS] = {29};
    int32_t at = 0;
    for (int i = 0; i < 4; i++) {
        RECT r;
        GetWindowRect(GetDlgItem(m.hwnd, 110 + i), &r);
        // Each header's width is added to the sum, so widths of 100 and 60 start the next columns
        // at 100 and 160.
        at += r.right - r.left;
        x[i + 1] = at;
    }
    list->setColumns(5, 0, x);
    // 0x3E is title, owner, type, access and date (0x02 to 0x20), matching the five columns; the
    // location is left out, as all rows belong to one element.
    list->fill(set, element, 0x3E);
    updateDelete();
    return 1;
}

// Delete is enabled only with a selected row whose owner matches the user. It has to run after
// each fill or selection change.
void DlogSelectAnnot::updateDelete()
{
    const AlistRow *r = list ? list->selectedRow() : nullptr;
    EnableWindow(deleteButton, r && user[0] && ALISTcanDelete(user, r->owner, list->texts.unknownText));
}

// Only records the choice; deleting or opening is left to the caller, who reads it from the
// object. The position must be found before the list goes, since the row belongs to it, and the
// list goes before endDialog, while its list box still exists to be emptied. The dialog result is
// 2 for cancel, else 1.
void DlogSelectAnnot::_end(int a)
{
    action = a;
    int32_t index = -1;
    if (list) list->getCurSel(&index);
    selected = index;
    position = list ? ALISTsetPosition(set, list->rowAt(index)) : 0;
    delete list;
    list = nullptr;
    endDialog(a == DLOGSELECT_CANCEL ? 2 : 1);
}

INT_PTR DlogSelectAnnot::onCommand(Pmsg m)
{
    switch (PmsgCommandId(m)) {
    case 101:
        if (PmsgCommandCode(m) == LBN_SELCHANGE) updateDelete();
        if (PmsgCommandCode(m) == LBN_DBLCLK) _end(DLOGSELECT_OPEN);
        return 1;
    case 102:
    case IDOK: _end(DLOGSELECT_OPEN); return 1;
    case 103: _end(DLOGSELECT_DELETE); return 1;
    case IDCANCEL: _end(DLOGSELECT_CANCEL); return 1;
    default: return 0;
    }
}

INT_PTR DlogSelectAnnot::onClose(Pmsg)
{
    _end(DLOGSELECT_CANCEL);
    return 1;
}

INT_PTR DlogSelectAnnot::onDrawItem(Pmsg m)
{
    return list ? list->drawItem(m) : 0;
}

// Needs no list: Windows asks for the height of fixed owner-drawn rows while the dialog is being
// created, before onInitDialog makes one.
INT_PTR DlogSelectAnnot::onMeasureItem(Pmsg m) { return CTLANNOTmeasure(m); }

INT_PTR DlogSelectAnnot::onCompareItem(Pmsg m) { return CTLANNOTcompare(list, m); }

INT_PTR CTLANNOTmeasure(Pmsg m)
{
    MEASUREITEMSTRUCT *mi = PmsgMeasureItem(m);
    if (mi) mi->itemHeight = CTLANNOT_ROW_HEIGHT;
    // A dialog procedure hands a message's result back through DWLP_MSGRESULT; its own return
    // value says that the message was handled.
    SetWindowLongPtrA(m.hwnd, DWLP_MSGRESULT, TRUE);
    return 1;
}

INT_PTR CTLANNOTcompare(CtlAnnotList *list, Pmsg m)
{
    INT_PTR r = list ? list->compareItems(m) : 0;
    // WM_COMPAREITEM is one of the messages whose result a dialog procedure returns directly, so
    // the order is also the return value.
    SetWindowLongPtrA(m.hwnd, DWLP_MSGRESULT, r);
    return r;
}
