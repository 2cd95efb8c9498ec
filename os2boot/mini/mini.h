// MINI, the boot-time mini file system of an OS/2 workstation that starts from
// the network: it serves boot files through the remote-boot loader and the
// per-workstation redirection file CONFIG.WSS. Not the network product's full
// file system, which takes over through the hand-over record.
#pragma once
#include <cstdint>

#include "os2boot/mini/miniplat.h"

// Exported data: the file system's name and attributes.
extern const char FS_NAME[];        // "PAXLINE"
extern const uint32_t FS_ATTRIBUTE; // 5

// What the system loader does when it loads the library: every static field
// as a fresh load leaves it (version marker, boot-file table), the data
// segment mapped and the far entries made. Call once on a fresh machine.
void MINIload(void);

// The entry table the kernel finds in the module.
const KernelIfs *MINIexports(void);

// Far address of the data segment's start (the version marker "VeRsIoN=2.10").
SegFar MINIdataSegment(void);

// Mini file-system entries (boot time, one thread, no semaphore).

// Starts the file system: copies the loader's 69-byte service record from
// bootData, allocates the real-mode transfer block, fetches the boot
// information, sets the byte at flagOut to 1, reads CONFIG.WSS, stores the
// far address of the 10-byte hand-over record at handoverOut, tells the loader
// the user name and preloads the boot files. 0, the allocation's code when a
// segment cannot be had, or 13 (after the fatal boot message) when CONFIG.WSS
// cannot be used; on failure nothing stays allocated. p3, p4, p6 are not used.
int32_t MFS_INIT(SegFar bootData, SegFar flagOut, SegFar p3, SegFar p4, SegFar handoverOut, SegFar p6);

// Opens a boot file through the loader as the one current file, after
// redirection; its size at sizeOut (0 on failure). 0, 2 when the loader
// cannot open it, 206 when the redirected name does not fit the caller's
// buffer or the name is not terminated within it.
int32_t MFS_OPEN(SegFar name, SegFar sizeOut);

// Reads the 16-bit count at countInOut from the current position into buffer;
// the bytes delivered in the count, the position advanced by them. The
// loader's status, 87 (nothing read) for a count above the 65,513 bytes the
// transfer block holds, 6 without a transfer block.
int32_t MFS_READ(SegFar buffer, SegFar countInOut);

// Moves the current position: type 0 to offset (a negative one gives 0),
// type 1 by offset (not below 0), other types not at all. Always 0.
int32_t MFS_CHGFILEPTR(int32_t offset, uint16_t type);

// Closes the current file: the loader's status (6 without a transfer block).
int32_t MFS_CLOSE(void);

// Frees the transfer block and every preloaded file; the preloaded files are
// gone from then on (opening one gives 2). Always 0. The redirection table
// belongs to the hand-over record's consumer and is not freed here.
int32_t MFS_TERM(void);

// The network product's full file system calls this through the hand-over
// record: writes 132 bytes at dest (48 hand-on bytes of the service record,
// 36 of boot information, the 48-byte user name, set to "RPL" when empty).
// 0 when the user name was empty at the call, else 1.
int32_t MINI_GETBOOTINFO(SegFar dest);

// Installable file-system entries. Results are OS/2 error numbers. The
// entries that reach the loader hold the file system's semaphore throughout,
// as the transfer block and the read-ahead buffer are shared.

// Does nothing: 0.
int32_t FS_INIT(void);

// Attach (flag 0) fills the volume record (bytes 0-3 "NMBR", byte 8 = 1,
// byte 9 = the drive byte) and the current-directory record (byte 2 = the
// drive byte, byte 7 = 1); detach (1) does nothing; query (2) writes the
// 32-bit value 1 at parm and sets the length to 0. 0; for a query, the
// buffer check's error, or 111 with the length needed (4) for a short buffer.
int32_t FS_ATTACH(uint16_t flag, SegFar dev, SegFar vpfsd, SegFar cdfsd, SegFar parm, SegFar lenInOut);

