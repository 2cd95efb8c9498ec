// The drawing surface on a real window under Wine: clipping, fill styles,
// styled lines against the pattern model, arcs by angles, exclusive-or and
// focus rectangles, the selection highlight, text on its baseline and the
// user-interface font. Pixels are read back from the window.
#include "winframe/pdraw.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "tests/winframe/drawtest.h"
#include "winframe/color.h"
#include "winframe/fonts.h"
#include "winframe/gdifonts.h"
#include "winframe/pg.h"
#include "winframe/pgeo.h"

namespace {

// Draws through a Pdraw on a 240 by 180 window and judges the outcome by its pixels. The fixture
// takes the window's context and paints it white; a test then draws, calls grab() to copy the
// window into shot, and reads shot with at() or count(). The copy does not follow the window, so
// whatever is drawn after a grab shows only after the next one. Foreground starts as kRed and
// background as kWhite, which is why counting red pixels measures what was drawn. Some tests build
// a second surface, a font host or a colour table on the same window's context.
const COLORREF kRed = RGB(220, 0, 0), kWhite = RGB(255, 255, 255);

class PdrawTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        w = new DrawWindow(240, 180);
        shot = new DrawDib(240, 180, 0);
        surface = new Pdraw(w->g, w->win);
        surface->setForeground(&kRed);
        surface->setBackground(&kWhite);
        // Has to come before clear(), which paints through getDC(): outside a begin/end pair that
        // gives NULL. The pair stays open for the whole test and is closed in TearDown.
        ASSERT_TRUE(surface->begin());
        clear();
    }
    void TearDown() override
    {
        // The last picture is taken while the window and its context still exist. The surface goes
        // before the window it was built on.
        grab();
        DRAWTESTshotOnFailure(*shot);
        surface->end();
        delete surface;
        delete shot;
        delete w;
    }
    void clear()
    {
        // Painted with GDI directly, so the surface's colours and fill style neither matter here
        // nor change.
        RECT all = {0, 0, 240, 180};
        FillRect(surface->getDC(), &all, (HBRUSH)GetStockObject(WHITE_BRUSH));
    }
    void grab() { w->capture(shot); }
    // Pixels of a colour in a rectangle.
    int count(COLORREF c, int l, int t, int r, int b)
    {
        // Right and bottom are excluded, as in a RECT: rows 100 to 101 mean the single row 100.
        int n = 0;
        for (int y = t; y < b; y++)
            for (int x = l; x < r; x++) n += shot->at(x, y) == c;
        return n;
    }
    DrawWindow *w = nullptr;
    DrawDib *shot = nullptr;
    Pdraw *surface = nullptr;
};

TEST_F(PdrawTest, ClippingOnAndOff)
{
    surface->setFillStyle(7);
    // The arguments are left, top, width and height: columns and rows 20 to 49 stay open, which
    // gives the 900 pixels below and leaves column 50 white.
    surface->setClipRect(20, 20, 30, 30);
    surface->fillRect(0, 0, 100, 100);
    grab();
    EXPECT_EQ(count(kRed, 0, 0, 100, 100), 900);
    EXPECT_EQ(shot->at(19, 25), kWhite);
    EXPECT_EQ(shot->at(20, 20), kRed);
    EXPECT_EQ(shot->at(50, 25), kWhite);
    surface->setClipRect(20, 20, 0, 30); // width 0: no clipping
    surface->drawRect(120, 120, 140, 140);
    grab();
    EXPECT_EQ(shot->at(120, 130), kRed);
    EXPECT_EQ(shot->at(130, 130), kWhite); // an outline only
}

TEST_F(PdrawTest, FillStyles)
{
    surface->setFillStyle(7);
    surface->fillRect(0, 0, 40, 40);
    surface->setFillStyle(0); // horizontal hatch over the opaque background
    surface->fillRect(50, 0, 90, 40);
    // 9 is not taken as a style, so the hatch set before stays in force and the third rectangle
    // must look like the second. The loop below puts both through the same checks.
    surface->setFillStyle(9); // kept
    surface->fillRect(100, 0, 140, 40);
    grab();
    EXPECT_EQ(count(kRed, 0, 0, 40, 40), 1600);
    for (int left : {50, 100}) {
        int redRows = 0, mixedRows = 0;
        for (int y = 0; y < 40; y++) {
            // A horizontal hatch colours a row over all 40 pixels or not at all. A partly red row
            // would come from vertical or slanting lines and is counted as mixed.
            int n = count(kRed, left, y, left + 40, y + 1);
            redRows += n == 40;
            mixedRows += n != 0 && n != 40;
        }
        // Limits instead of an exact number, as the spacing is GDI's: a line every 8 rows would
        // give 5 of the 40.
        EXPECT_GT(redRows, 2) << left;
        EXPECT_LT(redRows, 20) << left;
        EXPECT_EQ(mixedRows, 0) << left; // horizontal lines only
    }
}

