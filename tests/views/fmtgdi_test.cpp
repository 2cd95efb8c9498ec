// Line breaking with the GDI metrics of real fonts (Liberation faces): every
// line a paragraph is broken into fits the band, and the next word would not
// have fitted, measured with the same metrics.
#include "views/fmtgdi.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/views/fmttest.h"
#include "views/fmt.h"

namespace {

// One broken line, gathered from the runs that share its y; x is the pen position of the first
// run.
struct Line {
    int32_t y;
    std::string text;
    int32_t x;
};

// Serves as the context's owner pointer: both hooks cast it back, so the context must be given the
// address of a GdiOwner.
struct GdiOwner {
    GdiMetrics metrics;
    std::vector<Line> lines;
    static void measure(FormatContext *, void *o, ComputedStyle *s, const char *t, int32_t n, int32_t *a,
                        int32_t *d, int32_t *w)
    {
        ((GdiOwner *)o)->metrics.measure(s, t, n, a, d, w);
    }
    static void run(FormatContext *, void *o, ComputedStyle *, const char *t, int32_t n, int32_t x, int32_t y, Eid,
                    int32_t, int, uint32_t)
    {
        // A run at the y of the last line is appended to it, any other y opens a new line. This
        // needs the runs to arrive line by line. No blank is put between joined runs.
        auto &lines = ((GdiOwner *)o)->lines;
        if (!lines.empty() && lines.back().y == y) lines.back().text.append(t, (size_t)n);
        else lines.push_back({y, std::string(t, (size_t)n), x});
    }
};

TEST(FmtGdi, ParagraphLinesFitTheBandAndAreFull)
{
    FmtFixture f("fmtgdi");
    // Words are parted by single blanks only, since the last check rejoins the lines with one
    // blank each.
    const std::string text =
        "Measuring is the cost of layout: one measurement for the guess, then one for every word that is "
        "added or removed. Consecutive runs mostly share the font and the available width, so the quotient "
        "of the two is kept between calls. Wide letters like MMMM and WWWW and narrow ones like iiii and llll "
        "make a poor guess, which the word steps then mend.";
    ASSERT_TRUE(f.book("<DOC><P>" + text + "</></>"));
    for (const char *face : {"Liberation Serif", "Liberation Sans", "Liberation Mono"}) {
        // Loading a sheet destroys the one before, so contexts and styles are made after this
        // call, inside the inner loop.
        ASSERT_TRUE(f.sheet(std::string("<style name=P><font-family>") + face +
                            "</font-family><font-size>11</font-size><line-spacing>16</line-spacing></style>"));
        for (int32_t width : {120, 200, 333, 480}) {
            GdiOwner owner;
            ASSERT_TRUE(owner.metrics.ok());
            FormatContext fc(f.bk, 1, f.sty, &owner);
            FormatHooks h = {};
            h.measure = GdiOwner::measure;
            h.textRun = GdiOwner::run;
            fc.setHooks(h);
            int32_t x = 0, y = 0, lb = 0;
            // The left edge is 0, so the right edge equals the band width and measured widths can
            // be compared with it directly. The bottom of 100000 leaves room for every line.
            fc.layout(1, 0, 0, 100000, 0, width, 0, &x, &y, &lb, STAGE_START);
            // Element 2 is the P inside DOC, so the checks below measure with the face just set.
            ComputedStyle *s = STYgetStyle(f.sty, nullptr, f.bk, 2);
            ASSERT_GT(owner.lines.size(), 2u) << face << " " << width;
            std::string joined;
            for (size_t i = 0; i < owner.lines.size(); i++) {
                const Line &l = owner.lines[i];
                int32_t a, d, w;
                owner.metrics.measure(s, l.text.c_str(), (int32_t)l.text.size(), &a, &d, &w);
                EXPECT_LE(w, width) << face << " " << width << " line " << i << " '" << l.text << "'";
                EXPECT_GT(w, 0);
                if (i + 1 < owner.lines.size()) {
                    std::string next = owner.lines[i + 1].text;
                    // On a last line of one word find gives npos, and substr then takes the whole
                    // line.
                    std::string word = next.substr(0, next.find(' '));
                    std::string longer = l.text + " " + word;
                    owner.metrics.measure(s, longer.c_str(), (int32_t)longer.size(), &a, &d, &w);
                    // An exact fit counts as fitting: at width 120 a line may measure 120, but
                    // with the next word it must reach at least 121.
                    EXPECT_GT(w, width) << face << " " << width << " line " << i << " could take '" << word << "'";
                }
                joined += (i ? " " : "") + l.text;
            }
            // Putting back the blank dropped at each break must restore the paragraph, which shows
            // that no word was lost or repeated.
            EXPECT_EQ(text, joined) << face << " " << width;
        }
    }
}

TEST(FmtGdi, FontsDifferBySizeAndFace)
{
    FmtFixture f("fmtgdifont");
    ASSERT_TRUE(f.book("<DOC><A>x</><B>x</><C>x</></>"));
    ASSERT_TRUE(f.sheet("<style name=A><font-family>Liberation Sans</font-family><font-size>10</font-size></style>"
                        "<style name=B><font-family>Liberation Sans</font-family><font-size>20</font-size></style>"
                        "<style name=C><font-family>Liberation Mono</font-family><font-size>10</font-size></style>"));
    GdiMetrics m;
    int32_t a[3], d[3], w[3], avg[3], iw[3], mw[3];
    for (int i = 0; i < 3; i++) {
        ComputedStyle *s = STYgetStyle(f.sty, nullptr, f.bk, f.find(i == 0 ? "A" : i == 1 ? "B" : "C"));
        m.measure(s, "Hello", 5, &a[i], &d[i], &w[i]);
        int32_t x, y;
        // Null text asks for a width without a string, kept here as the average; x and y only take
        // the unused ascent and descent.
        m.measure(s, nullptr, 0, &x, &y, &avg[i]);
        m.measure(s, "iiii", 4, &x, &y, &iw[i]);
        m.measure(s, "mmmm", 4, &x, &y, &mw[i]);
    }
    // Twice the size should give about twice the width; asking for more than one and a half times
    // leaves room for rounding. A width of 22 at size 10 needs at least 34 at size 20.
    EXPECT_GT(w[1], w[0] * 3 / 2);
    EXPECT_GT(a[1], a[0]);
    EXPECT_GT(d[0], 0);
    EXPECT_GT(avg[0], 0);
    EXPECT_LT(iw[0], mw[0]); // a proportional face
    EXPECT_EQ(iw[2], mw[2]); // a fixed-pitch one
}

} // namespace
