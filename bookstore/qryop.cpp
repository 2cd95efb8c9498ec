// Operators over sorted hit lists: union, difference, intersection, word
// distance, the word-window "and", containment and the counting intersection.
// Each is one forward walk; filters reuse the first operand's pages.
#include <algorithm>
#include <vector>

#include "bookstore/etnav.h"
#include "bookstore/qry.h"
#include "core/err.h"
#include "core/os.h"

static void _setEmpty(int32_t *flags, HitList *r)
{
    if (r && r->count > 0) *flags &= ~QRY_F_EMPTY;
    else *flags |= QRY_F_EMPTY;
}

static bool _QRYstep(Index *index, int32_t *flags)
{
    if (IDXprogressStep(index)) {
        *flags |= QRY_F_CANCELLED;
        return true;
    }
    return false;
}

// A list over pages holding count hits (count 0: the pages are freed, NULL).
static HitList *_listOf(Index *index, Hit **pages, int32_t count, int32_t *flags)
{
    if (count <= 0) {
        HITfreePages(pages, 0);
        *flags |= QRY_F_EMPTY;
        return nullptr;
    }
    HitList *l = HITnew(index);
    if (!l) {
        HITfreePages(pages, count);
        *flags |= QRY_F_NOMEM;
        return nullptr;
    }
    l->pages = pages;
    l->count = count;
    *flags &= ~QRY_F_EMPTY;
    return l;
}

// Keeps the first n hits of a list in place; an empty list is freed.
static HitList *_QRYkeep(HitList *a, int32_t n, int32_t *flags)
{
    HITtrimPages(a->pages, n, a->count);
    a->count = n;
    a->cursor = 0;
    if (n == 0) {
        HITfree(a);
        *flags |= QRY_F_EMPTY;
        return nullptr;
    }
    *flags &= ~QRY_F_EMPTY;
    return a;
}

static uint32_t _end(Index *index, const Hit &h)
{
    if (h.word > 0) return h.element + (uint32_t)h.word - 1;
    if (EtBook *book = IDXbook(index)) {
        Eid last = ETlastDescendant(book, h.element);
        if (last >= h.element) return last;
    }
    return h.element;
}

static bool _QRYbelow(const Hit &x, const Hit &y)
{
    return x.element < y.element || (x.element == y.element && (uint32_t)x.word < (uint32_t)y.word);
}

HitList *QRYunion(Index *index, int32_t *flags, HitList *a, HitList *b, bool freeOperands)
{
    if (!a || !b) {
        HitList *r = a ? a : b;
        _setEmpty(flags, r);
        return r;
    }
    Hit **out = nullptr;
    int32_t n = IDXmergePostings(index, a->pages, a->count, b->pages, b->count, &out);
    if (n < 0) {
        *flags |= n == -3 ? QRY_F_CANCELLED : QRY_F_NOMEM;
        if (freeOperands) {
            HITfree(a);
            HITfree(b);
        }
        return nullptr;
    }
    HitList *r = HITnew(index);
    if (!r) {
        if (out != a->pages && out != b->pages) HITfreePages(out, n);
        if (freeOperands) {
            HITfree(a);
            HITfree(b);
        }
        *flags |= QRY_F_NOMEM;
        return nullptr;
    }
    // The merge may hand back one operand's pages: give them to the result.
    if (out == a->pages) {
        a->pages = nullptr;
        a->count = 0;
    } else if (out == b->pages) {
        b->pages = nullptr;
        b->count = 0;
    }
    r->pages = out;
    r->count = n;
    r->anyElement = a->anyElement && b->anyElement;
    if (freeOperands) {
        HITfree(a);
        HITfree(b);
    }
    if (n == 0) {
        HITfree(r);
        *flags |= QRY_F_EMPTY;
        return nullptr;
    }
    *flags &= ~QRY_F_EMPTY;
    return r;
}

