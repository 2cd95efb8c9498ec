// Image object: format detection, the pixel block and its limits, row
// layouts, the display bitmap and the accessors.
#include <gtest/gtest.h>

#include <cstring>

#include "core/os.h"
#include "tests/graphics/imgtest.h"
#include "tests/support/testenv.h"

// PBM stores black as 1, but the decoded block holds it as 0. Row 0 (FF 80) is nine black pixels
// and comes out as 00 plus a clear top bit, and the white row 1 comes out as FF. With 8-bit
// padding each row takes 2 bytes, so row 1 starts at pixels[2].
TEST(ImgDetect, CommentLinesBeforeAndInsideTheHeaderAreSkipped)
{
    // "# ..." before the magic and between the magic and the size line.
    std::string bytes = std::string("# made by hand\nP4\n# a comment\n9 2\n") + std::string("\xFF\x80\x00\x00", 4);
    ImgErrors errors;
    ImageBuffer *image = IMGTESTloadBytes(bytes, 0);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->format, IMG_PBM);
    EXPECT_EQ(IMGwidth(image), 9);
    EXPECT_EQ(IMGheight(image), 2);
    EXPECT_EQ(image->pixels[0], 0x00);
    // The mask keeps the ninth pixel; the other seven bits of this byte are row padding.
    EXPECT_EQ(image->pixels[1] & 0x80, 0);
    EXPECT_EQ(image->pixels[2], 0xFF);
    EXPECT_TRUE(errors.numbers.empty());
    IMGfree(image);
}

// Each refused file must give a null image, and either its report number or, for error 0, no
// report whatever. The GIF entry passes its length of 13 because the bytes contain zeros, where a
// plain C string would end. The 60000 by 60000 entry asks for 10,800,000,000 bytes of pixels from
// a header alone.
TEST(ImgDetect, RefusedFiles)
{
    struct {
        const char *what;
        std::string bytes;
        int error; // 0: refused without a report
    } cases[] = {
        {"later GIF version", std::string("GIF89a\x01\x00\x01\x00\x00\x00\x00", 13), 2202},
        {"EPS text without a preview", "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 1 1\nshowpage\n", 2202},
        {"plain text", "hello\n", 2202},
        {"empty file", "", 2202},
        {"size line with one number", "P4\n12\n", 2203},
        {"PBM of width 0", "P4\n0 5\n", 8099},
        {"PBM of height 0", "P4\n5 0\n", 0},
        {"negative width", "P5\n-4 4\n255\n", 0},
        {"block above the limit", "P6\n60000 60000\n255\n", 8099},
    };
    for (auto &c : cases) {
        // A new recorder per case keeps the reports of one file out of the next check.
        ImgErrors errors;
        ImageBuffer *image = IMGTESTloadBytes(c.bytes);
        EXPECT_EQ(image, nullptr) << c.what;
        if (c.error) EXPECT_TRUE(errors.has(c.error)) << c.what;
        else EXPECT_TRUE(errors.numbers.empty()) << c.what;
        IMGfree(image);
    }
}

// The 40 by 40 grey image needs 1600 bytes, and as 40 is a multiple of 4 no row padding changes
// that. It is refused under a limit of 1000 and accepted once the limit is put back, even though
// no pixel data follows the header.
TEST(ImgDetect, SizeLimitCanBeLowered)
{
    IMGsetMaxBytes(1000);
    ImgErrors errors;
    ImageBuffer *image = IMGTESTloadBytes("P5\n40 40\n255\n");
    EXPECT_EQ(image, nullptr);
    EXPECT_TRUE(errors.has(8099));
    // The limit outlives this test, so it must be reset before other tests load images.
    IMGsetMaxBytes(0);
    image = IMGTESTloadBytes("P5\n40 40\n255\n");
    EXPECT_NE(image, nullptr);
    IMGfree(image);
}

