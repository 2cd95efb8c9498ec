// GIF87a: descriptors, colour tables and the variable-width LZW decoder.
#include "graphics/gif.h"

#include <cstring>

#include "core/err.h"
#include "core/os.h"

enum { _GIF_CODES = 4096 };

struct GifDecoder {
    int16_t codeSize;
    int16_t clearCode;
    int16_t endCode;
    int16_t codeWidth;
    int16_t codeMask;
    int16_t oldCode;
    uint64_t bits;
    int16_t bitCount;
    uint8_t block[255];
    int16_t blockLength, blockPos;
    int16_t nextCode;
    int16_t prefix[_GIF_CODES];
    uint8_t suffix[_GIF_CODES];
    uint8_t first[_GIF_CODES]; // first byte of each entry's string
    uint16_t length[_GIF_CODES]; // length of each entry's string
    uint8_t stack[_GIF_CODES + 1];
    int16_t stackCount;
    bool failed;
    FILE *stream;
    // screen descriptor
    int32_t screenWidth, screenHeight;
    bool globalFlag;
    int32_t globalBits, globalEntries;
    uint8_t globalRed[256], globalGreen[256], globalBlue[256];
    int32_t background, colorResolution;
    // image descriptor
    int32_t left, top, width, height;
    bool localFlag;
    int32_t localBits, localEntries;
    uint8_t localRed[256], localGreen[256], localBlue[256];
    bool interlaced;
};

static bool _GIFreadTable(FILE *s, int32_t entries, uint8_t *r, uint8_t *g, uint8_t *b)
{
    for (int32_t i = 0; i < entries; i++) {
        uint8_t rgb[3];
        if (IMGreadBytes(s, rgb, 3) != 3) return false;
        r[i] = rgb[0];
        g[i] = rgb[1];
        b[i] = rgb[2];
    }
    return true;
}

// Reads everything up to and including the first image descriptor and its
// local table. False for anything that is not a readable GIF87a image.
static bool _GIFdescriptors(GifDecoder *d, FILE *s)
{
    uint8_t sig[6], sd[7];
    OSfseek(s, 0, 0);
    if (IMGreadBytes(s, sig, 6) != 6 || memcmp(sig, "GIF87a", 6)) return false;
    if (IMGreadBytes(s, sd, 7) != 7) return false;
    if (sd[6] != 0) return false;
    d->screenWidth = sd[0] | sd[1] << 8;
    d->screenHeight = sd[2] | sd[3] << 8;
    d->globalFlag = (sd[4] & 0x80) != 0;
    d->globalBits = (sd[4] & 7) + 1;
    d->globalEntries = d->globalFlag ? 1 << d->globalBits : 0;
    d->colorResolution = ((sd[4] >> 4) & 7) + 1;
    d->background = sd[5];
    if (!_GIFreadTable(s, d->globalEntries, d->globalRed, d->globalGreen, d->globalBlue)) return false;
    for (;;) {
        int c = getc(s);
        if (c == '!') {
            if (getc(s) == EOF) return false;
            int n;
            while ((n = getc(s)) > 0)
                if (OSfseek(s, n, 1) < 0) return false;
            if (n == EOF) return false;
        } else if (c == ',') {
            break;
        } else {
            return false; // ";" (no image), the end of the file or a stray byte
        }
    }
    uint8_t id[9];
    if (IMGreadBytes(s, id, 9) != 9) return false;
    d->left = id[0] | id[1] << 8;
    d->top = id[2] | id[3] << 8;
    d->width = id[4] | id[5] << 8;
    d->height = id[6] | id[7] << 8;
    d->localFlag = (id[8] & 0x80) != 0;
    d->interlaced = (id[8] & 0x40) != 0;
    d->localBits = (id[8] & 7) + 1;
    d->localEntries = d->localFlag ? 1 << d->localBits : 0;
    return _GIFreadTable(s, d->localEntries, d->localRed, d->localGreen, d->localBlue);
}

void IMGgifHeader(ImageBuffer *image, FILE *stream)
{
    GifDecoder *d = (GifDecoder *)OScalloc(sizeof(GifDecoder));
    if (!d) {
        OSfree(d);
        return;
    }
    if (_GIFdescriptors(d, stream)) {
        image->width = d->width;
        image->height = d->height;
        image->depth = (uint16_t)(d->localFlag ? d->localBits : d->globalBits);
        image->colorCapacity = 1 << image->depth;
    }
    OSfree(d);
}

static void _GIFreset(GifDecoder *d)
{
    d->codeWidth = (int16_t)(d->codeSize + 1);
    d->codeMask = (int16_t)((1 << d->codeWidth) - 1);
    d->oldCode = -1;
    d->nextCode = (int16_t)(d->endCode + 1);
}

// Fills the bit buffer until it holds `need` bits: what it can of the current
// sub-block at once, the next sub-block only when the bits still fall short.
// False when the data end first.
static bool _GIFfill(GifDecoder *d, int need)
{
    for (;;) {
        while (d->bitCount <= 56 && d->blockPos < d->blockLength) {
            d->bits |= (uint64_t)d->block[d->blockPos++] << d->bitCount;
            d->bitCount = (int16_t)(d->bitCount + 8);
        }
        if (d->bitCount >= need) return true;
        int n = getc(d->stream);
        if (n <= 0) return false; // end of the file or the terminating empty block
        if (IMGreadBytes(d->stream, d->block, (size_t)n) != (size_t)n) return false;
        d->blockLength = (int16_t)n;
        d->blockPos = 0;
    }
}

