// CGM view over the real CGM viewer kit: fitting the picture box, the display
// driver's attributes and primitives, text, navigation, overflow guarding,
// child displays and the kit's memory error, on small clear-text metafiles
// and on the plotutils metafiles of the kit's tests.
#include "graphics/cgmvw.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <array>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "core/err.h"
#include "core/os.h"
#include "graphics/cgmdrv.h"
#include "tests/graphics/cgmtest.h"
#include "tests/support/testenv.h"

namespace {

// Drives the view with a recording surface and a fake window, so drawing is checked as a list of
// calls with coordinates instead of pixels. Tests write small clear-text metafiles, show them
// through shown() and read what the surface recorded; one test compares the device points with an
// SVG rendering of the same drawing. Error reports and view notices arrive through plain callbacks
// in two lists that SetUp empties. One surface serves a whole test, so its operations must be
// cleared before a second picture is counted.
struct Report {
    int number;
    std::string text;
};
std::vector<Report> reports;
// A null text is stored as an empty one, since a std::string must not be built from a null
// pointer.
void record(intptr_t, const char *, const char *text, int number) { reports.push_back({number, text ? text : ""}); }

struct Notice {
    int32_t code, a, b, c, d;
};
std::vector<Notice> notices;
void onNotify(CgmView *, int32_t code, int32_t a, int32_t b, int32_t c, int32_t d)
{
    notices.push_back({code, a, b, c, d});
}

std::string peer(const std::string &name) { return TESTjoin(CGM_PEER_DIR, name); }

class CgmViewTest : public ::testing::Test {
protected:
    std::string dir;
    FakeCgmWindow window;
    RecordingSurface surface;
    void SetUp() override
    {
        dir = TESTscratchDir("cgmvw");
        // Reports take their wording from this file; the memory error test looks for the
        // metafile's path in the reported text.
        ERRsetErrorsFile(TESTsourcePath("sample/data/config/C/ERRORS.TXT").c_str());
        ERRsetCallback(nullptr, record, 0);
        ERRsetLog(nullptr, nullptr);
        reports.clear();
        notices.clear();
    }
    void TearDown() override
    {
        // Takes back what SetUp installed, so that errors raised after the test no longer land in
        // this file's list.
        ERRsetCallback(nullptr, nullptr, 0);
        ERRsetErrorsFile(nullptr);
    }
    // A one-picture clear-text metafile of the given body.
    std::string metafile(const std::string &body, const std::string &extent = "(0,0) (200,100)",
                         const std::string &descriptor = "")
    {
        // The counter is static and runs on through the tests, so every call writes a file of its
        // own: m1.cgm, m2.cgm and so on.
        static int n = 0;
        std::string path = TESTjoin(dir, "m" + std::to_string(++n) + ".cgm");
        // The descriptor stands before BEGPIC, where a FONTLIST belongs, and the body after
        // BEGPICBODY.
        std::string text = "BEGMF 't'; MFVERSION 1; VDCTYPE real; " + descriptor + "\nBEGPIC 'p'; VDCEXT " + extent +
                           "; BEGPICBODY;\n" + body + "\nENDPIC; ENDMF;\n";
        EXPECT_TRUE(TESTwriteFile(path, text));
        return path;
    }
    // A window view on the file, painted once at 400 x 400.
    std::unique_ptr<CgmView> shown(const std::string &path, RecordingSurface *s = nullptr)
    {
        // The view gets the addresses of the window and the surface, so both must outlive it. The
        // fixture's members do, as they go after the test body has ended.
        std::unique_ptr<CgmView> v(new CgmView(&window, s ? s : &surface, onNotify, 0, 0));
        EXPECT_EQ(v->load(path.c_str(), 0, 0), 0);
        v->setStoredSize(window.w, window.h);
        v->onSize(window.w, window.h);
        v->paint(0, 0, window.w, window.h);
        // Drops the notices of loading and of the first paint, so a test counts those its own
        // steps cause. The recorded operations are kept.
        notices.clear();
        return v;
    }
    // The recorded drawing calls after the picture body's background fill.
    std::vector<const CgmOp *> drawn(const char *name) { return surface.named(name); }
};

TEST_F(CgmViewTest, LoadFitsThePictureBoxIntoTheDefaultSquare)
{
    // The longer side becomes 350 and the other follows the proportion: 200 x 100 gives 350 x 175.
    // An extent of zero width has no proportion and takes the whole square.
    struct {
        const char *extent;
        int32_t width, height;
    } cases[] = {{"(0,0) (200,100)", 350, 175}, {"(0,0) (100,200)", 175, 350}, {"(0,0) (0,100)", 350, 350}};
    for (const auto &c : cases) {
        // A view without window and surface will do, because loading alone sets the size limits.
        CgmView v;
        ASSERT_EQ(v.load(metafile("LINE (0,0) (0,100);", c.extent).c_str(), 0, 0), 0) << c.extent;
        int32_t minW, minH, maxW, maxH;
        v.getSizeLimits(&minW, &minH, &maxW, &maxH);
        EXPECT_EQ(minW, 0);
        EXPECT_EQ(maxW, c.width) << c.extent;
        EXPECT_EQ(maxH, c.height) << c.extent;
    }
    CgmView v;
    // An extent of zero height is refused, while the one of zero width above was accepted.
    EXPECT_EQ(v.load(metafile("", "(0,0) (100,0)").c_str(), 0, 0), CGMVIEW_NOT_CGM);
    EXPECT_EQ(v.load(TESTjoin(dir, "none.cgm").c_str(), 0, 0), CGMVIEW_NO_FILE);
    // A directory is reported like a missing file, not like a file with the wrong contents.
    EXPECT_EQ(v.load(dir.c_str(), 0, 0), CGMVIEW_NO_FILE);
    std::string junk = TESTjoin(dir, "junk.cgm");
    TESTwriteFile(junk, "not a metafile at all");
    EXPECT_EQ(v.load(junk.c_str(), 0, 0), CGMVIEW_NOT_CGM);
}

TEST_F(CgmViewTest, ZeroWidthExtentDrawsNothing)
{
    auto v = shown(metafile("LINE (0,0) (0,100); POLYGON (0,0) (0,50) (0,100); TEXT (0,50) final 'x';",
                            "(0,0) (0,100)"));
    EXPECT_TRUE(drawn("polyline").empty());
    EXPECT_TRUE(drawn("fillpolygon").empty());
    EXPECT_TRUE(drawn("polygon").empty());
    int32_t maxW;
    // Null is allowed for limits that are not wanted. The same extent gave 350 after loading
    // alone; after the first paint -1 is expected.
    v->getSizeLimits(nullptr, nullptr, &maxW, nullptr);
    EXPECT_EQ(maxW, -1); // drawn once
}

TEST_F(CgmViewTest, LineTypesAndWidths)
{
    // Line types 1 to 5 become styles 0 to 4. The values 0 and 9 lie outside that range and fall
    // back to style 0.
    struct {
        int type, style;
    } cases[] = {{1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 4}, {0, 0}, {9, 0}};
    for (const auto &c : cases) {
        // All cases draw on the same surface, so the count of one line would fail without this
        // from the second case on.
        surface.ops.clear();
        auto v = shown(metafile("LINETYPE " + std::to_string(c.type) + "; LINEWIDTH 0.3; LINE (0,0) (200,100);"));
        auto lines = drawn("polyline");
        ASSERT_EQ(lines.size(), 1u) << c.type;
        EXPECT_EQ(lines[0]->style, c.style) << c.type;
        EXPECT_EQ(lines[0]->width, 1) << "sub-pixel width";
    }
    surface.ops.clear();
    auto v = shown(metafile("MARKERTYPE 1; MARKERSIZE 0.2; MARKER (100,50);"));
    auto dots = drawn("fillellipse");
    ASSERT_EQ(dots.size(), 1u);
    // An ellipse is recorded as left, top, right, bottom, so this difference is its width.
    EXPECT_EQ(dots[0]->v[2] - dots[0]->v[0], 2) << "a 1-pixel marker";
}

TEST_F(CgmViewTest, InteriorStylesAndEdges)
{
    // pattern: solid fill; empty: no fill, visible edges; hollow: outline in
    // the fill colour with the edge width.
    const char *poly = "POLYGON (10,10) (100,10) (100,90);";
    surface.ops.clear();
    // The returned view is destroyed at once; what it drew stays recorded on the fixture's
    // surface.
    shown(metafile(std::string("INTSTYLE pat; FILLCOLR 2; ") + poly));
    ASSERT_EQ(drawn("fillpolygon").size(), 1u);
    EXPECT_EQ(drawn("fillpolygon")[0]->fill, CGM_FILL_SOLID);
    // No colour table is given, so the default colours are expected: index 2 is red, 3 green and 4
    // blue.
    EXPECT_EQ(drawn("fillpolygon")[0]->colour, PcolorRGB(255, 0, 0));
    EXPECT_TRUE(drawn("polygon").empty());

    surface.ops.clear();
    shown(metafile(std::string("INTSTYLE empty; EDGEVIS on; EDGECOLR 4; ") + poly));
    EXPECT_TRUE(drawn("fillpolygon").empty());
    ASSERT_EQ(drawn("polygon").size(), 1u);
    EXPECT_EQ(drawn("polygon")[0]->colour, PcolorRGB(0, 0, 255));

    surface.ops.clear();
    shown(metafile(std::string("INTSTYLE hollow; FILLCOLR 3; EDGEWIDTH 4; ") + poly));
    EXPECT_TRUE(drawn("fillpolygon").empty());
    ASSERT_EQ(drawn("polygon").size(), 1u);
    EXPECT_EQ(drawn("polygon")[0]->colour, PcolorRGB(0, 255, 0));
    EXPECT_EQ(drawn("polygon")[0]->width, 4);
}

TEST_F(CgmViewTest, DisjointPolylineAndPolygonSetEdges)
{
    // Points are taken in pairs, one line for each pair: five points give two lines and leave one
    // over.
    shown(metafile("DISJTLINE (0,0) (10,10) (20,20) (30,30) (40,40);"));
    EXPECT_EQ(drawn("line").size(), 2u) << "the odd last point is ignored";

    surface.ops.clear();
    // Edge flags: vis, invis, closevis; then a second polygon closed invisibly.
    shown(metafile("INTSTYLE solid; EDGEVIS off; POLYGONSET (10,10) vis (50,10) invis (50,50) closevis "
                   "(60,60) vis (90,60) vis (90,90) closeinvis;"));
    ASSERT_EQ(drawn("fillpolygon").size(), 1u);
    // Two triangles with their first points repeated make 4 + 4 = 8 points, stored as 16 numbers.
    EXPECT_EQ(drawn("fillpolygon")[0]->v.size(), 2u * 8) << "each polygon closed by its first point";
    // Of the six edges two are flagged invisible, one in each triangle. The other four are drawn
    // although EDGEVIS is off, so here the flags decide.
    EXPECT_EQ(drawn("line").size(), 4u) << "10-50, the closing edge, 60-90 and 90-90 follow the flags";
}

TEST_F(CgmViewTest, ClipRectangleMissingThePictureLeavesOnePixel)
{
    shown(metafile("CLIPRECT (500,500) (600,600); LINE (0,0) (200,100);"));
    auto clips = drawn("clip");
    bool onePixel = false;
    // In a clip entry v[2] and v[3] are the width and the height.
    for (const CgmOp *c : clips)
        if (c->v[2] == 1 && c->v[3] == 1) onePixel = true;
    EXPECT_TRUE(onePixel);

    surface.ops.clear();
    shown(metafile("LINE (0,0) (200,100); CLIP off; LINE (0,0) (200,100);"));
    // The background fill of the clip area follows the first line.
    bool sawLine = false, filledAfter = false;
    for (const CgmOp &o : surface.ops) {
        if (o.name == "polyline") sawLine = true;
        // The order counts: the white fill that opens the picture comes before the first line and
        // must not satisfy the check.
        if (sawLine && o.name == "fillrect" && o.colour == PcolorRGB(255, 255, 255)) filledAfter = true;
    }
    EXPECT_TRUE(filledAfter);
}

TEST_F(CgmViewTest, AsteriskHasFourLinesAt45Degrees)
{
    shown(metafile("MARKERTYPE 3; MARKERSIZE 20; MARKER (100,50);"));
    auto lines = drawn("line");
    ASSERT_EQ(lines.size(), 4u);
    std::set<int> angles;
    for (const CgmOp *l : lines) {
        double a = std::atan2(l->v[3] - l->v[1], l->v[2] - l->v[0]) * 180 / 3.14159265358979;
        // Adding 360 makes the angle positive, and the remainder by 180 drops the direction of
        // drawing: -45 becomes 315 and then 135, the same as for the line drawn the other way
        // round.
        angles.insert(((int)std::lround(a) + 360) % 180);
    }
    EXPECT_EQ(angles, (std::set<int>{0, 45, 90, 135}));
}

TEST_F(CgmViewTest, CellArrayRowsAndThinCells)
{
    // 2 x 2 cells over the picture: four filled parallelograms.
    shown(metafile("CELLARRAY (0,100) (200,0) (200,100) 2 2 8 1 2 3 4;"));
    EXPECT_EQ(drawn("fillpolygon").size(), 4u);
    // 400 columns on a 350-pixel box: every cell is under a pixel wide, a line.
    surface.ops.clear();
    std::string cells;
    for (int i = 0; i < 400; i++) cells += " 1";
    shown(metafile("CELLARRAY (0,100) (200,0) (200,100) 400 1 8" + cells + ";"));
    EXPECT_EQ(drawn("line").size(), 400u);
    // Zoomed onto the top, the rows below the display are skipped.
    surface.ops.clear();
    auto v = shown(metafile("CELLARRAY (0,100) (200,0) (200,100) 1 10 8 1 2 3 4 5 6 7 1 2 3;"));
    // One column of ten rows, all visible before the zoom; this is the count the zoomed picture is
    // compared with.
    size_t all = drawn("fillpolygon").size();
    EXPECT_EQ(all, 10u);
    v->zoomToRegion(0, 0, 40, 40);
    surface.ops.clear();
    v->paint(0, 0, 400, 400);
    // Fewer than before but not none: leaving out hidden rows must not lose those still on the
    // display.
    EXPECT_LT(drawn("fillpolygon").size(), all);
    EXPECT_GT(drawn("fillpolygon").size(), 0u);
}

// ---- Geometry against plotutils' SVG of the same drawing ------------------------------

// The drawing of plotutils' SVG as segments in viewBox units (0..1): its
// polylines, polygons, lines, paths of M and L and its ellipses, through the
// content group's transform. Text strokes (round caps) extend textBox.
struct SvgDrawing {
    std::vector<std::array<double, 4>> segments;
    // Starts inverted, so that the first text point sets all four sides. Without text it stays
    // inverted and leaves out no point.
    double textBox[4] = {1e9, 1e9, -1e9, -1e9};
};

// Reads the SVG line by line, so each element has to begin a line, and polylines, polygons and
// paths need their points in the first quoted attribute. Curves and ellipses become short straight
// pieces; lines starting with other elements add nothing.
SvgDrawing svgDrawing(const std::string &svg)
{
    SvgDrawing out;
    std::smatch m;
    double tx = 0, ty = 0, sc = 1;
    if (std::regex_search(svg, m, std::regex("translate\\(([-0-9.e]+),([-0-9.e]+)\\) scale\\(1,-1\\) scale\\(([-0-9.e]+)\\)")))
        tx = std::stod(m[1]), ty = std::stod(m[2]), sc = std::stod(m[3]);
    // The group turns y over, hence the minus: with ty = 1 and sc = 0.5, a y of 0.5 maps to 1 -
    // 0.25 = 0.75.
    auto map = [&](double x, double y) { return std::pair<double, double>{tx + sc * x, ty - sc * y}; };
    std::istringstream lines(svg);
    std::string line;
    std::regex num("[-0-9.e]+");
    while (std::getline(lines, line)) {
        std::vector<std::pair<double, double>> pts;
        bool closed = false;
        if (line.rfind("<polyline", 0) == 0 || line.rfind("<polygon", 0) == 0 || line.rfind("<path", 0) == 0) {
            size_t a = line.find('"') + 1, b = line.find('"', a);
            std::string list = line.substr(a, b - a);
            if (list.find('A') != std::string::npos) continue; // arcs are drawn as arcs
            // Commands M and L give points; Q (control, end) is sampled.
            std::regex token("[MLQ]|[-0-9.e]+");
            std::vector<std::string> t;
            for (auto it = std::sregex_iterator(list.begin(), list.end(), token); it != std::sregex_iterator(); ++it)
                t.push_back((*it)[0]);
            // The points of a polyline or polygon come without letters and are read as if an L
            // stood before them.
            char command = 'L';
            double lx = 0, ly = 0;
            for (size_t i = 0; i < t.size();) {
                if (std::isalpha((unsigned char)t[i][0])) {
                    command = t[i++][0];
                    continue;
                }
                if (command == 'Q' && i + 3 < t.size()) {
                    double cx = std::stod(t[i]), cy = std::stod(t[i + 1]), ex = std::stod(t[i + 2]), ey = std::stod(t[i + 3]);
                    for (int k = 1; k <= 200; k++) {
                        // Weights of a quadratic Bezier curve from the last point (lx, ly); they
                        // add up to 1, for u = 0.5 as 0.25, 0.5 and 0.25. Starting at k = 1 avoids
                        // repeating the last point, which an earlier step has already added.
                        double u = k / 200.0, a = (1 - u) * (1 - u), b = 2 * u * (1 - u), c = u * u;
                        pts.push_back(map(a * lx + b * cx + c * ex, a * ly + b * cy + c * ey));
                    }
                    lx = ex, ly = ey, i += 4;
                } else if (i + 1 < t.size()) {
                    lx = std::stod(t[i]), ly = std::stod(t[i + 1]);
                    pts.push_back(map(lx, ly));
                    i += 2;
                } else {
                    // A single number left over makes no point; without leaving here, i would stay
                    // where it is and the loop would not end.
                    break;
                }
            }
            closed = line.rfind("<polygon", 0) == 0;
        } else if (line.rfind("<line", 0) == 0) {
            std::vector<double> v;
            for (const char *k : {"x1", "y1", "x2", "y2"}) {
                // Relies on all four attributes being present, since std::stod throws when it gets
                // the empty text of a failed match.
                std::regex_search(line, m, std::regex(std::string(" ") + k + "=\"([-0-9.e]+)\""));
                v.push_back(std::stod(m[1]));
            }
            pts = {map(v[0], v[1]), map(v[2], v[3])};
        } else if (line.rfind("<ellipse", 0) == 0) {
            double cx = 0, cy = 0, rx = 0, ry = 0;
            if (std::regex_search(line, m, std::regex("translate\\(([-0-9.e]+),([-0-9.e]+)\\)")))
                cx = std::stod(m[1]), cy = std::stod(m[2]);
            std::regex_search(line, m, std::regex("rx=\"([-0-9.e]+)\" ry=\"([-0-9.e]+)\""));
            rx = std::stod(m[1]), ry = std::stod(m[2]);
            // Steps of half a degree. The last point, at 720 steps, falls on the first again, so
            // the outline needs no extra closing.
            for (int i = 0; i <= 720; i++)
                pts.push_back(map(cx + rx * std::cos(i * 3.14159265358979 / 360), cy + ry * std::sin(i * 3.14159265358979 / 360)));
        }
        // A polygon's list does not repeat its first point, so the closing side would be missing
        // without this.
        if (closed && !pts.empty()) pts.push_back(pts[0]);
        bool text = line.find("stroke-linecap=\"round\"") != std::string::npos ||
                    line.find("stroke-linejoin=\"round\"") != std::string::npos;
        // Written as i + 1 < size so that an empty list makes no pass; size - 1 would wrap round
        // to a huge number.
        for (size_t i = 0; i + 1 < pts.size(); i++)
            out.segments.push_back({pts[i].first, pts[i].second, pts[i + 1].first, pts[i + 1].second});
        if (text)
            for (auto &p : pts) {
                out.textBox[0] = std::min(out.textBox[0], p.first), out.textBox[1] = std::min(out.textBox[1], p.second);
                out.textBox[2] = std::max(out.textBox[2], p.first), out.textBox[3] = std::max(out.textBox[3], p.second);
            }
    }
    return out;
}

// Projects the point onto the line and keeps t between 0 and 1, so that points beyond an end are
// measured to that end. For the segment (0,0) to (10,0) and the point (13,4), t = 1.3 becomes 1
// and the distance is 5.
double segmentDistance(double px, double py, const std::array<double, 4> &s)
{
    double dx = s[2] - s[0], dy = s[3] - s[1], len = dx * dx + dy * dy;
    // A segment of zero length would divide by zero; t = 0 measures to its start instead.
    double t = len > 0 ? std::max(0.0, std::min(1.0, ((px - s[0]) * dx + (py - s[1]) * dy) / len)) : 0;
    return std::hypot(px - (s[0] + t * dx), py - (s[1] + t * dy));
}

TEST_F(CgmViewTest, PolylinePointsMatchPlotutilsSvg)
{
    std::string svg = TESTreadFile(peer("shapes.svg"));
    ASSERT_FALSE(svg.empty()) << "plotutils peer files are missing (" << CGM_PEER_DIR << ")";
    SvgDrawing expected = svgDrawing(svg);
    ASSERT_GT(expected.segments.size(), 10u);
    // Must be set before shown(), which takes the size of the view and of the paint from the
    // window.
    window.w = window.h = 500;
    auto v = shown(peer("shapes.bin.cgm"));
    // Both pictures are square and fill the square window.
    const double size = 500;
    // The stroke fonts differ: leave out what lies around the text.
    double grow = (expected.textBox[3] - expected.textBox[1]) * 1.5;
    size_t matched = 0, total = 0;
    std::string misses;
    for (const char *name : {"polyline", "polygon", "fillpolygon"}) {
        for (const CgmOp *o : drawn(name)) {
            for (size_t i = 0; i + 1 < o->v.size(); i += 2) {
                // Division by the window size brings device pixels into the 0..1 units of the text
                // box: pixel 250 becomes 0.5.
                double x = o->v[i] / size, y = o->v[i + 1] / size;
                if (x >= expected.textBox[0] - grow && x <= expected.textBox[2] + grow &&
                    y >= expected.textBox[1] - grow && y <= expected.textBox[3] + grow)
                    continue;
                total++;
                double best = 1e9;
                // Points are compared with segments and not with points, so the two drawings may
                // divide a curve at different places and still agree.
                for (auto &s : expected.segments) best = std::min(best, segmentDistance(o->v[i], o->v[i + 1], {s[0] * size, s[1] * size, s[2] * size, s[3] * size}));
                if (best <= 1.5) // 1 pixel, and the truncation of device coordinates
                    matched++;
                else if (misses.size() < 300)
                    misses += " (" + std::to_string(o->v[i]) + "," + std::to_string(o->v[i + 1]) + ")";
            }
        }
    }
    // Without this check a picture that drew nothing would pass, as 0 of 0 points match.
    ASSERT_GT(total, 100u);
    EXPECT_EQ(matched, total) << "of " << total << " device points; off:" << misses;
}

// ---- Text -------------------------------------------------------------------------------

TEST_F(CgmViewTest, DeviceOrStrokeText)
{
    const std::string fonts = "FONTLIST 'Helvetica', 'Times-Roman';";
    // Device text needs a font list and upright text that runs to the right. No list, a path to
    // the left or upwards, or a turned baseline each lead to stroke text, which shows as
    // polylines.
    struct {
        std::string descriptor, body;
        bool device;
    } cases[] = {
        {fonts, "CHARHEIGHT 10; TEXT (10,50) final 'Ab';", true},
        {"", "CHARHEIGHT 10; TEXT (10,50) final 'Ab';", false},
        {fonts, "CHARHEIGHT 10; TEXTPATH left; TEXT (10,50) final 'Ab';", false},
        {fonts, "CHARHEIGHT 10; TEXTPATH up; TEXT (10,50) final 'Ab';", false},
        {fonts, "CHARHEIGHT 10; CHARORI (-1,1) (1,1); TEXT (10,50) final 'Ab';", false},
    };
    for (const auto &c : cases) {
        surface.ops.clear();
        shown(metafile(c.body, "(0,0) (200,100)", c.descriptor));
        EXPECT_EQ(!drawn("text").empty(), c.device) << c.body;
        EXPECT_EQ(!drawn("polyline").empty(), !c.device) << c.body;
        if (c.device) {
            // No font is chosen in the metafile, so the first name of the list is used, and it
            // arrives in lower case.
            EXPECT_EQ(drawn("text")[0]->font, "helvetica");
            EXPECT_EQ(drawn("text")[0]->fontHeight, 20) << "10 VDC units at 2 pixels each, in pixels";
        }
    }
    // The INI key "font" turns device fonts off.
    std::string ini = TESTjoin(dir, "sorvanix.ini");
    TESTwriteFile(ini, "[cgm]\nfont=stroke\n");
    ASSERT_TRUE(OSsetIniFile(ini.c_str()));
    surface.ops.clear();
    shown(metafile("CHARHEIGHT 10; TEXT (10,50) final 'Ab';", "(0,0) (200,100)", fonts));
    EXPECT_TRUE(drawn("text").empty());
    EXPECT_FALSE(drawn("polyline").empty());
    // Rewriting the file under the same path is enough: the next picture has to take its
    // background from the new contents.
    TESTwriteFile(ini, "[cgm]\nbkgd=#0000ff\n");
    surface.ops.clear();
    shown(metafile("LINE (0,0) (1,1);"));
    ASSERT_FALSE(drawn("fillrect").empty());
    EXPECT_EQ(drawn("fillrect")[0]->colour, PcolorRGB(0, 0, 255));
    // Leaves a section without keys, so the blue background does not carry over into later tests.
    TESTwriteFile(ini, "[cgm]\n");
}

TEST_F(CgmViewTest, DeviceTextAlignment)
{
    const std::string fonts = "FONTLIST 'Helvetica';";
    // Height 10 VDC = 20 pixels: fake width 10 per character, ascent 16, descent 4.
    struct {
        const char *align;
        // Offsets against the first case. Both pieces count as one text of five characters, 50
        // pixels wide: centred it moves left by 25, right-aligned by 50. Top moves it down by
        // ascent and descent, 16 + 4 = 20, and bottom moves it up by the descent of 4.
        int32_t dx, dy;
    } cases[] = {{"normhoriz normvert", 0, 0}, {"ctr normvert", -(5 * 10) / 2, 0}, {"right normvert", -50, 0},
                 {"normhoriz top", 0, 20}, {"normhoriz bottom", 0, -4}};
    int32_t x0 = 0, y0 = 0;
    for (const auto &c : cases) {
        surface.ops.clear();
        shown(metafile(std::string("CHARHEIGHT 10; TEXTALIGN ") + c.align +
                           " 0 0; TEXT (100,50) notfinal 'Ab'; APNDTEXT final 'cde';",
                       "(0,0) (200,100)", fonts));
        auto t = drawn("text");
        // Text is drawn one character at a time, so the two pieces give five entries, and t[2] is
        // the 'c' that opens the second piece.
        ASSERT_EQ(t.size(), 5u) << c.align;
        // The case without offsets supplies the origin for the others and so has to stay first in
        // the table.
        if (c.dx == 0 && c.dy == 0) x0 = t[0]->v[0], y0 = t[0]->v[1];
        EXPECT_EQ(t[0]->v[0] - x0, c.dx) << c.align;
        EXPECT_EQ(t[0]->v[1] - y0, c.dy) << c.align;
        EXPECT_EQ(t[2]->v[0], t[0]->v[0] + 20) << "the appended piece continues where the first ended";
    }
}

TEST_F(CgmViewTest, StrokeTextPitchAndShear)
{
    // "ll": two identical glyphs; the second starts 0.85 x height further.
    shown(metafile("CHARHEIGHT 20; TEXT (20,50) final 'll';"));
    auto strokes = drawn("polyline");
    ASSERT_EQ(strokes.size(), 2u);
    // The glyphs are alike, so the distance between their first points is the pitch: 0.85 x 20
    // units x 2 pixels = 34.
    int32_t pitch = strokes[1]->v[0] - strokes[0]->v[0];
    EXPECT_NEAR(pitch, 0.85 * 20 * 2, 1.0);
    // A skewed up vector shears the glyph: its top leans right.
    surface.ops.clear();
    shown(metafile("CHARHEIGHT 20; CHARORI (1,1) (1,0); TEXT (20,50) final 'l';"));
    strokes = drawn("polyline");
    ASSERT_EQ(strokes.size(), 1u);
    const auto &p = strokes[0]->v;
    // Device y grows downwards, so the end with the smaller y is the top of the stroke.
    int32_t topX = p[1] < p[3] ? p[0] : p[2], bottomX = p[1] < p[3] ? p[2] : p[0];
    EXPECT_GT(topX - bottomX, 20);
}

TEST_F(CgmViewTest, UnfinishedTextIsFreedAtTheEndOfTheParse)
{
    // No final piece follows, so the text must not be drawn, and nothing of it may stay in
    // textRuns for a later parse.
    auto v = shown(metafile("CHARHEIGHT 10; TEXT (10,50) notfinal 'never ends';"));
    EXPECT_TRUE(v->display->textRuns.empty());
    EXPECT_TRUE(drawn("polyline").empty());
}

// ---- Navigation ---------------------------------------------------------------------------

TEST_F(CgmViewTest, ScrollingBandsPagesAndLines)
{
    auto v = shown(metafile("LINE (0,0) (200,100);", "(0,0) (100,100)"));
    v->zoomBy(2.0);
    double from, to;
    // Axis 1 is the horizontal one and 0 the vertical one. Bands are shares of the picture between
    // 0 and 1, so a zoom of 2 shows 0.5 of it.
    v->visibleBand(1, &from, &to);
    EXPECT_NEAR(to - from, 0.5, 0.01);
    auto bar = window.last(GVIEW_HORIZONTAL);
    // The bar counts in thousandths of the picture, so the visible half is a page of 500.
    EXPECT_EQ(bar.extent, 1000);
    EXPECT_NEAR(bar.page, 500, 2);
    // A line back from 0 stays at 0.
    v->onScroll(GVIEW_HORIZONTAL, CGMVIEW_SCROLL_THUMB, 0);
    v->onScroll(GVIEW_HORIZONTAL, CGMVIEW_SCROLL_LINE_BACK, 0);
    v->visibleBand(1, &from, &to);
    EXPECT_NEAR(from, 0.0, 1e-6);
    // A line is 0.02 of the picture, whatever position is passed along with it.
    v->onScroll(GVIEW_HORIZONTAL, CGMVIEW_SCROLL_LINE_FORWARD, 0);
    v->visibleBand(1, &from, &to);
    EXPECT_NEAR(from, 0.02, 1e-6);
    // Half a band per page.
    v->onScroll(GVIEW_HORIZONTAL, CGMVIEW_SCROLL_PAGE_FORWARD, 0);
    v->visibleBand(1, &from, &to);
    // Half of the visible 0.5 is 0.25, and 0.02 + 0.25 = 0.27.
    EXPECT_NEAR(from, 0.27, 1e-6);
    // Past the end: flush with the far edge.
    v->onScroll(GVIEW_HORIZONTAL, CGMVIEW_SCROLL_LINE_FORWARD, 990);
    // A band of 0.5 can start no further than 0.5. It is pushed back to end at 1 and keeps its
    // width instead of being cut.
    v->visibleBand(1, &from, &to);
    EXPECT_NEAR(to, 1.0, 1e-6);
    EXPECT_NEAR(to - from, 0.5, 0.01);
    // Vertical pages stay within the picture.
    v->onScroll(GVIEW_VERTICAL, CGMVIEW_SCROLL_PAGE_FORWARD, 0);
    v->onScroll(GVIEW_VERTICAL, CGMVIEW_SCROLL_PAGE_FORWARD, 0);
    v->visibleBand(0, &from, &to);
    EXPECT_GE(from, -1e-6);
    EXPECT_LE(to, 1 + 1e-6);
    EXPECT_GT(surface.invalidations, 0);
}

TEST_F(CgmViewTest, ZoomLimitsAndReset)
{
    auto v = shown(metafile("LINE (0,0) (100,100);", "(0,0) (100,100)"));
    while (v->magnification() <= CGMVIEW_MAX_MAG) v->zoomBy(2.0);
    // The limit is checked before a step, so one step may pass it: doubling from 1 gives 2, 4, 8,
    // 16, 32. From there the next step must change nothing.
    double above = v->magnification();
    v->zoomBy(2.0);
    EXPECT_EQ(v->magnification(), above) << "refused above 30";
    v->unzoomAll();
    EXPECT_NEAR(v->magnification(), 1.0, 0.01);
    EXPECT_EQ(v->display->kitView->zoomDepth, 0);
    v->zoomBy(1.5);
    EXPECT_NEAR(v->magnification(), 1.5, 0.02);
    v->zoomBy(0.5);
    // 1.5 x 0.5 = 0.75 is smaller than the unzoomed picture, a size that undoing zoom steps alone
    // cannot reach.
    EXPECT_NEAR(v->magnification(), 0.75, 0.02) << "reset, then 0.75";
    notices.clear();
    v->afterChange();
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[0].code, CGMVIEW_NOTIFY_PICTURE);
    EXPECT_EQ(notices[0].a, 1);
    EXPECT_EQ(notices[0].b, 1);
    EXPECT_EQ(notices[1].code, CGMVIEW_NOTIFY_ZOOM);
    // Magnifications are sent in percent: 75 stands for 0.75 and 3000 for a limit of 30.
    EXPECT_NEAR(notices[1].a, 75, 2);
    EXPECT_EQ(notices[1].b, 3000);
    EXPECT_EQ(notices[1].c, 100);
}

