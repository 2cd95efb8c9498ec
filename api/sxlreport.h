// What a view shows, for applications: its top and bottom elements with
// their attributes, an element's height and visibility, and the boxes of
// the elements in the window.
#pragma once

#include <cstdint>

#include "api/sxl.h"
#include "api/sxlgeom.h"

class TextView;

// What the reports read of a laid-out text view.
class SxlTextGeometry : public SxlGeometrySource {
public:
    explicit SxlTextGeometry(TextView *view) : view(view) {}
    Eid topElement() override;
    Eid bottomElement() override;
    bool elementRect(Eid element, int32_t *left, int32_t *top, int32_t *width, int32_t *height) override;
    int32_t elementHeight(Eid element, int32_t width) override;
    bool isElementVisible(Eid element) override;
    TextView *view;
};

extern "C" {
// The element at the top of the text view, raised to its nearest element
// node (element 1 at most), into *element (may be NULL); its attribute text
// into buffer (may be NULL), at most size - 1 characters, the rest zeros. 0,
// or -1 without a text view or a top element.
int16_t SXLREPORTTOPPOSITION(_SXLVIEW *view, Eid *element, char *buffer, int16_t size);
// The same for the last element started in the window.
int16_t SXLREPORTBOTTOMPOSITION(_SXLVIEW *view, Eid *element, char *buffer, int16_t size);
// The element's height laid out alone in the width (0 or less: the
// document width); -1 for a NULL view or a view without a text view.
int32_t SXLREPORTELEMENTHEIGHT(_SXLVIEW *view, Eid element, int16_t width);
// 0 when some of the element is in the window; -1 otherwise and for a NULL
// view or a view without a text view.
int16_t SXLISELEMENTVISIBLE(_SXLVIEW *view, Eid element);
// One record per element id from the top element to the bottom element
// (text nodes included) with its box in display coordinates (zeros without
// boxes), in an array freed with SXLFREEELEMGEOMS; either output may be
// NULL. An empty window gives none. 0, or -1 for a NULL view, no text view
// or no memory.
int16_t SXLREPORTVIEWELEMENTS(_SXLVIEW *view, SxlElemGeom **records, int32_t *count);
// Frees the array of SXLREPORTVIEWELEMENTS; NULL does nothing.
void SXLFREEELEMGEOMS(_SXLVIEW *view, SxlElemGeom *records);
}
