// The modeless Annotation Manager of a book view: every annotation of the
// view's set in a sortable list, header buttons choosing the sort column,
// and Go To, Delete and Close, which it reports to its owner's callbacks.
#pragma once

#include <windows.h>

#include <cstdint>

#include "app/annot/alist.h"
#include "winframe/ctlrule.h"
#include "winframe/dlog.h"

class CtlAnnotList;
struct AnnotSet;
class DlogAnnotMgr;

enum {
    ANNOTMGR_LIST = 101,
    ANNOTMGR_CLOSE = 102,
    ANNOTMGR_GOTO = 103,
    ANNOTMGR_DELETE = 104,
    ANNOTMGR_SORT_FIRST = 1200,
    ANNOTMGR_SORT_LAST = 1205,
    ANNOTMGR_TEXT_MARGIN = 6 // room right of the widest location text
};
// Actions reported to the action callback; help (F1) passes the topic as the title.
enum { ANNOTMGR_ACTION_GOTO = 0, ANNOTMGR_ACTION_DELETE = 2, ANNOTMGR_ACTION_HELP = 5 };
// The help topic of the manager.
#define ANNOTMGR_HELP_TOPIC "mOrganizeAnnots"

// (manager, action, title, owner, element, out word); the texts are copies
// freed by the manager after the call. The callback finds its data in
// manager->actionData.
typedef void (*AnnotMgrActionFn)(DlogAnnotMgr *manager, int action, const char *title, const char *owner,
                                 uint32_t element, int32_t *out);
typedef void (*AnnotMgrCloseFn)(intptr_t data);

// Invariants: `hwnd` is the modeless dialog from construction until the
// destructor (0 when it could not be made); `list` lives while the dialog does.
class DlogAnnotMgr : public DlogMgr {
public:
    int status = 0;
    AnnotSet *set;
    AnnotMgrActionFn action;
    intptr_t actionData;
    AnnotMgrCloseFn closeFn = nullptr;
    intptr_t closeData = 0;
    HBITMAP faces[6] = {};
    HFONT font = nullptr;
    int32_t textHeight = 0;
    CtlAnnotList *list = nullptr;
    HWND deleteButton = nullptr;
    char user[81] = "";
    AlistPlaceFn place;
    void *placeData;
    int32_t columnX[CTLRULE_MAX_COLUMNS] = {}; // the list's column starts

    // Makes the dialog modeless from "ANNOT_MGR" (shown by the caller); the
    // place namer (NULL: element numbers) names the location column.
    DlogAnnotMgr(Pg *g, HWND owner, AnnotSet *set, AnnotMgrActionFn action, intptr_t actionData,
                 AlistPlaceFn place = nullptr, void *placeData = nullptr);
    ~DlogAnnotMgr() override;
    void setCloseCallback(AnnotMgrCloseFn fn, intptr_t data);
    // Rebuilds the list from the set; the list's status.
    int refresh();

    INT_PTR onInitDialog(Pmsg m) override;
    INT_PTR onCommand(Pmsg m) override;
    INT_PTR onClose(Pmsg m) override;
    INT_PTR onDrawItem(Pmsg m) override;
    INT_PTR onMeasureItem(Pmsg m) override;
    INT_PTR onCompareItem(Pmsg m) override;

    void updateDelete();

private:
    void _report(int action);
    // Widens the list and the dialog (within the work area) until the
    // widest location text fits its column.
    void _fitLocations();
    HBITMAP _face(HWND button);
};
