// bookquery: runs a query of the query language against a book's full-text
// index (or a virtual document's indexes), or against a collection's library
// index, and prints the hits one a line and their count.
//   bookquery BOOKDIR QUERY           BOOKDIR is DATABASE/BOOKS/NAME
//   bookquery -c LIBIDXDIR QUERY [-e] per-book counts from 'freqs' ('elems' with -e)
#include <cstdio>
#include <cstring>
#include <string>

#include "bookstore/et.h"
#include "bookstore/idx.h"
#include "bookstore/libidx.h"
#include "bookstore/qry.h"
#include "bookstore/vdoc.h"
#include "core/path.h"

static std::string _parent(const std::string &p)
{
    size_t k = p.find_last_of("/\\");
    return k == std::string::npos ? std::string(".") : p.substr(0, k);
}

static std::string _base(const std::string &p)
{
    size_t k = p.find_last_of("/\\");
    return k == std::string::npos ? p : p.substr(k + 1);
}

static void _flags(int32_t f)
{
    if (f & QRY_F_SYNTAX) fprintf(stderr, "bookquery: syntax error\n");
    else if (f & QRY_F_NOMEM) fprintf(stderr, "bookquery: out of memory\n");
    else if (f & QRY_F_CANCELLED) fprintf(stderr, "bookquery: cancelled\n");
}

static int _collection(const char *dir, const char *query, bool elems)
{
    LibIdx *lib = LIBIDXopen(dir, 0, 0);
    if (!lib) {
        fprintf(stderr, "bookquery: %s is no library index\n", dir);
        return 2;
    }
    int32_t flags = 0;
    LibIdxResult *r = LIBIDXsearch(lib, query, elems ? LIBIDX_ELEMS : LIBIDX_FREQS, &flags);
    int32_t n = 0;
    if (r && r->list) {
        for (int32_t i = 0; i < r->list->count; i++) {
            const Hit h = HITat(r->list->pages, i);
            char name[256] = "";
            if (!elems) LIBIDXbookName(lib, h.element, name);
            printf("%u %d %u%s%s\n", h.element, h.word, (unsigned)(h.lenFlags & HIT_LENGTH_MASK), *name ? " " : "", name);
            n++;
        }
    } else {
        _flags(flags);
    }
    printf("%d hits\n", n);
    LIBIDXfreeResult(r);
    LIBIDXclose(lib);
    return flags & QRY_F_SYNTAX ? 1 : 0;
}

int main(int argc, char **argv)
{
    if (argc >= 4 && strcmp(argv[1], "-c") == 0)
        return _collection(argv[2], argv[3], argc > 4 && strcmp(argv[4], "-e") == 0);
    if (argc != 3) {
        fprintf(stderr, "usage: bookquery BOOKDIR QUERY | bookquery -c LIBIDXDIR QUERY [-e]\n");
        return 2;
    }
    std::string dir = argv[1];
    while (dir.size() > 1 && (dir.back() == '/' || dir.back() == '\\')) dir.pop_back();
    std::string name = _base(dir), database = _parent(_parent(dir));
    EtBook *book = ETopenBook(database.c_str(), name.c_str(), 0);
    if (!book) {
        fprintf(stderr, "bookquery: cannot open book %s\n", dir.c_str());
        return 2;
    }
    Index *index;
    if (VDOCcount(book) > 0) {
        index = IDXopen(database.c_str(), nullptr, IDX_MODE_SET, book);
    } else {
        char idx[1024];
        PATHformat(idx, PATH_BOOK_INDEX, database.c_str(), name.c_str());
        index = IDXopen(nullptr, idx, IDX_MODE_FILES, book);
    }
    if (!index) {
        fprintf(stderr, "bookquery: the book has no index\n");
        ETcloseBook(book);
        return 2;
    }
    int32_t flags = 0;
    HitList *r = QRYrun(index, argv[2], &flags);
    for (int32_t i = 0; r && i < r->count; i++) {
        const Hit h = HITat(r->pages, i);
        printf("%u %d %u\n", h.element, h.word, (unsigned)(h.lenFlags & HIT_LENGTH_MASK));
    }
    if (!r) _flags(flags);
    printf("%d hits\n", HITcount(r));
    QRYfreeResult(r);
    IDXclose(index);
    ETcloseBook(book);
    return flags & QRY_F_SYNTAX ? 1 : 0;
}
