// TIFF: the tag list of the first directory, and the strips decoded as
// uncompressed, Group 4, LZW or PackBits data into bilevel, grey, palette or
// (reduced to a palette) RGB images.
#include "graphics/tiff.h"

#include <cstring>

#include "core/err.h"
#include "core/os.h"
#include "graphics/g4.h"

enum { _TIFF_ASCII = 2, _TIFF_SHORT = 3, _TIFF_LONG = 4, _TIFF_RATIONAL = 5 };

struct TiffTag {
    uint16_t tag;
    uint16_t type;
    uint32_t count; // 0 when the file does not have the tag
    uint32_t value;
    uint32_t *values; // count values when count is 2 or more, else NULL
    TiffTag *next;
    const char *name;
};

// The tags the reader acts on (the table below holds every tag it knows).
enum {
    _TIFF_IMAGE_WIDTH = 256,
    _TIFF_IMAGE_LENGTH = 257,
    _TIFF_BITS_PER_SAMPLE = 258,
    _TIFF_COMPRESSION = 259,
    _TIFF_PHOTOMETRIC = 262,
    _TIFF_STRIP_OFFSETS = 273,
    _TIFF_SAMPLES_PER_PIXEL = 277,
    _TIFF_ROWS_PER_STRIP = 278,
    _TIFF_STRIP_BYTE_COUNTS = 279,
    _TIFF_COLOR_MAP = 320
};

static const struct {
    uint16_t tag;
    uint16_t type;
    uint32_t value;
    const char *name;
} _tiffTagTable[] = {
    {254, _TIFF_LONG, 0, "NewSubfileType"}, {255, _TIFF_SHORT, 0xFFFFFFFFu, "SubfileType"},
    {256, _TIFF_LONG, 0xFFFFFFFFu, "ImageWidth"}, {257, _TIFF_LONG, 0xFFFFFFFFu, "ImageLength"},
    {258, _TIFF_SHORT, 1, "BitsPerSample"}, {259, _TIFF_SHORT, 1, "Compression"},
    {262, _TIFF_SHORT, 0xFFFFFFFFu, "PhotometricInterpretation"}, {263, _TIFF_SHORT, 1, "Threshholding"},
    {264, _TIFF_SHORT, 0xFFFFFFFFu, "CellWidth"}, {265, _TIFF_SHORT, 0xFFFFFFFFu, "CellLength"},
    {266, _TIFF_SHORT, 1, "FillOrder"}, {269, _TIFF_ASCII, 0, "DocumentName"},
    {270, _TIFF_ASCII, 0, "ImageDescription"}, {271, _TIFF_ASCII, 0, "Make"}, {272, _TIFF_ASCII, 0, "Model"},
    {273, _TIFF_LONG, 0xFFFFFFFFu, "StripOffsets"}, {274, _TIFF_SHORT, 1, "Orientation"},
    {277, _TIFF_SHORT, 1, "SamplesPerPixel"}, {278, _TIFF_LONG, 0xFFFFFFFFu, "RowsPerStrip"},
    {279, _TIFF_LONG, 0xFFFFFFFFu, "StripByteCounts"}, {280, _TIFF_SHORT, 0, "MinSampleValue"},
    {281, _TIFF_SHORT, 0xFFFFFFFFu, "MaxSampleValue"}, {282, _TIFF_RATIONAL, 0xFFFFFFFFu, "XResolution"},
    {283, _TIFF_RATIONAL, 0xFFFFFFFFu, "YResolution"}, {284, _TIFF_SHORT, 1, "PlanarConfiguration"},
    {285, _TIFF_ASCII, 0, "PageName"}, {286, _TIFF_RATIONAL, 0xFFFFFFFFu, "XPosition"},
    {287, _TIFF_RATIONAL, 0xFFFFFFFFu, "YPosition"}, {288, _TIFF_LONG, 0, "FreeOffsets"},
    {289, _TIFF_LONG, 0xFFFFFFFFu, "FreeByteCounts"}, {290, _TIFF_SHORT, 2, "GrayResponseUnit"},
    {291, _TIFF_SHORT, 0, "GrayResponseCurve"}, {292, _TIFF_LONG, 0, "Group3Options"},
    {293, _TIFF_LONG, 0, "Group4Options"}, {296, _TIFF_SHORT, 2, "ResolutionUnit"},
    {297, _TIFF_SHORT, 0, "PageNumber"}, {301, _TIFF_SHORT, 0, "ColorResponseCurves"},
    {305, _TIFF_ASCII, 0, "Software"}, {306, _TIFF_ASCII, 0, "DateTime"}, {315, _TIFF_ASCII, 0, "Artist"},
    {316, _TIFF_ASCII, 0, "HostComputer"}, {317, _TIFF_SHORT, 1, "Predictor"},
    {318, _TIFF_RATIONAL, 0, "WhitePoint"}, {319, _TIFF_RATIONAL, 0, "PrimaryChromaticities"},
    {320, _TIFF_SHORT, 0, "ColorMap"},
};
enum { _TIFF_TAGS = sizeof _tiffTagTable / sizeof *_tiffTagTable };

// The program's one tag list (the reader is not reentrant).
static TiffTag _tiffTags[_TIFF_TAGS];
static bool _tiffRegistered;

static void _TIFFfreeTags(void)
{
    for (int i = 0; i < _TIFF_TAGS; i++) {
        if (_tiffTags[i].values) OSfree(_tiffTags[i].values);
        _tiffTags[i].values = nullptr;
        _tiffTags[i].count = 0;
    }
}

static void _TIFFatExit(void)
{
    _TIFFfreeTags();
    _tiffRegistered = false;
}

static void _TIFFresetTags(void)
{
    _TIFFfreeTags();
    if (!_tiffRegistered) {
        OSatExit(_TIFFatExit);
        _tiffRegistered = true;
    }
    for (int i = 0; i < _TIFF_TAGS; i++) {
        _tiffTags[i] = TiffTag{_tiffTagTable[i].tag, _tiffTagTable[i].type, 0, _tiffTagTable[i].value, nullptr,
                           i + 1 < _TIFF_TAGS ? &_tiffTags[i + 1] : nullptr, _tiffTagTable[i].name};
    }
}

