// Collection-wide search: the library index handle, searches over its two
// indexes, hit counts per book and the widening of a query to named elements.
#include "bookstore/libidx.h"

#include <cstdio>
#include <cstring>

#include "bookstore/qry.h"
#include "core/char.h"
#include "core/ibase.h"
#include "core/ilist.h"
#include "core/os.h"
#include "core/path.h"
#include "core/str.h"

LibIdx *LIBIDXopen(const char *dir, int32_t mode, int32_t reserved)
{
    if (!dir) return nullptr;
    LibIdx *lib = (LibIdx *)OScalloc(sizeof(LibIdx));
    if (!lib || !(lib->dir = STRdup(dir))) {
        OSfree(lib);
        return nullptr;
    }
    if (mode == 1) return lib;
    char path[1024];
    if (PATHformat(path, PATH_JOIN, dir, "books.lst") && OSfileType(path) == 1) lib->books = IBASEopen(path, 1);
    if (!lib->books && PATHformat(path, PATH_JOIN, dir, "books")) lib->books = IBASEopen(path, 1);
    if (!lib->books) {
        LIBIDXclose(lib);
        return nullptr;
    }
    if (PATHformat(path, PATH_JOIN, dir, "freqs") && (lib->freqs = IDXopen(nullptr, path, IDX_MODE_FILES, nullptr)))
        IDXsetFreqsMode(lib->freqs, 1);
    if (PATHformat(path, PATH_JOIN, dir, "elems")) lib->elems = IDXopen(nullptr, path, IDX_MODE_FILES, nullptr);
    if (!lib->freqs && !lib->elems) {
        LIBIDXclose(lib);
        return nullptr;
    }
    return lib;
}

void LIBIDXclose(LibIdx *lib)
{
    if (!lib) return;
    OSrelease(lib->dir);
    IBASEclose(lib->books);
    IDXclose(lib->freqs);
    IDXclose(lib->elems);
    OSfree(lib);
}

LibIdxResult *LIBIDXsearch(LibIdx *lib, const char *query, int32_t which, int32_t *flags)
{
    int32_t dummy;
    if (!flags) flags = &dummy;
    *flags = 0;
    if (!lib) return nullptr;
    LibIdxResult *r = (LibIdxResult *)OScalloc(sizeof(LibIdxResult));
    if (!r) {
        OSfree(r); // balances the failed allocation (core/os.h)
        *flags = QRY_F_NOMEM;
        return nullptr;
    }
    r->which = (int16_t)which;
    snprintf(r->query, sizeof r->query, "%s", query ? query : "");
    if (which != LIBIDX_FREQS && which != LIBIDX_ELEMS) return r;
    Index *index = which == LIBIDX_FREQS ? lib->freqs : lib->elems;
    r->list = QRYrun(index, query, flags);
    if (*flags & (QRY_F_SYNTAX | QRY_F_EMPTY | QRY_F_NOMEM)) {
        LIBIDXfreeResult(r);
        return nullptr;
    }
    return r;
}

void LIBIDXfreeResult(LibIdxResult *r)
{
    if (!r) return;
    OSfree(r->position);
    if (r->list) QRYfreeResult(r->list);
    OSfree(r);
}

int32_t LIBIDXlistElementNames(LibIdx *lib, Ilist *list)
{
    if (!lib) return 0;
    if (!lib->elems) return lib->freqs ? 6 : 7;
    char text[IDX_VOCAB_TEXT_MAX + 1];
    if (IDXseekVocab(lib->elems, IDX_KIND_ELEMENT, nullptr) < 0) return 1;
    while (IDXnextVocab(lib->elems, text, nullptr))
        if (strcmp(text, "*") != 0) ILISTappend(list, text, nullptr);
    return 1;
}

static uint32_t _be32(const unsigned char *p) { return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3]; }

int32_t LIBIDXbookHitCount(LibIdx *lib, LibIdxResult *r, int32_t reserved, const char *book, int32_t *count)
{
    if (!lib || !r || !book || !count || !lib->books || strlen(book) > 255) return 0;
    *count = 0;
    void *data = nullptr;
    int32_t n = IBASEget(lib->books, book, 0, &data, nullptr, nullptr);
    if (n == -2) return 0; // out of memory, reported: the book may be listed
    if (n < 8) {
        if (n > 0) OSfree(data);
        char lower[256];
        size_t i = 0;
        for (; book[i]; i++) lower[i] = (char)CHARlower[(unsigned char)book[i]];
        lower[i] = 0;
        n = IBASEget(lib->books, lower, 0, &data, nullptr, nullptr);
        if (n == -2) return 0;
        if (n < 8) {
            if (n > 0) OSfree(data);
            return 3;
        }
    }
    uint32_t first = _be32((unsigned char *)data), last = _be32((unsigned char *)data + 4);
    OSfree(data);
    if (!r->position && !(r->position = (HitRange *)OScalloc(sizeof(HitRange)))) return 0;
    *r->position = HitRange{first, 0, 0, 0, 0, 0};
    if (HITseek(r->list, r->position) < 0) return 2;
    const Hit h = HITat(r->list->pages, r->list->cursor);
    if (r->which == LIBIDX_FREQS) {
        if (h.element != first) return 2;
        *count = h.word;
        return 1;
    }
    if (h.element < first) return 1;
    for (int32_t i = r->list->cursor; i < r->list->count && HITat(r->list->pages, i).element <= last; i++) (*count)++;
    return 1;
}

