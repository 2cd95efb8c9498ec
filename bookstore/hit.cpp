// Hit lists: pages of hits, binary search and cursor navigation.
#include "bookstore/hit.h"

#include "bookstore/etnav.h"
#include "bookstore/idx.h"
#include "core/err.h"
#include "core/os.h"
#include <cstring>

// Stores sorted hits in page tables, searches them by (element, word) and moves a cursor over them
// for the views. Tables come from HITnewPages and go back through HITfreePages, which works out
// the number of pages from the hit count, so a count may change only together with HITtrimPages.
// HITfind is the search under seeking and subtree counting, and it relies on the order that
// _HITbelow defines. The navigation calls share the list's cursor and report a hit through a
// HitRange. The merges at the end read two sorted tables in step and write a third.
static int64_t _pagesFor(int64_t count) { return (count + HIT_PAGE_HITS - 1) / HIT_PAGE_HITS; }

// Every page carries its size ahead of its hits. Full pages, once freed, are
// kept for the next list (up to _KEEP_PAGES of them): the large lists of
// common words are made and freed by every query, and handing their pages
// back to the system would have each query fault them in anew, at a cost that
// depended on what the process had allocated before.
enum { _HEAD = 16, _KEEP_PAGES = 512 };
// A stack of pointers to the hits, not to the start of the allocation; _HEAD must be subtracted
// before a page is given to OSfree.
static Hit *_keptPages[_KEEP_PAGES];
static int32_t _keptCount;

static Hit *_newPage(int64_t hits)
{
    // A kept page still has HIT_PAGE_HITS in its header, so only the stale hits need overwriting
    // by the caller.
    if (hits == HIT_PAGE_HITS && _keptCount > 0) return _keptPages[--_keptCount];
    char *p = (char *)OSmalloc(_HEAD + (size_t)hits * sizeof(Hit));
    if (!p) {
        OSfree(p); // balances the failed allocation (core/os.h)
        return nullptr;
    }
    *(int64_t *)p = hits;
    return (Hit *)(p + _HEAD);
}

static void _freePage(Hit *page)
{
    if (!page) return;
    char *p = (char *)page - _HEAD;
    // The header decides, not the list's count: a full page that now holds only a few hits after a
    // trim still qualifies for reuse, while a short last page does not.
    if (*(int64_t *)p == HIT_PAGE_HITS && _keptCount < _KEEP_PAGES) {
        _keptPages[_keptCount++] = page;
        return;
    }
    OSfree(p);
}

void HITreleaseKeptPages()
{
    while (_keptCount > 0) OSfree((char *)_keptPages[--_keptCount] - _HEAD);
}

Hit **HITnewPages(int64_t count)
{
    if (count < 0 || count > INT32_MAX) return nullptr;
    int64_t n = _pagesFor(count);
    Hit **pages = (Hit **)OScalloc((size_t)(n ? n : 1) * sizeof(Hit *));
    if (pages == nullptr) {
        OSfree(pages); // balances the failed allocation (core/os.h)
        return nullptr;
    }
    for (int64_t i = 0; i < n; i++) {
        // Only the last page is cut to size: 5000 hits take one page of 4096 and one of 904.
        // Writing past count therefore leaves the allocation, even within the last page's 4096
        // index range.
        int64_t hits = (i == n - 1) ? count - i * (int64_t)HIT_PAGE_HITS : (int64_t)HIT_PAGE_HITS;
        if (!(pages[i] = _newPage(hits))) {
            for (int64_t j = 0; j < i; j++) _freePage(pages[j]);
            OSfree(pages);
            return nullptr;
        }
    }
    return pages;
}

void HITfreePages(Hit **pages, int64_t count)
{
    if (!pages) return;
    int64_t n = _pagesFor(count);
    for (int64_t i = 0; i < n; i++) _freePage(pages[i]);
    OSfree(pages);
}

void HITtrimPages(Hit **pages, int64_t newCount, int64_t oldCount)
{
    if (!pages) return;
    // Going from 6000 to 3500 hits frees page 1 and keeps page 0. The last page that stays keeps
    // its allocated size, and nothing happens when both counts need the same number of pages.
    for (int64_t i = _pagesFor(newCount); i < _pagesFor(oldCount); i++) {
        _freePage(pages[i]);
        pages[i] = nullptr;
    }
}

HitList *HITnew(Index *index)
{
    HitList *list = (HitList *)OScalloc(sizeof(HitList));
    if (!list) {
        OSfree(list); // balances the failed allocation (core/os.h)
        return nullptr;
    }
    list->index = index;
    return list;
}

void HITfree(HitList *list)
{
    if (!list) return;
    HITfreePages(list->pages, list->count);
    OSfree(list);
}

