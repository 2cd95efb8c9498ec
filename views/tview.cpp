// Text view core: the formatter's hooks draw on the surface and record boxes;
// the repaint driver lays the window out or redraws the recorded boxes.
#include "views/tview.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "bookstore/annot.h"
#include "bookstore/etnav.h"
#include "core/err.h"
#include "core/path.h"
#include "core/tree.h"

namespace {

TextView *_tv(void *owner) { return (TextView *)owner; }

// The box of a rule from (x0, y0) to (x1, y1), as a line's start is tracked
// and a drawn rule is recorded.
DisplayBox _TVruleBox(int kind, Eid element, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t flags)
{
    DisplayBox b = {};
    b.kind = kind;
    b.element = element;
    // A rule may be given in either direction, but a box needs left <= right and top <= bottom for
    // the searches and the repaint by band.
    b.left = std::min(x0, x1);
    b.right = std::max(x0, x1);
    b.top = std::min(y0, y1);
    b.bottom = std::max(y0, y1);
    b.lineTop = b.top;
    b.inColumns = (flags & FMT_COLUMNS) != 0;
    return b;
}

// The surface's font is set from the style for each measurement, so no caller has to know which
// font was last in use.
void _tvMeasure(FormatContext *, void *o, ComputedStyle *s, const char *t, int32_t n, int32_t *a, int32_t *d,
                int32_t *w)
{
    TextView *v = _tv(o);
    v->measures++;
    FontRequest r;
    FMTfontRequest(s, &r);
    if (!v->surface->setFont(r)) {
        ERRreport(v->err, TV_ERR_MAKE, "font from style");
        *a = *d = *w = 0;
        return;
    }
    v->surface->measure(t, n, a, d, w);
}

void _tvTextRun(FormatContext *fc, void *o, ComputedStyle *s, const char *t, int32_t n, int32_t x, int32_t y, Eid e,
                int32_t off, int dir, uint32_t f)
{
    TextView *v = _tv(o);
    // Line starts are tracked before drawText is called, because it returns at once for a
    // measuring pass, and tracking has to see those runs too.
    if ((v->mode & TV_MODE_TRACK) && n > 0) {
        DisplayBox b = {};
        b.kind = dir == 1 ? BOX_TEXT_BEFORE : dir == -1 ? BOX_TEXT_AFTER : BOX_TEXT;
        b.element = e;
        b.offset = off;
        b.length = n;
        b.left = x;
        // The box spans the line spacing above the baseline, with the descent kept apart in extra:
        // baseline 100 and spacing 14 give 86 to 100.
        b.top = y - STYdevice(s, STY_LINE_SPACING);
        b.right = x + fc->runWidth;
        b.bottom = y;
        b.lineTop = b.top;
        b.extra = fc->runDescent;
        b.inColumns = (f & FMT_COLUMNS) != 0;
        v->trackLineStart(b);
    }
    v->drawText(s, t, n, x, y, e, off, dir == 1 ? BOX_TEXT_BEFORE : dir == -1 ? BOX_TEXT_AFTER : BOX_TEXT, f,
                     true, true);
}

void _tvRule(FormatContext *, void *o, ComputedStyle *s, Eid e, int32_t, int32_t x0, int32_t y0, int32_t x1,
             int32_t y1, uint32_t f, int kind)
{
    TextView *v = _tv(o);
    if ((v->mode & TV_MODE_TRACK) && kind) {
        v->trackLineStart(_TVruleBox(kind, e, x0, y0, x1, y1, f));
    }
    // drawRule has no test for measuring of its own, so it has to be made here or a measuring pass
    // would draw.
    if (!(f & FMT_MEASURE)) _tv(o)->drawRule(s, e, x0, y0, x1, y1, f, kind);
}

int32_t _tvIcon(FormatContext *, void *o, ComputedStyle *s, Eid e, int32_t x, int32_t y, const char *name, uint32_t f)
{
    return _tv(o)->drawIcon(s, e, x, y, name, nullptr, f, BOX_ICON);
}

void _tvSpace(FormatContext *fc, void *o, Eid e, int32_t, int32_t y0, int32_t y1, int kind, int generated, uint32_t f)
{
    TextView *v = _tv(o);
    DisplayBox b = {};
    b.kind = kind;
    b.element = e;
    b.top = y0;
    b.bottom = y1;
    b.lineTop = y0;
    b.inColumns = (f & FMT_COLUMNS) != 0;
    if ((v->mode & TV_MODE_TRACK) && kind == BOX_SPACE_BEFORE) v->trackLineStart(b);
    // Space draws nothing, but its box is recorded so that it has a place in the display list.
    // Tracking comes first because it also applies to passes that record nothing.
    if ((f & FMT_MEASURE) || generated == 1 || (v->mode & TV_MODE_NO_RECORD)) return;
    DLISTrecord(v->list, &b);
}

// The style and icon names of an element's annotation mark; false without annotations.
bool _tvMark(TextView *v, Eid e, ComputedStyle **s, std::string *name, std::string *second)
{
    const char *linkType = nullptr;
    int32_t count = 0;
    int16_t access = 0;
    if (!v->annotations || !ANNOTsummarize(v->annotations, (int32_t)e, &linkType, &count, &access)) return false;
    *s = STYgetStyle(v->stylesheet, PATHtemplate(PATH_NAME_ANNOT_STYLE, nullptr), v->book, e);
    if (!*s) return false;
    *name = count > 1 || !linkType || !*linkType ? PATHtemplate(PATH_NAME_ANNOT, nullptr) : linkType;
    // The name is upper-cased and cut to eight characters before the "p" is added, so the second
    // name may have nine: "hyperlink" gives "HYPERLIN" and, with access 0, "HYPERLINp". The cast
    // keeps toupper within its defined range for characters above 127.
    for (char &c : *name) c = (char)toupper((unsigned char)c);
    if (name->size() > 8) name->resize(8);
    *second = access == 0 ? *name + "p" : "";
    return true;
}

// The annotation mark of an element with annotations, in front of its content.
void _tvElementStart(FormatContext *, void *o, Eid e, int32_t, int32_t *penX, int32_t *penY, int32_t *lineBottom,
                     int32_t lineSpacing, uint32_t f)
{
    TextView *v = _tv(o);
    ComputedStyle *s;
    std::string name, second;
    if (!_tvMark(v, e, &s, &name, &second)) return;
    int32_t baseline = *penY + lineSpacing;
    int32_t w = v->drawIcon(s, e, *penX, baseline, name.c_str(), second.empty() ? nullptr : second.c_str(), f,
                            BOX_ANNOT_MARK);
    // Just a mark placed in the line moves the pen. drawIcon puts it one gap to the right of the
    // pen, so two gaps leave the same space on both sides of it.
    if (STYkeyword(s, STY_ICON_POSITION) == 'i') *penX += w + 2 * TV_MARK_GAP;
    if (*lineBottom < baseline) *lineBottom = baseline;
}

// Inline objects go to the view's inline-object seam; without one they place nothing.
void _tvInline(FormatContext *, void *o, const char *name, const char *args, Eid e, int32_t available, int32_t *penX,
               int32_t *penY, int32_t *lineBottom, int32_t offset, uint32_t f)
{
    TextView *v = _tv(o);
    if (v->inlineObjects) v->inlineObjects->place(v, name, args, e, available, penX, penY, lineBottom, offset, f);
}

bool _tvIsRule(int32_t kind) { return kind == 1 || kind == 8 || (kind >= 10 && kind <= 13); }
bool _tvIsText(int32_t kind) { return kind == BOX_TEXT_BEFORE || kind == BOX_TEXT || kind == BOX_TEXT_AFTER; }

} // namespace

