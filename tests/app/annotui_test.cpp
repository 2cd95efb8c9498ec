// The portable rules of the annotation windows: the list's type mapping,
// column texts, sort order and Delete rule; the note text's line ends, safe
// save and title; the export names, printer line and owner titles of the
// print and export dialogs.
#include <gtest/gtest.h>

#include <string>

#include "app/annot/alist.h"
#include "app/annot/notetext.h"
#include "app/annot/sections.h"
#include "bookstore/annot.h"
#include "core/os.h"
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
