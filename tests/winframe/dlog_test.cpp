// Dialogs under Wine: modal and modeless runs, the system menu's close, the
// Enter edit, the radio range, check boxes under real clicks, the parent's
// default button and the closed message, measure requests before the
// dialog's initialisation, the active modeless dialog, the prompt from the
// language library, the file dialogs through their seam and one real Open
// dialog, and a dialog from a resource-only library loaded as a data file.
#include "winframe/dlog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/testenv.h"
#include "tests/support/winharness.h"
#include "winframe/ctl.h"
#include "winframe/pcache.h"
#include "winframe/pg.h"

namespace {

// The caller owns the new context; the fixture keeps it in a unique_ptr. The module handle is that
// of the test program, and tests that need a library's templates set resourceInstance afterwards.
Pg *newContext()
{
    return new Pg("svnixtest", "SvnixTest", GetModuleHandleA(nullptr), nullptr, "", SW_SHOWNORMAL, 0);
}

// Loading as a data file maps the library for its resources only: its entry point does not run.
// The result is null when the file can't be loaded, which the callers assert.
HINSTANCE loadData(const std::string &path)
{
    return LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
}

// A dialog that records what reaches its slots.
class TestDlg : public DlogMgr {
public:
    // Ids in order of arrival; commandControls grows in step with it, so equal indices belong to
    // the same command.
    std::vector<int> commands;
    std::vector<LPARAM> commandControls;
    int measured = 0, initialised = 0, measuredBeforeInit = 0;
    int postOnInit = 0;        // a command posted from WM_INITDIALOG
    UINT sysOnInit = 0;        // a system command posted from WM_INITDIALOG
    // When false, a Cancel is recorded but does not end the dialog, so a test can tell whether
    // something else closed it.
    bool endOnCancel = true;

