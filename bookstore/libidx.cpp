// Collection-wide search: the library index handle, searches over its two
// indexes, hit counts per book and the widening of a query to named elements.
#include "bookstore/libidx.h"

#include <cstdio>
#include <cstring>

#include "bookstore/qry.h"
#include "core/assert.h"
#include "core/char.h"
#include "core/ibase.h"
#include "core/ilist.h"
#include "core/os.h"
#include "core/path.h"
#include "core/str.h"

// Answers searches over a whole collection from the files of one library index. A handle holds the
// book list and up to two indexes; a search on it gives a result that keeps its hit list, a copy
// of the query and a cursor, which the per-book counts and the stepping share. The book list ties
// names to element numbers in both directions: a name gives the book's first and last element, and
// the first element gives the name back. Word positions are a separate handle over a second
// opening of 'elems', with added wrap markers so that one search can count phrases for each book.
LibIdx *LIBIDXopen(const char *dir, int32_t mode, int32_t reserved)
{
    if (!dir) return nullptr;
    LibIdx *lib = (LibIdx *)OScalloc(sizeof(LibIdx));
    if (!lib || !(lib->dir = STRdup(dir))) {
        OSfree(lib);
        return nullptr;
    }
    // Mode 1 stops before any file is opened, so books, freqs and elems stay null and the calls
    // that need them return early.
    if (mode == 1) return lib;
    char path[1024];
    if (PATHformat(path, PATH_JOIN, dir, "books.lst") && OSfileType(path) == 1) lib->books = IBASEopen(path, 1);
    // Falls back to a list named "books" when books.lst is absent or did not open.
    if (!lib->books && PATHformat(path, PATH_JOIN, dir, "books")) lib->books = IBASEopen(path, 1);
    if (!lib->books) {
        LIBIDXclose(lib);
        return nullptr;
    }
    // The word field of a 'freqs' posting is an occurrence count, not a position, hence the
    // separate mode for this index.
    if (PATHformat(path, PATH_JOIN, dir, "freqs") && (lib->freqs = IDXopen(nullptr, path, IDX_MODE_FILES, nullptr)))
        IDXsetFreqsMode(lib->freqs, 1);
    if (PATHformat(path, PATH_JOIN, dir, "elems")) lib->elems = IDXopen(nullptr, path, IDX_MODE_FILES, nullptr);
    // One index is enough to go on: callers must expect either freqs or elems to be null.
    if (!lib->freqs && !lib->elems) {
        LIBIDXclose(lib);
        return nullptr;
    }
    return lib;
}

// Also used by LIBIDXopen to undo a partly filled handle. Results hold hit lists of their own and
// are freed separately with LIBIDXfreeResult.
void LIBIDXclose(LibIdx *lib)
{
    if (!lib) return;
    OSrelease(lib->dir);
    IBASEclose(lib->books);
    IDXclose(lib->freqs);
    IDXclose(lib->elems);
    OSfree(lib);
}

// Keeps the query text beside the hits, because LIBIDXsearchBook runs it again on a single book's
// index.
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
    // Any other value of which gives a result with no list: it carries only the query for
    // LIBIDXsearchBook, and stepping through it returns 0.
    if (which != LIBIDX_FREQS && which != LIBIDX_ELEMS) return r;
    Index *index = which == LIBIDX_FREQS ? lib->freqs : lib->elems;
    r->list = QRYrun(index, query, flags);
    // An empty search counts as no result here, so the caller must read the flags to tell it from
    // a syntax error or lack of memory.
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
    // No element vocabulary is still a success: the list is left as it was.
    if (IDXseekVocab(lib->elems, IDX_KIND_ELEMENT, nullptr) < 0) return 1;
    while (IDXnextVocab(lib->elems, text, nullptr))
        if (strcmp(text, "*") != 0) ILISTappend(list, text, nullptr);
    return 1;
}

static uint32_t _be32(const unsigned char *p) { return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3]; }

