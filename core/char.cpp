// Character classes and case maps: the built-in Latin-1 tables, the named maps
// of the locale and the readers of the .X and .I files that replace them.
#include "core/char.h"

#include <cstring>

#include "core/os.h"
#include "core/path.h"
#include "core/str.h"

// ---- Built-in tables -------------------------------------------------------

static constexpr unsigned char _CHARupperOf(int c)
{
    if (c >= 'a' && c <= 'z') return (unsigned char)(c - 32);
    // Accented letters sit 32 apart, as the ASCII ones do. 247 is left out because it is the
    // division sign, and 255 maps to itself since its capital lies outside Latin-1; 255 - 32 would
    // give 223, a different letter.
    if ((c >= 224 && c <= 246) || (c >= 248 && c <= 254)) return (unsigned char)(c - 32);
    return (unsigned char)c;
}

static constexpr unsigned char _CHARlowerOf(int c)
{
    if (c >= 'A' && c <= 'Z') return (unsigned char)(c + 32);
    // The gap at 215 is the multiplication sign; adding 32 would turn it into 247, the division
    // sign.
    if ((c >= 192 && c <= 214) || (c >= 216 && c <= 222)) return (unsigned char)(c + 32);
    return (unsigned char)c;
}

static constexpr unsigned char _CHARidentityOf(int c)
{
    return (unsigned char)c;
}

static constexpr unsigned char _CHARclassOf(int c)
{
    // The tests climb through the codes and each relies on the earlier ones. This one has to
    // precede the test for 31, or tab and the line ends would lose CHAR_SPACE.
    if (c >= 9 && c <= 13) return CHAR_CONTROL | CHAR_SPACE;
    if (c <= 31) return CHAR_CONTROL;
    if (c == 32) return CHAR_SPACE;
    if (c >= 48 && c <= 57) return CHAR_DIGIT;
    if (c >= 65 && c <= 90) return CHAR_UPPER;
    if (c >= 97 && c <= 122) return CHAR_LOWER;
    if (c <= 126) return CHAR_PUNCT;
    // 127 ends up here as well, because the test before stops at 126.
    if (c <= 159) return CHAR_CONTROL;
    if (c == 160) return CHAR_SPACE | CHAR_NBSP;
    if (c <= 191 || c == 215 || c == 247) return CHAR_PUNCT;
    if (c <= 223) return CHAR_UPPER;
    return CHAR_LOWER;
}

// These macros call a constexpr function once for each byte value, 4 * 4 * 4 * 4 = 256 times, so
// the tables are constant-initialized and usable before any start-up code runs. The argument b is
// not parenthesized, so pass only plain numbers or sums.
#define _CHAR4(f, b) f(b), f(b + 1), f(b + 2), f(b + 3)
#define _CHAR16(f, b) _CHAR4(f, b), _CHAR4(f, b + 4), _CHAR4(f, b + 8), _CHAR4(f, b + 12)
#define _CHAR64(f, b) _CHAR16(f, b), _CHAR16(f, b + 16), _CHAR16(f, b + 32), _CHAR16(f, b + 48)
#define _CHAR256(f) {_CHAR64(f, 0), _CHAR64(f, 64), _CHAR64(f, 128), _CHAR64(f, 192)}

// CHARreset copies from these constant tables, as the writable ones below can be overwritten by
// locale files.
static const unsigned char _CHARbuiltinUpper[256] = _CHAR256(_CHARupperOf);
static const unsigned char _CHARbuiltinLower[256] = _CHAR256(_CHARlowerOf);
static const unsigned char _CHARbuiltinClasses[256] = _CHAR256(_CHARclassOf);

unsigned char CHARupper[256] = _CHAR256(_CHARupperOf);
unsigned char CHARlower[256] = _CHAR256(_CHARlowerOf);
unsigned char CHARidentity[256] = _CHAR256(_CHARidentityOf);
unsigned char CHARclasses[256] = _CHAR256(_CHARclassOf);

// ---- Program-wide state ----------------------------------------------------

static CharMap *_CHARmaps = NULL;
static int32_t _CHARmapCount = 0;
static int32_t _CHARmapRoom = 0;
static bool _CHARdone = false;
static char *_CHARnext = NULL; // continuation of CHARtoken

