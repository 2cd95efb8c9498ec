// The window side of TOC views in the portable build: no windows.
#include "api/sxltocview.h"

SxlTocViewWindow *SXLGUInewTocViewWindow(_SXLCONTEXT *, HWND) { return nullptr; }
