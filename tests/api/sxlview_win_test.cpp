// Views in real windows under Wine: the sample book GUIDE opened through the
// SXL interface in a book window, its text and TOC read back from the panes
// and their pixels; titles, a view without a TOC stylesheet, scrolling, the
// window's menus on activation, the orientation preference and minimising;
// and, by real input, the search dialogs from the menu and the bar, a
// sub-view taking over the query, Take Snapshot, the restriction while a
// query runs, the presets of the annotation naming dialog and a click on a
// reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "api/print/sxlprint.h"
#include "api/sxl.h"
#include "api/sxlhist.h"
#include "api/sxlquery.h"
#include "api/sxlreport.h"
#include "api/sxlscript.h"
#include "api/sxlsubview.h"
#include "api/sxlview.h"
#include "app/bookwin/ftwin.h"
#include "app/buttonbar/buttonbar.h"
#include "app/journal/hwin.h"
#include "app/mainframe/resinst.h"
#include "app/search/ssliver.h"
#include "app/settings/settings.h"
#include "bookstore/etnav.h"
#include "bookstore/hist.h"
#include "bookstore/toc.h"
#include "core/char.h"
#include "core/hash.h"
#include "core/os.h"
#include "core/tree.h"
#include "tests/bookstore/booktest.h"
#include "tests/api/apiwin.h"
#include "tests/support/testenv.h"
#include "tests/support/winharness.h"
#include "views/tocswin.h"
#include "views/tvwin.h"
#include "winframe/menumgr.h"
#include "winframe/pg.h"
#include "winframe/pwin.h"
#include "winframe/splitter.h"

namespace {

std::string Squeeze(const std::string &s)
{
    std::string out;
    for (char c : s)
        if (!isspace((unsigned char)c)) out += c;
    return out;
}

// The text view window behind a text pane's window.
TvWindow *TvOf(HWND hwnd)
{
    TvSwin *s = dynamic_cast<TvSwin *>(Pwin::fromHwnd(hwnd));
    return s ? s->owner : nullptr;
}

HWND ChildOfClass(HWND parent, const char *cls)
{
    struct Find {
        const char *cls;
        HWND found;
    } f = {cls, nullptr};
    EnumChildWindows(
        parent,
        [](HWND w, LPARAM p) -> BOOL {
            Find *f = (Find *)p;
            char name[64];
            GetClassNameA(w, name, sizeof name);
            if (lstrcmpiA(name, f->cls) == 0) {
                f->found = w;
                return FALSE;
            }
            return TRUE;
        },
        (LPARAM)&f);
    return f.found;
}

std::vector<std::pair<int16_t, intptr_t>> _events;
std::string _chosen;
void _record(Ftwin *, int16_t event, intptr_t a, intptr_t, intptr_t) { _events.push_back({event, a}); }

class SxlViewWin : public ApiWinSuite<SxlViewWin> {
public:
    static constexpr const char *scratchName = "sxlviewwin";

protected:
    void SetUp() override
    {
        ASSERT_NE(nullptr, ctx);
        std::string db = TESTsourcePath("build/native/sample/data/LinuxDoc");
        book = SXLGETBOOK(ctx, db.c_str(), "GUIDE");
        if (!book) book = SXLNEWBOOK(ctx, db.c_str(), "GUIDE", nullptr, 0, 0);
        ASSERT_NE(nullptr, book) << "sample books not built";
    }
    // GUIDE's first view as a book opens it, mapped and painted.
    _SXLVIEW *open(int32_t flags = 0x69, const char *title = nullptr)
    {
        // A view of flag 0x08 closed the book with itself.
        SetUp();
        _SXLVIEW *v = SXLNEWVIEW(book, "fulltext", title, "fulltext", 1, nullptr, 0, flags);
        if (!v) return nullptr;
        SXLMAPVIEW(v);
        // The process's first paint of a scrolling view is dropped.
        for (HWND h : {SXLINQVIEWHWND(v), v->tocView ? v->tocView->window() : nullptr})
            if (h) InvalidateRect(h, nullptr, TRUE), UpdateWindow(h);
        TWINwaitFor("the view and its TOC shown and painted", [&] {
            for (HWND h : {SXLINQVIEWHWND(v), v->tocView ? v->tocView->window() : nullptr})
                if (h && (!IsWindowVisible(h) || GetUpdateRect(h, nullptr, FALSE))) return false;
            return true;
        });
        return v;
    }
    Ftwin *window(_SXLVIEW *v) { return dynamic_cast<Ftwin *>(Pwin::fromHwnd(v->bookWindow->window())); }
    _SXLBOOK *book = nullptr;
};

TEST_F(SxlViewWin, GuideShowsItsFirstHeadingAndItsToc)
{
    _SXLVIEW *v = open();
    ASSERT_NE(nullptr, v);
    ASSERT_NE(nullptr, v->tocView);
    HWND text = SXLINQVIEWHWND(v);
    TvWindow *tv = TvOf(text);
    ASSERT_TRUE(tv && tv->view);
    EtBook *et = book->book;

    // (1) The boxes of the first heading hold its content text, inside the
    // client area, and their pixels hold the text colour.
    TwinCapture shot;
    std::vector<DisplayBox> boxes;
    Eid heading = 0;
    ASSERT_TRUE(TWINcaptureUntil(text, &shot, [&](const TwinCapture &) {
        boxes.clear();
        void *d;
        if (tv->view->list && TREEfirst(tv->view->list->screen, nullptr))
            while (TREEnext(tv->view->list->screen, &d)) boxes.push_back(*(DisplayBox *)d);
        return !boxes.empty();
    }));
    for (const DisplayBox &b : boxes)
        if (b.kind == BOX_TEXT && !heading) heading = ETparent(et, b.element);
    ASSERT_NE(0, heading);
    char *content = ETgetContentText(et, heading, 4096);
    ASSERT_NE(nullptr, content);
    std::string want = Squeeze(content);
    OSfree(content);
    std::string got;
    RECT client;
    GetClientRect(text, &client);
    RECT ink = {client.right, client.bottom, 0, 0};
    for (const DisplayBox &b : boxes) {
        if (b.kind != BOX_TEXT || b.element < heading || b.element > ETlastDescendant(et, heading)) continue;
        got += tv->view->boxText(&b, nullptr).substr(0, (size_t)b.length);
        EXPECT_GE(b.left, 0);
        EXPECT_LE(b.right, client.right);
        EXPECT_GE(b.lineTop, 0);
        EXPECT_LE(b.bottom, client.bottom);
        ink = {std::min(ink.left, (LONG)b.left), std::min(ink.top, (LONG)b.lineTop),
               std::max(ink.right, (LONG)b.right), std::max(ink.bottom, (LONG)(b.bottom + b.extra))};
    }
    EXPECT_EQ(want, Squeeze(got));
    EXPECT_NE(std::string::npos, want.find("LinuxDoc-Tools"));
    EXPECT_GT(shot.count(ink, GetSysColor(COLOR_WINDOWTEXT), 80), 20);

    // (2) The TOC pane's lines are TOC records in order, every top-level
    // record among them, and each visible line holds ink.
    HWND tocWindow = v->tocView->window();
    TocWindow *pane = dynamic_cast<TocWindow *>(Pwin::fromHwnd(tocWindow));
    ASSERT_TRUE(pane && pane->view);
    std::vector<Eid> records, topLevel;
    int32_t minLevel = 1 << 30;
    std::vector<std::pair<Eid, int32_t>> all;
    ASSERT_TRUE(ETseekTocEntry(et, 0));
    uint32_t index;
    Eid element;
    int32_t level, count;
    while (ETnextTocEntry(et, &index, &element, &level, &count)) all.push_back({element, level}), minLevel = std::min(minLevel, level);
    for (auto &r : all) {
        records.push_back(r.first);
        if (r.second == minLevel) topLevel.push_back(r.first);
    }
    ASSERT_GT(pane->view->lineCount(), 3);
    size_t at = 0;
    std::vector<Eid> lines;
    for (int32_t i = 0; i < pane->view->lineCount(); i++) {
        Eid e = pane->view->elementAtLine(i);
        lines.push_back(e);
        while (at < records.size() && records[at] != e) at++;
        EXPECT_LT(at, records.size()) << "line " << i << " is no TOC record in order";
    }
    for (Eid e : topLevel) EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), e));
    TwinCapture tocShot;
    ASSERT_TRUE(TWINcapture(tocWindow, &tocShot));
    RECT tocClient;
    GetClientRect(tocWindow, &tocClient);
    int visible = 0;
    int32_t first = pane->view->lineOfEntry(pane->view->top), last = pane->view->lastVisibleLine();
    for (int32_t i = first; i <= last && i < pane->view->lineCount(); i++) {
        TocEntry *e = pane->view->entryAtLine(i);
        if (!e || e->lineTop < 0 || e->lineBottom > tocClient.bottom) continue;
        RECT r = {e->titleX, e->lineTop, tocClient.right, e->lineBottom};
        EXPECT_GT(tocShot.countOther(r, GetSysColor(COLOR_WINDOW), 40), 0) << "line " << i;
        visible++;
    }
    EXPECT_GT(visible, 5);
    SXLDESTROYVIEW(v);
}