// The runs the pattern model gives a horizontal line: pixels on.
std::set<int> _modelRuns(int style, int width, int x1, int x2)
{
    // The callbacks below capture nothing, so that they convert to plain function pointers; they
    // reach this record through the void pointer passed along.
    struct Sink {
        int penX = 0;
        std::set<int> on;
        PgeoPattern p;
    } s;
    auto moveTo = [](void *d, int32_t x, int32_t) { ((Sink *)d)->penX = x; };
    auto lineTo = [](void *d, int32_t x, int32_t) {
        Sink *s = (Sink *)d;
        // The end point is left out, as GDI's LineTo leaves it out. A run from 10 to 14 switches
        // on 10, 11, 12 and 13.
        for (int i = s->penX; i < x; i++) s->on.insert(i);
        s->penX = x;
    };
    // The order is fixed: begin sets up the pattern, each point of the line is one step, and end
    // receives the last point.
    PGEOpatternBegin(&s.p, PGEOlinePattern(style), width, &s, moveTo, lineTo);
    PGEOlineDda(x1, 0, x2, 0, [](int32_t x, int32_t y, void *d) { PGEOpatternStep(&((Sink *)d)->p, x, y); }, &s);
    PGEOpatternEnd(&s.p, x2, 0);
    return s.on;
}

TEST_F(PdrawTest, DashedWideLineMatchesThePatternRuns)
{
    for (int width : {1, 3}) {
        clear();
        surface->setLineStyle(1);
        surface->setLineWidth(width);
        surface->drawLine(10, 60, 130, 60);
        grab();
        std::set<int> model = _modelRuns(1, width, 10, 130);
        // Checks the model itself first, since an empty model would agree with an empty window.
        // The start is on, and four widths further is a gap: x 14 for width 1, x 22 for width 3.
        EXPECT_EQ(model.count(10), 1u);
        EXPECT_EQ(model.count(10 + 4 * width), 0u);
        // Runs from before the start at 10 to past the end at 130, so pixels outside the line fail
        // as well.
        for (int x = 0; x < 150; x++)
            EXPECT_EQ(shot->at(x, 60) == kRed, model.count(x) == 1) << "width " << width << " x " << x;
        // The runs are width pixels thick.
        int thick = 0;
        // Column 12 lies in the first dash for both widths.
        for (int y = 50; y < 70; y++) thick += shot->at(12, y) == kRed;
        EXPECT_EQ(thick, width);
    }
    // Solid and width 0 lines are one GDI line.
    clear();
    surface->setLineStyle(0);
    surface->setLineWidth(1);
    surface->drawLine(10, 100, 50, 100);
    grab();
    // From 10 up to but not including 50.
    EXPECT_EQ(count(kRed, 0, 100, 240, 101), 40);
}

TEST_F(PdrawTest, ArcsByAngles)
{
    // Start angle and sweep in degrees, counter-clockwise. 90 with a sweep of -90 runs back to 0,
    // so both entries describe the same quarter.
    std::vector<std::pair<double, double>> arcs = {{0, 90}, {90, -90}};
    std::vector<std::vector<COLORREF>> seen;
    for (auto a : arcs) {
        clear();
        surface->drawArc(60, 40, 160, 140, a.first, a.second);
        grab();
        // The box has its centre at (110, 90). The counted rectangle reaches one pixel past it to
        // the left and below, as room for rounding; equal counts then mean that nothing was drawn
        // in the other quarters.
        int inside = count(kRed, 109, 40, 161, 91), all = count(kRed, 0, 0, 240, 180);
        EXPECT_GT(all, 50) << a.first;
        EXPECT_EQ(inside, all) << a.first << ": the upper-right quarter only";
        // Keeps the whole picture, so that the two arcs are compared pixel by pixel and not just
        // by their number.
        std::vector<COLORREF> px;
        for (int y = 0; y < 180; y++)
            for (int x = 0; x < 240; x++) px.push_back(shot->at(x, y));
        seen.push_back(px);
    }
    EXPECT_TRUE(seen[0] == seen[1]);
    // A rectangle one pixel wide draws nothing with any of the angle shapes.
    clear();
    surface->setFillStyle(7);
    surface->drawArc(10, 10, 11, 80, 0, 360);
    surface->fillPie(20, 10, 21, 80, 0, 270);
    surface->drawChord(30, 10, 31, 80, 0, 180);
    surface->fillChord(40, 10, 40, 80, 0, 180);
    grab();
    EXPECT_EQ(count(kRed, 0, 0, 240, 180), 0);
    // A proper pie after the narrow ones: (130, 70) lies up and right of the centre and is filled,
    // (90, 110) lies in the opposite quarter and stays white.
    surface->fillPie(60, 40, 160, 140, 0, 90);
    grab();
    EXPECT_EQ(shot->at(130, 70), kRed);
    EXPECT_EQ(shot->at(90, 110), kWhite);
}

