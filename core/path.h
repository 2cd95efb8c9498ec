// Path templates and file search: the fixed table of 97 templates that spells
// the layout of the data directory, their filling and expansion, MAP.TXT, the
// search for files a book refers to and the resolution of public identifiers.
// Not the OS boundary (core/os.h maps internal paths to the system's).
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/fmt.h"

// Indices of the path templates (string 2901 + index of the string table).
enum PathTemplate {
    PATH_JOIN = 0,
    PATH_BOOKS = 1,
    PATH_LIBIDX = 2,
    PATH_BOOK = 3,
    PATH_BOOK_EDIR = 4,
    PATH_TMP = 5,
    PATH_BOOKLIST = 6,
    PATH_BOOKLIST_TMP = 7,
    PATH_BOOK_SGM = 8,
    PATH_BOOK_VDD = 9,
    PATH_BOOK_EMP = 10,
    PATH_BOOK_LOK = 11,
    PATH_BOOK_EDR = 12,
    PATH_BOOK_DAT = 13,
    PATH_BOOK_TAG = 14,
    PATH_BOOK_TDR = 15,
    PATH_EXT_TDR = 16,
    PATH_INDEX_STP = 17,
    PATH_INDEX_GO = 18,
    PATH_BOOK_INDEX = 19,
    PATH_VOCAB = 20,
    PATH_VOCAB_N = 21,
    PATH_VOCAB_BWD = 22,
    PATH_VOCAB_A = 23,
    PATH_INDEX_DAT = 24,
    PATH_INDEX_N = 25,
    PATH_INDEX_TMP = 26,
    PATH_INDEX_LOG = 27,
    PATH_AUTOSAVE = 28,
    PATH_BACKUP = 29,
    PATH_DEFAULT_TV = 30,
    PATH_DEFAULT_V = 31,
    PATH_DEFAULT_REV = 32,
    PATH_DEFAULT_PV = 33,
    PATH_BOOK_FIGURES = 34,
    PATH_BOOK_FIGURE = 35,
    PATH_LOG_FILE = 36,
    PATH_BITMAP_AB = 37,
    PATH_BITMAP_BMP = 38,
    PATH_FONT_MAP = 39,
    PATH_ICON = 40,
    PATH_TEX_INPUT = 41,
    PATH_ICON_DEFAULT = 42,
    PATH_ICONS = 43,
    PATH_PS = 44,
    PATH_HELP = 45,
    PATH_HELP_C = 46,
    PATH_DTDS = 47,
    PATH_ENTS = 48,
    PATH_DEFAULT_NAME = 49,
    PATH_RGB = 50,
    PATH_V20 = 51,
    PATH_ERRORS = 52,
    PATH_MSGS = 53,
    PATH_QUERY = 54,
    PATH_CONFIG_TXT = 55,
    PATH_NOTICE = 56,
    PATH_CASE_MAP = 57,
    PATH_CLASS_FILE = 58,
    PATH_CONFIG = 59,
    PATH_CONFIG_RC = 60,
    PATH_MAP_TXT = 61,
    PATH_BOOK_STYLES = 62,
    PATH_STYLES = 63,
    PATH_EXT_V = 64,
    PATH_EXT_TV = 65,
    PATH_EXT_PV = 66,
    PATH_STYLESHEET = 67,
    PATH_STYLE_V = 68,
    PATH_STYLE_TV = 69,
    PATH_STYLE_PV = 70,
    PATH_PATHS = 71,
    PATH_PATHS_2 = 72,
    PATH_NUMBERED_NAME = 73,
    PATH_ANNOTS = 74,
    PATH_ANNOT_SET_PUBLIC = 75,
    PATH_ANNOT_SET_PRIVATE = 76,
    PATH_ANNOT_CATALOG_PUBLIC = 77,
    PATH_ANNOT_CATALOG_PRIVATE = 78,
    PATH_WORDS = 79,
    PATH_WORDS_2 = 80,
    PATH_EXPORTS = 81,
    PATH_FILTERS = 82,
    PATH_FILTERS_2 = 83,
    PATH_ANNOT_FILE = 84,
    PATH_NAME_FOOTNOTE = 85,
    PATH_NAME_TABLE = 86,
    PATH_NAME_ANNOT = 87,
    PATH_NAME_TOC_ANNOT = 88,
    PATH_NAME_ANNOT_STYLE = 89,
    PATH_NAME_TAGS = 90,
    PATH_NAME_TEXT_BEFORE = 91,
    PATH_NAME_TEXT_AFTER = 92,
    PATH_NAME_QUERY = 93,
    PATH_NAME_HEADER = 94,
    PATH_NAME_FOOTER = 95,
    PATH_INI_NAME = 96,
    PATH_TEMPLATE_COUNT = 97
};

enum {
    PATH_STRING_BASE = 2901, // string-table id of template 0
    PATH_SIZE = 256,         // a search result or candidate buffer (255 characters)
    PATH_FORMAT_SIZE = 128,  // the customary buffer of a formatted path
    PATH_MAP_VALUE_MAX = 255 // characters of a MAP.TXT value
};

// Errors of the module.
enum {
    PATH_ERR_REJECTED = 6511, // a search candidate that is not what was wanted
    PATH_ERR_TOO_LONG = 6512, // a path that does not fit its buffer
    PATH_ERR_ARGUMENTS = 6513, // a template whose conversions do not fit its arguments
    PATH_ERR_NAME = 6516       // a name argument that is not a single path component
};