// The view can exist before it has a book: book and fc stay null until setBook, and the surface
// and host may be null as well. Damage edges of -1 mean that no damage is pending.
TextView::TextView(TextSurface *surface_, TextHost *host_, uint32_t mode_)
    : surface(surface_), host(host_), mode(mode_), book(nullptr), stylesheet(nullptr), root(0), fc(nullptr),
      list(DLISTnew(nullptr)), clientWidth(0), clientHeight(0), layoutWidth(0), horizontalOffset(0),
      documentWidth(0), top(), bottom(), damageTop(-1), damageBottom(-1), damageLeft(-1), damageRight(-1),
      layouts(0), measures(0), err(ERRnew("Text view")), hits(nullptr), annotations(nullptr), activate(nullptr),
      positionChanged(nullptr), callbackData(nullptr), inlineObjects(nullptr), requested(0), forwardSearch(false),
      lineSearch(), textSearch(), pageBackGraphic(), highlightPhase(0), clickState(TV_CLICK_IDLE), lastClicked(),
      autoScroll(false), selection(), owner(), currentHit(), lastCopyKind(0), activeFlag(true), windowActive(true),
      busyFlag(false), guards(nullptr)
{
    if (host) host->clientSize(&clientWidth, &clientHeight);
    layoutWidth = clientWidth;
    // A provisional range for the vertical axis, replaced in setBook once the number of elements
    // is known.
    if (host) host->setScroll(2, 0, 1, 10);
    setInputMode(-1);
}

TextView::~TextView()
{
    // A call still running in this view may hold a guard on its stack; marking it dead lets that
    // call return without touching the freed object, as onSize does after its callback.
    for (TvAlive *g = guards; g; g = g->next) g->alive = false;
    delete fc;
    DLISTdestroy(list);
    ERRdestroy(err);
}

