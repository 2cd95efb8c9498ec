// Geometry reports of a view: one record per element shown, from the top
// element to the bottom element.
#pragma once

#include <cstdint>

#include "api/sxl.h"

// One element's box in the text view's display coordinates (zeros for an
// element without boxes).
struct SxlElemGeom {
    int32_t element;
    int32_t left, top, width, height;
};

// What the report reads of a text view.
class SxlGeometrySource {
public:
    virtual ~SxlGeometrySource() {}
    virtual Eid topElement() = 0;
    virtual Eid bottomElement() = 0;
    // False when the element has no boxes.
    virtual bool elementRect(Eid element, int32_t *left, int32_t *top, int32_t *width, int32_t *height) = 0;
    // The element laid out alone in the width (0 or less: the document
    // width), -1 when it cannot be; whether any of it is in the window.
    virtual int32_t elementHeight(Eid element, int32_t width)
    {
        (void)element, (void)width;
        return -1;
    }
    virtual bool isElementVisible(Eid element)
    {
        (void)element;
        return false;
    }
};

// The records of the elements from the top to the bottom element, in an
// array freed with _SXLfreeElemGeoms. A bottom before the top (an empty
// view) gives no records: both outputs empty, 0. -1 without a source or
// memory. Outputs may be NULL.
int _SXLreportElements(SxlGeometrySource *source, SxlElemGeom **records, int32_t *count);
void _SXLfreeElemGeoms(SxlElemGeom *records);
