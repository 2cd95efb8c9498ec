// Raster image object: one decoded image (size, depth, pixel rows, colour map)
// and its cached display bitmap, format detection and the reader dispatch.
// The formats themselves are decoded by pnm, gif, sunras, bmp, eps, g4, cals and tiff.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

// One colour-map entry; `used` is 1 for entries a reader filled.
struct ColorEntry {
    uint8_t red, green, blue, used;
};

// The 40-byte bitmap information header as the display and printer drivers
// read it. Packed to 2 so that it can stand at offset 14 of the display block.
#pragma pack(push, 2)
struct ImgInfoHeader {
    uint32_t size;
    int32_t width;
    int32_t height;
    uint16_t planes;
    uint16_t bitCount;
    uint32_t compression;
    uint32_t sizeImage;
    int32_t xPelsPerMeter;
    int32_t yPelsPerMeter;
    uint32_t clrUsed;
    uint32_t clrImportant;
};
#pragma pack(pop)
static_assert(sizeof(ImgInfoHeader) == 40, "bitmap info header is 40 bytes");

struct ImgRgbQuad {
    uint8_t blue, green, red, reserved;
};

// The packed display bitmap: a gap where a bitmap file header would stand (a
// BMP file's own header when the block was kept from one), the info header at
// offset 14, 256 colour entries at offset 54 and the pointer to the pixel rows.
struct ImgDib {
    uint8_t fileHeader[14];
    ImgInfoHeader info;
    ImgRgbQuad colors[256];
    uint8_t *pixels;
};
static_assert(offsetof(ImgDib, info) == 14, "info header at offset 14");
static_assert(offsetof(ImgDib, colors) == 54, "colour table at offset 54");

enum ImageFormat {
    IMG_PBM = 0,
    IMG_PGM = 1,
    IMG_PPM = 2,
    IMG_G4 = 3,
    IMG_CALS = 4,
    IMG_TIFF = 5,
    IMG_GIF = 6,
    IMG_SUN = 7,
    IMG_BMP = 8,
    IMG_EPS = 9,
    IMG_UNKNOWN = 10
};

// Errors of the image readers (arguments in brackets).
enum {
    IMG_ERR_NOTE = 2000,         // a formatted text of its own; the number gives its severity
    IMG_ERR_DAMAGED = 2201,      // an image damaged or cut short [the format's name]
    IMG_ERR_UNKNOWN_FORMAT = 2202, // a file of no known image format [what was read]
    IMG_ERR_SIZE_LINE = 2203,    // a netpbm size line without its numbers [what was read]
    IMG_ERR_RASTER_FEATURE = 2207, // a raster feature not supported [the feature, the format]
    // A file of a kind the readers do not take (a coding, a header version, a
    // sample layout), as against a damaged one: [the format, the field, its value].
    IMG_ERR_UNSUPPORTED = 2208,
    IMG_ERR_TOO_MANY_COLOURS = 4200, // more colours than can be shown
    IMG_ERR_G4_DATA = 4207,      // Group 4 data that cannot be decoded [the fault, the row]
    IMG_ERR_BAD_SIZE = 8099      // an image size that is not valid [what was wrong]
};

struct ImageBuffer {
    int32_t width;
    int32_t height;
    uint16_t depth;        // bits per pixel
    uint16_t rowAlignBits; // 8, 16 or 32
    uint8_t *pixels;       // pixelBytes bytes, zero where no reader wrote
    uint16_t rowMode;      // 1: bottom-up rows (the bitmap layout); else top-down
    int32_t bitsPerSample; // the six TIFF fields; 0 for other formats
    int32_t samplesPerPixel;
    int32_t photometric;
    int32_t compression;
    int32_t stripCount;
    int32_t rowsPerStrip;
    ImgDib *displayDib;    // made by IMGdisplayDib, NULL until then
    ColorEntry *colorMap;  // colorCapacity entries or NULL
    int32_t colorCapacity; // 1 << depth for depths below 16, else 0
    int32_t colorsUsed;
    int64_t pixelBytes;    // size of the pixel block
    int32_t format;        // ImageFormat code
    // While IMGreadMapped runs: the stream's whole contents in memory, which
    // readers may take bytes from instead of the stream; NULL otherwise.
    const uint8_t *fileBytes;
    int64_t fileSize;
};

