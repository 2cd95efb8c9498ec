// Element directory: opening and refusing books, a record file laid out by hand
// from the format, what nodes hold (kinds, paths, text, attributes, tags) and
// the content builders with their cuts.
#include "bookstore/et.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bookstore/etnav.h"
#include "bookstore/etquery.h"
#include "bookstore/vdoc.h"
#include "core/bio.h"
#include "core/char.h"
#include "core/huff.h"
#include "core/os.h"
#include "tests/bookstore/booktest.h"
#include "tests/support/faultsim.h"
#include "tests/support/testenv.h"

namespace {

// Writes small books into a scratch directory, opens them with ETopenBook and compares the answers
// of the query calls with values worked out by hand. The fixture writes this outline as book memo,
// and tests address its twelve nodes by their numbers in document order. Other tests write a book
// of their own, lay out its bytes by hand or patch its files before opening it. After each test
// the counts of open handles and heap blocks must be back where they started, so books have to be
// closed and content strings freed.
const char *kDoc = "<#ROOT DOCTYPE=Memo><DOC><SEC ID=s1>Hello, world<A HREF=\"x y\">link</></>"
                   "<SEC><P>one &mdash; two</><BR/></></></>";

class EtTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = TESTscratchDir("et");
        ASSERT_TRUE(BOOKTESTwrite(db, "memo", kDoc));
        // Tables built once per run (path templates, the code tree) are not leaks.
        HUFFbuildTree();
        ETcloseBook(ETopenBook(db.c_str(), "memo", 0));
        // The count is taken after the warm-up above, because TearDown expects exactly this number
        // again.
        blocks = OSblockCount();
    }
    // This also runs after a failed ASSERT, so a test that stops with a book still open may report
    // a handle or block mismatch on top of its real failure.
    void TearDown() override
    {
        EXPECT_EQ(0, BIOopenHandleCount());
        EXPECT_EQ(blocks, OSblockCount());
    }
    // #ROOT > A > (B > "x" or the given text, C X="1 2" > text)
    void writeDirect(const char *name, const char *text)
    {
        // The nodes are numbered 1 #ROOT, 2 A, 3 B, 4 its text, 5 C and 6 its text. C, A and #ROOT
        // are still open when ETWfinish is called.
        EtWriter *w = ETWnew(db.c_str(), name, false);
        ASSERT_NE(nullptr, w);
        ETWstartElement(w, "#ROOT", nullptr, false);
        ETWstartElement(w, "A", nullptr, false);
        ETWstartElement(w, "B", nullptr, false);
        // The book name chooses the first text: the book named cut needs two words here, so that a
        // limit can fall inside the second one.
        const char *first = strcmp(name, "cut") == 0 ? "alpha beta" : "x";
        ETWtext(w, first, strlen(first));
        ETWendElement(w);
        ETWstartElement(w, "C", "X=\"1 2\"", false);
        ETWtext(w, text, strlen(text));
        ASSERT_TRUE(ETWfinish(w));
        ETWfree(w);
    }
    int32_t blocks = 0;
    std::string db;
};

