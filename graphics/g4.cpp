// CCITT Group 4 decoding (two-dimensional T.6 coding with the T.4 run-length
// codes) into packed bilevel rows, and the headered G4 file.
#include "graphics/g4.h"

#include <cstring>

#include "core/err.h"
#include "core/os.h"

enum {
    _G4_INNER = 127, // inner node, and the leaf of a bit string that is no code
    _G4_MAKEUP = 1,
    _G4_TERM = 2,
    _G4_EOL = 3,
    _G4_PASS = 4,
    _G4_HORIZ = 5,
    _G4_VERT = 6,
    _G4_EXT = 7,
    _G4_EOS = -1
};

enum { _G4_WHITE = 0, _G4_BLACK = 0xFF };

struct G4CodeNode {
    int16_t child[2]; // node indexes, 0 for none
    int16_t value;
    int8_t kind;
    uint8_t colorAfter;
};

enum { _G4_NODES = 2048, _G4_NOCODE = 1, _G4_EOSNODE = 2 };

enum { _G4_CHUNK = 65536 };

// The decoder's steps are inlined into its loop, so that its state stays in
// registers.
#if defined(__GNUC__)
#define _G4_INLINE inline __attribute__((always_inline))
#else
#define _G4_INLINE inline
#endif

// The bit reader takes the data a chunk at a time; `bits` holds the next
// `count` bits at its top, most significant first. `taken` counts the bytes
// moved from the chunk into `bits`, so that the stream can be left just after
// the last byte a code used.
struct G4Decoder {
    FILE *stream;
    int32_t width;
    int32_t *ref, *coding;  // changing elements of the reference and the coding line
    int32_t refAt;          // the first reference change right of a0 lies at or after it
    int32_t codingCount;
    int32_t a0;
    uint8_t color;          // colour of the next run (a0's colour in the standard's terms)
    uint8_t last;           // colour of the pixel at a0 on the coding line
    uint64_t bits;
    int count;
    uint8_t *chunk;
    size_t chunkLength, chunkPos;
    int64_t taken;
    const G4CodeNode *nodes;
    int16_t modeTree, whiteTree, blackTree;
};

// The three code trees, built on first use and never changed afterwards, and
// for each root the walk of every 8-bit string: the node it reaches (a leaf,
// the no-code leaf, or an inner node after 8 bits) and the bits it used, as
// node | bits << 12.
struct _G4Trees {
    int16_t modeTree, whiteTree, blackTree;
    int32_t nodeCount;
    G4CodeNode nodes[_G4_NODES];
    uint16_t jump[3][256]; // mode, white, black
};
static _G4Trees _g4Trees;
static bool _g4TreesBuilt;

struct _G4Code {
    const char *bits;
    int16_t value;
};

static const _G4Code _g4WhiteTerm[] = {
    {"00110101", 0}, {"000111", 1}, {"0111", 2}, {"1000", 3}, {"1011", 4}, {"1100", 5}, {"1110", 6},
    {"1111", 7}, {"10011", 8}, {"10100", 9}, {"00111", 10}, {"01000", 11}, {"001000", 12}, {"000011", 13},
    {"110100", 14}, {"110101", 15}, {"101010", 16}, {"101011", 17}, {"0100111", 18}, {"0001100", 19},
    {"0001000", 20}, {"0010111", 21}, {"0000011", 22}, {"0000100", 23}, {"0101000", 24}, {"0101011", 25},
    {"0010011", 26}, {"0100100", 27}, {"0011000", 28}, {"00000010", 29}, {"00000011", 30}, {"00011010", 31},
    {"00011011", 32}, {"00010010", 33}, {"00010011", 34}, {"00010100", 35}, {"00010101", 36},
    {"00010110", 37}, {"00010111", 38}, {"00101000", 39}, {"00101001", 40}, {"00101010", 41},
    {"00101011", 42}, {"00101100", 43}, {"00101101", 44}, {"00000100", 45}, {"00000101", 46},
    {"00001010", 47}, {"00001011", 48}, {"01010010", 49}, {"01010011", 50}, {"01010100", 51},
    {"01010101", 52}, {"00100100", 53}, {"00100101", 54}, {"01011000", 55}, {"01011001", 56},
    {"01011010", 57}, {"01011011", 58}, {"01001010", 59}, {"01001011", 60}, {"00110010", 61},
    {"00110011", 62}, {"00110100", 63},
};

