// The last status (SXLGETERROR) after calls of the SXL interface, in-process:
// each failing call leaves a status that says why (a NULL handle, an argument
// the call cannot take, nothing of that name, a file it cannot read or write,
// a window the object has not got), over views, books, lookups, annotations,
// queries and printing; a successful call leaves it as it was, except the
// queries, which start from 0.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "api/print/sxlprint.h"
#include "api/sxl.h"
#include "api/sxlannot.h"
#include "api/sxlannothost.h"
#include "api/sxlctx.h"
#include "api/sxlgraphicwin.h"
#include "api/sxlhist.h"
#include "api/sxlquery.h"
#include "api/sxlscript.h"
#include "api/sxlview.h"
#include "bookstore/idxw.h"
#include "core/os.h"
#include "tests/api/viewbook.h"
#include "tests/bookstore/booktest.h"
#include "tests/support/testenv.h"

namespace {

// A status no call leaves: a success must not touch it.
const int UNTOUCHED = 99;

// A view's windows that do as they are asked.
struct Port : SxlAnnotManagerPort {
    int refresh() override { return 0; }
    void show() override {}
    void hide() override {}
};
// Says it has an owner window, so a view asking for an annotation manager gets a Port. The Port is
// new for each call and belongs to whoever asked for it, while the Host itself stays a member of
// the fixture.
struct Host : NullAnnotHost {
    bool hasOwnerWindow() override { return true; }
    SxlAnnotManagerPort *makeManager(const char *, AnnotSet *, SxlAnnotActionFn, SxlAnnotClosedFn, _SXLVIEW *) override
    {
        return new Port;
    }
};

// A text pane whose copy has nothing selected.
class TextPane : public NullTextPane {
    // The -1 is what "copy: nothing selected" relies on: SXLCOPYVIEW(view, 0) passes it on and
    // sets SXL_STATUS_NOT_FOUND. Kind 5 has to fail as a bad argument instead, so the two failures
    // can be told apart.
    int copy(int) override { return -1; }
};

// These three make up the inline type "t-object". They create nothing and give fixed results,
// enough for launching the annotation "opens" to succeed without a window.
intptr_t _objectCreate(_SXLVIEW *, intptr_t, void *, Eid, const char *) { return 1; }
intptr_t _objectActivate(_SXLVIEW *, intptr_t, void *, Eid) { return 0; }
intptr_t _objectClose(_SXLVIEW *, intptr_t, void *, Eid) { return 0; }

// Each test gets a new book, view and history, so a case in one test can't disturb another test.
// The expected values depend on what SetUp makes: nine elements, two annotations on element 3, an
// empty history and no active view.
class SxlStatusTest : public ::testing::Test {
protected:
    // The order matters: the book's files, its index and its stylesheets must be on disk before
    // the book is opened, and the book must be open before the view is built on it. A failed
    // ASSERT skips the test body, but TearDown still runs.
    void SetUp() override
    {
        dir = TESTscratchDir("sxlstatus");
        db = TESTjoin(dir, "db");
        ASSERT_GE(OSmakeDirs(db.c_str()), 0);
        // 1 R, 2 S a, 3 P, 4 text, 5 P, 6 text, 7 S b, 8 P, 9 text.
        ASSERT_TRUE(BOOKTESTwrite(db, "b", "<R><S id=a><P>alpha</><P>beta</></><S id=b><P>gamma</></></>"));
        // Attribute lookups and queries work on the index, so it is built before SXLNEWBOOK; the
        // check of book->index below makes sure that the open book really has it.
        ASSERT_TRUE(IDXWbuildBook(db.c_str(), "b"));
        // A sheet is asked for by its bare name: "fulltext" is fulltext.V for the view and "toc"
        // is toc.TV for the TOC. The cases ask for "absent", which has neither file, to get status
        // 10.
        std::string styles = TESTjoin(TESTjoin(TESTjoin(db, "BOOKS"), "b"), "STYLES");
        ASSERT_GE(OSmakeDirs(styles.c_str()), 0);
        const char *sheet = "<sheet>\n<style name=P><font-size>12</font-size></style>\n</sheet>\n";
        for (const char *f : {"fulltext.V", "toc.TV"}) ASSERT_TRUE(TESTwriteFile(TESTjoin(styles, f), sheet));
        ctx = SXLNEWCONTEXTSERVER(TESTsourcePath("sample/data").c_str(), TESTjoin(dir, "p").c_str(),
                                  TESTjoin(dir, "q").c_str(), 0);
        ASSERT_NE(nullptr, ctx);
        book = SXLNEWBOOK(ctx, db.c_str(), "b", nullptr, 0, 0);
        ASSERT_TRUE(book && book->index);
        // The fixture keeps no pointer to the three windows and deletes none of them; they go with
        // the view. TextPane is the one with behaviour of its own, the others are plain null
        // windows.
        view = _SXLbuildView(book, new NullBookWindow, new TextPane, new NullTocPane, "fulltext", 1, nullptr, 0, 0);
        ASSERT_NE(nullptr, view);
        // The host gets the book's own annotation set, so the view's annotation calls and
        // SXLADDANNOTATION on the book work on the same records.
        host.annotSet = book->annotations;
        _SXLsetAnnotHost(view, &host);
        // The type is registered before the annotation that names it. The name "t-object" has to
        // stay the same here, in the annotation below and in the SXLGETSCRIPTFUNCTIONS case.
        ASSERT_EQ(0, SXLADDSCRIPT(ctx, "t-object", _SXLstored(_objectCreate), _SXLstored(_objectActivate),
                                  _SXLstored(_objectClose), 0));
        // Two annotations on one element, differing in their type: "opens" names t-object and can
        // be launched, "mark" has an empty type, so launching it must give SXL_STATUS_NOT_FOUND.
        ASSERT_EQ(0, SXLADDANNOTATION(book, 3, "opens", 0, "bookmark", "t-object", ""));
        ASSERT_EQ(0, SXLADDANNOTATION(book, 3, "mark", 0, "bookmark", "", ""));
        // Nothing is ever added to this history or mapped for it, which is why deleting entry 3
        // and unmapping both fail.
        history = SXLNEWHISTORY(ctx, 10);
        ASSERT_NE(nullptr, history);
    }
    // The history was made from the context and goes before it. Book and view are not destroyed by
    // name; that is left to SXLDESTROYCONTEXT, which therefore comes last.
    void TearDown() override
    {
        SXLDESTROYHISTORY(history);
        _SXLannotForgetView(view); // the manager goes; the host is the test's
        SXLDESTROYCONTEXT(ctx);
    }
    std::string dir, db;
    _SXLCONTEXT *ctx = nullptr;
    _SXLBOOK *book = nullptr;
    _SXLVIEW *view = nullptr;
    _SXLHISTORY *history = nullptr;
    // Held by value because the view keeps its address: the fixture's members outlive TearDown, so
    // the pointer stays good until the context has gone.
    Host host;
};

// One call and what it must leave behind. The call is stored and made only when _run reaches it,
// so whatever it captures by reference must still exist then, and earlier cases in a list have
// already changed the fixture.
struct Case {
    const char *what;
    std::function<bool()> call; // true when the call gave the result expected of it
    int status;                 // what SXLGETERROR gives afterwards
};

// Runs the cases in list order on the one fixture. The checks are EXPECT, not ASSERT, so a failing
// case is reported by its name and the rest still run.
void _run(const std::vector<Case> &cases)
{
    for (const Case &c : cases) {
        // A failure must set the status; a success must not clear another's.
        bool failure = c.status != UNTOUCHED && c.status != 0;
        // The start value is chosen so that doing nothing can't pass for a wrong reason. A case
        // expecting SXL_STATUS_BAD_HANDLE starts from 0 and must set it; one expecting UNTOUCHED
        // starts from 99 and must still give 99; a query expecting 0 also starts from 99, so 0
        // proves that the call cleared it.
        _SXLsetStatus(failure ? 0 : UNTOUCHED);
        EXPECT_TRUE(c.call()) << c.what;
        EXPECT_EQ(c.status, SXLGETERROR(nullptr)) << c.what;
    }
}

} // namespace

