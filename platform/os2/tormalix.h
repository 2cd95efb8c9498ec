// Stand-in for the network product's named-pipe library (its ordinal 8, wait
// for a named pipe): pipe names map to scripted results and every call is
// recorded. No pipe is opened.
#pragma once
#include <cstdint>
#include <string>

// Result of a wait on a pipe that is open but stayed busy for the time-out.
enum { TORMALIX_PIPE_BUSY = 121, TORMALIX_NO_PIPE = 2 };

// Ordinal 8: waits up to `timeout` for the named pipe. 0 when it can be opened,
// TORMALIX_PIPE_BUSY when it exists but stayed busy, other values when there is
// no such pipe. Here: the result set for the name (compared exactly), else
// TORMALIX_NO_PIPE.
uint16_t TORMALIXwaitPipe(const char *pipeName, uint32_t timeout);

// ---- Test controls (one global state, not for several threads).

// Forgets all pipes and recorded calls.
void TORMALIXreset(void);

// The result that waits on `pipeName` give.
void TORMALIXsetPipe(const std::string &pipeName, uint16_t result);

// Number of waits since the last reset; the name and time-out of wait `index`
// (0-based; an index out of range gives "" and 0).
int32_t TORMALIXcallCount(void);
std::string TORMALIXcallName(int32_t index);
uint32_t TORMALIXcallTimeout(int32_t index);
