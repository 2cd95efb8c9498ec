// A query's message pump under Wine: while the evaluator reads postings the
// context's Pg dispatches waiting messages, so a window can close the book
// from inside the query (as a book window's system-menu close does); the
// query is cancelled and returns, then the book goes, and nothing reads
// freed memory.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "api/sxl.h"
#include "api/sxlctx.h"
#include "api/sxlquery.h"
#include "bookstore/hit.h"
#include "bookstore/idxw.h"
#include "tests/bookstore/booktest.h"
#include "tests/support/testenv.h"
#include "tests/support/winharness.h"
#include "winframe/pg.h"
#include "winframe/pwin.h"

namespace {

// Stands in for the book window: its close (the system menu's SC_CLOSE
// becomes WM_CLOSE in the window base) destroys the book.
class Closer : public Pwin {
public:
    _SXLBOOK *book = nullptr;
    int closes = 0;
    bool queryRan = false; // the close arrived while the query ran
    explicit Closer(Pg *g) : Pwin(g) {}
    LRESULT onClose(Pmsg) override
    {
        closes++;
        queryRan = book && (book->flags & SXL_BOOK_QUERY_RUNNING);
        SXLDESTROYBOOK(book);
        return 0;
    }
};

} // namespace

TEST(SxlQueryWinTest, ClosingTheBookFromThePumpWaitsForTheQuery)
{
    std::string dir = TESTscratchDir("sxlquery_win"), db = TESTjoin(dir, "db"), s = "<R><S>";
    for (int i = 0; i < 2000; i++) s += "word ";
    s += "</></>";
    ASSERT_TRUE(BOOKTESTwrite(db, "long", s));
    ASSERT_TRUE(IDXWbuildBook(db.c_str(), "long"));
    std::unique_ptr<Pg> g(new Pg("svnixtest", "SvnixTest", GetModuleHandleA(nullptr), nullptr, "", SW_SHOWNORMAL, 0));
    _SXLCONTEXT *ctx = SXLNEWCONTEXTSERVER(TESTsourcePath("sample/data").c_str(), TESTjoin(dir, "p").c_str(),
                                           TESTjoin(dir, "q").c_str(), 0);
    ASSERT_NE(nullptr, ctx);
    ctx->gui = g.get(); // the pump of this context is the window framework's
    _SXLBOOK *book = SXLNEWBOOK(ctx, db.c_str(), "long", nullptr, 0, 0);
    ASSERT_NE(nullptr, book);
    Closer w(g.get());
    w.book = book;
    w.width = 200;
    w.height = 100;
    ASSERT_NE(nullptr, TWINmake([&] { return w.create("srch_closer", "book", WS_OVERLAPPEDWINDOW, nullptr, "arrow"); }));
    TWINshow(w.hwnd);
    // A query without interference first: all 2000 hits.
    _SXLQUERY *q = SXLNEWQUERY(book, "word", 0);
    ASSERT_NE(nullptr, q);
    EXPECT_EQ(2000, q->hits->count);
    // The close is waiting when the next query starts; its pump delivers it.
    PostMessageA(w.hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_EQ(nullptr, SXLNEWQUERY(book, "word", 0));
    EXPECT_EQ(1, w.closes);
    EXPECT_TRUE(w.queryRan);
    EXPECT_EQ(nullptr, SXLGETBOOK(ctx, db.c_str(), "long")); // gone once the query returned
    // The earlier query outlived its book.
    EXPECT_EQ(nullptr, q->book);
    EXPECT_EQ(nullptr, SXLMERGEQUERIES(q, q, 4));
    SXLDESTROYQUERY(q);
    ctx->gui = nullptr;
    SXLDESTROYCONTEXT(ctx);
}
