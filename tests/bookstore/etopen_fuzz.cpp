// Fuzz target: a book whose files are damaged anywhere, plain or with
// Huffman-coded text, opens or is refused, and everything an open book
// answers stays inside its files.
#include <cstdlib>

#include "bookstore/etnav.h"
#include "bookstore/toc.h"
#include "core/os.h"
#include "tests/bookstore/bookfuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Every other input goes to the book whose text is Huffman-coded.
    static unsigned calls = 0;
    bool huffman = ++calls % 2 == 0;
    BOOKFUZZapply(data, size, 0xF, huffman);
    const BookFuzzBase &base = BOOKFUZZbase(huffman);
    EtBook *b = ETopenBook(base.db.c_str(), base.name.c_str(), 0);
    if (!b) return 0;
    char buf[256];
    for (Eid e = 0; e <= b->elementCount + 1 && e < 200; e++) {
        ETgetKind(b, e);
        ETgetContext(b, e);
        ETgetText(b, e);
        ETgetAttributes(b, e);
        ETformatStartTag(b, e, buf, sizeof buf);
        ETformatEndTag(b, e, buf, sizeof buf);
        ETgetAttribute(b, e, "ID", buf, sizeof buf, nullptr);
        ETgetWordNumber(b, e);
    }
    char *t = ETgetContentMarkup(b, 1, 4096);
    if (t) OSfree(t);
    t = ETgetContentText(b, 2, -1);
    if (t) OSfree(t);
    ETgetDoctype(b);
    if (ETopenTocDir(b, "TOC")) {
        for (int limit = 0; limit < 3; limit++) {
            ETseekTocEntryLimited(b, 0, limit);
            for (int n = 0; n < 1000 && ETnextTocEntry(b, nullptr, nullptr, nullptr, nullptr); n++) {
            }
        }
        ETreadTocEntry(b, 3, nullptr, nullptr, nullptr);
    }
    ETcloseBook(b);
    return 0;
}
