// Named-item lists: random operation sequences against a std::vector model,
// sorted insertion, case maps, the cursor, joining, sorting, bad handles and
// an exhausted heap.
#include "core/ilist.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/err.h"
#include "core/os.h"
#include "tests/support/faultsim.h"
#include "tests/support/testenv.h"

namespace {

// Drives lists of optionally named items through their calls and checks results, links, cursor and
// error reports against plain vectors or literal expectations. The fixture collects error numbers
// and texts in two shared vectors, so a test that checks reports in stages clears them in between.
// One helper walks a list into plain items, checking its links on the way, and another compares
// the outcome with a model. Heap failures are injected by a counter, and -1 switches them off
// again. The block count taken at the start must be back at the end, so a test has to destroy the
// lists it builds.
std::vector<int> reports;
std::vector<std::string> texts;
void collect(intptr_t, const char *, const char *text, int n)
{
    reports.push_back(n);
    // Stored as a std::string, so the text stays readable after the reporter's buffer has gone.
    texts.push_back(text);
}

class IlistTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        reports.clear();
        texts.clear();
        ERRsetCallback(nullptr, collect, 0);
        ERRsetLog(nullptr, nullptr);
        start = OSblockCount();
    }
    void TearDown() override
    {
        // A test that stops at a failed ASSERT may leave an injected failure active; it is lifted
        // here so the next test starts with a working heap.
        OSsetAllocFailAfter(-1);
        ERRsetCallback(nullptr, nullptr, 0);
        EXPECT_EQ(start, OSblockCount()) << "blocks leaked";
    }
    int32_t start = 0;
};

unsigned char upperMap[256];
// Fills the map during static initialisation, before main starts the tests that pass it to lists.
struct UpperInit {
    UpperInit()
    {
        // 'a' (97) becomes 65, while bytes outside a to z, those above 127 included, map to
        // themselves.
        for (int i = 0; i < 256; i++) upperMap[i] = (unsigned char)(i >= 'a' && i <= 'z' ? i - 32 : i);
    }
} upperInit;

// Makes a recognisable data pointer from a number. These tests compare or shift such pointers and
// never dereference them.
void *D(intptr_t v) { return (void *)v; }

struct Item {
    // Tells an item without a name from one named "", since both leave the string below empty.
    bool hasName;
    std::string name;
    void *data;
};

std::string fold(const std::string &s, const unsigned char *map)
{
    std::string r = s;
    // A null map means the name is used as it is. The index goes through unsigned char because a
    // plain char above 127 may be negative.
    if (map)
        for (auto &c : r) c = (char)map[(unsigned char)c];
    return r;
}

// The items of the list from head to tail, checking every back link.
std::vector<Item> contents(Ilist *l)
{
    std::vector<Item> out;
    IlistNode *prev = nullptr;
    for (IlistNode *n = l->head; n; n = n->next) {
        EXPECT_EQ(prev, n->prev);
        out.push_back({n->name != nullptr, n->name ? n->name : "", n->data});
        prev = n;
    }
    // After the walk prev is the last node reached, or null for an empty list, whose tail must
    // then be null too.
    EXPECT_EQ(prev, l->tail);
    return out;
}

bool same(const std::vector<Item> &a, const std::vector<Item> &b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); i++) {
        if (a[i].hasName != b[i].hasName || a[i].name != b[i].name || a[i].data != b[i].data) return false;
    }
    return true;
}

// Model of an unordered list: names stored through storeMap, compared through cmpMap.
struct Model {
    std::vector<Item> items;
    bool dups;
    const unsigned char *cmpMap, *storeMap;
    // An unnamed item matches no name, not even "". Both sides are folded, so a list that stores
    // names unfolded still finds "A" when asked for "a".
    bool eq(const Item &it, const std::string &name) const
    {
        return it.hasName && fold(it.name, cmpMap) == fold(name, cmpMap);
    }
    int find(const std::string &name) const
    {
        for (size_t i = 0; i < items.size(); i++)
            if (eq(items[i], name)) return (int)i;
        return -1;
    }
    int findLast(const std::string &name) const
    {
        for (int i = (int)items.size() - 1; i >= 0; i--)
            if (eq(items[i], name)) return i;
        return -1;
    }
    // 0-based index of a position, -1 for none.
    int index(int pos) const
    {
        int n = (int)items.size();
        // With three items, positions 1 and -3 give index 0, -1 gives 2, and 0, 4 and -4 give -1.
        if (pos > 0 && pos <= n) return pos - 1;
        if (pos < 0 && -pos <= n) return n + pos;
        return -1;
    }
    // A null name is never a duplicate, so unnamed items can repeat even where duplicates are
    // refused.
    bool refused(const char *name) const { return name && !dups && find(name) >= 0; }
    Item make(const char *name, void *data) const
    {
        return {name != nullptr, name ? fold(name, storeMap) : "", data};
    }
};

