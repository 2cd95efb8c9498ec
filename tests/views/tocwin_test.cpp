// TOC window logic over the recording surface: where titles, hit columns and
// pictures go, placeholder titles that leave the computed styles alone, line
// and page steps, clicks, select mode, the current entry and its marks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "core/path.h"
#include "tests/bookstore/booktest.h"
#include "tests/views/fmttest.h"
#include "tests/views/toctest.h"

namespace {

const char *kSheet = "<style name=T><break-before>line</break-before><font-size>12</font-size></style>"
                     "<style name=ST><break-before>line</break-before><left-indent>20</left-indent>"
                     "<first-indent>-5</first-indent></style>"
                     "<style name=CH><title-tag>T</title-tag></style>"
                     "<style name=SEC><title-tag>ST</title-tag></style>"
                     "<style name=\"#TOC-ANNOT\"><foreground>red</foreground><font-size>8</font-size>"
                     "<line-spacing>9</line-spacing></style>";

std::vector<std::string> Texts(const RecordingSurface &s) { return s.of("text"); }

TEST(TocPaint, LinesPlaceTitleHitColumnAndPicture)
{
    TocFixture f("tocgeometry");
    ASSERT_TRUE(f.book(TOCTEST_BOOK, TOCTEST_OUTLINE));
    ASSERT_TRUE(f.sheet(kSheet));
    TocWin w(f);
    w.v.collapseEntry(w.v.findEntry(f.find("CH", 2), nullptr));
    w.fake.width = 120; // narrower than 200: laid out 200 wide
    w.v.onSize(w.fake.width, w.fake.height);
    EXPECT_EQ(200, w.v.layoutWidth);
    w.paint();
    ComputedStyle *st = STYgetStyle(f.sty, nullptr, f.bk, f.find("ST", 1));
    int32_t indent = STYdevice(st, STY_LEFT_INDENT), first = STYdevice(st, STY_FIRST_INDENT);
    ASSERT_LT(first, 0);
    struct Line {
        const char *title;
        Eid element;
        int32_t titleX;
        int picture; // 0 none, 1 plus, 2 minus
    } lines[] = {{"One", f.find("CH", 1), 25, 2},           {"Alpha", f.find("SEC", 1), 25 + indent + first, 0},
                 {"Beta", f.find("SEC", 2), 25 + indent + first, 0}, {"Two", f.find("CH", 2), 25, 1},
                 {"Three", f.find("CH", 3), 25, 0}};
    std::vector<std::string> pictures = w.surface.of("picture");
    size_t nextPicture = 0;
    const int32_t columnWidth = 5 * 2; // five blanks of the fake metrics
    for (const Line &l : lines) {
        SCOPED_TRACE(l.title);
        TocEntry *e = w.v.findEntry(l.element, nullptr);
        ASSERT_NE(nullptr, e);
        EXPECT_EQ(l.titleX, e->titleX);
        char buf[80];
        snprintf(buf, sizeof buf, "text %d %d %s", (int)l.titleX, (int)e->baseline, l.title);
        EXPECT_NE(std::find(w.surface.calls.begin(), w.surface.calls.end(), buf), w.surface.calls.end()) << buf;
        snprintf(buf, sizeof buf, "text %d %d      ", (int)(l.titleX - 20 - columnWidth - TOC_HIT_ICON_GAP),
                 (int)e->baseline);
        EXPECT_NE(std::find(w.surface.calls.begin(), w.surface.calls.end(), std::string(buf)), w.surface.calls.end())
            << buf;
        if (l.picture) {
            snprintf(buf, sizeof buf, "picture %d %d %d", l.picture, (int)(l.titleX - 20 + 1), (int)(e->baseline - 9 + 1));
            ASSERT_LT(nextPicture, pictures.size());
            EXPECT_EQ(buf, pictures[nextPicture++]);
        }
        EXPECT_LE(e->lineTop, e->titleTop);
        EXPECT_LT(e->titleTop, e->titleBottom);
        EXPECT_EQ(e->baseline, e->titleBottom);
        EXPECT_LE(e->titleBottom, e->lineBottom);
    }
    EXPECT_EQ(nextPicture, pictures.size());
    // Lines follow each other, and the last painted is the last line.
    for (TocEntry *e = w.v.top; e && TocView::nextEntry(e); e = TocView::nextEntry(e))
        EXPECT_EQ(e->lineBottom, TocView::nextEntry(e)->lineTop);
    EXPECT_EQ(w.v.entryAtLine(w.v.lineCount() - 1), w.v.lastPainted);
    EXPECT_EQ(w.v.lineCount() - 1, w.v.lastVisibleLine());
}

TEST(TocPaint, HitCountsAreRightAlignedInTheAnnotationColour)
{
    TocFixture f("tochitcol");
    ASSERT_TRUE(f.book(TOCTEST_BOOK, TOCTEST_OUTLINE));
    ASSERT_TRUE(f.sheet(kSheet));
    TocWin w(f);
    w.paint();
    HitList *hits = TOCTESThitsOn({{f.find("CH", 1), 3}, {f.find("SEC", 2), 123456}});
    w.surface.calls.clear();
    w.v.showHitCounts(hits, 0);
    TocEntry *one = w.v.entryAtLine(0), *beta = w.v.entryAtLine(2);
    EXPECT_STREQ("3", one->hitText);
    EXPECT_STREQ("x2345", beta->hitText);
    char buf[80];
    snprintf(buf, sizeof buf, "text %d %d     3", (int)(25 - 20 - FakeMetrics::widthOf("    3") - TOC_HIT_ICON_GAP),
             (int)one->baseline);
    std::vector<std::string> texts = Texts(w.surface);
    EXPECT_NE(std::find(texts.begin(), texts.end(), buf), texts.end());
    // Each column is drawn in red after its picture (in black).
    std::vector<std::string> colours = w.surface.of("colour");
    EXPECT_EQ(2u * (size_t)w.v.lineCount(), colours.size());
    for (size_t i = 0; i + 1 < colours.size(); i += 2) {
        EXPECT_EQ("colour black", colours[i]);
        EXPECT_EQ("colour red", colours[i + 1]);
    }
    // The old columns were erased first, from x 0 to the title, line-spacing above the baseline.
    ASSERT_EQ((size_t)w.v.lineCount(), w.fake.erased.size());
    ComputedStyle *annot = STYgetStyle(f.sty, PATHtemplate(PATH_NAME_TOC_ANNOT, nullptr), f.bk, one->element);
    EXPECT_EQ((std::vector<int32_t>{0, one->baseline - STYdevice(annot, STY_LINE_SPACING), 25, one->baseline + 3}),
              w.fake.erased[0]);
    w.v.showHitCounts(hits, TOC_HIT_MARK);
    EXPECT_STREQ("|", one->hitText);
    EXPECT_STREQ("|", beta->hitText);
    EXPECT_STREQ(" ", w.v.entryAtLine(1)->hitText);
    HITfree(hits);
}

TEST(TocTitles, TheStylesheetChoosesEachTitle)
{
    TocFixture f("toctitles");
    ASSERT_TRUE(f.book("<DOC><A><T>path</></><B><Q>by id</></><C>own</><D>quoted</><E>no title</><F><G>hid</></></>",
                       {{"A", 1}, {"B", 1}, {"C", 1}, {"D", 1}, {"E", 1}, {"F", 1}}));
    Eid q = f.find("Q");
    ASSERT_TRUE(f.sheet("<style name=A><title-tag>T</title-tag></style>"
                        "<style name=B><title-tag>" + std::to_string(q) + "</title-tag></style>"
                        "<style name=C><title-tag>#</title-tag><text-before>Gen</text-before></style>"
                        "<style name=D><title-tag>\"x</title-tag></style>"
                        "<style name=E><title-tag>NOPE</title-tag></style>"
                        "<style name=F><title-tag>G</title-tag></style>"
                        "<style name=G><hide>all</hide></style>"
                        "<style name=T><break-before>line</break-before></style>"));
    TocWin w(f);
    struct Case {
        Eid element, title;
        uint8_t generated;
    } cases[] = {
        {f.find("A"), f.find("T", 1), 0}, {f.find("B"), q, 0},          {f.find("C"), f.find("C"), 1},
        {f.find("D"), f.find("D"), 1},    {f.find("E"), f.find("E"), 1}, {f.find("F"), f.find("F"), 1},
    };
    for (const Case &c : cases) {
        uint8_t generated = 9;
        EXPECT_EQ(c.title, w.v.titleElement(&generated, c.element, f.sty, f.bk)) << c.element;
        EXPECT_EQ(c.generated, generated) << c.element;
    }
    EXPECT_EQ(0u, w.v.titleElement(nullptr, f.find("A"), nullptr, f.bk));
    w.paint();
    std::vector<std::string> titles;
    for (const std::string &t : Texts(w.surface))
        if (t.find("     ") == std::string::npos) titles.push_back(t.substr(t.rfind(' ') + 1));
    // A placeholder without a message lookup; the generated title shows the element's own text.
    EXPECT_EQ((std::vector<std::string>{"path", "id", "Gen", "---", "---"}), titles);
    // A generated title without a text draws nothing: its line shrinks to its baseline.
    TocEntry *quoted = w.v.findEntry(f.find("D"), nullptr);
    EXPECT_EQ(0, quoted->flags & TOC_DRAWN);
    EXPECT_EQ(quoted->baseline, quoted->lineBottom);
    EXPECT_EQ(quoted->lineBottom, TocView::nextEntry(quoted)->lineTop);
}

const char *Messages(void *, int number) { return number == TOC_PLACEHOLDER_MSG ? "(untitled)" : nullptr; }

TEST(TocTitles, PlaceholdersLeaveTheComputedStylesAlone)
{
    TocFixture f("tocplaceholder");
    // The second chapter has no T. Before it a title of 1,100 elements makes the cache flush in mid-paint.
    std::string many = "<CH><T>";
    for (int i = 0; i < 1100; i++) many += "<W>w</>";
    many += "</></>";
    ASSERT_TRUE(f.book("<DOC>" + many + "<CH><P>body</></></>", {{"CH", 1}, {"CH", 1}}));
    std::string styles;
    for (int i = 0; i < 1100; i++) styles += "<style name=S" + std::to_string(i) + "><hide>all</hide></style>";
    ASSERT_TRUE(f.sheet(styles + "<style name=CH><title-tag>T</title-tag><text-before>Own:</text-before>"
                                 "<hide>children</hide><break-before>none</break-before>"
                                 "<break-after>none</break-after></style>"
                                 ));
    Eid untitled = f.find("CH", 2);
    ComputedStyle *before = STYgetStyle(f.sty, nullptr, f.bk, untitled);
    std::string textBefore = STYstring(before, STY_TEXT_BEFORE);
    char hide = STYkeyword(before, STY_HIDE), bb = STYkeyword(before, STY_BREAK_BEFORE),
         ba = STYkeyword(before, STY_BREAK_AFTER);
    TocWin w(f);
    w.v.setTextLookup(Messages, nullptr);
    for (int round = 0; round < 3; round++) {
        SCOPED_TRACE(round);
        w.freshPaint();
        int placeholders = 0;
        for (const std::string &t : Texts(w.surface)) placeholders += t.find("(untitled)") != std::string::npos;
        EXPECT_EQ(1, placeholders);
        TocEntry *e = w.v.findEntry(untitled, nullptr);
        EXPECT_NE(0, e->flags & TOC_DRAWN);
        EXPECT_GT(e->lineBottom, e->lineTop);
        ComputedStyle *cached = STYgetStyle(f.sty, nullptr, f.bk, untitled); // the record other layouts share
        EXPECT_EQ(textBefore, STYstring(cached, STY_TEXT_BEFORE));
        EXPECT_EQ(hide, STYkeyword(cached, STY_HIDE));
        EXPECT_EQ(bb, STYkeyword(cached, STY_BREAK_BEFORE));
        STYflushCache(f.sty);
        ComputedStyle *after = STYgetStyle(f.sty, nullptr, f.bk, untitled);
        EXPECT_EQ(textBefore, STYstring(after, STY_TEXT_BEFORE));
        EXPECT_EQ(hide, STYkeyword(after, STY_HIDE));
        EXPECT_EQ(bb, STYkeyword(after, STY_BREAK_BEFORE));
        EXPECT_EQ(ba, STYkeyword(after, STY_BREAK_AFTER));
    }
    // The placeholder line is a line of its own: the next paint starts below it.
    TocEntry *e = w.v.findEntry(untitled, nullptr);
    EXPECT_LT(e->titleTop, e->titleBottom);
}

// A view like w's, scrolled to a line and painted afresh; its geometry too.
std::vector<std::string> FreshAt(TocFixture &f, int32_t height, const std::vector<Eid> &collapsed, int32_t line,
                                 std::string *geometry = nullptr)
{
    TocWin fresh(f, 1, false);
    fresh.fake.height = height;
    fresh.v.onSize(fresh.fake.width, height);
    fresh.v.setBook(f.bk, 1, "TOC", f.sty, 0, nullptr, nullptr);
    for (Eid e : collapsed) fresh.v.collapseEntry(fresh.v.findEntry(e, nullptr));
    fresh.v.scrollToLine(line);
    std::vector<std::string> calls = fresh.freshPaint();
    if (geometry) *geometry = TOCTESTgeometry(fresh.v);
    return calls;
}

TEST(TocScroll, LineAndPageStepsEqualAFreshPaintAndBeepAtTheEnds)
{
    TocFixture f("tocsteps");
    ASSERT_TRUE(f.book(TOCTEST_BOOK, TOCTEST_OUTLINE));
    ASSERT_TRUE(f.sheet(kSheet));
    TocWin w(f, 1, false);
    w.fake.height = 40; // two lines and a part
    w.v.onSize(w.fake.width, w.fake.height);
    w.v.setBook(f.bk, 1, "TOC", f.sty, 0, nullptr, nullptr);
    w.paint();
    EXPECT_EQ(w.v.entryAtLine(1), w.v.lastVisible);
    EXPECT_EQ(w.v.entryAtLine(2), w.v.lastPainted);
    w.v.onScroll(3, 0); // line up at the first line
    EXPECT_EQ(1, w.fake.beeps);
    EXPECT_EQ(0, w.fake.scrollPosition);
    // Each line step moves the pixels (a device scroll by the old top's or
    // the new top's height), lays out only what comes in, and leaves the
    // geometry a fresh paint from the new top gives.
    std::string geometry;
    for (int32_t line = 1; line < w.v.lineCount(); line++) {
        size_t scrolls = w.fake.scrolls.size();
        int32_t layouts = w.v.layouts, height = w.v.top->lineBottom;
        w.v.onScroll(4, 0);
        EXPECT_EQ(line, w.fake.scrollPosition);
        ASSERT_EQ(scrolls + 1, w.fake.scrolls.size()) << line;
        EXPECT_EQ(-height, w.fake.scrolls.back());
        EXPECT_LE(w.v.layouts - layouts, 2) << line; // the old last line and what follows it
        std::vector<std::string> fresh = FreshAt(f, 40, {}, line, &geometry);
        EXPECT_EQ(geometry, TOCTESTgeometry(w.v)) << line;
        EXPECT_EQ(fresh, w.freshPaint()) << line;
    }
    w.v.onNavigate(1); // line down at the last line
    EXPECT_EQ(2, w.fake.beeps);
    w.v.onScroll(2, 0);
    EXPECT_EQ(3, w.fake.beeps);
    for (int32_t line = w.v.lineCount() - 2; line >= 0; line--) {
        size_t scrolls = w.fake.scrolls.size();
        int32_t layouts = w.v.layouts;
        w.v.onNavigate(0);
        ASSERT_EQ(scrolls + 1, w.fake.scrolls.size()) << line;
        EXPECT_GT(w.fake.scrolls.back(), 0);
        EXPECT_EQ(2, w.v.layouts - layouts) << line; // measured once, drawn once
        std::vector<std::string> fresh = FreshAt(f, 40, {}, line, &geometry);
        EXPECT_EQ(geometry, TOCTESTgeometry(w.v)) << line;
        EXPECT_EQ(fresh, w.freshPaint()) << line;
    }
    // Page down: the last fully visible line becomes the top; page up goes back.
    w.v.onScroll(2, 0);
    EXPECT_EQ(1, w.fake.scrollPosition);
    w.paint();
    w.v.onScroll(2, 0);
    EXPECT_EQ(2, w.fake.scrollPosition);
    w.paint();
    w.v.onScroll(1, 0);
    EXPECT_EQ(0, w.fake.scrollPosition); // two lines of 17 fit 40 pixels
    EXPECT_EQ(3, w.fake.beeps);
    w.v.onNavigate(7);
    EXPECT_EQ(w.v.lineCount() - 1, w.fake.scrollPosition);
    w.v.onNavigate(6);
    EXPECT_EQ(0, w.fake.scrollPosition);
    w.v.onScroll(1, 0);
    EXPECT_EQ(4, w.fake.beeps);
}

TEST(TocInput, ClicksReportTitlesAndToggleLeftOfThem)
{
    TocFixture f("tocclicks");
    ASSERT_TRUE(f.book(TOCTEST_BOOK, TOCTEST_OUTLINE));
    ASSERT_TRUE(f.sheet(kSheet));
    TocWin w(f);
    w.paint();
    TocEntry *alpha = w.v.entryAtLine(1), *one = w.v.entryAtLine(0);
    int32_t y = (alpha->titleTop + alpha->titleBottom) / 2;
    w.v.onClick(alpha->titleX, y, 1);
    w.v.onClick(alpha->titleX + 30, y, 2);
    EXPECT_EQ((std::vector<std::pair<Eid, int>>{{alpha->element, 1}, {alpha->element, 2}}), w.clicks);
    w.v.onClick(one->titleX - 15, one->titleTop, 2); // a double click left of a title does nothing
    EXPECT_EQ(6, w.v.lineCount());
    int changes = w.changes;
    w.v.onClick(one->titleX - 15, one->titleBottom, 1); // on the minus picture: closes
    EXPECT_EQ(4, w.v.lineCount());
    EXPECT_EQ(changes + 1, w.changes);
    w.paint();
    w.v.onClick(one->titleX - 15, one->titleBottom, 1); // the plus opens again
    EXPECT_EQ(6, w.v.lineCount());
    w.v.onClick(5, 1000, 1); // below every line
    EXPECT_EQ(6, w.v.lineCount());
    EXPECT_EQ(2u, w.clicks.size());
}

TEST(TocInput, SelectModeSelectsTheShownSubtree)
{
    TocFixture f("tocselect");
    ASSERT_TRUE(f.book(TOCTEST_BOOK, TOCTEST_OUTLINE));
    ASSERT_TRUE(f.sheet(kSheet));
    TocWin w(f);
    w.v.setSelectMode(true);
    w.paint();
    auto selected = [&]() {
        std::string s;
        for (TocEntry *e = w.v.sentinel->firstChild; e; e = TocView::nextEntry(e))
            s += e->flags & TOC_SELECTED ? "x" : ".";
        return s;
    };
    TocEntry *one = w.v.entryAtLine(0), *beta = w.v.entryAtLine(2);
    w.v.onClick(one->titleX, one->titleBottom, 1);
    EXPECT_EQ("xxx...", selected());
    EXPECT_EQ(3u, w.surface.highlighted.size()); // one mark per selected line
    w.v.onClick(beta->titleX, beta->titleBottom, 1);
    EXPECT_EQ("xx....", selected());
    EXPECT_EQ(2u, w.surface.highlighted.size());
    w.v.onClick(beta->titleX, beta->titleBottom, 2); // double clicks do not count
    EXPECT_EQ("xx....", selected());
    EXPECT_TRUE(w.clicks.empty());
    // The marks are exactly the selected lines.
    std::set<std::tuple<int32_t, int32_t, int32_t, int32_t>> expected;
    for (TocEntry *e = w.v.sentinel->firstChild; e; e = TocView::nextEntry(e))
        if (e->flags & TOC_SELECTED) expected.insert({TOCTESTbandLeft(e), e->lineTop, w.v.layoutWidth, e->lineBottom});
    EXPECT_EQ(expected, w.surface.highlighted);
    w.v.onClick(one->titleX, one->titleBottom, 1);
    EXPECT_EQ("......", selected());
    EXPECT_TRUE(w.surface.highlighted.empty());
}

// The fixture's book in a window 40 pixels high, which shows only its first lines.
void _attachShort(TocWin &w, TocFixture &f)
{
    w.fake.height = 40;
    w.v.onSize(w.fake.width, 40);
    w.v.setBook(f.bk, 1, "TOC", f.sty, 0, nullptr, nullptr);
}

TEST(TocCurrent, TheCurrentEntryIsMarkedAndScrolledTo)
{
    TocFixture f("toccurrent");
    ASSERT_TRUE(f.book(TOCTEST_BOOK, TOCTEST_OUTLINE));
    ASSERT_TRUE(f.sheet(kSheet));
    TocWin w(f, 1, false);
    _attachShort(w, f);
    w.v.collapseEntry(w.v.findEntry(f.find("CH", 2), nullptr));
    w.paint();
    EXPECT_TRUE(w.surface.highlighted.empty());
    // An element deep inside the closed second chapter: its entry is marked and brought to the top.
    Eid deep = f.find("P", 3);
    int invalidations = w.surface.invalidations;
    w.v.setCurrentElement(deep);
    TocEntry *two = w.v.findEntry(f.find("CH", 2), nullptr);
    EXPECT_EQ(two, w.v.current);
    EXPECT_EQ(two->element, w.v.currentEntryElement);
    EXPECT_EQ(two, w.v.top);
    EXPECT_EQ(w.v.lineOfEntry(two), w.fake.scrollPosition);
    EXPECT_EQ(invalidations + 1, w.surface.invalidations);
    w.freshPaint();
    std::set<std::tuple<int32_t, int32_t, int32_t, int32_t>> mark = {
        {TOCTESTbandLeft(two), std::max(two->titleTop, two->lineTop), w.v.layoutWidth, two->lineBottom}};
    EXPECT_EQ(mark, w.surface.highlighted);
    EXPECT_EQ(w.v.lineOfEntry(two), w.v.currentLine());
    // The same element again changes nothing.
    size_t calls = w.surface.calls.size();
    w.v.setCurrentElement(deep);
    EXPECT_EQ(calls, w.surface.calls.size());
    EXPECT_EQ(invalidations + 1, w.surface.invalidations);
    EXPECT_EQ(mark, w.surface.highlighted);
    // A mark drawn again stays (it is opaque, not a toggle), its title in the highlight-text colour.
    w.surface.calls.clear();
    w.v.drawCurrentMark();
    EXPECT_EQ(mark, w.surface.highlighted);
    std::vector<std::string> drawn = w.surface.calls;
    auto at = std::find(drawn.begin(), drawn.end(), "colour highlight-text");
    ASSERT_NE(drawn.end(), at) << "the marked title is not drawn in the highlight-text colour";
    auto isText = [](const std::string &c) { return c.rfind("text ", 0) == 0; };
    EXPECT_NE(drawn.end(), std::find_if(at, drawn.end(), isText)) << "no title drawn after the colour";
    w.v.drawCurrentMark();
    EXPECT_EQ(mark, w.surface.highlighted);
    // Another visible entry: the old mark goes, the new one comes, nothing scrolls.
    Eid three = f.find("CH", 3);
    w.v.setCurrentElement(three);
    TocEntry *e3 = w.v.findEntry(three, nullptr);
    EXPECT_EQ(two, w.v.top);
    EXPECT_EQ((std::set<std::tuple<int32_t, int32_t, int32_t, int32_t>>{
                  {TOCTESTbandLeft(e3), std::max(e3->titleTop, e3->lineTop), w.v.layoutWidth, e3->lineBottom}}),
              w.surface.highlighted);
    // Inactive views draw no mark.
    size_t invalidated = w.fake.invalidated.size();
    w.v.setActive(false); // the line of the mark is painted again
    ASSERT_EQ(invalidated + 1, w.fake.invalidated.size());
    EXPECT_EQ((std::vector<int32_t>{1, e3->titleTop, w.v.layoutWidth, e3->lineBottom}), w.fake.invalidated.back());
    w.freshPaint();
    EXPECT_TRUE(w.surface.highlighted.empty());
    w.v.setActive(true);
    w.freshPaint();
    EXPECT_EQ(1u, w.surface.highlighted.size());
}

TEST(TocCurrent, AnEntryOutOfSightIsScrolledToWithoutDrawingTheOldMarkFirst)
{
    TocFixture f("tocfar");
    ASSERT_TRUE(f.book(TOCTEST_BOOK, TOCTEST_OUTLINE));
    ASSERT_TRUE(f.sheet(kSheet));
    TocWin w(f, 1, false);
    _attachShort(w, f);
    w.paint();
    w.v.setCurrentElement(f.find("CH", 1)); // the top line: marked where it is
    TocEntry *one = w.v.findEntry(f.find("CH", 1), nullptr);
    ASSERT_EQ(one, w.v.top);
    w.freshPaint();
    ASSERT_EQ(1u, w.surface.highlighted.size());
    // The last chapter lies below the window: the pane scrolls to it and is
    // painted whole, so nothing is drawn now, the old mark's line included.
    TocEntry *three = w.v.findEntry(f.find("CH", 3), nullptr);
    ASSERT_TRUE(three && three->element > w.v.lastPainted->element) << "the fixture's window shows every line";
    int invalidations = w.surface.invalidations;
    int layouts = w.v.layouts;
    w.surface.calls.clear();
    w.v.setCurrentElement(three->element);
    EXPECT_TRUE(w.surface.calls.empty()) << w.surface.calls.front();
    EXPECT_EQ(layouts, w.v.layouts);
    EXPECT_EQ(invalidations + 1, w.surface.invalidations);
    EXPECT_EQ(three, w.v.current);
    EXPECT_EQ(three, w.v.top);
    EXPECT_EQ(w.v.lineOfEntry(three), w.fake.scrollPosition);
    w.freshPaint();
    EXPECT_EQ((std::set<std::tuple<int32_t, int32_t, int32_t, int32_t>>{
                  {TOCTESTbandLeft(three), std::max(three->titleTop, three->lineTop), w.v.layoutWidth,
                   three->lineBottom}}),
              w.surface.highlighted);
}

TEST(TocCopy, ACopyRepeatsTheEntriesAndSelectsTheCurrentSubtree)
{
    TocFixture f("toccopy");
    ASSERT_TRUE(f.book(TOCTEST_BOOK, TOCTEST_OUTLINE));
    ASSERT_TRUE(f.sheet(kSheet));
    TocWin w(f);
    w.paint();
    w.v.setCurrentElement(f.find("CH", 1));
    RecordingSurface s2;
    TocFakeHost fake2;
    fake2.pictures = w.fake.pictures;
    fake2.surface = &s2;
    TocHostAdapter h2(&fake2);
    TocView *copy = TocView::copyOf(&s2, &h2, &w.v, nullptr);
    EXPECT_EQ(TOCTESTtree(w.v), TOCTESTtree(*copy));
    EXPECT_EQ(w.v.lineCount(), copy->lineCount());
    std::string sel;
    for (TocEntry *e = copy->sentinel->firstChild; e; e = TocView::nextEntry(e)) sel += e->flags & TOC_SELECTED ? "x" : ".";
    EXPECT_EQ("xxx...", sel);
    EXPECT_EQ(copy->sentinel->firstChild, copy->top);
    EXPECT_FALSE(w.v.hasSelection());
    copy->onSize(300, 200);
    copy->setActive(true);
    s2.calls.clear();
    copy->onPaint(0, 0, 300, 200);
    w.v.setActive(false); // the copy marks no current entry: the source's mark is left out
    EXPECT_EQ(w.freshPaint(), s2.calls);
    delete copy;
    TocView *empty = TocView::copyOf(&s2, &h2, nullptr, nullptr);
    EXPECT_EQ(nullptr, empty->surface);
    s2.calls.clear();
    empty->onSize(300, 200);
    empty->onPaint(0, 0, 300, 200);
    empty->onClick(30, 10, 1);
    empty->onScroll(4, 0);
    EXPECT_TRUE(s2.calls.empty());
    EXPECT_EQ(0, fake2.beeps);
    delete empty;
}

TEST(TocReset, AResetRebuildsAndKeepsTheCurrentElement)
{
    TocFixture f("tocreset");
    ASSERT_TRUE(f.book(TOCTEST_BOOK, TOCTEST_OUTLINE));
    ASSERT_TRUE(f.sheet(kSheet));
    TocWin w(f);
    w.paint();
    w.v.setCurrentElement(f.find("SEC", 3));
    HitList *hits = TOCTESThitsOn({{f.find("CH", 1), 2}});
    w.v.showHitCounts(hits, 0);
    EXPECT_EQ(1, w.v.reset(nullptr, f.find("CH", 2), nullptr, nullptr));
    EXPECT_EQ(nullptr, w.v.hits);
    EXPECT_EQ(2, w.v.lineCount()); // the chapter and its section
    EXPECT_EQ(f.find("SEC", 3), w.v.currentEntryElement);
    EXPECT_EQ(1, w.fake.scrollPosition);
    HITfree(hits);
}

} // namespace
