// The window side of graphic windows in the portable build: no windows.
#include "api/sxlgraphicwin.h"

SxlGraphicWindows *SXLGUIgraphicWindows() { return nullptr; }
