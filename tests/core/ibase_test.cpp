// IBASE files: a file laid out by hand from the format (so the reader is not
// only checked against our own writer), the hash, damaged files, and the
// writer checked by reading back what it wrote.
#include "core/ibase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/bio.h"
#include "core/err.h"
#include "core/ilist.h"
#include "core/os.h"
#include "tests/support/faultsim.h"
#include "tests/support/testenv.h"

namespace {

std::vector<int> reports;
void record(intptr_t, const char *, const char *, int n) { reports.push_back(n); }

class IbaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        reports.clear();
        ERRsetCallback(nullptr, record, 0);
        ERRsetLog(nullptr, nullptr);
        start = OSblockCount();
    }
    void TearDown() override
    {
        OSsetAllocFailAfter(-1);
        ERRsetCallback(nullptr, nullptr, 0);
        EXPECT_EQ(0, BIOopenHandleCount());
        EXPECT_EQ(start, OSblockCount());
    }
    std::string write(const std::string &name, const std::string &bytes)
    {
        std::string p = TESTjoin(TESTscratchDir("ibase_" + name), name);
        EXPECT_TRUE(TESTwriteFile(p, bytes));
        return p;
    }
    int32_t start = 0;
};

// The hand-made file (the same bytes as data/ibase/hand.bin, a fuzz seed).
// Two buckets, full-key hashing (parameter 01 00 00 00). The buckets of the
// keys, worked out with the hash of the format (signed bytes, shifted by
// 8 * (i mod 4), XORed; then four top bytes of h, h = h * 31415821 + 1):
//   "ab":   h = 0x00006261 -> tops 00 37 88 dc -> s = 0x003788dc, even -> bucket 0
//   "a", "b", "B": s = 0x00b5ccb2, 0x00b7e3fe, 0x007bfd8e, even -> bucket 0
//   "abc":  h = 0x00636261 -> s = 0x0096ed6b, odd -> bucket 1
//   "\x80x": h = 0xffff8780 (0x80 sign-extended to 0xffffff80, "x" << 8)
//           -> s = 0xff5c3e9b, odd -> bucket 1 (unsigned bytes would give 0)
//   "out":  s = 0x00835d0d, odd -> bucket 1; "zz": s = 0x0057a1c7 -> bucket 1
// Trees: bucket 0 "ab" (96) with "a" (125) smaller and "b" (146) greater;
// bucket 1 "abc" (167), greater "\x80x" (193), whose smaller is "out" (216).
const unsigned char HAND[] = {
    // header, 88 bytes
    'I', 'B', 'A', 'S', 'E', '*', '*', '*', // magic
    0x00, 0x01, 0x06, 0x04,                 // version 0x00010604
    0x00, 0x00, 0x00, 0x00,                 // time of the last write
    0x00, 0x00, 0x00, 0x02,                 // bucket count 2
    0x00, 0x00, 0x00, 0x06,                 // record count 6
    0x00, 0x00, 0x00, 0x03,                 // longest key 3 ("abc", "out")
    0x01, 0x00, 0x00, 0x00,                 // hash parameter: all key bytes
    0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, // filler, 56 bytes
    0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5,
    0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5,
    0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5,
    // bucket table at 88: two roots
    0x00, 0x00, 0x00, 0x60, // bucket 0 -> 96
    0x00, 0x00, 0x00, 0xA7, // bucket 1 -> 167
    // 96: "ab", data right after its key at 96 + 20 + 2 = 118
    0x00, 0x00, 0x00, 0x76, // data offset 118
    0x00, 0x00, 0x00, 0x07, // data length 7
    0x00, 0x00, 0x00, 0x02, // key length 2
    0x00, 0x00, 0x00, 0x7D, // smaller -> 125 ("a", a prefix of "ab")
    0x00, 0x00, 0x00, 0x92, // greater -> 146 ("b")
    'a', 'b', 'A', 'B', '-', 'd', 'a', 't', 'a',
    // 125: "a", a record without data
    0x00, 0x00, 0x00, 0x00, // data offset 0: no data
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, // length 0, key length 1
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // no subtrees
    'a',
    // 146: "b", its data not after its key but at the end of the file (239)
    0x00, 0x00, 0x00, 0xEF, // data offset 239
    0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x01, // length 3, key length 1
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // no subtrees
    'b',
    // 167: "abc", data at 167 + 23 = 190
    0x00, 0x00, 0x00, 0xBE, // data offset 190
    0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x03, // length 3, key length 3
    0x00, 0x00, 0x00, 0x00, // smaller: none
    0x00, 0x00, 0x00, 0xC1, // greater -> 193 (0x80 orders after 'a')
    'a', 'b', 'c', 'x', 'y', 'z',
    // 193: "\x80x", data at 193 + 22 = 215
    0x00, 0x00, 0x00, 0xD7, // data offset 215
    0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02, // length 1, key length 2
    0x00, 0x00, 0x00, 0xD8, // smaller -> 216 ("out": 'o' < 0x80)
    0x00, 0x00, 0x00, 0x00, // greater: none
    0x80, 'x', 0xFF,
    // 216: "out", data held outside: top bit set, offset 0x1234 there, length 0x56
    0x80, 0x00, 0x12, 0x34, 0x00, 0x00, 0x00, 0x56, 0x00, 0x00, 0x00, 0x03,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // no subtrees
    'o', 'u', 't',
    // 239: the data of "b"
    'b', 'e', 'e'};
