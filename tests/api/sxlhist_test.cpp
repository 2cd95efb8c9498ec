// Journals and histories of the SXL interface: titles, the recorder table,
// the recording step with a view's back list, playing decisions against a
// fake views side, and a history whose window the user closed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/sxl.h"
#include "api/sxlctx.h"
#include "api/sxlhist.h"
#include "bookstore/hist.h"
#include "core/err.h"
#include "core/hash.h"
#include "core/os.h"
#include "tests/support/testenv.h"

namespace {

// A view without a book: its place and its back list.
class FakeView : public SxlHistView {
public:
    // The back list stays null until a test sets it, which is how a view without one is tried. The
    // test that creates the list also frees it.
    HistList *back = nullptr;
    // Above zero the state counts visits, below zero it names the entry gone back to (-3 is entry
    // 3), and zero means going back is under way.
    int32_t state = 1;
    int32_t top = 7;
    const char *viewName() override { return "fulltext"; }
    int32_t root() override { return 1; }
    int32_t topElement() override { return top; }
    const char *bookTitle() override { return "Guide"; }
    EtBook *book() override { return nullptr; }
    HistList *backList() override { return back; }
    int32_t backState() override { return state; }
    void setBackState(int32_t s) override { state = s; }
};

// A journal without a window: it keeps what it is told so that tests can read it back, and counts
// its live objects so that a journal left undeleted shows up.
class FakeJournal : public SxlJournal {
public:
    static int alive;
    std::vector<int32_t> recorded;
    std::vector<std::string> boxes;
    void (*closeFn)(SxlJournal *, intptr_t) = nullptr;
    intptr_t closeData = 0;
    int shown = 0;
    FakeJournal() { alive++; }
    ~FakeJournal() override { alive--; }
    // Only the element number is kept; it is enough to tell which visits arrived and in what
    // order. Returning true reports the entry as taken.
    bool recordEntry(const char *, int16_t, const char *, const char *, int16_t, const char *, int32_t,
                     int32_t element, int64_t) override
    {
        recorded.push_back(element);
        return true;
    }
    void show() override { shown++; }
    void hide() override {}
    void toTop() override {}
    int newJournal() override { return 0; }
    int openJournal() override { return 0; }
    // The message is formatted from its number as a real box would need it, so tests can compare
    // the text. An unknown format leaves an empty string, and the text is held to the 256-byte
    // buffer.
    void errorBox(int number, const FmtArg *args, int nargs) override
    {
        const char *format = nullptr;
        ERRerrorText(nullptr, number, &format, nullptr);
        char text[256];
        FMTformat(text, sizeof text, format ? format : "", args, nargs);
        boxes.push_back(text);
    }
    void setCloseHandler(void (*fn)(SxlJournal *, intptr_t), intptr_t data) override
    {
        closeFn = fn;
        closeData = data;
    }
    // Plays the user's close request. A handler must have been set before, as the pointer is
    // called untested. Nothing is touched after the call, so the handler may delete this journal.
    void userCloses() { closeFn(this, closeData); }
};
int FakeJournal::alive = 0;
// The journal made last, owned by whoever asked for it. The pointer dangles once that journal is
// destroyed, and tests null it to prove that no new one was made.
FakeJournal *_lastMade = nullptr;

SxlJournal *makeFake(_SXLCONTEXT *, const char *)
{
    return _lastMade = new FakeJournal;
}

class SxlHistTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string dir = TESTscratchDir("sxlhist");
        std::string priv = TESTjoin(dir, "private"), pub = TESTjoin(dir, "public");
        OSmakeDirs(priv.c_str());
        OSmakeDirs(pub.c_str());
        ctx = SXLNEWCONTEXTSERVER(TESTsourcePath("sample/data").c_str(), priv.c_str(), pub.c_str(), 0);
        ASSERT_NE(nullptr, ctx);
        // The count is static and outlives a test, so each test starts it again from zero.
        FakeJournal::alive = 0;
        // The maker is set without naming a context, so it outlasts this one; TearDown has to put
        // it back with a null.
        _SXLsetJournalMaker(makeFake);
    }
    void TearDown() override
    {
        // The context goes first because some tests leave a journal window or a history open.
        // Destroying the context must delete those too, and only then can the live count be
        // expected at zero.
        SXLDESTROYCONTEXT(ctx);
        _SXLsetJournalMaker(nullptr);
        EXPECT_EQ(0, FakeJournal::alive);
        OSrunAtExit();
    }
    _SXLCONTEXT *ctx = nullptr;
};

