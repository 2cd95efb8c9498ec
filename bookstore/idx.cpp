// Full-text index handle: opening the files, the vocabulary search by byte
// offset and the decoding of posting records into hits.
#include "bookstore/idx.h"

#include <fcntl.h>
#include <cstring>
#include <utility>
#include <vector>

#include "bookstore/qry.h"
#include "bookstore/vdoc.h"
#include "core/bio.h"
#include "core/char.h"
#include "core/err.h"
#include "core/falloc.h"
#include "core/ibase.h"
#include "core/os.h"
#include "core/path.h"
#include "core/str.h"

static const char _tag[8] = "INDEX**";
enum { _VOCAB_BLOCK = 4096, _VOCAB_BLOCKS = 128 };

enum { _ENTRY_MAX = 1 + IDX_VOCAB_TEXT_MAX + 1 + 9 + 1 }; // kind, text, zero, digits, line feed

static void _setDefaults(Index *index)
{
    index->dataFd = -1;
    index->window = IDX_DEFAULT_WINDOW;
    index->noAccent = 0;
    index->accent = 1;
    index->freqsMode = 0;
    index->countdown = IDX_COUNTDOWN;
}

// False when the accent table could not be read for want of memory (or its
// data lies outside the file): searches would then fold accents wrongly.
static bool _loadAccents(Index *index)
{
    unsigned char key[7] = {IDX_KIND_RESERVED, 'S', 'T', 'R', 'I', 'N', 'G'};
    void *data = nullptr;
    int32_t n = IBASEget(index->indexFile, key, 7, &data, nullptr, nullptr);
    if (n >= 256) {
        OSmemcpy(index->accentStore, data, 256);
        index->accents = index->accentStore;
    }
    if (n > 0) OSfree(data);
    return n != -2;
}

// vocabSeen: VOCAB.DAT was found a file just before.
static bool _openFiles(Index *index, bool vocabSeen)
{
    if (!index || !index->indexDir) return false;
    if (index->indexFile) return true;
    char path[1024];
    // VOCAB.DAT must be there; it is opened when a walk or a range first needs it
    if (!vocabSeen && (!PATHformat(path, PATH_VOCAB, index->indexDir) || OSfileType(path) != 1)) return false;
    if (!PATHformat(path, PATH_INDEX_DAT, index->indexDir)) return false;
    if (!(index->indexFile = IBASEopen(path, 1))) return false;
    index->dataSize = BIOsize(index->indexFile->bio);
    if (!_loadAccents(index)) {
        IBASEfree(index->indexFile);
        index->indexFile = nullptr;
        return false;
    }
    return true;
}

bool IDXopenFiles(Index *index) { return _openFiles(index, false); }

// Opens VOCAB.DAT on first use; false when it does not open.
static bool _vocabReady(Index *index)
{
    if (index->vocabFile) return true;
    char path[1024];
    if (!index->indexDir || !PATHformat(path, PATH_VOCAB, index->indexDir)) return false;
    // a pool of its own: lookups and wildcard walks would evict each
    // other's blocks in the small default pool
    if (!index->vocabPool && !(index->vocabPool = BIOpoolNew(_VOCAB_BLOCK, _VOCAB_BLOCKS))) return false;
    if (!(index->vocabFile = BIOopen(index->vocabPool, path, O_RDONLY, 0))) return false;
    index->vocabSize = BIOsize(index->vocabFile);
    return true;
}

Index *IDXopenVirtual(EtBook *book, const char *dataDir)
{
    if (!dataDir || !book) return nullptr;
    int32_t n = VDOCcount(book);
    if (n <= 0) return nullptr;
    Index *set = (Index *)OScalloc(sizeof(Index));
    EtBook **subs = (EtBook **)OScalloc(sizeof(EtBook *) * (size_t)n);
    const char **dbs = (const char **)OScalloc(sizeof(char *) * (size_t)n);
    const char **names = (const char **)OScalloc(sizeof(char *) * (size_t)n);
    if (set) set->subs = (IdxSubIndex *)OScalloc(sizeof(IdxSubIndex) * (size_t)n);
    bool ok = set && subs && dbs && names && set->subs && VDOClist(book, subs, dbs, names);
    if (ok) {
        set->mode = IDX_MODE_SET;
        set->book = book;
        set->dataDir = STRdup(dataDir);
        _setDefaults(set);
        for (int32_t i = 0; i < n && ok; i++) {
            Index *sub = (Index *)OScalloc(sizeof(Index));
            char dir[1024];
            if (!sub || !PATHformat(dir, PATH_BOOK_INDEX, dbs[i], names[i]) || !(sub->indexDir = STRdup(dir))) {
                OSfree(sub);
                ok = false;
                break;
            }
            sub->mode = IDX_MODE_FILES;
            OSmemcpy(sub->tag, _tag, 8);
            sub->book = subs[i];
            _setDefaults(sub);
            set->subs[set->subCount++].index = sub;
        }
        QRYloadKeywords(dataDir);
        set->keywordsHeld = true;
    } else {
        ERRreport(nullptr, IDX_ERR_NO_MEMORY, "Indexes for virtual document");
    }
    OSfree(subs);
    OSfree(dbs);
    OSfree(names);
    if (!ok && set) {
        IDXclose(set);
        return nullptr;
    }
    return set;
}