static_assert(sizeof HAND == 242, "layout as derived above");

std::string hand() { return std::string((const char *)HAND, sizeof HAND); }

void put32(std::string &s, size_t at, uint32_t v)
{
    s[at] = (char)(v >> 24);
    s[at + 1] = (char)(v >> 16);
    s[at + 2] = (char)(v >> 8);
    s[at + 3] = (char)v;
}

std::string get(IbaseFile *f, const std::string &key, int32_t *rc)
{
    void *data = nullptr;
    *rc = IBASEget(f, key.data(), (int32_t)key.size(), &data, nullptr, nullptr);
    std::string s = *rc > 0 ? std::string((char *)data, (size_t)*rc) : "";
    if (data) OSfree(data);
    return s;
}

TEST_F(IbaseTest, HandMadeFileReadsAsLaidOut)
{
    EXPECT_EQ(hand(), TESTreadFile(TESTsourcePath("tests/core/data/ibase/hand.bin")));
    IbaseFile *f = IBASEopen(write("hand", hand()).c_str(), 1);
    ASSERT_NE(nullptr, f);
    EXPECT_EQ(2u, f->bucketCount);
    EXPECT_EQ(6u, f->recordCount);
    EXPECT_EQ(3u, f->longestKey);
    EXPECT_EQ(0x01000000u, f->hashParam); // the bytes 01 00 00 00, read big-endian
    struct {
        std::string key;
        int32_t rc;
        std::string data;
    } cases[] = {
        {"ab", 7, "AB-data"},
        {"abc", 3, "xyz"},
        {"b", 3, "bee"},               // data placed away from its key
        {std::string("\x80x"), 1, "\xFF"}, // a key byte above 0x7F
        {"a", -4, ""},                 // a record without data
        {"zz", -1, ""},                // absent: the descent ends on a 0 link
        {"abcd", -1, ""},              // a stored key is a prefix of it
        {"B", -1, ""},
    };
    for (auto &c : cases) {
        int32_t rc;
        EXPECT_EQ(c.data, get(f, c.key, &rc)) << c.key;
        EXPECT_EQ(c.rc, rc) << c.key;
    }
    // The key "abc" (bucket 1) exists, yet its prefix "ab" is its own record.
    uint32_t length = 0, offset = 0;
    void *data = (void *)1;
    EXPECT_EQ(-3, IBASEget(f, "out", 0, &data, &length, &offset));
    EXPECT_EQ(nullptr, data);
    EXPECT_EQ(0x56u, length);
    EXPECT_EQ(0x1234u, offset);

    IbaseRecord r;
    int64_t last, link;
    EXPECT_EQ(1, IBASElookup(f, "out", 3, &r, &last, &link)); // 1: held outside
    EXPECT_EQ(216, last);
    EXPECT_EQ(193 + 12, link); // reached through the smaller link of "\x80x"
    EXPECT_EQ(0x80001234u, r.dataOffset);
    EXPECT_EQ(118, IBASElookup(f, "ab", 0, &r, &last, &link));
    EXPECT_EQ(88, link); // the root of bucket 0
    EXPECT_EQ(0, IBASElookup(f, "a", 0, nullptr, nullptr, nullptr));
    EXPECT_EQ(-1, IBASElookup(f, "zz", 0, nullptr, &last, &link));
    EXPECT_EQ(216, last); // "abc" -> "\x80x" (0x7A < 0x80) -> "out" ('z' > 'o')
    EXPECT_EQ(216 + 16, link);
    EXPECT_TRUE(reports.empty());
    IBASEfree(f);
}

