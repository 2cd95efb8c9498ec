// The Annotation Manager dialog: a CtlAnnotList over the whole set, header
// buttons with faces drawn from their own texts, and the callbacks that do
// the work.
#include "app/annot/dlogannotmgr.h"

#include <algorithm>
#include <cstring>

#include "app/annot/ctlannot.h"
#include "core/os.h"
#include "core/str.h"
#include "winframe/gdifonts.h"
#include "winframe/pg.h"
#include "winframe/pmsg.h"
#include "winframe/pstatus.h"

// Everything onInitDialog reads (the font, the text height, the callbacks, the set) must be ready
// before createModeless, because Windows sends WM_INITDIALOG while the dialog is being made. A
// step added here that the dialog depends on belongs above that last call.
DlogAnnotMgr::DlogAnnotMgr(Pg *context, HWND owner, AnnotSet *annots, AnnotMgrActionFn fn, intptr_t data,
                           AlistPlaceFn placeFn, void *placeArg)
    : DlogMgr(&status, context, owner), set(annots), action(fn), actionData(data), place(placeFn),
      placeData(placeArg)
{
    char unknown[64] = "Unknown";
    context->loadString(3413, unknown, sizeof unknown);
    CTLANNOTuserName(unknown, user, sizeof user);
    HDC dc = GetDC(owner);
    PfontSpec wanted = {8, 0}, cached = {0, 0};
    PmakeUIFont(dc, &wanted, &cached, &font);
    if (font) {
        // Measures the height of a line in the dialog font, which _face uses for the header
        // bitmaps. The old font is selected back before the DC is released.
        HGDIOBJ old = SelectObject(dc, font);
        SIZE size;
        if (GetTextExtentPoint32A(dc, "Ty", 2, &size)) textHeight = size.cy;
        SelectObject(dc, old);
    }
    ReleaseDC(owner, dc);
    setRadioRange(ANNOTMGR_SORT_FIRST, ANNOTMGR_SORT_LAST);
    createModeless("ANNOT_MGR");
}

DlogAnnotMgr::~DlogAnnotMgr()
{
    // The list goes first and its pointer is cleared, so handlers that run during DestroyWindow
    // find no list. The bitmaps and the font follow the window, since its controls use them until
    // then.
    delete list;
    list = nullptr;
    if (hwnd) DestroyWindow(hwnd);
    for (HBITMAP &b : faces)
        if (b) DeleteObject(b), b = nullptr;
    if (font) DeleteObject(font);
}

void DlogAnnotMgr::setCloseCallback(AnnotMgrCloseFn fn, intptr_t data)
{
    closeFn = fn;
    closeData = data;
}

// Without a list there is nothing to fill and the result is P_ERR_ARGUMENT. Otherwise the widths
// and the Delete button are brought up to date even when fill reports an error, and that error is
// returned.
int DlogAnnotMgr::refresh()
{
    if (!list) return P_ERR_ARGUMENT;
    int s = list->fill(set, 0, 0x7E);
    _fitLocations();
    updateDelete();
    return s;
}

