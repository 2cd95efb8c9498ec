// Scrolling of the text view: jumps to a text position, the line and page
// steps that move the pixels which stay and lay out only the uncovered band,
// the search for the line above the window and the page-back measurement.
#include <algorithm>
#include <cstring>
#include <vector>

#include "bookstore/etnav.h"
#include "core/ilist.h"
#include "core/path.h"
#include "core/tree.h"
#include "views/tview.h"

namespace {

// A space box counts as neither text nor line content: trackLineStart passes over it, and
// _layoutFromBox restarts a space before an element as the element itself.
bool _isSpace(int32_t kind) { return kind == BOX_SPACE_BEFORE || kind == BOX_SPACE_AFTER; }
bool _isText(int32_t kind) { return kind == BOX_TEXT_BEFORE || kind == BOX_TEXT || kind == BOX_TEXT_AFTER; }
bool _isSideRule(int32_t kind) { return kind == BOX_RULE_COLUMN || kind == BOX_RULE_LEFT || kind == BOX_RULE_RIGHT; }
// A range test, so it depends on the order of the enumerators: the kinds from BOX_RULE_COLUMN to
// BOX_SPACE_AFTER must stay contiguous. A position of such a kind counts as lying behind the
// element's content, which is why callers go on from the last descendant or from the element after
// the subtree.
bool _isAtEnd(int32_t kind) { return kind >= BOX_RULE_COLUMN && kind <= BOX_SPACE_AFTER; }
// Compares which piece of the document is meant and ignores the geometry, so a box still equals
// the top after the window has moved.
bool _samePosition(const DisplayBox &a, const ViewPosition &b)
{
    return a.kind == b.kind && a.element == b.element && a.offset == b.offset;
}

// Copies the pointers out in tree order, so callers can remove boxes from the tree while they loop
// over the result.
std::vector<DisplayBox *> _boxes(Tree *tree)
{
    std::vector<DisplayBox *> r;
    void *d;
    if (TREEfirst(tree, nullptr))
        while (TREEnext(tree, &d)) r.push_back((DisplayBox *)d);
    return r;
}

// The same kind of snapshot for the list of spaces, whose positions count from 1. Callers remove
// entries inside their loops, which would upset an index into the live list.
std::vector<DisplayBox *> _spaces(Ilist *spaces)
{
    std::vector<DisplayBox *> r;
    for (int i = 1, n = ILISTcount(spaces); i <= n; i++) r.push_back((DisplayBox *)ILISTdataAt(spaces, i));
    return r;
}

// One drawing bracket around a whole step, so that its erases, device scroll
// and band layout share one device context.
struct _Bracket {
    // The destructor closes the bracket on early returns too. Brackets nest, because lineForward
    // hands over to pageForward while its own is still open. A null surface is allowed and makes
    // both ends do nothing.
    explicit _Bracket(TextSurface *s) : surface(s)
    {
        if (surface) surface->begin();
    }
    ~_Bracket()
    {
        if (surface) surface->end();
    }
    TextSurface *surface;
};

} // namespace

// The pen and the line bottom are passed by pointer and carry over from call to call, so a walk
// that reuses the same variables stacks the elements under each other. The text width is the
// document width less TV_BAND_MARGIN on both sides.
Eid TextView::layoutOne(Eid element, int32_t offset, int32_t bandTop, int32_t bandBottom, uint32_t flags,
                        int32_t *penX, int32_t *penY, int32_t *lineBottom, int stage)
{
    layouts++;
    return fc->layout(element, offset, bandTop, bandBottom, TV_BAND_MARGIN, documentWidth - TV_BAND_MARGIN, flags,
                      penX, penY, lineBottom, stage);
}

// Tracking and recording are independent: with TV_MODE_NO_RECORD set, a box still reaches the
// search for the previous line but leaves the display list unchanged.
void TextView::recordBox(const DisplayBox &box)
{
    if (mode & TV_MODE_TRACK) trackLineStart(box);
    if (!(mode & TV_MODE_NO_RECORD)) DLISTrecord(list, &box);
}

void TextView::setPositionCallback(TvPositionChanged callback, void *data)
{
    positionChanged = callback;
    callbackData = data;
}

void TextView::setActivateCallback(void (*callback)(TextView *, void *, Eid, int), AnnotSet *annotationSet)
{
    activate = callback;
    annotations = annotationSet;
}

// Reports a change of the top element and nothing finer: a move to another offset within the same
// element stays silent.
void TextView::_notify(Eid oldTop, int reason)
{
    if (positionChanged && top.element != oldTop) positionChanged(this, callbackData, top.element, reason);
}

// The scroll bar counts elements from the root, not pixels. With root 10 and top element 50 the
// position is 40; if the top box lies at the end of 50 and its last descendant is 57, it is 47,
// since the content has already gone by.
void TextView::_updateScrollPosition()
{
    if (!host || !book) return;
    Eid e = _isAtEnd(top.kind) ? ETlastDescendant(book, top.element) : top.element;
    host->setScroll(2, (int32_t)(e - root), -1, -1);
}

// ---- Jumps --------------------------------------------------------------

void TextView::scrollTo(Eid element, bool redraw, bool forward)
{
    requested = 0;
    forwardSearch = forward;
    goToElement(element, redraw, true, true);
    if (positionChanged) positionChanged(this, callbackData, requested ? requested : top.element, 0);
    requested = 0;
    forwardSearch = false;
}

void TextView::scrollToText(Eid textNode, int32_t offset, bool redraw)
{
    requested = 0;
    goToText(textNode, offset, redraw);
    if (positionChanged) positionChanged(this, callbackData, requested ? requested : top.element, 0);
    requested = 0;
    forwardSearch = false;
}

