// The books of a collection: BOOKLIST.TXT read through the tokenizer (and
// checked against onsgmls's reading of the same files), the BOOKS folder
// scan, validation, a book's own database, edition dates, the collection
// option, and the multi-collection order and hit filter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "app/collection/booklist.h"
#include "app/collection/multicoll.h"
#include "core/err.h"
#include "core/os.h"
#include "core/path.h"
#include "tests/bookstore/booktest.h"
#include "tests/support/testenv.h"

namespace {

// Owned copies of one reported book. The callback is handed bare character pointers, so copying
// them into strings lets a test look at the entries after BKLread has returned. The fields stand
// in the order of the braces in _collect; change both together.
struct Listed {
    std::string title, name, database, path, edition;
    bool validationOff;
};

// Callback for BKLread, with data being the vector the test passed in. Returning 0 lets the
// reading go on. The texts must not be null, since a std::string cannot be built from a null
// pointer.
int _collect(void *data, const BklBook *b)
{
    ((std::vector<Listed> *)data)
        ->push_back({b->title, b->name, b->database, b->path, b->edition, b->validationOff});
    return 0;
}

// Accepts the first book and refuses the next: the first call finds an empty vector and stores,
// the second finds size 1 and returns the status without storing. The vector then stays at size 1,
// so a further call would be refused too.
int _refuseSecond(void *data, const BklBook *b)
{
    auto *v = (std::vector<Listed> *)data;
    if (v->size() == 1) return BKL_STATUS_MEMORY;
    return _collect(data, b);
}

class BookListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = TESTscratchDir("booklist");
        coll = TESTjoin(dir, "coll");
        other = TESTjoin(dir, "other");
        for (const std::string &d : {coll, other}) ASSERT_GE(OSmakeDirs(d.c_str()), 0);
        ASSERT_TRUE(BOOKTESTwrite(coll, "guide", "<R><P>a</></>"));
        ASSERT_TRUE(BOOKTESTwrite(coll, "sample", "<R><P>b</></>"));
        // "far" goes only into the second database, so a list in coll can find it just by
        // following its database attribute.
        ASSERT_TRUE(BOOKTESTwrite(other, "far", "<R><P>c</></>"));
        // A virtual document: only its VDD file.
        std::string vdoc = TESTjoin(TESTjoin(coll, "BOOKS"), "all");
        ASSERT_GE(OSmakeDirs(vdoc.c_str()), 0);
        // The VDD file carries the name of its folder, the same doubling that PATH_BOOK_VDD takes
        // as two arguments in the tests below.
        ASSERT_TRUE(TESTwriteFile(TESTjoin(vdoc, "all.VDD"), "<subdoc name=guide>\n"));
        err = ERRnew("Coll");
    }
    void TearDown() override { ERRdestroy(err); }
    // No list is written by SetUp, so a test that does not call this reads the BOOKS folder
    // instead. A failed assertion here leaves only this helper, not the test that called it.
    void writeList(const std::string &text) { ASSERT_TRUE(TESTwriteFile(TESTjoin(coll, "BOOKLIST.TXT"), text)); }
    // Reads coll as it stands now. A caller that passes no status pointer drops the reader's
    // status and judges by the books and the reports alone.
    std::vector<Listed> read(int *status = nullptr)
    {
        std::vector<Listed> out;
        int s = BKLread(coll.c_str(), _collect, &out, err);
        if (status) *status = s;
        return out;
    }
    std::string edir(const std::string &db, const std::string &name)
    {
        char p[PATH_SIZE];
        PATHformat(p, PATH_BOOK_EDIR, db.c_str(), name.c_str());
        return p;
    }
    std::string dir, coll, other;
    // Null until the end of SetUp, because googletest runs TearDown even when an assertion has
    // ended SetUp early.
    Err *err = nullptr;
};

