// TOC view: a book's table of contents as an outline. The buffer is a tree
// of entries, one per shown line, read on demand from the book's TOC
// directory; the window part lays each entry's title out with the formatter
// and the TOC stylesheet, draws the hit column and the open/close pictures,
// marks the current and selected entries, scrolls and takes clicks. It draws
// on a TextSurface and asks a TocHost for the window's services, so all of it
// runs without a window; the framework's adapter makes the real one.
#pragma once

#include <cstdint>

#include "bookstore/et.h"
#include "bookstore/hit.h"
#include "style/sty.h"
#include "views/fmt.h"
#include "views/tvsurf.h"

struct Err;

enum {
    TOC_ERR_MEMORY = 4006,  // no memory for entries ("toc buffer")
    TOC_ERR_MISSING = 8160, // setBook without a stylesheet or book (what)
    TOC_ERR_TWICE = 8161,   // a second setBook
    TOC_ERR_MAKE = 8010     // a style gives no font ("font from style")
};

// Entry flags.
enum : uint8_t {
    TOC_HAS_CHILDREN = 0x01, // the record's subtree holds more than the record
    TOC_EXPANDED = 0x02,     // its children are present
    TOC_SELECTED = 0x04,
    TOC_HIT_VALID = 0x08,    // the hit text is up to date
    TOC_DRAWN = 0x10,        // a title text was drawn at least once
    TOC_DEFERRED = 0x20      // expanded: its lines are counted in `shown`, its children not yet made
};

// Display flags: bits 0-2 the hit mode, then select and highlight mode.
enum : uint32_t {
    TOC_HIT_LOG = 0x02,      // natural logarithm of the count plus 1
    TOC_HIT_MARK = 0x04,     // "|" for any hit
    TOC_HIT_MODE_MASK = 0x07,
    TOC_SELECT_MODE = 0x40,
    TOC_HIGHLIGHT_MODE = 0x80
};

enum {
    TOC_MARGIN = 25,        // layout band: 25 .. layout width - 25
    TOC_MIN_WIDTH = 200,    // titles are laid out at least this wide
    TOC_COLUMN_GAP = 20,    // between the hit column and the title
    TOC_HIT_ICON_GAP = 3,   // between a hit count and the entry's box right of it
    TOC_HIT_CHARS = 5,      // characters of the hit column
    TOC_DIR_NAME = 64,      // TOC directory name with its terminator
    TOC_PAGE_REACH = 1000,  // page up measures this far below the window
    TOC_PLACEHOLDER_MSG = 15, // message number of the placeholder title
    TOC_MARK_PAD = 3        // a mark's band begins this far left of the title
};

// Walk flags of the view (the formatter's owner flags).
enum : uint32_t { TOC_FLAG_MARKED = 0x0200 }; // selected, or current in highlight mode

// One shown line. An entry with TOC_DEFERRED has no children yet but counts
// the lines of the levels the stylesheet opens below it in `shown`; they are
// made from the TOC directory when a walk reaches them (nextEntry,
// entryAtLine, findEntry, previousEntry), so a large book keeps entries only
// for its top level and the parts that were shown or looked up. Such lines
// are never selected or current before they are made.
struct TocEntry {
    Eid element;
    int32_t record;     // TOC-directory record; -1 in the sentinel
    int32_t baseline;   // first baseline of the title when last painted
    int32_t titleTop, titleBottom; // the drawn title text (-1 until drawn)
    int32_t lineTop, lineBottom;   // the entry's line (-1 without a title)
    int32_t titleX;     // where the title begins (set with the hit column)
    int32_t level;      // -1 in the sentinel
    char hitText[TOC_HIT_CHARS + 1];
    uint8_t flags;
    TocEntry *parent, *next, *firstChild;
    int32_t shown;      // entries below this one
};

class TocView;

// Clicks on titles: the element and the click count (1 or 2).
typedef void (*TocClickCallback)(TocView *view, intptr_t data, Eid element, int count);
// After a build, every expansion or collapse and every size event.
typedef void (*TocChangeCallback)(TocView *view, intptr_t data);
// Selected sections: false stops the walk.
typedef bool (*TocSelectedCallback)(void *data, Eid element, int32_t ordinal);
// The locale's message texts (the API context's cached lookup).
typedef const char *(*TocTextLookup)(void *context, int number);

// What the TOC window needs beyond the text view's host.
class TocHost : public TextHost {
public:
    virtual void beep() = 0;
    // Invalidates a client rectangle, erasing it first.
    virtual void invalidateRect(int32_t left, int32_t top, int32_t right, int32_t bottom) = 0;
    // Fills a client rectangle with the background.
    virtual void eraseRect(int32_t left, int32_t top, int32_t right, int32_t bottom) = 0;
    // Marked lines as the system's lists draw a selected item: the band
    // filled with the highlight colour, and text and rules drawn over it in
    // the highlight-text colour (until the surface's next colour is set).
    virtual void fillHighlight(int32_t left, int32_t top, int32_t right, int32_t bottom) = 0;
    virtual void useHighlightText() = 0;
};