HitList *HITcopy(HitList *list)
{
    if (!list) return nullptr;
    HitList *copy = HITnew(list->index);
    if (!copy) return nullptr;
    *copy = *list;
    // The struct assignment carried over cursor, span and saved position, but also the pointer to
    // the source's pages; it is cleared so that the two lists do not share a table.
    copy->pages = nullptr;
    if (list->count > 0) {
        if (!(copy->pages = HITnewPages(list->count))) {
            OSfree(copy);
            return nullptr;
        }
        for (int64_t i = 0; i < _pagesFor(list->count); i++) {
            int64_t hits = (i == _pagesFor(list->count) - 1) ? list->count - i * (int64_t)HIT_PAGE_HITS : (int64_t)HIT_PAGE_HITS;
            OSmemcpy(copy->pages[i], list->pages[i], (size_t)hits * sizeof(Hit));
        }
    } else {
        copy->count = 0;
    }
    return copy;
}

int32_t HITcount(HitList *list) { return list ? list->count : 0; }

// Words compare as unsigned, so a negative word sorts after the positive ones of its element.
// Sorted input to HITfind and _merge must follow this same order.
static bool _HITbelow(const Hit &h, uint32_t e, int32_t w)
{
    return h.element < e || (h.element == e && (uint32_t)h.word < (uint32_t)w);
}

int32_t HITfind(Hit **pages, int32_t count, uint32_t element, int32_t word)
{
    if (count <= 0 || !pages) return 0;
    // These two tests settle the ends and set up the loop's invariant: past them, hit 0 is below
    // the key and the last hit is not, so a single-hit list never reaches the loop.
    if (!_HITbelow(HITat(pages, 0), element, word)) return 0;
    if (_HITbelow(HITat(pages, count - 1), element, word)) return -2;
    // Invariant: hit lo is below the key, hit hi is not.
    int64_t lo = 0, hi = count - 1;
    while (hi - lo > 1) {
        int64_t mid = lo + (hi - lo) / 2;
        const Hit &h = HITat(pages, mid);
        if (h.element == element && h.word == word) {
            // the first of equal hits
            while (mid > 0 && HITat(pages, mid - 1).element == element && HITat(pages, mid - 1).word == word) mid--;
            return (int32_t)mid;
        }
        if (!_HITbelow(h, element, word)) hi = mid;
        else lo = mid;
    }
    return (int32_t)hi;
}

// Falls back to the element itself when there is no book or the book gives a smaller number, so
// the range e to the result is never empty.
static Eid _lastDescendant(Index *index, Eid e)
{
    if (EtBook *book = IDXbook(index)) {
        Eid last = ETlastDescendant(book, e);
        if (last >= e) return last;
    }
    return e;
}

// Word 0 sorts before the other words of an element, so the search lands on the first hit at or
// after the element. The result is 0, not -1, when later hits exist but start beyond the subtree.
int32_t HITcountInElement(HitList *list, uint32_t element)
{
    if (!list || list->count == 0) return -1;
    int32_t i = HITfind(list->pages, list->count, element, 0);
    if (i < 0) return -1;
    Eid last = _lastDescendant(list->index, element);
    int32_t n = 0;
    while (i < list->count && HITat(list->pages, i).element <= last) {
        n++;
        i++;
    }
    return n;
}

bool HITanyInElement(HitList *list, uint32_t element) { return HITcountInElement(list, element) > 0; }

// Clears the punctuation flags before sign-extending: 0x63 is length 3 with both flags set, and
// masking with 0xFF9F leaves 3.
static int32_t _length(const Hit &h) { return (int32_t)(int16_t)(h.lenFlags & HIT_LENGTH_MASK); }

static void _fill(const Hit &h, HitRange *r, bool seek)
{
    r->firstElement = r->lastElement = h.element;
    r->firstWord = h.word;
    r->lastWord = h.word + _length(h) - 1;
    // For an element hit (word 0) the stepping calls hand out the length field here, whereas a
    // seek reports 0.
    r->wordOrCount = h.word ? h.word : (seek ? 0 : h.lenFlags);
    r->flags = (int32_t)(int16_t)h.lenFlags >> 5;
}

int32_t HITseek(HitList *list, HitRange *range)
{
    if (!list || !range || list->count == 0 || !list->pages) return -1;
    int32_t i = HITfind(list->pages, list->count, range->firstElement, range->firstWord);
    // A key past the last hit lands on the last hit and still returns 0, so success does not mean
    // that the hit is at or after the requested position.
    if (i < 0) i = list->count - 1;
    list->cursor = i;
    _fill(HITat(list->pages, i), range, true);
    return 0;
}

