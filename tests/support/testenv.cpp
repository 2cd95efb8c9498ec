// Test environment helpers shared by both builds.
#include "tests/support/testenv.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <vector>
#ifdef _WIN32
#include <windows.h>
#endif

namespace fs = std::filesystem;

// Turns the forward-slash paths put together in this code into the form the running build opens.
// On Windows a rooted path also gains a drive, so /a/b becomes Z:\a\b, while a relative path only
// has its slashes changed.
static std::string _toSystem(std::string p)
{
#ifdef _WIN32
    // The source tree is a Linux path; Wine maps the Unix root to drive Z:.
    for (char &c : p)
        if (c == '/') c = '\\';
    if (!p.empty() && p[0] == '\\') p = "Z:" + p;
#endif
    return p;
}

bool TESTisWin64()
{
#ifdef _WIN32
    return true;
#else
    return false;
#endif
}

std::string TESTcommandOutput(const std::string &command, int *status)
{
    std::string out;
#ifdef _WIN32
    FILE *p = _popen(command.c_str(), "r");
#else
    FILE *p = popen(command.c_str(), "r");
#endif
    // Without a pipe there is nothing to close, so the caller gets an empty text and learns of the
    // failure only through status.
    if (!p) {
        if (status) *status = -1;
        return out;
    }
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
#ifdef _WIN32
    int rc = _pclose(p);
#else
    int rc = pclose(p);
#endif
    if (status) *status = rc;
    return out;
}

std::vector<std::string> TESTcommandLines(const std::string &command, int *status)
{
    std::string out = TESTcommandOutput(command, status);
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < out.size()) {
        size_t nl = out.find('\n', at);
        // The text "a\r\n\r\nb" gives "a", "" and "b". A line end at the very end adds no empty
        // line, because at then equals the size and the loop stops.
        size_t end = nl == std::string::npos ? out.size() : nl;
        std::string line = out.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        at = end + 1;
    }
    return lines;
}

std::string TESTprogramDir()
{
#ifdef _WIN32
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    // A result equal to the buffer size means the path was cut, and it is then treated as empty
    // rather than used in part.
    std::string s(path, n < sizeof path ? n : 0);
    return s.substr(0, s.find_last_of('\\'));
#else
    std::error_code ec;
    return fs::read_symlink("/proc/self/exe", ec).parent_path().string();
#endif
}

std::string TESTjoin(const std::string &dir, const std::string &name)
{
#ifdef _WIN32
    return dir + "\\" + name;
#else
    return dir + "/" + name;
#endif
}

std::string TESTsourcePath(const std::string &rel)
{
    return _toSystem(std::string(SVNIX_SOURCE_DIR) + "/" + rel);
}

std::string TESTbinaryPath(const std::string &rel)
{
    return _toSystem(std::string(SVNIX_BINARY_DIR) + "/" + rel);
}

// Each test program has its own scratch root, removed when it exits, so test
// programs that CTest runs side by side never share a folder.
static std::string _scratchRoot()
{
    // Static, so the exit handler can read it without a capture. The handler is registered after
    // the string exists and so runs before the string is destroyed. The path is kept unconverted,
    // and callers pass it through _toSystem.
    static std::string root;
    if (root.empty()) {
        root = std::string(SVNIX_BINARY_DIR) + "/scratch/" + std::to_string((long long)getpid());
        atexit([] {
            std::error_code ec;
            fs::remove_all(fs::path(_toSystem(root)), ec);
        });
    }
    return root;
}

std::string TESTscratchDir(const std::string &name)
{
    std::string dir = _toSystem(_scratchRoot() + "/" + name);
    std::error_code ec;
    // What an earlier call with this name left behind goes first. Errors are not reported: the
    // path is returned even when the folder could not be made.
    fs::remove_all(fs::path(dir), ec);
    fs::create_directories(fs::path(dir), ec);
    return dir;
}

std::string TESTfastScratchFile(const std::string &name)
{
    static std::vector<std::string> made;
    std::string unique = std::to_string((long long)getpid()) + "-" + name;
    std::error_code ec;
    std::string shm = _toSystem("/dev/shm");
    std::string path = fs::is_directory(fs::path(shm), ec) ? TESTjoin(shm, "svnix-" + unique)
                                                           : TESTjoin(_toSystem(_scratchRoot()), unique);
    // The list is empty only on the first call, so one handler is registered, and it removes every
    // name added by the time the program exits.
    if (made.empty())
        atexit([] {
            std::error_code e;
            for (auto &m : made) fs::remove(fs::path(m), e);
        });
    made.push_back(path);
    return path;
}

bool TESTwriteFile(const std::string &path, const std::string &bytes)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    if (!f) return false;
    f.write(bytes.data(), (std::streamsize)bytes.size());
    return (bool)f;
}

std::string TESTreadFile(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    if (!f) return std::string();
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}
