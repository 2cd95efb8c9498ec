// Operating-system layer: the Win32 back end (ANSI calls, code page 1252).
#include "core/os_sys.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <direct.h>
#include <fcntl.h>
#include <io.h>
#include <string>
#include <sys/stat.h>

#include "core/os.h"

const char *_OSsysPath(const char *path, char *buffer, int size)
{
    snprintf(buffer, (size_t)size, "%s", path ? path : "");
    for (char *p = buffer; *p; p++)
        if (*p == '/') *p = '\\';
    return buffer;
}

bool _OSsysStat(const char *sysPath, bool *isDir, int64_t *mtime, int64_t *size)
{
    // A trailing separator keeps FindFirstFile-style APIs from working; stat
    // accepts a root such as "C:\" only with it.
    std::string p = sysPath;
    while (p.size() > 3 && (p.back() == '\\' || p.back() == '/')) p.pop_back();
    struct _stat64 st;
    if (_stat64(p.c_str(), &st) != 0) return false;
    if (isDir) *isDir = (st.st_mode & _S_IFDIR) != 0;
    if (mtime) *mtime = (int64_t)st.st_mtime;
    if (size) *size = (int64_t)st.st_size;
    return true;
}

const char *_OSsysWindowsDir(void)
{
    static char dir[MAX_PATH + 1];
    UINT n = GetWindowsDirectoryA(dir, sizeof dir);
    if (n == 0 || n >= sizeof dir) dir[0] = '\0';
    return dir;
}

bool _OSsysModuleFile(char *buffer, int size)
{
    DWORD n = GetModuleFileNameA(nullptr, buffer, (DWORD)size);
    return n > 0 && n < (DWORD)size;
}

char _OSsysSeparator(void) { return '\\'; }

const char *_OSsysGetenv(const char *upperName) { return getenv(upperName); }

const char *_OSsysUserName(char *buffer, int size)
{
    DWORD n = (DWORD)size;
    if (GetUserNameA(buffer, &n) && buffer[0]) return buffer;
    const char *u = getenv("USER");
    return u;
}

int _OSsysMkdir(const char *sysPath) { return _mkdir(sysPath) == 0 ? 0 : -1; }

int _OSsysRename(const char *sysDst, const char *sysSrc)
{
    return MoveFileExA(sysSrc, sysDst, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) ? 0 : -1;
}

int _OSsysOpen(const char *sysPath, int flags) { return _open(sysPath, flags | _O_BINARY, _S_IREAD | _S_IWRITE); }

bool _OSsysStatPath(const char *path, bool *isDir, int64_t *mtime, int64_t *size)
{
    char buffer[1024];
    return _OSsysStat(_OSsysPath(path, buffer, sizeof buffer), isDir, mtime, size);
}

int _OSsysOpenPath(const char *path, int flags)
{
    char buffer[1024];
    return _OSsysOpen(_OSsysPath(path, buffer, sizeof buffer), flags);
}

bool _OSsysSync(FILE *stream) { return _commit(_fileno(stream)) == 0; }

const char *_OSsysCwd(char *buffer, int size) { return _getcwd(buffer, size); }

int _OSsysMessageBox(void *owner, const char *text, const char *caption, unsigned flags)
{
    // The system's box can size its text a few pixels short of how it draws
    // it, cutting the last character of the longest line: a closing blank
    // gives that character room (the line then wraps before it).
    std::string shown = text ? text : "";
    if (!shown.empty() && shown.back() != ' ') shown += ' ';
    return MessageBoxA((HWND)owner, shown.c_str(), caption, flags);
}

