// Fuzz target of the CGM kit's decoder: any bytes, opened as a metafile and
// every picture parsed into a driver that reads every value it is given.
#include <cstdint>
#include <cstring>

#include "platform/cgmkit/cgmkit.h"

// Sends one input through the kit's whole life cycle: open, font list, view, driver, parse,
// destroy. The callbacks add what they are handed to this one sum; because it is volatile the
// compiler must keep those reads, so a sanitizer can catch a bad pointer, count or missing
// terminator.
static volatile double _sink;

static void _points(ZvView *, const CgmPoint *p, int32_t n)
{
    for (int32_t k = 0; k < n; k++)
        _sink = _sink + p[k].x + p[k].y;
}
static void _text(ZvView *, const CgmPoint *p, int16_t, const char *s)
{
    _sink = _sink + p->x + (double)strlen(s);
}
static void _restr(ZvView *, const CgmPoint *p, int16_t, const char *s, double, double)
{
    _sink = _sink + p->y + (double)strlen(s);
}
static void _append(ZvView *, int16_t, const char *s)
{
    _sink = _sink + (double)strlen(s);
}
static void _polySet(ZvView *, const CgmPoint *p, const int16_t *f, int32_t n)
{
    for (int32_t k = 0; k < n; k++)
        _sink = _sink + p[k].x + f[k];
}
static void _cells(ZvView *, const CgmPoint *, const CgmPoint *, const CgmPoint *, int32_t nx, int32_t ny,
                   const CgmCellData *cd, int32_t, int32_t)
{
    for (int32_t y = 0; y < ny; y++)
        for (int32_t x = 0; x < nx; x++) {
            // Cells are one byte each and rows start rowBytes apart: with rowBytes 4, cell x 1 of
            // row 2 is byte 9.
            uint8_t ix = cd->cells[y * cd->rowBytes + x];
            if (ix < cd->colourCount)
                _sink = _sink + cd->colours[ix].red;
        }
}
static void _colour(ZvView *, const CgmColour *c)
{
    _sink = _sink + c->red;
}
static void _errors(int32_t, int32_t, int32_t, ZvView *) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Static, so slots not assigned below stay null. The casts drop the parameter types, so each
    // callback's signature must match its slot's call.
    static ZvProc table[ZV_SLOT_COUNT];
    table[ZV_SLOT_POLYLINE] = table[ZV_SLOT_POLYGON] = table[ZV_SLOT_MARKER] = (ZvProc)&_points;
    table[ZV_SLOT_TEXT] = (ZvProc)&_text;
    table[ZV_SLOT_RESTRTEXT] = (ZvProc)&_restr;
    table[ZV_SLOT_APNDTEXT] = (ZvProc)&_append;
    table[ZV_SLOT_POLYGONSET] = (ZvProc)&_polySet;
    table[ZV_SLOT_CELLARRAY] = (ZvProc)&_cells;
    table[143] = table[153] = table[162] = (ZvProc)&_colour;
    CGM_INSTALL_ERR_FUNC(_errors);
    MetaFile *m = META_CREATE_FROM_MEMORY(data, size);
    if (!m)
        return 0;
    char **fonts;
    int32_t count;
    META_GET_FONT_LIST_OF(m, &fonts, &count);
    for (int32_t k = 0; k < count; k++)
        _sink = _sink + (double)strlen(fonts[k]);
    ZvView *v = ZV_CREATE(m);
    // Bytes that are no metafile can still give a MetaFile but no view, so m is destroyed outside
    // this block.
    if (v) {
        int16_t id = ZV_INSTALL_PARSE_DRIVER(v, table);
        ZV_SET_CUR_DISP(v, id);
        ZV_SET_DISP_EXT(v, id, 0, 400, 400, 0);
        // Pictures count from 1; stopping at eight bounds the time one input can take.
        for (int32_t p = 1; p <= v->pictureCount && p <= 8; p++) {
            ZV_SET_PICT_NUM(v, p);
            // The result is ignored so that a failed picture doesn't keep later ones from being
            // parsed.
            ZV_CGM_META_PARSE(v, nullptr);
        }
        ZV_DESTROY(v);
    }
    META_DESTROY(m);
    return 0;
}
