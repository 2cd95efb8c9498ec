// PBM, PGM and PPM bodies, checked against netpbm's own files.
#include <gtest/gtest.h>

#include "tests/graphics/imgtest.h"

// Every peer file decodes to its reference in each row layout.
TEST(PnmPeers, DecodeToTheReferenceInEveryRowMode)
{
    if (!IMGTESTcheckPeers({"pbm37.pbm", "pbm9.pbm", "pgm61.pgm", "pgm1000.pgm", "pgm15.pgm", "ppm61.ppm", "ppm1000.ppm"},
                           {1, 0, 3}))
        GTEST_SKIP() << "netpbm fixtures were not made";
}

TEST(PnmGrey, ColoursFollowTheOrderOfFirstAppearance)
{
    ImageBuffer *image = IMGTESTloadBytes(std::string("P5\n4 1\n255\n") + "\xC8\x0A\x0A\xC8", 0);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->depth, 8);
    EXPECT_EQ(image->colorCapacity, 256);
    EXPECT_EQ(image->colorsUsed, 2);
    EXPECT_EQ(image->colorMap[0].red, 200);
    EXPECT_EQ(image->colorMap[0].used, 1);
    EXPECT_EQ(image->colorMap[1].green, 10);
    EXPECT_EQ(image->pixels[0], 0);
    EXPECT_EQ(image->pixels[1], 1);
    EXPECT_EQ(image->pixels[3], 0);
    IMGfree(image);
}

TEST(PnmGrey, SamplesAreScaledByTheirMaximum)
{
    // Maximum 3: 0, 1, 2, 3 become 0, 85, 170, 255; maximum 1000 takes two bytes.
    struct {
        std::string bytes;
        int expect[4];
    } cases[] = {
        {std::string("P5\n4 1\n3\n") + std::string("\x00\x01\x02\x03", 4), {0, 85, 170, 255}},
        {std::string("P5\n4 1\n1000\n") + std::string("\x00\x00\x01\xF4\x03\xE8\x00\x02", 8), {0, 128, 255, 1}},
    };
    for (auto &c : cases) {
        ImageBuffer *image = IMGTESTloadBytes(c.bytes, 0);
        ASSERT_NE(image, nullptr);
        for (int x = 0; x < 4; x++) EXPECT_EQ(image->colorMap[image->pixels[x]].red, c.expect[x]) << x;
        IMGfree(image);
    }
}

TEST(PnmColour, ColoursThatDifferOnlyInRedStayApart)
{
    ImageBuffer *image = IMGTESTloadBytes(std::string("P6\n2 1\n255\n") + std::string("\x01\x05\x05\x02\x05\x05", 6), 0);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->colorsUsed, 2);
    EXPECT_NE(image->pixels[0], image->pixels[1]);
    IMGfree(image);
}

TEST(PnmColour, The257thColourStopsTheRead)
{
    std::string body;
    for (int i = 0; i < 300; i++) body += std::string{(char)(i & 255), (char)(i >> 8), 7};
    ImgErrors errors;
    ImageBuffer *image = IMGTESTloadBytes("P6\n300 1\n255\n" + body, 0);
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(errors.has(4200));
    EXPECT_EQ(image->colorsUsed, 256);
    EXPECT_EQ(image->pixels[255], 255);
    EXPECT_EQ(image->pixels[256], 0);
    IMGfree(image);
}

TEST(PnmErrors, MissingMaximumAndShortFiles)
{
    {
        ImgErrors errors;
        ImageBuffer *image = IMGTESTloadBytes("P5\n4 4\n", 0);
        ASSERT_NE(image, nullptr);
        EXPECT_TRUE(errors.has(2203));
        IMGfree(image);
    }
    {
        // One and a half rows of three: the rest stays zero.
        ImgErrors errors;
        ImageBuffer *image = IMGTESTloadBytes(std::string("P4\n8 3\n") + "\x0F", 0);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->pixels[0], 0xF0);
        EXPECT_EQ(image->pixels[1], 0);
        EXPECT_EQ(image->pixels[2], 0);
        IMGfree(image);
    }
}

// Samples taken from the file's bytes in memory give the same image as those
// read from the stream, whole and cut short.
TEST(PnmMemory, BytesInMemoryGiveTheSameImageAsTheStream)
{
    IMGTESTexpectSameInMemory({"ppm61.ppm", "ppm1000.ppm", "big.ppm", "pgm61.pgm", "pgm15.pgm", "pgm1000.pgm", "big.pgm"});
}
