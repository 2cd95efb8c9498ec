// The context's bitmap cache and BMP pictures under Wine: read once and
// served after the file is gone, files of one name in two folders kept
// apart, and hostile BMP files refused or read correctly, never a crash.
#include "winframe/pgcache.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/err.h"
#include "core/os.h"
#include "graphics/img.h"
#include "tests/support/testenv.h"
#include "tests/winframe/drawtest.h"
#include "winframe/pg.h"

namespace {

class PgcacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ERRsetCallback(nullptr, nullptr, 0); // the readers report what they refuse
        ERRsetLog(nullptr, nullptr);
        g = new Pg("svnixcachetest", "SvnixCacheTest", nullptr, nullptr, "", 0, 0);
    }
    void TearDown() override { delete g; }
    Pg *g = nullptr;
};

// The picture's pixels as COLORREFs, top row first.
std::vector<COLORREF> _pixels(const Ppicture *p)
{
    DrawDib dib(p->width, p->height, RGB(1, 2, 3));
    HDC mem = CreateCompatibleDC(dib.dc);
    HGDIOBJ old = SelectObject(mem, (HBITMAP)p->bitmap);
    BitBlt(dib.dc, 0, 0, p->width, p->height, mem, 0, 0, SRCCOPY);
    SelectObject(mem, old);
    DeleteDC(mem);
    std::vector<COLORREF> px;
    for (int y = 0; y < p->height; y++)
        for (int x = 0; x < p->width; x++) px.push_back(dib.at(x, y));
    return px;
}

std::vector<COLORREF> _ref(const std::string &name, int *w, int *h)
{
    std::string ref;
    std::vector<COLORREF> px;
    if (!DRAWTESTreadPpm(DRAWTESTfixture(name + ".ref.ppm"), w, h, &ref)) return px;
    for (int y = 0; y < *h; y++)
        for (int x = 0; x < *w; x++) px.push_back(DRAWTESTppmAt(ref, *w, x, y));
    return px;
}

Ppicture *_readBytes(const std::string &bytes)
{
    std::string path = TESTjoin(TESTscratchDir("pgcache-bytes"), "f.bmp");
    if (!TESTwriteFile(path, bytes)) return nullptr;
    FILE *f = OSfopen(path.c_str(), "rb");
    if (!f) return nullptr;
    Ppicture *p = PGCACHEreadBitmapFile(f);
    OSfclose(f);
    return p;
}

void _put32(std::string &s, size_t at, uint32_t v) { memcpy(&s[at], &v, 4); }
void _put16(std::string &s, size_t at, uint16_t v) { memcpy(&s[at], &v, 2); }

// A BMP file: headers, `colors` table entries (entry i = red i, green 255 - i,
// blue 7) and the pixel bytes.
std::string _bmp(int32_t w, int32_t h, int bits, uint32_t clrUsed, uint32_t sizeImage, int colors,
                 const std::string &pixels)
{
    std::string s(54, '\0');
    s[0] = 'B';
    s[1] = 'M';
    uint32_t offset = 54 + 4 * (uint32_t)colors;
    _put32(s, 2, offset + (uint32_t)pixels.size());
    _put32(s, 10, offset);
    _put32(s, 14, 40);
    _put32(s, 18, (uint32_t)w);
    _put32(s, 22, (uint32_t)h);
    _put16(s, 26, 1);
    _put16(s, 28, (uint16_t)bits);
    _put32(s, 34, sizeImage);
    _put32(s, 46, clrUsed);
    for (int i = 0; i < colors; i++) {
        s += (char)7;
        s += (char)(255 - i % 256);
        s += (char)(i % 256);
        s += '\0';
    }
    return s + pixels;
}

