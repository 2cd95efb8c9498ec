// PNG writer for test pictures (RFC 2083, zlib RFC 1950 with stored blocks).
#include "tests/support/png.h"

#include <cstdio>
#include <vector>

// Encodes a pixel array as a PNG file built wholly in memory and written out with one call.
// TESTwritePng lays out the scan lines, wraps them in an uncompressed zlib stream and passes
// header, picture data and end mark to _pngChunk in the order PNG requires. _pngChunk frames each
// part with its length and CRC, using _pngPut32 for big-endian numbers.
static uint32_t _pngCrc(const uint8_t *data, size_t n, uint32_t crc = 0xFFFFFFFFu)
{
    static uint32_t table[256];
    // Entry 1 marks the table as built: it is nonzero afterwards, whereas entry 0 stays 0 even
    // then.
    if (!table[1]) {
        for (uint32_t i = 0; i < 256; i++) {
            uint32_t c = i;
            for (int k = 0; k < 8; k++) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[i] = c;
        }
    }
    for (size_t i = 0; i < n; i++) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}

static void _pngPut32(std::vector<uint8_t> &out, uint32_t v)
{
    out.push_back((uint8_t)(v >> 24));
    out.push_back((uint8_t)(v >> 16));
    out.push_back((uint8_t)(v >> 8));
    out.push_back((uint8_t)v);
}

static void _pngChunk(std::vector<uint8_t> &out, const char *type, const std::vector<uint8_t> &data)
{
    _pngPut32(out, (uint32_t)data.size());
    std::vector<uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    // The CRC covers the type and the data but not the length. _pngCrc leaves out the final
    // inversion, so it is done here.
    _pngPut32(out, _pngCrc(body.data(), body.size()) ^ 0xFFFFFFFFu);
}

bool TESTwritePng(const std::string &path, int width, int height, const uint32_t *pixels)
{
    if (width <= 0 || height <= 0 || !pixels) return false;
    // Raw scan lines: filter byte 0, then R, G, B.
    std::vector<uint8_t> raw;
    raw.reserve((size_t)height * (width * 3 + 1));
    for (int y = 0; y < height; y++) {
        raw.push_back(0);
        for (int x = 0; x < width; x++) {
            uint32_t p = pixels[(size_t)y * width + x];
            raw.push_back((uint8_t)(p >> 16));
            raw.push_back((uint8_t)(p >> 8));
            raw.push_back((uint8_t)p);
        }
    }
    // zlib stream of stored blocks of at most 65,535 bytes.
    std::vector<uint8_t> z = {0x78, 0x01};
    size_t pos = 0;
    do {
        size_t n = raw.size() - pos < 65535 ? raw.size() - pos : 65535;
        // 1 marks the last block: 100,000 raw bytes give a block of 65,535 with 0 and one of
        // 34,465 with 1.
        z.push_back(pos + n == raw.size() ? 1 : 0);
        z.push_back((uint8_t)n);
        z.push_back((uint8_t)(n >> 8));
        // The inverted length lets a reader check the length. Both go low byte first, unlike PNG's
        // own numbers.
        z.push_back((uint8_t)~n);
        z.push_back((uint8_t)(~n >> 8));
        z.insert(z.end(), raw.begin() + (long)pos, raw.begin() + (long)(pos + n));
        pos += n;
    } while (pos < raw.size());
    uint32_t a = 1, b = 0;
    for (uint8_t c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    _pngPut32(z, (b << 16) | a);

    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> ihdr;
    _pngPut32(ihdr, (uint32_t)width);
    _pngPut32(ihdr, (uint32_t)height);
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0}); // 8 bits, RGB, deflate, no filter, no interlace
    _pngChunk(out, "IHDR", ihdr);
    _pngChunk(out, "IDAT", z);
    _pngChunk(out, "IEND", {});
    FILE *f = fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = fwrite(out.data(), 1, out.size(), f) == out.size();
    return fclose(f) == 0 && ok;
}