HitList *QRYminus(Index *index, int32_t *flags, HitList *a, HitList *b, bool freeOperands)
{
    if (!a) {
        if (freeOperands) HITfree(b);
        *flags |= QRY_F_EMPTY;
        return nullptr;
    }
    if (!b) return a;
    int32_t i = 0, j = 0, w = 0;
    while (i < a->count) {
        if (_QRYstep(index, flags)) {
            if (freeOperands) {
                HITfree(a);
                HITfree(b);
            }
            return nullptr;
        }
        const Hit h = HITat(a->pages, i);
        while (j < b->count && _QRYbelow(HITat(b->pages, j), h)) j++;
        bool drop = j < b->count && HITat(b->pages, j).element == h.element && HITat(b->pages, j).word == h.word;
        if (!drop) HITat(a->pages, w++) = h;
        i++;
    }
    if (freeOperands) HITfree(b);
    if (w == 0 && !freeOperands) {
        HITtrimPages(a->pages, 0, a->count);
        a->count = 0;
        *flags |= QRY_F_EMPTY;
        return nullptr;
    }
    return _QRYkeep(a, w, flags);
}

HitList *QRYintersect(Index *index, int32_t *flags, HitList *a, HitList *b, bool exact, bool freeOperands)
{
    if (!a || !b) {
        if (freeOperands) {
            HITfree(a);
            HITfree(b);
        }
        *flags |= QRY_F_EMPTY;
        return nullptr;
    }
    Hit **out = HITnewPages(a->count);
    if (!out) {
        *flags |= QRY_F_NOMEM;
        if (freeOperands) {
            HITfree(a);
            HITfree(b);
        }
        return nullptr;
    }
    int32_t i = 0, j = 0, n = 0;
    bool cancelled = false;
    while (i < a->count && j < b->count) {
        if ((cancelled = _QRYstep(index, flags))) break;
        const Hit &x = HITat(a->pages, i), &y = HITat(b->pages, j);
        if (x.element == y.element && (!exact || x.word == y.word)) {
            HITat(out, n++) = x;
            i++;
            j++;
        } else if (x.element < y.element || (x.element == y.element && (uint32_t)x.word < (uint32_t)y.word)) {
            i++;
        } else {
            j++;
        }
    }
    bool any = a->anyElement && b->anyElement;
    int32_t oldCount = a->count;
    if (freeOperands) {
        HITfree(a);
        HITfree(b);
    }
    if (cancelled) {
        HITfreePages(out, oldCount);
        return nullptr;
    }
    HITtrimPages(out, n, oldCount);
    HitList *r = _listOf(index, out, n, flags);
    if (r) r->anyElement = any;
    return r;
}

int32_t QRYcompareDistance(const Hit *a, const Hit *b, int32_t n, int32_t order, int32_t unit)
{
    if (a->word == b->word) return 3;
    if (order == QRY_AFTER) {
        int32_t r = QRYcompareDistance(b, a, n, QRY_BEFORE, unit);
        return r == 1 ? 2 : r == 2 ? 1 : 0;
    }
    if (order == QRY_OF) {
        int32_t r = QRYcompareDistance(a, b, n, QRY_BEFORE, unit);
        if (r == 2) {
            int32_t r2 = QRYcompareDistance(b, a, n, QRY_BEFORE, unit);
            return r2 == 2 ? 1 : r2 == 1 ? 2 : 0;
        }
        return r;
    }
    if (order == QRY_BEFORE || order == QRY_EXACT) {
        int32_t len = (int32_t)(int16_t)(a->lenFlags & HIT_LENGTH_MASK);
        int64_t d = (int64_t)b->word - ((int64_t)a->word + len - 1);
        if (d < 0) return 2;
        if (order == QRY_EXACT) return d == n ? 0 : d > n ? 1 : 2;
        return d > n ? 1 : 0;
    }
    return 0;
}

// The hits of a within n of a hit of b, written in order to out (which may be
// a's own pages); their count, or -1 when cancelled.
static int32_t _gallop(Hit **pages, int32_t count, int32_t at, int32_t w);

// The smallest and largest hit length of a list.
static void _lengthBounds(const HitList *l, int64_t *lo, int64_t *hi)
{
    int32_t mn = INT16_MAX, mx = INT16_MIN;
    for (int32_t p = 0; p * (int32_t)HIT_PAGE_HITS < l->count; p++) {
        const Hit *page = l->pages[p];
        int32_t k = l->count - p * (int32_t)HIT_PAGE_HITS;
        if (k > HIT_PAGE_HITS) k = HIT_PAGE_HITS;
        for (int32_t q = 0; q < k; q++) {
            int32_t len = (int16_t)(page[q].lenFlags & HIT_LENGTH_MASK);
            mn = len < mn ? len : mn;
            mx = len > mx ? len : mx;
        }
    }
    *lo = mn;
    *hi = mx;
}

