// Block-cached files over the OS layer's descriptors.
#include "core/bio.h"

#include <cerrno>
#include <cstddef>
#include <cstring>

#include "core/assert.h"
#include "core/err.h"
#include "core/falloc.h"
#include "core/os.h"

// The block cache. Its rules, which every routine here keeps:
// (1) Each block of a pool is on its list (first .. last) exactly once, most
//     recently loaded first (a block freed by its file's close or a failed
//     load goes to the end, to be taken first), and made is the length of
//     that list, never more than blockCount: blocks are made when a load
//     finds no free one, so a large pool costs only what its files have read;
//     blocks dropped by a shrink wait on the spare list and are on no other.
// (2) A block with inUse set holds bytes of one file (device, fileNo, offset,
//     offset a multiple of blockSize, valid <= blockSize bytes of them) and is
//     in exactly one hash chain, the one of buckets[hash(device, fileNo,
//     offset)]; a block not in use is in no chain.
// (3) No two blocks in use hold the same (device, fileNo, offset).
// (4) dirty is set only on a block in use; such a block is written back before
//     it is reused, dropped, or its file closed.
// (5) bucketCount is twice blockCount and buckets is rebuilt whenever
//     blockCount changes.
// (6) A file's cachedBlocks is the number of blocks in use holding a part of it,
//     so closing it stops walking the list once it has dropped them all.
struct BioBlock {
    BioBlock *next; // pool list, most recently loaded first
    BioBlock *prev;
    BioBlock *hnext; // hash chain
    BioBlock *hprev;
    uint32_t bucket;
    int32_t device; // identity of the file it belongs to
    int32_t fileNo;
    int64_t offset; // a multiple of the block size
    int32_t valid;  // valid bytes
    BioId *file;
    int16_t dirty;
    int16_t inUse; // holds a part of a file
    char *data;
};

struct BioPool {
    BioBlock *first;
    BioBlock *last;
    int32_t blockSize;
    int32_t blockCount; // the most blocks the pool holds
    int32_t made;       // blocks on its list so far
    uint32_t bucketCount;
    BioBlock **buckets;
    Falloc *mem;
    BioBlock *spare; // blocks dropped by a shrink, reused by a later growth
};

enum { _BIO_CHUNK = 18000, _BIO_PLATFORM_HANDLES = 15 };
// No pool is made bigger than this; larger requests are bad arguments.
static const int64_t _BIO_MAX_POOL_BYTES = (int64_t)1 << 30;

static BioPool *_defaultPool;
static int32_t _defaultUsers;
static BioId *_oldest;
static BioId *_newest;
static int32_t _openCount;
static int32_t _openLimit = BIO_MAX_OPEN_HANDLES;
static int32_t _lastError;
static int32_t _lastOsError;
static int32_t _nextFileNo;

static void _BIOsetError(int32_t code, bool withOs)
{
    _lastError = code;
    _lastOsError = withOs ? errno : 0;
}

int32_t BIOgetError(void) { return _lastError; }
int32_t BIOgetOsError(void) { return _lastOsError; }
void BIOclearError(void)
{
    _lastError = 0;
    _lastOsError = 0;
}
int32_t BIOopenHandleCount(void) { return _openCount; }

// ---- The list of open files and the handle budget ----------------------------

static void _BIOunlink(BioId *f)
{
    if (f->older) f->older->newer = f->newer;
    else if (_oldest == f) _oldest = f->newer;
    if (f->newer) f->newer->older = f->older;
    else if (_newest == f) _newest = f->older;
    f->older = f->newer = nullptr;
}

static void _BIOlinkNewest(BioId *f)
{
    _BIOunlink(f);
    f->older = _newest;
    f->newer = nullptr;
    if (_newest) _newest->newer = f;
    else _oldest = f;
    _newest = f;
}

static void _BIOsetFileLimit(void)
{
    int32_t n = _BIO_PLATFORM_HANDLES * 3 / 4;
    if (n < 10) n = 10;
    if (n > 40) n = 40;
    _openLimit = n;
}