// Failure results differ between the calls: SXLSCROLLVIEW and SXLRESETVIEW return the status
// itself, while SXLRESETVIEWTOC returns -1 for the same missing sheet and leaves the 10 to
// SXLGETERROR. Both the result and the status are checked for that reason.
TEST_F(SxlStatusTest, ViewCallsSayWhyTheyFailed)
{
    // Names the toc.TV that SetUp wrote. The lambda captures it by reference, so it must live
    // until _run returns.
    std::string toc = "toc";
    // The 9 expected for element 10 is a status, not an element, though the book's last element is
    // also 9: scrolling to 9 succeeds, scrolling to 10 or taking it as root fails. Going back
    // fails because the view has no back list.
    _run({
        {"scroll: no view", [] { return SXLSCROLLVIEW(nullptr, 2, 0) != 0; }, SXL_STATUS_BAD_HANDLE},
        {"scroll: past the root's last element", [&] { return SXLSCROLLVIEW(view, 10, 0) == 9; }, 9},
        {"scroll", [&] { return SXLSCROLLVIEW(view, 9, 0) == 0; }, UNTOUCHED},
        {"reset TOC: no view", [] { return SXLRESETVIEWTOC(nullptr, 0, nullptr) == -1; }, SXL_STATUS_BAD_HANDLE},
        {"reset TOC: no such sheet", [&] { return SXLRESETVIEWTOC(view, 0, "absent") == -1; }, 10},
        {"reset TOC", [&] { return SXLRESETVIEWTOC(view, 0, toc.c_str()) == 0; }, UNTOUCHED},
        {"reset: no view", [] { return SXLRESETVIEW(nullptr, 0, nullptr) == -1; }, SXL_STATUS_BAD_HANDLE},
        {"reset: no such sheet", [&] { return SXLRESETVIEW(view, 0, "absent") == 10; }, 10},
        {"reset: root past the book", [&] { return SXLRESETVIEW(view, 10, nullptr) == 9; }, 9},
        {"reset", [&] { return SXLRESETVIEW(view, 0, nullptr) == 0; }, UNTOUCHED},
        {"mode: no view", [] { return SXLSETVIEWMODE(nullptr, 0) == -1; }, SXL_STATUS_BAD_HANDLE},
        {"mode 2", [&] { return SXLSETVIEWMODE(view, 2) == -1; }, SXL_STATUS_BAD_ARGUMENT},
        {"mode 1", [&] { return SXLSETVIEWMODE(view, 1) == 0; }, UNTOUCHED},
        {"copy kind 5", [&] { return SXLCOPYVIEW(view, 5) == -1; }, SXL_STATUS_BAD_ARGUMENT},
        {"copy: nothing selected", [&] { return SXLCOPYVIEW(view, 0) == -1; }, SXL_STATUS_NOT_FOUND},
        {"selection: none", [&] { return SXLGETVIEWSELECTION(view, nullptr, nullptr, nullptr, nullptr) == -1; },
         SXL_STATUS_NOT_FOUND},
        {"map: no view", [] { return SXLMAPVIEW(nullptr) == -1; }, SXL_STATUS_BAD_HANDLE},
        {"map", [&] { return SXLMAPVIEW(view) == 0; }, UNTOUCHED},
        {"zoom: no view", [] { return SXLZOOMVIEW(nullptr, 1.5) == -1; }, SXL_STATUS_BAD_HANDLE},
        {"callback slot 3", [&] { return SXLADDVIEWCALLBACK(view, 3, nullptr, 0) == -1; }, SXL_STATUS_BAD_ARGUMENT},
        {"callback slot 0", [&] { return SXLADDVIEWCALLBACK(view, 0, nullptr, 0) == 0; }, UNTOUCHED},
        {"go back: no back list", [&] { return SXLVIEWGOBACK(view) == -1; }, SXL_STATUS_NOT_FOUND},
        {"script: no view", [] { return SXLLAUNCHSCRIPT(nullptr, 2) != 0; }, SXL_STATUS_BAD_HANDLE},
        {"script: the element has none", [&] { return SXLLAUNCHSCRIPT(view, 2) != 0; }, SXL_STATUS_NOT_FOUND},
        {"active view", [&] { return SXLSETACTIVEVIEW(book, view) == 0; }, UNTOUCHED},
        {"active view: no book", [&] { return SXLSETACTIVEVIEW(nullptr, view) == -1; }, SXL_STATUS_BAD_HANDLE},
        {"inquiry: no view", [] { return SXLINQBOOK(nullptr) == nullptr; }, SXL_STATUS_BAD_HANDLE},
    });
}