TEST_F(EtTest, OpensAndReadsNodes)
{
    EtBook *b = ETopenBook(db.c_str(), "memo", 0);
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(ET_TAG, b->tag);
    EXPECT_EQ(1u, ETgetRoot(b));
    EXPECT_EQ(1, VDOCgetKind(b));
    // 1 #ROOT, 2 DOC, 3 SEC, 4 text, 5 A, 6 text, 7 SEC, 8 P, 9 text, 10 SDATA, 11 text, 12 BR
    EXPECT_EQ(12u, b->elementCount);
    // The last two rows lie just outside the valid numbers 1 to 12. For them the kind is 0 and the
    // strings are empty, not null, so callers can compare them directly.
    struct {
        Eid e;
        int kind;
        const char *context;
        const char *name;
    } cases[] = {
        {1, ET_KIND_ELEMENT, "#ROOT", "#ROOT"},
        {3, ET_KIND_ELEMENT, "#ROOT,DOC,SEC", "SEC"},
        {4, ET_KIND_TEXT, "#ROOT,DOC,SEC,#PCDATA", "#PCDATA"},
        {5, ET_KIND_ELEMENT, "#ROOT,DOC,SEC,A", "A"},
        {10, ET_KIND_SDATA, "#ROOT,DOC,SEC,P,#SDATA", "#SDATA"},
        {12, ET_KIND_EMPTY, "#ROOT,DOC,SEC,BR", "BR"},
        {0, 0, "", ""},
        {13, 0, "", ""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.kind, ETgetKind(b, c.e)) << c.e;
        EXPECT_STREQ(c.context, ETgetContext(b, c.e)) << c.e;
        EXPECT_STREQ(c.name, ETgetName(b, c.e)) << c.e;
    }
    EXPECT_STREQ("Hello, world", ETgetText(b, 4));
    EXPECT_EQ(nullptr, ETgetText(b, 3));
    EXPECT_TRUE(ETisText(b, 6));
    EXPECT_EQ(12, ETgetDataLength(b, 4));
    EXPECT_EQ(-1, ETgetDataLength(b, 3));
    // The root's attribute is spelled Memo, but the answer is expected in lower case.
    EXPECT_STREQ("memo", ETgetDoctype(b));
    EXPECT_STREQ("memo", ETgetBookName(b, 0));
    EXPECT_EQ(db, std::string(ETgetDatabase(b, 0)));
    ETcloseBook(b);
}

TEST_F(EtTest, HuffmanTextsDecode)
{
    ASSERT_TRUE(BOOKTESTwrite(db, "huff", kDoc, true));
    EtBook *b = ETopenBook(db.c_str(), "huff", 0);
    ASSERT_NE(nullptr, b);
    // The flag is checked first, since a book written without coding would pass the text
    // comparisons below just as well.
    EXPECT_EQ((uint32_t)ET_FLAG_HUFFMAN, ETgetFlags(b, 0) & ET_FLAG_HUFFMAN);
    EXPECT_STREQ("Hello, world", ETgetText(b, 4));
    EXPECT_STREQ(" two", ETgetText(b, 11));
    ETcloseBook(b);
}

TEST_F(EtTest, AttributesAndTags)
{
    EtBook *b = ETopenBook(db.c_str(), "memo", 0);
    ASSERT_NE(nullptr, b);
    char buf[64], name[64], value[64];
    EXPECT_STREQ("HREF=\"x y\"", ETgetAttributes(b, 5));
    EXPECT_STREQ("x y", ETgetAttribute(b, 5, "href", buf, sizeof buf, CHARlower));
    // The size includes the terminator, so two bytes leave room for the x alone. The cut value is
    // still returned, unlike a missing attribute, which gives null and empties the buffer.
    EXPECT_STREQ("x", ETgetAttribute(b, 5, "href", buf, 2, CHARlower));
    EXPECT_EQ(nullptr, ETgetAttribute(b, 5, "none", buf, sizeof buf, CHARlower));
    EXPECT_STREQ("", buf);
    EXPECT_EQ(nullptr, ETgetAttributes(b, 7));
    EXPECT_EQ(nullptr, ETgetAttributes(b, 4));
    EXPECT_EQ(1, ETcountAttributes(b, 5));
    // Pairs are counted from 1, so with one attribute on the node, index 2 is already past the
    // end.
    EXPECT_STREQ("href", ETgetAttributePair(b, 5, 1, name, value, sizeof name, CHARlower));
    EXPECT_STREQ("x y", value);
    EXPECT_EQ(nullptr, ETgetAttributePair(b, 5, 2, name, value, sizeof name, CHARlower));

    // A null entry means that the call must return null. With size 4, three characters and the
    // terminator fit, so the start tag of node 3 is cut to its first three characters. An empty
    // element and an SDATA node have no end tag, and a text node has no tags at all.
    struct {
        Eid e;
        int size;
        const char *start, *startName, *end;
    } cases[] = {
        {3, 64, "<SEC ID=s1>", "<SEC>", "</SEC>"},
        {3, 4, "<SE", "<SE", "</S"},
        {12, 64, "<BR>", "<BR>", nullptr},
        {10, 64, "&mdash;", "<#SDATA>", nullptr},
        {4, 64, nullptr, nullptr, nullptr},
    };
    for (const auto &c : cases) {
        char *s = ETformatStartTag(b, c.e, buf, c.size);
        if (c.start) {
            EXPECT_STREQ(c.start, s) << c.e;
        } else {
            EXPECT_EQ(nullptr, s);
        }
        s = ETformatStartTagName(b, c.e, buf, c.size);
        if (c.startName) {
            EXPECT_STREQ(c.startName, s) << c.e;
        } else {
            EXPECT_EQ(nullptr, s);
        }
        s = ETformatEndTag(b, c.e, buf, c.size);
        if (c.end) {
            EXPECT_STREQ(c.end, s) << c.e;
        } else {
            EXPECT_EQ(nullptr, s);
        }
    }
    // With no room even for the terminator the call returns null instead of an empty string.
    EXPECT_EQ(nullptr, ETformatStartTag(b, 3, buf, 0));
    ETcloseBook(b);
}

