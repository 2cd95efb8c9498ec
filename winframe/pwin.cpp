// Window base class and the shared window procedure.
#include "winframe/pwin.h"

#include <cstring>
#include <new>

#include "core/err.h"
#include "core/os.h"
#include "winframe/pclip.h"
#include "winframe/pg.h"

// Ties each window to its C++ object and turns the window's messages into calls on that object.
// create passes the object in the creation record, windowProc takes it from there at WM_CREATE,
// and onCreate stores it on the window, where later messages find it. dispatch picks a slot from a
// table, and what no slot treats specially ends in defaultProc. Handle, device context, cursor and
// geometry are kept in the object, and its destructor unties the window before destroying it.
static const char _pwinHigh[] = "highThis";
static const char _pwinLow[] = "lowThis";
// A property whose value is 0 reads as missing, and either half of an
// address can be 0: each half is stored with bit 32 set.
static const uint64_t _pwinPropMark = 1ull << 32;

// The variable is zero before this initializer runs, so registerPrefMessage does register. If
// another static object called it earlier, the number is already there and is kept.
static UINT _pwinPrefMessage = Pwin::registerPrefMessage();

UINT Pwin::registerPrefMessage()
{
    if (!_pwinPrefMessage) _pwinPrefMessage = RegisterWindowMessageA("qorpref");
    return _pwinPrefMessage;
}

UINT Pwin::prefMessage()
{
    return _pwinPrefMessage;
}

// ---- Construction -----------------------------------------------------------

Pwin::Pwin(Pg *context) : g(context) {}

Pwin::Pwin(Pg *context, Pwin *parentObject) : g(context), parent(parentObject) {}

// Takes on a window made elsewhere. Only the object's address is stored on it; its window
// procedure is not replaced, so messages reach dispatch only if its class already uses windowProc.
Pwin::Pwin(PwinAttach, Pg *context, HWND existing) : flags(PWIN_ATTACHED), g(context), hwnd(existing)
{
    attachProps();
}

Pwin *Pwin::attach(Pg *context, HWND existing)
{
    // Null when memory runs out. Deleting the object later leaves the window in place, because
    // PWIN_ATTACHED is set.
    return new (std::nothrow) Pwin(PWIN_ATTACH, context, existing);
}

Pwin::~Pwin()
{
    if (hwnd) {
        // Properties first: the messages DestroyWindow sends must not reach
        // an object that is half gone.
        PWINremoveProps(hwnd);
        // A context from GetDC has to be returned while its window still exists, so this comes
        // before DestroyWindow. An ownDC is not released here.
        if (dc && !ownDC) ReleaseDC(hwnd, dc);
        dc = nullptr;
        if (!(flags & PWIN_ATTACHED)) DestroyWindow(hwnd);
        hwnd = nullptr;
    }
    if (cursor && !sharedCursor) DestroyCursor(cursor);
    cursor = nullptr;
}

void Pwin::afterConstruct(int) {}

// ---- Properties -------------------------------------------------------------

// A window of a class registered here also keeps the object in its own
// extra bytes, beside a mark that says the slot is set: the dispatcher reads
// it there for every message, without asking the system for two properties.
enum { PWIN_EXTRA_OBJECT = 0, PWIN_EXTRA_MARK = sizeof(LONG_PTR), PWIN_EXTRA_BYTES = 2 * sizeof(LONG_PTR) };
static const LONG_PTR _pwinExtraMark = (LONG_PTR)0x5077696E; // "Pwin"

// Both tests are needed: a foreign class may keep its own data in its extra bytes, and a class
// with this procedure may have reserved too few. The class's procedure is read, not the window's,
// so subclassing a single window does not change the answer.
static bool _pwinHasExtra(HWND w)
{
    return GetClassLongPtrA(w, GCLP_WNDPROC) == (ULONG_PTR)Pwin::windowProc &&
           GetClassLongA(w, GCL_CBWNDEXTRA) >= PWIN_EXTRA_BYTES;
}