// The book a search works for.
struct PathContext {
    const char *dtd;      // never set: $(DTD) resolves to nothing
    const char *book;     // the book name
    const char *bookDb;   // the collection directory whose BOOKS folder holds the book
    const char *dataDir;  // the data directory
};

// A resolver of PATHexpandVariables: the replacement of a name, or NULL.
typedef const char *(*PathResolverFn)(void *context, const char *name);

// ---- Templates -------------------------------------------------------------

char *_PATHformatArgs(char *buffer, size_t size, int n, const FmtArg *args, int nargs);

// Fills template n into buffer (size bytes): the template is expanded first
// ($LOCALE and environment variables, ~ and / by OSexpandPath), then filled with
// the typed arguments, then every run of backslashes is folded to one (a
// leading \\ of a UNC path is kept). Arguments are never expanded. Returns the
// buffer; an index outside 0..96 returns an empty text and leaves the buffer
// untouched; a NULL buffer gives NULL. Errors (the buffer emptied, NULL
// returned): 6513 when the arguments do not fit the template's conversions,
// 6516 when a name argument (book, owner, set, file of one folder) holds \, /,
// :, .. or $, 6512 when the path does not fit in size - 1 characters.
template <class... A>
inline char *PATHformatN(char *buffer, size_t size, int n, const A &...a)
{
    FmtArg v[sizeof...(A) + 1] = {_FMTarg(a)...};
    return _PATHformatArgs(buffer, size, n, v, (int)sizeof...(A));
}
// The same into an array, whose true size is the limit.
template <size_t N, class... A>
inline char *PATHformat(char (&buffer)[N], int n, const A &...a)
{
    FmtArg v[sizeof...(A) + 1] = {_FMTarg(a)...};
    return _PATHformatArgs(buffer, N, n, v, (int)sizeof...(A));
}

// The raw text of template n (not filled, not expanded); "" for an index out of
// range. *word (may be NULL) is set to 0.
const char *PATHtemplate(int n, int32_t *word);
// Frees the loaded templates (registered with OSatExit on the first load).
void PATHfreeTemplates(void);

// ---- Variables -------------------------------------------------------------

// output (size bytes) holding text with $(NAME), $NAME and #NAME replaced by the
// resolver's value for NAME (#NAME as "(value)"); a backslash takes the next
// character as it is; names without a value vanish; a replacement that does not
// fit is dropped. The output is always terminated. Returns output.
char *PATHexpandVariables(PathResolverFn resolver, void *context, const char *text, char *output,
                          size_t size);
// The resolver of MAP.TXT values: BOOK, BOOKDB, COLL, DTD, DATA, PLATFORM and DS
// from the context (a PathContext *, case matters), any other name (every name
// without a context) from the environment.
const char *PATHresolveVariable(void *context, const char *name);

// ---- Searches (result buffers of PATH_SIZE bytes) --------------------------

// The value of the first MAP.TXT line whose key is the given one (compared
// through CHARlower and followed by white space or the end of the line), in
// result: leading and trailing blanks dropped, variables replaced through
// PATHresolveVariable, and the value's own text (not the variables' values)
// expanded as OSexpandPath does; a ~ counts as the home directory only where
// the value begins. NULL when there is no map file or no such line.
char *PATHmapLookup(const char *dataDir, const char *bookDb, const char *book, const char *key,
                    char *result);
// The first candidate for fileName (or the MAP.TXT value of key) whose
// OSfileType equals type (1 file, 2 directory): as given, the MAP.TXT value
// when absolute, then in HOME, the book's directory, the ENTS folders of the
// book database and the data directory, then the map value as it stands. The
// file name is expanded once as OSexpandPath does (a ~ only where it begins);
// the folders it is joined to are not. NULL with result emptied when none
// fits; with report set each rejected candidate reports 6511. NULL arguments
// count as empty.
char *PATHfind(const char *dataDir, const char *bookDb, const char *book, const char *fileName,
               const char *key, char *result, int type, bool report);
char *PATHfindFile(const char *dataDir, const char *bookDb, const char *book, const char *fileName,
                   const char *key, char *result, bool report);
// The MAP.TXT of the book (PATHfind of template 61, no key, quietly).
char *PATHfindMapFile(const char *dataDir, const char *bookDb, const char *book, const char *unused,
                      char *result);
// BOOKS\book\defaultName of the book database when it is a file, else PATHfind
// of sysName with the public identifier as MAP.TXT key.
char *PATHfindByPublicId(const char *dataDir, const char *bookDb, const char *book, const char *sysName,
                         const char *publicId, const char *defaultName, char *result);
// The document type definition, control file and query-form file of a book.
char *PATHfindDtd(const char *dataDir, const char *bookDb, const char *book, const char *sysId,
                  const char *publicId, const char *unused, char *result);
char *PATHfindCtl(const char *dataDir, const char *bookDb, const char *book, const char *unused,
                  char *result);
char *PATHfindQrs(const char *dataDir, const char *bookDb, const char *book, const char *unused,
                  char *result);
// The book's stylesheet directory; *how (may be NULL): 1 its own STYLES folder,
// 4 found through the public identifier of STYLES.ent (or the default styles
// identifier), 0 not found (NULL returned).
char *PATHfindStyles(const char *dataDir, const char *bookDb, const char *book, const char *unused,
                     char *result, int32_t *how);
