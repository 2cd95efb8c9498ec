// Element directory: book open and close, the record reader with its page
// buffer, and what one node holds (kind, context path, text, attributes, tags,
// subtree content). Every number from the files is checked before it is used.
#include "bookstore/et.h"

#include <cstring>

#include "bookstore/etint.h"
#include "bookstore/etnav.h"
#include "bookstore/vdoc.h"
#include "core/attr.h"
#include "core/char.h"
#include "core/huff.h"
#include "core/os.h"
#include "core/path.h"

// Turns element numbers into nodes by way of three files per book: fixed-size records, a data file
// and a tag text file. Opening acquires the shared pools, tries the virtual form first and then
// the plain one, and closing undoes whichever steps were reached. Node readers first resolve a
// virtual element to its sub-document and local number, then take a checked record from the page
// buffer, then fetch the text or attributes its offsets point to. Results land in static buffers
// shared by all books, so a caller must use or copy one before the next call of that kind. Subtree
// content is built recursively in heap memory that passes to the caller.
enum { _ET_PATH_SIZE = PATH_SIZE, _ET_TAG_LIMIT = (1 << 24) + 65536, _ET_CONTENT_DEPTH = 1000 };

// Counts open books, sub-documents included; the pools exist exactly while it is above zero.
static int32_t _openBooks;
// Depth of ETopen calls in progress, since opening a virtual book can open further books.
// ETopenBook restarts it at zero for each top-level open.
static int32_t _nesting;
static BioPool *_edrPool;
static BioPool *_tdrPool;
static BioPool *_datPool;

// Shared result buffers (module-wide, valid until the next call of the same kind).
static char _attrBuffer[ET_ATTR_BUFFER + 1];
// ETgetName returns a pointer into this buffer, so a later ETgetContext or ETgetName call changes
// a name still held.
static char _contextBuffer[ET_CONTEXT_BUFFER + 1];
// Holds the bytes as stored; ETgetText returns this buffer for uncompressed books and
// _decodedBuffer for compressed ones.
static char _rawBuffer[ET_TEXT_BUFFER + 1];
static char _decodedBuffer[ET_DECODED_BUFFER];
static char _doctype[64];

static const char _edirMagic[] = "#EDIR EDIR#\n";
static const char _dataMagic[] = "#EDIR DATA#\n";
static const char _tagsMagic[] = "#EDIR TAGS#\n";

// Null while no book is open, because the pools are freed with the last one.
BioPool *_ETtocPool(void) { return _tdrPool; }

static void _ETacquireShared(void)
{
    // The count is raised even when the pools exist, so every successful pass through here needs
    // one _ETreleaseShared call.
    if (_openBooks++ > 0) return;
    // 12288 bytes are 512 records of 24 bytes, so no record straddles two blocks and
    // _ETswapRecords meets whole ones.
    if (!(_edrPool = BIOpoolNew(12288, 12))) ERRreport(nullptr, ET_ERR_POOL);
    if (!(_tdrPool = BIOpoolNew(256, 4))) ERRreport(nullptr, ET_ERR_POOL);
    if (!(_datPool = BIOpoolNew(4096, 12))) ERRreport(nullptr, ET_ERR_POOL);
}

// Runs after the closing book has closed its files, because those files were opened on these
// pools.
static void _ETreleaseShared(void)
{
    if (--_openBooks > 0) return;
    _openBooks = 0;
    BIOpoolFree(_edrPool);
    BIOpoolFree(_tdrPool);
    BIOpoolFree(_datPool);
    _edrPool = _tdrPool = _datPool = nullptr;
}

// Files store numbers with the high byte first: bytes 00 00 01 02 give 258. Each byte is widened
// to unsigned before the shift, since a byte of 128 or more shifted by 24 would overflow a signed
// int.
static uint32_t _be32(const uint8_t *p) { return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3]; }
static uint16_t _be16(const uint8_t *p) { return (uint16_t)(p[0] << 8 | p[1]); }

// Read filter of .EDR files: every record of a block is brought to host order
// once, before the block enters the cache. Blocks hold whole records because
// the block size and the header are multiples of the record size.
static void _ETswapRecords(void *data, char *block, int64_t offset, int32_t valid)
{
    int64_t start = 0;
    // Only the block that holds the file header starts late. The header keeps its file order
    // because _ETreadHeader decodes it itself with _be32.
    if (offset < ET_HEADER_SIZE) start = ET_HEADER_SIZE - offset;
    for (int64_t at = start; at + ET_RECORD_SIZE <= valid; at += ET_RECORD_SIZE) {
        uint8_t *r = (uint8_t *)block + at;
        // A record is four 32-bit words followed by four 16-bit ones. All are decoded into locals
        // before the copy back, so no source byte is overwritten before it is read, and memcpy
        // avoids any need for alignment.
        uint32_t w[4];
        uint16_t h[4];
        for (int i = 0; i < 4; i++) w[i] = _be32(r + 4 * i);
        for (int i = 0; i < 4; i++) h[i] = _be16(r + 16 + 2 * i);
        memcpy(r, w, 16);
        memcpy(r + 16, h, 8);
    }
}

// Reports only the first damage in a book, so a walk over a bad file does not flood the error log.
// Callers carry on with the repaired record or give up by themselves.
void _ETdamaged(EtBook *book, Eid element)
{
    if (book->damageReported) return;
    book->damageReported = true;
    ERRreport(book->err, ET_ERR_DAMAGED, (int32_t)element);
}

