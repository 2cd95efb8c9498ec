// bookdump: prints a compiled book's element tree through the book store, in
// the notation of ESIS as onsgmls writes it ("ANAME value", "(NAME", ")NAME",
// "-data" with \n and \\ escapes, SDATA as \|text\|), so a book can be
// compared with its source. With -t NAME it prints that TOC directory instead.
#include <cstdio>
#include <cstring>
#include <string>

#include "bookstore/et.h"
#include "bookstore/etnav.h"
#include "bookstore/toc.h"
#include "core/err.h"
#include "core/os.h"
#include "tools/common/tool.h"

namespace {

// As onsgmls: a backslash doubled, a line end as \n, other control characters in octal.
void escape(std::string &out, const char *text)
{
    for (const char *p = text; *p; p++) {
        // Unsigned, because plain char may be signed: a byte from 0x80 up would then be negative,
        // pass the c < 32 test and come out in octal instead of as itself.
        unsigned char c = (unsigned char)*p;
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c < 32 || c == 127) {
            // Three digits at all times, so a digit that follows in the text cannot be read as
            // part of the number: a tab (9) before "7" gives \0117. The longest result, \177,
            // needs five bytes with its terminator.
            char oct[8];
            snprintf(oct, sizeof oct, "\\%03o", c);
            out += oct;
        } else {
            out += (char)c;
        }
    }
}

// Ends the run of data gathered so far. Empty data prints nothing, so two tags in a row leave no
// bare "-" line between them.
void flush(std::string &data)
{
    if (data.empty()) return;
    fputs(("-" + data + "\n").c_str(), stdout);
    data.clear();
}

// Text and SDATA are only gathered in data; a tag writes them out. "a", an SDATA of "[x]" and "b"
// under one parent thus give the single line -a\|[x]\|b.
int dumpTree(EtBook *book)
{
    std::string data;
    char name[1024], value[65536];
    EtWalk *w = ETnewWalk(book, 1, 1, 1, 1, 1);
    if (!w) return 1;
    Eid e;
    int ev;
    // A positive ev is the start of an element, any other value its end. Text and SDATA act on the
    // start alone, so their content is added once.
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
                // The \| marks are appended directly, since escape would double their backslash.
                // They are written even when there is no TEXT attribute, which keeps the place of
                // the SDATA visible.
                data += "\\|";
                if (ETgetAttribute(book, e, "TEXT", text, sizeof text, nullptr)) escape(data, text);
                data += "\\|";
            }
        } else if (kind & ET_KIND_ELEMENT) {
            // Must come before the tag's own lines, at a start as well as an end, or the text
            // would appear after the tag that follows it.
            flush(data);
            if (ev > 0) {
                int32_t n = ETcountAttributes(book, e);
                std::string line;
                // Attributes are numbered from 1, and their lines precede the "(" line of the
                // element they belong to, as ESIS orders them.
                for (int32_t i = 1; i <= n; i++) {
                    if (!ETgetAttributePair(book, e, i, name, value, sizeof value, nullptr)) continue;
                    line = std::string("A") + name + " ";
                    // Appends to the prefix already in line; a line end inside the value becomes
                    // \n, so each attribute stays on one output line.
                    escape(line, value);
                    fputs((line + "\n").c_str(), stdout);
                }
                printf("(%s\n", ETgetName(book, e));
            } else {
                printf(")%s\n", ETgetName(book, e));
            }
        }
    }
    // Writes text that no later tag has flushed.
    flush(data);
    ETfreeWalk(w);
    return 0;
}

int dumpToc(EtBook *book, const char *toc)
{
    if (!ETopenTocDir(book, toc)) {
        TOOLerror("the book has no TOC directory %s", toc);
        return TOOL_EXIT_FAILED;
    }
    ETseekTocEntry(book, 0);
    uint32_t index;
    Eid e;
    int32_t level, count;
    while (ETnextTocEntry(book, &index, &e, &level, &count)) {
        // The title comes from the entry's first child, or from the entry itself when it has no
        // child. The returned text belongs to the caller and is released below; null prints as an
        // empty title.
        char *title = ETgetContentText(book, ETfirstChild(book, e) ? ETfirstChild(book, e) : e, 80);
        printf("%u %u %d %d %s %s\n", index, e, level, count, ETgetName(book, e), title ? title : "");
        if (title) OSfree(title);
    }
    return 0;
}