TEST_F(SxlViewWin, TitleDefaultsToTheViewMessage)
{
    _SXLVIEW *v = open(0x49);
    ASSERT_NE(nullptr, v);
    EXPECT_EQ(std::string(book->title) + " - fulltext", TWINtext(v->bookWindow->window()));
    EXPECT_EQ(nullptr, v->tocView);
    SXLDESTROYVIEW(v);
    _SXLVIEW *w = open(0x49, "Given");
    ASSERT_NE(nullptr, w);
    EXPECT_EQ("Given", TWINtext(w->bookWindow->window()));
    SXLDESTROYVIEW(w);
}

TEST_F(SxlViewWin, WithoutTocStylesheetTheViewHasTheTextAlone)
{
    std::string db = TESTjoin(*dir, "db");
    ASSERT_GE(OSmakeDirs(db.c_str()), 0);
    ASSERT_TRUE(BOOKTESTwrite(db, "notoc", "<R><P>alpha</><P>beta</></>"));
    std::string styles = TESTjoin(TESTjoin(TESTjoin(db, "BOOKS"), "notoc"), "STYLES");
    ASSERT_GE(OSmakeDirs(styles.c_str()), 0);
    ASSERT_TRUE(TESTwriteFile(TESTjoin(styles, "fulltext.V"), "<sheet>\n<style name=P><font-size>12</font-size></style>\n</sheet>\n"));
    TwinBoxes boxes; // the missing TOC stylesheet is reported
    _SXLBOOK *b = SXLNEWBOOK(ctx, db.c_str(), "notoc", nullptr, 0, 0);
    ASSERT_NE(nullptr, b);
    _SXLVIEW *v = SXLNEWVIEW(b, "fulltext", nullptr, "fulltext", 1, nullptr, 0, 0x20);
    ASSERT_NE(nullptr, v);
    EXPECT_EQ(nullptr, v->tocView);
    EXPECT_NE(nullptr, SXLINQVIEWHWND(v));
    EXPECT_EQ(nullptr, ChildOfClass(v->bookWindow->window(), "toc"));
    bool reported = false;
    for (const TwinBox &box : boxes.boxes) reported = reported || box.text.find("toc") != std::string::npos;
    EXPECT_TRUE(reported);
    SXLDESTROYBOOK(b); // the view goes with its book
    TWINpumpPending();
}

TEST_F(SxlViewWin, ScrollToTheRootAndItsLastDescendant)
{
    _SXLVIEW *v = open(0x49);
    ASSERT_NE(nullptr, v);
    TvWindow *tv = TvOf(SXLINQVIEWHWND(v));
    Eid last = ETlastDescendant(book->book, 1);
    EXPECT_EQ(0, SXLSCROLLVIEW(v, 1, 1));
    EXPECT_EQ(0, SXLSCROLLVIEW(v, last, 1));
    Eid top = tv->view->top.element;
    EXPECT_GT(top, 1);
    EXPECT_EQ(9, SXLSCROLLVIEW(v, last + 1, 1));
    EXPECT_EQ(top, tv->view->top.element);
    SXLDESTROYVIEW(v);
}

TEST_F(SxlViewWin, ActivationInstallsTheBookMenuWithItsStyles)
{
    _SXLVIEW *v = open();
    ASSERT_NE(nullptr, v);
    Ftwin *w = window(v);
    ASSERT_NE(nullptr, w);
    w->activate();
    TWINwaitFor("the book menu installed in the frame", [&] { return w->menu && GetMenu(w->frame->hwnd) == w->menu; });
    ASSERT_NE(nullptr, w->menu);
    HMENU installed = GetMenu(w->frame->hwnd);
    EXPECT_EQ(w->menu, installed);
    EXPECT_EQ(0u, TWINmenuState(installed, 107) & MF_GRAYED); // print styles exist
    EXPECT_EQ(0u, TWINmenuState(installed, 140) & MF_GRAYED); // the search panel
    EXPECT_EQ("fulltext", TWINmenuText(installed, 435));
    EXPECT_NE(0u, TWINmenuState(installed, 435) & MF_CHECKED);
    EXPECT_EQ("toc", TWINmenuText(installed, 400));
    EXPECT_EQ("Add Bookmark", TWINmenuText(installed, 490));
    EXPECT_EQ("End Hyperlink", TWINmenuText(installed, 492));
    EXPECT_EQ("Add Note", TWINmenuText(installed, 493));
    // Choosing the checked stylesheet again raises nothing.
    FtwinEventFn kept = w->events;
    _events.clear();
    w->events = _record;
    EXPECT_EQ(0, SendMessageA(w->hwnd, WM_COMMAND, CMD_MAIN_STYLE, 0));
    EXPECT_TRUE(_events.empty());
    EXPECT_EQ(81, SendMessageA(w->hwnd, WM_COMMAND, CMD_ANNOT_KIND_FIRST + w->kinds->count, 0));
    w->events = kept;
    // Deactivated, the frame's own menu comes back.
    SendMessageA(w->hwnd, WM_MDIACTIVATE, (WPARAM)w->hwnd, 0);
    EXPECT_EQ(nullptr, w->menu);
    EXPECT_NE(installed, GetMenu(w->frame->hwnd));
    SXLDESTROYVIEW(v);
}

TEST_F(SxlViewWin, OrientationPreferenceMovesTheTocAboveTheText)
{
    _SXLVIEW *v = open();
    ASSERT_NE(nullptr, v);
    Ftwin *w = window(v);
    HWND toc = v->tocView->window(), text = SXLINQVIEWHWND(v);
    RECT t = TWINrectIn(toc, w->hwnd), x = TWINrectIn(text, w->hwnd);
    EXPECT_LT(t.right, x.left + 1); // left of the text
    // A settings store of the program's tables with the TOC above the text.
    std::string ini = TESTjoin(*dir, "sorvanix.ini");
    ASSERT_TRUE(TESTwriteFile(ini, "[Book Window]\r\n"));
    ASSERT_TRUE(OSsetIniFile(ini.c_str()));
    ResInstance res(GetModuleHandleA(nullptr));
    int st = -1;
    PrefStore store(&st, &res, "svnix", "sorvanix.ini");
    ASSERT_EQ(0, st);
    EXPECT_EQ(0, store.setInt(PREF_GROUP_BOOK, PREF_BOOK_ORIENTATION, 0));
    void *keptStore = ctx->gui->settings;
    ctx->gui->settings = &store;
    SendMessageA(w->hwnd, Pwin::prefMessage(), 1, 0);
    TWINwaitFor("the TOC placed above the text", [&] {
        return w->orientation == 0 && TWINrectIn(toc, w->hwnd).bottom <= TWINrectIn(text, w->hwnd).top;
    });
    t = TWINrectIn(toc, w->hwnd), x = TWINrectIn(text, w->hwnd);
    EXPECT_LE(t.bottom, x.top);
    EXPECT_EQ(0, w->orientation);
    ctx->gui->settings = keptStore;
    // Minimised: event 14; restored: 15.
    FtwinEventFn kept = w->events;
    _events.clear();
    w->events = _record;
    SendMessageA(w->frame->client, WM_MDIACTIVATE, (WPARAM)w->hwnd, 0);
    auto raised = [&](int16_t code) {
        for (auto &e : _events)
            if (e.first == code) return true;
        return false;
    };
    ShowWindow(w->hwnd, SW_MINIMIZE);
    TWINwaitFor("event 14 of the minimised window", [&] { return raised(14); });
    ShowWindow(w->hwnd, SW_RESTORE);
    TWINwaitFor("event 15 of the restored window", [&] { return raised(15); });
    w->events = kept;
    std::vector<int16_t> codes;
    for (auto &e : _events)
        if (e.first != VIEW_EV_ACTIVATED) codes.push_back(e.first); // activations come as the frame pleases
    EXPECT_EQ((std::vector<int16_t>{14, 15}), codes);
    SXLDESTROYVIEW(v);
}

TEST_F(SxlViewWin, CloseCommandDestroysTheView)
{
    _SXLVIEW *v = open();
    ASSERT_NE(nullptr, v);
    HWND w = v->bookWindow->window();
    EXPECT_EQ(v, SXLGETVIEW(ctx, nullptr, "GUIDE", "fulltext", 1));
    SendMessageA(w, WM_COMMAND, CMD_CLOSE, 0);
    TWINpumpPending();
    EXPECT_FALSE(IsWindow(w));
    EXPECT_EQ(nullptr, SXLGETVIEW(ctx, nullptr, "GUIDE", "fulltext", 1));
}

