// Views of the SXL interface in-process, over panes that record what the API
// asks of them: the book-window flags and name, the size hook, the view
// table with two views of one key, the book closed with its last view, a
// destroy from inside the destroy callback, the scroll bounds, re-rooting and
// re-styling a view and its TOC pane, and the annotation-kind items.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "api/sxl.h"
#include "api/sxlctx.h"
#include "api/sxlexref.h"
#include "api/sxlgoback.h"
#include "api/sxlgraphic.h"
#include "api/sxlhist.h"
#include "api/sxllaunch.h"
#include "api/sxlquery.h"
#include "api/sxltocview.h"
#include "api/sxlviewcmd.h"
#include "api/sxlview.h"
#include "app/bookwin/ftwincore.h"
#include "bookstore/etnav.h"
#include "bookstore/hist.h"
#include "bookstore/idxw.h"
#include "bookstore/vdoc.h"
#include "core/hash.h"
#include "core/ilist.h"
#include "core/os.h"
#include "style/sty.h"
#include "tests/bookstore/booktest.h"
#include "tests/support/testenv.h"
#include "tests/api/viewbook.h"

namespace {

struct Record {
    std::vector<Eid> scrolls;
    int resets = 0;
    bool refuseReset = false;
    bool refuseBook = false;
    StyleSheet *tocSheetAtReset = nullptr;
    std::string title;
    std::vector<std::string> kinds;
    int destroyed = 0;
    std::vector<std::string> boxes;
    std::vector<bool> goBack;                   // enableGoBack calls
    std::vector<std::pair<int, bool>> kindItems; // enableAnnotationKind calls
    int copy = -1;                              // the last enableCopy
    std::vector<std::string> choices[3];        // style choices: text, TOC, print
};

class FakeText : public NullTextPane {
public:
    explicit FakeText(Record *r) : rec(r) {}
    Record *rec;
    bool setBook(EtBook *, Eid, StyleSheet *, _SXLVIEW *) override { return !rec->refuseBook; }
    bool reset(Eid, StyleSheet *, bool) override { return ++rec->resets, !rec->refuseReset; }
    void scrollTo(Eid e, bool, bool) override { rec->scrolls.push_back(e); }
};

class FakeToc : public NullTocPane {
public:
    explicit FakeToc(Record *r) : rec(r) {}
    Record *rec;
    StyleSheet *sheet = nullptr;
    bool setBook(EtBook *, Eid, const char *, StyleSheet *s, _SXLVIEW *) override { return sheet = s, true; }
    int reset(EtBook *, Eid, const char *, StyleSheet *s) override
    {
        rec->tocSheetAtReset = sheet;
        if (rec->refuseReset) return -1;
        if (s) sheet = s;
        return 0;
    }
};

// Labels the kinds as the book window does.
class FakeWindow : public NullBookWindow {
public:
    explicit FakeWindow(Record *r) : rec(r) {}
    ~FakeWindow() override { rec->destroyed++; }
    Record *rec;
    FtwKinds table = {};
    void enableCopy(bool flag) override { rec->copy = flag; }
    void enableGoBack(bool flag) override { rec->goBack.push_back(flag); }
    void addAnnotationKind(int16_t code, const char *text, intptr_t data) override
    {
        const char *label = FTWkindLabel(&table, code, data, text, "End Hyperlink");
        if (label && FTWkindAdd(&table, code, data) >= 0) rec->kinds.push_back(label);
    }
    void enableAnnotationKind(int kind, bool flag) override { rec->kindItems.push_back({kind, flag}); }
    void setTitle(const char *t) override { rec->title = t; }
    void errorMessage(const char *text) override { rec->boxes.push_back(text); }
    void setStyleChoices(int list, Ilist *names) override { _keep(list, names); }
    void setPrintStyleChoices(Ilist *names) override { _keep(2, names); }

private:
    void _keep(int list, Ilist *names)
    {
        rec->choices[list].clear();
        if (!names) return;
        const char *name;
        ILISTcursorSet(names, 1);
        while (ILISTcursorNext(names, &name, nullptr)) rec->choices[list].push_back(name);
    }
};

const char *const SHEET = "<sheet>\n<style name=P><font-size>12</font-size></style>\n</sheet>\n";

int _slot0Calls = 0;
intptr_t _destroyAgain(_SXLVIEW *view, intptr_t, intptr_t, intptr_t, intptr_t)
{
    _slot0Calls++;
    SXLDESTROYVIEW(view); // absorbed: the view is being destroyed
    return 0;
}
int _sizeCalls = 0;
intptr_t _sized(_SXLVIEW *, intptr_t data, intptr_t, intptr_t, intptr_t)
{
    _sizeCalls += (int)data;
    return 0;
}

class SxlViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ViewBook made;
        made.open("sxlview", "<R><S><P>x</><P>y</></><S><P>z</></></>", SHEET);
        dir = made.dir, db = made.db, ctx = made.ctx, book = made.book;
        ASSERT_NE(nullptr, book);
    }
    void TearDown() override { SXLDESTROYCONTEXT(ctx); }
    _SXLVIEW *make(const char *name, Eid root = 1, int32_t flags = 0, bool toc = false, SxlViewCallback cb = nullptr)
    {
        return _SXLbuildView(book, new FakeWindow(&rec), new FakeText(&rec), toc ? new FakeToc(&rec) : nullptr, name,
                             root, cb, 0, flags);
    }
    _SXLVIEW *find(const char *name, Eid root = 1) { return SXLGETVIEW(ctx, db.c_str(), "b", name, root); }
    std::string dir, db;
    _SXLCONTEXT *ctx = nullptr;
    _SXLBOOK *book = nullptr;
    Record rec;
};

TEST(SxlViewWindow, FlagsAndNameFollowTheViewFlags)
{
    struct {
        int32_t flags;
        bool index;
        int32_t orientation;
        int windowFlags;
        const char *name;
    } cases[] = {
        {0x69, true, 2, 3, "fulltext_v"}, {0x69, false, 2, 1, "fulltext_v"}, {0x29, true, 0, 3, "fulltext_h"},
        {0x49, true, 2, 2, "fulltext"},   {0x49, false, 2, 0, "fulltext"},   {0x09, true, 1, 0, "fulltext"},
        {0x20, false, -1, 1, "fulltext_h"},
    };
    for (const auto &c : cases) {
        char name[64];
        EXPECT_EQ(c.windowFlags, _SXLbookWindowFlags(c.flags, c.index)) << std::hex << c.flags;
        EXPECT_STREQ(c.name, _SXLbookWindowName(name, sizeof name, "fulltext", c.flags, c.orientation));
    }
}

