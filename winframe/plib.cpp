// Candidate files of the language resource library.
#include "winframe/plib.h"

#include <cstdio>
#include <cstring>

#include "core/os.h"
#include "core/path.h"
#include "core/char.h"
#include "core/str.h"

// Builds the possible paths of a language library and picks the first that is a file on disk.
// PLIBfind collects the folders and the locale, PLIBcandidates joins them with the names made
// here, and nothing is loaded.
char *PLIBfileName(const char *instanceName, const char *locale, char *name, size_t size)
{
    const char *prefix = "";
    if (instanceName && STRmapCompare(CHARupper, instanceName, "svnix") == 0) prefix = "sxr";
    else if (instanceName && STRmapCompare(CHARupper, instanceName, "velmor") == 0) prefix = "qvr";
    if (!locale || !*locale) locale = "c";
    snprintf(name, size, "%s%s.dll", prefix, locale);
    return name;
}

int PLIBcandidates(const char *instanceName, const char *locale, const char *configDir,
                   const char *programDir, char paths[][PLIB_PATH_SIZE])
{
    char names[2][PLIB_NAME_SIZE];
    PLIBfileName(instanceName, locale, names[0], sizeof names[0]);
    PLIBfileName(instanceName, "c", names[1], sizeof names[1]);
    const char *dirs[2] = {configDir, programDir};
    int n = 0;
    // Names outside, folders inside: for locale "de" without a prefix the order is config\de.dll,
    // program\de.dll, config\c.dll, program\c.dll.
    for (int pass = 0; pass < 2; pass++)
        for (int d = 0; d < 2; d++) {
            if (!dirs[d] || !*dirs[d]) continue;
            // A path that was cut stays in slot n and is overwritten by the next candidate.
            int len = snprintf(paths[n], PLIB_PATH_SIZE, "%s\\%s", dirs[d], names[pass]);
            if (len > 0 && len < PLIB_PATH_SIZE) n++; // a path that does not fit is no candidate
        }
    return n;
}

bool PLIBfind(const char *instanceName, char *path)
{
    if (!instanceName || !*instanceName) return false;
    char config[PATH_FORMAT_SIZE];
    const char *configDir = PATHformat(config, PATH_CONFIG, OSdataDir());
    char *programDir = OSmoduleDir();
    const char *locale = OSlocale();
    char paths[PLIB_CANDIDATES][PLIB_PATH_SIZE];
    int n = PLIBcandidates(instanceName, locale, configDir, programDir, paths);
    // The candidates hold their own copies of the folder, so its block can go before they are
    // tested.
    if (programDir) OSfree(programDir);
    for (int i = 0; i < n; i++)
        if (OSfileType(paths[i]) == 1) {
            strcpy(path, paths[i]);
            return true;
        }
    return false;
}
