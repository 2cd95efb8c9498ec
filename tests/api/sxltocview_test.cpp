// TOC views of the SXL interface in-process, over a TOC window that records
// what the API asks of it: making, the book's TOC-view table and its lookups
// (also after a reset and with two TOC views of one key), the stylesheet a
// reset hands over, the callbacks, destruction (from a callback, with a bad
// handle, with the book), the hit counts and printing of the selected
// entries; and element access: attribute texts and elements found by an
// attribute value on an indexed book.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "api/print/sxlprintint.h"
#include "api/sxl.h"
#include "api/sxlctx.h"
#include "api/sxlelem.h"
#include "api/sxltocview.h"
#include "bookstore/etnav.h"
#include "bookstore/idxw.h"
#include "bookstore/qry.h"
#include "core/char.h"
#include "core/err.h"
#include "core/os.h"
#include "style/sty.h"
#include "tests/bookstore/booktest.h"
#include "tests/support/testenv.h"
#include "tests/views/prnfake.h"

namespace {

// What the test and its windows share. It lives outside the window, so the calls and the count of
// deletions can still be read after the API has deleted the window. The test sets refuseBook and
// selected beforehand to steer the window's answers.
struct WindowLog {
    std::vector<std::string> calls;
    bool refuseBook = false;
    int deleted = 0;
    std::vector<Eid> selected;
};

// Writes each request as a line of text that the tests compare, and remembers the stylesheet it
// was last given. It doesn't own the log, which must outlive it.
class FakeTocWindow : public SxlTocViewWindow {
public:
    explicit FakeTocWindow(WindowLog *l) : log(l) {}
    ~FakeTocWindow() override { log->deleted++; }
    WindowLog *log;
    StyleSheet *sheet = nullptr;
    _SXLTOCVIEW *owner = nullptr;
    // Its own address serves as the handle: non-null and different for two windows alive at once,
    // so the inquiry test can tell them apart. It must not be passed to a real window call.
    HWND window() override { return (HWND)this; }
    // Logs for example "book 1 toc". The request is logged even when it is refused; a false result
    // makes the creation of the TOC view fail.
    bool setBook(EtBook *, Eid root, const char *name, StyleSheet *s, _SXLTOCVIEW *t) override
    {
        log->calls.push_back("book " + std::to_string(root) + " " + name);
        sheet = s, owner = t;
        return !log->refuseBook;
    }
    // A null name is logged as "-", and " sheet" is added only when a stylesheet comes along: a
    // change of root alone gives "reset 5 -", a change of sheet "reset 0 second sheet".
    int reset(Eid root, const char *name, StyleSheet *s) override
    {
        log->calls.push_back("reset " + std::to_string(root) + " " + (name ? name : "-") + (s ? " sheet" : ""));
        // The stylesheet in use must still be alive while the new one comes.
        if (sheet) STYflushCache(sheet);
        // A null stylesheet means that the present one stays in use, so the pointer is kept.
        if (s) sheet = s;
        return 0;
    }
    // Logs the mode as it arrives here, which is not the number the caller gave:
    // SXLQUERYUPDATETOCVIEW with 2 is logged as "no hits 4".
    bool showHitCounts(HitList *hits, uint32_t mode) override
    {
        log->calls.push_back(std::string(hits ? "hits " : "no hits ") + std::to_string(mode));
        return true;
    }
    // Reports the selected elements with a number counted from 1, then ends with element 0 and
    // number 0. For {2, 8} that is (2, 1), (8, 2), (0, 0). When fn returns false the walk stops at
    // once and the closing call is not made.
    bool forEachSelected(SxlTocSelectedFn fn, void *data) override
    {
        int32_t n = 0;
        for (Eid e : log->selected)
            if (!fn(data, e, ++n)) return false;
        return fn(data, 0, 0);
    }
};

const char *const SHEET = "<sheet>\n<style name=P><font-size>12</font-size></style>\n</sheet>\n";

// The callbacks are plain functions that get only handles and numbers, so they write to this
// global instead of the fixture. SetUp empties it, else one test would see another's lines.
struct Calls {
    std::vector<std::string> seen;
} _calls;

// The number after "slot" is the data given at registration, not something the API reports. Tests
// pass the slot's own number there when they want to see which slot was called.
intptr_t _record(_SXLTOCVIEW *t, intptr_t data, intptr_t a, intptr_t b)
{
    _calls.seen.push_back("slot " + std::to_string(data) + " " + std::to_string(a) + " " + std::to_string(b));
    (void)t;
    return 0;
}
// Calls the destruction again from within it. If the second call were not absorbed, it would run
// this callback again or delete the window twice, and the counts in the test would show it.
intptr_t _destroyAgain(_SXLTOCVIEW *t, intptr_t, intptr_t, intptr_t)
{
    _calls.seen.push_back("destroyed");
    SXLDESTROYTOCVIEW(t); // absorbed: the TOC view is being destroyed
    return 0;
}
// Destroys the TOC view whose callback is running, so t must not be used after the call. The line
// is written first, to come before the one from slot 0.
intptr_t _destroyIt(_SXLTOCVIEW *t, intptr_t data, intptr_t, intptr_t)
{
    _calls.seen.push_back("slot " + std::to_string(data) + " destroys");
    SXLDESTROYTOCVIEW(t);
    return 0;
}
// Writes "made with both" only if book and TOC view are both non-zero, which shows that the event
// is sent once the TOC view exists.
intptr_t _tocMade(_SXLCONTEXT *, intptr_t, intptr_t book, intptr_t tocView, intptr_t, intptr_t)
{
    _calls.seen.push_back(std::string("made ") + (book && tocView ? "with both" : "without"));
    return 0;
}
intptr_t _bookToc(_SXLBOOK *, intptr_t data, intptr_t element, intptr_t)
{
    _calls.seen.push_back("book toc " + std::to_string(data) + " " + std::to_string(element));
    return 0;
}

// The maker takes no arguments, so the log it should record to is passed through this pointer. It
// has to be set before anything is printed.
DeviceLog *_device = nullptr;
PrintDevice *_makeDevice() { return new RecordingDevice(_device); }

// Opens a small book with two TOC stylesheets and one for printing. The windows write to the
// fixture's log, which outlives TearDown, so TOC views still open when the context goes can log
// safely to it.
class SxlTocViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        _calls = {};
        dir = TESTscratchDir("sxltocview");
        db = TESTjoin(dir, "db");
        ASSERT_GE(OSmakeDirs(db.c_str()), 0);
        // Elements: 1 R, 2 S first, 4 S second with 6 P inside, 8 S third, 10 S fourth, 12 S
        // fifth; the odd numbers from 3 to 13 are their texts. The tests use 2, 4, 5 and 8 as
        // roots, clicks and selections.
        ASSERT_TRUE(BOOKTESTwrite(db, "b", "<R><S>first</><S>second<P>x</></><S>third</><S>fourth</><S>fifth</></>"));
        std::string styles = TESTjoin(TESTjoin(TESTjoin(db, "BOOKS"), "b"), "STYLES");
        ASSERT_GE(OSmakeDirs(styles.c_str()), 0);
        for (const char *f : {"toc.TV", "second.TV"}) ASSERT_TRUE(TESTwriteFile(TESTjoin(styles, f), SHEET));
        // The break puts each section on a line of its own, so that the print test finds the
        // section titles as separate texts.
        ASSERT_TRUE(TESTwriteFile(TESTjoin(styles, "print.PV"),
                                  "<sheet>\n<style name=S><break-before>line</break-before></style>\n</sheet>\n"));
        ctx = SXLNEWCONTEXTSERVER(TESTsourcePath("sample/data").c_str(), TESTjoin(dir, "p").c_str(),
                                  TESTjoin(dir, "q").c_str(), 0);
        ASSERT_NE(nullptr, ctx);
        book = SXLNEWBOOK(ctx, db.c_str(), "b", nullptr, 0, 0);
        ASSERT_NE(nullptr, book);
    }
    void TearDown() override { SXLDESTROYCONTEXT(ctx); }
    // The new window belongs to _SXLnewTocView from here on, even when it fails: the tests of
    // failure count its deletion. The last argument, 0x55, is there to be found again in t->flags.
    _SXLTOCVIEW *make(const char *name = "toc", Eid root = 1, SxlTocViewCallback destroyed = nullptr,
                      intptr_t data = 0)
    {
        return _SXLnewTocView(book, new FakeTocWindow(&log), name, root, destroyed, data, 0x55);
    }
    // Looks up by the full key: database folder, book, stylesheet name and root. The name and root
    // are those of the making, not those of a later reset.
    _SXLTOCVIEW *find(const char *name, Eid root) { return SXLGETTOCVIEW(ctx, db.c_str(), "b", name, root); }
    std::string dir, db;
    _SXLCONTEXT *ctx = nullptr;
    _SXLBOOK *book = nullptr;
    WindowLog log;
};

} // namespace

