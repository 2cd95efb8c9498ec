// Fuzz target of the stylesheet reader and the cascade: any bytes as a
// stylesheet file must load or fail cleanly, and a loaded sheet (and its copy)
// must style every node of a small book; the bytes are also evaluated as a script.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bookstore/et.h"
#include "bookstore/etw.h"
#include "core/err.h"
#include "style/scr.h"
#include "style/sty.h"
#include "tests/support/filefuzz.h"

static std::string _dir; // the target's folder: the book's database and the stylesheet

static EtBook *_book(void)
{
    static EtBook *book = nullptr;
    if (book) return book;
    _dir = FUZZdir("sty");
    EtWriter *w = ETWnew(_dir.c_str(), "B", false);
    if (!w) return nullptr;
    ETWstartElement(w, "DOC", "A=1", false);
    const char *names[] = {"CHAPTER", "TITLE", "PARA", "LIST", "ITEM", "#HEADER"};
    for (int i = 0; i < 6; i++) {
        ETWstartElement(w, names[i], "N=2", false);
        ETWstartElement(w, names[(i + 2) % 6], nullptr, false);
        ETWtext(w, "text", 4);
        ETWendElement(w);
        ETWendElement(w);
    }
    ETWendElement(w);
    bool ok = ETWfinish(w);
    ETWfree(w);
    if (ok) book = ETopenBook(_dir.c_str(), "B", 0);
    return book;
}

static void _styleAll(StyleSheet *sheet, EtBook *book)
{
    for (Eid e = 1; e <= book->elementCount; e++) {
        STYgetStyle(sheet, nullptr, book, e);
        STYgetStyle(sheet, (e & 1) ? "#HEADER" : "#QUERY", book, e);
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool once = false;
    if (!once) {
        ERRsetCallback(nullptr, nullptr, 0); // no listener: reports are formatted, not emitted
        ERRsetLog(nullptr, nullptr);
        once = true;
    }
    EtBook *book = _book();
    if (!book) abort();
    std::string text((const char *)data, size);
    if (size && (data[0] & 1)) SCRevaluate(book, nullptr, nullptr, 2, text.c_str());
    static const std::string path = TESTjoin(_dir, "style_sty_fuzz_input.v");
    if (!FUZZwrite(path, text)) return 0;
    StyleSheet *sheet = STYload(_dir.c_str(), path.c_str());
    if (!sheet) return 0;
    STYsetZoom(sheet, 1.5);
    _styleAll(sheet, book);
    StyleSheet *copy = STYcopy(sheet);
    STYdestroy(sheet);
    if (copy) {
        _styleAll(copy, book);
        STYflushCache(copy);
        _styleAll(copy, book);
        STYdestroy(copy);
    }
    return 0;
}
