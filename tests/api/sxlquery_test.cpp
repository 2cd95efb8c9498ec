// Queries of the SXL interface on a small indexed book: the statuses the
// evaluator's flags leave, the busy book, cancellation and destruction from
// the message pump, merges, whole-element results, a query that outlives its
// book, and the updates handed to a view's text pane and TOC.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/sxl.h"
#include "api/sxlctx.h"
#include "api/sxlquery.h"
#include "bookstore/hit.h"
#include "bookstore/idxw.h"
#include "bookstore/qry.h"
#include "tests/bookstore/booktest.h"
#include "tests/bookstore/searchtest.h"
#include "tests/support/testenv.h"

namespace {

// What the views were asked to do.
struct ViewLog {
    std::vector<std::string> calls;
    // The list last handed to _setHitList, null when the pane's hits were cleared. The log only
    // borrows it; the query owns it.
    HitList *hits = nullptr;
    uint32_t mode = 0;
    // What the next first, next or previous step answers. The tests treat 0 as a hit found and
    // take both 1 and -1 as none.
    int stepResult = 0;
    bool hasToc = true;
} _log;

// Logs whether a list or null came in, so a test can tell showing hits from clearing them by the
// call text alone.
void _setHitList(_SXLVIEW *, HitList *h)
{
    _log.hits = h;
    _log.calls.push_back(h ? "hits" : "no hits");
}
void _repaint(_SXLVIEW *) { _log.calls.push_back("repaint"); }
// The comma expression logs the call first and then yields the result the test has set; the two
// step functions below work alike.
int _first(_SXLVIEW *) { return _log.calls.push_back("first"), _log.stepResult; }
int _next(_SXLVIEW *) { return _log.calls.push_back("next"), _log.stepResult; }
int _previous(_SXLVIEW *) { return _log.calls.push_back("previous"), _log.stepResult; }
// The mode goes to its own field and not into the call text, so the call lists compare equal
// whatever the mode is.
bool _toc(_SXLVIEW *, HitList *, uint32_t mode)
{
    _log.mode = mode;
    _log.calls.push_back("toc");
    return _log.hasToc;
}
// Unlike _toc this leaves no entry in calls; the TOC view checks look at mode and the return value
// only.
bool _tocView(_SXLTOCVIEW *, HitList *, uint32_t mode)
{
    _log.mode = mode;
    return _log.hasToc;
}
void _hasHits(_SXLVIEW *, int flag) { _log.calls.push_back(flag ? "has hits" : "no has hits"); }
void _beep(_SXLVIEW *, int count) { _log.calls.push_back("beep " + std::to_string(count)); }
void _error(_SXLVIEW *, int number) { _log.calls.push_back("box " + std::to_string(number)); }
// The entries are matched by position, so their order has to follow the members of
// SxlQueryViewOps. Functions of the same type, such as _first, _next and _previous, could be
// swapped without a compile error.
const SxlQueryViewOps _ops = {_setHitList, _repaint, _first, _next, _previous, _toc, _tocView,
                              _hasHits,    _beep,    _error};

// The pump hook's action for one test.
enum PumpAction { PUMP_NONE, PUMP_QUERY_AGAIN, PUMP_CANCEL, PUMP_DESTROY };
// Shared between a test and the hook that runs inside its query. SetUp assigns {} to it, which
// brings back the initial values, so an action set by one test does not reach the next.
struct {
    PumpAction action = PUMP_NONE;
    int calls = 0;
    _SXLQUERY *inner = nullptr;
    // Starts at -1, which is none of the statuses expected here, so a matching status also proves
    // that the hook ran.
    int innerStatus = -1;
} _pump;

// Called from within SXLNEWQUERY while the evaluation is under way, so its action hits a book in
// use. It repeats the action at each call: inner and innerStatus hold the outcome of the last one.
void _pumpHook(_SXLBOOK *b, intptr_t)
{
    _pump.calls++;
    switch (_pump.action) {
    case PUMP_QUERY_AGAIN:
        _pump.inner = SXLNEWQUERY(b, "alpha", 0);
        // Read at once, before the outer query can leave a status of its own.
        _pump.innerStatus = SXLGETERROR(nullptr);
        break;
    case PUMP_CANCEL: SXLCANCELQUERY(b); break;
    case PUMP_DESTROY: SXLDESTROYBOOK(b); break;
    case PUMP_NONE: break;
    }
}

// Builds the book the expected counts rest on: alpha occurs twice, beta, gamma and delta once,
// word 900 times. Between beta and delta lie 62 words (alpha, gamma and 60 fillers), and "beta and
// delta" is expected to find nothing. Changing the text changes those results.
std::string _outline()
{
    std::string s = "<R><S>alpha beta</><S>alpha gamma</><S>";
    for (int i = 0; i < 60; i++) s += "filler ";
    s += "delta</><S>";
    // Enough postings for the pump to get its turn in mid-evaluation, which the busy, cancel and
    // destroy tests depend on.
    for (int i = 0; i < 900; i++) s += "word ";
    return s + "</></>";
}

// Gives each test a fresh indexed book "b", a second book without an index, and a view whose
// operations only write to _log. Log and pump are globals, because the operations and the hook are
// plain functions, so SetUp has to reset them.
class SxlQueryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        _log = ViewLog();
        _pump = {};
        _SXLsetQueryViewOps(&_ops);
        _SXLsetQueryPumpHook(_pumpHook, 0);
        dir = TESTscratchDir("sxlquery");
        db = TESTjoin(dir, "db");
        ASSERT_TRUE(BOOKTESTwrite(db, "b", _outline()));
        // The index has to be on disk before SXLNEWBOOK opens the book, as the check of
        // book->index right after the opening shows. The book "noindex" is left out on purpose.
        ASSERT_TRUE(IDXWbuildBook(db.c_str(), "b"));
        ASSERT_TRUE(BOOKTESTwrite(db, "noindex", "<R><S>alpha</></>"));
        ctx = SXLNEWCONTEXTSERVER(TESTsourcePath("sample/data").c_str(), TESTjoin(dir, "p").c_str(),
                                  TESTjoin(dir, "q").c_str(), 0);
        ASSERT_NE(nullptr, ctx);
        book = SXLNEWBOOK(ctx, db.c_str(), "b", nullptr, 0, 0);
        ASSERT_NE(nullptr, book);
        ASSERT_NE(nullptr, book->index);
    }
    void TearDown() override
    {
        // The context goes while the operations and the hook are still set, so whatever its
        // destruction calls still finds them.
        SXLDESTROYCONTEXT(ctx);
        _SXLsetQueryViewOps(nullptr);
        _SXLsetQueryPumpHook(nullptr, 0);
    }
    // The hits the evaluator itself gives for the text on the same book.
    std::vector<std::vector<int64_t>> direct(const char *text)
    {
        // A second opening of the same files that bypasses the SXL layer, so the expected hits do
        // not come from the code under test. EXPECT is used because gtest's ASSERT macros need a
        // function returning void.
        SearchBook sb;
        EXPECT_TRUE(sb.open(db, "b"));
        int32_t f = 0;
        HitList *h = QRYrun(sb.index, text, &f);
        // Null counts as no hits. The hits are copied out before the list is freed.
        auto r = h ? SEARCHTESThits(h) : std::vector<std::vector<int64_t>>{};
        QRYfreeResult(h);
        return r;
    }
    std::string dir, db;
    _SXLCONTEXT *ctx = nullptr;
    _SXLBOOK *book = nullptr;
    _SXLVIEW view = {};
};

} // namespace

