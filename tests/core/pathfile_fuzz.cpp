// Fuzz target for the site files of the path layer: a book's STYLES.ent
// (whose first line names the styles' public and system identifiers) and the
// data directory's MAP.TXT, through the searches that read them. Each input
// is both files, so a seed that names an identifier also maps it.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/err.h"
#include "core/os.h"
#include "core/path.h"
#include "tests/support/filefuzz.h"
#include "tests/support/testenv.h"

static void _pathFileQuiet(intptr_t, const char *, const char *, int) {}

struct PathFileDirs {
    std::string data, db, map, ent, home;
};

// The environment of the searches, the same on every machine: HOME is a
// folder of the target's own (the searches look there first), so no file of
// the user's takes part and no search reaches the disk; a few other names
// have values (empty, and longer than a path), the rest none.
static const char *_pathFileEnv(const char *name);

static const PathFileDirs &_pathFileDirs(void)
{
    static PathFileDirs d;
    if (d.data.empty()) {
        ERRsetLog(nullptr, nullptr);
        ERRsetCallback(nullptr, _pathFileQuiet, 0);
        d.data = FUZZdir("pathfile-fuzz");
        d.db = TESTjoin(d.data, "coll");
        std::string ents = TESTjoin(d.data, "ENTS");
        std::string book = TESTjoin(TESTjoin(d.db, "BOOKS"), "b");
        OSmakeDirs(ents.c_str());
        OSmakeDirs(book.c_str());
        OSmakeDirs(TESTjoin(d.data, "STYLES").c_str());
        d.map = TESTjoin(ents, "MAP.TXT");
        d.ent = TESTjoin(book, "STYLES.ent");
        d.home = TESTjoin(d.data, "home");
        OSmakeDirs(d.home.c_str());
        OSsetEnvironment(_pathFileEnv);
    }
    return d;
}

static const char *_pathFileEnv(const char *name)
{
    static const std::string longValue(300, 'x');
    if (strcmp(name, "HOME") == 0) return _pathFileDirs().home.c_str();
    if (strcmp(name, "PATH") == 0) return "/bin";
    if (strcmp(name, "EMPTY") == 0) return "";
    if (strcmp(name, "LONG") == 0) return longValue.c_str();
    return nullptr;
}

static void _pathFileCheck(const char *r, const char *result)
{
    if (r != nullptr && r != result) abort();
    if (strlen(result) >= PATH_SIZE) abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const PathFileDirs &d = _pathFileDirs();
    std::string text((const char *)data, size);
    FUZZtick();
    if (!FUZZwrite(d.map, text) || !FUZZwrite(d.ent, text)) return 0;
    FUZZtick(); // the files stand settled: MAP.TXT is kept while it is searched

    char result[PATH_SIZE];
    int32_t how = -1;
    _pathFileCheck(PATHfindStyles(d.data.c_str(), d.db.c_str(), "b", nullptr, result, &how), result);
    if (how < 0 || how > 4) abort();
    _pathFileCheck(PATHfindDtd(d.data.c_str(), d.db.c_str(), "b", "x.dtd", "", nullptr, result), result);
    _pathFileCheck(PATHfindCtl(d.data.c_str(), d.db.c_str(), "b", nullptr, result), result);

    // Keys: the first word of each of the first lines, then a few fixed ones.
    size_t at = 0;
    for (int line = 0; line < 8 && at < text.size(); line++) {
        size_t end = text.find_first_of(" \t\r\n", at);
        std::string key = text.substr(at, end == std::string::npos ? std::string::npos : end - at).c_str();
        if (!key.empty() && key.size() < PATH_SIZE)
            _pathFileCheck(PATHmapLookup(d.data.c_str(), d.db.c_str(), "b", key.c_str(), result), result);
        size_t nl = text.find('\n', at);
        if (nl == std::string::npos) break;
        at = nl + 1;
    }
    for (const char *key : {"-//QOR//GENERIC STYLES//EN", "-//QOR//GENERIC DTD//EN", "A", "#"})
        _pathFileCheck(PATHmapLookup(d.data.c_str(), d.db.c_str(), "b", key, result), result);
    return 0;
}
