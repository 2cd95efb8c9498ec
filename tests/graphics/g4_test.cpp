// Group 4 decoder and headered G4 files, checked against the bitmaps that
// pnmtotiff and ImageMagick coded.
#include <gtest/gtest.h>

#include "tests/graphics/imgtest.h"

TEST(G4Peers, HeaderedFilesDecodeToTheSource)
{
    // The strips of pnmtotiff's files behind a G4 header, and ImageMagick's
    // G4 data with a comment line between "G4" and the size line.
    if (!IMGTESTcheckPeers({"g4_37.g4", "g4_9.g4", "g4_text.g4", "magick37.g4"}, {1, 0, 3}))
        GTEST_SKIP() << "G4 fixtures were not made";
}

// A headered G4 file of the given size around raw code bits ("0" and "1").
static std::string _g4(int width, int height, const std::string &bits)
{
    std::string data;
    for (size_t i = 0; i < bits.size(); i += 8) {
        std::string b = bits.substr(i, 8);
        while (b.size() < 8) b += '0';
        data += (char)std::stoi(b, nullptr, 2);
    }
    return "G4\n" + std::to_string(width) + " " + std::to_string(height) + "\n" + data;
}

static const std::string EOFB = "000000000001000000000001";

TEST(G4Codes, FirstRowOfOneV0IsWhite)
{
    ImgErrors errors;
    ImageBuffer *image = IMGTESTloadBytes(_g4(10, 2, "1" "1" + EOFB), 0);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->pixels[0], 0xFF);
    EXPECT_EQ(image->pixels[1] & 0xC0, 0xC0);
    EXPECT_EQ(image->pixels[2], 0xFF);
    EXPECT_TRUE(errors.numbers.empty());
    IMGfree(image);
}

TEST(G4Codes, HorizontalRunsAndVerticalCodes)
{
    // Row 1: horizontal, white 2 ("0111"), black 3 ("10"), then V0 to the end
    // (b1 of the all-white reference line is the line end). Row 2: V0 V0 V0
    // copies row 1.
    ImgErrors errors;
    ImageBuffer *image = IMGTESTloadBytes(_g4(8, 2, "001" "0111" "10" "1" "1" "1" "1" + EOFB), 0);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->pixels[0], 0xC7);
    EXPECT_EQ(image->pixels[1], 0xC7);
    EXPECT_TRUE(errors.numbers.empty());
    IMGfree(image);
}

TEST(G4Codes, EndOfBlockStopsEarly)
{
    ImgErrors errors;
    ImageBuffer *image = IMGTESTloadBytes(_g4(8, 3, "1" + EOFB), 0);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->pixels[0], 0xFF);
    EXPECT_EQ(image->pixels[1], 0x00);
    EXPECT_TRUE(errors.numbers.empty());
    IMGfree(image);
}

TEST(G4Codes, DamagedDataIsReportedWithTheRow)
{
    struct {
        const char *what;
        std::string bits;
        const char *reason;
    } cases[] = {
        {"extension code", "1" "0000001111", "uncompressed"},
        {"data end early", "1", "eof"},
        {"no mode code", "1" "000000000000000", "unknown"},
        // VL3 at the start: a1 would lie left of the line start.
        {"changing element left of the line", "0000010", "range"},
        // White run of 63 on a line of 8.
        {"run past the line end", "001" "00110100" "0000110111", "range"},
        // VR3 when b1 is the line end.
        {"vertical past the line end", "0000011", "range"},
    };
    for (auto &c : cases) {
        ImgErrors errors;
        ImageBuffer *image = IMGTESTloadBytes(_g4(8, 2, c.bits), 0);
        ASSERT_NE(image, nullptr) << c.what;
        EXPECT_TRUE(errors.has(4207)) << c.what;
        IMGfree(image);
    }
}

TEST(G4Codes, LongRunsUseMakeUpCodes)
{
    // Width 2000: white 1984 (extended make-up "000000010010") + 16 ("101010"),
    // then black 0 ("0000110111"); the row is white.
    ImgErrors errors;
    ImageBuffer *image = IMGTESTloadBytes(_g4(2000, 1, "001" "000000010010" "101010" "0000110111" + EOFB), 0);
    ASSERT_NE(image, nullptr);
    for (int i = 0; i < 250; i++) ASSERT_EQ(image->pixels[i], 0xFF) << i;
    EXPECT_TRUE(errors.numbers.empty());
    IMGfree(image);
}
