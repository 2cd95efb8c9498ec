// The collection window under Wine on the sample collections of the native
// tree, driven through the SXL interface: the lists and title, the book
// list's aliases and editions, a collection search against tools/bookquery,
// the "Inside:" list, the selection timer, the multiple view and Refine
// Search, opening a book twice, exit with and without "Confirm Exit", and
// journal mode; by real input the Preferences of the window, a book opened
// after a search with its notices, the error log, the bar during a search, a
// book kept in a database of its own and the paste of a clipboard block.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "api/sxl.h"
#include "api/sxlctx.h"
#include "api/sxlgui.h"
#include "api/sxlquery.h"
#include "api/sxlview.h"
#include "app/bookwin/ftwin.h"
#include "app/buttonbar/buttonbar.h"
#include "app/collection/bwin.h"
#include "app/collection/colpane.h"
#include "app/search/ssliver.h"
#include "bookstore/libidx.h"
#include "bookstore/libidxw.h"
#include "core/err.h"
#include "core/ilist.h"
#include "core/os.h"
#include "tests/support/apprun.h"
#include "tests/support/testenv.h"
#include "tests/support/winharness.h"
#include "winframe/frame.h"
#include "winframe/statusline.h"

namespace {

std::string _built(const std::string &rel) { return TESTsourcePath("build/native/sample/data/" + rel); }

// The window object behind a collection window of the context.
Bwin *_window(_SXLCONTEXT *c, int i = 0)
{
    return c->collectionWindows ? (Bwin *)ILISTdataAt(c->collectionWindows, i + 1) : nullptr; // positions from 1
}

std::vector<std::vector<std::string>> _rows(CtlColList *list)
{
    std::vector<std::vector<std::string>> out;
    int32_t n = 0;
    list->getCount(&n);
    for (int32_t i = 0; i < n; i++) {
        const ColRow *r = (const ColRow *)TWINlistData(list->hwnd, i);
        std::vector<std::string> row;
        for (int k = 0; k < 8; k++) row.push_back(r && r->text[k] ? r->text[k] : "");
        row.push_back(std::to_string(r ? r->level : -1));
        out.push_back(row);
    }
    return out;
}

intptr_t _quit(_SXLCONTEXT *, intptr_t data, intptr_t, intptr_t, intptr_t, intptr_t)
{
    (*(int *)data)++;
    return 0;
}

class CollWin : public ::testing::Test {
protected:
    void SetUp() override
    {
        linuxdoc = _built("LinuxDoc");
        manuals = _built("Manuals");
        ASSERT_EQ(1, OSfileType((linuxdoc + "\\BOOKLIST.TXT").c_str())) << "sample collections not built";
        dir = TESTscratchDir("collwin");
        std::string data = TESTsourcePath("sample/data");
        ERRsetErrorsFile((data + "\\config\\ENU\\ERRORS.TXT").c_str());
        ERRsetMessagesFile((data + "\\config\\ENU\\MSGS.TXT").c_str());
        ini = TESTjoin(dir, "sorvanix.ini");
        writeIni("0");
        option = "LinuxDoc=" + linuxdoc + ";Manuals=" + manuals;
        ctx = SXLNEWCONTEXTFROMGUI("collwin", "CollWin", data.c_str(), TESTjoin(dir, "private").c_str(),
                                   TESTjoin(dir, "public").c_str(), flags, nullptr);
        ASSERT_NE(nullptr, ctx);
    }
    void TearDown() override
    {
        SXLDESTROYCONTEXT(ctx);
        TWINpumpPending();
    }
    void writeIni(const char *confirm)
    {
        FILE *f = fopen(ini.c_str(), "w");
        ASSERT_NE(nullptr, f);
        fprintf(f, "[General Preferences]\nConfirm Exit=%s\n", confirm);
        fclose(f);
        ASSERT_TRUE(OSsetIniFile(ini.c_str()));
    }
    // The main window with its collection window, shown.
    Bwin *open()
    {
        EXPECT_EQ(0, SXLCREATEMAINWINDOW(ctx, nullptr, nullptr, option.c_str(), _quit, (intptr_t)&quits));
        EXPECT_EQ(0, SXLMAPMAINWINDOW(ctx));
        Bwin *w = _window(ctx);
        if (w) TWINpumpUntil([&] { return IsWindowVisible(w->hwnd) != 0; });
        return w;
    }
    void selectCollection(Bwin *w, int row)
    {
        CollListPane *c = w->collections;
        c->columnList->setSel(0, -1);
        c->columnList->setSel(1, row);
        c->columnList->setCaretIndex(row);
        SendMessageA(c->hwnd, WM_COMMAND, MAKEWPARAM(COLPANE_LIST_ID, LBN_SELCHANGE), (LPARAM)c->columnList->hwnd);
    }
    void search(Bwin *w, const char *query, const char *inside = nullptr)
    {
        int st = 0;
        w->panel->setText(&st, query, 0);
        if (inside) {
            LRESULT i = SendMessageA(w->panel->choice, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)inside);
            SendMessageA(w->panel->choice, CB_SETCURSEL, (WPARAM)i, 0);
        }
        SendMessageA(w->hwnd, WM_COMMAND, MAKEWPARAM(CMD_COLL_FIND, 0), 0);
    }
    bool shot(HWND h)
    {
        TwinCapture c;
        return TWINcapture(h, &c);
    }
    std::string linuxdoc, manuals, dir, ini, option;
    int32_t flags = 0;
    int quits = 0;
    _SXLCONTEXT *ctx = nullptr;
};

