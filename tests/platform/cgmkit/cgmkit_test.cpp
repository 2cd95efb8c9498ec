// Tests of our CGM viewer kit: peer metafiles from GNU plotutils in both
// encodings and versions against each other and against plotutils' SVG of the
// same drawing, hand-written fixtures for what plotutils never writes, the
// binary precisions, damaged data, memory exhaustion, view mapping, zoom and
// navigation, geometry and the stroke font.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "core/err.h"
#include "core/os.h"
#include "platform/cgmkit/cgmkit.h"
#include "tests/platform/cgmkit/cgmtrace.h"
#include "tests/support/testenv.h"

namespace {

std::string peerPath(const std::string &name)
{
    std::string p = std::string(CGM_PEER_DIR) + "/" + name;
#ifdef _WIN32
    for (char &c : p)
        if (c == '/') c = '\\';
    if (!p.empty() && p[0] == '\\') p = "Z:" + p;
#endif
    return p;
}

bool peerMissing()
{
    return !TESTreadFile(peerPath("missing.txt")).empty() || TESTreadFile(peerPath("shapes.bin.cgm")).empty();
}

std::string fixture(const std::string &name)
{
    return TESTsourcePath("tests/platform/cgmkit/data/" + name);
}

struct ErrLog {
    std::vector<int32_t> codes;
};
ErrLog *g_errs;
void errProc(int32_t code, int32_t, int32_t, ZvView *)
{
    if (g_errs)
        g_errs->codes.push_back(code);
}

struct KitTest : ::testing::Test {
    ErrLog errs;
    void SetUp() override
    {
        g_errs = &errs;
        CGM_INSTALL_ERR_FUNC(errProc);
    }
    void TearDown() override
    {
        CGM_INSTALL_ERR_FUNC(nullptr);
        g_errs = nullptr;
    }
};

// The records of a trace with the given slot.
std::vector<TraceRec> bySlot(const Trace &t, int slot)
{
    std::vector<TraceRec> out;
    for (const TraceRec &r : t.recs)
        if (r.slot == slot)
            out.push_back(r);
    return out;
}

} // namespace

// ---- Real peers ------------------------------------------------------------

TEST_F(KitTest, PeerEncodingsGiveTheSameTrace)
{
    if (peerMissing())
        GTEST_SKIP() << "plotutils not installed";
    const char *const names[] = {"shapes", "graph", "figures", "two"};
    for (const char *n : names) {
        for (const char *v : {"", "v1"}) {
            std::string base = std::string(n) + "." + v;
            if (!strcmp(n, "two") && *v)
                continue;
            int pb = 0, pc = 0;
            Trace b = TRACEfile(peerPath(base + "bin.cgm"), false, &pb);
            Trace c = TRACEfile(peerPath(base + "clear.cgm"), false, &pc);
            SCOPED_TRACE(base);
            EXPECT_GE(pb, 1);
            EXPECT_EQ(pb, pc);
            EXPECT_EQ(b.lines, c.lines);
            if (strcmp(n, "figures")) // the figures are drawn without a polyline
                EXPECT_NE(b.lines.find("\n105 "), std::string::npos);
            EXPECT_EQ(b.lines.find("parse 0"), std::string::npos);
        }
    }
    EXPECT_TRUE(errs.codes.empty());
}

// Later elements (POLYBEZIER, CIRCULAR ARC CENTRE drawn by plotutils as
// polylines in version 1) are the only difference between the versions; the
// kit's Bezier polyline follows plotutils' own flattening.
TEST_F(KitTest, PeerVersionOneDiffersOnlyWhereLaterElementsWereFlattened)
{
    if (peerMissing())
        GTEST_SKIP() << "plotutils not installed";
    int p = 0;
    Trace g3 = TRACEfile(peerPath("graph.bin.cgm"), false, &p);
    Trace g1 = TRACEfile(peerPath("graph.v1bin.cgm"), false, &p);
    EXPECT_EQ(g3.lines, g1.lines);

    Trace s3 = TRACEfile(peerPath("shapes.bin.cgm"), false, &p);
    Trace s1 = TRACEfile(peerPath("shapes.v1bin.cgm"), false, &p);
    ASSERT_EQ(s3.recs.size(), s1.recs.size());
    int beziers = 0, arcs = 0;
    for (size_t k = 0; k < s3.recs.size(); k++) {
        const TraceRec &a = s3.recs[k], &b = s1.recs[k];
        if (a.slot == 119) { // the arc's end points are the flattened polyline's
            arcs++;
            ASSERT_EQ(b.slot, 105);
            double cx = a.v[0], cy = a.v[1], r = a.v[6];
            double sl = std::hypot(a.v[2], a.v[3]), el = std::hypot(a.v[4], a.v[5]);
            size_t n = (size_t)b.v[0];
            EXPECT_NEAR(cx + a.v[2] * r / sl, b.v[1], 1.0);
            EXPECT_NEAR(cy + a.v[3] * r / sl, b.v[2], 1.0);
            EXPECT_NEAR(cx + a.v[4] * r / el, b.v[2 * n - 1], 1.0);
            EXPECT_NEAR(cy + a.v[5] * r / el, b.v[2 * n], 1.0);
            continue;
        }
        if (a.slot == 105 && b.slot == 105 && a.v[0] != b.v[0]) {
            beziers++;
            // Every point of ours lies on plotutils' polyline (within 0.2% of the extent).
            size_t na = (size_t)a.v[0], nb = (size_t)b.v[0];
            for (size_t i = 0; i < na; i++) {
                double px = a.v[1 + 2 * i], py = a.v[2 + 2 * i], best = 1e30;
                for (size_t j = 0; j + 1 < nb; j++) {
                    double ax = b.v[1 + 2 * j], ay = b.v[2 + 2 * j], bx = b.v[3 + 2 * j], by = b.v[4 + 2 * j];
                    double dx = bx - ax, dy = by - ay, l2 = dx * dx + dy * dy;
                    double t = l2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / l2 : 0;
                    t = t < 0 ? 0 : t > 1 ? 1 : t;
                    double d = std::hypot(px - ax - t * dx, py - ay - t * dy);
                    best = d < best ? d : best;
                }
                EXPECT_LT(best, 33.0) << "point " << i;
            }
            continue;
        }
        EXPECT_EQ(a.slot, b.slot);
        EXPECT_EQ(a.v, b.v);
    }
    EXPECT_EQ(beziers, 1);
    EXPECT_EQ(arcs, 1);
}

TEST_F(KitTest, PeerTwoInputsGiveTwoPictures)
{
    if (peerMissing())
        GTEST_SKIP() << "plotutils not installed";
    MetaFile *m = META_CREATE(peerPath("two.bin.cgm").c_str());
    ASSERT_NE(m, nullptr);
    ASSERT_TRUE(META_VALID_CGM(m));
    EXPECT_EQ(m->pictureCount, 2);
    EXPECT_STREQ(m->name, "CGM plot");
    EXPECT_EQ(m->version, 3);
    ZvView *v = ZV_CREATE(m);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->pictureCount, 2);
    EXPECT_EQ(ZV_GET_CUR_PICT_NUM(v), 1);
    EXPECT_FALSE(ZV_PREV_PICT(v));
    EXPECT_TRUE(ZV_NEXT_PICT(v));
    EXPECT_EQ(v->currentPicture, 2);
    EXPECT_FALSE(ZV_NEXT_PICT(v));
    EXPECT_FALSE(ZV_SET_PICT_NUM(v, 3));
    EXPECT_TRUE(ZV_SET_PICT_NUM(v, 1));
    ZV_DESTROY(v);
    META_DESTROY(m);

    // Each picture gives the trace of the file made from its input alone.
    int p = 0;
    Trace two = TRACEfile(peerPath("two.bin.cgm"), false, &p);
    Trace a = TRACEfile(peerPath("shapes.bin.cgm"), false, &p);
    Trace b = TRACEfile(peerPath("graph.bin.cgm"), false, &p);
    auto body = [](const std::string &s) { return s.substr(s.find("\n3 ")); };
    size_t cut = two.lines.find("parse 1\n") + 8;
    std::string first = two.lines.substr(0, cut), second = two.lines.substr(cut);
    EXPECT_EQ(body(first), body(a.lines));
    EXPECT_EQ(body(second).substr(body(second).find('\n', 1)), body(b.lines).substr(body(b.lines).find('\n', 1)));
}

