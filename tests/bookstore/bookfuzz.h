// Shared by the book fuzz targets: a small base book (with a TOC) written once,
// plain or with Huffman-coded text, and each input applied to copies of its
// files as patches: a byte choosing the file (EDR, DAT, TAG, TDR), a 16-bit
// offset, a length and the bytes.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "bookstore/et.h"
#include "core/err.h"
#include "tests/bookstore/booktest.h"
#include "tests/support/filefuzz.h"
#include "tests/support/testenv.h"

struct BookFuzzBase {
    std::string db;
    std::string name;
    FileFuzzSet set;
};

// The base book "f" (plain) or "h" (Huffman-coded text) of one scratch database.
inline BookFuzzBase &BOOKFUZZbase(bool huffman = false)
{
    static BookFuzzBase bases[2];
    BookFuzzBase &base = bases[huffman ? 1 : 0];
    if (base.db.empty()) {
        ERRsetLog(nullptr, nullptr);
        static std::string db = FUZZdir("bookfuzz");
        base.db = db;
        base.name.assign(1, huffman ? 'h' : 'f');
        BOOKTESTwrite(base.db, base.name,
                      "<#ROOT DOCTYPE=x><DOC><SEC ID=a><T>One two</><P>three &mdash; four<B/></></>"
                      "<SEC><T>Five</><P LANG=en>six seven</></></></>",
                      huffman, {{"SEC", 1}, {"T", 2}, {"SEC", 1}, {"T", 2}});
        for (const char *ext : {"EDR", "DAT", "TAG", "TOC.TDR"}) base.set.paths.push_back(BOOKTESTfile(base.db, base.name, ext));
        base.set.capture();
    }
    return base;
}

// Writes the base files with the input's patches; files may also grow or be cut
// (a patch of length 0 cuts the file at its offset).
inline void BOOKFUZZapply(const uint8_t *data, size_t size, int fileMask, bool huffman = false)
{
    BOOKFUZZbase(huffman).set.apply(data, size, (uint32_t)fileMask);
}