// On 64-bit Windows the address 0x0000000200003000 becomes the properties 0x100000002 (high) and
// 0x100003000 (low).
void PWINsetProps(HWND w, const void *object)
{
    if (!w) return;
    uint64_t a = (uint64_t)(uintptr_t)object;
    SetPropA(w, _pwinHigh, (HANDLE)(uintptr_t)((a >> 32) | _pwinPropMark));
    SetPropA(w, _pwinLow, (HANDLE)(uintptr_t)((a & 0xFFFFFFFFu) | _pwinPropMark));
    if (_pwinHasExtra(w)) {
        // The object goes in before the mark, so a mark that is set vouches for a filled slot.
        // PWINremoveProps clears them in the opposite order.
        SetWindowLongPtrA(w, PWIN_EXTRA_OBJECT, (LONG_PTR)object);
        SetWindowLongPtrA(w, PWIN_EXTRA_MARK, _pwinExtraMark);
    }
}

// A window with the extra bytes is answered from them alone; its properties are not consulted even
// when the mark is unset. Both copies must therefore be set and removed together.
void *PWINgetProps(HWND w)
{
    if (!w) return nullptr;
    if (_pwinHasExtra(w))
        return GetWindowLongPtrA(w, PWIN_EXTRA_MARK) == _pwinExtraMark
                   ? (void *)GetWindowLongPtrA(w, PWIN_EXTRA_OBJECT)
                   : nullptr;
    uint64_t hi = (uint64_t)(uintptr_t)GetPropA(w, _pwinHigh);
    uint64_t lo = (uint64_t)(uintptr_t)GetPropA(w, _pwinLow);
    if (!hi && !lo) return nullptr;
    // The masks drop the marking bit before the halves are joined: 0x100000002 and 0x100003000
    // give back 0x200003000.
    return (void *)(uintptr_t)(((hi & 0xFFFFFFFFu) << 32) | (lo & 0xFFFFFFFFu));
}

void PWINremoveProps(HWND w)
{
    if (!w) return;
    RemovePropA(w, _pwinHigh);
    RemovePropA(w, _pwinLow);
    if (_pwinHasExtra(w)) {
        SetWindowLongPtrA(w, PWIN_EXTRA_MARK, 0);
        SetWindowLongPtrA(w, PWIN_EXTRA_OBJECT, 0);
    }
}

void Pwin::attachProps()
{
    PWINsetProps(hwnd, this);
}

Pwin *Pwin::fromHwnd(HWND w)
{
    return (Pwin *)PWINgetProps(w);
}

// ---- The window procedure and the dispatcher --------------------------------

LRESULT CALLBACK Pwin::windowProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam)
{
    Pwin *self = fromHwnd(w);
    // A window of such a class that is created with some other kind of creation parameter would
    // have it read as this record, so creators must pass an MDICREATESTRUCT or null.
    if (!self && message == WM_CREATE && lParam) {
        // The creation record is an MDICREATESTRUCT whose lParam is the
        // object: the record create passes, and the one WM_MDICREATE passes.
        const CREATESTRUCTA *cs = (const CREATESTRUCTA *)lParam;
        const MDICREATESTRUCTA *rec = (const MDICREATESTRUCTA *)cs->lpCreateParams;
        if (rec) self = (Pwin *)rec->lParam;
    }
    // Messages that precede WM_CREATE, such as WM_NCCREATE, and those sent after the properties
    // are removed find no object and get the system's default handling.
    if (!self) return DefWindowProcA(w, message, wParam, lParam);
    return self->dispatch(Pmsg{w, message, wParam, lParam});
}

typedef LRESULT (Pwin::*PwinSlot)(Pmsg);
struct PwinRoute {
    UINT message;
    PwinSlot slot;
};

