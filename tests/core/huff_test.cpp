// Huffman codec (code lengths, fixed encodings, round trips, bounds of damaged
// input), base-64 numbers and the word tokenizers.
#include "core/huff.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/err.h"
#include "core/os.h"

namespace {

// Error numbers in the order they were reported. The callback is a plain function, so it needs a
// variable outside the fixture, which SetUp empties for each test.
std::vector<int> reports;
void record(intptr_t, const char *, const char *, int n) { reports.push_back(n); }

class HuffTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        reports.clear();
        ERRsetCallback(nullptr, record, 0);
        ERRsetLog(nullptr, nullptr);
    }
    void TearDown() override
    {
        OSsetAllocFailAfter(-1);
        ERRsetCallback(nullptr, nullptr, 0);
    }
};

// Writes the first n bytes as two hex digits each. n must not exceed the vector's size, and 0
// gives an empty string, so a failed encoding shows as a mismatch.
std::string hex(const std::vector<unsigned char> &v, int n)
{
    std::string s;
    char b[3];
    for (int i = 0; i < n; i++) {
        snprintf(b, sizeof b, "%02x", v[(size_t)i]);
        s += b;
    }
    return s;
}

TEST_F(HuffTest, CodeLengthsOfTheBuiltInTable)
{
    // Codes start at the top bit: the 110 of the space becomes 0xC0000000. The code of 'e' is 0,
    // so only its bit count of 3 tells it from the answer for an invalid character.
    struct {
        int c;
        int bits;
        uint32_t code; // left-aligned
    } cases[] = {
        {' ', 3, 0xC0000000u},  // 110
        {'e', 3, 0x00000000u},  // 000
        {0, 6, 0x78000000u},    // 011110
        {'\n', 6, 0x98000000u}, // 100110
        {'t', 4, 0xA0000000u},  // 1010
    };
    for (auto &c : cases) {
        int32_t bits;
        EXPECT_EQ(c.code, HUFFcode(c.c, &bits)) << c.c;
        EXPECT_EQ(c.bits, bits) << c.c;
    }
    // The longest code is 22 bits (byte 1 among others); the code is complete
    // and prefix-free: the lengths fill the Kraft sum exactly.
    int longest = 0;
    double kraft = 0;
    for (int c = 0; c < 256; c++) {
        int32_t bits;
        HUFFcode(c, &bits);
        ASSERT_GE(bits, 3);
        longest = std::max(longest, (int)bits);
        // A code of n bits uses up 1/2^n of all bit strings. The terms are powers of two down to
        // 2^-22, which a double adds without rounding, so the sum can be compared with exactly 1.
        kraft += 1.0 / (double)(1u << bits);
    }
    EXPECT_EQ(22, longest);
    int32_t bits;
    HUFFcode(1, &bits);
    EXPECT_EQ(22, bits);
    EXPECT_DOUBLE_EQ(1.0, kraft);
    // 256 is just past the last byte value and must give code 0 with 0 bits.
    EXPECT_EQ(0u, HUFFcode(256, &bits));
    EXPECT_EQ(0, bits);
}

TEST_F(HuffTest, EncodingsMatchTheTreeOfTheFormat)
{
    // Worked out from the tree-building rule of the format, bit by bit.
    struct {
        // The NUL is encoded with the text and the last byte is filled up with zeros. "e" is 000
        // followed by 011110, which packs to 00001111 0, or 0f 00. The empty text is 011110 alone,
        // or 78.
        std::string text;
        std::string bytes;
    } cases[] = {
        {"", "78"},
        {"e", "0f00"},
        {"Hello, world\n", "bec14ad7b726f15533c0"},
        {"the quick brown fox", "a90dd9ee47776b7e6e4797627780"},
    };
    for (auto &c : cases) {
        std::vector<unsigned char> out(64);
        int32_t n = HUFFencode(c.text.c_str(), out.data(), 64);
        EXPECT_EQ(c.bytes, hex(out, n)) << c.text;
        std::vector<char> back(64, 'z');
        // The decoded length counts the NUL.
        EXPECT_EQ((int32_t)c.text.size() + 1, HUFFdecode(out.data(), n, back.data(), 64)) << c.text;
        EXPECT_EQ(c.text, std::string(back.data()));
    }
}