// Makes the page buffer hold the records around the element. It does not check the element against
// the count; _ETrecord does that first.
bool _ETpage(EtBook *book, Eid element, bool force)
{
    if (!book || book->isVirtual || !book->state) {
        if (book) ERRreport(book->err, ET_ERR_VIRTUAL, "_ETpage");
        return false;
    }
    EtFileState *fs = (EtFileState *)book->state;
    // The lower bound is tested first because the subtraction is unsigned and would wrap for an
    // element before the page. A forced call skips this test.
    if (!force && element >= fs->pageStart && element - fs->pageStart < ET_PAGE_RECORDS) return true;
    // Rounds down to a page boundary, which works only while the page size is a power of two. With
    // 64 records to a page, element 130 would give 128.
    fs->pageStart = element & ~(Eid)(ET_PAGE_RECORDS - 1);
    int32_t want = ET_PAGE_RECORDS * ET_RECORD_SIZE;
    // Record e lies at e times the record size after the header, so slot 0 exists in the file
    // although no element has the number 0.
    int32_t got = BIOreadAt(fs->edr, fs->page, want, ET_HEADER_SIZE + (int64_t)ET_RECORD_SIZE * fs->pageStart);
    if (got < 0) got = 0;
    // The last page of a file is usually short. Clearing the rest keeps records of the previous
    // page from showing through, and a failed read leaves an all-zero page.
    if (got < want) memset(fs->page + got, 0, (size_t)(want - got));
    return true;
}

// Gives the record of e with every link and extent checked, so callers can follow them without
// further range tests. False means there is no such element or the book is virtual, and then the
// record is all zero.
bool _ETrecord(EtBook *book, Eid e, EtRecord *rec)
{
    memset(rec, 0, sizeof *rec);
    if (!book || book->isVirtual || e == 0 || e > book->elementCount) return false;
    if (!_ETpage(book, e, false)) return false;
    EtFileState *fs = (EtFileState *)book->state;
    const uint8_t *p = fs->page + ET_RECORD_SIZE * (e % ET_PAGE_RECORDS);
    uint32_t w[4];
    uint16_t h[4];
    memcpy(w, p, 16);
    memcpy(h, p + 16, 8);
    // The page already holds host order thanks to the read filter, so the words are copied without
    // conversion.
    rec->next = w[0];
    rec->datOffset = w[1];
    // One word carries two values: the low 24 bits are the offset into the tag text and the high 8
    // bits the flags. 0x05000123 gives offset 0x123 and flags 5.
    rec->tagOffset = w[2] & 0xFFFFFFu;
    rec->flags = (uint8_t)(w[2] >> 24);
    rec->word = w[3];
    rec->prevDistance = h[0];
    rec->parentDistance = h[1];
    rec->datLength = h[2];
    rec->tagLength = h[3];
    bool bad = false;
    // A next link must point forward and stay inside the book, so following next links always
    // ends.
    if (rec->next && (rec->next <= e || rec->next > book->elementCount)) rec->next = 0, bad = true;
    // Distances count backwards, so one that equals or exceeds e would reach element 0 or wrap:
    // element 5 allows at most 4. With the far flag set the field is not tested as a distance.
    if (!(rec->flags & ET_REC_PREV_FAR) && rec->prevDistance >= e) rec->prevDistance = 0, bad = true;
    if (!(rec->flags & ET_REC_PARENT_FAR) && rec->parentDistance >= e) rec->parentDistance = 0, bad = true;
    // The last element has no record after it to be a child, and a data node has no children.
    if ((rec->flags & ET_REC_CHILDREN) && (e >= book->elementCount || (rec->flags & ET_REC_DATA)))
        rec->flags &= (uint8_t)~ET_REC_CHILDREN, bad = true;
    // The sum is made in 64 bits because a 32-bit offset plus a length could wrap and pass the
    // test. A length of zero makes later reads find nothing rather than stray bytes.
    if ((int64_t)rec->datOffset + rec->datLength > book->dataSize) rec->datLength = 0, bad = true;
    if ((int64_t)rec->tagOffset + rec->tagLength > fs->tagSize) rec->tagLength = 0, bad = true;
    // A repaired record still counts as a success, so one bad field costs only that link or extent
    // and not the whole book.
    if (bad) _ETdamaged(book, e);
    return true;
}

// ---- Open and close ----------------------------------------------------------

static bool _ETreadHeader(EtBook *book, EtFileState *fs, const char *path)
{
    uint8_t h[ET_HEADER_SIZE];
    // Thirteen bytes are compared here, the twelve visible ones and a zero after them; the data
    // and tag files are tested on twelve.
    if (BIOreadAt(fs->edr, h, ET_HEADER_SIZE, 0) != ET_HEADER_SIZE || memcmp(h, _edirMagic, 13) != 0) {
        ERRreport(book->err, ET_ERR_MAGIC, path);
        return false;
    }
    uint32_t version = _be32(h + 32), count = _be32(h + 44), size = _be32(h + 48);
    if (version != EDIR_VERSION || size != ET_RECORD_SIZE) {
        ERRreport(book->err, ET_ERR_VERSION);
        return false;
    }
    // A book needs at least two elements, so a root alone is refused.
    if (count < 2) {
        ERRreport(book->err, ET_ERR_COUNT);
        return false;
    }
    // Every record slot must be in the file, so no record read comes back short.
    if (BIOsize(fs->edr) < ET_HEADER_SIZE + (int64_t)ET_RECORD_SIZE * ((int64_t)count + 1)) {
        ERRreport(book->err, ET_ERR_COUNT);
        return false;
    }
    // Set only after the file size has confirmed the count, since _ETrecord relies on it as the
    // upper bound for element numbers.
    book->elementCount = count;
    book->revision = (int32_t)_be32(h + 64);
    book->flags = _be32(h + 68);
    return true;
}