// Works once per view; later changes of root or style go through reset. The arguments are checked
// before anything is stored, so a refused call leaves the view as it was. The list gets its book
// and the formatter its hooks before goToElement, which needs both the tree and the styles.
bool TextView::setBook(EtBook *book_, Eid root_, StyleSheet *stylesheet_)
{
    if (book) {
        ERRreport(err, TV_ERR_TWICE);
        return false;
    }
    const char *missing = !stylesheet_ ? "style database" : !book_ ? "element tree" : !root_ ? "root" : nullptr;
    if (missing) {
        ERRreport(err, TV_ERR_MISSING, missing);
        return false;
    }
    book = book_;
    root = root_;
    stylesheet = stylesheet_;
    DLISTsetBook(list, book);
    top = ViewPosition();
    top.element = root;
    // Offset -1 makes layoutFrom start at the element itself; 0 or more would resume inside its
    // text.
    top.offset = -1;
    bottom = ViewPosition();
    fc = new FormatContext(book, root, stylesheet, this);
    FormatHooks h = {};
    h.measure = _tvMeasure;
    h.textRun = _tvTextRun;
    h.rule = _tvRule;
    h.icon = _tvIcon;
    h.verticalSpace = _tvSpace;
    h.elementStart = _tvElementStart;
    h.inlineObject = _tvInline;
    fc->setHooks(h);
    _setVerticalRange();
    setHorizontalRange();
    goToElement(root, true);
    return true;
}

void TextView::_setVerticalRange()
{
    // A vertical scroll position is an element's distance from the root. With 200 elements the
    // page is 10 and the range ends at 199 + 10 = 209, so even the last element, at 199, has a
    // page after it.
    int32_t count = (int32_t)(ETlastDescendant(book, root) - root + 1);
    int32_t page = std::max(count / 20, (int32_t)1);
    if (host) host->setScroll(2, 0, page, count - 1 + page);
}

// Keeps the book but changes root and style sheet, so the recorded boxes are dropped. With scroll
// false the top keeps its old element, and the caller has to place it and ask for the repaint.
bool TextView::reset(Eid root_, StyleSheet *stylesheet_, bool scroll)
{
    if (!stylesheet_) {
        ERRreport(err, TV_ERR_MISSING, "style database");
        return false;
    }
    if (!root_) {
        ERRreport(err, TV_ERR_NO_ROOT, "EIDNULL");
        return false;
    }
    if (!book || !fc) return false;
    root = root_;
    stylesheet = stylesheet_;
    fc->retarget(nullptr, root, stylesheet);
    clearDisplayList();
    if (inlineObjects) inlineObjects->cleared(this, true);
    _setVerticalRange();
    setHorizontalRange();
    if (scroll) goToElement(root, true);
    return true;
}

int32_t TextView::measureDocumentWidth()
{
    int32_t widest = 0;
    EtWalk *w = ETnewWalk(book, root, root, ET_WALK_ENTER, 1, 1);
    Eid node;
    int event;
    while (w && ETwalkNext(w, &node, &event)) {
        if (event != ET_WALK_ENTER) continue;
        ComputedStyle *s = STYgetStyle(stylesheet, nullptr, book, node);
        if (!s) continue;
        int32_t width = STYdevice(s, STY_WIDTH);
        // An element without a width counts with the default one after its left indent, so indent
        // 40 gives 40 + TV_DEFAULT_WIDTH. Right indents play no part.
        widest = std::max(widest, STYdevice(s, STY_LEFT_INDENT) + (width > 0 ? width : (int32_t)TV_DEFAULT_WIDTH));
    }
    ETfreeWalk(w);
    return widest;
}

void TextView::setHorizontalRange()
{
    horizontalOffset = 0;
    if (!book) return;
    if (!(mode & TV_MODE_HSCROLL)) {
        // Without horizontal scrolling the document is as wide as the window; drawIcon relies on
        // this value for the right edge.
        documentWidth = clientWidth;
        return;
    }
    // Measuring walks the whole tree, so a width already known is kept.
    if (documentWidth <= 0) documentWidth = measureDocumentWidth() + TV_DEFAULT_WIDTH;
    int32_t page = std::min(std::max(clientWidth, (int32_t)1), documentWidth);
    if (host) host->setScroll(1, 0, page, documentWidth);
}

// Axis 1 is horizontal and moves by device units, axis 2 vertical and moves by elements.
// Horizontal scrolling changes just the offset: the boxes hold document coordinates, so they stay
// valid and need no new layout.
void TextView::onScroll(int axis, int code, int32_t position)
{
    if (!book) return;
    if (axis == 1) {
        // A page move is shortened by the overlap in either direction, so a strip of the old page
        // stays in sight.
        if (code == 1) position += TV_PAGE_OVERLAP;
        else if (code == 2) position -= TV_PAGE_OVERLAP;
        position = std::min(std::max(position, (int32_t)0), documentWidth);
        horizontalOffset = position;
        if (surface) surface->invalidateAll();
        if (host) host->setScroll(1, position, -1, -1);
        return;
    }
    // The old top is kept before the move, since _notify needs it to tell where the view came
    // from.
    Eid was = top.element;
    switch (code) {
    case 0:
        scrollTo(root + (Eid)std::max(position, (int32_t)0), true, false);
        return;
    case 1:
        pageBack();
        break;
    case 2:
        pageForward();
        break;
    case 3:
        lineBack();
        break;
    case 4:
        lineForward();
        break;
    case 6:
        onScroll(2, 0, 0);
        break;
    case 7:
        // The document may end in hidden elements, so the end is the last shown one searched
        // backward, turned into a distance from the root. Like code 6 it goes through the absolute
        // move and skips the _notify below.
        onScroll(2, 0, (int32_t)(nearestShownElement(-1, ETlastDescendant(book, root)) - root));
        break;
    default:
        return;
    }
    if (code >= 1 && code <= 4) _notify(was, code <= 2 ? 1 : 2);
}

