// Files in memory for tests (OSsetMemoryFolder): every path below one folder
// names a file or folder held in this process instead of on the disk. The
// calls of the OS layer reach them unchanged, so a reader under test runs as
// it does on the disk, without a system call per file. Streams are the C
// library's own (custom streams of glibc), so getc, fread and the rest work
// on them (and they are the only streams without a descriptor); descriptors
// are numbers far above any the system gives.
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/os.h"
#include "core/os_sys.h"

#if defined(__GLIBC__)
#define _OS_MEM_STREAMS 1
#else
#define _OS_MEM_STREAMS 0
#endif

namespace {

struct MemFile {
    std::string name; // the last component as it was written when made
    std::string bytes;
    int64_t mtime = 0;
};

// An open stream or descriptor: the file, its position, how it was opened.
struct MemHandle {
    std::shared_ptr<MemFile> file;
    int64_t pos = 0;
    bool read = false, write = false, append = false;
};

struct MemStore {
    std::string root; // the folder's key, without a trailing slash
    std::map<std::string, std::shared_ptr<MemFile>> files;
    std::map<std::string, std::string> dirs; // key -> the last component as written
    std::map<int, MemHandle> fds;
    std::set<const uint8_t *> copies; // bytes given out by OSmapStream
    int nextFd = OS_MEM_FD_BASE;
};

MemStore &_store()
{
    static MemStore s;
    return s;
}

// The key of a path: forward slashes, no Z: drive, runs of separators
// folded, no trailing separator, lower case (names are found without regard
// to case, as on the disk). With a limit, only its first limit characters
// are made (a trailing separator among them is kept).
std::string _key(const char *path, size_t limit = std::string::npos)
{
    if ((path[0] == 'Z' || path[0] == 'z') && path[1] == ':') path += 2;
    // Made in place: the key is never longer than the path (this runs for
    // every call of the OS layer on a path).
    size_t length = strlen(path);
    std::string q(limit < length ? limit : length, '\0');
    char *out = q.data(), *start = out, *end = out + q.size();
    for (const char *c = path; *c && out < end; c++) {
        char ch = *c == '\\' ? '/' : *c;
        if (ch >= 'A' && ch <= 'Z') ch = (char)(ch - 'A' + 'a');
        if (!(ch == '/' && out > start && out[-1] == '/')) *out++ = ch;
    }
    if (limit == std::string::npos)
        while (out - start > 1 && out[-1] == '/') out--;
    q.resize((size_t)(out - start));
    return q;
}

std::string _parent(const std::string &key)
{
    size_t slash = key.find_last_of('/');
    return slash == std::string::npos || slash == 0 ? std::string() : key.substr(0, slash);
}

bool _isDir(const std::string &key) { return key == _store().root || _store().dirs.count(key) != 0; }

// The last component of a path as written.
std::string _lastName(const char *path)
{
    std::string p = path;
    while (!p.empty() && (p.back() == '/' || p.back() == '\\')) p.pop_back();
    size_t slash = p.find_last_of("/\\");
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

// The bytes of a handle moved by a read or write of count at its position.
int64_t _read(MemHandle &h, void *buffer, size_t count)
{
    if (!h.read) return -1;
    const std::string &b = h.file->bytes;
    if (h.pos >= (int64_t)b.size()) return 0;
    size_t n = b.size() - (size_t)h.pos;
    if (n > count) n = count;
    memcpy(buffer, b.data() + h.pos, n);
    h.pos += (int64_t)n;
    return (int64_t)n;
}

int64_t _write(MemHandle &h, const void *buffer, size_t count)
{
    if (!h.write) return -1;
    std::string &b = h.file->bytes;
    if (h.append) h.pos = (int64_t)b.size();
    if ((int64_t)b.size() < h.pos + (int64_t)count) b.resize((size_t)h.pos + count);
    memcpy(&b[(size_t)h.pos], buffer, count);
    h.pos += (int64_t)count;
    h.file->mtime = OStime();
    return (int64_t)count;
}

int64_t _seek(MemHandle &h, int64_t offset, int whence)
{
    int64_t base = whence == 0 ? 0 : whence == 1 ? h.pos : (int64_t)h.file->bytes.size();
    if (base + offset < 0) return -1;
    h.pos = base + offset;
    return h.pos;
}

// Opens key for a mode of fopen ("r", "w", "a", with "+" and "b"); false
// when it cannot be opened as the disk would refuse it.
bool _open(const char *path, bool read, bool write, bool create, bool truncate, bool append, MemHandle *h)
{
    MemStore &s = _store();
    std::string key = _key(path);
    if (_isDir(key)) return false;
    auto it = s.files.find(key);
    if (it == s.files.end()) {
        if (!create || !_isDir(_parent(key))) return false;
        it = s.files.emplace(key, std::make_shared<MemFile>()).first;
        it->second->name = _lastName(path);
        it->second->mtime = OStime();
    } else if (truncate) {
        it->second->bytes.clear();
        it->second->mtime = OStime();
    }
    h->file = it->second;
    h->pos = 0;
    h->read = read;
    h->write = write;
    h->append = append;
    return true;
}

#if _OS_MEM_STREAMS
ssize_t _cookieRead(void *c, char *buf, size_t size)
{
    int64_t n = _read(*(MemHandle *)c, buf, size);
    return n < 0 ? -1 : (ssize_t)n;
}

ssize_t _cookieWrite(void *c, const char *buf, size_t size)
{
    int64_t n = _write(*(MemHandle *)c, buf, size);
    return n < 0 ? 0 : (ssize_t)n;
}

int _cookieSeek(void *c, off64_t *offset, int whence)
{
    int64_t p = _seek(*(MemHandle *)c, (int64_t)*offset, whence);
    if (p < 0) return -1;
    *offset = (off64_t)p;
    return 0;
}

int _cookieClose(void *c)
{
    delete (MemHandle *)c;
    return 0;
}
#endif

} // namespace

bool OSsetMemoryFolder(const char *folder)
{
    MemStore &s = _store();
    s.files.clear();
    s.dirs.clear();
    s.root.clear();
    if (!folder || !*folder) return true;
    if (!_OS_MEM_STREAMS || !OSisAbsolute(folder)) return false;
    s.root = _key(folder);
    return true;
}

bool _OSmemOwns(const char *path)
{
    const std::string &root = _store().root;
    if (root.empty() || !path) return false;
    // The key's start decides (a separator after the root, trailing or not, is below it).
    std::string k = _key(path, root.size() + 1);
    return k.size() >= root.size() && k.compare(0, root.size(), root) == 0 &&
           (k.size() == root.size() || k[root.size()] == '/');
}

bool _OSmemStat(const char *path, bool *isDir, int64_t *mtime, int64_t *size)
{
    std::string k = _key(path);
    MemStore &s = _store();
    if (_isDir(k)) {
        if (isDir) *isDir = true;
        if (mtime) *mtime = 0;
        if (size) *size = 0;
        return true;
    }
    auto it = s.files.find(k);
    if (it == s.files.end()) return false;
    if (isDir) *isDir = false;
    if (mtime) *mtime = it->second->mtime;
    if (size) *size = (int64_t)it->second->bytes.size();
    return true;
}

FILE *_OSmemFopen(const char *path, const char *mode)
{
#if _OS_MEM_STREAMS
    bool plus = strchr(mode, '+') != nullptr;
    char m = mode[0];
    if (m != 'r' && m != 'w' && m != 'a') return nullptr;
    MemHandle h;
    if (!_open(path, m == 'r' || plus, m != 'r' || plus, m != 'r', m == 'w', m == 'a', &h)) return nullptr;
    MemHandle *c = new MemHandle(h);
    cookie_io_functions_t io = {_cookieRead, _cookieWrite, _cookieSeek, _cookieClose};
    FILE *f = fopencookie(c, mode, io);
    if (!f) {
        delete c;
        return nullptr;
    }
    return f;
#else
    (void)path;
    (void)mode;
    return nullptr;
#endif
}

// Only custom streams have no descriptor, and only this module makes them.
bool _OSmemIsStream(FILE *stream) { return stream && _OS_MEM_STREAMS && fileno(stream) < 0; }

const uint8_t *_OSmemMapStream(FILE *stream, int64_t *size)
{
    // The stream's file as it stands now (the stream's buffer written first).
    fflush(stream);
    long here = ftell(stream);
    if (here < 0 || fseek(stream, 0, SEEK_END) != 0) return nullptr;
    long end = ftell(stream);
    fseek(stream, here, SEEK_SET);
    if (end <= 0) return nullptr;
    uint8_t *bytes = new uint8_t[(size_t)end];
    fseek(stream, 0, SEEK_SET);
    size_t got = fread(bytes, 1, (size_t)end, stream);
    clearerr(stream);
    fseek(stream, here, SEEK_SET);
    if (got != (size_t)end) {
        delete[] bytes;
        return nullptr;
    }
    _store().copies.insert(bytes);
    *size = (int64_t)end;
    return bytes;
}

bool _OSmemUnmap(const uint8_t *bytes)
{
    if (!_store().copies.erase(bytes)) return false;
    delete[] bytes;
    return true;
}

int _OSmemOpen(const char *path, int flags)
{
    int access = flags & (O_RDONLY | O_WRONLY | O_RDWR);
    MemHandle h;
    if (!_open(path, access != O_WRONLY, access != O_RDONLY, (flags & O_CREAT) != 0, (flags & O_TRUNC) != 0,
               (flags & O_APPEND) != 0, &h))
        return -1;
    MemStore &s = _store();
    int fd = s.nextFd++;
    s.fds[fd] = h;
    return fd;
}

static MemHandle *_handle(int fd)
{
    auto it = _store().fds.find(fd);
    return it == _store().fds.end() ? nullptr : &it->second;
}

int _OSmemFdType(int fd, int64_t *size)
{
    MemHandle *h = _handle(fd);
    if (!h) return 0;
    if (size) *size = (int64_t)h->file->bytes.size();
    return 1;
}

int _OSmemClose(int fd) { return _store().fds.erase(fd) ? 0 : -1; }

int64_t _OSmemRead(int fd, void *buffer, size_t count)
{
    MemHandle *h = _handle(fd);
    return h ? _read(*h, buffer, count) : -1;
}

int64_t _OSmemReadAt(int fd, void *buffer, size_t count, int64_t offset)
{
    MemHandle *h = _handle(fd);
    if (!h) return -1;
    h->pos = offset;
    return _read(*h, buffer, count);
}

int64_t _OSmemWrite(int fd, const void *buffer, size_t count)
{
    MemHandle *h = _handle(fd);
    return h ? _write(*h, buffer, count) : -1;
}

int64_t _OSmemSeek(int fd, int64_t offset, int whence)
{
    MemHandle *h = _handle(fd);
    return h ? _seek(*h, offset, whence) : -1;
}

int _OSmemRemove(const char *path) { return _store().files.erase(_key(path)) ? 0 : -1; }

int _OSmemRemoveDir(const char *path)
{
    MemStore &s = _store();
    std::string k = _key(path);
    if (!s.dirs.count(k)) return -1;
    std::string below = k + "/";
    for (auto &f : s.files)
        if (f.first.compare(0, below.size(), below) == 0) return -1;
    for (auto &d : s.dirs)
        if (d.first.compare(0, below.size(), below) == 0) return -1;
    s.dirs.erase(k);
    return 0;
}

int _OSmemMkdir(const char *path)
{
    MemStore &s = _store();
    std::string k = _key(path);
    if (_isDir(k) || s.files.count(k) || !_isDir(_parent(k))) return -1;
    s.dirs[k] = _lastName(path);
    return 0;
}

int _OSmemRename(const char *destination, const char *source)
{
    MemStore &s = _store();
    std::string from = _key(source), to = _key(destination);
    auto it = s.files.find(from);
    if (it == s.files.end() || _isDir(to) || !_isDir(_parent(to))) return -1;
    std::shared_ptr<MemFile> f = it->second;
    s.files.erase(it);
    f->name = _lastName(destination);
    s.files[to] = f;
    return 0;
}

std::vector<std::string> *_OSmemList(const char *path)
{
    MemStore &s = _store();
    std::string k = _key(path);
    if (!_isDir(k)) return nullptr;
    std::string below = k + "/";
    auto *names = new std::vector<std::string>;
    auto add = [&](const std::string &key, const std::string &name) {
        if (key.compare(0, below.size(), below) == 0 && key.find('/', below.size()) == std::string::npos)
            names->push_back(name);
    };
    for (auto &d : s.dirs) add(d.first, d.second);
    for (auto &f : s.files) add(f.first, f.second->name);
    return names;
}
