// Table format information: the AAP, Arbor, CALS and SoftQuad models over
// small books, the request answers, the cache across tables and models,
// nested tables and damaged column definitions.
#include "style/tbl.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bookstore/et.h"
#include "bookstore/etnav.h"
#include "core/err.h"
#include "core/os.h"
#include "tests/bookstore/booktest.h"
#include "tests/support/testenv.h"

namespace {

// Report texts while alive (formatted reports reach the callback without their number).
struct TextReports {
    // The callback is a static function with no object to write to, so it finds its collector
    // through this pointer. Only one TextReports can collect at a time: a second one takes the
    // reports over, and its end stops them for both.
    static std::string *active;
    std::string texts;
    TextReports()
    {
        active = &texts;
        ERRsetCallback(nullptr, _record, 0);
        ERRsetLog(nullptr, nullptr);
    }
    ~TextReports()
    {
        ERRsetCallback(nullptr, nullptr, 0);
        active = nullptr;
    }
    static void _record(intptr_t, const char *, const char *text, int)
    {
        if (active) *active += std::string(text) + "\n";
    }
    bool has(const char *part) const { return texts.find(part) != std::string::npos; }
};
std::string *TextReports::active = nullptr;

// Each test writes its own outline as book "t" into a scratch folder, opens it, and asks single
// questions about elements found by name and number.
class TblTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = TESTscratchDir("tbl");
        // The table columns are remembered between requests. Without this reset a test could be
        // answered from the columns of an earlier test's book.
        _TBLresetCache();
    }
    void TearDown() override
    {
        // The remembered table goes first, while the book it was read from is still open. The
        // check on b covers a test whose book never opened.
        TBLfree();
        if (b) ETcloseBook(b);
    }
    void open(const std::string &outline)
    {
        ASSERT_TRUE(BOOKTESTwrite(dir, "t", outline));
        b = ETopenBook(dir.c_str(), "t", 0);
        ASSERT_NE(nullptr, b);
    }
    Eid find(const char *name, int nth = 1)
    {
        // Counts matches in document order from 1. The count drops only on a matching name,
        // because && skips the decrement for the others. Running out of elements records a failure
        // and gives 0, which is no element of the book.
        for (Eid e = 1; e && e <= b->elementCount; e = ETnextPreorder(b, e))
            if (strcmp(ETgetName(b, e), name) == 0 && --nth == 0) return e;
        ADD_FAILURE() << name << " " << nth;
        return 0;
    }
    std::string ask(const char *model, const char *request, int n, Eid e)
    {
        // The answer is turned into a std::string on return, so it outlives this local buffer.
        char out[64];
        return TBLrequest(out, sizeof out, model, request, n, b, e);
    }
    std::string dir;
    EtBook *b = nullptr;
};