TEST(SxlHistTitles, PositionAndLaunchTitlesKeepTheirLimits)
{
    std::string book60(60, 'B'), text80(80, 't'), long300(300, 'x');
    std::string t = _SXLpositionTitle(book60.c_str(), text80.c_str());
    // The book title is cut to 56 characters and the text to 54, so the longest title is 56 + 2 +
    // 54 + 3 = 115.
    EXPECT_EQ(std::string(56, 'B') + ": " + std::string(54, 't') + "...", t);
    EXPECT_EQ(115u, t.size());
    // The three dots are added even when nothing was cut.
    EXPECT_EQ("Guide: Intro...", _SXLpositionTitle("Guide", "Intro"));
    // A null part counts as empty but its separators stay, hence the two spaces in "Guide:  cmd".
    // The whole is held to 255 characters: after "G: ", 249 letters and a space, two are left for
    // "tail"; after "G: F ", 250 are left for the last part.
    struct {
        const char *book, *first, *second;
        std::string expected;
    } cases[] = {
        {"Guide", "Raster", "fig.pbm", "Guide: Raster fig.pbm"},
        {"Guide", nullptr, "cmd", "Guide:  cmd"},
        {"Guide", "Raster", nullptr, "Guide: Raster "},
        {long300.c_str(), nullptr, nullptr, std::string(240, 'x') + ":  "},
        {"G", long300.c_str(), "tail", "G: " + std::string(249, 'x') + " ta"},
        {"G", "F", long300.c_str(), "G: F " + std::string(250, 'x')},
    };
    for (auto &c : cases) {
        std::string got = _SXLlaunchTitle(c.book, c.first, c.second);
        EXPECT_EQ(c.expected, got);
        EXPECT_LE(got.size(), 255u);
    }
}

TEST_F(SxlHistTest, HistoriesRecordOnlyWhileOn)
{
    _SXLHISTORY *h = SXLNEWHISTORY(ctx, 2);
    ASSERT_NE(nullptr, h);
    // A new history enters the recorder table at once, keyed by its own address, but paused.
    EXPECT_EQ(SXL_REC_HISTORY_PAUSED, HASHgetLong(ctx->recorders, (intptr_t)h));
    FakeView v;
    _SXLrecordVisit(ctx, &v, 10, "Guide: a...", SXL_GENRE_POSITION);
    EXPECT_EQ(0, HISTcount(h->list)); // paused
    EXPECT_EQ(0, SXLTOGGLEHISTORY(h, 1));
    EXPECT_EQ(SXL_REC_HISTORY_ON, HASHgetLong(ctx->recorders, (intptr_t)h));
    // Three visits go into a history made for two entries, so 11 falls out and 12 and 13 move to
    // places 1 and 2. Entries are counted from 1.
    for (int32_t e : {11, 12, 13}) _SXLrecordVisit(ctx, &v, e, "t", SXL_GENRE_POSITION);
    // The maximum drops the oldest first.
    ASSERT_EQ(2, HISTcount(h->list));
    EXPECT_EQ(12, HISTgetElement(h->list, 1));
    EXPECT_EQ(13, HISTgetElement(h->list, 2));
    EXPECT_STREQ("fulltext", HISTgetView(h->list, 2, nullptr));
    EXPECT_EQ(-1, SXLTOGGLEHISTORY(nullptr, 1));
    // Deleting: 0 is the last entry; beyond the list -1.
    EXPECT_EQ(0, SXLDELETEHISTORYITEM(h, 0));
    // Entry 13 was the last and is gone, which leaves 12 alone; the file saved below therefore
    // holds one entry.
    EXPECT_EQ(12, HISTgetElement(h->list, 1));
    EXPECT_EQ(-1, SXLDELETEHISTORYITEM(h, 5));
    // Save and load through journal files.
    std::string path = TESTjoin(TESTscratchDir("sxlhist"), "h.jrn");
    EXPECT_EQ(0, SXLSAVEHISTORY(h, path.c_str()));
    _SXLHISTORY *g = SXLNEWHISTORY(ctx, 10);
    EXPECT_EQ(0, SXLLOADHISTORY(g, path.c_str()));
    EXPECT_EQ(1, HISTcount(g->list));
    EXPECT_EQ(-1, SXLLOADHISTORY(g, (path + ".none").c_str()));
    SXLDESTROYHISTORY(h);
    // The lookup gives 0 for a key that is not in the table, so the address of the destroyed
    // history is no longer recorded to.
    EXPECT_EQ(0, HASHgetLong(ctx->recorders, (intptr_t)h));
    // g is left for the context's teardown.
}

