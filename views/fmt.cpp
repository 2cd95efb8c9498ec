// Formatter walk: one element's stages from its enter notification to its
// bottom rule, with the children walked recursively. The text half (fitting,
// lines, icons) is in fmtline.cpp.
#include "views/fmt.h"
#include "views/fment.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "bookstore/etnav.h"
#include "core/char.h"
#include "core/err.h"
#include "core/os.h"
#include "core/path.h"
#include "core/str.h"

namespace {

// Releases the computed styles a walk held when it returns.
struct _FmtHold {
    // A walk holds two styles, its element's and the parent's; a boundary text holds one. A holder
    // must not be copied, since both copies would release the same styles.
    ComputedStyle *styles[4] = {};
    int count = 0;
    ComputedStyle *hold(ComputedStyle *s)
    {
        // A style past the fourth would be passed through without a hold, so the array has to grow
        // before a walk holds more.
        if (s && count < 4) {
            STYholdStyle(s);
            styles[count++] = s;
        }
        return s;
    }
    ~_FmtHold()
    {
        for (int i = 0; i < count; i++) STYreleaseStyle(styles[i]);
    }
};

bool _fmtLineBreakLetter(char c) { return c == 'l' || c == 't'; }
bool _fmtPageBreakLetter(char c) { return c == 'p' || c == 's'; }
bool _fmtIsColumn(const ComputedStyle *s) { return s && (s->flags & (1u << STY_FLAG_COLUMN)); }
// strchr also finds the terminating zero of the letters, so without the test of c an unset keyword
// would match every list.
bool _fmtOneOf(char c, const char *letters) { return c && strchr(letters, c) != nullptr; }
int32_t _fmtDev(const ComputedStyle *s, int slot) { return STYdevice(s, slot); }

// A writable copy of a text, of at most max characters (negative: all).
std::string _fmtCopy(const char *text, int32_t max)
{
    size_t n = strlen(text);
    if (max >= 0 && n > (size_t)max) n = (size_t)max;
    return std::string(text, n);
}

} // namespace

// The book, style sheet and owner are borrowed; the destructor frees only the text buffer and the
// error object. Without a book or style sheet, or when the allocation fails, text stays NULL, and
// layout, walk and boundaryText then return at once with nothing done.
FormatContext::FormatContext(EtBook *book_, Eid root_, StyleSheet *stylesheet_, void *owner_)
    : book(book_), root(root_), stylesheet(stylesheet_), hooks(), owner(owner_), mode(0), text(nullptr),
      textSize(0), startOffset(0), top(0), bottom(0), left(0), right(0), penX(nullptr), penY(nullptr),
      lineBottom(nullptr), columnTop(-1), placed(false), runWidth(0), runAscent(0), runDescent(0),
      inColumns(false), err(ERRnew("Formatter")), _depth(0), _guessAverage(0), _guessAvailable(0),
      _guessCount(0)
{
    if (!book || !stylesheet) {
        ERRreport(err, FMT_ERR_NO_SOURCE);
        return;
    }
    text = (char *)OSmalloc(FMT_TEXT_SIZE);
    if (text) {
        textSize = FMT_TEXT_SIZE;
        text[0] = 0;
    }
}

FormatContext::~FormatContext()
{
    OSfree(text);
    ERRdestroy(err);
}

// The root is taken as given, even 0, while a NULL book or style sheet keeps the current one. The
// column top belonged to the old position and is dropped.
void FormatContext::retarget(EtBook *book_, Eid root_, StyleSheet *stylesheet_)
{
    root = root_;
    if (book_) book = book_;
    if (stylesheet_) stylesheet = stylesheet_;
    columnTop = -1;
}

void FormatContext::clearHooks() { hooks = FormatHooks(); }

void FormatContext::setTagCapture(bool withAttributes)
{
    mode |= FMT_MODE_TAGS;
    // A later call without attributes takes back the attribute bit of an earlier one.
    if (withAttributes) mode |= FMT_MODE_ATTRIBUTES;
    else mode &= ~FMT_MODE_ATTRIBUTES;
}

void FormatContext::clearTagCapture() { mode &= ~(FMT_MODE_TAGS | FMT_MODE_ATTRIBUTES); }

