// Windows bitmap reader, checked against bmptopnm on files of ppmtobmp and ImageMagick.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/graphics/imgtest.h"

TEST(BmpPeers, DecodeToTheReference)
{
    // The rows stay in the file's own layout whatever mode is asked.
    if (!IMGTESTcheckPeers({"pbm37.bmp", "mad13.bmp", "ging61.bmp", "ging61_24.bmp", "magick13.bmp", "magick61.bmp"},
                           {1, 0}))
        GTEST_SKIP() << "BMP fixtures were not made";
}

TEST(BmpPeers, FileHeadersAreKeptAsTheDisplayBitmap)
{
    if (!IMGTESThave("ging61.bmp")) GTEST_SKIP();
    std::string file = IMGTESTread(IMGTESTfixture("ging61.bmp"));
    ImageBuffer *image = IMGTESTload(IMGTESTfixture("ging61.bmp"));
    ASSERT_NE(image, nullptr);
    ImgDib *dib = image->displayDib;
    ASSERT_NE(dib, nullptr);
    EXPECT_EQ(IMGdisplayDib(image), dib);
    // The 14 bytes of the file header and the first 16 of the info header, through the bit count,
    // must be identical to the file. The compression field and what follows it are not compared.
    EXPECT_EQ(memcmp(dib, file.data(), 14 + 16), 0);
    EXPECT_EQ(IMGdepth(image), 8);
    // Both names must lead to the same pixel memory, so the image is released once and the bitmap
    // is not freed separately.
    EXPECT_EQ(dib->pixels, IMGpixels(image));
    IMGfree(image);
}

TEST(BmpPeers, TopDownFileIsTurnedBottomUp)
{
    if (!IMGTESThave("ging61_24.bmp")) GTEST_SKIP();
    std::string file = IMGTESTread(IMGTESTfixture("ging61_24.bmp"));
    uint32_t offset, height;
    memcpy(&offset, file.data() + 10, 4);
    memcpy(&height, file.data() + 22, 4);
    // Rows are padded to a multiple of four bytes: 61 pixels take 183 bytes, which become 184.
    size_t row = (61 * 3 + 3) / 4 * 4;
    std::string flipped = file.substr(0, offset);
    // Reverses the order of the rows while the headers before them stay as they were. The counter
    // is signed so that it can drop below zero and end the loop.
    for (int y = (int)height - 1; y >= 0; y--) flipped += file.substr(offset + y * row, row);
    int32_t negative = -(int32_t)height;
    // A negative height marks a file whose first row is the top one. With the rows reversed as
    // well, the picture is unchanged, so the old reference still applies.
    memcpy(&flipped[22], &negative, 4);
    ImageBuffer *image = IMGTESTloadBytes(flipped);
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(IMGTESTtoPpm(image) == IMGTESTread(IMGTESTfixture("ging61_24.bmp.ref.ppm")));
    // The unary plus hands the macro a copy of the value, not a reference to the field. The height
    // must be positive again.
    EXPECT_EQ(+image->displayDib->info.height, (int32_t)height);
    IMGfree(image);
}

// The file with the little-endian 32-bit field at `at` set to v.
static std::string patch32(std::string s, size_t at, uint32_t v)
{
    // Works on its own copy, so one good file serves many cases. The four bytes at the offset must
    // exist, and they are written in the byte order of the host.
    memcpy(&s[at], &v, 4);
    return s;
}

TEST(BmpErrors, FilesThisReaderDoesNotTakeAreRefused)
{
    if (!IMGTESThave("ging61.bmp")) GTEST_SKIP();
    std::string good = IMGTESTread(IMGTESTfixture("ging61.bmp"));
    // The headers take 14 + 40 = 54 bytes, so an offset of 60 points into the colour table that
    // follows them. At 8 bits a pixel the huge width asks for a row of 1 GiB. Sixteen bytes leave
    // only two for the info header.
    struct {
        const char *what;
        std::string bytes;
    } cases[] = {
        {"pixel data cut short", good.substr(0, good.size() - 10)},
        {"header only", good.substr(0, 54)},
        {"pixel offset past the end", patch32(good, 10, 0x7FFFFFF0)},
        {"pixel offset inside the colour table", patch32(good, 10, 60)},
        {"huge width", patch32(good, 18, 0x40000000)},
        {"no info header after the file header", good.substr(0, 16)},
    };
    for (auto &c : cases) {
        // Set up anew before each load, so the check for 2201 sees this case's errors and not
        // those of an earlier one.
        ImgErrors errors;
        ImageBuffer *image = IMGTESTloadBytes(c.bytes);
        EXPECT_EQ(image, nullptr) << c.what;
        EXPECT_TRUE(errors.has(2201)) << c.what;
        IMGfree(image);
    }
}

// Headers and codings of other versions are refused with what they use, not
// as damage: OS/2 and version 4 and 5 headers, run-length and bit-field coding.
TEST(BmpErrors, OtherVersionsAndCodingsNameWhatTheyUse)
{
    // Missing fixtures fail here instead of skipping the test.
    for (const char *name : {"ging61.bmp", "os2_61.bmp", "magickv5.bmp", "rle8_61.bmp"})
        ASSERT_TRUE(IMGTESThave(name)) << name << " was not made (netpbm or ImageMagick missing)";
    std::string good = IMGTESTread(IMGTESTfixture("ging61.bmp"));
    // The patched cases change the header size at 14, the bit count at 28 or the compression at
    // 30. The bit count has only two bytes, so writing 16 there also sets the low half of the
    // compression to zero, the value for uncompressed data.
    struct {
        const char *what;
        std::string bytes;
        const char *reason;
    } cases[] = {
        {"OS/2 header of ppmtobmp", IMGTESTread(IMGTESTfixture("os2_61.bmp")), "header size 12"},
        {"version 5 header of ImageMagick", IMGTESTread(IMGTESTfixture("magickv5.bmp")), "header size"},
        {"RLE8 of ImageMagick", IMGTESTread(IMGTESTfixture("rle8_61.bmp")), "compression 1"},
        {"version 4 header", patch32(good, 14, 108), "header size 108"},
        {"bit fields", patch32(good, 30, 3), "compression 3"},
        {"16 bits a pixel", patch32(good, 28, 16), "bit count 16"},
    };
    for (auto &c : cases) IMGTESTexpectUnsupported(c.bytes, std::string("BMP image uses ") + c.reason, c.what);
}
