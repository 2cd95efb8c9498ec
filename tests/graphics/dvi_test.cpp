// DVI reader: the event stream of files made by TeX checked against dvitype's
// listing of every command with its h and v, ranges inside larger files, and
// damaged or unusual data built byte by byte.
#include "graphics/dvi.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "core/bio.h"
#include "core/err.h"
#include "core/os.h"
#include "tests/graphics/dvitype.h"
#include "tests/support/testenv.h"

namespace {

// ---- Error capture --------------------------------------------------------------

struct Report {
    std::string module, text;
    int number;
};
std::vector<Report> reports;
void record(intptr_t, const char *module, const char *text, int number)
{
    reports.push_back({module ? module : "", text ? text : "", number});
}

class DviTest : public ::testing::Test {
protected:
    std::string dir;
    void SetUp() override
    {
        dir = TESTscratchDir("dvi");
        std::string errors = TESTjoin(dir, "ERRORS.TXT");
        ASSERT_TRUE(TESTwriteFile(errors, "2000 Cannot open %s\r\n4360 DVI data refused: %s\r\n"));
        ERRsetErrorsFile(errors.c_str());
        ERRsetCallback(nullptr, record, 0);
        ERRsetLog(nullptr, nullptr);
        reports.clear();
    }
    void TearDown() override
    {
        ERRsetCallback(nullptr, nullptr, 0);
        ERRsetErrorsFile(nullptr);
    }
    std::string write(const std::string &name, const std::string &bytes)
    {
        std::string path = TESTjoin(dir, name);
        EXPECT_TRUE(TESTwriteFile(path, bytes));
        return path;
    }
    // The refusal argument of the last 4360 report, "" when there was none.
    static std::string refusal()
    {
        for (auto it = reports.rbegin(); it != reports.rend(); ++it)
            if (it->number == 4360) return argument(it->text);
        return "";
    }
    // The report's argument: the text after the last ": " of the error text,
    // without the full stop the error system adds.
    static std::string argument(const std::string &text)
    {
        size_t colon = text.rfind(": ");
        std::string a = colon == std::string::npos ? text : text.substr(colon + 2);
        if (!a.empty() && a.back() == '.') a.pop_back();
        return a;
    }
};

// ---- A renderer standing in for the equation object ---------------------------

struct Renderer {
    double h = 0, v = 0;
};
void position(void *owner, double *h, double *v)
{
    Renderer *r = (Renderer *)owner;
    *h = r->h;
    *v = r->v;
}

// Walks the parser's events beside dvitype's commands. The renderer advances
// over characters and set rules by the widths dvitype took from the font
// metrics, as the equation object does with its fonts; everything else comes
// from the events. After every command the renderer's position must be
// dvitype's h and v (relative to where the page began: the reader does not
// reset the position at a new page), times the scale.
void checkAgainstListing(DviParser *p, Renderer &r, const Listing &l, double k)
{
    const double unit = k / p->hconv;
    double originH = 0, originV = 0;
    DviEvent *e;
    int index = 0;
    for (const Listed &c : l.commands) {
        SCOPED_TRACE("command " + std::to_string(index++) + " " + c.op);
        const std::string &op = c.op;
        if (op == "beginning") {
            originH = r.h;
            originV = r.v;
            continue;
        }
        if (op == "push" || op == "eop" || op == "fntdef" || op == "nop") continue;
        ASSERT_EQ(DVInextEvent(p, &e), DVI_EVENT);
        ASSERT_EQ(e, &p->event);
        if (op == "setchar") {
            ASSERT_EQ(e->kind, DVI_EVENT_SET_CHAR);
            EXPECT_EQ(e->code, c.code);
            r.h += c.amount * unit;
        } else if (op == "setrule" || op == "putrule") {
            ASSERT_EQ(e->kind, op == "setrule" ? DVI_EVENT_SET_RULE : DVI_EVENT_PUT_RULE);
            EXPECT_EQ(e->width, (int32_t)std::ceil(c.amount * unit));
            EXPECT_EQ(e->height, (int32_t)std::ceil(c.height * unit));
            if (op == "setrule") r.h += c.amount * unit;
        } else if (op == "fnt") {
            ASSERT_EQ(e->kind, DVI_EVENT_FONT);
            EXPECT_STREQ(e->fontName, c.fontName.c_str());
            ASSERT_TRUE(l.fontPoints.count(c.fontNumber));
            EXPECT_EQ(e->fontSize, (int32_t)(l.fontPoints.at(c.fontNumber) * k));
        } else if (op == "pop") {
            ASSERT_EQ(e->kind, DVI_EVENT_POSITION);
            r.h = e->h;
            r.v = e->v;
        } else {
            ASSERT_EQ(e->kind, DVI_EVENT_MOVE) << op;
            bool horizontal = op == "right" || op == "w" || op == "x";
            EXPECT_DOUBLE_EQ(horizontal ? e->dh : e->dv, c.amount * unit);
            EXPECT_EQ(horizontal ? e->dv : e->dh, 0.0);
            r.h += e->dh;
            r.v += e->dv;
        }
        ASSERT_DOUBLE_EQ(r.h, originH + c.h * unit);
        ASSERT_DOUBLE_EQ(r.v, originV + c.v * unit);
    }
    EXPECT_EQ(DVInextEvent(p, &e), DVI_END);
    EXPECT_EQ(e, nullptr);
}

// Loads one DVI file and checks its events, its size and its fonts against the
// listing at scale 1 and at scale 2, and a second pass after a rewind.
void checkFile(const std::string &dvi, const std::string &typ)
{
    SCOPED_TRACE(dvi);
    Listing l;
    ASSERT_TRUE(parseListing(TESTreadFile(typ), l)) << typ;
    ASSERT_GT(l.commands.size(), 20u);
    Renderer r;
    DviParser *p = DVInew(&r, position);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(DVIparseFile(p, dvi.c_str()), 0);
    EXPECT_EQ(p->hconv, 65536 * 1000 / l.mag);
    EXPECT_EQ(p->vconv, p->hconv);
    EXPECT_EQ(DVImaxFontSize(p), l.maxFontSize);
    for (double k : {1.0, 2.0}) {
        SCOPED_TRACE("scale " + std::to_string(k));
        DVIsetScale(p, k);
        double w, h, d;
        DVIgetSize(p, &w, &h, &d);
        EXPECT_DOUBLE_EQ(w, l.maxh * k / p->hconv);
        EXPECT_DOUBLE_EQ(h, l.maxv * k / p->hconv);
        EXPECT_DOUBLE_EQ(d, l.lastCount0 * k / p->hconv);
        for (int pass = 0; pass < 2; pass++) {
            r = Renderer();
            DVIrewind(p);
            checkAgainstListing(p, r, l, k);
        }
    }
    DVIfree(p);
}

const char *const kFixtures[] = {"formula", "fonts", "highchars", "magnified"};

TEST_F(DviTest, EventsOfTeXFilesMatchDvitype)
{
    for (const char *name : kFixtures)
        checkFile(TESTsourcePath(std::string("tests/graphics/data/dvi/") + name + ".dvi"),
                  TESTsourcePath(std::string("tests/graphics/data/dvi/peer/") + name + ".typ"));
    EXPECT_TRUE(reports.empty());
}

// The fixtures above are made again by TeX and dvitype now, so the check does
// not rest on files that could have gone stale. TeX is a host program: the
// win64 build reads the committed fixtures only.
TEST_F(DviTest, EventsOfFreshTeXOutputMatchDvitype)
{
    if (TESTisWin64()) GTEST_SKIP() << "TeX runs on the host; the win64 build checks the committed fixtures";
    std::string out = TESTjoin(dir, "tex");
    std::string cmd = "sh '" + TESTsourcePath("tests/graphics/data/dvi/peer/make.sh") + "' '" + out + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << "plain TeX and dvitype (texlive-binaries, texlive-base) are needed";
    for (const char *name : kFixtures)
        checkFile(TESTjoin(out, std::string(name) + ".dvi"), TESTjoin(out, std::string(name) + ".typ"));
    Renderer r;
    DviParser *p = DVInew(&r, position);
    EXPECT_EQ(DVIparseFile(p, TESTjoin(out, "special.dvi").c_str()), -1);
    EXPECT_EQ(refusal(), "DVI_POST");
    DVIfree(p);
}

TEST_F(DviTest, FormulaHasTeXUnitsAndTheDepthOfCount0)
{
    DviParser *p = DVInew(nullptr, nullptr);
    ASSERT_EQ(DVIparseFile(p, TESTsourcePath("tests/graphics/data/dvi/formula.dvi").c_str()), 0);
    EXPECT_EQ(p->num, 25400000);
    EXPECT_EQ(p->den, 473628672);
    EXPECT_EQ(p->mag, 1000);
    EXPECT_EQ(p->totalPages, 1);
    EXPECT_EQ(p->previousPage, -1);
    EXPECT_GT(p->lastPageCounts[0], 0); // the box's depth in sp
    EXPECT_EQ(DVImaxFontSize(p), 10);
    EXPECT_EQ(std::string(p->err->name), "DVI parser ");
    DVIfree(p);
}

TEST_F(DviTest, SpecialFromTeXIsRefused)
{
    DviParser *p = DVInew(nullptr, nullptr);
    EXPECT_EQ(DVIparseFile(p, TESTsourcePath("tests/graphics/data/dvi/special.dvi").c_str()), -1);
    EXPECT_EQ(refusal(), "DVI_POST");
    DviEvent *e = &p->event;
    EXPECT_EQ(DVInextEvent(p, &e), DVI_FAILED);
    EXPECT_EQ(e, nullptr);
    DVIfree(p);
}

// The data of a book's equation sit inside a larger file; pointers count from
// the start of the range. The bytes around it would mislead a reader that
// looked outside: a 2 after the range would pass for the identification byte.
TEST_F(DviTest, RangeInsideALargerFileGivesTheSameEvents)
{
    std::string dvi = TESTreadFile(TESTsourcePath("tests/graphics/data/dvi/formula.dvi"));
    ASSERT_FALSE(dvi.empty());
    std::string before(1000, '\xF8'), after(777, '\x02');
    std::string path = write("book.dat", before + dvi + after);
    Listing l;
    ASSERT_TRUE(parseListing(TESTreadFile(TESTsourcePath("tests/graphics/data/dvi/peer/formula.typ")), l));

    BioId *file = BIOopen(nullptr, path.c_str(), O_RDONLY, 0);
    ASSERT_NE(file, nullptr);
    Renderer r;
    DviParser *p = DVInew(&r, position);
    ASSERT_EQ(DVIparse(p, file, 1000, (int64_t)dvi.size()), 0);
    EXPECT_EQ(p->start, 1000);
    EXPECT_EQ(p->end, 1000 + (int64_t)dvi.size() - 1);
    checkAgainstListing(p, r, l, 1.0);
    // The file is left where the parse stopped reading: just after the post
    // command that ends the pages (its offset is the post_post pointer).
    size_t tail = dvi.find_last_not_of('\xDF');
    ASSERT_GE(tail, 5u);
    int64_t post = 0;
    for (size_t i = tail - 4; i < tail; i++) post = post << 8 | (unsigned char)dvi[i];
    EXPECT_EQ(1000 + post + 1, BIOtell(file));

    // Cut at the front or the back, the range no longer holds the data.
    struct { int64_t start, length; } cuts[] = {
        {1000, (int64_t)dvi.size() - 8}, {1001, (int64_t)dvi.size() - 1}, {999, (int64_t)dvi.size()},
        {1000, 0}, {-5, 100}, {(int64_t)(before.size() + dvi.size() + after.size()), 10}};
    for (auto &c : cuts) {
        SCOPED_TRACE(std::to_string(c.start) + "," + std::to_string(c.length));
        reports.clear();
        EXPECT_EQ(DVIparse(p, file, c.start, c.length), -1);
        EXPECT_NE(refusal(), "");
        DviEvent *e;
        EXPECT_EQ(DVInextEvent(p, &e), DVI_FAILED);
    }
    DVIfree(p);
    BIOclose(file);
}

// ---- DVI data built byte by byte --------------------------------------------------

const int32_t PT = 65536;

struct Dvi {
    int32_t num = 25400000, den = 473628672, mag = 1000;
    int32_t l = 20 * PT, u = 30 * PT, count0 = 0;
    int32_t stack = 10, pages = 1;
    int id = 2, padding = 4;
    std::string body;        // the page's commands
    std::string postFonts;   // font definitions of the postamble
    int32_t bopOverride = 0; // non-zero: p as written
    int32_t postOverride = 0;
    bool postOverridden = false;
};

void put(std::string &s, int64_t v, int n)
{
    for (int i = n - 1; i >= 0; i--) s += (char)((v >> (8 * i)) & 0xFF);
}

std::string op(int code) { return std::string(1, (char)code); }
std::string op(int code, int64_t v, int n)
{
    std::string s = op(code);
    put(s, v, n);
    return s;
}
std::string rule(int code, int32_t height, int32_t width)
{
    std::string s = op(code);
    put(s, height, 4);
    put(s, width, 4);
    return s;
}
// fnt_def with an n-byte font number.
std::string fontDef(int n, int64_t number, int32_t s, int32_t d, const std::string &name)
{
    std::string b = op(243 + n - 1, number, n);
    put(b, 0x12345678, 4);
    put(b, s, 4);
    put(b, d, 4);
    b += (char)0;
    b += (char)name.size();
    return b + name;
}

std::string build(const Dvi &d)
{
    std::string s = op(247, 2, 1);
    put(s, d.num, 4);
    put(s, d.den, 4);
    put(s, d.mag, 4);
    s += (char)3;
    s += "abc";
    int64_t bop = (int64_t)s.size();
    s += op(139, d.count0, 4);
    for (int i = 1; i < 10; i++) put(s, 0, 4);
    put(s, -1, 4);
    s += d.body;
    s += op(140);
    int64_t post = (int64_t)s.size();
    s += op(248, d.bopOverride ? d.bopOverride : bop, 4);
    put(s, d.num, 4);
    put(s, d.den, 4);
    put(s, d.mag, 4);
    put(s, d.l, 4);
    put(s, d.u, 4);
    put(s, d.stack, 2);
    put(s, d.pages, 2);
    s += d.postFonts;
    s += op(249, d.postOverridden ? d.postOverride : post, 4);
    s += (char)d.id;
    s += std::string((size_t)d.padding, '\xDF');
    return s;
}

struct Loaded {
    Renderer r;
    DviParser *p = nullptr;
    int32_t result = 0;
    ~Loaded() { DVIfree(p); }
};

TEST_F(DviTest, DamagedDataIsRefusedWithItsReason)
{
    auto with = [](auto change) { Dvi d; d.postFonts = fontDef(1, 0, 10 * PT, 10 * PT, "cmr10"); change(d); return build(d); };
    std::string good = with([](Dvi &) {});
    std::string longComment = good;
    longComment[14] = '\xFF'; // the preamble's comment length
    struct Case {
        const char *what;
        std::string bytes;
        const char *reason; // NULL: accepted
    } cases[] = {
        {"valid", good, nullptr},
        {"seven padding bytes", with([](Dvi &d) { d.padding = 7; }), nullptr},
        {"no padding", with([](Dvi &d) { d.padding = 0; }), nullptr},
        {"identification 3", with([](Dvi &d) { d.id = 3; }), "DVI_VERSION"},
        {"only padding", std::string(40, '\xDF'), "DVI_VERSION"},
        {"empty", std::string(), "DVI_RANGE"},
        {"one byte 2", std::string(1, '\x02'), "DVI_RANGE"},
        {"numerator 0", with([](Dvi &d) { d.num = 0; }), "DVI_UNITS"},
        {"denominator 0", with([](Dvi &d) { d.den = 0; }), "DVI_UNITS"},
        {"magnification 0", with([](Dvi &d) { d.mag = 0; }), "DVI_UNITS"},
        {"negative magnification", with([](Dvi &d) { d.mag = -1000; }), "DVI_UNITS"},
        {"units below one per point", with([](Dvi &d) { d.num = 0x7FFFFFFF; d.den = 1; }), "DVI_UNITS"},
        {"units beyond 32 bits", with([](Dvi &d) { d.num = 1; }), "DVI_UNITS"},
        {"design size 0 in the postamble", with([](Dvi &d) { d.postFonts = fontDef(1, 0, 10 * PT, 0, "cmr10"); }), "DVI_FONT"},
        {"design size 0 in the stream", with([](Dvi &d) { d.body = fontDef(1, 0, 10 * PT, 0, "cmr10"); }), "DVI_FONT"},
        {"negative scaled size", with([](Dvi &d) { d.postFonts = fontDef(1, 0, -PT, 10 * PT, "cmr10"); }), "DVI_FONT"},
        {"postamble pointer past the end", with([](Dvi &d) { d.postOverridden = true; d.postOverride = 100000; }), "DVI_RANGE"},
        {"negative postamble pointer", with([](Dvi &d) { d.postOverridden = true; d.postOverride = -1000; }), "DVI_RANGE"},
        {"postamble pointer on the preamble", with([](Dvi &d) { d.postOverridden = true; d.postOverride = 0; }), "DVI_POST"},
        {"last page pointer on the preamble", with([](Dvi &d) { d.bopOverride = 1; }), "DVI_BOP"},
        {"last page pointer past the end", with([](Dvi &d) { d.bopOverride = 5000; }), "DVI_RANGE"},
        {"a special", with([](Dvi &d) { d.body = op(239, 3, 1) + "abc"; }), "DVI_POST"},
        {"an undefined opcode", with([](Dvi &d) { d.body = op(250); }), "DVI_POST"},
        {"post_post in the stream", with([](Dvi &d) { d.body = op(249); }), "DVI_POST"},
        {"a comment running off the end", longComment, "DVI_RANGE"},
        {"trailer without room for its pointer", std::string("\x01\x02\xDF\xDF", 4), "DVI_RANGE"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        reports.clear();
        Loaded t;
        t.p = DVInew(&t.r, position);
        ASSERT_NE(t.p, nullptr);
        std::string path = write("case.dvi", c.bytes);
        EXPECT_EQ(DVIparseFile(t.p, path.c_str()), c.reason ? -1 : 0);
        EXPECT_EQ(refusal(), c.reason ? c.reason : "");
        if (c.reason) {
            ASSERT_FALSE(reports.empty());
            EXPECT_EQ(reports.back().module, "DVI parser ");
            EXPECT_NE(reports.back().text.find(std::string("DVI data refused: ") + c.reason), std::string::npos);
        }
    }
}

// Every cut of a file made by TeX is refused or, while only padding is cut,
// read as the whole: nothing is read outside the range.
TEST_F(DviTest, EveryTruncationIsHandled)
{
    std::string dvi = TESTreadFile(TESTsourcePath("tests/graphics/data/dvi/formula.dvi"));
    ASSERT_FALSE(dvi.empty());
    std::string path = write("whole.dvi", dvi);
    size_t padding = dvi.size() - 1 - dvi.find_last_not_of('\xDF');
    BioId *file = BIOopen(nullptr, path.c_str(), O_RDONLY, 0);
    ASSERT_NE(file, nullptr);
    DviParser *p = DVInew(nullptr, nullptr);
    for (size_t n = 0; n <= dvi.size(); n++) {
        int32_t result = DVIparse(p, file, 0, (int64_t)n);
        EXPECT_EQ(result, n + padding >= dvi.size() ? 0 : -1) << n;
        DviEvent *e;
        int guard = 0;
        while (DVInextEvent(p, &e) == DVI_EVENT && guard < 100000) guard++;
    }
    DVIfree(p);
    BIOclose(file);
}

void load(Loaded &t, const std::string &bytes, const std::string &path)
{
    ASSERT_TRUE(TESTwriteFile(path, bytes));
    t.p = DVInew(&t.r, position);
    t.result = DVIparseFile(t.p, path.c_str());
}

std::vector<DviEvent> events(DviParser *p, int32_t *last)
{
    std::vector<DviEvent> out;
    DviEvent *e;
    while ((*last = DVInextEvent(p, &e)) == DVI_EVENT) out.push_back(*e);
    return out;
}

// One-byte codes and font numbers are unsigned, as DVI defines them;
// movements are signed; a font defined only in the stream is found.
TEST_F(DviTest, OneByteCodesAndFontNumbersAreUnsigned)
{
    Dvi d;
    d.body = fontDef(1, 200, 13 * PT, 10 * PT, "cmr10") + op(235, 200, 1) + op(128, 200, 1) +
             op(133, 250, 1) + op(129, 0xFFFF, 2) + op(143, 0xFF, 1) + op(157, 0x80, 1) +
             fontDef(4, -7, 10 * PT, 10 * PT, "cmmi10") + op(238, -7, 4) + op(131, -1, 4);
    Loaded t;
    load(t, build(d), TESTjoin(dir, "unsigned.dvi"));
    ASSERT_EQ(t.result, 0);
    EXPECT_EQ(DVImaxFontSize(t.p), 0); // no definitions in the postamble
    int32_t last;
    std::vector<DviEvent> ev = events(t.p, &last);
    EXPECT_EQ(last, DVI_END);
    ASSERT_EQ(ev.size(), 8u);
    EXPECT_EQ(ev[0].kind, DVI_EVENT_FONT);
    EXPECT_STREQ(ev[0].fontName, "cmr10");
    EXPECT_EQ(ev[0].fontSize, 13);
    EXPECT_EQ(ev[1].kind, DVI_EVENT_SET_CHAR);
    EXPECT_EQ(ev[1].code, 200);
    EXPECT_EQ(ev[2].kind, DVI_EVENT_PUT_CHAR);
    EXPECT_EQ(ev[2].code, 250);
    EXPECT_EQ(ev[3].code, 0xFFFF);
    EXPECT_EQ(ev[4].kind, DVI_EVENT_MOVE);
    EXPECT_DOUBLE_EQ(ev[4].dh, -1.0 / PT);
    EXPECT_DOUBLE_EQ(ev[5].dv, -128.0 / PT);
    EXPECT_STREQ(ev[6].fontName, "cmmi10");
    EXPECT_EQ(ev[7].code, -1);
}

TEST_F(DviTest, FontSizesFollowMagnificationAndScale)
{
    Dvi d;
    d.mag = 2000;
    d.postFonts = fontDef(1, 1, 13 * PT, 10 * PT, "cmr10") + fontDef(1, 2, 7 * PT, 7 * PT, "cmr7") + op(138);
    d.body = fontDef(1, 1, 13 * PT, 10 * PT, "cmr10") + op(172);
    Loaded t;
    load(t, build(d), TESTjoin(dir, "mag.dvi"));
    ASSERT_EQ(t.result, 0);
    EXPECT_EQ(t.p->hconv, 32768); // half the DVI units per point at magnification 2,000
    EXPECT_EQ(DVImaxFontSize(t.p), 26);
    DVIsetScale(t.p, 1.5);
    DviEvent *e;
    ASSERT_EQ(DVInextEvent(t.p, &e), DVI_EVENT);
    EXPECT_EQ(e->fontSize, 39);
}

TEST_F(DviTest, RulesAreRoundedUpAndScaled)
{
    Dvi d;
    d.body = rule(132, (int32_t)(0.4 * PT), (int32_t)(1.2 * PT)) + rule(137, 3 * PT, 2 * PT) + op(146, 3 * PT, 4);
    Loaded t;
    load(t, build(d), TESTjoin(dir, "rules.dvi"));
    ASSERT_EQ(t.result, 0);
    struct { double scale; int32_t w1, h1, w2, h2; double move; } rows[] = {
        {1.0, 2, 1, 2, 3, 3.0}, {2.0, 3, 1, 4, 6, 6.0}, {0.5, 1, 1, 1, 2, 1.5}};
    for (auto &row : rows) {
        SCOPED_TRACE(row.scale);
        DVIsetScale(t.p, row.scale);
        DVIrewind(t.p);
        int32_t last;
        std::vector<DviEvent> ev = events(t.p, &last);
        ASSERT_EQ(ev.size(), 3u);
        EXPECT_EQ(ev[0].kind, DVI_EVENT_SET_RULE);
        EXPECT_EQ(ev[0].width, row.w1);
        EXPECT_EQ(ev[0].height, row.h1);
        EXPECT_EQ(ev[1].kind, DVI_EVENT_PUT_RULE);
        EXPECT_EQ(ev[1].width, row.w2);
        EXPECT_EQ(ev[1].height, row.h2);
        EXPECT_DOUBLE_EQ(ev[2].dh, row.move);
    }
}

// w, x, y and z keep their amounts for the one-byte forms; a pop hands back
// the position the renderer had at the push, and the spacing values with it.
TEST_F(DviTest, PushSavesTheRendererPositionAndSpacing)
{
    Dvi d;
    d.body = op(151, PT, 4) + op(141) + op(151, 2 * PT, 4) + op(156, 5 * PT, 4) + op(142) + op(147) +
             op(152) + op(165, -PT, 4) + op(161) + op(170, 4 * PT, 4) + op(166);
    Loaded t;
    load(t, build(d), TESTjoin(dir, "push.dvi"));
    ASSERT_EQ(t.result, 0);
    int32_t last;
    DviEvent *e;
    ASSERT_EQ(DVInextEvent(t.p, &e), DVI_EVENT); // w4 1pt
    EXPECT_DOUBLE_EQ(e->dh, 1.0);
    t.r.h = 7.5;
    t.r.v = -3.0;
    std::vector<DviEvent> ev = events(t.p, &last);
    EXPECT_EQ(last, DVI_END);
    ASSERT_EQ(ev.size(), 9u);
    EXPECT_DOUBLE_EQ(ev[0].dh, 2.0); // w4 inside the group
    EXPECT_DOUBLE_EQ(ev[1].dh, 5.0); // x4
    EXPECT_EQ(ev[2].kind, DVI_EVENT_POSITION);
    EXPECT_DOUBLE_EQ(ev[2].h, 7.5);
    EXPECT_DOUBLE_EQ(ev[2].v, -3.0);
    EXPECT_DOUBLE_EQ(ev[3].dh, 1.0); // w0: the saved w
    EXPECT_DOUBLE_EQ(ev[4].dh, 0.0); // x0: x was 0 outside the group
    EXPECT_DOUBLE_EQ(ev[5].dv, -1.0);
    EXPECT_DOUBLE_EQ(ev[6].dv, -1.0);
    EXPECT_DOUBLE_EQ(ev[7].dv, 4.0);
    EXPECT_DOUBLE_EQ(ev[8].dv, 4.0);
}

TEST_F(DviTest, StackAndFontFaultsEndTheEvents)
{
    struct {
        const char *what;
        int32_t stack;
        std::string body;
        size_t eventsBefore;
    } cases[] = {
        {"push beyond the depth", 1, op(141) + op(143, 1, 1) + op(141) + op(143, 1, 1), 1},
        {"depth of 32,768 read unsigned", 0x8000, op(141) + op(141) + op(141) + op(142) + op(142) + op(142), 3},
        {"pop below the first level", 5, op(143, 1, 1) + op(142), 1},
        {"font without a definition", 5, op(143, 1, 1) + op(180), 1},
        {"no stack at all", 0, op(141), 0},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        Dvi d;
        d.stack = c.stack;
        d.body = c.body;
        Loaded t;
        load(t, build(d), TESTjoin(dir, "stack.dvi"));
        ASSERT_EQ(t.result, 0);
        EXPECT_LE(t.p->stackSize, c.stack + 1);
        for (int pass = 0; pass < 2; pass++) { // a rewind starts again with an empty stack
            DVIrewind(t.p);
            int32_t last;
            std::vector<DviEvent> ev = events(t.p, &last);
            EXPECT_EQ(ev.size(), c.eventsBefore);
            EXPECT_EQ(last, c.stack == 0x8000 ? DVI_END : DVI_FAILED);
        }
    }
}

TEST_F(DviTest, HugeHeightGivesTheFallbackSize)
{
    Dvi d;
    d.l = 1 << 30;
    d.count0 = 3 * PT;
    Loaded t;
    load(t, build(d), TESTjoin(dir, "tall.dvi"));
    ASSERT_EQ(t.result, 0);
    double w, h, dp;
    DVIgetSize(t.p, &w, &h, &dp);
    EXPECT_DOUBLE_EQ(h, 16384.0);
    EXPECT_DOUBLE_EQ(dp, 3.0);
    DVIsetScale(t.p, 10.0);
    DVIgetSize(t.p, &w, &h, &dp);
    EXPECT_EQ(w, 10.0);
    EXPECT_EQ(h, 10.0);
    EXPECT_EQ(dp, 10.0);
}

TEST_F(DviTest, MissingFileReportsItsName)
{
    DviParser *p = DVInew(nullptr, nullptr);
    std::string path = TESTjoin(dir, "absent.dvi");
    EXPECT_EQ(DVIparseFile(p, path.c_str()), -2);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].number, 2000);
    EXPECT_NE(reports[0].text.find("Cannot open " + path), std::string::npos);
    double w = 1, h = 1, dp = 1;
    DVIgetSize(p, &w, &h, &dp);
    EXPECT_EQ(w + h + dp, 0.0);
    DVIfree(p);
    DVIfree(nullptr);
}

// A second load replaces the first, also on the same parser after a refusal.
TEST_F(DviTest, ParsingAgainReplacesTheData)
{
    Renderer r;
    DviParser *p = DVInew(&r, position);
    ASSERT_EQ(DVIparseFile(p, TESTsourcePath("tests/graphics/data/dvi/formula.dvi").c_str()), 0);
    EXPECT_EQ(DVIparseFile(p, TESTsourcePath("tests/graphics/data/dvi/special.dvi").c_str()), -1);
    ASSERT_EQ(DVIparseFile(p, TESTsourcePath("tests/graphics/data/dvi/highchars.dvi").c_str()), 0);
    Listing l;
    ASSERT_TRUE(parseListing(TESTreadFile(TESTsourcePath("tests/graphics/data/dvi/peer/highchars.typ")), l));
    checkAgainstListing(p, r, l, 1.0);
    DVIfree(p);
}

} // namespace
