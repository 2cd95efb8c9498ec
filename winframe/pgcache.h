// The drawing layer's caches in the API context: numbered texts, named data
// and bitmap pictures (made on first use in the context's caches slot), and
// the picture of a BMP file, read by the graphics readers.
#pragma once

#include <cstdint>
#include <cstdio>

#include "winframe/pcache.h"

class Pg;

// The context's caches, made on the first call; NULL when memory is short.
Pcaches *PGCACHEof(Pg *g);
// See PCACHElookupText, PCACHEputNamedData, PCACHEgetNamedData,
// PCACHEremoveNamedData and PCACHEgetBitmap: the same on the context's
// caches; pictures without a path are read from the context's data
// directory (the program's when the context has none).
const char *PGCACHElookupText(Pg *g, int number, bool cache);
bool PGCACHEputNamedData(Pg *g, const char *name, const void *data, uint32_t length);
bool PGCACHEgetNamedData(Pg *g, const char *name, void **data, uint32_t *length);
void PGCACHEremoveNamedData(Pg *g, const char *name);
bool PGCACHEgetBitmap(Pg *g, const char *name, const char *path, Ppicture **picture);

// The picture of an open BMP file: kind 6, its size, a device bitmap for the
// display and its colour count (biClrUsed up to 256, else 2^bits up to 8
// bits, else 0). NULL for a file the BMP reader refuses or another format
// (reported by the reader), or when no bitmap can be made.
Ppicture *PGCACHEreadBitmapFile(FILE *stream);
// Deletes the picture's bitmap and frees it; NULL is ignored.
void PGCACHEfreePicture(Ppicture *picture);