TEST_F(CgmViewTest, PictureStepsOnTwoPictures)
{
    ASSERT_EQ(OSfileType(peer("two.bin.cgm").c_str()), 1) << "plotutils peer files are missing";
    auto v = shown(peer("two.bin.cgm"));
    EXPECT_EQ(v->pictureCount(), 2);
    EXPECT_EQ(v->currentPicture(), 1);
    // Stepping back from the first picture stays there, as stepping on from the last one does
    // further down.
    v->previousPicture();
    v->firstPicture();
    EXPECT_EQ(v->currentPicture(), 1);
    v->zoomBy(2.0);
    v->nextPicture();
    EXPECT_EQ(v->currentPicture(), 2);
    EXPECT_EQ(v->display->kitView->zoomDepth, 0) << "a move undoes the zoom";
    v->nextPicture();
    EXPECT_EQ(v->currentPicture(), 2);
    v->firstPicture();
    EXPECT_EQ(v->currentPicture(), 1);
}

TEST_F(CgmViewTest, RubberBandClickAndRegion)
{
    auto v = shown(metafile("LINE (0,0) (200,100);"));
    // The last argument tells a press (1), a move (0) and a release (-1) apart.
    v->onEvent(CGMVIEW_EVENT_MOUSE, 50, 50, 0, 0, 1);
    // The band is 30 pixels high but just 3 wide, and it still counts as a click: one narrow side
    // is enough.
    v->onEvent(CGMVIEW_EVENT_MOUSE, 53, 80, 0, 0, 0);
    v->onEvent(CGMVIEW_EVENT_MOUSE, 53, 80, 0, 0, -1);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].code, CGMVIEW_NOTIFY_CLICK);
    EXPECT_EQ(notices[0].a, 50);
    EXPECT_EQ(notices[0].c, 1);
    EXPECT_TRUE(surface.focus.empty()) << "a click is erased";
    notices.clear();
    // Dragged up and to the left. The notice gives the upper left corner and positive sizes, 90 -
    // 20 = 70 and 60 - 10 = 50, while the drawn rectangle keeps the order of press and release.
    v->onEvent(CGMVIEW_EVENT_MOUSE, 90, 60, 0, 0, 1);
    v->onEvent(CGMVIEW_EVENT_MOUSE, 20, 10, 0, 0, 0);
    v->onEvent(CGMVIEW_EVENT_MOUSE, 20, 10, 0, 0, -1);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].code, CGMVIEW_NOTIFY_REGION);
    EXPECT_EQ(notices[0].a, 20);
    EXPECT_EQ(notices[0].b, 10);
    EXPECT_EQ(notices[0].c, 70);
    EXPECT_EQ(notices[0].d, 50);
    EXPECT_EQ(surface.focus, (std::set<CgmRect>{CgmRect{90, 60, 20, 10}})) << "the region stays drawn";
}