// Returns the first visible text in the given direction, or 0 if the element lies outside the root
// or nothing qualifies. Text without a style, or with the column flag, is passed over.
Eid TextView::nearestTextNode(bool forward, Eid element)
{
    if (!book || !ETisInSubtree(book, element, root)) return 0;
    EtWalk *w = ETnewWalk(book, root, element, ET_WALK_ENTER, forward ? 1 : -1, 1);
    Eid found = 0, node;
    int event;
    while (!found && w && ETwalkNext(w, &node, &event)) {
        ComputedStyle *s = STYgetStyle(stylesheet, nullptr, book, node);
        char h = s ? STYkeyword(s, STY_HIDE) : 'o';
        bool hidden = h == 't' || h == 'c' || h == 'a';
        if (ETisText(book, node)) {
            if (event == ET_WALK_ENTER && s && !hidden && !(s->flags & (1u << STY_FLAG_COLUMN))) found = node;
        } else if (hidden && event == (forward ? ET_WALK_ENTER : ET_WALK_LEAVE)) {
            ETwalkResume(w, node, forward ? ET_WALK_LEAVE : ET_WALK_ENTER); // past its content
        }
    }
    ETfreeWalk(w);
    return found;
}

// The first word of the style's value decides, in any letter case. Comparing the lengths first
// keeps longer words out: "Raster left" matches, "rasterize" does not.
bool TextView::isInlineGraphic(Eid element)
{
    ComputedStyle *s = STYgetStyle(stylesheet, nullptr, book, element);
    const char *v = s ? STYstring(s, STY_INLINE) : nullptr;
    if (!v) return false;
    while (*v == ' ') v++;
    size_t n = strcspn(v, " \t");
    for (const char *word : {"raster", "vector", "equation"})
        if (n == strlen(word) && strncasecmp(v, word, n) == 0) return true;
    return false;
}

// Finds the start of the displayed line that holds a text offset. It measures forward from a shown
// element while trackTextRun watches the runs and sets top, then drops the display list for the
// next paint.
void TextView::goToText(Eid t, int32_t offset, bool redraw)
{
    if (!book || !fc || !ETisInSubtree(book, t, root)) return;
    ComputedStyle *s = STYgetStyle(stylesheet, nullptr, book, t);
    char h = s ? STYkeyword(s, STY_HIDE) : 'o';
    // Hidden text and text in columns have no line of their own to find here, so the jump goes by
    // element.
    if (!s || h == 't' || h == 'c' || h == 'a' || (s->flags & (1u << STY_FLAG_COLUMN))) {
        goToElement(t, redraw, true, true);
        return;
    }
    // Always from the nearest shown element before the text: a search from one
    // after it would never meet the text's runs.
    Eid e = nearestShownElement(-1, t);
    BioId *file;
    int64_t at;
    int32_t length;
    top = ViewPosition();
    if (!ETgetDataExtent(book, t, &file, &at, &length)) {
        top.element = e;
        top.offset = -1;
    } else {
        // An offset outside the text falls back to its start. An offset equal to the length is
        // kept; no run contains it, and trackTextRun settles for the last run of the text.
        if (offset > length || offset < 0) offset = 0;
        top.kind = BOX_TEXT;
        top.element = e;
        top.offset = offset;
        textSearch = TvTextSearch();
        textSearch.element = t;
        textSearch.offset = offset;
        textSearch.lineX = textSearch.lineY = textSearch.lineBottom = -1;
        mode &= ~(TV_MODE_TEXT_DONE | TV_MODE_TEXT_SEEN);
        EtWalk *w = ETnewWalk(book, root, e, ET_WALK_ENTER, 1, 0);
        Eid node;
        int event;
        int32_t x = 0, y = 0, lb = 0;
        // The search ends as soon as trackTextRun sets TV_MODE_TEXT_DONE. Since x, y and lb live
        // outside the loop, the runs get rising positions, and trackTextRun needs these to tell
        // one line from the next.
        while (!(mode & TV_MODE_TEXT_DONE) && w && ETwalkNext(w, &node, &event)) {
            fc->inColumns = false;
            uint32_t f = FMT_MEASURE | FMT_NO_BOTTOM | TV_FLAG_TRACK | (event == ET_WALK_LEAVE ? (uint32_t)FMT_AT_END : 0u);
            layoutOne(node, 0, 0, 0, f, &x, &y, &lb, STAGE_START);
        }
        fc->inColumns = false;
        ETfreeWalk(w);
        // The text produced no run, so the view settles for the start of the shown element; offset
        // -1 stands for no text offset.
        if (!(mode & TV_MODE_TEXT_SEEN)) {
            top = ViewPosition();
            top.element = e;
            top.offset = -1;
        }
        mode &= ~(TV_MODE_TEXT_DONE | TV_MODE_TEXT_SEEN);
    }
    // The recorded boxes belong to the old position. Clearing them and the bottom makes the next
    // paint lay out from the new top.
    clearDisplayList();
    bottom.element = 0;
    bottom.offset = 0;
    if (redraw && surface) surface->invalidateAll();
    _updateScrollPosition();
}

