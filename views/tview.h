// Text view core: the book laid out from a top position into the window
// band through the formatter, every piece drawn on a drawing surface and
// recorded in the display list, and repaints redrawn from that list. The
// window itself (scroll bars, the real surface) is the framework's adapter
// over TextSurface and TextHost. Input and hit-testing (tvinput.cpp),
// selection and copy (tvsel.cpp) and the services the view API calls
// (tvserv.cpp) work on the same object.
#pragma once

#include <cstdint>
#include <string>

#include "bookstore/et.h"
#include "bookstore/hit.h"
#include "style/sty.h"
#include "views/dlist.h"
#include "views/fmt.h"
#include "views/tvsurf.h"

struct AnnotSet;
struct Err;
struct EtWalk;
class TextView;

enum {
    TV_ERR_ICON = 6151,    // no icon picture at all (the last path tried)
    TV_ERR_MISSING = 6160, // setBook or reset without an object (its name)
    TV_ERR_TWICE = 6161,   // a second setBook
    TV_ERR_NO_ROOT = 6163, // reset to root 0 ("EIDNULL")
    TV_ERR_MAKE = 8010,    // something cannot be made ("font from style")
    TV_ERR_NO_STYLE = 2255, // an element without a computed style (tag name)
    TV_ERR_COPY_LIMIT = 4152 // the selected text is longer than the limit (the limit)
};

// Mode bits.
enum : uint32_t {
    TV_MODE_INPUT_OFF = 0x0001, // presses go to the element-event callback; the view selects nothing
    TV_MODE_VALID = 0x0002,     // the display list covers the whole window
    TV_MODE_TRACK = 0x0004,     // paint hooks also report to the position search
    TV_MODE_MOVES = 0x0008,     // mouse moves set the cursor
    TV_MODE_NO_RECORD = 0x0010, // draw, record nothing
    TV_MODE_TEXT_DONE = 0x0020, // the text-position search is finished
    TV_MODE_TEXT_SEEN = 0x0040, // the text-position search has seen its target run
    TV_MODE_PAGE_BACK = 0x0080, // a page-back measurement is running
    TV_MODE_HSCROLL = 0x0800    // the window has a horizontal scroll bar
};

enum {
    TV_BAND_MARGIN = 25,  // layout band: 25 .. document width - 25
    TV_ICON_GAP = 6,      // between an icon and its text or margin
    TV_MARK_GAP = 8,      // the same for an annotation mark
    TV_ICON_NUDGE = 4,    // a different icon at an occupied place moves this far right and down
    TV_PAGE_OVERLAP = 19, // pixels a horizontal page keeps
    TV_DEFAULT_WIDTH = 50, // width of an element without one, and the margin, in the document width
    TV_GRAPHIC_STEP = 24  // pixels of a tall inline graphic a line step moves
};

// One input event of the view's window; every field is 32-bit.
//   size: width, height; paint: x, y, width, height, detail 1 to accumulate only;
//   button and double click: x, y (client), detail +1 press, -1 release, 0 drag,
//   button TV_BUTTON_*, keys TV_KEY_*, time; move: x, y; key: the key code in detail.
struct TvEvent {
    int32_t kind;
    int32_t x, y;
    int32_t width, height;
    int32_t detail;
    int32_t button;
    int32_t keys;
    int32_t time;
};
enum {
    TV_EVENT_SIZE = 0,
    TV_EVENT_PAINT = 1,
    TV_EVENT_BUTTON = 2,
    TV_EVENT_MOVE = 3,
    TV_EVENT_DOUBLE = 4,
    TV_EVENT_KEY = 5,
    TV_EVENT_CAPTURE_LOST = 6, // another window took the mouse during a drag
    TV_BUTTON_LEFT = 2,
    TV_BUTTON_OTHER = 4,       // ignored
    TV_BUTTON_RIGHT = 8,
    TV_KEY_CONTROL = 1,
    TV_KEY_SHIFT = 2
};

// Click states of the view.
enum {
    TV_CLICK_IDLE = 0,          // also after a double click on an icon
    TV_CLICK_ICON_DOWN = 1,
    TV_CLICK_ICON_UP = 2,
    TV_CLICK_MARK_DOWN = 3,
    TV_CLICK_MARK_UP = 4,
    TV_CLICK_OBJECT_DOWN = 5,
    TV_CLICK_OBJECT_UP = 6,
    TV_CLICK_TEXT_DOWN = 7,     // a selection is dragged; also after a double click on text
    TV_CLICK_TEXT_UP = 8
};