TEST_F(CgmViewTest, RegionZoomNeverHandsOverflowingCoordinates)
{
    auto v = shown(metafile("LINE (0,0) (100,100); POLYGON (10,10) (90,10) (50,90); CIRCLE (50,50) 40;",
                            "(0,0) (100,100)"));
    while (v->magnification() < 29) v->zoomBy(1.2);
    // Enlarging 5 pixels to a window of 400 multiplies the zoom by about 80: from 29 to some 2300,
    // far beyond the limit that zoomBy keeps.
    v->zoomToRegion(198, 198, 5, 5);
    EXPECT_GT(v->magnification(), 1000);
    surface.ops.clear();
    v->paint(0, 0, 400, 400);
    EXPECT_LE(surface.largestCoordinate(), (int32_t)CGMDRV_GUARD);
    // The diagonal crosses the window (the region was on it): still drawn across.
    bool across = false;
    // The guard may cut the line but must not drop it. A segment that starts left of 0 and ends
    // right of 400 shows that it still crosses the window.
    for (const CgmOp *o : drawn("polyline"))
        for (size_t i = 0; i + 3 < o->v.size(); i += 2)
            if (std::min(o->v[i], o->v[i + 2]) < 0 && std::max(o->v[i], o->v[i + 2]) > 400) across = true;
    EXPECT_TRUE(across);
}

