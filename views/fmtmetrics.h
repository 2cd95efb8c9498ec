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
};

void FMTfontRequest(const ComputedStyle *style, FontRequest *request);

class FormatMetrics {
public:
    virtual ~FormatMetrics() {}
    // Ascent, descent and width of text[0..length) in the style's font. With
    // a NULL text the width is the font's average character width. A failure
    // leaves all three 0.
    virtual void measure(const ComputedStyle *style, const char *text, int32_t length, int32_t *ascent,
                         int32_t *descent, int32_t *width) = 0;
};
