// Memory pools (arenas) over the counted heap wrappers.
#include "core/falloc.h"

#include "core/assert.h"
#include "core/err.h"
#include "core/os.h"

#include <cstring>

static const int64_t DEFAULT_CHUNK = 4084;

void FALLOCinit(Falloc *p)
{
    OS_ASSERT(p);
    memset(p, 0, sizeof *p);
    p->current = -1;
    p->tag = FALLOC_TAG;
    p->chunkSize = DEFAULT_CHUNK;
}

Falloc *FALLOCnew(void)
{
    // The chunk and big-block arrays start in the header and the first chunk
    // comes with the first block: an empty pool is one allocation.
    Falloc *p = (Falloc *)OSmalloc(sizeof(Falloc));
    if (!p) {
        OSfree(p); // balances the failed allocation (core/os.h)
        return nullptr;
    }
    FALLOCinit(p);
    return p;
}

void FALLOCsetChunkSize(Falloc *pool, int64_t size)
{
    if (pool && size > 0) pool->chunkSize = size;
}

// Makes room for count + 1 entries of an array whose first entry can live
// in the header (inlineSlot); false when memory is short (the array is then
// as it was).
static bool _FALLOCgrow(void **array, void *inlineSlot, int32_t count, size_t entry)
{
    OS_ASSERT(array && inlineSlot && count >= 0 && entry > 0);
    OS_ASSERT(*array != inlineSlot || count <= 1);
    if (!*array || (*array == inlineSlot && count == 0)) {
        *array = inlineSlot;
        return true;
    }
    if (*array == inlineSlot) {
        void *moved = OSmalloc((size_t)(count + 1) * entry);
        if (!moved) {
            OSfree(moved); // balances the failed allocation (core/os.h)
            return false;
        }
        memcpy(moved, inlineSlot, entry);
        *array = moved;
        return true;
    }
    void *n = OSrealloc(*array, (size_t)(count + 1) * entry);
    if (!n) return false;
    *array = n;
    return true;
}

// Frees an array unless it is the header's own slot (or was never made).
static void _FALLOCfreeArray(void *array, void *inlineSlot)
{
    if (array != inlineSlot) OSrelease(array);
}

void *FALLOCalloc(Falloc *pool, size_t size, int zero)
{
    if (!pool || pool->tag != FALLOC_TAG) {
        ERRreport(nullptr, FALLOC_ERR_BAD_POOL, "FALLOCalloc");
        return nullptr;
    }
    if (size > (size_t)INT64_MAX - 8) {
        ERRreport(nullptr, FALLOC_ERR_NO_MEMORY, "memory block");
        return nullptr;
    }
    int64_t want = (int64_t)((size + 7) & ~(size_t)7);
    char *result;
    if (pool->freeCount >= want && pool->nextFree) {
        result = pool->nextFree;
        pool->nextFree += want;
        pool->freeCount -= want;
    } else if (want <= pool->chunkSize) {
        // The next chunk: one kept from before a clear, or a new one. The chunk
        // index moves only once the chunk is there, so a failure leaves the pool
        // as it was.
        int32_t next = pool->current + 1;
        if (next < pool->chunkCount && pool->chunkSizes[next] < want) {
            // Kept from before a change of chunk size and too small: replace it.
            char *c = (char *)OSmalloc((size_t)pool->chunkSize);
            if (!c) {
                OSfree(c);
                ERRreport(nullptr, FALLOC_ERR_NO_MEMORY, "memory block");
                return nullptr;
            }
            OSfree(pool->chunks[next]);
            pool->chunks[next] = c;
            pool->chunkSizes[next] = pool->chunkSize;
        } else if (next >= pool->chunkCount) {
            if (!_FALLOCgrow((void **)&pool->chunks, &pool->firstChunk, pool->chunkCount, sizeof(char *)) ||
                !_FALLOCgrow((void **)&pool->chunkSizes, &pool->firstChunkSize, pool->chunkCount, sizeof(int64_t))) {
                ERRreport(nullptr, FALLOC_ERR_NO_MEMORY, "memory block");
                return nullptr;
            }
            char *c = (char *)OSmalloc((size_t)pool->chunkSize);
            if (!c) {
                OSfree(c);
                ERRreport(nullptr, FALLOC_ERR_NO_MEMORY, "memory block");
                return nullptr;
            }
            pool->chunks[pool->chunkCount] = c;
            pool->chunkSizes[pool->chunkCount] = pool->chunkSize;
            pool->chunkCount++;
            pool->byteTotal += pool->chunkSize;
        }
        pool->current = next;
        result = pool->chunks[next];
        pool->freeCount = pool->chunkSizes[next] - want;
        pool->nextFree = result + want;
    } else {
        // A big block of its own; the current chunk keeps filling.
        if (!_FALLOCgrow((void **)&pool->bigBlocks, &pool->firstBig, pool->bigCount, sizeof(void *))) {
            ERRreport(nullptr, FALLOC_ERR_NO_MEMORY, "memory block");
            return nullptr;
        }
        result = (char *)OSmalloc((size_t)want);
        if (!result) {
            OSfree(result);
            ERRreport(nullptr, FALLOC_ERR_NO_MEMORY, "memory block");
            return nullptr;
        }
        pool->bigBlocks[pool->bigCount++] = result;
        pool->byteTotal += want;
    }
    if (zero) OSmemset(result, 0, (size_t)want);
    return result;
}

