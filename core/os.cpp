// Operating-system layer, the part both builds share; the system calls
// themselves are in os_win32.cpp and os_posix.cpp.
#include "core/os.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#ifdef _WIN32
#include <direct.h>
#include <io.h>
#endif

#include "core/assert.h"
#include "core/os_sys.h"

// ---- Memory wrappers -------------------------------------------------------

// The counter and the heap-exhaustion seam.
static struct {
    // Goes up on every OSmalloc and OScalloc call, even one that fails, and down on every OSfree,
    // even of NULL. This is why callers hand a failed result to OSfree: the count returns to where
    // it was.
    int32_t blocks;  // live-block counter
    // Each permitted request takes one off, and OSrealloc draws on the same number. With 2, two
    // requests pass and the third is refused; at 0 it stays at 0, so refusals go on until the
    // budget is set again.
    int32_t budget;  // allocations still allowed, -1: unlimited
    int32_t refused; // allocations refused since the budget was set
} _osHeap = {0, -1, 0};

void OSsetAllocFailAfter(int32_t count)
{
    _osHeap.budget = count;
    _osHeap.refused = 0;
}

int32_t OSallocsRefused(void) { return _osHeap.refused; }

static bool _OSallocAllowed(void)
{
    if (_osHeap.budget < 0) return true;
    if (_osHeap.budget == 0) {
        _osHeap.refused++;
        return false;
    }
    _osHeap.budget--;
    return true;
}

void *OSmalloc(size_t size)
{
    _osHeap.blocks++;
    if (!_OSallocAllowed()) return nullptr;
    // A request for 0 bytes becomes 1 byte, so a NULL result means failure and nothing else.
    return malloc(size ? size : 1);
}

void *OScalloc(size_t size)
{
    _osHeap.blocks++;
    if (!_OSallocAllowed()) return nullptr;
    return calloc(1, size ? size : 1);
}

// Resizes an existing block only: a NULL block gives NULL instead of a new allocation. The block
// counter does not move, since one block takes the place of another. After a failure the old block
// is still valid and still belongs to the caller.
void *OSrealloc(void *block, size_t size)
{
    if (!block || !_OSallocAllowed()) return nullptr;
    return realloc(block, size ? size : 1);
}

void OSfree(void *block)
{
    _osHeap.blocks--;
    free(block);
}

// For pointers that may never have been allocated. OSfree on such a NULL would lower the counter
// with no allocation to match it.
void OSrelease(void *block)
{
    if (block) OSfree(block);
}

int32_t OSblockCount(void) { return _osHeap.blocks; }

void OSassertFailed(const char *expr, const char *file, int line)
{
    fprintf(stderr, "%s:%d: assertion failed: %s\n", file, line, expr);
    fflush(stderr);
    abort();
}

void OSmemmove(void *dst, const void *src, size_t count)
{
    if (count) memmove(dst, src, count);
}

// Built on memmove, so overlapping ranges are copied correctly here too. The test for 0 keeps the
// pointers from being used when there is nothing to copy.
void OSmemcpy(void *dst, const void *src, size_t count)
{
    if (count) memmove(dst, src, count);
}

void OSmemset(void *dst, int value, size_t count)
{
    if (count) memset(dst, value & 0xFF, count);
}

// Compares bytes as unsigned values and returns the difference of the first unequal pair: 0xFF
// against 0x01 gives 254, not a negative number.
int OSmemcmp(const void *a, const void *b, size_t count)
{
    const unsigned char *x = (const unsigned char *)a, *y = (const unsigned char *)b;
    for (size_t i = 0; i < count; i++)
        if (x[i] != y[i]) return (int)x[i] - (int)y[i];
    return 0;
}

// ---- Start-up state and clean-up registry ----------------------------------

static char _dataDir[128];
static bool _initialised;
static char *_iniPath;
static void (*_cleanups[20])(void);
static int _cleanupCount;

void OSpreinit(void) {}

void OSinit(const char *dataDir)
{
    // Until OSrunAtExit has run, a second call changes nothing, not even the data directory.
    if (_initialised) return;
    // The C run-time locale stays "C" in both builds: numbers are read and
    // written with a decimal point whatever the user's settings.
    if (dataDir) {
        // A directory that does not fit with its NUL (128 characters or more) is dropped for an
        // empty one, since a shortened path would name some other place. NULL leaves the stored
        // directory as it is.
        if (strlen(dataDir) < sizeof _dataDir) strcpy(_dataDir, dataDir);
        else _dataDir[0] = '\0';
    }
    _initialised = true;
}

const char *OSdataDir(void) { return _dataDir; }
bool OSisInitialised(void) { return _initialised; }

void OSatExit(void (*fn)(void))
{
    // There are 20 slots per round; a registration beyond them is ignored without a report.
    if (!fn || _cleanupCount >= 20) return;
    _cleanups[_cleanupCount++] = fn;
}

void OSrunAtExit(void)
{
    if (_iniPath) OSfree(_iniPath); // a free of NULL would move the block counter
    // With NULL here the next OSiniFile searches again instead of returning the freed block.
    _iniPath = nullptr;
    // A clean-up may register again while it runs (a module rebuilding at
    // once); such registrations belong to the next round.
    void (*run[20])(void);
    int n = _cleanupCount;
    memcpy(run, _cleanups, sizeof run);
    _cleanupCount = 0;
    // The functions run in the order in which they were registered.
    for (int i = 0; i < n; i++)
        if (run[i]) run[i]();
    // Cleared last, so the clean-ups still see OSisInitialised() as true. From here on OSinit
    // takes effect again.
    _initialised = false;
}

// ---- Seams -----------------------------------------------------------------

