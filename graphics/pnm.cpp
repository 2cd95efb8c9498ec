// Raw PBM, PGM and PPM bodies: bilevel rows inverted to the image's sense,
// grey and colour samples scaled to 8 bits and reduced to a colour map.
#include "graphics/pnm.h"

#include <cstring>

#include "core/err.h"
#include "core/os.h"

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define PNM_WIDE_LOOKUP 1
#endif

void IMGreadPbm(ImageBuffer *image, FILE *stream)
{
    int64_t rowBytes = ((int64_t)image->width + 7) / 8;
    ImgRowTarget t = IMGrowTarget(image, rowBytes);
    if (t.rows <= 0 || rowBytes <= 0) return;
    // Rows are read some at a time into a buffer of about 64 KB and copied
    // to their places inverted: the file's 1 is black, in the image a set
    // bit shows white.
    int64_t perRead = 65536 / rowBytes > 0 ? 65536 / rowBytes : 1;
    uint8_t *buffer = (uint8_t *)OSmalloc((size_t)(perRead * rowBytes));
    if (!buffer) {
        OSfree(buffer);
        return;
    }
    for (int32_t y = 0; y < t.rows;) {
        int64_t want = t.rows - y < perRead ? t.rows - y : perRead;
        size_t got = IMGreadBytes(stream, buffer, (size_t)(want * rowBytes));
        const uint8_t *p = buffer;
        for (; got > 0 && y < t.rows; y++, p += rowBytes) {
            uint8_t *row = IMGtargetRow(&t, y);
            size_t n = got < (size_t)rowBytes ? got : (size_t)rowBytes;
            for (size_t i = 0; i < n; i++) row[i] = (uint8_t)~p[i];
            got -= n;
            if (n < (size_t)rowBytes) {
                y = t.rows; // the file ends inside this row
                break;
            }
        }
        if (p < buffer + want * rowBytes && y < t.rows) break; // the file ended on a row's end
    }
    OSfree(buffer);
}

// The maximum sample value from the next line that is not a comment; 0 when
// there is none (reported).
static int32_t _PNMmaxValue(FILE *stream)
{
    char line[256];
    int n;
    do {
        n = OSreadLine(stream, line, 255);
    } while (n >= 0 && line[0] == '#');
    int value = 0;
    if (n < 0 || sscanf(line, "%d", &value) != 1 || value < 1 || value > 65535) {
        ERRreport(nullptr, IMG_ERR_SIZE_LINE, "bitmap");
        return 0;
    }
    return value;
}

// Grey bytes through a table of 256 indexes, 64 at a time with the byte
// permutes of AVX-512 where the processor has them.
#ifdef PNM_WIDE_LOOKUP
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) static int64_t _PNMlookup64(const uint8_t *in, uint8_t *out,
                                                                                 int64_t n, const uint8_t *index,
                                                                                 const uint8_t *fresh, bool *any)
{
    __m512i i0 = _mm512_loadu_si512(index), i1 = _mm512_loadu_si512(index + 64);
    __m512i i2 = _mm512_loadu_si512(index + 128), i3 = _mm512_loadu_si512(index + 192);
    __m512i f0 = _mm512_loadu_si512(fresh), f1 = _mm512_loadu_si512(fresh + 64);
    __m512i f2 = _mm512_loadu_si512(fresh + 128), f3 = _mm512_loadu_si512(fresh + 192);
    __m512i seenNew = _mm512_setzero_si512();
    int64_t i = 0;
    for (; i + 64 <= n; i += 64) {
        __m512i x = _mm512_loadu_si512(in + i);
        __mmask64 high = _mm512_movepi8_mask(x); // bytes of 128 and above
        __m512i v = _mm512_mask_blend_epi8(high, _mm512_permutex2var_epi8(i0, x, i1), _mm512_permutex2var_epi8(i2, x, i3));
        __m512i f = _mm512_mask_blend_epi8(high, _mm512_permutex2var_epi8(f0, x, f1), _mm512_permutex2var_epi8(f2, x, f3));
        _mm512_storeu_si512(out + i, v);
        seenNew = _mm512_or_si512(seenNew, f);
    }
    *any = _mm512_test_epi8_mask(seenNew, seenNew) != 0;
    return i;
}
#endif

