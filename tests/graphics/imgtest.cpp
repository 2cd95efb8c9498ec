// Helpers of the graphics tests.
#include "tests/graphics/imgtest.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/err.h"
#include "core/os.h"
#include "tests/support/testenv.h"

std::string IMGTESTfixture(const std::string &name)
{
    std::string p = std::string(IMG_FIXTURE_DIR) + "/" + name;
#ifdef _WIN32
    // The slashes are converted first because the root test below looks for a backslash. A rooted
    // path then gets a drive: /a/b.gif becomes Z:\a\b.gif.
    for (char &c : p)
        if (c == '/') c = '\\';
    if (!p.empty() && p[0] == '\\') p = "Z:" + p;
#endif
    return p;
}

// A missing fixture fails the running test instead of passing unnoticed, while the false result
// lets the caller go on to its next file.
bool IMGTESThave(const std::string &name)
{
    if (OSfileType(IMGTESTfixture(name).c_str()) == 1) return true;
    ADD_FAILURE() << "fixture " << name << " was not made (scripts/setup installs its peer tool)";
    return false;
}

// The stream is closed before the image is returned, so the image has to stand without it. Null
// means that the open failed or the reader refused the file; otherwise the caller frees the image
// with IMGfree.
ImageBuffer *IMGTESTload(const std::string &path, int rowMode)
{
    FILE *f = OSfopen(path.c_str(), "rb");
    if (!f) return nullptr;
    ImageBuffer *image = IMGread(f, rowMode);
    OSfclose(f);
    return image;
}

// Goes through a real file because IMGread takes a stream. Null can also mean that the file could
// not be written.
ImageBuffer *IMGTESTloadBytes(const std::string &bytes, int rowMode)
{
    std::string dir = TESTscratchDir("imgbytes");
    std::string path = TESTjoin(dir, "image.bin");
    if (!TESTwriteFile(path, bytes)) return nullptr;
    return IMGTESTload(path, rowMode);
}

std::string IMGTESTread(const std::string &path)
{
    return TESTreadFile(path);
}

// Turns an image into a binary PPM, top row first, so that results from different row modes can be
// compared with one reference. A BMP takes its bit count and colours from displayDib, which must
// be set; other formats use depth and colorMap.
std::string IMGTESTtoPpm(const ImageBuffer *image)
{
    if (!image) return "";
    int64_t w = image->width, h = image->height;
    int bits = image->depth;
    const ImgDib *dib = image->displayDib;
    bool bmp = image->format == IMG_BMP;
    if (bmp) bits = dib->info.bitCount;
    int64_t rowBytes = (w * bits + 7) / 8;
    int64_t unit = image->rowAlignBits / 8;
    // Rounds the row up to whole padding units: 9 pixels at 1 bit are 2 bytes, and with 32-bit
    // padding (2 + 3) / 4 * 4 gives 4.
    int64_t padded = (rowBytes + unit - 1) / unit * unit;
    std::string out = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    for (int64_t y = 0; y < h; y++) {
        // Mode 1 stores rows bottom-up, so with h = 2 the top row is stored row 1.
        const uint8_t *row = image->pixels + (image->rowMode == 1 ? h - 1 - y : y) * padded;
        for (int64_t x = 0; x < w; x++) {
            uint8_t r, g, b;
            if (bits >= 24) {
                // Pixels are stored blue, green, red; at 32 bits the step of 4 passes over the
                // fourth byte.
                const uint8_t *p = row + x * (bits / 8);
                b = p[0], g = p[1], r = p[2];
            } else {
                int index;
                // The leftmost pixel sits in the highest bits. At 2 bits, x = 5 reads byte 1
                // shifted right by 4.
                if (bits == 8) index = row[x];
                else if (bits == 4) index = (row[x / 2] >> (x % 2 ? 0 : 4)) & 15;
                else if (bits == 2) index = (row[x / 4] >> (6 - 2 * (x % 4))) & 3;
                else index = (row[x / 8] >> (7 - x % 8)) & 1;
                if (bmp) {
                    r = dib->colors[index].red, g = dib->colors[index].green, b = dib->colors[index].blue;
                } else if (image->colorMap && index < image->colorCapacity) {
                    r = image->colorMap[index].red, g = image->colorMap[index].green, b = image->colorMap[index].blue;
                } else {
                    // Without a map, or with an index beyond its capacity, the pixel is black and
                    // nothing outside the array is read.
                    r = g = b = 0;
                }
            }
            out += (char)r;
            out += (char)g;
            out += (char)b;
        }
    }
    return out;
}

// The recorder that receives reports, or null. There is one slot, so recorders must not overlap: a
// second takes over, and its end leaves none installed.
static ImgErrors *_current;

static void _IMGTESTrecord(intptr_t, const char *, const char *text, int number)
{
    if (!_current) return;
    _current->numbers.push_back(number);
    // A null text is stored as an empty string, which keeps texts and numbers in step.
    _current->texts.push_back(text ? text : "");
}

ImgErrors::ImgErrors()
{
    // Set before the callback is installed, so the first report already has a place to go; the
    // destructor undoes both in reverse order.
    _current = this;
    ERRsetCallback(nullptr, _IMGTESTrecord, 0);
}

