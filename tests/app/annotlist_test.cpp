// The annotation list, the Open/Delete dialog and the Annotation Manager
// under Wine: rows per annotation with their pictures, sorting by a header
// (the Date header by stored time), Delete grey on another user's row, Go To
// and double-click reported with the row's element, Close reported.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/annot/annotmgrport.h"
#include "app/annot/ctlannot.h"
#include "app/annot/dlogannotmgr.h"
#include "bookstore/annot.h"
#include "core/os.h"
#include "tests/app/annottest.h"
#include "tests/support/testenv.h"
#include "tests/support/winharness.h"
#include "winframe/pg.h"

namespace {

// Drives the annotation list, the manager dialog, its port and the select dialog by sending them
// the window messages a user's clicks would cause. The fixture builds a set of three annotations
// and an owner window for each test. Callbacks turn what the dialogs report into short strings in
// file-level logs, which the tests compare with the expected text. The select dialog is modal, so
// a probe subclass inspects it from inside its own initialisation.
struct Reported {
    std::vector<std::string> actions;
    int closed = 0;
};
// The callbacks are plain functions with no object of their own, so they log here. SetUp replaces
// the whole value, so nothing carries over between tests.
Reported _reported;

// Writes action, title, owner and element in one string, such as "0 apple zoe 7".
void _onAction(DlogAnnotMgr *, int action, const char *title, const char *owner, uint32_t element, int32_t *)
{
    _reported.actions.push_back(std::to_string(action) + " " + title + " " + owner + " " + std::to_string(element));
}
// A count, not a flag, so a close reported twice would show as 2.
void _onClose(intptr_t) { _reported.closed++; }

class AnnotWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        _reported = Reported{};
        g.reset(ANNOTTESTcontext(&lib));
        ASSERT_TRUE(lib) << "the language library must be built";
        set = ANNOTnewSet("s", "GUIDE", 0);
        const char *me = OSuserName();
        // title, owner, access, time, type, element
        ASSERT_EQ(0, ANNOTadd(set, 30, "Zebra", me, 1, 5000, "note", "qor-note", "filename=z.1"));
        ASSERT_EQ(0, ANNOTadd(set, 7, "apple", "zoe", 0, 90000, "Bookmark", "", ""));
        ASSERT_EQ(0, ANNOTadd(set, 12, "Mango", me, 0, 100, "sticky", "", ""));
        owner = TWINmake([] {
            return CreateWindowA("static", "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 200, nullptr,
                                 nullptr, GetModuleHandleA(nullptr), nullptr);
        });
        ASSERT_TRUE(owner);
    }
    // Runs even when SetUp stopped at a failed ASSERT, hence the null checks. The library goes
    // last, after the context obtained together with it.
    void TearDown() override
    {
        if (owner) DestroyWindow(owner);
        ANNOTfreeSet(set);
        g.reset();
        if (lib) FreeLibrary(lib);
    }
    std::vector<std::string> titles(CtlAnnotList *list)
    {
        std::vector<std::string> t;
        int32_t n = 0;
        list->getCount(&n);
        // A missing row becomes "?", so it shows up in the comparison instead of crashing the
        // test.
        for (int32_t i = 0; i < n; i++) t.push_back(list->rowAt(i) ? list->rowAt(i)->text[0] : "?");
        return t;
    }
    void select(HWND dialog, int index)
    {
        SendDlgItemMessageA(dialog, 101, LB_SETCURSEL, index, 0);
        // LB_SETCURSEL does not make the list box send LBN_SELCHANGE, so the notification is sent
        // by hand; without it the dialog would not hear of the new selection.
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(101, LBN_SELCHANGE), (LPARAM)GetDlgItem(dialog, 101));
    }
    std::unique_ptr<Pg> g;
    HINSTANCE lib = nullptr;
    AnnotSet *set = nullptr;
    HWND owner = nullptr;
};

