// Element directory of a compiled book: opening and closing a book (or a
// virtual document made of books), its element records, names, attributes and
// content text. Navigation lives in etnav.h, text queries in etquery.h, the TOC
// directory in toc.h, location specifiers in loc.h, sub-documents in vdoc.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/bio.h"
#include "core/err.h"
#include "core/falloc.h"

typedef uint32_t Eid;

enum : uint16_t { ET_TAG = 0xDADA };

// Kinds of EtBook.
enum { ET_BOOK_VIRTUAL = 0, ET_BOOK_NAMED = 1, ET_BOOK_SUBDOC = 2 };

// Node kinds of ETgetKind (a bit set).
enum {
    ET_KIND_NO_END = 1,
    ET_KIND_ELEMENT = 2,
    ET_KIND_DATA = 4,
    ET_KIND_TEXT_BIT = 8,
    ET_KIND_SDATA_BIT = 16,
    ET_KIND_OTHER_BIT = 32,
    ET_KIND_EMPTY = 3,  // element without end tag
    ET_KIND_SDATA = 19, // SDATA entity reference
    ET_KIND_TEXT = 12,  // text node
    ET_KIND_OTHER = 36  // other data (equation data and the like)
};

enum : uint32_t {
    EDIR_VERSION = 0x00020000u,
    ET_HEADER_SIZE = 120,
    ET_RECORD_SIZE = 24,
    ET_PAGE_RECORDS = 128,
    ET_FLAG_HUFFMAN = 1 // header flags: text nodes are Huffman-coded
};

// Record flags (the top byte of the word at record offset 8).
enum {
    ET_REC_SPLIT = 0x01,
    ET_REC_CHILDREN = 0x02,
    ET_REC_DATA = 0x04,
    ET_REC_TEXT = 0x08,
    ET_REC_PARENT_FAR = 0x10,
    ET_REC_PREV_FAR = 0x20,
    ET_REC_NO_END = 0x40
};

// Errors of the book store's element directory.
enum {
    ET_ERR_OPEN = 2000,       // a file cannot be opened (path)
    ET_ERR_READ = 2001,       // a .DAT read failed ("datafile")
    ET_ERR_NO_TEXT = 2194,    // a text node without text (element)
    ET_ERR_NESTING = 4190,    // opens nested deeper than 10 (book name)
    ET_ERR_NO_SUBDOC = 4191,  // an element that belongs to no sub-document
    ET_ERR_VIRTUAL = 4192,    // record access on a virtual document
    ET_ERR_TOC_INDEX = 4193,  // TOC index beyond the sub-documents' directories
    ET_ERR_VDD_EMPTY = 4194,  // the .VDD names no sub-document
    ET_ERR_VDD_SUBDOC = 4195, // a sub-document cannot be opened (name, database)
    ET_ERR_MAGIC = 6190,      // bad magic, short header or bad version (path)
    ET_ERR_VERSION = 6191,    // wrong .EDR version or record size
    ET_ERR_COUNT = 6192,      // too few elements
    ET_ERR_TAGS = 6193,       // .TAG cannot be read
    ET_ERR_DAMAGED = 6194,    // a record whose links, offsets or lengths do not fit the files (element)
    ET_ERR_NO_TOC = 6195,     // a TOC read or seek without an open TOC directory
    ET_ERR_NO_MEMORY = 8000,  // no memory (what for)
    ET_ERR_POOL = 8191        // a shared block pool cannot be made
};

// An open book or virtual document.
struct EtBook {
    Falloc *pool;       // owns the book, its strings and buffers
    Err *err;           // module "Et"
    uint16_t tag;       // ET_TAG while open
    Eid root;           // always 1
    char *bookName;
    char *database;
    int16_t kind;       // ET_BOOK_*
    int32_t revision;
    uint32_t flags;
    int16_t depth;      // 0 for a book opened by name, parent's + 1 for a sub-document
    uint32_t elementCount;
    int64_t dataSize;   // size of the .DAT file (virtual: the sum)
    uint32_t tocCount;  // records of the open TOC directory
    int16_t isVirtual;
    void *state;        // EtFileState of a book, VdocMap of a virtual document
    bool damageReported; // one report of ET_ERR_DAMAGED per book is enough
};

// ---- Open and close ----------------------------------------------------------

