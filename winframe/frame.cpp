// Frames with saved placement, the MDI frame and the MDI child.
#include "winframe/frame.h"

#include <cstring>
#include <vector>

#include "core/os.h"
#include "core/path.h"
#include "winframe/menumgr.h"
#include "winframe/papp.h"
#include "winframe/pg.h"
#include "winframe/statusline.h"

// Runs an MDI frame, its children and the plain frame they share, which reads its placement from
// the INI file. createClient needs the frame's window to exist; it makes the client, then the
// optional bar, then the menu manager, and children reach all three through their frame pointer.
// Size messages, and settings messages for the bar's group, end in layout, which places every part
// together. When the activation moves, the losing child gives the frame's menu and default bar
// back and the gaining one installs its own by stored index, 0 meaning none. Destructors clear the
// shared pointers, so later messages find null instead of a deleted object.
static HINSTANCE _frameProgram(const Pg *g)
{
    return g && g->programInstance ? g->programInstance : GetModuleHandleA(nullptr);
}

// ---- Pframe ------------------------------------------------------------------------

Pframe::Pframe(Pg *context, const char *key, uint32_t f) : Pwin(context)
{
    readPlacement(context, key, nullptr, f);
}

// The four values are reset before the key is looked at, and the buffer starts empty, so a null
// key or a missing INI path leaves them all unset. "10 20 640 480" gives x 10, y 20, width 640 and
// height 480; "10 20 640" gives nothing. afterConstruct runs last, with or without a key.
void Pframe::readPlacement(Pg *context, const char *key, Pwin *parentObject, uint32_t f)
{
    flags = f;
    parent = parentObject;
    x = y = width = height = FRG_UNSET;
    if (key) {
        char value[FRG_PLACEMENT_SIZE] = "";
        const char *ini = OSiniFile(PATHtemplate(PATH_INI_NAME, nullptr));
        const char *section = context && context->instanceName ? context->instanceName : "";
        if (ini) OSreadProfile(ini, section, key, "", value, sizeof value);
        FRGparsePlacement(value, &x, &y, &width, &height);
    }
    afterConstruct(0);
}

// Zero means "leave as it is" for each argument. The limits are stored before the size is clamped,
// so one call can set both: width 900 with a maximum of 800 stores 800. A width already stored is
// not clamped again when only the limits change; applyGeometry does that.
void Pframe::setTrackSize(int32_t w, int32_t h, int32_t minW, int32_t minH, int32_t maxW, int32_t maxH)
{
    if (minW) minTrackWidth = minW;
    if (minH) minTrackHeight = minH;
    if (maxW) maxTrackWidth = maxW;
    if (maxH) maxTrackHeight = maxH;
    if (w) width = FRGclampTrack(w, minTrackWidth, maxTrackWidth);
    if (h) height = FRGclampTrack(h, minTrackHeight, maxTrackHeight);
}

// The position passes 0 for both limits, which leaves only the test for negative values: x = -5
// becomes dx, x = 40 stays 40. A default that replaces an unset size is taken as given, because
// the limits apply to stored values only.
int Pframe::applyGeometry(int32_t dx, int32_t dy, int32_t dw, int32_t dh)
{
    x = FRGmergeCoordinate(x, dx, 0, 0);
    y = FRGmergeCoordinate(y, dy, 0, 0);
    width = FRGmergeCoordinate(width, dw, minTrackWidth, maxTrackWidth);
    height = FRGmergeCoordinate(height, dh, minTrackHeight, maxTrackHeight);
    return 0;
}

// SW_SHOWNORMAL also brings a minimized or maximized window back to its normal size.
void Pframe::show()
{
    if (!hwnd) return;
    ShowWindow(hwnd, SW_SHOWNORMAL);
    toTop();
}

void Pframe::setTitle(const char *text)
{
    if (hwnd) SetWindowTextA(hwnd, text);
}

void Pframe::setOption(int) {}

// ---- MdiFrame ----------------------------------------------------------------------

MdiFrame::MdiFrame(Pg *context, const char *key, int32_t first)
    : Pframe(context, key, PWIN_MDI_FRAME), firstChildId(first)
{
}

// The client goes last, and menus and bar are null by then. Destroying it destroys the child
// windows too, and a child that handles an activation message meanwhile sees no menu manager and
// returns early.
MdiFrame::~MdiFrame()
{
    delete menus;
    menus = nullptr;
    delete bar;
    bar = nullptr;
    if (client) DestroyWindow(client);
    client = nullptr;
}