TEST_F(BookListTest, ListFileEntriesAreListedValidatedOrHidden)
{
    // An empty alias counts as none, so the name becomes the title. An entry without a name is
    // skipped silently. For a missing book, hide=true drops it without a word, while hide=false
    // drops it with a report. "all" passes the check although it has no more than its VDD file.
    struct {
        const char *list;
        std::vector<std::string> titles; // in file order
        std::vector<int> reports;        // 2308s expected
    } rows[] = {
        {"<book name=guide>\n", {"guide"}, {}},
        {"<BOOK NAME=guide ALIAS=\"The Guide\">\n", {"The Guide"}, {}},
        {"<book name=guide alias=\"\">\n", {"guide"}, {}},
        {"<book alias=\"No name\">\n<book name=sample>\n", {"sample"}, {}},
        {"<book name=missing hide=true>\n<book name=sample>\n", {"sample"}, {}},
        {"<book name=missing hide=false>\n<book name=sample>\n", {"sample"}, {BKL_ERR_NOT_A_BOOK}},
        {"<book name=all>\n", {"all"}, {}},
        {"<p>text <book name=guide> more</p><!-- a comment -->\n", {"guide"}, {}},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.list);
        writeList(r.list);
        // Made anew for each row and before the reading, so numbers from an earlier row cannot mix
        // with this one's.
        BookTestReports reports;
        std::vector<Listed> got = read();
        std::vector<std::string> titles;
        for (const Listed &l : got) titles.push_back(l.title);
        EXPECT_EQ(r.titles, titles);
        EXPECT_EQ(r.reports, reports.numbers);
    }
}

TEST_F(BookListTest, ABooksOwnDatabaseServesItsCheckPathAndEdition)
{
    // "far" lives only in the other database; the list names it from there.
    writeList("<book name=far database=\"" + other + "\" edition=20010203>\n");
    BookTestReports reports;
    std::vector<Listed> got = read();
    ASSERT_EQ(1u, got.size());
    EXPECT_TRUE(reports.numbers.empty());
    EXPECT_EQ(other, got[0].database); // the open request goes there
    EXPECT_EQ(edir(other, "far"), got[0].path);
    // Its edition file is the other database's: the date is that file's, not the attribute's.
    BklBook b = {got[0].title.c_str(), "far", got[0].database.c_str(), got[0].path.c_str(), "20010203", false};
    BklDate d{};
    ASSERT_TRUE(BKLeditionDate(&b, &d));
    // The attribute would give 2001 itself and fail this strict comparison, so a pass shows that
    // the edition file won.
    EXPECT_GT(d.year, 2001);

    // A virtual document of the other database is checked there too.
    std::string vdoc = TESTjoin(TESTjoin(other, "BOOKS"), "set");
    ASSERT_GE(OSmakeDirs(vdoc.c_str()), 0);
    ASSERT_TRUE(TESTwriteFile(TESTjoin(vdoc, "set.VDD"), "<subdoc name=far>\n"));
    writeList("<book name=set database=\"" + other + "\">\n");
    got = read();
    ASSERT_EQ(1u, got.size());
    char vdd[PATH_SIZE];
    // The path of a virtual document is its VDD file, where that of the real book above is its
    // EDIR path.
    PATHformat(vdd, PATH_BOOK_VDD, other.c_str(), "set", "set");
    EXPECT_EQ(std::string(vdd), got[0].path);
}