// Takes the runs in layout order. State 0 means no run yet, 1 searching, 2 finished. For offset
// 120 and runs of 80 characters on two lines, the run at 0 sets top provisionally; the run at 80
// replaces it and, as 120 < 160, ends the search.
void TextView::trackTextRun(Eid element, int32_t offset, int32_t length, int32_t x, int32_t y, int32_t height)
{
    TvTextSearch &s = textSearch;
    if (s.state == 2) {
        mode |= TV_MODE_TEXT_DONE;
        return;
    }
    if (s.state == 0) {
        s.lineElement = element;
        s.lineOffset = offset;
        s.lineLength = length;
        s.lineX = x;
        s.lineY = y;
        s.lineBottom = y + height;
        s.state = 1;
    }
    // A run of a later element after a match means that no further run can hold the offset, so the
    // top set by the last matching run stands.
    if ((mode & TV_MODE_TEXT_SEEN) && element > s.element) {
        s.state = 2;
        mode |= TV_MODE_TEXT_DONE;
        return;
    }
    if (element == s.element && offset <= s.offset) {
        mode |= TV_MODE_TEXT_SEEN;
        s.x = x;
        s.y = y;
        s.length = length;
        top = ViewPosition();
        top.kind = BOX_TEXT;
        // A run lower than the remembered line begins a line itself; otherwise the top must be the
        // first run of that line, which can belong to another element. This has to come before the
        // line is updated below, as it compares with the line seen so far.
        if (s.lineY < y) {
            top.element = element;
            top.offset = offset;
            top.left = x;
        } else {
            top.element = s.lineElement;
            top.offset = s.lineOffset;
            top.left = s.lineX;
        }
        if (s.offset < offset + length) {
            s.state = 2;
            mode |= TV_MODE_TEXT_DONE;
        }
    }
    // A new line begins where a run starts at or below the bottom of the remembered one; runs that
    // overlap it vertically stay part of the old line.
    if (s.lineBottom <= y) {
        s.lineElement = element;
        s.lineOffset = offset;
        s.lineLength = length;
        s.lineX = x;
        s.lineY = y;
        s.lineBottom = y + height;
    }
}

// ---- Patching the display list ------------------------------------------

void TextView::removeBox(DisplayBox *box)
{
    if (box->kind == BOX_INLINE && inlineObjects) inlineObjects->removed(this, box);
    TREEdelete(list->screen, box);
    TREEdelete(list->document, box);
}

void TextView::shiftBoxes(int32_t dy)
{
    // A uniform shift keeps both orders, so the boxes move in place.
    for (DisplayBox *b : _spaces(list->spaces)) {
        b->top += dy;
        b->bottom += dy;
        b->lineTop += dy;
    }
    for (DisplayBox *b : _boxes(list->screen)) {
        b->top += dy;
        b->bottom += dy;
        b->lineTop += dy;
    }
}

// Turns a recorded box back into the pen position and stage from which the layout can produce it
// again. What has to be undone depends on the kind of box.
void TextView::_layoutFromBox(const DisplayBox &box, int32_t bandTop, int32_t bandBottom)
{
    int32_t x = box.left, y = box.top, lb = box.bottom;
    Eid e = box.element;
    int32_t offset = -1;
    int stage = box.kind;
    if (_isText(box.kind)) {
        ComputedStyle *s = nullptr;
        // Text before and after an element takes its style from a template path, not from the
        // element's own style, so the vertical offset must be read from there.
        if (box.kind == BOX_TEXT) s = STYgetStyle(stylesheet, nullptr, book, e);
        else
            s = STYgetStyle(stylesheet,
                            PATHtemplate(box.kind == BOX_TEXT_BEFORE ? PATH_NAME_TEXT_BEFORE : PATH_NAME_TEXT_AFTER,
                                         nullptr),
                            book, e);
        int32_t v = s ? STYdevice(s, STY_VERTICAL_OFFSET) : 0;
        // Puts the pen back where it was before the style's vertical offset was applied: a box at
        // 96 with an offset of 4 restarts at 100. Without this, a restart would apply the offset
        // twice.
        y += v;
        lb += v;
        offset = box.offset;
    } else if (box.kind == BOX_ANNOT_MARK || box.kind == BOX_ICON) {
        x = box.extra;
        y = lb = box.lineTop;
    } else if (box.kind == BOX_SPACE_BEFORE) {
        stage = BOX_ELEMENT;
        y = lb = box.top;
    } else if (box.kind == BOX_INLINE) {
        offset = box.offset;
    }
    layoutFrom(&x, &y, &lb, bandTop, bandBottom, e, offset, 0, stage);
}

// Makes the box's line the first of the window. A box at 305 to 320 in a line that starts at 300
// becomes 5 to 20. The argument may point into the display list, so it is copied to top before the
// list is cleared.
void TextView::_pageTo(const DisplayBox &box)
{
    top = box;
    top.bottom -= top.lineTop;
    top.top -= top.lineTop;
    top.lineTop = 0;
    clearDisplayList();
    bottom.element = 0;
    bottom.offset = 0;
    if (surface) surface->erase(0, 0, clientWidth, clientHeight);
    _layoutFromBox(top, 0, clientHeight);
    mode |= TV_MODE_VALID;
    _updateScrollPosition();
}

// Lays out the window again from y down, for places where the layout cannot restart at a box, as
// in columns. The box is just tested for null; y outside the window ends the call without any
// change.
void TextView::fillBelow(const DisplayBox *box, int32_t y)
{
    if (!box || y < 0 || y >= clientHeight) return;
    DisplayBox *space = (DisplayBox *)ILISTtailData(list->spaces);
    // What follows the last space in document order is going to be laid out again and would
    // otherwise be recorded twice.
    if (space)
        for (DisplayBox *b : _boxes(list->document))
            if (DLISTcompareDocument(b, space, book) > 0) removeBox(b);
    repaintBand(y, clientHeight, 0);
    // A space before an element counts from its top, because the layout below starts with that
    // element and adds the space again. A space after one counts from its bottom.
    int32_t spaceBottom = space ? (space->kind == BOX_SPACE_BEFORE ? space->top : space->bottom) : 0;
    // No further layout is needed, so bottom becomes the last box in document order that ends
    // inside the window and is not an end box.
    if (!space || spaceBottom >= clientHeight) {
        for (DisplayBox *b : _boxes(list->document))
            if (b->bottom < clientHeight && !_isAtEnd(b->kind)) bottom = *b;
    } else {
        // Goes on with the element itself if its leading space comes last, else with what follows
        // its subtree. A result of 0 means the document ends here.
        Eid next = space->kind == BOX_SPACE_BEFORE ? space->element
                                                   : ETnextAfterSubtree(book, root, space->element);
        if (next) {
            int32_t x = 0, py = spaceBottom, lb = spaceBottom;
            layoutFrom(&x, &py, &lb, spaceBottom, clientHeight, next, -1, 0, STAGE_START);
        }
    }
    _updateScrollPosition();
}

