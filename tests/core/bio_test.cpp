// Block-cached files: random reads and writes against an in-memory model, the
// open-handle budget, positions, searches, pool resizing and failed write-backs.
#include "core/bio.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "core/err.h"
#include "core/os.h"
#include "tests/support/faultsim.h"
#include "tests/support/testenv.h"

namespace {

class BioTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ERRsetCallback(nullptr, nullptr, 0);
        ERRsetLog(nullptr, nullptr);
        start = OSblockCount();
    }
    void TearDown() override
    {
        OSsetWriteFailAfter(-1);
        OSsetAllocFailAfter(-1);
        EXPECT_EQ(nullptr, BIOdefaultPool()); // every test closes what it opens
        EXPECT_EQ(0, BIOopenHandleCount());
        EXPECT_EQ(start, OSblockCount());
    }
    std::string file(const std::string &dir, const std::string &name, const std::string &bytes)
    {
        std::string p = TESTjoin(dir, name);
        EXPECT_TRUE(TESTwriteFile(p, bytes));
        return p;
    }
    int32_t start = 0;
};

TEST_F(BioTest, RandomReadsAndWritesMatchAModel)
{
    std::string dir = TESTscratchDir("bio_random");
    // Small blocks and few of them, shared by three files, so blocks are
    // recycled and written back all the time.
    BioPool *pool = BIOpoolNew(64, 5);
    ASSERT_NE(nullptr, pool);
    const int files = 3;
    std::vector<std::string> model(files), paths(files);
    std::vector<BioId *> bio(files);
    std::mt19937 rng(12345);
    for (int i = 0; i < files; i++) {
        std::string init;
        for (int k = 0; k < 300 + 97 * i; k++) init += (char)rng();
        model[i] = init;
        paths[i] = file(dir, "f" + std::to_string(i), init);
        bio[i] = BIOopen(pool, paths[i].c_str(), O_RDWR, 0);
        ASSERT_NE(nullptr, bio[i]);
    }
    for (int step = 0; step < 4000; step++) {
        int i = (int)(rng() % files);
        BioId *b = bio[i];
        std::string &m = model[i];
        int op = (int)(rng() % 6);
        int64_t off = (int64_t)(rng() % (m.size() + 150));
        int32_t n = (int32_t)(rng() % 200);
        if (op <= 1) { // read at
            std::vector<char> buf(n + 1);
            int32_t got = BIOreadAt(b, buf.data(), n, off);
            int64_t expect = off >= (int64_t)m.size() ? 0 : std::min<int64_t>(n, (int64_t)m.size() - off);
            ASSERT_EQ(expect, got) << "step " << step;
            ASSERT_EQ(0, memcmp(buf.data(), m.data() + std::min<int64_t>(off, m.size()), (size_t)got));
        } else if (op <= 3) { // write at, possibly beyond the end
            std::string data;
            for (int k = 0; k < n; k++) data += (char)rng();
            ASSERT_EQ(n, BIOwriteAt(b, data.data(), n, off));
            if (n > 0 && (int64_t)m.size() < off + n) m.resize((size_t)(off + n), '\0');
            if (n > 0) m.replace((size_t)off, (size_t)n, data);
            ASSERT_EQ((int64_t)m.size(), BIOsize(b));
        } else if (op == 4) { // sequential read and getc from a position
            ASSERT_EQ(off, BIOseek(b, off, 0));
            int c = BIOgetc(b);
            ASSERT_EQ(off < (int64_t)m.size() ? (unsigned char)m[(size_t)off] : -1, c);
            std::vector<char> buf(n + 1);
            int32_t got = BIOread(b, buf.data(), n);
            int64_t from = std::min<int64_t>(off + 1, m.size());
            ASSERT_EQ(std::min<int64_t>(n, (int64_t)m.size() - from), got);
            ASSERT_EQ(0, memcmp(buf.data(), m.data() + from, (size_t)got));
        } else { // close and reopen: what reaches the disk is the model
            ASSERT_EQ(0, BIOclose(b));
            ASSERT_EQ(m, TESTreadFile(paths[i])) << "step " << step;
            bio[i] = BIOopen(pool, paths[i].c_str(), O_RDWR, 0);
            ASSERT_NE(nullptr, bio[i]);
        }
        // Now and then another block size or count: blocks dropped, written
        // back and reloaded under the files' feet.
        if (step % 450 == 449) {
            static const int32_t sizes[][2] = {{64, 3}, {96, 4}, {96, 6}, {64, 5}};
            const int32_t *z = sizes[(step / 450) % 4];
            ASSERT_EQ(0, BIOpoolSetSize(pool, z[0], z[1]));
        }
        // Each file counts the blocks holding it (closing walks only that
        // far): together never more than the pool has.
        int32_t held = 0;
        for (BioId *f : bio) {
            ASSERT_GE(f->cachedBlocks, 0);
            held += f->cachedBlocks;
        }
        ASSERT_LE(held, BIOpoolBlockCount(pool)) << "step " << step;
    }
    int32_t held = 0;
    for (BioId *f : bio) held += f->cachedBlocks;
    EXPECT_EQ(BIOpoolBlockCount(pool), held); // all in use after so many reads
    for (int i = 0; i < files; i++) {
        ASSERT_EQ(0, BIOclose(bio[i]));
        EXPECT_EQ(model[i], TESTreadFile(paths[i]));
    }
    BIOpoolFree(pool);
}

