// The reader's main frame window.
#include "app/mainframe/appframe.h"

#include <commdlg.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "api/sxlgui.h"
#include "app/about/about.h"
#include "app/buttonbar/buttonbar.h"
#include "app/mainframe/framepos.h"
#include "app/mainframe/resinst.h"
#include "app/prefs/prefs.h"
#include "app/settings/settings.h"
#include "core/os.h"
#include "core/path.h"
#include "resources/sxrcmd.h"
#include "winframe/dlog.h"
#include "winframe/papp.h"
#include "winframe/pcatalog.h"
#include "winframe/pg.h"
#include "winframe/statusline.h"

namespace {

// Builds and runs the reader's main window, and passes what the user asks for to the API through
// one callback. Construction prepares the string catalog; window creation then places the frame,
// makes the status line and settings store, and finally the MDI client that uses both. Menu
// commands are handled here, sent to a child window or raised as events. An API view object owns
// the frame, so deleting the view deletes the frame. A requested collection is kept as a pending
// name and value until the event's receiver takes them.
enum {
    STR_ICON = 2801, STR_MENU = 2802, STR_BAR = 2803, STR_CLASS = 2804, STR_APP = 2805,
    STR_WINDOWS = 2806, STR_DEVICE = 2807, STR_DEVICE_FORMAT = 2808, STR_CAPTION = 2809, STR_TITLE = 2810,
    STR_RECORDING = 40, STR_WELCOME = 41, HELP_TOPIC_OFFSET = 2011,
    PANE_HELP = 1, PANE_RECORDING = 2, PANE_DATE = 3, PANE_HELP_WIDTH = 100, WELCOME_MAX = 80,
};

const char *const kInitError = "Sorvanix Initialization Error. Check system setup.";

// The about box and the Preferences dialog as the framework runs them.
class AboutBoxDialog : public PappDialog {
public:
    // Owned: deleting the framework's dialog object deletes the box with it.
    DlogAbout *box;
    explicit AboutBoxDialog(DlogAbout *b) : box(b) {}
    ~AboutBoxDialog() override { delete box; }
    int show() override { return box->showBox(); }
};

void _appAboutDone(intptr_t value)
{
    // The value is the wrapper passed to setCompletion. The framework's handler may delete the
    // wrapper, so nothing touches it after the call.
    AboutBoxDialog *d = (AboutBoxDialog *)value;
    if (d->onDone) d->onDone(d, d->doneData);
}

PappDialog *_appMakeAbout(int *status, Pg *g, HWND owner, bool splash, const char *appName)
{
    int st = 0;
    DlogAbout *box = new (std::nothrow) DlogAbout(&st, g, owner, splash, appName);
    AboutBoxDialog *d = box ? new (std::nothrow) AboutBoxDialog(box) : nullptr;
    if (!d) {
        // Either allocation may have failed: the box is null if the first did, and deleting null
        // does nothing.
        delete box;
        if (status) *status = APPFRAME_ERR_MEMORY;
        return nullptr;
    }
    // The splash form ends itself; the framework's completion then deletes it.
    box->setCompletion(_appAboutDone, (intptr_t)d);
    // An object is returned even when its constructor reported an error, so the caller has to look
    // at the status as well as the pointer.
    if (status) *status = st;
    return d;
}

class PrefDialog : public PappDialog {
public:
    DlogPref *dialog;
    explicit PrefDialog(DlogPref *p) : dialog(p) {}
    ~PrefDialog() override { delete dialog; }
    int show() override { return (int)dialog->showDialog(); }
};

PappDialog *_appMakePrefs(int *status, Pg *g, HWND parent, void *settings)
{
    int st = 0;
    DlogPref *p = new (std::nothrow) DlogPref(&st, g, parent, (PrefStore *)settings);
    PrefDialog *d = p ? new (std::nothrow) PrefDialog(p) : nullptr;
    if (!d) {
        // The wrapper takes ownership of the dialog only once it exists; until then the dialog has
        // to be deleted here.
        delete p;
        if (status) *status = APPFRAME_ERR_MEMORY;
        return nullptr;
    }
    if (status) *status = st;
    return d;
}

// The frame as the API sees its main window.
class AppMainFrame : public SxlFrame {
public:
    AppFrame *frame;
    explicit AppMainFrame(AppFrame *f) : frame(f) {}
    // The view owns the frame, so whoever holds the view must not delete the frame separately.
    ~AppMainFrame() override { delete frame; }
    void showError(const char *text, int number) override { frame->showError(text, number); }
    bool map() override
    {
        // The view can exist before the window does, so mapping reports failure until there is a
        // handle.
        if (!frame->hwnd) return false;
        frame->show();
        UpdateWindow(frame->hwnd);
        SetForegroundWindow(frame->hwnd);
        return true;
    }
    HWND window() override { return frame->hwnd; }
    MdiFrame *mdiFrame() override { return frame; }
};

} // namespace

