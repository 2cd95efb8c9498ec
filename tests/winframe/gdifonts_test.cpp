// Stylesheet fonts realized by GDI under Wine, on the screen and on a
// memory context in twips standing for a printer: LOGFONT fields and their
// relations to the realized TEXTMETRIC (every face is Liberation Sans here,
// so no widths are compared).
#include "winframe/gdifonts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/err.h"
#include "tests/support/testenv.h"
#include "tests/winframe/drawtest.h"
#include "winframe/pg.h"

namespace {

LOGFONTA _logOf(Pfont *f)
{
    LOGFONTA lf;
    memset(&lf, 0, sizeof lf);
    GetObjectA(PfontRealize(f), sizeof lf, &lf);
    return lf;
}

class GdifontsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ERRsetCallback(nullptr, nullptr, 0);
        ERRsetLog(nullptr, nullptr);
        g = new Pg("svnixfonttest", "SvnixFontTest", nullptr, nullptr, "", 0, 0);
    }
    void TearDown() override { delete g; }
    Pg *g = nullptr;
};

TEST_F(GdifontsTest, ScreenFontsFollowTheRequest)
{
    ASSERT_TRUE(g->dc);
    ASSERT_GT(g->pixelsPerPointY, 0);
    PgdiFontHost host(g);
    Pfonts cell(&host, false), em(&host, true);
    struct Case {
        Pfonts *table;
        char weight, slant;
        int32_t size;
    } cases[] = {{&cell, 'M', 'R', 12}, {&cell, 'B', 'R', 12}, {&cell, 'M', 'I', 20}, {&em, 'B', 'I', 12}, {&em, 'M', 'R', 30}};
    for (const Case &c : cases) {
        Pfont *f = c.table->getFont(PfontRequest{c.table, c.size, c.slant, c.weight, nullptr, "Liberation Sans"});
        ASSERT_TRUE(f);
        LOGFONTA lf = _logOf(f);
        bool isEm = c.table == &em;
        int32_t want = (int32_t)(c.size * g->pixelsPerPointY);
        EXPECT_EQ(lf.lfHeight, isEm ? -want : want) << c.size;
        EXPECT_EQ(lf.lfWeight, c.weight == 'M' ? 400 : 700);
        EXPECT_EQ(lf.lfItalic, c.slant == 'R' ? 0 : 1);
        EXPECT_STREQ(lf.lfFaceName, "LIBERATION SANS");
        TEXTMETRICA tm;
        ASSERT_TRUE(PfontTextMetric(f, &tm));
        EXPECT_EQ(tm.tmWeight, lf.lfWeight);
        EXPECT_EQ(tm.tmItalic != 0, lf.lfItalic != 0);
        // A cell height asks for the whole cell, an em height for the character.
        if (isEm) EXPECT_LE(std::abs(tm.tmHeight - tm.tmInternalLeading - want), 1) << c.size;
        else EXPECT_LE(std::abs(tm.tmHeight - want), 1) << c.size;
        EXPECT_EQ(f->metrics().height, tm.tmHeight);
        EXPECT_EQ(f->metrics().internalLeading, tm.tmInternalLeading);
        int32_t ascent = 0, descent = 0, width = 0, height = 0;
        f->measureText("Hello", 5, &ascent, &descent, &width, &height);
        EXPECT_EQ(ascent + descent, height);
        EXPECT_GT(width, 0);
    }
    // By pixel height: the character height the caller asks for.
    Pfont *px = cell.getFontByHeight(PfontRequest{&cell, 0, 'R', 'M', nullptr, "Liberation Sans"}, -25);
    TEXTMETRICA tm;
    ASSERT_TRUE(PfontTextMetric(px, &tm));
    EXPECT_LE(std::abs(tm.tmHeight - tm.tmInternalLeading - 25), 1);
    // A request realized larger than asked reports its size.
    int32_t line = 0, actual = 0;
    if (cell.actualSize("Liberation Sans", nullptr, 'M', 'R', 12, 0, &line, &actual)) {
        EXPECT_GT(actual, 12);
        EXPECT_EQ(line, (int32_t)(actual * 1.2));
    }
}

