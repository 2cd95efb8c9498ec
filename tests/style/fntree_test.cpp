// Tree, attribute and element-number family of the script library, over a
// small book written with the element-directory writer.
#include "style/fntree.h"

#include "bookstore/etnav.h"
#include "core/bio.h"
#include "core/hash.h"
#include "style/tbl.h"
#include "tests/style/fntest.h"
#include "tests/support/testenv.h"

namespace {

//  1 #ROOT  2 DOC  3 SECT(ID s1)  4 TITLE  5 text  6 P  7 text  8 P  9 text
// 10 SECT  11 P  12 text  13 LIST  14-16 ITEM  17 P  18 text  19 TABLE  20 TGROUP
// 21 COLSPEC c1  22 SPANSPEC sp  23 ROW  24 ENTRY c1  25 P  26 text  27 ENTRY sp  28 text
const char *kBook = "<#ROOT><DOC LANG=en><SECT ID=s1><TITLE>Getting started</><P>one</><P>two</></>"
                    "<SECT><P>x</><LIST><ITEM/><ITEM/><ITEM/></><P>y</><TABLE><TGROUP><COLSPEC COLNAME=c1/>"
                    "<SPANSPEC SPANNAME=sp/><ROW><ENTRY COLNAME=c1><P>cell</></><ENTRY COLNAME=sp>span</>"
                    "</></></></></></>";

struct TreeCase {
    Eid current;
    const char *name;
    std::vector<std::string> args;
    std::string expected;
    // Zero demands that the call raises no report at all; another value names a report that must
    // be among those raised. The returned text is compared either way, since a faulty argument
    // still yields a result.
    int report;
};

class FnTreeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = TESTscratchDir("fntree");
        ASSERT_TRUE(BOOKTESTwrite(db, "tree", kBook));
        book = ETopenBook(db.c_str(), "tree", 0);
        ASSERT_NE(nullptr, book);
        // The child number cache outlives a book, so a count left by an earlier test must not be
        // taken for one of this book.
        FNresetChildNumberCache();
    }
    void TearDown() override
    {
        // The context holds a bare pointer to the book, so it is emptied before the book is
        // closed. The handle count then proves that closing gave the files back.
        _SCRsetContextValues(nullptr, nullptr, nullptr, 0, nullptr);
        FNresetChildNumberCache();
        ETcloseBook(book);
        EXPECT_EQ(0, BIOopenHandleCount());
    }
    std::string at(Eid e, const char *name, const std::vector<std::string> &args, void *vars = nullptr)
    {
        _SCRsetContextValues(book, nullptr, nullptr, e, vars);
        return FNTESTcall(name, args);
    }
    void run(const std::vector<TreeCase> &cases)
    {
        for (const TreeCase &c : cases) {
            // A fresh collector per case keeps the reports of one case from satisfying or failing
            // the next.
            BookTestReports reports;
            std::string shown = std::string(c.name) + "(";
            for (size_t i = 0; i < c.args.size(); i++) shown += (i ? "," : "") + c.args[i];
            shown += ") at " + std::to_string(c.current);
            EXPECT_EQ(at(c.current, c.name, c.args), c.expected) << shown;
            if (c.report) EXPECT_TRUE(reports.has(c.report)) << shown << " should report " << c.report;
            else EXPECT_TRUE(reports.numbers.empty()) << shown << " reported " << reports.numbers[0];
        }
    }
    std::string db;
    // TearDown closes whatever this points to, so a test that closes the book itself must leave
    // another open one here.
    EtBook *book = nullptr;
};

} // namespace