TEST_F(SxlViewWin, ChoosingAnotherStylesheetRaisesItsText)
{
    std::string db = TESTjoin(*dir, "styled");
    ASSERT_GE(OSmakeDirs(db.c_str()), 0);
    ASSERT_TRUE(BOOKTESTwrite(db, "two", "<R><P>alpha</><P>beta</></>"));
    std::string styles = TESTjoin(TESTjoin(TESTjoin(db, "BOOKS"), "two"), "STYLES");
    ASSERT_GE(OSmakeDirs(styles.c_str()), 0);
    for (const char *f : {"fulltext.V", "other.V", "toc.TV"})
        ASSERT_TRUE(TESTwriteFile(TESTjoin(styles, f), "<sheet>\n<style name=P><font-size>12</font-size></style>\n</sheet>\n"));
    TwinBoxes boxes;
    _SXLBOOK *b = SXLNEWBOOK(ctx, db.c_str(), "two", nullptr, 0, 0);
    ASSERT_NE(nullptr, b);
    _SXLVIEW *v = SXLNEWVIEW(b, "fulltext", nullptr, "fulltext", 1, nullptr, 0, 0x20);
    ASSERT_NE(nullptr, v);
    SXLMAPVIEW(v);
    Ftwin *w = window(v);
    w->activate();
    TWINwaitFor("the book menu", [&] { return w->menu != nullptr; });
    ASSERT_NE(nullptr, w->menu);
    int other = TWINmenuText(w->menu, 435) == "other" ? 435 : 436;
    ASSERT_EQ("other", TWINmenuText(w->menu, (UINT)other));
    int current = other == 435 ? 436 : 435;
    EXPECT_EQ("fulltext", TWINmenuText(w->menu, (UINT)current));
    FtwinEventFn kept = w->events;
    _events.clear();
    w->events = [](Ftwin *, int16_t event, intptr_t a, intptr_t b, intptr_t) {
        _events.push_back({event, a});
        if (event == 4) _chosen = (const char *)b;
    };
    EXPECT_EQ(0, SendMessageA(w->hwnd, WM_COMMAND, (WPARAM)current, 0)); // checked already: nothing
    EXPECT_TRUE(_events.empty());
    EXPECT_EQ(0, SendMessageA(w->hwnd, WM_COMMAND, (WPARAM)other, 0));
    ASSERT_EQ(1u, _events.size());
    EXPECT_EQ(4, _events[0].first);
    EXPECT_EQ(0, _events[0].second); // the main list
    EXPECT_EQ("other", _chosen);
    EXPECT_NE(0u, TWINmenuState(w->menu, (UINT)other) & MF_CHECKED);
    EXPECT_EQ(0u, TWINmenuState(w->menu, (UINT)current) & MF_CHECKED);
    w->events = kept;
    SXLDESTROYBOOK(b);
    TWINpumpPending();
}

// A search panel that keeps its text and runs it through the window.
class FakePanel : public FtwinPanel {
public:
    explicit FakePanel(Ftwin *window) : w(window)
    {
        HWND h = CreateWindowA("STATIC", "", WS_CHILD, 0, 0, 10, 24, window->hwnd, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
        p = Pwin::attach(window->g, h);
    }
    ~FakePanel() override
    {
        HWND h = p->hwnd;
        delete p;
        DestroyWindow(h);
    }
    Ftwin *w;
    Pwin *p;
    std::string text;
    Pwin *pane() override { return p; }
    int32_t height() override { return 24; }
    void setHasHits(bool) override {}
    void clear() override { text.clear(); }
    void run() override { w->panelEvent(0, text.c_str()); }
    void insertText(const char *t) override { text += t; }
    bool hasFocus() override { return false; }
};

std::vector<std::pair<int, LRESULT>> _duringQuery;
void _query(Ftwin *w, int16_t event, intptr_t a, intptr_t, intptr_t)
{
    _events.push_back({event, a});
    if (event != 1) return;
    _chosen = (const char *)a;
    EXPECT_EQ(1, w->searching);
    for (int command : {104, 121, 146, 435, 490, 102, 144})
        _duringQuery.push_back({command, SendMessageA(w->hwnd, WM_COMMAND, (WPARAM)command, 0)});
}

TEST_F(SxlViewWin, WhileAPanelQueryRunsOnlyClearSearchIsTaken)
{
    FTWINsetPanelMaker([](Ftwin *w) -> FtwinPanel * { return new FakePanel(w); });
    _SXLVIEW *v = open();
    FTWINsetPanelMaker(nullptr);
    ASSERT_NE(nullptr, v);
    Ftwin *w = window(v);
    ASSERT_NE(nullptr, w->panel);
    EXPECT_EQ(1, w->panelVisible);
    EXPECT_EQ(0x28Au, w->commandFlags & 0x28Au); // paste, find, history, panel
    w->activate();
    TWINwaitFor("the book menu with the panel enabled and checked", [&] {
        return w->menu && !(TWINmenuState(w->menu, 140) & MF_GRAYED) && (TWINmenuState(w->menu, 146) & MF_CHECKED);
    });
    EXPECT_EQ(0u, TWINmenuState(w->menu, 140) & MF_GRAYED);
    EXPECT_NE(0u, TWINmenuState(w->menu, 146) & MF_CHECKED);
    // The panel lies under the splitter, across the window.
    RECT panel = TWINrectIn(w->panel->pane()->hwnd, w->hwnd), split = TWINrectIn(w->splitter->hwnd, w->hwnd);
    EXPECT_EQ(split.bottom, panel.top);
    FtwinEventFn kept = w->events;
    _events.clear();
    _duringQuery.clear();
    w->events = _query;
    SendMessageA(w->hwnd, WM_CHAR, 'q', 0); // typed into the panel
    SendMessageA(w->hwnd, WM_CHAR, 13, 0);  // Enter runs it
    w->events = kept;
    EXPECT_EQ("q", _chosen);
    std::vector<std::pair<int, LRESULT>> want = {{104, 81}, {121, 81}, {146, 81}, {435, 81}, {490, 81},
                                                 {102, 81}, {144, 0}};
    EXPECT_EQ(want, _duringQuery);
    EXPECT_EQ(0, w->searching);
    EXPECT_EQ(FTW_FOCUS_PANEL, w->focusIndex);
    ASSERT_EQ(2u, _events.size());
    EXPECT_EQ(1, _events[0].first);
    EXPECT_EQ(0, _events[1].first);
    EXPECT_EQ(144, _events[1].second);
    EXPECT_TRUE(IsWindow(w->hwnd)); // 104 was not taken
    // Command 146 hides the panel: the splitter takes the whole client.
    SendMessageA(w->hwnd, WM_COMMAND, CMD_SEARCH_PANEL, 0);
    RECT client;
    GetClientRect(w->hwnd, &client);
    EXPECT_EQ(client.bottom, TWINrectIn(w->splitter->hwnd, w->hwnd).bottom);
    EXPECT_FALSE(IsWindowVisible(w->panel->pane()->hwnd));
    SXLDESTROYVIEW(v);
}

// A panel whose field holds the focus when its book window goes; it counts
// the calls that reach it while it is being destroyed (the focus leaving its
// field lands on the book window, which must not ask a panel half gone).
class FocusedPanel : public FtwinPanel {
public:
    static int callsWhileDying;
    bool dying = false;
    Pwin *p;
    explicit FocusedPanel(Ftwin *window)
    {
        HWND h = CreateWindowA("EDIT", "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 24, window->hwnd, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
        p = Pwin::attach(window->g, h);
    }
    ~FocusedPanel() override
    {
        dying = true;
        HWND h = p->hwnd;
        delete p;
        DestroyWindow(h);
    }
    void seen()
    {
        if (dying) callsWhileDying++;
    }
    Pwin *pane() override { return seen(), p; }
    int32_t height() override { return seen(), 24; }
    void setHasHits(bool) override { seen(); }
    void clear() override { seen(); }
    void run() override { seen(); }
    void insertText(const char *) override { seen(); }
    bool hasFocus() override { return seen(), GetFocus() == p->hwnd; }
    void setFormFile(const char *) override { seen(); }
    bool openDialog(bool) override { return seen(), false; }
    void setText(const char *) override { seen(); }
    const char *query() override { return seen(), ""; }
};
int FocusedPanel::callsWhileDying = 0;

TEST_F(SxlViewWin, ClosingTheWindowWhileItsPanelHasTheFocusLeavesThePanelAlone)
{
    FTWINsetPanelMaker([](Ftwin *w) -> FtwinPanel * { return new FocusedPanel(w); });
    _SXLVIEW *v = open();
    FTWINsetPanelMaker(nullptr);
    ASSERT_NE(nullptr, v);
    Ftwin *w = window(v);
    ASSERT_NE(nullptr, w->panel);
    SetForegroundWindow(w->frame->hwnd);
    w->activate();
    HWND field = w->panel->pane()->hwnd;
    ASSERT_TRUE(TWINpumpUntil([&] {
        SetFocus(field);
        return GetFocus() == field;
    })) << "the panel's field took the focus";
    FocusedPanel::callsWhileDying = 0;
    SXLDESTROYVIEW(v);
    EXPECT_EQ(0, FocusedPanel::callsWhileDying);
}
// Cancels the section dialog once it shows, keeping its title line.
std::vector<std::string> _dialogTitles;
void CALLBACK _cancelDialog(HWND, UINT, UINT_PTR timer, DWORD)
{
    HWND dialog = nullptr;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND h, LPARAM p) -> BOOL {
            char name[16];
            GetClassNameA(h, name, sizeof name);
            if (IsWindowVisible(h) && lstrcmpA(name, "#32770") == 0) *(HWND *)p = h;
            return *(HWND *)p == nullptr;
        },
        (LPARAM)&dialog);
    if (!dialog) return;
    KillTimer(nullptr, timer);
    char title[256] = "";
    GetDlgItemTextA(dialog, 111, title, sizeof title);
    _dialogTitles.push_back(title);
    PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
}

