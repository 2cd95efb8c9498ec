// CGM pictures on paper: the print context's vector objects are CGM views
// drawn on a surface over the print job's device.
#pragma once

#include "views/prnctx.h"

class CgmSurface;

// The vector maker installed in every print context of the interface:
// existing is a loaded CgmView of the caller, or NULL for a new one.
PrintVector *_SXLnewPrintVector(PrintContext *context, void *existing);
// A surface on the job's device for one picture, NULL when the device has
// none (the picture is then only measured); given back with the next call.
CgmSurface *_SXLbeginPrintVector(PrintJob *job);
void _SXLendPrintVector(CgmSurface *surface);
