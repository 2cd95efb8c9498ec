// The window-test harness itself: a modal loop nobody closes is ended and
// reported, real input drives a popup menu's modal loop, traces tell sent
// from posted messages, scripted boxes answer in order, control state and
// key state read back what was set.
#include "tests/support/winharness.h"

#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>

#include "core/os.h"
#include "winframe/pkey.h"

namespace {

// TRUE for WM_INITDIALOG lets the dialog manager set the focus, and FALSE for everything else
// leaves it to the default handling. Nothing here calls EndDialog, so a modal dialog run with this
// procedure stays open until something outside it steps in.
INT_PTR CALLBACK silentDialog(HWND, UINT message, WPARAM, LPARAM)
{
    return message == WM_INITDIALOG;
}

HWND g_owner;

// Creates the window on the first call and hands the same one back afterwards. A failed creation
// leaves g_owner null, so the next call tries again. Tests assert owner() first and only then use
// g_owner directly.
HWND owner()
{
    if (!g_owner)
        g_owner = TWINmake([] {
            return CreateWindowA("STATIC", "owner", WS_POPUP | WS_VISIBLE, 10, 10, 100, 100, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
        });
    return g_owner;
}

TEST(Harness, AModalLoopLeftOpenIsEndedAndFails)
{
    ASSERT_TRUE(owner());
    DWORD start = GetTickCount();
    // The macro passes only if the block raises exactly one non-fatal failure containing the given
    // text. The failure is therefore the wanted result, and DialogBoxParamA can return only
    // because the guard broke the loop.
    EXPECT_NONFATAL_FAILURE(
        {
            TwinModalGuard guard("a dialog nobody closes", 700);
            DialogBoxParamA(GetModuleHandleA(nullptr), "TABDLG", g_owner, silentDialog, 0);
        },
        "modal loop left open");
    // The bound is loose on purpose: it tells an ended loop from a hanging one, not the exact
    // delay. The unsigned subtraction stays right when the tick count wraps.
    EXPECT_LT(GetTickCount() - start, 5000u);
    // No quit is left behind for the next test.
    MSG m;
    // A WM_QUIT still in the queue would end the next modal or message loop of this thread at
    // once. PM_NOREMOVE only looks for it.
    EXPECT_FALSE(PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE));
}

TEST(Harness, RealInputDrivesAPopupMenu)
{
    ASSERT_TRUE(owner());
    HMENU menu = CreatePopupMenu();
    AppendMenuA(menu, MF_STRING, 201, "first");
    AppendMenuA(menu, MF_STRING, 202, "second");
    AppendMenuA(menu, MF_STRING | MF_GRAYED, 203, "third");
    EXPECT_EQ("second", TWINmenuText(menu, 202));
    // With true the number is a position counted from 0, so 2 is the third item; without it, as
    // above, the number is a command id.
    EXPECT_EQ("third", TWINmenuText(menu, 2, true));
    EXPECT_TRUE(TWINmenuState(menu, 203) & MF_GRAYED);
    // A popup menu gets its keyboard input reliably only when its owner is the foreground window.
    SetForegroundWindow(g_owner);
    TwinModalGuard guard("popup menu");
    TwinInput in;
    // The menu opens with nothing selected: the first Down selects "first", the second moves on to
    // "second", and Return chooses it, which gives 202.
    in.key(VK_DOWN).wait(50).key(VK_DOWN).wait(50).key(VK_RETURN);
    // TrackPopupMenu does not return until the menu closes, so the input has to be under way
    // before that call.
    in.start(300);
    // TPM_RETURNCMD makes the call return the chosen id instead of posting WM_COMMAND to the
    // owner; 0 would mean that nothing was chosen.
    UINT chosen = (UINT)TrackPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTALIGN, 60, 60, 0, g_owner, nullptr);
    in.join();
    EXPECT_EQ(202u, chosen);
    DestroyMenu(menu);
}

TEST(Harness, TracesTellSentFromPosted)
{
    ASSERT_TRUE(owner());
    TwinTrace trace(g_owner);
    SendMessageA(g_owner, WM_USER + 1, 11, 12);
    PostMessageA(g_owner, WM_USER + 2, 21, 22);
    // The sent message was handled inside SendMessageA, while the posted one waits in the queue
    // until it is pumped here. That is why it must come later in the trace.
    TWINpumpPending();
    int sent = trace.find(WM_USER + 1), posted = trace.find(WM_USER + 2);
    ASSERT_GE(sent, 0);
    // Also proves that the posted message was found, since sent is at least 0. Both checks are
    // fatal because the two values index trace.messages below.
    ASSERT_GT(posted, sent);
    EXPECT_FALSE(trace.messages[sent].posted);
    EXPECT_TRUE(trace.messages[posted].posted);
    EXPECT_EQ(21u, trace.messages[posted].wParam);
    EXPECT_EQ(22, trace.messages[posted].lParam);
    EXPECT_EQ(1, trace.count(WM_USER + 2));
}

