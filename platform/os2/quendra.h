// Stand-in for the network product's server search library (its ordinals 2, 4
// and 5): a scripted list of servers with injectable failures, for tests of
// the programs built on it. It does not search any network.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Search record filled by the search calls: 24 bytes as the library lays them
// out. Bytes 0-17 hold the server name, zero-terminated when it is shorter than
// 18 bytes; bytes 18-19 the number of servers found (little-endian, set by the
// first-server call); the rest belongs to the search.
enum { QUENDRA_RECORD_SIZE = 24, QUENDRA_NAME_FIELD = 18, QUENDRA_COUNT_AT = 18 };
struct QuendraSearch {
  uint8_t bytes[QUENDRA_RECORD_SIZE];
};

// Ordinal 2: non-zero when the server search can be used.
uint16_t QUENDRAready(void);

// Ordinal 4: starts a search. 0 with the first server's name and the server
// count in the record; non-zero (the record's name untouched) on failure.
uint16_t QUENDRAfirstServer(QuendraSearch *search);

// Ordinal 5: 0 with the next server's name in the record; non-zero when there
// is none or a failure was injected.
uint16_t QUENDRAnextServer(QuendraSearch *search);

// ---- Test controls. The layer keeps one global state, like the library it
// replaces; it is not safe for use from several threads.

// Back to the start state: ready, no servers, no failures, counters at 0.
void QUENDRAreset(void);

// The servers the search finds, in order. A name of 18 bytes or more fills
// the name field without a terminator, as a damaged record would.
void QUENDRAsetServers(const std::vector<std::string> &names);

// Whether the ready test answers non-zero.
void QUENDRAsetReady(bool ready);

// Makes the first-server call fail with the given non-zero code (0 clears it).
void QUENDRAfailFirst(uint16_t code);

// Makes the next-server call that would deliver server number `index`
// (0-based; 1 is the first next call) fail instead; -1 clears it.
void QUENDRAfailAt(int32_t index);

// The count the first-server call announces; -1 (the default) announces the
// number of servers set.
void QUENDRAannounce(int32_t count);

// How often each call was made since the last reset.
int32_t QUENDRAreadyCalls(void);
int32_t QUENDRAfirstCalls(void);
int32_t QUENDRAnextCalls(void);
