// Element text queries over records, names and text: word positions, sibling
// numbers, ancestors and children by name, raw data runs.
#include "bookstore/etquery.h"

#include <cstring>

#include "bookstore/etnav.h"
#include "core/char.h"
#include "core/huff.h"
#include "core/os.h"
#include "core/str.h"

// Answers questions about a node by following its child, sibling and parent links or walking its
// subtree, and testing names, texts or data extents on the way. Word searches rest on word numbers
// that run through the whole book, so a text is decoded and counted just where it may hold the
// wanted word. Names and texts come back in shared buffers, so a value needed across another such
// call is copied first.
int32_t ETcountWords(EtBook *book, Eid node)
{
    const char *text = ETgetText(book, node);
    return text ? CHARcountWords(text) : -1;
}

static bool _ETQbreak(char c) { return (CHARclasses[(unsigned char)c] & (CHAR_PUNCT | CHAR_SPACE)) != 0; }

// Word n of the element has book-wide number first + n - 1. With text nodes starting at words 10
// (five words), 15 (no words) and 15 (three words), n = 6 gives target 15: the wordless node is
// skipped and the third one answers with index 1.
int32_t ETfindWord(EtBook *book, Eid element, int32_t n, Eid *node, int32_t *index, int32_t *offset, int mode)
{
    if (node) *node = 0;
    if (index) *index = 0;
    if (offset) *offset = 0;
    int32_t first = ETgetWordNumber(book, element);
    if (first < 0 || n < 1) return -1;
    int64_t target = (int64_t)first + n - 1;
    EtWalk *walk = ETnewWalk(book, element, element, 1, 1, 1);
    if (!walk) return -1;
    // The candidate is the last text node whose first word is at or before the
    // target. A node without words carries the number of the word after it, so
    // it is passed over: it never holds the target.
    Eid cand = 0, e = 0;
    int64_t candWord = 0;
    int ev = 0;
    while (ETwalkNext(walk, &e, &ev)) {
        if (ev != ET_WALK_ENTER || !ETisText(book, e)) continue;
        int64_t w = ETgetWordNumber(book, e);
        if (w > target) break;
        if (w == target) {
            if (ETcountWords(book, e) > 0) {
                cand = e;
                candWord = w;
                break;
            }
            continue;
        }
        cand = e;
        candWord = w;
    }
    ETfreeWalk(walk);
    if (!cand) return -1;
    int32_t words = ETcountWords(book, cand);
    // The element may end before the target: a last candidate at word 10 with five words holds 10
    // to 14, so target 15 fails here.
    if (words <= 0 || target - candWord >= words) return -1;
    int32_t idx = (int32_t)(target - candWord + 1);
    if (node) *node = cand;
    if (index) *index = idx;
    if (offset) {
        const char *text = ETgetText(book, cand);
        if (!text) return -1;
        // CHARnextWord keeps its place between calls: the text starts the scan and NULL continues
        // it, so no other word scan may come in between.
        const char *p = CHARnextWord(text, nullptr, 0);
        for (int32_t i = 1; p && i < idx; i++) p = CHARnextWord(nullptr, nullptr, 0);
        if (p) {
            if (mode == 1)
                while (p[1] && !_ETQbreak(p[1])) p++;
            *offset = (int32_t)(p - text);
        }
    }
    return idx;
}

int32_t ETsiblingNumber(EtBook *book, Eid node, int sameName)
{
    Eid parent = node ? ETparent(book, node) : 0;
    if (!parent) return 0;
    // ETgetName reuses one buffer, so without a copy the loop would compare each name with itself.
    char *name = sameName ? STRdup(ETgetName(book, node)) : nullptr;
    if (sameName && !name) return 0;
    int32_t count = 0;
    bool found = false;
    // Sibling numbers rise, so passing node without meeting it means the links do not lead there,
    // and the result is 0.
    for (Eid c = ETfirstChild(book, parent); c && c <= node; c = ETnextSibling(book, c)) {
        if (!sameName || strcmp(ETgetName(book, c), name) == 0) count++;
        if (c == node) {
            found = true;
            break;
        }
    }
    if (name) OSfree(name);
    return found ? count : 0;
}

Eid ETfindAncestor(EtBook *book, Eid node, const char *name)
{
    if (!name) return 0;
    for (Eid p = ETparent(book, node), prev = node; p && p < prev; prev = p, p = ETparent(book, p))
        if (STRmapCompare(CHARupper, ETgetName(book, p), name) == 0) return p;
    return 0;
}

// Takes the first match at each step and never backs up: "A,B" gives 0 when the first A has no B,
// even if a later A has one.
Eid ETfindByChildPath(EtBook *book, Eid node, const char *path)
{
    if (!path) return 0;
    char *copy = STRdup(path);
    if (!copy) return 0;
    Eid cur = node;
    for (char *step = copy; cur;) {
        char *comma = strchr(step, ',');
        if (comma) *comma = '\0';
        Eid found = 0;
        for (Eid c = ETfirstChild(book, cur); c; c = ETnextSibling(book, c))
            if (STRmapCompare(CHARupper, ETgetName(book, c), step) == 0) {
                found = c;
                break;
            }
        cur = found;
        if (!comma) break;
        step = comma + 1;
    }
    OSfree(copy);
    return cur;
}

bool ETgetDataRun(EtBook *book, Eid element, BioId **file, int64_t *offset, int32_t *length)
{
    if (file) *file = nullptr;
    if (offset) *offset = 0;
    if (length) *length = 0;
    int64_t total = 0;
    bool first = true;
    // Data longer than one record can describe is spread over several nodes; the run ends at the
    // first child of another kind.
    for (Eid c = ETfirstChild(book, element); c && ETgetKind(book, c) == ET_KIND_OTHER; c = ETnextSibling(book, c)) {
        BioId *f;
        int64_t off;
        int32_t len;
        if (!ETgetDataExtent(book, c, &f, &off, &len)) break;
        if (first) {
            if (file) *file = f;
            if (offset) *offset = off;
            first = false;
        }
        total += len;
    }
    if (total > INT32_MAX) total = INT32_MAX;
    if (length) *length = (int32_t)total;
    return total > 0;
}