TEST_F(EtTest, ContentMarkupSeparatesChildren)
{
    writeDirect("abc", "y & <z");
    EtBook *b = ETopenBook(db.c_str(), "abc", 0);
    ASSERT_NE(nullptr, b);
    char *m = ETgetContentMarkup(b, 2, 1000);
    ASSERT_NE(nullptr, m);
    // The escapes apply to markup only: the same ampersand and bracket come back unchanged from
    // ETgetContentText below, where two blanks stand in for the line breaks between B and C.
    EXPECT_STREQ("<A><B>x</B>\r\n\r\n<C X=\"1 2\">y &amp; &lt;z</C>\r\n</A>\r\n", m);
    OSfree(m);
    char *t = ETgetContentText(b, 2, -1);
    EXPECT_STREQ("x  y & <z", t);
    OSfree(t);
    // A maximum of 0 yields null, whereas -1 above returned the whole text, so the two must not be
    // mixed up.
    EXPECT_EQ(nullptr, ETgetContentText(b, 2, 0));
    ETcloseBook(b);
}

TEST_F(EtTest, ContentCutsAtWordBreaksAndNeverInsideMarkup)
{
    writeDirect("cut", "gamma < delta & epsilon");
    EtBook *b = ETopenBook(db.c_str(), "cut", 0);
    ASSERT_NE(nullptr, b);
    // A single text longer than the maximum is cut there, nothing more.
    char *t = ETgetContentText(b, 4, 8);
    EXPECT_STREQ("alpha b", t);
    OSfree(t);
    // The limits run from room for the terminator alone to room for everything. The full text has
    // 35 characters (10, two blanks, 23) and the full markup, laid out as in the test above, has
    // 77, so cuts stop being needed at 36 and 78.
    for (int m = 1; m < 80; m++) {
        char *s = ETgetContentText(b, 2, m);
        ASSERT_NE(nullptr, s);
        EXPECT_LE((int)strlen(s), m > 0 ? m - 1 : 0) << m;
        OSfree(s);
        char *k = ETgetContentMarkup(b, 2, m);
        ASSERT_NE(nullptr, k);
        std::string x = k;
        OSfree(k);
        EXPECT_LE((int)x.size(), m - 1) << m;
        // Every "<" opens a whole tag and every "&" a whole reference.
        for (size_t i = 0; i < x.size(); i++) {
            // The search may match the end of a later tag, so what fails here is a tag cut off at
            // the very end of the string, which is where a cut would show.
            if (x[i] == '<') {
                EXPECT_NE(std::string::npos, x.find('>', i)) << m << " " << x;
            }
            if (x[i] == '&') {
                EXPECT_NE(std::string::npos, x.find(';', i)) << m << " " << x;
            }
        }
    }
    ETcloseBook(b);
}

