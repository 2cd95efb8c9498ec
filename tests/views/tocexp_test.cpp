// TOC export: the four formats against the book's own content texts, which
// entries contribute what, a section far longer than the memory limit, the
// memory limit itself, and failed writes that leave the old file whole.
#include <gtest/gtest.h>

#include <string>

#include "core/os.h"
#include "tests/support/testenv.h"
#include "tests/views/toctest.h"

namespace {

const char *kBook = "<DOC><CH><T>One</><SEC><ST>Alpha</><P>a b</></><SEC><ST>Beta</><P>b</></></>"
                    "<CH><T>Two</><SEC><ST>Gamma</><P>c</></></><CH><T>Three</><P>x</></></>";
// Chapters and sections have records; the title elements T and ST do not, and are reached through
// the title tags of the sheet.
const std::vector<std::pair<std::string, int>> kToc = {{"CH", 1}, {"SEC", 2}, {"SEC", 2},
                                                       {"CH", 1}, {"SEC", 2}, {"CH", 1}};
const char *kSheet = "<style name=CH><title-tag>T</title-tag></style><style name=SEC><title-tag>ST</title-tag></style>";

// The bytes an export should write for one element: its text, plain or with tags, and a CR LF. An
// element without text still gives an empty line. The text is copied into the string before it is
// freed.
std::string Content(EtBook *bk, Eid e, bool markup)
{
    char *t = markup ? ETgetContentMarkup(bk, e, -1) : ETgetContentText(bk, e, -1);
    std::string s = t ? t : "";
    OSfree(t);
    return s + "\r\n";
}

// The view is built in SetUp because it needs the book and sheet that are loaded there first.
// Members are destroyed in reverse order, so the view goes before the fixture that holds its book.
struct Export : ::testing::Test {
    void SetUp() override
    {
        ASSERT_TRUE(f.book(kBook, kToc));
        ASSERT_TRUE(f.sheet(kSheet));
        w = std::make_unique<TocWin>(f);
        path = TESTjoin(f.dir, "out.txt");
    }
    void select(Eid e) { w->v.setSelected(e, true); }
    TocFixture f{"tocexport"};
    std::unique_ptr<TocWin> w;
    std::string path;
};

// For the title formats all three selections give titles, in plain form One, Alpha and Two. For
// the content formats the open first chapter still gives its title, while the closed section and
// the closed second chapter give all they contain.
TEST_F(Export, FourFormatsWriteTitlesOrContentPlainOrTagged)
{
    w->v.collapseEntry(w->v.findEntry(f.find("CH", 2), nullptr));
    select(f.find("CH", 1)); // expanded: title only, also in a content export
    select(f.find("SEC", 1));
    select(f.find("CH", 2)); // collapsed: its whole section
    struct Case {
        bool (TocView::*op)(const char *);
        bool markup, content;
    } cases[] = {{&TocView::exportTitles, false, false},
                 {&TocView::exportSgmlTitles, true, false},
                 {&TocView::exportContent, false, true},
                 {&TocView::exportSgmlContent, true, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.markup) + std::to_string(c.content));
        ASSERT_TRUE((w->v.*c.op)(path.c_str()));
        std::string want = Content(f.bk, f.find("T", 1), c.markup) + Content(f.bk, f.find("ST", 1), c.markup) +
                           Content(f.bk, c.content ? f.find("CH", 2) : f.find("T", 2), c.markup);
        // Replaces the title expectation: the section now counts with its whole content instead of
        // its ST.
        if (c.content) want = Content(f.bk, f.find("T", 1), c.markup) + Content(f.bk, f.find("SEC", 1), c.markup) +
                              Content(f.bk, f.find("CH", 2), c.markup);
        EXPECT_EQ(want, TESTreadFile(path));
    }
    // Plain text has its line ends as blanks; tags come with escaped text.
    ASSERT_TRUE(w->v.exportContent(path.c_str()));
    EXPECT_EQ(std::string::npos, TESTreadFile(path).find("<P>"));
    ASSERT_TRUE(w->v.exportSgmlContent(path.c_str()));
    EXPECT_NE(std::string::npos, TESTreadFile(path).find("<P>a b</P>"));
}

TEST_F(Export, ThreeChapterTitlesAreThreeLines)
{
    for (int i = 1; i <= 3; i++) select(f.find("CH", i));
    ASSERT_TRUE(w->v.exportTitles(path.c_str()));
    EXPECT_EQ("One\r\nTwo\r\nThree\r\n", TESTreadFile(path));
}

// An empty selection is no failure: the old file is replaced by an empty one. Failure is kept for
// a path that cannot be written.
TEST_F(Export, NothingSelectedMakesAnEmptyFile)
{
    ASSERT_TRUE(TESTwriteFile(path, "old"));
    ASSERT_TRUE(w->v.exportContent(path.c_str()));
    EXPECT_EQ("", TESTreadFile(path));
    EXPECT_FALSE(w->v.exportContent(TESTjoin(f.dir, "no/such/dir/x.txt").c_str()));
}