// The frame's window must exist, since the client is made as its child and sized from its client
// area. An earlier error in status is returned before anything is stored or built.
int MdiFrame::createClient(const char *menuName, const char *barConfig, StatusLine *line, void *settings,
                           int16_t w)
{
    if (status) return status;
    word = w;
    statusLine = line;
    // showPreferences reads the settings from here and refuses to open a dialog while they are
    // null.
    if (g) g->settings = settings;
    RECT r = {};
    GetClientRect(hwnd, &r);
    if (statusLine) r.bottom -= statusLine->metrics.stripHeight;
    // The window menu handle stays null here, and firstChildId is the id the client gives its
    // first child; showMenuHelp relies on the same number to recognise the window list.
    CLIENTCREATESTRUCT ccs = {nullptr, (UINT)firstChildId};
    client = CreateWindowExA(0, "MDICLIENT", nullptr, WS_CHILD | WS_CLIPCHILDREN | MDIS_ALLCHILDSTYLES, 0, 0,
                             r.right - r.left, r.bottom - r.top - 1, hwnd, nullptr, _frameProgram(g), &ccs);
    const PappMakers *makers = PappGetMakers();
    if (barConfig && *barConfig && makers && makers->buttonBar) {
        // The maker reports failure through st even when it returns an object, so both are tested.
        // Either way bar ends up null and the frame is built without it.
        int st = 0;
        bar = makers->buttonBar(&st, g, this, barConfig, settings);
        if (bar && st) {
            delete bar;
            bar = nullptr;
        }
    }
    if (g) g->setFrameWindows(hwnd, client);
    int st = 0;
    // The nothrow form turns a failed allocation into a null pointer, handled together with an
    // error in st. The client and the bar stay with the frame on that path, and the destructor
    // releases them.
    menus = new (std::nothrow) MenuMgr(&st, g, hwnd, menuName, 0);
    if (!menus || st) {
        delete menus;
        menus = nullptr;
        return FRAME_ERR_MENUS;
    }
    menus->setClient(client);
    menus->setFrameMenu();
    // The client was sized without regard to the bar, so only a frame with a bar has to be laid
    // out again here.
    if (bar) layout();
    return 0;
}

// Works from the current client rectangle each time, so it can be repeated after any change of
// size, bar or settings. A hidden bar counts as absent: its extent is not asked for and the client
// gets its space.
void MdiFrame::layout()
{
    RECT r = {};
    GetClientRect(hwnd, &r);
    bool shown = bar && bar->shown;
    FrgLayout l = FRGlayout({r.left, r.top, r.right, r.bottom}, statusLine ? statusLine->metrics.stripHeight : 0,
                            shown, bar ? bar->placement : 0, shown ? bar->extent() : 0);
    if (client) MoveWindow(client, l.clientX, l.clientY, l.clientWidth, l.clientHeight, TRUE);
    if (shown) {
        bar->move(l.barX, l.barY);
        bar->resize(l.barWidth, l.barHeight);
        if (bar->hwnd) InvalidateRect(bar->hwnd, nullptr, TRUE);
        bar->show();
    } else if (bar) {
        bar->hide();
    }
    // The status line places itself; the calculation above only kept its strip free.
    if (statusLine) statusLine->layout();
}

void MdiFrame::show()
{
    if (!hwnd) return;
    ShowWindow(hwnd, SW_SHOWNORMAL);
    // The client is created without WS_VISIBLE, and hide() hides it separately, so showing the
    // frame alone would leave it invisible.
    if (client) ShowWindow(client, SW_SHOWNORMAL);
    toTop();
}

void MdiFrame::hide()
{
    if (client) ShowWindow(client, SW_HIDE);
    Pwin::hide();
}

void MdiFrame::arrangeIcons()
{
    if (client) SendMessageA(client, WM_MDIICONARRANGE, 0, 0);
}

// Flag 0: every child, disabled ones included (the frame's handle is no flag set).
void MdiFrame::cascade()
{
    if (client) SendMessageA(client, WM_MDICASCADE, 0, 0);
}

// Flag 0 is MDITILE_VERTICAL, and it lacks MDITILE_SKIPDISABLED, so disabled children are tiled as
// well.
void MdiFrame::tile()
{
    if (client) SendMessageA(client, WM_MDITILE, 0, 0);
}

// The result can be null, and it is a plain Pwin: callers that need an MdiChild cast it and test
// the outcome.
Pwin *MdiFrame::activeChild()
{
    if (!client) return nullptr;
    return Pwin::fromHwnd((HWND)SendMessageA(client, WM_MDIGETACTIVE, 0, 0));
}

