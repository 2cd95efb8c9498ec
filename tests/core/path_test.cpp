// Path templates, variables, MAP.TXT and the file searches: the template
// table, expansion before filling, refused names, bounded results, the search
// order and the public-identifier searches.
#include "core/path.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/char.h"
#include "core/err.h"
#include "core/os.h"
#include "tests/support/testenv.h"

namespace {

// Filled by record while a test runs. SetUp empties it, and a test that counts in stages clears it
// again itself, because reported counts everything since the last clearing.
std::vector<std::pair<int, std::string>> reports;
void record(intptr_t, const char *, const char *text, int number)
{
    reports.push_back({number, text});
}
int reported(int number)
{
    int n = 0;
    for (const auto &r : reports) n += r.first == number;
    return n;
}

// Stands in for the process environment, so that HOME and the like on the machine running the
// tests cannot change a search. A variable absent here is unset, which differs from one set to an
// empty text.
std::map<std::string, std::string> env;
const char *lookup(const char *name)
{
    auto it = env.find(name);
    // The pointer belongs to the map entry and lasts until that entry is changed or env is
    // cleared.
    return it == env.end() ? nullptr : it->second.c_str();
}

// The internal (backslash) form of a system path.
std::string internal(std::string p)
{
    for (auto &c : p)
        if (c == '/') c = '\\';
    return p;
}

// The forward-slash form, as MAP.TXT values write paths.
std::string slashed(std::string p)
{
    for (auto &c : p)
        if (c == '\\') c = '/';
    return p;
}

// A path below dir given with backslashes, in the system's form.
std::string below(const std::string &dir, std::string rel)
{
    // Where the system's separator is the forward slash, the backslashes must go before the path
    // reaches the file system, or data\ENTS would be one odd name instead of two folders.
    if (!TESTisWin64())
        for (auto &c : rel)
            if (c == '\\') c = '/';
    return TESTjoin(dir, rel);
}

// Gives each test a scratch directory, an ENU data directory, an empty environment and a fresh
// list of reports. The library keeps its settings process-wide, so SetUp and TearDown both reset
// them and the tests do not depend on their order.
class PathTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Drops what an earlier test left loaded, the template table among it, before the new
        // environment, locale and data directory are set.
        OSrunAtExit();
        env.clear();
        OSsetEnvironment(lookup);
        reports.clear();
        ERRsetLog(nullptr, nullptr);
        ERRsetCallback(nullptr, record, 0);
        // The folder is named after the running test, so the files of one test are not found by
        // the searches of another.
        dir = TESTscratchDir(std::string("path_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        data = below(dir, "data");
        // The locale folder must exist before the templates are loaded: without it the locale
        // falls back to C, as MissingLocaleFolderFallsBackToC shows, and paths expected to hold
        // ENU would differ.
        OSmakeDirs(below(dir, "data\\config\\ENU").c_str());
        OSsetLocale("ENU");
        OSinit(data.c_str());
    }
    void TearDown() override
    {
        OSrunAtExit();
        OSsetEnvironment(nullptr);
        ERRsetCallback(nullptr, nullptr, 0);
    }
    std::string write(const std::string &rel, const std::string &text)
    {
        std::string p = below(dir, rel);
        // Cuts at the system's own separator, since below has already converted the path, and
        // makes the parent folders so that a test can write a file at any depth in one call.
        OSmakeDirs(p.substr(0, p.find_last_of(TESTisWin64() ? '\\' : '/')).c_str());
        EXPECT_TRUE(TESTwriteFile(p, text));
        return p;
    }
    std::string mkdir(const std::string &rel)
    {
        std::string p = below(dir, rel);
        OSmakeDirs(p.c_str());
        return p;
    }
    // Looks each key up in the data directory's MAP.TXT ("-": not found).
    struct MapCase {
        const char *key;
        std::string expected;
    };
    template <size_t N>
    void expectLookups(const std::string &bookDb, const MapCase (&cases)[N])
    {
        char result[PATH_SIZE];
        for (const auto &c : cases) {
            // One result buffer serves all cases, so a value is compared before the next lookup
            // overwrites it. Both sides are in backslash form, which lets the same expectations
            // hold on either kind of system.
            char *r = PATHmapLookup(data.c_str(), bookDb.c_str(), "mybook", c.key, result);
            if (c.expected == "-") {
                EXPECT_EQ(nullptr, r) << c.key;
            } else {
                ASSERT_NE(nullptr, r) << c.key;
                EXPECT_EQ(c.expected, internal(result)) << c.key;
            }
        }
    }
    std::string dir, data;
};

// The template table as the data layout spells it.
const char *const kTemplates[PATH_TEMPLATE_COUNT] = {
    R"(%s\%s)", R"(%s\BOOKS)", R"(%s\LIBIDX)", R"(%s\BOOKS\%s)", R"(%s\BOOKS\%s\QOR)", R"(\TMP)",
    R"(%s\BOOKLIST.TXT)", R"(%s\BOOKLIST.TMP)", R"(%s\BOOKS\%s\%s.SGM)", R"(%s\BOOKS\%s\%s.VDD)",
    R"(%s\BOOKS\%s\%s.EMP)", R"(%s\BOOKS\%s\QOR\%s.LOK)", R"(%s\BOOKS\%s\QOR\%s.EDR)",
    R"(%s\BOOKS\%s\QOR\%s.DAT)", R"(%s\BOOKS\%s\QOR\%s.TAG)", R"(%s\BOOKS\%s\QOR\%s.TDR)", R"(.TDR)",
    R"(%s\INDEX\%s.STP)", R"(%s\INDEX\%s.GO)", R"(%s\BOOKS\%s\INDEX)", R"(%s\VOCAB.DAT)", R"(%s\VOCAB.%d)",
    R"(%s\VOCAB.BWD)", R"(%s\VOCAB.A)", R"(%s\INDEX.DAT)", R"(%s\INDEX.%d)", R"(%s\INDEX.TMP)",
    R"(%s\INDEX.LOG)", R"(%s\AUTOSAVE)", R"(%s\BACKUP)", R"(%s\CONFIG\$LOCALE\STYLES\DEFAULT.TV)",
    R"(%s\CONFIG\$LOCALE\STYLES\DEFAULT.V)", R"(%s\CONFIG\$LOCALE\STYLES\DEFAULT.REV)",
    R"(%s\CONFIG\$LOCALE\STYLES\DEFAULT.PV)", R"(%s\BOOKS\%s\FIGURES)", R"(%s\BOOKS\%s\FIGURES\%s)",
    R"(%s\%s.%d)", R"(%s\BITMAPS\%s.AB)", R"(%s\BITMAPS\%s.BMP)", R"(%s\CONFIG\$LOCALE\FONT.MAP)",
    R"(%s\ICONS\%s.BMP)", R"(%s\TEX\INPUTS\%s.TEX)", R"(%s\ICONS\DEFAULT.BMP)", R"(%s\ICONS)", R"(%s\PS)",
    R"(%s\HELP\$LOCALE)", R"(%s\HELP\C)", R"(%s\DTDS)", R"(%s\ENTS)", R"(DEFAULT)", R"(%s\CONFIG\RGB.TXT)",
    R"(%s\CONFIG\$LOCALE\V20.TXT)", R"(%s\CONFIG\$LOCALE\ERRORS.TXT)", R"(%s\CONFIG\$LOCALE\MSGS.TXT)",
    R"(%s\CONFIG\$LOCALE\QUERY.TXT)", R"(%s\CONFIG\$LOCALE\%s.TXT)", R"(%s\CONFIG\$LOCALE\NOTICES\%s.TXT)",
    R"(%s\CONFIG\$LOCALE\%s.X)", R"(%s\CONFIG\$LOCALE\%s.I)", R"(%s\config\$LOCALE)",
    R"(%s\CONFIG\$LOCALE\%s\%s.RC)", R"(MAP.TXT)", R"(%s\BOOKS\%s\STYLES)", R"(%s\STYLES)", R"(.V)",
    R"(.TV)", R"(.PV)", R"(%s\%s)", R"(%s\%s.V)", R"(%s\%s.TV)", R"(%s\%s.PV)", R"(%s\PATHS)", R"(%s\PATHS)",
    R"(%s.%d)", R"(%s\ANNOTS)", R"(%s\ANNOTS\%s\%s)", R"(%s\ANNOTS\%s\%s)", R"(%s\ANNOTS\%s\%s\INDEX.CAT)",
    R"(%s\ANNOTS\%s\%s\INDEX.CAT)", R"(%s\WORDS)", R"(%s\WORDS)", R"(%s\EXPORTS)", R"(%s\FILTERS)",
    R"(%s\FILTERS)", R"(%s\%s)", R"(FOOTNOTE)", R"(TABLE)", R"(ANNOT)", R"(#TOC-ANNOT)", R"(#ANNOT)",
    R"(#TAGS)", R"(#TEXT-BEFORE)", R"(#TEXT-AFTER)", R"(#QUERY)", R"(#HEADER)", R"(#FOOTER)",
    R"(sorvanix.ini)",
};

// kTemplates is indexed by template number, so its order is part of the check: a template added in
// the middle shifts the ones after it. A list shorter than PATH_TEMPLATE_COUNT would still compile
// and leave null entries at the end.
TEST_F(PathTest, TemplateTableHoldsTheLayout)
{
    for (int n = 0; n < PATH_TEMPLATE_COUNT; n++) {
        // Starts at a value other than 0 so that the check below proves PATHtemplate wrote to it.
        int32_t word = 5;
        EXPECT_STREQ(kTemplates[n], PATHtemplate(n, &word)) << n;
        EXPECT_EQ(0, word);
    }
    // The table has 97 entries, 0 to 96, so 97 is the first number past the end. An unknown number
    // gives an empty text, not null, and the second argument may be null.
    for (int n : {-1, 97, 1000}) EXPECT_STREQ("", PATHtemplate(n, nullptr)) << n;
    // The table is loaded again after a clean-up.
    OSrunAtExit();
    EXPECT_STREQ("%s\\ENTS", PATHtemplate(PATH_ENTS, nullptr));
    OSrunAtExit();
    char buf[PATH_SIZE];
    EXPECT_STREQ("d\\ENTS", PATHformat(buf, PATH_ENTS, "d"));
}

TEST_F(PathTest, TemplatesServeWithoutMemory)
{
    for (int32_t after : {0, 1, 3}) {
        // The table has to be unloaded here; one still loaded from an earlier pass would answer
        // without needing memory and the failure would go untested.
        OSrunAtExit();
        OSsetAllocFailAfter(after);
        const char *t = PATHtemplate(PATH_BOOK_EDR, nullptr);
        char buf[PATH_SIZE];
        char *r = PATHformat(buf, PATH_BOOK_EDR, "d", "b", "b");
        // Normal allocation comes back before the first assertion, because the test framework
        // needs memory itself. That is why the results are kept in t and r and checked afterwards.
        OSsetAllocFailAfter(-1);
        EXPECT_STREQ(kTemplates[PATH_BOOK_EDR], t) << after;
        ASSERT_NE(nullptr, r) << after;
        EXPECT_STREQ("d\\BOOKS\\b\\QOR\\b.EDR", buf);
    }
}

// Every template that takes only directories and names is filled with
// harmless arguments into the layout's text.
TEST_F(PathTest, EveryTemplateFills)
{
    OSsetLocale("ENU");
    // The call for each template is chosen from the conversions found in its text. Number 8, the
    // SGM file, has three %s and so the kinds "sss"; filled with D, n1 and n2 it must read
    // D\BOOKS\n1\n2.SGM.
    for (int n = 0; n < PATH_TEMPLATE_COUNT; n++) {
        std::string expected = kTemplates[n];
        // The library expands $LOCALE before filling, so the expected text gets the same
        // treatment; 7 is the length of that word. The locale is set to ENU above to match.
        for (size_t at; (at = expected.find("$LOCALE")) != std::string::npos;) expected.replace(at, 7, "ENU");
        std::vector<std::string> fill;
        std::string kinds;
        for (size_t i = 0; i + 1 < expected.size(); i++) {
            if (expected[i] != '%') continue;
            kinds += expected[i + 1];
        }
        char buf[PATH_SIZE];
        char *r = nullptr;
        std::string e = expected;
        // Replaces the first conversion still left in e, so the calls must follow the order of the
        // arguments. In "D\BOOKS\%s\%s.SGM" the next one filled is the book folder, then the file
        // name.
        auto put = [&](const char *conv, const char *with) {
            size_t at = e.find(conv);
            e.replace(at, 2, with);
        };
        if (kinds == "") r = PATHformat(buf, n);
        else if (kinds == "s") put("%s", "D"), r = PATHformat(buf, n, "D");
        else if (kinds == "ss") put("%s", "D"), put("%s", "n1"), r = PATHformat(buf, n, "D", "n1");
        else if (kinds == "sss") put("%s", "D"), put("%s", "n1"), put("%s", "n2"), r = PATHformat(buf, n, "D", "n1", "n2");
        else if (kinds == "sd") put("%s", "D"), put("%d", "7"), r = PATHformat(buf, n, "D", 7);
        else if (kinds == "ssd") put("%s", "D"), put("%s", "n1"), put("%d", "7"), r = PATHformat(buf, n, "D", "n1", 7);
        else FAIL() << n << " " << kinds;
        ASSERT_NE(nullptr, r) << n;
        EXPECT_EQ(e, buf) << n;
    }
    EXPECT_TRUE(reports.empty());
}

// Filling has a fixed order: the template's own variables are expanded first, then the arguments
// are copied in as plain text. Were it the other way round, a folder with a dollar sign in its
// name would turn into another path.
TEST_F(PathTest, FormatExpandsTheTemplateOnly)
{
    char buf[PATH_SIZE];
    OSsetLocale("ENU");
    // Trailing backslashes of the directory are dropped before the template adds its own, so none,
    // one or three give the same path.
    EXPECT_STREQ("C:\\data\\CONFIG\\ENU\\ERRORS.TXT", PATHformat(buf, PATH_ERRORS, "C:\\data"));
    EXPECT_STREQ("C:\\data\\CONFIG\\ENU\\ERRORS.TXT", PATHformat(buf, PATH_ERRORS, "C:\\data\\"));
    EXPECT_STREQ("C:\\data\\CONFIG\\ENU\\ERRORS.TXT", PATHformat(buf, PATH_ERRORS, "C:\\data\\\\\\"));
    // A UNC path keeps its leading pair; the root alone is not one.
    EXPECT_STREQ("\\\\server\\share\\BOOKS", PATHformat(buf, PATH_BOOKS, "\\\\server\\share\\"));
    // The root and the empty directory both end as \BOOKS, because dropping the root's backslash
    // leaves nothing in front of the template's.
    EXPECT_STREQ("\\BOOKS", PATHformat(buf, PATH_BOOKS, "\\"));
    EXPECT_STREQ("\\BOOKS", PATHformat(buf, PATH_BOOKS, ""));

    // Arguments are filled in after the expansion and stay as they are.
    env["HOME"] = "/home/u";
    env["EVIL"] = "X";
    EXPECT_STREQ("D:\\$EVIL~\\BOOKS", PATHformat(buf, PATH_BOOKS, "D:\\$EVIL~"));
    EXPECT_STREQ("d\\sub/~$EVIL$LOCALE", PATHformat(buf, PATH_JOIN, "d", "sub/~$EVIL$LOCALE"));
    // The argument's %s and %d come through unread. Neither asks for a further argument, so the
    // single one given still fits the template.
    EXPECT_STREQ("C:\\100%s%d\\BOOKS", PATHformat(buf, PATH_BOOKS, "C:\\100%s%d"));
    // A locale text is data too: its % signs are not conversions.
    OSsetLocale("%s%n");
    EXPECT_STREQ("d\\CONFIG\\%s%n\\MSGS.TXT", PATHformat(buf, PATH_MSGS, "d"));
    OSsetLocale("ENU");
    EXPECT_STREQ("d\\VOCAB.12", PATHformat(buf, PATH_VOCAB_N, "d", 12));
    EXPECT_TRUE(reports.empty());

    // Out of range: an empty text, the buffer untouched.
    strcpy(buf, "keep");
    // An unknown template number differs from a refused argument: it returns an empty text and
    // leaves the buffer alone, while a refusal returns null and empties the buffer, as
    // NamesMustBeOneComponent checks.
    EXPECT_STREQ("", PATHformat(buf, 97, "d"));
    EXPECT_STREQ("", PATHformat(buf, -1, "d"));
    EXPECT_STREQ("keep", buf);
    // Without a buffer the result is null, whatever size is named.
    EXPECT_EQ(nullptr, PATHformatN(nullptr, 10, PATH_BOOKS, "d"));
}

// A name fills one folder or file position, so anything that could leave that position is refused:
// either separator, a colon, two dots in a row or a dollar sign. Single dots, dashes and
// underscores pass, as in a.b-c_d.
TEST_F(PathTest, NamesMustBeOneComponent)
{
    char buf[PATH_SIZE];
    for (const char *bad : {"a\\b", "a/b", "c:", "..", "a..b", "$HOME", "x$y"}) {
        reports.clear();
        // Old contents show that a refusal empties the buffer, so a caller that ignores the null
        // result does not go on with an earlier path.
        strcpy(buf, "old");
        EXPECT_EQ(nullptr, PATHformat(buf, PATH_BOOK, "d", bad)) << bad;
        EXPECT_STREQ("", buf);
        // Counted before the two calls below, which are refused as well and would raise the
        // number.
        EXPECT_EQ(1, reported(PATH_ERR_NAME)) << bad;
        // Both name positions of the annotation templates are checked, the set here and the owner
        // in the next call.
        EXPECT_EQ(nullptr, PATHformat(buf, PATH_ANNOT_SET_PUBLIC, "d", "owner", bad)) << bad;
        EXPECT_EQ(nullptr, PATHformat(buf, PATH_ANNOT_SET_PRIVATE, "d", bad, "set")) << bad;
    }
    reports.clear();
    EXPECT_STREQ("d\\BOOKS\\a.b-c_d", PATHformat(buf, PATH_BOOK, "d", "a.b-c_d"));
    // Directories and file names may hold folders.
    EXPECT_STREQ("d\\x\\..\\y\\BOOKS", PATHformat(buf, PATH_BOOKS, "d\\x\\..\\y"));
    // The second argument of PATH_JOIN is a file name that may contain folders, so the
    // one-component rule for book names does not apply to it.
    EXPECT_STREQ("d\\ents\\a.ent", PATHformat(buf, PATH_JOIN, "d", "ents\\a.ent"));
    EXPECT_TRUE(reports.empty());
}

// The six calls run while the array is built, and each leaves one report, hence the 6 at the end.
// They share buf, so only the returned pointers can be compared afterwards. A wrong count, a wrong
// type and a null text all give the same error number.
TEST_F(PathTest, ArgumentsMustFitTheTemplate)
{
    char buf[PATH_SIZE];
    struct {
        const char *what;
        char *result;
    } cases[] = {
        {"missing", PATHformat(buf, PATH_BOOK, "d")},
        {"extra", PATHformat(buf, PATH_BOOKS, "d", "e")},
        {"text for %d", PATHformat(buf, PATH_VOCAB_N, "d", "e")},
        {"number for %s", PATHformat(buf, PATH_BOOKS, 3)},
        {"NULL text", PATHformat(buf, PATH_BOOKS, (const char *)nullptr)},
        {"argument for a raw name", PATHformat(buf, PATH_MAP_TXT, "d")},
    };
    for (const auto &c : cases) EXPECT_EQ(nullptr, c.result) << c.what;
    EXPECT_EQ(6, reported(PATH_ERR_ARGUMENTS));
}

// PATHformat is given no size; the length of the array passed to it is the bound. PATHformatN
// takes the size as an argument, for buffers known only by pointer and length.
TEST_F(PathTest, PathsAreBoundedByTheirBuffer)
{
    char small[10];
    EXPECT_STREQ("abc\\BOOKS", PATHformat(small, PATH_BOOKS, "abc")); // 9 characters and the NUL
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(nullptr, PATHformat(small, PATH_BOOKS, "abcd"));
    EXPECT_STREQ("", small);
    EXPECT_EQ(1, reported(PATH_ERR_TOO_LONG));
    // One byte less than small: abc\BOOKS has 9 characters and needs a tenth byte for the NUL, so
    // the path is refused rather than cut.
    char exact[9];
    EXPECT_EQ(nullptr, PATHformatN(exact, sizeof exact, PATH_BOOKS, "abc"));

    char buf[PATH_SIZE];
    std::string longDir(300, 'x');
    EXPECT_EQ(nullptr, PATHformat(buf, PATH_BOOKS, longDir.c_str()));
    // The 6 is the length of \BOOKS and the 1 is the NUL, so this is the longest directory that
    // still fits. One more y is refused.
    std::string fits(PATH_SIZE - 1 - 6, 'y');
    ASSERT_NE(nullptr, PATHformat(buf, PATH_BOOKS, fits.c_str()));
    EXPECT_EQ(PATH_SIZE - 1, (int)strlen(buf));
    EXPECT_EQ(nullptr, PATHformat(buf, PATH_BOOKS, (fits + "y").c_str()));
    // The four are abcd in small, abc in exact, the directory of 300 characters and the one that
    // is a single character too long.
    EXPECT_EQ(4, reported(PATH_ERR_TOO_LONG));
}

// The context pointer is handed through unchanged by PATHexpandVariables and is the test's own map
// here. The returned text stays valid while that map is not changed.
const char *testResolver(void *context, const char *name)
{
    auto *values = (std::map<std::string, std::string> *)context;
    auto it = values->find(name);
    return it == values->end() ? nullptr : it->second.c_str();
}

// Both $NAME and #NAME insert a value, #NAME within parentheses. A bare name ends at the first
// character that cannot belong to it, such as a dot or slash; $(...) also allows spaces. Unknown
// names leave nothing behind, and a backslash makes the next character plain.
TEST_F(PathTest, ExpandsVariables)
{
    std::map<std::string, std::string> values = {{"A", "alpha"}, {"B1", "beta"}, {"LONG NAME", "spaced"}, {"", "empty"}};
    struct {
        const char *text;
        size_t size;
        const char *expected;
    } cases[] = {
        {"x$(A)y", 64, "xalphay"},
        {"x$Ay", 64, "x"},          // $Ay is one name, without a value
        {"x$A.y", 64, "xalpha.y"},
        {"#B1/z", 64, "(beta)/z"},
        {"$(LONG NAME)", 64, "spaced"},
        {"$(A", 64, "alpha"},        // runs to the end of the text
        {"a\\$(A)\\\\b\\", 64, "a$(A)\\b"},
        {"one\\two", 64, "onetwo"},  // a single backslash never reaches the output
        {"$(NONE)|#NONE|$NONE", 64, "||"},
        {"$ x", 64, "empty x"},      // a name of no letters
        {"abcdef", 4, "abc"},
        {"ab$(A)", 6, "ab"},         // a replacement that does not fit is dropped
        {"ab$(A)c", 8, "abalpha"},
        {"#A", 7, ""},
        {"#A", 8, "(alpha)"},
    };
    // The sizes include the NUL. alpha after ab makes 7 characters, so size 8 holds it and leaves
    // no room for c, while size 6 drops the value whole instead of cutting it. Likewise (alpha)
    // has 7 characters: size 7 gives an empty text and size 8 the full one.
    for (const auto &c : cases) {
        char out[80];
        memset(out, '!', sizeof out);
        EXPECT_STREQ(c.expected, PATHexpandVariables(testResolver, &values, c.text, out, c.size)) << c.text;
        // The largest size is 64 and out has 80 bytes, so this index stays inside the array. A new
        // case needs a size below 80.
        EXPECT_EQ('!', out[c.size]) << c.text; // nothing beyond the given size
    }
    char out[16];
    // Without a resolver each variable counts as unknown and vanishes, and the plain text around
    // it stays.
    EXPECT_STREQ("ab", PATHexpandVariables(nullptr, nullptr, "a$(A)b#B1", out, sizeof out));
    // A value longer than 251 characters is cut.
    std::map<std::string, std::string> big = {{"V", std::string(400, 'v')}};
    // wide could hold all 400 characters, so the length of 251 comes from the limit on a single
    // value and not from the buffer.
    char wide[512];
    PATHexpandVariables(testResolver, &big, "$V", wide, sizeof wide);
    EXPECT_EQ(251u, strlen(wide));
}

TEST_F(PathTest, ResolvesContextVariables)
{
    PathContext c = {nullptr, "book1", "C:\\coll", "C:\\data"};
    // BOOK is set in both places on purpose: the context's book1 must win, and the environment's
    // value appears once the context is null.
    env["BOOK"] = "env-book";
    env["OTHER"] = "other";
    EXPECT_STREQ("book1", PATHresolveVariable(&c, "BOOK"));
    EXPECT_STREQ("C:\\coll", PATHresolveVariable(&c, "BOOKDB"));
    EXPECT_STREQ("C:\\coll", PATHresolveVariable(&c, "COLL"));
    EXPECT_STREQ("C:\\data", PATHresolveVariable(&c, "DATA"));
    // Neither the context nor the environment has a value for it, so the result is null and not an
    // empty text.
    EXPECT_EQ(nullptr, PATHresolveVariable(&c, "DTD"));
    EXPECT_STREQ(OSplatformName(), PATHresolveVariable(&c, "PLATFORM"));
    EXPECT_STREQ("\\", PATHresolveVariable(&c, "DS"));
    EXPECT_STREQ("other", PATHresolveVariable(&c, "other")); // the environment, upper-cased
    EXPECT_EQ(nullptr, PATHresolveVariable(&c, "book") == std::string("book1") ? "" : nullptr);
    EXPECT_STREQ("env-book", PATHresolveVariable(nullptr, "BOOK"));
    EXPECT_EQ(nullptr, PATHresolveVariable(nullptr, "MISSING"));
}

// A key may contain spaces, so it is compared with the start of a line and must be followed by
// white space or the line's end: abc does not match the line of abcd. Case is ignored and the
// first matching line wins, which is why ABC gives right and not second.
TEST_F(PathTest, MapLookupMatchesWholeKeys)
{
    std::string bookDb = mkdir("coll");
    std::string longValue(200, 'L');
    write("data\\ENTS\\MAP.TXT",
          "# site map\r\n"
          "\r\n"
          "-//QOR//GENERIC CTL//EN   $(DATA)/ctl/files  \r\n"
          "SINGLE $(DATA)\\ctl\\files\r\n"
          "abcd wrong\r\n"
          "ABC\tright\r\n"
          "ABC second\r\n"
          "LONG " + longValue + "\r\n"
          "HASH #BOOK-$(BOOK)-$(COLL)\r\n"
          "UNKNOWN x$(NOPE)y\r\n"
          "EMPTY\r\n"
          "#HIDDEN value\r\n");
    char result[PATH_SIZE];
    std::string d = internal(data);
    // The expected values trace the text after the key. Spaces around it are dropped, its
    // variables are expanded and forward slashes become backslashes. A backslash written in the
    // map is an escape, so $(DATA)\ctl\files loses both and runs together; folders in a map have
    // to be written with forward slashes.
    MapCase cases[] = {
        {"-//QOR//GENERIC CTL//EN", d + "\\ctl\\files"},
        {"-//qor//generic ctl//en", d + "\\ctl\\files"},
        {"SINGLE", d + "ctlfiles"},     // single backslashes are escapes
        {"abc", "right"},               // abcd is another key
        {"AB", "-"},
        {"LONG", longValue},            // values are not cut at 63 characters
        {"HASH", "(mybook)-mybook-" + internal(bookDb)},
        {"UNKNOWN", "xy"},
        {"EMPTY", ""},
        {"#HIDDEN", "-"},
        {"MISSING", "-"},
    };
    expectLookups(bookDb, cases);
    // An empty key is refused rather than matched with the first line.
    EXPECT_EQ(nullptr, PATHmapLookup(data.c_str(), bookDb.c_str(), "mybook", "", result));
    // Neither directory has a MAP.TXT here, which counts as an ordinary miss.
    EXPECT_EQ(nullptr, PATHmapLookup(below(dir, "nowhere").c_str(), below(dir, "nowhere").c_str(), "b", "ABC", result));
}

// Every line end counts (LF, CR, CR LF, none at the end of the file), and
// the rest of a line longer than a path is dropped, never a line of its own.
TEST_F(PathTest, MapLinesEndEveryWayAndOverlongRestsAreDropped)
{
    std::string bookDb = mkdir("coll");
    write("data\\ENTS\\MAP.TXT", "LF one\nCR two\rCRLF three\r\nLONG " + std::string(300, 'y') +
                                       " HIDDEN no\nLAST four");
    // A line keeps PATH_SIZE - 1 characters. "LONG " takes 5 of them, so the rest are y, and the
    // tail with HIDDEN falls beyond the cut. The next line must still be found, so the reader has
    // to skip to the real line end.
    MapCase cases[] = {
        {"LF", "one"}, {"CR", "two"}, {"CRLF", "three"}, {"LONG", std::string(PATH_SIZE - 1 - 5, 'y')},
        {"HIDDEN", "-"}, {"LAST", "four"},
    };
    expectLookups(bookDb, cases);
}

// Short names hold a ~ that is not the home directory; the values of
// variables are never expanded again.
TEST_F(PathTest, MapValuesKeepShortNames)
{
    // The data directory itself has a ~ in its name, so $(DATA) brings one into the value.
    // Treating it as the home directory would break the path.
    std::string shortData = mkdir("PROGRA~1");
    env["HOME"] = "H:\\home";
    env["SITE"] = "S:\\site";
    write("PROGRA~1\\ENTS\\MAP.TXT",
          "DATA $(DATA)/x\n"
          "HOME ~/x\n"
          "MID a~b/$(BOOK)~c\n"
          "ESC \\$SITE/y\n");
    char result[PATH_SIZE];
    std::string d = internal(shortData);
    struct {
        const char *key;
        // Only a ~ at the start of the map's own text becomes HOME; the two within MID stay. In
        // ESC the backslash goes, yet the environment's SITE is still filled in, unlike in
        // PATHexpandVariables alone, where an escaped $(A) stays as written.
        std::string expected;
    } cases[] = {
        {"DATA", d + "\\x"},
        {"HOME", "H:\\home\\x"},
        {"MID", "a~b\\bk~c"},
        {"ESC", "S:\\site\\y"},
    };
    for (const auto &c : cases) {
        ASSERT_NE(nullptr, PATHmapLookup(shortData.c_str(), shortData.c_str(), "bk", c.key, result)) << c.key;
        EXPECT_EQ(c.expected, internal(result)) << c.key;
    }
    write("PROGRA~1\\ENTS\\a.ent", "x");
    std::string given = slashed(below(dir, "PROGRA~1\\ENTS\\a.ent"));
    ASSERT_NE(nullptr, PATHfindFile(shortData.c_str(), shortData.c_str(), "bk", given.c_str(), nullptr, result, false));
    // Compared without converting the result: a path given with forward slashes comes back in
    // backslash form.
    EXPECT_EQ(internal(given), result);
}

TEST_F(PathTest, FindFollowsTheSearchOrder)
{
    std::string bookDb = mkdir("coll");
    std::string home = mkdir("home");
    env["HOME"] = home;
    write("coll\\BOOKS\\bk\\inbook.ent", "x");
    write("coll\\BOOKS\\bk\\both.ent", "x");
    write("coll\\ENTS\\both.ent", "x");
    write("coll\\ENTS\\collonly.ent", "x");
    write("data\\ENTS\\dataonly.ent", "x");
    write("data\\ENTS\\collonly.ent", "x");
    write("home\\both.ent", "x");
    write("home\\mapped\\viamap.ent", "x");
    write("abs\\absolute.ent", "x");
    mkdir("coll\\ENTS\\adir");
    write("data\\ENTS\\MAP.TXT",
          "ABSKEY " + slashed(below(dir, "abs\\absolute.ent")) + "\n"
          "RELKEY mapped/viamap.ent\n"
          "DIRKEY adir\n");
    char result[PATH_SIZE];
    std::string db = internal(bookDb);
    struct {
        const char *file, *key;
        int type;
        std::string expected; // "" for not found
    } cases[] = {
        {"both.ent", nullptr, 1, internal(home) + "\\both.ent"},
        {"inbook.ent", nullptr, 1, db + "\\BOOKS\\bk\\inbook.ent"},
        {"collonly.ent", nullptr, 1, db + "\\ENTS\\collonly.ent"},
        {"dataonly.ent", nullptr, 1, internal(data) + "\\ENTS\\dataonly.ent"},
        {"nothing.ent", "ABSKEY", 1, internal(below(dir, "abs\\absolute.ent"))},
        {nullptr, "RELKEY", 1, internal(home) + "\\mapped\\viamap.ent"},
        {"", "DIRKEY", 2, db + "\\ENTS\\adir"},
        {"adir", nullptr, 1, ""},
        {"nothing.ent", "NOKEY", 1, ""},
    };
    for (const auto &c : cases) {
        // Stale contents prove that a failed search empties the result.
        strcpy(result, "stale");
        char *r = PATHfind(data.c_str(), bookDb.c_str(), "bk", c.file, c.key, result, c.type, false);
        if (c.expected.empty()) {
            EXPECT_EQ(nullptr, r) << (c.file ? c.file : "");
            EXPECT_STREQ("", result);
        } else {
            ASSERT_NE(nullptr, r) << (c.file ? c.file : "") << " " << (c.key ? c.key : "");
            EXPECT_EQ(c.expected, internal(result)) << (c.file ? c.file : "");
        }
    }
    // The file name as given comes first.
    std::string given = below(dir, "abs\\absolute.ent");
    ASSERT_NE(nullptr, PATHfindFile(data.c_str(), bookDb.c_str(), "bk", given.c_str(), nullptr, result, false));
    EXPECT_EQ(internal(given), internal(result));
    EXPECT_TRUE(reports.empty());
}

TEST_F(PathTest, QuietSearchPassesMissingAndRepeatedFolders)
{
    // HOME and the book's folder are missing and the collection is the data
    // directory, so its ENTS folder comes twice: what lies beyond is found.
    env["HOME"] = below(dir, "nohome");
    write("data\\ENTS\\dataonly.ent", "x");
    write("data\\ENTS\\sub\\deep.ent", "x");
    char result[PATH_SIZE];
    struct {
        const char *file, *book;
        std::string expected; // "" for not found
    } cases[] = {
        {"dataonly.ent", "nobook", internal(data) + "\\ENTS\\dataonly.ent"},
        {"sub\\deep.ent", "nobook", internal(data) + "\\ENTS\\sub\\deep.ent"},
        {"dataonly.ent", "", internal(data) + "\\ENTS\\dataonly.ent"},
        {"nothing.ent", "nobook", ""},
    };
    for (const auto &c : cases) {
        // The last argument is false, so candidates that fail leave no report; the check at the
        // end relies on this. An empty book name is passed over in the same way as a book without
        // a folder.
        char *r = PATHfindFile(data.c_str(), data.c_str(), c.book, c.file, nullptr, result, false);
        if (c.expected.empty()) EXPECT_EQ(nullptr, r) << c.file;
        else {
            ASSERT_NE(nullptr, r) << c.file << " " << c.book;
            EXPECT_EQ(c.expected, internal(result)) << c.file;
        }
    }
    EXPECT_TRUE(reports.empty());
}

TEST_F(PathTest, ReportsRejectedCandidates)
{
    std::string bookDb = mkdir("coll");
    // Without HOME the candidates begin at the root of the current drive.
    ASSERT_EQ(nullptr, OSgetenv("HOME"));
    // The reports take their wording from this file, and the checks below look for the candidate's
    // path inside that wording.
    ERRsetErrorsFile(TESTsourcePath("sample/data/config/ENU/ERRORS.TXT").c_str());
    char result[PATH_SIZE];
    EXPECT_EQ(nullptr, PATHfindFile(data.c_str(), bookDb.c_str(), "bk", "none.dtd", nullptr, result, true));
    std::vector<std::string> rejected;
    for (const auto &r : reports)
        if (r.first == PATH_ERR_REJECTED) rejected.push_back(r.second);
    // Five candidates in search order: the name as given, HOME, the book's folder, the collection
    // and the data directory. A folder added to the search changes this number and the positions
    // below.
    ASSERT_EQ(5u, rejected.size());
    EXPECT_NE(std::string::npos, rejected[0].find("none.dtd"));
    EXPECT_NE(std::string::npos, rejected[1].find("\\none.dtd"));
    EXPECT_EQ(std::string::npos, rejected[1].find("coll")); // HOME: the root
    EXPECT_NE(std::string::npos, rejected[2].find("BOOKS\\bk\\none.dtd"));
    EXPECT_NE(std::string::npos, rejected[3].find("coll"));
    EXPECT_NE(std::string::npos, rejected[4].find("data"));

    // A book name that is not a name is refused, never searched above the collection.
    reports.clear();
    // The file lies where BOOKS\.. would lead, so a search that accepted the book name would find
    // it and the test would notice.
    write("coll\\secret.dtd", "x");
    EXPECT_EQ(nullptr, PATHfindFile(data.c_str(), bookDb.c_str(), "..", "secret.dtd", nullptr, result, false));
    EXPECT_EQ(nullptr, PATHfindCtl(data.c_str(), bookDb.c_str(), "..\\x", nullptr, result));
    // The errors file is a process-wide setting, so it is put back for the tests that follow.
    ERRsetErrorsFile(nullptr);
}

// A book's own file, named after the book, comes first. The book called other has none, so the
// search turns to a public identifier and the map: the one passed in or, when it is null or empty,
// a general one.
TEST_F(PathTest, FindsByPublicIdentifier)
{
    std::string bookDb = mkdir("coll");
    write("coll\\BOOKS\\own\\own.ctl", "x");
    write("coll\\BOOKS\\own\\own.dtd", "x");
    write("coll\\BOOKS\\own\\own.qrs", "x");
    write("data\\DTDS\\generic.dtd", "x");
    write("data\\DTDS\\generic.ctl", "x");
    write("data\\DTDS\\manual.dtd", "x");
    write("data\\ENTS\\MAP.TXT",
          "-//QOR//GENERIC CTL//EN $(DATA)/DTDS/generic.ctl\n"
          "-//QOR/GENERIC DTD//EN $(DATA)/DTDS/generic.dtd\n"
          "-//ACME//DTD Manual//EN $(DATA)/DTDS/manual.dtd\n");
    char result[PATH_SIZE];
    std::string db = internal(bookDb), d = internal(data);
    const char *dd = data.c_str(), *cd = bookDb.c_str();

    ASSERT_NE(nullptr, PATHfindCtl(dd, cd, "own", nullptr, result));
    EXPECT_EQ(db + "\\BOOKS\\own\\own.ctl", internal(result));
    ASSERT_NE(nullptr, PATHfindDtd(dd, cd, "own", nullptr, nullptr, nullptr, result));
    EXPECT_EQ(db + "\\BOOKS\\own\\own.dtd", internal(result));
    ASSERT_NE(nullptr, PATHfindQrs(dd, cd, "own", nullptr, result));
    EXPECT_EQ(db + "\\BOOKS\\own\\own.qrs", internal(result));

    ASSERT_NE(nullptr, PATHfindCtl(dd, cd, "other", nullptr, result));
    EXPECT_EQ(d + "\\DTDS\\generic.ctl", internal(result));
    ASSERT_NE(nullptr, PATHfindDtd(dd, cd, "other", "", "", nullptr, result));
    EXPECT_EQ(d + "\\DTDS\\generic.dtd", internal(result));
    ASSERT_NE(nullptr, PATHfindDtd(dd, cd, "other", "manual.dtd", "-//ACME//DTD Manual//EN", nullptr, result));
    EXPECT_EQ(d + "\\DTDS\\manual.dtd", internal(result));
    // The map has no entry that serves a qrs file, so the search ends with null and an empty
    // result.
    EXPECT_EQ(nullptr, PATHfindQrs(dd, cd, "other", nullptr, result));
    EXPECT_STREQ("", result);
}

TEST_F(PathTest, FindsStylesheetDirectories)
{
    std::string bookDb = mkdir("coll");
    mkdir("coll\\BOOKS\\own\\STYLES");
    write("coll\\BOOKS\\ent\\STYLES.ent", "<!ENTITY styles PUBLIC \"-//ACME//STYLES Manual//EN\" \"mstyles\">\n");
    mkdir("data\\STYLES\\manual");
    write("coll\\BOOKS\\open\\STYLES.ent", "\"-//ACME//STYLES Broken\n");
    write("data\\ENTS\\MAP.TXT", "-//ACME//STYLES Manual//EN $(DATA)/STYLES/manual\n");
    mkdir("coll\\BOOKS\\none");
    char result[PATH_SIZE];
    const char *dd = data.c_str(), *cd = bookDb.c_str();
    // Starts at a value the search does not give here, so a missing write would show. In this test
    // 1 means the book's own STYLES folder, 4 a folder reached through an identifier in the map,
    // and 0 nothing found.
    int32_t how = -1;

    ASSERT_NE(nullptr, PATHfindStyles(dd, cd, "own", nullptr, result, &how));
    EXPECT_EQ(1, how);
    EXPECT_EQ(internal(bookDb) + "\\BOOKS\\own\\STYLES", internal(result));

    // The first quoted text in the book's STYLES.ent is the key, and the map turns it into the
    // folder. The second one, mstyles, is not needed for this.
    ASSERT_NE(nullptr, PATHfindStyles(dd, cd, "ent", nullptr, result, &how));
    EXPECT_EQ(4, how);
    EXPECT_EQ(internal(data) + "\\STYLES\\manual", internal(result));

    EXPECT_EQ(nullptr, PATHfindStyles(dd, cd, "none", nullptr, result, &how));
    EXPECT_EQ(0, how);
    EXPECT_STREQ("", result);
    // An identifier without its closing quote counts as empty: the default one is searched.
    EXPECT_EQ(nullptr, PATHfindStyles(dd, cd, "open", nullptr, result, nullptr));
    // Replacing the map between two searches takes effect at once, without a clean-up, so its
    // contents must not be kept from one lookup to the next.
    write("data\\ENTS\\MAP.TXT", "-//QOR//GENERIC STYLES//EN $(DATA)/STYLES/manual\n");
    ASSERT_NE(nullptr, PATHfindStyles(dd, cd, "open", nullptr, result, &how));
    EXPECT_EQ(4, how);
}

TEST_F(PathTest, MissingLocaleFolderFallsBackToC)
{
    OSrunAtExit();
    std::string other = mkdir("bare");
    OSsetLocale("ENU");
    OSinit(other.c_str());
    // Called for its side effect: loading the table is what looks for the locale folder and
    // switches to C when it is missing. The bare directory has no config folder at all.
    PATHtemplate(0, nullptr);
    EXPECT_STREQ("C", OSlocale());
    OSrunAtExit();
    // The fallback changed the locale itself, so ENU has to be set again before the good directory
    // is tried; otherwise C would simply stay.
    OSsetLocale("ENU");
    OSinit(data.c_str());
    PATHtemplate(0, nullptr);
    EXPECT_STREQ("ENU", OSlocale());
}

} // namespace

