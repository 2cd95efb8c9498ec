// Raster image object: format detection, the pixel block, the reader dispatch
// and the display bitmap. The readers decode; this module owns the record.
#include "graphics/img.h"

#include <cstring>

#include "core/err.h"
#include "core/os.h"
#include "graphics/bmp.h"
#include "graphics/cals.h"
#include "graphics/eps.h"
#include "graphics/g4.h"
#include "graphics/gif.h"
#include "graphics/pnm.h"
#include "graphics/sunras.h"
#include "graphics/tiff.h"

// The cap is 268,435,456 bytes. The cast comes before the multiplications, so they are done in 64
// bits. The current limit is shared by all images.
static const int64_t _IMG_DEFAULT_MAX = (int64_t)256 * 1024 * 1024;
static int64_t _imgMaxBytes = _IMG_DEFAULT_MAX;

void IMGsetMaxBytes(int64_t bytes)
{
    // Zero or a negative value restores the default rather than switching the limit off.
    _imgMaxBytes = bytes > 0 ? bytes : _IMG_DEFAULT_MAX;
}

int64_t IMGmaxBytes(void)
{
    return _imgMaxBytes;
}

// ---- Accessors ---------------------------------------------------------------

void IMGfree(ImageBuffer *image)
{
    // NULL is accepted. The display bitmap borrows the pixel block, so the block is freed once,
    // through the image, and any bitmap handed out earlier becomes invalid.
    if (!image) return;
    if (image->pixels) OSfree(image->pixels);
    if (image->colorMap) OSfree(image->colorMap);
    if (image->displayDib) OSfree(image->displayDib);
    OSfree(image);
}

int32_t IMGwidth(const ImageBuffer *image)
{
    return image ? image->width : -1;
}

int32_t IMGheight(const ImageBuffer *image)
{
    return image ? image->height : -1;
}

int32_t IMGdepth(const ImageBuffer *image)
{
    return image ? image->depth : -1;
}

uint8_t *IMGpixels(const ImageBuffer *image)
{
    return image ? image->pixels : nullptr;
}

ImgDib *IMGdisplayDib(ImageBuffer *image)
{
    if (!image) return nullptr;
    // The bitmap is built once and kept. Later changes to the depth or colour map do not reach it,
    // so it should be asked for after decoding is finished.
    if (image->displayDib) return image->displayDib;
    ImgDib *dib = (ImgDib *)OScalloc(sizeof(ImgDib));
    if (!dib) {
        OSfree(dib); // every allocation, failed ones too, is matched by a free
        return nullptr;
    }
    // Depths above 1 are rounded up to a multiple of 4, so 2 becomes 4, 15 becomes 16, and 8 and
    // 24 stay as they are.
    int bitCount = image->depth == 1 ? 1 : (image->depth + 3) / 4 * 4;
    // DIB rows end on a 4-byte boundary. A width of 101 at 8 bits gives (808 + 31) / 32 = 26
    // units, or 104 bytes.
    int64_t dibRow = ((int64_t)image->width * bitCount + 31) / 32 * 4;
    dib->info.size = 40;
    dib->info.width = image->width;
    // A positive height means a bottom-up bitmap, which matches the layout of pixels read with row
    // mode 1.
    dib->info.height = image->height;
    dib->info.planes = 1;
    dib->info.bitCount = (uint16_t)bitCount;
    dib->info.compression = 0;
    dib->info.sizeImage = (uint32_t)(dibRow * image->height);
    dib->info.clrUsed = (uint32_t)image->colorCapacity;
    dib->info.clrImportant = (uint32_t)image->colorsUsed;
    // At most 256 entries are copied, even when the image's map claims more; without a map the
    // colours stay zero.
    int32_t n = image->colorCapacity < 256 ? image->colorCapacity : 256;
    for (int32_t i = 0; image->colorMap && i < n; i++) {
        dib->colors[i].blue = image->colorMap[i].blue;
        dib->colors[i].green = image->colorMap[i].green;
        dib->colors[i].red = image->colorMap[i].red;
    }
    // The pixels are shared, not copied, so the bitmap is valid only while the image exists.
    dib->pixels = image->pixels;
    image->displayDib = dib;
    return dib;
}

// ---- Services of the readers -------------------------------------------------

int64_t IMGpaddedRow(const ImageBuffer *image, int64_t rowBytes)
{
    // The unit is the alignment in bytes. With 32-bit alignment 13 bytes become 16. An alignment
    // below 8 bits falls back to 1, which also avoids dividing by zero.
    int64_t unit = image->rowAlignBits / 8;
    if (unit < 1) unit = 1;
    return (rowBytes + unit - 1) / unit * unit;
}