TEST_F(HuffTest, EveryByteValueRoundTrips)
{
    std::string text;
    // 0 is left out because it ends the text. The second loop runs backwards, so most bytes meet
    // different neighbours and start at other bit positions.
    for (int c = 1; c < 256; c++) text += (char)c;
    for (int c = 255; c >= 1; c--) text += (char)c;
    std::vector<unsigned char> enc(4096);
    int32_t n = HUFFencode(text.c_str(), enc.data(), 4096);
    ASSERT_GT(n, 0);
    std::vector<char> dec(text.size() + 1);
    EXPECT_EQ((int32_t)text.size() + 1, HUFFdecode(enc.data(), n, dec.data(), (int32_t)dec.size()));
    EXPECT_EQ(text, std::string(dec.data()));
    // Each byte alone too, and runs long enough to cross many bytes.
    for (int c = 1; c < 256; c++) {
        // Runs of 1 to 7 characters, so with the NUL at most 8 bytes of the output are used.
        std::string one(c % 7 + 1, (char)c);
        n = HUFFencode(one.c_str(), enc.data(), 4096);
        char out[16];
        ASSERT_EQ((int32_t)one.size() + 1, HUFFdecode(enc.data(), n, out, 16)) << c;
        EXPECT_EQ(one, std::string(out));
    }
    EXPECT_TRUE(reports.empty());
}

TEST_F(HuffTest, EmptyTextDecodesToOneNul)
{
    unsigned char enc[4];
    ASSERT_EQ(1, HUFFencode("", enc, 4));
    char out[2] = {'x', 'x'};
    EXPECT_EQ(1, HUFFdecode(enc, 1, out, 2));
    EXPECT_EQ('\0', out[0]);
}

TEST_F(HuffTest, OutputsThatAreTooSmallAreReported)
{
    unsigned char enc[64];
    int32_t n = HUFFencode("overflowing", enc, 64);
    char out[64];
    // Decoding may fill the output to its last byte: 11 is one short, 12 is enough.
    EXPECT_EQ(0, HUFFdecode(enc, n, out, 11)); // 11 characters and the NUL need 12
    ASSERT_EQ(1u, reports.size());
    EXPECT_EQ(HUFF_ERR_OUTPUT_SMALL, reports[0]);
    EXPECT_EQ(12, HUFFdecode(enc, n, out, 12));

    reports.clear();
    // The bytes used must stay below the output size.
    EXPECT_EQ(0, HUFFencode("overflowing", enc, n));
    EXPECT_EQ(std::vector<int>{HUFF_ERR_OUTPUT_FULL}, reports);
    // The encoder is stricter than the decoder and wants one byte more than it uses.
    EXPECT_EQ(n, HUFFencode("overflowing", enc, n + 1));
    EXPECT_EQ(0, HUFFdecode(nullptr, 5, out, 64));
}

TEST_F(HuffTest, DecodingNeverReadsPastTheInput)
{
    unsigned char enc[64];
    int32_t n = HUFFencode("a text cut short", enc, 64);
    char out[64];
    // Every cut before the NUL's last bit is reported; the full length decodes.
    for (int32_t cut = 0; cut < n; cut++) {
        reports.clear();
        std::vector<unsigned char> part(enc, enc + cut); // exact size: ASan sees any over-read
        // A cut of 0 still gets a valid pointer, so that the length is what is tested and not the
        // null check.
        EXPECT_EQ(0, HUFFdecode(part.empty() ? enc : part.data(), cut, out, 64)) << cut;
        EXPECT_EQ(std::vector<int>{HUFF_ERR_TRUNCATED}, reports) << cut;
    }
    EXPECT_EQ(17, HUFFdecode(enc, n, out, 64));
    // Bytes that never reach a NUL end with the input.
    std::vector<unsigned char> ones(100, 0xFF);
    reports.clear();
    EXPECT_EQ(0, HUFFdecode(ones.data(), 100, out, 64));
    EXPECT_EQ(1u, reports.size());
}

TEST_F(HuffTest, TreeIsRebuiltAfterTheExitCleanUp)
{
    ASSERT_TRUE(HUFFbuildTree());
    // Runs the clean-up that frees the tree, so the encoder below cannot rely on the one built
    // above.
    OSrunAtExit();
    unsigned char enc[8];
    EXPECT_EQ(1, HUFFencode("", enc, 8)); // built again on first use
    // The tree must be gone before allocations fail. With one still in place the build would have
    // nothing to allocate.
    HUFFfreeTree();
    OSsetAllocFailAfter(0);
    EXPECT_FALSE(HUFFbuildTree());
    // Checked before the encoder is called, since that call tries to build the tree again and may
    // add reports.
    EXPECT_EQ(std::vector<int>{8000}, reports);
    EXPECT_EQ(0, HUFFencode("", enc, 8));
    OSsetAllocFailAfter(-1);
    EXPECT_TRUE(HUFFbuildTree());
}