const char kUsage[] =
    "usage: bookdump [-l DATADIR] [-t TOCNAME] DATABASE/BOOKS/BOOK\n"
    "       bookdump [-l DATADIR] [-t TOCNAME] DATABASE BOOK\n"
    "Prints a compiled book's element tree as ESIS lines (\"(NAME\" a start,\n"
    "\")NAME\" an end, \"ANAME value\" an attribute, \"-text\" data, SDATA as\n"
    "\\|text\\|), so a book can be compared with its source.\n"
    "  -t TOCNAME  print that TOC directory instead, one entry a line: index,\n"
    "              element, level, entry count, element name, title\n"
    "  -l DATADIR  the data directory (default: DATA_DIR of sorvanix.ini, else\n"
    "              the build tree's sample data directory)\n"
    "Example: bookdump build/native/sample/data/BOOKS/GUIDE\n"
    "Exit status: 0 done, 1 the book cannot be read, 2 a wrong command line.\n";

} // namespace

int main(int argc, char **argv)
{
    OSpreinit();
    const char *toc = nullptr, *dataDir = nullptr;
    int i = 1;
    // A lone "-" is not taken as an option and ends the loop like any other operand.
    for (; i < argc && argv[i][0] == '-' && argv[i][1]; i++) {
        if (TOOLisHelp(argv[i])) return TOOLhelp(kUsage);
        if (strcmp(argv[i], "--") == 0) {
            i++;
            break;
        }
        // Without a value after it, -t or -l fails this test and falls through to the usage error.
        if ((strcmp(argv[i], "-t") == 0 || strcmp(argv[i], "-l") == 0) && i + 1 < argc) {
            (argv[i][1] == 't' ? toc : dataDir) = argv[i + 1];
            i++;
            continue;
        }
        return TOOLusage(kUsage);
    }
    if (argc - i < 1 || argc - i > 2) return TOOLusage(kUsage);
    if (!TOOLinit("bookdump", dataDir)) return TOOL_EXIT_FAILED;
    std::string database, name;
    if (argc - i == 2) {
        database = argv[i];
        name = argv[i + 1];
    } else if (!TOOLsplitBookDir(argv[i], database, name)) {
        TOOLerror("%s is not a book folder (DATABASE/BOOKS/BOOK)", argv[i]);
        return TOOL_EXIT_FAILED;
    }
    // Messages name the book as the user typed it when one folder was given, and by the path put
    // together when two arguments were.
    std::string shown = argc - i == 2 ? TOOLuserPath(database + "/BOOKS/" + name) : std::string(argv[i]);
    if (OSfileType(TOOLuserPath(database + "/BOOKS/" + name).c_str()) != 2) {
        TOOLerror("no book %s: the folder does not exist", shown.c_str());
        return TOOL_EXIT_FAILED;
    }
    EtBook *book = ETopenBook(database.c_str(), name.c_str(), 0);
    if (!book) {
        TOOLerror("cannot open the book %s", shown.c_str());
        return TOOL_EXIT_FAILED;
    }
    int rc = toc ? dumpToc(book, toc) : dumpTree(book);
    ETcloseBook(book);
    // Output is buffered, so a failed write, such as on a full disk, may surface only at the
    // flush; ferror also catches one that happened earlier. Either overrides the dump's own
    // result.
    if (fflush(stdout) != 0 || ferror(stdout)) {
        TOOLerror("cannot write the standard output");
        return TOOL_EXIT_FAILED;
    }
    // A dump that went on past a reported error is not a sound one.
    return rc == TOOL_EXIT_OK && TOOLerrorCount() > 0 ? TOOL_EXIT_FAILED : rc;
}
