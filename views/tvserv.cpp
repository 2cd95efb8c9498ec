// Services of the text view for the view API: rebuild and redraw, the input
// mode, element geometry and visibility, the bottom element, the selection
// kind and the window base's size limits, activation and busy state.
#include <algorithm>

#include "bookstore/etnav.h"
#include "core/tree.h"
#include "views/tview.h"

// Drops the laid-out boxes and asks for a full repaint. A top position below the root is moved to
// the element nearestShownElement gives, since the old one may no longer be shown; a top at the
// root stays as it is.
void TextView::rebuild()
{
    if (!book) return;
    clearDisplayList();
    if (top.element > root) {
        Eid e = nearestShownElement(-1, top.element);
        // The whole position is reset first, so no coordinate or offset from the cleared layout
        // survives in the new top.
        top = ViewPosition();
        top.element = e;
        top.offset = -1;
    }
    redraw();
    reportSelectionChange();
}

void TextView::redraw()
{
    if (surface) surface->invalidateAll();
}

// Mode -1 takes input and tracks moves, 1 turns input off, and other values take input without
// tracking. TV_MODE_MOVES mirrors what the host was last told, so trackMoves is called only on a
// change.
void TextView::setInputMode(int inputMode)
{
    if (inputMode == -1) {
        mode &= ~TV_MODE_INPUT_OFF;
        if (!(mode & TV_MODE_MOVES)) {
            if (host) host->trackMoves(true);
            mode |= TV_MODE_MOVES;
        }
        return;
    }
    if (mode & TV_MODE_MOVES) {
        if (host) host->trackMoves(false);
        mode &= ~TV_MODE_MOVES;
    }
    if (inputMode == 1) mode |= TV_MODE_INPUT_OFF;
    else mode &= ~TV_MODE_INPUT_OFF;
}

// Measures the element from y = 0, so the lowest coordinate reached is its height. A width of zero
// or less means the document width; -1 means nothing could be measured.
int32_t TextView::elementHeight(Eid element, int32_t width)
{
    if (!element || !fc || !book) return -1;
    int32_t w = width > 0 ? width : documentWidth;
    int32_t x = TV_BAND_MARGIN, y = 0, lb = 0;
    // The formatter is shared between layouts, so the column state is reset on both sides of the
    // call and neither run inherits the other's.
    fc->inColumns = false;
    layouts++;
    fc->layout(element, 0, 0, 0, TV_BAND_MARGIN, w - TV_BAND_MARGIN, FMT_MEASURE | FMT_NO_BOTTOM, &x, &y, &lb,
               STAGE_START);
    fc->inColumns = false;
    return std::max(y, lb);
}

// Joins the element's boxes into one rectangle: boxes spanning 10 to 50 and 5 to 40 give left 5
// and width 45. On false the outputs are left untouched.
bool TextView::elementRect(Eid element, int32_t *left, int32_t *top_, int32_t *width, int32_t *height)
{
    if (!book || !element) return false;
    ViewPosition key = {};
    key.kind = BOX_ELEMENT;
    key.element = element;
    int32_t l = 0, t = 0, r = 0, b = 0;
    bool any = false;
    void *d;
    if (TREEfirst(list->document, &key))
        while (TREEnext(list->document, &d)) {
            const DisplayBox *x = (const DisplayBox *)d;
            if (x->element != element) break; // a later element: a child's, or the boxes after them
            if (!any) {
                l = x->left;
                t = x->top;
                r = x->right;
                b = x->bottom;
            }
            l = std::min(l, x->left);
            t = std::min(t, x->top);
            r = std::max(r, x->right);
            b = std::max(b, x->bottom);
            any = true;
        }
    if (!any) return false;
    if (left) *left = l;
    if (top_) *top_ = t;
    if (width) *width = r - l;
    if (height) *height = b - t;
    return true;
}