ImgRowTarget IMGrowTarget(ImageBuffer *image, int64_t rowBytes, int64_t storedRowBytes)
{
    ImgRowTarget t;
    t.base = image->pixels;
    t.rowBytes = rowBytes;
    // storedRowBytes lets a reader write short rows into wider slots, as IMGwidenTwoBit needs; 0
    // or less means that both are the same. The minimum of 1 keeps the division below valid.
    t.padded = IMGpaddedRow(image, storedRowBytes > 0 ? storedRowBytes : rowBytes);
    if (t.padded < 1) t.padded = 1;
    // The row count comes from the bytes really allocated and is then limited by the height. A
    // block of 1000 bytes with 16-byte slots gives 62 rows, even if the header says 100.
    int64_t rows = image->pixels ? image->pixelBytes / t.padded : 0;
    if (rows > image->height) rows = image->height;
    t.rows = (int32_t)rows;
    t.bottomUp = image->rowMode == 1;
    return t;
}

uint8_t *IMGtargetRow(const ImgRowTarget *t, int64_t row)
{
    // NULL marks a row outside the block, so a reader must test for it before writing.
    if (!t->base || row < 0 || row >= t->rows) return nullptr;
    // Bottom-up images are mirrored within the rows that fit: with 3 rows, row 0 goes to slot 2
    // and row 2 to slot 0.
    int64_t slot = t->bottomUp ? t->rows - 1 - row : row;
    return t->base + slot * t->padded;
}

int64_t IMGstreamSize(FILE *stream)
{
    // The current offset is noted, the end is sought, and the offset is put back, so the caller's
    // reading position does not change. An unseekable stream gives -1.
    int64_t here = OSfseek(stream, 0, 1);
    if (here < 0) return -1;
    int64_t end = OSfseek(stream, 0, 2);
    OSfseek(stream, here, 0);
    return end;
}

size_t IMGreadBytes(FILE *stream, void *buffer, size_t count)
{
    if (count == 0) return 0;
    return fread(buffer, 1, count, stream);
}

ImgColorTable *IMGcolorTableNew(void)
{
    return (ImgColorTable *)OScalloc(sizeof(ImgColorTable));
}

void IMGcolorTableFree(ImgColorTable *table)
{
    OSfree(table);
}

int32_t IMGcolorAdd(ImgColorTable *table, ImageBuffer *image, uint32_t at, uint32_t key, uint8_t red,
                    uint8_t green, uint8_t blue)
{
    // At most 512 keys, as many as colour maps of 256 entries ever need.
    if (!image->colorMap || image->colorsUsed >= image->colorCapacity || table->count >= 512) return -1;
    // Indices are handed out in order, so the new one is the old count. The caller must pass a
    // free slot in at, because no search is made here, and an occupied slot would be overwritten.
    int32_t index = image->colorsUsed++;
    ColorEntry *e = &image->colorMap[index];
    e->red = red;
    e->green = green;
    e->blue = blue;
    e->used = 1;
    // The key is stored plus one, because a new table is all zeros and key 0, which is black, must
    // differ from an empty slot.
    table->slots[at].key1 = key + 1;
    table->slots[at].index = index;
    table->count++;
    return index;
}

int32_t IMGcolorIndexRgbMiss(ImgColorTable *table, ImageBuffer *image, uint8_t red, uint8_t green, uint8_t blue,
                             uint32_t recentAt)
{
    // The key packs the three channels, so red 0x12, green 0x34 and blue 0x56 give 0x123456. A
    // full map answers -1, which is not put in the recent cache, since a byte could not represent
    // it.
    int32_t index = IMGcolorIndex(table, image, (uint32_t)red << 16 | (uint32_t)green << 8 | blue, red, green, blue);
    if (index >= 0) table->recent[recentAt] = (uint8_t)index;
    return index;
}