// Reads up to count bytes from the start of fd; the number read.
static int64_t _ETreadStart(int fd, char *buffer, int64_t count)
{
    int64_t done = 0;
    while (done < count) {
        // Reads go in pieces of at most 32768 bytes and may come back short, so the offset
        // advances by what was really read.
        int64_t piece = count - done > 32768 ? 32768 : count - done;
        int64_t got = OSreadAt(fd, buffer + done, (size_t)piece, done);
        // An error and the end of the file both end the loop; the caller tells a full read by
        // comparing the result with the size it asked for.
        if (got <= 0) break;
        done += got;
    }
    return done;
}

// Loads the whole tag file into memory, where context paths are later read in place. Every way out
// closes the descriptor, while the text itself stays in fs for ETcloseBook to free, also after a
// failure.
static bool _ETreadTags(EtBook *book, EtFileState *fs, const char *path)
{
    int fd = OSopen(path, O_RDONLY);
    if (fd < 0) {
        ERRreport(book->err, ET_ERR_OPEN, path);
        return false;
    }
    int64_t size = -1;
    // When the size is not known from the file type, seeking to the end supplies it; a failing
    // seek leaves it below 12 and the file is refused as having no magic.
    if (OSfdFileType(fd, &size) != 1 || size < 0) size = OSlseek(fd, 0, 2);
    // Offsets are 24 bits and lengths 16 bits: nothing beyond that can be
    // addressed. A file within that is read whole in one go, else its magic.
    bool whole = size >= 12 && size <= _ET_TAG_LIMIT;
    // The extra byte is for the closing zero. The highest addressable end is 16,777,215 + 65,535 =
    // 16,842,750, just under the limit of 16,842,752.
    fs->tagText = whole ? (char *)OSmalloc((size_t)size + 1) : nullptr;
    if (whole && !fs->tagText) OSfree(fs->tagText); // balances the failed allocation (core/os.h)
    char magic[12];
    char *head = fs->tagText ? fs->tagText : magic;
    // Without the big buffer only the 12 magic bytes are read, enough to tell a wrong file from
    // one that is too large or does not fit in memory.
    int64_t got = size < 12 ? 0 : _ETreadStart(fd, head, fs->tagText ? size : 12);
    // Tested before size and memory, so a file of another type is reported as such and not as
    // oversized.
    if (got < 12 || memcmp(head, _tagsMagic, 12) != 0) {
        ERRreport(book->err, ET_ERR_MAGIC, path);
        OSclose(fd);
        return false;
    }
    if (size > _ET_TAG_LIMIT) {
        ERRreport(book->err, ET_ERR_TAGS, "can't read tags");
        OSclose(fd);
        return false;
    }
    if (!fs->tagText) {
        ERRreport(book->err, ET_ERR_NO_MEMORY, "element tags");
        OSclose(fd);
        return false;
    }
    if (got != size) {
        ERRreport(book->err, ET_ERR_TAGS, "can't read tags");
        OSclose(fd);
        return false;
    }
    fs->tagText[size] = '\0';
    fs->tagSize = size;
    OSclose(fd);
    return true;
}

// Opens the data, record and tag files in turn. A failure returns at once without cleaning up,
// because ETopen then calls ETcloseBook, which closes whatever fs already holds.
static bool _ETreadEdir(EtBook *book, const char *database, const char *bookName)
{
    char path[_ET_PATH_SIZE];
    EtFileState *fs = (EtFileState *)FALLOCalloc(book->pool, sizeof(EtFileState), 1);
    uint8_t *page = fs ? (uint8_t *)FALLOCalloc(book->pool, ET_PAGE_RECORDS * ET_RECORD_SIZE, 1) : nullptr;
    if (!page) {
        ERRreport(book->err, ET_ERR_NO_MEMORY, "element directory");
        return false;
    }
    fs->page = page;
    // Set before the first file is opened; otherwise ETcloseBook would not find the files of a
    // half-finished open.
    book->state = fs;

    if (!PATHformat(path, PATH_BOOK_DAT, database, bookName, bookName)) return false;
    if (!(fs->dat = BIOopen(_datPool, path, O_RDONLY, 0))) {
        ERRreport(book->err, ET_ERR_OPEN, path);
        return false;
    }
    char magic[12];
    if (BIOreadAt(fs->dat, magic, 12, 0) != 12 || memcmp(magic, _dataMagic, 12) != 0) {
        ERRreport(book->err, ET_ERR_MAGIC, path);
        return false;
    }

    if (!PATHformat(path, PATH_BOOK_EDR, database, bookName, bookName)) return false;
    if (!(fs->edr = BIOopen(_edrPool, path, O_RDONLY, 0))) {
        ERRreport(book->err, ET_ERR_OPEN, path);
        return false;
    }
    BioFilter filter = {_ETswapRecords, book};
    // Must come before the first read of this file, or blocks could enter the cache with their
    // records still in file order.
    BIOsetFilter(fs->edr, 0, &filter);
    if (!_ETreadHeader(book, fs, path)) return false;

    if (!PATHformat(path, PATH_BOOK_TAG, database, bookName, bookName)) return false;
    if (!_ETreadTags(book, fs, path)) return false;

    if (!(fs->parentCache = HASHnewLong(128))) {
        ERRreport(book->err, ET_ERR_NO_MEMORY, "parent cache");
        return false;
    }
    fs->parentCount = 0;
    book->root = 1;
    // _ETrecord checks data extents against this size, so it must be set before any record is
    // asked for.
    book->dataSize = BIOsize(fs->dat);
    fs->pageStart = 0;
    // The load is forced because pageStart is already 0 and element 1 would otherwise count as
    // present in a page that was never read.
    return _ETpage(book, 1, true);
}

EtBook *ETopenBook(const char *database, const char *book, int32_t reserved)
{
    if (!database || !book) return nullptr;
    _nesting = 0;
    return ETopen(nullptr, nullptr, ET_BOOK_NAMED, database, book, 0);
}

