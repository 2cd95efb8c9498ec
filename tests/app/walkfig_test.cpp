// Element scripts in the running reader, as scripts/run starts it but with a
// data folder whose full-text stylesheet puts scripts on GUIDE's title page:
// a click on the title's icon opens a figure frame, on the author's a
// reveal sub-view, on the date's a link that moves GUIDE's view, and Go Back
// brings the view back to where it was.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/sxlgoback.h"
#include "tests/support/apprun.h"
#include "tests/support/png.h"
#include "tests/support/testenv.h"
#include "tests/support/winharness.h"

namespace {

// Copies a folder with everything below it; false when something failed.
bool _copyTree(const std::string &from, const std::string &to)
{
    if (!CreateDirectoryA(to.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return false;
    WIN32_FIND_DATAA f;
    HANDLE h = FindFirstFileA(TESTjoin(from, "*").c_str(), &f);
    if (h == INVALID_HANDLE_VALUE) return false;
    bool ok = true;
    do {
        std::string name = f.cFileName;
        if (name == "." || name == "..") continue;
        std::string a = TESTjoin(from, name), b = TESTjoin(to, name);
        ok = (f.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? _copyTree(a, b) && ok
                                                             : CopyFileA(a.c_str(), b.c_str(), FALSE) && ok;
    } while (FindNextFileA(h, &f));
    FindClose(h);
    return ok;
}

void _replace(std::string *text, const std::string &what, const std::string &with)
{
    for (size_t at = text->find(what); at != std::string::npos; at = text->find(what, at + with.size()))
        text->replace(at, what.size(), with);
}

// The first descendant of a class (case-blind), or NULL.
HWND _descendant(HWND parent, const char *cls)
{
    std::vector<HWND> found = ARUNdescendants(parent, cls);
    return found.empty() ? nullptr : found.front();
}

// The pixels of a window's client area as the screen shows them.
TwinCapture _shot(HWND w)
{
    TwinCapture out;
    RECT r, c;
    POINT o = {0, 0};
    if (!GetWindowRect(w, &r) || !GetClientRect(w, &c) || !ClientToScreen(w, &o)) return out;
    std::vector<uint32_t> all = ARUNgrabWindow(w);
    int width = r.right - r.left, dx = o.x - r.left, dy = o.y - r.top;
    if (all.size() != (size_t)width * (r.bottom - r.top) || dx < 0 || dy < 0 || dx + c.right > width ||
        dy + c.bottom > r.bottom - r.top)
        return out;
    out.width = c.right, out.height = c.bottom;
    for (int y = 0; y < c.bottom; y++)
        out.pixels.insert(out.pixels.end(), all.begin() + (size_t)(dy + y) * width + dx,
                          all.begin() + (size_t)(dy + y) * width + dx + c.right);
    return out;
}

bool _same(const TwinCapture &a, const TwinCapture &b) { return a.width == b.width && a.pixels == b.pixels; }

// With WALK_DUMP naming a folder, the capture of a step is written there.
void _save(const TwinCapture &c, const std::string &name)
{
    if (getenv("WALK_DUMP"))
        TESTwritePng(std::string(getenv("WALK_DUMP")) + "\\" + name + ".png", c.width, c.height, c.pixels.data());
}

void _send(HWND w, UINT message, WPARAM wParam, LPARAM lParam)
{
    SendMessageTimeoutA(w, message, wParam, lParam, SMTO_NORMAL, 10000, nullptr);
}

// A double click, as launches an icon's script.
void _doubleClick(HWND w, POINT at)
{
    LPARAM p = MAKELPARAM(at.x, at.y);
    _send(w, WM_MOUSEMOVE, 0, p);
    _send(w, WM_LBUTTONDOWN, MK_LBUTTON, p);
    _send(w, WM_LBUTTONUP, 0, p);
    _send(w, WM_LBUTTONDBLCLK, MK_LBUTTON, p);
    _send(w, WM_LBUTTONUP, 0, p);
}

// The centres of the script icons in the view's left margin, top first: the
// runs of rows holding other than paper in the first columns.
std::vector<POINT> _icons(const TwinCapture &c, int columns)
{
    std::vector<POINT> out;
    if (c.width < columns || c.height < 1) return out;
    uint32_t paper = c.at(c.width / 2, c.height - 2);
    int start = -1, left = columns, right = -1;
    for (int y = 0; y <= c.height; y++) {
        bool ink = false;
        for (int x = 0; y < c.height && x < columns; x++)
            if (c.at(x, y) != paper) ink = true, left = std::min(left, x), right = std::max(right, x);
        if (ink && start < 0) start = y;
        if (!ink && start >= 0) {
            if (y - start >= 8) out.push_back({(left + right) / 2, (start + y) / 2});
            start = -1, left = columns, right = -1;
        }
    }
    return out;
}

std::string _children(DWORD pid)
{
    std::string out;
    for (const std::string &t : ARUNmdiChildren(pid)) out += "[" + t + "] ";
    return out;
}

// An MDI child of the reader whose title holds the text.
bool _hasChild(DWORD pid, const std::string &part)
{
    for (const std::string &t : ARUNmdiChildren(pid))
        if (t.find(part) != std::string::npos) return true;
    return false;
}

class WalkFig : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (::testing::Test::HasFailure()) ARUNscreenshot(TESTjoin(scratch, "failed.png"));
        if (running) {
            if (frame) PostMessageA(frame, WM_CLOSE, 0, 0);
            ARUNfinish(&pi, 20000);
        }
    }
    std::string scratch;
    PROCESS_INFORMATION pi = {};
    bool running = false;
    HWND frame = nullptr;
};

TEST_F(WalkFig, FigureSubViewAndLinkOpenFromGuideAndGoBackReturns)
{
    // The sample data with the stylesheet of scripts, and a picture for the figure.
    scratch = TESTscratchDir("walkfig");
    std::string data = TESTjoin(scratch, "data");
    ASSERT_TRUE(_copyTree(TESTsourcePath("sample/data"), data));
    std::string figure = TESTjoin(scratch, "walk.ppm");
    std::string ppm = "P6\n40 30\n255\n";
    for (int i = 0; i < 40 * 30; i++) ppm += std::string("\xC0\x20\x60", 3);
    ASSERT_TRUE(TESTwriteFile(figure, ppm));
    std::string sheet = TESTreadFile(TESTsourcePath("tests/app/data/walkfig.V"));
    ASSERT_NE(std::string::npos, sheet.find("@FIGURE@"));
    _replace(&sheet, "@FIGURE@", figure);
    _replace(&sheet, "@TARGET@", "300");
    ASSERT_TRUE(TESTwriteFile(TESTjoin(TESTjoin(data, "STYLES"), "fulltext.V"), sheet));
    // scripts/run's INI with DATA_DIR the copy.
    std::string ini = ARUNrunIni(scratch), text = TESTreadFile(ini);
    _replace(&text, "DATA_DIR=" + TESTsourcePath("sample/data") + "\r\n", "DATA_DIR=" + data + "\r\n");
    ASSERT_NE(std::string::npos, text.find("DATA_DIR=" + data + "\r\n"));
    ASSERT_TRUE(TESTwriteFile(ini, text));

    running = ARUNlaunch(scratch, "appsvnix.exe", "-ini " + ini + " -open GUIDE", &pi);
    ASSERT_TRUE(running) << "the reader did not start";
    DWORD pid = pi.dwProcessId;
    HWND book = nullptr, view = nullptr;
    ASSERT_TRUE(ARUNwaitUntil([&] {
        frame = ARUNtopWindow(pid, "Sorvanix");
        book = frame ? _descendant(frame, "fulltext_v") : nullptr;
        view = book ? _descendant(book, "browser") : nullptr;
        return view && IsWindowVisible(view);
    })) << "no GUIDE text view; children " << _children(pid);
    // The start-up picture goes with a click.
    ARUNwaitUntil([&] {
        HWND splash = ARUNtopWindow(pid, "");
        if (splash) PostMessageA(splash, WM_LBUTTONDOWN, MK_LBUTTON, 0);
        return splash == nullptr;
    });
    RedrawWindow(frame, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    EXPECT_TRUE(ARUNwaitSteady([&] { return _shot(view).pixels; })) << "waited for GUIDE's view to stand still";

    // The icons on the title page: the title's, the author's (its names
    // and their separators have the author's script too), the date's.
    TwinCapture page;
    std::vector<POINT> icons;
    ARUNwaitUntil([&] { return (icons = _icons(page = _shot(view), 40)).size() >= 3; });
    _save(page, "0-page");
    ASSERT_GE(icons.size(), 3u) << "the script icons are not in the view's margin";

    // The figure: a graphic frame titled by the script.
    _doubleClick(view, icons.front());
    EXPECT_TRUE(ARUNwaitUntil([&] { return _hasChild(pid, "Walk figure"); }))
        << "no figure frame; children " << _children(pid);
    HWND fig = ARUNmdiChild(pid, "Walk figure");
    if (fig) PostMessageA(fig, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_TRUE(ARUNwaitUntil([&] { return !_hasChild(pid, "Walk figure"); }));

    // The reveal: a sub-view window titled by the script.
    _doubleClick(view, icons[1]);
    EXPECT_TRUE(ARUNwaitUntil([&] { return _hasChild(pid, "Walk reveal"); }))
        << "no sub-view; children " << _children(pid);
    HWND sub = ARUNmdiChild(pid, "Walk reveal");
    if (sub) PostMessageA(sub, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_TRUE(ARUNwaitUntil([&] { return !_hasChild(pid, "Walk reveal"); }));
    _send(GetParent(book), WM_MDIACTIVATE, (WPARAM)book, 0);
    EXPECT_TRUE(ARUNwaitSteady([&] { return _shot(view).pixels; })) << "waited for GUIDE's view to stand still";
    TwinCapture unselected = _shot(view);

    // The link moves GUIDE's view; Go Back returns it to the title page (its
    // icon selected first, as the double click's first press selects it).
    LPARAM date = MAKELPARAM(icons.back().x, icons.back().y);
    _send(view, WM_LBUTTONDOWN, MK_LBUTTON, date);
    _send(view, WM_LBUTTONUP, 0, date);
    EXPECT_TRUE(ARUNwaitSteady([&] { return _shot(view).pixels; }, &unselected.pixels)) << "waited for the icon drawn selected";
    TwinCapture before;
    ARUNwaitUntil([&] { return _same(before, _shot(view)) || (before = _shot(view), false); }, 3000);
    _doubleClick(view, icons.back());
    TwinCapture moved;
    EXPECT_TRUE(ARUNwaitUntil([&] { return !_same(moved = _shot(view), before); })) << "the link left the view";
    _save(moved, "1-linked");
    PostMessageA(frame, WM_COMMAND, MAKEWPARAM(CMD_GO_BACK, 0), 0);
    TwinCapture back;
    EXPECT_TRUE(ARUNwaitUntil([&] { return _same(back = _shot(view), before); })) << "Go Back did not return";
    _save(back, "2-back");
    // Nothing went wrong on the way: no message box was shown.
    EXPECT_EQ("", TESTreadFile(TESTjoin(scratch, "boxes.log")));
}

} // namespace
