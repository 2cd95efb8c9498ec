// The named options of the preferences: through the settings store of the
// reader's main frame (the GUI object's store) when there is one; a context
// without that frame (an embedder's or a test's window) reads the same five
// options straight from the INI file's sections, with the table defaults.
// Nothing without a GUI object (absent preferences read as 0).
#include <cstdlib>
#include <cstring>

#include "api/sxlctx.h"
#include "app/settings/settings.h"
#include "core/os.h"
#include "core/path.h"
#ifdef _WIN32
#include "winframe/pg.h"
#endif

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

enum { SXL_PREF_COUNT = sizeof kPrefNames / sizeof kPrefNames[0] };

// The main frame's store (the portable build has no frame).
PrefStore *_SXLprefStore(_SXLCONTEXT *context)
{
#ifdef _WIN32
    return (PrefStore *)context->gui->settings;
#else
    (void)context;
    return nullptr;
#endif
}

// Values set through the API since the start (as the settings store keeps
// them in memory until its groups are written).
struct SxlPrefState {
    bool set[SXL_PREF_COUNT];
    int16_t value[SXL_PREF_COUNT];
    bool registered;
};
SxlPrefState _sxlPrefs;

void _SXLresetPreferences() { _sxlPrefs = {}; }

int _SXLprefIndex(const char *name)
{
    for (int i = 0; i < SXL_PREF_COUNT; i++)
        if (name && strcmp(kPrefNames[i].name, name) == 0) return i;
    return -1;
}

} // namespace

void _SXLsetPreference(_SXLCONTEXT *context, const char *name, int value)
{
    int i = _SXLprefIndex(name);
    if (!context || !context->gui || i < 0) return;
    if (PrefStore *store = _SXLprefStore(context)) {
        PREFsetOption(name, value, store);
        return;
    }
    if (!_sxlPrefs.registered) {
        OSatExit(_SXLresetPreferences);
        _sxlPrefs.registered = true;
    }
    _sxlPrefs.set[i] = true;
    _sxlPrefs.value[i] = (int16_t)value;
}

int _SXLpreference(_SXLCONTEXT *context, const char *name)
{
    if (!context || !context->gui || !name) return 0;
    if (PrefStore *store = _SXLprefStore(context)) return PREFgetOption(name, nullptr, store);
    int i = _SXLprefIndex(name);
    if (i >= 0 && _sxlPrefs.set[i]) return _sxlPrefs.value[i];
    for (const SxlPrefName &p : kPrefNames) {
        if (strcmp(p.name, name) != 0) continue;
        const char *ini = OSiniFile(PATHtemplate(PATH_INI_NAME, nullptr));
        char value[32] = "";
        if (!ini || !OSreadProfile(ini, p.section, p.key, "", value, sizeof value) || !value[0])
            return p.defaultValue;
        // The settings store's 16-bit rule, so both builds read a value alike
        // (a value that is not a number reads as 0).
        return PREFparseInt(value, (int16_t)p.defaultValue);
    }
    return 0;
}

// The "View Orientation" preference; 2 (the TOC on the left) without a GUI object.
int32_t _SXLorientationOption(_SXLCONTEXT *context)
{
    if (!context || !context->gui) return 2;
    return _SXLpreference(context, "opt_orientation");
}
