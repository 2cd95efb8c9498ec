// Block-cached files: random-access reading and writing of large files through
// pools of fixed-size blocks, with OS handles closed oldest first and reopened
// on demand so that any number of files stays usable. Not a stream layer: no
// text modes, no line ends; bytes only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <fcntl.h>

struct BioPool;
struct BioBlock;

// Called after every block read from disk for a file, before the block is
// used: (filter data, block data, file offset of the block, valid bytes).
typedef void (*BioFilterFn)(void *data, char *block, int64_t offset, int32_t valid);

// What BIOsetFilter installs.
struct BioFilter {
    BioFilterFn fn;
    void *data;
};

// One open file. The OS descriptor may be closed and reopened behind the
// caller's back; the handle stays valid until BIOclose.
struct BioId {
    int32_t device;     // file identity: device number
    int32_t fileNo;     // file identity: unique per handle, so no two handles share blocks
    int fd;             // OS descriptor, -1 while closed
    int64_t position;   // current position
    int64_t size;       // file size as the cache sees it
    BioPool *pool;
    BioFilterFn filter; // or NULL
    void *filterData;
    BioId *older;       // list of open files, oldest to newest use
    BioId *newer;
    int32_t flags;      // O_* flags for reopening (no create, no truncate)
    int32_t cachedBlocks; // blocks of its pool holding a part of it
    char path[1];       // absolute path; the record is allocated to hold it whole
};

// Error codes of BIOgetError.
enum {
    BIO_EOF = 1,
    BIO_NOT_FOUND = 2,
    BIO_BAD_ARGUMENT = 3,
    BIO_NEGATIVE_POSITION = 4,
    BIO_SEEK_FAILED = 5,
    BIO_SHORT_WRITE = 6,
    BIO_READ_FAILED = 7,
    BIO_OPEN_FAILED = 8,
    BIO_OPENED_NOT_FOUND = 9,
    BIO_NO_HANDLE_TO_CLOSE = 10,
    BIO_REOPEN_FAILED = 12
};

enum {
    BIO_DEFAULT_BLOCK_SIZE = 4096,
    BIO_DEFAULT_BLOCK_COUNT = 4,
    BIO_MAX_OPEN_HANDLES = 11 // three quarters of the platform's 15, clamped to 10..40
};

// ---- Files -----------------------------------------------------------------

// Opens path (relative paths are made absolute from the current directory) on
// pool (NULL: the default pool) with O_* flags of <fcntl.h>: write-only becomes
// read-write, O_APPEND starts at the end; `mode` is not used. NULL on failure
// with the code in BIOgetError (8 open failed, 9 file gone); error 8000 when no
// memory is left for the handle.
BioId *BIOopen(BioPool *pool, const char *path, int32_t flags, int32_t mode);
// Writes the file's dirty blocks back, drops its blocks, closes and frees the
// handle. 0; -1 when a write-back failed (the handle is freed all the same,
// code 5 or 6 in BIOgetError). NULL gives 0.
int32_t BIOclose(BioId *file);
// Moves the position (origin 0 start, 1 current, 2 end); the new position.
// A negative result leaves the position, sets error 4 and is returned; another
// origin sets error 3 and gives -1. Past the end is allowed.
int64_t BIOseek(BioId *file, int64_t offset, int32_t origin);
int64_t BIOtell(BioId *file);
// Current size of the file as the cache sees it (pending writes included).
int64_t BIOsize(BioId *file);
// Copies count bytes from offset into buffer; the number copied (fewer at the
// end of the file), -1 on a failure (4 negative offset, or a block error).
// The position does not move.
int32_t BIOreadAt(BioId *file, void *buffer, int32_t count, int64_t offset);
// The count bytes at offset where they lie in the cached block that holds
// them all (the block read first when not cached), valid until the pool takes
// another block. NULL with *failed false when they do not lie whole in one
// block's valid bytes (read them with BIOreadAt); NULL with *failed true when
// the block could not be read (the error as BIOreadAt sets it).
const char *BIOpeekAt(BioId *file, int32_t count, int64_t offset, bool *failed);
// Writes count bytes at offset into the cache (blocks become dirty, the size
// grows, gaps read back as zeros); the number written, -1 on a failure.
int32_t BIOwriteAt(BioId *file, const void *buffer, int32_t count, int64_t offset);
// As BIOreadAt/BIOwriteAt at the current position, which advances by the count done.
int32_t BIOread(BioId *file, void *buffer, int32_t count);
int32_t BIOwrite(BioId *file, const void *buffer, int32_t count);
// Reads whole items one after another; the number of whole items read.
int32_t BIOreadItems(BioId *file, void *buffer, int32_t itemSize, int32_t itemCount);
// The next byte (0-255), advancing by one; -1 with error 1 at the end.
int32_t BIOgetc(BioId *file);
// Writes one byte at the position, advancing by one; the byte, -1 on a failure.
int32_t BIOputc(BioId *file, int32_t c);
// Copies bytes from the position up to and including the first delimiter, or
// up to max, or to the end of the data; the number copied (the position
// advances by it). No NUL is added; -1 on a failure.
int32_t BIOreadUntil(BioId *file, void *buffer, int32_t max, int32_t delimiter);
// Position of the first matching byte, which becomes the position; -1 with
// error 2 when none. start 0: forward from offset 0; 1: from the position in
// the direction (0 forward, 1 backward); 2: backward from the last byte.
// Other values give error 3 and -1.
int64_t BIOfindByte(BioId *file, int32_t c, int32_t start, int32_t direction);
// Installs filter (NULL removes it); a non-zero flag gives error 3 and -1, else 0.
int32_t BIOsetFilter(BioId *file, int32_t flag, const BioFilter *filter);
// The last error code and the OS error number recorded with it.
int32_t BIOgetError(void);
int32_t BIOgetOsError(void);
void BIOclearError(void);

// ---- Pools -----------------------------------------------------------------

// A new pool of up to count blocks of size bytes (made as loads need them);
// NULL on a bad argument (error 3) or when memory runs out (error 8000).
BioPool *BIOpoolNew(int32_t blockSize, int32_t blockCount);
// Resizes pool (NULL: the default pool); 0, or -1 when it could not be resized.
int32_t BIOpoolSetSize(BioPool *pool, int32_t blockSize, int32_t blockCount);
// Resizes pool (NULL: makes one); a changed block size first writes every dirty
// block back. The pool, or NULL on a failure.
BioPool *BIOpoolResize(BioPool *pool, int32_t blockSize, int32_t blockCount);
// Writes every valid dirty block back; 0, or -1 when any write failed (the
// others are still written).
int32_t BIOflushPool(BioPool *pool);
// Flushes, then frees the pool and its memory. Files still open on it must not
// be used afterwards. NULL is ignored.
void BIOpoolFree(BioPool *pool);
int32_t BIOpoolBlockSize(BioPool *pool);
// The most blocks the pool holds, and the blocks it has made so far: a block
// is made when a load finds no free one, so a pool costs what its files read.
int32_t BIOpoolBlockCount(BioPool *pool);
int32_t BIOpoolBlocksMade(BioPool *pool);

// Counted use of the default pool: the first use makes it and sets the open
// handle limit; the last release flushes and frees it. BIOopen takes a use and
// BIOclose gives it back.
void BIOretainDefaultPool(void);
void BIOreleaseDefaultPool(void);
// The default pool (NULL while nobody uses it).
BioPool *BIOdefaultPool(void);

// Number of OS handles the module holds open now (never more than the limit).
int32_t BIOopenHandleCount(void);
