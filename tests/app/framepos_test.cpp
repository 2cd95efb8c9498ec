// The main frame's default position on the screen.
#include "app/mainframe/framepos.h"

#include <gtest/gtest.h>

namespace {

TEST(FramePos, UnsetPositionsGoFiveFromTheCornerWhereTheyFit)
{
    struct {
        int32_t sw, sh, w, h, x, y;
        int32_t ex, ey;
    } cases[] = {
        {1024, 768, 1014, 758, FRAMEPOS_UNSET, FRAMEPOS_UNSET, 5, 5},
        {1024, 768, 1020, 758, FRAMEPOS_UNSET, FRAMEPOS_UNSET, 0, 5},   // 1020 + 5 does not fit
        {1024, 768, 1019, 763, FRAMEPOS_UNSET, FRAMEPOS_UNSET, 5, 5},   // exactly fits
        {1024, 768, 500, 764, 30, FRAMEPOS_UNSET, 5, 0},                // one unset: both placed
        {1024, 768, 500, 300, 30, 40, 30, 40},                          // a saved position stays
        {640, 480, 2000, 2000, -1, -1, 0, 0},
    };
    for (auto &c : cases) {
        int32_t x = c.x, y = c.y;
        FRAMEPOSplace(c.sw, c.sh, c.w, c.h, &x, &y);
        EXPECT_EQ(c.ex, x) << c.w << "x" << c.h;
        EXPECT_EQ(c.ey, y) << c.w << "x" << c.h;
    }
}

} // namespace