// Searched from the top, so a message listed twice would reach only its first slot. A new message
// needs a row here and a higher count in the assertion below.
static const PwinRoute _pwinRoutes[] = {
    {WM_CREATE, &Pwin::onCreate},           {WM_DESTROY, &Pwin::onDestroy},
    {WM_MOVE, &Pwin::onMove},               {WM_SIZE, &Pwin::onSize},
    {WM_ACTIVATE, &Pwin::onActivate},       {WM_SETFOCUS, &Pwin::onSetFocus},
    {WM_KILLFOCUS, &Pwin::onKillFocus},     {WM_ENABLE, &Pwin::onEnable},
    {WM_GETTEXT, &Pwin::onGetText},         {WM_GETTEXTLENGTH, &Pwin::onGetTextLength},
    {WM_PAINT, &Pwin::onPaint},             {WM_CLOSE, &Pwin::onClose},
    {WM_QUIT, &Pwin::onQuit},               {WM_ERASEBKGND, &Pwin::onEraseBkgnd},
    {WM_SHOWWINDOW, &Pwin::onShowWindow},   {WM_WININICHANGE, &Pwin::onWinIniChange},
    {WM_SETCURSOR, &Pwin::onSetCursor},     {WM_MOUSEACTIVATE, &Pwin::onMouseActivate},
    {WM_CHILDACTIVATE, &Pwin::onChildActivate}, {WM_GETMINMAXINFO, &Pwin::onGetMinMaxInfo},
    {WM_DRAWITEM, &Pwin::onDrawItem},       {WM_MEASUREITEM, &Pwin::onMeasureItem},
    {WM_VKEYTOITEM, &Pwin::onVKeyToItem},   {WM_CHARTOITEM, &Pwin::onCharToItem},
    {WM_COMPAREITEM, &Pwin::onCompareItem}, {WM_WINDOWPOSCHANGING, &Pwin::onWindowPosChanging},
    {WM_NCCALCSIZE, &Pwin::onNcCalcSize},   {WM_NCACTIVATE, &Pwin::onNcActivate},
    {WM_KEYDOWN, &Pwin::onKeyDown},         {WM_CHAR, &Pwin::onChar},
    {WM_INITDIALOG, &Pwin::onInitDialog},   {WM_COMMAND, &Pwin::onCommand},
    {WM_SYSCOMMAND, &Pwin::onSysCommand},   {WM_TIMER, &Pwin::onTimer},
    {WM_HSCROLL, &Pwin::onHScroll},         {WM_VSCROLL, &Pwin::onVScroll},
    {WM_INITMENU, &Pwin::onInitMenu},       {WM_INITMENUPOPUP, &Pwin::onInitMenuPopup},
    {WM_MENUSELECT, &Pwin::onMenuSelect},   {WM_MOUSEMOVE, &Pwin::onMouseMove},
    {WM_LBUTTONDOWN, &Pwin::onLButtonDown}, {WM_LBUTTONUP, &Pwin::onLButtonUp},
    {WM_LBUTTONDBLCLK, &Pwin::onLButtonDblClk}, {WM_RBUTTONDOWN, &Pwin::onRButtonDown},
    {WM_RBUTTONUP, &Pwin::onRButtonUp},     {WM_RBUTTONDBLCLK, &Pwin::onRButtonDblClk},
    {WM_PARENTNOTIFY, &Pwin::onParentNotify}, {WM_MDIACTIVATE, &Pwin::onMdiActivate},
    {WM_CLEAR, &Pwin::onClear},
};
static_assert(sizeof _pwinRoutes / sizeof _pwinRoutes[0] == 49, "one route per dispatched message");

LRESULT Pwin::dispatch(Pmsg m)
{
    // The close is posted, not sent, so it runs after this message has returned. The low four bits
    // are masked off first: 0xF063 still counts as SC_CLOSE (0xF060). onSysCommand does not get
    // this command through dispatch.
    if (m.message == WM_SYSCOMMAND && PmsgSysCommand(m) == SC_CLOSE) {
        // Closing from the system menu or Alt+F4 takes the road of every close.
        PostMessageA(m.hwnd, WM_CLOSE, 0, 0);
        return 0;
    }
    for (const PwinRoute &r : _pwinRoutes)
        if (r.message == m.message) return (this->*r.slot)(m);
    // This number is assigned at run time and cannot stand in the constant table. It is 0 when
    // registration failed, and without the first test WM_NULL, also 0, would then match.
    if (_pwinPrefMessage && m.message == _pwinPrefMessage) return onPrefMessage(m);
    return defaultProc(m);
}

LRESULT Pwin::defaultProc(Pmsg m)
{
    // Uses the handle in the record, not the member, which is still null when the first message of
    // a new window arrives.
    return DefWindowProcA(m.hwnd, m.message, m.wParam, m.lParam);
}

// ---- Message slots ------------------------------------------------------------