TEST_F(SxlQueryTest, EvaluatorFlagsGiveTheirStatus)
{
    struct {
        const char *text;
        bool hits;
        int status;
    } cases[] = {
        {"alpha", true, 0},
        {"(alpha", false, SXL_STATUS_QUERY_FAILED},         // syntax error
        {"nowhere", false, SXL_STATUS_QUERY_NO_HITS},
        {"beta and delta", false, SXL_STATUS_QUERY_NO_HITS}, // no hits
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.text);
        _SXLQUERY *q = SXLNEWQUERY(book, c.text, 0);
        EXPECT_EQ(c.status, SXLGETERROR(ctx));
        EXPECT_EQ(c.hits, q != nullptr);
        if (q) {
            EXPECT_EQ(book, q->book);
            EXPECT_EQ(0, q->cursor);
            EXPECT_EQ(direct(c.text), SEARCHTESThits(q->hits));
        }
        // Also reached with null for the refused texts, which has to be harmless.
        SXLDESTROYQUERY(q);
        // Both flags must be down after a failed query too, or the book would stay busy for the
        // next case.
        EXPECT_EQ(0, book->flags & (SXL_BOOK_QUERY_RUNNING | SXL_BOOK_QUERY_STOP));
    }
    EXPECT_GT(_pump.calls, 0); // the pump ran during the evaluation
}

