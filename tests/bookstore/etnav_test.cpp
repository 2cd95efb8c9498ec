// Element navigation: links, derived positions, the walk in both directions,
// links too far for 16 bits, the parent cache and damaged links.
#include "bookstore/etnav.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bookstore/etint.h"
#include "core/bio.h"
#include "core/os.h"
#include "tests/bookstore/booktest.h"
#include "tests/support/testenv.h"

namespace {

// 1 #ROOT, 2 DOC, 3 A, 4 text, 5 B, 6 C, 7 text, 8 D, 9 E
const char *kTree = "<#ROOT><DOC><A>a</><B><C>c</><D/></><E/></></>";

class EtNavTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = TESTscratchDir("etnav");
        ASSERT_TRUE(BOOKTESTwrite(db, "tree", kTree));
        book = ETopenBook(db.c_str(), "tree", 0);
        ASSERT_NE(nullptr, book);
    }
    void TearDown() override
    {
        ETcloseBook(book);
        EXPECT_EQ(0, BIOopenHandleCount());
    }
    std::string walk(Eid root, Eid start, int event, int direction, int descend)
    {
        EtWalk *w = ETnewWalk(book, root, start, event, direction, descend);
        if (!w) return "null";
        std::string out;
        Eid e;
        int ev;
        while (ETwalkNext(w, &e, &ev)) out += (ev > 0 ? "+" : "-") + std::to_string(e) + " ";
        ETfreeWalk(w);
        return out;
    }
    std::string db;
    EtBook *book = nullptr;
};

TEST_F(EtNavTest, LinksAndDerivedPositions)
{
    struct {
        Eid e, parent, first, last, next, prev, lastDesc, preorder, nearest;
    } cases[] = {
        {1, 0, 2, 2, 0, 0, 9, 2, 1},  {2, 1, 3, 9, 0, 0, 9, 3, 2}, {3, 2, 4, 4, 5, 0, 4, 4, 3},
        {4, 3, 0, 0, 0, 0, 4, 5, 3},  {5, 2, 6, 8, 9, 3, 8, 6, 5}, {7, 6, 0, 0, 0, 0, 7, 8, 6},
        {8, 5, 0, 0, 0, 6, 8, 9, 8},  {9, 2, 0, 0, 0, 5, 9, 0, 9},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.parent, ETparent(book, c.e)) << c.e;
        EXPECT_EQ(c.first, ETfirstChild(book, c.e)) << c.e;
        EXPECT_EQ(c.last, ETlastChild(book, c.e)) << c.e;
        EXPECT_EQ(c.next, ETnextSibling(book, c.e)) << c.e;
        EXPECT_EQ(c.prev, ETprevSibling(book, c.e)) << c.e;
        EXPECT_EQ(c.lastDesc, ETlastDescendant(book, c.e)) << c.e;
        EXPECT_EQ(c.preorder, ETnextPreorder(book, c.e)) << c.e;
        EXPECT_EQ(c.nearest, ETnearestElement(book, c.e)) << c.e;
    }
    EXPECT_EQ(ETnthChild(book, 2, 0), ETnthChild(book, 2, 1));
    EXPECT_EQ(5u, ETnthChild(book, 2, 2));
    EXPECT_EQ(9u, ETnthChild(book, 2, -1));
    EXPECT_EQ(3u, ETnthChild(book, 2, -3));
    EXPECT_EQ(0u, ETnthChild(book, 2, 4));
    EXPECT_EQ(0u, ETnthChild(book, 2, -4));
    EXPECT_EQ(8u, ETnextAfterSubtree(book, 2, 7));
    EXPECT_EQ(9u, ETnextAfterSubtree(book, 2, 8));
    EXPECT_EQ(0u, ETnextAfterSubtree(book, 5, 8));
    EXPECT_EQ(0u, ETnextAfterSubtree(book, 5, 5));
    EXPECT_TRUE(ETisInSubtree(book, 8, 5));
    EXPECT_FALSE(ETisInSubtree(book, 9, 5));
    EXPECT_FALSE(ETisInSubtree(book, 4, 5));
    EXPECT_EQ(0u, ETparent(book, 0));
    EXPECT_EQ(0u, ETparent(book, 10));
}

TEST_F(EtNavTest, WalksInBothDirections)
{
    EXPECT_EQ("+5 +6 +7 -7 -6 +8 -8 -5 ", walk(5, 5, 1, 1, 1));
    EXPECT_EQ("+8 -8 ", walk(8, 8, 1, 1, 1));
    EXPECT_EQ("+6 +7 -7 -6 +8 -8 -5 +9 -9 -2 ", walk(2, 6, 1, 1, 1));
    EXPECT_EQ("+3 +5 +9 -2 ", walk(2, 3, 1, 1, 0));
    EXPECT_EQ("-5 -8 +8 -6 -7 +7 +6 +5 ", walk(5, 5, -1, -1, 1));
    EXPECT_EQ("-9 -5 -3 +2 ", walk(2, 9, -1, -1, 0));
    EXPECT_EQ("null", walk(5, 3, 1, 1, 1));
    EXPECT_EQ("null", walk(0, 1, 1, 1, 1));
    EXPECT_EQ("null", walk(10, 10, 1, 1, 1));

    // Resuming at a leave event skips the subtree.
    EtWalk *w = ETnewWalk(book, 2, 2, 1, 1, 1);
    ASSERT_NE(nullptr, w);
    EXPECT_TRUE(ETwalkResume(w, 5, -1));
    Eid e;
    int ev;
    ASSERT_TRUE(ETwalkNext(w, &e, &ev));
    EXPECT_EQ(9u, e);
    EXPECT_EQ(1, ev);
    ETfreeWalk(w);
}

