// libidxc: writes full-text indexes. With -i it builds each named book's own
// index (DATABASE/BOOKS/NAME/INDEX); with a library directory it writes the
// collection's library index (books.lst, freqs, elems) over the books.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bookstore/et.h"
#include "bookstore/idxw.h"
#include "bookstore/libidxw.h"
#include "core/os.h"
#include "core/path.h"
#include "tools/common/tool.h"

namespace {

// Checks that each named book opens, then with -i rebuilds the books' own indexes one by one, and
// last writes the library index unless its directory is given as "-". The check runs over the
// whole list before the first write, so one missing book stops the run with nothing changed. A
// later failure ends the run at once with status 1, and books already rebuilt keep their new
// indexes.
const char kUsage[] =
    "usage: libidxc [-l DATADIR] [-i] LIBIDXDIR|- DATABASE BOOK...\n"
    "Writes the library index of a collection (LIBIDXDIR: books.lst, freqs and\n"
    "elems) over the named books of DATABASE, for searches across the collection\n"
    "(bookquery -c). Every book is checked before anything is written, and an\n"
    "existing library index is replaced only by a complete new one.\n"
    "  -i          first rebuild each book's own full-text index (an old one is\n"
    "              replaced only by a complete new one)\n"
    "  -           write no library index (with -i: only the books' indexes)\n"
    "  -l DATADIR  the data directory (default: DATA_DIR of sorvanix.ini, else\n"
    "              the build tree's sample data directory)\n"
    "Example: libidxc build/native/sample/data/LIBIDX build/native/sample/data GUIDE MANPAGE\n"
    "Exit status: 0 written, 1 a book is missing or a file cannot be written,\n"
    "2 a wrong command line.\n";

// Rebuilds a book's own index beside the old one (INDEX.new) and moves the
// files over it only when both are written, so a failure keeps the old index.
bool rebuildBookIndex(const char *database, const char *name)
{
    // The buffer from is shared by the clean lambda and the move loop, so clean must not be called
    // between formatting a source path and moving it.
    char dir[PATH_SIZE], from[PATH_SIZE], to[PATH_SIZE];
    if (!PATHformat(dir, PATH_BOOK_INDEX, database, name)) return false;
    std::string stage = std::string(dir) + ".new";
    static const char *const files[] = {"INDEX.DAT", "VOCAB.DAT"};
    // Runs before the build to clear what an interrupted run left, and after it to drop the stage
    // folder. The files go first, so that the folder is empty when it is removed.
    auto clean = [&]() {
        for (const char *f : files)
            if (PATHformat(from, PATH_JOIN, stage.c_str(), f)) OSremove(from);
        OSremoveDir(stage.c_str());
    };
    clean();
    EtBook *book = ETopenBook(database, name, 0);
    // A book that did not open skips the build and leaves ok false. The book is closed before its
    // index files are replaced.
    bool ok = book && IDXWbuild(book, stage.c_str());
    ETcloseBook(book);
    // A book without an index has no such folder yet, and the moves need it to exist.
    if (ok) OSmakeDirs(dir);
    // OSmoveFile takes the target first and gives 0 on success. Once ok is false the remaining
    // files are not touched.
    for (const char *f : files)
        ok = ok && PATHformat(from, PATH_JOIN, stage.c_str(), f) && PATHformat(to, PATH_JOIN, dir, f) &&
             OSmoveFile(to, from) == 0;
    clean();
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    OSpreinit();
    const char *dataDir = nullptr;
    bool books = false;
    int a = 1;
    // A lone "-" ends the options because its second character is the terminator, so it is left to
    // be read as LIBIDXDIR. For "-i - DB GUIDE" the loop stops at a = 2, and the three words
    // needed below remain.
    for (; a < argc && argv[a][0] == '-' && argv[a][1]; a++) {
        if (TOOLisHelp(argv[a])) return TOOLhelp(kUsage);
        if (strcmp(argv[a], "-i") == 0) books = true;
        else if (strcmp(argv[a], "-l") == 0 && a + 1 < argc) dataDir = argv[++a];
        else return TOOLusage(kUsage);
    }
    if (argc - a < 3) return TOOLusage(kUsage);
    if (!TOOLinit("libidxc", dataDir)) return TOOL_EXIT_FAILED;
    const char *lib = argv[a], *database = argv[a + 1];
    // The two vectors run in parallel, because LIBIDXWbuild takes a database for each book; here
    // it is the same one repeated.
    std::vector<const char *> names, dbs;
    int missing = 0;
    for (int i = a + 2; i < argc; i++) {
        names.push_back(argv[i]);
        dbs.push_back(database);
        std::string folder = TOOLuserPath(std::string(database) + "/BOOKS/" + argv[i]);
        EtBook *book = OSfileType(folder.c_str()) == 2 ? ETopenBook(database, argv[i], 0) : nullptr;
        // The loop goes on after a missing book, so one run names them all.
        if (!book) {
            TOOLerror("no book %s in %s (%s cannot be opened)", argv[i], database, folder.c_str());
            missing++;
            continue;
        }
        ETcloseBook(book);
    }
    if (missing) {
        TOOLmessage("nothing was written%s", strcmp(lib, "-") != 0 ? "; the library index is unchanged" : "");
        return TOOL_EXIT_FAILED;
    }
    for (size_t i = 0; books && i < names.size(); i++) {
        if (!rebuildBookIndex(database, names[i])) {
            TOOLerror("cannot write the full-text index of %s", names[i]);
            return TOOL_EXIT_FAILED;
        }
    }
    // With "-" the work ends here, and without -i as well the run has only checked the books.
    if (strcmp(lib, "-") != 0 && !LIBIDXWbuild(lib, (int32_t)names.size(), dbs.data(), names.data(), nullptr)) {
        TOOLerror("cannot write the library index %s; an existing one is unchanged", lib);
        return TOOL_EXIT_FAILED;
    }
    return TOOL_EXIT_OK;
}