void IMGwidenTwoBit(ImageBuffer *image)
{
    if (image->depth != 2) return;
    // A 4-bit image needs room for 16 colours. The old entries keep their indices and the added
    // ones are zero. If memory runs out, the image stays a valid 2-bit one.
    if (image->colorCapacity < 16) {
        ColorEntry *map = (ColorEntry *)OScalloc(16 * sizeof(ColorEntry));
        if (!map) {
            OSfree(map);
            return;
        }
        if (image->colorMap) OSmemcpy(map, image->colorMap, (size_t)image->colorCapacity * sizeof(ColorEntry));
        OSfree(image->colorMap);
        image->colorMap = map;
        image->colorCapacity = 16;
    }
    int64_t w = image->width;
    // Rows are read at 2 bits but spaced for 4, so the block must have been allocated at the wider
    // size, as IMGreadMapped does for 2-bit TIFF. A width of 5 reads 2 bytes and writes 3.
    ImgRowTarget t = IMGrowTarget(image, (w * 2 + 7) / 8, (w * 4 + 7) / 8);
    for (int64_t y = 0; y < t.rows; y++) {
        uint8_t *row = IMGtargetRow(&t, y);
        // Backwards, so that each source byte is read before a wider pixel lands on it.
        for (int64_t p = (w + 1) / 2 - 1; p >= 0; p--) {
            // Output byte p holds pixels 2p and 2p + 1. A source byte 0xE4 holds the values 3, 2,
            // 1, 0: p = 1 writes 0x10, then p = 0 writes 0x32. With an odd width the last low half
            // is 0.
            int64_t x = 2 * p;
            int v0 = (row[x >> 2] >> (6 - 2 * (x & 3))) & 3;
            int v1 = x + 1 < w ? (row[(x + 1) >> 2] >> (6 - 2 * ((x + 1) & 3))) & 3 : 0;
            row[p] = (uint8_t)(v0 << 4 | v1);
        }
    }
    image->depth = 4;
}

// ---- Detection ---------------------------------------------------------------

// Reads the next line that does not begin with "#"; its length or -1.
static int _IMGnextLine(FILE *stream, char *line, int size)
{
    int n;
    do {
        // A negative result ends the loop before line is looked at, since the buffer then holds no
        // new text.
        n = OSreadLine(stream, line, size);
    } while (n >= 0 && line[0] == '#');
    return n;
}

static bool _IMGcontains(const char *line, int n, const char *word)
{
    int k = (int)strlen(word);
    // The comparison is bounded by n, so the line needs no terminator. A word longer than the
    // line, or a negative n, gives no pass at all.
    for (int i = 0; i + k <= n; i++)
        if (!memcmp(line + i, word, (size_t)k)) return true;
    return false;
}

// An EPS preview: "EPS" on the first line and a BeginPreview comment among the
// "%" lines that follow. The stream position is kept.
static bool _IMGisEps(const char *first, int n, FILE *stream)
{
    if (!_IMGcontains(first, n, "EPS")) return false;
    int64_t here = OSfseek(stream, 0, 1);
    bool found = false;
    char line[256];
    int k;
    while ((k = OSreadLine(stream, line, sizeof line)) >= 0 && line[0] == '%') {
        if (_IMGcontains(line, k, "BeginPreview")) {
            found = true;
            break;
        }
    }
    // The scan may have run to the end of the file, so the end mark is cleared before going back
    // to where the caller was.
    clearerr(stream);
    OSfseek(stream, here, 0);
    return found;
}

// The format the first line that is not a comment names; IMG_UNKNOWN for none.
static int _IMGlineFormat(const char *line, int n, FILE *stream)
{
    // Each length is tested before the bytes, so a short line is not compared beyond its end. A
    // negative length fails every test and ends as IMG_UNKNOWN.
    if (n >= 2 && !memcmp(line, "P4", 2)) return IMG_PBM;
    if (n >= 2 && !memcmp(line, "P6", 2)) return IMG_PPM;
    if (n >= 2 && !memcmp(line, "P5", 2)) return IMG_PGM;
    if (n >= 2 && !memcmp(line, "G4", 2)) return IMG_G4;
    if (n >= 9 && !memcmp(line, "srcdocid:", 9)) return IMG_CALS;
    if (n >= 2 && (!memcmp(line, "MM", 2) || !memcmp(line, "II", 2))) return IMG_TIFF;
    if (n >= 6 && !memcmp(line, "GIF87a", 6)) return IMG_GIF;
    if (n >= 4 && (uint8_t)line[0] == 0x59 && (uint8_t)line[1] == 0xA6 && (uint8_t)line[2] == 0x6A &&
        (uint8_t)line[3] == 0x95)
        return IMG_SUN;
    if (n >= 0 && _IMGisEps(line, n, stream)) return IMG_EPS;
    if (n >= 2 && !memcmp(line, "BM", 2)) return IMG_BMP;
    return IMG_UNKNOWN;
}

