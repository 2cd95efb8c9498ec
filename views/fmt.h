// Formatter: lays out a subtree of a book's elements by their computed styles
// into text runs, rules, icons, inline-object calls and vertical spaces, handed
// to the hooks of its owner, with lines broken to a band's width. It owns no
// device and draws nothing; measuring goes through the owner's measure hook.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bookstore/et.h"
#include "style/sty.h"

struct Err;
class FormatContext;

// Errors of the formatter.
enum {
    FMT_ERR_NO_SOURCE = 8162, // a format context made without a book or stylesheet
    FMT_ERR_NO_ROOM = 2340    // twice in a row no character fitted a line (element)
};

// Walk flags, passed to every hook and, masked with FMT_CHILD_MASK, to the walks of children.
enum : uint32_t {
    FMT_HIT = 0x0001,       // the owner's mark for pieces of a search hit
    FMT_MEASURE = 0x0004,   // hooks place nothing and record nothing
    FMT_NO_BOTTOM = 0x0008, // ignore the band's bottom
    FMT_OWN_ONLY = 0x0010,  // the element's own content only, not its children
    FMT_AT_END = 0x0020,    // start at the element's end
    FMT_IN_TEXT = 0x0040,   // start inside the element's text at startOffset
    FMT_TAG = 0x0080,       // the text handed to textRun is a start or end tag
    FMT_NO_END = 0x0100,    // stop after the content, without the end processing
    FMT_OWNER_1 = 0x0200,   // the owner's own flags, passed through
    FMT_OWNER_2 = 0x0400,
    FMT_COLUMNS = 0x0800,   // inside a row of column elements: the bottom is ignored
    FMT_OVERFLOW = 0x1000,  // an enclosing element already ran past the bottom
    FMT_CHILD_MASK = 0x1E0D
};

// Mode bits of a context.
enum : uint32_t { FMT_MODE_STOP = 1, FMT_MODE_TAGS = 2, FMT_MODE_ATTRIBUTES = 4 };

// Stages of one element's walk; a walk may be entered at any of them.
enum FormatStage {
    STAGE_START = 0,          // as STAGE_ENTER after clearing startOffset (or FMT_AT_END / FMT_IN_TEXT)
    STAGE_ENTER = 1,          // enter notification, breaks before, rule above, space before
    STAGE_TEXT_ENTER = 2,     // enter notification with the character offset
    STAGE_MARK = 3,           // elementStart hook
    STAGE_BEFORE = 4,         // start tag or text before
    STAGE_CONTENT = 5,        // the text of a text node
    STAGE_INLINE = 6,         // inline object
    STAGE_ICON = 7,           // icon
    STAGE_CHILDREN = 8,       // the children
    STAGE_END = 9,            // end tag or text after, breaks after, space after
    STAGE_COLUMN_RULES = 10,  // rules between child columns
    STAGE_LEFT_RULE = 11,
    STAGE_RIGHT_RULE = 12,
    STAGE_SEPARATOR = 13,     // rule below a child of a separated parent; column return
    STAGE_BOTTOM_RULE = 14    // rule below; overflow notification
};

// Kinds handed to the rule and verticalSpace hooks.
enum {
    BOX_RULE_ABOVE = 1,
    BOX_SPACE_BEFORE = 2,
    BOX_RULE_COLUMN = 8,
    BOX_RULE_LEFT = 10,
    BOX_RULE_RIGHT = 11,
    BOX_RULE_SEPARATOR = 12,
    BOX_RULE_BELOW = 13,
    BOX_SPACE_AFTER = 14
};

enum {
    FMT_TEXT_SIZE = 2048,     // the context's text buffer (bounded generated texts and tags)
    FMT_BOUNDARY_MAX = 1023,  // characters of a text before or after that are laid out
    FMT_START_TAG_MAX = 64,   // bytes of a captured start tag
    FMT_END_TAG_MAX = 256,    // bytes of a captured end tag
    FMT_ICON_GAP = 12,        // pen advance past an in-line icon, beyond its width
    FMT_COLUMN_STEP = 10      // growth of the column array
};

// The hooks. Every hook gets the context and its owner first. Pen arguments
// given as pointers may be moved by the hook (they are the owner's pen, or
// copies of it for a measuring call). Coordinates are device units of the owner.

// 0: ascent, descent and width of text[0..length) in the style's font; with a
// NULL text the width is the font's average character width.
typedef void (*FmtMeasureHook)(FormatContext *fc, void *owner, ComputedStyle *style, const char *text,
                               int32_t length, int32_t *ascent, int32_t *descent, int32_t *width);
// 1: a piece of one line; direction 1 text before, 0 content, -1 text after.
typedef void (*FmtTextRunHook)(FormatContext *fc, void *owner, ComputedStyle *style, const char *text,
                               int32_t length, int32_t x, int32_t baseline, Eid element, int32_t offset,
                               int direction, uint32_t flags);
// 2: a rule from (x0, y0) to (x1, y1); kind is a BOX_RULE_* value.
typedef void (*FmtRuleHook)(FormatContext *fc, void *owner, ComputedStyle *style, Eid element, int32_t zero,
                            int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t flags, int kind);