TEST_F(BioTest, MoreFilesThanHandlesStayUsable)
{
    std::string dir = TESTscratchDir("bio_budget");
    BioPool *pool = BIOpoolNew(16, 4);
    const int n = 20;
    std::vector<BioId *> bio(n);
    std::vector<std::string> paths(n);
    for (int i = 0; i < n; i++) {
        paths[i] = file(dir, "f" + std::to_string(i) + ".txt", std::string(100, (char)('A' + i)));
        bio[i] = BIOopen(pool, paths[i].c_str(), O_RDWR, 0);
        ASSERT_NE(nullptr, bio[i]);
        EXPECT_LE(BIOopenHandleCount(), BIO_MAX_OPEN_HANDLES);
    }
    for (int round = 0; round < 3; round++) {
        for (int i = 0; i < n; i++) {
            char buf[40];
            int64_t at = round * 30;
            ASSERT_EQ(40, BIOreadAt(bio[i], buf, 40, at));
            EXPECT_EQ(std::string(40, (char)('A' + i)), std::string(buf, 40));
            EXPECT_EQ(1, BIOwriteAt(bio[i], "z", 1, at)); // dirty blocks of closed handles
            EXPECT_LE(BIOopenHandleCount(), BIO_MAX_OPEN_HANDLES);
        }
    }
    EXPECT_EQ(BIO_MAX_OPEN_HANDLES, BIOopenHandleCount());
    for (int i = 0; i < n; i++) {
        ASSERT_EQ(0, BIOclose(bio[i]));
        std::string expect(100, (char)('A' + i));
        expect[0] = expect[30] = expect[60] = 'z';
        EXPECT_EQ(expect, TESTreadFile(paths[i]));
    }
    BIOpoolFree(pool);
}

TEST_F(BioTest, WriteBeyondTheEndZeroFillsTheGap)
{
    std::string dir = TESTscratchDir("bio_gap");
    std::string p = TESTjoin(dir, "new.dat");
    BioId *b = BIOopen(nullptr, p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0);
    ASSERT_NE(nullptr, b);
    std::string data(10000, 'x');
    EXPECT_EQ(10000, BIOwriteAt(b, data.data(), 10000, 1000));
    EXPECT_EQ(11000, BIOsize(b));
    std::vector<char> back(11000, 'q');
    EXPECT_EQ(11000, BIOreadAt(b, back.data(), 11000, 0));
    EXPECT_EQ(std::string(1000, '\0'), std::string(back.data(), 1000));
    ASSERT_EQ(0, BIOclose(b));
    EXPECT_EQ(std::string(1000, '\0') + data, TESTreadFile(p));
}

TEST_F(BioTest, HoleNotYetWrittenReadsAsZeros)
{
    // Only the block at 8192 is in the cache; the blocks before it exist on
    // disk nowhere yet and must read as zeros, not as the end of the file.
    std::string dir = TESTscratchDir("bio_hole");
    std::string p = TESTjoin(dir, "hole.dat");
    BioPool *pool = BIOpoolNew(4096, 2);
    BioId *b = BIOopen(pool, p.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0);
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(3, BIOwriteAt(b, "end", 3, 9000));
    char buf[16];
    EXPECT_EQ(16, BIOreadAt(b, buf, 16, 100));
    EXPECT_EQ(std::string(16, '\0'), std::string(buf, 16));
    EXPECT_EQ(3, BIOreadAt(b, buf, 16, 9000));
    EXPECT_EQ(0, BIOclose(b));
    EXPECT_EQ(9003u, TESTreadFile(p).size());
    BIOpoolFree(pool);
}