TEST_F(IbaseTest, HashMatchesTheWorkedValues)
{
    struct {
        std::string key;
        uint32_t s; // the four collected top bytes, before the modulo
    } cases[] = {
        {"ab", 0x003788dcu}, {"abc", 0x0096ed6bu}, {"\x80", 0xff10685bu},
        {"\x80x", 0xff5c3e9bu}, {"none", 0x65327177u}, {"a", 0x00b5ccb2u},
    };
    for (auto &c : cases) {
        EXPECT_EQ(c.s, IBASEhash(c.key.data(), (int32_t)c.key.size(), 0xFFFFFFFFu, 1)) << c.key;
        EXPECT_EQ(c.s % 3, IBASEhash(c.key.data(), (int32_t)c.key.size(), 3, 1)) << c.key;
    }
    EXPECT_EQ(0u, IBASEhash("ab", 2, 0, 1));
    // With the short-hash parameter only the first 16 bytes count.
    std::string a = "0123456789abcdefTAIL-ONE", b = "0123456789abcdefother";
    EXPECT_EQ(IBASEhash(a.data(), 24, 0xFFFFFFFFu, (uint32_t)IBASE_SHORT_HASH),
              IBASEhash(b.data(), 21, 0xFFFFFFFFu, (uint32_t)IBASE_SHORT_HASH));
    EXPECT_NE(IBASEhash(a.data(), 24, 0xFFFFFFFFu, 1), IBASEhash(b.data(), 21, 0xFFFFFFFFu, 1));
}

TEST_F(IbaseTest, KeysCompareAsCountedUnsignedBytes)
{
    EXPECT_LT(IBASEcompareKeys("ab", 2, "abc", 3), 0);
    EXPECT_GT(IBASEcompareKeys("abc", 3, "ab", 2), 0);
    EXPECT_EQ(0, IBASEcompareKeys("a\0b", 3, "a\0b", 3));
    EXPECT_GT(IBASEcompareKeys("\x80", 1, "z", 1), 0);
    EXPECT_LT(IBASEcompareKeys("", 0, "\x01", 1), 0);
}

TEST_F(IbaseTest, ShortHashKeysShareABucketAndAreToldApartByTheTree)
{
    // Three buckets, parameter A5A5A5A5; both keys agree in their first 16
    // bytes, so they share a bucket; the second hangs on the first's greater link.
    std::string k1 = "0123456789abcdefA", k2 = "0123456789abcdefB";
    uint32_t bucket = IBASEhash(k1.data(), 17, 3, (uint32_t)IBASE_SHORT_HASH);
    ASSERT_EQ(bucket, IBASEhash(k2.data(), 17, 3, (uint32_t)IBASE_SHORT_HASH));
    std::string s = hand().substr(0, 88);
    put32(s, 16, 3);
    put32(s, 28, 0xA5A5A5A5u);
    s += std::string(12, '\0'); // table at 88..99
    put32(s, 88 + 4 * bucket, 100);
    auto rec = [&](uint32_t dataOffset, uint32_t length, const std::string &key, uint32_t greater) {
        size_t at = s.size();
        s += std::string(20, '\0');
        put32(s, at, dataOffset);
        put32(s, at + 4, length);
        put32(s, at + 8, (uint32_t)key.size());
        put32(s, at + 16, greater);
        s += key;
    };
    rec(137, 1, k1, 138); // record at 100, key 120..136, data 137, next 138
    s += "1";
    rec(175, 1, k2, 0); // record at 138, key 158..174, data 175
    s += "2";
    IbaseFile *f = IBASEopen(write("short", s).c_str(), 1);
    ASSERT_NE(nullptr, f);
    int32_t rc;
    EXPECT_EQ("1", get(f, k1, &rc));
    EXPECT_EQ("2", get(f, k2, &rc));
    EXPECT_EQ("", get(f, "0123456789abcdefC", &rc));
    EXPECT_EQ(-1, rc);
    IBASEfree(f);
}

