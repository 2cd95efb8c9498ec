// Stand-ins of the view module (see api/sxlview_standin.h).
#include "api/sxlview_standin.h"

#include "api/sxlview.h"

int SXLTEXTsetInputMode(SxlTextServices *s, TextView *, int mode)
{
    s->inputMode = mode;
    return 0;
}

bool SXLTEXTgetSelection(SxlTextServices *, TextView *, Eid *, int32_t *, Eid *, int32_t *) { return false; }

bool SXLTEXTsetSelection(SxlTextServices *, TextView *, Eid, int32_t, Eid, int32_t) { return false; }

int SXLTEXTcopy(SxlTextServices *, TextView *, int) { return -1; }

// The "View Orientation" default (2, the TOC on the left) while there is no settings store.
int32_t _SXLorientationOption(_SXLCONTEXT *) { return 2; }