// Opens a book of either form, or returns null with everything it acquired released. A
// sub-document given a pool borrows that pool and the error log from its parent; any other book
// gets its own and frees them on close.
EtBook *ETopen(Falloc *pool, Err *err, int kind, const char *database, const char *bookName, int depth)
{
    if (!database || !bookName) return nullptr;
    // Stops books that contain each other from opening without end; each successful open takes its
    // count back before returning.
    if (++_nesting > ET_MAX_NESTING) {
        ERRreport(nullptr, ET_ERR_NESTING, bookName);
        return nullptr;
    }
    bool own = kind != ET_BOOK_SUBDOC || !pool;
    if (own) {
        if (!(pool = FALLOCnew())) return nullptr;
        if (!(err = ERRnew("Et"))) {
            FALLOCdestroy(pool);
            return nullptr;
        }
    }
    EtBook *book = (EtBook *)FALLOCalloc(pool, sizeof(EtBook), 1);
    // Up to this point failures are undone by hand, since there is no book yet that ETcloseBook
    // could take.
    if (!book) {
        if (own) {
            ERRdestroy(err);
            FALLOCdestroy(pool);
        }
        return nullptr;
    }
    // From here on a failure can go through ETcloseBook, whose release matches this call.
    _ETacquireShared();
    book->pool = pool;
    // ETcloseBook ignores a book without this mark, so it has to be set before the first failure
    // that relies on it.
    book->tag = ET_TAG;
    book->err = err;
    book->depth = (int16_t)depth;
    // A sub-document opened without a pool becomes a named book, so that closing it frees the pool
    // made for it here.
    book->kind = (int16_t)(own ? (kind == ET_BOOK_SUBDOC ? ET_BOOK_NAMED : kind) : ET_BOOK_SUBDOC);
    book->isVirtual = 0;
    book->bookName = FALLOCstrdup(pool, bookName);
    book->database = FALLOCstrdup(pool, database);
    if (!book->bookName || !book->database) {
        ETcloseBook(book);
        return nullptr;
    }
    // Zero means the book is not virtual and the plain files are tried; a negative value means it
    // is virtual but could not be loaded.
    int v = _ETreadVdd(book, database, bookName);
    if (v != 0) {
        // Set before the failure test, so that ETcloseBook takes the branch for virtual books and
        // closes the sub-documents already opened.
        book->isVirtual = 1;
        // A virtual sub-document keeps kind 2: its pool is its parent's.
        if (own) book->kind = ET_BOOK_VIRTUAL;
        if (v < 0) {
            ETcloseBook(book);
            return nullptr;
        }
        _nesting--;
        return book;
    }
    if (_ETreadEdir(book, database, bookName)) {
        book->isVirtual = 0;
        _nesting--;
        return book;
    }
    ETcloseBook(book);
    return nullptr;
}

// Accepts null, and books in any state that ETopen can leave behind. Files go first, then the
// share in the pools, then the memory.
void ETcloseBook(EtBook *book)
{
    if (!book || book->tag != ET_TAG) return;
    if (book->isVirtual) {
        _VDOCcloseAll(book);
    } else if (book->state) {
        EtFileState *fs = (EtFileState *)book->state;
        if (fs->tdr) BIOclose(fs->tdr);
        if (fs->dat) BIOclose(fs->dat);
        if (fs->edr) BIOclose(fs->edr);
        fs->tdr = fs->dat = fs->edr = nullptr;
        if (fs->tagText) OSfree(fs->tagText);
        fs->tagText = nullptr;
        HASHdestroyLong(fs->parentCache);
        fs->parentCache = nullptr;
        fs->parentCount = 0;
    }
    book->state = nullptr;
    _ETreleaseShared();
    // A sub-document's memory lives on in its parent's pool, so the cleared mark makes a second
    // close of it do nothing.
    book->tag = 0;
    // A sub-document leaves pool and error log alone because they belong to its parent.
    if (book->kind != ET_BOOK_SUBDOC) {
        // The book itself lies in this pool, so the pointer is taken out first and nothing in the
        // book may be touched after the destroy.
        Falloc *pool = book->pool;
        ERRdestroy(book->err);
        FALLOCdestroy(pool);
    }
}

// A book's own answer or the sub-document's holding a non-zero element.
static EtBook *_ETholder(EtBook *book, Eid element)
{
    if (!book || book->tag != ET_TAG) return nullptr;
    // Element 0 asks about the book itself, so a virtual book then answers with its own name,
    // flags and revision.
    if (!book->isVirtual || element == 0) return book;
    EtBook *sub = nullptr;
    Eid local = 0;
    int32_t entry = 0;
    if (!_VDOCsplit(book, element, &sub, &local, &entry)) return nullptr;
    return sub;
}

int32_t ETgetRevision(EtBook *book, Eid element)
{
    EtBook *b = _ETholder(book, element);
    return b ? b->revision : 0;
}

uint32_t ETgetFlags(EtBook *book, Eid element)
{
    EtBook *b = _ETholder(book, element);
    return b ? b->flags : 0;
}

const char *ETgetBookName(EtBook *book, Eid element)
{
    EtBook *b = _ETholder(book, element);
    return b ? b->bookName : nullptr;
}

const char *ETgetDatabase(EtBook *book, Eid element)
{
    EtBook *b = _ETholder(book, element);
    return b ? b->database : nullptr;
}

// Element 1 is the root in plain and virtual books alike, so the book is not looked at.
Eid ETgetRoot(EtBook *book) { return 1; }

// ---- Records, names and text -----------------------------------------------

