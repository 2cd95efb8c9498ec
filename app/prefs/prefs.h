// The Preferences dialog: a list of categories on the left (picture and
// title each) and, over a hidden anchor, the page of the selected category,
// a modeless child dialog that edits one group of the settings store. OK
// saves every page that was opened and tells the application's windows
// which groups changed; Cancel drops the pages' choices; Defaults resets
// the current page's group.
#pragma once

#include <windows.h>

#include "winframe/dlog.h"

class Pcatalog;
class PrefStore;

enum {
    PREFDLG_STR_FIRST = 2701, PREFDLG_STR_LAST = 2707,
    PREFDLG_LIST = 101, PREFDLG_DEFAULTS = 103, PREFDLG_ANCHOR = 150,
    PREFDLG_ITEM_HEIGHT = 48, PREFDLG_PAGES = 5, PREFDLG_TITLE_MAX = 31,
    PREFDLG_INTERVAL_EDIT = 520
};

// A page: the controls of one settings group. Made modeless on first show.
class DlogPrefPage : public DlogMgr {
public:
    PrefStore *store;
    int group;
    int status = 0;
    bool created = false;

    DlogPrefPage(int *status, Pg *g, HWND parent, PrefStore *store, int group);
    // 0; 1 for an empty name, else the creation's status.
    int showPage(const char *templateName, POINT origin);
    // 0 when never created; else the group reset and the page loaded again.
    int defaults();
    // The status of writing the group; 65 when the page was never created.
    virtual int save();
    // Puts the store's values into the controls.
    virtual void load() = 0;
    INT_PTR onInitDialog(Pmsg m) override;

protected:
    bool checked(int id);
    void check(int id, bool on);
    int16_t value(int item, int16_t fallback);
    void setValue(int item, int value);
    virtual void store_() = 0; // the controls into the store
};

class DlogGrpBtnbar : public DlogPrefPage {
public:
    DlogGrpBtnbar(int *status, Pg *g, HWND parent, PrefStore *store);
    void load() override;
protected:
    void store_() override;
};
class DlogGrpBook : public DlogPrefPage {
public:
    DlogGrpBook(int *status, Pg *g, HWND parent, PrefStore *store);
    void load() override;
protected:
    void store_() override;
};
class DlogGrpColl : public DlogPrefPage {
public:
    DlogGrpColl(int *status, Pg *g, HWND parent, PrefStore *store);
    void load() override;
protected:
    void store_() override;
};
class DlogGrpSearch : public DlogPrefPage {
public:
    DlogGrpSearch(int *status, Pg *g, HWND parent, PrefStore *store);
    void load() override;
protected:
    void store_() override;
};
class DlogGrpJrnl : public DlogPrefPage {
public:
    WNDPROC editPrev = nullptr;
    DlogGrpJrnl(int *status, Pg *g, HWND parent, PrefStore *store);
    ~DlogGrpJrnl() override;
    void load() override;
    INT_PTR onInitDialog(Pmsg m) override;
    // The interval edit's filter: typed letters and punctuation are refused with a beep.
    static LRESULT CALLBACK editCtlWndProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam);
protected:
    void store_() override;
};

// One category of the list.
struct PrefCategory {
    int kind;
    HBITMAP picture;
    char title[PREFDLG_TITLE_MAX + 1];
    char templateName[17];
    DlogPrefPage *page;
};

class DlogPref : public DlogMgr {
public:
    PrefStore *store;
    Pcatalog *catalog = nullptr;
    int status = 0;
    HWND list = nullptr;
    PrefCategory items[PREFDLG_PAGES] = {};
    int itemCount = 0;
    int shown = -1;            // the category whose page is shown
    bool originSet = false;
    POINT origin = {0, 0};
    HFONT font = nullptr;

    DlogPref(int *status, Pg *g, HWND owner, PrefStore *store);
    ~DlogPref() override;
    // The modal dialog's result: 1 OK, 2 Cancel.
    INT_PTR showDialog();

    INT_PTR attachOwnerDrawList(HWND control, int id, int kind) override;
    INT_PTR onCommand(Pmsg m) override;
    INT_PTR onDrawItem(Pmsg m) override;
    INT_PTR onMeasureItem(Pmsg m) override;

private:
    void _saveCategory();
    void _destroyItems();
};
