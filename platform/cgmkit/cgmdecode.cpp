// Element decoding of the CGM viewer kit: binary (ISO 8632-3) and clear-text
// (ISO 8632-4) readers behind one parameter cursor, the descriptor state, the
// picture index and the parse of a picture into the display callbacks.
// Layouts are described in docs/cgmkit.md.
#include "platform/cgmkit/cgmdecode.h"

#include <cmath>
#include <cstring>

#include "core/os.h"
#include "platform/cgmkit/cgmgeom.h"

// The heap counter counts every OSmalloc call, failed ones too, and every
// OSfree call: a failed allocation is answered with OSfree(NULL), and only
// blocks that exist are freed otherwise.
static void _release(void *p)
{
    if (p)
        OSfree(p);
}

// ---- Elements --------------------------------------------------------------

enum { _CT_DEFAULTS_BEGIN = 1000, _CT_DEFAULTS_END = 1001 };
// Cells of one cell array, and points of one element, are bounded so that a
// damaged count cannot ask for a huge block.
enum { _MAX_CELLS = 1 << 24, _MAX_POINTS = 1 << 22 };

// One element as _next leaves it. p normally points straight into the file data; it points into
// owned only when a binary element was split into partitions. Either way it is valid until the
// next _next or _elemFree on the same _Elem. cls and id are both -1 for an empty clear-text
// element or a name that is not in _names.
struct _Elem {
    int cls, id;
    const uint8_t *p; // parameters: binary bytes, or clear text characters
    size_t n;
    uint8_t *owned;   // joined partitions of a long binary element
    size_t start;     // offset of the element in the data
};

// A read position over a span of elements. The span need not be the whole file: _CGMparse sets
// size to the end of one picture, and _defaultsReplacement reads the inside of a single element.
struct _Reader {
    const uint8_t *d;
    size_t size, pos;
    int enc;
};

struct _NameId {
    const char *name;
    int cls, id;
};

// Maps clear-text names to the class and id that a binary header carries, so everything after
// _next works on one numbering. LINE and POLYLINE are two spellings of 4/1. The ids 1000 and 1001
// cannot clash with a binary element, whose id field has 7 bits and ends at 127.
static const _NameId _names[] = {
    {"BEGMF", 0, 1}, {"ENDMF", 0, 2}, {"BEGPIC", 0, 3}, {"BEGPICBODY", 0, 4}, {"ENDPIC", 0, 5},
    {"MFVERSION", 1, 1}, {"MFDESC", 1, 2}, {"VDCTYPE", 1, 3}, {"INTEGERPREC", 1, 4}, {"REALPREC", 1, 5},
    {"INDEXPREC", 1, 6}, {"COLRPREC", 1, 7}, {"COLRINDEXPREC", 1, 8}, {"MAXCOLRINDEX", 1, 9},
    {"COLRVALUEEXT", 1, 10}, {"MFELEMLIST", 1, 11}, {"FONTLIST", 1, 13}, {"CHARSETLIST", 1, 14},
    {"CHARCODING", 1, 15}, {"BEGMFDEFAULTS", 1, _CT_DEFAULTS_BEGIN}, {"ENDMFDEFAULTS", 1, _CT_DEFAULTS_END},
    {"SCALEMODE", 2, 1}, {"COLRMODE", 2, 2}, {"LINEWIDTHMODE", 2, 3}, {"MARKERSIZEMODE", 2, 4},
    {"EDGEWIDTHMODE", 2, 5}, {"VDCEXT", 2, 6}, {"BACKCOLR", 2, 7},
    {"VDCINTEGERPREC", 3, 1}, {"VDCREALPREC", 3, 2}, {"AUXCOLR", 3, 3}, {"TRANSPARENCY", 3, 4},
    {"CLIPRECT", 3, 5}, {"CLIP", 3, 6},
    {"LINE", 4, 1}, {"POLYLINE", 4, 1}, {"DISJTLINE", 4, 2}, {"MARKER", 4, 3}, {"TEXT", 4, 4},
    {"RESTRTEXT", 4, 5}, {"APNDTEXT", 4, 6}, {"POLYGON", 4, 7}, {"POLYGONSET", 4, 8}, {"CELLARRAY", 4, 9},
    {"GDP", 4, 10}, {"RECT", 4, 11}, {"CIRCLE", 4, 12}, {"ARC3PT", 4, 13}, {"ARC3PTCLOSE", 4, 14},
    {"ARCCTR", 4, 15}, {"ARCCTRCLOSE", 4, 16}, {"ELLIPSE", 4, 17}, {"ELLIPARC", 4, 18},
    {"ELLIPARCCLOSE", 4, 19}, {"ARCCTRREV", 4, 20}, {"POLYBEZIER", 4, 26},
    {"BEGFIGURE", 0, 8}, {"ENDFIGURE", 0, 9}, {"NEWREGION", 3, 10},
    {"LINEINDEX", 5, 1}, {"LINETYPE", 5, 2}, {"LINEWIDTH", 5, 3}, {"LINECOLR", 5, 4}, {"MARKERINDEX", 5, 5},
    {"MARKERTYPE", 5, 6}, {"MARKERSIZE", 5, 7}, {"MARKERCOLR", 5, 8}, {"TEXTINDEX", 5, 9},
    {"TEXTFONTINDEX", 5, 10}, {"TEXTPREC", 5, 11}, {"CHAREXPAN", 5, 12}, {"CHARSPACE", 5, 13},
    {"TEXTCOLR", 5, 14}, {"CHARHEIGHT", 5, 15}, {"CHARORI", 5, 16}, {"TEXTPATH", 5, 17},
    {"TEXTALIGN", 5, 18}, {"CHARSETINDEX", 5, 19}, {"ALTCHARSETINDEX", 5, 20}, {"FILLINDEX", 5, 21},
    {"INTSTYLE", 5, 22}, {"FILLCOLR", 5, 23}, {"HATCHINDEX", 5, 24}, {"PATINDEX", 5, 25},
    {"EDGEINDEX", 5, 26}, {"EDGETYPE", 5, 27}, {"EDGEWIDTH", 5, 28}, {"EDGECOLR", 5, 29},
    {"EDGEVIS", 5, 30}, {"FILLREFPT", 5, 31}, {"PATTABLE", 5, 32}, {"PATSIZE", 5, 33},
    {"COLRTABLE", 5, 34}, {"ASF", 5, 35},
    {"ESCAPE", 6, 1}, {"MESSAGE", 7, 1}, {"APPLDATA", 7, 2},
};

// Covers the ASCII letters alone and so does not depend on the locale. _ctNumber also uses it to
// turn radix digits such as 'f' into 'F'.
static int _upper(int c)
{
    return c >= 'a' && c <= 'z' ? c - 32 : c;
}

// Digits belong to names because of words such as ARC3PT. The characters _ and $ are collected
// too, and _sameName then passes over them.
static bool _isNameChar(int c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '$';
}

// The comma counts as a blank, so "1,2" and "1 2" read as the same two numbers.
static bool _isSpace(int c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v' || c == ',';
}

// Compares a clear-text word with a name: case and the characters _ and $ do
// not count, as the clear-text encoding says.
static bool _sameName(const uint8_t *w, size_t n, const char *name)
{
    // i walks the word from the file while name walks the table entry. "Line_Type" matches
    // LINETYPE: the underscore is stepped over before the T is compared.
    size_t i = 0;
    for (; *name; name++) {
        while (i < n && (w[i] == '_' || w[i] == '$'))
            i++;
        if (i >= n || _upper(w[i]) != _upper((unsigned char)*name))
            return false;
        i++;
    }
    while (i < n && (w[i] == '_' || w[i] == '$'))
        i++;
    // The whole word must be used up, otherwise "LINES" would match LINE.
    return i == n;
}

// Skips blanks, commas and %comments%; false at the end of the data.
static bool _ctSkip(const uint8_t *d, size_t size, size_t *pos)
{
    // A comment may be followed by more blanks or another comment, hence the loop. A comment that
    // is never closed runs to the end of the data and gives false. *pos is moved in either case.
    size_t i = *pos;
    for (;;) {
        while (i < size && _isSpace(d[i]))
            i++;
        if (i < size && d[i] == '%') {
            i++;
            while (i < size && d[i] != '%')
                i++;
            if (i < size)
                i++;
            continue;
        }
        break;
    }
    *pos = i;
    return i < size;
}

// Clearing owned makes a second call harmless. p is left as it was, so for a joined element it
// must not be read after this.
static void _elemFree(_Elem *e)
{
    if (e->owned)
        OSfree(e->owned);
    e->owned = nullptr;
}

