// The rows of the collection lists and the order and hit filter of the
// multi-collection list: collection headers each followed by their books,
// reduced after a search to the books with hits. No window here.
#pragma once

#include <cstdint>

enum {
    COLL_ROW_COLUMNS = 8,
    COLL_COL_TITLE = 0,      // title (alias) or collection name
    COLL_COL_HITS = 1,       // hit count text
    COLL_COL_EDITION = 2,    // edition date text
    COLL_COL_COLLECTION = 5, // the collection directory the row was listed from (its LIBIDX)
    COLL_COL_DATABASE = 6,   // the book's database, or the header's collection directory
    COLL_COL_NAME = 7,       // the book name, or the header's collection directory
    COLL_LEVEL_HEADER = 1,   // a collection header of the multi-collection list
    COLL_LEVEL_BOOK = 2      // a book row of the multi-collection list
};

// One row of a collection or book list.
struct CollRow {
    int16_t level;
    int16_t picture;
    const char *text[COLL_ROW_COLUMNS];
    bool disabled;
};

// Order of the multi-collection list: the collection (column 5, or column 6
// for a row without one) without regard to ASCII case, so a book whose own
// database lies elsewhere stays under its collection's header; then the level
// (a header before its books), then the sort column without regard to ASCII
// case. Negative, 0 or positive. NULL texts count as "".
int MCLcompare(const CollRow *a, const CollRow *b, int sortColumn);
// True for a hit text that is a positive decimal number.
bool MCLhasHits(const char *hitText);
// Removes, from the last row to the first, every book row whose hit text is
// not a positive number; headers stay. The new row count.
int MCLkeepBooksWithHits(CollRow **rows, int count);
// The row to select in a filtered list: the first book row, or -1 when there
// is none (a header cannot be opened).
int MCLfirstBookRow(CollRow *const *rows, int count);
