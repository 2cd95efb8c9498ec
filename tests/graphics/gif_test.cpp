// GIF87a reader, checked against giftopnm on files of pamtogif, ImageMagick and gifbuild.
#include <gtest/gtest.h>

#include "tests/graphics/imgtest.h"

TEST(GifPeers, DecodeToTheReference)
{
    if (!IMGTESTcheckPeers({"ging61.gif", "ging61i.gif", "pbm37.gif", "ramp61.gif", "ramp61i.gif", "mad13.gif",
                            "magick13.gif", "magick61.gif", "local.gif", "localn.gif"},
                           {1, 0, 3}))
        GTEST_SKIP() << "GIF fixtures were not made";
}

TEST(GifPeers, InterlacedAndPlainFilesGiveTheSameBlock)
{
    const char *pairs[][2] = {{"ging61.gif", "ging61i.gif"}, {"ramp61.gif", "ramp61i.gif"}, {"localn.gif", "local.gif"}};
    // Counts the pairs whose two files both exist. A missing file passes over its own pair, and
    // the test is skipped when no pair could be compared.
    int tried = 0;
    for (auto &p : pairs) {
        if (!IMGTESThave(p[0]) || !IMGTESThave(p[1])) continue;
        ImageBuffer *a = IMGTESTload(IMGTESTfixture(p[0])), *b = IMGTESTload(IMGTESTfixture(p[1]));
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        ASSERT_EQ(a->pixelBytes, b->pixelBytes);
        // The explicit lengths keep a zero byte in the pixels from ending the strings early.
        EXPECT_TRUE(std::string((char *)a->pixels, a->pixelBytes) == std::string((char *)b->pixels, b->pixelBytes)) << p[1];
        EXPECT_EQ(a->depth, 8);
        IMGfree(a);
        IMGfree(b);
        tried++;
    }
    if (!tried) GTEST_SKIP();
}

TEST(GifPeers, LocalTableGivesTheColours)
{
    if (!IMGTESThave("local.gif")) GTEST_SKIP();
    ImageBuffer *image = IMGTESTload(IMGTESTfixture("local.gif"));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->colorsUsed, 4);
    EXPECT_EQ(image->colorMap[3].red, 100);
    EXPECT_EQ(image->colorMap[3].blue, 120);
    IMGfree(image);
}

TEST(GifPeers, CommentExtensionBeforeTheImageIsSkipped)
{
    if (!IMGTESThave("mad13.gif")) GTEST_SKIP();
    std::string gif = IMGTESTread(IMGTESTfixture("mad13.gif"));
    // The top bit of byte 10 tells whether a global colour table follows the 13-byte header, and
    // the low three bits, n, give it 2^(n+1) entries. With n = 1 that is 4 entries of 3 bytes, so
    // the table ends at 13 + 12 = 25.
    int entries = (gif[10] & 0x80) ? 1 << ((gif[10] & 7) + 1) : 0;
    size_t at = 13 + 3 * entries;
    // The length of 13 keeps the zero byte that ends the sub-blocks of 5 and 3 bytes. The literal
    // is split behind \x03 because a, b and c are hex digits and would join the escape.
    std::string withComment = gif.substr(0, at) + std::string("!\xFE\x05hello\x03" "abc\x00", 13) + gif.substr(at);
    ImgErrors errors;
    ImageBuffer *image = IMGTESTloadBytes(withComment);
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(IMGTESTtoPpm(image) == IMGTESTread(IMGTESTfixture("mad13.gif.ref.ppm")));
    EXPECT_TRUE(errors.numbers.empty());
    IMGfree(image);
}

TEST(GifErrors, CutDataKeepsTheRowsBeforeTheCut)
{
    if (!IMGTESThave("ramp61cut.gif")) GTEST_SKIP();
    ImgErrors errors;
    ImageBuffer *image = IMGTESTload(IMGTESTfixture("ramp61cut.gif"), 0);
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(errors.has(2201));
    std::string got = IMGTESTtoPpm(image), ref = IMGTESTread(IMGTESTfixture("ramp61.gif.ref.ppm"));
    // The header is 3 + 6 + 4 = 13 bytes, so the first row is bytes 13 to 195.
    size_t header = std::string("P6\n61 37\n255\n").size();
    // The first row is whole; the last one was never reached and stays zero (black).
    EXPECT_TRUE(got.substr(header, 61 * 3) == ref.substr(header, 61 * 3));
    // 36 * 61 + 60 = 2256 is the last of the 2257 pixels.
    EXPECT_EQ(image->pixels[36 * 61 + 60], 0);
    IMGfree(image);
}

TEST(GifErrors, DamagedFilesAreReportedWithoutHarm)
{
    if (!IMGTESThave("mad13.gif")) GTEST_SKIP();
    std::string gif = IMGTESTread(IMGTESTfixture("mad13.gif"));
    int entries = (gif[10] & 0x80) ? 1 << ((gif[10] & 7) + 1) : 0;
    // The image descriptor takes 10 bytes, comma included. The LZW minimum code size comes right
    // behind it when the image has no colour table of its own.
    size_t codeSize = 13 + 3 * entries + 10;
    ASSERT_EQ(gif[13 + 3 * entries], ',');
    // GIF's minimum code sizes run from 2 to 8, so these lie on both sides of the range.
    for (int bad : {0, 1, 9, 12, 255}) {
        std::string g = gif;
        g[codeSize] = (char)bad;
        ImgErrors errors;
        ImageBuffer *image = IMGTESTloadBytes(g);
        ASSERT_NE(image, nullptr) << bad;
        EXPECT_TRUE(errors.has(2201)) << bad;
        IMGfree(image);
    }
    // The end code right after the first clear.
    std::string g = gif.substr(0, codeSize + 1) + std::string("\x01\x0C\x00;", 4);
    g[codeSize] = 2; // clear 4, end 5: bits 100 101 read low first
    // Behind the code size and the block length comes the one data byte: 4 | 5 << 3 = 44, two
    // codes of 3 bits, the width that a code size of 2 starts with.
    g[codeSize + 2] = (char)(4 | 5 << 3);
    ImgErrors errors;
    ImageBuffer *image = IMGTESTloadBytes(g);
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(errors.has(2201));
    IMGfree(image);
}

TEST(GifErrors, LaterVersionIsNotRecognised)
{
    if (!IMGTESThave("gif89.gif")) GTEST_SKIP();
    ImgErrors errors;
    // Damaged data still gives an image to free; an unknown version gives none.
    EXPECT_EQ(IMGTESTload(IMGTESTfixture("gif89.gif")), nullptr);
    EXPECT_TRUE(errors.has(2202));
}
