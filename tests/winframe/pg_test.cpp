// The context under Wine: the language library found in its folders and
// loaded as data, catalogs from it, the message loop's keyboard steps, the
// busy cursor, the splash window, printer contexts and text metrics.
#include "winframe/pg.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/err.h"
#include "core/os.h"
#include "core/path.h"
#include "tests/support/testenv.h"
#include "tests/support/winharness.h"
#include "winframe/papp.h"
#include "winframe/pcatalog.h"
#include "winframe/pintl.h"
#include "winframe/pstatus.h"
#include "winframe/ptext.h"
#include "winframe/pwin.h"

namespace {

// Builds Pg contexts on a running desktop and checks them by their fields, the messages they pass
// on, the windows and cursors they show and the widths they measure. The instance name given to
// display() decides which language library is looked for: the default finds none, while the Loader
// tests pass names that do. A context picks its library while it is constructed, so those tests
// copy the files into place first. The cursor, the message queue, the makers and the error
// callback belong to the whole process, so tests that set makers or a callback clear them again.
const char *kInstance = "svnixtest"; // names the splash template; no library has its name

std::string binaryFile(const char *name)
{
    return TESTbinaryPath(std::string("tests/winframe/") + name);
}

std::string programDir()
{
    // The directory comes as a block the caller frees. A failure turns into an empty text, which
    // the Loader fixture refuses.
    char *d = OSmoduleDir();
    std::string s = d ? d : "";
    OSfree(d);
    return s;
}

Pg *display(const char *instance = kInstance)
{
    return new Pg(instance, "SvnixTest", GetModuleHandleA(nullptr), nullptr, "", SW_SHOWNORMAL, 0);
}

std::string loaded(Pg *g, uint32_t id)
{
    char buf[256];
    // An empty text counts as missing too, because its length is 0.
    return g->loadString(id, buf, sizeof buf) > 0 ? buf : "(none)";
}

std::pair<int, int> hotSpot(HCURSOR c)
{
    ICONINFO ii = {};
    if (!c || !GetIconInfo(c, &ii)) return {-1, -1};
    // GetIconInfo makes new bitmaps for the caller, who has to delete them. A monochrome cursor
    // has no colour bitmap.
    if (ii.hbmMask) DeleteObject(ii.hbmMask);
    if (ii.hbmColor) DeleteObject(ii.hbmColor);
    return {(int)ii.xHotspot, (int)ii.yHotspot};
}

// ---- The language library ------------------------------------------------------------

class Loader : public testing::Test {
protected:
    void SetUp() override
    {
        OSrunAtExit();
        data = TESTscratchDir("pg_data");
        OSinit(data.c_str());
        OSsetLocale("ENU");
        // The locale's name is the last folder of the path, so it has to match the locale set just
        // before.
        config = TESTjoin(TESTjoin(data, "config"), "ENU");
        OSmakeDirs(config.c_str());
        program = programDir();
        ASSERT_FALSE(program.empty());
    }
    void TearDown() override
    {
        // Some copies lie beside the test program and not in the scratch folder. Left there, they
        // would be found by later contexts that expect no library.
        for (const std::string &f : made) DeleteFileA(f.c_str());
        OSrunAtExit();
    }
    void place(const std::string &from, const std::string &to)
    {
        // FALSE lets the copy replace a file left by an earlier run. A failed copy returns here
        // and is not noted for deletion.
        ASSERT_TRUE(CopyFileA(from.c_str(), to.c_str(), FALSE)) << from << " -> " << to;
        made.push_back(to);
    }
    std::string data, config, program;
    std::vector<std::string> made;
};

TEST_F(Loader, CandidatesAreTriedInOrder)
{
    std::string lib = binaryFile("tlib.dll");
    // Listed from the last place looked at to the first. The earlier copies stay while the next is
    // added, so in each pass the newest one must win over those already there: with all four
    // present, sxrENU.dll in the config folder is taken.
    std::vector<std::string> order = {TESTjoin(program, "sxrc.dll"), TESTjoin(config, "sxrc.dll"),
                                      TESTjoin(program, "sxrENU.dll"), TESTjoin(config, "sxrENU.dll")};
    for (const std::string &path : order) {
        place(lib, path);
        // Written in capitals here and in small letters in the other tests; both find the sxr
        // libraries.
        std::unique_ptr<Pg> g(display("SVNIX"));
        EXPECT_NE(g->programInstance, g->resourceInstance) << path;
        ASSERT_NE(nullptr, g->resourcePath) << path;
        EXPECT_EQ(path, g->resourcePath);
        char *name = g->resourceFileName();
        ASSERT_NE(nullptr, name);
        EXPECT_EQ(path, name);
        OSfree(name);
        // The accented letter is the single byte 0xE9. A conversion to UTF-8 would give two bytes
        // and fail here.
        EXPECT_EQ("library \xe9", loaded(g.get(), 5001));
        // The context lets go of the library, since Windows does not delete a file that is still
        // loaded and TearDown has to remove it.
        g.reset();
    }
}

TEST_F(Loader, WithoutALibraryTheProgramServes)
{
    std::unique_ptr<Pg> g(display("svnix"));
    // Equal instances mean that resources are read from the program itself; there is then no
    // library path, and resourceFileName() gives the program's own file.
    EXPECT_EQ(g->programInstance, g->resourceInstance);
    EXPECT_EQ(nullptr, g->resourcePath);
    EXPECT_EQ("program", loaded(g.get(), 5001));
    char *name = g->resourceFileName();
    ASSERT_NE(nullptr, name);
    char exe[MAX_PATH];
    GetModuleFileNameA(nullptr, exe, sizeof exe);
    EXPECT_STREQ(exe, name);
    OSfree(name);
    g.reset();
    // Another instance name looks for a library without prefix.
    place(binaryFile("tlib.dll"), TESTjoin(config, "ENU.dll"));
    g.reset(display("reader"));
    // A NULL path is turned into an empty text first, as a std::string cannot be compared with
    // NULL.
    EXPECT_EQ(TESTjoin(config, "ENU.dll"), g->resourcePath ? g->resourcePath : "");
    g.reset();
}

TEST_F(Loader, TheLibrarysCodeNeverRuns)
{
    std::string marker = TESTjoin(data, "marker.txt");
    // Tells the marker library where to write, and must be set before anything loads it.
    SetEnvironmentVariableA("SVNIX_MARKER", marker.c_str());
    std::string copy = TESTjoin(config, "sxrENU.dll");
    place(binaryFile("winframe_marker.dll"), copy);
    std::unique_ptr<Pg> g(display("svnix"));
    // The string is readable although the library was loaded as data only, so the next check is
    // not met just because the file was never found.
    EXPECT_EQ("marker", loaded(g.get(), 5001));
    EXPECT_EQ(0, OSfileType(marker.c_str())) << "the library's entry point ran";
    g.reset();
    // The marker library does write its file when its code is run.
    HMODULE run = LoadLibraryA(copy.c_str());
    // A counter-check: loaded normally, the same file does write the marker. Without it, a library
    // that never writes would pass the test too. It follows the reset so that the context no
    // longer holds the file.
    ASSERT_NE(nullptr, run);
    FreeLibrary(run);
    EXPECT_EQ(1, OSfileType(marker.c_str()));
    SetEnvironmentVariableA("SVNIX_MARKER", nullptr);
}

TEST_F(Loader, CursorsAndCatalogsComeFromTheLibrary)
{
    place(binaryFile("tlib.dll"), TESTjoin(config, "sxrENU.dll"));
    std::unique_ptr<Pg> g(display("svnix"));
    ASSERT_NE(g->programInstance, g->resourceInstance);
    // The library's cursors have other hot spots than the program's.
    Pwin w(g.get());
    w.setCursor("cross");
    // The hot spot tells the sources apart: (15, 15) is the library's cross, (16, 16) the
    // program's.
    EXPECT_EQ(std::make_pair(15, 15), hotSpot(w.cursor));
    // Not shared means that the window has a cursor of its own and not one the system keeps.
    EXPECT_FALSE(w.sharedCursor);
    w.setCursor("hand");
    EXPECT_EQ(std::make_pair(5, 5), hotSpot(w.cursor));
    // A data file hands out a new cursor on every load: the second "hand" loads none.
    HCURSOR hand = w.cursor;
    w.setCursor("hand");
    EXPECT_EQ(hand, w.cursor);
    // The program's own, for comparison.
    EXPECT_EQ(std::make_pair(16, 16), hotSpot(LoadCursorA(g->programInstance, "cross")));

    // The path templates, complete.
    int st = -1;
    // Both ends belong to the range, hence the count less one.
    Pcatalog paths(&st, g.get(), PATH_STRING_BASE, PATH_STRING_BASE + (int)PATH_TEMPLATE_COUNT - 1);
    ASSERT_EQ(P_OK, st);
    for (int i = 0; i < PATH_TEMPLATE_COUNT; i++)
        EXPECT_STREQ(PATHtemplate(i, nullptr), paths.get(PATH_STRING_BASE + i)) << i;
    // A range with a gap gives 100 and no text at all.
    Pcatalog gap(&st, g.get(), 3401, 3413);
    EXPECT_EQ(P_ERR_NO_STRING, st);
    for (uint32_t id = 3401; id <= 3413; id++) EXPECT_EQ(nullptr, gap.get(id)) << id;
    // The same start but a shorter range succeeds, so the gap lies somewhere from 3410 to 3413.
    Pcatalog part(&st, g.get(), 3401, 3409);
    EXPECT_EQ(P_OK, st);
    EXPECT_STREQ("s3409", part.get(3409));
    g.reset();
}

TEST_F(Loader, PrinterContextsKeepTheirDeviceAndTheProgramsResources)
{
    // The library is in place, so a context that looked for one would find it. The equal instances
    // below show that a printer context does not look.
    place(binaryFile("tlib.dll"), TESTjoin(config, "sxrENU.dll"));
    HDC dc = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, dc);
    Pg *p = Pg::createForPrinter(dc, MM_LOENGLISH);
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(dc, p->dc);
    EXPECT_EQ(MM_LOENGLISH, p->mapMode);
    // This flag stands alone: PG_OWNS_DC is not set, and deleting the context leaves the device
    // context to the caller.
    EXPECT_EQ((uint32_t)PG_PRINTER, p->flags);
    EXPECT_EQ(p->programInstance, p->resourceInstance);
    EXPECT_EQ(nullptr, p->instanceName);
    EXPECT_GT(p->pixelsPerPointX, 0.0);
    delete p;
    // Still the caller's, still alive.
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), GetSystemMetrics(SM_CXSCREEN));
    EXPECT_TRUE(DeleteDC(dc));
}

