// Order and hit filter of the multi-collection list.
#include "app/collection/multicoll.h"

#include <cstring>

namespace {

int _MCLcompareText(const char *a, const char *b)
{
    // Bytes are compared unsigned, so characters above 127 sort after ASCII. Only A to Z are
    // folded: "Ab" against "aC" gives 'b' - 'c' = -1.
    const unsigned char *p = (const unsigned char *)(a ? a : "");
    const unsigned char *q = (const unsigned char *)(b ? b : "");
    for (;; p++, q++) {
        int x = *p >= 'A' && *p <= 'Z' ? *p + 32 : *p;
        int y = *q >= 'A' && *q <= 'Z' ? *q + 32 : *q;
        if (x != y || !x) return x - y;
    }
}

// The collection a row belongs to.
const char *_MCLcollection(const CollRow *r)
{
    const char *c = r->text[COLL_COL_COLLECTION];
    return c && c[0] ? c : r->text[COLL_COL_DATABASE];
}

} // namespace

int MCLcompare(const CollRow *a, const CollRow *b, int sortColumn)
{
    int c = _MCLcompareText(_MCLcollection(a), _MCLcollection(b));
    if (c) return c;
    if (a->level != b->level) return a->level - b->level;
    // An out-of-range sort column leaves rows of one collection and level equal.
    if (sortColumn < 0 || sortColumn >= COLL_ROW_COLUMNS) return 0;
    return _MCLcompareText(a->text[sortColumn], b->text[sortColumn]);
}

bool MCLhasHits(const char *hitText)
{
    if (!hitText || !*hitText) return false;
    bool positive = false;
    // One non-digit rejects the whole text, and zeros alone do not count: "12" passes, "0", "00"
    // and "12+" fail.
    for (const char *p = hitText; *p; p++) {
        if (*p < '0' || *p > '9') return false;
        if (*p != '0') positive = true;
    }
    return positive;
}

int MCLkeepBooksWithHits(CollRow **rows, int count)
{
    // Going backwards keeps the unvisited rows at their indexes while the tail closes up. Only
    // pointers move; a dropped row is not freed here.
    for (int i = count - 1; i >= 0; i--) {
        if (rows[i]->level == COLL_LEVEL_HEADER || MCLhasHits(rows[i]->text[COLL_COL_HITS])) continue;
        memmove(rows + i, rows + i + 1, sizeof *rows * (size_t)(count - i - 1));
        count--;
    }
    return count;
}

int MCLfirstBookRow(CollRow *const *rows, int count)
{
    for (int i = 0; i < count; i++)
        if (rows[i]->level != COLL_LEVEL_HEADER) return i;
    return -1;
}