// Closes the OS handle of the least recently used file that has one open.
static int32_t _BIOcloseOldest(void)
{
    for (BioId *f = _oldest; f; f = f->newer) {
        if (f->fd >= 0) {
            OSclose(f->fd);
            f->fd = -1;
            _openCount--;
            return 0;
        }
    }
    _BIOsetError(BIO_NO_HANDLE_TO_CLOSE, false);
    return -1;
}

// Opens path, making room in the budget first and once more when the
// platform says too many files are open. The descriptor or -1 (errno kept).
static int _BIOopenCounted(const char *path, int flags)
{
    if (_openCount >= _openLimit && _BIOcloseOldest() < 0) return -1;
    int fd = OSopen(path, flags);
    if (fd < 0 && errno == EMFILE && _BIOcloseOldest() == 0) fd = OSopen(path, flags);
    if (fd >= 0) _openCount++;
    return fd;
}

// Makes f the newest file and gives it an open descriptor.
static int32_t _BIOensureOpen(BioId *f)
{
    _BIOlinkNewest(f);
    if (f->fd >= 0) return 0;
    int fd = _BIOopenCounted(f->path, f->flags);
    if (fd < 0) {
        int e = errno;
        _lastError = BIO_REOPEN_FAILED;
        _lastOsError = e;
        return -1;
    }
    f->fd = fd;
    return 0;
}

// ---- Blocks --------------------------------------------------------------------

static uint32_t _BIOhash(const BioPool *p, int32_t device, int32_t fileNo, int64_t offset)
{
    uint32_t k = (uint32_t)device ^ (uint32_t)fileNo ^ (uint32_t)offset ^ (uint32_t)((uint64_t)offset >> 32);
    uint32_t h = k * 31415821u + 1u;
    int32_t top = (int32_t)(int16_t)(uint16_t)(h >> 16);
    return (uint32_t)top % p->bucketCount;
}

static void _BIOhashRemove(BioPool *p, BioBlock *b)
{
    if (b->hprev) b->hprev->hnext = b->hnext;
    else if (p->buckets && p->buckets[b->bucket] == b) p->buckets[b->bucket] = b->hnext;
    if (b->hnext) b->hnext->hprev = b->hprev;
    b->hnext = b->hprev = nullptr;
}

static void _BIOhashInsert(BioPool *p, BioBlock *b)
{
    OS_ASSERT(p && p->buckets && b && b->inUse);
    b->bucket = _BIOhash(p, b->device, b->fileNo, b->offset);
    b->hprev = nullptr;
    b->hnext = p->buckets[b->bucket];
    if (b->hnext) b->hnext->hprev = b;
    p->buckets[b->bucket] = b;
}

static void _BIOlistRemove(BioPool *p, BioBlock *b)
{
    if (b->prev) b->prev->next = b->next;
    else p->first = b->next;
    if (b->next) b->next->prev = b->prev;
    else p->last = b->prev;
    b->next = b->prev = nullptr;
}

static void _BIOlistPushFront(BioPool *p, BioBlock *b)
{
    OS_ASSERT(p && b && b != p->first);
    b->prev = nullptr;
    b->next = p->first;
    if (p->first) p->first->prev = b;
    else p->last = b;
    p->first = b;
}

static void _BIOlistPushBack(BioPool *p, BioBlock *b)
{
    OS_ASSERT(p && b && b != p->last);
    b->next = nullptr;
    b->prev = p->last;
    if (p->last) p->last->next = b;
    else p->first = b;
    p->last = b;
}

// Writes a dirty block to its file. 0, or -1 with error 12, 5 or 6.
static int32_t _BIOwriteBack(BioBlock *b)
{
    BioId *f = b->file;
    if (_BIOensureOpen(f) < 0) return -1;
    if (OSlseek(f->fd, b->offset, 0) != b->offset) {
        _BIOsetError(BIO_SEEK_FAILED, true);
        return -1;
    }
    if (b->valid > 0 && OSwrite(f->fd, b->data, (size_t)b->valid) != b->valid) {
        _BIOsetError(BIO_SHORT_WRITE, true);
        return -1;
    }
    b->dirty = 0;
    return 0;
}