namespace {

struct SvgItem {
    std::string kind;
    std::vector<double> v; // page pixels on a 1000 x 1000 page
    bool filled = false;   // paths: drawn with a fill
};

// The drawing items of a plotutils SVG in page pixels (viewBox 0 0 1 1 times 1000).
std::string svgAttr(const std::string &tag, const std::string &name)
{
    size_t k = tag.find(" " + name + "=\"");
    if (k == std::string::npos)
        return std::string();
    k += name.size() + 3;
    return tag.substr(k, tag.find('"', k) - k);
}

// The numbers in a text such as "translate(0.3,0.7) scale(1,-1) scale(0.1)".
std::vector<double> numbers(const std::string &s)
{
    std::vector<double> out;
    const char *p = s.c_str();
    while (*p) {
        char *end = nullptr;
        double v = strtod(p, &end);
        if (end != p && (isdigit((unsigned char)*p) || *p == '-' || *p == '.')) {
            out.push_back(v);
            p = end;
        } else {
            p++;
        }
    }
    return out;
}

// The drawing items of a plotutils SVG in page pixels (viewBox 0 0 1 1 times 1000).
std::vector<SvgItem> svgItems(const std::string &svg)
{
    std::vector<SvgItem> out;
    size_t g = svg.find("<g id=\"content\"");
    if (g == std::string::npos)
        return out;
    std::vector<double> tm = numbers(svgAttr(svg.substr(g, svg.find('>', g) - g), "transform"));
    if (tm.size() != 5 || tm[2] != 1 || tm[3] != -1)
        return out; // translate(tx,ty) scale(1,-1) scale(s)
    double tx = tm[0], ty = tm[1], s = tm[4];
    auto X = [&](double x) { return 1000 * (tx + s * x); };
    auto Y = [&](double y) { return 1000 * (ty - s * y); };
    auto num = [](const std::string &t) { return strtod(t.c_str(), nullptr); };
    for (size_t at = svg.find('<', g + 1); at != std::string::npos; at = svg.find('<', at + 1)) {
        size_t e = svg.find('>', at);
        std::string tag = svg.substr(at, e - at);
        size_t ke = tag.find_first_of(" />");
        std::string kind = tag.substr(1, ke - 1);
        SvgItem item{kind, {}};
        if (kind == "polyline" || kind == "polygon") {
            std::vector<double> v = numbers(svgAttr(tag, "points"));
            for (size_t k = 0; k + 1 < v.size(); k += 2) {
                item.v.push_back(X(v[k]));
                item.v.push_back(Y(v[k + 1]));
            }
        } else if (kind == "line") {
            item.v = {X(num(svgAttr(tag, "x1"))), Y(num(svgAttr(tag, "y1"))), X(num(svgAttr(tag, "x2"))),
                      Y(num(svgAttr(tag, "y2")))};
        } else if (kind == "rect") {
            double x = num(svgAttr(tag, "x")), y = num(svgAttr(tag, "y"));
            double w = num(svgAttr(tag, "width")), h = num(svgAttr(tag, "height"));
            item.v = {X(x), Y(y), X(x + w), Y(y + h)};
        } else if (kind == "circle") {
            item.v = {X(num(svgAttr(tag, "cx"))), Y(num(svgAttr(tag, "cy"))), 1000 * s * num(svgAttr(tag, "r"))};
        } else if (kind == "ellipse") {
            std::vector<double> t = numbers(svgAttr(tag, "transform"));
            if (t.size() < 2)
                continue;
            item.v = {X(t[0]), Y(t[1]), 1000 * s * num(svgAttr(tag, "rx")), 1000 * s * num(svgAttr(tag, "ry"))};
        } else if (kind == "path") { // its first and last point
            std::vector<double> v = numbers(svgAttr(tag, "d"));
            if (v.size() < 4)
                continue;
            item.v = {X(v[0]), Y(v[1]), X(v[v.size() - 2]), Y(v[v.size() - 1])};
            item.filled = !svgAttr(tag, "fill").empty();
        } else {
            continue;
        }
        out.push_back(item);
    }
    return out;
}

bool near(const std::vector<double> &a, const std::vector<double> &b, double tol)
{
    if (a.size() != b.size())
        return false;
    for (size_t k = 0; k < a.size(); k++)
        if (std::fabs(a[k] - b[k]) > tol)
            return false;
    return true;
}

} // namespace

// The device coordinates the kit hands over on a 1000-pixel page are
// plotutils' SVG coordinates of the same drawing, within a pixel.
TEST_F(KitTest, PeerCoordinatesMatchSvgOfTheSameInput)
{
    if (peerMissing())
        GTEST_SKIP() << "plotutils not installed";
    for (const char *name : {"shapes", "graph"}) {
        SCOPED_TRACE(name);
        int p = 0;
        Trace t = TRACEfile(peerPath(std::string(name) + ".bin.cgm"), true, &p);
        std::vector<SvgItem> svg = svgItems(TESTreadFile(peerPath(std::string(name) + ".svg")));
        ASSERT_FALSE(svg.empty());
        size_t at = 0;
        int matched = 0;
        for (const TraceRec &r : t.recs) {
            std::vector<double> want;
            std::vector<std::string> kinds;
            if (r.slot == 105 || r.slot == 111) {
                want.assign(r.v.begin() + 1, r.v.end());
                kinds = r.slot == 105 ? std::vector<std::string>{"polyline", "line"} : std::vector<std::string>{"polygon"};
                if (r.v[0] == 33)
                    continue; // the Bezier: SVG keeps it a path
            } else if (r.slot == 115) {
                double x1 = std::min(r.v[0], r.v[2]), x2 = std::max(r.v[0], r.v[2]);
                double y1 = std::min(r.v[1], r.v[3]), y2 = std::max(r.v[1], r.v[3]);
                want = {x1, y2, x2, y1};
                kinds = {"rect"};
            } else if (r.slot == 116) {
                want = r.v;
                kinds = {"circle"};
            } else if (r.slot == 121) {
                want = {r.v[0], r.v[1], std::fabs(r.v[2] - r.v[0]), std::fabs(r.v[5] - r.v[1])};
                kinds = {"ellipse"};
            } else {
                continue;
            }
            // SVG may draw more (markers as lines): find the item in order.
            bool found = false;
            for (size_t k = at; k < svg.size(); k++) {
                bool kindOk = std::find(kinds.begin(), kinds.end(), svg[k].kind) != kinds.end();
                std::vector<double> got = svg[k].v;
                if (kindOk && svg[k].kind == "rect") { // SVG rect: y from the bottom corner up
                    got = {got[0], std::max(got[1], got[3]), got[2], std::min(got[1], got[3])};
                }
                if (kindOk && near(got, want, 1.0)) {
                    at = k + 1;
                    found = true;
                    matched++;
                    break;
                }
            }
            EXPECT_TRUE(found) << "slot " << r.slot << " first value " << (want.empty() ? 0 : want[0]);
        }
        EXPECT_GT(matched, 4);
    }
}

// The point of an arc-centre record (centre, start and end vectors, radius) at
// the end of its vector k (0 start, 1 end).
static CgmPoint arcEnd(const TraceRec &r, int k, bool flipY)
{
    double vx = r.v[2 + 2 * k], vy = r.v[3 + 2 * k], l = std::hypot(vx, vy);
    return CgmPoint{r.v[0] + vx * r.v[6] / l, r.v[1] + (flipY ? -vy : vy) * r.v[6] / l};
}

// The distance of (px, py) from the polyline of trace values v (count, then x, y pairs from `first`).
static double polyDistance(const std::vector<double> &v, size_t first, size_t n, double px, double py, bool closed)
{
    double best = 1e30;
    for (size_t j = 0; j < n; j++) {
        size_t k = closed ? (j + 1) % n : j + 1;
        if (k >= n)
            break;
        double ax = v[first + 2 * j], ay = v[first + 2 * j + 1], bx = v[first + 2 * k], by = v[first + 2 * k + 1];
        double dx = bx - ax, dy = by - ay, l2 = dx * dx + dy * dy;
        double t = l2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / l2 : 0;
        t = t < 0 ? 0 : t > 1 ? 1 : t;
        best = std::min(best, std::hypot(px - ax - t * dx, py - ay - t * dy));
    }
    return best;
}