// Reads the image of an open binary stream from its start (the stream stays
// open). rowMode 1 stores bottom-up rows padded to 32 bits, 3 top-down rows
// padded to 16, anything else top-down rows padded to 8. NULL when the format
// is unknown (2202), the header is bad (2203, 2201), the pixel block would be
// empty or larger than the limit (8099) or cannot be allocated (8000), or a BMP
// file cannot be read; other readers report their own errors and the image is
// returned with the rows they stored.
ImageBuffer *IMGread(FILE *stream, int rowMode);
// IMGread for a stream whose whole contents the caller also holds in memory
// (or has mapped): `bytes`, `size` bytes from the stream's offset 0. Readers
// that can copy from there instead of reading the stream; the result is the
// same. The bytes are ignored when size is not the stream's size.
ImageBuffer *IMGreadMapped(FILE *stream, const uint8_t *bytes, int64_t size, int rowMode);
// IMGread of a stream of a plain file: the file is mapped for the read and
// released after it, so readers take its bytes in place; a file that cannot be
// mapped is read from the stream. The result is IMGread's.
ImageBuffer *IMGreadFile(FILE *stream, int rowMode);
// Frees the pixel block, the colour map, the display bitmap and the record; NULL is ignored.
void IMGfree(ImageBuffer *image);
// Width, height and bits per pixel; -1 for NULL.
int32_t IMGwidth(const ImageBuffer *image);
int32_t IMGheight(const ImageBuffer *image);
int32_t IMGdepth(const ImageBuffer *image);
// The pixel rows; NULL for NULL.
uint8_t *IMGpixels(const ImageBuffer *image);
// The packed display bitmap, made on the first call and kept; NULL for NULL or
// when memory is short.
ImgDib *IMGdisplayDib(ImageBuffer *image);
// Recognises the format from the first bytes and lets its header reader set
// size and depth; IMG_UNKNOWN (reported as 2202 or by the header reader) when
// the file is refused. Used by IMGread.
int IMGdetectFormat(ImageBuffer *image, FILE *stream);

// Largest pixel block IMGread allocates (bytes); a larger image is refused with
// 8099. Tests and fuzz targets lower it; 0 restores the default of 256 MB.
void IMGsetMaxBytes(int64_t bytes);
int64_t IMGmaxBytes(void);

// ---- Services of the format readers ----------------------------------------

// Where decoded rows go: a block of `rows` rows `padded` bytes apart, of which a
// row holds `rowBytes` bytes; bottom-up places image row 0 in the last row.
struct ImgRowTarget {
    uint8_t *base;
    int64_t padded;
    int64_t rowBytes;
    int32_t rows;
    bool bottomUp;
};

// A target over the image's pixel block for rows of rowBytes bytes, spaced by
// the padded length of storedRowBytes (rowBytes when 0) and limited to the
// image height and the block.
ImgRowTarget IMGrowTarget(ImageBuffer *image, int64_t rowBytes, int64_t storedRowBytes = 0);
// The place of image row `row` (0 = top); NULL outside the target.
uint8_t *IMGtargetRow(const ImgRowTarget *target, int64_t row);
// rowBytes rounded up to the image's row padding.
int64_t IMGpaddedRow(const ImageBuffer *image, int64_t rowBytes);
// Size of the stream in bytes, the position kept; -1 when it cannot be told.
int64_t IMGstreamSize(FILE *stream);
// Reads up to count bytes; the number read.
size_t IMGreadBytes(FILE *stream, void *buffer, size_t count);

// Colour reduction: pixel values (grey levels, 24-bit colours) become colour-map
// indexes in order of first appearance. Open addressing over 4,096 slots, of
// which at most 512 are ever filled, so that a lookup nearly always ends at
// its first slot; a slot holds its key + 1 (0: empty) and the index.
enum { IMG_COLOR_SLOTS = 4096 };
struct ImgColorSlot {
    uint32_t key1; // key + 1, 0 for an empty slot
    int32_t index; // colour-map index
};
// In front of the slots, `recent` holds for each hash of a 24-bit colour the
// index last found for a colour of that hash; it is right when the colour-map
// entry at that index holds the colour, and is checked against it.
enum { IMG_RECENT_BITS = 15 };
struct ImgColorTable {
    ImgColorSlot slots[IMG_COLOR_SLOTS];
    int32_t count;
    uint8_t recent[1 << IMG_RECENT_BITS];
};
ImgColorTable *IMGcolorTableNew(void);
void IMGcolorTableFree(ImgColorTable *table);
// Adds key at the empty slot `at` the lookup ended on; used by IMGcolorIndex.
int32_t IMGcolorAdd(ImgColorTable *table, ImageBuffer *image, uint32_t at, uint32_t key, uint8_t red,
                    uint8_t green, uint8_t blue);