TEST_F(IlistTest, RandomOperationsMatchAVectorModel)
{
    struct Config {
        bool dups;
        const unsigned char *cmp, *store;
    } configs[] = {{true, nullptr, nullptr}, {false, nullptr, nullptr}, {false, upperMap, upperMap},
                   {true, upperMap, nullptr}};
    // "a" and "A" collide only in the configurations that compare through upperMap; "" is a real
    // name and null stands for no name.
    const char *names[] = {"a", "b", "A", "B", "c", "ab", "", nullptr};
    // The fixed seed repeats the same sequence, so a step number in a failure message can be
    // reproduced.
    std::mt19937 rng(1234);
    for (const Config &cf : configs) {
        Ilist *l = ILISTnew(0, cf.dups, cf.cmp, cf.store);
        ASSERT_NE(nullptr, l);
        Model m{{}, cf.dups, cf.cmp, cf.store};
        // The cursor is followed by the data it would return next (data are unique).
        int cursorIndex = -1;
        size_t outside = 0; // insertions at a position outside the list report 6407
        for (int step = 0; step < 4000; step++) {
            const char *name = names[rng() % 8];
            // Counting from 1 keeps the data unique and non-null, so removal by data has one
            // target and a null result can only mean that nothing was found.
            void *data = D(step + 1);
            int n = (int)m.items.size();
            // Runs from -n-2 to n+2, which is -5 to 5 for three items: the valid positions, zero,
            // and two beyond each end.
            int pos = (int)(rng() % (2 * n + 5)) - n - 2;
            auto erase = [&](int i) {
                // Removing an item before the cursor shifts it down. Removing the cursor's own
                // item leaves the index, which now names the successor. With three items and the
                // cursor at 2, erasing 2 leaves size 2, so the cursor becomes -1.
                if (cursorIndex > i) cursorIndex--;
                m.items.erase(m.items.begin() + i);
                if (cursorIndex >= (int)m.items.size()) cursorIndex = -1;
            };
            auto insert = [&](int i, Item it) {
                // An insertion at or before the cursor pushes its item one place on; an unset
                // cursor of -1 stays unset because i is never negative.
                if (cursorIndex >= i) cursorIndex++;
                m.items.insert(m.items.begin() + i, it);
            };
            switch (rng() % 14) {
            case 0: {
                bool ok = !m.refused(name);
                EXPECT_EQ(ok, ILISTprepend(l, name, data));
                if (ok) insert(0, m.make(name, data));
                break;
            }
            case 1: {
                bool ok = !m.refused(name);
                EXPECT_EQ(ok, ILISTappend(l, name, data));
                if (ok) insert(n, m.make(name, data));
                break;
            }
            case 2: {
                int i = m.index(pos);
                // A position must belong to an existing item, so an empty list accepts none, and n
                // + 1 does not work as an append.
                bool ok = pos != 0 && !m.refused(name) && i >= 0;
                EXPECT_EQ(ok, ILISTinsertAt(l, name, data, pos)) << pos;
                // Position zero and a refused name fail quietly, even if the position is also out
                // of range; only the remaining case adds an expected report.
                if (pos != 0 && !m.refused(name) && i < 0) outside++;
                if (ok) insert(i, m.make(name, data));
                break;
            }
            case 3: {
                EXPECT_EQ(n > 0, ILISTremoveHead(l));
                if (n > 0) erase(0);
                break;
            }
            case 4: {
                EXPECT_EQ(n > 0, ILISTremoveTail(l));
                if (n > 0) erase(n - 1);
                break;
            }
            case 5: {
                int i = m.index(pos);
                EXPECT_EQ(i >= 0, ILISTdeleteAt(l, pos));
                if (i >= 0) erase(i);
                break;
            }
            case 6: {
                if (!name) break;
                int i = m.find(name);
                EXPECT_EQ(i >= 0, ILISTdelete(l, name));
                if (i >= 0) erase(i);
                break;
            }
            case 7: {
                int i = n ? (int)(rng() % n) : -1;
                // Stored data are positive step numbers, so D(-5) cannot be found when the list is
                // empty.
                void *d = i >= 0 ? m.items[i].data : D(-5);
                EXPECT_EQ(i >= 0, ILISTremoveData(l, d));
                if (i >= 0) erase(i);
                break;
            }
            case 8: {
                if (!name) break;
                int i = m.find(name), j = m.findLast(name);
                EXPECT_EQ(i >= 0 ? m.items[i].data : nullptr, ILISTget(l, name));
                // A failed search leaves -1 in position here, but 0 after ILISTgetLast below.
                // Callers cannot use one test for both.
                EXPECT_EQ(i >= 0 ? i + 1 : -1, l->position);
                EXPECT_EQ(j >= 0 ? m.items[j].data : nullptr, ILISTgetLast(l, name));
                EXPECT_EQ(j >= 0 ? j + 1 : 0, l->position);
                EXPECT_EQ(i + 1, ILISTposition(l, name));
                break;
            }
            case 9: {
                int i = m.index(pos);
                const char *got = ILISTnameAt(l, pos);
                if (i < 0 || !m.items[i].hasName) EXPECT_EQ(nullptr, got);
                else EXPECT_STREQ(m.items[i].name.c_str(), got);
                EXPECT_EQ(i >= 0 ? m.items[i].data : nullptr, ILISTdataAt(l, pos));
                // Position is normalised to count from the head: for three items, asking for -1
                // leaves 3, and a position outside the list leaves 0.
                EXPECT_EQ(i + 1, l->position);
                break;
            }
            case 10: {
                int i = m.index(pos);
                bool ok = i >= 0 && name;
                EXPECT_EQ(ok, ILISTrenameAt(l, name, pos));
                // Renaming does not consult refused, so it can create equal names even in a list
                // that refuses duplicates on insertion. The data pointer is kept and the new name
                // goes through storeMap.
                if (ok) m.items[i] = m.make(name, m.items[i].data);
                break;
            }
            case 11: {
                int i = m.index(pos);
                IlistNode *node = ILISTcursorSet(l, pos);
                EXPECT_EQ(i >= 0, node != nullptr);
                // A position outside the list also clears a cursor set earlier, because i is -1
                // then.
                cursorIndex = i;
                break;
            }
            case 12: {
                const char *nm = nullptr;
                void *d = nullptr;
                bool ok = ILISTcursorNext(l, &nm, &d);
                EXPECT_EQ(cursorIndex >= 0, ok);
                if (cursorIndex >= 0) {
                    EXPECT_EQ(m.items[cursorIndex].data, d);
                    // Returning the last item ends the traversal, and later calls fail until the
                    // cursor is set again.
                    cursorIndex = cursorIndex + 1 < (int)m.items.size() ? cursorIndex + 1 : -1;
                }
                break;
            }
            case 13:
                // Clears about once in 280 steps, which leaves the list time to grow in between.
                if (rng() % 20 == 0) {
                    ILISTclear(l);
                    m.items.clear();
                    cursorIndex = -1;
                }
                break;
            }
            // Compared after each step, so a failure names the first operation that made list and
            // model differ.
            ASSERT_TRUE(same(m.items, contents(l))) << "step " << step;
            ASSERT_EQ((int)m.items.size(), ILISTcount(l));
            ASSERT_EQ(!m.items.empty(), ILISTnotEmpty(l));
            ASSERT_EQ(m.items.empty() ? nullptr : m.items.front().data, ILISTheadData(l));
            ASSERT_EQ(m.items.empty() ? nullptr : m.items.back().data, ILISTtailData(l));
        }
        ILISTdestroy(l);
        EXPECT_EQ(outside, reports.size());
        // Together with the count above, this shows that refused duplicates and removals from an
        // empty list report nothing.
        EXPECT_EQ(0, std::count_if(reports.begin(), reports.end(), [](int n) { return n != 6407; }));
        reports.clear();
    }
}