Eid FormatContext::layout(Eid element, int32_t startOffset_, int32_t top_, int32_t bottom_, int32_t left_,
                          int32_t right_, uint32_t flags, int32_t *penX_, int32_t *penY_, int32_t *lineBottom_,
                          int stage)
{
    if (!text || !penX_ || !penY_ || !lineBottom_) return 0;
    // A layout started from a hook of a running one gives the band back.
    int32_t saved[4] = {top, bottom, left, right};
    int32_t *savedPen[3] = {penX, penY, lineBottom};
    int32_t savedDepth = _depth;
    // A stop asked for in an earlier layout must not end this one before its first element.
    mode &= ~FMT_MODE_STOP;
    top = top_;
    bottom = bottom_;
    left = left_;
    right = right_;
    penX = penX_;
    penY = penY_;
    lineBottom = lineBottom_;
    startOffset = startOffset_;
    // Depth 0 marks the starting element, which _walkSetUp does not hide on account of its parent.
    _depth = 0;
    Eid result = walk(element, stage, flags);
    top = saved[0];
    bottom = saved[1];
    left = saved[2];
    right = saved[3];
    penX = savedPen[0];
    penY = savedPen[1];
    lineBottom = savedPen[2];
    _depth = savedDepth;
    return result;
}

const char *FormatContext::boundaryText(Eid element, int direction, ComputedStyle **style)
{
    // The text returned lies in the shared buffer and lasts only until that is written again.
    // *style may come in as NULL; it is then looked up for the generated text.
    if ((direction != 1 && direction != -1) || !text || !style) return nullptr;
    const char *qualifier;
    // Emptied first, so that a formatter that writes nothing is seen below as no text instead of
    // the previous one.
    text[0] = 0;
    if (mode & FMT_MODE_TAGS) {
        if (direction == 1) {
            if (mode & FMT_MODE_ATTRIBUTES) ETformatStartTag(book, element, text, FMT_START_TAG_MAX);
            else ETformatStartTagName(book, element, text, FMT_START_TAG_MAX);
        } else
            ETformatEndTag(book, element, text, FMT_END_TAG_MAX);
        qualifier = PATHtemplate(PATH_NAME_TAGS, nullptr);
    } else {
        ComputedStyle *s = *style ? *style : STYgetStyle(stylesheet, nullptr, book, element);
        if (!s) return nullptr;
        const char *t = generatedText(book, element, s, direction);
        if (!t) return nullptr;
        size_t n = strlen(t);
        // A generated text is cut to the limit before the copy, which leaves room for the
        // terminating zero.
        if (n > FMT_BOUNDARY_MAX) n = FMT_BOUNDARY_MAX;
        memcpy(text, t, n);
        text[n] = 0;
        qualifier = PATHtemplate(direction == 1 ? PATH_NAME_TEXT_BEFORE : PATH_NAME_TEXT_AFTER, nullptr);
    }
    if (!text[0]) return nullptr;
    ComputedStyle *q = STYgetStyle(stylesheet, qualifier, book, element);
    // Without a qualified style the caller's *style stays as it was, which is why _walkBoundary
    // sets it to the element's own style beforehand.
    if (q) *style = q;
    return text;
}

const char *FormatContext::generatedText(EtBook *book, Eid element, const ComputedStyle *s, int direction)
{
    if (!s) return nullptr;
    const char *t = STYstring(s, direction == 1 ? STY_TEXT_BEFORE : STY_TEXT_AFTER);
    if (t && *t) return t;
    // An SDATA reference draws its replacement as its text before. There is no counterpart for the
    // text after, so the replacement is not drawn twice.
    if (direction == 1) return FMTENTtext(book, element);
    return nullptr;
}

// One element's walk: what its stages share. The styles are held until the
// walk returns; child walks and hooks may trim everything else of the cache.
struct FormatContext::_Walk {
    Eid e = 0;
    int stage = STAGE_START; // the next stage to run
    int entered = STAGE_START; // the stage the walk was asked to start at
    uint32_t flags = 0;
    _FmtHold held;
    ComputedStyle *st = nullptr, *ps = nullptr; // the element's style, its parent's (NULL at the root)
    bool isColumn = false, firstColumn = false;
    // The value 'a' drops the element with all below it, 'c' keeps the children out, and 't' keeps
    // out the text of a text node.
    char hide = 0;
    // entryY is where a first column returns to; the overflow pair is the position reported by the
    // closing line notification in _walkBottom.
    int32_t entryY = 0, overflowX = 0, overflowY = 0;
    int32_t left_ = 0, right_ = 0; // the element's band
    int32_t firstIndent = 0, lineSpacing = 0, spaceBefore = 0, spaceAfter = 0;
    char breakBefore = 0, breakAfter = 0;
    bool lineBefore = false, lineAfter = false, pageBefore = false, pageAfter = false;
    bool isText = false, isElement = false;
    char vrule = 0, hrule = 0, justification = 0;
    int32_t offset = 0;          // where the element's own text starts
    Eid result = 0;              // the last element placed within the band
    bool stopped = false;        // the band is full: no end stages
    bool setOverflow = false;    // this walk set FMT_OVERFLOW
    // The rule above is drawn at this height and the side rules start from it.
    int32_t elementTop = 0;
    int32_t elementBottom = 0;   // from the side rules on
    bool topVisible = false;     // likewise
    std::vector<int32_t> columns; // the child columns' separator positions
};