// ---- The display context --------------------------------------------------------------

TEST(Context, DisplayResolutionAndSettings)
{
    std::unique_ptr<Pg> g(display());
    ASSERT_NE(nullptr, g->dc);
    EXPECT_EQ((uint32_t)PG_OWNS_DC, g->flags);
    EXPECT_EQ(MM_TEXT, g->mapMode);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), g->screenWidth);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), g->screenHeight);
    EXPECT_GE(g->colorBits, 16);
    // The cast comes first, or the division would drop the fraction. A screen 1920 pixels and 508
    // mm wide has 3.78 pixels to the millimetre, which gives about 1.328.
    double want = (double)GetDeviceCaps(g->dc, HORZRES) / GetDeviceCaps(g->dc, HORZSIZE) * 0.3514598;
    EXPECT_DOUBLE_EQ(want, g->pixelsPerPointX);
    EXPECT_STREQ(kInstance, g->instanceName);
    EXPECT_STREQ("SvnixTest", g->className);
    g->setDataDir("C:\\data");
    EXPECT_STREQ("C:\\data", g->dataDir);
    // A second call replaces the directory set by the first.
    g->setDataDir("D:\\other");
    EXPECT_STREQ("D:\\other", g->dataDir);
    // Handles of 32 or less count as none.
    g->setFrameWindows((HWND)(uintptr_t)32, (HWND)(uintptr_t)5);
    EXPECT_EQ(nullptr, g->frameWindow);
    EXPECT_EQ(nullptr, g->mdiClient);
    // The accelerator table is there although both windows were refused.
    EXPECT_NE(nullptr, g->accel);
    g.reset();
}

