// The search-form dialog (template "DLOG_FORM", modeless): the Search
// History dialog with a drop-down list of the book's search forms in place
// of the query edit. The chosen form's fields are made at run time; Find
// builds the query from the form's template and records a readable label
// from which the form can be filled again.
#pragma once

#include <windows.h>

#include "app/search/dlogsrch.h"
#include "app/search/srchform.h"

enum {
    FORMDLG_FORMS = 140,      // the drop-down list of form names
    FORMDLG_FORMS_LABEL = 141, // "Search Form:", the x of every field label
    FORMDLG_LINE = 142,       // the field area begins below it
    FORMDLG_LABEL0 = 200,     // field n's title: 200 + n
    FORMDLG_EDIT0 = 300,      // field n's edit: 300 + n
    FORMDLG_SAME_FORM = 70    // showForm of the form already shown
};
#define FORMDLG_TEMPLATE "DLOG_FORM"

// Invariants: `labels` and `edits` hold `shown` controls of the form
// `current` (-1 before the first is shown); `forms` lives as long as the
// object once the constructor succeeded.
class DlogForm : public DlogSearchHist {
public:
    int status = 0;
    char *file = nullptr;
    SearchForms *forms = nullptr;
    Ilist *names = nullptr;
    int32_t current = -1;
    int32_t shown = 0;
    HWND *labels = nullptr, *edits = nullptr;
    POINT buttons[4] = {};
    int32_t dialogWidth = 0, dialogHeight = 0;
    int32_t labelX = 0, clientWidth = 0, rightMargin = 0, rowHeight = 0, fieldTop = 0;
    WNDPROC editProc = nullptr; // the field edits' own procedure

    // Status 0, 35 (no forms besides the standard one), 1, 4, or 2 without
    // a file name.
    DlogForm(int *status, Pg *g, _SXLCONTEXT *context, HWND owner, SearchCtl *ctl, const char *file);
    ~DlogForm() override;

    int showForm(int32_t index);
    int runForm(int record);

    INT_PTR onInitDialog(Pmsg m) override;
    INT_PTR onCommand(Pmsg m) override;

    int open(int32_t x, int32_t y, int enable, int show) override;
    int run() override;
    const char *getText() override;
    int selectText() override;
    int setText(const char *t) override;
    int clearText() override;
    int runSelected() override;
    int takeSelected() override;
    int updateButtons() override;

    static LRESULT CALLBACK editCtlWndProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam);

protected:
    int createWindow() override;

private:
    void destroyFields();
    void enterInField(HWND field);
    int fieldIndex(HWND field);
};