// ---- Child displays ---------------------------------------------------------------------------

TEST_F(CgmViewTest, ChildDisplayMarksFollowItsScrolling)
{
    auto source = shown(metafile("LINE (0,0) (200,100);"));
    source->onEvent(CGMVIEW_EVENT_MOUSE, 40, 40, 0, 0, 1);
    source->onEvent(CGMVIEW_EVENT_MOUSE, 140, 120, 0, 0, 0);
    source->onEvent(CGMVIEW_EVENT_MOUSE, 140, 120, 0, 0, -1);
    ASSERT_EQ(surface.focus.size(), 1u);
    // Declared before the child, so that surface and window still exist when the child is
    // destroyed.
    RecordingSurface childSurface;
    FakeCgmWindow childWindow;
    auto child = std::make_unique<CgmView>(&childWindow, &childSurface, onNotify, 0, 0);
    ASSERT_EQ(child->attachToSource(source.get()), 0);
    // Still one rectangle: the band of the source and the mark of the child are not shown side by
    // side.
    EXPECT_EQ(surface.focus.size(), 1u);
    EXPECT_TRUE(child->display->flags & CGMDISP_MARKED);
    child->zoomToRegion(40, 40, 100, 80);
    child->onSize(childWindow.w, childWindow.h);
    child->paint(0, 0, childWindow.w, childWindow.h);
    ASSERT_EQ(surface.focus.size(), 1u) << "exactly the current mark";
    // A copy, since the next scroll changes the set and the reference would not last.
    CgmRect first = *surface.focus.begin();
    child->onScroll(GVIEW_HORIZONTAL, CGMVIEW_SCROLL_TRACK, 600);
    ASSERT_EQ(surface.focus.size(), 1u);
    EXPECT_NE(*surface.focus.begin(), first) << "the mark moved with the child";
    // Destroyed while the source still lives, because the mark to be erased is drawn on the
    // source's surface.
    child.reset();
    EXPECT_TRUE(surface.focus.empty()) << "a destroyed child erases its mark";
}

