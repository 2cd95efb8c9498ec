// Virtual documents: reading the .VDD definition with the SGML tokenizer,
// opening its sub-documents and mapping element numbers between the virtual
// numbering and each sub-document's own.
#include "bookstore/vdoc.h"

#include <cstdio>
#include <cstring>

#include "bookstore/etint.h"
#include "bookstore/etnav.h"
#include "core/assert.h"
#include "core/attr.h"
#include "core/char.h"
#include "core/os.h"
#include "core/path.h"
#include "core/str.h"
#include "sgml/tok.h"

// Reads the definition of a virtual book twice, first to count its sub-documents and then to open
// them, and gives each a range of numbers in one shared numbering. Virtual number 1 is the common
// root; the elements of each sub-document from its number 2 on follow in listed order, and its own
// root has no separate number. The ranges are kept in the VdocMap at book->state, which ETreadVdd
// must have filled before the lookups can answer. VDOCfind goes from virtual to local numbers, and
// _VDOCback and _VDOCentryVirtual go the other way.
enum { _VDOC_NAME = 64, _VDOC_MAX_EVENTS = 1000000 };

static VdocMap *_VDOCmap(EtBook *book)
{
    if (!book || book->tag != ET_TAG || !book->isVirtual) return nullptr;
    return (VdocMap *)book->state;
}

// Counts (pass 1, map NULL) or opens (pass 2) the named SUBDOC tags of the document.
static int32_t _VDOCpass(Tokenizer *tok, EtBook *book, VdocMap *map, const char *database, bool *failed)
{
    char keyword[64], text[64], attrs[256], name[_VDOC_NAME], db[_VDOC_NAME];
    int32_t count = 0, offset = 0, events = 0;
    Eid running = 1;
    for (;;) {
        // The three buffers have the sizes given to TOKnew in ETreadVdd, so they must be changed
        // together.
        TokEvent ev = TOKnextEvent(tok, keyword, text, attrs, &offset);
        // The event limit bounds the work on a huge definition; tags after it are ignored in both
        // passes alike.
        if (ev == TOK_END || ++events > _VDOC_MAX_EVENTS) break;
        if (ev != TOK_START_TAG && ev != TOK_EMPTY_TAG) continue;
        if (STRmapCompare(CHARupper, text, "SUBDOC") != 0) continue;
        if (!ATTRgetValue(attrs, "name", name, sizeof name, CHARlower) || !name[0]) continue;
        if (map) {
            // The array was sized by the first pass, so a definition that has grown since then
            // cannot write past its end.
            if (count >= map->count) break;
            if (!ATTRgetValue(attrs, "database", db, sizeof db, CHARlower) || !db[0])
                snprintf(db, sizeof db, "%s", database);
            VdocEntry *entry = &map->entries[count];
            entry->book = book;
            entry->sub = ETopen(book->pool, book->err, ET_BOOK_SUBDOC, db, name, book->depth + 1);
            if (!entry->sub) {
                ERRreport(book->err, ET_ERR_VDD_SUBDOC, name, db);
                *failed = true;
                return count;
            }
            uint32_t size = ETsubtreeSize(entry->sub, 1);
            // With subtree sizes 10 and 5 the first entry gets first 2, count 9 and the second
            // first 11, count 4, so running ends at 14. A sub-document with only a root gets count
            // 0 and shares its first number with the next entry.
            entry->first = running + 1;
            entry->count = size > 0 ? size - 1 : 0;
            running += entry->count;
        }
        count++;
    }
    return count;
}