// Decodes the next n pixels into row (NULL: decodes and drops them). A string
// that fits is written straight into place, back to front; what does not fit
// waits on the stack for the next row. False on damaged or missing data, the
// pixels of every string before the bad code written.
static bool _GIFrow(GifDecoder *d, uint8_t *row, int32_t n)
{
    int32_t x = 0;
    while (d->stackCount > 0 && x < n) {
        uint8_t v = d->stack[--d->stackCount];
        if (row) row[x] = v;
        x++;
    }
    // The decoder's state in locals: the row's stores could alias it.
    uint64_t bits = d->bits;
    int bitCount = d->bitCount, width = d->codeWidth, mask = d->codeMask;
    int next = d->nextCode, old = d->oldCode;
    const int clear = d->clearCode, end = d->endCode;
    const int16_t *prefix = d->prefix;
    const uint8_t *suffix = d->suffix, *first = d->first;
    const uint16_t *length = d->length;
    bool ok = true;
    while (x < n) {
        if (bitCount < width) {
            d->bits = bits;
            d->bitCount = (int16_t)bitCount;
            if (!_GIFfill(d, width)) {
                ok = false;
                break;
            }
            bits = d->bits;
            bitCount = d->bitCount;
        }
        int code = (int)(bits & (uint64_t)mask);
        bits >>= width;
        bitCount -= width;
        if (code == end) {
            ok = false;
            break;
        }
        if (code == clear) {
            width = d->codeSize + 1;
            mask = (1 << width) - 1;
            old = -1;
            next = end + 1;
            continue;
        }
        // A code beyond the next free one, or a new code with no previous
        // string, names no entry.
        if (code > next || (code == next && old < 0) || code >= _GIF_CODES) {
            ok = false;
            break;
        }
        bool fresh = code == next; // the previous string and its own first byte
        int32_t len = fresh ? length[old] + 1 : length[code];
        int firstByte = fresh ? first[old] : first[code];
        if (x + len <= n) {
            if (row) {
                uint8_t *p = row + x + len - 1;
                int c = code;
                if (fresh) {
                    *p-- = (uint8_t)firstByte;
                    c = old;
                }
                for (; c >= 0; c = prefix[c]) *p-- = suffix[c];
            }
            x += len;
        } else {
            int c = code;
            if (fresh) {
                d->stack[d->stackCount++] = (uint8_t)firstByte;
                c = old;
            }
            for (; c >= 0; c = prefix[c]) d->stack[d->stackCount++] = suffix[c];
            while (x < n) {
                uint8_t v = d->stack[--d->stackCount];
                if (row) row[x] = v;
                x++;
            }
        }
        if (old >= 0 && next < _GIF_CODES) {
            d->prefix[next] = (int16_t)old;
            d->suffix[next] = (uint8_t)firstByte;
            d->first[next] = first[old];
            d->length[next] = (uint16_t)(length[old] + 1);
            if (next == mask && width < 12) {
                width++;
                mask = (1 << width) - 1;
            }
            next++;
        }
        old = code;
    }
    d->bits = bits;
    d->bitCount = (int16_t)bitCount;
    d->codeWidth = (int16_t)width;
    d->codeMask = (int16_t)mask;
    d->nextCode = (int16_t)next;
    d->oldCode = (int16_t)old;
    return ok;
}

void IMGreadGif(ImageBuffer *image, FILE *stream)
{
    GifDecoder *d = (GifDecoder *)OScalloc(sizeof(GifDecoder));
    if (!d) {
        OSfree(d);
        return;
    }
    d->stream = stream;
    if (!_GIFdescriptors(d, stream)) {
        OSfree(d);
        return;
    }
    int size = getc(stream);
    // Outside 2 to 8 the clear code and the roots would not fit the table.
    if (size < 2 || size > 8) {
        ERRreport(nullptr, IMG_ERR_DAMAGED, "Gif");
        OSfree(d);
        return;
    }
    d->codeSize = (int16_t)size;
    d->clearCode = (int16_t)(1 << size);
    d->endCode = (int16_t)(d->clearCode + 1);
    for (int i = 0; i < _GIF_CODES; i++) {
        d->prefix[i] = -1;
        d->suffix[i] = (uint8_t)i;
        d->first[i] = (uint8_t)i;
        d->length[i] = 1;
    }
    _GIFreset(d);

    image->width = d->width;
    image->height = d->height;
    image->depth = (uint16_t)(d->localFlag ? d->localBits : d->globalBits);
    int32_t capacity = 1 << image->depth;
    if (image->colorMap && capacity <= image->colorCapacity) {
        image->colorCapacity = capacity;
        for (int32_t i = 0; i < d->globalEntries && i < capacity; i++)
            image->colorMap[i] = ColorEntry{d->globalRed[i], d->globalGreen[i], d->globalBlue[i], 1};
        image->colorsUsed = d->globalEntries;
        if (d->localFlag) {
            for (int32_t i = 0; i < d->localEntries && i < capacity; i++)
                image->colorMap[i] = ColorEntry{d->localRed[i], d->localGreen[i], d->localBlue[i], 1};
            image->colorsUsed = d->localEntries;
        }
        if (image->colorsUsed > capacity) image->colorsUsed = capacity;
    }

    ImgRowTarget t = IMGrowTarget(image, image->width);
    static const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
    int passes = d->interlaced ? 4 : 1;
    bool ok = true;
    for (int p = 0; p < passes && ok; p++) {
        int first = d->interlaced ? start[p] : 0, inc = d->interlaced ? step[p] : 1;
        for (int32_t y = first; y < image->height && ok; y += inc) {
            ok = _GIFrow(d, IMGtargetRow(&t, y), image->width);
        }
    }
    if (!ok) ERRreport(nullptr, IMG_ERR_DAMAGED, "Gif");
    OSfree(d);
}
