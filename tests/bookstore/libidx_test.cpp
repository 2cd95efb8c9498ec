// Collection-wide search over a library index written from three books:
// word counts per book, element hits in the collection's numbering, the book
// list, the widening of a query and one book's own index.
#include "bookstore/libidx.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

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
    // A negated right side drops no book of the left side: a book holding
    // both words may hold the left one far from the right one, and one
    // without the right word holds every hit of the left one.
    for (const char *q : {"fox and not dog", "fox not within 3 words of dog", "fox and not zebra"}) {
        SCOPED_TRACE(q);
        r = LIBIDXsearch(li, q, LIBIDX_FREQS, &flags);
        ASSERT_NE(nullptr, r);
        EXPECT_EQ(2, HITcount(r->list)); // books one and Three
        EXPECT_TRUE(flags & QRY_F_COUNTED);
        LIBIDXfreeResult(r);
    }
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
// The library index's word positions count a query of words in every book
// as each book's own index does: phrases of two to four words, wildcards,
// punctuation, accent variants, "and", "or", "not" and distances. The books
// hold a phrase across the 32,768-word wrap of the numbering, and a book of
// exactly 32,768 words that ends with "alpha" is followed by one that starts
// with "omega": the two stay far apart, though the words of each book are
// numbered from the start again.
class LibIdxWordsTest : public ::testing::Test {
protected:
    static std::string words(int n, const char *word)
    {
        std::string s;
        for (int i = 0; i < n; i++) {
            s += word;
            s += (i % 997 == 996) ? "</><P>" : " "; // text nodes of many sizes
        }
        return s;
    }
    void SetUp() override
    {
        db = TESTscratchDir("libidxwords");
        // word 32,767 is the last of the first wrap of the numbering
        std::string edge = "<B><P>" + words(32767, "filler") + "alpha</></>";
        std::string wrap = "<B><P>" + words(32765, "filler") + "text view book window filler</></>";
        const std::pair<const char *, std::string> books[] = {
            {"small", "<B><P>the book, text view. (the end) text</><P>view book window</></>"},
            {"Edge", edge},
            {"next", "<B><P>omega and the text view of the book window</></>"},
            {"accent", "<B><P>caf\xe9 text view cafe text vi\xe9w</></>"},
            {"wrap", wrap},
            {"none", "<B><P>nothing to see here</></>"},
        };
        std::vector<const char *> dbs, names;
        for (const auto &b : books) {
            ASSERT_TRUE(BOOKTESTwrite(db, b.first, b.second)) << b.first;
            ASSERT_TRUE(IDXWbuildBook(db.c_str(), b.first)) << b.first;
            dbs.push_back(db.c_str());
            names.push_back(b.first);
        }
        lib = TESTjoin(db, "LIBIDX");
        ASSERT_TRUE(LIBIDXWbuild(lib.c_str(), (int32_t)names.size(), dbs.data(), names.data(), nullptr));
        ASSERT_NE(nullptr, li = LIBIDXopen(lib.c_str(), 0, 0));
        bookNames = names;
    }
    void TearDown() override
    {
        LIBIDXclose(li);
        EXPECT_EQ(0, BIOopenHandleCount());
    }
    // The hits of the query in book i's own index.
    int32_t own(const char *query, int32_t i)
    {
        LibIdxResult r = {};
        snprintf(r.query, sizeof r.query, "%s", query);
        int32_t count = -1;
        EXPECT_EQ(1, LIBIDXsearchBook(&r, db.c_str(), bookNames[i], &count));
        return count;
    }
    std::string db, lib;
    LibIdx *li = nullptr;
    std::vector<const char *> bookNames;
};