// Frees the named maps, so pointers obtained from CHARaddMap, CHARmapAt or CHARfindMap are dead
// afterwards. CHARidentity is not restored here, although new maps are copied from it; it must
// keep its initial contents.
void CHARreset(void)
{
    OSfree(_CHARmaps);
    _CHARmaps = NULL;
    _CHARmapCount = 0;
    _CHARmapRoom = 0;
    memcpy(CHARupper, _CHARbuiltinUpper, 256);
    memcpy(CHARlower, _CHARbuiltinLower, 256);
    memcpy(CHARclasses, _CHARbuiltinClasses, 256);
    _CHARnext = NULL;
    // The next context loads its own locale again.
    _CHARdone = false;
}

void CHARinit(void)
{
    if (_CHARdone) return;
    _CHARdone = true;
    OSatExit(CHARreset);
    CHARloadLocale(OSdataDir());
}

// Appends a record with an empty name and an identity map. Growing may move the array, so a
// pointer to an earlier record or its map must not be kept across this call.
CharMap *CHARaddMap(void)
{
    if (_CHARmapCount == _CHARmapRoom) {
        int32_t room = _CHARmapRoom + 5;
        CharMap *grown = (CharMap *)(_CHARmaps ? OSrealloc(_CHARmaps, (size_t)room * sizeof(CharMap))
                                              : OSmalloc((size_t)room * sizeof(CharMap)));
        // Count and room change only after the allocation succeeded, so a failure adds no record.
        if (grown == NULL) {
            if (_CHARmaps == NULL) OSfree(grown); // balances the failed OSmalloc (core/os.h)
            return NULL;
        }
        _CHARmaps = grown;
        _CHARmapRoom = room;
    }
    CharMap *m = &_CHARmaps[_CHARmapCount++];
    m->name[0] = '\0';
    memcpy(m->map, CHARidentity, 256);
    return m;
}

int32_t CHARmapCount(void)
{
    return _CHARmapCount;
}

CharMap *CHARmapAt(int32_t index)
{
    if (index < 0 || index >= _CHARmapCount) return NULL;
    return &_CHARmaps[index];
}

// The result points into the array of records. With duplicate names the one added first wins.
unsigned char *CHARfindMap(const char *name)
{
    if (name == NULL) return NULL;
    for (int32_t i = 0; i < _CHARmapCount; i++) {
        if (STRmapCompare(CHARlower, _CHARmaps[i].name, name) == 0) return _CHARmaps[i].map;
    }
    return NULL;
}

// ---- Reading .X and .I files -----------------------------------------------


static bool _CHARblank(char c)
{
    return c == ' ' || c == '\t';
}

// One value at *p: a quoted character ('a') or a number (decimal, 0x hex, 0
// octal, signed). On success *p moves past it. Huge numbers stay out of range.
static bool _CHARvalue(const char **p, int64_t *value)
{
    const char *s = *p;
    while (_CHARblank(*s)) s++;
    // Blanks are skipped only before the opening quote, so a quoted blank (' ') is a valid value,
    // 32.
    if (s[0] == '\'') {
        if (s[1] == '\0' || s[2] != '\'') return false;
        *value = (unsigned char)s[1];
        *p = s + 3;
        return true;
    }
    bool neg = false;
    if (*s == '+' || *s == '-') neg = *s++ == '-';
    int base = 10;
    // The x counts as a prefix only when a hex digit follows. A bare "0x" is read as octal 0 and
    // stops at the x.
    if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X') &&
        ((s[2] >= '0' && s[2] <= '9') || (s[2] >= 'a' && s[2] <= 'f') || (s[2] >= 'A' && s[2] <= 'F'))) {
        base = 16;
        s += 2;
    } else if (s[0] == '0') {
        base = 8;
    }
    int64_t v = 0;
    // The leading 0 of an octal number is counted too, which makes a lone "0" a valid value.
    int digits = 0;
    for (;; s++) {
        int d;
        if (*s >= '0' && *s <= '9') d = *s - '0';
        else if (*s >= 'a' && *s <= 'f') d = *s - 'a' + 10;
        else if (*s >= 'A' && *s <= 'F') d = *s - 'A' + 10;
        else break;
        if (d >= base) break;
        // Further digits are consumed but no longer added once v reaches 100000000. The result
        // stays below 1.6 billion even in hex, so it cannot overflow, yet is far above the 255
        // that callers accept.
        if (v < 100000000) v = v * base + d;
        digits++;
    }
    if (digits == 0) return false;
    *value = neg ? -v : v;
    *p = s;
    return true;
}

