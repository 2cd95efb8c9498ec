// Font table and font map: stylesheet font requests (family, character set,
// weight and slant letters, size) become cached font records, through the
// aliases of the locale's FONT.MAP; at most 50 records hold a font handle at a
// time. The window system is reached through a font host (GDI in the window
// build, a fake in tests).
#pragma once

#include <cstdint>

struct HashTable;
struct Err;

enum {
    PFONT_FACE_MAX = 31,   // characters of a face name
    PFONT_LIVE_MAX = 50,   // font handles held at most
    PFONT_LIVE_KEEP = 30,  // handles kept by a trim
    PFONT_MM_TWIPS = 6,    // the mapping mode of printer tables
    // The rendering quality of every font, whatever its weight: without an
    // explicit one Wine smooths some faces and weights by their own tables,
    // so that bold text came out grey beside crisp regular text.
    PFONT_QUALITY = 3      // NONANTIALIASED_QUALITY
};

// The font description handed to the host (a LOGFONT in the window build).
struct PlogFont {
    int32_t height;
    int32_t width;
    int32_t escapement;
    int32_t orientation;
    int32_t weight;
    uint8_t italic;
    uint8_t underline;
    uint8_t strikeOut;
    uint8_t charSet;
    uint8_t outPrecision;
    uint8_t clipPrecision;
    uint8_t quality;
    uint8_t pitchAndFamily;
    char faceName[PFONT_FACE_MAX + 1];
};

// What the host measured of a realized font (from its TEXTMETRIC).
struct PtextMetric {
    int32_t height;
    int32_t ascent;
    int32_t descent;
    int32_t internalLeading;
    int32_t externalLeading;
    int32_t aveCharWidth;
    int32_t maxCharWidth;
    int32_t weight;
    uint8_t italic;
    uint8_t charSet;
};

// The device a table makes its fonts for.
class PfontHost {
public:
    virtual ~PfontHost() {}
    // A new font handle for the description; 0 when none can be made.
    virtual intptr_t createFont(const PlogFont &font) = 0;
    virtual void deleteFont(intptr_t handle) = 0;
    // Selects the font (0: none) and measures it; false when it cannot.
    virtual bool measure(intptr_t handle, PtextMetric *metric) = 0;
    // Width of a text in the font, in device units.
    virtual int32_t textWidth(intptr_t handle, const char *text, int32_t length) = 0;
    // The device's mapping mode (6 twips for printers) and its units per point.
    virtual int mappingMode() = 0;
    virtual double unitsPerPoint() = 0;
};

class Pfonts;

// What a stylesheet asks for. NULL or "*" family and character set mean the
// table's defaults; weight 0 or '*' is 'M' (400; any other letter 700); slant
// 0 or '*' is 'R' (upright; any other letter italic).
struct PfontRequest {
    Pfonts *fonts;
    int32_t size;    // points
    char slant;
    char weight;
    const char *charset;
    const char *family;
};

class Pfont {
public:
    // An empty record when family is NULL; otherwise the font described by the
    // arguments, realized and measured at once. sizeIsPixels: size is the
    // LOGFONT height itself (the request by pixel height).
    Pfont(Pfonts *table, const char *key, const char *family, const char *charset, char weight,
          char slant, int32_t size, bool sizeIsPixels = false);
    ~Pfont();
    Pfont(const Pfont &) = delete;
    Pfont &operator=(const Pfont &) = delete;

    // Realizes the font and gives its ascent, descent, the text's width and
    // its height (each out may be NULL).
    void measureText(const char *text, int32_t length, int32_t *ascent, int32_t *descent,
                     int32_t *width, int32_t *height);
    // The handle (0 while not realized); realize it first.
    intptr_t handle() const { return _handle; }
    const PlogFont &logFont() const { return _log; }
    // The metrics measured when the record was made.
    const PtextMetric &metrics() const { return _metric; }
    const char *key() const { return _key; }
    Pfonts *table() const { return _table; }
    uint32_t stamp() const { return _stamp; }

private:
    friend class Pfonts;
    PlogFont _log;
    intptr_t _handle;
    PtextMetric _metric;
    char *_key;       // the whole request; "" for the empty record
    Pfonts *_table;
    uint32_t _stamp;  // last use; 0 while not realized
};

class Pfonts {
public:
    // A table for the host. em: sizes ask for the character height (the
    // scale is negated) instead of the cell height. Reads the locale's
    // FONT.MAP of the data directory (NULL: the program's) when it is a file.
    Pfonts(PfontHost *host, bool em, const char *dataDir = nullptr);
    ~Pfonts();
    Pfonts(const Pfonts &) = delete;
    Pfonts &operator=(const Pfonts &) = delete;

    // The cached or new record for the request; NULL when memory runs out.
    Pfont *getFont(PfontRequest request);
    // The same for a font of the given LOGFONT height in device units
    // (negative: character height), whatever the mapping mode.
    Pfont *getFontByHeight(PfontRequest request, int32_t height);
    // True when the font realized for the request is larger than asked; then
    // *actual = the realized character height in points (rounded up) and
    // *outLine = actual x lineHeight / size (actual x 1.2 for line height 0),
    // truncated. False, outs untouched, otherwise and for size 0.
    bool actualSize(const char *family, const char *charset, char weight, char slant, int32_t size,
                    int32_t lineHeight, int32_t *outLine, int32_t *actual);
    // True when *family is an alias: unless its target is "*", *family becomes
    // the target (a buffer of the table, overwritten by the next resolution)
    // and the weight and slant become the alias's letters, upper-cased, where
    // those are not '*'.
    bool resolveAlias(const char **family, char *weight, char *slant);
    // Gives the font a handle when it has none (trimming first when 50 are
    // held) and stamps it as most recently used; true.
    bool realize(Pfont *font);
    // Releases all handles, or all but the 30 most recently used.
    void trim(bool all);
    // Reads FONT elements of an SGML-syntax font map into the alias table;
    // false when the file cannot be opened as a document.
    bool readFontMap(const char *path);

    PfontHost *host() const { return _host; }
    double scale() const { return _scale; }
    int liveCount() const { return _live; }

private:
    friend class Pfont;
    Pfont *_lookup(PfontRequest request, bool byHeight, int32_t height);
    PfontHost *_host;
    Err *_err;
    HashTable *_cache;    // key -> Pfont
    HashTable *_aliases;  // alias -> interned "family,w,s"; NULL until a map is read
    char *_defaultFamily;
    char *_defaultCharset;
    double _scale;
    bool _em;
    uint32_t _counter;
    Pfont *_slots[PFONT_LIVE_MAX + 1];
    int _live;
    char _resolved[64];   // the family of the last alias resolution
};
