// The main frame's default position.
#include "app/mainframe/framepos.h"

void FRAMEPOSplace(int32_t screenWidth, int32_t screenHeight, int32_t width, int32_t height, int32_t *x,
                   int32_t *y)
{
    // Both unset or both kept: a position is a pair.
    if (*x >= 0 && *x != FRAMEPOS_UNSET && *y >= 0 && *y != FRAMEPOS_UNSET) return;
    *x = width + FRAMEPOS_MARGIN > screenWidth ? 0 : FRAMEPOS_MARGIN;
    *y = height + FRAMEPOS_MARGIN > screenHeight ? 0 : FRAMEPOS_MARGIN;
}