// For the node-reading operations: the sub-document and local number of a
// virtual element (the root stands for the first sub-document's root).
static bool _ETlocal(EtBook **book, Eid *element)
{
    // Each turn goes one level down, because a sub-document may itself be virtual. The bound ends
    // the loop even if the maps should lead back to each other.
    for (int guard = 0; guard <= ET_MAX_NESTING; guard++) {
        if (!*book || (*book)->tag != ET_TAG) return false;
        if (!(*book)->isVirtual) return true;
        if (*element == 1) {
            VdocMap *map = (VdocMap *)(*book)->state;
            if (!map || map->count < 1 || !map->entries[0].sub) return false;
            *book = map->entries[0].sub;
            continue;
        }
        int32_t entry;
        // Both the book and the element are replaced, so after a success the caller works purely
        // in local numbers.
        if (!_VDOCsplit(*book, *element, book, element, &entry)) return false;
    }
    return false;
}

// Derives the kind from the record flags, and for nodes without an end from the last name in the
// path too. Zero means there is no such node.
int ETgetKind(EtBook *book, Eid element)
{
    if (!book || book->tag != ET_TAG) return 0;
    if (book->isVirtual && element == 1) return 0; // the virtual root is no node of a file
    if (!_ETlocal(&book, &element)) return 0;
    EtRecord r;
    if (!_ETrecord(book, element, &r)) return 0;
    if (r.flags & ET_REC_DATA) return (r.flags & ET_REC_TEXT) ? ET_KIND_TEXT : ET_KIND_OTHER;
    if (!(r.flags & ET_REC_NO_END)) return ET_KIND_ELEMENT;
    // The name is looked at in place, so the shared context buffer is left alone.
    const char *path = ((EtFileState *)book->state)->tagText + r.tagOffset;
    // The path is bounded by the record's length and may end earlier at a zero byte. A damaged
    // extent has length 0, so nothing is read then.
    int32_t n = (int32_t)strnlen(path, r.tagLength);
    // The name must be exactly #SDATA, not merely end in it. In "doc,p,#SDATA" n is 12 and the
    // character at 5 is a comma, so it matches; "my#SDATA" has a y there and does not.
    bool sdata = n >= 6 && memcmp(path + n - 6, "#SDATA", 6) == 0 && (n == 6 || path[n - 7] == ',');
    return sdata ? ET_KIND_SDATA : ET_KIND_EMPTY;
}

bool ETisText(EtBook *book, Eid element) { return ETgetKind(book, element) == ET_KIND_TEXT; }

// Never returns null: every failure gives an empty string. For a virtual root it gives the path of
// the first sub-document's root, although ETgetKind calls that element no node.
const char *ETgetContext(EtBook *book, Eid element)
{
    _contextBuffer[0] = '\0';
    if (element == 0 || !_ETlocal(&book, &element)) return _contextBuffer;
    EtRecord r;
    if (!_ETrecord(book, element, &r)) return _contextBuffer;
    EtFileState *fs = (EtFileState *)book->state;
    int32_t n = r.tagLength;
    // Longer paths are clipped at the end, which also cuts or loses the element's own name, the
    // last part of the path.
    if (n > ET_CONTEXT_BUFFER) n = ET_CONTEXT_BUFFER;
    const char *src = fs->tagText + r.tagOffset;
    int32_t i = 0;
    for (; i < n && src[i]; i++) _contextBuffer[i] = src[i];
    _contextBuffer[i] = '\0';
    return _contextBuffer;
}

// The name is what follows the last comma of the context path: "doc,p" gives "p", and a path
// without a comma is the name itself.
const char *ETgetName(EtBook *book, Eid element)
{
    const char *path = ETgetContext(book, element);
    const char *comma = strrchr(path, ',');
    return comma ? comma + 1 : path;
}

// Reads the text of one text node, decoding it when the book is compressed. Null stands for a node
// of another kind as well as for a failure, and the string lasts until the next call.
const char *ETgetText(EtBook *book, Eid element)
{
    if (!_ETlocal(&book, &element)) return nullptr;
    EtRecord r;
    if (!_ETrecord(book, element, &r)) return nullptr;
    // Both bits are needed: a data node without the text bit holds something else and has no
    // string to return.
    if ((r.flags & (ET_REC_DATA | ET_REC_TEXT)) != (ET_REC_DATA | ET_REC_TEXT)) return nullptr;
    // A text node without bytes is reported as an error; this is also what a node whose data
    // extent was found damaged ends up as.
    if (r.datLength == 0) {
        ERRreport(book->err, ET_ERR_NO_TEXT, (int32_t)element);
        return nullptr;
    }
    EtFileState *fs = (EtFileState *)book->state;
    // Lengths are 16 bits and the buffer holds 65,536 bytes: never more is read.
    if (BIOreadAt(fs->dat, _rawBuffer, r.datLength, r.datOffset) != r.datLength) {
        ERRreport(book->err, ET_ERR_READ, "datafile");
        return nullptr;
    }
    _rawBuffer[r.datLength] = '\0';
    if (!(book->flags & ET_FLAG_HUFFMAN)) return _rawBuffer;
    if (HUFFdecode(_rawBuffer, r.datLength, _decodedBuffer, ET_DECODED_BUFFER) <= 0) {
        _ETdamaged(book, element);
        return nullptr;
    }
    // Guarantees an end to the string even when decoding fills the whole buffer.
    _decodedBuffer[ET_DECODED_BUFFER - 1] = '\0';
    return _decodedBuffer;
}

