// Notices and popup menus under Wine: message boxes through the box seam
// (icons, button sets, answers to codes), the Cancel dialog of the language
// library with its disabled owner, cancelled by a click and by Esc through
// the context's pump, and a popup menu chosen with real keys.
#include "winframe/notice.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/testenv.h"
#include "tests/support/winharness.h"
#include "winframe/pg.h"
#include "winframe/pwin.h"
#include "winframe/qormenu.h"

namespace {

// Holds what the callback was handed, so that a test can check it after show() has returned.
struct Answer {
    void *source;
    int code;
    std::string text;
    int byBox;
    intptr_t data;
};
std::vector<Answer> g_answers;

// Adding 1000 lets a test tell the callback's return value from the bare code: for code 4, show()
// must return 1004.
int record(NoticeResult *r, intptr_t data)
{
    g_answers.push_back({r->source, r->code, r->text, r->byBox, data});
    return 1000 + r->code;
}

// An owner window that answers WM_RBUTTONUP.
class Owner : public Pwin {
public:
    int rbuttonUps = 0;
    explicit Owner(Pg *g) : Pwin(g) {}
    // The 55 is an arbitrary mark that the popup test expects back from track().
    LRESULT onRButtonUp(Pmsg) override
    {
        rbuttonUps++;
        return 55;
    }
};

// The owner is built on the context, so TearDown destroys it while the context still exists. The
// recorded answers are global and outlive a test, which is why SetUp empties them.
class Notices : public testing::Test {
protected:
    std::unique_ptr<Pg> g;
    std::unique_ptr<Owner> owner;
    void SetUp() override
    {
        g.reset(new Pg("svnixtest", "SvnixTest", GetModuleHandleA(nullptr), nullptr, "", SW_SHOWNORMAL, 0));
        g_answers.clear();
        owner.reset(new Owner(g.get()));
        ASSERT_TRUE(TWINmake([&] {
            return owner->create("NoticeOwner", "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, nullptr, "arrow");
        }));
        owner->move(60, 60);
        owner->resize(300, 200);
        TWINshow(owner->hwnd);
    }
    void TearDown() override
    {
        // The context lets go of any dialog handle before the owner window is destroyed.
        g->setActiveDialog(nullptr);
        owner.reset();
    }
};

TEST_F(Notices, BoxesShowByTypeAndSetAndAnswerWithCodes)
{
    // Each row's box is the button the seam answers with, and code is what the notice must make of
    // it: OK and Yes give 1, Cancel 2, No 4. The sets add up the same values: 5 is 1 + 4 and shows
    // Yes and No, 3 is 1 + 2 and shows OK and Cancel. Set 35 shows the same buttons as 3.
    struct {
        int kind, type, set, box;
        unsigned flags;
        int code;
    } cases[] = {
        {4096, 16, 5, IDNO, MB_ICONQUESTION | MB_YESNO, 4},
        {4096, 16, 5, IDYES, MB_ICONQUESTION | MB_YESNO, 1},
        {4096, 8, 35, IDCANCEL, MB_ICONINFORMATION | MB_OKCANCEL, 2},
        {4096, 8, 3, IDOK, MB_ICONINFORMATION | MB_OKCANCEL, 1},
        {4096, 64, 7, IDCANCEL, MB_ICONEXCLAMATION | MB_YESNOCANCEL, 2},
        {4096, 128, 1, IDOK, MB_ICONEXCLAMATION | MB_OK, 1},
    };
    for (const auto &c : cases) {
        g_answers.clear();
        // Made anew for each case, so exactly one recorded box is expected below.
        TwinBoxes boxes({c.box});
        Pnotice n(g.get(), 0, nullptr, c.kind, c.type, c.set, owner.get());
        n.setText("Save the journal?");
        EXPECT_EQ(1000 + c.code, n.show(record, 42));
        ASSERT_EQ(1u, boxes.boxes.size());
        EXPECT_EQ(c.flags, boxes.boxes[0].flags) << c.type << "/" << c.set;
        EXPECT_EQ("Save the journal?", boxes.boxes[0].text);
        // The notice was made with a null title, so the default caption appears.
        EXPECT_EQ("Sorvanix", boxes.boxes[0].caption);
        EXPECT_EQ(owner->hwnd, boxes.boxes[0].owner);
        ASSERT_EQ(1u, g_answers.size());
        EXPECT_EQ(c.code, g_answers[0].code);
        // An answer from a message box carries no source and sets byBox; one from the Cancel
        // dialog names its notice and leaves byBox 0.
        EXPECT_EQ(nullptr, g_answers[0].source);
        EXPECT_EQ(1, g_answers[0].byBox);
        EXPECT_EQ("", g_answers[0].text);
        EXPECT_EQ(42, g_answers[0].data);
    }
}

TEST_F(Notices, HiddenKindsTypesAndSetsShowNothing)
{
    TwinBoxes boxes({IDOK});
    struct {
        // The rows vary the kind, the type or the set. Type 8 with set 2 opens the Cancel dialog
        // under kind 4096, but under 2048 it must open nothing.
        int kind, type, set;
    } cases[] = {{2048, 16, 5}, {2048, 8, 2}, {4096, 2, 1}, {4096, 4, 3}, {4096, 256, 5}, {4096, 8, 0}};
    for (const auto &c : cases) {
        Pnotice n(g.get(), 0, "c", c.kind, c.type, c.set, owner.get());
        n.setText("never");
        // A result of 0 also shows that the callback did not run, since it would have returned at
        // least 1000.
        EXPECT_EQ(0, n.show(record, 1));
        EXPECT_EQ(nullptr, n.cancel);
    }
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_TRUE(g_answers.empty());
}

TEST_F(Notices, TextsCaptionAndDetail)
{
    TwinBoxes boxes({IDOK});
    PnoticeBox n(g.get(), 0, "Search", 8, 1, nullptr);
    EXPECT_EQ(NOTICE_KIND_STANDARD, n.kind);
    n.setText("first");
    // Neither an empty nor a null text replaces the one already set, so the box shows "first".
    n.setText("");
    n.setText(nullptr);
    n.setDetail("more", 12);
    // A null detail is ignored together with its code: 12 stays and 13 is not stored.
    n.setDetail(nullptr, 13);
    EXPECT_STREQ("more", n.detail);
    EXPECT_EQ(12, n.detailCode);
    EXPECT_EQ(1, n.show(nullptr, 0)); // no callback: the code
    ASSERT_EQ(1u, boxes.boxes.size());
    EXPECT_EQ("first", boxes.boxes[0].text);
    EXPECT_EQ("Search", boxes.boxes[0].caption);
    EXPECT_EQ(nullptr, boxes.boxes[0].owner);
}

TEST_F(Notices, CancelDialogDisablesTheOwnerAndReportsCancel)
{
    HINSTANCE lib = LoadLibraryExA(TESTbinaryPath("resources/sxrENU.dll").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_TRUE(lib) << "the language library must be built";
    // Must be set before show(), because the Cancel dialog comes from this library's resources.
    g->resourceInstance = lib;
    Pnotice n(g.get(), 0, "Printing", 4096, 8, 2, owner.get());
    // Set 2 has only Cancel, so show() opens a modeless dialog and returns 0 at once; the callback
    // runs later, when the user cancels.
    EXPECT_EQ(0, n.show(record, 7));
    ASSERT_TRUE(n.cancel);
    // Kept separately because closeCancel() sets n.cancel to null, and the handle is checked after
    // that.
    HWND dlg = n.cancel->hwnd;
    ASSERT_TRUE(dlg);
    EXPECT_TRUE(IsWindowVisible(dlg));
    EXPECT_FALSE(IsWindowEnabled(owner->hwnd));
    TWINshow(dlg);

    // A real click on Cancel.
    RECT r = TWINrectIn(GetDlgItem(dlg, IDCANCEL), nullptr);
    TwinInput click;
    click.click((r.left + r.right) / 2, (r.top + r.bottom) / 2).wait(100);
    click.start(200);
    click.join();
    // The click was sent in full before this point; pumping delivers it to the dialog.
    TWINpumpUntil([] { return !g_answers.empty(); }, 3000);
    ASSERT_EQ(1u, g_answers.size());
    EXPECT_EQ(2, g_answers[0].code);
    EXPECT_EQ(&n, g_answers[0].source);
    EXPECT_EQ(0, g_answers[0].byBox);
    EXPECT_EQ(7, g_answers[0].data);
    EXPECT_FALSE(IsWindowEnabled(owner->hwnd)); // only reported: the owner closes it
    EXPECT_TRUE(IsWindow(dlg));

    // Esc, through the context's pump, which gives the dialog its keys.
    TWINshow(dlg);
    // The context must know the dialog as active before Esc is sent, or its pump would not treat
    // the key as the dialog's.
    TWINpumpUntil([&] { return g->activeDialog == dlg; }, 2000);
    EXPECT_EQ(dlg, g->activeDialog);
    TwinInput esc;
    esc.key(VK_ESCAPE);
    esc.start(150);
    // The deadline turns a lost key into a failed assertion below instead of an endless loop.
    DWORD until = GetTickCount() + 3000;
    while (g_answers.size() < 2 && GetTickCount() < until) {
        g->processPending();
        Sleep(10);
    }
    esc.join();
    ASSERT_EQ(2u, g_answers.size());
    EXPECT_EQ(2, g_answers[1].code);
    EXPECT_EQ(&n, g_answers[1].source);

    // Closing destroys the dialog and enables the owner again, which reporting the cancel did not
    // do.
    n.closeCancel();
    EXPECT_EQ(nullptr, n.cancel);
    EXPECT_FALSE(IsWindow(dlg));
    EXPECT_TRUE(IsWindowEnabled(owner->hwnd));
    if (HasFailure()) {
        TwinCapture c;
        TWINcapture(owner->hwnd, &c);
    }
}

// ---- Popup menus ----------------------------------------------------------------

struct Chosen {
    QorMenu *menu;
    intptr_t data;
    int id;
};
std::vector<Chosen> g_chosen;
void chosen(QorMenu *m, intptr_t data, int id)
{
    g_chosen.push_back({m, data, id});
}

TEST_F(Notices, PopupMenuItemsSeparatorsAndRealKeys)
{
    g_chosen.clear();
    QorMenu menu(0, g.get());
    ASSERT_TRUE(menu.hwnd);
    ASSERT_TRUE(menu.menu);
    EXPECT_FALSE(IsWindowVisible(menu.hwnd));
    // An empty string makes a separator and the null ends the list. Ids count only real items,
    // while data is the place in the array: "Close" has id 1 but data 2.
    const char *texts[] = {"Open", "", "Close", nullptr};
    menu.addItems(texts, chosen);
    menu.addItem("", chosen, 9); // not added
    EXPECT_EQ(2, menu.count);
    EXPECT_EQ(3, GetMenuItemCount(menu.menu));
    EXPECT_EQ("Open", TWINmenuText(menu.menu, 0));
    EXPECT_EQ("Close", TWINmenuText(menu.menu, 1));
    // Asked by position here: position 1 is the separator, while id 1 is "Close".
    EXPECT_TRUE(TWINmenuState(menu.menu, 1, true) & MF_SEPARATOR);

    SetForegroundWindow(owner->hwnd);
    TwinModalGuard guard("popup menu");
    // The keys start after a delay because track() blocks until the menu closes, so they have to
    // arrive while it is open. The first Down selects "Open", the second skips the separator to
    // "Close", and Return chooses it.
    TwinInput in;
    in.key(VK_DOWN).wait(60).key(VK_DOWN).wait(60).key(VK_RETURN);
    in.start(300);
    SetCursorPos(120, 120);
    // track() returns what the owner's onRButtonUp answered, and the owner sees that message once.
    EXPECT_EQ(55, menu.track(owner.get()));
    in.join();
    // The choice may still be waiting in the queue when track() returns, so messages are pumped
    // until it arrives.
    TWINpumpUntil([] { return !g_chosen.empty(); }, 2000);
    ASSERT_EQ(1u, g_chosen.size());
    EXPECT_EQ(&menu, g_chosen[0].menu);
    EXPECT_EQ(2, g_chosen[0].data); // its place in the array
    EXPECT_EQ(1, g_chosen[0].id);
    EXPECT_EQ(1, owner->rbuttonUps);

    // Control notifications are not menu commands.
    SendMessageA(menu.hwnd, WM_COMMAND, MAKEWPARAM(0, BN_CLICKED), (LPARAM)owner->hwnd);
    SendMessageA(menu.hwnd, WM_COMMAND, MAKEWPARAM(5, 0), 0); // no such item
    EXPECT_EQ(1u, g_chosen.size());
    // BN_CLICKED is 0, so this message differs from the first one only in its zero lParam, which
    // marks it as a menu command.
    SendMessageA(menu.hwnd, WM_COMMAND, MAKEWPARAM(0, 0), 0);
    ASSERT_EQ(2u, g_chosen.size());
    EXPECT_EQ(0, g_chosen[1].data);

    // "Close" stands at position 2 although its id is 1.
    menu.enableItem(2, 0);
    EXPECT_TRUE(TWINmenuState(menu.menu, 2, true) & MF_GRAYED);
    menu.enableItem(2, 1);
    EXPECT_FALSE(TWINmenuState(menu.menu, 2, true) & MF_GRAYED);
    menu.clear();
    EXPECT_EQ(0, menu.count);
    EXPECT_EQ(0, GetMenuItemCount(menu.menu));
    // clear() also restarts the ids: this item is found under 0, whatever its data value is.
    menu.addItem("Again", chosen, 3);
    EXPECT_EQ("Again", TWINmenuText(menu.menu, 0));
}

TEST_F(Notices, NumberedTextsForNoticesAndMenus)
{
    // Numbers the message file lacks get the numbered fallback text.
    TwinBoxes boxes({IDOK});
    Pnotice n(g.get(), 0, nullptr, 4096, 8, 1, nullptr);
    n.setTextById(7777);
    n.show(nullptr, 0);
    ASSERT_EQ(1u, boxes.boxes.size());
    EXPECT_EQ("Message 7777", boxes.boxes[0].text);
    QorMenu menu(0, g.get());
    // The zero ends the list, so two items are added, each with its array index as data.
    const uint16_t numbers[] = {7778, 7779, 0};
    menu.addItemsById(numbers, chosen);
    EXPECT_EQ(2, menu.count);
    EXPECT_EQ("Message 7778", TWINmenuText(menu.menu, 0));
    EXPECT_EQ("Message 7779", TWINmenuText(menu.menu, 1));
    EXPECT_EQ(1, menu.data[1]);
}

// ---- Beeps ----------------------------------------------------------------------

int g_beeps = 0;
void countBeep(UINT)
{
    g_beeps++;
}

TEST_F(Notices, BeepsGoThroughTheSeam)
{
    g_beeps = 0;
    PgSetBeepSeam(countBeep);
    g->beep(3);
    // The count to sound is in the low word: 0x10002 adds 2 to the 3 from the call before, making
    // 5.
    g->beep(0x10002); // the low word counts
    // A null seam takes the counter out, so the next beep leaves the count at 5.
    PgSetBeepSeam(nullptr);
    EXPECT_EQ(5, g_beeps);
    g->beep(1);
    EXPECT_EQ(5, g_beeps);
}

} // namespace