enum {
    TV_SCROLL_BAND = 15,        // a drag this close outside the top or bottom edge scrolls
    TV_SCROLL_WAIT = 30,        // milliseconds an auto-scroll round waits for input
    TV_COPY_LIMIT = 8192,       // characters of selected text copied without a warning
    TV_TAG_MAX = 256            // characters of one tag copied
};

// Whole-element offsets of a selection (both ends the same element).
enum {
    TV_SEL_SUBTREE = -1,        // the element and its subtree
    TV_SEL_ICON = -2,           // chosen through its icon
    TV_SEL_MARK = -3,           // chosen through its annotation mark
    TV_SEL_OBJECT = -4          // its inline object
};

// The selection. Flags: TV_SEL_MAKING from the press (or setSelection) to the
// release: the moving end may be extended; TV_SEL_PRESENT from the first finish
// to the clear; TV_SEL_START_MOVES the start is the moving end (the anchor is
// the end). Start is never after end in document order; the end is inclusive
// (its offset is the last selected character). Offsets are 32-bit; the
// whole-element offsets are TV_SEL_*.
struct TvSelection {
    DisplayBox start;
    DisplayBox end;
    int16_t copyFormat;   // 0 text, 1 tags and text, 2 text and generated text, 3 all
    uint32_t flags;
};
enum : uint32_t {
    TV_SEL_MAKING = 1,
    TV_SEL_PRESENT = 2,
    TV_SEL_START_MOVES = 4
};

// The name of the copied-location record in the named-data store.
#define TV_SAVED_LOCATION "SGML_LOC"

// The owner's callbacks, each called with the view and the view's callback data.
struct TvOwnerCallbacks {
    // An element's script is launched (count 1, 0 for a right press on an icon).
    void (*elementScript)(TextView *view, void *data, Eid element, int count);
    // A press (count 1) or double click (2) on an element, at document x and window y.
    void (*elementEvent)(TextView *view, void *data, Eid element, int count, int32_t x, int32_t y);
    // The selection changed: a text range, an icon's element, a mark's
    // element, anything is selected; a copied location of this view exists.
    void (*selectionChanged)(TextView *view, void *data, bool text, bool icon, bool mark, bool any, bool saved);
    // The layout width less the margins, and the height, after a size change.
    void (*sizeChanged)(TextView *view, void *data, int32_t width, int32_t height);
};

// Liveness of a view across calls that may destroy it (callbacks, pending
// messages): a guard on the stack is told when the view goes away.
struct TvAlive {
    explicit TvAlive(TextView *view);
    ~TvAlive();
    TextView *view;
    TvAlive *next;
    bool alive;
};

// The inline objects a view shows: asked by the formatter's inline-object
// hook to place one (moving the pen past it, recording its box of kind 6
// through TextView::recordBox), and told when its box goes away. Without
// one, inline objects place nothing.
class InlineObjects {
public:
    virtual ~InlineObjects() {}
    virtual void place(TextView *view, const char *name, const char *arguments, Eid element, int32_t available,
                       int32_t *penX, int32_t *penY, int32_t *lineBottom, int32_t offset, uint32_t flags) = 0;
    virtual void removed(TextView *view, const DisplayBox *box) = 0;
    // Draws a recorded box again (recording nothing).
    virtual void redraw(TextView *view, const DisplayBox *box, uint32_t flags) { (void)view, (void)box, (void)flags; }
    // The display list was dropped; resized when the window's size or the
    // stylesheet changed, which pictures are laid out for.
    virtual void cleared(TextView *view, bool resized) { (void)view, (void)resized; }
};

// Called when the top position changed: with the new top element and the
// reason (0 a jump, 1 a page step, 2 a line step).
typedef void (*TvPositionChanged)(TextView *view, void *data, Eid top, int reason);

// The state of the searches a view runs while laying out; one per view, so
// a search in one view never sees another's.
struct TvLineSearch {       // the line above the first visible one
    DisplayBox target;
    DisplayBox candidate;   // the line-start box found so far (element 0: none)
    DisplayBox firstScreen; // the first box in screen order
    int32_t distance;
    bool done;
    bool realAfterSpace;    // a real box followed a space-box candidate
    bool beforeScreen;      // a box before the first screen box was laid out
    bool targetLeft;        // the target (of a kind 8 to 14) has had its element left
    int32_t lineStarts;     // line-start boxes taken as candidates so far
};
struct TvTextSearch {       // the line that holds a character
    int state;              // 0 none, 1 a line has started, 2 done
    Eid element;
    int32_t offset;
    int32_t x, y, length;   // the run holding it, once found
    Eid lineElement;        // the current line-start run
    int32_t lineOffset, lineLength, lineX, lineY, lineBottom;
};
struct TvGraphicRecord {    // the last inline graphic a page-back measurement met
    Eid element;
    int kind;
    int32_t x, height;
};

