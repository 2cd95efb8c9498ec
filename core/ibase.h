// IBASE hashed record files: a persistent dictionary from byte-string keys to
// byte-string data (a header, a table of hash buckets, one binary search tree of
// records per bucket), read through the block cache, with the writer beside the
// reader. The byte layout is described in docs/ibase-format.md.
// Not a database: no deletion of records, no locking, one writer at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

struct BioId;
struct Ilist;
struct IbaseFree;

enum {
    IBASE_HEADER_SIZE = 88,
    IBASE_RECORD_HEADER_SIZE = 20,
    IBASE_VERSION = 0x00010604,
    IBASE_SHORT_HASH = (int32_t)0xA5A5A5A5, // hash parameter: hash the first 16 key bytes only
    IBASE_CHUNK_SIZE = 32767,               // piece size of IBASEgetChunks
    IBASE_MAX_BUCKETS = 16000               // the writer's bucket limit
};

// Numbered errors (core/err.h) reported for damaged files.
enum {
    IBASE_ERR_HEADER = 2140,  // magic, version or bucket table does not fit the file
    IBASE_ERR_RECORD = 2141,  // a record, link or data range lies outside the file
    IBASE_ERR_CYCLE = 2142    // a tree descent did not end (a cycle or an overlong chain)
};

// The five fields of a record header, in host order.
struct IbaseRecord {
    uint32_t dataOffset; // 0 no data; top bit set: held outside, low 31 bits its offset there
    uint32_t dataLength;
    uint32_t keyLength;
    uint32_t smaller;    // root of the subtree of smaller keys, 0 for none
    uint32_t greater;    // root of the subtree of greater keys, 0 for none
};

// An open IBASE file.
struct IbaseFile {
    BioId *bio;
    char *path;
    uint32_t bucketCount;
    uint32_t *buckets;     // root offsets, host order (as stored when bucketsRead is set)
    uint32_t hashParam;
    int16_t writeMode;     // 1 when opened for writing
    uint32_t recordCount;
    uint32_t longestKey;
    int16_t searchTree;    // writer flag, kept as given
    IbaseFree *freeHead;   // free regions of the file (writer only), by offset
    IbaseFree *freeTail;
    // A file opened for reading reads its bucket table a block at a time, as
    // lookups need it: one flag a 4 KB block of the file, set once read into
    // buckets (NULL: the whole table is read and in host order).
    unsigned char *bucketsRead;
};

// Opens path for reading. With check set, a wrong magic or version is refused.
// The bucket table is always checked against the file's size. NULL on failure
// (missing file, short header, bad magic or version, damaged table, no memory).
IbaseFile *IBASEopen(const char *path, int32_t check);
// IBASEopen without the magic and version checks.
IbaseFile *IBASEopenUnchecked(const char *path);

// The data of key (keyLength 0: key is NUL-terminated). Returns the data length
// with *data a new OSmalloc copy (free with OSfree; NULL for length 0);
// -1 absent or read failure/damage; -2 no memory or short data; -3 data held
// outside (its length and offset through the outs when not NULL); -4 no data.
// No memory is reported as ERR_NO_MEMORY (core/err.h), whatever step ran out.
int32_t IBASEget(IbaseFile *file, const void *key, int32_t keyLength, void **data,
                 uint32_t *outsideLength, uint32_t *outsideOffset);
// As IBASEget; for an absent key (-1), *leadAbsent (when not NULL) also tells
// whether the search showed that the key's bucket (IBASEhash) holds no key at
// all that begins with the key's first byte. False after damage or a failed read.
int32_t IBASEgetLead(IbaseFile *file, const void *key, int32_t keyLength, void **data,
                     uint32_t *outsideLength, uint32_t *outsideOffset, bool *leadAbsent);

// One piece appended by IBASEgetChunks as the data of an unnamed list item.
struct IbaseChunk {
    int32_t length;
    char *data; // OSmalloc block; the caller frees it and the chunk record
};
// As IBASEget, the data appended to list in pieces of at most 32,767 bytes, each
// an OSmalloc'd IbaseChunk. -2 also for a NULL list.
int32_t IBASEgetChunks(IbaseFile *file, const void *key, int32_t keyLength, Ilist *list,
                       uint32_t *outsideLength, uint32_t *outsideOffset);

// Finds the record of key. Returns its data offset (1 when the data is held
// outside, 0 when it has none), -1 when absent or on a read failure/damage,
// -2 when it ran out of memory (ERR_NO_MEMORY reported): the key may be there.
// header (may be NULL) receives the record's fields; lastVisited (may be NULL)
// the offset of the last record read (-1 when none); linkAt (may be NULL) the
// file offset of the link followed last (a bucket entry at 88 + 4 * bucket, or
// a record's smaller/greater field).
int64_t IBASElookup(IbaseFile *file, const void *key, int32_t keyLength, IbaseRecord *header,
                    int64_t *lastVisited, int64_t *linkAt);

// Orders counted byte strings: first differing byte (unsigned), else the
// shorter first. Negative, 0 or positive.
int32_t IBASEcompareKeys(const void *key1, int32_t length1, const void *key2, int32_t length2);
// The bucket of a key (0 for a bucket count of 0).
uint32_t IBASEhash(const void *key, int32_t length, uint32_t bucketCount, uint32_t hashParam);

// Closes without writing anything; NULL ignored.
void IBASEfree(IbaseFile *file);
// As IBASEfree; a file open for writing first gets its header and bucket
// table written. 0, or -1 when that write failed.
int32_t IBASEclose(IbaseFile *file);

// ---- Writer ------------------------------------------------------------------

// mode 1: creates (or truncates) path for writing; expectedRecords <= 0 means
// 4,000; buckets = expected / 15 within 1..16,000. mode 0: opens an existing
// file for writing (checked). NULL on failure.
IbaseFile *IBASEcreate(const char *path, int32_t mode, int32_t expectedRecords, int32_t searchTree);
// Stores data (dataLength bytes) under key (keyLength 0: NUL-terminated),
// replacing existing data. outsideLength > 0 or outsideOffset > 0 records data
// held outside the file instead (nothing written; data ignored). NULL data with
// length 0 records a record without data. 0, or -1 on a failure.
int32_t IBASEput(IbaseFile *file, const void *key, int32_t keyLength, const void *data,
                 int32_t dataLength, uint32_t outsideOffset, uint32_t outsideLength);
// Places the record of key for data of dataLength bytes (-1: a record without
// data; or outside data when outsideOffset or outsideLength is not 0) and
// returns the offset where the data goes (0 for no data or outside data), -1
// on a failure.
int64_t IBASEinsert(IbaseFile *file, const void *key, int32_t keyLength, int32_t dataLength,
                    uint32_t outsideOffset, uint32_t outsideLength);
// Closes file and removes it from disk; 0 or -1.
int32_t IBASEdeleteFile(IbaseFile *file);
// Writes every key, one per line, to stream; 1, or 0 on a read failure.
int32_t IBASEdumpKeys(IbaseFile *file, FILE *stream);
