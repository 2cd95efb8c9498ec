// Text metrics of a device as the formatter's owners see them: the ascent,
// descent and width of a text in a computed style's font. Owners call one
// from their measure hook; the fonts themselves belong to the implementation.
#pragma once

#include <cstdint>

#include "style/sty.h"

// What a computed style asks of a font: its family, size in points and the
// one-letter weight and slant ('b' bold, 'd' demibold; 'i' italic, 'o' oblique).
struct FontRequest {
    const char *family; // never NULL ("" when the style names none)
    int32_t points;     // from the font-size slot's point value, at least 1
    bool bold;
    bool italic;
    const char *charset; // the style's character set, never NULL ("" for the default)
};

void FMTfontRequest(const ComputedStyle *style, FontRequest *request);

// The GDI character-set code of a style's character set: "symbol" 2, "oem"
// 255, any other (iso8859-1, the default) 0, as the window framework's font
// table reads it.
enum { FMT_CHARSET_ANSI = 0, FMT_CHARSET_SYMBOL = 2, FMT_CHARSET_OEM = 255 };
int FMTcharsetCode(const char *charset);

class FormatMetrics {
public:
    virtual ~FormatMetrics() {}
    // Ascent, descent and width of text[0..length) in the style's font. With
    // a NULL text the width is the font's average character width. A failure
    // leaves all three 0.
    virtual void measure(const ComputedStyle *style, const char *text, int32_t length, int32_t *ascent,
                         int32_t *descent, int32_t *width) = 0;
};