// A height equal to bottom is still within the band. With FMT_NO_BOTTOM or FMT_COLUMNS every
// height counts as visible, so a long column does not end the walk before its neighbours are
// placed.
bool FormatContext::_visibleAt(const _Walk &w, int32_t y) const
{
    return y <= bottom || (w.flags & (FMT_NO_BOTTOM | FMT_COLUMNS)) != 0;
}

bool FormatContext::_walkSetUp(_Walk &w)
{
    // Trimming comes before this walk fetches its styles, so it cannot drop them; the enclosing
    // walks depend on their holds here.
    STYtrimCache(stylesheet);
    Eid e = w.e;
    w.st = w.held.hold(STYgetStyle(stylesheet, nullptr, book, e));
    // An element without a style is left out with its whole subtree, as walk then returns 0.
    if (!w.st) return false;
    ComputedStyle *st = w.st;
    Eid parent = ETparent(book, e);
    w.ps = parent ? w.held.hold(STYgetStyle(stylesheet, nullptr, book, parent)) : nullptr;
    // inColumns is shared by all walks of the context while the flags are this walk's copy, so the
    // copy is brought in line with what earlier siblings left behind.
    if (inColumns) w.flags |= FMT_COLUMNS;
    else w.flags &= ~FMT_COLUMNS;

    w.isColumn = _fmtIsColumn(st);
    if (w.isColumn) {
        w.flags |= FMT_COLUMNS;
        inColumns = true;
        // A column under a parent that is not a column opens a new row: its top is noted and
        // nothing counts as placed in it yet. A column without a parent does not count as first.
        if (w.ps && !_fmtIsColumn(w.ps)) {
            w.firstColumn = true;
            columnTop = *penY;
            placed = false;
        }
    }
    // This test has to follow the column set-up, since FMT_COLUMNS makes any height visible.
    if (!_visibleAt(w, *penY)) return false;

    w.hide = STYkeyword(st, STY_HIDE);
    // A hidden-children element inside another counts as hidden; the element
    // a layout starts at still shows its own texts.
    if (w.hide == 'c' && _depth > 0 && w.ps) {
        char ph = STYkeyword(w.ps, STY_HIDE);
        if (ph == 'c' || ph == 'a') w.hide = 'a';
    }
    if (w.hide == 'a') return false;

    w.entryY = *penY;
    w.overflowX = *penX;
    w.overflowY = *penY;
    if ((w.flags & (FMT_OWN_ONLY | FMT_AT_END)) && w.isColumn && !w.firstColumn) return false;

    // Indents are measured from the layout's band and not from the parent's left_ and right_, so
    // they do not add up through the nesting here.
    w.left_ = left + _fmtDev(st, STY_LEFT_INDENT);
    w.right_ = right - _fmtDev(st, STY_RIGHT_INDENT);
    int32_t width = _fmtDev(st, STY_WIDTH);
    // A width can only narrow the band, and 0 means none is set. With left_ 100 and right_ 500, a
    // width of 200 moves right_ to 300, while one of 600 leaves it at 500.
    if (width != 0 && w.left_ + width < w.right_) w.right_ = w.left_ + width;
    w.firstIndent = _fmtDev(st, STY_FIRST_INDENT);
    w.lineSpacing = _fmtDev(st, STY_LINE_SPACING);
    w.spaceBefore = _fmtDev(st, STY_SPACE_BEFORE);
    w.spaceAfter = _fmtDev(st, STY_SPACE_AFTER);
    w.breakBefore = STYkeyword(st, STY_BREAK_BEFORE);
    w.breakAfter = STYkeyword(st, STY_BREAK_AFTER);
    // A positive space breaks the line by itself, whatever the break keyword says.
    w.lineBefore = _fmtLineBreakLetter(w.breakBefore) || w.spaceBefore > 0;
    w.lineAfter = _fmtLineBreakLetter(w.breakAfter) || w.spaceAfter > 0;
    w.pageBefore = _fmtPageBreakLetter(w.breakBefore);
    w.pageAfter = _fmtPageBreakLetter(w.breakAfter);
    int kind = ETgetKind(book, e);
    w.isText = ETisText(book, e);
    w.isElement = (kind & ET_KIND_ELEMENT) != 0;
    // A text node without a style of its own carries all of its element's
    // values; the element's inline object, icon and rules are its own only.
    w.vrule = STYkeyword(st, STY_VRULE);
    w.hrule = STYkeyword(st, STY_HRULE);
    w.justification = STYkeyword(st, STY_JUSTIFICATION);

    if (w.stage < 0 || w.stage > STAGE_BOTTOM_RULE) w.stage = STAGE_START;
    // Kept before the stage is mapped below. A walk sent to STAGE_END by FMT_AT_END still has
    // STAGE_START here, so its text after gets its space; only a walk resumed at that very stage
    // skips it.
    w.entered = w.stage;
    // Saved before the member is cleared for the children further down.
    w.offset = startOffset;
    if (w.stage == STAGE_START) {
        if (w.flags & FMT_AT_END) w.stage = STAGE_END;
        else if (w.flags & FMT_IN_TEXT) w.stage = STAGE_TEXT_ENTER;
        else {
            // A walk from the very start ignores the offset; it applies only when resuming within
            // the element.
            w.offset = 0;
            w.stage = STAGE_ENTER;
        }
    }
    startOffset = 0; // the children start from their beginnings
    w.elementTop = std::max(*penY, *lineBottom);
    return true;
}