TEST_F(FnTreeTest, SingleElements)
{
    // What an empty argument stands for depends on the function: at 6, ME gives 6 but LAST gives
    // 28, the last node of the book. LAST of LIST 13 is 16, the end of its subtree, and
    // FIRSTNONCHILD is the node after that, 17. NCHILD counts from 1, takes -1 as the last child
    // and treats 0 like 1.
    run({
        {6, "ME", {""}, "6", 0},
        {6, "ME", {"1", "2"}, "6", FN_ERR_COUNT},
        {6, "ROOT", {""}, "1", 0},
        {6, "LAST", {""}, "28", 0},
        {6, "LAST", {"16"}, "16", 0},
        {6, "LAST", {"13"}, "16", 0},
        {6, "FIRSTNONCHILD", {"13"}, "17", 0},
        {6, "FIRSTNONCHILD", {""}, "0", 0},
        {6, "FIRSTNONCHILD", {"2"}, "0", 0},
        {13, "NCHILDREN", {""}, "3", 0},
        {14, "NCHILDREN", {""}, "0", 0},
        {6, "NCHILDREN", {"3"}, "3", 0},
        {6, "NCHILD", {"-1", "13"}, "16", 0},
        {6, "NCHILD", {"2", "13"}, "15", 0},
        {6, "NCHILD", {"0", "13"}, "14", 0},
        {6, "NCHILD", {"5", "13"}, "0", 0},
        {6, "NCHILD", {"x", "13"}, "14", FN_ERR_NOT_NUMBER},
        {20, "ATTRCHILD", {"COLNAME", "c1"}, "21", 0},
        {6, "ATTRCHILD", {"SPANNAME", "sp", "20"}, "22", 0},
        {6, "ATTRCHILD", {"SPANNAME", "zz", "20"}, "0", 0},
        {25, "CALSCOLSPEC", {""}, "21", 0},
        {6, "CALSCOLSPEC", {"27"}, "22", 0},
        {6, "CALSCOLSPEC", {""}, "0", 0},
        {25, "TEI", {"TPATH DOC=1/SECT=2/P=2"}, "17", 0}, // from the root, not from the current element
        {25, "TEI", {"PATH 1/2/3"}, "17", 0},
        {25, "TEI", {"TPATH P=2", "10"}, "17", FN_ERR_COUNT},
    });
    // A variable named ROOT overrides the book's first element. The table is handed the address of
    // the text as an integer, so the characters must live as long as the table.
    HashTable *vars = HASHnew(3);
    static const char three[] = "3";
    HASHput(vars, "ROOT", (intptr_t)three);
    EXPECT_EQ(at(6, "ROOT", {""}, vars), "3");
    HASHdestroy(vars);
}

TEST_F(FnTreeTest, Relatives)
{
    // The element number may stand before or after the type: {"26", "entry"} and {"SECT", "26",
    // "2"} both start from 26. Parents are counted outward, so the third parent of 26 is 23, after
    // 25 and 24. NEAREST begins with the element itself, which PARENT returns for a count of 0.
    run({
        {7, "PARENT", {""}, "6", 0},
        {7, "ANCESTOR", {"SECT", "7"}, "3", 0},
        {6, "PARENT", {"7"}, "6", 0},
        {6, "PARENT", {"*", "26", "3"}, "23", 0},
        {26, "PARENT", {"DOC"}, "2", 0},
        {6, "PARENT", {"SECT", "26", "2"}, "0", 0},
        {6, "PARENT", {"26", "entry"}, "24", 0},
        {6, "PARENT", {"26", "5"}, "25", FN_ERR_NOT_NUMBER}, // no type: the plain parent
        {6, "PARENT", {"SECT", "x"}, "3", FN_ERR_NOT_NUMBER},
        {6, "PARENT", {"", "26"}, "0", 0},
        {6, "PARENT", {"26", "P", "0"}, "26", 0},
        {3, "NEAREST", {"SECT"}, "3", 0},
        {6, "NEAREST", {"SECT", "6"}, "3", 0},
        {6, "NEAREST", {"P", "6"}, "6", 0},
        {6, "NEAREST", {"P", "6", "2"}, "0", 0},
        {6, "CHILD", {"P", "10", "2"}, "17", 0},
        {6, "CHILD", {"10"}, "11", 0},
        {6, "CHILD", {"10", "LIST"}, "13", 0},
        {6, "CHILD", {"10", "p"}, "11", 0},
        {6, "TYPECHILD", {"X", "10"}, "0", 0},
        {10, "CHILD", {""}, "11", 0},
        {8, "LSIBLING", {""}, "6", 0},
        {6, "RSIBLING", {""}, "8", 0},
        {6, "RSISTER", {"P", "11"}, "17", 0},
        {6, "LBROTHER", {"P", "19"}, "17", 0},
        {6, "RBROTHER", {"P", "11", "2"}, "0", 0},
        {6, "RSIBLING", {"*", "11", "3"}, "19", 0},
    });
}

