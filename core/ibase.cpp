// IBASE hashed record files: reader and writer over the block cache. Every
// number read from a file is checked against the file's size before use.
#include "core/ibase.h"

#include <cstring>

#include "core/bio.h"
#include "core/err.h"
#include "core/ilist.h"
#include "core/os.h"

struct IbaseFree {
    int64_t offset;
    int64_t length;
    IbaseFree *next;
    IbaseFree *prev;
};

// Index files are read by hash lookups and walks all over the file: a pool of
// 4 MB keeps the buckets and short records of recent lookups cached.
enum { _IBASE_POOL_BLOCK = 4096, _IBASE_POOL_COUNT = 1024, _IBASE_MIN_REGION = 20 };
static const char _IBASE_MAGIC[8] = {'I', 'B', 'A', 'S', 'E', '*', '*', '*'};
// Stored offsets are 31 bits; the top bit marks data held outside the file.
static const int64_t _IBASE_MAX_OFFSET = 0x7FFFFFFF;
// The hash parameter of new files: the bytes 01 00 00 00 (full-key hashing).
static const uint32_t _IBASE_NEW_HASH = 0x01000000u;

static BioPool *_pool;
static int32_t _openFiles;

static uint32_t _IBASEget32(const unsigned char *p)
{
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

static void _IBASEput32(unsigned char *p, uint32_t v)
{
    p[0] = (unsigned char)(v >> 24);
    p[1] = (unsigned char)(v >> 16);
    p[2] = (unsigned char)(v >> 8);
    p[3] = (unsigned char)v;
}

static int64_t _IBASEtableEnd(const IbaseFile *f) { return IBASE_HEADER_SIZE + 4 * (int64_t)f->bucketCount; }

int32_t IBASEcompareKeys(const void *key1, int32_t length1, const void *key2, int32_t length2)
{
    const unsigned char *a = (const unsigned char *)key1, *b = (const unsigned char *)key2;
    int32_t n = length1 < length2 ? length1 : length2;
    for (int32_t i = 0; i < n; i++)
        if (a[i] != b[i]) return (int32_t)a[i] - (int32_t)b[i];
    return length1 - length2;
}

uint32_t IBASEhash(const void *key, int32_t length, uint32_t bucketCount, uint32_t hashParam)
{
    const signed char *k = (const signed char *)key;
    int32_t n = length;
    if (hashParam == (uint32_t)IBASE_SHORT_HASH && n > 16) n = 16;
    uint32_t h = 0;
    for (int32_t i = 0; i < n; i++) h ^= (uint32_t)(int32_t)k[i] << (8 * (i % 4));
    uint32_t s = 0;
    for (int j = 0; j < 4; j++) {
        s += (h & 0xFF000000u) >> (8 * j);
        h = h * 31415821u + 1u;
    }
    return bucketCount ? s % bucketCount : 0;
}

// ---- Opening and closing ------------------------------------------------------

static void _IBASEreleasePool(void)
{
    if (--_openFiles > 0) return;
    _openFiles = 0;
    BIOpoolFree(_pool);
    _pool = nullptr;
}

static void _IBASEfreeRegions(IbaseFile *f)
{
    for (IbaseFree *r = f->freeHead; r;) {
        IbaseFree *next = r->next;
        OSrelease(r);
        r = next;
    }
    f->freeHead = f->freeTail = nullptr;
}

static void _IBASEdiscard(IbaseFile *f)
{
    BIOclose(f->bio);
    _IBASEreleasePool();
    _IBASEfreeRegions(f);
    OSrelease(f->buckets);
    OSrelease(f->path);
    OSrelease(f);
}

static IbaseFile *_IBASEopenWith(const char *path, bool check, int32_t flags)
{
    if (!path) return nullptr;
    if (!_pool) {
        _pool = BIOpoolNew(_IBASE_POOL_BLOCK, _IBASE_POOL_COUNT);
        if (!_pool) return nullptr;
    }
    _openFiles++;
    BioId *bio = BIOopen(_pool, path, flags, 0);
    IbaseFile *f = bio ? (IbaseFile *)OScalloc(sizeof(IbaseFile)) : nullptr;
    if (!f) {
        if (bio) OSfree(f); // balances the failed allocation (core/os.h)
        BIOclose(bio);
        _IBASEreleasePool();
        return nullptr;
    }
    f->bio = bio;
    f->path = (char *)OSmalloc(strlen(path) + 1);
    if (!f->path) OSfree(f->path); // balances the failed allocation (core/os.h)
    unsigned char h[IBASE_HEADER_SIZE];
    if (!f->path || BIOreadAt(bio, h, IBASE_HEADER_SIZE, 0) != IBASE_HEADER_SIZE) {
        _IBASEdiscard(f);
        return nullptr;
    }
    strcpy(f->path, path);
    if (check && (memcmp(h, _IBASE_MAGIC, 8) != 0 || h[8] != 0 || h[9] != 0x01 || h[10] != 0x06 || h[11] > 4)) {
        _IBASEdiscard(f);
        return nullptr;
    }
    f->bucketCount = _IBASEget32(h + 16);
    f->recordCount = _IBASEget32(h + 20);
    f->longestKey = _IBASEget32(h + 24);
    f->hashParam = _IBASEget32(h + 28);
    // The table must lie inside the file, which also bounds the allocation.
    int64_t tableBytes = 4 * (int64_t)f->bucketCount;
    if (IBASE_HEADER_SIZE + tableBytes > BIOsize(bio) || tableBytes > INT32_MAX) {
        ERRreport(nullptr, IBASE_ERR_HEADER, path);
        _IBASEdiscard(f);
        return nullptr;
    }
    if (f->bucketCount > 0) {
        // read only: the table's blocks are read on first use, each flagged
        bool lazy = (flags & O_ACCMODE) == O_RDONLY;
        int64_t blocks = lazy ? (_IBASEtableEnd(f) - 1) / _IBASE_POOL_BLOCK + 1 : 0;
        unsigned char *raw = (unsigned char *)OSmalloc((size_t)(tableBytes + blocks));
        f->buckets = (uint32_t *)raw;
        if (!raw) {
            OSfree(raw);
            ERRreport(nullptr, ERR_NO_MEMORY, "IBASE bucket table");
            _IBASEdiscard(f);
            return nullptr;
        }
        if (lazy) {
            f->bucketsRead = raw + tableBytes;
            memset(f->bucketsRead, 0, (size_t)blocks);
        } else {
            if (BIOreadAt(bio, raw, (int32_t)tableBytes, IBASE_HEADER_SIZE) != tableBytes) {
                _IBASEdiscard(f);
                return nullptr;
            }
            for (uint32_t i = 0; i < f->bucketCount; i++) f->buckets[i] = _IBASEget32(raw + 4 * (size_t)i);
        }
    }
    return f;
}

// The root offset of a bucket, its block of the table read first when it has
// not been (a lazily read table holds the entries in file order). False
// (reported) when that read fails.
static bool _IBASEroot(IbaseFile *f, uint32_t bucket, int64_t *root)
{
    if (f->bucketsRead) {
        int64_t block = (IBASE_HEADER_SIZE + 4 * (int64_t)bucket) / _IBASE_POOL_BLOCK;
        if (!f->bucketsRead[block]) {
            int64_t from = block * _IBASE_POOL_BLOCK, to = from + _IBASE_POOL_BLOCK;
            if (from < IBASE_HEADER_SIZE) from = IBASE_HEADER_SIZE;
            if (to > _IBASEtableEnd(f)) to = _IBASEtableEnd(f);
            size_t first = (size_t)(from - IBASE_HEADER_SIZE) / 4;
            int32_t n = (int32_t)(to - from);
            unsigned char *raw = (unsigned char *)(f->buckets + first);
            if (BIOreadAt(f->bio, raw, n, from) != n) {
                ERRreport(nullptr, IBASE_ERR_HEADER, f->path);
                return false;
            }
            f->bucketsRead[block] = 1;
        }
        // kept as stored: only the entries used are turned
        *root = _IBASEget32((const unsigned char *)(f->buckets + bucket));
        return true;
    }
    *root = f->buckets[bucket];
    return true;
}

IbaseFile *IBASEopen(const char *path, int32_t check) { return _IBASEopenWith(path, check != 0, O_RDONLY); }
IbaseFile *IBASEopenUnchecked(const char *path) { return _IBASEopenWith(path, false, O_RDONLY); }

void IBASEfree(IbaseFile *f)
{
    if (f) _IBASEdiscard(f);
}

static int32_t _IBASEwriteHeader(IbaseFile *f)
{
    unsigned char h[IBASE_HEADER_SIZE];
    memcpy(h, _IBASE_MAGIC, 8);
    _IBASEput32(h + 8, IBASE_VERSION);
    _IBASEput32(h + 12, (uint32_t)OStime());
    _IBASEput32(h + 16, f->bucketCount);
    _IBASEput32(h + 20, f->recordCount);
    _IBASEput32(h + 24, f->longestKey);
    // A file opened for writing keeps its own parameter; new files get 01 00 00 00.
    _IBASEput32(h + 28, f->hashParam);
    memset(h + 32, 0xA5, IBASE_HEADER_SIZE - 32);
    if (BIOwriteAt(f->bio, h, IBASE_HEADER_SIZE, 0) != IBASE_HEADER_SIZE) return -1;
    unsigned char e[4];
    for (uint32_t i = 0; i < f->bucketCount; i++) {
        _IBASEput32(e, f->buckets[i]);
        if (BIOwriteAt(f->bio, e, 4, IBASE_HEADER_SIZE + 4 * (int64_t)i) != 4) return -1;
    }
    return 0;
}

int32_t IBASEclose(IbaseFile *f)
{
    if (!f) return 0;
    int32_t rc = 0;
    if (f->writeMode && _IBASEwriteHeader(f) < 0) rc = -1;
    if (BIOclose(f->bio) < 0) rc = -1;
    f->bio = nullptr;
    _IBASEdiscard(f);
    return rc;
}

// ---- Lookup -------------------------------------------------------------------------

// Reads and checks the record header at off: it must lie after the bucket
// table and inside the file, with its key inside the file too. With room
// (at least the header's size), up to room bytes from off go to h at once:
// the header and what follows (the key's start).
// With at, the bytes are read where the cache holds them when they lie in one
// block (*at points to them; else to h).
static bool _IBASEreadRecordInto(IbaseFile *f, int64_t off, IbaseRecord *r, unsigned char *h, int32_t room,
                                 const unsigned char **at = nullptr)
{
    int64_t size = BIOsize(f->bio);
    int32_t want = off + room > size ? (int32_t)(size - off) : room;
    const unsigned char *in = nullptr;
    bool failed = false;
    if (at && off >= _IBASEtableEnd(f) && off + IBASE_RECORD_HEADER_SIZE <= size)
        in = (const unsigned char *)BIOpeekAt(f->bio, want, off, &failed);
    if (off < _IBASEtableEnd(f) || off + IBASE_RECORD_HEADER_SIZE > size ||
        (!in && (failed || BIOreadAt(f->bio, h, want, off) != want))) {
        ERRreport(nullptr, IBASE_ERR_RECORD, f->path, off);
        return false;
    }
    if (!in) in = h;
    if (at) *at = in;
    r->dataOffset = _IBASEget32(in);
    r->dataLength = _IBASEget32(in + 4);
    r->keyLength = _IBASEget32(in + 8);
    r->smaller = _IBASEget32(in + 12);
    r->greater = _IBASEget32(in + 16);
    if ((int64_t)r->keyLength > size - off - IBASE_RECORD_HEADER_SIZE) {
        ERRreport(nullptr, IBASE_ERR_RECORD, f->path, off);
        return false;
    }
    return true;
}

static bool _IBASEreadRecord(IbaseFile *f, int64_t off, IbaseRecord *r)
{
    unsigned char h[IBASE_RECORD_HEADER_SIZE];
    return _IBASEreadRecordInto(f, off, r, h, IBASE_RECORD_HEADER_SIZE);
}

// The most records a descent can visit: no more than the file can hold.
static int64_t _IBASEstepLimit(IbaseFile *f)
{
    int64_t room = (BIOsize(f->bio) - _IBASEtableEnd(f)) / IBASE_RECORD_HEADER_SIZE;
    int64_t n = f->recordCount;
    return (n < room ? n : room) + 1;
}

enum { _IBASE_ABSENT = -1, _IBASE_DAMAGED = -2, _IBASE_NO_MEMORY = -3 };

// As IBASElookup; _IBASE_ABSENT, _IBASE_DAMAGED (damaged file, read failure,
// bad arguments) or _IBASE_NO_MEMORY.
// An absent key's search ends between the largest key below it and the
// smallest above it that it passed: no key of the bucket lies between them.
// When neither begins with the key's first byte, *leadAbsent is set: the
// bucket holds no key beginning with that byte.
static int64_t _IBASEfind(IbaseFile *f, const void *key, int32_t length, IbaseRecord *header,
                          int64_t *lastVisited, int64_t *linkAt, bool *leadAbsent = nullptr)
{
    if (leadAbsent) *leadAbsent = false;
    if (lastVisited) *lastVisited = -1;
    if (linkAt) *linkAt = -1;
    if (!f || !key || length < 0) return _IBASE_DAMAGED;
    if (f->bucketCount == 0 || length > _IBASE_MAX_OFFSET - IBASE_RECORD_HEADER_SIZE - 1) return _IBASE_ABSENT;
    // each record on the way is read with the start of its key in one piece
    int32_t room = IBASE_RECORD_HEADER_SIZE + length + 1;
    unsigned char *work = (unsigned char *)OSmalloc((size_t)room);
    if (!work) {
        OSfree(work); // balances the failed allocation (core/os.h)
        ERRreport(nullptr, ERR_NO_MEMORY, "IBASE temp key buffer");
        return _IBASE_NO_MEMORY;
    }
    uint32_t bucket = IBASEhash(key, length, f->bucketCount, f->hashParam);
    int64_t off = 0;
    if (linkAt) *linkAt = IBASE_HEADER_SIZE + 4 * (int64_t)bucket;
    int64_t limit = _IBASEstepLimit(f), result = _IBASE_ABSENT;
    if (!_IBASEroot(f, bucket, &off)) result = _IBASE_DAMAGED;
    // first bytes of the nearest keys passed below and above (-1: an empty
    // key; 256: none passed)
    int32_t lead = length > 0 ? ((const unsigned char *)key)[0] : -1, below = -1, above = 256;
    for (int64_t steps = 0; off != 0; steps++) {
        if (steps >= limit) {
            ERRreport(nullptr, IBASE_ERR_CYCLE, f->path);
            result = _IBASE_DAMAGED;
            break;
        }
        IbaseRecord r;
        const unsigned char *rec = work;
        if (!_IBASEreadRecordInto(f, off, &r, work, room, &rec)) {
            result = _IBASE_DAMAGED;
            break;
        }
        // the key lies inside the file (checked), so its first n bytes were read
        int32_t n = r.keyLength < (uint32_t)length + 1 ? (int32_t)r.keyLength : length + 1;
        if (lastVisited) *lastVisited = off;
        if (header) *header = r;
        int32_t c = IBASEcompareKeys(rec + IBASE_RECORD_HEADER_SIZE, n, key, length);
        if (c == 0) {
            result = (r.dataOffset & 0x80000000u) ? 1 : (int64_t)r.dataOffset;
            break;
        }
        int32_t first = n > 0 ? rec[IBASE_RECORD_HEADER_SIZE] : -1;
        if (c < 0) below = first;
        else above = first;
        int32_t field = c < 0 ? 16 : 12;
        if (linkAt) *linkAt = off + field;
        off = c < 0 ? r.greater : r.smaller;
    }
    if (leadAbsent && result == _IBASE_ABSENT && off == 0 && lead >= 0) *leadAbsent = below < lead && above > lead;
    OSrelease(work);
    return result;
}

static int32_t _IBASEkeyLength(const void *key, int32_t keyLength)
{
    if (keyLength == 0 && key) return (int32_t)strlen((const char *)key);
    return keyLength;
}

int64_t IBASElookup(IbaseFile *f, const void *key, int32_t keyLength, IbaseRecord *header,
                    int64_t *lastVisited, int64_t *linkAt)
{
    int64_t r = _IBASEfind(f, key, _IBASEkeyLength(key, keyLength), header, lastVisited, linkAt);
    if (r == _IBASE_NO_MEMORY) return -2;
    return r < 0 ? -1 : r;
}

// Finds key's record and classifies its data; 0 with the data's place, or the
// result IBASEget gives for it (-1, -2 no memory, -3, -4).
static int32_t _IBASEdataOf(IbaseFile *f, const void *key, int32_t keyLength, IbaseRecord *r,
                            uint32_t *outsideLength, uint32_t *outsideOffset, bool *leadAbsent = nullptr)
{
    int64_t found = _IBASEfind(f, key, _IBASEkeyLength(key, keyLength), r, nullptr, nullptr, leadAbsent);
    if (found == _IBASE_NO_MEMORY) return -2;
    if (found < 0) return -1;
    if (r->dataOffset & 0x80000000u) {
        if (outsideLength) *outsideLength = r->dataLength;
        if (outsideOffset) *outsideOffset = r->dataOffset & 0x7FFFFFFFu;
        return -3;
    }
    if (r->dataOffset == 0) return -4;
    return 0;
}

// True when the record's data lies inside the file.
static bool _IBASEdataFits(IbaseFile *f, const IbaseRecord *r)
{
    if ((int64_t)r->dataOffset + r->dataLength <= BIOsize(f->bio) && r->dataLength <= INT32_MAX) return true;
    ERRreport(nullptr, IBASE_ERR_RECORD, f->path, (int64_t)r->dataOffset);
    return false;
}

int32_t IBASEget(IbaseFile *f, const void *key, int32_t keyLength, void **data, uint32_t *outsideLength,
                 uint32_t *outsideOffset)
{
    return IBASEgetLead(f, key, keyLength, data, outsideLength, outsideOffset, nullptr);
}

int32_t IBASEgetLead(IbaseFile *f, const void *key, int32_t keyLength, void **data, uint32_t *outsideLength,
                     uint32_t *outsideOffset, bool *leadAbsent)
{
    if (data) *data = nullptr;
    IbaseRecord r;
    int32_t rc = _IBASEdataOf(f, key, keyLength, &r, outsideLength, outsideOffset, leadAbsent);
    if (rc < 0) return rc;
    if (!data || !_IBASEdataFits(f, &r)) return -2;
    if (r.dataLength == 0) return 0;
    char *buf = (char *)OSmalloc(r.dataLength);
    if (!buf) {
        OSfree(buf); // balances the failed allocation (core/os.h)
        ERRreport(nullptr, ERR_NO_MEMORY, "IBASE data");
        return -2;
    }
    if (BIOreadAt(f->bio, buf, (int32_t)r.dataLength, r.dataOffset) != (int32_t)r.dataLength) {
        OSrelease(buf);
        return -2;
    }
    *data = buf;
    return (int32_t)r.dataLength;
}

int32_t IBASEgetChunks(IbaseFile *f, const void *key, int32_t keyLength, Ilist *list, uint32_t *outsideLength,
                       uint32_t *outsideOffset)
{
    IbaseRecord r;
    int32_t rc = _IBASEdataOf(f, key, keyLength, &r, outsideLength, outsideOffset);
    if (rc < 0) return rc;
    if (!list || !_IBASEdataFits(f, &r)) return -2;
    int64_t at = r.dataOffset, left = r.dataLength;
    while (left > 0) {
        int32_t n = left > IBASE_CHUNK_SIZE ? IBASE_CHUNK_SIZE : (int32_t)left;
        IbaseChunk *c = (IbaseChunk *)OSmalloc(sizeof(IbaseChunk));
        char *buf = c ? (char *)OSmalloc((size_t)n) : nullptr;
        if (!buf) {
            if (c) OSfree(buf); // the data block was asked for and failed
            OSfree(c);
            ERRreport(nullptr, ERR_NO_MEMORY, "IBASE data");
            return -2;
        }
        c->length = n;
        c->data = buf;
        if (BIOreadAt(f->bio, buf, n, at) != n || !ILISTappend(list, nullptr, c)) {
            OSrelease(buf);
            OSrelease(c);
            return -2;
        }
        at += n;
        left -= n;
    }
    return (int32_t)r.dataLength;
}

// ---- Writer --------------------------------------------------------------------

IbaseFile *IBASEcreate(const char *path, int32_t mode, int32_t expectedRecords, int32_t searchTree)
{
    IbaseFile *f = nullptr;
    if (mode == 0) {
        f = _IBASEopenWith(path, true, O_RDWR);
    } else if (mode == 1) {
        if (!path) return nullptr;
        if (!_pool) {
            _pool = BIOpoolNew(_IBASE_POOL_BLOCK, _IBASE_POOL_COUNT);
            if (!_pool) return nullptr;
        }
        _openFiles++;
        BioId *bio = BIOopen(_pool, path, O_RDWR | O_CREAT | O_TRUNC, 0);
        f = bio ? (IbaseFile *)OScalloc(sizeof(IbaseFile)) : nullptr;
        if (!f) {
            if (bio) OSfree(f); // balances the failed allocation (core/os.h)
            BIOclose(bio);
            _IBASEreleasePool();
            return nullptr;
        }
        f->bio = bio;
        if (expectedRecords <= 0) expectedRecords = 4000;
        int32_t n = expectedRecords / 15;
        if (n < 1) n = 1;
        if (n > IBASE_MAX_BUCKETS) n = IBASE_MAX_BUCKETS;
        f->bucketCount = (uint32_t)n;
        f->hashParam = _IBASE_NEW_HASH;
        f->path = (char *)OSmalloc(strlen(path) + 1);
        f->buckets = (uint32_t *)OScalloc(sizeof(uint32_t) * (size_t)n);
        if (!f->path || !f->buckets) {
            // Balance the failed allocations (core/os.h); discarding frees the rest.
            if (!f->path) OSfree(f->path);
            if (!f->buckets) OSfree(f->buckets);
            ERRreport(nullptr, ERR_NO_MEMORY, "IBASE bucket table");
            _IBASEdiscard(f);
            return nullptr;
        }
        strcpy(f->path, path);
        if (_IBASEwriteHeader(f) < 0) {
            _IBASEdiscard(f);
            return nullptr;
        }
    }
    if (!f) return nullptr;
    f->writeMode = 1;
    f->searchTree = (int16_t)searchTree;
    return f;
}

// Gives the region back to the free list, merged with its neighbours.
static void _IBASEfreeRegion(IbaseFile *f, int64_t offset, int64_t length)
{
    if (length <= 0) return;
    IbaseFree *after = f->freeHead;
    while (after && after->offset < offset) after = after->next;
    IbaseFree *before = after ? after->prev : f->freeTail;
    if (before && before->offset + before->length == offset) {
        before->length += length;
        if (after && before->offset + before->length == after->offset) {
            before->length += after->length;
            before->next = after->next;
            if (after->next) after->next->prev = before;
            else f->freeTail = before;
            OSrelease(after);
        }
        return;
    }
    if (after && offset + length == after->offset) {
        after->offset = offset;
        after->length += length;
        return;
    }
    if (length < _IBASE_MIN_REGION) return;
    IbaseFree *r = (IbaseFree *)OSmalloc(sizeof(IbaseFree));
    if (!r) {
        OSfree(r); // balances the failed allocation (core/os.h)
        ERRreport(nullptr, ERR_NO_MEMORY, "new struct _Free");
        return;
    }
    r->offset = offset;
    r->length = length;
    r->prev = before;
    r->next = after;
    if (before) before->next = r;
    else f->freeHead = r;
    if (after) after->prev = r;
    else f->freeTail = r;
}

// A place for length bytes: the first free region that holds them, else the
// end of the file.
static int64_t _IBASEtakeRegion(IbaseFile *f, int64_t length)
{
    for (IbaseFree *r = f->freeHead; r; r = r->next) {
        if (r->length < length) continue;
        int64_t at = r->offset;
        if (r->length - length > _IBASE_MIN_REGION) {
            r->offset += length;
            r->length -= length;
        } else {
            if (r->prev) r->prev->next = r->next;
            else f->freeHead = r->next;
            if (r->next) r->next->prev = r->prev;
            else f->freeTail = r->prev;
            OSrelease(r);
        }
        return at;
    }
    return BIOsize(f->bio);
}

static bool _IBASEwrite32(IbaseFile *f, int64_t at, uint32_t v)
{
    unsigned char b[4];
    _IBASEput32(b, v);
    return BIOwriteAt(f->bio, b, 4, at) == 4;
}

// Makes the file at least end bytes long.
static bool _IBASEextend(IbaseFile *f, int64_t end)
{
    if (end <= BIOsize(f->bio)) return true;
    unsigned char zero = 0;
    return BIOwriteAt(f->bio, &zero, 1, end - 1) == 1;
}

int64_t IBASEinsert(IbaseFile *f, const void *key, int32_t keyLength, int32_t dataLength, uint32_t outsideOffset,
                    uint32_t outsideLength)
{
    if (!f || !f->writeMode || !key) return -1;
    keyLength = _IBASEkeyLength(key, keyLength);
    if (keyLength < 0) return -1;
    bool outside = outsideOffset > 0 || outsideLength > 0;
    if (outside && outsideOffset > 0x7FFFFFFFu) return -1;
    if ((uint32_t)keyLength > f->longestKey) f->longestKey = (uint32_t)keyLength;

    IbaseRecord r;
    int64_t visited, linkAt;
    int64_t found = _IBASEfind(f, key, keyLength, &r, &visited, &linkAt);
    if (found < _IBASE_ABSENT) return -1;
    int64_t length = outside || dataLength < 0 ? 0 : dataLength;
    uint32_t storedOffset, storedLength = outside ? outsideLength : (uint32_t)length;

    if (found == _IBASE_ABSENT) {
        int64_t at = BIOsize(f->bio);
        int64_t end = at + IBASE_RECORD_HEADER_SIZE + keyLength + length;
        if (end > _IBASE_MAX_OFFSET) return -1;
        int64_t dataAt = at + IBASE_RECORD_HEADER_SIZE + keyLength;
        storedOffset = outside ? (0x80000000u | outsideOffset) : dataLength < 0 ? 0 : (uint32_t)dataAt;
        unsigned char h[IBASE_RECORD_HEADER_SIZE];
        _IBASEput32(h, storedOffset);
        _IBASEput32(h + 4, storedLength);
        _IBASEput32(h + 8, (uint32_t)keyLength);
        _IBASEput32(h + 12, 0);
        _IBASEput32(h + 16, 0);
        if (BIOwriteAt(f->bio, h, IBASE_RECORD_HEADER_SIZE, at) != IBASE_RECORD_HEADER_SIZE ||
            BIOwriteAt(f->bio, key, keyLength, at + IBASE_RECORD_HEADER_SIZE) != keyLength || !_IBASEextend(f, end))
            return -1;
        if (linkAt < _IBASEtableEnd(f)) f->buckets[(linkAt - IBASE_HEADER_SIZE) / 4] = (uint32_t)at;
        else if (!_IBASEwrite32(f, linkAt, (uint32_t)at)) return -1;
        f->recordCount++;
        return outside || dataLength < 0 ? 0 : dataAt;
    }

    // The key is present: its record stays; only the data's place may change.
    bool hadData = r.dataOffset != 0 && !(r.dataOffset & 0x80000000u);
    int64_t dataAt = 0;
    if (outside || dataLength < 0) {
        if (hadData) _IBASEfreeRegion(f, r.dataOffset, r.dataLength);
        storedOffset = outside ? (0x80000000u | outsideOffset) : 0;
    } else if (hadData && length <= r.dataLength) {
        dataAt = r.dataOffset;
        _IBASEfreeRegion(f, r.dataOffset + length, r.dataLength - length);
        storedOffset = r.dataOffset;
    } else {
        if (hadData) _IBASEfreeRegion(f, r.dataOffset, r.dataLength);
        dataAt = _IBASEtakeRegion(f, length);
        if (dataAt + length > _IBASE_MAX_OFFSET || !_IBASEextend(f, dataAt + length)) return -1;
        storedOffset = (uint32_t)dataAt;
    }
    if (!_IBASEwrite32(f, visited, storedOffset) || !_IBASEwrite32(f, visited + 4, storedLength)) return -1;
    return dataAt;
}

int32_t IBASEput(IbaseFile *f, const void *key, int32_t keyLength, const void *data, int32_t dataLength,
                 uint32_t outsideOffset, uint32_t outsideLength)
{
    if (dataLength < 0 || (dataLength > 0 && !data)) return -1;
    bool outside = outsideOffset > 0 || outsideLength > 0;
    int32_t length = !data && dataLength == 0 ? -1 : dataLength;
    int64_t at = IBASEinsert(f, key, keyLength, length, outsideOffset, outsideLength);
    if (at < 0) return -1;
    if (!outside && length > 0 && BIOwriteAt(f->bio, data, length, at) != length) return -1;
    return 0;
}

int32_t IBASEdeleteFile(IbaseFile *f)
{
    if (!f) return -1;
    char *path = f->path;
    f->path = nullptr;
    f->writeMode = 0;
    IBASEfree(f);
    int32_t rc = path ? OSremove(path) : -1;
    OSrelease(path);
    return rc == 0 ? 0 : -1;
}

int32_t IBASEdumpKeys(IbaseFile *f, FILE *stream)
{
    if (!f || !stream) return 0;
    int64_t limit = _IBASEstepLimit(f);
    // An explicit stack, so a deep (or damaged) tree cannot exhaust the C stack.
    int64_t cap = 64, depth = 0, visited = 0;
    uint32_t *stack = (uint32_t *)OSmalloc(sizeof(uint32_t) * (size_t)cap);
    if (stack == nullptr) {
        OSfree(stack); // balances the failed allocation (core/os.h)
        return 0;
    }
    int32_t ok = 1;
    for (uint32_t b = 0; b < f->bucketCount && ok; b++) {
        int64_t off = 0;
        if (!_IBASEroot(f, b, &off)) ok = 0;
        depth = 0;
        while (ok && (off != 0 || depth > 0)) {
            IbaseRecord r;
            if (off != 0) {
                if (++visited > limit) {
                    ERRreport(nullptr, IBASE_ERR_CYCLE, f->path);
                    ok = 0;
                    break;
                }
                if (!_IBASEreadRecord(f, off, &r)) {
                    ok = 0;
                    break;
                }
                if (depth == cap) {
                    uint32_t *bigger = (uint32_t *)OSrealloc(stack, sizeof(uint32_t) * (size_t)cap * 2);
                    if (!bigger) {
                        ok = 0;
                        break;
                    }
                    stack = bigger;
                    cap *= 2;
                }
                stack[depth++] = (uint32_t)off;
                off = r.smaller;
                continue;
            }
            off = stack[--depth];
            if (!_IBASEreadRecord(f, off, &r)) {
                ok = 0;
                break;
            }
            char *key = (char *)OSmalloc((size_t)r.keyLength + 1);
            if (!key || BIOreadAt(f->bio, key, (int32_t)r.keyLength, off + IBASE_RECORD_HEADER_SIZE) !=
                            (int32_t)r.keyLength) {
                OSfree(key); // a block, or the NULL of a failed allocation
                ok = 0;
                break;
            }
            if (r.keyLength > 0 && !OSfwrite(stream, key, r.keyLength)) ok = 0;
            if (OSwriteLine(stream, "") < 0) ok = 0;
            OSrelease(key);
            off = r.greater;
        }
    }
    OSrelease(stack);
    return ok;
}