TEST_F(AnnotWindows, ManagerListsSortsAndReports)
{
    DlogAnnotMgr m(g.get(), owner, set, _onAction, 0);
    m.setCloseCallback(_onClose, 0);
    ASSERT_TRUE(m.hwnd);
    ASSERT_TRUE(m.list);
    ShowWindow(m.hwnd, SW_SHOW);
    TWINpumpPending();
    TwinCapture cap;
    TWINcapture(m.hwnd, &cap); // kept as the screenshot when the test fails
    EXPECT_EQ("Annotation Manager", TWINtext(m.hwnd));
    // The title sort ignores case: by byte value apple would come last, as 'a' is 97 and 'Z' is
    // 90.
    EXPECT_EQ((std::vector<std::string>{"apple", "Mango", "Zebra"}), titles(m.list));
    EXPECT_TRUE(TWINchecked(m.hwnd, 1200));
    // Types: the note picture for "note", the default one for an unknown type.
    int type = -1;
    EXPECT_EQ(0, m.list->selectedType(&type, 2));
    EXPECT_EQ(ALIST_TYPE_NOTE, type);
    EXPECT_EQ(0, m.list->selectedType(&type, 1));
    EXPECT_EQ(ALIST_TYPE_DEFAULT, type);
    // The row falls back to the default picture but still shows its own type word.
    EXPECT_STREQ("sticky", m.list->rowAt(1)->text[2]);
    // With index -1, and no row selected by the test yet, the call must return 2 instead of 0.
    EXPECT_EQ(2, m.list->selectedType(&type, -1));
    LRESULT h = SendDlgItemMessageA(m.hwnd, 101, LB_GETITEMHEIGHT, 0, 0);
    EXPECT_EQ(17, h);

    // The Date header sorts by stored time; Location by number.
    SendMessageA(m.hwnd, WM_COMMAND, MAKEWPARAM(1204, BN_CLICKED), (LPARAM)GetDlgItem(m.hwnd, 1204));
    EXPECT_EQ((std::vector<std::string>{"Mango", "Zebra", "apple"}), titles(m.list));
    // Sorted as text, "12", "30", "7" would give Mango, Zebra, apple. That is also the order left
    // by the Date click, so a click with no effect fails here too.
    SendMessageA(m.hwnd, WM_COMMAND, MAKEWPARAM(1205, BN_CLICKED), (LPARAM)GetDlgItem(m.hwnd, 1205));
    EXPECT_EQ((std::vector<std::string>{"apple", "Mango", "Zebra"}), titles(m.list));

    // Delete is grey on zoe's row and active on the user's own.
    HWND del = GetDlgItem(m.hwnd, ANNOTMGR_DELETE);
    // Indexes follow the current sort: row 0 is zoe's apple, row 2 the user's Zebra.
    select(m.hwnd, 0);
    EXPECT_FALSE(IsWindowEnabled(del));
    select(m.hwnd, 2);
    EXPECT_TRUE(IsWindowEnabled(del));

    // Go To, Delete and a double-click report the row; Close reports the close.
    SendMessageA(m.hwnd, WM_COMMAND, MAKEWPARAM(ANNOTMGR_GOTO, BN_CLICKED), (LPARAM)GetDlgItem(m.hwnd, 103));
    SendMessageA(m.hwnd, WM_COMMAND, MAKEWPARAM(ANNOTMGR_DELETE, BN_CLICKED), (LPARAM)del);
    select(m.hwnd, 0);
    SendMessageA(m.hwnd, WM_COMMAND, MAKEWPARAM(101, LBN_DBLCLK), (LPARAM)GetDlgItem(m.hwnd, 101));
    std::string me = OSuserName();
    // A double-click reports action 0, the same as Go To. The callback merely logs action 2, so
    // Zebra stays in the set.
    EXPECT_EQ((std::vector<std::string>{"0 Zebra " + me + " 30", "2 Zebra " + me + " 30", "0 apple zoe 7"}),
              _reported.actions);
    SendMessageA(m.hwnd, WM_COMMAND, MAKEWPARAM(ANNOTMGR_CLOSE, BN_CLICKED), (LPARAM)GetDlgItem(m.hwnd, 102));
    EXPECT_EQ(1, _reported.closed);

    // Refresh after a change; Go To without a selection does nothing.
    ASSERT_EQ(0, ANNOTadd(set, 2, "new", nullptr, 1, 1, "hyperlink", "qor-link", "target=3"));
    EXPECT_EQ(0, m.refresh());
    EXPECT_EQ(4u, titles(m.list).size());
    // Index -1 clears the selection. The list box returns LB_ERR for this even on success, so the
    // result is not checked.
    SendDlgItemMessageA(m.hwnd, 101, LB_SETCURSEL, (WPARAM)-1, 0);
    _reported.actions.clear();
    SendMessageA(m.hwnd, WM_COMMAND, MAKEWPARAM(ANNOTMGR_GOTO, BN_CLICKED), (LPARAM)GetDlgItem(m.hwnd, 103));
    EXPECT_TRUE(_reported.actions.empty());
}

