// The query evaluator: QRYrun parses a text and evaluates its tree node by
// node against an index (or the sub-indexes of a virtual document); QRYmerge
// combines two results; QRYnewFromElements makes one from element numbers.
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <string>
#include <vector>

#include "bookstore/etnav.h"
#include "bookstore/qry.h"
#include "bookstore/vdoc.h"
#include "core/attr.h"
#include "core/char.h"
#include "core/os.h"
#include "core/str.h"
#include "core/wild.h"

// Evaluates parsed queries from the leaves up. QRYrun parses the text, QRYevalNode recurses
// through the tree, and the element, attribute, term and phrase helpers turn index postings into
// hit lists, which calls such as QRYand and QRYunion use up and combine. The outcome travels
// beside the list in flag bits: QRY_F_EMPTY means no hits, while QRY_F_MISSING means a term had a
// record without data. During evaluation element hits carry their subtree size in word, and
// _finish moves it to lenFlags before QRYrun returns. With freqsMode set, lists are joined by
// QRYcountAnd and not by word position.
static bool _hasWild(const char *t) { return WILDfindMeta(t) != nullptr; }

// Turns the count returned by an index read into a list or into flags: -3 is cancelled, -2 is out
// of memory, and other values below 1 mean no hits. The list takes over pages, which are freed
// here if no list can be made, so the caller must not free them after a positive count.
static HitList *_fromCount(Index *index, Hit **pages, int32_t n, int32_t *flags)
{
    if (n == -3) *flags |= QRY_F_CANCELLED;
    else if (n == -2) *flags |= QRY_F_NOMEM;
    else if (n <= 0) *flags |= QRY_F_EMPTY;
    if (n <= 0) return nullptr;
    HitList *l = HITnew(index);
    if (!l) {
        HITfreePages(pages, n);
        *flags |= QRY_F_NOMEM;
        return nullptr;
    }
    l->pages = pages;
    l->count = n;
    *flags &= ~QRY_F_EMPTY;
    return l;
}

// Text with a wildcard goes to the pattern search, other text to the direct lookup, where variants
// is passed on inverted.
static HitList *_postings(Index *index, int32_t kind, const char *text, bool variants, int32_t *flags)
{
    Hit **pages = nullptr;
    int32_t n = _hasWild(text) ? IDXwildcardPostings(index, kind, text, &pages)
                               : IDXlookup(index, kind, text, &pages, !variants);
    return _fromCount(index, pages, n, flags);
}

// Accepts one leading minus, at most one point and at least one digit, so "-.5" passes while "-",
// "1.2.3", "+5" and "1e5" do not. _evalAttribute uses it to choose between comparing by number and
// by text.
bool QRYisNumber(const char *t)
{
    if (!t || !*t) return false;
    if (*t == '-') t++;
    int dots = 0, digits = 0;
    for (; *t; t++) {
        if (*t == '.') {
            if (++dots > 1) return false;
        } else if (*t >= '0' && *t <= '9') digits++;
        else return false;
    }
    return digits > 0;
}

// Element hits use word for the subtree size, so what the attribute postings left there must be
// cleared. A 0 stands for a size that is not known.
static void _zeroWords(HitList *l)
{
    if (!l) return;
    for (int32_t i = 0; i < l->count; i++) HITat(l->pages, i).word = 0;
}