TEST_F(SxlTocViewTest, ATocViewIsFoundUnderTheRootItWasMadeWithAfterAReset)
{
    // Set before the TOC view is made, since the event is sent during the making.
    SXLADDAPPLICATIONCALLBACK(ctx, SXL_SLOT_TOC_EVENT, _tocMade, 0);
    _SXLTOCVIEW *t = make("toc", 1);
    ASSERT_NE(nullptr, t);
    EXPECT_EQ(std::vector<std::string>{"made with both"}, _calls.seen);
    EXPECT_EQ(std::vector<std::string>{"book 1 toc"}, log.calls);
    EXPECT_EQ(0x55, t->flags);
    EXPECT_EQ(book, SXLINQTOCVIEWBOOK(t));
    EXPECT_EQ(t, find("toc", 1));

    // Only the root changes here. The TOC view now shows element 5 but is still listed under
    // ("toc", 1), so looking for ("toc", 5) finds nothing.
    EXPECT_EQ(0, SXLRESETTOCVIEW(t, 5, nullptr));
    EXPECT_EQ("reset 5 -", log.calls.back());
    EXPECT_EQ(5, t->root);
    EXPECT_EQ(t, find("toc", 1));
    EXPECT_EQ(nullptr, find("toc", 5));

    // Another stylesheet: the window has the new one before the old goes.
    StyleSheet *before = t->styleSheet;
    FakeTocWindow *w = static_cast<FakeTocWindow *>(t->tocView);
    // Root 0 keeps the present root, so t->root stays 5 while the stylesheet changes. The name in
    // the key stays "toc" too.
    EXPECT_EQ(0, SXLRESETTOCVIEW(t, 0, "second"));
    EXPECT_EQ("reset 0 second sheet", log.calls.back());
    EXPECT_NE(before, t->styleSheet);
    EXPECT_EQ(t->styleSheet, w->sheet);
    EXPECT_EQ(5, t->root);
    EXPECT_EQ(t, find("toc", 1));
    EXPECT_EQ(nullptr, find("second", 1));

    // A stylesheet that does not exist changes nothing.
    size_t calls = log.calls.size();
    StyleSheet *kept = t->styleSheet;
    // Root 3 is valid, yet it must not be taken over when the stylesheet fails: the window gets no
    // call and both root and sheet stay as they were.
    EXPECT_EQ(-1, SXLRESETTOCVIEW(t, 3, "nosuch"));
    EXPECT_EQ(10, SXLGETERROR(nullptr));
    EXPECT_EQ(calls, log.calls.size());
    EXPECT_EQ(kept, t->styleSheet);
    EXPECT_EQ(5, t->root);
    SXLDESTROYTOCVIEW(t);
    EXPECT_EQ(1, log.deleted);
    EXPECT_EQ(nullptr, find("toc", 1));
    EXPECT_EQ(-1, SXLRESETTOCVIEW(nullptr, 1, nullptr));
}