// The words are Hello 1, world 2, link 3, one 4 and two 5. The SDATA node between the last two
// adds none, and a node without words of its own, such as SEC 7, takes the number of the next word
// after its start. The first SEC covers nodes 3 to 6, hence its size of 4.
TEST_F(EtTest, WordNumbersAndSubtreeSizes)
{
    EtBook *b = ETopenBook(db.c_str(), "memo", 0);
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(1, ETgetWordNumber(b, 1));
    EXPECT_EQ(1, ETgetWordNumber(b, 4));
    EXPECT_EQ(3, ETgetWordNumber(b, 6));  // "link"
    EXPECT_EQ(4, ETgetWordNumber(b, 7));  // "one"
    EXPECT_EQ(5, ETgetWordNumber(b, 11)); // "two"
    EXPECT_EQ(5, ETgetWordNumber(b, 12)); // after the last data node: backwards
    EXPECT_EQ(12u, ETsubtreeSize(b, 1));
    EXPECT_EQ(4u, ETsubtreeSize(b, 3));
    EXPECT_EQ(1u, ETsubtreeSize(b, 12));
    EXPECT_EQ(1u, ETgetGcnum(b, 4));
    EXPECT_EQ(2u, ETgetGcnum(b, 7)); // the second SEC
    ETcloseBook(b);
}

TEST_F(EtTest, TwoOpensShareThePoolsIndependently)
{
    EtBook *a = ETopenBook(db.c_str(), "memo", 0);
    EtBook *b = ETopenBook(db.c_str(), "memo", 0);
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    // Closing the first book must not take away what the second still reads, so the checks on b
    // come after it.
    ETcloseBook(a);
    EXPECT_STREQ("Hello, world", ETgetText(b, 4));
    EXPECT_EQ(7u, ETnextSibling(b, 3));
    ETcloseBook(b);
    EXPECT_EQ(nullptr, ETopenBook(nullptr, "memo", 0));
    EXPECT_EQ(nullptr, ETopenBook(db.c_str(), nullptr, 0));
}

// A record file laid out byte by byte from the format, not by our writer: the
// root with one element child that holds one text node.
TEST_F(EtTest, ReadsAHandLaidBook)
{
    std::string qor = TESTjoin(TESTjoin(TESTjoin(db, "BOOKS"), "hand"), "QOR");
    OSmakeDirs(qor.c_str());
    std::string tags = std::string("#EDIR TAGS#\n") + "R" + "R,E" + "R,E,#T";
    std::string dat = std::string("#EDIR DATA#\n") + "k=v" + "Hi there";
    // The header has 120 bytes. Each replace swaps four bytes for four, so the length stays right:
    // version at 32, record count at 44, record size at 48 and revision at 64. Since slot 0 is
    // left unused, record n starts at 120 + 24 * n.
    std::string edr(120, '\0');
    memcpy(&edr[0], "#EDIR EDIR#\n", 12);
    edr.replace(32, 4, BOOKTESTbe32(0x00020000));
    edr.replace(44, 4, BOOKTESTbe32(3));
    edr.replace(48, 4, BOOKTESTbe32(24));
    edr.replace(64, 4, BOOKTESTbe32((uint32_t)-7));
    edr += std::string(24, '\0'); // slot 0
    // The eight fields make 24 bytes, with flags and tag offset sharing one word. The prev and
    // parent values are distances back, not node numbers: a parent of 1 in record 3 means node 2.
    auto rec = [](uint32_t next, uint32_t dof, uint32_t tag, uint8_t flags, uint32_t word, uint16_t prev,
                  uint16_t parent, uint16_t dlen, uint16_t tlen) {
        return BOOKTESTbe32(next) + BOOKTESTbe32(dof) + BOOKTESTbe32((uint32_t)flags << 24 | tag) + BOOKTESTbe32(word) +
               BOOKTESTbe16(prev) + BOOKTESTbe16(parent) + BOOKTESTbe16(dlen) + BOOKTESTbe16(tlen);
    };
    edr += rec(0, 0, 12, 0x02, 9, 0, 0, 0, 1);
    // Offsets count from the start of each file, including its 12-byte heading. In the TAG file R
    // is at 12, R,E at 13 and R,E,#T at 16; in the DAT file k=v is at 12 and the text at 15.
    edr += rec(0, 12, 13, 0x02, 5, 0, 1, 3, 3);
    edr += rec(0, 15, 16, 0x0C, 1, 0, 1, 8, 6);
    ASSERT_TRUE(TESTwriteFile(TESTjoin(qor, "hand.EDR"), edr));
    ASSERT_TRUE(TESTwriteFile(TESTjoin(qor, "hand.DAT"), dat));
    ASSERT_TRUE(TESTwriteFile(TESTjoin(qor, "hand.TAG"), tags));
    EtBook *b = ETopenBook(db.c_str(), "hand", 0);
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(-7, ETgetRevision(b, 0));
    EXPECT_STREQ("R,E,#T", ETgetContext(b, 3));
    EXPECT_STREQ("Hi there", ETgetText(b, 3));
    EXPECT_STREQ("k=v", ETgetAttributes(b, 2));
    EXPECT_EQ(2u, ETparent(b, 3));
    EXPECT_EQ(1u, ETparent(b, 2));
    EXPECT_EQ(5u, ETgetGcnum(b, 2));
    ETcloseBook(b);
}