TEST_F(SxlViewWin, PrintLendsTheTocPaneAndTakesItBack)
{
    _SXLVIEW *v = open();
    ASSERT_NE(nullptr, v);
    Ftwin *w = window(v);
    FtwinEventFn kept = w->events;
    _events.clear();
    w->events = _record;
    // Each command shows its section dialog, which is cancelled here.
    _dialogTitles.clear();
    SetTimer(nullptr, 0, 100, _cancelDialog);
    EXPECT_EQ(0, SendMessageA(w->hwnd, WM_COMMAND, CMD_PRINT, 0));
    SetTimer(nullptr, 0, 100, _cancelDialog);
    EXPECT_EQ(0, SendMessageA(w->hwnd, WM_COMMAND, CMD_EXPORT, 0));
    w->events = kept;
    ASSERT_EQ(2u, _dialogTitles.size());
    EXPECT_EQ("Print: GUIDE - fulltext", _dialogTitles[0]);
    // Cancelled dialogs print and export nothing; each lend is undone
    // (nobody lent a pane here, so nothing needs taking back).
    std::vector<std::pair<int16_t, intptr_t>> want = {{7, 1}, {7, 1}};
    EXPECT_EQ(want, _events);
    SXLDESTROYVIEW(v);
}

// SXLPRINTVIEWSECTIONS opens the book window's print dialog of its sections,
// the one its Print command opens (cancelled here); a view without a book
// window has none.
TEST_F(SxlViewWin, PrintViewSectionsOpensTheSectionDialog)
{
    _SXLVIEW *v = open();
    ASSERT_NE(nullptr, v);
    _dialogTitles.clear();
    SetTimer(nullptr, 0, 100, _cancelDialog);
    EXPECT_EQ(0, SXLPRINTVIEWSECTIONS(v));
    ASSERT_EQ(1u, _dialogTitles.size()) << "no section dialog showed";
    // The same dialog as the window's Print command shows.
    SetTimer(nullptr, 0, 100, _cancelDialog);
    EXPECT_EQ(0, SendMessageA(v->bookWindow->window(), WM_COMMAND, CMD_PRINT, 0));
    ASSERT_EQ(2u, _dialogTitles.size());
    EXPECT_EQ(_dialogTitles[1], _dialogTitles[0]);
    SXLDESTROYVIEW(v);
    EXPECT_EQ(-1, SXLPRINTVIEWSECTIONS(nullptr));
}

// A view made in an application's window (from its handle or from a window
// record) fills the window's client area (resizing it later is the
// application's: the window is its own); it has no book window, so it has no
// section dialog either.
TEST_F(SxlViewWin, AViewInAnApplicationWindowFillsItsClientAreaAndHasNoSectionDialog)
{
    for (int byRecord = 0; byRecord < 2; byRecord++) {
        SCOPED_TRACE(byRecord ? "SXLNEWVIEWFROMGUI" : "SXLNEWVIEWFROMWINDOWS");
        HWND app = TWINmake([] {
            return CreateWindowExA(0, "STATIC", "App", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 420, 330, nullptr,
                                   nullptr, GetModuleHandleA(nullptr), nullptr);
        });
        ASSERT_NE(nullptr, app);
        SxlWindowRecord record = {GetModuleHandleA(nullptr), GetModuleHandleA(nullptr), 0, app};
        _SXLVIEW *v = byRecord ? SXLNEWVIEWFROMGUI(book, &record, "fulltext", 1, nullptr, 0, 0)
                               : SXLNEWVIEWFROMWINDOWS(book, app, "fulltext", 1, nullptr, 0, 0);
        ASSERT_NE(nullptr, v);
        EXPECT_EQ(nullptr, v->bookWindow);
        EXPECT_EQ(-1, SXLPRINTVIEWSECTIONS(v));
        HWND pane = SXLINQVIEWHWND(v);
        ASSERT_TRUE(pane);
        EXPECT_EQ(app, GetParent(pane));
        SXLMAPVIEW(v);
        auto fills = [&] {
            RECT outer, inner;
            GetClientRect(app, &outer);
            GetWindowRect(pane, &inner);
            return inner.right - inner.left == outer.right && inner.bottom - inner.top == outer.bottom;
        };
        EXPECT_TRUE(TWINpumpUntil(fills)) << "the view does not fill the window";
        SXLDESTROYVIEW(v);
        EXPECT_FALSE(IsWindow(pane));
        EXPECT_TRUE(IsWindow(app));
        DestroyWindow(app);
    }
}

} // namespace

// A word typed into the book window's search panel is the view's query: its
// hits reach the text view, the TOC window draws their counts beside the
// entries, Next steps through them and Clear Search takes them away.
TEST_F(SxlViewWin, AWordTypedIntoThePanelIsHighlightedAndCountedInTheToc)
{
    _SXLVIEW *v = open();
    ASSERT_NE(nullptr, v);
    ASSERT_NE(nullptr, v->tocView);
    Ftwin *w = window(v);
    ASSERT_TRUE(w && w->panel);
    SSliver *strip = dynamic_cast<SSliver *>(w->panel->pane());
    ASSERT_TRUE(strip && strip->edit);
    EXPECT_TRUE(IsWindowVisible(strip->hwnd));
    TvWindow *tv = TvOf(SXLINQVIEWHWND(v));
    TocWindow *toc = dynamic_cast<TocWindow *>(Pwin::fromHwnd(v->tocView->window()));
    ASSERT_TRUE(tv && toc);
    EXPECT_EQ(nullptr, tv->view->hits);

    SetWindowTextA(strip->edit, "sgml");
    SendMessageA(strip->edit, WM_CHAR, VK_RETURN, 0);
    TWINwaitFor("the panel's query and its hits in the text view", [&] { return v->query && tv->view->hits; });
    ASSERT_NE(nullptr, v->query) << "the panel's text ran no query";
    ASSERT_NE(nullptr, tv->view->hits);
    EXPECT_GT(tv->view->hits->count, 0);
    EXPECT_EQ(tv->view->hits, toc->view->hits);
    EXPECT_EQ(0, w->searching);

    // Some visible entry shows a count, and the hit column holds its ink.
    InvalidateRect(toc->hwnd, nullptr, TRUE);
    UpdateWindow(toc->hwnd);
    TwinCapture shot;
    int counted = 0, inked = 0;
    auto count = [&](const TwinCapture &c) {
        counted = 0, inked = 0;
        int32_t first = toc->view->lineOfEntry(toc->view->top), last = toc->view->lastVisibleLine();
        for (int32_t i = first; i <= last && i < toc->view->lineCount(); i++) {
            TocEntry *e = toc->view->entryAtLine(i);
            if (!e || Squeeze(e->hitText).empty()) continue;
            counted++;
            RECT r = {0, e->lineTop, e->titleX, e->lineBottom};
            if (c.countOther(r, GetSysColor(COLOR_WINDOW), 40) > 0) inked++;
        }
        return counted > 0 && inked > 0;
    };
    EXPECT_TRUE(TWINcaptureUntil(toc->hwnd, &shot, count)) << "waited for a counted entry's ink in the TOC";
    count(shot);
    EXPECT_GT(counted, 0);
    EXPECT_GT(inked, 0);

    // Clear Search drops the hits from both panes.
    SendMessageA(w->hwnd, WM_COMMAND, CMD_CLEAR_SEARCH, 0);
    TWINwaitFor("the hits gone from both panes", [&] { return !v->query && !tv->view->hits && !toc->view->hits; });
    EXPECT_EQ(nullptr, v->query);
    EXPECT_EQ(nullptr, tv->view->hits);
    EXPECT_EQ(nullptr, toc->view->hits);
    SXLDESTROYVIEW(v);
}

// ---- The dispatcher's commands, view queries, element scripts and reports ----------------

