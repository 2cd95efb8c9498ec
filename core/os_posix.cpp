// Operating-system layer: the POSIX back end of the native build. Internal
// paths use backslashes and may differ in case from the names on disk; both
// are settled here, so one data directory serves the Win32 and native builds.
#include "core/os_sys.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <ctime>
#include <unistd.h>
#include <vector>

#include "core/os.h"

extern char **environ;

// The names of the last few directories scanned for a case-folded match, each
// kept while the directory's status (device, inode, change and modification
// times to the nanosecond) is what it was before the scan: adding, removing or
// renaming an entry changes both times. A directory changed less than two
// seconds before is scanned afresh each time, since a change within the same
// clock tick as the scan could leave its times as they were.
namespace {
struct _OsDirNames {
    std::string dir;
    dev_t device;
    ino_t inode;
    struct timespec mtime, ctime;
    std::string names; // in the order of the scan, each ended by a NUL
    uint32_t used;     // for replacing the least recently used
};
enum { _OS_DIR_SLOTS = 8, _OS_DIR_NAMES_MAX = 64 * 1024 };
_OsDirNames _dirNames[_OS_DIR_SLOTS];
uint32_t _dirClock;
} // namespace

static bool _OSsameTime(const struct timespec &a, const struct timespec &b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

static bool _OSsettled(const struct stat &st)
{
    struct timespec now;
    if (clock_gettime(CLOCK_REALTIME, &now) != 0) return false;
    return now.tv_sec - st.st_mtim.tv_sec >= 2 && now.tv_sec - st.st_ctim.tv_sec >= 2;
}

// Scans dir (whose status before the scan is st) for want; keeps its names
// when the directory is settled and they are not too many.
static bool _OSscanFold(const std::string &dir, const struct stat &st, const std::string &want, std::string *found)
{
    DIR *d = opendir(dir.c_str());
    if (!d) return false;
    bool ok = false, keep = _OSsettled(st);
    std::string names;
    while (struct dirent *e = readdir(d)) {
        if (!ok && strcasecmp(e->d_name, want.c_str()) == 0) {
            *found = e->d_name;
            ok = true;
            if (!keep) break;
        }
        if (keep) {
            names.append(e->d_name);
            names += '\0';
            keep = names.size() <= _OS_DIR_NAMES_MAX;
        }
    }
    closedir(d);
    if (keep) {
        _OsDirNames *slot = &_dirNames[0];
        for (_OsDirNames &n : _dirNames)
            if (n.used < slot->used) slot = &n;
        slot->dir = dir;
        slot->device = st.st_dev;
        slot->inode = st.st_ino;
        slot->mtime = st.st_mtim;
        slot->ctime = st.st_ctim;
        slot->names.swap(names);
        slot->used = ++_dirClock;
    }
    return ok;
}

// The kept listing of dir, or NULL.
static _OsDirNames *_OSlisting(const std::string &dir)
{
    for (_OsDirNames &n : _dirNames)
        if (n.used != 0 && n.dir == dir) return &n;
    return nullptr;
}

// Whether a kept listing still holds for the directory's status st; one that
// does not is dropped.
static bool _OSlistingHolds(_OsDirNames *n, const struct stat &st)
{
    if (n->device != st.st_dev || n->inode != st.st_ino || !_OSsameTime(n->mtime, st.st_mtim) ||
        !_OSsameTime(n->ctime, st.st_ctim)) {
        n->used = 0;
        return false;
    }
    n->used = ++_dirClock;
    return true;
}

// The first name of a listing that equals want without regard to case.
static bool _OSlisted(const _OsDirNames &n, const std::string &want, std::string *found)
{
    for (size_t at = 0; at < n.names.size(); at += strlen(n.names.c_str() + at) + 1) {
        if (strcasecmp(n.names.c_str() + at, want.c_str()) == 0) {
            *found = n.names.c_str() + at;
            return true;
        }
    }
    return false;
}

// Finds the entry of dir whose name equals want without regard to case (the
// first one a scan meets). st: the directory's status, or NULL.
static bool _OSfoldMatch(const std::string &dir, const std::string &want, std::string *found,
                         const struct stat *st = nullptr)
{
    const std::string &d = dir.empty() ? std::string(".") : dir;
    struct stat own;
    if (!st) {
        if (stat(d.c_str(), &own) != 0 || !S_ISDIR(own.st_mode)) return false;
        st = &own;
    }
    _OsDirNames *n = _OSlisting(d);
    if (n && _OSlistingHolds(n, *st)) return _OSlisted(*n, want, found);
    return _OSscanFold(d, *st, want, found);
}

// The status of a plain path from its directory's kept listing, when there is
// one that holds: 1 (st filled) or 0 (no such entry, in any case), in one look
// at the directory for a missing name; -1 when the listing cannot tell.
static int _OSlistedStat(const std::string &p, struct stat *st)
{
    size_t slash = p.find_last_of('/');
    if (slash == std::string::npos || slash == 0 || slash + 1 >= p.size()) return -1;
    std::string dir = p.substr(0, slash + 1), name = p.substr(slash + 1), found;
    _OsDirNames *n = _OSlisting(dir);
    struct stat dirSt;
    if (!n || name == "." || name == ".." || stat(dir.c_str(), &dirSt) != 0 || !S_ISDIR(dirSt.st_mode) ||
        !_OSlistingHolds(n, dirSt))
        return -1;
    // the name as given first, as a look at the path itself would find it
    bool exact = false;
    for (size_t at = 0; at < n->names.size() && !exact; at += strlen(n->names.c_str() + at) + 1)
        exact = name == n->names.c_str() + at;
    if (!exact && !_OSlisted(*n, name, &found)) return 0;
    return stat((exact ? p : dir + found).c_str(), st) == 0 ? 1 : -1;
}

// The path with forward slashes, no Z: drive (the Unix root, as under Wine)
// and runs of separators folded, a leading one kept; its case as given.
static std::string _OSplainPath(const char *path)
{
    std::string q;
    if (!path) return q;
    if ((path[0] == 'Z' || path[0] == 'z') && path[1] == ':') path += 2;
    for (const char *c = path; *c; c++) {
        char ch = *c == '\\' ? '/' : *c;
        if (!(ch == '/' && !q.empty() && q.back() == '/')) q += ch;
    }
    return q;
}

// A plain path that is not there as given, resolved component by component
// without regard to case; when its directory exists as given, only the last
// component needs it. Kept as it is where nothing matches.
static std::string _OSresolve(const std::string &q)
{
    struct stat st, dirSt;
    std::string out = q[0] == '/' ? "/" : "";
    size_t slash = q.find_last_of('/');
    bool dirKnown = false;
    if (slash != std::string::npos && slash > 0 && slash + 1 < q.size() &&
        stat(q.substr(0, slash).c_str(), &dirSt) == 0 && S_ISDIR(dirSt.st_mode)) {
        out = q.substr(0, slash + 1);
        dirKnown = true;
    }
    // the whole path was looked at as given: the last component is not there so
    size_t i = out.size(), last = out.size() > 1 ? out.size() : std::string::npos;
    while (i < q.size()) {
        size_t j = q.find('/', i);
        if (j == std::string::npos) j = q.size();
        std::string comp = q.substr(i, j - i);
        std::string cand = out + comp;
        std::string found;
        if (!comp.empty() && (i == last || stat(cand.c_str(), &st) != 0) && comp != "." && comp != ".." &&
            _OSfoldMatch(out.empty() ? "." : out, comp, &found, dirKnown && i == last ? &dirSt : nullptr))
            cand = out + found;
        out = cand;
        if (j < q.size()) out += '/';
        i = j + 1;
    }
    return out;
}

const char *_OSsysPath(const char *path, char *buffer, int size)
{
    std::string q = _OSplainPath(path);
    struct stat st;
    if (stat(q.c_str(), &st) != 0) q = _OSresolve(q);
    if ((int)q.size() >= size) q.resize(size > 0 ? (size_t)size - 1 : 0);
    memcpy(buffer, q.c_str(), q.size() + 1);
    return buffer;
}

static bool _OSstatOf(const struct stat &st, bool *isDir, int64_t *mtime, int64_t *size)
{
    if (isDir) *isDir = S_ISDIR(st.st_mode);
    if (mtime) *mtime = (int64_t)st.st_mtime;
    if (size) *size = (int64_t)st.st_size;
    return true;
}

bool _OSsysStat(const char *sysPath, bool *isDir, int64_t *mtime, int64_t *size)
{
    struct stat st;
    return stat(sysPath, &st) == 0 && _OSstatOf(st, isDir, mtime, size);
}

bool _OSsysStatPath(const char *path, bool *isDir, int64_t *mtime, int64_t *size)
{
    // A path that exists as named needs one look, not a resolution first.
    std::string p = _OSplainPath(path);
    // A bare name is a name in the current folder: looked for in that
    // folder's kept listing as a name below any other folder is, so a missing
    // one costs one look at the folder, not three.
    if (!p.empty() && p.find('/') == std::string::npos && p != "." && p != "..") p = "./" + p;
    struct stat st;
    if (p.size() < 1024) {
        int listed = _OSlistedStat(p, &st);
        if (listed >= 0) return listed == 1 && _OSstatOf(st, isDir, mtime, size);
        if (stat(p.c_str(), &st) == 0) return _OSstatOf(st, isDir, mtime, size);
        std::string r = _OSresolve(p);
        if (r == p || r.size() >= 1024) return false;
        return stat(r.c_str(), &st) == 0 && _OSstatOf(st, isDir, mtime, size);
    }
    char buffer[1024];
    return _OSsysStat(_OSsysPath(path, buffer, sizeof buffer), isDir, mtime, size);
}

const char *_OSsysWindowsDir(void)
{
    const char *w = getenv("WINDIR");
    return w ? w : "";
}

bool _OSsysModuleFile(char *buffer, int size)
{
    ssize_t n = readlink("/proc/self/exe", buffer, (size_t)size - 1);
    if (n <= 0) return false;
    buffer[n] = '\0';
    return true;
}

char _OSsysSeparator(void) { return '/'; }

const char *_OSsysGetenv(const char *upperName) { return getenv(upperName); }

const char *_OSsysUserName(char *buffer, int size)
{
    const char *u = getenv("USER");
    if (!u) return nullptr;
    snprintf(buffer, (size_t)size, "%s", u);
    return buffer;
}

int _OSsysMkdir(const char *sysPath) { return mkdir(sysPath, 0777) == 0 ? 0 : -1; }

int _OSsysRename(const char *sysDst, const char *sysSrc) { return rename(sysSrc, sysDst) == 0 ? 0 : -1; }

int _OSsysOpen(const char *sysPath, int flags) { return open(sysPath, flags, 0666); }

int _OSsysOpenPath(const char *path, int flags)
{
    // A file that exists as named opens without resolving the name's case.
    std::string p = _OSplainPath(path);
    if (!(flags & O_CREAT) && p.size() < 1024) {
        int fd = open(p.c_str(), flags, 0666);
        if (fd >= 0 || (errno != ENOENT && errno != ENOTDIR)) return fd;
        int e = errno;
        std::string r = _OSresolve(p);
        if (r == p || r.size() >= 1024) {
            errno = e;
            return -1;
        }
        return open(r.c_str(), flags, 0666);
    }
    char buffer[1024];
    return _OSsysOpen(_OSsysPath(path, buffer, sizeof buffer), flags);
}

bool _OSsysSync(FILE *stream) { return fsync(fileno(stream)) == 0 || errno == EINVAL; }

const char *_OSsysCwd(char *buffer, int size) { return getcwd(buffer, (size_t)size); }

int _OSsysMessageBox(void *, const char *text, const char *caption, unsigned)
{
    fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
    return 1;
}

int _OSsysExec(const char *commandLine)
{
    std::vector<std::string> words = _OSsysSplit(commandLine);
    if (words.empty()) return -1;
    char prog[1024];
    _OSsysPath(words[0].c_str(), prog, sizeof prog);
    words[0] = prog;
    std::vector<char *> argv;
    for (auto &w : words) argv.push_back(&w[0]);
    argv.push_back(nullptr);
    // A middle process starts the program and exits at once, so the program is
    // not left as a zombie of ours and we still learn whether it could start.
    pid_t mid = fork();
    if (mid < 0) return -1;
    if (mid == 0) {
        setsid();
        pid_t child;
        int rc = posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ);
        _exit(rc == 0 ? 0 : 1);
    }
    int status = 0;
    if (waitpid(mid, &status, 0) != mid) return -1;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 1 : -1;
}