TEST_F(SxlHistTest, RecordingJournalWindowsTakeEveryVisit)
{
    ASSERT_EQ(0, SXLSHOWHISTWINDOW(ctx, 0));
    FakeJournal *w = _lastMade;
    EXPECT_EQ(1, w->shown);
    EXPECT_EQ(SXL_REC_JOURNAL_OFF, HASHgetLong(ctx->recorders, (intptr_t)w));
    FakeView v;
    _SXLrecordVisit(ctx, &v, 3, "t", SXL_GENRE_POSITION);
    EXPECT_TRUE(w->recorded.empty());
    // Event 0 starts recording and event 1 stops it; both only change the journal's value in the
    // recorder table.
    _SXLjournalEvent(w, ctx, 0, 0, 0);
    EXPECT_EQ(SXL_REC_JOURNAL_ON, HASHgetLong(ctx->recorders, (intptr_t)w));
    _SXLrecordVisit(ctx, &v, 4, "t", SXL_GENRE_POSITION);
    _SXLrecordVisit(ctx, &v, 5, "t", SXL_GENRE_LAUNCH);
    // Launches reach a journal as well as positions, unlike the back list. Visit 3 came before
    // recording began and is absent.
    EXPECT_EQ((std::vector<int32_t>{4, 5}), w->recorded);
    _SXLjournalEvent(w, ctx, 1, 0, 0);
    EXPECT_EQ(SXL_REC_JOURNAL_OFF, HASHgetLong(ctx->recorders, (intptr_t)w));
    // Journal mode finds the window again instead of making another.
    _lastMade = nullptr;
    EXPECT_EQ(0, _SXLshowJournalMode(ctx, false));
    EXPECT_EQ(nullptr, _lastMade);
    // Event 3 closes it: out of the table and destroyed.
    _SXLjournalEvent(w, ctx, 3, 0, 0);
    EXPECT_EQ(0, FakeJournal::alive);
    // The journal is already deleted here, so its pointer serves only as a key and must not be
    // followed.
    EXPECT_EQ(0, HASHgetLong(ctx->recorders, (intptr_t)w));
}

TEST_F(SxlHistTest, BackListFollowsVisitsAndGoBacks)
{
    FakeView v;
    v.back = HISTnew("back");
    v.state = 1;
    for (int32_t e : {1, 2, 3, 4}) _SXLrecordVisit(ctx, &v, e, "t", SXL_GENRE_POSITION);
    // Each of the four visits adds one to the state, from 1 to 5.
    EXPECT_EQ(5, v.state);
    EXPECT_EQ(4, HISTcount(v.back));
    // A launch counts as a visit but is not added to the back list.
    _SXLrecordVisit(ctx, &v, 9, "t", SXL_GENRE_LAUNCH);
    EXPECT_EQ(4, HISTcount(v.back));
    EXPECT_EQ(6, v.state);
    // After going back to entry 3 the next move appends entry 3 again, then itself.
    v.state = -3;
    _SXLrecordVisit(ctx, &v, 8, "t", SXL_GENRE_POSITION);
    EXPECT_EQ(1, v.state);
    // Four entries were there; the place gone back to and the new place make six, and the state
    // starts again at 1.
    ASSERT_EQ(6, HISTcount(v.back));
    EXPECT_EQ(3, HISTgetElement(v.back, 5));
    EXPECT_EQ(8, HISTgetElement(v.back, 6));
    // While going back (state 0) nothing is added.
    v.state = 0;
    _SXLrecordVisit(ctx, &v, 6, "t", SXL_GENRE_POSITION);
    EXPECT_EQ(6, HISTcount(v.back));
    // Saving the present place twice adds it once.
    v.top = 42;
    EXPECT_EQ(0, _SXLsaveBackPosition(&v));
    EXPECT_EQ(0, _SXLsaveBackPosition(&v));
    // The second call finds element 42 already at the end and adds nothing, yet still returns 0.
    // The state is left as it was.
    EXPECT_EQ(7, HISTcount(v.back));
    EXPECT_EQ(42, HISTgetElement(v.back, 7));
    EXPECT_EQ(0, v.state);
    FakeView none;
    EXPECT_EQ(-1, _SXLsaveBackPosition(&none));
    HISTfree(v.back);
}