// The first and last element of a book of the book list: 1, 3 when the book
// is not listed, 0 when memory is short (reported).
static int32_t _LIBIDXrange(LibIdx *lib, const char *book, uint32_t *first, uint32_t *last)
{
    // Tries the name as given, then in lower case, which is how the index writer stores it. A
    // record is two big-endian numbers, 8 bytes; anything shorter counts as not listed.
    void *data = nullptr;
    int32_t n = IBASEget(lib->books, book, 0, &data, nullptr, nullptr);
    if (n == -2) return 0; // out of memory, reported: the book may be listed
    if (n < 8) {
        if (n > 0) OSfree(data);
        // Callers must refuse names over 255 bytes first, since the copy below has no bound of its
        // own.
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
    *first = _be32((unsigned char *)data);
    *last = _be32((unsigned char *)data + 4);
    OSfree(data);
    return 1;
}

// Moves the result's shared cursor to the book, so a later LIBIDXnextBook or LIBIDXpreviousBook
// goes on from there.
int32_t LIBIDXbookHitCount(LibIdx *lib, LibIdxResult *r, int32_t reserved, const char *book, int32_t *count)
{
    if (!lib || !r || !book || !count || !lib->books || strlen(book) > 255) return 0;
    *count = 0;
    uint32_t first = 0, last = 0;
    int32_t listed = _LIBIDXrange(lib, book, &first, &last);
    if (listed != 1) return listed;
    // The cursor is made on first use, belongs to the result and is freed with it.
    if (!r->position && !(r->position = (HitRange *)OScalloc(sizeof(HitRange)))) return 0;
    *r->position = HitRange{first, 0, 0, 0, 0, 0};
    if (HITseek(r->list, r->position) < 0) return 2;
    const Hit h = HITat(r->list->pages, r->list->cursor);
    if (r->which == LIBIDX_FREQS) {
        // The seek may stop on another book's posting. In 'freqs' a book has one posting per word,
        // under its first element, so only an exact match belongs to this book.
        if (h.element != first) return 2;
        *count = h.word;
        return 1;
    }
    if (h.element < first) return 1;
    // Counts from the cursor up to the book's last element. For a book of elements 10 to 24 and
    // hits at 12, 20 and 30, with the cursor on 12, the count is 2.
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
    // The book is only named here, so its element files can be opened later if the query asks for
    // them.
    if (!IDXsetPendingBook(index, database, book)) {
        IDXclose(index);
        return 0;
    }
    int32_t flags = 0;
    HitList *l = QRYrun(index, r->query, &flags);
    if (count) *count = HITcount(l);
    QRYfreeResult(l);
    // Read before the index is closed, since the flag lives in it. It is set when the book was
    // needed during the search and did not open, which makes the count meaningless.
    bool searched = !index->bookFailed;
    IDXclose(index);
    return searched ? 1 : 0;
}

// Builds the text from a "#"-separated record: query "cat" with record "p#title" gives "cat inside
// (<p> or <title>)". The buffer out needs LIBIDX_EXPAND_MAX + 8 bytes, and may hold a partial text
// when 0 is returned.
int32_t LIBIDXexpandQuery(LibIdx *lib, const char *qualifier, const char *query, const char *name, char *out)
{
    if (!lib || !lib->books || !query || !name || !out) return 0;
    // The book list keys its element lists by the book name in lower case
    // (the reader's book names are often upper case), with or without the
    // qualifier.
    char key[256];
    int n = snprintf(key, sizeof key, "\x01%s#%s", name, qualifier ? qualifier : "");
    if (n < 0 || n >= (int)sizeof key) return 0;
    // Starts after the leading \x01 byte, which keeps these keys apart from the plain book names
    // in the same list.
    for (char *p = key + 1; *p; p++) *p = (char)CHARlower[(unsigned char)*p];
    void *data = nullptr;
    int32_t len = IBASEget(lib->books, key, 0, &data, nullptr, nullptr);
    if (len <= 0) {
        // Cuts the key at the "#", so the second lookup finds the record kept for the name alone.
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
        // Keeps at below LIBIDX_EXPAND_MAX, which leaves room in the 8 spare bytes for the closing
        // ">)" and its terminator.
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

// The number is the book's first element, the key under which the writer stores the name. The
// buffer name needs 256 bytes, as longer names are cut to 255.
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

// Shared by both directions. Returns 1 on a book, 4 when there is no further one and 0 for bad
// arguments or no memory.
static int32_t _LIBIDXstep(LibIdx *lib, LibIdxResult *r, char *name, int32_t *count, bool forward)
{
    if (!lib || !r || !r->list) return 0;
    if (!r->position && !(r->position = (HitRange *)OScalloc(sizeof(HitRange)))) return 0;
    int32_t rc;
    // A firstElement of 0 means not started, as real elements count from 1. The first call
    // therefore seeks, whichever direction was asked for.
    if (r->position->firstElement == 0) rc = HITseek(r->list, r->position);
    else rc = forward ? HITnext(r->list, r->position) : HITprevious(r->list, r->position);
    if (rc < 0) return 4;
    // A number without a name in the book list gives an empty name, and the step still succeeds.
    if (name && !LIBIDXbookName(lib, r->position->firstElement, name)) name[0] = 0;
    if (count) *count = r->position->wordOrCount;
    return 1;
}

int32_t LIBIDXnextBook(LibIdx *lib, LibIdxResult *r, char *name, int32_t *count) { return _LIBIDXstep(lib, r, name, count, true); }
int32_t LIBIDXpreviousBook(LibIdx *lib, LibIdxResult *r, char *name, int32_t *count) { return _LIBIDXstep(lib, r, name, count, false); }

// Only marks the cursor as not started; the next step seeks again from the list.
void LIBIDXresetCursor(LibIdxResult *r)
{
    if (r && r->position) r->position->firstElement = 0;
}

// Affects searches on 'freqs' only; those on 'elems' keep their own settings.
void LIBIDXsetAccentOptions(LibIdx *lib, uint8_t noAccent, uint8_t accent)
{
    if (lib) IDXsetAccentOptions(lib->freqs, noAccent, accent);
}

// ---- Word positions ----------------------------------------------------------------

// Reads LIBIDX_WORDS_FILE into words->first: false when it is absent, damaged
// or written with another 'elems' than the one in elemsDir.
static bool _LIBIDXreadWords(LibIdxWords *words, const char *dir)
{
    char path[1024], index[1024], vocab[1024];
    if (!PATHformat(path, PATH_JOIN, dir, LIBIDX_WORDS_FILE) || !PATHformat(index, PATH_JOIN, dir, "elems\\INDEX.DAT") ||
        !PATHformat(vocab, PATH_JOIN, dir, "elems\\VOCAB.DAT") || OSfileType(path) != 1)
        return false;
    int64_t size = OSfileSize(path);
    // The least size is the header, one first element and the last element. The upper bound keeps
    // the book count well within int32_t.
    if (size < LIBIDX_WORDS_HEADER + 8 || size > LIBIDX_WORDS_HEADER + 4 * ((int64_t)INT32_MAX / 8)) return false;
    unsigned char *data = (unsigned char *)OSmalloc((size_t)size);
    if (!data) {
        OSfree(data); // balances the failed allocation (core/os.h)
        return false;
    }
    FILE *f = OSfopen(path, "rb");
    bool ok = f && OSfread(f, data, (size_t)size) == 1;
    if (f) OSfclose(f);
    uint32_t n = ok ? _be32(data + 8) : 0;
    // The size must match the count exactly: 3 books need 28 + 12 + 4 = 44 bytes.
    ok = ok && memcmp(data, LIBIDX_WORDS_MAGIC, 4) == 0 && _be32(data + 4) == LIBIDX_WORDS_VERSION && n > 0 &&
         size == LIBIDX_WORDS_HEADER + 4 * (int64_t)n + 4;
    // Ties the positions to the 'elems' they were written with: a rebuilt index of another size
    // makes them unusable.
    ok = ok && (int64_t)((uint64_t)_be32(data + 12) << 32 | _be32(data + 16)) == OSfileSize(index) &&
         (int64_t)((uint64_t)_be32(data + 20) << 32 | _be32(data + 24)) == OSfileSize(vocab);
    // On a later failure this array stays in words, and LIBIDXcloseWords frees it.
    if (ok && !(words->first = (uint32_t *)OSmalloc(((size_t)n + 1) * sizeof(uint32_t)))) {
        OSfree(words->first); // balances the failed allocation
        ok = false;
    }
    if (ok) {
        words->count = (int32_t)n;
        for (uint32_t i = 0; i <= n; i++) words->first[i] = _be32(data + LIBIDX_WORDS_HEADER + 4 * i);
        // ascending first elements from 1; the last book ends at or after its first
        for (uint32_t i = 0; ok && i < n; i++)
            ok = words->first[i] >= 1 && (i == 0 || words->first[i] > words->first[i - 1]);
        ok = ok && words->first[n] >= words->first[n - 1] && words->first[n] < UINT32_MAX;
        // Turns the last element into an exclusive end, so book b covers first[b] up to but not
        // including first[b + 1], the last book too. The check against UINT32_MAX keeps this from
        // wrapping to 0.
        if (ok) words->first[n]++;
    }
    OSfree(data);
    return ok;
}

// Adds the books' markers to the wrap markers of words->index: false when
// memory is short, a marker of 'elems' lies at a book's first element (which
// would not move the book's words alone) or the numbers would not fit.
static bool _LIBIDXmoveBooks(LibIdxWords *words)
{
    Hit **own = nullptr;
    int32_t n = IDXlookup(words->index, IDX_KIND_RESERVED, "WRAP", &own, true);
    // No markers of its own is a normal case; other negative results are failures.
    if (n == -1 || n == 0) n = 0;
    else if (n < 0) return false;
    int64_t total = (int64_t)n + (int64_t)LIBIDX_WORDS_PADDING * words->count;
    // the last marker must still leave a whole stored number below INT32_MAX
    if (total > INT32_MAX / IDX_WRAP - 1) {
        HITfreePages(own, n);
        return false;
    }
    Hit **pages = HITnewPages(total);
    HitList *list = pages ? HITnew(words->index) : nullptr;
    if (!list) {
        HITfreePages(pages, total);
        HITfreePages(own, n);
        return false;
    }
    bool ok = true;
    int32_t j = 0, at = 0;
    // Merges two ascending lists. Own markers at 5 and 12 with books starting at 1 and 10 give 1,
    // 1, 5, 10, 10, 12. The result must stay in element order.
    for (int32_t b = 0; ok && b < words->count; b++) {
        uint32_t first = words->first[b];
        for (; j < n && HITat(own, j).element < first; j++) HITat(pages, at++) = HITat(own, j);
        if (j < n && HITat(own, j).element == first) ok = false;
        for (int32_t k = 0; k < LIBIDX_WORDS_PADDING; k++) HITat(pages, at++) = Hit{first, 0, 0};
    }
    for (; ok && j < n; j++) HITat(pages, at++) = HITat(own, j);
    HITfreePages(own, n);
    // From here the list owns the pages, so HITfree is enough on failure.
    list->pages = pages;
    list->count = (int32_t)total;
    if (!ok) {
        HITfree(list);
        return false;
    }
    OS_ASSERT(at == total);
    // The index takes over the list. This is why the positions use their own opening of 'elems':
    // lib->elems must keep its unchanged markers for ordinary searches.
    words->index->wraps = list;
    words->index->wrapState = 1;
    return true;
}

LibIdxWords *LIBIDXopenWords(LibIdx *lib)
{
    if (!lib || !lib->dir || !lib->elems) return nullptr;
    LibIdxWords *words = (LibIdxWords *)OScalloc(sizeof(LibIdxWords));
    if (!words) {
        OSfree(words); // balances the failed allocation (core/os.h)
        return nullptr;
    }
    char path[1024];
    // The order matters: the marker step needs both the books' first elements and the opened
    // index. Any failure drops everything gathered so far.
    if (!_LIBIDXreadWords(words, lib->dir) || !PATHformat(path, PATH_JOIN, lib->dir, "elems") ||
        !(words->index = IDXopen(nullptr, path, IDX_MODE_FILES, nullptr)) || !_LIBIDXmoveBooks(words)) {
        LIBIDXcloseWords(words);
        return nullptr;
    }
    return words;
}

void LIBIDXcloseWords(LibIdxWords *words)
{
    if (!words) return;
    IDXclose(words->index);
    OSrelease(words->first);
    OSfree(words);
}

// A query the positions answer as each book's own index does: words,
// phrases, punctuation, "and", "or" and distances. Element terms need a
// book's element tree, and a "*" word in a phrase may stand for a word past
// the book's edge.
static bool _LIBIDXwordsOnly(const QryNode *n)
{
    // Checks the tree recursively; a single unsuitable term makes the whole query unanswerable,
    // and other operators and node types are refused.
    if (!n || n->kind != QRY_KIND_WORDS) return false;
    switch (n->type) {
    case QRY_PHRASE:
        if (n->count < 1) return false;
        for (int32_t i = 0; i < n->count; i++)
            if (n->word[i] && strcmp(n->word[i], "*") == 0) return false;
        return true;
    case QRY_BINARY: return (n->op == QRY_AND || n->op == QRY_OR) && _LIBIDXwordsOnly(n->left) && _LIBIDXwordsOnly(n->right);
    case QRY_PROXIMITY: return _LIBIDXwordsOnly(n->left) && _LIBIDXwordsOnly(n->right);
    default: return false;
    }
}

int32_t LIBIDXwordBook(const LibIdxWords *words, uint32_t first)
{
    if (!words) return -1;
    // Binary search for the first entry not below first. With starts 1, 10 and 25, asking for 10
    // gives 1, while 12 stops at 25 and gives -1: a number inside a book is not enough.
    int32_t lo = 0, hi = words->count;
    while (lo < hi) {
        int32_t mid = lo + (hi - lo) / 2;
        if (words->first[mid] < first) lo = mid + 1;
        else hi = mid;
    }
    return lo < words->count && words->first[lo] == first ? lo : -1;
}

// Goes through the book list to the first element, so lack of memory gives -1 just as an unknown
// name does.
int32_t LIBIDXwordBookNamed(LibIdx *lib, const LibIdxWords *words, const char *book)
{
    uint32_t first = 0, last = 0;
    if (!lib || !words || !book || !lib->books || strlen(book) > 255 || _LIBIDXrange(lib, book, &first, &last) != 1)
        return -1;
    return LIBIDXwordBook(words, first);
}

int32_t *LIBIDXwordCounts(LibIdxWords *words, const char *query, int32_t *flags)
{
    int32_t dummy;
    if (!flags) flags = &dummy;
    *flags = 0;
    if (!words || !query) return nullptr;
    bool elements = false;
    int32_t pf = 0;
    // This parse only decides whether the positions can answer; its flags are dropped, so a
    // refused query returns null with *flags still 0.
    QryNode *root = QRYparse(query, &pf, &elements);
    bool answerable = root && !elements && _LIBIDXwordsOnly(root);
    // The nodes live in a shared pool, so the tree must be judged before this call. QRYrun gets
    // the query text, not the tree.
    QRYfreeNodePool();
    if (!answerable) return nullptr;
    HitList *l = QRYrun(words->index, query, flags);
    int32_t *counts = nullptr;
    // QRY_F_EMPTY is left out on purpose: a search without hits is a valid answer and gives all
    // zeros.
    if (!(*flags & (QRY_F_SYNTAX | QRY_F_NOMEM | QRY_F_CANCELLED)) &&
        !(counts = (int32_t *)OScalloc((size_t)words->count * sizeof(int32_t)))) {
        OSfree(counts); // balances the failed allocation
        *flags |= QRY_F_NOMEM;
    } else if (counts) {
        // One pass suffices because b only moves forward. With starts 1, 10, 25 and end 31, a hit
        // at 12 moves b to 1 and counts there; a hit at 31 moves b to 3, past the last book, and
        // is not counted.
        int32_t b = 0;
        for (int32_t i = 0; l && i < l->count; i++) {
            uint32_t e = HITat(l->pages, i).element;
            // hits come in element order; a hit outside every book is nobody's
            while (b < words->count && words->first[b + 1] <= e) b++;
            if (b < words->count && e >= words->first[b]) counts[b]++;
        }
    }
    QRYfreeResult(l);
    return counts;
}