// With TV_MODE_VALID gone the next paint lays the window out again instead of redrawing boxes.
// Nothing is invalidated here, so callers that want the change seen must do that themselves.
void TextView::clearDisplayList()
{
    DLISTclear(list);
    if (inlineObjects) inlineObjects->cleared(this, false);
    if ((mode & TV_MODE_MOVES) && host) host->setCursorName(nullptr);
    mode &= ~TV_MODE_VALID;
}

// Both 'c' and 'a' count as hidden, and an element without a style counts as shown. isHiddenAll
// singles out 'a', because a 'c' element may still be the place a search stops at while its
// content is skipped.
bool TextView::isHidden(Eid element)
{
    ComputedStyle *s = STYgetStyle(stylesheet, nullptr, book, element);
    char h = s ? STYkeyword(s, STY_HIDE) : 'o';
    return h == 'c' || h == 'a';
}

bool TextView::isHiddenAll(Eid element)
{
    ComputedStyle *s = STYgetStyle(stylesheet, nullptr, book, element);
    return s && STYkeyword(s, STY_HIDE) == 'a';
}

// The climb stops at the first parent that is shown or outside the root, so a hidden element above
// a shown parent is not found. Without a hidden parent the element itself comes back, whether
// hidden or not.
Eid TextView::outermostHiddenAncestor(Eid element)
{
    Eid e = element;
    for (Eid p = ETparent(book, e); p && ETisInSubtree(book, p, root) && isHidden(p); p = ETparent(book, p)) e = p;
    return e;
}

// With direction 0 this is a plain question about the element's style. With another direction a
// hidden element gives false, and the walk, if given, is moved past the whole hidden subtree as a
// side effect.
bool TextView::startsLine(int direction, EtWalk *walk, Eid element)
{
    ComputedStyle *s = STYgetStyle(stylesheet, nullptr, book, element);
    if (!s) {
        ERRreport(err, TV_ERR_NO_STYLE, ETgetName(book, element));
        return false;
    }
    char h = STYkeyword(s, STY_HIDE);
    if (direction != 0 && (h == 'c' || h == 'a')) {
        if (walk) {
            // Resume at the outermost hidden element with the opposite event, past its subtree.
            Eid top_ = element;
            for (Eid p = ETparent(book, top_); p && isHidden(p); p = ETparent(book, p)) top_ = p;
            ETwalkResume(walk, top_, direction > 0 ? ET_WALK_LEAVE : ET_WALK_ENTER);
        }
        return false;
    }
    if ((s->flags & (1u << STY_FLAG_COLUMN)) || ETisText(book, element)) return false;
    char bb = STYkeyword(s, STY_BREAK_BEFORE);
    int32_t sb = STYdevice(s, STY_SPACE_BEFORE);
    bool lineBefore = bb == 'l' || bb == 't' || sb > 0;
    // A break or space before is not enough: the element must also have some height, so a break
    // with line spacing 0 and space 0 does not start a line.
    return lineBefore && (STYdevice(s, STY_LINE_SPACING) != 0 || sb != 0);
}

// Directions 1 and -1 wrap: when nothing is found, the search runs once more from the other end
// with -2 or 2, which do not wrap, so the recursion ends. If that fails too, the result is the
// starting element, which need not start a line; goToElement checks for this.
Eid TextView::nearestShownElement(int direction, Eid element)
{
    Eid e = isHidden(element) ? outermostHiddenAncestor(element) : element;
    bool forward = direction > 0;
    EtWalk *w = ETnewWalk(book, root, e, forward ? ET_WALK_ENTER : ET_WALK_LEAVE, forward ? 1 : -1, 1);
    Eid found = 0, node;
    int event;
    while (!found && w && ETwalkNext(w, &node, &event)) {
        if (event == ET_WALK_ENTER) {
            if (ETisText(book, node)) continue;
            if (!isHiddenAll(node) && startsLine(0, nullptr, node)) found = node;
            else if (forward && isHidden(node)) ETwalkResume(w, node, ET_WALK_LEAVE);
        } else if (!forward && isHidden(node)) {
            // Going backward, the walk meets the leave event first. Resuming at the first child's
            // enter skips the content but still leads to the node's own enter event, where it can
            // be accepted.
            Eid c = ETfirstChild(book, node);
            if (c) ETwalkResume(w, c, ET_WALK_ENTER); // backward past its content
        }
    }
    ETfreeWalk(w);
    if (found) return found;
    if (direction == 1) return nearestShownElement(-2, ETlastDescendant(book, root));
    if (direction == -1) return nearestShownElement(2, root);
    return e;
}