TEST_F(IlistTest, SortedInsertionMatchesAStableModel)
{
    for (int dups = 0; dups < 2; dups++) {
        Ilist *l = ILISTnew(1, dups, nullptr, nullptr);
        std::vector<Item> model;
        std::mt19937 rng(99 + dups);
        for (int i = 0; i < 2000; i++) {
            // One or two letters from a to d give few distinct names, so duplicates come up often
            // in 2000 rounds.
            std::string name(1 + rng() % 2, 'a');
            for (auto &c : name) c = (char)('a' + rng() % 4);
            if (rng() % 10 == 0) name[0] = (char)0xE9; // unsigned order puts it last
            auto at = std::upper_bound(model.begin(), model.end(), name,
                                       [](const std::string &k, const Item &it) { return k < it.name; });
            bool present = std::any_of(model.begin(), model.end(), [&](const Item &it) { return it.name == name; });
            // The result is a 1-based position, or 0 for a refused duplicate. Adding b to a, b, b,
            // c finds index 3, after the equal names, and so expects 4. It is computed before the
            // insertion below invalidates the iterator.
            int expect = (!dups && present) ? 0 : (int)(at - model.begin()) + 1;
            ASSERT_EQ(expect, ILISTinsertSorted(l, name.c_str(), D(i + 1)));
            if (expect) model.insert(at, {true, name, D(i + 1)});
            if (rng() % 7 == 0 && !model.empty()) {
                ILISTremoveHead(l);
                model.erase(model.begin());
            }
        }
        ASSERT_TRUE(same(model, contents(l)));
        ILISTdestroy(l);
    }
}