TEST_F(FnTreeTest, ListsNamesAndPositions)
{
    // Lists put a blank after each number, the last one included. CNUM counts siblings of the same
    // name and ABSCNUM all of them: P 17 follows P 11 and LIST 13, so it is 2 in the first count
    // and 3 in the second. ISFIRST and ISABSFIRST differ in the same way.
    run({
        {6, "CHILDREN", {"13"}, "14 15 16 ", 0},
        {6, "CHILDREN", {"16"}, "", 0},
        {6, "RSIBLINGS", {"14"}, "15 16 ", 0},
        {15, "SIBLINGS", {""}, "14 15 16 ", 0},
        {6, "LSIBLINGS", {"15"}, "14 ", 0},
        {6, "LSIBLINGS", {"14"}, "", 0},
        {7, "PARENTS", {""}, "6 3 2 1 ", 0},
        {7, "ANCESTORS", {"2"}, "1 ", 0},
        {6, "SIBLINGS", {"1"}, "", 0},
        {6, "TAG", {""}, "P", 0},
        {6, "TAG", {"19"}, "TABLE", 0},
        {6, "QTAG", {""}, "#ROOT,DOC,SECT,P", 0},
        {6, "CONTENT", {"6"}, "one", 0},
        {17, "ABSCNUM", {""}, "3", 0},
        {17, "CNUM", {""}, "2", 0},
        {11, "CHILDNUM", {""}, "1", 0},
        {14, "CNUM", {""}, "1", 0},
        {15, "CNUM", {""}, "2", 0},
        {16, "CNUM", {""}, "3", 0},
        {16, "CNUM", {""}, "3", 0},
        {17, "ISFIRST", {""}, "FALSE", 0},
        {11, "ISFIRST", {""}, "TRUE", 0},
        {13, "ISFIRST", {""}, "TRUE", 0},
        {13, "ISABSFIRST", {""}, "FALSE", 0},
        {11, "ISABSFIRST", {""}, "TRUE", 0},
        {11, "ISLAST", {""}, "FALSE", 0},
        {17, "ISLAST", {""}, "TRUE", 0},
        {19, "ISABSLAST", {""}, "TRUE", 0},
        {6, "ISFIRST", {""}, "TRUE", 0}, // the TITLE before it has another name
        {6, "ISABSFIRST", {""}, "FALSE", 0},
    });
    // The cache counts on from the previous sibling only when it has the same name.
    EXPECT_EQ(at(11, "CNUM", {""}), "1");
    // Carrying on from the count of P 11 would give 2 here, but LIST 13 is the first of its name.
    EXPECT_EQ(at(13, "CNUM", {""}), "1");
    EXPECT_EQ(at(17, "CNUM", {""}), "2");
    // A book reopened (perhaps at the same address) starts the count afresh.
    EXPECT_EQ(at(15, "CNUM", {""}), "2");
    ETcloseBook(book);
    std::string bs;
    for (int i = 0; i < 14; i++) bs += "<B/>"; // 3 to 16, all B
    ASSERT_TRUE(BOOKTESTwrite(db, "other", "<#ROOT><DOC>" + bs + "</></>"));
    book = ETopenBook(db.c_str(), "other", 0);
    ASSERT_NE(book, nullptr);
    // Fourteen B elements start at 3, so 16 is number 16 - 3 + 1 = 14; going on from the earlier
    // book's count of 2 for 15 would give 3.
    EXPECT_EQ(at(16, "CNUM", {""}), "14"); // not the stale entry for 15 plus one
    ETcloseBook(book);
    book = ETopenBook(db.c_str(), "tree", 0);
    ASSERT_NE(book, nullptr);
    std::string content = at(3, "CONTENT", {""});
    EXPECT_NE(content.find("Getting started"), std::string::npos) << content;
    EXPECT_NE(content.find("two"), std::string::npos) << content;
    EXPECT_EQ(FNreadInt(at(6, "GCNUM", {""}).c_str()), (int32_t)ETgetGcnum(book, 6));
}