// Moves the top to the shown line start nearest to the element, or to the text before it when that
// is closer. A hidden element is replaced by its outermost hidden ancestor first. Elements outside
// the root are ignored.
void TextView::goToElement(Eid element, bool redraw, bool forward, bool wrap)
{
    if (!book || !ETisInSubtree(book, element, root)) return;
    Eid e0 = isHidden(element) ? outermostHiddenAncestor(element) : element;
    int direction = forward ? (wrap ? 1 : 2) : (wrap ? -1 : -2);
    Eid e1 = nearestShownElement(direction, e0);
    ComputedStyle *s0 = STYgetStyle(stylesheet, nullptr, book, e0);
    if (!s0 || isHiddenAll(e1) || !startsLine(0, nullptr, e1)) return;
    // The nearest shown element lies away from the one asked for: the end of
    // the text before it may be closer.
    // An element asked for that starts no line (an inline one) lies in the
    // line of the text before the next line start, not at that line start.
    bool inlineAsked = e1 > e0 && !ETisInSubtree(book, e1, e0) && !ETisText(book, e0) && !startsLine(0, nullptr, e0);
    if (e1 != e0 && !(s0->flags & (1u << STY_FLAG_COLUMN)) &&
        (!forward || inlineAsked || (forwardSearch && !ETisInSubtree(book, e1, element)))) {
        Eid t = nearestTextNode(false, e0);
        // The text wins if the line start found lies after the element, or if the text lies
        // between the two: for element 50, line start 40 and text 45, the view goes to 45.
        if (t && (e1 > e0 || t > e1)) {
            requested = e0;
            const char *text = ETgetText(book, t);
            int32_t n = text ? (int32_t)strlen(text) : 0;
            // The last character is asked for, as that is the one next to the element; an empty
            // text uses offset 0.
            goToText(t, n > 0 ? n - 1 : 0, redraw);
            return;
        }
    }
    // If the top is already this element, the boxes remain valid and are kept; a top taken from a
    // box inside it still needs a new layout.
    if (top.element != e1 || top.kind != BOX_ELEMENT) {
        top = ViewPosition();
        top.element = e1;
        top.offset = -1;
        clearDisplayList();
        bottom.element = 0;
        bottom.offset = 0;
    }
    if (redraw && surface) surface->invalidateAll();
    if (host) host->setScroll(2, (int32_t)(e1 - root), -1, -1);
}

// The sizes are stored even before there is a book, so that setBook finds them. The layout never
// gets narrower than the minimum width, although the client area may be.
void TextView::onSize(int32_t width, int32_t height)
{
    int32_t minWidth = 0;
    getSizeLimits(&minWidth, nullptr, nullptr, nullptr);
    clientWidth = width;
    clientHeight = height;
    layoutWidth = std::max(width, minWidth);
    if (!surface || !book) return;
    if (owner.sizeChanged) {
        TvAlive guard(this);
        owner.sizeChanged(this, callbackData, layoutWidth - 2 * TV_BAND_MARGIN, height);
        // The owner's callback may destroy the view, in which case no member may be touched any
        // more.
        if (!guard.alive) return;
    }
    STYflushCache(stylesheet);
    setHorizontalRange();
    clearDisplayList();
    if (inlineObjects) inlineObjects->cleared(this, true);
    Eid e = top.element;
    // A top inside a line has coordinates of the old width, so it is replaced by the start of a
    // line at or before it; the root is kept as it is.
    if (e > root) e = nearestShownElement(-1, e);
    top = ViewPosition();
    top.element = e;
    top.offset = -1;
    surface->invalidateAll();
}

bool TextView::font(ComputedStyle *style)
{
    FontRequest r;
    FMTfontRequest(style, &r);
    return surface->setFont(r);
}

