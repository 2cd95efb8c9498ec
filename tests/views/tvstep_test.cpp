// Line and page steps of the text view against fresh layouts from the same
// top, jumps to text positions, highlighted hits and the work a step costs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bookstore/etnav.h"
#include "bookstore/hit.h"
#include "core/tree.h"
#include "tests/bookstore/booktest.h"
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
        b.left = *penX, b.top = *penY - offset, b.right = *penX + w, b.bottom = *penY - offset + h;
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
    "<inline>graphic</inline></style>"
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
        ASSERT_EQ(tops[tops.size() - 2 - i], Head(w.v.top)) << "line back " << i;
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

TEST(TextViewSteps, IncrementalEqualsFromScratch)
{
    FmtFixture f("tvsteps");
    ASSERT_TRUE(f.book(StepBook(30, 0)));
    ASSERT_TRUE(f.sheet(kSheet));
    View w(f);
    w.host.pictures = {{"D:\\ICONS\\note.BMP", 12, 12}};
    StepThrough(f, w, 200, 50, 20);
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

} // namespace
