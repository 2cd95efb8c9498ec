// Font table: the request cache, FONT.MAP aliases and the cap on live font
// handles. Records are never freed before the table; handles come and go.
#include "winframe/fonts.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/attr.h"
#include "core/char.h"
#include "core/err.h"
#include "core/hash.h"
#include "core/os.h"
#include "core/path.h"
#include "core/str.h"
#include "sgml/tok.h"

namespace {

char *_fontCopy(const char *text)
{
    size_t n = strlen(text) + 1;
    char *copy = (char *)OSmalloc(n);
    if (copy) memcpy(copy, text, n);
    return copy;
}

bool _fontIsDefault(const char *name) { return !name || !strcmp(name, "*"); }

// Orders by stamp with comparisons rather than a subtraction, because the difference of two 32-bit
// unsigned stamps need not fit in an int. The array holds Pfont pointers, so each argument is a
// pointer to such a pointer.
int _fontStampNewestFirst(const void *a, const void *b)
{
    uint32_t x = (*(Pfont *const *)a)->stamp(), y = (*(Pfont *const *)b)->stamp();
    return x > y ? -1 : x < y ? 1 : 0;
}

// Folds only `text`, so `upper` must already be in upper case. Both strings have to end together:
// "SYMBOLS" does not match "SYMBOL".
bool _fontUpperEquals(const char *text, const char *upper)
{
    for (; *text && *upper; text++, upper++)
        if (CHARupper[(unsigned char)*text] != (unsigned char)*upper) return false;
    return !*text && !*upper;
}

} // namespace

// ---- Font records -------------------------------------------------------------

Pfont::Pfont(Pfonts *table, const char *key, const char *family, const char *charset, char weight,
             char slant, int32_t size, bool sizeIsPixels)
    : _log{}, _handle(0), _metric{}, _key(nullptr), _table(table), _stamp(0)
{
    _key = _fontCopy(key ? key : "");
    // The empty record stops here with no handle and zero metrics. It uses nothing of the table,
    // which is still being constructed when it makes this record.
    if (!family) return;
    if (_fontUpperEquals(family, "SYMBOL")) _log.charSet = 2;
    else if (charset && _fontUpperEquals(charset, "SYMBOL")) _log.charSet = 2;
    else if (charset && _fontUpperEquals(charset, "OEM")) _log.charSet = 255;
    else _log.charSet = 0; // ISO8859, MAC and any other
    _log.weight = CHARupper[(unsigned char)weight] == 'M' ? 400 : 700;
    _log.italic = CHARupper[(unsigned char)slant] == 'R' ? 0 : 1;
    PfontHost *host = table->host();
    // Three ways to a height: a pixel request is taken as it is, twips are twentieths of a point
    // (12 points give -240), and otherwise the table's scale applies, truncated toward zero (10
    // points at 1.25 give 12, or -12 in an em table). A negative LOGFONT height asks for character
    // height, a positive one for cell height.
    if (sizeIsPixels) _log.height = size;
    else if (host->mappingMode() == PFONT_MM_TWIPS) _log.height = -20 * size;
    else _log.height = (int32_t)(size * table->scale());
    _log.quality = PFONT_QUALITY;
    // Stops at 31 characters, which leaves room for the terminator in the 32-byte face name.
    size_t i = 0;
    for (; family[i] && i < PFONT_FACE_MAX; i++) _log.faceName[i] = (char)CHARupper[(unsigned char)family[i]];
    _log.faceName[i] = 0;
    // Measuring needs the handle, so the font is realized first; this may make the table release
    // the handles of older records. The metrics are kept in the record and outlast its own handle.
    table->realize(this);
    if (!host->measure(_handle, &_metric)) _metric = PtextMetric{};
}

Pfont::~Pfont()
{
    // Goes through the table to its host, so both must still exist when a record is deleted.
    if (_handle) _table->host()->deleteFont(_handle);
    OSfree(_key);
}

void Pfont::measureText(const char *text, int32_t length, int32_t *ascent, int32_t *descent,
                        int32_t *width, int32_t *height)
{
    // A trim may have released the handle since the last use, so it is made again here before the
    // host measures with it.
    _table->realize(this);
    PfontHost *host = _table->host();
    PtextMetric m{};
    host->measure(_handle, &m);
    if (ascent) *ascent = m.ascent;
    if (descent) *descent = m.descent;
    if (height) *height = m.height;
    if (width) *width = text ? host->textWidth(_handle, text, length) : 0;
}

// ---- Table --------------------------------------------------------------------

