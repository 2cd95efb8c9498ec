// String library: searches from either end and by whole words, mapped
// comparison and translation, copies and in-place edits.
#include "core/str.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/char.h"
#include "core/os.h"

namespace {

// Offset of a search result in its text, -1 for NULL.
long at(const char *text, const char *hit)
{
    // Both pointers must belong to the same string, because the subtraction has no meaning across
    // two arrays; the callers therefore pass the very text they searched.
    return hit ? (long)(hit - text) : -1;
}

TEST(StrSearch, FindsFromEitherEndAndByWord)
{
    // Overlapping occurrences count for the last hit: in "aaaa" the pair "aa" starts at 0, 1 and
    // 2, so the search from the end gives 2. An empty sub finds nothing, unlike strstr, which
    // would return the text itself.
    struct {
        const char *text, *sub;
        long first, last;
    } cases[] = {
        {"abcabc", "bc", 1, 4},
        {"abcabc", "abc", 0, 3},
        {"abcabc", "c", 2, 5},
        {"aaaa", "aa", 0, 2},
        {"abc", "abcd", -1, -1},
        {"abc", "", -1, -1},
        {"", "a", -1, -1},
        {"ab", "x", -1, -1},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.first, at(c.text, STRfind(c.text, c.sub))) << c.text << " / " << c.sub;
        EXPECT_EQ(c.last, at(c.text, STRfindLast(c.text, c.sub))) << c.text << " / " << c.sub;
    }
    EXPECT_EQ(nullptr, STRfind(nullptr, "a"));
    EXPECT_EQ(nullptr, STRfind("a", nullptr));
    EXPECT_EQ(nullptr, STRfindLast(nullptr, "a"));

    // A hit counts only when each side is a delimiter or an end of the text, and a rejected hit
    // must not end the search. In "catalog cat" the hit at 0 is followed by 'a', so the search
    // goes on to 8. In "bobcat cat," the hit at 3 follows a 'b', and the one at 7 stands between a
    // space and a comma, both in the delimiter set.
    struct {
        const char *text, *word, *delims;
        long at;
    } words[] = {
        {"a cat catalog", "cat", " ", 2},
        {"catalog", "cat", " ", -1},
        {"catalog cat", "cat", " ", 8},
        {"cat", "cat", " ", 0},
        {"bobcat cat,", "cat", " ,", 7},
        {"x-cat-y", "cat", "-", 2},
        {"concat", "cat", " ", -1},
        {"a cat", "", " ", -1},
    };
    for (const auto &w : words)
        EXPECT_EQ(w.at, at(w.text, STRfindWord(w.text, w.word, w.delims))) << w.text;

    const char *t = "hello, world";
    EXPECT_EQ(5, at(t, STRfindAny(t, ",;")));
    EXPECT_EQ(nullptr, STRfindAny(t, "xyz"));
}

TEST(StrSearch, MappedSearchFoldsCase)
{
    const char *t = "The Chapter and the CHAPTERS";
    // The key is in lower case and the map gives upper case, so this hit needs the map applied to
    // the key as well as to the text.
    EXPECT_EQ(4, at(t, STRmapFind(CHARupper, t, "chapter")));
    EXPECT_EQ(-1, at(t, STRmapFind(CHARidentity, t, "chapter")));
    EXPECT_EQ(1, at(t, STRmapFindChar(CHARupper, t, 'H')));
    EXPECT_EQ(4, at(t, STRmapFindWord(CHARupper, t, "CHAPTER", " ")));
    // The second occurrence is followed by S, so it is not the word.
    const char *u = "chapters CHAPTER";
    EXPECT_EQ(9, at(u, STRmapFindWord(CHARupper, u, "chapter", " ")));
    EXPECT_EQ(nullptr, STRmapFind(CHARupper, t, ""));
    EXPECT_EQ(nullptr, STRmapFind(CHARupper, nullptr, "a"));
}

TEST(StrCompare, SignedMappedDifferences)
{
    // Expected values are exact, not just signs. A differing pair gives the difference of its
    // mapped bytes taken as signed: 0xE9 is -23, and -23 - 97 = -120. When one string is a prefix
    // of the other the result is 1 or -1, not the value of the extra character: "ab" against "a"
    // gives 1, not 98.
    struct {
        const unsigned char *map;
        const char *a, *b;
        int expected;
    } cases[] = {
        {CHARupper, "Chapter", "CHAPTER", 0},
        {CHARidentity, "a", "b", -1},
        {CHARidentity, "ab", "a", 1},
        {CHARidentity, "a", "ab", -1},
        {CHARidentity, "\xE9", "a", -120}, // mapped values from 128 up order first
        {CHARidentity, "", "", 0},
        {CHARlower, "\xC9T\xC9", "\xE9t\xE9", 0},
    };
    for (const auto &c : cases) EXPECT_EQ(c.expected, STRmapCompare(c.map, c.a, c.b)) << c.a << " " << c.b;

    // Only as many characters as the shorter string has are compared, counted from the ends, so
    // the suffix may be either argument.
    EXPECT_EQ(0, STRmapCompareTail(CHARupper, "file.txt", ".TXT"));
    EXPECT_EQ(0, STRmapCompareTail(CHARupper, ".TXT", "file.txt"));
    EXPECT_NE(0, STRmapCompareTail(CHARupper, "file.txt", ".DOC"));

    EXPECT_EQ(0, STRmapCompareN(CHARupper, "abcX", "ABCy", 3));
    EXPECT_NE(0, STRmapCompareN(CHARupper, "abcX", "ABCy", 4));
    // The second string ends inside the count, which makes it the smaller one; a count of zero
    // compares nothing and gives equality.
    EXPECT_EQ(1, STRmapCompareN(CHARidentity, "abc", "ab", 3));
    EXPECT_EQ(0, STRmapCompareN(CHARidentity, "abc", "xyz", 0));
}

