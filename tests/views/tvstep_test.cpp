// Line and page steps of the text view against fresh layouts from the same
// top, jumps to text positions, highlighted hits and the work a step costs.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "bookstore/etnav.h"
#include "bookstore/hit.h"
#include "core/tree.h"
#include "core/os.h"
#include "style/fnreg.h"
#include "tests/bookstore/booktest.h"
#include "tests/support/testenv.h"
#include "tests/views/fmttest.h"
#include "tests/views/tvfake.h"
#include "views/tview.h"

namespace {

std::string Words(int n, int seed)
{
    static const char *w[] = {"alpha", "be", "gamma", "delta", "is", "zeta", "theta", "kappa", "mu", "omicron"};
    std::string r;
    for (int i = 0; i < n; i++) r += std::string(i ? " " : "") + w[(i * 7 + seed) % 10];
    return r;
}

// Inline objects "graphic H" as boxes H pixels tall and as wide as asked.
class FakeGraphics : public InlineObjects {
public:
    void place(TextView *v, const char *name, const char *args, Eid e, int32_t available, int32_t *penX,
               int32_t *penY, int32_t *lineBottom, int32_t offset, uint32_t flags) override
    {
        int32_t h = args ? atoi(args) : 0;
        if (h <= 0) h = 40;
        int32_t w = std::min(available, (int32_t)60);
        if (v->mode & TV_MODE_PAGE_BACK) v->noteInlineGraphic(e, BOX_INLINE, h, *penX);
        if (offset < 0 || offset >= h) offset = 0;
        DisplayBox b = {};
        b.kind = BOX_INLINE, b.element = e, b.offset = offset;
        // The part below the offset is shown from the pen down.
        b.left = *penX, b.top = *penY, b.right = *penX + w, b.bottom = *penY + h - offset;
        b.lineTop = b.top, b.inColumns = (flags & FMT_COLUMNS) != 0;
        if (!(flags & FMT_MEASURE) || (v->mode & TV_MODE_TRACK)) {
            if (flags & FMT_MEASURE) v->trackLineStart(b);
            else v->recordBox(b);
        }
        *lineBottom = std::max(*lineBottom, b.bottom);
        *penY = b.bottom;
        (void)name;
    }
    void removed(TextView *, const DisplayBox *) override { removals++; }
    int removals = 0;
};

struct View {
    View(FmtFixture &f, int32_t width = 300, int32_t height = 200, uint32_t mode = 0) : v(&surface, &host, mode)
    {
        host.width = width, host.height = height;
        host.surface = &surface;
        v.onSize(width, height);
        v.setInlineObjects(&graphics);
        v.setBook(f.bk, 1, f.sty);
        v.onSize(width, height);
    }
    void paint() { v.onPaint(0, 0, host.width, host.height, false); }
    RecordingSurface surface;
    FakeHost host;
    FakeGraphics graphics;
    TextView v;
};

std::string Dump(const DisplayBox &b)
{
    char s[160];
    snprintf(s, sizeof s, "k%d e%u o%d n%d (%d,%d)-(%d,%d) lt%d", (int)b.kind, (unsigned)b.element, (int)b.offset,
             (int)b.length, (int)b.left, (int)b.top, (int)b.right, (int)b.bottom, (int)b.lineTop);
    return s;
}

// The boxes that reach into the window, in document order.
std::vector<std::string> Shown(TextView &v)
{
    std::vector<std::string> r;
    void *d;
    if (TREEfirst(v.list->document, nullptr))
        while (TREEnext(v.list->document, &d)) {
            DisplayBox *b = (DisplayBox *)d;
            if (b->top < v.clientHeight && b->bottom > 0) r.push_back(Dump(*b));
        }
    return r;
}

std::string Join(const std::vector<std::string> &v)
{
    std::string r;
    for (const std::string &s : v) r += s + "\n";
    return r;
}

// A second view laid out from scratch at the first one's top.
std::vector<std::string> Fresh(FmtFixture &f, TextView &of)
{
    View w(f, of.clientWidth, of.clientHeight);
    w.host.pictures = ((FakeHost *)of.host)->pictures;
    w.v.top = of.top;
    w.v.clearDisplayList();
    w.paint();
    return Shown(w.v);
}

const char *kSheet =
    "<style name=P><break-before>line</break-before><space-before>4</space-before>"
    "<line-spacing>14</line-spacing></style>"
    "<style name=H><break-before>line</break-before><line-spacing>20</line-spacing><font-size>16</font-size>"
    "<text-before>Part </text-before><icon-type>note</icon-type><icon-position>left</icon-position></style>"
    "<style name='H,#TEXT-BEFORE'><font-size>16</font-size><line-spacing>20</line-spacing></style>"
    "<style name=X><hide>children</hide><break-before>line</break-before><line-spacing>14</line-spacing>"
    "<text-before>[hidden]</text-before></style>"
    "<style name='X,#TEXT-BEFORE'><line-spacing>14</line-spacing></style>"
    "<style name=G><break-before>line</break-before><line-spacing>14</line-spacing>"
    "<inline>raster 500</inline></style>"
    "<style name='#ANNOT'><icon-position>inline</icon-position><line-spacing>14</line-spacing></style>";

// Paragraphs that wrap, headings with icons, hidden content and tall graphics.
std::string StepBook(int sections, int tallEvery)
{
    std::string o = "<DOC>";
    for (int s = 0; s < sections; s++) {
        o += "<H>Section " + std::to_string(s) + "</>";
        for (int p = 0; p < 4; p++) o += "<P>" + Words(3 + (s * 5 + p * 11) % 40, s + p) + "</>";
        if (s % 3 == 1) o += "<X><P>" + Words(30, s) + "</></>";
        if (tallEvery && s % tallEvery == tallEvery - 1) o += "<G>x</>";
    }
    return o + "</>";
}

void ExpectSameAsFresh(FmtFixture &f, TextView &v, const std::string &step)
{
    std::vector<std::string> shown = Shown(v), fresh = Fresh(f, v);
    ASSERT_EQ(Join(fresh), Join(shown)) << step << " top " << Dump(v.top);
}

std::string Head(const ViewPosition &p)
{
    return std::to_string(p.kind) + "/" + std::to_string(p.element) + "/" + std::to_string(p.offset);
}

// Runs the step sequence, checking every step against a fresh layout; the
// line steps back retrace the line steps forward.
void StepThrough(FmtFixture &f, View &w, int forward, int back, int pages)
{
    w.paint();
    ExpectSameAsFresh(f, w.v, "first paint");
    std::vector<std::string> tops = {Head(w.v.top)};
    for (int i = 0; i < forward; i++) {
        size_t scrolls = w.host.scrolls.size();
        w.v.onScroll(2, 4, 0);
        ExpectSameAsFresh(f, w.v, "line forward " + std::to_string(i));
        ASSERT_EQ(scrolls + 1, w.host.scrolls.size()) << "line forward " << i << " moved no pixels";
        ASSERT_LT(w.host.scrolls.back(), 0);
        tops.push_back(Head(w.v.top));
    }
    for (int i = 0; i < back; i++) {
        size_t scrolls = w.host.scrolls.size();
        w.v.onScroll(2, 3, 0);
        ExpectSameAsFresh(f, w.v, "line back " + std::to_string(i));
        ASSERT_EQ(scrolls + 1, w.host.scrolls.size()) << "line back " << i << " moved no pixels";
        // Into a tall graphic from below the last 24 pixels come back, where
        // the steps forward may have ended a few pixels further down.
        const std::string &was = tops[tops.size() - 2 - i];
        if (w.v.top.kind == BOX_INLINE) ASSERT_EQ(was.substr(0, was.rfind('/')), Head(w.v.top).substr(0, Head(w.v.top).rfind('/')));
        else ASSERT_EQ(was, Head(w.v.top)) << "line back " << i;
        if (w.v.top.kind == BOX_INLINE) tops[tops.size() - 2 - i] = Head(w.v.top);
    }
    for (int code : {2, 1})
        for (int i = 0; i < pages; i++) {
            ViewPosition was = w.v.top;
            w.v.onScroll(2, code, 0);
            if (!(w.v.mode & TV_MODE_VALID)) w.paint();
            ExpectSameAsFresh(f, w.v, (code == 2 ? "page forward " : "page back ") + std::to_string(i));
            ASSERT_NE(Head(was), Head(w.v.top)) << "page " << code << " step " << i;
        }
}

// Paragraphs, headings with icons and hidden content; then the same with a
// tall graphic after every second section.
TEST(TextViewSteps, IncrementalEqualsFromScratch)
{
    struct {
        const char *name;
        int sections, tallEvery;
    } books[] = {{"tvsteps", 30, 0}, {"tvtall", 40, 2}};
    for (const auto &k : books) {
        SCOPED_TRACE(k.name);
        FmtFixture f(k.name);
        ASSERT_TRUE(f.book(StepBook(k.sections, k.tallEvery)));
        ASSERT_TRUE(f.sheet(kSheet));
        View w(f);
        w.host.pictures = {{"D:\\ICONS\\note.BMP", 12, 12}};
        StepThrough(f, w, 200, 50, 20);
    }
}

TEST(TextViewSteps, LineBackInAWrappedParagraphMovesOneDisplayLine)
{
    FmtFixture f("tvwrap");
    ASSERT_TRUE(f.book("<DOC><P>" + Words(400, 1) + "</></>"));
    ASSERT_TRUE(f.sheet(kSheet));
    View w(f);
    w.paint();
    for (int i = 0; i < 30; i++) w.v.lineForward();
    for (int i = 0; i < 10; i++) {
        int32_t d = 0, second = -1;
        w.v.lineBack(&d, &second);
        EXPECT_EQ(14, d) << i;
        EXPECT_EQ(0, second);
        ExpectSameAsFresh(f, w.v, "line back " + std::to_string(i));
    }
}

TEST(TextViewSteps, PagesThroughATallGraphicKeepAnEighth)
{
    FmtFixture f("tvgraphic");
    ASSERT_TRUE(f.book("<DOC><G>x</><P>" + Words(60, 2) + "</></>"));
    ASSERT_TRUE(f.sheet(kSheet));
    View w(f);
    w.paint();
    Eid g = f.find("G");
    // Page forward: the window less an eighth (200 - 25) each time while the graphic reaches below.
    for (int32_t offset : {175, 350}) {
        w.v.pageForward();
        EXPECT_EQ(BOX_INLINE, w.v.top.kind);
        EXPECT_EQ(g, w.v.top.element);
        EXPECT_EQ(offset, w.v.top.offset);
        ExpectSameAsFresh(f, w.v, "page forward to " + std::to_string(offset));
    }
    // Page back the same way while a window or more of it lies above; then
    // to its start, and at the start of the book it beeps and stays.
    w.v.pageBack();
    EXPECT_EQ(g, w.v.top.element);
    EXPECT_EQ(175, w.v.top.offset);
    w.v.pageBack();
    EXPECT_EQ(g, w.v.top.element);
    EXPECT_EQ(BOX_ELEMENT, w.v.top.kind);
    EXPECT_EQ(0, w.host.beeps);
    w.paint();
    w.v.pageBack();
    EXPECT_EQ(g, w.v.top.element);
    EXPECT_EQ(1, w.host.beeps);
    // Line forward moves 24 pixels of it at a time.
    w.v.top = DisplayBox(), w.v.top.element = 1, w.v.top.offset = -1;
    w.v.clearDisplayList();
    w.paint();
    for (int i = 1; i <= 3; i++) {
        int32_t d;
        w.v.lineForward(&d);
        if (i == 1) continue; // from the element's start to the graphic's top
        EXPECT_EQ(-24, d) << i;
        EXPECT_EQ(BOX_INLINE, w.v.top.kind);
        ExpectSameAsFresh(f, w.v, "line forward " + std::to_string(i));
    }
    int32_t offset = w.v.top.offset, d;
    w.v.lineBack(&d);
    EXPECT_EQ(24, d);
    EXPECT_EQ(offset - 24, w.v.top.offset);
}

TEST(TextViewJumps, TextPositionsLandOnTheirLine)
{
    FmtFixture f("tvtext");
    ASSERT_TRUE(f.book("<DOC><P>" + Words(30, 3) + "</><P><E>lead</> " + Words(60, 4) + "</><X><P>h</></></>"));
    ASSERT_TRUE(f.sheet(kSheet));
    View w(f);
    w.paint();
    Eid second = f.textNode(3); // the text after E in the second paragraph
    std::string text = ETgetText(f.bk, second);
    // A fresh layout from the paragraph gives the line starts of the text.
    w.v.goToElement(f.find("P", 2), false);
    w.paint();
    std::vector<DisplayBox> lines;
    void *d;
    if (TREEfirst(w.v.list->document, nullptr))
        while (TREEnext(w.v.list->document, &d))
            if (((DisplayBox *)d)->element == second) lines.push_back(*(DisplayBox *)d);
    ASSERT_GE(lines.size(), 3u);
    struct {
        int32_t offset;
        int line; // whose start becomes the top
    } cases[] = {{lines[1].offset, 1}, {lines[1].offset + 3, 1}, {lines[2].offset - 1, 1}, {lines[2].offset, 2},
                 {(int32_t)text.size() + 5, -1}};
    for (const auto &c : cases) {
        Eid told = 0;
        w.v.setPositionCallback([](TextView *, void *data, Eid e, int) { *(Eid *)data = e; }, &told);
        w.v.scrollToText(second, c.offset, true);
        EXPECT_EQ(BOX_TEXT, w.v.top.kind) << c.offset;
        if (c.line >= 0) {
            EXPECT_EQ(second, w.v.top.element) << c.offset;
            EXPECT_EQ(lines[c.line].offset, w.v.top.offset) << c.offset;
            EXPECT_EQ(lines[c.line].left, w.v.top.left) << c.offset;
        } else { // beyond the text: its start, on the line E begins
            EXPECT_EQ(f.textNode(2), w.v.top.element);
            EXPECT_EQ(0, w.v.top.offset);
        }
        EXPECT_EQ(w.v.top.element, told);
        w.paint();
        ExpectSameAsFresh(f, w.v, "text " + std::to_string(c.offset));
    }
    // Hidden text goes to its element's nearest shown neighbour; a jump to
    // the top element itself keeps the display list.
    w.v.goToText(f.textNode(4), 0, true);
    EXPECT_EQ(BOX_ELEMENT, w.v.top.kind);
    EXPECT_EQ(f.find("X"), w.v.top.element); // its own text before is shown
    w.v.goToElement(f.find("P", 1), true);
    w.paint();
    int32_t boxes = DLISTcount(w.v.list), layouts = w.v.layouts;
    w.v.goToElement(f.find("P", 1), true);
    EXPECT_TRUE(w.v.mode & TV_MODE_VALID);
    EXPECT_EQ(boxes, DLISTcount(w.v.list));
    w.paint();
    EXPECT_EQ(layouts, w.v.layouts);
}

TEST(TextViewHighlights, HitsShowAndClearAgain)
{
    FmtFixture f("tvhits");
    ASSERT_TRUE(f.book("<DOC><P>" + Words(50, 5) + "</><P>" + Words(50, 6) + "</></>"));
    ASSERT_TRUE(f.sheet(kSheet));
    View w(f);
    w.paint();
    Eid p1 = f.find("P", 1), p2 = f.find("P", 2);
    HitList *hits = HITnew(nullptr);
    int32_t words[][2] = {{(int32_t)p1, 1}, {(int32_t)p1, 2}, {(int32_t)p1, 9}, {(int32_t)p2, 3}};
    hits->count = 4, hits->span = 1;
    hits->pages = HITnewPages(4);
    for (int i = 0; i < 4; i++) {
        Hit &h = HITat(hits->pages, i);
        h.element = (uint32_t)words[i][0];
        h.word = ETgetWordNumber(f.bk, (Eid)words[i][0]) + words[i][1] - 1;
        h.lenFlags = 1;
    }
    w.v.setHits(hits);
    // One rectangle per hit word, as wide as the word, on the run's line.
    ASSERT_EQ(4u, w.surface.highlighted.size());
    std::string t1 = ETgetText(f.bk, f.textNode(1));
    auto first = *w.surface.highlighted.begin();
    EXPECT_EQ(25, std::get<0>(first));
    EXPECT_EQ(25 + FakeMetrics::widthOf(t1.substr(0, t1.find(' '))), std::get<2>(first));
    // A repaint of the window from the display list highlights the same pieces once more.
    std::set<std::tuple<int32_t, int32_t, int32_t, int32_t>> shown = w.surface.highlighted;
    w.surface.highlighted.clear();
    w.paint();
    EXPECT_EQ(shown, w.surface.highlighted);
    w.v.setHits(nullptr);
    EXPECT_TRUE(w.surface.highlighted.empty());
    // Steps highlight what they lay out again; what moved keeps its highlight.
    w.v.setHits(hits);
    for (int i = 0; i < 3; i++) {
        w.v.lineForward();
        View fresh(f);
        fresh.v.top = w.v.top;
        fresh.v.setHits(hits);
        fresh.paint();
        EXPECT_EQ(fresh.surface.highlighted, w.surface.highlighted) << i;
        fresh.v.setHits(nullptr);
    }
    w.v.setHits(nullptr);
    EXPECT_TRUE(w.surface.highlighted.empty());
    HITfree(hits);
}

// The work of an open and 20 line steps does not grow with the book.
TEST(TextViewScale, WorkDoesNotGrowWithTheBook)
{
    int32_t work[2][2];
    for (int k = 0; k < 2; k++) {
        FmtFixture f(k ? "tvlong" : "tvshort");
        ASSERT_TRUE(f.book(StepBook(k ? 1000 : 20, 0)));
        ASSERT_TRUE(f.sheet(kSheet));
        View w(f);
        w.host.pictures = {{"D:\\ICONS\\note.BMP", 12, 12}};
        Eid at = f.find("H", 8);
        w.v.layouts = w.v.measures = 0;
        w.v.scrollTo(at, true, false);
        w.paint();
        for (int i = 0; i < 20; i++) w.v.lineForward();
        for (int i = 0; i < 5; i++) w.v.lineBack();
        work[k][0] = w.v.layouts, work[k][1] = w.v.measures;
        EXPECT_GT(w.v.layouts, 20);
    }
    EXPECT_EQ(work[0][0], work[1][0]);
    EXPECT_EQ(work[0][1], work[1][1]);
}

} // namespace