// A cursor over entries in line order.
struct TocIter {
    TocEntry *start, *current;
    bool begun;
};

class TocView {
public:
    // A NULL surface makes a view that draws nothing and ignores events.
    TocView(TextSurface *surface, TocHost *host);
    ~TocView();
    TocView(const TocView &) = delete;
    TocView &operator=(const TocView &) = delete;
    // A second view repeating the source's book, entries and settings; the
    // current entry's shown subtree is selected. NULL source: an empty view.
    static TocView *copyOf(TextSurface *surface, TocHost *host, TocView *source, StyleSheet *stylesheet);

    // ---- Attaching ----
    // Attaches the book once (TOC_ERR_TWICE, TOC_ERR_MISSING).
    bool setBook(EtBook *book, Eid root, const char *tocName, StyleSheet *stylesheet, intptr_t data,
                 TocClickCallback click, TocChangeCallback change);
    // Each non-null argument replaces its value; the tree is built again.
    int reset(EtBook *book, Eid root, const char *tocName, StyleSheet *stylesheet);
    // The placeholder text comes from this lookup (else "---").
    void setTextLookup(TocTextLookup lookup, void *context) { _lookup = lookup, _lookupContext = context; }

    // ---- Buffer ----
    bool buildTree();
    void expandEntry(TocEntry *entry);
    void collapseEntry(TocEntry *entry);
    void toggleEntry(TocEntry *entry);
    void appendChild(TocEntry *parent, TocEntry *entry);
    void freeChildren(TocEntry *entry);
    void freeTree();
    static bool copyTree(TocEntry *destination, const TocEntry *source);
    TocEntry *entryAtLine(int32_t line) const;
    int32_t lineOfEntry(const TocEntry *target) const;
    TocEntry *findEntry(Eid element, TocEntry **previous) const;
    // The next line in line order; it makes the children of a deferred entry.
    static TocEntry *nextEntry(const TocEntry *entry);
    TocEntry *previousEntry(const TocEntry *entry) const;
    Eid elementAtLine(int32_t line) const;
    int32_t levelAtLine(int32_t line) const;
    int expandLine(int32_t line);
    int collapseLine(int32_t line);
    int32_t lineCount() const { return _lines; }
    static bool entryHasChildren(const TocEntry *entry, EtBook *book);
    // The element whose content is the entry's title; *generated (may be NULL)
    // is set for a generated title and for the placeholder.
    Eid titleElement(uint8_t *generated, Eid element, StyleSheet *stylesheet, EtBook *book);
    Eid titleOf(Eid element) { return titleElement(nullptr, element, stylesheet, book); }
    // The hit-column text of an element into out (TOC_HIT_CHARS + 1 bytes).
    static void hitCountText(HitList *hits, Eid element, uint32_t mode, char *out);
    bool forEachSelected(TocSelectedCallback callback, void *data);
    bool hasSelection() const;
    void setSelected(Eid element, bool selected);
    TocIter *iterBegin(TocEntry *start) const;
    TocEntry *iterNext(TocIter *cursor, TocEntry **out) const;
    void iterEnd(TocIter *cursor) const;