TEST_F(CollWin, ListsBothCollectionsAndTheBooksOfTheFirstWithAliasesAndEditions)
{
    // A context with a GUI object has the window side's font table (styles
    // are fitted to the fonts it realizes).
    EXPECT_NE(nullptr, ctx->fonts);
    Bwin *w = open();
    ASSERT_NE(nullptr, w);
    shot(w->hwnd);
    EXPECT_EQ("Collection - LinuxDoc", TWINtext(w->hwnd));
    auto colls = _rows(w->collections->columnList);
    ASSERT_EQ(2u, colls.size());
    EXPECT_EQ("LinuxDoc", colls[0][0]);
    EXPECT_EQ(linuxdoc, colls[0][7]);
    EXPECT_EQ("Manuals", colls[1][0]);
    auto books = _rows(w->books->columnList);
    ASSERT_EQ(3u, books.size());
    // Sorted by title (case-blind); each with its book name and a date.
    EXPECT_EQ("Example LinuxDoc Document", books[0][0]);
    EXPECT_EQ("EXAMPLE", books[0][7]);
    EXPECT_EQ("LinuxDoc-Tools User's Guide", books[1][0]); // '-' sorts before ':'
    EXPECT_EQ("GUIDE", books[1][7]);
    EXPECT_EQ("LinuxDoc: Guide and Example", books[2][0]);
    EXPECT_EQ("LINUXDOC", books[2][7]);
    for (auto &b : books) {
        EXPECT_FALSE(b[2].empty()) << b[7];
        EXPECT_EQ(linuxdoc, b[6]);
    }
    // The title a book request carries is the book list's.
    EXPECT_STREQ("LinuxDoc-Tools User's Guide", w->bookTitle("guide"));
    // The status line tells which book of how many.
    int st = 0;
    const char *status = w->mainFrame()->statusLine->getPaneText(&st, FRAME_HELP_PANE);
    EXPECT_STREQ("Book 1 of 3 in Collection, LinuxDoc", status ? status : "");
    // Column titles above the book list.
    EXPECT_STREQ("Title", w->books->titles[0]);
    EXPECT_STREQ("Hits", w->books->titles[1]);
    EXPECT_STREQ("Edition", w->books->titles[2]);
}

TEST_F(CollWin, SearchHitsAreTheCountsOfBookqueryAndInsideOffersTheIndexElements)
{
    Bwin *w = open();
    ASSERT_NE(nullptr, w);
    ASSERT_NE(nullptr, w->panel);
    // "Inside:" offers "(none)" first, then the element names of the index.
    ASSERT_NE(nullptr, w->panel->choice);
    EXPECT_TRUE(IsWindowVisible(w->panel->choice));
    LRESULT n = SendMessageA(w->panel->choice, CB_GETCOUNT, 0, 0);
    ASSERT_GT(n, 1);
    char first[64] = "";
    SendMessageA(w->panel->choice, CB_GETLBTEXT, 0, (LPARAM)first);
    EXPECT_STREQ("(none)", first);
    for (const char *query : {"sgml", "document"}) {
        SCOPED_TRACE(query);
        auto expected = ARUNbookqueryCounts(linuxdoc + "\\LIBIDX", query);
        ASSERT_FALSE(expected.empty()) << "bookquery gave no counts";
        TwinBoxes boxes;
        search(w, query, "(none)");
        EXPECT_TRUE(boxes.boxes.empty());
        EXPECT_TRUE(w->searchActive);
        for (auto &b : _rows(w->books->columnList)) {
            if (b[7] == "LINUXDOC") EXPECT_EQ("-", b[1]); // not in the index's book list
            else EXPECT_EQ(expected.count(b[7]) ? expected[b[7]] : "0", b[1]) << b[7];
        }
    }
    // Clear Search drops the hit counts.
    SendMessageA(w->hwnd, WM_COMMAND, MAKEWPARAM(CMD_COLL_CLEAR, 0), 0);
    EXPECT_FALSE(w->searchActive);
    for (auto &b : _rows(w->books->columnList)) EXPECT_EQ("", b[1]);
    // A search for nothing that exists shows box 254 and leaves the hits empty.
    TwinBoxes boxes;
    search(w, "qqqzzzxxx");
    ASSERT_EQ(1u, boxes.boxes.size());
    EXPECT_FALSE(w->searchActive);
}

TEST_F(CollWin, ThreeSelectionChangesWithinTheTimerRefillTheBookListOnce)
{
    Bwin *w = open();
    ASSERT_NE(nullptr, w);
    ColRow *before = w->books->rowAt(0);
    TwinTrace trace(w->collections->hwnd);
    selectCollection(w, 1);
    selectCollection(w, 0);
    selectCollection(w, 1);
    EXPECT_EQ(0, w->collections->current); // nothing refilled yet
    EXPECT_EQ(before, w->books->rowAt(0));
    ASSERT_TRUE(TWINpumpUntil([&] { return w->collections->current == 1; }, 3000));
    TWINpumpFor(400);
    EXPECT_EQ(1, trace.count(WM_TIMER));
    EXPECT_EQ("Collection - Manuals", TWINtext(w->hwnd));
    auto books = _rows(w->books->columnList);
    ASSERT_EQ(1u, books.size());
    EXPECT_EQ("MANPAGE", books[0][0]);
}

