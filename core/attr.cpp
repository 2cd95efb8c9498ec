// Attribute text readers: one walk over name=value pairs serves all three.
#include "core/attr.h"

#include <cstring>

#include "core/char.h"
#include "core/err.h"

// Finds name=value pairs in a text without changing it. _ATTRnextPair does the parsing and
// describes each pair by pointers into the text and lengths, with no terminating zeros, and the
// public readers call it until they have their pair or the text ends. Only _ATTRcopy writes
// characters out, cut to the caller's buffer.
struct _AttrPair {
    const char *name;
    int32_t nameLength;
    const char *value;
    int32_t valueLength;
};

// White space of the C locale, whatever the locale's class tables say.
static bool _ATTRisSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Reads the pair at *at and moves past it; false when only white space is
// left. A pair without "=" is reported once per walk (*reported).
static bool _ATTRnextPair(const char *text, const char **at, _AttrPair *pair, bool *reported)
{
    const char *p = *at;
    while (_ATTRisSpace(*p)) p++;
    if (!*p) {
        *at = p;
        return false;
    }
    pair->name = p;
    while (*p && !_ATTRisSpace(*p) && *p != '=') p++;
    pair->nameLength = (int32_t)(p - pair->name);
    bool equals = false;
    // Blanks and equals signs are skipped in any mix, so a = "b" reads like a="b". Without an
    // equals sign the next word still becomes the value.
    while (_ATTRisSpace(*p) || *p == '=') {
        if (*p == '=') equals = true;
        p++;
    }
    if (!equals && !*reported) {
        *reported = true;
        ERRreport(nullptr, ATTR_ERR_NO_EQUALS, text, p > text ? p - 1 : p);
    }
    if (*p == '"' || *p == '\'') {
        // Only the same quote ends the value, so the other kind may stand inside it. An unclosed
        // value runs to the end of the text, where the position must stay on the zero.
        char quote = *p++;
        pair->value = p;
        while (*p && *p != quote) p++;
        pair->valueLength = (int32_t)(p - pair->value);
        if (*p) p++;
    } else {
        // An unquoted value ends only at white space: a=b=c gives the value b=c.
        pair->value = p;
        while (*p && !_ATTRisSpace(*p)) p++;
        pair->valueLength = (int32_t)(p - pair->value);
    }
    *at = p;
    return true;
}

// Needs a size of at least 1, which both callers check; size 4 keeps abc of abcdef.
static void _ATTRcopy(char *dst, int32_t size, const char *src, int32_t length, const unsigned char *map)
{
    if (length > size - 1) length = size - 1;
    for (int32_t i = 0; i < length; i++) dst[i] = map ? (char)map[(unsigned char)src[i]] : src[i];
    dst[length] = '\0';
}

char *ATTRgetValue(const char *text, const char *name, char *buffer, int32_t size, const unsigned char *caseMap)
{
    if (!text || !name || !buffer || size <= 0) return nullptr;
    buffer[0] = '\0';
    const unsigned char *map = caseMap ? caseMap : CHARidentity;
    int32_t want = (int32_t)strlen(name);
    const char *at = text;
    bool reported = false;
    _AttrPair pair;
    while (_ATTRnextPair(text, &at, &pair, &reported)) {
        // Comparing lengths first keeps a name from matching a longer one that begins with it.
        if (pair.nameLength != want) continue;
        int32_t i = 0;
        while (i < want && map[(unsigned char)pair.name[i]] == map[(unsigned char)name[i]]) i++;
        if (i < want) continue;
        _ATTRcopy(buffer, size, pair.value, pair.valueLength, nullptr);
        return buffer;
    }
    return nullptr;
}

char *ATTRgetPair(const char *text, int32_t n, char *name, char *value, int32_t size, const unsigned char *caseMap)
{
    if (!name || !value || size <= 0) return nullptr;
    name[0] = value[0] = '\0';
    if (!text || n < 1) return nullptr;
    const unsigned char *map = caseMap ? caseMap : CHARidentity;
    const char *at = text;
    bool reported = false;
    _AttrPair pair;
    // Pairs have no index, so those before the n-th are parsed and passed over.
    for (int32_t i = 1; _ATTRnextPair(text, &at, &pair, &reported); i++) {
        if (i < n) continue;
        _ATTRcopy(name, size, pair.name, pair.nameLength, map);
        _ATTRcopy(value, size, pair.value, pair.valueLength, nullptr);
        return name;
    }
    return nullptr;
}

int32_t ATTRcount(const char *text)
{
    if (!text) return 0;
    const char *at = text;
    bool reported = false;
    _AttrPair pair;
    int32_t n = 0;
    while (_ATTRnextPair(text, &at, &pair, &reported)) n++;
    return n;
}