#define PWIN_FORWARD(name) \
    LRESULT Pwin::name(Pmsg m) { return defaultProc(m); }
// A message routed to one of these ends just like one that has no row in the table.
PWIN_FORWARD(onActivate)
PWIN_FORWARD(onChar)
PWIN_FORWARD(onCharToItem)
PWIN_FORWARD(onChildActivate)
PWIN_FORWARD(onClear)
PWIN_FORWARD(onCommand)
PWIN_FORWARD(onCompareItem)
PWIN_FORWARD(onDestroy)
PWIN_FORWARD(onDrawItem)
PWIN_FORWARD(onEnable)
PWIN_FORWARD(onEraseBkgnd)
PWIN_FORWARD(onGetMinMaxInfo)
PWIN_FORWARD(onGetText)
PWIN_FORWARD(onGetTextLength)
PWIN_FORWARD(onHScroll)
PWIN_FORWARD(onInitDialog)
PWIN_FORWARD(onInitMenu)
PWIN_FORWARD(onInitMenuPopup)
PWIN_FORWARD(onKeyDown)
PWIN_FORWARD(onKillFocus)
PWIN_FORWARD(onLButtonDblClk)
PWIN_FORWARD(onLButtonDown)
PWIN_FORWARD(onLButtonUp)
PWIN_FORWARD(onMdiActivate)
PWIN_FORWARD(onMeasureItem)
PWIN_FORWARD(onMenuSelect)
PWIN_FORWARD(onMouseMove)
PWIN_FORWARD(onMove)
PWIN_FORWARD(onPaint)
PWIN_FORWARD(onParentNotify)
PWIN_FORWARD(onQuit)
PWIN_FORWARD(onRButtonDblClk)
PWIN_FORWARD(onRButtonDown)
PWIN_FORWARD(onRButtonUp)
PWIN_FORWARD(onSetFocus)
PWIN_FORWARD(onShowWindow)
PWIN_FORWARD(onSysCommand)
PWIN_FORWARD(onTimer)
PWIN_FORWARD(onVScroll)
PWIN_FORWARD(onVKeyToItem)
PWIN_FORWARD(onWinIniChange)
PWIN_FORWARD(onWindowPosChanging)
PWIN_FORWARD(onMouseActivate)
PWIN_FORWARD(onNcActivate)
PWIN_FORWARD(onNcCalcSize)
PWIN_FORWARD(onPrefMessage)
#undef PWIN_FORWARD

LRESULT Pwin::onClose(Pmsg m)
{
    // With a callback the window stays open unless the callback itself closes it; without one
    // DefWindowProcA destroys it. No member is read after the callback returns.
    if (closeCallback) {
        closeCallback(closeData);
        return 0;
    }
    return defaultProc(m);
}

LRESULT Pwin::onCreate(Pmsg m)
{
    // Set here and not only after CreateWindowExA returns, because more messages can arrive during
    // creation and their slots need the handle. Returning 0 lets the creation go on; -1 would end
    // it.
    hwnd = m.hwnd;
    attachProps();
    return 0;
}

LRESULT Pwin::onSetCursor(Pmsg m)
{
    // The default handling would bring back the class cursor as the mouse moves, so a cursor
    // chosen with setCursor is set again here.
    if (cursor) {
        SetCursor(cursor);
        return 0;
    }
    return defaultProc(m);
}

LRESULT Pwin::onSize(Pmsg m)
{
    int kind = PmsgSizeKind(m);
    // An icon has no useful client size, and SIZE_MAXSHOW and SIZE_MAXHIDE tell of another window.
    // The last real width and height are kept.
    if (kind == SIZE_MINIMIZED || kind == SIZE_MAXSHOW || kind == SIZE_MAXHIDE) return defaultProc(m);
    setSize(PmsgSizeWidth(m), PmsgSizeHeight(m));
    return 0;
}

// Called by errorMessage before its box appears; infoMessage does not call it.
LRESULT Pwin::beforeMessageBox(const char *) { return 0; }

// ---- Geometry slots -----------------------------------------------------------

void Pwin::setSize(int32_t w, int32_t h)
{
    width = w;
    height = h;
}