// 3: an icon at (x, baseline); returns its width.
typedef int32_t (*FmtIconHook)(FormatContext *fc, void *owner, ComputedStyle *style, Eid element, int32_t x,
                               int32_t baseline, const char *name, uint32_t flags);
// 4: a line begins (enter 1; offset -1 at an element's start) or an element
// ran past the band's bottom (enter 0, with the pen it entered with in x0, y0).
typedef void (*FmtLineHook)(FormatContext *fc, void *owner, Eid element, int32_t offset, int32_t x0, int32_t y0,
                            int32_t *penX, int32_t *penY, int32_t *lineBottom, int enter, uint32_t flags);
// 5: a page break before or after an element; soft is 1 for break letter 's'.
typedef void (*FmtPageBreakHook)(FormatContext *fc, void *owner, Eid element, int32_t penY, int32_t lineBottom,
                                 int soft, uint32_t flags);
// 6: an element starts (at a character offset when resumed inside its text).
typedef void (*FmtElementStartHook)(FormatContext *fc, void *owner, Eid element, int32_t offset, int32_t *penX,
                                    int32_t *penY, int32_t *lineBottom, int32_t lineSpacing, uint32_t flags);
// 7: an inline object; it moves the pen past itself. With FMT_MEASURE the pen
// values are copies and the object only reports where it would end.
typedef void (*FmtInlineObjectHook)(FormatContext *fc, void *owner, const char *name, const char *arguments,
                                    Eid element, int32_t available, int32_t *penX, int32_t *penY,
                                    int32_t *lineBottom, int32_t offset, uint32_t flags);
// 8: a vertical space from y0 to y1 (kind BOX_SPACE_BEFORE or BOX_SPACE_AFTER;
// generated is 1 for the space of a text before).
typedef void (*FmtVerticalSpaceHook)(FormatContext *fc, void *owner, Eid element, int32_t x, int32_t y0,
                                     int32_t y1, int kind, int generated, uint32_t flags);

// The nine slots; an empty one is skipped (or its step done silently).
struct FormatHooks {
    FmtMeasureHook measure;             // 0
    FmtTextRunHook textRun;             // 1
    FmtRuleHook rule;                   // 2
    FmtIconHook icon;                   // 3
    FmtLineHook line;                   // 4
    FmtPageBreakHook pageBreak;         // 5
    FmtElementStartHook elementStart;   // 6
    FmtInlineObjectHook inlineObject;   // 7
    FmtVerticalSpaceHook verticalSpace; // 8
};

// One per text view, TOC window or print context.
//
// State between walks: a walk leaves nothing in the context except the pen (in
// the owner's variables), columnTop, placed, inColumns and the last
// measurement (runWidth, runAscent, runDescent). The band and pen pointers are
// those of the running layout; a layout started from inside a hook of another
// one (the print context does so) restores them when it returns, so nested
// walks are safe. Computed styles used across a child walk or a hook call are
// held for the duration of the walk that uses them.
class FormatContext {
public:
    // Empty hooks, mode 0, columnTop -1. A NULL book or stylesheet reports
    // FMT_ERR_NO_SOURCE and leaves the context without its buffer (ok() false).
    FormatContext(EtBook *book, Eid root, StyleSheet *stylesheet, void *owner);
    ~FormatContext();
    FormatContext(const FormatContext &) = delete;
    FormatContext &operator=(const FormatContext &) = delete;

    bool ok() const { return text != nullptr; }
    // Sets root always, book and stylesheet when not NULL; columnTop -1.
    void retarget(EtBook *book, Eid root, StyleSheet *stylesheet);
    // Installs all nine slots at once (clearHooks empties them).
    void setHooks(const FormatHooks &h) { hooks = h; }
    void clearHooks();
    // Tags in the "#TAGS" style in place of texts before and after.
    void setTagCapture(bool withAttributes);
    void clearTagCapture();
    // Every walk that starts afterwards returns 0 at once, until the next layout.
    void stop() { mode |= FMT_MODE_STOP; }

