// bookdump: prints a compiled book's element tree through the book store, in
// the notation of ESIS as onsgmls writes it ("ANAME value", "(NAME", ")NAME",
// "-data" with \n and \\ escapes, SDATA as \|text\|), so a book can be
// compared with its source. With -t NAME it prints that TOC directory instead.
//
//   bookdump [-t TOCNAME] BOOKDIR        (BOOKDIR = DATABASE/BOOKS/BOOK)
//   bookdump [-t TOCNAME] DATABASE BOOK
#include <cstdio>
#include <cstring>
#include <string>

#include "bookstore/et.h"
#include "bookstore/etnav.h"
#include "bookstore/toc.h"
#include "core/err.h"
#include "core/os.h"

namespace {

// As onsgmls: a backslash doubled, a line end as \n, other control characters in octal.
void escape(std::string &out, const char *text)
{
    for (const char *p = text; *p; p++) {
        unsigned char c = (unsigned char)*p;
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c < 32 || c == 127) {
            char oct[8];
            snprintf(oct, sizeof oct, "\\%03o", c);
            out += oct;
        } else {
            out += (char)c;
        }
    }
}

void flush(std::string &data)
{
    if (data.empty()) return;
    fputs(("-" + data + "\n").c_str(), stdout);
    data.clear();
}

// Splits .../DATABASE/BOOKS/BOOK into its database and book.
bool splitBookDir(std::string dir, std::string &database, std::string &book)
{
    while (dir.size() > 1 && (dir.back() == '/' || dir.back() == '\\')) dir.pop_back();
    size_t a = dir.find_last_of("/\\");
    if (a == std::string::npos) return false;
    book = dir.substr(a + 1);
    std::string books = dir.substr(0, a);
    size_t b = books.find_last_of("/\\");
    database = b == std::string::npos ? "." : books.substr(0, b);
    return !book.empty();
}

int dumpTree(EtBook *book)
{
    std::string data;
    char name[1024], value[65536];
    EtWalk *w = ETnewWalk(book, 1, 1, 1, 1, 1);
    if (!w) return 1;
    Eid e;
    int ev;
    while (ETwalkNext(w, &e, &ev)) {
        if (e == 1) continue; // the book's own root above the document element
        int kind = ETgetKind(book, e);
        if (kind == ET_KIND_TEXT) {
            if (ev > 0) {
                const char *text = ETgetText(book, e);
                if (text) escape(data, text);
            }
        } else if (kind == ET_KIND_SDATA) {
            if (ev > 0) {
                char text[4096];
                data += "\\|";
                if (ETgetAttribute(book, e, "TEXT", text, sizeof text, nullptr)) escape(data, text);
                data += "\\|";
            }
        } else if (kind & ET_KIND_ELEMENT) {
            flush(data);
            if (ev > 0) {
                int32_t n = ETcountAttributes(book, e);
                std::string line;
                for (int32_t i = 1; i <= n; i++) {
                    if (!ETgetAttributePair(book, e, i, name, value, sizeof value, nullptr)) continue;
                    line = std::string("A") + name + " ";
                    escape(line, value);
                    fputs((line + "\n").c_str(), stdout);
                }
                printf("(%s\n", ETgetName(book, e));
            } else {
                printf(")%s\n", ETgetName(book, e));
            }
        }
    }
    flush(data);
    ETfreeWalk(w);
    return 0;
}

int dumpToc(EtBook *book, const char *toc)
{
    if (!ETopenTocDir(book, toc)) {
        fprintf(stderr, "bookdump: no TOC directory %s\n", toc);
        return 1;
    }
    ETseekTocEntry(book, 0);
    uint32_t index;
    Eid e;
    int32_t level, count;
    while (ETnextTocEntry(book, &index, &e, &level, &count)) {
        char *title = ETgetContentText(book, ETfirstChild(book, e) ? ETfirstChild(book, e) : e, 80);
        printf("%u %u %d %d %s %s\n", index, e, level, count, ETgetName(book, e), title ? title : "");
        if (title) OSfree(title);
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    OSpreinit();
    const char *toc = nullptr;
    int i = 1;
    if (i + 1 < argc && strcmp(argv[i], "-t") == 0) {
        toc = argv[i + 1];
        i += 2;
    }
    std::string database, name;
    if (argc - i == 2) {
        database = argv[i];
        name = argv[i + 1];
    } else if (argc - i != 1 || !splitBookDir(argv[i], database, name)) {
        fprintf(stderr, "usage: bookdump [-t TOCNAME] BOOKDIR | DATABASE BOOK\n");
        return 2;
    }
    EtBook *book = ETopenBook(database.c_str(), name.c_str(), 0);
    if (!book) {
        fprintf(stderr, "bookdump: cannot open %s in %s\n", name.c_str(), database.c_str());
        return 1;
    }
    int rc = toc ? dumpToc(book, toc) : dumpTree(book);
    ETcloseBook(book);
    return rc;
}
