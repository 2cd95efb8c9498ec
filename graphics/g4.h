// CCITT Group 4 (T.6) decoder of bilevel rows, and the headered G4 file ("G4",
// a size line, then the coded rows). Group 3 coding is not decoded.
#pragma once

#include <cstdio>

#include "graphics/img.h"

// Decodes Group 4 data from the stream's position into at most `lines` rows of
// `width` pixels, from image row firstRow of the target on; white is stored as
// 1, black as 0. Returns the rows stored. A code that is not a mode code, an
// extension code, the end of the data before the rows are complete, a changing
// element left of the line start or a run past the line's end report 4207
// ("unknown", "uncompressed", "eof", "range") with the row number and stop; the
// end-of-block code stops without a report.
int32_t G4decode(ImageBuffer *image, FILE *stream, const ImgRowTarget *target, int32_t firstRow,
                 int32_t width, int32_t lines);
// A headered G4 file: IMGdetectFormat has read the two header lines.
void IMGreadG4File(ImageBuffer *image, FILE *stream);
