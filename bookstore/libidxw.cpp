// Library index writer: the book list and the two collection-wide indexes.
#include "bookstore/libidxw.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "bookstore/et.h"
#include "bookstore/idxw.h"
#include "core/char.h"
#include "core/ibase.h"
#include "core/os.h"
#include "core/path.h"

static std::string _be32(uint32_t v)
{
    std::string s(4, '\0');
    for (int i = 0; i < 4; i++) s[i] = (char)((v >> (24 - 8 * i)) & 0xFF);
    return s;
}

bool LIBIDXWbuild(const char *dir, int32_t count, const char *const *databases, const char *const *books,
                  const char *const *elementNames)
{
    if (!dir || count < 0 || (count > 0 && (!databases || !books))) return false;
    OSmakeDirs(dir);
    char path[1024];
    if (!PATHformat(path, PATH_JOIN, dir, "books.lst")) return false;
    IbaseFile *list = IBASEcreate(path, 1, count * 3 + 1, 0);
    IdxWriter *freqs = IDXWnew(), *elems = IDXWnew();
    bool ok = list && freqs && elems;
    uint32_t offset = 0;
    for (int32_t i = 0; ok && i < count; i++) {
        EtBook *book = ETopenBook(databases[i], books[i], 0);
        if (!book) {
            ok = false;
            break;
        }
        uint32_t first = offset + 1, last = offset + book->elementCount;
        ok = IDXWaddBook(freqs, book, offset, true) && IDXWaddBook(elems, book, offset, false);
        std::string range = _be32(first) + _be32(last), name = books[i], number = std::to_string(first);
        std::string lower = name;
        for (auto &c : lower) c = (char)CHARlower[(unsigned char)c];
        ok = ok && IBASEput(list, lower.c_str(), 0, range.data(), 8, 0, 0) == 0;
        ok = ok && IBASEput(list, number.c_str(), 0, name.data(), (int32_t)name.size(), 0, 0) == 0;
        if (ok && elementNames && elementNames[i] && *elementNames[i]) {
            std::string key = "\x01" + lower;
            ok = IBASEput(list, key.c_str(), 0, elementNames[i], (int32_t)strlen(elementNames[i]), 0, 0) == 0;
        }
        offset = last;
        ETcloseBook(book);
    }
    if (list && IBASEclose(list) != 0) ok = false;
    if (ok) ok = PATHformat(path, PATH_JOIN, dir, "freqs") && IDXWwrite(freqs, path);
    if (ok) ok = PATHformat(path, PATH_JOIN, dir, "elems") && IDXWwrite(elems, path);
    IDXWfree(freqs);
    IDXWfree(elems);
    return ok;
}