// Writes the indexes of n grey bytes; true when one of them is a new level
// (its place then holds no index).
static bool _PNMgreyRow(const uint8_t *in, uint8_t *out, int64_t n, const uint8_t *index, const uint8_t *fresh)
{
    int64_t i = 0;
    uint32_t any = 0;
#ifdef PNM_WIDE_LOOKUP
    static const bool wide = __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512bw");
    if (wide) {
        bool found = false;
        i = _PNMlookup64(in, out, n, index, fresh, &found);
        any = found;
    }
#endif
    for (; i < n; i++) {
        out[i] = index[in[i]];
        any |= fresh[in[i]];
    }
    return any != 0;
}

// Reads samples per row of width * channels samples, scaling each to 0..255,
// and hands each pixel to the reduction. channels is 1 (grey) or 3 (RGB).
static void _PNMreadSamples(ImageBuffer *image, FILE *stream, int channels)
{
    int32_t maxValue = _PNMmaxValue(stream);
    if (!maxValue) return;
    int sampleBytes = maxValue > 255 ? 2 : 1;
    int64_t w = image->width;
    int64_t fileRow = w * channels * sampleBytes;
    ImgRowTarget t = IMGrowTarget(image, w);
    // Rows are read some at a time into about 64 KB, with room after them for
    // a whole word read at the last pixel.
    // A file in memory is read where it stands.
    int64_t perRead = fileRow > 0 && 65536 / fileRow > 0 ? 65536 / fileRow : 1;
    int64_t at = image->fileBytes ? OSfseek(stream, 0, 1) : -1;
    bool inMemory = at >= 0 && at <= image->fileSize;
    uint8_t *buffer = inMemory ? nullptr : (uint8_t *)OSmalloc((size_t)(perRead * fileRow) + 4);
    ImgColorTable *table = IMGcolorTableNew();
    if ((!inMemory && !buffer) || !table) {
        if (!inMemory) OSfree(buffer);
        IMGcolorTableFree(table);
        return;
    }
    // Colours at or after wordEnd - 3 are not read as words.
    const uint8_t *wordEnd = inMemory ? image->fileBytes + image->fileSize : buffer + perRead * fileRow + 4;
    // Byte samples above the maximum count as the maximum.
    uint8_t scale[256];
    for (int v = 0; v < 256; v++) {
        int c = v < maxValue ? v : maxValue;
        scale[v] = (uint8_t)((c * 255 + maxValue / 2) / maxValue);
    }
    // Grey bytes: each file byte's index once found, and 1 while not yet seen.
    alignas(64) uint8_t levelIndex[256], levelNew[256];
    OSmemset(levelIndex, 0, sizeof levelIndex);
    OSmemset(levelNew, 1, sizeof levelNew);
    bool identity = maxValue == 255; // samples need no scaling
    bool direct = image->colorMap && image->colorCapacity >= 256; // colours through IMGcolorIndexRgb
    size_t have = 0; // bytes read and not yet taken, at `next`
    const uint8_t *next = buffer;
    bool ended = false;
    for (int32_t y = 0; y < t.rows; y++) {
        if (have == 0 && !ended && inMemory) {
            next = image->fileBytes + at;
            have = (size_t)(image->fileSize - at);
            ended = true;
        } else if (have == 0 && !ended) {
            size_t want = (size_t)((t.rows - y < perRead ? t.rows - y : perRead) * fileRow);
            have = IMGreadBytes(stream, buffer, want);
            next = buffer;
            ended = have < want;
        }
        size_t got = have < (size_t)fileRow ? have : (size_t)fileRow;
        const uint8_t *p = next;
        next += got;
        have -= got;
        int64_t pixels = (int64_t)got / (channels * sampleBytes);
        uint8_t *row = IMGtargetRow(&t, y);
        bool full = false;
        if (sampleBytes == 1) { // the common case, without the general loop's per-sample tests
            int64_t x = 0;
            if (channels == 1) {
                // The row through the known levels; when it held a new one,
                // again pixel by pixel, giving new levels their indexes.
                if (_PNMgreyRow(p, row, pixels, levelIndex, levelNew)) {
                    for (; x < pixels; x++) {
                        if (levelNew[p[x]]) {
                            uint8_t g = scale[p[x]];
                            int32_t found = IMGcolorIndex(table, image, g, g, g, g);
                            if (found < 0) break;
                            levelIndex[p[x]] = (uint8_t)found;
                            levelNew[p[x]] = 0;
                        }
                        row[x] = levelIndex[p[x]];
                    }
                    if (x < pixels) OSmemset(row + x, 0, (size_t)(pixels - x));
                } else {
                    x = pixels;
                }
            } else if (direct && identity) {
                int64_t words = pixels > 0 && p + 3 * pixels + 1 > wordEnd ? pixels - 1 : pixels;
                for (; x < pixels; x++, p += 3) {
                    if (x < words) {
                        int64_t found = IMGcolorIndexRgbRow(table, image, p, row + x, words - x);
                        x += found;
                        p += 3 * found;
                        if (x == pixels) break;
                    }
                    int32_t index = x < words ? IMGcolorIndexRgbAt(table, image, p)
                                              : IMGcolorIndexRgb(table, image, p[0], p[1], p[2]);
                    if (index < 0) break;
                    row[x] = (uint8_t)index;
                }
            } else if (direct) {
                for (; x < pixels; x++, p += 3) {
                    int32_t index = IMGcolorIndexRgb(table, image, scale[p[0]], scale[p[1]], scale[p[2]]);
                    if (index < 0) break;
                    row[x] = (uint8_t)index;
                }
            } else if (identity) {
                for (; x < pixels; x++, p += 3) {
                    int32_t index = IMGcolorIndex(table, image, (uint32_t)p[0] << 16 | p[1] << 8 | p[2], p[0], p[1], p[2]);
                    if (index < 0) break;
                    row[x] = (uint8_t)index;
                }
            } else {
                for (; x < pixels; x++, p += 3) {
                    uint8_t r = scale[p[0]], g = scale[p[1]], b = scale[p[2]];
                    int32_t index = IMGcolorIndex(table, image, (uint32_t)r << 16 | g << 8 | b, r, g, b);
                    if (index < 0) break;
                    row[x] = (uint8_t)index;
                }
            }
            if (x < pixels) {
                ERRreport(nullptr, IMG_ERR_TOO_MANY_COLOURS);
                break;
            }
            if (got < (size_t)fileRow) break;
            continue;
        }
        for (int64_t x = 0; x < pixels; x++) {
            uint8_t s[3];
            for (int c = 0; c < channels; c++) {
                int32_t v = p[0] << 8 | p[1];
                p += 2;
                if (v > maxValue) v = maxValue;
                s[c] = (uint8_t)(((int64_t)v * 255 + maxValue / 2) / maxValue);
            }
            int32_t index;
            if (channels == 1) index = IMGcolorIndex(table, image, s[0], s[0], s[0], s[0]);
            else index = IMGcolorIndex(table, image, (uint32_t)s[0] << 16 | s[1] << 8 | s[2], s[0], s[1], s[2]);
            if (index < 0) {
                full = true;
                break;
            }
            row[x] = (uint8_t)index;
        }
        if (full) {
            ERRreport(nullptr, IMG_ERR_TOO_MANY_COLOURS);
            break;
        }
        if (got < (size_t)fileRow) break;
    }
    if (!inMemory) OSfree(buffer);
    IMGcolorTableFree(table);
}

void IMGreadPgm(ImageBuffer *image, FILE *stream)
{
    _PNMreadSamples(image, stream, 1);
}

void IMGreadPpm(ImageBuffer *image, FILE *stream)
{
    _PNMreadSamples(image, stream, 3);
}
