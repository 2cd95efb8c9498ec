// Fuzz target for INI files: the option-table reader with its SYSCONFIG
// collections, and the profile reader and writer underneath. Every input is
// written as the user INI file and as the two site files it may name, so the
// seeds (real INI fixtures) reach the shared-collection path as they stand.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/err.h"
#include "core/ini.h"
#include "core/os.h"
#include "tests/support/filefuzz.h"
#include "tests/support/testenv.h"

static void _iniFuzzQuiet(intptr_t, const char *, const char *, int) {}

// The scratch Windows directory of this process, made once.
static const std::string &_iniFuzzDir(void)
{
    static std::string dir;
    if (dir.empty()) {
        ERRsetLog(nullptr, nullptr);
        ERRsetCallback(nullptr, _iniFuzzQuiet, 0);
        dir = FUZZdir("ini-fuzz");
        OSsetWindowsDir(dir.c_str());
    }
    return dir;
}

// A profile read must give the length of the text the caller receives.
static void _iniFuzzRead(const char *path, const char *section, const char *key, int size)
{
    char buf[INI_VALUE_MAX + 1];
    memset(buf, 0x5A, sizeof buf);
    int n = OSreadProfile(path, section, key, "dflt", buf, size);
    if (n < 0 || n >= size || (size_t)n != strlen(buf)) abort();
    for (size_t i = (size_t)size; i < sizeof buf; i++)
        if ((unsigned char)buf[i] != 0x5A) abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string &dir = _iniFuzzDir();
    std::string text((const char *)data, size);
    std::string user = TESTjoin(dir, "sorvanix.ini");
    if (!FUZZwrite(user, text) || !FUZZwrite(TESTjoin(dir, "shared1.ini"), text) ||
        !FUZZwrite(TESTjoin(dir, "shared2.ini"), text))
        return 0;

    static const char *const sections[] = {"svnix", "other", "lower", "Windows"};
    const char *section = sections[size % 4];
    int32_t port = 0;
    char letter = 0;
    char *dataDir = nullptr, *collection = nullptr, *db = nullptr;
    IniOption table[] = {
        {"PORT", INI_INTEGER, &port, 7},
        {"LETTER", INI_CHAR, &letter, 'n'},
        {"DATA_DIR", INI_STRING, &dataDir, 0},
        {"COLLECTION", INI_LIST, &collection, 0},
        {"BOOK_DBASE", INI_LIST, &db, 0},
        {nullptr, 0, nullptr, 0},
    };
    INIreadOptions(table, "sorvanix.ini", section, 0);
    for (char *s : {dataDir, collection, db}) {
        if (s && strlen(s) > 3 * (size + 1) * 2 + 16) abort(); // only input and ";" can be in it
        OSfree(s);
    }
    char *joined = nullptr;
    INIappendCollections(&joined, section, user.c_str());
    OSfree(joined);

    int room = size > 0 ? 1 + data[0] % 64 : 1;
    for (const char *key : {"COLLECTION", "SYSCONFIG", "DATA_DIR", ""}) _iniFuzzRead(user.c_str(), section, key, room);

#ifndef _WIN32
    // A plain value written into the damaged file reads back as written.
    std::string value = "v";
    for (size_t i = 0; i < size && value.size() < 20; i++)
        if (isalnum(data[i])) value += (char)data[i];
    if (OSwriteProfile(user.c_str(), section, "FUZZKEY", value.c_str())) {
        char back[64];
        OSreadProfile(user.c_str(), section, "FUZZKEY", "", back, sizeof back);
        if (value != back) abort();
    }
#endif
    return 0;
}