// Opens book of the book database directory database (a virtual document when
// BOOKS\book\book.VDD lists sub-documents). NULL when either name is NULL or the
// book cannot be opened (reported). `reserved` is not used.
EtBook *ETopenBook(const char *database, const char *book, int32_t reserved);
// Opens a book with a given pool and error object (kind 2, a sub-document) or
// its own (kinds 0 and 1). NULL on failure, with nothing left open.
EtBook *ETopen(Falloc *pool, Err *err, int kind, const char *database, const char *book, int depth);
// Closes the book, its files and, for a virtual document, its sub-documents. NULL is ignored.
void ETcloseBook(EtBook *book);

// Revision, header flags, book name and database directory; with a non-zero
// element of a virtual document, those of the sub-document holding it (4191
// and 0 or NULL when none holds it).
int32_t ETgetRevision(EtBook *book, Eid element);
uint32_t ETgetFlags(EtBook *book, Eid element);
const char *ETgetBookName(EtBook *book, Eid element);
const char *ETgetDatabase(EtBook *book, Eid element);
// 1.
Eid ETgetRoot(EtBook *book);

// ---- Records, names and text -----------------------------------------------
// Strings come from module-wide buffers valid until the next call of the same
// kind, for any book. Elements outside the book give 0 / NULL / "".

// ET_KIND_* of the node; 0 for the root of a virtual document and for node 0
// or a node outside the book.
int ETgetKind(EtBook *book, Eid element);
bool ETisText(EtBook *book, Eid element);
// Comma-separated tag names from the root to the node; "" for element 0.
const char *ETgetContext(EtBook *book, Eid element);
// The last name of the context path.
const char *ETgetName(EtBook *book, Eid element);
// The decoded text of a text node; NULL for other nodes, on a failed read
// (2001) or for a text node without text (2194).
const char *ETgetText(EtBook *book, Eid element);
// True for a data node, with the .DAT file, offset and length of its data.
bool ETgetDataExtent(EtBook *book, Eid element, BioId **file, int64_t *offset, int32_t *length);
// The .DAT length of a data node, -1 for an element.
int32_t ETgetDataLength(EtBook *book, Eid element);
// The attribute text of an element; NULL for data nodes and elements without attributes.
const char *ETgetAttributes(EtBook *book, Eid element);
// The named attribute's value in buffer (emptied first), cut to size - 1; NULL
// when buffer is NULL, the element has no attributes or lacks the name.
char *ETgetAttribute(EtBook *book, Eid element, const char *name, char *buffer, int32_t size,
                     const unsigned char *caseMap);
int32_t ETcountAttributes(EtBook *book, Eid element);
// The n-th pair (from 1); the name buffer, NULL when there are fewer pairs.
char *ETgetAttributePair(EtBook *book, Eid element, int32_t n, char *name, char *value, int32_t size,
                         const unsigned char *caseMap);
// The document type name (the root's "doctype", lower case) in a static buffer; "" when absent.
const char *ETgetDoctype(EtBook *book);
// "<NAME attrs>" (an SDATA reference "&name;") in buffer, never more than size
// - 1 characters; NULL (buffer emptied) for text nodes and sizes below 1.
char *ETformatStartTag(EtBook *book, Eid element, char *buffer, int32_t size);
char *ETformatStartTagName(EtBook *book, Eid element, char *buffer, int32_t size);
// "</NAME>"; NULL for data nodes, SDATA references and elements without end tag.
char *ETformatEndTag(EtBook *book, Eid element, char *buffer, int32_t size);
// A new block (free with OSfree) holding the subtree's text, children separated
// by CR LF turned into blanks, at most maximum - 1 characters (negative: no
// limit); NULL for 0 or when memory is short.
char *ETgetContentText(EtBook *book, Eid element, int32_t maximum);
// The same with start and end tags; text is escaped ("&lt;", "&amp;") so the
// result is SGML, and a start tag is never cut.
char *ETgetContentMarkup(EtBook *book, Eid element, int32_t maximum);
// The record word at offset 12 of an element; 1 for data nodes.
uint32_t ETgetGcnum(EtBook *book, Eid element);
// The word number of the first full-text word at or after the node; -1 when the book has no data node.
int32_t ETgetWordNumber(EtBook *book, Eid element);
// Nodes in the subtree, the node included (0 for a node outside the book).
uint32_t ETsubtreeSize(EtBook *book, Eid element);