TEST_F(TblTest, AapColumnsShareTheWidth)
{
    // The first row's four cells set the columns: 1000 / 4 = 250 each, starting at 1, 250, 500 and
    // 750. Cells are numbered through the whole book, so 5 to 9 are the second row and 9 is one
    // cell more than there are columns.
    open("<TBL><TBY><ROW><C>a</><C>b</><C>c</><C>d</></><ROW><C>e</><C>f</><C>g</><C>h</><C>i</></></></>");
    // In the first two cases n takes its space out of the column: for cell 3 with n = 10 the
    // indent is 500 + 5 = 505 and the width 250 - 10 = 240. A negative n leaves the 250 alone, and
    // an n wider than the column still gives a positive width. A left indent that would be 0 is
    // answered as 1.
    struct {
        int cell;
        const char *request;
        int n;
        const char *answer;
    } cases[] = {
        {3, "LEFT-INDENT", 10, "505"}, {3, "WIDTH", 10, "240"},  {1, "left-indent", 0, "1"},
        {2, "LEFT-INDENT", 0, "250"},  {4, "WIDTH", 500, "106"}, {4, "WIDTH", -5, "250"},
        {1, "JUSTIFY", 0, "L"},        {1, "HRULE", 0, "N"},     {1, "VRULE", 0, "N"},
        {1, "TABLEWIDTH", 0, "1000"},  {1, "SPECLOC", 0, "0"},   {9, "LEFT-INDENT", 0, "750"}, // extra cell
        {8, "LEFT-INDENT", 0, "750"},  {5, "LEFT-INDENT", 0, "1"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.answer, ask("AAP", c.request, c.n, find("C", c.cell))) << c.cell << " " << c.request;
    // The text inside a cell answers for the cell.
    EXPECT_EQ("250", ask("aap", "LEFT-INDENT", 0, find("C", 2) + 1));
    TextReports reports;
    EXPECT_EQ("0", ask("AAP", "COLOUR", 0, find("C", 2)));
    EXPECT_TRUE(reports.has("Unknown table request 'COLOUR'"));
    EXPECT_EQ("0", ask("AAP", "WIDTH", 0, find("TBL"))); // not in a cell
    char out[8];
    // Without a book the answer is still a readable "0" in the caller's buffer, even one of 8
    // bytes.
    EXPECT_STREQ("0", TBLrequest(out, sizeof out, "AAP", "WIDTH", 0, nullptr, 2));
}

TEST_F(TblTest, ArborProportionalWidths)
{
    // Cells 1 to 3 belong to the first table, 4 to 7 to the second and 8 to 9 to the third.
    // CWL=1:2:1 makes four parts of 1000, so the widths are 250, 500 and 250 and the columns start
    // at 0 (answered as 1), 250 and 750.
    open("<DOC><TABLE CWL=1:2:1 NCOLS=3><TABLEROW><TABLECELL>a</><TABLECELL>b</><TABLECELL>c</></></>"
         "<TABLE CWL='0:0:0'><TABLEROW><TABLECELL>a</><TABLECELL>b</><TABLECELL>c</><TABLECELL>d</></></>"
         "<TABLE NCOLS=2 CWL=3><TABLEROW><TABLECELL>a</><TABLECELL>b</></></></>");
    const char *lefts[] = {"1", "250", "750"};
    const char *widths[] = {"250", "500", "250"};
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(lefts[i], ask("Arbor", "LEFT-INDENT", 0, find("TABLECELL", i + 1)));
        EXPECT_EQ(widths[i], ask("ARBOR", "WIDTH", 0, find("TABLECELL", i + 1)));
    }
    // Parts that add up to 0 give equal shares instead of a division by zero.
    TextReports reports;
    // This table has no NCOLS and its CWL has three parts, yet each of its four cells gets 1000 /
    // 4 = 250, so the count follows the cells of the row. The missing attribute is reported all
    // the same.
    EXPECT_EQ("250", ask("ARBOR", "WIDTH", 0, find("TABLECELL", 4)));
    EXPECT_EQ("750", ask("ARBOR", "LEFT-INDENT", 0, find("TABLECELL", 7)));
    EXPECT_TRUE(reports.has("Cannot find 'ncols attribute' expected in ARBOR table"));
    // CWL with fewer parts than columns: the rest get no share.
    EXPECT_EQ("1000", ask("ARBOR", "WIDTH", 0, find("TABLECELL", 8)));
    // The single part 3 takes the whole 1000 for column 1. Column 2 is left with 0, which is
    // answered as 7, the smallest width given.
    EXPECT_EQ("7", ask("ARBOR", "WIDTH", 0, find("TABLECELL", 9)));
}

// Entries are numbered through head and body: 1 to 3 are the head, 4 and 5 the first body row, 6
// and 7 the second, 8 the third, 9 to 11 the fourth, 12 and 13 the fifth. The fourth COLSPEC is
// the one inside the head. Adding an entry or a COLSPEC shifts the numbers used in the test below.
const char *kCals =
    "<DOC><TABLE><TGROUP COLS=3>"
    "<COLSPEC COLNAME=c1 COLWIDTH=1* ALIGN=center/><COLSPEC COLNAME=c2 COLWIDTH=2*/>"
    "<COLSPEC COLNAME=c3 COLWIDTH='1 *' ALIGN=char/><SPANSPEC SPANNAME=all NAMEST=c1 NAMEEND=c3 ALIGN=right/>"
    "<SPANSPEC SPANNAME=bad NAMEST=nope NAMEEND=c2/>"
    "<THEAD><COLSPEC COLNAME=c2 COLWIDTH=1* ALIGN=right/><ROW><ENTRY>h1</><ENTRY>h2</><ENTRY>h3</></></>"
    "<TBODY>"
    "<ROW><ENTRY COLNAME=c2>a</><ENTRY>b</></>"
    "<ROW><ENTRY NAMEST=c1 NAMEEND=c2>s</><ENTRY>t</></>"
    "<ROW><ENTRY SPANNAME=all>u</></>"
    "<ROW><ENTRY SPANNAME=unknown>v</><ENTRY NAMEST=c2 NAMEEND=missing>w</><ENTRY SPANNAME=bad>x</></>"
    "<ROW><ENTRY COLNUM=2 ALIGN=left>y</><ENTRY>z</></>"
    "</></></></>";

