// The font request of a computed style, shared by every metrics implementation.
#include "views/fmtmetrics.h"

#include "core/char.h"
#include "core/str.h"

// Turns a computed style into the plain font request a device works from, replacing missing
// strings with "" and sizes below 1 with 1, and maps character-set names to GDI codes.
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
    const char *charset = STYstring(style, STY_CHARSET);
    request->charset = charset ? charset : "";
}

int FMTcharsetCode(const char *charset)
{
    // NULL counts as the default set, like "" and unknown names.
    if (!charset) return FMT_CHARSET_ANSI;
    if (STRmapCompare(CHARlower, charset, "symbol") == 0) return FMT_CHARSET_SYMBOL;
    if (STRmapCompare(CHARlower, charset, "oem") == 0) return FMT_CHARSET_OEM;
    return FMT_CHARSET_ANSI;
}