TEST_F(IlistTest, OrderedListsAcceptOnlySortedInsertion)
{
    Ilist *l = ILISTnew(1, 1, nullptr, nullptr);
    EXPECT_EQ(1, ILISTinsertSorted(l, "b", D(1)));
    EXPECT_EQ(1, ILISTinsertSorted(l, "a", D(2)));
    EXPECT_EQ(3, ILISTinsertSorted(l, "c", D(3)));
    EXPECT_EQ(3, ILISTinsertSorted(l, "b", D(4)));
    char buf[32];
    EXPECT_STREQ("a b b c", ILISTjoinNames(l, buf, sizeof buf, " "));
    EXPECT_EQ(D(4), ILISTdataAt(l, 3)); // the second b after the first
    EXPECT_TRUE(reports.empty());
    EXPECT_FALSE(ILISTappend(l, "d", D(5)));
    EXPECT_FALSE(ILISTprepend(l, "d", D(5)));
    EXPECT_FALSE(ILISTinsertAt(l, "d", D(5), 1));
    EXPECT_FALSE(ILISTrenameAt(l, "d", 1));
    // Four calls are refused but only three report, so one of the refusals is silent.
    EXPECT_EQ((std::vector<int>{6406, 6406, 6406}), reports);
    EXPECT_EQ(4, ILISTcount(l));
    ILISTdestroy(l);

    reports.clear();
    Ilist *u = ILISTnew(0, 0, nullptr, nullptr);
    EXPECT_EQ(0, ILISTinsertSorted(u, "a", D(1)));
    EXPECT_TRUE(ILISTappend(u, "A", D(1)));
    EXPECT_FALSE(ILISTappend(u, "A", D(2))); // a duplicate is refused quietly
    EXPECT_FALSE(ILISTinsertAt(u, "B", D(2), 5));
    EXPECT_FALSE(ILISTinsertAt(u, "B", D(2), 0));
    // The first number comes from sorted insertion into an unordered list, the second from
    // position 5. Position 0 is refused without a report.
    EXPECT_EQ((std::vector<int>{6405, 6407}), reports);
    EXPECT_EQ(1, ILISTcount(u));
    ILISTdestroy(u);
}

