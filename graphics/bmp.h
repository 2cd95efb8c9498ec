// Windows bitmap reader: files with the 14-byte file header and the 40-byte
// information header holding uncompressed rows. Other headers and compressed
// files are refused; the rows are kept in the file's own bottom-up layout.
#pragma once

#include <cstdio>

#include "graphics/img.h"

// Reads the file header ("BM") and the information header; sets width, height,
// depth (the bit count) and colorCapacity. A header of another size, a
// compressed file or a bit count other than 1, 4, 8, 24 or 32 reports 2201
// "BMP" and leaves the height 0, so that IMGread refuses the file.
void IMGbmpHeader(ImageBuffer *image, FILE *stream);
// Reads the colour table and the rows into a pixel block of its own and keeps
// the headers as the image's display bitmap (top-down files are turned
// bottom-up). False, with 2201 "BMP", when the headers, the colour table or the
// rows do not fit the file or memory runs out; nothing is then kept.
bool IMGreadBmp(ImageBuffer *image, FILE *stream);
