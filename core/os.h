// Operating-system layer: the only module of the portable code that touches the
// operating system and the C run time. Memory wrappers, the start-up state (data
// directory, locale, INI location), directories, files, streams, line I/O, time,
// program launch and the clean-up registry. Paths inside the system use
// backslashes; the native build maps them at this boundary and finds each path
// component without regard to case when the exact name does not exist.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <fcntl.h>

#include "core/fmt.h"

// ---- Memory wrappers -------------------------------------------------------
// Every heap block of the system comes from these; they count live blocks.
//
// The rule for failed allocations, which every module follows:
// (1) OSmalloc and OScalloc add 1 to the counter on every call, also when they
//     fail and return NULL; OSfree subtracts 1 on every call, also for NULL.
// (2) So the routine that calls OSmalloc or OScalloc answers a failure itself,
//     before it reports and returns: OSfree on the NULL it got (or on every
//     pointer of a set it allocated, NULL ones included). A NULL that any other
//     routine returns (STRdup, HASHnew, ...) is therefore never counted, and
//     nobody frees it.
// (3) A pointer that never held an allocation (a field left NULL because its
//     block was never asked for) is given back with OSrelease, which ignores
//     NULL, never with OSfree.
// (4) OSrealloc never changes the counter: a failed resize leaves the old block
//     live, and its owner frees it as before.
// With these, the counter returns to its start after any operation that
// cleaned up, whether its allocations succeeded or not; the fault harness of
// the tests (tests/support/faultsim.h) checks exactly that.

// A block of `size` bytes, NULL when the heap is exhausted. Counter +1 (also on failure).
void *OSmalloc(size_t size);
// A zero-filled block of `size` bytes, NULL when exhausted. Counter +1.
void *OScalloc(size_t size);
// The block resized, contents kept; NULL when it cannot be resized or the block is
// NULL (a NULL block allocates nothing). The counter is unchanged.
void *OSrealloc(void *block, size_t size);
// Frees a block (NULL frees nothing). Counter -1 in every case.
void OSfree(void *block);
// Frees a block when there is one; NULL (no allocation was made) leaves the
// counter alone.
void OSrelease(void *block);
// The live-block counter.
int32_t OSblockCount(void);

// Copies count bytes; regions may overlap. A count of 0 does nothing.
void OSmemmove(void *dst, const void *src, size_t count);
void OSmemcpy(void *dst, const void *src, size_t count);
// Fills count bytes with the low byte of value.
void OSmemset(void *dst, int value, size_t count);
// 0 for equal bytes (or count 0), else the first differing byte of a minus that
// of b, both unsigned (-255..255).
int OSmemcmp(const void *a, const void *b, size_t count);

// ---- Start-up and shared state ---------------------------------------------

void OSpreinit(void);
// On the first call after start or after OSrunAtExit: stores the data directory
// (when not NULL, at most 127 characters; a longer one is refused and the store
// stays empty) and marks the layer initialised. Later calls do nothing.
void OSinit(const char *dataDir);
// The data directory store ("" until OSinit).
const char *OSdataDir(void);
// True between OSinit and OSrunAtExit.
bool OSisInitialised(void);
// Registers a clean-up function in the next of 20 slots; a 21st is ignored.
void OSatExit(void (*fn)(void));
// Frees the INI path cache, runs every registered clean-up in registration
// order, empties the registry and marks the layer uninitialised.
void OSrunAtExit(void);

// ---- Environment and locale ------------------------------------------------

