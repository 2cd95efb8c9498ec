// The reader as scripts/run starts it (its INI, the sample collections, GUIDE
// open), driven from outside as a user drives it: the frame's Journal, New;
// Record; pages through GUIDE; Stop; back to the first place and Play, which
// shows the recorded places again; Save As through the file dialog, a new
// journal, and Open of the saved file gives the same entries.
#include <windows.h>

#include <dlgs.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/journal/hwin.h"
#include "app/journal/jrnplay.h"
#include "tests/support/apprun.h"
#include "tests/support/testenv.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

// The largest scrolling descendant of a book window: its text view.
HWND _textView(HWND book)
{
    struct Find {
        HWND best;
        long area;
    } f = {nullptr, 0};
    EnumChildWindows(
        book,
        [](HWND child, LPARAM data) -> BOOL {
            Find *f = (Find *)data;
            RECT r;
            if (!IsWindowVisible(child) || !(GetWindowLongA(child, GWL_STYLE) & WS_VSCROLL)) return TRUE;
            GetWindowRect(child, &r);
            long area = (long)(r.right - r.left) * (r.bottom - r.top);
            if (area > f->area) *f = {child, area};
            return TRUE;
        },
        (LPARAM)&f);
    return f.best;
}

// Fills and confirms the reader's next file dialog of that title.
bool _answerFileDialog(const char *title, const std::string &name)
{
    HWND d = nullptr;
    if (!ARUNwaitUntil([&] { return (d = FindWindowA("#32770", title)) != nullptr; }, 10000)) return false;
    // The hook moves it into the journal folder first: the public folder's
    // button checked, and the folder it names the dialog's current one (stc1).
    HWND edit = GetDlgItem(d, HWIN_DLG_FILE_EDIT);
    if (!edit) return false;
    auto lower = [](std::string s) {
        for (char &c : s) c = (char)tolower((unsigned char)c);
        return s;
    };
    if (!ARUNwaitUntil([&] {
            std::string named = ARUNcontrolText(edit);
            return IsDlgButtonChecked(d, HWIN_DLG_PUBLIC) == BST_CHECKED && !named.empty() &&
                   lower(named) == lower(ARUNcontrolText(GetDlgItem(d, stc1)));
        })) {
        ADD_FAILURE() << "waited for the file dialog to move into the journal folder, in vain: name field \""
                      << ARUNcontrolText(edit) << "\", folder \"" << ARUNcontrolText(GetDlgItem(d, stc1)) << "\"";
        return false;
    }
    SendMessageA(edit, WM_SETTEXT, 0, (LPARAM)name.c_str());
    PostMessageA(d, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    return ARUNwaitUntil([&] { return !IsWindow(d); }, 10000);
}

// The files below a folder, with their paths.
void _filesBelow(const std::string &dir, std::vector<std::string> *out)
{
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA(TESTjoin(dir, "*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return;
    do {
        std::string name = fd.cFileName;
        if (name == "." || name == "..") continue;
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) _filesBelow(TESTjoin(dir, name), out);
        else out->push_back(TESTjoin(dir, name));
    } while (FindNextFileA(h, &fd));
    FindClose(h);
}

class WalkJournal : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(reader.start("walk-journal")) << "the reader did not start: see " << reader.scratch;
        DWORD pid = reader.pi.dwProcessId;
        ASSERT_TRUE(ARUNwaitUntil([&] { return ARUNmdiChildren(pid).size() == 2; })) << reader.children();
        for (std::string t : ARUNmdiChildren(pid))
            if (t.rfind("Collection", 0) != 0) book = ARUNmdiChild(pid, t);
        ASSERT_NE(nullptr, book);
        view = _textView(book);
        ASSERT_NE(nullptr, view) << "no text view in the book window " << ARUNtext(book);
        mdiClient = GetParent(book);
    }
    HWND entryList()
    {
        std::vector<HWND> lists = ARUNdescendants(journal, "ListBox");
        return lists.empty() ? nullptr : lists[0];
    }
    Rows entries()
    {
        HWND list = entryList();
        return list ? ARUNcolumnRows(reader.pi.hProcess, list) : Rows{};
    }
    // The first selected row of the entry list, -1 for none.
    int selected()
    {
        HWND list = entryList();
        LRESULT n = list ? SendMessageA(list, LB_GETCOUNT, 0, 0) : 0;
        for (LRESULT i = 0; i < n; i++)
            if (SendMessageA(list, LB_GETSEL, (WPARAM)i, 0) > 0) return (int)i;
        return -1;
    }
    // Clicks a button and waits until the entry list's selection is at row.
    bool step(int button, int row)
    {
        click(button);
        return ARUNwaitUntil([&] { return selected() == row; }, 5000);
    }
    void click(int button) { PostMessageA(GetDlgItem(journal, button), BM_CLICK, 0, 0); }
    bool checked(int button)
    {
        return SendMessageA(GetDlgItem(journal, button), BM_GETCHECK, 0, 0) == BST_CHECKED;
    }
    // The text view's pixels below the journal window (whose rows change).
    std::vector<uint32_t> pixels()
    {
        std::vector<uint32_t> px = ARUNgrabWindow(view);
        RECT v, j = {};
        GetWindowRect(view, &v);
        if (journal) GetWindowRect(journal, &j);
        long width = v.right - v.left, skip = j.bottom > v.top ? j.bottom - v.top : 0;
        if (px.size() < (size_t)(width * skip)) return {};
        // The text only: without the scroll bar's thumb.
        long text = width - GetSystemMetrics(SM_CXVSCROLL) - 4;
        std::vector<uint32_t> out;
        for (size_t at = (size_t)(width * skip); at + width <= px.size(); at += width)
            out.insert(out.end(), px.begin() + at, px.begin() + at + text);
        return out;
    }
    // The text view's pixels once the view has settled after a move.
    std::vector<uint32_t> settled()
    {
        std::vector<uint32_t> now;
        ARUNwaitSteady([&] { return now = pixels(); }, nullptr, 3000);
        return now;
    }
    void activate(HWND child) { SendMessageA(mdiClient, WM_MDIACTIVATE, (WPARAM)child, 0); }

    ArunReader reader;
    HWND book = nullptr, view = nullptr, mdiClient = nullptr, journal = nullptr;
};

