// The active view of a book: the view that links, prints and DDE requests of
// the book act in when they name none. A plain reference, kept by the book
// window's activation and by the makers of views, and moved on when the view
// goes.
#pragma once

#include "api/sxlctx.h"

// The first view of the book other than skip whose flags hold every bit of
// mask and (element not 0) whose root subtree holds the element; it becomes
// the book's active view, and with none the book has no active view.
_SXLVIEW *_SXLfindOtherView(_SXLBOOK *book, _SXLVIEW *skip, Eid element, int32_t mask);
// The view is going: when it is its book's active view the book has none,
// or, with chooseAnother, the next one of _SXLfindOtherView.
void _SXLforgetActiveView(_SXLVIEW *view, bool chooseAnother);
// The book window's activation: its view becomes its book's active view.
void _SXLviewActivated(_SXLVIEW *view);
// The window of the main frame's active MDI child; NULL without one (and
// always in the portable build).
HWND SXLGUIactiveMdiChild(_SXLCONTEXT *context);
