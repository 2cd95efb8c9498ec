// The journal window under Wine: its strip of buttons, recording and timed
// playback through the event handler, entries through the clipboard in
// their order, and Save As, Open and Delete through the real file dialog with
// the journal template, driven from a helper thread.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "app/journal/hwin.h"
#include "app/journal/jrnclip.h"
#include "bookstore/hist.h"
#include "core/os.h"
#include "tests/support/testenv.h"
#include "tests/winframe/shelltest.h"

namespace {

struct Seen {
    std::vector<std::pair<int, intptr_t>> events; // code, b
    std::vector<intptr_t> as;                      // a of each event
};
Seen *_seen = nullptr;
int _beeps = 0;
int32_t _interval = 1;

void onEvent(Hwin *, int16_t code, intptr_t a, intptr_t b)
{
    if (_seen) _seen->events.push_back({code, b}), _seen->as.push_back(a);
}

void countBeep(UINT)
{
    _beeps++;
}

bool prefs(int item, int32_t *value)
{
    *value = item == HWIN_PREF_INTERVAL ? _interval : 0;
    return true;
}

// A frame on the program's own resources (the reader's menus and pictures).
struct JournalShell {
    std::unique_ptr<Pg> g;
    ShtFrame *frame = nullptr;
    bool ok = false;
    JournalShell()
    {
        g.reset(SHTcontext(false));
        frame = new ShtFrame(g.get(), nullptr, SHT_FIRST_CHILD);
        frame->applyGeometry(10, 10, 800, 600);
        if (!frame->make()) return;
        if (frame->createClient("SVNIX_DEFAULT_MENU", "", nullptr, nullptr, 0)) return;
        frame->show();
        TWINshow(frame->hwnd);
        ok = true;
    }
    ~JournalShell()
    {
        TWINpumpPending();
        delete frame;
        TWINpumpPending();
    }
};

// The window as it stands: the picture a failing test leaves behind.
void capture(Hwin *w)
{
    TwinCapture c;
    TWINcapture(w->hwnd, &c);
}

Hwin *makeJournal(JournalShell &s, const char *priv, const char *pub)
{
    Hwin *w = new Hwin(s.g.get(), s.frame, "Journal", priv, pub, onEvent, 0);
    EXPECT_EQ(0, w->status);
    w->show();
    TWINpumpPending();
    capture(w);
    return w;
}

void record(Hwin *w, const char *title, int32_t element)
{
    ASSERT_TRUE(w->recordEntry(title, 1, "", "GUIDE", 3, "toc", 1, element, 1000 + element));
}

void command(Hwin *w, int id)
{
    SendMessageA(w->hwnd, WM_COMMAND, MAKEWPARAM(id, 0), 0);
}

std::vector<int32_t> elements(Hwin *w)
{
    std::vector<int32_t> out;
    for (int32_t i = 1; i <= HISTcount(w->journal); i++) out.push_back(HISTgetElement(w->journal, i));
    return out;
}

// Drives the next file dialog of the given title from a helper thread: once
// the dialog shows the journal folder, the file name is typed and OK pressed.
class DialogDriver {
public:
    DialogDriver(const char *title, std::string file) : title_(title), file_(std::move(file))
    {
        t_ = std::thread([this] { run(); });
    }
    ~DialogDriver() { t_.join(); }
    std::atomic<bool> found{false};
    std::atomic<bool> privateDisabled{false};
    std::string folderShown;

private:
    void run()
    {
        HWND d = nullptr;
        for (int i = 0; i < 200 && !d; i++) {
            d = FindWindowA("#32770", title_.c_str());
            if (!d) Sleep(25);
        }
        if (!d) return;
        found = true;
        // The hook has moved the dialog into the journal folder when its
        // directory text ends in "paths".
        char dir[MAX_PATH] = {};
        for (int i = 0; i < 100; i++) {
            GetDlgItemTextA(d, 1088, dir, sizeof dir);
            std::string s = dir;
            for (auto &c : s) c = (char)tolower((unsigned char)c);
            if (s.size() >= 5 && s.compare(s.size() - 5, 5, "paths") == 0) break;
            Sleep(25);
        }
        folderShown = dir;
        privateDisabled = !IsWindowEnabled(GetDlgItem(d, HWIN_DLG_PRIVATE));
        SetDlgItemTextA(d, HWIN_DLG_FILE_EDIT, file_.c_str());
        PostMessageA(d, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    }
    std::string title_, file_;
    std::thread t_;
};

// Answers the next prompt dialog of the given caption with a text.
class PromptDriver {
public:
    PromptDriver(const char *caption, std::string answer) : caption_(caption), answer_(std::move(answer))
    {
        t_ = std::thread([this] { run(); });
    }
    ~PromptDriver() { t_.join(); }
    std::atomic<bool> found{false};
    std::string initial;

private:
    void run()
    {
        HWND d = nullptr;
        for (int i = 0; i < 200 && !d; i++) {
            d = FindWindowA("#32770", caption_.c_str());
            if (!d) Sleep(25);
        }
        if (!d) return;
        Sleep(100);
        found = true;
        HWND edit = FindWindowExA(d, nullptr, "Edit", nullptr);
        char text[MAX_PATH] = {};
        GetWindowTextA(edit, text, sizeof text);
        initial = text;
        SetWindowTextA(edit, answer_.c_str());
        PostMessageA(d, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    }
    std::string caption_, answer_;
    std::thread t_;
};

TEST(JournalWindow, ButtonsStandAtTheirPlaces)
{
    JournalShell s;
    ASSERT_TRUE(s.ok);
    Hwin *w = makeJournal(s, nullptr, "C:\\pub");
    ASSERT_EQ(8, w->buttonCount);
    RECT wr;
    GetWindowRect(w->hwnd, &wr);
    EXPECT_EQ(471, wr.right - wr.left);
    EXPECT_EQ(GetSystemMetrics(SM_CYCAPTION) + 45, wr.bottom - wr.top);
    struct {
        int id, x, y, w, h;
    } places[] = {{607, 0, 0, 62, 43},   {600, 62, 0, 62, 43},  {601, 124, 0, 62, 43}, {602, 186, 0, 62, 43},
                  {603, 248, 0, 62, 43}, {604, 310, 0, 62, 43}, {605, 372, 0, 62, 43}, {606, 441, 7, 21, 22}};
    for (auto &p : places) {
        HWND b = GetDlgItem(w->hwnd, p.id);
        ASSERT_NE(nullptr, b) << p.id;
        RECT r = TWINrectIn(b, w->hwnd);
        EXPECT_EQ(p.x, r.left) << p.id;
        EXPECT_EQ(p.y, r.top) << p.id;
        EXPECT_EQ(p.w, r.right - r.left) << p.id;
        EXPECT_EQ(p.h, r.bottom - r.top) << p.id;
    }
    EXPECT_EQ("Journal : untitled", TWINtext(w->hwnd));
    EXPECT_EQ(w, s.frame->commandTarget);
    EXPECT_EQ(w, s.frame->topChild());
    // The expand button, clicked, unfolds the list below the strip: a
    // column narrower than the window.
    RECT expand = TWINrectIn(GetDlgItem(w->hwnd, 606), nullptr);
    TwinInput click;
    click.click((expand.left + expand.right) / 2, (expand.top + expand.bottom) / 2);
    click.start();
    click.join();
    ASSERT_TRUE(TWINpumpUntil([&] { return w->pane != nullptr; }));
    GetWindowRect(w->hwnd, &wr);
    EXPECT_EQ(8 * 62 - 25, wr.right - wr.left);
    EXPECT_EQ(GetSystemMetrics(SM_CYCAPTION) + 245, wr.bottom - wr.top);
    RECT pr = TWINrectIn(w->pane->hwnd, w->hwnd);
    EXPECT_EQ(45, pr.top);
    EXPECT_EQ(7 * 62, pr.right - pr.left);
    RECT lr = TWINrectIn(w->pane->list->hwnd, nullptr);
    EXPECT_EQ(7 * 62, lr.right - lr.left);
    delete w;
    EXPECT_EQ(nullptr, s.frame->commandTarget);
    EXPECT_EQ(nullptr, s.frame->topChild());
}

// F1 typed in the window asks for the journal's help topic (event 5); a menu
// command that is not the journal's goes to the application (event 4), a
// control's notification does not.
TEST(JournalWindow, F1AsksForHelpAndForeignCommandsGoToTheApplication)
{
    JournalShell s;
    ASSERT_TRUE(s.ok);
    Seen seen;
    _seen = &seen;
    Hwin *w = makeJournal(s, nullptr, nullptr);
    SetForegroundWindow(s.frame->hwnd);
    SetFocus(GetDlgItem(w->hwnd, JRN_RECORD));
    TwinInput in;
    in.wait(200).key(VK_F1);
    in.start(200);
    in.join();
    if (!TWINpumpUntil([&] { return !seen.events.empty(); })) capture(w);
    ASSERT_EQ(1u, seen.events.size()) << "F1 asked for no help";
    EXPECT_EQ(JRN_EVENT_HELP, seen.events[0].first);
    EXPECT_STREQ(HWIN_HELP_TOPIC, (const char *)seen.as[0]);

    seen = Seen();
    EXPECT_EQ(0, SendMessageA(w->hwnd, WM_COMMAND, MAKEWPARAM(999, 0), 0));
    EXPECT_EQ(JRN_NOT_TAKEN, SendMessageA(w->hwnd, WM_COMMAND, MAKEWPARAM(998, BN_CLICKED),
                                          (LPARAM)GetDlgItem(w->hwnd, JRN_RECORD)));
    ASSERT_EQ(1u, seen.events.size());
    EXPECT_EQ(JRN_EVENT_COMMAND, seen.events[0].first);
    EXPECT_EQ(999, seen.as[0]);
    _seen = nullptr;
    delete w;
}

TEST(JournalWindow, RecordsAndPlaysOnItsTimer)
{
    JournalShell s;
    ASSERT_TRUE(s.ok);
    Seen seen;
    _seen = &seen;
    _beeps = 0;
    _interval = 1;
    PgSetBeepSeam(countBeep);
    HWINsetPrefReader(prefs);
    Hwin *w = makeJournal(s, nullptr, nullptr);
    command(w, JRN_EXPAND);
    SendMessageA(w->hwnd, WM_COMMAND, MAKEWPARAM(JRN_RECORD, BN_CLICKED), (LPARAM)GetDlgItem(w->hwnd, JRN_RECORD));
    EXPECT_TRUE(w->player.recording);
    EXPECT_EQ(BST_CHECKED, SendMessageA(GetDlgItem(w->hwnd, JRN_RECORD), BM_GETCHECK, 0, 0));
    ASSERT_FALSE(seen.events.empty());
    EXPECT_EQ(JRN_EVENT_RECORDING, seen.events.back().first);
    record(w, "Chapter One: Start", 11);
    record(w, "Chapter One: Middle", 12);
    record(w, "Plain title", 13);
    EXPECT_TRUE(w->modified);
    EXPECT_EQ(3, w->pane->rowCount());
    EXPECT_EQ(3, w->player.position);
    // The rows take Book and Reference from the title, or the book's name.
    auto *r0 = (const ColRow *)SendMessageA(w->pane->list->hwnd, LB_GETITEMDATA, 0, 0);
    auto *r2 = (const ColRow *)SendMessageA(w->pane->list->hwnd, LB_GETITEMDATA, 2, 0);
    EXPECT_STREQ("Chapter One", r0->text[0]);
    EXPECT_STREQ(" Start", r0->text[1]);
    EXPECT_STREQ("GUIDE", r2->text[0]);
    EXPECT_STREQ("Plain title", r2->text[1]);

    // Play from entry 1: each entry in turn, one a second, then a beep at the end.
    command(w, JRN_CMD_PREVIOUS);
    command(w, JRN_CMD_PREVIOUS);
    EXPECT_FALSE(w->player.recording);
    EXPECT_EQ(1, w->player.position);
    seen.events.clear();
    _beeps = 0;
    DWORD start = GetTickCount();
    command(w, JRN_PLAY);
    EXPECT_TRUE(w->player.playing);
    ASSERT_TRUE(TWINpumpUntil([&] { return !w->player.playing; }, 6000));
    DWORD took = GetTickCount() - start;
    std::vector<intptr_t> shown;
    for (auto &e : seen.events)
        if (e.first == JRN_EVENT_SHOW) shown.push_back(e.second);
    EXPECT_EQ((std::vector<intptr_t>{1, 2, 3}), shown);
    EXPECT_EQ(1, _beeps);
    EXPECT_GE(took, 1800u); // two intervals of one second
    EXPECT_EQ(BST_UNCHECKED, SendMessageA(GetDlgItem(w->hwnd, JRN_PLAY), BM_GETCHECK, 0, 0));
    EXPECT_EQ(3, TWINlistSelection(w->pane->list->hwnd) + 1);
    capture(w);

    w->modified = false;
    delete w;
    HWINsetPrefReader(nullptr);
    PgSetBeepSeam(nullptr);
    _seen = nullptr;
}

TEST(JournalWindow, EntriesTravelThroughTheClipboardInOrder)
{
    JournalShell s;
    ASSERT_TRUE(s.ok);
    Hwin *a = makeJournal(s, nullptr, nullptr);
    command(a, JRN_EXPAND);
    record(a, "A: \"quoted\"\nline & more", 1);
    record(a, "B: two", 2);
    record(a, "C: three", 3);
    HISTsetComment(a->journal, 1, "note");
    HWND list = a->pane->list->hwnd;
    SendMessageA(list, LB_SETSEL, FALSE, -1);
    SendMessageA(list, LB_SETSEL, TRUE, 0);
    SendMessageA(list, LB_SETSEL, TRUE, 2);
    ASSERT_EQ(0, a->copyEntries());

    UINT format = RegisterClipboardFormatA("Sorvanix Journal");
    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE h = GetClipboardData(format);
    ASSERT_NE(nullptr, h);
    std::string bytes((const char *)GlobalLock(h));
    GlobalUnlock(h);
    EXPECT_EQ(nullptr, GetClipboardData(CF_TEXT)); // no other format is offered
    CloseClipboard();
    EXPECT_EQ("title=\"A: &#34;quoted&#34;&#10;line &#38; more\" comment=\"note\" vbook=\"\" book=\"GUIDE\" "
              "view=\"toc\" genre=\"1\" rev=\"3\" vroot=\"1\" eid=\"1\" stamp=\"1001\"\n"
              "title=\"C: three\" comment=\"\" vbook=\"\" book=\"GUIDE\" view=\"toc\" genre=\"1\" rev=\"3\" "
              "vroot=\"1\" eid=\"3\" stamp=\"1003\"\n",
              bytes);

    // Into a second journal in front of its second entry: in the copied order.
    Hwin *b = makeJournal(s, nullptr, nullptr);
    command(b, JRN_EXPAND);
    record(b, "X: ten", 10);
    record(b, "Y: twenty", 20);
    b->pane->select(2);
    b->player.position = 2;
    b->modified = false;
    ASSERT_EQ(0, b->pasteEntries());
    EXPECT_EQ((std::vector<int32_t>{10, 1, 3, 20}), elements(b));
    EXPECT_STREQ("A: \"quoted\"\nline & more", HISTgetTitle(b->journal, 2));
    EXPECT_STREQ("note", HISTgetComment(b->journal, 2));
    EXPECT_EQ(4, b->pane->rowCount());
    EXPECT_TRUE(b->modified);
    // With no current entry every line is appended, still in order.
    b->player.position = 0;
    ASSERT_EQ(0, b->pasteEntries());
    EXPECT_EQ((std::vector<int32_t>{10, 1, 3, 20, 1, 3}), elements(b));

    // Cut takes the selected rows out of the journal and the list.
    SendMessageA(list, LB_SETSEL, FALSE, -1);
    SendMessageA(list, LB_SETSEL, TRUE, 1);
    ASSERT_EQ(0, a->cutEntries());
    EXPECT_EQ((std::vector<int32_t>{1, 3}), elements(a));
    EXPECT_EQ(2, a->pane->rowCount());

    // Plain text alone is never pasted.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    HGLOBAL t = GlobalAlloc(GMEM_MOVEABLE, 64);
    strcpy((char *)GlobalLock(t), "title=\"plain\" eid=\"99\"\n");
    GlobalUnlock(t);
    SetClipboardData(CF_TEXT, t);
    CloseClipboard();
    EXPECT_EQ(HWIN_NOTHING, b->pasteEntries());
    EXPECT_EQ(6, HISTcount(b->journal));

    a->modified = b->modified = false;
    delete b;
    delete a;
}

TEST(JournalWindow, SaveAsOpenAndDeleteThroughTheDialog)
{
    JournalShell s;
    ASSERT_TRUE(s.ok);
    std::string root = TESTscratchDir("hwin_files");
    std::string pub = TESTjoin(root, "public");
    OSmakeDirs(pub.c_str());
    std::string folder = pub + "\\paths";
    OSremove(TESTjoin(folder, "trip.jrn").c_str());

    Hwin *w = makeJournal(s, nullptr, pub.c_str());
    record(w, "Guide: Start", 5);
    record(w, "Guide: Next", 6);
    {
        TwinModalGuard guard("Save Journal As", 10000);
        DialogDriver drive("Save Journal As", "trip.jrn");
        command(w, CMD_SAVE_AS);
        EXPECT_TRUE(drive.found);
        EXPECT_TRUE(drive.privateDisabled); // no private directory
    }
    std::string saved = TESTjoin(folder, "trip.jrn");
    EXPECT_EQ(1, OSfileType(saved.c_str())) << saved;
    EXPECT_FALSE(w->modified);
    EXPECT_EQ("Journal : trip.jrn", TWINtext(w->hwnd));

    Hwin *v = makeJournal(s, nullptr, pub.c_str());
    {
        TwinModalGuard guard("Open Journal", 10000);
        DialogDriver drive("Open Journal", "trip.jrn");
        command(v, CMD_OPEN_JOURNAL);
        EXPECT_TRUE(drive.found);
    }
    EXPECT_EQ((std::vector<int32_t>{5, 6}), elements(v));
    EXPECT_STREQ("Guide: Next", HISTgetTitle(v->journal, 2));
    EXPECT_EQ("Journal : trip.jrn", TWINtext(v->hwnd));

    // Deleting the open journal through another spelling empties the window.
    std::string upper = saved;
    for (auto &c : upper) c = (char)toupper((unsigned char)c);
    {
        TwinBoxes boxes({IDOK});
        TwinModalGuard guard("Delete Journal", 10000);
        DialogDriver drive("Delete Journal", upper);
        command(v, CMD_JOURNAL_DELETE);
        EXPECT_TRUE(drive.found);
        ASSERT_EQ(1u, boxes.boxes.size());
        EXPECT_EQ("Delete Journal", boxes.boxes[0].caption);
    }
    EXPECT_EQ(0, OSfileType(saved.c_str()));
    EXPECT_EQ("Journal : untitled", TWINtext(v->hwnd));
    EXPECT_EQ(0, HISTcount(v->journal));
    EXPECT_TRUE(v->filePath.empty());
    delete v;

    // Rename to a long path: the whole answer is taken.
    ASSERT_EQ(0, w->saveJournal()); // the file again, under its old name
    std::string longName = TESTjoin(root, std::string(200 - root.size() - 5, 'n') + ".jrn");
    ASSERT_EQ(200u, longName.size());
    OSremove(longName.c_str());
    {
        TwinModalGuard guard("Rename Journal", 10000);
        PromptDriver drive("Rename Journal", longName);
        EXPECT_EQ(0, w->renameJournal());
        EXPECT_TRUE(drive.found);
        EXPECT_EQ(saved, drive.initial); // the edit starts with the whole path
    }
    EXPECT_EQ(1, OSfileType(longName.c_str()));
    EXPECT_EQ(0, OSfileType(saved.c_str()));
    EXPECT_EQ(longName, w->filePath);
    // A move that fails keeps the journal's file and says so.
    std::string nowhere = TESTjoin(TESTjoin(root, "missing-dir"), "x.jrn");
    {
        TwinBoxes boxes;
        TwinModalGuard guard("Rename Journal", 10000);
        PromptDriver drive("Rename Journal", nowhere);
        EXPECT_EQ(HWIN_WRITE_FAILED, w->renameJournal());
        ASSERT_EQ(1u, boxes.boxes.size());
        // Error 2002 with the new path (its number alone where no error-text file is set up).
        const std::string &t = boxes.boxes[0].text;
        EXPECT_TRUE(t.find("x.jrn") != std::string::npos || t.find("2002") != std::string::npos) << t;
    }
    EXPECT_EQ(longName, w->filePath);
    EXPECT_EQ(1, OSfileType(longName.c_str()));
    w->modified = false;
    delete w;
}

} // namespace
