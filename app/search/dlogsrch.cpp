// The Search History dialog and the maker of the search dialogs.
#include "app/search/dlogsrch.h"

#include <cstring>

#include "app/search/dlogform.h"
#include "core/os.h"
#include "core/str.h"
#include "winframe/pg.h"

DlogSearchHist::DlogSearchHist(int *status, Pg *context, _SXLCONTEXT *api, HWND owner, SearchCtl *controller)
    : DlogMgr(status, context, owner), context(api), ctl(controller)
{
    if (status) *status = 0;
}

DlogSearchHist::~DlogSearchHist() { OSrelease(text); }

int DlogSearchHist::createWindow()
{
    // Success is judged by hwnd alone, so a null handle after this call becomes status 1.
    createModeless(SRCHDLG_TEMPLATE);
    return hwnd ? 0 : 1;
}

INT_PTR DlogSearchHist::onInitDialog(Pmsg m)
{
    DlogMgr::onInitDialog(m);
    SetFocus(GetDlgItem(m.hwnd, SRCHDLG_EDIT));
    // Sets Find and Clear by what the edit holds at the start, before any change notification
    // arrives.
    updateButtons();
    return 0; // the focus is set
}

// The new buffer is ready before the old text is released, so when memory runs out NULL is
// returned and the text handed out earlier stays valid. A successful call ends the life of the
// previous pointer. A null control gives "".
const char *DlogSearchHist::controlText(HWND control)
{
    // The whole text: a query longer than any fixed buffer comes back whole.
    int n = control ? GetWindowTextLengthA(control) : 0;
    char *t = (char *)OSmalloc((size_t)n + 1);
    if (!t) {
        OSfree(t);
        return nullptr;
    }
    t[0] = 0;
    // The count includes the terminator: five characters need a buffer of 6 and a count of 6. With
    // no text the call is skipped and the terminator set above makes the result "".
    if (n > 0) GetWindowTextA(control, t, n + 1);
    OSrelease(text);
    text = t;
    return text;
}

char *DLOGSRCHselectedItem(HWND control, bool combo)
{
    // LB_ERR and CB_ERR are the same value.
    LRESULT i = SendMessageA(control, combo ? CB_GETCURSEL : LB_GETCURSEL, 0, 0);
    if (i == LB_ERR) return nullptr;
    LRESULT n = SendMessageA(control, combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, (WPARAM)i, 0);
    if (n == LB_ERR) return nullptr;
    char *t = (char *)OSmalloc((size_t)n + 1);
    if (!t) return nullptr;
    // A failed fetch gives an empty string, not NULL, so NULL keeps meaning no selection, no
    // length or no memory.
    if (SendMessageA(control, combo ? CB_GETLBTEXT : LB_GETTEXT, (WPARAM)i, (LPARAM)t) == LB_ERR) t[0] = 0;
    return t;
}

char *DlogSearchHist::selectedPast()
{
    return DLOGSRCHselectedItem(GetDlgItem(hwnd, SRCHDLG_PAST), false);
}

// Hiding comes first: through dialogHidden the panel is enabled again and has the dialog's text
// before the owner's callback receives SRCH_CLOSE.
void DlogSearchHist::closeDialog()
{
    hide();
    ctl->run(nullptr, SRCH_CLOSE, nullptr);
}

INT_PTR DlogSearchHist::onCommand(Pmsg m)
{
    int id = PmsgCommandId(m), code = PmsgCommandCode(m);
    switch (id) {
    case IDOK:
    case SRCHDLG_FIND:
        run();
        return 1;
    case SRCHDLG_CLEAR:
        SetDlgItemTextA(hwnd, SRCHDLG_EDIT, "");
        selectText();
        // The null text with SRCH_CLEAR also makes the controller drop its last query.
        ctl->run(nullptr, SRCH_CLEAR, nullptr);
        enableButtons(0);
        return 1;
    case SRCHDLG_PREVIOUS: ctl->run(nullptr, SRCH_PREVIOUS, nullptr); return 1;
    case SRCHDLG_NEXT: ctl->run(nullptr, SRCH_NEXT, nullptr); return 1;
    case IDCANCEL:
    case SRCHDLG_CLOSE: closeDialog(); return 1;
    case SRCHDLG_PAST:
        // A selection change copies the item into the edit. runSelected reads the edit and not the
        // list, so a double-click depends on that copy having been made.
        if (code == LBN_SELCHANGE) takeSelected();
        else if (code == LBN_DBLCLK) runSelected();
        return 1;
    case SRCHDLG_EDIT:
        if (code == EN_CHANGE) updateButtons();
        return 1;
    default: return 0;
    }
}

INT_PTR DlogSearchHist::onClose(Pmsg)
{
    closeDialog();
    return 1; // hidden, not destroyed
}

INT_PTR DlogSearchHist::hide()
{
    if (hwnd) {
        RECT r;
        // The position is read before hiding, so that an open with negative coordinates puts the
        // window back here.
        if (GetWindowRect(hwnd, &r)) lastX = r.left, lastY = r.top;
        ShowWindow(hwnd, SW_HIDE);
    }
    // Called even without a window, so the controller always leaves its in-use state.
    ctl->dialogHidden();
    return 0;
}