// Walk flags of the view (the formatter's owner flags).
enum : uint32_t {
    TV_FLAG_REDRAW = 0x0002, // redraw of a recorded icon at its recorded left edge
    TV_FLAG_TRACK = 0x0400   // text runs only go to the text-position search
};

// Invariants: `book`, `stylesheet`, `root` and `fc` are all unset until
// setBook succeeds and all set after it; the book never changes (a second
// setBook is refused), reset only moves `root` and `stylesheet`. `list`
// exists from construction to destruction (empty until a book is laid
// out); TV_MODE_VALID is set only while it covers the whole window. The
// four damage edges are -1 together except while a step or paint collects
// its damage.
// `guards` lists the TvAlive guards on the stack of calls into the view;
// the destructor marks each of them dead before anything is freed.
class TextView {
public:
    TextView(TextSurface *surface, TextHost *host, uint32_t mode);
    ~TextView();
    TextView(const TextView &) = delete;
    TextView &operator=(const TextView &) = delete;

    // Attaches the book once: the top position becomes the root. False with
    // TV_ERR_TWICE for a second call, TV_ERR_MISSING for a NULL argument.
    bool setBook(EtBook *book, Eid root, StyleSheet *stylesheet);
    // The client size changed: the computed styles are flushed, the display
    // list dropped and the top restarts at its element's start.
    void onSize(int32_t width, int32_t height);
    // A paint request for a client rectangle: from the display list when it
    // is valid, else a layout of the window from the top position.
    void onPaint(int32_t x, int32_t y, int32_t width, int32_t height, bool accumulateOnly);
    // Lays out and draws from a position (offset < 0: the element's start)
    // down to the band's bottom, walking on through siblings and parents.
    void layoutFrom(int32_t *penX, int32_t *penY, int32_t *lineBottom, int32_t bandTop, int32_t bandBottom,
                    Eid element, int32_t offset, uint32_t flags, int stage);
    // Redraws every recorded box that reaches into the band.
    void repaintBand(int32_t bandTop, int32_t bandBottom, uint32_t flags);
    // Draws one recorded box again, skipping characters of a text box.
    void redrawBox(const DisplayBox *box, int32_t skip, uint32_t flags);
    // Drops the display list.
    void clearDisplayList();
    // Shows another root or stylesheet of the book: the list is dropped, the
    // ranges set again, and with scroll the view goes to the root. False with
    // TV_ERR_MISSING without a stylesheet, TV_ERR_NO_ROOT for root 0.
    bool reset(Eid root, StyleSheet *stylesheet, bool scroll);
    // The widest element edge of the root's subtree (left indent + width, a
    // width of 0 or less counting as TV_DEFAULT_WIDTH).
    int32_t measureDocumentWidth();
    // Resets the horizontal offset and sets the horizontal scroll bar; without
    // it the document is as wide as the window.
    void setHorizontalRange();
    // A scroll-bar or key action: axis 1 horizontal (the new position, code 1
    // page back and 2 page forward keeping TV_PAGE_OVERLAP pixels), axis 2
    // vertical (code 0 thumb at an element number, 6 home, 7 end).
    void onScroll(int axis, int code, int32_t position);
    // Makes the element, or the nearest shown element that starts a line,
    // the top position (kind 0) and drops the display list. Searches forward
    // (and backward when wrap and none follows), or backward. When the
    // element found is not the one asked for, the view goes instead to the
    // end of the nearest text before it, when that lies closer. Nothing for
    // an element outside the root's subtree.
    void goToElement(Eid element, bool redraw, bool forward = true, bool wrap = true);
    // Makes the line holding the character the top position (kind 5 at the
    // line's first run) by a measuring layout from the nearest shown element
    // before the text; an offset beyond the text counts as 0. Hidden or
    // column text goes to the element instead.
    void goToText(Eid textNode, int32_t offset, bool redraw);
    // The jumps with the owner told of the new top.
    void scrollTo(Eid element, bool redraw, bool forward);
    void scrollToText(Eid textNode, int32_t offset, bool redraw);
    // The first text node from the element (forward or backward) that is
    // not a column and not inside hidden content; 0 when none.
    Eid nearestTextNode(bool forward, Eid element);
    // The element's inline property names a raster, vector or equation graphic.
    bool isInlineGraphic(Eid element);