TEST_F(IbaseTest, WrongMagicVersionOrShortFilesAreRefused)
{
    struct {
        const char *what;
        size_t at;
        int value; // byte to store, -1: cut the file at `at`
        bool opens;
    } cases[] = {
        {"version 0x00010605", 11, 0x05, false},
        {"version 0x00010600", 11, 0x00, true},
        {"first version byte", 8, 0x01, false},
        {"magic", 5, '#', false},
        {"short header", 87, -1, false},
        {"short table", 93, -1, false},
    };
    for (auto &c : cases) {
        std::string s = hand();
        if (c.value < 0) s.resize(c.at);
        else s[c.at] = (char)c.value;
        IbaseFile *f = IBASEopen(write("refused", s).c_str(), 1);
        EXPECT_EQ(c.opens, f != nullptr) << c.what;
        IBASEfree(f);
    }
    std::string s = hand();
    s[5] = '#';
    IbaseFile *f = IBASEopenUnchecked(write("unchecked", s).c_str());
    EXPECT_NE(nullptr, f);
    IBASEfree(f);
    EXPECT_EQ(nullptr, IBASEopen(TESTjoin(TESTscratchDir("ibase_none"), "missing").c_str(), 1));
}

TEST_F(IbaseTest, DamagedFilesGiveNumberedErrorsNotCrashes)
{
    struct {
        const char *what;
        size_t at;
        uint32_t value;
        std::string key;
        int32_t rc;
        int error;
    } cases[] = {
        {"bucket count beyond the file", 16, 0x7FFFFFFFu, "", 0, IBASE_ERR_HEADER},
        {"root past the end", 88, 4000, "ab", -1, IBASE_ERR_RECORD},
        {"root inside the table", 88, 90, "ab", -1, IBASE_ERR_RECORD},
        {"link past the end", 96 + 16, 240, "b", -1, IBASE_ERR_RECORD},
        {"key length past the end", 96 + 8, 0xFFFFFFF0u, "ab", -1, IBASE_ERR_RECORD},
        {"data length past the end", 96 + 4, 0xFFFFFF00u, "ab", -2, IBASE_ERR_RECORD},
        {"data offset past the end", 96, 0x7FFFFF00u, "ab", -2, IBASE_ERR_RECORD},
        {"cycle", 125 + 12, 96, "B", -1, IBASE_ERR_CYCLE}, // "a".smaller -> "ab" again
        {"self link", 96 + 12, 96, "B", -1, IBASE_ERR_CYCLE},
    };
    for (auto &c : cases) {
        reports.clear();
        std::string s = hand();
        put32(s, c.at, c.value);
        IbaseFile *f = IBASEopen(write("damaged", s).c_str(), 1);
        if (c.key.empty()) {
            EXPECT_EQ(nullptr, f) << c.what;
        } else {
            ASSERT_NE(nullptr, f) << c.what;
            int32_t rc;
            get(f, c.key, &rc);
            EXPECT_EQ(c.rc, rc) << c.what;
            Ilist *list = ILISTnew(0, 1, nullptr, nullptr);
            EXPECT_GT(0, IBASEgetChunks(f, c.key.data(), (int32_t)c.key.size(), list, nullptr, nullptr));
            EXPECT_EQ(0, ILISTcount(list));
            ILISTdestroy(list);
            IBASEfree(f);
        }
        ASSERT_FALSE(reports.empty()) << c.what;
        EXPECT_EQ(c.error, reports[0]) << c.what;
    }
}

