// The script evaluator: scanning, calls, arguments, quotes and escapes,
// unregistered names, errors, the call hook, the evaluation context and
// evaluations entered again from inside a function.
#include "style/scr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "bookstore/et.h"
#include "core/char.h"
#include "core/os.h"
#include "tests/bookstore/booktest.h"
#include "tests/support/testenv.h"

namespace {

// F: "[argc|arg1|arg2...]" so every argument is visible.
void _show(char *result, int16_t size, int16_t argc, char **argv)
{
    std::string out = "[" + std::to_string(argc);
    for (int i = 1; i <= argc; i++) out += std::string("|") + argv[i];
    for (int i = argc + 1; i < 4; i++)
        if (argv[i]) out += "|NOT-NULL";
    out += "]";
    snprintf(result, (size_t)size, "%s", out.c_str());
}

void _name(char *result, int16_t size, int16_t argc, char **argv)
{
    snprintf(result, (size_t)size, "<%s>", argv[0]);
}

void _upper(char *result, int16_t size, int16_t argc, char **argv)
{
    snprintf(result, (size_t)size, "%s", argc >= 1 ? argv[1] : "");
    for (char *p = result; *p; p++) *p = (char)CHARupper[(unsigned char)*p];
}

// Evaluates its argument again through the program's evaluator.
void _again(char *result, int16_t size, int16_t argc, char **argv)
{
    EtBook *book;
    Eid e;
    SCRgetCurrentValues(&book, nullptr, &e, nullptr);
    const char *v = SCRevaluate(book, nullptr, nullptr, e, argc >= 1 ? argv[1] : "");
    EtBook *after;
    Eid e2;
    SCRgetCurrentValues(&after, nullptr, &e2, nullptr);
    snprintf(result, (size_t)size, "{%s}%s", v, after == book && e2 == e ? "" : "!lost");
}

void _element(char *result, int16_t size, int16_t argc, char **argv)
{
    Eid e;
    SCRgetCurrentValues(nullptr, nullptr, &e, nullptr);
    snprintf(result, (size_t)size, "%u", (unsigned)e);
}

// Evaluates ever deeper until the evaluator refuses.
void _deep(char *result, int16_t size, int16_t argc, char **argv)
{
    const char *v = SCRevaluate(nullptr, nullptr, nullptr, 0, "DEEP()");
    snprintf(result, (size_t)size, "d%s", v);
}

void _long(char *result, int16_t size, int16_t argc, char **argv)
{
    memset(result, 'x', (size_t)size - 1);
    result[size - 1] = 0;
}

class ScrTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ScriptEval *e = SCRgetEvaluator();
        ASSERT_NE(nullptr, e);
        struct {
            const char *name;
            ScriptFunction fn;
        } fns[] = {{"F", _show}, {"G", _upper}, {"Nm", _name}, {"Other", _name}, {"AGAIN", _again},
                   {"ELEM", _element}, {"DEEP", _deep}, {"LONG", _long}};
        for (const auto &f : fns)
            if (!SCRfindFunction(e, f.name)) {
                ASSERT_EQ(1, SCRaddFunction(e, f.name, f.fn));
            }
    }
    std::string eval(const char *text) { return SCRevaluate(nullptr, nullptr, nullptr, 0, text); }
};

TEST_F(ScrTest, TextsAndCalls)
{
    struct {
        const char *text;
        const char *expected;
    } cases[] = {
        {"Chapter G(n)", "Chapter N"},
        {"F()", "[1|]"},
        {"F(a, b)", "[2|a|b]"},
        {"F(a , b)", "[2|a |b]"},          // white space after an argument stays
        {"F(G(x)y)", "[1|Xy]"},
        {"f(x)", "[1|x]"},
        {"see note (a)", "see NOTE(a)"},    // an unregistered name stays as a literal call
        {"Unknown(a,b,c)", "UNKNOWN(a,b,c)"},
        {"'a,b'", "'a,b'"},               // no "(": taken as it stands, quotes included
        {"'a,b' G()", "a,b "},
        {"F('a,b')", "[1|a,b]"},
        {"F('a\\b')", "[1|a\\b]"},          // a backslash inside quotes stays
        {"x\\(y\\) G(z)", "x(y) Z"},
        {"F(\\n)", "[1|\n]"},
        {"F(a", "[2||a]"},                  // an unclosed call is made at the end
        {"F(G(a", "[2||]"},                 // G gets an empty first argument and "a"
        {"it's", "it's"},
        {"a,b F(c)", "a,b [1|c]"},          // a comma at depth 0 is text
        {"Nm(x) other(y)", "<NM> <OTHER>"}, // argv[0] is the name as looked up
        {"F2(x)", "F2(x)"},                 // digits are not name characters
        {"$F(x)", "$F(x)"},                 // "$" begins a name
        {"a$F(x)", "a$F(x)"},
        {"F(a)$G", "[1|a]$G"},
    };
    for (const auto &c : cases) EXPECT_EQ(c.expected, eval(c.text)) << c.text;
}