// Applies one attribute test to the element list e and owns e from here on: each way out frees it
// or returns it. First d, the elements whose attribute passes, is built from the "name=value"
// records; then e and d are merged by element number. Both lists must be in ascending element
// order for that.
static HitList *_evalAttribute(Index *index, HitList *e, QryNode *t, int32_t *flags)
{
    const char *name = t->name;
    const char *value = (t->value && t->value->type == QRY_PHRASE && t->value->count > 0 && t->value->word[0])
                            ? t->value->word[0] : "";
    char text[600];
    HitList *d = nullptr;
    if (t->op == QRY_ATTR_EQ || t->op == QRY_ATTR_NULL) {
        HitList *val = nullptr, *every = nullptr;
        if (t->op == QRY_ATTR_EQ) {
            int32_t f = 0;
            snprintf(text, sizeof text, "%s=%s", name, value);
            // A text longer than 255 characters is not looked up, so such a value finds nothing.
            if (strlen(text) <= 255) val = _postings(index, IDX_KIND_ATTR, text, false, &f);
            // Nothing under the value as written: try once more with the value in capitals. The
            // name before the equals sign is left alone, so type=note is tried again as type=NOTE.
            if (!val && !(f & (QRY_F_CANCELLED | QRY_F_NOMEM))) {
                f = 0;
                for (char *p = text + strlen(name) + 1; *p; p++) *p = (char)CHARupper[(unsigned char)*p];
                if (strlen(text) <= 255) val = _postings(index, IDX_KIND_ATTR, text, false, &f);
            }
            if (f & (QRY_F_CANCELLED | QRY_F_NOMEM)) {
                *flags |= f;
                HITfree(e);
                return nullptr;
            }
        }
        // A negated equality selects only among elements that have the attribute at all, and the
        // null test needs the same set. The pattern name=* collects it.
        if (t->negate || t->op == QRY_ATTR_NULL) {
            int32_t f = 0;
            snprintf(text, sizeof text, "%s=*", name);
            every = _postings(index, IDX_KIND_ATTR, text, false, &f);
            if (f & (QRY_F_CANCELLED | QRY_F_NOMEM)) {
                *flags |= f;
                HITfree(val);
                HITfree(e);
                return nullptr;
            }
        }
        if (t->op == QRY_ATTR_NULL) {
            d = every;
        } else if (t->negate) {
            int32_t f = 0;
            // Leaves the elements that have the attribute with some other value. Both lists are
            // given up to the call, so neither is freed afterwards.
            d = QRYminus(index, &f, every, val, true);
            if (f & (QRY_F_CANCELLED | QRY_F_NOMEM)) {
                *flags |= f & (QRY_F_CANCELLED | QRY_F_NOMEM);
                HITfree(d);
                HITfree(e);
                return nullptr;
            }
        } else {
            d = val;
        }
        _zeroWords(d);
        if (t->op == QRY_ATTR_NULL && !t->negate) {
            if (!e) {
                HITfree(d);
                *flags |= QRY_F_EMPTY;
                return nullptr;
            }
            // element hits carry subtree sizes; compare by element only
            HitList *r = e;
            // One pass removes from r the elements found in d. Hits that stay are moved down
            // within r, where w never passes i: with 3, 5, 9 in r and 5 in d, the elements 3 and 9
            // remain.
            int32_t i = 0, j = 0, w = 0;
            while (d && i < r->count) {
                const Hit h = HITat(r->pages, i++);
                while (j < d->count && HITat(d->pages, j).element < h.element) j++;
                if (j < d->count && HITat(d->pages, j).element == h.element) continue;
                HITat(r->pages, w++) = h;
            }
            if (d) {
                // The trim needs the old count as well as the new one, so it comes before count is
                // changed.
                HITtrimPages(r->pages, w, r->count);
                r->count = w;
            }
            HITfree(d);
            if (r->count == 0) {
                HITfree(r);
                *flags |= QRY_F_EMPTY;
                return nullptr;
            }
            *flags &= ~QRY_F_EMPTY;
            return r;
        }
    } else {
        // A q of 0 selects the text comparison below, so that is used for a value that is no
        // number and for the value 0 alike.
        double q = QRYisNumber(value) ? atof(value) : 0;
        snprintf(text, sizeof text, "%s=", name);
        size_t plen = strlen(text);
        // Positions the vocabulary walk below at the entries of this attribute name; a negative
        // answer ends the test with no hits.
        if (plen > 255 || IDXseekVocab(index, IDX_KIND_ATTR, text) < 0) {
            HITfree(e);
            *flags |= QRY_F_EMPTY;
            return nullptr;
        }
        // IDXnextVocab is handed no position by the caller, so the wanted entries are copied out
        // before _postings uses the same index.
        std::vector<std::string> taken;
        char entry[IDX_VOCAB_TEXT_MAX + 1];
        // The walk counts on the entries of one attribute name standing together: the first entry
        // with another prefix ends it.
        while (IDXnextVocab(index, entry, nullptr) && strncmp(entry, text, plen) == 0) {
            const char *v = entry + plen;
            int c;
            // The two comparisons order values differently: by number 9 is less than 10, but as
            // text "9" comes after "10".
            if (q != 0) {
                double x = atof(v);
                c = x < q ? -1 : x > q ? 1 : 0;
            } else {
                c = STRmapCompare(CHARlower, v, value);
            }
            bool take = (t->op == QRY_ATTR_LT && c < 0) || (t->op == QRY_ATTR_GT && c > 0) ||
                        (t->op == QRY_ATTR_LE && c <= 0) || (t->op == QRY_ATTR_GE && c >= 0);
            if (take) taken.push_back(entry);
        }
        int32_t failed = 0;
        // Joins the hits of the chosen values one list at a time, starting from a null d. The
        // first cancel or memory failure stops the loop, and d is then thrown away below.
        for (size_t k = 0; k < taken.size() && !failed; k++) {
            int32_t f = 0;
            HitList *l = _postings(index, IDX_KIND_ATTR, taken[k].c_str(), false, &f);
            if (!(f & (QRY_F_CANCELLED | QRY_F_NOMEM))) d = QRYunion(index, &f, d, l, true);
            failed = f & (QRY_F_CANCELLED | QRY_F_NOMEM);
        }
        if (failed) {
            // a value left out would give fewer elements as if it were not there
            HITfree(d);
            HITfree(e);
            *flags |= failed;
            return nullptr;
        }
        if (!d) {
            HITfree(e);
            *flags |= QRY_F_EMPTY;
            return nullptr;
        }
        _zeroWords(d);
    }
    if (!d) {
        if (e) HITfree(e);
        *flags |= QRY_F_EMPTY;
        return nullptr;
    }
    // Without a limit on the element name, d is the answer itself. Its words are 0, so these hits
    // go on without a subtree size.
    if (!e || e->anyElement) {
        HITfree(e);
        *flags &= ~QRY_F_EMPTY;
        return d;
    }
    // d's words are 0, e's carry subtree sizes: intersect by element, keep e's hits
    HitList *r = e;
    int32_t i = 0, j = 0, w = 0;
    // Ascending merge: with 2, 4, 7 in e and 4, 7, 9 in d it keeps 4 and 7. When the numbers
    // differ, only the list with the smaller one moves on.
    while (i < r->count && j < d->count) {
        const Hit h = HITat(r->pages, i);
        uint32_t de = HITat(d->pages, j).element;
        if (h.element == de) {
            HITat(r->pages, w++) = h;
            i++;
            j++;
        } else if (h.element < de) i++;
        else j++;
    }
    HITfree(d);
    HITtrimPages(r->pages, w, r->count);
    r->count = w;
    if (w == 0) {
        HITfree(r);
        *flags |= QRY_F_EMPTY;
        return nullptr;
    }
    *flags &= ~QRY_F_EMPTY;
    return r;
}