TEST_F(SxlViewTest, SizeHookWritesPointsAndCallsSlotTwo)
{
    _SXLVIEW *v = make("fulltext");
    ASSERT_NE(nullptr, v);
    _sizeCalls = 0;
    ASSERT_EQ(0, SXLADDVIEWCALLBACK(v, 2, _sized, 1));
    _SXLviewSized(v, 350, 100, 1.5);
    EXPECT_STREQ("233", (const char *)HASHget(v->variables, "hsize"));
    EXPECT_STREQ("66", (const char *)HASHget(v->variables, "vsize"));
    EXPECT_EQ(1, _sizeCalls);
    EXPECT_STREQ("1", (const char *)HASHget(v->variables, "root"));
    EXPECT_STREQ("b", (const char *)HASHget(v->variables, "book_name"));
    EXPECT_EQ(-1, SXLADDVIEWCALLBACK(v, 3, _sized, 1));
    EXPECT_EQ(-1, SXLADDVIEWCALLBACK(v, -1, _sized, 1));
    EXPECT_EQ(-1, SXLADDVIEWCALLBACK(nullptr, 0, _sized, 1));
}

TEST_F(SxlViewTest, TwoViewsOfOneKeyAreBothFindable)
{
    _SXLVIEW *a = make("fulltext");
    _SXLVIEW *b = make("fulltext");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(b, find("fulltext"));
    SXLDESTROYVIEW(b);
    EXPECT_EQ(a, find("fulltext"));
    _SXLVIEW *c = make("fulltext");
    EXPECT_EQ(c, find("fulltext"));
    SXLDESTROYVIEW(a);
    EXPECT_EQ(c, find("fulltext"));
    SXLDESTROYVIEW(c);
    EXPECT_EQ(nullptr, find("fulltext"));
    EXPECT_EQ(3, rec.destroyed);
}

TEST_F(SxlViewTest, CloseFlagClosesTheBookOnlyWithItsLastView)
{
    _SXLVIEW *a = make("fulltext", 1, SXL_VIEW_CLOSES_BOOK);
    _SXLVIEW *b = make("other", 1, SXL_VIEW_CLOSES_BOOK);
    ASSERT_TRUE(a && b);
    SXLDESTROYVIEW(a);
    EXPECT_EQ(book, SXLGETBOOK(ctx, db.c_str(), "b"));
    SXLDESTROYVIEW(b);
    EXPECT_EQ(nullptr, SXLGETBOOK(ctx, db.c_str(), "b"));
}

TEST_F(SxlViewTest, ViewsWithoutTheFlagLeaveTheBookAndDieWithIt)
{
    _SXLVIEW *a = make("fulltext");
    ASSERT_NE(nullptr, a);
    SXLDESTROYVIEW(a);
    EXPECT_EQ(book, SXLGETBOOK(ctx, db.c_str(), "b"));
    ASSERT_NE(nullptr, make("fulltext", 1, 0, true));
    SXLDESTROYBOOK(book); // destroys the view with its panes (the sanitizer sees any leak)
    EXPECT_EQ(2, rec.destroyed);
}

TEST_F(SxlViewTest, DestroyFromTheDestroyCallbackReturnsAtOnce)
{
    _slot0Calls = 0;
    _SXLVIEW *v = make("fulltext", 1, 0, false, _destroyAgain);
    ASSERT_NE(nullptr, v);
    SXLDESTROYVIEW(v);
    EXPECT_EQ(1, _slot0Calls);
    EXPECT_EQ(1, rec.destroyed);
}

TEST_F(SxlViewTest, MissingStylesheetOrRefusedBookMakesNoView)
{
    EXPECT_EQ(nullptr, make("absent"));
    EXPECT_EQ(10, SXLGETERROR(ctx));
    rec.refuseBook = true;
    EXPECT_EQ(nullptr, make("fulltext"));
    EXPECT_EQ(9, SXLGETERROR(ctx));
    EXPECT_EQ(nullptr, find("fulltext"));
    EXPECT_EQ(2, rec.destroyed);
}

TEST_F(SxlViewTest, ScrollStaysInsideTheRootSubtree)
{
    EtBook *et = book->book;
    Eid section = ETfirstChild(et, 1);
    _SXLVIEW *v = make("fulltext", section);
    ASSERT_NE(nullptr, v);
    Eid last = ETlastDescendant(et, section);
    EXPECT_EQ(0, SXLSCROLLVIEW(v, section, 1));
    EXPECT_EQ(0, SXLSCROLLVIEW(v, last, 1));
    EXPECT_EQ(9, SXLSCROLLVIEW(v, last + 1, 1));
    EXPECT_EQ(9, SXLSCROLLVIEW(v, section - 1, 1));
    EXPECT_EQ((std::vector<Eid>{section, last}), rec.scrolls);
}

TEST_F(SxlViewTest, ResetWithAnotherSheetRenamesAndRetitles)
{
    _SXLVIEW *v = make("fulltext");
    ASSERT_NE(nullptr, v);
    StyleSheet *old = v->styleSheet;
    EXPECT_EQ(10, SXLRESETVIEW(v, 0, "absent"));
    EXPECT_STREQ("fulltext", SXLINQVIEWNAME(v));
    EXPECT_EQ(old, v->styleSheet);
    EXPECT_EQ(1, SXLINQROOTELEMENT(v));
    EXPECT_EQ(v, find("fulltext"));
    EXPECT_EQ(0, SXLRESETVIEW(v, 0, "other"));
    EXPECT_STREQ("other", SXLINQVIEWNAME(v));
    EXPECT_EQ(v, find("other"));
    EXPECT_EQ(nullptr, find("fulltext"));
    EXPECT_NE(std::string::npos, rec.title.find("other"));
    // A refused reset keeps name, sheet and root.
    rec.refuseReset = true;
    StyleSheet *kept = v->styleSheet;
    EXPECT_EQ(9, SXLRESETVIEW(v, 0, "fulltext"));
    EXPECT_STREQ("other", SXLINQVIEWNAME(v));
    EXPECT_EQ(kept, v->styleSheet);
    EXPECT_EQ(9, SXLRESETVIEW(v, ETlastDescendant(book->book, 1) + 1, nullptr));
}

