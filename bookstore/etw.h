// Element-directory writer: builds the .EDR, .DAT and .TAG files of a book
// (and its .TDR TOC directories) from a stream of start, end, text and data
// events in document order. The compiler and the tests use it; the reader
// side is et.h. It does not parse SGML.
#pragma once

#include <cstdint>
#include <string>

#include "bookstore/et.h"

struct EtWriter;

enum {
    ETW_TEXT_PIECE = 2047 // a text node holds at most this many characters
};

// A writer for book `book` of database directory `database`: the files go to
// database\BOOKS\book\QOR (made when missing). With huffman set, text nodes
// are Huffman-coded. NULL when the folder or the files cannot be made (reported).
EtWriter *ETWnew(const char *database, const char *book, bool huffman);
// Sets the book revision of the header.
void ETWsetRevision(EtWriter *w, int32_t revision);
// Opens an element with its attribute text (blank-separated name=value pairs,
// NULL or "" for none); `empty` marks an element without end tag, which gets
// no children (the writer closes it at once). Its number, 0 on failure.
Eid ETWstartElement(EtWriter *w, const char *name, const char *attrs, bool empty);
// Closes the innermost open element.
bool ETWendElement(EtWriter *w);
// Appends character data; adjacent data becomes one text, split into nodes of
// at most ETW_TEXT_PIECE characters at word boundaries when it is longer.
bool ETWtext(EtWriter *w, const char *text, size_t length);
// An SDATA entity reference: a node "#SDATA" with attributes NAME and TEXT.
Eid ETWsdata(EtWriter *w, const char *entityName, const char *text);
// An other-data node (raw bytes, at most 65,535).
Eid ETWdata(EtWriter *w, const void *bytes, size_t length, const char *name);
// The number of nodes so far and the word number the next word gets.
uint32_t ETWnodeCount(EtWriter *w);
uint32_t ETWnextWord(EtWriter *w);
// Writes the files; every element must be closed. False on a failed write.
bool ETWfinish(EtWriter *w);
// After ETWfinish: writes TOC directory `name` from entries in document order
// (element, level 1 up); record size 6, or 8 when a level or count needs it or
// recordSize is 8. False on a failed write or an entry outside the book.
bool ETWwriteToc(EtWriter *w, const char *name, const Eid *elements, const int32_t *levels, uint32_t count,
                 int recordSize);
// After ETWfinish: the last node of an element's subtree and its tag name.
Eid ETWlastDescendant(EtWriter *w, Eid e);
const char *ETWname(EtWriter *w, Eid e);
// Frees the writer (removes nothing written).
void ETWfree(EtWriter *w);
// The last error text of the writer ("" when none).
const char *ETWerror(EtWriter *w);
// Appends one name=value pair to attribute text, quoting the value when it
// holds blanks, quotes or is empty (a value holding both quote characters has
// its double quotes written as single ones).
void ETWappendAttribute(std::string &text, const char *name, const char *value);
