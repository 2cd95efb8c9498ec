// The postings of one term: wrap correction of stored word numbers, accent
// variants, wildcard expansion over the vocabulary and the merging of arrays.
#include <cstring>
#include <queue>
#include <vector>

#include "bookstore/idx.h"
#include "core/err.h"
#include "core/ibase.h"
#include "core/os.h"
#include "core/wild.h"

int32_t IDXmergePostings(Index *index, Hit **a, int32_t na, Hit **b, int32_t nb, Hit ***out)
{
    if (index && index->freqsMode) return HITsumPostings(index, a, na, b, nb, out);
    return HITunionPostings(index, a, na, b, nb, out);
}

// Merges src into *acc (count *nacc); frees the inputs that are not the result.
static int32_t _accumulate(Index *index, Hit ***acc, int32_t *nacc, Hit **src, int32_t nsrc)
{
    Hit **merged = nullptr;
    int32_t n = IDXmergePostings(index, *acc, *nacc, src, nsrc, &merged);
    if (n < 0) {
        HITfreePages(src, nsrc);
        return n;
    }
    if (*acc && merged != *acc) HITfreePages(*acc, *nacc);
    if (src && merged != src) HITfreePages(src, nsrc);
    *acc = merged;
    *nacc = n;
    return n;
}

int32_t IDXapplyWraps(Index *index, Hit **pages, int32_t count)
{
    if (!index) return 0;
    if (index->wrapState == 0) {
        Hit **w = nullptr;
        int32_t n = IDXlookup(index, IDX_KIND_RESERVED, "WRAP", &w, true);
        // Out of memory: this search fails, the next one reads the markers again.
        if (n > 0) {
            if (!(index->wraps = HITnew(index))) {
                HITfreePages(w, n);
                return -2;
            }
            index->wraps->pages = w;
            index->wraps->count = n;
            index->wrapState = 1;
        } else if (n == -2) {
            return -2;
        } else if (n == -1 || n == 0) {
            index->wrapState = -1;
        } else {
            return 0; // cancelled while reading: try again next time
        }
    }
    if (index->wrapState != 1) return 0;
    Hit **m = index->wraps->pages;
    int32_t mc = index->wraps->count, w = 0;
    int32_t i = 0;
    while (i < count) {
        Hit &h = HITat(pages, i);
        while (w < mc && HITat(m, w).element < h.element) w++;
        if (w < mc && HITat(m, w).element == h.element) {
            // the node in which the numbering wraps
            if (h.word < IDX_WRAP / 2) w++;
            h.word += w * IDX_WRAP;
            i++;
            continue;
        }
        // the hits before the next marker's node, a page at a time
        uint32_t next = w < mc ? HITat(m, w).element : UINT32_MAX;
        int32_t add = w * IDX_WRAP;
        while (i < count) {
            Hit *p = &HITat(pages, i);
            int32_t run = HIT_PAGE_HITS - (i & (HIT_PAGE_HITS - 1));
            if (run > count - i) run = count - i;
            int32_t k = 0;
            while (k < run && p[k].element < next) p[k++].word += add;
            i += k;
            if (k < run) break;
        }
    }
    return 1;
}

// The variant record of key (IBASEget's result). Most words have none, and
// their records sort after every posting record, so a search for one passes
// a whole bucket: a bucket once seen to hold none is answered from its bit.
static int32_t _variantRecord(Index *index, const unsigned char *key, int32_t length, void **data)
{
    IbaseFile *f = index->indexFile;
    if (!f) return IBASEget(f, key, length, data, nullptr, nullptr);
    uint32_t bucket = IBASEhash(key, length, f->bucketCount, f->hashParam);
    if (index->variantFree && (index->variantFree[bucket / 8] & (1u << (bucket % 8)))) return -1;
    bool none = false;
    int32_t n = IBASEgetLead(f, key, length, data, nullptr, nullptr, &none);
    if (n != -1 || !none) return n;
    if (!index->variantFree) {
        // without memory for the bits the answer stands; the next search asks again
        index->variantFree = (uint8_t *)OScalloc(f->bucketCount / 8 + 1);
        if (!index->variantFree) {
            OSfree(index->variantFree); // balances the failed allocation (core/os.h)
            return -1;
        }
    }
    index->variantFree[bucket / 8] |= (uint8_t)(1u << (bucket % 8));
    return -1;
}

