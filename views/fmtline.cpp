// Line breaker and text runs: white space cleaned, text cut into lines that fit
// between the pen and the right edge, lines aligned, runs and icons handed to
// the owner's hooks. All measuring goes through the measure hook.
#include <algorithm>
#include <cstring>
#include <string>

#include "bookstore/etnav.h"
#include "core/char.h"
#include "core/err.h"
#include "core/path.h"
#include "views/fmt.h"

namespace {

// Filled on the first call of FMTnormaliseWhiteSpace and kept for the rest of the run.
unsigned char _fmtWhiteMap[256];
bool _fmtWhiteMapBuilt = false;

bool _fmtLineBreakLetter(char c) { return c == 'l' || c == 't'; }

} // namespace

// Characters are replaced one for one, so the length and all offsets into the text stay valid. The
// loop also ends at the terminating zero when count is larger than the text.
void FMTnormaliseWhiteSpace(char *text, int32_t count)
{
    if (!text) return;
    if (!_fmtWhiteMapBuilt) {
        CHARbuildMap(_fmtWhiteMap, "     ", "\n\r\t\f\v");
        _fmtWhiteMapBuilt = true;
    }
    for (int32_t i = 0; (count < 0 || i < count) && text[i]; i++)
        text[i] = (char)_fmtWhiteMap[(unsigned char)text[i]];
}

// A no-break space counts as part of its word, so two words joined by one stay on the same line.
// The argument is unsigned because it indexes the class table.
bool FMTbreaks(unsigned char c) { return (CHARclasses[c] & CHAR_SPACE) && !(CHARclasses[c] & CHAR_NBSP); }

// The outs are zeroed first, so without a measure hook everything has width 0; fitText then takes
// the whole text as fitting any positive width.
void FormatContext::_measure(ComputedStyle *style, const char *text_, int32_t length, int32_t *ascent,
                             int32_t *descent, int32_t *width)
{
    *ascent = *descent = *width = 0;
    if (hooks.measure) hooks.measure(this, owner, style, text_, length, ascent, descent, width);
}

// available / average, computed again only when an input changed.
int32_t FormatContext::_guess(int32_t average, int32_t available)
{
    // The caller must pass a nonzero average; fitText skips the guess when the width is 0.
    if (average != _guessAverage || available != _guessAvailable) {
        _guessAverage = average;
        _guessAvailable = available;
        _guessCount = available / average;
    }
    return _guessCount;
}

// Guesses a count from the average character width, moves it to a word end, then corrects it by
// measuring whole words. Returns 0 when there is no room, or when not even one word fits and the
// pen is not at a line's start; setRun answers that by going to the next line.
int32_t FormatContext::fitText(const char *t, int32_t length, ComputedStyle *style, bool atLineStart,
                               int32_t available, int32_t *width, int32_t *descent, int32_t *ascent)
{
    *width = *descent = *ascent = 0;
    if (available <= 0 || length <= 0) return 0;
    int32_t a, d, w;
    _measure(style, nullptr, 0, &a, &d, &w);
    // With 100 units available and an average width of 7 the guess is 14 characters, capped at the
    // text's length.
    int32_t guess = w > 0 ? std::min(_guess(w, available), length) : length;
    int32_t firstGuess = guess;
    int32_t count = guess;
    if (count < length) {
        // In "one two three" a guess of 4 touches the blank and is trimmed to 3, while a guess of
        // 5 lies inside "two" and is extended to 7. Trimming keeps trailing blanks out of the
        // measured width.
        if (FMTbreaks((unsigned char)t[count]) || (count > 0 && FMTbreaks((unsigned char)t[count - 1]))) {
            while (count > 0 && FMTbreaks((unsigned char)t[count - 1])) count--;
        } else {
            while (count < length && !FMTbreaks((unsigned char)t[count])) count++;
        }
    }
    int32_t sumW, sumA, sumD;
    _measure(style, t, count, &sumA, &sumD, &sumW);
    if (count == length && sumW <= available) {
        *width = sumW;
        *descent = sumD;
        *ascent = sumA;
        return count;
    }
    if (sumW < available) {
        // Grow word by word: the blanks before a word travel with it.
        while (count < length && sumW < available) {
            int32_t end = count;
            while (end < length && FMTbreaks((unsigned char)t[end])) end++;
            while (end < length && !FMTbreaks((unsigned char)t[end])) end++;
            _measure(style, t + count, end - count, &a, &d, &w);
            if (sumW + w > available) break;
            sumW += w;
            sumD = std::max(sumD, d);
            sumA = std::max(sumA, a);
            count = end;
        }
    } else {
        // Shrink word by word.
        while (sumW > available && count > 0) {
            // Steps back over the last word and then over the blanks before it, so "one two three"
            // shrinks from 13 to 7 characters. When the first word goes too, count reaches 0 and
            // the loop ends.
            int32_t start = count;
            while (start > 0 && !FMTbreaks((unsigned char)t[start - 1])) start--;
            while (start > 0 && FMTbreaks((unsigned char)t[start - 1])) start--;
            _measure(style, t + start, count - start, &a, &d, &w);
            sumW -= w;
            count = start;
        }
    }
    // The ascent and descent may still be those of a longer piece that was shrunk, as shrinking
    // only takes widths away.
    if (count >= 1 && sumW <= available) {
        *width = sumW;
        *descent = sumD;
        *ascent = sumA;
        return count;
    }
    if (!atLineStart) return 0;
    // Nothing fits by words: break inside the word, a character at a time.
    count = std::min(std::max(firstGuess, (int32_t)0), length);
    // Restarts from the first guess, and measures the whole piece again at each step instead of
    // adding up character widths.
    _measure(style, t, count, &sumA, &sumD, &sumW);
    if (sumW > available) {
        while (count > 0 && sumW > available) {
            count--;
            _measure(style, t, count, &sumA, &sumD, &sumW);
        }
    } else {
        while (count < length && sumW < available) {
            count++;
            _measure(style, t, count, &sumA, &sumD, &sumW);
        }
        // The growing loop stops one character too late when it overshoots, so that character is
        // taken back and the measures renewed.
        if (sumW > available) {
            count--;
            _measure(style, t, count, &sumA, &sumD, &sumW);
        }
    }
    // Not even one character fits; setRun counts this as a miss.
    if (count < 1) return 0;
    *width = sumW;
    *descent = sumD;
    *ascent = sumA;
    return count;
}