TEST_F(TblTest, CalsStarWidthsNamesAndSpans)
{
    open(kCals);
    TextReports reports;
    // 1* + 2* + 1* is four parts of 1000, so the columns are 250, 500 and 250 wide and start at 1,
    // 250 and 750. A span adds its columns up: c1 to c2 is 250 + 500 = 750. The alignment comes
    // from the entry itself (12), from its SPANSPEC (8) or from its first column (6), and is L
    // where nothing sets it (4).
    struct {
        int entry;
        const char *request;
        const char *answer;
    } cases[] = {
        {4, "TABLEWIDTH", "1000"},
        {4, "LEFT-INDENT", "250"}, {4, "WIDTH", "500"}, {4, "JUSTIFY", "L"},
        {5, "LEFT-INDENT", "750"}, {5, "JUSTIFY", "R"},   // after COLNAME=c2: column 3; ALIGN=char
        {6, "LEFT-INDENT", "1"},   {6, "WIDTH", "750"}, {6, "JUSTIFY", "C"}, // NAMEST c1 NAMEEND c2
        {7, "LEFT-INDENT", "750"},                        // after a spanning entry: column 3
        {8, "WIDTH", "1000"},      {8, "JUSTIFY", "R"},   // SPANNAME all
        {9, "LEFT-INDENT", "1"},                          // an unknown span name: by position
        {10, "LEFT-INDENT", "250"}, {10, "WIDTH", "500"}, // NAMEEND of no column: the first column's width
        {11, "LEFT-INDENT", "1"},                         // a span of an unknown start
        {12, "LEFT-INDENT", "250"}, {12, "JUSTIFY", "L"},
        {13, "LEFT-INDENT", "750"},
    };
    for (const auto &c : cases) EXPECT_EQ(c.answer, ask("cals", c.request, 0, find("ENTRY", c.entry))) << c.entry;
    // SPECLOC answers with the element number of the COLSPEC that describes the cell's column,
    // written as a decimal.
    EXPECT_EQ(std::to_string(find("COLSPEC", 2)), ask("CALS", "SPECLOC", 0, find("ENTRY", 4)));
    // The head redefines c2 for its own cells.
    EXPECT_EQ("R", ask("CALS", "JUSTIFY", 0, find("ENTRY", 2)));
    EXPECT_EQ(std::to_string(find("COLSPEC", 4)), ask("CALS", "SPECLOC", 0, find("ENTRY", 2)));
    // The head redefines c2 alone, so column 1 keeps the centring of the group's own COLSPEC.
    EXPECT_EQ("C", ask("CALS", "JUSTIFY", 0, find("ENTRY", 1)));
    // Back in the body the group's columns are read again.
    EXPECT_EQ("L", ask("CALS", "JUSTIFY", 0, find("ENTRY", 4)));
    // Asking for another model in the middle of a table keeps the CALS columns.
    reports.texts.clear();
    // This relies on the request just before it, which left the CALS columns of this same table in
    // place. SQ is a known model, so only the change is reported; the made-up name below gets its
    // own report, and both are answered from the CALS columns.
    EXPECT_EQ("750", ask("SQ", "LEFT-INDENT", 0, find("ENTRY", 5)));
    EXPECT_TRUE(reports.has("Can't change DTDs in mid-table"));
    EXPECT_FALSE(reports.has("Unknown table DTD"));
    EXPECT_EQ("250", ask("Unknown", "LEFT-INDENT", 0, find("ENTRY", 4)));
    EXPECT_TRUE(reports.has("Unknown table DTD 'Unknown'"));
}

TEST_F(TblTest, CalsAbsoluteUnits)
{
    // The first three columns are the same length in three units: 1 inch, 25.4 mm and 72 points.
    // The last COLSPEC has no width at all and is given 72.
    open("<TABLE><TGROUP COLS=6><COLSPEC COLWIDTH=1in/><COLSPEC COLWIDTH=25.4mm/><COLSPEC COLWIDTH=72pt/>"
         "<COLSPEC COLWIDTH=10/><COLSPEC COLWIDTH=2cm/><COLSPEC/>"
         "<TBODY><ROW><ENTRY>a</><ENTRY>b</><ENTRY>c</><ENTRY>d</><ENTRY>e</><ENTRY>f</></></></></>");
    TextReports reports;
    const char *widths[] = {"72", "72", "72", "70", "7", "72"}; // 2cm: unknown unit, 2; answers at least 7
    for (int i = 0; i < 6; i++) EXPECT_EQ(widths[i], ask("CALS", "WIDTH", 0, find("ENTRY", i + 1))) << i;
    // The indent is the sum of the widths before the column: 72 + 72 + 72 + 70 + 2 = 288. The
    // fifth column counts here with its real 2, although its own WIDTH is answered as 7. The sixth
    // adds 72, which makes the table width 360.
    EXPECT_EQ("288", ask("CALS", "LEFT-INDENT", 0, find("ENTRY", 6)));
    EXPECT_EQ("360", ask("CALS", "TABLEWIDTH", 0, find("ENTRY", 1)));
    EXPECT_TRUE(reports.has("Unknown unit 'cm'"));
    EXPECT_TRUE(reports.has("colwidth specification missing for column 6 of table"));
}

