// Fault harness: runs one operation again and again with the 1st, 2nd, 3rd ...
// allocation refused (and every one after it), until a run needs no refusal.
// After every run it checks that the live-block counter is back where it
// started, with no adjustment: a failed operation must give back all it took.
#pragma once
#include <functional>

// Calls `op(failAt)` with allocation `failAt` (0 for the first) and all later
// ones refused, for failAt = 0, 1, 2 ... until a run has no allocation
// refused. `op` does the whole operation, checks its result (with gtest
// EXPECTs; OSallocsRefused() tells whether this run met a refusal) and frees
// what it kept, returning true when the operation succeeded. The harness
// requires success on the last run and no leaked block on any run. Returns the
// number of runs that met a refusal.
int FAULTeachAllocation(const std::function<bool(int failAt)> &op, int maxRuns = 10000);