TEST_F(EtTest, RefusesBadHeaders)
{
    struct {
        const char *file;
        size_t offset;
        std::string bytes;
        int error;
    } cases[] = {
        {"EDR", 44, BOOKTESTbe32(1), ET_ERR_COUNT},
        {"EDR", 32, BOOKTESTbe32(0x00020001), ET_ERR_VERSION},
        {"EDR", 48, BOOKTESTbe32(32), ET_ERR_VERSION},
        {"EDR", 44, BOOKTESTbe32(0x7FFFFFFF), ET_ERR_COUNT}, // more records than the file holds
        {"EDR", 11, "X", ET_ERR_MAGIC},
        {"DAT", 11, "\r", ET_ERR_MAGIC},
        {"DAT", 0, "$", ET_ERR_MAGIC},
        {"TAG", 11, " ", ET_ERR_MAGIC},
        {"TAG", 5, "x", ET_ERR_MAGIC},
    };
    for (const auto &c : cases) {
        // The book is written anew for each row, so only one field is wrong at a time and the
        // expected error cannot come from an earlier patch.
        ASSERT_TRUE(BOOKTESTwrite(db, "bad", kDoc));
        ASSERT_TRUE(BOOKTESTpatch(BOOKTESTfile(db, "bad", c.file), c.offset, c.bytes));
        // The recorder starts after the writing and ends with the row, so a number found below
        // belongs to this one attempt to open the book.
        BookTestReports r;
        EXPECT_EQ(nullptr, ETopenBook(db.c_str(), "bad", 0)) << c.file << c.offset;
        EXPECT_TRUE(r.has(c.error)) << c.file << " " << c.offset;
    }
    BookTestReports r;
    EXPECT_EQ(nullptr, ETopenBook(db.c_str(), "missing", 0));
    EXPECT_TRUE(r.has(ET_ERR_OPEN));
}

// Records whose links and offsets point outside the files: answers stay inside
// the book and the damage is reported.
TEST_F(EtTest, DamagedRecordsAreCheckedNotFollowed)
{
    std::string edr = BOOKTESTfile(db, "memo", "EDR");
    // Record 4 starts at byte 216. Its data offset is at +4 and the word with flags and tag offset
    // at +8, where the patch keeps the flag byte 0x0C so that the node still counts as text.
    size_t rec4 = 120 + 24 * 4;
    ASSERT_TRUE(BOOKTESTpatch(edr, rec4 + 4, BOOKTESTbe32(0xFFFFFF00)));       // data offset
    ASSERT_TRUE(BOOKTESTpatch(edr, rec4 + 8, BOOKTESTbe32(0x0C000000 | 0xFFFFF0))); // tag offset
    ASSERT_TRUE(BOOKTESTpatch(edr, 120 + 24 * 3, BOOKTESTbe32(2)));                // next sibling backwards
    BookTestReports r;
    EtBook *b = ETopenBook(db.c_str(), "memo", 0);
    // The book must open all the same: these faults lie in single records and come to light only
    // when a query reads them.
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(nullptr, ETgetText(b, 4));
    EXPECT_STREQ("", ETgetContext(b, 4));
    EXPECT_EQ(0u, ETnextSibling(b, 3));
    EXPECT_TRUE(r.has(ET_ERR_DAMAGED));
    ETcloseBook(b);
}

