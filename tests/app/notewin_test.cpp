// The note editor under Wine in an MDI frame: its title and header, a file
// loaded as it is, typed text saved through the owner's callback as the
// expected file bytes, a failed save keeping the old file, the read-only
// form, and the save question on closing a changed note only.
#include "app/annot/notewin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/os.h"
#include "tests/support/testenv.h"
#include "tests/support/winharness.h"
#include "tests/winframe/shelltest.h"

namespace {

struct Owner {
    std::vector<int> events;
    std::vector<intptr_t> values; // the value of each event
    std::string path;
    bool lastSave = false;
};
Owner _owner;

void _onNote(Notewin *w, int event, intptr_t, intptr_t value)
{
    _owner.events.push_back(event);
    _owner.values.push_back(value);
    if (event == NOTEWIN_EVENT_SAVE) _owner.lastSave = w->saveFile(_owner.path.c_str());
}

class NoteWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        _owner = Owner{};
        _owner.path = TESTjoin(TESTscratchDir("notewin"), "budget.1");
        shell.reset(new ShtShell(true, false));
        ASSERT_TRUE(shell->ok);
        lib = LoadLibraryExA(TESTbinaryPath("resources/sxrENU.dll").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_TRUE(lib) << "the language library must be built";
        kept = shell->g->resourceInstance;
        shell->g->resourceInstance = lib;
    }
    void TearDown() override
    {
        if (shell) shell->g->resourceInstance = kept;
        shell.reset();
        if (lib) FreeLibrary(lib);
    }
    std::string editText(Notewin &w)
    {
        char *t = w.getText();
        std::string s = t ? t : "";
        OSrelease(t);
        return s;
    }
    std::unique_ptr<ShtShell> shell;
    HINSTANCE lib = nullptr, kept = nullptr;
};

TEST_F(NoteWindow, TypedTextIsSavedAsTypedAndCloseAsksOnlyWhenChanged)
{
    ASSERT_TRUE(TESTwriteFile(_owner.path, "first\n\n\n\nlast line\r\n"));
    Notewin *w = new Notewin(shell->g.get(), shell->frame, "note", "Budget (2)", _onNote);
    ASSERT_TRUE(w->hwnd);
    ASSERT_TRUE(w->edit);
    EXPECT_EQ(NOTEWIN_EDIT_ID, GetDlgCtrlID(w->edit));
    EXPECT_EQ("Note: Budget ", TWINtext(w->hwnd));
    w->setHeader("unknown", false, "GUIDE");
    EXPECT_STREQ("Unknown  (Private)", w->values[0]);
    EXPECT_STREQ("GUIDE", w->values[1]);
    EXPECT_STREQ("Owner:", w->labels[0]);
    w->setHeader("ann", true, "");
    EXPECT_STREQ("ann", w->values[0]);
    EXPECT_STREQ("GUIDE", w->values[1]); // an empty book name keeps the old one
    ASSERT_TRUE(w->loadFile(_owner.path.c_str()));
    EXPECT_EQ("first\r\n\r\n\r\n\r\nlast line\r\n", editText(*w));
    EXPECT_FALSE(w->modified);
    w->show();
    TWINpumpPending();
    TwinCapture cap;
    TWINcapture(w->hwnd, &cap); // kept as the screenshot when the test fails

    // Type at the end: real keys into the edit.
    SetFocus(w->edit);
    SendMessageA(w->edit, EM_SETSEL, (WPARAM)-1, -1);
    {
        TwinInput in;
        in.wait(200).keyDown(VK_CONTROL).key(VK_END).keyUp(VK_CONTROL).key('Z').key(VK_RETURN).key(VK_RETURN).key('Q');
        in.start(200);
        in.join();
    }
    TWINpumpUntil([&] { return editText(*w).size() > 30; });
    EXPECT_EQ("first\r\n\r\n\r\n\r\nlast line\r\nz\r\n\r\nq", editText(*w));
    EXPECT_TRUE(w->modified);
    SendMessageA(w->hwnd, WM_COMMAND, MAKEWPARAM(CMD_SAVE, 0), 0);
    EXPECT_TRUE(_owner.lastSave);
    EXPECT_EQ("first\r\n\r\n\r\n\r\nlast line\r\nz\r\n\r\nq", TESTreadFile(_owner.path));
    EXPECT_FALSE(w->modified);

    // A failed write keeps the old file and the changed state.
    w->insertText("more");
    OSsetWriteFailAfter(3);
    EXPECT_FALSE(w->saveFile(_owner.path.c_str()));
    OSsetWriteFailAfter(-1);
    EXPECT_EQ("first\r\n\r\n\r\n\r\nlast line\r\nz\r\n\r\nq", TESTreadFile(_owner.path));
    EXPECT_TRUE(w->modified);

    // Closing a changed note asks (Cancel stops the close, No closes).
    {
        TwinBoxes boxes({IDCANCEL, IDNO});
        SendMessageA(w->hwnd, WM_CLOSE, 0, 0);
        EXPECT_EQ((std::vector<int>{NOTEWIN_EVENT_SAVE}), _owner.events);
        SendMessageA(w->hwnd, WM_CLOSE, 0, 0);
        ASSERT_EQ(2u, boxes.boxes.size());
        EXPECT_EQ("'Note: Budget ' has changed. Save current changes?", boxes.boxes[0].text);
        EXPECT_EQ("Sorvanix", boxes.boxes[0].caption);
        EXPECT_EQ((unsigned)(MB_YESNOCANCEL | MB_ICONQUESTION), boxes.boxes[0].flags & 0xFF);
    }
    EXPECT_EQ((std::vector<int>{NOTEWIN_EVENT_SAVE, NOTEWIN_EVENT_CLOSING}), _owner.events);
    delete w; // the owner destroys the window after event 0
}

