// Helpers of the book store tests: small books written with the element-
// directory writer from a compact outline, byte patches for damaged files,
// and a recorder of error reports.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bookstore/et.h"
#include "bookstore/etw.h"

// Writes book `name` of database `db` from an outline: "<A x=1>" opens an
// element, "</>" closes the innermost, "<B/>" is an empty element, "&name;" an
// SDATA reference, anything else is text. TOC entries come from `toc` (element
// name, level) pairs matched in document order. True on success.
bool BOOKTESTwrite(const std::string &db, const std::string &name, const std::string &outline, bool huffman = false,
                   const std::vector<std::pair<std::string, int>> &toc = {}, const std::string &tocName = "TOC");
// Path of one of the book's files ("EDR", "DAT", "TAG", or a TOC name + ".TDR").
std::string BOOKTESTfile(const std::string &db, const std::string &name, const std::string &ext);
// Overwrites bytes of a file at an offset; true on success.
bool BOOKTESTpatch(const std::string &path, size_t offset, const std::string &bytes);
// Big-endian bytes of a 32-bit or 16-bit number.
std::string BOOKTESTbe32(uint32_t v);
std::string BOOKTESTbe16(uint16_t v);

// Collects report numbers while alive.
struct BookTestReports {
    BookTestReports();
    ~BookTestReports();
    bool has(int number) const;
    std::vector<int> numbers;
};
