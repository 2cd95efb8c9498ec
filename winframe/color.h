// Colour table: colour texts ("#rgb" in one to three hexadecimal digits per
// component, or names from the [colors] section of WIN.INI and the program's
// INI file) become cached colour nodes, mapped to black or white on 1-bit
// displays. It knows no window system: system colours come through a seam.
#pragma once

#include <cstdint>

struct Err;
struct LongHashTable;

// 0x00BBGGRR. The type of a Win32 COLORREF (a 32-bit unsigned long there),
// so that a node's value serves the drawing surface as a COLORREF.
#ifdef _WIN32
typedef unsigned long Pcolorref;
#else
typedef uint32_t Pcolorref;
#endif
static_assert(sizeof(Pcolorref) == 4, "colours are 32-bit");

// Indexes of the system colours the table and the drawing surface ask for
// (the values of <windows.h>, checked there).
enum {
    PCOLOR_SYS_WINDOW = 5,      // COLOR_WINDOW
    PCOLOR_SYS_WINDOWTEXT = 8,  // COLOR_WINDOWTEXT
    PCOLOR_SYS_HIGHLIGHT = 13,  // COLOR_HIGHLIGHT
    PCOLOR_SYS_BTNFACE = 15,    // COLOR_BTNFACE
    PCOLOR_SYS_BTNSHADOW = 16,  // COLOR_BTNSHADOW
    PCOLOR_SYS_BTNTEXT = 18,    // COLOR_BTNTEXT
    PCOLOR_SYS_HIGHLIGHTTEXT = 14, // COLOR_HIGHLIGHTTEXT
    PCOLOR_SYS_BTNHIGHLIGHT = 20   // COLOR_BTNHIGHLIGHT
};

// Errors of the module.
enum {
    PCOLOR_ERR_LONG = 2100,    // a colour text of more than 32 characters (the text)
    PCOLOR_ERR_UNKNOWN = 2101  // a colour text that is neither a number nor a known name (the text)
};

enum { PCOLOR_NAME_MAX = 32 };

inline Pcolorref PcolorRGB(unsigned r, unsigned g, unsigned b)
{
    return (Pcolorref)((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
inline unsigned PcolorRed(Pcolorref c) { return c & 0xFF; }
inline unsigned PcolorGreen(Pcolorref c) { return (c >> 8) & 0xFF; }
inline unsigned PcolorBlue(Pcolorref c) { return (c >> 16) & 0xFF; }

// trunc(0.35 red) + trunc(0.59 green) + trunc(0.063 blue).
int PcolorLuminance(Pcolorref c);
// True when the luminances of the two colours differ by 25 or more (text in
// one stays readable on the other).
bool PcolorContrasts(Pcolorref a, Pcolorref b);

// A cached colour. The value comes first, so a node pointer serves wherever a
// colour pointer is expected.
struct PcolorNode {
    Pcolorref value;
    char name[PCOLOR_NAME_MAX + 1]; // the colour text, cut to 32 characters
};

// The system colour of an index (GetSysColor in the window build).
typedef Pcolorref (*PsysColorFn)(int index);

// Its texts, strings 2101-2111 of the language library: the names white,
// black and threshold, the INI section, the number formats, the node's name
// in memory reports and the INI file's "missing" answer.
enum {
    PCOLOR_FIRST_STRING = 2101,
    PCOLOR_STR_WHITE = 2101, PCOLOR_STR_BLACK = 2102, PCOLOR_STR_THRESHOLD = 2103, PCOLOR_STR_SECTION = 2104,
    PCOLOR_STR_NODE = 2110, PCOLOR_STR_MISSING = 2111,
    PCOLOR_LAST_STRING = 2111
};

class Pcatalog;
class PstringSource;

class Pcolors {
public:
    // A table for a display of `depth` bits per pixel; sysColor gives the
    // system colours (NULL: window text black, window white). Its texts come
    // from strings (the context); NULL takes the built-in English ones. When
    // strings cannot give them, the table has no catalog: nothing parses,
    // every lookup reports 2101 and is black, black() and white() are NULL.
    // The values of "black", "white" and "threshold" are looked up as they
    // are, also on a 1-bit display.
    Pcolors(int depth, PsysColorFn sysColor, PstringSource *strings = nullptr);
    ~Pcolors();
    Pcolors(const Pcolors &) = delete;
    Pcolors &operator=(const Pcolors &) = delete;

    // The node of a colour text, made and cached (under the whole text) on its
    // first use. An unknown text reports 2101 once and is black; a text of
    // more than 32 characters reports 2100 once and its node keeps the first
    // 32. NULL for a NULL text or when memory runs out (8000 reported).
    PcolorNode *lookup(const char *text);
    // The node of "#rrggbb" (components above 255 taken as 255).
    PcolorNode *lookupRGB(unsigned red, unsigned green, unsigned blue);
    // True when the text was understood; the text is never written.
    bool parse(const char *text, Pcolorref *value);
    // The nodes of the catalog's names for black and white; NULL without a catalog.
    PcolorNode *black();
    PcolorNode *white();
    // Shared nodes refreshed from the system colours on every call.
    PcolorNode *systemText();
    PcolorNode *systemBackground();
    // The candidate when its luminance and the reference's differ by 25 or
    // more; else (or for a NULL pointer) the fallback.
    static Pcolorref pickContrasting(const Pcolorref *candidate, const Pcolorref *reference, Pcolorref fallback);

    int depth() const { return _depth; }
    bool ok() const { return _cache != nullptr; }
    // Whether the texts are there (built in or loaded).
    bool hasCatalog() const { return _texts != nullptr; }

private:
    // The text of one of the strings 2101-2111 (NULL without a catalog).
    const char *_text(int id) const;
    Pcatalog *_catalog = nullptr;   // loaded from the caller's strings, owned
    const char *const *_texts;      // the eleven texts, or NULL
    LongHashTable *_cache; // text bytes with their NUL -> PcolorNode
    Err *_err;
    int _depth;
    PsysColorFn _sysColor;
    Pcolorref _black, _white, _threshold;
    PcolorNode _sysText, _sysBackground;
};
