// Index writer: builds a book's full-text index (INDEX.DAT through the IBASE
// writer, the sorted VOCAB.DAT, the accent table and variant records, wrap
// markers) from its element directory. Not the reader (idx.h).
#pragma once

#include <cstdint>

#include "bookstore/et.h"

struct IdxWriter;

// An empty set of postings to be written as one index.
IdxWriter *IDXWnew(void);
void IDXWfree(IdxWriter *w);
// Adds one posting of (kind, text); postings of one key must come in
// ascending (element, book-wide word) order. Texts over 254 bytes are dropped.
void IDXWadd(IdxWriter *w, int32_t kind, const char *text, uint32_t element, uint32_t word);
// Adds the postings of every word, punctuation mark, element name and
// attribute pair of a book, its elements numbered from offset + 1. With
// counts set, words and element names get one posting per book instead:
// element offset + 1, the word field the number of occurrences (at most 65,535).
bool IDXWaddBook(IdxWriter *w, EtBook *book, uint32_t offset, bool counts);
// Writes INDEX.DAT (with the accent table and variant records) and VOCAB.DAT into dir.
bool IDXWwrite(IdxWriter *w, const char *dir);

// Writes the index of an open book into indexDir (made when missing).
// Postings name the text node holding each word; words and element and
// attribute names are lower-cased. False when a file cannot be written (reported).
bool IDXWbuild(EtBook *book, const char *indexDir);
// The same for book `name` of database `database` into its INDEX folder
// (database\BOOKS\name\INDEX). False when the book does not open.
bool IDXWbuildBook(const char *database, const char *name);
