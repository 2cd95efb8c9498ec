// The search-form dialog.
#include "app/search/dlogform.h"

#include <cstdio>
#include <cstring>

#include "core/ilist.h"
#include "core/os.h"
#include "core/str.h"
#include "winframe/pg.h"
#include "winframe/pkey.h"
#include "winframe/ptext.h"

namespace {

// Fills a dialog with one label and one edit per field of the chosen search form, then turns the
// typed values into a query and hands it to the search controller. The template's measurements are
// taken once when the dialog starts, and each form's layout is worked out from them. showForm
// replaces the fields, so `shown` and the two handle arrays describe the current form and have to
// change together. Find, Enter in the last field and runSelected all end in runForm. Picking a
// past search goes the other way, splitting its label back into the fields.
const int BUTTON_IDS[4] = {SRCHDLG_FIND, SRCHDLG_CLEAR, SRCHDLG_PREVIOUS, SRCHDLG_NEXT};

// A control's rectangle in the client coordinates of its dialog.
RECT _FORMrect(HWND dialog, int id)
{
    RECT r = {};
    HWND c = GetDlgItem(dialog, id);
    if (c && GetWindowRect(c, &r)) MapWindowPoints(nullptr, dialog, (POINT *)&r, 2);
    return r;
}

} // namespace

DlogForm::DlogForm(int *out, Pg *context, _SXLCONTEXT *api, HWND owner, SearchCtl *controller, const char *name)
    : DlogSearchHist(out, context, api, owner, controller)
{
    if (!name || !name[0]) {
        status = 2;
    } else if (!(file = STRdup(name)) || !(names = ILISTnew(0, 1, nullptr, nullptr))) {
        status = SRCH_NO_MEMORY;
    } else {
        forms = SearchForms::read(&status, api, file, names);
        if (!forms) status = SRCH_NO_MEMORY;
    }
    if (out) *out = status;
}

DlogForm::~DlogForm()
{
    destroyFields();
    OSrelease(file);
    ILISTdestroy(names);
    delete forms;
}

int DlogForm::createWindow()
{
    createModeless(FORMDLG_TEMPLATE);
    return hwnd ? 0 : 1;
}

void DlogForm::destroyFields()
{
    for (int32_t i = 0; i < shown; i++) {
        // The dialog may have destroyed its children already, so each handle is tested before use.
        // Entries can also be NULL when a window could not be made.
        if (labels && labels[i] && IsWindow(labels[i])) DestroyWindow(labels[i]);
        if (edits && edits[i] && IsWindow(edits[i])) DestroyWindow(edits[i]);
    }
    OSrelease(labels);
    OSrelease(edits);
    labels = edits = nullptr;
    shown = 0;
}

INT_PTR DlogForm::onInitDialog(Pmsg m)
{
    DlogMgr::onInitDialog(m);
    HWND d = m.hwnd;
    for (int i = 0; i < 4; i++) {
        RECT r = _FORMrect(d, BUTTON_IDS[i]);
        buttons[i] = {r.left, r.top};
    }
    RECT w, c;
    GetWindowRect(d, &w);
    GetClientRect(d, &c);
    // These sizes belong to the dialog without fields. showForm adds to them afresh each time, so
    // switching between forms does not accumulate height.
    dialogWidth = w.right - w.left;
    dialogHeight = w.bottom - w.top;
    clientWidth = c.right;
    labelX = _FORMrect(d, FORMDLG_FORMS_LABEL).left;
    rightMargin = clientWidth - _FORMrect(d, FORMDLG_FORMS).right;
    fieldTop = _FORMrect(d, FORMDLG_LINE).bottom;
    HDC dc = GetDC(d);
    HGDIOBJ old = SelectObject(dc, (HFONT)SendMessageA(d, WM_GETFONT, 0, 0));
    SIZE s = {};
    PtextExtent(dc, "Tj", 2, &s);
    SelectObject(dc, old);
    ReleaseDC(d, dc);
    rowHeight = s.cy + 6;
    HWND list = GetDlgItem(d, FORMDLG_FORMS);
    int n = 0;
    for (int i = 1; i <= ILISTcount(names); i++) {
        const char *name = ILISTnameAt(names, i);
        if (name && name[0]) SendMessageA(list, CB_ADDSTRING, 0, (LPARAM)name), n++;
    }
    // Rows the opened list has room for: 2 names give 4, 5 give 6, and 12 are held to 9. The
    // closed box's height is added, because a combo box's window height includes its dropped part.
    int rows = n < 3 ? 4 : (n > 8 ? 8 : n) + 1;
    RECT lr = _FORMrect(d, FORMDLG_FORMS);
    SetWindowPos(list, nullptr, 0, 0, lr.right - lr.left, rows * s.cy + (lr.bottom - lr.top),
                 SWP_NOMOVE | SWP_NOZORDER);
    SendMessageA(list, CB_SETCURSEL, 0, 0);
    showForm(0);
    return 0; // showForm gave the first field the focus
}