static const _G4Code _g4WhiteMakeup[] = {
    {"11011", 64}, {"10010", 128}, {"010111", 192}, {"0110111", 256}, {"00110110", 320},
    {"00110111", 384}, {"01100100", 448}, {"01100101", 512}, {"01101000", 576}, {"01100111", 640},
    {"011001100", 704}, {"011001101", 768}, {"011010010", 832}, {"011010011", 896}, {"011010100", 960},
    {"011010101", 1024}, {"011010110", 1088}, {"011010111", 1152}, {"011011000", 1216},
    {"011011001", 1280}, {"011011010", 1344}, {"011011011", 1408}, {"010011000", 1472},
    {"010011001", 1536}, {"010011010", 1600}, {"011000", 1664}, {"010011011", 1728},
};

static const _G4Code _g4BlackTerm[] = {
    {"0000110111", 0}, {"010", 1}, {"11", 2}, {"10", 3}, {"011", 4}, {"0011", 5}, {"0010", 6},
    {"00011", 7}, {"000101", 8}, {"000100", 9}, {"0000100", 10}, {"0000101", 11}, {"0000111", 12},
    {"00000100", 13}, {"00000111", 14}, {"000011000", 15}, {"0000010111", 16}, {"0000011000", 17},
    {"0000001000", 18}, {"00001100111", 19}, {"00001101000", 20}, {"00001101100", 21},
    {"00000110111", 22}, {"00000101000", 23}, {"00000010111", 24}, {"00000011000", 25},
    {"000011001010", 26}, {"000011001011", 27}, {"000011001100", 28}, {"000011001101", 29},
    {"000001101000", 30}, {"000001101001", 31}, {"000001101010", 32}, {"000001101011", 33},
    {"000011010010", 34}, {"000011010011", 35}, {"000011010100", 36}, {"000011010101", 37},
    {"000011010110", 38}, {"000011010111", 39}, {"000001101100", 40}, {"000001101101", 41},
    {"000011011010", 42}, {"000011011011", 43}, {"000001010100", 44}, {"000001010101", 45},
    {"000001010110", 46}, {"000001010111", 47}, {"000001100100", 48}, {"000001100101", 49},
    {"000001010010", 50}, {"000001010011", 51}, {"000000100100", 52}, {"000000110111", 53},
    {"000000111000", 54}, {"000000100111", 55}, {"000000101000", 56}, {"000001011000", 57},
    {"000001011001", 58}, {"000000101011", 59}, {"000000101100", 60}, {"000001011010", 61},
    {"000001100110", 62}, {"000001100111", 63},
};

static const _G4Code _g4BlackMakeup[] = {
    {"0000001111", 64}, {"000011001000", 128}, {"000011001001", 192}, {"000001011011", 256},
    {"000000110011", 320}, {"000000110100", 384}, {"000000110101", 448}, {"0000001101100", 512},
    {"0000001101101", 576}, {"0000001001010", 640}, {"0000001001011", 704}, {"0000001001100", 768},
    {"0000001001101", 832}, {"0000001110010", 896}, {"0000001110011", 960}, {"0000001110100", 1024},
    {"0000001110101", 1088}, {"0000001110110", 1152}, {"0000001110111", 1216}, {"0000001010010", 1280},
    {"0000001010011", 1344}, {"0000001010100", 1408}, {"0000001010101", 1472}, {"0000001011010", 1536},
    {"0000001011011", 1600}, {"0000001100100", 1664}, {"0000001100101", 1728},
};