int32_t IDXaccentVariants(Index *index, const char *t, Hit ***out)
{
    *out = nullptr;
    if (!index || !index->accents || !t) return 0;
    size_t L = strlen(t);
    if (L == 0 || L > IDX_TEXT_MAX) return 0;
    char p[256];
    for (size_t i = 0; i < L; i++) p[i] = (char)index->accents[(unsigned char)t[i]];
    p[L] = 0;
    bool plain = strcmp(p, t) == 0;
    if (plain && index->noAccent) return 0;
    if (!plain && index->accent) return 0;
    unsigned char key[256];
    key[0] = IDX_KIND_VARIANTS;
    OSmemcpy(key + 1, p, L);
    void *data = nullptr;
    int32_t n = _variantRecord(index, key, (int32_t)L + 1, &data);
    if (n == -2) return -2; // out of memory (or data outside the file), reported
    if (n <= 0) return 0;
    Hit **acc = nullptr;
    int32_t nacc = 0;
    char v[256];
    // Only whole variants within the record's length count.
    for (int32_t off = 0; off + (int32_t)L <= n; off += (int32_t)L) {
        OSmemcpy(v, (char *)data + off, L);
        v[L] = 0;
        if (strlen(v) != L) break;
        if (!plain && strcmp(v, t) == 0) continue; // the query word itself is added by the caller
        Hit **h = nullptr;
        int32_t c = IDXlookup(index, IDX_KIND_WORD, v, &h, true);
        if (c == -1 || c == 0) continue;
        if (c < 0 || _accumulate(index, &acc, &nacc, h, c) < 0) {
            HITfreePages(acc, nacc);
            OSfree(data);
            return -2;
        }
    }
    OSfree(data);
    if (!plain) {
        Hit **h = nullptr;
        int32_t c = IDXlookup(index, IDX_KIND_WORD, p, &h, true);
        if (c > 0 && _accumulate(index, &acc, &nacc, h, c) < 0) return -2;
        if (c < -1) {
            HITfreePages(acc, nacc);
            return -2;
        }
    }
    *out = acc;
    return nacc;
}

int32_t IDXlookup(Index *index, int32_t kind, const char *text, Hit ***out, bool noVariants)
{
    *out = nullptr;
    Hit **pages = nullptr;
    int32_t n = IDXreadPostings(index, kind, text, &pages);
    bool wordKind = kind == IDX_KIND_WORD || kind == IDX_KIND_PUNCT_BEFORE || kind == IDX_KIND_PUNCT_AFTER;
    if (n > 0 && !index->freqsMode && wordKind) {
        int32_t r = IDXapplyWraps(index, pages, n);
        if (r < 0) {
            HITfreePages(pages, n);
            return r;
        }
    }
    if (n == -2 || n == -3) return n;
    if (kind == IDX_KIND_WORD && !noVariants) {
        Hit **v = nullptr;
        int32_t nv = IDXaccentVariants(index, text, &v);
        if (nv < -1) {
            if (n > 0) HITfreePages(pages, n);
            return nv;
        }
        if (nv > 0) {
            Hit **acc = n > 0 ? pages : nullptr;
            int32_t nacc = n > 0 ? n : 0;
            if (_accumulate(index, &acc, &nacc, v, nv) < 0) {
                HITfreePages(acc, nacc);
                return -2;
            }
            pages = acc;
            n = nacc;
        }
    }
    if (n == -1 && (kind == IDX_KIND_PUNCT_BEFORE || kind == IDX_KIND_PUNCT_AFTER)) {
        n = IDXreadPostings(index, IDX_KIND_WORD, text, &pages);
        if (n > 0 && !index->freqsMode) {
            int32_t r = IDXapplyWraps(index, pages, n);
            if (r < 0) {
                HITfreePages(pages, n);
                return r;
            }
        }
    }
    *out = n > 0 ? pages : nullptr;
    if (n <= 0 && pages) HITfreePages(pages, 0);
    return n;
}

struct _Source {
    Hit **pages;
    int32_t count;
    int32_t pos;
};

// One k-way merge of sorted arrays (a heap of cursors): union by (element,
// word), or summed by element in counting mode.
static int32_t _kwayMerge(Index *index, std::vector<_Source> &src, Hit ***out)
{
    *out = nullptr;
    int64_t total = 0;
    for (auto &s : src) total += s.count;
    if (total == 0) return 0;
    if (src.size() == 1) {
        *out = src[0].pages;
        src[0].pages = nullptr;
        return src[0].count;
    }
    if (total > INT32_MAX) return -2;
    Hit **pages = HITnewPages(total);
    if (!pages) {
        ERRreport(nullptr, IDX_ERR_NO_MEMORY, "merged index record");
        return -2;
    }
    bool sum = index && index->freqsMode;
    // heap entries carry their source's current key, so that comparisons
    // touch no page; in counting mode only the element counts
    struct Head {
        uint64_t key;
        int32_t src;
        bool operator<(const Head &o) const { return key > o.key; }
    };
    auto keyOf = [&](const Hit &h) {
        return sum ? (uint64_t)h.element << 32 : ((uint64_t)h.element << 32) | (uint32_t)h.word;
    };
    std::priority_queue<Head> heap;
    for (size_t i = 0; i < src.size(); i++)
        if (src[i].count > 0) heap.push(Head{keyOf(HITat(src[i].pages, 0)), (int32_t)i});
    int64_t n = 0;
    uint64_t lastKey = 0;
    while (!heap.empty()) {
        Head top = heap.top();
        heap.pop();
        _Source &s = src[(size_t)top.src];
        const Hit &h = HITat(s.pages, s.pos);
        if (IDXprogressStep(index)) {
            HITfreePages(pages, total);
            return -3;
        }
        if (n && top.key == lastKey) {
            if (sum) HITat(pages, n - 1).word += h.word;
        } else {
            HITat(pages, n++) = h;
            lastKey = top.key;
        }
        if (++s.pos < s.count) heap.push(Head{keyOf(HITat(s.pages, s.pos)), top.src});
    }
    HITtrimPages(pages, n, total);
    *out = pages;
    return (int32_t)n;
}