    // Stores the band and pen, then walks the element from the stage. Returns
    // the last element whose layout began at or above the band's bottom.
    Eid layout(Eid element, int32_t startOffset, int32_t top, int32_t bottom, int32_t left, int32_t right,
               uint32_t flags, int32_t *penX, int32_t *penY, int32_t *lineBottom, int stage);
    // The recursive walk of one element within the stored band; stages above
    // 14 act as 0. 0 when stopped or without a computed style.
    Eid walk(Eid element, int stage, uint32_t flags);
    // The text an element shows before (direction 1) or after (-1) its
    // content, in the context's buffer: its start or end tag in tag capture
    // mode, else the style's text-before or text-after (at most
    // FMT_BOUNDARY_MAX characters). A non-empty text replaces *style (the
    // element's style when NULL on entry) by the element's "#TAGS",
    // "#TEXT-BEFORE" or "#TEXT-AFTER" style. NULL for empty texts and other directions.
    const char *boundaryText(Eid element, int direction, ComputedStyle **style);
    // The generated text of an element in style s (its own computed style):
    // text-before (direction 1) or text-after (-1); an SDATA entity reference
    // without a text-before of its own shows its entity's replacement text
    // before. NULL when there is none; lives until the next call.
    static const char *generatedText(EtBook *book, Eid element, const ComputedStyle *s, int direction);
    // Lays out a text that is not in the book with a style: its indents narrow
    // the band, its width caps it, its breaks and spaces before and after apply.
    void layoutFreeText(ComputedStyle *style, Eid element, const char *text, int32_t left, int32_t right,
                        int32_t top, int32_t bottom, int32_t *penX, int32_t *penY, int32_t *lineBottom,
                        uint32_t flags);
    // x becomes right - right-indent when it lies beyond left + left-indent, else left + left-indent.
    void alignPen(ComputedStyle *style, int32_t left, int32_t right, int32_t *x);

    // ---- Line breaker (fmtline.cpp) ----
    // Lays out a text from a writable copy: verbatim justification line by
    // line at every CR or LF, else one run. most -1 means the whole text.
    void setText(ComputedStyle *style, char *text, int32_t most, bool forceBreak, int32_t left, int32_t right,
                 int32_t top, int32_t bottom, int32_t *penX, int32_t *penY, int32_t *lineBottom, Eid element,
                 int32_t offset, int direction, uint32_t flags);
    // The line-filling loop over one run (length -1: to the text's end).
    void setRun(ComputedStyle *style, const char *text, int32_t length, bool forceBreak, int32_t left,
                int32_t right, int32_t top, int32_t bottom, int32_t *penX, int32_t *penY, int32_t *lineBottom,
                Eid element, int32_t offset, int direction, uint32_t flags);
    // Characters of text that fit the width, cut at a word end (inside a word
    // only at a line's start); the piece's measures go to the outs.
    int32_t fitText(const char *text, int32_t length, ComputedStyle *style, bool atLineStart, int32_t available,
                    int32_t *width, int32_t *descent, int32_t *ascent);
    // Width of what follows on the same line, up to available: the element's
    // text (its text before, or a text node's content) from offset on, then
    // the book's content up to the first break or hidden-line end.
    int32_t followingWidth(Eid element, int32_t offset, int32_t available);
    // Places the style's icon; returns the line bottom.
    int32_t placeIcon(ComputedStyle *style, int32_t left, int32_t right, int32_t top, int32_t bottom,
                      int32_t lineSpacing, int32_t *penX, int32_t *penY, int32_t *lineBottom, Eid element,
                      uint32_t flags);

    EtBook *book;
    Eid root;
    StyleSheet *stylesheet;
    FormatHooks hooks;
    void *owner;
    uint32_t mode;
    char *text;            // FMT_TEXT_SIZE bytes: boundary texts and tags
    int32_t textSize;
    int32_t startOffset;   // offset in the first element's text at which a walk resumes
    int32_t top, bottom, left, right; // the layout band
    int32_t *penX, *penY, *lineBottom;
    int32_t columnTop;     // y at which the current row of columns began; -1 when none
    bool placed;           // a text run or icon was placed since the row began
    int32_t runWidth, runAscent, runDescent; // the last fitted piece
    bool inColumns;        // carries FMT_COLUMNS from one sibling to the next
    Err *err;              // "Formatter"

private:
    void _measure(ComputedStyle *style, const char *text, int32_t length, int32_t *ascent, int32_t *descent,
                  int32_t *width);
    int32_t _guess(int32_t average, int32_t available);
    int32_t _followingWidth(ComputedStyle *style, const char *rest, int32_t restLength, Eid element, int direction,
                            int32_t available);
    int32_t _depth;        // nesting of walks: the outermost walk of a layout is 0
    // The stages of walk, in their order; each runs when the walk's stage has
    // not passed it.
    struct _Walk;
    bool _visibleAt(const _Walk &w, int32_t y) const;
    bool _walkSetUp(_Walk &w); // false: nothing of the element is laid out
    void _walkLineBreak(_Walk &w);
    void _walkBoundary(_Walk &w, int direction, uint32_t runFlags, bool skipSpace);
    void _walkEnter(_Walk &w);
    void _walkBefore(_Walk &w);
    void _walkContent(_Walk &w);
    void _walkInline(_Walk &w);
    bool _walkIcon(_Walk &w);
    void _walkChildren(_Walk &w);
    void _walkEnd(_Walk &w);
    void _walkSideRules(_Walk &w);
    void _walkBottom(_Walk &w);
    // The average-width guess of the last fit: its inputs and quotient.
    int32_t _guessAverage, _guessAvailable, _guessCount;
};

// Maps line ends, tabs, form and vertical feeds to spaces in place, in the
// first count characters (all when negative).
void FMTnormaliseWhiteSpace(char *text, int32_t count);
// True when the character ends a word: the space class without the no-break class.
bool FMTbreaks(unsigned char c);
