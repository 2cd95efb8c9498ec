// Typed formatting of data-file texts: conversions, misfits and measuring.
#include "core/fmt.h"

#include <gtest/gtest.h>

#include "core/err.h"

namespace {

// Each row builds its own result while the table is initialised, and the loop below only compares.
// A failure prints the format, which names the row.
struct Case {
    const char *fmt;
    std::string expected;
    std::string got;
};

TEST(Fmt, ConversionsMatchCPrintfOnBothBuilds)
{
    // A typed variable makes the argument a null text. It is expected to print as nothing, leaving
    // " NULL".
    const char *nul = nullptr;
    // The conversion decides how many bits of the argument count, whatever its C++ type. -7 under
    // %lu gives 2^32 - 7 = 4294967289, so long is 32 bits here. 65535 under %hd and 255 under %hhd
    // both give -1, and 0x1FFFFFFFB under %d keeps the low half 0xFFFFFFFB, which is -5.
    Case cases[] = {
        {"%d|%5d|%-5d|%05d", "42|   42|42   |00042", FMTs("%d|%5d|%-5d|%05d", 42, 42, 42, 42)},
        {"%ld %lu", "-7 4294967289", FMTs("%ld %lu", -7, -7)},
        {"%lld", "-9000000000", FMTs("%lld", (int64_t)-9000000000LL)},
        {"%hd", "-1", FMTs("%hd", 65535)},
        {"%x %X %o", "ff FF 17", FMTs("%x %X %o", 255, 255, 15)},
        {"%u", "4294967295", FMTs("%u", -1)},
        {"%c%c", "ab", FMTs("%c%c", 'a', 98)},
        {"%s|%8s|%-8s|%.2s", "ab|      ab|ab      |ab", FMTs("%s|%8s|%-8s|%.2s", "ab", "ab", "ab", "abc")},
        {"%s NULL", " NULL", FMTs("%s NULL", nul)},
        {"%5.2f %g %e", " 3.14 0.5 1.000000e+02", FMTs("%5.2f %g %e", 3.14159, 0.5, 100.0)},
        {"%*d|%-*d|%.*s", "   7|7   |ab", FMTs("%*d|%-*d|%.*s", 4, 7, 4, 7, 2, "abc")},
        {"100%%", "100%", FMTs("100%%")},
        {"%p null", "0x0 null", FMTs("%p null", (void *)nullptr)},
        {"%p", "0x1234", FMTs("%p", (void *)0x1234)},
        {"extra args ignored %d", "extra args ignored 1", FMTs("extra args ignored %d", 1, 2, "x")},
        {"%hhd", "-1", FMTs("%hhd", 255)},
        {"%zu", "18446744073709551615", FMTs("%zu", (uint64_t)-1)},
        {"%d %i %d", "-2147483648 0 2147483647", FMTs("%d %i %d", INT32_MIN, 0, INT32_MAX)},
        {"%lld %llu %u", "-9223372036854775808 0 0", FMTs("%lld %llu %u", INT64_MIN, (uint64_t)0, 0)},
        {"%d of 64 bits", "-5 of 64 bits", FMTs("%d of 64 bits", (int64_t)0x1FFFFFFFBLL)},
    };
    for (auto &c : cases) EXPECT_EQ(c.expected, c.got) << c.fmt;
}

TEST(Fmt, MisfitTextsAreShownUnformatted)
{
    // There is no expected column because a misfit must come back as the format itself, with even
    // the conversions that do fit left unfilled: "Missing %d and %s" does not show its 1.
    struct {
        const char *fmt;
        std::string got;
    } cases[] = {
        {"File %s not found", FMTs("File %s not found", 5)},
        {"Count %d", FMTs("Count %d", "five")},
        {"Missing %d and %s", FMTs("Missing %d and %s", 1)},
        {"Write %n here", FMTs("Write %n here", (int *)nullptr)},
        {"Real %f", FMTs("Real %f", 3)},
        {"Width %*d", FMTs("Width %*d", "x", 3)},
        {"Huge %999999999d", FMTs("Huge %999999999d", 3)},
    };
    for (auto &c : cases) EXPECT_EQ(c.fmt, c.got) << c.fmt;
    int flags = 0;
    // FMTs returns only the text, so the flag that tells a misfit from a normal result is checked
    // through FMTformat.
    FmtArg a = _FMTarg(5);
    char buf[64];
    FMTformat(buf, sizeof buf, "File %s", &a, 1, &flags);
    EXPECT_TRUE(flags & FMT_MISFIT);
    EXPECT_STREQ("File %s", buf);
}

TEST(Fmt, OutputIsCutToTheBufferButTheLengthIsWhole)
{
    FmtArg a[] = {_FMTarg("abcdefghij")};
    char buf[5];
    // Ten letters and two brackets make 12. The 5-byte buffer holds "<abc" and the NUL, yet the
    // return value stays 12, so a call with a null buffer and size 0 can measure first.
    EXPECT_EQ(12u, FMTformat(buf, sizeof buf, "<%s>", a, 1));
    EXPECT_STREQ("<abc", buf);
    EXPECT_EQ(12u, FMTformat(nullptr, 0, "<%s>", a, 1));
}

TEST(Fmt, UnknownTypeLetterCountsOnlyTheLetter)
{
    int flags = 0;
    char bad = 0;
    FmtArg a = _FMTarg(1);
    char buf[32];
    // The flag and width of "%-5y" vanish and only the letter is written. It takes no argument, so
    // %d still receives the 1.
    size_t n = FMTformat(buf, sizeof buf, "a%-5yb%d", &a, 1, &flags, &bad);
    EXPECT_STREQ("ayb1", buf);
    EXPECT_EQ(4u, n);
    EXPECT_TRUE(flags & FMT_UNKNOWN_TYPE);
    EXPECT_EQ('y', bad);
    // A format that ends inside a conversion is not read past its end.
    EXPECT_EQ(std::string("x"), FMTs("x%-08"));
}

TEST(Fmt, FormatLengthMeasuresAsTheFormatterWrites)
{
    // The count leaves out the NUL: "ab" padded to 8 plus the bar is 9.
    EXPECT_EQ(9, ERRformatLength("%-8s|", "ab"));
    EXPECT_EQ(5, ERRformatLength("%5.2f", 3.14159));
    EXPECT_EQ(4, ERRformatLength("100%%"));
    EXPECT_EQ(0, ERRformatLength(""));
    EXPECT_EQ(0, ERRformatLength(nullptr));
    EXPECT_EQ(300, ERRformatLength("%300d", 1));
}

} // namespace
