// Helpers of the search tests.
#include "tests/bookstore/searchtest.h"

#include <cstdio>

#include "bookstore/etnav.h"
#include "bookstore/idxw.h"
#include "bookstore/qry.h"
#include "bookstore/vdoc.h"
#include "core/char.h"
#include "core/path.h"
#include "tests/bookstore/booktest.h"

// The order is fixed: the index is built from the book's files, and open() needs both. Each failed
// step prints its own message, as the caller gets only false.
bool SearchBook::make(const std::string &d, const std::string &n, const std::string &outline)
{
    if (!BOOKTESTwrite(d, n, outline)) {
        fprintf(stderr, "book not written\n");
        return false;
    }
    if (!IDXWbuildBook(d.c_str(), n.c_str())) {
        fprintf(stderr, "index not written\n");
        return false;
    }
    return open(d, n);
}

// Closes whatever was open first, so one object can serve several books. If the index fails to
// open, the book stays open until the next close() or the destructor.
bool SearchBook::open(const std::string &d, const std::string &n)
{
    close();
    db = d;
    name = n;
    if (!(book = ETopenBook(db.c_str(), name.c_str(), 0))) return false;
    if (VDOCcount(book) > 0) {
        index = IDXopen(db.c_str(), nullptr, IDX_MODE_SET, book);
    } else {
        char dir[1024];
        PATHformat(dir, PATH_BOOK_INDEX, db.c_str(), name.c_str());
        index = IDXopen(nullptr, dir, IDX_MODE_FILES, book);
    }
    return index != nullptr;
}

void SearchBook::close()
{
    // The index was opened over the book, so it goes first. Clearing the pointers keeps the
    // destructor from closing them again after an explicit call.
    IDXclose(index);
    index = nullptr;
    ETcloseBook(book);
    book = nullptr;
    QRYfreeNodePool();
}

std::vector<SearchWord> SEARCHTESTwords(EtBook *book)
{
    std::vector<SearchWord> out;
    for (Eid e = 1; e <= book->elementCount; e++) {
        if (!ETisText(book, e)) continue;
        std::string text = ETgetText(book, e);
        int32_t n = ETgetWordNumber(book, e);
        // A word is a run of letters, digits or bytes from 160 up, as the book counts them.
        std::string w;
        // Runs one step past the end, where a made-up space flushes a word that ends the text.
        // Numbers count up from the node's own first word number.
        for (size_t i = 0; i <= text.size(); i++) {
            unsigned char c = i < text.size() ? (unsigned char)text[i] : ' ';
            bool inWord = (CHARclasses[c] & (CHAR_PUNCT | CHAR_SPACE | CHAR_CONTROL)) == 0 && c != 0;
            if (inWord) {
                w += (char)CHARlower[c];
            } else if (!w.empty()) {
                out.push_back(SearchWord{e, n++, w});
                w.clear();
            }
        }
    }
    return out;
}

std::vector<std::vector<int64_t>> SEARCHTESThits(HitList *list)
{
    std::vector<std::vector<int64_t>> out;
    // A null list gives an empty result.
    for (int32_t i = 0; list && i < list->count; i++) {
        const Hit &h = HITat(list->pages, i);
        out.push_back({h.element, h.word, h.lenFlags & HIT_LENGTH_MASK});
    }
    return out;
}