// Make-up codes beyond 1,728, shared by both colours.
static const _G4Code _g4ExtendedMakeup[] = {
    {"00000001000", 1792}, {"00000001100", 1856}, {"00000001101", 1920}, {"000000010010", 1984},
    {"000000010011", 2048}, {"000000010100", 2112}, {"000000010101", 2176}, {"000000010110", 2240},
    {"000000010111", 2304}, {"000000011100", 2368}, {"000000011101", 2432}, {"000000011110", 2496},
    {"000000011111", 2560},
};

static const char *_G4_EOFB = "000000000001000000000001";

static int16_t _G4newNode(_G4Trees *d)
{
    if (d->nodeCount >= _G4_NODES) return 0;
    int16_t n = (int16_t)d->nodeCount++;
    d->nodes[n] = G4CodeNode{{0, 0}, 0, _G4_INNER, 0};
    return n;
}

// Adds one code string below root; false when the tables collide (a fault
// of the tables, never of the input).
static bool _G4add(_G4Trees *d, int16_t root, const char *bits, int kind, int value, uint8_t colorAfter)
{
    int16_t n = root;
    for (const char *p = bits; *p; p++) {
        int b = *p - '0';
        if (d->nodes[n].kind != _G4_INNER) return false;
        if (!d->nodes[n].child[b]) {
            int16_t c = _G4newNode(d);
            if (!c) return false;
            d->nodes[n].child[b] = c;
        }
        n = d->nodes[n].child[b];
    }
    if (d->nodes[n].kind != _G4_INNER || d->nodes[n].child[0] || d->nodes[n].child[1]) return false;
    d->nodes[n].kind = (int8_t)kind;
    d->nodes[n].value = (int16_t)value;
    d->nodes[n].colorAfter = colorAfter;
    return true;
}

static bool _G4addTable(_G4Trees *d, int16_t root, const _G4Code *codes, size_t count, int kind, uint8_t after)
{
    for (size_t i = 0; i < count; i++)
        if (!_G4add(d, root, codes[i].bits, kind, codes[i].value, after)) return false;
    return true;
}

static bool _G4buildTrees(void)
{
    _G4Trees *d = &_g4Trees;
    if (_g4TreesBuilt) return true;
    d->nodeCount = 0;
    _G4newNode(d);                 // 0 stands for "no child"
    _G4newNode(d);                 // _G4_NOCODE
    _G4newNode(d);                 // _G4_EOSNODE
    d->nodes[_G4_EOSNODE].kind = _G4_EOS;
    d->whiteTree = _G4newNode(d);
    d->blackTree = _G4newNode(d);
    d->modeTree = _G4newNode(d);
    bool ok = _G4addTable(d, d->whiteTree, _g4WhiteTerm, sizeof _g4WhiteTerm / sizeof *_g4WhiteTerm, _G4_TERM, _G4_BLACK) &&
              _G4addTable(d, d->whiteTree, _g4WhiteMakeup, sizeof _g4WhiteMakeup / sizeof *_g4WhiteMakeup, _G4_MAKEUP, _G4_WHITE) &&
              _G4addTable(d, d->whiteTree, _g4ExtendedMakeup, sizeof _g4ExtendedMakeup / sizeof *_g4ExtendedMakeup, _G4_MAKEUP, _G4_WHITE) &&
              _G4add(d, d->whiteTree, _G4_EOFB, _G4_EOL, 0, 0) &&
              _G4addTable(d, d->blackTree, _g4BlackTerm, sizeof _g4BlackTerm / sizeof *_g4BlackTerm, _G4_TERM, _G4_WHITE) &&
              _G4addTable(d, d->blackTree, _g4BlackMakeup, sizeof _g4BlackMakeup / sizeof *_g4BlackMakeup, _G4_MAKEUP, _G4_BLACK) &&
              _G4addTable(d, d->blackTree, _g4ExtendedMakeup, sizeof _g4ExtendedMakeup / sizeof *_g4ExtendedMakeup, _G4_MAKEUP, _G4_BLACK) &&
              _G4add(d, d->blackTree, _G4_EOFB, _G4_EOL, 0, 0);
    static const struct {
        const char *bits;
        int kind, value;
    } modes[] = {
        {"0001", _G4_PASS, 0}, {"001", _G4_HORIZ, 0}, {"1", _G4_VERT, 0}, {"011", _G4_VERT, 1},
        {"000011", _G4_VERT, 2}, {"0000011", _G4_VERT, 3}, {"010", _G4_VERT, -1}, {"000010", _G4_VERT, -2},
        {"0000010", _G4_VERT, -3}, {"0000001111", _G4_EXT, 0},
    };
    for (auto &m : modes) ok = ok && _G4add(d, d->modeTree, m.bits, m.kind, m.value, 0);
    ok = ok && _G4add(d, d->modeTree, _G4_EOFB, _G4_EOL, 0, 0);
    const int16_t roots[3] = {d->modeTree, d->whiteTree, d->blackTree};
    for (int r = 0; r < 3; r++)
        for (int v = 0; v < 256; v++) {
            int16_t n = roots[r];
            int used = 0;
            while (used < 8 && d->nodes[n].kind == _G4_INNER) {
                int16_t next = d->nodes[n].child[(v >> (7 - used)) & 1];
                used++;
                n = next ? next : (int16_t)_G4_NOCODE;
                if (!next) break;
            }
            d->jump[r][v] = (uint16_t)(n | used << 12);
        }
    _g4TreesBuilt = ok;
    return ok;
}