TEST_F(SxlViewTest, RefusedTocResetKeepsTheOldSheetAlive)
{
    _SXLVIEW *v = make("fulltext", 1, SXL_VIEW_TWO_PANES, true);
    ASSERT_NE(nullptr, v);
    ASSERT_NE(nullptr, v->tocView);
    StyleSheet *old = v->tocStyleSheet;
    ASSERT_NE(nullptr, old);
    rec.refuseReset = true;
    EXPECT_EQ(-1, SXLRESETVIEWTOC(v, 0, "second"));
    EXPECT_EQ(old, v->tocStyleSheet);
    EXPECT_EQ(old, ((FakeToc *)v->tocView)->sheet);
    // The pane still draws with it: styles come from a live sheet.
    EXPECT_NE(nullptr, STYgetStyle(old, nullptr, book->book, 1));
    EXPECT_EQ(-1, SXLRESETVIEWTOC(v, 0, "absent"));
    EXPECT_EQ(10, SXLGETERROR(ctx));
    rec.refuseReset = false;
    EXPECT_EQ(0, SXLRESETVIEWTOC(v, 0, "second"));
    EXPECT_NE(old, v->tocStyleSheet);
    EXPECT_STREQ("second", v->tocName);
    SXLDESTROYVIEW(v);
    _SXLVIEW *single = make("fulltext");
    EXPECT_EQ(-1, SXLRESETVIEWTOC(single, 0, "second"));
}

TEST_F(SxlViewTest, ViewErrorIsFormattedIntoTheWindowsBox)
{
    _SXLVIEW *v = make("fulltext");
    ASSERT_NE(nullptr, v);
    _SXLviewError(v, 2251, "GUIDE");
    ASSERT_EQ(1u, rec.boxes.size());
    EXPECT_NE(std::string::npos, rec.boxes[0].find("GUIDE"));
    _SXLviewError(nullptr, 2251, "x");
    EXPECT_EQ(1u, rec.boxes.size());
}

TEST_F(SxlViewTest, KindItemsFollowTheRegistry)
{
    // The headless context has no GUI object; the items need one, so a
    // stand-in address serves (nothing draws).
    int dummy;
    ctx->gui = (SxlGui *)&dummy;
    auto items = [&]() {
        rec.kinds.clear();
        _SXLVIEW *v = make("fulltext");
        _SXLaddAnnotationKinds(v);
        std::string out;
        for (const std::string &k : rec.kinds) out += (out.empty() ? "" : "|") + k;
        SXLDESTROYVIEW(v);
        return out;
    };
    EXPECT_EQ("Add Bookmark|Start Hyperlink|End Hyperlink|Add Note", items());
    ASSERT_EQ(0, SXLADDANNOTSCRIPT(ctx, "bookmark", nullptr, nullptr, nullptr, 0));
    EXPECT_EQ("Start Hyperlink|End Hyperlink|Add Note", items());
    ctx->gui = nullptr;
}

// Go Back over places 1, 2, 3 reached by jumps: back to 2, to 1, then a beep;
// a page step after going back to 1 records 1 again and the new place, so
// the next go-back returns to 1. Line steps are never recorded.
TEST_F(SxlViewTest, GoBackWalksTheBackList)
{
    _SXLVIEW *v = make("fulltext", 1, 0x01);
    ASSERT_NE(nullptr, v);
    ASSERT_NE(nullptr, v->backList);
    for (Eid e : {2u, 3u, 5u}) _SXLviewMoved(v, e, 0);
    EXPECT_EQ(3, HISTcount(v->backList));
    ASSERT_FALSE(rec.goBack.empty());
    EXPECT_TRUE(rec.goBack.back());
    rec.scrolls.clear();
    EXPECT_EQ(0, SXLVIEWGOBACK(v));
    EXPECT_EQ(0, SXLVIEWGOBACK(v));
    EXPECT_EQ((std::vector<Eid>{3, 2}), rec.scrolls);
    EXPECT_FALSE(rec.goBack.back()); // nothing earlier than place 1
    EXPECT_EQ(-1, SXLVIEWGOBACK(v));
    EXPECT_EQ(2u, rec.scrolls.size());

    _SXLviewMoved(v, 8, 2); // a line step
    EXPECT_EQ(3, HISTcount(v->backList));
    _SXLviewMoved(v, 7, 1); // a page step
    ASSERT_EQ(5, HISTcount(v->backList));
    EXPECT_EQ(2, HISTgetElement(v->backList, 4));
    EXPECT_EQ(7, HISTgetElement(v->backList, 5));
    EXPECT_EQ(0, SXLVIEWGOBACK(v));
    EXPECT_EQ(2u, rec.scrolls.back());

    // The command reaches the view through the dispatcher.
    rec.scrolls.clear();
    _SXLviewEvent(v->bookWindow, 0, CMD_GO_BACK, 0, 0);
    EXPECT_EQ((std::vector<Eid>{5}), rec.scrolls) << "from place 1 (event 4) back to event 3, place 3";
}

TEST_F(SxlViewTest, GoBackWithoutABackListFails)
{
    _SXLVIEW *v = make("fulltext", 1, 0x10);
    ASSERT_NE(nullptr, v);
    EXPECT_EQ(nullptr, v->backList);
    _SXLviewMoved(v, 2, 0);
    EXPECT_EQ(-1, SXLVIEWGOBACK(v));
    EXPECT_TRUE(rec.scrolls.empty());
}

// In a virtual document the back list keeps each place in its
// sub-document's numbering; going back turns it into the virtual document's
// numbering again, across sub-documents.
TEST_F(SxlViewTest, GoBackInAVirtualDocumentLandsOnTheVirtualElement)
{
    ASSERT_TRUE(BOOKTESTwrite(db, "a", "<R><P>x</><Q>y</></>"));
    ASSERT_TRUE(BOOKTESTwrite(db, "c", "<R><S><P>u</><P>w</></><S><P>t</><P>s</></></>"));
    std::string vdir = TESTjoin(TESTjoin(db, "BOOKS"), "v");
    ASSERT_GE(OSmakeDirs(TESTjoin(vdir, "STYLES").c_str()), 0);
    ASSERT_TRUE(TESTwriteFile(TESTjoin(vdir, "v.VDD"), "<VDOC>\n<SUBDOC name=a>\n<SUBDOC name=c>\n</VDOC>\n"));
    ASSERT_TRUE(TESTwriteFile(TESTjoin(TESTjoin(vdir, "STYLES"), "fulltext.V"), SHEET));
    _SXLBOOK *vb = SXLNEWBOOK(ctx, db.c_str(), "v", nullptr, 0, 0);
    ASSERT_NE(nullptr, vb);
    EtBook *subs[2] = {};
    ASSERT_TRUE(VDOClist(vb->book, subs, nullptr, nullptr));
    // Places in "a" (its element 2) and in "c" (its elements 2, 4 and 6).
    Eid places[4] = {2, 0, 0, 0};
    for (int i = 1; i < 4; i++) ASSERT_TRUE(VDOCtoVirtual(subs[1], (Eid)(2 * i), vb->book, &places[i]));
    ASSERT_NE(places[2], (Eid)4) << "the sub-document's numbers must differ from the virtual ones";
    _SXLVIEW *v = _SXLbuildView(vb, new FakeWindow(&rec), new FakeText(&rec), nullptr, "fulltext", 1, nullptr, 0,
                                SXL_VIEW_BACK_LIST);
    ASSERT_NE(nullptr, v);
    for (Eid e : places) _SXLviewMoved(v, e, 0);
    ASSERT_EQ(4, HISTcount(v->backList));
    EXPECT_EQ(4, HISTgetElement(v->backList, 3)) << "stored in the sub-document's numbering";
    rec.scrolls.clear();
    EXPECT_EQ(0, SXLVIEWGOBACK(v));
    EXPECT_EQ(0, SXLVIEWGOBACK(v));
    EXPECT_EQ(0, SXLVIEWGOBACK(v));
    EXPECT_EQ((std::vector<Eid>{places[2], places[1], places[0]}), rec.scrolls);
    SXLDESTROYVIEW(v);
    SXLDESTROYBOOK(vb);
}

