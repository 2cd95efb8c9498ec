// Window-test harness (win64 under Wine): makes windows once Wine's desktop
// is up, pumps messages until a condition holds, guards modal loops, reads
// back pixels, control state and message traces, scripts message boxes, the
// clock and key state, drives real input from a helper thread, and leaves a
// PNG of the last capture in the build tree when a test fails.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// ---- Windows and pumping ------------------------------------------------------

// Calls make until it gives a window (the first windows of a fresh Wine
// session can come before its desktop is ready); NULL after timeoutMs.
HWND TWINmake(const std::function<HWND()> &make, int timeoutMs = 10000);
// Dispatches every queued message once.
void TWINpumpPending();
// Pumps messages until cond() holds (true) or timeoutMs passes (false).
bool TWINpumpUntil(const std::function<bool()> &cond, int timeoutMs = 5000);
// Pumps messages until cond() holds, within the harness's time limit; when it
// does not, the running test fails with what it waited for. cond()'s answer.
bool TWINwaitFor(const char *what, const std::function<bool()> &cond, int timeoutMs = 5000);
// Pumps messages for ms milliseconds: only for a test that shows something
// does NOT happen within a time; anything else waits for its state.
void TWINpumpFor(int ms);
// Shows a window, brings it to the front and pumps until it is visible.
void TWINshow(HWND w);

// A modal loop that a test enters (a dialog, a menu, a drag) must end by
// itself. The guard, made before the loop is entered, ends it after
// timeoutMs (WM_CANCELMODE and Esc to the thread's windows, then WM_QUIT)
// and marks the test failed; a loop that still does not end after a further
// 5 s stops the program with a failure instead of letting it hang.
class TwinModalGuard {
public:
    explicit TwinModalGuard(const char *what, int timeoutMs = 8000);
    ~TwinModalGuard();
    bool fired() const { return _fired; }

private:
    std::string _what;
    DWORD _thread;
    int _timeout;
    std::atomic<bool> _done{false};
    std::atomic<bool> _fired{false};
    std::thread _watch;
};

// ---- Pixels ---------------------------------------------------------------------

// A client area copied into a 32-bit DIB: pixels 0x00RRGGBB, top row first.
struct TwinCapture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(int x, int y) const { return pixels[(size_t)y * width + x] & 0xFFFFFF; }
    // Pixels of the rectangle (clipped) within tolerance of the colour in each channel.
    int count(RECT r, COLORREF colour, int tolerance = 0) const;
    // Pixels of the rectangle that are not within tolerance of the colour.
    int countOther(RECT r, COLORREF colour, int tolerance = 0) const;
};
// Copies the client area of w; false when it cannot. The capture becomes
// the one written as PNG if the running test fails.
bool TWINcapture(HWND w, TwinCapture *out);
// Repaints and captures until ok(capture) holds or timeoutMs passes (the X
// server exposes windows in its own time); the last capture either way.
bool TWINcaptureUntil(HWND w, TwinCapture *out, const std::function<bool(const TwinCapture &)> &ok,
                      int timeoutMs = 5000);
// The pixels of a scroll bar of w (OBJID_VSCROLL, OBJID_HSCROLL) as the
// screen holds them, top row first; none when w has no such bar.
std::vector<uint32_t> TWINscrollBarPixels(HWND w, LONG object);
// 0x00RRGGBB of a COLORREF, as captures hold them.
inline uint32_t TWINrgb(COLORREF c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }
// Where the PNG of a failed test goes: build tree, tests/screenshots/<suite>.<test>.png.
std::string TWINscreenshotPath();

// A 32-bit top-down DIB selected into a memory context and filled with the
// window colour: the drawing a view makes off the screen, to compare with a
// capture of its window.
class TwinMemory {
public:
    TwinMemory(int width, int height);
    ~TwinMemory();
    TwinMemory(const TwinMemory &) = delete;
    TwinMemory &operator=(const TwinMemory &) = delete;
    // The pixels as a capture holds them (0x00RRGGBB, top row first).
    std::vector<uint32_t> pixels();
    int width, height;
    HDC dc = nullptr;

private:
    HBITMAP _bitmap = nullptr;
    HGDIOBJ _old = nullptr;
    uint32_t *_bits = nullptr;
};

