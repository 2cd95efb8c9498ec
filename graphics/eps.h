// Reader of the preview bitmap that an Encapsulated PostScript file carries in
// its comments (the BeginPreview section). The PostScript itself is not read.
#pragma once

#include <cstdio>

#include "graphics/img.h"

// Finds the BeginPreview line (before an empty line or the end of the file)
// and takes width, height and depth from it; without one, or with a size or a
// depth that is not 1, 2, 4 or 8 (a depth above 8 counts as 8), the image keeps
// height 0 and IMGread refuses it. The stream is left after that line.
void IMGepsHeader(ImageBuffer *image, FILE *stream);
// Reads the hexadecimal rows up to EndPreview. A set bit of a 1-bit preview is
// black; deeper previews are grey from white (0) to black (the maximum value),
// and 2-bit rows are widened to 4 bits for the display.
void IMGreadEpsPreview(ImageBuffer *image, FILE *stream);
