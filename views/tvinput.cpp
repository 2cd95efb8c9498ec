// Input of the text view: events by kind, the box under a point, the click
// state machine, the cursor, navigation keys, the drag that scrolls while
// it is held outside the window, and the steps through search hits. What a
// selection does is tvsel.cpp; the window that delivers the events is the
// framework's.
#include <cstring>
#include <vector>

#include "bookstore/etnav.h"
#include "bookstore/etquery.h"
#include "core/tree.h"
#include "views/tview.h"

TvAlive::TvAlive(TextView *view_) : view(view_), next(view_->guards), alive(true) { view_->guards = this; }

TvAlive::~TvAlive()
{
    // Guards live on the stack, so the newest is always the one that ends.
    if (alive) view->guards = next;
}

namespace {

bool _tvIsTextKind(int32_t kind) { return kind == BOX_TEXT_BEFORE || kind == BOX_TEXT || kind == BOX_TEXT_AFTER; }

bool _tvContains(const DisplayBox *b, int32_t x, int32_t y)
{
    return b->left <= x && x <= b->right && b->top <= y && y <= b->bottom;
}

} // namespace

void TextView::setOwnerCallbacks(const TvOwnerCallbacks &callbacks, void *data)
{
    owner = callbacks;
    callbackData = data;
}

void TextView::onEvent(const TvEvent &e)
{
    bool scrolling = autoScroll; // a nested dispatch inside the loop starts no second loop
    TvAlive guard(this);
    switch (e.kind) {
    case TV_EVENT_SIZE:
        onSize(e.width, e.height);
        break;
    case TV_EVENT_PAINT:
        onPaint(e.x, e.y, e.width, e.height, e.detail != 0);
        break;
    case TV_EVENT_BUTTON:
    case TV_EVENT_DOUBLE:
        onButton(e.x, e.y, e.detail, e.button, e.keys, e.time, e.kind == TV_EVENT_DOUBLE);
        break;
    case TV_EVENT_MOVE:
        onMouseMove(e.x, e.y);
        break;
    case TV_EVENT_KEY:
        onNavigationKey(e.x, e.y, e.detail, e.time);
        break;
    case TV_EVENT_CAPTURE_LOST:
        // The drag is over without a release: it ends as a release would.
        autoScroll = false;
        if (clickState == TV_CLICK_TEXT_DOWN) {
            finishSelection(-1, -1, 0);
            if (!guard.alive) return;
            clickState = TV_CLICK_TEXT_UP;
        }
        break;
    default:
        break;
    }
    if (!guard.alive || scrolling || !autoScroll || !host) return;
    // The drag is held outside: scroll and extend again after each round of
    // pending messages, waiting for input in between. The view may be
    // destroyed by any message; it is not touched once it is gone.
    TextHost *h = host;
    for (;;) {
        h->processPending();
        if (!guard.alive || !autoScroll) return;
        onButton(e.x, e.y, e.detail, e.button, e.keys, e.time, false);
        if (!guard.alive || !autoScroll) return;
        h->waitForInput(TV_SCROLL_WAIT);
    }
}

DisplayBox *TextView::hitTest(int32_t x, int32_t y)
{
    DisplayBox *remembered = nullptr;
    void *d;
    if (!TREEfirst(list->screen, nullptr)) return nullptr;
    while (TREEnext(list->screen, &d)) {
        DisplayBox *b = (DisplayBox *)d;
        if (b->top > y) break;
        if (_tvContains(b, x, y)) {
            // An icon or mark drawn over text yields to the text box after it.
            if (b->kind == BOX_ICON || b->kind == BOX_ANNOT_MARK) {
                if (!remembered) remembered = b;
                continue;
            }
            return b;
        }
        if (remembered) break;
    }
    return remembered;
}

// The element has a script (and, when asked, the icon position 'o').
bool TextView::_elementHasScript(Eid element, bool needIconOutside)
{
    ComputedStyle *s = STYgetStyle(stylesheet, nullptr, book, element);
    if (!s) return false;
    const char *script = STYstring(s, STY_SCRIPT);
    if (!script || !*script) return false;
    return !needIconOutside || STYkeyword(s, STY_ICON_POSITION) == 'o';
}

// One button event as the click stages see it: the hit box is a copy, for a
// callback may drop the display list or the view (the guard then says so).
struct TextView::_Click {
    DisplayBox box;      // the box hit
    DisplayBox previous; // the box hit by the click before
    Eid element;         // the hit box's element
    int32_t x, y, button, keys;
    bool press, release, isDouble, left, inputOn;
    TvOwnerCallbacks cb; // the owner's callbacks as they were at the event
    void *data;
    TvAlive *guard;
};