int _OSsysExec(const char *commandLine)
{
    std::string cmd = commandLine;
    STARTUPINFOA si;
    PROCESS_INFORMATION pi;
    memset(&si, 0, sizeof si);
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = SW_SHOWNORMAL;
    if (!CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return -1;
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return 1;
}

struct _OsFind {
    HANDLE h;
    WIN32_FIND_DATAA data;
    bool first;
};

_OsFind *_OSsysFindFirst(const char *sysDir)
{
    _OsFind *f = new _OsFind;
    std::string pattern = std::string(sysDir) + "\\*.*";
    f->h = FindFirstFileA(pattern.c_str(), &f->data);
    if (f->h == INVALID_HANDLE_VALUE) {
        delete f;
        return nullptr;
    }
    f->first = true;
    return f;
}

bool _OSsysFindNext(_OsFind *f, const char **name, bool *hidden)
{
    if (!f->first && !FindNextFileA(f->h, &f->data)) return false;
    f->first = false;
    *name = f->data.cFileName;
    *hidden = (f->data.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) != 0;
    return true;
}

void _OSsysFindClose(_OsFind *f)
{
    if (!f) return;
    FindClose(f->h);
    delete f;
}

int _OSsysReadProfile(const char *iniFile, const char *section, const char *key, const char *dflt, char *buffer,
                      int size)
{
    if (iniFile) return (int)GetPrivateProfileStringA(section, key, dflt, buffer, (DWORD)size, iniFile);
    const char *win = OSwindowsDir();
    char sys[MAX_PATH + 1];
    if (win && *win && strcmp(win, _OSsysWindowsDir()) != 0) {
        // A test has moved the Windows directory: read its WIN.INI as a file.
        std::string p = std::string(win) + "\\WIN.INI";
        return (int)GetPrivateProfileStringA(section, key, dflt, buffer, (DWORD)size, p.c_str());
    }
    (void)sys;
    return (int)GetProfileStringA(section, key, dflt, buffer, (DWORD)size);
}

// A private INI file is saved whole by the portable writer, then the system's
// cached copy is dropped so the profile functions read the new file.
static bool _OSwriteIniFile(const std::string &path, const char *section, const char *const *keys,
                            const char *const *values, int count)
{
    bool ok = _OSprofileEditFile(path.c_str(), section, keys, values, count);
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, path.c_str());
    return ok;
}

// A bare file name is looked for in the Windows directory, as the profile
// functions do.
static std::string _OSprivateIni(const char *iniFile)
{
    if (strchr(iniFile, '\\') || strchr(iniFile, '/') || strchr(iniFile, ':')) return iniFile;
    return std::string(_OSsysWindowsDir()) + "\\" + iniFile;
}

bool _OSsysWriteProfileKeys(const char *iniFile, const char *section, const char *const *keys,
                            const char *const *values, int count)
{
    if (iniFile) return _OSwriteIniFile(_OSprivateIni(iniFile), section, keys, values, count);
    const char *win = OSwindowsDir();
    if (win && *win && strcmp(win, _OSsysWindowsDir()) != 0) {
        // A test has moved the Windows directory: its WIN.INI is a file.
        return _OSwriteIniFile(std::string(win) + "\\WIN.INI", section, keys, values, count);
    }
    bool ok = true;
    for (int i = 0; i < count; i++)
        if (keys[i] && !WriteProfileStringA(section, keys[i], values ? values[i] : nullptr)) ok = false;
    return ok;
}

int _OSsysProfileKeys(const char *iniFile, const char *section, char *buffer, int size)
{
    if (iniFile) return (int)GetPrivateProfileStringA(section, nullptr, "", buffer, (DWORD)size, iniFile);
    const char *win = OSwindowsDir();
    if (win && *win && strcmp(win, _OSsysWindowsDir()) != 0) {
        std::string p = std::string(win) + "\\WIN.INI";
        return (int)GetPrivateProfileStringA(section, nullptr, "", buffer, (DWORD)size, p.c_str());
    }
    return (int)GetProfileStringA(section, nullptr, "", buffer, (DWORD)size);
}

const uint8_t *OSmapStream(FILE *stream, int64_t *size)
{
    if (size) *size = 0;
    if (!stream) return nullptr;
    intptr_t osHandle = _get_osfhandle(_fileno(stream));
    if (osHandle == -1) return nullptr;
    HANDLE file = (HANDLE)osHandle;
    LARGE_INTEGER length;
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileSizeEx(file, &length) || length.QuadPart <= 0) return nullptr;
    HANDLE mapping = CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (!mapping) return nullptr;
    // The view keeps the mapping alive after its handle is closed.
    void *bytes = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
    CloseHandle(mapping);
    if (!bytes) return nullptr;
    if (size) *size = (int64_t)length.QuadPart;
    return (const uint8_t *)bytes;
}

void OSunmapStream(const uint8_t *bytes, int64_t size)
{
    (void)size;
    if (bytes) UnmapViewOfFile(bytes);
}
