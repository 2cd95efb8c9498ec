// The portable build has no main frame: no active MDI child.
#include "api/sxlactive.h"

HWND SXLGUIactiveMdiChild(_SXLCONTEXT *) { return nullptr; }