TEST_F(IbaseTest, WriterFilesReadBackAndKeepTreesOrdered)
{
    std::string path = TESTjoin(TESTscratchDir("ibase_writer"), "index.dat");
    IbaseFile *w = IBASEcreate(path.c_str(), 1, 600, 0);
    ASSERT_NE(nullptr, w);
    EXPECT_EQ(40u, w->bucketCount);
    std::map<std::string, std::string> model;
    std::mt19937 rng(7);
    for (int i = 0; i < 1500; i++) {
        std::string key;
        int len = 1 + (int)(rng() % 6);
        for (int k = 0; k < len; k++) key += (char)("ab\x80\xff\x01z"[rng() % 6]);
        std::string data((size_t)(rng() % 90), (char)('A' + i % 26));
        ASSERT_EQ(0, IBASEput(w, key.data(), (int32_t)key.size(), data.data(), (int32_t)data.size(), 0, 0));
        model[key] = data; // replacing: larger data moves, smaller stays in place
    }
    ASSERT_EQ(0, IBASEput(w, "nodata", 0, nullptr, 0, 0, 0));
    ASSERT_EQ(0, IBASEput(w, "outside", 0, nullptr, 0, 0x4321, 99));
    EXPECT_EQ(model.size() + 2, w->recordCount);
    EXPECT_EQ(0, IBASEclose(w));

    IbaseFile *f = IBASEopen(path.c_str(), 1);
    ASSERT_NE(nullptr, f);
    EXPECT_EQ(model.size() + 2, f->recordCount);
    for (auto &kv : model) {
        int32_t rc;
        EXPECT_EQ(kv.second, get(f, kv.first, &rc));
        EXPECT_EQ((int32_t)kv.second.size(), rc);
    }
    int32_t rc;
    get(f, "nodata", &rc);
    EXPECT_EQ(-4, rc);
    uint32_t length, offset;
    EXPECT_EQ(-3, IBASEget(f, "outside", 0, nullptr, &length, &offset));
    EXPECT_EQ(99u, length);
    EXPECT_EQ(0x4321u, offset);
    IBASEfree(f);

    // The stored bytes, read without the module: header fields and every
    // bucket an in-order tree of keys that hash to it.
    std::string s = TESTreadFile(path);
    auto at32 = [&](size_t at) {
        return (uint32_t)(unsigned char)s[at] << 24 | (uint32_t)(unsigned char)s[at + 1] << 16 |
               (uint32_t)(unsigned char)s[at + 2] << 8 | (unsigned char)s[at + 3];
    };
    EXPECT_EQ("IBASE***", s.substr(0, 8));
    EXPECT_EQ((uint32_t)IBASE_VERSION, at32(8));
    EXPECT_EQ(std::string("\x01\0\0\0", 4), s.substr(28, 4));
    EXPECT_EQ(std::string(56, '\xA5'), s.substr(32, 56));
    size_t seen = 0;
    for (uint32_t b = 0; b < 40; b++) {
        std::vector<std::string> keys;
        std::vector<uint32_t> stack;
        uint32_t off = at32(88 + 4 * b);
        while (off || !stack.empty()) {
            if (off) {
                stack.push_back(off);
                off = at32(off + 12);
                continue;
            }
            off = stack.back();
            stack.pop_back();
            keys.push_back(s.substr(off + 20, at32(off + 8)));
            EXPECT_EQ(b, IBASEhash(keys.back().data(), (int32_t)keys.back().size(), 40, 1));
            off = at32(off + 16);
        }
        for (size_t i = 1; i < keys.size(); i++)
            EXPECT_LT(IBASEcompareKeys(keys[i - 1].data(), (int32_t)keys[i - 1].size(), keys[i].data(),
                                       (int32_t)keys[i].size()),
                      0);
        seen += keys.size();
    }
    EXPECT_EQ(model.size() + 2, seen);
}

