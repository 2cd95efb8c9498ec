// bookc: compiles an SGML document into a book (element directory, TOC
// directories and full-text index) with the OpenSP parser, or writes the .VDD
// of a virtual document made of books. Native tool; the books it writes are
// data for both builds. A book is made in a folder beside its place and moved
// there only when it is complete; entities are never fetched over the network.
#include <ParserEventGeneratorKit.h>
#include <netdb.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bookstore/et.h"
#include "bookstore/idxw.h"
#include "core/char.h"
#include "core/os.h"
#include "core/path.h"
#include "tools/bookc/bcbook.h"
#include "tools/bookc/bcchar.h"
#include "tools/common/tool.h"

// The parser would fetch a system identifier that is a URL over the network.
// The compiler never does: entities come from catalogs and local files only.
// These take the place of the C library's for the whole program, so the
// parser's URL reader fails at once, and the host it asked for is kept for
// one clear message.
static std::string g_blockedHost;

extern "C" struct hostent *gethostbyname(const char *name)
{
    if (g_blockedHost.empty()) g_blockedHost = name ? name : "";
    h_errno = HOST_NOT_FOUND;
    return nullptr;
}

extern "C" int socket(int, int, int)
{
    if (g_blockedHost.empty()) g_blockedHost = "a numeric address";
    errno = EACCES;
    return -1;
}

namespace {

std::string narrow(const SGMLApplication::CharString &s) { return BCnarrowOf(s.ptr, s.len); }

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
                    if (!ch.isSdata && ch.isNonSgml) value += (char)BCcodePageByte(ch.nonSgmlChar);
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
        elements++;
        if (e.pos > position) position = e.pos;
        if ((elements & 1023) == 0) progress();
    }
    void endElement(const EndElementEvent &) override { BCend(book); }
    void data(const DataEvent &e) override
    {
        BCtext(book, narrow(e.data));
        if (e.pos > position) position = e.pos;
    }
    void sdata(const SdataEvent &e) override { BCsdata(book, narrow(e.entityName), narrow(e.text)); }
    void nonSgmlChar(const NonSgmlCharEvent &e) override { BCtext(book, std::string(1, (char)BCcodePageByte(e.c))); }
    // Each message once, as the parser words it ("bookc:FILE:LINE:COLUMN:E: text").
    void error(const ErrorEvent &e) override
    {
        bool counts = e.type != ErrorEvent::info && e.type != ErrorEvent::warning;
        std::string text = narrow(e.message);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        if (!g_blockedHost.empty() && !networkReported) {
            // The first message after a refused fetch is about it; what follows
            // is only the consequence of the missing entity, so the parse ends.
            networkReported = true;
            size_t at = text.find(":E:");
            if (at == std::string::npos) at = text.find(": ");
            TOOLprogressEnd();
            fprintf(stderr, "%s: a system identifier names a URL on %s that no catalog maps; entities are not "
                            "fetched over the network (map it with a catalog, -c CATALOG)\n",
                    at == std::string::npos ? "bookc" : text.substr(0, at).c_str(), g_blockedHost.c_str());
            errors++;
            if (generator) generator->halt();
            return;
        }
        if (networkReported) return;
        if (counts) errors++;
        if (text.find("non SGML character") != std::string::npos) nonSgml = true;
        TOOLprogressEnd();
        fprintf(stderr, "%s\n", text.compare(0, 6, "bookc:") == 0 ? text.c_str() : ("bookc: " + text).c_str());
    }
    void progress()
    {
        TOOLprogress("%ld elements, %u words, %.1f MB read", elements, ETWnextWord(book->writer) - 1,
                     position / 1048576.0);
    }
    BcBook *book;
    EventGenerator *generator = nullptr;
    int errors = 0;
    long elements = 0;
    unsigned long position = 0;
    bool networkReported = false;
    bool nonSgml = false; // a character the document character set lacks
};