// A views side that plays from a table.
class FakePlay : public SxlPlayHost {
public:
    bool bookThere = true, bookOpens = true, viewThere = false, viewMade = true;
    int16_t present = 3;
    // Nonzero addresses with no object behind them. The methods below do not read through them,
    // and the playing step may only test them and pass them on.
    _SXLBOOK *book = (_SXLBOOK *)0x1000;
    _SXLVIEW *view = (_SXLVIEW *)0x2000;
    bool opened = false;
    int32_t madeFlags = -1;
    std::vector<std::string> calls;
    std::vector<int> reports;
    // The flag is true only when the book was not open and could be opened. It is false both for a
    // book already open and for a failure, so the returned pointer tells those two apart.
    _SXLBOOK *findOrOpenBook(const char *, bool *o) override
    {
        *o = !bookThere && bookOpens;
        opened = *o;
        return bookThere || bookOpens ? book : nullptr;
    }
    EtBook *elementDirectory(_SXLBOOK *) override { return nullptr; }
    int16_t revision(_SXLBOOK *, int32_t) override { return present; }
    _SXLVIEW *findView(_SXLBOOK *, const char *, const char *, int32_t) override
    {
        return viewThere ? view : nullptr;
    }
    _SXLVIEW *makeView(_SXLBOOK *, const char *, int32_t, int32_t flags) override
    {
        // The flags are noted before the outcome is known, so a failed attempt still shows which
        // flags were asked for.
        madeFlags = flags;
        return viewMade ? view : nullptr;
    }
    void scrollAndMap(_SXLVIEW *, int32_t e) override { calls.push_back("scroll " + std::to_string(e)); }
    void launchStored(_SXLVIEW *, int32_t e) override { calls.push_back("launch " + std::to_string(e)); }
    void launchAnnot(_SXLVIEW *, int32_t, const char *) override { calls.push_back("annot"); }
    void report(int number, const char *) override { reports.push_back(number); }
};

TEST_F(SxlHistTest, PlayingDecidesFromBookRevisionAndView)
{
    // A book already open gives a new view flags 0x41, one opened for the playing 0x69, and an
    // existing view is used without making any. Genre 6 scrolls and genre 5 launches. A stored
    // revision of 3 against a present 4 stops with a box, while -1 on both sides is reported and
    // still played.
    struct {
        bool bookThere, bookOpens;
        int16_t present, stored;
        bool viewThere, viewMade;
        int16_t genre;
        const char *box;   // start of the box text, "" none
        int report;
        int32_t flags;     // of the view made, -1 none
        const char *call;  // "" none
    } cases[] = {
        {true, true, 3, 3, false, true, 6, "", 0, 0x41, "scroll 9"},
        {false, true, 3, 3, false, true, 6, "", 0, 0x69, "scroll 9"},
        {true, true, 3, 3, true, true, 6, "", 0, -1, "scroll 9"},
        {true, true, 3, 3, true, true, 5, "", 0, -1, "launch 9"},
        {false, false, 3, 3, false, true, 6, "The book", 0, -1, ""},
        {true, true, 4, 3, false, true, 6, "The book", 0, -1, ""},
        {true, true, -1, -1, true, true, 6, "", 2265, -1, "scroll 9"},
        {true, true, 3, 3, false, false, 6, "The fulltext view", 0, 0x41, ""},
    };
    int k = 0;
    for (auto &c : cases) {
        HistList *list = HISTnew("j");
        // The single entry carries the row's genre and stored revision and points at element 9,
        // the number expected in the calls.
        HISTadd(list, 0, "Guide: x", c.genre, "", "guide", c.stored, "fulltext", 1, 9, 5);
        FakePlay host;
        host.bookThere = c.bookThere;
        host.bookOpens = c.bookOpens;
        host.present = c.present;
        host.viewThere = c.viewThere;
        host.viewMade = c.viewMade;
        // Made anew for each row so that boxes do not add up; leaving the loop body brings the
        // live count back to zero.
        FakeJournal w;
        _SXLplayEntry(ctx, &host, &w, list, 1);
        if (*c.box) {
            ASSERT_EQ(1u, w.boxes.size()) << k;
            // Only the start of the message is compared, as the rest depends on the entry's names.
            EXPECT_EQ(0u, w.boxes[0].find(c.box)) << k << ": " << w.boxes[0];
        } else {
            EXPECT_TRUE(w.boxes.empty()) << k;
        }
        EXPECT_EQ(c.report ? std::vector<int>{c.report} : std::vector<int>{}, host.reports) << k;
        EXPECT_EQ(c.flags, host.madeFlags) << k;
        EXPECT_EQ(*c.call ? std::vector<std::string>{c.call} : std::vector<std::string>{}, host.calls) << k;
        HISTfree(list);
        k++;
    }
}

