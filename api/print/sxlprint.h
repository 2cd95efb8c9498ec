// Printing through the SXL interface: a print context ties a book and its
// print stylesheet to a print-time layout on the default printer; elements,
// the sections selected in a TOC and single graphic files print through it.
// It compiles as C (C11) and as C++, and declares only what a caller uses.
#pragma once

#include <stdint.h>

#include "api/sxl.h"

typedef struct _SXLPRINTCONTEXT _SXLPRINTCONTEXT;

// Bits of a print control word.
enum { SXL_CONTROL_RASTER = 0x01, SXL_CONTROL_ANNOTS = 0x02 };

SXL_BEGIN_DECLS
_SXLPRINTCONTEXT *SXLNEWPRINTCONTEXT(_SXLBOOK *book, const char *styleName, int16_t unused1, int16_t unused2);
void SXLDESTROYPRINTCONTEXT(_SXLPRINTCONTEXT *print);
int SXLPRINTCONTROL(_SXLPRINTCONTEXT *print, int32_t control);
int SXLPRINTELEMENT(_SXLPRINTCONTEXT *print, Eid element, int16_t unused);
int SXLPRINTGRAPHIC(_SXLPRINTCONTEXT *print, const char *fileName);
int SXLPRINTGRAPHICIMAGE(_SXLPRINTCONTEXT *print, const char *fileName, int16_t vector);
int SXLPRINTSECTIONS(_SXLBOOK *book, const char *styleName, int16_t unused1, int16_t unused2);
int SXLPRINTTOCVIEWSECTIONS(_SXLTOCVIEW *tocView, const char *styleName, int16_t unused1, int16_t unused2);
int SXLPRINTVIEWSECTIONS(_SXLVIEW *view);
SXL_END_DECLS
