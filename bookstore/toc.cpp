// TOC directory: opening a .TDR file, reading its fixed-size records and the
// sequential read with a level limit; in a virtual document the directories of
// the sub-documents read as one.
#include "bookstore/toc.h"

#include <cstdio>
#include <cstring>

#include "bookstore/etint.h"
#include "bookstore/etnav.h"
#include "bookstore/vdoc.h"
#include "core/os.h"
#include "core/path.h"

// Opens a book's directory file, checks its header and reads its big-endian records by index or in
// sequence. An ordinary book keeps the open file, the record size and the read position in its
// EtFileState; a virtual book passes calls on to its sub-documents and turns their indexes and
// element numbers into its own. A directory must be opened before it is read, and
// ETseekTocEntryLimited sets the place from which ETnextTocEntry goes on. The level limit and the
// current sub-document entry are module variables, so a seek on one book also changes the
// sequential read of another.
static const char _tdirMagic[] = "#EDIR TDIR#\n";
// The level limit of sequential reads and, for virtual documents, the entry
// being read: one for the module, as callers of the TOC window expect.
static int32_t _tocLimit;
static int32_t _tocEntry;

// The casts come before the shifts because a byte promotes to int, where 0x80 or more shifted by
// 24 would reach the sign bit.
static uint32_t _be32(const uint8_t *p) { return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3]; }

static bool _TOCvalid(EtBook *book) { return book && book->tag == ET_TAG; }

// What book->state points to depends on isVirtual: a VdocMap when it is set, an EtFileState
// otherwise. Callers ask here first and use the state as an EtFileState only after a null answer.
static VdocMap *_TOCmap(EtBook *book) { return book->isVirtual ? (VdocMap *)book->state : nullptr; }

bool ETopenTocDir(EtBook *book, const char *name)
{
    if (!_TOCvalid(book) || !name) return false;
    if (VdocMap *map = _TOCmap(book)) {
        // The total is built again from zero. The answer is true whatever the single opens gave,
        // so only tocCount tells whether there are records to read.
        book->tocCount = 0;
        for (int32_t i = 0; i < map->count; i++)
            if (map->entries[i].sub) {
                ETopenTocDir(map->entries[i].sub, name);
                book->tocCount += map->entries[i].sub->tocCount;
            }
        return true;
    }
    EtFileState *fs = (EtFileState *)book->state;
    if (!fs) return false;
    if (strcmp(name, fs->tocName) == 0) return true;
    char path[PATH_SIZE];
    if (!PATHformat(path, PATH_BOOK_TDR, book->database, book->bookName, name)) return false;
    if (OSfileType(path) != 1) return false;
    BioId *tdr = BIOopen(_ETtocPool(), path, O_RDONLY, 0);
    if (!tdr) return false;
    uint8_t h[TDIR_HEADER_SIZE];
    // The 13 bytes compared are the 12 characters of the magic and its terminating zero. In the
    // word at 16 the upper half must be 1 and the lower half at most 3: 0x00010003 passes,
    // 0x00010004 does not.
    if (BIOreadAt(tdr, h, TDIR_HEADER_SIZE, 0) != TDIR_HEADER_SIZE || memcmp(h, _tdirMagic, 13) != 0 ||
        (_be32(h + 16) >> 16) != 1 || (_be32(h + 16) & 0xFFFF) > 3) {
        ERRreport(book->err, ET_ERR_MAGIC, path);
        BIOclose(tdr);
        return false;
    }
    // A stored size of 0 stands for 6-byte records. The upper limit below also keeps the size
    // within the int16_t of tocRecordSize.
    uint32_t size = _be32(h + 20);
    if (size == 0) size = 6;
    // Sizes other than 6 are read like 8 at their own stride: they must hold 8 bytes.
    if ((size != 6 && size < 8) || size > 4096) {
        ERRreport(book->err, ET_ERR_MAGIC, path);
        BIOclose(tdr);
        return false;
    }
    // The old file is given up only now that the new header has passed, so a failed open leaves
    // the earlier directory readable.
    if (fs->tdr) BIOclose(fs->tdr);
    fs->tdr = tdr;
    fs->tocRecordSize = (int16_t)size;
    fs->tocNext = 0;
    // A partial record at the end is not counted: a file of 91 bytes with 6-byte records has 63
    // bytes after the header, which makes 10 records.
    int64_t records = (BIOsize(tdr) - TDIR_HEADER_SIZE) / size;
    book->tocCount = records > 0 ? (uint32_t)(records > UINT32_MAX ? UINT32_MAX : records) : 0;
    snprintf(fs->tocName, sizeof fs->tocName, "%s", name);
    return true;
}

