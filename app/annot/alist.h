// Rows of the annotation list: the type of an annotation's type text, the
// texts of the six columns, the sort comparison and who may delete a row.
// Portable; the owner-drawn list box that shows the rows is CtlAnnotList.
#pragma once

#include <cstdint>

struct AnnotSet;
struct EtBook;
struct Falloc;

enum {
    ALIST_TYPE_DEFAULT = 0,
    ALIST_TYPE_NOTE = 1,
    ALIST_TYPE_BOOKMARK = 2,
    ALIST_TYPE_HYPERLINK = 3,
    ALIST_TYPE_COUNT = 4,
    ALIST_COLUMNS = 6
};
// Column flags of ALISTfill.
enum {
    ALIST_SHOW_TITLE = 0x02,
    ALIST_SHOW_OWNER = 0x04,
    ALIST_SHOW_TYPE = 0x08,
    ALIST_SHOW_ACCESS = 0x10,
    ALIST_SHOW_DATE = 0x20,
    ALIST_SHOW_LOCATION = 0x40
};
// Results of ALISTfill.
enum { ALIST_OK = 0, ALIST_NO_SET = 2, ALIST_NO_MEMORY = 4 };

// The catalog texts the rows use: type names (as annotation data names the
// types) and display names per type index (index 0 empty), "Private",
// "Public" and "Unknown".
struct AlistTexts {
    const char *typeName[ALIST_TYPE_COUNT];
    const char *displayName[ALIST_TYPE_COUNT];
    const char *privateText, *publicText, *unknownText;
};

// Formats a date into out (size bytes) for the date column.
typedef void (*AlistDateFn)(int64_t time, char *out, int size);
// Names the place of an element for the location column into out (size
// bytes); false leaves the column the element number.
typedef bool (*AlistPlaceFn)(void *data, uint32_t element, char *out, int size);
// A place name holds at most ALIST_PLACE_CHARS - 1 characters of its text
// (as many as the TOC prints of a title).
enum { ALIST_PLACE_CHARS = 80 };

// One row: the type index, the column texts (NULL for a column not shown),
// the raw owner, the stored time and the element.
struct AlistRow {
    int16_t level;       // 1
    int16_t typeIndex;
    const char *text[ALIST_COLUMNS];
    const char *owner;   // as stored ("unknown" unchanged)
    int64_t time;
    uint32_t element;
};

// The rows of one fill, in a pool of their own. Invariant: rows[0..count-1]
// point into pool; a NULL pool means no rows.
struct AlistRows {
    Falloc *pool;
    AlistRow **rows;
    int32_t count, capacity;
};

// The type index of an annotation's type text: the first type whose name
// equals it without regard to case, 0 when none.
int ALISTtypeIndex(const AlistTexts *texts, const char *typeText);
// Replaces the rows with one per annotation of the set, at the element (0:
// the whole set) with the flags' columns: ALIST_OK, ALIST_NO_SET without a
// set, ALIST_NO_MEMORY when memory runs out (no rows are kept then). The date
// formatter may be NULL (dates then as numbers), and so may the place namer
// (locations then as element numbers); the rows keep their elements either way.
int ALISTfill(AlistRows *rows, AnnotSet *set, uint32_t element, uint32_t flags, const AlistTexts *texts,
              AlistDateFn date, AlistPlaceFn place = nullptr, void *placeData = nullptr);
void ALISTfree(AlistRows *rows);
// The sort order of two rows by a column: the location numerically
// (unsigned), the date by stored time (signed), the others by text without
// regard to ASCII letter case; -1, 0 or 1.
int ALISTcompare(const AlistRow *a, const AlistRow *b, int column);
// True when the user may be offered Delete for a row of that owner: both
// known and equal, "unknown" on either side counting as unknownText.
bool ALISTcanDelete(const char *user, const char *owner, const char *unknownText);
// The 1-based place of a row's annotation among the annotations of its
// element in the set (the order the view's events count in), found by
// title, owner and time; 0 when the set no longer holds it.
int ALISTsetPosition(AnnotSet *set, const AlistRow *row);
// The place of an element as a reader knows it, into out (size bytes): the
// title of the section of the book's TOC directory tocName that holds it
// (the text of the entry's first child, as the TOC lists it), else the
// text of the element itself; white space runs as one blank. False (out
// empty) when neither has text.
bool ALISTplaceName(EtBook *book, const char *tocName, uint32_t element, char *out, int size);
// ASCII letters compared without regard to case; -1, 0 or 1.
int ALISTcaseCompare(const char *a, const char *b);
