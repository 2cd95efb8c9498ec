// Text view core: the book laid out from a top position into the window
// band through the formatter, every piece drawn on a drawing surface and
// recorded in the display list, and repaints redrawn from that list. The
// window itself (scroll bars, input, the real surface) is the framework's
// adapter over TextSurface and TextHost; scrolling, input and selection are
// not here.
#pragma once

#include <cstdint>

#include "bookstore/et.h"
#include "style/sty.h"
#include "views/dlist.h"
#include "views/fmt.h"
#include "views/tvsurf.h"

struct Err;
struct EtWalk;

enum {
    TV_ERR_ICON = 6151,    // no icon picture at all (the last path tried)
    TV_ERR_MISSING = 6160, // setBook or reset without an object (its name)
    TV_ERR_TWICE = 6161,   // a second setBook
    TV_ERR_NO_ROOT = 6163, // reset to root 0 ("EIDNULL")
    TV_ERR_MAKE = 8010,    // something cannot be made ("font from style")
    TV_ERR_NO_STYLE = 2255 // an element without a computed style (tag name)
};

// Mode bits.
enum : uint32_t {
    TV_MODE_VALID = 0x0002,     // the display list covers the whole window
    TV_MODE_TRACK = 0x0004,     // paint hooks also report to the position search
    TV_MODE_NO_RECORD = 0x0010, // draw, record nothing
    TV_MODE_HSCROLL = 0x0800    // the window has a horizontal scroll bar
};

enum {
    TV_BAND_MARGIN = 25,  // layout band: 25 .. document width - 25
    TV_ICON_GAP = 6,      // between an icon and its text or margin
    TV_MARK_GAP = 8,      // the same for an annotation mark
    TV_ICON_NUDGE = 4,    // a different icon at an occupied place moves this far right and down
    TV_PAGE_OVERLAP = 19, // pixels a horizontal page keeps
    TV_DEFAULT_WIDTH = 50 // width of an element without one, and the margin, in the document width
};

// Walk flags of the view (the formatter's owner flags).
enum : uint32_t {
    TV_FLAG_REDRAW = 0x0002, // redraw of a recorded icon at its recorded left edge
    TV_FLAG_TRACK = 0x0400   // text runs only go to the text-position search
};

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
    // vertical (code 0 thumb at an element number, 6 home, 7 end). The line
    // and page steps (codes 1 to 4 vertically) are not here yet.
    void onScroll(int axis, int code, int32_t position);
    // Makes the element, or the nearest shown element that starts a line
    // (forward, then backward), the top position (kind 0) and drops the
    // display list. Nothing for an element outside the root's subtree.
    void goToElement(Eid element, bool redraw);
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
    Err *err;            // "Text view"

    // Draws a text run and records it as a box of the kind (4, 5 or 9); with
    // useLast the width and descent are the formatter's last measurement.
    void drawText(ComputedStyle *style, const char *text, int32_t length, int32_t x, int32_t baseline, Eid element,
                  int32_t offset, int kind, uint32_t flags, bool useLast, bool record);
    void drawRule(ComputedStyle *style, Eid element, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t flags,
                  int kind);
    // Draws an icon (kind 7) or mark (3); returns the picture width (0 without a picture).
    int32_t drawIcon(ComputedStyle *style, Eid element, int32_t x, int32_t baseline, const char *name,
                     const char *secondName, uint32_t flags, int kind);

private:
    bool _font(ComputedStyle *style);
    void _setVerticalRange();
};