// Tells where the stored bytes of a data node are without reading them. Any output may be null,
// and all are cleared first so that a failure leaves no old values. The file stays the book's own
// and is closed with it.
bool ETgetDataExtent(EtBook *book, Eid element, BioId **file, int64_t *offset, int32_t *length)
{
    if (file) *file = nullptr;
    if (offset) *offset = 0;
    if (length) *length = 0;
    if (!_ETlocal(&book, &element)) return false;
    EtRecord r;
    if (!_ETrecord(book, element, &r) || !(r.flags & ET_REC_DATA)) return false;
    if (file) *file = ((EtFileState *)book->state)->dat;
    if (offset) *offset = r.datOffset;
    if (length) *length = r.datLength;
    return true;
}

// Length as stored, so for a compressed book it is not the length of the string ETgetText returns;
// -1 means the element is no data node.
int32_t ETgetDataLength(EtBook *book, Eid element)
{
    int32_t length = 0;
    if (!ETgetDataExtent(book, element, nullptr, nullptr, &length)) return -1;
    return length;
}

// For a node that is not data, the same offset and length fields locate its attribute text. Null
// means none, a data node or a failed read.
const char *ETgetAttributes(EtBook *book, Eid element)
{
    if (!_ETlocal(&book, &element)) return nullptr;
    EtRecord r;
    if (!_ETrecord(book, element, &r) || (r.flags & ET_REC_DATA) || r.datLength == 0) return nullptr;
    EtFileState *fs = (EtFileState *)book->state;
    if (BIOreadAt(fs->dat, _attrBuffer, r.datLength, r.datOffset) != r.datLength) {
        ERRreport(book->err, ET_ERR_READ, "datafile");
        return nullptr;
    }
    _attrBuffer[r.datLength] = '\0';
    return _attrBuffer;
}

char *ETgetAttribute(EtBook *book, Eid element, const char *name, char *buffer, int32_t size,
                     const unsigned char *caseMap)
{
    if (!buffer || size <= 0) return nullptr;
    // Emptied before the lookup, so a caller that ignores a null result for a missing node still
    // finds a valid string.
    buffer[0] = '\0';
    const char *text = ETgetAttributes(book, element);
    if (!text || !name) return nullptr;
    return ATTRgetValue(text, name, buffer, size, caseMap);
}

int32_t ETcountAttributes(EtBook *book, Eid element) { return ATTRcount(ETgetAttributes(book, element)); }

// One size is passed for both name and value, so neither buffer may be smaller than it.
char *ETgetAttributePair(EtBook *book, Eid element, int32_t n, char *name, char *value, int32_t size,
                         const unsigned char *caseMap)
{
    if (!name || !value || size <= 0) return nullptr;
    name[0] = value[0] = '\0';
    const char *text = ETgetAttributes(book, element);
    if (!text) return nullptr;
    return ATTRgetPair(text, n, name, value, size, caseMap);
}

const char *ETgetDoctype(EtBook *book)
{
    _doctype[0] = '\0';
    // The root carries the document type; a virtual document's root stands for
    // its first sub-document's.
    if (!ETgetAttribute(book, 1, "doctype", _doctype, sizeof _doctype, CHARlower)) return _doctype;
    // The map given to the lookup does not replace this step: the value is lowered here so that
    // callers can compare it directly.
    for (char *p = _doctype; *p; p++) *p = (char)CHARlower[(unsigned char)*p];
    return _doctype;
}

// Appends src to buffer (holding *used characters) without passing size - 1.
static void _ETappend(char *buffer, int32_t size, int32_t *used, const char *src)
{
    while (*src && *used < size - 1) buffer[(*used)++] = *src++;
    // Needs *used to be below size on entry. With a size of 1 nothing is appended and only this
    // zero is written.
    buffer[*used] = '\0';
}

// Writes a start tag, or an entity reference for an SDATA node when attributes are wanted. Output
// that does not fit is cut and shows it by lacking the final ">".
static char *_ETformatTag(EtBook *book, Eid element, char *buffer, int32_t size, bool attrs)
{
    if (!buffer || size <= 0) return nullptr;
    buffer[0] = '\0';
    int kind = ETgetKind(book, element);
    if (kind == 0 || (kind & ET_KIND_DATA)) return nullptr;
    int32_t used = 0;
    if (kind == ET_KIND_SDATA && attrs) {
        _ETappend(buffer, size, &used, "&");
        // Two bytes less are offered, for the "&" and the ";". With size 8 the name gets at most 5
        // characters, then ";" at position 6 and the zero at 7.
        if (size > 2) ETgetAttribute(book, element, "name", buffer + used, size - 2, CHARlower);
        for (char *p = buffer + used; *p; p++) *p = (char)CHARlower[(unsigned char)*p];
        used = (int32_t)strlen(buffer);
        _ETappend(buffer, size, &used, ";");
        return buffer;
    }
    // Counts the length the tag would need without its ">", independent of what fitted into the
    // buffer.
    int32_t wanted = 1;
    _ETappend(buffer, size, &used, "<");
    const char *name = ETgetName(book, element);
    wanted += (int32_t)strlen(name);
    _ETappend(buffer, size, &used, name);
    if (attrs) {
        const char *text = ETgetAttributes(book, element);
        if (text && *text) {
            wanted += 1 + (int32_t)strlen(text);
            _ETappend(buffer, size, &used, " ");
            _ETappend(buffer, size, &used, text);
        }
    }
    // Added only when everything before it fitted: "<p" needs 2, so size 4 gives "<p>" while size
    // 3 gives "<p". _ETbuild relies on this to notice a cut tag.
    if (wanted < size - 1) _ETappend(buffer, size, &used, ">");
    buffer[size - 1] = '\0';
    return buffer;
}

char *ETformatStartTag(EtBook *book, Eid element, char *buffer, int32_t size)
{
    return _ETformatTag(book, element, buffer, size, true);
}

char *ETformatStartTagName(EtBook *book, Eid element, char *buffer, int32_t size)
{
    return _ETformatTag(book, element, buffer, size, false);
}