// Tops up the bit reader to more than 56 bits while data remain.
static void _G4fillBits(G4Decoder *d)
{
    while (d->count <= 56) {
        if (d->chunkPos == d->chunkLength) {
            d->chunkLength = fread(d->chunk, 1, _G4_CHUNK, d->stream);
            d->chunkPos = 0;
            if (!d->chunkLength) return;
        }
        d->bits |= (uint64_t)d->chunk[d->chunkPos++] << (56 - d->count);
        d->count += 8;
        d->taken++;
    }
}

// Walks a tree to its leaf: 8 bits at a time through the root's table, then
// one bit per level; the end of the data yields the end-of-stream leaf.
static _G4_INLINE const G4CodeNode *_G4walk(G4Decoder *d, int16_t root, int which)
{
    if (d->count < 8) _G4fillBits(d);
    int16_t n = root;
    if (d->count >= 8) {
        uint16_t e = _g4Trees.jump[which][d->bits >> 56];
        int used = e >> 12;
        n = (int16_t)(e & 0xFFF);
        d->bits <<= used;
        d->count -= used;
        if (n == _G4_NOCODE) return &d->nodes[_G4_NOCODE];
    }
    while (d->nodes[n].kind == _G4_INNER) {
        if (d->count == 0) {
            _G4fillBits(d);
            if (d->count == 0) return &d->nodes[_G4_EOSNODE];
        }
        int b = (int)(d->bits >> 63);
        d->bits <<= 1;
        d->count--;
        int16_t next = d->nodes[n].child[b];
        if (!next) return &d->nodes[_G4_NOCODE];
        n = next;
    }
    return &d->nodes[n];
}

// A line as its changing elements: the places (1 to width + 1) whose pixel
// differs from the one before it, place 0 being white, so that change k
// (from 0) turns the line black when k is even. A reference line ends with
// sentinels at width + 1, where every search for a changing element stops.
// While a coding line is built, `last` is the colour of the pixel at a0.
enum { _G4_SENTINELS = 4 };

static _G4_INLINE void _G4push(G4Decoder *d, int32_t at, uint8_t color)
{
    if (color != d->last) d->coding[d->codingCount++] = at;
    d->last = color;
}