TEST_F(IlistTest, CaseMapsStoreAndCompareNames)
{
    Ilist *l = ILISTnew(0, 0, upperMap, upperMap);
    EXPECT_TRUE(ILISTappend(l, "Name", D(7)));
    EXPECT_STREQ("NAME", ILISTheadName(l));
    EXPECT_EQ(D(7), ILISTget(l, "name"));
    EXPECT_FALSE(ILISTappend(l, "nAmE", D(8)));
    ILISTdestroy(l);

    // Without maps names are compared byte for byte, so "Name" and "name" live side by side even
    // with duplicates refused.
    Ilist *exact = ILISTnew(0, 0, nullptr, nullptr);
    ILISTappend(exact, "Name", D(1));
    EXPECT_EQ(nullptr, ILISTget(exact, "name"));
    EXPECT_TRUE(ILISTappend(exact, "name", D(2)));
    ILISTdestroy(exact);
}

TEST_F(IlistTest, PositionsCountFromEitherEnd)
{
    Ilist *l = ILISTnew(0, 1, nullptr, nullptr);
    for (const char *n : {"a", "b", "c"}) ILISTappend(l, n, nullptr);
    EXPECT_STREQ("c", ILISTnameAt(l, -1));
    EXPECT_STREQ("a", ILISTnameAt(l, -3));
    EXPECT_EQ(1, l->position);
    EXPECT_EQ(nullptr, ILISTnameAt(l, 0));
    EXPECT_EQ(nullptr, ILISTnameAt(l, 4));
    EXPECT_EQ(nullptr, ILISTnameAt(l, -4));
    EXPECT_TRUE(ILISTinsertAt(l, "z", nullptr, -1)); // before the last
    char buf[16];
    EXPECT_STREQ("abzc", ILISTjoinNames(l, buf, sizeof buf, nullptr));
    EXPECT_TRUE(reports.empty());
    ILISTdestroy(l);
}

TEST_F(IlistTest, RemovingTheCursorItemMovesTheCursorOn)
{
    struct Case {
        const char *what;
        bool (*remove)(Ilist *);
    } cases[] = {
        {"position", [](Ilist *l) { return ILISTdeleteAt(l, 2); }},
        {"name", [](Ilist *l) { return ILISTdelete(l, "b"); }},
        {"data", [](Ilist *l) { return ILISTremoveData(l, D(2)); }},
    };
    for (const Case &c : cases) {
        Ilist *l = ILISTnew(0, 0, nullptr, nullptr);
        ILISTappend(l, "a", D(1));
        ILISTappend(l, "b", D(2));
        ILISTappend(l, "c", D(3));
        // The cursor stands on b, the item each case removes by a different route; the next call
        // must then give c instead of touching the removed node.
        ASSERT_NE(nullptr, ILISTcursorSet(l, 2));
        ASSERT_TRUE(c.remove(l)) << c.what;
        const char *name = nullptr;
        void *data = nullptr;
        ASSERT_TRUE(ILISTcursorNext(l, &name, &data)) << c.what;
        EXPECT_STREQ("c", name) << c.what;
        EXPECT_EQ(D(3), data);
        // Both output pointers may be null when the caller only wants to know whether an item is
        // left.
        EXPECT_FALSE(ILISTcursorNext(l, nullptr, nullptr));
        ILISTdestroy(l);
    }
    Ilist *l = ILISTnew(0, 0, nullptr, nullptr);
    ILISTappend(l, "a", D(1));
    ILISTappend(l, "b", D(2));
    // Here the cursor is on the tail, which has no successor, so removing it leaves the cursor
    // unset.
    ILISTcursorSet(l, -1);
    ILISTremoveTail(l);
    EXPECT_FALSE(ILISTcursorNext(l, nullptr, nullptr));
    ILISTcursorSet(l, 1);
    ILISTremoveHead(l);
    EXPECT_FALSE(ILISTcursorNext(l, nullptr, nullptr));
    EXPECT_EQ(nullptr, ILISTcursorSet(l, 1));
    ILISTdestroy(l);
}