TEST(Harness, BoxesClockAndKeysAreScripted)
{
    {
        // Two answers are scripted for three boxes, so the third box gets the fallback IDCANCEL.
        TwinBoxes boxes({IDYES, IDNO}, IDCANCEL);
        EXPECT_EQ(IDYES, OSmessageBox(nullptr, "one", "c1", MB_YESNO));
        EXPECT_EQ(IDNO, OSmessageBox(nullptr, "two", "c2", MB_YESNO));
        EXPECT_EQ(IDCANCEL, OSmessageBox(nullptr, "three", "c3", 0x30));
        ASSERT_EQ(3u, boxes.boxes.size());
        EXPECT_EQ("two", boxes.boxes[1].text);
        EXPECT_EQ("c3", boxes.boxes[2].caption);
        EXPECT_EQ(0x30u, boxes.boxes[2].flags);
    }
    {
        TwinClock clock(1234567890);
        EXPECT_EQ(1234567890, OStime());
        clock.set(42);
        EXPECT_EQ(42, OStime());
    }
    // Outside the scope the real time must be back. The limit lies above both scripted values,
    // 1234567890 and 42, so a clock still stuck on either would fail.
    EXPECT_GT(OStime(), 1600000000);
    {
        TwinKeys keys;
        EXPECT_FALSE(PkeyDown(VK_SHIFT));
        keys.press(VK_SHIFT);
        EXPECT_TRUE(PkeyDown(VK_SHIFT));
        EXPECT_FALSE(PkeyDown(VK_CONTROL));
        keys.release(VK_SHIFT);
        EXPECT_FALSE(PkeyDown(VK_SHIFT));
    }
}

TEST(Harness, ControlStateReadsBack)
{
    HWND dlg = TWINmake([] { return CreateDialogParamA(GetModuleHandleA(nullptr), "TABDLG", nullptr, silentDialog, 0); });
    ASSERT_TRUE(dlg);
    SetDlgItemTextA(dlg, 101, "typed");
    EXPECT_EQ("typed", TWINtext(GetDlgItem(dlg, 101)));
    EXPECT_EQ("tabs", TWINtext(dlg));
    HWND list = CreateWindowA("LISTBOX", "", WS_CHILD | WS_VISIBLE, 80, 10, 60, 40, dlg, (HMENU)(intptr_t)150,
                              GetModuleHandleA(nullptr), nullptr);
    HWND check = CreateWindowA("BUTTON", "c", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, 80, 55, 40, 14, dlg,
                               (HMENU)(intptr_t)151, GetModuleHandleA(nullptr), nullptr);
    SendMessageA(list, LB_ADDSTRING, 0, (LPARAM) "alpha");
    SendMessageA(list, LB_ADDSTRING, 0, (LPARAM) "beta");
    // The value needs more than 32 bits: cut to 32 it would read back as 0x34567890 and fail the
    // comparison below. Index 1 is "beta", because a list box without LBS_SORT keeps the order of
    // insertion.
    SendMessageA(list, LB_SETITEMDATA, 1, (LPARAM)0x1234567890LL);
    SendMessageA(list, LB_SETCURSEL, 1, 0);
    EXPECT_EQ((std::vector<std::string>{"alpha", "beta"}), TWINlistItems(list));
    EXPECT_EQ((LRESULT)0x1234567890LL, TWINlistData(list, 1));
    EXPECT_EQ(1, TWINlistSelection(list));
    EXPECT_FALSE(TWINchecked(dlg, 151));
    SendMessageA(check, BM_SETCHECK, BST_CHECKED, 0);
    EXPECT_TRUE(TWINchecked(dlg, 151));
    RECT r = TWINrectIn(list, dlg);
    RECT want;
    GetWindowRect(list, &want);
    // A RECT is laid out as two POINTs, hence the count of 2; a null source window means screen
    // coordinates.
    MapWindowPoints(nullptr, dlg, (POINT *)&want, 2);
    EXPECT_EQ(want.left, r.left);
    EXPECT_EQ(want.bottom, r.bottom);
    // Destroys the list box and the check box too, as they are its children.
    DestroyWindow(dlg);
}

TEST(Harness, CapturesCountColours)
{
    TwinCapture c;
    c.width = 4;
    c.height = 2;
    // Two rows of four pixels as 0xRRGGBB, top row first: red, almost red, green, black, then
    // three blacks and a white.
    c.pixels = {0xFF0000, 0xFE0101, 0x00FF00, 0, 0, 0, 0, 0xFFFFFF};
    RECT all = {0, 0, 4, 2};
    EXPECT_EQ(1, c.count(all, RGB(255, 0, 0)));
    // 0xFE0101 is off by one in each channel, so a tolerance of 1 counts it along with the pure
    // red.
    EXPECT_EQ(2, c.count(all, RGB(255, 0, 0), 1));
    EXPECT_EQ(4, c.count(all, RGB(0, 0, 0)));
    EXPECT_EQ(4, c.countOther(all, RGB(0, 0, 0)));
    RECT outside = {-5, -5, 100, 1}; // clipped to the first row
    EXPECT_EQ(1, c.count(outside, RGB(0, 0, 0)));
    EXPECT_EQ(0x00FF00u, c.at(2, 0));
    // A COLORREF keeps red in its low byte, so RGB(0, 0, 255) is 0xFF0000 there and has to be
    // swapped to match the pixel format.
    EXPECT_EQ(0x0000FFu, TWINrgb(RGB(0, 0, 255)));
}

} // namespace