TEST_F(SxlTocViewTest, MakingFailsWithItsStatusAndLeavesNoWindow)
{
    // The count of deleted windows runs on through this test, 1, 2, 3: each failure must delete
    // the window it was given. A missing name fails with the same status as an unknown sheet.
    EXPECT_EQ(nullptr, make("nosuch"));
    EXPECT_EQ(10, SXLGETERROR(nullptr));
    EXPECT_EQ(1, log.deleted);
    EXPECT_EQ(nullptr, make(nullptr));
    EXPECT_EQ(10, SXLGETERROR(nullptr));
    EXPECT_EQ(2, log.deleted);
    // Now the stylesheet is found and the window itself says no, which gives 9 instead of 10.
    log.refuseBook = true;
    _calls = {};
    EXPECT_EQ(nullptr, make("toc", 1, _record, 4));
    EXPECT_EQ(9, SXLGETERROR(nullptr));
    EXPECT_EQ(3, log.deleted);
    EXPECT_TRUE(_calls.seen.empty()); // slot 0 is set only on a made TOC view
    EXPECT_EQ(nullptr, find("toc", 1));
    // A server context has no windows for the application's TOC views.
    SxlWindowRecord record = {nullptr, nullptr, 0, (HWND)&record};
    EXPECT_EQ(nullptr, SXLNEWTOCVIEWFROMGUI(book, &record, "toc", 1, nullptr, 0, 0));
    EXPECT_EQ(2, SXLGETERROR(nullptr));
    EXPECT_EQ(nullptr, SXLNEWTOCVIEWFROMWINDOWS(book, (HWND)&record, "toc", 1, nullptr, 0, 0));
    EXPECT_EQ(nullptr, SXLNEWTOCVIEWFROMGUI(nullptr, &record, "toc", 1, nullptr, 0, 0));
}

