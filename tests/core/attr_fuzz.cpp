// Attribute texts from outside (start tags of compiled books, lines of
// configuration files): any text gives a count, pairs and values that fit
// their buffers, with every pair up to the count found and none after it.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/attr.h"
#include "core/char.h"
#include "core/err.h"

static void _quiet(intptr_t, const char *, const char *, int) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ERRsetCallback(nullptr, _quiet, 0);
    ERRsetLog(nullptr, nullptr);
    if (size < 1) return 0;
    if (size > 2048) size = 2048;
    // The first byte chooses the buffer size, so cutting runs too.
    int32_t room = 1 + data[0] % 40;
    std::string text((const char *)data + 1, size - 1);
    const unsigned char *map = (data[0] & 0x80) ? CHARupper : nullptr;
    int32_t count = ATTRcount(text.c_str());
    if (count < 0) __builtin_trap();
    std::vector<char> name((size_t)room), value((size_t)room), got((size_t)room);
    int32_t limit = count < 64 ? count : 64;
    for (int32_t n = 1; n <= limit + 1; n++) {
        char *r = ATTRgetPair(text.c_str(), n, name.data(), value.data(), room, map);
        if ((r != nullptr) != (n <= count)) __builtin_trap();
        if (strlen(name.data()) >= (size_t)room || strlen(value.data()) >= (size_t)room) __builtin_trap();
        if (r == nullptr) break;
        char *v = ATTRgetValue(text.c_str(), name.data(), got.data(), room, map);
        if (v != nullptr && strlen(got.data()) >= (size_t)room) __builtin_trap();
    }
    ATTRgetValue(text.c_str(), "", got.data(), room, map);
    ATTRgetPair(text.c_str(), 0, name.data(), value.data(), room, map);
    return 0;
}