TEST_F(BioTest, SeekOriginsAndNegativePositions)
{
    std::string dir = TESTscratchDir("bio_seek");
    BioId *b = BIOopen(nullptr, file(dir, "s", "0123456789").c_str(), O_RDONLY, 0);
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(4, BIOseek(b, 4, 0));
    EXPECT_EQ(-1, BIOseek(b, -1, 0));
    EXPECT_EQ(BIO_NEGATIVE_POSITION, BIOgetError());
    EXPECT_EQ(4, BIOtell(b));
    EXPECT_EQ(-6, BIOseek(b, -10, 1));
    EXPECT_EQ(4, BIOtell(b));
    EXPECT_EQ(7, BIOseek(b, -3, 2));
    EXPECT_EQ(20, BIOseek(b, 10, 2)); // past the end is allowed
    EXPECT_EQ(-1, BIOgetc(b));
    EXPECT_EQ(BIO_EOF, BIOgetError());
    EXPECT_EQ(-1, BIOseek(b, 0, 3));
    EXPECT_EQ(BIO_BAD_ARGUMENT, BIOgetError());
    EXPECT_EQ(20, BIOtell(b));
    BIOclearError();
    EXPECT_EQ(0, BIOgetError());
    EXPECT_EQ(0, BIOclose(b));
}

TEST_F(BioTest, FindByteForwardAndBackward)
{
    std::string dir = TESTscratchDir("bio_find");
    // 'x' at 5, 3000 and 9000: the search crosses block boundaries.
    std::string text(9500, '.');
    text[5] = text[3000] = text[9000] = 'x';
    BioPool *pool = BIOpoolNew(1024, 3);
    BioId *b = BIOopen(pool, file(dir, "f", text).c_str(), O_RDONLY, 0);
    ASSERT_NE(nullptr, b);
    struct {
        int64_t position;
        int start, direction;
        int64_t expect;
    } cases[] = {
        {7000, 0, 0, 5},     // start 0: from offset 0
        {0, 2, 0, 9000},     // start 2: the last occurrence
        {7000, 1, 1, 3000},  // from the position backward
        {7000, 1, 0, 9000},  // from the position forward
        {3000, 1, 0, 3000},  // the byte at the position counts
        {9001, 1, 0, -1},    // none after the last
        {4, 1, 1, -1},       // none before the first
        {99999, 1, 1, 9000}, // backward from beyond the end starts at the last byte
    };
    for (auto &c : cases) {
        BIOseek(b, c.position, 0);
        EXPECT_EQ(c.expect, BIOfindByte(b, 'x', c.start, c.direction)) << c.position << " " << c.start;
        if (c.expect >= 0) {
            EXPECT_EQ(c.expect, BIOtell(b));
        } else {
            EXPECT_EQ(BIO_NOT_FOUND, BIOgetError());
        }
    }
    EXPECT_EQ(-1, BIOfindByte(b, 'x', 3, 0));
    EXPECT_EQ(BIO_BAD_ARGUMENT, BIOgetError());
    EXPECT_EQ(-1, BIOfindByte(b, 'x', 0, 2));
    EXPECT_EQ(BIO_BAD_ARGUMENT, BIOgetError());
    EXPECT_EQ(0, BIOclose(b));
    BIOpoolFree(pool);
}

TEST_F(BioTest, ReadUntilReturnsLinesWithTheirDelimiter)
{
    std::string dir = TESTscratchDir("bio_lines");
    std::string text = "first line\n" + std::string(5000, 'a') + "\nlast";
    BioId *b = BIOopen(nullptr, file(dir, "l", text).c_str(), O_RDONLY, 0);
    std::vector<char> buf(6000);
    EXPECT_EQ(11, BIOreadUntil(b, buf.data(), 6000, '\n'));
    EXPECT_EQ("first line\n", std::string(buf.data(), 11));
    EXPECT_EQ(100, BIOreadUntil(b, buf.data(), 100, '\n')); // the maximum
    EXPECT_EQ(4901, BIOreadUntil(b, buf.data(), 6000, '\n')); // across blocks
    EXPECT_EQ('\n', buf[4900]);
    EXPECT_EQ(4, BIOreadUntil(b, buf.data(), 6000, '\n')); // the end of the data
    EXPECT_EQ("last", std::string(buf.data(), 4));
    EXPECT_EQ(0, BIOreadUntil(b, buf.data(), 6000, '\n'));
    EXPECT_EQ(0, BIOclose(b));
}

