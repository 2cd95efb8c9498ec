// String family of the script library, as a case table.
#include "style/fnstr.h"

#include "tests/style/fntest.h"

TEST(FnString, Table)
{
    // Longer than the 1023 characters a result can hold, so JOIN has to stop inside its first
    // argument.
    std::string pad1030(1030, 'a');
    // Positions count from 1, and INDEX gives 0 when nothing is found. SUBSTR keeps 16 bits of its
    // start, so 65538 becomes 2. CHAR skips codes of zero or less and keeps the low byte of the
    // others: 321 - 256 = 65 is "A", while 256 becomes 0 and ends the text before the 66. When
    // TRANSLATE lists a letter twice, the later pair wins.
    FNTESTrun({
        {"LENGTH", {""}, "0", 0},
        {"LENGTH", {"abc"}, "3", 0},
        {"LENGTH", {"a", "b"}, "1", FN_ERR_COUNT},
        {"INDEX", {"Hello", "LL"}, "3", 0},
        {"INDEX", {"Hello", ""}, "0", 0},
        {"INDEX", {"Hello", "z"}, "0", 0},
        {"SUBSTR", {"abcdef", "3"}, "cdef", 0},
        {"SUBSTR", {"abcdef", "0", "2"}, "ab", 0},
        {"SUBSTR", {"abc", "2", "10"}, "bc", 0},
        {"SUBSTR", {"abc", "7"}, "", 0},
        {"SUBSTR", {"abc", "2", "-4"}, "", 0},
        {"SUBSTR", {"abcdef", "65538", "2"}, "bc", 0}, // 16-bit start
        {"LEFT", {"abc", "5", "*"}, "abc**", 0},
        {"LEFT", {"abc", "5"}, "abc", 0},
        {"LEFT", {"abcdef", "2"}, "ab", 0},
        {"LEFT", {"abc", "x"}, "", FN_ERR_NOT_NUMBER},
        {"LEFT", {"abc", "-2"}, "", FN_ERR_NOT_NUMBER},
        {"LEFT", {"abc"}, "", FN_ERR_NOT_NUMBER},
        {"LEFT", {"abc", ""}, "", 0},
        {"RIGHT", {"abc", "5", "*"}, "**abc", 0},
        {"RIGHT", {"abcdef", "3"}, "def", 0},
        {"RIGHT", {"abc", "5"}, "abc", 0},
        {"TOLOWER", {"AbC1"}, "abc1", 0},
        {"TOUPPER", {"AbC1"}, "ABC1", 0},
        {"TRANSLATE", {"abc", "ab", "xy"}, "xyc", 0},
        {"TRANSLATE", {"abc", "ab"}, "abc", 0},
        {"TRANSLATE", {"abc"}, "ABC", 0},
        {"TRANSLATE", {"aab", "aa", "xy"}, "yyb", 0},
        {"TRANSLATE", {"abc", "abc", "x"}, "xbc", 0},
        {"REVERSE", {"abc"}, "cba", 0},
        {"STRIP", {"  a  b  "}, "a  b", 0},
        {"STRIP", {"  a  b  ", "", "N"}, "a b", 0},
        {"STRIP", {"xxaxx", "x", "L"}, "axx", 0},
        {"STRIP", {"xxaxx", "x", "r"}, "xxa", 0},
        {"STRIP", {"xxaxx", "x", "b"}, "a", 0},
        {"STRIP", {"xxaxx", "x", "q"}, "xxaxx", 0},
        {"STRIP", {"   ", "", "R"}, "", 0},
        {"STRIP", {"-a--b-", "-", "n"}, "a-b", 0},
        {"STRIP", {"\t a \r\n"}, "a", 0},
        {"CHANGE", {"a-b-c", "-", "+"}, "a+b-c", 0},
        {"CHANGE", {"a-b-c", "-", "+", "1"}, "a+b+c", 0},
        {"CHANGE", {"a-b-c", "-", "+", "false"}, "a+b-c", 0},
        {"CHANGE", {"a-b-c", "-"}, "ab-c", 0},
        {"CHANGE", {"a-b-c", ""}, "", 0},
        {"CHANGE", {"", "-"}, "", 0},
        {"CHANGE", {"aaa", "aa", "b", "1"}, "ba", 0},
        {"DJOIN", {"-", "a", "b", "c"}, "a-b-c", 0},
        {"DJOIN", {"-"}, "", 0},
        {"DCAT", {", ", "a", "b"}, "a, b", 0},
        {"JOIN", {}, "", 0},
        {"JOIN", {"a", "b", "c"}, "abc", 0},
        {"CAT", {"a", "b", "c"}, "abc", 0},
        {"JOIN", {pad1030, "b"}, std::string(1023, 'a'), 0},
        {"CHAR", {"65 66 67"}, "ABC", 0},
        {"CHAR", {"0 -5 65"}, "A", 0},
        {"CHAR", {"321"}, "A", 0},
        {"CHAR", {"65 256 66"}, "A", 0},
        {"CODE", {"AB"}, "65 66 ", 0},
        {"CODE", {"\xe9"}, "233 ", 0},
        {"PAGENUM", {""}, "\x11", 0},
        {"PAGENUM", {}, "\x11", 0},
        {"IGNORECASE", {"Ab1"}, "[aA][bB]1", 0},
        {"IGNORECASE", {"a*", "*"}, "[aA]\\*", 0},
    });
}

TEST(FnString, LongResultsStopAtTheBuffer)
{
    std::string big(1000, 'x');
    // The full result would take 2000 characters. As 1023 is odd, the cut falls in the middle of a
    // replacement.
    EXPECT_EQ(FNTESTcall("CHANGE", {big, "x", "yy", "1"}).size(), 1023u);
    // Each "A" becomes "65 ", three characters, so 341 whole codes fill the 1023 exactly.
    EXPECT_EQ(FNTESTcall("CODE", {std::string(400, 'A')}).size(), 1023u / 3 * 3);
    std::string ic = FNTESTcall("IGNORECASE", {std::string(300, 'a')});
    // Groups while five characters of room remain, then the plain letters.
    EXPECT_EQ(ic.size(), 1023u);
    // 255 groups of four take 1020 characters; the three left can't hold another group and take
    // plain letters. Position 1016 is where the last group starts.
    EXPECT_EQ(ic.substr(1016), "[aA]aaa");
    // Padding up to a width of 2000 also ends at the buffer's limit.
    EXPECT_EQ(FNTESTcall("LEFT", {"a", "2000", "-"}).size(), 1023u);
}