TEST_F(TblTest, NestedTableAnswersFromItsOwnColumns)
{
    // Entry 2 holds the inner table, so in document order the inner cells are 3 and 4 and the
    // second outer row is 5 and 6. The outer columns are 1:3 of 1000, which is 250 and 750; the
    // inner ones are 500 each.
    open("<TABLE><TGROUP COLS=2><COLSPEC COLNAME=a COLWIDTH=1*/><COLSPEC COLNAME=b COLWIDTH=3*/><TBODY>"
         "<ROW><ENTRY>o1</><ENTRY><TABLE><TGROUP COLS=2><COLSPEC COLWIDTH=1*/><COLSPEC COLWIDTH=1*/><TBODY>"
         "<ROW><ENTRY>i1</><ENTRY>i2</></></></></></></>"
         "<ROW><ENTRY>o3</><ENTRY>o4</></></></></>");
    EXPECT_EQ("250", ask("CALS", "WIDTH", 0, find("ENTRY", 1)));
    EXPECT_EQ("500", ask("CALS", "WIDTH", 0, find("ENTRY", 3))); // inner: halves
    EXPECT_EQ("500", ask("CALS", "LEFT-INDENT", 0, find("ENTRY", 4)));
    EXPECT_EQ("750", ask("CALS", "WIDTH", 0, find("ENTRY", 6))); // outer again
    // Entry 2 encloses a table but is itself a cell of the outer one, so it must answer with the
    // outer column and not with the columns found inside it.
    EXPECT_EQ("750", ask("CALS", "WIDTH", 0, find("ENTRY", 2)));
}

TEST_F(TblTest, SoftQuadPercentWidthsAndColumnSpans)
{
    // 25, 50 and 25 percent of 600 give columns of 150, 300 and 150, starting at 0, 150 and 450.
    // The cell spanning two columns is 150 + 300 = 450 wide, and the next one starts there. A
    // cell's HALIGN goes before its column's, and that before the one on TBLCDEFS.
    open("<DOC><TBLBODY TBLWD=600 TBLUNITS=PERCENT><TBLCDEFS HALIGN=center><TBLCDEF COLWD=25/>"
         "<TBLCDEF COLWD=50 HALIGN=right/><TBLCDEF COLWD=25/></>"
         "<TBLROWS><TBLROW><TBLCELL COLSPAN=2>a</><TBLCELL>b</></>"
         "<TBLROW><TBLCELL COLSTART=2>c</><TBLCELL HALIGN=left>d</></></></>"
         "<TBLBODY><TBLCDEFS TBLUNITS=inches><TBLCDEF COLWD=1/><TBLCDEF/></><TBLROWS><TBLROW>"
         "<TBLCELL>e</><TBLCELL>f</></></></></>");
    struct {
        int cell;
        const char *request;
        const char *answer;
    } cases[] = {
        {1, "WIDTH", "450"}, {1, "JUSTIFY", "C"},    {2, "LEFT-INDENT", "450"}, {2, "WIDTH", "150"},
        {3, "LEFT-INDENT", "150"}, {3, "JUSTIFY", "R"}, {4, "LEFT-INDENT", "450"}, {4, "JUSTIFY", "L"},
        {1, "TABLEWIDTH", "600"},
    };
    for (const auto &c : cases) EXPECT_EQ(c.answer, ask("SQ", c.request, 0, find("TBLCELL", c.cell))) << c.cell;
    TextReports reports;
    // Cells 5 and 6 are in the second table, where the unit is inches: 1 inch is 72 points.
    EXPECT_EQ("72", ask("SQ", "WIDTH", 0, find("TBLCELL", 5)));
    EXPECT_EQ("100", ask("SQ", "WIDTH", 0, find("TBLCELL", 6))); // no COLWD: the default
    EXPECT_TRUE(reports.has("COLWD specification missing for column 2 of table, SQ default = 100 points"));
}