// Reads the hits of an element name and narrows them by the tests hanging on the node. Tests
// joined in a tree are handled by calling itself for each branch; a single test goes to
// _evalAttribute, which takes over the list.
static HitList *_evalElement(Index *index, QryNode *n, int32_t *flags)
{
    bool any = strcmp(n->name, "*") == 0;
    QryNode *t = n->tests;
    HitList *e = nullptr;
    // For * with a test on a value, the list of all elements is not read: the attribute postings
    // alone give the answer, and an empty list marked anyElement stands in. The null test still
    // needs the full list, because it looks for elements that are absent from those postings.
    if (!any || !t || t->op == QRY_ATTR_NULL) {
        int32_t f = 0;
        bool wild = any || _hasWild(n->name);
        e = any ? _postings(index, IDX_KIND_ELEMENT, "*", false, &f) : _postings(index, IDX_KIND_ELEMENT, n->name, false, &f);
        if (!e) {
            *flags |= f;
            return nullptr;
        }
        // one record: its largest subtree size bounds the containment walks
        if (!wild && index->lastMaxWord > 0) e->span = index->lastMaxWord;
    } else {
        if (!(e = HITnew(index))) {
            *flags |= QRY_F_NOMEM;
            return nullptr;
        }
        e->anyElement = 1;
    }
    if (any) e->anyElement = 1;
    if (!t) {
        *flags &= ~QRY_F_EMPTY;
        return e;
    }
    if (t->type == QRY_BINARY) { // left by normalisation only for tests joined by or
        HitList *c = HITcopy(e);
        // Each branch gets a shallow copy of the node that differs only in tests. It is evaluated
        // as the same element name with its own part of the tests, and the parsed node stays
        // unchanged.
        QryNode l = *n, r = *n;
        l.tests = t->left;
        r.tests = t->right;
        HITfree(e);
        HITfree(c);
        int32_t f1 = 0, f2 = 0;
        HitList *a = _evalElement(index, &l, &f1), *b = _evalElement(index, &r, &f2);
        *flags |= (f1 | f2) & (QRY_F_NOMEM | QRY_F_CANCELLED);
        return t->op == QRY_OR ? QRYunion(index, flags, a, b, true) : QRYintersect(index, flags, a, b, false, true);
    }
    if (e->count == 0 && !e->anyElement) {
        HITfree(e);
        *flags |= QRY_F_EMPTY;
        return nullptr;
    }
    if (e->count == 0) {
        HITfree(e);
        e = HITnew(index);
        if (e) e->anyElement = 1;
    }
    return _evalAttribute(index, e, t, flags);
}

// Evaluates one phrase entry: the word w, the mark pb before it and the mark pa after it, each of
// which may be null. The word is read first because its count decides whether the punctuation
// lists are needed. A null result with QRY_F_MISSING but without QRY_F_EMPTY means that the entry
// sets no limit, and _evalPhrase relies on this to pass over it.
static HitList *_evalTerm(Index *index, QryNode *p, int32_t i, int32_t *flags)
{
    const char *w = p->word[i], *pb = p->before[i], *pa = p->after[i];
    int32_t n = 0;
    Hit **pages = nullptr;
    bool counting = index->freqsMode != 0;
    if (w) n = _hasWild(w) ? IDXwildcardPostings(index, IDX_KIND_WORD, w, &pages) : IDXlookup(index, IDX_KIND_WORD, w, &pages, false);
    HitList *B = nullptr, *A = nullptr;
    // Frees what is still held on an early return. B, A and n must be cleared as soon as another
    // call has taken over what they refer to, or it would be freed twice.
    auto cleanup = [&]() {
        HITfree(B);
        HITfree(A);
        if (n > 0) HITfreePages(pages, n);
    };
    // Punctuation is read for an entry without a word, for a word whose record has no data (n is
    // 0), and for a found word outside counting mode. A failed word lookup skips it.
    if (!w || n == 0 || (n >= 0 && !counting)) {
        Hit **pp = nullptr;
        if (pb) {
            int32_t c = IDXlookup(index, IDX_KIND_PUNCT_BEFORE, pb, &pp, true);
            if (c > 0) B = _fromCount(index, pp, c, flags);
            else if (c == -1 && w) {
                cleanup();
                *flags |= QRY_F_EMPTY;
                return nullptr;
            }
        }
        if (pa) {
            int32_t c = IDXlookup(index, IDX_KIND_PUNCT_AFTER, pa, &pp, true);
            if (c > 0) A = _fromCount(index, pp, c, flags);
            else if (c == -1) {
                cleanup();
                *flags |= QRY_F_EMPTY;
                return nullptr;
            }
        }
        // A mark standing alone may be recorded on either side of a word, so pb is looked up a
        // second time as a following mark. Hits found this way replace the list made from pa, and
        // the union below joins both sides.
        if (!w && pb) {
            int32_t c = IDXlookup(index, IDX_KIND_PUNCT_AFTER, pb, &pp, true);
            if (c > 0) {
                HITfree(A);
                A = _fromCount(index, pp, c, flags);
            }
        }
    }
    HitList *r = nullptr;
    uint16_t fv = 0;
    if (!w) {
        if (B && A) {
            r = QRYunion(index, flags, B, A, true);
            fv = HIT_F_PUNCT_BEFORE | HIT_F_PUNCT_AFTER;
        } else if (B) {
            r = B;
            fv = HIT_F_PUNCT_BEFORE;
        } else if (A) {
            r = A;
            fv = HIT_F_PUNCT_AFTER;
        } else {
            *flags |= QRY_F_EMPTY;
            return nullptr;
        }
        B = A = nullptr;
    } else if (n < 0) {
        cleanup();
        *flags |= n == -3 ? QRY_F_CANCELLED : n == -2 ? QRY_F_NOMEM : QRY_F_EMPTY;
        return nullptr;
    } else if (n > 0) {
        HitList *wl = _fromCount(index, pages, n, flags);
        // The pages now belong to wl or were already freed by _fromCount, so cleanup must not see
        // them again.
        n = 0;
        if (!wl) {
            cleanup();
            return nullptr;
        }
        if (counting) {
            // In counting mode a list whose word fields are all 0 is reported in the same way as a
            // record without data.
            bool allZero = true;
            for (int32_t k = 0; k < wl->count && allZero; k++) allZero = HITat(wl->pages, k).word == 0;
            if (allZero) *flags |= QRY_F_MISSING;
        }
        if (B && A) {
            HitList *ba = QRYintersect(index, flags, B, A, true, true);
            r = QRYintersect(index, flags, wl, ba, true, true);
            fv = HIT_F_PUNCT_BEFORE | HIT_F_PUNCT_AFTER;
        } else if (B) {
            r = QRYintersect(index, flags, wl, B, true, true);
            fv = HIT_F_PUNCT_BEFORE;
        } else if (A) {
            r = QRYintersect(index, flags, wl, A, true, true);
            fv = HIT_F_PUNCT_AFTER;
        } else {
            r = wl;
        }
        B = A = nullptr;
    } else {
        *flags |= QRY_F_MISSING;
        if (B && A) {
            r = QRYintersect(index, flags, B, A, true, true);
            fv = HIT_F_PUNCT_BEFORE | HIT_F_PUNCT_AFTER;
        } else if (B) {
            r = B;
            fv = HIT_F_PUNCT_BEFORE;
        } else if (A) {
            r = A;
            fv = HIT_F_PUNCT_AFTER;
        }
        B = A = nullptr;
        // No marks to go by either: the caller gets null and QRY_F_MISSING from this branch.
        if (!r) return nullptr;
    }
    if (r && fv) HITsetFlags(r, fv);
    if (r) *flags &= ~QRY_F_EMPTY;
    return r;
}

