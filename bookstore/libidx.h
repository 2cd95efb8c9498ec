// Collection-wide search through a collection's library index: the book list
// (books.lst), the word counts per book ('freqs'), the element postings over
// all books ('elems') and the optional word positions that let 'elems' count
// phrases per book. Not the writer (libidxw.h) nor one book's index.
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

// ---- Word positions --------------------------------------------------------------
//
// 'elems' holds every word and punctuation posting of each book as the book's
// own index does: elements in the collection's numbering, words in the
// book's own numbering. The optional file LIBIDX_WORDS_FILE says so (only our
// writer makes it) and gives where each book starts; a reader that does not
// know it passes it by, and without it a phrase is checked in each book's own
// index. Layout, numbers big-endian 32-bit: LIBIDX_WORDS_MAGIC, the version,
// the book count N, the sizes of elems\INDEX.DAT and elems\VOCAB.DAT it was
// written with (each as two numbers, high half first), the first element of
// each book in ascending order (N numbers), and the last element of the last
// book. The file is not used when 'elems' does not have those sizes.
//
// A book's word numbers are moved apart from every other book's by wrap
// markers (each adds IDX_WRAP to the words after it): LIBIDX_WORDS_PADDING of
// them at the first element of each book, which holds no words. So every word
// of a book keeps its distance to every other word of the book, and lies more
// than IDX_WRAP words (more than any distance of the query language) away from
// the words of any other book: a query of words finds in each book what the
// book's own index finds.
#define LIBIDX_WORDS_FILE "words.pos"
#define LIBIDX_WORDS_MAGIC "LIWP"
enum { LIBIDX_WORDS_VERSION = 1, LIBIDX_WORDS_PADDING = 2, LIBIDX_WORDS_HEADER = 28 };

struct LibIdxWords {
    Index *index;    // 'elems' opened again, with the books' markers added to its own
    int32_t count;   // books
    uint32_t *first; // count + 1 entries: each book's first element, then the last one's last + 1
};

// The word positions of an open library index: NULL when it has none, they
// do not fit its 'elems', or memory is short (a phrase is then checked in
// each book's own index).
LibIdxWords *LIBIDXopenWords(LibIdx *lib);
void LIBIDXcloseWords(LibIdxWords *words);
// The hits of a query in each book (words->count numbers, in the order of
// words->first; the caller frees them with OSfree), NULL when the positions
// cannot answer it: a query on elements or with a "*" word, which depend on the
// books' element trees or on a book's edges, or a failed search (*flags).
int32_t *LIBIDXwordCounts(LibIdxWords *words, const char *query, int32_t *flags);
// The place in words->first of the book whose first element is first, -1 when none.
int32_t LIBIDXwordBook(const LibIdxWords *words, uint32_t first);
// The same for a book named as in the book list (any case), -1 when not listed.
int32_t LIBIDXwordBookNamed(LibIdx *lib, const LibIdxWords *words, const char *book);
