// EPS preview bitmaps: the BeginPreview header and its hexadecimal rows.
#include "graphics/eps.h"

#include <cctype>
#include <cinttypes>
#include <cstring>

#include "core/os.h"

// Takes a preview's geometry from the BeginPreview line, then packs the hexadecimal digits that
// follow into image rows. The header must be read first on the same stream, because the row reader
// sizes its rows from the width and depth it leaves and starts where it stopped. A rejected header
// shows only as width and height 0. Black and white polarity, or the grey palette, is settled
// after the last digit.
void IMGepsHeader(ImageBuffer *image, FILE *stream)
{
    char line[256];
    int n;
    image->width = image->height = 0;
    image->depth = 1;
    image->colorCapacity = 2;
    while ((n = OSreadLine(stream, line, sizeof line)) > 0) {
        if (!strstr(line, "BeginPreview")) continue;
        const char *colon = strchr(line, ':');
        int64_t w = 0, h = 0;
        int depth = 0, lines = 0;
        // Three numbers are enough; the fourth, the line count, may be absent and is not used.
        if (!colon || sscanf(colon + 1, "%" SCNd64 " %" SCNd64 " %d %d", &w, &h, &depth, &lines) < 3) return;
        if (depth > 8) depth = 8;
        if (w <= 0 || h <= 0 || w > INT32_MAX || h > INT32_MAX || (depth != 1 && depth != 2 && depth != 4 && depth != 8))
            return;
        image->width = (int32_t)w;
        image->height = (int32_t)h;
        image->depth = (uint16_t)depth;
        image->colorCapacity = 1 << depth;
        return;
    }
}

static int _EPShex(int c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void IMGreadEpsPreview(ImageBuffer *image, FILE *stream)
{
    int64_t w = image->width;
    int depth = image->depth;
    int64_t rowBytes = (w * depth + 7) / 8;
    // Rows arrive packed but 2-bit ones are later widened in place: 10 pixels read as 3 bytes and
    // need 5.
    ImgRowTarget t = IMGrowTarget(image, rowBytes, (w * (depth == 2 ? 4 : depth) + 7) / 8);
    if (t.rows < 1) return;
    int64_t row = 0, col = 0, lastRow = -1;
    for (;;) {
        int c = getc(stream);
        if (c == EOF) break;
        if (isspace(c) || c == '%') continue;
        int d = getc(stream);
        if (d == EOF || d == 'n') break; // the "En" of EndPreview
        int hi = _EPShex(c), lo = _EPShex(d);
        if (hi < 0 || lo < 0) break;
        uint8_t *p = IMGtargetRow(&t, row);
        p[col] = (uint8_t)(hi << 4 | lo);
        // Only rows that received data are inverted below.
        if (row > lastRow) lastRow = row;
        if (++col == rowBytes) {
            col = 0;
            if (row + 1 < t.rows) row++; // further bytes overwrite the last row
        }
    }
    if (depth == 1) {
        // In the preview a set bit is black; in the image a set bit shows white.
        for (int64_t y = 0; y <= lastRow; y++) {
            uint8_t *p = IMGtargetRow(&t, y);
            for (int64_t i = 0; i < rowBytes; i++) p[i] = (uint8_t)~p[i];
        }
        return;
    }
    int32_t levels = 1 << depth;
    // For depth 2 the greys are 255, 170, 85 and 0.
    for (int32_t i = 0; image->colorMap && i < levels && i < image->colorCapacity; i++) {
        uint8_t v = (uint8_t)(255 - i * 255 / (levels - 1));
        image->colorMap[i] = ColorEntry{v, v, v, 1};
    }
    image->colorsUsed = levels;
    if (depth == 2) IMGwidenTwoBit(image);
}