Pfonts::Pfonts(PfontHost *host, bool em, const char *dataDir)
    : _host(host), _err(ERRnew("Pfonts")), _cache(HASHnew(5)), _aliases(nullptr),
      _defaultFamily(_fontCopy("SYSTEM")), _defaultCharset(_fontCopy("ISO8859")),
      _scale(host->unitsPerPoint()), _em(em), _counter(0), _slots{}, _live(0), _resolved{}
{
    if (em) _scale = -_scale;
    char path[256];
    if (PATHformat(path, PATH_FONT_MAP, dataDir ? dataDir : OSdataDir()) && OSfileType(path) == 1) readFontMap(path);
    // The empty record lives in slot 0 and never enters the cache, which is why the destructor
    // deletes it separately. Its stamp is above any that realize hands out.
    _slots[0] = new (std::nothrow) Pfont(this, "", nullptr, nullptr, 0, 0, 0);
    if (_slots[0]) _slots[0]->_stamp = 0xFFFFFFFF;
}

Pfonts::~Pfonts()
{
    const char *key;
    intptr_t value;
    if (HASHfirst(_cache))
        while (HASHnext(_cache, &key, &value)) delete (Pfont *)value;
    delete _slots[0];
    HASHdestroy(_cache);
    HASHdestroy(_aliases);
    OSfree(_defaultFamily);
    OSfree(_defaultCharset);
    ERRdestroy(_err);
}

bool Pfonts::readFontMap(const char *path)
{
    if (!_aliases) _aliases = HASHnew(3);
    if (!_aliases) return false;
    Tokenizer *tok = TOKnew(256, 1024, 256, 0);
    if (!tok) return false;
    TOKsetOption(tok, TOK_OPT_PATH, 0);
    TOKdeclareEmpty(tok, "FONT");
    TOKsetOption(tok, TOK_OPT_RE_SPACE, 1);
    TOKsetOption(tok, TOK_OPT_TAB_SPACE, 1);
    if (!TOKopenDocument(tok, path)) {
        TOKdestroy(tok);
        return false;
    }
    char keyword[256], text[1024], attrs[256];
    int32_t offset = 0;
    for (;;) {
        TokEvent ev = TOKnextEvent(tok, keyword, text, attrs, &offset);
        if (ev == TOK_END) break;
        if (ev != TOK_START_TAG && ev != TOK_EMPTY_TAG) continue;
        if (!_fontUpperEquals(text, "FONT")) continue;
        char sep[5], name[64], aliases[256], weight[8], slant[8];
        if (!ATTRgetValue(attrs, "sep", sep, sizeof sep, CHARlower) || !sep[0]) strcpy(sep, ":");
        ATTRgetValue(attrs, "name", name, sizeof name, CHARlower);
        ATTRgetValue(attrs, "aliases", aliases, sizeof aliases, CHARlower);
        ATTRgetValue(attrs, "weight", weight, sizeof weight, CHARlower);
        ATTRgetValue(attrs, "slant", slant, sizeof slant, CHARlower);
        char entry[80];
        // Only the first letter of weight and slant is kept, '*' standing for a missing one: name
        // "arial" with weight "bold" and no slant gives "arial,b,*".
        snprintf(entry, sizeof entry, "%s,%c,%c", name, weight[0] ? weight[0] : '*', slant[0] ? slant[0] : '*');
        // The entry is itself stored as a key, with value 0, so that the aliases can point to the
        // table's string instead of this loop's buffer. Looking up the entry text yields 0, which
        // resolveAlias takes as no alias.
        const char *interned = HASHput(_aliases, entry, 0);
        if (!interned) continue;
        for (char *alias = aliases; *alias;) {
            // Any character of `sep` ends a name. With ":" the list "helv::swiss" gives "helv", an
            // empty piece that is skipped, and "swiss", whose saved terminator ends the loop.
            size_t n = strcspn(alias, sep);
            char save = alias[n];
            alias[n] = 0;
            if (n) HASHput(_aliases, alias, (intptr_t)interned); // a later one replaces it
            if (!save) break;
            alias += n + 1;
        }
    }
    TOKdestroy(tok);
    return true;
}

bool Pfonts::resolveAlias(const char **family, char *weight, char *slant)
{
    if (!_aliases || !family || !*family) return false;
    const char *entry = (const char *)HASHget(_aliases, *family);
    if (!entry) return false;
    // Searching from the end lets the family itself contain commas. For "arial,b,*" the last comma
    // is at 7, so the family length is 5, the weight is the character before that comma and the
    // slant the one after it.
    const char *comma = strrchr(entry, ',');
    // "family,w,s": the letters are the last three characters after the family.
    size_t familyLength = (size_t)(comma - entry) - 2;
    char w = comma[-1], s = comma[1];
    // A target of "*" counts as an alias but changes nothing; its weight and slant letters are
    // ignored too.
    if (familyLength == 1 && entry[0] == '*') return true;
    if (familyLength >= sizeof _resolved) familyLength = sizeof _resolved - 1;
    memcpy(_resolved, entry, familyLength);
    _resolved[familyLength] = 0;
    *family = _resolved;
    if (w != '*' && weight) *weight = (char)CHARupper[(unsigned char)w];
    if (s != '*' && slant) *slant = (char)CHARupper[(unsigned char)s];
    return true;
}

