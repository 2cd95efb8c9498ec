// Server enumeration library: NETSERVERENUM over the server search and named
// pipes of the network product. Stateless between calls.
#include "os2boot/paxoem/paxoem.h"

#include <cstdio>
#include <cstring>

#include "platform/os2/quendra.h"
#include "platform/os2/tormalix.h"

static const uint16_t RECORD_SIZE[3] = {PAXOEM_LEVEL0_SIZE, PAXOEM_LEVEL1_SIZE, PAXOEM_LEVEL2_SIZE};

// Writes the record of the server now in the search record at `rec`, which
// holds a whole record of `level`.
static void _PAXOEMwriteRecord(uint8_t *rec, int16_t level, const QuendraSearch &search) {
  // The name comes from the network: take at most 15 characters, wherever its
  // terminator is, so neither the record nor the pipe name can overflow.
  char name[PAXOEM_NAME_MAX + 1];
  size_t len = 0;
  while (len < PAXOEM_NAME_MAX && search.bytes[len] != 0) {
    name[len] = (char)search.bytes[len];
    len++;
  }
  name[len] = 0;
  memcpy(rec + PAXOEM_AT_NAME, name, len + 1);
  if (level == 0) return;

  rec[PAXOEM_AT_VERSION_MAJOR] = 1;
  rec[PAXOEM_AT_VERSION_MINOR] = 2;
  memset(rec + PAXOEM_AT_COMMENT, 0, 4);

  char pipe[48];
  snprintf(pipe, sizeof pipe, "\\\\%s\\PIPE\\SQL\\CONSOLE", name);
  uint16_t waited = TORMALIXwaitPipe(pipe, 1);
  // A busy console pipe still shows that an SQL server listens there.
  uint32_t type = (waited == 0 || waited == TORMALIX_PIPE_BUSY) ? PAXOEM_TYPE_SQLSERVER : PAXOEM_TYPE_WORKSTATION;
  for (int i = 0; i < 4; i++) rec[PAXOEM_AT_TYPE + i] = (uint8_t)(type >> (8 * i));
}

uint16_t NETSERVERENUM(const char *serverName, int16_t level, uint8_t *buffer, uint16_t bufferSize,
                       uint16_t *entriesRead, uint16_t *totalEntries) {
  (void)serverName;
  if (level < 0 || level > 2) return PAXOEM_ERROR_INVALID_LEVEL;
  if (!buffer || !entriesRead || !totalEntries || bufferSize < PAXOEM_LEVEL0_SIZE)
    return PAXOEM_ERROR_INVALID_PARAMETER;
  *entriesRead = 0;
  *totalEntries = 0;
  if (QUENDRAready() == 0) return PAXOEM_ERROR_NET_NOT_STARTED;

  uint16_t recordSize = RECORD_SIZE[level];
  uint16_t capacity = (uint16_t)(bufferSize / recordSize);
  QuendraSearch search;
  memset(&search, 0, sizeof search);
  if (QUENDRAfirstServer(&search) != 0) return PAXOEM_ERROR_NET_NOT_STARTED;
  uint16_t total = (uint16_t)(search.bytes[QUENDRA_COUNT_AT] | (search.bytes[QUENDRA_COUNT_AT + 1] << 8));
  *totalEntries = total;
  // A level-1 or level-2 buffer may be too small even for the first record:
  // the total then tells the caller how much to ask for.
  if (total == 0 || capacity == 0) return 0;

  uint16_t count = 1;
  _PAXOEMwriteRecord(buffer, level, search);
  while (count < capacity && count < total) {
    if (QUENDRAnextServer(&search) != 0) break;
    _PAXOEMwriteRecord(buffer + (size_t)count * recordSize, level, search);
    count++;
  }
  *entriesRead = count;
  return 0;
}