// Names that cannot be copied are reported; the context still works.
TEST(Context, FailedNameCopiesAreReported)
{
    // Static, so that the callback below can reach it without a capture and still convert to a
    // plain function pointer.
    static std::vector<std::pair<int, std::string>> reports;
    reports.clear();
    ERRsetCallback(nullptr, [](intptr_t, const char *, const char *text, int number) {
        reports.push_back({number, text ? text : ""});
    }, 0);
    // Supplies the message texts in which the two names are searched for below.
    ERRsetErrorsFile(TESTsourcePath("sample/data/config/ENU/ERRORS.TXT").c_str());
    OSsetAllocFailAfter(1); // the error object (one block) is made, the two copies are not
    std::unique_ptr<Pg> g(display());
    // Lifted as soon as the context is built, so that the checks can allocate again.
    OSsetAllocFailAfter(-1);
    ERRsetCallback(nullptr, nullptr, 0);
    ERRsetErrorsFile(nullptr);
    EXPECT_EQ(nullptr, g->instanceName);
    EXPECT_EQ(nullptr, g->className);
    // One report for each failed copy, the instance name before the class name.
    ASSERT_EQ(2u, reports.size());
    EXPECT_EQ(8000, reports[0].first);
    EXPECT_NE(std::string::npos, reports[0].second.find("Pg class instance name")) << reports[0].second;
    EXPECT_NE(std::string::npos, reports[1].second.find("Pg class name")) << reports[1].second;
    EXPECT_NE(nullptr, g->dc);
    // Without an instance name no library is chosen, and the program's resources serve.
    EXPECT_EQ(g->programInstance, g->resourceInstance);
    EXPECT_EQ(nullptr, g->resourcePath);
}