void TextView::restartAtBox(const DisplayBox *box)
{
    // A copy, since the original can be moved by the shift and removed by the loop that follows.
    DisplayBox b = *box;
    shiftBoxes(-b.top);
    for (DisplayBox *x : _boxes(list->document))
        if (x->bottom < 1) removeBox(x);
    top = b;
    // top.top serves as the amount to subtract and must be zeroed last.
    top.bottom -= top.top;
    top.lineTop -= top.top;
    top.top = 0;
    if (surface) surface->erase(0, 0, clientWidth, clientHeight);
    fillBelow(&top, 0);
}

// ---- Line forward -------------------------------------------------------

// One line step forward as its stages see it.
struct TextView::_LineStep {
    std::vector<DisplayBox *> screen; // the boxes in screen order
    // Points into the display list, so it is read before the refill removes boxes. The next three
    // boxes are copies and outlive that.
    DisplayBox *firstReal;            // the first screen box that is not a side rule
    DisplayBox newTop;                // the box that becomes the top
    DisplayBox restart;               // the box the layout restarts at
    DisplayBox lastRead;              // the last box read in the window
    bool haveRestart, haveLast, partialText;
    bool columnsLast;                 // the last box read is in columns: fill below it
    int32_t distance;                 // the pixels the window scrolls by
};

// The new top: a tall inline graphic at the top moves by pixels, else the
// first box of the second line. False: there is no second line.
bool TextView::_lineStepNewTop(_LineStep &st)
{
    bool haveTop = false;
    DisplayBox *graphic = top.kind == BOX_INLINE ? (DisplayBox *)TREEfind(list->document, &top) : nullptr;
    // Both conditions ask that some of the graphic remains visible after the step. If the step
    // were 40, a graphic at 0 to 300 would become offset 40, top 40, with its bottom unchanged;
    // the scroll by 40 then brings it to 0 to 260.
    if (graphic && graphic->top + TV_GRAPHIC_STEP < clientHeight && graphic->bottom > graphic->top + TV_GRAPHIC_STEP) {
        graphic->offset += TV_GRAPHIC_STEP;
        graphic->top += TV_GRAPHIC_STEP;
        graphic->lineTop += TV_GRAPHIC_STEP;
        st.newTop = *graphic;
        haveTop = true;
        for (DisplayBox *b : st.screen)
            if (!_isSideRule(b->kind)) {
                st.firstReal = b;
                break;
            }
    } else {
        int32_t lineBottom = 0;
        bool inLine = false;
        for (DisplayBox *b : st.screen) {
            if (_isSideRule(b->kind)) continue;
            if (!st.firstReal) st.firstReal = b;
            // The first box with its top in the window sets the line's bottom, and the next one
            // starting at or below that begins the second line. With boxes at 0 to 20, 0 to 18 and
            // 20 to 40, the third becomes the new top.
            if (!inLine) {
                if (b->top >= 0) {
                    lineBottom = b->bottom;
                    inLine = true;
                }
            } else if (b->top >= lineBottom) {
                st.newTop = *b;
                haveTop = true;
                break;
            }
        }
    }
    if (!haveTop) return false;
    // An icon or mark of the new line that comes first in the book starts the
    // line, so that a layout from the top draws it again.
    if (st.newTop.kind != BOX_INLINE)
        for (DisplayBox *b : st.screen)
            if ((b->kind == BOX_ICON || b->kind == BOX_ANNOT_MARK) && b->top >= st.newTop.top &&
                b->top < st.newTop.bottom && DLISTcompareDocument(b, &st.newTop, book) < 0)
                st.newTop = *b;
    return true;
}

// The restart box: the last line start inside the window, or the box reaching below it.
void TextView::_lineStepRestart(_LineStep &st)
{
    int32_t lastBottom = INT32_MIN;
    for (DisplayBox *b : _boxes(list->document)) {
        if (DLISTcompareDocument(b, &top, book) < 0) continue;
        if (b->top >= clientHeight) break;
        ComputedStyle *s = STYgetStyle(stylesheet, nullptr, book, b->element);
        // The layout cannot take up again in the middle of columns, so such boxes count as last
        // read but not as a restart.
        bool can = !b->inColumns && !(s && (s->flags & (1u << STY_FLAG_COLUMN)));
        // Text reaches below its box by extra, so a line whose box just fits may still be cut off
        // at the window's edge.
        int32_t reach = b->bottom + (_isText(b->kind) ? b->extra : 0);
        if (reach > clientHeight) {
            if (!_isSideRule(b->kind)) {
                st.lastRead = *b;
                st.haveLast = true;
            }
            if (can) {
                st.restart = *b;
                st.haveRestart = true;
            }
            st.partialText = _isText(b->kind);
            break;
        }
        if (!_isSideRule(b->kind) && b->top >= lastBottom) {
            st.lastRead = *b;
            st.haveLast = true;
            lastBottom = b->bottom;
            if (can) {
                st.restart = *b;
                st.haveRestart = true;
            }
        }
    }
    // An earlier restart box may exist even then, but using it would leave out the columns, so
    // this flag takes precedence in the later stages.
    st.columnsLast = st.haveLast && st.lastRead.inColumns;
}

