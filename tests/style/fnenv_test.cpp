// Environment, file, query and evaluation family of the script library.
#include "style/fnenv.h"

#include <map>

#include "core/bio.h"
#include "core/hash.h"
#include "core/os.h"
#include "style/fntree.h"
#include "tests/style/fntest.h"
#include "tests/support/testenv.h"

// Exercises the script functions that read the environment, variables, files, the open book and
// its index, mostly through tables whose rows give a function name, its arguments, the expected
// text and the expected error code. The functions take no book or variable table as an argument;
// they find them in a shared context set by _SCRsetContextValues, so a test installs that context,
// makes its calls and clears it again. The order matters at the end: the context is cleared before
// what it points to is destroyed or closed. This map backs _lookup, which stands in for the
// process environment.
static std::map<std::string, std::string> _env;
static const char *_lookup(const char *name)
{
    auto it = _env.find(name);
    return it == _env.end() ? nullptr : it->second.c_str();
}

TEST(FnEnv, EnvironmentAndVariables)
{
    // The only key is upper case and std::map compares case exactly, so the fntest_home and
    // FnTest_Home rows pass only if the name is folded before _lookup sees it.
    _env = {{"FNTEST_HOME", "/home/x"}};
    OSsetEnvironment(_lookup);
    FNTESTrun({
        {"ENV", {"fntest_home"}, "/home/x", 0},
        {"ENV", {"FNTEST_HOME"}, "/home/x", 0},
        {"$", {"FnTest_Home"}, "/home/x", 0},
        {"ENV", {"FNTEST_UNSET"}, "", 0},
        {"ENV", {""}, "", 0},
        {"VAR", {"x"}, "", 0},
        {"PLATFORM", {}, "DOS", 0},
        {"PLATFORM", {"a", "b"}, "DOS", 0},
        {"BOOKNAME", {""}, "", 0},
        {"DIR", {""}, "", 0},
        {"RESOLVEPUBLICID", {"-//X//DTD Y//EN"}, "", 0},
        {"QUERY", {"cat"}, "", 0},
        {"IDMATCH", {"intro"}, "", 0},
        {"QUERYEXACT", {"TITLE", "x"}, "0", 0},
    });
    OSsetEnvironment(nullptr);
    HashTable *vars = HASHnew(3);
    // The table receives the address of this text as an integer, so the array must stay alive for
    // as long as VAR can read it.
    static const char value[] = "blue";
    HASHput(vars, "colour", (intptr_t)value);
    _SCRsetContextValues(nullptr, nullptr, nullptr, 0, vars);
    EXPECT_EQ(FNTESTcall("VAR", {"colour"}), "blue");
    // Variable names keep their case, unlike the environment names above.
    EXPECT_EQ(FNTESTcall("VAR", {"COLOUR"}), "");
    EXPECT_EQ(FNTESTcall("VAR", {"other"}), "");
    // The context still points at the table here, so it has to be cleared before HASHdestroy.
    _SCRsetContextValues(nullptr, nullptr, nullptr, 0, nullptr);
    HASHdestroy(vars);
}

TEST(FnEnv, Files)
{
    std::string dir = TESTscratchDir("fnenv");
    std::string five = TESTjoin(dir, "five.txt");
    ASSERT_TRUE(TESTwriteFile(five, "ab\ncd"));
    std::string zero = TESTjoin(dir, "zero.bin");
    // The explicit length 5 keeps the embedded zero byte, which a plain C string constructor would
    // stop at. Reading it back gives "ab", as the result ends at that byte.
    ASSERT_TRUE(TESTwriteFile(zero, std::string("ab\0cd", 5)));
    std::string big = TESTjoin(dir, "big.txt");
    ASSERT_TRUE(TESTwriteFile(big, std::string(3000, 'q')));
    std::string missing = TESTjoin(dir, "missing.txt");
    // Offsets count bytes from 0: in "ab\ncd", offset 2 with length 2 gives "\nc". Without a
    // usable length the read stops at the line end, so offset 1 gives just "b". A length past the
    // end is cut short, an offset past the end gives empty text without an error, and results stop
    // at 1023 characters even when 2000 are asked for.
    FNTESTrun({
        {"READFILE", {five}, "ab\ncd", 0},
        {"READFILE", {five, "2", "2"}, "\nc", 0},
        {"READFILE", {five, "3", "2"}, "cd", 0},
        {"READFILE", {five, "1"}, "b", 0},
        {"READFILE", {five, "3"}, "cd", 0},
        {"READFILE", {five, "3", "-2"}, "cd", FN_ERR_NOT_NUMBER}, // a minus is not number-like: a line
        {"READFILE", {five, "3", "100"}, "cd", 0},
        {"READFILE", {five, "x", "2"}, "ab", FN_ERR_NOT_NUMBER},
        {"READFILE", {five, "0", "y"}, "ab", FN_ERR_NOT_NUMBER},
        {"READFILE", {five, "99"}, "", 0},
        {"READFILE", {zero}, "ab", 0},
        {"READFILE", {missing}, "", FN_ERR_FILE},
        {"READFILE", {""}, "", FN_ERR_FILE},
        {"READFILE", {big}, std::string(1023, 'q'), 0},
        {"READFILE", {big, "10", "2000"}, std::string(1023, 'q'), 0},
        {"FCONTENTS", {five}, "ab\ncd", 0},
        {"FCONTENTS", {big}, std::string(1023, 'q'), 0},
        {"FCONTENTS", {missing}, "", FN_ERR_FILE},
        {"FILE", {""}, "ERROR", 0},
        {"FILE", {}, "ERROR", FN_ERR_COUNT},
        {"FILE", {dir}, "DIR", 0},
        {"FILE", {five}, "FILE", 0},
        {"FILE", {missing}, "NONE", 0},
    });
}