TEST_F(IlistTest, JoinNamesCutsAtTheBufferSize)
{
    Ilist *l = ILISTnew(0, 1, nullptr, nullptr);
    ILISTappend(l, "a", nullptr);
    ILISTappend(l, nullptr, nullptr); // adds nothing
    ILISTappend(l, "b", nullptr);
    ILISTappend(l, "c", nullptr);
    // The size includes the terminator and a cut may fall inside a separator: size 6 holds the
    // five characters "a, b,", and size 1 only the terminator.
    struct {
        int size;
        const char *sep;
        const char *expect;
    } cases[] = {{6, ", ", "a, b,"}, {100, ", ", "a, b, c"}, {1, ", ", ""}, {100, nullptr, "abc"}, {3, "", "ab"}};
    for (auto &c : cases) {
        char buf[100];
        // The filler makes a missing terminator show up as extra x characters in the comparison.
        memset(buf, 'x', sizeof buf);
        EXPECT_STREQ(c.expect, ILISTjoinNames(l, buf, c.size, c.sep)) << c.size;
    }
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(nullptr, ILISTjoinNames(l, nullptr, 10, ","));
    char buf[4] = "zz";
    // A null list still empties the buffer and returns it, so the caller can print the result
    // after the error.
    EXPECT_EQ(buf, ILISTjoinNames(nullptr, buf, 4, ","));
    EXPECT_STREQ("", buf);
    EXPECT_EQ((std::vector<int>{6402, 6400}), reports);
    ILISTdestroy(l);
}

// Compares only the bits above the lowest four, so 0x21 and 0x23 count as equal and their order
// shows whether the sort is stable. The context must arrive unchanged as 42.
int byData(intptr_t ctx, const char *, void *a, const char *, void *b)
{
    EXPECT_EQ(42, ctx);
    return (int)(((intptr_t)a >> 4) - ((intptr_t)b >> 4));
}

TEST_F(IlistTest, SortReordersARangeLikeStableSort)
{
    std::mt19937 rng(5);
    for (int round = 0; round < 200; round++) {
        int n = (int)(rng() % 30);
        Ilist *l = ILISTnew(0, 1, nullptr, nullptr);
        std::vector<void *> model;
        for (int i = 0; i < n; i++) {
            // The sort key, 0 to 7, sits above the low four bits, which carry the insertion index:
            // key 3 at index 5 gives 53.
            void *d = D((intptr_t)(rng() % 8) * 16 + i % 16);
            ILISTappend(l, "x", d);
            model.push_back(d);
        }
        int first = (int)(rng() % 34) - 2, last = (int)(rng() % 34) - 2;
        // A first below 1 means the head, and a last that is not positive or exceeds n means the
        // tail: with ten items, -1 and 0 select 1 to 10.
        int f = first < 1 ? 1 : first, t = (last <= 0 || last > n) ? n : last;
        // An empty list has t = 0 and f at least 1, so sorting it is refused. A range of one item
        // succeeds and changes nothing.
        bool ok = t >= f;
        ASSERT_EQ(ok, ILISTsort(l, first, last, byData, 42));
        if (ok && t > f)
            std::stable_sort(model.begin() + f - 1, model.begin() + t,
                             [](void *a, void *b) { return ((intptr_t)a >> 4) < ((intptr_t)b >> 4); });
        std::vector<Item> items = contents(l);
        ASSERT_EQ(model.size(), items.size());
        for (size_t i = 0; i < model.size(); i++) ASSERT_EQ(model[i], items[i].data) << round;
        ILISTdestroy(l);
    }
}

TEST_F(IlistTest, ReusedSpareNodesNeverKeepAnOldName)
{
    Ilist *l = ILISTnew(0, 1, nullptr, nullptr);
    ILISTappend(l, "first", D(1));
    ILISTremoveHead(l);
    ASSERT_NE(nullptr, l->spare);
    // The name must be gone while the node waits; otherwise the unnamed append below would appear
    // to be called "first".
    EXPECT_EQ(nullptr, l->spare->name);
    ILISTappend(l, nullptr, D(2)); // reuses the spare node
    EXPECT_EQ(nullptr, ILISTheadName(l));
    ILISTclear(l);
    ILISTappend(l, "again", D(3));
    EXPECT_STREQ("again", ILISTheadName(l));
    ILISTdestroy(l);
}

