// A recording display driver for the CGM kit tests.
#include "tests/platform/cgmkit/cgmtrace.h"

#include <cmath>
#include <cstdio>

// Turns the drawing calls made while a CGM picture is parsed into text lines that can be compared.
// TRACEfile and TRACEmemory open a metafile and pass it to _parseAll, which installs the table
// from TRACEtable and parses the pictures in turn. The toolkit then calls the handlers, which add
// a record with _rec, fill it, and finish with _line. The handlers reach the current trace through
// this shared pointer, so TRACEbegin has to set it before parsing starts.
static Trace *_t;

// Two fixed decimals keep the text stable against tiny rounding differences.
static std::string _num(double v)
{
    char b[48];
    snprintf(b, sizeof b, "%.2f", v);
    std::string s = b;
    // A small negative such as -0.004 prints as "-0.00"; dropping the sign makes it equal to a
    // true zero.
    if (s == "-0.00")
        s = "0.00";
    return s;
}

// The reference points into recs, so a handler must finish with it before another record is added.
static TraceRec &_rec(int slot)
{
    _t->recs.push_back(TraceRec{slot, {}, ""});
    return _t->recs.back();
}

static void _val(TraceRec &r, double v)
{
    r.v.push_back(v);
}

// In device mode x is scaled on axis 0 and y on axis 1; otherwise the coordinates are kept as
// received.
static void _pt(TraceRec &r, ZvView *view, const CgmPoint *p)
{
    if (_t->device) {
        _val(r, ZV_SCALE(view, p->x, 0));
        _val(r, ZV_SCALE(view, p->y, 1));
    } else {
        _val(r, p->x);
        _val(r, p->y);
    }
}

// Formats the record as it stands, so it must be the handler's last step. Slot 73 with value 1
// gives "73 1.00".
static void _line(const TraceRec &r)
{
    std::string s = std::to_string(r.slot);
    for (double v : r.v)
        s += " " + _num(v);
    // The slots that carry a string show it even when empty, so slot 2 with no text still prints a
    // pair of quotes.
    if (!r.text.empty() || r.slot == 108 || r.slot == 109 || r.slot == 110 || r.slot == 0 || r.slot == 2)
        s += " \"" + r.text + "\"";
    _t->lines += s + "\n";
}

