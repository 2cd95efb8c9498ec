// Sun raster files: header, colour planes, raw and byte-encoded data.
#include "graphics/sunras.h"

#include "core/err.h"
#include "core/os.h"

// Reads a Sun raster file in two steps that share the image. IMGsunHeader() checks the header and
// sets the size, depth and colour capacity; IMGreadSun() relies on those, rewinds and reads the
// header again for the lengths and types. It then loads the colour map, reads the data, expands
// byte-encoded runs and copies the rows without their file padding.
struct _SunHeader {
    uint32_t magic, width, height, depth, length, type, mapType, mapLength;
};

static bool _SUNreadHeader(FILE *s, _SunHeader *h)
{
    uint8_t b[32];
    if (IMGreadBytes(s, b, 32) != 32) return false;
    // The struct is filled as eight consecutive words, so its fields must keep the file's order
    // and 32-bit size.
    uint32_t *w = &h->magic;
    for (int i = 0; i < 8; i++)
        w[i] = (uint32_t)b[4 * i] << 24 | (uint32_t)b[4 * i + 1] << 16 | (uint32_t)b[4 * i + 2] << 8 | b[4 * i + 3];
    return true;
}

bool IMGsunHeader(ImageBuffer *image, FILE *stream)
{
    _SunHeader h;
    // Sizes above 0x7FFFFFFF would turn negative in the image's int32_t fields.
    if (!_SUNreadHeader(stream, &h) || h.magic != 0x59A66A95u || h.width > 0x7FFFFFFFu || h.height > 0x7FFFFFFFu) {
        ERRreport(nullptr, 2201, "Sun Raster");
        return false;
    }
    if (h.depth != 1 && h.depth != 8) { // 24- and 32-bit colour is not read
        ERRreport(nullptr, IMG_ERR_UNSUPPORTED, "Sun raster", "depth", (int)h.depth);
        return false;
    }
    image->width = (int32_t)h.width;
    image->height = (int32_t)h.height;
    image->depth = (uint16_t)h.depth;
    image->colorCapacity = 1 << h.depth;
    return true;
}

void IMGreadSun(ImageBuffer *image, FILE *stream)
{
    _SunHeader h;
    OSfseek(stream, 0, 0);
    if (!_SUNreadHeader(stream, &h)) {
        ERRreport(nullptr, 2201, "Sun Raster");
        return;
    }
    int64_t fileSize = IMGstreamSize(stream);
    int64_t w = image->width, height = image->height;
    // File rows are padded to 16 bits: 17 pixels of 1 bit take 4 bytes, 9 pixels of 8 bits take
    // 10.
    int64_t sourceRow = (w * image->depth + 15) / 16 * 2;
    // A length of 0 in the header means it is worked out from the rows.
    int64_t length = h.length ? (int64_t)h.length : height * sourceRow;
    image->colorsUsed = (int32_t)(h.mapLength / 3);
    if (h.type > 2) {
        ERRreport(nullptr, 2207, "data format", "Sun");
        return;
    }
    if (h.mapLength > 0) {
        int64_t plane = h.mapLength / 3;
        // A map that would run past the end of the file is not read. A negative fileSize turns
        // this check off.
        if (fileSize >= 0 && 32 + (int64_t)h.mapLength > fileSize) plane = 0;
        if (h.mapType == 2) ERRreport(nullptr, 2207, "Raw Color Table", "Sun");
        if (plane > 0) {
            uint8_t *planes = (uint8_t *)OSmalloc((size_t)(3 * plane));
            if (!planes) {
                OSfree(planes);
                return;
            }
            size_t got = IMGreadBytes(stream, planes, (size_t)(3 * plane));
            // Only a complete map of type 1 is stored. It holds three planes one after the other:
            // with 256 colours, entry 5 comes from bytes 5, 261 and 517.
            if (h.mapType == 1 && got == (size_t)(3 * plane) && image->colorMap) {
                for (int64_t i = 0; i < plane && i < image->colorCapacity; i++)
                    image->colorMap[i] = ColorEntry{planes[i], planes[plane + i], planes[2 * plane + i], 1};
            }
            OSfree(planes);
        }
        // Goes to the data by the header's length, whether or not the map was read or divides by
        // 3.
        OSfseek(stream, 32 + (int64_t)h.mapLength, 0);
    } else if (image->depth == 8 && image->colorMap) {
        // An 8-bit file without a map holds grey levels.
        for (int i = 0; i < 256; i++) image->colorMap[i] = ColorEntry{(uint8_t)i, (uint8_t)i, (uint8_t)i, 1};
        image->colorsUsed = 256;
    }
    if (image->colorsUsed > image->colorCapacity) image->colorsUsed = image->colorCapacity;

    // Only the bytes the file really holds are read.
    int64_t here = OSfseek(stream, 0, 1);
    if (fileSize >= 0 && here >= 0 && length > fileSize - here) length = fileSize - here;
    int64_t outSize = height * sourceRow;
    // The length turns negative when the seek went past the end of the file.
    if (length < 0) length = 0;
    uint8_t *data = (uint8_t *)OSmalloc((size_t)length + 1);
    if (!data) {
        OSfree(data);
        return;
    }
    int64_t got = (int64_t)IMGreadBytes(stream, data, (size_t)length);
    uint8_t *source = data;
    int64_t sourceBytes = got;
    // 0x80 starts a run: 0x80 0x04 0xFF gives five 0xFF bytes, while 0x80 0x00 stands for a single
    // 0x80. Other bytes are literal. Output stops at outSize, and a run cut off by the end of the
    // data is dropped.
    if (h.type == 2) {
        uint8_t *out = (uint8_t *)OSmalloc((size_t)outSize + 1);
        if (!out) {
            OSfree(out);
            OSfree(data);
            return;
        }
        int64_t i = 0, o = 0;
        while (i < got && o < outSize) {
            uint8_t c = data[i++];
            if (c != 0x80) {
                out[o++] = c;
            } else if (i >= got) {
                break;
            } else if (data[i] == 0) {
                out[o++] = 0x80;
                i++;
            } else {
                if (i + 1 >= got) break;
                int n = data[i] + 1;
                uint8_t v = data[i + 1];
                i += 2;
                while (n-- > 0 && o < outSize) out[o++] = v;
            }
        }
        OSfree(data);
        // data now owns the expanded buffer, so the one OSfree() at the end covers both kinds of
        // file.
        source = data = out;
        sourceBytes = o;
    }
    int64_t rowBytes = image->depth == 1 ? (w + 7) / 8 : w;
    ImgRowTarget t = IMGrowTarget(image, rowBytes);
    for (int64_t y = 0; y < t.rows; y++) {
        int64_t at = y * sourceRow;
        if (at >= sourceBytes) break;
        // The last row may be cut short; only the bytes present are copied and inverted.
        int64_t n = sourceBytes - at < rowBytes ? sourceBytes - at : rowBytes;
        uint8_t *row = IMGtargetRow(&t, y);
        OSmemcpy(row, source + at, (size_t)n);
        // The file's 1 is black; in the image a set bit shows white.
        if (image->depth == 1)
            for (int64_t i = 0; i < n; i++) row[i] = (uint8_t)~row[i];
    }
    OSfree(data);
}
