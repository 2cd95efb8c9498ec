// Geometry reports of a view.
#include "api/sxlgeom.h"

#include "core/os.h"

// Counts the elements from top to bottom inclusive, so top 5 and bottom 7 give three records,
// numbered 5, 6 and 7. Both outputs are cleared before the first return, so a failure leaves them
// empty.
int _SXLreportElements(SxlGeometrySource *source, SxlElemGeom **records, int32_t *count)
{
    if (records) *records = nullptr;
    if (count) *count = 0;
    if (!source) return -1;
    Eid top = source->topElement(), bottom = source->bottomElement();
    if (!top || bottom < top) return 0;
    int64_t n = (int64_t)bottom - (int64_t)top + 1;
    SxlElemGeom *all = (SxlElemGeom *)OScalloc((size_t)n * sizeof(SxlElemGeom));
    if (!all) return -1;
    for (int64_t i = 0; i < n; i++) {
        SxlElemGeom &g = all[i];
        g.element = (int32_t)(top + i);
        // elementRect may have written part of the box before giving false.
        if (!source->elementRect(top + (Eid)i, &g.left, &g.top, &g.width, &g.height))
            g.left = g.top = g.width = g.height = 0;
    }
    // Without a records pointer nobody could free the array; the count is still given.
    if (records)
        *records = all;
    else
        OSfree(all);
    if (count) *count = (int32_t)n;
    return 0;
}

void _SXLfreeElemGeoms(SxlElemGeom *records)
{
    if (records) OSfree(records);
}
