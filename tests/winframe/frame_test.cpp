// Frames under Wine: placement from a scratch INI file, MDI children that
// swallow their first WM_SHOWWINDOW, install their menu and bar
// configuration while active and give the frame's back, a top child that
// stays above, closing all children without touching the windows inside a
// refusing one, tiling disabled children, the settings relay and menu help
// in the status line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/os.h"
#include "tests/support/testenv.h"
#include "tests/winframe/shelltest.h"
#include "winframe/swin.h"

namespace {

RECT rectInClient(HWND w, HWND client)
{
    return TWINrectIn(w, client);
}

TEST(Frame, PlacementFromTheIniFile)
{
    std::string dir = TESTscratchDir("frame_placement");
    std::string ini = TESTjoin(dir, "sorvanix.ini");
    ASSERT_TRUE(TESTwriteFile(ini, "[svnix]\nMain=30 40 500 300\nShort=1 2 3\nBlank=\nNarrow=7 8 50 60\n"));
    ASSERT_TRUE(OSsetIniFile(ini.c_str()));
    std::unique_ptr<Pg> g(SHTcontext(false));
    struct {
        const char *key;
        int32_t x, y, w, h;
    } cases[] = {{"Main", 30, 40, 500, 300},
                 {"Short", FRG_UNSET, FRG_UNSET, FRG_UNSET, FRG_UNSET},
                 {"Blank", FRG_UNSET, FRG_UNSET, FRG_UNSET, FRG_UNSET},
                 {"Missing", FRG_UNSET, FRG_UNSET, FRG_UNSET, FRG_UNSET},
                 {nullptr, FRG_UNSET, FRG_UNSET, FRG_UNSET, FRG_UNSET}};
    for (auto &c : cases) {
        Pframe f(g.get(), c.key, 0);
        int32_t x, y, w, h;
        f.getGeometry(&x, &y, &w, &h);
        EXPECT_EQ(c.x, x) << (c.key ? c.key : "NULL");
        EXPECT_EQ(c.y, y);
        EXPECT_EQ(c.w, w);
        EXPECT_EQ(c.h, h);
    }
    // The window is made where the file says; unset values take the defaults.
    Pframe *f = new Pframe(g.get(), "Main", 0);
    f->setTrackSize(0, 0, 200, 100, 0, 0);
    f->applyGeometry(5, 5, 50, 50);
    HWND w = TWINmake([&] { return f->create("sht_pframe", "placed", WS_OVERLAPPEDWINDOW, nullptr, "arrow"); });
    ASSERT_NE(nullptr, w);
    RECT r;
    GetWindowRect(w, &r);
    EXPECT_EQ(30, r.left);
    EXPECT_EQ(40, r.top);
    EXPECT_EQ(500, r.right - r.left);
    EXPECT_EQ(300, r.bottom - r.top);
    delete f;
    // Stored values keep the track limits; unset ones take the defaults as given.
    Pframe narrow(g.get(), "Narrow", 0);
    narrow.setTrackSize(0, 0, 200, 100, 0, 0);
    narrow.applyGeometry(5, 6, 400, 300);
    EXPECT_EQ(7, narrow.x);
    EXPECT_EQ(8, narrow.y);
    EXPECT_EQ(200, narrow.width);
    EXPECT_EQ(100, narrow.height);
    // A given width and height are stored, clamped to the limits (0 keeps).
    struct {
        int32_t w, h, minW, minH, maxW, maxH;
        int32_t width, height;
    } track[] = {
        {300, 250, 0, 0, 0, 0, 300, 250},       // within the limits set above
        {150, 80, 0, 0, 0, 0, 200, 100},        // below the minimums
        {900, 700, 0, 0, 640, 480, 640, 480},   // above new maximums
        {0, 0, 0, 0, 0, 0, 640, 480},           // nothing given: kept
        {500, 0, 0, 0, 0, 0, 500, 480},
    };
    for (const auto &t : track) {
        narrow.setTrackSize(t.w, t.h, t.minW, t.minH, t.maxW, t.maxH);
        EXPECT_EQ(t.width, narrow.width) << t.w << " x " << t.h;
        EXPECT_EQ(t.height, narrow.height) << t.w << " x " << t.h;
    }
    Pframe unset(g.get(), "Short", 0);
    unset.setTrackSize(320, 240, 100, 100, 0, 0);
    EXPECT_EQ(320, unset.width) << "an unset width is not the given one";
    EXPECT_EQ(240, unset.height);
    Pframe small(g.get(), "Short", 0);
    small.applyGeometry(5, 6, 50, 60);
    EXPECT_EQ(5, small.x);
    EXPECT_EQ(6, small.y);
    EXPECT_EQ(50, small.width);
    EXPECT_EQ(60, small.height);
    OSrunAtExit();
}

TEST(Frame, ChildMenusAndBarFollowActivation)
{
    ShtShell s;
    ASSERT_TRUE(s.ok);
    FakeBar *bar = FAKElastBar();
    ASSERT_NE(nullptr, bar);
    HMENU frameMenu = GetMenu(s.frame->hwnd);
    ASSERT_NE(nullptr, frameMenu);
    EXPECT_EQ(2, GetMenuItemCount(frameMenu));

    ShtChild *book = new ShtChild(s.g.get(), s.frame, nullptr);
    book->width = 300;
    book->height = 200;
    EXPECT_EQ(0, book->setMenuAndBar("BookMenu", "book"));
    EXPECT_EQ(1, book->menuIndex);
    EXPECT_EQ(1, book->barIndex);
    ASSERT_NE(nullptr, book->make("Book One"));
    TwinTrace trace(book->hwnd);
    book->show();
    TWINpumpPending();
    int shows = trace.count(WM_SHOWWINDOW, book->hwnd);
    EXPECT_GE(shows, 1);
    EXPECT_EQ(0, book->fresh);
    EXPECT_EQ(shows - 1, book->showDefaults); // the first one never reached default processing

    HMENU m = GetMenu(s.frame->hwnd);
    ASSERT_EQ(6, GetMenuItemCount(m));
    EXPECT_EQ(1, s.frame->menus->tables.current);
    EXPECT_EQ(1, bar->current);
    // The window list is in the second-last popup.
    HMENU windows = GetSubMenu(m, 4);
    int n = GetMenuItemCount(windows);
    ASSERT_GE(n, 2);
    EXPECT_NE(std::string::npos, TWINmenuText(windows, n - 1, true).find("Book One"));
    EXPECT_EQ((UINT)-1, GetMenuState(m, MENU_PLACEHOLDER, MF_BYCOMMAND));

    // A child without a menu of its own: the frame's menu and the first bar configuration.
    ShtChild *plain = new ShtChild(s.g.get(), s.frame, nullptr);
    ASSERT_NE(nullptr, plain->make("Plain"));
    plain->show();
    TWINpumpPending();
    EXPECT_EQ(2, GetMenuItemCount(GetMenu(s.frame->hwnd)));
    EXPECT_EQ(0, bar->current);
    book->show();
    TWINpumpPending();
    EXPECT_EQ(6, GetMenuItemCount(GetMenu(s.frame->hwnd)));
    // Deleting the active child gives the frame its menu back.
    delete book;
    TWINpumpPending();
    EXPECT_EQ(2, GetMenuItemCount(GetMenu(s.frame->hwnd)));
    EXPECT_EQ(0, bar->current);
    EXPECT_TRUE(IsMenu(GetMenu(s.frame->hwnd)));
    delete plain;
}

// Activation moving from one child to another changes the menu bar once:
// the window losing it leaves the bar to a child with a menu of its own
// (each change redraws the frame), and puts the frame's menu back for a
// child without one or when no child gains it.
TEST(Frame, ActivationBetweenChildrenChangesTheMenuOnce)
{
    ShtShell s;
    ASSERT_TRUE(s.ok);
    ShtChild *one = new ShtChild(s.g.get(), s.frame, nullptr);
    ShtChild *two = new ShtChild(s.g.get(), s.frame, nullptr);
    ShtChild *plain = new ShtChild(s.g.get(), s.frame, nullptr);
    EXPECT_EQ(0, one->setMenuAndBar("BookMenu", "book"));
    EXPECT_EQ(0, two->setMenuAndBar("BookMenu", "book"));
    ASSERT_NE(nullptr, one->make("One"));
    ASSERT_NE(nullptr, two->make("Two"));
    ASSERT_NE(nullptr, plain->make("Plain"));
    struct Step {
        const char *what;
        ShtChild *shown; // nullptr: the active child is deleted
        int items;       // of the menu bar afterwards
        int changes;     // WM_MDISETMENU sent to the client
    };
    const Step steps[] = {
        {"the first child with a menu", one, 6, 1},
        {"to another child with a menu", two, 6, 1},
        {"back again", one, 6, 1},
        {"to a child without a menu", plain, 2, 1},
        {"from it to a child with a menu", two, 6, 1},
        {"the active child goes", nullptr, 2, 1},
    };
    for (const Step &st : steps) {
        TwinTrace trace(s.frame->client);
        ShtChild *active = st.shown;
        if (st.shown) {
            st.shown->show();
        } else {
            delete two; // the child below it, plain, gains the activation
            two = nullptr;
            active = plain;
        }
        TWINpumpPending();
        EXPECT_EQ(st.items, GetMenuItemCount(GetMenu(s.frame->hwnd))) << st.what;
        EXPECT_EQ(st.changes, trace.count(WM_MDISETMENU, s.frame->client)) << st.what;
        EXPECT_EQ(active->hwnd, (HWND)SendMessageA(s.frame->client, WM_MDIGETACTIVE, 0, 0)) << st.what;
        EXPECT_EQ(active->menuIndex, s.frame->menus->tables.current) << st.what;
    }
    delete one;
    delete plain;
    TWINpumpPending();
    EXPECT_EQ(2, GetMenuItemCount(GetMenu(s.frame->hwnd)));
    EXPECT_TRUE(IsMenu(GetMenu(s.frame->hwnd)));
}

// A child of the shell with the book menu, made and not yet shown; NULL
// when it cannot be made.
ShtChild *_bookChild(ShtShell &s, const char *title)
{
    ShtChild *c = new ShtChild(s.g.get(), s.frame, nullptr);
    if (c->setMenuAndBar("BookMenu", "book") == 0 && c->make(title)) return c;
    delete c;
    return nullptr;
}

// A new child is activated before it shows: its frame is drawn once, as the
// active window's, and the Window menu lists it.
TEST(Frame, NewChildDrawsItsFrameOnceActive)
{
    ShtShell s;
    ASSERT_TRUE(s.ok);
    ShtChild *first = _bookChild(s, "First"), *second = _bookChild(s, "Second");
    ASSERT_TRUE(first && second);
    first->show();
    TWINpumpPending();
    TwinTrace trace(second->hwnd);
    second->show();
    UpdateWindow(second->hwnd);
    TWINpumpPending();
    EXPECT_EQ(1, trace.count(WM_NCPAINT, second->hwnd));
    EXPECT_TRUE(IsWindowVisible(second->hwnd));
    EXPECT_EQ(second->hwnd, (HWND)SendMessageA(s.frame->client, WM_MDIGETACTIVE, 0, 0));
    HMENU windows = GetSubMenu(GetMenu(s.frame->hwnd), 4);
    int n = GetMenuItemCount(windows);
    bool listed = false;
    for (int i = 0; i < n; i++) listed = listed || TWINmenuText(windows, i, true).find("Second") != std::string::npos;
    EXPECT_TRUE(listed);
    delete second;
    delete first;
}

// A device context that getDC cached and nobody released is given back
// before the child's window goes (Pwin's destructor finds no window left):
// when the window receives WM_DESTROY the context no longer draws (a released
// cache context is disabled) and the system found none still held.
HDC _cachedDC;
WNDPROC _childProc;
COLORREF _colourAtDestroy;
LRESULT CALLBACK _watchDestroy(HWND w, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY) _colourAtDestroy = SetTextColor(_cachedDC, RGB(7, 8, 9));
    return CallWindowProcA(_childProc, w, message, wParam, lParam);
}

