// TeX DVI reader: trailer and postamble checks, command stream decoding into
// a list, and the event interpreter that converts lengths to output units.
// The byte layout read here is described in docs/dvi.md.
#include "graphics/dvi.h"

#include <cmath>
#include <fcntl.h>

#include "core/bio.h"
#include "core/err.h"
#include "core/falloc.h"
#include "core/hash.h"
#include "core/ilist.h"
#include "core/os.h"

#ifndef O_BINARY
#define O_BINARY 0
#endif

namespace {

// DVI opcodes.
enum {
    SET1 = 128, SET_RULE = 132, PUT1 = 133, PUT_RULE = 137, NOP = 138, BOP = 139,
    EOP = 140, PUSH = 141, POP = 142, RIGHT1 = 143, W0 = 147, X0 = 152, DOWN1 = 157,
    Y0 = 161, Z0 = 166, FNT_NUM_0 = 171, FNT1 = 235, XXX1 = 239, FNT_DEF1 = 243,
    PRE = 247, POST = 248, POST_POST = 249,
    DVI_ID = 2, PAD = 223
};

enum { ERR_OPEN = 2000, ERR_REFUSED = 4360 };

// TeX keeps scaled and design sizes below 2^27 (2048 points).
const int32_t FONT_SIZE_LIMIT = 1 << 27;

} // namespace

// ---- Reading inside the range -----------------------------------------------

// Every read stays inside [start, end]: a damaged pointer or a stream that
// runs off the range ends the parse instead of reading outside it.
static bool _seek(DviParser *p, int64_t offset)
{
    if (offset < p->start || offset > p->end) return false;
    if (BIOseek(p->file, offset, 0) != offset) return false;
    p->pos = offset;
    return true;
}

// Bytes are taken from a block read ahead in one call to the file (the range
// keeps it short), the file's position following only at the end of a load
// (_load); a byte that cannot be read ahead is read alone, as it fails.
static bool _byte(DviParser *p, int32_t *out)
{
    if (p->pos > p->end) return false;
    int64_t in = p->pos - p->aheadStart;
    if (in < 0 || in >= p->aheadLength) {
        int64_t want = p->end + 1 - p->pos;
        if (want > (int64_t)sizeof p->ahead) want = (int64_t)sizeof p->ahead;
        int32_t got = BIOreadAt(p->file, p->ahead, (int32_t)want, p->pos);
        p->aheadStart = p->pos;
        p->aheadLength = got > 0 ? got : 0;
        in = 0;
        if (got <= 0) {
            if (BIOseek(p->file, p->pos, 0) != p->pos) return false;
            int32_t c = BIOgetc(p->file);
            if (c < 0) return false;
            p->pos++;
            *out = c;
            return true;
        }
    }
    p->pos++;
    *out = p->ahead[in];
    return true;
}

// A big-endian number of n bytes (1 to 4), sign-extended when asked.
static bool _number(DviParser *p, int n, bool isSigned, int32_t *out)
{
    uint32_t v = 0;
    for (int i = 0; i < n; i++) {
        int32_t c;
        if (!_byte(p, &c)) return false;
        v = (v << 8) | (uint32_t)c;
    }
    if (isSigned && n < 4 && (v & (1u << (8 * n - 1)))) v |= ~0u << (8 * n);
    *out = (int32_t)v;
    return true;
}

static bool _skip(DviParser *p, int64_t count)
{
    // Ending exactly one past the range is fine; the next read then refuses.
    if (count < 0 || count > p->end + 1 - p->pos) return false;
    int64_t to = p->pos + count;
    if (BIOseek(p->file, to, 0) != to) return false;
    p->pos = to;
    return true;
}

static int32_t _refuse(DviParser *p, const char *what)
{
    ERRreport(p->err, ERR_REFUSED, what);
    p->state = -1;
    return -1;
}

// Memory ran out; the pools and lists have reported it already.
static int32_t _noMemory(DviParser *p)
{
    p->state = -1;
    return -1;
}

// ---- Font definitions ---------------------------------------------------------

