// Stylesheets: the property table, the stylesheet reader and style database
// (styles, groups, contextual chains) and the computed-style cascade with its
// cache. Not the evaluation of property scripts (style/scr.h) nor formatting.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bookstore/et.h"

struct Err;
struct Falloc;
struct HashTable;
struct LongHashTable;
struct StyleSheet;

enum {
    STY_SLOTS = 30,          // value slots of a computed style
    STY_BUFFER = 1024,       // work buffers of a stylesheet
    STY_CACHE_LIMIT = 1024,  // records made before STYtrimCache flushes
    STY_STACK_STEP = 30      // growth of the element stack
};

// Kinds of property values.
enum { PROP_FLAG = 0, PROP_DIMENSION = 1, PROP_KEYWORD = 2, PROP_STRING = 3, PROP_SCRIPT = 4 };
// How dimensions are scaled.
enum { UNIT_NONE = 0, UNIT_LENGTH = 1, UNIT_FONT = 2 };

// Slots of a computed style (and raw values of a style), by property.
enum {
    STY_FONT_FAMILY = 0, STY_FONT_WEIGHT = 1, STY_FONT_SLANT = 2, STY_FONT_VIDEO = 3,
    STY_FONT_SIZE = 4, STY_CHARSET = 5, STY_FOREGROUND = 6, STY_SCORE = 7,
    STY_LEFT_INDENT = 8, STY_RIGHT_INDENT = 9, STY_WIDTH = 10, STY_VERTICAL_OFFSET = 11,
    STY_LINE_SPACING = 12, STY_JUSTIFICATION = 13, STY_HIDE = 14, STY_FIRST_INDENT = 15,
    STY_SPACE_BEFORE = 16, STY_SPACE_AFTER = 17, STY_ICON_POSITION = 18, STY_HRULE = 19,
    STY_VRULE = 20, STY_BREAK_BEFORE = 21, STY_BREAK_AFTER = 22, STY_TITLE_TAG = 23,
    STY_SCRIPT = 24, STY_INLINE = 25, STY_ICON_TYPE = 26, STY_TEXT_BEFORE = 27,
    STY_TEXT_AFTER = 28, STY_SELECT = 29,
    STY_INHERITED_SLOTS = 15,  // slots 0-14 pass to children even when they have a style
    STY_FLAG_COLUMN = 0        // bit of the flag word
};

// Errors of the stylesheet module.
enum {
    STY_ERR_FILE = 2000,        // the stylesheet file is missing (file name)
    STY_ERR_PROPERTY = 2180,    // unknown property element (entity, line, name)
    STY_ERR_DATA = 2181,        // data outside a property (entity, line, text)
    STY_ERR_REDEFINED = 2182,   // a style defined again (name)
    STY_ERR_ELEMENT = 2183,     // unknown top-level element (entity, line, name)
    STY_ERR_NO_BOOK = 8182,     // STYgetStyle without a book
    STY_ERR_MEMORY = 8000       // no memory (what for)
};

// A row of the property table.
struct StyProperty {
    int32_t slot;            // value slot, or the bit of the flag word for PROP_FLAG
    const char *const *names; // first the property name, then synonyms; NULL-terminated
    int16_t kind;            // PROP_*
    int16_t unitKind;        // UNIT_*
    uint8_t trim;            // 1: each piece of data is stripped of white space
    intptr_t defaultValue;   // points, a letter, a text (const char *) or 0/1
    int16_t keywordList;     // line of the locale's values text, 0 = none
    char **keywords;         // NULL-terminated words, NULL until loaded
};

// The property table, ended by a row whose names are NULL.
extern StyProperty STYproperties[];

// One style or group as written.
struct SoftStyle {
    const char *name;        // upper-cased style name; NULL for groups and placeholders
    const char *groupKey;    // group name as written, or NULL
    StyleSheet *sheet;
    const char *raw[STY_SLOTS];
    const char *rawFlag;     // the text written for "column"
    SoftStyle *next;         // next style of the contextual chain
};

// The style of one element after the cascade. Dimension slots hold two 16-bit
// numbers (points, then device units) packed by STYpack; keywords a letter;
// strings and scripts a const char * (pointer-sized slots).
struct ComputedStyle {
    StyleSheet *sheet;       // NULL once the stylesheet is gone (held records)
    EtBook *book;
    int32_t element;         // negated for a qualified record
    const char *qualifier;
    intptr_t slots[STY_SLOTS];
    uint32_t flags;          // bit 0 "column"
    int32_t holds;           // STYholdStyle count
    bool cached;             // still in its stylesheet's cache
    void *owned;             // texts copied when it left the cache while held
};

// Called for every record the cascade makes (not qualified ones).
typedef void (*StyleHook)(StyleSheet *sheet, intptr_t data, ComputedStyle *style);

struct StyleSheet {
    double displayScale;     // device units per point for lengths
    double zoom;
    Err *err;                // "Styles"
    void *index;             // full-text index handed to scripts
    void *variables;         // variable table handed to scripts
    Falloc *cachePool;       // unused by records (they are heap blocks, see holds)
    Falloc *pool;            // the sheet, its styles, defaults and buffers
    HashTable *values;       // interned computed strings and qualifiers
    HashTable *styles;       // upper-cased name -> SoftStyle
    HashTable *groups;       // group name -> SoftStyle (0 while undefined)
    int32_t cachedCount;     // records made since the last flush
    LongHashTable *cache;    // element id (negated: qualified) -> ComputedStyle
    ComputedStyle *defaults; // table defaults with "#DEFAULT" applied
    ComputedStyle *plainDefaults; // table defaults only
    HashTable *rawValues;    // interned property texts read from the file
    char *sheetAttributes;   // attribute text of the sheet element, or NULL
    Eid revealed;            // element forced visible, 0 = none
    char *valueBuffer;       // STY_BUFFER bytes each
    char *pathBuffer;
    char *attrBuffer;
    StyleHook hook;
    intptr_t hookData;
    Eid *stack;              // element stack of the cascade
    int32_t stackSize;
    int32_t stackUsed;       // entries in use (a cascade entered from a script stacks above)
};

