// The remote-boot loader as a stand-in: its 69-byte service record and its
// real-mode services (open, read, close, user name, boot information) working
// on a transfer block, over an in-memory set of files, with a call log and
// injected failures. Not the network protocol behind the real loader.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/os2/segmem.h"

// Layout of the service record.
enum {
    RIPL_REC_OPEN = 0,       // far entries, 4 bytes each
    RIPL_REC_READ = 4,
    RIPL_REC_CLOSE = 8,
    RIPL_REC_USERNAME = 12,
    RIPL_REC_BOOTINFO = 16,
    RIPL_REC_DRIVE = 20,     // the drive byte
    RIPL_REC_HANDON = 21,    // 48 bytes handed on unchanged
    RIPL_REC_SIZE = 69,
};

// Layout of the transfer block as the services read and write it.
enum {
    RIPL_XB_ENTRY = 0,       // far entry of the service called; read with delivery word 0xFFFF: far buffer
    RIPL_XB_STATUS = 4,      // 16-bit status out, 0 success
    RIPL_XB_HANDLE = 6,      // three 16-bit words
    RIPL_XB_SIZEPOS = 12,    // open: 32-bit size out; read: 32-bit position in
    RIPL_XB_COUNT = 16,      // open: name length; read: count asked
    RIPL_XB_NAME = 18,       // open: zero-terminated name
    RIPL_XB_DELIVERED = 18,  // read: 16-bit count delivered out
    RIPL_XB_DELIVERY = 20,   // read: 0 data into the block, 0xFFFF into the far buffer at offset 0
    RIPL_XB_DATA = 23,       // read: the data delivered into the block
    RIPL_XB_USERNAME = 4,    // user-name service: the zero-terminated name
    RIPL_BOOTINFO_SIZE = 36, // boot-information service: result over bytes 0-35
    RIPL_NODE_OFFSET = 22,   // the 6-byte node address inside the boot information
    RIPL_USERNAME_SIZE = 48,
};

// Services, as the call log names them.
enum { RIPL_OPEN = 0, RIPL_READ = 1, RIPL_CLOSE = 2, RIPL_USERNAME = 3, RIPL_BOOTINFO = 4 };

// Failures a test can inject, matched against the file's name.
enum {
    RIPL_FAIL_OPEN = 1,        // open gives status value (2 when value is 0)
    RIPL_FAIL_SHORT_READ = 2,  // a read delivers at most value bytes
    RIPL_FAIL_STATUS = 3,      // a read gives status value (1 when 0), data delivered as usual
    RIPL_FAIL_CLOSE = 4,       // close gives status value (5 when 0); the file is closed all the same
    RIPL_FAIL_OVERREPORT = 5,  // a read reports value bytes more than it delivered
};

// One service call as the loader saw it.
struct RiplCall {
    int32_t service = 0;
    std::string name;          // open: the name sent; read, close: the file of the handle
    uint16_t handle[3] = {0, 0, 0};
    uint32_t position = 0;     // read
    uint32_t asked = 0;        // read: count asked
    uint32_t delivered = 0;    // read: bytes delivered
    uint16_t status = 0;
    uint16_t delivery = 0;     // read: the delivery word
};

// A fresh loader with no files, no faults and an empty log; builds its service
// record in a new segment (call after SEGMEMreset). Drive byte 3 (drive C:
// counted from A: = 1), boot information and hand-on bytes zero.
void RIPLreset(void);
// As RIPLreset, but the files stay: they are the boot server's, which a
// workstation's power-on does not touch (the services only read them).
void RIPLrestart(void);

// Far address of the service record.
SegFar RIPLserviceRecord(void);

// Files the loader serves; names are matched without regard to case.
void RIPLputFile(const std::string &name, const std::string &bytes);
void RIPLremoveFile(const std::string &name);

// Boot information handed back by the boot-information service (36 bytes),
// or only its node address (6 bytes at 22).
void RIPLsetBootInfo(const uint8_t info[RIPL_BOOTINFO_SIZE]);
void RIPLsetNodeAddress(const uint8_t node[6]);

// The drive byte and the 48 hand-on bytes of the service record.
void RIPLsetDrive(uint8_t drive);
void RIPLsetHandOn(const uint8_t data[48]);

// Injects a failure for calls on the named file: the first skip matching
// calls pass, every later one fails.
void RIPLaddFault(const std::string &name, int32_t kind, uint32_t value, int32_t skip);
void RIPLclearFaults(void);

// The calls made so far, and a clean log.
std::vector<RiplCall> RIPLlog(void);
void RIPLclearLog(void);

// Number of log entries of one service (for one file name when name is not empty).
int32_t RIPLcount(int32_t service, const std::string &name);

// Files open at the loader now.
int32_t RIPLopenFiles(void);

// The name given to the user-name service last ("" when never called).
std::string RIPLuserName(void);
