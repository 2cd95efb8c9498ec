// The OS/2 kernel's side of the installable-file-system interface, as a
// stand-in: the records it shares with a file system, the entry table it calls,
// a driver that calls the entries in the order a remote boot does, and the
// network product's consumer of the hand-over record. Not a file system itself.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/os2/segmem.h"

// Results of the entries, as the kernel numbers them.
enum {
    KERNEL_NO_ERROR = 0,
    KERNEL_ERROR_INVALID_FUNCTION = 1,
    KERNEL_ERROR_FILE_NOT_FOUND = 2,
    KERNEL_ERROR_INVALID_HANDLE = 6,
    KERNEL_ERROR_NOT_ENOUGH_MEMORY = 8,
    KERNEL_ERROR_INVALID_DATA = 13,
    KERNEL_ERROR_NO_MORE_FILES = 18,
    KERNEL_ERROR_READ_FAULT = 30,
    KERNEL_ERROR_NOT_SUPPORTED = 50,
    KERNEL_ERROR_INVALID_PARAMETER = 87,
    KERNEL_ERROR_BUFFER_OVERFLOW = 111,
    KERNEL_ERROR_NEGATIVE_SEEK = 131,
    KERNEL_ERROR_FILENAME_EXCED_RANGE = 206,
};

// Records the kernel keeps and hands to the file system by far pointer.
enum {
    KERNEL_MAXPATH = 260,        // the kernel's path buffers, terminator included
    KERNEL_SFFSI_SIZE = 36,      // the kernel's own part of an open file
    KERNEL_SFFSI_SIZEFIELD = 16, //   32-bit file size
    KERNEL_SFFSI_POSITION = 20,  //   32-bit file position
    KERNEL_SFFSD_SIZE = 30,      // the file system's own part of an open file
    KERNEL_VPFSD_SIZE = 36,      // the file system's own part of a volume
    KERNEL_CDFSD_SIZE = 8,       // the file system's own part of a current directory
    KERNEL_CDFSI_SIZE = 70,      // the kernel's part of a current directory
    KERNEL_FSFSI_SIZE = 4,       // the kernel's part of a search
    KERNEL_FSFSD_SIZE = 24,      // the file system's own part of a search
};

// FS_ATTACH requests and FS_CLOSE kinds.
enum { KERNEL_ATTACH = 0, KERNEL_DETACH = 1, KERNEL_ATTACH_QUERY = 2 };
enum { KERNEL_CLOSE_FINAL = 2 };

// Entry points of a file system as the kernel finds them in its module.
// Entries that look at none of their arguments take none here.
struct KernelIfs {
    void (*load)(void);   // what the system loader does: fresh static data
    const char *fsName;
    const uint32_t *fsAttribute;
    int32_t (*MFS_INIT)(SegFar bootData, SegFar flagOut, SegFar p3, SegFar p4, SegFar handoverOut, SegFar p6);
    int32_t (*MFS_OPEN)(SegFar name, SegFar sizeOut);
    int32_t (*MFS_READ)(SegFar buffer, SegFar countInOut);
    int32_t (*MFS_CHGFILEPTR)(int32_t offset, uint16_t type);
    int32_t (*MFS_CLOSE)(void);
    int32_t (*MFS_TERM)(void);
    int32_t (*FS_INIT)(void);
    int32_t (*FS_ATTACH)(uint16_t flag, SegFar dev, SegFar vpfsd, SegFar cdfsd, SegFar parm, SegFar lenInOut);
    int32_t (*FS_PROCESSNAME)(SegFar name);
    int32_t (*FS_OPENCREATE)(SegFar cdfsi, SegFar cdfsd, SegFar name, uint16_t curDirEnd, SegFar sffsi,
                             SegFar sffsd, uint16_t openMode, uint16_t openFlag, SegFar actionOut, uint16_t attr);
    int32_t (*FS_READ)(SegFar sffsi, SegFar sffsd, SegFar data, SegFar lenInOut, uint16_t ioFlag);
    int32_t (*FS_CHGFILEPTR)(SegFar sffsi, SegFar sffsd, int32_t offset, uint16_t type, uint16_t ioFlag);
    int32_t (*FS_CLOSE)(uint16_t type, uint16_t ioFlag, SegFar sffsi, SegFar sffsd);
    int32_t (*FS_FINDFIRST)(SegFar cdfsi, SegFar cdfsd, SegFar name, uint16_t curDirEnd, uint16_t attr,
                            SegFar fsfsi, SegFar fsfsd, SegFar data, uint16_t cbData, SegFar matchInOut,
                            uint16_t level, uint16_t flags);
    int32_t (*FS_FINDNEXT)(SegFar fsfsi, SegFar fsfsd, SegFar data, uint16_t cbData, SegFar matchInOut,
                           uint16_t level, uint16_t flag);
    int32_t (*FS_FINDCLOSE)(void);
};