static TiffTag *_TIFFtag(uint16_t tag)
{
    for (TiffTag *t = &_tiffTags[0]; t; t = t->next)
        if (t->tag == tag) return t;
    return nullptr;
}

// Value i of a tag: the array when it has one, else the single value.
static uint32_t _TIFFvalue(const TiffTag *t, uint32_t i)
{
    if (t->values) return i < t->count ? t->values[i] : 0;
    return t->value;
}

struct _TiffFile {
    FILE *stream;
    bool little;
    int64_t size;
    const uint8_t *bytes; // the file in memory, or NULL
};

// Reads n bytes at offset, from the file in memory when there is one; false
// when they are not all there.
static bool _TIFFreadAt(const _TiffFile *f, int64_t offset, void *buffer, size_t n)
{
    if (f->bytes) {
        if (offset < 0 || offset + (int64_t)n > f->size) return false;
        memcpy(buffer, f->bytes + offset, n);
        return true;
    }
    return OSfseek(f->stream, offset, 0) == offset && IMGreadBytes(f->stream, buffer, n) == n;
}

static uint32_t _TIFFget(const _TiffFile *f, const uint8_t *p, int bytes)
{
    uint32_t v = 0;
    for (int i = 0; i < bytes; i++) v = f->little ? v | (uint32_t)p[i] << (8 * i) : v << 8 | p[i];
    return v;
}

// Reads count values of `bytes` each from offset into a new array; NULL when
// they do not lie inside the file or memory runs out.
static uint32_t *_TIFFarray(const _TiffFile *f, uint32_t offset, uint32_t count, int bytes)
{
    if ((int64_t)offset + (int64_t)count * bytes > f->size) return nullptr;
    uint8_t *raw = (uint8_t *)OSmalloc((size_t)count * bytes);
    uint32_t *values = (uint32_t *)OSmalloc((size_t)count * sizeof(uint32_t));
    bool ok = raw && values && _TIFFreadAt(f, offset, raw, (size_t)count * bytes);
    if (ok)
        for (uint32_t i = 0; i < count; i++) values[i] = _TIFFget(f, raw + (size_t)i * bytes, bytes);
    OSfree(raw);
    if (!ok) {
        OSfree(values);
        return nullptr;
    }
    return values;
}

static int _TIFFrefuse(void)
{
    ERRreport(nullptr, IMG_ERR_DAMAGED, "TIFF");
    _TIFFfreeTags();
    return 10;
}

// Refuses a file that uses a field in a way the reader does not take.
static int _TIFFunsupported(const char *field, uint32_t value)
{
    ERRreport(nullptr, IMG_ERR_UNSUPPORTED, "TIFF", field, (int)value);
    _TIFFfreeTags();
    return 10;
}

// The value of a tag the file may not have: its default when absent.
static uint32_t _TIFFor(uint16_t tag, uint32_t absent)
{
    const TiffTag *t = _TIFFtag(tag);
    return t && t->count ? _TIFFvalue(t, 0) : absent;
}

enum { _TIFF_FILL_ORDER = 266, _TIFF_PLANAR = 284, _TIFF_PREDICTOR = 317, _TIFF_TILE_WIDTH = 322 };

