// The main frame under Wine with the program's own resources and a scratch
// INI file: its commands and events, error reports, the button bar read back
// from its pixels and the frame's message trace, the Preferences dialog
// driven inside its modal loop, the About box and the splash box.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/about/about.h"
#include "app/buttonbar/buttonbar.h"
#include "app/mainframe/appframe.h"
#include "app/prefs/prefs.h"
#include "app/settings/settings.h"
#include "core/char.h"
#include "graphics/gwingdi.h"
#include "core/os.h"
#include "core/str.h"
#include "tests/support/testenv.h"
#include "tests/support/winharness.h"
#include "winframe/pg.h"
#include "winframe/statusline.h"

namespace {

// The value is kept as text so that help topics and numeric values can be compared in the same
// way.
struct Event {
    int code;
    std::string value;
};
// Filled by recordEvent and shared by the tests; start() empties it, and a test clears it again
// before each action it wants to look at alone.
std::vector<Event> events;

// For a help event the value is a pointer to a string, which is copied at once so that the record
// does not depend on the pointer afterwards. Other values are written as decimal numbers.
void recordEvent(AppFrame *, intptr_t, int16_t code, intptr_t value)
{
    events.push_back({code, code == APPFRAME_EV_HELP ? std::string((const char *)value) : std::to_string(value)});
}

// Each event gives "code:value" and a space, so one event 2 with value 0 reads "2:0 " and no
// events give an empty string. A comparison therefore also catches surplus events.
std::string describe(const std::vector<Event> &e)
{
    std::string s;
    for (auto &v : e) s += std::to_string(v.code) + ":" + v.value + " ";
    return s;
}

// Runs `script` once the window titled `caption` is up, from a timer inside
// the modal loop `run` enters.
std::function<void(HWND)> _script;
// A timer procedure has no parameter for user data, so the script, the caption and the flag reach
// it through these variables. Only one scripted run can be active at a time.
std::string _caption;
bool _scriptRan;
void CALLBACK _scriptTimer(HWND, UINT, UINT_PTR id, DWORD)
{
    HWND w = FindWindowA(nullptr, _caption.c_str());
    // The dialog may not exist or be visible yet; the timer then simply fires again. The flag
    // keeps a script from running twice.
    if (!w || !IsWindowVisible(w) || _scriptRan) return;
    _scriptRan = true;
    // Stopped before the script runs, because a script that pumps messages could otherwise let the
    // timer fire again.
    KillTimer(nullptr, id);
    _script(w);
}
// Returns true only if the script ran and the guard did not have to step in. The script must close
// the window itself, or run() stays in its modal loop. Scripts post the closing command instead of
// sending it, so the dialog handles it after the script has returned.
bool runWithScript(const char *caption, const std::function<void()> &run, const std::function<void(HWND)> &script)
{
    // The shared state is set before the timer starts, because the timer procedure reads it.
    _script = script;
    _caption = caption;
    _scriptRan = false;
    UINT_PTR t = SetTimer(nullptr, 0, 100, _scriptTimer);
    TwinModalGuard guard(caption);
    run();
    // When the window never appeared, the timer is still running and would look for the caption
    // during later steps.
    if (!_scriptRan) KillTimer(nullptr, t);
    return _scriptRan && !guard.fired();
}

// The child dialog of the Preferences dialog that holds a control.
HWND pageWith(HWND dialog, int id)
{
    // Only direct children are searched and hidden ones are skipped, so a page counts only while
    // it is the one on show. The result is the page, not the control, and is null when no visible
    // page has that control.
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (IsWindowVisible(c) && GetDlgItem(c, id)) return GetDlgItem(c, id) ? c : nullptr;
    return nullptr;
}

// Counted by countBeep, which a test installs through PgSetBeepSeam after setting this to 0.
int beeps;
void countBeep(UINT) { beeps++; }

// A child window that notes each command id it is given and then declines it, so a test can see
// both that the command arrived and that the frame passed it on.
class TestChild : public MdiChild {
public:
    using MdiChild::MdiChild;
    std::vector<int> commands;
    LRESULT onCommand(Pmsg m) override
    {
        commands.push_back(PmsgCommandId(m));
        return APPFRAME_NOT_HANDLED;
    }
};

// Each test calls start() with the INI text it needs; nothing exists before that. The frame holds
// a pointer to the Pg, so the Pg has to outlive it.
class MainFrameTest : public ::testing::Test {
protected:
    std::string dir, ini;
    std::unique_ptr<Pg> g;
    AppFrame *frame = nullptr;

