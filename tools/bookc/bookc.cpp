// bookc: compiles an SGML document into a book (element directory and TOC
// directories) with the OpenSP parser, or writes the .VDD of a virtual
// document made of books. Native tool; the books it writes are data for both
// builds.
//
//   bookc [-z] [-r REV] [-t [NAME=]GI[:LEVEL],...]... [-c CATALOG]... [-D DIR]...
//         [-l DATADIR] SOURCE... DATABASE BOOK
//   bookc -V DATABASE BOOK SUBBOOK[@DATABASE]...
#include <ParserEventGeneratorKit.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bookstore/idxw.h"
#include "core/char.h"
#include "core/os.h"
#include "core/path.h"
#include "tools/bookc/bcbook.h"

namespace {

// Texts are stored in the book's 8-bit character set: characters above 255
// cannot be stored and become '?'. A record end (RE, 13) is stored as a line
// feed.
std::string narrow(const SGMLApplication::CharString &s)
{
    std::string out;
    out.reserve(s.len);
    for (size_t i = 0; i < s.len; i++) {
        SGMLApplication::Char c = s.ptr[i];
        out += c == 13 ? '\n' : c <= 255 ? (char)c : '?';
    }
    return out;
}

class BookApp : public SGMLApplication {
public:
    explicit BookApp(BcBook *b) : book(b) {}
    void startDtd(const StartDtdEvent &e) override { BCdoctype(book, narrow(e.name)); }
    void startElement(const StartElementEvent &e) override
    {
        std::string attrs;
        for (size_t i = 0; i < e.nAttributes; i++) {
            const Attribute &a = e.attributes[i];
            std::string value;
            if (a.type == Attribute::cdata) {
                for (size_t c = 0; c < a.nCdataChunks; c++) {
                    const Attribute::CdataChunk &ch = a.cdataChunks[c];
                    if (!ch.isSdata && ch.isNonSgml) value += ch.nonSgmlChar <= 255 ? (char)ch.nonSgmlChar : '?';
                    else value += narrow(ch.data);
                }
            } else if (a.type == Attribute::tokenized) {
                value = narrow(a.tokens);
            } else {
                continue; // implied and invalid values are not stored
            }
            ETWappendAttribute(attrs, narrow(a.name).c_str(), value.c_str());
        }
        BCstart(book, narrow(e.gi), attrs, e.contentType == StartElementEvent::empty);
    }
    void endElement(const EndElementEvent &) override { BCend(book); }
    void data(const DataEvent &e) override { BCtext(book, narrow(e.data)); }
    void sdata(const SdataEvent &e) override { BCsdata(book, narrow(e.entityName), narrow(e.text)); }
    void nonSgmlChar(const NonSgmlCharEvent &e) override
    {
        BCtext(book, std::string(1, e.c <= 255 ? (char)e.c : '?'));
    }
    void error(const ErrorEvent &e) override
    {
        if (e.type != ErrorEvent::info && e.type != ErrorEvent::warning) errors++;
        fprintf(stderr, "bookc: %s\n", narrow(e.message).c_str());
    }
    BcBook *book;
    int errors = 0;
};

int usage()
{
    fprintf(stderr,
            "usage: bookc [-z] [-n] [-r REV] [-t [NAME=]GI[:LEVEL],...]... [-c CATALOG]... [-D DIR]...\n"
            "             [-l DATADIR] SOURCE... DATABASE BOOK\n"
            "       bookc -V DATABASE BOOK SUBBOOK[@DATABASE]...\n");
    return 2;
}

// Writes DATABASE\BOOKS\BOOK\BOOK.VDD listing the sub-documents.
int writeVdd(int argc, char **argv)
{
    if (argc < 3) return usage();
    char path[PATH_SIZE], dir[PATH_SIZE];
    if (!PATHformat(dir, PATH_BOOK, argv[0], argv[1]) || !PATHformat(path, PATH_BOOK_VDD, argv[0], argv[1], argv[1])) {
        fprintf(stderr, "bookc: bad database or book name\n");
        return 1;
    }
    OSmakeDirs(dir);
    FILE *f = OSfopen(path, "wb");
    if (!f) {
        fprintf(stderr, "bookc: cannot create %s\n", path);
        return 1;
    }
    std::string text = "<!-- virtual document " + std::string(argv[1]) + " -->\n<VDOC>\n";
    for (int i = 2; i < argc; i++) {
        std::string sub = argv[i], db;
        size_t at = sub.find('@');
        if (at != std::string::npos) db = sub.substr(at + 1), sub = sub.substr(0, at);
        text += "<SUBDOC name=\"" + sub + "\"" + (db.empty() ? "" : " database=\"" + db + "\"") + ">\n";
    }
    text += "</VDOC>\n";
    bool ok = OSfwrite(f, text.data(), text.size());
    if (OSfclose(f) != 0) ok = false;
    if (!ok) fprintf(stderr, "bookc: cannot write %s\n", path);
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    OSpreinit();
    if (argc > 1 && strcmp(argv[1], "-V") == 0) return writeVdd(argc - 2, argv + 2);
    BcBook book;
    bool huffman = false;
    int32_t revision = 0;
    bool index = true;
    std::vector<std::string> catalogs, dirs;
    const char *dataDir = nullptr;
    int i = 1;
    for (; i < argc && argv[i][0] == '-' && argv[i][1]; i++) {
        const char *o = argv[i];
        if (strcmp(o, "-z") == 0) {
            huffman = true;
            continue;
        }
        if (strcmp(o, "-n") == 0) { // no full-text index
            index = false;
            continue;
        }
        const char *arg = (o[2] ? o + 2 : (i + 1 < argc ? argv[++i] : nullptr));
        switch (o[1]) {
        case 'r':
            if (!arg) return usage();
            revision = atoi(arg);
            break;
        case 't':
            if (!arg || !BCaddTocOption(&book, arg)) return usage();
            break;
        case 'c':
            if (!arg) return usage();
            catalogs.push_back(arg);
            break;
        case 'D':
            if (!arg) return usage();
            dirs.push_back(arg);
            break;
        case 'l':
            if (!arg) return usage();
            dataDir = arg;
            break;
        default:
            return usage();
        }
    }
    if (argc - i < 3) return usage();
    const char *database = argv[argc - 2];
    const char *name = argv[argc - 1];
    // Words are counted with the character classes of the data directory's
    // locale when one is named, so the compiler and the reader agree.
    if (dataDir) {
        OSinit(dataDir);
        CHARinit();
    }
    if (!BCopen(&book, database, name, huffman, revision)) {
        fprintf(stderr, "bookc: %s\n", book.error.c_str());
        return 1;
    }
    ParserEventGeneratorKit kit;
    kit.setProgramName("bookc");
    for (const std::string &c : catalogs) kit.setOption(ParserEventGeneratorKit::addCatalog, c.c_str());
    for (const std::string &d : dirs) kit.setOption(ParserEventGeneratorKit::addSearchDir, d.c_str());
    EventGenerator *gen = kit.makeEventGenerator(argc - 2 - i, argv + i);
    BookApp app(&book);
    gen->inhibitMessages(false);
    gen->run(app);
    delete gen;
    bool ok = BCfinish(&book);
    if (!ok) fprintf(stderr, "bookc: %s\n", book.error.c_str());
    else if (app.errors) fprintf(stderr, "bookc: %d markup errors; the book was written as parsed\n", app.errors);
    BCclose(&book);
    // The full-text index is built from the book as the reader sees it, so
    // the index and the element directory always number words alike.
    if (ok && index && !IDXWbuildBook(database, name)) {
        fprintf(stderr, "bookc: the full-text index of %s could not be written\n", name);
        ok = false;
    }
    return ok ? 0 : 1;
}