int DlogForm::showForm(int32_t index)
{
    if (index == current) return FORMDLG_SAME_FORM;
    int st;
    SearchForm *form = forms ? forms->form(&st, index) : nullptr;
    if (!form || !hwnd) return 2;
    int32_t step = rowHeight + 6;
    if (form->fieldCount != shown) {
        // With a row height of 22 the step is 28, so three fields need 3 * 28 + 6 = 90 pixels: the
        // dialog becomes 90 taller than its template and the buttons go 93 below the line. With an
        // unchanged field count the layout already fits.
        int32_t amount = form->fieldCount * step + 6;
        SetWindowPos(hwnd, nullptr, 0, 0, dialogWidth, dialogHeight + amount, SWP_NOMOVE | SWP_NOZORDER);
        for (int i = 0; i < 4; i++)
            SetWindowPos(GetDlgItem(hwnd, BUTTON_IDS[i]), nullptr, buttons[i].x, fieldTop + amount + 3, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER);
    }
    destroyFields();
    current = index;
    if (form->fieldCount == 0) {
        char text[SRCH_FORM_NAME_MAX + 32];
        snprintf(text, sizeof text, "Invalid Search Form: '%s'", form->name);
        OSmessageBox(hwnd, text, "DlogForm::_showForm", MB_OK | MB_ICONSTOP);
        return 1;
    }
    labels = (HWND *)OScalloc((size_t)form->fieldCount * sizeof(HWND));
    edits = (HWND *)OScalloc((size_t)form->fieldCount * sizeof(HWND));
    if (!labels || !edits) {
        OSfree(labels), OSfree(edits); // both were asked for
        labels = edits = nullptr;
        return SRCH_NO_MEMORY;
    }
    HFONT font = (HFONT)SendMessageA(hwnd, WM_GETFONT, 0, 0);
    HDC dc = GetDC(hwnd);
    HGDIOBJ old = SelectObject(dc, font);
    HINSTANCE inst = (HINSTANCE)GetWindowLongPtrA(hwnd, GWLP_HINSTANCE);
    for (int32_t n = 0; n < form->fieldCount; n++) {
        const char *title = (const char *)ILISTdataAt(form->fields, n + 1);
        SIZE s = {};
        PtextExtent(dc, title, (int)strlen(title), &s);
        int32_t y = fieldTop + n * step;
        labels[n] = CreateWindowA("STATIC", title, WS_CHILD | WS_VISIBLE, labelX, y + 8, s.cx, rowHeight, hwnd,
                                  (HMENU)(intptr_t)(FORMDLG_LABEL0 + n), inst, nullptr);
        // The edit takes what the label leaves: client width 400, label at 10 and 60 wide, right
        // margin 10 give 315, and the edit runs from 75 to 390.
        int32_t width = clientWidth - labelX - s.cx - rightMargin - 5;
        edits[n] = CreateWindowA("EDIT", "", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL,
                                 labelX + s.cx + 5, y + 6, width, rowHeight, hwnd,
                                 (HMENU)(intptr_t)(FORMDLG_EDIT0 + n), inst, nullptr);
        // Counted up inside the loop, so destroyFields and the message handlers see just the
        // entries filled so far.
        shown = n + 1;
        if (labels[n]) SendMessageA(labels[n], WM_SETFONT, (WPARAM)font, 0);
        if (edits[n]) {
            SendMessageA(edits[n], WM_SETFONT, (WPARAM)font, 0);
            // Zero raises the edit's length limit to the largest one; runForm checks the length of
            // the finished query instead.
            SendMessageA(edits[n], EM_LIMITTEXT, 0, 0);
            WNDPROC prev = (WNDPROC)SetWindowLongPtrA(edits[n], GWLP_WNDPROC, (LONG_PTR)editCtlWndProc);
            // The edits share their window class's procedure, so keeping the first one is enough,
            // also for later forms.
            if (!editProc) editProc = prev;
        }
    }
    SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
    if (edits[0]) SetFocus(edits[0]);
    return 0;
}

