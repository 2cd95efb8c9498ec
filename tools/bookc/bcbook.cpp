// The book side of the compiler (see bcbook.h).
#include "tools/bookc/bcbook.h"

#include <cstdlib>
#include <cstring>

#include "core/char.h"
#include "core/str.h"

// Must succeed before the other functions are used, because they pass the writer on without
// checking it. The revision is set before any element is written.
bool BCopen(BcBook *book, const char *database, const char *name, bool huffman, int32_t revision)
{
    book->writer = ETWnew(database, name, huffman);
    if (!book->writer) {
        book->error = std::string("cannot create the book files of ") + name + " in " + database;
        return false;
    }
    ETWsetRevision(book->writer, revision);
    return true;
}

// Without "=" the whole option is the list and the name is TOC: "H1,H2:2" gives H1 level 1 and H2
// level 2. The book gets the TOC only after every item has passed, so a refused option changes
// nothing.
bool BCaddTocOption(BcBook *book, const char *option)
{
    const char *eq = strchr(option, '=');
    BcToc toc;
    toc.name = eq ? std::string(option, eq - option) : "TOC";
    std::string list = eq ? eq + 1 : option;
    if (toc.name.empty() || list.empty()) return false;
    size_t at = 0;
    // The end position itself is still visited, so a trailing comma as in "H1:1," gives an empty
    // item and the option is refused.
    while (at <= list.size()) {
        size_t comma = list.find(',', at);
        std::string item = list.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        size_t colon = item.find(':');
        std::string gi = item.substr(0, colon);
        // A level that is not a number reads as 0 from atoi and fails the range check below.
        int32_t level = colon == std::string::npos ? 1 : atoi(item.c_str() + colon + 1);
        if (gi.empty() || level < 1 || level > 255) return false;
        toc.elements.push_back({gi, level});
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    book->tocs.push_back(toc);
    return true;
}

// Has an effect only before the first BCstart, which uses the name for the root's attribute and
// for the default TOC.
void BCdoctype(BcBook *book, const std::string &name) { book->doctype = name; }

// The TOC of a book compiled without -t, by its document type: the section
// elements of LinuxDoc, HTML headings, DocBook books, articles and reference
// pages. Other documents get no TOC directory.
static const struct {
    // Written in upper case, because the document type is raised to upper case before it is looked
    // up.
    const char *types; // document elements, separated by blanks
    const char *toc;   // a -t option
} _bcDefaultTocs[] = {
    {"LINUXDOC", "TOC=SECT:1,SECT1:2,SECT2:3"},
    {"ARTICLE", "TOC=SECT1:1,SECTION:1,SECT2:2,SECT3:3"},
    {"HTML", "TOC=H1:1,H2:2,H3:3"},
    {"BOOK SET", "TOC=CHAPTER:1,APPENDIX:1,PREFACE:1,SECT1:2,SECTION:2,SECT2:3,REFENTRY:2"},
    {"CHAPTER", "TOC=SECT1:1,SECTION:1,SECT2:2"},
    {"REFENTRY REFERENCE", "TOC=REFSECT1:1,REFSECT2:2"},
};

static void _BCchooseToc(BcBook *book, const std::string &documentElement)
{
    std::string gi = documentElement;
    for (char &c : gi) c = (char)CHARupper[(unsigned char)c];
    for (const auto &d : _bcDefaultTocs) {
        // Blanks on both sides make whole names match: "BOOK" is found in " BOOK SET ", while
        // "REF" is not found in " REFENTRY REFERENCE ".
        std::string types = std::string(" ") + d.types + " ";
        if (types.find(" " + gi + " ") != std::string::npos) {
            BCaddTocOption(book, d.toc);
            return;
        }
    }
}

void BCstart(BcBook *book, const std::string &gi, const std::string &attrs, bool empty)
{
    if (!book->rootOpen) {
        // Chosen before the first element is written, so that element can already become an entry.
        // The declared document type goes before the element's own name.
        if (book->tocs.empty() && book->defaultToc) _BCchooseToc(book, book->doctype.empty() ? gi : book->doctype);
        // Every book has a root of its own above the document element, so the
        // document element is element 2 and the root has one child.
        std::string rootAttrs;
        ETWappendAttribute(rootAttrs, "DOCTYPE", (book->doctype.empty() ? gi : book->doctype).c_str());
        ETWstartElement(book->writer, "#ROOT", rootAttrs.c_str(), false);
        book->rootOpen = true;
    }
    Eid e = ETWstartElement(book->writer, gi.c_str(), attrs.c_str(), empty);
    // Empty elements are pushed too, so the caller must send BCend for them as well.
    book->emptyStack.push_back(empty);
    // An element enters each TOC at most once, at the level of its first matching name, compared
    // without regard to case. An element whose Eid is 0 is left out. Entries and levels grow
    // together and must stay the same length.
    for (BcToc &toc : book->tocs)
        for (const auto &el : toc.elements)
            if (e && STRmapCompare(CHARupper, el.first.c_str(), gi.c_str()) == 0) {
                toc.entries.push_back(e);
                toc.levels.push_back(el.second);
                break;
            }
}

void BCend(BcBook *book)
{
    // An end without an open element is ignored.
    if (book->emptyStack.empty()) return;
    bool empty = book->emptyStack.back();
    book->emptyStack.pop_back();
    if (!empty) ETWendElement(book->writer);
}

void BCtext(BcBook *book, const std::string &text)
{
    if (text.empty() || !book->rootOpen) return;
    ETWtext(book->writer, text.data(), text.size());
    if (!book->listeners.empty()) {
        uint32_t word = ETWnextWord(book->writer);
        // Listeners get a pointer into the caller's text and must copy what they want to keep.
        for (auto &l : book->listeners) l.first(l.second, ETWnodeCount(book->writer) + 1, word, text.data(), text.size());
    }
}

void BCsdata(BcBook *book, const std::string &entity, const std::string &text)
{
    // This text goes to the writer only; listeners are not called for it.
    if (book->rootOpen) ETWsdata(book->writer, entity.c_str(), text.c_str());
}

bool BCfinish(BcBook *book)
{
    if (!book->rootOpen) {
        book->error = "the document has no element";
        return false;
    }
    // The element files are finished before any TOC is written. The first failure stops the rest,
    // and a TOC that matched nothing is still written, with 0 entries.
    if (!ETWfinish(book->writer)) {
        book->error = ETWerror(book->writer);
        return false;
    }
    for (BcToc &toc : book->tocs) {
        if (!ETWwriteToc(book->writer, toc.name.c_str(), toc.entries.data(), toc.levels.data(),
                         (uint32_t)toc.entries.size(), 0)) {
            book->error = ETWerror(book->writer);
            return false;
        }
    }
    return true;
}

void BCclose(BcBook *book)
{
    // The error text was copied into the book, so it can still be read after the writer is gone.
    ETWfree(book->writer);
    book->writer = nullptr;
}
