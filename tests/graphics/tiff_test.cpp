// TIFF reader, checked against tifftopnm on files of pnmtotiff and tiffcp.
#include <gtest/gtest.h>

#include <cstring>

#include "core/os.h"
#include "tests/graphics/imgtest.h"
#include "tests/support/testenv.h"

static const std::vector<std::string> _bilevel = {
    "g4_37.tif", "g4_37s5.tif", "g4_37b.tif", "g4_9.tif", "g4_text.tif", "g4_big.tif", "none_37.tif", "none_37w.tif",
    "none_37b.tif", "none_37s4.tif", "lzw_37.tif", "pb_37.tif", "cp_none_B.tif", "cp_none_L.tif", "cp_lzw_B.tif",
    "cp_lzw_L.tif", "cp_packbits_B.tif", "cp_packbits_L.tif", "cp_g4_B.tif", "cp_g4_L.tif"};
static const std::vector<std::string> _deep = {
    "grey_61.tif", "grey_61l.tif", "grey_61p.tif", "grey_61w.tif", "grey2.tif", "grey2l.tif", "grey4.tif",
    "pal_13.tif", "pal_61.tif", "rgb_61.tif", "rgb_61s.tif", "rgb_61l.tif", "rgb_13p.tif", "cprgb_none_B.tif",
    "cprgb_lzw_B.tif", "cprgb_packbits_B.tif", "cpgrey_none_B.tif", "cpgrey_lzw_B.tif", "cpgrey_packbits_B.tif"};

TEST(TiffPeers, BilevelFilesDecodeToTheReference)
{
    if (!IMGTESTcheckPeers(_bilevel, {1, 0, 3})) GTEST_SKIP() << "TIFF fixtures were not made";
}

TEST(TiffPeers, GreyPaletteAndRgbFilesDecodeToTheReference)
{
    if (!IMGTESTcheckPeers(_deep, {1, 0, 3})) GTEST_SKIP() << "TIFF fixtures were not made";
}

// LZW strips whose rows need no padding are decoded straight into the block,
// bottom-up rows put in order afterwards: several strips, the last one short.
TEST(TiffPeers, UnpaddedLzwStripsDecodeToTheReference)
{
    const std::vector<std::string> files = {"lzw_grey64.tif", "lzw_grey64p.tif", "lzw_pal64.tif"};
    EXPECT_EQ(IMGTESTcheckPeers(files, {1, 0, 3}), (int)files.size()) << "fixtures were not made (netpbm missing)";
}

TEST(TiffPeers, BothByteOrdersGiveTheSameBlock)
{
    int tried = 0;
    for (const char *c : {"none", "lzw", "packbits", "g4"}) {
        std::string b = std::string("cp_") + c + "_B.tif", l = std::string("cp_") + c + "_L.tif";
        if (!IMGTESThave(b) || !IMGTESThave(l)) continue;
        EXPECT_EQ(IMGTESTread(IMGTESTfixture(b)).substr(0, 2), "MM");
        EXPECT_EQ(IMGTESTread(IMGTESTfixture(l)).substr(0, 2), "II");
        ImageBuffer *x = IMGTESTload(IMGTESTfixture(b)), *y = IMGTESTload(IMGTESTfixture(l));
        ASSERT_NE(x, nullptr);
        ASSERT_NE(y, nullptr);
        EXPECT_TRUE(std::string((char *)x->pixels, x->pixelBytes) == std::string((char *)y->pixels, y->pixelBytes)) << c;
        IMGfree(x);
        IMGfree(y);
        tried++;
    }
    if (!tried) GTEST_SKIP();
}

// The offset of the directory entry of `tag` in a little- or big-endian file; 0 when absent.
static size_t _entry(const std::string &f, int tag)
{
    bool little = f[0] == 'I';
    auto u16 = [&](size_t at) {
        return little ? (uint8_t)f[at] | (uint8_t)f[at + 1] << 8 : (uint8_t)f[at] << 8 | (uint8_t)f[at + 1];
    };
    auto u32 = [&](size_t at) {
        return little ? (uint32_t)u16(at) | (uint32_t)u16(at + 2) << 16 : (uint32_t)u16(at) << 16 | u16(at + 2);
    };
    size_t ifd = u32(4);
    int n = u16(ifd);
    for (int i = 0; i < n; i++)
        if (u16(ifd + 2 + 12 * i) == tag) return ifd + 2 + 12 * i;
    return 0;
}

// The file with the entry of `tag` renamed to a tag the reader does not know.
static std::string _without(std::string f, int tag)
{
    size_t at = _entry(f, tag);
    if (at) f[at] = f[at + 1] = (char)0xEE;
    return f;
}