TEST_F(PgcacheTest, BitmapsAreReadOnceAndKeyedByPath)
{
    std::string dir = TESTscratchDir("pgcache-data");
    ASSERT_EQ(OSmakeDirs(TESTjoin(dir, "BITMAPS").c_str()), 0);
    ASSERT_EQ(OSmakeDirs(TESTjoin(dir, "ICONS").c_str()), 0);
    std::string bitmaps = TESTjoin(TESTjoin(dir, "BITMAPS"), "X.BMP"), icons = TESTjoin(TESTjoin(dir, "ICONS"), "X.BMP");
    ASSERT_TRUE(TESTwriteFile(bitmaps, TESTreadFile(DRAWTESTfixture("data\\BITMAPS\\X.BMP"))));
    ASSERT_TRUE(TESTwriteFile(icons, TESTreadFile(DRAWTESTfixture("data\\ICONS\\X.BMP"))));
    g->setDataDir(dir.c_str());

    Ppicture *byName = nullptr, *fromIcons = nullptr, *again = nullptr;
    ASSERT_TRUE(PGCACHEgetBitmap(g, "X", nullptr, &byName));
    EXPECT_EQ(byName->width, 37);
    EXPECT_EQ(byName->colors, 2);
    ASSERT_TRUE(PGCACHEgetBitmap(g, "X", icons.c_str(), &fromIcons));
    EXPECT_EQ(fromIcons->width, 43); // not the BITMAPS picture of the same name
    EXPECT_EQ(fromIcons->colors, 0);
    ASSERT_EQ(OSremove(bitmaps.c_str()), 0);
    ASSERT_TRUE(PGCACHEgetBitmap(g, "X", nullptr, &again));
    EXPECT_EQ(again, byName); // served after the file is gone
    int w, h;
    std::vector<COLORREF> ref = _ref("ging43.bmp", &w, &h);
    EXPECT_TRUE(_pixels(fromIcons) == ref);

    EXPECT_FALSE(PGCACHEgetBitmap(g, "Y", nullptr, nullptr));
    EXPECT_FALSE(PGCACHEgetBitmap(g, "..\\ICONS\\X", nullptr, nullptr));
    // A file of another format is no bitmap picture.
    std::string pnm = TESTjoin(TESTjoin(dir, "BITMAPS"), "P.BMP");
    ASSERT_TRUE(TESTwriteFile(pnm, TESTreadFile(DRAWTESTfixture("ging43.ppm"))));
    EXPECT_FALSE(PGCACHEgetBitmap(g, "P", nullptr, nullptr));

    // Named data and texts on the context.
    ASSERT_TRUE(PGCACHEputNamedData(g, "SGML_LOC", "abcde", 5));
    void *data = nullptr;
    uint32_t length = 0;
    ASSERT_TRUE(PGCACHEgetNamedData(g, "SGML_LOC", &data, &length));
    EXPECT_EQ(length, 5u);
    OSfree(data);
    PGCACHEremoveNamedData(g, "SGML_LOC");
    EXPECT_FALSE(PGCACHEgetNamedData(g, "SGML_LOC", &data, &length));
    EXPECT_EQ(PGCACHElookupText(g, 3301, true), PGCACHElookupText(g, 3301, true));
}

TEST_F(PgcacheTest, ColourCountsAndPixelsOfPictures)
{
    struct Case {
        const char *name;
        int32_t colors;
    } cases[] = {{"mono37.bmp", 2}, {"mad29.bmp", 16}, {"ramp61.bmp", 256}, {"ging43.bmp", 0}};
    for (const Case &c : cases) {
        Ppicture *p = _readBytes(TESTreadFile(DRAWTESTfixture(c.name)));
        ASSERT_TRUE(p) << c.name;
        EXPECT_EQ(p->colors, c.colors) << c.name;
        int w, h;
        std::vector<COLORREF> ref = _ref(c.name, &w, &h);
        EXPECT_EQ(p->width, w);
        EXPECT_EQ(p->height, h);
        EXPECT_TRUE(_pixels(p) == ref) << c.name;
        PGCACHEfreePicture(p);
    }
}