namespace {

// The text of the clipboard ("" without text).
std::string ClipboardText(HWND owner)
{
    std::string out;
    if (!OpenClipboard(owner)) return out;
    HANDLE h = GetClipboardData(CF_TEXT);
    const char *p = h ? (const char *)GlobalLock(h) : nullptr;
    if (p) out = p, GlobalUnlock(h);
    CloseClipboard();
    return out;
}

// The items of the popup menu shown meanwhile: text and greyed, read while
// it tracks; then the key is typed into it (0: the menu is closed).
struct PopupRead {
    std::vector<std::pair<std::string, bool>> items;
    WPARAM key = 0;
    bool read = false; // the timer came while the popup was open
};
PopupRead *_popup = nullptr;
void CALLBACK _readPopup(HWND, UINT, UINT_PTR id, DWORD)
{
    KillTimer(nullptr, id);
    if (_popup) _popup->read = true;
    HWND menuWindow = FindWindowA("#32768", nullptr);
    HMENU menu = menuWindow ? (HMENU)SendMessageA(menuWindow, MN_GETHMENU, 0, 0) : nullptr;
    if (_popup && menu)
        for (int i = 0; i < GetMenuItemCount(menu); i++)
            _popup->items.push_back({TWINmenuText(menu, (UINT)i, true), (TWINmenuState(menu, (UINT)i, true) & MF_GRAYED) != 0});
    if (_popup && _popup->key && menuWindow)
        PostMessageA(menuWindow, WM_CHAR, _popup->key, 0);
    else
        EndMenu();
}

struct Probe {
    int created = 0, activated = 0, closed = 0;
};
Probe _probe;
intptr_t _probeCreate(_SXLVIEW *, intptr_t, struct _SXLEXREF *, Eid element, const char *)
{
    return _probe.created++, (intptr_t)element;
}
intptr_t _probeActivate(_SXLVIEW *, intptr_t, struct _SXLEXREF *, Eid) { return _probe.activated++, 0; }
intptr_t _probeClose(_SXLVIEW *, intptr_t, struct _SXLEXREF *, Eid) { return _probe.closed++, 0; }

} // namespace

// Copy from the menu puts the selected heading on the clipboard; the TOC
// pane's select mode follows 489 and 490; New Window opens a second view
// of the book at the same place.
TEST_F(SxlViewWin, CommandsFromTheMenuDoWhatTheySay)
{
    _SXLVIEW *v = open();
    ASSERT_NE(nullptr, v);
    Ftwin *w = window(v);
    TvWindow *tv = TvOf(SXLINQVIEWHWND(v));
    ASSERT_TRUE(w && tv);
    EtBook *et = book->book;
    Eid text = 0;
    for (Eid e = 2; e < 200 && !text; e++)
        if (ETgetKind(et, e) == ET_KIND_TEXT) text = e;
    ASSERT_NE(0u, text);
    ASSERT_EQ(0, SXLSETVIEWSELECTION(v, text, 0, text, 5));
    OpenClipboard(w->hwnd), EmptyClipboard(), CloseClipboard();
    SendMessageA(w->hwnd, WM_COMMAND, CMD_COPY, 0);
    std::string copied = ClipboardText(w->hwnd);
    const char *source = ETgetText(et, text);
    ASSERT_NE(nullptr, source);
    EXPECT_FALSE(copied.empty());
    EXPECT_NE(std::string::npos, copied.find(std::string(source).substr(0, 5))) << copied;

    TocWindow *toc = dynamic_cast<TocWindow *>(Pwin::fromHwnd(v->tocView->window()));
    ASSERT_TRUE(toc && toc->view);
    _SXLviewEvent(v->bookWindow, VIEW_EV_COMMAND, CMD_TOC_SELECT_ON, 0, 0);
    EXPECT_NE(0u, toc->view->displayFlags & TOC_SELECT_MODE);
    _SXLviewEvent(v->bookWindow, VIEW_EV_COMMAND, CMD_TOC_SELECT_OFF, 0, 0);
    EXPECT_EQ(0u, toc->view->displayFlags & TOC_SELECT_MODE);

    ASSERT_EQ(0, SXLSCROLLVIEW(v, ETlastDescendant(et, 1) / 2, 1));
    TWINwaitFor("the text view scrolled past the root", [&] { return tv->view->top.element > 1u; });
    Eid top = tv->view->top.element;
    ASSERT_GT(top, 1u);
    SendMessageA(w->hwnd, WM_COMMAND, CMD_VIEW_NEW_WINDOW, 0);
    TWINwaitFor("a second window of the view shown at the same top", [&] {
        _SXLVIEW *s = SXLGETVIEW(ctx, nullptr, "GUIDE", "fulltext", 1);
        TvWindow *t = s && s != v ? TvOf(SXLINQVIEWHWND(s)) : nullptr;
        return t && t->view && IsWindowVisible(s->bookWindow->window()) && t->view->top.element == top;
    });
    _SXLVIEW *second = SXLGETVIEW(ctx, nullptr, "GUIDE", "fulltext", 1);
    ASSERT_NE(nullptr, second);
    ASSERT_NE(v, second);
    EXPECT_NE(v->bookWindow->window(), second->bookWindow->window());
    EXPECT_TRUE(IsWindowVisible(second->bookWindow->window()));
    TvWindow *tv2 = TvOf(SXLINQVIEWHWND(second));
    ASSERT_TRUE(tv2 && tv2->view);
    EXPECT_EQ(top, tv2->view->top.element);
    SXLDESTROYVIEW(second);
    SXLDESTROYVIEW(v);
}

// A query run through SXLPERFORMVIEWQUERY marks its hits: the text view
// holds them and paints them in the highlight colour; Clear Search removes them.
TEST_F(SxlViewWin, PerformViewQueryMarksTheHits)
{
    _SXLVIEW *v = open();
    ASSERT_NE(nullptr, v);
    HWND text = SXLINQVIEWHWND(v);
    TvWindow *tv = TvOf(text);
    window(v)->activate(); // highlights show in the active window
    TWINwaitFor("the book window active with its menu", [&] { return window(v)->menu != nullptr; });
    EXPECT_EQ(0, SXLPERFORMVIEWQUERY(v, "sgml"));
    TWINwaitFor("the query and its hits", [&] { return v->query && tv->view->hits; });
    ASSERT_NE(nullptr, v->query);
    ASSERT_NE(nullptr, tv->view->hits);
    EXPECT_GT(tv->view->hits->count, 0);
    TwinCapture marked, plain;
    SendMessageA(v->bookWindow->window(), WM_COMMAND, CMD_CLEAR_SEARCH, 0);
    TWINwaitFor("the query and its hits cleared", [&] { return !v->query && !tv->view->hits; });
    EXPECT_EQ(nullptr, v->query);
    EXPECT_EQ(nullptr, tv->view->hits);
    auto painted = [&] { return !GetUpdateRect(text, nullptr, FALSE); };
    InvalidateRect(text, nullptr, TRUE), UpdateWindow(text);
    TWINwaitFor("the text view painted without hits", painted);
    ASSERT_TRUE(TWINcapture(text, &plain));
    // Again at the same place (the first hit at or after the top), captured last.
    EXPECT_EQ(0, SXLPERFORMVIEWQUERY(v, "sgml"));
    TWINwaitFor("the query again", [&] { return v->query && tv->view->hits; });
    ASSERT_NE(nullptr, v->query);
    InvalidateRect(text, nullptr, TRUE), UpdateWindow(text);
    TWINwaitFor("the text view painted with its hits", painted);
    ASSERT_TRUE(TWINcapture(text, &marked));
    // The hits' words are drawn in the highlight colour; nothing else changed.
    uint32_t highlight = TWINrgb(GetSysColor(COLOR_HIGHLIGHT));
    int changed = 0, lit = 0;
    for (int y = 0; y < marked.height && y < plain.height; y++)
        for (int x = 0; x < marked.width && x < plain.width; x++)
            if (marked.at(x, y) != plain.at(x, y)) changed++, lit += marked.at(x, y) == highlight;
    EXPECT_GT(changed, 200);
    EXPECT_GT(lit, changed / 2);
    SXLDESTROYVIEW(v);
}