int DlogForm::runForm(int record)
{
    if (!hwnd) return SRCH_NO_DIALOG;
    int st;
    SearchForm *form = forms ? forms->form(&st, current) : nullptr;
    if (!form || shown == 0) return 2;
    selectText();
    char **values = (char **)OScalloc((size_t)shown * sizeof(char *));
    const char **variables = (const char **)OScalloc((size_t)shown * sizeof(char *));
    int result = 0;
    if (!values || !variables) {
        OSfree(values), OSfree(variables); // both were asked for
        values = nullptr;
        variables = nullptr;
        result = SRCH_NO_MEMORY;
    }
    for (int32_t i = 0; result == 0 && i < shown; i++) {
        variables[i] = ILISTnameAt(form->fields, i + 1);
        // The extra byte is for the terminator. GetWindowTextA returns 0 for an empty field, so
        // that case gets its terminator written explicitly.
        int n = GetWindowTextLengthA(edits[i]);
        if (!(values[i] = (char *)OSmalloc((size_t)n + 1))) {
            OSfree(values[i]);
            result = SRCH_NO_MEMORY;
        }
        else if (GetWindowTextA(edits[i], values[i], n + 1) < 0 || n == 0) values[i][0] = 0;
    }
    char *label = nullptr, *query = nullptr;
    if (result == 0) {
        // The label carries the values along with the search, and takeSelected later splits such a
        // label back into fields. The query is the form's template with the variables replaced.
        label = SRCHbuildLabel(current, form->name, values, shown);
        query = SRCHexpandTemplate(form->query, variables, values, shown);
        if (!label || !query) result = SRCH_NO_MEMORY;
    }
    if (result == 0 && strlen(query) > SRCH_QUERY_MAX) {
        // Refused whole rather than cut: a cut query is another query.
        char text[128];
        snprintf(text, sizeof text, "The query of this form is longer than %d characters.", (int)SRCH_QUERY_MAX);
        OSmessageBox(hwnd, text, "Sorvanix", MB_OK | MB_ICONEXCLAMATION);
        result = SRCH_BAD_ARGUMENT;
    }
    if (result == 0) {
        ctl->runForm(query, SRCH_FIND, record, label, current);
        enableButtons(1);
        updateButtons();
    }
    OSrelease(label);
    OSrelease(query);
    // Failed and successful runs both end here. Entries not reached are still NULL from the zeroed
    // allocation, so the whole array can be walked. The variable names belong to the form's field
    // list, so only their array is released.
    for (int32_t i = 0; values && i < shown; i++) OSrelease(values[i]);
    OSrelease(values);
    OSrelease(variables);
    return result;
}

int DlogForm::fieldIndex(HWND field)
{
    for (int32_t i = 0; i < shown; i++)
        if (edits[i] == field) return i;
    return -1;
}

void DlogForm::enterInField(HWND field)
{
    // Moves to the next field, or searches from the last one: with three fields, Enter in field 0
    // goes to 1 and in field 2 runs the form. The enabled Find button stands for all fields being
    // filled. A window that is not a field gives -1 and nothing happens.
    int i = fieldIndex(field);
    if (i < 0) return;
    if (i == shown - 1) {
        if (IsWindowEnabled(GetDlgItem(hwnd, SRCHDLG_FIND))) runForm(1);
    } else {
        SetFocus(edits[i + 1]);
    }
}

INT_PTR DlogForm::onCommand(Pmsg m)
{
    int id = PmsgCommandId(m), code = PmsgCommandCode(m);
    // Comes from Enter pressed outside the fields, for example in the list of forms; enterInField
    // then finds no index and does nothing.
    if (id == IDOK) {
        enterInField(GetFocus());
        return 1;
    }
    if (id == SRCHDLG_FIND) {
        runForm(1);
        return 1;
    }
    if (id == SRCHDLG_CLEAR) {
        clearText();
        ctl->run(nullptr, SRCH_CLEAR, nullptr);
        enableButtons(0);
        if (shown > 0) SetFocus(edits[0]);
        return 1;
    }
    if (id == FORMDLG_FORMS) {
        if (code == CBN_SELCHANGE) {
            int sel = (int)SendMessageA(GetDlgItem(hwnd, FORMDLG_FORMS), CB_GETCURSEL, 0, 0);
            // Choosing the form already shown keeps its text and leaves the buttons as they are.
            if (sel >= 0 && showForm(sel) != FORMDLG_SAME_FORM) enableButtons(0);
        }
        return 1;
    }
    if (id >= FORMDLG_EDIT0 && id < FORMDLG_EDIT0 + shown) {
        if (code == EN_CHANGE) updateButtons();
        return 1;
    }
    return DlogSearchHist::onCommand(m);
}

int DlogForm::open(int32_t x, int32_t y, int enable, int show)
{
    int r = DlogSearchHist::open(x, y, enable, show);
    if (r == 0 && show && shown > 0) SetFocus(edits[0]);
    return r;
}

int DlogForm::run() { return hwnd ? runForm(1) : SRCH_NO_DIALOG; }

const char *DlogForm::getText()
{
    // Text is offered for form 0 only, the same form and field that setText fills.
    if (!hwnd || current != 0 || shown == 0) return nullptr;
    return controlText(edits[0]);
}

int DlogForm::selectText()
{
    if (!hwnd || shown == 0) return SRCH_NO_DIALOG;
    SendMessageA(edits[shown - 1], EM_SETSEL, 0, -1);
    return 0;
}