TEST_F(TblTest, MissingStructuresAnswerZero)
{
    // Each element asked about lacks something its model needs: a row under the right name, column
    // definitions, or any table around it. The answer must be "0" in each case, with a report
    // naming the structure that was looked for.
    open("<DOC><TBL><ROWX>a</></><TGROUP><TBODY><ROW><ENTRY>e</></></></><TABLE><X>y</></><P>p</></>");
    TextReports reports;
    EXPECT_EQ("0", ask("AAP", "WIDTH", 0, find("ROWX")));
    EXPECT_EQ("0", ask("CALS", "WIDTH", 0, find("ENTRY"))); // a group without COLSPECs
    EXPECT_EQ("0", ask("ARBOR", "WIDTH", 0, find("X")));
    EXPECT_EQ("0", ask("SQ", "WIDTH", 0, find("P")));
    EXPECT_EQ("0", ask("CALS", "WIDTH", 0, find("P")));
    EXPECT_TRUE(reports.has("Cannot find 'ROW' expected in AAP table"));
    EXPECT_TRUE(reports.has("Cannot find 'TABLEROW' expected in ARBOR table"));
    EXPECT_TRUE(reports.has("Cannot find 'TBLBODY' expected in SOFTQUAD table"));
    EXPECT_TRUE(reports.has("Cannot find 'TGROUP' expected in CALS table"));
}

} // namespace

namespace {

// A real DocBook 4.1 table: data/cals.sgml validated and compiled by OpenSP
// (bookc -c /usr/share/sgml/docbook/dtd/4.1/catalog cals.sgml books CALS).
TEST(TblDocBook, RealCalsTableFromOpenSp)
{
    // This test does not use the fixture, so it clears the remembered table itself.
    _TBLresetCache();
    EtBook *b = ETopenBook(TESTsourcePath("tests/style/data/books").c_str(), "CALS", 0);
    ASSERT_NE(nullptr, b);
    std::vector<Eid> entries;
    Eid colspec = 0;
    for (Eid e = 1; e && e <= b->elementCount; e = ETnextPreorder(b, e)) {
        if (strcmp(ETgetName(b, e), "ENTRY") == 0) entries.push_back(e);
        if (!colspec && strcmp(ETgetName(b, e), "COLSPEC") == 0) colspec = e;
    }
    // The cases index this list by fixed numbers up to 13, so the test must stop here if the book
    // holds another number of entries.
    ASSERT_EQ(13u, entries.size());
    // Entries 1 to 11 are in a table of proportional columns, 500, 250 and 250 of 1000: entry 7
    // spans 500 + 250 = 750. Entries 12 and 13 are in one with absolute widths, 72 + 36 = 108
    // points in all.
    struct {
        int entry; // from 1
        const char *request;
        const char *answer;
    } cases[] = {
        {1, "TABLEWIDTH", "1000"}, {2, "LEFT-INDENT", "500"}, {2, "JUSTIFY", "R"}, // head
        {4, "LEFT-INDENT", "1"},   {4, "WIDTH", "500"},      {4, "JUSTIFY", "L"},
        {5, "LEFT-INDENT", "500"}, {5, "WIDTH", "250"},      {6, "LEFT-INDENT", "750"}, {6, "JUSTIFY", "R"},
        {7, "WIDTH", "750"},       {8, "LEFT-INDENT", "750"}, // after the spanning entry
        {9, "WIDTH", "1000"},      {9, "JUSTIFY", "C"},
        {10, "LEFT-INDENT", "500"}, {11, "LEFT-INDENT", "750"},
        {12, "WIDTH", "72"},       {13, "LEFT-INDENT", "72"}, {13, "WIDTH", "36"}, {13, "TABLEWIDTH", "108"},
    };
    char out[32];
    // The + 1 asks from the element that follows the entry in the book, its content, so the lookup
    // has to climb to the entry first. The SPECLOC check below asks from the entry itself.
    for (const auto &c : cases)
        EXPECT_STREQ(c.answer, TBLrequest(out, sizeof out, "CALS", c.request, 0, b, entries[c.entry - 1] + 1))
            << c.entry << " " << c.request;
    EXPECT_STREQ(std::to_string(colspec).c_str(), TBLrequest(out, sizeof out, "CALS", "SPECLOC", 0, b, entries[3]));
    TBLfree();
    ETcloseBook(b);
}

} // namespace