TEST_F(CgmViewTest, ChildOutlivesItsSource)
{
    ASSERT_EQ(OSfileType(peer("two.bin.cgm").c_str()), 1);
    auto source = shown(peer("two.bin.cgm"));
    RecordingSurface childSurface;
    FakeCgmWindow childWindow;
    CgmView child(&childWindow, &childSurface, onNotify, 0, 0);
    ASSERT_EQ(child.attachToSource(source.get()), 0);
    child.onSize(childWindow.w, childWindow.h);
    child.paint(0, 0, childWindow.w, childWindow.h);
    // The source goes to picture 2 while the child stays on picture 1, so there is no place in the
    // source to mark.
    source->nextPicture();
    child.markInParent();
    EXPECT_FALSE(child.display->flags & CGMDISP_MARKED) << "another picture than the source's has no mark";
    // From here on the child has to manage with its own state; the checks below would fail if it
    // still reached for the source.
    source.reset();
    childSurface.ops.clear();
    child.paint(0, 0, childWindow.w, childWindow.h);
    EXPECT_FALSE(childSurface.named("polyline").empty()) << "the child still draws its picture";
    // Zooming, marking and stepping go on without the source.
    EXPECT_EQ(1, child.currentPicture());
    double before = child.magnification();
    child.zoomBy(2.0);
    EXPECT_NEAR(before * 2.0, child.magnification(), 1e-9) << "the child no longer zooms";
    child.markInParent();
    EXPECT_FALSE(child.display->flags & CGMDISP_MARKED) << "a mark without a source";
    child.nextPicture();
    EXPECT_EQ(2, child.currentPicture());
    childSurface.ops.clear();
    child.paint(0, 0, childWindow.w, childWindow.h);
    EXPECT_FALSE(childSurface.named("polyline").empty()) << "the child draws its second picture";
}