TEST(Frame, ChildGivesBackItsCachedDeviceContext)
{
    ShtShell s;
    ASSERT_TRUE(s.ok);
    ShtChild *c = new ShtChild(s.g.get(), s.frame, nullptr);
    ASSERT_NE(nullptr, c->make("Drawing"));
    c->show();
    _cachedDC = c->getDC();
    ASSERT_NE(nullptr, _cachedDC);
    ASSERT_NE(CLR_INVALID, SetTextColor(_cachedDC, RGB(1, 2, 3)));
    _childProc = (WNDPROC)SetWindowLongPtrA(c->hwnd, GWLP_WNDPROC, (LONG_PTR)_watchDestroy);
    _colourAtDestroy = 0;
    delete c;
    TWINpumpPending();
    EXPECT_EQ(CLR_INVALID, _colourAtDestroy) << "the context was still held when the window went";
}

TEST(Frame, TopChildStaysAboveAndUnshownChildIsQuiet)
{
    ShtShell s;
    ASSERT_TRUE(s.ok);
    ShtChild *top = new ShtChild(s.g.get(), s.frame, nullptr);
    ShtChild *other = new ShtChild(s.g.get(), s.frame, nullptr);
    ASSERT_NE(nullptr, top->make("Journal"));
    ASSERT_NE(nullptr, other->make("Other"));
    top->show();
    EXPECT_EQ(0, s.frame->setTopChild(top));
    EXPECT_EQ(FRAME_ERR_TOP_CHILD, s.frame->setTopChild(other));
    other->show();
    other->toTop();
    TWINpumpPending();
    EXPECT_EQ(other, s.frame->activeChild());
    EXPECT_EQ(top->hwnd, GetWindow(s.frame->client, GW_CHILD));
    EXPECT_EQ(other->hwnd, GetWindow(top->hwnd, GW_HWNDNEXT));
    EXPECT_EQ(0, s.frame->setTopChild(nullptr));

    ShtChild *unshown = new ShtChild(s.g.get(), s.frame, nullptr);
    ASSERT_NE(nullptr, unshown->make("Never shown"));
    HWND w = unshown->hwnd;
    {
        TwinTrace trace;
        delete unshown;
        EXPECT_EQ(0, trace.count(WM_MDIACTIVATE, w));
    }
    EXPECT_FALSE(IsWindow(w));
    EXPECT_EQ(other, s.frame->activeChild());
    delete other;
    delete top;
}