// Reads up to count bytes at offset; the number read or -1.
static int64_t _BIOreadFully(int fd, char *data, int32_t count, int64_t offset)
{
    int64_t done = 0;
    while (done < count) {
        int64_t n = OSreadAt(fd, data + done, (size_t)(count - done), offset + done);
        if (n < 0) return -1;
        if (n == 0) break;
        done += n;
    }
    return done;
}

// A block for the pool's list, from the spare list or new; NULL when short of
// memory (the load then takes a block in use, if there is one).
static BioBlock *_BIOmakeBlock(BioPool *p)
{
    BioBlock *b = p->spare;
    if (b) {
        p->spare = b->next;
    } else {
        b = (BioBlock *)FALLOCalloc(p->mem, sizeof(BioBlock), 1);
        char *data = b ? (char *)FALLOCalloc(p->mem, (size_t)p->blockSize, 0) : nullptr;
        if (!data) return nullptr;
        b->data = data;
    }
    memset(b, 0, offsetof(BioBlock, data));
    return b;
}

// The block holding the part of file f that starts at the block-aligned
// offset, loaded from disk unless noRead is set. NULL on a failure.
static BioBlock *_BIOgetBlock(BioId *f, int64_t offset, bool noRead)
{
    OS_ASSERT(f && f->pool && offset % f->pool->blockSize == 0);
    BioPool *p = f->pool;
    uint32_t bucket = _BIOhash(p, f->device, f->fileNo, offset);
    for (BioBlock *b = p->buckets[bucket]; b; b = b->hnext)
        if (b->inUse && b->fileNo == f->fileNo && b->device == f->device && b->offset == offset) return b;

    BioBlock *b = p->last;
    if ((!b || b->inUse) && p->made < p->blockCount) {
        BioBlock *fresh = _BIOmakeBlock(p);
        if (fresh) {
            _BIOlistPushBack(p, fresh);
            p->made++;
            b = fresh;
        }
    }
    if (!b) {
        _BIOsetError(BIO_BAD_ARGUMENT, false);
        return nullptr;
    }
    // A dirty block stays cached until it is written, so a failed write loses nothing.
    if (b->inUse && b->dirty && _BIOwriteBack(b) < 0) return nullptr;
    if (b->inUse) {
        _BIOhashRemove(p, b);
        b->file->cachedBlocks--;
    }
    b->inUse = 0;
    _BIOlistRemove(p, b);
    _BIOlistPushFront(p, b);

    b->device = f->device;
    b->fileNo = f->fileNo;
    b->offset = offset;
    b->file = f;
    b->dirty = 0;
    b->valid = 0;
    if (!noRead) {
        int64_t n = -1;
        if (_BIOensureOpen(f) < 0) {
        } else if ((n = _BIOreadFully(f->fd, b->data, p->blockSize, offset)) < 0) {
            _BIOsetError(BIO_READ_FAILED, true);
        }
        if (n < 0) {
            // The block stays free and is the next one taken.
            _BIOlistRemove(p, b);
            _BIOlistPushBack(p, b);
            b->file = nullptr;
            return nullptr;
        }
        b->valid = (int32_t)n;
        // A part of the file that exists only in dirty blocks further on (a hole
        // not yet written) reads as zeros.
        int64_t want = f->size - offset;
        if (want > p->blockSize) want = p->blockSize;
        if (want > b->valid) {
            memset(b->data + b->valid, 0, (size_t)(want - b->valid));
            b->valid = (int32_t)want;
        }
        if (f->filter) f->filter(f->filterData, b->data, offset, b->valid);
    }
    b->inUse = 1;
    f->cachedBlocks++;
    _BIOhashInsert(p, b);
    return b;
}

// ---- Pools -------------------------------------------------------------------------