// The larger of pen and line bottom is taken because space already added may have put the pen
// below the line; the break must not move it up again.
void FormatContext::_walkLineBreak(_Walk &w)
{
    *penY = std::max(*penY, *lineBottom);
    *penX = w.left_;
}

void FormatContext::_walkBoundary(_Walk &w, int direction, uint32_t runFlags, bool skipSpace)
{
    ComputedStyle *bs = w.st;
    const char *bt = boundaryText(w.e, direction, &bs);
    if (!bt) return;
    // The text lies in the buffer that the next boundaryText call overwrites, and a hook may start
    // a layout that makes such a call. The copy is writable and stays put.
    std::string copy = _fmtCopy(bt, FMT_BOUNDARY_MAX);
    _FmtHold bh;
    bh.hold(bs);
    if (!(runFlags & FMT_TAG)) {
        int32_t sb = _fmtDev(bs, STY_SPACE_BEFORE);
        // Before a text before only a positive space breaks the line; before a text after a
        // negative one does too. A space of -3 there goes to the line bottom and then back up by
        // 3.
        bool breaks = _fmtLineBreakLetter(STYkeyword(bs, STY_BREAK_BEFORE)) || (direction == 1 ? sb > 0 : sb != 0);
        if (!skipSpace && breaks) {
            _walkLineBreak(w);
            *penY += sb;
            if (direction == 1 && !w.isColumn && hooks.verticalSpace)
                hooks.verticalSpace(this, owner, w.e, *penX, *penY - sb, *penY, BOX_SPACE_BEFORE, 1, w.flags);
        }
    }
    // An offset past the end is cut to the length: 50 in a text of 20 characters gives 20, an
    // empty rest. The value also goes to setText, so positions count from the start of the whole
    // text.
    int32_t from = std::min<int32_t>(w.offset, (int32_t)copy.size());
    setText(bs, &copy[0] + from, -1, false, w.left_, w.right_, top, bottom, penX, penY, lineBottom, w.e, from,
            direction, runFlags);
    // The offset belongs to the first text drawn after a resume; the later ones start from their
    // beginning.
    w.offset = 0;
    if (!(runFlags & FMT_TAG)) {
        int32_t sa = _fmtDev(bs, STY_SPACE_AFTER);
        if (_fmtLineBreakLetter(STYkeyword(bs, STY_BREAK_AFTER)) || sa != 0) _walkLineBreak(w);
        *penY += sa;
        // The element's content must not start left of its band after the text before.
        if (direction == 1 && *penX < w.left_) *penX = w.left_;
    }
}