    TestDlg(Pg *g, HWND parent) : DlogMgr(nullptr, g, parent) {}
    // The messages are posted, not sent, so they are handled only after initialisation has
    // returned. This is how a modal test acts on its dialog, since runModal does not return before
    // the dialog ends.
    INT_PTR onInitDialog(Pmsg m) override
    {
        initialised++;
        if (postOnInit) PostMessageA(m.hwnd, WM_COMMAND, MAKEWPARAM(postOnInit, 0), 0);
        if (sysOnInit) PostMessageA(m.hwnd, WM_SYSCOMMAND, sysOnInit, 0);
        return DlogMgr::onInitDialog(m);
    }
    // OK ends only a modal run, and with 7, a value that can't be mistaken for IDOK. A modeless
    // dialog merely records it, so that tests can count commands while the window stays open.
    INT_PTR onCommand(Pmsg m) override
    {
        commands.push_back(PmsgCommandId(m));
        commandControls.push_back(m.lParam);
        if (PmsgCommandId(m) == IDOK && modal) endDialog(7);
        if (PmsgCommandId(m) == IDCANCEL && endOnCancel) endDialog(IDCANCEL);
        return 1;
    }
    // Counts separately the requests that arrive while initialised is still 0, that is, before
    // WM_INITDIALOG.
    INT_PTR onMeasureItem(Pmsg) override
    {
        measured++;
        if (!initialised) measuredBeforeInit++;
        return 1;
    }
    int tabs = 0;
    INT_PTR onTabKey(Pmsg) override
    {
        tabs++;
        return 1;
    }
    int count(int id) const
    {
        int n = 0;
        for (int c : commands) n += c == id;
        return n;
    }
};

int g_done = 0;
intptr_t g_doneValue = 0;
// The completion callback is a plain function without an object, so it leaves its results in
// globals, which SetUp clears before each test.
void onDone(intptr_t v)
{
    g_done++;
    g_doneValue = v;
}

// Each test gets a fresh context. Dialog objects are locals of the test body and are destroyed
// before TearDown, while the context lives until the fixture itself goes, so it outlasts every
// dialog that points to it.
class Dialogs : public testing::Test {
protected:
    std::unique_ptr<Pg> g;
    void SetUp() override
    {
        g.reset(newContext());
        g_done = 0;
        g_doneValue = 0;
    }
    void TearDown() override
    {
        g->setActiveDialog(nullptr);
    }
    // The window handle is read from the object after createModeless, so a failed creation shows
    // as null and each caller asserts it. The object stays the caller's and must outlive its
    // window or take it along.
    HWND makeModeless(DlogMgr *d, const char *name)
    {
        return TWINmake([&] {
            d->createModeless(name);
            return d->hwnd;
        });
    }
};

TEST_F(Dialogs, ModalEndsByAPostedCommandAndSystemCloseIsCancel)
{
    {
        TestDlg d(g.get(), nullptr);
        d.postOnInit = IDOK;
        TwinModalGuard guard("modal dialog ended by a posted OK");
        // The 7 comes from endDialog in TestDlg::onCommand, which shows that the value given there
        // is what runModal returns. Afterwards the object must hold neither the modal mark nor a
        // window.
        EXPECT_EQ(7, d.runModal("MAINDLG"));
        EXPECT_EQ(0, d.modal);
        EXPECT_EQ(nullptr, d.hwnd);
    }
    {
        TestDlg d(g.get(), nullptr);
        // In a modal dialog the system close arrives as one IDCANCEL command. TestDlg ends the
        // dialog on it, and the completion then runs once with the value 99 it was registered
        // with.
        d.sysOnInit = SC_CLOSE;
        d.setCompletion(onDone, 99);
        TwinModalGuard guard("modal dialog closed from its system menu");
        EXPECT_EQ(IDCANCEL, d.runModal("MAINDLG"));
        EXPECT_EQ(1, d.count(IDCANCEL));
        EXPECT_EQ(1, g_done);
        EXPECT_EQ(99, g_doneValue);
    }
}

TEST_F(Dialogs, ModelessSystemCloseEndsWithoutCancel)
{
    TestDlg d(g.get(), nullptr);
    // TestDlg now ignores Cancel, so if the window goes away it was the system close itself that
    // ended it.
    d.endOnCancel = false;
    d.setCompletion(onDone, 5);
    HWND w = makeModeless(&d, "PLAINDLG");
    ASSERT_TRUE(w);
    SendMessageA(w, WM_SYSCOMMAND, SC_CLOSE, 0);
    TWINpumpUntil([&] { return !IsWindow(w); });
    EXPECT_FALSE(IsWindow(w));
    EXPECT_EQ(nullptr, d.hwnd);
    EXPECT_EQ(1, g_done);
    EXPECT_EQ(0, d.count(IDCANCEL)); // the modeless close is not made a Cancel
}

TEST_F(Dialogs, OnlyTheFirstEnterEditTurnsEnterIntoOk)
{
    TestDlg d(g.get(), nullptr);
    HWND w = makeModeless(&d, "MAINDLG");
    ASSERT_TRUE(w);
    // Both ids lie in the Enter range, but an object has room for one subclassed edit, and the
    // first one takes it.
    HWND first = GetDlgItem(w, 1400), second = GetDlgItem(w, 1401);
    EXPECT_EQ(first, d.edit);
    EXPECT_EQ((LONG_PTR)DlogMgr::editWndProc, GetWindowLongPtrA(first, GWLP_WNDPROC));
    EXPECT_NE((LONG_PTR)DlogMgr::editWndProc, GetWindowLongPtrA(second, GWLP_WNDPROC));
    // A second edit is refused with its own error and a null window with 2. The null case uses a
    // new object, whose place is still free.
    EXPECT_EQ(DLOG_ERR_EDIT_TAKEN, d.subclassEdit(second));
    EXPECT_EQ(2, TestDlg(g.get(), nullptr).subclassEdit(nullptr));

    // The edit that must do nothing is tried first and given 100 ms, so a wrongly posted OK would
    // be counted before the real one is sent.
    SendMessageA(second, WM_CHAR, VK_RETURN, 1);
    TWINpumpFor(100);
    EXPECT_EQ(0, d.count(IDOK));
    SendMessageA(first, WM_CHAR, VK_RETURN, 1);
    TWINpumpUntil([&] { return d.count(IDOK) > 0; }, 2000);
    ASSERT_EQ(1, d.count(IDOK));
    // The OK made from Enter carries no control handle, unlike the notification of a real button.
    EXPECT_EQ(0, d.commandControls.back());
    // Other characters still reach the edit.
    SendMessageA(first, WM_CHAR, 'x', 1);
    EXPECT_EQ("x", TWINtext(first));
    d.endDialog(0);
}

TEST_F(Dialogs, RadioRangeChecksTheClickedOneOnly)
{
    TestDlg d(g.get(), nullptr);
    d.setRadioRange(300, 305);
    HWND w = makeModeless(&d, "MAINDLG");
    ASSERT_TRUE(w);
    // Button 306 lies just outside the range and is checked beforehand, so it shows whether the
    // clearing goes too far.
    CheckDlgButton(w, 306, BST_CHECKED);
    CheckDlgButton(w, 300, BST_CHECKED);
    // Button 300 starts checked, so the first round has to clear it as well as set 302. Then come
    // both ends of the range. The notification is sent without a click on the button, so the marks
    // can only come from the dialog's handling.
    for (int id : {302, 305, 300}) {
        SendMessageA(w, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)GetDlgItem(w, id));
        for (int r = 300; r <= 305; r++)
            EXPECT_EQ(r == id ? BST_CHECKED : BST_UNCHECKED,
                      SendMessageA(GetDlgItem(w, r), BM_GETCHECK, 0, 0)) << "after " << id << ", " << r;
        EXPECT_EQ(BST_CHECKED, SendMessageA(GetDlgItem(w, 306), BM_GETCHECK, 0, 0));
    }
    // A command from outside the range must neither clear 300 nor touch 306.
    SendMessageA(w, WM_COMMAND, MAKEWPARAM(306, BN_CLICKED), (LPARAM)GetDlgItem(w, 306));
    EXPECT_EQ(BST_CHECKED, SendMessageA(GetDlgItem(w, 300), BM_GETCHECK, 0, 0));
    EXPECT_EQ(BST_CHECKED, SendMessageA(GetDlgItem(w, 306), BM_GETCHECK, 0, 0));
    d.endDialog(0);
}