static void _CHARnameRecord(CharMap *record, const char *name)
{
    size_t n = strlen(name);
    if (n > CHAR_MAP_NAME_MAX) n = CHAR_MAP_NAME_MAX;
    memcpy(record->name, name, n);
    record->name[n] = '\0';
}

// The map is reset to identity only once the file is open, so a missing file leaves it as it was.
// The record gets the path as its name first, which a #name line then replaces. A line "65 97" or
// "'A' 'a'" sets map[65] to 97; bytes without a line map to themselves.
bool CHARloadMap(unsigned char *map, const char *path, CharMap *record)
{
    if (map == NULL || path == NULL) return false;
    if (record) _CHARnameRecord(record, path);
    FILE *f = OSfopen(path, "rb");
    if (f == NULL) return false;
    memcpy(map, CHARidentity, 256);
    char line[CHAR_LINE_MAX + 1];
    while (OSreadLineDropRest(f, line, CHAR_LINE_MAX + 1) >= 0) {
        // This test must come before the one that skips lines starting with '#', or names would be
        // dropped as remarks.
        if (strncmp(line, "#name", 5) == 0) {
            if (record) {
                const char *s = line + 5;
                while (_CHARblank(*s)) s++;
                char name[CHAR_LINE_MAX + 1];
                strcpy(name, s);
                size_t n = strlen(name);
                while (n > 0 && _CHARblank(name[n - 1])) name[--n] = '\0';
                // A longer name keeps its first 63 characters.
                _CHARnameRecord(record, name);
            }
            continue;
        }
        if (line[0] == '\0' || line[0] == '#') continue;
        const char *p = line;
        int64_t from, to;
        // Lines without two values in range are skipped and reading goes on; text after the second
        // value is ignored.
        if (!_CHARvalue(&p, &from) || !_CHARvalue(&p, &to)) continue;
        if (from < 0 || from > 255 || to < 0 || to > 255) continue;
        map[from] = (unsigned char)to;
    }
    OSfclose(f);
    return true;
}

// Replaces one class: the bit is cleared from the whole table, then set for each value listed,
// while other bits survive. Clearing waits until the file is open, so a missing file keeps the old
// class.
bool CHARloadClass(unsigned char *table, int bit, const char *path, CharMap *record)
{
    if (table == NULL || path == NULL) return false;
    if (record) _CHARnameRecord(record, path);
    FILE *f = OSfopen(path, "rb");
    if (f == NULL) return false;
    CHARclearClass(table, bit);
    char line[CHAR_LINE_MAX + 1];
    while (OSreadLineDropRest(f, line, CHAR_LINE_MAX + 1) >= 0) {
        if (line[0] == '\0' || line[0] == '#') continue;
        const char *p = line;
        for (;;) {
            while (_CHARblank(*p)) p++;
            if (*p == '\0') break;
            int64_t v;
            // A failed parse leaves p in place; the loop after this drops the rest of the word, so
            // the scan still advances. "65,66" therefore adds 65 only.
            if (_CHARvalue(&p, &v) && v >= 0 && v <= 255) table[v] |= (unsigned char)bit;
            while (*p != '\0' && !_CHARblank(*p)) p++;
        }
    }
    OSfclose(f);
    return true;
}