TEST_F(HuffTest, Base64Digits)
{
    // Digits are base 64 with the highest first, and 'a' is 0, 'b' is 1 and '.' is 63. 64 is 1 *
    // 64 + 0, or "ba". 0xFFFFFFFF has 32 bits: five digits take 30 and the top two give 3, or "d".
    struct {
        uint32_t n;
        const char *digits;
    } cases[] = {
        {0, ""}, {1, "b"}, {63, "."}, {64, "ba"}, {65, "bb"}, {4095, ".."}, {4096, "baa"},
        {0xFFFFFFFFu, "d....."},
    };
    for (auto &c : cases) {
        EXPECT_STREQ(c.digits, STRtoBase64(c.n)) << c.n;
        // Zero is written without digits, so its way back is the empty-text check below.
        if (c.n) {
            EXPECT_EQ((int64_t)c.n, STRfromBase64(c.digits));
        }
    }
    EXPECT_EQ(0, STRfromBase64(""));
    EXPECT_EQ(-1, STRfromBase64("a+"));
    // 'e' is 4, and 4 * 64^5 is already 2^32. The result is 64 bits wide, so -1 cannot be confused
    // with 0xFFFFFFFF.
    EXPECT_EQ(-1, STRfromBase64("e.....")); // more than 32 bits
    EXPECT_EQ(-1, STRfromBase64(nullptr));
}

TEST_F(HuffTest, NextWordSkipsPunctuationAndSpaces)
{
    char word[6];
    const char *text = "  Hello, wonderful world!";
    // A text starts a new walk, and null goes on from the position kept by the last call. The
    // result points at the word inside the text, not at the copy.
    const char *p = CHARnextWord(text, word, sizeof word);
    EXPECT_EQ(text + 2, p);
    EXPECT_STREQ("Hello", word);
    p = CHARnextWord(nullptr, word, sizeof word);
    EXPECT_EQ(text + 9, p);
    EXPECT_STREQ("wonde", word); // cut to size - 1
    // The cut-off "rful" is skipped and not returned as a word of its own.
    EXPECT_NE(nullptr, CHARnextWord(nullptr, word, sizeof word));
    EXPECT_STREQ("world", word);
    EXPECT_EQ(nullptr, CHARnextWord(nullptr, word, sizeof word));
    EXPECT_EQ(nullptr, CHARnextWord(nullptr, word, sizeof word)); // the walk stays cleared
    EXPECT_EQ(nullptr, CHARnextWord(" ,.;! ", word, sizeof word));
    EXPECT_EQ(3, CHARcountWords(text));
    EXPECT_EQ(0, CHARcountWords(" ,.;! "));
    EXPECT_EQ(0, CHARcountWords(nullptr));
}

TEST_F(HuffTest, SplitWordKeepsPunctuationApart)
{
    // A word with the punctuation directly before and after it. Spaces belong to none of the
    // three.
    struct Token {
        const char *word, *lead, *trail;
    };
    // Punctuation standing alone joins the word before it: in "x - y" the dash trails x, and in
    // "a,b" the comma both ends a and trails it.
    struct {
        const char *text;
        std::vector<Token> tokens;
    } cases[] = {
        {"first, (second", {{"first", "", ","}, {"second", "(", ""}}},
        {" (\"quoted\") text.", {{"quoted", "(\"", "\")"}, {"text", "", "."}}},
        {"a,b", {{"a", "", ","}, {"b", "", ""}}},
        {"end .,", {{"end", "", ".,"}}},
        {"x - y", {{"x", "", "-"}, {"y", "", ""}}},
        {"  ", {}},
    };
    for (auto &c : cases) {
        char word[32], lead[8], trail[8];
        const char *text = c.text;
        size_t i = 0;
        while (CHARsplitWord(text, word, sizeof word, lead, trail, sizeof lead)) {
            // Only the first call passes the text. Passing it again would restart the walk and
            // never end the loop.
            text = nullptr;
            // Stops before the index runs past the expected tokens.
            ASSERT_LT(i, c.tokens.size()) << c.text;
            EXPECT_STREQ(c.tokens[i].word, word) << c.text;
            EXPECT_STREQ(c.tokens[i].lead, lead) << c.text;
            EXPECT_STREQ(c.tokens[i].trail, trail) << c.text;
            i++;
        }
        EXPECT_EQ(c.tokens.size(), i) << c.text;
    }
    char word[3], lead[2], trail[2];
    // All three outputs are cut to their size less the NUL. The rest of the word and brackets is
    // used up too, so the next call finds nothing.
    ASSERT_NE(nullptr, CHARsplitWord("((abcdef))", word, sizeof word, lead, trail, sizeof lead));
    EXPECT_STREQ("ab", word);
    EXPECT_STREQ("(", lead);
    EXPECT_STREQ(")", trail);
    EXPECT_EQ(nullptr, CHARsplitWord(nullptr, word, sizeof word, lead, trail, sizeof lead));
}

} // namespace
