// Registration table and shared rules of the script library: names and
// aliases, argument counts, false values, and the number reader and writer
// checked against the C library's "%g" and strtod.
#include "style/fnreg.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>

#include "core/char.h"
#include "core/hash.h"
#include "tests/style/fntest.h"
#include "tests/support/testenv.h"

// Several names may share one handler, so names are checked for duplicates while handlers are
// merely collected in a set. Whoever adds a function or an alias has to adjust the totals below.
TEST(FnRegistry, HoldsEveryNameOnce)
{
    std::set<std::string> names;
    std::set<ScriptFunction> handlers;
    int n = 0;
    for (const FnEntry *e = FNtable(); e->name; e++, n++) {
        EXPECT_TRUE(names.insert(e->name).second) << e->name;
        handlers.insert(e->handler);
        // The lookup must return the table's own entry, not just an equal one; a duplicate name
        // would fail here as well.
        EXPECT_EQ(FNlookup(e->name), e);
        std::string upper = e->name;
        // Names have to be stored in upper case already, so raising them must change nothing.
        for (char &c : upper) c = (char)CHARupper[(unsigned char)c];
        EXPECT_EQ(upper, e->name);
    }
    EXPECT_EQ(n, 139);
    EXPECT_EQ(handlers.size(), 45u);
    EXPECT_EQ(FNlookup("NOSUCH"), nullptr);
}

TEST(FnRegistry, RegistersOnAnEvaluator)
{
    ScriptEval *eval = SCRnew();
    ASSERT_NE(eval, nullptr);
    FNaddBuiltins(eval);
    for (const FnEntry *e = FNtable(); e->name; e++) EXPECT_EQ(SCRfindFunction(eval, e->name), e->handler) << e->name;
    // Lookup ignores case, and CAT and JOIN are two names for the same handler.
    EXPECT_EQ(SCRfindFunction(eval, "cat"), SCRfindFunction(eval, "JOIN"));
    char out[SCR_RESULT_SIZE];
    // Inner calls run first: TOUPPER yields "ABC", and LENGTH then counts 3. Words outside calls
    // pass through as they are.
    _SCRevaluateText(eval, out, sizeof out, "x CAT(a,b) JOIN(a,b) LENGTH(TOUPPER(abc))");
    EXPECT_STREQ(out, "x ab ab 3");
    SCRdestroy(eval);
}

TEST(FnRegistry, InstalledInTheProgramsEvaluator)
{
    FNinstall();
    EXPECT_STREQ(SCRevaluate(nullptr, nullptr, nullptr, 0, "x CAT(a,b) ADD(1,2)"), "x ab 3");
    std::string db = TESTscratchDir("fnreg");
    // Numbers follow document order: #ROOT 1, DOC 2, SECT 3, P 4 and the text 5. PARENT() of the P
    // is therefore the SECT, whose n is 4.
    ASSERT_TRUE(BOOKTESTwrite(db, "small", "<#ROOT><DOC><SECT n=4><P>text</></></></>"));
    EtBook *book = ETopenBook(db.c_str(), "small", 0);
    ASSERT_NE(book, nullptr);
    // The text node 5 stands for its nearest element, the P.
    EXPECT_STREQ(SCRevaluate(book, nullptr, nullptr, 5, "Chapter ATTR(n,PARENT()) of TAG(ROOT())"),
                 "Chapter 4 of #ROOT");
    EXPECT_STREQ(SCRevaluate(book, nullptr, nullptr, 5, "IF(ISFIRST(),first,later) TAG()"), "first P");
    ETcloseBook(book);
}

TEST(FnRegistry, CountsOutsideTheRangeAreReportedAndTheFunctionRuns)
{
    BookTestReports reports;
    EXPECT_EQ(FNTESTcall("ME", {"1", "2"}), "0"); // no book: "0", but it ran
    EXPECT_TRUE(reports.has(FN_ERR_COUNT));
    // Reports pile up in the collector, so the earlier count report must be cleared before
    // checking that PLATFORM makes none with five arguments.
    reports.numbers.clear();
    EXPECT_EQ(FNTESTcall("PLATFORM", {"a", "b", "c", "d", "e"}), "DOS");
    EXPECT_TRUE(reports.numbers.empty());
}

TEST(FnRules, FalseValues)
{
    for (const char *t : {"", "false", "FALSE", "fAlSe", "0", "0.0", " 0 ", ".", "   ", "00", "0 5"})
        EXPECT_TRUE(FNisFalse(t)) << "'" << t << "'";
    EXPECT_TRUE(FNisFalse(nullptr));
    // A sign or a letter touching the zero makes the text true, whereas "0 5" above is false
    // because a space ends the number.
    for (const char *t : {"-0", "no", "OFF", "x", "0x", "1", "0.001", "falsey", "+0"})
        EXPECT_FALSE(FNisFalse(t)) << "'" << t << "'";
}