TEST_F(BioTest, ReadItemsCountsWholeItemsOnly)
{
    std::string dir = TESTscratchDir("bio_items");
    BioId *b = BIOopen(nullptr, file(dir, "i", std::string(26, 'k')).c_str(), O_RDONLY, 0);
    char buf[64];
    EXPECT_EQ(2, BIOreadItems(b, buf, 10, 5));
    EXPECT_EQ(20, BIOtell(b)); // the partial third item is not consumed
    EXPECT_EQ(0, BIOreadItems(b, buf, 10, 1));
    EXPECT_EQ(6, BIOread(b, buf, 10));
    EXPECT_EQ(0, BIOclose(b));
}

TEST_F(BioTest, PutcExtendsAndAppendStartsAtTheEnd)
{
    std::string dir = TESTscratchDir("bio_putc");
    std::string p = file(dir, "p", "abc");
    BioId *b = BIOopen(nullptr, p.c_str(), O_WRONLY | O_APPEND, 0);
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(3, BIOtell(b));
    EXPECT_EQ('d', BIOputc(b, 'd'));
    BIOseek(b, 6, 0);
    EXPECT_EQ(0xFF, BIOputc(b, 0x1FF));
    EXPECT_EQ(7, BIOsize(b));
    EXPECT_EQ(0, BIOclose(b));
    EXPECT_EQ(std::string("abcd\0\0\xFF", 7), TESTreadFile(p));
}

TEST_F(BioTest, RelativePathsAreMadeAbsolute)
{
    std::string dir = TESTscratchDir("bio_relative");
    file(dir, "rel.txt", "hello");
    std::filesystem::path cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    BioId *b = BIOopen(nullptr, "rel.txt", O_RDONLY, 0);
    std::filesystem::current_path(cwd);
    ASSERT_NE(nullptr, b);
    EXPECT_TRUE(strstr(b->path, "rel.txt") && strlen(b->path) > strlen("rel.txt"));
    char buf[8];
    EXPECT_EQ(5, BIOread(b, buf, 8)); // read from elsewhere: the path still finds it
    EXPECT_EQ(0, BIOclose(b));
}

TEST_F(BioTest, OpenFailuresGiveCodes)
{
    std::string dir = TESTscratchDir("bio_open");
    EXPECT_EQ(nullptr, BIOopen(nullptr, TESTjoin(dir, "missing").c_str(), O_RDONLY, 0));
    EXPECT_EQ(BIO_OPEN_FAILED, BIOgetError());
    EXPECT_NE(0, BIOgetOsError());
    EXPECT_EQ(nullptr, BIOopen(nullptr, dir.c_str(), O_RDONLY, 0)); // a directory
    std::string x = file(dir, "x", "1");
    BioId *keep = BIOopen(nullptr, x.c_str(), O_RDONLY, 0); // the default pool exists
    OSsetAllocFailAfter(0);
    EXPECT_EQ(nullptr, BIOopen(nullptr, x.c_str(), O_RDONLY, 0));
    OSsetAllocFailAfter(-1);
    EXPECT_EQ(0, BIOclose(keep));
    // Pools, opens and the first read under each failure in turn.
    FAULTeachAllocation([&](int) {
        BioPool *pool = BIOpoolNew(64, 4);
        BioId *b = pool ? BIOopen(pool, x.c_str(), O_RDONLY, 0) : nullptr;
        char c = 0;
        bool ok = b && BIOread(b, &c, 1) == 1 && c == '1';
        BIOclose(b);
        BIOpoolFree(pool);
        return ok;
    });
}