// Steps before reading, so on a new list, whose cursor is 0, the first call gives hit 1; HITseek
// is the way to hit 0. At the end, cursor and range stay as they were.
int32_t HITnext(HitList *list, HitRange *range)
{
    if (!list || !range || list->count == 0 || list->cursor + 1 >= list->count) return -1;
    list->cursor++;
    _fill(HITat(list->pages, list->cursor), range, false);
    return 0;
}

int32_t HITprevious(HitList *list, HitRange *range)
{
    if (!list || !range || list->count == 0 || list->cursor <= 0 || list->cursor >= list->count) return -1;
    list->cursor--;
    _fill(HITat(list->pages, list->cursor), range, false);
    return 0;
}

static Eid _endElement(HitList *list, const Hit &h)
{
    if (h.word != 0) return h.element;
    // an element hit's length is its whole subtree size: no match flags to mask
    uint32_t len = h.lenFlags;
    // The size counts the element itself: element 10 with size 5 ends at 14. Size 0 means unknown,
    // and the book is asked instead.
    if (len > 0) return h.element + len - 1;
    return _lastDescendant(list->index, h.element);
}

// An element hit must end in a later element than e, and w plays no part. A word hit also counts
// when its last word is w itself: word 7 with length 3 ends at 9, so it passes for w = 9 and fails
// for w = 10.
static bool _endsAfter(HitList *list, const Hit &h, uint32_t e, int32_t w)
{
    if (h.word == 0) return _endElement(list, h) > e;
    return h.element > e || (h.element == e && h.word + _length(h) - 1 >= w);
}

bool HITendsAfter(HitList *list, const HitRange *position)
{
    if (!list || !position || list->cursor < 0 || list->cursor >= list->count) return false;
    return _endsAfter(list, HITat(list->pages, list->cursor), position->firstElement, position->firstWord);
}

// Unlike _fill, this sets lastElement to the end of the subtree and leaves wordOrCount to the
// caller.
static void _fillEnding(HitList *list, const Hit &h, HitRange *r)
{
    r->firstElement = h.element;
    r->lastElement = _endElement(list, h);
    r->firstWord = h.word;
    r->lastWord = h.word ? h.word + _length(h) - 1 : 0;
    r->flags = (int32_t)(int16_t)h.lenFlags >> 5;
}

int32_t HITnextEndingAfter(HitList *list, const HitRange *position, HitRange *out)
{
    if (!list || !position || !out || list->count == 0) return -1;
    int32_t saved = list->cursor;
    // Hits are sorted by where they start, and a nested element can end before its parent, so the
    // ends are not in order and each hit has to be tested in turn.
    for (int32_t i = list->cursor + 1; i < list->count; i++) {
        const Hit &h = HITat(list->pages, i);
        if (_endsAfter(list, h, position->firstElement, position->firstWord)) {
            list->cursor = i;
            _fillEnding(list, h, out);
            out->wordOrCount = h.word ? h.word : h.lenFlags;
            return 0;
        }
    }
    list->cursor = saved;
    return -1;
}

int32_t HITpreviousEndingAfter(HitList *list, const HitRange *position, HitRange *out)
{
    if (!list || !position || !out || list->count == 0) return -1;
    int32_t saved = list->cursor;
    for (int32_t i = list->cursor - 1; i >= 0 && i < list->count; i--) {
        const Hit &h = HITat(list->pages, i);
        if (_endsAfter(list, h, position->firstElement, position->firstWord)) {
            list->cursor = i;
            _fillEnding(list, h, out);
            out->wordOrCount = h.word ? h.word : h.lenFlags;
            return 0;
        }
    }
    list->cursor = saved;
    return -1;
}

int32_t HITfirstEndingAfter(HitList *list, HitRange *range)
{
    if (!list || !range || list->count == 0) return -1;
    uint32_t e = range->firstElement;
    int32_t w = range->firstWord;
    if (list->span == HIT_SPAN_UNKNOWN) {
        // Without a known span there is no bound on how far back a reaching hit may start, so the
        // scan resumes where the last call stopped if the element has not moved back, and
        // otherwise starts over at hit 0.
        list->cursor = (e >= list->savedElement) ? list->savedCursor : 0;
        // The saved cursor can lie past the end once HITremoveDuplicates has shortened the list.
        if (list->cursor < 0 || list->cursor >= list->count) list->cursor = 0;
    } else {
        HitRange seek = *range;
        // No element hit is longer than span, so earlier starts cannot reach e: with e = 100 and
        // span = 8, a hit at 92 ends at 99 at the latest. The subtraction stops at 0 to keep the
        // unsigned value from wrapping.
        seek.firstElement = e > (uint32_t)list->span ? e - (uint32_t)list->span : 0;
        seek.firstWord = 0;
        if (HITseek(list, &seek) < 0) return -1;
    }
    list->savedElement = e;
    const Hit &h = HITat(list->pages, list->cursor);
    int32_t rc = 0;
    if (_endsAfter(list, h, e, w)) {
        _fillEnding(list, h, range);
    } else {
        HitRange pos = *range;
        pos.firstElement = e;
        pos.firstWord = w;
        if (HITnextEndingAfter(list, &pos, range) < 0) {
            // On failure the cursor rests on the last hit, and that position is saved for the next
            // call too.
            list->cursor = list->count - 1;
            rc = -1;
        }
    }
    list->savedCursor = list->cursor;
    return rc;
}

