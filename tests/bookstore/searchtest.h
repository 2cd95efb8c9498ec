// Helpers of the search tests: a book written from an outline with its index
// built, opened as book and Index, and a brute-force word scan of its text.
#pragma once

#include <string>
#include <vector>

#include "bookstore/et.h"
#include "bookstore/hit.h"
#include "bookstore/idx.h"

struct SearchBook {
    std::string db, name;
    EtBook *book = nullptr;
    Index *index = nullptr;
    // Writes and indexes the book; false on any failure.
    bool make(const std::string &db, const std::string &name, const std::string &outline);
    // Opens book and index of an existing book (an index set for a virtual document).
    bool open(const std::string &db, const std::string &name);
    void close();
    ~SearchBook() { close(); }
};

// One word occurrence of the oracle: text node, book-wide word number, the word lower-cased.
struct SearchWord {
    uint32_t node;
    int32_t word;
    std::string text;
};
// Every word of the book read straight from its text nodes.
std::vector<SearchWord> SEARCHTESTwords(EtBook *book);
// The hits of a list as (element, word, length) triples.
std::vector<std::vector<int64_t>> SEARCHTESThits(HitList *list);