// The sample GUIDE and EXAMPLE (built by the book compiler of this tree) with
// the sample stylesheet: list items with their bullets, entities, links.
TEST(TextViewSteps, SampleBooksStepBothWaysAsFreshLayouts)
{
    FNinstall();
    OSinit(TESTsourcePath("sample/data").c_str());
    std::string db = TESTsourcePath("build/native/sample/data/LinuxDoc");
    std::string styles = TESTsourcePath("sample/data/STYLES");
    for (const char *name : {"GUIDE", "EXAMPLE"}) {
        SCOPED_TRACE(name);
        FmtFixture f(std::string("tvsample") + name);
        f.bk = ETopenBook(db.c_str(), name, 0);
        ASSERT_NE(nullptr, f.bk) << name << " is not built in " << db;
        f.sty = STYload(styles.c_str(), (styles + "/fulltext.V").c_str());
        ASSERT_NE(nullptr, f.sty);
        View w(f, 500, 300);
        w.paint();
        // Every step moves and shows what a fresh layout from its top shows;
        // the steps back show again what the steps forward showed.
        std::vector<std::string> screens = {Join(Shown(w.v))};
        const int lines = 60, pages = 10;
        for (int i = 0; i < lines; i++) {
            size_t scrolls = w.host.scrolls.size();
            w.v.onScroll(2, 4, 0);
            ExpectSameAsFresh(f, w.v, "line forward " + std::to_string(i));
            ASSERT_EQ(scrolls + 1, w.host.scrolls.size()) << "line forward " << i << " moved no pixels";
            screens.push_back(Join(Shown(w.v)));
        }
        for (int i = 0; i < lines; i++) {
            size_t scrolls = w.host.scrolls.size();
            w.v.onScroll(2, 3, 0);
            ExpectSameAsFresh(f, w.v, "line back " + std::to_string(i));
            ASSERT_EQ(scrolls + 1, w.host.scrolls.size()) << "line back " << i << " moved no pixels; top " << Head(w.v.top);
            ASSERT_EQ(screens[(size_t)(lines - 1 - i)], Join(Shown(w.v))) << "line back " << i;
        }
        for (int code : {2, 1})
            for (int i = 0; i < pages; i++) {
                ViewPosition was = w.v.top;
                w.v.onScroll(2, code, 0);
                if (!(w.v.mode & TV_MODE_VALID)) w.paint();
                ExpectSameAsFresh(f, w.v, (code == 2 ? "page forward " : "page back ") + std::to_string(i));
                if (code == 2) ASSERT_NE(Head(was), Head(w.v.top)) << "page forward " << i;
            }
    }
}

