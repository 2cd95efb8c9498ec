// Element decoding of the CGM viewer kit, shared by its modules: the two
// encodings read as one stream of elements with typed parameters, the
// descriptor state that decoding depends on, and the parse of one picture into
// display callbacks. Kit-internal: callers use cgmmeta.h and cgmview.h.
#pragma once

#include "platform/cgmkit/cgmkit.h"

// Decoding state: precisions, colour model, width and size modes and the
// picture descriptor. The metafile keeps the state after its descriptor and
// defaults; every picture starts from a copy.
struct _MetaState {
    int32_t vdcType; // 0 integer, 1 real
    int32_t intPrec, indexPrec, colourPrec, colourIndexPrec, vdcIntPrec;
    int32_t realForm, realExp, realFrac;          // 0 floating, 1 fixed
    int32_t vdcRealForm, vdcRealExp, vdcRealFrac;
    int32_t colourMode; // 0 indexed, 1 direct
    int32_t maxColourIndex;
    int32_t cvMin[3], cvMax[3];
    bool cvSet;
    int32_t lineMode, markerMode, edgeMode; // 0 absolute, 1 scaled, 2 fractional, 3 mm
    int32_t scaleMode;
    double metricScale;
    double vdc[4];
    bool vdcSet;
    CgmRGB background;
    CgmRGB table[256]; // colour table; indexes above 255 are taken modulo 256
};

struct _MetaPicture {
    size_t offset, end; // BEGIN PICTURE to after END PICTURE
    _MetaState desc;    // the state at BEGIN PICTURE BODY
};

void _CGMdefaultState(_MetaState *st);
// Reads the descriptor and indexes the pictures of meta->data; false when the
// data is no metafile the kit reads.
bool _CGMindex(MetaFile *meta);
// Parses picture `index` (0-based) into the callbacks of `table` with view as
// their first argument. 1 when it ran to its end, 0 on damaged data.
int _CGMparse(MetaFile *meta, int32_t index, ZvView *view, const ZvProc *table);
// Hands an error to the installed procedure (or the error system).
void _CGMerror(int32_t code, int32_t a, int32_t b, ZvView *view);