// Size in whole points as the renderer asks for it: the design size in points
// at the file's magnification, scaled by s / d. 64-bit so that large but valid
// sizes do not overflow.
static int32_t _fontPoints(int32_t mag, int32_t s, int32_t d)
{
    int64_t size = (int64_t)(d / 65536) * mag / 1000;
    size = size * s / d;
    return size > INT32_MAX ? INT32_MAX : (int32_t)size;
}

// Reads the rest of a fnt_def (the opcode was op) into font; the name is
// copied into the pool only when keepName is set. NULL on success, else the
// refusal argument ("" when memory ran out).
static const char *_fontDef(DviParser *p, int32_t op, int32_t *number, DviFont *font, bool keepName)
{
    int n = op - FNT_DEF1 + 1;
    int32_t k, c, s, d, a, l;
    // Font numbers of one to three bytes are unsigned; fnt_def4 is signed.
    if (!_number(p, n, n == 4, &k) || !_number(p, 4, true, &c) || !_number(p, 4, true, &s) ||
        !_number(p, 4, true, &d) || !_number(p, 1, false, &a) || !_number(p, 1, false, &l))
        return "DVI_RANGE";
    // A design size of 0 would divide by zero; DVI keeps both sizes positive.
    if (s <= 0 || s >= FONT_SIZE_LIMIT || d <= 0 || d >= FONT_SIZE_LIMIT) return "DVI_FONT";
    *number = k;
    font->checksum = c;
    font->scale = s;
    font->designSize = d;
    font->areaLength = (uint8_t)a;
    font->nameLength = (uint8_t)l;
    font->size = _fontPoints(p->mag, s, d);
    font->name = NULL;
    if (!keepName) return _skip(p, a + l) ? NULL : "DVI_RANGE";
    char *name = (char *)FALLOCalloc(p->pool, (size_t)(a + l + 1), 0);
    if (!name) return "";
    for (int32_t i = 0; i < a + l; i++) {
        int32_t ch;
        if (!_byte(p, &ch)) return "DVI_RANGE";
        name[i] = (char)ch;
    }
    name[a + l] = 0;
    font->name = name;
    return NULL;
}

// ---- Lifecycle ------------------------------------------------------------------

DviParser *DVInew(void *owner, DviPositionFn positionCallback)
{
    Falloc *pool = FALLOCnew();
    if (!pool) return NULL;
    DviParser *p = (DviParser *)FALLOCalloc(pool, sizeof(DviParser), 1);
    if (!p) {
        FALLOCdestroy(pool);
        return NULL;
    }
    p->owner = owner;
    p->positionCallback = positionCallback;
    p->pool = pool;
    p->err = ERRnew("DVI parser ");
    p->commands = ILISTnew(0, 1, NULL, NULL);
    if (!p->err || !p->commands) {
        ILISTdestroy(p->commands);
        ERRdestroy(p->err);
        FALLOCdestroy(pool);
        return NULL;
    }
    p->scale = 1000;
    return p;
}

// Drops what a previous parse left, so the parser can load again.
static void _reset(DviParser *p)
{
    ILISTclear(p->commands);
    HASHdestroyLong(p->fonts);
    p->fonts = NULL;
    if (p->ownsFile) BIOclose(p->file);
    p->file = NULL;
    p->ownsFile = 0;
    p->stack = p->stackBase = NULL;
    p->stackDepth = p->stackSize = 0;
    p->maxFontSize = 0;
    p->state = 0;
    OSmemset(p->lastPageCounts, 0, sizeof p->lastPageCounts);
}

void DVIfree(DviParser *parser)
{
    if (!parser) return;
    ILISTdestroy(parser->commands);
    HASHdestroyLong(parser->fonts);
    if (parser->ownsFile) BIOclose(parser->file);
    ERRdestroy(parser->err);
    FALLOCdestroy(parser->pool); // the parser itself lives in its pool
}

static int32_t _load(DviParser *p, BioId *file, int64_t start, int64_t length);