void APPFRAMEinstallMakers(void)
{
    PappMakers m = {_appMakeAbout, _appMakePrefs, BUTTONBARmake};
    PappSetMakers(&m);
}

AppFrame::AppFrame(Pg *context, AppFrameEventFn fn, intptr_t callbackData)
    : MdiFrame(context, "Sorvanix", APPFRAME_FIRST_CHILD)
{
    // One byte more than the longest name, for the terminator.
    pending = (char *)OScalloc(APPFRAME_NAME_MAX + 1);
    if (!pending) {
        OSfree(pending);
        return;
    }
    DlogMgr::enable3dControls(context);
    callback = fn;
    data = callbackData;
    int st = 0;
    catalog = new (std::nothrow) Pcatalog(&st, context, APPFRAME_STR_FIRST, APPFRAME_STR_LAST);
    frameStatus = catalog ? st : APPFRAME_ERR_MEMORY;
    // A catalog that reports an error is dropped, and the null pointer is what makes createWindow
    // refuse to start.
    if (st) {
        delete catalog;
        catalog = nullptr;
    }
}

AppFrame::~AppFrame()
{
    delete statusLine;
    statusLine = nullptr;
    // The context's settings pointer is cleared before the store is deleted, so it is not left
    // dangling. A pointer to some other store is left alone.
    if (g && g->settings == store) g->settings = nullptr;
    delete store;
    OSfree(pending);
    delete catalog;
    if (pending) DlogMgr::disable3dControls(g);
}

bool AppFrame::createWindow(uint32_t flags)
{
    if (!catalog) return false;
    // The factories are installed before the splash box is requested and the client is created.
    APPFRAMEinstallMakers();
    startFlags = flags;
    int32_t sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    // Position is left unset and the size defaults to ten pixels less than the screen each way.
    applyGeometry(FRAMEPOS_UNSET, FRAMEPOS_UNSET, sw - 10, sh - 10);
    // The wanted position is kept aside because x and y may be zeroed for creation; the placement
    // step below works on these copies.
    int32_t px = x, py = y;
    // Made at the corner until placed, so no window ever sits off the screen.
    if (x == FRAMEPOS_UNSET || y == FRAMEPOS_UNSET) x = y = 0;
    if (!create(catalog->get(STR_CLASS), catalog->get(STR_TITLE), WS_OVERLAPPEDWINDOW, catalog->get(STR_ICON),
                "arrow"))
        return false;
    // The splash box takes the frame as its owner, so it has to wait for the window handle.
    if (flags & APPFRAME_SPLASH) g->showSplashBox(hwnd);
    FRAMEPOSplace(sw, sh, width, height, &px, &py);
    move(px, py);
    resize(width, height);

    _makeStatusLine();
    int st = 0;
    ResInstance res(g->resourceInstance);
    store = new (std::nothrow) PrefStore(&st, &res, catalog->get(STR_APP), PATHtemplate(PATH_INI_NAME, nullptr));
    // A store that failed to load is dropped and start-up goes on; the client is then created with
    // a null store.
    if (store && st) {
        delete store;
        store = nullptr;
    }
    // The status line and the store are passed in here, so both must be made first.
    int r = createClient(catalog->get(STR_MENU), catalog->get(STR_BAR), statusLine, store, 0);
    if (r) {
        frameStatus = r;
        OSmessageBox(hwnd, kInitError, catalog->get(STR_CAPTION), MB_OK | MB_ICONHAND);
        return false;
    }
    // The first collection is requested through the same command as the menu's, so the callback
    // runs before this function returns.
    SendMessageA(hwnd, WM_COMMAND, MAKEWPARAM(CMD_OPEN_COLLECTION, 0), 0);
    return true;
}

void AppFrame::_makeStatusLine()
{
    int st = 0;
    StatusLine *line = new (std::nothrow) StatusLine(&st, g, hwnd);
    // The frame works without a status line: the pointer stays null, and the methods that write to
    // it test for that.
    if (!line || st) {
        delete line;
        return;
    }
    statusLine = line;
    char welcome[WELCOME_MAX];
    if (g->loadString(STR_WELCOME, welcome, sizeof welcome) > 0) {
        line->addPane(PANE_HELP, STG_STRETCH, PANE_HELP_WIDTH);
        line->setPaneText(PANE_HELP, welcome);
    } else {
        line->addPane(PANE_HELP, STG_STRETCH, PANE_HELP_WIDTH);
    }
    char recording[WELCOME_MAX] = "";
    g->loadString(STR_RECORDING, recording, sizeof recording);
    int32_t w = 0;
    // The recording pane is fixed at the width of its own text, measured here; the date pane
    // starts with the same width.
    line->textWidth(recording, &w);
    line->addPane(PANE_RECORDING, STG_FIXED, w);
    // The framework's date pane is type 4.
    line->addPane(PANE_DATE, STG_DATE, w);
}

