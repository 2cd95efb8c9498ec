// Formatter walk: hiding, generated texts, rules, columns, inline objects,
// tags, page breaks, stopping, nested layouts and the lifetime of the
// computed styles it uses, over small books and stylesheets.
#include "views/fmt.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "bookstore/etnav.h"
#include "core/os.h"
#include "tests/bookstore/booktest.h"
#include "tests/support/testenv.h"
#include "tests/views/fmttest.h"
#include "style/fnreg.h"
#include "views/fment.h"

namespace {

TEST(FmtContext, NeedsABookAndAStylesheet)
{
    FmtFixture f("fmtnew");
    ASSERT_TRUE(f.book("<DOC>text</>"));
    ASSERT_TRUE(f.sheet(""));
    BookTestReports reports;
    FormatContext noBook(nullptr, 1, f.sty, nullptr);
    FormatContext noSheet(f.bk, 1, nullptr, nullptr);
    EXPECT_FALSE(noBook.ok());
    EXPECT_FALSE(noSheet.ok());
    EXPECT_EQ(2u, reports.numbers.size());
    EXPECT_TRUE(reports.has(FMT_ERR_NO_SOURCE));
    int32_t x = 0, y = 0, lb = 0;
    EXPECT_EQ(0u, noSheet.layout(1, 0, 0, 100, 0, 100, 0, &x, &y, &lb, 0));
    FormatContext good(f.bk, 1, f.sty, nullptr);
    EXPECT_TRUE(good.ok());
    EXPECT_EQ(-1, good.columnTop);
    good.columnTop = 5;
    good.retarget(nullptr, 2, nullptr);
    EXPECT_EQ(f.bk, good.book);
    EXPECT_EQ(2u, good.root);
    EXPECT_EQ(-1, good.columnTop);
}

TEST(FmtWalk, HideLettersAndNestedHiddenChildren)
{
    FmtFixture f("fmthide");
    ASSERT_TRUE(f.book("<DOC><P>one</><A>two</><C>three<Q>four</></><T>five<B>six</></><C><C2>seven</></></>"));
    ASSERT_TRUE(f.sheet("<style name=A><hide>all</hide><text-before>(a)</text-before></style>"
                        "<style name=C><hide>children</hide><text-before>[</text-before><text-after>]</text-after></style>"
                        "<style name=C2><hide>children</hide><text-before>!</text-before></style>"
                        "<style name=T><hide>text</hide><text-before>+</text-before><icon-type>note</icon-type>"
                        "<icon-position>inline</icon-position><vrule>surround</vrule></style>"
                        "<style name=B><text-before>*</text-before></style>"));
    FmtLay l(f);
    l.run(1);
    // 't' drops the text of text nodes only; 'c' keeps the element's own
    // texts; a 'c' inside a 'c' shows nothing.
    EXPECT_EQ("one|[|]|+|*|[|]", FMTTESTjoin(l.rec.runTexts())) << l.rec.dump();
    EXPECT_EQ(1u, l.rec.of("icon").size());
    EXPECT_EQ(2u, l.rec.of("rule").size());
    // Laid out directly, the inner 'c' element still shows its own text.
    FmtLay d(f);
    d.run(f.find("C2"));
    EXPECT_EQ("!", FMTTESTjoin(d.rec.runTexts()));
    FmtLay a(f);
    EXPECT_EQ(0u, a.run(f.find("A")));
    EXPECT_TRUE(a.rec.calls.empty());
}

TEST(FmtWalk, ResumingOnGeneratedTextSkipsItsSpaceBefore)
{
    FmtFixture f("fmtgen");
    ASSERT_TRUE(f.book("<DOC><P>body</></>"));
    ASSERT_TRUE(f.sheet("<style name=P><text-before>Before</text-before><text-after>After</text-after></style>"
                        "<style name='P,#TEXT-BEFORE'><space-before>10</space-before></style>"
                        "<style name='P,#TEXT-AFTER'><space-before>7</space-before></style>"));
    Eid p = f.find("P");
    FmtLay full(f);
    full.y = 100;
    full.run(p);
    std::vector<HookCall> runs = full.rec.of("run");
    ASSERT_EQ(3u, runs.size()) << full.rec.dump();
    EXPECT_EQ(100 + 10 + 14, runs[0].y);
    ASSERT_EQ(1u, full.rec.of("space").size());
    EXPECT_EQ(1, full.rec.of("space")[0].extra); // the space of a generated text
    EXPECT_EQ(runs[1].y + 3 + 7 + 14, runs[2].y); // below the line, and its space before
    struct {
        int stage;
        int direction;
        const char *text;
    } cases[] = {{STAGE_BEFORE, 1, "Before"}, {STAGE_END, -1, "After"}};
    for (const auto &c : cases) {
        FmtLay r(f);
        r.y = 100;
        r.run(p, c.stage);
        std::vector<HookCall> rr = r.rec.of("run");
        ASSERT_FALSE(rr.empty()) << c.stage;
        EXPECT_EQ(c.text, rr[0].text);
        EXPECT_EQ(c.direction, rr[0].value);
        EXPECT_EQ(100 + 14, rr[0].y) << "stage " << c.stage;
        EXPECT_TRUE(r.rec.of("space").empty()) << c.stage;
    }
}

TEST(FmtWalk, StagesAboveTheLastActAsTheFirst)
{
    FmtFixture f("fmtstage");
    ASSERT_TRUE(f.book("<DOC><P>alpha beta</><P>gamma</></>"));
    ASSERT_TRUE(f.sheet("<style name=P><break-before>line</break-before><space-before>3</space-before>"
                        "<text-before>-</text-before><hrule>surround</hrule></style>"));
    FmtLay base(f);
    base.run(1, STAGE_START);
    for (int stage : {15, 16, 99, 1000}) {
        FmtLay l(f);
        l.run(1, stage);
        EXPECT_EQ(base.rec.dump(), l.rec.dump()) << stage;
    }
}

TEST(FmtWalk, SeparatedParentRulesEveryChildButTheLast)
{
    FmtFixture f("fmtsep");
    ASSERT_TRUE(f.book("<DOC><L><I>one</><I>two</><I>three</></></>"));
    ASSERT_TRUE(f.sheet("<style name=L><hrule>children</hrule></style>"
                        "<style name=I><break-before>line</break-before><left-indent>5</left-indent>"
                        "<right-indent>10</right-indent></style>"));
    FmtLay l(f);
    l.run(1);
    std::vector<HookCall> seps;
    for (const HookCall &c : l.rec.of("rule"))
        if (c.value == BOX_RULE_SEPARATOR) seps.push_back(c);
    ASSERT_EQ(2u, seps.size()) << l.rec.dump();
    EXPECT_EQ(f.find("I", 1), seps[0].element);
    EXPECT_EQ(f.find("I", 2), seps[1].element);
    for (const HookCall &s : seps) {
        EXPECT_EQ('c', s.extra); // drawn in the parent's style
        EXPECT_EQ(5, s.x);
        EXPECT_EQ(190, s.x1);
        EXPECT_EQ(s.y, s.y1);
    }
    // The parent with hrule 'c' also has a rule below itself.
    int below = 0;
    for (const HookCall &c : l.rec.of("rule")) below += c.value == BOX_RULE_BELOW;
    EXPECT_EQ(1, below);
}

TEST(FmtWalk, ColumnSeparatorsStandAtTheMidpoints)
{
    FmtFixture f("fmtcols");
    // Each cell takes its left indent from an attribute.
    ASSERT_TRUE(f.sheet("<style name=ROW><vrule>children</vrule><break-before>line</break-before></style>"
                        "<group name=cell><column>yes</column><width>30</width><break-before>line</break-before></group>"
                        "<style name=C1 group=cell><left-indent>0</left-indent></style>"
                        "<style name=C2 group=cell><left-indent>40</left-indent></style>"
                        "<style name=C3 group=cell><left-indent>80</left-indent></style>"
                        "<style name=P><break-before>line</break-before></style>"));
    ASSERT_TRUE(f.book("<DOC><ROW><C1>aa</><C2>bb</><C3>cc</></><P>after</></>"));
    FmtLay l(f);
    l.run(1);
    std::vector<HookCall> cols;
    for (const HookCall &c : l.rec.of("rule"))
        if (c.value == BOX_RULE_COLUMN) cols.push_back(c);
    ASSERT_EQ(2u, cols.size()) << l.rec.dump();
    EXPECT_EQ(35, cols[0].x); // between 0+30 and 40
    EXPECT_EQ(75, cols[1].x); // between 70 and 80
    for (const HookCall &c : cols) {
        EXPECT_EQ(c.x, c.x1);
        EXPECT_LT(c.y, c.y1);
    }
    // The cells stand side by side on one line; the paragraph after the row below them.
    std::vector<HookCall> runs = l.rec.of("run");
    ASSERT_EQ(4u, runs.size());
    EXPECT_EQ(0, runs[0].x);
    EXPECT_EQ(40, runs[1].x);
    EXPECT_EQ(80, runs[2].x);
    EXPECT_EQ(runs[0].y, runs[1].y);
    EXPECT_EQ(runs[0].y, runs[2].y);
    EXPECT_GT(runs[3].y, runs[0].y);
    EXPECT_EQ(0, runs[3].x);
}

TEST(FmtWalk, ARowOfColumnsIgnoresTheBandBottom)
{
    FmtFixture f("fmtrow");
    ASSERT_TRUE(f.book("<DOC><ROW><CELL>one two three four five six</><CELL>seven eight</></><P>after</></>"));
    for (bool columns : {true, false}) {
        ASSERT_TRUE(f.sheet(std::string("<style name=CELL><column>") + (columns ? "yes" : "no") +
                            "</column><width>40</width><break-before>line</break-before></style>"
                            "<style name=P><break-before>line</break-before></style>"));
        FmtLay l(f);
        l.run(1, STAGE_START, 0, 20);
        std::string texts = FMTTESTjoin(l.rec.runTexts());
        if (columns) // every line of both cells; the row ends at the paragraph, which is below the bottom
            EXPECT_EQ("one|two|three|four|five six|seven|eight", texts) << l.rec.dump();
        else
            EXPECT_EQ("one|two", texts) << l.rec.dump();
    }
}

TEST(FmtWalk, InlineObjectsAlignUnlessTheyAreEquations)
{
    FmtFixture f("fmtinline");
    ASSERT_TRUE(f.book("<DOC><O>x</></>"));
    struct {
        const char *inl;
        const char *just;
        bool measured;
        int32_t x;
        const char *args;
    } cases[] = {
        {"picture a.bmp 3", "center", true, 80, "a.bmp 3"}, // (200 - 40) / 2
        {"picture a.bmp 3", "right", true, 160, "a.bmp 3"},
        {"picture a.bmp 3", "left", false, 0, "a.bmp 3"},
        {"equation tex", "center", false, 0, "tex"},
        {"EQUATION tex", "right", false, 0, "tex"},
        {"Equation tex", "center", false, 0, "tex"},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(f.sheet(std::string("<style name=O><inline>") + c.inl + "</inline><justification>" + c.just +
                            "</justification><break-before>line</break-before></style>"));
        FmtLay l(f);
        l.rec.inlineWidth = 40;
        l.run(f.find("O"));
        std::vector<HookCall> calls = l.rec.of("inline");
        ASSERT_EQ(c.measured ? 2u : 1u, calls.size()) << c.inl << " " << c.just;
        if (c.measured) {
            EXPECT_TRUE(calls[0].flags & FMT_MEASURE);
        }
        const HookCall &real = calls.back();
        EXPECT_FALSE(real.flags & FMT_MEASURE);
        EXPECT_EQ(c.x, real.x) << c.inl << " " << c.just;
        EXPECT_EQ(200 - c.x, real.value); // the room left
        EXPECT_EQ(c.args, real.args);
    }
    // Without a line break before, an object that would reach the right edge goes to a new line.
    ASSERT_TRUE(f.sheet("<style name=O><inline>picture  a.bmp  3</inline></style>"));
    FmtLay l(f);
    l.rec.inlineWidth = 40;
    l.x = 170;
    l.run(f.find("O"));
    std::vector<HookCall> calls = l.rec.of("inline");
    ASSERT_EQ(2u, calls.size());
    EXPECT_EQ("picture", calls[1].text);
    EXPECT_EQ("a.bmp  3", calls[1].args);
    EXPECT_EQ(0, calls[1].x);
    EXPECT_EQ(14, calls[1].y);
}

TEST(FmtWalk, TagCaptureShowsTagsInTheTagStyle)
{
    FmtFixture f("fmttags");
    ASSERT_TRUE(f.book("<DOC><P ID=p1 KIND=note>text &amp; more</><E/></>"));
    ASSERT_TRUE(f.sheet("<style name=P><text-before>hidden</text-before></style>"
                        "<style name='#TAGS'><font-size>8</font-size></style>"
                        "<style name='P,#TAGS'><font-size>9</font-size></style>"));
    char start[80], end[80], sdata[80], sdataName[80];
    Eid p = f.find("P");
    Eid sd = 0;
    for (Eid e = 1; e <= f.bk->elementCount; e++)
        if (ETgetKind(f.bk, e) == ET_KIND_SDATA) sd = e;
    ASSERT_NE(0u, sd);
    ETformatStartTag(f.bk, p, start, 64);
    ETformatEndTag(f.bk, p, end, 256);
    ETformatStartTag(f.bk, sd, sdata, 64);
    ETformatStartTagName(f.bk, sd, sdataName, 64);
    EXPECT_EQ(std::string("<P"), std::string(start).substr(0, 2));
    for (bool attributes : {false, true}) {
        FmtLay l(f);
        l.fc.setTagCapture(attributes);
        l.run(1, STAGE_START, 0, 10000, 1000);
        std::vector<std::string> texts = l.rec.runTexts();
        std::string expected = std::string("<DOC>|") + (attributes ? start : "<P>") + "|text |" +
                               (attributes ? sdata : sdataName) + "| more|" +
                               end + "|<E>|</DOC>";
        EXPECT_EQ(expected, FMTTESTjoin(texts)) << l.rec.dump();
        for (const HookCall &c : l.rec.of("run")) {
            bool tag = c.text[0] == '<' || c.text[0] == '&';
            EXPECT_EQ(tag, (c.flags & FMT_TAG) != 0) << c.text;
        }
        // The tag style replaces the element's: the P's tags are in 9 points, the others in 8.
        for (const HookCall &c : l.rec.of("run"))
            if (c.flags & FMT_TAG) {
                EXPECT_EQ(c.element == p ? 9 : 8, c.points) << c.text;
            }
        l.fc.clearTagCapture();
        EXPECT_EQ(0u, l.fc.mode & (FMT_MODE_TAGS | FMT_MODE_ATTRIBUTES));
    }
}

TEST(FmtWalk, PageBreaksAreReportedWithTheirSoftness)
{
    FmtFixture f("fmtpage");
    ASSERT_TRUE(f.book("<DOC><A>one</><B>two</></>"));
    ASSERT_TRUE(f.sheet("<style name=A><break-before>page</break-before><break-after>soft-page</break-after></style>"
                        "<style name=B><break-before>soft-page</break-before></style>"));
    FmtLay l(f);
    l.x = 50;
    l.run(1);
    std::vector<HookCall> pages = l.rec.of("page");
    ASSERT_EQ(3u, pages.size()) << l.rec.dump();
    EXPECT_EQ(f.find("A"), pages[0].element);
    EXPECT_EQ(0, pages[0].value);
    EXPECT_EQ(1, pages[1].value);
    EXPECT_EQ(f.find("B"), pages[2].element);
    EXPECT_EQ(1, pages[2].value);
    EXPECT_EQ(0, l.rec.of("run")[0].x); // the pen went back to 0
}

TEST(FmtWalk, StopEndsTheWalkAtTheNextElement)
{
    FmtFixture f("fmtstop");
    ASSERT_TRUE(f.book("<DOC><P>one</><P>two</><P>three</></>"));
    ASSERT_TRUE(f.sheet("<style name=P><break-before>line</break-before></style>"));
    FmtLay l(f);
    static FormatContext *stopping;
    stopping = &l.fc;
    FormatHooks h = l.fc.hooks;
    h.textRun = [](FormatContext *fc, void *o, ComputedStyle *, const char *t, int32_t n, int32_t, int32_t, Eid,
                   int32_t, int, uint32_t) {
        HookCall c;
        c.hook = "run", c.text.assign(t, (size_t)n);
        ((Recorder *)o)->calls.push_back(c);
        if (std::string(t, (size_t)n) == "two") stopping->stop();
    };
    l.fc.setHooks(h);
    l.run(1);
    EXPECT_EQ("one|two", FMTTESTjoin(l.rec.runTexts()));
    // The next layout runs again.
    l.rec.calls.clear();
    l.run(f.find("P", 3));
    EXPECT_EQ("three", FMTTESTjoin(l.rec.runTexts()));
}

TEST(FmtWalk, ResultIsTheLastElementBegunAboveTheBottom)
{
    FmtFixture f("fmtresult");
    ASSERT_TRUE(f.book("<DOC><P>one</><P>two</><P>three</><P>four</></>"));
    ASSERT_TRUE(f.sheet("<style name=P><break-before>line</break-before></style>"));
    FmtLay l(f);
    // Lines at 0, 17, 34, 51: with the bottom at 20 the second paragraph is the last begun.
    // The third begins at 17, before its line break takes it below.
    Eid r = l.run(1, STAGE_START, 0, 20);
    EXPECT_EQ(f.find("P", 3), r) << l.rec.dump();
    EXPECT_EQ("one|two", FMTTESTjoin(l.rec.runTexts()));
    FmtLay all(f);
    EXPECT_EQ(f.find("P", 3), all.run(1, STAGE_START, FMT_NO_BOTTOM, 20));
    EXPECT_EQ("one|two|three|four", FMTTESTjoin(all.rec.runTexts()));
}

// A print-like owner: when an element runs past the bottom, it lays the
// element out again from inside the hook, on the same context, with the pen
// moved up by a page, as a printer does after a page break.
struct Reflow {
    static void line(FormatContext *fc, void *o, Eid e, int32_t, int32_t, int32_t y0, int32_t *px, int32_t *py,
                     int32_t *lb, int enter, uint32_t)
    {
        Reflow *r = (Reflow *)o;
        if (enter || r->depth >= 3) return;
        r->depth++;
        r->reflowed.push_back(e);
        *py = y0 - 100, *lb = *py, *px = 0;
        fc->layout(e, 0, 0, 100, 0, 200, FMT_NO_BOTTOM, px, py, lb, STAGE_START);
        r->depth--;
        // The running walk gets its band and pen back.
        if (fc->bottom != 100 || fc->penX != px || fc->penY != py) r->bandLost = true;
    }
    static void run(FormatContext *, void *o, ComputedStyle *s, const char *t, int32_t n, int32_t x, int32_t y, Eid,
                    int32_t, int, uint32_t)
    {
        ((Reflow *)o)->runs.push_back(std::string(t, (size_t)n) + "@" + std::to_string(y));
    }
    static void measure(FormatContext *, void *o, ComputedStyle *s, const char *t, int32_t n, int32_t *a,
                        int32_t *d, int32_t *w)
    {
        ((Reflow *)o)->metrics.measure(s, t, n, a, d, w);
    }
    FakeMetrics metrics;
    int depth = 0;
    bool bandLost = false;
    std::vector<Eid> reflowed;
    std::vector<std::string> runs;
};

TEST(FmtWalk, AnElementCanBeLaidOutAgainFromInsideAHook)
{
    FmtFixture f("fmtnest");
    std::string outline = "<DOC>";
    for (int i = 0; i < 12; i++) outline += "<P>p" + std::to_string(i) + "</>";
    outline += "</>";
    ASSERT_TRUE(f.book(outline));
    ASSERT_TRUE(f.sheet("<style name=P><break-before>line</break-before></style>"));
    Reflow owner;
    FormatContext fc(f.bk, 1, f.sty, &owner);
    FormatHooks h = {};
    h.measure = Reflow::measure;
    h.textRun = Reflow::run;
    h.line = Reflow::line;
    fc.setHooks(h);
    int32_t x = 0, y = 0, lb = 0;
    fc.layout(1, 0, 0, 100, 0, 200, FMT_NO_BOTTOM, &x, &y, &lb, STAGE_START);
    EXPECT_FALSE(owner.reflowed.empty());
    EXPECT_FALSE(owner.bandLost);
    EXPECT_EQ("p11", owner.runs.back().substr(0, 3));
    EXPECT_EQ(nullptr, fc.penX); // nothing of the layout is left behind
}

TEST(FmtWalk, CoordinatesAreNotCutToSixteenBits)
{
    FmtFixture f("fmtwide");
    ASSERT_TRUE(f.book("<DOC><P>first</><P>second</></>"));
    ASSERT_TRUE(f.sheet("<style name=P><break-before>line</break-before><space-before>40000</space-before></style>"));
    // A dimension is a 16-bit value of the stylesheet, but the pen adds up.
    FmtLay l(f);
    l.y = l.lb = -100 * 648; // a re-layout a hundred pages up
    l.run(1, STAGE_START, FMT_NO_BOTTOM, 1000000, 100000);
    std::vector<HookCall> runs = l.rec.of("run");
    ASSERT_EQ(2u, runs.size());
    int16_t sb = 0;
    {
        ComputedStyle *s = STYgetStyle(f.sty, nullptr, f.bk, f.find("P"));
        sb = STYdevice(s, STY_SPACE_BEFORE);
    }
    ASSERT_GT(sb, 0);
    EXPECT_EQ(-64800 + sb + 14, runs[0].y);
    EXPECT_EQ(runs[0].y + 3 + sb + 14, runs[1].y);
    // A band wider than 32767 fits a long line.
    std::string longText(6000, 'x');
    ASSERT_TRUE(f.book("<DOC><P>" + longText + "</></>"));
    FmtLay w(f);
    w.run(1, STAGE_START, FMT_NO_BOTTOM, 1000000, 100000);
    size_t laid = 0;
    for (const HookCall &r : w.rec.of("run")) {
        laid += r.text.size();
        EXPECT_EQ(sb + 14, r.y); // one line, beyond 32767
    }
    EXPECT_EQ(6000u, laid);
}

// Hooks that read the style they are handed while it is in use.
struct StyleReader {
    static void rule(FormatContext *, void *o, ComputedStyle *s, Eid e, int32_t, int32_t, int32_t, int32_t,
                     int32_t, uint32_t, int kind)
    {
        StyleReader *r = (StyleReader *)o;
        r->rules.push_back({kind, STYkeyword(s, STY_HRULE), STYkeyword(s, STY_VRULE)});
    }
    struct Rule {
        int kind;
        char hrule, vrule;
    };
    std::vector<Rule> rules;
};

TEST(FmtWalk, StylesStayValidAcrossManyChildren)
{
    // More distinct computed styles inside one element than the cache keeps:
    // the walk trims the cache before every child, and still reads the
    // parent's and its own style afterwards (under the sanitizers, a freed
    // record read here fails the test).
    FmtFixture f("fmtlife");
    std::string outline = "<DOC><L>";
    const int children = 1300;
    for (int i = 0; i < children; i++) outline += "<I>x</>";
    outline += "</><L>";
    for (int i = 0; i < children; i++) outline += "<I>y</>";
    outline += "</></>";
    ASSERT_TRUE(f.book(outline));
    ASSERT_TRUE(f.sheet("<style name=L><hrule>children</hrule><vrule>surround</vrule></style>"
                        "<style name=I><break-before>line</break-before></style>"));
    StyleReader reader;
    FormatContext fc(f.bk, 1, f.sty, &reader);
    FormatHooks h = {};
    h.rule = StyleReader::rule;
    fc.setHooks(h);
    int32_t x = 0, y = 0, lb = 0;
    // The second list stops at the bottom in its middle: its rules follow the stopped child walk.
    fc.layout(1, 0, 0, (children + children / 2) * 14, 0, 200, 0, &x, &y, &lb, STAGE_START);
    int separators = 0, sides = 0;
    for (const auto &r : reader.rules) {
        if (r.kind == BOX_RULE_SEPARATOR) {
            separators++;
            EXPECT_EQ('c', r.hrule);
        }
        if (r.kind == BOX_RULE_LEFT || r.kind == BOX_RULE_RIGHT) {
            sides++;
            EXPECT_EQ('s', r.vrule);
        }
    }
    EXPECT_GE(separators, children - 1 + children / 2 - 2);
    EXPECT_EQ(4, sides);
}

} // namespace