// Nine pixels need 2 bytes, padded to 4, so two rows make 8. File row 0 (80 00) inverts to 7F FF
// and lands at offset 4; row 1 (00 80) inverts to FF 7F and lands at offset 0.
TEST(ImgRows, Width9InMode1PutsTheFirstRowLastInFourByteRows)
{
    // Row 0: first pixel black; row 1: last (9th) pixel black.
    std::string bytes = std::string("P4\n9 2\n") + std::string("\x80\x00\x00\x80", 4);
    ImageBuffer *image = IMGTESTloadBytes(bytes, 1);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->rowAlignBits, 32);
    EXPECT_EQ(image->pixelBytes, 8);
    // Bottom-up: the first file row is the second padded row.
    EXPECT_EQ(image->pixels[4], 0x7F);
    EXPECT_EQ(image->pixels[5] & 0x80, 0x80);
    EXPECT_EQ(image->pixels[0], 0xFF);
    EXPECT_EQ(image->pixels[1] & 0x80, 0x00);
    IMGfree(image);
}

// A grey row of 2 pixels is 2 bytes: 32-bit padding makes it 4, so 3 rows take 12, while 8-bit and
// 16-bit padding leave 6. Mode 7 gets 8-bit padding, yet rowMode still reports the 7 that was
// passed.
TEST(ImgRows, ModesSetTheirPadding)
{
    struct {
        int mode;
        int align;
        int64_t bytes;
    } cases[] = {{0, 8, 6}, {1, 32, 12}, {2, 8, 6}, {3, 16, 6}, {7, 8, 6}};
    for (auto &c : cases) {
        ImageBuffer *image = IMGTESTloadBytes(std::string("P5\n2 3\n255\n") + std::string(6, '\x10'), c.mode);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->rowAlignBits, c.align) << c.mode;
        EXPECT_EQ(image->pixelBytes, c.bytes) << c.mode;
        EXPECT_EQ(image->rowMode, c.mode);
        IMGfree(image);
    }
}

// Reads the bitmap as raw bytes to pin its layout: the 40-byte info header starts at 14 and the
// colours at 54, 4 bytes each in blue, green, red order. A second call must return the same
// object, and its pixels are the image's own block, not a copy.
TEST(ImgDib, BilevelImageHasBitCount1AndBlackThenWhite)
{
    ImageBuffer *image = IMGTESTloadBytes(std::string("P4\n9 2\n") + std::string(4, '\0'), 1);
    ASSERT_NE(image, nullptr);
    ImgDib *dib = IMGdisplayDib(image);
    ASSERT_NE(dib, nullptr);
    EXPECT_EQ(IMGdisplayDib(image), dib);
    const uint8_t *raw = (const uint8_t *)dib;
    uint32_t size, clrUsed;
    uint16_t bitCount;
    int32_t width, height;
    // memcpy is used because fields such as the width at offset 18 are not on a 4-byte boundary.
    memcpy(&size, raw + 14, 4);
    memcpy(&width, raw + 18, 4);
    memcpy(&height, raw + 22, 4);
    memcpy(&bitCount, raw + 28, 2);
    memcpy(&clrUsed, raw + 46, 4);
    EXPECT_EQ(size, 40u);
    EXPECT_EQ(width, 9);
    EXPECT_EQ(height, 2);
    EXPECT_EQ(bitCount, 1);
    EXPECT_EQ(clrUsed, 2u);
    EXPECT_EQ(+dib->info.sizeImage, 8u);
    const uint8_t black[4] = {0, 0, 0, 0}, white[4] = {255, 255, 255, 0};
    EXPECT_EQ(memcmp(raw + 54, black, 4), 0);
    EXPECT_EQ(memcmp(raw + 58, white, 4), 0);
    EXPECT_EQ(raw[62], 0);
    EXPECT_EQ(dib->pixels, IMGpixels(image));
    IMGfree(image);
}

