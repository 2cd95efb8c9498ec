// Damaged .X and .I files of a locale: any bytes read as a map or a class file
// end in a table and a record name that fit, never a crash or an over-read.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/char.h"
#include "core/err.h"
#include "core/os.h"
#include "tests/support/filefuzz.h"
#include "tests/support/testenv.h"

static void _quiet(intptr_t, const char *, const char *, int) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ERRsetCallback(nullptr, _quiet, 0);
    ERRsetLog(nullptr, nullptr);
    if (size > 8192) size = 8192;
    static const std::string path = FUZZfile("char_fuzz.x");
    FILE *f = OSfopen(path.c_str(), "wb");
    if (f == nullptr) return 0;
    if (size) fwrite(data, 1, size, f);
    fclose(f);
    CharMap record;
    memset(&record, 0x55, sizeof record);
    unsigned char map[256];
    if (!CHARloadMap(map, path.c_str(), &record)) return 0;
    if (memchr(record.name, '\0', sizeof record.name) == nullptr) __builtin_trap();
    unsigned char table[256];
    memset(table, 0xFF, sizeof table);
    memset(&record, 0x55, sizeof record);
    if (!CHARloadClass(table, CHAR_DIGIT, path.c_str(), &record)) __builtin_trap();
    if (memchr(record.name, '\0', sizeof record.name) == nullptr) __builtin_trap();
    for (int i = 0; i < 256; i++)
        if ((table[i] | CHAR_DIGIT) != 0xFF) __builtin_trap(); // only the one bit changes
    OSremove(path.c_str());
    return 0;
}