// STAGE_ENTER: the enter notification, page and line breaks before, the rule
// above and the space before.
void FormatContext::_walkEnter(_Walk &w)
{
    if (w.stage > STAGE_ENTER) return;
    Eid e = w.e;
    // The offset -1 tells this notification, sent before any break, from the one in _walkBefore
    // that carries the real offset.
    if (!w.isColumn && hooks.line) hooks.line(this, owner, e, -1, 0, 0, penX, penY, lineBottom, 1, w.flags);
    if (*penY <= bottom) w.result = e;
    // A text node carries its element's style values, so going on would repeat the element's
    // breaks and spaces for each text in it.
    if (w.isText) return;
    if (w.pageBefore) {
        if (hooks.pageBreak) hooks.pageBreak(this, owner, e, *penY, *lineBottom, w.breakBefore == 's', w.flags);
        *penX = 0;
    }
    if (w.lineBefore) {
        *penX = w.left_ + w.firstIndent;
        if (w.isColumn) {
            // The first thing in a column stays at the row's top; a line is added only when the
            // pen is already lower or something has been placed.
            if (*penY > columnTop || placed) *penY += w.lineSpacing;
        } else {
            *penY = std::max(*penY, *lineBottom);
            // Noted again after the move, so the overflow notification names the line the element
            // really starts on.
            w.overflowY = *penY;
        }
    } else if (*penX < w.left_ && w.firstIndent >= 0)
        *penX = w.left_;
    // Taken after the breaks but before the space is added, so the rule above stands over that
    // space.
    w.elementTop = std::max(*penY, *lineBottom);
    // For the horizontal rules, 'b' draws only above and 'a' only below, while 's' and 'c' draw
    // both; the other half is in _walkBottom.
    if (_fmtOneOf(w.hrule, "bsc") && _visibleAt(w, w.elementTop) && hooks.rule)
        hooks.rule(this, owner, w.st, e, 0, w.left_, w.elementTop, w.right_, w.elementTop, w.flags, BOX_RULE_ABOVE);
    // A negative space before is ignored at this stage.
    int32_t added = w.spaceBefore > 0 ? w.spaceBefore : 0;
    *penY += added;
    if (w.lineBefore && !w.isColumn) {
        if (hooks.verticalSpace)
            hooks.verticalSpace(this, owner, e, *penX, *penY - added, *penY, BOX_SPACE_BEFORE, 0, w.flags);
        // An element with a line break that is not a column ends the row. The shared flag is
        // cleared too, so that children and later siblings see it.
        w.flags &= ~FMT_COLUMNS;
        inColumns = false;
    }
}

// STAGE_TEXT_ENTER to STAGE_BEFORE: the enter notification with the offset,
// the elementStart hook, the start tag or text before.
void FormatContext::_walkBefore(_Walk &w)
{
    Eid e = w.e;
    if (w.stage <= STAGE_TEXT_ENTER && !w.isColumn && hooks.line)
        hooks.line(this, owner, e, w.offset, 0, 0, penX, penY, lineBottom, 1, w.flags);
    // FMT_COLUMNS does not help here as it does in _visibleAt: below the band the hook runs only
    // with FMT_NO_BOTTOM.
    if (w.stage <= STAGE_MARK && (*penY <= bottom || (w.flags & FMT_NO_BOTTOM)) && hooks.elementStart)
        hooks.elementStart(this, owner, e, w.offset, penX, penY, lineBottom, w.lineSpacing, w.flags);
    if (w.stage > STAGE_BEFORE) return;
    if (mode & FMT_MODE_TAGS) {
        // While tags are shown they take the place of the generated texts, and only elements have
        // them.
        if (w.isElement) _walkBoundary(w, 1, w.flags | FMT_TAG, true);
    } else if (!w.isText)
        _walkBoundary(w, 1, w.flags, w.entered == STAGE_BEFORE);
    // FMT_OVERFLOW holds back the notification in _walkBottom. setOverflow records that this walk
    // raised it, so _walkSideRules clears its own flag and leaves one that came in from the
    // caller.
    if (*lineBottom > bottom && !w.isColumn && !(w.flags & FMT_OVERFLOW)) {
        w.flags |= FMT_OVERFLOW;
        w.setOverflow = true;
    }
}

// STAGE_CONTENT: the text of a text node.
void FormatContext::_walkContent(_Walk &w)
{
    if (w.stage > STAGE_CONTENT || !w.isText || w.hide == 't') return;
    const char *t = ETgetText(book, w.e);
    if (t && *t) {
        std::string copy = t; // the book's buffer is shared with every reader
        int32_t from = std::min<int32_t>(w.offset, (int32_t)copy.size());
        setText(w.st, &copy[0] + from, -1, false, w.left_, w.right_, top, bottom, penX, penY, lineBottom, w.e, from,
                0, w.flags);
        // The node counts as placed only if the pen is still within the band after its text.
        if (*penY <= bottom) w.result = w.e;
    }
    w.offset = 0;
}