void MdiFrame::closeAllChildren()
{
    if (!client) return;
    // The client's own children only: enumerating would also give the views
    // and controls inside each child, which must stay with their objects.
    std::vector<HWND> children;
    // The handles are collected before any window is touched, because restoring and closing change
    // the sibling order and would upset a walk by GW_HWNDNEXT.
    for (HWND w = GetWindow(client, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) children.push_back(w);
    for (HWND w : children) {
        // Closing one child may already have destroyed another, so each handle is checked again.
        // Owned windows are skipped: the client keeps the icon titles of minimized children as
        // such windows.
        if (!IsWindow(w) || GetParent(w) != client || GetWindow(w, GW_OWNER)) continue;
        SendMessageA(client, WM_MDIRESTORE, (WPARAM)w, 0);
        // A child answers WM_QUERYENDSESSION with zero to refuse, and then gets no WM_CLOSE; the
        // loop goes on with the others.
        if (SendMessageA(w, WM_QUERYENDSESSION, 0, 0)) SendMessageA(w, WM_CLOSE, 0, 0);
    }
}

int MdiFrame::showPreferences()
{
    const PappMakers *makers = PappGetMakers();
    if (!g || !g->settings || !makers || !makers->preferences) return 1;
    // The maker writes its error into the frame's own status. A dialog made with an error is
    // deleted without being shown, and the return value is still 0, so only status tells the two
    // cases apart.
    PappDialog *d = makers->preferences(&status, g, hwnd, g->settings);
    if (!d) return 1;
    if (status == 0) d->show();
    delete d;
    return 0;
}

int MdiFrame::setCommandTarget(Pwin *target)
{
    commandTarget = target;
    return 0;
}

// Null is accepted at any time and clears the place. Any child is refused while one is set, even
// the same one, so a change takes two calls: null first, then the new child.
int MdiFrame::setTopChild(MdiChild *child)
{
    if (child && top) return FRAME_ERR_TOP_CHILD;
    top = child;
    return 0;
}

// Children forward their own WM_MENUSELECT here too, so all menu help passes through one place.
int MdiFrame::showMenuHelp(uint32_t item, uint32_t f, HMENU menu)
{
    if (!statusLine) return 0;
    FrgHelp h = FRGmenuHelp(item, f, menu == nullptr, (uint32_t)firstChildId);
    if (h.kind == FRG_HELP_RESTORE) statusLine->redrawPane(FRAME_HELP_PANE);
    if (h.kind == FRG_HELP_STRING) statusLine->showString(FRAME_HELP_PANE, h.stringId);
    return 0;
}

// A hook for derived frames: onPrefMessage calls it last, when the bar and the windows below the
// client have handled the change.
int MdiFrame::prefsChanged(int)
{
    return 0;
}

int MdiFrame::showRecording(int)
{
    return 0;
}

LRESULT MdiFrame::defaultProc(Pmsg m)
{
    if (statusLine) statusLine->onFrameMessage(m);
    return DefFrameProcA(m.hwnd, client, m.message, m.wParam, m.lParam);
}

// The cast yields null both for no active child and for a window of another class, so only an
// MdiChild hears that the frame gained or lost the activation.
LRESULT MdiFrame::onActivate(Pmsg m)
{
    Pwin *child = activeChild();
    MdiChild *c = dynamic_cast<MdiChild *>(child);
    if (c) c->frameActivated(PmsgActivateState(m));
    return defaultProc(m);
}

// The menu bar may be the active child's own, so that child gets the chance to prepare the popup,
// and its answer is returned. The frame handles the message only when no child is active.
LRESULT MdiFrame::onInitMenuPopup(Pmsg m)
{
    Pwin *child = activeChild();
    if (child && child->hwnd) return SendMessageA(child->hwnd, m.message, m.wParam, m.lParam);
    return defaultProc(m);
}

LRESULT MdiFrame::onMenuSelect(Pmsg m)
{
    showMenuHelp(PmsgMenuItem(m), PmsgMenuFlags(m), PmsgMenuHandle(m));
    return 0;
}

LRESULT MdiFrame::onPaint(Pmsg m)
{
    LRESULT r = defaultProc(m);
    if (statusLine) statusLine->onFrameMessage(m);
    return r;
}

LRESULT MdiFrame::onSize(Pmsg m)
{
    Pwin::onSize(m);
    // Not DefFrameProc: it would lay the client over the status line and bar.
    DefWindowProcA(m.hwnd, m.message, m.wParam, m.lParam);
    layout();
    return 0;
}

// EnumChildWindows hands its callback a single value, so the message and its parameter travel in
// this struct. It can live on the caller's stack because the enumeration ends before the call
// returns.
struct _FrameRelay {
    UINT message;
    WPARAM wParam;
};

// Returns TRUE every time, since FALSE would end the enumeration and leave the remaining windows
// with the old settings.
static BOOL CALLBACK _frameRelay(HWND w, LPARAM data)
{
    const _FrameRelay *r = (const _FrameRelay *)data;
    if (!GetWindow(w, GW_OWNER)) SendMessageA(w, r->message, r->wParam, 0);
    return TRUE;
}

LRESULT MdiFrame::onPrefMessage(Pmsg m)
{
    // The bar takes the new settings first, so that layout then reads its new placement and
    // extent. Other groups do not move the frame's parts and skip the layout.
    if (bar && bar->hwnd) {
        SendMessageA(bar->hwnd, m.message, m.wParam, 0);
        if (PmsgPrefGroup(m) == FRAME_BAR_GROUP) layout();
    }
    // Every window below the client: the children and the views inside them.
    _FrameRelay r = {m.message, m.wParam};
    if (client) EnumChildWindows(client, _frameRelay, (LPARAM)&r);
    prefsChanged(PmsgPrefGroup(m));
    return 0;
}

// ---- MdiChild ----------------------------------------------------------------------

MdiChild::MdiChild(Pg *context, MdiFrame *f, const char *key) : Pframe(context, key, PWIN_MDI_CHILD), frame(f) {}

// The order matters. While the window still works as this child, it gets the deactivation message,
// which puts back the frame's menu and default bar; only then are its properties removed and the
// window destroyed by the client.
MdiChild::~MdiChild()
{
    if (hwnd) {
        if (!fresh && frame && frame->activeChild() == this)
            // Deactivation as the client sends it: this window loses, none gains.
            SendMessageA(hwnd, WM_MDIACTIVATE, (WPARAM)hwnd, 0);
        PWINremoveProps(hwnd);
        // Pwin's destructor finds no window left: a device context getDC
        // cached is given back while the window is there.
        if (dc && !ownDC) ReleaseDC(hwnd, dc);
        dc = nullptr;
        if (frame && frame->client) SendMessageA(frame->client, WM_MDIDESTROY, (WPARAM)hwnd, 0);
        hwnd = nullptr;
    }
    // Outside the window test, because a child whose window was never made can still be the top
    // one. A stale pointer would be read by onWindowPosChanging of the other children.
    if (frame && frame->top == this) frame->top = nullptr;
}

HWND MdiChild::create(const char *className, const char *title, DWORD style, const char *iconName,
                      const char *cursorName)
{
    HINSTANCE program = _frameProgram(g);
    Pwin::registerClass(g, className, iconName, cursorName);
    if (!frame || !frame->client) return nullptr;
    HWND client = frame->client;
    // Redrawing of the client is off until the new window is hidden again, so its brief appearance
    // is not painted. It is turned on again even when creation fails.
    SendMessageA(client, WM_SETREDRAW, FALSE, 0);
    MDICREATESTRUCTA mc = {};
    mc.szClass = className;
    mc.szTitle = title;
    mc.hOwner = program;
    // Win32's default (not 0x8000): the client cascades its children.
    mc.x = mc.y = CW_USEDEFAULT;
    // An unset size is negative (FRG_UNSET) and leaves the choice to the client; a width of 0 is
    // passed on as 0.
    mc.cx = width < 0 ? CW_USEDEFAULT : width;
    mc.cy = height < 0 ? CW_USEDEFAULT : height;
    mc.style = style ? style : WS_CHILD | WS_CLIPSIBLINGS | WS_OVERLAPPEDWINDOW;
    // Carries this object to the new window through its creation messages.
    mc.lParam = (LPARAM)this;
    HWND w = (HWND)SendMessageA(client, WM_MDICREATE, 0, (LPARAM)&mc);
    hwnd = w;
    if (w) ShowWindow(w, SW_HIDE);
    SendMessageA(client, WM_SETREDRAW, TRUE, 0);
    return w;
}

// The indexes are only stored here and take effect at the next activation. A failing menu does not
// stop the bar's registration, but its error is the one kept when both fail.
int MdiChild::setMenuAndBar(const char *menuName, const char *barConfig)
{
    if (status) return status;
    if (!frame) return 0;
    int st = 0;
    if (frame->menus && menuName) {
        int i = frame->menus->registerMenuResource(&st, menuName);
        if (i >= 0) menuIndex = (int16_t)i;
        else status = st;
    }
    if (frame->bar && barConfig && *barConfig) {
        int i = frame->bar->addConfig(&st, barConfig);
        if (i >= 0) barIndex = (int16_t)i;
        else if (!status) status = st;
    }
    return status;
}

void MdiChild::show()
{
    // A hidden window is activated before it shows, so its frame is drawn
    // once, active, instead of inactive and then again; the Window menu,
    // which lists the shown children, then takes it in.
    if (hwnd && frame && frame->client && !IsWindowVisible(hwnd)) {
        SendMessageA(frame->client, WM_MDIACTIVATE, (WPARAM)hwnd, 0);
        Pwin::show();
        SendMessageA(frame->client, WM_MDIREFRESHMENU, 0, 0);
        SendMessageA(hwnd, WM_SETFOCUS, 0, 0);
        return;
    }
    Pwin::show();
    activate();
}

// WM_SETFOCUS is sent as an ordinary message, so the child's handler runs even when the system
// focus does not move.
void MdiChild::activate()
{
    if (!hwnd || !frame || !frame->client) return;
    SendMessageA(frame->client, WM_MDIACTIVATE, (WPARAM)hwnd, 0);
    SendMessageA(hwnd, WM_SETFOCUS, 0, 0);
}

void MdiChild::maximize()
{
    if (hwnd && frame && frame->client) SendMessageA(frame->client, WM_MDIMAXIMIZE, (WPARAM)hwnd, 0);
}

void MdiChild::restore()
{
    if (hwnd && frame && frame->client) SendMessageA(frame->client, WM_MDIRESTORE, (WPARAM)hwnd, 0);
}

// With lParam 0 the client activates the child after this one; a non-zero value would mean the one
// before.
void MdiChild::activateNext()
{
    if (hwnd && frame && frame->client) SendMessageA(frame->client, WM_MDINEXT, (WPARAM)hwnd, 0);
}

LRESULT MdiChild::defaultProc(Pmsg m)
{
    return DefMDIChildProcA(m.hwnd, m.message, m.wParam, m.lParam);
}

LRESULT MdiChild::onClose(Pmsg m)
{
    return Pwin::onClose(m);
}

LRESULT MdiChild::onDestroy(Pmsg m)
{
    return defaultProc(m);
}

LRESULT MdiChild::onMdiActivate(Pmsg m)
{
    if (!frame || !frame->menus) return 0;
    // A loser leaves the menu bar alone when this child has a menu, so a failing setMenu must put
    // the frame's menu back here. With menuIndex 0 nothing is needed, as the loser has restored it
    // already.
    if (PmsgMdiActivated(m)) {
        // The window that lost the activation left the menu bar to this one.
        if (menuIndex && frame->menus->setMenu(menuIndex, nullptr) != 0) frame->menus->setFrameMenu();
        if (frame->bar && barIndex) frame->bar->selectConfig(barIndex);
    } else {
        restoreFrameMenu(m);
        if (frame->bar) frame->bar->selectDefaultConfig();
    }
    return 0;
}

// When A gives way to B in the same frame and B has menuIndex 2, A returns early and B replaces
// the menu itself. If B has index 0, or no window gains, A restores the frame's menu. A gaining
// handle equal to this window counts as none.
void MdiChild::restoreFrameMenu(Pmsg m)
{
    if (!frame || !frame->menus) return;
    HWND gaining = PmsgMdiGaining(m);
    MdiChild *next = gaining && gaining != hwnd ? dynamic_cast<MdiChild *>(Pwin::fromHwnd(gaining)) : nullptr;
    if (next && next->frame == frame && next->menuIndex) return;
    frame->menus->restoreMenu(menuIndex);
}

LRESULT MdiChild::onMenuSelect(Pmsg m)
{
    if (frame) frame->showMenuHelp(PmsgMenuItem(m), PmsgMenuFlags(m), PmsgMenuHandle(m));
    return 0;
}

// Clearing fresh also tells the destructor that the window has been through a show message,
// without which it sends no deactivation.
LRESULT MdiChild::onShowWindow(Pmsg m)
{
    if (fresh) {
        fresh = 0;
        return 0;
    }
    return defaultProc(m);
}

LRESULT MdiChild::onSize(Pmsg m)
{
    return defaultProc(m);
}

// Any other child that is moved or raised is put directly behind the top child, whatever order was
// asked for. The top child itself, and every child while the top one has no window, get the
// default handling.
LRESULT MdiChild::onWindowPosChanging(Pmsg m)
{
    if (frame && frame->top && frame->top != this && frame->top->hwnd) {
        PmsgWindowPos(m)->hwndInsertAfter = frame->top->hwnd;
        return 0;
    }
    return defaultProc(m);
}

int MdiChild::frameActivated(int)
{
    return 0;
}
