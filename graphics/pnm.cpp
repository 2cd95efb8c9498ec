// Raw PBM, PGM and PPM bodies: bilevel rows inverted to the image's sense,
// grey and colour samples scaled to 8 bits and reduced to a colour map.
#include "graphics/pnm.h"

#include "core/err.h"
#include "core/os.h"

void IMGreadPbm(ImageBuffer *image, FILE *stream)
{
    int64_t rowBytes = ((int64_t)image->width + 7) / 8;
    ImgRowTarget t = IMGrowTarget(image, rowBytes);
    for (int32_t y = 0; y < t.rows; y++) {
        uint8_t *row = IMGtargetRow(&t, y);
        size_t got = IMGreadBytes(stream, row, (size_t)rowBytes);
        // The file's 1 is black; in the image a set bit shows white.
        for (size_t i = 0; i < got; i++) row[i] = (uint8_t)~row[i];
        if (got < (size_t)rowBytes) break;
    }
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
        ERRreport(nullptr, 2203, "bitmap");
        return 0;
    }
    return value;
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
    uint8_t *buffer = (uint8_t *)OSmalloc((size_t)fileRow + 1);
    ImgColorTable *table = IMGcolorTableNew();
    if (!buffer || !table) {
        OSfree(buffer);
        IMGcolorTableFree(table);
        return;
    }
    // Byte samples above the maximum count as the maximum.
    uint8_t scale[256];
    for (int v = 0; v < 256; v++) {
        int c = v < maxValue ? v : maxValue;
        scale[v] = (uint8_t)((c * 255 + maxValue / 2) / maxValue);
    }
    // Grey bytes: each file byte's index once found (-1: not yet seen).
    int16_t greyIndex[256];
    for (int v = 0; v < 256; v++) greyIndex[v] = -1;
    bool identity = maxValue == 255; // samples need no scaling
    for (int32_t y = 0; y < t.rows; y++) {
        size_t got = IMGreadBytes(stream, buffer, (size_t)fileRow);
        int64_t pixels = (int64_t)got / (channels * sampleBytes);
        uint8_t *row = IMGtargetRow(&t, y);
        const uint8_t *p = buffer;
        bool full = false;
        if (sampleBytes == 1) { // the common case, without the general loop's per-sample tests
            int64_t x = 0;
            if (channels == 1) {
                // Eight known levels at a time; a group with a new level
                // takes one pixel singly and tries again after it.
                while (x < pixels) {
                    if (x + 8 <= pixels) {
                        int32_t i[8], any = 0;
                        for (int k = 0; k < 8; k++) any |= i[k] = greyIndex[p[x + k]];
                        if (any >= 0) {
                            for (int k = 0; k < 8; k++) row[x + k] = (uint8_t)i[k];
                            x += 8;
                            continue;
                        }
                    }
                    int32_t index = greyIndex[p[x]];
                    if (index < 0) {
                        uint8_t g = scale[p[x]];
                        index = IMGcolorIndex(table, image, g, g, g, g);
                        if (index < 0) break;
                        greyIndex[p[x]] = (int16_t)index;
                    }
                    row[x++] = (uint8_t)index;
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
                ERRreport(nullptr, 4200);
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
            ERRreport(nullptr, 4200);
            break;
        }
        if (got < (size_t)fileRow) break;
    }
    OSfree(buffer);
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
