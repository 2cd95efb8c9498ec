// bookquery: runs a query of the query language against a book's full-text
// index (or a virtual document's indexes), or against a collection's library
// index, and prints the hits one a line and their count.
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>

#include "app/collection/booklist.h"
#include "bookstore/et.h"
#include "bookstore/idx.h"
#include "bookstore/libidx.h"
#include "bookstore/qry.h"
#include "bookstore/vdoc.h"
#include "core/char.h"
#include "core/os.h"
#include "core/path.h"
#include "tools/common/tool.h"

namespace {

const char kUsage[] =
    "usage: bookquery [-l DATADIR] DATABASE/BOOKS/BOOK QUERY\n"
    "       bookquery [-l DATADIR] -c LIBIDXDIR QUERY [-e]\n"
    "Runs a query on a book's full-text index (a virtual document searches each of\n"
    "its books), or with -c on a collection's library index, and prints one hit a\n"
    "line, then the number of hits.\n"
    "  A book's hit:        ELEMENT WORD LENGTH  the element holding the hit, the\n"
    "                       book-wide number of its first word (0 when the hit is\n"
    "                       the whole element) and its length (words; for a whole\n"
    "                       element, the elements of its subtree)\n"
    "  A collection's hit:  FIRST COUNT LENGTH BOOK  the book's first element in\n"
    "                       the collection, how often the query matches in it, 1,\n"
    "                       and the book's name; a phrase, a proximity, \"and\"\n"
    "                       or \"not\", which the word counts only bound, is\n"
    "                       counted from the library index's word positions (or\n"
    "                       in each book's own index) and books without it are\n"
    "                       left out\n"
    "                       (with -e: the element hits of the\n"
    "                       collection's element index, as for a book)\n"
    "  -l DATADIR  the data directory (default: DATA_DIR of sorvanix.ini, else the\n"
    "              build tree's sample data directory)\n"
    "Queries: words (any case) and \"quoted phrases\"; * and ? in a word are\n"
    "wildcards; A and B, A or B, A and not B; A within 5 words of B (also before,\n"
    "after); element terms are written <SECT>, with attribute tests\n"
    "<SECT ID = intro>; E cont W finds elements containing W, W in E words inside\n"
    "elements (directly cont, directly in: children only); parentheses group.\n"
    "Example: bookquery build/native/sample/data/BOOKS/GUIDE 'sgml in <SECT>'\n"
    "Exit status: 0 the query ran, 1 a syntax error or an unreadable index,\n"
    "2 a wrong command line.\n";

// A query the parser refused: where it stopped, as the offending token and
// its column (from 1), or the end of the query.
void reportSyntaxError(const char *query)
{
    int32_t flags = 0, start = 0, length = 0;
    bool elements = false;
    QRYparse(query, &flags, &elements);
    QRYlastToken(&start, &length);
    if (length <= 0) TOOLerror("syntax error at the end of the query (column %d)", (int)strlen(query) + 1);
    else TOOLerror("syntax error at \"%.*s\" (column %d)", (int)length, query + start, (int)start + 1);
    if (flags & QRY_F_CONT_KIND) TOOLmessage("the left side of \"cont\" must be an element term such as <SECT>");
    if (flags & QRY_F_IN_KIND) TOOLmessage("the right side of \"in\" must be an element term such as <SECT>");
}

// The scanner skips a quote that no later quote closes; say so, since the
// words after it are then read one by one rather than as a phrase.
void warnUnclosedQuote(const char *query)
{
    for (const char *p = query; *p; p++) {
        if (*p != '"' && *p != '\'') continue;
        const char *close = strpbrk(p + 1, "\"'");
        if (!close) {
            TOOLmessage("warning: the quote at column %d is not closed and is ignored", (int)(p - query) + 1);
            return;
        }
        p = close;
    }
}

// Reports why a query gave no result list; true when it was an error.
bool failed(const char *query, int32_t flags)
{
    if (flags & QRY_F_SYNTAX) reportSyntaxError(query);
    else if (!query[strspn(query, " \t\n")]) TOOLerror("the query is empty");
    else if (flags & QRY_F_NOMEM) TOOLerror("out of memory");
    else if (flags & QRY_F_CANCELLED) TOOLerror("cancelled");
    else return false;
    return true;
}

// The database of each book of a collection, keyed by its name in lower
// case: the collection's book list (BOOKLIST.TXT, else its BOOKS folder), as
// the collection window reads it.
struct BookPlaces {
    std::string collection; // the folder that holds the library index folder
    std::unordered_map<std::string, std::string> databases;
};

std::string lowerName(const char *name)
{
    std::string s = name;
    for (char &c : s) c = (char)CHARlower[(unsigned char)c];
    return s;
}

int addPlace(void *data, const BklBook *book)
{
    BookPlaces *places = (BookPlaces *)data;
    places->databases.emplace(lowerName(book->name), book->database);
    return 0;
}

// The folder holding the library index folder dir ("" for none).
std::string parentFolder(const char *dir)
{
    std::string s = dir;
    while (s.size() > 1 && (s.back() == '/' || s.back() == '\\')) s.pop_back();
    size_t slash = s.find_last_of("/\\");
    if (slash == std::string::npos) return ".";
    return slash == 0 ? s.substr(0, 1) : s.substr(0, slash);
}

// A book whose count the library index only bounds (a phrase, a proximity)
// is searched in its own index, as the collection window does: false when it
// holds no hit or its index cannot be searched, else *count its own count.
bool checkedInBook(LibIdxResult *r, const BookPlaces &places, const char *name, int32_t *count)
{
    auto it = places.databases.find(lowerName(name));
    const std::string &database = it != places.databases.end() ? it->second : places.collection;
    int32_t own = 0;
    if (!LIBIDXsearchBook(r, database.c_str(), name, &own) || own <= 0) return false;
    *count = own;
    return true;
}

int collection(const char *dir, const char *query, bool elems)
{
    if (OSfileType(dir) != 2) {
        TOOLerror("no library index %s: the folder does not exist", dir);
        return TOOL_EXIT_FAILED;
    }
    LibIdx *lib = LIBIDXopen(dir, 0, 0);
    if (!lib) {
        TOOLerror("%s is no library index", dir);
        return TOOL_EXIT_FAILED;
    }
    int32_t flags = 0;
    LibIdxResult *r = LIBIDXsearch(lib, query, elems ? LIBIDX_ELEMS : LIBIDX_FREQS, &flags);
    int rc = TOOL_EXIT_OK;
    if (r && r->list) {
        bool perBook = !elems && (flags & QRY_F_COUNTED);
        // The library index's word positions count a query of words in every
        // book at once; without them (or for a query on elements) each book
        // is searched in its own index.
        LibIdxWords *words = perBook ? LIBIDXopenWords(lib) : nullptr;
        int32_t *counts = words ? LIBIDXwordCounts(words, query, nullptr) : nullptr;
        BookPlaces places;
        if (perBook) {
            // Without a book list every book is in the collection's own
            // BOOKS folder: nothing to read (a scan would stat each book).
            places.collection = parentFolder(dir);
            char list[PATH_SIZE];
            if (PATHformat(list, PATH_BOOKLIST, places.collection.c_str()) && OSfileType(list) == 1)
                BKLread(places.collection.c_str(), addPlace, &places, nullptr);
        }
        int32_t shown = 0;
        for (int32_t i = 0; i < r->list->count; i++) {
            const Hit h = HITat(r->list->pages, i);
            char name[256] = "";
            if (!elems) LIBIDXbookName(lib, h.element, name);
            int32_t count = h.word;
            int32_t b = counts ? LIBIDXwordBook(words, h.element) : -1;
            if (b >= 0) {
                if (counts[b] <= 0) continue;
                count = counts[b];
            } else if (perBook && !checkedInBook(r, places, name, &count)) {
                continue;
            }
            printf("%u %d %u%s%s\n", h.element, count, (unsigned)(h.lenFlags & HIT_LENGTH_MASK), *name ? " " : "",
                   name);
            shown++;
        }
        printf("%d hits\n", shown);
        OSrelease(counts);
        LIBIDXcloseWords(words);
    } else if (failed(query, flags)) {
        rc = TOOL_EXIT_FAILED;
    } else {
        printf("0 hits\n");
    }
    LIBIDXfreeResult(r);
    LIBIDXclose(lib);
    return rc;
}

int book(const char *dir, const char *query)
{
    std::string name, database;
    if (!TOOLsplitBookDir(dir, database, name)) {
        TOOLerror("%s is not a book folder (DATABASE/BOOKS/BOOK)", dir);
        return TOOL_EXIT_FAILED;
    }
    if (OSfileType(dir) != 2) {
        TOOLerror("no book %s: the folder does not exist", dir);
        return TOOL_EXIT_FAILED;
    }
    EtBook *book = ETopenBook(database.c_str(), name.c_str(), 0);
    if (!book) {
        TOOLerror("cannot open the book %s", dir);
        return TOOL_EXIT_FAILED;
    }
    Index *index;
    if (VDOCcount(book) > 0) {
        index = IDXopen(database.c_str(), nullptr, IDX_MODE_SET, book);
    } else {
        char idx[PATH_SIZE];
        index = PATHformat(idx, PATH_BOOK_INDEX, database.c_str(), name.c_str())
                    ? IDXopen(nullptr, idx, IDX_MODE_FILES, book)
                    : nullptr;
    }
    if (!index) {
        TOOLerror("the book %s has no full-text index", dir);
        ETcloseBook(book);
        return TOOL_EXIT_FAILED;
    }
    int32_t flags = 0;
    HitList *r = QRYrun(index, query, &flags);
    int rc = TOOL_EXIT_OK;
    if (r) {
        for (int32_t i = 0; i < r->count; i++) {
            const Hit h = HITat(r->pages, i);
            printf("%u %d %u\n", h.element, h.word, (unsigned)(h.lenFlags & HIT_LENGTH_MASK));
        }
        printf("%d hits\n", HITcount(r));
    } else if (failed(query, flags)) {
        rc = TOOL_EXIT_FAILED;
    } else {
        printf("0 hits\n");
    }
    QRYfreeResult(r);
    IDXclose(index);
    ETcloseBook(book);
    return rc;
}

} // namespace

