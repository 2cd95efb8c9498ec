// Where the main frame goes when the INI file gave no position: 5 pixels
// from the screen's corner on each axis where the window fits with them,
// else 0. Portable.
#pragma once

#include <cstdint>

enum { FRAMEPOS_MARGIN = 5, FRAMEPOS_UNSET = 0x8000 };

// Fills an unset x or y (0x8000 or any negative value) for a window of the
// size on a screen of the size; set values stay.
void FRAMEPOSplace(int32_t screenWidth, int32_t screenHeight, int32_t width, int32_t height, int32_t *x,
                   int32_t *y);