TEST_F(PgcacheTest, HostileFilesAreRefusedOrReadCorrectly)
{
    // Large dimensions with a small stated image size and a short file.
    EXPECT_EQ(_readBytes(_bmp(20000, 20000, 24, 0, 10, 0, std::string(100, 'x'))), nullptr);
    EXPECT_EQ(_readBytes(_bmp(64, 64, 8, 0, 16, 256, std::string(16, 'x'))), nullptr);
    // biClrUsed 1000: a table of 1000 entries in the file, 256 of them kept.
    {
        std::string pixels = std::string("\x00\x01\x02\x03", 4) + std::string("\x03\x02\x01\x00", 4);
        Ppicture *p = _readBytes(_bmp(4, 2, 8, 1000, 0, 1000, pixels));
        ASSERT_TRUE(p);
        EXPECT_EQ(p->colors, 256);
        std::vector<COLORREF> px = _pixels(p);
        // Bottom row first in the file: the top row is 3 2 1 0.
        EXPECT_EQ(px[0], RGB(3, 252, 7));
        EXPECT_EQ(px[3], RGB(0, 255, 7));
        EXPECT_EQ(px[4], RGB(0, 255, 7));
        PGCACHEfreePicture(p);
    }
    // 32 bits a pixel.
    {
        std::string pixels;
        const uint8_t bgrx[6][4] = {{1, 2, 3, 0}, {4, 5, 6, 0}, {7, 8, 9, 0}, {10, 11, 12, 0}, {13, 14, 15, 0}, {16, 17, 18, 0}};
        for (auto &q : bgrx) pixels.append((const char *)q, 4);
        Ppicture *p = _readBytes(_bmp(3, 2, 32, 0, 0, 0, pixels));
        ASSERT_TRUE(p);
        std::vector<COLORREF> px = _pixels(p);
        EXPECT_EQ(px[0], RGB(12, 11, 10)); // the top row is the file's second row
        EXPECT_EQ(px[5], RGB(9, 8, 7));
        PGCACHEfreePicture(p);
    }
    // A negative height: rows top first.
    {
        std::string s = TESTreadFile(DRAWTESTfixture("ging43.bmp"));
        ASSERT_GT(s.size(), 54u);
        uint32_t offset;
        memcpy(&offset, &s[10], 4);
        int32_t h;
        memcpy(&h, &s[22], 4);
        size_t row = (43 * 3 + 3) & ~3u;
        std::string flipped = s.substr(0, offset);
        for (int32_t y = h - 1; y >= 0; y--) flipped += s.substr(offset + (size_t)y * row, row);
        _put32(flipped, 22, (uint32_t)-h);
        Ppicture *p = _readBytes(flipped);
        ASSERT_TRUE(p);
        int w, rh;
        EXPECT_TRUE(_pixels(p) == _ref("ging43.bmp", &w, &rh));
        PGCACHEfreePicture(p);
    }
    // ImageMagick's own writer (a version 5 header, 124 bytes): the reader
    // takes only the 40-byte header, so the file is refused with a numbered
    // error and no picture.
    {
        static std::vector<int> numbers;
        numbers.clear();
        ERRsetCallback(nullptr, [](intptr_t, const char *, const char *, int n) { numbers.push_back(n); }, 0);
        std::string bytes = TESTreadFile(DRAWTESTfixture("v5.bmp"));
        ASSERT_GT(bytes.size(), 18u) << "the fixture is missing";
        uint32_t header;
        memcpy(&header, &bytes[14], 4);
        ASSERT_EQ(124u, header) << "the fixture has no version 5 header";
        Ppicture *p = _readBytes(bytes);
        ERRsetCallback(nullptr, nullptr, 0);
        EXPECT_EQ(nullptr, p);
        ASSERT_EQ(1u, numbers.size()) << "the refusal was not reported once";
        EXPECT_GT(numbers[0], 0);
        PGCACHEfreePicture(p);
    }
    // The seeds of the BMP reader's fuzz target, and each cut short.
    for (const char *seed : {"mad13.bmp", "pbm37.bmp"}) {
        std::string s = TESTreadFile(TESTsourcePath(std::string("tests/graphics/data/bmp/") + seed));
        ASSERT_FALSE(s.empty()) << seed;
        Ppicture *whole = _readBytes(s);
        EXPECT_TRUE(whole) << seed;
        PGCACHEfreePicture(whole);
        for (size_t cut : {s.size() / 2, (size_t)60, (size_t)20}) {
            Ppicture *p = _readBytes(s.substr(0, cut));
            EXPECT_EQ(p, nullptr) << seed << " cut to " << cut;
            PGCACHEfreePicture(p);
        }
    }
}

} // namespace
