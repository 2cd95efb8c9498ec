// Sun raster reader: the 32-byte big-endian header, the colour planes and raw
// or byte-encoded image data of 1- and 8-bit files. Deeper files are refused.
#pragma once

#include <cstdio>

#include "graphics/img.h"

// Reads the header; false (the file refused) unless 32 bytes can be read, the
// magic matches and the depth is 1 or 8. Sets width, height, depth and
// colorCapacity.
bool IMGsunHeader(ImageBuffer *image, FILE *stream);
// Reads the colour map and the rows. 2201 "Sun Raster" when the header cannot
// be read again, 2207 "data format" for an unknown type (nothing is read) and
// 2207 "Raw Color Table" for a raw map (read goes on without it). Rows of which
// the file holds no bytes stay zero.
void IMGreadSun(ImageBuffer *image, FILE *stream);