TEST_F(FnTreeTest, TableInfoAsksTheTableModels)
{
    for (const char *request : {"width", "LEFT-INDENT", "JUSTIFY"}) {
        char direct[SCR_RESULT_SIZE] = "";
        // The expected text comes from the table code itself, so this test pins how TABLEINFO
        // hands on its arguments and not the sizes. Cell paragraph 25 is reached once as the
        // current element and once as the fourth argument.
        TBLrequest(direct, sizeof direct, "CALS", request, 0, book, 25);
        EXPECT_EQ(at(25, "TABLEINFO", {"CALS", request}), direct) << request;
        EXPECT_EQ(at(6, "TABLEINFO", {"CALS", request, "0", "25"}), direct) << request;
    }
    EXPECT_EQ(at(6, "TABLEINFO", {"CALS", "width", "0", "999"}), "0");
}

TEST_F(FnTreeTest, Attributes)
{
    // Names are matched after trimming and without regard to case. ATTR looks at the one element,
    // so text node 26 gives nothing, while INHERITEDATTR climbs from 26 to DOC and finds en.
    run({
        {6, "ATTR", {"lang", "2"}, "en", 0},
        {6, "ATTR", {" LANG ", "2"}, "en", 0},
        {3, "ATTR", {"id"}, "s1", 0},
        {6, "@", {"ID", "3"}, "s1", 0},
        {26, "INHERITEDATTR", {"LANG"}, "en", 0},
        {6, "ATTR", {"LANG", "26"}, "", 0},
        {6, "INHERITEDATTR", {"NOSUCH", "26"}, "", 0},
        {3, "ATTRS", {""}, "ID=s1", 0},
        {6, "ATTRS", {""}, "", 0},
    });
}

TEST_F(FnTreeTest, ElementNumbersAreCheckedFirst)
{
    // The book ends at 28, so 29 is the first number out of range. Functions that return an
    // element then give 0, whereas texts, positions and truth values come back empty. A bad number
    // raises no report, and one near the 32-bit limits must not wrap round to a valid element.
    run({
        {6, "PARENT", {"99999"}, "0", 0},
        {6, "PARENT", {"29"}, "0", 0},
        {6, "TAG", {"99999"}, "", 0},
        {6, "CHILDREN", {"4294967295"}, "", 0},
        {6, "ATTR", {"ID", "-5"}, "", 0},
        {6, "NCHILD", {"1", "100"}, "0", 0},
        {6, "CONTENT", {"0"}, "", 0},
        {6, "LAST", {"2147483647"}, "0", 0},
        {6, "CNUM", {"40"}, "", 0},
        {6, "ISFIRST", {"40"}, "", 0},
        {6, "CALSCOLSPEC", {"1000"}, "0", 0},
        {6, "TEI", {"TREE (1 DOC)", "500"}, "0", FN_ERR_COUNT},
        {99, "ME", {""}, "99", 0}, // the current element is the evaluator's, passed on as it is
        {99, "TAG", {""}, "", 0},
        {99, "PARENT", {""}, "0", 0},
    });
}

TEST_F(FnTreeTest, WithoutABook)
{
    _SCRsetContextValues(nullptr, nullptr, nullptr, 6, nullptr);
    // Element 6 is set but no book is, and even ME answers 0 then. ATTR gives 0 here too, although
    // a bad element number in an open book gives it an empty text.
    for (const char *name : {"ME", "ROOT", "LAST", "NCHILDREN", "PARENT", "ATTR", "ATTRS", "CALSCOLSPEC"})
        EXPECT_EQ(FNTESTcall(name, {"x"}), "0") << name;
    for (const char *name : {"CHILDREN", "TAG", "QTAG", "CONTENT", "CNUM", "GCNUM", "ISFIRST", "ISABSLAST"})
        EXPECT_EQ(FNTESTcall(name, {""}), "") << name;
}