// plotutils writes clockwise arcs as CIRCULAR ARC CENTRE REVERSED and filled
// shapes with rounded corners as figures in version 3, and flattens both in
// version 1: the reversed arc arrives in the arc-centre slot running the other
// way, the figure as one closed region of a polygon set along version 1's polygon.
TEST_F(KitTest, PeerReversedArcsAndFiguresMatchVersionOne)
{
    ASSERT_FALSE(peerMissing()) << "plotutils not installed";
    std::string clear = TESTreadFile(peerPath("figures.clear.cgm"));
    ASSERT_NE(clear.find("ARCCTRREV"), std::string::npos);
    ASSERT_NE(clear.find("BEGFIGURE"), std::string::npos);
    int p = 0;
    Trace t3 = TRACEfile(peerPath("figures.bin.cgm"), false, &p);
    Trace t1 = TRACEfile(peerPath("figures.v1bin.cgm"), false, &p);
    ASSERT_EQ(t3.recs.size(), t1.recs.size()) << t3.lines << "\n----\n" << t1.lines;
    int arcs = 0, figures = 0;
    for (size_t k = 0; k < t3.recs.size(); k++) {
        const TraceRec &a = t3.recs[k], &b = t1.recs[k];
        SCOPED_TRACE(k);
        if (a.slot == 119) {
            arcs++;
            ASSERT_EQ(b.slot, 105);
            size_t n = (size_t)b.v[0];
            CgmPoint s = arcEnd(a, 0, false), e = arcEnd(a, 1, false);
            CgmPoint first = {b.v[1], b.v[2]}, last = {b.v[2 * n - 1], b.v[2 * n]};
            // Counter-clockwise from our start: plotutils' polyline runs from
            // start to end for an ordinary arc, from end to start for a reversed one.
            bool sameWay = std::hypot(s.x - first.x, s.y - first.y) < 1.0;
            const CgmPoint &from = sameWay ? first : last, &to = sameWay ? last : first;
            EXPECT_NEAR(s.x, from.x, 1.0);
            EXPECT_NEAR(s.y, from.y, 1.0);
            EXPECT_NEAR(e.x, to.x, 1.0);
            EXPECT_NEAR(e.y, to.y, 1.0);
            // Every point of the polyline lies on the counter-clockwise sweep.
            double a0 = std::atan2(a.v[3], a.v[2]), sweep = std::atan2(a.v[5], a.v[4]) - a0;
            while (sweep <= 0)
                sweep += 2 * 3.14159265358979323846;
            for (size_t i = 0; i < n; i++) {
                double x = b.v[1 + 2 * i] - a.v[0], y = b.v[2 + 2 * i] - a.v[1];
                EXPECT_NEAR(std::hypot(x, y), a.v[6], 2.0);
                double at = std::atan2(y, x) - a0;
                while (at < -1e-3)
                    at += 2 * 3.14159265358979323846;
                EXPECT_LE(at, sweep + 1e-2) << "point " << i;
            }
            continue;
        }
        if (a.slot == 112) {
            figures++;
            ASSERT_EQ(b.slot, 111);
            size_t n = (size_t)a.v[0], nb = (size_t)b.v[0];
            ASSERT_GE(n, 8u);
            for (size_t i = 0; i < n; i++) {
                double px = a.v[1 + 3 * i], py = a.v[2 + 3 * i];
                EXPECT_EQ(a.v[3 + 3 * i], i + 1 == n ? 3 : 1) << "edge flag " << i;
                EXPECT_LT(polyDistance(b.v, 1, nb, px, py, true), 3.0) << "point " << i;
            }
            // And the other way: plotutils' polygon runs along ours.
            std::vector<double> ours;
            for (size_t i = 0; i < n; i++) {
                ours.push_back(a.v[1 + 3 * i]);
                ours.push_back(a.v[2 + 3 * i]);
            }
            for (size_t i = 0; i < nb; i++)
                EXPECT_LT(polyDistance(ours, 0, n, b.v[1 + 2 * i], b.v[2 + 2 * i], true), 3.0) << "peer point " << i;
            continue;
        }
        EXPECT_EQ(a.slot, b.slot);
        EXPECT_EQ(a.v, b.v);
    }
    EXPECT_EQ(arcs, 3);
    EXPECT_EQ(figures, 2);
    EXPECT_TRUE(errs.codes.empty());
}

// On a 1000-pixel page the arcs' ends and the figures' first points are those
// of plotutils' SVG paths of the same drawing, and the figures are filled there.
TEST_F(KitTest, PeerArcsAndFiguresMatchSvgOfTheSameInput)
{
    ASSERT_FALSE(peerMissing()) << "plotutils not installed";
    int p = 0;
    Trace t = TRACEfile(peerPath("figures.bin.cgm"), true, &p);
    std::vector<SvgItem> paths;
    for (const SvgItem &i : svgItems(TESTreadFile(peerPath("figures.svg"))))
        if (i.kind == "path")
            paths.push_back(i);
    size_t at = 0;
    int matched = 0;
    for (const TraceRec &r : t.recs) {
        if (r.slot != 119 && r.slot != 112)
            continue;
        ASSERT_LT(at, paths.size());
        const SvgItem &svg = paths[at++];
        if (r.slot == 119) {
            EXPECT_FALSE(svg.filled);
            CgmPoint s = arcEnd(r, 0, true), e = arcEnd(r, 1, true);
            // SVG draws from the picture's start point; ours runs counter-clockwise.
            bool sameWay = std::hypot(s.x - svg.v[0], s.y - svg.v[1]) < 1.0;
            CgmPoint from = sameWay ? s : e, to = sameWay ? e : s;
            EXPECT_NEAR(from.x, svg.v[0], 1.0);
            EXPECT_NEAR(from.y, svg.v[1], 1.0);
            EXPECT_NEAR(to.x, svg.v[2], 1.0);
            EXPECT_NEAR(to.y, svg.v[3], 1.0);
        } else {
            EXPECT_TRUE(svg.filled);
            EXPECT_NEAR(r.v[1], svg.v[0], 1.0);
            EXPECT_NEAR(r.v[2], svg.v[1], 1.0);
        }
        matched++;
    }
    EXPECT_EQ(matched, 5);
    EXPECT_EQ(at, paths.size());
}

// ---- Hand-written fixtures -------------------------------------------------