int32_t DVIparseFile(DviParser *parser, const char *path)
{
    _reset(parser);
    BioId *file = BIOopen(NULL, path, O_RDONLY | O_BINARY, 0);
    if (!file) {
        ERRreport(parser->err, ERR_OPEN, path ? path : "");
        return -2;
    }
    parser->ownsFile = 1;
    // The whole file: its size is where seeking to the end lands.
    return _load(parser, file, 0, BIOseek(file, 0, 2));
}

// ---- Loading ------------------------------------------------------------------

// Steps 2 to 7: trailer, postamble, font count, last page, units, stack.
static int32_t _postamble(DviParser *p, int32_t *fontCount)
{
    // Trailer: the identification byte stands before the padding of 223s.
    int64_t i = p->end;
    int32_t c = -1;
    for (; i >= p->start; i--) {
        if (!_seek(p, i) || !_byte(p, &c)) return _refuse(p, "DVI_RANGE");
        if (c != PAD) break;
    }
    if (i < p->start || c != DVI_ID) return _refuse(p, "DVI_VERSION");
    int32_t q;
    if (i - 4 < p->start || !_seek(p, i - 4) || !_number(p, 4, true, &q)) return _refuse(p, "DVI_RANGE");

    // Postamble.
    int32_t op;
    if (q < 0 || !_seek(p, p->start + q) || !_byte(p, &op)) return _refuse(p, "DVI_RANGE");
    if (op != POST) return _refuse(p, "DVI_POST");
    int32_t s, t;
    if (!_number(p, 4, true, &p->lastPagePointer) || !_number(p, 4, true, &p->num) ||
        !_number(p, 4, true, &p->den) || !_number(p, 4, true, &p->mag) ||
        !_number(p, 4, true, &p->maxHeight) || !_number(p, 4, true, &p->maxWidth) ||
        !_number(p, 2, false, &s) || !_number(p, 2, false, &t))
        return _refuse(p, "DVI_RANGE");
    p->maxStackDepth = s;
    p->totalPages = t;
    // Zero or negative units would divide by zero below and in every conversion.
    if (p->num <= 0 || p->den <= 0 || p->mag <= 0) return _refuse(p, "DVI_UNITS");

    // Font definitions up to post_post: counted, their sizes give the maximum.
    *fontCount = 0;
    for (;;) {
        if (!_byte(p, &op)) return _refuse(p, "DVI_RANGE");
        if (op == NOP) continue;
        if (op == POST_POST) break;
        if (op < FNT_DEF1 || op > FNT_DEF1 + 3) return _refuse(p, "DVI_POST");
        int32_t number;
        DviFont font;
        const char *bad = _fontDef(p, op, &number, &font, false);
        if (bad) return *bad ? _refuse(p, bad) : _noMemory(p);
        if (font.size > p->maxFontSize) p->maxFontSize = font.size;
        (*fontCount)++;
    }

    // The last page: its counts give the depth; p is -1 when there is no page.
    OSmemset(p->lastPageCounts, 0, sizeof p->lastPageCounts);
    p->previousPage = -1;
    if (p->lastPagePointer != -1) {
        if (p->lastPagePointer < 0 || !_seek(p, p->start + p->lastPagePointer) || !_byte(p, &op))
            return _refuse(p, "DVI_RANGE");
        if (op != BOP) return _refuse(p, "DVI_BOP");
        for (int k = 0; k < 10; k++)
            if (!_number(p, 4, true, &p->lastPageCounts[k])) return _refuse(p, "DVI_RANGE");
        if (!_number(p, 4, true, &p->previousPage)) return _refuse(p, "DVI_RANGE");
    }

    // DVI units per TeX point: 65,536 for TeX's num, den and magnification 1,000.
    double conv = (254000.0 / p->num) * (p->den / 72.27) * (1000.0 / p->mag);
    if (!(conv >= 1.0 && conv <= (double)INT32_MAX)) return _refuse(p, "DVI_UNITS");
    p->hconv = p->vconv = (int32_t)conv;
    return 0;
}