int IMGtiffHeader(ImageBuffer *image, FILE *stream)
{
    _TIFFresetTags();
    _TiffFile f = {stream, false, image->fileBytes ? image->fileSize : IMGstreamSize(stream), image->fileBytes};
    uint8_t h[8];
    if (!_TIFFreadAt(&f, 0, h, 8)) return _TIFFrefuse();
    f.little = h[0] == 'I' && h[1] == 'I';
    uint32_t ifd = _TIFFget(&f, h + 4, 4);
    uint8_t nb[2];
    if ((int64_t)ifd + 2 > f.size || !_TIFFreadAt(&f, ifd, nb, 2))
        return _TIFFrefuse();
    uint32_t entries = _TIFFget(&f, nb, 2);
    if ((int64_t)ifd + 2 + 12 * (int64_t)entries > f.size) return _TIFFrefuse();
    uint32_t tileWidth = 0;
    bool tiled = false;
    for (uint32_t e = 0; e < entries; e++) {
        uint8_t ent[12];
        int64_t at = (int64_t)ifd + 2 + 12 * (int64_t)e;
        if (!_TIFFreadAt(&f, at, ent, 12)) return _TIFFrefuse();
        uint16_t tag = (uint16_t)_TIFFget(&f, ent, 2);
        uint16_t type = (uint16_t)_TIFFget(&f, ent + 2, 2);
        uint32_t count = _TIFFget(&f, ent + 4, 4);
        if (tag == _TIFF_TILE_WIDTH) { // tiles are not in the tag list; the image would not be found
            tiled = true;
            tileWidth = type == _TIFF_SHORT ? _TIFFget(&f, ent + 8, 2) : _TIFFget(&f, ent + 8, 4);
        }
        TiffTag *t = _TIFFtag(tag);
        if (!t || count == 0) continue;
        uint32_t value = _TIFFget(&f, ent + 8, 4);
        uint32_t *values = nullptr;
        if (type == _TIFF_SHORT) {
            if (count == 1) {
                value = _TIFFget(&f, ent + 8, 2);
            } else if (count == 2) {
                values = (uint32_t *)OSmalloc(2 * sizeof(uint32_t));
                if (!values) {
                    OSfree(values);
                    return _TIFFrefuse();
                }
                values[0] = _TIFFget(&f, ent + 8, 2);
                values[1] = _TIFFget(&f, ent + 10, 2);
            } else if (!(values = _TIFFarray(&f, value, count, 2))) {
                return _TIFFrefuse();
            }
        } else if (type == _TIFF_LONG && count >= 2) {
            if (!(values = _TIFFarray(&f, value, count, 4))) return _TIFFrefuse();
        }
        if (t->values) OSfree(t->values);
        t->type = type;
        t->count = count;
        t->value = value;
        t->values = values;
    }

    TiffTag *width = _TIFFtag(_TIFF_IMAGE_WIDTH), *length = _TIFFtag(_TIFF_IMAGE_LENGTH);
    TiffTag *bits = _TIFFtag(_TIFF_BITS_PER_SAMPLE), *offsets = _TIFFtag(_TIFF_STRIP_OFFSETS);
    TiffTag *compression = _TIFFtag(_TIFF_COMPRESSION), *photometric = _TIFFtag(_TIFF_PHOTOMETRIC);
    TiffTag *samples = _TIFFtag(_TIFF_SAMPLES_PER_PIXEL);
    TiffTag *rows = _TIFFtag(_TIFF_ROWS_PER_STRIP);
    if (!width->count || !length->count || width->value == 0 || length->value == 0 || width->value > 0x7FFFFFFFu ||
        length->value > 0x7FFFFFFFu)
        return _TIFFrefuse();
    image->width = (int32_t)width->value;
    image->height = (int32_t)length->value;
    uint32_t bps = 1;
    if (bits->count) {
        bps = _TIFFvalue(bits, 0);
        for (uint32_t i = 1; bits->values && i < bits->count; i++)
            if (bits->values[i] != bps) return _TIFFunsupported("BitsPerSample", bits->values[i]);
    }
    image->bitsPerSample = (int32_t)bps;
    image->samplesPerPixel = samples->count ? (int32_t)samples->value : 1;
    image->photometric = photometric->count ? (int32_t)photometric->value : -1;
    image->compression = compression->count ? (int32_t)compression->value : 1;
    if (image->compression == 3) {
        ERRreportFormat(nullptr, IMG_ERR_NOTE, "Group 3 compression not yet supported");
        _TIFFfreeTags();
        return 10;
    }
    // Codings other than these (Deflate, JPEG, ...) would leave the image
    // blank; modified Huffman (2) is taken and its rows stay unread.
    int c = image->compression;
    if (c != 1 && c != 2 && c != 4 && c != 5 && c != 32773) return _TIFFunsupported("Compression", (uint32_t)c);
    if (tiled) return _TIFFunsupported("TileWidth", tileWidth);
    // Bits in the other order within each byte, and colour planes stored one
    // after the other, would be shown wrong.
    uint32_t fill = _TIFFor(_TIFF_FILL_ORDER, 1);
    if (fill != 1) return _TIFFunsupported("FillOrder", fill);
    uint32_t planar = _TIFFor(_TIFF_PLANAR, 1);
    if (planar != 1 && image->samplesPerPixel > 1) return _TIFFunsupported("PlanarConfiguration", planar);
    // Only the layouts the readers know: bilevel, grey and palette images of
    // one sample of 1 to 8 bits, and RGB of three 8-bit samples; Group 4 data
    // are bilevel. A palette of more bits would not fit 256 entries.
    int32_t spp = image->samplesPerPixel, photo = image->photometric;
    if (spp != 1 && spp != 3) return _TIFFunsupported("SamplesPerPixel", (uint32_t)spp);
    if (photo > 3) return _TIFFunsupported("PhotometricInterpretation", (uint32_t)photo);
    if (spp == 3 && photo != 2) return _TIFFunsupported("PhotometricInterpretation", (uint32_t)photo);
    if (spp == 1 && photo == 2) return _TIFFunsupported("SamplesPerPixel", 1);
    if (spp == 3 ? bps != 8 : (bps != 1 && bps != 2 && bps != 4 && bps != 8))
        return _TIFFunsupported("BitsPerSample", bps);
    if (c == 4 && bps != 1) return _TIFFunsupported("BitsPerSample", bps);
    // LZW rows may be horizontal differences of 8-bit samples; they are
    // undone after decoding. The other codings have no predictor.
    uint32_t predictor = _TIFFor(_TIFF_PREDICTOR, 1);
    if (c == 5 && predictor != 1 && !(predictor == 2 && bps == 8)) return _TIFFunsupported("Predictor", predictor);
    // Without strip offsets there is nothing to read; they are numbers.
    if (!offsets->count || (offsets->type != _TIFF_SHORT && offsets->type != _TIFF_LONG)) return _TIFFrefuse();
    TiffTag *counts = _TIFFtag(_TIFF_STRIP_BYTE_COUNTS);
    if (counts->type != _TIFF_SHORT && counts->type != _TIFF_LONG) counts->count = 0;
    image->depth = (uint16_t)bps;
    image->colorCapacity = 1 << bps;
    image->stripCount = (int32_t)offsets->count;
    int64_t perStrip = rows->count ? (int64_t)rows->value : -1;
    // Without RowsPerStrip the strips share the rows, the last one taking the rest.
    if (perStrip == 0xFFFFFFFFll || perStrip <= 0)
        perStrip = ((int64_t)image->height + image->stripCount - 1) / image->stripCount;
    if (perStrip > image->height) perStrip = image->height;
    if (perStrip < 1) perStrip = 1;
    image->rowsPerStrip = (int32_t)perStrip;
    return 0;
}

// Places decoded bytes in rows: rowBytes bytes each, then the row padding is
// skipped; stops after `rows` rows.
struct _TiffOut {
    const ImgRowTarget *target;
    int64_t row, col, lastRow;
    uint8_t *dest;
};

static void _TIFFoutStart(_TiffOut *o, const ImgRowTarget *t, int64_t firstRow, int64_t rows)
{
    o->target = t;
    o->row = firstRow;
    o->col = 0;
    o->lastRow = firstRow + rows;
    o->dest = IMGtargetRow(t, firstRow);
}

static inline bool _TIFFfull(const _TiffOut *o)
{
    return o->row >= o->lastRow || !o->dest;
}