// The wait cursor and the beeps the interface asks for.
struct Signals {
    int waits = 0, ends = 0;
    std::vector<int32_t> beeps;
} _signals;
void _signalSeen(_SXLCONTEXT *, int signal, int32_t count)
{
    if (signal == SXL_SIGNAL_WAIT_BEGIN) _signals.waits++;
    if (signal == SXL_SIGNAL_WAIT_END) _signals.ends++;
    if (signal == SXL_SIGNAL_BEEP) _signals.beeps.push_back(count);
}
int _tocLaunches = 0;
intptr_t _tocLaunched(_SXLVIEW *, intptr_t, _SXLEXREF *, Eid, const char *) { return ++_tocLaunches, 0; }
int _bookTocCalls = 0;
intptr_t _bookTocSeen(_SXLBOOK *, intptr_t, intptr_t, intptr_t) { return ++_bookTocCalls, 0; }

// A TOC window of a TOC view that only takes its book.
class PlainTocWindow : public SxlTocViewWindow {
public:
    HWND window() override { return (HWND)this; }
    bool setBook(EtBook *, Eid, const char *, StyleSheet *, _SXLTOCVIEW *) override { return true; }
    int reset(Eid, const char *, StyleSheet *) override { return 0; }
    bool showHitCounts(HitList *, uint32_t) override { return true; }
    bool forEachSelected(SxlTocSelectedFn, void *) override { return false; }
};

// A click in a view's TOC pane follows the link as the TOC views do: the
// book's TOC callback alone when set; otherwise the element script of the
// TOC stylesheet runs (an unknown type beeps twice) and the view scrolls to
// the element, under the wait cursor.
TEST_F(SxlViewTest, TocPaneClickFollowsTheLinkWithTheTocStylesheet)
{
    std::string styles = TESTjoin(TESTjoin(TESTjoin(db, "BOOKS"), "b"), "STYLES");
    ASSERT_TRUE(TESTwriteFile(TESTjoin(styles, "toc.TV"), "<sheet>\n<style name=P><script>t-toc go</script></style>\n"
                                                          "<style name=S><script>t-none</script></style>\n</sheet>\n"));
    auto fn = [](auto f) { return reinterpret_cast<SxlScriptFn>(reinterpret_cast<void (*)()>(f)); };
    ASSERT_EQ(0, SXLADDSCRIPT(ctx, "t-toc", fn(_tocLaunched), nullptr, nullptr, 0));
    _SXLVIEW *v = make("fulltext", 1, 0, true);
    ASSERT_NE(nullptr, v);
    ASSERT_NE(nullptr, v->tocStyleSheet);
    _signals = Signals();
    _tocLaunches = _bookTocCalls = 0;
    _SXLsetSignalHook(_signalSeen);

    ASSERT_EQ(0, SXLSETTOCCALLBACK(book, _bookTocSeen, 0));
    _SXLtocPaneClick(v, 5, 1);
    EXPECT_EQ(1, _bookTocCalls);
    EXPECT_TRUE(rec.scrolls.empty()) << "the book's TOC callback takes the click alone";
    EXPECT_EQ(0, _tocLaunches);

    SXLSETTOCCALLBACK(book, nullptr, 0);
    _SXLtocPaneClick(v, 5, 1);
    EXPECT_EQ(1, _tocLaunches);
    EXPECT_EQ((std::vector<Eid>{5}), rec.scrolls);
    EXPECT_EQ(1, _signals.waits);
    EXPECT_EQ(1, _signals.ends);
    EXPECT_TRUE(_signals.beeps.empty());
    _SXLtocPaneClick(v, 7, 1); // a type nobody registered
    EXPECT_EQ((std::vector<int32_t>{2}), _signals.beeps);
    EXPECT_EQ((std::vector<Eid>{5, 7}), rec.scrolls);
    _SXLsetSignalHook(nullptr);
    SXLDESTROYVIEW(v);
}

// A click in a TOC view scrolls the book's active view; when that one does
// not show the element, the first other view that does, which becomes the
// active view.
TEST_F(SxlViewTest, TocViewClickScrollsTheActiveView)
{
    Record first, second;
    _SXLVIEW *a = _SXLbuildView(book, new FakeWindow(&first), new FakeText(&first), nullptr, "fulltext", 1, nullptr,
                                0, 0);
    _SXLVIEW *b = _SXLbuildView(book, new FakeWindow(&second), new FakeText(&second), nullptr, "other", 1, nullptr,
                                0, 0);
    _SXLVIEW *narrow = make("fulltext", 7);
    ASSERT_TRUE(a && b && narrow);
    _SXLTOCVIEW *t = _SXLnewTocView(book, new PlainTocWindow, "toc", 1, nullptr, 0, 0);
    ASSERT_NE(nullptr, t);
    for (_SXLVIEW *active : {a, b}) {
        first.scrolls.clear(), second.scrolls.clear();
        ASSERT_EQ(0, SXLSETACTIVEVIEW(book, active));
        _SXLtocViewClick(t->tocView, t, 5, 1);
        EXPECT_EQ(active == a ? std::vector<Eid>{5} : std::vector<Eid>{}, first.scrolls);
        EXPECT_EQ(active == b ? std::vector<Eid>{5} : std::vector<Eid>{}, second.scrolls);
        EXPECT_EQ(active, SXLINQACTIVEVIEW(book));
    }
    // The active view is rooted below the element: another view takes it.
    ASSERT_EQ(0, SXLSETACTIVEVIEW(book, narrow));
    first.scrolls.clear(), second.scrolls.clear(), rec.scrolls.clear();
    _SXLtocViewClick(t->tocView, t, 3, 1);
    EXPECT_TRUE(rec.scrolls.empty());
    EXPECT_EQ(1u, first.scrolls.size() + second.scrolls.size());
    _SXLVIEW *took = first.scrolls.empty() ? b : a;
    EXPECT_EQ(took, SXLINQACTIVEVIEW(book)) << "the view that scrolled is the active view";
    SXLDESTROYTOCVIEW(t);
    SXLDESTROYVIEW(narrow);
    SXLDESTROYVIEW(b);
    SXLDESTROYVIEW(a);
}