TEST_F(KitTest, FixtureElementsPlotutilsNeverWrites)
{
    MetaFile *m = META_CREATE(fixture("prims.cgm").c_str());
    ASSERT_NE(m, nullptr);
    ASSERT_TRUE(META_VALID_CGM(m));
    EXPECT_EQ(m->encoding, META_ENC_CLEAR);
    EXPECT_EQ(m->pictureCount, 3);
    EXPECT_STREQ(m->name, "prims");
    EXPECT_STREQ(m->description, "hand-written: what plotutils never writes");
    char **fonts;
    int32_t count;
    META_GET_FONT_LIST_OF(m, &fonts, &count);
    ASSERT_EQ(count, 2);
    EXPECT_STREQ(fonts[0], "Helvetica");
    EXPECT_STREQ(fonts[1], "Times-Roman");
    EXPECT_EQ(fonts[2], nullptr);
    double x1, y1, x2, y2;
    EXPECT_TRUE(META_GET_CGM_INFO(m, 0, 0, 0, 0, &x1, &y1, &x2, &y2));
    EXPECT_EQ(x1, 0);
    EXPECT_EQ(y1, 0);
    EXPECT_EQ(x2, 1000);
    EXPECT_EQ(y2, 500);
    ZvView *v = ZV_CREATE(m);
    CgmColour bg;
    ZV_GET_CGM_BG_COLOR(v, &bg);
    EXPECT_EQ(bg.red, 255);
    EXPECT_EQ(bg.green, 255);
    EXPECT_EQ(bg.blue, 0);
    ZV_DESTROY(v);
    META_DESTROY(m);

    int p = 0;
    Trace t = TRACEfile(fixture("prims.cgm"), false, &p);
    const char *const expected[] = {
        "143 2.00 0.00 255.00 0.00",          // the colour table changed index 2 to green
        "162 3.00 0.00 0.00 128.00",          // 500 of 1000 is 128 of 255
        "161 3.00", "163 4.00",
        "74 100.00 100.00 400.00 300.00", "75 1.00",
        // cells as 0xRRGGBB: index 1 black, 2 green, 3 dark blue
        "113 0.00 0.00 30.00 20.00 30.00 0.00 3.00 2.00 0.00 65280.00 128.00 128.00 65280.00 0.00",
        "112 5.00 0.00 0.00 1.00 10.00 0.00 1.00 10.00 10.00 3.00 20.00 20.00 0.00 30.00 20.00 2.00",
        "117 0.00 0.00 50.00 50.00 100.00 0.00",
        "118 0.00 0.00 50.00 50.00 100.00 0.00 1.00",
        "156 2.00", "157 2.00 2.00 0.00 0.00", "155 0.00 1.00 1.00 0.00",
        "108 10.00 10.00 0.00 \"it's\"", "110 1.00 \" more\"",
        "123 500.00 250.00 600.00 250.00 500.00 300.00 1.00 0.00 0.00 1.00 0.00",
        "105 2.00 0.00 0.00 1000.00 500.00", "75 0.00",
        // second picture: direct colours, a palette of the cells' colours
        "143 -1.00 0.00 255.00 0.00",
        "113 0.00 0.00 2.00 1.00 2.00 0.00 2.00 1.00 16711680.00 128.00",
        // third picture: index 2 is red again
        "143 2.00 255.00 0.00 0.00",
    };
    size_t at = 0;
    for (const char *line : expected) {
        size_t k = t.lines.find(std::string("\n") + line + "\n", at);
        EXPECT_NE(k, std::string::npos) << line << "\n" << t.lines;
        if (k != std::string::npos)
            at = k + 1;
    }
    // The Bezier of the third picture becomes a polyline from its first to its last point.
    std::vector<TraceRec> lines = bySlot(t, 105);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].v[0], 17);
    EXPECT_EQ(lines[1].v[1], 0);
    EXPECT_EQ(lines[1].v[33], 100);
    EXPECT_EQ(lines[1].v[34], 0);
    EXPECT_NEAR(lines[1].v[18], 75, 1e-9); // the middle of the curve
    EXPECT_EQ(t.lines.find("parse 0"), std::string::npos);
    EXPECT_TRUE(errs.codes.empty());
}

namespace {

// Binary encoding of test metafiles.
std::string I(int64_t v, int bits)
{
    std::string s;
    for (int k = bits / 8 - 1; k >= 0; k--)
        s.push_back((char)((v >> (8 * k)) & 255));
    return s;
}
std::string F32(float f)
{
    uint32_t u;
    memcpy(&u, &f, 4);
    return I(u, 32);
}
std::string F64(double d)
{
    uint64_t u;
    memcpy(&u, &d, 8);
    return I((int64_t)(u >> 32), 32) + I((int64_t)(u & 0xFFFFFFFF), 32);
}
std::string STR(const std::string &s)
{
    if (s.size() < 255)
        return std::string(1, (char)s.size()) + s;
    return std::string(1, (char)255) + I((int64_t)s.size(), 16) + s;
}
// An element; parts > 1 splits a long parameter list into partitions.
std::string E(int cls, int id, const std::string &p, int parts = 1)
{
    std::string out;
    if (p.size() < 31 && parts == 1) {
        out = I(cls << 12 | id << 5 | (int)p.size(), 16) + p;
        if (p.size() & 1)
            out.push_back(0);
        return out;
    }
    out = I(cls << 12 | id << 5 | 31, 16);
    size_t chunk = (p.size() / parts + 1) & ~(size_t)1, at = 0;
    for (int k = 0; k < parts; k++) {
        size_t n = k == parts - 1 ? p.size() - at : std::min(chunk, p.size() - at);
        out += I((int64_t)n | (k < parts - 1 ? 0x8000 : 0), 16) + p.substr(at, n);
        if (n & 1)
            out.push_back(0);
        at += n;
    }
    return out;
}

} // namespace

// Precisions the peers never use: binary files with 8-, 24- and 32-bit
// integers, floating and 64-bit fixed reals, 16-bit colours and colour
// indexes, long strings, partitioned elements and defaults replacement give
// the trace of the same drawing in clear text.
TEST_F(KitTest, BinaryPrecisionsMatchClearText)
{
    std::string text(300, 'x');
    text[0] = 'A';
    std::string a = E(0, 1, STR("prec")) + E(1, 1, I(1, 16)) + E(1, 4, I(32, 16)) + E(1, 3, I(1, 16)) +
                    E(1, 5, I(0, 32) + I(9, 32) + I(23, 32)) + E(1, 6, I(8, 32)) + E(1, 7, I(16, 32)) +
                    E(1, 8, I(16, 32)) + E(1, 10, I(0, 16) + I(0, 16) + I(0, 16) + I(1000, 16) + I(1000, 16) + I(1000, 16)) +
                    E(1, 13, STR("Helvetica") + STR("Times")) +
                    E(1, 12, E(3, 2, I(0, 32) + I(12, 32) + I(52, 32))) + E(0, 3, STR("one")) + E(2, 2, I(1, 16)) +
                    E(2, 3, I(1, 16)) + E(2, 6, F64(0) + F64(0) + F64(2) + F64(1)) +
                    E(2, 7, I(1000, 16) + I(1000, 16) + I(0, 16)) + E(0, 4, "") +
                    E(5, 4, I(500, 16) + I(250, 16) + I(1000, 16)) + E(5, 3, F32(2.5f)) +
                    E(4, 1, F64(0.25) + F64(0.5) + F64(1.5) + F64(0.75) + F64(1.75) + F64(0.125) + F64(2) + F64(1) + F64(0) + F64(0), 2) +
                    E(4, 4, F64(0.5) + F64(0.5) + I(1, 16) + STR(text)) + E(5, 2, I(2, 8)) +
                    E(5, 12, F32(1.5f)) + E(0, 5, "") + E(0, 2, "");
    std::string ac = "BEGMF \"prec\"; MFVERSION 1; VDCTYPE real; COLRVALUEEXT 0 0 0 1000 1000 1000;\n"
                     "FONTLIST \"Helvetica\" \"Times\"; BEGPIC \"one\"; COLRMODE direct; LINEWIDTHMODE scaled;\n"
                     "VDCEXT 0 0 2 1; BACKCOLR 1000 1000 0; BEGPICBODY; LINECOLR 500 250 1000; LINEWIDTH 2.5;\n"
                     "LINE (0.25,0.5) (1.5,0.75) (1.75,0.125) (2,1) (0,0);\nTEXT (0.5,0.5) final \"" + text +
                     "\"; LINETYPE 2; CHAREXPAN 1.5; ENDPIC; ENDMF;\n";
    std::string b = E(0, 1, STR("b")) + E(1, 1, I(1, 16)) + E(1, 5, I(1, 16) + I(32, 16) + I(32, 16)) +
                    E(1, 8, I(16, 16)) + E(1, 4, I(8, 16)) + E(0, 3, STR("")) + E(2, 3, I(1, 16)) + E(0, 4, "") +
                    E(3, 1, I(24, 8)) + E(5, 34, I(5, 16) + std::string("\x00\x80\xff", 3)) + E(5, 4, I(5, 16)) +
                    E(5, 3, I(1, 32) + I(0xC0000000, 32)) + E(4, 1, I(100000, 24) + I(-200000, 24) + I(3, 24) + I(4, 24)) +
                    E(3, 1, I(32, 8)) + E(4, 1, I(2000000000, 32) + I(-5, 32) + I(0, 32) + I(0, 32)) +
                    E(4, 9, I(0, 32) + I(0, 32) + I(4, 32) + I(2, 32) + I(4, 32) + I(0, 32) + I(3, 8) + I(2, 8) + I(4, 8) +
                                I(1, 16) + std::string("\x12\x50\x52\x10", 4)) +
                    E(4, 9, I(0, 32) + I(0, 32) + I(4, 32) + I(2, 32) + I(4, 32) + I(0, 32) + I(3, 8) + I(2, 8) + I(8, 8) +
                                I(0, 16) + std::string("\x03\x02\x01\x05\x02\x01", 6)) +
                    E(0, 5, "") + E(0, 2, "");
    std::string bc = "BEGMF \"b\"; MFVERSION 1; BEGPIC \"\"; LINEWIDTHMODE scaled; BEGPICBODY; COLRTABLE 5 0 128 255;\n"
                     "LINECOLR 5; LINEWIDTH 1.75; LINE (100000,-200000) (3,4); LINE (2000000000,-5) (0,0);\n"
                     "CELLARRAY (0,0) (4,2) (4,0) 3 2 4 1 2 5 5 2 1; CELLARRAY (0,0) (4,2) (4,0) 3 2 8 2 2 2 5 1 1;\n"
                     "ENDPIC; ENDMF;";
    for (auto &pair : {std::make_pair(a, ac), std::make_pair(b, bc)}) {
        int pb = 0, pc = 0;
        Trace tb = TRACEmemory(pair.first, false, &pb);
        Trace tc = TRACEmemory(pair.second, false, &pc);
        EXPECT_EQ(pb, 1);
        EXPECT_EQ(pc, 1);
        EXPECT_EQ(tb.lines, tc.lines);
        EXPECT_NE(tb.lines.find("\n105 "), std::string::npos) << tb.lines;
    }
    MetaFile *m = META_CREATE_FROM_MEMORY(a.data(), a.size());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->encoding, META_ENC_BINARY);
    EXPECT_EQ(m->fontCount, 2);
    ZvView *v = ZV_CREATE(m);
    ZvCgmExt ext;
    ZV_GET_CGM_EXT(v, &ext);
    EXPECT_EQ(ext.aspect, 0.5);
    EXPECT_EQ(ext.x2, 2.0);
    ZV_DESTROY(v);
    META_DESTROY(m);
    EXPECT_TRUE(errs.codes.empty());
}

