// Internal interface between the portable part of the OS layer (os.cpp) and
// its two system back ends (os_win32.cpp, os_posix.cpp). Nothing else includes it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// The system form of an internal path.
const char *_OSsysPath(const char *path, char *buffer, int size);
// File status: false when the path does not exist.
bool _OSsysStat(const char *sysPath, bool *isDir, int64_t *mtime, int64_t *size);
// _OSsysStat of a caller's path: resolved only when it is not there as given.
bool _OSsysStatPath(const char *path, bool *isDir, int64_t *mtime, int64_t *size);
// The Windows directory ("" when there is none).
const char *_OSsysWindowsDir(void);
// The program's module file name; false when it cannot be had.
bool _OSsysModuleFile(char *buffer, int size);
// The separator the module file name uses.
char _OSsysSeparator(void);
const char *_OSsysGetenv(const char *upperName);
const char *_OSsysUserName(char *buffer, int size);
int _OSsysMkdir(const char *sysPath);
// Renames, replacing an existing destination atomically; 0 or -1.
int _OSsysRename(const char *sysDst, const char *sysSrc);
int _OSsysOpen(const char *sysPath, int flags);
// Opens a caller's path (as OSopen takes it): _OSsysPath, then _OSsysOpen,
// with the name resolved only when it does not open as given.
int _OSsysOpenPath(const char *path, int flags);
int _OSsysExec(const char *commandLine);
// Splits a command line into words; double quotes group, a backslash before a
// quote keeps it.
std::vector<std::string> _OSsysSplit(const char *commandLine);
int _OSsysMessageBox(void *owner, const char *text, const char *caption, unsigned flags);
bool _OSsysSync(FILE *stream);
const char *_OSsysCwd(char *buffer, int size);

// Directory scans.
struct _OsFind;
_OsFind *_OSsysFindFirst(const char *sysDir);
// The next entry (including the first); false at the end.
bool _OSsysFindNext(_OsFind *f, const char **name, bool *hidden);
void _OSsysFindClose(_OsFind *f);

// Profile (INI) files. A NULL file is WIN.INI.
int _OSsysReadProfile(const char *iniFile, const char *section, const char *key,
                      const char *dflt, char *buffer, int size);
// Sets (a NULL value: deletes) keys of one section in one save.
bool _OSsysWriteProfileKeys(const char *iniFile, const char *section, const char *const *keys,
                            const char *const *values, int count);
int _OSsysProfileKeys(const char *iniFile, const char *section, char *buffer, int size);

// The text reader and writer of profile files (osprof.cpp), for both back ends.
#include <string>
#include <vector>
std::string _OStrim(const std::string &s);
bool _OSreadLines(const std::string &path, std::vector<std::string> *lines);
bool _OSsection(const std::string &line, std::string *name);
bool _OSkeyLine(const std::string &line, std::string *key, std::string *value);
// The raw value (blanks around it dropped, quotes kept) of the key's first
// line in the first section of that name, as a walk of _OSreadLines with
// _OSsection and _OSkeyLine finds it; false when there is none.
bool _OSprofileValue(const std::string &path, const char *section, const char *key, std::string *value);
// Applies the keys to the file's lines and saves it whole (OSsafeBegin); false
// when the save fails (the old file is then untouched).
bool _OSprofileEditFile(const char *path, const char *section, const char *const *keys, const char *const *values,
                        int count);
// The keys of a section, each NUL-terminated, then a NUL; the length as the
// Windows call gives it (the keys with their NULs, without the last one).
int _OSprofileKeysFile(const char *path, const char *section, char *buffer, int size);

// Files in memory (osmem.cpp, OSsetMemoryFolder): the calls above are not
// made for paths below the memory folder; these answer them instead.
enum { OS_MEM_FD_BASE = 1 << 24 }; // descriptors of memory files start here
bool _OSmemOwns(const char *path);
bool _OSmemActive(void); // a memory folder is set
bool _OSmemStat(const char *path, bool *isDir, int64_t *mtime, int64_t *size);
FILE *_OSmemFopen(const char *path, const char *mode);
bool _OSmemIsStream(FILE *stream);
// A copy of the stream's bytes, given back with _OSmemUnmap (false for bytes
// it did not give); NULL for an empty stream.
const uint8_t *_OSmemMapStream(FILE *stream, int64_t *size);
bool _OSmemUnmap(const uint8_t *bytes);
int _OSmemOpen(const char *path, int flags);
int _OSmemFdType(int fd, int64_t *size);
int _OSmemClose(int fd);
int64_t _OSmemRead(int fd, void *buffer, size_t count);
int64_t _OSmemReadAt(int fd, void *buffer, size_t count, int64_t offset);
int64_t _OSmemWrite(int fd, const void *buffer, size_t count);
int64_t _OSmemSeek(int fd, int64_t offset, int whence);
int _OSmemRemove(const char *path);
int _OSmemRemoveDir(const char *path);
int _OSmemMkdir(const char *path);
int _OSmemRename(const char *destination, const char *source);
// The names directly below a memory folder (new; the caller deletes it), NULL
// when it is none.
std::vector<std::string> *_OSmemList(const char *path);
