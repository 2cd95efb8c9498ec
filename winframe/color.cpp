// Colour table: parses colour texts with fixed formats, looks names up in the
// [colors] sections of WIN.INI and the program's INI file, caches every node.
#include "winframe/color.h"

#include <cstdio>
#include <cstring>

#include "core/assert.h"
#include "core/char.h"
#include "core/err.h"
#include "core/hash.h"
#include "core/os.h"
#include "core/path.h"
#include "winframe/pcatalog.h"

#include <new>

namespace {

// The built-in texts of strings 2101-2111, for tables made without a context.
const char *const _colorBuiltin[PCOLOR_LAST_STRING - PCOLOR_FIRST_STRING + 1] = {
    "white", "black", "threshold", "colors", "#%3x%3x%3x", "#%2x%2x%2x", "#%1x%1x%1x", "%u %u %u",
    "#%2.2x%2.2x%2.2x", "Pcolors color node", "Not Specified"};
const Pcolorref _colorWhite = 0x00FFFFFF, _colorBlack = 0x00000000, _colorThreshold = 0x00024000;

int _colorHexDigit(int c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool _colorIsBlank(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The conversions "#%Nx%Nx%Nx" as scanf reads them, without its run time (the
// two builds' run times must agree): "#", then three times blanks skipped and
// 1 to `width` hexadecimal digits. The number of values read (0 to 3); trailing
// text is not looked at.
int _colorReadHex(const char *s, int width, unsigned v[3])
{
    if (*s != '#') return 0;
    s++;
    int n = 0;
    for (; n < 3; n++) {
        while (_colorIsBlank((unsigned char)*s)) s++;
        unsigned value = 0;
        int digits = 0;
        int d;
        while (digits < width && (d = _colorHexDigit((unsigned char)*s)) >= 0) {
            value = value * 16 + (unsigned)d;
            digits++;
            s++;
        }
        if (!digits) break;
        v[n] = value;
    }
    return n;
}

// "%u %u %u": three decimal numbers separated by blanks; true when all three
// were read and are below 256.
bool _colorReadTriple(const char *s, unsigned v[3])
{
    for (int n = 0; n < 3; n++) {
        while (_colorIsBlank((unsigned char)*s)) s++;
        bool negative = false;
        if (*s == '+' || *s == '-') negative = *s++ == '-';
        if (*s < '0' || *s > '9') return false;
        unsigned value = 0;
        while (*s >= '0' && *s <= '9') {
            if (value < 1000) value = value * 10 + (unsigned)(*s - '0');
            s++;
        }
        if (negative && value) return false; // scanf wraps it far above 255
        if (value > 255) return false;
        v[n] = value;
    }
    return true;
}

// A lower-cased text and a name of the catalog, compared without case.
bool _colorSameName(const char *lower, const char *name)
{
    if (!name) return false;
    for (; *lower && *name; lower++, name++)
        if (*lower != (char)CHARlower[(unsigned char)*name]) return false;
    return !*lower && !*name;
}

Pcolorref _colorNoSystem(int index)
{
    return index == PCOLOR_SYS_WINDOW ? _colorWhite : _colorBlack;
}

} // namespace

int PcolorLuminance(Pcolorref c)
{
    return (int)(0.35 * PcolorRed(c)) + (int)(0.59 * PcolorGreen(c)) + (int)(0.063 * PcolorBlue(c));
}

bool PcolorContrasts(Pcolorref a, Pcolorref b)
{
    int d = PcolorLuminance(a) - PcolorLuminance(b);
    return d >= 25 || d <= -25;
}

Pcolors::Pcolors(int depth, PsysColorFn sysColor, PstringSource *strings)
    : _cache(HASHnewLong(29)), _err(ERRnew("Pcolors")), _depth(depth),
      _sysColor(sysColor ? sysColor : _colorNoSystem), _black(_colorBlack), _white(_colorWhite),
      _threshold(_colorThreshold), _sysText{}, _sysBackground{}, _texts(_colorBuiltin)
{
    if (strings) {
        int status = 0;
        _catalog = new (std::nothrow) Pcatalog(&status, strings, PCOLOR_FIRST_STRING, PCOLOR_LAST_STRING);
        if (!_catalog || status) {
            delete _catalog;
            _catalog = nullptr;
        }
        _texts = _catalog ? _catalog->texts : nullptr;
    }
    strcpy(_sysText.name, "system text");
    strcpy(_sysBackground.name, "system background");
    // Looked up before the 1-bit rule applies: the table's own black, white
    // and threshold are the parsed values.
    int kept = _depth;
    _depth = 0;
    if (_texts) {
        if (PcolorNode *n = lookup(_text(PCOLOR_STR_BLACK))) _black = n->value;
        if (PcolorNode *n = lookup(_text(PCOLOR_STR_WHITE))) _white = n->value;
        if (PcolorNode *n = lookup(_text(PCOLOR_STR_THRESHOLD))) _threshold = n->value;
    }
    _depth = kept;
}

const char *Pcolors::_text(int id) const
{
    OS_ASSERT(id >= PCOLOR_FIRST_STRING && id <= PCOLOR_LAST_STRING);
    return _texts ? _texts[id - PCOLOR_FIRST_STRING] : nullptr;
}

Pcolors::~Pcolors()
{
    intptr_t node;
    if (HASHfirstLong(_cache))
        while (HASHnextLong(_cache, nullptr, &node)) OSfree((void *)node);
    HASHdestroyLong(_cache);
    ERRdestroy(_err);
    delete _catalog;
}

bool Pcolors::parse(const char *text, Pcolorref *value)
{
    if (!text || !value || !_texts) return false;
    unsigned v[3];
    if (_colorReadHex(text, 3, v) == 3) { // 12-bit components
        *value = PcolorRGB((v[0] >> 4) & 0xFF, (v[1] >> 4) & 0xFF, (v[2] >> 4) & 0xFF);
        return true;
    }
    if (_colorReadHex(text, 2, v) == 3) {
        *value = PcolorRGB(v[0], v[1], v[2]);
        return true;
    }
    if (_colorReadHex(text, 1, v) == 3) { // single digits taken as they are
        *value = PcolorRGB(v[0], v[1], v[2]);
        return true;
    }
    const char *section = _text(PCOLOR_STR_SECTION), *missing = _text(PCOLOR_STR_MISSING);
    char found[256];
    OSreadProfile(nullptr, section, text, missing, found, sizeof found);
    if (!strcmp(found, missing)) {
        // Without a program INI file the names below still count.
        char iniName[128];
        const char *ini = PATHformat(iniName, PATH_INI_NAME) ? OSiniFile(iniName) : nullptr;
        if (ini && *ini) OSreadProfile(ini, section, text, missing, found, sizeof found);
    }
    if (_colorReadTriple(found, v)) {
        *value = PcolorRGB(v[0], v[1], v[2]);
        return true;
    }
    // The names are compared on a lower-cased copy: the caller's text may be
    // an interned key or a literal.
    char lower[PCOLOR_NAME_MAX + 1];
    size_t i = 0;
    for (; text[i] && i < PCOLOR_NAME_MAX; i++) lower[i] = (char)CHARlower[(unsigned char)text[i]];
    if (text[i]) return false; // longer than any name
    lower[i] = 0;
    if (_colorSameName(lower, _text(PCOLOR_STR_WHITE))) *value = _colorWhite;
    else if (_colorSameName(lower, _text(PCOLOR_STR_BLACK))) *value = _colorBlack;
    else if (_colorSameName(lower, _text(PCOLOR_STR_THRESHOLD))) *value = _colorThreshold;
    else return false;
    return true;
}

PcolorNode *Pcolors::lookup(const char *text)
{
    if (!text || !_cache) return nullptr;
    size_t length = strlen(text) + 1;
    if (PcolorNode *hit = (PcolorNode *)HASHgetBytes(_cache, length, text)) return hit;
    PcolorNode *node = (PcolorNode *)OScalloc(sizeof(PcolorNode));
    if (!node) {
        ERRreport(_err, ERR_NO_MEMORY, _texts ? _text(PCOLOR_STR_NODE) : _colorBuiltin[PCOLOR_STR_NODE - PCOLOR_FIRST_STRING]);
        return nullptr;
    }
    if (length - 1 > PCOLOR_NAME_MAX) ERRreport(_err, PCOLOR_ERR_LONG, text);
    memcpy(node->name, text, length - 1 > (size_t)PCOLOR_NAME_MAX ? (size_t)PCOLOR_NAME_MAX : length - 1);
    Pcolorref value;
    if (!parse(text, &value)) {
        ERRreport(_err, PCOLOR_ERR_UNKNOWN, text);
        value = _black;
    }
    if (_depth == 1) value = value <= _threshold ? _black : _white;
    node->value = value;
    // Cached under the whole text, so that the next lookup of a long text hits.
    if (HASHputBytes(_cache, length, text, (intptr_t)node) < 0) {
        OSfree(node);
        ERRreport(_err, ERR_NO_MEMORY, _texts ? _text(PCOLOR_STR_NODE) : _colorBuiltin[PCOLOR_STR_NODE - PCOLOR_FIRST_STRING]);
        return nullptr;
    }
    return node;
}

PcolorNode *Pcolors::lookupRGB(unsigned red, unsigned green, unsigned blue)
{
    // The format is the built-in one: a translated one could not be checked against its arguments.
    char text[16];
    snprintf(text, sizeof text, "#%2.2x%2.2x%2.2x", red > 255 ? 255 : red, green > 255 ? 255 : green,
             blue > 255 ? 255 : blue);
    return lookup(text);
}

PcolorNode *Pcolors::black() { return _texts ? lookup(_text(PCOLOR_STR_BLACK)) : nullptr; }
PcolorNode *Pcolors::white() { return _texts ? lookup(_text(PCOLOR_STR_WHITE)) : nullptr; }

PcolorNode *Pcolors::systemText()
{
    _sysText.value = _sysColor(PCOLOR_SYS_WINDOWTEXT);
    return &_sysText;
}

PcolorNode *Pcolors::systemBackground()
{
    _sysBackground.value = _sysColor(PCOLOR_SYS_WINDOW);
    return &_sysBackground;
}

Pcolorref Pcolors::pickContrasting(const Pcolorref *candidate, const Pcolorref *reference, Pcolorref fallback)
{
    if (!candidate || !reference) return fallback;
    return PcolorContrasts(*candidate, *reference) ? *candidate : fallback;
}
