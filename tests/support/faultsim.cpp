// Fault harness: see faultsim.h.
#include "tests/support/faultsim.h"

#include <gtest/gtest.h>

#include "core/os.h"

// Reruns an operation under an allocation limit that rises by one each run, reading the refusal
// count before the limit is lifted. An operation needing 3 allocations is refused at n = 0, 1 and
// 2, and the result is 3.
int FAULTeachAllocation(const std::function<bool(int failAt)> &op, int maxRuns)
{
    for (int n = 0; n < maxRuns; n++) {
        int32_t start = OSblockCount();
        OSsetAllocFailAfter(n);
        bool ok = op(n);
        bool refused = OSallocsRefused() > 0;
        OSsetAllocFailAfter(-1);
        EXPECT_EQ(start, OSblockCount()) << "blocks leaked when allocation " << n << " was refused";
        if (!refused) {
            EXPECT_TRUE(ok) << "the operation failed with no allocation refused";
            return n;
        }
    }
    ADD_FAILURE() << "the operation still allocated after " << maxRuns << " runs";
    return maxRuns;
}
