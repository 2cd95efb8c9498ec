// Dialog base, prompt dialog and file dialogs.
#include "winframe/dlog.h"

#include <cstring>

#include "core/os.h"
#include "core/str.h"
#include "platform/ctl3d/ctl3d.h"
#include "winframe/ctl.h"
#include "winframe/ctlrule.h"
#include "winframe/pcache.h"
#include "winframe/pg.h"
#include "winframe/pgcache.h"
#include "winframe/pstatus.h"
#include "winframe/pwin.h"

// Binds an object to a dialog window through window properties and routes the window's messages to
// the object's virtual slots. runModal and createModeless pass the object along with
// WM_INITDIALOG; dlgProc attaches it there and finds it again through the properties until
// WM_DESTROY removes them. `creating` keeps the object constructed last, for a measure request
// that comes before that. The prompt fills its controls at the start and stores the edit's text
// before ending the dialog. The file dialogs bypass this procedure and share two static buffers,
// so each run overwrites the previous result.
DlogMgr *DlogMgr::creating = nullptr;

// Posted to the parent when a dialog's window goes. A registered number, so
// that a dialog parent does not take it for one of its own DM_ messages.
static UINT _dlogClosed = RegisterWindowMessageA("SvnixDialogClosed");

UINT DlogMgr::closedMessage()
{
    // Covers a call made before this file's statics are initialised. Registering the same string
    // again yields the same number.
    if (!_dlogClosed) _dlogClosed = RegisterWindowMessageA("SvnixDialogClosed");
    return _dlogClosed;
}

DlogMgr::DlogMgr(int *status, Pg *context, HWND parentWindow) : parent(parentWindow), g(context)
{
    // Constructing another object before this one's window is made would send an early
    // WM_MEASUREITEM to that other object.
    creating = this;
    if (status) *status = P_OK;
}

DlogMgr::~DlogMgr()
{
    if (creating == this) creating = nullptr;
    if (hwnd && IsWindow(hwnd)) {
        // A dialog still up must not reach a deleted object.
        PWINremoveProps(hwnd);
        // With the properties gone, the WM_DESTROY sent here finds no object, so the parent gets
        // no closed message. A modal window is left alone because its DialogBoxParamA loop has to
        // be ended by EndDialog.
        if (!modal) DestroyWindow(hwnd);
    }
    hwnd = nullptr;
    // Destroying the dialog has already destroyed its children, hence the IsWindow test.
    if (edit && IsWindow(edit)) DestroyWindow(edit);
    edit = nullptr;
    if (picture) PGCACHEfreePicture(picture);
    picture = nullptr;
}

// ---- Default slots ---------------------------------------------------------------

INT_PTR DlogMgr::attachControl(HWND, int, int)
{
    return 0;
}

INT_PTR DlogMgr::attachOwnerDrawList(HWND, int, int)
{
    return 0;
}

// Also sees nested children, since EnumChildWindows descends into them. The 20-byte buffer may cut
// a long class name, but the classification needs only the first eight bytes. The slots' results
// are ignored, so one refused control does not stop the enumeration.
static BOOL CALLBACK _dlogEnumChild(HWND child, LPARAM data)
{
    DlogMgr *self = (DlogMgr *)data;
    int id = GetDlgCtrlID(child);
    char cls[20] = "";
    GetClassNameA(child, cls, sizeof cls);
    switch (CTLRULEclassifyChild(id, cls, (uint32_t)GetWindowLongA(child, GWL_STYLE))) {
    case CTLRULE_CHILD_CONTROL0: self->attachControl(child, id, 0); break;
    case CTLRULE_CHILD_CONTROL1: self->attachControl(child, id, 1); break;
    case CTLRULE_CHILD_ENTER_EDIT: self->subclassEdit(child); break; // later ones refused with 120
    case CTLRULE_CHILD_OWNERDRAW_LIST: self->attachOwnerDrawList(child, id, 1); break;
    default: break;
    }
    return TRUE;
}

// An override that does not call this one, such as the prompt's, gets no controls attached and no
// edit subclassed. The 1 lets the dialog manager set the initial focus.
INT_PTR DlogMgr::onInitDialog(Pmsg m)
{
    EnumChildWindows(m.hwnd, _dlogEnumChild, (LPARAM)this);
    return 1;
}

INT_PTR DlogMgr::onCommand(Pmsg)
{
    return 0;
}

INT_PTR DlogMgr::onPaint(Pmsg)
{
    return 0;
}

