// The Search History dialog (template "SEARCH_DLOG", modeless): the past
// searches of a panel, an edit holding the query and the Find, Clear,
// Previous, Next and Close buttons; and the maker of the dialogs the search
// controller asks for (this one, or the search-form dialog of dlogform.h).
#pragma once

#include <windows.h>

#include "app/search/srchctl.h"
#include "winframe/dlog.h"

class Pg;

enum {
    SRCHDLG_CLOSE = 101,
    SRCHDLG_PAST = 105,
    SRCHDLG_FIND = 110,
    SRCHDLG_CLEAR = 111,
    SRCHDLG_PREVIOUS = 112,
    SRCHDLG_NEXT = 113,
    SRCHDLG_EDIT = 1400
};
#define SRCHDLG_TEMPLATE "SEARCH_DLOG"

// Invariants: `hwnd` is 0 until the first open or addPast creates the
// window, which then lives (hidden or shown) until the object goes; `text`
// is NULL or the heap copy of the query that getText handed out last.
// The selected item of a list box (combo false) or of a combo box's list as
// a new string (OSfree); NULL without a selection or memory.
char *DLOGSRCHselectedItem(HWND control, bool combo);

class DlogSearchHist : public DlogMgr, public SearchDialog {
public:
    _SXLCONTEXT *context = nullptr;
    SearchCtl *ctl = nullptr;
    char *text = nullptr;
    int32_t lastX = -1, lastY = -1;

    DlogSearchHist(int *status, Pg *g, _SXLCONTEXT *context, HWND owner, SearchCtl *ctl);
    ~DlogSearchHist() override;

    // The DlogMgr slots.
    INT_PTR onInitDialog(Pmsg m) override;
    INT_PTR onCommand(Pmsg m) override;
    INT_PTR onClose(Pmsg m) override;
    INT_PTR hide() override;

    // The search dialog interface.
    int hideDialog() override { return (int)hide(); }
    int open(int32_t x, int32_t y, int enable, int show) override;
    int run() override;
    const char *getText() override;
    int selectText() override;
    int setText(const char *t) override;
    int clearText() override;
    int runSelected() override;
    int takeSelected() override;
    int updateButtons() override;
    void enableButtons(int flag) override;
    int addPast(const char *t) override;

protected:
    // Creates the window from the template; 0, or 1 when it cannot be made.
    virtual int createWindow();
    // The whole text of a control in `text`; "" when it has none.
    const char *controlText(HWND control);
    // The selected past search (heap copy, OSfree), NULL without a selection.
    char *selectedPast();
    void closeDialog();
};

// Makes the controller's dialogs on the windows of a context.
class SrchWinMaker : public SearchDialogMaker {
public:
    Pg *g;
    explicit SrchWinMaker(Pg *context) : g(context) {}
    SearchDialog *makeHistory(int *status, SearchCtl *ctl) override;
    SearchDialog *makeForm(int *status, SearchCtl *ctl, const char *file) override;
};