Index *IDXopen(const char *dataDir, const char *indexDir, int32_t mode, EtBook *book)
{
    if (mode == IDX_MODE_SET) return IDXopenVirtual(book, dataDir);
    if (mode != IDX_MODE_FILES && mode != IDX_MODE_MEMORY) return nullptr;
    if (!indexDir) return nullptr;
    // A file VOCAB.DAT inside says the directory is one, in one look.
    char vocab[1024];
    bool vocabSeen = mode == IDX_MODE_FILES && PATHformat(vocab, PATH_VOCAB, indexDir) && OSfileType(vocab) == 1;
    if (!vocabSeen && OSfileType(indexDir) != 2) return nullptr;
    Index *index = (Index *)OScalloc(sizeof(Index));
    if (!index) {
        OSfree(index); // balances the failed allocation (core/os.h)
        ERRreport(nullptr, IDX_ERR_NO_MEMORY, "new Index main struct");
        return nullptr;
    }
    QRYloadKeywords(dataDir);
    index->keywordsHeld = true;
    index->mode = (int16_t)mode;
    OSmemcpy(index->tag, _tag, 8);
    index->indexDir = STRdup(indexDir);
    index->dataDir = STRdup(dataDir);
    index->book = book;
    _setDefaults(index);
    if (!index->indexDir || (dataDir && !index->dataDir)) {
        IDXclose(index);
        return nullptr;
    }
    if (mode == IDX_MODE_FILES) {
        if (!_openFiles(index, vocabSeen)) {
            IDXclose(index);
            return nullptr;
        }
    } else {
        index->accents = CHARfindMap("accents");
        if (!(index->pool = FALLOCnew())) {
            IDXclose(index);
            return nullptr;
        }
        FALLOCsetChunkSize(index->pool, 64000);
    }
    return index;
}

static void _closeFiles(Index *index)
{
    if (index->dataFd >= 0) OSclose(index->dataFd);
    index->dataFd = -1;
    OSrelease(index->readBuffer);
    index->readBuffer = nullptr;
    index->readBufferSize = 0;
    OSrelease(index->holdBuffer);
    index->holdBuffer = nullptr;
    index->holdBufferSize = 0;
    index->holdAt = 0;
    if (index->vocabFile) BIOclose(index->vocabFile);
    index->vocabFile = nullptr;
    BIOpoolFree(index->vocabPool);
    index->vocabPool = nullptr;
    IBASEfree(index->indexFile);
    index->indexFile = nullptr;
    OSrelease(index->variantFree); // bits of that file's buckets
    index->variantFree = nullptr;
}

bool IDXsetPendingBook(Index *index, const char *database, const char *name)
{
    if (!index || index->book || !database || !name) return false;
    OSrelease(index->pendingDatabase);
    OSrelease(index->pendingName);
    index->pendingDatabase = STRdup(database);
    index->pendingName = STRdup(name);
    return index->pendingDatabase && index->pendingName;
}

EtBook *IDXbook(Index *index)
{
    if (!index) return nullptr;
    if (!index->book && index->pendingDatabase && index->pendingName) {
        index->book = ETopenBook(index->pendingDatabase, index->pendingName, 0);
        index->ownsBook = index->book != nullptr;
        index->bookFailed = !index->book;
        OSrelease(index->pendingDatabase);
        OSrelease(index->pendingName);
        index->pendingDatabase = index->pendingName = nullptr;
    }
    return index->book;
}

int32_t IDXclose(Index *index)
{
    if (!index) return -1;
    if (index->ownsBook) ETcloseBook(index->book);
    OSrelease(index->pendingDatabase);
    OSrelease(index->pendingName);
    if (index->mode == IDX_MODE_SET) {
        for (int32_t i = 0; i < index->subCount; i++) IDXclose(index->subs[i].index);
        OSfree(index->subs);
    } else {
        _closeFiles(index);
        if (index->pool) FALLOCdestroy(index->pool);
        HITfree(index->wraps);
        if (OSmemcmp(index->tag, _tag, 8) != 0) ERRreport(nullptr, IDX_ERR_BAD_TAG, "index handle with a bad tag");
    }
    if (index->keywordsHeld) QRYreleaseKeywords();
    OSrelease(index->indexDir);
    OSrelease(index->dataDir);
    OSfree(index);
    return 0;
}

// ---- Vocabulary ----------------------------------------------------------------

struct _Entry {
    int64_t start;
    int64_t next;
    int32_t keyLength; // kind byte and text
    int32_t number;
    unsigned char key[1 + IDX_VOCAB_TEXT_MAX + 1];
};

// Reads the entry that begins at start. False at the end of the file or for a
// damaged entry (reported).
static bool _readEntry(Index *index, int64_t start, _Entry *e)
{
    unsigned char buf[_ENTRY_MAX];
    int32_t n = BIOreadAt(index->vocabFile, buf, (int32_t)sizeof buf, start);
    if (n < 0) {
        ERRreport(nullptr, IDX_ERR_VOCAB_READ);
        return false;
    }
    if (n == 0) return false;
    int32_t z = 0;
    while (z < n && buf[z] != 0) z++;
    if (z >= n || z > 1 + IDX_VOCAB_TEXT_MAX) {
        ERRreport(nullptr, IDX_ERR_VOCAB_DAMAGED, start);
        return false;
    }
    int32_t p = z + 1;
    int64_t number = 0;
    int32_t digits = 0;
    bool negative = p < n && buf[p] == '-';
    if (negative) p++;
    while (p < n && buf[p] >= '0' && buf[p] <= '9' && digits < 10) {
        number = number * 10 + (buf[p++] - '0');
        digits++;
    }
    if (p >= n || buf[p] != '\n' || digits == 0 || digits > 9) {
        ERRreport(nullptr, IDX_ERR_VOCAB_DAMAGED, start);
        return false;
    }
    e->start = start;
    e->next = start + p + 1;
    e->keyLength = z;
    e->number = (int32_t)(negative ? -number : number);
    OSmemcpy(e->key, buf, (size_t)z);
    return true;
}