INT_PTR DlogMgr::onTimer(Pmsg)
{
    return 0;
}

INT_PTR DlogMgr::onKillFocus(Pmsg)
{
    if (!modal) {
        if (g) g->setActiveDialog(nullptr);
        focus = GetFocus();
    }
    return 1;
}

// Returning 1 after restoring the stored window keeps the dialog manager from choosing a control
// itself; with nothing stored, 0 leaves the choice to it.
INT_PTR DlogMgr::onSetFocus(Pmsg)
{
    if (modal) return 0;
    if (g) g->setActiveDialog(hwnd);
    if (!focus) return 0;
    SetFocus(focus);
    return 1;
}

// For a modal dialog, 0 lets the default handling turn the close into an IDCANCEL command, which
// arrives at onCommand.
INT_PTR DlogMgr::onClose(Pmsg)
{
    if (modal) return 0;
    endDialog(0);
    // The window is gone: the dialog manager must not act on the close too.
    return 1;
}

INT_PTR DlogMgr::onGetDlgCode(Pmsg)
{
    return 0;
}

INT_PTR DlogMgr::onDrawItem(Pmsg m)
{
    const DRAWITEMSTRUCT *item = PmsgDrawItem(m);
    if (!item) return 0;
    // The object is found by control id, so ids must be unique within the dialog: GetDlgItem
    // returns the first match.
    CtlMgr *control = CtlMgr::fromHwnd(GetDlgItem(m.hwnd, (int)item->CtlID));
    return control ? (INT_PTR)control->drawItem(m) : 0;
}

INT_PTR DlogMgr::onCompareItem(Pmsg)
{
    return 0;
}

INT_PTR DlogMgr::onMeasureItem(Pmsg)
{
    return 0;
}

INT_PTR DlogMgr::onTabKey(Pmsg)
{
    return 0;
}

// The 0 lets the dialog manager still do its own saving and restoring of the focus.
INT_PTR DlogMgr::onActivate(Pmsg m)
{
    if (!modal && g) g->setActiveDialog(PmsgActivateState(m) != WA_INACTIVE ? hwnd : nullptr);
    return 0;
}

INT_PTR DlogMgr::show()
{
    if (hwnd) ShowWindow(hwnd, SW_SHOWNORMAL);
    return 0;
}

INT_PTR DlogMgr::hide()
{
    if (hwnd) ShowWindow(hwnd, SW_HIDE);
    return 0;
}

// ---- Running and ending ------------------------------------------------------------

INT_PTR DlogMgr::runModal(const char *templateName)
{
    HINSTANCE res = g ? g->resourceInstance : GetModuleHandleA(nullptr);
    // Set before the call because the slots test it while DialogBoxParamA is still running. That
    // call returns only once the dialog has ended, with the value given to endDialog, or -1 when
    // the dialog could not be created.
    modal = 1;
    INT_PTR r = DialogBoxParamA(res, templateName, parent, dlgProc, (LPARAM)this);
    modal = 0;
    hwnd = nullptr;
    return r;
}

int DlogMgr::createModeless(const char *templateName)
{
    HINSTANCE res = g ? g->resourceInstance : GetModuleHandleA(nullptr);
    modal = 0;
    // WM_INITDIALOG is handled inside this call, so the controls are already set up when it
    // returns.
    HWND w = CreateDialogParamA(res, templateName, parent, dlgProc, (LPARAM)this);
    hwnd = w;
    return 0;
}

int DlogMgr::endDialog(INT_PTR result)
{
    // The handle is copied first because DestroyWindow delivers WM_DESTROY at once, and dlgProc
    // clears `hwnd` there. EndDialog only marks a modal dialog as finished, so its callback runs
    // before runModal returns.
    HWND w = hwnd;
    if (w) {
        if (modal)
            EndDialog(w, result);
        else
            DestroyWindow(w);
    }
    hwnd = nullptr;
    if (!done) return 0;
    // Comes last, with `hwnd` already cleared, and no member is touched afterwards. The return
    // value tells whether a callback ran.
    done(doneValue);
    return 1;
}

void DlogMgr::setCompletion(DlogDoneFn fn, intptr_t value)
{
    done = fn;
    doneValue = value;
}

// Both ends are cut to words, matching the 16-bit ids they are compared with.
int DlogMgr::setRadioRange(int first, int last)
{
    radioFirst = (uint16_t)first;
    radioLast = (uint16_t)last;
    return 0;
}

