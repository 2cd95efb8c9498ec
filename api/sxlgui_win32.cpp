// The GUI object of the win64 build is the window framework's Pg (language
// library, message loop, splash); beside it the plain main frame that serves
// until the reader's own frame exists.
#include <windows.h>

#include <cstring>
#include <new>

#include "api/sxlgui.h"
#include "app/annot/notewin.h"
#include "app/collection/bwin.h"
#include "core/os.h"
#include "winframe/notice.h"
#include "app/mainframe/appframe.h"
#include "winframe/color.h"
#include "winframe/fonts.h"
#include "winframe/frame.h"
#include "winframe/gdifonts.h"
#include "winframe/pdraw.h"
#include "winframe/pg.h"
#include "winframe/pgcache.h"
#include "winframe/statusline.h"

namespace {

const char *kFrameClass = "SvnixPlainFrame";
const char *kCaption = "Sorvanix";

// A top-level window with the title; it paints the title and the last report
// shown in its status line, and ends the message loop when it is destroyed.
class SxlPlainFrame : public SxlFrame {
public:
    // Null until the window exists and again after WM_DESTROY, so the methods called from outside
    // test it first.
    HWND hwnd = nullptr;
    // Holds at most 255 characters, longer reports being cut; while it is empty no status strip is
    // painted.
    char status[256] = "";

    ~SxlPlainFrame() override
    {
        // The back pointer is cleared first because DestroyWindow sends WM_DESTROY before it
        // returns, and the window procedure must not reach an object that is being destroyed. The
        // quit message is still posted.
        if (hwnd) {
            SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
            DestroyWindow(hwnd);
        }
    }
    // The number picks the place: 5999 and below goes to the status strip, 6000 and above opens a
    // modal box and leaves the strip as it was.
    void showError(const char *text, int number) override
    {
        if (number > 5999) {
            OSmessageBox(hwnd, text, kCaption, MB_OK | MB_ICONEXCLAMATION | MB_TASKMODAL);
            return;
        }
        snprintf(status, sizeof status, "%s", text ? text : "");
        if (hwnd) InvalidateRect(hwnd, nullptr, TRUE);
    }
    bool map() override
    {
        if (!hwnd) return false;
        ShowWindow(hwnd, SW_SHOWNORMAL);
        // Paints right away instead of waiting for the message loop to deliver WM_PAINT.
        UpdateWindow(hwnd);
        SetForegroundWindow(hwnd);
        return true;
    }
    HWND window() override { return hwnd; }