TEST_F(SxlTocViewTest, TwoTocViewsOfOneKeyAreFoundNewestFirstAndTheOlderAfterTheNewerGoes)
{
    // Both have the key ("toc", 1). The newer hides the older in lookups without replacing it, so
    // the older comes back once the newer is destroyed.
    _SXLTOCVIEW *older = make("toc", 1);
    _SXLTOCVIEW *newer = make("toc", 1);
    ASSERT_TRUE(older && newer);
    EXPECT_EQ(newer, find("toc", 1));
    SXLDESTROYTOCVIEW(newer);
    EXPECT_EQ(older, find("toc", 1));
    SXLDESTROYTOCVIEW(older);
    EXPECT_EQ(nullptr, find("toc", 1));
}

TEST_F(SxlTocViewTest, DestroyingTellsSlotZeroOnceAndRefusesBadHandles)
{
    _SXLTOCVIEW *t = make("toc", 1, _destroyAgain);
    ASSERT_NE(nullptr, t);
    SXLDESTROYTOCVIEW(t);
    EXPECT_EQ(std::vector<std::string>{"destroyed"}, _calls.seen);
    EXPECT_EQ(1, log.deleted);

    // Created before the call, so that it is there to catch what the call reports.
    BookTestReports reports;
    // A zeroed object that the API did not make. It lies on the stack, so it must be reported as
    // 8011 and left alone, not deleted. The null handle below has only to be put up with.
    _SXLTOCVIEW fake = {};
    SXLDESTROYTOCVIEW(&fake);
    EXPECT_TRUE(reports.has(8011));
    SXLDESTROYTOCVIEW(nullptr);
}

TEST_F(SxlTocViewTest, TheBookTakesItsTocViewsWithIt)
{
    _SXLTOCVIEW *a = make("toc", 1, _record, 1);
    _SXLTOCVIEW *b = make("second", 2, _record, 2);
    ASSERT_TRUE(a && b);
    // The book's end destroys both TOC views, and each still tells its slot 0. The 1 and 2 in the
    // expected lines are the data given to make, not slot numbers.
    SXLDESTROYBOOK(book);
    book = nullptr;
    std::vector<std::string> seen = _calls.seen;
    // Sorted because the test does not fix the order in which the TOC views go.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ((std::vector<std::string>{"slot 1 0 0", "slot 2 0 0"}), seen);
    EXPECT_EQ(2, log.deleted);
}

