// CALS type 1 raster files: 16 header records of 128 bytes, then Group 4 rows.
#pragma once

#include <cstdio>

#include "graphics/img.h"

// Reads the 16 header records; record 9 "rpelcnt: W,H" gives the size. Without
// it reports 2201 "CALS" and leaves the size 0 (the file is refused). The
// stream is left at byte 2,048.
void IMGcalsHeader(ImageBuffer *image, FILE *stream);
// Decodes the Group 4 rows that follow the header.
void IMGreadCals(ImageBuffer *image, FILE *stream);