// The caches the drawing layer keeps in the context are deleted with it.
TEST(Context, CachesDieWithTheContext)
{
    // Kept outside the struct because a local class cannot have static data members.
    static int deleted;
    struct Caches : PgCaches {
        ~Caches() override { deleted++; }
    };
    deleted = 0;
    std::unique_ptr<Pg> g(display());
    // The context takes ownership and deletes the object through its base class, which needs the
    // virtual destructor that Caches overrides.
    g->caches = new Caches;
    g.reset();
    EXPECT_EQ(1, deleted);
}

TEST(Context, BusyCursorNests)
{
    std::unique_ptr<Pg> g(display());
    HCURSOR wait = LoadCursor(nullptr, IDC_WAIT), arrow = LoadCursor(nullptr, IDC_ARROW);
    HCURSOR cross = LoadCursor(nullptr, IDC_CROSS);
    SetCursor(cross);
    // The call returns the cursor that was showing before.
    EXPECT_EQ(cross, g->beginWait());
    Pwin w(g.get());
    w.startWait();
    // The window counts in its context, so the two waits add up, and the wait cursor stays until
    // both have ended.
    EXPECT_EQ(2, g->busyCount);
    EXPECT_EQ(wait, GetCursor());
    w.endWait();
    EXPECT_EQ(1, g->busyCount);
    EXPECT_EQ(wait, GetCursor());
    g->endWait();
    EXPECT_EQ(0, g->busyCount);
    // The last end sets the arrow and does not bring back the cross that beginWait() returned.
    EXPECT_EQ(arrow, GetCursor());
    SetCursor(cross);
    g->endWait(); // at 0: nothing changes
    EXPECT_EQ(0, g->busyCount);
    EXPECT_EQ(cross, GetCursor());
    Pwin alone(nullptr);
    alone.startWait(); // without a context: nothing
    alone.endWait();
    g.reset();
}

