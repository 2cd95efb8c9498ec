// Device-free geometry: pattern runs of styled lines, arc end points, fill
// styles, copies through a virtual size, palette entries and button faces.
#include "winframe/pgeo.h"

#include <gtest/gtest.h>

#include <climits>
#include <utility>
#include <vector>

#include "graphics/img.h"

namespace {

// Collects the runs a patterned line draws: (from x, to x) with to left out.
struct Runs {
    int32_t penX = 0;
    std::vector<std::pair<int32_t, int32_t>> runs;
    // Kept beside the runs so that one pointer to the struct gives a pixel callback the pattern
    // state and the pen callbacks the list.
    PgeoPattern pattern;
};
// The y coordinate is dropped in both pen callbacks because the test lines are horizontal.
void _moveTo(void *s, int32_t x, int32_t) { ((Runs *)s)->penX = x; }
void _lineTo(void *s, int32_t x, int32_t)
{
    Runs *r = (Runs *)s;
    r->runs.push_back({r->penX, x});
    // The pen moves to the end of the run, so a further line without a move between them would
    // start there.
    r->penX = x;
}
// Adapts the line walker's callback, which passes its data pointer last, to the pattern step,
// which wants the state first.
void _pixel(int32_t x, int32_t y, void *data) { PGEOpatternStep(&((Runs *)data)->pattern, x, y); }

// Draws a horizontal line from x1 to x2 through the pattern and returns the runs it produced. The
// pattern must be begun before the first pixel and ended after the last one.
std::vector<std::pair<int32_t, int32_t>> _drawRuns(int style, int32_t width, int32_t x1, int32_t x2)
{
    Runs r;
    // The pattern is handed a pointer to the struct that contains it, so r must stay in place
    // until the pattern has ended.
    PGEOpatternBegin(&r.pattern, PGEOlinePattern(style), width, &r, _moveTo, _lineTo);
    PGEOlineDda(x1, 5, x2, 5, _pixel, &r);
    PGEOpatternEnd(&r.pattern, x2, 5);
    return r.runs;
}

TEST(PatternTest, EachBitCoversPenWidthPixels)
{
    using R = std::vector<std::pair<int32_t, int32_t>>;
    // Dash 0x0F at width 3: 12 on, 12 off.
    EXPECT_EQ(_drawRuns(PGEO_LINE_DASH, 3, 0, 60), (R{{0, 12}, {24, 36}, {48, 60}}));
    // Ending inside a gap draws nothing across it.
    EXPECT_EQ(_drawRuns(PGEO_LINE_DASH, 3, 0, 40), (R{{0, 12}, {24, 36}}));
    // At width 1 the eight bits span 8 pixels, so 16 pixels hold the pattern twice and the line
    // ends with a gap.
    EXPECT_EQ(_drawRuns(PGEO_LINE_DASH, 1, 0, 16), (R{{0, 4}, {8, 12}}));
    // Dot 0x55 at width 2: 2 on, 2 off.
    EXPECT_EQ(_drawRuns(PGEO_LINE_DOT, 2, 10, 22), (R{{10, 12}, {14, 16}, {18, 20}}));
    // Dash-dot 0x27 = bits 0, 1, 2, 5.
    EXPECT_EQ(_drawRuns(PGEO_LINE_DASHDOT, 1, 0, 16), (R{{0, 3}, {5, 6}, {8, 11}, {13, 14}}));
    // Neighbouring set bits must join into one run, also where the line stops partway through a
    // bit: 9 pixels at width 4.
    EXPECT_EQ(_drawRuns(PGEO_LINE_SOLID, 4, 0, 9), (R{{0, 9}}));
    // 0x57 sets bits 0, 1, 2, 4 and 6: a dash of three, then two single dots, with one clear bit
    // after each.
    EXPECT_EQ(PGEOlinePattern(PGEO_LINE_DASHDOTDOT), 0x57);
    // An unknown style falls back to all bits set, which draws a solid line.
    EXPECT_EQ(PGEOlinePattern(99), 0xFF);
}

TEST(PatternTest, LinesKeepTheirOwnState)
{
    // Two lines stepped in turn do not disturb each other.
    Runs a, b;
    PGEOpatternBegin(&a.pattern, 0x0F, 1, &a, _moveTo, _lineTo);
    PGEOpatternBegin(&b.pattern, 0x0F, 2, &b, _moveTo, _lineTo);
    for (int32_t x = 0; x < 16; x++) {
        PGEOpatternStep(&a.pattern, x, 0);
        PGEOpatternStep(&b.pattern, x, 0);
    }
    PGEOpatternEnd(&a.pattern, 16, 0);
    PGEOpatternEnd(&b.pattern, 16, 0);
    using R = std::vector<std::pair<int32_t, int32_t>>;
    EXPECT_EQ(a.runs, (R{{0, 4}, {8, 12}}));
    // At width 2 the four set bits last 8 pixels and the clear ones the other 8, while the first
    // line, at width 1, has gone through its pattern twice.
    EXPECT_EQ(b.runs, (R{{0, 8}}));
}

TEST(ArcTest, EndPointsOfAngles)
{
    // The centre is 100,100 and y grows downwards, so 90 degrees points to negative y. The points
    // lie 200 from the centre along an axis, outside the ellipse, and only give directions. For
    // -30 degrees, 200 * tan 30 is about 115, hence y = 215. A negative sweep swaps the ends, so
    // the first point is always where the counterclockwise arc begins.
    struct Case {
        double start, sweep;
        int32_t x1, y1, x2, y2;
    } cases[] = {
        {0, 90, 300, 100, 100, -100},    // the upper-right quarter
        {90, -90, 300, 100, 100, -100},  // the same quarter
        {90, 180, 100, -100, 100, 300},
        {180, 90, -100, 100, 100, 300},
        {45, 45, 300, -100, 100, -100},  // tan 45 = 1
        {-90, 90, 100, 300, 300, 100},
        {450, 0, 100, -100, 100, -100},  // brought into 0-360
        {0, -30.5, 300, 215, 300, 100}, // whole degrees of a negative sweep: start -30
    };
    PgeoRect r{0, 0, 200, 200};
    ASSERT_TRUE(PGEOarcRect(&r));
    for (const Case &c : cases) {
        int32_t x1, y1, x2, y2;
        PGEOarcPoints(&r, c.start, c.sweep, &x1, &y1, &x2, &y2);
        EXPECT_EQ(x1, c.x1) << c.start << " " << c.sweep;
        EXPECT_EQ(y1, c.y1) << c.start << " " << c.sweep;
        EXPECT_EQ(x2, c.x2) << c.start << " " << c.sweep;
        EXPECT_EQ(y2, c.y2) << c.start << " " << c.sweep;
    }
}

TEST(ArcTest, RectanglesThatDrawNothing)
{
    // A side of 1 is refused and a side of 2 is drawn; at the top, 32766 passes and 32767 does
    // not. In the last row the width exceeds the int32_t range, so a plain 32-bit subtraction
    // would overflow.
    struct Case {
        PgeoRect r;
        bool drawn;
    } cases[] = {
        {{0, 0, 1, 50}, false}, {{0, 0, 50, 1}, false}, {{10, 10, 12, 12}, true},
        {{50, 50, 0, 0}, true}, // normalised
        {{0, 0, 32766, 32766}, true}, {{0, 0, 32767, 100}, false}, {{0, 0, 100, 32767}, false},
        {{INT32_MIN, 0, INT32_MAX, 10}, false},
    };
    for (const Case &c : cases) {
        // Works on a copy because the call may reorder the edges; the failure message then still
        // shows the original input. The ordering is checked for refused rectangles too.
        PgeoRect r = c.r;
        EXPECT_EQ(PGEOarcRect(&r), c.drawn) << c.r.left << "," << c.r.top << "," << c.r.right << "," << c.r.bottom;
        EXPECT_LE(r.left, r.right);
        EXPECT_LE(r.top, r.bottom);
    }
}

TEST(FillTest, StylesBecomeBrushes)
{
    // Styles 0 and 1 share the horizontal hatch. Style 7 is solid and has no hatch, and values
    // outside 0 to 7 are refused.
    struct Case {
        int style;
        bool taken;
        int brush, hatch;
    } cases[] = {
        {0, true, PGEO_BS_HATCHED, PGEO_HS_HORIZONTAL}, {1, true, PGEO_BS_HATCHED, PGEO_HS_HORIZONTAL},
        {2, true, PGEO_BS_HATCHED, PGEO_HS_VERTICAL},   {3, true, PGEO_BS_HATCHED, PGEO_HS_BDIAGONAL},
        {4, true, PGEO_BS_HATCHED, PGEO_HS_FDIAGONAL},  {5, true, PGEO_BS_HATCHED, PGEO_HS_CROSS},
        {6, true, PGEO_BS_HATCHED, PGEO_HS_DIAGCROSS},  {7, true, PGEO_BS_SOLID, -1},
        {8, false, -1, -1}, {9, false, -1, -1}, {-1, false, -1, -1},
    };
    for (const Case &c : cases) {
        // Starting at -1 lets the table express an output that is not expected to receive a value.
        int brush = -1, hatch = -1;
        EXPECT_EQ(PGEOfillStyle(c.style, &brush, &hatch), c.taken) << c.style;
        EXPECT_EQ(brush, c.brush) << c.style;
        EXPECT_EQ(hatch, c.hatch) << c.style;
    }
}

TEST(CopyTest, VirtualSizeSourceRectangle)
{
    // Position and size are scaled by real size over virtual size: left is 100 * 500 / 1000 = 50
    // and height is 200 * 250 / 1000 = 50.
    PgeoRect r = PGEOvirtualSource(500, 250, 1000, 1000, 100, 100, 200, 200);
    EXPECT_EQ(r.left, 50);
    EXPECT_EQ(r.top, 25);
    EXPECT_EQ(r.right, 100); // width
    EXPECT_EQ(r.bottom, 50); // height
    // Products past 2^31 do not wrap.
    r = PGEOvirtualSource(70000, 60000, 70000, 30000, 40000, 30000, 40000, 20000);
    // 40000 * 70000 is 2.8 billion, above the signed 32-bit limit, before the division by 70000
    // brings it back to 40000.
    EXPECT_EQ(r.left, 40000);
    EXPECT_EQ(r.top, 60000);
    EXPECT_EQ(r.right, 40000);
    EXPECT_EQ(r.bottom, 40000);
}

TEST(CopyTest, PaletteFromColourTable)
{
    // The table stores blue, green, red and a reserved byte, so 10, 20, 30 must come out as red
    // 30, green 20, blue 10.
    ImgRgbQuad table[256] = {};
    table[0] = {10, 20, 30, 99};
    table[255] = {1, 2, 3, 4};
    PgeoPaletteEntry entries[256];
    // No count is passed, so both arrays need the full 256 entries; checking the first and the
    // last covers both ends.
    PGEOpaletteEntries(table, entries);
    EXPECT_EQ(entries[0].red, 30);
    EXPECT_EQ(entries[0].green, 20);
    EXPECT_EQ(entries[0].blue, 10);
    // The reserved byte, 99 here, must not leak into the palette flags.
    EXPECT_EQ(entries[0].flags, 0);
    EXPECT_EQ(entries[255].red, 3);
    EXPECT_EQ(entries[255].blue, 1);
}

TEST(FaceTest, SizesAndPicturePlaces)
{
    // With an empty rectangle the face grows around the picture: 16 + 3 = 19 wide, or 16 + 5 = 21
    // when framed. Otherwise the rectangle sets the size, and centring gives x = (40 - 16) / 2 =
    // 12 and y = (30 - 10) / 2 = 10, to which the pressed case adds 2 each.
    struct Case {
        int32_t bw, bh, l, t, r, b;
        int flags;
        int32_t w, h, x, y;
    } cases[] = {
        {16, 10, 0, 0, 0, 0, 0, 19, 13, 2, 2},
        {16, 10, 0, 0, 0, 0, 4, 21, 15, 3, 3},          // framed: inset 3
        {16, 10, 0, 0, 40, 30, 8, 40, 30, 2, 10},        // centred vertically
        {16, 10, 0, 0, 40, 30, 0x10, 40, 30, 12, 2},     // centred horizontally
        {16, 10, 0, 0, 40, 30, 0x18 | 1, 40, 30, 14, 12}, // pressed: two pixels on
        {16, 10, 0, 0, 40, 30, 2, 40, 30, 3, 3},          // deep alone: one pixel
        {-1, -1, 5, 5, 25, 17, 0, 20, 12, 2, 2},          // no picture: the rectangle's size
    };
    for (const Case &c : cases) {
        PgeoFace f = PGEObuttonFace(c.bw, c.bh, c.l, c.t, c.r, c.b, c.flags);
        EXPECT_EQ(f.width, c.w) << c.flags;
        EXPECT_EQ(f.height, c.h) << c.flags;
        EXPECT_EQ(f.x, c.x) << c.flags;
        EXPECT_EQ(f.y, c.y) << c.flags;
    }
}

} // namespace