// Value of the environment variable whose name is `name` in upper case, or NULL.
const char *OSgetenv(const char *name);
// The user's name (at most 63 characters) in a static store, "unknown" when unset.
const char *OSuserName(void);
// 0: per-run file names are built from this modulo 1000.
int32_t OSprocessId(void);
// "windows" on Win32, "unix" natively.
const char *OSplatformName(void);
// The locale name (at most 8 characters), chosen once: LOCALE of [Svnix] in the
// INI file, else sLanguage of WIN.INI [Intl] (default "ENU"), else "C". A value
// counts only when it is 1 to 8 letters, digits or "_"; another counts as absent.
const char *OSlocale(void);
// Sets the locale to the first 8 characters of name; returns how many were kept
// (NULL is ignored and gives 0).
int OSsetLocale(const char *name);
// Copies source to destination (which holds limit characters and a NUL),
// replacing $NAME by the locale or the environment, ~ by HOME and / by \.
char *OSexpandPath(const char *source, char *destination, int limit);

// ---- INI files -------------------------------------------------------------

// Full path of the INI file `name` in the Windows directory, else in the
// program's directory, cached until OSrunAtExit; NULL when neither has it.
const char *OSiniFile(const char *name);
// Makes path (an existing regular file of at most 255 characters) the INI file
// of the run; false when it is not one.
bool OSsetIniFile(const char *path);
// The program module's directory as a new heap text (free with OSfree), NULL
// when it cannot be had.
char *OSmoduleDir(void);
// The Windows directory ("" when there is none, as natively without WINDIR).
const char *OSwindowsDir(void);
// Reads a key of a section of an INI file (NULL file: WIN.INI) with the profile
// rules of the system: sections and keys compare without regard to case, blanks
// around keys and values are dropped, one pair of enclosing quotes is removed.
// Copies at most size-1 characters into buffer; the default when the key is
// missing. Returns the length of the text in buffer (a NUL inside a value ends it).
int OSreadProfile(const char *iniFile, const char *section, const char *key,
                  const char *dflt, char *buffer, int size);
// Writes (value NULL: deletes) a key of an INI file (NULL file: WIN.INI);
// true on success. A missing file or section is created.
bool OSwriteProfile(const char *iniFile, const char *section, const char *key, const char *value);
// Writes count keys of one section (a NULL value deletes its key). A private
// INI file is saved whole through OSsafeBegin, so a failed write leaves the
// old file byte for byte; WIN.INI is written by the system's calls. True on
// success.
bool OSwriteProfileKeys(const char *iniFile, const char *section, const char *const *keys,
                        const char *const *values, int count);
// The keys of a section (NULL file: WIN.INI) into buffer, each followed by a
// NUL and the list by another; a key that does not fit is left out. The
// length of the keys with their NULs (the list's last NUL not counted), 0
// for none.
int OSprofileKeys(const char *iniFile, const char *section, char *buffer, int size);

// ---- Directories and file status ------------------------------------------

struct OsDir;
// A scan of the directory positioned on its first entry (hidden ones and
// directories included), NULL when nothing matches or memory runs out.
OsDir *OSopenDir(const char *path);
// The next entry name (valid until the next call) or NULL at the end; "." and
// ".." never; with bit 1 (2) of mask hidden entries are skipped.
const char *OSreadDir(OsDir *dir, int mask);
void OScloseDir(OsDir *dir);
// Number of entries of the directory, hidden ones only with the flag.
int OScountDir(const char *path, bool includeHidden);
// True when the path begins with a (back)slash or its second character is a colon.
bool OSisAbsolute(const char *path);
char *OSgetcwd(char *buffer, int size);
// 0 no such path, 2 directory, 1 anything else.
int OSfileType(const char *path);
// Modification time in seconds since 1970, -1 when missing.
int64_t OSfileTime(const char *path);
// Size in bytes; a directory counts its own size and everything below it; -1 when missing.
int64_t OSfileSize(const char *path);
// OSfileTime, with OSfileSize into *size, in one look at the path.
int64_t OSfileTimeAndSize(const char *path, int64_t *size);
// The drive number of the file's device (0 natively), -1 when missing.
int32_t OSfileDevice(const char *path);
// The drive number OSfileDevice gives, from the path alone (for a file known to exist).
int32_t OSpathDevice(const char *path);
// The fallback when the path exists (no file numbers are used), -1 when it does not.
int32_t OSfileInode(const char *path, int32_t fallback);
// True for a plain short name: 1-8 letters or digits, optionally a dot and 0-3 more.
bool OSisShortName(const char *name);