// ---- The sample stylesheet on LinuxDoc paragraphs -------------------------------

// A fixture with the sample full-text stylesheet and the sample entity table
// in the book database's ENTS folder.
struct SampleSheet {
    explicit SampleSheet(const std::string &name) : f(name)
    {
        std::string ents = TESTjoin(f.dir, "ENTS");
        OSmakeDirs(ents.c_str());
        ok = TESTwriteFile(TESTjoin(ents, "SDATA.TXT"), TESTreadFile(TESTsourcePath("sample/data/ENTS/SDATA.TXT")));
        STYdestroy(f.sty);
        f.sty = STYload(f.dir.c_str(), TESTsourcePath("sample/data/STYLES/fulltext.V").c_str());
        ok = ok && f.sty;
        FMTENTreset();
        FNinstall();
    }
    FmtFixture f;
    bool ok = false;
};

// The texts of the runs, a line feed wherever a run starts a new line.
std::string Lines(const Recorder &rec)
{
    std::string s;
    int32_t y = INT32_MIN;
    for (const HookCall &c : rec.of("run")) {
        if (y != INT32_MIN && c.y != y) s += "\n";
        y = c.y;
        s += c.text;
    }
    return s;
}

TEST(FmtSample, InlineElementsEntitiesAndBulletsStayInTheLine)
{
    struct {
        const char *outline, *lines;
    } cases[] = {
        // Unstyled inline elements take the paragraph's look, not its breaks.
        {"<ARTICLE><P>One <IT>two</> three.</></>", "One two three."},
        {"<ARTICLE><P>See <IT>it</> and <BF>bold</>.</></>", "See it and bold."},
        // Links show their names, else their addresses, in line.
        {"<ARTICLE><P>(<URL URL='http://a.b/c' NAME='the site'></>) from <URL URL='ftp://x.y'></>.</></>",
         "(the site) from ftp://x.y."},
        {"<ARTICLE><P>See <REF ID=sgml NAME='How It Works'></>; <HTMLURL URL='http://h' NAME=home></>.</></>",
         "See How It Works; home."},
        // Each entity is drawn in line, as its replacement text.
        {"<ARTICLE><P>Six &lt;seven&gt; eight &amp; nine&lowbar;ten.</></>", "Six <seven> eight & nine_ten."},
        {"<ARTICLE><P>linuxdoc-tools&lowbar;x.y.z &percnt; &half;</></>", "linuxdoc-tools_x.y.z % \xBD"},
        // The item's bullet starts its first line, once.
        {"<ARTICLE><ITEMIZE><ITEM>Alpha &lt; beta</><ITEM>Gamma <EM>delta</></></></>", "- Alpha < beta\n- Gamma delta"},
        // HTML: the head and its style sheet hidden, headings and paragraphs
        // apart, PRE kept as written, list items with their bullets.
        {"<HTML><HEAD><TITLE>T</><STYLE>p {x}</></><BODY><H1>Head</><P>One <A HREF=x>two</> <I>three</>.</>"
         "<PRE>a  b\nc</><UL><LI>x</><LI><P>y</></></><OL><LI>u</><LI>v</></></></>",
         "Head\nOne two three.\na  b\nc\n- x\n- y\n1. u\n2. v"},
        // DocBook: titles, paragraphs, list items with a paragraph inside.
        {"<ARTICLE><TITLE>Art</><SECT1><TITLE>Sec</><PARA>A <EMPHASIS>b</> <FILENAME>c</>.</>"
         "<ITEMIZEDLIST><LISTITEM><PARA>d</></><LISTITEM><PARA>e</></></></></>",
         "Art\nSec\nA b c.\n- d\n- e"},
        // Styled inline faces in the line.
        {"<ARTICLE><P>See <TT>example.sgml</> for <EM>emphasized text</>.</></>", "See example.sgml for emphasized text."},
    };
    for (const auto &c : cases) {
        SampleSheet s("fmtsample");
        ASSERT_TRUE(s.ok);
        ASSERT_TRUE(s.f.book(c.outline));
        FmtLay l(s.f);
        l.runIn(1, 2000);
        EXPECT_EQ(c.lines, Lines(l.rec)) << c.outline << "\n" << l.rec.dump();
    }
}