TEST_F(SxlTocViewTest, ClicksGoToSlotOneElseToTheBooksTocCallback)
{
    _SXLTOCVIEW *t = make("toc", 1);
    ASSERT_NE(nullptr, t);
    // Slots run from 0 to 2; 3 and -1 are the nearest values outside. The data 9 would show up in
    // the log if a refused callback had been set after all.
    EXPECT_EQ(-1, SXLADDTOCVIEWCALLBACK(t, 3, _record, 9));
    EXPECT_EQ(-1, SXLADDTOCVIEWCALLBACK(t, -1, _record, 9));
    EXPECT_EQ(-1, SXLADDTOCVIEWCALLBACK(nullptr, 1, _record, 9));
    ASSERT_EQ(0, SXLADDTOCVIEWCALLBACK(t, 1, _record, 1));
    ASSERT_EQ(0, SXLADDTOCVIEWCALLBACK(t, 2, _record, 2));
    ASSERT_EQ(0, SXLSETTOCCALLBACK(book, _bookToc, 7));
    EXPECT_EQ(-1, SXLSETTOCCALLBACK(nullptr, _bookToc, 7));

    // Element 4 and the second number reach slot 1 unchanged, as "slot 1 4 2". The book's callback
    // is set as well but must stay silent while slot 1 is taken.
    _SXLtocViewClick(t->tocView, t, 4, 2);
    _SXLtocViewChanged(t->tocView, t);
    EXPECT_EQ((std::vector<std::string>{"slot 1 4 2", "slot 2 0 0"}), _calls.seen);

    // Without slot 1 the link is followed: the book's TOC callback takes it.
    _calls = {};
    // A null function empties the slot. The click on element 4 then goes to the book's callback
    // with its data, giving "book toc 7 4".
    SXLADDTOCVIEWCALLBACK(t, 1, nullptr, 0);
    _SXLtocViewClick(t->tocView, t, 4, 1);
    EXPECT_EQ(std::vector<std::string>{"book toc 7 4"}, _calls.seen);
    // Neither: no view of the book shows the element.
    SXLSETTOCCALLBACK(book, nullptr, 0);
    // Called directly to see the result: with no callback and no view of the book, the link has
    // nowhere to go and gives -1.
    EXPECT_EQ(-1, _SXLfollowTocLink(book, t->styleSheet, 4));
    SXLDESTROYTOCVIEW(t);
}

TEST_F(SxlTocViewTest, AClickOrChangeCallbackMayDestroyItsTocView)
{
    for (int16_t slot : {SXL_TOCVIEW_SLOT_CLICK, SXL_TOCVIEW_SLOT_CHANGED}) {
        SCOPED_TRACE(slot);
        _calls = {};
        log.deleted = 0;
        // Slot 0 gets _record with data 0, so the destruction itself leaves "slot 0 0 0" after the
        // line of the callback that caused it.
        _SXLTOCVIEW *t = make("toc", 1, _record, 0);
        ASSERT_NE(nullptr, t);
        ASSERT_EQ(0, SXLADDTOCVIEWCALLBACK(t, slot, _destroyIt, slot));
        // Fetched before the call, which destroys both t and w. Afterwards neither may be touched,
        // so the test looks at the log and the lookup instead.
        SxlTocViewWindow *w = t->tocView;
        if (slot == SXL_TOCVIEW_SLOT_CLICK)
            _SXLtocViewClick(w, t, 4, 1);
        else
            _SXLtocViewChanged(w, t);
        EXPECT_EQ((std::vector<std::string>{"slot " + std::to_string(slot) + " destroys", "slot 0 0 0"}),
                  _calls.seen);
        EXPECT_EQ(1, log.deleted);
        EXPECT_EQ(nullptr, find("toc", 1));
    }
}

