// Shared by the book fuzz targets: a small base book (with a TOC) written once,
// and each input applied to copies of its files as patches: a byte choosing
// the file (EDR, DAT, TAG, TDR), a 16-bit offset, a length and the bytes.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "bookstore/et.h"
#include "core/err.h"
#include "tests/bookstore/booktest.h"
#include "tests/support/testenv.h"

struct BookFuzzBase {
    std::string db;
    std::string files[4];
    std::string paths[4];
};

inline BookFuzzBase &BOOKFUZZbase()
{
    static BookFuzzBase base;
    if (base.db.empty()) {
        ERRsetLog(nullptr, nullptr);
        base.db = TESTscratchDir("bookfuzz");
        BOOKTESTwrite(base.db, "f",
                      "<#ROOT DOCTYPE=x><DOC><SEC ID=a><T>One two</><P>three &mdash; four<B/></></>"
                      "<SEC><T>Five</><P LANG=en>six seven</></></></>",
                      false, {{"SEC", 1}, {"T", 2}, {"SEC", 1}, {"T", 2}});
        const char *ext[4] = {"EDR", "DAT", "TAG", "TOC.TDR"};
        for (int i = 0; i < 4; i++) {
            base.paths[i] = BOOKTESTfile(base.db, "f", ext[i]);
            base.files[i] = TESTreadFile(base.paths[i]);
        }
    }
    return base;
}

// Writes the base files with the input's patches; files may also grow or be cut
// (a patch of length 0 cuts the file at its offset).
inline void BOOKFUZZapply(const uint8_t *data, size_t size, int fileMask)
{
    BookFuzzBase &base = BOOKFUZZbase();
    std::string files[4];
    for (int i = 0; i < 4; i++) files[i] = base.files[i];
    size_t at = 0;
    while (at + 4 <= size) {
        int file = data[at] & 3;
        size_t offset = (size_t)data[at + 1] << 8 | data[at + 2];
        size_t length = data[at + 3];
        at += 4;
        if (length > size - at) length = size - at;
        if (fileMask & (1 << file)) {
            std::string &f = files[file];
            if (length == 0) {
                if (offset < f.size()) f.resize(offset);
            } else {
                if (f.size() < offset + length) f.resize(offset + length);
                memcpy(&f[offset], data + at, length);
            }
        }
        at += length;
    }
    for (int i = 0; i < 4; i++) TESTwriteFile(base.paths[i], files[i]);
}
