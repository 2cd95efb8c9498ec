// Text measurement and pen moves.
#include "winframe/ptext.h"

#include <cstring>

#include "winframe/pintl.h"
#include "winframe/pstatus.h"

// Measures text on one screen device context that is lent through PtextSetScreenDC; nothing here
// opens or releases it. Until one is set, PtextWidth returns 1.
static HDC _ptextScreen;

HDC PtextScreenDC(void) { return _ptextScreen; }
void PtextSetScreenDC(HDC dc) { _ptextScreen = dc; }

int PtextWidth(const char *text, HFONT font, int32_t *width)
{
    if (!text || !*text) return P_ERR_ARGUMENT;
    if (!_ptextScreen) return 1;
    // A null font measures with the font already selected; otherwise the previous one is put back
    // afterwards, since other callers share this context.
    HGDIOBJ old = font ? SelectObject(_ptextScreen, font) : nullptr;
    SIZE size = {0, 0};
    GetTextExtentPoint32A(_ptextScreen, text, (int)strlen(text), &size);
    if (old) SelectObject(_ptextScreen, old);
    if (width) *width = size.cx;
    return P_OK;
}

BOOL PtextExtent(HDC dc, const char *text, int length, SIZE *size)
{
    return GetTextExtentPoint32A(dc, text, length, size);
}

BOOL PmoveTo(HDC dc, int32_t x, int32_t y, POINT *previous)
{
    return MoveToEx(dc, x, y, previous);
}

int Pintl::columnWidth(int kind, HFONT font, int32_t *width) const
{
    char sample[PINTL_TEXT_SIZE];
    int st = columnSample(kind, sample, sizeof sample);
    if (st != P_OK) return st;
    return PtextWidth(sample, font, width);
}