// The first index from at whose word is not below t: a few steps, then
// galloping.
static int32_t _skipBelow(Hit **pages, int32_t count, int32_t at, int64_t t)
{
    for (int k = 0; k < 4; k++, at++)
        if (at >= count || HITat(pages, at).word >= t) return at;
    return _gallop(pages, count, at, (int32_t)t);
}

static int32_t _nearKeep(Index *index, int32_t *flags, const HitList *a, const HitList *b, int32_t n, int32_t order,
                         int32_t unit, Hit **out)
{
    int32_t i = 0, j = 0, w = 0;
    // Within n either way: once the walk steps past a hit, the run of hits
    // after it that end more than n words before the other list's hit (b's
    // before a's, a's before b's) is passed over in one jump; the walk would
    // pass them one by one, keeping nothing. The lengths bound where such a
    // run ends.
    bool skip = order == QRY_OF && n >= 0 && a->count > 64 && b->count > 64;
    int64_t loA = 0, hiA = 0, loB = 0, hiB = 0;
    if (skip) {
        _lengthBounds(a, &loA, &hiA);
        _lengthBounds(b, &loB, &hiB);
    }
    while (i < a->count && j < b->count) {
        if (_QRYstep(index, flags)) return -1;
        const Hit x = HITat(a->pages, i);
        int32_t r = QRYcompareDistance(&x, &HITat(b->pages, j), n, order, unit);
        if (r == 2) {
            j++;
            if (skip) {
                // b ends more than n before x: below x and before x's end
                int64_t t = (int64_t)x.word - n - hiB + 1;
                if (x.word < t) t = x.word;
                if (x.word + loA - 1 < t) t = x.word + loA - 1;
                j = _skipBelow(b->pages, b->count, j, t);
            }
            continue;
        }
        if (r == 0) {
            HITat(out, w++) = x;
        } else if (r == 3) {
            if (j + 1 < b->count && QRYcompareDistance(&x, &HITat(b->pages, j + 1), n, order, unit) == 0)
                HITat(out, w++) = x;
        }
        i++;
        if (skip && r == 1) {
            // a ends more than n before the hit of b and below it
            int64_t bw = HITat(b->pages, j).word, t = bw - n - hiA + 1;
            if (bw < t) t = bw;
            i = _skipBelow(a->pages, a->count, i, t);
        }
    }
    return w;
}

// First index from at on whose word is not below w (count when none), by
// doubling steps and then halving: lists sorted by word are searched in
// time of the logarithm of the distance skipped.
static int32_t _gallop(Hit **pages, int32_t count, int32_t at, int32_t w)
{
    if (at >= count || HITat(pages, at).word >= w) return at;
    int32_t lo = at, step = 1; // HITat(lo).word < w
    while (lo + step < count && HITat(pages, lo + step).word < w) {
        lo += step;
        step <<= 1;
    }
    int32_t hi = lo + step < count ? lo + step : count; // first candidate not below
    while (hi - lo > 1) {
        int32_t mid = lo + (hi - lo) / 2;
        if (HITat(pages, mid).word < w) lo = mid;
        else hi = mid;
    }
    return hi;
}