static int64_t (*_clock)(void);
static const char *(*_envLookup)(const char *);
static std::string _windowsDirOverride;
static bool _windowsDirOverridden;
static int (*_messageBoxHook)(void *, const char *, const char *, unsigned);
static int64_t _writeBudget = -1;

void OSsetClock(int64_t (*clock)(void)) { _clock = clock; }
void OSsetEnvironment(const char *(*lookup)(const char *)) { _envLookup = lookup; }
void OSsetWindowsDir(const char *dir)
{
    // The flag decides, not the text: an empty dir is an override as well, and OSiniFile then
    // passes over the Windows directory, while NULL goes back to the system's own.
    _windowsDirOverridden = dir != nullptr;
    _windowsDirOverride = dir ? dir : "";
}
void OSsetMessageBox(int (*hook)(void *, const char *, const char *, unsigned)) { _messageBoxHook = hook; }
// The budget counts bytes and is shared by OSfwrite and OSwrite across all streams and
// descriptors. A negative value removes the limit.
void OSsetWriteFailAfter(int64_t bytes) { _writeBudget = bytes; }

int OSmessageBox(void *owner, const char *text, const char *caption, unsigned flags)
{
    if (_messageBoxHook) return _messageBoxHook(owner, text, caption, flags);
    return _OSsysMessageBox(owner, text, caption, flags);
}

// Streams on which an injected write failure happened; a failed stream stays
// failed until it is closed, as the C library's error flag would.
static FILE *_failedStreams[16];

// The first loop keeps a stream from taking a second slot; the second loop puts it into the first
// empty one.
static void _OSmarkFailed(FILE *f)
{
    for (auto &s : _failedStreams)
        if (s == f) return;
    for (auto &s : _failedStreams)
        if (!s) {
            s = f;
            return;
        }
}

static bool _OShasFailed(FILE *f)
{
    if (ferror(f)) return true;
    for (auto &s : _failedStreams)
        if (s == f) return true;
    return false;
}

// Has to happen before the stream is closed: the C library may give a later fopen the same FILE
// address, and that new stream would then count as failed from the start.
static void _OSforget(FILE *f)
{
    for (auto &s : _failedStreams)
        if (s == f) s = nullptr;
}

// How many of n bytes may still be written before the injected failure.
static size_t _OSwriteAllowed(size_t n)
{
    if (_writeBudget < 0) return n;
    // With a budget of 10, a write of 4 passes and leaves 6; a following write of 8 is granted 6
    // and leaves 0. The budget never drops below 0 this way, which would mean unlimited.
    size_t ok = (int64_t)n <= _writeBudget ? n : (size_t)_writeBudget;
    _writeBudget -= (int64_t)ok;
    return ok;
}

// ---- Environment and locale ------------------------------------------------

static char _userName[64];
static char _locale[9];
static bool _localeChosen;

const char *OSgetenv(const char *name)
{
    if (!name) return nullptr;
    char upper[256];
    size_t n = strlen(name);
    if (n >= sizeof upper) return nullptr;
    // The lookup sees the name in upper case, so callers may write it in either case. Running i up
    // to n copies the NUL too. Names of 256 characters or more were turned away above.
    for (size_t i = 0; i <= n; i++) upper[i] = (char)toupper((unsigned char)name[i]);
    if (_envLookup) return _envLookup(upper);
    return _OSsysGetenv(upper);
}

const char *OSuserName(void)
{
    char buf[256];
    const char *u = nullptr;
    if (_envLookup) u = _envLookup("USER");
    else u = _OSsysUserName(buf, sizeof buf);
    if (!u || !*u) u = "unknown";
    size_t n = strlen(u);
    // Cut to 63 characters so that the NUL fits into _userName. The returned text lives in that
    // static buffer, and the next call overwrites it.
    if (n > 63) n = 63;
    memcpy(_userName, u, n);
    _userName[n] = '\0';
    return _userName;
}

int32_t OSprocessId(void) { return 0; }

const char *OSplatformName(void)
{
#ifdef _WIN32
    return "windows";
#else
    return "unix";
#endif
}

int OSsetLocale(const char *name)
{
    if (!name) return 0;
    size_t n = strlen(name);
    // Eight characters and the NUL fill _locale exactly. The result is the length kept, so a name
    // of 10 characters returns 8.
    if (n > 8) n = 8;
    memcpy(_locale, name, n);
    _locale[n] = '\0';
    _localeChosen = true;
    return (int)n;
}

