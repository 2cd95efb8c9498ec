// Stand-in for the network product's server search library: scripted servers
// and failures. No network is searched.
#include "platform/os2/quendra.h"

#include <algorithm>
#include <cstring>

namespace {
// Plays back a scripted server search from one global state. The control functions set the server
// list, the announced count and the failures; a first-server call then writes the count and the
// first name into the caller's record, and next-server calls walk on through the list by the
// shared index. A search has to begin with a first-server call, as that call puts the index back.
struct QuendraState {
  bool ready = true;
  std::vector<std::string> servers;
  uint16_t failFirst = 0;
  int32_t failAt = -1;
  int32_t announced = -1;
  size_t next = 0;  // index of the server the next call delivers
  int32_t readyCalls = 0, firstCalls = 0, nextCalls = 0;
};
QuendraState g_quendra;
}  // namespace

static void _QUENDRAputName(QuendraSearch *search, const std::string &name) {
  // Clears the name field alone, so the count in bytes 18-19 survives the next-server calls.
  memset(search->bytes, 0, QUENDRA_NAME_FIELD);
  memcpy(search->bytes, name.data(), std::min(name.size(), (size_t)QUENDRA_NAME_FIELD));
}

uint16_t QUENDRAready(void) {
  g_quendra.readyCalls++;
  return g_quendra.ready ? 1 : 0;
}

uint16_t QUENDRAfirstServer(QuendraSearch *search) {
  g_quendra.firstCalls++;
  if (g_quendra.failFirst != 0) return g_quendra.failFirst;
  int32_t count = g_quendra.announced >= 0 ? g_quendra.announced : (int32_t)g_quendra.servers.size();
  // Low byte first: a count of 300 is stored as 0x2C, 0x01.
  search->bytes[QUENDRA_COUNT_AT] = (uint8_t)(count & 0xFF);
  search->bytes[QUENDRA_COUNT_AT + 1] = (uint8_t)((count >> 8) & 0xFF);
  g_quendra.next = 0;
  if (g_quendra.servers.empty()) return 0;
  _QUENDRAputName(search, g_quendra.servers[0]);
  g_quendra.next = 1;
  return 0;
}

uint16_t QUENDRAnextServer(QuendraSearch *search) {
  g_quendra.nextCalls++;
  if (g_quendra.next >= g_quendra.servers.size()) return 1;
  // The index does not move on a failure, so a repeated call fails at the same server until the
  // control is changed.
  if (g_quendra.failAt >= 0 && (size_t)g_quendra.failAt == g_quendra.next) return 59;
  _QUENDRAputName(search, g_quendra.servers[g_quendra.next++]);
  return 0;
}

void QUENDRAreset(void) { g_quendra = QuendraState(); }
void QUENDRAsetServers(const std::vector<std::string> &names) { g_quendra.servers = names; }
void QUENDRAsetReady(bool ready) { g_quendra.ready = ready; }
void QUENDRAfailFirst(uint16_t code) { g_quendra.failFirst = code; }
void QUENDRAfailAt(int32_t index) { g_quendra.failAt = index; }
void QUENDRAannounce(int32_t count) { g_quendra.announced = count; }
int32_t QUENDRAreadyCalls(void) { return g_quendra.readyCalls; }
int32_t QUENDRAfirstCalls(void) { return g_quendra.firstCalls; }
int32_t QUENDRAnextCalls(void) { return g_quendra.nextCalls; }
