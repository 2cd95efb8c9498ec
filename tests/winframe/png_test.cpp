// The test pictures' PNG writer, read back by ImageMagick.
#include "tests/support/png.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/testenv.h"

namespace {

// Returns the command's output. On a non-zero exit code the code is put in front, so a failed
// comparison shows what the tool said; -1 gives an empty text, which matches no expected result.
std::string run(const std::string &command)
{
    int rc = 0;
    std::string out = TESTcommandOutput(command, &rc);
    if (rc == -1) return std::string();
    if (rc != 0) out = "exit " + std::to_string(rc) + ": " + out;
    return out;
}

TEST(Png, ImageMagickReadsThePixels)
{
    // Wider than one stored block holds (3 * 300 * 100 > 65,535 bytes).
    const int w = 300, h = 100;
    std::vector<uint32_t> px((size_t)w * h);
    // Red is x modulo 256, green is twice y and blue is 0x40, so pixel (10,20) reads back as 10,
    // 40, 64.
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) px[(size_t)y * w + x] = ((uint32_t)x << 16) % 0x1000000 | (uint32_t)(y * 2) << 8 | 0x40;
    // Two opposite corners get colours of their own, so a picture written upside down or mirrored
    // is noticed.
    px[0] = 0xFF0000;
    px[(size_t)(h - 1) * w + (w - 1)] = 0x0000FF;
    std::string path = TESTjoin(TESTscratchDir("png"), "t.png");
    ASSERT_TRUE(TESTwritePng(path, w, h, px.data()));
    EXPECT_EQ("300x100\n", run("identify -format '%wx%h\\n' '" + path + "' 2>&1"));
    std::string corner = run("convert '" + path + "' -format '%[pixel:p{0,0}] %[pixel:p{299,99}] %[pixel:p{10,20}]' info: 2>&1");
    EXPECT_EQ("srgb(255,0,0) srgb(0,0,255) srgb(10,40,64)", corner);
}

TEST(Png, RefusesEmptyPictures)
{
    uint32_t p = 0;
    std::string path = TESTjoin(TESTscratchDir("png0"), "e.png");
    EXPECT_FALSE(TESTwritePng(path, 0, 5, &p));
    EXPECT_FALSE(TESTwritePng(path, 5, 5, nullptr));
}

} // namespace