// A fresh machine: segment memory, FSHELPER and the loader all reset.
void KERNELpowerOn(void);
// A fresh machine beside the same boot server: as KERNELpowerOn, but the
// files the loader serves stay as they were put.
void KERNELrestart(void);

// One file opened through the FS_ entries: the kernel's records for it.
struct KernelFile {
    SegSel sffsi = 0;
    SegSel sffsd = 0;
    SegSel name = 0;   // KERNEL_MAXPATH bytes
    int32_t openResult = -1;
    uint16_t action = 0;
};

// Opens a fully qualified name ("C:\\...") through FS_OPENCREATE, after
// FS_PROCESSNAME, in records of the kernel's sizes. The result is the entry's;
// the records are kept until KERNELrelease.
int32_t KERNELopen(const KernelIfs *fs, const std::string &name, KernelFile *f);

// Reads count bytes through FS_READ into a buffer of exactly count bytes
// (so a read past it faults); the bytes delivered through *out.
int32_t KERNELread(const KernelIfs *fs, KernelFile *f, uint32_t count, std::string *out);

// Moves the file position through FS_CHGFILEPTR.
int32_t KERNELseek(const KernelIfs *fs, KernelFile *f, int32_t offset, uint16_t type);

// The file's size and position as the kernel's record holds them.
uint32_t KERNELfileSize(const KernelFile *f);
uint32_t KERNELfilePosition(const KernelFile *f);

// The name as it stands in the kernel's buffer after the entry saw it.
std::string KERNELfileName(const KernelFile *f);

// Closes through FS_CLOSE (final close) and frees the kernel's records.
int32_t KERNELclose(const KernelIfs *fs, KernelFile *f);

// Frees the kernel's records without calling the file system.
void KERNELrelease(KernelFile *f);

// FS_FINDFIRST on a fully qualified name, then FS_FINDCLOSE.
int32_t KERNELfind(const KernelIfs *fs, const std::string &name);

// Reads a file during the boot through MFS_OPEN, MFS_READ in pieces of chunk
// bytes and MFS_CLOSE; the result is MFS_OPEN's, or the first non-zero MFS_READ
// status; the size MFS_OPEN gave through *size.
int32_t KERNELmfsReadFile(const KernelIfs *fs, const std::string &name, uint16_t chunk, std::string *out,
                          uint32_t *size);

// One redirection entry as the network product's file system reads it.
struct KernelRedirection {
    uint16_t type = 0;
    std::string from;
    std::string to;
};

// What the consumer of the hand-over record found.
struct KernelHandover {
    bool present = false;
    uint8_t marker = 0;                  // the byte that follows the table pointer
    uint8_t drive = 0;
    int32_t bootInfoResult = -1;         // result of the boot-information routine
    uint8_t bootInfo[132] = {};
    bool hasTable = false;
    bool tableSound = true;              // every entry's lengths agree with its strings
    std::vector<KernelRedirection> table;
    SegSel tableSel = 0;                 // the table segment, owned from the hand-over on
};

// The network product's file system taking over: reads the 10-byte record,
// calls the boot-information routine through its far entry into a 132-byte
// buffer and reads the redirection table, which is its own from then on.
void KERNELtakeHandover(SegFar record, KernelHandover *out);

// The network product's file system letting go at shutdown: frees the
// redirection table it took over (through FSHELPER, which allocated it).
void KERNELreleaseHandover(KernelHandover *h);

// A remote boot to run.
struct KernelBootPlan {
    std::vector<std::string> baseFiles;    // read through the MFS_ entries, names as the kernel gives them
    uint16_t mfsChunk = 4096;
    std::vector<std::string> files;        // opened through the FS_ entries (fully qualified) and read whole
    uint16_t fsChunk = 512;
    std::vector<std::string> finds;        // FS_FINDFIRST names
    bool takeHandover = true;
};

// One file the boot read.
struct KernelBootFile {
    std::string name;
    int32_t result = -1;
    uint32_t size = 0;
    std::string bytes;
};

// What the boot saw.
struct KernelBootResult {
    int32_t initResult = -1;
    uint8_t initFlag = 0;
    SegFar handoverRecord = 0;
    std::vector<KernelBootFile> baseFiles;
    int32_t attachResult = -1;
    int32_t queryResult = -1;
    uint32_t queryValue = 0;
    std::vector<KernelBootFile> files;
    std::vector<int32_t> findResults;
    int32_t findNextResult = -1;
    KernelHandover handover;
    int32_t termResult = -1;
    std::vector<std::string> trace;        // "MFS_INIT 0", "FS_OPENCREATE C:\\X 2", ...
};

// Runs a remote boot over the file system's entries: load, MFS_INIT with the
// loader's service record, the base files through the MFS_ entries, FS_INIT,
// attach and attach query of drive C:, the files through the FS_ entries, the
// find-first names and one FS_FINDNEXT, the hand-over (when the plan asks for
// it), MFS_TERM and last the hand-over's release. Stops after MFS_INIT when
// that fails.
void KERNELboot(const KernelIfs *fs, const KernelBootPlan *plan, KernelBootResult *out);