TEST_F(Dialogs, CheckBoxesUnderRealClicks)
{
    TestDlg d(g.get(), nullptr);
    HWND w = makeModeless(&d, "MAINDLG");
    ASSERT_TRUE(w);
    TWINshow(w);
    // Box 200 is a plain check box that the dialog has to flip; box 201 is automatic and flips
    // itself.
    HWND plain = GetDlgItem(w, 200), autoBox = GetDlgItem(w, 201);
    RECT p = TWINrectIn(plain, nullptr), a = TWINrectIn(autoBox, nullptr);
    TwinInput in;
    // Real mouse input is used because only then does the automatic box make its own flip. Had the
    // dialog flipped it as well, two flips would leave it unchecked.
    in.click(p.left + 5, (p.top + p.bottom) / 2).wait(150);
    in.click(a.left + 5, (a.top + a.bottom) / 2).wait(150);
    in.start(200);
    in.join();
    TWINpumpFor(200);
    EXPECT_EQ(1, d.count(200));
    EXPECT_EQ(BST_CHECKED, SendMessageA(plain, BM_GETCHECK, 0, 0)); // flipped once
    EXPECT_EQ(BST_CHECKED, SendMessageA(autoBox, BM_GETCHECK, 0, 0)); // its own flip stands
    // Another notification of the plain box flips nothing.
    SendMessageA(w, WM_COMMAND, MAKEWPARAM(200, BN_SETFOCUS), (LPARAM)plain);
    EXPECT_EQ(BST_CHECKED, SendMessageA(plain, BM_GETCHECK, 0, 0));
    TwinInput again;
    again.click(p.left + 5, (p.top + p.bottom) / 2).wait(150);
    again.start(100);
    again.join();
    TWINpumpFor(200);
    // The second click clears the mark, so the dialog toggles the box and does not just set it.
    EXPECT_EQ(BST_UNCHECKED, SendMessageA(plain, BM_GETCHECK, 0, 0));
    if (HasFailure()) {
        TwinCapture c;
        TWINcapture(w, &c);
    }
    d.endDialog(0);
}