    void paint(HDC dc)
    {
        RECT r;
        GetClientRect(hwnd, &r);
        // FillRect accepts a system colour index plus one in place of a brush; the one is added so
        // that index 0 does not look like a null handle.
        FillRect(dc, &r, (HBRUSH)(COLOR_WINDOW + 1));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        char title[128];
        GetWindowTextA(hwnd, title, sizeof title);
        RECT t = r;
        DrawTextA(dc, title, -1, &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        if (status[0]) {
            RECT s = r;
            // The strip takes the lowest 24 pixels and is painted after the title, so it lies on
            // top: in a client area 440 high it runs from 416 to 440.
            s.top = s.bottom - 24;
            FillRect(dc, &s, (HBRUSH)(COLOR_BTNFACE + 1));
            s.left += 6;
            DrawTextA(dc, status, -1, &s, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        }
    }
};

LRESULT CALLBACK _SXLframeProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    // Null for messages sent while CreateWindowA is still running, since SXLGUInewPlainFrame
    // stores the pointer afterwards, and null again once the destructor has cleared it.
    SxlPlainFrame *f = (SxlPlainFrame *)GetWindowLongPtrA(hwnd, GWLP_USERDATA);
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        if (f) f->paint(dc);
        // BeginPaint and EndPaint run even without an object: they mark the area as painted, and
        // without them Windows would go on sending WM_PAINT.
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_DESTROY:
        // When the user closes the window the object lives on; forgetting the handle keeps its
        // destructor from destroying the window a second time.
        if (f) f->hwnd = nullptr;
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

} // namespace

SxlGui *SXLGUInew(const char *instanceName, const char *className, HINSTANCE instance, HINSTANCE previous,
                  const char *commandLine, int show, int flag)
{
    Pg *pg = new Pg(instanceName, className, instance, previous, commandLine, show, flag);
    // A Pg without a device context is given up here, so the caller gets null rather than an
    // object that cannot draw.
    if (!pg->dc) { // no display to draw on
        delete pg;
        return nullptr;
    }
    return pg;
}

void SXLGUIdestroy(SxlGui *gui) { delete gui; }

void SXLGUIsetDataDir(SxlGui *gui, const char *dataDir)
{
    if (gui && dataDir) gui->setDataDir(dataDir);
}

void SXLGUIprocessPending(SxlGui *gui)
{
    if (gui) gui->processPending();
}

void SXLGUIhideSplash(SxlGui *gui)
{
    if (gui) gui->hideSplash();
}

int SXLGUImessageLoop(SxlGui *gui) { return gui ? gui->messageLoop() : 0; }

namespace {

// Registers a window class of the API's own once; false when it cannot be.
bool _SXLregisterClass(HINSTANCE inst, const char *name, WNDPROC proc, LPCSTR cursor, int background)
{
    WNDCLASSA wc = {};
    // A class already registered under this name is taken as it is; the procedure, cursor and
    // background passed this time are then ignored.
    if (GetClassInfoA(inst, name, &wc)) return true;
    wc.lpfnWndProc = proc;
    wc.hInstance = inst;
    wc.lpszClassName = name;
    wc.hCursor = LoadCursor(nullptr, cursor);
    // The same index-plus-one form of a brush as in painting; the inner cast widens the int to
    // pointer size first.
    wc.hbrBackground = (HBRUSH)(INT_PTR)(background + 1);
    return RegisterClassA(&wc) != 0;
}

} // namespace

SxlFrame *SXLGUInewPlainFrame(SxlGui *gui, const char *title)
{
    HINSTANCE inst = gui ? gui->programInstance : GetModuleHandleA(nullptr);
    if (!_SXLregisterClass(inst, kFrameClass, _SXLframeProc, IDC_ARROW, COLOR_WINDOW)) return nullptr;
    SxlPlainFrame *f = new SxlPlainFrame;
    f->hwnd = CreateWindowA(kFrameClass, title ? title : kCaption, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                            CW_USEDEFAULT, 640, 480, nullptr, nullptr, inst, nullptr);
    // The destructor finds a null handle here and so destroys no window.
    if (!f->hwnd) {
        delete f;
        return nullptr;
    }
    // From here on the window procedure finds its object; this has to happen before the window is
    // shown, or painting would find none.
    SetWindowLongPtrA(f->hwnd, GWLP_USERDATA, (LONG_PTR)f);
    if (gui) gui->setFrameWindows(f->hwnd, nullptr);
    return f;
}

// ---- Progress notices ------------------------------------------------------------

struct SxlProgress {
    // Owned by the progress object and deleted in SXLGUIcloseProgress.
    PnoticeBox *box;
    // May be null, in which case an answer from the user is dropped.
    SxlCancelFn cancel;
    intptr_t data;
};

namespace {

int _SXLprogressAnswer(NoticeResult *result, intptr_t data)
{
    SxlProgress *p = (SxlProgress *)data;
    // Only code 2 counts as cancelling. The progress object is not freed here: that stays with the
    // caller, through SXLGUIcloseProgress.
    if (result && result->code == 2 && p->cancel) p->cancel(p->data);
    return 0;
}

} // namespace

SxlProgress *SXLGUIshowProgress(SxlGui *gui, const char *caption, const char *text, SxlCancelFn cancel,
                                intptr_t data)
{
    if (!gui) return nullptr;
    // Made before its box because the box is shown with this pointer as callback data; the box is
    // filled in on the next line.
    SxlProgress *p = new SxlProgress{nullptr, cancel, data};
    p->box = new PnoticeBox(gui, 0, caption, 32, 2, nullptr);
    p->box->setText(text);
    p->box->show(_SXLprogressAnswer, (intptr_t)p);
    return p;
}

void SXLGUIcloseProgress(SxlProgress *p)
{
    if (!p) return;
    // The box is closed and deleted before the progress object, as its callback data points to
    // that object.
    p->box->closeCancel();
    delete p->box;
    delete p;
}

// ---- Progress notices without buttons --------------------------------------------
// A caption over one line of text, centred on the owner; painted at once, as
// the work it announces keeps the message loop from running.

namespace {

const char *const kNoticeClass = "SvnixNotice";
enum { NOTICE_MARGIN = 16, NOTICE_MIN_WIDTH = 240 };

} // namespace

void *SXLGUIopenNoticeWindow(SxlGui *gui, HWND owner, const char *caption, const char *text)
{
    if (!gui) return nullptr;
    HINSTANCE inst = GetModuleHandleA(nullptr);
    if (!_SXLregisterClass(inst, kNoticeClass, DefWindowProcA, IDC_WAIT, COLOR_BTNFACE)) return nullptr;
    // The screen's device context serves only for measuring. The text is measured in the font the
    // label gets later, and the former font is selected again before the context is released.
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SIZE size = {0, 0};
    GetTextExtentPoint32A(dc, text ? text : "", text ? (int)strlen(text) : 0, &size);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    // A margin on both sides of the text: 300 by 13 pixels gives a client area of 332 by 45. A
    // text 100 wide would give 132, which the next line raises to 240.
    RECT r = {0, 0, size.cx + 2 * NOTICE_MARGIN, size.cy + 2 * NOTICE_MARGIN};
    if (r.right < NOTICE_MIN_WIDTH) r.right = NOTICE_MIN_WIDTH;
    DWORD style = WS_POPUP | WS_CAPTION | WS_BORDER;
    // Grows the client area to the full window with its caption. Left and top can turn negative,
    // so the size has to be taken as a difference and not from right and bottom alone.
    AdjustWindowRect(&r, style, FALSE);
    int32_t w = r.right - r.left, h = r.bottom - r.top;
    // Without an owner the notice is centred on the primary screen.
    RECT over = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (owner) GetWindowRect(owner, &over);
    // Centring adds half the spare space to the owner's edge: for an owner from 100 to 900 and a
    // width of 300, left is 100 + (800 - 300) / 2 = 350. A notice wider than its owner sticks out
    // equally on both sides.
    HWND box = CreateWindowExA(WS_EX_TOPMOST, kNoticeClass, caption ? caption : "", style,
                               over.left + (over.right - over.left - w) / 2, over.top + (over.bottom - over.top - h) / 2,
                               w, h, owner, nullptr, inst, nullptr);
    if (!box) return nullptr;
    RECT client;
    GetClientRect(box, &client);
    // Spans the whole client width and lets SS_CENTER place the text, so a notice widened to the
    // minimum still looks centred. If the label cannot be made, the empty box is shown all the
    // same.
    HWND label = CreateWindowA("static", text ? text : "", WS_CHILD | WS_VISIBLE | SS_CENTER, 0,
                               (client.bottom - size.cy) / 2, client.right, size.cy, box, nullptr, inst, nullptr);
    // A static control otherwise draws in the system font, which would not match the measured
    // size. No redraw is asked for, as the box is not visible yet.
    if (label) SendMessageA(label, WM_SETFONT, (WPARAM)GetStockObject(DEFAULT_GUI_FONT), 0);
    // Shown without activation, so the keyboard focus stays where it was.
    ShowWindow(box, SW_SHOWNOACTIVATE);
    RedrawWindow(box, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    return box;
}

void SXLGUIcloseNoticeWindow(void *window)
{
    // An owned window is destroyed together with its owner, so the handle may be dead by the time
    // the caller closes the notice.
    if (window && IsWindow((HWND)window)) DestroyWindow((HWND)window);
}

// ---- The error-log window ----------------------------------------------------------
// A note window named "log", read-only, whose close reaches the API.

namespace {

class WinLogWindow : public SxlLogWindow {
public:
    // Owned: deleting this wrapper deletes the note window too.
    Notewin *note;
    NotewinLog log;
    SxlLogEventFn events;
    intptr_t data;
    WinLogWindow(Notewin *n, SxlLogEventFn fn, intptr_t d) : note(n), log(n), events(fn), data(d)
    {
        // This is the value _event casts back to the wrapper; it can only be set here, because the
        // note is built before the wrapper exists.
        note->callbackData = (intptr_t)this;
    }
    ~WinLogWindow() override { delete note; }
    static void _event(Notewin *, int event, intptr_t self, intptr_t)
    {
        WinLogWindow *w = (WinLogWindow *)self;
        // The log has nothing to save; only its close goes on.
        if (w && w->events && event == NOTEWIN_EVENT_CLOSING) w->events(w->data, SXL_LOG_EV_CLOSE, 0);
    }
    void insertText(const char *text) override { log.insertText(text); }
    bool loadFile(const char *path) override
    {
        bool read = note->loadFile(path);
        // The caret at the end, where the next report goes.
        if (note->edit) SendMessageA(note->edit, EM_SETSEL, (WPARAM)-1, -1);
        return read;
    }
    void show() override { note->show(); }
    void toTop() override { note->toTop(); }
};

} // namespace

SxlLogWindow *SXLGUInewLogWindow(SxlGui *gui, SxlFrame *frame, const char *title, SxlLogEventFn fn, intptr_t data)
{
    // A frame that yields no MdiFrame cannot hold the log, and the caller gets null.
    MdiFrame *mdi = gui && frame ? frame->mdiFrame() : nullptr;
    if (!mdi) return nullptr;
    Notewin *n = new (std::nothrow) Notewin(gui, mdi, "log", "", WinLogWindow::_event);
    if (!n) return nullptr;
    // The nothrow test above covers only the allocation; a window that could not be built shows in
    // its status or in a missing handle.
    if (n->status || !n->hwnd) {
        delete n;
        return nullptr;
    }
    n->setTitle(title ? title : "");
    WinLogWindow *w = new (std::nothrow) WinLogWindow(n, fn, data);
    // The wrapper takes over the note; only when there is no wrapper does the note have to be
    // deleted here.
    if (!w) delete n;
    return w;
}

// ---- The main frame ------------------------------------------------------------------
// The reader's own frame (menu, button bar, status line, settings store,
// Preferences and About): its events go to the API's handler unchanged, the
// codes being the same.

namespace {

// One main frame per program (one context at a time).
struct SxlFrameLink {
    SxlFrameEventFn fn;
    intptr_t data;
} _frameLink = {nullptr, 0};

void _SXLappFrameEvent(AppFrame *frame, intptr_t, int16_t code, intptr_t value)
{
    // The handler gets the API's frame, held in main, and its data from the link, since the frame
    // was created with 0 as its own data.
    if (_frameLink.fn) _frameLink.fn(frame->main, _frameLink.data, code, value);
}

// The collection window as the API sees it: the window with the API's
// event procedure.
class SxlBwin : public Bwin {
public:
    // Null until construction is over, so relay drops events raised while the base class is still
    // building the window.
    SxlCollEventFn apiFn = nullptr;
    intptr_t apiData = 0;
    using Bwin::Bwin;
    // The cast down holds because relay is passed only to the constructor of an SxlBwin.
    static void relay(Bwin *w, int16_t type, intptr_t a1, intptr_t a2, intptr_t a3)
    {
        SxlBwin *b = static_cast<SxlBwin *>(w);
        if (b->apiFn) b->apiFn(reinterpret_cast<SxlCollWin *>(b), b->apiData, type, a1, a2, a3);
    }
};

// SxlCollWin serves purely as an opaque name. The pointer must come from an SxlBwin pointer, as
// SXLGUInewCollectionWindow returns it, and null stays null.
SxlBwin *_SXLbwin(SxlCollWin *w) { return reinterpret_cast<SxlBwin *>(w); }

} // namespace

SxlFrame *SXLGUInewMainFrame(SxlGui *gui, const char *, uint32_t mode, SxlFrameEventFn fn, intptr_t data)
{
    if (!gui) return nullptr;
    // Set before the frame is made so that events raised during its creation already reach the
    // handler. A second call redirects the events of an earlier frame as well.
    _frameLink = {fn, data};
    return APPFRAMEnewMain(gui, _SXLappFrameEvent, 0, (mode & SXL_FRAME_SPLASH) ? APPFRAME_SPLASH : 0);
}

SxlCollWin *SXLGUInewCollectionWindow(SxlGui *gui, void *context, SxlFrame *frame, const char *className,
                                      const char *title, SxlCollEventFn fn, intptr_t data, const char *collections,
                                      int *status)
{
    int dummy;
    if (!status) status = &dummy;
    // The frame may itself be an MdiFrame; if it is not, APPFRAMEof is asked for the one that
    // belongs to it.
    MdiFrame *mdi = dynamic_cast<MdiFrame *>(frame);
    if (!mdi) mdi = APPFRAMEof(frame);
    if (!gui || !mdi) {
        *status = 2;
        return nullptr;
    }
    SxlBwin *w = new (std::nothrow) SxlBwin(context, gui, mdi, className, title, SxlBwin::relay, data);
    if (!w) {
        *status = 4;
        return nullptr;
    }
    // Filled in after the constructor has returned; from here on relay passes events to the API.
    w->apiFn = fn;
    w->apiData = data;
    *status = w->status;
    // The layout is restored only in a window that was built without error, and its result then
    // becomes the status. Whatever is not 0 deletes the window, so the caller gets either a window
    // and 0, or null and a code: 2 for no GUI or frame, 4 for no memory, otherwise the window's
    // own.
    if (!*status) *status = w->restoreLayout(collections);
    if (*status) {
        delete w;
        return nullptr;
    }
    return reinterpret_cast<SxlCollWin *>(w);
}

void SXLGUIdestroyCollectionWindow(SxlCollWin *w) { delete _SXLbwin(w); }

void SXLGUIshowCollectionWindow(SxlCollWin *w, int how)
{
    SxlBwin *b = _SXLbwin(w);
    if (!b) return;
    // Whatever is neither hide nor show raises the window.
    if (how == SXL_COLLWIN_HIDE) b->hide();
    else if (how == SXL_COLLWIN_SHOW) b->show();
    else b->toTop();
}

HWND SXLGUIcollectionWindowHandle(SxlCollWin *w) { return w ? _SXLbwin(w)->hwnd : nullptr; }

const char *SXLGUIcollectionBookTitle(SxlCollWin *w, const char *name)
{
    return w ? _SXLbwin(w)->bookTitle(name) : name;
}

void SXLGUIsetCollectionCloser(SxlCollWin *w, void (*fn)(intptr_t), intptr_t data)
{
    if (w) _SXLbwin(w)->setCloseCallback(fn, data);
}

const char *SXLGUIlookupText(SxlGui *gui, int number, bool cache)
{
    return gui ? PGCACHElookupText(gui, number, cache) : nullptr;
}
void SXLGUIbeginWait(SxlGui *gui)
{
    if (gui) gui->beginWait();
}
void SXLGUIendWait(SxlGui *gui)
{
    if (gui) gui->endWait();
}
void SXLGUIbeep(SxlGui *gui, int32_t count)
{
    if (gui) gui->beep(count);
}
void SXLGUIshowSplash(SxlGui *gui, int32_t seconds)
{
    if (gui) gui->showSplash(seconds);
}
HINSTANCE SXLGUIinstance(SxlGui *gui) { return gui ? gui->programInstance : nullptr; }
// The horizontal resolution only; 0 without a GUI, as in the headless build.
double SXLGUIpixelsPerPoint(SxlGui *gui) { return gui ? gui->pixelsPerPointX : 0; }

// Posts to the queue of the calling thread, so it has to run on the thread of the message loop,
// which ends when it reaches the message.
void SXLGUIquit(SxlGui *, int code) { PostQuitMessage(code); }

void *SXLGUInewFontTable(SxlGui *gui)
{
    if (!gui || !gui->dc) return nullptr;
    PgdiFontHost *host = new (std::nothrow) PgdiFontHost(gui);
    // The data directory is handed over as it is at this moment, so SXLGUIsetDataDir has to come
    // earlier to count.
    Pfonts *fonts = host ? new (std::nothrow) Pfonts(host, false, gui->dataDir) : nullptr;
    // Covers both failures: with no host this deletes null, with no table it frees the host that
    // nobody took over.
    if (!fonts) delete host;
    return fonts;
}

void *SXLGUInewColorTable(SxlGui *gui)
{
    return gui ? PdrawNewColors(gui) : nullptr;
}

void SXLGUIdeleteColorTable(void *colors)
{
    // The cast back gives delete the real type; through a void pointer no destructor would run.
    delete (Pcolors *)colors;
}

void SXLGUIdeleteFontTable(void *table)
{
    Pfonts *fonts = (Pfonts *)table;
    if (!fonts) return;
    // The host is fetched while the table still exists, since nothing else keeps it, and deleted
    // after the table that uses it.
    PfontHost *host = fonts->host();
    delete fonts;
    delete host;
}