// Upper-cases the letters a-z of the name in place: 0, or 206 when it is not
// terminated within the kernel's path size.
int32_t FS_PROCESSNAME(SegFar name);

// Opens an existing file ("C:\..."; mode and flags are not looked at) after
// redirection: a boot file from its preloaded copy, or, while the real-mode
// path is open, through the loader (boot files marked loader-first always so).
// Opening a file that ends real mode closes that path for good and fetches the
// boot information again. 0 with action 1, 2 when the file cannot be had, 206
// for a name that does not fit.
int32_t FS_OPENCREATE(SegFar cdfsi, SegFar cdfsd, SegFar name, uint16_t curDirEnd, SegFar sffsi, SegFar sffsd,
                      uint16_t openMode, uint16_t openFlag, SegFar actionOut, uint16_t attr);

// Reads the 16-bit count at lenInOut at the file's position; the bytes read
// in the count, the position advanced by them (nothing past the end). 0 for a
// preloaded file (6 once MFS_TERM has freed it); through the loader the
// loader's status, or 87 (nothing read) above the 65,513 bytes the transfer
// block holds. Small reads are served from a 1 KB read-ahead buffer.
int32_t FS_READ(SegFar sffsi, SegFar sffsd, SegFar data, SegFar lenInOut, uint16_t ioFlag);

// Moves the position from the start (type 0), the position (1) or the end
// (2): 0, 1 for another type, 131 when it would go before the start.
int32_t FS_CHGFILEPTR(SegFar sffsi, SegFar sffsd, int32_t offset, uint16_t type, uint16_t ioFlag);

// Closes a file: 0 for a preloaded one; otherwise the loader closes it on
// every call and its status is the result.
int32_t FS_CLOSE(uint16_t type, uint16_t ioFlag, SegFar sffsi, SegFar sffsd);

// Tells whether a file exists, returning no entry: 50 for a name with "*" or
// "?", 0 when a boot file has the redirected name or (while the real-mode path
// is open) the loader can open it, 2 otherwise.
int32_t FS_FINDFIRST(SegFar cdfsi, SegFar cdfsd, SegFar name, uint16_t curDirEnd, uint16_t attr, SegFar fsfsi,
                     SegFar fsfsd, SegFar data, uint16_t cbData, SegFar matchInOut, uint16_t level,
                     uint16_t flags);

// There is never a next entry: 18.
int32_t FS_FINDNEXT(SegFar fsfsi, SegFar fsfsd, SegFar data, uint16_t cbData, SegFar matchInOut,
                    uint16_t level, uint16_t flag);

// Do nothing: 0.
int32_t FS_IOCTL(void);
int32_t FS_COMMIT(void);
int32_t FS_FINDCLOSE(void);

// Entries this file system does not support: 50, arguments not looked at.
int32_t FS_CANCELLOCKREQUEST(void);
int32_t FS_CHDIR(void);
int32_t FS_COPY(void);
int32_t FS_DELETE(void);
int32_t FS_EXIT(void);
int32_t FS_FILEATTRIBUTE(void);
int32_t FS_FILEINFO(void);
int32_t FS_FILEIO(void);
int32_t FS_FILELOCKS(void);
int32_t FS_FINDFROMNAME(void);
int32_t FS_FINDNOTIFYCLOSE(void);
int32_t FS_FINDNOTIFYFIRST(void);
int32_t FS_FINDNOTIFYNEXT(void);
int32_t FS_FLUSHBUF(void);
int32_t FS_FSCTL(void);
int32_t FS_FSINFO(void);
int32_t FS_MKDIR(void);
int32_t FS_MOUNT(void);
int32_t FS_MOVE(void);
int32_t FS_NEWSIZE(void);
int32_t FS_NMPIPE(void);
int32_t FS_PATHINFO(void);
int32_t FS_RMDIR(void);
int32_t FS_SETSWAP(void);
int32_t FS_SHUTDOWN(void);
int32_t FS_VERIFYUNCNAME(void);
int32_t FS_WRITE(void);
