// Where the language resource library is looked for: its file name from the
// instance name and the locale, and the folders tried in order. The loading
// itself is the API context's; this module touches no window.
#pragma once

#include <cstddef>

enum {
    PLIB_NAME_SIZE = 64,
    PLIB_PATH_SIZE = 256,
    PLIB_CANDIDATES = 4
};

// The library's file name for an instance name and a locale: "sxr" for the
// instance "svnix", "qvr" for "velmor" (compared without regard to case),
// else no prefix; then the locale ("c" when NULL or empty) and ".dll". The
// name is cut to fit size-1 characters. Returns name.
char *PLIBfileName(const char *instanceName, const char *locale, char *name, size_t size);
// The candidate paths in the order they are tried: the data directory's
// config folder of the locale, then the program's folder, each with the
// locale's name and then with the "c" name. Fills up to PLIB_CANDIDATES
// buffers of PLIB_PATH_SIZE bytes; returns how many were made (a folder that
// is unknown is left out).
int PLIBcandidates(const char *instanceName, const char *locale, const char *configDir,
                   const char *programDir, char paths[][PLIB_PATH_SIZE]);
// The first candidate that is a file, for the instance name with the
// locale of OSlocale, the config folder of the data directory (path template
// PATH_CONFIG) and the program's folder (OSmoduleDir). True with the path in
// path (PLIB_PATH_SIZE bytes); false when none exists, memory runs out or
// the instance name is NULL or empty.
bool PLIBfind(const char *instanceName, char *path);
