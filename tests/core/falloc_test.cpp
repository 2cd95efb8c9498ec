// Pools: layout of allocations in chunks and big blocks, reuse after a
// clear, bad handles and exhausted heaps.
#include "core/falloc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/err.h"
#include "core/os.h"

namespace {

// Collects the numbers of the reports. Its members are static because the callback is a plain
// function without an object.
struct Reports {
    static std::vector<int> numbers;
    static void callback(intptr_t, const char *, const char *, int n) { numbers.push_back(n); }
};
std::vector<int> Reports::numbers;

// Fixture that catches error numbers and notes the count of heap blocks, so a test can show that
// its pools gave back what they took.
class FallocTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Reports::numbers.clear();
        ERRsetCallback(nullptr, Reports::callback, 0);
        ERRsetLog(nullptr, nullptr);
        start = OSblockCount();
    }
    void TearDown() override
    {
        // A test left early by an ASSERT may still have failures switched on, which would then hit
        // the next test.
        OSsetAllocFailAfter(-1);
        ERRsetCallback(nullptr, nullptr, 0);
    }
    int32_t start = 0;
};

TEST_F(FallocTest, SmallAllocationsAreRoundedAndPackedInOneChunk)
{
    Falloc *p = FALLOCnew();
    ASSERT_NE(nullptr, p);
    char *a = (char *)FALLOCalloc(p, 1, 0);
    char *b = (char *)FALLOCalloc(p, 1, 0);
    // One byte is rounded up to 8, and the next request follows directly.
    EXPECT_EQ(8, b - a);
    EXPECT_EQ(0u, (uintptr_t)a % 8);
    FALLOCdestroy(p);
    EXPECT_EQ(start, OSblockCount());
}

TEST_F(FallocTest, ChunkBoundariesAndBigBlocks)
{
    Falloc *p = FALLOCnew();
    char *first = nullptr;
    // 510 requests of 8 bytes take 4,080 and leave 4, so a chunk offers 4,084 bytes. The next
    // request needs 8 and opens a second chunk.
    for (int i = 0; i < 510; i++) {
        char *c = (char *)FALLOCalloc(p, 8, 0);
        if (i == 0) first = c;
        EXPECT_EQ(first + 8 * i, c);
    }
    EXPECT_EQ(1, p->chunkCount);
    EXPECT_EQ(4, p->freeCount);
    char *next = (char *)FALLOCalloc(p, 8, 0);
    EXPECT_EQ(2, p->chunkCount);
    EXPECT_EQ(p->chunks[1], next);

    // 4,080 still comes from a chunk; 4,081 (4,088) is a big block that leaves
    // the current chunk's free space for later small requests.
    char *whole = (char *)FALLOCalloc(p, 4080, 0);
    EXPECT_EQ(p->chunks[2], whole);
    EXPECT_EQ(4, p->freeCount);
    char *big = (char *)FALLOCalloc(p, 4081, 1);
    EXPECT_EQ(1, p->bigCount);
    EXPECT_EQ(p->bigBlocks[0], big);
    // The last argument asks for zeroed memory, which covers the rounded size up to byte 4,087.
    EXPECT_EQ(0, big[4087]);
    EXPECT_EQ(4, p->freeCount);
    EXPECT_EQ(3, p->chunkCount);
    FALLOCdestroy(p);
    EXPECT_EQ(start, OSblockCount());
}

TEST_F(FallocTest, ClearRefillsTheFirstChunkWithoutHeapCalls)
{
    Falloc *p = FALLOCnew();
    char *first = (char *)FALLOCalloc(p, 100, 0);
    // Each 100 is rounded to 104 and a chunk holds 39 of them, so the 101 requests spread over
    // three chunks.
    for (int i = 0; i < 100; i++) FALLOCalloc(p, 100, 0);
    FALLOCalloc(p, 10000, 0);
    int32_t chunks = p->chunkCount;
    FALLOCclear(p);
    EXPECT_EQ(0, p->bigCount);
    // Counted after the clear, which frees the big block but keeps the chunks. The same requests
    // must then fit without a new block.
    int32_t blocks = OSblockCount();
    EXPECT_EQ(first, FALLOCalloc(p, 100, 0));
    for (int i = 0; i < 100; i++) FALLOCalloc(p, 100, 0);
    EXPECT_EQ(chunks, p->chunkCount);
    EXPECT_EQ(blocks, OSblockCount());
    FALLOCdestroy(p);
}