TEST_F(CollWin, ViewMultipleListsHeadersWithTheirBooksAndRefineKeepsBooksWithHits)
{
    Bwin *w = open();
    ASSERT_NE(nullptr, w);
    // Both collections selected: View Multiple opens the multiple view.
    w->collections->columnList->setSel(1, 1);
    SendMessageA(w->collections->hwnd, WM_COMMAND, MAKEWPARAM(COLPANE_LIST_ID, LBN_SELCHANGE),
                 (LPARAM)w->collections->columnList->hwnd);
    EXPECT_TRUE(w->multipleEnabled);
    EXPECT_FALSE(IsWindowEnabled(w->books->columnList->hwnd));
    SendMessageA(w->hwnd, WM_COMMAND, MAKEWPARAM(CMD_COLL_MULTIPLE, 0), 0);
    ASSERT_EQ(2, ILISTcount(ctx->collectionWindows));
    Bwin *m = _window(ctx, 0);
    ASSERT_EQ(BWIN_MULTIPLE, m->viewMode);
    EXPECT_EQ("Multiple Collection View", TWINtext(m->hwnd));
    EXPECT_EQ(BWIN_MULTIPLE_WIDTH, m->width);
    auto rows = _rows(m->books->columnList);
    ASSERT_EQ(6u, rows.size());
    // Header (level 1) first, its books in title order, then the next collection.
    EXPECT_EQ("LinuxDoc", rows[0][0]);
    EXPECT_EQ("1", rows[0][8]);
    EXPECT_EQ("Example LinuxDoc Document", rows[1][0]);
    EXPECT_EQ("LinuxDoc-Tools User's Guide", rows[2][0]);
    EXPECT_EQ("LinuxDoc: Guide and Example", rows[3][0]);
    EXPECT_EQ("Manuals", rows[4][0]);
    EXPECT_EQ("1", rows[4][8]);
    EXPECT_EQ("MANPAGE", rows[5][0]);
    EXPECT_EQ("2", rows[5][8]);
    EXPECT_EQ(1, TWINlistSelection(m->books->columnList->hwnd));

    // Refine Search in the single view: the caret collection's books with hits.
    w->collections->restoreSelection();
    search(w, "sgml");
    ASSERT_TRUE(w->searchActive);
    int withHits = 0;
    for (auto &b : _rows(w->books->columnList)) withHits += b[1] != "" && b[1] != "0" && b[1] != "-";
    SendMessageA(w->hwnd, WM_COMMAND, MAKEWPARAM(CMD_COLL_REFINE, 0), 0);
    ASSERT_EQ(3, ILISTcount(ctx->collectionWindows));
    Bwin *r = _window(ctx, 0);
    auto refined = _rows(r->books->columnList);
    ASSERT_EQ((size_t)withHits + 1, refined.size());
    EXPECT_EQ("1", refined[0][8]);
    for (size_t i = 1; i < refined.size(); i++) EXPECT_NE("0", refined[i][1]);
    EXPECT_TRUE(r->searchActive);
    EXPECT_STREQ("sgml", r->query);
}

TEST_F(CollWin, EnterOpensTheBookAndAgainRaisesItWithBox2256)
{
    Bwin *w = open();
    ASSERT_NE(nullptr, w);
    TwinBoxes boxes;
    int32_t row = -1;
    auto rows = _rows(w->books->columnList);
    for (size_t i = 0; i < rows.size(); i++)
        if (rows[i][7] == "GUIDE") row = (int32_t)i;
    ASSERT_GE(row, 0);
    w->books->columnList->setCurSel(row);
    SendMessageA(w->books->hwnd, WM_CHARTOITEM, MAKEWPARAM('\r', row), (LPARAM)w->books->columnList->hwnd);
    _SXLBOOK *b = _SXLfindBook(ctx, linuxdoc.c_str(), "GUIDE");
    ASSERT_NE(nullptr, b);
    EXPECT_STREQ("LinuxDoc-Tools User's Guide", b->title);
    for (auto &x : boxes.boxes) EXPECT_EQ(std::string::npos, x.text.find("cannot")) << x.text;
    size_t before = boxes.boxes.size();
    // Asked again with its window hidden and a query in the Find field: the
    // window comes back and the query runs in the book's default view.
    _SXLVIEW *v = _SXLfindView(ctx, linuxdoc.c_str(), "GUIDE", _SXLmessage(ctx, SXL_MSG_VIEW_NAME), 1);
    ASSERT_TRUE(v && v->bookWindow);
    HWND bookWindow = v->bookWindow->window();
    ShowWindow(bookWindow, SW_HIDE);
    ASSERT_FALSE(IsWindowVisible(bookWindow));
    EXPECT_EQ(nullptr, v->query);
    search(w, "sgml");
    TWINpumpFor(200);
    rows = _rows(w->books->columnList);
    row = -1;
    for (size_t i = 0; i < rows.size(); i++)
        if (rows[i][7] == "GUIDE") row = (int32_t)i;
    ASSERT_GE(row, 0);
    w->books->columnList->setCurSel(row);
    w->books->columnList->setCaretIndex(row);
    SendMessageA(w->books->hwnd, WM_CHARTOITEM, MAKEWPARAM('\r', row), (LPARAM)w->books->columnList->hwnd);
    ASSERT_EQ(before + 1, boxes.boxes.size());
    EXPECT_NE(std::string::npos, boxes.boxes.back().text.find("GUIDE")) << boxes.boxes.back().text;
    EXPECT_EQ(b, _SXLfindBook(ctx, linuxdoc.c_str(), "GUIDE"));
    EXPECT_TRUE(IsWindowVisible(bookWindow));
    ASSERT_NE(nullptr, v->query);
    EXPECT_NE(nullptr, v->query->hits);
}

