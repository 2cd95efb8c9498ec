// "qor-link": the link's target book, window letter and view flags.
#include "api/sxllink.h"

#include <cstring>
#include <string>

#include "core/char.h"
#include "core/os.h"

namespace {

// Both slash forms count as the same separator, so a list written with "/" matches a link text
// written with "\".
bool _SXLisSeparator(char ch) { return ch == '\\' || ch == '/'; }

// True when the path ends with the components of tail (any case): "coll"
// matches "D:\books\coll" but not "D:\books\othercoll".
bool _SXLendsWithComponents(const std::string &path, const std::string &tail)
{
    // Trailing separators are left out of both lengths, so "coll\" and "coll" compare alike. A
    // tail of separators alone ends with length 0 and matches nothing.
    size_t t = tail.size();
    while (t && _SXLisSeparator(tail[t - 1])) t--;
    size_t p = path.size();
    while (p && _SXLisSeparator(path[p - 1])) p--;
    if (!t || t > p) return false;
    for (size_t i = 0; i < t; i++) {
        char a = path[p - t + i], b = tail[i];
        if (_SXLisSeparator(a) && _SXLisSeparator(b)) continue;
        if (CHARlower[(unsigned char)a] != CHARlower[(unsigned char)b]) return false;
    }
    // The match must begin at a component boundary. For "D:\books\othercoll" and "coll" the four
    // characters agree, but the one before them is "r", so the result is false.
    return p == t || _SXLisSeparator(path[p - t - 1]) || _SXLisSeparator(tail[0]);
}

} // namespace

bool _SXLresolveDatabase(const char *list, const char *text, char *out, int size)
{
    if (!out || size < 1) return false;
    out[0] = '\0';
    if (!text || !*text) return false;
    if (OSfileType(text) == 2) {
        // An equal length is refused too, because the terminator needs the last byte.
        if ((int)strlen(text) >= size) return false;
        strcpy(out, text);
        return true;
    }
    std::string all = list ? list : "";
    size_t start = 0;
    // The "<=" lets an empty last entry through, as in an empty list. It is harmless, since an
    // empty entry is shorter than any tail that is left.
    while (start <= all.size()) {
        size_t end = all.find_first_of(";=", start);
        if (end == std::string::npos) end = all.size();
        std::string entry = all.substr(start, end - start);
        if (_SXLendsWithComponents(entry, text)) {
            if ((int)entry.size() >= size) return false;
            strcpy(out, entry.c_str());
            return true;
        }
        start = end + 1;
    }
    return false;
}

char _SXLlinkWindowLetter(const char *value)
{
    char ch = value ? (char)CHARlower[(unsigned char)value[0]] : 0;
    // ch is tested first because strchr also finds the terminator, so a zero would otherwise be
    // returned as the letter.
    return ch && strchr("cnags", ch) ? ch : 'a';
}

int32_t _SXLlinkViewFlags(char letter, bool otherBook, bool showToc, bool hscroll)
{
    // The letter g sets 0x10 in place of 0x01. For example, n into another book without the two
    // options gives 0x40 + 0x08 + 0x01 = 0x49.
    return 0x40 | (otherBook ? 0x08 : 0) | (letter == 'g' ? 0x10 : 0x01) | (showToc ? 0x20 : 0) |
           (hscroll ? 0x100 : 0);
}

bool _SXLlinkYes(const char *value)
{
    char ch = value ? (char)CHARlower[(unsigned char)value[0]] : 0;
    return ch == 'y' || ch == 't';
}