// STAGE_INLINE: the inline object, measured first where it is centred,
// right-justified or may not fit the line.
void FormatContext::_walkInline(_Walk &w)
{
    const char *inlineProp = STYstring(w.st, STY_INLINE);
    if (w.stage > STAGE_INLINE || w.isText || !hooks.inlineObject || !inlineProp || !*inlineProp) return;
    // The first word names the object; the rest is its argument text.
    const char *p = inlineProp;
    while (*p && isspace((unsigned char)*p)) p++;
    const char *wd = p;
    while (*p && !isspace((unsigned char)*p)) p++;
    std::string name(wd, (size_t)(p - wd));
    while (*p && isspace((unsigned char)*p)) p++;
    std::string args = p;
    // An equation, in any letter case, is never measured beforehand and is placed at the pen as it
    // stands.
    bool equation = STRmapCompare(CHARlower, name.c_str(), "equation") == 0;
    // A walk resumed at this stage skips the measuring, so the pen it was given is not shifted a
    // second time.
    if (w.entered != STAGE_INLINE && !equation &&
        (!w.lineBefore || w.justification == 'c' || w.justification == 'r') && _visibleAt(w, *penY)) {
        // Scratch copies take the measured position, so the real pen stays where it is until the
        // place is decided.
        int32_t mx = *penX, my = *penY, mb = *lineBottom;
        hooks.inlineObject(this, owner, name.c_str(), args.c_str(), w.e, w.right_ - *penX, &mx, &my, &mb, 0,
                           w.flags | FMT_MEASURE);
        // An object on a line of its own is shifted by the room left over; one within running text
        // that would reach the right edge goes down a line instead.
        if (w.lineBefore) {
            int32_t room = w.right_ - mx;
            // With right_ 500, the pen at 100 and a measured end of 300, room is 200 and the pen
            // moves to 200. For an object too wide by 5 the shift is -((5 + 1) / 2) = -3, where
            // plain division would give -2.
            if (w.justification == 'c') *penX += room >= 0 ? room / 2 : -((-room + 1) / 2);
            else if (w.justification == 'r') *penX += room;
        } else if (mx >= w.right_) {
            *penX = w.left_;
            *penY += w.lineSpacing;
        }
    }
    if (_visibleAt(w, *penY))
        hooks.inlineObject(this, owner, name.c_str(), args.c_str(), w.e, w.right_ - *penX, penX, penY, lineBottom,
                           w.offset, w.flags);
    w.offset = 0;
}

// STAGE_ICON: the icon; false when the walk ends here (FMT_OWN_ONLY).
bool FormatContext::_walkIcon(_Walk &w)
{
    if (w.stage > STAGE_ICON) return true;
    // An icon position of 'o' is not handled by this stage.
    if (!w.isText && _visibleAt(w, *penY) && STYkeyword(w.st, STY_ICON_POSITION) != 'o' && hooks.icon)
        placeIcon(w.st, w.left_, w.right_, top, bottom, w.lineSpacing, penX, penY, lineBottom, w.e, w.flags);
    if (!_visibleAt(w, *penY)) {
        *lineBottom = std::max(*lineBottom, *penY);
        // A full band leaves out the children, the end stages and the rule below, but the side
        // rules are still drawn for the part that was placed.
        w.stopped = true;
    } else if ((w.flags & FMT_OWN_ONLY) && !w.isColumn) {
        // Only the element's own part was asked for. A column goes on to its children, because its
        // content is what fills the row.
        return false;
    }
    return true;
}

// STAGE_CHILDREN: each child walked, the child columns' separators noted
// under a parent with column rules.
void FormatContext::_walkChildren(_Walk &w)
{
    if (w.stopped || w.stage > STAGE_CHILDREN || w.hide == 'c') return;
    for (Eid c = ETfirstChild(book, w.e); c; c = ETnextSibling(book, c)) {
        Eid r = walk(c, STAGE_START, w.flags & FMT_CHILD_MASK);
        // The child may have opened or ended a row, so the flags are matched again before the
        // visibility test and the next child.
        if (inColumns) w.flags |= FMT_COLUMNS;
        else w.flags &= ~FMT_COLUMNS;
        // A child that placed nothing returns 0 and leaves the last placed element as it was.
        if (r) w.result = r;
        if (w.vrule == 'c') {
            // This style is not held, so it may be used only until the next child walk, which
            // trims the cache.
            ComputedStyle *cs = STYgetStyle(stylesheet, nullptr, book, c);
            int32_t cw = cs ? _fmtDev(cs, STY_WIDTH) : 0;
            if (cs && STYkeyword(cs, STY_HIDE) != 'a' && cw > 0) {
                int32_t cl = left + _fmtDev(cs, STY_LEFT_INDENT);
                int32_t cr = right - _fmtDev(cs, STY_RIGHT_INDENT);
                if (cl + cw < cr) cr = cl + cw;
                if (w.columns.size() == w.columns.capacity()) w.columns.reserve(w.columns.size() + FMT_COLUMN_STEP);
                w.columns.push_back(cr);
                size_t n = w.columns.size();
                // Each new column moves the previous entry to the middle of the gap. Columns from
                // 0 to 100 and from 120 to 220 first note 100, then (100 + 120) >> 1 = 110. The
                // last entry stays at its column's right edge.
                if (n >= 2) w.columns[n - 2] = (w.columns[n - 2] + cl) >> 1;
            }
        }
        if (mode & FMT_MODE_STOP) break;
        if (!_visibleAt(w, *penY)) {
            *lineBottom = std::max(*lineBottom, *penY);
            w.stopped = true;
            break;
        }
    }
}