struct PortLog {
    std::vector<std::string> actions;
    AnnotMgrPort *port = nullptr;
    bool closedWithView = false;
};
PortLog _portLog;
// A marker that is compared but never dereferenced; it shows that the port passes the view through
// unchanged.
_SXLVIEW *const FAKE_VIEW = (_SXLVIEW *)(intptr_t)0x5000;

void _apiAction(_SXLVIEW *view, int action, const char *title, const char *, Eid element, int32_t *)
{
    _portLog.actions.push_back((view == FAKE_VIEW ? "view " : "? ") + std::to_string(action) + " " + title + " " +
                               std::to_string(element));
}
void _apiClosed(_SXLVIEW *view)
{
    // The result is stored before the port is deleted, and the pointer is then nulled so the test
    // can see that the close arrived.
    _portLog.closedWithView = view == FAKE_VIEW;
    delete _portLog.port; // as the API does on close
    _portLog.port = nullptr;
}

TEST_F(AnnotWindows, ManagerPortReportsToTheViewApi)
{
    // The fixture resets just _reported, so this log is cleared here.
    _portLog = PortLog{};
    _portLog.port = AnnotMgrPort::make(g.get(), owner, "Annotations - GUIDE", set, _apiAction, _apiClosed, FAKE_VIEW);
    ASSERT_NE(nullptr, _portLog.port);
    // Copied now because the port is gone by the time the last check needs the handle.
    HWND dlg = _portLog.port->dialog->hwnd;
    _portLog.port->show();
    TWINpumpPending();
    EXPECT_TRUE(IsWindowVisible(dlg));
    EXPECT_EQ("Annotations - GUIDE", TWINtext(dlg));
    select(dlg, 1);
    SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(ANNOTMGR_GOTO, BN_CLICKED), (LPARAM)GetDlgItem(dlg, 103));
    EXPECT_EQ((std::vector<std::string>{"view 0 Mango 12"}), _portLog.actions);
    _portLog.port->hide();
    EXPECT_FALSE(IsWindowVisible(dlg));
    // SendMessage returns after _apiClosed has deleted the port, so from here on the port must not
    // be used.
    SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(ANNOTMGR_CLOSE, BN_CLICKED), (LPARAM)GetDlgItem(dlg, 102));
    EXPECT_TRUE(_portLog.closedWithView);
    EXPECT_EQ(nullptr, _portLog.port);
    EXPECT_FALSE(IsWindow(dlg));
}

// run() returns once the dialog has ended, too late to look at its controls, so they are read
// during initialisation.
class SelectProbe : public DlogSelectAnnot {
public:
    using DlogSelectAnnot::DlogSelectAnnot;
    int rows = -1;
    // Starts as true, the opposite of the expected value, so the check fails if it is never read.
    bool deleteEnabled = true;
    INT_PTR onInitDialog(Pmsg m) override
    {
        // The base class goes first, so the list and buttons are in their initial state when read.
        INT_PTR r = DlogSelectAnnot::onInitDialog(m);
        rows = (int)SendDlgItemMessageA(m.hwnd, 101, LB_GETCOUNT, 0, 0);
        deleteEnabled = IsWindowEnabled(GetDlgItem(m.hwnd, 103));
        TwinCapture cap;
        TWINcapture(m.hwnd, &cap);
        // Posted, not sent, so the modal loop handles it after initialisation has returned. It
        // goes to the dialog and not through the button, so the grey Delete does not block it.
        PostMessageA(m.hwnd, WM_COMMAND, MAKEWPARAM(103, BN_CLICKED), 0);
        return r;
    }
};

TEST_F(AnnotWindows, SelectDialogListsTheElementsAnnotations)
{
    // Gives element 7 a second annotation: apple and pear make two rows, while Mango on 12 and
    // Zebra on 30 stay out.
    ASSERT_EQ(0, ANNOTadd(set, 7, "pear", nullptr, 1, 1, "note", "qor-note", ""));
    SelectProbe d(nullptr, g.get(), owner, set, 7);
    TwinModalGuard guard("select dialog answered Delete");
    INT_PTR r = d.run();
    EXPECT_EQ(1, r);
    EXPECT_EQ(2, d.rows);
    EXPECT_FALSE(d.deleteEnabled); // row 0 is zoe's apple (titles sorted)
    int action = -1;
    // Starts at -2, so the expected 0 can come only from results().
    int32_t row = -2;
    d.results(&action, &row);
    EXPECT_EQ(DLOGSELECT_DELETE, action);
    EXPECT_EQ(0, row);
}

} // namespace