// ---- Damaged data and exhaustion -------------------------------------------

// Every cut of a file and random damage give errors, never a crash, an
// over-read (the sanitizers watch) or a hang.
TEST_F(KitTest, DamagedFilesGiveErrorsNotCrashes)
{
    std::vector<std::string> files = {TESTreadFile(fixture("prims.cgm")), TESTreadFile(fixture("seeds/shapes.cgm"))};
    if (!peerMissing())
        files.push_back(TESTreadFile(peerPath("two.bin.cgm")));
    for (const std::string &f : files) {
        ASSERT_FALSE(f.empty());
        size_t step = f.size() > 2000 ? 7 : 1;
        for (size_t n = 0; n + 1 < f.size(); n += step) {
            errs.codes.clear();
            int p = 0;
            Trace t = TRACEmemory(f.substr(0, n), false, &p);
            if (n > 0 && f.substr(0, n).find_first_not_of(" \r\n\t") != std::string::npos) {
                EXPECT_FALSE(errs.codes.empty()) << "cut at " << n;
            }
        }
        uint32_t seed = 12345;
        for (int k = 0; k < 400; k++) {
            std::string d = f;
            for (int j = 0; j < 1 + k % 4; j++) {
                seed = seed * 1103515245 + 12345;
                d[(seed >> 8) % d.size()] = (char)(seed >> 24);
            }
            int p = 0;
            TRACEmemory(d, false, &p);
        }
    }
    // A clear-text element without its terminator, a bad number, a binary
    // element longer than the file.
    for (const std::string &d : {std::string("BEGMF \"x\"; BEGPIC \"p\"; BEGPICBODY; LINE (1,2) (3,4)"),
                                 std::string("BEGMF \"x\"; BEGPIC \"p\"; BEGPICBODY; LINE (1,2) (3,zz); ENDPIC; ENDMF;"),
                                 E(0, 1, STR("x")) + E(0, 3, "") + E(0, 4, "") + I(4 << 12 | 1 << 5 | 20, 16) + "abc",
                                 // cell arrays that claim far more cells than they carry
                                 std::string("BEGMF ''; BEGPIC ''; BEGPICBODY; CELLARRAY (0,0) (1,1) (1,0) 30000 30000 0 1; ENDPIC; ENDMF;"),
                                 E(0, 1, STR("x")) + E(0, 3, "") + E(0, 4, "") +
                                     E(4, 9, I(0, 16) + I(0, 16) + I(1, 16) + I(1, 16) + I(1, 16) + I(0, 16) + I(30000, 16) +
                                                 I(30000, 16) + I(8, 16) + I(1, 16) + "ab") +
                                     E(0, 5, "") + E(0, 2, "")}) {
        errs.codes.clear();
        int p = 0;
        Trace t = TRACEmemory(d, false, &p);
        EXPECT_FALSE(errs.codes.empty()) << d;
        EXPECT_NE(std::find(errs.codes.begin(), errs.codes.end(), CGM_ERR_DAMAGED), errs.codes.end());
    }
    // Not a metafile at all, and a missing file.
    MetaFile *m = META_CREATE_FROM_MEMORY("hello", 5);
    ASSERT_NE(m, nullptr);
    EXPECT_FALSE(META_VALID_CGM(m));
    EXPECT_EQ(ZV_CREATE(m), nullptr);
    META_DESTROY(m);
    EXPECT_EQ(META_CREATE(fixture("no-such.cgm").c_str()), nullptr);
    EXPECT_EQ(errs.codes.back(), CGM_ERR_FILE);
}

// Memory running out anywhere is reported with its code; the parse still ends
// and nothing is lost.
TEST_F(KitTest, OutOfMemoryIsReportedAndTheParseEnds)
{
    for (const char *name : {"prims.cgm", "seeds/cells.cgm"}) {
    SCOPED_TRACE(name);
    std::string f = TESTreadFile(fixture(name));
    ASSERT_FALSE(f.empty());
    int32_t before = OSblockCount();
    bool sawMemory = false, sawParse = false, clean = false;
    for (int32_t k = 0; k < 400 && !clean; k++) {
        errs.codes.clear();
        OSsetAllocFailAfter(k);
        int p = 0;
        Trace t = TRACEmemory(f, false, &p);
        OSsetAllocFailAfter(-1);
        bool mem = std::find(errs.codes.begin(), errs.codes.end(), CGM_ERR_MEMORY) != errs.codes.end();
        sawMemory |= mem;
        if (mem && t.lines.find("parse ") != std::string::npos)
            sawParse = true;
        clean = errs.codes.empty();
        EXPECT_EQ(OSblockCount(), before) << "after failing at " << k;
    }
    EXPECT_TRUE(sawMemory);
    EXPECT_TRUE(sawParse);
    EXPECT_TRUE(clean);
    }
}

namespace {
std::string g_reported;
void errSink(intptr_t, const char *, const char *text, int)
{
    g_reported = text;
}
} // namespace

// Without an error procedure the kit reports through the error system.
TEST(CgmErrors, WithoutProcedureTheErrorSystemReports)
{
    CGM_INSTALL_ERR_FUNC(nullptr);
    ERRsetCallback(nullptr, errSink, 0);
    g_reported.clear();
    EXPECT_EQ(META_CREATE(TESTsourcePath("tests/platform/cgmkit/data/no-such.cgm").c_str()), nullptr);
    EXPECT_NE(g_reported.find("metafile cannot be read"), std::string::npos) << g_reported;
    ERRsetCallback(nullptr, nullptr, 0);
}

// Clear-text number forms, comments and the '/' terminator.
TEST_F(KitTest, ClearTextNumbersCommentsAndTerminators)
{
    int p = 0;
    Trace t = TRACEmemory("begmf 'n'/ %a comment; with a semicolon% BegPic ''; BEG_PIC_BODY;\n"
                          "line 16#A 1.5E1 (2e0,-3) -8#17 +4 / Line(1,2)(3,4);endpic;endmf;",
                          false, &p);
    EXPECT_EQ(p, 1);
    std::vector<TraceRec> lines = bySlot(t, 105);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].v, (std::vector<double>{3, 10, 15, 2, -3, -15, 4}));
    EXPECT_EQ(lines[1].v, (std::vector<double>{2, 1, 2, 3, 4}));
    EXPECT_TRUE(errs.codes.empty());
}

// ---- Views -----------------------------------------------------------------

namespace {

struct Fixture {
    MetaFile *m;
    ZvView *v;
    int16_t id;
    explicit Fixture(const char *name)
    {
        m = META_CREATE(TESTsourcePath(std::string("tests/platform/cgmkit/data/") + name).c_str());
        v = ZV_CREATE(m);
        id = ZV_INSTALL_PARSE_DRIVER(v, TRACEtable());
        ZV_SET_CUR_DISP(v, id);
    }
    ~Fixture()
    {
        ZV_DESTROY(v);
        META_DESTROY(m);
    }
};

void disp(ZvView *v, double *r)
{
    ZV_GET_DISP_EXT(v, &r[0], &r[1], &r[2], &r[3]);
}

} // namespace

