// Fuzz target: location specifiers from links and command lines, any text,
// steer from any element of a sound book to an element of that book.
#include <string>

#include "bookstore/loc.h"
#include "tests/bookstore/bookfuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static EtBook *b = ETopenBook(BOOKFUZZbase().db.c_str(), "f", 0);
    if (!b) __builtin_trap();
    if (size > 4096) size = 4096;
    // The first byte chooses the start element, the rest is the specifier.
    Eid start = size ? 1 + data[0] % b->elementCount : 1;
    std::string location = size ? std::string((const char *)data + 1, size - 1) : std::string();
    Eid e = ETlocate(b, start, location.c_str());
    if (e < 1 || e > b->elementCount) __builtin_trap();
    return 0;
}