int DlogSearchHist::open(int32_t x, int32_t y, int enable, int show)
{
    if (!hwnd && createWindow() != 0) return 1;
    if (x >= 0 && y >= 0) lastX = x, lastY = y;
    // Both start at -1, so a first open(-1, -1, ...) leaves the window where its creation put it.
    // Later, negative arguments reuse the last position given or saved by hide.
    if (lastX >= 0 && lastY >= 0) SetWindowPos(hwnd, nullptr, lastX, lastY, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    enableButtons(enable);
    if (show) {
        ShowWindow(hwnd, SW_SHOW);
        SetForegroundWindow(hwnd);
        if (g) g->setActiveDialog(hwnd);
    }
    return 0;
}

int DlogSearchHist::run()
{
    if (!hwnd) return SRCH_NO_DIALOG;
    selectText();
    const char *t = getText();
    // The controller calls the owner, then records a non-empty query, which comes back through
    // addPast into this dialog's list.
    ctl->run(t, SRCH_FIND, nullptr);
    // Clear switches off all four action buttons; a run switches them on again.
    enableButtons(1);
    return 0;
}

const char *DlogSearchHist::getText() { return hwnd ? controlText(GetDlgItem(hwnd, SRCHDLG_EDIT)) : nullptr; }

int DlogSearchHist::selectText()
{
    if (!hwnd) return SRCH_NO_DIALOG;
    HWND e = GetDlgItem(hwnd, SRCHDLG_EDIT);
    SendMessageA(e, EM_SETSEL, 0, -1);
    SetFocus(e);
    return 0;
}

int DlogSearchHist::setText(const char *t)
{
    if (!hwnd && open(-1, -1, 1, 0) != 0) return SRCH_NO_DIALOG_MADE; // made, not shown
    HWND e = GetDlgItem(hwnd, SRCHDLG_EDIT);
    // A limit of 0 means the largest the control allows, so the user can go on typing in a long
    // query.
    SendMessageA(e, EM_LIMITTEXT, 0, 0);
    SetWindowTextA(e, t ? t : "");
    int n = GetWindowTextLengthA(e);
    SendMessageA(e, EM_SETSEL, (WPARAM)n, (LPARAM)n); // the caret after the text
    updateButtons();
    return 0;
}

int DlogSearchHist::clearText()
{
    if (!hwnd) return SRCH_NO_DIALOG;
    SetDlgItemTextA(hwnd, SRCHDLG_EDIT, "");
    updateButtons();
    return 0;
}

int DlogSearchHist::runSelected()
{
    if (!hwnd) return SRCH_NO_DIALOG;
    const char *t = getText();
    // The controller turns SRCH_LIST_FIND into SRCH_FIND, so this query is kept and recorded like
    // one run from the Find button.
    ctl->run(t, SRCH_LIST_FIND, nullptr);
    enableButtons(1);
    return 0;
}

int DlogSearchHist::takeSelected()
{
    if (!hwnd) return SRCH_NO_DIALOG;
    char *t = selectedPast();
    // No selection is no error: the edit keeps its text and the status is 0.
    if (!t) return 0;
    setText(t);
    OSfree(t);
    return 0;
}

// Touches only Find and Clear, which need text to act on. Previous and Next change only through
// enableButtons.
int DlogSearchHist::updateButtons()
{
    if (!hwnd) return SRCH_NO_DIALOG;
    bool any = GetWindowTextLengthA(GetDlgItem(hwnd, SRCHDLG_EDIT)) > 0;
    EnableWindow(GetDlgItem(hwnd, SRCHDLG_FIND), any);
    EnableWindow(GetDlgItem(hwnd, SRCHDLG_CLEAR), any);
    return 0;
}

void DlogSearchHist::enableButtons(int flag)
{
    if (!hwnd) return;
    // Relies on the ids 110 to 113 being consecutive: Find, Clear, Previous, Next. Close is 101
    // and stays as it is, so the dialog can be left at any time.
    for (int id = SRCHDLG_FIND; id <= SRCHDLG_NEXT; id++) EnableWindow(GetDlgItem(hwnd, id), flag != 0);
}

int DlogSearchHist::addPast(const char *t)
{
    if (!hwnd && open(-1, -1, 1, 0) != 0) return 1;
    HWND list = GetDlgItem(hwnd, SRCHDLG_PAST);
    LRESULT i = SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)(t ? t : ""));
    // The index returned is used because a sorted list may insert anywhere. Selecting by message
    // sends no LBN_SELCHANGE, so the edit is not overwritten. A negative result means the item was
    // not added, and the selection stays.
    if (i >= 0) SendMessageA(list, LB_SETCURSEL, (WPARAM)i, 0);
    return 0;
}

// ---- The maker ----------------------------------------------------------------------

SearchDialog *SrchWinMaker::makeHistory(int *status, SearchCtl *ctl)
{
    DlogSearchHist *d = new (std::nothrow) DlogSearchHist(status, g, ctl->context, ctl->owner, ctl);
    if (!d && status) *status = SRCH_NO_MEMORY;
    return d;
}

// A dialog can come back together with a nonzero status from its constructor. The caller must look
// at both, and owns the object in either case.
SearchDialog *SrchWinMaker::makeForm(int *status, SearchCtl *ctl, const char *file)
{
    DlogForm *d = new (std::nothrow) DlogForm(status, g, ctl->context, ctl->owner, ctl, file);
    if (!d && status) *status = SRCH_NO_MEMORY;
    return d;
}
