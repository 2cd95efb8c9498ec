// The font request of a computed style, shared by every metrics implementation.
#include "views/fmtmetrics.h"

void FMTfontRequest(const ComputedStyle *style, FontRequest *request)
{
    const char *family = STYstring(style, STY_FONT_FAMILY);
    request->family = family ? family : "";
    int32_t points = STYpoints(style, STY_FONT_SIZE);
    request->points = points > 0 ? points : 1;
    char weight = STYkeyword(style, STY_FONT_WEIGHT);
    char slant = STYkeyword(style, STY_FONT_SLANT);
    request->bold = weight == 'b' || weight == 'd';
    request->italic = slant == 'i' || slant == 'o';
}