BioPool *BIOpoolResize(BioPool *pool, int32_t blockSize, int32_t blockCount)
{
    if (blockSize <= 0 || blockCount <= 0 || (int64_t)blockSize * blockCount > _BIO_MAX_POOL_BYTES) {
        _BIOsetError(BIO_BAD_ARGUMENT, false);
        return nullptr;
    }
    bool made = false;
    if (!pool) {
        pool = (BioPool *)OScalloc(sizeof(BioPool));
        Falloc *mem = pool ? FALLOCnew() : nullptr;
        if (!mem) {
            OSfree(pool); // a block, or the NULL of a failed allocation (core/os.h)
            ERRreport(nullptr, ERR_NO_MEMORY, "new buffer pool");
            return nullptr;
        }
        FALLOCsetChunkSize(mem, _BIO_CHUNK);
        pool->mem = mem;
        made = true;
    }
    if (pool->blockSize == blockSize && pool->blockCount == blockCount && pool->buckets) return pool;

    if (pool->blockSize != blockSize) {
        if (pool->made > 0 && BIOflushPool(pool) < 0) return nullptr;
        for (BioBlock *b = pool->first; b; b = b->next)
            if (b->inUse) b->file->cachedBlocks--;
        FALLOCclear(pool->mem);
        pool->first = pool->last = pool->spare = nullptr;
        pool->made = 0;
        if (pool->buckets) memset(pool->buckets, 0, sizeof(BioBlock *) * pool->bucketCount);
        pool->blockSize = blockSize;
    }
    while (pool->made > blockCount) {
        BioBlock *b = pool->last;
        if (b->inUse && b->dirty && _BIOwriteBack(b) < 0) return nullptr;
        if (b->inUse) {
            _BIOhashRemove(pool, b);
            b->file->cachedBlocks--;
        }
        b->inUse = 0;
        _BIOlistRemove(pool, b);
        b->next = pool->spare;
        pool->spare = b;
        pool->made--;
    }

    uint32_t count = (uint32_t)blockCount * 2;
    BioBlock **buckets = (BioBlock **)OScalloc(sizeof(BioBlock *) * count);
    if (!buckets) {
        OSfree(buckets);
        ERRreport(nullptr, ERR_NO_MEMORY, "a string");
        if (made) {
            BIOpoolFree(pool);
            return nullptr;
        }
        return nullptr; // the old table still finds every cached block
    }
    OSrelease(pool->buckets);
    pool->buckets = buckets;
    pool->bucketCount = count;
    pool->blockCount = blockCount;
    for (BioBlock *b = pool->first; b; b = b->next)
        if (b->inUse) _BIOhashInsert(pool, b);
    return pool;
}

BioPool *BIOpoolNew(int32_t blockSize, int32_t blockCount) { return BIOpoolResize(nullptr, blockSize, blockCount); }

int32_t BIOpoolSetSize(BioPool *pool, int32_t blockSize, int32_t blockCount)
{
    if (!pool) pool = _defaultPool;
    if (!pool) {
        _BIOsetError(BIO_BAD_ARGUMENT, false);
        return -1;
    }
    return BIOpoolResize(pool, blockSize, blockCount) ? 0 : -1;
}

int32_t BIOflushPool(BioPool *pool)
{
    if (!pool) return 0;
    int32_t rc = 0;
    for (BioBlock *b = pool->first; b; b = b->next)
        if (b->inUse && b->dirty && _BIOwriteBack(b) < 0) rc = -1;
    return rc;
}

static void _BIOpoolDestroy(BioPool *pool)
{
    BIOflushPool(pool);
    FALLOCdestroy(pool->mem);
    OSrelease(pool->buckets);
    OSrelease(pool);
}

void BIOpoolFree(BioPool *pool)
{
    // The default pool belongs to its users; it goes with the last release.
    if (!pool || pool == _defaultPool) return;
    _BIOpoolDestroy(pool);
}

int32_t BIOpoolBlockSize(BioPool *pool)
{
    if (!pool) pool = _defaultPool;
    return pool ? pool->blockSize : 0;
}

int32_t BIOpoolBlockCount(BioPool *pool)
{
    if (!pool) pool = _defaultPool;
    return pool ? pool->blockCount : 0;
}

int32_t BIOpoolBlocksMade(BioPool *pool)
{
    if (!pool) pool = _defaultPool;
    return pool ? pool->made : 0;
}

void BIOretainDefaultPool(void)
{
    if (_defaultUsers <= 0) {
        _defaultUsers = 0;
        _BIOsetFileLimit();
    }
    if (!_defaultPool) _defaultPool = BIOpoolNew(BIO_DEFAULT_BLOCK_SIZE, BIO_DEFAULT_BLOCK_COUNT);
    _defaultUsers++;
}