int DlogForm::setText(const char *t)
{
    if (!hwnd && open(-1, -1, 1, 0) != 0) return SRCH_NO_DIALOG_MADE; // made, not shown
    showForm(0);
    // CB_SETCURSEL sends no CBN_SELCHANGE, so the list and the fields have to be set separately.
    // With form 0 already on display, showForm returns at once.
    SendMessageA(GetDlgItem(hwnd, FORMDLG_FORMS), CB_SETCURSEL, 0, 0);
    if (shown > 0) {
        SetWindowTextA(edits[0], t ? t : "");
        int n = GetWindowTextLengthA(edits[0]);
        SendMessageA(edits[0], EM_SETSEL, (WPARAM)n, (LPARAM)n);
    }
    updateButtons();
    return 0;
}

int DlogForm::clearText()
{
    if (!hwnd) return SRCH_NO_DIALOG;
    for (int32_t i = 0; i < shown; i++) SetWindowTextA(edits[i], "");
    updateButtons();
    return 0;
}

int DlogForm::runSelected()
{
    if (!hwnd) return SRCH_NO_DIALOG;
    // Passes 0 for `record`, where Find and Enter pass 1.
    runForm(0);
    enableButtons(1);
    return 0;
}

int DlogForm::takeSelected()
{
    if (!hwnd) return SRCH_NO_DIALOG;
    char *label = selectedPast();
    if (!label) return 0;
    int st;
    int index = ctl->pastFormIndex(&st, label);
    if (index < 0 || !forms || index >= forms->count) {
        OSfree(label);
        OSmessageBox(hwnd, "Unknown Search Form encountered.", "Sorvanix", MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    showForm(index);
    SendMessageA(GetDlgItem(hwnd, FORMDLG_FORMS), CB_SETCURSEL, (WPARAM)index, 0);
    if (shown > 0) {
        char **pieces = (char **)OScalloc((size_t)shown * sizeof(char *));
        if (!pieces) OSfree(pieces);
        // Without memory n is -1 and the loop is skipped. Each piece is released as soon as the
        // edit has its text.
        int n = pieces ? SRCHlabelPieces(label, index == 0, pieces, shown) : -1;
        for (int i = 0; i < n; i++) {
            SetWindowTextA(edits[i], pieces[i]);
            int len = (int)strlen(pieces[i]);
            SendMessageA(edits[i], EM_SETSEL, (WPARAM)len, (LPARAM)len);
            OSfree(pieces[i]);
        }
        OSrelease(pieces);
        SetFocus(edits[shown - 1]);
    }
    OSfree(label);
    updateButtons();
    return 0;
}

int DlogForm::updateButtons()
{
    if (!hwnd) return SRCH_NO_DIALOG;
    // One empty field disables both buttons, and the loop stops at it; with no fields at all they
    // are disabled too.
    bool all = shown > 0;
    for (int32_t i = 0; i < shown && all; i++) all = GetWindowTextLengthA(edits[i]) > 0;
    EnableWindow(GetDlgItem(hwnd, SRCHDLG_FIND), all);
    EnableWindow(GetDlgItem(hwnd, SRCHDLG_CLEAR), all);
    return 0;
}

LRESULT CALLBACK DlogForm::editCtlWndProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Only the form dialog subclasses its field edits with this procedure.
    DlogForm *self = static_cast<DlogForm *>(DlogMgr::fromHwnd(GetParent(w)));
    if (!self || !self->editProc) return DefWindowProcA(w, message, wParam, lParam);
    Pmsg m = {w, message, wParam, lParam};
    if (message == WM_GETDLGCODE) {
        // Enter and Tab are the field's own (the dialog manager would take them).
        LRESULT code = CallWindowProcA(self->editProc, w, message, wParam, lParam);
        // A NULL pointer means a general query rather than one about a particular key.
        const MSG *msg = (const MSG *)lParam;
        if (msg && (msg->message == WM_KEYDOWN || msg->message == WM_CHAR) &&
            (msg->wParam == VK_RETURN || msg->wParam == VK_TAB))
            code |= DLGC_WANTALLKEYS;
        return code;
    }
    // Swallowed here, because a single-line edit beeps at Enter.
    if (message == WM_CHAR && PmsgKey(m) == VK_RETURN) {
        self->enterInField(w);
        return 0;
    }
    if (message == WM_CHAR && PmsgKey(m) == VK_TAB) {
        int i = self->fieldIndex(w);
        int to = PkeyDown(VK_SHIFT) ? i - 1 : i + 1;
        // The ends do not wrap: Tab in the last of three fields gives 3, which is out of range,
        // and the focus stays.
        if (i >= 0 && to >= 0 && to < self->shown) SetFocus(self->edits[to]);
        return 0;
    }
    return CallWindowProcA(self->editProc, w, message, wParam, lParam);
}