// ---- Files and streams -----------------------------------------------------

FILE *OSfopen(const char *path, const char *mode);
int OSfclose(FILE *stream);
int OSfflush(FILE *stream);
// True when the stream is a terminal (a console on Win32).
bool OSisTerminal(FILE *stream);
// Opens a descriptor (O_* flags of <fcntl.h>; binary on Win32); created files get
// read and write permission. -1 on failure.
int OSopen(const char *path, int flags);
// What an open descriptor is: 0 none (or its status unreadable), 2 directory,
// 1 anything else; into *size (unless NULL) a plain file's size in bytes, -1
// for anything else.
int OSfdFileType(int fd, int64_t *size);
int OSclose(int fd);
// 1 when the whole count was read (written), else 0.
int OSfread(FILE *stream, void *buffer, size_t count);
int OSfwrite(FILE *stream, const void *buffer, size_t count);
// Bytes done or -1.
int64_t OSread(int fd, void *buffer, size_t count);
int64_t OSwrite(int fd, const void *buffer, size_t count);
// Reads at offset without a separate seek where the system allows (the
// descriptor's position afterwards is unspecified); bytes read or -1.
int64_t OSreadAt(int fd, void *buffer, size_t count, int64_t offset);
// New position or -1; whence 0 start, 1 current, 2 end.
int64_t OSlseek(int fd, int64_t offset, int whence);
int64_t OSfseek(FILE *stream, int64_t offset, int whence);
// Maps the whole file behind a binary stream read-only into memory (the stream
// and its position are untouched) and stores its size; NULL for an empty file,
// one that cannot be mapped or a NULL stream. The bytes stay valid until
// OSunmapStream, even after the stream is closed.
const uint8_t *OSmapStream(FILE *stream, int64_t *size);
// Releases what OSmapStream returned; NULL is ignored.
void OSunmapStream(const uint8_t *bytes, int64_t size);
// Reads one line (LF, CR or CR LF end it and are not stored; a Ctrl-Z followed
// only by line ends and Ctrl-Z ends the file) into buffer, at most size-1
// characters and a NUL. The number stored, -1 at the end with nothing read.
int OSreadLine(FILE *stream, char *buffer, int size);
// The next line of a text held in memory (length bytes from *pos), taken
// exactly as OSreadLine takes it from a stream; *pos moves past it.
int OSmemoryLine(const char *text, size_t length, size_t *pos, char *buffer, int size);
// As OSreadLine, but the rest of a line longer than size-1 characters is read
// and dropped, so it never comes back as a line of its own.
int OSreadLineDropRest(FILE *stream, char *buffer, int size);
// Writes text and CR LF; the characters of text written, -1 on a failed write.
int OSwriteLine(FILE *stream, const char *text);
// Writes the formatted text and CR LF; 0 on success, -1 on a failed write or a
// format that does not fit its arguments.
int _OSprintLineArgs(FILE *stream, const char *fmt, const FmtArg *args, int nargs);
template <class... A>
inline int OSprintLine(FILE *stream, const char *fmt, const A &...a)
{
    FmtArg v[sizeof...(A) + 1] = {_FMTarg(a)...};
    return _OSprintLineArgs(stream, fmt, v, (int)sizeof...(A));
}
int OSremove(const char *path);
// Removes an empty directory; 0 or -1.
int OSremoveDir(const char *path);
// Creates the file when missing; 0, or -1 when it cannot be opened.
int OStouch(const char *path);
// Creates every directory of the path from the top; the result of the last
// creation (an existing directory gives -1); -1 for NULL or "".
int OSmakeDirs(const char *path);
// Copies source to destination; every write is checked and a partial copy is
// removed. 0, or -1 when the source is not a regular file, the destination is a
// directory, either cannot be opened, or a write fails.
int OScopyFile(const char *destination, const char *source);
// Renames source to destination, replacing it atomically; across devices copies
// and removes the source only after a complete copy. 0 or -1.
int OSmoveFile(const char *destination, const char *source);

