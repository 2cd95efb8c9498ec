// Clipboard text rules: the count, the line-feed rule and the bounded copy
// of a block from another program.
#include "winframe/pclip.h"

#include <gtest/gtest.h>

#include <string>

#include "core/os.h"

namespace {

std::string out(const char *text, int32_t count)
{
    int32_t n = PclipCount(text, count);
    std::string buf((size_t)n + 1, '#');
    PclipCopyOut(buf.data(), text, n);
    EXPECT_EQ('\0', buf[(size_t)n]);
    return buf.substr(0, (size_t)n);
}

TEST(ClipboardText, LoneLineFeedsBecomeSpaces)
{
    struct {
        const char *text;
        int32_t count;
        const char *want;
    } cases[] = {
        {"a\nb\r\nc", 6, "a b\r\nc"},
        {"abc", 100, "abc"},       // a count past the text is the text's length
        {"abcdef", 3, "abc"},
        {"\nx", 2, " x"},          // at the start there is no carriage return before it
        {"\r\n\n", 3, "\r\n "},
        {"a\r\rb\n", 5, "a\r\rb "},
    };
    for (auto &c : cases) EXPECT_EQ(c.want, out(c.text, c.count)) << c.text;
}

TEST(ClipboardText, NothingForNoText)
{
    EXPECT_EQ(0, PclipCount(nullptr, 5));
    EXPECT_EQ(0, PclipCount("", 5));
    EXPECT_EQ(0, PclipCount("abc", 0));
    EXPECT_EQ(0, PclipCount("abc", -1));
}

TEST(ClipboardText, LargeBlocksComeBackWhole)
{
    // 70,000 bytes: more than the low 16 bits of the size say (4,464).
    std::string big(70000, 'x');
    for (size_t i = 0; i < big.size(); i += 1000) big[i] = (char)('a' + (i / 1000) % 26);
    int32_t len = -1;
    char *copy = PclipCopyIn(big.c_str(), big.size() + 1, &len);
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ(70000, len);
    EXPECT_EQ(big, std::string(copy));
    OSfree(copy);
}

TEST(ClipboardText, CopyStopsAtNulOrBlockEnd)
{
    const char block[] = {'a', 'b', '\0', 'c', 'd'};
    int32_t len = -1;
    char *copy = PclipCopyIn(block, sizeof block, &len);
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ(2, len);
    EXPECT_STREQ("ab", copy);
    OSfree(copy);

    // A block without NUL is taken whole and ends in the added byte.
    const char raw[] = {'w', 'x', 'y', 'z'};
    copy = PclipCopyIn(raw, sizeof raw, &len);
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ(4, len);
    EXPECT_STREQ("wxyz", copy);
    OSfree(copy);

    OSsetAllocFailAfter(0);
    copy = PclipCopyIn(raw, sizeof raw, &len);
    OSsetAllocFailAfter(-1);
    EXPECT_EQ(nullptr, copy);
    EXPECT_EQ(0, len);
}

} // namespace