// ---- The message loop ---------------------------------------------------------------------

class Frame : public Pwin {
public:
    using Pwin::Pwin;
    // The frame only records what reaches it. Returning 0 reports the message as handled, and the
    // base class is not asked.
    std::vector<std::pair<int, int>> commands; // id, code
    std::vector<int> chars;
    LRESULT onCommand(Pmsg m) override
    {
        commands.push_back({PmsgCommandId(m), PmsgCommandCode(m)});
        return 0;
    }
    LRESULT onChar(Pmsg m) override
    {
        chars.push_back(PmsgKey(m));
        return 0;
    }
};

// Runs loop steps while messages are queued.
void drain(Pg *g)
{
    // The loop below looks without removing, so that processMessage() takes each message itself
    // and is not called on an empty queue. A quit ends the loop and is not passed on.
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE) && m.message != WM_QUIT) g->processMessage();
}

HWND makeClient(HWND frame)
{
    // The MDICLIENT class expects this structure as its creation parameter: here no window menu,
    // and 1000 as the id of the first child window.
    CLIENTCREATESTRUCT ccs = {nullptr, 1000};
    return CreateWindowA("MDICLIENT", nullptr, WS_CHILD | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0, 100, 100, frame,
                         nullptr, GetModuleHandleA(nullptr), &ccs);
}

TEST(Loop, AcceleratorsTurnKeysIntoCommands)
{
    std::unique_ptr<Pg> g(display());
    Frame f(g.get());
    f.width = 300;
    f.height = 200;
    ASSERT_TRUE(TWINmake([&] { return f.create("wf_frame", "frame", WS_OVERLAPPEDWINDOW, nullptr, nullptr); }));
    HWND client = makeClient(f.hwnd);
    ASSERT_TRUE(client);
    // Without an MDI client there is no accelerator step: the character arrives.
    g->setFrameWindows(f.hwnd, nullptr);
    // Clears what the creation of the windows left in the queue, so that the posted character is
    // the one that counts.
    TWINpumpPending();
    // 24 is the character that Ctrl+X produces.
    PostMessageA(f.hwnd, WM_CHAR, 24, 1);
    drain(g.get());
    EXPECT_EQ(std::vector<int>{24}, f.chars);
    EXPECT_TRUE(f.commands.empty());

    g->setFrameWindows(f.hwnd, client);
    ASSERT_NE(nullptr, g->accel);
    f.chars.clear();
    // The same key as before, now with a client window set: it must arrive as a command and no
    // longer as a character.
    PostMessageA(f.hwnd, WM_CHAR, 24, 1);
    drain(g.get());
    ASSERT_EQ(1u, f.commands.size());
    EXPECT_EQ(120, f.commands[0].first);
    EXPECT_EQ(1, f.commands[0].second); // from an accelerator
    EXPECT_TRUE(f.chars.empty());

    // A quit ends the loop.
    f.chars.clear();
    PostQuitMessage(3);
    // This takes the first quit out of the queue, so the loop below meets only the second.
    EXPECT_FALSE(g->processMessage());
    PostMessageA(f.hwnd, WM_CHAR, 'a', 1);
    // Windows hands out a quit only after the posted messages, so the 'a' is still delivered. The
    // loop then returns the exit code given here.
    PostQuitMessage(0);
    EXPECT_EQ(0, g->messageLoop());
    EXPECT_EQ(std::vector<int>{'a'}, f.chars);
    g.reset();
}

INT_PTR CALLBACK quietDialog(HWND, UINT message, WPARAM, LPARAM)
{
    // TRUE at the start leaves the first focus to the system. For other messages 0 asks for the
    // dialog's standard handling.
    return message == WM_INITDIALOG;
}