// Saving a file safely: the text is written to a temporary file beside the
// target, every write is checked, and only a complete file is renamed over the
// old one. A failed save leaves the old file whole.
struct OsSafeFile;
// Starts a save of path; NULL when the temporary file cannot be made.
OsSafeFile *OSsafeBegin(const char *path);
// The stream to write to (OSwriteLine, OSprintLine, OSfwrite).
FILE *OSsafeStream(OsSafeFile *save);
// Checks the stream, flushes and closes it and renames it over the target; 0,
// or -1 (the temporary file removed, the old file untouched). Frees the handle.
int OSsafeCommit(OsSafeFile *save);
// Drops the save: the temporary file is removed, the target untouched.
void OSsafeAbort(OsSafeFile *save);

// ---- Time, numbers and processes -------------------------------------------

// Current calendar time, seconds since 1970 (64-bit).
int64_t OStime(void);
// The 24-character date text of a time without its newline (static buffer).
const char *OSctime(int64_t t);
// Broken-down local time (static record).
struct tm *OSlocaltime(int64_t t);
double OSfloor(double x);
double OSceil(double x);
double OSlog(double x);
void OSqsort(void *base, size_t count, size_t size, int (*compare)(const void *, const void *));
uint32_t OSswapLong(uint32_t v);
// Starts the program of a command line (program name first, arguments after,
// double quotes group) without a shell and without waiting; 1, or -1 when it
// could not be started.
int OSexec(const char *commandLine);
// -1: no signals are sent to other processes.
int OSkill(int32_t process, int signal);

// ---- Seams for tests -------------------------------------------------------

// Replaces the clock (NULL restores the system clock).
void OSsetClock(int64_t (*clock)(void));
// Replaces the environment lookup (NULL restores the process environment).
void OSsetEnvironment(const char *(*lookup)(const char *name));
// Replaces the Windows directory (NULL restores the system's).
void OSsetWindowsDir(const char *dir);
// Message boxes: OSmessageBox shows one (natively it writes to the standard
// error stream and returns 1); a hook replaces it.
int OSmessageBox(void *owner, const char *text, const char *caption, unsigned flags);
void OSsetMessageBox(int (*hook)(void *owner, const char *text, const char *caption, unsigned flags));
// Makes every write through OSfwrite, OSwrite, OSwriteLine and OSprintLine fail
// once `bytes` more bytes have been written (-1: never).
void OSsetWriteFailAfter(int64_t bytes);
// Replaces starting a program: the hook gets the command line split into
// words as the system would start it and gives OSexec's result (NULL
// restores starting programs).
void OSsetExec(int (*hook)(int count, const char *const *words));

// Keeps every file and folder below `folder` (an absolute path, itself an
// empty folder from then on) in memory, for tests that write and read many
// small files: the same calls of this layer reach them (streams, descriptors,
// status, folders, renames, safe saves, mapping), and nothing below it
// touches the disk. A path names the same file whatever its case. Each call
// drops what the last one held; NULL only does that. False, with nothing kept
// in memory, where the C library has no custom streams (Win32): the folder is
// then on the disk.
bool OSsetMemoryFolder(const char *folder);

// Makes OSmalloc, OScalloc and OSrealloc fail once `count` more allocations
// have succeeded (-1: never), to test how callers handle an exhausted heap.
// Every allocation after that fails too, until the next call.
void OSsetAllocFailAfter(int32_t count);
// How many allocations were refused since the last OSsetAllocFailAfter.
int32_t OSallocsRefused(void);

// The system form of an internal path (natively: / for \, a Z: drive dropped,
// each component found without regard to case). Used by modules that must
// hand a path to the C library themselves.
const char *OSsystemPath(const char *path, char *buffer, int size);