// Changes t in place, so the caller must own it. Outside verbatim justification line ends become
// blanks and setRun alone decides the breaks; in verbatim text each line is a run of its own,
// which setRun may still wrap.
void FormatContext::setText(ComputedStyle *style, char *t, int32_t most, bool forceBreak, int32_t left_,
                            int32_t right_, int32_t top_, int32_t bottom_, int32_t *penX_, int32_t *penY_,
                            int32_t *lineBottom_, Eid element, int32_t offset, int direction, uint32_t flags)
{
    if (!style || !t) return;
    if (STYkeyword(style, STY_JUSTIFICATION) != 'v') {
        int32_t length = (int32_t)strlen(t);
        if (most >= 0 && most < length) length = most;
        FMTnormaliseWhiteSpace(t, length);
        setRun(style, t, length, forceBreak, left_, right_, top_, bottom_, penX_, penY_, lineBottom_, element,
               offset, direction, flags);
        return;
    }
    int32_t lineSpacing = STYdevice(style, STY_LINE_SPACING);
    int32_t total = (int32_t)strlen(t);
    for (int32_t pos = 0, n = 0;; n++) {
        int32_t end = pos;
        while (end < total && t[end] != '\n' && t[end] != '\r') end++;
        // The pen moves down before each line except the first, which continues at the caller's
        // pen. Empty lines get no run but still take their line spacing.
        if (n > 0) {
            *penY_ += lineSpacing;
            *penX_ = left_;
        }
        int32_t lineLength = end - pos;
        int32_t use = most < 0 ? lineLength : std::min(lineLength, most);
        FMTnormaliseWhiteSpace(t + pos, use);
        if (use > 0)
            setRun(style, t + pos, use, forceBreak, left_, right_, top_, bottom_, penX_, penY_, lineBottom_,
                   element, offset, direction, flags);
        // The added 1 is the line end character, so offset keeps pointing at the same place in the
        // source text.
        offset += lineLength + 1;
        // The limit stops at 0 and does not turn negative, which would mean the whole text.
        if (most > 0) most -= use;
        if (end >= total) break;
        pos = end + 1;
    }
}