const char kUsage[] =
    "usage: bookc [-z] [-n] [-k] [-e ENCODING] [-r REV] [-t [NAME=]GI[:LEVEL],...]...\n"
    "             [-c CATALOG]... [-D DIR]... [-l DATADIR] SOURCE... DATABASE BOOK\n"
    "       bookc [-l DATADIR] -V DATABASE BOOK SUBBOOK[@DATABASE]...\n"
    "Compiles SGML source files into the book DATABASE/BOOKS/BOOK: its element\n"
    "directory, TOC directories and full-text index. The book is made beside its\n"
    "place and replaces an existing one only when it is complete. With -V, writes\n"
    "the virtual document BOOK made of existing books instead.\n"
    "  -t NAME=GI:LEVEL,...  a TOC directory NAME (default TOC) whose entries are\n"
    "                        the elements GI at LEVEL (default 1); without -t the\n"
    "                        document type's: LinuxDoc sections, HTML headings,\n"
    "                        DocBook chapters and sections, reference-page sections\n"
    "  -e ENCODING  the sources' encoding: ISO 8859-1 (iso-8859-1, the default) or\n"
    "               utf-8 (also chosen by a UTF-8 byte-order mark); text is stored in\n"
    "               code page 1252, a character it lacks as '?'\n"
    "  -c CATALOG   an SGML catalog for public identifiers and URLs; entities are\n"
    "               never fetched over the network\n"
    "  -D DIR       a folder in which system identifiers are looked for\n"
    "  -k           keep the book when the parser reported errors (the exit\n"
    "               status stays 1)\n"
    "  -z           Huffman-compressed text      -n  no full-text index\n"
    "  -r REV       the book's revision number\n"
    "  -l DATADIR   the data directory whose locale classes words (default:\n"
    "               DATA_DIR of sorvanix.ini, else the build tree's sample data)\n"
    "Example: bookc -t TOC=SECT:1,SECT1:2 guide.sgml build/native/sample/data GUIDE\n"
    "Exit status: 0 the book is complete and no error was reported, 1 an error\n"
    "(reported with its count), 2 a wrong command line.\n";

// A book name the path templates accept as one folder and file name.
bool checkBookName(const char *database, const char *name)
{
    char path[PATH_SIZE];
    if (!*name || !PATHformat(path, PATH_BOOK_VDD, database, name, name) ||
        !PATHformat(path, PATH_BOOK_DAT, database, name, name)) {
        TOOLerror("\"%s\" cannot name a book (a book name is one file name, not empty)", name);
        return false;
    }
    return true;
}

// Removes a folder and everything below it; false when something stays.
bool removeTree(const std::string &dir)
{
    if (OSfileType(dir.c_str()) == 0) return true;
    std::vector<std::string> entries;
    if (OsDir *d = OSopenDir(dir.c_str())) {
        for (const char *e = OSreadDir(d, 0); e; e = OSreadDir(d, 0)) entries.push_back(e);
        OScloseDir(d);
    }
    bool ok = true;
    for (const std::string &e : entries) {
        std::string path = dir + "/" + e;
        if (OSfileType(path.c_str()) == 2) ok = removeTree(path) && ok;
        else ok = OSremove(path.c_str()) == 0 && ok;
    }
    return OSremoveDir(dir.c_str()) == 0 && ok;
}

// Moves the finished book from the staging database into its place: an old
// book is moved aside first and removed only after the new one is in place.
bool installBook(const std::string &stage, const char *database, const char *name)
{
    std::string built = stage + "/BOOKS/" + name, place = TOOLuserPath(std::string(database) + "/BOOKS/" + name);
    std::string old = place + ".old";
    if (!removeTree(old)) return false;
    bool hadOld = OSfileType(place.c_str()) != 0;
    if (hadOld && OSmoveFile(old.c_str(), place.c_str()) != 0) return false;
    if (OSmoveFile(place.c_str(), built.c_str()) != 0) {
        if (hadOld) OSmoveFile(place.c_str(), old.c_str());
        return false;
    }
    removeTree(old);
    return true;
}