struct _OsFind {
    DIR *dir;
    std::string name;
};

_OsFind *_OSsysFindFirst(const char *sysDir)
{
    DIR *d = opendir(sysDir);
    if (!d) return nullptr;
    _OsFind *f = new _OsFind;
    f->dir = d;
    return f;
}

bool _OSsysFindNext(_OsFind *f, const char **name, bool *hidden)
{
    struct dirent *e = readdir(f->dir);
    if (!e) return false;
    f->name = e->d_name;
    *name = f->name.c_str();
    *hidden = f->name[0] == '.';
    return true;
}

void _OSsysFindClose(_OsFind *f)
{
    if (!f) return;
    closedir(f->dir);
    delete f;
}

// ---- Profile files, read and written with the rules of the Windows profile
// functions so that the native build sees an INI file as Win32 does.

static std::string _OSwinIni(void)
{
    std::string w = OSwindowsDir();
    if (w.empty()) return std::string();
    return w + "\\WIN.INI";
}

// A bare file name is looked for in the Windows directory, as the Windows
// profile functions do.
static std::string _OSprofilePath(const char *iniFile)
{
    if (!iniFile) return _OSwinIni();
    if (strchr(iniFile, '\\') || strchr(iniFile, '/') || strchr(iniFile, ':')) return iniFile;
    std::string w = OSwindowsDir();
    return w.empty() ? std::string(iniFile) : w + "\\" + iniFile;
}