TEST_F(GdifontsTest, PrinterFontsInTwips)
{
    HDC printer = CreateCompatibleDC(nullptr);
    ASSERT_TRUE(printer);
    SetMapMode(printer, MM_TWIPS);
    Pg *p = Pg::createForPrinter(printer, MM_TWIPS);
    ASSERT_TRUE(p);
    {
        PgdiFontHost host(p);
        EXPECT_EQ(host.mappingMode(), MM_TWIPS);
        Pfonts fonts(&host, false);
        for (int32_t size : {8, 12, 24}) {
            Pfont *f = fonts.getFont(PfontRequest{&fonts, size, 'I', 'B', nullptr, "serif"});
            LOGFONTA lf = _logOf(f);
            EXPECT_EQ(lf.lfHeight, -20 * size);
            EXPECT_EQ(lf.lfWeight, 700);
            EXPECT_EQ(lf.lfItalic, 1);
            TEXTMETRICA tm;
            ASSERT_TRUE(PfontTextMetric(f, &tm));
            // Metrics in twips: the character height is the size, to a device pixel (15 twips at 96 dpi).
            EXPECT_LE(std::abs(tm.tmHeight - tm.tmInternalLeading - 20 * size), 15) << size;
            EXPECT_EQ(tm.tmWeight, 700);
        }
    }
    delete p;
    DeleteDC(printer);
}

TEST_F(GdifontsTest, HandlesComeBackAfterTrimming)
{
    PgdiFontHost host(g);
    Pfonts fonts(&host, false);
    std::vector<Pfont *> all;
    for (int i = 1; i <= 51; i++) all.push_back(fonts.getFont(PfontRequest{&fonts, i, 'R', 'M', nullptr, "Liberation Sans"}));
    EXPECT_EQ(fonts.liveCount(), 31);
    EXPECT_EQ(all[0]->handle(), 0);
    TEXTMETRICA tm;
    ASSERT_TRUE(PfontTextMetric(all[0], &tm)); // realized again
    EXPECT_NE(all[0]->handle(), 0);
    EXPECT_EQ(GetObjectType((HGDIOBJ)all[0]->handle()), (DWORD)OBJ_FONT);
}

} // namespace

namespace {

// The realized face of a font and its kind: 'm' fixed pitch, 'r' roman
// (serif), 's' swiss (sans), '?' other.
struct Realized {
    std::string face;
    char kind = '?';
    int32_t narrow = 0, wide = 0; // widths of "iiii" and "MMMM"
};

Realized _realized(HDC dc, HFONT font)
{
    Realized r;
    HGDIOBJ old = SelectObject(dc, font);
    char face[LF_FACESIZE] = "";
    GetTextFaceA(dc, sizeof face, face);
    r.face = face;
    TEXTMETRICA tm;
    GetTextMetricsA(dc, &tm);
    // TMPF_FIXED_PITCH set means a variable pitch.
    if (!(tm.tmPitchAndFamily & TMPF_FIXED_PITCH)) r.kind = 'm';
    else if ((tm.tmPitchAndFamily & 0xF0) == FF_ROMAN) r.kind = 'r';
    else if ((tm.tmPitchAndFamily & 0xF0) == FF_SWISS) r.kind = 's';
    SIZE s;
    GetTextExtentPoint32A(dc, "iiii", 4, &s);
    r.narrow = s.cx;
    GetTextExtentPoint32A(dc, "MMMM", 4, &s);
    r.wide = s.cx;
    SelectObject(dc, old);
    return r;
}

} // namespace

// Every face the sample stylesheets name comes out as an installed face of
// its kind: through FONT.MAP in the views, and through the prefix's font
// replacements (scripts/setup) where a face is asked of GDI by its name, as
// printing does. Code is monospace, body text serif.
TEST_F(GdifontsTest, SampleStylesheetFacesAreInstalledFacesOfTheirKind)
{
    PgdiFontHost host(g);
    Pfonts fonts(&host, false);
    ASSERT_TRUE(fonts.readFontMap(TESTsourcePath("sample/data/config/ENU/FONT.MAP").c_str()));
    struct {
        const char *family, *face;
        char kind;
    } cases[] = {{"Georgia", "Liberation Serif", 'r'},       {"Times New Roman", "Liberation Serif", 'r'},
                 {"Verdana", "Liberation Sans", 's'},        {"Courier New", "Liberation Mono", 'm'},
                 {"courier", "Liberation Mono", 'm'}};
    for (const auto &c : cases) {
        Pfont *f = fonts.getFont(PfontRequest{&fonts, 11, 'R', 'M', nullptr, c.family});
        ASSERT_TRUE(f) << c.family;
        Realized viaMap = _realized(g->dc, PfontRealize(f));
        EXPECT_EQ(c.face, viaMap.face) << c.family << " through FONT.MAP";
        EXPECT_EQ(c.kind, viaMap.kind) << c.family << " through FONT.MAP";
        HFONT byName = CreateFontA(-15, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_TT_PRECIS, 0, 0, 0, c.family);
        ASSERT_TRUE(byName);
        Realized direct = _realized(g->dc, byName);
        DeleteObject(byName);
        EXPECT_EQ(c.kind, direct.kind) << c.family << " asked of GDI by name (" << direct.face << ")";
        if (c.kind == 'm') EXPECT_EQ(direct.narrow, direct.wide) << c.family;
        else EXPECT_LT(direct.narrow, direct.wide) << c.family;
    }
}
