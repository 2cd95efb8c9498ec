// External references: the objects opened from elements of a view (graphic
// windows, sub-views, followed links, note windows), remembered so that a
// second launch brings the object forward, and so that they hide and show
// with the book window and close with the view.
#pragma once

#include <cstdint>

#include "api/sxl.h"

struct _SXLSCRIPT;

// An object opened from an element: its inline type, view and element, and
// what the type's create gave.
struct _SXLEXREF {
    _SXLSCRIPT *handler;   // the inline type
    _SXLVIEW *view;
    int16_t inBook;        // 1: kept in the book's table
    intptr_t instance;     // what the type's create gave
    Eid element;
    void (*showHide)(_SXLCONTEXT *context, intptr_t instance, uint8_t flag); // may be NULL
};

// The inline types' handlers as they are called.
typedef intptr_t (*SxlExrefCreateFn)(_SXLVIEW *view, intptr_t data, _SXLEXREF *exref, Eid element,
                                     const char *argument);
typedef intptr_t (*SxlExrefActFn)(_SXLVIEW *view, intptr_t instance, _SXLEXREF *exref, Eid element);

enum { SXL_ERR_NO_SCRIPT = 4264, SXL_ERR_UNKNOWN_TYPE = 4251 };

// Launches an element's script of the named inline type: the element's open
// object is brought forward, else the type's create opens one, which is
// remembered when create gives an instance. 0, or -1 when the type is not
// registered.
int _SXLlaunchElementScript(_SXLVIEW *view, Eid element, const char *typeName, const char *argument);
// The element's remembered object, or NULL.
_SXLEXREF *_SXLfindExref(_SXLVIEW *view, Eid element);
// Takes the reference out of its table (the view's, or the book's for an
// annotation's object) and frees it; NULL is ignored.
void _SXLremoveExref(_SXLVIEW *view, _SXLEXREF *exref);
// Hides (0) or shows (1) every object of the view and of its book's
// annotations that has a show/hide hook; 0, or -1 for a NULL view.
int _SXLshowExrefs(_SXLVIEW *view, uint8_t flag);

// The dispatcher's entries: the book window was minimised (hide) or restored.
void _SXLhideExrefsEvent(_SXLVIEW *view, intptr_t, intptr_t, intptr_t);
void _SXLshowExrefsEvent(_SXLVIEW *view, intptr_t, intptr_t, intptr_t);

extern "C" {
void SXLREMOVEEXREF(_SXLVIEW *view, _SXLEXREF *exref);
// Closes every object the view opened, its annotations' objects included.
void SXLCLOSEALLEXREFS(_SXLVIEW *view);
}