// A hit list of single words: (element, word number in the element) pairs.
HitList *WordHits(EtBook *bk, const std::vector<std::pair<Eid, int32_t>> &words)
{
    HitList *hits = HITnew(nullptr);
    hits->count = (int32_t)words.size(), hits->span = 1;
    hits->pages = HITnewPages((int32_t)words.size());
    for (size_t i = 0; i < words.size(); i++) {
        Hit &h = HITat(hits->pages, (int32_t)i);
        h.element = (uint32_t)words[i].first;
        h.word = ETgetWordNumber(bk, words[i].first) + words[i].second - 1;
        h.lenFlags = 1;
    }
    return hits;
}

TEST(TextViewHighlights, HitsInTheLastBoxIconSelectionsAndRepaintsEndedByAnIcon)
{
    FmtFixture f("tvhilast");
    ASSERT_TRUE(f.book("<DOC><P>alpha <R>beta</> gamma delta</><H>Last words</></>"));
    ASSERT_TRUE(f.sheet(std::string(kSheet) + "<style name=R><font-size>10</font-size></style>"));
    // A hit inside the last text box of the band, not at its start, is shown.
    {
        View w(f);
        w.host.pictures = {{"D:\\ICONS\\note.BMP", 12, 12}};
        w.paint();
        HitList *hits = WordHits(f.bk, {{f.find("H"), 2}});
        w.v.setHits(hits);
        EXPECT_EQ(1u, w.surface.highlighted.size()) << "the hit on \"words\" is not highlighted";
        w.v.setHits(nullptr);
        HITfree(hits);
    }
    // An icon selected in an element that holds a hit is highlighted, and
    // clearing the selection takes the highlight off again.
    {
        View w(f);
        w.host.pictures = {{"D:\\ICONS\\note.BMP", 12, 12}};
        w.paint();
        Eid h = f.find("H");
        HitList *hits = WordHits(f.bk, {{h, 1}});
        w.v.setHits(hits);
        std::set<std::tuple<int32_t, int32_t, int32_t, int32_t>> hitsOnly = w.surface.highlighted;
        ASSERT_EQ(1u, hitsOnly.size());
        w.v.setSelection(h, TV_SEL_ICON, h, TV_SEL_ICON);
        EXPECT_EQ(2u, w.surface.highlighted.size()) << "the selected icon is not highlighted";
        w.v.clearSelection(true);
        EXPECT_EQ(hitsOnly, w.surface.highlighted);
        w.v.setHits(nullptr);
        HITfree(hits);
    }
    // A repaint from the display list, whose last box on the screen is the
    // heading's icon, shows the selection of the heading's text again.
    {
        View w(f);
        w.host.pictures = {{"D:\\ICONS\\note.BMP", 12, 12}};
        w.paint();
        Eid t = f.find("H") + 1;
        w.v.setSelection(t, 0, t, 3);
        std::set<std::tuple<int32_t, int32_t, int32_t, int32_t>> selected = w.surface.highlighted;
        ASSERT_EQ(1u, selected.size());
        w.surface.highlighted.clear();
        w.paint();
        EXPECT_EQ(selected, w.surface.highlighted) << "the repaint dropped the selection";
    }
}