// The start of the entry holding offset: after the line feed before it.
static bool _entryStart(Index *index, int64_t offset, int64_t *start)
{
    unsigned char buf[_ENTRY_MAX];
    int64_t from = offset - (int64_t)sizeof buf;
    if (from < 0) from = 0;
    int32_t n = BIOreadAt(index->vocabFile, buf, (int32_t)(offset - from), from);
    if (n < 0 || n != offset - from) {
        ERRreport(nullptr, IDX_ERR_SEEK, offset, "loading known vocab");
        return false;
    }
    for (int32_t i = n - 1; i >= 0; i--) {
        if (buf[i] == '\n') {
            *start = from + i + 1;
            return true;
        }
    }
    if (from == 0) {
        *start = 0;
        return true;
    }
    ERRreport(nullptr, IDX_ERR_VOCAB_DAMAGED, offset);
    return false;
}

int64_t IDXfindVocab(Index *index, const unsigned char *key, int32_t length)
{
    if (!index || !_vocabReady(index)) return -1;
    int64_t size = index->vocabSize;
    if (size < 2) {
        ERRreport(nullptr, IDX_ERR_VOCAB_SHORT);
        return -1;
    }
    // Lower bound over entry starts: lo is always an entry start, every entry
    // before lo is below the key, and the entry at hi (or the end) is not.
    int64_t lo = 0, hi = size;
    _Entry e;
    while (lo < hi) {
        int64_t mid = lo + (hi - lo) / 2;
        int64_t s;
        if (!_entryStart(index, mid, &s)) return -1;
        if (s < lo) s = lo;
        if (!_readEntry(index, s, &e)) {
            ERRreport(nullptr, IDX_ERR_VOCAB, "vocabulary");
            return -1;
        }
        if (IBASEcompareKeys(e.key, e.keyLength, key, length) < 0) lo = e.next;
        else hi = s;
    }
    return lo > size ? size : lo;
}

int32_t IDXseekVocab(Index *index, int32_t kind, const char *text)
{
    if (!index || !_vocabReady(index)) return -1;
    unsigned char key[256];
    int32_t n = text ? (int32_t)strlen(text) : 0;
    if (n > IDX_TEXT_MAX) return -1;
    key[0] = (unsigned char)kind;
    if (n) OSmemcpy(key + 1, text, (size_t)n);
    int64_t off = IDXfindVocab(index, key, n + 1);
    if (off < 0) {
        ERRreport(nullptr, IDX_ERR_SEEK, off, "seeking vocab");
        return -1;
    }
    index->vocabPos = off;
    index->vocabKind = (uint8_t)kind;
    return 0;
}

bool IDXnextVocab(Index *index, char *text, int32_t *number)
{
    if (!index || !_vocabReady(index) || index->vocabPos >= index->vocabSize) return false;
    _Entry e;
    if (!_readEntry(index, index->vocabPos, &e)) {
        index->vocabPos = index->vocabSize;
        return false;
    }
    index->vocabPos = e.next;
    // Every walk relies on the order of the entries, which the damage checks
    // of one entry cannot see: an entry that does not sort after the one
    // before it ends the walk with the damage reported. The check looks one
    // entry ahead, so the entry that ends a walk is checked too.
    _Entry after;
    if (e.next < index->vocabSize && _readEntry(index, e.next, &after) &&
        IBASEcompareKeys(e.key, e.keyLength, after.key, after.keyLength) >= 0) {
        ERRreport(nullptr, IDX_ERR_VOCAB_DAMAGED, e.next);
        index->vocabPos = index->vocabSize;
        return false;
    }
    if (e.keyLength < 1 || e.key[0] != index->vocabKind) return false;
    if (text) {
        OSmemcpy(text, e.key + 1, (size_t)(e.keyLength - 1));
        text[e.keyLength - 1] = 0;
    }
    if (number) *number = e.number;
    return true;
}

// ---- Posting records ---------------------------------------------------------

bool _IDXprogressCall(Index *index)
{
    if (!index) return false;
    index->countdown = IDX_COUNTDOWN;
    if (index->progress) index->progress(index, index->progressData);
    return index->cancelled != 0;
}

bool IDXisCancelled(Index *index) { return index && index->cancelled; }

static uint32_t _be(const unsigned char *p, int n)
{
    uint32_t v = 0;
    for (int i = 0; i < n; i++) v = (v << 8) | p[i];
    return v;
}

// A posting record read into the index's buffer and split into its four
// classes (element numbers of 1 to 4 bytes, each followed by a 16-bit word).
struct _Record {
    const unsigned char *rec;
    int64_t counts[4], starts[4], total;
    int64_t at;
};