// The name must be cleared with the file, because ETopenTocDir takes an equal name as proof that
// the directory is open.
void ETcloseTocDir(EtBook *book)
{
    if (!_TOCvalid(book)) return;
    if (VdocMap *map = _TOCmap(book)) {
        for (int32_t i = 0; i < map->count; i++)
            if (map->entries[i].sub) ETcloseTocDir(map->entries[i].sub);
        book->tocCount = 0;
        return;
    }
    EtFileState *fs = (EtFileState *)book->state;
    if (!fs) return;
    if (fs->tdr) BIOclose(fs->tdr);
    fs->tdr = nullptr;
    fs->tocName[0] = '\0';
    fs->tocNext = 0;
    book->tocCount = 0;
}

// One record of a book's open directory.
static bool _TOCread(EtBook *book, uint32_t index, Eid *element, int32_t *level, int32_t *count)
{
    EtFileState *fs = (EtFileState *)book->state;
    uint8_t r[8] = {0};
    int32_t size = fs->tocRecordSize;
    // This test also ends the sequential read: ETnextTocEntry has no end check of its own for an
    // ordinary book.
    if (index >= book->tocCount) return false;
    if (BIOreadAt(fs->tdr, r, size == 6 ? 6 : 8, TDIR_HEADER_SIZE + (int64_t)size * index) != (size == 6 ? 6 : 8))
        return false;
    *element = _be32(r);
    // The short form has one byte each for level and count. The long form packs both into one
    // word, the level in the top 8 bits: 0x02000005 is level 2, count 5.
    if (size == 6) {
        *level = r[4];
        *count = r[5];
    } else {
        uint32_t w = _be32(r + 4);
        *level = (int32_t)(w >> 24);
        *count = (int32_t)(w & 0xFFFFFF);
    }
    return true;
}

static bool _TOCopen(EtBook *book)
{
    EtFileState *fs = (EtFileState *)book->state;
    if (!fs || !fs->tdr) {
        ERRreport(book->err, ET_ERR_NO_TOC);
        return false;
    }
    return true;
}

// The sub-document entry holding virtual TOC index k, and k within it.
static bool _TOCsplit(EtBook *book, VdocMap *map, uint32_t k, int32_t *entry, uint32_t *local)
{
    uint32_t before = 0;
    for (int32_t i = 0; i < map->count; i++) {
        uint32_t n = map->entries[i].sub ? map->entries[i].sub->tocCount : 0;
        // k is never below before, since before grows only by an n that k - before has reached, so
        // the unsigned difference cannot wrap. With counts 5, 0 and 3, index 6 gives entry 2 and
        // local index 1.
        if (k - before < n) {
            *entry = i;
            *local = k - before;
            return true;
        }
        before += n;
    }
    ERRreport(book->err, ET_ERR_TOC_INDEX, (int32_t)k);
    return false;
}

// The reverse step of _TOCsplit: the number of records in the entries ahead of this one, to be
// added to a local index.
static uint32_t _TOCbefore(VdocMap *map, int32_t entry)
{
    uint32_t before = 0;
    for (int32_t i = 0; i < entry && i < map->count; i++)
        before += map->entries[i].sub ? map->entries[i].sub->tocCount : 0;
    return before;
}

// Turns a sub-document's record into the virtual book's: the element is renumbered, or 0 if it has
// no virtual number. A level 1 record without a count gets the number of the directory's other
// records, so 5 records give 4.
static void _TOCmapOut(EtBook *book, VdocMap *map, int32_t entry, Eid *element, int32_t level, int32_t *count)
{
    EtBook *sub = map->entries[entry].sub;
    Eid v = 0;
    VDOCtoVirtual(sub, *element, book, &v);
    *element = v;
    if (level == 1 && *count == 0) *count = (int32_t)sub->tocCount - 1;
}

bool ETreadTocEntry(EtBook *book, uint32_t index, Eid *element, int32_t *level, int32_t *count)
{
    Eid e = 0;
    int32_t l = 0, c = 0;
    // The outputs are cleared before any check, so a failed call leaves zeros in them.
    if (element) *element = 0;
    if (level) *level = 0;
    if (count) *count = 0;
    if (!_TOCvalid(book)) return false;
    bool ok;
    if (VdocMap *map = _TOCmap(book)) {
        int32_t entry;
        uint32_t local;
        if (!_TOCsplit(book, map, index, &entry, &local)) return false;
        ok = ETreadTocEntry(map->entries[entry].sub, local, &e, &l, &c);
        if (ok) _TOCmapOut(book, map, entry, &e, l, &c);
    } else {
        if (!_TOCopen(book)) return false;
        ok = _TOCread(book, index, &e, &l, &c);
    }
    if (!ok) return false;
    if (element) *element = e;
    if (level) *level = l;
    if (count) *count = c;
    return true;
}