TEST(SxlQueryStatusTest, LaterChecksOverwriteEarlierOnes)
{
    // A list without any hits is enough: it is the pointer being non-null that counts as a result.
    HitList some = {};
    struct {
        bool hits;
        int32_t flags;
        int status;
    } cases[] = {
        {true, 0, 0},
        {false, QRY_F_SYNTAX, 12},
        {false, QRY_F_NOMEM, 4},
        {false, QRY_F_SYNTAX | QRY_F_NOMEM, 4},
        {false, QRY_F_EMPTY, 14},
        {false, QRY_F_SYNTAX | QRY_F_EMPTY, 14},
        {true, QRY_F_MISSING, 11},  // hits with flag 1
        {false, QRY_F_MISSING, 11},
        {false, QRY_F_MISSING | QRY_F_EMPTY, 13},
        {true, QRY_F_MISSING | QRY_F_EMPTY, 11},
        {true, QRY_F_SYNTAX | QRY_F_EMPTY, 0}, // with a result only flag 1 counts
        {false, QRY_F_CANCELLED, 0},
    };
    // Without hits, a later flag replaces an earlier one: syntax alone gives 12, with no memory 4,
    // with empty 14, and empty together with missing 13. With hits the same missing and empty pair
    // gives 11. A cancelled query leaves 0, so a null result with status 0 is possible.
    for (auto &c : cases)
        EXPECT_EQ(c.status, _SXLqueryStatus(c.hits ? &some : nullptr, c.flags)) << c.flags << " " << c.hits;
}

TEST_F(SxlQueryTest, ABookWithoutIndexOrBusyRefusesTheQuery)
{
    _SXLBOOK *plain = SXLNEWBOOK(ctx, db.c_str(), "noindex", nullptr, 0, 0);
    ASSERT_NE(nullptr, plain);
    ASSERT_EQ(nullptr, plain->index);
    BookTestReports reports;
    EXPECT_EQ(nullptr, SXLNEWQUERY(plain, "alpha", 0));
    EXPECT_EQ(SXL_STATUS_QUERY_FAILED, SXLGETERROR(ctx));
    EXPECT_TRUE(reports.has(SXL_ERR_QUERY_NO_INDEX));
    int32_t ids[] = {2};
    EXPECT_EQ(nullptr, SXLNEWFAKEQUERY(plain, 1, ids));

    // A query started from the pump of a running one on the same book.
    _pump.action = PUMP_QUERY_AGAIN;
    _SXLQUERY *q = SXLNEWQUERY(book, "word", 0);
    ASSERT_NE(nullptr, q);
    // Null is also the initial value, so this line proves little alone; the status in the next one
    // shows that the inner query was tried and refused.
    EXPECT_EQ(nullptr, _pump.inner);
    EXPECT_EQ(SXL_STATUS_QUERY_FAILED, _pump.innerStatus);
    // The refused inner query must not disturb the running one, which still finds all 900 words.
    EXPECT_EQ(900, q->hits->count);
    SXLDESTROYQUERY(q);
}