// A TOC pane that records the hit counts it is given.
// The book window's style menus list the book's stylesheets of each kind by
// name, without the extension, in any case, once each; other files and a bare
// extension are no choice.
TEST_F(SxlViewTest, StyleChoicesListEachKindOfTheBooksStylesheets)
{
    ASSERT_TRUE(BOOKTESTwrite(db, "c", "<R><S><P>x</></></>"));
    std::string styles = TESTjoin(TESTjoin(TESTjoin(db, "BOOKS"), "c"), "STYLES");
    ASSERT_GE(OSmakeDirs(styles.c_str()), 0);
    for (const char *f : {"fulltext.V", "toc.TV", "second.tv", "paper.PV", "wide.pv", ".V", "notes.V.bak", "plain.TXT"})
        ASSERT_TRUE(TESTwriteFile(TESTjoin(styles, f), SHEET));
    _SXLBOOK *cb = SXLNEWBOOK(ctx, db.c_str(), "c", nullptr, 0, 0);
    ASSERT_NE(nullptr, cb);
    _SXLVIEW *v = _SXLbuildView(cb, new FakeWindow(&rec), new FakeText(&rec), new FakeToc(&rec), "fulltext", 1,
                                nullptr, 0, SXL_VIEW_TWO_PANES);
    ASSERT_NE(nullptr, v);
    using Names = std::vector<std::string>;
    auto sorted = [](Names n) {
        std::sort(n.begin(), n.end());
        return n;
    };
    EXPECT_EQ(Names({"fulltext"}), sorted(rec.choices[0]));
    EXPECT_EQ(Names({"second", "toc"}), sorted(rec.choices[1]));
    EXPECT_EQ(Names({"paper", "wide"}), sorted(rec.choices[2]));
    SXLDESTROYVIEW(v);
    SXLDESTROYBOOK(cb);
}

class CountingToc : public FakeToc {
public:
    using FakeToc::FakeToc;
    std::vector<bool> *counts = nullptr; // true: counts of a query, false: none
    bool showHitCounts(HitList *hits, uint32_t) override
    {
        counts->push_back(hits != nullptr);
        return true;
    }
};

// The hit counts of a view's search come back into its TOC pane after every
// reset of the pane: a new root, SXLRESETVIEWTOC, a TOC restyle.
TEST_F(SxlViewTest, TocHitCountsComeBackAfterEveryReset)
{
    ASSERT_TRUE(BOOKTESTwrite(db, "q", "<R><S><P>alpha</></><S><P>beta alpha</></></>"));
    ASSERT_TRUE(IDXWbuildBook(db.c_str(), "q"));
    std::string styles = TESTjoin(TESTjoin(TESTjoin(db, "BOOKS"), "q"), "STYLES");
    ASSERT_GE(OSmakeDirs(styles.c_str()), 0);
    for (const char *f : {"fulltext.V", "toc.TV", "second.TV"}) ASSERT_TRUE(TESTwriteFile(TESTjoin(styles, f), SHEET));
    _SXLBOOK *qb = SXLNEWBOOK(ctx, db.c_str(), "q", nullptr, 0, 0);
    ASSERT_NE(nullptr, qb);
    ASSERT_NE(nullptr, qb->index);
    std::vector<bool> counts;
    CountingToc *toc = new CountingToc(&rec);
    toc->counts = &counts;
    _SXLVIEW *v = _SXLbuildView(qb, new FakeWindow(&rec), new FakeText(&rec), toc, "fulltext", 1, nullptr, 0,
                                SXL_VIEW_TWO_PANES);
    ASSERT_NE(nullptr, v);
    _SXLviewEvent(v->bookWindow, 1, (intptr_t) "alpha", 0, 0);
    ASSERT_NE(nullptr, v->query);
    ASSERT_EQ(std::vector<bool>{true}, counts);
    struct {
        const char *what;
        void (*reset)(_SXLVIEW *);
    } resets[] = {
        {"a new root", [](_SXLVIEW *w) { EXPECT_EQ(0, SXLRESETVIEW(w, 2, nullptr)); }},
        {"the root again", [](_SXLVIEW *w) { EXPECT_EQ(0, SXLRESETVIEW(w, 1, nullptr)); }},
        {"SXLRESETVIEWTOC", [](_SXLVIEW *w) { EXPECT_EQ(0, SXLRESETVIEWTOC(w, 0, "second")); }},
        {"a TOC restyle", [](_SXLVIEW *w) { _SXLviewEvent(w->bookWindow, 4, 1, (intptr_t) "toc", 0); }},
    };
    for (const auto &r : resets) {
        counts.clear();
        r.reset(v);
        EXPECT_EQ(std::vector<bool>{true}, counts) << r.what;
    }
    // Without a search nothing is shown.
    _SXLviewEvent(v->bookWindow, VIEW_EV_COMMAND, CMD_CLEAR_SEARCH, 0, 0); // clear the search
    ASSERT_EQ(nullptr, v->query);
    counts.clear();
    EXPECT_EQ(0, SXLRESETVIEWTOC(v, 0, "toc"));
    EXPECT_TRUE(counts.empty());
    SXLDESTROYVIEW(v);
    SXLDESTROYBOOK(qb);
}