TEST_F(FallocTest, ReusedChunkMadeSmallerThanTheNewChunkSizeIsReplaced)
{
    Falloc *p = FALLOCnew();
    FALLOCsetChunkSize(p, 64);
    FALLOCalloc(p, 64, 0);
    FALLOCclear(p);
    FALLOCsetChunkSize(p, 4096);
    // The kept chunk has only 64 bytes. Handing it out as if it had the new size would let this
    // request run past its end.
    char *c = (char *)FALLOCalloc(p, 1000, 0);
    ASSERT_NE(nullptr, c);
    memset(c, 1, 1000); // the sanitizer catches a write past a 64-byte chunk
    EXPECT_EQ(4096 - 1000, p->freeCount);
    FALLOCdestroy(p);
}

TEST_F(FallocTest, PurgeFreesEverythingAndThePoolStaysUsable)
{
    Falloc *p = FALLOCnew();
    for (int i = 0; i < 50; i++) FALLOCalloc(p, 500, 0);
    FALLOCalloc(p, 9000, 0);
    FALLOCpurge(p);
    EXPECT_EQ(0, p->chunkCount);
    EXPECT_EQ(0, p->bigCount);
    EXPECT_NE(nullptr, FALLOCstrdup(p, "still works"));
    FALLOCdestroy(p);
    EXPECT_EQ(start, OSblockCount());
}

TEST_F(FallocTest, BadHandlesReport8011AndChangeNothing)
{
    // A handle made by hand: the zeroed fields hold no pointers, and the tag alone must make the
    // four calls stop before they touch anything.
    Falloc dead;
    memset(&dead, 0, sizeof dead);
    dead.tag = FALLOC_DEAD;
    EXPECT_EQ(nullptr, FALLOCalloc(&dead, 8, 0));
    FALLOCclear(&dead);
    FALLOCpurge(&dead);
    FALLOCdestroy(&dead);
    EXPECT_EQ((std::vector<int>{8011, 8011, 8011, 8011}), Reports::numbers);
    FALLOCdestroy(nullptr);
    // A null pool is accepted without a report, so the count stays at 4.
    EXPECT_EQ(4u, Reports::numbers.size());
}

TEST_F(FallocTest, ExhaustedHeapReports6006AndLeavesThePoolConsistent)
{
    Falloc *p = FALLOCnew();
    // Leaves 4,084 - 4,000 = 84 bytes in the chunk: too few for the 200 below, but enough for the
    // 80 asked for after the failures.
    FALLOCalloc(p, 4000, 0);
    OSsetAllocFailAfter(0);
    EXPECT_EQ(nullptr, FALLOCalloc(p, 200, 0)); // needs a second chunk
    EXPECT_EQ(nullptr, FALLOCalloc(p, 20000, 0)); // a big block
    OSsetAllocFailAfter(-1);
    EXPECT_EQ((std::vector<int>{6006, 6006}), Reports::numbers);
    // The failed requests must not move the pool to a chunk it did not get.
    EXPECT_EQ(0, p->current);
    EXPECT_EQ(1, p->chunkCount);
    // The pool goes on where it was.
    EXPECT_NE(nullptr, FALLOCalloc(p, 80, 0));
    EXPECT_NE(nullptr, FALLOCalloc(p, 200, 0));
    EXPECT_EQ(2, p->chunkCount);
    FALLOCdestroy(p);

    OSsetAllocFailAfter(0); // the header
    EXPECT_EQ(nullptr, FALLOCnew());
    OSsetAllocFailAfter(-1);
    EXPECT_EQ(start, OSblockCount());

    // An empty pool is its header alone, and its first chunk one more block
    // (the chunk arrays start in the header); a second chunk moves both arrays
    // to the heap. A failure at any of these leaves the pool as it was and
    // usable, and nothing leaks.
    struct Case {
        // chunksBefore is the number of chunks filled first, and fail the number of allocations
        // that still succeed before one fails. Going from one chunk to two takes three
        // allocations, the chunk and both arrays, hence the cases 0, 1 and 2.
        int chunksBefore, fail;
    } cases[] = {{0, 0}, {1, 0}, {1, 1}, {1, 2}, {2, 0}};
    for (const Case &c : cases) {
        Reports::numbers.clear();
        int32_t blocks = OSblockCount();
        Falloc *q = FALLOCnew();
        ASSERT_NE(nullptr, q);
        EXPECT_EQ(blocks + 1, OSblockCount());
        // A request of 4,000 leaves too little for another, so each one takes a chunk of its own.
        for (int i = 0; i < c.chunksBefore; i++) FALLOCalloc(q, 4000, 0);
        if (c.chunksBefore == 1) EXPECT_EQ(blocks + 2, OSblockCount());
        OSsetAllocFailAfter(c.fail);
        EXPECT_EQ(nullptr, FALLOCalloc(q, 4000, 0)) << c.chunksBefore << "/" << c.fail;
        OSsetAllocFailAfter(-1);
        EXPECT_EQ((std::vector<int>{6006}), Reports::numbers) << c.fail;
        // An empty pool has the index -1, and a failure brings it back to the last chunk in use.
        EXPECT_EQ(c.chunksBefore - 1, q->current) << c.fail;
        EXPECT_EQ(c.chunksBefore, q->chunkCount) << c.fail;
        char *a = (char *)FALLOCalloc(q, 4000, 0), *b = (char *)FALLOCalloc(q, 4000, 0);
        ASSERT_TRUE(a && b);
        EXPECT_EQ(c.chunksBefore + 2, q->chunkCount) << c.fail;
        // The new chunks take the next free places in the array, so the failed attempt left no
        // gap.
        EXPECT_EQ(a, q->chunks[c.chunksBefore]);
        EXPECT_EQ(b, q->chunks[c.chunksBefore + 1]);
        FALLOCclear(q); // chunks kept and reused in order
        EXPECT_EQ(q->chunks[0], FALLOCalloc(q, 4000, 0));
        FALLOCpurge(q);
        // The header alone is left, so the purge gives back the arrays moved to the heap as well
        // as the chunks.
        EXPECT_EQ(blocks + 1, OSblockCount());
        EXPECT_NE(nullptr, FALLOCalloc(q, 8, 0));
        FALLOCdestroy(q);
        EXPECT_EQ(blocks, OSblockCount()) << c.fail;
    }
    // The same for a first big block.
    Reports::numbers.clear();
    Falloc *q = FALLOCnew();
    OSsetAllocFailAfter(0);
    EXPECT_EQ(nullptr, FALLOCalloc(q, 20000, 0));
    OSsetAllocFailAfter(-1);
    EXPECT_EQ((std::vector<int>{6006}), Reports::numbers);
    EXPECT_EQ(0, q->bigCount);
    EXPECT_NE(nullptr, FALLOCalloc(q, 20000, 0));
    FALLOCdestroy(q);
    EXPECT_EQ(start, OSblockCount());
}