static void _TIFFput(_TiffOut *o, const uint8_t *bytes, int64_t n, int repeat)
{
    while (n > 0 && !_TIFFfull(o)) {
        int64_t room = o->target->rowBytes - o->col;
        int64_t k = n < room ? n : room;
        if (repeat >= 0) OSmemset(o->dest + o->col, repeat, (size_t)k);
        else OSmemcpy(o->dest + o->col, bytes, (size_t)k);
        if (repeat < 0) bytes += k;
        n -= k;
        o->col += k;
        if (o->col == o->target->rowBytes) {
            o->col = 0;
            o->row++;
            o->dest = o->row < o->lastRow ? IMGtargetRow(o->target, o->row) : nullptr;
        }
    }
}

// The code table of TIFF LZW. Each string of the table has been written to
// the output before it is used: it is the string of the previous code
// followed by the first byte of the code after it, so a code is copied from
// where its string stands in the output instead of being spelled out code by
// code. The strings of the 256 single bytes stand in `bytes`, followed by 16
// bytes, so that every short string is copied the same way. A string longer
// than 16 bytes that is one byte repeated has LZW_SAME set in its length: it
// is written as a fill, not copied from output that was only just written.
enum { LZW_SAME = 0x8000, LZW_LENGTH = 0x7FFF };
struct _TiffLzw {
    const uint8_t *string[4096];
    uint16_t length[4096];
    uint8_t bytes[256 + 16];
};