void BIOreleaseDefaultPool(void)
{
    if (--_defaultUsers > 0) return;
    _defaultUsers = 0;
    if (_defaultPool) {
        BioPool *p = _defaultPool;
        _defaultPool = nullptr;
        _BIOpoolDestroy(p);
    }
}

BioPool *BIOdefaultPool(void) { return _defaultPool; }

// ---- Files ---------------------------------------------------------------------------

static bool _BIOisAbsolute(const char *path) { return strchr(path, ':') || OSisAbsolute(path); }

BioId *BIOopen(BioPool *pool, const char *path, int32_t flags, int32_t mode)
{
    (void)mode;
    BIOretainDefaultPool();
    if (!path || !*path) {
        _BIOsetError(BIO_BAD_ARGUMENT, false);
        BIOreleaseDefaultPool();
        return nullptr;
    }
    if (!pool) pool = _defaultPool;
    if (pool && (pool->blockSize <= 0 || pool->blockCount <= 0) &&
        !BIOpoolResize(pool, BIO_DEFAULT_BLOCK_SIZE, BIO_DEFAULT_BLOCK_COUNT))
        pool = nullptr;
    if (!pool) {
        _BIOsetError(BIO_BAD_ARGUMENT, false);
        BIOreleaseDefaultPool();
        return nullptr;
    }

    char cwd[4096];
    const char *dir = "";
    if (!_BIOisAbsolute(path)) {
        if (!OSgetcwd(cwd, sizeof cwd)) cwd[0] = '\0';
        dir = cwd;
    }
    size_t dirLen = strlen(dir), pathLen = strlen(path);
    BioId *f = (BioId *)OScalloc(sizeof(BioId) + dirLen + 1 + pathLen);
    if (!f) {
        OSfree(f);
        ERRreport(nullptr, ERR_NO_MEMORY, "new BioId");
        BIOreleaseDefaultPool();
        return nullptr;
    }
    if (dirLen) {
        memcpy(f->path, dir, dirLen);
        f->path[dirLen] = '\\';
        memcpy(f->path + dirLen + 1, path, pathLen + 1);
    } else {
        memcpy(f->path, path, pathLen + 1);
    }

    if ((flags & O_ACCMODE) == O_WRONLY) flags = (flags & ~O_ACCMODE) | O_RDWR;
    bool append = (flags & O_APPEND) != 0;
    flags &= ~O_APPEND;

    f->fd = -1;
    int fd = _BIOopenCounted(f->path, flags);
    if (fd < 0) {
        if (_lastError != BIO_NO_HANDLE_TO_CLOSE) _BIOsetError(BIO_OPEN_FAILED, true);
        OSrelease(f);
        BIOreleaseDefaultPool();
        return nullptr;
    }
    f->fd = fd;
    int64_t size = -1;
    int type = OSfdFileType(fd, &size);
    if (type != 1) size = -1;
    else if (size < 0) size = OSlseek(fd, 0, 2); // a device: as far as it seeks
    if (size < 0) {
        // No status for what opened, or a directory: neither is a file to cache.
        _BIOsetError(type == 0 ? BIO_OPENED_NOT_FOUND : BIO_OPEN_FAILED, type == 0);
        OSclose(fd);
        _openCount--;
        OSrelease(f);
        BIOreleaseDefaultPool();
        return nullptr;
    }
    f->pool = pool;
    f->device = OSpathDevice(f->path);
    f->fileNo = ++_nextFileNo;
    f->size = size;
    f->position = append ? size : 0;
    f->flags = flags & ~(O_CREAT | O_TRUNC | O_EXCL);
    BIOclearError();
    _BIOlinkNewest(f);
    return f;
}

int32_t BIOclose(BioId *f)
{
    if (!f) return 0;
    int32_t rc = 0;
    BioPool *p = f->pool;
    for (BioBlock *b = p->first, *next; b && f->cachedBlocks > 0; b = next) {
        next = b->next;
        if (!b->inUse || b->file != f) continue;
        f->cachedBlocks--;
        if (b->dirty && _BIOwriteBack(b) < 0) rc = -1;
        _BIOhashRemove(p, b);
        b->inUse = 0;
        b->dirty = 0;
        b->file = nullptr;
        // free now: taken before any block another file still uses
        if (b != p->last) {
            _BIOlistRemove(p, b);
            _BIOlistPushBack(p, b);
        }
    }
    if (f->fd >= 0) {
        OSclose(f->fd);
        _openCount--;
    }
    _BIOunlink(f);
    OSrelease(f);
    BIOreleaseDefaultPool();
    return rc;
}