TEST(OsMemory, WrappersCountBlocksAndNeverTruncate)
{
    int32_t n = OSblockCount();
    void *a = OSmalloc(70000); // above the old 64 KB limit: the whole size
    ASSERT_NE(nullptr, a);
    memset(a, 0xAB, 70000);
    void *b = OScalloc(100);
    EXPECT_EQ(n + 2, OSblockCount());
    // Unlike the C library's realloc, a null block is not allocated anew, and the count stays the
    // same.
    EXPECT_EQ(nullptr, OSrealloc(nullptr, 10));
    EXPECT_EQ(n + 2, OSblockCount());
    a = OSrealloc(a, 140000);
    EXPECT_EQ(0xAB, ((unsigned char *)a)[69999]);
    OSfree(a);
    OSfree(b);
    OSfree(nullptr);
    EXPECT_EQ(n - 1, OSblockCount());
}

TEST(OsMemory, CopyFillAndCompareWorkOnTheFullCount)
{
    // The result is the difference of the first unequal bytes, 98 - 90 = 8, not just a sign. Bytes
    // count as unsigned, so 0xFF against 0 below gives 255 and not -1.
    EXPECT_EQ('b' - 'Z', OSmemcmp("ab", "aZ", 2));
    EXPECT_EQ(0, OSmemcmp("ab", "aZ", 1));
    EXPECT_EQ(0, OSmemcmp("x", "y", 0));
    EXPECT_EQ(255, OSmemcmp("\xff", "\x00", 1));
    // 70,000 is more than 16 bits can hold. A count cut to 16 bits would be 4,464 and would miss
    // the last bytes.
    std::vector<unsigned char> big(70000, 0), other(70000, 0);
    // Only the low byte of the fill value is used, so 0x1FF writes 0xFF.
    OSmemset(big.data(), 0x1FF, 70000);
    EXPECT_EQ(0xFF, big[69999]);
    other[69999] = 0xFF;
    EXPECT_LT(OSmemcmp(other.data(), big.data(), 70000), 0);
    OSmemcpy(other.data(), big.data(), 70000);
    EXPECT_EQ(0, OSmemcmp(other.data(), big.data(), 70000));
    char s[] = "abcdef";
    // Source and target overlap. A plain copy from the front would read bytes it had just written
    // and repeat the 'a'.
    OSmemmove(s + 1, s, 4);
    EXPECT_STREQ("aabcdf", s);
}

} // namespace