// Reads the record of (kind, text). 1 with *r; 0 a record without data; -1
// absent; -2 no memory or a bad record; -3 cancelled; 2 when the record is the
// single hit held in its header (*single). hold: the record goes to (or is
// already in) the buffer of IDXreadHolding.
static int32_t _readKey(Index *index, const unsigned char *key, int32_t keyLength, const char *text, _Record *r,
                        Hit *single, bool hold, void **own = nullptr, int32_t *ownSize = nullptr);

// The key of (kind, text) into key (256 bytes): its length, -1 none can be.
static int32_t _keyOf(Index *index, int32_t kind, const char *text, unsigned char *key)
{
    if (!index || !index->indexFile || !text) return -1;
    int32_t n = (int32_t)strlen(text);
    if (n > IDX_TEXT_MAX) return -1;
    key[0] = (unsigned char)kind;
    OSmemcpy(key + 1, text, (size_t)n);
    return n + 1;
}

static int32_t _readRecord(Index *index, int32_t kind, const char *text, _Record *r, Hit *single, bool hold)
{
    unsigned char key[256];
    int32_t n = _keyOf(index, kind, text, key);
    return n < 0 ? -1 : _readKey(index, key, n, text, r, single, hold);
}

// As _readRecord for a whole key (text names it in reports); own: the
// caller's buffer (*ownSize its size) in place of the index's.
static int32_t _readKey(Index *index, const unsigned char *key, int32_t keyLength, const char *text, _Record *r,
                        Hit *single, bool hold, void **own, int32_t *ownSize)
{
    void *data = nullptr;
    IbaseRecord hdr;
    int64_t at = IBASElookup(index->indexFile, key, keyLength, &hdr, nullptr, nullptr);
    if (at == -2) return -2; // out of memory, reported
    if (at < 0) return -1;
    if (at == 0 || (at > 1 && hdr.dataLength == 0)) return 0;
    if (at == 1) {
        uint32_t word = hdr.dataOffset & 0x7FFFFFFFu;
        *single = Hit{hdr.dataLength, (int32_t)word, 1};
        return 2;
    }
    if (hdr.dataLength > INT32_MAX || at + (int64_t)hdr.dataLength > index->dataSize) {
        ERRreport(nullptr, IDX_ERR_RECORD, text, "bad record length");
        return -2;
    }
    int32_t length = (int32_t)hdr.dataLength;
    if (own) hold = false;
    void **buffer = own ? own : hold ? &index->holdBuffer : &index->readBuffer;
    int32_t *size = own ? ownSize : hold ? &index->holdBufferSize : &index->readBufferSize;
    bool read = false;
    if (hold && index->holdAt == at && length <= *size) {
        read = true; // the file does not change while it is open
    } else if (hold) {
        index->holdAt = 0;
    }
    if (length > *size) {
        OSrelease(*buffer);
        *size = 0;
        if (!(*buffer = OSmalloc((size_t)length))) {
            OSfree(*buffer); // balances the failed allocation (core/os.h)
            ERRreport(nullptr, IDX_ERR_NO_MEMORY, "buffer for disk record");
            return -2;
        }
        *size = length;
    }
    data = *buffer;
    // long posting records are read straight from the file, past the block
    // cache, through a second descriptor opened for the first of them
    char path[1024];
    if (!read && length >= 65536 && index->dataFd == -1) {
        index->dataFd = PATHformat(path, PATH_INDEX_DAT, index->indexDir) ? OSopen(path, O_RDONLY) : -1;
        if (index->dataFd < 0) index->dataFd = -2; // not again: the block cache reads them
    }
    if (!read && length >= 65536 && index->dataFd >= 0 && OSlseek(index->dataFd, at, SEEK_SET) == at) {
        int64_t got = 0;
        while (got < length) {
            int64_t k = OSread(index->dataFd, (char *)data + got, (size_t)(length - got));
            if (k <= 0) break;
            got += k;
        }
        read = got == length;
    }
    if (!read && BIOreadAt(index->indexFile->bio, data, length, at) != length) {
        ERRreport(nullptr, IDX_ERR_IO, "ibase");
        return -2;
    }
    r->at = at;
    IDXprogressStep(index);
    if (index->cancelled) {
        return -3;
    }
    const unsigned char *rec = (const unsigned char *)data;
    // Counts of the four classes; the arithmetic is 64-bit so that no count
    // can wrap the length check.
    r->rec = rec;
    int64_t pos = 0, total = 0;
    bool bad = false;
    for (int k = 0; k < 4; k++) r->counts[k] = r->starts[k] = 0;
    for (int k = 0; k < 4 && pos < length; k++) {
        if (length - pos < 4) {
            bad = true;
            break;
        }
        r->counts[k] = _be(rec + pos, 4);
        r->starts[k] = pos + 4;
        int64_t bytes = r->counts[k] * (k + 3);
        if (bytes > length - pos - 4) {
            bad = true;
            break;
        }
        pos += 4 + bytes;
        total += r->counts[k];
    }
    if (bad || pos != length || total > INT32_MAX) {
        ERRreport(nullptr, IDX_ERR_RECORD, text, "bad record length");
        return -2;
    }
    r->total = total;
    return 1;
}

