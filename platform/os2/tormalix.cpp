// Stand-in for the network product's named-pipe library: scripted pipes and a
// record of what was asked. No pipe is opened.
#include "platform/os2/tormalix.h"

#include <map>
#include <vector>

namespace {
// Waits are answered from a map of scripted results and logged in call order, both in one global
// state.
struct TormalixCall {
  std::string name;
  uint32_t timeout;
};
struct TormalixState {
  std::map<std::string, uint16_t> pipes;
  std::vector<TormalixCall> calls;
};
TormalixState g_tormalix;
}  // namespace

uint16_t TORMALIXwaitPipe(const char *pipeName, uint32_t timeout) {
  // A null name is logged and looked up as an empty one, since std::string must not be built from
  // null.
  std::string name = pipeName ? pipeName : "";
  g_tormalix.calls.push_back({name, timeout});
  // operator[] would insert 0 for an unknown name, which means the pipe can be opened.
  auto it = g_tormalix.pipes.find(name);
  return it == g_tormalix.pipes.end() ? (uint16_t)TORMALIX_NO_PIPE : it->second;
}

void TORMALIXreset(void) { g_tormalix = TormalixState(); }
// Setting a name again replaces its earlier result.
void TORMALIXsetPipe(const std::string &pipeName, uint16_t result) { g_tormalix.pipes[pipeName] = result; }
int32_t TORMALIXcallCount(void) { return (int32_t)g_tormalix.calls.size(); }

std::string TORMALIXcallName(int32_t index) {
  if (index < 0 || (size_t)index >= g_tormalix.calls.size()) return "";
  return g_tormalix.calls[(size_t)index].name;
}

uint32_t TORMALIXcallTimeout(int32_t index) {
  // 0 can also be a logged time-out; only the call count tells them apart.
  if (index < 0 || (size_t)index >= g_tormalix.calls.size()) return 0;
  return g_tormalix.calls[(size_t)index].timeout;
}