// STAGE_END: the end tag or text after, the page or line break and the
// space after.
void FormatContext::_walkEnd(_Walk &w)
{
    if (w.stopped || w.stage > STAGE_END) return;
    bool goOn = true;
    if (mode & FMT_MODE_TAGS) {
        if (w.isElement) _walkBoundary(w, -1, w.flags | FMT_TAG, true);
    } else if (!w.isText)
        _walkBoundary(w, -1, w.flags, w.entered == STAGE_END);
    // Marking the walk as stopped also keeps _walkBottom from drawing the rule below an element
    // that is not finished.
    if (w.flags & FMT_NO_END) {
        w.stopped = true;
        goOn = false;
    } else if (w.isText)
        goOn = false;
    // A page break takes the place of the line break and the space after; the two are not
    // combined.
    if (goOn && w.pageAfter) {
        if (hooks.pageBreak) hooks.pageBreak(this, owner, w.e, *penY, *lineBottom, w.breakAfter == 's', w.flags);
        *penX = 0;
    } else if (goOn && w.lineAfter) {
        // A column moves down by one line spacing, since the line bottom may come from a taller
        // neighbour; other elements go below all that is on the line.
        if (w.isColumn) *penY += w.lineSpacing;
        else *penY = std::max(*penY, *lineBottom);
        int32_t added = w.spaceAfter > 0 ? w.spaceAfter : 0;
        *penY += added;
        if (!w.isColumn) {
            if (hooks.verticalSpace)
                hooks.verticalSpace(this, owner, w.e, *penX, *penY - added, *penY, BOX_SPACE_AFTER, 0, w.flags);
            // As in _walkEnter, a line break outside a column ends the row for what follows.
            w.flags &= ~FMT_COLUMNS;
            inColumns = false;
        }
        *penX = left + (w.ps ? _fmtDev(w.ps, STY_LEFT_INDENT) : 0);
    }
}

// STAGE_COLUMN_RULES to STAGE_SEPARATOR: the rules between child columns,
// left and right, the separator below a child, the return to a first
// column's top.
void FormatContext::_walkSideRules(_Walk &w)
{
    Eid e = w.e;
    ComputedStyle *st = w.st;
    // From here on this element may report its own overflow in _walkBottom.
    if (w.setOverflow) w.flags &= ~FMT_OVERFLOW;
    // Measured before a first column sends the pen back up; _walkBottom needs this height for the
    // rule below.
    w.elementBottom = std::max(*penY, *lineBottom);
    w.topVisible = _visibleAt(w, w.elementTop);
    int32_t elementBottom = w.elementBottom;
    bool topVisible = w.topVisible;
    // The last entry is the right edge of the last column and not a gap, so n columns give n - 1
    // rules and a single one gives none.
    if (w.stage <= STAGE_COLUMN_RULES && topVisible && hooks.rule && w.columns.size() > 1)
        for (size_t i = 0; i + 1 < w.columns.size(); i++)
            hooks.rule(this, owner, st, e, 0, w.columns[i], w.elementTop, w.columns[i], elementBottom, w.flags,
                       BOX_RULE_COLUMN);
    if (w.stage <= STAGE_LEFT_RULE && !w.isText && _fmtOneOf(w.vrule, "bcs") && topVisible && hooks.rule)
        hooks.rule(this, owner, st, e, 0, w.left_, w.elementTop, w.left_, elementBottom, w.flags, BOX_RULE_LEFT);
    if (w.stage <= STAGE_RIGHT_RULE && !w.isText && _fmtOneOf(w.vrule, "acs") && topVisible && hooks.rule)
        hooks.rule(this, owner, st, e, 0, w.right_, w.elementTop, w.right_, elementBottom, w.flags, BOX_RULE_RIGHT);
    if (w.stage <= STAGE_SEPARATOR) {
        // The separator belongs to the parent's style and is drawn only between children, hence
        // the test for a next sibling.
        if (hooks.rule && topVisible && w.ps && STYkeyword(w.ps, STY_HRULE) == 'c' && ETnextSibling(book, e))
            hooks.rule(this, owner, w.ps, e, 0, w.left_, elementBottom, w.right_, elementBottom, w.flags,
                       BOX_RULE_SEPARATOR);
        // The pen goes back to the height the row began at and to this column's right edge, so
        // what follows is placed beside it instead of below.
        if (w.firstColumn) {
            *penY = w.entryY;
            *penX = w.right_;
        }
    }
}