// An absent key's search tells when its bucket holds no key of the same
// first byte; never when one is there. Keys put in sorted order (chains, as
// the index writer leaves them) and in random order (trees).
TEST_F(IbaseTest, AbsentKeysTellWhenTheirBucketHoldsNoneOfTheirFirstByte)
{
    for (bool sorted : {true, false}) {
        std::string path = TESTjoin(TESTscratchDir("ibase_lead"), sorted ? "sorted.dat" : "random.dat");
        IbaseFile *w = IBASEcreate(path.c_str(), 1, 150, 0);
        ASSERT_NE(nullptr, w);
        std::mt19937 rng(sorted ? 11 : 12);
        std::vector<std::string> keys;
        for (int i = 0; i < 400; i++) {
            std::string key(1, "\x01\x02\x04\x0c\x0d\xff"[rng() % 6]);
            key += std::to_string(rng() % 100000);
            keys.push_back(key);
        }
        keys.push_back(std::string()); // the empty key sorts first
        if (sorted) std::sort(keys.begin(), keys.end());
        for (auto &k : keys) ASSERT_EQ(0, IBASEput(w, k.data(), (int32_t)k.size(), "d", 1, 0, 0));
        uint32_t buckets = w->bucketCount;
        ASSERT_EQ(0, IBASEclose(w));
        // first bytes present in each bucket
        std::vector<std::vector<bool>> present(buckets, std::vector<bool>(256, false));
        for (auto &k : keys)
            if (!k.empty()) present[IBASEhash(k.data(), (int32_t)k.size(), buckets, 1)][(unsigned char)k[0]] = true;
        IbaseFile *f = IBASEopen(path.c_str(), 1);
        ASSERT_NE(nullptr, f);
        int told = 0;
        for (int i = 0; i < 2000; i++) {
            std::string key(1, (char)"\x01\x03\x0b\x0c\xff"[i % 5]);
            key += "x" + std::to_string(i);
            uint32_t b = IBASEhash(key.data(), (int32_t)key.size(), buckets, 1);
            bool none = true;
            void *data = nullptr;
            ASSERT_EQ(-1, IBASEgetLead(f, key.data(), (int32_t)key.size(), &data, nullptr, nullptr, &none));
            if (none) {
                told++;
                EXPECT_FALSE(present[b][(unsigned char)key[0]]) << sorted << " " << i;
            }
        }
        // a present key is no absent one
        bool none = true;
        void *data = nullptr;
        EXPECT_EQ(1, IBASEgetLead(f, keys[5].data(), (int32_t)keys[5].size(), &data, nullptr, nullptr, &none));
        EXPECT_FALSE(none);
        OSfree(data);
        IBASEfree(f);
        EXPECT_GT(told, 400) << sorted; // kinds 3 and 11 are in no bucket
    }
}

TEST_F(IbaseTest, TablesOfManyBlocksReadAsLookupsNeedThem)
{
    // 4,000 buckets: a table of 16,000 bytes over five blocks of the file,
    // read block by block by a reader; a writer reopening it keeps it whole.
    std::string path = TESTjoin(TESTscratchDir("ibase_blocks"), "big.dat");
    IbaseFile *w = IBASEcreate(path.c_str(), 1, 60000, 0);
    ASSERT_NE(nullptr, w);
    ASSERT_EQ(4000u, w->bucketCount);
    std::vector<std::string> keys;
    for (int i = 0; i < 3000; i++) {
        keys.push_back("k" + std::to_string(i * 7919));
        ASSERT_EQ(0, IBASEput(w, keys.back().c_str(), 0, keys.back().data(), (int32_t)keys.back().size(), 0, 0));
    }
    ASSERT_EQ(0, IBASEclose(w));
    for (int round = 0; round < 2; round++) {
        IbaseFile *f = IBASEopen(path.c_str(), 1);
        ASSERT_NE(nullptr, f);
        int32_t rc;
        for (size_t i = keys.size(); i-- > 0;) EXPECT_EQ(keys[i], get(f, keys[i], &rc)) << round;
        EXPECT_EQ(-1, IBASElookup(f, "absent", 0, nullptr, nullptr, nullptr));
        IBASEfree(f);
        // written through a reopened writer, the table must come back whole
        IbaseFile *more = IBASEcreate(path.c_str(), 0, 0, 0);
        ASSERT_NE(nullptr, more);
        keys.push_back("added" + std::to_string(round));
        ASSERT_EQ(0, IBASEput(more, keys.back().c_str(), 0, keys.back().data(), (int32_t)keys.back().size(), 0, 0));
        ASSERT_EQ(0, IBASEclose(more));
    }
    // a walk of every bucket of a fresh reader finds every key once
    IbaseFile *f = IBASEopen(path.c_str(), 1);
    ASSERT_NE(nullptr, f);
    std::string out = TESTjoin(TESTscratchDir("ibase_blocks"), "keys.txt");
    FILE *stream = fopen(out.c_str(), "wb");
    ASSERT_NE(nullptr, stream);
    EXPECT_EQ(1, IBASEdumpKeys(f, stream));
    fclose(stream);
    IBASEfree(f);
    std::string listed = "\n" + TESTreadFile(out);
    size_t lines = 0;
    for (size_t at = 0; (at = listed.find("\r\n", at)) != std::string::npos; at += 2) lines++;
    EXPECT_EQ(keys.size(), lines);
    for (const std::string &k : keys) EXPECT_NE(std::string::npos, listed.find("\n" + k + "\r")) << k;
}

