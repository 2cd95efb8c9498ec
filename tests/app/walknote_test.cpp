// A note made in the running reader, as scripts/run starts it (the sample
// collections, GUIDE open): text selected with the mouse in GUIDE's text
// view, the Note item of Create Annotation chosen, the naming dialog filled
// and typed text saved; the note listed in the manager, reopened from its
// mark and still there after the reader is started again.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/annot/dlogannot.h"
#include "app/annot/dlogannotmgr.h"
#include "app/annot/notewin.h"
#include "core/os.h"
#include "resources/sxrcmd.h"
#include "tests/support/apprun.h"
#include "tests/support/png.h"
#include "tests/support/testenv.h"
#include "tests/support/winharness.h"

namespace {

// ---- Driving the reader from outside --------------------------------------

// Closes the main window as a user would and waits for the process to end
// (ended by force after 20 s); true when it ended by itself.
bool _close(PROCESS_INFORMATION *pi, HWND frame)
{
    if (frame) PostMessageA(frame, WM_CLOSE, 0, 0);
    bool clean = WaitForSingleObject(pi->hProcess, 20000) == WAIT_OBJECT_0;
    if (!clean) {
        TerminateProcess(pi->hProcess, 99);
        WaitForSingleObject(pi->hProcess, 5000);
    }
    CloseHandle(pi->hProcess);
    CloseHandle(pi->hThread);
    return clean;
}

using WinInfo = ArunWindow;

// The visible top-level windows of a process.
std::vector<WinInfo> _topWindows(DWORD pid) { return ARUNtopWindows(pid); }

// All descendants of a window.
std::vector<WinInfo> _children(HWND parent)
{
    std::vector<WinInfo> out;
    EnumChildWindows(
        parent,
        [](HWND w, LPARAM p) -> BOOL {
            char cls[128] = "", title[256] = "";
            GetClassNameA(w, cls, sizeof cls);
            GetWindowTextA(w, title, sizeof title);
            ((std::vector<WinInfo> *)p)->push_back({w, cls, title});
            return TRUE;
        },
        (LPARAM)&out);
    return out;
}

// The pixels of a window's client area as the screen shows them (also the
// screenshot of a failure).
TwinCapture _shot(HWND w)
{
    TwinCapture screen, out;
    RECT rc;
    POINT o = {0, 0};
    if (!TWINcapture(GetDesktopWindow(), &screen) || !GetClientRect(w, &rc) || !ClientToScreen(w, &o)) return out;
    out.width = rc.right, out.height = rc.bottom;
    for (int y = 0; y < out.height; y++)
        for (int x = 0; x < out.width; x++) {
            int sx = o.x + x, sy = o.y + y;
            out.pixels.push_back(sx >= 0 && sy >= 0 && sx < screen.width && sy < screen.height ? screen.at(sx, sy) : 0);
        }
    return out;
}

// A message to a window of the reader, handled before this returns.
void _send(HWND w, UINT message, WPARAM wParam, LPARAM lParam)
{
    SendMessageTimeoutA(w, message, wParam, lParam, SMTO_NORMAL, 10000, nullptr);
}

// The reader as scripts/run starts it, and its windows.
struct Reader {
    std::string scratch;
    PROCESS_INFORMATION pi = {};
    bool running = false;
    HWND frame = nullptr, client = nullptr, book = nullptr, text = nullptr;

