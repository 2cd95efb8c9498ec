// Window-test harness.
#include "tests/support/winharness.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "core/os.h"
#include "tests/support/png.h"
#include "tests/support/testenv.h"
#include "winframe/pkey.h"

// ---- Windows and pumping ------------------------------------------------------------

HWND TWINmake(const std::function<HWND()> &make, int timeoutMs)
{
    // Elapsed time is an unsigned difference, so it stays right when the tick counter wraps: a
    // start of 0xFFFFFFF0 and a present 0x10 give 32 ms. The maker is tried at least once, even
    // with a timeout of 0.
    DWORD start = GetTickCount();
    for (;;) {
        HWND w = make();
        if (w) return w;
        if ((int)(GetTickCount() - start) >= timeoutMs) return nullptr;
        Sleep(100);
    }
}

void TWINpumpPending()
{
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (m.message == WM_QUIT) continue; // a test's own quit is no business of the pump
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
}

bool TWINpumpUntil(const std::function<bool()> &cond, int timeoutMs)
{
    DWORD start = GetTickCount();
    for (;;) {
        TWINpumpPending();
        // Tested after pumping and before the time check, so even a timeout of 0 handles the
        // waiting messages and looks once.
        if (cond()) return true;
        if ((int)(GetTickCount() - start) >= timeoutMs) return false;
        // Wakes early for new input but sleeps 10 ms at most, so a condition that changes without
        // a message, such as a flag set by another thread, is noticed too.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

bool TWINwaitFor(const char *what, const std::function<bool()> &cond, int timeoutMs)
{
    if (TWINpumpUntil(cond, timeoutMs)) return true;
    ADD_FAILURE() << "waited " << timeoutMs << " ms for " << what << ", in vain";
    return false;
}

void TWINpumpFor(int ms)
{
    // A condition that is never true keeps the pump running for the whole time.
    TWINpumpUntil([] { return false; }, ms);
}

void TWINshow(HWND w)
{
    ShowWindow(w, SW_SHOWNORMAL);
    SetForegroundWindow(w);
    UpdateWindow(w);
    TWINpumpUntil([w] { return IsWindowVisible(w) != 0; }, 3000);
    TWINpumpFor(50);
}

// ---- Modal guard ------------------------------------------------------------------------

static BOOL CALLBACK _twinEndModal(HWND w, LPARAM)
{
    char cls[32] = "";
    GetClassNameA(w, cls, sizeof cls);
    // Messages are posted, not sent: this runs on the watch thread, and a send would wait for the
    // very thread that is stuck. Cancel mode and Escape are meant for menus and mouse tracking,
    // and #32770, the class of standard dialogs, gets a Cancel command as well.
    PostMessageA(w, WM_CANCELMODE, 0, 0);
    PostMessageA(w, WM_KEYDOWN, VK_ESCAPE, 0);
    if (strcmp(cls, "#32770") == 0) PostMessageA(w, WM_COMMAND, IDCANCEL, 0);
    return TRUE;
}

// Must be constructed on the thread that will enter the modal loop, because the id taken here is
// the one the watch thread later aims at.
TwinModalGuard::TwinModalGuard(const char *what, int timeoutMs)
    : _what(what), _thread(GetCurrentThreadId()), _timeout(timeoutMs)
{
    _watch = std::thread([this] {
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(_timeout);
        while (!_done && std::chrono::steady_clock::now() < until) Sleep(20);
        if (_done) return;
        // Only noted here. The gtest failure is added by the destructor, on the thread that runs
        // the test.
        _fired = true;
        fprintf(stderr, "modal loop left open: %s\n", _what.c_str());
        fflush(stderr);
        EnumThreadWindows(_thread, _twinEndModal, 0);
        // Second means, for message loops that end on WM_QUIT and ignore what their windows were
        // sent.
        PostThreadMessageA(_thread, WM_QUIT, 0, 0);
        // The loop gets five more seconds to unwind. After that the process is ended with code 3,
        // so that a stuck test cannot hold up the whole run.
        auto hard = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!_done && std::chrono::steady_clock::now() < hard) Sleep(20);
        if (_done) return;
        fprintf(stderr, "modal loop did not end: %s; stopping\n", _what.c_str());
        fflush(stderr);
        TerminateProcess(GetCurrentProcess(), 3);
    });
}

TwinModalGuard::~TwinModalGuard()
{
    // The flag goes first, or the join would last until the timeout. With it set, the watch thread
    // leaves its 20 ms polling soon, and after the join _fired no longer changes.
    _done = true;
    _watch.join();
    if (_fired) {
        MSG m;
        // A WM_QUIT that no loop took would end the next message loop of this thread, so it is
        // taken out of the queue.
        while (PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
        ADD_FAILURE() << "modal loop left open: " << _what;
    }
}

// ---- Pixels -------------------------------------------------------------------------------

static bool _twinNear(uint32_t p, uint32_t want, int tol)
{
    // Each colour channel is compared by itself: with want 0x808080 and a tolerance of 2, 0x828080
    // matches and 0x838080 does not.
    for (int shift = 0; shift < 24; shift += 8) {
        int a = (int)((p >> shift) & 0xFF), b = (int)((want >> shift) & 0xFF);
        if (abs(a - b) > tol) return false;
    }
    return true;
}

int TwinCapture::count(RECT r, COLORREF colour, int tolerance) const
{
    uint32_t want = TWINrgb(colour);
    int n = 0;
    // The rectangle is clipped to the picture, so parts outside it count for nothing.
    for (int yy = r.top < 0 ? 0 : r.top; yy < r.bottom && yy < height; yy++)
        for (int xx = r.left < 0 ? 0 : r.left; xx < r.right && xx < width; xx++)
            if (_twinNear(at(xx, yy), want, tolerance)) n++;
    return n;
}

int TwinCapture::countOther(RECT r, COLORREF colour, int tolerance) const
{
    // Clipped before the area is taken, or pixels outside the picture would count as other. In a
    // 10 x 10 capture, a rectangle from -5 to 5 across and 0 to 10 down covers 50 pixels; if 20
    // match, the result is 30.
    RECT c = {r.left < 0 ? 0 : r.left, r.top < 0 ? 0 : r.top, r.right > width ? width : r.right,
              r.bottom > height ? height : r.bottom};
    int all = (c.right > c.left && c.bottom > c.top) ? (c.right - c.left) * (c.bottom - c.top) : 0;
    return all - count(c, colour, tolerance);
}

// The latest successful TWINcapture, kept for the listener below, which saves it when the test
// fails.
static TwinCapture _twinLast;

std::vector<uint32_t> TWINscrollBarPixels(HWND w, LONG object)
{
    SCROLLBARINFO sb = {};
    sb.cbSize = sizeof sb;
    RECT window;
    if (!GetScrollBarInfo(w, object, &sb) || !GetWindowRect(w, &window)) return {};
    int width = sb.rcScrollBar.right - sb.rcScrollBar.left, height = sb.rcScrollBar.bottom - sb.rcScrollBar.top;
    if (width <= 0 || height <= 0) return {};
    TwinMemory m(width, height);
    // The DC of the whole window, since a window's own scroll bars lie outside its client area.
    // Its origin is the window's top left corner, so a bar at screen x 300 in a window at 200 is
    // copied from x 100.
    HDC dc = GetWindowDC(w);
    BitBlt(m.dc, 0, 0, width, height, dc, sb.rcScrollBar.left - window.left, sb.rcScrollBar.top - window.top,
           SRCCOPY);
    ReleaseDC(w, dc);
    return m.pixels();
}

bool TWINcapture(HWND w, TwinCapture *out)
{
    RECT rc;
    // A client rectangle starts at 0, 0, so right and bottom are its size. A window without a
    // client area, such as a minimised one, fails here and leaves *out as it was.
    if (!GetClientRect(w, &rc) || rc.right <= 0 || rc.bottom <= 0) return false;
    int cw = rc.right, ch = rc.bottom;
    HDC wdc = GetDC(w);
    if (!wdc) return false;
    HDC mdc = CreateCompatibleDC(wdc);
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = cw;
    bi.bmiHeader.biHeight = -ch; // top row first
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void *bits = nullptr;
    HBITMAP bmp = CreateDIBSection(wdc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    bool ok = false;
    if (bmp && mdc) {
        HGDIOBJ old = SelectObject(mdc, bmp);
        ok = BitBlt(mdc, 0, 0, cw, ch, wdc, 0, 0, SRCCOPY) != 0;
        // GDI may hold drawing calls back in a batch, and the bits are read directly below, so the
        // copy must be finished first.
        GdiFlush();
        if (ok) {
            out->width = cw;
            out->height = ch;
            out->pixels.assign((const uint32_t *)bits, (const uint32_t *)bits + (size_t)cw * ch);
            // The top byte of a 32-bit GDI pixel carries no colour. Clearing it gives plain
            // 0x00RRGGBB values that can be compared whole.
            for (uint32_t &p : out->pixels) p &= 0xFFFFFF;
            _twinLast = *out;
        }
        // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back
        // first.
        SelectObject(mdc, old);
    }
    if (bmp) DeleteObject(bmp);
    if (mdc) DeleteDC(mdc);
    ReleaseDC(w, wdc);
    return ok;
}

bool TWINcaptureUntil(HWND w, TwinCapture *out, const std::function<bool(const TwinCapture &)> &ok, int timeoutMs)
{
    DWORD start = GetTickCount();
    for (int attempt = 0;; attempt++) {
        TWINpumpPending();
        // Every attempt repaints the whole window, so a capture does not depend on the program
        // having marked the changed part. After a timeout *out still holds the last picture that
        // could be taken.
        InvalidateRect(w, nullptr, TRUE);
        UpdateWindow(w);
        if (TWINcapture(w, out) && ok(*out)) return true;
        if ((int)(GetTickCount() - start) >= timeoutMs) return false;
        // Ten short pauses serve windows that settle quickly, and the longer ones after about 200
        // ms spare the processor.
        Sleep(attempt < 10 ? 20 : 100);
    }
}

std::string TWINscreenshotPath()
{
    const testing::TestInfo *t = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = t ? std::string(t->test_suite_name()) + "." + t->name() : "capture";
    // Names of parameterised tests contain slashes, which would read as folders: Sizes/Box.Draws/0
    // becomes Sizes_Box.Draws_0.
    for (char &c : name)
        if (c == '/') c = '_';
    std::string dir = TESTbinaryPath("tests/screenshots");
    // CreateDirectoryA makes one level only, so the parent comes first. Folders that exist already
    // make the calls fail, which does not matter here.
    CreateDirectoryA(TESTbinaryPath("tests").c_str(), nullptr);
    CreateDirectoryA(dir.c_str(), nullptr);
    return TESTjoin(dir, name + ".png");
}

namespace {
// Writes the last capture of a failed test as PNG into the build tree.
class TwinShotListener : public testing::EmptyTestEventListener {
    // Forgets the picture of the test before, so a test that fails without a capture does not save
    // another test's window.
    void OnTestStart(const testing::TestInfo &) override { _twinLast = TwinCapture(); }
    void OnTestEnd(const testing::TestInfo &info) override
    {
        if (!info.result()->Failed() || _twinLast.pixels.empty()) return;
        std::string path = TWINscreenshotPath();
        if (TESTwritePng(path, _twinLast.width, _twinLast.height, _twinLast.pixels.data()))
            printf("screenshot of the failed test: %s\n", path.c_str());
        else
            printf("screenshot could not be written: %s\n", path.c_str());
    }
};
// The initialiser runs before main, so linking this code is enough to get the listener. gtest owns
// the listener and deletes it.
const bool _twinListening = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new TwinShotListener);
    return true;
}();
} // namespace

// ---- Control state ---------------------------------------------------------------------------

std::string TWINtext(HWND w)
{
    int n = GetWindowTextLengthA(w);
    // One more than the length, for the closing zero. The reported length can be larger than the
    // text, so the string is cut at the zero afterwards.
    std::string s((size_t)n + 1, '\0');
    GetWindowTextA(w, s.data(), n + 1);
    s.resize(strlen(s.c_str()));
    return s;
}

bool TWINchecked(HWND dialog, int id)
{
    // The third, undetermined state of a check box counts as not checked.
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}

std::vector<std::string> TWINlistItems(HWND list)
{
    std::vector<std::string> items;
    char cls[32] = "";
    GetClassNameA(list, cls, sizeof cls);
    // Combo boxes and list boxes answer different messages. Whatever is not a ComboBox is asked as
    // a list box.
    bool combo = _stricmp(cls, "ComboBox") == 0;
    // An error is a negative count, so the loop does not run and the list comes back empty.
    int n = (int)SendMessageA(list, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0);
    for (int i = 0; i < n; i++) {
        int len = (int)SendMessageA(list, combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, i, 0);
        std::string s((size_t)(len > 0 ? len : 0) + 1, '\0');
        SendMessageA(list, combo ? CB_GETLBTEXT : LB_GETTEXT, i, (LPARAM)s.data());
        s.resize(strlen(s.c_str()));
        items.push_back(s);
    }
    return items;
}

LRESULT TWINlistData(HWND list, int index)
{
    char cls[32] = "";
    GetClassNameA(list, cls, sizeof cls);
    return SendMessageA(list, _stricmp(cls, "ComboBox") == 0 ? CB_GETITEMDATA : LB_GETITEMDATA, index, 0);
}

int TWINlistSelection(HWND list)
{
    char cls[32] = "";
    GetClassNameA(list, cls, sizeof cls);
    // Both kinds answer -1 when nothing is selected.
    return (int)SendMessageA(list, _stricmp(cls, "ComboBox") == 0 ? CB_GETCURSEL : LB_GETCURSEL, 0, 0);
}

std::string TWINmenuText(HMENU menu, UINT item, bool byPosition)
{
    char buf[256] = "";
    // Text beyond 255 characters is cut, and an item that is not found leaves the buffer empty.
    GetMenuStringA(menu, item, buf, sizeof buf, byPosition ? MF_BYPOSITION : MF_BYCOMMAND);
    return buf;
}

UINT TWINmenuState(HMENU menu, UINT item, bool byPosition)
{
    // A missing item gives 0xFFFFFFFF, in which every flag looks set. For an item that opens a
    // submenu, the high byte of the low word holds its item count, so callers should test single
    // flags.
    return GetMenuState(menu, item, byPosition ? MF_BYPOSITION : MF_BYCOMMAND);
}

RECT TWINrectIn(HWND w, HWND reference)
{
    RECT r = {0, 0, 0, 0};
    GetWindowRect(w, &r);
    // The rectangle is passed as two points, its corners. Without a reference window it stays in
    // screen coordinates.
    if (reference) MapWindowPoints(nullptr, reference, (POINT *)&r, 2);
    return r;
}

// ---- Message traces -----------------------------------------------------------------------------

static TwinTrace *_twinTrace;
// Hook procedures get no pointer of their own, so the running trace and its window filter live in
// statics. Only one trace may exist at a time.
static HWND _twinTraceOnly;

// Runs before the window procedure gets the message, so messages sent while handling it come later
// in the list than their cause.
static LRESULT CALLBACK _twinSentHook(int code, WPARAM wp, LPARAM lp)
{
    if (code == HC_ACTION && _twinTrace) {
        const CWPSTRUCT *c = (const CWPSTRUCT *)lp;
        if (!_twinTraceOnly || c->hwnd == _twinTraceOnly)
            _twinTrace->messages.push_back({c->hwnd, c->message, c->wParam, c->lParam, false});
    }
    return CallNextHookEx(nullptr, code, wp, lp);
}

static LRESULT CALLBACK _twinPostedHook(int code, WPARAM wp, LPARAM lp)
{
    // A program may peek at a message and leave it in the queue. Recording only its removal enters
    // it once.
    if (code == HC_ACTION && wp == PM_REMOVE && _twinTrace) {
        const MSG *m = (const MSG *)lp;
        if (!_twinTraceOnly || m->hwnd == _twinTraceOnly)
            _twinTrace->messages.push_back({m->hwnd, m->message, m->wParam, m->lParam, true});
    }
    return CallNextHookEx(nullptr, code, wp, lp);
}

TwinTrace::TwinTrace(HWND only)
{
    _twinTrace = this;
    _twinTraceOnly = only;
    _sent = SetWindowsHookExA(WH_CALLWNDPROC, _twinSentHook, nullptr, GetCurrentThreadId());
    _posted = SetWindowsHookExA(WH_GETMESSAGE, _twinPostedHook, nullptr, GetCurrentThreadId());
}

TwinTrace::~TwinTrace()
{
    if (_sent) UnhookWindowsHookEx(_sent);
    if (_posted) UnhookWindowsHookEx(_posted);
    _twinTrace = nullptr;
}

int TwinTrace::count(UINT message, HWND w) const
{
    int n = 0;
    for (const TwinMsg &m : messages)
        if (m.message == message && (!w || m.hwnd == w)) n++;
    return n;
}

// To find the next match after index i, pass i + 1. A negative start counts as 0.
int TwinTrace::find(UINT message, int from, HWND w) const
{
    for (size_t i = (size_t)(from < 0 ? 0 : from); i < messages.size(); i++)
        if (messages[i].message == message && (!w || messages[i].hwnd == w)) return (int)i;
    return -1;
}

// ---- Seams ---------------------------------------------------------------------------------------

static TwinBoxes *_twinBoxes;

static int _twinBoxHook(void *owner, const char *text, const char *caption, unsigned flags)
{
    TwinBoxes *b = _twinBoxes;
    // Every box is recorded, also when no answer is left. With answers {IDYES, IDNO} the first two
    // boxes get these in turn and the third gets otherwise.
    b->boxes.push_back({text ? text : "", caption ? caption : "", flags, (HWND)owner});
    if (b->answers.empty()) return b->otherwise;
    int a = b->answers.front();
    b->answers.erase(b->answers.begin());
    return a;
}

TwinBoxes::TwinBoxes(std::vector<int> scripted, int dflt) : answers(std::move(scripted)), otherwise(dflt)
{
    _twinBoxes = this;
    OSsetMessageBox(_twinBoxHook);
}

TwinBoxes::~TwinBoxes()
{
    // The hook is taken out before the pointer is cleared, because _twinBoxHook uses the pointer
    // without testing it.
    OSsetMessageBox(nullptr);
    _twinBoxes = nullptr;
}

static int64_t _twinNow;
static int64_t _twinClockFn(void) { return _twinNow; }

TwinClock::TwinClock(int64_t t)
{
    // The time is set before the clock is installed, so no reading can show the value of an
    // earlier clock.
    _twinNow = t;
    OSsetClock(_twinClockFn);
}
TwinClock::~TwinClock() { OSsetClock(nullptr); }
void TwinClock::set(int64_t t) { _twinNow = t; }

static bool _twinDown[256];
// Sets the high bit, which marks a held key in GetKeyState. The toggle bit is never set, and codes
// outside the table read as up.
static SHORT _twinKeyFn(int vk) { return (vk >= 0 && vk < 256 && _twinDown[vk]) ? (SHORT)0x8000 : 0; }

TwinKeys::TwinKeys()
{
    // The table is static and outlives each object, so keys left down by an earlier test are
    // released here.
    memset(_twinDown, 0, sizeof _twinDown);
    PsetKeyState(_twinKeyFn);
}
TwinKeys::~TwinKeys() { PsetKeyState(nullptr); }
void TwinKeys::press(int vk) { if (vk >= 0 && vk < 256) _twinDown[vk] = true; }
void TwinKeys::release(int vk) { if (vk >= 0 && vk < 256) _twinDown[vk] = false; }

// ---- Real input -------------------------------------------------------------------------------------

enum { TWIN_WAIT, TWIN_MOVE, TWIN_LDOWN, TWIN_LUP, TWIN_KDOWN, TWIN_KUP, TWIN_MENU, TWIN_CONTROL };

// This and the other step methods only add to the list and return the object for chaining. Nothing
// reaches the system until start() plays the steps in order.
TwinInput &TwinInput::wait(int ms) { _steps.push_back({TWIN_WAIT, ms, 0, nullptr}); return *this; }
TwinInput &TwinInput::moveTo(int x, int y) { _steps.push_back({TWIN_MOVE, x, y, nullptr}); return *this; }
TwinInput &TwinInput::leftDown() { _steps.push_back({TWIN_LDOWN, 0, 0, nullptr}); return *this; }
TwinInput &TwinInput::leftUp() { _steps.push_back({TWIN_LUP, 0, 0, nullptr}); return *this; }
TwinInput &TwinInput::click(int x, int y) { return moveTo(x, y).wait(30).leftDown().wait(30).leftUp(); }
TwinInput &TwinInput::keyDown(int vk) { _steps.push_back({TWIN_KDOWN, vk, 0, nullptr}); return *this; }
TwinInput &TwinInput::keyUp(int vk) { _steps.push_back({TWIN_KUP, vk, 0, nullptr}); return *this; }
TwinInput &TwinInput::chooseMenu(HWND window, int popupPosition, UINT command)
{
    _steps.push_back({TWIN_MENU, popupPosition, (int)command, window});
    return *this;
}
TwinInput &TwinInput::clickControl(const char *caption, int controlId)
{
    // Row -1 means the control itself is clicked; clickListRow stores a real row in the same
    // place.
    _steps.push_back({TWIN_CONTROL, controlId, -1, nullptr, caption ? caption : ""});
    return *this;
}
TwinInput &TwinInput::clickListRow(const char *caption, int listId, int row)
{
    _steps.push_back({TWIN_CONTROL, listId, row, nullptr, caption ? caption : ""});
    return *this;
}
TwinInput &TwinInput::key(int vk) { return keyDown(vk).wait(20).keyUp(vk); }
TwinInput &TwinInput::clickOn(HWND w)
{
    // The position is read when the step is added, not when it is played, so the window must
    // already be in its final place. clickControl looks its target up during play instead.
    RECT r = {0, 0, 0, 0};
    GetWindowRect(w, &r);
    return click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}
TwinInput &TwinInput::typeText(const char *text)
{
    // The virtual key codes of letters and digits equal their capital ASCII codes, so 'a' is sent
    // as 'A'. Shift is not pressed, so upper and lower case type alike; the text should hold only
    // letters, digits and spaces.
    for (const char *p = text ? text : ""; *p; p++) key(toupper((unsigned char)*p));
    return *this;
}

static void _twinSend(int kind, int a, int b)
{
    INPUT in = {};
    if (kind == TWIN_KDOWN || kind == TWIN_KUP) {
        in.type = INPUT_KEYBOARD;
        in.ki.wVk = (WORD)a;
        in.ki.dwFlags = kind == TWIN_KUP ? KEYEVENTF_KEYUP : 0;
    } else {
        in.type = INPUT_MOUSE;
        if (kind == TWIN_MOVE) {
            int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
            // Absolute mouse positions run from 0 to 65535 over the screen, whatever its size. On
            // a width of 1920, x 0 gives 0, 960 gives 32785 and 1919 gives 65535; adding half the
            // width rounds to the nearest.
            in.mi.dx = (LONG)((a * 65535LL + sw / 2) / (sw - 1));
            in.mi.dy = (LONG)((b * 65535LL + sh / 2) / (sh - 1));
            in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
        } else {
            in.mi.dwFlags = kind == TWIN_LDOWN ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP;
        }
    }
    SendInput(1, &in, sizeof in);
}

static void _twinClickAt(const RECT &r)
{
    int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
    _twinSend(TWIN_MOVE, x, y);
    // The pauses let the window's thread handle the move before the press, and the press before
    // the release.
    Sleep(30);
    _twinSend(TWIN_LDOWN, 0, 0);
    Sleep(30);
    _twinSend(TWIN_LUP, 0, 0);
}

// The menu step on the helper thread: the bar item, then (once the popup is
// up) the command's item; nothing more when either cannot be found.
static void _twinChooseMenu(HWND window, int popupPosition, UINT command)
{
    HMENU bar = GetMenu(window);
    HMENU popup = bar ? GetSubMenu(bar, popupPosition) : nullptr;
    RECT r;
    if (!popup || !GetMenuItemRect(window, bar, (UINT)popupPosition, &r)) return;
    _twinClickAt(r);
    int item = -1;
    // Looked up by command, so the caller need not know the item's place in the popup.
    for (int i = 0, n = GetMenuItemCount(popup); i < n; i++)
        if (GetMenuItemID(popup, i) == command) item = i;
    if (item < 0) return;
    for (int tries = 0; tries < 100; tries++) { // the popup opens on the main thread
        Sleep(20);
        // #32768 is the window class of menus. The rectangle is asked for again on each try, as it
        // is of use only once the popup has been laid out. The wait is about two seconds at most.
        if (FindWindowA("#32768", nullptr) && GetMenuItemRect(nullptr, popup, (UINT)item, &r) && r.bottom > r.top) {
            Sleep(50);
            _twinClickAt(r);
            break;
        }
    }
    // A grey item leaves the menu open: it is closed, so the test goes on to fail.
    for (int tries = 0; tries < 10 && FindWindowA("#32768", nullptr); tries++) {
        Sleep(50);
        // The menu has about 300 ms to close by itself before the first Escape, which could
        // otherwise reach the window behind it.
        if (tries >= 5) _twinSend(TWIN_KDOWN, VK_ESCAPE, 0), _twinSend(TWIN_KUP, VK_ESCAPE, 0);
    }
}

// The control step on the helper thread: the first visible descendant of the
// id in the visible window of the caption, waited for up to three seconds.
struct _TwinFind {
    int id;
    HWND found;
};
static BOOL CALLBACK _twinFindControl(HWND w, LPARAM p)
{
    _TwinFind *f = (_TwinFind *)p;
    if (GetDlgCtrlID(w) == f->id && IsWindowVisible(w)) {
        f->found = w;
        // Stops the enumeration, so the first match is kept.
        return FALSE;
    }
    return TRUE;
}
static void _twinClickControl(const std::string &caption, int id, int row)
{
    for (int tries = 0; tries < 150; tries++) {
        // Searched again on every try, because the dialog may open only after this step has begun.
        HWND top = FindWindowA(nullptr, caption.c_str());
        _TwinFind f = {id, nullptr};
        if (top && IsWindowVisible(top)) EnumChildWindows(top, _twinFindControl, (LPARAM)&f);
        RECT r;
        if (f.found && row < 0 && GetWindowRect(f.found, &r)) {
            Sleep(50);
            _twinClickAt(r);
            return;
        }
        // This send crosses to the window's thread and returns only when that thread handles
        // messages. The row comes in client coordinates and is mapped to the screen before the
        // click.
        if (f.found && row >= 0 && SendMessageA(f.found, LB_GETITEMRECT, (WPARAM)row, (LPARAM)&r) != LB_ERR) {
            MapWindowPoints(f.found, HWND_DESKTOP, (POINT *)&r, 2);
            Sleep(50);
            _twinClickAt(r);
            return;
        }
        Sleep(20);
    }
}

void TwinInput::start(int startDelayMs)
{
    // Cleared before the thread starts; otherwise join() could take the end of an earlier run for
    // this one.
    _ended = false;
    _thread = std::thread([this, startDelayMs] {
        // Gives the caller time to enter the modal loop that the input is meant for.
        Sleep(startDelayMs);
        for (const Step &s : _steps) {
            if (s.kind == TWIN_WAIT) Sleep(s.a);
            else if (s.kind == TWIN_MENU) _twinChooseMenu(s.window, s.a, (UINT)s.b);
            else if (s.kind == TWIN_CONTROL) _twinClickControl(s.caption, s.a, s.b);
            else _twinSend(s.kind, s.a, s.b);
        }
        _ended = true;
    });
}

void TwinInput::join()
{
    if (!_thread.joinable()) return;
    // Pumps instead of just blocking: the windows of this thread must handle the input, and the
    // helper's sends wait for it.
    TWINpumpUntil([this] { return _ended.load(); }, 20000);
    _thread.join();
}

TwinInput::~TwinInput()
{
    // Destroying a std::thread that is still joinable ends the program, so a test that leaves
    // early waits here for the remaining steps.
    if (_thread.joinable()) _thread.join();
}

// ---- Memory drawings ------------------------------------------------------------------

TwinMemory::TwinMemory(int w, int h) : width(w), height(h)
{
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    // The negative height puts the top row first, so pixel x, y is at y * width + x.
    bi.bmiHeader.biWidth = w, bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1, bi.bmiHeader.biBitCount = 32;
    dc = CreateCompatibleDC(nullptr);
    _bitmap = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, (void **)&_bits, nullptr, 0);
    _old = SelectObject(dc, _bitmap);
    // Starts with the window background colour, so pixels that a test's drawing does not touch
    // have a known value.
    HBRUSH b = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
    RECT r = {0, 0, w, h};
    FillRect(dc, &r, b);
    DeleteObject(b);
}

TwinMemory::~TwinMemory()
{
    // The first bitmap goes back before the deletes, as a selected bitmap cannot be deleted.
    SelectObject(dc, _old);
    DeleteObject(_bitmap);
    DeleteDC(dc);
}

std::vector<uint32_t> TwinMemory::pixels()
{
    GdiFlush();
    std::vector<uint32_t> p;
    // Without a bitmap the result is empty rather than a picture of blank pixels.
    if (!_bits) return p;
    p.assign(_bits, _bits + (size_t)width * height);
    for (uint32_t &x : p) x &= 0xFFFFFF;
    return p;
}