char *FALLOCstrdup(Falloc *pool, const char *text)
{
    if (!text) return nullptr;
    size_t n = strlen(text) + 1;
    char *c = (char *)FALLOCalloc(pool, n, 0);
    if (c) OSmemcpy(c, text, n);
    return c;
}

static void _FALLOCfreeBig(Falloc *pool)
{
    for (int32_t i = 0; i < pool->bigCount; i++) OSfree(pool->bigBlocks[i]);
    pool->bigCount = 0;
}

void FALLOCclear(Falloc *pool)
{
    if (!pool || pool->tag != FALLOC_TAG) {
        ERRreport(nullptr, FALLOC_ERR_BAD_POOL, "FALLOCclear");
        return;
    }
    pool->current = -1;
    pool->freeCount = 0;
    pool->nextFree = nullptr;
    _FALLOCfreeBig(pool);
    pool->byteTotal = 0;
}

void FALLOCpurge(Falloc *pool)
{
    if (!pool || pool->tag != FALLOC_TAG) {
        ERRreport(nullptr, FALLOC_ERR_BAD_POOL, "FALLOCpurge");
        return;
    }
    for (int32_t i = 0; i < pool->chunkCount; i++) OSfree(pool->chunks[i]);
    pool->chunkCount = 0;
    _FALLOCfreeBig(pool);
    // The arrays go back to the header's slots.
    _FALLOCfreeArray(pool->chunks, &pool->firstChunk);
    _FALLOCfreeArray(pool->bigBlocks, &pool->firstBig);
    _FALLOCfreeArray(pool->chunkSizes, &pool->firstChunkSize);
    pool->chunks = nullptr;
    pool->bigBlocks = nullptr;
    pool->chunkSizes = nullptr;
    pool->freeCount = 0;
    pool->nextFree = nullptr;
    pool->current = -1;
    pool->byteTotal = 0;
}

void FALLOCfinish(Falloc *pool)
{
    if (!pool) return;
    if (pool->tag != FALLOC_TAG) {
        ERRreport(nullptr, FALLOC_ERR_BAD_POOL, "FALLOCfinish");
        return;
    }
    pool->tag = FALLOC_DEAD;
    for (int32_t i = 0; i < pool->chunkCount; i++) OSfree(pool->chunks[i]);
    _FALLOCfreeBig(pool);
    _FALLOCfreeArray(pool->chunks, &pool->firstChunk);
    _FALLOCfreeArray(pool->bigBlocks, &pool->firstBig);
    _FALLOCfreeArray(pool->chunkSizes, &pool->firstChunkSize);
}

void FALLOCdestroy(Falloc *pool)
{
    if (!pool) return;
    if (pool->tag != FALLOC_TAG) {
        ERRreport(nullptr, FALLOC_ERR_BAD_POOL, "FALLOCdestroy");
        return;
    }
    FALLOCfinish(pool);
    OSfree(pool);
}
