// Stand-ins for what views need of branches not yet landed: the text view's
// input and selection services, the "opt_orientation" preference of the
// settings store, and the MDI frame book windows go into while the main
// frame has none. Each answers as the system would without the feature.
#pragma once

#include <cstdint>

#include "api/sxlctx.h"

class TextView;
class MdiFrame;

// What a view keeps of its text view's services.
struct SxlTextServices {
    int copyFormat; // option 4 of the context (low 16 bits)
    int inputMode;  // 0 or 1
};
// Input mode 0 or 1: stored; 0.
int SXLTEXTsetInputMode(SxlTextServices *s, TextView *view, int mode);
// No selection: false.
bool SXLTEXTgetSelection(SxlTextServices *s, TextView *view, Eid *start, int32_t *startOffset, Eid *end,
                         int32_t *endOffset);
// A selection cannot be set: false.
bool SXLTEXTsetSelection(SxlTextServices *s, TextView *view, Eid start, int32_t startOffset, Eid end,
                         int32_t endOffset);
// Nothing is copied: -1.
int SXLTEXTcopy(SxlTextServices *s, TextView *view, int kind);