// Pixels from a0 + 1 to `to` take `color` (nothing when to <= a0).
static _G4_INLINE void _G4paint(G4Decoder *d, int32_t to, uint8_t color)
{
    if (to > d->a0) _G4push(d, d->a0 + 1, color);
}

// The pixel at a0 itself takes `color` (a run of length 0 after a0).
static _G4_INLINE void _G4repaint(G4Decoder *d, uint8_t color)
{
    if (color == d->last) return;
    if (d->codingCount && d->coding[d->codingCount - 1] == d->a0) d->codingCount--;
    else d->coding[d->codingCount++] = d->a0;
    d->last = color;
}

// b1: the first changing element of the reference line after a0 whose colour
// differs from the current colour; the index of it in the reference line.
static _G4_INLINE int32_t _G4b1(G4Decoder *d)
{
    const int32_t *ref = d->ref;
    int32_t k = d->refAt;
    while (ref[k] <= d->a0) k++;
    d->refAt = k;
    // Change k turns the line black when k is even.
    if (((k & 1) == 0) == (d->color == _G4_BLACK)) k++;
    return k;
}

// Clears the bits of pixels from..to (1-based, inclusive) in a packed row.
static void _G4black(uint8_t *row, int32_t from, int32_t to)
{
    int32_t a = from - 1, b = to - 1;
    int32_t ab = a >> 3, bb = b >> 3;
    uint8_t head = (uint8_t)(0xFF >> (a & 7)), tail = (uint8_t)(0xFF << (7 - (b & 7)));
    if (ab == bb) {
        row[ab] &= (uint8_t)~(head & tail);
        return;
    }
    row[ab] &= (uint8_t)~head;
    if (bb > ab + 1) memset(row + ab + 1, 0, (size_t)(bb - ab - 1));
    row[bb] &= (uint8_t)~tail;
}

// Packs the coding line into the row, white as 1; bits after the width are 0.
static void _G4pack(const G4Decoder *d, uint8_t *row)
{
    if (!row) return;
    int32_t w = d->width, bytes = (w + 7) / 8;
    memset(row, 0xFF, (size_t)bytes);
    int32_t n = d->codingCount;
    while (n && d->coding[n - 1] > w) n--;
    for (int32_t k = 0; k < n; k += 2) _G4black(row, d->coding[k], k + 1 < n ? d->coding[k + 1] - 1 : w);
    if (w & 7) row[bytes - 1] &= (uint8_t)(0xFF << (8 - (w & 7)));
}

// The coding line becomes the reference line (its places beyond the width
// dropped, the sentinels added) and a new coding line starts.
static void _G4nextLine(G4Decoder *d)
{
    int32_t n = d->codingCount;
    while (n && d->coding[n - 1] > d->width) n--;
    for (int i = 0; i < _G4_SENTINELS; i++) d->coding[n + i] = d->width + 1;
    int32_t *t = d->ref;
    d->ref = d->coding;
    d->coding = t;
    d->codingCount = 0;
    d->refAt = 0;
    d->a0 = 0;
    d->color = _G4_WHITE;
    d->last = _G4_WHITE;
}

// One horizontal-mode run of `color` from a0; false when it does not end in a
// terminating code (stop silently) and sets *bad for a run past the line end.
static _G4_INLINE bool _G4run(G4Decoder *d, uint8_t color, bool *bad)
{
    int16_t tree = color == _G4_WHITE ? d->whiteTree : d->blackTree;
    for (;;) {
        const G4CodeNode *n = _G4walk(d, tree, color == _G4_WHITE ? 1 : 2);
        if (n->kind != _G4_TERM && n->kind != _G4_MAKEUP) return false;
        int32_t end = d->a0 + n->value + (d->a0 == 0 ? 1 : 0);
        if (end > d->width + 1) {
            *bad = true;
            return false;
        }
        if (end == d->a0) {
            _G4repaint(d, n->colorAfter);
        } else {
            _G4paint(d, end - 1, color);
            _G4push(d, end, n->colorAfter);
        }
        d->a0 = end;
        if (n->kind == _G4_TERM) return true;
    }
}

