// Ordered tree: random operation sequences against std::set (contents, lower
// bounds, cursor walks interleaved with deletions), the splay of every fifth
// insertion, pool nodes and an exhausted heap.
#include "core/tree.h"

#include <gtest/gtest.h>

#include <iterator>
#include <optional>
#include <random>
#include <set>
#include <vector>

#include "core/err.h"
#include "core/falloc.h"
#include "core/os.h"
#include "tests/support/faultsim.h"

namespace {

// Brackets each test with a block count, so a node or tree left behind fails the test that leaked
// it.
class TreeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ERRsetCallback(nullptr, [](intptr_t, const char *, const char *, int) {}, 0);
        start = OSblockCount();
    }
    void TearDown() override
    {
        // Allocation failures are turned off first, so a test that ends early cannot hand them on
        // to the next one.
        OSsetAllocFailAfter(-1);
        ERRsetCallback(nullptr, nullptr, 0);
        EXPECT_EQ(start, OSblockCount()) << "blocks leaked";
    }
    int32_t start = 0;
};

// The tree stores plain pointers, so the tests put integers in them and need no memory for the
// data. The value 0 becomes a null pointer, for which a find that hits and one that misses return
// the same thing.
void *D(intptr_t v) { return (void *)v; }
intptr_t V(const void *p) { return (intptr_t)p; }

// Returns the raw difference, not just -1/0/1: only the sign may count.
int byValue(const void *key, void *data, intptr_t context)
{
    // The context multiplies the difference, so a context of 1000 turns a distance of 3 into 3000.
    // Keys and context must stay small enough for the product to fit an int, and a context of 0
    // would make all items equal.
    return (int)((V(key) - V(data)) * context);
}

// Checks parent links and the order of the whole tree; returns the values in order.
std::vector<intptr_t> inorder(Tree *t)
{
    // An explicit stack replaces recursion, so a tree that has degenerated into a long chain can
    // still be walked.
    std::vector<intptr_t> out;
    std::vector<TreeNode *> stack;
    TreeNode *n = t->root;
    EXPECT_TRUE(n == nullptr || n->parent == nullptr);
    while (n || !stack.empty()) {
        while (n) {
            // Links are checked from the parent's side as each node is pushed, so every node below
            // the root has its back link compared once.
            if (n->left) {
                EXPECT_EQ(n, n->left->parent);
            }
            if (n->right) {
                EXPECT_EQ(n, n->right->parent);
            }
            stack.push_back(n);
            n = n->left;
        }
        n = stack.back();
        stack.pop_back();
        out.push_back(V(n->data));
        n = n->right;
    }
    return out;
}