TEST(TiffTags, PaletteDropsTheLowBytes)
{
    if (!IMGTESThave("pal_13.tif")) GTEST_SKIP();
    std::string f = IMGTESTread(IMGTESTfixture("pal_13.tif"));
    size_t at = _entry(f, 320);
    ASSERT_NE(at, 0u);
    bool little = f[0] == 'I';
    const uint8_t *v = (const uint8_t *)f.data() + at + 8;
    size_t map = little ? v[0] | v[1] << 8 | v[2] << 16 | (size_t)v[3] << 24
                        : (size_t)v[0] << 24 | v[1] << 16 | v[2] << 8 | v[3];
    // The red of entry 0 becomes 0x12FF.
    f[map + (little ? 1 : 0)] = 0x12;
    f[map + (little ? 0 : 1)] = (char)0xFF;
    ImageBuffer *image = IMGTESTloadBytes(f);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->photometric, 3);
    EXPECT_EQ(image->colorMap[0].red, 0x12);
    EXPECT_EQ(image->colorMap[0].used, 1);
    IMGfree(image);
}

TEST(TiffTags, MissingTagsTakeTheirDefaults)
{
    struct {
        const char *file;
        int tag;
    } cases[] = {
        {"cp_none_L.tif", 279}, // several uncompressed strips without byte counts
        {"none_37.tif", 278},   // no RowsPerStrip: one strip
        {"cp_none_B.tif", 279},
        {"cp_none_L.tif", 278}, // 4 strips of 6 rows for 23: the rows are shared out
        {"cp_lzw_B.tif", 278},
    };
    int tried = 0;
    for (auto &c : cases) {
        if (!IMGTESThave(c.file)) continue;
        std::string f = IMGTESTread(IMGTESTfixture(c.file));
        ASSERT_NE(_entry(f, c.tag), 0u) << c.file;
        ImgErrors errors;
        ImageBuffer *image = IMGTESTloadBytes(_without(f, c.tag));
        ASSERT_NE(image, nullptr) << c.file;
        EXPECT_TRUE(IMGTESTtoPpm(image) == IMGTESTread(IMGTESTfixture(std::string(c.file) + ".ref.ppm"))) << c.file;
        IMGfree(image);
        tried++;
    }
    if (!tried) GTEST_SKIP();
}

TEST(TiffTags, RefusedAndDamagedFiles)
{
    if (!IMGTESThave("cp_lzw_L.tif") || !IMGTESThave("g3_37.tif")) GTEST_SKIP();
    std::string f = IMGTESTread(IMGTESTfixture("cp_lzw_L.tif"));
    auto patch32 = [](std::string s, size_t at, uint32_t v) {
        memcpy(&s[at], &v, 4); // the file is little-endian, as the host
        return s;
    };
    size_t offsets = _entry(f, 273), counts = _entry(f, 279);
    struct {
        const char *what;
        std::string bytes;
    } refused[] = {
        {"no StripOffsets", _without(f, 273)},
        {"no ImageWidth", _without(f, 256)},
        {"directory past the end", patch32(f, 4, 0x7FFFFFF0)},
        {"entry count past the end", f},
        {"strip offset array past the end", patch32(f, offsets + 8, (uint32_t)f.size() - 4)},
        {"huge strip count", patch32(f, offsets + 4, 0x40000000)},
        {"Group 3", IMGTESTread(IMGTESTfixture("g3_37.tif"))},
    };
    {
        // ImageWidth is the first entry: the count stands just before it.
        size_t ifd = _entry(f, 256) - 2;
        refused[3].bytes[ifd] = refused[3].bytes[ifd + 1] = (char)0xFF;
    }
    for (auto &c : refused) {
        ImgErrors errors;
        EXPECT_EQ(IMGTESTloadBytes(c.bytes), nullptr) << c.what;
        EXPECT_FALSE(errors.numbers.empty() && errors.texts.empty()) << c.what;
    }
    {
        ImgErrors errors;
        EXPECT_EQ(IMGTESTloadBytes(IMGTESTread(IMGTESTfixture("g3_37.tif"))), nullptr);
        EXPECT_TRUE(errors.hasText("Group 3 compression not yet supported"));
    }
    // Strip byte counts past the end of the file, and strips cut short, read
    // what is there.
    struct {
        const char *what;
        std::string bytes;
    } damaged[] = {
        {"byte counts past the end", patch32(f, counts + 8, (uint32_t)f.size() - 8)},
        {"file cut short", f.substr(0, f.size() * 2 / 3)},
    };
    for (auto &c : damaged) {
        ImgErrors errors;
        ImageBuffer *image = IMGTESTloadBytes(c.bytes);
        IMGfree(image);
    }
}