    // Line and page steps: the pixels that stay are moved with one device
    // scroll and only the uncovered band is laid out. The distance out is the
    // device scroll's dy (the second value is always 0).
    void lineForward(int32_t *distance = nullptr, int32_t *second = nullptr);
    void lineBack(int32_t *distance = nullptr, int32_t *second = nullptr);
    void pageForward();
    void pageBack();
    // The box that starts the line above the first visible one, and how far
    // to scroll to bring it in; false when there is none.
    bool findPreviousLine(int32_t *distance, DisplayBox *out);
    // Takes a box out of both trees (telling the inline objects of kind 6 ones).
    void removeBox(DisplayBox *box);
    // Moves every box (and space box) by dy.
    void shiftBoxes(int32_t dy);
    // Lays out and paints from y to the window bottom after the box.
    void fillBelow(const DisplayBox *box, int32_t y);
    // Makes an in-columns box the top and lays the window out again from it.
    void restartAtBox(const DisplayBox *box);
    // Observers of the searches, called by the paint hooks.
    void trackLineStart(const DisplayBox &box);
    void trackTextRun(Eid element, int32_t offset, int32_t length, int32_t x, int32_t y, int32_t height);
    void noteInlineGraphic(Eid element, int kind, int32_t height, int32_t x);
    // Records a box drawn by an inline object (or any other box) as the hooks do.
    void recordBox(const DisplayBox &box);

    // Search hits shown highlighted (NULL: none); the window is repainted.
    void setHits(HitList *hits);
    // Highlights the selection and the hits over the boxes of the clip range
    // (first box and the position just after the last box of what was just
    // drawn; NULL: every box). A hit is highlighted only outside the selection.
    void paintHighlights(const DisplayBox *clipStart, const DisplayBox *clipEnd);
    // The parts of a box outside a range: before its start and after its end
    // (element 0 when there is none); false when nothing lies outside.
    bool clipBoxOutsideRange(const DisplayBox *box, const DisplayBox *start, const DisplayBox *end,
                             DisplayBox *before, DisplayBox *after);
    // Exchanges the colours over the characters of a selection range (ends
    // inclusive unless the flag says otherwise), or of a whole element for
    // the whole-element offsets: a second call takes the highlight back.
    void toggleRange(const DisplayBox &from, bool fromExclusive, const DisplayBox &to, bool toExclusive);

    // ---- Input and hit-testing (tvinput.cpp) ----
    // Dispatches an event by kind; a drag held just outside the window
    // scrolls and extends the selection round after round (processing
    // pending messages in between) until the button is released, the drag
    // comes back inside, the capture is lost or the view is destroyed.
    void onEvent(const TvEvent &event);
    // The box under a point (document x, window y), edges included; an icon
    // or mark yields to a text or object box under the point that follows it.
    DisplayBox *hitTest(int32_t x, int32_t y);
    // The click state machine (x in window coordinates).
    void onButton(int32_t x, int32_t y, int32_t detail, int32_t button, int32_t keys, int32_t time, bool isDouble);
    // The hand cursor over what can be activated, else the default (while moves are tracked).
    void onMouseMove(int32_t x, int32_t y);
    // Key codes 0 and 1 line back and forward, 4 and 5 page back and forward, 6 home, 7 end.
    void onNavigationKey(int32_t x, int32_t y, int32_t code, int32_t time);
    // Stores the hit list (NULL: none); with redraw the window is redrawn.
    void setHitList(HitList *hits, bool redraw);
    // Steps through the hits inside the root, scrolling the view to the hit
    // found; false (the view unmoved) when there is none.
    bool firstHit();
    bool nextHit();
    bool previousHit();
    void setOwnerCallbacks(const TvOwnerCallbacks &callbacks, void *data);