TEST_F(NoteWindow, ReadOnlyNoteAndUnchangedClose)
{
    Notewin *w = new Notewin(shell->g.get(), shell->frame, "note", "Log", _onNote);
    ASSERT_TRUE(w->edit);
    EXPECT_EQ("Note: Log", TWINtext(w->hwnd));
    w->setEditable(false);
    EXPECT_TRUE(GetWindowLongA(w->edit, GWL_STYLE) & ES_READONLY);
    w->setEditable(true);
    EXPECT_FALSE(GetWindowLongA(w->edit, GWL_STYLE) & ES_READONLY);
    EXPECT_FALSE(w->loadFile(TESTjoin(TESTscratchDir("notewin2"), "missing").c_str()));
    // As the error log: read-only, reports appended at the end, nothing to save.
    {
        NotewinLog log(w);
        EXPECT_TRUE(GetWindowLongA(w->edit, GWL_STYLE) & ES_READONLY);
        log.insertText("first report\r\n");
        SendMessageA(w->edit, EM_SETSEL, 0, 0);
        log.insertText("second report\r\n");
        EXPECT_EQ("first report\r\nsecond report\r\n", editText(*w));
        EXPECT_FALSE(w->modified);
    }
    TwinBoxes boxes;
    SendMessageA(w->hwnd, WM_CLOSE, 0, 0);
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ((std::vector<int>{NOTEWIN_EVENT_CLOSING}), _owner.events);
    // A command the window does not know goes to the owner; without an owner
    // it is not handled.
    EXPECT_EQ(0, SendMessageA(w->hwnd, WM_COMMAND, MAKEWPARAM(999, 0), 0));
    EXPECT_EQ((std::vector<int>{NOTEWIN_EVENT_CLOSING, NOTEWIN_EVENT_COMMAND}), _owner.events);
    EXPECT_EQ(999, _owner.values.back());
    w->callback = nullptr;
    EXPECT_EQ(81, SendMessageA(w->hwnd, WM_COMMAND, MAKEWPARAM(999, 0), 0));
    delete w;
}

// The window comes up at its stored placement (under its class name in the
// program's section of the INI file), else at (0, 0) with 200 x 120, and
// never below the least tracking size of 100 x 100; the edit fills the
// client area below the header.
TEST_F(NoteWindow, ComesUpAtItsStoredOrDefaultSize)
{
    std::string ini = TESTjoin(TESTscratchDir("notewin3"), "sorvanix.ini");
    std::string section = std::string("[") + shell->g->instanceName + "]\r\n";
    struct {
        std::string text;
        int x, y, width, height;
    } cases[] = {
        {"", 0, 0, 200, 120},
        {section + "note=10 20 300 180\r\n", 10, 20, 300, 180},
        {section + "note=5 6 50 40\r\n", 5, 6, std::max(100, GetSystemMetrics(SM_CXMINTRACK)),
         std::max(100, GetSystemMetrics(SM_CYMINTRACK))},
        {section + "note=10 20 300\r\n", 0, 0, 200, 120},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.text);
        ASSERT_TRUE(TESTwriteFile(ini, k.text));
        ASSERT_TRUE(OSsetIniFile(ini.c_str()));
        Notewin *w = new Notewin(shell->g.get(), shell->frame, "note", "Sized", _onNote);
        ASSERT_TRUE(w->hwnd);
        w->show();
        TWINpumpPending();
        RECT r = TWINrectIn(w->hwnd, shell->frame->client);
        EXPECT_EQ(k.x, r.left);
        EXPECT_EQ(k.y, r.top);
        EXPECT_EQ(k.width, r.right - r.left);
        EXPECT_EQ(k.height, r.bottom - r.top);
        RECT client, edit;
        GetClientRect(w->hwnd, &client);
        edit = TWINrectIn(w->edit, w->hwnd);
        EXPECT_EQ(client.right, edit.right);
        EXPECT_NEAR(client.bottom, edit.bottom, 1);
        delete w;
    }
    ASSERT_TRUE(TESTwriteFile(ini, ""));
}

// F1 typed into the note asks its owner for the note editor's help topic.
TEST_F(NoteWindow, F1InTheTextAsksForTheEditorsHelp)
{
    Notewin *w = new Notewin(shell->g.get(), shell->frame, "note", "Help", _onNote);
    ASSERT_TRUE(w->edit);
    w->show();
    TWINpumpPending();
    SetForegroundWindow(shell->frame->hwnd);
    SetFocus(w->edit);
    TwinInput in;
    in.wait(200).key(VK_F1);
    in.start(200);
    in.join();
    bool asked = TWINpumpUntil([&] { return !_owner.events.empty(); });
    if (!asked) {
        TwinCapture cap;
        TWINcapture(w->hwnd, &cap);
        ADD_FAILURE() << "F1 asked for no help (screenshot " << TWINscreenshotPath() << ")";
    }
    ASSERT_EQ((std::vector<int>{NOTEWIN_EVENT_HELP}), _owner.events);
    EXPECT_STREQ(NOTEWIN_HELP_TOPIC, (const char *)_owner.values[0]);
    delete w;
}

} // namespace