// ---- Inline, print and the kit's memory error ---------------------------------------------

struct FakeJob : CgmPrintJob {
    RecordingSurface s;
    // The two factors differ, so that a mix-up of the axes shows in the numbers.
    double px = 2, py = 4;
    CgmSurface *surface() override { return &s; }
    double pixelsPerPointX() override { return px; }
    double pixelsPerPointY() override { return py; }
};

TEST_F(CgmViewTest, InlineDrawingAndPrinting)
{
    CgmView v;
    ASSERT_EQ(v.load(metafile("LINE (0,0) (200,100);").c_str(), 0, 0), 0);
    EXPECT_EQ(v.drawInline(nullptr, 10, 10, 200, 0, 0, 0, 0, 0), 100) << "measured without drawing";
    // The height returned follows from the width and the extent of 200 x 100: 200 / 2 = 100.
    EXPECT_EQ(v.drawInline(&surface, 10, 20, 200, 0, 0, 0, 0, 0), 100);
    auto lines = surface.named("polyline");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NEAR(lines[0]->v[0], 10, 1);
    // The line starts at the lower left corner of the picture, and device y grows downwards: 20 +
    // 100 = 120.
    EXPECT_NEAR(lines[0]->v[1], 120, 1);
    surface.ops.clear();
    EXPECT_EQ(v.drawInline(&surface, 10, 20, 200, 0, 500, 500, 50, 50), 100) << "clip misses the box";
    EXPECT_TRUE(surface.named("polyline").empty());
    // Printing: each axis by its own factor.
    FakeJob job;
    // Goes in as the height allowed, with 0 setting no bound, and comes back as the height used.
    int32_t h = 0;
    EXPECT_EQ(v.print(&job, 10, 10, 100, &h), 0);
    auto printed = job.s.named("polyline");
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_NEAR(printed[0]->v[2] - printed[0]->v[0], 200, 2) << "100 points at 2 pixels each";
    EXPECT_NEAR(printed[0]->v[0], 20, 1) << "x by the horizontal factor";
    EXPECT_NEAR(printed[0]->v[1] - printed[0]->v[3], 100, 2) << "the picture's proportion of the width";
    // Back in points: 100 pixels of height at 4 pixels each are 25 points.
    EXPECT_EQ(h, 25);
    // Into a height smaller than its own (10 of 25 points): the picture
    // shrinks to that height, its width with it (40 points, 80 pixels), and
    // is centred in the given width (moved right by (200 - 80) / 2 pixels).
    FakeJob low;
    h = 10;
    EXPECT_EQ(v.print(&low, 10, 10, 100, &h), 0);
    auto shrunk = low.s.named("polyline");
    ASSERT_EQ(shrunk.size(), 1u);
    EXPECT_NEAR(shrunk[0]->v[0], 20 + 60, 1) << "not centred";
    EXPECT_NEAR(shrunk[0]->v[2] - shrunk[0]->v[0], 80, 2) << "the width did not shrink with the height";
    EXPECT_NEAR(shrunk[0]->v[1] - shrunk[0]->v[3], 40, 2) << "10 points at 4 pixels each";
    EXPECT_EQ(h, 10);
}