TEST_F(IbaseTest, ReplacedDataReusesFreedSpace)
{
    std::string path = TESTjoin(TESTscratchDir("ibase_free"), "f.dat");
    IbaseFile *w = IBASEcreate(path.c_str(), 1, 0, 0);
    ASSERT_NE(nullptr, w);
    EXPECT_EQ(266u, w->bucketCount); // 4,000 expected records / 15
    std::string big(100, 'b'), small(10, 's'), mid(60, 'm');
    ASSERT_EQ(0, IBASEput(w, "one", 0, big.data(), 100, 0, 0));
    ASSERT_EQ(0, IBASEput(w, "two", 0, "x", 1, 0, 0));
    int64_t size = BIOsize(w->bio);
    ASSERT_EQ(0, IBASEput(w, "one", 0, small.data(), 10, 0, 0)); // stays in place, frees 90
    ASSERT_EQ(0, IBASEput(w, "two", 0, mid.data(), 60, 0, 0));   // moves into the freed 90
    EXPECT_EQ(size, BIOsize(w->bio));
    ASSERT_EQ(0, IBASEput(w, "two", 0, big.data(), 100, 0, 0)); // no room: to the end
    EXPECT_EQ(size + 100, BIOsize(w->bio));
    EXPECT_EQ(0, IBASEclose(w));

    // Reopened for writing (mode 0), a new key goes on the end.
    w = IBASEcreate(path.c_str(), 0, 0, 0);
    ASSERT_NE(nullptr, w);
    ASSERT_EQ(0, IBASEput(w, "three", 0, "3", 1, 0, 0));
    EXPECT_EQ(0, IBASEclose(w));
    IbaseFile *f = IBASEopen(path.c_str(), 1);
    int32_t rc;
    EXPECT_EQ(small, get(f, "one", &rc));
    EXPECT_EQ(big, get(f, "two", &rc));
    EXPECT_EQ("3", get(f, "three", &rc));
    EXPECT_EQ(3u, f->recordCount);
    IBASEfree(f);
    EXPECT_EQ(nullptr, IBASEcreate(path.c_str(), 2, 0, 0));
    IbaseFile *r = IBASEopen(path.c_str(), 1);
    EXPECT_EQ(-1, IBASEput(r, "x", 0, "y", 1, 0, 0)); // not open for writing
    IBASEfree(r);
    w = IBASEcreate(path.c_str(), 0, 0, 0);
    EXPECT_EQ(0, IBASEdeleteFile(w));
    EXPECT_EQ(0, OSfileType(path.c_str()));
}

TEST_F(IbaseTest, LargeDataComesInChunks)
{
    std::string path = TESTjoin(TESTscratchDir("ibase_chunks"), "c.dat");
    IbaseFile *w = IBASEcreate(path.c_str(), 1, 10, 0);
    std::string data;
    for (int i = 0; i < 70000; i++) data += (char)(i * 7);
    ASSERT_EQ(0, IBASEput(w, "big", 0, data.data(), (int32_t)data.size(), 0, 0));
    EXPECT_EQ(0, IBASEclose(w));
    IbaseFile *f = IBASEopen(path.c_str(), 1);
    Ilist *list = ILISTnew(0, 1, nullptr, nullptr);
    EXPECT_EQ(70000, IBASEgetChunks(f, "big", 0, list, nullptr, nullptr));
    ASSERT_EQ(3, ILISTcount(list));
    std::string back;
    int32_t sizes[3] = {32767, 32767, 4466};
    for (int i = 0; i < 3; i++) {
        IbaseChunk *c = (IbaseChunk *)ILISTdataAt(list, i + 1);
        EXPECT_EQ(sizes[i], c->length);
        back.append(c->data, (size_t)c->length);
        OSfree(c->data);
        OSfree(c);
    }
    EXPECT_EQ(data, back);
    ILISTdestroy(list);
    EXPECT_EQ(-2, IBASEgetChunks(f, "big", 0, nullptr, nullptr, nullptr));
    EXPECT_EQ(-1, IBASEgetChunks(f, "small", 0, list = ILISTnew(0, 1, nullptr, nullptr), nullptr, nullptr));
    ILISTdestroy(list);
    IBASEfree(f);
}

