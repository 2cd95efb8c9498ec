// Damaged Huffman text: any bytes decode to a bounded result or a numbered
// error, never read past their length, and a decoded text encodes back to
// bytes that decode to the same text.
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/err.h"
#include "core/huff.h"

static void _quiet(intptr_t, const char *, const char *, int) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ERRsetCallback(nullptr, _quiet, 0);
    ERRsetLog(nullptr, nullptr);
    if (size > 4096) size = 4096;
    // The first byte chooses the output size, so the too-small paths run too.
    int32_t outSize = size ? 1 + data[0] * 4 : 1;
    std::vector<char> out((size_t)outSize);
    int32_t n = HUFFdecode(size ? data : (const uint8_t *)"", (int32_t)size, out.data(), outSize);
    if (n <= 0) return 0;
    if (out[(size_t)n - 1] != '\0' || strlen(out.data()) != (size_t)n - 1) __builtin_trap();
    std::vector<unsigned char> enc((size_t)n * 3 + 8);
    int32_t e = HUFFencode(out.data(), enc.data(), (int32_t)enc.size());
    if (e <= 0) __builtin_trap();
    std::vector<unsigned char> exact(enc.begin(), enc.begin() + e);
    std::vector<char> back((size_t)n);
    if (HUFFdecode(exact.data(), e, back.data(), n) != n || memcmp(back.data(), out.data(), (size_t)n) != 0)
        __builtin_trap();
    return 0;
}
