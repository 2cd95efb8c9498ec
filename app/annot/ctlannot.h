// The owner-drawn annotation list (type picture, title, owner, type, access,
// date, location; sortable by any column) and the Open/Delete Annotation
// dialog that lists the annotations of one element.
#pragma once

#include <windows.h>

#include <cstdint>

#include "app/annot/alist.h"
#include "winframe/ctl.h"
#include "winframe/dlog.h"

class Pcatalog;
struct AnnotSet;

enum { CTLANNOT_FIRST_STRING = 3401, CTLANNOT_LAST_STRING = 3413, CTLANNOT_ROW_HEIGHT = 17 };

// One list-box item: the row as the multi-column list draws it, then the
// annotation's row (itemData points at the first member).
struct AnnotListItem {
    ColRow col;
    const AlistRow *row;
};

// Invariants: `items[0..rows.count-1]` are the list box's items in order and
// point into `rows`; both are replaced together by fill.
class CtlAnnotList : public CtlColList {
public:
    int status = 0;
    AnnotSet *set = nullptr;
    uint32_t element = 0, columnFlags = 0;
    Pcatalog *catalog = nullptr;
    HBITMAP pictures[ALIST_TYPE_COUNT] = {};
    AlistTexts texts = {};
    AlistRows rows = {};
    AnnotListItem *items = nullptr;
    AlistPlaceFn place = nullptr; // names the location column's places (NULL: element numbers)
    void *placeData = nullptr;

    // Attaches to the list box; status of the catalog when a string is missing.
    CtlAnnotList(int *status, Pg *g, HWND owner, HWND listBox);
    ~CtlAnnotList() override;

    // Replaces the rows with the annotations of the set at the element (0:
    // all) and selects row 0: 0, 2 without a set, 4 out of memory.
    int fill(AnnotSet *set, uint32_t element, uint32_t flags);
    // 0 when unchanged; otherwise sorts by the column and rebuilds the rows.
    int setSortColumn(int column);
    // The type index of a row: 0; 2 for row -1; 1 for a row without data.
    int selectedType(int *type, int32_t row);
    // The row of a list index, NULL when none.
    const AlistRow *rowAt(int32_t index);
    const AlistRow *selectedRow();

    LRESULT measureItem(Pmsg m) override;  // 17 pixels
    LRESULT compareItems(Pmsg m) override; // ALISTcompare by the sort column
};

// Actions of the Open/Delete dialog.
enum { DLOGSELECT_OPEN = 0, DLOGSELECT_DELETE = 1, DLOGSELECT_CANCEL = 2 };

class DlogSelectAnnot : public DlogMgr {
public:
    int status = 0;
    AnnotSet *set;
    uint32_t element;
    CtlAnnotList *list = nullptr;
    HFONT font = nullptr;
    int action = DLOGSELECT_CANCEL;
    int32_t selected = -1;
    int32_t position = 0; // the chosen row's place among the element's annotations (1-based), 0 none
    HWND deleteButton = nullptr;
    char user[81] = "";

    DlogSelectAnnot(int *status, Pg *g, HWND owner, AnnotSet *set, uint32_t element);
    ~DlogSelectAnnot() override;
    INT_PTR run();
    int results(int *action, int32_t *row);

    INT_PTR onInitDialog(Pmsg m) override;
    INT_PTR onCommand(Pmsg m) override;
    INT_PTR onClose(Pmsg m) override;
    INT_PTR onDrawItem(Pmsg m) override;
    INT_PTR onMeasureItem(Pmsg m) override;
    INT_PTR onCompareItem(Pmsg m) override;

    void updateDelete();

private:
    void _end(int action);
};

// The user's name as the lists compare owners: USER (OSuserName), "unknown"
// replaced by the catalog's "Unknown".
void CTLANNOTuserName(const char *unknownText, char *out, int size);
// A dialog's answers for its annotation list: rows 17 pixels high, and the
// list's comparison (0 without a list), each set as the dialog's result.
INT_PTR CTLANNOTmeasure(Pmsg m);
INT_PTR CTLANNOTcompare(CtlAnnotList *list, Pmsg m);