    // ---- Selection and copy (tvsel.cpp) ----
    // The character under x in the box (element 0: the box under the point is
    // found first); false when there is none. Other kinds keep their offset.
    bool pointToOffset(DisplayBox *box, int32_t x, int32_t y);
    // The text of a position from its offset to the end of its piece, white
    // space made blanks; "" for hidden text and kinds without text.
    std::string elementText(const ViewPosition &position, ComputedStyle **style);
    void startSelection(const DisplayBox *box, int32_t x, int32_t y);
    void extendSelection(const DisplayBox *box, int32_t x, int32_t y);
    // With a point (x and y not -1) the selection is extended to it (a Shift
    // click); without, a drag ends. The owner is told.
    void finishSelection(int32_t x, int32_t y, int32_t time);
    void clearSelection(bool repaint);
    // Replaces the selection (start element 0: clears it); 1.
    int setSelection(Eid startElement, int32_t startOffset, Eid endElement, int32_t endOffset);
    // Selects the word under the point, or extends the selection to it with Shift.
    void selectWord(bool shift, const DisplayBox *box, int32_t x, int32_t y);
    // The box before the given one in document order, NULL for the first.
    DisplayBox *previousBox(const DisplayBox *box);
    // The selected text (false without a selection): with the tags, with the
    // generated text and blank lines between blocks. Longer than
    // TV_COPY_LIMIT: error TV_ERR_COPY_LIMIT once, and the text so far.
    bool copySelectionText(bool tags, bool text, std::string *out);
    // Every LF up to and including offset lastLf (count of them) becomes CR LF;
    // the offsets given move with the characters.
    static void crlfText(std::string *text, int32_t lastLf, int32_t count, int32_t *start, int32_t *end);
    void setCopyFormat(int format);
    // Kinds 0 to 3: the selection as text on the clipboard (bit 0 tags, bit 1
    // generated text); 4: the copied-location record of the selection.
    void copy(int kind);
    // The selection's ends; false without a selection.
    bool getSelection(Eid *startElement, int32_t *startOffset, Eid *endElement, int32_t *endOffset);
    // The copied location when it names this view's book and root.
    bool getSavedLocation(Eid *startElement, int32_t *startOffset, Eid *endElement, int32_t *endOffset);
    void clearSavedLocation();
    void reportSelectionChange();

    // ---- Services of the view API (tvserv.cpp) ----
    // Drops the display list, redraws and tells the owner of the selection.
    void rebuild();
    // The whole window painted again.
    void redraw();
    // -1 the view selects text itself and tracks mouse moves; 1 presses go to
    // the owner; other values neither.
    void setInputMode(int inputMode);
    // The height of the element laid out alone in a width (0 or less: the
    // document width); -1 without element or format context.
    int32_t elementHeight(Eid element, int32_t width);
    // The union of the element's own boxes before its first child's; false without boxes.
    bool elementRect(Eid element, int32_t *left, int32_t *top, int32_t *width, int32_t *height);
    bool isElementVisible(Eid element);
    // The last element started in the window (cached until the next jump).
    Eid bottomElement();
    // 0 none, 1 icon, 2 annotation mark, 3 inline object, 4 text.
    int selectionKind();
    void getSizeLimits(int32_t *minWidth, int32_t *minHeight, int32_t *maxWidth, int32_t *maxHeight);
    // The window gained (1) or lost (0) activation: highlights are shown only while active.
    int setActive(int flag);
    // While busy the highlights stay as they are.
    int setBusy(int flag);
    // The hit as a range of two positions of kind 5 (offset -1: whole element).
    bool hitToRange(const struct HitRange &hit, DisplayBox *start, DisplayBox *end);
    // The part of a box inside the range (false when none): its offset,
    // length, left and right narrowed to the covered characters.
    bool clipBoxToRange(const DisplayBox *box, const DisplayBox *start, const DisplayBox *end, DisplayBox *out);
    // Width of the first n characters of a text box in its style's font.
    int32_t prefixWidth(const DisplayBox *box, int32_t n);
    // The text a box was drawn from, from its offset to the end of its piece, and its style.
    std::string boxText(const DisplayBox *box, ComputedStyle **style);

    // The annotation marks to show and the callback of their activation.
    void setActivateCallback(void (*callback)(TextView *, void *, Eid, int), AnnotSet *annotations);
    void setPositionCallback(TvPositionChanged callback, void *data);
    void setInlineObjects(InlineObjects *objects) { inlineObjects = objects; }
    // True when laying the element out begins a new line: not a column
    // element nor a text node, a line break before and a line spacing or
    // space before. With a direction, a hidden element answers false and a
    // walk given skips its hidden subtree. 2255 without a computed style.
    bool startsLine(int direction, EtWalk *walk, Eid element);
    // Hide 'c' or 'a' (isHidden), 'a' (isHiddenAll).
    bool isHidden(Eid element);
    bool isHiddenAll(Eid element);
    // The element, or the outermost of the unbroken chain of hidden ancestors above it.
    Eid outermostHiddenAncestor(Eid element);
    // The nearest element from e (direction 1 or 2 forward, -1 or -2
    // backward) that is not hidden entirely and starts a line; 1 and -1 search
    // the other way when they find none; e when none is found.
    Eid nearestShownElement(int direction, Eid element);