TEST_F(BioTest, FileGoneWhileItsHandleWasClosedGivesAReopenError)
{
    std::string dir = TESTscratchDir("bio_gone");
    BioPool *pool = BIOpoolNew(16, 2);
    std::vector<BioId *> bio;
    for (int i = 0; i <= BIO_MAX_OPEN_HANDLES; i++)
        bio.push_back(BIOopen(pool, file(dir, "g" + std::to_string(i), "0123456789abcdefXYZ").c_str(), O_RDONLY, 0));
    ASSERT_EQ(-1, bio[0]->fd); // the oldest handle was closed for the newest
    ASSERT_EQ(0, OSremove(bio[0]->path));
    char buf[4];
    EXPECT_EQ(-1, BIOreadAt(bio[0], buf, 4, 0));
    EXPECT_EQ(BIO_REOPEN_FAILED, BIOgetError());
    EXPECT_NE(0, BIOgetOsError());
    EXPECT_EQ(3, BIOreadAt(bio[1], buf, 4, 16)); // the others are unharmed
    EXPECT_EQ("XYZ", std::string(buf, 3));
    for (BioId *b : bio) EXPECT_EQ(0, BIOclose(b));
    BIOpoolFree(pool);
}

// Bytes in place: inside one block they are the file's (pending writes
// included); across a block's end or past the file's end the caller reads
// them; a block that cannot be read fails as a read does.
TEST_F(BioTest, PeekGivesBytesInPlaceWithinOneBlock)
{
    std::string dir = TESTscratchDir("bio_peek");
    BioPool *pool = BIOpoolNew(16, 2);
    std::vector<BioId *> bio;
    for (int i = 0; i <= BIO_MAX_OPEN_HANDLES; i++)
        bio.push_back(BIOopen(pool, file(dir, "p" + std::to_string(i), "0123456789abcdefXYZ").c_str(), O_RDWR, 0));
    BioId *f = bio.back();
    bool failed = true;
    const char *p = BIOpeekAt(f, 4, 2, &failed);
    ASSERT_NE(nullptr, p);
    EXPECT_FALSE(failed);
    EXPECT_EQ("2345", std::string(p, 4));
    ASSERT_EQ(1, BIOwriteAt(f, "#", 1, 17));
    p = BIOpeekAt(f, 3, 16, &failed);
    ASSERT_NE(nullptr, p);
    EXPECT_EQ("X#Z", std::string(p, 3));
    struct {
        int32_t count;
        int64_t offset;
    } outside[] = {{4, 14}, {2, 18}, {1, 19}, {1, -1}, {17, 0}};
    for (auto &c : outside) {
        failed = true;
        EXPECT_EQ(nullptr, BIOpeekAt(f, c.count, c.offset, &failed)) << c.offset;
        EXPECT_FALSE(failed) << c.offset;
    }
    // the oldest handle was closed for the newest; its file is gone
    ASSERT_EQ(-1, bio[0]->fd);
    ASSERT_EQ(0, OSremove(bio[0]->path));
    EXPECT_EQ(nullptr, BIOpeekAt(bio[0], 4, 0, &failed));
    EXPECT_TRUE(failed);
    EXPECT_EQ(BIO_REOPEN_FAILED, BIOgetError());
    for (BioId *b : bio) EXPECT_EQ(0, BIOclose(b));
    BIOpoolFree(pool);
}

TEST_F(BioTest, ChangingTheBlockSizeWritesDirtyBlocksFirst)
{
    std::string dir = TESTscratchDir("bio_resize");
    std::string p = file(dir, "r", std::string(5000, '-'));
    BioPool *pool = BIOpoolNew(512, 4);
    BioId *b = BIOopen(pool, p.c_str(), O_RDWR, 0);
    EXPECT_EQ(5, BIOwriteAt(b, "HELLO", 5, 600));
    EXPECT_EQ(pool, BIOpoolResize(pool, 1024, 6));
    EXPECT_EQ(1024, BIOpoolBlockSize(pool));
    EXPECT_EQ(6, BIOpoolBlockCount(pool));
    EXPECT_EQ("HELLO", TESTreadFile(p).substr(600, 5)); // on disk before the close
    char buf[5];
    EXPECT_EQ(5, BIOreadAt(b, buf, 5, 600));
    EXPECT_EQ("HELLO", std::string(buf, 5));
    // Shrinking writes the dropped dirty blocks; growing again reuses them.
    for (int i = 0; i < 6; i++) BIOwriteAt(b, "#", 1, i * 1024 / 2);
    EXPECT_EQ(0, BIOpoolSetSize(pool, 1024, 1));
    EXPECT_EQ(0, BIOpoolSetSize(pool, 1024, 8));
    EXPECT_EQ(nullptr, BIOpoolResize(pool, 0, 3));
    EXPECT_EQ(BIO_BAD_ARGUMENT, BIOgetError());
    EXPECT_EQ(0, BIOclose(b));
    std::string disk = TESTreadFile(p);
    for (int i = 0; i < 6; i++) EXPECT_EQ('#', disk[(size_t)i * 512]);
    BIOpoolFree(pool);
}