TEST_F(SxlTocViewTest, InquiriesGiveTheTocWindow)
{
    _SXLTOCVIEW *a = make("toc", 1);
    _SXLTOCVIEW *b = make("toc", 2);
    ASSERT_TRUE(a && b);
    // The record is shared by all calls, so first->window is compared before the next inquiry
    // overwrites it. After that, first describes b.
    const SxlWindowRecord *first = SXLINQTOCVIEWGUI(a);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(a->tocView->window(), first->window);
    const SxlWindowRecord *second = SXLINQTOCVIEWGUI(b);
    EXPECT_EQ(first, second); // one record, overwritten
    EXPECT_EQ(b->tocView->window(), second->window);
    EXPECT_EQ(nullptr, second->instance);
    EXPECT_EQ(0, second->reserved);
    EXPECT_EQ(b->tocView->window(), SXLINQTOCVIEWHWND(b));
    EXPECT_EQ(nullptr, SXLINQTOCVIEWGUI(nullptr));
    EXPECT_EQ(nullptr, SXLINQTOCVIEWHWND(nullptr));
    EXPECT_EQ(nullptr, SXLINQTOCVIEWBOOK(nullptr));
}

TEST_F(SxlTocViewTest, HitCountsAndPrintingReachTheTocWindow)
{
    _SXLTOCVIEW *t = make("toc", 1);
    ASSERT_NE(nullptr, t);
    // A null query is not an error here: it reaches the window as no hits.
    EXPECT_EQ(0, SXLQUERYUPDATETOCVIEW(nullptr, t, 2));
    EXPECT_EQ("no hits 4", log.calls.back());

    DeviceLog printed;
    _device = &printed;
    // From here printing makes a device that writes to printed, through the pointer set just
    // before.
    _SXLsetPrintDeviceMaker(_makeDevice);
    log.selected = {2, 8}; // the first and the third section
    EXPECT_EQ(0, SXLPRINTTOCVIEWSECTIONS(t, "print", 0, 0));
    std::vector<std::string> texts;
    // Keeps what follows the two fields after "text ". In "text 10 20 first" the blanks after the
    // fields are at 7 and 10, so the text starts at 11 and gives "first"; blanks within the text
    // itself are kept.
    for (const std::string &c : printed.calls)
        if (c.rfind("text ", 0) == 0) texts.push_back(c.substr(c.find(' ', c.find(' ', 5) + 1) + 1));
    EXPECT_EQ((std::vector<std::string>{"first", "third"}), texts);
    EXPECT_EQ(-1, SXLPRINTTOCVIEWSECTIONS(nullptr, "print", 0, 0));
    // Undone before printed goes out of scope, or later printing would record to a dead log.
    _SXLsetPrintDeviceMaker(nullptr);
    _device = nullptr;
    SXLDESTROYTOCVIEW(t);
}

TEST_F(SxlTocViewTest, TheBookLevelTocAndLookupWindowsAreEntriesThatDoNothing)
{
    // The arguments are arbitrary, since the results are fixed: -1 from the calls, and 0 from
    // SXLINQTOCHWND, which would return a handle.
    EXPECT_EQ(-1, SXLCREATETOCWINDOW(1, 2, 3));
    EXPECT_EQ(-1, SXLCREATETOCWINDOWFROMWINDOWS(1, 2));
    EXPECT_EQ(-1, SXLMAPTOCWINDOW(1));
    EXPECT_EQ(-1, SXLUNMAPTOCWINDOW(1));
    EXPECT_EQ(0, SXLINQTOCHWND(1));
    EXPECT_EQ(-1, SXLCREATELOOKUPWINDOW(1, 2, 3));
    EXPECT_EQ(-1, SXLMAPLOOKUPWINDOW(1));
    EXPECT_EQ(-1, SXLUNMAPLOOKUPWINDOW(1));
}

// ---- Element access -----------------------------------------------------------------

