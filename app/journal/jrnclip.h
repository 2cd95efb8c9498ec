// Journal entries as the clipboard carries them: one line per entry of ten
// key="value" pairs, and the rows of the entry list (Book and Reference from
// the entry's title).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct HistList;

enum {
    JRNCLIP_BOOK_MAX = 63,     // characters of a row's Book text
    JRNCLIP_VALUE_MAX = 1023   // characters of a pasted text value
};

// One entry as a pasted line gives it.
struct JournalLine {
    std::string title, comment, vbook, book, view;
    int16_t genre = 0, revision = 0;
    int32_t root = 0, element = 0;
    int64_t stamp = 0;
};

// Appends the line of entry n (from 1) with its line feed. Values keep "&",
// '"' and control characters as "&#N;" references, so that any title reads
// back as one entry with the same text.
void JRNCLIPwriteLine(HistList *list, int32_t n, std::string &out);
// The lines of the entries, in the order given.
std::string JRNCLIPwrite(HistList *list, const std::vector<int32_t> &entries);
// The entries of a clipboard text, in text order (a last line without its line
// feed counts). Values without references read as they stand.
std::vector<JournalLine> JRNCLIPread(const char *text);
// Pastes lines into the list at a position (0 appends): the lines keep their
// order in front of the entry at the position. The number of entries added.
int32_t JRNCLIPpaste(HistList *list, int32_t position, const std::vector<JournalLine> &lines);
// The row texts of an entry: with a colon in the title the part before it and
// the rest; otherwise the book's name and the whole title. Book is cut to 63
// characters; Reference loses its carriage returns, and its line feeds become
// blanks except those before the first other character, which go.
void JRNCLIProwTexts(const char *title, const char *bookName, std::string &book, std::string &reference);