TEST_F(SxlQueryTest, CancelStopsARunningQueryOnly)
{
    EXPECT_EQ(0, SXLCANCELQUERY(book)); // nothing runs: nothing changes
    EXPECT_EQ(0, book->flags & SXL_BOOK_QUERY_STOP);
    _SXLQUERY *q = SXLNEWQUERY(book, "word", 0);
    ASSERT_NE(nullptr, q); // an earlier cancel does not reach a later query
    SXLDESTROYQUERY(q);
    _pump.action = PUMP_CANCEL;
    EXPECT_EQ(nullptr, SXLNEWQUERY(book, "word", 0));
    EXPECT_LE(_pump.calls, 2); // stopped at the first progress call of 900 postings, then the last
    // After a cancelled query the stop flag stays up, unlike after the queries that ran to their
    // end. The book is idle again, so the cancel below has nothing to stop.
    EXPECT_TRUE(book->flags & SXL_BOOK_QUERY_STOP);
    EXPECT_EQ(0, SXLQUERYCANCEL(book));
}

TEST_F(SxlQueryTest, ClosingTheBookDuringAQueryWaitsForIt)
{
    // The evaluator is still using the book when the hook asks for its destruction, so the book
    // may go only once the query has unwound.
    _pump.action = PUMP_DESTROY;
    std::string key = db + "|b";
    EXPECT_EQ(nullptr, SXLNEWQUERY(book, "word", 0));
    EXPECT_LE(_pump.calls, 2); // the destroy cancelled the query
    // Looked up by folder and name, since the old pointer may no longer be used.
    EXPECT_EQ(nullptr, SXLGETBOOK(ctx, db.c_str(), "b")); // and was done after it
    book = nullptr;
}

TEST_F(SxlQueryTest, AQueryOutlivesItsBook)
{
    _SXLQUERY *a = SXLNEWQUERY(book, "alpha", 0), *b = SXLNEWQUERY(book, "beta", 0);
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    // Removing one query and adding another before the book goes checks the list's links:
    // destroying the book must reach exactly a and the new b to clear their book pointers.
    SXLDESTROYQUERY(b); // out of the book's list
    b = SXLNEWQUERY(book, "gamma", 0);
    SXLDESTROYBOOK(book);
    EXPECT_EQ(nullptr, a->book);
    EXPECT_EQ(nullptr, b->book);
    EXPECT_EQ(nullptr, SXLMERGEQUERIES(a, b, 4));
    // Query and view now both have a null book. Comparing the two would find them equal, so the
    // update has to refuse the null itself.
    view.book = nullptr;
    EXPECT_EQ(-1, SXLQUERYUPDATEFULLTEXT(a, &view, 1));
    EXPECT_EQ(-1, SXLQUERYUPDATEFULLTEXTNEXT(a, &view, 1));
    EXPECT_TRUE(_log.calls.empty());
    // These queries no longer belong to a book's list, and destroying them must work without one.
    SXLDESTROYQUERY(a);
    SXLDESTROYQUERY(b);
    SXLDESTROYQUERY(nullptr);
}

TEST_F(SxlQueryTest, MergesAndWholeElementResults)
{
    _SXLQUERY *a = SXLNEWQUERY(book, "beta", 0), *b = SXLNEWQUERY(book, "gamma", 0);
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    // Operator 4 and the values 9 and -1 are all expected to give the union, here the one beta and
    // the one gamma.
    for (int32_t op : {4, 9, -1}) {
        SCOPED_TRACE(op);
        _SXLQUERY *m = SXLMERGEQUERIES(a, b, op);
        ASSERT_NE(nullptr, m);
        EXPECT_EQ(direct("beta or gamma"), SEARCHTESThits(m->hits));
        SXLDESTROYQUERY(m);
    }
    EXPECT_EQ(1, a->hits->count); // the operands stay
    EXPECT_EQ(nullptr, SXLMERGEQUERIES(a, nullptr, 4));

    EXPECT_EQ(nullptr, SXLNEWFAKEQUERY(book, 0, nullptr));
    // Text takes an element number of its own: R is 1, the first S 2, its text 3, the second S 4
    // and its text 5. So these ids name the first two texts.
    int32_t ids[] = {3, 5};
    _SXLQUERY *f = SXLNEWFAKEQUERY(book, 2, ids);
    ASSERT_NE(nullptr, f);
    ids[0] = 99; // the ids were copied
    ASSERT_EQ(2, f->hits->count);
    // The unary plus turns the field into a plain value, as gtest takes its arguments by
    // reference.
    EXPECT_EQ(3u, +HITat(f->hits->pages, 0).element);
    EXPECT_EQ(5u, +HITat(f->hits->pages, 1).element);
    SXLDESTROYQUERY(f);
    SXLDESTROYQUERY(a);
    SXLDESTROYQUERY(b);
}