TEST_F(Dialogs, ParentDialogKeepsItsDefaultButtonAndHearsTheClose)
{
    DlogMgr parent(nullptr, g.get(), nullptr);
    HWND pw = makeModeless(&parent, "PARENTDLG");
    ASSERT_TRUE(pw);
    // The answer holds the default button's id in the low word and DC_HASDEFID in the high word,
    // here button 77. It is kept to compare after the child has closed.
    LRESULT before = SendMessageA(pw, DM_GETDEFID, 0, 0);
    EXPECT_EQ(MAKELONG(77, DC_HASDEFID), before);
    // The child is on the heap and deleted only at the end, because its address is compared with
    // the lParam of the closed message.
    TestDlg *child = new TestDlg(g.get(), pw);
    HWND cw = makeModeless(child, "PLAINDLG");
    ASSERT_TRUE(cw);
    // The trace starts after the child is up, so it holds only what the parent receives because of
    // the close.
    TwinTrace trace(pw);
    child->endDialog(0);
    TWINpumpFor(200);
    EXPECT_EQ(before, SendMessageA(pw, DM_GETDEFID, 0, 0));
    int i = trace.find(DlogMgr::closedMessage());
    ASSERT_GE(i, 0);
    // The message is posted, so the parent handles it after endDialog has returned. The object
    // must still exist then if its pointer is to be used.
    EXPECT_TRUE(trace.messages[i].posted);
    EXPECT_EQ(0u, trace.messages[i].wParam);
    EXPECT_EQ((LPARAM)child, trace.messages[i].lParam);
    // WM_USER + 1 is DM_SETDEFID. A closed message with that number would be taken by a parent
    // dialog as an order to change its default button.
    EXPECT_NE(WM_USER + 1, DlogMgr::closedMessage());
    EXPECT_EQ(-1, trace.find(DM_SETDEFID));
    delete child;
    parent.endDialog(0);
}

TEST_F(Dialogs, MeasureBeforeInitReachesTheObjectConstructedLast)
{
    // The system asks for the height of a fixed owner-drawn list while the control is being
    // created, before WM_INITDIALOG, when the window is not yet tied to an object. The request
    // goes to the object constructed last, so two are made here and the older must get none.
    TestDlg older(g.get(), nullptr);
    TestDlg d(g.get(), nullptr);
    HWND w = makeModeless(&d, "MAINDLG");
    ASSERT_TRUE(w);
    EXPECT_GT(d.measuredBeforeInit, 0);
    EXPECT_EQ(0, older.measured);
    // Once the dialog is up its properties decide, whoever was constructed since.
    TestDlg newer(g.get(), nullptr);
    // The fields are control type, id, item, width, height and data. The request names list 150,
    // as the system would.
    MEASUREITEMSTRUCT mi = {ODT_LISTBOX, 150, 0, 0, 16, 0};
    int before = d.measured;
    SendMessageA(w, WM_MEASUREITEM, 150, (LPARAM)&mi);
    EXPECT_EQ(before + 1, d.measured);
    EXPECT_EQ(0, newer.measured);
    EXPECT_EQ(w, d.hwnd);
    d.endDialog(0);
}

TEST_F(Dialogs, TheActiveDialogFollowsActivation)
{
    TestDlg a(g.get(), nullptr), b(g.get(), nullptr);
    HWND wa = makeModeless(&a, "PLAINDLG");
    HWND wb = makeModeless(&b, "PLAINDLG");
    ASSERT_TRUE(wa && wb);
    a.moveTo(300, 300);
    // Two rounds make each dialog active again after the other has taken its place.
    for (int round = 0; round < 2; round++) {
        TWINshow(wa);
        TWINpumpUntil([&] { return g->activeDialog == wa; }, 2000);
        EXPECT_EQ(wa, g->activeDialog);
        TWINshow(wb);
        TWINpumpUntil([&] { return g->activeDialog == wb; }, 2000);
        EXPECT_EQ(wb, g->activeDialog);
    }
    b.endDialog(0);
    // An ended dialog must not stay behind as the active one, since its handle is no longer valid.
    EXPECT_NE(wb, g->activeDialog);
    a.endDialog(0);
}