TEST_F(SxlStatusTest, BookAndLookupCallsSayWhyTheyFailed)
{
    // "id" = "b" gives 7, the second section in the numbering of SetUp. SXLGETBOOK and SXLGETVIEW
    // are given no database folder and still find the open book by its name. Opening "b" a second
    // time is refused with SXL_STATUS_BOOK_OPEN, not answered with the book already open.
    _run({
        {"element: no book", [] { return SXLGETELEMENT(nullptr, "id", "a") == 0; }, SXL_STATUS_BAD_HANDLE},
        {"element: no name", [&] { return SXLGETELEMENT(book, "", "a") == 0; }, SXL_STATUS_BAD_ARGUMENT},
        {"element: no such value", [&] { return SXLGETELEMENT(book, "id", "c") == 0; }, SXL_STATUS_NOT_FOUND},
        {"element", [&] { return SXLGETELEMENT(book, "id", "b") == 7; }, UNTOUCHED},
        {"book: not open", [&] { return SXLGETBOOK(ctx, nullptr, "other") == nullptr; }, SXL_STATUS_NOT_FOUND},
        {"book: no context", [] { return SXLGETBOOK(nullptr, nullptr, "b") == nullptr; }, SXL_STATUS_BAD_HANDLE},
        {"book", [&] { return SXLGETBOOK(ctx, nullptr, "b") == book; }, UNTOUCHED},
        {"view: no such view", [&] { return SXLGETVIEW(ctx, nullptr, "b", "other", 1) == nullptr; },
         SXL_STATUS_NOT_FOUND},
        {"view", [&] { return SXLGETVIEW(ctx, nullptr, "b", "fulltext", 1) == view; }, UNTOUCHED},
        {"new book: no name", [&] { return SXLNEWBOOK(ctx, db.c_str(), nullptr, nullptr, 0, 0) == nullptr; },
         SXL_STATUS_BAD_ARGUMENT},
        {"new book: open already", [&] { return SXLNEWBOOK(ctx, db.c_str(), "b", nullptr, 0, 0) == nullptr; },
         SXL_STATUS_BOOK_OPEN},
        {"book callback slot 2", [&] { return SXLADDBOOKCALLBACK(book, 2, nullptr, 0) == -1; },
         SXL_STATUS_BAD_ARGUMENT},
        {"inline type: unknown",
         [&] { return SXLGETSCRIPTFUNCTIONS(ctx, "t-none", nullptr, nullptr, nullptr, nullptr) == -1; },
         SXL_STATUS_NOT_FOUND},
        {"inline type", [&] { return SXLGETSCRIPTFUNCTIONS(ctx, "t-object", nullptr, nullptr, nullptr, nullptr) == 0; },
         UNTOUCHED},
        {"option 99", [&] { return SXLGETOPTION(ctx, 99) == 0; }, SXL_STATUS_BAD_ARGUMENT},
        {"evaluate: no book", [] {
             // A proper buffer and size are passed so that the missing book is the one thing wrong
             // with the call.
             char buffer[16];
             return SXLSCRIPTEVALUATE(nullptr, 1, "1", buffer, sizeof buffer) == nullptr;
         },
         SXL_STATUS_BAD_HANDLE},
        {"graphic: none", [] { return SXLLOADGRAPHICFILE(nullptr, "x.pbm") == -1; }, SXL_STATUS_BAD_HANDLE},
        {"history: none", [] { return SXLTOGGLEHISTORY(nullptr, 1) == -1; }, SXL_STATUS_BAD_HANDLE},
        {"history: no such entry", [&] { return SXLDELETEHISTORYITEM(history, 3) == -1; }, SXL_STATUS_NOT_FOUND},
        {"history: save to no folder",
         [&] { return SXLSAVEHISTORY(history, TESTjoin(TESTjoin(dir, "none"), "h.jou").c_str()) == -1; },
         SXL_STATUS_FILE},
        {"history: never mapped", [&] { return SXLUNMAPHISTORY(history) == -1; }, SXL_STATUS_GUI},
    });
}

