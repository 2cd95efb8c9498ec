// Text measurement and pen moves through the calls every Windows version
// since 3.1 has (GetTextExtentPoint32A, MoveToEx), and the screen device
// context they measure on.
#pragma once

#include <windows.h>

#include <cstdint>

// The width of text in font on the screen device context: 0; 2 for a NULL or
// empty text; 1 without a screen device context.
int PtextWidth(const char *text, HFONT font, int32_t *width);
// The extent of length characters of text on dc; the call's result.
BOOL PtextExtent(HDC dc, const char *text, int length, SIZE *size);
// Moves the pen; the previous point when wanted (may be NULL); the call's result.
BOOL PmoveTo(HDC dc, int32_t x, int32_t y, POINT *previous);
// The screen device context text is measured on (the display context's),
// NULL when none is open. The display context sets and clears it.
HDC PtextScreenDC(void);
void PtextSetScreenDC(HDC dc);