    // ---- Window ----
    void onSize(int32_t width, int32_t height);
    void onPaint(int32_t x, int32_t y, int32_t width, int32_t height);
    // A press (count 1) or double click (count 2) at a client point.
    void onClick(int32_t x, int32_t y, int count);
    // Keys: 0 line back, 1 line forward, 4 page back, 5 page forward, 6 first, 7 last.
    void onNavigate(int detail);
    // Scroll bar: 0 thumb at a line, 1 page up, 2 page down, 3 line up, 4 line down.
    void onScroll(int code, int32_t position);
    void setCurrentElement(Eid element);
    int32_t currentLine() const;
    int scrollToElement(Eid element);
    void scrollToLine(int32_t line);
    int32_t lastVisibleLine();
    void showHitCounts(HitList *hits, uint32_t mode);
    void setSelectMode(bool on);
    void invalidateAll();
    void setActive(bool active);
    void setBusy(bool busy);
    // One line back or forward: the pixels that stay are moved by the host
    // and only the uncovered lines are laid out; one beep at either end.
    void lineUp();
    void lineDown();
    // Moves the stored geometry of the entries from .. to by dy and finds
    // the last painted and last fully visible entries again.
    void shiftLines(TocEntry *from, TocEntry *to, int32_t dy);
    void pageUp();
    void pageDown();
    void clickEntry(TocEntry *entry, int count);
    void paintLines(int32_t startY, int32_t clipTop, int32_t paintBottom, int32_t firstLine, int32_t lastLine,
                    int32_t offset);
    void paintEntry(TocEntry *entry);
    // The marks: a marked line's band is filled with the highlight colour
    // and its title drawn over it in the highlight-text colour. Drawing a
    // mark again changes nothing; a mark goes when its line is drawn again
    // without it (_redrawMark).
    void drawCurrentMark();
    void drawSelectionMark(TocEntry *entry);
    // Hook bodies.
    void drawTitleRun(ComputedStyle *style, const char *text, int32_t length, int32_t x, int32_t baseline,
                      uint32_t flags);
    void drawRule(ComputedStyle *style, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
    void onElementStart(int32_t lineTop, int32_t lineSpacing);
    void drawHitColumn(TocEntry *entry, int32_t baseline);
    void eraseHitColumn(TocEntry *entry);
    bool fontFromStyle(ComputedStyle *style);

    // ---- Export (tocexp.cpp) ----
    bool exportTitles(const char *fileName) { return exportSections(fileName, false, false); }
    bool exportSgmlTitles(const char *fileName) { return exportSections(fileName, true, false); }
    bool exportContent(const char *fileName) { return exportSections(fileName, false, true); }
    bool exportSgmlContent(const char *fileName) { return exportSections(fileName, true, true); }
    // With a file name the text goes to that file through a safe save; with
    // none it is gathered in memory (gathered, gatheredLength).
    bool exportSections(const char *fileName, bool markup, bool content);

    TextSurface *surface;
    TocHost *host;
    Err *err;                // "Toc"
    int32_t layoutWidth, windowHeight, windowWidth, paintBottom;
    intptr_t callbackData;
    TocClickCallback click;
    TocChangeCallback change;
    EtBook *book;
    Eid root;
    char tocName[TOC_DIR_NAME];
    StyleSheet *stylesheet;
    FormatContext *fc;
    Eid currentEntryElement, currentElement;
    HitList *hits;
    uint32_t displayFlags;
    TocEntry *pending, *recording, *current;
    bool active, busy;
    bool markedText;         // title runs take the highlight-text colour (a mark is being drawn)
    TocEntry *sentinel, *top, *lastPainted, *lastVisible;
    int32_t _lines;
    int32_t layouts;         // titles laid out (a work counter)
    char *gathered;          // text of the last export to memory (OSmalloc)
    int32_t gatheredLength;

private:
    void _setup();
    bool _newSentinel();
    void _freeSentinel();
    bool _buildDeferred(uint32_t first, Eid last);
    bool _buildAll(uint32_t first, Eid last);
    // Makes the children of a deferred entry (false without memory or records,
    // the counts then fitted to what was made).
    bool _materialize(TocEntry *entry);
    static TocEntry *_nextBuilt(const TocEntry *entry); // the next entry made, making none
    int32_t _depth;          // the deepest level the build opens
    bool _makeContext();
    int _titleKind(Eid element, Eid *title); // 0 real, 1 generated, 2 placeholder, -1 none
    const char *_placeholder();
    void _layoutTitle(TocEntry *entry, int32_t left, int32_t right, int32_t top, int32_t bottom, uint32_t flags,
                      int32_t *x, int32_t *y, int32_t *lineBottom);
    int32_t _measureTitle(TocEntry *entry);
    void _repaintOrInvalidate(TocEntry *entry);
    // True when the entry's line carries a mark now (current or selected,
    // active, not in highlight mode).
    bool _marked(const TocEntry *entry) const;
    // The line drawn again as its state says: with or without its mark, or
    // in highlight mode laid out again.
    void _redrawMark(TocEntry *entry);
    // The entry's band drawn marked (highlight) or plain (background), its title laid out again over it.
    void _paintBand(TocEntry *entry, bool marked);
    void _bandRect(const TocEntry *entry, int32_t *l, int32_t *t, int32_t *r, int32_t *b) const;
    // The title laid out from the entry's line with walk flags, nothing recorded.
    void _relayout(TocEntry *entry, uint32_t flags);
    bool _between(const TocEntry *entry) const; // between the top and the last painted entry
    bool _canScroll() const;
    void _fullRepaint();
    void _scrollPosition();
    void _changed();
    void _lineRect(TocEntry *entry, int32_t *l, int32_t *t, int32_t *r, int32_t *b) const;
    TocEntry *_newEntry(Eid element, int32_t record, int32_t level, uint8_t flags);
    TocTextLookup _lookup;
    void *_lookupContext;
    intptr_t _plus, _minus;
    int32_t _plusW, _plusH, _minusW, _minusH;
    bool _bitmapsAsked;
};