// In an element hit these bits are part of the subtree size, which _endElement reads unmasked, so
// setting flags there changes where the hit ends.
void HITsetFlags(HitList *list, uint16_t flags)
{
    if (!list) return;
    for (int32_t i = 0; i < list->count; i++) HITat(list->pages, i).lenFlags |= flags;
}

void HITspanToWord(HitList *list)
{
    if (!list) return;
    for (int32_t i = 0; i < list->count; i++) {
        Hit &h = HITat(list->pages, i);
        // The size must be read before the next line overwrites it: size 12 becomes word 12 with
        // length 1. With a nonzero word, the hit is then treated as a word hit by the navigation
        // calls.
        h.word = (int32_t)(int16_t)h.lenFlags;
        h.lenFlags = 1;
    }
}

void HITremoveDuplicates(HitList *list)
{
    if (!list || list->count < 2) return;
    // w is the next slot to write and w - 1 the last hit kept. Only neighbours are compared, so
    // equal hits must be adjacent; hits at one position with different lengths or flags both stay.
    int32_t w = 1;
    for (int32_t i = 1; i < list->count; i++) {
        const Hit &p = HITat(list->pages, w - 1);
        const Hit &h = HITat(list->pages, i);
        if (h.element == p.element && h.word == p.word && h.lenFlags == p.lenFlags) continue;
        HITat(list->pages, w++) = h;
    }
    // Trimming needs the old count to find the surplus pages, so it comes before the count is
    // updated.
    HITtrimPages(list->pages, w, list->count);
    list->count = w;
    if (list->cursor >= w) list->cursor = w - 1;
}

// With one side empty, *out is that input's own table, so a caller must compare pointers before
// freeing both. Otherwise the inputs stay untouched and *out is a new table. On failure or with
// both sides empty, *out is null.
static int32_t _merge(Index *index, Hit **a, int32_t na, Hit **b, int32_t nb, Hit ***out, bool sum)
{
    *out = nullptr;
    if (na <= 0 && nb <= 0) return 0;
    if (nb <= 0) {
        *out = a;
        return na;
    }
    if (na <= 0) {
        *out = b;
        return nb;
    }
    Hit **pages = HITnewPages((int64_t)na + nb);
    if (!pages) {
        ERRreport(nullptr, IDX_ERR_NO_MEMORY, "merged index record");
        return -2;
    }
    int64_t i = 0, j = 0, n = 0;
    while (i < na || j < nb) {
        if (IDXprogressStep(index)) {
            HITfreePages(pages, (int64_t)na + nb);
            return -3;
        }
        const Hit *x = i < na ? &HITat(a, i) : nullptr;
        const Hit *y = j < nb ? &HITat(b, j) : nullptr;
        Hit &o = HITat(pages, n++);
        // Order here is by element alone. Each equal pair advances both sides and adds their
        // counts, 3 and 4 giving 7, while the length field comes from a.
        if (sum) {
            if (x && (!y || x->element < y->element)) { o = *x; i++; }
            else if (!x || y->element < x->element) { o = *y; j++; }
            else { o = *x; o.word = x->word + y->word; i++; j++; }
            continue;
        }
        // When neither hit is below the other they share element and word; a's hit is kept, with
        // its length and flags, and b's is dropped.
        if (x && (!y || _HITbelow(*x, y->element, y->word))) { o = *x; i++; }
        else if (!x || _HITbelow(*y, x->element, x->word)) { o = *y; j++; }
        else { o = *x; i++; j++; }
    }
    // The table was sized for no overlap. 3000 and 3000 hits with 2500 in common leave 3500, so
    // the second of the two pages is freed.
    HITtrimPages(pages, n, (int64_t)na + nb);
    *out = pages;
    return (int32_t)n;
}

int32_t HITunionPostings(Index *index, Hit **a, int32_t na, Hit **b, int32_t nb, Hit ***out)
{
    return _merge(index, a, na, b, nb, out, false);
}

int32_t HITsumPostings(Index *index, Hit **a, int32_t na, Hit **b, int32_t nb, Hit ***out)
{
    return _merge(index, a, na, b, nb, out, true);
}
