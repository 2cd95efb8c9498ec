// The books of a collection: its book list file BOOKLIST.TXT (read with the
// SGML tokenizer) or, without one, its BOOKS folder; book validation, edition
// dates, the collection option's entries and the collection search through
// the library index. No window here: the list panes show what this finds.
#pragma once

#include <cstdint>

struct Err;
struct LibIdx;
struct LibIdxResult;
struct LibIdxWords;

// Reports and statuses.
enum {
    BKL_ERR_LIST_UNREADABLE = 2001, // the book list file cannot be opened as a document (path)
    BKL_ERR_NOT_A_BOOK = 2308,      // a listed book or folder entry is not a book (name)
    BKL_STATUS_MEMORY = 4,          // out of memory
    BKL_STATUS_NO_INDEX = 110,      // the collection has no library index
    BKL_STATUS_NO_RESULT = 111      // the collection search found nothing or failed
};
// Error boxes of a failed collection search.
enum {
    BKL_BOX_WORDS_MISSING = 252,
    BKL_BOX_NO_MATCH = 254,
    BKL_BOX_NO_MEMORY = 4257,
    BKL_BOX_SYNTAX = 4263
};

enum { BKL_NAME_SIZE = 64, BKL_TEXT_SIZE = 256 };

// One book as the reader hands it on. `database` is the directory whose BOOKS
// folder holds the book (a BOOK's own database attribute, else the collection
// directory): its element directory, virtual-document file, edition file and
// the open request all use it.
struct BklBook {
    const char *title;    // the alias, or the name
    const char *name;     // folder name under BOOKS
    const char *database;
    const char *path;     // element directory, or the virtual-document file
    const char *edition;  // edition attribute as written ("" without)
    bool validationOff;   // listed without a check
};

// Takes a book; 0 to go on, another status ends the reading with it.
typedef int (*BklAddFn)(void *data, const BklBook *book);

// Lists the books of the collection directory through add: those of its
// BOOKLIST.TXT, else every entry of its BOOKS folder. A book that is not one
// reports 2308 with its name (not when its hide attribute begins with "t")
// and the others are still listed. 0, BKL_STATUS_MEMORY, add's status, or 0
// after 2001 when the list file cannot be opened (nothing listed).
int BKLread(const char *collectionDir, BklAddFn add, void *data, Err *err);

// A calendar date.
struct BklDate {
    int16_t year;
    int8_t month, day;
};
// An edition attribute: 6 digits (YYMMDD, years below 50 in this century) or
// 8 digits (YYYYMMDD). False for anything else or an impossible date.
bool BKLparseEdition(const char *text, BklDate *date);
// The edition date of a book: the attribute when it was listed without a
// check; else the modification date (UTC) of its edition file
// "%s\BOOKS\%s\QOR\%s.EDR" in its database; else the attribute. False when
// there is none.
bool BKLeditionDate(const BklBook *book, BklDate *date);

// Calls fn for each ';'-separated entry of a collection option (at most 255
// characters each; longer entries are skipped): "name=directory" split at the
// first "=", or a bare directory that is also the name. Empty entries are
// skipped. Returns the number of entries given to fn.
typedef void (*BklCollectionFn)(void *data, const char *name, const char *directory);
int BKLsplitCollections(const char *option, BklCollectionFn fn, void *data);

// A collection search: the library index and the result of a query.
struct BklSearch {
    LibIdx *lib;
    LibIdxResult *result;
    int32_t flags;  // the result flags kept (0x001, 0x200)
    bool perBook;   // 0x200: each book with hits is searched in its own index
    // With perBook, the hits of every book from the library index's word
    // positions when it has them and they answer the query (else NULL, and
    // each book is searched in its own index).
    LibIdxWords *words;
    int32_t *wordCounts;
};
// Searches the library index "%s\LIBIDX" of the collection for the query, or
// for "%s inside <%s>" over the element vocabulary when inside is a non-empty
// element name. 0 with the search filled; BKL_STATUS_NO_INDEX without an index;
// BKL_STATUS_NO_RESULT with *box the error box to show (0: none, as when the
// search failed with numbered reports of its own, which said so already).
int BKLsearch(const char *collectionDir, const char *query, const char *inside, BklSearch *search, int *box);
// The hit text of a book (at least 16 bytes): its hit count in decimal, "0"
// for a book without hits, "-" when the index cannot count it (or, with a
// per-book search, when its own index cannot be searched).
char *BKLhitText(BklSearch *search, const char *database, const char *name, char *text);
void BKLendSearch(BklSearch *search);

// Appends the element names of the collection's library index to names (an
// Ilist of the caller). 0 when the index opened (names may be none),
// BKL_STATUS_NO_INDEX without one.
struct Ilist;
int BKLinsideNames(const char *collectionDir, Ilist *names);
// The query a book opened from the collection runs in its first view (out:
// at least BKL_QUERY_SIZE bytes): with a library index the query widened to
// the book's elements for the "Inside:" element (the query itself when the
// index knows no elements of the book, or without an element); "" when the
// index does not open; without an index the query itself.
enum { BKL_QUERY_SIZE = 768 };
char *BKLbookQuery(const char *collectionDir, const char *query, const char *inside, const char *name, char *out);
// A date as the digits BKLparseEdition reads (8 digits; out: at least 16 bytes).
char *BKLdateDigits(const BklDate *date, char *out);