TEST_F(SxlStatusTest, AnnotationCallsSayWhyTheyFailed)
{
    // The folder "none" is never made, so one path serves two failures: saving can't create the
    // file and loading can't find it.
    std::string saved = TESTjoin(dir, "saved.CAT"), nowhere = TESTjoin(TESTjoin(dir, "none"), "x.CAT");
    SxlAnnotInfo info;
    // Order counts here: "save" writes the file that "load" reads. Element 3 has two annotations
    // from SetUp, and even if loading added them again there would be four, so asking for the
    // fifth fails either way. Elements run from 1 to 9, which makes 0 and 10 the nearest ones
    // outside the book.
    _run({
        {"add: no book", [] { return SXLADDANNOTATION(nullptr, 3, "t", 0, "bookmark", "", "") == -1; },
         SXL_STATUS_BAD_HANDLE},
        {"add: an apostrophe in the target",
         [&] { return SXLADDANNOTATION(book, 3, "t", 0, "bookmark", "", "a'b") == -1; },
         SXL_STATUS_BAD_ARGUMENT},
        {"add: past the book", [&] { return SXLADDANNOTATION(book, 10, "t", 0, "bookmark", "", "") == -1; },
         SXL_STATUS_NO_INDEX_ROOT},
        {"add: element 0", [&] { return SXLADDANNOTATION(book, 0, "t", 0, "bookmark", "", "") == -1; },
         SXL_STATUS_NO_INDEX_ROOT},
        {"add", [&] { return SXLADDANNOTATION(book, 5, "t", 0, "bookmark", "", "") == 0; }, UNTOUCHED},
        {"save: no book", [&] { return SXLSAVEANNOTATIONS(nullptr, 0, saved.c_str()) == -1; }, SXL_STATUS_BAD_HANDLE},
        {"save: no path", [&] { return SXLSAVEANNOTATIONS(book, 0, nullptr) == -1; }, SXL_STATUS_BAD_ARGUMENT},
        {"save: no such folder", [&] { return SXLSAVEANNOTATIONS(book, 0, nowhere.c_str()) == -1; }, SXL_STATUS_FILE},
        {"save", [&] { return SXLSAVEANNOTATIONS(book, 0, saved.c_str()) == 0; }, UNTOUCHED},
        {"load: no such file", [&] { return SXLLOADANNOTATIONS(book, nowhere.c_str()) == -1; }, SXL_STATUS_FILE},
        {"load", [&] { return SXLLOADANNOTATIONS(book, saved.c_str()) == 0; }, UNTOUCHED},
        {"info: no record", [&] { return SXLGETANNOTATIONINFO(book, nullptr, 3, 1) == -1; }, SXL_STATUS_BAD_ARGUMENT},
        {"info: no fifth", [&] { return SXLGETANNOTATIONINFO(book, &info, 3, 5) == -1; }, SXL_STATUS_NOT_FOUND},
        {"info", [&] { return SXLGETANNOTATIONINFO(book, &info, 3, 1) == 0; }, UNTOUCHED},
        {"launch: no view", [] { return SXLLAUNCHANNOT(nullptr, 3, "opens") == -1; }, SXL_STATUS_BAD_HANDLE},
        {"launch: no title", [&] { return SXLLAUNCHANNOT(view, 3, nullptr) == -1; }, SXL_STATUS_BAD_ARGUMENT},
        {"launch: no such title", [&] { return SXLLAUNCHANNOT(view, 3, "none") == -1; }, SXL_STATUS_NOT_FOUND},
        {"launch: a bookmark opens nothing", [&] { return SXLLAUNCHANNOT(view, 3, "mark") == -1; },
         SXL_STATUS_NOT_FOUND},
        {"launch", [&] { return SXLLAUNCHANNOT(view, 3, "opens") == 0; }, UNTOUCHED},
        {"delete: no such title", [&] { return SXLDELETEANNOTATION(book, 3, "none") == -1; }, SXL_STATUS_NOT_FOUND},
        {"add as user: no such type", [&] { return SXLADDANNOTATIONASUSER(view, 3, "n", 0, "none") == -1; },
         SXL_STATUS_NOT_FOUND},
        {"manager: no view", [] { return SXLMAPANNOTWINDOW(nullptr) == 2; }, SXL_STATUS_BAD_HANDLE},
        {"manager: no GUI object", [&] { return SXLMAPANNOTWINDOW(view) == 2; }, SXL_STATUS_GUI},
        {"unmap manager: none made", [&] { return SXLUNMAPANNOTWINDOW(view) == -1; }, SXL_STATUS_GUI},
    });
    // With a GUI object (nothing draws here) the manager is made.
    int gui = 0;
    // This points at an int, not at a SxlGui, so nothing may read through it. The call needs it to
    // be non-null; the window work itself goes to Host and Port.
    ctx->gui = (SxlGui *)&gui;
    // A list of its own, because the case "manager: no GUI object" above needs ctx->gui to be
    // null. The same call that gave 2 there must now give 0.
    _run({{"manager", [&] { return SXLMAPANNOTWINDOW(view) == 0; }, UNTOUCHED}});
    // Cleared before the local goes out of scope; otherwise TearDown would destroy a context that
    // points at a dead variable.
    ctx->gui = nullptr;
}

