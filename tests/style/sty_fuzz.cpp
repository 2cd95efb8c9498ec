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

static EtBook *_book(void)
{
    static EtBook *book = nullptr;
    if (book) return book;
    EtWriter *w = ETWnew("style_sty_fuzz_db", "B", false);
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
    if (ok) book = ETopenBook("style_sty_fuzz_db", "B", 0);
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
    const char *path = "style_sty_fuzz_input.v";
    FILE *f = fopen(path, "wb");
    if (!f) return 0;
    if (size) fwrite(data, 1, size, f);
    fclose(f);
    StyleSheet *sheet = STYload(".", path);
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
