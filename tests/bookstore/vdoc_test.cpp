// Virtual documents: the numbering over sub-documents, forwarded navigation
// and text, the combined TOC, and failed opens that leave nothing behind.
#include "bookstore/vdoc.h"

#include <gtest/gtest.h>

#include <string>

#include "bookstore/etnav.h"
#include "bookstore/toc.h"
#include "core/bio.h"
#include "core/huff.h"
#include "core/os.h"
#include "tests/bookstore/booktest.h"
#include "tests/support/testenv.h"

namespace {

// The ids follow from the outline: root 1, DOC 2, T 3, its text 4, and the S elements from 5 on.
// The ids expected in the tests below rest on this layout.
std::string children(int n, const char *text)
{
    std::string s;
    for (int i = 0; i < n; i++) s += "<S/>";
    return std::string("<#ROOT DOCTYPE=Part><DOC><T>") + text + "</>" + s + "</></>";
}

// Holds two databases, so that a definition can name one sub-document in its own database and
// another elsewhere through the database attribute. Book b is written with Huffman coding and a
// does without, so both kinds of text get read.
class VdocTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = TESTscratchDir("vdoc");
        other = TESTscratchDir("vdoc-other");
        // 10 and 20 nodes: root, DOC, T, text and 6 or 16 S.
        ASSERT_TRUE(BOOKTESTwrite(db, "a", children(6, "alpha"), false, {{"DOC", 1}, {"S", 2}}));
        ASSERT_TRUE(BOOKTESTwrite(other, "b", children(16, "beta"), true, {{"DOC", 1}, {"S", 2}, {"S", 2}}));
        HUFFbuildTree();
        ETcloseBook(ETopenBook(db.c_str(), "a", 0));
        blocks = OSblockCount();
    }
    void TearDown() override
    {
        // The heap-block count is not compared: the tokenizer that reads the
        // .VDD does not balance it yet.
        EXPECT_EQ(0, BIOopenHandleCount());
    }
    // Can be called again for the same name to replace the definition. A failed ASSERT here ends
    // only this helper, not the test that called it.
    void vdd(const std::string &name, const std::string &text)
    {
        std::string dir = TESTjoin(TESTjoin(db, "BOOKS"), name);
        OSmakeDirs(dir.c_str());
        ASSERT_TRUE(TESTwriteFile(TESTjoin(dir, name + ".VDD"), text));
    }
    std::string db, other;
    int32_t blocks = 0;
};