    bool start()
    {
        running = ARUNlaunch(scratch, "appsvnix.exe", "-ini " + ARUNrunIni(scratch) + " -open GUIDE", &pi);
        if (!running) return false;
        // The main window, its MDI client and GUIDE's book window with its text view.
        return ARUNwaitUntil([&] {
            frame = client = book = text = nullptr;
            for (const WinInfo &t : _topWindows(pi.dwProcessId))
                if (t.cls == "Svxwin") frame = t.hwnd;
            if (!frame) return false;
            for (const WinInfo &c : _children(frame)) {
                if (c.cls == "MDIClient") client = c.hwnd;
                if (c.cls == "fulltext_v" && !book) book = c.hwnd;
                if (c.cls == "browser" && book && IsChild(book, c.hwnd)) text = c.hwnd;
            }
            return client && book && text && IsWindowVisible(text);
        }) && dismissSplash();
    }
    // The start-up picture goes with a click, as a user sends it away.
    bool dismissSplash()
    {
        if (!ARUNwaitUntil([&] {
                bool shown = false;
                for (const WinInfo &t : _topWindows(pi.dwProcessId))
                    if (t.cls == "#32770" && t.title.empty()) shown = true, PostMessageA(t.hwnd, WM_LBUTTONDOWN, MK_LBUTTON, 0);
                return !shown;
            }))
            return false;
        // Drawn again where the picture was, and standing still.
        RedrawWindow(frame, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
        EXPECT_TRUE(ARUNwaitSteady([&] { return _shot(text).pixels; })) << "waited for GUIDE's view to stand still";
        return true;
    }
    bool stop()
    {
        bool clean = running && _close(&pi, frame);
        running = false;
        return clean;
    }
    // A visible top-level window of the reader with the title.
    HWND dialog(const std::string &title)
    {
        HWND found = nullptr;
        ARUNwaitUntil([&] {
            for (const WinInfo &t : _topWindows(pi.dwProcessId))
                if (t.cls == "#32770" && t.title == title) found = t.hwnd;
            return found != nullptr;
        });
        return found;
    }
    // The MDI child whose title holds the text.
    HWND child(const std::string &part, int ms = 10000)
    {
        HWND found = nullptr;
        ARUNwaitUntil(
            [&] {
                for (HWND h = FindWindowExA(client, nullptr, nullptr, nullptr); h;
                     h = FindWindowExA(client, h, nullptr, nullptr))
                    if (IsWindowVisible(h) && ARUNcontrolText(h).find(part) != std::string::npos) found = h;
                return found != nullptr;
            },
            ms);
        return found;
    }
    // The MDI child made active, as a click on its title does.
    void activate(HWND child)
    {
        _send(client, WM_MDIACTIVATE, (WPARAM)child, 0);
        EXPECT_TRUE(ARUNwaitUntil([&] { return (HWND)SendMessageA(client, WM_MDIGETACTIVE, 0, 0) == child; }))
            << "waited for the MDI child to become active, in vain";
    }
    // Posts a menu command; the caller waits for what it shows.
    void command(int id) { PostMessageA(frame, WM_COMMAND, MAKEWPARAM(id, 0), 0); }
    std::string boxes() { return TESTreadFile(TESTjoin(scratch, "boxes.log")); }
    // The reader's windows, for failure messages.
    std::string windows()
    {
        std::string out;
        for (const WinInfo &t : _topWindows(pi.dwProcessId)) out += "[" + t.cls + "] '" + t.title + "' ";
        for (HWND h = FindWindowExA(client, nullptr, nullptr, nullptr); h; h = FindWindowExA(client, h, nullptr, nullptr))
            out += "child '" + ARUNcontrolText(h) + "' ";
        return out;
    }
};

HWND _firstChildOfClass(HWND parent, const char *cls)
{
    for (const WinInfo &c : _children(parent))
        if (!lstrcmpiA(c.cls.c_str(), cls)) return c.hwnd;
    return nullptr;
}

void _click(HWND w, int x, int y, bool twice)
{
    LPARAM at = MAKELPARAM(x, y);
    _send(w, WM_MOUSEMOVE, 0, at);
    _send(w, WM_LBUTTONDOWN, MK_LBUTTON, at);
    _send(w, WM_LBUTTONUP, 0, at);
    if (twice) {
        _send(w, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
        _send(w, WM_LBUTTONUP, 0, at);
    }
}

// With WALK_DUMP naming a folder, the capture of a step is written there.
void _save(const TwinCapture &c, const std::string &name)
{
    if (getenv("WALK_DUMP")) TESTwritePng(std::string(getenv("WALK_DUMP")) + "\\" + name + ".png", c.width, c.height, c.pixels.data());
}

// A row of body text well inside the view: its y and the x of its first ink.
bool _textRow(const TwinCapture &c, int *x, int *y)
{
    std::map<uint32_t, int> counts;
    for (uint32_t p : c.pixels) counts[p]++;
    uint32_t paper = 0;
    for (const auto &k : counts)
        if (k.second > counts[paper]) paper = k.first;
    // The row of most ink among the first lines below a third of the height.
    int best = -1, bestInk = 40, start = -1;
    for (int row = c.height / 3; row < c.height * 2 / 3; row++) {
        int ink = 0;
        for (int col = 8; col < c.width - 20; col++) ink += c.at(col, row) != paper;
        if (ink > c.width / 2) return false; // something lies over the text
        if (ink > bestInk) best = row, bestInk = ink, start = start < 0 ? row : start;
        if (start >= 0 && row > start + 14) break;
    }
    if (best < 0) return false;
    for (int col = 8; col < c.width - 20; col++)
        if (c.at(col, best) != paper) return *x = col, *y = best, true;
    return false;
}

// The box around the pixels in which two captures differ (false: none).
bool _changed(const TwinCapture &a, const TwinCapture &b, RECT *box)
{
    *box = {a.width, a.height, -1, -1};
    if (a.width != b.width || a.height != b.height) return false;
    for (int y = 0; y < a.height; y++)
        for (int x = 0; x < a.width; x++)
            if (a.at(x, y) != b.at(x, y)) {
                box->left = std::min<LONG>(box->left, x), box->right = std::max<LONG>(box->right, x);
                box->top = std::min<LONG>(box->top, y), box->bottom = std::max<LONG>(box->bottom, y);
            }
    return box->right >= 0;
}

// The pixels of a box of a capture (edges included).
TwinCapture _crop(const TwinCapture &c, const RECT &box)
{
    TwinCapture out;
    out.width = box.right - box.left + 1, out.height = box.bottom - box.top + 1;
    for (int y = box.top; y <= box.bottom; y++)
        for (int x = box.left; x <= box.right; x++) out.pixels.push_back(c.at(x, y));
    return out;
}

// Where the patch shows in the capture: its centre.
bool _find(const TwinCapture &c, const TwinCapture &patch, POINT *centre)
{
    for (int y = 0; y + patch.height <= c.height; y++)
        for (int x = 0; x + patch.width <= c.width; x++) {
            bool same = true;
            for (int py = 0; same && py < patch.height; py++)
                for (int px = 0; same && px < patch.width; px++) same = c.at(x + px, y + py) == patch.at(px, py);
            if (same) return centre->x = x + patch.width / 2, centre->y = y + patch.height / 2, true;
        }
    return false;
}

class WalkNote : public ::testing::Test {
protected:
    void SetUp() override
    {
        r.scratch = TESTscratchDir("walknote");
        ASSERT_TRUE(r.start()) << "the reader did not start as scripts/run starts it; boxes: " << r.boxes();
    }
    void TearDown() override
    {
        if (r.running) r.stop();
    }
    std::string folder()
    {
        return TESTjoin(TESTjoin(TESTjoin(TESTjoin(r.scratch, "private"), "ANNOTS"), OSuserName()), "GUIDE");
    }
    Reader r;
};

enum { CMD_ADD_NOTE = CMD_ANNOT_KIND_FIRST + 3 }; // Create Annotation > Note of a book window

TEST_F(WalkNote, NoteOnGuideIsSavedListedReopenedAndKeptOverARestart)
{
    TwinCapture plain;
    int x = 0, y = 0;
    bool painted = ARUNwaitUntil([&] { return _textRow(plain = _shot(r.text), &x, &y); });
    _save(plain, "0-plain");
    ASSERT_TRUE(painted) << "no body text in GUIDE's view";
    // A double click selects the word under it.
    _click(r.text, x + 3, y, true);
    EXPECT_TRUE(ARUNwaitSteady([&] { return _shot(r.text).pixels; }, &plain.pixels)) << "waited for the selection to be drawn";
    TwinCapture selected = _shot(r.text);
    _save(selected, "1-selected");
    RECT box;

    // Create Annotation > Note: the naming dialog, filled through its controls.
    r.command(CMD_ADD_NOTE);
    HWND named = r.dialog("Create New Note");
    ASSERT_NE(nullptr, named) << "no naming dialog; boxes: " << r.boxes();
    SendMessageA(GetDlgItem(named, DLOGANNOT_NAME), WM_SETTEXT, 0, (LPARAM)"Budget");
    PostMessageA(named, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)GetDlgItem(named, IDOK));
    HWND note = r.child("Budget");
    ASSERT_NE(nullptr, note) << "no note window; boxes: " << r.boxes();
    HWND edit = _firstChildOfClass(note, "Edit");
    ASSERT_NE(nullptr, edit);
    for (char c : std::string("Line one\rtwo")) _send(edit, WM_CHAR, (WPARAM)(unsigned char)c, 1);
    PostMessageA(note, WM_COMMAND, MAKEWPARAM(CMD_SAVE, 0), 0);
    std::string file = TESTjoin(folder(), "budget.1");
    EXPECT_TRUE(ARUNwaitUntil([&] { return TESTreadFile(file) == "Line one\r\ntwo"; })) << TESTreadFile(file);
    ARUNwaitUntil([&] { return TESTreadFile(TESTjoin(folder(), "INDEX.CAT")).find("Budget") != std::string::npos; });
    EXPECT_NE(std::string::npos, TESTreadFile(TESTjoin(folder(), "INDEX.CAT")).find("Budget"));
    PostMessageA(note, WM_SYSCOMMAND, SC_CLOSE, 0);
    ASSERT_TRUE(ARUNwaitUntil([&] { return !IsWindow(note); })) << "the note window stays";

    // The mark: what changed in the view since the selection, once the note window is gone.
    TwinCapture marked;
    ASSERT_TRUE(ARUNwaitUntil([&] {
        return _changed(selected, marked = _shot(r.text), &box) && box.right - box.left < 40 && box.bottom - box.top < 40;
    })) << "no mark was drawn, or more changed than a mark";
    _save(marked, "2-marked");
    TwinCapture mark = _crop(marked, box);

    // Scrolled away, the manager lists the note and Go To brings its mark back.
    for (int i = 0; i < 4; i++) _send(r.text, WM_VSCROLL, SB_PAGEDOWN, 0);
    POINT at;
    ARUNwaitUntil([&] { return !_find(_shot(r.text), mark, &at); });
    EXPECT_FALSE(_find(_shot(r.text), mark, &at)) << "the view did not scroll away from the mark";
    r.activate(r.book);
    r.command(CMD_MANAGE_ANNOTATIONS);
    HWND manager = r.dialog("Annotations - GUIDE");
    ASSERT_NE(nullptr, manager) << "no manager; windows: " << r.windows() << " boxes: " << r.boxes();
    HWND list = GetDlgItem(manager, ANNOTMGR_LIST);
    EXPECT_EQ(1, (int)SendMessageA(list, LB_GETCOUNT, 0, 0)) << "the manager lists other than the one note";
    SendMessageA(list, LB_SETCURSEL, 0, 0);
    PostMessageA(manager, WM_COMMAND, MAKEWPARAM(ANNOTMGR_GOTO, BN_CLICKED), (LPARAM)GetDlgItem(manager, ANNOTMGR_GOTO));
    bool back = ARUNwaitUntil([&] { return _find(_shot(r.text), mark, &at); });
    _save(_shot(r.text), "3-goto");
    EXPECT_TRUE(back) << "Go To did not bring the mark into view";
    if (IsWindow(manager))
        PostMessageA(manager, WM_COMMAND, MAKEWPARAM(ANNOTMGR_CLOSE, BN_CLICKED), (LPARAM)GetDlgItem(manager, ANNOTMGR_CLOSE));
    EXPECT_TRUE(ARUNwaitUntil([&] { return !IsWindowVisible(manager); })) << "Close left the manager";
    ASSERT_TRUE(back);

    // A double click on the mark reopens the note with its text.
    ASSERT_TRUE(ARUNwaitUntil([&] { return _find(_shot(r.text), mark, &at); }));
    _click(r.text, at.x, at.y, true);
    note = r.child("Budget");
    ASSERT_NE(nullptr, note) << "the mark's double click opened no note; boxes: " << r.boxes();
    EXPECT_EQ("Line one\r\ntwo", ARUNcontrolText(_firstChildOfClass(note, "Edit")));
    PostMessageA(note, WM_SYSCOMMAND, SC_CLOSE, 0);
    ASSERT_TRUE(ARUNwaitUntil([&] { return !IsWindow(note); }));

    // Ended and started again: the note, its mark and its text are there.
    EXPECT_TRUE(r.stop()) << "the reader did not end when its window was closed";
    ASSERT_TRUE(r.start()) << "the reader did not start again; boxes: " << r.boxes();
    EXPECT_NE(std::string::npos, TESTreadFile(TESTjoin(folder(), "INDEX.CAT")).find("Budget"));
    bool shown = ARUNwaitUntil([&] { return _find(_shot(r.text), mark, &at); });
    _save(_shot(r.text), "4-restarted");
    ASSERT_TRUE(shown) << "no mark after the restart";
    _click(r.text, at.x, at.y, true);
    note = r.child("Budget");
    ASSERT_NE(nullptr, note) << "the mark opened no note after the restart; boxes: " << r.boxes();
    EXPECT_EQ("Line one\r\ntwo", ARUNcontrolText(_firstChildOfClass(note, "Edit")));
    // The one box: the question when the main window was closed (answered Yes).
    EXPECT_EQ("Sorvanix|Do you want to exit the reader?\r\n", r.boxes());
}

} // namespace
