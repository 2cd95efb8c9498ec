// The active view of a book and of the main frame.
#include "api/sxlactive.h"

#include "api/sxlview.h"
#include "bookstore/etnav.h"
#include "core/hash.h"

namespace {

// Element 0 sets no condition, so it passes for a view without a book too. Any other element must
// lie between the view's root and the root's last descendant, both ends included; this works
// because a subtree takes one unbroken run of element numbers.
bool _SXLholds(_SXLVIEW *v, Eid element)
{
    if (!element) return true;
    EtBook *book = v->book ? v->book->book : nullptr;
    return book && element >= v->root && element <= ETlastDescendant(book, v->root);
}

bool _SXLalive(_SXLVIEW *v) { return v && v->tag[0] == SXL_TAG_ALIVE; }

} // namespace

_SXLVIEW *_SXLfindOtherView(_SXLBOOK *b, _SXLVIEW *skip, Eid element, int32_t mask)
{
    if (!b) return nullptr;
    _SXLVIEW *found = nullptr;
    intptr_t value;
    if (b->views && HASHfirst(b->views))
        while (!found && HASHnext(b->views, nullptr, &value)) {
            _SXLVIEW *v = (_SXLVIEW *)value;
            if (_SXLalive(v) && v != skip && (v->flags & mask) == mask && _SXLholds(v, element)) found = v;
        }
    // Written on a miss too: a search that finds nothing leaves the book without an active view.
    b->activeView = found;
    return found;
}

void _SXLforgetActiveView(_SXLVIEW *v, bool chooseAnother)
{
    _SXLBOOK *b = v ? v->book : nullptr;
    if (!b || b->activeView != v) return;
    b->activeView = nullptr;
    // The leaving view may still be listed and tagged alive, so it is passed as the one to skip.
    // Element 0 and mask 0 let any other live view match.
    if (chooseAnother) _SXLfindOtherView(b, v, 0, 0);
}

void _SXLviewActivated(_SXLVIEW *v)
{
    if (_SXLalive(v) && v->book) v->book->activeView = v;
}

extern "C" {

int SXLSETACTIVEVIEW(_SXLBOOK *book, _SXLVIEW *view)
{
    // Only a live view of the book itself: another's would outlive the
    // reference its own book keeps up to date.
    if (!_SXLusable(book)) return -1;
    if (view && !_SXLalive(view)) return _SXLfail(SXL_STATUS_BAD_HANDLE);
    if (view && view->book != book) return _SXLfail(SXL_STATUS_BAD_ARGUMENT);
    // A null view passes both checks above and clears the reference.
    book->activeView = view;
    return 0;
}

_SXLVIEW *SXLINQACTIVEVIEW(_SXLBOOK *book) { return _SXLusable(book) ? book->activeView : nullptr; }

_SXLVIEW *SXLGETACTIVEMDIVIEW(_SXLCONTEXT *context)
{
    HWND child = context ? SXLGUIactiveMdiChild(context) : nullptr;
    if (!child || !context->openBooks) return nullptr;
    intptr_t book, value;
    _SXLVIEW *found = nullptr;
    // Two nested walks, the open books outside and the views of one book inside; found ends both.
    if (HASHfirst(context->openBooks))
        while (!found && HASHnext(context->openBooks, nullptr, &book)) {
            _SXLBOOK *b = (_SXLBOOK *)book;
            if (!b || !b->views || !HASHfirst(b->views)) continue;
            while (!found && HASHnext(b->views, nullptr, &value)) {
                _SXLVIEW *v = (_SXLVIEW *)value;
                if (_SXLalive(v) && v->bookWindow && v->bookWindow->window() == child) found = v;
            }
        }
    return found;
}

} // extern "C"