TEST_F(Dialogs, TabReachesItsSlotFromCharAndCharToItem)
{
    TestDlg d(g.get(), nullptr);
    HWND w = makeModeless(&d, "MAINDLG");
    ASSERT_TRUE(w);
    HWND list = GetDlgItem(w, 150);
    // WM_CHARTOITEM carries the key in the low word and the caret in the high word.
    EXPECT_EQ(1, SendMessageA(w, WM_CHARTOITEM, MAKEWPARAM(VK_TAB, 3), (LPARAM)list));
    // The caret position 3 makes the whole wParam 0x30009, so the key is found only if the low
    // word is taken alone.
    EXPECT_EQ(1, d.tabs);
    // The caret value 9 equals VK_TAB, so reading the wrong word would count a Tab here.
    SendMessageA(w, WM_CHARTOITEM, MAKEWPARAM('a', 9), (LPARAM)list);
    SendMessageA(w, WM_CHAR, 'a', 0);
    EXPECT_EQ(1, d.tabs);
    SendMessageA(w, WM_CHAR, VK_TAB, 0);
    EXPECT_EQ(2, d.tabs);
    // A drawing request for a control without an object is left alone.
    DRAWITEMSTRUCT di = {ODT_LISTBOX, 150, 0, ODA_DRAWENTIRE, 0, list, nullptr, {0, 0, 10, 10}, 0};
    EXPECT_EQ(0, SendMessageA(w, WM_DRAWITEM, 150, (LPARAM)&di));
    d.endDialog(0);
}

TEST_F(Dialogs, DeletingTheObjectOfAModelessDialogTakesItsWindow)
{
    TestDlg *d = new TestDlg(g.get(), nullptr);
    HWND w = makeModeless(d, "MAINDLG");
    ASSERT_TRUE(w);
    HWND edit = GetDlgItem(w, 1400);
    // The object is deleted without endDialog, so its destructor has to destroy the window, and
    // the subclassed edit goes with it.
    delete d;
    EXPECT_FALSE(IsWindow(w));
    EXPECT_FALSE(IsWindow(edit));
    // The static pointer used while a dialog is created must not keep the address of the deleted
    // object.
    EXPECT_EQ(nullptr, DlogMgr::creating);
    // Messages for a window of that number now reach no object.
    EXPECT_EQ(0, DlogMgr::dlgProc(w, WM_COMMAND, IDOK, 0));
}

// ---- The prompt of the language library ----------------------------------------------

class PromptProbe : public DlogPrompt {
public:
    // 99 can't be a result here, so it would show that EM_GETSEL wrote nothing.
    DWORD selStart = 99, selEnd = 99;
    PromptProbe(Pg *g) : DlogPrompt(nullptr, g, nullptr, "Journal file:", "Save Journal As") {}
    // The base class goes first because it fills in the texts and the selection. They are read at
    // once, since the window is gone by the time run returns.
    INT_PTR onInitDialog(Pmsg m) override
    {
        INT_PTR r = DlogPrompt::onInitDialog(m);
        SendDlgItemMessageA(m.hwnd, DLOG_PROMPT_EDIT, EM_GETSEL, (WPARAM)&selStart, (LPARAM)&selEnd);
        label110 = TWINtext(GetDlgItem(m.hwnd, DLOG_PROMPT_LABEL));
        title = TWINtext(m.hwnd);
        return r;
    }
    std::string label110, title;
};

TEST_F(Dialogs, PromptFromTheLanguageLibrary)
{
    HINSTANCE lib = loadData(TESTbinaryPath("resources/sxrENU.dll"));
    ASSERT_TRUE(lib) << "the language library must be built";
    // With this set, the prompt's template is looked up in the language library and not in the
    // test program.
    g->resourceInstance = lib;
    {
        PromptProbe p(g.get());
        // The 1 asks for the text to be selected. It has 19 characters, so the selection runs from
        // 0 to 19 and the first typed key replaces the old path.
        ASSERT_EQ(0, p.setText("C:\\JOURNALS\\OLD.JRN", 1));
        TwinModalGuard guard("prompt answered with typed text");
        TwinInput in;
        in.wait(300).key('N').key('E').key('W').key(VK_RETURN);
        // The input has to be started before run, which blocks until the prompt is answered. Its
        // waits give the window time to appear.
        in.start(300);
        INT_PTR r = p.run();
        in.join();
        EXPECT_EQ(1, r);
        ASSERT_TRUE(p.answer);
        // The keys are pressed without Shift, so the letters arrive in lower case.
        EXPECT_STREQ("new", p.answer);
        EXPECT_EQ(0u, p.selStart);
        EXPECT_EQ(19u, p.selEnd);
        EXPECT_EQ("Journal file:", p.label110);
        EXPECT_EQ("Save Journal As", p.title);
    }
    {
        PromptProbe p(g.get());
        p.setText("keep", 0);
        TwinModalGuard guard("prompt cancelled by Esc");
        TwinInput in;
        in.wait(300).key(VK_ESCAPE);
        in.start(300);
        INT_PTR r = p.run();
        in.join();
        // Esc gives 2, the value of IDCANCEL, and the answer keeps the text set before the run.
        EXPECT_EQ(2, r);
        EXPECT_STREQ("keep", p.answer);
    }
    {
        // A whole path comes back.
        PromptProbe p(g.get());
        // The path has 3 + 200 + 4 = 207 characters and must come back uncut.
        std::string longPath = "Z:\\" + std::string(200, 'p') + ".JRN";
        p.setText(longPath.c_str(), 0);
        TwinModalGuard guard("prompt with a long path");
        TwinInput in;
        in.wait(300).key(VK_RETURN);
        in.start(300);
        EXPECT_EQ(1, p.run());
        in.join();
        EXPECT_EQ(longPath, p.answer);
    }
}