// An icon's right press shows the script popup with the items its object
// allows; its Close item closes the object; selecting the icon enables the
// object commands of the book window.
TEST_F(SxlViewWin, ScriptPopupOffersTheElementsItems)
{
    std::string db = TESTjoin(*dir, "scripted");
    ASSERT_GE(OSmakeDirs(db.c_str()), 0);
    ASSERT_TRUE(BOOKTESTwrite(db, "icons", "<R><P>alpha beta</><I>icon text</><P>gamma</></>"));
    std::string styles = TESTjoin(TESTjoin(TESTjoin(db, "BOOKS"), "icons"), "STYLES");
    ASSERT_GE(OSmakeDirs(styles.c_str()), 0);
    ASSERT_TRUE(TESTwriteFile(TESTjoin(styles, "fulltext.V"),
                              "<sheet>\n<style name=P><font-size>12</font-size></style>\n"
                              "<style name=I><script>t-probe x</script><icon-position>inline</icon-position></style>\n"
                              "</sheet>\n"));
    auto fn = [](auto f) { return reinterpret_cast<SxlScriptFn>(reinterpret_cast<void (*)()>(f)); };
    ASSERT_EQ(0, SXLADDSCRIPT(ctx, "t-probe", fn(_probeCreate), fn(_probeActivate), fn(_probeClose), 0));
    _probe = Probe();
    TwinBoxes boxes; // no TOC stylesheet
    _SXLBOOK *b = SXLNEWBOOK(ctx, db.c_str(), "icons", nullptr, 0, 0);
    ASSERT_NE(nullptr, b);
    _SXLVIEW *v = SXLNEWVIEW(b, "fulltext", nullptr, "fulltext", 1, nullptr, 0, 0x09);
    ASSERT_NE(nullptr, v);
    SXLMAPVIEW(v);
    HWND text = SXLINQVIEWHWND(v);
    TvWindow *tv = TvOf(text);
    Ftwin *w = window(v);
    ASSERT_TRUE(tv && w);
    DisplayBox icon = {};
    ASSERT_TRUE(TWINpumpUntil([&] {
        InvalidateRect(text, nullptr, TRUE), UpdateWindow(text);
        void *d;
        if (tv->view->list && TREEfirst(tv->view->list->screen, nullptr))
            while (TREEnext(tv->view->list->screen, &d))
                if (((DisplayBox *)d)->kind == BOX_ICON) icon = *(DisplayBox *)d;
        return icon.element != 0;
    })) << "no icon laid out";
    EXPECT_EQ(4u, icon.element);
    LPARAM at = MAKELPARAM((icon.left + icon.right) / 2 - tv->view->horizontalOffset, (icon.top + icon.bottom) / 2);
    auto rightPress = [&](WPARAM key) {
        PopupRead read;
        read.key = key;
        _popup = &read;
        SetTimer(nullptr, 0, 300, _readPopup);
        PostMessageA(text, WM_RBUTTONDOWN, MK_RBUTTON, at);
        PostMessageA(text, WM_RBUTTONUP, 0, at);
        TWINwaitFor("the icon's popup read and closed", [&] {
            HWND menu = FindWindowA("#32768", nullptr);
            return read.read && (!menu || !IsWindowVisible(menu));
        });
        _popup = nullptr;
        return read.items;
    };
    std::vector<std::pair<std::string, bool>> unopened = {{"&Launch", false}, {"&Bring Forward", true}, {"&Close", true}};
    EXPECT_EQ(unopened, rightPress(0));
    EXPECT_EQ(0, SXLLAUNCHSCRIPT(v, icon.element));
    EXPECT_EQ(1, _probe.created);
    std::vector<std::pair<std::string, bool>> opened = {{"&Launch", true}, {"&Bring Forward", false}, {"&Close", false}};
    EXPECT_EQ(opened, rightPress('c'));
    TWINwaitFor("the popup's Close at the script", [&] { return _probe.closed == 1; });
    EXPECT_EQ(1, _probe.closed) << "the popup's Close";

    // A left press selects the icon: Launch enabled (nothing open), the others greyed.
    PostMessageA(text, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageA(text, WM_LBUTTONUP, 0, at);
    TWINwaitFor("the icon selected and Launch alone enabled", [&] {
        return tv->view->selectionKind() == 1 && (w->objectFlags & 56u) == 8u;
    });
    EXPECT_EQ(1, tv->view->selectionKind());
    EXPECT_EQ(8u, w->objectFlags & 56u);
    SendMessageA(w->hwnd, WM_COMMAND, CMD_SCRIPT_LAUNCH, 0); // Launch from the menu
    EXPECT_EQ(2, _probe.created);
    EXPECT_EQ(48u, w->objectFlags & 56u);
    SendMessageA(w->hwnd, WM_COMMAND, CMD_SCRIPT_ACTIVATE, 0);
    EXPECT_EQ(1, _probe.activated);
    SXLDESTROYBOOK(b);
    EXPECT_EQ(2, _probe.closed);
    TWINpumpPending();
}

// The reports give the boxes the text view paints: every text box it drew
// lies in its record, the records of drawn text hold ink, the top position
// is the element the top text belongs to.
TEST_F(SxlViewWin, ReportsGiveTheRectanglesThePanePaints)
{
    _SXLVIEW *v = open(0x49);
    ASSERT_NE(nullptr, v);
    HWND text = SXLINQVIEWHWND(v);
    TvWindow *tv = TvOf(text);
    EtBook *et = book->book;
    ASSERT_EQ(0, SXLSCROLLVIEW(v, ETlastDescendant(et, 1) / 3, 1));
    TwinCapture shot;
    std::vector<DisplayBox> drawn;
    ASSERT_TRUE(TWINcaptureUntil(text, &shot, [&](const TwinCapture &) {
        drawn.clear();
        void *d;
        if (tv->view->list && TREEfirst(tv->view->list->screen, nullptr))
            while (TREEnext(tv->view->list->screen, &d))
                if (((DisplayBox *)d)->kind == BOX_TEXT) drawn.push_back(*(DisplayBox *)d);
        return !drawn.empty();
    }));
    SxlElemGeom *records = nullptr;
    int32_t count = 0;
    ASSERT_EQ(0, SXLREPORTVIEWELEMENTS(v, &records, &count));
    ASSERT_GT(count, 0);
    Eid top = (Eid)records[0].element;
    EXPECT_EQ(tv->view->top.element, top);
    EXPECT_EQ(tv->view->bottomElement(), (Eid)records[count - 1].element);
    COLORREF paper = GetSysColor(COLOR_WINDOW);
    int checked = 0, inked = 0;
    for (const DisplayBox &b : drawn) {
        if (b.element < top || b.element >= top + (Eid)count) continue;
        const SxlElemGeom &g = records[b.element - top];
        EXPECT_LE(g.left, b.left) << b.element;
        EXPECT_LE(g.top, b.top) << b.element;
        EXPECT_GE(g.left + g.width, b.right) << b.element;
        EXPECT_GE(g.top + g.height, b.bottom) << b.element;
        checked++;
        RECT r = {g.left - tv->view->horizontalOffset, g.top, g.left + g.width - tv->view->horizontalOffset,
                  g.top + g.height};
        if (g.width > 4 && shot.countOther(r, paper, 40) > 0) inked++;
    }
    EXPECT_GT(checked, 3);
    EXPECT_GT(inked, checked / 2);
    SXLFREEELEMGEOMS(v, records);

    Eid element = 0;
    char attributes[128];
    ASSERT_EQ(0, SXLREPORTTOPPOSITION(v, &element, attributes, sizeof attributes));
    EXPECT_NE(0, ETgetKind(et, element) & ET_KIND_ELEMENT);
    EXPECT_TRUE(ETisInSubtree(et, tv->view->top.element, element));
    const char *own = ETgetAttributes(et, element);
    EXPECT_EQ(std::string(own ? own : "").substr(0, sizeof attributes - 1), attributes);
    EXPECT_EQ(0, SXLISELEMENTVISIBLE(v, element));
    EXPECT_EQ(-1, SXLISELEMENTVISIBLE(v, ETlastDescendant(et, 1)));
    EXPECT_GT(SXLREPORTELEMENTHEIGHT(v, element, 0), 0);
    SXLDESTROYVIEW(v);
}

// A jump in the text view moves the TOC pane's current entry to the new top
// and scrolls the pane to show it; a line step moves the entry only.
TEST_F(SxlViewWin, TheTocPaneFollowsTheTextView)
{
    _SXLVIEW *v = open();
    ASSERT_NE(nullptr, v);
    TvWindow *tv = TvOf(SXLINQVIEWHWND(v));
    TocWindow *toc = dynamic_cast<TocWindow *>(Pwin::fromHwnd(v->tocView->window()));
    ASSERT_TRUE(tv && toc && toc->view);
    ASSERT_GT(toc->view->lineCount(), 3);
    v->bookWindow->resize(600, 160); // the last entry out of sight
    TWINwaitFor("the TOC's last entry out of sight",
                [&] { return toc->view->lastVisibleLine() < toc->view->lineCount() - 1; });
    Eid target = toc->view->elementAtLine(toc->view->lineCount() - 1);
    int32_t firstLine = toc->view->lineOfEntry(toc->view->top);
    ASSERT_LT(toc->view->lastVisibleLine(), toc->view->lineCount() - 1);
    ASSERT_EQ(0, SXLSCROLLVIEW(v, target, 1));
    TWINwaitFor("the TOC's current entry at the new top, scrolled into sight", [&] {
        return toc->view->current && toc->view->currentElement == tv->view->top.element &&
               toc->view->lineOfEntry(toc->view->top) != firstLine;
    });
    EXPECT_EQ(tv->view->top.element, toc->view->currentElement);
    ASSERT_NE(nullptr, toc->view->current);
    int32_t line = toc->view->currentLine();
    EXPECT_GE(line, toc->view->lineOfEntry(toc->view->top));
    EXPECT_LE(line, toc->view->lastVisibleLine());
    EXPECT_NE(firstLine, toc->view->lineOfEntry(toc->view->top)) << "the pane scrolled";
    SXLLINESCROLLVIEWUP(v);
    TWINwaitFor("the TOC's current entry at the stepped top", [&] { return tv->view->top.element == toc->view->currentElement; });
    EXPECT_EQ(tv->view->top.element, toc->view->currentElement);
    SXLDESTROYVIEW(v);
}

// ---- The book window's menus, bar buttons and dialogs, driven by real input ----------

namespace {

// The visible dialog of the caption, or NULL.
HWND VisibleDialog(const char *caption)
{
    HWND h = FindWindowA("#32770", caption);
    return h && IsWindowVisible(h) ? h : nullptr;
}

POINT Middle(const RECT &r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// Makes the book window the active child of the foreground frame.
void Bring(Ftwin *w)
{
    SetForegroundWindow(w->frame->hwnd);
    w->activate();
    TWINpumpUntil([&] { return w->menu != nullptr && GetMenu(w->frame->hwnd) == w->menu; });
}

// Clicks into the search strip's field and types the word and Enter.
void TypeQuery(SSliver *strip, const char *word)
{
    TwinInput in;
    in.clickOn(strip->edit).wait(50).typeText(word).key(VK_RETURN);
    in.start();
    in.join();
}

void Play(TwinInput &in)
{
    in.start();
    in.join();
}

// The screen rectangle of the button of a command on the frame's bar.
RECT BarButtonAt(MdiFrame *frame, int command)
{
    RECT out = {0, 0, 0, 0};
    ButtonBar *bar = frame ? dynamic_cast<ButtonBar *>(frame->bar) : nullptr;
    if (!bar || bar->current >= bar->configCount) return out;
    const BarConfig &c = bar->configs[bar->current];
    for (int i = 0; i < c.count; i++)
        if (c.buttons[i].command == command) {
            int32_t l, t, r, b;
            BARbuttonRect(&bar->geo, c.buttons[i].position, &l, &t, &r, &b);
            out = {l, t, r, b};
            MapWindowPoints(bar->hwnd, HWND_DESKTOP, (POINT *)&out, 2);
        }
    return out;
}

SSliver *StripOf(Ftwin *w) { return w && w->panel ? dynamic_cast<SSliver *>(w->panel->pane()) : nullptr; }

} // namespace

// A click on a LinuxDoc reference (its name, drawn as its text before) goes to
// the line of the label with its id: GUIDE's reference in "What's the DTD ?"
// to "How LinuxDoc-Tools Works", whose label comes much later in the book.
TEST_F(SxlViewWin, AClickOnAReferenceGoesToItsLabel)
{
    _SXLVIEW *v = open();
    ASSERT_NE(nullptr, v);
    HWND text = SXLINQVIEWHWND(v);
    TvWindow *tv = TvOf(text);
    ASSERT_TRUE(tv && tv->view);
    EtBook *b = book->book;
    Eid ref = 0, label = 0;
    char id[64];
    for (Eid e = 1; e <= ETlastDescendant(b, 1); e++) {
        if (ETisText(b, e) || !ETgetAttribute(b, e, "ID", id, sizeof id, CHARupper) || strcmp(id, "sgml") != 0) continue;
        if (!ref && !strcmp(ETgetName(b, e), "REF")) ref = e;
        if (!strcmp(ETgetName(b, e), "LABEL")) label = e;
    }
    ASSERT_TRUE(ref && label && ref < label);
    tv->view->goToElement(ETparent(b, ref), true);
    DisplayBox name = {};
    ASSERT_TRUE(TWINpumpUntil([&] {
        InvalidateRect(text, nullptr, TRUE), UpdateWindow(text);
        void *d;
        if (tv->view->list && TREEfirst(tv->view->list->screen, nullptr))
            while (TREEnext(tv->view->list->screen, &d))
                if (((DisplayBox *)d)->kind == BOX_TEXT_BEFORE && ((DisplayBox *)d)->element == ref)
                    name = *(DisplayBox *)d;
        return name.element != 0;
    })) << "the reference's name is not on the screen";
    POINT at = {(name.left + name.right) / 2 - tv->view->horizontalOffset, (name.top + name.bottom) / 2};
    ClientToScreen(text, &at);
    TwinInput click;
    click.moveTo(at.x, at.y).wait(50).click(at.x, at.y);
    Play(click);
    // The label's line, the heading of its section, is the top line.
    Eid heading = ETparent(b, label);
    auto atLabel = [&] {
        Eid top = tv->view->top.element;
        return top >= heading && top <= ETlastDescendant(b, heading);
    };
    EXPECT_TRUE(TWINpumpUntil(atLabel)) << "top " << tv->view->top.element << ", label " << label << " in "
                                        << ETgetName(b, heading) << " " << heading;
    SXLDESTROYVIEW(v);
}

// Book, Search History opens the past searches; its Next and Previous follow
// the view's hits: on after a query with hits, grey after Clear Search.
TEST_F(SxlViewWin, SearchHistoryFromTheMenuAndItsHitButtonsFollowTheQuery)
{
    _SXLVIEW *v = open();
    ASSERT_NE(nullptr, v);
    Ftwin *w = window(v);
    SSliver *strip = StripOf(w);
    ASSERT_TRUE(strip && strip->edit);
    Bring(w);
    TypeQuery(strip, "sgml");
    ASSERT_TRUE(TWINpumpUntil([&] { return v->query && v->query->hits; })) << "the typed query ran";
    EXPECT_EQ(0u, TWINmenuState(w->menu, 145) & MF_GRAYED);
    EXPECT_NE(0u, TWINmenuState(w->menu, 141) & MF_GRAYED); // GUIDE has no search forms
    TwinInput history;
    history.chooseMenu(w->frame->hwnd, FTWIN_BOOK_MENU, 145);
    Play(history);
    HWND d = nullptr;
    ASSERT_TRUE(TWINpumpUntil([&] { return (d = VisibleDialog("Search History")) != nullptr; }, 3000))
        << "Search History did not open";
    EXPECT_EQ(std::vector<std::string>{"sgml"}, TWINlistItems(GetDlgItem(d, 105)));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, 113))); // Next
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, 112))); // Previous
    EXPECT_FALSE(IsWindowEnabled(strip->edit));       // the dialog holds the query
    TwinInput clear;
    clear.chooseMenu(w->frame->hwnd, FTWIN_BOOK_MENU, 144);
    Play(clear);
    ASSERT_TRUE(TWINpumpUntil([&] { return v->query == nullptr; }));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 113)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 112)));
    // Without a window manager (the test prefix runs Wine's windows unmanaged)
    // the frame whose menu was just used can stay above the dialog it owns:
    // the dialog is brought to the front as a user would by clicking it.
    SetForegroundWindow(d);
    TwinInput close;
    close.clickControl("Search History", 101);
    Play(close);
    EXPECT_TRUE(TWINpumpUntil([&] { return !IsWindowVisible(d); }));
    EXPECT_TRUE(IsWindowEnabled(strip->edit));
    TwinCapture shot;
    TWINcapture(w->hwnd, &shot);
    SXLDESTROYVIEW(v);
}