void CHARloadLocale(const char *dataDir)
{
    if (dataDir == NULL) dataDir = "";
    char folder[PATH_SIZE], path[PATH_SIZE];
    if (PATHformat(folder, PATH_CONFIG, dataDir) == NULL) return;
    OsDir *dir = OSopenDir(folder);
    // Without the folder only the maps are skipped; the class files below are still tried.
    if (dir != NULL) {
        const char *entry;
        while ((entry = OSreadDir(dir, 0)) != NULL) {
            size_t n = strlen(entry);
            // The length test keeps entry + n - 2 from pointing before the name.
            if (n < 2 || STRmapCompare(CHARlower, entry + n - 2, ".x") != 0) continue;
            if (STRmapCompare(CHARlower, entry, "upper.x") == 0) {
                if (PATHformat(path, PATH_CASE_MAP, dataDir, "upper") && OSfileType(path) == 1)
                    CHARloadMap(CHARupper, path, NULL);
            } else if (STRmapCompare(CHARlower, entry, "lower.x") == 0) {
                if (PATHformat(path, PATH_CASE_MAP, dataDir, "lower") && OSfileType(path) == 1)
                    CHARloadMap(CHARlower, path, NULL);
            } else if (PATHformat(path, PATH_JOIN, folder, entry) && OSfileType(path) == 1) {
                CharMap *record = CHARaddMap();
                if (record == NULL) break;
                // Dropping the last record is enough, since CHARloadMap adds none itself;
                // CHARaddMap clears the slot when it is used again.
                if (!CHARloadMap(record->map, path, record)) _CHARmapCount--;
            }
        }
        OScloseDir(dir);
    }
    static const struct {
        const char *name;
        int bit;
    } classes[] = {{"upper", CHAR_UPPER}, {"lower", CHAR_LOWER},     {"punct", CHAR_PUNCT},
                   {"space", CHAR_SPACE}, {"digit", CHAR_DIGIT}, {"control", CHAR_CONTROL}};
    for (const auto &c : classes) {
        if (PATHformat(path, PATH_CLASS_FILE, dataDir, c.name) && OSfileType(path) == 1)
            CHARloadClass(CHARclasses, c.bit, path, NULL);
    }
}

// ---- Building tables -------------------------------------------------------

void CHARclearClass(unsigned char *table, int bit)
{
    for (int i = 0; i < 256; i++) table[i] &= (unsigned char)~bit;
}

// Sets or clears the bit in every entry. Each entry is read before it is written, so source may be
// table itself.
void CHARderiveClass(unsigned char *table, int bit, const unsigned char *source, int mask)
{
    for (int i = 0; i < 256; i++) {
        if (source[i] & mask) table[i] |= (unsigned char)bit;
        else table[i] &= (unsigned char)~bit;
    }
}

void CHARunionClass(unsigned char *table, int bit, const unsigned char *t1, int mask1,
                    const unsigned char *t2, int mask2)
{
    for (int i = 0; i < 256; i++) {
        if ((t1[i] & mask1) || (t2[i] & mask2)) table[i] |= (unsigned char)bit;
        else table[i] &= (unsigned char)~bit;
    }
}

void CHARcopyTable(unsigned char *dst, const unsigned char *src)
{
    // memmove allows dst and src to overlap.
    memmove(dst, src, 256);
}

void CHARaddChars(unsigned char *table, int bit, const char *chars)
{
    if (chars == NULL) return;
    // The unsigned cast keeps bytes above 127 from becoming negative indexes. NUL ends the list;
    // CHARaddChar can add it.
    for (const unsigned char *p = (const unsigned char *)chars; *p != '\0'; p++) table[*p] |= (unsigned char)bit;
}

void CHARaddChar(unsigned char *table, int bit, int c)
{
    table[(unsigned char)c] |= (unsigned char)bit;
}

bool CHARbuildMap(unsigned char *map, const char *to, const char *from)
{
    if (map == NULL) return false;
    memcpy(map, CHARidentity, 256);
    if (to == NULL || from == NULL) return true;
    // Pairs end with the shorter string, and a byte repeated in from takes its last partner: to
    // "xyz" with from "aba" gives a to z and b to y.
    for (size_t i = 0; to[i] != '\0' && from[i] != '\0'; i++) map[(unsigned char)from[i]] = (unsigned char)to[i];
    return true;
}

// The mask selects the characters that form a token, not the separators. With CHAR_LOWER, "ab, cd"
// yields "ab", then "cd" for a NULL text, then NULL. The text is modified and must outlive the
// scan, and the single shared continuation allows one scan at a time.
char *CHARtoken(char *text, const unsigned char *table, int mask)
{
    unsigned char *p = (unsigned char *)(text != NULL ? text : _CHARnext);
    if (p == NULL) return NULL;
    while (*p != '\0' && !(table[*p] & mask)) p++;
    if (*p == '\0') {
        _CHARnext = NULL;
        return NULL;
    }
    unsigned char *start = p;
    while (*p != '\0' && (table[*p] & mask)) p++;
    if (*p != '\0') {
        *p = '\0';
        _CHARnext = (char *)p + 1;
    } else {
        // The token ran to the end, so the continuation stays on the final NUL instead of stepping
        // past it; the next call finds nothing there.
        _CHARnext = (char *)p;
    }
    return (char *)start;
}
