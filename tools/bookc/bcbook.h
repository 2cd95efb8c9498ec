// The book side of the compiler: turns document events (elements, text, SDATA,
// data) into an element directory through the writer, keeps the TOC entries
// the options ask for and writes the TOC directories at the end. Listeners
// see every text with its first word number (the full-text index hooks here).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bookstore/etw.h"

// One TOC directory to build: the element names that make its entries, each
// with its level.
struct BcToc {
    std::string name;
    std::vector<std::pair<std::string, int32_t>> elements;
    std::vector<Eid> entries;
    std::vector<int32_t> levels;
};

// Called for each piece of text with the node it became and its first word number.
typedef void (*BcTextListener)(void *data, Eid node, uint32_t firstWord, const char *text, size_t length);

struct BcBook {
    EtWriter *writer = nullptr;
    std::vector<BcToc> tocs;
    std::vector<bool> emptyStack; // per open source element: declared empty (no end of its own)
    bool rootOpen = false;
    bool defaultToc = true; // without TOC options: the document type's TOC (bcbook.cpp)
    std::string doctype;
    std::vector<std::pair<BcTextListener, void *>> listeners;
    std::string error;
};

// Opens the writer; false with the reason in book->error.
bool BCopen(BcBook *book, const char *database, const char *name, bool huffman, int32_t revision);
// Parses a TOC option "NAME=GI:LEVEL,GI:LEVEL"; false when malformed.
bool BCaddTocOption(BcBook *book, const char *option);
void BCdoctype(BcBook *book, const std::string &name);
// A start tag (attribute text already made with ETWappendAttribute).
void BCstart(BcBook *book, const std::string &gi, const std::string &attrs, bool empty);
void BCend(BcBook *book);
void BCtext(BcBook *book, const std::string &text);
void BCsdata(BcBook *book, const std::string &entity, const std::string &text);
// Writes the files and TOC directories; false with the reason in book->error.
bool BCfinish(BcBook *book);
void BCclose(BcBook *book);