template <int S> static void _rName(ZvView *, const char *s)
{
    TraceRec &r = _rec(S);
    r.text = s;
    _line(r);
}
template <int S> static void _rVoid(ZvView *)
{
    _line(_rec(S));
}
template <int S> static void _rLong(ZvView *, int32_t v)
{
    TraceRec &r = _rec(S);
    _val(r, v);
    _line(r);
}
template <int S> static void _rShort(ZvView *, int16_t v)
{
    TraceRec &r = _rec(S);
    _val(r, v);
    _line(r);
}
template <int S> static void _rReal(ZvView *, double v)
{
    TraceRec &r = _rec(S);
    _val(r, v);
    _line(r);
}
// Index and RGB are both recorded, whichever of them the picture uses.
template <int S> static void _rColour(ZvView *, const CgmColour *c)
{
    TraceRec &r = _rec(S);
    _val(r, c->index);
    _val(r, c->red);
    _val(r, c->green);
    _val(r, c->blue);
    _line(r);
}
template <int S> static void _rRect(ZvView *view, const double *v)
{
    TraceRec &r = _rec(S);
    CgmPoint a = {v[0], v[1]}, b = {v[2], v[3]};
    // Pattern size values stay unscaled even in device mode; for other slots the four numbers are
    // two corner points.
    if (S == ZV_SLOT_PATSIZE) {
        for (int k = 0; k < 4; k++)
            _val(r, v[k]);
    } else {
        _pt(r, view, &a);
        _pt(r, view, &b);
    }
    _line(r);
}
// The count comes first, so an empty list still leaves a line with 0.
template <int S> static void _rPoints(ZvView *view, const CgmPoint *p, int32_t n)
{
    TraceRec &r = _rec(S);
    _val(r, n);
    for (int32_t k = 0; k < n; k++)
        _pt(r, view, &p[k]);
    _line(r);
}
static void _rText(ZvView *view, const CgmPoint *p, int16_t fin, const char *s)
{
    TraceRec &r = _rec(108);
    _pt(r, view, p);
    _val(r, fin);
    r.text = s;
    _line(r);
}
static void _rRestr(ZvView *view, const CgmPoint *p, int16_t fin, const char *s, double dx, double dy)
{
    TraceRec &r = _rec(109);
    _pt(r, view, p);
    _val(r, fin);
    _val(r, dx);
    _val(r, dy);
    r.text = s;
    _line(r);
}
static void _rAppend(ZvView *, int16_t fin, const char *s)
{
    TraceRec &r = _rec(110);
    _val(r, fin);
    r.text = s;
    _line(r);
}
// After the count, each point is followed by its own flag, giving x, y, flag triples.
static void _rPolySet(ZvView *view, const CgmPoint *p, const int16_t *f, int32_t n)
{
    TraceRec &r = _rec(112);
    _val(r, n);
    for (int32_t k = 0; k < n; k++) {
        _pt(r, view, &p[k]);
        _val(r, f[k]);
    }
    _line(r);
}
static void _rCell(ZvView *view, const CgmPoint *P, const CgmPoint *Q, const CgmPoint *R, int32_t nx, int32_t ny,
                   const CgmCellData *cd, int32_t, int32_t)
{
    TraceRec &r = _rec(113);
    _pt(r, view, P);
    _pt(r, view, Q);
    _pt(r, view, R);
    _val(r, nx);
    _val(r, ny);
    // Each cell as its resolved colour.
    for (int32_t y = 0; y < ny; y++)
        for (int32_t x = 0; x < nx; x++) {
            // Rows are rowBytes apart, which may differ from nx.
            uint8_t ix = cd->cells[y * cd->rowBytes + x];
            // An index beyond the colour table falls back to entry 0, so the table needs at least
            // one entry.
            const CgmRGB &c = cd->colours[ix < cd->colourCount ? ix : 0];
            // Packs the colour into one number: red 255, green 128, blue 0 gives 16711680 + 32768
            // = 16744448.
            _val(r, c.red * 65536.0 + c.green * 256.0 + c.blue);
        }
    _line(r);
}
// Unlike _rPoints, this writes the id but not the point count.
static void _rGdp(ZvView *view, int32_t id, const CgmPoint *p, int32_t n)
{
    TraceRec &r = _rec(114);
    _val(r, id);
    for (int32_t k = 0; k < n; k++)
        _pt(r, view, &p[k]);
    _line(r);
}
static void _rCircle(ZvView *view, const CgmPoint *c, double rad)
{
    TraceRec &r = _rec(116);
    _pt(r, view, c);
    // A radius is a length, not a position, so it goes through the distance scaling.
    _val(r, _t->device ? ZV_SCALE_DIST(view, rad) : rad);
    _line(r);
}
template <int S> static void _rArc3(ZvView *view, const CgmPoint *a, const CgmPoint *b, const CgmPoint *c)
{
    TraceRec &r = _rec(S);
    _pt(r, view, a);
    _pt(r, view, b);
    _pt(r, view, c);
    _line(r);
}
static void _rArc3C(ZvView *view, const CgmPoint *a, const CgmPoint *b, const CgmPoint *c, int16_t t)
{
    TraceRec &r = _rec(118);
    _pt(r, view, a);
    _pt(r, view, b);
    _pt(r, view, c);
    _val(r, t);
    _line(r);
}
// Shared by both centre arcs. Only the centre and radius follow device mode; the four values
// between them are recorded as given.
static void _ctr(TraceRec &r, ZvView *view, const CgmPoint *c, double a, double b, double d, double e, double rad)
{
    _pt(r, view, c);
    _val(r, a);
    _val(r, b);
    _val(r, d);
    _val(r, e);
    _val(r, _t->device ? ZV_SCALE_DIST(view, rad) : rad);
}
static void _rArcCtr(ZvView *view, const CgmPoint *c, double a, double b, double d, double e, double rad)
{
    TraceRec &r = _rec(119);
    _ctr(r, view, c, a, b, d, e, rad);
    _line(r);
}
static void _rArcCtrC(ZvView *view, const CgmPoint *c, double a, double b, double d, double e, double rad,
                      int16_t t)
{
    TraceRec &r = _rec(120);
    _ctr(r, view, c, a, b, d, e, rad);
    _val(r, t);
    _line(r);
}
static void _rEll(ZvView *view, const CgmPoint *c, const CgmPoint *d1, const CgmPoint *d2)
{
    TraceRec &r = _rec(121);
    _pt(r, view, c);
    _pt(r, view, d1);
    _pt(r, view, d2);
    _line(r);
}
static void _rEllArc(ZvView *view, const CgmPoint *c, const CgmPoint *d1, const CgmPoint *d2, double a, double b,
                     double d, double e)
{
    TraceRec &r = _rec(122);
    _pt(r, view, c);
    _pt(r, view, d1);
    _pt(r, view, d2);
    for (double v : {a, b, d, e})
        _val(r, v);
    _line(r);
}
static void _rEllArcC(ZvView *view, const CgmPoint *c, const CgmPoint *d1, const CgmPoint *d2, double a,
                      double b, double d, double e, int16_t t)
{
    TraceRec &r = _rec(123);
    _pt(r, view, c);
    _pt(r, view, d1);
    _pt(r, view, d2);
    for (double v : {a, b, d, e})
        _val(r, v);
    _val(r, t);
    _line(r);
}
// The vector components are recorded unscaled in both modes.
static void _rVectors(ZvView *, const CgmPoint *a, const CgmPoint *b)
{
    TraceRec &r = _rec(155);
    for (double v : {a->x, a->y, b->x, b->y})
        _val(r, v);
    _line(r);
}
static void _rAlign(ZvView *, int16_t h, int16_t v, double a, double b)
{
    TraceRec &r = _rec(157);
    // The casts give the braced list a single element type, without which it would not compile.
    for (double x : {(double)h, (double)v, a, b})
        _val(r, x);
    _line(r);
}
static void _rPoint(ZvView *view, const CgmPoint *p)
{
    TraceRec &r = _rec(170);
    _pt(r, view, p);
    _line(r);
}
static void _rTable(ZvView *, int16_t a, int16_t b, int16_t, int16_t)
{
    TraceRec &r = _rec(173);
    _val(r, a);
    _val(r, b);
    _line(r);
}