void AppFrame::_raise(int16_t code, intptr_t value)
{
    if (callback) callback(this, data, code, value);
}

void AppFrame::_about()
{
    int st = 0;
    // This box lives on the stack and is shown only if its constructor succeeded, unlike the
    // heap-made one the framework runs.
    DlogAbout box(&st, g, hwnd, false, g ? g->className : nullptr);
    frameStatus = st;
    if (st == 0) box.showBox();
}

LRESULT AppFrame::onCommand(Pmsg m)
{
    int id = PmsgCommandId(m);
    switch (id) {
    case CMD_OPEN_COLLECTION: _raise(APPFRAME_EV_OPEN_COLLECTION, 0); return 0;
    case CMD_OPEN_JOURNAL: _raise(APPFRAME_EV_OPEN_JOURNAL, 0); return 0;
    case CMD_NEW_JOURNAL: _raise(APPFRAME_EV_NEW_JOURNAL, 0); return 0;
    case CMD_PRINT_SETUP: return printerSetup(&frameStatus) ? 1 : 0;
    case CMD_PREFERENCES:
        if (!_childBusy()) showPreferences();
        return 0;
    // Exit goes through WM_CLOSE, so the menu and the window's close box end in the same handler.
    case CMD_EXIT: return _childBusy() ? 0 : SendMessageA(hwnd, WM_CLOSE, 0, 0);
    case CMD_CASCADE: cascade(); return 0;
    case CMD_TILE: tile(); return 0;
    case CMD_ARRANGE: arrangeIcons(); return 0;
    case CMD_CLOSE_ALL:
        if (!_childBusy()) closeAllChildren();
        return 0;
    case CMD_ABOUT: _about(); return 0;
    default: break;
    }
    // Journal commands go to the designated target window even when another child is active.
    // Without a target they fall through to the active child like other commands.
    if (id >= CMD_JOURNAL_FIRST && id <= CMD_JOURNAL_LAST && commandTarget && commandTarget->hwnd)
        return SendMessageA(commandTarget->hwnd, WM_COMMAND, m.wParam, m.lParam);
    // A help topic nobody receives is unhandled at once: no child is asked.
    bool help = id >= CMD_HELP_FIRST && id <= CMD_HELP_LAST;
    if (help && showHelpTopic(id) == 0) return 0;
    Pwin *child = help ? nullptr : activeChild();
    // A child answers 0 for a command it took. Any other answer, or no child at all, raises the
    // unhandled event; the default procedure runs in both cases.
    bool handled = child && child->hwnd && SendMessageA(child->hwnd, WM_COMMAND, m.wParam, m.lParam) == 0;
    if (!handled) _raise(APPFRAME_EV_UNHANDLED, id);
    return defaultProc(m);
}

// A search runs in the active window: it ends before the frame may go.
bool AppFrame::_childBusy()
{
    // The cast gives null when there is no active child or it is not an MDI child, and both count
    // as not busy.
    MdiChild *child = dynamic_cast<MdiChild *>(activeChild());
    return child && child->busy();
}

LRESULT AppFrame::onClose(Pmsg)
{
    if (_childBusy()) return 0;
    // Closing is only announced: the frame does not destroy itself here, and the callback's owner
    // decides what happens next.
    _raise(APPFRAME_EV_CLOSE, 0);
    return 0;
}

int AppFrame::showRecording(int flag)
{
    if (!statusLine) return 0;
    if (flag) statusLine->setPaneString(PANE_RECORDING, STR_RECORDING);
    else statusLine->clearPane(PANE_RECORDING);
    return 0;
}

void AppFrame::showError(const char *text, int number)
{
    if (!text || !*text) return;
    // The number picks the place: from APPFRAME_BOX_NUMBER up the text gets a message box, below
    // that it replaces the text in the help pane.
    if (number >= APPFRAME_BOX_NUMBER) {
        OSmessageBox(hwnd, text, catalog ? catalog->get(STR_CAPTION) : "Sorvanix",
                     MB_OK | MB_ICONEXCLAMATION | MB_TASKMODAL);
        return;
    }
    if (statusLine) statusLine->setPaneText(PANE_HELP, text);
}