TEST(StrTranslate, InPlaceAndWhileCopying)
{
    char buf[32];
    strcpy(buf, "mixed Case \xE9");
    EXPECT_STREQ("MIXED CASE \xC9", STRmap(CHARupper, buf));
    strcpy(buf, "abcdef");
    EXPECT_STREQ("ABCdef", STRmapN(CHARupper, buf, 3));

    // Filling with 'z' first shows which bytes the copy writes: a terminator after the third
    // letter would replace the 'z' that is checked at index 3.
    memset(buf, 'z', sizeof buf);
    STRmapCopyN(CHARidentity, buf, "abcdef", 3);
    EXPECT_EQ(0, memcmp(buf, "abcz", 4)); // n reached: no terminating NUL
    memset(buf, 'z', sizeof buf);
    // Here the source ends before the count does, so the terminator is written; otherwise the text
    // would run on into the 'z' bytes.
    STRmapCopyN(CHARupper, buf, "ab", 5);
    EXPECT_STREQ("AB", buf);

    STRmapCopy(CHARlower, buf, "ABC");
    EXPECT_STREQ("abc-DEF", STRmapAppend(CHARidentity, buf, "-DEF"));

    char *d = STRmapDup(CHARupper, "dup");
    ASSERT_NE(nullptr, d);
    EXPECT_STREQ("DUP", d);
    OSfree(d);
    // A null map means a plain copy, while a null text gives NULL whatever the map. The copies are
    // heap blocks that the caller releases with OSfree.
    d = STRmapDup(nullptr, "Plain");
    EXPECT_STREQ("Plain", d);
    OSfree(d);
    d = STRdup("copy");
    EXPECT_STREQ("copy", d);
    OSfree(d);
    EXPECT_EQ(nullptr, STRdup(nullptr));
    EXPECT_EQ(nullptr, STRmapDup(CHARupper, nullptr));
}

TEST(StrTranslate, DuplicatesReportShortMemory)
{
    int32_t before = OSblockCount();
    // Zero makes the very next allocation fail and -1 turns the failures off again.
    OSsetAllocFailAfter(0);
    char *d = STRdup("x");
    OSsetAllocFailAfter(-1);
    EXPECT_EQ(nullptr, d);
    // The failed attempt is balanced inside: the caller has nothing to free.
    EXPECT_EQ(before, OSblockCount());
}

TEST(StrEdit, PrependAppendReverse)
{
    // The edits build on each other in one buffer. None of the calls takes a size, so the caller
    // must leave room for the growth.
    char buf[32] = "bc";
    EXPECT_STREQ("abc", STRprependChar(buf, 'a'));
    EXPECT_STREQ("abcd", STRappendChar(buf, 'd'));
    EXPECT_STREQ("--abcd", STRprepend(buf, "--"));
    EXPECT_STREQ("dcba--", STRreverse(buf));
    strcpy(buf, "");
    EXPECT_STREQ("", STRreverse(buf));
    strcpy(buf, "x");
    EXPECT_STREQ("x", STRreverse(buf));
    EXPECT_EQ(nullptr, STRreverse(nullptr));
}

TEST(StrEdit, ReplacesNumberedOccurrences)
{
    // Occurrences are numbered from 1 and both bounds are inclusive, with -1 meaning up to the
    // last one. In "a-b-c-d" the range 2 to 3 leaves the first dash alone. The replacement comes
    // before the pattern in the argument list, which is easy to swap.
    struct {
        const char *src, *replacement, *pattern;
        int first, last;
        const char *expected;
    } cases[] = {
        {"a-b-c-d", "+", "-", 2, 3, "a-b+c+d"},
        {"a-b-c-d", "+", "-", 1, -1, "a+b+c+d"},
        {"a-b-c-d", "+", "-", 4, -1, "a-b-c-d"},
        {"aaaa", "b", "aa", 1, -1, "bb"}, // occurrences do not overlap
        {"xyx", "long", "x", 2, 2, "xylong"},
        {"none", "+", "-", 1, -1, "none"},
        {"a.b", "", ".", 1, 1, "ab"},
    };
    for (const auto &c : cases) {
        char buf[64];
        EXPECT_STREQ(c.expected, STRreplace(buf, c.src, c.replacement, c.pattern, c.first, c.last)) << c.src;
    }
    char buf[8];
    EXPECT_EQ(nullptr, STRreplace(buf, "", "+", "-", 1, -1));
    EXPECT_EQ(nullptr, STRreplace(buf, "a", "+", "", 1, -1));
    EXPECT_EQ(nullptr, STRreplace(nullptr, "a", "+", "a", 1, -1));
}

} // namespace