TEST_F(WalkJournal, RecordedPlacesReplayAndTheJournalRoundTripsThroughItsFile)
{
    DWORD pid = reader.pi.dwProcessId;
    reader.command(CMD_NEW_JOURNAL); // Journal, New
    ASSERT_TRUE(ARUNwaitUntil([&] { return (journal = ARUNmdiChild(pid, "Journal")) != nullptr; }))
        << reader.children() << "; boxes: " << reader.boxes();
    EXPECT_EQ("Journal : untitled", ARUNtext(journal));
    click(JRN_EXPAND);
    click(JRN_RECORD);
    ASSERT_TRUE(ARUNwaitUntil([&] { return checked(JRN_RECORD); }, 5000));

    // Three pages of GUIDE, each recorded as a place.
    activate(book);
    std::vector<std::vector<uint32_t>> pages;
    for (int i = 0; i < 3; i++) {
        PostMessageA(view, WM_VSCROLL, MAKEWPARAM(SB_PAGEDOWN, 0), 0);
        pages.push_back(settled());
    }
    ASSERT_TRUE(pages[0] != pages[1] && pages[1] != pages[2]) << "paging did not move the text";
    ASSERT_TRUE(ARUNwaitUntil([&] { return entries().size() >= 3; }, 5000))
        << entries().size() << " entries; boxes: " << reader.boxes();
    Rows recorded = entries();
    click(JRN_STOP);
    EXPECT_TRUE(ARUNwaitUntil([&] { return !checked(JRN_RECORD); }, 5000));

    PostMessageA(view, WM_VSCROLL, MAKEWPARAM(SB_TOP, 0), 0);
    std::vector<uint32_t> top = settled();
    EXPECT_TRUE(top != pages.back()) << "the text did not go back to the top";
    // Back to the first entry, and Play: it runs through the entries, the
    // text moving with it, and stops on the last.
    size_t n = recorded.size();
    for (size_t k = n - 1; k-- > 0;) ASSERT_TRUE(step(JRN_PREV, (int)k)) << selected();
    activate(book);
    std::vector<uint32_t> first = settled();
    EXPECT_TRUE(first != top) << "the first entry does not move the text";
    click(JRN_PLAY);
    ASSERT_TRUE(ARUNwaitUntil([&] { return checked(JRN_PLAY); }, 5000));
    EXPECT_TRUE(ARUNwaitUntil([&] { return !checked(JRN_PLAY); }, 30000)) << "play did not end";
    EXPECT_EQ((int)n - 1, selected());
    activate(book);
    EXPECT_TRUE(settled() != first) << "play did not move the text";
    EXPECT_EQ(3u, ARUNmdiChildren(pid).size()) << "play opened windows: " << reader.children();

    // File, Save As through its dialog: the journal file on disk.
    activate(journal);
    reader.command(CMD_SAVE_AS);
    ASSERT_TRUE(_answerFileDialog("Save Journal As", "walk.jrn")) << reader.boxes();
    // The reader writes beside the file and renames when done: wait for the name.
    std::string file, all;
    ARUNwaitUntil([&] {
        std::vector<std::string> files;
        _filesBelow(reader.scratch, &files);
        all.clear();
        for (const std::string &f : files) {
            all += " " + f;
            if (f.size() > 8 && f.compare(f.size() - 8, 8, "walk.jrn") == 0) file = f;
        }
        return !file.empty();
    }, 5000);
    ASSERT_FALSE(file.empty()) << "no walk.jrn among" << all << "; title " << ARUNtext(journal)
                               << "; boxes: " << reader.boxes();
    std::string bytes = TESTreadFile(file);
    EXPECT_NE(std::string::npos, bytes.find("GUIDE")) << file;
    EXPECT_TRUE(ARUNwaitUntil([&] { return ARUNtext(journal) == "Journal : walk.jrn"; }, 5000)) << ARUNtext(journal);

    // A new journal empties the window; Open of the file brings the entries back.
    reader.command(CMD_NEW_JOURNAL);
    ASSERT_TRUE(ARUNwaitUntil([&] { return (journal = ARUNmdiChild(pid, "Journal : untitled")) != nullptr; }))
        << reader.children() << "; boxes: " << reader.boxes();
    EXPECT_TRUE(ARUNwaitUntil([&] { return entries().empty(); }, 5000));
    activate(journal);
    reader.command(CMD_OPEN_JOURNAL);
    ASSERT_TRUE(_answerFileDialog("Open Journal", "walk.jrn")) << reader.boxes();
    EXPECT_TRUE(ARUNwaitUntil([&] { return ARUNmdiChild(pid, "Journal : walk.jrn") != nullptr; }, 5000))
        << reader.children();
    journal = ARUNmdiChild(pid, "Journal : walk.jrn");
    ASSERT_NE(nullptr, journal);
    click(JRN_EXPAND);
    EXPECT_TRUE(ARUNwaitUntil([&] { return entries() == recorded; }, 5000)) << entries().size() << " entries";
    EXPECT_EQ(bytes, TESTreadFile(file)); // opening leaves the file as it was
}

} // namespace
