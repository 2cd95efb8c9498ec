// CGM pictures on paper: the portable build's print devices have no drawing
// context of their own, so the pictures are only measured there.
#include "api/print/sxlprintcgm.h"

CgmSurface *_SXLbeginPrintVector(PrintJob *) { return nullptr; }
void _SXLendPrintVector(CgmSurface *) {}