// The index of key in the image's colour map, adding (red, green, blue) when
// new; -1 when the map is full (or missing) or memory runs out.
inline int32_t IMGcolorIndex(ImgColorTable *table, ImageBuffer *image, uint32_t key, uint8_t red, uint8_t green,
                             uint8_t blue)
{
    uint32_t h = (key * 2654435761u) >> 20;
    for (;;) {
        const ImgColorSlot *s = &table->slots[h];
        if (s->key1 == key + 1) return s->index;
        if (!s->key1) return IMGcolorAdd(table, image, h, key, red, green, blue);
        h = (h + 1) & (IMG_COLOR_SLOTS - 1);
    }
}

// The slow way of IMGcolorIndexRgb: the lookup by key, kept in `recent` at recentAt.
int32_t IMGcolorIndexRgbMiss(ImgColorTable *table, ImageBuffer *image, uint8_t red, uint8_t green, uint8_t blue,
                             uint32_t recentAt);
// The index of a 24-bit colour as IMGcolorIndex finds it for the key
// red << 16 | green << 8 | blue, first tried in `recent` against the colour
// map, which must have 256 entries.
inline int32_t IMGcolorIndexRgb(ImgColorTable *table, ImageBuffer *image, uint8_t red, uint8_t green, uint8_t blue)
{
    uint32_t rgb = (uint32_t)red | (uint32_t)green << 8 | (uint32_t)blue << 16;
    uint32_t h = (rgb * 2654435761u) >> (32 - IMG_RECENT_BITS);
    const ColorEntry *e = &image->colorMap[table->recent[h]];
    if (e->red == red && e->green == green && e->blue == blue && e->used) return table->recent[h];
    return IMGcolorIndexRgbMiss(table, image, red, green, blue, h);
}

// Puts into row the indexes of the n colours at p (each colour's following
// byte readable) that `recent` finds, up to the first it does not; the number put.
inline int64_t IMGcolorIndexRgbRow(const ImgColorTable *table, const ImageBuffer *image, const uint8_t *p,
                                   uint8_t *row, int64_t n)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // The map and the table are held in registers: stores to row could
    // otherwise alias them and force reloads at every colour.
    const ColorEntry *map = image->colorMap;
    const uint8_t *recent = table->recent;
    int64_t x = 0;
    // Four colours at a time, checked together and stored as one word.
    for (; x + 4 <= n; x += 4, p += 12) {
        uint32_t c[4], e[4], index[4], bad = 0;
        for (int k = 0; k < 4; k++) {
            memcpy(&c[k], p + 3 * k, 4);
            c[k] = (c[k] & 0x00FFFFFFu) | 0x01000000u;
            index[k] = recent[((c[k] & 0x00FFFFFFu) * 2654435761u) >> (32 - IMG_RECENT_BITS)];
            memcpy(&e[k], &map[index[k]], 4);
            bad |= e[k] ^ c[k];
        }
        if (bad) break;
        uint32_t four = index[0] | index[1] << 8 | index[2] << 16 | index[3] << 24;
        memcpy(row + x, &four, 4);
    }
    for (; x < n; x++, p += 3) {
        uint32_t rgb, entry;
        memcpy(&rgb, p, 4);
        rgb &= 0x00FFFFFFu;
        uint32_t index = recent[(rgb * 2654435761u) >> (32 - IMG_RECENT_BITS)];
        memcpy(&entry, &map[index], 4);
        if (entry != (rgb | 0x01000000u)) break; // the entry's `used` is 1
        row[x] = (uint8_t)index;
    }
    return x;
#else
    (void)table, (void)image, (void)p, (void)row, (void)n;
    return 0;
#endif
}

// IMGcolorIndexRgb of the colour at p (red, green, blue), of which the byte
// after it must be readable: the colour is compared as one word.
inline int32_t IMGcolorIndexRgbAt(ImgColorTable *table, ImageBuffer *image, const uint8_t *p)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    uint32_t rgb;
    memcpy(&rgb, p, 4);
    rgb &= 0x00FFFFFFu;
    uint32_t h = (rgb * 2654435761u) >> (32 - IMG_RECENT_BITS);
    uint32_t index = table->recent[h], entry;
    memcpy(&entry, &image->colorMap[index], 4);
    if (entry == (rgb | 0x01000000u)) return (int32_t)index; // the entry's `used` is 1
    return IMGcolorIndexRgbMiss(table, image, p[0], p[1], p[2], h);
#else
    return IMGcolorIndexRgb(table, image, p[0], p[1], p[2]);
#endif
}

// Turns rows of 2-bit pixels into 4-bit pixels in place (the display bitmap has
// no 2-bit form); the block must have room for width nibbles per padded row.
// The depth becomes 4 and the colour capacity 16; the first four colour
// entries keep their meaning.
void IMGwidenTwoBit(ImageBuffer *image);
