// Line breaker and text runs: fitting by words, breaking inside a word only
// at a line start, no-break spaces, verbatim lines, white space, alignment
// across elements, icons, a band too narrow for a character, the measuring
// cost, and resuming a layout at any run it produced.
#include "views/fmt.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bookstore/etnav.h"
#include "tests/bookstore/booktest.h"
#include "tests/views/fmttest.h"

namespace {

TEST(FmtFit, PiecesEndAtWordsAndBreakInsideOnlyAtALineStart)
{
    FmtFixture f("fmtfit");
    ASSERT_TRUE(f.book("<DOC>x</>"));
    ASSERT_TRUE(f.sheet(""));
    FmtLay l(f);
    FormatContext &fc = l.fc;
    ComputedStyle *s = STYgetStyle(f.sty, nullptr, f.bk, 1);
    struct {
        const char *text;
        bool atStart;
        int32_t available;
        int32_t count;
    } cases[] = {
        {"aaa bbb ccc", true, 1000, 11},  // all of it
        {"aaa bbb ccc", true, 42, 7},     // "aaa bbb" is 18+2+18
        {"aaa bbb ccc", true, 38, 7},     // exactly
        {"aaa bbb ccc", true, 37, 3},
        {"aaa bbb ccc", false, 37, 3},
        {"aaaaaaaaaa b", true, 30, 5},    // inside the word at a line start
        {"aaaaaaaaaa b", false, 30, 0},   // elsewhere the word goes to the next line
        {"mmmm iiii", true, 46, 9},       // 36 + 2 + 8: real widths, not the average
        {"mmmm iiii", true, 45, 4},
        {"iiiiiiiiiiiiiiiiiiii", true, 40, 20},
        {"mmmmmmmmmm", true, 40, 4},
        {"a\xA0" "b c", true, 20, 3},     // a no-break space holds "a b" together
        {"a\xA0" "b c", true, 13, 2},     // and is broken inside only as a character
        {"abc", true, 0, 0},
        {"abc", true, -5, 0},
        {"abc", true, 5, 0},              // narrower than one character
    };
    for (const auto &c : cases) {
        int32_t w, d, a;
        int32_t n = fc.fitText(c.text, (int32_t)strlen(c.text), s, c.atStart, c.available, &w, &d, &a);
        EXPECT_EQ(c.count, n) << c.text << " in " << c.available;
        EXPECT_EQ(FakeMetrics::widthOf(std::string(c.text, (size_t)n)), w) << c.text;
        if (n) {
            EXPECT_LE(w, c.available);
            EXPECT_EQ(3, d);
        }
    }
}

TEST(FmtLines, LongWordsAndNoBreakSpaces)
{
    FmtFixture f("fmtlong");
    ASSERT_TRUE(f.sheet("<style name=P><break-before>line</break-before></style>"));
    struct {
        const char *text;
        int32_t right;
        const char *lines;
    } cases[] = {
        // In mid-line the long word moves to the next line, then breaks inside.
        {"ab abcdefghijklmnop", 60, "ab|abcdefghij|klmnop"},
        // At the line's start it breaks at once.
        {"abcdefghijklmnop ab", 60, "abcdefghij|klmnop ab"},
        // A no-break space never ends a line, and a line does not begin by skipping it.
        {"aa bb\xA0" "cc dd", 40, "aa|bb\xA0" "cc|dd"},
        {"aaaaaaa aaaaaa\xA0" "b", 60, "aaaaaaa|aaaaaa\xA0" "b"},
        {"aaaaaaaa \xA0" "bbbb", 54, "aaaaaaaa|\xA0" "bbbb"},
        // Blanks at a line break are skipped.
        {"aaaa     bbbb", 30, "aaaa|bbbb"},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(f.book(std::string("<DOC><P>") + c.text + "</></>"));
        FmtLay l(f);
        l.runIn(1, c.right);
        EXPECT_EQ(c.lines, FMTTESTjoin(l.rec.runTexts())) << c.text << "\n" << l.rec.dump();
        std::vector<HookCall> runs = l.rec.of("run");
        for (size_t i = 1; i < runs.size(); i++) EXPECT_EQ(runs[i - 1].y + 14, runs[i].y);
        for (const HookCall &r : runs) EXPECT_LE(r.x + FakeMetrics::widthOf(r.text), c.right) << r.text;
    }
}

TEST(FmtLines, WhiteSpaceAndVerbatimLines)
{
    FmtFixture f("fmtws");
    ASSERT_TRUE(f.sheet("<style name=V><justification>verbatim</justification></style>"));
    struct {
        const char *element;
        const char *text;
        const char *runs;
        int32_t lastLine; // line index of the last run
    } cases[] = {
        {"P", "a\tb\nc\rd\fe\vf", "a b c d e f", 0},
        {"V", "one\ttwo\nthree", "one two|three", 1},
        {"V", "one\r\ntwo", "one|two", 2},        // CR LF: an empty line between
        {"V", "one\n\n\nfour", "one|four", 3},
        {"V", "  lead\nx", "  lead|x", 1},        // verbatim keeps leading blanks
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(f.book(std::string("<DOC><") + c.element + ">" + c.text + "</></>"));
        FmtLay l(f);
        l.runIn(1, 1000);
        EXPECT_EQ(c.runs, FMTTESTjoin(l.rec.runTexts())) << c.text;
        std::vector<HookCall> runs = l.rec.of("run");
        ASSERT_FALSE(runs.empty());
        EXPECT_EQ(14 + 14 * c.lastLine, runs.back().y) << c.text;
        EXPECT_EQ(0, runs.back().x);
    }
    // Offsets count the line ends of verbatim text.
    ASSERT_TRUE(f.book("<DOC><V>ab\r\ncd</></>"));
    FmtLay l(f);
    l.runIn(1, 1000);
    std::vector<HookCall> runs = l.rec.of("run");
    ASSERT_EQ(2u, runs.size());
    EXPECT_EQ(0, runs[0].offset);
    EXPECT_EQ(4, runs[1].offset);
    char buf[] = "a\tb\nc\r\x0b\x0c z";
    FMTnormaliseWhiteSpace(buf, 3);
    EXPECT_STREQ("a b\nc\r\x0b\x0c z", buf);
    FMTnormaliseWhiteSpace(buf, -1);
    EXPECT_STREQ("a b c    z", buf);
}

TEST(FmtLines, CentringTakesInTheFollowingElements)
{
    FmtFixture f("fmtcentre");
    ASSERT_TRUE(f.sheet("<style name=T><justification>center</justification><break-before>line</break-before>"
                        "<break-after>line</break-after></style>"
                        "<style name=R><justification>right</justification><break-before>line</break-before></style>"
                        "<style name=N><break-before>line</break-before></style>"
                        "<style name=E><font-weight>bold</font-weight></style>"));
    struct {
        const char *outline;
        std::vector<int32_t> xs;
    } cases[] = {
        // "ab " + "cd" + " ef": 14 + 12 + 14 = 40 wide, centred in 100.
        {"<DOC><T>ab <E>cd</> ef</></>", {30, 44, 56}},
        // The following element breaks the line: the first piece is centred alone.
        {"<DOC><T>ab </><N>cd</></>", {43, 0}},
        {"<DOC><R>ab <E>cd</></></>", {74, 88}},
        // A second line is centred on its own.
        {"<DOC><T>aaaaaaaaaa aaaaaaaaaa</></>", {20, 20}},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(f.book(c.outline));
        FmtLay l(f);
        l.runIn(1, 100);
        std::vector<HookCall> runs = l.rec.of("run");
        ASSERT_EQ(c.xs.size(), runs.size()) << c.outline << "\n" << l.rec.dump();
        for (size_t i = 0; i < runs.size(); i++) EXPECT_EQ(c.xs[i], runs[i].x) << c.outline << " run " << i;
    }
}

TEST(FmtLines, IconsInTheLineAndInTheMargin)
{
    FmtFixture f("fmticon");
    ASSERT_TRUE(f.book("<DOC><P>ab</><M>cd</></>"));
    ASSERT_TRUE(f.sheet("<style name=P><icon-type>note</icon-type><icon-position>inline</icon-position></style>"
                        "<style name=M><icon-type>flag</icon-type><icon-position>left</icon-position></style>"));
    FmtLay l(f);
    l.rec.iconWidth = 16;
    l.run(1);
    std::vector<HookCall> icons = l.rec.of("icon"), runs = l.rec.of("run");
    ASSERT_EQ(2u, icons.size());
    ASSERT_EQ(2u, runs.size());
    EXPECT_EQ("note", icons[0].text);
    EXPECT_EQ(14, icons[0].y);
    // The in-line icon comes before the element's text and moves the pen by its width and 12.
    EXPECT_EQ(0, icons[0].x);
    EXPECT_EQ(16 + 12, runs[0].x);
    // The margin icon leaves the pen where it was.
    EXPECT_EQ("flag", icons[1].text);
    EXPECT_EQ(runs[0].x + 12, icons[1].x);
    EXPECT_EQ(runs[0].x + 12, runs[1].x);
    // Outside the band the icon is measured, not shown, and the pen moves the same.
    FmtLay out(f);
    out.y = -100;
    out.lb = -100;
    out.fc.layout(f.find("P"), 0, 0, 1000, 0, 100, 0, &out.x, &out.y, &out.lb, STAGE_START);
    ASSERT_EQ(1u, out.rec.of("icon").size());
    EXPECT_TRUE(out.rec.of("icon")[0].flags & FMT_MEASURE);
    EXPECT_EQ(12 + 16 + 12, out.x);
}

TEST(FmtLines, ABandNarrowerThanACharacterReportsAndGoesOn)
{
    FmtFixture f("fmtnarrow");
    ASSERT_TRUE(f.book("<DOC><P>word</><Q>next one</></>"));
    ASSERT_TRUE(f.sheet("<style name=P><right-indent>96</right-indent><break-before>line</break-before></style>"
                        "<style name=Q><break-before>line</break-before></style>"));
    BookTestReports reports;
    FmtLay l(f);
    l.runIn(1, 100);
    EXPECT_TRUE(reports.has(FMT_ERR_NO_ROOM));
    EXPECT_EQ(1u, reports.numbers.size());
    EXPECT_EQ("next one", FMTTESTjoin(l.rec.runTexts()));
}

TEST(FmtLines, MeasuringCostGrowsWithWordsNotCharacters)
{
    FmtFixture f("fmtcost");
    ASSERT_TRUE(f.sheet(""));
    ASSERT_TRUE(f.book("<DOC>x</>"));
    FmtLay l(f);
    FormatContext &fc = l.fc;
    FakeMetrics &m = l.metrics;
    ComputedStyle *s = STYgetStyle(f.sty, nullptr, f.bk, 1);
    // Lines of n words of short or long words, with widths far from the
    // average so that the guess is poor and must be mended word by word.
    for (int words : {5, 20, 80}) {
        for (int letters : {2, 30}) {
            for (char letter : {'i', 'm'}) {
                std::string text;
                for (int i = 0; i < words; i++) text += (i ? " " : "") + std::string((size_t)letters, letter);
                m.calls = 0;
                int32_t w, d, a;
                int32_t n = fc.fitText(text.c_str(), (int32_t)text.size(), s, true,
                                       FakeMetrics::widthOf(text) - 1, &w, &d, &a);
                EXPECT_GT(n, 0);
                EXPECT_LE(m.calls, words + 3) << words << " words of " << letters << " " << letter;
            }
        }
    }
}

// Lays out the subtree of top, then resumes after element e at stage: the
// walks a view makes to continue below e (following siblings, then each
// ancestor's end, which is not a resumption inside its text after) up to top.
void Continue(FmtLay &l, FmtFixture &f, Eid top, Eid e, int stage, int32_t offset)
{
    l.fc.layout(e, offset, 0, 100000, 0, 100, 0, &l.x, &l.y, &l.lb, stage);
    for (Eid a = e; a != top; a = ETparent(f.bk, a)) {
        for (Eid s = ETnextSibling(f.bk, a); s; s = ETnextSibling(f.bk, s))
            l.fc.layout(s, 0, 0, 100000, 0, 100, 0, &l.x, &l.y, &l.lb, STAGE_START);
        l.fc.layout(ETparent(f.bk, a), 0, 0, 100000, 0, 100, FMT_AT_END, &l.x, &l.y, &l.lb, STAGE_START);
    }
}

TEST(FmtResume, EveryRunIsAPlaceToResumeFrom)
{
    FmtFixture f("fmtresume");
    ASSERT_TRUE(f.sheetFile("resume.v"));
    ASSERT_TRUE(f.book("<DOC><H>A title in the middle</>"
                       "<P>The first paragraph has some words, <E>an emphasis</> and then more words "
                       "that wrap over a few lines of the narrow band.</>"
                       "<P>Second paragraph\twith a tab and a wordthatistoolongforanyline at all.</>"
                       "<N>Note text after the paragraphs</>"
                       "<V>verbatim one\r\nverbatim three\nfour</>"
                       "<P>Last <E>one</> here.</></>"));
    FmtLay full(f);
    full.runIn(1, 100);
    std::vector<HookCall> runs = full.rec.of("run");
    ASSERT_GT(runs.size(), 20u) << full.rec.dump();
    if (getenv("FMT_DUMP")) printf("%s", full.rec.dump().c_str());
    const int stageOf[3] = {STAGE_END, STAGE_CONTENT, STAGE_BEFORE}; // direction -1, 0, 1
    for (size_t i = 0; i < runs.size(); i++) {
        const HookCall &r = runs[i];
        FmtLay l(f);
        l.x = r.x;
        l.y = l.lb = r.y - 14; // line top: the fixture has no vertical offsets, line spacing 14
        Continue(l, f, 1, r.element, stageOf[r.value + 1], r.offset);
        std::vector<HookCall> again = l.rec.of("run");
        ASSERT_EQ(runs.size() - i, again.size()) << "resumed at run " << i << " " << r.str() << "\n" << l.rec.dump();
        for (size_t k = 0; k < again.size(); k++) {
            HookCall a = again[k], b = runs[i + k];
            a.flags &= ~FMT_AT_END; // the flag of the walks that continue
            EXPECT_EQ(b.str(), a.str()) << "resumed at run " << i;
        }
        if (getenv("FMT_DUMP") && i == 3) printf("----\n%s", l.rec.dump().c_str());
    }
}

} // namespace