int IMGdetectFormat(ImageBuffer *image, FILE *stream)
{
    char line[256];
    OSfseek(stream, 0, 0);
    // The binary signatures (no line end among their bytes, none the start of
    // a text signature) are told from the first bytes without reading a line.
    uint8_t head[6];
    size_t got = IMGreadBytes(stream, head, sizeof head);
    int code = IMG_UNKNOWN;
    if (got >= 2 && (!memcmp(head, "MM", 2) || !memcmp(head, "II", 2))) code = IMG_TIFF;
    else if (got >= 6 && !memcmp(head, "GIF87a", 6)) code = IMG_GIF;
    else if (got >= 4 && head[0] == 0x59 && head[1] == 0xA6 && head[2] == 0x6A && head[3] == 0x95) code = IMG_SUN;
    if (code == IMG_UNKNOWN) {
        // The six bytes read for the signature test are given back, because the text formats are
        // judged by whole lines from the start.
        OSfseek(stream, 0, 0);
        int n = _IMGnextLine(stream, line, 255);
        code = _IMGlineFormat(line, n, stream);
    }
    if (code == IMG_UNKNOWN) {
        ERRreport(nullptr, IMG_ERR_UNKNOWN_FORMAT, "bitmap");
        return IMG_UNKNOWN;
    }
    if (code == IMG_PGM || code == IMG_PPM) {
        // These replace the 1-bit, two-colour defaults set in IMGreadMapped, which allocates the
        // colour map and pixel block from them after detection.
        image->depth = 8;
        image->colorCapacity = 256;
    }
    switch (code) {
    case IMG_PBM:
    case IMG_PGM:
    case IMG_PPM:
    case IMG_G4: {
        int w = 0, h = 0;
        // The size must be on one line, such as "640 480". The stream is left just behind that
        // line, where the pixel data of these formats is read next.
        if (_IMGnextLine(stream, line, 255) < 0 || sscanf(line, "%d %d", &w, &h) != 2) {
            ERRreport(nullptr, IMG_ERR_SIZE_LINE, "bitmap");
            return IMG_UNKNOWN;
        }
        image->width = w;
        image->height = h;
        break;
    }
    case IMG_CALS:
        // The formats below parse their own headers from the first byte. The TIFF and Sun results
        // are tested here; for the others, a height left at zero is refused later in
        // IMGreadMapped.
        OSfseek(stream, 0, 0);
        IMGcalsHeader(image, stream);
        break;
    case IMG_TIFF:
        OSfseek(stream, 0, 0);
        if (IMGtiffHeader(image, stream) != 0) return IMG_UNKNOWN;
        break;
    case IMG_GIF:
        OSfseek(stream, 0, 0);
        IMGgifHeader(image, stream);
        break;
    case IMG_SUN:
        OSfseek(stream, 0, 0);
        if (!IMGsunHeader(image, stream)) return IMG_UNKNOWN;
        break;
    case IMG_BMP:
        OSfseek(stream, 0, 0);
        IMGbmpHeader(image, stream);
        break;
    case IMG_EPS:
        OSfseek(stream, 0, 0);
        IMGepsHeader(image, stream);
        break;
    }
    return code;
}

// ---- Reading -----------------------------------------------------------------

ImageBuffer *IMGread(FILE *stream, int rowMode)
{
    return IMGreadMapped(stream, nullptr, 0, rowMode);
}

ImageBuffer *IMGreadFile(FILE *stream, int rowMode)
{
    int64_t size = 0;
    // The mapping lasts only for this call. IMGreadMapped clears the image's pointer to it before
    // returning, so the image can outlive the unmapping.
    const uint8_t *bytes = OSmapStream(stream, &size);
    ImageBuffer *image = IMGreadMapped(stream, bytes, size, rowMode);
    OSunmapStream(bytes, size);
    return image;
}

