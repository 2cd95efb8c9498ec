// Wildcard patterns from outside (search fields, configuration lines): any
// pattern text compiles to a pattern or to NULL, and matching any text ends
// in bounded time without reading past either text.
#include <cstdint>
#include <cstring>
#include <string>

#include "core/err.h"
#include "core/wild.h"

static void _quiet(intptr_t, const char *, const char *, int) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ERRsetCallback(nullptr, _quiet, 0);
    ERRsetLog(nullptr, nullptr);
    if (size > 2048) size = 2048;
    // The pattern runs to the first newline, the texts follow one per line.
    std::string all((const char *)data, size);
    for (char &c : all)
        if (c == '\0') c = '\x01';
    size_t nl = all.find('\n');
    std::string pattern = all.substr(0, nl);
    WildPattern *p = WILDcompile(pattern.c_str());
    if (p == nullptr) return 0;
    if (WILDfindMeta(pattern.c_str()) == nullptr && pattern.find('\\') == std::string::npos &&
        !WILDmatch(p, pattern.c_str()))
        __builtin_trap(); // a plain text matches itself
    size_t at = nl == std::string::npos ? all.size() : nl + 1;
    int texts = 0;
    while (at <= all.size() && texts < 8) {
        size_t end = all.find('\n', at);
        if (end == std::string::npos) end = all.size();
        std::string text = all.substr(at, end - at);
        WILDmatch(p, text.c_str());
        texts++;
        at = end + 1;
    }
    WILDmatch(p, "");
    WILDfree(p);
    return 0;
}
