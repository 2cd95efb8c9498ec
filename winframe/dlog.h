// Dialog base of the reader: a dialog object runs a template of the
// language library, modally or modelessly, on one shared dialog procedure
// that hands 16 messages to virtual slots. The base attaches owner-drawn
// controls found by their id ranges, lets Enter in one edit act as OK, flips
// plain check boxes, keeps a radio range, tells the context which modeless
// dialog is active and calls a completion callback when the dialog ends.
// Also the one-line prompt and the Open and Save dialogs.
#pragma once

#include <windows.h>
#include <commdlg.h>

#include <cstdint>

#include "winframe/pmsg.h"

class Pg;
struct Ppicture;

enum {
    DLOG_ERR_EDIT_TAKEN = 120, // an edit is subclassed already
    DLOG_PROMPT_LABEL = 110,   // the prompt template's controls
    DLOG_PROMPT_EDIT = 109
};
#define DLOG_PROMPT_TEMPLATE "prompt_dlog"

// Called when a dialog ends, with the value given to setCompletion.
typedef void (*DlogDoneFn)(intptr_t value);

// Invariants: `hwnd` is 0 while the dialog is not up; while it is up the
// dialog window's properties name this object (removed at WM_DESTROY). At
// most one edit is subclassed (`edit`, with `editPrevProc`). `modal` is 1
// only while runModal runs.
class DlogMgr {
public:
    Ppicture *picture = nullptr; // owned, deleted with its bitmap
    HWND parent = nullptr;
    uint16_t radioFirst = 0, radioLast = 0;
    WNDPROC editPrevProc = nullptr;
    DlogDoneFn done = nullptr;
    intptr_t doneValue = 0;
    Pg *g = nullptr;
    HWND hwnd = nullptr;
    uint8_t modal = 0;
    HWND edit = nullptr;
    HWND focus = nullptr; // the control that had the focus when a modeless dialog lost it

    // The object constructed last: the dialog being created, which receives
    // a WM_MEASUREITEM that comes before WM_INITDIALOG.
    static DlogMgr *creating;

    DlogMgr(int *status, Pg *g, HWND parent);
    DlogMgr(const DlogMgr &) = delete;
    DlogMgr &operator=(const DlogMgr &) = delete;

    // ---- Virtual slots ----------------------------------------------------------
    virtual INT_PTR attachControl(HWND control, int id, int kind);
    virtual INT_PTR attachOwnerDrawList(HWND control, int id, int kind);
    // Attaches the children by their ids and classes; 1.
    virtual INT_PTR onInitDialog(Pmsg m);
    virtual INT_PTR onCommand(Pmsg m);    // after handleButtons
    virtual INT_PTR onPaint(Pmsg m);
    virtual INT_PTR onTimer(Pmsg m);
    virtual INT_PTR onKillFocus(Pmsg m);
    virtual INT_PTR onSetFocus(Pmsg m);
    // A modeless dialog ends with 0; a modal one leaves WM_CLOSE to the
    // dialog manager, which makes it IDCANCEL.
    virtual INT_PTR onClose(Pmsg m);
    virtual INT_PTR onGetDlgCode(Pmsg m);
    // The control object of the item's control draws it; 0 without one.
    virtual INT_PTR onDrawItem(Pmsg m);
    virtual INT_PTR onCompareItem(Pmsg m);
    virtual INT_PTR onMeasureItem(Pmsg m);
    virtual INT_PTR onTabKey(Pmsg m);      // WM_CHAR or WM_CHARTOITEM with Tab
    virtual INT_PTR onActivate(Pmsg m);
    virtual INT_PTR show();
    virtual INT_PTR hide();
    // Removes the properties and destroys a window still up, the subclassed
    // edit when it exists, and the attached picture.
    virtual ~DlogMgr();

    // DialogBoxParam of the context's resource instance, owned by the parent.
    INT_PTR runModal(const char *templateName);
    // CreateDialogParam likewise; 0 (the window is in hwnd, 0 when it failed).
    int createModeless(const char *templateName);
    // Ends the dialog with the result and calls the completion callback: 1
    // when one ran, else 0.
    int endDialog(INT_PTR result);
    void setCompletion(DlogDoneFn fn, intptr_t value);
    int setRadioRange(int first, int last);
    int moveTo(int32_t x, int32_t y);
    // 0; 120 when an edit is subclassed already; 2 for NULL.
    int subclassEdit(HWND edit);
    // Radio range and check boxes on WM_COMMAND.
    void handleButtons(Pmsg m);

    static void attachProps(DlogMgr *object, HWND dialog);
    static DlogMgr *fromHwnd(HWND dialog);
    static int enable3dControls(Pg *g);
    static int disable3dControls(Pg *g);
    // The message posted to the parent when a dialog's window goes: wParam 0,
    // lParam the object (an identity only: the object may be gone by then).
    static UINT closedMessage();

    static INT_PTR CALLBACK dlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK editWndProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam);
};

// A one-line prompt on the template "prompt_dlog": label 110, edit 109.
class DlogPrompt : public DlogMgr {
public:
    char *answer = nullptr;  // the default text before the dialog runs
    char *label = nullptr;
    char *caption = nullptr;
    uint8_t selectAll = 0;

    // Copies the texts (NULL stays NULL); status 4 when a copy fails.
    DlogPrompt(int *status, Pg *g, HWND parent, const char *label, const char *caption);
    ~DlogPrompt() override;
    int setText(const char *text, int selectAll); // 0 or 4
    int setLabel(const char *text);
    int setCaption(const char *text);
    // 1 when OK ended it (the answer, a whole path at most, is then in
    // `answer`), 2 for Cancel.
    INT_PTR run();
    INT_PTR onInitDialog(Pmsg m) override;
    INT_PTR onCommand(Pmsg m) override;
};

// The common Open and Save dialogs. The file and title buffers (MAX_PATH
// each) are shared by every file dialog, so a name stays from one to the next.
class DlogFile {
public:
    OPENFILENAMEA ofn;

    DlogFile(int *status, HWND owner, const char *defExt, const char *const *filter, const char *title,
             const char *templateName, LPOFNHOOKPROC hook, HINSTANCE instance);
    // True when a file was chosen; path receives it (MAX_PATH bytes), cut
    // after the dot of a last ".*".
    bool getOpenName(HWND owner, const char *initialDir, const char *fileName, const char *fileTitle, char *path);
    bool getSaveName(HWND owner, const char *initialDir, const char *fileName, const char *fileTitle, char *path,
                     uint16_t highFlags, uint16_t lowFlags);
    // The shared buffers.
    static char *fileBuffer();
    static char *titleBuffer();
};

// The COMMDLG calls the file dialogs make (tests replace them; NULL: the system's).
typedef BOOL (*DlogFileFn)(OPENFILENAMEA *record);
void DLOGFILEsetSeam(DlogFileFn open, DlogFileFn save);