// A locale name goes into file paths: only 1 to 8 letters, digits or "_"
// count, so no value can bring "..", a separator or a drive into them.
static bool _OSisLocaleName(const char *name)
{
    size_t n = strlen(name);
    if (n < 1 || n > 8) return false;
    for (size_t i = 0; i < n; i++) {
        unsigned char c = (unsigned char)name[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    }
    return true;
}

// Settles the locale once. A choice made through OSsetLocale wins, then the LOCALE key of the INI
// file, then the language in section Intl, and "C" if neither is a valid locale name. Whatever is
// found is stored through OSsetLocale, so later calls return it without reading any file.
const char *OSlocale(void)
{
    if (_localeChosen) return _locale;
    char value[16];
    value[0] = '\0';
    const char *ini = OSiniFile("sorvanix.ini");
    if (ini) OSreadProfile(ini, "Svnix", "LOCALE", "", value, sizeof value);
    if (_OSisLocaleName(value)) {
        OSsetLocale(value);
        return _locale;
    }
    value[0] = '\0';
    OSreadProfile(nullptr, "Intl", "sLanguage", "ENU", value, sizeof value);
    OSsetLocale(_OSisLocaleName(value) ? value : "C");
    return _locale;
}

char *OSexpandPath(const char *source, char *destination, int limit)
{
    int out = 0;
    const char *p = source ? source : "";
    auto put = [&](const char *s, size_t n) {
        for (size_t i = 0; i < n && out < limit; i++) destination[out++] = s[i];
    };
    while (*p && out < limit) {
        if (*p == '$') {
            // The name runs up to the next character of the set in the loop below, or to the end.
            // In "$HOME/x" it is HOME; p then moves to the "/", which the next round turns into a
            // backslash.
            const char *q = p + 1;
            while (*q && !strchr(" \f\v\r\n\t.,'~/@$#&;\"\\", *q)) q++;
            size_t len = (size_t)(q - p - 1);
            // Only the name used for the lookup is cut to fit its buffer. When no value is found,
            // the whole original text from "$" up to q is copied instead, so an unknown variable
            // stays visible in the path.
            if (len > 79) len = 79;
            char name[80];
            memcpy(name, p + 1, len);
            name[len] = '\0';
            // LOCALE is answered by OSlocale and not by the environment, so it expands to the
            // locale the program has settled on.
            const char *value = strcmp(name, "LOCALE") == 0 ? OSlocale() : OSgetenv(name);
            if (value) put(value, strlen(value));
            else put(p, (size_t)(q - p));
            p = q;
        } else if (*p == '~') {
            const char *home = OSgetenv("HOME");
            if (home) put(home, strlen(home));
            else put("~", 1);
            p++;
        } else if (*p == '/') {
            // Only slashes of the source are turned. Those inside a substituted value go through
            // put unchanged.
            put("\\", 1);
            p++;
        } else {
            put(p, 1);
            p++;
        }
    }
    // out can be equal to limit here, so destination must have room for limit + 1 characters.
    destination[out] = '\0';
    return destination;
}

// ---- INI files -------------------------------------------------------------

const char *OSwindowsDir(void)
{
    if (_windowsDirOverridden) return _windowsDirOverride.c_str();
    return _OSsysWindowsDir();
}

static bool _OSisFile(const char *path) { return OSfileType(path) == 1; }

// Looks in the Windows directory first and then in the module directory, and keeps the path it
// finds. After that the name no longer matters: every call returns the kept path until
// OSsetIniFile replaces it or OSrunAtExit frees it. A failed search is not remembered, so the next
// call tries again. The caller must not free the result.
const char *OSiniFile(const char *name)
{
    if (_iniPath) return _iniPath;
    if (!name) return nullptr;
    char *cache = (char *)OScalloc(256);
    if (cache == nullptr) {
        OSfree(cache); // balances the failed allocation (core/os.h)
        return nullptr;
    }
    bool found = false;
    const char *win = OSwindowsDir();
    // Directory, backslash and name may come to 255 characters at most, which leaves the last of
    // the 256 bytes for the NUL.
    if (win && *win && strlen(win) + 1 + strlen(name) < 256) {
        std::string p = std::string(win) + "\\" + name;
        if (_OSisFile(p.c_str())) {
            strcpy(cache, p.c_str());
            found = true;
        }
    }
    if (!found) {
        char *dir = OSmoduleDir();
        if (dir && strlen(dir) + 1 + strlen(name) < 256) {
            std::string p = std::string(dir) + "\\" + name;
            if (_OSisFile(p.c_str())) {
                strcpy(cache, p.c_str());
                found = true;
            }
        }
        OSfree(dir);
    }
    if (!found) {
        OSfree(cache);
        return nullptr;
    }
    _iniPath = cache;
    return _iniPath;
}

bool OSsetIniFile(const char *path)
{
    // Everything is checked before the kept path is touched, so a refused call leaves the earlier
    // INI file in force. 255 characters and the NUL fill the 256-byte block, which is reused when
    // it already exists.
    if (!path || strlen(path) > 255 || !_OSisFile(path)) return false;
    if (!_iniPath) {
        _iniPath = (char *)OScalloc(256);
        if (_iniPath == nullptr) {
            OSfree(_iniPath); // balances the failed allocation (core/os.h)
            return false;
        }
    }
    strcpy(_iniPath, path);
    return true;
}

char *OSmoduleDir(void)
{
    char buf[1024];
    if (!_OSsysModuleFile(buf, sizeof buf)) return nullptr;
    // Cutting at the last separator drops the file name and the separator itself: with a backslash
    // as separator, "C:\app\x.exe" becomes "C:\app". The caller adds its own separator and frees
    // the text with OSfree.
    char *cut = strrchr(buf, _OSsysSeparator());
    if (!cut) return nullptr;
    *cut = '\0';
    char *r = (char *)OSmalloc(strlen(buf) + 1);
    if (r) strcpy(r, buf);
    else OSfree(r); // balances the failed allocation
    return r;
}

int OSreadProfile(const char *iniFile, const char *section, const char *key, const char *dflt, char *buffer, int size)
{
    if (!buffer || size <= 0) return 0;
    // Ended before the other arguments are checked, so a caller that ignores the result still
    // finds a valid text in the buffer.
    buffer[0] = '\0';
    if (!section || !key) return 0;
    _OSsysReadProfile(iniFile, section, key, dflt ? dflt : "", buffer, size);
    // A NUL inside a value ends the text the caller gets: count only that text.
    return (int)strnlen(buffer, (size_t)size);
}

bool OSwriteProfile(const char *iniFile, const char *section, const char *key, const char *value)
{
    if (!section || !key) return false;
    return _OSsysWriteProfileKeys(iniFile, section, &key, &value, 1);
}

bool OSwriteProfileKeys(const char *iniFile, const char *section, const char *const *keys,
                        const char *const *values, int count)
{
    if (!section || !keys || count < 0) return false;
    return _OSsysWriteProfileKeys(iniFile, section, keys, values, count);
}

int OSprofileKeys(const char *iniFile, const char *section, char *buffer, int size)
{
    if (!buffer || size <= 0) return 0;
    buffer[0] = '\0';
    // Two NULs, where there is room, form an empty list for a caller that walks from one NUL-ended
    // name to the next, even when the section is NULL.
    if (size > 1) buffer[1] = '\0';
    if (!section) return 0;
    return _OSsysProfileKeys(iniFile, section, buffer, size);
}

// ---- Paths and file status -------------------------------------------------

#define SYS(var, path)                                                                             \
    char var##Buf[1024];                                                                           \
    const char *var = _OSsysPath(path, var##Buf, sizeof var##Buf)

const char *OSsystemPath(const char *path, char *buffer, int size) { return _OSsysPath(path, buffer, size); }

// A folder scan in progress. Either find or memNames is set, never both, and _OSdirStep and
// _OSdirEnd choose their branch by memNames. name points into storage of the search or the list,
// so OSreadDir copies it to current, which holds until the next read from the same scan.
struct OsDir {
    _OsFind *find;
    std::vector<std::string> *memNames; // a folder in memory: its names, and the next one
    size_t memAt;
    bool pending; // the first entry is found and not yet returned
    bool end;
    const char *name;
    bool hidden;
    char current[512];
};

// Moves to the next entry and sets name and hidden, or returns false at the end. The disk search
// has "." and ".." filtered out here; for a folder in memory a leading dot marks an entry as
// hidden.
static bool _OSdirStep(OsDir *d)
{
    if (d->memNames) {
        if (d->memAt >= d->memNames->size()) return false;
        d->name = (*d->memNames)[d->memAt++].c_str();
        d->hidden = d->name[0] == '.';
        return true;
    }
    while (_OSsysFindNext(d->find, &d->name, &d->hidden)) {
        if (strcmp(d->name, ".") == 0 || strcmp(d->name, "..") == 0) continue;
        return true;
    }
    return false;
}

// Ends a scan's system search or memory listing.
static void _OSdirEnd(OsDir *d)
{
    if (d->memNames) delete d->memNames;
    else _OSsysFindClose(d->find);
}

OsDir *OSopenDir(const char *path)
{
    if (!path) return nullptr;
    bool memory = _OSmemOwns(path);
    std::vector<std::string> *names = memory ? _OSmemList(path) : nullptr;
    _OsFind *f = nullptr;
    if (memory) {
        if (!names) return nullptr;
    } else {
        SYS(sp, path);
        if (!(f = _OSsysFindFirst(sp))) return nullptr;
    }
    OsDir *d = (OsDir *)OScalloc(sizeof(OsDir));
    if (!d) {
        OSfree(d); // balances the failed allocation (core/os.h)
        delete names;
        if (f) _OSsysFindClose(f);
        return nullptr;
    }
    d->find = f;
    d->memNames = names;
    // The first entry is fetched while opening, so a folder without entries gives NULL just like
    // one that cannot be opened. pending then keeps that entry for the first OSreadDir, which
    // would otherwise step past it.
    if (!_OSdirStep(d)) {
        _OSdirEnd(d);
        OSfree(d);
        return nullptr;
    }
    d->pending = true;
    return d;
}

const char *OSreadDir(OsDir *dir, int mask)
{
    if (!dir || dir->end) return nullptr;
    for (;;) {
        if (!dir->pending && !_OSdirStep(dir)) {
            // Remembered so that further reads return NULL without asking a finished search again.
            dir->end = true;
            return nullptr;
        }
        dir->pending = false;
        // Bit 2 of the mask leaves out hidden entries; the other bits have no effect.
        if ((mask & 2) && dir->hidden) continue;
        size_t n = strlen(dir->name);
        // A name of 512 characters or more is cut to 511 to leave room for the NUL.
        if (n >= sizeof dir->current) n = sizeof dir->current - 1;
        memcpy(dir->current, dir->name, n);
        dir->current[n] = '\0';
        return dir->current;
    }
}

void OScloseDir(OsDir *dir)
{
    if (!dir) return;
    _OSdirEnd(dir);
    OSfree(dir);
}

// Needs no test of the opened scan, because OSreadDir and OScloseDir accept NULL. A missing folder
// therefore counts 0, the same as an empty one.
int OScountDir(const char *path, bool includeHidden)
{
    OsDir *d = OSopenDir(path);
    int n = 0;
    while (OSreadDir(d, includeHidden ? 0 : 2)) n++;
    OScloseDir(d);
    return n;
}

bool OSisAbsolute(const char *path)
{
    if (!path || !*path) return false;
    // path[1] may be read because the path is not empty; in a path of one character it is the NUL.
    // A drive prefix is enough, so "C:x" counts as absolute too.
    return path[0] == '\\' || path[0] == '/' || path[1] == ':';
}

char *OSgetcwd(char *buffer, int size)
{
    if (!buffer || size <= 0) return nullptr;
    return _OSsysCwd(buffer, size) ? buffer : nullptr;
}

// File status of a caller's path, on the disk or in memory.
static bool _OSstat(const char *path, bool *isDir, int64_t *mtime, int64_t *size)
{
    if (_OSmemOwns(path)) return _OSmemStat(path, isDir, mtime, size);
    return _OSsysStatPath(path, isDir, mtime, size);
}

int OSfileType(const char *path)
{
    if (!path || !*path) return 0;
    bool dir;
    if (!_OSstat(path, &dir, nullptr, nullptr)) return 0;
    // 1 stands for anything that exists and is not a folder, not only for plain files.
    return dir ? 2 : 1;
}

int64_t OSfileTime(const char *path)
{
    if (!path) return -1;
    bool dir;
    int64_t t;
    if (!_OSstat(path, &dir, &t, nullptr)) return -1;
    return t;
}

// For a folder, adds the sizes of everything below it, hidden entries included, to the size
// reported for the folder itself. Each level calls this function again with depth + 1, starting
// from 0 in OSfileSize.
static int64_t _OSsizeBelow(const char *path, int depth)
{
    bool dir;
    int64_t size;
    if (!_OSstat(path, &dir, nullptr, &size)) return -1;
    if (!dir) return size;
    if (depth > 64) return size; // a loop of links: stop counting
    OsDir *d = OSopenDir(path);
    const char *e;
    while ((e = OSreadDir(d, 0))) {
        std::string child = std::string(path) + "\\" + e;
        int64_t s = _OSsizeBelow(child.c_str(), depth + 1);
        // An entry whose status cannot be read returns -1 and must not lower the sum.
        if (s > 0) size += s;
    }
    OScloseDir(d);
    return size;
}

int64_t OSfileSize(const char *path)
{
    if (!path) return -1;
    return _OSsizeBelow(path, 0);
}

// A file's time and size come from a single status query; a folder's size is added up separately.
// size must not be NULL, as it is written on failure too.
int64_t OSfileTimeAndSize(const char *path, int64_t *size)
{
    bool dir;
    int64_t time, bytes;
    if (!path || !_OSstat(path, &dir, &time, &bytes)) {
        *size = -1;
        return -1;
    }
    *size = dir ? _OSsizeBelow(path, 0) : bytes;
    return time;
}

int32_t OSfileDevice(const char *path)
{
    if (OSfileType(path) == 0) return -1;
    return OSpathDevice(path);
}

// Turns a drive letter into a number from 0, so "C:\x" gives 2. Without a drive, Windows uses that
// of the current directory, and everything else gives 0. path must not be NULL; OSfileDevice rules
// that out by asking OSfileType first.
int32_t OSpathDevice(const char *path)
{
    if (path[0] && path[1] == ':') return toupper((unsigned char)path[0]) - 'A';
#ifdef _WIN32
    char cwd[512];
    if (OSgetcwd(cwd, sizeof cwd) && cwd[1] == ':') return toupper((unsigned char)cwd[0]) - 'A';
#endif
    return 0;
}

// No real inode number is read: an existing path gets the caller's fallback back, a missing one
// -1.
int32_t OSfileInode(const char *path, int32_t fallback) { return OSfileType(path) ? fallback : -1; }

// Accepts 1 to 8 letters or digits, then optionally a dot and up to 3 more. "README.TXT" passes
// with 6 and 3, and "NAME." with an empty extension; "a.b.c" fails, because the second dot is
// neither a letter nor a digit.
bool OSisShortName(const char *name)
{
    if (!name || !*name) return false;
    int base = 0, ext = 0;
    const char *p = name;
    while (*p && *p != '.') {
        if (!isalnum((unsigned char)*p)) return false;
        base++;
        p++;
    }
    if (base < 1 || base > 8) return false;
    if (*p == '.') {
        p++;
        while (*p) {
            if (!isalnum((unsigned char)*p)) return false;
            ext++;
            p++;
        }
        if (ext > 3) return false;
    }
    return true;
}

// ---- Files and streams -----------------------------------------------------

FILE *OSfopen(const char *path, const char *mode)
{
    if (!path || !mode) return nullptr;
    if (_OSmemOwns(path)) return _OSmemFopen(path, mode);
    SYS(sp, path);
    return fopen(sp, mode);
}

int OSfclose(FILE *stream)
{
    if (!stream) return -1;
    _OSforget(stream);
    return fclose(stream);
}
int OSfflush(FILE *stream) { return fflush(stream); }

bool OSisTerminal(FILE *stream)
{
    if (!stream) return false;
#ifdef _WIN32
    return _isatty(_fileno(stream)) != 0;
#else
    return isatty(fileno(stream)) != 0;
#endif
}

int OSopen(const char *path, int flags)
{
    if (!path) return -1;
    if (_OSmemOwns(path)) return _OSmemOpen(path, flags);
    return _OSsysOpenPath(path, flags);
}

int OSfdFileType(int fd, int64_t *size)
{
    if (fd < 0) return 0;
    // Descriptors from OS_MEM_FD_BASE upwards belong to files in memory. They mean nothing to the
    // system, so each descriptor function has to sort them out before its system call.
    if (fd >= OS_MEM_FD_BASE) return _OSmemFdType(fd, size);
#ifdef _WIN32
    struct _stat64 st;
    if (_fstat64(fd, &st) != 0) return 0;
    bool dir = (st.st_mode & _S_IFDIR) != 0, plain = (st.st_mode & _S_IFREG) != 0;
#else
    struct stat st;
    if (fstat(fd, &st) != 0) return 0;
    bool dir = S_ISDIR(st.st_mode), plain = S_ISREG(st.st_mode);
#endif
    // Only a plain file has a meaningful length here; a folder, pipe or device gets -1.
    if (size) *size = plain ? (int64_t)st.st_size : -1;
    return dir ? 2 : 1;
}

int OSclose(int fd)
{
    if (fd >= OS_MEM_FD_BASE) return _OSmemClose(fd);
    return fd >= 0 ? close(fd) : -1;
}

// All or nothing: 1 only when every byte arrived. A short read gives 0 although part of the buffer
// may have been filled, and a count of 0 succeeds without touching it.
int OSfread(FILE *stream, void *buffer, size_t count)
{
    if (!stream) return 0;
    if (count == 0) return 1;
    return fread(buffer, 1, count, stream) == count ? 1 : 0;
}

int OSfwrite(FILE *stream, const void *buffer, size_t count)
{
    if (!stream) return 0;
    if (count == 0) return 1;
    // When the budget is too small, the part that still fits is written before the failure is
    // reported, so the file ends up cut short as on a full disk.
    size_t ok = _OSwriteAllowed(count);
    size_t done = ok ? fwrite(buffer, 1, ok, stream) : 0;
    if (ok < count) {
        _OSmarkFailed(stream);
        return 0;
    }
    return done == count ? 1 : 0;
}

int64_t OSread(int fd, void *buffer, size_t count)
{
    if (fd < 0) return -1;
    if (fd >= OS_MEM_FD_BASE) return _OSmemRead(fd, buffer, count);
    return (int64_t)read(fd, buffer, (unsigned)count);
}

// The Windows branch moves the descriptor's position, while pread leaves it alone. Code that mixes
// this with OSread must set the position itself and not count on either behaviour.
int64_t OSreadAt(int fd, void *buffer, size_t count, int64_t offset)
{
    if (fd < 0 || offset < 0) return -1;
    if (fd >= OS_MEM_FD_BASE) return _OSmemReadAt(fd, buffer, count, offset);
#ifdef _WIN32
    if (_lseeki64(fd, offset, 0) != offset) return -1;
    return (int64_t)_read(fd, buffer, (unsigned)count);
#else
    return (int64_t)pread(fd, buffer, count, (off_t)offset);
#endif
}

int64_t OSwrite(int fd, const void *buffer, size_t count)
{
    if (fd < 0) return -1;
    size_t ok = _OSwriteAllowed(count);
    bool memory = fd >= OS_MEM_FD_BASE;
    if (ok < count) {
        // The granted part does reach the file although the call returns -1, so after a failure
        // the position may have moved on.
        if (ok && memory) _OSmemWrite(fd, buffer, ok);
        else if (ok) (void)!write(fd, buffer, (unsigned)ok);
        return -1;
    }
    if (memory) return _OSmemWrite(fd, buffer, count);
    return (int64_t)write(fd, buffer, (unsigned)count);
}

int64_t OSlseek(int fd, int64_t offset, int whence)
{
    if (fd < 0 || whence < 0 || whence > 2) return -1;
    if (fd >= OS_MEM_FD_BASE) return _OSmemSeek(fd, offset, whence);
#ifdef _WIN32
    return _lseeki64(fd, offset, whence);
#else
    return (int64_t)lseek(fd, (off_t)offset, whence);
#endif
}

// Unlike fseek, returns the new position from the start of the file. whence takes 0, 1 and 2 for
// start, current position and end, as in OSlseek.
int64_t OSfseek(FILE *stream, int64_t offset, int whence)
{
    if (!stream || whence < 0 || whence > 2) return -1;
#ifdef _WIN32
    if (_fseeki64(stream, offset, whence) != 0) return -1;
    return _ftelli64(stream);
#else
    if (fseeko(stream, (off_t)offset, whence) != 0) return -1;
    return (int64_t)ftello(stream);
#endif
}

// Reads one line without its line end and returns its length. A longer line is delivered in
// pieces: with size 5, "abcdefg" comes back as "abcd" and then "efg". A line of exactly size - 1
// characters leaves its line end unread, so the next call returns an empty line.
int OSreadLine(FILE *stream, char *buffer, int size)
{
    if (!stream || !buffer || size < 0) return -1;
    if (size == 0) return 0;
    int n = 0;
    bool sawCR = false, ended = false;
    while (n < size - 1) {
        int c = getc(stream);
        if (c == EOF) break;
        if (c == '\n') {
            ended = true;
            break;
        }
        if (c == '\r') {
            sawCR = true;
            int d = getc(stream);
            // A character after the CR that is not LF already belongs to the next line and has to
            // go back.
            if (d != '\n' && d != EOF) ungetc(d, stream);
            ended = true;
            break;
        }
        if (c == 26) {
            // A Ctrl-Z followed only by line ends and Ctrl-Z marks the end of
            // the file; the stream stays just after it.
            long here = ftell(stream);
            bool onlyEnds = true;
            int d;
            while ((d = getc(stream)) != EOF)
                if (d != '\r' && d != '\n' && d != 26) {
                    onlyEnds = false;
                    break;
                }
            // The look-ahead may have run into the end of the file. Clearing the flags and seeking
            // back to just after the Ctrl-Z lets the characters behind it be read again as text
            // when the Ctrl-Z turns out to be an ordinary one.
            clearerr(stream);
            fseek(stream, here, SEEK_SET);
            if (onlyEnds) break;
        }
        buffer[n++] = (char)c;
    }
    buffer[n] = '\0';
    // Separates an empty line, which returns 0, from the end of the text, which returns -1.
    if (n == 0 && !ended && !sawCR) return -1;
    return n;
}

// LF, CR or CR LF end a line, at most size-1 characters are stored, and a
// Ctrl-Z followed only by line ends and Ctrl-Z ends the text (the position
// stays just after it), as in OSreadLine.
int OSmemoryLine(const char *text, size_t length, size_t *pos, char *buffer, int size)
{
    if (!text || !pos || !buffer || size < 0) return -1;
    if (size == 0) return 0;
    size_t p = *pos, end = length;
    int n = 0;
    bool ended = false;
    while (n < size - 1 && p < end) {
        // The characters before the next line end or Ctrl-Z go over at once
        // (the C library finds it).
        size_t room = (size_t)(size - 1 - n) < end - p ? (size_t)(size - 1 - n) : end - p;
        // Each search covers only the stretch before the nearest stop found so far, so plain ends
        // at the first of the three. In "ab\rcd\n" the LF sets it to 5 and the CR then to 2.
        size_t plain = room;
        for (char stop : {'\n', '\r', '\x1a'}) {
            const void *at = memchr(text + p, stop, plain);
            if (at) plain = (size_t)((const char *)at - (text + p));
        }
        memcpy(buffer + n, text + p, plain);
        n += (int)plain;
        p += plain;
        // No stop within the room means that the buffer is full or the text is used up; in both
        // cases the line is finished as it stands.
        if (plain == room) break;
        char c = text[p++];
        if (c == '\n') {
            ended = true;
            break;
        }
        if (c == '\r') {
            if (p < end && text[p] == '\n') p++;
            ended = true;
            break;
        }
        // A Ctrl-Z followed only by line ends and Ctrl-Z ends the file; any
        // other is kept.
        size_t q = p;
        while (q < end && (text[q] == '\r' || text[q] == '\n' || text[q] == 26)) q++;
        if (q == end) break;
        // There is still room for it: plain was smaller than room, so n is below size - 1.
        buffer[n++] = c;
    }
    buffer[n] = '\0';
    *pos = p;
    if (n == 0 && !ended) return -1;
    return n;
}

// Reads on to the line end even when the buffer is full, so the next call starts on a new line:
// with size 4, "abcdef" gives "abc" and the rest is lost. Ctrl-Z is an ordinary character here.
// any tells an empty line (0) from the end of the file (-1).
int OSreadLineDropRest(FILE *stream, char *buffer, int size)
{
    if (!stream || !buffer || size <= 0) return -1;
    int n = 0, c;
    bool any = false;
    while ((c = getc(stream)) != EOF) {
        any = true;
        if (c == '\n') break;
        if (c == '\r') {
            int d = getc(stream);
            if (d != '\n' && d != EOF) ungetc(d, stream);
            break;
        }
        if (n < size - 1) buffer[n++] = (char)c;
    }
    buffer[n] = '\0';
    return any ? n : -1;
}

// Text and CR LF are two separate writes, so a failure can leave the text without its line end.
// The returned length does not include those two characters.
int OSwriteLine(FILE *stream, const char *text)
{
    if (!stream || !text) return -1;
    size_t n = strlen(text);
    if (n && !OSfwrite(stream, text, n)) return -1;
    if (!OSfwrite(stream, "\r\n", 2)) return -1;
    return (int)n;
}

int _OSprintLineArgs(FILE *stream, const char *fmt, const FmtArg *args, int nargs)
{
    if (!stream || !fmt) return -1;
    int flags = 0;
    std::string s = FMTstring(fmt, args, nargs, &flags);
    // The line is formatted in full first, so a misfit is reported before anything has reached the
    // stream.
    if (flags & FMT_MISFIT) return -1;
    return OSwriteLine(stream, s.c_str()) < 0 ? -1 : 0;
}

int OSremove(const char *path)
{
    if (!path) return -1;
    if (_OSmemOwns(path)) return _OSmemRemove(path);
    SYS(sp, path);
    return remove(sp) == 0 ? 0 : -1;
}

int OSremoveDir(const char *path)
{
    if (!path) return -1;
    if (_OSmemOwns(path)) return _OSmemRemoveDir(path);
    SYS(sp, path);
#ifdef _WIN32
    return _rmdir(sp) == 0 ? 0 : -1;
#else
    return rmdir(sp) == 0 ? 0 : -1;
#endif
}

int OStouch(const char *path)
{
    // Append mode creates a missing file and leaves the contents of an existing one alone.
    FILE *f = OSfopen(path, "ab");
    if (!f) return -1;
    fclose(f);
    return 0;
}

// Makes one folder, on the disk or in memory; 0 or -1.
static int _OSmkdir(const char *path)
{
    if (_OSmemOwns(path)) return _OSmemMkdir(path);
    SYS(sp, path);
    return _OSsysMkdir(sp);
}

int OSmakeDirs(const char *path)
{
    if (!path || !*path) return -1;
    size_t n = strlen(path);
    if (n > 255) return -1;
    char buf[256];
    // Makes each parent in turn: for "a\b\c" first "a", then "a\b", and the whole path after the
    // loop. Starting at 1 skips a leading separator. The results for the parents are ignored,
    // since they often exist already; the last call decides.
    for (size_t i = 1; i < n; i++) {
        if (path[i] != '\\' && path[i] != '/') continue;
        memcpy(buf, path, i);
        buf[i] = '\0';
        _OSmkdir(buf);
    }
    return _OSmkdir(path);
}

int OScopyFile(const char *destination, const char *source)
{
    if (OSfileType(source) != 1 || OSfileType(destination) == 2) return -1;
    FILE *in = OSfopen(source, "rb");
    if (!in) return -1;
    FILE *out = OSfopen(destination, "wb");
    if (!out) {
        fclose(in);
        return -1;
    }
    char buf[1024];
    size_t got;
    bool ok = true;
    while ((got = fread(buf, 1, sizeof buf, in)) > 0)
        if (!OSfwrite(out, buf, got)) {
            ok = false;
            break;
        }
    if (ferror(in)) ok = false;
    fclose(in);
    // The flush brings out write errors still hidden in the buffer. The check for a failed stream
    // has to come before OSfclose, which forgets the mark.
    if (fflush(out) != 0 || _OShasFailed(out)) ok = false;
    if (OSfclose(out) != 0) ok = false;
    if (!ok) {
        // A half-written copy must not stay behind looking like a complete file.
        OSremove(destination);
        return -1;
    }
    return 0;
}

// Renames within the disk or within memory; -1 across the two, or when the
// rename fails.
static int _OSrename(const char *destination, const char *source)
{
    bool md = _OSmemOwns(destination), ms = _OSmemOwns(source);
    // A rename cannot cross between disk and memory. The -1 makes OSmoveFile fall back on copying.
    if (md || ms) return md && ms ? _OSmemRename(destination, source) : -1;
    SYS(sd, destination);
    SYS(ss, source);
    return _OSsysRename(sd, ss);
}

int OSmoveFile(const char *destination, const char *source)
{
    if (!destination || !source) return -1;
    if (_OSrename(destination, source) == 0) return 0;
    // The source is removed only after the copy has been written and closed without an error, so a
    // failed move leaves it in place.
    if (OScopyFile(destination, source) != 0) return -1;
    OSremove(source);
    return 0;
}

// A save in progress. Everything is written to temp, and target is not touched until OSsafeCommit
// renames temp to it. Each save ends with one call of OSsafeCommit or OSsafeAbort; both close the
// stream and delete this object, so neither may be used afterwards.
struct OsSafeFile {
    FILE *stream;
    std::string target;
    std::string temp;
};

OsSafeFile *OSsafeBegin(const char *path)
{
    if (!path || !*path) return nullptr;
    OsSafeFile *s = new OsSafeFile;
    s->target = path;
    // "a.ini" is written as "a.ini.$$$" next to it; being in the same folder, the final rename
    // does not have to cross disks.
    s->temp = std::string(path) + ".$$$";
    // Clears away a temporary file left over from an earlier save that was never finished.
    OSremove(s->temp.c_str());
    s->stream = OSfopen(s->temp.c_str(), "wb");
    if (!s->stream) {
        delete s;
        return nullptr;
    }
    return s;
}

FILE *OSsafeStream(OsSafeFile *save) { return save ? save->stream : nullptr; }

int OSsafeCommit(OsSafeFile *save)
{
    if (!save) return -1;
    // The data must be on the disk before the rename, or a crash could leave the target's name on
    // incomplete contents. A stream in memory has nothing to sync. The failure mark is read first
    // because OSfclose removes it.
    bool ok = !_OShasFailed(save->stream) && fflush(save->stream) == 0 &&
              (_OSmemIsStream(save->stream) || _OSsysSync(save->stream));
    // Closed before the rename, as Windows normally refuses to rename a file that is still open.
    // This happens even after a failure, so the stream is not leaked.
    if (OSfclose(save->stream) != 0) ok = false;
    if (ok) ok = _OSrename(save->target.c_str(), save->temp.c_str()) == 0;
    if (!ok) OSremove(save->temp.c_str());
    delete save;
    return ok ? 0 : -1;
}

void OSsafeAbort(OsSafeFile *save)
{
    if (!save) return;
    OSfclose(save->stream);
    OSremove(save->temp.c_str());
    delete save;
}

// ---- Time, numbers and processes -------------------------------------------

int64_t OStime(void)
{
    if (_clock) return _clock();
    return (int64_t)time(nullptr);
}

const char *OSctime(int64_t t)
{
    static char buf[32];
    time_t tt = (time_t)t;
    struct tm *tm = localtime(&tt);
    if (!tm) {
        buf[0] = '\0';
        return buf;
    }
    // Three letters per name, picked by offset: tm_wday 2 starts at 6 and gives "Tue". Unlike the
    // C library's ctime, the text has no newline at the end. It lives in a static buffer that the
    // next call overwrites.
    static const char days[] = "SunMonTueWedThuFriSat", months[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
    snprintf(buf, sizeof buf, "%.3s %.3s%3d %.2d:%.2d:%.2d %d", days + 3 * tm->tm_wday, months + 3 * tm->tm_mon,
             tm->tm_mday, tm->tm_hour, tm->tm_min, tm->tm_sec, 1900 + tm->tm_year);
    return buf;
}

struct tm *OSlocaltime(int64_t t)
{
    static struct tm result;
    time_t tt = (time_t)t;
    struct tm *tm = localtime(&tt);
    if (!tm) return nullptr;
    // Copied out of the C library's shared result, so a later localtime, such as the one in
    // OSctime, does not change it. The next OSlocaltime does.
    result = *tm;
    return &result;
}

double OSfloor(double x) { return floor(x); }
double OSceil(double x) { return ceil(x); }
double OSlog(double x) { return log(x); }

void OSqsort(void *base, size_t count, size_t size, int (*compare)(const void *, const void *))
{
    if (base && count > 1 && size) qsort(base, count, size, compare);
}

uint32_t OSswapLong(uint32_t v)
{
    // Reverses the four bytes: 0x11223344 becomes 0x44332211, with the two masks moving 0x22 and
    // 0x33 past each other.
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

// Splits at blanks and tabs outside double quotes. The quotes are dropped and may stand inside a
// word, so a"b c"d is the single word ab cd. A backslash is special only before a quote, which it
// makes literal. A pair of quotes with nothing between gives an empty word, and an unclosed quote
// runs to the end.
std::vector<std::string> _OSsysSplit(const char *cmd)
{
    std::vector<std::string> out;
    const char *p = cmd;
    while (*p) {
        while (*p == ' ' || *p == '\t') p++;
        if (!*p) break;
        std::string w;
        bool quoted = false;
        while (*p && (quoted || (*p != ' ' && *p != '\t'))) {
            if (*p == '\\' && p[1] == '"') {
                w += '"';
                p += 2;
            } else if (*p == '"') {
                quoted = !quoted;
                p++;
            } else {
                w += *p++;
            }
        }
        out.push_back(w);
    }
    return out;
}

static int (*_execHook)(int count, const char *const *words);

void OSsetExec(int (*hook)(int count, const char *const *words)) { _execHook = hook; }

int OSexec(const char *commandLine)
{
    if (!commandLine || !*commandLine) return -1;
    if (_execHook) {
        std::vector<std::string> words = _OSsysSplit(commandLine);
        if (words.empty()) return -1;
        // The pointers refer to the strings in words, so the hook may use them only during the
        // call and must copy what it wants to keep.
        std::vector<const char *> argv;
        for (const std::string &w : words) argv.push_back(w.c_str());
        return _execHook((int)argv.size(), argv.data());
    }
    return _OSsysExec(commandLine);
}

int OSkill(int32_t, int) { return -1; }