// Draws one run on its baseline and, if asked, records its box. useLast takes width and descent
// from the formatter's latest run, so it is right just while that run is being laid out.
void TextView::drawText(ComputedStyle *style, const char *text, int32_t length, int32_t x, int32_t baseline,
                        Eid element, int32_t offset, int kind, uint32_t flags, bool useLast, bool record)
{
    // A run that is being tracked goes on even when it is empty or the pass is a measuring one,
    // since the position search has to see it.
    if (((flags & FMT_MEASURE) || length <= 0) && !(flags & TV_FLAG_TRACK)) return;
    if (!font(style)) return;
    int32_t ascent = 0, descent, width;
    if (useLast && fc) {
        width = fc->runWidth;
        descent = fc->runDescent;
        int32_t a, d, w;
        // No text is measured here: the call is made for the ascent of the font just set, as the
        // formatter has kept the other two values.
        surface->measure(nullptr, 0, &a, &d, &w);
        ascent = a;
    } else
        surface->measure(text, length, &ascent, &descent, &width);
    int32_t lineSpacing = STYdevice(style, STY_LINE_SPACING);
    bool inverted = STYkeyword(style, STY_FONT_VIDEO) == 'i';
    ComputedStyle *shown = style;
    // A run marked as a hit is shown inverted even when there is no query style; if there is one,
    // its font must be set again before drawing.
    if (flags & FMT_HIT) {
        ComputedStyle *q = STYgetStyle(stylesheet, PATHtemplate(PATH_NAME_QUERY, nullptr), book, element);
        if (q) shown = q;
        inverted = true;
        if (!font(shown)) return;
    }
    if (flags & TV_FLAG_TRACK) { // only the text-position search sees the run
        trackTextRun(element, offset, length, x, baseline - lineSpacing, lineSpacing);
        return;
    }
    const char *colour = STYstring(shown, STY_FOREGROUND);
    surface->setForeground(colour ? colour : "black");
    int32_t sx = x - horizontalOffset;
    if (inverted) {
        surface->setOpaque(true);
        surface->swapColours();
    }
    surface->text(sx, baseline, text, length);
    char score = STYkeyword(shown, STY_SCORE);
    // With baseline 100 and ascent 12 the line is at 100 for 'u', 88 for 'o' and 96 for 't'.
    int32_t scoreY = score == 'u' ? baseline : score == 'o' ? baseline - ascent : baseline - ascent / 3;
    if (score == 'u' || score == 'o' || score == 't') surface->line(sx, scoreY, sx + width, scoreY);
    if (inverted) {
        // The exchange is undone straight after the run, or the runs drawn next would come out
        // inverted too.
        surface->swapColours();
        surface->setOpaque(false);
    }
    if ((mode & TV_MODE_NO_RECORD) || !record || kind == BOX_ELEMENT) return;
    DisplayBox b = {};
    b.kind = kind;
    b.element = element;
    b.offset = offset;
    b.length = length;
    // The box keeps the x before horizontalOffset is taken off, so it stays right when the view is
    // scrolled sideways.
    b.left = x;
    b.top = baseline - lineSpacing;
    b.right = x + width;
    b.bottom = baseline;
    b.lineTop = b.top;
    b.extra = descent;
    b.inColumns = (flags & FMT_COLUMNS) != 0;
    DLISTrecord(list, &b);
}

void TextView::drawRule(ComputedStyle *style, Eid element, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                        uint32_t flags, int kind)
{
    const char *colour = STYstring(style, STY_FOREGROUND);
    surface->setForeground(colour ? colour : "black");
    surface->line(x0 - horizontalOffset, y0, x1 - horizontalOffset, y1);
    // A rule of kind 0 is drawn but leaves no box, and a redrawn one has its box already.
    if (kind == 0 || (mode & TV_MODE_NO_RECORD) || (flags & TV_FLAG_REDRAW)) return;
    DisplayBox b = _TVruleBox(kind, element, x0, y0, x1, y1, flags);
    DLISTrecord(list, &b);
}