// Writes DATABASE\BOOKS\BOOK\BOOK.VDD listing the sub-documents, each of which
// must be a book that opens.
int writeVdd(int argc, char **argv)
{
    if (argc < 3) return TOOLusage(kUsage);
    const char *database = argv[0], *name = argv[1];
    if (!checkBookName(database, name)) return TOOL_EXIT_FAILED;
    std::string text = "<!-- virtual document " + std::string(name) + " -->\n<VDOC>\n";
    int missing = 0;
    for (int i = 2; i < argc; i++) {
        std::string sub = argv[i], db = database;
        size_t at = sub.find('@');
        if (at != std::string::npos) db = sub.substr(at + 1), sub = sub.substr(0, at);
        EtBook *book = !sub.empty() && OSfileType(TOOLuserPath(db + "/BOOKS/" + sub).c_str()) == 2
                           ? ETopenBook(db.c_str(), sub.c_str(), 0)
                           : nullptr;
        if (!book) {
            TOOLerror("no book %s in %s to be part of %s", sub.c_str(), db.c_str(), name);
            missing++;
            continue;
        }
        ETcloseBook(book);
        std::string dbAttr = at == std::string::npos ? "" : " database=\"" + db + "\"";
        text += "<SUBDOC name=\"" + sub + "\"" + dbAttr + ">\n";
    }
    text += "</VDOC>\n";
    if (missing) {
        TOOLmessage("%d error%s; the virtual document was not written", missing, missing == 1 ? "" : "s");
        return TOOL_EXIT_FAILED;
    }
    char path[PATH_SIZE], dir[PATH_SIZE];
    PATHformat(dir, PATH_BOOK, database, name);
    PATHformat(path, PATH_BOOK_VDD, database, name, name);
    OSmakeDirs(dir);
    OsSafeFile *save = OSsafeBegin(path);
    bool ok = save && OSfwrite(OSsafeStream(save), text.data(), text.size());
    if (save && !ok) OSsafeAbort(save);
    else if (save) ok = OSsafeCommit(save) == 0;
    if (!ok) TOOLerror("cannot write %s", TOOLuserPath(path).c_str());
    return ok ? TOOL_EXIT_OK : TOOL_EXIT_FAILED;
}