// The postings of every word beginning with a 2- or 3-letter prefix from the
// prefix record the writer keeps for it: count with *out, -3 cancelled, 0
// when there is none (older indexes, rare prefixes) or it cannot stand for
// the merge (counting mode, hits out of order): the caller merges instead.
static int32_t _prefixRecord(Index *index, const char *prefix, Hit ***out)
{
    size_t plen = strlen(prefix);
    if (plen < 2 || plen > 3 || index->freqsMode || !index->indexFile) return 0;
    Hit **pages = nullptr;
    int32_t n = IDXreadPostings(index, IDX_KIND_PREFIX, prefix, &pages);
    if (n == -3) return -3;
    if (n <= 0) return 0;
    bool ok = IDXapplyWraps(index, pages, n) >= 0;
    for (int32_t i = 1; ok && i < n; i++) {
        const Hit &a = HITat(pages, i - 1), &b = HITat(pages, i);
        ok = a.element < b.element || (a.element == b.element && (uint32_t)a.word < (uint32_t)b.word);
    }
    if (!ok) {
        HITfreePages(pages, n);
        return 0;
    }
    *out = pages;
    return n;
}

int32_t IDXwildcardPostings(Index *index, int32_t kind, const char *pattern, Hit ***out)
{
    *out = nullptr;
    if (!index || !pattern) return -1;
    WildPattern *wp = WILDcompile(pattern);
    if (!wp) {
        // not a pattern, or no memory: a pattern that is always valid tells which
        WildPattern *any = WILDcompile("*");
        WILDfree(any);
        if (!any) return -2;
        ERRreport(nullptr, IDX_ERR_IO, "util");
        return -1;
    }
    const char *meta = WILDfindMeta(pattern);
    size_t plen = meta ? (size_t)(meta - pattern) : strlen(pattern);
    char prefix[256];
    if (plen > IDX_TEXT_MAX) {
        WILDfree(wp);
        return -1;
    }
    OSmemcpy(prefix, pattern, plen);
    prefix[plen] = 0;
    if (kind == IDX_KIND_WORD && meta && strcmp(meta, "*") == 0) {
        int32_t n = _prefixRecord(index, prefix, out);
        if (n > 0 || n == -3) {
            WILDfree(wp);
            return n;
        }
    }
    if (IDXseekVocab(index, kind, prefix) < 0) {
        WILDfree(wp);
        return -1;
    }
    std::vector<_Source> src;
    auto freeAll = [&]() {
        for (auto &s : src) HITfreePages(s.pages, s.count);
        src.clear();
        WILDfree(wp);
    };
    char *entry = (char *)OSmalloc(IDX_VOCAB_TEXT_MAX + 1);
    if (!entry) {
        OSfree(entry); // balances the failed allocation (core/os.h)
        freeAll();
        return -2;
    }
    int64_t pos = index->vocabPos;
    uint8_t vk = index->vocabKind;
    while (!index->cancelled) {
        index->vocabPos = pos;
        index->vocabKind = vk;
        if (!IDXnextVocab(index, entry, nullptr)) break;
        pos = index->vocabPos;
        if (strncmp(entry, prefix, plen) != 0) break;
        if (!WILDmatch(wp, entry)) continue;
        Hit **h = nullptr;
        int32_t n = IDXlookup(index, kind, entry, &h, kind != IDX_KIND_WORD);
        if (n == -1 || n == 0) continue; // an entry without a record spoils nothing
        if (n < 0) {
            OSfree(entry);
            freeAll();
            return n == -3 ? -3 : -2;
        }
        src.push_back(_Source{h, n, 0});
    }
    OSfree(entry);
    if (index->cancelled) {
        freeAll();
        return -3;
    }
    Hit **merged = nullptr;
    int32_t n = _kwayMerge(index, src, &merged);
    freeAll();
    if (n < 0) return n;
    if (n == 0) return -1;
    *out = merged;
    return n;
}