// Erases what the layout draws again, scrolls the window and moves the boxes
// and the top up by the step.
void TextView::_lineStepScroll(_LineStep &st, int32_t *distanceOut)
{
    // An icon or mark can sit lower than the top of its line; scrolling by its own top would cut
    // off that line.
    const int32_t d = st.newTop.kind == BOX_ICON || st.newTop.kind == BOX_ANNOT_MARK ? st.newTop.lineTop
                                                                                      : st.newTop.top;
    st.distance = d;
    const DisplayBox &restart = st.restart;
    // The erase uses the old positions and so must come before the scroll, which then carries the
    // blank area up with the rest. An inline graphic at the restart keeps its pixels.
    if (surface && !st.columnsLast && st.haveRestart && !(restart.kind == BOX_INLINE && !st.partialText)) {
        int32_t from = restart.top + (_isText(restart.kind) ? restart.extra : 0);
        if (restart.kind == BOX_ANNOT_MARK || restart.kind == BOX_ICON) from = std::min(from, restart.lineTop);
        surface->erase(0, from, clientWidth, clientHeight);
    }
    // The first line's descent would stay behind at the top.
    if (surface && st.firstReal && _isText(st.firstReal->kind))
        surface->erase(0, 0, clientWidth, st.firstReal->bottom + st.firstReal->extra);
    if (host) host->scrollClient(-d);
    // Negative because the content moves up; lineBack reports a positive distance.
    if (distanceOut) *distanceOut = -d;
    // The strip the scroll uncovers: a step of 20 in a window of 600 gives 580 to 600. lineForward
    // sets it back to -1 once the strip is filled.
    damageLeft = 0;
    damageRight = clientWidth;
    damageTop = clientHeight - d;
    damageBottom = clientHeight;
    shiftBoxes(-d);
    // These are copies which shiftBoxes does not reach; left unmoved, the layout would restart one
    // step too low.
    for (DisplayBox *b : {&st.restart, &st.lastRead}) {
        b->top -= d;
        b->bottom -= d;
        b->lineTop -= d;
    }
    top = st.newTop;
    top.top -= d;
    top.bottom -= d;
    top.lineTop -= d;
}

// Drops the boxes above the window and from the restart box on, and lays out
// the bottom of the window again.
void TextView::_lineStepRefill(_LineStep &st)
{
    for (DisplayBox *b : _boxes(list->document))
        if (b->bottom <= 0 || (!st.columnsLast && DLISTcompareDocument(b, &st.restart, book) >= 0)) removeBox(b);
    // Stops at the first space that still touches the window.
    while (ILISTnotEmpty(list->spaces) && ((DisplayBox *)ILISTheadData(list->spaces))->bottom < 0)
        ILISTremoveHead(list->spaces);
    if (!st.columnsLast)
        for (DisplayBox *b : _spaces(list->spaces))
            if (DLISTcompareDocument(b, &st.restart, book) >= 0) ILISTremoveData(list->spaces, b);
    if (st.columnsLast) fillBelow(&st.lastRead, clientHeight - st.distance);
    else _layoutFromBox(st.restart, 0, clientHeight);
}

// Moves the window down by one line or one graphic step. The stages depend on their order: new top
// and restart are chosen from the old positions, then the pixels and boxes move, then the gap is
// filled.
void TextView::lineForward(int32_t *distanceOut, int32_t *second)
{
    _Bracket bracket(surface);
    if (!book || !fc) return;
    if (second) *second = 0;
    if (distanceOut) *distanceOut = 0;
    // The step reads the recorded boxes, so an outdated window is painted first.
    if (!(mode & TV_MODE_VALID)) onPaint(0, 0, clientWidth, clientHeight, false);
    _LineStep st = {};
    st.screen = _boxes(list->screen);
    // Without a second line there is nothing to scroll to, and a page step takes over; the
    // reported distance stays 0.
    if (!_lineStepNewTop(st)) {
        pageForward();
        return;
    }
    _lineStepRestart(st);
    // No place to restart from, so it jumps to the element after the top: past the subtree if the
    // first box lies at an element's end, else to the next number.
    if (!st.haveRestart && !st.columnsLast) {
        Eid next = st.firstReal && _isAtEnd(st.firstReal->kind) ? ETnextAfterSubtree(book, root, top.element)
                                                                  : top.element + 1;
        if (next) goToElement(next, true, true, true);
        return;
    }
    _lineStepScroll(st, distanceOut);
    _lineStepRefill(st);
    _updateScrollPosition();
    damageTop = damageBottom = damageLeft = damageRight = -1;
}

// ---- The line above the window ------------------------------------------

void TextView::trackLineStart(const DisplayBox &b)
{
    TvLineSearch &s = lineSearch;
    if (s.done) return;
    if (b.element == s.target.element && b.kind == s.target.kind && b.offset == s.target.offset) {
        s.done = true;
        if (s.candidate.element) s.distance = b.lineTop - s.candidate.lineTop;
        return;
    }
    if (_isSpace(b.kind)) return; // a line starts with content; spaces scroll with the line below them
    // Something lies above the first box of the screen, so the search has gone back far enough.
    if (!s.beforeScreen && s.firstScreen.element && DLISTcompareDocument(&b, &s.firstScreen, book) < 0)
        s.beforeScreen = true;
    if (_isSideRule(b.kind) || b.kind == BOX_RULE_SEPARATOR || b.kind == BOX_RULE_BELOW || b.inColumns) return;
    ComputedStyle *st = STYgetStyle(stylesheet, nullptr, book, b.element);
    if (st && (st->flags & (1u << STY_FLAG_COLUMN))) return;
    // The box overlaps the candidate's line and starts no new one. A further box of the same
    // graphic replaces the candidate, so that its latest piece counts.
    if (s.candidate.element && b.top < s.candidate.bottom) {
        if (b.kind == BOX_INLINE && b.element == s.candidate.element) s.candidate = b;
        return;
    }
    s.candidate = b;
    s.lineStarts++;
}

