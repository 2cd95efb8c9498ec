// The context caches: numbered texts, named records (also far above 64 KB)
// and the picture cache keyed by the path read, over a fake picture reader.
#include "winframe/pcache.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/err.h"
#include "core/os.h"
#include "tests/support/testenv.h"

namespace {

int _reads = 0, _frees = 0;

// A "picture" whose width is the file's size and whose bitmap holds its first
// byte; files beginning with '!' are refused.
Ppicture *_readFake(FILE *f)
{
    _reads++;
    std::string bytes;
    int c;
    while ((c = fgetc(f)) != EOF) bytes += (char)c;
    if (bytes.empty() || bytes[0] == '!') return nullptr;
    Ppicture *p = (Ppicture *)OScalloc(sizeof(Ppicture));
    p->kind = PPICTURE_BITMAP;
    p->width = (int32_t)bytes.size();
    p->bitmap = (void *)(intptr_t)bytes[0];
    return p;
}

void _freeFake(Ppicture *p)
{
    _frees++;
    OSfree(p);
}

class PcacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ERRsetCallback(nullptr, nullptr, 0);
        ERRsetLog(nullptr, nullptr);
        _reads = _frees = 0;
        c = PCACHEnew(_readFake, _freeFake);
        ASSERT_TRUE(c);
    }
    void TearDown() override
    {
        PCACHEdestroy(c);
        OSrunAtExit();
    }
    Pcaches *c = nullptr;
};

TEST_F(PcacheTest, CachedTextsKeepTheirPointer)
{
    const char *a = PCACHElookupText(c, 3301, true);
    ASSERT_TRUE(a);
    std::string first = a;
    EXPECT_EQ(PCACHElookupText(c, 3301, true), a);
    // Uncached lookups share the message system's buffer.
    const char *u1 = PCACHElookupText(c, 3302, false);
    std::string u1Text = u1;
    const char *u2 = PCACHElookupText(c, 3303, false);
    EXPECT_NE(std::string(u2), u1Text);
    EXPECT_STREQ(u1, u2);
    EXPECT_EQ(std::string(a), first); // the cached copy is not touched
    EXPECT_EQ(PCACHElookupText(c, 3301, false), a); // a cached number is served from the cache
}

TEST_F(PcacheTest, NamedRecordsRoundTrip)
{
    void *data = nullptr;
    uint32_t length = 99;
    EXPECT_FALSE(PCACHEgetNamedData(c, "SGML_LOC", &data, &length));
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(length, 0u);
    PCACHEremoveNamedData(c, "SGML_LOC"); // before anything was stored
    ASSERT_TRUE(PCACHEputNamedData(c, "SGML_LOC", "abcde", 5));
    ASSERT_TRUE(PCACHEgetNamedData(c, "SGML_LOC", &data, &length));
    EXPECT_EQ(length, 5u);
    EXPECT_EQ(memcmp(data, "abcde\0", 6), 0); // followed by a zero byte
    OSfree(data);
    EXPECT_FALSE(PCACHEputNamedData(c, "SGML_LOC", nullptr, 3)); // NULL data: nothing
    ASSERT_TRUE(PCACHEputNamedData(c, "SGML_LOC", "xy", 2));     // replaces
    ASSERT_TRUE(PCACHEgetNamedData(c, "SGML_LOC", &data, nullptr));
    EXPECT_STREQ((char *)data, "xy");
    OSfree(data);
    PCACHEremoveNamedData(c, "");
    PCACHEremoveNamedData(c, nullptr);
    PCACHEremoveNamedData(c, "SGML_LOC");
    EXPECT_FALSE(PCACHEgetNamedData(c, "SGML_LOC", &data, &length));
    ASSERT_TRUE(PCACHEputNamedData(c, "SGML_LOC", "", 0)); // an empty record exists
    ASSERT_TRUE(PCACHEgetNamedData(c, "SGML_LOC", &data, &length));
    EXPECT_EQ(length, 0u);
    OSfree(data);
}

TEST_F(PcacheTest, RecordsAbove64KBAreKeptWhole)
{
    std::vector<uint8_t> big(70000);
    for (size_t i = 0; i < big.size(); i++) big[i] = (uint8_t)(i * 7 + (i >> 9));
    ASSERT_TRUE(PCACHEputNamedData(c, "big", big.data(), (uint32_t)big.size()));
    void *data = nullptr;
    uint32_t length = 0;
    ASSERT_TRUE(PCACHEgetNamedData(c, "big", &data, &length));
    EXPECT_EQ(length, 70000u);
    EXPECT_EQ(memcmp(data, big.data(), big.size()), 0);
    EXPECT_EQ(((uint8_t *)data)[70000], 0);
    OSfree(data);
}

TEST_F(PcacheTest, PicturesAreCachedByThePathRead)
{
    std::string dir = TESTscratchDir("pcache");
    std::string sep = TESTisWin64() ? "\\" : "/";
    ASSERT_EQ(OSmakeDirs((dir + sep + "BITMAPS").c_str()), 0);
    ASSERT_EQ(OSmakeDirs((dir + sep + "ICONS").c_str()), 0);
    std::string bitmaps = dir + sep + "BITMAPS" + sep + "X.BMP", icons = dir + sep + "ICONS" + sep + "X.BMP";
    ASSERT_TRUE(TESTwriteFile(bitmaps, "B-bitmaps"));
    ASSERT_TRUE(TESTwriteFile(icons, "I-icon"));
    OSinit(dir.c_str());

    Ppicture *fromName = nullptr, *fromIcons = nullptr, *again = nullptr;
    ASSERT_TRUE(PCACHEgetBitmap(c, "X", nullptr, &fromName)); // the data directory's BITMAPS folder
    ASSERT_TRUE(fromName);
    EXPECT_EQ(fromName->width, 9);
    ASSERT_TRUE(PCACHEgetBitmap(c, "X", icons.c_str(), &fromIcons));
    EXPECT_EQ(fromIcons->width, 6); // not the BITMAPS picture of the same name
    EXPECT_EQ(_reads, 2);
    // Served from the cache after the file is gone.
    ASSERT_EQ(OSremove(bitmaps.c_str()), 0);
    ASSERT_TRUE(PCACHEgetBitmap(c, "X", nullptr, &again));
    EXPECT_EQ(again, fromName);
    EXPECT_TRUE(PCACHEgetBitmap(c, "X", nullptr, nullptr));
    EXPECT_EQ(_reads, 2);

    // Missing and refused files give false and are tried again.
    Ppicture *none = (Ppicture *)1;
    EXPECT_FALSE(PCACHEgetBitmap(c, "Y", nullptr, &none));
    EXPECT_EQ(none, nullptr);
    std::string bad = dir + sep + "BITMAPS" + sep + "Z.BMP";
    ASSERT_TRUE(TESTwriteFile(bad, "!refused"));
    EXPECT_FALSE(PCACHEgetBitmap(c, "Z", nullptr, nullptr));
    EXPECT_FALSE(PCACHEgetBitmap(c, "Z", nullptr, nullptr));
    EXPECT_EQ(_reads, 4);
    ASSERT_TRUE(TESTwriteFile(bad, "Zgood"));
    EXPECT_TRUE(PCACHEgetBitmap(c, "Z", nullptr, nullptr));
    // A name is one path component.
    EXPECT_FALSE(PCACHEgetBitmap(c, "..\\ICONS\\X", nullptr, nullptr));
    EXPECT_FALSE(PCACHEgetBitmap(c, "a/b", nullptr, nullptr));
    PCACHEdestroy(c);
    c = nullptr;
    EXPECT_EQ(_frees, 3);
}

} // namespace
