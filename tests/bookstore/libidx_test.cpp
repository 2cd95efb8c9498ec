// Collection-wide search over a library index written from three books:
// word counts per book, element hits in the collection's numbering, the book
// list, the widening of a query and one book's own index.
#include "bookstore/libidx.h"

#include <gtest/gtest.h>

#include <string>

#include "bookstore/et.h"
#include "bookstore/idxw.h"
#include "bookstore/libidxw.h"
#include "bookstore/qry.h"
#include "core/bio.h"
#include "core/ilist.h"
#include "core/os.h"
#include "core/path.h"
#include "tests/bookstore/booktest.h"
#include "tests/support/testenv.h"

namespace {

class LibIdxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = TESTscratchDir("libidx");
        ASSERT_TRUE(BOOKTESTwrite(db, "one", "<B><P>fox fox dog</><P>cat</></>"));
        ASSERT_TRUE(BOOKTESTwrite(db, "two", "<B><P>no such word here</></>"));
        ASSERT_TRUE(BOOKTESTwrite(db, "Three", "<B><S><P>a fox</></><P>fox</><P>fox fox</></>"));
        ASSERT_TRUE(IDXWbuildBook(db.c_str(), "one"));
        lib = TESTjoin(db, "LIBIDX");
        const char *dbs[] = {db.c_str(), db.c_str(), db.c_str()};
        const char *books[] = {"one", "two", "Three"};
        const char *names[] = {"p#b", nullptr, "s"};
        ASSERT_TRUE(LIBIDXWbuild(lib.c_str(), 3, dbs, books, names));
        ASSERT_NE(nullptr, li = LIBIDXopen(lib.c_str(), 0, 0));
    }
    void TearDown() override
    {
        LIBIDXclose(li);
        EXPECT_EQ(0, BIOopenHandleCount());
    }
    std::string db, lib;
    LibIdx *li = nullptr;
};

TEST_F(LibIdxTest, WordCountsPerBook)
{
    int32_t flags = 0, count = -1;
    LibIdxResult *r = LIBIDXsearch(li, "fox", LIBIDX_FREQS, &flags);
    ASSERT_NE(nullptr, r);
    EXPECT_EQ(2, HITcount(r->list)); // books one and Three
    EXPECT_EQ(1, LIBIDXbookHitCount(li, r, 0, "one", &count));
    EXPECT_EQ(2, count);
    EXPECT_EQ(1, LIBIDXbookHitCount(li, r, 0, "THREE", &count)); // the list holds names in lower case
    EXPECT_EQ(4, count);
    EXPECT_EQ(2, LIBIDXbookHitCount(li, r, 0, "two", &count));
    EXPECT_EQ(3, LIBIDXbookHitCount(li, r, 0, "four", &count));
    char name[256];
    LIBIDXresetCursor(r);
    EXPECT_EQ(1, LIBIDXnextBook(li, r, name, &count));
    EXPECT_STREQ("one", name);
    EXPECT_EQ(2, count);
    EXPECT_EQ(1, LIBIDXnextBook(li, r, name, &count));
    EXPECT_STREQ("Three", name);
    EXPECT_EQ(4, LIBIDXnextBook(li, r, name, &count));
    LIBIDXfreeResult(r);
    EXPECT_EQ(nullptr, LIBIDXsearch(li, "zebra", LIBIDX_FREQS, &flags));
    EXPECT_TRUE(flags & QRY_F_EMPTY);
    EXPECT_EQ(nullptr, LIBIDXsearch(li, "fox ... dog", LIBIDX_FREQS, &flags));
    EXPECT_TRUE(flags & QRY_F_SYNTAX);
    // a counting "and": books holding both words
    r = LIBIDXsearch(li, "fox and dog", LIBIDX_FREQS, &flags);
    ASSERT_NE(nullptr, r);
    EXPECT_EQ(1, HITcount(r->list));
    EXPECT_TRUE(flags & QRY_F_COUNTED);
    LIBIDXfreeResult(r);
}

TEST_F(LibIdxTest, ElementHitsInTheCollectionNumbering)
{
    int32_t flags = 0, count = -1;
    LibIdxResult *r = LIBIDXsearch(li, "<p>", LIBIDX_ELEMS, &flags);
    ASSERT_NE(nullptr, r);
    EXPECT_EQ(6, HITcount(r->list));
    EXPECT_EQ(1, LIBIDXbookHitCount(li, r, 0, "one", &count));
    EXPECT_EQ(2, count);
    EXPECT_EQ(1, LIBIDXbookHitCount(li, r, 0, "two", &count));
    EXPECT_EQ(1, count);
    EXPECT_EQ(1, LIBIDXbookHitCount(li, r, 0, "three", &count));
    EXPECT_EQ(3, count);
    LIBIDXfreeResult(r);
    Ilist *names = ILISTnew(0, 1, nullptr, nullptr);
    ASSERT_NE(nullptr, names);
    EXPECT_EQ(1, LIBIDXlistElementNames(li, names));
    char buf[256];
    EXPECT_STREQ("b,p,s", ILISTjoinNames(names, buf, sizeof buf, ","));
    ILISTdestroy(names);
}