std::vector<intptr_t> _commandValues;
intptr_t _commandSeen(_SXLCONTEXT *, intptr_t, intptr_t a, intptr_t b, intptr_t c, intptr_t d)
{
    // Values are appended, so a second call would make the list longer than the four expected and
    // fail the test.
    _commandValues.insert(_commandValues.end(), {a, b, c, d});
    return 0;
}

// Journal event 4 is an application command: slot 4 with the value alone.
TEST_F(SxlHistTest, JournalApplicationCommandReachesSlotFour)
{
    ASSERT_EQ(0, SXLSHOWHISTWINDOW(ctx, 0));
    ASSERT_NE(nullptr, _lastMade);
    _commandValues.clear();
    ctx->callbacks[SXL_SLOT_COMMAND] = {_commandSeen, 0};
    _SXLjournalEvent(_lastMade, ctx, 4, 123, 9);
    // The value 123 arrives first; the 9 sent with the event is dropped and the remaining
    // arguments are zero.
    EXPECT_EQ((std::vector<intptr_t>{123, 0, 0, 0}), _commandValues);
    ctx->callbacks[SXL_SLOT_COMMAND] = {nullptr, 0};
}

TEST_F(SxlHistTest, AClosedHistoryWindowIsForgotten)
{
    _SXLHISTORY *h = SXLNEWHISTORY(ctx, 10);
    // Until it is mapped a history has no window, so hiding or raising it fails.
    EXPECT_EQ(-1, SXLUNMAPHISTORY(h));
    EXPECT_EQ(-1, SXLRAISEHISTORY(h));
    ASSERT_EQ(0, SXLMAPHISTORY(h));
    FakeJournal *w = _lastMade;
    EXPECT_EQ(1, w->shown);
    EXPECT_EQ(0, SXLMAPHISTORY(h)); // the same window again
    EXPECT_EQ(2, w->shown);
    EXPECT_EQ(0, SXLRAISEHISTORY(h));
    // The user records into it, then closes it: the history forgets it.
    _SXLjournalEvent(w, ctx, 0, 0, 0);
    _SXLjournalEvent(w, ctx, 3, 0, 0);
    EXPECT_EQ(0, FakeJournal::alive);
    // The history must drop its pointer when the window is destroyed, or the two calls below would
    // reach a deleted journal.
    EXPECT_EQ(nullptr, h->window);
    EXPECT_EQ(-1, SXLUNMAPHISTORY(h));
    EXPECT_EQ(-1, SXLRAISEHISTORY(h));
    // Closed by its close request: the same.
    ASSERT_EQ(0, SXLMAPHISTORY(h));
    _lastMade->userCloses();
    EXPECT_EQ(nullptr, h->window);
    // Mapping after a close makes a fresh window, so the history itself survives the loss of its
    // window.
    ASSERT_EQ(0, SXLMAPHISTORY(h));
    SXLDESTROYHISTORY(h); // its window goes with it
    EXPECT_EQ(0, FakeJournal::alive);
}

} // namespace
