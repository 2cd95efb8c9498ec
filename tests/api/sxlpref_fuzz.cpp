// Fuzz target of the preference values the SXL interface reads from the INI
// file: any value of a preference's key gives what the settings store's
// 16-bit rule gives for it (so both builds read it alike), or the
// preference's default for an empty one.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "api/sxlctx.h"
#include "app/settings/settings.h"
#include "core/os.h"
#include "tests/support/filefuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static std::string ini;
    static _SXLCONTEXT context = {};
    if (ini.empty()) {
        std::string dir = FUZZdir("sxlpref");
        OSsetWindowsDir(dir.c_str());
        ini = TESTjoin(dir, "sorvanix.ini");
        context.gui = SXLGUInew(nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0);
        if (!context.gui) abort();
    }
    static const struct {
        const char *name, *section, *key;
        int16_t dflt;
    } prefs[] = {{"opt_feedback", "Searching", "Search Feedback", 0},
                 {"opt_orientation", "Book Window", "View Orientation", 2},
                 {"opt_noconfirm", "General Preferences", "Confirm Exit", 0}};
    const auto &p = prefs[size % 3];
    std::string value((const char *)data, size);
    for (auto &c : value)
        if (c == 0 || c == '\r' || c == '\n') c = ' ';
    FUZZwrite(ini, "[" + std::string(p.section) + "]\r\n" + p.key + "=" + value + "\r\n");
    char read[32] = "";
    OSreadProfile(ini.c_str(), p.section, p.key, "", read, sizeof read);
    int got = _SXLpreference(&context, p.name);
    if (got != PREFparseInt(read, p.dflt)) abort();
    return 0;
}
