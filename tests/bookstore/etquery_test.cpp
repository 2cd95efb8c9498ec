// Element text queries: word positions (with the blank and past-the-end
// cases), sibling numbers, ancestors, child paths and raw data runs.
#include "bookstore/etquery.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "bookstore/etnav.h"
#include "core/bio.h"
#include "tests/bookstore/booktest.h"
#include "tests/support/testenv.h"

namespace {

// 1 #ROOT, 2 DOC, 3 P, 4 "  Hello, world", 5 B, 6 " ", 7 I, 8 "bold", 9 text " end.", 10 SEC, 11 X
// 12 SEC, 13 TITLE, 14 "T"
const char *kDoc = "<#ROOT><DOC><P>  Hello, world<B> <I>bold</></> end.</><SEC><X/></><SEC><TITLE>T</></></></>";

class EtQueryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = TESTscratchDir("etquery");
        ASSERT_TRUE(BOOKTESTwrite(db, "q", kDoc));
        book = ETopenBook(db.c_str(), "q", 0);
        ASSERT_NE(nullptr, book);
    }
    void TearDown() override
    {
        ETcloseBook(book);
        EXPECT_EQ(0, BIOopenHandleCount());
    }
    std::string db;
    EtBook *book = nullptr;
};

TEST_F(EtQueryTest, FindsWordsAndTheirCharacters)
{
    EXPECT_EQ(2, ETcountWords(book, 4));
    EXPECT_EQ(0, ETcountWords(book, 6));
    EXPECT_EQ(-1, ETcountWords(book, 3));
    struct {
        Eid element;
        int32_t n;
        int mode;
        int32_t result;
        Eid node;
        int32_t offset;
    } cases[] = {
        {3, 1, 0, 1, 4, 2},   // "  Hello," : offset of H
        {3, 1, 1, 1, 4, 6},   // mode 1: the o of Hello
        {3, 2, 0, 2, 4, 9},   // world
        {3, 3, 0, 1, 8, 0},   // bold, past the blank node
        {3, 4, 0, 1, 9, 1},   // end
        {3, 5, 0, -1, 0, 0},  // one past the last word
        {3, 50, 0, -1, 0, 0}, // far beyond
        {5, 1, 0, 1, 8, 0},   // B's first word is bold
        {5, 2, 0, -1, 0, 0},  // B holds one word: the next word is outside it
        {2, 6, 1, -1, 0, 0},  // DOC: Hello world bold end T = 5 words
        {2, 5, 0, 1, 14, 0},
    };
    for (const auto &c : cases) {
        Eid node = 99;
        int32_t index = 99, offset = 99;
        EXPECT_EQ(c.result, ETfindWord(book, c.element, c.n, &node, &index, &offset, c.mode))
            << c.element << " " << c.n;
        if (c.result > 0) {
            EXPECT_EQ(c.node, node) << c.element << " " << c.n;
            EXPECT_EQ(c.offset, offset) << c.element << " " << c.n;
            EXPECT_EQ(c.result, index);
        }
    }
    EXPECT_EQ(1, ETfindWord(book, 3, 1, nullptr, nullptr, nullptr, 0));
}

TEST_F(EtQueryTest, SiblingNumbersAncestorsAndPaths)
{
    EXPECT_EQ(3, ETsiblingNumber(book, 9, 0));
    EXPECT_EQ(3, ETsiblingNumber(book, 12, 0));
    EXPECT_EQ(2, ETsiblingNumber(book, 12, 1));
    EXPECT_EQ(2, ETsiblingNumber(book, 9, 1)); // the second text node of P
    EXPECT_EQ(0, ETsiblingNumber(book, 1, 0));
    EXPECT_EQ(0, ETsiblingNumber(book, 0, 0));
    EXPECT_EQ(3u, ETfindAncestor(book, 8, "p"));
    EXPECT_EQ(2u, ETfindAncestor(book, 8, "Doc"));
    EXPECT_EQ(0u, ETfindAncestor(book, 3, "p"));
    // The first SEC has no TITLE: the path fails though the second SEC has one.
    EXPECT_EQ(0u, ETfindByChildPath(book, 2, "SEC,TITLE"));
    EXPECT_EQ(11u, ETfindByChildPath(book, 2, "sec,x"));
    EXPECT_EQ(3u, ETfindByChildPath(book, 2, "P"));
    EXPECT_EQ(0u, ETfindByChildPath(book, 2, "NONE"));
}

TEST_F(EtQueryTest, DataRunsSumTheirPieces)
{
    EtWriter *w = ETWnew(db.c_str(), "eq", false);
    ASSERT_NE(nullptr, w);
    ETWstartElement(w, "#ROOT", nullptr, false);
    ETWstartElement(w, "EQ", nullptr, false);
    ETWdata(w, "\\frac{1}", 8, nullptr);
    ETWdata(w, "{2}", 3, nullptr);
    ETWendElement(w);
    ETWstartElement(w, "P", nullptr, false);
    ETWtext(w, "x", 1);
    ASSERT_TRUE(ETWfinish(w));
    ETWfree(w);
    EtBook *b = ETopenBook(db.c_str(), "eq", 0);
    ASSERT_NE(nullptr, b);
    BioId *file = nullptr;
    int64_t offset = 0;
    int32_t length = 0;
    ASSERT_TRUE(ETgetDataRun(b, 2, &file, &offset, &length));
    EXPECT_EQ(11, length);
    char buf[16] = {0};
    ASSERT_EQ(11, BIOreadAt(file, buf, 11, offset));
    EXPECT_STREQ("\\frac{1}{2}", buf);
    EXPECT_EQ(ET_KIND_OTHER, ETgetKind(b, 3));
    EXPECT_FALSE(ETgetDataRun(b, 5, &file, &offset, &length));
    EXPECT_FALSE(ETgetDataRun(b, 2 + 3, nullptr, nullptr, nullptr));
    ETcloseBook(b);
}

} // namespace
