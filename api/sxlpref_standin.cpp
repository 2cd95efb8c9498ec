// Stand-in for the settings store's option lookup until the main frame's
// settings store joins: the five named options read straight from the INI
// file's sections, with their table defaults. Nothing without a GUI object
// (absent preferences read as 0).
#include <cstdlib>
#include <cstring>

#include "api/sxlctx.h"
#include "core/os.h"
#include "core/path.h"

namespace {

struct SxlPrefName {
    const char *name, *section, *key;
    int defaultValue;
};
const SxlPrefName kPrefNames[] = {
    {"opt_feedback", "Searching", "Search Feedback", 0},
    {"opt_accent", "Searching", "Searches with Diacritics", 0},
    {"opt_noaccent", "Searching", "Searches without Diacritics", 0},
    {"opt_orientation", "Book Window", "View Orientation", 2},
    {"opt_noconfirm", "General Preferences", "Confirm Exit", 0},
};

} // namespace

int _SXLpreference(_SXLCONTEXT *context, const char *name)
{
    if (!context || !context->gui || !name) return 0;
    for (const SxlPrefName &p : kPrefNames) {
        if (strcmp(p.name, name) != 0) continue;
        const char *ini = OSiniFile(PATHtemplate(PATH_INI_NAME, nullptr));
        char value[32] = "";
        if (!ini || !OSreadProfile(ini, p.section, p.key, "", value, sizeof value) || !value[0])
            return p.defaultValue;
        return (int)(int16_t)atoi(value); // a value that is not a number reads as 0
    }
    return 0;
}