TEST_F(CgmViewTest, KitMemoryErrorEmptiesTheView)
{
    std::string body;
    for (int i = 0; i < 50; i++) body += "LINE (0,0) (200,100) (10,10) (20,20);\n";
    std::string path = metafile(body);
    CgmView v(&window, &surface, onNotify, 0, 0);
    ASSERT_EQ(v.load(path.c_str(), 0, 0), 0);
    v.onSize(400, 400);
    bool failed = false;
    // Which allocation leads to the kit's memory error is not known beforehand, so every round
    // sets the failure one step later; 200 rounds bound the search.
    for (int n = 0; n < 200 && !failed; n++) {
        // Loads again in each round, since the paint before may have left the view without its
        // picture.
        ASSERT_EQ(v.load(path.c_str(), 0, 0), 0);
        notices.clear();
        reports.clear();
        OSsetAllocFailAfter(n);
        v.paint(0, 0, 400, 400);
        // Ends the failures before the checks and the next load, which have to work normally.
        OSsetAllocFailAfter(-1);
        for (const Report &r : reports)
            if (r.number == CGMVIEW_ERR_MEMORY) failed = true;
        if (failed) {
            EXPECT_NE(reports.back().text.find(path), std::string::npos) << reports.back().text;
            EXPECT_EQ(v.display->kitView, nullptr);
            ASSERT_FALSE(notices.empty());
            EXPECT_EQ(notices.back().code, CGMVIEW_NOTIFY_GONE);
        }
    }
    EXPECT_TRUE(failed);
}