// A book with a search-form file: Book, Search Forms opens the form dialog
// over its forms, and so does the bar's History button.
TEST_F(SxlViewWin, SearchFormsFromTheMenuAndHistoryFromTheBarOpenTheBooksForms)
{
    std::string db = TESTjoin(*dir, "forms");
    std::string guide = TESTjoin(TESTjoin(db, "BOOKS"), "GUIDE");
    std::error_code ec;
    std::filesystem::remove_all(db, ec);
    std::filesystem::create_directories(TESTjoin(db, "BOOKS"), ec);
    std::filesystem::copy(TESTsourcePath("build/native/sample/data/LinuxDoc/BOOKS/GUIDE"), guide,
                          std::filesystem::copy_options::recursive, ec);
    ASSERT_FALSE(ec) << ec.message();
    ASSERT_TRUE(TESTwriteFile(TESTjoin(guide, "GUIDE.qrs"),
                              "<FUNCTION name=Subject>\n<FIELD variable=name title=Name>\n<QUERY>$name</QUERY>\n"
                              "</FUNCTION>\n"));
    _SXLBOOK *b = SXLNEWBOOK(ctx, db.c_str(), "GUIDE", nullptr, 0, 0);
    ASSERT_NE(nullptr, b);
    _SXLVIEW *v = SXLNEWVIEW(b, "fulltext", nullptr, "fulltext", 1, nullptr, 0, 0x69);
    ASSERT_NE(nullptr, v);
    SXLMAPVIEW(v);
    Ftwin *w = window(v);
    ASSERT_NE(nullptr, StripOf(w));
    Bring(w);
    EXPECT_EQ((uint32_t)FTWIN_CAN_FORMS, w->commandFlags & FTWIN_CAN_FORMS);
    EXPECT_EQ(0u, TWINmenuState(w->menu, 141) & MF_GRAYED);
    TwinInput forms;
    forms.chooseMenu(w->frame->hwnd, FTWIN_BOOK_MENU, 141);
    Play(forms);
    HWND d = nullptr;
    ASSERT_TRUE(TWINpumpUntil([&] { return (d = VisibleDialog("Search History")) != nullptr; }, 3000))
        << "Search Forms did not open";
    std::vector<std::string> names;
    for (LRESULT i = 0, n = SendMessageA(GetDlgItem(d, 140), CB_GETCOUNT, 0, 0); i < n; i++) {
        char t[64] = "";
        SendMessageA(GetDlgItem(d, 140), CB_GETLBTEXT, (WPARAM)i, (LPARAM)t);
        names.push_back(t);
    }
    EXPECT_EQ((std::vector<std::string>{"Standard", "Subject"}), names);
    TwinInput close;
    close.clickControl("Search History", 101);
    Play(close);
    ASSERT_TRUE(TWINpumpUntil([&] { return !IsWindowVisible(d); }));
    RECT button = BarButtonAt(w->frame, 145);
    ASSERT_LT(button.left, button.right) << "the book bar has no History button";
    POINT c = Middle(button);
    TwinInput bar;
    bar.click(c.x, c.y);
    Play(bar);
    EXPECT_TRUE(TWINpumpUntil([&] { return VisibleDialog("Search History") == d; }, 3000))
        << "the History button opened nothing";
    TwinInput again;
    again.clickControl("Search History", 101);
    Play(again);
    TWINpumpUntil([&] { return !IsWindowVisible(d); });
    SXLDESTROYVIEW(v);
}

