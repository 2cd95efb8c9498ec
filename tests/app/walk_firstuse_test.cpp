// The reader as a new user meets it (scripts/run's INI, GUIDE opened), driven
// from outside with real input: the first click on a window in the
// background acts; the status line speaks of the window in front and its
// date pane is whole; book windows carry the book's name; the About box
// names the program and its version; caption buttons are drawn with their
// glyphs; the start-up picture is gone when the reader says it is ready; a
// book that does not exist is reported; the section list of the Export
// dialog takes clicks and the export writes the chosen section; the TOC's
// current entry is drawn as a list's selection; the annotation manager names
// the section of each annotation.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "app/annot/dlogsect.h"
#include "core/os.h"
#include "resources/sxrcmd.h"
#include "tests/support/apprun.h"
#include "tests/support/testenv.h"
#include "tests/support/winharness.h"

namespace {

enum { CMD_ADD_NOTE = CMD_ANNOT_KIND_FIRST + 3 }; // Create Annotation > Note of a book window

// The whole screen as the user sees it.
TwinCapture _screen()
{
    TwinCapture c;
    TWINcapture(GetDesktopWindow(), &c);
    return c;
}

// Dark pixels (text) in a rectangle of the screen.
int _ink(const TwinCapture &c, RECT r)
{
    int n = 0;
    for (int y = std::max<LONG>(r.top, 0); y < std::min<LONG>(r.bottom, c.height); y++)
        for (int x = std::max<LONG>(r.left, 0); x < std::min<LONG>(r.right, c.width); x++) {
            uint32_t p = c.at(x, y);
            n += ((p >> 16) & 0xFF) < 96 && ((p >> 8) & 0xFF) < 96 && (p & 0xFF) < 96;
        }
    return n;
}

// A window's client area in screen coordinates.
RECT _clientOnScreen(HWND w)
{
    RECT r = {};
    GetClientRect(w, &r);
    MapWindowPoints(w, nullptr, (POINT *)&r, 2);
    return r;
}

// Real keys: each virtual key pressed and let go, with ctrl held when asked.
void _keys(std::vector<int> keys, bool ctrl = false)
{
    TwinInput in;
    if (ctrl) in.keyDown(VK_CONTROL);
    for (int k : keys) in.key(k).wait(50);
    if (ctrl) in.keyUp(VK_CONTROL);
    in.start();
    in.join();
}

// A real click (or double click) at a point of the screen.
void _click(POINT at, bool twice = false)
{
    TwinInput in;
    in.moveTo(at.x, at.y).wait(50).click(at.x, at.y);
    if (twice) in.wait(50).click(at.x, at.y);
    in.start();
    in.join();
}

// The reader's dialog of that caption, once it shows.
HWND _dialog(DWORD pid, const std::string &title, DWORD ms = 10000)
{
    HWND found = nullptr;
    ARUNwaitUntil(
        [&] {
            for (const ArunWindow &t : ARUNtopWindows(pid))
                if (t.cls == "#32770" && t.title == title) found = t.hwnd;
            return found != nullptr;
        },
        ms);
    return found;
}

// The section list a dialog shows (the visible TOC pane lent to it), or NULL.
HWND _sectionList(HWND dialog)
{
    HWND pane = nullptr;
    for (HWND w : ARUNdescendants(dialog, "toc"))
        if (IsWindowVisible(w)) pane = w;
    return pane;
}

// The active MDI child of the reader.
HWND _activeChild(HWND frame)
{
    std::vector<HWND> clients = ARUNdescendants(frame, "MDIClient");
    return clients.empty() ? nullptr : (HWND)SendMessageA(clients[0], WM_MDIGETACTIVE, 0, 0);
}

// A text with each run of white space one blank, none at either end.
std::string _words(const std::string &text)
{
    std::string out;
    for (char c : text) {
        bool blank = c == ' ' || c == '\r' || c == '\n' || c == '\t';
        if (!blank)
            out += c;
        else if (!out.empty() && out.back() != ' ')
            out += ' ';
    }
    if (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// The words of the element headed by that title in bookdump's print of a
// sample book: its text lines joined, with line ends and element bounds as
// blanks.
std::string _sectionText(const std::string &book, const std::string &heading)
{
    std::string dump = ARUNoutput("\"" + TESTbinaryPath("tools/bookdump/bookdump.exe") + "\" \"" +
                                  TESTsourcePath("build/native/sample/data/BOOKS/" + book) + "\"");
    std::vector<std::string> lines;
    for (size_t at = 0; at < dump.size();) {
        size_t end = dump.find('\n', at);
        std::string l = dump.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (!l.empty() && l.back() == '\r') l.pop_back();
        lines.push_back(l);
        at = end == std::string::npos ? dump.size() : end + 1;
    }
    std::string text;
    for (size_t i = 2; i < lines.size(); i++) {
        if (lines[i] != "-" + heading || lines[i - 1] != "(HEADING") continue;
        // The element opened before the heading, to its end.
        const std::string &start = lines[i - 2];
        if (start.empty() || start[0] != '(') return "";
        int depth = 0;
        for (size_t k = i - 2; k < lines.size(); k++) {
            const std::string &l = lines[k];
            if (l.empty()) continue;
            if (l[0] == '(') depth++;
            if (l[0] == ')' && --depth == 0) break;
            if (l[0] == '(' || l[0] == ')') text += ' '; // elements part words
            if (l[0] != '-') continue;
            for (size_t c = 1; c < l.size(); c++) {
                if (l[c] == '\\' && c + 1 < l.size() && l[c + 1] == 'n') {
                    text += ' ';
                    c++;
                } else if (l[c] == '\\' && c + 1 < l.size() && l[c + 1] == '\\') {
                    text += '\\';
                    c++;
                } else {
                    text += l[c];
                }
            }
        }
        return _words(text);
    }
    return "";
}

class WalkFirstUse : public ::testing::Test {
protected:
    // The reader with GUIDE in front; false when it did not come up.
    bool start(const std::string &name, const std::string &book = "GUIDE")
    {
        if (!reader.start(name, book)) return false;
        if (book.empty()) return true;
        // The book window, by its class (its title is what a test checks).
        bool shown = ARUNwaitUntil([&] {
            std::vector<HWND> books = ARUNdescendants(reader.frame, "fulltext_v");
            return (guide = books.empty() ? nullptr : books[0]) != nullptr;
        });
        if (!shown) fprintf(stderr, "Failed start: no book window; boxes: %s\n", reader.boxes().c_str());
        return shown;
    }
    // Pane 1 of the status line on the screen (the help text's place).
    RECT helpPane()
    {
        RECT c = _clientOnScreen(reader.frame);
        return {c.left + 12, c.bottom - 17, c.left + (c.right - c.left) / 2, c.bottom - 4};
    }
    // A note named by the keys (its window titled "Note: " and the title) on
    // the first word of body text below the middle of the text view (v, on
    // the screen), its window closed again: "" when done, else what failed.
    std::string noteOnAWord(RECT v, std::vector<int> keys, const std::string &title)
    {
        TwinCapture s = _screen();
        POINT word = {-1, -1};
        for (int y = (v.top + v.bottom) / 2; y < v.bottom - 20 && word.x < 0; y++) {
            if (_ink(s, {v.left + 8, y, v.right - 20, y + 1}) < 30) continue;
            for (int x = v.left + 8; x < v.right - 20; x++)
                if (_ink(s, {x, y, x + 1, y + 1})) {
                    word = {x + 3, y};
                    break;
                }
        }
        if (word.x < 0) return "no body text: " + reader.shot(title + "-text.png");
        _click(word, true);
        reader.command(CMD_ADD_NOTE);
        if (!_dialog(reader.pi.dwProcessId, "Create New Note")) return "no naming dialog; boxes: " + reader.boxes();
        keys.push_back(VK_RETURN);
        _keys(keys);
        HWND note = nullptr;
        if (!ARUNwaitUntil([&] { return (note = ARUNmdiChild(reader.pi.dwProcessId, "Note: " + title)) != nullptr; }))
            return "no note window: " + reader.children() + " boxes: " + reader.boxes();
        PostMessageA(note, WM_SYSCOMMAND, SC_CLOSE, 0);
        if (!ARUNwaitUntil([&] { return !IsWindow(note); })) return "the note window stays";
        return "";
    }
    ArunReader reader;
    HWND guide = nullptr;
};

// ---- The start -----------------------------------------------------------------------

TEST_F(WalkFirstUse, TheStartUpPictureIsGoneWhenTheReaderIsReady)
{
    ASSERT_TRUE(start("firstuse-splash")) << reader.children() << " boxes: " << reader.boxes();
    // At the ready file no caption-less box lies over the book.
    for (const ArunWindow &t : ARUNtopWindows(reader.pi.dwProcessId))
        EXPECT_FALSE(t.cls == "#32770" && t.title.empty()) << "the splash box is still up when ready";
    EXPECT_EQ("", reader.boxes());
}

TEST_F(WalkFirstUse, ABookThatDoesNotExistIsReported)
{
    ASSERT_TRUE(reader.start("firstuse-nosuch", "NOSUCH")) << "the reader did not start";
    EXPECT_TRUE(ARUNwaitUntil([&] { return !reader.boxes().empty(); }, 5000)) << reader.children();
    EXPECT_EQ("Sorvanix|The book NOSUCH cannot be opened.\r\n", reader.boxes());
    for (const std::string &t : ARUNmdiChildren(reader.pi.dwProcessId)) EXPECT_EQ(0u, t.find("Collection")) << t;
}

// ---- Titles --------------------------------------------------------------------------

TEST_F(WalkFirstUse, BookWindowsAreTitledByTheirBookAndView)
{
    ASSERT_TRUE(start("firstuse-titles")) << reader.children();
    EXPECT_EQ(1u, ARUNcount(ARUNmdiChildren(reader.pi.dwProcessId), "GUIDE - fulltext")) << reader.children();
    // A second book opened from the collection window, by a double click on its row.
    _keys({VK_F6}, true); // the next window: the collection window
    HWND collection = ARUNmdiChild(reader.pi.dwProcessId, "Collection");
    ASSERT_NE(nullptr, collection) << reader.children();
    ASSERT_TRUE(ARUNwaitUntil([&] { return _activeChild(reader.frame) == collection; }, 5000)) << reader.children();
    HWND books = nullptr;
    for (HWND l : ARUNdescendants(collection, "ListBox"))
        if (!(GetWindowLongA(l, GWL_STYLE) & LBS_EXTENDEDSEL)) books = l;
    ASSERT_NE(nullptr, books);
    RECT row = {};
    SendMessageA(books, LB_GETITEMRECT, 0, (LPARAM)&row); // "Example LinuxDoc Document"
    POINT at = {row.left + 20, (row.top + row.bottom) / 2};
    ClientToScreen(books, &at);
    _click(at, true);
    EXPECT_TRUE(ARUNwaitUntil([&] {
        return ARUNcount(ARUNmdiChildren(reader.pi.dwProcessId), "Example LinuxDoc Document - fulltext") == 1;
    })) << reader.children() << " boxes: " << reader.boxes();
    EXPECT_EQ(0u, ARUNcount(ARUNmdiChildren(reader.pi.dwProcessId), "fulltext")) << reader.children();
}

// ---- The status line -----------------------------------------------------------------

TEST_F(WalkFirstUse, TheStatusLineSpeaksOfTheWindowInFront)
{
    ASSERT_TRUE(start("firstuse-status")) << reader.children();
    // GUIDE in front: no collection's book count under it.
    EXPECT_TRUE(ARUNwaitUntil([&] { return _ink(_screen(), helpPane()) == 0; }, 3000))
        << "pane 1 holds text with the book window in front: " << reader.shot("status-book.png");
    HWND collection = ARUNmdiChild(reader.pi.dwProcessId, "Collection");
    ASSERT_NE(nullptr, collection);
    _keys({VK_F6}, true);
    ASSERT_TRUE(ARUNwaitUntil([&] { return _activeChild(reader.frame) == collection; }, 5000)) << reader.children();
    EXPECT_TRUE(ARUNwaitUntil([&] { return _ink(_screen(), helpPane()) > 20; }, 3000))
        << "no book count with the collection window in front";
    _keys({VK_F6}, true);
    ASSERT_TRUE(ARUNwaitUntil([&] { return _activeChild(reader.frame) == guide; }, 5000)) << reader.children();
    EXPECT_TRUE(ARUNwaitUntil([&] { return _ink(_screen(), helpPane()) == 0; }, 3000))
        << "the collection's text stays with GUIDE in front: " << reader.shot("status-back.png");
}

TEST_F(WalkFirstUse, TheDatePaneLiesWithinTheFrame)
{
    ASSERT_TRUE(start("firstuse-date")) << reader.children();
    // The last pane's sunken box ends inside the client area: its light
    // right edge is there, a few pixels from the frame's edge.
    RECT c = _clientOnScreen(reader.frame);
    TwinCapture s;
    bool whole = ARUNwaitUntil([&] {
        s = _screen();
        int y = c.bottom - 10;
        for (int x = c.right - 1; x > c.right - 8; x--) {
            uint32_t p = s.at(x, y);
            if (p == 0xFFFFFF) return true; // the bevel's highlight
        }
        return false;
    }, 5000);
    EXPECT_TRUE(whole) << "the date pane runs out of the frame: " << reader.shot("date.png");
}

// ---- The first click -----------------------------------------------------------------

TEST_F(WalkFirstUse, TheFirstClickOnABookWindowInTheBackgroundActs)
{
    ASSERT_TRUE(start("firstuse-click")) << reader.children();
    reader.command(CMD_NEW_JOURNAL);
    HWND journal = nullptr;
    ASSERT_TRUE(ARUNwaitUntil([&] { return (journal = ARUNmdiChild(reader.pi.dwProcessId, "Journal")) != nullptr; }))
        << reader.children();
    reader.command(CMD_TILE);
    ASSERT_TRUE(ARUNwaitUntil([&] { return _activeChild(reader.frame) == journal && !IsZoomed(guide); }, 5000))
        << reader.children();
    HWND toc = nullptr;
    for (HWND w : ARUNdescendants(guide, "toc"))
        if (IsWindowVisible(w)) toc = w;
    ASSERT_NE(nullptr, toc) << "no TOC pane";
    // Still: the tiled windows have painted.
    RECT tr = _clientOnScreen(toc);
    TwinCapture before = _screen();
    ARUNwaitUntil([&] {
        TwinCapture now = _screen();
        bool same = now.pixels == before.pixels && tr.right > tr.left;
        before = now;
        return same;
    }, 5000);
    // A click on the TOC's fourth entry ("Installation", below Introduction's two).
    RECT place = _clientOnScreen(toc);
    POINT at = {place.left + 60, place.top + 7 + 3 * 14};
    _click(at);
    EXPECT_TRUE(ARUNwaitUntil([&] { return _activeChild(reader.frame) == guide; }, 5000)) << "the click did not activate";
    // The entry is selected: the highlight stands in the TOC where it did not.
    RECT t = _clientOnScreen(toc);
    uint32_t highlight = TWINrgb(GetSysColor(COLOR_HIGHLIGHT));
    auto marked = [&](const TwinCapture &c) {
        int n = 0;
        for (int y = t.top; y < t.bottom; y++)
            for (int x = t.left; x < t.right; x++) n += c.at(x, y) == highlight;
        return n;
    };
    int was = marked(before);
    bool moved = ARUNwaitUntil([&] { return marked(_screen()) > was + 200; }, 5000);
    EXPECT_TRUE(moved) << "the first click only activated the window (no entry selected): " << reader.shot("click.png");
}

// ---- The About box ---------------------------------------------------------------------

TEST_F(WalkFirstUse, TheAboutBoxNamesTheProgramAndItsVersion)
{
    ASSERT_TRUE(start("firstuse-about")) << reader.children();
    // Help, About from the keyboard: Alt, H, A.
    TwinInput in;
    in.keyDown(VK_MENU).key('H').keyUp(VK_MENU).wait(300).key('A');
    in.start();
    in.join();
    HWND about = _dialog(reader.pi.dwProcessId, "About Sorvanix");
    ASSERT_NE(nullptr, about) << "no About box named for the program: " << reader.shot("about.png");
    // Four lines of the sunken panel below the picture: the last, the version,
    // holds text (the box grew by a line for it).
    RECT ok = {};
    GetWindowRect(GetDlgItem(about, IDOK), &ok);
    RECT client = _clientOnScreen(about);
    // Runs of inked rows in the panel above the OK button: its text lines.
    auto lineCount = [&] {
        TwinCapture s = _screen();
        std::vector<int> rows;
        for (int y = client.top; y < ok.top - 4; y++) rows.push_back(_ink(s, {client.left + 8, y, client.right - 8, y + 1}));
        int n = 0;
        bool inLine = false;
        for (size_t i = rows.size() > 90 ? rows.size() - 90 : 0; i < rows.size(); i++) {
            if (rows[i] > 0 && !inLine) n++, inLine = true;
            else if (rows[i] == 0) inLine = false;
        }
        return n;
    };
    int lines = 0;
    ARUNwaitUntil([&] { return (lines = lineCount()) >= 4; }, 5000);
    EXPECT_GE(lines, 4) << "the panel shows fewer than four lines: " << reader.shot("about-lines.png");
    PostMessageA(about, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(ARUNwaitUntil([&] { return !IsWindow(about); }, 5000));
}

// ---- Caption buttons -----------------------------------------------------------------

TEST_F(WalkFirstUse, CaptionButtonsShowTheirGlyphs)
{
    ASSERT_TRUE(start("firstuse-caption")) << reader.children();
    // The book window restored (Ctrl+F5), its caption's close button: the
    // cross of the system's symbol font is symmetric left to right, a
    // letter standing in for it is not.
    _keys({VK_F5}, true);
    ASSERT_TRUE(ARUNwaitUntil([&] { return !IsZoomed(guide); }, 5000)) << "the book window stays maximized";
    RECT w = {};
    GetWindowRect(guide, &w);
    int frame = GetSystemMetrics(SM_CXFRAME), caption = GetSystemMetrics(SM_CYCAPTION);
    int size = GetSystemMetrics(SM_CXSIZE);
    // The close button: the caption's last button-wide strip, with its
    // border lines (rows and columns dark all along) left out.
    RECT band = {w.right - frame - size - 2, w.top + frame, w.right - frame, w.top + frame + caption};
    int ink = 0, asymmetric = 0;
    TwinCapture s;
    ARUNwaitUntil([&] {
        s = _screen();
        ink = asymmetric = 0;
        auto dark = [&](int x, int y) { return _ink(s, {x, y, x + 1, y + 1}) > 0; };
        std::vector<bool> lineRow(band.bottom - band.top), lineCol(band.right - band.left);
        for (int y = band.top; y < band.bottom; y++) {
            int n = 0;
            for (int x = band.left; x < band.right; x++) n += dark(x, y);
            lineRow[y - band.top] = n > (band.right - band.left) / 2;
        }
        for (int x = band.left; x < band.right; x++) {
            int n = 0;
            for (int y = band.top; y < band.bottom; y++) n += dark(x, y);
            lineCol[x - band.left] = n > (band.bottom - band.top) / 2;
        }
        RECT box = {band.right, band.bottom, band.left, band.top};
        for (int y = band.top; y < band.bottom; y++)
            for (int x = band.left; x < band.right; x++)
                if (!lineRow[y - band.top] && !lineCol[x - band.left] && dark(x, y))
                    box = {std::min<LONG>(box.left, x), std::min<LONG>(box.top, y), std::max<LONG>(box.right, x),
                           std::max<LONG>(box.bottom, y)};
        // The glyph and its mirror image about its middle.
        for (int y = box.top; y <= box.bottom; y++)
            for (int x = box.left; x <= box.right; x++) {
                int m = box.left + box.right - x;
                bool on = dark(x, y);
                ink += on;
                asymmetric += on != dark(m, y);
            }
        return ink > 10;
    }, 5000);
    EXPECT_GT(ink, 10) << "no glyph on the close button: " << reader.shot("caption.png");
    EXPECT_LE(asymmetric, ink / 5) << "the close button shows a letter, not the cross: " << reader.shot("caption.png");
    // The font itself is there for every program of the prefix.
    HDC dc = GetDC(nullptr);
    HFONT f = CreateFontA(16, 0, 0, 0, FW_NORMAL, 0, 0, 0, SYMBOL_CHARSET, 0, 0, 0, 0, "Marlett");
    HGDIOBJ old = SelectObject(dc, f);
    char face[64] = "";
    GetTextFaceA(dc, sizeof face, face);
    SelectObject(dc, old);
    DeleteObject(f);
    ReleaseDC(nullptr, dc);
    EXPECT_STREQ("Marlett", face);
}

// ---- The section dialogs ----------------------------------------------------------------

TEST_F(WalkFirstUse, TheExportDialogsSectionListTakesClicks)
{
    ASSERT_TRUE(start("firstuse-export")) << reader.children();
    reader.command(CMD_EXPORT);
    HWND dialog = _dialog(reader.pi.dwProcessId, "Export to File");
    ASSERT_NE(nullptr, dialog) << reader.children() << " boxes: " << reader.boxes();
    // The lent TOC lies over frame 101.
    RECT frame = {};
    GetWindowRect(GetDlgItem(dialog, DLOGSECT_FRAME), &frame);
    HWND pane = nullptr;
    for (HWND h = GetWindow(dialog, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
        RECT r = {};
        GetWindowRect(h, &r);
        if (h != GetDlgItem(dialog, DLOGSECT_FRAME) && IsWindowVisible(h) && r.left >= frame.left &&
            r.right <= frame.right && r.top >= frame.top && r.bottom <= frame.bottom && r.bottom - r.top > 40)
            pane = h;
    }
    ASSERT_NE(nullptr, pane) << "no section list in the dialog";
    RECT p = _clientOnScreen(pane);
    // A click on the second entry ("What's the DTD ?") chooses a section:
    // OK then ends the dialog without asking for one.
    _click({p.left + 70, p.top + 7 + 14});
    // The format list opened with a click, "Content" chosen by its letter.
    HWND formats = GetDlgItem(dialog, DLOGSECT_FORMATS);
    RECT fr = _clientOnScreen(formats);
    _click({fr.left + 10, (fr.top + fr.bottom) / 2});
    ASSERT_TRUE(ARUNwaitUntil([&] { return SendMessageA(formats, CB_GETDROPPEDSTATE, 0, 0) != 0; }, 3000))
        << "the format list does not open: " << reader.shot("export-formats.png");
    _keys({'C', VK_RETURN});
    ASSERT_TRUE(ARUNwaitUntil([&] { return SendMessageA(formats, CB_GETDROPPEDSTATE, 0, 0) == 0; }, 3000));
    char chosen[64] = "";
    SendMessageA(formats, WM_GETTEXT, sizeof chosen, (LPARAM)chosen);
    ASSERT_STREQ("Content", chosen);
    std::string file = TESTjoin(reader.scratch, "dtd.txt");
    // The file name typed, then Enter.
    HWND edit = GetDlgItem(dialog, DLOGSECT_FILE);
    RECT e = _clientOnScreen(edit);
    _click({e.left + 10, (e.top + e.bottom) / 2});
    TwinInput in;
    for (char ch : file) {
        SHORT vk = VkKeyScanA(ch);
        if (vk & 0x100) in.keyDown(VK_SHIFT);
        in.key(vk & 0xFF);
        if (vk & 0x100) in.keyUp(VK_SHIFT);
    }
    in.start();
    in.join();
    EXPECT_EQ(file, ARUNcontrolText(edit)) << "the typed name";
    TwinInput enter;
    enter.key(VK_RETURN);
    enter.start();
    enter.join();
    ASSERT_TRUE(ARUNwaitUntil([&] { return !IsWindow(dialog); }, 5000))
        << "the dialog stays; boxes: " << reader.boxes() << " " << reader.shot("export.png");
    EXPECT_EQ(std::string::npos, reader.boxes().find("Please select sections")) << reader.boxes();
    // The file holds the section's text as the book has it, and no box
    // said it could not be written.
    ARUNwaitUntil([&] { return GetFileAttributesA(file.c_str()) != INVALID_FILE_ATTRIBUTES || !reader.boxes().empty(); },
                  5000);
    EXPECT_EQ("", reader.boxes());
    std::string expected = _sectionText("GUIDE", "What's the DTD ?");
    ASSERT_GT(expected.size(), 200u) << "bookdump gives no text for the section";
    std::string written = TESTreadFile(file);
    EXPECT_EQ(expected, _words(written));
    EXPECT_EQ(0u, written.find("What's the DTD ?")) << written;
    EXPECT_EQ(written.size() - 2, written.find("\r\n")) << "one line for the one section: " << written;
}

// A double click on a title in the Export dialog's section list chooses it
// once (its first press), as a click does: its title is exported.
TEST_F(WalkFirstUse, ADoubleClickInTheExportDialogsSectionListChoosesTheSection)
{
    ASSERT_TRUE(start("firstuse-export-double")) << reader.children();
    reader.command(CMD_EXPORT);
    HWND dialog = _dialog(reader.pi.dwProcessId, "Export to File");
    ASSERT_NE(nullptr, dialog) << reader.children() << " boxes: " << reader.boxes();
    HWND pane = _sectionList(dialog);
    ASSERT_NE(nullptr, pane) << "no section list in the dialog";
    RECT p = _clientOnScreen(pane);
    _click({p.left + 70, p.top + 7 + 14}, true); // "What's the DTD ?"
    std::string file = TESTjoin(reader.scratch, "title.txt");
    HWND edit = GetDlgItem(dialog, DLOGSECT_FILE);
    RECT e = _clientOnScreen(edit);
    _click({e.left + 10, (e.top + e.bottom) / 2});
    TwinInput in;
    for (char ch : file) {
        SHORT vk = VkKeyScanA(ch);
        if (vk & 0x100) in.keyDown(VK_SHIFT);
        in.key(vk & 0xFF);
        if (vk & 0x100) in.keyUp(VK_SHIFT);
    }
    in.key(VK_RETURN);
    in.start();
    in.join();
    ASSERT_TRUE(ARUNwaitUntil([&] { return !IsWindow(dialog); }, 5000))
        << "the dialog stays; boxes: " << reader.boxes() << " " << reader.shot("export-double.png");
    ARUNwaitUntil([&] { return GetFileAttributesA(file.c_str()) != INVALID_FILE_ATTRIBUTES || !reader.boxes().empty(); },
                  5000);
    EXPECT_EQ("", reader.boxes());
    EXPECT_EQ("What's the DTD ?\r\n", TESTreadFile(file));
}

// ---- Hit counts ------------------------------------------------------------------------

TEST_F(WalkFirstUse, TocHitCountsAreWholeBesideTheirBoxes)
{
    ASSERT_TRUE(start("firstuse-hits")) << reader.children();
    HWND toc = nullptr, find = nullptr;
    for (HWND w : ARUNdescendants(guide, "toc"))
        if (IsWindowVisible(w)) toc = w;
    for (HWND e : ARUNdescendants(guide, "Edit"))
        if (IsWindowVisible(e)) find = e;
    ASSERT_NE(nullptr, toc);
    ASSERT_NE(nullptr, find) << "no Find field";
    RECT t = _clientOnScreen(toc);
    // The first entry's row ("Introduction") before and after a search.
    RECT row = {t.left, t.top + 2, t.left + 29, t.top + 14};
    int before = _ink(_screen(), row);
    RECT f = _clientOnScreen(find);
    _click({f.left + 10, (f.top + f.bottom) / 2});
    _keys({'D', 'T', 'D', VK_RETURN});
    // "Introduction" holds 20 hits: both digits stand left of its box, none
    // cut at the window's edge.
    TwinCapture s;
    bool shown = ARUNwaitUntil([&] { return _ink(s = _screen(), row) > before + 10; }, 10000);
    EXPECT_TRUE(shown) << "no hit count beside Introduction: " << reader.shot("hits.png") << " boxes: " << reader.boxes();
    int leftmost = -1;
    for (int x = t.left; x < row.right && leftmost < 0; x++)
        if (_ink(s, {x, row.top, x + 1, row.bottom}) > 0) leftmost = x - t.left;
    EXPECT_GT(leftmost, 1) << "the count runs into the window's edge: " << reader.shot("hits-cut.png");
    // Between the count and the entry's box a few blank columns: the widest
    // blank run from the count's first ink to the box's last.
    int blank = 0, widest = 0, lastInk = -1;
    for (int x = t.left + std::max(leftmost, 0); x < t.left + 42; x++) {
        if (_ink(s, {x, row.top, x + 1, row.bottom}) > 0) {
            if (lastInk >= 0) widest = std::max(widest, blank);
            blank = 0, lastInk = x;
        } else {
            blank++;
        }
    }
    EXPECT_GE(widest, 3) << "the count touches the entry's box: " << reader.shot("hits-touch.png");
}

// ---- Exit ----------------------------------------------------------------------------

TEST_F(WalkFirstUse, ExitEndsTheReaderPromptly)
{
    ASSERT_TRUE(start("firstuse-exit")) << reader.children();
    // Alt+F4: the exit question (answered Yes from the box log), then the reader goes.
    TwinInput in;
    in.keyDown(VK_MENU).key(VK_F4).keyUp(VK_MENU);
    in.start();
    in.join();
    bool ended = WaitForSingleObject(reader.pi.hProcess, 1500) == WAIT_OBJECT_0;
    EXPECT_TRUE(ended) << "the reader still runs 1.5 s after Yes; boxes: " << reader.boxes();
    EXPECT_EQ("Sorvanix|Do you want to exit the reader?\r\n", reader.boxes());
}

// Widths of texts in the dialogs' face (8-point MS Sans Serif, as the
// templates name it).
class DialogFace {
public:
    DialogFace()
    {
        dc = GetDC(nullptr);
        font = CreateFontA(-MulDiv(8, GetDeviceCaps(dc, LOGPIXELSY), 72), 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET,
                           0, 0, 0, 0, "MS Sans Serif");
        old = SelectObject(dc, font);
    }
    ~DialogFace()
    {
        SelectObject(dc, old);
        DeleteObject(font);
        ReleaseDC(nullptr, dc);
    }
    int width(const char *text)
    {
        SIZE z = {};
        GetTextExtentPoint32A(dc, text, (int)strlen(text), &z);
        return (int)z.cx;
    }

private:
    HDC dc;
    HFONT font;
    HGDIOBJ old;
};

// ---- Preferences ---------------------------------------------------------------------

TEST_F(WalkFirstUse, PreferencesLabelsAreWhole)
{
    ASSERT_TRUE(start("firstuse-prefs")) << reader.children();
    reader.command(CMD_PREFERENCES);
    HWND prefs = _dialog(reader.pi.dwProcessId, "Sorvanix Preferences");
    ASSERT_NE(nullptr, prefs) << reader.children();
    HWND list = GetDlgItem(prefs, 101);
    ASSERT_NE(nullptr, list);
    // Texts measured in the dialogs' face: the category list holds the
    // longest group name, and the Collection page's radio buttons theirs.
    DialogFace face;
    auto width = [&](const char *text) { return face.width(text); };
    RECT l = {};
    GetClientRect(list, &l);
    EXPECT_GE(l.right, width("Collection Window") + 8) << "the category list cuts its names: " << reader.shot("prefs.png");
    // The third category, clicked: the Collection Window page.
    RECT row = {};
    SendMessageA(list, LB_GETITEMRECT, 2, (LPARAM)&row);
    POINT at = {(row.left + row.right) / 2, (row.top + row.bottom) / 2};
    ClientToScreen(list, &at);
    _click(at);
    HWND vertical = nullptr;
    ASSERT_TRUE(ARUNwaitUntil([&] {
        for (HWND b : ARUNdescendants(prefs, "Button"))
            if (IsWindowVisible(b) && ARUNcontrolText(b) == "Vertical") vertical = b;
        return vertical != nullptr;
    }, 5000)) << "no Collection Window page: " << reader.shot("prefs-page.png");
    RECT v = {};
    GetClientRect(vertical, &v);
    EXPECT_GE(v.right, width("Vertical") + GetSystemMetrics(SM_CXMENUCHECK) + 6)
        << "the radio button cuts its text: " << reader.shot("prefs-page.png");
    PostMessageA(prefs, WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(ARUNwaitUntil([&] { return !IsWindow(prefs); }, 5000));
}

// ---- Annotation marks ------------------------------------------------------------------

TEST_F(WalkFirstUse, ANotesMarkIsTheNotePicture)
{
    ASSERT_TRUE(start("firstuse-mark")) << reader.children();
    std::vector<HWND> texts = ARUNdescendants(guide, "browser");
    ASSERT_FALSE(texts.empty());
    RECT v = _clientOnScreen(texts[0]);
    // A word of body text, double-clicked: the selection the note goes on.
    ASSERT_EQ("", noteOnAWord(v, {'M', 'A', 'R', 'K'}, "mark"));
    // The mark in the view: the yellow sheet of the note picture, not the
    // grey stand-in of a picture that is missing.
    int yellow = 0, grey = 0;
    ARUNwaitUntil([&] {
        TwinCapture now = _screen();
        yellow = grey = 0;
        for (int y = v.top; y < v.bottom; y++)
            for (int x = v.left; x < v.right; x++) {
                uint32_t p = now.at(x, y);
                yellow += p == 0xFFE650;
                grey += p == 0xA0A0A0;
            }
        return yellow > 40;
    }, 5000);
    EXPECT_GT(yellow, 40) << "no note picture in the text: " << reader.shot("mark.png");
    EXPECT_LT(grey, 40) << "the grey stand-in picture is drawn: " << reader.shot("mark.png");

    // The manager lists it in columns that start under their header buttons:
    // each header is wide enough for what its column holds.
    reader.command(CMD_MANAGE_ANNOTATIONS);
    HWND manager = _dialog(reader.pi.dwProcessId, "Annotations - GUIDE");
    ASSERT_NE(nullptr, manager) << reader.children() << " boxes: " << reader.boxes();
    DialogFace face;
    struct {
        int id;
        const char *text;
    } columns[] = {{1200, "My first note on this"}, {1201, "Unknown"}, {1202, "Bookmark"},
                   {1203, "Private"}, {1204, "12/31/2026"}};
    for (auto &c : columns) {
        RECT r = {};
        GetClientRect(GetDlgItem(manager, c.id), &r);
        EXPECT_GE(r.right, face.width(c.text) + 6) << c.text << ": " << reader.shot("manager.png");
    }
    PostMessageA(manager, WM_COMMAND, MAKEWPARAM(102, BN_CLICKED), (LPARAM)GetDlgItem(manager, 102));
    EXPECT_TRUE(ARUNwaitUntil([&] { return !IsWindowVisible(manager); }, 5000));
}

// The keyboard reaches the Export dialog's section list: Tab stops on it and
// the arrow keys scroll it.
TEST_F(WalkFirstUse, TheExportDialogsSectionListTakesKeys)
{
    ASSERT_TRUE(start("firstuse-export-keys")) << reader.children();
    reader.command(CMD_EXPORT);
    HWND dialog = _dialog(reader.pi.dwProcessId, "Export to File");
    ASSERT_NE(nullptr, dialog) << reader.children() << " boxes: " << reader.boxes();
    HWND pane = _sectionList(dialog);
    ASSERT_NE(nullptr, pane) << "no section list in the dialog";
    DWORD thread = GetWindowThreadProcessId(dialog, nullptr);
    auto focus = [&] {
        GUITHREADINFO info = {};
        info.cbSize = sizeof info;
        return GetGUIThreadInfo(thread, &info) ? info.hwndFocus : nullptr;
    };
    // From the file name, Tab goes round the controls and comes to the list.
    bool reached = false;
    for (int i = 0; i < 10 && !reached; i++) {
        _keys({VK_TAB});
        reached = ARUNwaitUntil([&] { return focus() == pane; }, 300);
    }
    ASSERT_TRUE(reached) << "Tab never stops on the section list: " << reader.shot("export-tab.png");
    RECT p = _clientOnScreen(pane);
    TwinCapture before = _screen();
    _keys({VK_DOWN, VK_DOWN, VK_DOWN});
    bool scrolled = ARUNwaitUntil([&] {
        TwinCapture now = _screen();
        int changed = 0;
        for (int y = p.top; y < p.bottom; y++)
            for (int x = p.left; x < p.right; x++) changed += now.at(x, y) != before.at(x, y);
        return changed > 200;
    }, 3000);
    EXPECT_TRUE(scrolled) << "the arrow keys do not reach the list: " << reader.shot("export-keys.png");
    EXPECT_TRUE(IsWindow(dialog)) << "a key ended the dialog";
    PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(ARUNwaitUntil([&] { return !IsWindow(dialog); }, 5000));
}

// ---- Highlights in the background ------------------------------------------------------

TEST_F(WalkFirstUse, HitsStayMarkedWhileTheBookWindowIsInactive)
{
    ASSERT_TRUE(start("firstuse-inactive")) << reader.children();
    HWND find = nullptr;
    for (HWND e : ARUNdescendants(guide, "Edit"))
        if (IsWindowVisible(e)) find = e;
    std::vector<HWND> texts = ARUNdescendants(guide, "browser");
    ASSERT_NE(nullptr, find);
    ASSERT_FALSE(texts.empty());
    RECT f = _clientOnScreen(find), v = _clientOnScreen(texts[0]);
    _click({f.left + 10, (f.top + f.bottom) / 2});
    _keys({'D', 'T', 'D', VK_RETURN});
    uint32_t highlight = TWINrgb(GetSysColor(COLOR_HIGHLIGHT));
    RECT cover = {};
    auto marked = [&] {
        TwinCapture c = _screen();
        int n = 0;
        for (int y = v.top; y < v.bottom; y++)
            for (int x = v.left; x < v.right; x++) {
                POINT p = {x, y};
                n += !PtInRect(&cover, p) && c.at(x, y) == highlight;
            }
        return n;
    };
    ASSERT_TRUE(ARUNwaitUntil([&] { return marked() > 300; }, 10000)) << "no hits marked: " << reader.shot("hits-on.png");
    // The About box takes the activation from the frame and its windows.
    TwinInput in;
    in.keyDown(VK_MENU).key('H').keyUp(VK_MENU).wait(300).key('A');
    in.start();
    in.join();
    HWND about = _dialog(reader.pi.dwProcessId, "About Sorvanix");
    ASSERT_NE(nullptr, about);
    GetWindowRect(about, &cover);
    InflateRect(&cover, 4, 4);
    // The reader has taken the change of activation in.
    ASSERT_TRUE(ARUNwaitUntil([&] { return GetForegroundWindow() == about; }, 5000));
    SendMessageTimeoutA(reader.frame, WM_NULL, 0, 0, SMTO_NORMAL, 5000, nullptr);
    EXPECT_TRUE(ARUNwaitUntil([&] { return marked() > 300; }, 3000))
        << "the hits went with the activation: " << reader.shot("hits-inactive.png");
    PostMessageA(about, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(ARUNwaitUntil([&] { return !IsWindow(about); }, 5000));
}

// ---- Marks and places ------------------------------------------------------------------

// The visible TOC pane of a book window, once everything on the screen has
// stopped changing (NULL without one).
HWND _stillToc(HWND book)
{
    HWND toc = nullptr;
    for (HWND w : ARUNdescendants(book, "toc"))
        if (IsWindowVisible(w)) toc = w;
    TwinCapture before = _screen();
    ARUNwaitUntil([&] {
        TwinCapture now = _screen();
        bool same = now.pixels == before.pixels;
        before = now;
        return same;
    }, 5000);
    return toc;
}

// A real click on the TOC's fourth entry ("Installation", below
// Introduction's two sections).
void _clickInstallation(HWND toc)
{
    RECT place = _clientOnScreen(toc);
    _click({place.left + 60, place.top + 7 + 3 * 14});
}

// The current entry of the TOC is drawn as the system's lists draw their
// selected item: its title in the highlight-text colour on the highlight
// colour, with no pixel of the normal text colour inside the mark.
TEST_F(WalkFirstUse, TheTocsCurrentEntryIsDrawnAsAListsSelection)
{
    ASSERT_TRUE(start("firstuse-tocmark")) << reader.children();
    HWND toc = _stillToc(guide);
    ASSERT_NE(nullptr, toc) << "no TOC pane";
    _clickInstallation(toc);
    RECT t = _clientOnScreen(toc);
    uint32_t highlight = TWINrgb(GetSysColor(COLOR_HIGHLIGHT)), text = TWINrgb(GetSysColor(COLOR_HIGHLIGHTTEXT)),
             normal = TWINrgb(GetSysColor(COLOR_WINDOWTEXT));
    // The mark: the box around the highlight pixels of the pane, on the line clicked.
    RECT box = {};
    TwinCapture c;
    auto mark = [&] {
        c = _screen();
        box = {t.right, t.bottom, t.left - 1, t.top - 1};
        int n = 0;
        for (int y = t.top; y < t.bottom; y++)
            for (int x = t.left; x < t.right; x++)
                if (c.at(x, y) == highlight) {
                    n++;
                    box.left = std::min<LONG>(box.left, x), box.right = std::max<LONG>(box.right, x + 1);
                    box.top = std::min<LONG>(box.top, y), box.bottom = std::max<LONG>(box.bottom, y + 1);
                }
        return n > 200 && box.top <= t.top + 7 + 3 * 14 && box.bottom > t.top + 7 + 3 * 14;
    };
    ASSERT_TRUE(ARUNwaitUntil(mark, 5000)) << "the clicked entry is not marked: " << reader.shot("tocmark.png");
    EXPECT_LT(box.bottom - box.top, 40) << "more than one line is marked: " << reader.shot("tocmark.png");
    int inText = 0, inNormal = 0;
    for (int y = box.top; y < box.bottom; y++)
        for (int x = box.left; x < box.right; x++) {
            inText += c.at(x, y) == text;
            inNormal += c.at(x, y) == normal;
        }
    EXPECT_GT(inText, 20) << "the marked title is not in the highlight-text colour: " << reader.shot("tocmark.png");
    EXPECT_EQ(0, inNormal) << "text of the normal colour inside the mark: " << reader.shot("tocmark.png");
}

// The TOC entries of bookdump's print of a sample book's TOC directory:
// element and title.
std::vector<std::pair<unsigned long, std::string>> _tocEntries(const std::string &book)
{
    std::string dump = ARUNoutput("\"" + TESTbinaryPath("tools/bookdump/bookdump.exe") + "\" -t TOC \"" +
                                  TESTsourcePath("build/native/sample/data/BOOKS/" + book) + "\"");
    std::vector<std::pair<unsigned long, std::string>> out;
    for (size_t at = 0; at < dump.size();) {
        size_t end = dump.find('\n', at);
        std::string l = dump.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? dump.size() : end + 1;
        // index element level count name title
        unsigned long index = 0, element = 0;
        int level = 0, count = 0, used = 0;
        char name[64] = "";
        if (sscanf(l.c_str(), "%lu %lu %d %d %63s %n", &index, &element, &level, &count, name, &used) < 5) continue;
        out.push_back({element, _words(l.substr((size_t)used))});
    }
    return out;
}

// The manager's location column names the section that holds an
// annotation, as the book's TOC titles it (bookdump's print of the TOC).
TEST_F(WalkFirstUse, TheManagerNamesTheSectionOfAnAnnotation)
{
    ASSERT_TRUE(start("firstuse-place")) << reader.children();
    std::vector<std::pair<unsigned long, std::string>> toc = _tocEntries("GUIDE");
    ASSERT_GT(toc.size(), 4u) << "bookdump gives no TOC for GUIDE";
    HWND pane = _stillToc(guide);
    ASSERT_NE(nullptr, pane) << "no TOC pane";
    std::vector<HWND> texts = ARUNdescendants(guide, "browser");
    ASSERT_FALSE(texts.empty());
    RECT v = _clientOnScreen(texts[0]);
    // Into "Installation": the text view moves there.
    TwinCapture before = _screen();
    _clickInstallation(pane);
    ASSERT_TRUE(ARUNwaitUntil([&] {
        TwinCapture now = _screen();
        for (int y = v.top; y < v.bottom; y += 2)
            for (int x = v.left; x < v.right; x += 2)
                if (now.at(x, y) != before.at(x, y)) return true;
        return false;
    }, 5000)) << "the text view did not move: " << reader.shot("place-toc.png");
    SendMessageTimeoutA(reader.frame, WM_NULL, 0, 0, SMTO_NORMAL, 5000, nullptr);
    // A word of body text, double-clicked, takes a note.
    ASSERT_EQ("", noteOnAWord(v, {'P', 'L', 'A', 'C', 'E'}, "place"));
    // The element the note went on, from the annotation file the reader wrote.
    std::string index = TESTjoin(
        TESTjoin(TESTjoin(TESTjoin(TESTjoin(reader.scratch, "private"), "ANNOTS"), OSuserName()), "GUIDE"),
        "INDEX.CAT");
    unsigned long element = 0;
    ASSERT_TRUE(ARUNwaitUntil([&] {
        std::string cat = TESTreadFile(index);
        size_t at = cat.find("<SOURCE value=\"");
        return at != std::string::npos && (element = strtoul(cat.c_str() + at + 15, nullptr, 10)) > 0;
    })) << "no annotation in " << index;
    // Its section: the last TOC entry that starts at or before it (the word
    // lies in the body of the section the click opened, before any section
    // that ends inside it).
    std::string expected;
    for (const auto &e : toc)
        if (e.first <= element) expected = e.second;
    ASSERT_FALSE(expected.empty()) << "element " << element << " lies before every TOC entry";

    reader.command(CMD_MANAGE_ANNOTATIONS);
    HWND manager = _dialog(reader.pi.dwProcessId, "Annotations - GUIDE");
    ASSERT_NE(nullptr, manager) << reader.children() << " boxes: " << reader.boxes();
    std::vector<std::vector<std::string>> rows;
    ASSERT_TRUE(ARUNwaitUntil([&] {
        rows = ARUNcolumnRows(reader.pi.hProcess, GetDlgItem(manager, 101));
        return !rows.empty();
    })) << "the manager lists nothing";
    std::string location;
    for (const auto &r : rows)
        if (r[0] == "place") location = r[5];
    EXPECT_EQ(expected, location) << "element " << element << ": " << reader.shot("place-manager.png");
    EXPECT_NE(std::to_string(element), location) << "the location is the raw element number";
    // The name is whole: the location column starts 6 pixels right of where
    // the headers before it end (their widths summed from -2), and the list
    // is wide enough for it.
    int start = -2 + 6;
    for (int id = 1200; id < 1205; id++) {
        RECT b = {};
        GetWindowRect(GetDlgItem(manager, id), &b);
        start += b.right - b.left;
    }
    RECT list = {};
    GetClientRect(GetDlgItem(manager, 101), &list);
    DialogFace face;
    EXPECT_LE(start + face.width(location.c_str()), list.right)
        << "the location is cut: " << reader.shot("place-manager.png");
    PostMessageA(manager, WM_COMMAND, MAKEWPARAM(102, BN_CLICKED), (LPARAM)GetDlgItem(manager, 102));
    EXPECT_TRUE(ARUNwaitUntil([&] { return !IsWindowVisible(manager); }, 5000));
}

// ---- Message boxes --------------------------------------------------------------------

// The system's box of the reader (OSmessageBox) shows its longest line whole:
// the section dialogs' warning lost its closing ")".
TEST(WalkFirstUseBoxes, TheLongestLineOfABoxIsShownWhole)
{
    const char *text = "Please select sections to export from the Table of Contents.\n"
                       "(Selecting a section twice toggles the section on or off)";
    int gap = -1, ink = 0;
    std::thread watch([&] {
        HWND box = nullptr, words = nullptr;
        ARUNwaitUntil([&] { return (box = FindWindowA("#32770", "Whole lines")) != nullptr; }, 10000);
        if (box)
            for (HWND s : ARUNdescendants(box, "Static"))
                if (ARUNcontrolText(s).find("Please") == 0) words = s;
        if (words) {
            RECT r = {};
            GetClientRect(words, &r);
            // The rightmost column with ink of the text, against the control's edge.
            ARUNwaitUntil([&] {
                std::vector<uint32_t> px = ARUNgrabWindow(words);
                if (px.size() != (size_t)(r.right * r.bottom)) return false;
                int right = -1;
                ink = 0;
                for (int y = 0; y < r.bottom; y++)
                    for (int x = 0; x < r.right; x++) {
                        uint32_t p = px[(size_t)y * r.right + x] & 0xFFFFFF;
                        bool dark = ((p >> 16) & 0xFF) < 96 && ((p >> 8) & 0xFF) < 96 && (p & 0xFF) < 96;
                        ink += dark;
                        if (dark) right = std::max(right, x);
                    }
                gap = r.right - 1 - right;
                return ink > 100;
            }, 5000);
        }
        if (box) PostMessageA(box, WM_COMMAND, IDOK, 0);
    });
    OSmessageBox(nullptr, text, "Whole lines", MB_OK | MB_ICONEXCLAMATION);
    watch.join();
    EXPECT_GT(ink, 100) << "no text in the box";
    EXPECT_GE(gap, 1) << "the longest line is cut at the edge of the box's text";
}

} // namespace