// The walk of _nearKeep for the exact distance of phrases, skipping instead of
// stepping. The walk moves b's cursor past hits that neither share a's word
// nor reach its target word; a hit of a is kept when the cursor stops on its
// target, or stops on its own word with the target next. Hits of a whose
// target lies before b's cursor are passed over in one jump, which needs
// a's hits to be of length 1 or 2. The count kept, or -1 when cancelled.
static int32_t _exactKeep(Index *index, int32_t *flags, const HitList *a, const HitList *b, int32_t n, Hit **out)
{
    int32_t i = 0, j = 0, w = 0;
    while (i < a->count && j < b->count) {
        if (_QRYstep(index, flags)) return -1;
        // a hit whose target (at most word + 1 + n) is below b's cursor stops
        // the cursor at once, off its target
        int64_t skipBelow = (int64_t)HITat(b->pages, j).word - n - 1;
        if (HITat(a->pages, i).word < skipBelow) {
            i = _gallop(a->pages, a->count, i, (int32_t)skipBelow);
            continue;
        }
        const Hit x = HITat(a->pages, i);
        int64_t target = (int64_t)x.word + ((x.lenFlags & HIT_LENGTH_MASK) - 1) + n;
        int32_t k = _gallop(b->pages, b->count, j, x.word);
        if (k < b->count && HITat(b->pages, k).word == x.word) {
            j = k;
            if (j + 1 < b->count && HITat(b->pages, j + 1).word == target) HITat(out, w++) = x;
        } else {
            j = target > INT32_MAX ? b->count : _gallop(b->pages, b->count, k, (int32_t)target);
            if (j < b->count && HITat(b->pages, j).word == target) HITat(out, w++) = x;
        }
        i++;
    }
    return w;
}

HitList *QRYnear(Index *index, int32_t *flags, HitList *a, HitList *b, int32_t n, int32_t order, int32_t unit,
                 bool freeOperands, bool negate)
{
    if (!b) return a;
    if (!a) {
        if (freeOperands) HITfree(b);
        *flags |= QRY_F_EMPTY;
        return nullptr;
    }
    HitList *orig = nullptr;
    if (negate && !(orig = HITcopy(a))) {
        *flags |= QRY_F_NOMEM;
        return nullptr;
    }
    int32_t w = _nearKeep(index, flags, a, b, n, order, unit, a->pages);
    if (w < 0) {
        HITfree(orig);
        if (freeOperands) {
            HITfree(a);
            HITfree(b);
        }
        return nullptr;
    }
    if (freeOperands) HITfree(b);
    HitList *kept = _QRYkeep(a, w, flags);
    if (!negate) return kept;
    int32_t f = 0;
    HitList *r = QRYminus(index, &f, orig, kept, true);
    *flags &= ~QRY_F_EMPTY;
    *flags |= f & (QRY_F_EMPTY | QRY_F_CANCELLED);
    return r;
}

HitList *QRYfollowing(Index *index, int32_t *flags, HitList *a, HitList *b, int32_t n)
{
    if (!b) return a;
    if (!a || n < 1) return QRYnear(index, flags, a, b, n, QRY_EXACT, 0, true, false);
    int32_t w = _exactKeep(index, flags, a, b, n, a->pages);
    HITfree(b);
    if (w < 0) {
        HITfree(a);
        return nullptr;
    }
    return _QRYkeep(a, w, flags);
}

HitList *QRYand(Index *index, int32_t *flags, HitList *a, HitList *b, bool negate, bool freeOperands)
{
    int32_t win = index ? (int32_t)index->window : (int32_t)IDX_DEFAULT_WINDOW;
    if (negate) {
        if (!b) return a;
        if (!a) {
            if (freeOperands) HITfree(b);
            *flags |= QRY_F_EMPTY;
            return nullptr;
        }
        HitList *c = HITcopy(a);
        if (!c) {
            *flags |= QRY_F_NOMEM;
            return nullptr;
        }
        int32_t f = 0;
        HitList *nearB = QRYnear(index, &f, c, b, win, QRY_OF, 0, freeOperands, false);
        if (f & (QRY_F_CANCELLED | QRY_F_NOMEM)) {
            // without the hits near b, a would be kept whole
            *flags |= f & (QRY_F_CANCELLED | QRY_F_NOMEM);
            if (freeOperands) HITfree(a);
            return nullptr;
        }
        HitList *r = QRYminus(index, flags, a, nearB, true);
        return r;
    }
    if (a && b) {
        // each side's hits near the other, read from the operands into new pages
        Hit **p1 = HITnewPages(a->count), **p2 = p1 ? HITnewPages(b->count) : nullptr;
        if (!p1 || !p2) {
            HITfreePages(p1, a->count);
            if (freeOperands) {
                HITfree(a);
                HITfree(b);
            }
            *flags |= QRY_F_NOMEM;
            return nullptr;
        }
        int32_t f1 = 0, f2 = 0;
        int32_t w1 = _nearKeep(index, &f1, a, b, win, QRY_OF, 0, p1);
        int32_t w2 = w1 < 0 ? -1 : _nearKeep(index, &f2, b, a, win, QRY_OF, 0, p2);
        int32_t na = a->count, nb = b->count;
        const HitList ma = *a, mb = *b;
        if (freeOperands) {
            HITfree(a);
            HITfree(b);
        }
        if (w1 < 0 || w2 < 0) {
            HITfreePages(p1, na);
            HITfreePages(p2, nb);
            *flags |= QRY_F_CANCELLED;
            return nullptr;
        }
        HITtrimPages(p1, w1, na);
        HITtrimPages(p2, w2, nb);
        int32_t g = 0;
        HitList *n1 = _listOf(index, p1, w1, &g), *n2 = _listOf(index, p2, w2, &g);
        // the results keep their operand's list fields, as a filtered copy would
        auto adopt = [](HitList *l, const HitList &m) {
            if (!l) return;
            Hit **pages = l->pages;
            int32_t count = l->count;
            *l = m;
            l->pages = pages;
            l->count = count;
            l->cursor = 0;
        };
        adopt(n1, ma);
        adopt(n2, mb);
        if (g & QRY_F_NOMEM) {
            HITfree(n1);
            HITfree(n2);
            *flags |= QRY_F_NOMEM;
            return nullptr;
        }
        if (!n1 && !n2) {
            *flags |= QRY_F_EMPTY;
            return nullptr;
        }
        return QRYunion(index, flags, n1, n2, true);
    }
    bool missing = *flags & QRY_F_MISSING;
    *flags &= QRY_F_MISSING;
    if (missing && (a || b)) return a ? a : b;
    if (freeOperands) {
        HITfree(a);
        HITfree(b);
    }
    *flags |= QRY_F_EMPTY;
    return nullptr;
}

