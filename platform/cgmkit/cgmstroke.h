// Stroke font of the CGM viewer kit, for text in stroke precision: glyph
// strokes, font metrics, the text extent rectangle and alignment offsets. The
// glyphs are the Hershey simplex roman set; drawing them is the caller's work.
#pragma once

#include "platform/cgmkit/cgmkit.h"

enum { CGM_PEN_LIFT = -64, CGM_STROKE_MAX = 512 };

// The kit's stroke buffer, filled by READSTROKE: pairs of signed 16-bit values
// (x, y); x = CGM_PEN_LIFT ends a stroke, and every stroke is ended so.
int16_t *CHAR_STROKE(void);
// Fills the stroke buffer with the glyph of `code` (x from the glyph's centre,
// y from a line that the caller's w / 2 brings to the baseline, growing
// downward) and its left and right extents; the number of pairs, 0 for a glyph
// without strokes (space), -999 for a code the font has no glyph for (left and
// right are then 0). Font numbers other than 1 use font 1.
int32_t READSTROKE(int32_t code, int16_t *left, int16_t *right, int32_t font);
// The eight metrics of the font in glyph units: top, baseline (0), half line,
// cap line, bottom (negative), widest glyph, pitch, glyph count. The cap line
// minus the baseline is the font's height for CHARACTER HEIGHT.
void GETFONTATTRIBUTES2(int16_t *top, int16_t *base, int16_t *half, int16_t *cap, int16_t *bottom,
                        int16_t *widest, int16_t *pitch, int16_t *glyphs, int32_t font);
// The text extent rectangle of `count` characters (x1, y1, x2, y2 in the
// text's own axes, device units, origin at the baseline start of the first
// character drawn, y up): characters advance by height x expansion x
// (0.85 + spacing) along the path. The last two arguments are not used.
void GET_TEXT_RECT(double *rect, int32_t count, int16_t path, double height, double expansion, double spacing,
                   int32_t, int32_t);
// The point of that rectangle named by the alignment (horizontal 0 normal,
// 1 left, 2 centre, 3 right, 4 continuous; vertical 0 normal, 1 top, 2 cap,
// 3 half, 4 base, 5 bottom, 6 continuous), normal taken per path as ISO 8632
// says. Paths 0 and 1 give it in the text's axes; paths 2 and 3 across (x)
// and along (y) the column.
void GET_ALIGN_POINT(const double *rect, double *offset, int16_t hAlign, int16_t vAlign, int16_t path);