// A drag with the left button extends the selection, scrolling by lines
// while the pointer is in the band just outside the window.
void TextView::_buttonDrag(int32_t x, int32_t y, int32_t button, bool inputOn)
{
    if (!(button & TV_BUTTON_LEFT) || !inputOn) return;
    int32_t dy = 0, dx = 0;
    if (y > clientHeight && y < clientHeight + TV_SCROLL_BAND) {
        lineForward(&dy, &dx);
        y += dy;
        x += dx;
        autoScroll = true;
    } else if (y > -TV_SCROLL_BAND && y < 0) {
        lineBack(&dy, &dx);
        y += dy;
        x += dx;
        autoScroll = true;
    } else {
        autoScroll = false;
    }
    extendSelection(nullptr, x, y);
}

// Text: a press starts a selection, a double click selects a word, a release
// runs the nearest element's script.
void TextView::_clickText(const _Click &c)
{
    if (!c.left) return;
    if (c.isDouble) {
        clickState = TV_CLICK_TEXT_DOWN;
        if (c.inputOn) selectWord((c.keys & TV_KEY_SHIFT) != 0, &c.box, c.x, c.y);
        if (c.guard->alive && c.cb.elementEvent) c.cb.elementEvent(this, c.data, c.element, 2, c.x, c.y);
    } else if (c.release) {
        if (clickState != TV_CLICK_TEXT_DOWN) return;
        clickState = TV_CLICK_TEXT_UP;
        Eid near = ETnearestElement(book, c.element);
        if (!near) near = c.element;
        if (_elementHasScript(near, true) && c.cb.elementScript) c.cb.elementScript(this, c.data, near, 1);
    } else if (c.press) {
        clickState = TV_CLICK_TEXT_DOWN;
        if (c.inputOn) startSelection(&c.box, c.x, c.y);
        else if (c.cb.elementEvent) c.cb.elementEvent(this, c.data, c.element, 1, c.x, c.y);
    }
}

// An inline object: a press selects it, a release on the same object runs its script.
void TextView::_clickInline(const _Click &c)
{
    if (!c.left || c.isDouble) return;
    if (c.release) {
        if (clickState != TV_CLICK_OBJECT_DOWN || c.previous.element != c.element) return;
        clickState = TV_CLICK_OBJECT_UP;
        if (_elementHasScript(c.element, true) && c.cb.elementScript) c.cb.elementScript(this, c.data, c.element, 1);
    } else if (c.press) {
        clickState = TV_CLICK_OBJECT_DOWN;
        setSelection(c.element, TV_SEL_OBJECT, c.element, TV_SEL_OBJECT);
        if (c.guard->alive && !c.inputOn && c.cb.elementEvent) c.cb.elementEvent(this, c.data, c.element, 1, c.x, c.y);
    }
}

// An icon: a double click runs its script, the right button asks for its
// menu, the left button selects it.
void TextView::_clickIcon(const _Click &c)
{
    if (c.isDouble) {
        clickState = TV_CLICK_IDLE;
        if (c.cb.elementScript) c.cb.elementScript(this, c.data, c.element, 1);
        if (c.guard->alive && !c.inputOn && c.cb.elementEvent) c.cb.elementEvent(this, c.data, c.element, 2, c.x, c.y);
    } else if (c.release) {
        clickState = TV_CLICK_ICON_UP;
    } else if (c.press) {
        clickState = TV_CLICK_ICON_DOWN;
        if (!c.inputOn && c.cb.elementEvent) c.cb.elementEvent(this, c.data, c.element, 1, c.x, c.y);
        if (!c.guard->alive) return;
        if (c.button == TV_BUTTON_RIGHT) {
            if (c.cb.elementScript) c.cb.elementScript(this, c.data, c.element, 0);
        } else if (c.left) {
            setSelection(c.element, TV_SEL_ICON, c.element, TV_SEL_ICON);
            if (c.guard->alive) reportSelectionChange();
        }
    }
}

// An annotation mark: a double click opens it, the right button asks for its
// menu, the left button selects it.
void TextView::_clickMark(const _Click &c)
{
    if (c.isDouble) {
        if (c.left && activate) activate(this, callbackData, c.element, 2);
    } else if (c.release) {
        clickState = TV_CLICK_MARK_UP;
    } else if (c.press) {
        clickState = TV_CLICK_MARK_DOWN;
        if (c.button == TV_BUTTON_RIGHT) {
            if (activate) activate(this, callbackData, c.element, 1);
        } else if (c.left) {
            setSelection(c.element, TV_SEL_MARK, c.element, TV_SEL_MARK);
            if (c.guard->alive) reportSelectionChange();
        }
    }
}