// A text longer than a node is split after a break character, so each word
// lies in one node and the numbering of the reader agrees with the writer's.
TEST_F(EtTest, LongTextsSplitBetweenWords)
{
    std::string text;
    // Every seventh word, starting with w0, is followed by a comma and a blank, the others by a
    // blank alone, so pieces may end after different break characters.
    for (int i = 0; i < 1500; i++) text += "w" + std::to_string(i) + (i % 7 ? " " : ", ");
    for (int huffman = 0; huffman < 2; huffman++) {
        EtWriter *w = ETWnew(db.c_str(), "long", huffman != 0);
        ASSERT_NE(nullptr, w);
        ETWstartElement(w, "#ROOT", nullptr, false);
        ETWstartElement(w, "P", nullptr, false);
        ETWtext(w, text.data(), text.size());
        ASSERT_TRUE(ETWfinish(w));
        ETWfree(w);
        EtBook *b = ETopenBook(db.c_str(), "long", 0);
        ASSERT_NE(nullptr, b);
        std::string joined;
        int32_t words = 0;
        // P is node 2 and its children are the pieces. Joined in order they must give back the
        // text exactly, so no break character may be lost at a split.
        for (Eid e = ETfirstChild(b, 2); e; e = ETnextSibling(b, e)) {
            const char *t = ETgetText(b, e);
            ASSERT_NE(nullptr, t);
            EXPECT_LE(strlen(t), (size_t)ETW_TEXT_PIECE);
            // The number stored with a piece is that of its first word, so it must be one more
            // than the words counted in all pieces before it.
            EXPECT_EQ(words + 1, ETgetWordNumber(b, e));
            words += ETcountWords(b, e);
            joined += t;
        }
        EXPECT_EQ(text, joined);
        EXPECT_EQ(1500, words);
        for (int32_t n : {1, 700, 1234, 1500}) {
            Eid node;
            int32_t index, offset;
            ASSERT_GT(ETfindWord(b, 2, n, &node, &index, &offset, 0), 0) << n;
            // Word numbers start at 1 but the names at w0, so word 1234 is w1233. The offset found
            // is a position within the text that ETgetText returns for that node.
            std::string word = "w" + std::to_string(n - 1);
            EXPECT_EQ(0, strncmp(ETgetText(b, node) + offset, word.c_str(), word.size())) << n;
        }
        EXPECT_EQ(-1, ETfindWord(b, 2, 1501, nullptr, nullptr, nullptr, 0));
        ETcloseBook(b);
    }
}