// A phrase entry that is one word with no wildcard or punctuation.
static bool _plainWord(const QryNode *p, int32_t i)
{
    return p->word[i] && !p->before[i] && !p->after[i] && !_hasWild(p->word[i]);
}

// The hits of the plain word at entry i of a phrase that can follow (before 0,
// after n) or lead to (before n, after 0) a hit of near, when its record is
// so much longer than near that searching it beats decoding it: a list (NULL
// with *none when no hit can), or NULL to read the word whole.
static HitList *_phraseNear(Index *index, QryNode *p, int32_t i, HitList *near, int64_t bytes, int32_t before,
                            int32_t after, bool *none, int32_t *flags)
{
    *none = false;
    // The search pays only for long records. With 100 hits in near, the record needs at least 9606
    // bytes, since 9606 / 6 = 1601 is the first result above 16 * 100. The product is taken in 64
    // bits so that a large count cannot overflow it.
    if (index->freqsMode || !near || near->count <= 0 || bytes / 6 <= 16 * (int64_t)near->count) return nullptr;
    Hit **pages = nullptr;
    int32_t got = IDXreadPostingsNear(index, p->word[i], near->pages, near->count, before, after, after > 0, &pages);
    // A negative answer is not passed on as an error: null with none still false makes the caller
    // read the word whole.
    if (got < 0) return nullptr;
    *none = got == 0;
    return got > 0 ? _fromCount(index, pages, got, flags) : nullptr;
}