void TextView::onButton(int32_t x, int32_t y, int32_t detail, int32_t button, int32_t keys, int32_t time,
                        bool isDouble)
{
    if (button == TV_BUTTON_OTHER || !book) return;
    x += horizontalOffset;
    bool inputOn = !(mode & TV_MODE_INPUT_OFF);
    bool press = detail > 0 && !isDouble;
    bool release = detail < 0 && !isDouble;
    bool drag = detail == 0 && !isDouble;
    bool left = button == TV_BUTTON_LEFT;
    if (clickState == TV_CLICK_TEXT_DOWN && (press || (release && !left))) return;
    if (drag) {
        _buttonDrag(x, y, button, inputOn);
        return;
    }
    TvAlive guard(this);
    if (release && left && inputOn) {
        autoScroll = false;
        finishSelection(-1, -1, 0);
        if (!guard.alive) return;
    }
    if (press && left && (keys & TV_KEY_SHIFT) && inputOn && selectionKind() == 4) {
        finishSelection(x, y, time);
        if (guard.alive) clickState = TV_CLICK_TEXT_DOWN;
        return;
    }
    DisplayBox *hit = hitTest(x, y);
    if (!hit) {
        if (press && left && (selection.flags & TV_SEL_PRESENT)) {
            clearSelection(true);
            if (guard.alive) clickState = TV_CLICK_IDLE;
        } else if (release) {
            clickState = TV_CLICK_IDLE;
        }
        return;
    }
    _Click c = {*hit, lastClicked, hit->element, x, y, button, keys, press, release, isDouble, left, inputOn,
                owner, callbackData, &guard};
    lastClicked = c.box;
    if (_tvIsTextKind(c.box.kind)) _clickText(c);
    else if (c.box.kind == BOX_INLINE) _clickInline(c);
    else if (c.box.kind == BOX_ICON) _clickIcon(c);
    else if (c.box.kind == BOX_ANNOT_MARK) _clickMark(c);
}

void TextView::onMouseMove(int32_t x, int32_t y)
{
    if (!(mode & TV_MODE_MOVES) || !host || !book) return;
    x += horizontalOffset;
    DisplayBox *b = hitTest(x, y);
    bool hand = false;
    if (b) {
        Eid near = ETnearestElement(book, b->element);
        if (!near) near = b->element;
        if (b->kind == BOX_ANNOT_MARK) hand = true; // with or without a script
        else if (b->kind == BOX_ICON) hand = _elementHasScript(near, false);
        else hand = _elementHasScript(near, true);
    }
    host->setCursorName(hand ? "hand" : nullptr);
}

void TextView::onNavigationKey(int32_t, int32_t, int32_t code, int32_t)
{
    static const int scrollCode[8] = {3, 4, -1, -1, 1, 2, 6, 7};
    if (code < 0 || code > 7 || scrollCode[code] < 0) return;
    onScroll(2, scrollCode[code], 0);
}

void TextView::setHitList(HitList *list_, bool redraw_)
{
    hits = list_;
    currentHit = HitRange();
    if (redraw_) redraw();
}

void TextView::_scrollToHit(const HitRange &hit)
{
    currentHit = hit;
    if (hit.firstWord > 0 || hit.wordOrCount > 0) {
        int32_t n = hit.firstWord - ETgetWordNumber(book, hit.firstElement) + 1;
        Eid node;
        int32_t index, offset;
        if (ETfindWord(book, hit.firstElement, n, &node, &index, &offset, 0) >= 0) {
            scrollToText(node, offset, true);
            return;
        }
    }
    scrollTo(hit.firstElement, true, false);
}

bool TextView::firstHit()
{
    if (!hits || !book) return false;
    HitRange r = {};
    r.firstElement = ETnearestElement(book, top.element);
    if (HITseek(hits, &r) < 0) {
        r = HitRange();
        if (HITseek(hits, &r) < 0) return false;
    }
    if (r.firstElement > ETlastDescendant(book, root)) return false;
    _scrollToHit(r);
    return true;
}

bool TextView::nextHit()
{
    if (!hits || !book) return false;
    HitRange r = {};
    // The bottom element as it is now (computed when a jump dropped it).
    r.firstElement = bottomElement();
    if (HITseek(hits, &r) < 0) return false;
    Eid end = root + (Eid)(ETlastDescendant(book, root) - root + 1);
    for (;;) {
        // Hits not after the current one are passed: a step forward never goes back.
        bool passed = currentHit.firstElement &&
                      (r.firstElement < currentHit.firstElement ||
                       (r.firstElement == currentHit.firstElement && r.firstWord <= currentHit.firstWord));
        if (!passed) break;
        if (HITnext(hits, &r) < 0) return false;
    }
    if (r.firstElement >= end) return false;
    _scrollToHit(r);
    return true;
}

bool TextView::previousHit()
{
    if (!hits || !book) return false;
    HitRange r = {};
    r.firstElement = top.element;
    if (currentHit.firstElement && top.element == currentHit.firstElement) r.firstWord = currentHit.firstWord;
    HitRange from = r;
    if (HITseek(hits, &r) < 0) return false;
    // Past every hit the seek stands on the last one, which is then the one before.
    bool before = r.firstElement < from.firstElement ||
                  (r.firstElement == from.firstElement && r.firstWord < from.firstWord);
    if (!before && HITprevious(hits, &r) < 0) return false;
    if (r.firstElement < root) return false;
    _scrollToHit(r);
    return true;
}
