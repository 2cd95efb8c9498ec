// Library index writer: builds a collection's LIBIDX directory (the book list
// books.lst, the per-book word counts 'freqs' and the collection-wide element
// postings 'elems') from its books. The reader is libidx.h.
#pragma once

#include <cstdint>

// Writes the library index of count books (books[i] of database databases[i])
// into dir. Book i's elements are numbered in the collection after those of
// the books before it; its first number stands for it in 'freqs'. elementNames
// (may be NULL, or hold NULL entries) gives the "#"-separated element names
// of each book's expansion record. Every book is opened before anything is
// written, and the new index is made whole in the folder dir.new beside dir
// before it replaces the old one, so on failure (false: a book does not open
// or a file cannot be written) an existing index is left as it was.
bool LIBIDXWbuild(const char *dir, int32_t count, const char *const *databases, const char *const *books,
                  const char *const *elementNames);