// The next element. 1 with an element, 0 at the end of the data, -1 when
// the data is damaged or memory ran out (*nomem set).
static int _next(_Reader *r, _Elem *e, bool *nomem)
{
    // The previous element's joined block is released first, so the caller must start with a
    // zeroed _Elem and must be finished with the old parameters before asking for the next.
    _elemFree(e);
    e->owned = nullptr;
    *nomem = false;
    if (r->enc == META_ENC_BINARY) {
        // Exactly at the end is a normal end of data; a single byte left over cannot hold a header
        // word and counts as damage.
        if (r->pos + 2 > r->size)
            return r->pos >= r->size ? 0 : -1;
        e->start = r->pos;
        const uint8_t *d = r->d;
        // The header word holds the class in bits 15-12, the id in bits 11-5 and the length in
        // bits 4-0. For example 0x4028 is class 4, id 1, 8 bytes: a polyline of two points at 16
        // bits per coordinate. Length 31 announces the long form.
        unsigned w = (unsigned)d[r->pos] << 8 | d[r->pos + 1];
        r->pos += 2;
        e->cls = (int)(w >> 12);
        e->id = (int)((w >> 5) & 0x7F);
        size_t len = w & 31;
        if (len != 31) {
            if (r->pos + len > r->size)
                return -1;
            e->p = d + r->pos;
            e->n = len;
            // Elements start on even offsets, so an odd length is followed by a pad byte: length 5
            // moves the position by 6. The pad byte may be missing at the very end of the data,
            // hence the clamp below.
            r->pos += len + (len & 1);
            if (r->pos > r->size)
                r->pos = r->size;
            return 1;
        }
        // Long form: partitions, each with a length word whose bit 15 says
        // that another partition follows.
        size_t total = 0, scan = r->pos;
        // This first pass checks each partition against the data and adds up the lengths. The
        // copying pass further down repeats the same walk without bounds checks and relies on this
        // one having succeeded.
        bool more = true;
        int parts = 0;
        while (more) {
            if (scan + 2 > r->size)
                return -1;
            unsigned lw = (unsigned)d[scan] << 8 | d[scan + 1];
            more = (lw & 0x8000) != 0;
            size_t pl = lw & 0x7FFF;
            scan += 2;
            if (scan + pl > r->size)
                return -1;
            total += pl;
            scan += pl + (pl & 1);
            if (scan > r->size)
                scan = r->size;
            parts++;
        }
        // With one partition the parameters are already contiguous, so no copy is needed; the 2
        // skips the length word.
        if (parts == 1) {
            e->p = d + r->pos + 2;
            e->n = total;
            r->pos = scan;
            return 1;
        }
        // All partitions may have length 0, and a request for one byte keeps a null result meaning
        // that memory ran out.
        e->owned = (uint8_t *)OSmalloc(total ? total : 1);
        if (!e->owned) {
            OSfree(e->owned);
            // Moving past the element even though it could not be joined lets _CGMparse report the
            // shortage and go on with the next element instead of meeting this one again.
            r->pos = scan;
            *nomem = true;
            return -1;
        }
        size_t at = r->pos, o = 0;
        more = true;
        while (more) {
            unsigned lw = (unsigned)d[at] << 8 | d[at + 1];
            more = (lw & 0x8000) != 0;
            size_t pl = lw & 0x7FFF;
            OSmemcpy(e->owned + o, d + at + 2, pl);
            o += pl;
            at += 2 + pl + (pl & 1);
        }
        e->p = e->owned;
        e->n = total;
        r->pos = scan;
        return 1;
    }
    // Clear text: a name, then parameters up to ';' or '/' outside strings
    // and comments.
    const uint8_t *d = r->d;
    if (!_ctSkip(d, r->size, &r->pos))
        return 0;
    e->start = r->pos;
    size_t i = r->pos;
    // A lone terminator gives class -1, which matches none of the class tests in _applyState,
    // _CGMindex and _CGMparse.
    if (d[i] == ';' || d[i] == '/') { // an empty element
        r->pos = i + 1;
        e->cls = -1;
        e->id = -1;
        e->p = d + i;
        e->n = 0;
        return 1;
    }
    size_t nameStart = i;
    while (i < r->size && _isNameChar(d[i]))
        i++;
    if (i == nameStart)
        return -1;
    // An unknown name keeps -1 for both numbers, yet its parameters are still scanned up to the
    // terminator below, so the reader stays in step with the elements that follow.
    e->cls = -1;
    e->id = -1;
    for (const _NameId &n : _names) {
        if (_sameName(d + nameStart, i - nameStart, n.name)) {
            e->cls = n.cls;
            e->id = n.id;
            break;
        }
    }
    size_t ps = i;
    while (i < r->size && d[i] != ';' && d[i] != '/') {
        // Inside quotes ';', '/' and '%' are plain characters, so the string must be walked to its
        // closing quote. A doubled quote is part of the text: in 'a;b''c' the element does not end
        // at the semicolon, nor the string at the middle pair.
        if (d[i] == '"' || d[i] == '\'') {
            uint8_t q = d[i++];
            for (;;) {
                if (i >= r->size)
                    return -1;
                if (d[i] == q) {
                    if (i + 1 < r->size && d[i + 1] == q) {
                        i += 2;
                        continue;
                    }
                    i++;
                    break;
                }
                i++;
            }
            continue;
        }
        // The scan stops on the closing '%', and the i++ after this block steps over it. The
        // comment stays inside the parameter span; _ctTok skips it again when the parameters are
        // read.
        if (d[i] == '%') {
            i++;
            while (i < r->size && d[i] != '%')
                i++;
            if (i >= r->size)
                return -1;
        }
        i++;
    }
    if (i >= r->size)
        return -1; // no terminator: a cut file
    // The span is raw text without the terminator. Brackets, commas and comments are still in it
    // and are dealt with by the parameter readers.
    e->p = d + ps;
    e->n = i - ps;
    r->pos = i + 1;
    return 1;
}

// ---- Parameters ------------------------------------------------------------

struct _Params {
    int enc;
    // Precisions are looked up here at each read, so a change made by _applyState counts from the
    // next value on.
    const _MetaState *st;
    const uint8_t *p;
    size_t n, i;
    bool bad;
};

// Nothing is copied: the cursor reads the element's own bytes, so the _Elem must outlive it and
// must not be passed to _next in the meantime.
static void _pInit(_Params *c, int enc, const _MetaState *st, const _Elem *e)
{
    c->enc = enc;
    c->st = st;
    c->p = e->p;
    c->n = e->n;
    c->i = 0;
    c->bad = false;
}

// Binary: a signed or unsigned big-endian integer of `bits` (8, 16, 24, 32).
static int64_t _bInt(_Params *c, int bits, bool isSigned)
{
    int bytes = bits / 8;
    if (bits % 8 || bytes < 1 || bytes > 4) {
        c->bad = true;
        return 0;
    }
    // Jumping to the end on a short parameter makes _more answer false, so loops that read to the
    // end of the element stop.
    if (c->i + (size_t)bytes > c->n) {
        c->bad = true;
        c->i = c->n;
        return 0;
    }
    uint32_t v = 0;
    for (int k = 0; k < bytes; k++)
        v = v << 8 | c->p[c->i++];
    // Sign extension by subtraction: the 16-bit value 0xFFFE is 65534, its top bit is set, and
    // 65534 - 65536 gives -2. Four-byte values get the same effect from the cast below.
    if (isSigned && bytes < 4 && (v & (1u << (bits - 1))))
        return (int64_t)v - ((int64_t)1 << bits);
    if (isSigned && bytes == 4)
        return (int32_t)v;
    return v;
}

static double _bReal(_Params *c, int form, int exp, int frac)
{
    if (form == 1) { // fixed point: signed whole part, unsigned fraction
        if (exp == 16 && frac == 16) {
            // The fraction is added to the whole part even when that is negative, so -1.25 is
            // stored as whole part -2 and fraction 49152: -2 + 49152 / 65536 = -1.25.
            int64_t w = _bInt(c, 16, true);
            int64_t f = _bInt(c, 16, false);
            return (double)w + (double)f / 65536.0;
        }
        if (exp == 32 && frac == 32) {
            int64_t w = _bInt(c, 32, true);
            int64_t f = _bInt(c, 32, false);
            return (double)w + (double)f / 4294967296.0;
        }
        c->bad = true;
        return 0;
    }
    // The exponent count includes the sign bit, so 9 and 23 are an IEEE single and 12 and 52 a
    // double. The bit pattern is copied into the float as it stands. Infinity and NaN become 0
    // without marking the parameters bad, which keeps non-finite numbers out of the geometry.
    if (exp == 9 && frac == 23) {
        uint32_t v = (uint32_t)_bInt(c, 32, false);
        float f;
        memcpy(&f, &v, 4);
        return std::isfinite(f) ? f : 0.0;
    }
    if (exp == 12 && frac == 52) {
        // The high word is stored first. Both reads stand in one declaration, whose declarators
        // are evaluated from left to right, so their order is fixed.
        uint64_t hi = (uint64_t)_bInt(c, 32, false), lo = (uint64_t)_bInt(c, 32, false);
        uint64_t v = hi << 32 | lo;
        double f;
        memcpy(&f, &v, 8);
        return std::isfinite(f) ? f : 0.0;
    }
    c->bad = true;
    return 0;
}

// Clear text: moves to the next token; false at the end of the parameters.
static bool _ctTok(_Params *c)
{
    // Brackets are treated as blanks, so "(1,2) (3,4)" yields four plain numbers. The loop repeats
    // because blanks may follow a comment.
    for (;;) {
        while (c->i < c->n && (_isSpace(c->p[c->i]) || c->p[c->i] == '(' || c->p[c->i] == ')'))
            c->i++;
        if (c->i < c->n && c->p[c->i] == '%') {
            c->i++;
            while (c->i < c->n && c->p[c->i] != '%')
                c->i++;
            if (c->i < c->n)
                c->i++;
            continue;
        }
        return c->i < c->n;
    }
}

