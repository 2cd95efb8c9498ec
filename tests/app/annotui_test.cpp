// The portable rules of the annotation windows: the list's type mapping,
// column texts, sort order and Delete rule; the note text's line ends, safe
// save and title; the export names, printer line and owner titles of the
// print and export dialogs.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "app/annot/alist.h"
#include "app/annot/notetext.h"
#include "app/annot/sections.h"
#include "bookstore/annot.h"
#include "bookstore/et.h"
#include "bookstore/etnav.h"
#include "core/os.h"
#include "tests/bookstore/booktest.h"
#include "tests/support/faultsim.h"
#include "tests/support/testenv.h"

namespace {

const AlistTexts TEXTS = {{"", "Note", "Bookmark", "Hyperlink"},
                          {"", "Note", "Bookmark", "Hyperlink"},
                          "Private",
                          "Public",
                          "Unknown"};

struct SetFixture : ::testing::Test {
    void SetUp() override { set = ANNOTnewSet("s", "b", 0); }
    void TearDown() override
    {
        ALISTfree(&rows);
        ANNOTfreeSet(set);
    }
    AnnotSet *set = nullptr;
    AlistRows rows = {};
};

using AnnotListTest = SetFixture;

TEST_F(AnnotListTest, TypeTextsMapToPicturesAndDisplayNames)
{
    ASSERT_EQ(0, ANNOTadd(set, 5, "a", "unknown", 0, 0, "NOTE", "qor-note", ""));
    ASSERT_EQ(0, ANNOTadd(set, 5, "b", "ann", 1, 100, "stickies", "", ""));
    ASSERT_EQ(ALIST_OK, ALISTfill(&rows, set, 5, 0x7E, &TEXTS, nullptr));
    ASSERT_EQ(2, rows.count);
    // Newest first at an element.
    const AlistRow *sticky = rows.rows[0], *note = rows.rows[1];
    EXPECT_EQ(ALIST_TYPE_NOTE, note->typeIndex);
    EXPECT_STREQ("Note", note->text[2]);
    EXPECT_STREQ("Unknown", note->text[1]);
    EXPECT_STREQ("Public", note->text[3]);
    EXPECT_STREQ("unknown", note->text[4]); // no date
    EXPECT_STREQ("5", note->text[5]);
    EXPECT_EQ(ALIST_TYPE_DEFAULT, sticky->typeIndex);
    EXPECT_STREQ("stickies", sticky->text[2]);
    EXPECT_STREQ("Private", sticky->text[3]);
    EXPECT_STREQ("ann", sticky->owner);
    // Columns not asked for have no text.
    ASSERT_EQ(ALIST_OK, ALISTfill(&rows, set, 5, 0x3E, &TEXTS, nullptr));
    EXPECT_EQ(nullptr, rows.rows[0]->text[5]);
    EXPECT_EQ(ALIST_NO_SET, ALISTfill(&rows, nullptr, 0, 0x7E, &TEXTS, nullptr));
    EXPECT_EQ(0, rows.count);
}

TEST_F(AnnotListTest, EachColumnSortsByItsOwnOrder)
{
    // title, owner, type, access, time, element
    ASSERT_EQ(0, ANNOTadd(set, 10, "beta", "Zed", 0, 300, "note", "", ""));
    ASSERT_EQ(0, ANNOTadd(set, 9, "Alpha", "amy", 1, -5, "Hyperlink", "", ""));
    ASSERT_EQ(0, ANNOTadd(set, 4000000000u, "gamma", "bob", 0, 20, "bookmark", "", ""));
    ASSERT_EQ(ALIST_OK, ALISTfill(&rows, set, 0, 0x7E, &TEXTS, [](int64_t t, char *out, int size) {
                  snprintf(out, size, "day %d", (int)(t % 7)); // a date text that does not sort as time
              }));
    ASSERT_EQ(3, rows.count);
    auto order = [&](int column) {
        std::vector<const AlistRow *> r(rows.rows, rows.rows + rows.count);
        std::sort(r.begin(), r.end(), [&](const AlistRow *a, const AlistRow *b) {
            return ALISTcompare(a, b, column) < 0;
        });
        std::string s;
        for (const AlistRow *x : r) s += std::string(x->text[0]) + " ";
        return s;
    };
    struct {
        int column;
        const char *expected;
    } cases[] = {
        {0, "Alpha beta gamma "},  // case-insensitive text
        {1, "Alpha gamma beta "},  // amy bob Zed
        {2, "gamma Alpha beta "},  // Bookmark Hyperlink Note
        {3, "Alpha beta gamma "},  // Private before Public; equal ones keep no order, so ties broken below
        {4, "Alpha gamma beta "},  // -5 20 300: stored time, signed
        {5, "Alpha beta gamma "},  // 9 10 4000000000: unsigned numbers
    };
    for (auto &c : cases) {
        if (c.column == 3) {
            EXPECT_EQ(-1, ALISTcompare(rows.rows[0]->text[3][1] == 'r' ? rows.rows[0] : rows.rows[1],
                                       rows.rows[2], 3));
            continue;
        }
        EXPECT_EQ(c.expected, order(c.column)) << "column " << c.column;
    }
    EXPECT_EQ(0, ALISTcompare(rows.rows[0], rows.rows[0], 4));
}

TEST_F(AnnotListTest, TheLocationColumnNamesThePlaceAndKeepsTheElement)
{
    ASSERT_EQ(0, ANNOTadd(set, 30, "late", "ann", 0, 1, "note", "", ""));
    ASSERT_EQ(0, ANNOTadd(set, 7, "early", "ann", 0, 2, "note", "", ""));
    ASSERT_EQ(0, ANNOTadd(set, 12, "unnamed", "ann", 0, 3, "note", "", ""));
    // Names "Part Z" for 7 and "Part A" for 30, nothing for 12.
    std::vector<uint32_t> asked;
    auto namer = [](void *data, uint32_t element, char *out, int size) {
        ((std::vector<uint32_t> *)data)->push_back(element);
        if (element == 12) return false;
        snprintf(out, size, "Part %c", element == 7 ? 'Z' : 'A');
        return true;
    };
    ASSERT_EQ(ALIST_OK, ALISTfill(&rows, set, 0, 0x7E, &TEXTS, nullptr, namer, &asked));
    ASSERT_EQ(3, rows.count);
    EXPECT_EQ(3u, asked.size());
    std::map<std::string, const AlistRow *> byTitle;
    for (int i = 0; i < rows.count; i++) byTitle[rows.rows[i]->text[0]] = rows.rows[i];
    EXPECT_STREQ("Part Z", byTitle["early"]->text[5]);
    EXPECT_STREQ("Part A", byTitle["late"]->text[5]);
    EXPECT_STREQ("12", byTitle["unnamed"]->text[5]); // no name: the number stays
    EXPECT_EQ(7u, byTitle["early"]->element);
    EXPECT_EQ(30u, byTitle["late"]->element);
    // The location still sorts in the book's order, not by the names.
    EXPECT_EQ(-1, ALISTcompare(byTitle["early"], byTitle["late"], 5));
    EXPECT_EQ(-1, ALISTcompare(byTitle["unnamed"], byTitle["late"], 5));
    // Without the location column the namer is not asked.
    asked.clear();
    ASSERT_EQ(ALIST_OK, ALISTfill(&rows, set, 0, 0x3E, &TEXTS, nullptr, namer, &asked));
    EXPECT_TRUE(asked.empty());
}

// Places in a small book: a front page outside every section, two chapters
// and a section; TOC entries CH (level 1) and SEC (level 2).
TEST(AnnotListPlace, APlaceIsTheSectionThatHoldsTheElement)
{
    std::string dir = TESTscratchDir("alistplace");
    std::string longTitle;
    for (int i = 0; i < 30; i++) longTitle += "word" + std::to_string(i) + " ";
    ASSERT_TRUE(BOOKTESTwrite(dir, "b",
                              "<DOC><FRONT>Cover   page\n text</><CH><T>One</><P>intro</>"
                              "<SEC><ST>Alpha\n  and omega</><P>inside</></><P>after the section</></>"
                              "<CH><T>" + longTitle + "</><P>long</></><CH><P>untitled text</></></>",
                              false, {{"CH", 1}, {"SEC", 2}, {"CH", 1}, {"CH", 1}}));
    EtBook *bk = ETopenBook(dir.c_str(), "b", 0);
    ASSERT_NE(nullptr, bk);
    // The text node of the nth element of a name.
    auto textIn = [&](const char *name, int nth) -> Eid {
        for (Eid e = 1; e && e <= bk->elementCount; e = ETnextPreorder(bk, e))
            if (!ETisText(bk, e) && !strcmp(ETgetName(bk, e), name) && --nth == 0)
                return ETfirstChild(bk, e) ? ETfirstChild(bk, e) : e;
        return 0;
    };
    char out[256];
    struct {
        const char *name;
        int nth;
        const char *expected; // NULL: no name
    } cases[] = {
        {"FRONT", 1, "Cover page text"},         // outside every section: its own text, blanks joined
        {"T", 1, "One"},                         // the chapter's title
        {"P", 1, "One"},                         // before the section
        {"P", 2, "Alpha and omega"},             // inside the section
        {"P", 3, "One"},                         // after the section, still in the chapter
        {"P", 4, nullptr},                       // filled in below: the long title, cut
        {"P", 5, "untitled text"},               // a chapter without a title: its first child's text
    };
    for (auto &c : cases) {
        Eid e = textIn(c.name, c.nth);
        ASSERT_NE(0u, e) << c.name << " " << c.nth;
        bool named = ALISTplaceName(bk, "TOC", e, out, sizeof out);
        if (!c.expected) {
            // The long title, cut short as the TOC's print cuts it.
            EXPECT_TRUE(named);
            EXPECT_GT(strlen(out), 40u) << out;
            EXPECT_LT(strlen(out), (size_t)ALIST_PLACE_CHARS) << out;
            EXPECT_EQ(0u, longTitle.find(out)) << out;
            continue;
        }
        EXPECT_TRUE(named) << c.expected;
        EXPECT_STREQ(c.expected, out) << c.name << " " << c.nth;
    }
    // The element of a section itself names the section.
    Eid sec = ETparent(bk, ETparent(bk, textIn("P", 2)));
    EXPECT_TRUE(ALISTplaceName(bk, "TOC", sec, out, sizeof out));
    EXPECT_STREQ("Alpha and omega", out);
    // A small buffer takes what fits.
    char small[6];
    EXPECT_TRUE(ALISTplaceName(bk, "TOC", textIn("P", 2), small, sizeof small));
    EXPECT_STREQ("Alpha", small);
    // No TOC directory of that name: the element's own text; no element: nothing.
    EXPECT_TRUE(ALISTplaceName(bk, "NOSUCH", textIn("P", 2), out, sizeof out));
    EXPECT_STREQ("inside", out);
    EXPECT_FALSE(ALISTplaceName(bk, "TOC", 0, out, sizeof out));
    EXPECT_STREQ("", out);
    EXPECT_FALSE(ALISTplaceName(nullptr, "TOC", 5, out, sizeof out));
    ETcloseBook(bk);
}

TEST_F(AnnotListTest, AFillThatRunsOutOfMemoryKeepsNothing)
{
    for (int i = 0; i < 40; i++)
        ASSERT_EQ(0, ANNOTadd(set, i % 7 + 1, ("t" + std::to_string(i)).c_str(), "ann", (int16_t)(i % 2), i,
                              "note", "", ""));
    int refused = FAULTeachAllocation([&](int) {
        AlistRows r = {};
        int s = ALISTfill(&r, set, 0, 0x7E, &TEXTS, nullptr);
        bool ok = s == ALIST_OK && r.count == 40;
        if (!ok) {
            EXPECT_EQ(ALIST_NO_MEMORY, s);
            EXPECT_EQ(0, r.count);
        }
        ALISTfree(&r);
        return ok;
    });
    EXPECT_GT(refused, 0);
}

TEST(AnnotListRule, DeleteIsOfferedToTheOwnerOnly)
{
    struct {
        const char *user, *owner;
        bool expected;
    } cases[] = {
        {"ann", "ann", true},          {"ann", "Ann", false},       {"ann", "bob", false},
        {"", "ann", false},            {nullptr, "ann", false},     {"unknown", "unknown", true},
        {"Unknown", "unknown", true},  {"unknown", "Unknown", true}, {"ann", "unknown", false},
    };
    for (auto &c : cases)
        EXPECT_EQ(c.expected, ALISTcanDelete(c.user, c.owner, "Unknown"))
            << (c.user ? c.user : "(null)") << " / " << c.owner;
}

// ---- Note texts ---------------------------------------------------------------

TEST(NoteText, TextRoundTripsThroughItsFile)
{
    std::string dir = TESTscratchDir("notetext");
    std::string path = TESTjoin(dir, "n.1");
    std::string longLine(3000, 'x');
    struct {
        std::string text, file;
    } cases[] = {
        {"a\r\nb\r\n", "a\r\nb\r\n"},
        {"a\nb", "a\r\nb"},
        {"a\rb\r", "a\r\nb\r\n"},
        {"one\r\n\r\n\r\n\r\ntwo", "one\r\n\r\n\r\n\r\ntwo"},
        {"\r\n\r\nlead", "\r\n\r\nlead"},
        {longLine + "\r\n" + longLine, longLine + "\r\n" + longLine},
        {"", ""},
    };
    for (auto &c : cases) {
        ASSERT_TRUE(NOTETEXTsave(path.c_str(), c.text.c_str()));
        EXPECT_EQ(c.file, TESTreadFile(path));
        std::string back;
        ASSERT_TRUE(NOTETEXTload(path.c_str(), back));
        EXPECT_EQ(c.file, back); // what the edit shows again (CR LF line ends)
        EXPECT_EQ(NOTETEXTtoFile(back.c_str()), c.file);
    }
    std::string none;
    EXPECT_FALSE(NOTETEXTload(TESTjoin(dir, "missing").c_str(), none));
    EXPECT_FALSE(NOTETEXTload(dir.c_str(), none));
}

TEST(NoteText, FailedSaveKeepsTheOldFile)
{
    std::string path = TESTjoin(TESTscratchDir("notefail"), "n.1");
    ASSERT_TRUE(NOTETEXTsave(path.c_str(), "old text\r\n"));
    for (int64_t after : {0, 1, 5, 40}) {
        OSsetWriteFailAfter(after);
        EXPECT_FALSE(NOTETEXTsave(path.c_str(), std::string(100, 'n').c_str())) << after;
        OSsetWriteFailAfter(-1);
        EXPECT_EQ("old text\r\n", TESTreadFile(path)) << after;
    }
}

TEST(NoteText, TitleAndOwnerTexts)
{
    EXPECT_EQ("Note: Budget ", NOTETEXTtitle("%s: %s", "Note", "Budget (2)"));
    EXPECT_EQ("Note: a(b) ", NOTETEXTtitle("%s: %s", "Note", "a(b) (ann)"));
    EXPECT_EQ("Note: plain", NOTETEXTtitle("%s: %s", "Note", "plain"));
    EXPECT_EQ("Unknown  (Private)", NOTETEXTowner("unknown", false, "Unknown", "%s  (%s)", "Private"));
    EXPECT_EQ("ann", NOTETEXTowner("ann", true, "Unknown", "%s  (%s)", "Private"));
    // A title with a conversion is data, not a format.
    EXPECT_EQ("Note: %n%s ", NOTETEXTtitle("%s: %s", "Note", "%n%s (x)"));
}

// ---- Print and export rules ------------------------------------------------------

TEST(Sections, ExportNamesFollowTheLongNameRule)
{
    std::string dir = TESTscratchDir("sections");
    std::string existing = TESTjoin(dir, "there.txt");
    ASSERT_TRUE(TESTwriteFile(existing, "x"));
    struct {
        std::string name;
        int expected;
    } cases[] = {
        {TESTjoin(dir, "a rather long export name.sgm"), SECT_NAME_OK},
        {TESTjoin(dir, std::string(255, 'n')), SECT_NAME_OK},
        {TESTjoin(dir, std::string(256, 'n')), SECT_NAME_INVALID},
        {"a:b", SECT_NAME_INVALID},
        {"C:\\dir\\x:y", SECT_NAME_INVALID},
        {TESTjoin(dir, "q?.txt"), SECT_NAME_INVALID},
        {TESTjoin(dir, "CON"), SECT_NAME_INVALID},
        {TESTjoin(dir, "lpt1.txt"), SECT_NAME_INVALID},
        {TESTjoin(dir, "LPT0.txt"), SECT_NAME_OK},
        {TESTjoin(dir, "console"), SECT_NAME_OK},
        {TESTjoin(dir, "dot."), SECT_NAME_INVALID},
        {TESTjoin(dir, "blank "), SECT_NAME_INVALID},
        {TESTjoin(dir, "tab\there"), SECT_NAME_INVALID},
        {dir, SECT_NAME_INVALID},
        {"", SECT_NAME_INVALID},
        {existing, SECT_NAME_EXISTS},
    };
    for (auto &c : cases) EXPECT_EQ(c.expected, SECTcheckExportName(c.name.c_str())) << c.name;
    EXPECT_STREQ("b:c", SECTlastComponent("a\\b:c"));
    EXPECT_EQ(SECT_NAME_INVALID, SECTcheckExportName("C:\\d\\b:c"));
    EXPECT_STREQ("x", SECTlastComponent("C:x"));
}

TEST(Sections, PrinterLineAndOwnerTitle)
{
    EXPECT_EQ("PDF on CUPS:PDF", SECTprinterLine("%s on %s", "PDF,wineps.drv,CUPS:PDF"));
    EXPECT_EQ(" on ", SECTprinterLine("%s on %s", ",,,"));
    EXPECT_EQ(" on ", SECTprinterLine("%s on %s", ""));
    EXPECT_EQ("HP on ", SECTprinterLine("%s on %s", "HP"));
    std::string t40(40, 't'), t41(41, 't');
    EXPECT_EQ(t40, SECTownerTitle(t40.c_str()));
    EXPECT_EQ(std::string(37, 't') + "...", SECTownerTitle(t41.c_str()));
    std::vector<std::string> f = SECTsplitFilter("SGML Files (*.sgm)|*.sgm|All Files (*.*)|*.*|");
    ASSERT_EQ(4u, f.size());
    EXPECT_EQ("*.sgm", f[1]);
    EXPECT_EQ("*.*", f[3]);
    std::string d, n;
    SECTsplitBrowse("C:\\out\\x.txt", d, n);
    EXPECT_EQ("C:\\out", d);
    EXPECT_EQ("x.txt", n);
    SECTsplitBrowse("x.txt", d, n);
    EXPECT_EQ("x.txt", d);
    EXPECT_EQ("", n);
}

} // namespace