TEST_F(LibIdxWordsTest, PhraseCountsAreThoseOfTheBooksOwnIndexes)
{
    LibIdxWords *w = LIBIDXopenWords(li);
    ASSERT_NE(nullptr, w);
    ASSERT_EQ((int32_t)bookNames.size(), w->count);
    const struct {
        const char *query;
        int32_t total; // hits in all books, so that no case passes on nothing
    } cases[] = {
        {"\"text view\"", 6},
        {"\"view book\"", 2},
        {"\"text view book\"", 2},
        {"\"text view book window\"", 2}, // across a text node in "small", the wrap in "wrap"
        {"\"filler text view\"", 1},
        {"\"alpha omega\"", 0},
        {"alpha within 5 words of omega", 0},
        {"alpha and omega", 0},
        {"\"the book,\"", 1},
        {"\"(the\"", 1},
        {"\"view.\"", 1},
        {"\"te* view\"", 6},
        {"\"text vi?w\"", 6},
        {"cafe", 2},
        {"\"caf\xe9 text\"", 1},
        {"\"cafe text\"", 2},
        {"text or window", 9},
        {"book and not window", 0},
        {"\"text view\" and window", 7},
        {"window within 3 words after text", 2},
        {"filler within 3 words before \"text view\"", 3},
        {"zebra", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.query);
        int32_t flags = 0;
        int32_t *counts = LIBIDXwordCounts(w, c.query, &flags);
        ASSERT_NE(nullptr, counts);
        int32_t total = 0;
        for (int32_t i = 0; i < w->count; i++) {
            SCOPED_TRACE(bookNames[i]);
            EXPECT_EQ(own(c.query, i), counts[i]);
            total += counts[i];
        }
        EXPECT_EQ(c.total, total);
        OSfree(counts);
    }
    // The book of each first element, as the 'freqs' hits name the books.
    int32_t flags = 0;
    LibIdxResult *r = LIBIDXsearch(li, "text", LIBIDX_FREQS, &flags);
    ASSERT_NE(nullptr, r);
    for (int32_t i = 0; i < r->list->count; i++) {
        char name[256];
        uint32_t first = HITat(r->list->pages, i).element;
        ASSERT_EQ(1, LIBIDXbookName(li, first, name));
        int32_t b = LIBIDXwordBook(w, first);
        ASSERT_GE(b, 0);
        EXPECT_STREQ(bookNames[b], name);
    }
    EXPECT_EQ(-1, LIBIDXwordBook(w, 2));
    LIBIDXfreeResult(r);
    // What depends on the books' element trees or on their edges is left to
    // each book's own index.
    for (const char *q : {"text inside <p>", "<p> containing text", "\"text *\"", "\"* view\"", "<p>"}) {
        SCOPED_TRACE(q);
        EXPECT_EQ(nullptr, LIBIDXwordCounts(w, q, &flags));
    }
    LIBIDXcloseWords(w);
}

// A library index without the word positions (written before them), or with
// positions that another 'elems' was written with, is searched in each book's
// own index as before.
TEST_F(LibIdxWordsTest, WithoutFittingPositionsEachBookIsSearched)
{
    std::string file = TESTjoin(lib, LIBIDX_WORDS_FILE), kept = file + ".kept";
    ASSERT_EQ(0, rename(file.c_str(), kept.c_str()));
    EXPECT_EQ(nullptr, LIBIDXopenWords(li));
    // positions of a collection of one book
    std::string db2 = TESTscratchDir("libidxwords2"), lib2 = TESTjoin(db2, "LIBIDX");
    ASSERT_TRUE(BOOKTESTwrite(db2, "one", "<B><P>text view</></>"));
    const char *dbs[] = {db2.c_str()}, *books[] = {"one"};
    ASSERT_TRUE(LIBIDXWbuild(lib2.c_str(), 1, dbs, books, nullptr));
    ASSERT_EQ(0, rename(TESTjoin(lib2, LIBIDX_WORDS_FILE).c_str(), file.c_str()));
    EXPECT_EQ(nullptr, LIBIDXopenWords(li));
    // damaged: cut short, or books out of order
    ASSERT_EQ(0, remove(file.c_str()));
    ASSERT_EQ(0, rename(kept.c_str(), file.c_str()));
    LibIdxWords *w = LIBIDXopenWords(li);
    ASSERT_NE(nullptr, w);
    LIBIDXcloseWords(w);
    ASSERT_TRUE(BOOKTESTpatch(file, LIBIDX_WORDS_HEADER + 4, BOOKTESTbe32(1)));
    EXPECT_EQ(nullptr, LIBIDXopenWords(li));
    std::filesystem::resize_file(file, LIBIDX_WORDS_HEADER + 8);
    EXPECT_EQ(nullptr, LIBIDXopenWords(li));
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