int _OSsysReadProfile(const char *iniFile, const char *section, const char *key, const char *dflt, char *buffer,
                      int size)
{
    std::string path = _OSprofilePath(iniFile);
    std::string value;
    bool found = !path.empty() && _OSprofileValue(path, section, key, &value);
    if (!found) {
        value = dflt;
        // The default loses its trailing blanks, as with the Windows functions.
        while (!value.empty() && value.back() == ' ') value.pop_back();
    } else if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0]) {
        value = value.substr(1, value.size() - 2);
    }
    size_t n = value.size();
    if ((int)n > size - 1) n = (size_t)size - 1;
    memcpy(buffer, value.data(), n);
    buffer[n] = '\0';
    return (int)n;
}

bool _OSsysWriteProfileKeys(const char *iniFile, const char *section, const char *const *keys,
                            const char *const *values, int count)
{
    std::string path = _OSprofilePath(iniFile);
    if (path.empty()) return false;
    return _OSprofileEditFile(path.c_str(), section, keys, values, count);
}

int _OSsysProfileKeys(const char *iniFile, const char *section, char *buffer, int size)
{
    std::string path = _OSprofilePath(iniFile);
    return _OSprofileKeysFile(path.c_str(), section, buffer, size);
}

const uint8_t *OSmapStream(FILE *stream, int64_t *size)
{
    if (size) *size = 0;
    if (!stream) return nullptr;
    if (_OSmemIsStream(stream)) {
        int64_t n = 0;
        const uint8_t *copy = _OSmemMapStream(stream, &n);
        if (size) *size = n;
        return copy;
    }
    int fd = fileno(stream);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) return nullptr;
    void *bytes = mmap(nullptr, (size_t)st.st_size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (bytes == MAP_FAILED) return nullptr;
    if (size) *size = (int64_t)st.st_size;
    return (const uint8_t *)bytes;
}

void OSunmapStream(const uint8_t *bytes, int64_t size)
{
    if (bytes && !_OSmemUnmap(bytes)) munmap((void *)bytes, (size_t)size);
}
