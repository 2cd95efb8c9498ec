// CALS raster files made by ImageMagick.
#include <gtest/gtest.h>

#include "tests/graphics/imgtest.h"

// Checks CALS decoding against peer pictures, skipping when these were not made, and against a
// file built in memory, where a 2048-byte header of padded records gives the size and the bytes
// after it give the pixels.
TEST(CalsPeers, DecodeToTheSource)
{
    if (!IMGTESTcheckPeers({"cals37.cal"}, {1, 0})) GTEST_SKIP() << "CALS fixtures were not made";
}

static std::string _record(const std::string &text)
{
    // The subtraction is unsigned, so text must not be longer than 128 characters; an empty text
    // gives 128 spaces.
    return text + std::string(128 - text.size(), ' ');
}

TEST(CalsHeader, SizeComesFromRecord9AndDataFromByte2048)
{
    std::string header;
    const char *lines[] = {"srcdocid: NONE", "dstdocid: NONE", "txtfilid: NONE", "figid: NONE", "srcgph: NONE",
                           "doccls: NONE", "rtype: 1", "rorient: 000,270", "rpelcnt: 002550,003300", "rdensty: 0300"};
    for (const char *l : lines) header += _record(l);
    while (header.size() < 2048) header += _record("");
    // Every row one V0 code: all white.
    std::string data(3300 / 8 + 1, '\xFF');
    ImgErrors errors;
    ImageBuffer *image = IMGTESTloadBytes(header + data, 1);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(IMGwidth(image), 2550);
    EXPECT_EQ(IMGheight(image), 3300);
    EXPECT_EQ(image->format, IMG_CALS);
    EXPECT_EQ(image->pixels[0], 0xFF);
    EXPECT_EQ(image->pixels[image->pixelBytes - 4 - 320 / 8], 0xFF);
    IMGfree(image);

    std::string bad = header;
    // The ninth record starts at byte 8 * 128 = 1024; a replacement of equal length keeps the data
    // at byte 2048.
    bad.replace(8 * 128, 128, _record("rpelcount: 10,10"));
    ImgErrors errors2;
    EXPECT_EQ(IMGTESTloadBytes(bad + data), nullptr);
    EXPECT_TRUE(errors2.has(2201));
}