// ---- Control state ----------------------------------------------------------------

std::string TWINtext(HWND w);
bool TWINchecked(HWND dialog, int id);
std::vector<std::string> TWINlistItems(HWND list);
LRESULT TWINlistData(HWND list, int index);
int TWINlistSelection(HWND list);
// A menu item's text and MF_* state by command id (byPosition false) or position.
std::string TWINmenuText(HMENU menu, UINT item, bool byPosition = false);
UINT TWINmenuState(HMENU menu, UINT item, bool byPosition = false);
// A window's rectangle in the client coordinates of another (NULL: the screen).
RECT TWINrectIn(HWND w, HWND reference);

// ---- Message traces -----------------------------------------------------------------

struct TwinMsg {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool posted; // taken from the queue (else sent)
};
// Records the messages sent to and taken from the queue by the windows of
// this thread while it lives (optionally only those of one window).
class TwinTrace {
public:
    explicit TwinTrace(HWND only = nullptr);
    ~TwinTrace();
    std::vector<TwinMsg> messages;
    int count(UINT message, HWND w = nullptr) const;
    // Index of the first record of message (after index from), -1 when none.
    int find(UINT message, int from = 0, HWND w = nullptr) const;
    void clear() { messages.clear(); }

private:
    HHOOK _sent, _posted;
};

// ---- Seams: message boxes, clock, keys ---------------------------------------------

struct TwinBox {
    std::string text, caption;
    unsigned flags;
    HWND owner;
};
// Answers message boxes from a list (then with the default answer) and records
// each one; the system's boxes come back when it goes.
class TwinBoxes {
public:
    explicit TwinBoxes(std::vector<int> answers = {}, int otherwise = IDOK);
    ~TwinBoxes();
    std::vector<TwinBox> boxes;
    std::vector<int> answers;
    int otherwise;
};

// The clock of OStime stands at a time the test sets.
class TwinClock {
public:
    explicit TwinClock(int64_t t);
    ~TwinClock();
    void set(int64_t t);
};

// Keys that PkeyState reports down; the real key state comes back when it goes.
class TwinKeys {
public:
    TwinKeys();
    ~TwinKeys();
    void press(int vk);
    void release(int vk);
};

// ---- Real input ---------------------------------------------------------------------

// A script of real input (SendInput) run on a helper thread, so it can drive
// the modal loops the main thread sits in. Coordinates are screen pixels.
class TwinInput {
public:
    TwinInput &wait(int ms);
    TwinInput &moveTo(int x, int y);
    TwinInput &leftDown();
    TwinInput &leftUp();
    TwinInput &click(int x, int y);
    TwinInput &key(int vk);        // down and up
    // Clicks the middle of a window (where it is when the script is written).
    TwinInput &clickOn(HWND w);
    // Types letters, digits and blanks as their keys (letters come lower-case).
    TwinInput &typeText(const char *text);
    TwinInput &keyDown(int vk);
    TwinInput &keyUp(int vk);
    // Clicks the menu bar item at a position of the window's menu, waits for
    // its popup and clicks the item of the command in it (both found when the
    // step runs, so the popup is placed where the system put it).
    TwinInput &chooseMenu(HWND window, int popupPosition, UINT command);
    // Waits for a visible top-level window of the caption (made meanwhile, a
    // modal dialog for instance) and clicks the visible control of the id
    // inside it, or the row of a list box control.
    TwinInput &clickControl(const char *caption, int controlId);
    TwinInput &clickListRow(const char *caption, int listId, int row);
    // Starts the script; the thread begins after startDelayMs.
    void start(int startDelayMs = 100);
    // Waits for the script to end (pumping this thread's messages meanwhile).
    void join();
    ~TwinInput();

private:
    struct Step {
        int kind, a, b;
        HWND window;
        std::string caption;
    };
    std::vector<Step> _steps;
    std::thread _thread;
    std::atomic<bool> _ended{false};
};
