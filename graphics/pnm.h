// Readers of raw portable bitmaps, grey maps and pixmaps (P4, P5, P6). The
// header line and the size line were read by IMGdetectFormat; these read the
// rest into the prepared image. They do not write any format.
#pragma once

#include <cstdio>

#include "graphics/img.h"

// P4 rows into the image, bits turned so that a set bit is white. Rows past the
// end of the file stay zero.
void IMGreadPbm(ImageBuffer *image, FILE *stream);
// P5: the maximum-value line (2203 when it holds no number from 1 to 65535),
// then samples scaled to 0..255 and reduced to colour-map indexes.
void IMGreadPgm(ImageBuffer *image, FILE *stream);
// P6: as P5 with three samples a pixel; a 257th distinct colour reports 4200
// and ends the read.
void IMGreadPpm(ImageBuffer *image, FILE *stream);