TEST(SxlElement, ParseAttributeUnquotesAndKeepsInnerBlanks)
{
    // The name is matched without regard to case, in the text ("Target") and in the request
    // ("TITLE"). Of two attributes with one name the first wins. Blanks inside quotes stay, even
    // the one at the end.
    struct {
        const char *text, *name, *value; // NULL: absent
    } cases[] = {
        {"filename=pic.ppm title='A title'", "title", "A title"},
        {"filename=pic.ppm title=\"Two  words \"", "TITLE", "Two  words "},
        {"Target=7 window=a", "target", "7"},
        {"cmd=\"prog a\" cmd=second", "cmd", "prog a"},
        {"filename=pic.ppm", "title", nullptr},
        {"", "title", nullptr},
    };
    for (const auto &c : cases) {
        // Starts with other text, so a found value must really have been written; success also
        // returns this very buffer.
        char buffer[64] = "junk";
        char *r = SXLPARSEATTRIBUTE(nullptr, c.text, c.name, buffer, sizeof buffer);
        if (c.value) {
            EXPECT_EQ(buffer, r) << c.text;
            EXPECT_STREQ(c.value, buffer) << c.text;
        } else {
            EXPECT_EQ(nullptr, r) << c.text;
        }
    }
    // Four bytes hold three characters and the closing zero, so "A title" is cut to "A t" and
    // still counts as found. No buffer, or a size of 0, gives nullptr.
    char small[4];
    EXPECT_STREQ("A t", SXLPARSEATTRIBUTE(nullptr, "title='A title'", "title", small, sizeof small));
    EXPECT_EQ(nullptr, SXLPARSEATTRIBUTE(nullptr, "title=x", "title", nullptr, 8));
    EXPECT_EQ(nullptr, SXLPARSEATTRIBUTE(nullptr, "title=x", "title", small, 0));
}

namespace {

class SxlElementTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = TESTscratchDir("sxlelem");
        db = TESTjoin(dir, "db");
        ASSERT_GE(OSmakeDirs(db.c_str()), 0);
        // Elements 2 (a), 4 (b), 6 (b, inside 4), 8 (the quote), 10 (query words), 12 (role).
        ASSERT_TRUE(BOOKTESTwrite(db, "b",
                                  "<R><S id=a>one</><S ID=b>two<P id=b>three</></><S id='x\"y'>four</>"
                                  "<S id='or not'>five</><S role=b>six</></>"));
        ASSERT_TRUE(IDXWbuildBook(db.c_str(), "b"));
        // Gets no index, unlike "b", for the test that a lookup in such a book is reported.
        ASSERT_TRUE(BOOKTESTwrite(db, "noindex", "<R><S id=a>one</></>"));
        ctx = SXLNEWCONTEXTSERVER(TESTsourcePath("sample/data").c_str(), TESTjoin(dir, "p").c_str(),
                                  TESTjoin(dir, "q").c_str(), 0);
        ASSERT_NE(nullptr, ctx);
        book = SXLNEWBOOK(ctx, db.c_str(), "b", nullptr, 0, 0);
        ASSERT_TRUE(book && book->index);
    }
    void TearDown() override { SXLDESTROYCONTEXT(ctx); }
    // The first element the query text itself finds (the parser's way).
    Eid parsed(const std::string &text)
    {
        int32_t flags = 0;
        HitList *h = QRYrun(book->index, text.c_str(), &flags);
        // Gives 0 both when the query fails and when it has no hits, the same value as
        // SXLGETELEMENT for nothing found. The number is copied out before the result is freed.
        Eid e = h && h->count ? (Eid)HITat(h->pages, 0).element : 0;
        QRYfreeResult(h);
        return e;
    }
    std::string dir, db;
    _SXLCONTEXT *ctx = nullptr;
    _SXLBOOK *book = nullptr;
};

} // namespace