int DlogMgr::moveTo(int32_t x, int32_t y)
{
    if (hwnd) SetWindowPos(hwnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return 0;
}

// One edit per dialog, because there is a single slot for the previous procedure. The control must
// be a direct child of the dialog, since editWndProc finds the object through GetParent.
int DlogMgr::subclassEdit(HWND control)
{
    if (!control) return P_ERR_ARGUMENT;
    if (edit) return DLOG_ERR_EDIT_TAKEN;
    edit = control;
    editPrevProc = (WNDPROC)SetWindowLongPtrA(control, GWLP_WNDPROC, (LONG_PTR)editWndProc);
    return 0;
}

// dlgProc calls this before onCommand, so an override already sees the new check states. An id in
// the radio range is finished here and never reaches the check-box test.
void DlogMgr::handleButtons(Pmsg m)
{
    int id = PmsgCommandId(m);
    HWND control = PmsgCommandControl(m);
    if (CTLRULEinRadioRange(id, radioFirst, radioLast)) {
        CheckRadioButton(m.hwnd, radioFirst, radioLast, id);
        return;
    }
    // Menu and accelerator commands carry no control handle, nor does the IDOK that editWndProc
    // posts.
    if (!control) return;
    char cls[24] = "";
    GetClassNameA(control, cls, sizeof cls);
    if (!CTLRULEflipsCheck(cls, (uint32_t)GetWindowLongA(control, GWL_STYLE), PmsgCommandCode(m))) return;
    LRESULT state = SendMessageA(control, BM_GETCHECK, 0, 0);
    // A BS_CHECKBOX button does not toggle itself. State 0 becomes 1; states 1 and 2 both become
    // 0.
    SendMessageA(control, BM_SETCHECK, state == 0 ? 1 : 0, 0);
}

// ---- Properties, the procedures ------------------------------------------------------

void DlogMgr::attachProps(DlogMgr *object, HWND dialog)
{
    PWINsetProps(dialog, object);
}

DlogMgr *DlogMgr::fromHwnd(HWND dialog)
{
    return (DlogMgr *)PWINgetProps(dialog);
}

int DlogMgr::enable3dControls(Pg *g)
{
    void *instance = g ? (void *)g->programInstance : nullptr;
    CTL3Dregister(instance);
    CTL3DautoSubclass(instance);
    return 0;
}

int DlogMgr::disable3dControls(Pg *g)
{
    CTL3Dunregister(g ? (void *)g->programInstance : nullptr);
    return 0;
}

// Messages that come before WM_INITDIALOG, such as WM_SETFONT, normally find no object and get 0,
// which leaves them to default processing.
INT_PTR CALLBACK DlogMgr::dlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    DlogMgr *self;
    if (message == WM_INITDIALOG) {
        self = (DlogMgr *)lParam;
        if (self) attachProps(self, dialog);
    } else {
        self = fromHwnd(dialog);
        // A measure request can come before WM_INITDIALOG: then it belongs
        // to the dialog being created. Once the properties are set they
        // decide, so a later request never rebinds another dialog's object.
        if (!self && message == WM_MEASUREITEM && creating) {
            self = creating;
            self->hwnd = dialog;
        }
    }
    if (!self) return 0;
    Pmsg m = {dialog, message, wParam, lParam};
    switch (message) {
    case WM_DESTROY: {
        HWND to = self->parent ? self->parent : GetParent(dialog);
        // Posted rather than sent, so the parent handles it after this teardown step; lParam
        // carries the object's address to tell which dialog went.
        if (to) PostMessageA(to, closedMessage(), 0, (LPARAM)self);
        PWINremoveProps(dialog);
        if (self->g && self->g->activeDialog == dialog) self->g->setActiveDialog(nullptr);
        if (self->hwnd == dialog) self->hwnd = nullptr;
        return 0;
    }
    case WM_SYSCOLORCHANGE: CTL3DcolorChange(); return 0;
    // The handle is stored before the slot runs because createModeless assigns it only after
    // creation returns.
    case WM_INITDIALOG: self->hwnd = dialog; return self->onInitDialog(m);
    case WM_COMMAND: self->handleButtons(m); return self->onCommand(m);
    case WM_CHAR: return PmsgKey(m) == VK_TAB ? self->onTabKey(m) : 0;
    case WM_CHARTOITEM: return PmsgItemKey(m) == VK_TAB ? self->onTabKey(m) : 0;
    case WM_PAINT: return self->onPaint(m);
    case WM_TIMER: return self->onTimer(m);
    case WM_KILLFOCUS: return self->onKillFocus(m);
    case WM_SETFOCUS: return self->onSetFocus(m);
    case WM_CLOSE: return self->onClose(m);
    case WM_GETDLGCODE: return self->onGetDlgCode(m);
    case WM_DRAWITEM: return self->onDrawItem(m);
    case WM_COMPAREITEM: return self->onCompareItem(m);
    case WM_MEASUREITEM: return self->onMeasureItem(m);
    case WM_ACTIVATE: return self->onActivate(m);
    case WM_HELP: {
        // F1 in the dialog asks what a Help button (IDHELP) would.
        Pmsg help = {dialog, WM_COMMAND, MAKEWPARAM(IDHELP, BN_CLICKED), 0};
        return self->onCommand(help);
    }
    default: return 0;
    }
}