// Measures forward from ever earlier places until a line start turns up above the first visible
// one. False means there is nothing left to scroll: the function has beeped or jumped itself, or
// the distance is not positive.
bool TextView::findPreviousLine(int32_t *distance, DisplayBox *out)
{
    *distance = 0;
    *out = DisplayBox();
    lineSearch = TvLineSearch();
    std::vector<DisplayBox *> doc = _boxes(list->document), screen = _boxes(list->screen);
    const DisplayBox *target = nullptr;
    for (const std::vector<DisplayBox *> *order : {&doc, &screen}) {
        for (DisplayBox *b : *order)
            if (!_isSideRule(b->kind) && b->top >= 0) {
                target = b;
                break;
            }
        if (target) break;
    }
    if (!target) {
        Eid e = top.element > root ? top.element - 1 : root;
        goToElement(e, true, false, true);
        return false;
    }
    DisplayBox t = *target;
    // The target's line need not sit at the window's top. If it is at 3 and the line above starts
    // 20 higher, the scroll is 17.
    int32_t currentLineTop = t.lineTop;
    // The exclusive limit for where the search begins. An end box allows the whole subtree, a text
    // box starts before its own element, and other kinds may start at the element itself.
    Eid start = _isAtEnd(t.kind) ? ETlastDescendant(book, t.element) + 1 : t.kind == BOX_TEXT ? (Eid)t.element
                                                                                                : t.element + 1;
    for (;;) {
        if (start <= root) {
            if (host) host->beep();
            return false;
        }
        // The place just before start: its ancestors there are entered, not
        // left (a backward walk from their end would search their content,
        // which lies after start); one of them that starts a line is where
        // the search begins, else the nearest before them all.
        Eid prev = start - 1;
        while (prev > root && ETisInSubtree(book, start, prev) && (isHiddenAll(prev) || !startsLine(0, nullptr, prev)))
            prev--;
        Eid s = ETisInSubtree(book, start, prev) ? prev : nearestShownElement(-1, prev);
        if (s >= start || s < root) {
            if (host) host->beep();
            return false;
        }
        // The new start is lower than the last one, so the loop must end. Each pass measures from
        // y = 0 again, so candidates of an earlier pass cannot be compared and the search state
        // starts afresh.
        start = s;
        lineSearch = TvLineSearch();
        lineSearch.target = t;
        if (!screen.empty()) lineSearch.firstScreen = *screen.front();
        mode |= TV_MODE_TRACK;
        EtWalk *w = ETnewWalk(book, root, s, ET_WALK_ENTER, 1, 1);
        Eid node;
        int event;
        int32_t x = 0, y = 0, lb = 0;
        while (!lineSearch.done && w && ETwalkNext(w, &node, &event)) {
            if (event == ET_WALK_ENTER && node > t.element) break;
            ComputedStyle *st = STYgetStyle(stylesheet, nullptr, book, node);
            char h = st ? STYkeyword(st, STY_HIDE) : 'o';
            if (event == ET_WALK_ENTER) {
                // An element hidden with 'a' yields nothing at all. With 'c' its own part and its
                // end are still laid out, and just the content is skipped.
                if (h != 'a')
                    layoutOne(node, 0, 0, clientHeight, FMT_MEASURE | FMT_NO_BOTTOM | FMT_OWN_ONLY, &x, &y, &lb,
                              STAGE_START);
                if (h == 'c' || h == 'a') {
                    if (h == 'c') layoutOne(node, 0, 0, clientHeight, FMT_MEASURE | FMT_NO_BOTTOM | FMT_AT_END, &x,
                                            &y, &lb, STAGE_START);
                    ETwalkResume(w, node, ET_WALK_LEAVE);
                }
            } else {
                layoutOne(node, 0, 0, clientHeight, FMT_MEASURE | FMT_NO_BOTTOM | FMT_AT_END, &x, &y, &lb,
                          STAGE_START);
                if (_isAtEnd(t.kind) && node == t.element) break;
            }
        }
        ETfreeWalk(w);
        mode &= ~TV_MODE_TRACK;
        if (lineSearch.beforeScreen || (lineSearch.candidate.element && lineSearch.distance > 0)) break;
    }
    // Content above was seen but no distance could be measured, as with columns, so the step
    // becomes a jump to the element before.
    if (lineSearch.distance <= 0) {
        goToElement(t.element > root ? t.element - 1 : root, true, false, true);
        return false;
    }
    *distance = lineSearch.distance - currentLineTop;
    *out = lineSearch.candidate;
    // The document's first line: what lies above it (the space before the
    // first element) comes back too, so the view shows the start as a jump
    // to the root does.
    if (lineSearch.lineStarts == 1 && lineSearch.candidate.lineTop > 0 && start == nearestShownElement(2, root)) {
        *distance += lineSearch.candidate.lineTop;
        *out = DisplayBox();
        // A box with zero geometry and no offset makes lineBack lay out the whole element from the
        // window's top, leading space included.
        out->kind = BOX_ELEMENT;
        out->element = start;
        out->offset = -1;
    }
    return *distance > 0;
}