int32_t G4decode(ImageBuffer *image, FILE *stream, const ImgRowTarget *target, int32_t firstRow, int32_t width,
                 int32_t lines)
{
    if (width <= 0 || lines <= 0) return 0;
    G4Decoder decoder = {};
    G4Decoder *d = &decoder;
    // A line has at most width + 1 changes, and the sentinels after them.
    size_t lineBytes = ((size_t)width + 2 + _G4_SENTINELS) * sizeof(int32_t);
    int32_t *lineA = (int32_t *)OSmalloc(lineBytes);
    int32_t *lineB = (int32_t *)OSmalloc(lineBytes);
    uint8_t *chunk = (uint8_t *)OSmalloc(_G4_CHUNK);
    int64_t start = OSfseek(stream, 0, 1);
    int32_t stored = 0;
    if (lineA && lineB && chunk && _G4buildTrees()) {
        d->chunk = chunk;
        d->nodes = _g4Trees.nodes;
        d->modeTree = _g4Trees.modeTree;
        d->whiteTree = _g4Trees.whiteTree;
        d->blackTree = _g4Trees.blackTree;
        d->stream = stream;
        d->width = width;
        // The first reference line is all white.
        d->coding = lineA;
        d->ref = lineB;
        _G4nextLine(d);
        int32_t row = 1;
        const char *error = nullptr;
        while (row <= lines && !error) {
            const G4CodeNode *n = _G4walk(d, d->modeTree, 0);
            bool stop = false;
            switch (n->kind) {
            case _G4_PASS: {
                int32_t k = _G4b1(d);
                int32_t b2 = d->ref[k + 1];
                // The pixel at b2 takes the reference line's colour there: the
                // current colour again, or a place beyond the line.
                _G4paint(d, b2, d->color);
                d->a0 = b2;
                break;
            }
            case _G4_VERT: {
                int32_t a1 = d->ref[_G4b1(d)] + n->value;
                // a1 must lie right of a0 and no further than the line's end.
                if (a1 <= d->a0 || a1 > width + 1) {
                    error = "range";
                    break;
                }
                _G4paint(d, a1 - 1, d->color);
                d->color ^= 0xFF;
                _G4push(d, a1, d->color);
                d->a0 = a1;
                break;
            }
            case _G4_HORIZ: {
                bool bad = false;
                uint8_t c = d->color;
                if (!_G4run(d, c, &bad) || !_G4run(d, (uint8_t)(c ^ 0xFF), &bad)) {
                    if (bad) error = "range";
                    stop = true;
                }
                break;
            }
            case _G4_EOL: stop = true; break;
            case _G4_EXT: error = "uncompressed"; break;
            case _G4_EOS: error = "eof"; break;
            default: error = "unknown"; break;
            }
            if (error) {
                ERRreport(nullptr, IMG_ERR_G4_DATA, error, row);
                break;
            }
            if (stop) break;
            if (d->a0 > width) {
                _G4pack(d, IMGtargetRow(target, (int64_t)firstRow + row - 1));
                stored++;
                row++;
                _G4nextLine(d);
            }
        }
        if (d->a0 > 0 && row <= lines) {
            // A row cut short keeps what was decoded; the rest is white.
            _G4paint(d, width, _G4_WHITE);
            _G4pack(d, IMGtargetRow(target, (int64_t)firstRow + row - 1));
            stored++;
        }
        // The stream stands after the last byte a code used, as if read byte by byte.
        if (start >= 0) OSfseek(stream, start + d->taken - d->count / 8, 0);
    }
    OSfree(chunk);
    OSfree(lineB);
    OSfree(lineA);
    return stored;
}

void IMGreadG4File(ImageBuffer *image, FILE *stream)
{
    ImgRowTarget t = IMGrowTarget(image, ((int64_t)image->width + 7) / 8);
    G4decode(image, stream, &t, 0, image->width, image->height);
}