static double _ctNumber(_Params *c)
{
    if (!_ctTok(c)) {
        c->bad = true;
        return 0;
    }
    char buf[64];
    size_t k = 0;
    while (c->i < c->n && k < sizeof buf - 1) {
        int ch = c->p[c->i];
        // The letters a-f are accepted for radix digits, and e also serves as the exponent mark.
        // Which of the two applies is decided later by whether the collected text holds a '#'.
        if ((ch >= '0' && ch <= '9') || ch == '+' || ch == '-' || ch == '.' || ch == 'e' || ch == 'E' ||
            ch == '#' || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F'))
            buf[k++] = (char)ch;
        else
            break;
        c->i++;
    }
    buf[k] = 0;
    if (k == 0) {
        c->bad = true;
        c->i++; // never stall on a stray character
        return 0;
    }
    char *hash = strchr(buf, '#');
    // The base is read in decimal in front of the '#', with a sign stepped over and applied at the
    // end. 16#FF gives 255, and -8#17 gives -(1 * 8 + 7) = -15.
    if (hash) { // radix form: base#digits
        int base = atoi(buf[0] == '-' || buf[0] == '+' ? buf + 1 : buf);
        if (base < 2 || base > 16) {
            c->bad = true;
            return 0;
        }
        double v = 0;
        for (char *q = hash + 1; *q; q++) {
            int dgt = *q >= '0' && *q <= '9' ? *q - '0' : _upper(*q) - 'A' + 10;
            // Characters that are collected but are not digits of this base end up here as well: a
            // '.' computes to a negative digit, and an 8 is too large in base 8.
            if (dgt < 0 || dgt >= base) {
                c->bad = true;
                return 0;
            }
            v = v * base + dgt;
        }
        return buf[0] == '-' ? -v : v;
    }
    char *end = nullptr;
    double v = strtod(buf, &end);
    // Text without a leading number leaves end at buf, and a number too large for a double, such
    // as 1e999, comes back infinite; both count as damage.
    if (end == buf || !std::isfinite(v)) {
        c->bad = true;
        return 0;
    }
    return v;
}

// In binary a single leftover byte counts as more, so a loop may start on an incomplete value and
// must still test bad after reading. In clear text the call also moves the cursor to the next
// token.
static bool _more(_Params *c)
{
    if (c->enc == META_ENC_BINARY)
        return c->i < c->n;
    return _ctTok(c);
}

// Converting a double outside the int32_t range is undefined in C++, so the limits are applied
// first. Inside the range the fraction is cut towards zero: 2.9 gives 2 and -2.9 gives -2.
static int32_t _clampInt(double v)
{
    if (v > 2147483647.0)
        return 2147483647;
    if (v < -2147483648.0)
        return INT32_MIN;
    return (int32_t)v;
}

static int32_t _pInt(_Params *c)
{
    if (c->enc == META_ENC_BINARY)
        return (int32_t)_bInt(c, c->st->intPrec, true);
    return _clampInt(_ctNumber(c));
}

static int32_t _pIndex(_Params *c)
{
    if (c->enc == META_ENC_BINARY)
        return (int32_t)_bInt(c, c->st->indexPrec, true);
    return _clampInt(_ctNumber(c));
}

static double _pReal(_Params *c)
{
    if (c->enc == META_ENC_BINARY)
        return _bReal(c, c->st->realForm, c->st->realExp, c->st->realFrac);
    return _ctNumber(c);
}

// Coordinates have their own type and precisions, separate from those of _pInt and _pReal. With
// the defaults a binary coordinate is a 16-bit integer, whereas a binary real is 16.16 fixed
// point.
static double _pVdc(_Params *c)
{
    if (c->enc == META_ENC_BINARY) {
        if (c->st->vdcType == 0)
            return (double)_bInt(c, c->st->vdcIntPrec, true);
        return _bReal(c, c->st->vdcRealForm, c->st->vdcRealExp, c->st->vdcRealFrac);
    }
    return _ctNumber(c);
}

static CgmPoint _pPoint(_Params *c)
{
    CgmPoint p;
    // Separate statements fix the order x, then y; as arguments of one call the two reads could
    // happen in either order.
    p.x = _pVdc(c);
    p.y = _pVdc(c);
    return p;
}

// An enumeration: 16-bit in binary, a keyword of `names` (or a number) in
// clear text. Unknown keywords give -1.
static int32_t _pEnum(_Params *c, const char *const *names)
{
    // Binary enumerations are 16 bits wide whatever INTEGER PRECISION says, so intPrec is not used
    // here.
    if (c->enc == META_ENC_BINARY)
        return (int32_t)_bInt(c, 16, true);
    if (!_ctTok(c)) {
        c->bad = true;
        return 0;
    }
    int ch = c->p[c->i];
    if ((ch >= '0' && ch <= '9') || ch == '-' || ch == '+')
        return _clampInt(_ctNumber(c));
    size_t s = c->i;
    while (c->i < c->n && _isNameChar(c->p[c->i]))
        c->i++;
    if (c->i == s) {
        c->i++;
        c->bad = true;
        return 0;
    }
    // The result is the keyword's position in the list, which must therefore equal the number a
    // binary file would hold. With a null list any keyword gives -1.
    for (int k = 0; names && names[k]; k++)
        if (_sameName(c->p + s, c->i - s, names[k]))
            return k;
    return -1;
}

// A string: a heap copy (OSmalloc), NULL when memory runs out (*nomem).
static char *_pString(_Params *c, bool *nomem)
{
    size_t len = 0;
    const uint8_t *src = nullptr;
    char *out = nullptr;
    if (c->enc == META_ENC_BINARY) {
        if (c->i >= c->n) {
            c->bad = true;
            return nullptr;
        }
        // One byte holds the length up to 254; the value 255 announces length words instead.
        len = c->p[c->i++];
        if (len == 255) { // long string: 15-bit length words with a continuation bit
            size_t total = 0, scan = c->i;
            bool more = true;
            // The first pass checks the pieces and adds up their lengths, the second copies them.
            // Unlike the partitions of an element in _next, the pieces of a string have no pad
            // byte after an odd length.
            while (more) {
                if (scan + 2 > c->n) {
                    c->bad = true;
                    return nullptr;
                }
                unsigned w = (unsigned)c->p[scan] << 8 | c->p[scan + 1];
                more = (w & 0x8000) != 0;
                size_t pl = w & 0x7FFF;
                scan += 2;
                if (scan + pl > c->n) {
                    c->bad = true;
                    return nullptr;
                }
                total += pl;
                scan += pl;
            }
            out = (char *)OSmalloc(total + 1);
            if (!out) {
                OSfree(out);
                *nomem = true;
                // The string is skipped even when it could not be stored, so the cursor stands at
                // the parameter after it.
                c->i = scan;
                return nullptr;
            }
            size_t o = 0;
            more = true;
            while (more) {
                unsigned w = (unsigned)c->p[c->i] << 8 | c->p[c->i + 1];
                more = (w & 0x8000) != 0;
                size_t pl = w & 0x7FFF;
                OSmemcpy(out + o, c->p + c->i + 2, pl);
                o += pl;
                c->i += 2 + pl;
            }
            out[o] = 0;
            return out;
        }
        if (c->i + len > c->n) {
            c->bad = true;
            return nullptr;
        }
        src = c->p + c->i;
        c->i += len;
        out = (char *)OSmalloc(len + 1);
        if (!out) {
            OSfree(out);
            *nomem = true;
            return nullptr;
        }
        OSmemcpy(out, src, len);
        out[len] = 0;
        return out;
    }
    if (!_ctTok(c) || (c->p[c->i] != '"' && c->p[c->i] != '\'')) {
        c->bad = true;
        return nullptr;
    }
    uint8_t q = c->p[c->i++];
    // count is the length of the stored text, in which a doubled quote is one character: "it""s"
    // counts 4, and 5 bytes are requested. The copy loop below drops the second quote of each pair
    // and so fills exactly that many.
    size_t s = c->i, count = 0;
    while (c->i < c->n) {
        if (c->p[c->i] == q) {
            if (c->i + 1 < c->n && c->p[c->i + 1] == q) {
                c->i += 2;
                count++;
                continue;
            }
            break;
        }
        c->i++;
        count++;
    }
    size_t e = c->i;
    if (c->i < c->n)
        c->i++;
    out = (char *)OSmalloc(count + 1);
    if (!out) {
        OSfree(out);
        *nomem = true;
        return nullptr;
    }
    size_t o = 0;
    for (size_t k = s; k < e; k++) {
        out[o++] = (char)c->p[k];
        if (c->p[k] == q)
            k++; // a doubled quote stands for one
    }
    out[o] = 0;
    return out;
}

// Maps lo..hi linearly onto 0..255 with rounding, and clamps values outside. With an extent of 0
// to 65535 the value 32768 gives 127.502 + 0.5, cut to 128. An extent of zero width gives 0 rather
// than a division by zero.
static uint16_t _scale255(int64_t v, int32_t lo, int32_t hi)
{
    if (hi == lo)
        return 0;
    double f = ((double)v - lo) / ((double)hi - lo);
    if (f < 0)
        f = 0;
    if (f > 1)
        f = 1;
    return (uint16_t)std::floor(f * 255.0 + 0.5);
}

// A direct colour (three components at `bits`, 0 = the colour precision).
static CgmRGB _pDirect(_Params *c, int bits)
{
    const _MetaState *st = c->st;
    int64_t v[3];
    // Components are read unsigned and kept in 64 bits, so a 32-bit component above 0x7FFFFFFF
    // does not turn negative before _scale255 clamps it.
    for (int k = 0; k < 3; k++) {
        if (c->enc == META_ENC_BINARY)
            v[k] = _bInt(c, bits ? bits : st->colourPrec, false);
        else
            v[k] = _clampInt(_ctNumber(c));
    }
    CgmRGB rgb;
    rgb.red = _scale255(v[0], st->cvMin[0], st->cvMax[0]);
    rgb.green = _scale255(v[1], st->cvMin[1], st->cvMax[1]);
    rgb.blue = _scale255(v[2], st->cvMin[2], st->cvMax[2]);
    return rgb;
}

static int32_t _pColourIndex(_Params *c, int bits)
{
    if (c->enc == META_ENC_BINARY)
        return (int32_t)_bInt(c, bits ? bits : c->st->colourIndexPrec, false);
    return _clampInt(_ctNumber(c));
}

static CgmColour _fromIndex(const _MetaState *st, int32_t index)
{
    CgmColour col;
    // The mask keeps the lookup inside the 256 entries: index 300 takes the colour of entry 44.
    // The callback still sees 300 in col.index. The colour is copied, so a later COLRTABLE does
    // not change what was already delivered.
    const CgmRGB &t = st->table[(uint32_t)index & 255];
    col.index = index;
    col.red = t.red;
    col.green = t.green;
    col.blue = t.blue;
    return col;
}

// A colour in the picture's colour selection mode.
static CgmColour _pColour(_Params *c)
{
    if (c->st->colourMode == 0)
        return _fromIndex(c->st, _pColourIndex(c, 0));
    CgmRGB rgb = _pDirect(c, 0);
    CgmColour col;
    // Index -1 tells the callback that the colour was given directly and has no table entry.
    col.index = -1;
    col.red = rgb.red;
    col.green = rgb.green;
    col.blue = rgb.blue;
    return col;
}

// ---- Descriptor state ------------------------------------------------------

static const CgmRGB _defaultTable[8] = {{255, 255, 255}, {0, 0, 0},     {255, 0, 0},   {0, 255, 0},
                                        {0, 0, 255},     {255, 255, 0}, {0, 255, 255}, {255, 0, 255}};

void _CGMdefaultState(_MetaState *st)
{
    // The zeroes are defaults in their own right: integer coordinates, indexed colours, colour
    // minima of 0, and neither vdcSet nor cvSet. The lines below set just the fields whose default
    // is something else.
    memset(st, 0, sizeof *st);
    st->intPrec = 16;
    st->indexPrec = 16;
    st->colourPrec = 8;
    st->colourIndexPrec = 8;
    st->vdcIntPrec = 16;
    st->realForm = st->vdcRealForm = 1;
    st->realExp = st->vdcRealExp = 16;
    st->realFrac = st->vdcRealFrac = 16;
    st->maxColourIndex = 63;
    // The maximum of 255 goes with the 8-bit component precision above; COLRPREC moves both
    // together as long as no explicit extent has been given.
    for (int k = 0; k < 3; k++)
        st->cvMax[k] = 255;
    st->lineMode = st->markerMode = st->edgeMode = 1;
    st->background = _defaultTable[0];
    // Entries 8 to 255 start as black, the colour of entry 1, so an index that the file never
    // defined still draws visibly on the white background.
    for (int k = 0; k < 256; k++)
        st->table[k] = k < 8 ? _defaultTable[k] : _defaultTable[1];
}

// Fills in the extent that goes with the coordinate type: 0 to 32767 for integers, 0 to 1 for
// reals. vdcSet stays false, so a later call can replace the values after the type has changed;
// callers therefore repeat it after applying state elements.
static void _defaultVdc(_MetaState *st)
{
    if (st->vdcSet)
        return;
    st->vdc[0] = st->vdc[1] = 0;
    st->vdc[2] = st->vdc[3] = st->vdcType == 0 ? 32767 : 1;
}

// These are the widths _bInt can read. Refusing others here keeps one bad precision element from
// making all later integers unreadable.
static bool _validBits(int32_t b)
{
    return b == 8 || b == 16 || b == 24 || b == 32;
}

// In each of these lists the position is the value that _pEnum returns and the closing nullptr
// ends the search, so entries must not be reordered or left out. For example "scaled" must stay at
// 1, the default set in _CGMdefaultState, and "abs" at 0, which _deliver tests for.
static const char *const _kwVdcType[] = {"integer", "real", nullptr};
static const char *const _kwColrMode[] = {"indexed", "direct", nullptr};
static const char *const _kwWidthMode[] = {"abs", "scaled", "fractional", "mm", nullptr};
static const char *const _kwScaleMode[] = {"abstract", "metric", nullptr};
static const char *const _kwOnOff[] = {"off", "on", nullptr};
static const char *const _kwFinal[] = {"notfinal", "final", nullptr};
static const char *const _kwPath[] = {"right", "left", "up", "down", nullptr};
static const char *const _kwHAlign[] = {"normhoriz", "left", "ctr", "right", "conthoriz", nullptr};
static const char *const _kwVAlign[] = {"normvert", "top", "cap", "half", "base", "bottom", "contvert", nullptr};
static const char *const _kwIntStyle[] = {"hollow", "solid", "pat", "hatch", "empty", "geopat", "interp",
                                          nullptr};
static const char *const _kwTextPrec[] = {"string", "char", "stroke", nullptr};
static const char *const _kwClose[] = {"pie", "chord", nullptr};
static const char *const _kwEdgeOut[] = {"invis", "vis", "closeinvis", "closevis", nullptr};

// A binary precision pair of REAL PRECISION / VDC REAL PRECISION.
static void _realPrec(_Params *c, int32_t *form, int32_t *exp, int32_t *frac)
{
    int32_t f = (int32_t)_bInt(c, c->st->intPrec, true);
    int32_t e = (int32_t)_bInt(c, c->st->intPrec, true);
    int32_t m = (int32_t)_bInt(c, c->st->intPrec, true);
    // Just the four formats that _bReal can decode are accepted. For anything else the outputs
    // keep their old values and the parameters are marked bad.
    bool ok = (f == 1 && ((e == 16 && m == 16) || (e == 32 && m == 32))) ||
              (f == 0 && ((e == 9 && m == 23) || (e == 12 && m == 52)));
    if (!ok) {
        c->bad = true;
        return;
    }
    *form = f;
    *exp = e;
    *frac = m;
}

// Applies an element that changes the decoding state (descriptor, picture
// descriptor, VDC precisions, colour table). True when the element was one.
static bool _applyState(MetaFile *meta, _MetaState *st, const _Elem *e, int enc, bool *bad, bool *nomem)
{
    _Params c;
    // The cursor reads through the same state this function changes. A new precision is stored
    // after its own value has been read, so the element itself is still decoded with the old one.
    _pInit(&c, enc, st, e);
    bool bin = enc == META_ENC_BINARY;
    bool handled = true;
    if (e->cls == 1) {
        switch (e->id) {
        case 1:
            if (meta)
                meta->version = _pInt(&c);
            break;
        case 2:
            // meta is null for picture descriptors and defaults replacements. Metafile-wide data
            // such as version, description and fonts is then left alone and the decoding state
            // alone is changed.
            if (meta) {
                char *s = _pString(&c, nomem);
                if (s) {
                    _release(meta->description);
                    meta->description = s;
                }
            }
            break;
        case 3: {
            int32_t v = _pEnum(&c, _kwVdcType);
            if (v == 0 || v == 1)
                st->vdcType = v;
            else
                c.bad = true;
            break;
        }
        case 4:
            // Clear-text numbers are written out in full, so there the precision elements have no
            // effect on decoding and are passed over.
            if (bin) {
                int32_t v = (int32_t)_bInt(&c, st->intPrec, true);
                if (_validBits(v))
                    st->intPrec = v;
                else
                    c.bad = true;
            }
            break;
        case 5:
            if (bin)
                _realPrec(&c, &st->realForm, &st->realExp, &st->realFrac);
            break;
        case 6:
            if (bin) {
                int32_t v = (int32_t)_bInt(&c, st->intPrec, true);
                if (_validBits(v))
                    st->indexPrec = v;
                else
                    c.bad = true;
            }
            break;
        case 7: {
            // Binary: the bits of a component, and the default extent is
            // then 0 to the largest value; clear text: that largest value.
            int32_t v = _pInt(&c);
            int32_t largest = v;
            if (bin) {
                if (_validBits(v))
                    st->colourPrec = v;
                else
                    c.bad = true;
                // The largest value of the given width: 8 bits give 255 and 16 bits give 65535.
                // Thirty-two bits are capped at 0x7FFFFFFF because cvMax is a signed 32-bit field.
                largest = c.bad ? 0 : v == 32 ? 0x7FFFFFFF : (int32_t)((1u << v) - 1);
            }
            // An explicit COLRVALUEEXT wins over the extent derived here, whichever of the two
            // elements comes first.
            if (!st->cvSet && !c.bad && largest > 0)
                for (int k = 0; k < 3; k++)
                    st->cvMax[k] = largest;
            break;
        }
        case 8: {
            int32_t v = _pInt(&c);
            if (bin) {
                if (_validBits(v))
                    st->colourIndexPrec = v;
                else
                    c.bad = true;
            }
            break;
        }
        case 9:
            st->maxColourIndex = _pColourIndex(&c, 0);
            break;
        case 10:
            // The three minima come first, then the three maxima, so the loops cannot be merged
            // into one over the components.
            for (int k = 0; k < 3; k++)
                st->cvMin[k] = bin ? (int32_t)_bInt(&c, st->colourPrec, false) : _clampInt(_ctNumber(&c));
            for (int k = 0; k < 3; k++)
                st->cvMax[k] = bin ? (int32_t)_bInt(&c, st->colourPrec, false) : _clampInt(_ctNumber(&c));
            st->cvSet = true;
            break;
        case 13:
            if (meta) {
                // FONT LIST: replaces any earlier one.
                for (int32_t k = 0; k < meta->fontCount; k++)
                    OSfree(meta->fonts[k]);
                _release(meta->fonts);
                meta->fonts = nullptr;
                meta->fontCount = 0;
                int32_t room = 0;
                while (_more(&c) && !c.bad) {
                    char *s = _pString(&c, nomem);
                    if (!s)
                        break;
                    // Room is needed for the new name and for the null pointer kept behind the
                    // last one, so the first block of 8 takes 7 names before it doubles.
                    if (meta->fontCount + 2 > room) {
                        int32_t nr = room ? room * 2 : 8;
                        char **nf = meta->fonts ? (char **)OSrealloc(meta->fonts, sizeof(char *) * nr)
                                                : (char **)OSmalloc(sizeof(char *) * nr);
                        if (!nf) {
                            // A failed first OSmalloc is answered with OSfree, as the counter rule
                            // at the top asks. After a failed OSrealloc the old list still exists
                            // and keeps the names read so far.
                            if (!meta->fonts)
                                OSfree(nf);
                            OSfree(s);
                            *nomem = true;
                            break;
                        }
                        meta->fonts = nf;
                        room = nr;
                    }
                    meta->fonts[meta->fontCount++] = s;
                    meta->fonts[meta->fontCount] = nullptr;
                }
            }
            break;
        default:
            break; // element list, character sets, coding: nothing to keep
        }
    } else if (e->cls == 2) {
        switch (e->id) {
        case 1: {
            int32_t m = _pEnum(&c, _kwScaleMode);
            double f = 0;
            if (bin) { // the metric factor is always a 32-bit floating point value
                f = _bReal(&c, 0, 9, 23);
            } else if (_more(&c)) {
                f = _ctNumber(&c);
            }
            st->scaleMode = m == 1 ? 1 : 0;
            st->metricScale = f;
            break;
        }
        case 2: {
            int32_t v = _pEnum(&c, _kwColrMode);
            if (v == 0 || v == 1)
                st->colourMode = v;
            else
                c.bad = true;
            break;
        }
        case 3:
        case 4:
        case 5: {
            int32_t v = _pEnum(&c, _kwWidthMode);
            // An unknown mode is taken as scaled instead of being reported as damage.
            if (v < 0 || v > 3)
                v = 1;
            (e->id == 3 ? st->lineMode : e->id == 4 ? st->markerMode : st->edgeMode) = v;
            break;
        }
        case 6:
            for (int k = 0; k < 4; k++)
                st->vdc[k] = _pVdc(&c);
            // Until this is set, _defaultVdc overwrites the four values, so an extent that broke
            // off part way gives way to the default when none was set before.
            if (!c.bad)
                st->vdcSet = true;
            break;
        case 7:
            // The background is a direct colour even when the picture selects its colours by
            // index.
            st->background = _pDirect(&c, 0);
            break;
        default:
            break;
        }
    } else if (e->cls == 3 && (e->id == 1 || e->id == 2)) {
        if (bin) {
            if (e->id == 1) {
                int32_t v = (int32_t)_bInt(&c, st->intPrec, true);
                if (_validBits(v))
                    st->vdcIntPrec = v;
                else
                    c.bad = true;
            } else {
                _realPrec(&c, &st->vdcRealForm, &st->vdcRealExp, &st->vdcRealFrac);
            }
        }
    } else if (e->cls == 5 && e->id == 34) {
        int32_t start = _pColourIndex(&c, 0);
        int32_t k = start;
        // The colours fill the table upwards from the start index: start 2 with two colours sets
        // entries 2 and 3. The index wraps at 256, and a colour that breaks off part way is not
        // stored.
        while (_more(&c) && !c.bad) {
            CgmRGB rgb = _pDirect(&c, 0);
            if (c.bad)
                break;
            if (k >= 0)
                st->table[k & 255] = rgb;
            k++;
        }
    } else {
        handled = false;
    }
    // The flag is raised here and not cleared, so a caller can gather the outcome of several
    // elements in one variable.
    if (c.bad)
        *bad = true;
    return handled;
}

// ---- Index -----------------------------------------------------------------

static int _detect(const uint8_t *d, size_t n)
{
    if (n >= 2) {
        unsigned w = (unsigned)d[0] << 8 | d[1];
        // Just the class and id of the first header word are compared; its length may be anything.
        // Clear text cannot pass for binary: the 'B' of BEGMF is 0x42, which reads as class 4.
        if ((w >> 12) == 0 && ((w >> 5) & 0x7F) == 1)
            return META_ENC_BINARY;
    }
    size_t i = 0;
    if (!_ctSkip(d, n, &i))
        return 0;
    size_t s = i;
    while (i < n && _isNameChar(d[i]))
        i++;
    if (_sameName(d + s, i - s, "BEGMF"))
        return META_ENC_CLEAR;
    return 0;
}

// Applies the elements of a binary METAFILE DEFAULTS REPLACEMENT.
static void _defaultsReplacement(MetaFile *meta, _MetaState *st, const _Elem *outer, bool *bad, bool *nomem)
{
    // The parameters of this element are themselves a run of binary elements, so a second reader
    // goes over them. It has its own _Elem, which leaves the outer element and any joined block of
    // it alive meanwhile.
    _Reader r = {outer->p, outer->n, 0, META_ENC_BINARY};
    _Elem e = {};
    for (;;) {
        int k = _next(&r, &e, nomem);
        if (k <= 0) {
            if (k < 0 && !*nomem)
                *bad = true;
            break;
        }
        if (e.cls == 1) // descriptor elements do not belong inside
            continue;
        // The changes go into the state that _CGMindex copies for each picture that begins later.
        _applyState(nullptr, st, &e, META_ENC_BINARY, bad, nomem);
    }
    _elemFree(&e);
}

// Goes through the whole file once, collecting the metafile's state and the place of each picture
// without drawing anything. meta->state must already be allocated and the picture list empty, as
// room starts at 0. The result is false when the format is not recognised or a parameter was
// damaged; a cut file still gives true, with the error reported.
bool _CGMindex(MetaFile *meta)
{
    int enc = _detect(meta->data, meta->size);
    meta->encoding = enc;
    if (!enc)
        return false;
    _MetaState *st = meta->state;
    _CGMdefaultState(st);
    _Reader r = {meta->data, meta->size, 0, enc};
    _Elem e = {};
    bool nomem = false, bad = false, began = false, ended = false;
    int32_t room = 0;
    _MetaPicture *cur = nullptr;
    bool inBody = false;
    for (;;) {
        int k = _next(&r, &e, &nomem);
        if (k == 0)
            break;
        if (k < 0) {
            _CGMerror(nomem ? CGM_ERR_MEMORY : CGM_ERR_DAMAGED, e.cls, e.id, nullptr);
            ended = true; // reported already
            break;
        }
        if (!began) {
            // The first element must be BEGIN METAFILE. Otherwise the loop ends with began still
            // false and the index fails without an error report from here.
            if (e.cls != 0 || e.id != 1)
                break;
            began = true;
            _Params c;
            _pInit(&c, enc, st, &e);
            if (_more(&c)) {
                char *s = _pString(&c, &nomem);
                if (s) {
                    _release(meta->name);
                    meta->name = s;
                }
            }
            continue;
        }
        if (e.cls == 0 && e.id == 2) {
            ended = true;
            break;
        }
        if (e.cls == 0 && e.id == 3) {
            // The list grows 4, 8, 16 and so on. OSrealloc may move it, which is why cur is taken
            // again from the list right after.
            if (meta->pictureCount + 1 > room) {
                int32_t nr = room ? room * 2 : 4;
                _MetaPicture *np = meta->pictures
                                       ? (_MetaPicture *)OSrealloc(meta->pictures, sizeof(_MetaPicture) * nr)
                                       : (_MetaPicture *)OSmalloc(sizeof(_MetaPicture) * nr);
                if (!np) {
                    if (!meta->pictures)
                        OSfree(np);
                    _CGMerror(CGM_ERR_MEMORY, 0, 3, nullptr);
                    break;
                }
                meta->pictures = np;
                room = nr;
            }
            cur = &meta->pictures[meta->pictureCount++];
            // The offset is that of BEGIN PICTURE itself, so _CGMparse meets that element first
            // and reads the picture's descriptor again. The end stays at the end of the data until
            // END PICTURE is found, so a cut picture still has a range.
            cur->offset = e.start;
            cur->end = meta->size;
            // The picture starts from a copy of the metafile's state as it stands here; its own
            // descriptor elements change the copy and not the defaults of later pictures.
            cur->desc = *st;
            _defaultVdc(&cur->desc);
            inBody = false;
            continue;
        }
        if (e.cls == 0 && e.id == 4) {
            inBody = true;
            continue;
        }
        if (e.cls == 0 && e.id == 5) {
            if (cur)
                cur->end = r.pos;
            cur = nullptr;
            continue;
        }
        bool b = false;
        // Outside a picture, state elements change the metafile's defaults. In clear text the
        // elements between BEGMFDEFAULTS and ENDMFDEFAULTS arrive one by one and take the second
        // branch; in binary they come packed in element 1/12.
        if (!cur) {
            if (e.cls == 1 && e.id == 12 && enc == META_ENC_BINARY)
                _defaultsReplacement(meta, st, &e, &b, &nomem);
            else if (e.cls == 1 || e.cls == 2 || e.cls == 3 || e.cls == 5)
                _applyState(meta, st, &e, enc, &b, &nomem);
        } else if (!inBody && e.cls == 2) {
            // Just the picture descriptor is looked at here; what stands in the body is left to
            // _CGMparse.
            _applyState(nullptr, &cur->desc, &e, enc, &b, &nomem);
            _defaultVdc(&cur->desc);
        }
        // Running out of memory costs this one element and is reported at once, without making the
        // index fail.
        if (nomem) {
            _CGMerror(CGM_ERR_MEMORY, e.cls, e.id, nullptr);
            nomem = false;
        }
        if (b)
            bad = true;
    }
    _elemFree(&e);
    _defaultVdc(st);
    // A file that stops before END METAFILE is cut: its complete pictures
    // stay usable, the damage is reported.
    if (began && !ended && !bad)
        _CGMerror(CGM_ERR_DAMAGED, 0, 2, nullptr);
    if (bad)
        _CGMerror(CGM_ERR_DAMAGED, 1, 0, nullptr);
    return began && !bad;
}

// ---- Parse -----------------------------------------------------------------

// A growable list of points (and flags for POLYGON SET).
struct _Pts {
    CgmPoint *p;
    // Allocated only when _ptsAdd is called with flags true, so one list must be filled with the
    // same setting throughout.
    int16_t *f;
    int32_t n, room;
    bool nomem;
};

static bool _ptsAdd(_Pts *l, CgmPoint p, int16_t flag, bool flags)
{
    // At the limit false is returned without nomem, which lets callers tell a full list from a
    // lack of memory.
    if (l->n >= _MAX_POINTS)
        return false;
    if (l->n == l->room) {
        int32_t nr = l->room ? l->room * 2 : 64;
        // Both new blocks are obtained before the old ones are released, so a failure leaves the
        // points gathered so far intact. The room goes 64, 128, 256 and so on.
        CgmPoint *np = (CgmPoint *)OSmalloc(sizeof(CgmPoint) * nr);
        int16_t *nf = flags ? (int16_t *)OSmalloc(sizeof(int16_t) * nr) : nullptr;
        if (!np || (flags && !nf)) {
            OSfree(np);
            if (flags)
                OSfree(nf);
            l->nomem = true;
            return false;
        }
        if (l->n) {
            OSmemcpy(np, l->p, sizeof(CgmPoint) * l->n);
            if (flags)
                OSmemcpy(nf, l->f, sizeof(int16_t) * l->n);
        }
        _release(l->p);
        _release(l->f);
        l->p = np;
        l->f = nf;
        l->room = nr;
    }
    l->p[l->n] = p;
    if (flags)
        l->f[l->n] = flag;
    l->n++;
    return true;
}

// n and room keep their old values, so a list that is to be filled again must first be reset to
// _Pts{}, as _figureEnd does.
static void _ptsFree(_Pts *l)
{
    _release(l->p);
    _release(l->f);
    l->p = nullptr;
    l->f = nullptr;
}

// Reads points to the end of the parameters.
static void _readPoints(_Params *c, _Pts *l)
{
    while (_more(c) && !c->bad) {
        CgmPoint p = _pPoint(c);
        // A coordinate pair that breaks off part way sets bad and is not added.
        if (c->bad || !_ptsAdd(l, p, 0, false))
            break;
    }
}

// A cubic Bezier segment as 16 polyline steps (the first point is the caller's).
static void _bezier(_Pts *out, const CgmPoint *q)
{
    // t runs from 1/16 to 1; t = 0 is left out because the caller already has that point. At t =
    // 1/2 the four points weigh 1/8, 3/8, 3/8 and 1/8, and at k = 16 u is 0, so the curve ends
    // exactly on q[3] and joins the next segment without a gap.
    for (int k = 1; k <= 16; k++) {
        double t = k / 16.0, u = 1 - t;
        CgmPoint p;
        p.x = u * u * u * q[0].x + 3 * u * u * t * q[1].x + 3 * u * t * t * q[2].x + t * t * t * q[3].x;
        p.y = u * u * u * q[0].y + 3 * u * u * t * q[1].y + 3 * u * t * t * q[2].y + t * t * t * q[3].y;
        if (!_ptsAdd(out, p, 0, false))
            return;
    }
}

// A closed figure (BEGIN FIGURE ... END FIGURE) being collected: its open
// primitives become one boundary, handed over at the end as a polygon set
// (filled and edged with the attributes then in force). `start` is the first
// point of the region being built; NEW REGION and the end close it.
struct _Figure {
    bool open;
    _Pts pts;
    int32_t start;
};

// Closes the region being built: its last point carries "close visible".
static void _figureClose(_Figure *fig)
{
    // The flags are positions in _kwEdgeOut: 1 is a visible edge, 3 closes the region visibly.
    // With start 4 and 8 points, points 4 to 6 get 1, point 7 gets 3, and the next region starts
    // at 8. An empty region adds nothing.
    if (fig->pts.n > fig->start) {
        for (int32_t k = fig->start; k < fig->pts.n; k++)
            fig->pts.f[k] = 1;
        fig->pts.f[fig->pts.n - 1] = 3;
    }
    fig->start = fig->pts.n;
}

// Adds points to the region; a point equal to the region's last is dropped
// (consecutive primitives meet there).
static void _figurePoints(_Figure *fig, const CgmPoint *p, int32_t n)
{
    for (int32_t k = 0; k < n; k++) {
        const _Pts *l = &fig->pts;
        // The test against start keeps the first point of a region even when it equals the last
        // point of the region before. The comparison is exact, so ends that differ by rounding
        // both stay.
        if (l->n > fig->start && l->p[l->n - 1].x == p[k].x && l->p[l->n - 1].y == p[k].y)
            continue;
        if (!_ptsAdd(&fig->pts, p[k], 1, true))
            return;
    }
}

// The arc of the circle about `ctr` from the start vector to the end vector,
// counter-clockwise, or clockwise when `reversed`, added to the region.
static void _figureArc(_Figure *fig, CgmPoint ctr, double r, CgmPoint sv, CgmPoint ev, bool reversed)
{
    // The circle is passed on as an ellipse whose two radii have the length r along the axes.
    CgmPoint d1 = {ctr.x + r, ctr.y}, d2 = {ctr.x, ctr.y + r};
    int32_t n = 0;
    CgmPoint *p = reversed ? CONV_ELLARC2PGON(&ctr, &d1, &d2, &ev, &sv, r * 0.001, &n)
                           : CONV_ELLARC2PGON(&ctr, &d1, &d2, &sv, &ev, r * 0.001, &n);
    if (!p) {
        fig->pts.nomem = true;
        return;
    }
    // For the clockwise case the arc was requested from the end vector to the start vector, so its
    // points come out backwards. Turning them round makes the boundary run on from the figure's
    // previous primitive to the next.
    if (reversed)
        for (int32_t k = 0; k < n / 2; k++) {
            CgmPoint t = p[k];
            p[k] = p[n - 1 - k];
            p[n - 1 - k] = t;
        }
    _figurePoints(fig, p, n);
    CONV_FREEPTS(p);
}

// An open primitive inside a figure becomes part of its boundary: polyline,
// the arcs and the Bezier curve. False for elements a figure does not take in
// (they are delivered as they stand).
static bool _figureElement(_Params *c, int id, _Figure *fig)
{
    // True means that the element belonged to the figure, not that it was intact: damage is left
    // in c->bad and lack of memory in fig->pts.nomem, and the caller checks both.
    switch (id) {
    case 1: { // POLYLINE
        _Pts l = {};
        _readPoints(c, &l);
        if (l.nomem)
            fig->pts.nomem = true;
        else if (!c->bad)
            _figurePoints(fig, l.p, l.n);
        _ptsFree(&l);
        return true;
    }
    case 13: { // CIRCULAR ARC 3 POINT
        CgmPoint a = _pPoint(c), m = _pPoint(c), b = _pPoint(c);
        if (c->bad)
            return true;
        double x[3] = {a.x, m.x, b.x}, y[3] = {a.y, m.y, b.y}, cx, cy, r;
        // When no circle can be found through the three points, they are joined by straight lines
        // instead.
        if (GET_CENTER_ARC(x, y, &cx, &cy, &r) != 0) {
            CgmPoint line[3] = {a, m, b};
            _figurePoints(fig, line, 3);
            return true;
        }
        // The cross product of the two chords gives the turning direction. For (1,0), (0,1),
        // (-1,0) it is (-1)(-1) - (1)(-1) = 2, which is counter-clockwise; a negative value asks
        // for the reversed arc.
        double turn = (m.x - a.x) * (b.y - m.y) - (m.y - a.y) * (b.x - m.x);
        _figureArc(fig, CgmPoint{cx, cy}, r, CgmPoint{a.x - cx, a.y - cy}, CgmPoint{b.x - cx, b.y - cy}, turn < 0);
        return true;
    }
    case 15: // CIRCULAR ARC CENTRE
    case 20: { // CIRCULAR ARC CENTRE REVERSED
        CgmPoint ctr = _pPoint(c);
        double v[5];
        for (int k = 0; k < 5; k++)
            v[k] = _pVdc(c);
        if (!c->bad)
            _figureArc(fig, ctr, std::fabs(v[4]), CgmPoint{v[0], v[1]}, CgmPoint{v[2], v[3]}, id == 20);
        return true;
    }
    case 18: { // ELLIPTICAL ARC
        CgmPoint ctr = _pPoint(c), d1 = _pPoint(c), d2 = _pPoint(c);
        double v[4];
        for (int k = 0; k < 4; k++)
            v[k] = _pVdc(c);
        if (c->bad)
            return true;
        CgmPoint sv = {v[0], v[1]}, ev = {v[2], v[3]};
        int32_t n = 0;
        // r is the sum of both radii, so for a circle r * 0.0005 equals the radius times 0.001
        // that _figureArc uses.
        double r = std::hypot(d1.x - ctr.x, d1.y - ctr.y) + std::hypot(d2.x - ctr.x, d2.y - ctr.y);
        CgmPoint *p = CONV_ELLARC2PGON(&ctr, &d1, &d2, &sv, &ev, r * 0.0005, &n);
        if (!p)
            fig->pts.nomem = true;
        else
            _figurePoints(fig, p, n);
        CONV_FREEPTS(p);
        return true;
    }
    case 26: { // POLYBEZIER
        int32_t cont = _pIndex(c);
        _Pts in = {}, out = {};
        _readPoints(c, &in);
        if (!c->bad && !in.nomem && in.n >= 4) {
            _ptsAdd(&out, in.p[0], 0, false);
            // With cont equal to 2 each segment starts on the last point of the one before, so the
            // step is 3: seven points give segments at 0 and 3. Otherwise each segment has four
            // points of its own, and its first point must be added separately. Leftover points
            // that do not fill a segment are ignored.
            for (int32_t k = 0; k + 3 < in.n; k += cont == 2 ? 3 : 4) {
                CgmPoint q[4] = {in.p[k], in.p[k + 1], in.p[k + 2], in.p[k + 3]};
                if (cont != 2 && k > 0)
                    _ptsAdd(&out, in.p[k], 0, false);
                _bezier(&out, q);
            }
        }
        if (in.nomem || out.nomem)
            fig->pts.nomem = true;
        else if (!c->bad)
            _figurePoints(fig, out.p, out.n);
        _ptsFree(&in);
        _ptsFree(&out);
        return true;
    }
    default:
        return false;
    }
}

// Ends the figure being collected, if any: its regions go to the polygon set
// slot in one call. Memory that ran out while collecting drops the figure.
static void _figureEnd(_Figure *fig, ZvView *view, const ZvProc *table, bool *nomem)
{
    if (!fig->open)
        return;
    // The last region has no NEW REGION after it, so it must be closed here before the points are
    // handed over.
    _figureClose(fig);
    ZvProc proc = table[ZV_SLOT_POLYGONSET];
    if (fig->pts.nomem)
        *nomem = true;
    else if (proc && fig->pts.n > 0)
        ((ZvProcPolygonSet)proc)(view, fig->pts.p, fig->pts.f, fig->pts.n);
    _ptsFree(&fig->pts);
    // Besides the freed pointers this clears the counts and nomem, so the next figure starts with
    // an empty list.
    fig->pts = _Pts{};
    fig->start = 0;
    fig->open = false;
}

// Bit reader for packed cell data.
struct _Bits {
    const uint8_t *p;
    size_t n, bit; // bit position from p
    bool bad;
};

static uint32_t _bits(_Bits *b, int count)
{
    uint32_t v = 0;
    for (int k = 0; k < count; k++) {
        size_t byte = b->bit >> 3;
        // Running out of data sets bad, which stays set, so a row can be decoded first and checked
        // at its end.
        if (byte >= b->n) {
            b->bad = true;
            return 0;
        }
        // Bits are taken from the top of each byte downwards: from 0xB4 two reads of 4 bits give
        // 11 and then 4.
        v = v << 1 | ((b->p[byte] >> (7 - (b->bit & 7))) & 1);
        b->bit++;
    }
    return v;
}

static void _align16(_Bits *b)
{
    // Rounds up to the next multiple of 16 bits, counted from the start of the cell data: 20
    // becomes 32, and 32 stays.
    b->bit = (b->bit + 15) & ~(size_t)15;
}

// A palette of at most 256 colours built from the cells' colours: index
// bytes and the list handed to the callback.
struct _Palette {
    CgmRGB c[256];
    int32_t n;
};

static uint8_t _palIndex(_Palette *pal, CgmRGB rgb)
{
    // An exact match is looked for first, so equal colours share one entry and the first 256
    // distinct ones keep their exact value.
    for (int32_t k = 0; k < pal->n; k++)
        if (pal->c[k].red == rgb.red && pal->c[k].green == rgb.green && pal->c[k].blue == rgb.blue)
            return (uint8_t)k;
    if (pal->n < 256) {
        pal->c[pal->n] = rgb;
        return (uint8_t)pal->n++;
    }
    // Past 256 colours: the nearest one already in the list.
    int32_t best = 0;
    int64_t bd = INT64_MAX;
    for (int32_t k = 0; k < 256; k++) {
        // Distance is the sum of the squared component differences; on a tie the earlier entry
        // wins.
        int64_t dr = pal->c[k].red - rgb.red, dg = pal->c[k].green - rgb.green, db = pal->c[k].blue - rgb.blue;
        int64_t dd = dr * dr + dg * dg + db * db;
        if (dd < bd) {
            bd = dd;
            best = k;
        }
    }
    return (uint8_t)best;
}

// CELL ARRAY: decodes the cells into index bytes and a colour list.
static void _cellArray(_Params *c, const _MetaState *st, ZvView *view, ZvProc proc, bool *nomem)
{
    CgmPoint P = _pPoint(c), Q = _pPoint(c), R = _pPoint(c);
    int32_t nx = _pInt(c), ny = _pInt(c);
    int32_t prec = _pInt(c);
    int32_t mode = 1;
    if (c->enc == META_ENC_BINARY)
        mode = _pEnum(c, nullptr);
    // The product is formed in 64 bits because two large 32-bit counts would overflow before they
    // could be compared with the limit of 16,777,216 cells.
    if (c->bad || nx <= 0 || ny <= 0 || (int64_t)nx * ny > _MAX_CELLS) {
        c->bad = true;
        return;
    }
    bool direct = st->colourMode == 1;
    // A precision of 0 in the element means the colour precision of the current state. Packed
    // cells may be 1 to 8 bits wide, or 16, 24 or 32.
    int bits = prec ? prec : (direct ? st->colourPrec : st->colourIndexPrec);
    if (c->enc == META_ENC_BINARY && (bits < 1 || bits > 32 || (bits > 8 && bits % 8))) {
        c->bad = true;
        return;
    }
    // The cells must fit in what is left of the element before any block is
    // asked for: exactly for packed rows, roughly for runs and clear text.
    size_t left = c->n - c->i;
    int comps = direct ? 3 : 1;
    if (c->enc == META_ENC_BINARY) {
        // A packed row is rounded up to whole 16-bit words: 5 cells of 4 bits are 20 bits, (20 +
        // 15) / 16 = 2 words, 4 bytes. Run-length rows need at least 2 bytes each, and the test
        // below also allows at most 4096 cells per remaining byte.
        uint64_t need = mode == 1 ? (uint64_t)ny * (((uint64_t)nx * bits * comps + 15) / 16 * 2) : (uint64_t)ny * 2;
        if (need > left || (mode != 1 && (uint64_t)nx * ny > (uint64_t)left * 4096)) {
            c->bad = true;
            return;
        }
    } else if ((uint64_t)nx * ny * comps > left) {
        c->bad = true;
        return;
    }
    uint8_t *cells = (uint8_t *)OSmalloc((size_t)nx * ny);
    _Palette *pal = (_Palette *)OSmalloc(sizeof(_Palette));
    if (!cells || !pal) {
        OSfree(cells);
        OSfree(pal);
        *nomem = true;
        return;
    }
    pal->n = 0;
    if (!direct) { // indexed cells use the colour table itself as the list
        for (int k = 0; k < 256; k++)
            pal->c[k] = st->table[k];
        pal->n = 256;
    }
    // Turns one cell's raw values into its byte. Indexed cells use the low 8 bits of the first
    // value; direct ones are scaled to 0..255 and looked up in, or added to, the palette.
    auto cellColour = [&](uint32_t v0, uint32_t v1, uint32_t v2) -> uint8_t {
        if (!direct)
            return (uint8_t)(v0 & 255);
        CgmRGB rgb;
        rgb.red = _scale255(v0, st->cvMin[0], st->cvMax[0]);
        rgb.green = _scale255(v1, st->cvMin[1], st->cvMax[1]);
        rgb.blue = _scale255(v2, st->cvMin[2], st->cvMax[2]);
        return _palIndex(pal, rgb);
    };
    bool ok = true;
    if (c->enc == META_ENC_BINARY) {
        _Bits b = {c->p + c->i, c->n - c->i, 0, false};
        for (int32_t row = 0; row < ny && ok; row++) {
            int32_t col = 0;
            if (mode == 1) {
                for (; col < nx; col++) {
                    uint32_t v[3] = {0, 0, 0};
                    for (int k = 0; k < comps; k++)
                        v[k] = _bits(&b, bits);
                    cells[(size_t)row * nx + col] = cellColour(v[0], v[1], v[2]);
                }
            } else if (mode == 0) { // run lengths: a count at integer precision, then a colour
                while (col < nx && !b.bad) {
                    uint32_t cnt = _bits(&b, st->intPrec);
                    uint32_t v[3] = {0, 0, 0};
                    for (int k = 0; k < comps; k++)
                        v[k] = _bits(&b, bits);
                    // A run must have at least one cell and end inside its row. A zero count would
                    // make no progress, and a longer one would write into the next row or past the
                    // block: with 10 columns and 7 filled, at most 3 are allowed.
                    if (cnt == 0 || cnt > (uint32_t)(nx - col)) {
                        b.bad = true;
                        break;
                    }
                    uint8_t ix = cellColour(v[0], v[1], v[2]);
                    for (uint32_t k = 0; k < cnt; k++)
                        cells[(size_t)row * nx + col++] = ix;
                }
            } else {
                b.bad = true;
            }
            // Each row starts on a 16-bit boundary, so the unused bits at the end of this one are
            // skipped.
            _align16(&b);
            if (b.bad)
                ok = false;
        }
    } else {
        size_t total = (size_t)nx * ny;
        for (size_t k = 0; k < total && ok; k++) {
            uint32_t v[3] = {0, 0, 0};
            for (int m = 0; m < (direct ? 3 : 1); m++)
                v[m] = (uint32_t)_clampInt(_ctNumber(c));
            if (c->bad)
                ok = false;
            else
                cells[k] = cellColour(v[0], v[1], v[2]);
        }
    }
    if (!ok) {
        c->bad = true;
    } else if (proc) {
        // The cells and colours belong to this function and are freed right after the callback,
        // which must copy whatever it wants to keep. Each cell is one byte and rows have no
        // padding, so rowBytes is nx.
        CgmCellData cd;
        cd.cells = cells;
        cd.rowBytes = nx;
        cd.reserved = 0;
        cd.colours = pal->c;
        cd.colourCount = pal->n;
        ((ZvProcCellArray)proc)(view, &P, &Q, &R, nx, ny, &cd, prec, mode);
    }
    OSfree(cells);
    OSfree(pal);
}

// The fonts of the metafile whose picture is being parsed.
extern MetaFile *_CGMcurrentMeta;

// Delivers one element of a picture. False when its parameters were damaged.
static bool _deliver(MetaFile *meta, _MetaState *st, const _Elem *e, int enc, ZvView *view, const ZvProc *table,
                     int32_t number, bool *nomem)
{
    int cls = e->cls, id = e->id;
    // Later elements that carry drawing go to version-1 slots: POLYBEZIER as
    // a polyline, CIRCULAR ARC CENTRE REVERSED as the arc the other way round.
    int slot = (cls == 4 && id == 26) ? ZV_SLOT_POLYLINE : (cls == 4 && id == 20) ? ZV_SLOT_ARCCTR : ZVslot(cls, id);
    if (slot < 0 || slot >= ZV_SLOT_COUNT)
        return true;
    // These ids are kept away from the callbacks whatever slot number ZVslot gives for them.
    if ((cls == 0 && id > 5) || (cls == 3 && id > 6) || (cls == 4 && id > 20 && id != 26) || (cls == 5 && id > 35))
        return true; // added by a later version
    // Without a callback the parameters are not decoded at all, so damage inside such an element
    // goes unnoticed and does not end the picture.
    ZvProc proc = table[slot];
    if (!proc)
        return true;
    _Params c;
    _pInit(&c, enc, st, e);
    bool bin = enc == META_ENC_BINARY;
    if (cls == 0) {
        switch (id) {
        case 1:
        case 3: {
            // A missing or unreadable name is delivered as an empty text, never as a null pointer.
            // The string is freed after the call and is valid only during it.
            char *s = _more(&c) ? _pString(&c, nomem) : nullptr;
            ((ZvProcName)proc)(view, s ? s : "");
            _release(s);
            break;
        }
        case 4:
            ((ZvProcLong)proc)(view, number);
            break;
        default:
            ((ZvProcVoid)proc)(view);
            break;
        }
        return !c.bad;
    }
    if (cls == 3) {
        switch (id) {
        case 3: {
            CgmColour col = _pColour(&c);
            if (!c.bad)
                ((ZvProcColour)proc)(view, &col);
            break;
        }
        case 4:
        case 6: {
            int32_t v = _pEnum(&c, _kwOnOff);
            if (!c.bad)
                ((ZvProcShort)proc)(view, (int16_t)v);
            break;
        }
        case 5: {
            double r[4];
            for (int k = 0; k < 4; k++)
                r[k] = _pVdc(&c);
            if (!c.bad)
                ((ZvProcRect)proc)(view, r);
            break;
        }
        default:
            break;
        }
        return !c.bad;
    }
    if (cls == 4) {
        switch (id) {
        // Polyline, disjoint polyline, polymarker and polygon all consist of points up to the end
        // of the element, so they share one decoder and one callback form.
        case 1:
        case 2:
        case 3:
        case 7: {
            _Pts l = {};
            _readPoints(&c, &l);
            if (l.nomem)
                *nomem = true;
            else if (!c.bad)
                ((ZvProcPoints)proc)(view, l.p, l.n);
            _ptsFree(&l);
            break;
        }
        case 26: {
            int32_t cont = _pIndex(&c);
            _Pts in = {}, out = {};
            _readPoints(&c, &in);
            // The same segment walk as in _figureElement, but the result goes straight to the
            // polyline callback. Seven points with cont equal to 2 give 1 + 2 * 16 = 33 points.
            if (!c.bad && !in.nomem && in.n >= 4) {
                _ptsAdd(&out, in.p[0], 0, false);
                int32_t k = 0;
                while (k + 3 < in.n) {
                    CgmPoint q[4] = {in.p[k], in.p[k + 1], in.p[k + 2], in.p[k + 3]};
                    if (cont != 2 && k > 0)
                        _ptsAdd(&out, in.p[k], 0, false);
                    _bezier(&out, q);
                    k += cont == 2 ? 3 : 4;
                }
            }
            if (in.nomem || out.nomem)
                *nomem = true;
            else if (!c.bad && out.n > 1)
                ((ZvProcPoints)proc)(view, out.p, out.n);
            _ptsFree(&in);
            _ptsFree(&out);
            break;
        }
        case 4:
        case 5: {
            double dx = 0, dy = 0;
            // Restricted text carries its two extents in front of the position, so they must be
            // read first; after that both kinds have the same parameters.
            if (id == 5) {
                dx = _pVdc(&c);
                dy = _pVdc(&c);
            }
            CgmPoint p = _pPoint(&c);
            int32_t fin = _pEnum(&c, _kwFinal);
            char *s = _pString(&c, nomem);
            if (s && !c.bad) {
                if (id == 4)
                    ((ZvProcText)proc)(view, &p, (int16_t)(fin == 1), s);
                else
                    ((ZvProcRestrText)proc)(view, &p, (int16_t)(fin == 1), s, dx, dy);
            }
            _release(s);
            break;
        }
        case 6: {
            int32_t fin = _pEnum(&c, _kwFinal);
            char *s = _pString(&c, nomem);
            if (s && !c.bad)
                ((ZvProcAppendText)proc)(view, (int16_t)(fin == 1), s);
            _release(s);
            break;
        }
        case 8: {
            _Pts l = {};
            while (_more(&c) && !c.bad) {
                CgmPoint p = _pPoint(&c);
                int32_t f = _pEnum(&c, _kwEdgeOut);
                // An unknown edge keyword comes back as -1 and is delivered as 0, invisible.
                if (c.bad || !_ptsAdd(&l, p, (int16_t)(f < 0 ? 0 : f), true))
                    break;
            }
            if (l.nomem)
                *nomem = true;
            else if (!c.bad)
                ((ZvProcPolygonSet)proc)(view, l.p, l.f, l.n);
            _ptsFree(&l);
            break;
        }
        case 9:
            _cellArray(&c, st, view, proc, nomem);
            break;
        case 10: {
            int32_t gid = _pInt(&c);
            int32_t n = _pInt(&c);
            _Pts l = {};
            // The count comes from the file, but the loop also stops as soon as the parameters run
            // out, so an oversized one cannot run on. Whatever follows the points is not handed
            // on.
            for (int32_t k = 0; k < n && !c.bad; k++)
                if (!_ptsAdd(&l, _pPoint(&c), 0, false))
                    break;
            if (l.nomem)
                *nomem = true;
            else if (!c.bad)
                ((ZvProcGdp)proc)(view, gid, l.p, l.n);
            _ptsFree(&l);
            break;
        }
        case 11: {
            double r[4];
            for (int k = 0; k < 4; k++)
                r[k] = _pVdc(&c);
            if (!c.bad)
                ((ZvProcRect)proc)(view, r);
            break;
        }
        case 12: {
            CgmPoint p = _pPoint(&c);
            double r = _pVdc(&c);
            if (!c.bad)
                ((ZvProcCircle)proc)(view, &p, r);
            break;
        }
        case 13:
        case 14: {
            CgmPoint a = _pPoint(&c), b = _pPoint(&c), d = _pPoint(&c);
            int32_t t = id == 14 ? _pEnum(&c, _kwClose) : 0;
            if (!c.bad) {
                if (id == 13)
                    ((ZvProcArc3)proc)(view, &a, &b, &d);
                else
                    ((ZvProcArc3Close)proc)(view, &a, &b, &d, (int16_t)t);
            }
            break;
        }
        case 15:
        case 16:
        case 20: {
            CgmPoint ctr = _pPoint(&c);
            double v[5];
            for (int k = 0; k < 5; k++)
                v[k] = _pVdc(&c);
            int32_t t = id == 16 ? _pEnum(&c, _kwClose) : 0;
            if (!c.bad) {
                if (id == 20) // clockwise from start to end: counter-clockwise from end to start
                    ((ZvProcArcCtr)proc)(view, &ctr, v[2], v[3], v[0], v[1], v[4]);
                else if (id == 15)
                    ((ZvProcArcCtr)proc)(view, &ctr, v[0], v[1], v[2], v[3], v[4]);
                else
                    ((ZvProcArcCtrClose)proc)(view, &ctr, v[0], v[1], v[2], v[3], v[4], (int16_t)t);
            }
            break;
        }
        case 17:
        case 18:
        case 19: {
            CgmPoint ctr = _pPoint(&c), d1 = _pPoint(&c), d2 = _pPoint(&c);
            double v[4] = {0, 0, 0, 0};
            if (id != 17)
                for (int k = 0; k < 4; k++)
                    v[k] = _pVdc(&c);
            int32_t t = id == 19 ? _pEnum(&c, _kwClose) : 0;
            if (!c.bad) {
                if (id == 17)
                    ((ZvProcEllipse)proc)(view, &ctr, &d1, &d2);
                else if (id == 18)
                    ((ZvProcEllArc)proc)(view, &ctr, &d1, &d2, v[0], v[1], v[2], v[3]);
                else
                    ((ZvProcEllArcClose)proc)(view, &ctr, &d1, &d2, v[0], v[1], v[2], v[3], (int16_t)t);
            }
            break;
        }
        default:
            break;
        }
        return !c.bad;
    }
    // Attributes.
    switch (id) {
    case 3:
    case 7:
    case 28: { // widths and sizes: VDC in absolute mode, else a real
        // In absolute mode a width is a length in the picture's coordinates and is stored with the
        // coordinate precision; in the other modes it is a factor stored as a real. In clear text
        // both are written alike, so either reader would do.
        int32_t mode = id == 3 ? st->lineMode : id == 7 ? st->markerMode : st->edgeMode;
        double v = (mode == 0 || !bin) ? _pVdc(&c) : _pReal(&c);
        if (!c.bad)
            ((ZvProcReal)proc)(view, v);
        break;
    }
    case 12:
    case 13: {
        double v = _pReal(&c);
        if (!c.bad)
            ((ZvProcReal)proc)(view, v);
        break;
    }
    case 15: {
        double v = _pVdc(&c);
        if (!c.bad)
            ((ZvProcReal)proc)(view, v);
        break;
    }
    case 4:
    case 8:
    case 14:
    case 23:
    case 29: {
        CgmColour col = _pColour(&c);
        if (!c.bad)
            ((ZvProcColour)proc)(view, &col);
        break;
    }
    case 16: {
        CgmPoint up = _pPoint(&c), base = _pPoint(&c);
        if (!c.bad)
            ((ZvProcVectors)proc)(view, &up, &base);
        break;
    }
    case 18: {
        int32_t h = _pEnum(&c, _kwHAlign), v = _pEnum(&c, _kwVAlign);
        double a = _pReal(&c), b = _pReal(&c);
        // Unknown alignment keywords fall back to 0, the normal alignment in both lists.
        if (!c.bad)
            ((ZvProcAlign)proc)(view, (int16_t)(h < 0 ? 0 : h), (int16_t)(v < 0 ? 0 : v), a, b);
        break;
    }
    case 31: {
        CgmPoint p = _pPoint(&c);
        if (!c.bad)
            ((ZvProcPoint)proc)(view, &p);
        break;
    }
    case 32:
    case 35:
        break; // pattern table and aspect source flags are not handed on
    case 33: {
        double r[4];
        for (int k = 0; k < 4; k++)
            r[k] = _pVdc(&c);
        if (!c.bad)
            ((ZvProcRect)proc)(view, r);
        break;
    }
    case 34: {
        // _CGMparse has already put the colours into the state through _applyState before calling
        // here. They are read again just to count them, and the callback gets the start index and
        // that count.
        int32_t start = _pColourIndex(&c, 0), n = 0;
        while (_more(&c) && !c.bad) {
            _pDirect(&c, 0);
            n++;
        }
        if (!c.bad)
            ((ZvProcTable)proc)(view, (int16_t)start, (int16_t)n, 0, 0);
        break;
    }
    default: { // indexes, types and enumerations
        const char *const *kw = nullptr;
        switch (id) {
        case 11: kw = _kwTextPrec; break;
        case 17: kw = _kwPath; break;
        case 22: kw = _kwIntStyle; break;
        case 30: kw = _kwOnOff; break;
        default: break;
        }
        // Elements with a keyword list are enumerations, 16 bits wide in binary; the rest are
        // indexes and use the index precision.
        bool isEnum = kw != nullptr;
        int32_t v = isEnum ? _pEnum(&c, kw) : _pIndex(&c);
        if (!c.bad)
            ((ZvProcShort)proc)(view, (int16_t)v);
        break;
    }
    }
    return !c.bad;
}

int _CGMparse(MetaFile *meta, int32_t index, ZvView *view, const ZvProc *table)
{
    if (!meta || index < 0 || index >= meta->pictureCount || !table)
        return 0;
    const _MetaPicture *pic = &meta->pictures[index];
    // The picture is decoded on a copy of the metafile's state, so its own elements do not leak
    // into meta and the pictures can be parsed repeatedly and in any order.
    _MetaState *st = (_MetaState *)OSmalloc(sizeof(_MetaState));
    if (!st) {
        OSfree(st);
        _CGMerror(CGM_ERR_MEMORY, 0, 3, view);
        return 0;
    }
    *st = *meta->state;
    // Callbacks find the fonts through this global. Saving and restoring the old value lets a
    // callback start another parse without the outer one losing its metafile.
    MetaFile *saved = _CGMcurrentMeta;
    _CGMcurrentMeta = meta;
    int enc = meta->encoding;
    // The picture's end serves as the size, so reading stops there even when END PICTURE is
    // missing, while the offsets remain those of the whole file.
    _Reader r = {meta->data, pic->end, pic->offset, enc};
    _Elem e = {};
    bool nomem = false;
    int result = 1;
    _Figure fig = {};
    // Reading starts at BEGIN PICTURE, so the metafile's begin and end never come through the
    // loop. They are supplied here and after it, the end even when the picture was damaged.
    if (table[ZV_SLOT_BEGMF])
        ((ZvProcName)table[ZV_SLOT_BEGMF])(view, meta->name ? meta->name : "");
    for (;;) {
        int k = _next(&r, &e, &nomem);
        if (k == 0)
            break;
        if (k < 0) {
            // _next has already moved past the element it could not join, so the picture goes on
            // without it and the result stays 1.
            if (nomem) {
                _CGMerror(CGM_ERR_MEMORY, e.cls, e.id, view);
                nomem = false;
                continue;
            }
            _CGMerror(CGM_ERR_DAMAGED, e.cls, e.id, view);
            result = 0;
            break;
        }
        bool bad = false;
        if (e.cls == 2 || (e.cls == 3 && (e.id == 1 || e.id == 2)) || (e.cls == 5 && e.id == 34)) {
            // State is applied before the element is delivered, so the callback and all later
            // parameters see the new precisions, modes and colours.
            _applyState(nullptr, st, &e, enc, &bad, &nomem);
            _defaultVdc(st);
        }
        bool taken = false;
        if (e.cls == 0 && (e.id == 8 || e.id == 9 || e.id == 5)) { // BEGIN, END FIGURE; END PICTURE ends one too
            // The collected figure is handed over before END PICTURE is delivered, so its polygon
            // set still arrives inside the picture. A BEGIN FIGURE while another is open ends that
            // one first.
            _figureEnd(&fig, view, table, &nomem);
            fig.open = e.id == 8;
            taken = e.id != 5;
        } else if (fig.open && e.cls == 3 && e.id == 10) { // NEW REGION
            _figureClose(&fig);
            taken = true;
        } else if (fig.open && e.cls == 4) {
            _Params c;
            _pInit(&c, enc, st, &e);
            // Elements the figure does not take in, such as text or closed shapes, leave taken
            // false and are delivered at once, ahead of the figure that is still being collected.
            taken = _figureElement(&c, e.id, &fig);
            bad = bad || c.bad;
        }
        if (!bad && !taken && !_deliver(meta, st, &e, enc, view, table, index + 1, &nomem))
            bad = true;
        if (nomem) {
            _CGMerror(CGM_ERR_MEMORY, e.cls, e.id, view);
            nomem = false;
        }
        // Damage ends the picture with result 0; what was delivered up to here is not taken back.
        if (bad) {
            _CGMerror(CGM_ERR_DAMAGED, e.cls, e.id, view);
            result = 0;
            break;
        }
        if (e.cls == 0 && e.id == 5)
            break;
    }
    // Frees the points of a figure that was still open when the loop stopped early; they are
    // dropped without being delivered.
    _ptsFree(&fig.pts);
    _elemFree(&e);
    if (table[ZV_SLOT_ENDMF])
        ((ZvProcVoid)table[ZV_SLOT_ENDMF])(view);
    _CGMcurrentMeta = saved;
    OSfree(st);
    return result;
}
