// Hit lists: the sorted query results, kept as 10-byte hits in pages of 4,096,
// with a cursor, binary search and the navigation calls of the views.
// Not the operators that combine lists (qry.h) nor the reading of postings (idx.h).
#pragma once

#include <cstdint>

#include "bookstore/et.h"

struct Index;

enum {
    HIT_PAGE_HITS = 4096,
    HIT_PAGE_SHIFT = 12,
    HIT_LENGTH_MASK = 0xFF9F, // length/flags without the match flags
    HIT_F_PUNCT_BEFORE = 0x20,
    HIT_F_PUNCT_AFTER = 0x40,
    HIT_SPAN_UNKNOWN = 0x7FFF
};

#pragma pack(push, 2)
// One hit, stored in pages exactly as laid out here (10 bytes).
struct Hit {
    uint32_t element;
    int32_t word;      // book-wide word number; subtree size or count during evaluation
    uint16_t lenFlags; // length (mask HIT_LENGTH_MASK) and the match flags 0x20, 0x40
};
#pragma pack(pop)
static_assert(sizeof(Hit) == 10, "a hit is 10 bytes");

// The hit at index i of a page table.
inline Hit &HITat(Hit **pages, int64_t i) { return pages[i >> HIT_PAGE_SHIFT][i & (HIT_PAGE_HITS - 1)]; }

struct HitList {
    Hit **pages;
    int32_t count;
    int32_t cursor;
    int32_t span;          // largest element-hit length, HIT_SPAN_UNKNOWN, or 1 for word hits
    uint32_t savedElement; // of the last HITfirstEndingAfter
    int32_t savedCursor;
    Index *index;
    uint8_t anyElement;    // made for the element term "*"
};

// A hit as the views see it.
struct HitRange {
    uint32_t firstElement;
    int32_t firstWord;
    uint32_t lastElement;
    int32_t lastWord;
    int32_t wordOrCount;
    int32_t flags; // length/flags >> 5
};

// A page table with pages for count hits (contents undefined; at least one
// table slot even for 0), NULL when an allocation fails (nothing is kept).
Hit **HITnewPages(int64_t count);
// Frees the pages that count hits occupy and the table; NULL ignored.
void HITfreePages(Hit **pages, int64_t count);
// Hands the full pages kept for reuse back to the system.
void HITreleaseKeptPages();
// Frees the pages past those newCount hits need (the table stays).
void HITtrimPages(Hit **pages, int64_t newCount, int64_t oldCount);
// A new empty list of index, NULL when memory is short.
HitList *HITnew(Index *index);
// Frees the list and its pages; NULL ignored.
void HITfree(HitList *list);
// A copy with its own pages; NULL for NULL or when memory is short.
HitList *HITcopy(HitList *list);
int32_t HITcount(HitList *list);
// Index of the first hit not below (element, word); 0 for count 0; -2 when
// every hit is below it.
int32_t HITfind(Hit **pages, int32_t count, uint32_t element, int32_t word);
// Hits in the element's subtree; -1 when every hit lies before the element.
int32_t HITcountInElement(HitList *list, uint32_t element);
bool HITanyInElement(HitList *list, uint32_t element);
// Cursor navigation: 0, or -1 (see each call); the range is filled from the hit.
int32_t HITseek(HitList *list, HitRange *range);
int32_t HITnext(HitList *list, HitRange *range);
int32_t HITprevious(HitList *list, HitRange *range);
// True when the hit at the cursor ends after the position (first element and word).
bool HITendsAfter(HitList *list, const HitRange *position);
int32_t HITfirstEndingAfter(HitList *list, HitRange *range);
int32_t HITnextEndingAfter(HitList *list, const HitRange *position, HitRange *out);
int32_t HITpreviousEndingAfter(HitList *list, const HitRange *position, HitRange *out);
// ORs flags into every hit's length/flags word.
void HITsetFlags(HitList *list, uint16_t flags);
// word = length/flags (sign-extended), length/flags = 1 for every hit.
void HITspanToWord(HitList *list);
// Removes hits equal to the hit before them and trims the pages.
void HITremoveDuplicates(HitList *list);

// Union of two sorted arrays by (element, word), equal hits once. Returns the
// count written into *out (pages sized for the sum); an input array is handed
// back as it is when the other is empty. -2 no memory (8000 reported), -3
// cancelled (index may be NULL).
int32_t HITunionPostings(Index *index, Hit **a, int32_t na, Hit **b, int32_t nb, Hit ***out);
// The same by element only, the word fields (counts) of equal elements added.
int32_t HITsumPostings(Index *index, Hit **a, int32_t na, Hit **b, int32_t nb, Hit ***out);