int AppFrame::openCollectionWindow(const char *name, int32_t value)
{
    // The name is stored before the event is raised, because the receiver may take it during the
    // call. Longer names are cut to APPFRAME_NAME_MAX characters, and a null or empty name leaves
    // the stored one unchanged.
    if (pending && name && *name) snprintf(pending, APPFRAME_NAME_MAX + 1, "%s", name);
    pendingValue = value;
    _raise(APPFRAME_EV_OPEN_COLLECTION, 0);
    return 0;
}

int AppFrame::takePendingCollection(char *name, int32_t *value)
{
    // The copy has no length limit, so the caller's buffer must hold APPFRAME_NAME_MAX + 1 bytes.
    // Taking also clears both values: a second call gets an empty name and 0.
    if (name) strcpy(name, pending ? pending : "");
    if (pending) pending[0] = '\0';
    if (value) *value = pendingValue;
    pendingValue = 0;
    return 0;
}

int AppFrame::showHelpTopic(int command)
{
    // A command's topic is the catalog string numbered 2011 above the command itself.
    const char *topic = catalog ? catalog->get((uint32_t)(command + HELP_TOPIC_OFFSET)) : nullptr;
    if (!callback || !topic || !*topic) return APPFRAME_ERR_NO_TOPIC;
    _raise(APPFRAME_EV_HELP, (intptr_t)topic);
    return 0;
}

// The printer chosen in the set-up dialog becomes WIN.INI's device line. The
// driver named by the dialog is not loaded: no code runs from a name it returns.
bool AppFrame::printerSetup(int32_t *status)
{
    PRINTDLGA pd;
    memset(&pd, 0, sizeof pd);
    pd.lStructSize = sizeof(PRINTDLGA);
    pd.hwndOwner = hwnd;
    pd.Flags = PD_PRINTSETUP;
    int32_t st = 0;
    // A cancelled dialog and a failed one both end up as APPFRAME_ERR_CANCELLED.
    if (!PrintDlgA(&pd) || !pd.hDevNames) {
        st = APPFRAME_ERR_CANCELLED;
    } else {
        DEVNAMES *names = (DEVNAMES *)GlobalLock(pd.hDevNames);
        if (!names) {
            st = APPFRAME_ERR_MEMORY;
        } else {
            const char *base = (const char *)names;
            // The offsets count characters from the start of the block, which are bytes in this
            // ANSI version. The pointers are valid only while the block is locked, so the line is
            // built before the unlock.
            const char *driver = base + names->wDriverOffset, *device = base + names->wDeviceOffset,
                       *port = base + names->wOutputOffset;
            // The five extra bytes cover the two commas and the terminator, with two to spare.
            size_t n = strlen(device) + strlen(driver) + strlen(port) + 5;
            char *line = (char *)OSmalloc(n);
            if (!line) {
                OSfree(line);
                st = APPFRAME_ERR_MEMORY;
            } else {
                snprintf(line, n, "%s,%s,%s", device, driver, port);
                if (!OSwriteProfile(nullptr, catalog ? catalog->get(STR_WINDOWS) : "windows",
                                    catalog ? catalog->get(STR_DEVICE) : "device", line))
                    st = APPFRAME_ERR_MEMORY;
                OSfree(line);
            }
            GlobalUnlock(pd.hDevNames);
        }
    }
    // The dialog allocates both blocks and leaves them to the caller, so they are freed on the
    // failure paths too.
    if (pd.hDevNames) GlobalFree(pd.hDevNames);
    if (pd.hDevMode) GlobalFree(pd.hDevMode);
    if (status) *status = st;
    return st == 0;
}

SxlFrame *APPFRAMEnewMain(Pg *g, AppFrameEventFn callback, intptr_t data, uint32_t flags)
{
    AppFrame *f = new (std::nothrow) AppFrame(g, callback, data);
    if (!f) return nullptr;
    AppMainFrame *main = new (std::nothrow) AppMainFrame(f);
    if (!main) {
        // No view owns the frame yet, so it is deleted directly.
        delete f;
        return nullptr;
    }
    // The frame raises its first events (a collection window) while it is
    // made: its API view exists before.
    f->main = main;
    if (!f->createWindow(flags)) {
        // Deleting the view deletes the frame as well; a separate delete of f would free it twice.
        delete main;
        return nullptr;
    }
    return main;
}

AppFrame *APPFRAMEof(SxlFrame *main)
{
    // Gives null for a null pointer or for an SxlFrame of another kind.
    AppMainFrame *m = dynamic_cast<AppMainFrame *>(main);
    return m ? m->frame : nullptr;
}