// Returns 0 when no definition could be opened, 1 when the map is filled, and -1 when a definition
// was opened but gave no usable book.
int _ETreadVdd(EtBook *book, const char *database, const char *bookName)
{
    char path[PATH_SIZE];
    if (!PATHformat(path, PATH_BOOK_VDD, database, bookName, bookName)) return 0;
    if (OSfileType(path) != 1) return 0;
    Tokenizer *tok = TOKnew(64, 64, 256, 0);
    if (!tok) return 0;
    TOKsetOption(tok, 1, 0);
    TOKdeclareEmpty(tok, "SUBDOC");
    if (!TOKopenDocument(tok, path)) {
        TOKdestroy(tok);
        return 0;
    }
    bool failed = false;
    int32_t count = _VDOCpass(tok, book, nullptr, database, &failed);
    TOKcloseEntities(tok);
    // The map keeps its count in an int16_t.
    if (count > INT16_MAX) count = INT16_MAX;
    VdocMap *map = (VdocMap *)FALLOCalloc(book->pool, sizeof(VdocMap), 1);
    VdocEntry *entries = map && count ? (VdocEntry *)FALLOCalloc(book->pool, sizeof(VdocEntry) * count, 1) : nullptr;
    if (!map || (count && !entries)) {
        TOKdestroy(tok);
        ERRreport(book->err, ET_ERR_NO_MEMORY, "virtual document");
        return -1;
    }
    book->state = map;
    if (count == 0) {
        TOKdestroy(tok);
        ERRreport(book->err, ET_ERR_VDD_EMPTY);
        return -1;
    }
    // Both fields must be set before the second pass, which writes into entries and stops at
    // count.
    map->entries = entries;
    map->count = (int16_t)count;
    if (!TOKopenDocument(tok, path)) {
        TOKdestroy(tok);
        return -1;
    }
    int32_t made = _VDOCpass(tok, book, map, database, &failed);
    TOKdestroy(tok);
    if (failed) {
        // The map still has the first pass's count here, so the sub-documents opened before the
        // failure are all reached.
        _VDOCcloseAll(book);
        return -1;
    }
    // The second pass may have found fewer tags, so the map is cut to the entries really opened.
    map->count = (int16_t)made;
    if (made == 0) {
        ERRreport(book->err, ET_ERR_VDD_EMPTY);
        return -1;
    }
    book->root = 1;
    book->revision = entries[0].sub->revision;
    book->flags = entries[0].sub->flags;
    // The shared root counts once and the entries leave out their own roots: counts 9 and 4 make
    // 14 elements.
    book->elementCount = 1;
    book->dataSize = 0;
    for (int32_t i = 0; i < made; i++) {
        book->elementCount += entries[i].count;
        book->dataSize += entries[i].sub->dataSize;
    }
    return 1;
}

// The map itself stays in place with a count of 0, so later lookups find no entry.
void _VDOCcloseAll(EtBook *book)
{
    VdocMap *map = (VdocMap *)book->state;
    if (!map) return;
    // Each sub-document is closed once and forgotten, so a second call does nothing.
    for (int32_t i = 0; i < map->count; i++) {
        if (map->entries[i].sub) ETcloseBook(map->entries[i].sub);
        map->entries[i].sub = nullptr;
    }
    map->count = 0;
}

bool VDOCfind(EtBook *book, Eid v, int32_t *entry, Eid *local)
{
    VdocMap *map = _VDOCmap(book);
    if (!map || v < 2) return false;
    // Entries are in ascending order of their first numbers: binary search.
    int32_t lo = 0, hi = map->count - 1;
    while (lo <= hi) {
        int32_t mid = (lo + hi) / 2;
        const VdocEntry *e = &map->entries[mid];
        // With firsts 2 and 11 and counts 9 and 4, number 12 lies 1 into the second entry and
        // becomes local 3. The distance is taken only once v is known not to be below first, so it
        // cannot wrap.
        if (v < e->first) hi = mid - 1;
        else if (v - e->first >= e->count) lo = mid + 1;
        else {
            if (entry) *entry = mid;
            if (local) *local = v - e->first + 2;
            return e->sub != nullptr;
        }
    }
    return false;
}

// VDOCfind with a report on failure, for callers that need an element below the root; the outputs
// are set only on success.
bool _VDOCsplit(EtBook *book, Eid v, EtBook **sub, Eid *local, int32_t *entry)
{
    int32_t i = 0;
    Eid l = 0;
    if (!VDOCfind(book, v, &i, &l)) {
        ERRreport(book ? book->err : nullptr, ET_ERR_NO_SUBDOC, (int32_t)v);
        return false;
    }
    *sub = ((VdocMap *)book->state)->entries[i].sub;
    *local = l;
    *entry = i;
    return true;
}