    // An ASSERT that fails in here leaves only this function; the test body goes on, which is why
    // the tests check what they need again.
    void start(const std::string &iniText)
    {
        dir = TESTscratchDir("mainframe");
        ini = TESTjoin(dir, "sorvanix.ini");
        ASSERT_TRUE(TESTwriteFile(ini, iniText));
        ASSERT_TRUE(OSsetIniFile(ini.c_str()));
        g.reset(new Pg("svnix", "Svnix", GetModuleHandleA(nullptr), nullptr, "", SW_SHOWNORMAL, 0));
        // Resources are to come from the test program itself, so a separately loaded resource
        // module is released and replaced. The comparison keeps the program's own module from
        // being freed.
        if (g->resourceInstance && g->resourceInstance != g->programInstance) FreeLibrary(g->resourceInstance);
        g->resourceInstance = g->programInstance;
        // Cleared before the frame is built, so that events raised during its creation stay on
        // record for the test.
        events.clear();
        frame = new AppFrame(g.get(), recordEvent, 0);
        ASSERT_NE(nullptr, TWINmake([&] { return frame->createWindow(0) ? frame->hwnd : nullptr; }));
        TWINshow(frame->hwnd);
        TWINpumpPending();
    }
    // Null when the frame has no bar or one of another class.
    ButtonBar *bar() { return dynamic_cast<ButtonBar *>(frame->bar); }
    // The frame goes before the Pg it uses. The write failure, environment and beep settings are
    // set through global functions and must not reach the next test, even when a test stopped at a
    // failed ASSERT.
    void TearDown() override
    {
        delete frame;
        g.reset();
        OSsetWriteFailAfter(-1);
        OSsetEnvironment(nullptr);
        PgSetBeepSeam(nullptr);
        OSrunAtExit();
    }
};

TEST_F(MainFrameTest, CommandsRaiseTheirEvents)
{
    start("[General Preferences]\r\nCategory=0\r\n");
    ASSERT_EQ(1u, events.size()); // the collection window asked for at creation
    EXPECT_EQ(APPFRAME_EV_OPEN_COLLECTION, events[0].code);
    ASSERT_NE(nullptr, frame->store);
    ASSERT_NE(nullptr, bar());
    // The expected text is the complete list of events for the command. Commands 808 and 809 share
    // one help topic, and 804 gives the topic "unused".
    struct {
        int command;
        const char *expected;
    } cases[] = {
        {102, "2:0 "}, {103, "0:0 "}, {180, "1:0 "}, {112, "4:0 "},
        {804, "6:unused "}, {808, "6:mMultiColView "}, {809, "6:mMultiColView "}, {800, "6:ReaderGuide "},
        {912, "5:912 "}, // no child: unhandled
    };
    for (auto &c : cases) {
        events.clear();
        // The high word and lParam are 0, the form a menu choice has.
        SendMessageA(frame->hwnd, WM_COMMAND, MAKEWPARAM(c.command, 0), 0);
        EXPECT_EQ(c.expected, describe(events)) << c.command;
    }
    EXPECT_TRUE(IsWindow(frame->hwnd)); // a close request only raises event 4

    // Without a command target a journal command goes to the active child,
    // which did not take it: then event 5.
    TestChild *child = new TestChild(g.get(), frame, nullptr);
    child->width = 200;
    child->height = 150;
    ASSERT_NE(nullptr, child->create("app_test_child", "child", 0, nullptr, "arrow"));
    child->show();
    TWINpumpPending();
    ASSERT_EQ(child, frame->activeChild());
    events.clear();
    TwinTrace trace(child->hwnd);
    SendMessageA(frame->hwnd, WM_COMMAND, MAKEWPARAM(181, 0), 0);
    // The child sees the command once and declines it; the frame then raises event 5 with the
    // command id as its value.
    EXPECT_EQ(std::vector<int>{181}, child->commands);
    EXPECT_EQ(1, trace.count(WM_COMMAND, child->hwnd));
    EXPECT_EQ("5:181 ", describe(events));
    // Removed before the picture window is made, so the next part starts without this child.
    delete child;

    // An active graphic frame answers a command it does not know as not
    // handled: the application gets it as event 5.
    auto *picture = new GraphicFrameWindow(g.get(), frame, FRAME_RASTER, nullptr, nullptr);
    ASSERT_NE(nullptr, picture->make("picture"));
    picture->showPicture();
    TWINpumpPending();
    ASSERT_EQ(picture, frame->activeChild());
    events.clear();
    SendMessageA(frame->hwnd, WM_COMMAND, MAKEWPARAM(912, 0), 0);
    EXPECT_EQ("5:912 ", describe(events));
    delete picture;

    // The About box is a dialog captioned "About Sorvanix".
    bool closed = runWithScript("About Sorvanix", [&] { SendMessageA(frame->hwnd, WM_COMMAND, 286, 0); },
                                [](HWND d) { PostMessageA(d, WM_COMMAND, IDOK, 0); });
    EXPECT_TRUE(closed);
    EXPECT_EQ(0, frame->frameStatus);
}

TEST_F(MainFrameTest, ErrorsGoToABoxFrom6000AndToTheStatusLineBelow)
{
    start("");
    TwinBoxes boxes;
    // 6000 is the lowest number that opens a box; 5999 goes to the status line.
    frame->showError("Disk full", 6000);
    ASSERT_EQ(1u, boxes.boxes.size());
    EXPECT_EQ("Sorvanix", boxes.boxes[0].caption);
    EXPECT_EQ("Disk full", boxes.boxes[0].text);
    EXPECT_TRUE(boxes.boxes[0].flags & MB_TASKMODAL);
    EXPECT_TRUE(boxes.boxes[0].flags & MB_ICONEXCLAMATION);
    frame->showError("Book not found", 5999);
    // An empty or null text opens no box even at 7000, so the count stays at one, and the status
    // line keeps the message before it.
    frame->showError("", 7000);
    frame->showError(nullptr, 7000);
    EXPECT_EQ(1u, boxes.boxes.size());
    int st = -1;
    ASSERT_NE(nullptr, frame->statusLine);
    EXPECT_STREQ("Book not found", frame->statusLine->getPaneText(&st, 1));
    // Recording shows in pane 2 and goes again.
    frame->showRecording(1);
    EXPECT_STREQ("RECORDING...", frame->statusLine->getPaneText(&st, 2));
    frame->showRecording(0);
    EXPECT_EQ(nullptr, frame->statusLine->getPaneText(&st, 2));
    // A pending collection name is handed over once.
    events.clear();
    // The event carries only 0; the name and number wait in the frame until takePendingCollection
    // fetches them.
    frame->openCollectionWindow("Manuals", 7);
    EXPECT_EQ("2:0 ", describe(events));
    // The buffer needs APPFRAME_NAME_MAX characters and one more for the closing zero.
    char name[APPFRAME_NAME_MAX + 1];
    int32_t value = 0;
    frame->takePendingCollection(name, &value);
    EXPECT_STREQ("Manuals", name);
    EXPECT_EQ(7, value);
    // The first call emptied the pending name, so a second one gives an empty string.
    frame->takePendingCollection(name, &value);
    EXPECT_STREQ("", name);
}

TEST_F(MainFrameTest, ButtonBarPressesSendTheirCommand)
{
    start("");
    ButtonBar *b = bar();
    ASSERT_NE(nullptr, b);
    // The extent is one pixel less than the button: 31 for 32 here, and 43 for 44 with text
    // buttons.
    EXPECT_EQ(31, b->extent()); // graphics only by default: 32 x 32 buttons
    TwinCapture raised;
    COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    // The capture is repeated until the bar has been painted, judged by its width and by the
    // shadow colour in the gap at (100, 15). Comparing against an unpainted bar would make the
    // later pixel counts meaningless.
    ASSERT_TRUE(TWINcaptureUntil(b->hwnd, &raised, [&](const TwinCapture &c) {
        return c.width > 200 && c.at(100, 15) == TWINrgb(shadow);
    }));
    EXPECT_EQ(TWINrgb(shadow), raised.at(100, 15)); // a gap shows the bar's colour
    RECT button = {2, 2, 29, 28};                    // inside the first button (Coll, 102)
    // Pixels that differ from the bar's colour show that a button face has been drawn there.
    EXPECT_GT(raised.countOther(button, shadow), 100);

    TwinTrace trace(frame->hwnd);
    events.clear();
    SendMessageA(b->hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(16, 15));
    TwinCapture down;
    ASSERT_TRUE(TWINcapture(b->hwnd, &down));
    // The first button's area of 32 x 31 pixels is compared with the raised capture; more than 20
    // of the 992 must differ.
    int differ = 0;
    for (int y = 0; y < 31; y++)
        for (int x = 0; x < 32; x++) differ += down.at(x, y) != raised.at(x, y);
    EXPECT_GT(differ, 20); // the pressed face
    SendMessageA(b->hwnd, WM_LBUTTONUP, 0, MAKELPARAM(16, 15));
    // The trace began before the press, so the first WM_COMMAND found is the one this click
    // caused.
    int at = trace.find(WM_COMMAND, 0, frame->hwnd);
    ASSERT_GE(at, 0);
    EXPECT_EQ(MAKEWPARAM(102, 0), trace.messages[(size_t)at].wParam);
    // No window handle is passed, so the frame receives the button's command in the same form as a
    // menu choice.
    EXPECT_EQ(0, trace.messages[(size_t)at].lParam);
    EXPECT_EQ("2:0 ", describe(events));

    // Dragged off before the release: nothing.
    trace.clear();
    // The press starts on the button, but the release is at x = 300, away from it.
    SendMessageA(b->hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(16, 15));
    SendMessageA(b->hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(300, 15));
    SendMessageA(b->hwnd, WM_LBUTTONUP, 0, MAKELPARAM(300, 15));
    EXPECT_EQ(0, trace.count(WM_COMMAND, frame->hwnd));

    // A grey command keeps the raised face and sends nothing.
    EnableMenuItem(GetMenu(frame->hwnd), 102, MF_BYCOMMAND | MF_GRAYED);
    trace.clear();
    SendMessageA(b->hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(16, 15));
    TwinCapture grey;
    ASSERT_TRUE(TWINcapture(b->hwnd, &grey));
    int changed = 0;
    for (int y = 0; y < 31; y++)
        for (int x = 0; x < 32; x++) changed += grey.at(x, y) != raised.at(x, y);
    EXPECT_EQ(0, changed);
    SendMessageA(b->hwnd, WM_LBUTTONUP, 0, MAKELPARAM(16, 15));
    EXPECT_EQ(0, trace.count(WM_COMMAND, frame->hwnd));
    EXPECT_GE(trace.count(WM_MENUSELECT, frame->hwnd), 1); // the help text still shows
    // Enabled again so that the rest of the test works with the usual menu.
    EnableMenuItem(GetMenu(frame->hwnd), 102, MF_BYCOMMAND | MF_ENABLED);

    // The bar's own configurations.
    int st = 0;
    // A known name returns its index, 0 or 1. An unknown one returns -1 and sets the status. With
    // two configurations, index 2 is the first one refused.
    EXPECT_EQ(0, b->addConfig(&st, "Button Bar Default"));
    EXPECT_EQ(1, b->addConfig(&st, "Button Bar Book"));
    EXPECT_EQ(-1, b->addConfig(&st, "Button Bar Nowhere"));
    EXPECT_EQ(BAR_ERR_UNKNOWN, st);
    EXPECT_EQ(BAR_ERR_INDEX, b->selectConfig(2));
    EXPECT_EQ(0, b->selectConfig(1));
    EXPECT_EQ(0, b->selectDefaultConfig());
}

TEST_F(MainFrameTest, PreferencesRoundTrip)
{
    // The first step compares the whole file with this text, so its layout and line ends matter.
    // The steps below share one frame and one INI file, and each starts from what the one before
    // left.
    std::string text = "[General Preferences]\r\nCategory=0\r\n\r\n[Book Window]\r\nView Orientation=0\r\n";
    start(text);
    ASSERT_NE(nullptr, frame->store);
    // The message the frame receives after preferences were changed; the trace counts it.
    UINT pref = Pwin::prefMessage();

    // OK with nothing changed: nothing written, no message.
    {
        TwinTrace trace(frame->hwnd);
        EXPECT_TRUE(runWithScript("Sorvanix Preferences", [&] { frame->showPreferences(); },
                                  [](HWND d) { PostMessageA(d, WM_COMMAND, IDOK, 0); }));
        // Empties the queue first, so that a posted message would be counted too.
        TWINpumpPending();
        EXPECT_EQ(0, trace.count(pref, frame->hwnd));
        EXPECT_EQ(text, TESTreadFile(ini));
    }
    // Left and Text only on the button-bar page.
    {
        TwinTrace trace(frame->hwnd);
        // Set by the script and checked after the dialog has closed. The script posts OK even
        // without the page, so a missing page gives a failed test and not a dialog that stays
        // open.
        bool pageFound = false;
        EXPECT_TRUE(runWithScript("Sorvanix Preferences", [&] { frame->showPreferences(); }, [&](HWND d) {
            // Nothing is selected in the list first: this page is already on show when the dialog
            // opens.
            HWND page = pageWith(d, 112);
            pageFound = page != nullptr;
            if (page) {
                // The radio buttons run from 110 to 113 and the stored placement is the offset
                // from 110, so 112 is written as 2.
                CheckRadioButton(page, 110, 113, 112);
                CheckDlgButton(page, 114, BST_CHECKED);
                CheckDlgButton(page, 115, BST_UNCHECKED);
            }
            PostMessageA(d, WM_COMMAND, IDOK, 0);
        }));
        EXPECT_TRUE(pageFound);
        TWINpumpPending();
        char buf[16];
        // Read back from the file, to prove that OK wrote it and did not only change the store in
        // memory.
        OSreadProfile(ini.c_str(), "Button Bar General", "Placement", "", buf, sizeof buf);
        EXPECT_STREQ("2", buf);
        OSreadProfile(ini.c_str(), "Button Bar General", "Style", "", buf, sizeof buf);
        EXPECT_STREQ("0", buf);
        int at = trace.find(pref, 0, frame->hwnd);
        ASSERT_GE(at, 0);
        EXPECT_EQ(0u, trace.messages[(size_t)at].wParam);
        // Two settings changed, but the frame is told once.
        EXPECT_EQ(1, trace.count(pref, frame->hwnd));
        ASSERT_NE(nullptr, bar());
        EXPECT_EQ(BAR_LEFT, bar()->placement);
        EXPECT_EQ(43, bar()->extent()); // text buttons are 44 wide
        RECT r;
        GetWindowRect(bar()->hwnd, &r);
        EXPECT_GT(r.bottom - r.top, r.right - r.left); // along the left edge
    }
    // A write that fails: the warning, and the INI file as it was.
    {
        // Taken after the previous step has written its settings, so the file must still hold Left
        // and Text only afterwards.
        std::string before = TESTreadFile(ini);
        TwinBoxes boxes;
        EXPECT_TRUE(runWithScript("Sorvanix Preferences", [&] { frame->showPreferences(); }, [&](HWND d) {
            HWND page = pageWith(d, 112);
            if (page) CheckRadioButton(page, 110, 113, 111);
            // Turned on only now, so that opening the dialog is not affected and the write made by
            // OK is the one that fails.
            OSsetWriteFailAfter(0);
            PostMessageA(d, WM_COMMAND, IDOK, 0);
        }));
        // Turned off before the checks, because a failed ASSERT would skip anything placed after
        // it.
        OSsetWriteFailAfter(-1);
        ASSERT_EQ(1u, boxes.boxes.size());
        EXPECT_EQ("Sorvanix Warning", boxes.boxes[0].caption);
        EXPECT_NE(std::string::npos, boxes.boxes[0].text.find("Unable to write preference settings"));
        EXPECT_EQ(before, TESTreadFile(ini));
    }
    // Defaults on the book page, then Cancel: the defaults stay in memory only.
    {
        // The reset can only be seen if the store still holds the 0 from the INI file and not the
        // default of 2.
        ASSERT_EQ(0, frame->store->getInt(PREF_GROUP_BOOK, PREF_BOOK_ORIENTATION, -1));
        bool reset = false;
        EXPECT_TRUE(runWithScript("Sorvanix Preferences", [&] { frame->showPreferences(); }, [&](HWND d) {
            HWND list = GetDlgItem(d, PREFDLG_LIST);
            // LB_SETCURSEL sends no selection notification to the dialog. Repainting the list at
            // once is what the script relies on to bring up the page, which it then looks for
            // among the visible children.
            SendMessageA(list, LB_SETCURSEL, 1, 0);
            InvalidateRect(list, nullptr, TRUE);
            UpdateWindow(list);
            HWND page = pageWith(d, 212);
            // Radio button 210 stands for orientation 0 and 212 for 2, so Defaults must move the
            // mark from 210 to 212.
            bool before = page && IsDlgButtonChecked(page, 210) == BST_CHECKED;
            // Sent, not posted, so that the page has been reset before the next line reads it.
            SendMessageA(d, WM_COMMAND, MAKEWPARAM(PREFDLG_DEFAULTS, 0), 0);
            reset = before && page && IsDlgButtonChecked(page, 212) == BST_CHECKED;
            PostMessageA(d, WM_COMMAND, IDCANCEL, 0);
        }));
        EXPECT_TRUE(reset);
        // After Cancel the store answers 2 while the file still says 0.
        EXPECT_EQ(2, frame->store->getInt(PREF_GROUP_BOOK, PREF_BOOK_ORIENTATION, -1));
        char buf[16];
        OSreadProfile(ini.c_str(), "Book Window", "View Orientation", "", buf, sizeof buf);
        EXPECT_STREQ("0", buf);
    }
    // The playback interval takes digits only.
    {
        beeps = 0;
        PgSetBeepSeam(countBeep);
        std::string typed;
        EXPECT_TRUE(runWithScript("Sorvanix Preferences", [&] { frame->showPreferences(); }, [&](HWND d) {
            HWND list = GetDlgItem(d, PREFDLG_LIST);
            SendMessageA(list, LB_SETCURSEL, 4, 0);
            InvalidateRect(list, nullptr, TRUE);
            UpdateWindow(list);
            HWND page = pageWith(d, PREFDLG_INTERVAL_EDIT);
            HWND edit = page ? GetDlgItem(page, PREFDLG_INTERVAL_EDIT) : nullptr;
            if (edit) {
                // Emptied first, so that the typed characters do not join the interval already in
                // the field.
                SetWindowTextA(edit, "");
                // Both digits are taken and the letter is refused with one beep, which leaves
                // "12".
                for (char c : {'1', '2', 'a'}) SendMessageA(edit, WM_CHAR, (WPARAM)c, 1);
                char buf[16] = "";
                GetWindowTextA(edit, buf, sizeof buf);
                typed = buf;
            }
            PostMessageA(d, WM_COMMAND, IDCANCEL, 0);
        }));
        EXPECT_EQ("12", typed);
        EXPECT_EQ(1, beeps);
        char buf[16];
        // The category is the list index chosen above, 4, and it is written even on Cancel.
        OSreadProfile(ini.c_str(), "General Preferences", "Category", "", buf, sizeof buf);
        EXPECT_STREQ("4", buf); // Cancel keeps the category
    }
}

// Hides only USER; other names are looked up in the real environment.
const char *noUser(const char *name) { return strcmp(name, "USER") == 0 ? nullptr : getenv(name); }

TEST_F(MainFrameTest, AboutBoxShowsTheInstallation)
{
    start("");
    // Set before the box is built, so that its texts are made without a USER variable.
    OSsetEnvironment(noUser);
    int st = -1;
    // The picture depends on the program name without regard to case: "svnix", "SVNIX" and "Svnix"
    // have one, "Reader" has none.
    DlogAbout box(&st, g.get(), frame->hwnd, false, "svnix");
    ASSERT_EQ(0, st);
    ASSERT_NE(nullptr, box.picture);
    RECT ok = {}, client = {};
    EXPECT_TRUE(runWithScript("About Sorvanix", [&] { box.showBox(); }, [&](HWND d) {
        // Measured while the dialog is open, since its window is gone once showBox returns.
        ok = TWINrectIn(GetDlgItem(d, IDOK), d);
        GetClientRect(d, &client);
        PostMessageA(d, WM_COMMAND, IDOK, 0);
    }));
    // The box shows paths in lower case, so the expected ones are mapped the same way. The copies
    // belong to the test and are freed with OSfree.
    char *lower = STRmapDup(CHARlower, OSiniFile("sorvanix.ini"));
    EXPECT_STREQ(lower, box.values[0]);
    OSfree(lower);
    EXPECT_STREQ("Unknown (USER variable unset)", box.values[1]);
    char *file = g->resourceFileName();
    char *fileLower = STRmapDup(CHARlower, file);
    EXPECT_STREQ(fileLower, box.values[2]);
    OSfree(file);
    OSfree(fileLower);
    for (const char *v : {box.values[0], box.values[2]})
        for (const char *p = v; p && *p; p++) EXPECT_FALSE(*p >= 'A' && *p <= 'Z') << v;
    // OK centred under the panel, below the picture and the text block.
    EXPECT_EQ((box.boxWidth - (ok.right - ok.left)) / 2, ok.left);
    // The button's top edge lies 12 pixels below the picture and text block together.
    EXPECT_EQ(box.pictureHeight + box.blockHeight + 12, ok.top);

    // Shift and Tab held: the second picture.
    TwinKeys keys;
    // The keys are held only while the box is constructed, because that is when the picture is
    // chosen.
    keys.press(VK_SHIFT);
    keys.press(VK_TAB);
    DlogAbout alt(&st, g.get(), frame->hwnd, false, "SVNIX");
    keys.release(VK_SHIFT);
    keys.release(VK_TAB);
    ASSERT_NE(nullptr, alt.picture);
    // Copies the bitmap's raw pixel bytes, row width in bytes times height. Bitmaps of different
    // sizes give vectors of different lengths, which compare as unequal.
    auto bits = [](HBITMAP b) {
        BITMAP bm;
        GetObjectA(b, sizeof bm, &bm);
        std::vector<char> v((size_t)bm.bmWidthBytes * bm.bmHeight);
        GetBitmapBits(b, (LONG)v.size(), v.data());
        return v;
    };
    HBITMAP second = LoadBitmapA(g->resourceInstance, ABOUT_ALT_PICTURE);
    EXPECT_EQ(bits(second), bits(alt.picture));
    EXPECT_NE(bits(box.picture), bits(alt.picture));
    // This bitmap was loaded by the test itself, so the test deletes it.
    DeleteObject(second);
    DlogAbout other(&st, g.get(), frame->hwnd, false, "Reader");
    EXPECT_EQ(nullptr, other.picture);
}

// Counts the completion calls, so a second call would show as well as a missing one.
int splashDone;
void onSplashDone(intptr_t) { splashDone++; }

TEST_F(MainFrameTest, SplashEndsOnAnyTimer)
{
    start("");
    // Runs once with a picture and once without, since a splash box without one must end and
    // report in the same way.
    for (bool picture : {true, false}) {
        int st = -1;
        DlogAbout *splash = new DlogAbout(&st, g.get(), frame->hwnd, true, picture ? "Svnix" : "Reader");
        ASSERT_EQ(0, st);
        splashDone = 0;
        // Set before the box is shown, so that it is in place whenever the box ends.
        splash->setCompletion(onSplashDone, 0);
        EXPECT_EQ(0, splash->showBox());
        // The handle is kept apart from the object, for the check after the window has been
        // destroyed.
        HWND w = splash->hwnd;
        ASSERT_NE(nullptr, w);
        if (picture) EXPECT_TRUE(IsWindowVisible(w));
        // The id 4242 is arbitrary: the box ends on a timer message without asking which timer it
        // was.
        SendMessageA(w, WM_TIMER, 4242, 0);
        EXPECT_EQ(1, splashDone) << picture;
        EXPECT_FALSE(IsWindow(w));
        // The end of the box destroys the window but not the object, which the test still owns.
        delete splash;
    }
    // Through the context, as the frame shows it: it ends by its own timer.
    EXPECT_EQ(0, g->showSplashBox(frame->hwnd));
    HWND box = nullptr;
    // "#32770" is the window class of dialogs. The search needs no caption, and messages are
    // pumped for up to two seconds while it waits.
    EXPECT_TRUE(TWINpumpUntil([&] { return (box = FindWindowExA(nullptr, nullptr, "#32770", nullptr)) != nullptr; }, 2000));
    // The box's timer message arrives only while messages are pumped. If no box was found, this
    // wait ends at once and the line above has already failed.
    EXPECT_TRUE(TWINpumpUntil([&] { return !box || !IsWindow(box); }, 5000));
}

} // namespace