// The picture (1000 x 500 VDC, y up) on a display: mapping, fit, flip, zoom
// stack, bands, extents kept or followed.
TEST_F(KitTest, ViewMapsZoomsAndPans)
{
    Fixture f("prims.cgm");
    ZvView *v = f.v;
    ASSERT_NE(v, nullptr);
    ZV_SET_DISP_EXT(v, f.id, 0, 500, 1000, 0);
    ZV_RESET_DISP_EXT(v, f.id);
    double d[4], r[4];
    disp(v, d);
    EXPECT_EQ(d[0], 0); // read back as left, top, right, bottom
    EXPECT_EQ(d[1], 0);
    EXPECT_EQ(d[2], 1000);
    EXPECT_EQ(d[3], 500);
    EXPECT_TRUE(v->flipY);
    EXPECT_FALSE(v->mapping.flipX);
    EXPECT_EQ(v->mapping.width, 1000);
    EXPECT_EQ(v->mapping.height, 500);
    EXPECT_DOUBLE_EQ(ZV_SCALE(v, 250, 0), 250);
    EXPECT_DOUBLE_EQ(ZV_SCALE(v, 100, 1), 400);
    EXPECT_DOUBLE_EQ(ZV_SCALE2CGM(v, 400, 1), 100);
    EXPECT_DOUBLE_EQ(ZV_SCALE_DIST(v, 10), 10);
    EXPECT_DOUBLE_EQ(ZV_GET_MAG(v), 1.0);
    double a, b;
    ZV_GET_VISIBLE_EXT(v, &a, &b, 1);
    EXPECT_DOUBLE_EQ(a, 0);
    EXPECT_DOUBLE_EQ(b, 1);
    ZV_GET_VISIBLE_EXT(v, &a, &b, 0); // upside down: (to, from)
    EXPECT_DOUBLE_EQ(a, 1);
    EXPECT_DOUBLE_EQ(b, 0);

    // A square display: the picture fills the width, its top at the top.
    ZV_SET_DISP_EXT(v, f.id, 0, 200, 200, 0);
    ZV_RESET_DISP_EXT(v, f.id);
    EXPECT_DOUBLE_EQ(ZV_SCALE(v, 500, 1), 0);
    EXPECT_DOUBLE_EQ(ZV_SCALE(v, 0, 1), 100);
    EXPECT_DOUBLE_EQ(ZV_SCALE(v, 1000, 0), 200);
    EXPECT_DOUBLE_EQ(ZV_GET_MAG(v), 1.0);

    // Zoom onto the top-left quarter, twice; unzoom pops level by level.
    EXPECT_TRUE(ZV_ZOOM(v, 0, 0, 100, 50));
    EXPECT_EQ(v->zoomDepth, 1);
    ZV_GET_EXT_RECT(v, r);
    EXPECT_DOUBLE_EQ(r[0], 0);
    EXPECT_DOUBLE_EQ(r[1], 250);
    EXPECT_DOUBLE_EQ(r[2], 500);
    EXPECT_DOUBLE_EQ(r[3], 500);
    EXPECT_DOUBLE_EQ(ZV_GET_MAG(v), 2.0);
    EXPECT_TRUE(ZV_ZOOM(v, 50, 50, 100, 100));
    EXPECT_EQ(v->zoomDepth, 2);
    EXPECT_DOUBLE_EQ(ZV_GET_MAG(v), 4.0);
    EXPECT_FALSE(ZV_ZOOM(v, 0, 0, 0, 10));
    EXPECT_TRUE(ZV_UNZOOM(v));
    EXPECT_DOUBLE_EQ(ZV_GET_MAG(v), 2.0);
    EXPECT_TRUE(ZV_UNZOOM(v));
    EXPECT_FALSE(ZV_UNZOOM(v));
    EXPECT_EQ(v->zoomDepth, 0);

    // Bands: horizontal from the left, vertical from the bottom.
    ZV_SET_DISP_EXT(v, f.id, 0, 500, 1000, 0);
    ZV_RESET_DISP_EXT(v, f.id);
    ZV_PERCENT_ZOOM(v, 0.25, 0.75, 1);
    ZV_GET_VISIBLE_EXT(v, &a, &b, 1);
    EXPECT_DOUBLE_EQ(a, 0.25);
    EXPECT_DOUBLE_EQ(b, 0.75);
    ZV_PERCENT_ZOOM(v, 0.1, 0.4, 0);
    ZV_GET_EXT_RECT(v, r);
    EXPECT_DOUBLE_EQ(r[1], 50);
    EXPECT_DOUBLE_EQ(r[3], 200);
    ZV_GET_VISIBLE_EXT(v, &a, &b, 0);
    EXPECT_DOUBLE_EQ(b, 0.6); // from the top after the exchange
    EXPECT_DOUBLE_EQ(a, 0.9);

    // A new extent without zoom keeps the scale and the top-left corner.
    ZV_RESET_DISP_EXT(v, f.id);
    ZV_SET_DISP_EXT_NOZOOM(v, f.id, 0, 1000, 2000, 0);
    EXPECT_DOUBLE_EQ(ZV_SCALE(v, 1000, 0), 1000);
    EXPECT_DOUBLE_EQ(ZV_SCALE(v, 500, 1), 0);
    EXPECT_DOUBLE_EQ(ZV_SCALE(v, 0, 1), 500);
    // A new extent with zoom maps the visible rectangle onto it.
    ZV_SET_DISP_EXT(v, f.id, 10, 110, 210, 10);
    EXPECT_DOUBLE_EQ(ZV_SCALE(v, 0, 0), 10);
    EXPECT_DOUBLE_EQ(ZV_SCALE(v, 2000, 0), 210);
    EXPECT_DOUBLE_EQ(ZV_SCALE(v, 500, 1), 10);

    // Widths by their width mode: the first picture's lines are scaled.
    EXPECT_DOUBLE_EQ(ZV_SCALE_LINE(v, 3), 3);
    EXPECT_DOUBLE_EQ(ZV_SCALE_EDGE(v, 3), 3);
    ZvCgmExt e;
    ZV_GET_CGM_EXT(v, &e);
    EXPECT_DOUBLE_EQ(e.aspect, 0.5);
    EXPECT_EQ(sizeof(ZvCgmExt), 56u);
}

TEST_F(KitTest, PeerWidthsInAbsoluteModeScaleAsDistances)
{
    if (peerMissing())
        GTEST_SKIP() << "plotutils not installed";
    MetaFile *m = META_CREATE(peerPath("shapes.bin.cgm").c_str());
    ZvView *v = ZV_CREATE(m);
    ZV_SET_DISP_EXT(v, 0, 0, 500, 500, 0);
    ZV_RESET_DISP_EXT(v, 0);
    EXPECT_NEAR(ZV_SCALE_LINE(v, 19), 19 * 500.0 / 16382, 1e-9);
    EXPECT_NEAR(ZV_SCALE_EDGE(v, 19), 19 * 500.0 / 16382, 1e-9);
    EXPECT_NEAR(ZV_SCALE_MARKER(v, 19), 19 * 500.0 / 16382, 1e-9);
    ZV_DESTROY(v);
    META_DESTROY(m);
}

namespace {
int g_calls;
void *g_seen;
void countPolyline(ZvView *view, const CgmPoint *, int32_t)
{
    g_calls++;
    g_seen = ZV_GET_DISP_INFO(view);
}
} // namespace