ImgErrors::~ImgErrors()
{
    ERRsetCallback(nullptr, nullptr, 0);
    _current = nullptr;
}

bool ImgErrors::has(int number) const
{
    for (int n : numbers)
        if (n == number) return true;
    return false;
}

bool ImgErrors::hasText(const std::string &part) const
{
    for (auto &t : texts)
        if (t.find(part) != std::string::npos) return true;
    return false;
}


// Compares each fixture, in each row mode, with its .ref.ppm file and expects no reports. The
// result counts the fixtures that were found, including those whose comparison failed, so a caller
// can tell that something was really tested.
int IMGTESTcheckPeers(const std::vector<std::string> &names, const std::vector<int> &modes)
{
    int tried = 0;
    for (const std::string &name : names) {
        if (!IMGTESThave(name)) continue;
        std::string ref = IMGTESTread(IMGTESTfixture(name + ".ref.ppm"));
        EXPECT_FALSE(ref.empty()) << name;
        for (int mode : modes) {
            ImgErrors errors;
            ImageBuffer *image = IMGTESTload(IMGTESTfixture(name), mode);
            EXPECT_NE(image, nullptr) << name;
            if (!image) continue;
            // Comparing inside EXPECT_TRUE makes a mismatch print the name and mode, not two whole
            // images.
            EXPECT_TRUE(IMGTESTtoPpm(image) == ref) << name << " in row mode " << mode;
            EXPECT_TRUE(errors.numbers.empty()) << name;
            IMGfree(image);
        }
        tried++;
    }
    return tried;
}

// Expects a null image and exactly one report, the unsupported one, whose text contains the
// reason. The errors file is set for the length of the check and unset afterwards.
void IMGTESTexpectUnsupported(const std::string &bytes, const std::string &reason, const std::string &what)
{
    ERRsetErrorsFile(TESTsourcePath("sample/data/config/C/ERRORS.TXT").c_str());
    {
        ImgErrors errors;
        ImageBuffer *image = IMGTESTloadBytes(bytes);
        EXPECT_EQ(image, nullptr) << what;
        IMGfree(image);
        EXPECT_EQ(errors.numbers, std::vector<int>{IMG_ERR_UNSUPPORTED}) << what;
        EXPECT_TRUE(errors.hasText(reason)) << what << ": " << (errors.texts.empty() ? "" : errors.texts[0]);
    }
    ERRsetErrorsFile(nullptr);
}

// Reads the same bytes through a stream, from memory and through IMGreadFile, and expects equal
// results. The cuts at two thirds and one third check that truncated files are refused or decoded
// alike; modes 1, 0 and 3 cover 32-, 8- and 16-bit padding.
void IMGTESTexpectSameInMemory(const std::vector<std::string> &files)
{
    for (const std::string &name : files) {
        if (!IMGTESThave(name)) continue;
        std::string whole = IMGTESTread(IMGTESTfixture(name));
        for (size_t cut : {whole.size(), whole.size() * 2 / 3, whole.size() / 3}) {
            std::string bytes = whole.substr(0, cut);
            std::string path = TESTjoin(TESTscratchDir("imgmem"), "image.bin");
            ASSERT_TRUE(TESTwriteFile(path, bytes));
            for (int mode : {1, 0, 3}) {
                // Takes in the reports that cut files may cause; they are not compared.
                ImgErrors quiet;
                ImageBuffer *streamed = IMGTESTload(path, mode);
                FILE *f = OSfopen(path.c_str(), "rb");
                ASSERT_NE(f, nullptr);
                ImageBuffer *inMemory = IMGreadMapped(f, (const uint8_t *)bytes.data(), (int64_t)bytes.size(), mode);
                OSfclose(f);
                // A newly opened stream starts at offset 0, whatever the previous read did.
                f = OSfopen(path.c_str(), "rb");
                ASSERT_NE(f, nullptr);
                ImageBuffer *ofFile = IMGreadFile(f, mode);
                OSfclose(f);
                for (ImageBuffer *mapped : {inMemory, ofFile}) {
                    std::string what = name + " cut at " + std::to_string(cut) + " mode " + std::to_string(mode) +
                                       (mapped == ofFile ? " (file mapped)" : " (bytes in memory)");
                    ASSERT_EQ(streamed == nullptr, mapped == nullptr) << what;
                    if (streamed) {
                        // Must stop on a mismatch, since the memcmp below reads this many bytes
                        // from both blocks.
                        ASSERT_EQ(streamed->pixelBytes, mapped->pixelBytes) << what;
                        EXPECT_EQ(memcmp(streamed->pixels, mapped->pixels, (size_t)streamed->pixelBytes), 0) << what;
                        EXPECT_EQ(streamed->colorsUsed, mapped->colorsUsed) << what;
                        if (streamed->colorMap)
                            EXPECT_EQ(memcmp(streamed->colorMap, mapped->colorMap,
                                             (size_t)streamed->colorCapacity * sizeof(ColorEntry)),
                                      0)
                                << what;
                        // A finished image must not keep a pointer to the file's bytes, which do
                        // not live as long as it may.
                        EXPECT_EQ(mapped->fileBytes, nullptr) << what;
                    }
                    IMGfree(mapped);
                }
                IMGfree(streamed);
            }
        }
    }
}