// Returns the picture's width, or 0 when none could be loaded. A measuring pass gets the same
// width without drawing, so the pen moves alike in both passes.
int32_t TextView::drawIcon(ComputedStyle *style, Eid element, int32_t x, int32_t baseline, const char *name,
                           const char *secondName, uint32_t flags, int kind)
{
    int32_t gap = kind == BOX_ANNOT_MARK ? TV_MARK_GAP : TV_ICON_GAP;
    int32_t left = TV_BAND_MARGIN + STYdevice(style, STY_LEFT_INDENT);
    int32_t right = documentWidth - TV_BAND_MARGIN - STYdevice(style, STY_RIGHT_INDENT);
    int32_t width = STYdevice(style, STY_WIDTH);
    // A style width narrows the column the icon is placed against: left 50, width 200 and an edge
    // at 500 give right = 250.
    if (kind == BOX_ICON && width != 0 && left + width < right) right = left + width;
    int32_t at = x;       // the icon's left edge, or its right edge when fromRight
    bool fromRight = false;
    // On a redraw x is the left edge of the recorded box, so the style's position must not be
    // applied a second time.
    if (!(flags & TV_FLAG_REDRAW)) {
        char position = STYkeyword(style, STY_ICON_POSITION);
        if (position == 'i') at = x + gap;
        else if (position == 'l') {
            at = left - gap;
            fromRight = true;
        } else at = right + gap;
    }
    // The picture: the named icon, the second name, then the default icon.
    const char *dir = host ? host->dataDir() : "";
    char path[1024];
    int32_t w = 0, h = 0;
    PATHformat(path, PATH_ICON, dir, name && *name ? name : "nullicon");
    intptr_t picture = host ? host->getBitmap(path, &w, &h) : 0;
    if (!picture && secondName) {
        PATHformat(path, PATH_ICON, dir, secondName);
        picture = host ? host->getBitmap(path, &w, &h) : 0;
    }
    if (!picture) {
        PATHformat(path, PATH_ICON_DEFAULT, dir);
        picture = host ? host->getBitmap(path, &w, &h) : 0;
    }
    if (!picture) {
        ERRreport(err, TV_ERR_ICON, (const char *)path);
        return 0;
    }
    DisplayBox b = {};
    b.kind = kind;
    b.element = element;
    b.left = fromRight ? at - w : at;
    b.top = baseline - h;
    b.right = b.left + w;
    b.bottom = b.top + h;
    b.lineTop = baseline - STYdevice(style, STY_LINE_SPACING);
    // The pen x asked for is kept, since the position rules may move the box away from it and a
    // layout restarted at this icon needs the original.
    b.extra = x;
    b.inColumns = (flags & FMT_COLUMNS) != 0;
    if (mode & TV_MODE_TRACK) trackLineStart(b);
    if (flags & FMT_MEASURE) return w;
    // Icons do not cover each other; the same icon drawn again stays where it is.
    for (;;) {
        // On a redraw the box finds its own record, which compares equal in the document, so it is
        // not moved. A different box in the way pushes it on step by step until the place is free.
        DisplayBox *there = (DisplayBox *)TREEfind(list->screen, &b);
        if (!there || DLISTcompareDocument(there, &b, book) == 0) break;
        b.left += TV_ICON_NUDGE;
        b.right += TV_ICON_NUDGE;
        b.top += TV_ICON_NUDGE;
        b.bottom += TV_ICON_NUDGE;
    }
    if (!(mode & TV_MODE_NO_RECORD) && !(flags & TV_FLAG_REDRAW)) DLISTrecord(list, &b);
    const char *colour = STYstring(style, STY_FOREGROUND);
    surface->setForeground(colour ? colour : "black");
    surface->picture(picture, b.left - horizontalOffset, b.top);
    return w;
}

// Lays out elements from the given one until the pen is below the band, moving the caller's pen
// along. A stage from STAGE_END on starts with the element's leave event, so its content is passed
// over.
void TextView::layoutFrom(int32_t *penX, int32_t *penY, int32_t *lineBottom, int32_t bandTop, int32_t bandBottom,
                          Eid element, int32_t offset, uint32_t flags, int stage)
{
    if (!fc || !surface) return;
    bool resume = offset >= 0;
    if (offset < 0) offset = 0;
    surface->begin();
    // Both are read after the walk as the clip for the highlights, so boxes of an earlier call
    // must not linger in them.
    list->first = DisplayBox();
    list->last = DisplayBox();
    fc->inColumns = false;
    Eid started = 0;
    if (*penY < bandBottom) {
        EtWalk *w = ETnewWalk(book, root, element, stage < STAGE_END ? ET_WALK_ENTER : ET_WALK_LEAVE, 1, 0);
        Eid node;
        int event;
        bool first = true;
        while (w && ETwalkNext(w, &node, &event)) {
            uint32_t f = flags;
            if (event == ET_WALK_LEAVE) f |= FMT_AT_END;
            if (first && resume && event == ET_WALK_ENTER) f |= FMT_IN_TEXT;
            // Stage and offset belong to the element the layout starts at; each later one begins
            // at its start.
            Eid r = layoutOne(node, offset, bandTop, bandBottom, f, penX, penY, lineBottom, first ? stage : STAGE_START);
            first = false;
            offset = 0;
            if (!(flags & FMT_MEASURE) && r && event == ET_WALK_ENTER) started = r;
            if (*penY > bandBottom) break;
        }
        ETfreeWalk(w);
    }
    fc->inColumns = false;
    if (list->first.element && list->last.element && !(flags & FMT_MEASURE)) {
        DisplayBox first = list->first, last = list->last;
        // Highlights are limited to what was just drawn: exchanging the colours of older boxes
        // again would take their highlight off.
        paintHighlights(&first, &last);
    }
    surface->end();
    // Just a layout that reaches the window's lower edge may set the bottom element; a band higher
    // up ends earlier.
    if (!(flags & FMT_MEASURE) && bandBottom >= clientHeight && started) bottom.element = started;
}

void TextView::onPaint(int32_t x, int32_t y, int32_t width, int32_t height, bool accumulateOnly)
{
    // A plain minimum would keep the -1 that marks empty damage, so the first rectangle is taken
    // as it is. The lower and right edges use a maximum, where -1 gives way by itself.
    damageTop = damageTop < 0 ? y : std::min(damageTop, y);
    damageBottom = std::max(damageBottom, y + height);
    damageLeft = damageLeft < 0 ? x : std::min(damageLeft, x);
    damageRight = std::max(damageRight, x + width);
    if (accumulateOnly) return;
    // With valid boxes the damaged band is redrawn from them; otherwise the whole window is laid
    // out whatever the damage, because the boxes for all of it have to be recorded.
    if (mode & TV_MODE_VALID)
        repaintBand(damageTop, damageBottom, 0);
    else if (fc) {
        // A top copied from a box restarts as the steps restart at a box
        // (an icon from the pen x it was asked with).
        if (top.kind != BOX_ELEMENT) {
            _layoutFromBox(top, 0, clientHeight);
        } else {
            int32_t px = top.left, py = top.lineTop, lb = top.lineTop;
            layoutFrom(&px, &py, &lb, 0, clientHeight, top.element, top.offset, 0, top.kind);
        }
        mode |= TV_MODE_VALID;
    }
    damageTop = damageBottom = damageLeft = damageRight = -1;
}