// SXLADDHISTORYITEM adds a position of the view at the place asked for: 0
// at the end, 1 at the head, n before entry n; a place beyond the list is
// refused.
TEST_F(SxlViewTest, HistoryItemsGoWhereTheyAreAsked)
{
    _SXLVIEW *v = make("fulltext");
    ASSERT_NE(nullptr, v);
    _SXLHISTORY *h = SXLNEWHISTORY(ctx, 10);
    ASSERT_NE(nullptr, h);
    EXPECT_EQ(0, SXLADDHISTORYITEM(h, 0, v, 3, "three"));
    EXPECT_EQ(0, SXLADDHISTORYITEM(h, 0, v, 5, "five"));
    EXPECT_EQ(0, SXLADDHISTORYITEM(h, 1, v, 8, "eight"));
    EXPECT_EQ(0, SXLADDHISTORYITEM(h, 3, v, 6, "six"));
    EXPECT_EQ(-1, SXLADDHISTORYITEM(h, 9, v, 2, "beyond"));
    EXPECT_EQ(-1, SXLADDHISTORYITEM(nullptr, 0, v, 2, "none"));
    ASSERT_EQ(4, HISTcount(h->list));
    std::vector<int32_t> elements;
    for (int32_t i = 1; i <= 4; i++) {
        elements.push_back(HISTgetElement(h->list, i));
        EXPECT_EQ(SXL_GENRE_POSITION, HISTgetGenre(h->list, i));
        int32_t root = 0;
        EXPECT_STREQ("fulltext", HISTgetView(h->list, i, &root));
        EXPECT_EQ(1, root);
    }
    EXPECT_EQ((std::vector<int32_t>{8, 3, 6, 5}), elements);
    EXPECT_STREQ("six", HISTgetTitle(h->list, 3));
    int16_t revision = -1;
    EXPECT_STREQ("b", HISTgetBook(h->list, 1, &revision));
    SXLDESTROYHISTORY(h);
    SXLDESTROYVIEW(v);
}

// The Create Annotation items per kind: bookmark (-1) and note (0) follow a
// selection, a hyperlink's start item too and its end item needs a saved
// location as well; Copy follows a text range.
TEST_F(SxlViewTest, SelectionHookEnablesKindItems)
{
    int dummy;
    ctx->gui = (SxlGui *)&dummy; // the items need a GUI object; nothing draws
    _SXLVIEW *v = make("fulltext");
    ASSERT_NE(nullptr, v);
    _SXLaddAnnotationKinds(v);
    struct {
        bool text, icon, any, saved;
        const char *items; // bookmark, start, end, note
        int copy;
    } cases[] = {
        {false, false, false, false, "0000", 0}, {true, false, true, false, "1101", 1},
        {false, true, false, false, "1101", 0},  {false, false, false, true, "0000", 0},
        {true, false, true, true, "1111", 1},    {false, false, true, true, "1111", 0},
    };
    for (const auto &c : cases) {
        rec.kindItems.clear();
        _SXLselectionChanged(v, c.text, c.icon, false, c.any, c.saved);
        std::string items;
        for (int i = 0; i < 4; i++)
            for (const auto &k : rec.kindItems)
                if (k.first == i) items += k.second ? '1' : '0';
        EXPECT_EQ(c.items, items) << c.text << c.icon << c.any << c.saved;
        EXPECT_EQ(c.copy, rec.copy);
    }
    SXLDESTROYVIEW(v);
    ctx->gui = nullptr;
}