// Each pass fits one piece at the pen, aligns it, hands it to textRun and, if text is left, starts
// a new line. The pen stays behind the last piece, so the next run continues on the same line.
void FormatContext::setRun(ComputedStyle *style, const char *t, int32_t length, bool forceBreak, int32_t left_,
                           int32_t right_, int32_t top_, int32_t bottom_, int32_t *penX_, int32_t *penY_,
                           int32_t *lineBottom_, Eid element, int32_t offset, int direction, uint32_t flags)
{
    if (!style || !t) return;
    int32_t verticalOffset = STYdevice(style, STY_VERTICAL_OFFSET);
    char justification = STYkeyword(style, STY_JUSTIFICATION);
    int32_t lineSpacing = STYdevice(style, STY_LINE_SPACING);
    bool isColumn = (style->flags & (1u << STY_FLAG_COLUMN)) != 0;
    if (length == -1) length = (int32_t)strlen(t);
    int misses = 0;
    while (length > 0) {
        // Tested before each piece, so a line that begins at or above the bottom is still laid out
        // even if it reaches below it.
        if (*penY_ > bottom_ && !(flags & (FMT_NO_BOTTOM | FMT_COLUMNS))) break;
        int32_t w, d, a;
        int32_t n = fitText(t, length, style, *penX_ <= left_ || forceBreak, right_ - *penX_, &w, &d, &a);
        if (n == 0) {
            // The first miss can just mean that the rest of the line is too short, so the loop
            // tries once more from the left edge. A second miss in a row would repeat without end.
            if (++misses >= 2) {
                ERRreport(err, FMT_ERR_NO_ROOM, element);
                break;
            }
        } else {
            misses = 0;
            // Only the first piece of a line is aligned, since later ones start to the right of
            // the left edge. It must therefore allow for everything that will share the line. In a
            // 200 wide band, a piece of 60 followed by 40 moves the pen by 50 when centred and by
            // 100 when set right.
            if (*penX_ == left_ && justification != 'l' && justification != 'v') {
                int32_t lineWidth = w;
                if (element)
                    lineWidth += _followingWidth(style, t + n, length - n, element, direction, right_ - *penX_ - w);
                if (justification == 'c') *penX_ += (right_ - *penX_ - lineWidth) / 2;
                else if (justification == 'r') *penX_ += right_ - *penX_ - lineWidth;
            }
            // Set before the textRun hook is called, which can read them from the context.
            runWidth = w; // the piece's measures, for the hooks
            runDescent = d;
            runAscent = a;
            int32_t reach = *penY_ + lineSpacing + d;
            *lineBottom_ = std::max(*lineBottom_, reach);
            placed = true;
            // A piece outside the band is not handed over, but the pen, offset and line bottom
            // advance as if it were, so the positions of later lines do not depend on the band.
            if ((reach >= top_ && (*penY_ <= bottom_ || (flags & FMT_COLUMNS))) || (flags & FMT_NO_BOTTOM)) {
                if (hooks.textRun)
                    hooks.textRun(this, owner, style, t, n, *penX_, *penY_ - verticalOffset + lineSpacing, element,
                                  offset, direction, flags);
            }
            t += n;
            offset += n;
            length -= n;
            *penX_ += w;
        }
        if (length > 0) {
            // The line is full.
            *penX_ = left_;
            *penY_ += lineSpacing;
            // Blanks at a break are dropped so that the new line starts with a word; offset counts
            // them to stay in step with the text. Verbatim text keeps them as indentation.
            if (justification != 'v')
                while (length > 0 && FMTbreaks((unsigned char)*t)) {
                    t++;
                    offset++;
                    length--;
                }
            // Called after the pen has moved and blanks are skipped, so the hook gets the new
            // line's offset and may shift its pen.
            if (hooks.line && !isColumn)
                hooks.line(this, owner, element, offset, 0, 0, penX_, penY_, lineBottom_, 1, flags);
        }
    }
}

// Collects the element's own text from offset on and leaves the rest of the line to
// _followingWidth. The text is copied because the buffers behind ETgetText and generatedText are
// reused by later calls.
int32_t FormatContext::followingWidth(Eid element, int32_t offset, int32_t available)
{
    if (!book || !stylesheet) return 0;
    ComputedStyle *s = STYgetStyle(stylesheet, nullptr, book, element);
    if (!s) return 0;
    std::string rest;
    int direction = 0;
    if (ETisText(book, element)) {
        const char *t = ETgetText(book, element);
        if (t) rest = t;
    } else {
        direction = 1;
        const char *t = generatedText(book, element, s, 1);
        if (t && *t) {
            rest = t;
            ComputedStyle *q = STYgetStyle(stylesheet, PATHtemplate(PATH_NAME_TEXT_BEFORE, nullptr), book, element);
            if (q) s = q;
        }
    }
    // An offset below 0 counts as 0 and one past the end leaves an empty text.
    rest.erase(0, std::min<size_t>((size_t)std::max(offset, (int32_t)0), rest.size()));
    return _followingWidth(s, rest.c_str(), (int32_t)rest.size(), element, direction, available);
}