void Pwin::show()
{
    // A maximized window is left alone, since SW_SHOWNORMAL would bring it back to its normal
    // size.
    if (hwnd && !IsZoomed(hwnd)) ShowWindow(hwnd, SW_SHOWNORMAL);
}

void Pwin::hide()
{
    if (hwnd) ShowWindow(hwnd, SW_HIDE);
}

void Pwin::toTop()
{
    // Changes the stacking order only: the zeros are ignored because of the flags, and activation
    // stays where it is.
    if (hwnd) SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void Pwin::toBottom()
{
    if (hwnd) SetWindowPos(hwnd, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void Pwin::move(int32_t nx, int32_t ny)
{
    // These hold the last position asked for; the base onMove stores nothing when the user drags
    // the window.
    x = nx;
    y = ny;
    SetWindowPos(hwnd, nullptr, nx, ny, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Pwin::resize(int32_t w, int32_t h)
{
    // Stored before the call because a real change of size sends WM_SIZE, and the base onSize then
    // replaces these outer measures with the client size, which is smaller when the window has a
    // frame.
    if (w > 0) width = w;
    if (h > 0) height = h;
    SetWindowPos(hwnd, nullptr, 0, 0, w, h, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Pwin::getSizeLimits(int32_t *minW, int32_t *minH, int32_t *maxW, int32_t *maxH)
{
    if (minW) *minW = 0;
    if (minH) *minH = 0;
    if (maxW) *maxW = 0;
    if (maxH) *maxH = 0;
}

// Flags are narrowed to 8 bits, so 256 would be stored as 0; pass small values such as 0 and 1.
void Pwin::setActive(int flag) { active = (uint8_t)flag; }
void Pwin::setBusy(int flag) { busy = (uint8_t)flag; }
void Pwin::setOrigin(int32_t, int32_t) {}

void Pwin::getGeometry(int32_t *ox, int32_t *oy, int32_t *ow, int32_t *oh) const
{
    // These are the stored values, with no question to the system; getClientRect asks the window
    // itself.
    if (ox) *ox = x;
    if (oy) *oy = y;
    if (ow) *ow = width;
    if (oh) *oh = height;
}

void Pwin::getClientRect(Pwin **owner, int32_t *left, int32_t *top, int32_t *right, int32_t *bottom) const
{
    // Stays all zero without a window. With one, left and top are 0 as well, since client
    // coordinates start at the corner.
    RECT r = {0, 0, 0, 0};
    if (hwnd) GetClientRect(hwnd, &r);
    if (owner) *owner = const_cast<Pwin *>(this);
    if (left) *left = r.left;
    if (top) *top = r.top;
    if (right) *right = r.right;
    if (bottom) *bottom = r.bottom;
}

// ---- Creation -------------------------------------------------------------------

static HINSTANCE _pwinProgram(const Pg *g)
{
    return g && g->programInstance ? g->programInstance : GetModuleHandleA(nullptr);
}

static HINSTANCE _pwinResources(const Pg *g)
{
    // Without a resource library, icons and cursors are looked up in the program's own module.
    return g && g->resourceInstance ? g->resourceInstance : _pwinProgram(g);
}

// The cursor of a name and whether it is a system one (never destroyed).
// Names are compared exactly; *known is false for a name outside the list.
static HCURSOR _pwinCursorByName(const Pg *g, const char *name, bool *shared, bool *known)
{
    *shared = true;
    *known = true;
    if (name && strcmp(name, "cross") == 0) {
        // The library's own cross, else the system's (shared).
        HCURSOR own = LoadCursorA(_pwinResources(g), "cross");
        *shared = own == nullptr;
        return own ? own : LoadCursor(nullptr, IDC_CROSS);
    }
    if (name && strcmp(name, "hand") == 0) {
        *shared = false;
        // Null when the resources lack it; unlike "cross", no system cursor takes its place.
        return LoadCursorA(_pwinResources(g), "HandCursor");
    }
    if (name && strcmp(name, "watch") == 0) return LoadCursor(nullptr, IDC_WAIT);
    if (name && strcmp(name, "westeast") == 0) return LoadCursor(nullptr, IDC_SIZEWE);
    *known = name && strcmp(name, "arrow") == 0;
    // A null or unlisted name also gets the arrow, but only "arrow" itself counts as known.
    return LoadCursor(nullptr, IDC_ARROW);
}

void Pwin::registerClass(Pg *g, const char *className, const char *iconName, const char *cursorName)
{
    HINSTANCE program = _pwinProgram(g);
    WNDCLASSA wc;
    if (GetClassInfoA(program, className, &wc)) return;
    // The first window of a class decides its icon and cursor.
    memset(&wc, 0, sizeof wc);
    wc.style = PWIN_CLASS_STYLE;
    wc.lpfnWndProc = Pwin::windowProc;
    // Room for the object's address and the mark, 16 bytes on 64-bit Windows. Without it
    // _pwinHasExtra fails and every message costs two property lookups.
    wc.cbWndExtra = PWIN_EXTRA_BYTES;
    wc.hInstance = program;
    wc.hIcon = iconName && *iconName ? LoadIconA(_pwinResources(g), iconName) : LoadIcon(nullptr, IDI_APPLICATION);
    bool shared, known;
    wc.hCursor = _pwinCursorByName(g, cursorName, &shared, &known);
    // A system color is given as its index plus one, so that 0 can mean no background brush.
    wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    wc.lpszClassName = className;
    // A failed registration shows in create, where CreateWindowExA then finds no class and returns
    // null.
    RegisterClassA(&wc);
}

HWND Pwin::create(const char *className, const char *title, DWORD style, const char *iconName,
                  const char *cursorNameArg)
{
    HINSTANCE program = _pwinProgram(g);
    registerClass(g, className, iconName, cursorNameArg);
    // A local record is enough: WM_CREATE is sent, and the object read from it, before
    // CreateWindowExA returns.
    MDICREATESTRUCTA rec;
    memset(&rec, 0, sizeof rec);
    rec.szClass = className;
    rec.szTitle = title;
    rec.hOwner = program;
    rec.lParam = (LPARAM)this;
    HWND parentWindow = parent ? parent->hwnd : nullptr;
    // With a parent object the window starts at 0, 0 whatever x and y hold, and the two fields are
    // not changed.
    int32_t cx = parent ? 0 : x, cy = parent ? 0 : y;
    HWND w = CreateWindowExA(0, className, title, style, cx, cy, width, height, parentWindow, nullptr, program, &rec);
    // WM_CREATE stored the handle already; a failed creation leaves 0.
    hwnd = w;
    return w;
}

// ---- Device contexts and cursors ------------------------------------------------

HDC Pwin::getDC()
{
    if (ownDC) return ownDC;
    // Fetched once and then reused, so calls do not nest: after two getDC calls a single releaseDC
    // gives the context back.
    if (!dc && hwnd) dc = GetDC(hwnd);
    return dc;
}

void Pwin::releaseDC()
{
    if (ownDC) return;
    if (dc && hwnd) ReleaseDC(hwnd, dc);
    dc = nullptr;
}

void Pwin::setCloseCallback(PwinCloseFn fn, intptr_t data)
{
    closeCallback = fn;
    closeData = data;
}

HCURSOR Pwin::setCursor(const char *name)
{
    // The same name keeps the loaded cursor and only shows it again. An unlisted name is
    // remembered as "arrow", so asking for it again does load anew.
    if (name && cursor && strcmp(name, cursorName) == 0) return SetCursor(cursor);
    // The old cursor is held until SetCursor has put the new one in place, because a cursor in use
    // must not be destroyed.
    HCURSOR old = cursor;
    bool oldShared = sharedCursor;
    bool shared, known;
    cursor = _pwinCursorByName(g, name, &shared, &known);
    sharedCursor = shared;
    if (name && known) {
        // strncpy writes no terminator when the name fills the room, so the next line adds one.
        strncpy(cursorName, name, PWIN_CURSOR_NAME_MAX);
        cursorName[PWIN_CURSOR_NAME_MAX] = '\0';
    } else {
        strcpy(cursorName, "arrow");
    }
    HCURSOR previous = SetCursor(cursor);
    // Loading the same resource again can return the same handle; destroying it would then take
    // the new cursor too.
    if (old && !oldShared && old != cursor) DestroyCursor(old);
    return previous;
}

void Pwin::startWait()
{
    if (g) g->beginWait();
}

void Pwin::endWait()
{
    if (g) g->endWait();
}

// ---- Message boxes ----------------------------------------------------------------

static const char _pwinErrorCaption[] = "Sorvanix Error";
static const char _pwinInfoCaption[] = "Sorvanix Message";

int Pwin::errorMessage(const char *text)
{
    beforeMessageBox(text);
    return OSmessageBox(hwnd, text, _pwinErrorCaption, MB_ICONEXCLAMATION);
}

int Pwin::infoMessage(const char *text)
{
    return OSmessageBox(hwnd, text, _pwinInfoCaption, MB_ICONINFORMATION);
}

// Formats a looked-up text with the caller's arguments; a text that does
// not fit them is reported and kept as it stands.
static void _pwinFormat(char *out, const char *text, int number, const FmtArg *args, int nargs)
{
    // The format is a bounded copy: a longer text is cut at ERR_TEXT_MAX characters, and a null
    // one becomes empty.
    char fmt[ERR_TEXT_MAX + 1];
    strncpy(fmt, text ? text : "", ERR_TEXT_MAX);
    fmt[ERR_TEXT_MAX] = '\0';
    int fl = 0;
    FMTformat(out, ERR_TEXT_MAX + 1, fmt, args, nargs, &fl);
    if (fl & FMT_MISFIT) ERRreportFormat(nullptr, ERR_TEXT_MISFIT, "The text of number %d does not fit its arguments", number);
}

int Pwin::_errorMessageByIdArgs(int number, const FmtArg *args, int nargs)
{
    // If the lookup stores nothing this stays null, and the box then shows an empty text.
    const char *text = nullptr;
    ERRerrorText(nullptr, number, &text, nullptr);
    char out[ERR_TEXT_MAX + 1];
    _pwinFormat(out, text, number, args, nargs);
    return errorMessage(out);
}

int Pwin::_infoMessageByIdArgs(int number, const FmtArg *args, int nargs)
{
    const char *text = nullptr;
    ERRmessageText(nullptr, number, &text, nullptr);
    char out[ERR_TEXT_MAX + 1];
    _pwinFormat(out, text, number, args, nargs);
    return infoMessage(out);
}

// ---- Clipboard --------------------------------------------------------------------

bool Pwin::readClipboard(char **text, int32_t *length, UINT format)
{
    *text = nullptr;
    *length = 0;
    // Asked before opening, so that a missing format does not keep other programs from the
    // clipboard even briefly.
    if (!hwnd || !IsClipboardFormatAvailable(format)) return false;
    if (!OpenClipboard(hwnd)) return false;
    HANDLE h = GetClipboardData(format);
    if (h) {
        // The block belongs to the clipboard: it is copied while locked and must not be freed
        // here.
        const char *p = (const char *)GlobalLock(h);
        if (p) {
            // The whole block, however large; a block without a NUL is cut at its size.
            *text = PclipCopyIn(p, GlobalSize(h), length);
            GlobalUnlock(h);
        }
    }
    // Also reached when no data came or the lock failed; until this call no other window can open
    // the clipboard.
    CloseClipboard();
    return *text != nullptr;
}

void Pwin::writeClipboard(const char *text, int32_t count)
{
    int32_t n = PclipCount(text, count);
    // With nothing to write, the clipboard keeps its present contents.
    if (n <= 0) return;
    // The extra byte is the terminator that CF_TEXT requires, already zero through GMEM_ZEROINIT:
    // 5 characters take 6 bytes. Clipboard data must be in a movable block.
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, (SIZE_T)n + 1);
    if (!h) return;
    char *p = (char *)GlobalLock(h);
    if (!p) {
        GlobalFree(h);
        return;
    }
    PclipCopyOut(p, text, n);
    GlobalUnlock(h);
    // The block is complete before the clipboard is opened, so running out of memory leaves the
    // old contents untouched.
    if (!OpenClipboard(hwnd)) {
        GlobalFree(h);
        return;
    }
    EmptyClipboard();
    // Once accepted, the block belongs to the system and must not be freed; only a refused one is
    // still ours.
    if (!SetClipboardData(CF_TEXT, h)) GlobalFree(h);
    CloseClipboard();
}
