// The window base class under Wine: every dispatched message reaches its
// slot, closing and sizing keep their rules, objects are found from their
// windows wherever they live in memory, cursors come by name, the clipboard
// keeps whole texts, error boxes go through the message-box seam.
#include "winframe/pwin.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/err.h"
#include "core/os.h"
#include "tests/support/testenv.h"
#include "tests/support/winharness.h"
#include "winframe/pmsg.h"

namespace {

// One recorded call. lParam is kept as a plain number: where it pointed to a structure, that
// structure may be gone by the time a test looks.
struct SlotHit {
    int slot;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
// Kept outside the objects, so what reaches a dying object is still seen.
std::vector<SlotHit> g_hits;

// Records the slot each message reaches; forwards to the base only when asked.
class Recorder : public Pwin {
public:
    // On from the start, because creating a window needs the base class to do its work.
    // EveryDispatchedMessageReachesItsSlot turns it off once the window exists.
    bool forward = true;
    using Pwin::Pwin;
// The hit is stored before the base is called, so messages the base causes come later in g_hits
// and the first entry is the message that was sent. The number n is the slot the tests compare
// with.
#define REC(n, name)                                                        \
    LRESULT name(Pmsg m) override                                           \
    {                                                                       \
        g_hits.push_back({n, m.message, m.wParam, m.lParam});               \
        return forward ? Pwin::name(m) : 0;                                 \
    }
    REC(2, defaultProc)
    REC(4, onActivate) REC(5, onChar) REC(6, onCharToItem) REC(7, onChildActivate) REC(8, onClear)
    REC(9, onClose) REC(10, onCommand) REC(11, onCompareItem) REC(13, onCreate) REC(15, onDestroy)
    REC(17, onDrawItem) REC(18, onEnable) REC(19, onEraseBkgnd) REC(20, onGetMinMaxInfo)
    REC(21, onGetText) REC(22, onGetTextLength) REC(23, onHScroll) REC(24, onInitDialog)
    REC(25, onInitMenu) REC(26, onInitMenuPopup) REC(27, onKeyDown) REC(29, onKillFocus)
    REC(30, onLButtonDblClk) REC(31, onLButtonDown) REC(32, onLButtonUp) REC(33, onMdiActivate)
    REC(34, onMeasureItem) REC(35, onMenuSelect) REC(36, onMouseMove) REC(37, onMove) REC(38, onPaint)
    REC(39, onParentNotify) REC(40, onQuit) REC(41, onRButtonDblClk) REC(42, onRButtonDown)
    REC(43, onRButtonUp) REC(44, onSetCursor) REC(45, onSetFocus) REC(46, onShowWindow) REC(47, onSize)
    REC(48, onSysCommand) REC(49, onTimer) REC(51, onVScroll) REC(52, onVKeyToItem)
    REC(53, onWinIniChange) REC(54, onWindowPosChanging) REC(55, onMouseActivate) REC(56, onNcActivate)
    REC(57, onNcCalcSize) REC(58, onPrefMessage)
#undef REC
    std::vector<std::string> boxLog;
    // Logged apart from g_hits, as a copy, so it can be compared after the call. With 0 returned
    // the box still appears, as the ErrorBoxes tests see.
    LRESULT beforeMessageBox(const char *text) override
    {
        boxLog.push_back(text ? text : "(null)");
        return 0;
    }
};

// A visible top-level window of a class for a Recorder.
HWND makeWindow(Pwin *w, const char *cls = "wf_rec", DWORD style = WS_OVERLAPPEDWINDOW, const char *cursor = "arrow")
{
    // A width of 0 means that the test chose no geometry. A test that sets its own width keeps all
    // four of its values.
    if (!w->width) {
        w->x = 40;
        w->y = 40;
        w->width = 300;
        w->height = 200;
    }
    HWND h = TWINmake([&] { return w->create(cls, "pwin test", style, nullptr, cursor); });
    return h;
}

class PwinTest : public testing::Test {
protected:
    // g_hits is shared by all tests of the process, so hits of the previous test are dropped here.
    void SetUp() override { g_hits.clear(); }
    // Runs after the test body has ended and its local objects are gone. Pumping here keeps
    // messages that are still queued out of the next test.
    void TearDown() override { TWINpumpPending(); }
};

TEST_F(PwinTest, EveryDispatchedMessageReachesItsSlot)
{
    Recorder r(nullptr);
    ASSERT_TRUE(makeWindow(&r));
    ASSERT_EQ(&r, Pwin::fromHwnd(r.hwnd));
    r.forward = false; // only the routing is looked at: nothing is done with the messages
    // Messages that carry a pointer get a real, zeroed structure, so whatever reads through lParam
    // on the way finds valid memory.
    MINMAXINFO mmi = {};
    DRAWITEMSTRUCT dis = {};
    MEASUREITEMSTRUCT mis = {};
    COMPAREITEMSTRUCT cis = {};
    WINDOWPOS wp = {};
    RECT nc = {0, 0, 10, 10};
    char text[16] = "";
    CREATESTRUCTA cs = {};
    struct {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        int slot;
    } cases[] = {
        {WM_CREATE, 0, (LPARAM)&cs, 13}, {WM_DESTROY, 0, 0, 15}, {WM_MOVE, 0, 0, 37},
        {WM_SIZE, SIZE_RESTORED, MAKELPARAM(10, 20), 47}, {WM_ACTIVATE, WA_ACTIVE, 0, 4},
        {WM_SETFOCUS, 0, 0, 45}, {WM_KILLFOCUS, 0, 0, 29}, {WM_ENABLE, 1, 0, 18},
        {WM_GETTEXT, sizeof text, (LPARAM)text, 21}, {WM_GETTEXTLENGTH, 0, 0, 22}, {WM_PAINT, 0, 0, 38},
        {WM_CLOSE, 0, 0, 9}, {WM_QUIT, 0, 0, 40}, {WM_ERASEBKGND, 0, 0, 19}, {WM_SHOWWINDOW, 1, 0, 46},
        {WM_WININICHANGE, 0, 0, 53}, {WM_SETCURSOR, 0, MAKELPARAM(HTCLIENT, WM_MOUSEMOVE), 44},
        {WM_MOUSEACTIVATE, 0, 0, 55}, {WM_CHILDACTIVATE, 0, 0, 7}, {WM_GETMINMAXINFO, 0, (LPARAM)&mmi, 20},
        {WM_DRAWITEM, 0, (LPARAM)&dis, 17}, {WM_MEASUREITEM, 0, (LPARAM)&mis, 34},
        {WM_VKEYTOITEM, 0, 0, 52}, {WM_CHARTOITEM, 0, 0, 6}, {WM_COMPAREITEM, 0, (LPARAM)&cis, 11},
        {WM_WINDOWPOSCHANGING, 0, (LPARAM)&wp, 54}, {WM_NCCALCSIZE, 0, (LPARAM)&nc, 57},
        {WM_NCACTIVATE, 1, 0, 56}, {WM_KEYDOWN, 'A', 0, 27}, {WM_CHAR, 'a', 0, 5},
        {WM_INITDIALOG, 0, 0, 24}, {WM_COMMAND, 120, 0, 10}, {WM_SYSCOMMAND, SC_KEYMENU, 0, 48},
        {WM_TIMER, 5, 0, 49}, {WM_HSCROLL, SB_LINEDOWN, 0, 23}, {WM_VSCROLL, SB_LINEDOWN, 0, 51},
        {WM_INITMENU, 0, 0, 25}, {WM_INITMENUPOPUP, 0, 0, 26}, {WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0, 35},
        {WM_MOUSEMOVE, 0, MAKELPARAM(3, 4), 36}, {WM_LBUTTONDOWN, 0, 0, 31}, {WM_LBUTTONUP, 0, 0, 32},
        {WM_LBUTTONDBLCLK, 0, 0, 30}, {WM_RBUTTONDOWN, 0, 0, 42}, {WM_RBUTTONUP, 0, 0, 43},
        {WM_RBUTTONDBLCLK, 0, 0, 41}, {WM_PARENTNOTIFY, WM_LBUTTONDOWN, 0, 39}, {WM_MDIACTIVATE, 0, 0, 33},
        {WM_CLEAR, 0, 0, 8},
        // Beyond the table: the settings message, then anything else.
        {Pwin::prefMessage(), 0, 0, 58}, {WM_USER + 77, 1, 2, 2}, {WM_NCHITTEST, 0, 0, 2},
    };
    // 49 messages with a slot of their own, the settings message, and two that fall through to
    // slot 2. A message added to the table has to be counted here too.
    EXPECT_EQ(52u, sizeof cases / sizeof cases[0]);
    // Message 0 is WM_NULL, so a settings message of 0 could not be told from it.
    EXPECT_NE(0u, Pwin::prefMessage());
    std::vector<int> slotsSeen;
    // WM_DESTROY and WM_CLOSE are sent here as bare messages. With forward off the window survives
    // them, which the later rows rely on.
    for (auto &c : cases) {
        g_hits.clear();
        SendMessageA(r.hwnd, c.message, c.wParam, c.lParam);
        ASSERT_FALSE(g_hits.empty()) << "message 0x" << std::hex << c.message;
        // The message itself is the first hit (a slot may cause others).
        EXPECT_EQ(c.slot, g_hits[0].slot) << "message 0x" << std::hex << c.message;
        EXPECT_EQ(c.message, g_hits[0].message);
        EXPECT_EQ(c.wParam, g_hits[0].wParam);
        EXPECT_EQ(c.lParam, g_hits[0].lParam);
    }
    r.forward = true;
}

TEST_F(PwinTest, MessagesBeforeCreateGoToTheDefaultProcedure)
{
    Recorder r(nullptr);
    // Made without a handle, because no window exists yet, and before makeWindow so that the very
    // first creation messages are caught.
    TwinTrace trace;
    ASSERT_TRUE(makeWindow(&r, "wf_rec"));
    // Windows did send WM_GETMINMAXINFO before WM_CREATE...
    int minmax = trace.find(WM_GETMINMAXINFO);
    int create = trace.find(WM_CREATE);
    ASSERT_GE(minmax, 0);
    ASSERT_GT(create, minmax);
    // ...but the object saw WM_CREATE first.
    ASSERT_FALSE(g_hits.empty());
    // Slot 13 is onCreate. Had the earlier WM_GETMINMAXINFO reached the object, slot 20 would
    // stand here.
    EXPECT_EQ(13, g_hits[0].slot);
    EXPECT_EQ(r.hwnd, ((CREATESTRUCTA *)g_hits[0].lParam) ? r.hwnd : nullptr);
}

TEST_F(PwinTest, SystemCloseArrivesAsAPostedClose)
{
    Recorder r(nullptr);
    ASSERT_TRUE(makeWindow(&r));
    // Static because the callback is a lambda without captures, and set to 0 on its own line so
    // that a repeated run starts afresh.
    static int closes;
    closes = 0;
    r.setCloseCallback([](intptr_t) { closes++; }, 0);
    // Windows uses the low four bits of the command for itself, so SC_CLOSE | 2 must count as
    // SC_CLOSE as well.
    for (WPARAM sc : {(WPARAM)SC_CLOSE, (WPARAM)(SC_CLOSE | 2)}) {
        g_hits.clear();
        TwinTrace trace(r.hwnd);
        EXPECT_EQ(0, SendMessageA(r.hwnd, WM_SYSCOMMAND, sc, 0));
        // Slot 48 is onSysCommand: the close command is dealt with before it gets there.
        for (auto &h : g_hits) EXPECT_NE(48, h.slot);
        EXPECT_TRUE(TWINpumpUntil([&] { return closes > 0; }, 2000));
        // The trace tells posted messages from sent ones, which g_hits cannot, so only it can show
        // that WM_CLOSE went through the queue.
        int posted = -1;
        for (size_t i = 0; i < trace.messages.size(); i++)
            if (trace.messages[i].message == WM_CLOSE && trace.messages[i].posted) posted = (int)i;
        EXPECT_GE(posted, 0) << "WM_CLOSE was not posted";
        bool slot9 = false;
        for (auto &h : g_hits) slot9 |= h.slot == 9;
        EXPECT_TRUE(slot9);
        // The callback leaves the window open, so the next round can use it again and needs the
        // count back at 0.
        closes = 0;
    }
    // Alt+F4, really typed, takes the same road.
    TWINshow(r.hwnd);
    SetFocus(r.hwnd);
    g_hits.clear();
    TwinInput in;
    in.keyDown(VK_MENU).key(VK_F4).keyUp(VK_MENU);
    in.start(50);
    in.join();
    EXPECT_TRUE(TWINpumpUntil([&] { return closes > 0; }, 3000));
    // Typing Alt may bring other system commands to slot 48, so only a close command is ruled out
    // here. The mask drops the low four bits, as above.
    for (auto &h : g_hits) EXPECT_FALSE(h.slot == 48 && (h.wParam & 0xFFF0) == SC_CLOSE);
    EXPECT_TRUE(IsWindow(r.hwnd));
}

TEST_F(PwinTest, CloseCallbackKeepsTheWindow)
{
    Recorder r(nullptr);
    ASSERT_TRUE(makeWindow(&r));
    static intptr_t got;
    got = 0;
    // The callback's data is pointer-sized: a value above 32 bits comes back whole.
    const intptr_t data = (intptr_t)0x123456789ABLL;
    r.setCloseCallback([](intptr_t d) { got = d; }, data);
    EXPECT_EQ(0, SendMessageA(r.hwnd, WM_CLOSE, 0, 0));
    EXPECT_EQ(data, got);
    EXPECT_TRUE(IsWindow(r.hwnd));

    // Without a callback the default closes it.
    Recorder plain(nullptr);
    ASSERT_TRUE(makeWindow(&plain));
    HWND h = plain.hwnd;
    SendMessageA(h, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(h));
    // The window is already destroyed. Clearing the handle keeps the object's destructor from
    // working on a handle that is no longer valid.
    plain.hwnd = nullptr;
}

TEST_F(PwinTest, SizesFollowRestoreButNotMinimise)
{
    Recorder r(nullptr);
    ASSERT_TRUE(makeWindow(&r));
    TWINshow(r.hwnd);
    RECT c;
    GetClientRect(r.hwnd, &c);
    // After creation width and height hold the client area, not the outer size of 300 by 200 that
    // was asked for.
    EXPECT_EQ(c.right, r.width);
    EXPECT_EQ(c.bottom, r.height);
    int32_t w = r.width, h = r.height;
    ShowWindow(r.hwnd, SW_MINIMIZE);
    TWINpumpUntil([&] { return IsIconic(r.hwnd) != 0; }, 3000);
    TWINpumpFor(100);
    bool sawMinimised = false;
    // Shows that the minimise message did reach onSize, so the unchanged size below is a decision
    // of the class and not a message that never came.
    for (auto &hit : g_hits) sawMinimised |= hit.slot == 47 && hit.wParam == SIZE_MINIMIZED;
    EXPECT_TRUE(sawMinimised);
    EXPECT_EQ(w, r.width);
    EXPECT_EQ(h, r.height);
    // The other kinds that keep the size, sent as they come.
    SendMessageA(r.hwnd, WM_SIZE, SIZE_MAXSHOW, MAKELPARAM(1, 2));
    SendMessageA(r.hwnd, WM_SIZE, SIZE_MAXHIDE, MAKELPARAM(1, 2));
    EXPECT_EQ(w, r.width);
    EXPECT_EQ(h, r.height);
    ShowWindow(r.hwnd, SW_RESTORE);
    MoveWindow(r.hwnd, 40, 40, 360, 260, TRUE);
    TWINpumpFor(100);
    GetClientRect(r.hwnd, &c);
    EXPECT_EQ(c.right, r.width);
    EXPECT_EQ(c.bottom, r.height);
    EXPECT_NE(w, r.width);
    // A maximise counts too; the words are unsigned.
    SendMessageA(r.hwnd, WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(40000, 7));
    EXPECT_EQ(40000, r.width);
    EXPECT_EQ(7, r.height);
}

TEST_F(PwinTest, ResizeStoresOnlyPositiveValuesButPassesBoth)
{
    Recorder r(nullptr);
    // A popup without a frame has the same window and client size, so the numbers given to resize
    // can be compared with both.
    ASSERT_TRUE(makeWindow(&r, "wf_popup", WS_POPUP | WS_VISIBLE));
    r.resize(0, 50);
    RECT wr;
    GetWindowRect(r.hwnd, &wr);
    // WM_SIZE came back with the new client size: setSize stored 0 then.
    EXPECT_EQ(0, wr.right - wr.left);
    EXPECT_EQ(50, wr.bottom - wr.top);
    EXPECT_EQ(50, r.height);
    // move keeps the position and moves the window.
    r.move(77, 88);
    GetWindowRect(r.hwnd, &wr);
    EXPECT_EQ(77, wr.left);
    EXPECT_EQ(88, wr.top);
    EXPECT_EQ(77, r.x);
    EXPECT_EQ(88, r.y);
    int32_t gx, gy, gw, gh;
    r.getGeometry(&gx, &gy, &gw, &gh);
    EXPECT_EQ(77, gx);
    EXPECT_EQ(88, gy);
    // Each output is optional: a caller may pass null for those it does not want.
    r.getGeometry(nullptr, nullptr, nullptr, nullptr);
}

TEST_F(PwinTest, ResizeOfAMissingWindowStillStores)
{
    // No window is ever created here. The calls below must work on the stored values alone and get
    // by without a handle.
    Recorder r(nullptr);
    r.resize(0, 50);
    EXPECT_EQ(0, r.width);
    EXPECT_EQ(50, r.height);
    // The width was 0 already, so a value is set first to show that -5 leaves it alone while the
    // positive height 60 is still stored.
    r.width = 123;
    r.resize(-5, 60);
    EXPECT_EQ(123, r.width);
    EXPECT_EQ(60, r.height);
    r.move(3, 4);
    EXPECT_EQ(3, r.x);
    r.show();
    r.hide();
    r.toTop();
    r.toBottom();
    // The outputs start at 9 so that the zeros below must have been written by the call.
    int32_t a = 9, b = 9, c = 9, d = 9;
    r.getSizeLimits(&a, &b, &c, &d);
    EXPECT_EQ(0, a + b + c + d);
    Pwin *owner = nullptr;
    int32_t l = 1, t = 1, rr = 1, bb = 1;
    r.getClientRect(&owner, &l, &t, &rr, &bb);
    // Even without a window the object names itself as the owner and gives an empty rectangle.
    EXPECT_EQ(&r, owner);
    EXPECT_EQ(0, l + t + rr + bb);
}

TEST_F(PwinTest, ChildrenArePlacedAtTheOriginOfTheirParent)
{
    Recorder parent(nullptr);
    ASSERT_TRUE(makeWindow(&parent));
    // Declared after its parent, so it is destroyed first and its window goes before the parent's.
    Recorder child(nullptr, &parent);
    child.x = 50;
    child.y = 60;
    child.width = 30;
    child.height = 20;
    ASSERT_TRUE(child.create("wf_child", "child", WS_CHILD | WS_VISIBLE, nullptr, nullptr));
    EXPECT_EQ(parent.hwnd, GetParent(child.hwnd));
    RECT r = TWINrectIn(child.hwnd, parent.hwnd);
    // The stored position 50, 60 is not used when a child is created, but its size is.
    EXPECT_EQ(0, r.left);
    EXPECT_EQ(0, r.top);
    EXPECT_EQ(30, r.right);
}

// An MDI child made by WM_MDICREATE with the object as its lParam is found
// the same way as a window made by create.
class MdiChildRecorder : public Recorder {
public:
    using Recorder::Recorder;
    // An MDI child has to hand unhandled messages to DefMDIChildProc instead of DefWindowProc for
    // activation, maximising and the menu to work. This override does not record, so slot 2 never
    // shows in g_hits for this class.
    LRESULT defaultProc(Pmsg m) override { return DefMDIChildProcA(m.hwnd, m.message, m.wParam, m.lParam); }
};

TEST_F(PwinTest, MdiChildrenAreFoundFromTheirCreationRecord)
{
    Recorder frame(nullptr);
    ASSERT_TRUE(makeWindow(&frame, "wf_mdi_frame"));
    // No window menu is given, and the children get identifiers from 1000 upwards.
    CLIENTCREATESTRUCT ccs = {nullptr, 1000};
    HWND client = CreateWindowA("MDICLIENT", nullptr, WS_CHILD | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0, 280, 180,
                                frame.hwnd, nullptr, GetModuleHandleA(nullptr), &ccs);
    ASSERT_TRUE(client);
    // The MDI client creates the window, not Pwin::create, so the class is registered by hand with
    // the framework's window procedure. cbWndExtra stays 0: such a window has no extra bytes to
    // hold its object.
    WNDCLASSA wc = {};
    wc.lpfnWndProc = Pwin::windowProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "wf_mdi_child";
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    ASSERT_TRUE(RegisterClassA(&wc));
    MdiChildRecorder child(nullptr);
    MDICREATESTRUCTA mcs = {};
    mcs.szClass = "wf_mdi_child";
    mcs.szTitle = "child";
    mcs.hOwner = GetModuleHandleA(nullptr);
    mcs.x = mcs.y = mcs.cx = mcs.cy = (int)CW_USEDEFAULT;
    // For an MDI child lpCreateParams points to this structure and not to the object itself, so
    // the window procedure has to go one step further, to its lParam, to find the object.
    mcs.lParam = (LPARAM)&child;
    g_hits.clear();
    HWND w = (HWND)SendMessageA(client, WM_MDICREATE, 0, (LPARAM)&mcs);
    ASSERT_TRUE(w);
    EXPECT_EQ(w, child.hwnd);
    EXPECT_EQ(&child, Pwin::fromHwnd(w));
    ASSERT_FALSE(g_hits.empty());
    EXPECT_EQ(13, g_hits[0].slot);
    // MDI children are destroyed through their client, which keeps its own list of them.
    SendMessageA(client, WM_MDIDESTROY, (WPARAM)w, 0);
    child.hwnd = nullptr;
}

TEST_F(PwinTest, AttachedWindowOutlivesItsObject)
{
    // A system control, whose window procedure knows nothing of Pwin.
    HWND w = TWINmake([] {
        return CreateWindowA("STATIC", "made elsewhere", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr,
                             GetModuleHandleA(nullptr), nullptr);
    });
    ASSERT_TRUE(w);
    Pwin *a = Pwin::attach(nullptr, w);
    ASSERT_NE(nullptr, a);
    EXPECT_EQ((uint32_t)PWIN_ATTACHED, a->flags);
    EXPECT_EQ(a, Pwin::fromHwnd(w));
    // Deleting the object removes the link from the window, so fromHwnd gives null afterwards, but
    // the window itself stays and is left to whoever made it.
    delete a;
    EXPECT_TRUE(IsWindow(w));
    EXPECT_EQ(nullptr, Pwin::fromHwnd(w));
    DestroyWindow(w);
    EXPECT_EQ(nullptr, Pwin::fromHwnd(nullptr));
}

TEST_F(PwinTest, DeletingAnObjectDestroysItsWindowWithoutReachingIt)
{
    Recorder *r = new Recorder(nullptr);
    ASSERT_TRUE(makeWindow(r));
    HWND w = r->hwnd;
    // Creation has filled g_hits already. Cleared here, whatever it holds later was caused by the
    // delete.
    g_hits.clear();
    // The trace watches the window itself, so it sees the WM_DESTROY that the dying object must
    // not get.
    TwinTrace trace(w);
    delete r;
    EXPECT_FALSE(IsWindow(w));
    EXPECT_GE(trace.count(WM_DESTROY), 1);
    EXPECT_TRUE(g_hits.empty()) << "slot " << g_hits[0].slot;
}

// The object of a window is found, and is gone once removed, for each kind
// of window: one of a class the framework registered (which also keeps it in
// its own extra bytes), a system control and a dialog, whose extra bytes are
// the system's and stay as they were. The properties stay for readers outside.
TEST_F(PwinTest, ObjectsAreFoundFromEveryKindOfWindow)
{
    Recorder *owner = new Recorder(nullptr);
    ASSERT_TRUE(makeWindow(owner, "wf_kinds"));
    HWND edit = TWINmake([] {
        return CreateWindowA("EDIT", "", WS_POPUP, 0, 0, 50, 20, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    });
    HWND dialog = TWINmake([] {
        return CreateWindowA("#32770", "", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    });
    ASSERT_TRUE(edit && dialog);
    SetWindowLongPtrA(dialog, DWLP_USER, 4321);
    SetWindowLongPtrA(dialog, DWLP_MSGRESULT, 1234);
    // A dialog keeps three pointer-sized values here: DWLP_MSGRESULT, DWLP_DLGPROC and DWLP_USER,
    // at 0, 8 and 16 in a 64-bit build. An object address stored in these bytes would overwrite
    // one of them.
    LONG_PTR dialogBytes[3] = {};
    for (int i = 0; i < 3; i++) dialogBytes[i] = GetWindowLongPtrA(dialog, i * (int)sizeof(LONG_PTR));
    // Only its address matters. It stands in for an object, and nothing is ever called through it.
    int object = 0;
    struct Case {
        const char *what;
        HWND w;
        bool ours; // the framework's class
    } cases[] = {{"a framework window", owner->hwnd, true}, {"an edit control", edit, false}, {"a dialog", dialog, false}};
    for (const Case &c : cases) {
        // The framework window already has its object from creation. The other two start with none
        // and are given one here.
        if (!c.ours) {
            EXPECT_EQ(nullptr, PWINgetProps(c.w)) << c.what;
            PWINsetProps(c.w, &object);
            EXPECT_EQ(&object, PWINgetProps(c.w)) << c.what;
        } else {
            EXPECT_EQ(owner, PWINgetProps(c.w)) << c.what;
        }
        EXPECT_NE(nullptr, GetPropA(c.w, "highThis")) << c.what;
        EXPECT_NE(nullptr, GetPropA(c.w, "lowThis")) << c.what;
        PWINremoveProps(c.w);
        // For the framework window this needs both places cleared, the extra bytes and the
        // properties.
        EXPECT_EQ(nullptr, PWINgetProps(c.w)) << c.what;
        EXPECT_EQ(nullptr, GetPropA(c.w, "highThis")) << c.what;
    }
    for (int i = 0; i < 3; i++) EXPECT_EQ(dialogBytes[i], GetWindowLongPtrA(dialog, i * (int)sizeof(LONG_PTR))) << i;
    EXPECT_EQ(4321, GetWindowLongPtrA(dialog, DWLP_USER));
    // Set again, the framework window's object is found again.
    PWINsetProps(owner->hwnd, owner);
    EXPECT_EQ(owner, Pwin::fromHwnd(owner->hwnd));
    DestroyWindow(edit);
    DestroyWindow(dialog);
    delete owner;
}

// An object placed above 4 GB: an address cut to 32 bits would not find it.
TEST_F(PwinTest, ObjectsAbove4GbAreFoundFromTheirWindows)
{
    void *mem = nullptr;
    // Any of these ranges may be taken, in which case VirtualAlloc returns null and the next one
    // is tried.
    for (uintptr_t base : {(uintptr_t)0x500000000ull, (uintptr_t)0x7F0000000ull, (uintptr_t)0x12300000000ull}) {
        mem = VirtualAlloc((void *)base, 0x10000, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
        if (mem) break;
    }
    ASSERT_NE(nullptr, mem);
    ASSERT_GT((uintptr_t)mem, (uintptr_t)0xFFFFFFFFu);
    // Once at an address whose low half is 0, once at one whose halves both are not.
    for (size_t offset : {(size_t)0, (size_t)0x1230}) {
        // Built in memory from VirtualAlloc, so it may not be deleted: the destructor is called by
        // hand below and the memory is released after the loop.
        Recorder *r = new ((char *)mem + offset) Recorder(nullptr);
        g_hits.clear();
        ASSERT_TRUE(makeWindow(r, "wf_high"));
        EXPECT_EQ(r, Pwin::fromHwnd(r->hwnd));
        g_hits.clear();
        SendMessageA(r->hwnd, WM_COMMAND, 7, 0);
        ASSERT_FALSE(g_hits.empty());
        EXPECT_EQ(10, g_hits[0].slot);
        r->~Recorder();
    }
    VirtualFree(mem, 0, MEM_RELEASE);
}

TEST_F(PwinTest, CursorsByName)
{
    Recorder r(nullptr);
    ASSERT_TRUE(makeWindow(&r, "wf_cursor"));
    HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW);
    // These two come from the program's own resources, where "hand" is stored as "HandCursor". The
    // other names use cursors of the system.
    HCURSOR programCross = LoadCursorA(GetModuleHandleA(nullptr), "cross");
    HCURSOR programHand = LoadCursorA(GetModuleHandleA(nullptr), "HandCursor");
    ASSERT_NE(nullptr, programCross);
    ASSERT_NE(nullptr, programHand);
    // A name that is not accepted falls back to the arrow, and the stored name then says "arrow"
    // too, not what was asked for.
    struct {
        const char *name;
        HCURSOR want;
        const char *storedName;
        bool shared;
    } cases[] = {
        {"arrow", arrow, "arrow", true},
        {"watch", LoadCursor(nullptr, IDC_WAIT), "watch", true},
        {"westeast", LoadCursor(nullptr, IDC_SIZEWE), "westeast", true},
        {"cross", programCross, "cross", false},
        {"hand", programHand, "hand", false},
        {"Hand", arrow, "arrow", true},      // names compare exactly
        {"pointer", arrow, "arrow", true},   // outside the list
        {nullptr, arrow, "arrow", true},
    };
    for (auto &c : cases) {
        r.setCursor(c.name);
        EXPECT_EQ(c.want, r.cursor) << (c.name ? c.name : "NULL");
        EXPECT_STREQ(c.storedName, r.cursorName);
        EXPECT_EQ(c.shared, r.sharedCursor) << (c.name ? c.name : "NULL");
        // Slot 44 shows it.
        SendMessageA(r.hwnd, WM_SETCURSOR, (WPARAM)r.hwnd, MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        EXPECT_EQ(c.want, GetCursor()) << (c.name ? c.name : "NULL");
    }
    // "hand" twice: the second call only sets the cursor it has.
    r.setCursor("hand");
    HCURSOR first = r.cursor;
    // The arrow is put up in between, so the return value shows the cursor that was replaced and
    // GetCursor shows that the second call really set the hand again.
    SetCursor(arrow);
    EXPECT_EQ(arrow, r.setCursor("hand"));
    EXPECT_EQ(first, r.cursor);
    EXPECT_EQ(first, GetCursor());
}

TEST_F(PwinTest, AClassKeepsTheCursorOfItsFirstWindow)
{
    // The second window names another cursor, but its class is registered by then, so both windows
    // report "cross".
    Recorder a(nullptr), b(nullptr);
    ASSERT_TRUE(makeWindow(&a, "wf_shared_class", WS_OVERLAPPEDWINDOW, "cross"));
    ASSERT_TRUE(makeWindow(&b, "wf_shared_class", WS_OVERLAPPEDWINDOW, "westeast"));
    // LoadCursor gives back the same handle for a resource that is already loaded, so the handles
    // can be compared.
    HCURSOR cross = LoadCursorA(GetModuleHandleA(nullptr), "cross");
    EXPECT_EQ((LONG_PTR)cross, GetClassLongPtrA(a.hwnd, GCLP_HCURSOR));
    EXPECT_EQ((LONG_PTR)cross, GetClassLongPtrA(b.hwnd, GCLP_HCURSOR));
    // The class style and background are the framework's.
    EXPECT_EQ((LONG_PTR)PWIN_CLASS_STYLE, GetClassLongPtrA(a.hwnd, GCL_STYLE));
    // A class background can be a system colour instead of a brush. Windows expects the colour's
    // index plus 1.
    EXPECT_EQ((LONG_PTR)(COLOR_WINDOW + 1), GetClassLongPtrA(a.hwnd, GCLP_HBRBACKGROUND));
}

// ---- Clipboard ------------------------------------------------------------------

std::string clipboardText(HWND owner)
{
    // Returns a word in brackets when the clipboard cannot be opened or holds no text, so a failed
    // comparison tells the cases apart. The handle belongs to the clipboard: the text is copied
    // before closing, and nothing is freed.
    std::string s;
    if (!OpenClipboard(owner)) return "(not opened)";
    HANDLE h = GetClipboardData(CF_TEXT);
    if (h) {
        const char *p = (const char *)GlobalLock(h);
        if (p) s = p;
        GlobalUnlock(h);
    } else {
        s = "(none)";
    }
    CloseClipboard();
    return s;
}

void putClipboard(HWND owner, const std::string &text)
{
    // The clipboard takes only movable memory, and CF_TEXT ends with a zero byte, hence the extra
    // 1.
    HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    memcpy(GlobalLock(g), text.c_str(), text.size() + 1);
    GlobalUnlock(g);
    ASSERT_TRUE(OpenClipboard(owner));
    EmptyClipboard();
    // From here on the system owns the block, so it is not freed.
    SetClipboardData(CF_TEXT, g);
    CloseClipboard();
}

TEST_F(PwinTest, ClipboardWritesFollowTheLineFeedRule)
{
    Recorder r(nullptr);
    ASSERT_TRUE(makeWindow(&r));
    // A line feed on its own becomes a space, while one after a carriage return stays. All 6
    // characters are written.
    r.writeClipboard("a\nb\r\nc", 6);
    EXPECT_EQ("a b\r\nc", clipboardText(r.hwnd));
    // The length is an upper limit: the copy stops at the end of the text even when 100 is given.
    r.writeClipboard("abc", 100);
    EXPECT_EQ("abc", clipboardText(r.hwnd));
    r.writeClipboard("abcdef", 2);
    EXPECT_EQ("ab", clipboardText(r.hwnd));
    // Nothing at all is put for no text: what was there stays.
    putClipboard(r.hwnd, "kept");
    r.writeClipboard(nullptr, 5);
    r.writeClipboard("", 5);
    r.writeClipboard("xyz", 0);
    r.writeClipboard("xyz", -3);
    EXPECT_EQ("kept", clipboardText(r.hwnd));
}

TEST_F(PwinTest, ClipboardReadsComeBackWhole)
{
    Recorder r(nullptr);
    ASSERT_TRUE(makeWindow(&r));
    // Longer than 16 bits can count: a length cut to 16 bits would be 4464. A letter at each 997th
    // place shows up pieces that are lost, repeated or out of order.
    std::string big(70000, 'x');
    for (size_t i = 0; i < big.size(); i += 997) big[i] = (char)('A' + (i / 997) % 26);
    putClipboard(r.hwnd, big);
    char *text = nullptr;
    int32_t len = -1;
    ASSERT_TRUE(r.readClipboard(&text, &len));
    EXPECT_EQ(70000, len);
    EXPECT_EQ(big, std::string(text ? text : ""));
    // The text is a block handed to the caller, who has to free it.
    OSfree(text);

    // Round trip through our own writer.
    r.writeClipboard("line\r\nnext", 10);
    ASSERT_TRUE(r.readClipboard(&text, &len));
    EXPECT_STREQ("line\r\nnext", text);
    EXPECT_EQ(10, len);
    OSfree(text);

    // No text on the clipboard, or no window: false, NULL, 0.
    ASSERT_TRUE(OpenClipboard(r.hwnd));
    EmptyClipboard();
    CloseClipboard();
    // Both start with false values to show that a failed read resets them. Pintl::format differs
    // here: it leaves its outputs alone on failure.
    text = (char *)1;
    len = 5;
    EXPECT_FALSE(r.readClipboard(&text, &len));
    EXPECT_EQ(nullptr, text);
    EXPECT_EQ(0, len);
    putClipboard(r.hwnd, "t");
    // There is text on the clipboard now, so the failure comes only from the missing window.
    Recorder none(nullptr);
    EXPECT_FALSE(none.readClipboard(&text, &len));
    EXPECT_EQ(nullptr, text);
    // The clipboard was closed again: another owner can open it.
    ASSERT_TRUE(r.readClipboard(&text, &len));
    OSfree(text);
    // OpenClipboard fails while another window holds the clipboard open, so success here means
    // that readClipboard closed it.
    EXPECT_TRUE(OpenClipboard(nullptr));
    CloseClipboard();
}

// ---- Error boxes ------------------------------------------------------------------

class ErrorBoxes : public PwinTest {
protected:
    void SetUp() override
    {
        PwinTest::SetUp();
        std::string dir = TESTscratchDir("pwin_errors");
        errors = TESTjoin(dir, "ERRORS.TXT");
        // Each line is a number, a space and the text, whose printf-style places are filled from
        // the arguments of the call.
        ASSERT_TRUE(TESTwriteFile(errors, "6101 Cannot open the book %s (%d)\r\n6102 Two texts %s and %s\r\n"));
        messages = TESTjoin(dir, "MSGS.TXT");
        ASSERT_TRUE(TESTwriteFile(messages, "2001 %d books found\r\n"));
        ERRsetErrorsFile(errors.c_str());
        ERRsetMessagesFile(messages.c_str());
    }
    void TearDown() override
    {
        ERRsetErrorsFile(nullptr);
        ERRsetMessagesFile(nullptr);
        PwinTest::TearDown();
    }
    std::string errors, messages;
};

TEST_F(ErrorBoxes, ErrorBoxesGoThroughTheSeam)
{
    Recorder r(nullptr);
    ASSERT_TRUE(makeWindow(&r));
    // One answer is given, for the first box. The second box is beyond the list and returns IDOK.
    TwinBoxes boxes({IDCANCEL});
    EXPECT_EQ(IDCANCEL, r.errorMessageById(6101, "guide", 7));
    ASSERT_EQ(1u, boxes.boxes.size());
    EXPECT_EQ("Cannot open the book guide (7)", boxes.boxes[0].text);
    EXPECT_EQ("Sorvanix Error", boxes.boxes[0].caption);
    EXPECT_EQ(0x30u, boxes.boxes[0].flags);
    EXPECT_EQ(r.hwnd, boxes.boxes[0].owner);
    // Slot 59 saw the text before the box showed.
    ASSERT_EQ(1u, r.boxLog.size());
    EXPECT_EQ("Cannot open the book guide (7)", r.boxLog[0]);

    // A text that does not fit its arguments is shown as it stands.
    EXPECT_EQ(IDOK, r.errorMessageById(6102, 5));
    ASSERT_EQ(2u, boxes.boxes.size());
    EXPECT_EQ("Two texts %s and %s", boxes.boxes[1].text);
    // A number without a text.
    r.errorMessageById(6199);
    ASSERT_EQ(3u, boxes.boxes.size());
    EXPECT_EQ("Error Number 6199", boxes.boxes[2].text);
    EXPECT_EQ(3u, r.boxLog.size());
}

TEST_F(ErrorBoxes, InfoBoxesSkipTheHook)
{
    Recorder r(nullptr);
    ASSERT_TRUE(makeWindow(&r));
    TwinBoxes boxes;
    r.infoMessageById(2001, 12);
    r.infoMessage("plain");
    ASSERT_EQ(2u, boxes.boxes.size());
    EXPECT_EQ("12 books found", boxes.boxes[0].text);
    EXPECT_EQ("Sorvanix Message", boxes.boxes[0].caption);
    EXPECT_EQ(0x40u, boxes.boxes[0].flags);
    EXPECT_EQ("plain", boxes.boxes[1].text);
    // beforeMessageBox is called for error boxes only, although both kinds go through the same
    // message-box seam.
    EXPECT_TRUE(r.boxLog.empty());
}

// ---- Message crackers ---------------------------------------------------------------

TEST(MessageCrackers, CommandsPointsAndMenus)
{
    // Wider than 32 bits, so a cracker that cut the handle would be caught.
    HWND button = (HWND)(uintptr_t)0x12345678ABull;
    // The low word of wParam is the command and the high word the notification code. lParam is the
    // control.
    Pmsg cmd = {nullptr, WM_COMMAND, MAKEWPARAM(301, BN_CLICKED), (LPARAM)button};
    EXPECT_EQ(301, PmsgCommandId(cmd));
    EXPECT_EQ(BN_CLICKED, PmsgCommandCode(cmd));
    EXPECT_EQ(button, PmsgCommandControl(cmd));
    // An accelerator sends code 1 and no control.
    Pmsg accel = {nullptr, WM_COMMAND, MAKEWPARAM(120, 1), 0};
    EXPECT_EQ(1, PmsgCommandCode(accel));
    EXPECT_EQ(nullptr, PmsgCommandControl(accel));

    // Negative coordinates keep their sign.
    Pmsg move = {nullptr, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(-5, -300)};
    EXPECT_EQ(-5, PmsgPointX(move));
    EXPECT_EQ(-300, PmsgPointY(move));
    EXPECT_EQ(MK_LBUTTON, PmsgMouseKeys(move));
    // Sizes are the opposite of points: their words are unsigned, so 40000 must not turn negative.
    Pmsg size = {nullptr, WM_SIZE, SIZE_RESTORED, MAKELPARAM(40000, 50000)};
    EXPECT_EQ(40000, PmsgSizeWidth(size));
    EXPECT_EQ(50000, PmsgSizeHeight(size));

    HMENU menu = (HMENU)(uintptr_t)0xABCDEF0123ull;
    Pmsg sel = {nullptr, WM_MENUSELECT, MAKEWPARAM(7, MF_POPUP | MF_HILITE), (LPARAM)menu};
    EXPECT_EQ(7u, PmsgMenuItem(sel));
    EXPECT_EQ((UINT)(MF_POPUP | MF_HILITE), PmsgMenuFlags(sel));
    EXPECT_EQ(menu, PmsgMenuHandle(sel));
    EXPECT_FALSE(PmsgMenuClosed(sel));
    Pmsg closed = {nullptr, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0};
    EXPECT_TRUE(PmsgMenuClosed(closed));

    // wParam names the window losing activation and lParam the one gaining it. The message counts
    // as an activation when lParam is the receiving window itself.
    HWND me = (HWND)(uintptr_t)0x100000010ull, other = (HWND)(uintptr_t)0x200000020ull;
    Pmsg gain = {me, WM_MDIACTIVATE, (WPARAM)other, (LPARAM)me};
    EXPECT_TRUE(PmsgMdiActivated(gain));
    EXPECT_EQ(other, PmsgMdiLosing(gain));
    Pmsg lose = {me, WM_MDIACTIVATE, (WPARAM)me, (LPARAM)other};
    EXPECT_FALSE(PmsgMdiActivated(lose));
    EXPECT_EQ(other, PmsgMdiGaining(lose));

    // The low four bits belong to Windows, so the 3 has to be dropped before comparing.
    Pmsg sys = {nullptr, WM_SYSCOMMAND, SC_CLOSE | 3, 0};
    EXPECT_EQ((UINT)SC_CLOSE, PmsgSysCommand(sys));
}

// A scroll bar whose range is beyond 16 bits: the thumb comes in full.
class ThumbWindow : public Pwin {
public:
    using Pwin::Pwin;
    std::vector<std::pair<int, int32_t>> seen;
    LRESULT onVScroll(Pmsg m) override
    {
        int code = PmsgScrollCode(m);
        // Only the two thumb codes carry a position. Others, such as the SB_ENDSCROLL that closes
        // a drag, are left out.
        if (code == SB_THUMBTRACK || code == SB_THUMBPOSITION) seen.push_back({code, PmsgScrollThumb(m)});
        return 0;
    }
};

TEST(MessageCrackers, ThumbPositionsBeyond16Bits)
{
    ThumbWindow w(nullptr);
    w.x = 100;
    w.y = 100;
    w.width = 200;
    w.height = 300;
    ASSERT_TRUE(TWINmake([&] { return w.create("wf_thumb", "thumb", WS_POPUP | WS_VSCROLL | WS_VISIBLE, nullptr, nullptr); }));
    // Range 0 to 200000, page 1000, position 70000: the position does not fit in the 16 bits that
    // the message has for it.
    SCROLLINFO si = {sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 200000, 1000, 70000, 0};
    SetScrollInfo(w.hwnd, SB_VERT, &si, TRUE);
    // A sent message: the bar's position stands for the thumb.
    SendMessageA(w.hwnd, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 70000 & 0xFFFF), 0);
    ASSERT_EQ(1u, w.seen.size());
    EXPECT_EQ(70000, w.seen[0].second);

    // A real drag of the thumb, down to the bottom of the bar.
    TWINshow(w.hwnd);
    w.seen.clear();
    RECT wr;
    GetWindowRect(w.hwnd, &wr);
    int barX = wr.right - GetSystemMetrics(SM_CXVSCROLL) / 2 - 1;
    SCROLLBARINFO sbi = {};
    sbi.cbSize = sizeof sbi;
    ASSERT_TRUE(GetScrollBarInfo(w.hwnd, OBJID_VSCROLL, &sbi));
    // The thumb's edges are measured from the top of the bar, so the bar's own top is added to get
    // a screen position in the middle of the thumb.
    int thumbY = sbi.rcScrollBar.top + (sbi.xyThumbTop + sbi.xyThumbBottom) / 2;
    // Windows follows the drag in a message loop of its own, which ends only when the button is
    // released.
    TwinModalGuard guard("scroll-bar drag");
    TwinInput in;
    in.moveTo(barX, thumbY).wait(50).leftDown().wait(50);
    // 14 steps, from 10 to 400 below the starting point. The window is 300 high, so the last ones
    // lie beyond the bar and push the thumb to its end.
    for (int dy = 10; dy <= 400; dy += 30) in.moveTo(barX, thumbY + dy).wait(20);
    in.leftUp().wait(50);
    in.start(100);
    in.join();
    TWINpumpFor(100);
    ASSERT_FALSE(w.seen.empty());
    int32_t highest = 0;
    for (auto &s : w.seen) highest = s.second > highest ? s.second : highest;
    EXPECT_GT(highest, 65535);
    // Releasing the button sends SB_THUMBPOSITION after the last SB_THUMBTRACK.
    EXPECT_EQ(SB_THUMBPOSITION, w.seen.back().first);
}

} // namespace