// ---- Property table ---------------------------------------------------------

// Describes a value slot: its first name, kind, whether children inherit it,
// default and keyword list (loaded first from dataDir's values text; NULL
// takes the data directory of the OS layer). False for a slot out of range.
bool STYdescribeProperty(int slot, const char *dataDir, const char **name, int *kind, bool *inherited,
                         intptr_t *defaultValue, char *const **keywords);
// Describes a flag bit: first name, inherited (bit 0 only), default. False when no row has the bit.
bool STYdescribeFlag(int bit, const char **name, bool *inherited, intptr_t *defaultValue);
// Loads the keyword lists from the locale's values text once; NULL does nothing.
void _STYloadKeywordLists(const char *dataDir);
void _STYfreeKeywordLists(void);
// Row index of a property name or synonym (lower case), -1 when unknown.
int _STYfindProperty(const char *name);

// ---- Stylesheets --------------------------------------------------------------

// A new empty stylesheet with its tables and defaults; NULL after 8000 "styles data".
StyleSheet *STYnew(void);
// Reads a stylesheet file (entities searched in dir); NULL with 2000 when the
// file is not a regular file, NULL when it cannot be opened or read.
StyleSheet *STYload(const char *dir, const char *fileName);
// A copy of every group and style of source (with its sheet attributes);
// NULL when source is NULL or memory fails.
StyleSheet *STYcopy(StyleSheet *source);
// Frees the stylesheet; held computed styles stay valid. NULL is ignored.
void STYdestroy(StyleSheet *sheet);
// Nothing: called once when a stylesheet has been obtained for a book.
void STYprepare(StyleSheet *sheet);
// The attribute text of the file's sheet element, or NULL.
const char *STYgetSheetAttributes(StyleSheet *sheet);
// The style for an upper-case context path (the longest matching contextual
// style, else the plain style of the last name); NULL when none.
SoftStyle *STYfindStyle(StyleSheet *sheet, const char *path);

// ---- Computed styles ------------------------------------------------------------

// The computed style of an element (qualified for a non-empty qualifier).
// NULL for a NULL sheet, after 8182 for a NULL book, or when memory fails.
// The record is shared and valid until the next flush unless held.
ComputedStyle *STYgetStyle(StyleSheet *sheet, const char *qualifier, EtBook *book, Eid element);
// Keeps a computed style valid past flushes and STYdestroy until released.
void STYholdStyle(ComputedStyle *style);
// Releases a hold; a record that left the cache is freed with its last hold.
void STYreleaseStyle(ComputedStyle *style);
// Drops every cached style (held ones leave the cache) and rebuilds the defaults.
void STYflushCache(StyleSheet *sheet);
// Flushes when more than STY_CACHE_LIMIT records were made since the last flush.
void STYtrimCache(StyleSheet *sheet);

// Dimension slot parts.
inline intptr_t STYpack(int16_t points, int16_t device)
{
    return (intptr_t)(((uint32_t)(uint16_t)points << 16) | (uint16_t)device);
}
inline int16_t STYpoints(const ComputedStyle *s, int slot) { return (int16_t)(uint16_t)((uint32_t)s->slots[slot] >> 16); }
inline int16_t STYdevice(const ComputedStyle *s, int slot) { return (int16_t)(uint16_t)((uint32_t)s->slots[slot] & 0xFFFF); }
inline char STYkeyword(const ComputedStyle *s, int slot) { return (char)(s->slots[slot] & 0xFF); }
inline const char *STYstring(const ComputedStyle *s, int slot) { return (const char *)s->slots[slot]; }

// Stores a point value and its device value (current ratio, else the display
// scale for lengths); returns the device value. Values are clamped to 16 bits.
int16_t STYsetDimension(ComputedStyle *style, int slot, int32_t points);
void STYsetKeyword(ComputedStyle *style, int slot, int letter);
// Stores the text interned in the stylesheet's value table, or NULL.
void STYsetString(ComputedStyle *style, int slot, const char *text);

// Settings; none flushes the cache. NULL sheets are ignored.
void STYsetStyleHook(StyleSheet *sheet, StyleHook hook, intptr_t data);
void STYsetRevealedElement(StyleSheet *sheet, Eid element);
void STYsetDisplayScale(StyleSheet *sheet, double scale);
void STYsetZoom(StyleSheet *sheet, double zoom);
double STYgetZoom(StyleSheet *sheet);
void STYzoomBy(StyleSheet *sheet, double factor);
void STYsetIndex(StyleSheet *sheet, void *index);
void STYsetVariables(StyleSheet *sheet, void *variables);

// Internal to the module's files.
void _STYbuildDefaults(StyleSheet *sheet);
void _STYapplyStyle(ComputedStyle *record, ComputedStyle *parent, SoftStyle *style, EtBook *book, Eid element);
void _STYfreeCache(StyleSheet *sheet, bool destroying);