// ---- Line back ----------------------------------------------------------

void TextView::lineBack(int32_t *distanceOut, int32_t *second)
{
    _Bracket bracket(surface);
    if (!book || !fc) return;
    if (second) *second = 0;
    if (distanceOut) *distanceOut = 0;
    if (!(mode & TV_MODE_VALID)) onPaint(0, 0, clientWidth, clientHeight, false);
    std::vector<DisplayBox *> doc = _boxes(list->document);
    DisplayBox *firstVisible = nullptr;
    for (DisplayBox *b : doc)
        if (b->top >= 0) {
            firstVisible = b;
            break;
        }
    ComputedStyle *ts = STYgetStyle(stylesheet, nullptr, book, top.element);
    // Lines cannot be stepped through in columns or without a visible box, so the view jumps back
    // by element.
    if (!firstVisible || (ts && (ts->flags & (1u << STY_FLAG_COLUMN)))) {
        Eid e = !firstVisible ? (_isAtEnd(top.kind) ? ETlastDescendant(book, top.element) : top.element - 1)
                              : (top.offset < 0 ? top.element - 1 : top.element);
        if (e >= root) goToElement(e, true, false, true);
        return;
    }
    DisplayBox found = {};
    int32_t d = 0;
    DisplayBox *graphic = top.kind == BOX_INLINE ? (DisplayBox *)TREEfind(list->document, &top) : nullptr;
    if (graphic && graphic->offset >= 1) {
        // Goes back no further than the graphic's start: with 25 pixels hidden and a step of 40,
        // it moves by 25.
        int32_t step = std::min((int32_t)TV_GRAPHIC_STEP, graphic->offset);
        graphic->offset -= step;
        graphic->top -= step;
        graphic->lineTop -= step;
        found = *graphic;
        d = step;
        // found was copied before shiftBoxes and has to be moved by hand. The graphic in the list,
        // raised just above, comes back to its old top through the shift while its bottom moves
        // down.
        found.top += step; // where it lands after the shift
        found.lineTop += step;
        found.bottom += step;
    } else {
        if (!findPreviousLine(&d, &found)) return;
        // Of a tall graphic just the last strip comes into view. Were the step 40, a height of 300
        // would give an offset of 260, and the scroll would shrink by the same 260.
        if (found.kind == BOX_INLINE && found.bottom - found.top > TV_GRAPHIC_STEP) {
            int32_t height = found.bottom - found.top;
            found.offset = height - TV_GRAPHIC_STEP;
            d -= height - TV_GRAPHIC_STEP;
            found.bottom = found.top + TV_GRAPHIC_STEP;
        }
        // Its line's top comes to the window's top (an icon keeps its place in the line).
        found.bottom -= found.lineTop;
        // lineTop is what both edges are reduced by, so it is zeroed after them.
        found.top -= found.lineTop;
        found.lineTop = 0;
    }
    // The original may change or go in the cleanup below, yet every comparison there needs it as
    // the border between old and new boxes.
    DisplayBox firstVis = *firstVisible;
    if (host) host->scrollClient(d);
    if (distanceOut) *distanceOut = d;
    damageLeft = 0;
    damageTop = 0;
    damageRight = clientWidth;
    damageBottom = d;
    shiftBoxes(d);
    firstVis.top += d;
    firstVis.bottom += d;
    firstVis.lineTop += d;
    top = found;
    // Space boxes from the first one below the window on go.
    DisplayBox firstSpaceBelow = {};
    bool haveSpaceBelow = false;
    for (DisplayBox *b : _spaces(list->spaces)) {
        // The first space below the window stays if it is in columns; those after it go in either
        // case. The copy serves as a limit for the boxes below.
        if (!haveSpaceBelow && b->top >= clientHeight) {
            firstSpaceBelow = *b;
            haveSpaceBelow = true;
            if (b->inColumns) continue;
        }
        if (haveSpaceBelow) ILISTremoveData(list->spaces, b);
    }
    for (DisplayBox *b : _boxes(list->document)) {
        // Boxes before the old first line are produced again by the strip's layout. Below the
        // window, those ahead of the first space there are kept.
        if (DLISTcompareDocument(b, &firstVis, book) < 0) removeBox(b);
        else if (b->top >= clientHeight &&
                 (!haveSpaceBelow || DLISTcompareDocument(b, &firstSpaceBelow, book) > 0))
            removeBox(b);
    }
    // Space boxes before the first visible box are laid out again with the band.
    for (DisplayBox *b : _spaces(list->spaces))
        if (DLISTcompareDocument(b, &firstVis, book) < 0) ILISTremoveData(list->spaces, b);
    // What lies below is on the screen already; the new line's descent may reach into it.
    if (surface) surface->clip(0, d + (found.kind == BOX_TEXT_BEFORE || found.kind == BOX_TEXT || found.kind == BOX_TEXT_AFTER ? found.extra : 0));
    _layoutFromBox(found, 0, d - 1);
    if (surface) surface->clip(0, 0);
    // With the list complete, bottom is the last box in document order that ends inside the
    // window, or the new line if none does.
    DisplayBox last = found;
    for (DisplayBox *b : _boxes(list->document))
        if (b->bottom <= clientHeight) last = *b;
    bottom = last;
    _updateScrollPosition();
    damageTop = damageBottom = damageLeft = damageRight = -1;
}

// ---- Pages --------------------------------------------------------------