// A sub-view opened from a view with a query shows the query in its Find
// field and runs it (the query goes on through the book window's panel).
TEST_F(SxlViewWin, ASubViewTakesOverTheQueryOfItsView)
{
    _SXLVIEW *v = open();
    ASSERT_NE(nullptr, v);
    Ftwin *w = window(v);
    Bring(w);
    TypeQuery(StripOf(w), "sgml");
    ASSERT_TRUE(TWINpumpUntil([&] { return v->query && v->query->hits; }));
    Eid element = ETfirstChild(book->book, 1);
    ASSERT_NE(0u, element);
    // What a qor-reveal element's script does when it is clicked.
    intptr_t sub = _SXLsubViewCreate(v, 0, nullptr, element, "stylesheet=fulltext viewname=revealed title=Revealed");
    ASSERT_NE(0, sub);
    _SXLVIEW *s = nullptr;
    intptr_t value;
    HASHfirst(v->book->views);
    while (HASHnext(v->book->views, nullptr, &value))
        if (value && (_SXLVIEW *)value != v) s = (_SXLVIEW *)value;
    ASSERT_TRUE(s && s->bookWindow);
    SSliver *strip = StripOf(window(s));
    ASSERT_NE(nullptr, strip);
    EXPECT_STREQ("sgml", strip->getText());
    ASSERT_NE(nullptr, s->query);
    EXPECT_NE(nullptr, s->query->hits);
    _SXLsubViewClose(v, sub, nullptr, element);
    SXLDESTROYVIEW(v);
}

// With a journal window open, Journal, Take Snapshot records where the book
// window stands; without one the item is grey.
TEST_F(SxlViewWin, TakeSnapshotFromTheMenuRecordsTheViewInTheOpenJournal)
{
    _SXLVIEW *v = open();
    ASSERT_NE(nullptr, v);
    Ftwin *w = window(v);
    Bring(w);
    EXPECT_NE(0u, TWINmenuState(w->menu, CMD_JOURNAL_SNAPSHOT) & MF_GRAYED);
    ASSERT_EQ(0, SXLSHOWHISTWINDOW(ctx, 0));
    Hwin *journal = dynamic_cast<Hwin *>(w->frame->commandTarget);
    ASSERT_TRUE(journal && journal->journal);
    int32_t before = HISTcount(journal->journal);
    Bring(w);
    EXPECT_EQ(0u, TWINmenuState(w->menu, CMD_JOURNAL_SNAPSHOT) & MF_GRAYED);
    TwinInput in;
    in.chooseMenu(w->frame->hwnd, 4, CMD_JOURNAL_SNAPSHOT); // Journal
    Play(in);
    EXPECT_TRUE(TWINpumpUntil([&] { return HISTcount(journal->journal) == before + 1; }, 3000))
        << "no entry recorded";
    {
        TwinBoxes boxes({IDNO}); // not saved
        SendMessageA(journal->hwnd, WM_COMMAND, CMD_CLOSE, 0);
        TWINpumpPending();
    }
    SXLDESTROYVIEW(v);
}

namespace {

// What happened while a panel query was running (the query itself is not run).
struct DuringQuery {
    RECT copy, clear;
    int copies = 0, boxes = 0, dialogs = 0;
    bool windowKept = false, ended = false;
} _during;

void _inputDuringQuery(Ftwin *w, int16_t event, intptr_t, intptr_t, intptr_t)
{
    if (event != VIEW_EV_QUERY) return;
    TwinTrace trace(w->frame->hwnd), all;
    TwinBoxes boxes({IDNO});
    POINT copy = Middle(_during.copy), clear = Middle(_during.clear);
    TwinInput in;
    in.click(copy.x, copy.y).wait(100);
    in.keyDown(VK_MENU).key('F').keyUp(VK_MENU).wait(100).key('X').wait(200); // File, Exit
    in.keyDown(VK_MENU).key('W').keyUp(VK_MENU).wait(100).key('A').wait(200); // Window, Close All
    in.keyDown(VK_MENU).key('F').keyUp(VK_MENU).wait(100).key('F').wait(200); // File, Preferences
    in.click(clear.x, clear.y);
    in.start();
    in.join();
    _during.ended = TWINpumpUntil([&] { return w->searching == 0; }, 3000);
    for (const TwinMsg &m : trace.messages)
        if (m.hwnd == w->frame->hwnd && m.message == WM_COMMAND && LOWORD(m.wParam) == CMD_COPY) _during.copies++;
    _during.boxes = (int)boxes.boxes.size();
    _during.dialogs = all.count(WM_INITDIALOG);
    _during.windowKept = IsWindow(w->hwnd) != 0;
}

} // namespace

// While a query typed into the panel runs, the bar takes only its Clear
// button and the frame neither exits, closes its windows nor opens Preferences.
TEST_F(SxlViewWin, WhileAQueryRunsTheBarOffersOnlyClearAndTheFrameKeepsItsWindows)
{
    _SXLVIEW *v = open();
    ASSERT_NE(nullptr, v);
    Ftwin *w = window(v);
    Bring(w);
    _during = DuringQuery{};
    _during.copy = BarButtonAt(w->frame, 121);
    _during.clear = BarButtonAt(w->frame, 144);
    ASSERT_LT(_during.copy.left, _during.copy.right);
    ASSERT_LT(_during.clear.left, _during.clear.right);
    FtwinEventFn kept = w->events;
    w->events = _inputDuringQuery;
    TypeQuery(StripOf(w), "sgml");
    w->events = kept;
    EXPECT_TRUE(_during.ended) << "the Clear button did not end the search";
    EXPECT_EQ(0, _during.copies) << "the Copy button was pressed during the search";
    EXPECT_EQ(0, _during.boxes) << "Exit asked during the search";
    EXPECT_EQ(0, _during.dialogs) << "Preferences opened during the search";
    EXPECT_TRUE(_during.windowKept);
    ButtonBar *bar = dynamic_cast<ButtonBar *>(w->frame->bar);
    ASSERT_NE(nullptr, bar);
    EXPECT_EQ(-1, bar->onlyCommand); // lifted again
    SXLDESTROYVIEW(v);
}

// The naming dialog of a new note starts Private, that of a hyperlink
// Private and One-Way, so OK after typing a name gives code 1 for both; the
// choices the user clicks are taken (Public and Two-Way: -2).
TEST_F(SxlViewWin, ANewAnnotationStartsPrivateAndTakesTheChoicesClicked)
{
    _SXLVIEW *v = open();
    ASSERT_NE(nullptr, v);
    Ftwin *w = window(v);
    FtwinEventFn kept = w->events;
    static std::vector<intptr_t> codes;
    codes.clear();
    w->events = [](Ftwin *, int16_t event, intptr_t, intptr_t b, intptr_t) {
        if (event == VIEW_EV_NEW_ANNOT) codes.push_back(b);
    };
    for (int pass = 0; pass < 3; pass++) {
        bool link = pass > 0;
        const char *caption = link ? "Create New Hyperlink" : "Create New Note";
        TwinInput in;
        in.clickControl(caption, 101).key('N').key('A');
        if (pass == 2) in.clickControl(caption, 103).clickControl(caption, 106); // Public, Two-Way
        in.clickControl(caption, IDOK);
        in.start(200);
        w->askNewAnnotation(link ? "Hyperlink" : "Note", link, nullptr, false);
        in.join();
    }
    w->events = kept;
    EXPECT_EQ((std::vector<intptr_t>{1, 1, -2}), codes);
    SXLDESTROYVIEW(v);
}

// Export asks for a TOC pane also in a window that shows only the text.
TEST_F(SxlViewWin, ExportAsksForATocPaneAlsoWithoutOne)
{
    _SXLVIEW *v = open(0x40); // the text alone, searchable
    ASSERT_NE(nullptr, v);
    Ftwin *w = window(v);
    ASSERT_EQ(nullptr, w->tocPane);
    FtwinEventFn kept = w->events;
    _events.clear();
    w->events = _record;
    _dialogTitles.clear();
    SetTimer(nullptr, 0, 100, _cancelDialog);
    SendMessageA(w->hwnd, WM_COMMAND, CMD_EXPORT, 0);
    w->events = kept;
    ASSERT_FALSE(_events.empty());
    EXPECT_EQ(VIEW_EV_LEND_TOC, _events[0].first);
    EXPECT_EQ(1, _events[0].second);
    SXLDESTROYVIEW(v);
}