int main(int argc, char **argv)
{
    OSpreinit();
    const char *dataDir = nullptr, *libDir = nullptr;
    bool elems = false;
    int i = 1;
    for (; i < argc && argv[i][0] == '-' && argv[i][1]; i++) {
        if (TOOLisHelp(argv[i])) return TOOLhelp(kUsage);
        if (strcmp(argv[i], "--") == 0) {
            i++;
            break;
        }
        if (strcmp(argv[i], "-e") == 0) {
            elems = true;
            continue;
        }
        if ((strcmp(argv[i], "-l") == 0 || strcmp(argv[i], "-c") == 0) && i + 1 < argc) {
            (argv[i][1] == 'l' ? dataDir : libDir) = argv[i + 1];
            i++;
            continue;
        }
        return TOOLusage(kUsage);
    }
    // The historical form puts -e after the query.
    if (libDir && argc - i == 2 && strcmp(argv[argc - 1], "-e") == 0) {
        elems = true;
        argc--;
    }
    if (argc - i != (libDir ? 1 : 2) || (elems && !libDir)) return TOOLusage(kUsage);
    if (!TOOLinit("bookquery", dataDir)) return TOOL_EXIT_FAILED;
    const char *query = argv[argc - 1];
    warnUnclosedQuote(query);
    int rc = libDir ? collection(libDir, query, elems) : book(argv[i], query);
    if (fflush(stdout) != 0 || ferror(stdout)) {
        TOOLerror("cannot write the standard output");
        return TOOL_EXIT_FAILED;
    }
    // Hits counted past a reported error may be short of the true ones.
    return rc == TOOL_EXIT_OK && TOOLerrorCount() > 0 ? TOOL_EXIT_FAILED : rc;
}
