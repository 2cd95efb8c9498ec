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
    ComputedStyle *styles[4] = {};
    int count = 0;
    ComputedStyle *hold(ComputedStyle *s)
    {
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
    mode &= ~FMT_MODE_STOP;
    top = top_, bottom = bottom_, left = left_, right = right_;
    penX = penX_, penY = penY_, lineBottom = lineBottom_;
    startOffset = startOffset_;
    _depth = 0;
    Eid result = walk(element, stage, flags);
    top = saved[0], bottom = saved[1], left = saved[2], right = saved[3];
    penX = savedPen[0], penY = savedPen[1], lineBottom = savedPen[2];
    _depth = savedDepth;
    return result;
}

const char *FormatContext::boundaryText(Eid element, int direction, ComputedStyle **style)
{
    if ((direction != 1 && direction != -1) || !text || !style) return nullptr;
    const char *qualifier;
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
        if (n > FMT_BOUNDARY_MAX) n = FMT_BOUNDARY_MAX;
        memcpy(text, t, n);
        text[n] = 0;
        qualifier = PATHtemplate(direction == 1 ? PATH_NAME_TEXT_BEFORE : PATH_NAME_TEXT_AFTER, nullptr);
    }
    if (!text[0]) return nullptr;
    ComputedStyle *q = STYgetStyle(stylesheet, qualifier, book, element);
    if (q) *style = q;
    return text;
}

const char *FormatContext::generatedText(EtBook *book, Eid element, const ComputedStyle *s, int direction)
{
    if (!s) return nullptr;
    const char *t = STYstring(s, direction == 1 ? STY_TEXT_BEFORE : STY_TEXT_AFTER);
    if (t && *t) return t;
    if (direction == 1) return FMTENTtext(book, element);
    return nullptr;
}