TEST_F(PdrawTest, ExclusiveOrAndFocusRectanglesVanishTwice)
{
    surface->setFillStyle(7);
    // The red square spans columns 30 to 89, so the line drawn later crosses white as well as red
    // ground.
    surface->fillRect(30, 30, 90, 90);
    surface->setFillStyle(7);
    grab();
    std::vector<COLORREF> before;
    for (int y = 0; y < 120; y++)
        for (int x = 0; x < 120; x++) before.push_back(shot->at(x, y));
    surface->setDrawMode(1);
    surface->drawLine(10, 50, 110, 50);
    grab();
    EXPECT_NE(shot->at(20, 50), kWhite);
    EXPECT_NE(shot->at(50, 50), kRed);
    // The second drawing must come before the mode goes back to 0: only a repeated exclusive-or
    // restores the pixels, while an ordinary line would leave red ones.
    surface->drawLine(10, 50, 110, 50);
    surface->setDrawMode(0);
    surface->drawFocusRect(100, 100, 20, 20); // corners in any order
    grab();
    // Of the 50 rows from 32 to 81, more than 10 must have left white.
    EXPECT_GT(50 - count(kWhite, 20, 32, 21, 82), 10); // a dotted left edge
    // The same rectangle named from the opposite corner. It has to meet exactly the same pixels to
    // remove them.
    surface->drawFocusRect(20, 20, 100, 100);
    grab();
    std::vector<COLORREF> after;
    for (int y = 0; y < 120; y++)
        for (int x = 0; x < 120; x++) after.push_back(shot->at(x, y));
    EXPECT_TRUE(before == after);
}

TEST_F(PdrawTest, HighlightSwapsWindowAndHighlightPixels)
{
    COLORREF window = GetSysColor(COLOR_WINDOW), highlight = GetSysColor(COLOR_HIGHLIGHT),
             text = GetSysColor(COLOR_WINDOWTEXT);
    // With equal colours the swap would change nothing and the checks would prove nothing.
    ASSERT_NE(window, highlight);
    HDC dc = surface->getDC();
    RECT all = {0, 0, 120, 60};
    HBRUSH wb = CreateSolidBrush(window), hb = CreateSolidBrush(highlight), tb = CreateSolidBrush(text),
           gb = CreateSolidBrush(RGB(0, 128, 0));
    FillRect(dc, &all, wb);
    // One patch in the highlight colour, which must swap, and two in other colours, which must
    // stay as they are. A plain inversion of the rectangle would change all three.
    RECT h = {10, 10, 40, 30}, t = {50, 10, 60, 30}, g = {70, 10, 80, 30};
    FillRect(dc, &h, hb);
    FillRect(dc, &t, tb);
    FillRect(dc, &g, gb);
    grab();
    std::vector<COLORREF> before;
    for (int y = 0; y < 60; y++)
        for (int x = 0; x < 120; x++) before.push_back(shot->at(x, y));
    surface->highlightRect(0, 0, 100, 50, false);
    grab();
    EXPECT_EQ(shot->at(5, 5), highlight);  // window became highlight
    EXPECT_EQ(shot->at(20, 20), window);   // highlight became window
    EXPECT_EQ(shot->at(55, 20), text);     // text keeps its pixels
    EXPECT_EQ(shot->at(75, 20), RGB(0, 128, 0));
    EXPECT_EQ(shot->at(110, 5), window);   // outside the rectangle
    // The second call over the same rectangle swaps the two colours back.
    surface->highlightRect(0, 0, 100, 50, true);
    grab();
    std::vector<COLORREF> after;
    for (int y = 0; y < 60; y++)
        for (int x = 0; x < 120; x++) after.push_back(shot->at(x, y));
    EXPECT_TRUE(before == after);
    DeleteObject(wb);
    DeleteObject(hb);
    DeleteObject(tb);
    DeleteObject(gb);
}