namespace {

// The shipped locales hold the numbers the core library reports, each text
// fitting the arguments its reporter passes.
TEST_F(PathTest, SampleLocalesHoldTheCoreTexts)
{
    const FmtArg s = _FMTarg("x"), d = _FMTarg(3);
    // Each entry pairs a message number with the kinds of argument its reporter passes, in order:
    // s for a text, d for a number. A reporter that gains or changes an argument needs its entry
    // changed here too.
    struct {
        int number;
        std::vector<FmtArg> args;
    } texts[] = {
        {3, {}},    {4, {}},    {5, {}},       {6, {}},    {2131, {s, s}}, {6000, {}}, {6006, {s}},
        {8000, {s}}, {8011, {s}}, {6400, {}},  {6402, {}}, {6405, {}},     {6406, {}}, {6407, {}},
        {6408, {}}, {6411, {}}, {6412, {}},    {8415, {}}, {8416, {s}},    {8417, {d}}, {8418, {}},
        {6511, {s}}, {6512, {d, s}}, {6513, {d, s}}, {6516, {s}},
    };
    for (const char *locale : {"C", "ENU"}) {
        // The clean-up comes first so that the paths formatted below are built from a table loaded
        // for this locale and the sample data, not from the fixture's.
        OSrunAtExit();
        OSsetLocale(locale);
        OSinit(TESTsourcePath("sample/data").c_str());
        char errors[PATH_SIZE], msgs[PATH_SIZE];
        ASSERT_NE(nullptr, PATHformat(errors, PATH_ERRORS, OSdataDir()));
        ASSERT_NE(nullptr, PATHformat(msgs, PATH_MSGS, OSdataDir()));
        EXPECT_EQ(1, OSfileType(errors)) << errors;
        EXPECT_EQ(1, OSfileType(msgs)) << msgs;
        for (const auto &t : texts) {
            const char *text = nullptr;
            // The third argument is the text used when the number is not in the file, so a result
            // that begins with "missing" shows a gap in that locale.
            ERRfileText(nullptr, errors, "missing %d", t.number, &text);
            ASSERT_NE(nullptr, text);
            EXPECT_NE(0, strncmp(text, "missing", 7)) << locale << " " << t.number;
            int flags = 0;
            char out[512];
            // The text from the file acts as the format, and flags becomes nonzero when its
            // conversions do not suit the arguments. A translation that has %s where the reporter
            // passes a number is caught here.
            FMTformat(out, sizeof out, text, t.args.data(), (int)t.args.size(), &flags);
            EXPECT_EQ(0, flags) << locale << " " << t.number << ": " << text;
            // Reports end in a full stop of their own.
            EXPECT_NE('.', text[strlen(text) - 1]) << t.number;
        }
    }
}

} // namespace
