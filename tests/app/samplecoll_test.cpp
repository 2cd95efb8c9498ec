// The sample collections the native tree builds from real documents:
// "LinuxDoc" listed by its BOOKLIST.TXT, "Manuals" by its BOOKS folder; the
// collection search's hit texts against tools/bookquery on the same library
// index; and the stylesheets of their books found through the data
// directory's MAP.TXT.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "api/sxl.h"
#include "api/sxlctx.h"
#include "app/collection/booklist.h"
#include "bookstore/libidx.h"
#include "core/err.h"
#include "core/ilist.h"
#include "core/os.h"
#include "core/path.h"
#include "style/sty.h"
#include "tests/support/testenv.h"

namespace {

struct Listed {
    std::string title, name, database;
    bool dated;
};

int _collect(void *data, const BklBook *b)
{
    BklDate d{};
    ((std::vector<Listed> *)data)->push_back({b->title, b->name, b->database, BKLeditionDate(b, &d)});
    return 0;
}

// The sample data directory of the native tree (the book compiler is native only).
std::string _built(const std::string &rel) { return TESTsourcePath("build/native/sample/data/" + rel); }

class SampleCollections : public ::testing::Test {
protected:
    void SetUp() override
    {
        linuxdoc = _built("LinuxDoc");
        manuals = _built("Manuals");
        ASSERT_EQ(1, OSfileType((linuxdoc + "/BOOKLIST.TXT").c_str())) << "sample collections not built";
        err = ERRnew("Coll");
    }
    void TearDown() override { ERRdestroy(err); }
    std::string linuxdoc, manuals;
    Err *err = nullptr;
};

TEST_F(SampleCollections, BookListGivesAliasesAndTheFolderScanGivesNames)
{
    std::vector<Listed> got;
    ASSERT_EQ(0, BKLread(linuxdoc.c_str(), _collect, &got, err));
    ASSERT_EQ(3u, got.size());
    EXPECT_EQ("LinuxDoc-Tools User's Guide", got[0].title);
    EXPECT_EQ("GUIDE", got[0].name);
    EXPECT_EQ("Example LinuxDoc Document", got[1].title);
    EXPECT_EQ("LinuxDoc: Guide and Example", got[2].title); // the virtual document
    for (const Listed &l : got) {
        EXPECT_EQ(linuxdoc, l.database);
        EXPECT_TRUE(l.dated) << l.name;
    }
    got.clear();
    ASSERT_EQ(0, BKLread(manuals.c_str(), _collect, &got, err));
    ASSERT_EQ(1u, got.size());
    EXPECT_EQ("MANPAGE", got[0].title);
}

#ifndef _WIN32
// tools/bookquery's lines for a query on a collection's library index (-c)
// or on one book; the last line is "N hits".
std::vector<std::string> _bookquery(const std::string &where, const std::string &query, bool collection)
{
    std::vector<std::string> out;
    std::string cmd = TESTbinaryPath("tools/bookquery/bookquery") + (collection ? " -c " : " ") + where + " '" +
                      query + "'";
    FILE *p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char line[512];
    while (fgets(line, sizeof line, p)) out.push_back(line);
    EXPECT_EQ(0, pclose(p)) << cmd;
    return out;
}

// Per-book counts of a collection query: book -> count.
std::map<std::string, std::string> _collectionCounts(const std::string &libidx, const std::string &query)
{
    std::map<std::string, std::string> out;
    for (const std::string &line : _bookquery(libidx, query, true)) {
        char book[256];
        unsigned first, count, length;
        if (sscanf(line.c_str(), "%u %u %u %255s", &first, &count, &length, book) == 4)
            out[book] = std::to_string(count);
    }
    return out;
}

// The hit count of a query on one book's own index.
std::string _bookCount(const std::string &book, const std::string &query)
{
    std::vector<std::string> lines = _bookquery(book, query, false);
    unsigned n = 0;
    return !lines.empty() && sscanf(lines.back().c_str(), "%u hits", &n) == 1 ? std::to_string(n) : "?";
}

TEST_F(SampleCollections, HitTextsAreTheCountsBookqueryPrints)
{
    // Phrases and distances are counted from the library index's word
    // positions, whose counts are those of the books' own indexes.
    for (const char *query : {"sgml", "document", "linuxdoc and tools", "\"the document\"", "\"sgml t*\"",
                              "\"of the document\"", "sgml within 3 words of tools"}) {
        SCOPED_TRACE(query);
        auto expected = _collectionCounts(linuxdoc + "/LIBIDX", query);
        ASSERT_FALSE(expected.empty());
        BklSearch s{};
        int box = -1;
        ASSERT_EQ(0, BKLsearch(linuxdoc.c_str(), query, nullptr, &s, &box));
        EXPECT_EQ(0, box);
        EXPECT_EQ(s.perBook, s.wordCounts != nullptr);
        for (const char *book : {"GUIDE", "EXAMPLE"}) {
            char text[16];
            BKLhitText(&s, linuxdoc.c_str(), book, text);
            // A count the library index only estimates is taken from the book's own index.
            std::string want = !expected.count(book) ? "0"
                               : s.perBook ? _bookCount(linuxdoc + "/BOOKS/" + book, query)
                                           : expected[book];
            EXPECT_EQ(want, std::string(text)) << book;
        }
        char text[16];
        EXPECT_STREQ("-", BKLhitText(&s, linuxdoc.c_str(), "LINUXDOC", text)); // not in the index's book list
        BKLendSearch(&s);
    }
}
#endif

TEST_F(SampleCollections, SearchFailuresNameTheirBoxAndTheInsideListHasElements)
{
    // A copy of the collection's library index whose word vocabulary is damaged.
    std::string damaged = TESTscratchDir("damagedcoll");
    for (const char *rel : {"LIBIDX/books.lst", "LIBIDX/freqs/INDEX.DAT", "LIBIDX/elems/INDEX.DAT",
                            "LIBIDX/elems/VOCAB.DAT"}) {
        std::string to = damaged + "/" + rel;
        OSmakeDirs(to.substr(0, to.find_last_of('/')).c_str());
        ASSERT_TRUE(TESTwriteFile(to, TESTreadFile(linuxdoc + "/" + rel))) << rel;
    }
    ASSERT_TRUE(TESTwriteFile(damaged + "/LIBIDX/freqs/VOCAB.DAT", std::string(3000, 's')));
    struct {
        std::string dir;
        const char *query, *inside;
        int status, box;
    } rows[] = {
        {linuxdoc, "sgml or or", nullptr, BKL_STATUS_NO_RESULT, BKL_BOX_SYNTAX},
        {linuxdoc, "zzzqqqnotaword", nullptr, BKL_STATUS_NO_RESULT, BKL_BOX_NO_MATCH},
        {_built("config"), "sgml", nullptr, BKL_STATUS_NO_INDEX, 0},
        {linuxdoc, "sgml", "sect", 0, 0},
        // The vocabulary cannot be searched: the reports of the failure are
        // all that is shown, not also a box saying that no book matches.
        {damaged, "s*", nullptr, BKL_STATUS_NO_RESULT, 0},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(std::string(r.query) + " in " + r.dir);
        BklSearch s{};
        int box = -1;
        EXPECT_EQ(r.status, BKLsearch(r.dir.c_str(), r.query, r.inside, &s, &box));
        EXPECT_EQ(r.box, box);
        BKLendSearch(&s);
    }
    LibIdx *lib = LIBIDXopen((linuxdoc + "/LIBIDX").c_str(), 0, 0);
    ASSERT_NE(nullptr, lib);
    Ilist *names = ILISTnew(0, 1, nullptr, nullptr);
    EXPECT_EQ(1, LIBIDXlistElementNames(lib, names));
    EXPECT_GT(ILISTcount(names), 3);
    ILISTdestroy(names);
    LIBIDXclose(lib);
}

TEST_F(SampleCollections, StylesheetsOfTheSampleBooksComeThroughTheMapFile)
{
    std::string dir = TESTscratchDir("samplecoll");
    _SXLCONTEXT *ctx = SXLNEWCONTEXTSERVER(TESTsourcePath("sample/data").c_str(), TESTjoin(dir, "p").c_str(),
                                           TESTjoin(dir, "q").c_str(), 0);
    ASSERT_NE(nullptr, ctx);
    SXLSETBOOKDATABASES(ctx, ("LinuxDoc=" + linuxdoc + ";Manuals=" + manuals).c_str());
    for (const char *name : {"GUIDE", "MANPAGE"}) {
        SCOPED_TRACE(name);
        _SXLBOOK *b = SXLNEWBOOK(ctx, nullptr, name, nullptr, 0, 0);
        ASSERT_NE(nullptr, b);
        EXPECT_NE(nullptr, b->index);
        for (int t : {PATH_STYLE_V, PATH_STYLE_TV, PATH_STYLE_PV}) {
            const char *sheetName = t == PATH_STYLE_V ? "fulltext" : t == PATH_STYLE_TV ? "toc" : "print";
            StyleSheet *sheet = _SXLloadStyleSheet(b, sheetName, PATHtemplate(t, nullptr), nullptr, 0);
            EXPECT_NE(nullptr, sheet) << sheetName;
            STYdestroy(sheet);
        }
        SXLDESTROYBOOK(b);
    }
    SXLDESTROYCONTEXT(ctx);
}

} // namespace