TEST_F(LibIdxTest, ExpandAndSearchOneBook)
{
    char out[LIBIDX_EXPAND_MAX + 8];
    EXPECT_EQ(1, LIBIDXexpandQuery(li, "x", "fox", "one", out));
    EXPECT_STREQ("fox inside (<p> or <b>)", out);
    EXPECT_EQ(1, LIBIDXexpandQuery(li, "x", "fox", "three", out));
    EXPECT_STREQ("fox inside (<s>)", out);
    // The name as the collection's book list writes it, in any case.
    EXPECT_EQ(1, LIBIDXexpandQuery(li, "x", "fox", "Three", out));
    EXPECT_STREQ("fox inside (<s>)", out);
    EXPECT_EQ(1, LIBIDXexpandQuery(li, "X", "fox", "ONE", out));
    EXPECT_STREQ("fox inside (<p> or <b>)", out);
    EXPECT_EQ(0, LIBIDXexpandQuery(li, "x", "fox", "two", out));
    EXPECT_EQ(0, LIBIDXexpandQuery(li, "x", std::string(240, 'q').c_str(), "one", out));
    int32_t flags = 0, count = -1;
    LibIdxResult *r = LIBIDXsearch(li, "fox", LIBIDX_FREQS, &flags);
    ASSERT_NE(nullptr, r);
    EXPECT_EQ(1, LIBIDXsearchBook(r, db.c_str(), "one", &count));
    EXPECT_EQ(2, count);
    EXPECT_EQ(0, LIBIDXsearchBook(r, db.c_str(), "two", &count)); // no index of its own
    LIBIDXfreeResult(r);
}

// One book's search counts what its own index counts with the book open,
// for words, phrases and queries on its elements alike (the book's element
// files are read only for the latter); a book whose element files do not
// open is not searched when the query needs them.
TEST_F(LibIdxTest, OneBooksSearchCountsAsItsOwnIndex)
{
    ASSERT_TRUE(IDXWbuildBook(db.c_str(), "Three"));
    const char *queries[] = {"fox", "\"fox fox\"", "\"a fox\"", "fox inside <s>", "fox inside <p>",
                             "\"fox fox\" inside <p>", "<p> containing fox", "<p> directly in <s>", "fox and dog", "cat or fox"};
    for (const char *book : {"one", "Three"}) {
        EtBook *b = ETopenBook(db.c_str(), book, 0);
        ASSERT_NE(nullptr, b);
        char dir[1024];
        ASSERT_TRUE(PATHformat(dir, PATH_BOOK_INDEX, db.c_str(), book));
        Index *own = IDXopen(nullptr, dir, IDX_MODE_FILES, b);
        ASSERT_NE(nullptr, own);
        for (const char *q : queries) {
            SCOPED_TRACE(std::string(book) + ": " + q);
            int32_t flags = 0, count = -1;
            HitList *l = QRYrun(own, q, &flags);
            int32_t want = HITcount(l);
            QRYfreeResult(l);
            LibIdxResult r = {};
            snprintf(r.query, sizeof r.query, "%s", q);
            EXPECT_EQ(1, LIBIDXsearchBook(&r, db.c_str(), book, &count));
            EXPECT_EQ(want, count);
        }
        IDXclose(own);
        ETcloseBook(b);
    }
    // Without its element directory the book does not open.
    char edr[1024];
    std::string qor = TESTjoin(TESTjoin(TESTjoin(db, "BOOKS"), "Three"), "QOR");
    snprintf(edr, sizeof edr, "%s", TESTjoin(qor, "Three.EDR").c_str());
    ASSERT_EQ(0, remove(edr));
    ASSERT_EQ(nullptr, ETopenBook(db.c_str(), "Three", 0));
    LibIdxResult r = {};
    snprintf(r.query, sizeof r.query, "%s", "<p> directly in <s>");
    int32_t count = -1;
    EXPECT_EQ(0, LIBIDXsearchBook(&r, db.c_str(), "Three", &count));
}

TEST(LibIdx, OpensWithBooksAndWithOneIndex)
{
    std::string db = TESTscratchDir("libidx2");
    ASSERT_TRUE(BOOKTESTwrite(db, "one", "<B><P>fox</></>"));
    std::string lib = TESTjoin(db, "LIBIDX");
    const char *dbs[] = {db.c_str()};
    const char *books[] = {"one"};
    ASSERT_TRUE(LIBIDXWbuild(lib.c_str(), 1, dbs, books, nullptr));
    EXPECT_EQ(nullptr, LIBIDXopen(nullptr, 0, 0));
    ASSERT_EQ(0, rename(TESTjoin(lib, "books.lst").c_str(), TESTjoin(lib, "books").c_str()));
    std::string elems = TESTjoin(lib, "elems");
    for (const char *f : {"INDEX.DAT", "VOCAB.DAT"}) remove(TESTjoin(elems, f).c_str());
    LibIdx *li = LIBIDXopen(lib.c_str(), 0, 0);
    ASSERT_NE(nullptr, li);
    Ilist *names = ILISTnew(0, 1, nullptr, nullptr);
    EXPECT_EQ(6, LIBIDXlistElementNames(li, names));
    EXPECT_EQ(0, ILISTcount(names));
    ILISTdestroy(names);
    LIBIDXclose(li);
    remove(TESTjoin(lib, "books").c_str());
    EXPECT_EQ(nullptr, LIBIDXopen(lib.c_str(), 0, 0));
}

} // namespace