// Erases the handler's signature so that all fit one table. The call must use the real signature
// again, so each handler's parameters have to match what the toolkit passes for its slot.
template <class F> static ZvProc _p(F f)
{
    return reinterpret_cast<ZvProc>(f);
}

#define SHORT(S) t[S] = _p(&_rShort<S>)
#define REAL(S) t[S] = _p(&_rReal<S>)
#define COLOUR(S) t[S] = _p(&_rColour<S>)

// Slots not assigned here stay null, because the static array starts zeroed. The template argument
// must equal the index, since it becomes the number printed at the start of the line.
const ZvProc *TRACEtable()
{
    static ZvProc t[ZV_SLOT_COUNT];
    // Slot 0 doubles as the mark that the table has been filled.
    if (t[0])
        return t;
    t[0] = _p(&_rName<0>);
    t[1] = _p(&_rVoid<1>);
    t[2] = _p(&_rName<2>);
    t[3] = _p(&_rLong<3>);
    t[4] = _p(&_rVoid<4>);
    COLOUR(72);
    SHORT(73);
    t[74] = _p(&_rRect<74>);
    SHORT(75);
    t[105] = _p(&_rPoints<105>);
    t[106] = _p(&_rPoints<106>);
    t[107] = _p(&_rPoints<107>);
    t[108] = _p(&_rText);
    t[109] = _p(&_rRestr);
    t[110] = _p(&_rAppend);
    t[111] = _p(&_rPoints<111>);
    t[112] = _p(&_rPolySet);
    t[113] = _p(&_rCell);
    t[114] = _p(&_rGdp);
    t[115] = _p(&_rRect<115>);
    t[116] = _p(&_rCircle);
    t[117] = _p(&_rArc3<117>);
    t[118] = _p(&_rArc3C);
    t[119] = _p(&_rArcCtr);
    t[120] = _p(&_rArcCtrC);
    t[121] = _p(&_rEll);
    t[122] = _p(&_rEllArc);
    t[123] = _p(&_rEllArcC);
    SHORT(140); SHORT(141); SHORT(144); SHORT(145); SHORT(148); SHORT(149); SHORT(150); SHORT(156);
    SHORT(158); SHORT(159); SHORT(160); SHORT(161); SHORT(163); SHORT(164); SHORT(165); SHORT(166);
    SHORT(169);
    REAL(142); REAL(146); REAL(151); REAL(152); REAL(154); REAL(167);
    COLOUR(143); COLOUR(147); COLOUR(153); COLOUR(162); COLOUR(168);
    t[155] = _p(&_rVectors);
    t[157] = _p(&_rAlign);
    t[170] = _p(&_rPoint);
    t[172] = _p(&_rRect<172>);
    t[173] = _p(&_rTable);
    return t;
}

// The trace must stay alive for as long as handlers may run.
void TRACEbegin(Trace *t)
{
    _t = t;
}

// Takes ownership of m and destroys it. The count in pictures, which must not be null, is -1 if
// there is no metafile and 0 if it is not a valid CGM.
static Trace _parseAll(MetaFile *m, bool device, int *pictures)
{
    Trace t;
    t.device = device;
    *pictures = -1;
    if (!m)
        return t;
    *pictures = META_VALID_CGM(m) ? m->pictureCount : 0;
    ZvView *v = ZV_CREATE(m);
    if (v) {
        // The driver is installed first because the next calls need its id.
        int16_t id = ZV_INSTALL_PARSE_DRIVER(v, TRACEtable());
        ZV_SET_CUR_DISP(v, id);
        ZV_SET_DISP_EXT(v, id, 0, 1000, 1000, 0);
        // Picture numbers start at 1. All pictures append to the same trace.
        for (int32_t p = 1; p <= v->pictureCount; p++) {
            ZV_SET_PICT_NUM(v, p);
            ZV_RESET_DISP_EXT(v, id);
            TRACEbegin(&t);
            int r = ZV_CGM_META_PARSE(v, nullptr);
            // Written after the picture's own lines, so the result code also closes that picture's
            // section.
            t.lines += "parse " + std::to_string(r) + "\n";
        }
        // The view was created from the metafile, so it goes first.
        ZV_DESTROY(v);
    }
    META_DESTROY(m);
    return t;
}

Trace TRACEfile(const std::string &path, bool device, int *pictures)
{
    return _parseAll(META_CREATE(path.c_str()), device, pictures);
}

// The length is passed explicitly, so zero bytes in the data do not cut it short. The buffer stays
// with the caller and outlives the parse.
Trace TRACEmemory(const std::string &bytes, bool device, int *pictures)
{
    return _parseAll(META_CREATE_FROM_MEMORY(bytes.data(), bytes.size()), device, pictures);
}