void DlogAnnotMgr::_fitLocations()
{
    HWND box = hwnd ? GetDlgItem(hwnd, ANNOTMGR_LIST) : nullptr;
    if (!list || !box) return;
    HDC dc = GetDC(box);
    // Texts are measured in the font given to the list, as any other would give the wrong width.
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    int32_t widest = 0;
    for (int32_t i = 0; i < list->rows.count; i++) {
        const char *t = list->rows.rows[i]->text[5];
        SIZE z = {0, 0};
        if (t && GetTextExtentPoint32A(dc, t, (int)strlen(t), &z)) widest = std::max(widest, (int32_t)z.cx);
    }
    if (old) SelectObject(dc, old);
    ReleaseDC(box, dc);
    RECT client, work, dialog, frame;
    GetClientRect(box, &client);
    int32_t columns[4];
    CTLRULEcolumnRect(columnX, 6, 5, 1, 0, 0, 0, client.right, 0, columns);
    // What the last column lacks. With its left edge at 300, a widest text of 150, the margin of 6
    // and a client width of 400, grow is 56. Zero or less means the text fits, so the dialog is
    // never narrowed here.
    int32_t grow = columns[0] + widest + ANNOTMGR_TEXT_MARGIN - client.right;
    if (grow <= 0 || !SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0)) return;
    GetWindowRect(hwnd, &dialog);
    GetWindowRect(box, &frame);
    // Growth stops at the width of the work area: a dialog 1000 wide on an area of 1024 gains at
    // most 24.
    grow = std::min(grow, (int32_t)((work.right - work.left) - (dialog.right - dialog.left)));
    if (grow <= 0) return;
    int32_t width = dialog.right - dialog.left + grow;
    // Kept on the work area: moved left when it would reach past its right edge.
    int32_t left = std::max((int32_t)work.left, std::min((int32_t)dialog.left, (int32_t)work.right - width));
    // The dialog and the list box grow by the same amount, which keeps the space between the list
    // and the right border.
    SetWindowPos(hwnd, nullptr, left, dialog.top, width, dialog.bottom - dialog.top, SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowPos(box, nullptr, 0, 0, frame.right - frame.left + grow, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    list->setColumnPositions(columnX);
    InvalidateRect(box, nullptr, TRUE);
}

// A face of the button's own text: as wide as the text + 8, as high as the
// text + 4, light grey (the transparent colour), the text at (3, 2).
HBITMAP DlogAnnotMgr::_face(HWND button)
{
    char text[64];
    GetWindowTextA(button, text, sizeof text);
    HDC screen = GetDC(button);
    HDC mem = CreateCompatibleDC(screen);
    HGDIOBJ oldFont = font ? SelectObject(mem, font) : nullptr;
    SIZE size = {0, 0};
    GetTextExtentPoint32A(mem, text, (int)strlen(text), &size);
    // Made from the screen DC, because a new memory DC holds a monochrome bitmap and a bitmap
    // compatible with it would have no grey.
    HBITMAP bm = CreateCompatibleBitmap(screen, size.cx + 8, textHeight + 4);
    ReleaseDC(button, screen);
    if (bm) {
        HGDIOBJ oldBm = SelectObject(mem, bm);
        RECT r = {0, 0, size.cx + 8, textHeight + 4};
        HBRUSH grey = CreateSolidBrush(RGB(192, 192, 192));
        FillRect(mem, &r, grey);
        DeleteObject(grey);
        SetBkMode(mem, TRANSPARENT);
        TextOutA(mem, 3, 2, text, (int)strlen(text));
        // The bitmap must be out of the memory DC before that is deleted and the button takes the
        // bitmap over. The caller owns the result, which may be null.
        SelectObject(mem, oldBm);
    }
    if (oldFont) SelectObject(mem, oldFont);
    DeleteDC(mem);
    return bm;
}

INT_PTR DlogAnnotMgr::onInitDialog(Pmsg m)
{
    DlogMgr::onInitDialog(m);
    deleteButton = GetDlgItem(m.hwnd, ANNOTMGR_DELETE);
    // The header faces; the column of each header starts where the
    // previous header buttons end.
    int32_t x[CTLRULE_MAX_COLUMNS] = {29};
    // Column starts add up the button widths from -2: widths of 60 and 80 give x[1] = 58 and x[2]
    // = 138, while x[0] stays 29. Six columns need five such sums, so the last button adds none.
    int32_t at = -2;
    for (int i = 0; i < 6; i++) {
        HWND b = GetDlgItem(m.hwnd, ANNOTMGR_SORT_FIRST + i);
        faces[i] = _face(b);
        // A push-like header showing its face.
        if (faces[i]) {
            // The style changes only when a face was made; a button without one goes on showing
            // its text.
            SetWindowLongA(b, GWL_STYLE, GetWindowLongA(b, GWL_STYLE) | BS_PUSHLIKE | BS_BITMAP);
            SendMessageA(b, BM_SETIMAGE, IMAGE_BITMAP, (LPARAM)faces[i]);
        }
        RECT r;
        GetWindowRect(b, &r);
        if (i < 5) {
            at += r.right - r.left;
            x[i + 1] = at;
        }
    }
    int s = 0;
    list = new (std::nothrow) CtlAnnotList(&s, g, m.hwnd, GetDlgItem(m.hwnd, ANNOTMGR_LIST));
    // The dialog stays open without a list, which is why the other methods test list before using
    // it.
    if (!list || s) {
        delete list;
        list = nullptr;
        return 1;
    }
    if (font) list->setFont(font);
    list->place = place;
    list->placeData = placeData;
    list->setColumns(6, 0, x);
    // Kept because _fitLocations needs the starts now and after each refresh.
    memcpy(columnX, x, sizeof columnX);
    CheckRadioButton(m.hwnd, ANNOTMGR_SORT_FIRST, ANNOTMGR_SORT_LAST, ANNOTMGR_SORT_FIRST);
    list->fill(set, 0, 0x7E);
    _fitLocations();
    updateDelete();
    return 1;
}

void DlogAnnotMgr::updateDelete()
{
    const AlistRow *r = list ? list->selectedRow() : nullptr;
    if (!r) return;
    // Delete needs a known user name as well as the consent of ALISTcanDelete for the owner of the
    // row.
    EnableWindow(deleteButton, user[0] && ALISTcanDelete(user, r->owner, list->texts.unknownText));
}

// Hands the selected row to the action callback. The texts are copied first because the callback
// may call refresh, which rebuilds the rows while they are still in use. A failed copy is passed
// as an empty text, and without a selected row nothing is reported.
void DlogAnnotMgr::_report(int what)
{
    const AlistRow *r = list ? list->selectedRow() : nullptr;
    if (!r || !action) return;
    char *title = STRdup(r->text[0] ? r->text[0] : "");
    char *owner = STRdup(r->owner);
    // The location column names the place; the row keeps its element.
    uint32_t element = r->element;
    int32_t out = 0;
    action(this, what, title ? title : "", owner ? owner : "", element, &out);
    OSrelease(title);
    OSrelease(owner);
}

INT_PTR DlogAnnotMgr::onCommand(Pmsg m)
{
    int id = PmsgCommandId(m);
    if (id >= ANNOTMGR_SORT_FIRST && id <= ANNOTMGR_SORT_LAST) {
        // The button ids run in column order, so 1203 sorts by column 3.
        if (list) list->setSortColumn(id - ANNOTMGR_SORT_FIRST);
        updateDelete();
        return 1;
    }
    switch (id) {
    case ANNOTMGR_LIST:
        if (PmsgCommandCode(m) == LBN_SELCHANGE) updateDelete();
        if (PmsgCommandCode(m) == LBN_DBLCLK) _report(ANNOTMGR_ACTION_GOTO);
        return 1;
    case ANNOTMGR_GOTO:
    case IDOK: _report(ANNOTMGR_ACTION_GOTO); return 1;
    case ANNOTMGR_DELETE: _report(ANNOTMGR_ACTION_DELETE); return 1;
    case IDHELP: {
        int32_t out = 0;
        // Help needs no selected row, so it calls the action directly and not through _report.
        if (action) action(this, ANNOTMGR_ACTION_HELP, ANNOTMGR_HELP_TOPIC, "", 0, &out);
        return 1;
    }
    case ANNOTMGR_CLOSE:
    case IDCANCEL:
        // Closing only tells the owner; the window lives until the destructor runs.
        if (closeFn) closeFn(closeData);
        return 1;
    default: return 0;
    }
}

INT_PTR DlogAnnotMgr::onClose(Pmsg)
{
    if (closeFn) closeFn(closeData);
    return 1;
}

INT_PTR DlogAnnotMgr::onDrawItem(Pmsg m)
{
    DRAWITEMSTRUCT *item = PmsgDrawItem(m);
    if (item && item->CtlID == ANNOTMGR_LIST && list) return list->drawItem(m);
    return DlogMgr::onDrawItem(m);
}

// Takes no list, because Windows can ask for the height of an owner-drawn list before
// WM_INITDIALOG, when list is still null.
INT_PTR DlogAnnotMgr::onMeasureItem(Pmsg m) { return CTLANNOTmeasure(m); }

INT_PTR DlogAnnotMgr::onCompareItem(Pmsg m) { return CTLANNOTcompare(list, m); }