TEST_F(BookListTest, ValidationOffListsWithoutCheckingAndTakesTheEditionAttribute)
{
    // The switch works from its place in the list onward: "nowhere" stands before it, so it is
    // checked, reported and dropped. "ghost" stands after it and is listed though no such book
    // exists, which leaves two of the three entries.
    writeList("<book name=nowhere edition=990102>\n<collection validation=OFF>\n"
              "<book name=ghost alias=Ghost edition=990102>\n<book name=guide edition=20000229>\n");
    BookTestReports reports;
    std::vector<Listed> got = read();
    EXPECT_EQ(std::vector<int>{BKL_ERR_NOT_A_BOOK}, reports.numbers); // only the one before the switch
    ASSERT_EQ(2u, got.size());
    EXPECT_EQ("Ghost", got[0].title);
    EXPECT_TRUE(got[0].validationOff);
    char vdd[PATH_SIZE];
    // An unchecked name gets the VDD path even though there is no file behind it.
    PATHformat(vdd, PATH_BOOK_VDD, coll.c_str(), "ghost", "ghost");
    EXPECT_EQ(std::string(vdd), got[0].path);
    BklDate d{};
    // With validationOff set, the date comes from the attribute: 990102 splits into 99, 01 and 02,
    // giving 2 January 1999.
    BklBook b = {"Ghost", "ghost", coll.c_str(), vdd, "990102", true};
    ASSERT_TRUE(BKLeditionDate(&b, &d));
    EXPECT_EQ(1999, d.year);
    EXPECT_EQ(1, d.month);
    EXPECT_EQ(2, d.day);
}

TEST_F(BookListTest, EditionTextsOfSixAndEightDigits)
{
    // Two-digit years fall in either century: 99 gives 1999 and 05 gives 2005. 2000 is a leap year
    // but 1900 is not, being divisible by 100 and not by 400, so their 29 February differ.
    // "991302" fails on month 13. "99-01-02" has eight characters, so its length alone would pass;
    // the dashes make it fail.
    struct {
        const char *text;
        bool ok;
        int year, month, day;
    } rows[] = {
        {"990102", true, 1999, 1, 2},  {"050607", true, 2005, 6, 7},   {"19991231", true, 1999, 12, 31},
        {"20000229", true, 2000, 2, 29}, {"19000229", false, 0, 0, 0}, {"991302", false, 0, 0, 0},
        {"9901", false, 0, 0, 0},      {"99-01-02", false, 0, 0, 0},   {"", false, 0, 0, 0},
        {"2000010100", false, 0, 0, 0},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.text);
        BklDate d{};
        EXPECT_EQ(r.ok, BKLparseEdition(r.text, &d));
        // After a refusal the date is left unchecked, so callers should not count on its fields.
        if (r.ok) {
            EXPECT_EQ(r.year, d.year);
            EXPECT_EQ(r.month, d.month);
            EXPECT_EQ(r.day, d.day);
        }
    }
    // A checked book without an edition file falls back on its attribute; without either, no date.
    BklDate d{};
    BklBook b = {"x", "nofile", coll.c_str(), "", "20200304", false};
    ASSERT_TRUE(BKLeditionDate(&b, &d));
    EXPECT_EQ(2020, d.year);
    // The struct merely points at its texts, so swapping this pointer is enough to take the
    // attribute away.
    b.edition = "";
    EXPECT_FALSE(BKLeditionDate(&b, &d));
}

TEST_F(BookListTest, WithoutAListTheBooksFolderIsScanned)
{
    std::string junk = TESTjoin(TESTjoin(coll, "BOOKS"), "junk");
    ASSERT_GE(OSmakeDirs(junk.c_str()), 0);
    ASSERT_TRUE(TESTwriteFile(TESTjoin(TESTjoin(coll, "BOOKS"), "stray.txt"), "x"));
    BookTestReports reports;
    std::vector<Listed> got = read();
    std::vector<std::string> names;
    for (const Listed &l : got) {
        names.push_back(l.name);
        // Without a list there is no alias, so the title is the name, and the database is the
        // collection itself.
        EXPECT_EQ(l.name, l.title);
        EXPECT_EQ(coll, l.database);
    }
    // The order of a folder scan depends on the file system, so the names are sorted before
    // comparing. File order is promised for lists alone.
    std::sort(names.begin(), names.end());
    EXPECT_EQ((std::vector<std::string>{"all", "guide", "sample"}), names);
    // One report for the folder without book files and one for the stray file; neither stops the
    // scan.
    EXPECT_EQ(2u, reports.numbers.size());
    EXPECT_TRUE(std::all_of(reports.numbers.begin(), reports.numbers.end(),
                            [](int n) { return n == BKL_ERR_NOT_A_BOOK; }));

    // An empty BOOKS folder, or none, lists nothing.
    std::string empty = TESTjoin(dir, "empty");
    ASSERT_GE(OSmakeDirs(TESTjoin(empty, "BOOKS").c_str()), 0);
    std::vector<Listed> none;
    // Both calls add to the same vector, so the single check for emptiness below covers the two of
    // them.
    EXPECT_EQ(0, BKLread(empty.c_str(), _collect, &none, err));
    EXPECT_EQ(0, BKLread(TESTjoin(dir, "absent").c_str(), _collect, &none, err));
    EXPECT_TRUE(none.empty());
}