void TextView::pageForward()
{
    _Bracket bracket(surface);
    if (!book || !fc) return;
    if (!(mode & TV_MODE_VALID)) onPaint(0, 0, clientWidth, clientHeight, false);
    std::vector<DisplayBox *> doc = _boxes(list->document);
    if (doc.empty()) return;
    DisplayBox *firstAccepted = nullptr, *lastAccepted = nullptr;
    for (DisplayBox *b : doc) {
        // Boxes that overlap the last accepted one belong to the same line; skipping them keeps
        // the line's first box as the candidate.
        if (lastAccepted && b->top < lastAccepted->bottom) continue;
        if (b->bottom < clientHeight || (b->kind == BOX_INLINE && b->top < clientHeight)) {
            if (!firstAccepted) firstAccepted = b;
            lastAccepted = b;
        }
    }
    DisplayBox *first = doc.front(), *lastAll = doc.back();
    DisplayBox *graphic = !lastAccepted && first->kind == BOX_INLINE && !first->inColumns ? first : nullptr;
    if (!graphic && lastAccepted && lastAccepted->kind == BOX_INLINE && !lastAccepted->inColumns &&
        lastAccepted->bottom > clientHeight)
        graphic = lastAccepted;
    if (graphic && isInlineGraphic(graphic->element)) {
        DisplayBox b = *graphic;
        // Pages within the graphic and keeps an eighth of the window as overlap: in a window of
        // 800, a graphic at the top advances by 700, one starting at 200 by 500.
        b.offset += clientHeight - b.top - (clientHeight >> 3);
        _pageTo(b);
        return;
    }
    if (lastAccepted && lastAccepted->inColumns && bottom.element) {
        restartAtBox(lastAccepted);
        return;
    }
    // Paging to the current top, or to the sole line that fits, would show the same page again. In
    // that case the jump goes to the element after the last box, if it is still under the root.
    if (lastAccepted && !_samePosition(*lastAccepted, top) && lastAccepted != firstAccepted) {
        _pageTo(*lastAccepted);
        return;
    }
    Eid next = lastAll->element + 1;
    if (ETisInSubtree(book, next, root)) goToElement(next, true, true, false);
}

// Keeps a single record that the next graphic overwrites. pageBack clears it before measuring and
// then checks that it belongs to the element it chose.
void TextView::noteInlineGraphic(Eid element, int kind, int32_t height, int32_t x)
{
    pageBackGraphic.element = element;
    pageBackGraphic.kind = kind;
    pageBackGraphic.height = height;
    pageBackGraphic.x = x;
}

void TextView::pageBack()
{
    _Bracket bracket(surface);
    if (!book || !fc) return;
    if (!(mode & TV_MODE_VALID)) onPaint(0, 0, clientWidth, clientHeight, false);
    DisplayBox *first = nullptr;
    for (DisplayBox *b : _boxes(list->document))
        if (b->top >= 0) {
            first = b;
            break;
        }
    if (first && first->kind == BOX_INLINE && isInlineGraphic(first->element) &&
        (first->offset >= clientHeight || (first->element == root && first->offset >= 1))) {
        DisplayBox b = *first;
        // Goes back by seven eighths of the window but not past the graphic's start. With a window
        // of 800, an offset of 1500 becomes 800.
        b.offset = clientHeight - (clientHeight >> 3) >= b.offset ? 0 : b.offset + (clientHeight >> 3) - clientHeight;
        _pageTo(b);
        return;
    }
    // Measure backward from the top element until a window's height is filled.
    Eid old = top.element ? top.element : 1;
    Eid candidate = old;
    pageBackGraphic = TvGraphicRecord();
    mode |= TV_MODE_PAGE_BACK;
    EtWalk *w = ETnewWalk(book, root, old, ET_WALK_ENTER, -1, 1);
    Eid node;
    int event;
    int32_t x = 0, y = 0, lb = 0;
    // Going backward, an element's end comes before its beginning, and y adds up the heights of
    // both parts.
    while (w && ETwalkNext(w, &node, &event)) {
        if (node == old) continue;
        if (event == ET_WALK_LEAVE) {
            if (!startsLine(-1, w, node) && isHidden(node)) continue;
            layoutOne(node, 0, 0, clientHeight, FMT_MEASURE | FMT_AT_END, &x, &y, &lb, STAGE_START);
        } else {
            layoutOne(node, 0, 0, clientHeight, FMT_MEASURE | FMT_OWN_ONLY, &x, &y, &lb, STAGE_START);
        }
        // Tested before the candidate is taken, so the element that overflows is left out. With a
        // window of 100 and elements of 40, y reaches 40, 80 and 120, and the second becomes the
        // candidate.
        if (y >= clientHeight) break;
        if (event == ET_WALK_ENTER) candidate = node;
    }
    ETfreeWalk(w);
    mode &= ~TV_MODE_PAGE_BACK;
    Eid e = nearestShownElement(2, candidate);
    // Nothing above fits into a window, so the nearest shown element before the old top is taken;
    // otherwise the page would not move.
    if (e >= old) e = nearestShownElement(-2, old == root ? old : old - 1);
    if (e > old) e = old; // the element before was an ancestor: nothing shown lies above
    if (pageBackGraphic.element == e && isInlineGraphic(e) && pageBackGraphic.height > clientHeight) {
        DisplayBox b = {};
        b.kind = BOX_INLINE;
        b.element = e;
        // Opens a tall graphic near its end and leaves an eighth of the window below it: with a
        // height of 2000 and a window of 800 the offset is 1300, which shows the last 700 pixels.
        b.offset = pageBackGraphic.height + (clientHeight >> 3) - clientHeight;
        b.left = pageBackGraphic.x;
        _pageTo(b);
        return;
    }
    Eid was = top.element;
    ViewPosition before = top;
    goToElement(e, true, true, true);
    // The jump ended where it began, so the start has been reached and the host signals it.
    if (top.element == was && _samePosition(top, before) && host) host->beep();
}