TEST_F(PdrawTest, TextStandsOnItsBaseline)
{
    // 96.0 / 72 is the number of pixels in a point at 96 dots per inch.
    PgdiFontHost host(surface->getDC(), MM_TEXT, 96.0 / 72);
    Pfonts fonts(&host, false);
    Pfont *f = fonts.getFont(PfontRequest{&fonts, 24, 'R', 'B', nullptr, "Liberation Sans"});
    ASSERT_TRUE(f);
    surface->setFont(f);
    surface->setOpaque(false);
    surface->drawText("HHH", 3, 20, 100);
    grab();
    // Both start outside the window, so the first pixel found sets them. If no text appears,
    // bottom stays -1 and the check fails.
    int top = 1000, bottom = -1;
    // Looks for anything that is not white, because smoothed letter edges are not pure red.
    for (int y = 0; y < 180; y++)
        for (int x = 0; x < 240; x++)
            if (shot->at(x, y) != kWhite) top = std::min(top, y), bottom = std::max(bottom, y);
    EXPECT_EQ(bottom, 99); // capitals end on the row above the baseline
    EXPECT_LT(top, 90);
    int32_t ascent = 0, descent = 0, width = 0, height = 0;
    surface->measureText(f, "HHH", 3, &ascent, &descent, &width, &height);
    EXPECT_EQ(ascent + descent, height);
    // The part of the letters above the baseline is 100 - top pixels high, and the ascent must
    // cover it.
    EXPECT_GE(ascent, 100 - top);
    EXPECT_GT(width, 20);
}

// Selecting a font into a window's context is dear under Wine: a run leaves
// its font selected for the next one, and the caller's context gets its own
// font back when the surface lets it go.
TEST_F(PdrawTest, TextKeepsItsFontSelectedUntilTheContextGoesBack)
{
    HDC dc = CreateCompatibleDC(surface->getDC());
    ASSERT_TRUE(dc);
    // Noted before the surface exists, for the comparison after it is deleted.
    HGDIOBJ own = GetCurrentObject(dc, OBJ_FONT);
    PgdiFontHost host(dc, MM_TEXT, 96.0 / 72);
    Pfonts fonts(&host, false);
    Pfont *large = fonts.getFont(PfontRequest{&fonts, 24, 'R', 'B', nullptr, "Liberation Sans"});
    Pfont *small = fonts.getFont(PfontRequest{&fonts, 10, 'I', 'M', nullptr, "Liberation Serif"});
    ASSERT_TRUE(large && small);
    Pdraw *d = Pdraw::createOnDC(w->g, dc);
    ASSERT_TRUE(d);
    struct {
        Pfont *font;
        HGDIOBJ between; // what another drawer selects before the run, or NULL
    } runs[] = {{large, nullptr}, {large, nullptr}, {small, nullptr}, {small, GetStockObject(ANSI_FIXED_FONT)},
                {large, GetStockObject(SYSTEM_FONT)}};
    // The runs repeat a font, change it, and twice follow another drawer's selection. In those two
    // the surface may not rely on the font it selected last: the context holds a different one.
    for (const auto &r : runs) {
        if (r.between) SelectObject(dc, r.between);
        d->setFont(r.font);
        d->drawText("Hx", 2, 4, 30);
        EXPECT_EQ((HGDIOBJ)PfontRealize(r.font), GetCurrentObject(dc, OBJ_FONT));
    }
    // Deleting the surface is what restores the font, so it comes before the comparison and before
    // the context goes.
    delete d;
    EXPECT_EQ(own, GetCurrentObject(dc, OBJ_FONT));
    DeleteDC(dc);
}

TEST_F(PdrawTest, UiFontIgnoresColourBits)
{
    // cached holds the description the current font was made for. PmakeUIFont gives true when it
    // made a font and false when the present one still fits.
    PfontSpec cached = {0, 0};
    HFONT font = nullptr;
    PfontSpec spec = {9, PFONTSPEC_BOLD};
    EXPECT_TRUE(PmakeUIFont(surface->getDC(), &spec, &cached, &font));
    HFONT first = font;
    PfontSpec grey = {9, PFONTSPEC_BOLD | PFONTSPEC_GREY};
    EXPECT_FALSE(PmakeUIFont(surface->getDC(), &grey, &cached, &font));
    EXPECT_EQ(font, first);
    LOGFONTA lf;
    ASSERT_TRUE(GetObjectA(font, sizeof lf, &lf));
    EXPECT_EQ(lf.lfWeight, FW_BOLD);
    EXPECT_STREQ(lf.lfFaceName, "MS Sans Serif");
    // A negative height asks for the height of the characters without internal leading. At 96 dots
    // per inch 9 points become -12.
    EXPECT_EQ(lf.lfHeight, -MulDiv(9, GetDeviceCaps(surface->getDC(), LOGPIXELSY), 72));
    PfontSpec fixed = {9, PFONTSPEC_FIXED | PFONTSPEC_ITALIC};
    EXPECT_TRUE(PmakeUIFont(surface->getDC(), &fixed, &cached, &font));
    ASSERT_TRUE(GetObjectA(font, sizeof lf, &lf));
    EXPECT_STREQ(lf.lfFaceName, "Fixedsys");
    EXPECT_EQ(lf.lfItalic, 1);
    DeleteObject(font);
}

