// The "qor-link" handlers: following a link from an element to a place in
// the same or another book, in the same window or in one tied to the link.
#pragma once

#include <cstdint>

#include "api/sxl.h"
#include "bookstore/et.h"

struct _SXLEXREF;

// A link that opened a view of its own (window letters n and g). Invariant:
// `closing` is set once the close has begun; `targetView` is NULL once it is gone.
struct LinkInstance {
    _SXLVIEW *sourceView;
    _SXLVIEW *targetView;
    _SXLEXREF *exref;
    Eid element;
    int16_t closing;
};

enum {
    SXL_BOX_LINK_NO_BOOK = 2260,    // the target book cannot be opened (book name)
    SXL_BOX_LINK_OTHER_BOOK = 2261, // letter c or a with another book
    SXL_BOX_LINK_NO_VIEW = 2262,    // the target view cannot be made (view name)
    SXL_BOX_LINK_NO_TARGET = 4265,
    SXL_BOX_LINK_NO_ROOT = 4266,
    SXL_LINK_TEXT = 64,
    SXL_LINK_ARGUMENT = 256
};

intptr_t _SXLlinkCreate(_SXLVIEW *view, intptr_t data, _SXLEXREF *exref, Eid element, const char *argument);
intptr_t _SXLlinkActivate(_SXLVIEW *view, intptr_t instance, _SXLEXREF *exref, Eid element);
intptr_t _SXLlinkClose(_SXLVIEW *view, intptr_t instance, _SXLEXREF *exref, Eid element);
// The target view's destroy callback (data: the instance).
intptr_t _SXLlinkTargetDestroyed(_SXLVIEW *view, intptr_t data, intptr_t, intptr_t, intptr_t);
// The element a link names by "name" (an element id) or by the attribute
// pair "name"name/"name"value (as rname/rvalue): 0 when the text names none
// (found false when a lookup was asked for and failed).
Eid _SXLlinkElement(EtBook *book, const char *argument, const char *idName, const char *attrName,
                    const char *valueName, bool *asked);