// Step 8: decodes the stream from start up to the post byte into commands.
// Also finds the deepest nesting the events will reach, so the stack holds no
// more entries than are ever used.
static int32_t _decode(DviParser *p, int32_t *deepest)
{
    int32_t depth = 0;
    bool tracking = true; // the interpreter fails at the first bad push or pop
    *deepest = 0;
    if (!_seek(p, p->start)) return _refuse(p, "DVI_RANGE");
    for (;;) {
        int32_t op, a = 0, b = 0;
        int16_t code;
        if (!_byte(p, &op)) return _refuse(p, "DVI_RANGE");
        if (op < SET1) {
            code = DVI_CMD_SET_CHAR;
            a = op;
        } else if (op < SET_RULE || (op >= PUT1 && op < PUT_RULE)) {
            // Character codes of one to three bytes are unsigned; set4/put4 signed.
            int n = op < SET_RULE ? op - SET1 + 1 : op - PUT1 + 1;
            code = op < SET_RULE ? DVI_CMD_SET_CHAR : DVI_CMD_PUT_CHAR;
            if (!_number(p, n, n == 4, &a)) return _refuse(p, "DVI_RANGE");
        } else if (op == SET_RULE || op == PUT_RULE) {
            code = op == SET_RULE ? DVI_CMD_SET_RULE : DVI_CMD_PUT_RULE;
            // The file holds the height first; the command keeps the width in a.
            if (!_number(p, 4, true, &b) || !_number(p, 4, true, &a)) return _refuse(p, "DVI_RANGE");
        } else if (op == NOP) {
            continue;
        } else if (op == BOP) {
            code = DVI_CMD_BOP;
            if (!_skip(p, 44)) return _refuse(p, "DVI_RANGE");
        } else if (op == EOP) {
            code = DVI_CMD_EOP;
        } else if (op == PUSH) {
            code = DVI_CMD_PUSH;
            if (tracking) {
                if (depth + 1 > p->maxStackDepth) tracking = false;
                else if (++depth > *deepest) *deepest = depth;
            }
        } else if (op == POP) {
            code = DVI_CMD_POP;
            if (tracking) {
                if (depth == 0) tracking = false;
                else depth--;
            }
        } else if (op < FNT_NUM_0) {
            // Movements: a one-byte form with no parameter (w0, x0, y0, z0) or
            // one- to four-byte signed amounts.
            static const struct { int32_t first; int16_t zero, code; } moves[] = {
                {RIGHT1, -1, DVI_CMD_RIGHT}, {W0, DVI_CMD_W0, DVI_CMD_W}, {X0, DVI_CMD_X0, DVI_CMD_X},
                {DOWN1, -1, DVI_CMD_DOWN}, {Y0, DVI_CMD_Y0, DVI_CMD_Y}, {Z0, DVI_CMD_Z0, DVI_CMD_Z}};
            int m = 5;
            while (op < moves[m].first) m--;
            int32_t first = moves[m].first;
            if (moves[m].zero >= 0 && op == first) {
                code = moves[m].zero;
            } else {
                if (moves[m].zero >= 0) first++;
                code = moves[m].code;
                if (!_number(p, op - first + 1, true, &a)) return _refuse(p, "DVI_RANGE");
            }
        } else if (op < FNT1) {
            code = DVI_CMD_FONT;
            a = op - FNT_NUM_0;
        } else if (op < XXX1) {
            int n = op - FNT1 + 1;
            code = DVI_CMD_FONT;
            if (!_number(p, n, n == 4, &a)) return _refuse(p, "DVI_RANGE");
        } else if (op >= FNT_DEF1 && op < PRE) {
            DviFont *font = (DviFont *)FALLOCalloc(p->pool, sizeof(DviFont), 1);
            int32_t number;
            if (!font) return _noMemory(p);
            const char *bad = _fontDef(p, op, &number, font, true);
            if (bad) return *bad ? _refuse(p, bad) : _noMemory(p);
            if (HASHputLong(p->fonts, number, (intptr_t)font) < 0) return _noMemory(p);
            continue;
        } else if (op == PRE) {
            int32_t k;
            if (!_skip(p, 13) || !_number(p, 1, false, &k) || !_skip(p, k)) return _refuse(p, "DVI_RANGE");
            continue;
        } else if (op == POST) {
            return 0;
        } else {
            // Specials (xxx), post_post and the undefined opcodes.
            return _refuse(p, "DVI_POST");
        }
        DviCommand *cmd = (DviCommand *)FALLOCalloc(p->pool, sizeof(DviCommand), 0);
        if (!cmd) return _noMemory(p);
        cmd->code = code;
        cmd->a = a;
        cmd->b = b;
        if (!ILISTappend(p->commands, NULL, cmd)) return _noMemory(p);
    }
}