TEST(FnEnv, Eval)
{
    // A name that is not a known function stays as plain text, and text around a call is kept:
    // CAT(b,c) becomes "bc" between "a " and " d".
    FNTESTrun({
        {"EVAL", {"UPPERCASE(x)"}, "UPPERCASE(x)", 0},
        {"EVAL", {"TOUPPER(x)"}, "X", 0},
        {"EVAL", {"a CAT(b,c) d"}, "a bc d", 0},
        {"EVAL", {"it's"}, "its", SCR_ERR_QUOTE},
        {"EVAL", {""}, "", 0},
    });
}

TEST(FnEnv, AttributeQueriesKeepTheirShape)
{
    char q[256];
    EXPECT_TRUE(FNbuildAttributeQuery("ID", "intro", q, sizeof q));
    EXPECT_STREQ(q, "<ID=\"intro\">");
    EXPECT_TRUE(FNbuildAttributeQuery("LINKEND", "x1", q, sizeof q));
    EXPECT_STREQ(q, "<LINKEND=\"x1\">");
    // Inside the quotes a > is ordinary text, so this value is accepted.
    EXPECT_TRUE(FNbuildAttributeQuery("ID", "a b > c", q, sizeof q));
    EXPECT_STREQ(q, "<ID=\"a b > c\">");
    // Either quote would end the quoted value early; names stay names.
    EXPECT_FALSE(FNbuildAttributeQuery("ID", "x\"> or <P", q, sizeof q));
    // A refused build also empties the buffer, so the previous query cannot be picked up by
    // mistake.
    EXPECT_STREQ(q, "");
    EXPECT_FALSE(FNbuildAttributeQuery("ID", "it's", q, sizeof q));
    EXPECT_FALSE(FNbuildAttributeQuery("ID> or <P", "x", q, sizeof q));
    EXPECT_FALSE(FNbuildAttributeQuery("", "x", q, sizeof q));
    // 300 characters cannot fit in the 256-byte buffer, and the build fails instead of cutting the
    // value.
    EXPECT_FALSE(FNbuildAttributeQuery("ID", std::string(300, 'a').c_str(), q, sizeof q));
}

namespace {
const char *kBook = "<#ROOT><DOC><P>one</><P>two</></></>";
}