LRESULT CALLBACK DlogMgr::editWndProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND dialog = GetParent(control);
    DlogMgr *self = fromHwnd(dialog);
    if (!self) return DefWindowProcA(control, message, wParam, lParam);
    if (message == WM_CHAR && wParam == VK_RETURN) {
        // Posted so that the dialog is not torn down while its edit is still inside this message.
        // Returning 0 keeps the Enter from the edit itself.
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, 0), 0);
        return 0;
    }
    WNDPROC prev = self->edit == control ? self->editPrevProc : nullptr;
    if (!prev) return DefWindowProcA(control, message, wParam, lParam);
    return CallWindowProcA(prev, control, message, wParam, lParam);
}

// ---- The prompt ----------------------------------------------------------------

// Replaces *slot by a copy of text (NULL stays NULL); false, old text kept,
// when the copy fails.
static bool _dlogReplace(char **slot, const char *text)
{
    // The copy is made before the old text is freed, so `text` may point into the slot's own
    // string.
    char *copy = nullptr;
    if (text && !(copy = STRdup(text))) return false;
    OSfree(*slot);
    *slot = copy;
    return true;
}

DlogPrompt::DlogPrompt(int *status, Pg *context, HWND parentWindow, const char *labelText, const char *captionText)
    : DlogMgr(status, context, parentWindow)
{
    bool ok = _dlogReplace(&label, labelText);
    // The copy stands before `&& ok`, so the caption is still set when the label's copy failed.
    ok = _dlogReplace(&caption, captionText) && ok;
    if (status) *status = ok ? P_OK : P_ERR_MEMORY;
}

DlogPrompt::~DlogPrompt()
{
    OSfree(answer);
    OSfree(label);
    OSfree(caption);
}

// The selection flag changes even when the copy fails and the old text stays.
int DlogPrompt::setText(const char *text, int all)
{
    selectAll = (uint8_t)(all != 0);
    return _dlogReplace(&answer, text) ? P_OK : P_ERR_MEMORY;
}

int DlogPrompt::setLabel(const char *text)
{
    return _dlogReplace(&label, text) ? P_OK : P_ERR_MEMORY;
}

int DlogPrompt::setCaption(const char *text)
{
    return _dlogReplace(&caption, text) ? P_OK : P_ERR_MEMORY;
}

INT_PTR DlogPrompt::run()
{
    return runModal(DLOG_PROMPT_TEMPLATE);
}

INT_PTR DlogPrompt::onInitDialog(Pmsg m)
{
    if (label) SetDlgItemTextA(m.hwnd, DLOG_PROMPT_LABEL, label);
    if (caption) SetWindowTextA(m.hwnd, caption);
    if (answer) {
        SetDlgItemTextA(m.hwnd, DLOG_PROMPT_EDIT, answer);
        // Must follow the text being set: the range 0 to the length covers it all, for example 0
        // to 3 for "abc".
        if (selectAll) SendDlgItemMessageA(m.hwnd, DLOG_PROMPT_EDIT, EM_SETSEL, 0, (LPARAM)strlen(answer));
    }
    return 1;
}

INT_PTR DlogPrompt::onCommand(Pmsg m)
{
    switch (PmsgCommandId(m)) {
    case IDOK: {
        // The journal commands ask for whole paths here.
        char *text = (char *)OScalloc(MAX_PATH);
        // Without memory the former answer stays, yet the dialog still ends with 1. The text is
        // read before endDialog, while the edit still exists; IDCANCEL ends with 2 and leaves
        // `answer` alone.
        if (text) {
            GetDlgItemTextA(m.hwnd, DLOG_PROMPT_EDIT, text, MAX_PATH);
            OSfree(answer);
            answer = text;
        }
        endDialog(1);
        return 1;
    }
    case IDCANCEL: endDialog(2); return 1;
    default: return 0;
    }
}