TEST_F(TreeTest, RandomOperationsMatchAStdSet)
{
    std::mt19937 rng(2024);
    for (int usePool = 0; usePool < 2; usePool++) {
        Falloc *pool = usePool ? FALLOCnew() : nullptr;
        Tree *t = TREEnew(0, byValue, 1, pool);
        TREEsetContext(t, 1000);
        std::set<intptr_t> model;
        // Models the tree's own cursor. It starts empty, so a TREEnext before any TREEfirst must
        // fail, and once a walk has run off the end, later insertions do not revive it.
        std::optional<intptr_t> cursor; // the value the next TREEnext returns
        for (int step = 0; step < 30000; step++) {
            // A range of 500 values over 30000 steps makes repeated insertions, hits and misses
            // all frequent.
            intptr_t v = (intptr_t)(rng() % 500);
            switch (rng() % 6) {
            case 0:
            case 1: {
                bool fresh = model.insert(v).second;
                // The item comes back whether it was new or already there, and `last` must point
                // at its node in both cases.
                EXPECT_EQ(D(v), TREEinsert(t, D(v)));
                EXPECT_EQ(v, V(t->last->data));
                (void)fresh;
                break;
            }
            case 2: {
                bool had = model.erase(v) != 0;
                // Deleting the item the cursor waits on moves the cursor to the next larger one.
                // With 12 and 40 stored and the cursor on 12, deleting 12 makes 40 the next
                // result.
                if (had && cursor && *cursor == v) {
                    auto it = model.upper_bound(v);
                    cursor = it == model.end() ? std::nullopt : std::optional<intptr_t>(*it);
                }
                EXPECT_EQ(had ? D(v) : nullptr, TREEdelete(t, D(v)));
                break;
            }
            case 3:
                EXPECT_EQ(model.count(v) ? D(v) : nullptr, TREEfind(t, D(v)));
                break;
            case 4: {
                // A null key starts the walk at the smallest item. D(0) is null as well, which
                // does no harm: no value is below 0, so its lower bound is the smallest item too.
                bool useNull = rng() % 8 == 0;
                auto it = useNull ? model.begin() : model.lower_bound(v);
                cursor = it == model.end() ? std::nullopt : std::optional<intptr_t>(*it);
                EXPECT_EQ(cursor.has_value(), TREEfirst(t, useNull ? nullptr : D(v)));
                break;
            }
            default: {
                void *d = nullptr;
                EXPECT_EQ(cursor.has_value(), TREEnext(t, &d));
                if (cursor) {
                    EXPECT_EQ(*cursor, V(d));
                    // The successor is looked up only after the current value was returned, so an
                    // item inserted just behind the cursor still takes part in the walk.
                    auto it = model.upper_bound(*cursor);
                    cursor = it == model.end() ? std::nullopt : std::optional<intptr_t>(*it);
                }
                break;
            }
            }
            ASSERT_EQ((int)model.size(), TREEcount(t));
            // The full walk visits every node, so it runs once in a thousand steps, while the
            // count is compared at each step.
            if (step % 1000 == 0) {
                ASSERT_EQ(std::vector<intptr_t>(model.begin(), model.end()), inorder(t)) << step;
            }
        }
        ASSERT_EQ(std::vector<intptr_t>(model.begin(), model.end()), inorder(t));
        // Clearing empties the tree but leaves it usable, as the insertion below shows; destroying
        // it then has a node to release.
        EXPECT_TRUE(TREEclear(t));
        EXPECT_EQ(0, TREEcount(t));
        EXPECT_FALSE(TREEfirst(t, nullptr));
        TREEinsert(t, D(1));
        TREEdestroy(t);
        // The pool goes after the tree whose nodes it supplies. In the first round it is null.
        FALLOCdestroy(pool);
    }
}

TEST_F(TreeTest, EveryFifthInsertionIsRaisedToTheRoot)
{
    Tree *t = TREEnew(0, byValue, 1, nullptr);
    TREEsetContext(t, 1);
    for (intptr_t v = 1; v <= 5; v++) TREEinsert(t, D(v));
    // Five ascending values still form a bare right-hand chain from 1 to 5. The sixth is the one
    // that moves to the root.
    EXPECT_EQ(1, V(t->root->data));
    int depth = 0;
    for (TreeNode *n = t->root; n; n = n->right, depth++) EXPECT_EQ(nullptr, n->left);
    EXPECT_EQ(5, depth);
    TREEinsert(t, D(6));
    EXPECT_EQ(6, V(t->root->data));
    EXPECT_EQ((std::vector<intptr_t>{1, 2, 3, 4, 5, 6}), inorder(t));

    // Sorted input: the newest items stay near the root, so inserting in order
    // costs a few steps each (older items sink, about one level per five).
    for (intptr_t v = 7; v <= 100000; v++) {
        TREEinsert(t, D(v));
        // After 6 became the root, 7 to 10 stretch the right spine to five nodes. Without another
        // raise 11 would make it six, so the limit holds only if the raising goes on regularly.
        // Because the spine stays short, measuring it after each insertion is cheap.
        int spine = 0;
        for (TreeNode *n = t->root; n; n = n->right) spine++;
        ASSERT_LE(spine, 5) << v;
    }
    EXPECT_EQ(100000, TREEcount(t));
    TREEdestroy(t);
}