int32_t LIBIDXsearchBook(LibIdxResult *r, const char *database, const char *book, int32_t *count)
{
    if (!r || !database || !book) return 0;
    // A phrase of words is decided by the index alone; the book's element
    // files are read only for a query on elements, which most of the
    // candidates of a collection search never need.
    char dir[1024];
    Index *index = PATHformat(dir, PATH_BOOK_INDEX, database, book) ? IDXopen(nullptr, dir, IDX_MODE_FILES, nullptr) : nullptr;
    if (!index) return 0;
    if (!IDXsetPendingBook(index, database, book)) {
        IDXclose(index);
        return 0;
    }
    int32_t flags = 0;
    HitList *l = QRYrun(index, r->query, &flags);
    if (count) *count = HITcount(l);
    QRYfreeResult(l);
    bool searched = !index->bookFailed;
    IDXclose(index);
    return searched ? 1 : 0;
}

int32_t LIBIDXexpandQuery(LibIdx *lib, const char *qualifier, const char *query, const char *name, char *out)
{
    if (!lib || !lib->books || !query || !name || !out) return 0;
    // The book list keys its element lists by the book name in lower case
    // (the reader's book names are often upper case), with or without the
    // qualifier.
    char key[256];
    int n = snprintf(key, sizeof key, "\x01%s#%s", name, qualifier ? qualifier : "");
    if (n < 0 || n >= (int)sizeof key) return 0;
    for (char *p = key + 1; *p; p++) *p = (char)CHARlower[(unsigned char)*p];
    void *data = nullptr;
    int32_t len = IBASEget(lib->books, key, 0, &data, nullptr, nullptr);
    if (len <= 0) {
        key[1 + strlen(name)] = '\0'; // without "#qualifier"
        len = IBASEget(lib->books, key, 0, &data, nullptr, nullptr);
        if (len <= 0) return 0;
    }
    int at = snprintf(out, LIBIDX_EXPAND_MAX + 8, "%s inside (<", query);
    bool ok = at >= 0 && at < LIBIDX_EXPAND_MAX;
    for (int32_t i = 0; ok && i < len; i++) {
        char c = ((char *)data)[i];
        if (!c) break;
        const char *piece = c == '#' ? "> or <" : nullptr;
        size_t pl = piece ? strlen(piece) : 1;
        if (at + (int)pl >= LIBIDX_EXPAND_MAX) {
            ok = false;
            break;
        }
        if (piece) OSmemcpy(out + at, piece, pl);
        else out[at] = c;
        at += (int)pl;
    }
    OSfree(data);
    if (!ok) return 0;
    OSmemcpy(out + at, ">)", 3);
    return 1;
}

int32_t LIBIDXbookName(LibIdx *lib, uint32_t number, char *name)
{
    if (!lib || !lib->books || !name) return 0;
    char key[16];
    snprintf(key, sizeof key, "%u", number);
    void *data = nullptr;
    int32_t n = IBASEget(lib->books, key, 0, &data, nullptr, nullptr);
    if (n <= 0) return 0;
    int32_t k = n > 255 ? 255 : n;
    OSmemcpy(name, data, (size_t)k);
    name[k] = 0;
    OSfree(data);
    return 1;
}

static int32_t _LIBIDXstep(LibIdx *lib, LibIdxResult *r, char *name, int32_t *count, bool forward)
{
    if (!lib || !r || !r->list) return 0;
    if (!r->position && !(r->position = (HitRange *)OScalloc(sizeof(HitRange)))) return 0;
    int32_t rc;
    if (r->position->firstElement == 0) rc = HITseek(r->list, r->position);
    else rc = forward ? HITnext(r->list, r->position) : HITprevious(r->list, r->position);
    if (rc < 0) return 4;
    if (name && !LIBIDXbookName(lib, r->position->firstElement, name)) name[0] = 0;
    if (count) *count = r->position->wordOrCount;
    return 1;
}

int32_t LIBIDXnextBook(LibIdx *lib, LibIdxResult *r, char *name, int32_t *count) { return _LIBIDXstep(lib, r, name, count, true); }
int32_t LIBIDXpreviousBook(LibIdx *lib, LibIdxResult *r, char *name, int32_t *count) { return _LIBIDXstep(lib, r, name, count, false); }

void LIBIDXresetCursor(LibIdxResult *r)
{
    if (r && r->position) r->position->firstElement = 0;
}

void LIBIDXsetAccentOptions(LibIdx *lib, uint8_t noAccent, uint8_t accent)
{
    if (lib) IDXsetAccentOptions(lib->freqs, noAccent, accent);
}
