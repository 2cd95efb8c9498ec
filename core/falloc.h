// Memory pools: many small objects carved from large chunks and released all
// at once by clearing or destroying the pool. Objects are never freed one by one.
#pragma once

#include <cstddef>
#include <cstdint>

enum : uint32_t { FALLOC_TAG = 0xFFFFBAD1u, FALLOC_DEAD = 0x0000452Eu };

// Errors of the pools (arguments in brackets).
enum {
    FALLOC_ERR_NO_MEMORY = 6006, // no memory for a chunk or a big block ["memory block"]
    FALLOC_ERR_BAD_POOL = 8011   // a bad pool handle [the routine's name]
};

struct Falloc {
    int64_t freeCount;   // bytes left in the current chunk
    char *nextFree;      // first free byte of the current chunk
    int32_t current;     // index of the current chunk, -1 when none is in use
    int32_t chunkCount;  // chunks allocated so far
    char **chunks;       // every chunk, kept for reuse after a clear (NULL until the first)
    void **bigBlocks;    // blocks too large for a chunk (NULL until the first)
    int32_t bigCount;
    uint32_t tag;        // FALLOC_TAG while alive
    int64_t chunkSize;   // 4,084 unless changed
    int64_t byteTotal;   // statistics only
    int64_t *chunkSizes; // the size each chunk was made with
    // The arrays' first entries live here (most pools never grow past one
    // chunk); an array that grows past one entry moves to the heap.
    char *firstChunk;
    int64_t firstChunkSize;
    void *firstBig;
};

// A new empty pool; NULL when memory is short (nothing is left allocated).
Falloc *FALLOCnew(void);
// The size of chunks made from now on.
void FALLOCsetChunkSize(Falloc *pool, int64_t size);
// size bytes inside the pool, 8-aligned and rounded up to a multiple of 8,
// zero-filled when zero is set. NULL with error 8011 for a bad pool, 6006 when
// memory runs out (the pool then stays as it was).
void *FALLOCalloc(Falloc *pool, size_t size, int zero);
// A copy of the text in the pool; NULL when it cannot be allocated.
char *FALLOCstrdup(Falloc *pool, const char *text);
// Rewinds the pool: chunks are kept for reuse, big blocks are freed.
void FALLOCclear(Falloc *pool);
// Frees every chunk and big block; the pool stays usable and empty.
void FALLOCpurge(Falloc *pool);
// Frees everything, the pool included; NULL is ignored.
void FALLOCdestroy(Falloc *pool);
// A pool kept inside a block of its owner's: FALLOCinit makes it empty (no
// allocation), FALLOCfinish frees what it holds but not the Falloc itself,
// which is then dead until the next FALLOCinit.
void FALLOCinit(Falloc *pool);
void FALLOCfinish(Falloc *pool);