TEST_F(CollWin, ExitAsksWithBox311UnlessConfirmExitIsSet)
{
    Bwin *w = open();
    ASSERT_NE(nullptr, w);
    HWND frame = ctx->mainFrame->window();
    {
        TwinBoxes boxes({IDNO});
        SendMessageA(frame, WM_CLOSE, 0, 0);
        ASSERT_EQ(1u, boxes.boxes.size());
        EXPECT_EQ("Do you want to exit the reader?", boxes.boxes[0].text);
        EXPECT_EQ(0, quits);
    }
    {
        TwinBoxes boxes({IDYES});
        SendMessageA(frame, WM_COMMAND, MAKEWPARAM(CMD_EXIT, 0), 0); // File, Exit
        ASSERT_EQ(1u, boxes.boxes.size());
        EXPECT_EQ(1, quits);
    }
    // Set as the Preferences dialog sets it: in the main frame's settings store.
    _SXLsetPreference(ctx, "opt_noconfirm", 1);
    ASSERT_EQ(1, _SXLpreference(ctx, "opt_noconfirm"));
    {
        TwinBoxes boxes;
        SendMessageA(frame, WM_CLOSE, 0, 0);
        EXPECT_TRUE(boxes.boxes.empty());
        EXPECT_EQ(2, quits);
    }
    // Close on the collection window goes to its closer: the window leaves the list.
    SendMessageA(w->hwnd, WM_COMMAND, MAKEWPARAM(CMD_CLOSE, 0), 0);
    EXPECT_EQ(0, ILISTcount(ctx->collectionWindows));
    EXPECT_EQ(3, SXLMAPMAINWINDOW(ctx));
}

TEST_F(CollWin, CommandsNotTakenAndASecondMainWindowMakesNothing)
{
    Bwin *w = open();
    ASSERT_NE(nullptr, w);
    EXPECT_EQ(BWIN_NOT_TAKEN, SendMessageA(w->hwnd, WM_COMMAND, MAKEWPARAM(164, 0), 0));
    int other = 0;
    EXPECT_EQ(0, SXLCREATEMAINWINDOW(ctx, nullptr, nullptr, option.c_str(), _quit, (intptr_t)&other));
    EXPECT_EQ(1, ILISTcount(ctx->collectionWindows));
    EXPECT_EQ((intptr_t)&other, ctx->callbacks[SXL_SLOT_QUIT].data);
    // The frame's File, Open, Collection makes a second window, shown.
    SendMessageA(ctx->mainFrame->window(), WM_COMMAND, MAKEWPARAM(CMD_OPEN_COLLECTION, 0), 0);
    EXPECT_EQ(2, ILISTcount(ctx->collectionWindows));
    EXPECT_TRUE(IsWindowVisible(_window(ctx, 0)->hwnd));
    SxlGuiRecord *g = SXLINQGUI(ctx);
    ASSERT_NE(nullptr, g);
    EXPECT_EQ(ctx->mainFrame->window(), g->window);
    EXPECT_EQ(0, SXLUNMAPMAINWINDOW(ctx));
    EXPECT_FALSE(IsWindowVisible(_window(ctx, 0)->hwnd));
    // Typing a letter while the panel is hidden does nothing.
    SendMessageA(w->hwnd, WM_COMMAND, MAKEWPARAM(CMD_COLL_PANEL, 0), 0);
    EXPECT_FALSE(w->panelVisible);
    SendMessageA(w->hwnd, WM_CHAR, 'a', 0);
    EXPECT_STREQ("", w->panel->getText());
    SendMessageA(w->hwnd, WM_COMMAND, MAKEWPARAM(CMD_COLL_PANEL, 0), 0);
    SendMessageA(w->hwnd, WM_CHAR, 'a', 0);
    EXPECT_STREQ("a", w->panel->getText());
}

class CollWinJournal : public CollWin {
protected:
    void SetUp() override
    {
        flags = SXL_JOURNAL_MODE;
        CollWin::SetUp();
    }
};

// In journal mode the API makes no collection window: the one there is the
// frame's own first window (its File, Open, Collection at start-up).
TEST_F(CollWinJournal, OnlyTheFrameMakesACollectionWindowAndMapReturns3WithoutOne)
{
    EXPECT_EQ(0, SXLCREATEMAINWINDOW(ctx, nullptr, nullptr, option.c_str(), _quit, (intptr_t)&quits));
    ASSERT_NE(nullptr, ctx->mainFrame);
    ASSERT_EQ(1, ILISTcount(ctx->collectionWindows));
    Bwin *w = _window(ctx);
    EXPECT_EQ(0, SXLCREATEMAINWINDOW(ctx, nullptr, nullptr, option.c_str(), _quit, (intptr_t)&quits));
    EXPECT_EQ(1, ILISTcount(ctx->collectionWindows));
    EXPECT_EQ(0, SXLMAPMAINWINDOW(ctx));
    EXPECT_TRUE(IsWindowVisible(ctx->mainFrame->window()));
    EXPECT_TRUE(IsWindowVisible(w->hwnd));
    SendMessageA(w->hwnd, WM_COMMAND, MAKEWPARAM(CMD_CLOSE, 0), 0);
    EXPECT_EQ(0, ILISTcount(ctx->collectionWindows));
    EXPECT_EQ(3, SXLMAPMAINWINDOW(ctx));
    // Journal mode still makes none.
    EXPECT_EQ(0, SXLCREATEMAINWINDOW(ctx, nullptr, nullptr, option.c_str(), _quit, (intptr_t)&quits));
    EXPECT_EQ(0, ILISTcount(ctx->collectionWindows));
}

} // namespace