TEST_F(IbaseTest, DumpKeysWritesEveryKey)
{
    IbaseFile *f = IBASEopen(write("dump", hand()).c_str(), 1);
    std::string out = TESTjoin(TESTscratchDir("ibase_dumpout"), "keys.txt");
    FILE *s = OSfopen(out.c_str(), "wb");
    EXPECT_EQ(1, IBASEdumpKeys(f, s));
    OSfclose(s);
    // In order per bucket: bucket 0 "a" "ab" "b", bucket 1 "abc" "out" "\x80x".
    EXPECT_EQ(std::string("a\r\nab\r\nb\r\nabc\r\nout\r\n\x80x\r\n"), TESTreadFile(out));
    IBASEfree(f);
}

TEST_F(IbaseTest, ExhaustedHeapGivesFailuresNotCrashes)
{
    std::string p = write("heap", hand());
    std::string w = TESTjoin(TESTscratchDir("ibase_heapw"), "w.dat");
    // Reading: each failure gives the no-memory code, reported as such, never
    // "absent" for a key that is there; nothing is left behind.
    FAULTeachAllocation([&](int) {
        IbaseFile *f = IBASEopen(p.c_str(), 1);
        if (!f) return false;
        reports.clear();
        IbaseRecord r;
        int64_t at = IBASElookup(f, "ab", 0, &r, nullptr, nullptr);
        EXPECT_TRUE(at == 118 || (at == -2 && reports == std::vector<int>{ERR_NO_MEMORY})) << at;
        int32_t rc;
        std::string d = get(f, "ab", &rc);
        EXPECT_TRUE(rc == 7 || rc == -2) << rc;
        if (rc == -2) {
            EXPECT_EQ(ERR_NO_MEMORY, reports.back());
        }
        reports.clear();
        EXPECT_TRUE(IBASElookup(f, "zz", 0, nullptr, nullptr, nullptr) == -1 || reports == std::vector<int>{ERR_NO_MEMORY});
        bool ok = rc == 7 && at == 118;
        Ilist *list = ILISTnew(0, 1, nullptr, nullptr);
        int32_t chunks = list ? IBASEgetChunks(f, "abc", 0, list, nullptr, nullptr) : -1;
        for (int32_t i = 1; list && i <= ILISTcount(list); i++) {
            IbaseChunk *c = (IbaseChunk *)ILISTdataAt(list, i);
            OSfree(c->data);
            OSfree(c);
        }
        ILISTdestroy(list);
        IBASEfree(f);
        return ok && chunks == 3;
    });
    // Writing: a file made and filled under each failure in turn.
    FAULTeachAllocation([&](int) {
        IbaseFile *c = IBASEcreate(w.c_str(), 1, 30, 0);
        if (!c) return false;
        bool ok = true;
        for (int i = 0; i < 5; i++) ok = IBASEput(c, std::to_string(i).c_str(), 0, "data", 4, 0, 0) == 0 && ok;
        ok = IBASEput(c, "0", 0, "longer data", 11, 0, 0) == 0 && ok;
        return IBASEclose(c) == 0 && ok;
    });
}

TEST_F(IbaseTest, CloseReportsAFailedWrite)
{
    std::string path = TESTjoin(TESTscratchDir("ibase_wfail"), "w.dat");
    IbaseFile *w = IBASEcreate(path.c_str(), 1, 15, 0);
    ASSERT_NE(nullptr, w);
    ASSERT_EQ(0, IBASEput(w, "key", 0, "value", 5, 0, 0));
    OSsetWriteFailAfter(0);
    EXPECT_EQ(-1, IBASEclose(w));
    OSsetWriteFailAfter(-1);
}

TEST_F(IbaseTest, SharedPoolGoesWithTheLastFile)
{
    std::string p = write("pool", hand());
    IbaseFile *a = IBASEopen(p.c_str(), 1);
    IbaseFile *b = IBASEopen(p.c_str(), 1);
    int32_t rc;
    EXPECT_EQ("xyz", get(a, "abc", &rc));
    IBASEfree(a);
    EXPECT_EQ("AB-data", get(b, "ab", &rc));
    IBASEfree(b);
    IBASEfree(nullptr);
    EXPECT_EQ(0, IBASEclose(nullptr));
}

} // namespace