TEST_F(BookListTest, AnUnreadableListReportsItsPathAndAFailedAddEndsTheReading)
{
    writeList("   \n"); // blank: not a document
    BookTestReports reports;
    // Starts at a value the reader is not expected to give, so the 0 below must come from the
    // call.
    int status = -1;
    // A blank list does not fall back on the folder scan: guide, sample and all lie in BOOKS, yet
    // none is listed.
    EXPECT_TRUE(read(&status).empty());
    EXPECT_EQ(0, status);
    EXPECT_TRUE(reports.has(BKL_ERR_LIST_UNREADABLE)); // after the tokenizer's own report

    writeList("<book name=guide>\n<book name=sample>\n<book name=all>\n");
    std::vector<Listed> got;
    // The callback's own status comes back as the result, and the book taken before the refusal
    // stays with the caller.
    EXPECT_EQ(BKL_STATUS_MEMORY, BKLread(coll.c_str(), _refuseSecond, &got, err));
    ASSERT_EQ(1u, got.size());
    EXPECT_EQ("guide", got[0].name);
}

#ifndef _WIN32
// onsgmls's reading of a book list file: name -> (alias, database, hide, edition).
std::map<std::string, std::vector<std::string>> _peerRead(const std::string &dir, const std::string &file)
{
    std::string prolog = TESTjoin(dir, "booklist-prolog.sgm");
    // The list file has no document type of its own, so this prolog supplies one. The omissible
    // BOOKLIST tags let a bare row of entries be a document, ANY admits text between them, and
    // #IMPLIED makes an absent attribute valid.
    TESTwriteFile(prolog, "<!DOCTYPE booklist [\n<!ELEMENT booklist O O ANY>\n"
                          "<!ELEMENT collection - O EMPTY>\n<!ELEMENT book - O EMPTY>\n<!ELEMENT p - - ANY>\n"
                          "<!ATTLIST collection validation CDATA #IMPLIED>\n"
                          "<!ATTLIST book name CDATA #IMPLIED alias CDATA #IMPLIED database CDATA #IMPLIED "
                          "hide CDATA #IMPLIED edition CDATA #IMPLIED>\n]>\n");
    std::map<std::string, std::vector<std::string>> out;
    // onsgmls reads the files in this order as one document, so the prolog must come first.
    std::string cmd = "onsgmls " + prolog + " " + file;
    int status = 0;
    std::vector<std::string> lines = TESTcommandLines(cmd, &status);
    // The command could not be run; the empty map then fails the caller's assertion.
    if (status == -1) return out;
    std::map<std::string, std::string> attrs;
    for (const std::string &l : lines) {
        // onsgmls writes an element's attributes on lines before its start line, so they are
        // gathered until that comes. "ANAME CDATA guide" has its first space at 5, which gives the
        // name "NAME" and the value "guide"; an "IMPLIED" one gives an empty text.
        if (l[0] == 'A') {
            size_t sp = l.find(' ');
            std::string name = l.substr(1, sp - 1), rest = l.substr(sp + 1);
            attrs[name] = rest.rfind("CDATA ", 0) == 0 ? rest.substr(6) : "";
        } else if (l == "(BOOK") {
            // Names arrive in upper case because SGML folds them. The map is keyed by book name,
            // so a list naming a book twice would yield one entry and break the size comparison in
            // the test.
            out[attrs["NAME"]] = {attrs["ALIAS"], attrs["DATABASE"], attrs["HIDE"], attrs["EDITION"]};
            // Without this, an attribute could leak into the next element.
            attrs.clear();
        } else if (l[0] == '(')
            attrs.clear();
    }
    EXPECT_EQ(0, status) << "onsgmls missing or refused " << file;
    return out;
}