// ---- Preferences, searches, the error log, notices and a book kept elsewhere, by real input

namespace {

void Play(TwinInput &in)
{
    in.start();
    in.join();
}

POINT Middle(const RECT &r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// Makes the collection window the active child of the foreground frame.
void Bring(Bwin *w)
{
    SetForegroundWindow(w->mainFrame()->hwnd);
    w->activate();
    TWINpumpUntil([&] { return w->mainFrame()->activeChild() == w; });
    TWINpumpFor(50);
}

// Clicks into the panel's field, types the word and Enter.
void TypeSearch(SSliver *panel, const char *word)
{
    TwinInput in;
    in.clickOn(panel->edit).wait(50).typeText(word).key(VK_RETURN);
    Play(in);
}

// Clicks the row of a list box and presses Enter on it.
void OpenRow(HWND list, int32_t row)
{
    RECT r;
    ASSERT_NE(LB_ERR, SendMessageA(list, LB_GETITEMRECT, (WPARAM)row, (LPARAM)&r));
    MapWindowPoints(list, HWND_DESKTOP, (POINT *)&r, 2);
    POINT c = Middle(r);
    TwinInput in;
    in.click(c.x, c.y).wait(100).key(VK_RETURN);
    Play(in);
}

int32_t RowOf(CtlColList *list, const char *bookName)
{
    auto rows = _rows(list);
    for (size_t i = 0; i < rows.size(); i++)
        if (rows[i][7] == bookName) return (int32_t)i;
    return -1;
}

} // namespace

// Collection Window in Preferences, by real input: Horizontal, Thin and the
// panel not initially visible. The open window lays its lists out stacked
// with the thin bar at once; a window made afterwards has no panel shown.
TEST_F(CollWin, PreferencesGiveTheLayoutOfCollectionWindows)
{
    Bwin *w = open();
    ASSERT_NE(nullptr, w);
    Bring(w);
    HWND frame = ctx->mainFrame->window();
    RECT a = TWINrectIn(w->collections->hwnd, w->hwnd), b = TWINrectIn(w->books->hwnd, w->hwnd);
    ASSERT_LE(a.right, b.left); // side by side
    int32_t thickGap = b.left - a.right;
    TwinInput in;
    // The page puts the focus on the orientation's radio buttons.
    in.chooseMenu(frame, 0, 110) // File, Preferences
        .clickListRow("Sorvanix Preferences", 101, 2)
        .wait(500)
        .key(VK_DOWN).wait(100)  // Horizontal
        .key(VK_TAB).wait(100)
        .key(VK_UP).wait(100)    // Thin
        .key(VK_TAB).wait(100)
        .key(VK_SPACE).wait(100) // Initially visible: off
        .clickControl("Sorvanix Preferences", IDOK);
    Play(in);
    ASSERT_TRUE(TWINpumpUntil([&] {
        a = TWINrectIn(w->collections->hwnd, w->hwnd), b = TWINrectIn(w->books->hwnd, w->hwnd);
        return a.bottom <= b.top;
    }, 3000)) << "the lists are not stacked";
    EXPECT_LT(b.top - a.bottom, thickGap) << "the bar is not thinner";
    EXPECT_TRUE(w->panelVisible); // the open window keeps its panel
    TwinInput another;
    another.chooseMenu(frame, 6, 260); // Window, New Window
    Play(another);
    ASSERT_TRUE(TWINpumpUntil([&] { return ILISTcount(ctx->collectionWindows) == 2; }));
    Bwin *n = _window(ctx, 0);
    ASSERT_NE(w, n);
    EXPECT_FALSE(n->panelVisible);
    ASSERT_NE(nullptr, n->panel);
    EXPECT_FALSE(IsWindowVisible(n->panel->hwnd));
    RECT na = TWINrectIn(n->collections->hwnd, n->hwnd), nb = TWINrectIn(n->books->hwnd, n->hwnd);
    EXPECT_LE(na.bottom, nb.top);
}

// A book opened after a collection search shows the query in its Find
// field (it ran there), and a progress notice is up while it opens.
TEST_F(CollWin, ABookOpenedAfterASearchShowsTheQueryAndTheNoticeWhileItOpens)
{
    Bwin *w = open();
    ASSERT_NE(nullptr, w);
    Bring(w);
    TypeSearch(w->panel, "sgml");
    ASSERT_TRUE(TWINpumpUntil([&] { return w->searchActive; }));
    int32_t row = RowOf(w->books->columnList, "GUIDE");
    ASSERT_GE(row, 0);
    static std::vector<std::string> seen; // notices and windows made, in order
    static std::vector<HWND> notices;
    seen.clear();
    notices.clear();
    HHOOK hook = SetWindowsHookExA(
        WH_CBT,
        [](int code, WPARAM wp, LPARAM lp) -> LRESULT {
            if (code == HCBT_CREATEWND) {
                CREATESTRUCTA *cs = ((CBT_CREATEWNDA *)lp)->lpcs;
                std::string cls = HIWORD((uintptr_t)cs->lpszClass) ? cs->lpszClass : "";
                bool inNotice = std::find(notices.begin(), notices.end(), cs->hwndParent) != notices.end();
                if (cls == "SvnixNotice") notices.push_back((HWND)wp), seen.push_back("notice");
                else if (inNotice) seen.push_back(std::string("text:") + (cs->lpszName ? cs->lpszName : ""));
                else if (cls.rfind("fulltext", 0) == 0 && seen.size() == 2) seen.push_back("book"); // the book window
            } else if (code == HCBT_DESTROYWND && std::find(notices.begin(), notices.end(), (HWND)wp) != notices.end()) {
                seen.push_back("gone");
            }
            return CallNextHookEx(nullptr, code, wp, lp);
        },
        nullptr, GetCurrentThreadId());
    OpenRow(w->books->columnList->hwnd, row);
    _SXLBOOK *b = nullptr;
    ASSERT_TRUE(TWINpumpUntil([&] { return (b = _SXLfindBook(ctx, linuxdoc.c_str(), "GUIDE")) != nullptr; }));
    _SXLVIEW *v = _SXLfindView(ctx, linuxdoc.c_str(), "GUIDE", _SXLmessage(ctx, SXL_MSG_VIEW_NAME), 1);
    ASSERT_TRUE(v && v->bookWindow);
    Ftwin *bookWindow = dynamic_cast<Ftwin *>(Pwin::fromHwnd(v->bookWindow->window()));
    SSliver *strip = bookWindow && bookWindow->panel ? dynamic_cast<SSliver *>(bookWindow->panel->pane()) : nullptr;
    ASSERT_NE(nullptr, strip);
    EXPECT_STREQ("sgml", strip->getText());
    ASSERT_NE(nullptr, v->query);
    EXPECT_NE(nullptr, v->query->hits);
    _SXLcloseBookWithNotice(b, true);
    UnhookWindowsHookEx(hook);
    std::vector<std::string> want = {"notice", "text:Opening the book...", "book", "gone",
                                     "notice", "text:Closing the book...", "gone"};
    EXPECT_EQ(want, seen);
}

// The error log of the run in its window: the reports so far, each new one
// at the end; read-only; closed with Ctrl+F4 it is gone.
TEST_F(CollWin, TheErrorLogWindowShowsTheReportsOfTheRun)
{
    Bwin *w = open();
    ASSERT_NE(nullptr, w);
    ERRreport(ctx->err, SXL_BOX_NO_BOOK, "FIRSTBOOK");
    ASSERT_EQ(0, SXLSHOWERRORWINDOW(ctx));
    ASSERT_NE(nullptr, ctx->errorLogWindow);
    HWND log = FindWindowExA(ctx->mainFrame->mdiFrame()->client, nullptr, "log", nullptr);
    ASSERT_NE(nullptr, log);
    EXPECT_TRUE(IsWindowVisible(log));
    EXPECT_EQ("Error Log", TWINtext(log));
    HWND edit = GetDlgItem(log, 6);
    ASSERT_NE(nullptr, edit);
    EXPECT_NE(std::string::npos, TWINtext(edit).find("FIRSTBOOK")) << TWINtext(edit);
    ERRreport(ctx->err, SXL_BOX_NO_BOOK, "SECONDBOOK");
    std::string text = TWINtext(edit);
    size_t second = text.find("SECONDBOOK");
    ASSERT_NE(std::string::npos, second) << text;
    EXPECT_GT(second, text.find("FIRSTBOOK"));
    EXPECT_EQ('\n', text.back());
    // Typing changes nothing; File, Close closes it.
    SetForegroundWindow(ctx->mainFrame->window());
    POINT c = Middle(TWINrectIn(edit, nullptr));
    TwinInput typing;
    typing.click(c.x, c.y).key('Z').key('Z').wait(200);
    Play(typing);
    EXPECT_EQ(text, TWINtext(edit));
    TwinInput in;
    in.chooseMenu(ctx->mainFrame->window(), 0, 104); // File, Close
    Play(in);
    EXPECT_TRUE(TWINpumpUntil([&] { return ctx->errorLogWindow == nullptr; }, 3000));
    EXPECT_FALSE(IsWindow(log));
    // Shown again, it reads the file: both reports.
    ASSERT_EQ(0, SXLSHOWERRORWINDOW(ctx));
    log = FindWindowExA(ctx->mainFrame->mdiFrame()->client, nullptr, "log", nullptr);
    ASSERT_NE(nullptr, log);
    text = TWINtext(GetDlgItem(log, 6));
    EXPECT_NE(std::string::npos, text.find("SECONDBOOK")) << text;
}

// While a collection search runs the bar takes only its Clear Search button
// and holds the mouse; both end with the search.
TEST_F(CollWin, WhileASearchRunsTheBarTakesOnlyClearSearch)
{
    Bwin *w = open();
    ASSERT_NE(nullptr, w);
    Bring(w);
    ButtonBar *bar = dynamic_cast<ButtonBar *>(ctx->mainFrame->mdiFrame()->bar);
    ASSERT_NE(nullptr, bar);
    static Bwin *searching;
    static int only;
    static bool captured;
    searching = w;
    only = -2;
    captured = false;
    // Read from the first message the window sends itself while the search
    // runs (the book list is filled with the hits then): a sample that does
    // not hang on how long the search takes.
    HHOOK hook = SetWindowsHookExA(
        WH_CALLWNDPROC,
        [](int code, WPARAM wp, LPARAM lp) -> LRESULT {
            if (code >= 0 && only == -2 && searching->searching) {
                ButtonBar *b = dynamic_cast<ButtonBar *>(searching->mainFrame()->bar);
                only = b ? b->onlyCommand : -3;
                captured = b && GetCapture() == b->hwnd;
            }
            return CallNextHookEx(nullptr, code, wp, lp);
        },
        nullptr, GetCurrentThreadId());
    ASSERT_NE(nullptr, hook);
    TypeSearch(w->panel, "sgml");
    bool ended = TWINpumpUntil([&] { return w->searchActive; });
    UnhookWindowsHookEx(hook);
    ASSERT_TRUE(ended);
    EXPECT_EQ(CMD_COLL_CLEAR, only) << "not seen during the search";
    EXPECT_TRUE(captured);
    EXPECT_EQ(-1, bar->onlyCommand);
}

namespace {

// A collection "Shared" whose BOOKLIST.TXT lists the book MANPAGE kept in a
// database of its own ("Books0", without a library index) beside Manuals'
// library index, which lists MANPAGE: the book belongs to Shared.
struct SharedCollection {
    std::string dir, database;
    bool make(const std::string &scratch, const std::string &manuals)
    {
        namespace fs = std::filesystem;
        std::error_code ec;
        dir = TESTjoin(scratch, "Shared");
        database = TESTjoin(scratch, "Books0");
        fs::remove_all(dir, ec);
        fs::remove_all(database, ec);
        fs::create_directories(TESTjoin(database, "BOOKS"), ec);
        fs::create_directories(dir, ec);
        fs::copy(TESTjoin(TESTjoin(manuals, "BOOKS"), "MANPAGE"), TESTjoin(TESTjoin(database, "BOOKS"), "MANPAGE"),
                 fs::copy_options::recursive, ec);
        if (ec) return false;
        fs::copy(TESTjoin(manuals, "LIBIDX"), TESTjoin(dir, "LIBIDX"), fs::copy_options::recursive, ec);
        if (ec) return false;
        return TESTwriteFile(TESTjoin(dir, "BOOKLIST.TXT"), "<COLLECTION>\n<BOOK name=MANPAGE alias=\"Manual Page\" database=\"" +
                                                                database + "\">\n</COLLECTION>\n");
    }
};

struct OpenRequest {
    std::string database, name, query;
} _opened;
intptr_t _recordOpen(_SXLCONTEXT *, intptr_t, intptr_t database, intptr_t name, intptr_t, intptr_t query)
{
    _opened = {(const char *)database, (const char *)name, query ? (const char *)query : ""};
    return 0;
}

// Selects the first two collections with real input (a click, Shift and
// Down) and chooses View Multiple, with book requests recorded; the new
// window in the multiple view, or NULL when none came.
Bwin *ViewFirstTwoMultiple(_SXLCONTEXT *ctx, Bwin *w)
{
    Bring(w);
    SXLADDAPPLICATIONCALLBACK(ctx, SXL_SLOT_OPEN_BOOK, _recordOpen, 0);
    RECT r0;
    if (SendMessageA(w->collections->columnList->hwnd, LB_GETITEMRECT, 0, (LPARAM)&r0) == LB_ERR) return nullptr;
    MapWindowPoints(w->collections->columnList->hwnd, HWND_DESKTOP, (POINT *)&r0, 2);
    POINT first = Middle(r0);
    TwinInput select;
    select.click(first.x, first.y).wait(100).keyDown(VK_SHIFT).key(VK_DOWN).keyUp(VK_SHIFT).wait(100);
    select.chooseMenu(ctx->mainFrame->window(), 3, CMD_COLL_MULTIPLE); // Collection, View Multiple
    Play(select);
    if (!TWINpumpUntil([&] { return ILISTcount(ctx->collectionWindows) == 2; }, 3000)) return nullptr;
    Bwin *m = _window(ctx, 0);
    return m && m->viewMode == BWIN_MULTIPLE ? m : nullptr;
}

} // namespace

// In the multiple view a book of a collection whose database lies elsewhere
// stays under its collection's header, takes that collection's hit count,
// and opens from its own database.
TEST_F(CollWin, ABookKeptInItsOwnDatabaseStaysWithItsCollection)
{
    TwinBoxes boxes;
    SharedCollection shared;
    ASSERT_TRUE(shared.make(dir, manuals));
    option = "LinuxDoc=" + linuxdoc + ";Shared=" + shared.dir;
    Bwin *w = open();
    ASSERT_NE(nullptr, w);
    Bwin *m = ViewFirstTwoMultiple(ctx, w);
    ASSERT_NE(nullptr, m);
    auto rows = _rows(m->books->columnList);
    ASSERT_EQ(6u, rows.size());
    EXPECT_EQ("LinuxDoc", rows[0][0]);
    EXPECT_EQ("Shared", rows[4][0]);
    EXPECT_EQ("1", rows[4][8]);
    EXPECT_EQ("Manual Page", rows[5][0]);
    EXPECT_EQ(shared.database, rows[5][6]); // opened from its own database
    // A word of MANPAGE: its count is that of Shared's index.
    std::string word;
    std::map<std::string, std::string> expected;
    for (const char *q : {"manual", "page", "option", "file", "the"}) {
        expected = ARUNbookqueryCounts(shared.dir + "\\LIBIDX", q);
        if (expected.count("MANPAGE") && expected["MANPAGE"] != "0") {
            word = q;
            break;
        }
    }
    ASSERT_FALSE(word.empty()) << "bookquery found no word of MANPAGE";
    Bring(m);
    TypeSearch(m->panel, word.c_str());
    ASSERT_TRUE(TWINpumpUntil([&] { return m->searchActive; }, 3000));
    rows = _rows(m->books->columnList);
    int32_t at = RowOf(m->books->columnList, "MANPAGE");
    ASSERT_GT(at, 0);
    EXPECT_EQ("Shared", rows[(size_t)at - 1][0]);
    EXPECT_EQ(expected["MANPAGE"], rows[(size_t)at][1]);
    // Opened from the list, the book comes from its own database with the query.
    _opened = {};
    OpenRow(m->books->columnList->hwnd, at);
    ASSERT_TRUE(TWINpumpUntil([&] { return !_opened.name.empty(); }));
    EXPECT_EQ("MANPAGE", _opened.name);
    EXPECT_EQ(shared.database, _opened.database);
    EXPECT_EQ(word, _opened.query);
    for (auto &b : boxes.boxes) ADD_FAILURE() << "box: " << b.text;
}

// A search inside an element, typed in the panel of the multiple view, counts
// the hits of a book kept in its own database as its own index finds them
// (bookquery on the book), and the book opens with its collection's query.
TEST_F(CollWin, ASearchInsideAnElementCountsABookKeptInItsOwnDatabase)
{
    TwinBoxes boxes;
    SharedCollection shared;
    ASSERT_TRUE(shared.make(dir, manuals));
    // Shared's own library index over the book in Books0, which widens a
    // search inside an element of the collection to two elements of the book.
    std::string lib = TESTjoin(shared.dir, "LIBIDX");
    std::error_code ec;
    std::filesystem::remove_all(lib, ec);
    const char *dbs[] = {shared.database.c_str()}, *books[] = {"MANPAGE"}, *names[] = {"REFSECT1#REFSECT2"};
    ASSERT_TRUE(LIBIDXWbuild(lib.c_str(), 1, dbs, books, names));
    option = "Shared=" + shared.dir + ";Manuals=" + manuals;
    Bwin *w = open();
    ASSERT_NE(nullptr, w);
    Bwin *m = ViewFirstTwoMultiple(ctx, w);
    ASSERT_NE(nullptr, m);
    const char *query = "option", *inside = "REFSECT1";
    std::string said = ARUNoutput("\"" + TESTbinaryPath("tools/bookquery/bookquery.exe") + "\" \"" + shared.database +
                                  "\\BOOKS\\MANPAGE\" \"" + query + " inside <" + inside + ">\"");
    unsigned hits = 0;
    size_t at = said.rfind(" hits");
    ASSERT_NE(std::string::npos, at) << said;
    size_t from = said.find_last_of("\n", at);
    ASSERT_EQ(1, sscanf(said.c_str() + (from == std::string::npos ? 0 : from + 1), "%u", &hits)) << said;
    ASSERT_GT(hits, 0u) << "bookquery found no hit in MANPAGE";
    // "Inside:" chosen by keys in its drop-down list, then the query typed.
    Bring(m);
    LRESULT item = SendMessageA(m->panel->choice, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)inside);
    ASSERT_GT(item, 0);
    TwinInput pick;
    pick.clickOn(m->panel->choice).wait(100).key(VK_HOME);
    for (LRESULT i = 0; i < item; i++) pick.key(VK_DOWN);
    pick.key(VK_RETURN).wait(100);
    Play(pick);
    ASSERT_TRUE(TWINpumpUntil([&] { return SendMessageA(m->panel->choice, CB_GETCURSEL, 0, 0) == item; }));
    TypeSearch(m->panel, query);
    ASSERT_TRUE(TWINpumpUntil([&] { return m->searchActive; }, 3000));
    auto rows = _rows(m->books->columnList);
    size_t row = 0;
    while (row < rows.size() && rows[row][6] != shared.database) row++;
    ASSERT_LT(row, rows.size()) << "no row of Shared's MANPAGE";
    ASSERT_GT(row, 0u);
    EXPECT_EQ("Shared", rows[row - 1][0]);
    EXPECT_EQ(std::to_string(hits), rows[row][1]);
    // Opened with Enter, the book gets the query widened by Shared's index.
    _opened = {};
    OpenRow(m->books->columnList->hwnd, (int32_t)row);
    ASSERT_TRUE(TWINpumpUntil([&] { return !_opened.name.empty(); }));
    EXPECT_EQ(shared.database, _opened.database);
    EXPECT_EQ(std::string(query) + " inside (<REFSECT1> or <REFSECT2>)", _opened.query);
    for (auto &b : boxes.boxes) ADD_FAILURE() << "box: " << b.text;
}

// Edit, Paste types the clipboard's text into the panel, read through the
// one bounded clipboard reader of the windows.
TEST_F(CollWin, PasteFromTheEditMenuTypesTheClipboardTextIntoThePanel)
{
    Bwin *w = open();
    ASSERT_NE(nullptr, w);
    Bring(w);
    const char text[] = "sgml tools";
    ASSERT_TRUE(OpenClipboard(w->hwnd));
    EmptyClipboard();
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, sizeof text);
    ASSERT_NE(nullptr, h);
    memcpy(GlobalLock(h), text, sizeof text);
    GlobalUnlock(h);
    SetClipboardData(CF_TEXT, h);
    CloseClipboard();
    TwinInput in;
    in.chooseMenu(ctx->mainFrame->window(), 1, CMD_PASTE); // Edit, Paste
    Play(in);
    ASSERT_TRUE(TWINpumpUntil([&] { return w->panel->getText()[0] != '\0'; }, 3000));
    EXPECT_STREQ(text, w->panel->getText());
    EXPECT_EQ(w->panel->edit, GetFocus());
}