Pfont *Pfonts::_lookup(PfontRequest r, bool byHeight, int32_t height)
{
    if (!_cache) return nullptr;
    const char *family = _fontIsDefault(r.family) ? _defaultFamily : r.family;
    const char *charset = _fontIsDefault(r.charset) ? _defaultCharset : r.charset;
    char weight = !r.weight || r.weight == '*' ? 'M' : r.weight;
    char slant = !r.slant || r.slant == '*' ? 'R' : r.slant;
    // Runs after the defaults are filled in, so a map can redirect the default family as well, and
    // before the key is built, so aliases with the same target and letters share one record. The
    // target is not looked up again as an alias.
    resolveAlias(&family, &weight, &slant);
    int32_t size = byHeight ? height : r.size;
    // The key holds the whole request (a request by height is marked apart).
    const char *format = byHeight ? "%s-%s-%c-%c-=%d" : "%s-%s-%c-%c-%d";
    // The first snprintf only counts, without the terminator; hence a key of up to 159 characters
    // fits the local buffer. A size of 12 ends the key in "-12", a height of 12 in "-=12".
    int n = snprintf(nullptr, 0, format, family, charset, weight, slant, (int)size);
    char small[160];
    char *key = n < (int)sizeof small ? small : (char *)OSmalloc((size_t)n + 1);
    if (!key) return nullptr;
    snprintf(key, (size_t)n + 1, format, family, charset, weight, slant, (int)size);
    // A hit is returned as it is: its stamp does not change and its handle may be 0 after a trim,
    // so it must be realized before the handle is used.
    Pfont *font = (Pfont *)HASHget(_cache, key);
    if (!font) {
        font = new (std::nothrow) Pfont(this, key, family, charset, weight, slant, size, byHeight);
        if (font && !HASHput(_cache, key, (intptr_t)font)) {
            delete font;
            font = nullptr;
        }
    }
    if (key != small) OSfree(key);
    return font;
}

Pfont *Pfonts::getFont(PfontRequest request) { return _lookup(request, false, 0); }

Pfont *Pfonts::getFontByHeight(PfontRequest request, int32_t height) { return _lookup(request, true, height); }

bool Pfonts::actualSize(const char *family, const char *charset, char weight, char slant, int32_t size,
                        int32_t lineHeight, int32_t *outLine, int32_t *actual)
{
    if (size == 0) return false;
    Pfont *font = getFont(PfontRequest{this, size, slant, weight, charset, family});
    if (!font) return false;
    const PtextMetric &m = font->metrics();
    // The em-height flag negates the scale; the size in points is positive.
    double scale = fabs(_scale);
    if (scale == 0) return false;
    // Character height is the cell height less the internal leading. With height 20, leading 4 and
    // scale 1.25 it is 12.8, rounded up to 13; for a request of 12 with line height 18 the line
    // becomes 19, and with line height 0 it becomes 15.
    int32_t got = (int32_t)ceil((m.height - m.internalLeading) / scale);
    if (got <= size) return false;
    if (actual) *actual = got;
    if (outLine) *outLine = lineHeight ? (int32_t)(got * ((double)lineHeight / size)) : (int32_t)(got * 1.2);
    return true;
}

bool Pfonts::realize(Pfont *font)
{
    // Restarts the stamps before they can reach slot 0's 0xFFFFFFFF. All handles go with them,
    // since old high stamps would otherwise rank above new low ones.
    if (_counter >= 0xFFFFFFFEu) {
        trim(true);
        _counter = 0;
    } else if (_live >= PFONT_LIVE_MAX && !font->_handle) {
        trim(false);
    }
    if (!font->_handle) {
        font->_handle = _host->createFont(font->_log);
        // Slots from 1 to _live are filled without gaps. A font the host could not create takes no
        // slot and keeps handle 0.
        if (font->_handle) _slots[++_live] = font;
    }
    font->_stamp = ++_counter;
    return true;
}

void Pfonts::trim(bool all)
{
    if (all) {
        // Starts at 1 because slot 0 is not counted in _live. The records stay in the cache and
        // get a new handle at their next realize.
        for (int i = 1; i <= _live; i++) {
            _host->deleteFont(_slots[i]->_handle);
            _slots[i]->_handle = 0;
            _slots[i]->_stamp = 0;
            _slots[i] = nullptr;
        }
        _live = 0;
        return;
    }
    if (_live <= PFONT_LIVE_KEEP) return;
    // Slot 0 (the default record, stamp 0xFFFFFFFF) stays in front.
    OSqsort(_slots + 1, (size_t)_live, sizeof _slots[0], _fontStampNewestFirst);
    // After the sort the least recently used are at the end: with 50 live, slots 31 to 50 are
    // released, leaving room for 20 new handles before the next trim.
    for (int i = PFONT_LIVE_KEEP + 1; i <= _live; i++) {
        _host->deleteFont(_slots[i]->_handle);
        _slots[i]->_handle = 0;
        _slots[i]->_stamp = 0;
        _slots[i] = nullptr;
    }
    _live = PFONT_LIVE_KEEP;
}
