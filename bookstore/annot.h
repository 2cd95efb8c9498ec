// Annotation sets: the notes, bookmarks and links of one book for one owner,
// kept in memory by element number, and their annotation files (ANNOTLIST
// markup). Not responsible for where the files live or for showing them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

struct Err;
struct Falloc;
struct HashTable;
struct LongHashTable;

// One annotation (from the set's pool; strings interned in the set).
struct AnnotLink {
    int16_t access;       // bit index in access masks (0 and 1 are used)
    int64_t time;         // seconds since 1970
    const char *owner;
    const char *title;
    const char *linkType;
    const char *targetType;  // inline type that opens the annotation
    const char *targetValue; // its argument text
    AnnotLink *nextFree;
};

struct AnnotSet {
    Err *err;              // module "Annot"
    HashTable *strings;    // interns every string of the set
    Falloc *pool;
    LongHashTable *table;  // element -> AnnotLink*, newest first per element
    const char *name;
    const char *owner;     // the user the set was made for
    const char *book;
    int16_t revision;
    AnnotLink *freeList;
};

// Copies of one damaged file beside it (path.bad, path.bad.1, ...).
enum { ANNOT_COPIES_MAX = 9999 };

// Errors of this module.
enum {
    ANNOT_ERR_CREATE = 2000,    // file cannot be created (path)
    ANNOT_ERR_WRITE = 2002,     // a write failed; the old file is kept (path)
    ANNOT_ERR_REVISION = 2430,  // negative revision
    ANNOT_KEPT_OLD = 2431,      // an older file was kept beside the new one (path, new path)
    ANNOT_ERR_KEEP = 2432,      // the older file could not be kept; nothing written (path)
    ANNOT_DAMAGED_KEPT = 2433,  // a file that did not read whole was kept as it is (path, copy)
    ANNOT_DAMAGED_UNKEPT = 2434, // a file that did not read whole could not be copied (path)
    ANNOT_ERR_TAG = 4433,       // unexpected tag (tag, path)
    ANNOT_ERR_READ = 6430,      // not readable as a document (path)
    ANNOT_ERR_MEMORY = 6006     // out of memory (what)
};

// A new empty set owned by the current user (OSuserName); NULL name or book
// become "". NULL when memory is short.
AnnotSet *ANNOTnewSet(const char *name, const char *book, int16_t revision);
// Destroys the set with its strings and records; NULL is ignored.
void ANNOTfreeSet(AnnotSet *set);

// Adds an annotation at the element (newest first among the element's); NULL
// owner: the set's owner; other NULL strings are stored as "". 0, or -1 when
// memory is short (reported; the set stays as it was).
int ANNOTadd(AnnotSet *set, int32_t element, const char *title, const char *owner, int16_t access,
             int64_t time, const char *linkType, const char *targetType, const char *targetValue);
// Removes the element's n-th (1-based) annotation: 0, or 1 when it has fewer.
// The set's cursor is kept.
int ANNOTdeleteNth(AnnotSet *set, int32_t element, int32_t n);
// True when the element has an annotation.
bool ANNOThasAny(AnnotSet *set, int32_t element);
// True with the link type and access of the element's first (newest)
// annotation and the element's number of annotations; false when it has none.
// Outputs may be NULL.
bool ANNOTsummarize(AnnotSet *set, int32_t element, const char **linkType, int32_t *count, int16_t *access);
// Removes every annotation (records kept for reuse); 0.
int ANNOTclear(AnnotSet *set);

// The set's one cursor. ANNOTfirstAt places it at the element's annotations,
// ANNOTnextAt gives them one by one (false at their end); ANNOTrewind places it
// before the whole set, ANNOTnext walks every annotation in table order.
// ANNOTgetNth gives the element's n-th annotation (moving the cursor); false
// when it has fewer. Outputs may be NULL; strings belong to the set.
void ANNOTfirstAt(AnnotSet *set, int32_t element);
bool ANNOTnextAt(AnnotSet *set, const char **title, const char **owner, int16_t *access, int64_t *time,
                 const char **linkType, const char **targetType, const char **targetValue);
void ANNOTrewind(AnnotSet *set);
bool ANNOTnext(AnnotSet *set, int32_t *element, const char **title, const char **owner, int16_t *access,
               int64_t *time, const char **linkType, const char **targetType, const char **targetValue);
bool ANNOTgetNth(AnnotSet *set, int32_t element, int32_t n, const char **title, const char **owner,
                 int16_t *access, int64_t *time, const char **linkType, const char **targetType,
                 const char **targetValue);

// Reads an annotation file into the set, adding to what it holds; each
// element is the file's number plus offset. expectedBook NULL: any book;
// expectedRevision -1: any revision (so is a set revision of 0). 0 read;
// 1 cannot open or parse (6430); 2 the file is of another book; 3 of another
// revision (annotations before the ANNOTLIST tag are kept, none after it).
// A file of the book that does not read whole (no list or no end of it, a
// link never ended, a source without an element number, an unknown tag, text
// or markup errors between the tags) is copied as it is beside itself (path.bad,
// numbered when taken) before anything can replace it, and that is reported
// once (2433; 2434, once in a run, when no copy can be made): a copy holding
// the same bytes already there is not made or reported again.
int ANNOTreadFile(AnnotSet *set, const char *path, const char *expectedBook, int32_t expectedRevision,
                  int32_t offset);
// ANNOTreadFile with the set's book and revision and offset 0.
int ANNOTload(AnnotSet *set, const char *path);

// Writes the selected annotations as an annotation file through a safe save
// (temporary file, every write checked, then renamed over the old file). An
// annotation is selected when its owner is the set's owner and the mask has
// bit (1 << access), or whatever its owner and access when the mask has bit 2
// (4). With first >= 0 only elements first..last are written, each as element
// + offset. book NULL: the set's. An existing file at path that this set could
// not have read (another book, another non-zero revision, or not an
// annotation file) is first renamed beside it (path.rN, path.other, path.bad,
// numbered when taken) and reported as 2431; so is a file of the book that
// does not read whole (2433) unless a copy holding its bytes is there. 0 written; 1 the file cannot be
// created (2000), a write failed (2002) or the older file cannot be kept
// (2432): in each case the old file is left whole.
int ANNOTwriteFile(AnnotSet *set, const char *path, uint32_t mask, const char *book, int32_t revision,
                   int32_t first, int32_t last, int32_t offset);
// ANNOTwriteFile with the set's book and revision, no range and offset 0.
int ANNOTsave(AnnotSet *set, const char *path, uint32_t mask);

// ---- Values in annotation and journal files ---------------------------------
// Texts are written with SGML numeric character references (&#N;) for "&",
// "<", ">", both quotes, every control character and the blanks a reader
// would squeeze or trim, so that any text reads back exactly; readers decode
// them (a reference to 0 or above 255 stays as written).

// Appends text escaped to out (NULL: nothing). Blanks are escaped at both ends
// and after a blank, where literals squeeze them and content trims them.
void ANNOTescape(std::string &out, const char *text);
// Decodes the character references of text in place; returns text.
char *ANNOTunescape(char *text);