TEST_F(EtNavTest, ParentCacheIsEmptiedPastItsLimit)
{
    std::string outline = "<#ROOT><DOC>";
    for (int i = 0; i < 600; i++) outline += "<P/>";
    outline += "</></>";
    ASSERT_TRUE(BOOKTESTwrite(db, "wide", outline));
    EtBook *b = ETopenBook(db.c_str(), "wide", 0);
    ASSERT_NE(nullptr, b);
    EtFileState *fs = (EtFileState *)b->state;
    for (Eid e = 3; e < 3 + 513; e++) ASSERT_EQ(2u, ETparent(b, e));
    EXPECT_EQ(513, fs->parentCount);
    EXPECT_EQ(2u, ETparent(b, 600));
    EXPECT_EQ(1, fs->parentCount);
    EXPECT_EQ(2u, ETparent(b, 600)); // from the cache
    EXPECT_EQ(1, fs->parentCount);
    ETcloseBook(b);
}

// More than 65,535 nodes between a node and its parent or previous sibling:
// the links are stored far (split parents, low halves of previous siblings).
TEST_F(EtNavTest, FarLinksBeyondSixteenBits)
{
    EtWriter *w = ETWnew(db.c_str(), "far", false);
    ASSERT_NE(nullptr, w);
    ETWstartElement(w, "#ROOT", nullptr, false);
    ETWstartElement(w, "DOC", nullptr, false);
    Eid big = ETWstartElement(w, "BIG", nullptr, false);
    std::vector<Eid> kids;
    for (int i = 0; i < 70000; i++) kids.push_back(ETWstartElement(w, "K", nullptr, true));
    ETWendElement(w);
    Eid after = ETWstartElement(w, "AFTER", nullptr, true);
    Eid last = ETWstartElement(w, "LAST", nullptr, true);
    ASSERT_TRUE(ETWfinish(w));
    ETWfree(w);
    EtBook *b = ETopenBook(db.c_str(), "far", 0);
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(big, ETprevSibling(b, after));
    EXPECT_EQ(after, ETnextSibling(b, big));
    EXPECT_EQ(2u, ETparent(b, after));
    EXPECT_EQ(2u, ETparent(b, last));
    for (size_t i = 0; i < kids.size(); i += 997) EXPECT_EQ(big, ETparent(b, kids[i])) << i;
    for (size_t i = kids.size() - 5; i < kids.size(); i++) EXPECT_EQ(big, ETparent(b, kids[i])) << i;
    EXPECT_EQ(kids.back(), ETlastChild(b, big));
    EXPECT_EQ(kids[69998], ETprevSibling(b, kids[69999]));
    EXPECT_EQ(kids.back(), ETlastDescendant(b, big));
    ETcloseBook(b);
}

// A next-sibling link that points back into the tree must not make a walk or
// a climb loop: steps that go the wrong way end them.
TEST_F(EtNavTest, DamagedLinksEndWalks)
{
    std::string edr = BOOKTESTfile(db, "tree", "EDR");
    ETcloseBook(book);
    ASSERT_TRUE(BOOKTESTpatch(edr, 120 + 24 * 3, BOOKTESTbe32(4)));      // A's next sibling: its own child
    ASSERT_TRUE(BOOKTESTpatch(edr, 120 + 24 * 6, BOOKTESTbe32(6)));      // C's next sibling: itself
    ASSERT_TRUE(BOOKTESTpatch(edr, 120 + 24 * 5 + 18, BOOKTESTbe16(0))); // B loses its parent distance
    BookTestReports r;
    book = ETopenBook(db.c_str(), "tree", 0);
    ASSERT_NE(nullptr, book);
    std::string s = walk(1, 1, 1, 1, 1);
    EXPECT_LT(s.size(), 200u);
    s = walk(1, 1, -1, -1, 1);
    EXPECT_LT(s.size(), 200u);
    EXPECT_EQ(0u, ETnextSibling(book, 6));
    EXPECT_EQ(0u, ETparent(book, 5));
    EXPECT_TRUE(r.has(ET_ERR_DAMAGED));
}

} // namespace

namespace {

// A previous-sibling link from the root's child back to the root itself (found
// by fuzzing) made the backward walk start over from the root for ever; a
// sibling step to the root or before it now ends the walk as damage.
TEST_F(EtNavTest, SiblingLinkToTheRootEndsBackwardWalks)
{
    std::string edr = BOOKTESTfile(db, "tree", "EDR");
    ETcloseBook(book);
    ASSERT_TRUE(BOOKTESTpatch(edr, 120 + 24 * 2 + 16, BOOKTESTbe16(1))); // DOC's previous sibling: #ROOT
    BookTestReports r;
    book = ETopenBook(db.c_str(), "tree", 0);
    ASSERT_NE(nullptr, book);
    ASSERT_EQ(1u, ETprevSibling(book, 2));
    EXPECT_EQ("-1 -2 -9 +9 -5 -8 +8 -6 -7 +7 +6 +5 -3 -4 +4 +3 +2 ", walk(1, 1, -1, -1, 1));
    EXPECT_TRUE(r.has(ET_ERR_DAMAGED));
}

} // namespace