TEST(FnEnv, BookNameAndDirectories)
{
    std::string db = TESTscratchDir("fnenvbook");
    ASSERT_TRUE(BOOKTESTwrite(db, "manual", kBook));
    EtBook *book = ETopenBook(db.c_str(), "manual", 0);
    ASSERT_NE(book, nullptr);
    _SCRsetContextValues(book, nullptr, nullptr, 3, nullptr);
    EXPECT_EQ(FNTESTcall("BOOKNAME", {""}), "manual");
    std::string bookDir = FNTESTcall("DIR", {""});
    EXPECT_EQ(FNTESTcall("FILE", {bookDir}), "DIR") << bookDir;
    EXPECT_NE(bookDir.find("manual"), std::string::npos) << bookDir;
    EXPECT_EQ(FNTESTcall("DIR", {"book"}), bookDir);
    EXPECT_EQ(FNTESTcall("DIR", {"Books", "3"}), bookDir);
    std::string figures = FNTESTcall("DIR", {"Figures"});
    // rfind with position 0 can match only at the start, so this checks that the figures directory
    // lies under the book's path.
    EXPECT_EQ(figures.rfind(bookDir, 0), 0u) << figures;
    EXPECT_NE(figures.find("FIGURES"), std::string::npos) << figures;
    EXPECT_EQ(FNTESTcall("DIR", {"coll"}), ETgetDatabase(book, 0));
    EXPECT_EQ(FNTESTcall("DIR", {"data"}), OSdataDir());
    EXPECT_EQ(FNTESTcall("DIR", {"x"}), "");
    EXPECT_EQ(FNTESTcall("DIR", {"", "999"}), ""); // not an element of the book
    EXPECT_EQ(FNTESTcall("RESOLVEPUBLICID", {"", "nosuchfile.dtd"}), "");
    // Without a full-text index the queries have nothing to run on.
    EXPECT_EQ(FNTESTcall("QUERY", {"one"}), "");
    _SCRsetContextValues(nullptr, nullptr, nullptr, 0, nullptr);
    ETcloseBook(book);
    // A count of zero shows that opening, querying and closing the book left no file handle
    // behind.
    EXPECT_EQ(0, BIOopenHandleCount());
}

#ifdef SVNIX_FUNC_QUERY
#include "bookstore/idx.h"
#include "bookstore/idxw.h"

namespace {
// 1 #ROOT 2 DOC 3 SECT(ID intro) 4 TITLE 5 text 6 P(LINKEND x1) 7 text
// 8 SECT 9 TITLE 10 text 11 P 12 text
const char *kIndexed = "<#ROOT><DOC><SECT ID=intro><TITLE> Getting Started </><P LINKEND=x1>cat and dog</></>"
                       "<SECT><TITLE>Getting started quickly</><P>dog</></></></>";
}

TEST(FnEnv, QueriesOnABookIndex)
{
    std::string db = TESTscratchDir("fnenvquery");
    ASSERT_TRUE(BOOKTESTwrite(db, "indexed", kIndexed));
    EtBook *book = ETopenBook(db.c_str(), "indexed", 0);
    ASSERT_NE(book, nullptr);
    std::string indexDir = TESTjoin(db, "INDEX");
    // The index is built from the open book, then opened against that same book, so the book must
    // come first.
    ASSERT_TRUE(IDXWbuild(book, indexDir.c_str()));
    Index *index = IDXopen(nullptr, indexDir.c_str(), 0, book);
    ASSERT_NE(index, nullptr);
    _SCRsetContextValues(book, book, index, 2, nullptr);
    // Hits come back as element numbers, and "0" means none. QUERYEXACT ignores case and outer
    // blanks but compares the whole title: "Getting started" finds TITLE 4, not 9, whose text goes
    // on with "quickly". The extra argument "1" gives SECT 3, the parent of that title.
    FNTESTrun({
        {"QUERY", {"dog"}, "7", 0},
        {"SEARCH", {"\"cat and\" dog"}, "7", 0},
        {"QUERY", {"zebra"}, "0", 0},
        {"QUERY", {""}, "", 0},
        {"IDMATCH", {"intro"}, "3", 0},
        {"IDMATCH", {"LINKEND", "x1"}, "6", 0},
        {"IDMATCH", {"nosuch"}, "0", 0},
        {"IDMATCH", {"x\"> or <P"}, "0", 0},
        {"QUERYEXACT", {"TITLE", "\"getting started\""}, "4", 0},
        {"QUERYEXACT", {"TITLE", " Getting started "}, "4", 0},
        {"QUERYEXACT", {"TITLE", "Getting started", "1"}, "3", 0},
        {"QUERYEXACT", {"TITLE", "Getting started'"}, "00", 0},
        {"QUERYEXACT", {"TITLE", "Getting started quickly"}, "9", 0},
        {"QUERYEXACT", {"TITLE", "zebra"}, "0", 0},
        {"QUERYEXACT", {"TITLE> or <P", "dog"}, "0", 0},
        {"QUERYEXACT", {"TITLE"}, "0", FN_ERR_COUNT},
    });
    // Only the second book argument changes here, which shows that QUERYEXACT depends on it even
    // with the first book and the index in place.
    _SCRsetContextValues(book, nullptr, index, 2, nullptr);
    EXPECT_EQ(FNTESTcall("QUERYEXACT", {"TITLE", "Getting started"}), "0"); // no second book
    _SCRsetContextValues(nullptr, nullptr, nullptr, 0, nullptr);
    // The index was opened with the book, so it is closed first.
    IDXclose(index);
    ETcloseBook(book);
    EXPECT_EQ(0, BIOopenHandleCount());
}
#endif