TEST_F(SxlStatusTest, QueryCallsStartFromZeroAndSayWhyTheyFailed)
{
    // Made outside the list because several cases use it, as both sides of the merge and as the
    // query for the calls without a view.
    _SXLQUERY *alpha = SXLNEWQUERY(book, "alpha", 0);
    ASSERT_NE(nullptr, alpha);
    std::vector<_SXLQUERY *> made;
    // Notes a query for destruction and hands it straight on, so a case can compare it in the same
    // expression. It also wraps calls that should give nullptr: a query made by mistake is then
    // still destroyed.
    auto keep = [&](_SXLQUERY *q) {
        if (q) made.push_back(q);
        return q;
    };
    // The two paragraphs of the first section. The count is passed apart from the array, so the
    // case with count 0 fails although the array is good.
    int32_t ids[] = {3, 5};
    // SXLNEWQUERY and SXLMERGEQUERIES leave 0 on success, whereas SXLNEWFAKEQUERY and
    // SXLCANCELQUERY leave the status alone. "(alpha" lacks its closing bracket; "delta" is well
    // formed but is not among the book's words alpha, beta and gamma, so the two fail with
    // different statuses.
    _run({
        {"query: no book", [] { return SXLNEWQUERY(nullptr, "alpha", 0) == nullptr; }, SXL_STATUS_BAD_HANDLE},
        {"query: no text", [&] { return SXLNEWQUERY(book, nullptr, 0) == nullptr; }, SXL_STATUS_BAD_ARGUMENT},
        {"query: a syntax error", [&] { return keep(SXLNEWQUERY(book, "(alpha", 0)) == nullptr; },
         SXL_STATUS_QUERY_FAILED},
        {"query: no hits", [&] { return keep(SXLNEWQUERY(book, "delta", 0)) == nullptr; }, SXL_STATUS_QUERY_NO_HITS},
        {"query", [&] { return keep(SXLNEWQUERY(book, "gamma", 0)) != nullptr; }, 0},
        {"merge: no second", [&] { return SXLMERGEQUERIES(alpha, nullptr, 4) == nullptr; }, SXL_STATUS_BAD_HANDLE},
        {"merge", [&] { return keep(SXLMERGEQUERIES(alpha, alpha, 4)) != nullptr; }, 0},
        {"elements: none", [&] { return SXLNEWFAKEQUERY(book, 0, ids) == nullptr; }, SXL_STATUS_BAD_ARGUMENT},
        {"elements: no book", [&] { return SXLNEWFAKEQUERY(nullptr, 2, ids) == nullptr; }, SXL_STATUS_BAD_HANDLE},
        {"elements", [&] { return keep(SXLNEWFAKEQUERY(book, 2, ids)) != nullptr; }, UNTOUCHED},
        {"first hit: no view", [&] { return SXLQUERYFIRSTFULLTEXT(alpha, nullptr) == -1; }, SXL_STATUS_BAD_HANDLE},
        {"update: no view", [&] { return SXLQUERYUPDATEFULLTEXT(alpha, nullptr, 0) == -1; }, SXL_STATUS_BAD_HANDLE},
        {"cancel: no book", [] { return SXLCANCELQUERY(nullptr) == -1; }, SXL_STATUS_BAD_HANDLE},
        {"cancel", [&] { return SXLCANCELQUERY(book) == 0; }, UNTOUCHED},
    });
    // TearDown knows nothing of these queries, so they go here, while their book is still open.
    // The merge of alpha with itself is a query of its own and is in the list, apart from alpha.
    for (_SXLQUERY *q : made) SXLDESTROYQUERY(q);
    SXLDESTROYQUERY(alpha);
}