TEST(Frame, CloseAllChildrenSparesTheInsideOfARefusingChild)
{
    ShtShell s;
    ASSERT_TRUE(s.ok);
    ShtChild *refusing = new ShtChild(s.g.get(), s.frame, nullptr);
    refusing->refuse = true;
    ASSERT_NE(nullptr, refusing->make("Refuses"));
    refusing->show();
    // A window inside the refusing child, as a view or a control would be.
    HWND inner = CreateWindowExA(0, "STATIC", "inner", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, refusing->hwnd, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(nullptr, inner);
    HWND closing[2];
    for (HWND &c : closing) {
        ShtChild *k = new ShtChild(s.g.get(), s.frame, nullptr);
        ASSERT_NE(nullptr, k->make("Closes"));
        k->show();
        c = k->hwnd;
    }
    TWINpumpPending();
    s.frame->closeAllChildren();
    TWINpumpPending();
    EXPECT_TRUE(IsWindow(refusing->hwnd));
    EXPECT_TRUE(IsWindow(inner)) << "the window inside the refusing child was closed";
    for (HWND c : closing) EXPECT_FALSE(IsWindow(c));
    delete refusing;
}

TEST(Frame, TileTakesDisabledChildren)
{
    ShtShell s;
    ASSERT_TRUE(s.ok);
    ShtChild *a = new ShtChild(s.g.get(), s.frame, nullptr);
    ShtChild *b = new ShtChild(s.g.get(), s.frame, nullptr);
    a->width = b->width = 150;
    a->height = b->height = 100;
    ASSERT_NE(nullptr, a->make("Enabled"));
    ASSERT_NE(nullptr, b->make("Disabled"));
    a->show();
    b->show();
    EnableWindow(b->hwnd, FALSE);
    TwinTrace trace(s.frame->client);
    s.frame->tile();
    TWINpumpPending();
    // The request itself leaves no child out, whatever the frame's handle is.
    int at = trace.find(WM_MDITILE);
    ASSERT_GE(at, 0);
    EXPECT_EQ(0u, trace.messages[at].wParam & MDITILE_SKIPDISABLED);
    RECT c, ra = rectInClient(a->hwnd, s.frame->client), rb = rectInClient(b->hwnd, s.frame->client);
    GetClientRect(s.frame->client, &c);
    // Side by side, each half the client, the disabled child included.
    EXPECT_EQ(0, ra.top);
    EXPECT_EQ(0, rb.top);
    EXPECT_EQ(c.bottom, ra.bottom - ra.top);
    EXPECT_EQ(c.bottom, rb.bottom - rb.top);
    EXPECT_NEAR(c.right / 2, rb.right - rb.left, 2);
    EXPECT_NE(ra.left, rb.left);
    s.frame->cascade();
    TWINpumpPending();
    RECT ca = rectInClient(a->hwnd, s.frame->client), cb = rectInClient(b->hwnd, s.frame->client);
    EXPECT_NE(ca.left, cb.left) << "cascading left the disabled child out";
    delete a;
    delete b;
}

TEST(Frame, SettingsMessageReachesBarChildrenAndViews)
{
    ShtShell s;
    ASSERT_TRUE(s.ok);
    ShtChild *c = new ShtChild(s.g.get(), s.frame, nullptr);
    ASSERT_NE(nullptr, c->make("Child"));
    c->show();
    QorSwin *view = new QorSwin("sht_view", s.g.get(), c, 0, SWIN_HORZ | SWIN_VERT, "arrow");
    ASSERT_NE(nullptr, view->hwnd);
    UINT pref = Pwin::prefMessage();
    TwinTrace trace;
    SendMessageA(s.frame->hwnd, pref, 1, 0);
    EXPECT_EQ(1, trace.count(pref, FAKElastBar()->hwnd));
    EXPECT_EQ(1, trace.count(pref, c->hwnd));
    EXPECT_EQ(1, trace.count(pref, view->hwnd));
    EXPECT_EQ(1, s.frame->prefs);
    // wParam 0 (the bar's settings changed) also lays the frame out again:
    // a bar moved to the right narrows the client.
    FakeBar *bar = FAKElastBar();
    bar->placement = PBAR_RIGHT;
    bar->width = 30;
    bar->resize(30, 100);
    int32_t e = bar->extent();
    RECT fc, cc;
    GetClientRect(s.frame->hwnd, &fc);
    GetClientRect(s.frame->client, &cc);
    ASSERT_EQ(fc.right, cc.right) << "the client is narrowed before the message";
    trace.clear();
    SendMessageA(s.frame->hwnd, pref, 0, 0);
    EXPECT_EQ(1, trace.count(pref, bar->hwnd));
    EXPECT_EQ(1, trace.count(pref, c->hwnd));
    EXPECT_EQ(1, trace.count(pref, view->hwnd));
    EXPECT_EQ(2, s.frame->prefs);
    GetClientRect(s.frame->client, &cc);
    EXPECT_EQ(fc.right - e, cc.right);
    delete view;
    delete c;
}

TEST(Frame, MenuHelpAndClosingTheMenuRestoreThePane)
{
    ShtShell s;
    ASSERT_TRUE(s.ok);
    ASSERT_EQ(0, s.status->setPaneText(1, "Ready"));
    int i = s.status->findPane(1);
    Prect box = STGtextRect(&s.status->table, s.status->metrics, s.status->strip, i);
    RECT pane = {box.left, box.top, box.right, box.bottom};
    TwinCapture before, during, after;
    ASSERT_TRUE(TWINcaptureUntil(s.frame->hwnd, &before, [&](const TwinCapture &c) {
        return c.countOther(pane, TWINrgb(GetSysColor(COLOR_BTNFACE))) > 0;
    }));
    SendMessageA(s.frame->hwnd, WM_MENUSELECT, MAKEWPARAM(100, MF_STRING), (LPARAM)GetMenu(s.frame->hwnd));
    ASSERT_TRUE(TWINcapture(s.frame->hwnd, &during));
    int differ = 0;
    for (int y = pane.top; y < pane.bottom; y++)
        for (int x = pane.left; x < pane.right; x++) differ += before.at(x, y) != during.at(x, y);
    EXPECT_GT(differ, 0) << "the help string did not show";
    // A window-list item (first child id + 3) shows the first child id's
    // string, as the first item does; id 0 changes nothing.
    auto paneOf = [&](const TwinCapture &c) {
        std::vector<uint32_t> p;
        for (int y = pane.top; y < pane.bottom; y++)
            for (int x = pane.left; x < pane.right; x++) p.push_back(c.at(x, y));
        return p;
    };
    TwinCapture first, listed, unchanged;
    SendMessageA(s.frame->hwnd, WM_MENUSELECT, MAKEWPARAM(SHT_FIRST_CHILD, MF_STRING), (LPARAM)GetMenu(s.frame->hwnd));
    ASSERT_TRUE(TWINcapture(s.frame->hwnd, &first));
    EXPECT_NE(paneOf(before), paneOf(first)) << "the first child id's string did not show";
    EXPECT_NE(paneOf(during), paneOf(first));
    SendMessageA(s.frame->hwnd, WM_MENUSELECT, MAKEWPARAM(100, MF_STRING), (LPARAM)GetMenu(s.frame->hwnd));
    SendMessageA(s.frame->hwnd, WM_MENUSELECT, MAKEWPARAM(SHT_FIRST_CHILD + 3, MF_STRING),
                 (LPARAM)GetMenu(s.frame->hwnd));
    ASSERT_TRUE(TWINcapture(s.frame->hwnd, &listed));
    EXPECT_EQ(paneOf(first), paneOf(listed)) << "a window-list item did not show the first child id's string";
    SendMessageA(s.frame->hwnd, WM_MENUSELECT, MAKEWPARAM(0, MF_STRING), (LPARAM)GetMenu(s.frame->hwnd));
    ASSERT_TRUE(TWINcapture(s.frame->hwnd, &unchanged));
    EXPECT_EQ(paneOf(listed), paneOf(unchanged)) << "item 0 changed the pane";
    SendMessageA(s.frame->hwnd, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
    ASSERT_TRUE(TWINcapture(s.frame->hwnd, &after));
    differ = 0;
    for (int y = pane.top; y < pane.bottom; y++)
        for (int x = pane.left; x < pane.right; x++) differ += before.at(x, y) != after.at(x, y);
    EXPECT_EQ(0, differ) << "closing the menu did not bring the pane's text back";
}

TEST(Frame, BarOnTheRightNarrowsTheClient)
{
    ShtShell s;
    ASSERT_TRUE(s.ok);
    FakeBar *bar = FAKElastBar();
    bar->placement = PBAR_RIGHT;
    bar->width = 30;
    bar->resize(30, 100);
    int32_t e = bar->extent();
    s.frame->layout();
    RECT fc, cc;
    GetClientRect(s.frame->hwnd, &fc);
    GetClientRect(s.frame->client, &cc);
    EXPECT_EQ(fc.right - e, cc.right);
    RECT br = TWINrectIn(bar->hwnd, s.frame->hwnd);
    EXPECT_EQ(fc.right - e, br.left);
    // The status line's strip stays free below the client.
    RECT cr = TWINrectIn(s.frame->client, s.frame->hwnd);
    EXPECT_LE(cr.bottom, s.status->strip.top);
}

} // namespace

namespace {

TEST(Frame, PreferencesNeedASettingsStore)
{
    ShtShell s;
    ASSERT_TRUE(s.ok);
    int made = FakeDialog::made, shown = FakeDialog::shown, deleted = FakeDialog::deleted;
    EXPECT_EQ(1, s.frame->showPreferences()); // no settings store
    EXPECT_EQ(made, FakeDialog::made);
    int store = 0;
    s.g->settings = &store;
    EXPECT_EQ(0, s.frame->showPreferences());
    EXPECT_EQ(made + 1, FakeDialog::made);
    EXPECT_EQ(shown + 1, FakeDialog::shown);
    EXPECT_EQ(deleted + 1, FakeDialog::deleted);
    s.g->settings = nullptr;
}

} // namespace

namespace {

// A child that records what the frame hands on to it.
class HandedChild : public ShtChild {
public:
    using ShtChild::ShtChild;
    std::vector<int> activations;
    int popups = 0;
    int frameActivated(int flag) override
    {
        activations.push_back(flag);
        return 0;
    }
    LRESULT onInitMenuPopup(Pmsg) override
    {
        popups++;
        return 77;
    }
};

TEST(Frame, ActivationAndMenuPopupsReachTheActiveChild)
{
    ShtShell s;
    ASSERT_TRUE(s.ok);
    // Without a child the frame handles popups itself.
    EXPECT_NE(77, SendMessageA(s.frame->hwnd, WM_INITMENUPOPUP, (WPARAM)GetSubMenu(GetMenu(s.frame->hwnd), 0), 0));
    HandedChild *c = new HandedChild(s.g.get(), s.frame, nullptr);
    ASSERT_NE(nullptr, c->make("Handed"));
    c->show();
    TWINpumpPending();
    c->activations.clear();
    SendMessageA(s.frame->hwnd, WM_ACTIVATE, MAKEWPARAM(WA_CLICKACTIVE, 0), 0);
    SendMessageA(s.frame->hwnd, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), 0);
    ASSERT_EQ(2u, c->activations.size());
    EXPECT_EQ(WA_CLICKACTIVE, c->activations[0]);
    EXPECT_EQ(WA_INACTIVE, c->activations[1]);
    EXPECT_EQ(77, SendMessageA(s.frame->hwnd, WM_INITMENUPOPUP, (WPARAM)GetSubMenu(GetMenu(s.frame->hwnd), 0), 0));
    EXPECT_EQ(1, c->popups);
    delete c;
}

} // namespace