int32_t DVIparse(DviParser *parser, BioId *file, int64_t start, int64_t length)
{
    _reset(parser);
    return _load(parser, file, start, length);
}

static int32_t _loadRange(DviParser *p, BioId *file, int64_t start, int64_t length);

// Loads the range, then leaves the file's position after the last byte
// read, as reading each byte from the file would.
static int32_t _load(DviParser *p, BioId *file, int64_t start, int64_t length)
{
    p->aheadStart = 0;
    p->aheadLength = 0;
    p->pos = -1;
    int32_t r = _loadRange(p, file, start, length);
    if (file && p->pos >= 0) BIOseek(file, p->pos, 0);
    p->aheadLength = 0;
    return r;
}

static int32_t _loadRange(DviParser *p, BioId *file, int64_t start, int64_t length)
{
    p->file = file;
    p->start = start;
    if (!file || start < 0 || length < 1) {
        p->end = start - 1;
        return _refuse(p, "DVI_RANGE");
    }
    int64_t size = BIOsize(file);
    p->end = start + length - 1;
    if (p->end > size - 1) p->end = size - 1;
    if (p->end < start) return _refuse(p, "DVI_RANGE");

    int32_t fontCount = 0;
    if (_postamble(p, &fontCount) < 0) return -1;
    // At least one bucket: fonts may be defined in the stream only.
    int32_t buckets = fontCount < 1 ? 1 : fontCount > 1024 ? 1024 : fontCount;
    p->fonts = HASHnewLong(buckets);
    if (!p->fonts) {
        ERRreport(p->err, DVI_ERR_NO_MEMORY, "DVI font table");
        return _noMemory(p);
    }

    int32_t deepest;
    if (_decode(p, &deepest) < 0) return -1;
    p->stackSize = deepest + 1;
    p->stackBase = (DviStackEntry *)FALLOCalloc(p->pool, sizeof(DviStackEntry) * (size_t)p->stackSize, 1);
    if (!p->stackBase) return _noMemory(p);
    p->state = 1;
    DVIrewind(p);
    return 0;
}

// ---- Output ---------------------------------------------------------------------

void DVIsetScale(DviParser *parser, double factor)
{
    double s = factor * 1000.0;
    if (s != s) s = 1000.0;
    if (s > 2147483647.0) s = 2147483647.0;
    if (s < -2147483647.0) s = -2147483647.0;
    parser->scale = (int32_t)s;
}

static double _out(const DviParser *p, int32_t n, int32_t conv)
{
    return n * (p->scale / 1000.0) / conv;
}

static int32_t _toInt(double d)
{
    if (d >= 2147483647.0) return INT32_MAX;
    if (d <= -2147483648.0) return INT32_MIN;
    return (int32_t)d;
}

void DVIgetSize(DviParser *parser, double *width, double *height, double *depth)
{
    double w = 0, h = 0, d = 0;
    if (parser->state == 1) {
        w = _out(parser, parser->maxWidth, parser->hconv);
        h = _out(parser, parser->maxHeight, parser->vconv);
        d = _out(parser, parser->lastPageCounts[0], parser->vconv);
        if (h > 100000.0) w = h = d = 10.0;
    }
    if (width) *width = w;
    if (height) *height = h;
    if (depth) *depth = d;
}