TEST_F(SxlStatusTest, PrintCallsSayWhyTheyFailed)
{
    // No active view has been set on this fixture, so SXLPRINTSECTIONS with a good book gets past
    // the handle check and fails with SXL_STATUS_GUI. Printing from the view itself needs no
    // active view and succeeds.
    _run({
        {"element: no print context", [] { return SXLPRINTELEMENT(nullptr, 2, 0) == -1; }, SXL_STATUS_BAD_HANDLE},
        {"graphic: no print context", [] { return SXLPRINTGRAPHIC(nullptr, "a.pbm") == -1; }, SXL_STATUS_BAD_HANDLE},
        {"image: no print context", [] { return SXLPRINTGRAPHICIMAGE(nullptr, "a.cgm", 1) == -1; },
         SXL_STATUS_BAD_HANDLE},
        {"sections: no book", [] { return SXLPRINTSECTIONS(nullptr, nullptr, 0, 0) == -1; }, SXL_STATUS_BAD_HANDLE},
        {"sections: no active view with a TOC", [&] { return SXLPRINTSECTIONS(book, nullptr, 0, 0) == -1; },
         SXL_STATUS_GUI},
        {"TOC view sections: none", [] { return SXLPRINTTOCVIEWSECTIONS(nullptr, nullptr, 0, 0) == -1; },
         SXL_STATUS_BAD_HANDLE},
        {"view sections: no view", [] { return SXLPRINTVIEWSECTIONS(nullptr) == -1; }, SXL_STATUS_BAD_HANDLE},
        {"view sections", [&] { return SXLPRINTVIEWSECTIONS(view) == 0; }, UNTOUCHED},
    });
}