// Pixels are stored as colour indices: 200 appears first and takes entry 0, 10 takes entry 1, and
// the repeated 200 adds nothing. So clrImportant is 2 while the table keeps 256 entries, the rest
// zero. The 3-byte row pads to a sizeImage of 4.
TEST(ImgDib, GreyImageHasBitCount8AndItsColours)
{
    ImageBuffer *image = IMGTESTloadBytes(std::string("P5\n3 1\n255\n") + "\xC8\x0A\xC8", 1);
    ASSERT_NE(image, nullptr);
    ImgDib *dib = IMGdisplayDib(image);
    ASSERT_NE(dib, nullptr);
    EXPECT_EQ(+dib->info.bitCount, 8);
    EXPECT_EQ(+dib->info.clrUsed, 256u);
    EXPECT_EQ(+dib->info.clrImportant, 2u);
    EXPECT_EQ(+dib->info.sizeImage, 4u);
    EXPECT_EQ(dib->colors[0].red, 200);
    EXPECT_EQ(dib->colors[1].blue, 10);
    EXPECT_EQ(dib->colors[2].green, 0);
    IMGfree(image);
}

TEST(ImgAccessors, NullImage)
{
    EXPECT_EQ(IMGwidth(nullptr), -1);
    EXPECT_EQ(IMGheight(nullptr), -1);
    EXPECT_EQ(IMGdepth(nullptr), -1);
    EXPECT_EQ(IMGpixels(nullptr), nullptr);
    EXPECT_EQ(IMGdisplayDib(nullptr), nullptr);
    IMGfree(nullptr);
    EXPECT_EQ(IMGread(nullptr, 1), nullptr);
}

// IMGfree alone has to release the display bitmap too, so the block count must return to its value
// before the load.
TEST(ImgAccessors, EverythingIsFreed)
{
    int32_t before = OSblockCount();
    ImageBuffer *image = IMGTESTloadBytes(std::string("P5\n3 1\n255\n") + "\x01\x02\x03", 1);
    ASSERT_NE(image, nullptr);
    IMGdisplayDib(image);
    IMGfree(image);
    EXPECT_EQ(OSblockCount(), before);
}

// Lets n allocations succeed and fails the next, for n from 0 to 5, so that the failure moves
// through the read and the display bitmap. Whatever the outcome, the block count must come back to
// its start.
TEST(ImgAccessors, ShortHeapGivesNullWithoutLeaks)
{
    std::string bytes = std::string("P5\n3 1\n255\n") + "\x01\x02\x03";
    std::string dir = TESTscratchDir("imgheap");
    bool sawPixelFailure = false;
    for (int n = 0; n < 6; n++) {
        ImgErrors errors;
        int32_t before = OSblockCount();
        FILE *f = OSfopen(TESTjoin(dir, "a.pgm").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(bytes.data(), 1, bytes.size(), f);
        OSfclose(f);
        f = OSfopen(TESTjoin(dir, "a.pgm").c_str(), "rb");
        // Set after the file is open, so the failure falls inside IMGread or IMGdisplayDib; -1
        // turns it off again before cleanup.
        OSsetAllocFailAfter(n);
        ImageBuffer *image = IMGread(f, 1);
        if (image) IMGdisplayDib(image);
        OSsetAllocFailAfter(-1);
        // At least one n has to end in report 8000, otherwise the loop never reached that failure.
        if (!image && errors.has(8000)) sawPixelFailure = true;
        IMGfree(image);
        OSfclose(f);
        EXPECT_EQ(OSblockCount(), before) << n;
    }
    EXPECT_TRUE(sawPixelFailure);
}

// Reading a mapped file gives what reading its stream gives, for every format,
// whole and cut short.
TEST(ImgFile, MappedFileGivesTheStreamsImageInEveryFormat)
{
    IMGTESTexpectSameInMemory({"ging61.gif", "local.gif", "ging61.bmp", "ging61_24.bmp", "g4_text.g4", "magick37.g4",
                               "cals37.cal", "ging61.ras", "rgb61_24.ras", "pbm37.eps"});
}
