// libidxc: writes full-text indexes. With -i it builds each named book's own
// index (DATABASE/BOOKS/NAME/INDEX); with a library directory it writes the
// collection's library index (books.lst, freqs, elems) over the books.
//   libidxc [-i] LIBIDXDIR|- DATABASE BOOK...
#include <cstdio>
#include <cstring>
#include <vector>

#include "bookstore/idxw.h"
#include "bookstore/libidxw.h"

int main(int argc, char **argv)
{
    int a = 1;
    bool books = false;
    if (a < argc && strcmp(argv[a], "-i") == 0) {
        books = true;
        a++;
    }
    if (argc - a < 3) {
        fprintf(stderr, "usage: libidxc [-i] LIBIDXDIR|- DATABASE BOOK...\n");
        return 2;
    }
    const char *lib = argv[a], *database = argv[a + 1];
    std::vector<const char *> names, dbs;
    for (int i = a + 2; i < argc; i++) {
        names.push_back(argv[i]);
        dbs.push_back(database);
        if (books && !IDXWbuildBook(database, argv[i])) {
            fprintf(stderr, "libidxc: cannot index %s\n", argv[i]);
            return 1;
        }
    }
    if (strcmp(lib, "-") != 0 && !LIBIDXWbuild(lib, (int32_t)names.size(), dbs.data(), names.data(), nullptr)) {
        fprintf(stderr, "libidxc: cannot write the library index %s\n", lib);
        return 1;
    }
    return 0;
}
