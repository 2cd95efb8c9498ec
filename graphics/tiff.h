// TIFF reader: the first image of a file, uncompressed, Group 4, LZW or
// PackBits, bilevel, grey, palette or RGB; LZW with horizontal differencing
// of 8-bit samples. Files with Group 3 or other codings, tiles, separate
// planes, reversed bit order or other predictors are refused. The tag list
// exists once for the whole program.
#pragma once

#include <cstdio>

#include "graphics/img.h"

// Reads the header and the first directory into the tag list and the image's
// TIFF fields; 0, or 10 when the file is refused.
int IMGtiffHeader(ImageBuffer *image, FILE *stream);
// Reads the strips into the prepared pixel block and fills the colour map.
// When IMGtiffFillsBlock is true, the block may come uncleared: every byte
// that no strip gives is cleared here.
void IMGreadTiff(ImageBuffer *image, FILE *stream);
// True for the codings whose strips IMGreadTiff writes into the block
// (uncompressed, LZW, PackBits) and so clears behind.
bool IMGtiffFillsBlock(const ImageBuffer *image);
