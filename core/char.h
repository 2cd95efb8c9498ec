// Character classes and case maps of the locale: the program-wide class table,
// the upper-case, lower-case and identity maps and any number of named maps,
// with built-in Latin-1 defaults replaced from the locale's .X and .I files.
// Not the platform's classification, which the system never uses.
#pragma once

#include <cstdint>

// Class bits of CHARclasses (a character may have several). The built-in table
// also gives character 160 the bit CHAR_NBSP, which no class file touches.
enum {
    CHAR_UPPER = 1,
    CHAR_LOWER = 2,
    CHAR_PUNCT = 4,
    CHAR_SPACE = 8,
    CHAR_DIGIT = 16,
    CHAR_CONTROL = 32,
    CHAR_NBSP = 64
};

enum {
    CHAR_MAP_NAME_MAX = 63, // characters of a map name
    CHAR_LINE_MAX = 78      // characters of a line of a .X or .I file
};

// A named translation map of the locale.
struct CharMap {
    char name[CHAR_MAP_NAME_MAX + 1];
    unsigned char map[256];
};

// The program-wide tables. They hold the built-in Latin-1 values from start-up
// until CHARinit replaces them from the locale.
extern unsigned char CHARupper[256];
extern unsigned char CHARlower[256];
extern unsigned char CHARidentity[256];
extern unsigned char CHARclasses[256];

// Once per run (and again after OSrunAtExit): registers the clean-up with
// OSatExit, then loads the locale's tables from the data directory
// (CHARloadLocale(OSdataDir())). Later calls do nothing.
void CHARinit(void);
// Loads CONFIG\$LOCALE of dataDir: upper.x and lower.x into CHARupper and
// CHARlower, every other .x file into a new named map, and upper.I, lower.I,
// punct.I, space.I, digit.I and control.I into their bits of CHARclasses. A
// missing file keeps its table; nothing is reported.
void CHARloadLocale(const char *dataDir);
// Reads a map file into map (identity first, then its pairs). With a record
// the record is named after the path, then after its "#name" line. False when
// the file cannot be opened (map unchanged).
bool CHARloadMap(unsigned char *map, const char *path, CharMap *record);
// Reads a class file into the bit of table (the bit cleared everywhere first).
// False when the file cannot be opened (table unchanged).
bool CHARloadClass(unsigned char *table, int bit, const char *path, CharMap *record);
// A new named map record (identity map, empty name) in the program-wide array,
// NULL when memory is short. Valid until the next CHARaddMap or the clean-up.
CharMap *CHARaddMap(void);
// Number of named maps and the one at a 0-based index (NULL out of range).
int32_t CHARmapCount(void);
CharMap *CHARmapAt(int32_t index);
// The map of the named map whose name equals name through CHARlower; NULL when
// there is none or name is NULL.
unsigned char *CHARfindMap(const char *name);
// Restores the built-in tables and frees the named maps (the clean-up CHARinit
// registers); the next CHARinit loads the locale again.
void CHARreset(void);

// ---- Building tables -------------------------------------------------------

// Clears the bit in all 256 entries.
void CHARclearClass(unsigned char *table, int bit);
// Sets the bit where source has any of the mask bits, clears it elsewhere.
void CHARderiveClass(unsigned char *table, int bit, const unsigned char *source, int mask);
// Sets the bit where t1 has a mask1 bit or t2 a mask2 bit, clears it elsewhere.
void CHARunionClass(unsigned char *table, int bit, const unsigned char *t1, int mask1,
                    const unsigned char *t2, int mask2);
// Copies 256 bytes.
void CHARcopyTable(unsigned char *dst, const unsigned char *src);
// Sets the bit for every character of chars (NULL: none), or for one character.
void CHARaddChars(unsigned char *table, int bit, const char *chars);
void CHARaddChar(unsigned char *table, int bit, int c);
// Makes map the identity, then map[from[i]] = to[i] over the shorter of the two
// strings (NULL counts as empty); false for a NULL map.
bool CHARbuildMap(unsigned char *map, const char *to, const char *from);
// The next token of text (NULL: continue the last walk): characters without a
// mask bit are skipped, the token is the following run of characters with one;
// the character ending it is overwritten with a NUL. NULL when none is left.
// One continuation position for the whole program: not reentrant.
char *CHARtoken(char *text, const unsigned char *table, int mask);
