// Server enumeration library: NETSERVERENUM at information levels 0, 1 and 2
// over the network product's server search (QUENDRA) and named pipes
// (TORMALIX). It does not search the network itself.
#pragma once
#include <cstdint>

// Results besides 0.
enum {
  PAXOEM_ERROR_INVALID_PARAMETER = 87,
  PAXOEM_ERROR_INVALID_LEVEL = 124,
  PAXOEM_ERROR_NET_NOT_STARTED = 2102,
};

// Record sizes of the three levels and the fields of levels 1 and 2 (byte
// offsets into a record). Records follow one another from the buffer's start.
enum {
  PAXOEM_LEVEL0_SIZE = 16,
  PAXOEM_LEVEL1_SIZE = 26,
  PAXOEM_LEVEL2_SIZE = 134,
  PAXOEM_NAME_MAX = 15,        // characters of a server name, without terminator
  PAXOEM_AT_NAME = 0,          // bytes 0-15: the name with its terminator
  PAXOEM_AT_VERSION_MAJOR = 16,
  PAXOEM_AT_VERSION_MINOR = 17,
  PAXOEM_AT_TYPE = 18,         // 32-bit, little-endian
  PAXOEM_AT_COMMENT = 22,      // far pointer: offset word, then segment word
};

// Server types.
enum { PAXOEM_TYPE_WORKSTATION = 1, PAXOEM_TYPE_SQLSERVER = 4 };

// Lists the servers of the network product's network into `buffer` as records
// of `level` (0: name; 1: name, version 1.2, type, comment; 2: level 1 and 108
// bytes left unwritten). `serverName` is not used: the search always covers the
// whole network. `bufferSize` is the buffer's size in bytes; no byte past it is
// written, and a record is written only when it fits whole.
//
// The one far pointer of a record, the comment at byte 22, is always null and
// is written as four zero bytes, so the byte layout is the 16-bit one and needs
// no base address.
//
// Returns 0 with `*entriesRead` records written and `*totalEntries` the number
// of servers the search announced (which may exceed what fit). Errors: 124 for
// a level outside 0-2 (negative levels included); 87 for a null buffer or count
// address or a buffer size below 16; 2102 when the search cannot be used or
// cannot start. The counts are 0 after 2102 and untouched after 124 and 87.
uint16_t NETSERVERENUM(const char *serverName, int16_t level, uint8_t *buffer, uint16_t bufferSize,
                       uint16_t *entriesRead, uint16_t *totalEntries);