char *ETformatEndTag(EtBook *book, Eid element, char *buffer, int32_t size)
{
    if (!buffer || size <= 0) return nullptr;
    buffer[0] = '\0';
    // Only elements with an end have an end tag; empty elements, SDATA and data nodes give null
    // and an empty buffer.
    if (ETgetKind(book, element) != ET_KIND_ELEMENT) return nullptr;
    int32_t used = 0;
    _ETappend(buffer, size, &used, "</");
    _ETappend(buffer, size, &used, ETgetName(book, element));
    int32_t wanted = 2 + (int32_t)strlen(ETgetName(book, element));
    if (wanted < size - 1) _ETappend(buffer, size, &used, ">");
    return buffer;
}

// ---- Subtree content ---------------------------------------------------------

struct _EtText {
    // Null until something is added, so an empty result needs no memory. Whoever declares the
    // struct frees it or passes it on.
    char *data;
    int64_t length;
    // Bytes allocated, counting the closing zero, so it exceeds length once data exists.
    int64_t capacity;
    // Once set, further additions are ignored, which lets callers test it once after several of
    // them.
    bool failed;
};

static void _ETtextAdd(_EtText *t, const char *src, int64_t n)
{
    if (t->failed || n <= 0) return;
    if (t->length + n + 1 > t->capacity) {
        // Doubles from 64 to keep repeated additions cheap: 100 characters need 101 bytes and get
        // 128.
        int64_t cap = t->capacity ? t->capacity : 64;
        while (cap < t->length + n + 1) cap *= 2;
        char *grown = t->data ? (char *)OSrealloc(t->data, (size_t)cap) : (char *)OSmalloc((size_t)cap);
        if (!grown) {
            if (!t->data) OSfree(grown); // balances the failed OSmalloc (core/os.h)
            // The text gathered so far stays in place, for the caller to free.
            t->failed = true;
            return;
        }
        t->data = grown;
        t->capacity = cap;
    }
    memcpy(t->data + t->length, src, (size_t)n);
    t->length += n;
    t->data[t->length] = '\0';
}

// The cast keeps characters above 127 from becoming a negative index.
static bool _ETbreakChar(char c) { return (CHARclasses[(unsigned char)c] & (CHAR_PUNCT | CHAR_SPACE)) != 0; }

// The longest prefix of at most `limit` characters that ends inside no tag and
// no entity reference (markup), and, when `atBreak`, after a punctuation or
// white-space character; at least 1 for plain text with a break wanted.
static int64_t _ETsafeCut(const char *s, int64_t length, int64_t limit, bool markup, bool atBreak)
{
    if (limit > length) limit = length;
    if (!markup) {
        if (!atBreak) return limit;
        // Walks back to the last break: in "one two" with limit 6 it passes "w" and "t" and stops
        // after the space, at 4. Without any break it stops at 1, or at 0 when the limit is 0.
        int64_t n = limit;
        while (n > 1 && !_ETbreakChar(s[n - 1])) n--;
        return n;
    }
    // The last end known to be good so far. For "a &lt; b" with limit 4 and no break wanted it
    // stays 2, because the reference begun at "&" is not closed in time.
    int64_t best = 0;
    bool inTag = false, inRef = false;
    for (int64_t i = 0; i < limit; i++) {
        char c = s[i];
        if (inTag) {
            if (c == '>') inTag = false;
        } else if (inRef) {
            if (c == ';') inRef = false;
        } else if (c == '<') {
            inTag = true;
            continue;
        } else if (c == '&') {
            inRef = true;
            continue;
        }
        // A character that closes a tag or reference has cleared its state above, so the place
        // right after it can be an end.
        if (!inTag && !inRef && (!atBreak || _ETbreakChar(c))) best = i + 1;
    }
    return best;
}

// Copies runs of ordinary characters in one go and replaces "<" and "&" between them: "a<b" is
// added as "a", "&lt;" and "b". The closing zero takes part in the test so that the last run is
// added too.
static void _ETescape(_EtText *t, const char *text)
{
    const char *run = text;
    for (const char *p = text;; p++) {
        if (*p == '<' || *p == '&' || *p == '\0') {
            _ETtextAdd(t, run, p - run);
            if (!*p) break;
            _ETtextAdd(t, *p == '<' ? "&lt;" : "&amp;", *p == '<' ? 4 : 5);
            run = p + 1;
        }
    }
}