// The rest of the current text (in the run's style, so that no other record
// of the element is asked for while the run's own may be held), then what
// follows it in the book: after a text before the element's content, after
// content or a text after what comes after the node.
int32_t FormatContext::_followingWidth(ComputedStyle *style, const char *rest, int32_t restLength, Eid element,
                                       int direction, int32_t available)
{
    if (!book || available <= 0) return 0;
    int32_t sum = 0;
    // Adds the part of a text that still fits and returns false when the line ends within it. It
    // works on a copy because white space is replaced in place. Passing false for the line start
    // keeps a word from being split: a word that does not fit goes to the next line and must not
    // count.
    auto add = [&](const char *text, int32_t length, ComputedStyle *s) {
        std::string piece(text, (size_t)length);
        FMTnormaliseWhiteSpace(&piece[0], -1);
        int32_t pw, pd, pa;
        int32_t n = fitText(piece.c_str(), length, s, false, available - sum, &pw, &pd, &pa);
        if (n == 0 || sum + pw > available) return false;
        sum += pw;
        return n == length; // a cut piece sends the rest to the next line
    };
    if (restLength > 0 && !add(rest, restLength, style)) return sum;
    // After a text before, the walk enters the element so that its content is counted. After a
    // text node or a text after, it begins at the leave event, as the content is already behind
    // the pen.
    bool leaving = direction < 0 || ETisText(book, element);
    EtWalk *w = ETnewWalk(book, root, element, leaving ? ET_WALK_LEAVE : ET_WALK_ENTER, 1, 1);
    if (!w) return sum;
    Eid node;
    int event;
    while (ETwalkNext(w, &node, &event)) {
        ComputedStyle *s = STYgetStyle(stylesheet, nullptr, book, node);
        if (!s) break;
        // A text node carries its element's values; its breaks are the element's.
        bool text = ETisText(book, node);
        if (event == ET_WALK_ENTER) {
            if (node == element) continue; // its text was the rest above
            // Either a line break letter or a nonzero space before puts the element on a new line,
            // so the current line ends here. This is tested ahead of the hide keyword.
            if (!text && (_fmtLineBreakLetter(STYkeyword(s, STY_BREAK_BEFORE)) || STYdevice(s, STY_SPACE_BEFORE) != 0))
                break;
            // A node whose hide keyword is not 'o' adds no width, but the walk goes on.
            if (STYkeyword(s, STY_HIDE) != 'o') continue;
            const char *t = nullptr; // an element shows its text before, a text node its content
            ComputedStyle *ts = s;
            if (text)
                t = ETgetText(book, node);
            else if ((t = generatedText(book, node, s, 1)) && *t) {
                ComputedStyle *q = STYgetStyle(stylesheet, PATHtemplate(PATH_NAME_TEXT_BEFORE, nullptr), book, node);
                if (q) ts = q;
            }
            if (!t || !*t) continue;
            std::string piece = t; // the book's text buffer is shared
            if (!add(piece.c_str(), (int32_t)piece.size(), ts)) break;
        } else if (!text) {
            // The mirror of the test on entry: a break or space after the element ends the line
            // once its content has been counted.
            if (_fmtLineBreakLetter(STYkeyword(s, STY_BREAK_AFTER)) || STYdevice(s, STY_SPACE_AFTER) != 0) break;
            Eid parent = ETparent(book, node);
            ComputedStyle *ps = parent ? STYgetStyle(stylesheet, nullptr, book, parent) : nullptr;
            if ((s->flags & 1u) && ps && (ps->flags & 1u)) break;
        }
    }
    // The loop is left by break and not by return, so the walk is freed on each way out.
    ETfreeWalk(w);
    return sum;
}

// Shares its band test and line bottom rule with setRun, so an icon and the text beside it agree
// on what is visible. Without a hook, or at position 'o', neither the pen nor the line bottom
// changes.
int32_t FormatContext::placeIcon(ComputedStyle *style, int32_t left_, int32_t right_, int32_t top_, int32_t bottom_,
                                 int32_t lineSpacing, int32_t *penX_, int32_t *penY_, int32_t *lineBottom_,
                                 Eid element, uint32_t flags)
{
    char position = STYkeyword(style, STY_ICON_POSITION);
    if (position == 'o' || !hooks.icon) return *lineBottom_;
    const char *name = STYstring(style, STY_ICON_TYPE);
    if (!name) name = "";
    int32_t baseline = *penY_ + lineSpacing;
    bool shown = (baseline > top_ && (*penY_ <= bottom_ || (flags & FMT_COLUMNS))) || (flags & FMT_NO_BOTTOM);
    // Outside the band the icon is only measured, so the pen moves the same.
    int32_t width = hooks.icon(this, owner, style, element, *penX_, baseline, name, shown ? flags : flags | FMT_MEASURE);
    // An icon at 'l' or 'r' leaves the pen alone, so text starts where it would without it. Any
    // other position is in line: a 16 wide icon moves the pen by 28.
    if (position != 'l' && position != 'r') *penX_ += width + FMT_ICON_GAP;
    *lineBottom_ = std::max(*lineBottom_, baseline);
    placed = true;
    return *lineBottom_;
}