int64_t BIOseek(BioId *f, int64_t offset, int32_t origin)
{
    int64_t pos;
    switch (origin) {
    case 0: pos = offset; break;
    case 1: pos = f->position + offset; break;
    case 2: pos = f->size + offset; break;
    default: _BIOsetError(BIO_BAD_ARGUMENT, false); return -1;
    }
    if (pos < 0) {
        _BIOsetError(BIO_NEGATIVE_POSITION, false);
        return pos;
    }
    f->position = pos;
    return pos;
}

int64_t BIOtell(BioId *f) { return f->position; }
int64_t BIOsize(BioId *f) { return f->size; }

int32_t BIOreadAt(BioId *f, void *buffer, int32_t count, int64_t offset)
{
    if (offset < 0) {
        _BIOsetError(BIO_NEGATIVE_POSITION, false);
        return -1;
    }
    if (count < 0 || (count > 0 && !buffer)) {
        _BIOsetError(BIO_BAD_ARGUMENT, false);
        return -1;
    }
    int32_t bs = f->pool->blockSize;
    char *out = (char *)buffer;
    int32_t done = 0;
    int64_t pos = offset;
    while (done < count && pos < f->size) {
        int64_t start = pos - pos % bs;
        BioBlock *b = _BIOgetBlock(f, start, false);
        if (!b) return -1;
        int32_t in = (int32_t)(pos - start);
        if (in >= b->valid) break;
        int64_t n = b->valid - in;
        if (n > count - done) n = count - done;
        if (n > f->size - pos) n = f->size - pos;
        memcpy(out + done, b->data + in, (size_t)n);
        done += (int32_t)n;
        pos += n;
        if (b->valid < bs && in + n >= b->valid) break; // the block ends short: end of the data
    }
    return done;
}

const char *BIOpeekAt(BioId *f, int32_t count, int64_t offset, bool *failed)
{
    *failed = false;
    int32_t bs = f->pool->blockSize;
    int64_t start = offset - offset % bs;
    if (offset < 0 || count < 0 || offset - start + count > bs || offset + count > f->size) return nullptr;
    BioBlock *b = _BIOgetBlock(f, start, false);
    if (!b) {
        *failed = true;
        return nullptr;
    }
    int32_t in = (int32_t)(offset - start);
    if (in + count > b->valid) return nullptr;
    return b->data + in;
}

int32_t BIOwriteAt(BioId *f, const void *buffer, int32_t count, int64_t offset)
{
    if (offset < 0) {
        _BIOsetError(BIO_NEGATIVE_POSITION, false);
        return -1;
    }
    if (count < 0 || (count > 0 && !buffer)) {
        _BIOsetError(BIO_BAD_ARGUMENT, false);
        return -1;
    }
    int32_t bs = f->pool->blockSize;
    const char *in = (const char *)buffer;
    int32_t done = 0;
    int64_t pos = offset;
    while (done < count) {
        int64_t start = pos - pos % bs;
        int32_t at = (int32_t)(pos - start);
        int32_t n = bs - at;
        if (n > count - done) n = count - done;
        // A block overwritten whole need not be read first.
        BioBlock *b = _BIOgetBlock(f, start, at == 0 && n == bs);
        if (!b) return done > 0 ? done : -1;
        if (at > b->valid) memset(b->data + b->valid, 0, (size_t)(at - b->valid));
        memcpy(b->data + at, in + done, (size_t)n);
        if (at + n > b->valid) b->valid = at + n;
        b->dirty = 1;
        done += n;
        pos += n;
        if (pos > f->size) f->size = pos;
    }
    return done;
}

int32_t BIOread(BioId *f, void *buffer, int32_t count)
{
    int32_t n = BIOreadAt(f, buffer, count, f->position);
    if (n > 0) f->position += n;
    return n;
}

