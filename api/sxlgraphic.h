// Graphic windows opened from elements ("qor-raster", "qor-vector"): which
// kind a registration names and where an element's graphic file lies.
#pragma once

#include <cstdint>

#include "api/sxl.h"

struct EtBook;

enum { SXL_GRAPHIC_RASTER = 0, SXL_GRAPHIC_VECTOR = 1 };
enum { SXL_GRAPHIC_PATH_SIZE = 256 };

// The kind the registration data names; -1 for any other (a video, which
// has nothing to show it with, included).
int _SXLgraphicKind(const char *registration);
// The graphic file of an element's "filename": dollar-sign variables
// expanded; an absolute name as it stands, otherwise inside the FIGURES
// folder of the element's own book (a sub-book of a virtual document has its
// own). False when the path does not fit.
bool _SXLgraphicPath(EtBook *book, Eid element, const char *filename, char *out, int size);