// Content of the subtree of e in *out; false when memory ran out or the tree is too deep.
static bool _ETbuild(EtBook *book, Eid e, int64_t m, bool markup, int depth, _EtText *out)
{
    // Bounds the recursion, and with it the stack, in a deeply nested or damaged book. The failure
    // passes up through every level, so the caller gets no partial content.
    if (depth > _ET_CONTENT_DEPTH) {
        _ETdamaged(book, e);
        return false;
    }
    int kind = ETgetKind(book, e);
    _ETtextAdd(out, "", 0);
    if (kind == ET_KIND_TEXT) {
        const char *text = ETgetText(book, e);
        if (text) {
            if (markup) _ETescape(out, text);
            else _ETtextAdd(out, text, (int64_t)strlen(text));
        }
    } else if (markup && (kind == ET_KIND_ELEMENT || kind == ET_KIND_EMPTY)) {
        // One static buffer serves all levels of the recursion. That works because its text is
        // copied to out before any child is visited.
        static char tag[ET_ATTR_BUFFER + 512];
        // A missing ">" means the attributes did not fit, so the tag is written again with the
        // name alone instead of being cut inside a value.
        if (!ETformatStartTag(book, e, tag, sizeof tag) || tag[strlen(tag) - 1] != '>')
            ETformatStartTagName(book, e, tag, sizeof tag);
        _ETtextAdd(out, tag, (int64_t)strlen(tag));
    }
    if (out->failed) return false;
    // m counts the closing zero, so at most m - 1 characters may stand here. Reaching that number
    // also means there is no room for children.
    if (out->length >= m - 1) {
        // A text alone is cut where it must be; a start tag that does not fit is left out.
        int64_t keep = kind == ET_KIND_TEXT ? _ETsafeCut(out->data, out->length, m - 1, markup, false) : 0;
        out->length = keep;
        if (out->data) out->data[keep] = '\0';
        return true;
    }
    // full stops the walk over the children; cut asks for the end to be trimmed back to a clean
    // place.
    bool full = false, cut = false;
    bool first = true;
    for (Eid c = ETfirstChild(book, e); c && !full; c = ETnextSibling(book, c)) {
        if (!first) {
            // A line break goes between children, never before the first. With m = 10 it still
            // fits after 7 characters, giving 9 and the zero, but not after 8.
            if (out->length + 2 >= m) {
                full = cut = true;
                break;
            }
            _ETtextAdd(out, "\r\n", 2);
        }
        first = false;
        // Each child is built in a buffer of its own under the same limit and then joined, so its
        // own trimming cannot touch what its elder siblings wrote.
        _EtText child = {nullptr, 0, 0, false};
        if (!_ETbuild(book, c, m, markup, depth + 1, &child)) {
            if (child.data) OSfree(child.data);
            return false;
        }
        if (out->length + child.length + 1 < m) {
            _ETtextAdd(out, child.data, child.length);
        } else {
            // This branch is reached only when the child has at least this many characters, so the
            // copy stays inside it. With m = 10 and 4 characters present, a child of 5 or more
            // adds 5.
            _ETtextAdd(out, child.data, m - 1 - out->length);
            full = cut = true;
        }
        if (child.data) OSfree(child.data);
        if (out->failed) return false;
    }
    if (markup && !full && kind == ET_KIND_ELEMENT) {
        static char tag[ET_CONTEXT_BUFFER + 8];
        ETformatEndTag(book, e, tag, sizeof tag);
        int64_t n = (int64_t)strlen(tag);
        // The 3 stands for the line break and the closing zero, so tag and break are written
        // together or not at all.
        if (out->length + n + 3 < m) {
            _ETtextAdd(out, tag, n);
            _ETtextAdd(out, "\r\n", 2);
        } else {
            cut = true; // an end tag is never cut in two
        }
    }
    if (cut && out->data) {
        // The raw cut may have split a word, a tag or a reference, so the end moves back to the
        // last break outside markup.
        out->length = _ETsafeCut(out->data, out->length, out->length, markup, true);
        out->data[out->length] = '\0';
    }
    return !out->failed;
}

// Builds the content and hands its heap memory to the caller. maximum includes the closing zero,
// so 10 gives at most 9 characters; a negative value means practically no limit, and 0 gives null.
static char *_ETcontent(EtBook *book, Eid element, int32_t maximum, bool markup)
{
    if (maximum == 0 || !book || book->tag != ET_TAG) return nullptr;
    int64_t m = maximum < 0 ? INT32_MAX : maximum;
    _EtText t = {nullptr, 0, 0, false};
    if (!_ETbuild(book, element, m, markup, 0, &t)) {
        if (t.data) OSfree(t.data);
        return nullptr;
    }
    // A subtree without content gives an empty string, which keeps null for failure.
    if (!t.data) {
        t.data = (char *)OSmalloc(1);
        if (!t.data) {
            OSfree(t.data); // balances the failed allocation (core/os.h)
            return nullptr;
        }
        t.data[0] = '\0';
    }
    return t.data;
}

// Each control character becomes one space, so the length does not change and the "\r\n" between
// two children shows as two spaces.
char *ETgetContentText(EtBook *book, Eid element, int32_t maximum)
{
    char *text = _ETcontent(book, element, maximum, false);
    if (text)
        for (char *p = text; *p; p++)
            if (*p == '\r' || *p == '\n' || *p == '\t' || *p == '\f' || *p == '\v') *p = ' ';
    return text;
}

char *ETgetContentMarkup(EtBook *book, Eid element, int32_t maximum)
{
    return _ETcontent(book, element, maximum, true);
}

uint32_t ETgetGcnum(EtBook *book, Eid element)
{
    if (!_ETlocal(&book, &element)) return 0;
    EtRecord r;
    if (!_ETrecord(book, element, &r)) return 0;
    // The record's word has two meanings: in a data node it is a word number, which
    // ETgetWordNumber returns, so a data node answers 1 here and other nodes give the field
    // itself.
    return (r.flags & ET_REC_DATA) ? 1 : r.word;
}

// A data node has its own word number; any other node borrows that of the nearest data node after
// it, or failing that before it. -1 means the book has none or the element is not valid.
int32_t ETgetWordNumber(EtBook *book, Eid element)
{
    if (!_ETlocal(&book, &element)) return -1;
    EtRecord r;
    if (!_ETrecord(book, element, &r)) return -1;
    if (r.flags & ET_REC_DATA) return (int32_t)r.word;
    // Goes by element number and not by the tree, so an element without text can be answered by
    // one outside its subtree. In a book with little text this can read many records.
    for (Eid e = element + 1; e <= book->elementCount; e++)
        if (_ETrecord(book, e, &r) && (r.flags & ET_REC_DATA)) return (int32_t)r.word;
    // Stops at element 1, because 0 is no element and the unsigned number would wrap below it.
    for (Eid e = element - 1; e >= 1; e--)
        if (_ETrecord(book, e, &r) && (r.flags & ET_REC_DATA)) return (int32_t)r.word;
    return -1;
}