// An element with boxes is judged by its bottom edge alone: top 380 and height 40 end at 420, so a
// client height of 400 gives false.
bool TextView::isElementVisible(Eid element)
{
    if (!book || !fc) return false;
    int32_t t, h;
    if (elementRect(element, nullptr, &t, nullptr, &h)) return t + h <= clientHeight;
    // Not on the screen as a box: measured from the top, one element at a time.
    EtWalk *w = ETnewWalk(book, root, top.element, ET_WALK_ENTER, 1, 1);
    // Measuring starts at the top position's own coordinates, so the results compare directly with
    // clientHeight. A mark of -1 means the element was not reached.
    int32_t x = top.left, y = top.lineTop, lb = top.lineTop, mark = -1;
    Eid node;
    int event;
    while (w && ETwalkNext(w, &node, &event)) {
        if (node > element && event == ET_WALK_ENTER) break; // past the element
        uint32_t flags = event == ET_WALK_ENTER ? FMT_MEASURE | FMT_OWN_ONLY : FMT_MEASURE | FMT_AT_END;
        fc->inColumns = false;
        layouts++;
        fc->layout(node, 0, 0, clientHeight, TV_BAND_MARGIN, documentWidth - TV_BAND_MARGIN, flags, &x, &y, &lb,
                   STAGE_START);
        fc->inColumns = false;
        if (node == element && event == ET_WALK_ENTER) {
            mark = lb;
            break;
        }
        if (y > clientHeight) break;
    }
    ETfreeWalk(w);
    return mark >= 0 && mark <= clientHeight;
}

// The result is kept in bottom.element until that is reset. A result of 0 is not remembered as an
// answer, so the next call walks again.
Eid TextView::bottomElement()
{
    if (bottom.element) return bottom.element;
    if (!book || !fc) return 0;
    EtWalk *w = ETnewWalk(book, root, top.element, ET_WALK_ENTER, 1, 0);
    int32_t x = top.left, y = top.lineTop, lb = top.lineTop;
    Eid node, candidate = 0;
    int event;
    while (w && ETwalkNext(w, &node, &event)) {
        uint32_t flags = event == ET_WALK_ENTER ? FMT_MEASURE : FMT_MEASURE | FMT_AT_END;
        fc->inColumns = false;
        Eid r = layoutOne(node, 0, 0, clientHeight, flags, &x, &y, &lb, STAGE_START);
        fc->inColumns = false;
        if (event == ET_WALK_ENTER && r) candidate = r;
        // Tested after the candidate is taken, so the element that crosses the bottom edge still
        // counts.
        if (y > clientHeight) break;
    }
    ETfreeWalk(w);
    bottom.element = candidate;
    return candidate;
}

// The start offset doubles as a marker for icon, mark and object selections; other offsets are
// text. A selection still being dragged, not yet present, gives 0.
int TextView::selectionKind()
{
    if (!(selection.flags & TV_SEL_PRESENT)) return 0;
    switch (selection.start.offset) {
    case TV_SEL_ICON: return 1;
    case TV_SEL_MARK: return 2;
    case TV_SEL_OBJECT: return 3;
    default: return 4;
    }
}

void TextView::getSizeLimits(int32_t *minWidth, int32_t *minHeight, int32_t *maxWidth, int32_t *maxHeight)
{
    if (minWidth) *minWidth = 200;
    if (minHeight) *minHeight = 200;
    if (maxWidth) *maxWidth = -1;
    if (maxHeight) *maxHeight = -1;
}

int TextView::setActive(int flag)
{
    // Recorded even while busy, when the rest is skipped, because setBusy reads it once the busy
    // state ends.
    windowActive = flag != 0;
    if (busyFlag || activeFlag == (flag != 0)) return 1;
    if (flag) {
        activeFlag = true;
        if (surface) surface->invalidateAll();
    } else {
        // Painted once more, the highlights go; the hits come back in the
        // repaint of an inactive view.
        if (mode & TV_MODE_VALID) paintHighlights(nullptr, nullptr);
        // Cleared only after the highlights are painted, so that painting still runs with the view
        // active.
        activeFlag = false;
        if (surface && hits && HITcount(hits) > 0) surface->invalidateAll();
    }
    return 1;
}

// Being busy makes an inactive view active and repaints it.
int TextView::setBusy(int flag)
{
    busyFlag = flag != 0;
    if (busyFlag && !activeFlag) {
        activeFlag = true;
        if (surface) surface->invalidateAll();
    } else if (!busyFlag && windowActive) {
        activeFlag = true;
    }
    return 1;
}
