// Sun raster reader, checked against rasttopnm on files of pnmtorast.
#include <gtest/gtest.h>

#include "tests/graphics/imgtest.h"

TEST(SunPeers, DecodeToTheReference)
{
    if (!IMGTESTcheckPeers({"pbm37.ras", "pbm37s.ras", "pbm9.ras", "ging61.ras", "ging61s.ras", "mad13.ras", "ramp61.ras"},
                           {1, 0, 3}))
        GTEST_SKIP() << "Sun raster fixtures were not made";
}

// A 32-byte header of an 8-bit file without a colour map.
static std::string _sunHeader(int width, int height, int depth, int length, int type, int mapType = 0, int mapLength = 0)
{
    int words[8] = {0x59A66A95, width, height, depth, length, type, mapType, mapLength};
    std::string h;
    for (int w : words)
        for (int s = 24; s >= 0; s -= 8) h += (char)((uint32_t)w >> s & 255);
    return h;
}

TEST(SunEncoding, EscapesAndRunsExpand)
{
    // 0x80 0x00 is one 0x80; 0x80 0x03 0x41 is four 0x41; 0x07 is itself. Two rows of 3.
    std::string file = _sunHeader(3, 2, 8, 6, 2) + std::string("\x80\x00\x80\x03\x41\x07", 6);
    ImgErrors errors;
    ImageBuffer *image = IMGTESTloadBytes(file, 0);
    ASSERT_NE(image, nullptr);
    // Source rows are padded to 16 bits: 0x80 0x41 0x41 | 0x41, then 0x41 0x07.
    const uint8_t expect[6] = {0x80, 0x41, 0x41, 0x41, 0x07, 0x00};
    for (int i = 0; i < 6; i++) EXPECT_EQ(image->pixels[i], expect[i]) << i;
    // An 8-bit file without a map holds grey levels.
    EXPECT_EQ(image->colorMap[0x80].red, 0x80);
    EXPECT_TRUE(errors.numbers.empty());
    IMGfree(image);
}

TEST(SunErrors, UnknownTypeAndRawMap)
{
    {
        ImgErrors errors;
        ImageBuffer *image = IMGTESTloadBytes(_sunHeader(2, 2, 8, 4, 3) + "ABCD", 0);
        ASSERT_NE(image, nullptr);
        EXPECT_TRUE(errors.has(2207));
        EXPECT_EQ(image->pixels[0], 0);
        IMGfree(image);
    }
    {
        ImgErrors errors;
        ImageBuffer *image = IMGTESTloadBytes(_sunHeader(2, 1, 8, 2, 1, 2, 6) + "abcdef" + "\x01\x02", 0);
        ASSERT_NE(image, nullptr);
        EXPECT_TRUE(errors.has(2207));
        EXPECT_EQ(image->pixels[0], 1);
        EXPECT_EQ(image->pixels[1], 2);
        IMGfree(image);
    }
    IMGTESTexpectUnsupported(_sunHeader(2, 2, 24, 12, 1) + std::string(12, 'x'), "Sun raster image uses depth 24",
                             "24 bits");
}

// True-colour files (pnmtorast writes 24 bits a pixel when a map would not
// hold the colours) are refused with their depth, not as damage.
TEST(SunErrors, TrueColourIsRefusedWithItsDepth)
{
    ASSERT_TRUE(IMGTESThave("rgb61_24.ras")) << "rgb61_24.ras was not made (netpbm missing)";
    std::string f = IMGTESTread(IMGTESTfixture("rgb61_24.ras"));
    ASSERT_EQ(f[15], 24);
    IMGTESTexpectUnsupported(f, "Sun raster image uses depth 24", "pnmtorast true colour");
    f[15] = 32;
    IMGTESTexpectUnsupported(f, "Sun raster image uses depth 32", "32 bits");
    ImgErrors errors;
    EXPECT_EQ(IMGTESTloadBytes(f.substr(0, 20)), nullptr);
    EXPECT_EQ(errors.numbers, std::vector<int>{2201}) << "a header cut short is damage";
}

TEST(SunErrors, RowsBeyondTheDataStayZero)
{
    // The header promises 4 rows of 4 bytes, the file holds 6 bytes.
    ImgErrors errors;
    ImageBuffer *image = IMGTESTloadBytes(_sunHeader(4, 4, 8, 16, 1) + "abcdef", 0);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(std::string((char *)image->pixels, 6), "abcdef");
    for (int i = 6; i < 16; i++) EXPECT_EQ(image->pixels[i], 0) << i;
    IMGfree(image);
}