TEST_F(CgmViewTest, DamagedPictureIsClosedWithItsReason)
{
    // The broken number stands between two good lines, so a view that merely skipped it would
    // still show the others. The whole picture has to go.
    std::string path = metafile("LINE (0,0) (200,100); LINE (1,2) (3,zz); LINE (0,100) (200,0);");
    CgmView v(&window, &surface, onNotify, 0, 0);
    // Loading still succeeds; the damage comes to light when the picture is parsed for drawing.
    ASSERT_EQ(v.load(path.c_str(), 0, 0), 0);
    v.onSize(400, 400);
    v.paint(0, 0, 400, 400);
    bool reported = false;
    for (const Report &r : reports)
        if (r.number == CGMVIEW_ERR_DAMAGED) reported = true;
    EXPECT_TRUE(reported);
    EXPECT_EQ(v.display->kitView, nullptr) << "not shown in part";
    ASSERT_FALSE(notices.empty());
    EXPECT_EQ(notices.back().code, CGMVIEW_NOTIFY_GONE);
    CgmView inl;
    ASSERT_EQ(inl.load(path.c_str(), 0, 0), 0);
    // The first call meets the damage and returns -1. The second finds no picture any more and
    // returns a height of 0.
    EXPECT_EQ(inl.drawInline(&surface, 0, 0, 200, 0, 0, 0, 0, 0), -1);
    EXPECT_EQ(inl.drawInline(&surface, 0, 0, 200, 0, 0, 0, 0, 0), 0) << "released";
}

} // namespace