// A pool makes its blocks as loads need them, up to its count: a large pool
// over a small read costs the blocks read; a shrink drops made blocks, a
// growth makes none, and a block that cannot be made is taken from those in use.
TEST_F(BioTest, BlocksAreMadeAsLoadsNeedThem)
{
    // Blocks larger than the pool's memory chunks: each is an allocation of its own.
    const int32_t kBlock = 20000;
    std::string dir = TESTscratchDir("bio_made");
    std::string p = file(dir, "m", std::string(kBlock * 20, 'm'));
    struct Step {
        const char *what;
        int32_t blocks;  // resize to this count first (0: keep)
        int64_t readTo;  // read bytes [0, readTo) a block at a time
        bool failMaking; // allocations fail while reading
        int32_t made;    // blocks made afterwards
        int32_t held;    // blocks holding the file afterwards
    };
    const Step steps[] = {
        {"a new pool makes none", 0, 0, false, 0, 0},
        {"three blocks read make three", 0, kBlock * 3, false, 3, 3},
        {"the same blocks again make none", 0, kBlock * 3, false, 3, 3},
        {"two more blocks make two", 0, kBlock * 5, false, 5, 5},
        {"no memory: a block in use is taken", 0, kBlock * 7, true, 5, 5},
        {"a shrink drops made blocks", 2, 0, false, 2, 2},
        {"a growth makes none", 1000, 0, false, 2, 2},
        {"the whole file makes one block each", 0, kBlock * 20, false, 20, 20},
    };
    BioPool *pool = BIOpoolNew(kBlock, 1000);
    ASSERT_NE(nullptr, pool);
    EXPECT_EQ(1000, BIOpoolBlockCount(pool));
    BioId *b = BIOopen(pool, p.c_str(), O_RDONLY, 0);
    ASSERT_NE(nullptr, b);
    for (const Step &s : steps) {
        if (s.blocks) {
            ASSERT_EQ(0, BIOpoolSetSize(pool, kBlock, s.blocks)) << s.what;
        }
        if (s.failMaking) OSsetAllocFailAfter(0);
        for (int64_t at = 0; at < s.readTo; at += kBlock) {
            char c = 0;
            EXPECT_EQ(1, BIOreadAt(b, &c, 1, at)) << s.what << " at " << at;
            EXPECT_EQ('m', c) << s.what;
        }
        OSsetAllocFailAfter(-1);
        EXPECT_EQ(s.made, BIOpoolBlocksMade(pool)) << s.what;
        EXPECT_EQ(s.held, b->cachedBlocks) << s.what;
        if (s.blocks) {
            EXPECT_EQ(s.blocks, BIOpoolBlockCount(pool)) << s.what;
        }
    }
    EXPECT_EQ(0, BIOclose(b));
    BIOpoolFree(pool);
}

TEST_F(BioTest, FailedWriteBackStillFreesTheHandle)
{
    std::string dir = TESTscratchDir("bio_writefail");
    std::string p = file(dir, "w", "original");
    BioId *b = BIOopen(nullptr, p.c_str(), O_RDWR, 0);
    EXPECT_EQ(3, BIOwriteAt(b, "NEW", 3, 0));
    OSsetWriteFailAfter(0);
    EXPECT_EQ(-1, BIOclose(b));
    EXPECT_TRUE(BIOgetError() == BIO_SHORT_WRITE || BIOgetError() == BIO_SEEK_FAILED);
    OSsetWriteFailAfter(-1);
    EXPECT_EQ("original", TESTreadFile(p));
    // A failed flush keeps the block dirty, so a later flush can still write it.
    BioPool *pool = BIOpoolNew(64, 2);
    b = BIOopen(pool, p.c_str(), O_RDWR, 0);
    BIOwriteAt(b, "X", 1, 0);
    OSsetWriteFailAfter(0);
    EXPECT_EQ(-1, BIOflushPool(pool));
    OSsetWriteFailAfter(-1);
    EXPECT_EQ(0, BIOflushPool(pool));
    EXPECT_EQ("Xriginal", TESTreadFile(p));
    EXPECT_EQ(0, BIOclose(b));
    BIOpoolFree(pool);
}