// ---- The application stand-ins ------------------------------------------------------

#include "tests/support/winfakes.h"
#include "winframe/pwin.h"

namespace {

TEST(Fakes, TheBarIsAChildOfItsFrameWithTheBarsRules)
{
    FAKEinstallMakers();
    Pwin frame(nullptr);
    frame.width = 400;
    frame.height = 300;
    ASSERT_TRUE(TWINmake([&] { return frame.create("wf_fake_frame", "frame", WS_OVERLAPPEDWINDOW, nullptr, nullptr); }));
    // Starts at -1 so that the 0 expected below must have been written by the maker.
    int st = -1;
    PbuttonBar *bar = PappGetMakers()->buttonBar(&st, nullptr, &frame, "book", nullptr);
    ASSERT_NE(nullptr, bar);
    EXPECT_EQ(0, st);
    ASSERT_NE(nullptr, bar->hwnd);
    EXPECT_EQ(frame.hwnd, GetParent(bar->hwnd));
    EXPECT_EQ(bar, Pwin::fromHwnd(bar->hwnd));
    EXPECT_EQ(27, bar->extent()); // top: its height - 1
    bar->placement = PBAR_LEFT;
    // On the left side the extent comes from the width: 40 - 1 = 39. The unknown placement 7 below
    // gives 0.
    bar->resize(40, 300);
    EXPECT_EQ(39, bar->extent());
    bar->placement = 7;
    EXPECT_EQ(0, bar->extent());
    EXPECT_EQ(0, bar->addConfig(&st, "book"));
    EXPECT_EQ(1, bar->addConfig(&st, "journal"));
    st = 0;
    EXPECT_EQ(-1, bar->addConfig(&st, ""));
    EXPECT_EQ(PBAR_ERR_UNKNOWN, st);
    EXPECT_EQ(PBAR_ERR_INDEX, bar->selectConfig(2));
    EXPECT_EQ(PBAR_ERR_INDEX, bar->selectConfig(-1));
    EXPECT_EQ(0, bar->selectConfig(1));
    EXPECT_EQ(0, bar->selectDefaultConfig());
    EXPECT_EQ(0, ((FakeBar *)bar)->current);
    FakeBar::known.clear();
    for (int i = 0; i < 40; i++) FakeBar::known.push_back("c" + std::to_string(i));
    int last = 0;
    st = 0;
    // The bar already holds "book" and "journal", so c0 to c29 fill it to 32. Adding c30 then sets
    // the status, which ends the loop with -1 as the last result.
    for (int i = 0; i < 40 && st == 0; i++) last = bar->addConfig(&st, ("c" + std::to_string(i)).c_str());
    EXPECT_EQ(PBAR_ERR_FULL, st);
    EXPECT_EQ(-1, last);
    EXPECT_EQ(32u, ((FakeBar *)bar)->configs.size());
    // The list is static and outlives this bar, so the forty test names must not stay in it.
    FakeBar::known = {"default", "book", "collection", "journal"};
    // Kept in a local because bar->hwnd cannot be read once the bar is deleted.
    HWND bw = bar->hwnd;
    delete bar;
    EXPECT_FALSE(IsWindow(bw));
    PappSetMakers(nullptr);
}

TEST(Fakes, DialogsRecordHowTheyWereMade)
{
    FAKEinstallMakers(5);
    // The counters are static and may hold counts from earlier dialogs, so they are zeroed to make
    // the totals below exact.
    FakeDialog::made = FakeDialog::shown = FakeDialog::deleted = 0;
    int st = 0;
    PappDialog *about = PappGetMakers()->about(&st, nullptr, nullptr, true, "App");
    // The 5 given to FAKEinstallMakers comes back as the status, which lets a test play a maker
    // that reports an error and still returns a dialog.
    EXPECT_EQ(5, st);
    EXPECT_TRUE(((FakeDialog *)about)->splash);
    EXPECT_EQ("App", ((FakeDialog *)about)->name);
    int settings = 0;
    PappDialog *prefs = PappGetMakers()->preferences(&st, nullptr, nullptr, &settings);
    EXPECT_EQ(&settings, ((FakeDialog *)prefs)->settings);
    EXPECT_EQ(0, prefs->show());
    delete about;
    delete prefs;
    EXPECT_EQ(2, FakeDialog::made);
    // Only prefs was shown, so one showing stands against two dialogs made and two deleted.
    EXPECT_EQ(1, FakeDialog::shown);
    EXPECT_EQ(2, FakeDialog::deleted);
    PappSetMakers(nullptr);
}

} // namespace
