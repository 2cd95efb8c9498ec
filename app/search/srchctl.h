// The search controller: the one road by which a search panel's actions
// (find, clear, next, previous, close) reach the owning window's callback.
// It keeps the last query and every query run, and runs the search dialog
// (Search History, or the search-form dialog when the owner gave a form
// file) through the small interfaces below, so that its logic needs no
// window. The panel and the dialogs themselves are elsewhere.
#pragma once

#include <cstdint>

// The window handle type, declared as <windows.h> declares it.
struct HWND__;
typedef HWND__ *HWND;

struct _SXLCONTEXT;
struct Ilist;

// Search actions, as the callback receives them.
enum {
    SRCH_FIND = 0,
    SRCH_CLEAR = 1,
    SRCH_NEXT = 2,
    SRCH_PREVIOUS = 3,
    SRCH_CLOSE = 4,
    SRCH_LIST_FIND = 5 // a list double-click; becomes SRCH_FIND before anything else
};

// Statuses of the controller and the panel.
enum {
    SRCH_OK = 0,
    SRCH_NO_DIALOG_MADE = 1, // neither dialog could be made; also no past-search list
    SRCH_BAD_ARGUMENT = 2,
    SRCH_NO_MEMORY = 4,
    SRCH_DISABLED = 30,      // the panel is hidden or disabled
    SRCH_NO_FORMS = 35,      // a form file without forms (the standard form stays)
    SRCH_NO_DIALOG = 122     // a request that needs a dialog, before there is one
};

// The owner's search callback: (query text or NULL, its data, action, the
// panel's selected choice or NULL).
typedef int (*SearchCallback)(const char *text, intptr_t data, int action, const char *choice);

// What the controller needs of its panel (the search strip).
class SearchPanel {
public:
    virtual ~SearchPanel() {}
    // The field's whole text (owned by the panel).
    virtual const char *getText() = 0;
    // Replaces the field's text (and selects it); status 30 when disabled.
    virtual const char *setText(int *status, const char *text, int select) = 0;
    // Selects the whole field; 30 when disabled.
    virtual int selectText() = 0;
    virtual void setEnabled(bool flag) = 0;
    virtual bool isEnabled() = 0;
    virtual bool isShown() = 0;
    // The selected scope, NULL without one.
    virtual const char *selectedChoice() = 0;
};

class SearchCtl;

// The search dialog, as both the Search History dialog and the search-form
// dialog answer it. Texts handed out stay owned by the dialog.
class SearchDialog {
public:
    virtual ~SearchDialog() {}
    // Hides the dialog; the dialog then calls SearchCtl::dialogHidden.
    virtual int hideDialog() = 0;
    // Creates the window when needed and places it (a negative coordinate:
    // where it was), enables its action buttons by the flag and, with the
    // show flag, shows it. 0 or a status.
    virtual int open(int32_t x, int32_t y, int enable, int show) = 0;
    // Runs the dialog's query (recording it); 122 before the window exists.
    virtual int run() = 0;
    // The query text, NULL when the dialog has none to give.
    virtual const char *getText() = 0;
    virtual int selectText() = 0;
    virtual int setText(const char *text) = 0;
    virtual int clearText() = 0;
    virtual int runSelected() = 0;
    virtual int takeSelected() = 0;
    virtual int updateButtons() = 0;
    virtual void enableButtons(int flag) = 0;
    // Appends a past search to the dialog's list and selects it.
    virtual int addPast(const char *text) = 0;
};

// Makes the controller's dialogs: the Search History dialog, or the
// search-form dialog for a file (status 0, 35 or another). NULL with a
// status when one cannot be made.
class SearchDialogMaker {
public:
    virtual ~SearchDialogMaker() {}
    virtual SearchDialog *makeHistory(int *status, SearchCtl *ctl) = 0;
    virtual SearchDialog *makeForm(int *status, SearchCtl *ctl, const char *file) = 0;
};

// Invariants: `lastQuery` is NULL or the heap copy of the text of the last
// find; `inUse` is set only while `dialog` exists; every item of `past` has
// a name and the data 1 (typed) or form index + 1.
class SearchCtl {
public:
    _SXLCONTEXT *context = nullptr;
    HWND owner = nullptr;
    intptr_t callbackData = 0;
    SearchCallback callback = nullptr;
    SearchDialog *dialog = nullptr;
    SearchPanel *panel = nullptr;
    char *lastQuery_ = nullptr;
    bool inUse = false;
    char *formFile = nullptr;
    Ilist *past = nullptr;
    SearchDialogMaker *maker = nullptr; // not owned

    // Status 1 when the past-search list cannot be made.
    SearchCtl(int *status, _SXLCONTEXT *context, HWND owner, SearchPanel *panel);
    ~SearchCtl();
    SearchCtl(const SearchCtl &) = delete;
    SearchCtl &operator=(const SearchCtl &) = delete;

    void setCallback(SearchCallback fn, intptr_t data);
    void setMaker(SearchDialogMaker *m) { maker = m; }
    // NULL or "" for none; 4 when the name cannot be copied.
    int setFormFile(const char *file);
    int run(const char *text, int action, const char *choice);
    // As run without a choice; the label is recorded (data form + 1), only
    // with the record flag.
    int runForm(const char *query, int action, int record, const char *label, int form);
    int find();
    int openDialog(int32_t x, int32_t y, int enable);
    void dialogHidden();
    int enableDialogButtons(int flag);
    int clearDialogText();
    // The form index recorded with the latest past search of exactly this
    // label: -2 with status 1 without a list, 2 for an empty label, -1 when
    // none was recorded (status 0).
    int pastFormIndex(int *status, const char *label);
    const char *lastQuery() { return lastQuery_; }
    // Records a query the owner ran by other means (data 1) without running
    // it; 0, 4 without memory, 2 for an empty text.
    int recordPast(const char *text);

private:
    int makeDialog();
    int keepLast(const char *text, int action);
    int record(const char *text, intptr_t data);
};