// Child views: the parent's drivers, their own display records and
// pictures, their region in the parent; the metafile outlives its owner's
// hold while views use it.
TEST_F(KitTest, ChildViewsShareTheMetafile)
{
    int32_t before = OSblockCount();
    {
        MetaFile *m = META_CREATE(fixture("prims.cgm").c_str());
        ZvView *parent = ZV_CREATE(m);
        static ZvProc table[ZV_SLOT_COUNT];
        table[ZV_SLOT_POLYLINE] = (ZvProc)&countPolyline;
        int16_t id = ZV_INSTALL_PARSE_DRIVER(parent, table);
        EXPECT_EQ(id, 1);
        int parentRecord = 1, childRecord = 2;
        ZV_INSTALL_DISP(parent, id, &parentRecord);
        ZV_SET_CUR_DISP(parent, id);
        EXPECT_EQ(ZV_GET_DISP_INFO(parent), &parentRecord);
        ZV_SET_DISP_EXT(parent, id, 0, 500, 1000, 0);
        ZV_RESET_DISP_EXT(parent, id);
        double l, t, r, b;
        ZV_GET_DISP_EXT(parent, &l, &t, &r, &b);
        ZvView *child = ZV_CREATE_CHILD(parent, (int16_t)l, (int16_t)t, (int16_t)r, (int16_t)b);
        ASSERT_NE(child, nullptr);
        ZV_SET_CUR_DISP(child, id);
        ZV_INSTALL_DISP(child, id, &childRecord);
        EXPECT_EQ(ZV_GET_PARENT(child), parent);
        EXPECT_EQ(ZV_GET_PARENT(parent), nullptr);
        EXPECT_EQ(ZV_NEXT_CHILD(parent, nullptr), child);
        EXPECT_EQ(ZV_NEXT_CHILD(parent, child), nullptr);
        EXPECT_EQ(ZV_NEXT_CUR_CHILD(parent, nullptr), child);
        // The child zooms onto a region given in the parent's pixels.
        EXPECT_TRUE(ZV_ZOOM(child, 100, 100, 200, 100));
        int16_t x1, y1, x2, y2;
        EXPECT_TRUE(ZV_GET_CHILD_RECT(child, &x1, &y1, &x2, &y2));
        EXPECT_EQ(x1, 100);
        EXPECT_EQ(y1, 100);
        EXPECT_EQ(x2, 300);
        EXPECT_EQ(y2, 200);
        ZV_PERCENT_ZOOM(child, 2.0, 2.5, 1); // moved out of the parent's sight
        EXPECT_FALSE(ZV_GET_CHILD_RECT(child, &x1, &y1, &x2, &y2));
        // Each parse hands the view's own record to the shared table.
        g_calls = 0;
        EXPECT_TRUE(ZV_CGM_META_PARSE(child, nullptr));
        EXPECT_EQ(g_calls, 1);
        EXPECT_EQ(g_seen, &childRecord);
        EXPECT_TRUE(ZV_CGM_META_PARSE(parent, nullptr));
        EXPECT_EQ(g_seen, &parentRecord);
        // A child on another picture is not a current child.
        EXPECT_TRUE(ZV_NEXT_PICT(child));
        EXPECT_EQ(ZV_NEXT_CUR_CHILD(parent, nullptr), nullptr);
        // The owner lets go of the metafile and the parent goes first.
        META_DESTROY(m);
        ZV_DESTROY(parent);
        EXPECT_EQ(ZV_GET_PARENT(child), nullptr);
        EXPECT_FALSE(ZV_GET_CHILD_RECT(child, &x1, &y1, &x2, &y2));
        EXPECT_TRUE(ZV_SET_PICT_NUM(child, 1));
        g_calls = 0;
        EXPECT_TRUE(ZV_CGM_META_PARSE(child, nullptr));
        EXPECT_EQ(g_calls, 1);
        ZV_UNINSTALL_PARSE_DRIVER(child, id);
        EXPECT_EQ(ZV_GET_DISP_INFO(child), nullptr);
        EXPECT_FALSE(ZV_CGM_META_PARSE(child, nullptr));
        ZV_DESTROY(child);
    }
    EXPECT_EQ(OSblockCount(), before);
}

// ---- Geometry --------------------------------------------------------------

TEST(CgmGeometry, EllipsesAndArcsBecomePointLists)
{
    CgmPoint c = {10, 20}, d1 = {110, 20}, d2 = {30, 70}; // conjugate diameters, not at right angles
    int32_t n = 0;
    CgmPoint *p = CONV_ELL2PGON_PREC(&c, &d1, &d2, &n, 0.01);
    ASSERT_NE(p, nullptr);
    EXPECT_GE(n, 16);
    EXPECT_LE(n, 2048);
    for (int32_t k = 0; k < n; k++) {
        // On the ellipse: p - c = a cos t + b sin t for some t.
        double ax = 100, ay = 0, bx = 20, by = 50, det = ax * by - bx * ay;
        double x = p[k].x - c.x, y = p[k].y - c.y;
        double u = (by * x - bx * y) / det, w = (-ay * x + ax * y) / det;
        EXPECT_NEAR(u * u + w * w, 1.0, 1e-9);
    }
    CONV_FREEPTS(p);
    // A quarter arc of a circle, counter-clockwise from d1 towards d2.
    CgmPoint o = {0, 0}, e1 = {100, 0}, e2 = {0, 100}, s = {1, 0}, e = {0, 1};
    p = CONV_ELLARC2PGON(&o, &e1, &e2, &s, &e, 0.05, &n);
    ASSERT_NE(p, nullptr);
    EXPECT_NEAR(p[0].x, 100, 1e-9);
    EXPECT_NEAR(p[n - 1].y, 100, 1e-9);
    for (int32_t k = 0; k < n; k++) {
        EXPECT_GE(p[k].x, -1e-9);
        EXPECT_GE(p[k].y, -1e-9);
        EXPECT_NEAR(std::hypot(p[k].x, p[k].y), 100, 1e-9);
        if (k) {
            EXPECT_LT(std::hypot(p[k].x - p[k - 1].x, p[k].y - p[k - 1].y), 2 * std::sqrt(2 * 100 * 0.05) + 1e-9);
        }
    }
    CONV_FREEPTS(p);
    // The other way round it is three quarters.
    p = CONV_ELLARC2PGON(&o, &e1, &e2, &e, &s, 0.05, &n);
    bool below = false;
    for (int32_t k = 0; k < n; k++)
        below |= p[k].y < -50;
    EXPECT_TRUE(below);
    CONV_FREEPTS(p);
    int32_t pie = 0, chord = 0, open = 0;
    CONV_FREEPTS(CONV_ELLARC2PGON(&o, &e1, &e2, &s, &e, 0.05, &open));
    p = CONV_ELLARCCL2PGON(&o, &e1, &e2, &s, &e, 0, 0.05, &pie);
    EXPECT_EQ(pie, open + 1);
    EXPECT_EQ(p[pie - 1].x, 0);
    EXPECT_EQ(p[pie - 1].y, 0);
    CONV_FREEPTS(p);
    CONV_FREEPTS(CONV_ELLARCCL2PGON(&o, &e1, &e2, &s, &e, 1, 0.05, &chord));
    EXPECT_EQ(chord, open);
}

TEST(CgmGeometry, CentresAnglesDirectionsAndRounding)
{
    double x[3] = {0, 1, 2}, y[3] = {0, 1, 0}, cx, cy, r;
    EXPECT_EQ(GET_CENTER_ARC(x, y, &cx, &cy, &r), 0);
    EXPECT_NEAR(cx, 1, 1e-12);
    EXPECT_NEAR(cy, 0, 1e-12);
    EXPECT_NEAR(r, 1, 1e-12);
    double lx[3] = {0, 1, 2}, ly[3] = {0, 1, 2};
    EXPECT_EQ(GET_CENTER_ARC(lx, ly, &cx, &cy, &r), 1);
    double same[3] = {5, 5, 5};
    EXPECT_EQ(GET_CENTER_ARC(same, same, &cx, &cy, &r), 1);
    const double pi = 3.14159265358979323846;
    struct { double x, y, angle; } angles[] = {{1, 0, 0}, {0, 1, pi / 2}, {-1, 0, pi}, {0, -1, 3 * pi / 2}, {0, 0, 0}};
    for (auto &a : angles) {
        EXPECT_NEAR(GET_ANGLE(0, 0, a.x, a.y), a.angle, 1e-12);
        EXPECT_NEAR(GET_ANGLE2(5, 5, 5 + a.x, 5 + a.y), a.angle, 1e-12);
    }
    EXPECT_EQ(CLOCKWISE_ARC(0, 90 * 64, 180 * 64, 64.0), 0);
    EXPECT_EQ(CLOCKWISE_ARC(0, 270 * 64, 180 * 64, 64.0), 1);
    EXPECT_EQ(CLOCKWISE_ARC(350 * 64, 10 * 64, 30 * 64, 64.0), 0);
    EXPECT_EQ(CLOCKWISE_ARC(30 * 64, 10 * 64, 350 * 64, 64.0), 1);
    struct { double v; int32_t r; } rounds[] = {{2.5, 3}, {-2.5, -3}, {2.49, 2}, {-0.4, 0}, {1e20, INT32_MAX}, {-1e20, INT32_MIN}};
    for (auto &c : rounds)
        EXPECT_EQ(ROUND(c.v), c.r) << c.v;
}