// The encoding the sources are read in: the option, else utf-8 when the first
// source starts with a UTF-8 byte-order mark, else ISO 8859-1.
bool utf8Sources(const char *option, const char *first, bool *utf8)
{
    if (option) {
        std::string e;
        for (const char *p = option; *p; p++) e += (char)CHARlower[(unsigned char)*p];
        if (e == "utf-8" || e == "utf8") *utf8 = true;
        else if (e == "iso-8859-1" || e == "latin-1" || e == "latin1") *utf8 = false;
        else return false;
        return true;
    }
    unsigned char bom[3] = {0, 0, 0};
    if (FILE *f = OSfopen(first, "rb")) {
        *utf8 = fread(bom, 1, 3, f) == 3 && bom[0] == 0xEF && bom[1] == 0xBB && bom[2] == 0xBF;
        OSfclose(f);
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    OSpreinit();
    BcBook book;
    bool huffman = false, index = true, keep = false;
    int32_t revision = 0;
    std::vector<std::string> catalogs, dirs;
    const char *dataDir = nullptr, *encoding = nullptr;
    int i = 1;
    for (; i < argc && argv[i][0] == '-' && argv[i][1]; i++) {
        const char *o = argv[i];
        if (TOOLisHelp(o)) return TOOLhelp(kUsage);
        if (strcmp(o, "-V") == 0) {
            if (!TOOLinit("bookc", dataDir)) return TOOL_EXIT_FAILED;
            return writeVdd(argc - i - 1, argv + i + 1);
        }
        if (strcmp(o, "-z") == 0 || strcmp(o, "-n") == 0 || strcmp(o, "-k") == 0) {
            (o[1] == 'z' ? huffman : o[1] == 'k' ? keep : index) = o[1] != 'n';
            continue;
        }
        const char *arg = (o[2] ? o + 2 : (i + 1 < argc ? argv[++i] : nullptr));
        if (!arg) return TOOLusage(kUsage);
        switch (o[1]) {
        case 'r': revision = atoi(arg); break;
        case 't':
            if (!BCaddTocOption(&book, arg)) return TOOLusage(kUsage);
            break;
        case 'c': catalogs.push_back(arg); break;
        case 'D': dirs.push_back(arg); break;
        case 'l': dataDir = arg; break;
        case 'e': encoding = arg; break;
        default: return TOOLusage(kUsage);
        }
    }
    if (argc - i < 3) return TOOLusage(kUsage);
    // Words are counted with the character classes of the data directory's
    // locale, so the compiler and the reader agree.
    if (!TOOLinit("bookc", dataDir)) return TOOL_EXIT_FAILED;
    const char *database = argv[argc - 2];
    const char *name = argv[argc - 1];
    if (!checkBookName(database, name)) return TOOL_EXIT_FAILED;
    for (int s = i; s < argc - 2; s++)
        if (OSfileType(argv[s]) != 1) {
            TOOLerror("cannot open the source %s: %s", argv[s], OSfileType(argv[s]) == 2 ? "it is a folder" : "no such file");
            return TOOL_EXIT_FAILED;
        }
    bool utf8 = false;
    if (!utf8Sources(encoding, argv[i], &utf8)) {
        TOOLerror("unknown encoding %s (utf-8 or iso-8859-1)", encoding);
        return TOOL_EXIT_USAGE;
    }
    if (utf8) {
        // The parser decodes UTF-8 into Unicode characters (a byte-order mark
        // is dropped); they are stored through the one converter.
        setenv("SP_CHARSET_FIXED", "1", 1);
        setenv("SP_ENCODING", "utf-8", 1);
    }
    // The book is made in a staging database beside its place.
    std::string stage = TOOLuserPath(std::string(database) + "/BOOKS/" + name + ".new");
    if (!removeTree(stage)) {
        TOOLerror("cannot remove the unfinished book %s", stage.c_str());
        return TOOL_EXIT_FAILED;
    }
    if (!BCopen(&book, stage.c_str(), name, huffman, revision)) {
        TOOLerror("%s", TOOLuserPath(book.error).c_str());
        removeTree(stage);
        return TOOL_EXIT_FAILED;
    }
    ParserEventGeneratorKit kit;
    kit.setProgramName("bookc");
    for (const std::string &c : catalogs) kit.setOption(ParserEventGeneratorKit::addCatalog, c.c_str());
    for (const std::string &d : dirs) kit.setOption(ParserEventGeneratorKit::addSearchDir, d.c_str());
    EventGenerator *gen = kit.makeEventGenerator(argc - 2 - i, argv + i);
    BookApp app(&book);
    app.generator = gen;
    gen->inhibitMessages(true); // printed once, by BookApp::error
    gen->run(app);
    delete gen;
    TOOLprogressEnd();
    bool ok = !app.networkReported && BCfinish(&book);
    if (!ok && !app.networkReported) TOOLerror("%s", book.error.c_str());
    BCclose(&book);
    // The full-text index is built from the book as the reader sees it, so
    // the index and the element directory always number words alike.
    if (ok && index && !IDXWbuildBook(stage.c_str(), name)) {
        TOOLerror("the full-text index of %s could not be written", name);
        ok = false;
    }
    int errors = app.errors + TOOLerrorCount();
    bool install = ok && (errors == 0 || keep);
    if (install && !installBook(stage, database, name)) {
        TOOLerror("cannot move the finished book into %s", TOOLuserPath(std::string(database) + "/BOOKS/" + name).c_str());
        install = false;
        errors = app.errors + TOOLerrorCount();
    }
    removeTree(stage);
    if (errors > 0 || !install)
        TOOLmessage("%d error%s; %s", errors, errors == 1 ? "" : "s",
                    install ? "the book was written as parsed (-k)" : "no book was written");
    if (app.nonSgml && !utf8) TOOLmessage("if the source is UTF-8, compile it with -e utf-8");
    return install && errors == 0 ? TOOL_EXIT_OK : TOOL_EXIT_FAILED;
}