HitList *QRYinside(Index *index, int32_t *flags, HitList *inner, HitList *outer, bool negate, bool freeOperands)
{
    if (!inner || !outer) {
        if (negate && inner) {
            if (freeOperands) HITfree(outer);
            return inner;
        }
        if (freeOperands) {
            HITfree(inner);
            HITfree(outer);
        }
        *flags |= QRY_F_EMPTY;
        return nullptr;
    }
    // Element hits may nest: an outer hit's range can hold later outer hits,
    // so the walk keeps the furthest end seen so far.
    int32_t i = 0, j = 0, w = 0;
    uint32_t reach = 0;
    bool haveReach = false;
    while (i < inner->count) {
        if (_QRYstep(index, flags)) {
            if (freeOperands) {
                HITfree(inner);
                HITfree(outer);
            }
            return nullptr;
        }
        const Hit x = HITat(inner->pages, i);
        while (j < outer->count && HITat(outer->pages, j).element <= x.element) {
            uint32_t e = _end(index, HITat(outer->pages, j));
            if (!haveReach || e > reach) reach = e;
            haveReach = true;
            j++;
        }
        bool in = haveReach && x.element <= reach;
        if (in != negate) HITat(inner->pages, w++) = x;
        i++;
    }
    if (freeOperands) HITfree(outer);
    return _QRYkeep(inner, w, flags);
}

HitList *QRYcontaining(Index *index, int32_t *flags, HitList *inner, HitList *outer, bool negate,
                       bool freeOperands)
{
    if (!inner || !outer) {
        if (negate && outer) {
            if (freeOperands) HITfree(inner);
            return outer;
        }
        if (freeOperands) {
            HITfree(inner);
            HITfree(outer);
        }
        *flags |= QRY_F_EMPTY;
        return nullptr;
    }
    int32_t j = 0, w = 0;
    // The largest stored subtree size bounds how far before an inner hit an
    // outer hit holding it can start: with few inner hits the walk jumps.
    // (a span set during evaluation is such a bound; a zero size means unbounded)
    uint32_t span = outer->span > 0 && outer->span != HIT_SPAN_UNKNOWN ? (uint32_t)outer->span : 0;
    bool bounded = !negate;
    for (int32_t i = 0; bounded && !span && i < outer->count; i++) {
        int32_t size = HITat(outer->pages, i).word;
        if (size <= 0) bounded = false;
        else if ((uint32_t)size > span) span = (uint32_t)size;
    }
    for (int32_t i = 0; i < outer->count; i++) {
        if (bounded) {
            if (j >= inner->count) break;
            uint32_t target = HITat(inner->pages, j).element;
            uint32_t from = target > span ? target - span + 1 : 0;
            if (HITat(outer->pages, i).element < from) {
                int32_t k = HITfind(outer->pages, outer->count, from, 0);
                if (k < 0) break;
                if (k > i) i = k;
            }
        }
        if (_QRYstep(index, flags)) {
            if (freeOperands) {
                HITfree(inner);
                HITfree(outer);
            }
            return nullptr;
        }
        const Hit x = HITat(outer->pages, i);
        uint32_t end = _end(index, x);
        // first inner hit at or after the outer element (outer hits are sorted,
        // nested ones start later, so the cursor never moves back)
        while (j < inner->count && HITat(inner->pages, j).element < x.element) j++;
        bool holds = j < inner->count && HITat(inner->pages, j).element <= end;
        if (holds != negate) HITat(outer->pages, w++) = x;
    }
    if (freeOperands) HITfree(inner);
    return _QRYkeep(outer, w, flags);
}

