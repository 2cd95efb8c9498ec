// Wildcard patterns: a table of cases, syntax errors, random patterns checked
// against POSIX fnmatch (native build; braces expanded for it), patterns that
// would make a backtracking matcher run for ever, and an exhausted heap.
#include "core/wild.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/err.h"
#include "core/os.h"
#include "tests/support/faultsim.h"

#ifndef _WIN32
#include <fnmatch.h>
#endif

namespace {

// Stands outside the fixture because the callback is a lambda without captures and can reach only
// static data. SetUp empties it, since all tests of the fixture share it.
std::vector<int> reports;

class WildTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        reports.clear();
        ERRsetCallback(nullptr, [](intptr_t, const char *, const char *, int n) { reports.push_back(n); }, 0);
        ERRsetLog(nullptr, nullptr);
        start = OSblockCount();
    }
    void TearDown() override
    {
        OSsetAllocFailAfter(-1);
        ERRsetCallback(nullptr, nullptr, 0);
        EXPECT_EQ(start, OSblockCount()) << "blocks leaked";
    }
    int32_t start = 0;
};

// A pattern that fails to compile is recorded as a failure and the run goes on: WILDmatch takes
// the null pattern as no match and WILDfree accepts it.
bool matches(const char *pattern, const char *text)
{
    WildPattern *p = WILDcompile(pattern);
    EXPECT_NE(nullptr, p) << pattern;
    bool r = WILDmatch(p, text);
    WILDfree(p);
    return r;
}

TEST_F(WildTest, CaseTable)
{
    // A star also crosses '/', and a negated set still needs a character, so "[^a]" does not match
    // an empty text. A backslash at the very end of "a\\" adds nothing to the pattern. As signed
    // bytes 0xE0 to 0xFF are -32 to -1 and hold 0xE9, which is -23, whereas a range from 'a' (97)
    // to 0xE9 is empty yet still compiles.
    struct {
        const char *pattern;
        const char *text;
        bool match;
    } cases[] = {
        {"*", "", true},          {"*", "anything at all", true},
        {"?*", "", false},        {"?*", "x", true},
        {"?*", "xyz", true},      {"abc", "abc", true},
        {"abc", "abcd", false},   {"abc", "ab", false},
        {"a*c", "ac", true},      {"a*c", "abbbc", true},
        {"a*c", "abbb", false},   {"{ab,cd}x", "abx", true},
        {"{ab,cd}x", "cdx", true}, {"{ab,cd}x", "ab", false},
        {"{ab,cd}x", "acx", false}, {"{a,b,c}", "c", true},
        {"{a{b,c},d}e", "ace", true}, {"{a{b,c},d}e", "de", true},
        {"{a{b,c},d}e", "ae", false}, {"[a-c]", "b", true},
        {"[a-c]", "d", false},    {"[a-c]", "", false},
        {"[a-c]", "ab", false},   {"[xa-c]", "x", true},
        {"[^a]", "b", true},      {"[^a]", "a", false},
        {"[^a]", "", false},      {"[^ab]", "a", false},
        {"[^ab]", "b", false},    {"[^ab]", "c", true},
        {"[^a-cx]", "x", false},  {"[^a-cx]", "b", false},
        {"[^a-cx]", "d", true},   {"\\*", "*", true},
        {"\\*", "a", false},      {"\\-", "-", true},
        {"a\\", "a", true},       {"\\[x\\]", "[x]", true},
        {"*.txt", "a.txt", true}, {"*.txt", "a.txt.bak", false},
        {"*/?", "dir/x", true},   {"ABC", "abc", false},
        {"[\xe0-\xff]", "\xe9", true}, {"[\xe0-\xff]", "a", false},
        {"[a-\xe9]", "b", false}, // bounds compare as signed bytes
        {"*a*b*", "xxaxxbxx", true}, {"*a*b*", "xxbxxaxx", false},
    };
    for (auto &c : cases) EXPECT_EQ(c.match, matches(c.pattern, c.text)) << c.pattern << " / " << c.text;
    EXPECT_TRUE(reports.empty());
}