// Builds the phrase around one anchor, entry r, the first that yields hits. Later entries are
// tested against L at the distance l - r, so L keeps the anchor's word positions until the end,
// where they are moved back to the start of the phrase. Entries that are a bare * or have no data
// are passed over but still count in the distances: in "a * b" the b must lie 2 words after a.
static HitList *_evalPhrase(Index *index, QryNode *p, int32_t *flags)
{
    int32_t c = p->count;
    uint16_t f = (p->before[0] ? HIT_F_PUNCT_BEFORE : 0) | (p->after[c - 1] ? HIT_F_PUNCT_AFTER : 0);
    auto placeholder = [&](int i) { return p->word[i] && strcmp(p->word[i], "*") == 0 && !p->before[i] && !p->after[i]; };
    HitList *L = nullptr, *next = nullptr; // next: the hits of entry r + 1, read first
    int32_t r = -1, nextFlags = 0;
    for (int32_t i = 0; i < c && !L; i++) {
        if (placeholder(i)) continue;
        int32_t ef = 0;
        if (!index->freqsMode && i + 1 < c && _plainWord(p, i) && _plainWord(p, i + 1)) {
            // a word far more frequent than the next one: the next one's hits
            // first, then of this word only those just before them
            int64_t mine = IDXpostingBytes(index, IDX_KIND_WORD, p->word[i]);
            int64_t theirs = mine > 0 ? IDXpostingBytes(index, IDX_KIND_WORD, p->word[i + 1]) : 0;
            // Record sizes alone decide the order, before any list is read. With 100 bytes for the
            // next word this one needs at least 1616, as 1616 / 16 = 101.
            if (theirs > 0 && mine / 16 > theirs) {
                next = _evalTerm(index, p, i + 1, &nextFlags);
                bool none = false;
                HitList *l = next ? _phraseNear(index, p, i, next, mine, 1, 0, &none, &ef) : nullptr;
                if (none) {
                    HITfree(next);
                    *flags |= QRY_F_EMPTY;
                    return nullptr;
                }
                if (l) {
                    L = l;
                    r = i;
                    break;
                }
                // The near search gave no list, so the one read ahead is dropped with its flags.
                // Entry i is then read whole, and entry i + 1 gets its turn in the later loop.
                HITfree(next);
                next = nullptr;
                ef = nextFlags = 0;
            }
        }
        HitList *l = _evalTerm(index, p, i, &ef);
        *flags |= ef & (QRY_F_MISSING | QRY_F_NOMEM | QRY_F_CANCELLED);
        // Missing data alone lets the loop try the next entry as anchor. No hits, no memory or a
        // cancel ends the phrase.
        if (!l && (ef & (QRY_F_EMPTY | QRY_F_NOMEM | QRY_F_CANCELLED))) {
            *flags |= QRY_F_EMPTY;
            return nullptr;
        }
        if (l) {
            L = l;
            r = i;
        }
    }
    if (!L) {
        // Without an anchor only a phrase made wholly of bare * goes on. One with a real word that
        // had no data ends empty.
        bool allPlaceholders = true;
        for (int32_t i = 0; i < c; i++) allPlaceholders = allPlaceholders && placeholder(i);
        if (!allPlaceholders) {
            *flags |= QRY_F_EMPTY;
            return nullptr;
        }
        int32_t ef = 0;
        L = _evalTerm(index, p, c - 1, &ef);
        *flags |= ef;
        r = 0; // every word starts such a phrase
        if (!L) return nullptr;
    } else {
        for (int32_t l = r + 1; l < c; l++) {
            if (placeholder(l)) continue;
            int32_t ef = 0;
            HitList *e = nullptr;
            // The list read ahead belongs to the entry just after the anchor. Clearing next hands
            // it to e, so it is used once.
            if (l == r + 1 && next) {
                e = next;
                next = nullptr;
                ef = nextFlags;
            } else if (!index->freqsMode && _plainWord(p, l)) {
                // a frequent word after rarer ones: only its hits that can follow
                bool none = false;
                int64_t bytes = IDXpostingBytes(index, IDX_KIND_WORD, p->word[l]);
                if (bytes > 0) e = _phraseNear(index, p, l, L, bytes, 0, l - r, &none, &ef);
                if (none) {
                    HITfree(L);
                    *flags |= QRY_F_EMPTY;
                    return nullptr;
                }
            }
            if (!e) e = _evalTerm(index, p, l, &ef);
            *flags |= ef & (QRY_F_MISSING | QRY_F_NOMEM | QRY_F_CANCELLED);
            if (!e && (ef & (QRY_F_EMPTY | QRY_F_NOMEM | QRY_F_CANCELLED))) {
                HITfree(L);
                *flags |= QRY_F_EMPTY;
                return nullptr;
            }
            // Null without a stopping flag means the entry had no data: it is left untested and L
            // stays as it is.
            if (!e) continue;
            // Counting mode tests neither order nor distance, and QRY_F_COUNTED marks a result
            // made that way.
            if (index->freqsMode) {
                *flags |= QRY_F_COUNTED;
                L = QRYcountAnd(index, flags, L, e, 0);
            } else {
                L = QRYfollowing(index, flags, L, e, l - r);
            }
            if (!L) {
                *flags |= QRY_F_EMPTY;
                return nullptr;
            }
        }
    }
    for (int32_t i = 0; i < L->count; i++) {
        Hit &h = HITat(L->pages, i);
        // The number of entries, placeholders included, becomes the length, joined with the flags
        // for a mark before the first and after the last entry.
        h.lenFlags = (uint16_t)(c | f);
        // Moves the hit from the anchor to the start of the phrase: in "* b c" the anchor is entry
        // 1, so a b at word 7 gives a hit at word 6 with length 3.
        if (!index->freqsMode) h.word -= r;
    }
    *flags &= ~QRY_F_EMPTY;
    return L;
}

// An element test that names one element and tests nothing: its hits are an
// element record of the index.
static bool _plainElement(const QryNode *l)
{
    return l->type == QRY_ELEMENT && !l->tests && strcmp(l->name, "*") != 0 && !_hasWild(l->name);
}

// A phrase node of one plain word, not negated.
static bool _plainWordNode(const QryNode *w)
{
    return w->type == QRY_PHRASE && w->count == 1 && !w->negate && _plainWord(w, 0);
}

// The result of a holding walk (IDXreadHolding): its count, -2 no memory, -3 cancelled.
static HitList *_fromHolding(Index *index, Hit **pages, int32_t got, int32_t *flags)
{
    if (got == -2) *flags |= QRY_F_NOMEM;
    if (got == -3) *flags |= QRY_F_CANCELLED;
    if (got <= 0) {
        *flags |= QRY_F_EMPTY;
        return nullptr;
    }
    HitList *r = _fromCount(index, pages, got, flags);
    // Taken right after the walk, as lastMaxWord is a field of the index and not of the list.
    if (r && index->lastMaxWord > 0) r->span = index->lastMaxWord;
    return r;
}

// A negated right side in counting mode ("and not", "not within", "not
// in"): a book may hold the right side's words and still hits of the left
// side away from them, so every book of the left side stays a candidate,
// to be searched in its own index.
static HitList *_countedLeft(int32_t *flags, HitList *left, HitList *right)
{
    // The right list has no say in the result but was handed over, so it is freed here.
    HITfree(right);
    if (!left) {
        *flags |= QRY_F_EMPTY;
        return nullptr;
    }
    for (int32_t i = 0; i < left->count; i++) HITat(left->pages, i).lenFlags = 0; // as a counting "and" gives them
    return left;
}