// ---- File dialogs ----------------------------------------------------------------

static char _dlogFile[MAX_PATH];
static char _dlogTitle[MAX_PATH];
static DlogFileFn _dlogOpenFn = nullptr, _dlogSaveFn = nullptr;

// Applies to every DlogFile object; NULL brings back the system's own dialog for that direction.
void DLOGFILEsetSeam(DlogFileFn open, DlogFileFn save)
{
    _dlogOpenFn = open;
    _dlogSaveFn = save;
}

char *DlogFile::fileBuffer()
{
    return _dlogFile;
}

char *DlogFile::titleBuffer()
{
    return _dlogTitle;
}

// Only pointers are stored, so the filter, title, extension and template name must outlive the
// object. `filter` points to a pointer to the filter list, not to the list itself.
DlogFile::DlogFile(int *status, HWND owner, const char *defExt, const char *const *filter, const char *title,
                   const char *templateName, LPOFNHOOKPROC hook, HINSTANCE instance)
{
    memset(&ofn, 0, sizeof ofn);
    ofn.lStructSize = sizeof(OPENFILENAMEA);
    ofn.hwndOwner = owner;
    ofn.hInstance = instance;
    ofn.lpstrFilter = filter ? *filter : nullptr;
    ofn.lpstrFile = _dlogFile;
    ofn.nMaxFile = MAX_PATH;
    ofn.lpstrFileTitle = _dlogTitle;
    ofn.nMaxFileTitle = MAX_PATH;
    ofn.lpstrTitle = title;
    // Hook and template are of the old style (no OFN_EXPLORER): the
    // journal's template uses the old dialog's control ids.
    if (hook) ofn.Flags |= OFN_ENABLEHOOK;
    if (templateName) ofn.Flags |= OFN_ENABLETEMPLATE;
    ofn.lpstrDefExt = defExt;
    ofn.lpfnHook = hook;
    ofn.lpTemplateName = templateName;
    if (status) *status = P_OK;
}

// The target must hold MAX_PATH bytes; longer text is cut to MAX_PATH - 1 characters. NULL leaves
// the target as it was.
static void _dlogCopyBounded(char *to, const char *from)
{
    if (!from) return;
    size_t n = strlen(from);
    if (n > MAX_PATH - 1) n = MAX_PATH - 1;
    memcpy(to, from, n);
    to[n] = 0;
}

// Fills the record for one dialog, runs it and hands back the chosen path.
static bool _dlogRun(OPENFILENAMEA *ofn, DlogFileFn fn, HWND owner, const char *dir, const char *name,
                     const char *title, char *path)
{
    ofn->hwndOwner = owner;
    // A NULL directory or name keeps what the previous run left in the record or the buffer.
    if (dir) ofn->lpstrInitialDir = dir;
    _dlogCopyBounded(_dlogFile, name);
    _dlogCopyBounded(_dlogTitle, title);
    ofn->Flags |= OFN_HIDEREADONLY;
    // Cancel and failure both end here, with the caller's `path` untouched.
    if (!fn(ofn)) return false;
    if (path) {
        _dlogCopyBounded(path, _dlogFile);
        // Only the caller's copy is cut; fileBuffer still holds the name as the dialog returned
        // it.
        CTLRULEcutDotStar(path);
    }
    return true;
}

bool DlogFile::getOpenName(HWND owner, const char *dir, const char *name, const char *title, char *path)
{
    return _dlogRun(&ofn, _dlogOpenFn ? _dlogOpenFn : GetOpenFileNameA, owner, dir, name, title, path);
}

bool DlogFile::getSaveName(HWND owner, const char *dir, const char *name, const char *title, char *path,
                           uint16_t highFlags, uint16_t lowFlags)
{
    // The two words form one flag value: 0x0008 and 0x0002 give 0x00080002. The bits are added and
    // stay set for later calls on this object.
    ofn.Flags |= ((DWORD)highFlags << 16) | lowFlags;
    return _dlogRun(&ofn, _dlogSaveFn ? _dlogSaveFn : GetSaveFileNameA, owner, dir, name, title, path);
}
