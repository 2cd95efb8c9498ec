// Reports of what a view shows, read from its text view's layout.
#include "api/sxlreport.h"

#include <cstring>

#include "api/sxlctx.h"
#include "api/sxlview.h"
#include "bookstore/et.h"
#include "bookstore/etnav.h"
#include "views/tview.h"

namespace {

// The view's layout; NULL with the status that says why.
SxlGeometrySource *_SXLgeometry(_SXLVIEW *v)
{
    if (!_SXLusable(v)) return nullptr;
    // A view can be usable and still have no text view or layout; that case gets the GUI status,
    // so callers can just return -1.
    SxlGeometrySource *g = v->textView ? v->textView->geometry() : nullptr;
    return g ? g : _SXLfailNull<SxlGeometrySource>(SXL_STATUS_GUI);
}

EtBook *_SXLetBook(_SXLVIEW *v) { return v->book ? v->book->book : nullptr; }

// The element and its attributes into the outputs; 0.
int16_t _SXLreportPosition(_SXLVIEW *v, Eid e, Eid *element, char *buffer, int16_t size)
{
    // Written before the buffer is looked at, so a caller that wants only the element can pass no
    // buffer.
    if (element) *element = e;
    if (!buffer || size < 1) return 0;
    memset(buffer, 0, (size_t)size);
    EtBook *book = _SXLetBook(v);
    const char *attributes = book && e ? ETgetAttributes(book, e) : nullptr;
    // The last byte stays zero from the memset, which ends the text even when it is cut: with size
    // 8, "id=chap12" becomes "id=chap".
    if (attributes) strncpy(buffer, attributes, (size_t)size - 1);
    return 0;
}

} // namespace

// These methods pass the question on to the text view. Without one they answer with the value the
// reports take as failure: 0 for an element, false, or -1 for a height.
Eid SxlTextGeometry::topElement() { return view ? view->top.element : 0; }
Eid SxlTextGeometry::bottomElement() { return view ? view->bottomElement() : 0; }
bool SxlTextGeometry::elementRect(Eid element, int32_t *left, int32_t *top, int32_t *width, int32_t *height)
{
    // Boxes can only be asked for once the view has its list.
    return view && view->list && view->elementRect(element, left, top, width, height);
}
int32_t SxlTextGeometry::elementHeight(Eid element, int32_t width)
{
    return view ? view->elementHeight(element, width) : -1;
}
bool SxlTextGeometry::isElementVisible(Eid element) { return view && view->isElementVisible(element); }

int16_t SXLREPORTTOPPOSITION(_SXLVIEW *view, Eid *element, char *buffer, int16_t size)
{
    SxlGeometrySource *g = _SXLgeometry(view);
    if (!g) return -1;
    Eid e = g->topElement();
    if (!e) return (int16_t)_SXLfail(SXL_STATUS_NOT_FOUND); // nothing laid out yet
    EtBook *book = _SXLetBook(view);
    // Text and other data nodes report the element they are in.
    while (book && e > 1 && !(ETgetKind(book, e) & ET_KIND_ELEMENT)) {
        // Climbs one parent at a time and ends at an element node, at id 1 or where there is no
        // parent, so the last id reached is reported even if it is no element.
        Eid parent = ETparent(book, e);
        if (!parent) break;
        e = parent;
    }
    return _SXLreportPosition(view, e, element, buffer, size);
}

int16_t SXLREPORTBOTTOMPOSITION(_SXLVIEW *view, Eid *element, char *buffer, int16_t size)
{
    SxlGeometrySource *g = _SXLgeometry(view);
    if (!g) return -1;
    Eid e = g->bottomElement();
    if (!e) return (int16_t)_SXLfail(SXL_STATUS_NOT_FOUND);
    EtBook *book = _SXLetBook(view);
    Eid nearest = book ? ETnearestElement(book, e) : 0;
    // With no enclosing element found, the bottom node's own id is reported.
    return _SXLreportPosition(view, nearest ? nearest : e, element, buffer, size);
}

// A negative height is returned as it came, with the status added.
int32_t SXLREPORTELEMENTHEIGHT(_SXLVIEW *view, Eid element, int16_t width)
{
    SxlGeometrySource *g = _SXLgeometry(view);
    if (!g) return -1;
    int32_t height = g->elementHeight(element, width);
    if (height < 0) _SXLsetStatus(SXL_STATUS_NO_INDEX_ROOT); // not an element the view lays out
    return height;
}

int16_t SXLISELEMENTVISIBLE(_SXLVIEW *view, Eid element)
{
    SxlGeometrySource *g = _SXLgeometry(view);
    if (!g) return -1;
    // Not visible and no layout both return -1; only the status tells them apart.
    return g->isElementVisible(element) ? 0 : (int16_t)_SXLfail(SXL_STATUS_NOT_FOUND);
}

int16_t SXLREPORTVIEWELEMENTS(_SXLVIEW *view, SxlElemGeom **records, int32_t *count)
{
    // Cleared before anything can fail, so after an error the caller holds NULL and 0 and not
    // stale values.
    if (records) *records = nullptr;
    if (count) *count = 0;
    SxlGeometrySource *g = _SXLgeometry(view);
    if (!g) return -1;
    int16_t result = (int16_t)_SXLreportElements(g, records, count);
    if (result != 0) _SXLsetStatus(SXL_STATUS_MEMORY);
    return result;
}

// The view is not used, so the array can still be freed after its view is gone.
void SXLFREEELEMGEOMS(_SXLVIEW *, SxlElemGeom *records) { _SXLfreeElemGeoms(records); }