TEST(TiffTags, PaletteWithoutColorMapIsReported)
{
    if (!IMGTESThave("pal_61.tif")) GTEST_SKIP();
    ImgErrors errors;
    ImageBuffer *image = IMGTESTloadBytes(_without(IMGTESTread(IMGTESTfixture("pal_61.tif")), 320));
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(errors.hasText("color table not read"));
    IMGfree(image);
}

TEST(TiffTags, ModifiedHuffmanRowsAreNotRead)
{
    if (!IMGTESThave("none_37.tif")) GTEST_SKIP();
    std::string f = IMGTESTread(IMGTESTfixture("none_37.tif"));
    size_t at = _entry(f, 259);
    ASSERT_NE(at, 0u);
    bool little = f[0] == 'I';
    f[at + 8] = little ? 2 : 0;
    f[at + 9] = little ? 0 : 2;
    ImgErrors errors;
    ImageBuffer *image = IMGTESTloadBytes(f);
    ASSERT_NE(image, nullptr);
    for (int64_t i = 0; i < image->pixelBytes; i++) ASSERT_EQ(image->pixels[i], 0) << i;
    IMGfree(image);
}

TEST(TiffTags, TagListIsRebuiltAfterTheExitCleanUp)
{
    if (!IMGTESThave("grey_61.tif")) GTEST_SKIP();
    for (int i = 0; i < 3; i++) {
        int32_t before = OSblockCount();
        ImageBuffer *image = IMGTESTload(IMGTESTfixture("grey_61.tif"));
        ASSERT_NE(image, nullptr);
        IMGfree(image);
        EXPECT_EQ(OSblockCount(), before);
        OSrunAtExit();
    }
}

// LZW strips of 8-bit samples stored as horizontal differences, as pnmtotiff
// -predictor=2, tiffcp -c lzw:2 and ImageMagick's true-colour LZW write them:
// grey, palette and RGB, several strips, both byte orders.
TEST(TiffPeers, DifferencedLzwFilesDecodeToTheReference)
{
    const std::vector<std::string> files = {"pred_grey.tif", "pred_pal.tif", "pred_rgb.tif", "cp_lzw2_grey.tif",
                                            "cp_lzw2_rgb_B.tif", "cp_lzw2_rgb_L.tif", "magick_lzw.tif"};
    for (const std::string &name : files) {
        ASSERT_TRUE(IMGTESThave(name)) << name << " was not made (netpbm, libtiff or ImageMagick missing)";
        // The file really is differenced, else the test would show nothing.
        std::string f = IMGTESTread(IMGTESTfixture(name));
        size_t at = _entry(f, 317);
        ASSERT_NE(at, 0u) << name;
        EXPECT_EQ(f[at + 8] + f[at + 9], 2) << name;
    }
    EXPECT_EQ(IMGTESTcheckPeers(files, {1, 0, 3}), (int)files.size());
}

// Files whose data this reader would show wrong are refused, each naming the
// field and value it does not take, and not reported as damaged.
TEST(TiffRefusals, KindsNotReadAreRefusedWithTheirReason)
{
    for (const char *name : {"zip_37.tif", "zip_rgb.tif", "fill2_37.tif", "fill2_grey.tif", "tiled_grey.tif",
                             "planar_rgb.tif", "pred_grey.tif", "lzw_37.tif"})
        ASSERT_TRUE(IMGTESThave(name)) << name << " was not made (libtiff tools missing)";
    auto patched = [](const char *name, int tag, uint16_t value) {
        std::string f = IMGTESTread(IMGTESTfixture(name));
        size_t at = _entry(f, tag);
        bool little = f[0] == 'I';
        f[at + 8] = (char)(little ? value & 255 : value >> 8);
        f[at + 9] = (char)(little ? value >> 8 : value & 255);
        return f;
    };
    struct {
        const char *what;
        std::string bytes;
        const char *reason; // field and value as the report names them
    } cases[] = {
        {"Deflate", IMGTESTread(IMGTESTfixture("zip_37.tif")), "Compression 8"},
        {"Deflate RGB", IMGTESTread(IMGTESTfixture("zip_rgb.tif")), "Compression 8"},
        {"old Deflate code", patched("zip_37.tif", 259, 32946), "Compression 32946"},
        {"JPEG", patched("lzw_37.tif", 259, 7), "Compression 7"},
        {"bits in the other order", IMGTESTread(IMGTESTfixture("fill2_37.tif")), "FillOrder 2"},
        {"bits in the other order, LZW", IMGTESTread(IMGTESTfixture("fill2_grey.tif")), "FillOrder 2"},
        {"tiles", IMGTESTread(IMGTESTfixture("tiled_grey.tif")), "TileWidth 16"},
        {"separate planes", IMGTESTread(IMGTESTfixture("planar_rgb.tif")), "PlanarConfiguration 2"},
        {"floating-point predictor", patched("pred_grey.tif", 317, 3), "Predictor 3"},
        {"16-bit samples", patched("pred_grey.tif", 258, 16), "BitsPerSample 16"},
        {"CMYK", patched("pred_grey.tif", 262, 5), "PhotometricInterpretation 5"},
    };
    for (auto &c : cases) IMGTESTexpectUnsupported(c.bytes, std::string("TIFF image uses ") + c.reason, c.what);
}