TEST_F(ScrTest, ErrorsAreReportedAndEvaluationGoesOn)
{
    {
        BookTestReports reports;
        EXPECT_EQ("Xab", eval("G(x)a)b"));
        EXPECT_TRUE(reports.has(SCR_ERR_PAREN));
    }
    {
        BookTestReports reports;
        EXPECT_EQ("its (x)", eval("it's (x)"));
        EXPECT_TRUE(reports.has(SCR_ERR_QUOTE));
    }
    {
        BookTestReports reports;
        ScriptEval *e = SCRgetEvaluator();
        EXPECT_EQ(0, SCRaddFunction(e, "f", _show));
        EXPECT_TRUE(reports.has(SCR_ERR_DUPLICATE));
        std::string longName(80, 'A');
        EXPECT_EQ(0, SCRaddFunction(e, longName.c_str(), _show));
        EXPECT_TRUE(reports.has(SCR_ERR_NAME));
        EXPECT_EQ(1, SCRaddFunction(e, std::string(79, 'B').c_str(), _show));
        EXPECT_EQ(0, SCRaddFunction(nullptr, "X", _show));
        EXPECT_EQ(0, SCRaddFunction(e, "X", nullptr));
    }
}

TEST_F(ScrTest, LongTokensAndResultsAreCut)
{
    std::string big(3000, 'q');
    std::string r = eval(("F(" + big + ")").c_str());
    EXPECT_EQ(1023u, r.size());
    EXPECT_EQ("[1|" + std::string(1020, 'q'), r); // the argument was cut to 1,023 and the result too
    // A long text without a call comes back cut to the buffer.
    EXPECT_EQ(1023u, eval(big.c_str()).size());
    EXPECT_EQ(1023u, eval("LONG() LONG()").size());
    std::string arg = "G(" + std::string(1500, 'a') + ")";
    EXPECT_EQ(std::string(1023, 'A'), eval(arg.c_str()));
    std::string unknown = "ZZ(" + std::string(2000, 'b') + ")";
    std::string lit = eval(unknown.c_str());
    EXPECT_EQ(1023u, lit.size());
    EXPECT_EQ(')', lit.back());
}

TEST_F(ScrTest, ContextHoldsForTheEvaluationAndNestedOnesKeepIt)
{
    std::string db = TESTscratchDir("scr");
    ASSERT_TRUE(BOOKTESTwrite(db, "b", "<R><P>text</><Q/></>"));
    EtBook *book = ETopenBook(db.c_str(), "b", 0);
    ASSERT_NE(nullptr, book);
    // A text node is replaced by its element.
    EXPECT_STREQ("2", SCRevaluate(book, nullptr, nullptr, 3, "ELEM()"));
    EXPECT_STREQ("4", SCRevaluate(book, nullptr, nullptr, 4, "ELEM()"));
    EXPECT_STREQ("{2} [1|2]", SCRevaluate(book, nullptr, nullptr, 2, "AGAIN('ELEM()') F(ELEM())"));
    EtBook *after = book;
    Eid e = 99;
    SCRgetCurrentValues(&after, nullptr, &e, nullptr);
    EXPECT_EQ(nullptr, after); // cleared between evaluations
    EXPECT_EQ(0u, e);
    EXPECT_STREQ("{X}", SCRevaluate(book, nullptr, nullptr, 2, "AGAIN('G(x)')"));
    ETcloseBook(book);
}

TEST_F(ScrTest, RecursionIsBounded)
{
    BookTestReports reports;
    std::string v = eval("DEEP()");
    EXPECT_TRUE(reports.has(SCR_ERR_DEPTH));
    EXPECT_EQ(std::string(SCR_MAX_DEPTH, 'd'), v);
}

std::string g_hooked;
void _hook(intptr_t data, const char *name, int16_t argc, char **argv, char *result, int16_t size)
{
    g_hooked += name;
    snprintf(result, (size_t)size, "hook%d", (int)data);
}

TEST_F(ScrTest, CallHookReplacesRegisteredFunctionsOnly)
{
    SCRsetCallHook(_hook, 7);
    EXPECT_EQ("hook7 NOPE(x)", eval("G(a) nope(x)"));
    EXPECT_EQ("G", g_hooked);
    SCRsetCallHook(nullptr, 0);
    EXPECT_EQ("A", eval("G(a)"));
}

TEST_F(ScrTest, PrivateEvaluatorAndTrace)
{
    ScriptEval *e = SCRnew();
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(1, SCRaddFunction(e, "F", _upper));
    char out[8];
    EXPECT_STREQ("AB=B(c)", _SCRevaluateText(e, out, 8, "F(a)B=B(c)"));
    EXPECT_STREQ("ABCDEFG", _SCRevaluateText(e, out, 8, "F(abcdefghij)"));
    _SCRsetTraceLevel(e, 3);
    EXPECT_STREQ("X", _SCRevaluateText(e, out, 8, "F(x)"));
    SCRdestroy(e);
    SCRdestroy(nullptr);
}

} // namespace

namespace {

void _builtinA(char *result, int16_t size, int16_t argc, char **argv)
{
    snprintf(result, (size_t)size, "builtin");
}
int g_registrations = 0;
void _registrar(ScriptEval *e)
{
    g_registrations++;
    SCRaddFunction(e, "BUILTIN", _builtinA);
}

TEST(ScrBuiltins, RegistrarReachesExistingAndNewEvaluators)
{
    ASSERT_NE(nullptr, SCRgetEvaluator()); // made before the library is installed
    SCRsetBuiltins(_registrar);
    EXPECT_EQ(1, g_registrations);
    EXPECT_STREQ("builtin", SCRevaluate(nullptr, nullptr, nullptr, 0, "BUILTIN()"));
    OSrunAtExit(); // the program's evaluator goes; the next one is made with the library
    EXPECT_STREQ("builtin", SCRevaluate(nullptr, nullptr, nullptr, 0, "BUILTIN()"));
    EXPECT_EQ(2, g_registrations);
    SCRsetBuiltins(_registrar); // already there: not registered twice
    EXPECT_EQ(2, g_registrations);
    SCRsetBuiltins(nullptr);
}

} // namespace