// ---- Stroke font -----------------------------------------------------------

TEST(CgmStroke, GlyphsEndEveryStrokeWithAPenLift)
{
    int16_t top, base, half, cap, bottom, widest, pitch, glyphs;
    GETFONTATTRIBUTES2(&top, &base, &half, &cap, &bottom, &widest, &pitch, &glyphs, 1);
    EXPECT_EQ(cap - base, 21);
    EXPECT_EQ(glyphs, 95);
    struct { int code; int lowest, highest; } cases[] = {{'H', 0, 21}, {'g', -7, 14}, {'x', 0, 14}, {'!', 0, 21}};
    for (auto &c : cases) {
        int16_t l, r;
        int32_t n = READSTROKE(c.code, &l, &r, 1);
        ASSERT_GT(n, 0);
        const int16_t *s = CHAR_STROKE();
        EXPECT_EQ(s[2 * (n - 1)], CGM_PEN_LIFT);
        int w = r - l, lo = 1000, hi = -1000;
        for (int32_t k = 0; k < n; k++) {
            if (s[2 * k] == CGM_PEN_LIFT)
                continue;
            int h = w / 2 - s[2 * k + 1]; // as the renderer computes it
            lo = std::min(lo, h);
            hi = std::max(hi, h);
            EXPECT_GE(s[2 * k] + w / 2, 0);
            EXPECT_LE(s[2 * k] + w / 2, w);
        }
        EXPECT_EQ(lo, c.lowest) << (char)c.code;
        EXPECT_EQ(hi, c.highest) << (char)c.code;
    }
    int16_t l, r;
    EXPECT_EQ(READSTROKE(' ', &l, &r, 1), 0);
    EXPECT_GT(r - l, 0);
    EXPECT_EQ(READSTROKE(200, &l, &r, 1), -999);
    EXPECT_EQ(READSTROKE(7, &l, &r, 1), -999);
    EXPECT_EQ(READSTROKE('A', &l, &r, 2), READSTROKE('A', &l, &r, 1));
}

TEST(CgmStroke, TextRectangleAndAlignment)
{
    double rect[4], off[2];
    GET_TEXT_RECT(rect, 5, 0, 10, 1, 0, 0, 1);
    EXPECT_DOUBLE_EQ(rect[0], 0);
    EXPECT_DOUBLE_EQ(rect[2], 4 * 8.5 + 8.5);
    EXPECT_LT(rect[1], 0);
    EXPECT_GT(rect[3], 10);
    struct { int16_t h, v, path; double x, y; } cases[] = {
        {0, 0, 0, 0, 0}, {2, 4, 0, 21.25, 0}, {3, 4, 0, 42.5, 0}, {0, 0, 1, 42.5, 0},
        {1, 2, 0, 0, 10}, {1, 3, 0, 0, 5}, {1, 1, 0, 0, rect[3]}, {1, 5, 0, 0, rect[1]},
    };
    for (auto &c : cases) {
        GET_ALIGN_POINT(rect, off, c.h, c.v, c.path);
        EXPECT_NEAR(off[0], c.x, 1e-9) << c.h << " " << c.v << " " << c.path;
        EXPECT_NEAR(off[1], c.y, 1e-9) << c.h << " " << c.v << " " << c.path;
    }
    // A column: normal alignment is centre, and the top for a downward path.
    GET_TEXT_RECT(rect, 3, 3, 10, 1, 0.15, 0, 1);
    EXPECT_DOUBLE_EQ(rect[3], 2 * 10 + 10);
    GET_ALIGN_POINT(rect, off, 0, 0, 3);
    EXPECT_DOUBLE_EQ(off[0], 8.5 / 2);
    EXPECT_DOUBLE_EQ(off[1], rect[3]);
    GET_ALIGN_POINT(rect, off, 0, 0, 2);
    EXPECT_DOUBLE_EQ(off[1], 0);
}

// The calls the display driver makes at a first picture body, for a window of
// 400 x 300 and for an inline place at (50, 20) 100 pixels wide: the picture
// (1000 x 500 VDC) lands on the fitted box, top-left at the origin.
TEST_F(KitTest, DriverSequencesPlaceThePicture)
{
    Fixture f("prims.cgm");
    ZvView *v = f.v;
    ZV_SET_DISP_EXT(v, f.id, 0, 300, 400, 0); // the window's shape before the first draw
    ZvCgmExt e;
    ZV_GET_CGM_EXT(v, &e);
    int w = 400, h = (int)(w * e.aspect); // p = 0.5 < q = 0.75
    ZV_SET_DISP_EXT(v, f.id, 0, h, w, 0);
    ZV_ZOOM(v, 0, 0, (int16_t)w, (int16_t)h);
    ZV_SET_DISP_EXT_NOZOOM(v, f.id, 0, 300, 400, 0);
    double r[4];
    ZV_GET_EXT_RECT(v, r);
    EXPECT_DOUBLE_EQ(ZV_SCALE(v, 0, 0), 0);
    EXPECT_DOUBLE_EQ(ZV_SCALE(v, 0, 1), 200);
    EXPECT_DOUBLE_EQ(ZV_SCALE(v, 1000, 0), 400);
    EXPECT_DOUBLE_EQ(ZV_SCALE(v, 500, 1), 0);
    double a, b;
    ZV_GET_VISIBLE_EXT(v, &a, &b, 0);
    EXPECT_DOUBLE_EQ(b, 0); // from the top, exchanged: the picture's top at 0
    EXPECT_DOUBLE_EQ(a, 1.5);
    // Undoing every zoom gives the same fit.
    while (v->zoomDepth > 0)
        ZV_UNZOOM(v);
    ZV_RESET_DISP_EXT(v, f.id);
    EXPECT_DOUBLE_EQ(ZV_SCALE(v, 0, 1), 200);
    EXPECT_DOUBLE_EQ(ZV_SCALE(v, 1000, 0), 400);
    EXPECT_DOUBLE_EQ(ZV_GET_MAG(v), 1.0);
    // Zoom by 2 about the centre of the display.
    double l, t, rr, bb;
    ZV_GET_DISP_EXT(v, &l, &t, &rr, &bb);
    double dw = rr - l, dh = bb - t, dx = dw - dw / 2, dy = dh - dh / 2;
    ZV_ZOOM(v, (int16_t)(dx / 2), (int16_t)(dy / 2), (int16_t)(dw - dx), (int16_t)(dh - dy));
    EXPECT_DOUBLE_EQ(ZV_GET_MAG(v), 2.0);
    EXPECT_DOUBLE_EQ(ZV_SCALE(v, 250, 0), 0);

    // Inline (a fresh view): the record's origin (50, 20), the picture box 100 x 50.
    Fixture g("prims.cgm");
    v = g.v;
    ZV_SET_DISP_EXT(v, f.id, 50 + 50, 20 + 50 + 20, 50 + 100 + 50, 20 + 20); // offset by the origin, then refitted
    ZV_SET_DISP_EXT(v, f.id, 50, 20 + 50, 50 + 100, 20);
    ZV_SET_DISP_EXT_NOZOOM(v, f.id, 50, 20 + 50, 50 + 100, 20);
    EXPECT_DOUBLE_EQ(ZV_SCALE(v, 0, 0), 50);
    EXPECT_DOUBLE_EQ(ZV_SCALE(v, 500, 1), 20);
    EXPECT_DOUBLE_EQ(ZV_SCALE(v, 1000, 0), 150);
    EXPECT_DOUBLE_EQ(ZV_SCALE(v, 0, 1), 70);
    EXPECT_EQ(v->mapping.originX, 50);
    EXPECT_EQ(v->mapping.originY, 20);
    EXPECT_EQ(v->mapping.width, 100);
    EXPECT_EQ(v->mapping.height, 50);
    EXPECT_TRUE(v->mapping.flipY);
}
