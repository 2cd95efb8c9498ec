// Equation object: scale to the text size, shrinking to the room, baseline
// placement, measuring against drawing, the font code map, font selection
// with faces that do not grow, and every character and rule placed where
// dvitype's listing puts it.
#include "graphics/eqn.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "core/err.h"
#include "graphics/dvi.h"
#include "tests/graphics/dvitype.h"
#include "tests/support/testenv.h"

namespace {

const double screen = 96 / 72.27; // pixels per TeX point at 96 dpi

std::string fixture(const std::string &name)
{
    return TESTsourcePath("tests/graphics/data/dvi/" + name);
}

// A font table whose faces have the character height of their size on the
// device, except the families the test changes.
struct FakeFonts : EquationFonts {
    double pixelsPerPoint = screen;
    struct Font {
        std::string family;
        int32_t points;
    };
    std::vector<Font> made;
    std::map<std::string, double> heightFactor; // family -> character height per pixel of size
    std::map<std::tuple<std::string, uint8_t>, double> advances; // (family, font code) -> pixels
    intptr_t getFont(const char *family, int32_t points) override
    {
        made.push_back({family, points});
        return (intptr_t)made.size();
    }
    int32_t defaultSize() override { return 10; }
    int32_t charHeight(intptr_t font) override
    {
        if (font <= 0 || font > (intptr_t)made.size()) return 0;
        const Font &f = made[font - 1];
        auto k = heightFactor.find(f.family);
        double factor = k == heightFactor.end() ? 1.0 : k->second;
        if (factor < 0) return (int32_t)-factor; // a face that never grows
        return (int32_t)std::lround(f.points * pixelsPerPoint * factor);
    }
    std::set<std::tuple<std::string, uint8_t>> missing; // (family, font code) the faces lack
    bool hasChar(intptr_t font, uint8_t code) override
    {
        return font > 0 && font <= (intptr_t)made.size() && !missing.count({made[font - 1].family, code});
    }
    double advance(intptr_t font, uint8_t code) override
    {
        auto a = advances.find({made[font - 1].family, code});
        return a == advances.end() ? made[font - 1].points * pixelsPerPoint / 2 : a->second;
    }
};

// Records what is drawn.
struct Recorder : EquationSurface {
    struct Glyph {
        int32_t x, y;
        uint8_t code;
        intptr_t font;
    };
    struct Shape {
        char kind; // 'l' line, 'f' filled rectangle, 'r' outline
        int32_t a, b, c, d;
        bool operator==(const Shape &o) const
        {
            return kind == o.kind && a == o.a && b == o.b && c == o.c && d == o.d;
        }
    };
    std::vector<Glyph> glyphs;
    std::vector<Shape> shapes;
    intptr_t font = 0;
    bool opaque = true, thin = false;
    void setFont(intptr_t f) override { font = f; }
    void setThinLines() override { thin = true; }
    void setOpaque(bool o) override { opaque = o; }
    void glyph(int32_t x, int32_t y, uint8_t code) override { glyphs.push_back({x, y, code, font}); }
    void line(int32_t x0, int32_t y0, int32_t x1, int32_t y1) override { shapes.push_back({'l', x0, y0, x1, y1}); }
    void fillRect(int32_t l, int32_t t, int32_t r, int32_t b) override { shapes.push_back({'f', l, t, r, b}); }
    void drawRect(int32_t l, int32_t t, int32_t r, int32_t b) override { shapes.push_back({'r', l, t, r, b}); }
};

struct Reports {
    std::vector<int> numbers;
    static void record(intptr_t self, const char *, const char *, int number)
    {
        ((Reports *)self)->numbers.push_back(number);
    }
    Reports() { ERRsetCallback(nullptr, record, (intptr_t)this); }
    ~Reports() { ERRsetCallback(nullptr, nullptr, 0); }
};

struct Drawn {
    int32_t width, height;
    Recorder picture;
};

Drawn drawOnce(DviEquation &eq, bool surface, int32_t size, int32_t room, int32_t baseline, int32_t x = 10,
               int32_t y = 20)
{
    Drawn d;
    d.width = room;
    d.height = baseline;
    EXPECT_EQ(eq.draw(surface ? &d.picture : nullptr, size, x, y, &d.width, &d.height), 0);
    return d;
}

TEST(Equation, ScalesToTheTextSize)
{
    FakeFonts fonts;
    DviEquation eq(screen, &fonts);
    ASSERT_EQ(eq.loadFile(fixture("formula.dvi").c_str()), 0);
    ASSERT_EQ(DVImaxFontSize(eq.parser), 10);
    Drawn ten = drawOnce(eq, true, 10, 0, 0), twelve = drawOnce(eq, true, 12, 0, 0);
    // formula.dvi: maxh 9894553 DVI units, maxv 1921029, at 65536 units a point.
    EXPECT_NEAR(ten.width, 9894553 / 65536.0 * screen, 1.0);
    EXPECT_NEAR(ten.height, 1921029 / 65536.0 * screen, 1.0);
    EXPECT_NEAR(twelve.width, ten.width * 1.2, 1.0);
    EXPECT_NEAR(twelve.height, ten.height * 1.2, 1.0);
    // The fonts are asked for at 1.2 times their size: cmr10 at 12 points.
    bool cmr12 = false;
    for (const auto &f : fonts.made) cmr12 |= f.family == "cmr10" && f.points == 12;
    EXPECT_TRUE(cmr12);
    ASSERT_EQ(ten.picture.glyphs.size(), twelve.picture.glyphs.size());
    EXPECT_NEAR(twelve.picture.glyphs.back().x - 10, (ten.picture.glyphs.back().x - 10) * 1.2, 6.0);
}

TEST(Equation, ShrinksToTheRoomOrShowsTheOutline)
{
    FakeFonts fonts;
    DviEquation eq(screen, &fonts);
    ASSERT_EQ(eq.loadFile(fixture("formula.dvi").c_str()), 0);
    Drawn full = drawOnce(eq, true, 10, 0, 0);
    // Room 0: full size, and the outline around it.
    ASSERT_FALSE(full.picture.shapes.empty());
    EXPECT_EQ(full.picture.shapes[0], (Recorder::Shape{'r', 8, 18, 10 + full.width, 20 + full.height + 1}));
    // Half the room: shrunk to it, no outline.
    int32_t room = full.width / 2;
    Drawn half = drawOnce(eq, true, 10, room, 0);
    EXPECT_LE(half.width, room);
    EXPECT_GE(half.width, room - 2);
    EXPECT_NEAR(half.height, full.height / 2.0, 1.5);
    for (const auto &s : half.picture.shapes) EXPECT_NE(s.kind, 'r');
    // More room than needed: the width comes back narrowed, no outline.
    Drawn wide = drawOnce(eq, true, 10, full.width + 50, 0);
    EXPECT_EQ(wide.width, full.width);
    for (const auto &s : wide.picture.shapes) EXPECT_NE(s.kind, 'r');
    EXPECT_TRUE(wide.picture.thin);
    EXPECT_TRUE(wide.picture.opaque); // opaque again at the end
}

TEST(Equation, BaselineMovesTheTop)
{
    FakeFonts fonts;
    DviEquation eq(screen, &fonts);
    ASSERT_EQ(eq.loadFile(fixture("formula.dvi").c_str()), 0);
    Drawn free = drawOnce(eq, true, 10, 0, 0);
    double width, height, depth;
    DVIgetSize(eq.parser, &width, &height, &depth);
    int32_t H = (int32_t)std::lround(height * screen), D = (int32_t)std::lround(depth * screen);
    ASSERT_GT(D, 0);
    Drawn placed = drawOnce(eq, true, 10, 0, 20);
    int32_t shift = 20 - H + D; // the top moves by this
    EXPECT_EQ(placed.height, H + shift);
    EXPECT_EQ(placed.width, free.width); // a baseline is never shrunk
    ASSERT_EQ(placed.picture.glyphs.size(), free.picture.glyphs.size());
    // The first glyph sits on the baseline of the text or within a tenth of the size of it.
    int32_t moved = placed.picture.glyphs[0].y - free.picture.glyphs[0].y;
    EXPECT_NEAR(moved, shift, 1);
    EXPECT_LE(std::abs(placed.picture.glyphs[0].y - (20 + 20)), 1);
}

TEST(Equation, MeasuringEqualsDrawingAndDrawingRepeats)
{
    FakeFonts fonts;
    DviEquation eq(screen, &fonts);
    ASSERT_EQ(eq.loadFile(fixture("formula.dvi").c_str()), 0);
    for (int32_t baseline : {0, 20}) {
        for (int32_t room : {0, 100, 1000}) {
            SCOPED_TRACE(std::to_string(baseline) + " " + std::to_string(room));
            Drawn measured = drawOnce(eq, false, 11, room, baseline);
            Drawn first = drawOnce(eq, true, 11, room, baseline);
            Drawn second = drawOnce(eq, true, 11, room, baseline);
            EXPECT_EQ(measured.width, first.width);
            EXPECT_EQ(measured.height, first.height);
            ASSERT_EQ(first.picture.glyphs.size(), second.picture.glyphs.size());
            for (size_t i = 0; i < first.picture.glyphs.size(); i++) {
                EXPECT_EQ(first.picture.glyphs[i].x, second.picture.glyphs[i].x);
                EXPECT_EQ(first.picture.glyphs[i].y, second.picture.glyphs[i].y);
                EXPECT_EQ(first.picture.glyphs[i].code, second.picture.glyphs[i].code);
            }
            EXPECT_EQ(first.picture.shapes, second.picture.shapes);
        }
    }
}

TEST(Equation, CharacterCodesMapOntoTheTrueTypeFaces)
{
    struct Case {
        int32_t code;
        uint8_t font;
    } cases[] = {{0, 161}, {5, 166}, {9, 170}, {10, 173}, {20, 183}, {31, 194}, {32, 195},
                 {33, 33}, {65, 65}, {126, 126}, {127, 196}, {0xE9, 0xE9}};
    for (const Case &c : cases) EXPECT_EQ(EQNfontCode(c.code), c.font) << c.code;
    // highchars.dvi ends with \char0 \char5 \char20 \char31 \char127 in cmr10,
    // then the page number.
    FakeFonts fonts;
    DviEquation eq(screen, &fonts);
    ASSERT_EQ(eq.loadFile(fixture("highchars.dvi").c_str()), 0);
    Drawn d = drawOnce(eq, true, 10, 0, 0);
    ASSERT_GE(d.picture.glyphs.size(), 6u);
    std::vector<uint8_t> last;
    for (size_t i = d.picture.glyphs.size() - 6; i < d.picture.glyphs.size() - 1; i++)
        last.push_back(d.picture.glyphs[i].code);
    EXPECT_EQ(last, (std::vector<uint8_t>{161, 166, 183, 194, 196}));
}

TEST(Equation, FontSelectionEndsWithFacesThatDoNotGrow)
{
    struct Case {
        const char *what;
        double factor;       // of every face but cmmi10
        double referenceFactor;
    } cases[] = {
        {"faces that never grow", -3, 1.0},
        {"faces half their size", 0.5, 1.0},
        {"no reference height", 1.0, 0.0},
        {"no face has a height", 0.0, 0.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FakeFonts fonts;
        for (const char *family : {"cmr10", "cmr7", "cmsy10", "cmsy7", "cmex10", "cmmi7"})
            fonts.heightFactor[family] = c.factor;
        fonts.heightFactor["cmmi10"] = c.referenceFactor;
        DviEquation eq(screen, &fonts);
        ASSERT_EQ(eq.loadFile(fixture("formula.dvi").c_str()), 0);
        Drawn d = drawOnce(eq, true, 10, 0, 0);
        EXPECT_EQ(d.picture.glyphs.size(), 25u);
        EXPECT_LT(fonts.made.size(), 25u * 40); // a bounded number of requests per selection
        if (c.factor == 0.5) {
            // The half-size faces were asked for larger sizes than the first
            // request (10 x 7 / 13 = 5 points for cmr10) until tall enough.
            int32_t largest = 0;
            for (const auto &f : fonts.made)
                if (f.family == "cmr10") largest = std::max(largest, f.points);
            EXPECT_GE(largest, 9);
        }
    }
}

TEST(Equation, NoDataAndNoFonts)
{
    FakeFonts fonts;
    DviEquation eq(screen, &fonts);
    int32_t w = 0, h = 0;
    Recorder r;
    EXPECT_EQ(eq.draw(&r, 10, 0, 0, &w, &h), -1);
    EXPECT_TRUE(r.glyphs.empty() && r.shapes.empty());
    EXPECT_EQ(eq.loadFile(fixture("missing.dvi").c_str()), -1);
    EXPECT_EQ(eq.loadFile(fixture("special.dvi").c_str()), -2);
    EXPECT_EQ(eq.parser, nullptr);
    ASSERT_EQ(eq.loadFile(fixture("formula.dvi").c_str()), 0);
    // A second load replaces the data.
    ASSERT_EQ(eq.loadFile(fixture("highchars.dvi").c_str()), 0);
    EXPECT_EQ(eq.unload(), 0);
    EXPECT_EQ(eq.draw(&r, 10, 0, 0, &w, &h), -1);
    // Data without fonts: error 4361 and 10 points assumed.
    ASSERT_EQ(eq.loadFile(fixture("formula.dvi").c_str()), 0);
    eq.parser->maxFontSize = 0;
    Reports reports;
    Drawn d = drawOnce(eq, false, 10, 0, 0);
    EXPECT_EQ(reports.numbers, std::vector<int>{EQN_ERR_NO_FONTS});
    EXPECT_GT(d.width, 0);
}

// A character the faces lack would leave a gap: the equation is refused
// with 4363 (once per load) and nothing is drawn or measured.
TEST(Equation, ACharacterTheFacesLackRefusesTheEquation)
{
    FakeFonts fonts;
    DviEquation eq(screen, &fonts);
    ASSERT_EQ(eq.loadFile(fixture("formula.dvi").c_str()), 0);
    Drawn whole = drawOnce(eq, true, 10, 0, 0);
    ASSERT_FALSE(whole.picture.glyphs.empty());
    const Recorder::Glyph &first = whole.picture.glyphs.back();
    fonts.missing.insert({fonts.made[first.font - 1].family, first.code});
    ASSERT_EQ(eq.loadFile(fixture("formula.dvi").c_str()), 0);
    Reports reports;
    int32_t w = 0, h = 0;
    Recorder r;
    EXPECT_EQ(eq.draw(&r, 10, 0, 0, &w, &h), -1);
    EXPECT_EQ(eq.draw(nullptr, 10, 0, 0, &w, &h), -1);
    EXPECT_TRUE(r.glyphs.empty() && r.shapes.empty());
    EXPECT_EQ(reports.numbers, std::vector<int>{EQN_ERR_NO_GLYPH});
}

TEST(Equation, PrintingUsesOnePixelAPoint)
{
    FakeFonts fonts;
    DviEquation eq(screen, &fonts);
    ASSERT_EQ(eq.loadFile(fixture("formula.dvi").c_str()), 0);
    // At 300 dpi the printed equation keeps the proportions of the text:
    // 10-point text is 41.5 pixels, and so is the equation's largest font.
    Recorder paper;
    double ppp = 300 / 72.0;
    int32_t w = 0, h = 0;
    EXPECT_EQ(eq.print(&paper, ppp, ppp, 10, 100, 200, &w, &h), 0);
    EXPECT_NEAR(w, 9894553 / 65536.0, 1.0); // points again
    EXPECT_NEAR(h, 1921029 / 65536.0, 1.0);
    EXPECT_FALSE(eq.flags & EQN_PRINTING);
    for (const auto &s : paper.shapes) EXPECT_NE(s.kind, 'r'); // no outline on paper
    // Rules are as wide on paper as the text's proportions ask.
    ASSERT_FALSE(paper.shapes.empty());
    EXPECT_NEAR(paper.shapes[0].c - paper.shapes[0].a, 503702 / 65536.0 * ppp, 2.0);
    // Without a job: one pixel a point.
    int32_t w1 = 0, h1 = 0;
    EXPECT_EQ(eq.print(nullptr, 0, 0, 10, 0, 0, &w1, &h1), 0);
    EXPECT_NEAR(w1, w, 1);
    EXPECT_EQ(h1, 0); // kept: the argument was 0
}

// Every character and rule against dvitype: the fake's advances are the
// widths dvitype took from the font metrics, converted to pixels.
void checkAgainstDvitype(const std::string &name)
{
    SCOPED_TRACE(name);
    Listing listing;
    ASSERT_TRUE(parseListing(TESTreadFile(fixture("peer/" + name + ".typ")), listing));
    FakeFonts fonts;
    DviEquation eq(screen, &fonts);
    ASSERT_EQ(eq.loadFile(fixture(name + ".dvi").c_str()), 0);
    int32_t size = DVImaxFontSize(eq.parser);
    DVIsetScale(eq.parser, 1.0);
    double kh = screen * (eq.parser->scale / 1000.0) / eq.parser->hconv;
    double kv = screen * (eq.parser->scale / 1000.0) / eq.parser->vconv;
    std::string font;
    for (const Listed &c : listing.commands) {
        if (c.op == "fnt") font = c.fontName;
        if (c.op == "setchar") fonts.advances[{font, EQNfontCode(c.code)}] = c.amount * kh;
    }
    const int32_t x0 = 7, y0 = 9;
    Drawn d = drawOnce(eq, true, size, 0, 0, x0, y0);
    size_t glyph = 0, shape = 1; // shape 0 is the outline (no room given)
    ASSERT_FALSE(d.picture.shapes.empty());
    ASSERT_EQ(d.picture.shapes[0].kind, 'r');
    int checked = 0;
    for (const Listed &c : listing.commands) {
        int64_t before = c.op == "setchar" || c.op == "setrule" ? c.h - c.amount : c.h;
        double x = x0 + before * kh, y = y0 + c.v * kv;
        if (c.op == "setchar" || c.op == "put") {
            ASSERT_LT(glyph, d.picture.glyphs.size());
            const Recorder::Glyph &g = d.picture.glyphs[glyph++];
            EXPECT_NEAR(g.x, x, 1.0) << "character " << c.code << " at " << before;
            EXPECT_NEAR(g.y, y, 1.0) << "character " << c.code;
            EXPECT_EQ(g.code, EQNfontCode(c.code));
            checked++;
        } else if (c.op == "setrule" || c.op == "putrule") {
            ASSERT_LT(shape, d.picture.shapes.size());
            const Recorder::Shape &s = d.picture.shapes[shape++];
            EXPECT_NEAR(s.a, x, 1.0) << "rule at " << before;
            // A line lies one pixel above the baseline; a filled rule ends there.
            EXPECT_NEAR(s.kind == 'l' ? s.b : s.d, y - 1, 1.0);
            EXPECT_NEAR(s.c - s.a, c.amount * kh, 2.0);
            checked++;
        }
    }
    EXPECT_EQ(glyph, d.picture.glyphs.size());
    EXPECT_EQ(shape, d.picture.shapes.size());
    EXPECT_GT(checked, 5);
}

TEST(Equation, CharactersAndRulesLandWhereDvitypePutsThem)
{
    for (const char *name : {"formula", "highchars", "magnified"}) checkAgainstDvitype(name);
}

} // namespace