TEST(SxlViewRules, KindItemStatePerKind)
{
    // kind, part, text, icon, any, saved -> state
    struct {
        int kind, part;
        bool text, icon, any, saved;
        int state;
    } cases[] = {
        {0, 0, true, false, false, false, 1}, {-1, 0, false, false, false, true, 0},
        {1, 0, true, true, true, false, 0},   {1, 0, false, false, false, true, 1},
        {2, 0, false, false, true, false, 1}, {2, 1, false, false, true, false, 0},
        {2, 1, false, false, false, true, 0}, {2, 1, false, true, false, true, 1},
        {3, 0, true, true, true, true, -1},   {7, 0, false, false, false, false, -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.state, _SXLkindItemState(c.kind, c.part, c.text, c.icon, c.any, c.saved))
            << c.kind << "/" << c.part;
}

TEST(SxlViewRules, RefusedQueryStatusGivesItsMessage)
{
    struct {
        int status, message;
    } cases[] = {{4, 4257}, {11, 252}, {12, 4263}, {13, 255}, {14, 254}, {0, 0}, {9, 0}, {2, 0}};
    for (const auto &c : cases) EXPECT_EQ(c.message, _SXLqueryStatusMessage(c.status)) << c.status;
}

// An inline type that records what the external-reference protocol asks of it.
struct ObjectLog {
    int created = 0, activated = 0, closed = 0;
    std::vector<std::pair<intptr_t, int>> shown; // instance, flag
    _SXLEXREF *last = nullptr;
    bool open = true; // create gives an instance
};
ObjectLog _objects;
void _objectShowHide(_SXLCONTEXT *, intptr_t instance, uint8_t flag) { _objects.shown.push_back({instance, flag}); }
intptr_t _objectCreate(_SXLVIEW *, intptr_t, _SXLEXREF *x, Eid element, const char *)
{
    _objects.created++;
    _objects.last = x;
    if (!_objects.open) return 0;
    x->showHide = _objectShowHide;
    return (intptr_t)element * 10;
}
intptr_t _objectActivate(_SXLVIEW *, intptr_t, _SXLEXREF *, Eid) { return _objects.activated++, 0; }
intptr_t _objectClose(_SXLVIEW *, intptr_t, _SXLEXREF *, Eid) { return _objects.closed++, 0; }

TEST_F(SxlViewTest, ExternalReferencesOpenOnceAndCloseWithTheView)
{
    _objects = ObjectLog();
    auto fn = [](auto f) { return reinterpret_cast<SxlScriptFn>(reinterpret_cast<void (*)()>(f)); };
    ASSERT_EQ(0, SXLADDSCRIPT(ctx, "t-object", fn(_objectCreate), fn(_objectActivate), fn(_objectClose), 0));
    _SXLVIEW *v = make("fulltext");
    ASSERT_NE(nullptr, v);
    EXPECT_EQ(-1, _SXLlaunchElementScript(v, 3, "t-unknown", ""));

    // Two launches: one object, brought forward the second time.
    EXPECT_EQ(0, _SXLlaunchElementScript(v, 3, "t-object", ""));
    EXPECT_EQ(0, _SXLlaunchElementScript(v, 3, "t-object", ""));
    EXPECT_EQ(1, _objects.created);
    EXPECT_EQ(1, _objects.activated);
    ASSERT_NE(nullptr, _SXLfindExref(v, 3));

    // The object's own window closed: the handler removes its reference and
    // the next launch opens a new object.
    SXLREMOVEEXREF(v, _SXLfindExref(v, 3));
    EXPECT_EQ(nullptr, _SXLfindExref(v, 3));
    EXPECT_EQ(0, _SXLlaunchElementScript(v, 3, "t-object", ""));
    EXPECT_EQ(2, _objects.created);

    // A create that opens nothing is not remembered.
    _objects.open = false;
    EXPECT_EQ(0, _SXLlaunchElementScript(v, 5, "t-object", ""));
    EXPECT_EQ(nullptr, _SXLfindExref(v, 5));
    _objects.open = true;
    EXPECT_EQ(0, _SXLlaunchElementScript(v, 5, "t-object", ""));

    // An annotation's object of the book, opened from this view.
    _SXLEXREF *annot = (_SXLEXREF *)OScalloc(sizeof(_SXLEXREF));
    ASSERT_NE(nullptr, annot);
    annot->handler = (_SXLSCRIPT *)HASHget(ctx->scripts, "t-object");
    annot->view = v;
    annot->inBook = 1;
    annot->instance = 99;
    annot->element = 8;
    annot->showHide = _objectShowHide;
    ASSERT_TRUE(HASHput(book->externalRefs, "me|note|8", (intptr_t)annot));

    // Minimising the book window hides all three, restoring shows them.
    _SXLviewEvent(v->bookWindow, 14, 0, 0, 0);
    _SXLviewEvent(v->bookWindow, 15, 0, 0, 0);
    ASSERT_EQ(6u, _objects.shown.size());
    std::vector<intptr_t> hidden, shown;
    for (const auto &s : _objects.shown) (s.second ? shown : hidden).push_back(s.first);
    std::sort(hidden.begin(), hidden.end());
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ((std::vector<intptr_t>{30, 50, 99}), hidden);
    EXPECT_EQ(hidden, shown);

    // Destroying the view closes each object once.
    SXLDESTROYVIEW(v);
    EXPECT_EQ(3, _objects.closed);
    EXPECT_EQ(0, HASHget(book->externalRefs, "me|note|8"));
}

// A graphic's file: relative names lie in the FIGURES folder of the
// element's book, absolute ones stand, $VAR is expanded.
TEST_F(SxlViewTest, GraphicPathsFollowTheElementsBook)
{
    char path[256];
    ASSERT_TRUE(_SXLgraphicPath(book->book, 3, "fig1.ppm", path, sizeof path));
    std::string figures = TESTjoin(TESTjoin(TESTjoin(TESTjoin(db, "BOOKS"), "b"), "FIGURES"), "fig1.ppm");
    EXPECT_EQ(OSfileType(figures.c_str()), OSfileType(path)) << path;
    std::string p = path;
    EXPECT_NE(std::string::npos, p.find("BOOKS\\b\\FIGURES\\fig1.ppm")) << p;
    EXPECT_EQ(0u, p.find(ETgetDatabase(book->book, 3))) << p;

    ASSERT_TRUE(_SXLgraphicPath(book->book, 3, "C:\\art\\x.ppm", path, sizeof path));
    EXPECT_STREQ("C:\\art\\x.ppm", path);

    OSsetEnvironment([](const char *name) -> const char * { return !strcmp(name, "ART") ? "pics" : nullptr; });
    ASSERT_TRUE(_SXLgraphicPath(book->book, 3, "$ART\\y.ppm", path, sizeof path));
    OSsetEnvironment(nullptr);
    EXPECT_NE(std::string::npos, std::string(path).find("FIGURES\\pics\\y.ppm")) << path;

    EXPECT_FALSE(_SXLgraphicPath(book->book, 3, "", path, sizeof path));
    EXPECT_FALSE(_SXLgraphicPath(book->book, 3, "fig1.ppm", path, 12)) << "a path that does not fit";
}

int _appCommands = 0;
intptr_t _appCommand(_SXLCONTEXT *, intptr_t, intptr_t value, intptr_t, intptr_t, intptr_t)
{
    _appCommands += (int)value;
    return 0;
}

TEST_F(SxlViewTest, ZoomCommandsAndApplicationCommandReachTheView)
{
    _SXLVIEW *v = make("fulltext");
    ASSERT_NE(nullptr, v);
    double zoom = STYgetZoom(v->styleSheet);
    _SXLviewEvent(v->bookWindow, 0, CMD_ZOOM_IN, 0, 0);
    EXPECT_DOUBLE_EQ(zoom * 1.25, STYgetZoom(v->styleSheet));
    _SXLviewEvent(v->bookWindow, 0, CMD_ZOOM_OUT, 0, 0);
    _SXLviewEvent(v->bookWindow, 0, CMD_ZOOM_OUT, 0, 0);
    EXPECT_DOUBLE_EQ(zoom * 1.25 * 0.8 * 0.8, STYgetZoom(v->styleSheet));
    _SXLviewEvent(v->bookWindow, 0, CMD_ZOOM_RESET, 0, 0);
    EXPECT_DOUBLE_EQ(1.0, STYgetZoom(v->styleSheet));
    _SXLviewEvent(v->bookWindow, 0, CMD_HIDE_TOC, 0, 0); // no TOC pane: nothing

    _appCommands = 0;
    ASSERT_EQ(0, SXLADDAPPLICATIONCALLBACK(ctx, SXL_SLOT_COMMAND, _appCommand, 0));
    _SXLviewEvent(v->bookWindow, VIEW_EV_APP_COMMAND, 42, 0, 0);
    EXPECT_EQ(42, _appCommands);
    _SXLviewEvent(v->bookWindow, 18, 1, 0, 0); // above the last event: ignored
    EXPECT_EQ(42, _appCommands);
}


// ---- Journals over real views ----------------------------------------------------
// A text pane that moves as the text view does: a scroll reports the new top
// through the view's position hook.
class MovingText : public FakeText {
public:
    using FakeText::FakeText;
    _SXLVIEW *v = nullptr;
    Eid top = 0;
    void scrollTo(Eid e, bool redraw, bool forward) override
    {
        FakeText::scrollTo(e, redraw, forward);
        top = e;
        if (v) _SXLviewMoved(v, e, 0);
    }
    Eid topElement() override { return top; }
};

struct JournalEntry {
    std::string title, book, view;
    int16_t genre;
    int32_t root, element;
};
std::vector<JournalEntry> _journal;
std::vector<int> _journalBoxes;

class LogJournal : public NullJournal {
public:
    bool recordEntry(const char *title, int16_t genre, const char *, const char *book, int16_t, const char *view,
                     int32_t root, int32_t element, int64_t) override
    {
        _journal.push_back({title ? title : "", book ? book : "", view ? view : "", genre, root, element});
        return true;
    }
    void errorBox(int number, const FmtArg *, int) override { _journalBoxes.push_back(number); }
};
SxlJournal *_makeLogJournal(_SXLCONTEXT *, const char *) { return new LogJournal; }

SxlLaunchOrigin _playedOrigin = SXL_LAUNCH_SCRIPT;
int _playedLaunches = 0;
intptr_t _playedCreate(_SXLVIEW *, intptr_t, _SXLEXREF *, Eid, const char *)
{
    _playedOrigin = _SXLlaunchOrigin();
    _playedLaunches++;
    return 0;
}

class SxlViewJournalTest : public SxlViewTest {
protected:
    void SetUp() override
    {
        SxlViewTest::SetUp();
        _journal.clear();
        _journalBoxes.clear();
        _SXLsetJournalMaker(_makeLogJournal);
    }
    void TearDown() override
    {
        SxlViewTest::TearDown();
        _SXLsetJournalMaker(nullptr);
    }
    // A view whose text pane moves (and reports its moves).
    _SXLVIEW *makeMoving(const char *name, int32_t flags)
    {
        MovingText *text = new MovingText(&rec);
        _SXLVIEW *v = _SXLbuildView(book, new FakeWindow(&rec), text, nullptr, name, 1, nullptr, 0, flags);
        if (v) text->v = v;
        return v;
    }
    // A recording journal window of the context.
    SxlJournal *recording()
    {
        if (SXLSHOWHISTWINDOW(ctx, 0) != 0) return nullptr;
        intptr_t key = 0, value = 0, found = 0;
        HASHfirstLong(ctx->recorders);
        while (HASHnextLong(ctx->recorders, &key, &value))
            if (value == SXL_REC_JOURNAL_OFF) found = key;
        if (found) _SXLjournalEvent((SxlJournal *)found, ctx, 0, 0, 0);
        return (SxlJournal *)found;
    }
};

// Scrolling a view records the place in the view's back list and in the
// recording journal window with the position title; line steps and places
// already at the end of the back list add nothing.
TEST_F(SxlViewJournalTest, MovesReachTheBackListAndTheRecordingJournal)
{
    _SXLVIEW *v = makeMoving("fulltext", SXL_VIEW_BACK_LIST);
    ASSERT_NE(nullptr, v);
    ASSERT_NE(nullptr, recording());
    ASSERT_EQ(0, SXLSCROLLVIEW(v, 3, 1));
    ASSERT_EQ(0, SXLSCROLLVIEW(v, 5, 1));
    ASSERT_EQ(2u, _journal.size());
    char text[SXL_TITLE_TEXT + 1];
    _SXLelementText(book->book, 5, text, (int16_t)sizeof text);
    EXPECT_EQ(_SXLpositionTitle("b", text), _journal[1].title);
    EXPECT_EQ("b", _journal[1].book);
    EXPECT_EQ("fulltext", _journal[1].view);
    EXPECT_EQ(SXL_GENRE_POSITION, _journal[1].genre);
    EXPECT_EQ(1, _journal[1].root);
    EXPECT_EQ(5, _journal[1].element);
    ASSERT_EQ(2, HISTcount(v->backList));
    EXPECT_EQ(5, HISTgetElement(v->backList, 2));
    EXPECT_EQ(_journal[1].title, HISTgetTitle(v->backList, 2));

    _SXLviewMoved(v, 6, 2); // a line step
    EXPECT_EQ(2u, _journal.size());
    EXPECT_EQ(0, _SXLsaveBackPosition(_SXLhistView(v))); // the top, 5, is the last entry
    EXPECT_EQ(2, HISTcount(v->backList));
    EXPECT_EQ(nullptr, _SXLhistView(nullptr));
}

// Playing entries: a position moves the open view of the entry (which
// records it again), a view that is not open and cannot be made gives box
// 2262, and a launch runs the element's script marked as played.
TEST_F(SxlViewJournalTest, PlayingMovesTheOpenViewAndMarksLaunchesAsPlayed)
{
    std::string styles = TESTjoin(TESTjoin(TESTjoin(db, "BOOKS"), "b"), "STYLES");
    ASSERT_TRUE(TESTwriteFile(TESTjoin(styles, "launch.V"),
                              "<sheet>\n<style name=P><script>t-played go</script></style>\n</sheet>\n"));
    auto fn = [](auto f) { return reinterpret_cast<SxlScriptFn>(reinterpret_cast<void (*)()>(f)); };
    ASSERT_EQ(0, SXLADDSCRIPT(ctx, "t-played", fn(_playedCreate), nullptr, nullptr, 0));
    _SXLVIEW *v = makeMoving("fulltext", 0);
    _SXLVIEW *l = makeMoving("launch", 0);
    ASSERT_TRUE(v && l);
    SxlJournal *w = recording();
    ASSERT_NE(nullptr, w);

    HistList *list = HISTnew("temp");
    ASSERT_NE(nullptr, list);
    int16_t rev = (int16_t)ETgetRevision(book->book, 5);
    ASSERT_EQ(HIST_OK, HISTadd(list, 0, "p", SXL_GENRE_POSITION, "", "b", rev, "fulltext", 1, 5, 0));
    ASSERT_EQ(HIST_OK, HISTadd(list, 0, "q", SXL_GENRE_POSITION, "", "b", rev, "nowhere", 1, 3, 0));
    ASSERT_EQ(HIST_OK, HISTadd(list, 0, "r", SXL_GENRE_LAUNCH, "", "b", rev, "launch", 1, 3, 0));
    rec.scrolls.clear();
    _SXLjournalEvent(w, ctx, 2, (intptr_t)list, 1);
    EXPECT_EQ((std::vector<Eid>{5}), rec.scrolls);
    ASSERT_EQ(1u, _journal.size());
    EXPECT_EQ(5, _journal[0].element);

    _SXLjournalEvent(w, ctx, 2, (intptr_t)list, 2);
    EXPECT_EQ((std::vector<int>{SXL_ERR_PLAY_VIEW}), _journalBoxes);

    _playedLaunches = 0;
    _playedOrigin = SXL_LAUNCH_SCRIPT;
    _SXLjournalEvent(w, ctx, 2, (intptr_t)list, 3);
    EXPECT_EQ(1, _playedLaunches);
    EXPECT_EQ(SXL_LAUNCH_PLAYED, _playedOrigin);
    EXPECT_EQ(SXL_LAUNCH_SCRIPT, _SXLlaunchOrigin());
    EXPECT_EQ((std::vector<Eid>{5}), rec.scrolls) << "a launch does not move the view";
    HISTfree(list);
}

} // namespace