int32_t BIOwrite(BioId *f, const void *buffer, int32_t count)
{
    int32_t n = BIOwriteAt(f, buffer, count, f->position);
    if (n > 0) f->position += n;
    return n;
}

int32_t BIOreadItems(BioId *f, void *buffer, int32_t itemSize, int32_t itemCount)
{
    if (itemSize <= 0 || itemCount <= 0) return 0;
    char *out = (char *)buffer;
    int32_t items = 0;
    for (; items < itemCount; items++) {
        int64_t at = f->position;
        int32_t n = BIOreadAt(f, out + (size_t)items * itemSize, itemSize, at);
        if (n != itemSize) break;
        f->position = at + n;
    }
    return items;
}

int32_t BIOgetc(BioId *f)
{
    unsigned char c;
    if (f->position >= f->size || BIOreadAt(f, &c, 1, f->position) != 1) {
        if (f->position >= f->size) _BIOsetError(BIO_EOF, false);
        return -1;
    }
    f->position++;
    return c;
}

int32_t BIOputc(BioId *f, int32_t c)
{
    unsigned char b = (unsigned char)c;
    if (BIOwriteAt(f, &b, 1, f->position) != 1) return -1;
    f->position++;
    return b;
}

int32_t BIOreadUntil(BioId *f, void *buffer, int32_t max, int32_t delimiter)
{
    if (max < 0 || (max > 0 && !buffer)) {
        _BIOsetError(BIO_BAD_ARGUMENT, false);
        return -1;
    }
    int32_t bs = f->pool->blockSize;
    char *out = (char *)buffer;
    int32_t done = 0;
    while (done < max && f->position < f->size) {
        int64_t start = f->position - f->position % bs;
        BioBlock *b = _BIOgetBlock(f, start, false);
        if (!b) return done > 0 ? done : -1;
        int32_t in = (int32_t)(f->position - start);
        if (in >= b->valid) break;
        int64_t n = b->valid - in;
        if (n > max - done) n = max - done;
        if (n > f->size - f->position) n = f->size - f->position;
        const void *hit = memchr(b->data + in, (unsigned char)delimiter, (size_t)n);
        if (hit) n = (const char *)hit - (b->data + in) + 1;
        memcpy(out + done, b->data + in, (size_t)n);
        done += (int32_t)n;
        f->position += n;
        if (hit) break;
    }
    return done;
}

int64_t BIOfindByte(BioId *f, int32_t c, int32_t start, int32_t direction)
{
    if (start < 0 || start > 2 || direction < 0 || direction > 1) {
        _BIOsetError(BIO_BAD_ARGUMENT, false);
        return -1;
    }
    bool backward = start == 2 || (start == 1 && direction == 1);
    int64_t pos = start == 0 ? 0 : start == 2 ? f->size - 1 : f->position;
    if (backward && pos > f->size - 1) pos = f->size - 1;
    int32_t bs = f->pool->blockSize;
    unsigned char want = (unsigned char)c;
    while (pos >= 0 && pos < f->size) {
        int64_t blockStart = pos - pos % bs;
        BioBlock *b = _BIOgetBlock(f, blockStart, false);
        if (!b) return -1;
        int32_t in = (int32_t)(pos - blockStart);
        if (in >= b->valid) break;
        if (backward) {
            for (int32_t i = in; i >= 0; i--)
                if ((unsigned char)b->data[i] == want) return f->position = blockStart + i;
            pos = blockStart - 1;
        } else {
            int64_t end = b->valid;
            if (end > f->size - blockStart) end = f->size - blockStart;
            const void *hit = memchr(b->data + in, want, (size_t)(end - in));
            if (hit) return f->position = blockStart + ((const char *)hit - b->data);
            if (end < bs) break;
            pos = blockStart + bs;
        }
    }
    _BIOsetError(BIO_NOT_FOUND, false);
    return -1;
}

int32_t BIOsetFilter(BioId *f, int32_t flag, const BioFilter *filter)
{
    if (flag) {
        _BIOsetError(BIO_BAD_ARGUMENT, false);
        return -1;
    }
    f->filter = filter ? filter->fn : nullptr;
    f->filterData = filter ? filter->data : nullptr;
    return 0;
}