TEST_F(BookListTest, TheReaderSeesWhatOnsgmlsSees)
{
    // The cases cover single quotes around double ones, a tag spread over lines with mixed case,
    // and unchecked books with a database of their own. Book names within a list must differ, and
    // none may be dropped by validation, as onsgmls knows nothing of that.
    const std::string lists[] = {
        "<book name=guide alias=\"The Guide\" edition=990102>\n<book name=sample alias='Sample, \"quoted\"'>\n",
        "<BOOK Name=guide\n  Alias=\"Over lines\"\n>\n<book name=all hide=no>\n",
        "<collection validation=off>\n<book name=ghost alias=G edition=20201231>\n"
        "<book name=far database=\"" + other + "\">\n",
    };
    for (const std::string &text : lists) {
        SCOPED_TRACE(text);
        writeList(text);
        auto peer = _peerRead(dir, TESTjoin(coll, "BOOKLIST.TXT"));
        ASSERT_FALSE(peer.empty());
        std::vector<Listed> got = read();
        ASSERT_EQ(peer.size(), got.size());
        for (const Listed &l : got) {
            // Must come before the lookup below, since operator[] would insert an empty entry for
            // an unknown name.
            ASSERT_TRUE(peer.count(l.name)) << l.name;
            const auto &a = peer[l.name];
            // The peer gives raw attributes, so the reader's defaults are applied here: the name
            // for a missing alias, the collection for a missing database. The hide value at index
            // 2 has no counterpart in Listed and is not compared.
            EXPECT_EQ(a[0].empty() ? l.name : a[0], l.title);
            EXPECT_EQ(a[1].empty() ? coll : a[1], l.database);
            EXPECT_EQ(a[3], l.edition);
        }
    }
}
#endif

// ---- Collection option --------------------------------------------------------------------

void _addCollection(void *data, const char *name, const char *directory)
{
    ((std::vector<std::string> *)data)->push_back(std::string(name) + ">" + directory);
}

TEST(CollectionOption, EntriesAreNamedDirectoriesOrBareOnes)
{
    // Entries part at semicolons and split at their first equals sign, so "a=b=c" is a with
    // directory "b=c". A missing name is filled from the directory, a missing directory drops the
    // entry, and empty entries do not count.
    struct {
        const char *option;
        std::vector<std::string> entries;
    } rows[] = {
        {"LinuxDoc=C:\\data\\ld;C:\\man", {"LinuxDoc>C:\\data\\ld", "C:\\man>C:\\man"}},
        {";;a=b=c;", {"a>b=c"}},
        {"=d", {"d>d"}},
        {"name=", {}},
        {"", {}},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.option);
        std::vector<std::string> got;
        EXPECT_EQ((int)r.entries.size(), BKLsplitCollections(r.option, _addCollection, &got));
        EXPECT_EQ(r.entries, got);
    }
    std::vector<std::string> got;
    std::string tooLong(300, 'x');
    // The overlong entry is skipped without ending the split, so the count is 1 for "ok".
    EXPECT_EQ(1, BKLsplitCollections((tooLong + ";ok").c_str(), _addCollection, &got));
}

// ---- Multi-collection list --------------------------------------------------------------

CollRow _row(int level, const char *dir, const char *title, const char *hits)
{
    // Zeroed first, so the columns not set below are null.
    CollRow r{};
    r.level = (int16_t)level;
    r.text[COLL_COL_DATABASE] = dir;
    r.text[COLL_COL_TITLE] = title;
    r.text[COLL_COL_HITS] = hits;
    return r;
}