// Evaluates one node and returns a list that the caller must free or pass on, or null. Most bits
// are added to flags, so the caller clears it first. entry matters only for phrases: 0 evaluates
// the whole phrase, another value picks that one entry.
HitList *QRYevalNode(Index *index, QryNode *n, int32_t entry, int32_t *flags)
{
    if (!index || !n) return nullptr;
    bool counting = index->freqsMode != 0;
    switch (n->type) {
    case QRY_ELEMENT: return _evalElement(index, n, flags);
    case QRY_PHRASE:
        if (n->count > 1 && entry == 0) return _evalPhrase(index, n, flags);
        if (n->count < 1) return nullptr;
        return _evalTerm(index, n, entry < n->count ? entry : 0, flags);
    case QRY_BINARY: {
        // each branch keeps its own flags: a missing word in one branch must not
        // change how another branch is judged
        int32_t fa = 0, fb = 0;
        HitList *a = QRYevalNode(index, n->left, 0, &fa);
        // Once the left branch was cancelled the right one is not started; its list stays null and
        // both are dropped below.
        HitList *b = (fa & QRY_F_CANCELLED) ? nullptr : QRYevalNode(index, n->right, 0, &fb);
        *flags |= (fa | fb) & (QRY_F_NOMEM | QRY_F_CANCELLED | QRY_F_COUNTED);
        if (*flags & QRY_F_CANCELLED) {
            HITfree(a);
            HITfree(b);
            return nullptr;
        }
        // A missing word counts against an "or" only when both branches report one, since either
        // branch alone can answer it.
        if (n->op == QRY_OR) {
            *flags |= (fa & fb) & QRY_F_MISSING;
            return QRYunion(index, flags, a, b, true);
        }
        if (n->op == QRY_AND_ELEMENTS) return QRYintersect(index, flags, a, b, false, true);
        if (counting) {
            if (n->right->type == QRY_PHRASE && n->right->negate) {
                *flags |= QRY_F_COUNTED | (fa & QRY_F_MISSING);
                return _countedLeft(flags, a, b);
            }
            *flags |= QRY_F_COUNTED | ((fa | fb) & QRY_F_MISSING);
            return QRYcountAnd(index, flags, a, b, 0);
        }
        bool negate = n->right->type == QRY_PHRASE && n->right->negate;
        // "and" passes the present side through only when the missing side's
        // own term had a record without data
        int32_t f = (!a || !b) ? ((a ? fb : fa) & QRY_F_MISSING) : 0;
        HitList *r = QRYand(index, &f, a, b, negate, true);
        *flags = (*flags & ~QRY_F_EMPTY) | (f & ~QRY_F_MISSING);
        return r;
    }
    case QRY_CONTAINMENT: {
        HitList *r0 = nullptr, *l0 = nullptr;
        int32_t fl = 0, fr = 0;
        QryNode *l = n->left, *w = n->right;
        // The special routes below are tried before the general one. Each needs a certain shape of
        // tree and gives way when the index returns its code for no answer, which is -1 from
        // IDXreadHolders and -4 from the other calls.
        bool plainWord = !counting && n->op == QRY_CONT && !n->negate && _plainWordNode(w);
        if (plainWord && _plainElement(l)) {
            // an element of few words holding one word: the index may keep
            // the answer (absent: the word is in no such element, or the
            // name or the word has no such record)
            Hit **pages = nullptr;
            int32_t got = IDXreadHolders(index, l->name, w->word[0], &pages);
            if (got != -1) return _fromHolding(index, pages, got, flags);
        }
        if (plainWord) {
            // an element holding one word, or two: the holding walk reads the
            // words' records without decoding them
            bool both = l->type == QRY_CONTAINMENT && l->op == QRY_CONT && !l->negate && _plainElement(l->left) &&
                        _plainWordNode(l->right);
            Hit **pages = nullptr;
            // Stays -4 when the left side has neither shape, which leads on to the next route just
            // as a refusal by the index does.
            int32_t got = -4;
            if (both)
                got = IDXreadHoldingWords(index, IDX_KIND_ELEMENT, l->left->name, l->right->word[0], w->word[0],
                                          false, &pages);
            else if (_plainElement(l))
                got = IDXreadHoldingWords(index, IDX_KIND_ELEMENT, l->name, w->word[0], nullptr, false, &pages);
            if (got != -4) return _fromHolding(index, pages, got, flags);
        }
        if (!counting && n->op == QRY_CONT && n->negate && _plainWordNode(w) && l->type == QRY_CONTAINMENT &&
            l->op == QRY_CONT && !l->negate && _plainElement(l->left) && _plainWordNode(l->right)) {
            // elements holding one plain word and not another, the same way
            Hit **pages = nullptr;
            int32_t got =
                IDXreadHoldingWords(index, IDX_KIND_ELEMENT, l->left->name, l->right->word[0], w->word[0], true, &pages);
            if (got != -4) return _fromHolding(index, pages, got, flags);
        }
        // The right side is evaluated first because its hits steer the two walks that follow. The
        // left side is read in full only when neither walk gave an answer.
        r0 = QRYevalNode(index, n->right, 0, &fr);
        bool plain = !counting && n->op == QRY_CONT && !n->negate && r0 && r0->count > 0 && !(fr & QRY_F_CANCELLED);
        if (plain && l->type == QRY_CONTAINMENT && l->op == QRY_CONT && !l->negate && _plainElement(l->left)) {
            // an element holding hits of two terms: the holding walk starts
            // only from the hits of one that lie near hits of the other
            int32_t fa = 0;
            HitList *a = QRYevalNode(index, l->right, 0, &fa);
            Hit **pages = nullptr;
            int32_t got = -4;
            if (a && a->count > 0 && !(fa & QRY_F_CANCELLED))
                got = IDXreadHoldingBoth(index, IDX_KIND_ELEMENT, l->left->name, a->pages, a->count, r0->pages,
                                         r0->count, &pages);
            if (got != -4) {
                *flags |= (fa | fr) & (QRY_F_NOMEM | QRY_F_CANCELLED | QRY_F_MISSING | QRY_F_COUNTED);
                HITfree(a);
                HITfree(r0);
                return _fromHolding(index, pages, got, flags);
            }
            // This list covers just the inner term of the left side. The general route evaluates
            // that side as a whole, so it is of no further use.
            HITfree(a);
        }
        if (plain && _plainElement(l)) {
            // an element holding the inner hits: only the postings near them are decoded
            Hit **pages = nullptr;
            int32_t got = IDXreadHolding(index, IDX_KIND_ELEMENT, l->name, r0->pages, r0->count, &pages);
            if (got != -4) {
                *flags |= fr & (QRY_F_NOMEM | QRY_F_CANCELLED | QRY_F_MISSING | QRY_F_COUNTED);
                HITfree(r0);
                return _fromHolding(index, pages, got, flags);
            }
        }
                l0 = QRYevalNode(index, n->left, 0, &fl);
        *flags |= (fl | fr) & (QRY_F_NOMEM | QRY_F_CANCELLED | QRY_F_MISSING | QRY_F_COUNTED);
        // A cancelled branch leaves its list incomplete or null, so neither side may be combined.
        if (*flags & QRY_F_CANCELLED) {
            HITfree(l0);
            HITfree(r0);
            return nullptr;
        }
        if (counting) {
            *flags |= QRY_F_COUNTED;
            return n->negate ? _countedLeft(flags, l0, r0) : QRYcountAnd(index, flags, l0, r0, 3);
        }
        switch (n->op) {
        // Both QRYcontaining and QRYinside take the inner hits first and the enclosing elements
        // second. For "containing" the inner hits are the right side, which is why r0 and l0
        // change places.
        case QRY_CONT: return QRYcontaining(index, flags, r0, l0, n->negate, true);
        case QRY_IN: return QRYinside(index, flags, l0, r0, n->negate, true);
        case QRY_DIRECTLY_CONT: return QRYdirectly(index, flags, l0, r0, false, n->negate);
        default: return QRYdirectly(index, flags, l0, r0, true, n->negate);
        }
    }
    case QRY_PROXIMITY: {
        int32_t fl = 0, fr = 0;
        HitList *a = QRYevalNode(index, n->left, 0, &fl);
        HitList *b = QRYevalNode(index, n->right, 0, &fr);
        *flags |= (fl | fr) & (QRY_F_NOMEM | QRY_F_CANCELLED | QRY_F_MISSING | QRY_F_COUNTED);
        if (*flags & QRY_F_CANCELLED) {
            HITfree(a);
            HITfree(b);
            return nullptr;
        }
        if (counting) {
            *flags |= QRY_F_COUNTED;
            return n->negate ? _countedLeft(flags, a, b) : QRYcountAnd(index, flags, a, b, 0);
        }
        if (!b) { // nothing to be near: no hits (or, negated, all of A)
            if (n->negate && a) return a;
            HITfree(a);
            *flags |= QRY_F_EMPTY;
            return nullptr;
        }
        return QRYnear(index, flags, a, b, n->distance, n->op, n->unit, true, n->negate);
    }
    default: return nullptr;
    }
}