Eid FormatContext::walk(Eid e, int stage, uint32_t flags)
{
    if ((mode & FMT_MODE_STOP) || !text) return 0;
    STYtrimCache(stylesheet);
    _FmtHold held;
    ComputedStyle *st = held.hold(STYgetStyle(stylesheet, nullptr, book, e));
    if (!st) return 0;
    Eid parent = ETparent(book, e);
    ComputedStyle *ps = parent ? held.hold(STYgetStyle(stylesheet, nullptr, book, parent)) : nullptr;
    // From here on the records above may be all that is left of the cache's
    // contents: child walks and hooks trim it.
    if (inColumns) flags |= FMT_COLUMNS;
    else flags &= ~FMT_COLUMNS;

    bool isColumn = _fmtIsColumn(st), firstColumn = false;
    if (isColumn) {
        flags |= FMT_COLUMNS;
        inColumns = true;
        if (ps && !_fmtIsColumn(ps)) {
            firstColumn = true;
            columnTop = *penY;
            placed = false;
        }
    }
    auto ignoresBottom = [&]() { return (flags & (FMT_NO_BOTTOM | FMT_COLUMNS)) != 0; };
    auto visibleAt = [&](int32_t y) { return y <= bottom || ignoresBottom(); };
    if (!visibleAt(*penY)) return 0;

    char hide = STYkeyword(st, STY_HIDE);
    // A hidden-children element inside another counts as hidden; the element
    // a layout starts at still shows its own texts.
    if (hide == 'c' && _depth > 0 && ps) {
        char ph = STYkeyword(ps, STY_HIDE);
        if (ph == 'c' || ph == 'a') hide = 'a';
    }
    if (hide == 'a') return 0;

    int32_t entryY = *penY, overflowX = *penX, overflowY = *penY;
    if ((flags & (FMT_OWN_ONLY | FMT_AT_END)) && isColumn && !firstColumn) return 0;

    int32_t left_ = left + _fmtDev(st, STY_LEFT_INDENT);
    int32_t right_ = right - _fmtDev(st, STY_RIGHT_INDENT);
    int32_t width = _fmtDev(st, STY_WIDTH);
    if (width != 0 && left_ + width < right_) right_ = left_ + width;
    int32_t firstIndent = _fmtDev(st, STY_FIRST_INDENT);
    int32_t lineSpacing = _fmtDev(st, STY_LINE_SPACING);
    int32_t spaceBefore = _fmtDev(st, STY_SPACE_BEFORE), spaceAfter = _fmtDev(st, STY_SPACE_AFTER);
    char breakBefore = STYkeyword(st, STY_BREAK_BEFORE), breakAfter = STYkeyword(st, STY_BREAK_AFTER);
    bool lineBefore = _fmtLineBreakLetter(breakBefore) || spaceBefore > 0;
    bool lineAfter = _fmtLineBreakLetter(breakAfter) || spaceAfter > 0;
    bool pageBefore = _fmtPageBreakLetter(breakBefore), pageAfter = _fmtPageBreakLetter(breakAfter);
    int kind = ETgetKind(book, e);
    bool isText = ETisText(book, e);
    bool isElement = (kind & ET_KIND_ELEMENT) != 0;
    // A text node without a style of its own carries all of its element's
    // values; the element's inline object, icon and rules are its own only.
    char vrule = STYkeyword(st, STY_VRULE), hrule = STYkeyword(st, STY_HRULE);
    char justification = STYkeyword(st, STY_JUSTIFICATION);

    if (stage < 0 || stage > STAGE_BOTTOM_RULE) stage = STAGE_START;
    int entered = stage;
    int32_t offset = startOffset;
    if (stage == STAGE_START) {
        if (flags & FMT_AT_END) stage = STAGE_END;
        else if (flags & FMT_IN_TEXT) stage = STAGE_TEXT_ENTER;
        else offset = 0, stage = STAGE_ENTER;
    }
    startOffset = 0; // the children start from their beginnings

    Eid result = 0;
    bool stopped = false, setOverflow = false;
    int32_t elementTop = std::max(*penY, *lineBottom);
    std::vector<int32_t> columns;
    _depth++;
    auto lineBreak = [&]() {
        *penY = std::max(*penY, *lineBottom);
        *penX = left_;
    };
    auto setBoundary = [&](int direction, uint32_t runFlags, bool skipSpace) {
        ComputedStyle *bs = st;
        const char *bt = boundaryText(e, direction, &bs);
        if (!bt) return;
        std::string copy = _fmtCopy(bt, FMT_BOUNDARY_MAX);
        _FmtHold bh;
        bh.hold(bs);
        if (!(runFlags & FMT_TAG)) {
            int32_t sb = _fmtDev(bs, STY_SPACE_BEFORE);
            bool breaks = _fmtLineBreakLetter(STYkeyword(bs, STY_BREAK_BEFORE)) ||
                          (direction == 1 ? sb > 0 : sb != 0);
            if (!skipSpace && breaks) {
                lineBreak();
                *penY += sb;
                if (direction == 1 && !isColumn && hooks.verticalSpace)
                    hooks.verticalSpace(this, owner, e, *penX, *penY - sb, *penY, BOX_SPACE_BEFORE, 1, flags);
            }
        }
        int32_t from = std::min<int32_t>(offset, (int32_t)copy.size());
        setText(bs, &copy[0] + from, -1, false, left_, right_, top, bottom, penX, penY, lineBottom, e, from,
                direction, runFlags);
        offset = 0;
        if (!(runFlags & FMT_TAG)) {
            int32_t sa = _fmtDev(bs, STY_SPACE_AFTER);
            if (_fmtLineBreakLetter(STYkeyword(bs, STY_BREAK_AFTER)) || sa != 0) lineBreak();
            *penY += sa;
            if (direction == 1 && *penX < left_) *penX = left_;
        }
    };

    if (stage <= STAGE_ENTER) {
        if (!isColumn && hooks.line) hooks.line(this, owner, e, -1, 0, 0, penX, penY, lineBottom, 1, flags);
        if (*penY <= bottom) result = e;
        if (!isText) {
            if (pageBefore) {
                if (hooks.pageBreak) hooks.pageBreak(this, owner, e, *penY, *lineBottom, breakBefore == 's', flags);
                *penX = 0;
            }
            if (lineBefore) {
                *penX = left_ + firstIndent;
                if (isColumn) {
                    if (*penY > columnTop || placed) *penY += lineSpacing;
                } else {
                    *penY = std::max(*penY, *lineBottom);
                    overflowY = *penY;
                }
            } else if (*penX < left_ && firstIndent >= 0)
                *penX = left_;
            elementTop = std::max(*penY, *lineBottom);
            if (_fmtOneOf(hrule, "bsc") && visibleAt(elementTop) && hooks.rule)
                hooks.rule(this, owner, st, e, 0, left_, elementTop, right_, elementTop, flags, BOX_RULE_ABOVE);
            int32_t added = spaceBefore > 0 ? spaceBefore : 0;
            *penY += added;
            if (lineBefore && !isColumn) {
                if (hooks.verticalSpace)
                    hooks.verticalSpace(this, owner, e, *penX, *penY - added, *penY, BOX_SPACE_BEFORE, 0, flags);
                flags &= ~FMT_COLUMNS;
                inColumns = false;
            }
        }
    }
    if (stage <= STAGE_TEXT_ENTER && !isColumn && hooks.line)
        hooks.line(this, owner, e, offset, 0, 0, penX, penY, lineBottom, 1, flags);
    if (stage <= STAGE_MARK && (*penY <= bottom || (flags & FMT_NO_BOTTOM)) && hooks.elementStart)
        hooks.elementStart(this, owner, e, offset, penX, penY, lineBottom, lineSpacing, flags);
    if (stage <= STAGE_BEFORE) {
        if (mode & FMT_MODE_TAGS) {
            if (isElement) setBoundary(1, flags | FMT_TAG, true);
        } else if (!isText)
            setBoundary(1, flags, entered == STAGE_BEFORE);
        if (*lineBottom > bottom && !isColumn && !(flags & FMT_OVERFLOW)) {
            flags |= FMT_OVERFLOW;
            setOverflow = true;
        }
    }
    if (stage <= STAGE_CONTENT && isText && hide != 't') {
        const char *t = ETgetText(book, e);
        if (t && *t) {
            std::string copy = t; // the book's buffer is shared with every reader
            int32_t from = std::min<int32_t>(offset, (int32_t)copy.size());
            setText(st, &copy[0] + from, -1, false, left_, right_, top, bottom, penX, penY, lineBottom, e, from,
                    0, flags);
            if (*penY <= bottom) result = e;
        }
        offset = 0;
    }
    const char *inlineProp = STYstring(st, STY_INLINE);
    if (stage <= STAGE_INLINE && !isText && hooks.inlineObject && inlineProp && *inlineProp) {
        // The first word names the object; the rest is its argument text.
        const char *p = inlineProp;
        while (*p && isspace((unsigned char)*p)) p++;
        const char *w = p;
        while (*p && !isspace((unsigned char)*p)) p++;
        std::string name(w, (size_t)(p - w));
        while (*p && isspace((unsigned char)*p)) p++;
        std::string args = p;
        bool equation = STRmapCompare(CHARlower, name.c_str(), "equation") == 0;
        if (entered != STAGE_INLINE && !equation && (!lineBefore || justification == 'c' || justification == 'r') &&
            visibleAt(*penY)) {
            int32_t mx = *penX, my = *penY, mb = *lineBottom;
            hooks.inlineObject(this, owner, name.c_str(), args.c_str(), e, right_ - *penX, &mx, &my, &mb, 0,
                               flags | FMT_MEASURE);
            if (lineBefore) {
                int32_t room = right_ - mx;
                if (justification == 'c') *penX += room >= 0 ? room / 2 : -((-room + 1) / 2);
                else if (justification == 'r') *penX += room;
            } else if (mx >= right_) {
                *penX = left_;
                *penY += lineSpacing;
            }
        }
        if (visibleAt(*penY))
            hooks.inlineObject(this, owner, name.c_str(), args.c_str(), e, right_ - *penX, penX, penY, lineBottom,
                               offset, flags);
        offset = 0;
    }
    if (stage <= STAGE_ICON && !isText && visibleAt(*penY) && STYkeyword(st, STY_ICON_POSITION) != 'o' && hooks.icon)
        placeIcon(st, left_, right_, top, bottom, lineSpacing, penX, penY, lineBottom, e, flags);
    if (stage <= STAGE_ICON) {
        if (!visibleAt(*penY)) {
            *lineBottom = std::max(*lineBottom, *penY);
            stopped = true;
        } else if ((flags & FMT_OWN_ONLY) && !isColumn) {
            _depth--;
            return result;
        }
    }
    if (!stopped && stage <= STAGE_CHILDREN && hide != 'c') {
        for (Eid c = ETfirstChild(book, e); c; c = ETnextSibling(book, c)) {
            Eid r = walk(c, STAGE_START, flags & FMT_CHILD_MASK);
            if (inColumns) flags |= FMT_COLUMNS;
            else flags &= ~FMT_COLUMNS;
            if (r) result = r;
            if (vrule == 'c') {
                ComputedStyle *cs = STYgetStyle(stylesheet, nullptr, book, c);
                int32_t cw = cs ? _fmtDev(cs, STY_WIDTH) : 0;
                if (cs && STYkeyword(cs, STY_HIDE) != 'a' && cw > 0) {
                    int32_t cl = left + _fmtDev(cs, STY_LEFT_INDENT);
                    int32_t cr = right - _fmtDev(cs, STY_RIGHT_INDENT);
                    if (cl + cw < cr) cr = cl + cw;
                    if (columns.size() == columns.capacity()) columns.reserve(columns.size() + FMT_COLUMN_STEP);
                    columns.push_back(cr);
                    size_t n = columns.size();
                    if (n >= 2) columns[n - 2] = (columns[n - 2] + cl) >> 1;
                }
            }
            if (mode & FMT_MODE_STOP) break;
            if (!visibleAt(*penY)) {
                *lineBottom = std::max(*lineBottom, *penY);
                stopped = true;
                break;
            }
        }
    }
    if (!stopped && stage <= STAGE_END) {
        bool goOn = true;
        if (mode & FMT_MODE_TAGS) {
            if (isElement) setBoundary(-1, flags | FMT_TAG, true);
        } else if (!isText)
            setBoundary(-1, flags, entered == STAGE_END);
        if (flags & FMT_NO_END) {
            stopped = true;
            goOn = false;
        } else if (isText)
            goOn = false;
        if (goOn && pageAfter) {
            if (hooks.pageBreak) hooks.pageBreak(this, owner, e, *penY, *lineBottom, breakAfter == 's', flags);
            *penX = 0;
        } else if (goOn && lineAfter) {
            if (isColumn) *penY += lineSpacing;
            else *penY = std::max(*penY, *lineBottom);
            int32_t added = spaceAfter > 0 ? spaceAfter : 0;
            *penY += added;
            if (!isColumn) {
                if (hooks.verticalSpace)
                    hooks.verticalSpace(this, owner, e, *penX, *penY - added, *penY, BOX_SPACE_AFTER, 0, flags);
                flags &= ~FMT_COLUMNS;
                inColumns = false;
            }
            *penX = left + (ps ? _fmtDev(ps, STY_LEFT_INDENT) : 0);
        }
    }
    // Stage 10 onwards: the element's closing rules.
    if (setOverflow) flags &= ~FMT_OVERFLOW;
    int32_t elementBottom = std::max(*penY, *lineBottom);
    bool topVisible = visibleAt(elementTop);
    if (stage <= STAGE_COLUMN_RULES && topVisible && hooks.rule && columns.size() > 1)
        for (size_t i = 0; i + 1 < columns.size(); i++)
            hooks.rule(this, owner, st, e, 0, columns[i], elementTop, columns[i], elementBottom, flags,
                       BOX_RULE_COLUMN);
    if (stage <= STAGE_LEFT_RULE && !isText && _fmtOneOf(vrule, "bcs") && topVisible && hooks.rule)
        hooks.rule(this, owner, st, e, 0, left_, elementTop, left_, elementBottom, flags, BOX_RULE_LEFT);
    if (stage <= STAGE_RIGHT_RULE && !isText && _fmtOneOf(vrule, "acs") && topVisible && hooks.rule)
        hooks.rule(this, owner, st, e, 0, right_, elementTop, right_, elementBottom, flags, BOX_RULE_RIGHT);
    if (stage <= STAGE_SEPARATOR) {
        if (hooks.rule && topVisible && ps && STYkeyword(ps, STY_HRULE) == 'c' && ETnextSibling(book, e))
            hooks.rule(this, owner, ps, e, 0, left_, elementBottom, right_, elementBottom, flags,
                       BOX_RULE_SEPARATOR);
        if (firstColumn) {
            *penY = entryY;
            *penX = right_;
        }
    }
    _depth--;
    if (stopped) return result;
    if (!isText && _fmtOneOf(hrule, "acs") && topVisible && hooks.rule)
        hooks.rule(this, owner, st, e, 0, left_, elementBottom, right_, elementBottom, flags, BOX_RULE_BELOW);
    if (*lineBottom > bottom && !isColumn && !(flags & FMT_OVERFLOW) && hooks.line)
        hooks.line(this, owner, e, -1, overflowX, overflowY, penX, penY, lineBottom, 0, flags);
    return result;
}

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
    if (_fmtLineBreakLetter(STYkeyword(style, STY_BREAK_BEFORE)) || sb > 0) {
        *penY_ = std::max(*penY_, *lineBottom_);
        *penX_ = l;
        if (sb > 0) *penY_ += sb;
    }
    std::string copy = text_;
    setText(style, &copy[0], -1, false, l, r, top_, bottom_, penX_, penY_, lineBottom_, element, 0, 0, flags);
    if (_fmtLineBreakLetter(STYkeyword(style, STY_BREAK_AFTER)) || sa > 0) {
        *penY_ = std::max(*penY_, *lineBottom_);
        *penX_ = l;
        if (sa > 0) *penY_ += sa;
    }
}

void FormatContext::alignPen(ComputedStyle *style, int32_t left_, int32_t right_, int32_t *x)
{
    if (!style || !x) return;
    int32_t l = left_ + _fmtDev(style, STY_LEFT_INDENT);
    int32_t r = right_ - _fmtDev(style, STY_RIGHT_INDENT);
    *x = *x > l ? r : l;
}
