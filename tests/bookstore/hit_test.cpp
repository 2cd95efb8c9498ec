// Hit lists: pages, binary search, cursor navigation and the ending-after
// searches of the views, and the two merges of posting arrays.
#include "bookstore/hit.h"

#include <gtest/gtest.h>

#include <vector>

#include "bookstore/idx.h"
#include "core/os.h"

namespace {

// Copies the hits in the order given, so a list meant for searching must be passed already sorted
// by element and word. The span of 1 suits word hits; tests with subtree sizes raise it to their
// longest hit. The caller releases the list with HITfree.
HitList *make(const std::vector<Hit> &hits)
{
    HitList *l = HITnew(nullptr);
    l->pages = HITnewPages((int64_t)hits.size());
    l->count = (int32_t)hits.size();
    for (size_t i = 0; i < hits.size(); i++) HITat(l->pages, (int64_t)i) = hits[i];
    l->span = 1;
    return l;
}

TEST(Hit, PagesHold4096Hits)
{
    // Pages kept from earlier lists would be reused without a new block and spoil the counts
    // below.
    HITreleaseKeptPages();
    int32_t before = OSblockCount();
    Hit **p = HITnewPages(4097);
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(before + 3, OSblockCount()); // the table and two pages
    // Index 4096 is the first slot of the second page, which the next line reads directly as
    // p[1][0].
    HITat(p, 4096) = Hit{7, 8, 1};
    // The unary plus makes a copy of the field, so the macro binds its reference to that copy and
    // not to the field itself.
    EXPECT_EQ(7u, +p[1][0].element);
    // Shrinking from 4097 to 4096 hits empties the second page, which is freed at once. The table
    // and one page remain.
    HITtrimPages(p, 4096, 4097);
    EXPECT_EQ(before + 2, OSblockCount());
    HITfreePages(p, 4096);
    HITreleaseKeptPages(); // the full page was kept for the next list
    EXPECT_EQ(before, OSblockCount());
}

TEST(Hit, FindSeekNextPrevious)
{
    HitList *l = make({{1, 5, 1}, {2, 9, 1}, {2, 12, 3}, {7, 0, 5}});
    // The answer is the index of the first hit at or after the given element and word: (2,10)
    // falls between words 9 and 12 and gives 2. Past the last hit it is -2, while an empty list
    // gives 0.
    struct {
        uint32_t e;
        int32_t w;
        int32_t expect;
    } cases[] = {{0, 0, 0}, {1, 5, 0}, {2, 9, 1}, {2, 10, 2}, {2, 12, 2}, {3, 0, 3}, {8, 0, -2}};
    for (auto &c : cases) EXPECT_EQ(c.expect, HITfind(l->pages, l->count, c.e, c.w)) << c.e << "," << c.w;
    EXPECT_EQ(0, HITfind(nullptr, 0, 5, 5));

    HitRange r{2, 12, 0, 0, 0, 0};
    ASSERT_EQ(0, HITseek(l, &r));
    EXPECT_EQ(2, l->cursor);
    // A hit of length 3 at word 12 covers words 12 to 14.
    EXPECT_EQ(14, r.lastWord);
    r = HitRange{9, 0, 0, 0, 0, 0};
    ASSERT_EQ(0, HITseek(l, &r)); // beyond every hit: the last
    EXPECT_EQ(3, l->cursor);
    // At either end the step fails with -1 and the cursor stays, so a caller can turn round from
    // there.
    EXPECT_EQ(-1, HITnext(l, &r));
    EXPECT_EQ(3, l->cursor);
    ASSERT_EQ(0, HITprevious(l, &r));
    EXPECT_EQ(12, r.wordOrCount);
    l->cursor = 0;
    EXPECT_EQ(-1, HITprevious(l, &r));
    HITfree(l);
}

TEST(Hit, FlagsAndLengths)
{
    // Length and flags share one field: 0x23 is length 3 with the flag bit 0x20. The last word is
    // therefore 100 + 3 - 1 = 102, and the flag shows up as 1 in the range.
    HitList *l = make({{4, 100, 0x0023}});
    HitRange r{0, 0, 0, 0, 0, 0};
    ASSERT_EQ(0, HITseek(l, &r));
    EXPECT_EQ(102, r.lastWord);
    EXPECT_EQ(1, r.flags & 3);
    HITsetFlags(l, HIT_F_PUNCT_AFTER);
    EXPECT_EQ(0x63, +HITat(l->pages, 0).lenFlags);
    // The whole field moves into word, flags included: 0x63 replaces word 100 and the length
    // becomes 1.
    HITspanToWord(l);
    EXPECT_EQ(0x63, +HITat(l->pages, 0).word);
    EXPECT_EQ(1, +HITat(l->pages, 0).lenFlags);
    HITfree(l);
}

TEST(Hit, EndingAfterUsesSpans)
{
    // element hits: element 10 with 5 nodes ends at 14
    HitList *l = make({{3, 0, 2}, {10, 0, 5}, {20, 0, 1}});
    // The span must reach the longest hit, here 5, because element 12 lies inside a hit that
    // starts earlier, at 10.
    l->span = 5;
    HitRange r{12, 0, 0, 0, 0, 0};
    ASSERT_EQ(0, HITfirstEndingAfter(l, &r));
    EXPECT_EQ(10u, r.firstElement);
    EXPECT_EQ(14u, r.lastElement);
    // Ending after is strict: the hit on 10 ends exactly at 14 and is passed over, so 20 follows.
    HitRange pos{14, 0, 0, 0, 0, 0}, out{};
    ASSERT_EQ(0, HITnextEndingAfter(l, &pos, &out));
    EXPECT_EQ(20u, out.firstElement);
    pos.firstElement = 30;
    int32_t cursor = l->cursor;
    EXPECT_EQ(-1, HITnextEndingAfter(l, &pos, &out));
    EXPECT_EQ(cursor, l->cursor);
    // Element 25 lies beyond the last hit and gives -1, while 15 still has a hit after it but none
    // inside and gives 0.
    EXPECT_EQ(-1, HITcountInElement(l, 25));
    EXPECT_EQ(0, HITcountInElement(l, 15));
    EXPECT_EQ(1, HITcountInElement(l, 10));
    EXPECT_TRUE(HITanyInElement(l, 20));
    HITfree(l);
    // a subtree size with bits 5 and 6 set (100 = 0x64) is no match flag
    l = make({{10, 0, 100}});
    l->span = 100;
    r = HitRange{50, 0, 0, 0, 0, 0};
    ASSERT_EQ(0, HITfirstEndingAfter(l, &r));
    // 10 + 100 - 1 = 109. With the flag bits masked off the size would shrink to 4 and the hit
    // would end at 13, short of element 50.
    EXPECT_EQ(109u, r.lastElement);
    HITfree(l);
}

TEST(Hit, UnionAndSummedUnion)
{
    HitList *a = make({{1, 5, 1}, {2, 9, 1}, {7, 3, 1}});
    HitList *b = make({{2, 9, 1}, {3, 1, 1}, {7, 4, 1}});
    Hit **out = nullptr;
    // Six postings go in and (2,9) is in both lists, so five come out, still sorted.
    ASSERT_EQ(5, HITunionPostings(nullptr, a->pages, 3, b->pages, 3, &out));
    uint32_t elements[] = {1, 2, 3, 7, 7};
    int32_t words[] = {5, 9, 1, 3, 4};
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(elements[i], +HITat(out, i).element);
        EXPECT_EQ(words[i], +HITat(out, i).word);
    }
    HITfreePages(out, 5);
    // Here the result has one entry for each element, and the words are added up: 9 + 9 = 18 for
    // element 2 and 3 + 4 = 7 for element 7.
    ASSERT_EQ(4, HITsumPostings(nullptr, a->pages, 3, b->pages, 3, &out));
    EXPECT_EQ(18, +HITat(out, 1).word);
    EXPECT_EQ(7, +HITat(out, 3).word);
    HITfreePages(out, 4);
    // an empty side hands the other back as it is
    EXPECT_EQ(3, HITunionPostings(nullptr, a->pages, 3, nullptr, 0, &out));
    // The result is a's own page table, not a copy. HITfree(a) releases it, and freeing out as
    // well would release it twice.
    EXPECT_EQ(a->pages, out);
    HITfree(a);
    HITfree(b);
}

TEST(Hit, RemoveDuplicates)
{
    // Only a hit equal in all its fields goes: the last two share a position but differ in length,
    // and both stay.
    HitList *l = make({{1, 1, 1}, {1, 1, 1}, {1, 2, 1}, {1, 2, 2}});
    HITremoveDuplicates(l);
    EXPECT_EQ(3, l->count);
    HITfree(l);
}

} // namespace