// Brings an evaluated list into the form callers get. Element hits arrive with the subtree size in
// word; it moves to lenFlags and word becomes 0, the sign by which _isElementList knows them
// later. Span is worked out from these sizes, while a word list gets a span of 1.
static void _finish(HitList *r, bool elements)
{
    r->savedElement = 0;
    r->savedCursor = 0;
    r->cursor = 0;
    if (!elements) {
        r->span = 1;
        return;
    }
    int32_t span = 0;
    for (int32_t i = 0; i < r->count; i++) {
        Hit &h = HITat(r->pages, i);
        int32_t size = h.word;
        h.lenFlags = (uint16_t)(size & 0xFFFF);
        h.word = 0;
        if (size == 0) span = HIT_SPAN_UNKNOWN;
        else if (size > span) span = size;
    }
    r->span = span;
}

// Goes through fixed stages: reset the cancel state, parse, evaluate, call progress, then finish
// the list. Each null return leaves a flag with the reason, and a null flags pointer is replaced
// by a local so that the code can write it freely.
HitList *QRYrun(Index *index, const char *text, int32_t *flags)
{
    int32_t dummy;
    if (!flags) flags = &dummy;
    *flags = 0;
    if (!index) {
        *flags = QRY_F_EMPTY;
        return nullptr;
    }
    // A cancel left over from an earlier run would end this one too, so the mark and the countdown
    // are reset, in the sub-indexes as well.
    index->cancelled = 0;
    index->countdown = IDX_COUNTDOWN;
    for (int32_t i = 0; i < index->subCount; i++) {
        index->subs[i].index->cancelled = 0;
        index->subs[i].index->countdown = IDX_COUNTDOWN;
    }
    if (!text || !*text) {
        *flags = QRY_F_EMPTY;
        return nullptr;
    }
    // Set by the parser and needed by _finish, because a hit by itself does not show whether its
    // word is a position or a subtree size.
    bool elements = false;
    QryNode *root = QRYparse(text, flags, &elements);
    if (!root) {
        *flags |= QRY_F_SYNTAX;
        return nullptr;
    }
    HitList *result = nullptr;
    if (index->mode != IDX_MODE_SET) {
        result = QRYevalNode(index, root, 0, flags);
    } else {
        // The same tree is evaluated against one sub-index after another. Hits are gathered by
        // value, since each partial list is freed once its element numbers are mapped to the
        // virtual document.
        std::vector<Hit> all;
        int32_t f = 0;
        for (int32_t s = 0; s < index->subCount && !(f & QRY_F_CANCELLED); s++) {
            Index *sub = index->subs[s].index;
            if (!IDXopenFiles(sub)) continue;
            int32_t sf = 0;
            HitList *r = QRYevalNode(sub, root, 0, &sf);
            // QRY_F_EMPTY of a single part is not carried over: another part may have hits, so
            // emptiness is judged from the gathered hits.
            f |= sf & (QRY_F_NOMEM | QRY_F_CANCELLED | QRY_F_MISSING | QRY_F_COUNTED);
            if (!r) continue;
            for (int32_t i = 0; i < r->count; i++) {
                Hit h = HITat(r->pages, i);
                Eid v = 0;
                // A hit whose element cannot be mapped into the virtual document is left out of
                // the result.
                if (VDOCtoVirtual(sub->book, h.element, index->book, &v)) {
                    h.element = v;
                    all.push_back(h);
                }
            }
            HITfree(r);
        }
        *flags |= f;
        if (!all.empty() && !(f & QRY_F_CANCELLED)) {
            Hit **pages = HITnewPages((int64_t)all.size());
            result = pages ? HITnew(index) : nullptr;
            if (!result) {
                HITfreePages(pages, (int64_t)all.size());
                *flags |= QRY_F_NOMEM;
            } else {
                for (size_t i = 0; i < all.size(); i++) HITat(pages, (int64_t)i) = all[i];
                result->pages = pages;
                result->count = (int32_t)all.size();
                *flags &= ~QRY_F_EMPTY;
            }
        } else if (all.empty()) {
            *flags |= QRY_F_EMPTY;
        }
    }
    // The last progress call comes before the test of cancelled, so a cancel made during it still
    // counts. The finished result is then dropped, and QRY_F_CANCELLED replaces the other flags.
    if (index->progress) index->progress(index, index->progressData);
    if (index->cancelled || (*flags & QRY_F_CANCELLED)) {
        HITfree(result);
        *flags = QRY_F_CANCELLED;
        return nullptr;
    }
    if (!result) {
        *flags |= QRY_F_EMPTY;
        return nullptr;
    }
    result->index = index;
    _finish(result, elements);
    return result;
}

