// GIF87a reader: screen and image descriptors, colour tables and the LZW image
// data of the first image. Later GIF versions and animation are not read.
#pragma once

#include <cstdio>

#include "graphics/img.h"

// Reads the signature, the screen descriptor and the first image descriptor;
// sets width, height, depth (the local table's bits when there is one, else the
// global table's) and colorCapacity. On failure leaves them unset (height 0),
// so that IMGread refuses the file.
void IMGgifHeader(ImageBuffer *image, FILE *stream);
// Decodes the first image into the prepared pixel block (one byte a pixel,
// interlaced files in their four passes) and fills the colour map. Damaged data
// (an unreadable or empty sub-block, an end code or a code outside the table
// before the image is complete, a minimum code size other than 2 to 8) report
// 2201 "Gif"; the rows stored so far stay.
void IMGreadGif(ImageBuffer *image, FILE *stream);