// Local 0 (no element) and 1 (the root) pass through unchanged; local 3 in an entry with first 11
// becomes 12. The entry index must be valid.
Eid _VDOCback(EtBook *book, int32_t entry, Eid local)
{
    if (local > 1) return local + ((VdocMap *)book->state)->entries[entry].first - 2;
    return local;
}

// Follows a link inside the sub-document and renumbers the result. The virtual root has no
// sub-document to ask, so the caller supplies its answer.
Eid _VDOCresolveLink(EtBook *book, Eid node, Eid (*link)(EtBook *, Eid), Eid rootAnswer, int step)
{
    OS_ASSERT(book && book->isVirtual && link);
    if (node == 1) return rootAnswer;
    EtBook *sub;
    Eid local;
    int32_t entry;
    if (!_VDOCsplit(book, node, &sub, &local, &entry)) return 0;
    // Element 2 of a sub-document has its neighbours in the adjacent entries, which the
    // sub-document's own link cannot know. With firsts 2 and 11, step 1 leads from 2 to 11, and
    // from 11 to 0.
    if (step && local == 2) {
        const VdocMap *map = (const VdocMap *)book->state;
        int32_t next = entry + step;
        return next >= 0 && next < map->count ? map->entries[next].first : 0;
    }
    return _VDOCback(book, entry, link(sub, local));
}

bool VDOCtoLocal(EtBook *book, Eid v, EtBook **sub, Eid *local)
{
    int32_t i;
    Eid l;
    if (!VDOCfind(book, v, &i, &l)) return false;
    if (sub) *sub = ((VdocMap *)book->state)->entries[i].sub;
    if (local) *local = l;
    return true;
}

static bool _VDOCentryVirtual(EtBook *book, int32_t i, Eid local, Eid *v)
{
    const VdocEntry *e = &((VdocMap *)book->state)->entries[i];
    // Local 1 is a valid answer, the shared root; anything else outside the entry's range gives 0
    // and false.
    if (local < 2 || local - 2 >= e->count) {
        if (v) *v = local == 1 ? 1 : 0;
        return local == 1;
    }
    if (v) *v = local + e->first - 2;
    return true;
}

// When sub is not an entry of book, *v is not written, so a caller that ignores the result must
// set it beforehand.
bool VDOCtoVirtual(EtBook *sub, Eid local, EtBook *book, Eid *v)
{
    VdocMap *map = _VDOCmap(book);
    if (!map || !sub) return false;
    for (int32_t i = 0; i < map->count; i++)
        if (map->entries[i].sub == sub) return _VDOCentryVirtual(book, i, local, v);
    return false;
}

// If a book name is listed twice, the first entry with it wins.
bool VDOCtoVirtualByName(EtBook *book, Eid *v, const char *bookName, Eid local)
{
    VdocMap *map = _VDOCmap(book);
    if (!map || !bookName) return false;
    for (int32_t i = 0; i < map->count; i++)
        if (map->entries[i].sub && strcmp(map->entries[i].sub->bookName, bookName) == 0)
            return _VDOCentryVirtual(book, i, local, v);
    return false;
}

int32_t VDOCcount(EtBook *book)
{
    VdocMap *map = _VDOCmap(book);
    return map ? map->count : 0;
}

// The arrays receive pointers, not copies, so they must not be used after the sub-documents are
// closed.
bool VDOClist(EtBook *book, EtBook **subs, const char **databases, const char **names)
{
    VdocMap *map = _VDOCmap(book);
    if (!map) return false;
    for (int32_t i = 0; i < map->count; i++) {
        EtBook *s = map->entries[i].sub;
        if (subs) subs[i] = s;
        if (databases) databases[i] = s ? s->database : nullptr;
        if (names) names[i] = s ? s->bookName : nullptr;
    }
    return true;
}

int VDOCgetKind(EtBook *book) { return book && book->tag == ET_TAG ? book->kind : -1; }
