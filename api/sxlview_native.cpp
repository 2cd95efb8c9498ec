// The window side of views in the portable build: no windows.
#include "api/sxlview.h"

double _SXLpixelsPerPoint(_SXLCONTEXT *) { return 1.0; }

SxlBookWindow *SXLGUInewBookWindow(_SXLCONTEXT *, const char *, const char *, SxlViewEventFn, int) { return nullptr; }

SxlTocPane *SXLGUInewTocPane(_SXLCONTEXT *, const char *, SxlBookWindow *) { return nullptr; }

SxlTextPane *SXLGUInewTextPane(_SXLCONTEXT *, const char *, SxlBookWindow *, HWND, uint32_t) { return nullptr; }
