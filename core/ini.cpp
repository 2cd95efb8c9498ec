// INI option tables over the profile reader of the OS layer.
#include "core/ini.h"

#include <cstring>
#include <string>

#include "core/os.h"
#include "core/str.h"

// Fills tables of typed options from one section of an INI file. INIreadOptions locates the file,
// stores the defaults in a first pass and reads the keys in a second, taking each value through
// one heap buffer and converting it by the entry's type. For the key COLLECTION it passes the
// destination on to INIappendCollections, which follows the SYSCONFIG list to further INI files
// and joins their values onto the same text.
enum { _INI_BUFFER = INI_VALUE_MAX + 1 };

// A profile integer: an optional sign and the leading decimal digits; a value
// without digits is 0, as with the platform's profile functions.
static int32_t _INIparseInt(const char *s)
{
    bool negative = false;
    if (*s == '-' || *s == '+') negative = *s++ == '-';
    int64_t v = 0;
    while (*s >= '0' && *s <= '9') {
        v = v * 10 + (*s++ - '0');
        // Clamping after each digit keeps the next v * 10 + 9 far inside 64 bits, however long the
        // number is. "-99999999999" ends as -2147483647.
        if (v > INT32_MAX) v = INT32_MAX;
    }
    return (int32_t)(negative ? -v : v);
}

// A file name without a directory is looked for in the Windows directory, as
// the profile functions of the platform do; done here so both builds agree.
static std::string _INIprofilePath(const char *name)
{
    if (strpbrk(name, "\\/:")) return name;
    const char *win = OSwindowsDir();
    if (!win || !*win) return name;
    return std::string(win) + "\\" + name;
}

int32_t INIappendCollections(char **dest, const char *section, const char *iniPath)
{
    if (!dest) return 2;
    if (!section || !iniPath) return 0;
    char *buf = (char *)OSmalloc(_INI_BUFFER);
    if (buf == nullptr) {
        OSfree(buf); // balances the failed allocation (core/os.h)
        return 4;
    }
    int32_t rc = 0;
    OSreadProfile(iniPath, section, "SYSCONFIG", "", buf, _INI_BUFFER);
    // The list needs its own copy because buf is reused below for each file's COLLECTION value.
    std::string list = buf;
    size_t from = 0;
    while (rc == 0 && from <= list.size() && !list.empty()) {
        size_t semi = list.find(';', from);
        std::string name = list.substr(from, semi == std::string::npos ? std::string::npos : semi - from);
        // Stepping past the end is what stops the loop. "a.ini;;b.ini" (12 characters) gives from
        // = 6, then 7 with an empty name that is skipped, then 13.
        from = semi == std::string::npos ? list.size() + 1 : semi + 1;
        if (name.empty()) continue;
        std::string path = _INIprofilePath(name.c_str());
        if (OSreadProfile(path.c_str(), "Windows", "COLLECTION", "", buf, _INI_BUFFER) <= 0) continue;
        if (!*dest) {
            *dest = STRdup(buf);
            if (!*dest) rc = 4;
            continue;
        }
        size_t have = strlen(*dest), add = strlen(buf);
        // Room for the old text, the separator, the new text and the NUL: "A" and "BC" need 1 + 1
        // + 2 + 1 = 5. If this fails, *dest still points to the old, intact text.
        char *grown = (char *)OSrealloc(*dest, have + 1 + add + 1);
        if (!grown) {
            rc = 4;
            continue;
        }
        grown[have] = ';';
        memcpy(grown + have + 1, buf, add + 1);
        *dest = grown;
    }
    OSrelease(buf);
    return rc;
}

void INIreadOptions(IniOption *table, const char *iniName, const char *section, intptr_t tag)
{
    (void)tag;
    if (!table || !section) return;
    const char *path = OSiniFile(iniName);
    if (!path) return;
    char *buf = (char *)OSmalloc(_INI_BUFFER);
    if (buf == nullptr) {
        OSfree(buf); // balances the failed allocation (core/os.h)
        return;
    }
    // Strings must start as NULL here, because the second pass releases whatever *dest holds
    // before storing a new copy.
    for (IniOption *o = table; o->key; o++) {
        switch (o->type) {
        case INI_INTEGER: *(int32_t *)o->dest = o->dflt; break;
        case INI_CHAR: *(char *)o->dest = (char)o->dflt; break;
        case INI_STRING:
        case INI_LIST: *(char **)o->dest = nullptr; break;
        default: break;
        }
    }
    for (IniOption *o = table; o->key; o++) {
        // The default as a one-character text: 'Y' becomes "Y", and 0 becomes an empty text, so
        // that a missing string key reads as length 0 and leaves NULL.
        char dflt[2] = {(char)o->dflt, '\0'};
        switch (o->type) {
        case INI_INTEGER:
            // An empty fallback makes a missing key return 0, which keeps the default of the first
            // pass. A value without digits, such as "abc", does replace it, with 0.
            if (OSreadProfile(path, section, o->key, "", buf, _INI_BUFFER) > 0)
                *(int32_t *)o->dest = _INIparseInt(buf);
            break;
        case INI_CHAR:
            OSreadProfile(path, section, o->key, dflt, buf, _INI_BUFFER);
            *(char *)o->dest = buf[0];
            break;
        case INI_STRING:
        case INI_LIST: {
            char **dest = (char **)o->dest;
            if (OSreadProfile(path, section, o->key, dflt, buf, _INI_BUFFER) > 0) {
                char *copy = STRdup(buf);
                if (copy) {
                    OSrelease(*dest);
                    *dest = copy;
                }
            }
            // This comes after the section's own value, so that value stands first in the joined
            // text and the shared ones follow it.
            if (strcmp(o->key, "COLLECTION") == 0) INIappendCollections(dest, section, path);
            break;
        }
        default: break;
        }
    }
    OSrelease(buf);
}