TEST_F(SxlQueryTest, UpdatesReachTheTextPaneAndTheToc)
{
    _SXLQUERY *q = SXLNEWQUERY(book, "alpha", 0);
    ASSERT_NE(nullptr, q);
    view.book = book;
    struct {
        bool next, query;
        // With 0 the pane gets its hits and the TOC its marks, but there is neither a step nor a
        // repaint. Otherwise a successful step takes the place of the repaint; without a query
        // there is nothing to step to, so the pane repaints.
        int16_t redraw;
        int stepResult;
        std::vector<std::string> calls;
    } cases[] = {
        {false, true, 0, 0, {"hits", "toc"}},
        {false, true, 1, 0, {"hits", "toc", "repaint"}},
        {true, true, 1, 0, {"hits", "toc", "first"}},
        {true, true, 1, -1, {"hits", "toc", "first", "repaint"}}, // no hit at or after the top
        {true, false, 1, 0, {"no hits", "toc", "repaint"}},
        {true, false, 0, 0, {"no hits", "toc"}},
    };
    for (auto &c : cases) {
        _log.calls.clear();
        _log.stepResult = c.stepResult;
        _SXLQUERY *arg = c.query ? q : nullptr;
        EXPECT_EQ(0, c.next ? SXLQUERYUPDATEFULLTEXTNEXT(arg, &view, c.redraw)
                            : SXLQUERYUPDATEFULLTEXT(arg, &view, c.redraw));
        EXPECT_EQ(c.calls, _log.calls);
    }
    // Mode -1 follows option 1 of the context.
    struct {
        // Options 1 and 2 map to modes 4 and 2, the reverse of the explicit modes 1 and 2 of the
        // TOC view below, which give 2 and 4. An unknown option such as 7 falls back to mode 1, as
        // 0 does.
        intptr_t option;
        uint32_t mode;
    } options[] = {{0, 1}, {1, 4}, {2, 2}, {7, 1}};
    for (auto &o : options) {
        ctx->options[1] = o.option;
        SXLQUERYUPDATEFULLTEXT(q, &view, 0);
        EXPECT_EQ(o.mode, _log.mode);
    }
    // Steps: -1 without a hit or an argument.
    _log.stepResult = 0;
    EXPECT_EQ(0, SXLQUERYFIRSTFULLTEXT(q, &view));
    EXPECT_EQ(0, SXLQUERYNEXTFULLTEXT(q, &view));
    EXPECT_EQ(0, SXLQUERYPREVIOUSFULLTEXT(q, &view));
    // A positive step result counts as failure as well: anything but 0 becomes -1.
    _log.stepResult = 1;
    EXPECT_EQ(-1, SXLQUERYNEXTFULLTEXT(q, &view));
    EXPECT_EQ(-1, SXLQUERYNEXTFULLTEXT(nullptr, &view));
    EXPECT_EQ(-1, SXLQUERYFIRSTFULLTEXT(q, nullptr));
    // The TOC view: explicit modes 0, 1, 2; -1 without a book or TOC window.
    _SXLTOCVIEW toc = {{SXL_TAG_ALIVE, SXL_TAG_ALIVE}, book};
    for (auto m : {std::pair<int32_t, uint32_t>{0, 1}, {1, 2}, {2, 4}}) {
        EXPECT_EQ(0, SXLQUERYUPDATETOCVIEW(q, &toc, m.first));
        EXPECT_EQ(m.second, _log.mode);
    }
    _log.hasToc = false;
    EXPECT_EQ(-1, SXLQUERYUPDATETOCVIEW(q, &toc, 0));
    toc.book = nullptr;
    // Set back to true so that the -1 below can come only from the missing book.
    _log.hasToc = true;
    EXPECT_EQ(-1, SXLQUERYUPDATETOCVIEW(q, &toc, 0));
    EXPECT_EQ(-1, SXLQUERYUPDATETOC(1, 2, 3, 4));
    SXLDESTROYQUERY(q);
}

