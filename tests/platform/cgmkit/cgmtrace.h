// A recording display driver for the CGM kit tests: every callback appends one
// line of text (slot and arguments) and one record of numbers.
#pragma once
#include <string>
#include <vector>

#include "platform/cgmkit/cgmkit.h"

struct TraceRec {
    int slot;
    std::vector<double> v; // coordinates and values as delivered (device units when asked)
    std::string text;
};

struct Trace {
    std::string lines;
    std::vector<TraceRec> recs;
    bool device = false; // points through ZV_SCALE
};

// The table of all slots the kit calls, recording into the current trace.
const ZvProc *TRACEtable();
void TRACEbegin(Trace *t);
// Opens a metafile, parses every picture on a 1000 x 1000 display and
// returns the trace; `pictures` gets the picture count (-1: not opened).
Trace TRACEfile(const std::string &path, bool device, int *pictures);
Trace TRACEmemory(const std::string &bytes, bool device, int *pictures);