// Stored lengths are 16 bits: the longest fits the shared buffer whole; a
// coded text that decodes past its buffer is refused, not copied.
TEST_F(EtTest, LongestStoredPiecesStayInTheirBuffers)
{
    std::string dat = BOOKTESTfile(db, "memo", "DAT");
    std::string bytes = TESTreadFile(dat);
    uint32_t at = (uint32_t)bytes.size();
    // The run is appended behind the existing data, so the other nodes keep their offsets. Node 4
    // then uses it as text and node 5 as attributes, through the data offset at +4 and the length
    // at +20 of their records.
    ASSERT_TRUE(TESTwriteFile(dat, bytes + std::string(65535, 'x')));
    std::string edr = BOOKTESTfile(db, "memo", "EDR");
    ASSERT_TRUE(BOOKTESTpatch(edr, 120 + 24 * 4 + 4, BOOKTESTbe32(at)));
    ASSERT_TRUE(BOOKTESTpatch(edr, 120 + 24 * 4 + 20, BOOKTESTbe16(65535)));
    ASSERT_TRUE(BOOKTESTpatch(edr, 120 + 24 * 5 + 4, BOOKTESTbe32(at)));
    ASSERT_TRUE(BOOKTESTpatch(edr, 120 + 24 * 5 + 20, BOOKTESTbe16(65535)));
    EtBook *b = ETopenBook(db.c_str(), "memo", 0);
    ASSERT_NE(nullptr, b);
    const char *t = ETgetText(b, 4);
    ASSERT_NE(nullptr, t);
    EXPECT_EQ(65535u, strlen(t));
    EXPECT_EQ(65535u, strlen(ETgetAttributes(b, 5)));
    char small[8];
    // The run holds no such name, so the search has to pass over all of it and give null, without
    // copying it into the eight bytes.
    EXPECT_EQ(nullptr, ETgetAttribute(b, 5, "HREF", small, sizeof small, nullptr));
    ETcloseBook(b);

    std::vector<char> bits(65536);
    // The code of 3000 equal letters is stored over the start of the run, so that a short stored
    // length stands for a much longer text.
    int32_t n = HUFFencode(std::string(3000, 'e').c_str(), bits.data(), (int32_t)bits.size());
    ASSERT_GT(n, 0);
    ASSERT_TRUE(BOOKTESTpatch(dat, at, std::string(bits.data(), (size_t)n)));
    ASSERT_TRUE(BOOKTESTpatch(edr, 120 + 24 * 4 + 20, BOOKTESTbe16((uint16_t)n)));
    // Setting the flag in the header makes the reader decode node 4, whose bytes were plain text a
    // moment ago. The book was closed before these patches and is opened again to see them.
    ASSERT_TRUE(BOOKTESTpatch(edr, 68, BOOKTESTbe32(ET_FLAG_HUFFMAN)));
    BookTestReports r;
    b = ETopenBook(db.c_str(), "memo", 0);
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(nullptr, ETgetText(b, 4));
    // The decoder may stop the text at different points, so any one of the three numbers counts as
    // a report.
    EXPECT_TRUE(r.has(ET_ERR_DAMAGED) || r.has(2137) || r.has(2139));
    ETcloseBook(b);
}

TEST_F(EtTest, KindsLeaveTheNameBufferAlone)
{
    EtBook *b = ETopenBook(db.c_str(), "memo", 0);
    ASSERT_NE(nullptr, b);
    // The pointer is kept across the two ETgetKind calls and compared only afterwards, so a kind
    // query that wrote to the name buffer would change the string.
    const char *name = ETgetName(b, 5);
    EXPECT_EQ(ET_KIND_SDATA, ETgetKind(b, 10));
    EXPECT_EQ(ET_KIND_EMPTY, ETgetKind(b, 12));
    EXPECT_STREQ("A", name);
    ETcloseBook(b);
}

TEST_F(EtTest, ExhaustedHeapRefusesTheBookAndLeavesNothing)
{
    // Opening and reading a book under each allocation failure in turn: the
    // book is refused or reads whole, and nothing is left behind.
    FAULTeachAllocation([&](int) {
        EtBook *b = ETopenBook(db.c_str(), "memo", 0);
        // False means that the book was refused or a later read came out incomplete; true needs
        // both the name and the content right. Once the book is open, every path runs through
        // OSrelease and ETcloseBook, so a block left over comes from the calls under test.
        if (!b) return false;
        bool ok = strcmp(ETgetName(b, 3), "SEC") == 0;
        char *t = ETgetContentText(b, 2, -1);
        ok = ok && t && strstr(t, "Hello, world");
        OSrelease(t);
        ETcloseBook(b);
        return ok;
    });
    EXPECT_EQ(0, BIOopenHandleCount());
}

} // namespace
