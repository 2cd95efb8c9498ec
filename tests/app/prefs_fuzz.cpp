// Fuzz target of the preference store: the group, item and string tables of
// the resource library, damaged, and the values of the INI file (each read
// by the 16-bit integer rule) give a status and a store, never a crash or a
// read past a table; every item then reads within its bounds.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/settings/settings.h"
#include "core/os.h"
#include "tests/app/tablefuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static TableFuzz fuzz({"SVNIX_GROUPS", "BOOK_TABLE", "COLL_TABLE", "JRNL_TABLE", "MISC_TABLE", "SEARCH_TABLE",
                           "BTNBAR_TABLE", "DLOG_GROUPS"});
    fuzz.apply(data, size);
    int st = -1;
    PrefStore store(&st, &fuzz.tables, "Svnix", "sorvanix.ini");
    for (int g = 0; g < 8; g++) {
        int n = store.itemCount(g);
        if (n < 0) abort();
        for (int i = 0; i < n && i < 64; i++) {
            int s = 0;
            PrefValue *v = store.get(&s, g, i);
            if (v && v->type == PREF_STRING && !v->text) abort();
            PrefStore::freeValue(v);
            store.getInt(g, i, 0);
        }
    }
    // A value as the INI file gives it keeps its low 16 bits.
    std::string text((const char *)data, size < 32 ? size : 32);
    for (auto &c : text)
        if (c == 0) c = ' ';
    int16_t v = PREFparseInt(text.c_str(), 7);
    if (text.find_first_not_of(" \t") == std::string::npos && v != 7) abort();
    return 0;
}
