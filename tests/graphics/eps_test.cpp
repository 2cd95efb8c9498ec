// EPS preview reader, checked against the PBM files pbmtoepsi was given.
#include <gtest/gtest.h>

#include "tests/graphics/imgtest.h"

TEST(EpsPeers, PreviewIsTheSourceBitmap)
{
    // A false result skips the test instead of failing it, so a build without the fixtures still
    // passes.
    if (!IMGTESTcheckPeers({"pbm37.eps", "pbm9.eps"}, {1, 0, 3})) GTEST_SKIP() << "EPS fixtures were not made";
}

TEST(EpsPreview, ExtraBytesOverwriteTheLastRow)
{
    // Eight pixels at one bit make one byte a row, so two rows need two bytes and AA is the extra
    // one. It replaces F0 in the second row, and inversion turns AA into 55; without the overwrite
    // that row would be 0F.
    std::string eps = "%!PS-Adobe-2.0 EPSF-1.2\n%%BeginPreview: 8 2 1 2\n% 0F\n% F0\n% AA\n%%EndPreview\n";
    ImageBuffer *image = IMGTESTloadBytes(eps, 0);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->pixels[0], 0xF0); // a set preview bit is black
    EXPECT_EQ(image->pixels[1], 0x55);
    IMGfree(image);
}

TEST(EpsPreview, GreyPreviewRunsFromWhiteToBlack)
{
    std::string eps = "%!PS-Adobe-2.0 EPSF-1.2\n%%BeginPreview: 3 1 8 1\n% 00FF80\n%%EndPreview\n";
    ImageBuffer *image = IMGTESTloadBytes(eps, 1);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(IMGdepth(image), 8);
    EXPECT_EQ(image->colorMap[image->pixels[0]].red, 255);
    EXPECT_EQ(image->colorMap[image->pixels[1]].red, 0);
    IMGfree(image);
    // 2-bit rows become 4-bit ones.
    eps = "%!PS-Adobe-2.0 EPSF-1.2\n%%BeginPreview: 5 1 2 1\n% 1BC0\n%%EndPreview\n";
    // 1BC0 holds the 2-bit pixels 0, 1, 2, 3, 3 and then padding. Widened to four bits each they
    // become 01 23 30, the last half byte staying zero.
    image = IMGTESTloadBytes(eps, 1);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(IMGdepth(image), 4);
    EXPECT_EQ(image->pixels[0], 0x01);
    EXPECT_EQ(image->pixels[1], 0x23);
    EXPECT_EQ(image->pixels[2], 0x30);
    EXPECT_EQ(image->colorMap[3].red, 0);
    EXPECT_EQ(image->colorMap[0].red, 255);
    IMGfree(image);
}

TEST(EpsPreview, BadPreviewHeadersAreRefused)
{
    // In order: no colon after the keyword, a depth of 3 bits, a negative width, and dimensions
    // whose product is far beyond 32 bits.
    const char *cases[] = {
        "%!PS-Adobe-2.0 EPSF-1.2\n%%BeginPreview 8 2 1 2\n% 00\n",
        "%!PS-Adobe-2.0 EPSF-1.2\n%%BeginPreview: 8 2 3 2\n% 00\n",
        "%!PS-Adobe-2.0 EPSF-1.2\n%%BeginPreview: -8 2 1 2\n% 00\n",
        "%!PS-Adobe-2.0 EPSF-1.2\n%%BeginPreview: 99999999 99999999 1 2\n% 00\n",
    };
    for (const char *c : cases) {
        ImgErrors errors;
        EXPECT_EQ(IMGTESTloadBytes(c), nullptr) << c;
    }
}