TEST_F(SxlElementTest, TheFirstElementWithTheValueInDocumentOrder)
{
    // Element 4 writes its attribute as ID and is found as "id" too; it comes before 6, which has
    // the same value. The values x"y and "or not" must be taken as plain text, not as the end of a
    // string or as query words. Empty and null names or values find 0.
    struct {
        const char *name, *value;
        Eid expected;
    } cases[] = {
        {"id", "a", 2}, {"id", "b", 4}, {"ID", "b", 4}, {"role", "b", 12},
        {"id", "x\"y", 8}, {"id", "or not", 10}, {"id", "nosuch", 0}, {"nosuch", "a", 0},
        {"id", "", 0}, {"", "a", 0}, {nullptr, "a", 0}, {"id", nullptr, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.expected, SXLGETELEMENT(book, c.name, c.value))
            << (c.name ? c.name : "NULL") << "=" << (c.value ? c.value : "NULL");
    // Plain values find what the query language finds for the same test.
    for (const char *v : {"a", "b"}) EXPECT_EQ(parsed(std::string("<id=\"") + v + "\">"), SXLGETELEMENT(book, "id", v));
    EXPECT_EQ(0, SXLGETELEMENT(nullptr, "id", "a"));
}

TEST_F(SxlElementTest, ABookWithoutIndexReports4255)
{
    // A missing index does not keep the book from opening; it shows only at the lookup, which
    // gives 0 and a report.
    _SXLBOOK *plain = SXLNEWBOOK(ctx, db.c_str(), "noindex", nullptr, 0, 0);
    ASSERT_TRUE(plain && !plain->index);
    BookTestReports reports;
    EXPECT_EQ(0, SXLGETELEMENT(plain, "id", "a"));
    EXPECT_TRUE(reports.has(SXL_ERR_NO_FULLTEXT));
}

// The sample book GUIDE: each attribute value's first element in document
// order, as a walk over the element directory finds it.
TEST(SxlElementGuide, LookupsAgreeWithAWalkOverTheElements)
{
    std::string dir = TESTscratchDir("sxlelemguide");
    _SXLCONTEXT *ctx = SXLNEWCONTEXTSERVER(TESTsourcePath("sample/data").c_str(), TESTjoin(dir, "p").c_str(),
                                           TESTjoin(dir, "q").c_str(), 0);
    ASSERT_NE(nullptr, ctx);
    std::string db = TESTsourcePath("build/native/sample/data/LinuxDoc");
    _SXLBOOK *guide = SXLNEWBOOK(ctx, db.c_str(), "GUIDE", nullptr, 0, 0);
    ASSERT_TRUE(guide && guide->index) << "sample books not built";
    EtBook *et = guide->book;
    // Finds the answer without the index, by trying each element from the root to its last
    // descendant. Elements are numbered in document order, so the first match is the smallest
    // number. The value must match exactly, case included.
    auto walk = [&](const char *name, const char *value) -> Eid {
        char buffer[512];
        Eid last = ETlastDescendant(et, ETgetRoot(et));
        for (Eid e = ETgetRoot(et); e <= last; e++)
            if (ETgetAttribute(et, e, name, buffer, sizeof buffer, CHARlower) && strcmp(buffer, value) == 0) return e;
        return 0;
    };
    struct {
        const char *name, *value;
    } cases[] = {{"id", "sgml"},         {"id", "cross-ref"},
                 {"name", "urlnam"},     {"name", "How LinuxDoc-Tools Works"},
                 {"url", "https://www.gnu.org/software/groff"}, {"id", "no-such-label"}};
    // Without this count the test would pass if walk and lookup both gave 0 throughout. Five of
    // the six values must exist; "no-such-label" is the one that must not.
    int found = 0;
    for (const auto &c : cases) {
        Eid expected = walk(c.name, c.value);
        found += expected != 0;
        EXPECT_EQ(expected, SXLGETELEMENT(guide, c.name, c.value)) << c.name << "=" << c.value;
    }
    EXPECT_EQ(5, found); // the sample still carries the values the table names
    SXLDESTROYCONTEXT(ctx);
}