// STAGE_BOTTOM_RULE: the rule below (where the element ended, before a
// column's return) and the overflow notification, after the nesting has
// been left.
void FormatContext::_walkBottom(_Walk &w)
{
    // Drawn at the height noted earlier, because the pen of a first column is back at the top by
    // now.
    if (!w.isText && _fmtOneOf(w.hrule, "acs") && w.topVisible && hooks.rule)
        hooks.rule(this, owner, w.st, w.e, 0, w.left_, w.elementBottom, w.right_, w.elementBottom, w.flags,
                   BOX_RULE_BELOW);
    // The 0 before the flags marks this as the closing notification, where the enter notifications
    // pass 1. It carries the start position noted during set-up and _walkEnter.
    if (*lineBottom > bottom && !w.isColumn && !(w.flags & FMT_OVERFLOW) && hooks.line)
        hooks.line(this, owner, w.e, -1, w.overflowX, w.overflowY, penX, penY, lineBottom, 0, w.flags);
}

// The stage methods run in a fixed order and pass over stages that lie before w.stage, which is
// how a layout resumes within an element. Set-up must come first because the others use its styles
// and band. The result is the last element placed, or 0 when nothing was.
Eid FormatContext::walk(Eid e, int stage, uint32_t flags)
{
    if ((mode & FMT_MODE_STOP) || !text) return 0;
    _Walk w;
    w.e = e;
    w.stage = stage;
    w.flags = flags;
    // An element refused here has called no hook and leaves _depth unchanged.
    if (!_walkSetUp(w)) return 0;
    _depth++;
    _walkEnter(w);
    _walkBefore(w);
    _walkContent(w);
    _walkInline(w);
    if (!_walkIcon(w)) {
        // Each way out after the increment has to take the depth back, or later siblings would be
        // treated as nested deeper.
        _depth--;
        return w.result;
    }
    _walkChildren(w);
    _walkEnd(w);
    _walkSideRules(w);
    _depth--;
    if (!w.stopped) _walkBottom(w);
    return w.result;
}

// Lays out a text that is not taken from the book, in a band of its own. It works outside the
// stages: no walk state is used, and the pen is moved only through the caller's pointers.
void FormatContext::layoutFreeText(ComputedStyle *style, Eid element, const char *text_, int32_t left_,
                                   int32_t right_, int32_t top_, int32_t bottom_, int32_t *penX_, int32_t *penY_,
                                   int32_t *lineBottom_, uint32_t flags)
{
    if (!style || !text_ || !penX_ || !penY_ || !lineBottom_) return;
    int32_t l = left_ + _fmtDev(style, STY_LEFT_INDENT);
    int32_t r = right_ - _fmtDev(style, STY_RIGHT_INDENT);
    int32_t width = _fmtDev(style, STY_WIDTH);
    if (width != 0 && l + width < r) r = l + width;
    int32_t sb = _fmtDev(style, STY_SPACE_BEFORE), sa = _fmtDev(style, STY_SPACE_AFTER);
    // Only a positive space breaks the line or moves the pen; a negative one is ignored here and
    // after the text, unlike in _walkBoundary.
    if (_fmtLineBreakLetter(STYkeyword(style, STY_BREAK_BEFORE)) || sb > 0) {
        *penY_ = std::max(*penY_, *lineBottom_);
        *penX_ = l;
        if (sb > 0) *penY_ += sb;
    }
    // setText takes a writable text, so the caller's constant one is copied.
    std::string copy = text_;
    setText(style, &copy[0], -1, false, l, r, top_, bottom_, penX_, penY_, lineBottom_, element, 0, 0, flags);
    if (_fmtLineBreakLetter(STYkeyword(style, STY_BREAK_AFTER)) || sa > 0) {
        *penY_ = std::max(*penY_, *lineBottom_);
        *penX_ = l;
        if (sa > 0) *penY_ += sa;
    }
}

// Sends x to one of the two edges of the style's band: a pen right of the left edge goes to the
// right edge, any other to the left. With edges 10 and 200, 50 becomes 200, and both 10 and 4
// become 10. The style's width plays no part.
void FormatContext::alignPen(ComputedStyle *style, int32_t left_, int32_t right_, int32_t *x)
{
    if (!style || !x) return;
    int32_t l = left_ + _fmtDev(style, STY_LEFT_INDENT);
    int32_t r = right_ - _fmtDev(style, STY_RIGHT_INDENT);
    *x = *x > l ? r : l;
}