TEST_F(WildTest, SyntaxErrorsGiveNoPattern)
{
    // The special characters are refused wherever they have no role, so a literal '-', ',', '^',
    // ']' or '}' needs a backslash. Empty alternatives and empty sets are errors, and so is a lone
    // backslash, which leaves no pattern at all.
    const char *bad[] = {"",   "-",    "a-b",  "a,b", "^a",  "a]",  "a}",   "{}",  "{a,}", "{,a}",
                         "{a", "[",    "[]",   "[^]", "[a",  "[a-]", "[-a]", "[*]", "[?]",  "[a^]",
                         "[[]", "{a}}", "\\",  "[a-b-c]"};
    for (const char *p : bad) {
        WildPattern *w = WILDcompile(p);
        EXPECT_EQ(nullptr, w) << p;
        WILDfree(w);
    }
    // A syntax error shows only in the null result; nothing goes to the error callback, so a
    // caller who wants a message must produce it.
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(nullptr, WILDcompile(nullptr));
    EXPECT_FALSE(WILDmatch(nullptr, "a"));
    WildPattern *p = WILDcompile("a");
    EXPECT_FALSE(WILDmatch(p, nullptr));
    WILDfree(p);
    WILDfree(nullptr);
}

TEST_F(WildTest, FindMeta)
{
    // A backslash is not reported and does not hide what follows: in "a\\*" the characters are a,
    // backslash and star, and the star at 2 is found although it is escaped.
    struct {
        const char *text;
        int offset; // -1: none
    } cases[] = {{"plain", -1}, {"ab*", 2}, {"a?b", 1}, {"x[y]", 1}, {"{a,b}", 0}, {"a\\*", 2}, {"", -1}};
    for (auto &c : cases) {
        const char *m = WILDfindMeta(c.text);
        EXPECT_EQ(c.offset < 0 ? nullptr : c.text + c.offset, m) << c.text;
    }
    EXPECT_EQ(nullptr, WILDfindMeta(nullptr));
}

TEST_F(WildTest, NoPatternMakesMatchingExplode)
{
    std::string text(20000, 'a');
    std::string pattern;
    // Thirty times "*a" and then "*b" against 20000 letters without a b: a matcher that backtracks
    // would try the countless ways of placing the thirty letters before giving up. Appending a
    // single b to the text turns the same pattern into a match.
    for (int i = 0; i < 30; i++) pattern += "*a";
    WildPattern *p = WILDcompile((pattern + "*b").c_str());
    ASSERT_NE(nullptr, p);
    EXPECT_FALSE(WILDmatch(p, text.c_str()));
    EXPECT_TRUE(WILDmatch(p, (text + "b").c_str()));
    WILDfree(p);

    // Deep nesting and long patterns compile and match without deep recursion.
    std::string deep = std::string(5000, '{') + "a" + std::string(5000, '}');
    p = WILDcompile(deep.c_str());
    ASSERT_NE(nullptr, p);
    EXPECT_TRUE(WILDmatch(p, "a"));
    WILDfree(p);
    // One alternative of 4000 letters is followed by 4000 alternatives of one letter. The text
    // "xx" equals none of them, so a prefix of the long one must not pass for a match.
    std::string alts = "{" + std::string(4000, 'x');
    for (int i = 0; i < 4000; i++) alts += ",x";
    p = WILDcompile((alts + "}").c_str());
    ASSERT_NE(nullptr, p);
    EXPECT_TRUE(WILDmatch(p, "x"));
    EXPECT_FALSE(WILDmatch(p, "xx"));
    WILDfree(p);
}

TEST_F(WildTest, ExhaustedHeapIsReported)
{
    OSsetAllocFailAfter(0);
    EXPECT_EQ(nullptr, WILDcompile("a*b"));
    OSsetAllocFailAfter(-1);
    // Unlike a syntax error, a failed allocation is reported, and exactly once, so callers can
    // tell the two null results apart.
    EXPECT_EQ((std::vector<int>{8000}), reports);
    // Later failures (chunks, the parser's stack, the matcher's work block)
    // also give no pattern or no match, and leave nothing behind.
    FAULTeachAllocation([](int) {
        WildPattern *p = WILDcompile("{a,b}[^cd]*x?{e,f,g,h,i,j,k,l,m,n,o,p,q,r,s,t,u,v,w,y,z}");
        // The text uses every part: 'a' from the first braces, 'e' outside the negated set,
        // nothing for the star, then 'x', 'y' for the question mark and 'z' from the last list. A
        // null pattern and a failed match both count as an incomplete run.
        bool ok = p && WILDmatch(p, "aexyz");
        WILDfree(p);
        return ok;
    });
}