// The stream's bytes handed over in memory give the same image as the stream
// alone, whole and cut short, in every row mode.
TEST(TiffMemory, BytesInMemoryGiveTheSameImageAsTheStream)
{
    std::vector<std::string> files = _bilevel;
    files.insert(files.end(), _deep.begin(), _deep.end());
    for (const char *f : {"lzw_grey64.tif", "lzw_grey64p.tif", "lzw_pal64.tif"}) files.push_back(f);
    IMGTESTexpectSameInMemory(files);
}

// The pixel block of an uncompressed, LZW or PackBits file comes uncleared
// from the allocator (the sanitizer build fills new blocks with 0xA5): row
// padding and the rows after a cut are cleared by the reader.
TEST(TiffMemory, BytesNoStripGivesAreCleared)
{
    struct {
        const char *name;
        bool cut; // the last strip's byte count halved: the rows after it are missing
    } cases[] = {{"grey_61.tif", false}, {"cpgrey_none_B.tif", false}, {"cpgrey_lzw_B.tif", false},
                 {"cpgrey_packbits_B.tif", false}, {"rgb_61.tif", false}, {"cprgb_none_B.tif", false},
                 {"grey2.tif", true}, {"grey4.tif", true}, {"lzw_pal64.tif", true}, {"none_37.tif", true},
                 {"cp_lzw_B.tif", true}, {"cp_packbits_B.tif", true}, {"cp_none_B.tif", true}};
    for (auto &c : cases) {
        if (!IMGTESThave(c.name)) continue;
        std::string whole = IMGTESTread(IMGTESTfixture(c.name));
        std::string what = std::string(c.name) + (c.cut ? " cut" : "");
        ImgErrors quiet;
        if (c.cut) {
            bool little = whole[0] == 'I';
            auto get = [&](size_t at, int n) {
                uint32_t v = 0;
                for (int i = 0; i < n; i++) v |= (uint32_t)(uint8_t)whole[at + (little ? i : n - 1 - i)] << 8 * i;
                return v;
            };
            auto put = [&](size_t at, int n, uint32_t v) {
                for (int i = 0; i < n; i++) whole[at + (little ? i : n - 1 - i)] = (char)(v >> 8 * i);
            };
            size_t e = _entry(whole, 279);
            ASSERT_NE(e, 0u) << what;
            int size = get(e + 2, 2) == 3 ? 2 : 4;
            uint32_t count = get(e + 4, 4);
            size_t last = count * size <= 4 ? e + 8 + (count - 1) * size : get(e + 8, 4) + (count - 1) * size;
            put(last, size, get(last, size) / 2);
        }
        ImageBuffer *image = IMGTESTloadBytes(whole, 1);
        ASSERT_NE(image, nullptr) << what;
        int64_t rowBytes = ((int64_t)image->width * (image->depth == 2 ? 4 : image->depth) + 7) / 8;
        int64_t padded = (rowBytes + 3) / 4 * 4;
        ASSERT_EQ(padded * image->height, image->pixelBytes) << what;
        if (!c.cut) EXPECT_LT(rowBytes, padded) << what << ": no padding to check";
        int64_t dirty = 0, stale = 0;
        for (int64_t y = 0; y < image->height; y++) {
            const uint8_t *row = image->pixels + y * padded;
            for (int64_t i = rowBytes; i < padded; i++) dirty += row[i] != 0;
        }
        // Bottom-up, the picture's last row is the block's first; uncleared
        // it would hold the fill byte, or its inverse in a WhiteIsZero file.
        for (int64_t i = 0; c.cut && i < rowBytes; i++) stale += image->pixels[i] == 0xA5 || image->pixels[i] == 0x5A;
        EXPECT_EQ(dirty, 0) << what;
        EXPECT_EQ(stale, 0) << what << ": the missing last row holds uncleared bytes";
        IMGfree(image);
    }
}