HitList *QRYdirectly(Index *index, int32_t *flags, HitList *a, HitList *b, bool directlyIn, bool negate)
{
    if (!a || !b) {
        HITfree(b);
        if (negate && a) return a;
        HITfree(a);
        *flags |= QRY_F_EMPTY;
        return nullptr;
    }
    EtBook *book = IDXbook(index);
    int32_t w = 0;
    if (directlyIn) {
        // each child's parent is looked up in B, so children out of parent order are not missed
        for (int32_t i = 0; i < a->count; i++) {
            if (_QRYstep(index, flags)) {
                HITfree(a);
                HITfree(b);
                return nullptr;
            }
            const Hit x = HITat(a->pages, i);
            Eid p = book ? ETparent(book, x.element) : 0;
            int32_t k = p ? HITfind(b->pages, b->count, p, 0) : -2;
            bool match = k >= 0 && HITat(b->pages, k).element == p;
            if (match != negate) HITat(a->pages, w++) = x;
        }
    } else {
        std::vector<uint32_t> parents;
        parents.reserve((size_t)b->count);
        for (int32_t j = 0; j < b->count; j++) parents.push_back(book ? ETparent(book, HITat(b->pages, j).element) : 0);
        std::sort(parents.begin(), parents.end());
        for (int32_t i = 0; i < a->count; i++) {
            if (_QRYstep(index, flags)) {
                HITfree(a);
                HITfree(b);
                return nullptr;
            }
            const Hit x = HITat(a->pages, i);
            bool match = std::binary_search(parents.begin(), parents.end(), x.element);
            if (match != negate) HITat(a->pages, w++) = x;
        }
    }
    HITfree(b);
    return _QRYkeep(a, w, flags);
}

HitList *QRYcountAnd(Index *index, int32_t *flags, HitList *a, HitList *b, int32_t rule)
{
    if (!a || !b) {
        HITfree(a);
        HITfree(b);
        *flags |= QRY_F_EMPTY;
        return nullptr;
    }
    Hit **out = HITnewPages((int64_t)a->count + b->count);
    if (!out) {
        HITfree(a);
        HITfree(b);
        *flags |= QRY_F_NOMEM;
        return nullptr;
    }
    int32_t i = 0, j = 0, n = 0;
    while (i < a->count && j < b->count) {
        const Hit &x = HITat(a->pages, i), &y = HITat(b->pages, j);
        if (x.element < y.element) i++;
        else if (y.element < x.element) j++;
        else {
            int32_t v, xw = x.word, yw = y.word;
            switch (rule) {
            case 0:
                if (xw && yw) v = std::min(xw, yw);
                else {
                    v = std::max(xw, yw);
                    *flags |= QRY_F_MISSING;
                }
                break;
            case 1: v = std::max(xw, yw); break;
            case 2: v = x.word + y.word; break;
            case 3: v = x.word; break;
            default: v = y.word; break;
            }
            HITat(out, n++) = Hit{x.element, v, 0};
            i++;
            j++;
        }
    }
    int64_t total = (int64_t)a->count + b->count;
    HITfree(a);
    HITfree(b);
    HITtrimPages(out, n, total);
    return _listOf(index, out, n, flags);
}