TEST_F(IlistTest, BadHandlesAreReportedAndLeftAlone)
{
    Ilist fake;
    memset(&fake, 0, sizeof fake);
    // Seven letters and the terminator fill the eight bytes copied.
    memcpy(fake.tag, "ILFREED", 8);
    // List and node are on the stack, so freeing either would be an error; a bad tag has to stop
    // both calls before they follow head.
    IlistNode node = {nullptr, nullptr, nullptr, D(1)};
    fake.head = fake.tail = &node;
    fake.count = 1;
    // The message wording checked below comes from this file, so it is set before the calls and
    // reset after them.
    ERRsetErrorsFile(TESTsourcePath("sample/data/config/C/ERRORS.TXT").c_str());
    ILISTdestroy(&fake);
    ILISTclear(&fake);
    ERRsetErrorsFile(nullptr);
    EXPECT_EQ((std::vector<int>{8415, 8416, 8415, 8416}), reports);
    ASSERT_EQ(4u, texts.size());
    EXPECT_NE(std::string::npos, texts[1].find("The list handle holds the tag \"ILFREED\"")) << texts[1];
    EXPECT_EQ(&node, fake.head);

    reports.clear();
    ILISTdestroy(nullptr);
    EXPECT_FALSE(ILISTappend(nullptr, "a", nullptr));
    EXPECT_EQ(0, ILISTinsertSorted(nullptr, "a", nullptr));
    EXPECT_EQ(0, ILISTcount(nullptr));
    EXPECT_EQ(nullptr, ILISTget(nullptr, "a"));
    EXPECT_FALSE(ILISTcursorNext(nullptr, nullptr, nullptr));
    // Of the six calls with a null list only two report; the others just return their failure
    // value.
    EXPECT_EQ((std::vector<int>{6400, 6400}), reports);
}

TEST_F(IlistTest, BrokenBackLinkIsReportedOnDestroy)
{
    Ilist *l = ILISTnew(0, 1, nullptr, nullptr);
    ILISTappend(l, "a", nullptr);
    ILISTappend(l, "b", nullptr);
    IlistNode *second = l->head->next;
    second->prev = second; // damaged
    // The damage is reported once, and both nodes must still be freed, or the block count in
    // TearDown would differ.
    ILISTdestroy(l);
    EXPECT_EQ((std::vector<int>{8418}), reports);
}

TEST_F(IlistTest, ExhaustedHeapLeavesTheListUnchanged)
{
    Ilist *l = ILISTnew(0, 1, nullptr, nullptr);
    ILISTappend(l, "keep", D(1));
    OSsetAllocFailAfter(0);
    EXPECT_FALSE(ILISTappend(l, "node", D(2)));
    // One allocation succeeds and the next fails, so a node obtained without its name must not end
    // up in the list or leak.
    OSsetAllocFailAfter(1); // the node, not its name
    EXPECT_FALSE(ILISTprepend(l, "name", D(3)));
    OSsetAllocFailAfter(0);
    // The new name has to be obtained before the old one is released, since "keep" is still
    // expected afterwards.
    EXPECT_FALSE(ILISTrenameAt(l, "new", 1));
    OSsetAllocFailAfter(-1);
    EXPECT_EQ((std::vector<int>{6411, 6412, 6412}), reports);
    EXPECT_EQ(1, ILISTcount(l));
    EXPECT_STREQ("keep", ILISTheadName(l));
    ILISTappend(l, "b", D(16));
    OSsetAllocFailAfter(0);
    // Sorting needs memory of its own; when it gets none, it fails with the order untouched.
    EXPECT_FALSE(ILISTsort(l, 1, 2, byData, 42));
    OSsetAllocFailAfter(-1);
    EXPECT_EQ(D(1), ILISTheadData(l));
    ILISTdestroy(l);
    OSsetAllocFailAfter(0);
    EXPECT_EQ(nullptr, ILISTnew(0, 0, nullptr, nullptr));
    OSsetAllocFailAfter(-1);
    // A list built, sorted and renamed under each failure in turn.
    FAULTeachAllocation([](int) {
        Ilist *list = ILISTnew(0, 1, nullptr, nullptr);
        if (!list) return false;
        bool ok = true;
        for (int i = 0; i < 12 && ok; i++) ok = ILISTappend(list, std::to_string(12 - i).c_str(), D(12 - i));
        ok = ok && ILISTsort(list, 1, 0, byData, 42);
        ok = ok && ILISTrenameAt(list, "first", 1);
        // Runs after a failed step as well, so a partly built list leaves no blocks behind in that
        // round.
        ILISTdestroy(list);
        // The result tells the helper whether the whole sequence got through without a failure.
        return ok;
    });
}

} // namespace
