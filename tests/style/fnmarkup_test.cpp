// Markup and locator generators of the script library.
#include "style/fnmarkup.h"

#include "bookstore/loc.h"
#include "core/bio.h"
#include "style/fntree.h"
#include "tests/style/fntest.h"
#include "tests/support/testenv.h"

TEST(FnMarkup, Entify)
{
    // A "<" is escaped before a letter, "/", "!" or "?", and an "&" before a letter; before a
    // space or a digit they stay. A lone "<" or "&" as the whole text is escaped too.
    FNTESTrun({
        {"ENTIFY", {"a<b & c"}, "a&lt;b & c", 0},
        {"ENTIFY", {"x&y"}, "x&amp;y", 0},
        {"ENTIFY", {"1 < 2"}, "1 < 2", 0},
        {"ENTIFY", {"<"}, "&lt;", 0},
        {"ENTIFY", {"&"}, "&amp;", 0},
        {"ENTIFY", {"</p>"}, "&lt;/p>", 0},
        {"ENTIFY", {"<!x <?y"}, "&lt;!x &lt;?y", 0},
        {"ENTIFY", {"&#65;"}, "&#65;", 0},
    });
    std::string many(1000, '&');
    std::string out = FNTESTcall("ENTIFY", {many + "a"});
    EXPECT_EQ(out, std::string(999, '&') + "&amp;a"); // only the last "&" is followed by a letter
    // The input is longer than the result buffer, so the output ends after 1023 characters and
    // never reaches the "<" that stands before the letter.
    out = FNTESTcall("ENTIFY", {std::string(1030, '<') + "b"});
    EXPECT_EQ(out, std::string(1023, '<'));
    // Escaping would need 1020 + 4 = 1024 characters where 1023 fit, while the two plain
    // characters make only 1022.
    out = FNTESTcall("ENTIFY", {std::string(1020, 'x') + "<a"});
    EXPECT_EQ(out, std::string(1020, 'x') + "<a"); // no room for "&lt;": copied
}

namespace {

// Same book as the tree tests: 3 SECT with ID s1 holding 4 TITLE, 6 P, 8 P;
// 10 SECT holding 11 P, 13 LIST, 17 P, 19 TABLE ... 25 P.
const char *kBook = "<#ROOT><DOC LANG=en><SECT ID=s1><TITLE>Getting started</><P>one</><P>two</></>"
                    "<SECT><P>x</><LIST><ITEM/><ITEM/><ITEM/></><P>y</><TABLE><TGROUP><COLSPEC COLNAME=c1/>"
                    "<SPANSPEC SPANNAME=sp/><ROW><ENTRY COLNAME=c1><P>cell</></><ENTRY COLNAME=sp>span</>"
                    "</></></></></></>";

// The generators receive just an element number and take the book from the evaluation context, so
// the fixture must set that context before each test and clear it afterwards.
class FnMarkupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = TESTscratchDir("fnmarkup");
        ASSERT_TRUE(BOOKTESTwrite(db, "tree", kBook));
        book = ETopenBook(db.c_str(), "tree", 0);
        ASSERT_NE(nullptr, book);
        _SCRsetContextValues(book, nullptr, nullptr, 6, nullptr);
    }
    void TearDown() override
    {
        // The context goes first, so that it never points at a closed book.
        _SCRsetContextValues(nullptr, nullptr, nullptr, 0, nullptr);
        ETcloseBook(book);
        // Closing the book must give back every file handle, or the test fails here.
        EXPECT_EQ(0, BIOopenHandleCount());
    }
    std::string db;
    // Null from the start, because TearDown also runs when an assertion in SetUp fails.
    EtBook *book = nullptr;
};

} // namespace

