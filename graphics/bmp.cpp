// Windows bitmaps: the 14-byte file header, the 40-byte information header,
// the colour table and uncompressed rows padded to 32 bits.
#include "graphics/bmp.h"

#include <cstring>

#include "core/err.h"
#include "core/os.h"

static uint32_t _BMPu32(const uint8_t *p)
{
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

static uint16_t _BMPu16(const uint8_t *p)
{
    return (uint16_t)(p[0] | p[1] << 8);
}

// Reads and checks both headers. False when the file is not one this reader
// takes: `field` then names what is not supported (with its value), or stays
// NULL when the headers are damaged or cut short.
static bool _BMPheaders(FILE *s, uint8_t fileHeader[14], ImgInfoHeader *info, const char **field = nullptr,
                        uint32_t *value = nullptr)
{
    const char *unused;
    uint32_t unusedValue;
    if (!field) field = &unused;
    if (!value) value = &unusedValue;
    *field = nullptr;
    uint8_t b[40];
    if (IMGreadBytes(s, fileHeader, 14) != 14 || fileHeader[0] != 'B' || fileHeader[1] != 'M') return false;
    size_t got = IMGreadBytes(s, b, 40);
    // OS/2 headers (12 or 64 bytes) and the later versions (108, 124) are
    // told by their size, which a short OS/2 file may hold alone.
    if (got >= 4 && _BMPu32(b) != 40) {
        *field = "header size";
        *value = _BMPu32(b);
        return false;
    }
    if (got != 40) return false;
    info->size = _BMPu32(b);
    info->width = (int32_t)_BMPu32(b + 4);
    info->height = (int32_t)_BMPu32(b + 8);
    info->planes = _BMPu16(b + 12);
    info->bitCount = _BMPu16(b + 14);
    info->compression = _BMPu32(b + 16);
    info->sizeImage = _BMPu32(b + 20);
    info->xPelsPerMeter = (int32_t)_BMPu32(b + 24);
    info->yPelsPerMeter = (int32_t)_BMPu32(b + 28);
    info->clrUsed = _BMPu32(b + 32);
    info->clrImportant = _BMPu32(b + 36);
    int bits = info->bitCount;
    if (info->compression != 0) { // run-length coding, bit fields, embedded JPEG or PNG
        *field = "compression";
        *value = info->compression;
        return false;
    }
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) {
        *field = "bit count";
        *value = (uint32_t)bits;
        return false;
    }
    if (info->width <= 0 || info->height == 0 || info->height == INT32_MIN) return false;
    return true;
}

void IMGbmpHeader(ImageBuffer *image, FILE *stream)
{
    uint8_t fileHeader[14];
    ImgInfoHeader info;
    const char *field;
    uint32_t value;
    if (!_BMPheaders(stream, fileHeader, &info, &field, &value)) {
        if (field) ERRreport(nullptr, IMG_ERR_UNSUPPORTED, "BMP", field, (int)value);
        else ERRreport(nullptr, 2201, "BMP");
        image->height = 0;
        return;
    }
    image->width = info.width;
    image->height = info.height < 0 ? -info.height : info.height;
    image->depth = info.bitCount;
    image->colorCapacity = info.bitCount <= 8 ? 1 << info.bitCount : 0;
}

bool IMGreadBmp(ImageBuffer *image, FILE *stream)
{
    ImgDib *dib = (ImgDib *)OScalloc(sizeof(ImgDib));
    if (!dib) {
        OSfree(dib);
        return false;
    }
    uint8_t *pixels = nullptr;
    bool allocated = false;
    OSfseek(stream, 0, 0);
    int64_t fileSize = IMGstreamSize(stream);
    bool ok = _BMPheaders(stream, dib->fileHeader, &dib->info);
    if (ok) {
        ImgInfoHeader *info = &dib->info;
        int64_t offset = _BMPu32(dib->fileHeader + 10);
        int64_t entries = 0;
        if (info->bitCount <= 8) {
            entries = info->clrUsed ? info->clrUsed : (int64_t)1 << info->bitCount;
            if (entries > 256) entries = 256;
        }
        int64_t height = info->height < 0 ? -(int64_t)info->height : info->height;
        int64_t rowSize = ((int64_t)info->width * info->bitCount + 31) / 32 * 4;
        int64_t size = rowSize * height;
        // Table and rows must lie inside the file, the rows after the table.
        if (offset < 54 + 4 * entries || size <= 0 || size > IMGmaxBytes() ||
            (fileSize >= 0 && offset + size > fileSize))
            ok = false;
        for (int64_t i = 0; ok && i < entries; i++) {
            uint8_t q[4];
            if (IMGreadBytes(stream, q, 4) != 4) ok = false;
            dib->colors[i] = ImgRgbQuad{q[0], q[1], q[2], 0};
        }
        if (ok && OSfseek(stream, offset, 0) != offset) ok = false;
        if (ok) {
            pixels = (uint8_t *)OSmalloc((size_t)size);
            allocated = true;
        }
        if (!pixels) ok = false;
        for (int64_t done = 0; ok && done < size;) {
            size_t n = size - done < 32768 ? (size_t)(size - done) : 32768;
            if (IMGreadBytes(stream, pixels + done, n) != n) ok = false;
            done += (int64_t)n;
        }
        if (ok && info->height < 0) {
            // A top-down file: the display wants the bottom row first.
            uint8_t *tmp = (uint8_t *)OSmalloc((size_t)rowSize);
            if (!tmp) ok = false;
            for (int64_t y = 0; ok && y < height / 2; y++) {
                uint8_t *a = pixels + y * rowSize, *b = pixels + (height - 1 - y) * rowSize;
                OSmemcpy(tmp, a, (size_t)rowSize);
                OSmemcpy(a, b, (size_t)rowSize);
                OSmemcpy(b, tmp, (size_t)rowSize);
            }
            OSfree(tmp);
            info->height = (int32_t)height;
        }
        if (ok) {
            info->sizeImage = (uint32_t)size;
            image->width = info->width;
            image->height = (int32_t)height;
            image->depth = info->bitCount;
            image->colorCapacity = info->bitCount <= 8 ? 1 << info->bitCount : 0;
            image->pixels = pixels;
            image->pixelBytes = size;
            image->rowAlignBits = 32;
            image->rowMode = 1;
            dib->pixels = pixels;
            OSfree(image->displayDib);
            image->displayDib = dib;
            return true;
        }
    }
    ERRreport(nullptr, 2201, "BMP");
    if (allocated) OSfree(pixels);
    OSfree(dib);
    return false;
}