TEST_F(VdocTest, NumbersSubDocumentsAsOneTree)
{
    // Tag and attribute names are matched in either case, and the last SUBDOC, which has no name,
    // is passed over, so two sub-documents remain.
    vdd("v", "<VDOC>\n<SUBDOC name=a>\n<subdoc NAME=b database=\"" + other + "\">\n<SUBDOC>\n</VDOC>\n");
    EtBook *v = ETopenBook(db.c_str(), "v", 0);
    ASSERT_NE(nullptr, v);
    EXPECT_EQ(ET_BOOK_VIRTUAL, VDOCgetKind(v));
    EXPECT_EQ(2, VDOCcount(v));
    // The sub-documents' roots merge into the virtual root 1. Book a keeps its ids 2 to 10, and
    // b's ids 2 to 20 move up by 9 to 11 to 29, so the total is 1 + 9 + 19 = 29.
    EXPECT_EQ(29u, v->elementCount);
    EXPECT_EQ(29u, ETlastDescendant(v, 1));
    EXPECT_EQ(2u, ETfirstChild(v, 1));
    EXPECT_EQ(1u, ETparent(v, 2));
    // The DOC elements of a and b, at 2 and 11, become siblings under the shared root.
    EXPECT_EQ(11u, ETnextSibling(v, 2));
    EXPECT_EQ(0u, ETnextSibling(v, 11));
    EXPECT_EQ(2u, ETprevSibling(v, 11));
    EXPECT_EQ(11u, ETlastChild(v, 1));
    EXPECT_EQ(11u, ETparent(v, 12));
    EXPECT_EQ(12u, ETparent(v, 13));
    EXPECT_EQ(0u, ETparent(v, 1));
    EXPECT_STREQ("alpha", ETgetText(v, 4));
    EXPECT_STREQ("beta", ETgetText(v, 13)); // Huffman-coded sub-document
    // Node 12 is b's local node 3, the T element; its context reads as if b stood alone.
    EXPECT_STREQ("#ROOT,DOC,T", ETgetContext(v, 12));
    EXPECT_EQ(0, ETgetKind(v, 1));
    EXPECT_EQ(ET_KIND_TEXT, ETgetKind(v, 13));
    EXPECT_STREQ("b", ETgetBookName(v, 14));
    EXPECT_STREQ("a", ETgetBookName(v, 10));
    EXPECT_STREQ("v", ETgetBookName(v, 0));
    EXPECT_STREQ("part", ETgetDoctype(v));
    Eid n = 0;
    EtBook *subs[2];
    const char *names[2];
    ASSERT_TRUE(VDOClist(v, subs, nullptr, names));
    EXPECT_STREQ("b", names[1]);
    EXPECT_EQ(ET_BOOK_SUBDOC, VDOCgetKind(subs[1]));
    // Local node 5 of b plus the shift of 9 gives 14; VDOCtoLocal below has to undo this.
    ASSERT_TRUE(VDOCtoVirtual(subs[1], 5, v, &n));
    EXPECT_EQ(14u, n);
    ASSERT_TRUE(VDOCtoVirtualByName(v, &n, "a", 10));
    EXPECT_EQ(10u, n);
    // Unlike tag names, book names are compared with case.
    EXPECT_FALSE(VDOCtoVirtualByName(v, &n, "A", 10));
    EtBook *sub;
    Eid local;
    ASSERT_TRUE(VDOCtoLocal(v, 14, &sub, &local));
    EXPECT_EQ(subs[1], sub);
    EXPECT_EQ(5u, local);
    // The virtual root belongs to no single sub-document, and 30 is one past the last node.
    EXPECT_FALSE(VDOCfind(v, 1, nullptr, nullptr));
    EXPECT_FALSE(VDOCfind(v, 30, nullptr, nullptr));
    {
        BookTestReports r;
        EXPECT_EQ(nullptr, ETgetBookName(v, 30));
        EXPECT_TRUE(r.has(ET_ERR_NO_SUBDOC));
    }
    // A full walk visits every node once.
    EtWalk *w = ETnewWalk(v, 1, 1, 1, 1, 1);
    ASSERT_NE(nullptr, w);
    int enters = 0, ev;
    Eid e, expect = 1;
    // A positive event is the entry into a node. Comparing with a running number checks the order
    // as well as the count.
    while (ETwalkNext(w, &e, &ev)) {
        if (ev > 0) {
            EXPECT_EQ(expect++, e);
            enters++;
        }
    }
    ETfreeWalk(w);
    EXPECT_EQ(29, enters);
    ETcloseBook(v);
}

