// The print and export dialogs under Wine: the lent TOC pane sits inside
// frame 101 as the dialog's child and goes back to its owner; Print without
// a selection tells the user and stays; the printer line; owner titles of 40
// and 41 characters; export names accepted, refused (2206) or questioned (2205).
#include "app/annot/dlogsect.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "core/err.h"
#include "core/ilist.h"
#include "core/os.h"
#include "tests/app/annottest.h"
#include "tests/support/testenv.h"
#include "tests/support/winharness.h"
#include "winframe/pg.h"

namespace {

// Drives the modal print and export dialogs from a second thread while the test's own thread sits
// in run(). A fake pane stands for the table of contents and lets a test decide whether something
// is selected. Each script reads controls into locals of the test and presses buttons, and the
// test compares those locals, the recorded message boxes and results() once run() is back. The
// fixture saves the printer setting the tests overwrite and restores it afterwards.
class FakePane : public SectTocPane {
public:
    HWND w = nullptr;
    std::atomic<bool> selected{false};
    int activations = 0;
    HWND window() override { return w; }
    bool hasSelection() override { return selected; }
    void setActive(bool on) override { activations += on ? 1 : 0; }
};

// Runs steps against the dialog from another thread once it is up.
class Script {
public:
    // Must be called before run(), which blocks the calling thread. The new thread polls for the
    // window up to 500 times 10 ms, about five seconds, then allows 100 ms more for it to settle.
    // If no window appears the steps are skipped, and the test fails on its unchanged locals.
    template <class F>
    void start(DlogMgr *d, F steps)
    {
        _t = std::thread([d, steps] {
            for (int i = 0; i < 500 && !d->hwnd; i++) Sleep(10);
            Sleep(100);
            if (!d->hwnd) return;
            TwinCapture cap;
            TWINcapture(d->hwnd, &cap); // kept as the screenshot when the test fails
            steps(d->hwnd);
        });
    }
    // Waits for the steps to finish. The tests declare the Script after the dialog and the locals
    // its steps capture, so it is destroyed first and the thread never outlives them.
    ~Script()
    {
        if (_t.joinable()) _t.join();
    }

private:
    std::thread _t;
};

// Sent, not posted: the calling thread waits until the dialog has handled the command, including
// any message box it raised, so the next step sees the outcome.
void command(HWND dialog, int id) { SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

class SectionDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        g.reset(ANNOTTESTcontext(&lib));
        ASSERT_TRUE(lib) << "the language library must be built";
        owner = TWINmake([] {
            return CreateWindowA("static", "GUIDE - fulltext", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 400, 300,
                                 nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        });
        ASSERT_TRUE(owner);
        // A static stands in for the TOC view's window (a list box would round its height).
        pane.w = CreateWindowA("static", "", WS_CHILD | WS_VISIBLE | SS_WHITERECT, 0, 0, 50, 50, owner, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
        formats = ILISTnew(0, 0, nullptr, nullptr);
        for (const char *f : {"draft", "fulltext", "print"}) ILISTappend(formats, f, nullptr);
        GetProfileStringA("windows", "device", "", device, sizeof device);
        // Message 27, the default print format, comes from the locale's messages.
        ERRsetMessagesFile(TESTsourcePath("sample/data/config/ENU/MSGS.TXT").c_str());
    }
    void TearDown() override
    {
        // An empty saved value is passed as null, which removes the key instead of leaving an
        // empty entry behind.
        WriteProfileStringA("windows", "device", device[0] ? device : nullptr);
        ERRsetMessagesFile(nullptr);
        ILISTdestroy(formats);
        // Destroying the owner also destroys the pane's window, its child again once a dialog has
        // given it back.
        if (owner) DestroyWindow(owner);
        g.reset();
        if (lib) FreeLibrary(lib);
    }
    std::unique_ptr<Pg> g;
    HINSTANCE lib = nullptr;
    HWND owner = nullptr;
    FakePane pane;
    Ilist *formats = nullptr;
    char device[128] = "";
};

TEST_F(SectionDialogs, PrintLendsThePaneAndWantsASelection)
{
    WriteProfileStringA("windows", "device", ",,,");
    DlogPrint d(nullptr, g.get(), owner, formats, &pane);
    TwinBoxes boxes;
    std::string printer, chosen;
    bool insideFrame = false, childOfDialog = false;
    Script s;
    s.start(&d, [&](HWND dlg) {
        childOfDialog = GetParent(pane.w) == dlg;
        RECT frame = TWINrectIn(GetDlgItem(dlg, DLOGSECT_FRAME), dlg), p = TWINrectIn(pane.w, dlg);
        // Both rectangles are in the dialog's coordinates, and the pane must leave 2 pixels on
        // each side: a frame from 10 to 110 holds a pane from 12 to 108.
        insideFrame = p.left == frame.left + 2 && p.top == frame.top + 2 && p.right == frame.right - 2 &&
                      p.bottom == frame.bottom - 2;
        char text[128];
        GetDlgItemTextA(dlg, DLOGSECT_PRINTER, text, sizeof text);
        printer = text;
        GetDlgItemTextA(dlg, DLOGSECT_FORMATS, text, sizeof text);
        chosen = text;
        command(dlg, IDOK); // nothing selected: the message, and the dialog stays
        // Set only after the first OK has been handled, so the one recorded box belongs to that
        // press and the second OK can succeed.
        pane.selected = true;
        SendDlgItemMessageA(dlg, DLOGSECT_NOTES, BM_SETCHECK, BST_CHECKED, 0);
        command(dlg, IDOK);
    });
    TwinModalGuard guard("print dialog");
    INT_PTR r = d.run();
    EXPECT_EQ(1, r);
    EXPECT_TRUE(childOfDialog);
    EXPECT_TRUE(insideFrame);
    EXPECT_EQ(owner, GetParent(pane.w)); // given back
    EXPECT_EQ("No printer is set up.", printer); // not " on " between two empty names
    EXPECT_EQ("fulltext", chosen); // message 27 is selected
    ASSERT_EQ(1u, boxes.boxes.size());
    EXPECT_EQ(0u, boxes.boxes[0].text.find("Please select sections to print"));
    EXPECT_EQ("Sorvanix", boxes.boxes[0].caption);
    char *format = nullptr;
    uint8_t notes = 0, done = 0;
    d.results(&format, &notes, &done);
    EXPECT_STREQ("fulltext", format);
    EXPECT_EQ(1, notes);
    EXPECT_EQ(1, done);
    OSfree(format);
}

TEST_F(SectionDialogs, PrintWithoutTocShowsTheOwnersTitle)
{
    // The entry reads name, driver, port; the dialog is expected to show the first and last and
    // leave out the driver.
    WriteProfileStringA("windows", "device", "PDF,wineps.drv,CUPS:PDF");
    struct {
        // Up to 40 characters are shown whole. A title of 41 is cut to 37 plus three dots, which
        // makes 40 again.
        std::string title, shown;
    } cases[] = {
        {std::string(40, 'a'), "Print: " + std::string(40, 'a')},
        {std::string(41, 'b'), "Print: " + std::string(37, 'b') + "..."},
    };
    for (auto &c : cases) {
        SetWindowTextA(owner, c.title.c_str());
        DlogPrint d(nullptr, g.get(), owner, formats, nullptr);
        std::string title, printer;
        Script s;
        s.start(&d, [&](HWND dlg) {
            char text[128];
            GetDlgItemTextA(dlg, DLOGSECT_TITLE, text, sizeof text);
            title = text;
            GetDlgItemTextA(dlg, DLOGSECT_PRINTER, text, sizeof text);
            printer = text;
            command(dlg, IDCANCEL);
        });
        TwinModalGuard guard("print dialog without TOC");
        EXPECT_EQ(2, d.run());
        EXPECT_EQ(c.shown, title);
        EXPECT_EQ("PDF on CUPS:PDF", printer);
    }
}

TEST_F(SectionDialogs, ExportChecksTheFileName)
{
    pane.selected = true;
    std::string dir = TESTscratchDir("dlogsect");
    std::string existing = TESTjoin(dir, "there.sgm"), fresh = TESTjoin(dir, "a long export file name.sgm");
    ASSERT_TRUE(TESTwriteFile(existing, "x"));
    DlogExport d(nullptr, g.get(), owner, formats, &pane);
    // The answers are used in order: OK for the invalid name, No for the replacement. Yes stays
    // unused, since the fresh name must raise no box.
    TwinBoxes boxes({IDOK, IDNO, IDYES});
    bool okAtStart = true, okWithText = false;
    Script s;
    s.start(&d, [&](HWND dlg) {
        HWND ok = GetDlgItem(dlg, IDOK);
        okAtStart = IsWindowEnabled(ok);
        SetDlgItemTextA(dlg, DLOGSECT_FILE, "a:b");
        okWithText = IsWindowEnabled(ok);
        command(dlg, IDOK); // 2206
        SetDlgItemTextA(dlg, DLOGSECT_FILE, existing.c_str());
        command(dlg, IDOK); // 2205, answered No
        SetDlgItemTextA(dlg, DLOGSECT_FILE, fresh.c_str());
        command(dlg, IDOK); // accepted
    });
    TwinModalGuard guard("export dialog");
    EXPECT_EQ(1, d.run());
    EXPECT_FALSE(okAtStart);
    EXPECT_TRUE(okWithText);
    ASSERT_EQ(2u, boxes.boxes.size());
    EXPECT_EQ("The file 'a:b' is an invalid file name.", boxes.boxes[0].text);
    EXPECT_EQ("The file '" + existing + "' exists. Replace it?", boxes.boxes[1].text);
    // The mask keeps the button and icon bits, here 0x04 and 0x20, and ignores others such as the
    // default button.
    EXPECT_EQ((unsigned)(MB_YESNO | MB_ICONQUESTION), boxes.boxes[1].flags & 0xFF);
    char *format = nullptr, *file = nullptr;
    d.results(&format, &file);
    // A null file is compared as an empty string, because a std::string cannot be compared with a
    // null pointer.
    EXPECT_EQ(fresh, file ? file : "");
    EXPECT_STREQ("draft", format); // entry 0
    EXPECT_EQ(owner, GetParent(pane.w));
    OSfree(format);
    OSfree(file);
}

} // namespace