// ---- File dialogs ------------------------------------------------------------------

struct FileCall {
    OPENFILENAMEA record;
    // A copy of the name at the time of the call. The pointers in record still lead to the
    // caller's buffers, and lpstrFile is about to be overwritten by the reply.
    std::string fileBefore;
};
std::vector<FileCall> g_calls;
std::string g_reply;
BOOL g_accept = TRUE;

// Stands in for the system's open and save dialogs and keeps to their contract: false leaves the
// file buffer alone. A reply is refused unless it fits with its terminator, so at most nMaxFile -
// 1 characters are written.
BOOL fakeDialog(OPENFILENAMEA *r)
{
    g_calls.push_back({*r, r->lpstrFile});
    if (!g_accept) return FALSE;
    if (g_reply.size() >= r->nMaxFile) return FALSE;
    strcpy(r->lpstrFile, g_reply.c_str());
    return TRUE;
}

// Only the address of this hook is compared, as the seam never opens a window. A hook's 0 means
// that the dialog handles the message itself.
UINT_PTR CALLBACK hookProc(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

TEST(FileDialogs, RecordSharedBufferAndLongPaths)
{
    g_calls.clear();
    // The seam is shared by all DlogFile objects, so the test must put it back to null at its end.
    DLOGFILEsetSeam(fakeDialog, fakeDialog);
    // The terminator of the literal itself supplies the second zero that ends a filter list.
    const char *filter = "Journal(*.JRN)\0*.JRN\0";
    int status = -1;
    DlogFile f(&status, nullptr, "JRN", &filter, "Open Journal", nullptr, nullptr, GetModuleHandleA(nullptr));
    EXPECT_EQ(0, status);
    std::string chosen = "Z:\\" + std::string(200, 'd') + "\\A.JRN";
    g_reply = chosen;
    g_accept = TRUE;
    char path[MAX_PATH] = "";
    ASSERT_TRUE(f.getOpenName((HWND)0, "Z:\\tmp", "first.jrn", "first", path));
    EXPECT_EQ(chosen, path);
    ASSERT_EQ(1u, g_calls.size());
    // This reference points into the vector and must not be used after the next dialog call, whose
    // push_back may move the elements.
    const OPENFILENAMEA &r = g_calls[0].record;
    EXPECT_EQ(sizeof(OPENFILENAMEA), (size_t)r.lStructSize);
    // 152 bytes is the size of the whole record in a 64-bit build; the check does not hold for 32
    // bits.
    EXPECT_EQ(152u, r.lStructSize);
    EXPECT_EQ((DWORD)OFN_HIDEREADONLY, r.Flags);
    EXPECT_EQ((DWORD)MAX_PATH, r.nMaxFile);
    EXPECT_EQ((DWORD)MAX_PATH, r.nMaxFileTitle);
    EXPECT_EQ(filter, r.lpstrFilter);
    EXPECT_STREQ("JRN", r.lpstrDefExt);
    EXPECT_STREQ("Open Journal", r.lpstrTitle);
    EXPECT_STREQ("Z:\\tmp", r.lpstrInitialDir);
    EXPECT_EQ("first.jrn", g_calls[0].fileBefore);
    EXPECT_STREQ("first", r.lpstrFileTitle);

    // The next dialog, of another object, shows the name the first left.
    DlogFile s(&status, nullptr, "JRN", &filter, "Save Journal", "JOURNALOPENDIALOG", hookProc, nullptr);
    g_reply = "Z:\\BOOKS\\*.*";
    // No initial name is given, so what the dialog shows is what the shared buffer still holds.
    // The reply ends in "*.*" and comes back cut after its last dot.
    ASSERT_TRUE(s.getSaveName(nullptr, nullptr, nullptr, nullptr, path, 0, OFN_OVERWRITEPROMPT));
    EXPECT_STREQ("Z:\\BOOKS\\*.", path);
    ASSERT_EQ(2u, g_calls.size());
    EXPECT_EQ(chosen, g_calls[1].fileBefore);
    const OPENFILENAMEA &q = g_calls[1].record;
    // The hook and the template add their own bits, and the caller's overwrite prompt is joined to
    // them.
    EXPECT_EQ((DWORD)(OFN_ENABLEHOOK | OFN_ENABLETEMPLATE | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT), q.Flags);
    EXPECT_FALSE(q.Flags & OFN_EXPLORER);
    EXPECT_EQ(hookProc, q.lpfnHook);
    EXPECT_STREQ("JOURNALOPENDIALOG", q.lpTemplateName);

    // A long initial name is copied with a bound; a cancel is false.
    std::string huge(400, 'n');
    g_accept = FALSE;
    strcpy(path, "unchanged");
    EXPECT_FALSE(f.getOpenName(nullptr, nullptr, huge.c_str(), nullptr, path));
    // The 400 characters are cut to MAX_PATH - 1 = 259, leaving room for the terminator.
    EXPECT_EQ(std::string(MAX_PATH - 1, 'n'), g_calls.back().fileBefore);
    EXPECT_STREQ("unchanged", path);
    DLOGFILEsetSeam(nullptr, nullptr);
}

TEST(FileDialogs, ARealOpenDialogCancelledByAnotherThread)
{
    DLOGFILEsetSeam(nullptr, nullptr);
    const char *filter = "All(*.*)\0*.*\0";
    int status;
    DlogFile f(&status, nullptr, nullptr, &filter, "Open test", nullptr, nullptr, GetModuleHandleA(nullptr));
    DWORD me = GetCurrentThreadId();
    std::atomic<bool> stop{false}, seen{false};
    // The Open dialog blocks this thread, so another one has to close it. It looks every 50 ms for
    // at most 300 rounds, about 15 seconds.
    std::thread closer([&] {
        for (int i = 0; i < 300 && !stop; i++) {
            Sleep(50);
            HWND found = nullptr;
            EnumThreadWindows(
                me,
                [](HWND w, LPARAM p) -> BOOL {
                    char cls[32] = "";
                    GetClassNameA(w, cls, sizeof cls);
                    // "#32770" is the system's window class for dialogs. Waiting until the window
                    // is visible avoids sending Cancel to one still being set up.
                    if (!strcmp(cls, "#32770") && IsWindowVisible(w)) {
                        *(HWND *)p = w;
                        return FALSE;
                    }
                    return TRUE;
                },
                (LPARAM)&found);
            if (found) {
                seen = true;
                // The message is posted so that the closer need not wait for the other thread to
                // handle it.
                PostMessageA(found, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
                return;
            }
        }
    });
    char path[MAX_PATH] = "";
    bool chosen;
    {
        TwinModalGuard guard("real Open dialog", 20000);
        chosen = f.getOpenName(nullptr, nullptr, nullptr, nullptr, path);
    }
    // Ends the search early if the dialog returned without ever being seen; otherwise join would
    // wait out all the rounds.
    stop = true;
    closer.join();
    // A failed dialog also returns false, so seen and the zero error code together prove that it
    // really opened and was cancelled.
    EXPECT_TRUE(seen);
    EXPECT_FALSE(chosen);
    EXPECT_EQ(0u, CommDlgExtendedError()); // the record was accepted
}

// ---- A dialog of a resource-only library ------------------------------------------------

class LibDlg : public DlogMgr {
public:
    // Both controls are created in attachControl and owned here. This destructor runs before that
    // of DlogMgr, so they go while the base object still exists.
    CtlButton *button = nullptr;
    CtlColList *list = nullptr;
    LibDlg(Pg *g) : DlogMgr(nullptr, g, nullptr) {}
    ~LibDlg() override
    {
        delete button;
        delete list;
    }
    // Kind 0 stands for ids from 1200 and kind 1 for ids from 1300. There is one pointer for each,
    // so the template should hold one control of each kind.
    INT_PTR attachControl(HWND c, int id, int kind) override
    {
        int s;
        if (kind == 0) button = new CtlButton(&s, c, g);
        if (kind == 1) list = new CtlColList(&s, g, hwnd, c, nullptr);
        (void)id;
        return 0;
    }
    INT_PTR onMeasureItem(Pmsg m) override
    {
        // The height set here is the one getItemRect reports for the row later in the test.
        PmsgMeasureItem(m)->itemHeight = CTL_ROW_HEIGHT;
        return 1;
    }
};

TEST_F(Dialogs, ADialogOfAResourceOnlyLibrary)
{
    std::string path = TESTbinaryPath("tests/winframe/ctllib.dll");
    HINSTANCE lib = loadData(path);
    ASSERT_TRUE(lib) << path;
    g->resourceInstance = lib;
    LibDlg d(g.get());
    HWND w = makeModeless(&d, "LIBDLG");
    ASSERT_TRUE(w);
    ASSERT_TRUE(d.button);
    ASSERT_TRUE(d.list);
    EXPECT_EQ(1201, d.button->id);
    EXPECT_EQ(1301, d.list->id);
    EXPECT_EQ(d.button, CtlMgr::fromHwnd(GetDlgItem(w, 1201)));
    // The list is given the address of the row and not its text, so the row must live as long as
    // the list; being static ensures that.
    static ColRow row = {1, nullptr, {"Row text", "second"}, 0};
    int32_t x[8] = {20, 120};
    d.list->setColumns(2, 0, x);
    d.list->addItem((intptr_t)&row);
    RECT item;
    d.list->getItemRect(0, &item);
    EXPECT_EQ(CTL_ROW_HEIGHT, item.bottom - item.top);
    TWINshow(w);
    // The check boxes of the library's template behave as in any dialog.
    HWND plain = GetDlgItem(w, 210);
    SendMessageA(w, WM_COMMAND, MAKEWPARAM(210, BN_CLICKED), (LPARAM)plain);
    EXPECT_EQ(BST_CHECKED, SendMessageA(plain, BM_GETCHECK, 0, 0));
    // The row's text is drawn in the window-text colour.
    TwinCapture c;
    HWND lw = GetDlgItem(w, 1301);
    // Looks in the first column, from x 20 to 120, and asks for more than ten pixels near the text
    // colour, so the check does not depend on exact letter shapes.
    EXPECT_TRUE(TWINcaptureUntil(lw, &c, [](const TwinCapture &k) {
        return k.count(RECT{20, 0, 120, 30}, TWINrgb(GetSysColor(COLOR_WINDOWTEXT)), 40) > 10;
    }));
    // The bitmap button shows its face, also after being pressed and released.
    HDC screen = GetDC(nullptr);
    // The bitmap is made from the screen's context, because one made from a fresh memory context
    // would be monochrome.
    HBITMAP bm = CreateCompatibleBitmap(screen, 16, 16);
    HDC work = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(work, bm);
    RECT all = {0, 0, 16, 16};
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(work, &all, red);
    DeleteObject(red);
    // The bitmap must leave this context before the button draws it, as a bitmap can be selected
    // into only one context at a time.
    SelectObject(work, old);
    DeleteDC(work);
    ReleaseDC(nullptr, screen);
    Ppicture pic = {PPICTURE_BITMAP, 16, 16, bm, 0};
    ASSERT_EQ(0, d.button->setFace(&pic));
    HWND bw = GetDlgItem(w, 1201);
    RECT br;
    GetClientRect(bw, &br);
    POINT mid = {br.right / 2, br.bottom / 2};
    EXPECT_TRUE(TWINcaptureUntil(bw, &c, [&](const TwinCapture &k) { return k.at(mid.x, mid.y) == 0xFF0000; }));
    // A pixel of the frame before the press, compared with the same place after the release.
    uint32_t edge = c.at(0, mid.y);
    SendMessageA(bw, BM_SETSTATE, 1, 0);
    SendMessageA(bw, BM_SETSTATE, 0, 0);
    ASSERT_TRUE(TWINcapture(bw, &c));
    EXPECT_EQ(0xFF0000u, c.at(mid.x, mid.y));
    EXPECT_EQ(edge, c.at(0, mid.y)); // the face's own frame, not the dialog's selection frame
    d.endDialog(0);
}

} // namespace