TEST(FnRules, ReadsLeadingNumbers)
{
    struct {
        const char *text;
        int32_t integer;
    } cases[] = {{"  42abc", 42}, {"-17", -17}, {"+5", 5}, {"x5", 0}, {"", 0}, {"3.9", 3},
                 {"99999999999", INT32_MAX}, {"-99999999999", INT32_MIN}, {"\t7", 7}};
    for (auto &c : cases) EXPECT_EQ(FNreadInt(c.text), c.integer) << c.text;
    // The short reader keeps the low 16 bits instead of clamping: 70000 - 65536 = 4464, and 32768
    // wraps to -32768. The 32-bit reader above clamps to its limits.
    EXPECT_EQ(FNreadShort("70000"), 4464);
    EXPECT_EQ(FNreadShort("-1"), -1);
    EXPECT_EQ(FNreadShort("32768"), -32768);
    // An exponent without digits is ignored, so the number ends before the "e".
    EXPECT_EQ(FNreadReal("5e"), 5.0);
    EXPECT_EQ(FNreadReal("1.5e+2x"), 150.0);
    EXPECT_EQ(FNreadReal(".5"), 0.5);
    EXPECT_EQ(FNreadReal("."), 0.0);
    EXPECT_EQ(FNreadReal("-"), 0.0);
    EXPECT_EQ(FNreadReal("inf"), 0.0);
    EXPECT_EQ(FNreadReal("1e400"), HUGE_VAL);
    EXPECT_EQ(FNreadReal("1e-400"), 0.0);
    // Ordinary numbers read as the C library reads them.
    std::mt19937 rng(7);
    // The fixed seed repeats the same 2000 texts on each run, with 1 to 15 significant digits, and
    // the values must match strtod exactly.
    for (int i = 0; i < 2000; i++) {
        char text[64];
        snprintf(text, sizeof text, "%.*g", (int)(rng() % 15) + 1, std::ldexp((double)rng(), (int)(rng() % 60) - 40));
        EXPECT_EQ(FNreadReal(text), strtod(text, nullptr)) << text;
    }
}

TEST(FnRules, WritesTheGeneralFormat)
{
    struct {
        double v;
        const char *text;
    } cases[] = {{1000000, "1e+06"}, {0.3f, "0.3"}, {72.27f, "72.27"}, {0, "0"}, {-2.5, "-2.5"},
                 {123456, "123456"}, {1234567, "1.23457e+06"}, {0.0001, "0.0001"}, {0.00001, "1e-05"},
                 {1e100, "1e+100"}, {5e-324, "4.94066e-324"}, {999999.5, "1e+06"}, {0.5, "0.5"},
                 {2.5e-5, "2.5e-05"}, {1.5, "1.5"}, {1e-300, "1e-300"}};
    char out[64];
    for (auto &c : cases) EXPECT_STREQ(FNformatReal(c.v, out, sizeof out), c.text) << c.v;
    // The same text as "%g" of the C library, ties included.
    std::mt19937_64 rng(11);
    // Four kinds of values take turns: floats widened to double, hundredths plus a half step,
    // halves scaled by powers of ten, and raw bit patterns. The middle two aim at rounding ties in
    // the sixth digit.
    for (int i = 0; i < 20000; i++) {
        double v;
        if (i % 4 == 0) v = (double)(float)std::ldexp((double)(rng() % 10000000), (int)(rng() % 80) - 60);
        else if (i % 4 == 1) v = (double)(rng() % 100000000) / 100.0 + 0.005;
        else if (i % 4 == 2) v = ((double)(rng() % 2000000) + 0.5) * std::pow(10.0, (int)(rng() % 20) - 10);
        else {
            uint64_t bits = rng();
            memcpy(&v, &bits, sizeof v);
            // Random bits can form infinities and NaNs, which this comparison leaves out.
            if (!std::isfinite(v)) continue;
        }
        if (i % 3 == 0) v = -v;
        char expected[64];
        snprintf(expected, sizeof expected, "%g", v);
        EXPECT_STREQ(FNformatReal(v, out, sizeof out), expected);
    }
    // Four bytes hold three characters and the terminator, so "1234.5" is cut to "123".
    char small[4];
    EXPECT_STREQ(FNformatReal(1234.5, small, sizeof small), "123");
}

TEST(FnRules, PrivateEvaluationsAreBounded)
{
    // A script variable that evaluates itself: each EVAL makes a private
    // evaluator inside the last one until the bound stops it with a report.
    HashTable *vars = HASHnew(3);
    ASSERT_NE(vars, nullptr);
    static const char loop[] = "EVAL(VAR(s))";
    // The table stores the text's address as an integer, so the text must outlive the table's use;
    // being static, it does.
    HASHput(vars, "s", (intptr_t)loop);
    _SCRsetContextValues(nullptr, nullptr, nullptr, 0, vars);
    BookTestReports reports;
    ScriptEval *eval = SCRnew();
    FNaddBuiltins(eval);
    char out[SCR_RESULT_SIZE];
    _SCRevaluateText(eval, out, sizeof out, loop);
    EXPECT_TRUE(reports.has(FN_ERR_DEPTH));
    EXPECT_STREQ(out, "");
    // Below the bound the value comes through, and the bound is free again.
    reports.numbers.clear();
    // The backslashes protect the inner call from the first pass. CAT then yields the text
    // "EVAL(CAT(a,b))", which the outer EVAL evaluates to "ab".
    _SCRevaluateText(eval, out, sizeof out, "EVAL(CAT(EVAL,\\(CAT\\(a\\,b\\)\\)))");
    EXPECT_STREQ(out, "ab");
    _SCRevaluateText(eval, out, sizeof out, "EVAL(UPPERCASE\\(x\\))");
    EXPECT_STREQ(out, "UPPERCASE(x)");
    EXPECT_TRUE(reports.numbers.empty());
    SCRdestroy(eval);
    // The context still refers to the variable table and must be cleared before the table is
    // destroyed.
    _SCRsetContextValues(nullptr, nullptr, nullptr, 0, nullptr);
    HASHdestroy(vars);
}