TEST_F(PdrawTest, SurfaceGivesBackTheWindowContext)
{
    // Closes the pair that SetUp opened, which brings the nesting to 0.
    surface->end();
    EXPECT_EQ(surface->nesting, 0);
    EXPECT_EQ(surface->getDC(), nullptr);
    // Drawing outside a pair takes and gives back the context itself.
    surface->setFillStyle(7);
    surface->fillRect(0, 0, 10, 10);
    EXPECT_EQ(surface->nesting, 0);
    grab();
    EXPECT_EQ(shot->at(5, 5), kRed);
    // The palette hand-over only invalidates.
    ValidateRect(w->hwnd, nullptr);
    // The window was validated just before, so an update rectangle found now comes from this call.
    surface->setUsePalette(true, true);
    RECT update;
    EXPECT_TRUE(GetUpdateRect(w->hwnd, &update, FALSE));
    EXPECT_EQ(update.right, 240);
    // Opened again for the end() in TearDown.
    ASSERT_TRUE(surface->begin());
}

// A surface meant to be fed by a caller's procedure is only initialised:
// no context, nothing written to the out places; refilling changes nothing.
TEST_F(PdrawTest, ProcedureFedSurfaceIsOnlyInitialised)
{
    // Each pointer holds its own address, a value that is not NULL and easy to recognise, so that
    // any write to it would show.
    void *image = (void *)&image, *palette = (void *)&palette;
    int32_t size = -7;
    int status = -9;
    Pdraw *fed = Pdraw::createFromProc(w->g, 0, 0, 40, 30, 8, 0, &image, &palette, &size, &status);
    ASSERT_NE(nullptr, fed);
    EXPECT_EQ((void *)&image, image);
    EXPECT_EQ((void *)&palette, palette);
    EXPECT_EQ(-7, size);
    EXPECT_EQ(-9, status);
    EXPECT_EQ(nullptr, fed->getDC());
    EXPECT_EQ(0, fed->width);
    EXPECT_FALSE(fed->refillFromProc(0, 0, 40, 30, 8, 0));
    EXPECT_EQ(nullptr, fed->getDC());
    delete fed;
}

TEST_F(PdrawTest, WindowBackgroundAndErase)
{
    Pdraw fresh(w->g, w->win);
    EXPECT_EQ(fresh.background, GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(fresh.foreground, RGB(0, 0, 0));
    COLORREF green = RGB(0, 150, 0);
    surface->setBackground(&green);
    // Left 10 and width 30 cover columns 10 to 39, so column 40 stays white.
    surface->eraseRect(10, 10, 30, 0); // height 0: to the bottom of the client area
    grab();
    EXPECT_EQ(shot->at(10, 10), green);
    EXPECT_EQ(shot->at(39, 179), green);
    EXPECT_EQ(shot->at(40, 100), kWhite);
    EXPECT_EQ(shot->at(20, 9), kWhite);
    // The foreground was still red from SetUp and the background has just become green; the filled
    // rectangle below then shows the new foreground in use.
    surface->swapColors();
    EXPECT_EQ(surface->foreground, green);
    EXPECT_EQ(surface->background, kRed);
    surface->setFillStyle(7);
    surface->fillRect(100, 10, 110, 20);
    grab();
    EXPECT_EQ(shot->at(105, 15), green);
}

TEST_F(PdrawTest, ColourTableOfTheContext)
{
    Pcolors *colors = PdrawNewColors(w->g);
    ASSERT_TRUE(colors);
    EXPECT_EQ(colors->systemText()->value, GetSysColor(COLOR_WINDOWTEXT));
    EXPECT_EQ(colors->systemBackground()->value, GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(colors->depth(), w->g->colorBits);
    // A node serves the surface as a colour.
    surface->setForeground(&colors->lookup("#0000ff")->value);
    surface->setFillStyle(7);
    surface->fillRect(0, 0, 10, 10);
    grab();
    // The text gives red, green, blue in that order, while a COLORREF keeps red in its lowest
    // byte. Mixing up the two would paint red here.
    EXPECT_EQ(shot->at(5, 5), RGB(0, 0, 255));
    delete colors;
}

} // namespace