// The next eight bytes as a big-endian number.
static inline uint64_t _TIFFload64(const uint8_t *p)
{
    uint64_t v;
    memcpy(&v, p, 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    v = __builtin_bswap64(v);
#endif
    return v;
}

// Writes the n bytes at `from` at out + to, room bytes being left in the
// run. A short string far enough from the end is moved as 16 bytes through
// registers: the bytes after it are written again by the next strings, or
// cleared at the end of the run (_TIFFlzwRun). The bytes written.
static inline void _TIFFcopy16(uint8_t *to, const uint8_t *from)
{
    uint64_t a, b;
    memcpy(&a, from, 8);
    memcpy(&b, from + 8, 8);
    memcpy(to, &a, 8);
    memcpy(to + 8, &b, 8);
}

static inline int64_t _TIFFcopyString(uint8_t *out, int64_t to, const uint8_t *from, int64_t n, int64_t room)
{
    if (n <= 16 && room >= 16) {
        _TIFFcopy16(out + to, from);
        return n;
    }
    // A longer string, 16 bytes at a time from its start: a block that reads
    // past its end reads only what the same copy writes past the string.
    if (n <= 256 && room >= n + 16) {
        for (int64_t i = 0; i < n; i += 16) _TIFFcopy16(out + to + i, from + i);
        return n;
    }
    if (n > room) n = room;
    if (n > 16) memcpy(out + to, from, (size_t)n);
    else
        for (int64_t i = 0; i < n; i++) out[to + i] = from[i];
    return n;
}

// Writes n bytes of value c at out + to. Far enough from the end, a fill of
// up to 128 bytes writes a fixed 64 or 128 (no loop to mispredict): what it
// writes past the string is written again by the strings after it, or
// cleared at the end of the run.
enum { LZW_FILL_PAST = 128 };
template <int N> static inline void _TIFFfillFixed(uint8_t *to, uint64_t v)
{
    for (int i = 0; i < N; i += 8) memcpy(to + i, &v, 8);
}

static inline int64_t _TIFFfillString(uint8_t *out, int64_t to, uint8_t c, int64_t n, int64_t room)
{
    uint64_t v = 0x0101010101010101ull * c;
    if (n <= 64 && room >= 64) {
        _TIFFfillFixed<64>(out + to, v);
        return n;
    }
    if (n <= 128 && room >= 128) {
        _TIFFfillFixed<128>(out + to, v);
        return n;
    }
    if (n <= 256 && room >= n + 16) {
        for (int64_t i = 0; i < n; i += 16) {
            memcpy(out + to + i, &v, 8);
            memcpy(out + to + i + 8, &v, 8);
        }
        return n;
    }
    if (n > room) n = room;
    memset(out + to, c, (size_t)n);
    return n;
}

// Whether the 16 bytes at p are one byte repeated.
static inline bool _TIFFsame16(const uint8_t *p)
{
    uint64_t a, b;
    memcpy(&a, p, 8);
    memcpy(&b, p + 8, 8);
    return a == b && a == 0x0101010101010101ull * p[0];
}

// The length entry of a string made of one of `prev` and one more byte, *c:
// LZW_SAME stays set (or is set once the string grows past 16 bytes) only
// while every byte is the first byte of `from`, the string of `prev`. The
// byte is read only for a long string.
static inline uint16_t _TIFFgrow(uint16_t prev, const uint8_t *from, const uint8_t *c)
{
    int n = prev & LZW_LENGTH;
    if (n < 16) return (uint16_t)(prev + 1);
    bool same = (n == 16 ? _TIFFsame16(from) : (prev & LZW_SAME) != 0) && *c == from[0];
    return (uint16_t)((n + 1) | (same ? LZW_SAME : 0));
}

// TIFF LZW into one run of outSize bytes: codes of 9 to 12 bits, most
// significant bit first, the width growing one code early. A string that
// runs past the end is cut there. The bytes written.
static int64_t _TIFFlzwRun(_TiffLzw *z, const uint8_t *in, int64_t size, uint8_t *out, int64_t outSize)
{
    enum { CLEAR = 256, EOI = 257 };
    int next = 258, width = 9, old = -1;
    uint64_t bits = 0;
    int count = 0;
    int64_t pos = 0, done = 0;
    int64_t oldStart = 0; // where the string of `old` was written
    uint16_t oldLength = 0; // and its length entry
    // `bits` holds the next `count` bits at its top (and after them, from a
    // refill of eight bytes, the bits that follow: a later refill ORs the same
    // bits in again).
    while (done < outSize) {
        if (count < width) {
            if (pos + 8 <= size) {
                bits |= _TIFFload64(in + pos) >> count;
                int take = (63 - count) >> 3;
                pos += take;
                count += 8 * take;
            } else {
                while (count <= 56 && pos < size) {
                    bits |= (uint64_t)in[pos++] << (56 - count);
                    count += 8;
                }
                if (count < width) break;
            }
        }
        int code = (int)(bits >> (64 - width));
        bits <<= width;
        count -= width;
        int64_t room = outSize - done;
        if (code < next && (unsigned)(code - CLEAR) > 1u) {
            const uint8_t *from = z->string[code];
            if (old >= 0 && next < 4096) {
                z->string[next] = out + oldStart;
                z->length[next] = _TIFFgrow(oldLength, out + oldStart, from);
                next++;
            }
            oldStart = done;
            uint16_t length = z->length[code];
            oldLength = length;
            if (length & LZW_SAME) done += _TIFFfillString(out, done, from[0], length & LZW_LENGTH, room);
            else done += _TIFFcopyString(out, done, from, length, room);
        } else if (code == EOI) {
            break;
        } else if (code == CLEAR) {
            next = 258;
            width = 9;
            old = -1;
            continue;
        } else if (code == next && old >= 0 && next < 4096) {
            // The code being defined: the previous string and its own first byte.
            int64_t n = oldLength & LZW_LENGTH;
            uint16_t length = _TIFFgrow(oldLength, out + oldStart, out + oldStart);
            z->string[next] = out + oldStart;
            z->length[next] = length;
            oldLength = length;
            next++;
            if (length & LZW_SAME) {
                _TIFFfillString(out, done, out[oldStart], n + 1, room);
            } else {
                _TIFFcopyString(out, done, out + oldStart, n, room);
                if (n < room) out[done + n] = out[oldStart];
            }
            oldStart = done;
            done += n + 1 < room ? n + 1 : room;
        } else {
            break; // a code the table does not hold: damaged data
        }
        if (next == 511 && width == 9) width = 10;
        else if (next == 1023 && width == 10) width = 11;
        else if (next == 2047 && width == 11) width = 12;
        old = code;
    }
    // What the last copies and fills wrote past the end of the data was zero.
    int64_t tail = outSize - done < (int64_t)LZW_FILL_PAST ? outSize - done : (int64_t)LZW_FILL_PAST;
    if (tail > 0) memset(out + done, 0, (size_t)tail);
    return done;
}

// What the strips of one image share: the LZW code table and a run for the
// strips that are not decoded in place or read straight, each made when first
// needed.
struct _TiffWork {
    _TiffLzw *table;
    uint8_t *run;
    int64_t runSize;
};

static void _TIFFworkFree(_TiffWork *w)
{
    if (w->table) OSfree(w->table);
    if (w->run) OSfree(w->run);
}

// TIFF LZW data of one strip into its rows. The strings refer back into the
// strip's output, so it is written as one run: straight into the target when
// its rows follow each other top-down without padding, else into a run of
// its own whose rows are then copied to their places (rows after the data
// stay zero).
static int64_t _TIFFdecodeLzw(const uint8_t *in, int64_t size, _TiffOut *o, _TiffWork *w)
{
    const ImgRowTarget *t = o->target;
    int64_t rows = (t->rows < o->lastRow ? t->rows : o->lastRow) - o->row;
    if (rows <= 0 || !o->dest) return 0;
    if (!w->table) {
        _TiffLzw *z = (_TiffLzw *)OSmalloc(sizeof(_TiffLzw));
        if (!z) {
            OSfree(z);
            return 0;
        }
        for (int i = 0; i < 256; i++) {
            z->bytes[i] = (uint8_t)i;
            z->string[i] = &z->bytes[i];
            z->length[i] = 1;
        }
        memset(z->bytes + 256, 0, 16);
        w->table = z;
    }
    bool inPlace = t->padded == t->rowBytes && !t->bottomUp;
    int64_t outSize = rows * t->rowBytes;
    if (!inPlace && w->runSize < outSize) {
        if (w->run) OSfree(w->run);
        w->run = (uint8_t *)OSmalloc((size_t)outSize);
        w->runSize = w->run ? outSize : 0;
        if (!w->run) {
            OSfree(w->run);
            w->run = nullptr;
            return 0;
        }
    }
    uint8_t *run = inPlace ? IMGtargetRow(t, o->row) : w->run;
    int64_t done = _TIFFlzwRun(w->table, in, size, run, outSize);
    if (!inPlace) {
        int64_t n = t->rowBytes, step = t->bottomUp ? -t->padded : t->padded;
        uint8_t *to = IMGtargetRow(t, o->row);
        for (int64_t r = 0; r * n < done; r++, to += step)
            OSmemcpy(to, run + r * n, (size_t)(done - r * n < n ? done - r * n : n));
    }
    return done;
}

// Uncompressed rows firstRow.. (n of them) as they stand in the file: copied
// from the file's bytes when it is in memory (`from`, `avail` bytes left in
// it), else in one read when the rows follow each other in the target, else
// some at a time through the shared run. A row cut short by the end of the
// file keeps what was read; the rows after it are left alone. The bytes
// placed, counted from the start of row firstRow.
static int64_t _TIFFreadRows(FILE *stream, const uint8_t *from, int64_t avail, const ImgRowTarget *t,
                             int64_t firstRow, int64_t n, _TiffWork *w)
{
    int64_t rowBytes = t->rowBytes;
    if (n > t->rows - firstRow) n = t->rows - firstRow;
    if (!t->base || n <= 0 || firstRow < 0 || rowBytes <= 0) return 0;
    if (from) {
        int64_t got = n * rowBytes < avail ? n * rowBytes : avail;
        if (!t->bottomUp && t->padded == rowBytes) {
            memcpy(IMGtargetRow(t, firstRow), from, (size_t)got);
            return got;
        }
        uint8_t *to = IMGtargetRow(t, firstRow);
        int64_t step = t->bottomUp ? -t->padded : t->padded;
        for (int64_t left = got; left > 0; to += step, from += rowBytes, left -= rowBytes)
            memcpy(to, from, (size_t)(left < rowBytes ? left : rowBytes));
        return got;
    }
    if (!t->bottomUp && t->padded == rowBytes) return (int64_t)IMGreadBytes(stream, IMGtargetRow(t, firstRow), (size_t)(n * rowBytes));
    int64_t perRead = 65536 / rowBytes > 0 ? 65536 / rowBytes : 1;
    if (w->runSize < perRead * rowBytes) {
        if (w->run) OSfree(w->run);
        w->run = (uint8_t *)OSmalloc((size_t)(perRead * rowBytes));
        w->runSize = w->run ? perRead * rowBytes : 0;
        if (!w->run) {
            OSfree(w->run);
            w->run = nullptr;
            return 0;
        }
    }
    int64_t placed = 0;
    for (int64_t r = 0; r < n;) {
        int64_t want = n - r < perRead ? n - r : perRead;
        size_t got = IMGreadBytes(stream, w->run, (size_t)(want * rowBytes));
        placed += (int64_t)got;
        if (got < (size_t)(want * rowBytes)) n = r + (int64_t)(got / (size_t)rowBytes) + (got % (size_t)rowBytes ? 1 : 0);
        for (const uint8_t *p = w->run; got > 0; r++, p += rowBytes) {
            size_t k = got < (size_t)rowBytes ? got : (size_t)rowBytes;
            memcpy(IMGtargetRow(t, firstRow + r), p, k);
            got -= k;
        }
    }
    return placed;
}

// Notes that `bytes` bytes were placed from the start of row firstRow on:
// written[row] is how many bytes of each row hold data.
static void _TIFFmarkWritten(int32_t *written, const ImgRowTarget *t, int64_t firstRow, int64_t bytes)
{
    if (!written) return;
    for (int64_t r = firstRow; bytes > 0 && r < t->rows; r++, bytes -= t->rowBytes)
        written[r] = (int32_t)(bytes < t->rowBytes ? bytes : t->rowBytes);
}

// Clears every byte of the target's block that holds no data: each row after
// its written bytes, to its padded end, and the block after the last row.
static void _TIFFclearUnwritten(const int32_t *written, const ImgRowTarget *t, int64_t blockBytes)
{
    for (int64_t r = 0; r < t->rows; r++)
        if (written[r] < t->padded) memset(IMGtargetRow(t, r) + written[r], 0, (size_t)(t->padded - written[r]));
    int64_t used = (int64_t)t->rows * t->padded;
    if (t->base && blockBytes > used) memset(t->base + used, 0, (size_t)(blockBytes - used));
}

// Copies n bytes (one to two words W) as the word at the start and the word at the end.
template <typename W> static inline void _TIFFcopyEnds(uint8_t *to, const uint8_t *from, int64_t n)
{
    W a, b;
    memcpy(&a, from, sizeof a);
    memcpy(&b, from + n - sizeof b, sizeof b);
    memcpy(to, &a, sizeof a);
    memcpy(to + n - sizeof b, &b, sizeof b);
}

// Copies exactly n bytes that do not overlap, short ones through registers
// (blocks at both ends overlapping in the middle), long ones by memcpy.
static inline void _TIFFcopyExact(uint8_t *to, const uint8_t *from, int64_t n)
{
    if (n >= 16 && n <= 256) {
        for (int64_t i = 0; i + 16 < n; i += 16) _TIFFcopy16(to + i, from + i);
        _TIFFcopy16(to + n - 16, from + n - 16);
    } else if (n >= 8 && n < 16) {
        _TIFFcopyEnds<uint64_t>(to, from, n);
    } else if (n >= 4 && n < 8) {
        _TIFFcopyEnds<uint32_t>(to, from, n);
    } else if (n < 4) {
        for (int64_t i = 0; i < n; i++) to[i] = from[i];
    } else {
        OSmemcpy(to, from, (size_t)n);
    }
}

// Sets exactly n bytes to v, short runs through registers as _TIFFcopyExact does.
static inline void _TIFFfillExact(uint8_t *to, uint8_t v, int64_t n)
{
    uint64_t word = 0x0101010101010101ull * v;
    if (n >= 16 && n <= 256) {
        for (int64_t i = 0; i + 16 < n; i += 16) {
            memcpy(to + i, &word, 8);
            memcpy(to + i + 8, &word, 8);
        }
        memcpy(to + n - 16, &word, 8);
        memcpy(to + n - 8, &word, 8);
    } else if (n >= 8 && n < 16) {
        memcpy(to, &word, 8);
        memcpy(to + n - 8, &word, 8);
    } else if (n >= 4 && n < 8) {
        uint32_t half = (uint32_t)word;
        memcpy(to, &half, 4);
        memcpy(to + n - 4, &half, 4);
    } else if (n < 4) {
        for (int64_t i = 0; i < n; i++) to[i] = v;
    } else {
        OSmemset(to, v, (size_t)n);
    }
}

// A run that ends before the end of the current row is written there at
// once; one that reaches it goes through _TIFFput, which moves to the next row.
static void _TIFFdecodePackBits(const uint8_t *in, int64_t size, _TiffOut *o)
{
    int64_t pos = 0;
    int64_t rowBytes = o->target->rowBytes;
    while (pos < size && !_TIFFfull(o)) {
        int n = (int8_t)in[pos++];
        if (n == -128) continue;
        if (n < 0) {
            if (pos >= size) break;
            int64_t k = 1 - n;
            if (o->col + k < rowBytes) {
                _TIFFfillExact(o->dest + o->col, in[pos++], k);
                o->col += k;
            } else {
                _TIFFput(o, nullptr, k, in[pos++]);
            }
        } else {
            int64_t k = n + 1 < size - pos ? n + 1 : size - pos;
            if (o->col + k < rowBytes) {
                _TIFFcopyExact(o->dest + o->col, in + pos, k);
                o->col += k;
            } else {
                _TIFFput(o, in + pos, k, -1);
            }
            pos += k;
        }
    }
}

// The 24-bit colours of rows rgbRow bytes apart become colour-map indexes;
// each row's padding is cleared. False when nothing was written.
static bool _TIFFreduceRgb(ImageBuffer *image, const uint8_t *rgb, int64_t rgbRow)
{
    ImgColorTable *table = IMGcolorTableNew();
    if (!table || !image->colorMap || image->colorCapacity < 256) {
        IMGcolorTableFree(table);
        return false;
    }
    ImgRowTarget t = IMGrowTarget(image, image->width);
    bool reported = false;
    int64_t w = image->width;
    for (int64_t y = 0; y < t.rows; y++) {
        uint8_t *row = IMGtargetRow(&t, y);
        const uint8_t *p = rgb + y * rgbRow;
        // The last colour of the last row is not read as a word: the rows may
        // end where the file does.
        int64_t words = y + 1 < t.rows ? w : w - 1;
        for (int64_t x = 0; x < w; x++, p += 3) {
            if (x < words) {
                int64_t found = IMGcolorIndexRgbRow(table, image, p, row + x, words - x);
                x += found;
                p += 3 * found;
                if (x == w) break;
            }
            int32_t index = x < words ? IMGcolorIndexRgbAt(table, image, p) : IMGcolorIndexRgb(table, image, p[0], p[1], p[2]);
            if (index < 0) {
                if (!reported) ERRreport(nullptr, IMG_ERR_TOO_MANY_COLOURS);
                reported = true;
                index = 0;
            }
            row[x] = (uint8_t)index;
        }
        if (t.padded > w) memset(row + w, 0, (size_t)(t.padded - w));
    }
    IMGcolorTableFree(table);
    return true;
}

// Decodes the strips into the pixel block (RGB through rows of their own,
// reduced afterwards). True when every byte of the block is set, the bytes no
// strip gave being cleared.
static bool _TIFFreadStrips(ImageBuffer *image, FILE *stream)
{
    const uint8_t *file = image->fileBytes;
    int64_t fileSize = file ? image->fileSize : IMGstreamSize(stream);
    int64_t w = image->width, height = image->height;
    bool rgb = image->photometric == 2;
    int depth = image->depth;
    int64_t rowBytes = rgb ? 3 * w : (w * depth + 7) / 8;
    TiffTag *offsets = _TIFFtag(_TIFF_STRIP_OFFSETS), *counts = _TIFFtag(_TIFF_STRIP_BYTE_COUNTS);
    int64_t perStrip = image->rowsPerStrip;
    bool single = image->stripCount == 1 && image->compression == 1;
    // Where strip s stands and how many bytes and rows it has; false when it
    // starts past the end of the file.
    auto span = [&](int32_t s, int64_t *offset, int64_t *bytes, int64_t *rows) {
        int64_t firstRow = (int64_t)s * perStrip;
        *rows = height - firstRow < perStrip ? height - firstRow : perStrip;
        *offset = _TIFFvalue(offsets, (uint32_t)s);
        *bytes = counts->count > (uint32_t)s && !single ? (int64_t)_TIFFvalue(counts, (uint32_t)s) : *rows * rowBytes;
        if (single) *rows = height;
        if (*offset >= fileSize) return false;
        if (*bytes > fileSize - *offset) *bytes = fileSize - *offset;
        return true;
    };
    uint8_t *rgbRows = nullptr;
    ImgRowTarget t;
    if (rgb) {
        // Uncompressed RGB rows that stand whole and in order in the file in
        // memory are reduced from there.
        if (file && image->compression == 1 && rowBytes > 0) {
            int64_t start = -1, offset, bytes, rows;
            bool whole = true;
            for (int32_t s = 0; whole && s < image->stripCount && (int64_t)s * perStrip < height; s++) {
                whole = span(s, &offset, &bytes, &rows) && bytes >= rows * rowBytes &&
                        (s == 0 || offset == start + (int64_t)s * perStrip * rowBytes);
                if (s == 0) start = offset;
            }
            whole = whole && (single || (int64_t)image->stripCount * perStrip >= height);
            if (whole && start >= 0 && start + rowBytes * height <= fileSize) return _TIFFreduceRgb(image, file + start, rowBytes);
        }
        // RGB strips go to byte-aligned rows of their own, reduced afterwards.
        if (rowBytes * height > IMGmaxBytes()) return false;
        rgbRows = (uint8_t *)OSmalloc((size_t)(rowBytes * height) + 4); // the reduction reads words
        if (!rgbRows) {
            OSfree(rgbRows);
            return false;
        }
        memset(rgbRows + rowBytes * height, 0, 4);
        t = ImgRowTarget{rgbRows, rowBytes, rowBytes, (int32_t)height, false};
    } else {
        t = IMGrowTarget(image, rowBytes, depth == 2 ? (w * 4 + 7) / 8 : 0);
    }
    // How many bytes of each row the strips gave, when the rows came
    // uncleared; without it they are cleared first.
    bool fills = rgb || IMGtiffFillsBlock(image);
    int32_t *written = fills ? (int32_t *)OScalloc((size_t)(t.rows > 0 ? t.rows : 1) * sizeof(int32_t)) : nullptr;
    if (fills && !written) {
        OSfree(written);
        if (t.base) memset(t.base, 0, (size_t)(rgb ? rowBytes * height : image->pixelBytes));
    }
    _TiffWork lzw = {nullptr, nullptr, 0};
    // Compressed strips that follow each other in the file are read at once
    // (the file in memory is used as it stands).
    uint8_t *block = nullptr;
    int64_t blockStart = 0;
    if (!file && (image->compression == 5 || image->compression == 32773)) {
        int64_t end = -1, offset, bytes, rows;
        for (int32_t s = 0; s < image->stripCount && (int64_t)s * perStrip < height; s++) {
            if (!span(s, &offset, &bytes, &rows) || (end >= 0 && offset != end)) {
                end = -1;
                break;
            }
            if (s == 0) blockStart = offset;
            end = offset + bytes;
        }
        if (end > blockStart) {
            block = (uint8_t *)OSmalloc((size_t)(end - blockStart) + 1);
            if (block && (OSfseek(stream, blockStart, 0) != blockStart ||
                          IMGreadBytes(stream, block, (size_t)(end - blockStart)) != (size_t)(end - blockStart))) {
                OSfree(block);
                block = nullptr;
            } else if (!block) {
                OSfree(block);
            }
        }
    }
    for (int32_t s = 0; s < image->stripCount; s++) {
        int64_t firstRow = (int64_t)s * perStrip;
        if (firstRow >= height) break;
        int64_t rows, offset, bytes;
        if (!span(s, &offset, &bytes, &rows)) continue;
        bool fromMemory = block || (file && IMGtiffFillsBlock(image));
        if (!fromMemory && OSfseek(stream, offset, 0) != offset) continue;
        switch (image->compression) {
        case 1: {
            int64_t n = single ? height : bytes / (rowBytes ? rowBytes : 1);
            if (n > rows) n = rows;
            const uint8_t *from = file ? file + offset : nullptr;
            _TIFFmarkWritten(written, &t, firstRow, _TIFFreadRows(stream, from, fileSize - offset, &t, firstRow, n, &lzw));
            break;
        }
        case 4:
            G4decode(image, stream, &t, (int32_t)firstRow, (int32_t)w, (int32_t)rows);
            break;
        case 5:
        case 32773: {
            const uint8_t *in = file ? file + offset : block ? block + (offset - blockStart) : nullptr;
            uint8_t *own = in ? nullptr : (uint8_t *)OSmalloc((size_t)bytes + 1);
            if (own && IMGreadBytes(stream, own, (size_t)bytes) == (size_t)bytes) in = own;
            if (in) {
                _TiffOut o;
                _TIFFoutStart(&o, &t, firstRow, rows);
                if (image->compression == 5) {
                    _TIFFmarkWritten(written, &t, firstRow, _TIFFdecodeLzw(in, bytes, &o, &lzw));
                } else {
                    _TIFFdecodePackBits(in, bytes, &o);
                    _TIFFmarkWritten(written, &t, firstRow, (o.row - firstRow) * t.rowBytes + o.col);
                }
            }
            if (!in || own) OSfree(own);
            break;
        }
        default:
            break; // modified Huffman and other codings are not read
        }
    }
    _TIFFworkFree(&lzw);
    if (block) OSfree(block);
    if (written) {
        _TIFFclearUnwritten(written, &t, rgb ? rowBytes * height : image->pixelBytes);
        OSfree(written);
    }
    // Horizontal differencing: each sample was stored as its difference from
    // the sample of the same colour before it in the row.
    // The running sums stay in registers, not read back from the row.
    if (image->compression == 5 && _TIFFor(_TIFF_PREDICTOR, 1) == 2) {
        for (int64_t y = 0; y < t.rows; y++) {
            uint8_t *p = IMGtargetRow(&t, y);
            if (rgb) {
                uint8_t r = p[0], g = p[1], b = p[2];
                for (int64_t i = 3; i + 2 < rowBytes; i += 3) {
                    p[i] = r = (uint8_t)(r + p[i]);
                    p[i + 1] = g = (uint8_t)(g + p[i + 1]);
                    p[i + 2] = b = (uint8_t)(b + p[i + 2]);
                }
            } else {
                uint8_t v = p[0];
                for (int64_t i = 1; i < rowBytes; i++) p[i] = v = (uint8_t)(v + p[i]);
            }
        }
    }
    if (rgb) {
        bool done = _TIFFreduceRgb(image, rgbRows, rowBytes);
        OSfree(rgbRows);
        return done;
    }
    // The image's set bit is white. Group 4 rows already are; other bilevel
    // and grey data count from black unless the file says WhiteIsZero.
    bool invert = image->compression == 4 ? image->photometric == 1 : image->photometric == 0;
    if (invert)
        for (int64_t y = 0; y < t.rows; y++) {
            uint8_t *p = IMGtargetRow(&t, y);
            for (int64_t i = 0; i < rowBytes; i++) p[i] = (uint8_t)~p[i];
        }
    return true;
}

bool IMGtiffFillsBlock(const ImageBuffer *image)
{
    return image->compression == 1 || image->compression == 5 || image->compression == 32773;
}

void IMGreadTiff(ImageBuffer *image, FILE *stream)
{
    if (!_TIFFreadStrips(image, stream) && IMGtiffFillsBlock(image) && image->pixels)
        memset(image->pixels, 0, (size_t)image->pixelBytes);
    int32_t levels = 1 << image->bitsPerSample;
    if (image->bitsPerSample != 1 || image->samplesPerPixel != 1) {
        if (image->photometric == 3) {
            TiffTag *map = _TIFFtag(_TIFF_COLOR_MAP);
            if (!map->values || map->count < (uint32_t)(3 * levels) || !image->colorMap) {
                ERRreportFormat(nullptr, IMG_ERR_NOTE, "color table not read");
            } else {
                for (int32_t i = 0; i < levels && i < image->colorCapacity; i++)
                    image->colorMap[i] = ColorEntry{(uint8_t)(map->values[i] >> 8), (uint8_t)(map->values[levels + i] >> 8),
                                                    (uint8_t)(map->values[2 * levels + i] >> 8), 1};
                image->colorsUsed = levels;
            }
        } else if (image->photometric != 2 && image->colorMap) {
            // Grey levels spread over 0..255 whatever their number of bits.
            for (int32_t i = 0; i < levels && i < image->colorCapacity; i++) {
                uint8_t v = (uint8_t)(i * 255 / (levels - 1));
                image->colorMap[i] = ColorEntry{v, v, v, 1};
            }
            image->colorsUsed = levels;
        }
    }
    if (image->depth == 2) IMGwidenTwoBit(image);
    _TIFFfreeTags();
}