ImageBuffer *IMGreadMapped(FILE *stream, const uint8_t *bytes, int64_t size, int rowMode)
{
    if (!stream) return nullptr;
    ImageBuffer *image = (ImageBuffer *)OScalloc(sizeof(ImageBuffer));
    if (!image) {
        OSfree(image);
        return nullptr;
    }
    image->depth = 1;
    image->colorCapacity = 2;
    // The mapped bytes are used only if their length equals the stream's; otherwise the readers
    // see no mapping and work from the stream.
    if (bytes && size > 0 && IMGstreamSize(stream) == size) {
        image->fileBytes = bytes;
        image->fileSize = size;
    }
    int code = IMGdetectFormat(image, stream);
    if (code == IMG_UNKNOWN) {
        IMGfree(image);
        return nullptr;
    }
    image->format = code;
    image->rowMode = (uint16_t)rowMode;
    // Row mode 1 aligns rows to 4 bytes, mode 3 to 2 bytes, and the rest to single bytes. This
    // must be set before the block size is worked out.
    image->rowAlignBits = rowMode == 1 ? 32 : rowMode == 3 ? 16 : 8;

    if (image->colorCapacity > 0) {
        image->colorMap = (ColorEntry *)OScalloc((size_t)image->colorCapacity * sizeof(ColorEntry));
        if (!image->colorMap) {
            OSfree(image->colorMap);
            IMGfree(image);
            return nullptr;
        }
        if (image->depth == 1) {
            // The map starts zeroed, so a 1-bit image has black at index 0 and white at index 1
            // until a reader changes them.
            image->colorMap[1].red = image->colorMap[1].green = image->colorMap[1].blue = 255;
            image->colorsUsed = 0;
        }
    }
    if (image->width < 0 || image->height <= 0) {
        IMGfree(image);
        return nullptr;
    }
    // No block is allocated here for BMP, so the size cap below does not apply to it on this path;
    // its reader starts with pixels still null.
    if (code != IMG_BMP) {
        int64_t w = image->width;
        int64_t bytesPerPixel = (image->depth + 7) / 8;
        int64_t rowBytes;
        // A 2-bit TIFF gets room for 4 bits per pixel, so it can be widened in place. A 1-bit GIF
        // gets a whole byte per pixel: at width 10 that is 10 bytes, against 2 for the other 1-bit
        // formats.
        if (code == IMG_TIFF) rowBytes = (w * (image->depth == 2 ? 4 : image->depth) + 7) / 8;
        else if (image->depth == 1 && code != IMG_GIF) rowBytes = (w + 7) / 8;
        else rowBytes = w * bytesPerPixel;
        // Rows are counted in 64 bits and the block is capped, so a damaged
        // header cannot ask for a huge or wrapped size.
        int64_t size = IMGpaddedRow(image, rowBytes) * (int64_t)image->height;
        // Width 0 ends up here as size 0. At the default limit, a 20000 by 20000 image of 8 bits
        // needs 400,000,000 bytes and is refused.
        if (size <= 0 || size > _imgMaxBytes) {
            ERRreport(nullptr, IMG_ERR_BAD_SIZE, "bad bytesToAllocate");
            IMGfree(image);
            return nullptr;
        }
        // Readers that write every byte of the block (or clear what they do
        // not write) get it uncleared; the others rely on zeros.
        bool fills = code == IMG_TIFF && IMGtiffFillsBlock(image);
        image->pixels = (uint8_t *)(fills ? OSmalloc((size_t)size) : OScalloc((size_t)size));
        if (!image->pixels) {
            OSfree(image->pixels);
            ERRreport(nullptr, ERR_NO_MEMORY, "image buffer");
            IMGfree(image);
            return nullptr;
        }
        // IMGrowTarget derives the number of writable rows from this, so it has to match the
        // allocation.
        image->pixelBytes = size;
    }
    switch (code) {
    case IMG_PBM: IMGreadPbm(image, stream); break;
    case IMG_PGM: IMGreadPgm(image, stream); break;
    case IMG_PPM: IMGreadPpm(image, stream); break;
    case IMG_G4: IMGreadG4File(image, stream); break;
    case IMG_CALS: IMGreadCals(image, stream); break;
    case IMG_TIFF: IMGreadTiff(image, stream); break;
    case IMG_GIF: {
        int bytesPerPixel = (image->depth + 7) / 8;
        IMGreadGif(image, stream);
        // The depth is set to what is stored, not what the header gave: a 4-bit GIF has one byte
        // per pixel and becomes depth 8. The byte count is taken before the reader runs.
        image->depth = (uint16_t)(8 * bytesPerPixel);
        break;
    }
    case IMG_SUN: IMGreadSun(image, stream); break;
    case IMG_BMP:
        // This is the one reader whose result decides whether the image is dropped; the other
        // formats return the image with whatever was decoded.
        if (!IMGreadBmp(image, stream)) {
            IMGfree(image);
            return nullptr;
        }
        break;
    case IMG_EPS: IMGreadEpsPreview(image, stream); break;
    }
    // Reading to the end may have set the stream's end or error mark; clearing it lets the caller
    // go on using the stream.
    clearerr(stream);
    image->fileBytes = nullptr;
    image->fileSize = 0;
    return image;
}