TEST(MultiCollection, HeadersComeBeforeTheirBooksInDirectoryOrder)
{
    // Directories differ in case on purpose: "c:\\b", "C:\\b" and "C:\\B" must form one group.
    // Within a group the level decides before the text, so "Manuals" precedes "Eta" though it
    // sorts after it by title.
    CollRow rows[] = {
        _row(2, "c:\\b", "zeta", "1"),  _row(2, "C:\\A", "Beta", "2"), _row(1, "C:\\b", "Manuals", nullptr),
        _row(2, "c:\\a", "alpha", "0"), _row(1, "c:\\A", "LinuxDoc", nullptr), _row(2, "C:\\B", "Eta", "-"),
    };
    std::vector<CollRow *> v;
    for (CollRow &r : rows) v.push_back(&r);
    std::stable_sort(v.begin(), v.end(), [](const CollRow *a, const CollRow *b) {
        return MCLcompare(a, b, COLL_COL_TITLE) < 0;
    });
    std::vector<std::string> order;
    for (CollRow *r : v) order.push_back(r->text[COLL_COL_TITLE]);
    EXPECT_EQ((std::vector<std::string>{"LinuxDoc", "alpha", "Beta", "Manuals", "Eta", "zeta"}), order);
    // By the hits column instead: within a collection, text order of that column.
    CollRow x = _row(2, "d", "b", "10"), y = _row(2, "D", "a", "9");
    // Text order puts "10" before "9" because '1' is below '9'; comparing as numbers would reverse
    // it.
    EXPECT_LT(MCLcompare(&x, &y, COLL_COL_HITS), 0);
    EXPECT_GT(MCLcompare(&x, &y, COLL_COL_TITLE), 0);
}

TEST(MultiCollection, RefiningKeepsOnlyBooksWithHitsAndSelectsNoHeader)
{
    // Hits means a text of digits with a value above zero: "007" counts, while "00", "1a", the
    // dash, an empty text and null do not.
    struct {
        const char *hits;
        bool kept;
    } texts[] = {{"3", true}, {"0", false}, {"-", false}, {"", false}, {nullptr, false}, {"007", true}, {"00", false},
                 {"1a", false}};
    for (const auto &t : texts) EXPECT_EQ(t.kept, MCLhasHits(t.hits)) << (t.hits ? t.hits : "NULL");

    CollRow rows[] = {_row(1, "a", "A", "-"), _row(2, "a", "a1", "0"), _row(2, "a", "a2", "-"),
                      _row(1, "b", "B", "4"), _row(2, "b", "b1", "4"), _row(2, "b", "b2", "")};
    std::vector<CollRow *> v;
    for (CollRow &r : rows) v.push_back(&r);
    // Packs the kept pointers at the front of the array in their old order and returns how many
    // there are; entries past that count are not to be used. Headers stay whatever their hits, so
    // A remains with "-" and no books.
    int n = MCLkeepBooksWithHits(v.data(), (int)v.size());
    ASSERT_EQ(3, n);
    EXPECT_STREQ("A", v[0]->text[0]);
    EXPECT_STREQ("B", v[1]->text[0]);
    EXPECT_STREQ("b1", v[2]->text[0]);
    EXPECT_EQ(2, MCLfirstBookRow(v.data(), n)); // not row 1, which is a header

    // A collection without any book with hits: its header alone, nothing selected.
    CollRow lone[] = {_row(1, "a", "A", "-"), _row(2, "a", "a1", "0")};
    CollRow *lp[] = {&lone[0], &lone[1]};
    n = MCLkeepBooksWithHits(lp, 2);
    EXPECT_EQ(1, n);
    // With no book row left there is no index to give, so a caller must check for -1 before
    // selecting.
    EXPECT_EQ(-1, MCLfirstBookRow(lp, n));
}

} // namespace
