// Collection-wide search through a collection's library index: the book list
// (books.lst), the word counts per book ('freqs') and the element postings
// over all books ('elems'). Not the writer (tools/libidxc) nor one book's index.
#pragma once

#include <cstdint>

#include "bookstore/hit.h"
#include "bookstore/idx.h"

struct IbaseFile;
struct Ilist;

enum { LIBIDX_FREQS = 0, LIBIDX_ELEMS = 1, LIBIDX_QUERY_MAX = 767, LIBIDX_EXPAND_MAX = 248 };

struct LibIdx {
    char *dir;
    IbaseFile *books;
    Index *freqs;
    Index *elems;
};

struct LibIdxResult {
    int16_t which;
    HitList *list;
    HitRange *position;
    char query[LIBIDX_QUERY_MAX + 1];
};

// Opens the library index in dir (mode 1 records the directory only). NULL
// without a book list or when neither index opens.
LibIdx *LIBIDXopen(const char *dir, int32_t mode, int32_t reserved);
void LIBIDXclose(LibIdx *lib);
// Runs a query on 'freqs' (which 0) or 'elems' (1); NULL for syntax errors,
// empty results or no memory (the flags say which).
LibIdxResult *LIBIDXsearch(LibIdx *lib, const char *query, int32_t which, int32_t *flags);
void LIBIDXfreeResult(LibIdxResult *result);
// Appends every element name of 'elems' to list: 1; 0 no library; 6 only
// 'freqs' open; 7 neither.
int32_t LIBIDXlistElementNames(LibIdx *lib, Ilist *list);
// The hits of the result in one book: 1 counted, 2 no hit, 3 not in the book
// list, 0 bad arguments or no memory.
int32_t LIBIDXbookHitCount(LibIdx *lib, LibIdxResult *result, int32_t reserved, const char *book, int32_t *count);
// Runs the result's query on one book's own index: 1 searched, 0 when the
// book or its index does not open.
int32_t LIBIDXsearchBook(LibIdxResult *result, const char *database, const char *book, int32_t *count);
// The query widened to the elements named for (book, qualifier): 1 written, 0 otherwise.
int32_t LIBIDXexpandQuery(LibIdx *lib, const char *qualifier, const char *query, const char *name, char *out);
int32_t LIBIDXbookName(LibIdx *lib, uint32_t number, char *name);
int32_t LIBIDXnextBook(LibIdx *lib, LibIdxResult *result, char *name, int32_t *count);
int32_t LIBIDXpreviousBook(LibIdx *lib, LibIdxResult *result, char *name, int32_t *count);
void LIBIDXresetCursor(LibIdxResult *result);
void LIBIDXsetAccentOptions(LibIdx *lib, uint8_t noAccent, uint8_t accent);
