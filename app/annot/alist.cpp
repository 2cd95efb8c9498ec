// Rows of the annotation list: type mapping, column texts, sort comparison
// and the Delete rule. The list box and its drawing are CtlAnnotList's.
#include "app/annot/alist.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "bookstore/annot.h"
#include "bookstore/et.h"
#include "bookstore/etnav.h"
#include "bookstore/toc.h"
#include "core/falloc.h"
#include "core/os.h"

namespace {

// Rows, owners and column texts come from one pool per fill, so a list is freed in one go and no
// single row is released on its own.
enum { ALIST_POOL_CHUNK = 1024 };

// Only A to Z change, whatever the locale; bytes above 127 pass through unaltered.
int _ALISTlower(int c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }

// A NULL text becomes an empty copy, so a NULL result can only mean that memory ran out.
const char *_ALISTdup(Falloc *pool, const char *text) { return FALLOCstrdup(pool, text ? text : ""); }

// The pointer array starts at 16 entries and doubles when full (16, 32, 64). r->rows is replaced
// only once growing has succeeded, so after a failure the caller's ALISTfree still has the earlier
// array to release.
bool _ALISTpush(AlistRows *r, AlistRow *row)
{
    if (r->count == r->capacity) {
        int32_t n = r->capacity ? r->capacity * 2 : 16;
        AlistRow **grown = r->rows ? (AlistRow **)OSrealloc(r->rows, (size_t)n * sizeof *grown)
                                   : (AlistRow **)OSmalloc((size_t)n * sizeof *grown);
        if (!grown) {
            if (!r->rows) OSfree(grown);
            return false;
        }
        r->rows = grown;
        r->capacity = n;
    }
    r->rows[r->count++] = row;
    return true;
}

struct AlistNamer {
    AlistPlaceFn fn;
    void *data;
};

// Builds one row with its own copies of the strings, since ALISTfill reuses the same variables for
// the next annotation. NULL means out of memory; a half-built row stays in the pool, which
// ALISTfill then destroys as a whole.
AlistRow *_ALISTmakeRow(Falloc *pool, uint32_t element, const char *title, const char *owner, int16_t access,
                        int64_t time, const char *linkType, uint32_t flags, const AlistTexts *t,
                        AlistDateFn date, const AlistNamer &place)
{
    AlistRow *row = (AlistRow *)FALLOCalloc(pool, sizeof(AlistRow), 1);
    if (!row) return nullptr;
    row->level = 1;
    row->typeIndex = (int16_t)ALISTtypeIndex(t, linkType);
    row->time = time;
    row->element = element;
    // The owner is kept as stored, apart from the column text, because ALISTcanDelete and
    // ALISTsetPosition compare it and the column may show the catalog's word instead.
    if (!(row->owner = _ALISTdup(pool, owner))) return nullptr;
    char buffer[64];
    const char *text[ALIST_COLUMNS] = {};
    if (flags & ALIST_SHOW_TITLE) text[0] = title ? title : "";
    if (flags & ALIST_SHOW_OWNER) text[1] = owner && !strcmp(owner, "unknown") ? t->unknownText : owner;
    // Index 0 has no display name, so an unrecognised type shows its raw type text.
    if (flags & ALIST_SHOW_TYPE) text[2] = row->typeIndex ? t->displayName[row->typeIndex] : linkType;
    if (flags & ALIST_SHOW_ACCESS) text[3] = access == 0 ? t->publicText : t->privateText;
    for (int i = 0; i < 4; i++)
        if (text[i] && !(row->text[i] = _ALISTdup(pool, text[i]))) return nullptr;
    if (flags & ALIST_SHOW_DATE) {
        if (time <= 0)
            snprintf(buffer, sizeof buffer, "unknown");
        else if (date)
            date(time, buffer, sizeof buffer);
        else
            snprintf(buffer, sizeof buffer, "%" PRId64, time);
        if (!(row->text[4] = _ALISTdup(pool, buffer))) return nullptr;
    }
    // The element number stands in when there is no namer, when it returns false or when it gives
    // an empty name: element 42 then reads "42".
    if (flags & ALIST_SHOW_LOCATION) {
        char where[ALIST_PLACE_CHARS * 2 + 1];
        if (!place.fn || !place.fn(place.data, element, where, sizeof where) || !*where)
            snprintf(where, sizeof where, "%" PRIu32, element);
        if (!(row->text[5] = _ALISTdup(pool, where))) return nullptr;
    }
    return row;
}

} // namespace

// NULL counts as empty. The terminating zero takes part in the comparison, so a prefix sorts
// first: "Note" against "notes" matches four letters, then 0 against 's' gives -1.
int ALISTcaseCompare(const char *a, const char *b)
{
    a = a ? a : "";
    b = b ? b : "";
    for (;; a++, b++) {
        int x = _ALISTlower((unsigned char)*a), y = _ALISTlower((unsigned char)*b);
        if (x != y) return x < y ? -1 : 1;
        if (!x) return 0;
    }
}

int ALISTtypeIndex(const AlistTexts *t, const char *typeText)
{
    if (!t || !typeText) return ALIST_TYPE_DEFAULT;
    // Starts at 1 because 0 is the answer for no match. Empty names are skipped, else an
    // annotation with an empty type text would match a type whose name is empty.
    for (int i = 1; i < ALIST_TYPE_COUNT; i++)
        if (t->typeName[i] && *t->typeName[i] && !ALISTcaseCompare(t->typeName[i], typeText)) return i;
    return ALIST_TYPE_DEFAULT;
}