int32_t DVImaxFontSize(DviParser *parser)
{
    return parser->maxFontSize;
}

void DVIrewind(DviParser *parser)
{
    ILISTcursorSet(parser->commands, 1);
    if (parser->stackBase) {
        parser->stackDepth = 0;
        parser->stack = parser->stackBase;
        OSmemset(parser->stack, 0, sizeof(DviStackEntry));
    }
}

int32_t DVInextEvent(DviParser *parser, DviEvent **event)
{
    DviParser *p = parser;
    DviEvent *e = &p->event;
    *event = NULL;
    if (p->state != 1) return DVI_FAILED;
    void *data;
    while (ILISTcursorNext(p->commands, NULL, &data)) {
        const DviCommand *cmd = (const DviCommand *)data;
        DviStackEntry *s = p->stack;
        OSmemset(e, 0, sizeof *e);
        switch (cmd->code) {
        case DVI_CMD_BOP:
            s->w = s->x = s->y = s->z = 0; // h and v run on from page to page
            continue;
        case DVI_CMD_EOP:
            continue;
        case DVI_CMD_PUSH:
            if (p->stackDepth + 1 >= p->stackSize) return DVI_FAILED;
            if (p->positionCallback) p->positionCallback(p->owner, &s->h, &s->v);
            p->stack[1] = *s;
            p->stack++;
            p->stackDepth++;
            continue;
        case DVI_CMD_POP:
            if (p->stackDepth == 0) return DVI_FAILED;
            p->stack--;
            p->stackDepth--;
            e->kind = DVI_EVENT_POSITION;
            e->h = p->stack->h;
            e->v = p->stack->v;
            break;
        case DVI_CMD_W: s->w = cmd->a; [[fallthrough]];
        case DVI_CMD_W0: e->kind = DVI_EVENT_MOVE; e->dh = _out(p, s->w, p->hconv); break;
        case DVI_CMD_X: s->x = cmd->a; [[fallthrough]];
        case DVI_CMD_X0: e->kind = DVI_EVENT_MOVE; e->dh = _out(p, s->x, p->hconv); break;
        case DVI_CMD_Y: s->y = cmd->a; [[fallthrough]];
        case DVI_CMD_Y0: e->kind = DVI_EVENT_MOVE; e->dv = _out(p, s->y, p->vconv); break;
        case DVI_CMD_Z: s->z = cmd->a; [[fallthrough]];
        case DVI_CMD_Z0: e->kind = DVI_EVENT_MOVE; e->dv = _out(p, s->z, p->vconv); break;
        case DVI_CMD_RIGHT: e->kind = DVI_EVENT_MOVE; e->dh = _out(p, cmd->a, p->hconv); break;
        case DVI_CMD_DOWN: e->kind = DVI_EVENT_MOVE; e->dv = _out(p, cmd->a, p->vconv); break;
        case DVI_CMD_SET_CHAR:
        case DVI_CMD_PUT_CHAR:
            e->kind = cmd->code == DVI_CMD_SET_CHAR ? DVI_EVENT_SET_CHAR : DVI_EVENT_PUT_CHAR;
            e->code = cmd->a;
            break;
        case DVI_CMD_SET_RULE:
        case DVI_CMD_PUT_RULE:
            e->kind = cmd->code == DVI_CMD_SET_RULE ? DVI_EVENT_SET_RULE : DVI_EVENT_PUT_RULE;
            e->width = _toInt(std::ceil(_out(p, cmd->a, p->hconv)));
            e->height = _toInt(std::ceil(_out(p, cmd->b, p->vconv)));
            break;
        case DVI_CMD_FONT: {
            const DviFont *font = (const DviFont *)HASHgetLong(p->fonts, cmd->a);
            if (!font) return DVI_FAILED;
            e->kind = DVI_EVENT_FONT;
            e->fontName = font->name;
            e->fontSize = _toInt(font->size * (p->scale / 1000.0));
            break;
        }
        default:
            return DVI_FAILED;
        }
        *event = e;
        return DVI_EVENT;
    }
    return DVI_END;
}