// The first chapter is about four times the memory limit of 25600 and the third stays below it. A
// file takes all four texts whole, while a null path gathers them in memory up to the limit.
TEST(ExportLong, ALongSectionGoesToAFileWholeAndMemoryStopsPastTheLimit)
{
    TocFixture f("tocexportlong");
    std::string big(100 * 1024, 'w');
    for (size_t i = 7; i < big.size(); i += 8) big[i] = ' ';
    ASSERT_TRUE(f.book("<DOC><CH><P>" + big + "</></><CH><P>short</></><CH><P>" + big.substr(0, 20000) +
                           "</></><CH><P>later</></></>",
                       {{"CH", 1}, {"CH", 1}, {"CH", 1}, {"CH", 1}}));
    ASSERT_TRUE(f.sheet(""));
    TocWin w(f);
    for (int i = 1; i <= 4; i++) w.v.setSelected(f.find("CH", i), true);
    std::string path = TESTjoin(f.dir, "long.txt");
    ASSERT_TRUE(w.v.exportContent(path.c_str()));
    std::string first = Content(f.bk, f.find("CH", 1), false), third = Content(f.bk, f.find("CH", 3), false);
    ASSERT_GT(first.size(), 100u * 1024);
    std::string file = TESTreadFile(path);
    // Each 7 is a short word of five letters with its CR LF.
    EXPECT_EQ(first.size() + 7 + third.size() + 7, file.size());
    EXPECT_TRUE(file == first + "short\r\n" + third + "later\r\n");
    // In memory: the first text is cut at the limit and the walk stops after it.
    ASSERT_TRUE(w.v.exportContent(nullptr));
    // The cut text still gets its CR LF, so the length goes 2 past the limit.
    EXPECT_EQ(25600 + 2, w.v.gatheredLength);
    EXPECT_TRUE(std::string(w.v.gathered, (size_t)w.v.gatheredLength) == first.substr(0, 25600) + "\r\n");
    // Texts follow each other whole, each with its CR LF, until one passes the limit.
    w.v.setSelected(f.find("CH", 1), false);
    ASSERT_TRUE(w.v.exportContent(nullptr));
    std::string want = "short\r\n" + third.substr(0, 25600 - 7) + "\r\n";
    // The third text, about 20000 characters, fits into the 25593 left after the first 7, so
    // nothing is cut and the last chapter follows too. The line above covers a text too long for
    // that.
    if (third.size() - 2 <= 25600 - 7) want = "short\r\n" + third + "later\r\n";
    EXPECT_EQ(want.size(), (size_t)w.v.gatheredLength);
    EXPECT_TRUE(want == std::string(w.v.gathered, (size_t)w.v.gatheredLength));
    // The terminator lies just behind the counted length.
    EXPECT_EQ(0, w.v.gathered[w.v.gatheredLength]);
    // Short of memory at any allocation: never written through NULL; a lost text is a failure.
    bool failed = false;
    // Lets n allocations succeed before one is refused, so the failure moves through the whole
    // export. The limit is lifted right after the call, and at least one of the 40 runs must
    // report a failure.
    for (int32_t n = 0; n < 40; n++) {
        OSsetAllocFailAfter(n);
        bool ok = w.v.exportContent(nullptr);
        OSsetAllocFailAfter(-1);
        failed |= !ok;
        if (ok && w.v.gathered) {
            EXPECT_EQ(0, w.v.gathered[w.v.gatheredLength]);
        }
    }
    EXPECT_TRUE(failed);
}

TEST_F(Export, AFailedWriteLeavesTheOldFile)
{
    for (int i = 1; i <= 3; i++) select(f.find("CH", i));
    ASSERT_TRUE(TESTwriteFile(path, "the previous export"));
    // The complete output is 17 bytes, so each of these limits strikes before the end: at the
    // start, after One, and twice inside the second line. The old text must survive even when part
    // of the new one was written.
    for (int64_t after : {0, 3, 6, 9}) {
        OSsetWriteFailAfter(after);
        bool ok = w->v.exportTitles(path.c_str());
        OSsetWriteFailAfter(-1);
        EXPECT_FALSE(ok) << after;
        EXPECT_EQ("the previous export", TESTreadFile(path)) << after;
    }
    // With writing restored the same path takes the export, so the failed tries left nothing
    // behind that blocks it.
    ASSERT_TRUE(w->v.exportTitles(path.c_str()));
    EXPECT_EQ("One\r\nTwo\r\nThree\r\n", TESTreadFile(path));
}

} // namespace