TEST_F(WildTest, RandomTextsCompileOrFailQuietly)
{
    std::mt19937 rng(8);
    const char alphabet[] = "ab*?[]{},-^\\\xe9";
    int compiled = 0;
    for (int round = 0; round < 20000; round++) {
        std::string text(rng() % 14, 'a');
        // The size less one keeps the terminating NUL out of the choice, as it would cut the text
        // short.
        for (auto &c : text) c = alphabet[rng() % (sizeof alphabet - 1)];
        WildPattern *p = WILDcompile(text.c_str());
        if (p) {
            compiled++;
            // The results are ignored on purpose: these matches only have to end, and TearDown
            // checks that they left no block behind.
            for (const char *t : {"", "a", "ab", "b*a", "\xe9\xe9", "-^,"}) WILDmatch(p, t);
        }
        WILDfree(p);
    }
    EXPECT_TRUE(reports.empty());
    // Guards the test itself: if nearly all random texts were syntax errors, the matcher would
    // hardly be exercised.
    EXPECT_GT(compiled, 1000);
}

// ---- Against fnmatch -------------------------------------------------------------

// A random pattern written both in our syntax and as the list of brace-free
// alternatives that fnmatch understands.
struct Gen {
    std::mt19937 rng;
    std::string ours;
    // Starts with one empty string, not an empty list, because append extends the forms that exist
    // and would add nothing to an empty list.
    std::vector<std::string> forms = {""};

    void append(const std::string &piece)
    {
        ours += piece;
        for (auto &f : forms) f += piece;
    }
    void item(int depth)
    {
        // The eighth choice opens braces. From depth 2 on only seven are drawn, so the recursion
        // ends and the list of forms stays of moderate size.
        switch (rng() % (depth < 2 ? 8 : 7)) {
        case 0:
        case 1: append(std::string(1, "abc"[rng() % 3])); break;
        case 2: append("?"); break;
        case 3: append("*"); break;
        case 4: {
            std::string set = rng() % 2 ? "[^" : "[";
            int n = 1 + rng() % 2;
            for (int i = 0; i < n; i++) set += rng() % 3 ? std::string(1, "abc"[rng() % 3]) : std::string("a-b");
            append(set + "]");
            break;
        }
        case 5: append("\\*"); break;
        case 6: append(std::string(1, "abc"[rng() % 3])); break;
        default: {
            ours += "{";
            // Each alternative continues from the forms as they stood before the brace, and the
            // results are gathered in `all`. For "c{a,b}" the saved list is "c", the two
            // alternatives give "ca" and "cb", and both become the new forms.
            std::vector<std::string> before = forms, all;
            int n = 1 + rng() % 3;
            for (int i = 0; i < n; i++) {
                if (i) ours += ",";
                forms = before;
                int len = 1 + rng() % 2;
                for (int j = 0; j < len; j++) item(depth + 1);
                all.insert(all.end(), forms.begin(), forms.end());
            }
            ours += "}";
            forms = all;
            break;
        }
        }
    }
};

#ifndef _WIN32
TEST_F(WildTest, RandomPatternsAgreeWithFnmatch)
{
    Gen g;
    g.rng.seed(4242);
    // Texts have a generator of their own, so changing how many are tried does not change the
    // patterns.
    std::mt19937 trng(17);
    int checked = 0, matched = 0;
    for (int round = 0; round < 3000; round++) {
        g.ours.clear();
        g.forms = {""};
        int len = 1 + g.rng() % 5;
        for (int i = 0; i < len; i++) g.item(0);
        WildPattern *p = WILDcompile(g.ours.c_str());
        ASSERT_NE(nullptr, p) << g.ours;
        for (int t = 0; t < 30; t++) {
            std::string text(trng() % 7, 'a');
            // The star among the letters gives the escaped star of a pattern something to match.
            for (auto &c : text) c = "abc*"[trng() % 4];
            bool expect = false;
            // The braces match if any of the expanded forms does. With flags 0 fnmatch gives '/'
            // and a leading period no special treatment and reads a backslash as an escape.
            for (auto &f : g.forms) expect = expect || fnmatch(f.c_str(), text.c_str(), 0) == 0;
            ASSERT_EQ(expect, WILDmatch(p, text.c_str())) << g.ours << " / " << text;
            checked++;
            matched += expect;
        }
        WILDfree(p);
    }
    // Of the 90000 comparisons more than 4500 must be matches; agreement on misses alone would
    // prove little.
    EXPECT_GT(matched, checked / 20); // the oracle sees matches as well as misses
}
#endif

} // namespace