// Also releases the query node pool, so no parsed tree from it may still be in use when a result
// is freed.
void QRYfreeResult(HitList *list)
{
    HITfree(list);
    QRYfreeNodePool();
}

// The first hit decides for the whole list, as _finish sets word to 0 in each element hit. An
// empty list does not count as an element list.
static bool _isElementList(HitList *l) { return l && l->count > 0 && HITat(l->pages, 0).word == 0; }

// The value of op picks the operation: 0 is a inside b, 1 is a not inside b, 2 is a containing b,
// 3 is a not containing b, 4 is the union and 5 is "and". The enclosing list is converted back to
// the form used during evaluation before it is combined.
HitList *QRYmerge(Index *index, HitList *a, HitList *b, int32_t op, int32_t *flags, bool freeOperands)
{
    int32_t dummy;
    if (!flags) flags = &dummy;
    *flags = 0;
    if (!a || !b || !a->pages || !b->pages) {
        *flags = QRY_F_EMPTY;
        return nullptr;
    }
    bool ea = _isElementList(a), eb = _isElementList(b);
    // The enclosing side must be elements: b for 0 and 1, a for 2 and 3. For 4 and 5 both lists
    // must be of the same kind, because element hits and word hits use word and lenFlags
    // differently.
    bool ok = (op <= 1 && eb) || ((op == 2 || op == 3) && ea) || ((op == 4 || op == 5) && ea == eb);
    if (!ok || op < 0 || op > 5) {
        *flags = QRY_F_SYNTAX;
        return nullptr;
    }
    HitList *x = a, *y = b;
    // The combining calls use up their operands, so copies are given to them when the caller wants
    // to keep its lists.
    if (!freeOperands) {
        x = HITcopy(a);
        y = HITcopy(b);
        if (!x || !y) {
            HITfree(x);
            HITfree(y);
            *flags = QRY_F_NOMEM;
            return nullptr;
        }
    }
    if (op <= 1) HITspanToWord(y);
    if (op == 2 || op == 3) HITspanToWord(x);
    HitList *r = nullptr;
    // QRYinside and QRYcontaining get the enclosing elements second, so x and y change places for
    // 2 and 3.
    switch (op) {
    case 0: case 1: r = QRYinside(index, flags, x, y, op == 1, true); break;
    case 2: case 3: r = QRYcontaining(index, flags, y, x, op == 3, true); break;
    case 4: r = QRYunion(index, flags, x, y, true); break;
    default: r = QRYand(index, flags, x, y, false, true); break;
    }
    if (!r || r->count == 0) {
        HITfree(r);
        *flags |= QRY_F_EMPTY;
        return nullptr;
    }
    // element lists carry their sizes as words now: back to the length field
    if (op <= 3 && (op >= 2)) {
        for (int32_t i = 0; i < r->count; i++) {
            Hit &h = HITat(r->pages, i);
            h.lenFlags = (uint16_t)h.word;
            h.word = 0;
        }
    }
    // The largest size in the merged list is not worked out, so the span is marked unknown; the
    // cursor fields start again from 0.
    r->span = HIT_SPAN_UNKNOWN;
    r->savedElement = 0;
    r->savedCursor = 0;
    r->cursor = 0;
    return r;
}

// Makes a list straight from arrays. With offsets the hits are words at those places; without them
// word stays 0, as in an element list. A count of 0 gives a valid list that has no pages.
HitList *QRYnewFromElements(Index *index, int32_t count, const uint32_t *elements, const int16_t *offsets,
                            const uint16_t *lengths)
{
    if (!index || count < 0 || (count > 0 && !elements)) return nullptr;
    HitList *l = HITnew(index);
    if (!l) return nullptr;
    if (count > 0 && !(l->pages = HITnewPages(count))) {
        HITfree(l);
        return nullptr;
    }
    l->count = count;
    for (int32_t i = 0; i < count; i++) {
        uint16_t len;
        // Given lengths come first, a word hit without one is taken as one word long, and an
        // element hit gets the size of its subtree from the book.
        if (lengths) len = lengths[i];
        else if (offsets) len = 1;
        else {
            EtBook *book = IDXbook(index);
            Eid last = book ? ETlastDescendant(book, elements[i]) : elements[i];
            // For element 10 with last descendant 14 the size is 14 - 10 + 1 = 5. Without a book,
            // or when the last descendant lies before the element, it is 1.
            uint32_t size = last >= elements[i] ? last - elements[i] + 1 : 1;
            // A size above 32766 is stored as 0 and not cut down to a wrong smaller number.
            len = (uint16_t)(size > 32766 ? 0 : size);
        }
        HITat(l->pages, i) = Hit{elements[i], offsets ? (int32_t)offsets[i] : 0, len};
    }
    l->span = HIT_SPAN_UNKNOWN;
    return l;
}