void TextView::repaintBand(int32_t bandTop, int32_t bandBottom, uint32_t flags)
{
    if (!surface) return;
    surface->begin();
    list->first = DisplayBox();
    list->last = DisplayBox();
    DisplayBox docFirst = {}, docLast = {};
    void *d;
    if (TREEfirst(list->screen, nullptr))
        while (TREEnext(list->screen, &d)) {
            const DisplayBox *b = (const DisplayBox *)d;
            // Stopping here relies on the screen order of the boxes, which goes by their top.
            if (b->top > bandBottom) break;
            // A text box ends at the baseline, but its letters reach lower: with bottom 100 and
            // descent 3 the run is still redrawn for a band starting at 102.
            int32_t reach = b->bottom + (_tvIsText(b->kind) ? b->extra : 0);
            if (reach < bandTop) continue;
            if (!list->first.element && !_tvIsRule(b->kind)) list->first = *b;
            list->last = *b;
            list->last.offset += b->length;
            // The highlights' clip range is in document order, which the
            // screen order leaves where an icon or mark ends the band.
            if (!_tvIsRule(b->kind) && (!docFirst.element || DLISTcompareDocument(b, &docFirst, book) < 0)) docFirst = *b;
            if (!docLast.element || DLISTcompareDocument(b, &docLast, book) > 0) docLast = *b;
            // Redrawing records nothing, so the tree does not change while it is being walked.
            redrawBox(b, 0, flags);
        }
    if (docFirst.element && docLast.element) {
        // The clip end becomes the position after the last character, matching the exclusive end
        // used for text. The highlights follow once the boxes are drawn, since they exchange the
        // colours already there.
        docLast.offset += docLast.length;
        paintHighlights(&docFirst, &docLast);
    }
    surface->end();
}

// Draws one recorded box again without recording it. skip leaves out that many characters at the
// start of a text run and has no effect on other kinds.
void TextView::redrawBox(const DisplayBox *b, int32_t skip, uint32_t flags)
{
    ComputedStyle *style = STYgetStyle(stylesheet, nullptr, book, b->element);
    if (!style) return;
    if (_tvIsRule(b->kind)) {
        drawRule(style, b->element, b->left, b->top, b->right, b->bottom, flags | TV_FLAG_REDRAW, b->kind);
    } else if (b->kind == BOX_ANNOT_MARK) {
        ComputedStyle *ms; // the mark again, from the annotations as they are now
        std::string name, second;
        if (!_tvMark(this, b->element, &ms, &name, &second)) return;
        // The recorded left edge and bottom serve as x and baseline, so the mark returns to its
        // place even if it had been nudged.
        drawIcon(ms, b->element, b->left, b->bottom, name.c_str(), second.empty() ? nullptr : second.c_str(),
                 flags | TV_FLAG_REDRAW, BOX_ANNOT_MARK);
    } else if (b->kind == BOX_INLINE) {
        if (inlineObjects) inlineObjects->redraw(this, b, flags | TV_FLAG_REDRAW);
    } else if (b->kind == BOX_ICON) {
        const char *name = STYstring(style, STY_ICON_TYPE);
        drawIcon(style, b->element, b->left, b->bottom, name ? name : "", nullptr, flags | TV_FLAG_REDRAW, b->kind);
    } else if (_tvIsText(b->kind)) {
        // The run's text again: content, or the generated text (or tag) it came from.
        ComputedStyle *ts = style;
        std::string text = boxText(b, &ts);
        if (text.empty()) return;
        // boxText runs to the end of the element's text, so it is cut to the characters of this
        // run.
        text.resize(std::min(text.size(), (size_t)b->length));
        int32_t x = b->left;
        if (skip > 0 && font(ts)) {
            int32_t a, d, w;
            // Capping skip at the run's size keeps measure and erase within the text. For a box at
            // offset 10 and skip 3, drawing starts at offset 13, moved right by the width of three
            // characters.
            skip = std::min<int32_t>(skip, (int32_t)text.size());
            surface->measure(text.c_str(), skip, &a, &d, &w);
            x += w;
            text.erase(0, (size_t)skip);
        }
        // The width is measured afresh, as the formatter's latest run is not this one, and no
        // second box is recorded.
        drawText(ts, text.c_str(), (int32_t)text.size(), x, b->bottom, b->element, b->offset + skip, b->kind,
                 flags, false, false);
    }
}