TEST(Loop, TabMovesTheFocusInTheActiveModelessDialog)
{
    std::unique_ptr<Pg> g(display());
    HWND dlg = TWINmake([&] { return CreateDialogParamA(g->programInstance, "TABDLG", nullptr, quietDialog, 0); });
    ASSERT_TRUE(dlg);
    TWINshow(dlg);
    HWND first = GetDlgItem(dlg, 101), second = GetDlgItem(dlg, 102);
    // The four cases cross an active or inactive dialog with the two ways of running messages,
    // processMessage() and processPending(). Only the active dialog moves the focus.
    struct {
        bool active;
        bool pending;
        HWND want;
    } cases[] = {
        {false, false, first}, // not the active dialog: the edit gets the Tab and keeps the focus
        {true, false, second},
        {false, true, first},
        {true, true, second},
    };
    for (auto &c : cases) {
        // Puts the focus back on the first field, as an earlier case may have moved it.
        SetFocus(first);
        TWINpumpPending();
        ASSERT_EQ(first, GetFocus());
        g->setActiveDialog(c.active ? dlg : nullptr);
        // The low word is the repeat count 1 and 0x0F is the scan code of Tab. The release below
        // also sets the two top bits: the key was down and is going up.
        PostMessageA(first, WM_KEYDOWN, VK_TAB, 0x000F0001);
        PostMessageA(first, WM_KEYUP, VK_TAB, (LPARAM)0xC00F0001);
        if (c.pending) {
            // One call works through both keys, while processMessage() handles a single message
            // and is called twice.
            EXPECT_EQ(0, g->processPending());
        } else {
            ASSERT_TRUE(g->processMessage());
            ASSERT_TRUE(g->processMessage());
        }
        EXPECT_EQ(c.want, GetFocus()) << "active " << c.active << " pending " << c.pending;
    }
    // A dialog that is gone is passed over.
    g->setActiveDialog(dlg);
    // The context still has this dialog set as active, so processPending() meets a window that no
    // longer exists.
    DestroyWindow(dlg);
    PostQuitMessage(0);
    g->processPending();
    // processPending leaves a quit for the main loop.
    MSG m;
    EXPECT_TRUE(PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    g.reset();
}

// ---- Splash -------------------------------------------------------------------------------

TEST(Splash, AClickHidesIt)
{
    std::unique_ptr<Pg> g(display());
    // An interval of 0 starts no timer, and the result is 0. With an interval the result is not 0.
    EXPECT_EQ(0u, g->showSplash(0));
    ASSERT_NE(nullptr, g->splash);
    char cls[32] = "";
    GetClassNameA(g->splash, cls, sizeof cls);
    EXPECT_STREQ("ABOUT", cls);
    EXPECT_TRUE(IsWindowVisible(g->splash));
    TWINshow(g->splash);
    TwinCapture cap;
    TWINcapture(g->splash, &cap);
    RECT r;
    GetWindowRect(g->splash, &r);
    TwinInput in;
    // A point just inside the lower right corner, in screen coordinates as GetWindowRect gives
    // them.
    in.click(r.right - 8, r.bottom - 8);
    in.start(50);
    in.join();
    EXPECT_TRUE(TWINpumpUntil([&] { return !IsWindowVisible(g->splash); }, 3000));
    // Being hidden does not use the splash up: it can be shown again.
    g->showSplash(0);
    EXPECT_TRUE(IsWindowVisible(g->splash));
    EXPECT_EQ(0, g->hideSplash());
    EXPECT_FALSE(IsWindowVisible(g->splash));
    // Copied because the context, and with it the field, is gone when the window is checked.
    HWND s = g->splash;
    g.reset();
    EXPECT_FALSE(IsWindow(s));
}

TEST(Splash, ItsTimerHidesItAfterTheWholeInterval)
{
    std::unique_ptr<Pg> g(display());
    EXPECT_NE(0u, g->showSplash(1));
    DWORD start = GetTickCount();
    EXPECT_TRUE(TWINpumpUntil([&] { return !IsWindowVisible(g->splash); }, 4000));
    // Less than the full 1000 ms, to allow for the coarse steps of timers and of the tick count.
    EXPECT_GE(GetTickCount() - start, 800u);
    // 66 s cut to 16 bits would be 464 ms.
    EXPECT_NE(0u, g->showSplash(66));
    // 66 s are 66,000 ms; less 65,536 that leaves the 464. Waiting 1200 ms is long enough for such
    // a shortened timer to have hidden the window.
    TWINpumpFor(1200);
    EXPECT_TRUE(IsWindowVisible(g->splash));
    g->hideSplash();
    g.reset();
}

// ---- The about box's splash form through the application's maker -------------------------

struct FakeAbout : PappDialog {
    // Static, because the tests do not hold the boxes themselves and one of them is deleted before
    // its counts are read.
    static int made, deleted, shown;
    static bool lastSplash;
    static std::string lastName;
    ~FakeAbout() override { deleted++; }
    int show() override
    {
        shown++;
        return 0;
    }
};
int FakeAbout::made, FakeAbout::deleted, FakeAbout::shown;
bool FakeAbout::lastSplash;
std::string FakeAbout::lastName;

PappDialog *makeAbout(int *status, Pg *, HWND, bool splash, const char *name)
{
    FakeAbout::made++;
    FakeAbout::lastSplash = splash;
    FakeAbout::lastName = name ? name : "";
    *status = name && strcmp(name, "Broken") == 0 ? 7 : 0;
    // A box is handed back even with a failing status, so the caller has to delete it in that case
    // too.
    return new FakeAbout;
}

TEST(Splash, TheAboutBoxFormIsMadeShownAndDeletedWhenDone)
{
    std::unique_ptr<Pg> g(display());
    HWND owner = GetDesktopWindow();
    PappSetMakers(nullptr);
    EXPECT_EQ(2, g->showSplashBox(owner)); // no maker
    PappMakers makers = {makeAbout, nullptr, nullptr};
    PappSetMakers(&makers);
    // Without an owner window the result is 2 as well, even with a maker set.
    EXPECT_EQ(2, g->showSplashBox(nullptr));
    FakeAbout::made = FakeAbout::deleted = FakeAbout::shown = 0;
    EXPECT_EQ(0, g->showSplashBox(owner));
    EXPECT_EQ(1, FakeAbout::made);
    EXPECT_EQ(1, FakeAbout::shown);
    EXPECT_TRUE(FakeAbout::lastSplash);
    EXPECT_EQ("SvnixTest", FakeAbout::lastName);
    // Shown but not yet closed, so the box must still exist after the call returns.
    EXPECT_EQ(0, FakeAbout::deleted);
    g.reset();

    // A box whose making failed is deleted at once with its status.
    g.reset(new Pg(kInstance, "Broken", GetModuleHandleA(nullptr), nullptr, "", 0, 0));
    // The class name "Broken" makes makeAbout report 7, and showSplashBox() passes that on
    // unchanged.
    EXPECT_EQ(7, g->showSplashBox(owner));
    EXPECT_EQ(1, FakeAbout::deleted);
    g.reset();
    PappSetMakers(nullptr);
}

TEST(Splash, TheDoneCallbackDeletesTheBox)
{
    // Static, so that show() in the local class can leave the box's address here.
    static PappDialog *last;
    struct Keep : FakeAbout {
        int show() override
        {
            last = this;
            return 0;
        }
    };
    PappMakers makers = {[](int *st, Pg *, HWND, bool, const char *) -> PappDialog * {
                             *st = 0;
                             return new Keep;
                         },
                         nullptr, nullptr};
    PappSetMakers(&makers);
    std::unique_ptr<Pg> g(display());
    FakeAbout::deleted = 0;
    last = nullptr;
    ASSERT_EQ(0, g->showSplashBox(GetDesktopWindow()));
    ASSERT_NE(nullptr, last);
    ASSERT_NE(nullptr, last->onDone);
    // Plays the part of the closing box. The callback deletes it, so last must not be used
    // afterwards.
    last->onDone(last, last->doneData); // the box closed
    EXPECT_EQ(1, FakeAbout::deleted);
    g.reset();
    PappSetMakers(nullptr);
}

// ---- Text metrics --------------------------------------------------------------------------

TEST(TextMetrics, WidthsAsRelations)
{
    std::unique_ptr<Pg> g(display());
    // The text functions measure on the context's own device context, so one must exist before any
    // width is asked for.
    ASSERT_EQ(g->dc, PtextScreenDC());
    HFONT small = CreateFontA(-10, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Liberation Sans");
    HFONT large = CreateFontA(-40, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Liberation Sans");
    int32_t iii = 0, www = 0, ww = 0, big = 0;
    EXPECT_EQ(P_OK, PtextWidth("iiii", small, &iii));
    EXPECT_EQ(P_OK, PtextWidth("WWWW", small, &www));
    EXPECT_EQ(P_OK, PtextWidth("WW", small, &ww));
    EXPECT_EQ(P_OK, PtextWidth("WWWW", large, &big));
    EXPECT_GT(iii, 0);
    EXPECT_LT(iii, www);
    // Two pixels of play for rounding.
    EXPECT_NEAR(2 * ww, www, 2);
    // The font is four times as high. Asking for more than three times the width leaves room for
    // fitting to whole pixels.
    EXPECT_GT(big, 3 * www);
    int32_t w = -1;
    EXPECT_EQ(P_ERR_ARGUMENT, PtextWidth("", small, &w));
    EXPECT_EQ(P_ERR_ARGUMENT, PtextWidth(nullptr, small, &w));

    // A column fits any time and any date.
    int st;
    // The column widths depend on the user's date and time settings, so they are only required to
    // hold a sample text.
    Pintl intl(&st);
    int32_t col = 0, real = 0;
    EXPECT_EQ(P_OK, intl.columnWidth(PINTL_KIND_TIME, small, &col));
    PtextWidth("12:58 PM", small, &real);
    EXPECT_GE(col, real);
    EXPECT_EQ(P_OK, intl.columnWidth(PINTL_KIND_DATE, small, &col));
    PtextWidth("12/28/88", small, &real);
    EXPECT_GE(col, real);
    EXPECT_EQ(P_ERR_ARGUMENT, intl.columnWidth(3, small, &col));

    // Extents and pen moves on a device context.
    SIZE sz = {};
    // The extent is measured in the font selected in the context, so the small one has to be
    // selected first.
    HGDIOBJ old = SelectObject(g->dc, small);
    // A count of 2 takes only the first two letters, which must be as wide as "WW" was.
    EXPECT_TRUE(PtextExtent(g->dc, "WWWW", 2, &sz));
    EXPECT_EQ(ww, sz.cx);
    // Put back before the font is deleted at the end: a font still selected in a context must not
    // be deleted.
    SelectObject(g->dc, old);
    HDC mem = CreateCompatibleDC(nullptr);
    POINT prev = {-1, -1};
    // The place for the former position may be NULL. The second move then reports the point set
    // here.
    EXPECT_TRUE(PmoveTo(mem, 10, 20, nullptr));
    EXPECT_TRUE(PmoveTo(mem, 30, 40, &prev));
    EXPECT_EQ(10, prev.x);
    EXPECT_EQ(20, prev.y);
    DeleteDC(mem);
    g.reset();
    // Without a screen device context.
    EXPECT_EQ(nullptr, PtextScreenDC());
    EXPECT_EQ(1, PtextWidth("x", small, &w));
    // Deleted last, as the call without a screen context still takes the small font.
    DeleteObject(small);
    DeleteObject(large);
}

} // namespace
