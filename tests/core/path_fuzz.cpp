// Fuzz target for the readers of locale and site files and the path filling:
// variable expansion into small buffers, template filling with hostile
// arguments, and .X, .I and MAP.TXT files of arbitrary bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/char.h"
#include "core/err.h"
#include "core/os.h"
#include "core/path.h"

static const char *_resolve(void *, const char *name)
{
    if (strcmp(name, "A") == 0) return "alpha";
    if (strcmp(name, "LONG") == 0) return "0123456789012345678901234567890123456789";
    if (*name == '\0') return "";
    return nullptr;
}

static void _quiet(intptr_t, const char *, const char *, int) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2) return 0;
    ERRsetLog(nullptr, nullptr);
    ERRsetCallback(nullptr, _quiet, 0);
    // Files are slow to make: one call in 64 goes to the file readers.
    static int calls = 0;
    // The first byte gives 0 to 14, so 15 comes from the counter alone. Modes 0 to 7 expand, 8 to
    // 14 fill templates, and the same input can take another branch later in a run.
    int mode = ++calls % 64 == 0 ? 15 : data[0] % 15;
    // Room runs from 1 to 64, never 0, which keeps it within both out and buf. With data[1] = 130
    // it is 130 % 64 + 1 = 3.
    size_t room = (size_t)data[1] % 64 + 1;
    std::string text((const char *)data + 2, size - 2);

    if (mode < 8) {
        char out[80];
        // The bytes from room onward keep this pattern unless something writes past the size it
        // was given.
        memset(out, 0x5A, sizeof out);
        PATHexpandVariables(_resolve, nullptr, text.c_str(), out, room);
        if (strlen(out) >= room) abort();
        for (size_t i = room; i < sizeof out; i++)
            if ((unsigned char)out[i] != 0x5A) abort();
    } else if (mode < 15) {
        char buf[64];
        memset(buf, 0x5A, sizeof buf);
        std::string arg = text.c_str();
        // Two texts go to every template number; those that take other arguments refuse with a
        // null result, which is no failure here.
        char *r = PATHformatN(buf, room, data[1] % PATH_TEMPLATE_COUNT, arg.c_str(), arg.c_str());
        if (r != nullptr && *r != '\0' && strlen(r) >= room) abort();
        for (size_t i = room; i < sizeof buf; i++)
            if ((unsigned char)buf[i] != 0x5A) abort();
        PATHformatN(buf, room, PATH_BOOK, "d", arg.c_str());
        PATHformatN(buf, room, PATH_VOCAB_N, arg.c_str(), (int)data[1]);
    } else {
        static bool made = OSmakeDirs("path_fuzz\\ENTS") || true;
        (void)made;
        FILE *f = OSfopen("path_fuzz\\ENTS\\MAP.TXT", "wb");
        if (f == nullptr) return 0;
        OSfwrite(f, text.data(), text.size());
        OSfclose(f);
        unsigned char map[256];
        CHARloadMap(map, "path_fuzz\\ENTS\\MAP.TXT", nullptr);
        CharMap record;
        CHARloadClass(map, CHAR_SPACE, "path_fuzz\\ENTS\\MAP.TXT", &record);
        if (strlen(record.name) > CHAR_MAP_NAME_MAX) abort();
        char result[PATH_SIZE];
        // At most seven bytes from the start of the text, so the key can match the first line of
        // the map just written; an empty one becomes K.
        size_t cut = (size_t)data[1] % 8;
        std::string key = text.substr(0, cut).c_str();
        if (PATHmapLookup("path_fuzz", "path_fuzz", "book", key.empty() ? "K" : key.c_str(), result) &&
            strlen(result) >= PATH_SIZE)
            abort();
    }
    return 0;
}