// ---- The view's search ------------------------------------------------------------

namespace {
std::string _rewriteTo;
// The text arrives as an integer holding the address of a buffer of SXL_SCRATCH_LARGE_SIZE bytes,
// and is rewritten in place. After the 0 returned here the query goes on with the new text.
intptr_t _rewrite(_SXLCONTEXT *, intptr_t, intptr_t, intptr_t text, intptr_t, intptr_t)
{
    snprintf((char *)text, SXL_SCRATCH_LARGE_SIZE, "%s", _rewriteTo.c_str());
    return 0;
}
} // namespace

TEST_F(SxlQueryTest, ViewQueriesReplaceClearAndReport)
{
    view.book = book;
    // Carried from case to case, so their order matters: "(alpha" and the empty text each find a
    // search to clear, while "nowhere" follows a cleared one and brings up only its box.
    _SXLQUERY *query = nullptr;
    struct {
        const char *text;
        bool kept; // the view holds a query afterwards
        std::vector<std::string> calls;
    } cases[] = {
        {"alpha", true, {"hits", "toc", "first", "has hits"}},
        {"(alpha", false, {"box 4263", "toc", "no hits", "repaint", "no has hits"}}, // refused: the old search goes
        {"beta", true, {"hits", "toc", "first", "has hits"}},
        {"", false, {"beep 2", "toc", "no hits", "repaint", "no has hits"}},
        {"nowhere", false, {"box 254"}}, // no search to clear
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.text);
        _log.calls.clear();
        // The answer is 0 for refused texts too; the outcome shows in query and in the calls.
        EXPECT_EQ(0, _SXLviewQuery(&view, &query, c.text));
        EXPECT_EQ(c.kept, query != nullptr);
        EXPECT_EQ(c.calls, _log.calls);
    }
    // Next and previous: box 2270 without a query; two beeps past the last hit.
    _log.calls.clear();
    // The last case left query null, which is what brings up the box.
    _SXLviewStepHit(&view, query, true);
    EXPECT_EQ((std::vector<std::string>{"box 2270"}), _log.calls);
    ASSERT_EQ(0, _SXLviewQuery(&view, &query, "alpha"));
    _log.calls.clear();
    _log.stepResult = 0;
    _SXLviewStepHit(&view, query, true);
    _log.stepResult = -1;
    _SXLviewStepHit(&view, query, true);
    _SXLviewStepHit(&view, query, false);
    EXPECT_EQ((std::vector<std::string>{"next", "next", "beep 2", "previous", "beep 2"}), _log.calls);
    // Slot 12 rewrites the text that runs.
    _rewriteTo = "gamma";
    // The callback stays registered to the end of the test, so each later text that gets as far as
    // slot 12 would become gamma.
    ASSERT_EQ(0, SXLADDAPPLICATIONCALLBACK(ctx, SXL_SLOT_QUERY_TYPED, _rewrite, 0));
    ASSERT_EQ(0, _SXLviewQuery(&view, &query, "alpha"));
    ASSERT_NE(nullptr, query);
    EXPECT_EQ(direct("gamma"), SEARCHTESThits(query->hits));
    // A text over 1023 characters is refused whole; the search stays.
    _log.calls.clear();
    // One character over the limit of 1023. The box as the only call shows that the text was
    // refused before a rewritten one could run, and the gamma query from above is still held.
    std::string longText(1024, 'a');
    EXPECT_EQ(0, _SXLviewQuery(&view, &query, longText.c_str()));
    EXPECT_EQ((std::vector<std::string>{"box 4271"}), _log.calls);
    EXPECT_NE(nullptr, query);
    // Takes the address of the pointer, so that it can release the query and set the caller's
    // variable to null.
    _SXLclearSearch(&view, &query, 0);
    EXPECT_EQ(nullptr, query);
}