TEST_F(FnMarkupTest, TeigenStyles)
{
    // A locator starts at the nearest element with an ID, or at the top of the book if there is
    // none. Element 8 is the second P in s1 but its third child, hence "P=2" in one style and "3"
    // in the other. Element 3 carries the ID itself and needs no steps. The root and numbers
    // outside the book give an empty text.
    FNTESTrun({
        {"TEIGEN", {"17", "tpath"}, "TPATH DOC=1/SECT=2/P=2", 0},
        {"TEIGEN", {"17", "Tree"}, "TPATH DOC=1/SECT=2/P=2", 0}, // the first letter decides
        {"TEIGEN", {"17", "x"}, "TREE (1 DOC) (2 SECT) (2 P) ", 0},
        {"TEIGEN", {"17"}, "TREE (1 DOC) (2 SECT) (2 P) ", 0},
        {"TEIGEN", {"17", "path"}, "PATH 1/2/3", 0},
        {"TEIGEN", {"8", "TPATH"}, "ID s1 TPATH P=2", 0},
        {"TEIGEN", {"8", "P"}, "ID s1 PATH 3", 0},
        {"TEIGEN", {"8"}, "ID (s1) TREE (2 P) ", 0},
        {"TEIGEN", {"3"}, "ID (s1) ", 0},
        {"TEIGEN", {"3", "t"}, "ID s1 ", 0},
        {"TEIGEN", {"1"}, "", 0},
        {"TEIGEN", {"99"}, "", 0},
        {"TEIGEN", {"-3"}, "", 0},
    });
}

TEST_F(FnMarkupTest, TeigenSpecifiersLeadBackToTheElement)
{
    // The book store's own resolver of location specifiers is the judge.
    for (Eid e : {17u, 25u, 21u, 14u}) {
        // All four elements lie under the second SECT, which has no ID, so each locator spells out
        // the whole path from the top.
        for (const char *style : {"TPATH", "PATH"}) { // the resolver has no TREE step
            std::string locator = FNTESTcall("TEIGEN", {std::to_string(e), style});
            EXPECT_EQ(ETlocate(book, 1, locator.c_str()), e) << locator;
        }
    }
}

TEST_F(FnMarkupTest, HytimeModes)
{
    const std::string crlf = "\r\n";
    // The marklist holds child positions, one per level. For element 25 they run DOC 1, SECT 2,
    // TABLE 4, TGROUP 1, ROW 3, ENTRY 1, P 1; node 28 differs from the ENTRY on, with 2 and then 1
    // for its text. The mode words change only the markup around this: "omittag" drops end tags,
    // "SHORTTAG" shortens them to "</>", and "nofixed" leaves out the hytime attributes.
    FNTESTrun({
        {"HYTIMEGEN", {"25", "", "e1"},
         "<nameloc id='e1.1' hytime='nameloc'><nmlist hytime='nmlist' nametype='entity' obnames='nobnames'>tree"
         "</nmlist></nameloc>" + crlf + "<treeloc id='e1.2' locsrc='e1.1' hytime='treeloc'>" + crlf +
             "<marklist hytime='marklist'>1 2 4 1 3 1 1 </marklist>" + crlf + "</treeloc>",
         0},
        {"HYTIMEGEN", {"8", "omittag", "x"},
         "<nameloc id='x.1'><nmlist element nobnames>s1</nameloc>" + crlf +
             "<treeloc id='x.2' locsrc='x.1'><marklist>3 </treeloc>",
         0},
        {"HYTIMEGEN", {"8", "SHORTTAG", "x"},
         "<nameloc id='x.1'><nmlist element nobnames>s1</></>" + crlf + "<treeloc id='x.2' locsrc='x.1'>" + crlf +
             "<marklist>3 </>" + crlf + "</>",
         0},
        {"HYTIMEGEN", {"8", "nofixed", "x"},
         "<nameloc id='x.1'><nmlist nametype='element' obnames='nobnames'>s1</nmlist></nameloc>" + crlf +
             "<treeloc id='x.2' locsrc='x.1'>" + crlf + "<marklist>3 </marklist>" + crlf + "</treeloc>",
         0},
        {"HYTIMEGEN", {"3", "omittag", "x"}, "<nameloc id='x.1'><nmlist element nobnames>s1</nameloc>", 0},
        {"HYTIMEGEN", {"1", "omittag", "x"}, "<nameloc id='x.1'><nmlist entity nobnames>tree</nameloc>", 0},
        {"HYTIMEGEN", {"9999", "omittag", "x"},
         "<nameloc id='x.1'><nmlist entity nobnames>tree</nameloc>" + crlf +
             "<treeloc id='x.2' locsrc='x.1'><marklist>1 2 4 1 3 2 1 </treeloc>",
         0}, // beyond the book: its last node (28)
    });
    std::string out = FNTESTcall("HYTIMEGEN", {"8", "omittag"});
    // Without a third argument the function makes up its own identifier, of which only the leading
    // "e" is checked.
    EXPECT_EQ(out.rfind("<nameloc id='e", 0), 0u) << out;
}