struct FilterLog {
    std::vector<int64_t> offsets;
    static void fn(void *data, char *block, int64_t offset, int32_t valid)
    {
        ((FilterLog *)data)->offsets.push_back(offset);
        for (int32_t i = 0; i < valid; i++) block[i] ^= 0x20; // the element directory files are kept like this
    }
};

TEST_F(BioTest, FilterSeesEveryBlockReadFromDisk)
{
    std::string dir = TESTscratchDir("bio_filter");
    std::string text(300, 'a');
    BioPool *pool = BIOpoolNew(128, 2);
    BioId *b = BIOopen(pool, file(dir, "f", text).c_str(), O_RDONLY, 0);
    FilterLog log;
    BioFilter filter = {FilterLog::fn, &log};
    EXPECT_EQ(-1, BIOsetFilter(b, 1, &filter));
    EXPECT_EQ(0, BIOsetFilter(b, 0, &filter));
    char buf[300];
    EXPECT_EQ(300, BIOreadAt(b, buf, 300, 0));
    EXPECT_EQ(std::string(300, 'A'), std::string(buf, 300));
    EXPECT_EQ((std::vector<int64_t>{0, 128, 256}), log.offsets);
    EXPECT_EQ(0, BIOsetFilter(b, 0, nullptr));
    EXPECT_EQ(0, BIOclose(b));
    BIOpoolFree(pool);
}

TEST_F(BioTest, BlocksOfAClosedFileAreTakenBeforeOtherFilesBlocks)
{
    // Pool of 4: a keeps 2 blocks; b loads 2 and closes; c's 2 loads must
    // reuse b's blocks, leaving a's cached (a's filter sees no second load).
    std::string dir = TESTscratchDir("bio_closedfirst");
    std::string text(256, 'a');
    BioPool *pool = BIOpoolNew(128, 4);
    BioId *a = BIOopen(pool, file(dir, "a", text).c_str(), O_RDONLY, 0);
    FilterLog log;
    BioFilter filter = {FilterLog::fn, &log};
    ASSERT_EQ(0, BIOsetFilter(a, 0, &filter));
    char buf[256];
    ASSERT_EQ(256, BIOreadAt(a, buf, 256, 0));
    for (int round = 0; round < 3; round++) {
        BioId *b = BIOopen(pool, file(dir, "b", text).c_str(), O_RDONLY, 0);
        ASSERT_EQ(256, BIOreadAt(b, buf, 256, 0));
        EXPECT_EQ(0, BIOclose(b));
        BioId *c = BIOopen(pool, file(dir, "c", text).c_str(), O_RDONLY, 0);
        ASSERT_EQ(128, BIOreadAt(c, buf, 128, 128));
        ASSERT_EQ(128, BIOreadAt(c, buf, 128, 0));
        EXPECT_EQ(std::string(128, 'a'), std::string(buf, 128));
        EXPECT_EQ(0, BIOclose(c));
    }
    ASSERT_EQ(256, BIOreadAt(a, buf, 256, 0));
    EXPECT_EQ(std::string(256, 'A'), std::string(buf, 256));
    EXPECT_EQ((std::vector<int64_t>{0, 128}), log.offsets);
    EXPECT_EQ(0, BIOclose(a));
    BIOpoolFree(pool);
}

TEST_F(BioTest, DefaultPoolLivesWhileFilesUseIt)
{
    std::string dir = TESTscratchDir("bio_default");
    EXPECT_EQ(nullptr, BIOdefaultPool());
    BioId *a = BIOopen(nullptr, file(dir, "a", "a").c_str(), O_RDONLY, 0);
    ASSERT_NE(nullptr, BIOdefaultPool());
    EXPECT_EQ(BIO_DEFAULT_BLOCK_SIZE, BIOpoolBlockSize(nullptr));
    EXPECT_EQ(BIO_DEFAULT_BLOCK_COUNT, BIOpoolBlockCount(nullptr));
    BioPool *own = BIOpoolNew(256, 2);
    BioId *b = BIOopen(own, file(dir, "b", "b").c_str(), O_RDONLY, 0); // counts as a user too
    EXPECT_EQ(0, BIOclose(a));
    EXPECT_NE(nullptr, BIOdefaultPool());
    EXPECT_EQ(0, BIOclose(b));
    EXPECT_EQ(nullptr, BIOdefaultPool());
    BIOpoolFree(own);
    EXPECT_EQ(0, BIOclose(nullptr));
}

} // namespace