// The index of an ordinary book is not checked here; one past the end makes the next read return
// false. For a virtual book _TOCsplit refuses it before any position moves.
bool ETseekTocEntryLimited(EtBook *book, uint32_t index, int32_t limit)
{
    if (!_TOCvalid(book)) return false;
    if (VdocMap *map = _TOCmap(book)) {
        int32_t entry;
        uint32_t local;
        if (!_TOCsplit(book, map, index, &entry, &local)) return false;
        bool ok = ETseekTocEntryLimited(map->entries[entry].sub, local, limit);
        // Set after the call above, because a sub-document that is itself virtual stores its own
        // entry in the same variable.
        _tocEntry = entry;
        _tocLimit = limit;
        return ok;
    }
    if (!_TOCopen(book)) return false;
    ((EtFileState *)book->state)->tocNext = index;
    _tocLimit = limit;
    return true;
}

bool ETseekTocEntry(EtBook *book, uint32_t index) { return ETseekTocEntryLimited(book, index, 0); }

bool ETnextTocEntry(EtBook *book, uint32_t *index, Eid *element, int32_t *level, int32_t *count)
{
    if (!_TOCvalid(book)) return false;
    Eid e = 0;
    int32_t l = 0, c = 0;
    uint32_t at = 0;
    if (VdocMap *map = _TOCmap(book)) {
        if (_tocEntry < 0 || _tocEntry >= map->count || !map->entries[_tocEntry].sub) return false;
        bool ok = ETnextTocEntry(map->entries[_tocEntry].sub, &at, &e, &l, &c);
        // At the end of one sub-document's directory, go on with the next ones.
        int32_t limit = _tocLimit;
        // Only limits 0 and 1 carry the read over into the next sub-document; with a deeper limit
        // it ends with the current one.
        while (!ok && _tocEntry + 1 < map->count && (limit == 0 || limit == 1)) {
            _tocEntry++;
            EtBook *sub = map->entries[_tocEntry].sub;
            // An empty directory is passed over before the seek, which would look for record 0 in
            // it.
            if (!sub || sub->tocCount == 0) continue;
            ETseekTocEntryLimited(sub, 0, limit);
            ok = ETnextTocEntry(sub, &at, &e, &l, &c);
        }
        if (!ok) return false;
        _TOCmapOut(book, map, _tocEntry, &e, l, &c);
        at += _TOCbefore(map, _tocEntry);
    } else {
        if (!_TOCopen(book)) return false;
        EtFileState *fs = (EtFileState *)book->state;
        for (;;) {
            if (!_TOCread(book, fs->tocNext, &e, &l, &c)) return false;
            at = fs->tocNext++;
            // The position has already moved past this record, so a record that is too deep is
            // dropped by simply going round again.
            if (_tocLimit <= 0 || l <= _tocLimit) break;
            // Skip the entry's subtree; an entry count of 0 still moves on.
            uint32_t skip = c > 1 ? (uint32_t)(c - 1) : 0;
            // The count includes the record itself: count 4 at index 10 moves the position to 11
            // and then by 3 to 14. The sum is made in 64 bits so that it cannot wrap, and a count
            // that runs too far stops at the end.
            fs->tocNext = (uint64_t)fs->tocNext + skip > book->tocCount ? book->tocCount : fs->tocNext + skip;
        }
    }
    if (index) *index = at;
    if (element) *element = e;
    if (level) *level = l;
    if (count) *count = c;
    return true;
}

Eid ETtocEntryOf(EtBook *book, Eid node)
{
    if (!_TOCvalid(book) || !node) return 0;
    // The records are in document order: the last one at or before the node
    // is found by halving, then the walk goes back to the first that holds
    // the node, which is the innermost of those that do (the ones passed
    // are sections that ended before it).
    uint32_t low = 0, high = book->tocCount;
    Eid e = 0;
    // Records below low are at or before the node, those from high on are after it. With elements
    // 2, 5, 9, 14 and node 10, low ends at 3 and the walk back starts at index 2.
    while (low < high) {
        uint32_t middle = low + (high - low) / 2;
        if (!ETreadTocEntry(book, middle, &e, nullptr, nullptr)) return 0;
        if (e <= node)
            low = middle + 1;
        else
            high = middle;
    }
    for (uint32_t i = low; i-- > 0;) {
        if (!ETreadTocEntry(book, i, &e, nullptr, nullptr)) return 0;
        if (ETisInSubtree(book, node, e)) return e;
    }
    return 0;
}
