// Library index writer: the book list and the two collection-wide indexes.
#include "bookstore/libidxw.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bookstore/et.h"
#include "bookstore/idxw.h"
#include "bookstore/libidx.h"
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

// The files of a library index, below its folder; the book list last, so a
// reader that finds it finds the indexes it describes.
static const char *const _LIBIDXWfiles[] = {"freqs\\INDEX.DAT", "freqs\\VOCAB.DAT", "elems\\INDEX.DAT",
                                            "elems\\VOCAB.DAT", LIBIDX_WORDS_FILE,   "books.lst"};
static const char *const _LIBIDXWdirs[] = {"freqs", "elems"};

// Removes what a build wrote into the staging folder, and the folder.
static void _LIBIDXWremoveStage(const char *stage)
{
    char path[PATH_SIZE];
    for (const char *f : _LIBIDXWfiles)
        if (PATHformat(path, PATH_JOIN, stage, f)) OSremove(path);
    for (const char *d : _LIBIDXWdirs)
        if (PATHformat(path, PATH_JOIN, stage, d)) OSremoveDir(path);
    OSremoveDir(stage);
}

// Writes the word-position file (layout in libidx.h) beside 'elems', which
// must be written already: its files' sizes tie the two together.
static bool _LIBIDXWwriteWords(const char *dir, const std::vector<uint32_t> &firsts, uint32_t last)
{
    char path[1024], index[1024], vocab[1024];
    if (!PATHformat(path, PATH_JOIN, dir, LIBIDX_WORDS_FILE) || !PATHformat(index, PATH_JOIN, dir, "elems\\INDEX.DAT") ||
        !PATHformat(vocab, PATH_JOIN, dir, "elems\\VOCAB.DAT"))
        return false;
    int64_t indexSize = OSfileSize(index), vocabSize = OSfileSize(vocab);
    if (indexSize < 0 || vocabSize < 0) return false;
    std::string data(LIBIDX_WORDS_MAGIC, 4);
    data += _be32(LIBIDX_WORDS_VERSION) + _be32((uint32_t)firsts.size());
    data += _be32((uint32_t)((uint64_t)indexSize >> 32)) + _be32((uint32_t)indexSize);
    data += _be32((uint32_t)((uint64_t)vocabSize >> 32)) + _be32((uint32_t)vocabSize);
    for (uint32_t f : firsts) data += _be32(f);
    data += _be32(last);
    FILE *f = OSfopen(path, "wb");
    if (!f) return false;
    bool ok = OSfwrite(f, data.data(), data.size()) == 1;
    return OSfclose(f) == 0 && ok;
}

// Writes the library index into dir (which exists and is empty).
static bool _LIBIDXWwrite(const char *dir, int32_t count, const char *const *databases, const char *const *books,
                          const char *const *elementNames)
{
    char path[1024];
    if (!PATHformat(path, PATH_JOIN, dir, "books.lst")) return false;
    IbaseFile *list = IBASEcreate(path, 1, count * 3 + 1, 0);
    IdxWriter *freqs = IDXWnew(), *elems = IDXWnew();
    bool ok = list && freqs && elems;
    uint32_t offset = 0;
    // The word positions of 'elems' stand for the books' own indexes only when
    // no book's first element holds words (each book's numbering is moved at
    // that element, see libidx.h).
    bool words = count > 0;
    std::vector<uint32_t> firsts;
    for (int32_t i = 0; ok && i < count; i++) {
        EtBook *book = ETopenBook(databases[i], books[i], 0);
        if (!book) {
            ok = false;
            break;
        }
        uint32_t first = offset + 1, last = offset + book->elementCount;
        if (book->elementCount < 1 || ETgetKind(book, 1) == ET_KIND_TEXT) words = false;
        firsts.push_back(first);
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
    if (ok && words) ok = _LIBIDXWwriteWords(dir, firsts, offset);
    IDXWfree(freqs);
    IDXWfree(elems);
    return ok;
}

bool LIBIDXWbuild(const char *dir, int32_t count, const char *const *databases, const char *const *books,
                  const char *const *elementNames)
{
    if (!dir || !*dir || count < 0 || (count > 0 && (!databases || !books))) return false;
    // Every book must open before anything is written.
    for (int32_t i = 0; i < count; i++) {
        EtBook *book = ETopenBook(databases[i], books[i], 0);
        if (!book) return false;
        ETcloseBook(book);
    }
    // The new index is made whole in a folder beside the old one and only then
    // moved over it file by file, so a failure leaves the old index as it was.
    char stage[PATH_SIZE], from[PATH_SIZE], to[PATH_SIZE];
    std::string stageName = dir;
    while (stageName.size() > 1 && (stageName.back() == '\\' || stageName.back() == '/')) stageName.pop_back();
    stageName += ".new";
    if (stageName.size() >= sizeof stage) return false;
    strcpy(stage, stageName.c_str());
    _LIBIDXWremoveStage(stage);
    OSmakeDirs(stage);
    bool ok = OSfileType(stage) == 2 && _LIBIDXWwrite(stage, count, databases, books, elementNames);
    if (ok) {
        OSmakeDirs(dir);
        for (const char *d : _LIBIDXWdirs)
            if (PATHformat(to, PATH_JOIN, dir, d)) OSmakeDirs(to);
        for (const char *f : _LIBIDXWfiles) {
            ok = ok && PATHformat(from, PATH_JOIN, stage, f) && PATHformat(to, PATH_JOIN, dir, f);
            if (ok && strcmp(f, LIBIDX_WORDS_FILE) == 0 && OSfileType(from) != 1) {
                OSremove(to); // optional: an old one would describe another 'elems'
                continue;
            }
            ok = ok && OSmoveFile(to, from) == 0;
        }
    }
    _LIBIDXWremoveStage(stage);
    return ok;
}