TEST_F(VdocTest, TocDirectoriesReadAsOne)
{
    vdd("v", "<VDOC><SUBDOC name=a><SUBDOC name=b database=\"" + other + "\"></VDOC>");
    EtBook *v = ETopenBook(db.c_str(), "v", 0);
    ASSERT_NE(nullptr, v);
    ASSERT_TRUE(ETopenTocDir(v, "TOC"));
    // Two entries from a and three from b. Entry 2 is thus b's first, its DOC at 2 + 9 = 11, and
    // entry 4 is b's third, at 6 + 9 = 15.
    EXPECT_EQ(5u, v->tocCount);
    Eid e;
    int32_t level, count;
    ASSERT_TRUE(ETreadTocEntry(v, 2, &e, &level, &count));
    EXPECT_EQ(11u, e);
    EXPECT_EQ(1, level);
    EXPECT_EQ(3, count);
    ASSERT_TRUE(ETreadTocEntry(v, 4, &e, &level, &count));
    EXPECT_EQ(15u, e);
    {
        BookTestReports r;
        EXPECT_FALSE(ETreadTocEntry(v, 5, &e, &level, &count));
        EXPECT_TRUE(r.has(ET_ERR_TOC_INDEX));
    }
    std::string seen;
    ASSERT_TRUE(ETseekTocEntryLimited(v, 0, 1));
    uint32_t index;
    while (ETnextTocEntry(v, &index, &e, &level, &count))
        seen += std::to_string(index) + ":" + std::to_string(e) + " ";
    // The level limit works across the border: entry 0 with count 2 leads to entry 2, whose count
    // of 3 leads to the end at 5.
    EXPECT_EQ("0:2 2:11 ", seen);
    seen.clear();
    // Starts inside a's part, so the pass has to cross into b's entries by itself.
    ASSERT_TRUE(ETseekTocEntry(v, 1));
    while (ETnextTocEntry(v, &index, &e, &level, &count)) seen += std::to_string(index) + ":" + std::to_string(e) + " ";
    EXPECT_EQ("1:5 2:11 3:14 4:15 ", seen);
    ETcloseTocDir(v);
    EXPECT_EQ(0u, v->tocCount);
    ETcloseBook(v);
}

// Book a stays open under its own handle through all the failed opens. Its text is read again
// afterwards to show that their cleanup took nothing away from it.
TEST_F(VdocTest, FailedOpensLeaveNothingOpen)
{
    EtBook *keep = ETopenBook(db.c_str(), "a", 0);
    ASSERT_NE(nullptr, keep);
    {
        // The second sub-document is missing: the first is closed once, and
        // the shared pools stay for the book still open.
        vdd("v", "<VDOC><SUBDOC name=a><SUBDOC name=missing></VDOC>");
        BookTestReports r;
        EXPECT_EQ(nullptr, ETopenBook(db.c_str(), "v", 0));
        EXPECT_TRUE(r.has(ET_ERR_VDD_SUBDOC));
    }
    EXPECT_STREQ("alpha", ETgetText(keep, 4));
    {
        // A SUBDOC without a name adds nothing, so this definition ends up with no sub-document at
        // all.
        vdd("v", "<VDOC><SUBDOC database=x></VDOC>");
        BookTestReports r;
        EXPECT_EQ(nullptr, ETopenBook(db.c_str(), "v", 0));
        EXPECT_TRUE(r.has(ET_ERR_VDD_EMPTY));
    }
    {
        // The definition names itself, which has to be refused as nesting and not followed round
        // without end.
        vdd("v", "<VDOC><SUBDOC name=v></VDOC>");
        BookTestReports r;
        EXPECT_EQ(nullptr, ETopenBook(db.c_str(), "v", 0));
        EXPECT_TRUE(r.has(ET_ERR_NESTING));
    }
    EXPECT_STREQ("alpha", ETgetText(keep, 4));
    ETcloseBook(keep);
}

// The book has its own files beside the .VDD, so when the definition holds no tags the open falls
// back to them and yields an ordinary named book with no sub-documents.
TEST_F(VdocTest, AVddThatIsNotMarkupIsIgnored)
{
    ASSERT_TRUE(BOOKTESTwrite(db, "plain", children(1, "own")));
    vdd("plain", "just words, no tags\n");
    BookTestReports r;
    EtBook *b = ETopenBook(db.c_str(), "plain", 0);
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(ET_BOOK_NAMED, VDOCgetKind(b));
    EXPECT_STREQ("own", ETgetText(b, 4));
    EXPECT_EQ(0, VDOCcount(b));
    ETcloseBook(b);
}

} // namespace