void ALISTfree(AlistRows *r)
{
    if (!r) return;
    // The pool holds the rows and their texts, while the pointer array is a separate allocation,
    // so both must go. The reset that follows restores the empty state.
    FALLOCdestroy(r->pool);
    OSrelease(r->rows);
    *r = AlistRows{};
}

// Walks the set in one of two ways: a nonzero element visits that element's annotations and `at`
// stays fixed, while 0 visits the whole set and ANNOTnext writes each annotation's element into
// `at`. The caller must pass initialised rows, as the old ones are freed first, even when there is
// no set.
int ALISTfill(AlistRows *r, AnnotSet *set, uint32_t element, uint32_t flags, const AlistTexts *t, AlistDateFn date,
              AlistPlaceFn place, void *placeData)
{
    const AlistNamer namer = {place, placeData};
    ALISTfree(r);
    if (!set) return ALIST_NO_SET;
    r->pool = FALLOCnew();
    if (!r->pool) return ALIST_NO_MEMORY;
    FALLOCsetChunkSize(r->pool, ALIST_POOL_CHUNK);
    const char *title, *owner, *linkType;
    int16_t access;
    int64_t time;
    int32_t at = (int32_t)element;
    bool more;
    if (element) {
        ANNOTfirstAt(set, at);
        more = ANNOTnextAt(set, &title, &owner, &access, &time, &linkType, nullptr, nullptr);
    } else {
        ANNOTrewind(set);
        more = ANNOTnext(set, &at, &title, &owner, &access, &time, &linkType, nullptr, nullptr);
    }
    while (more) {
        AlistRow *row =
            _ALISTmakeRow(r->pool, (uint32_t)at, title, owner, access, time, linkType, flags, t, date, namer);
        if (!row || !_ALISTpush(r, row)) {
            ALISTfree(r);
            return ALIST_NO_MEMORY;
        }
        more = element ? ANNOTnextAt(set, &title, &owner, &access, &time, &linkType, nullptr, nullptr)
                       : ANNOTnext(set, &at, &title, &owner, &access, &time, &linkType, nullptr, nullptr);
    }
    return ALIST_OK;
}

// Numbers are compared rather than subtracted, because an unsigned difference wraps: element 1
// minus element 2 would be 4294967295. A column out of range sorts by title, and a column that was
// not filled has NULL texts, which compare as equal.
int ALISTcompare(const AlistRow *a, const AlistRow *b, int column)
{
    if (column == 5) return a->element < b->element ? -1 : a->element > b->element ? 1 : 0;
    if (column == 4) return a->time < b->time ? -1 : a->time > b->time ? 1 : 0;
    if (column < 0 || column >= ALIST_COLUMNS) column = 0;
    return ALISTcaseCompare(a->text[column], b->text[column]);
}

// Counts from 1 until ANNOTgetNth finds no more. The title takes part only if the row was filled
// with the title column. Of several annotations with equal title, owner and time, the first is
// returned.
int ALISTsetPosition(AnnotSet *set, const AlistRow *row)
{
    if (!set || !row) return 0;
    const char *title, *owner;
    int64_t time;
    for (int32_t n = 1; ANNOTgetNth(set, (int32_t)row->element, n, &title, &owner, nullptr, &time, nullptr, nullptr,
                                    nullptr);
         n++)
        if (time == row->time && !strcmp(owner, row->owner ? row->owner : "") &&
            (!row->text[0] || !strcmp(title, row->text[0])))
            return n;
    return 0;
}

bool ALISTplaceName(EtBook *book, const char *tocName, uint32_t element, char *out, int size)
{
    if (!out || size <= 0) return false;
    *out = 0;
    if (!book || !element) return false;
    // The section is looked up only after the TOC directory has opened; a missing name, a failed
    // open or no entry leaves 0 and leads to the nearest element instead.
    Eid section = tocName && *tocName && ETopenTocDir(book, tocName) ? ETtocEntryOf(book, element) : 0;
    Eid named = section ? (ETfirstChild(book, section) ? ETfirstChild(book, section) : section)
                        : ETnearestElement(book, element);
    char *text = named ? ETgetContentText(book, named, ALIST_PLACE_CHARS) : nullptr;
    // White space runs become one blank; none at either end.
    int n = 0;
    // One byte stays reserved for the terminator. A blank is written only after a nonblank, so "
    // Chapter\r\n 1 " becomes "Chapter 1".
    for (const char *p = text ? text : ""; *p && n < size - 1; p++) {
        bool blank = *p == ' ' || *p == '\t' || *p == '\r' || *p == '\n';
        if (!blank)
            out[n++] = *p;
        else if (n > 0 && out[n - 1] != ' ')
            out[n++] = ' ';
    }
    while (n > 0 && out[n - 1] == ' ') n--;
    out[n] = 0;
    if (text) OSfree(text);
    return n > 0;
}

// Both names are mapped before comparing, so a stored "unknown" matches a user already shown as
// unknownText. Unlike the sort, this comparison is case-sensitive.
bool ALISTcanDelete(const char *user, const char *owner, const char *unknownText)
{
    if (!user || !*user || !owner) return false;
    if (unknownText && !strcmp(user, "unknown")) user = unknownText;
    if (unknownText && !strcmp(owner, "unknown")) owner = unknownText;
    return !strcmp(user, owner);
}