    TextSurface *surface;
    TextHost *host;
    uint32_t mode;
    EtBook *book;
    StyleSheet *stylesheet;
    Eid root;
    FormatContext *fc;
    DisplayList *list;
    int32_t clientWidth, clientHeight, layoutWidth;
    int32_t horizontalOffset;
    int32_t documentWidth;
    ViewPosition top;    // shown at the top of the window (left, lineTop used as the pen)
    ViewPosition bottom; // the last element started in the window
    int32_t damageTop, damageBottom, damageLeft, damageRight; // -1 when unset
    int32_t layouts;     // formatter layouts run (a work counter)
    int32_t measures;    // measure-hook calls (a work counter)
    Err *err;            // "Text view"
    HitList *hits;
    AnnotSet *annotations;
    void (*activate)(TextView *, void *, Eid, int);
    TvPositionChanged positionChanged;
    void *callbackData;
    InlineObjects *inlineObjects;
    Eid requested;       // set by a jump's text fallback while it runs
    bool forwardSearch;
    TvLineSearch lineSearch;
    TvTextSearch textSearch;
    TvGraphicRecord pageBackGraphic;
    int highlightPhase;  // 0 none, 2 the first hit, 4 further hits
    // Input and selection.
    int32_t clickState;  // TV_CLICK_*
    DisplayBox lastClicked;
    bool autoScroll;     // a drag is held in the band outside the top or bottom edge
    TvSelection selection;
    TvOwnerCallbacks owner;
    HitRange currentHit; // the hit stepped to last (firstElement 0: none)
    int lastCopyKind;
    bool activeFlag;     // highlights were last drawn for an active view
    bool windowActive, busyFlag;
    TvAlive *guards;     // the liveness guards on the stack
    // Runs one formatter layout (counted) in the layout band.
    Eid layoutOne(Eid element, int32_t offset, int32_t bandTop, int32_t bandBottom, uint32_t flags, int32_t *penX,
                  int32_t *penY, int32_t *lineBottom, int stage);

    // Draws a text run and records it as a box of the kind (4, 5 or 9); with
    // useLast the width and descent are the formatter's last measurement.
    void drawText(ComputedStyle *style, const char *text, int32_t length, int32_t x, int32_t baseline, Eid element,
                  int32_t offset, int kind, uint32_t flags, bool useLast, bool record);
    void drawRule(ComputedStyle *style, Eid element, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t flags,
                  int kind);
    // Draws an icon (kind 7) or mark (3); returns the picture width (0 without a picture).
    int32_t drawIcon(ComputedStyle *style, Eid element, int32_t x, int32_t baseline, const char *name,
                     const char *secondName, uint32_t flags, int kind);

    bool font(ComputedStyle *style);

private:
    void _setVerticalRange();
    void _updateScrollPosition();
    void _layoutFromBox(const DisplayBox &box, int32_t bandTop, int32_t bandBottom);
    void _notify(Eid oldTop, int reason);
    void _pageTo(const DisplayBox &box);
    void _scrollToHit(const HitRange &hit);
    bool _elementHasScript(Eid element, bool needIconOutside);
    // The stages of onButton: a drag, then a click by the kind of the box hit.
    struct _Click;
    void _buttonDrag(int32_t x, int32_t y, int32_t button, bool inputOn);
    void _clickText(const _Click &c);
    void _clickInline(const _Click &c);
    void _clickIcon(const _Click &c);
    void _clickMark(const _Click &c);
    // The stages of lineForward, in their order.
    struct _LineStep;
    bool _lineStepNewTop(_LineStep &st); // false: no second line, the step is a page
    void _lineStepRestart(_LineStep &st);
    void _lineStepScroll(_LineStep &st, int32_t *distanceOut);
    void _lineStepRefill(_LineStep &st);
    void _paintSelection(const DisplayBox *clipStart, const DisplayBox *clipEnd);
};