static inline uint32_t _elementAt(const unsigned char *p, int k)
{
    switch (k) {
    case 0: return p[0];
    case 1: return (uint32_t)p[0] << 8 | p[1];
    case 2: return (uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | p[2];
    default: return _be(p, 4);
    }
}

static inline int32_t _wordAt(const unsigned char *p, int k) { return (int32_t)((uint32_t)p[k + 1] << 8 | p[k + 2]); }

static int32_t _decode(Index *index, int32_t got, const _Record &r, const Hit &single, Hit ***out);

// The entries of a record as one sorted array over its four classes.
struct _Entries {
    const _Record &r;
    int64_t first[5];
    explicit _Entries(const _Record &rec) : r(rec)
    {
        first[0] = 0;
        for (int k = 0; k < 4; k++) first[k + 1] = first[k] + r.counts[k];
    }
    // Entry i (below the total) and its class *k.
    const unsigned char *at(int64_t i, int *k) const
    {
        int c = 0;
        while (i >= first[c + 1]) c++;
        *k = c;
        return r.rec + r.starts[c] + (i - first[c]) * (c + 3);
    }
    uint32_t element(int64_t i) const
    {
        int k;
        const unsigned char *p = at(i, &k);
        return _elementAt(p, k);
    }
};

int32_t IDXreadPostings(Index *index, int32_t kind, const char *text, Hit ***out)
{
    *out = nullptr;
    _Record r;
    Hit single;
    int32_t got = _readRecord(index, kind, text, &r, &single, false);
    return _decode(index, got, r, single, out);
}

int32_t IDXreadHolders(Index *index, const char *element, const char *word, Hit ***out)
{
    *out = nullptr;
    if (!index || !index->indexFile || !element || !word) return -1;
    size_t ne = strlen(element), nw = strlen(word);
    if (ne + 1 + nw > IDX_TEXT_MAX) return -1;
    unsigned char key[256];
    key[0] = IDX_KIND_HOLDERS;
    OSmemcpy(key + 1, element, ne);
    key[1 + ne] = 0;
    OSmemcpy(key + 2 + ne, word, nw);
    _Record r;
    Hit single;
    int32_t got = _readKey(index, key, (int32_t)(ne + nw + 2), word, &r, &single, false);
    int32_t n = _decode(index, got, r, single, out);
    if (n == 0) {
        // a record without hits is none of ours: the walk decides
        HITfreePages(*out, 0);
        *out = nullptr;
        return -1;
    }
    return n;
}

// The first position at or after `at` of a sorted list (keyOf(j) its key at
// j) whose key is at least k, by doubling steps and then halving; count when
// there is none.
template <typename KeyOf, typename Key> static int64_t _firstNotBelow(KeyOf keyOf, int64_t count, int64_t at, Key k)
{
    if (at >= count || keyOf(at) >= k) return at;
    int64_t lo = at, step = 1; // keyOf(lo) < k
    while (lo + step < count && keyOf(lo + step) < k) {
        lo += step;
        step <<= 1;
    }
    int64_t hi = lo + step < count ? lo + step : count;
    while (hi - lo > 1) {
        int64_t mid = lo + (hi - lo) / 2;
        if (keyOf(mid) < k) lo = mid;
        else hi = mid;
    }
    return hi;
}

// The kept hits in new pages: their count (0 none), -2 no memory.
static int32_t _pagesOf(const std::vector<Hit> &kept, Hit ***out)
{
    if (kept.empty()) return 0;
    Hit **pages = HITnewPages((int64_t)kept.size());
    if (!pages) {
        ERRreport(nullptr, IDX_ERR_NO_MEMORY, "buffer for disk record");
        return -2;
    }
    for (size_t h = 0; h < kept.size(); h++) HITat(pages, (int64_t)h) = kept[h];
    *out = pages;
    return (int32_t)kept.size();
}

int64_t IDXpostingBytes(Index *index, int32_t kind, const char *text)
{
    unsigned char key[256];
    int32_t n = _keyOf(index, kind, text, key);
    if (n < 0) return -1;
    IbaseRecord hdr;
    int64_t at = IBASElookup(index->indexFile, key, n, &hdr, nullptr, nullptr);
    if (at == -2) return -2;
    if (at < 0) return -1;
    return at > 1 ? (int64_t)hdr.dataLength : 0;
}

int32_t IDXreadPostingsNear(Index *index, const char *text, Hit **near, int32_t nearCount, int32_t before,
                            int32_t after, bool addLength, Hit ***out)
{
    *out = nullptr;
    if (!index || index->freqsMode || nearCount <= 0) return -4;
    // accent variants join the word's own hits: read them whole
    Hit **v = nullptr;
    int32_t nv = IDXaccentVariants(index, text, &v);
    if (nv != 0) {
        if (nv > 0) HITfreePages(v, nv);
        return -4;
    }
    if (IDXapplyWraps(index, nullptr, 0) < 0) return -4; // the markers, read once
    Hit **m = index->wrapState == 1 ? index->wraps->pages : nullptr;
    int32_t mc = m ? index->wraps->count : 0;
    for (int32_t k = 1; k < mc; k++)
        if (HITat(m, k - 1).element >= HITat(m, k).element) return -4;
    _Record r;
    Hit single;
    if (_readRecord(index, IDX_KIND_WORD, text, &r, &single, false) != 1) return -4;
    _Entries entries(r);
    const int64_t total = r.total;
    auto entry = [&](int64_t i, uint32_t *e) {
        int c;
        const unsigned char *p = entries.at(i, &c);
        *e = _elementAt(p, c);
        return _wordAt(p, c);
    };
    // The book-wide word of entry i, as IDXapplyWraps makes it: the markers
    // before its node, and the one of its node once a hit of that node at or
    // before it has wrapped.
    auto wordOf = [&](int64_t i) {
        uint32_t e;
        int32_t s = entry(i, &e);
        int32_t lo = 0, hi = mc;
        while (lo < hi) {
            int32_t mid = lo + (hi - lo) / 2;
            if (HITat(m, mid).element < e) lo = mid + 1;
            else hi = mid;
        }
        int64_t w = lo;
        if (lo < mc && HITat(m, lo).element == e) {
            for (int64_t j = i; j >= 0; j--) {
                uint32_t ej;
                int32_t sj = entry(j, &ej);
                if (ej != e) break;
                if (sj < IDX_WRAP / 2) {
                    w++;
                    break;
                }
            }
        }
        return (int64_t)s + w * IDX_WRAP;
    };
    std::vector<Hit> kept;
    int64_t i = 0, done = 0; // entries before done are kept or passed over
    int64_t last = INT64_MIN;
    for (int32_t x = 0; x < nearCount && i < total; x++) {
        if (IDXprogressStep(index)) return -3;
        const Hit &h = HITat(near, x);
        if (h.word < last) return -4; // not in word order
        last = h.word;
        int64_t lo = (int64_t)h.word - before;
        int64_t hi = (int64_t)h.word + after + (addLength ? (int64_t)(h.lenFlags & HIT_LENGTH_MASK) - 1 : 0);
        i = _firstNotBelow(wordOf, total, i, lo); // the first entry from i not below lo
        for (int64_t j = i > done ? i : done; j < total; j++) {
            int64_t w = wordOf(j);
            if (w > hi) break;
            uint32_t e;
            entry(j, &e);
            kept.push_back(Hit{e, (int32_t)w, 1});
            done = j + 1;
        }
    }
    index->lastMaxWord = 0;
    return _pagesOf(kept, out);
}

// The hits of a record _readKey read (got its result), in record order.
static int32_t _decode(Index *index, int32_t got, const _Record &r, const Hit &single, Hit ***out)
{
    if (got == 2) {
        Hit **pages = HITnewPages(1);
        if (!pages) {
            ERRreport(nullptr, IDX_ERR_NO_MEMORY, "buffer for disk record");
            return -2;
        }
        HITat(pages, 0) = single;
        index->lastMaxWord = (int32_t)((uint32_t)single.word & 0xFFFF);
        *out = pages;
        return 1;
    }
    if (got != 1) return got;
    int64_t total = r.total;
    Hit **pages = HITnewPages(total);
    if (!pages) {
        ERRreport(nullptr, IDX_ERR_NO_MEMORY, "buffer for disk record");
        return -2;
    }
    int64_t h = 0;
    int32_t maxWord = 0;
    bool zero = false;
    for (int k = 0; k < 4; k++) {
        const unsigned char *p = r.rec + r.starts[k];
        const int width = k + 3;
        int64_t i = 0;
        while (i < r.counts[k]) {
            if (IDXprogressStep(index)) {
                HITfreePages(pages, total);
                return -3;
            }
            // a run that stays inside one page
            int64_t run = HIT_PAGE_HITS - (h & (HIT_PAGE_HITS - 1));
            if (run > r.counts[k] - i) run = r.counts[k] - i;
            Hit *o = &HITat(pages, h);
            for (int64_t j = 0; j < run; j++, p += width) {
                int32_t w = _wordAt(p, k);
                if (w > maxWord) maxWord = w;
                zero = zero || w == 0;
                o[j].element = _elementAt(p, k);
                o[j].word = w;
                o[j].lenFlags = 1;
            }
            h += run;
            i += run;
        }
    }
    index->lastMaxWord = zero ? 0 : maxWord;
    *out = pages;
    return (int32_t)total;
}

// The first position at or after `at` of a sorted list (elementOf(j) its
// element at j) whose element is at least e; count when there is none.
template <typename ElementOf> static int32_t _firstFrom(ElementOf elementOf, int32_t count, int32_t at, uint32_t e)
{
    return (int32_t)_firstNotBelow(elementOf, (int64_t)count, (int64_t)at, e);
}

// A cursor over the elements of a sorted list of n (elementOf(j) the element
// of its j-th entry).
template <typename ElementOf> struct _ListCursor {
    ElementOf elementOf;
    int32_t j, n;
    bool done() const { return j >= n; }
    uint32_t element() const { return elementOf(j); }
    void next() { j++; }
    // to the first entry whose element is at least e
    void seek(uint32_t e) { j = _firstFrom(elementOf, n, j, e); }
};
template <typename ElementOf> static _ListCursor<ElementOf> _listCursor(ElementOf elementOf, int32_t n)
{
    return _ListCursor<ElementOf>{elementOf, 0, n};
}

// A cursor over the entries of a record in book order, class by class.
struct _RecordCursor {
    const _Record *r;
    int k = -1; // class of the entry at p; 4 past the end
    const unsigned char *p = nullptr, *end = nullptr;
    explicit _RecordCursor(const _Record &rec) : r(&rec) { nextClass(); }
    void nextClass()
    {
        while (++k < 4 && r->counts[k] == 0) {
        }
        if (k < 4) {
            p = r->rec + r->starts[k];
            end = p + r->counts[k] * (k + 3);
        }
    }
    bool done() const { return k >= 4; }
    uint32_t element() const { return _elementAt(p, k); }
    int32_t word() const { return _wordAt(p, k); }
    void next()
    {
        if ((p += k + 3) == end) nextClass();
    }
    // To the first entry whose element is at least e: a few steps, then
    // galloping within the class whose last element reaches e.
    void seek(uint32_t e)
    {
        for (; k < 4; nextClass()) {
            const int width = k + 3;
            if (_elementAt(end - width, k) < e) continue;
            for (int s = 0; s < 4; s++, p += width)
                if (_elementAt(p, k) >= e) return;
            // entries before p are below e, the last of the class is not
            int64_t n = (end - p) / width, lo = -1, step = 1;
            while (lo + step < n - 1 && _elementAt(p + (lo + step) * width, k) < e) {
                lo += step;
                step <<= 1;
            }
            int64_t hi = lo + step < n - 1 ? lo + step : n - 1; // its element is at least e
            while (hi - lo > 1) {
                int64_t mid = lo + (hi - lo) / 2;
                if (_elementAt(p + mid * width, k) < e) lo = mid;
                else hi = mid;
            }
            p += hi * width;
            return;
        }
    }
};

// The elements of the record r (span: its largest size) holding at least one
// of the elements of the inner cursor, in book order; false when cancelled.
// One pass over both: the inner cursor moves to the first hit at or after the
// element, and the elements skip to the first that can hold that hit (one
// starting fewer than span elements before it), so the sparser side decides
// how far the other jumps.
template <typename Inner>
static bool _holding(Index *index, const _Record &r, uint32_t span, Inner inner, std::vector<Hit> &kept)
{
    _RecordCursor el(r);
    if (inner.done()) return true;
    uint32_t at = inner.element(); // the first inner hit at or after the element
    while (!el.done()) {
        if (IDXprogressStep(index)) return false;
        uint32_t e = el.element();
        if (at < e) {
            inner.seek(e);
            if (inner.done()) break;
            at = inner.element();
        }
        uint32_t from = at >= span ? at - span + 1 : 0; // an element before from ends before at
        if (e < from) {
            el.seek(from);
            continue;
        }
        int32_t w = el.word();
        if (at <= e + (uint32_t)w - 1) kept.push_back(Hit{e, w, 1});
        el.next();
    }
    return true;
}

// The element record of (kind, text) for a holding walk into the hold buffer,
// with its largest size: 1; -4 when a size is unknown or the record is a
// single hit; otherwise _readRecord's failure.
static int32_t _readHolder(Index *index, int32_t kind, const char *text, _Record *rec, uint32_t *largest)
{
    Hit single;
    int32_t got = _readRecord(index, kind, text, rec, &single, true);
    if (got == 2) return -4;
    if (got != 1) return got;
    const _Record &r = *rec;
    // The largest subtree size bounds how far before an inner hit a holding
    // element can start; a zero (unknown) size leaves no bound.
    uint32_t span = 0, least = 0xFFFF;
    if (index->holdAt == r.at) { // searched before: its sizes are known
        span = least = (uint32_t)index->holdSpan;
    } else {
        for (int k = 0; k < 4; k++) {
            const unsigned char *p = r.rec + r.starts[k] + k + 1;
            const int width = k + 3;
            for (int64_t i = 0; i < r.counts[k]; i++, p += width) {
                uint32_t w = (uint32_t)p[0] << 8 | p[1];
                span = w > span ? w : span;
                least = w < least ? w : least;
            }
        }
        index->holdAt = r.at;
        index->holdSpan = r.total > 0 && least == 0 ? 0 : (int32_t)span;
    }
    if (r.total > 0 && least == 0) return -4;
    index->lastMaxWord = (int32_t)span;
    *largest = span;
    return 1;
}

// The elements of r (span: its largest size) holding a hit of each of two
// sorted cursors, the first over no more hits than the second; false when
// cancelled. An element holding hits of both spans both, so only the hits of
// the shorter with a hit of the other fewer than span elements away count.
template <typename Inner, typename Also>
static bool _holdingBoth(Index *index, const _Record &r, uint32_t span, Inner inner, Also also,
                         std::vector<Hit> &kept)
{
    Also a = also; // the near hits' cursor
    std::vector<uint32_t> near;
    bool first = true;
    for (uint32_t last = 0; !inner.done(); inner.next()) {
        if (IDXprogressStep(index)) return false;
        uint32_t e = inner.element();
        if (!first && e == last) continue; // hits of one text node: decided at its first
        first = false;
        last = e;
        a.seek(e > span ? e - span + 1 : 0);
        if (a.done()) break;
        if (a.element() <= e + span - 1) near.push_back(e);
    }
    auto nearAt = [&](int32_t j) { return near[(size_t)j]; };
    if (!_holding(index, r, span, _listCursor(nearAt, (int32_t)near.size()), kept)) return false;
    size_t w = 0;
    for (size_t h = 0; h < kept.size(); h++) {
        also.seek(kept[h].element);
        if (also.done()) break;
        if (also.element() <= kept[h].element + (uint32_t)kept[h].word - 1) kept[w++] = kept[h];
    }
    kept.resize(w);
    return true;
}

// The elements of r holding a hit of inner (and of also unless alsoCount is
// negative), as IDXreadHoldingBoth gives them.
template <typename Inner, typename Also>
static int32_t _holdingOf(Index *index, const _Record &r, uint32_t span, Inner inner, int64_t innerCount, Also also,
                          int64_t alsoCount, Hit ***out)
{
    std::vector<Hit> kept;
    bool ok = alsoCount < 0           ? _holding(index, r, span, inner, kept)
              : alsoCount < innerCount ? _holdingBoth(index, r, span, also, inner, kept)
                                       : _holdingBoth(index, r, span, inner, also, kept);
    if (!ok) return -3;
    return _pagesOf(kept, out);
}

int32_t IDXreadHoldingBoth(Index *index, int32_t kind, const char *text, Hit **inner, int32_t innerCount,
                           Hit **also, int32_t alsoCount, Hit ***out)
{
    *out = nullptr;
    _Record r;
    uint32_t span = 0;
    int32_t got = _readHolder(index, kind, text, &r, &span);
    if (got != 1) return got;
    auto innerAt = [&](int32_t j) { return HITat(inner, j).element; };
    auto alsoAt = [&](int32_t j) { return HITat(also, j).element; };
    return _holdingOf(index, r, span, _listCursor(innerAt, innerCount), innerCount,
                      _listCursor(alsoAt, also ? alsoCount : 0), also ? alsoCount : -1, out);
}

int32_t IDXreadHoldingWords(Index *index, int32_t kind, const char *text, const char *word, const char *also,
                            bool notAlso, Hit ***out)
{
    *out = nullptr;
    if (!index || index->freqsMode || !word) return -4;
    // The words' records, read but not decoded: a holding walk needs their
    // elements only, which no wrap changes. Accent variants join a word's own
    // hits: such words are read whole.
    struct Word {
        void *buffer = nullptr;
        int32_t size = 0;
        _Record r = {};
        ~Word() { OSrelease(buffer); }
    } words[2];
    const char *texts[2] = {word, also};
    for (int k = 0; k < 2 && texts[k]; k++) {
        Hit **v = nullptr;
        int32_t nv = IDXaccentVariants(index, texts[k], &v);
        if (nv > 0) HITfreePages(v, nv);
        if (nv != 0) return -4;
    }
    for (int k = 0; k < 2 && texts[k]; k++) {
        unsigned char key[256];
        int32_t n = _keyOf(index, IDX_KIND_WORD, texts[k], key);
        Hit single;
        if (n < 0 || _readKey(index, key, n, texts[k], &words[k].r, &single, false, &words[k].buffer,
                              &words[k].size) != 1)
            return -4;
    }
    _Record r;
    uint32_t span = 0;
    int32_t got = _readHolder(index, kind, text, &r, &span);
    if (got != 1) return got;
    const _RecordCursor inner(words[0].r), other(words[1].r);
    const int64_t alsoCount = also ? words[1].r.total : -1;
    if (!notAlso) return _holdingOf(index, r, span, inner, words[0].r.total, other, alsoCount, out);
    // the elements holding the word that hold no hit of also
    std::vector<Hit> kept;
    if (!_holding(index, r, span, inner, kept)) return -3;
    size_t w = 0;
    _RecordCursor a = other;
    for (size_t h = 0; h < kept.size(); h++) {
        if (IDXprogressStep(index)) return -3;
        a.seek(kept[h].element);
        if (a.done() || a.element() > kept[h].element + (uint32_t)kept[h].word - 1) kept[w++] = kept[h];
    }
    kept.resize(w);
    return _pagesOf(kept, out);
}

int32_t IDXreadHolding(Index *index, int32_t kind, const char *text, Hit **inner, int32_t innerCount, Hit ***out)
{
    return IDXreadHoldingBoth(index, kind, text, inner, innerCount, nullptr, 0, out);
}

int32_t IDXremoveFiles(Index *index)
{
    if (!index || index->mode != IDX_MODE_MEMORY) return -1;
    OsDir *dir = OSopenDir(index->indexDir);
    if (!dir) return 0;
    char path[1024];
    for (const char *name = OSreadDir(dir, 0); name; name = OSreadDir(dir, 0)) {
        if (PATHformat(path, PATH_JOIN, index->indexDir, name) && OSfileType(path) == 1) OSremove(path);
    }
    OScloseDir(dir);
    return 0;
}

void IDXsetAccentOptions(Index *index, uint8_t noAccent, uint8_t accent)
{
    if (!index) return;
    index->noAccent = noAccent;
    index->accent = accent;
    for (int32_t i = 0; i < index->subCount; i++) IDXsetAccentOptions(index->subs[i].index, noAccent, accent);
}

void IDXsetFreqsMode(Index *index, int16_t value)
{
    if (index) index->freqsMode = value;
}

void IDXsetProximityWindow(Index *index, int32_t n)
{
    if (!index) return;
    index->window = (int16_t)((n >= 1 && n <= 200) ? n : IDX_DEFAULT_WINDOW);
    for (int32_t i = 0; i < index->subCount; i++) IDXsetProximityWindow(index->subs[i].index, n);
}

void IDXsetProgressCallback(Index *index, IdxProgressFn fn, void *data)
{
    if (!index) return;
    index->progress = fn;
    index->progressData = data;
}

void IDXcancel(Index *index)
{
    if (!index) return;
    index->cancelled = 1;
    for (int32_t i = 0; i < index->subCount; i++) IDXcancel(index->subs[i].index);
}