TEST_F(TreeTest, LowerBoundsAndEqualInsertions)
{
    Tree *t = TREEnew(0, byValue, 1, nullptr);
    TREEsetContext(t, 1);
    for (intptr_t v : {10, 20, 30}) TREEinsert(t, D(v));
    // An equal item is not added a second time; the call still returns it as a success.
    EXPECT_EQ(D(20), TREEinsert(t, D(20)));
    EXPECT_EQ(3, TREEcount(t));
    // A key between two items leads to the larger one, 15 to 20, and a key above the largest, 31,
    // leaves no walk to continue.
    struct {
        intptr_t key;
        bool found;
        intptr_t first;
    } cases[] = {{5, true, 10}, {10, true, 10}, {15, true, 20}, {25, true, 30}, {30, true, 30}, {31, false, 0}};
    for (auto &c : cases) {
        ASSERT_EQ(c.found, TREEfirst(t, D(c.key))) << c.key;
        void *d = nullptr;
        EXPECT_EQ(c.found, TREEnext(t, &d));
        if (c.found) {
            EXPECT_EQ(c.first, V(d)) << c.key;
        }
    }
    EXPECT_EQ(nullptr, TREEdelete(t, D(15)));
    EXPECT_EQ(nullptr, TREEfind(t, D(15)));
    TREEdestroy(t);
}

TEST_F(TreeTest, DeletionsDuringAWalkKeepOrderAndCursor)
{
    // A full tree: deleting nodes with two children moves the predecessor's data.
    Tree *t = TREEnew(0, byValue, 1, nullptr);
    TREEsetContext(t, 1);
    for (intptr_t v : {50, 30, 70, 20, 40, 60, 80}) TREEinsert(t, D(v));
    ASSERT_TRUE(TREEfirst(t, D(30)));
    // The predecessor of 30 is 20, so a cursor that simply stayed on this node would return 20,
    // which lies before the start of the walk. It has to go on to 40.
    EXPECT_EQ(D(30), TREEdelete(t, D(30))); // under the cursor, two children
    void *d = nullptr;
    ASSERT_TRUE(TREEnext(t, &d));
    EXPECT_EQ(40, V(d));
    // The cursor stands on 50; deleting 40 (its predecessor) keeps it there.
    EXPECT_EQ(D(40), TREEdelete(t, D(40)));
    ASSERT_TRUE(TREEnext(t, &d));
    EXPECT_EQ(50, V(d));
    // Returning 50 moved the cursor to 60, so this deletion again hits the item that is due next.
    EXPECT_EQ(D(60), TREEdelete(t, D(60)));
    ASSERT_TRUE(TREEnext(t, &d));
    EXPECT_EQ(70, V(d));
    EXPECT_EQ((std::vector<intptr_t>{20, 50, 70, 80}), inorder(t));
    TREEdestroy(t);
    TREEdestroy(nullptr);
    EXPECT_EQ(0, TREEcount(nullptr));
    EXPECT_EQ(nullptr, TREEinsert(nullptr, D(1)));
}

TEST_F(TreeTest, ExhaustedHeapLeavesTheTreeUnchanged)
{
    Tree *t = TREEnew(0, byValue, 1, nullptr);
    TREEsetContext(t, 1);
    TREEinsert(t, D(1));
    OSsetAllocFailAfter(0);
    EXPECT_EQ(nullptr, TREEinsert(t, D(2)));
    EXPECT_EQ(nullptr, TREEnew(0, byValue, 1, nullptr));
    OSsetAllocFailAfter(-1);
    EXPECT_EQ(1, TREEcount(t));
    EXPECT_EQ((std::vector<intptr_t>{1}), inorder(t));
    EXPECT_EQ(nullptr, TREEnew(0, nullptr, 1, nullptr));
    TREEdestroy(t);
    // Building a whole tree: each failure leaves a tree that holds exactly what
    // was inserted before it.
    FAULTeachAllocation([](int) {
        Tree *tree = TREEnew(0, byValue, 1, nullptr);
        if (!tree) return false;
        TREEsetContext(tree, 1);
        int inserted = 0;
        for (int i = 1; i <= 20; i++) {
            // As 7 and 20 have no common factor, i * 7 % 20 + 1 gives each value from 1 to 20
            // once, in mixed order: 8, 15, 2 and so on. No duplicate blurs the count, and 0 never
            // occurs, whose null pointer would look like a failed insertion.
            if (!TREEinsert(tree, D(i * 7 % 20 + 1))) break;
            inserted++;
        }
        EXPECT_EQ(inserted, TREEcount(tree));
        TREEdestroy(tree);
        // True only when all twenty insertions succeeded, which tells the helper that this run was
        // complete.
        return inserted == 20;
    });
}

} // namespace
