// Highlights of the text view: search hits turned into ranges of text
// positions, boxes cut to a range, and the exchange of colours over them.
// Each piece is highlighted once per paint, so a second pass takes it back.
#include <algorithm>
#include <cstring>
#include <vector>

#include "bookstore/etnav.h"
#include "bookstore/etquery.h"
#include "bookstore/hit.h"
#include "core/tree.h"
#include "views/tview.h"

namespace {

bool _isText(int32_t kind) { return kind == BOX_TEXT_BEFORE || kind == BOX_TEXT || kind == BOX_TEXT_AFTER; }

// Position a is before (< 0), at (0) or after (> 0) the character position b
// of the same kind of text.
int _compareChar(const DisplayBox &a, int32_t aOffset, const DisplayBox &b, EtBook *book)
{
    // The boxes are copied because the comparison takes positions by address and a's offset has to
    // be replaced; the caller's box keeps its own offset.
    ViewPosition x = a, y = b;
    x.offset = aOffset;
    return DLISTcompareDocument(&x, &y, book);
}

} // namespace

// Gives the text from the box's offset to the end of the element's text, not cut to the box's
// length, so callers cut it themselves. Generated text comes from the formatter, which may also
// replace the style. Kinds other than text give an empty string, but the style is handed back all
// the same.
std::string TextView::boxText(const DisplayBox *b, ComputedStyle **style)
{
    std::string text;
    ComputedStyle *ts = STYgetStyle(stylesheet, nullptr, book, b->element);
    if (b->kind == BOX_TEXT) {
        const char *t = ETgetText(book, b->element);
        if (t) text = t;
    } else if (b->kind == BOX_TEXT_BEFORE || b->kind == BOX_TEXT_AFTER) {
        const char *t = fc->boundaryText(b->element, b->kind == BOX_TEXT_BEFORE ? 1 : -1, &ts);
        if (t) text = t;
    }
    if (style) *style = ts;
    // This also catches a negative offset, which becomes a huge size_t; past this test the string
    // has at least one character, so erase and &text[0] have something to work on.
    if ((size_t)b->offset >= text.size()) return std::string();
    text.erase(0, (size_t)b->offset);
    FMTnormaliseWhiteSpace(&text[0], -1);
    return text;
}

// Widths inside a run are taken as differences of two prefixes, so this is measured from the box's
// first character. font() leaves the style's font set on the surface, which measure() needs.
// Without a surface, text or font the width is 0, and n beyond the text is cut to its size.
int32_t TextView::prefixWidth(const DisplayBox *box, int32_t n)
{
    if (!surface || n <= 0) return 0;
    ComputedStyle *s = nullptr;
    std::string text = boxText(box, &s);
    if (text.empty() || !s || !font(s)) return 0;
    int32_t a, d, w;
    surface->measure(text.c_str(), std::min(n, (int32_t)text.size()), &a, &d, &w);
    return w;
}

// Turns a hit into two text positions, the end inclusive. Offset -1 at the start stands for the
// whole element, and 0 or more for a character. It fails just when the hit has no first element; a
// word that cannot be found still gives a range.
bool TextView::hitToRange(const HitRange &hit, DisplayBox *start, DisplayBox *end)
{
    *start = DisplayBox();
    *end = DisplayBox();
    if (!hit.firstElement) return false;
    start->kind = end->kind = BOX_TEXT;
    Eid node;
    int32_t index, offset;
    start->element = hit.firstElement;
    start->offset = -1;
    if (hit.firstWord > 0) {
        // Word numbers in a hit run on across elements, while the search wants one counted from 1
        // in this element: if the element's number is 101, word 103 gives n = 3.
        int32_t n = hit.firstWord - ETgetWordNumber(book, hit.firstElement) + 1;
        if (ETfindWord(book, hit.firstElement, n, &node, &index, &offset, 0) >= 0) {
            start->element = node;
            // Offset 0, not -1, when the word is not found: -1 would turn the hit into a highlight
            // of the whole element.
            start->offset = offset;
        } else start->offset = 0;
    }
    Eid last = hit.lastElement ? hit.lastElement : hit.firstElement;
    end->element = start->element;
    end->offset = -1;
    if (hit.lastWord > 0 && start->offset >= 0) {
        int32_t n = hit.lastWord - ETgetWordNumber(book, last) + 1;
        if (ETfindWord(book, last, n, &node, &index, &offset, 1) >= 0) {
            end->element = node;
            end->offset = offset;
        } else end->offset = 0;
    }
    if (start->offset < 0) {
        end->element = start->element;
        end->offset = -1;
    }
    return true;
}

// The start's offset picks the case: -2 an icon, -3 an annotation mark, -1 the whole subtree,
// otherwise characters from start to end, both inclusive. The copy in out is made first, so it is
// filled even when the result is false and must then be ignored.
bool TextView::clipBoxToRange(const DisplayBox *box, const DisplayBox *start, const DisplayBox *end,
                              DisplayBox *out)
{
    *out = *box;
    if (box->kind == BOX_ICON || box->kind == BOX_ANNOT_MARK)
        return box->element == start->element &&
               ((start->offset == -2 && box->kind == BOX_ICON) || (start->offset == -3 && box->kind == BOX_ANNOT_MARK));
    // A subtree takes the box uncut and whatever its kind, rules included, so callers that want
    // text alone have to filter by kind first.
    if (start->offset == -1) return ETisInSubtree(book, box->element, start->element);
    if (!_isText(box->kind) || box->length <= 0) return false;
    int32_t first = box->offset, last = box->offset + box->length - 1;
    // The box's last character before the start, or its first after the end: outside.
    if (_compareChar(*box, last, *start, book) < 0 || _compareChar(*box, first, *end, book) > 0) return false;
    // The test above has passed, so a first character before the start means the start falls
    // inside this run and its offset can be used directly. A box of 10 to 14 and a range of 12 to
    // 20 give from = 12 and to = 14.
    int32_t from = _compareChar(*box, first, *start, book) < 0 ? start->offset : first;
    int32_t to = _compareChar(*box, last, *end, book) > 0 ? end->offset : last;
    if (to < from) return false;
    if (from == first && to == last) return true;
    // For box 10 to 14 cut to 12 to 13, pre is the width of two characters and covered is the
    // width of four less that of two.
    int32_t pre = prefixWidth(box, from - first);
    int32_t covered = prefixWidth(box, to - first + 1) - pre;
    out->offset = from;
    out->length = to - from + 1;
    out->left = box->left + pre;
    out->right = out->left + covered;
    return true;
}

namespace {

bool _isIconLike(int32_t kind) { return kind == BOX_ICON || kind == BOX_ANNOT_MARK; }

// The box's characters first .. last that lie in from .. to (either end
// exclusive when asked); false when none do.
bool _covered(const DisplayBox &b, const DisplayBox &from, bool fromExclusive, const DisplayBox &to, bool toExclusive,
              EtBook *book, int32_t *lo, int32_t *hi)
{
    int32_t first = b.offset, last = b.offset + b.length - 1;
    *lo = first;
    *hi = last;
    // Offsets can be compared directly when box and end share element and kind; otherwise the box
    // as a whole lies before or after that end. An exclusive start at 12 makes 13 the first
    // character.
    if (b.element == from.element && b.kind == from.kind) *lo = std::max(first, from.offset + (fromExclusive ? 1 : 0));
    else if (DLISTcompareDocument(&b, &from, book) < 0) return false;
    if (b.element == to.element && b.kind == to.kind) *hi = std::min(last, to.offset - (toExclusive ? 1 : 0));
    else if (DLISTcompareDocument(&b, &to, book) > 0) return false;
    // A box of the same text but outside the range ends up here with crossed bounds: box 10 to 14
    // and a start at 20 give lo = 20 and hi = 14.
    return *lo <= *hi;
}

} // namespace

// The box narrowed to its characters lo .. hi.
static DisplayBox _narrow(TextView *v, const DisplayBox &b, int32_t lo, int32_t hi)
{
    // lo and hi are offsets in the element's text, not in the box, and must lie within the box. A
    // box kept whole skips the measuring.
    DisplayBox out = b;
    if (lo == b.offset && hi == b.offset + b.length - 1) return out;
    int32_t pre = v->prefixWidth(&b, lo - b.offset);
    int32_t covered = v->prefixWidth(&b, hi - b.offset + 1) - pre;
    out.offset = lo;
    out.length = hi - lo + 1;
    out.left = b.left + pre;
    out.right = out.left + covered;
    return out;
}

// The complement of clipBoxToRange: what remains of a box once the range is taken out, as up to
// two pieces. A piece with element 0 is empty, and the result is false when both are. Box 10 to 19
// with range 12 to 14 leaves 10 to 11 and 15 to 19.
bool TextView::clipBoxOutsideRange(const DisplayBox *box, const DisplayBox *start, const DisplayBox *end,
                                   DisplayBox *before, DisplayBox *after)
{
    *before = DisplayBox();
    *after = DisplayBox();
    if (_isIconLike(box->kind)) {
        DisplayBox inside;
        if (clipBoxToRange(box, start, end, &inside)) return false; // the icon of an icon selection
        *before = *box;
        return true;
    }
    // Here the selection is a whole element, an icon or a mark, so a text box cannot be split: it
    // is either wholly inside the subtree or returned whole.
    if (start->offset < 0) {
        if (start->offset == TV_SEL_SUBTREE && ETisInSubtree(book, box->element, start->element)) return false;
        *before = *box;
        return true;
    }
    if (!_isText(box->kind) || box->length <= 0) return false;
    int32_t first = box->offset, last = box->offset + box->length - 1, lo, hi;
    if (!_covered(*box, *start, false, *end, false, book, &lo, &hi)) {
        *before = *box;
        return true;
    }
    if (lo > first) *before = _narrow(this, *box, first, lo - 1);
    if (hi < last) *after = _narrow(this, *box, hi + 1, last);
    return before->element || after->element;
}

// Highlighting exchanges colours, so calling this again with the same range takes it back; that
// lets a changing selection be updated by its difference alone. The exclusive flags apply to
// character ranges and are ignored when from has a negative offset.
void TextView::toggleRange(const DisplayBox &from, bool fromExclusive, const DisplayBox &to, bool toExclusive)
{
    if (!surface || !activeFlag || !from.element || !to.element) return;
    std::vector<DisplayBox> parts;
    void *d;
    if (TREEfirst(list->screen, nullptr))
        while (TREEnext(list->screen, &d)) {
            const DisplayBox *b = (const DisplayBox *)d;
            if (from.offset < 0) { // a whole element
                DisplayBox part;
                if ((_isText(b->kind) || from.offset <= TV_SEL_ICON) && clipBoxToRange(b, &from, &to, &part))
                    parts.push_back(part);
                continue;
            }
            int32_t lo, hi;
            if (_isText(b->kind) && b->length > 0 && _covered(*b, from, fromExclusive, to, toExclusive, book, &lo, &hi))
                parts.push_back(_narrow(this, *b, lo, hi));
        }
    if (parts.empty()) return;
    surface->begin();
    for (const DisplayBox &p : parts) {
        // In a text box extra is the descent, and the box's bottom is the baseline: a box from 86
        // to 100 with descent 3 is highlighted from 89 to 103. An icon keeps a pen x in extra,
        // which must not shift its rectangle vertically.
        int32_t extra = _isText(p.kind) ? p.extra : 0;
        surface->highlightRect(p.left - horizontalOffset, p.top + extra, p.right - horizontalOffset, p.bottom + extra);
    }
    surface->end();
}

// The boxes of what was just drawn: those from the clip start to before the clip end.
static bool _inClip(const DisplayBox *b, const DisplayBox *clipStart, const DisplayBox *clipEnd, EtBook *book)
{
    if (!clipStart || !clipEnd) return true;
    // The clip end is exclusive for text: a run counts if its last character is not before the
    // clip start and its first is before the clip end.
    if (_isText(b->kind) && b->length > 0)
        return _compareChar(*b, b->offset + b->length - 1, *clipStart, book) >= 0 &&
               DLISTcompareDocument(b, clipEnd, book) < 0;
    // A box without characters that itself ends the clip compares equal to the clip end, so
    // equality has to count here or its highlight would be lost.
    return DLISTcompareDocument(b, clipStart, book) >= 0 && DLISTcompareDocument(b, clipEnd, book) <= 0;
}

// Relies on the caller for begin() and end(). Boxes outside the clip are left out because they
// were not drawn again, and a second exchange would remove their highlight.
void TextView::_paintSelection(const DisplayBox *clipStart, const DisplayBox *clipEnd)
{
    if (!(selection.flags & (TV_SEL_MAKING | TV_SEL_PRESENT)) || !selection.start.element) return;
    const DisplayBox &s = selection.start, &e = selection.end;
    std::vector<DisplayBox> parts;
    void *d;
    if (TREEfirst(list->screen, nullptr))
        while (TREEnext(list->screen, &d)) {
            const DisplayBox *b = (const DisplayBox *)d;
            bool text = _isText(b->kind) && b->length > 0;
            if (!text && !(_isIconLike(b->kind) && s.offset <= TV_SEL_ICON)) continue;
            if (!_inClip(b, clipStart, clipEnd, book)) continue;
            DisplayBox part;
            if (clipBoxToRange(b, &s, &e, &part)) parts.push_back(part);
        }
    for (const DisplayBox &p : parts) {
        int32_t extra = _isText(p.kind) ? p.extra : 0;
        surface->highlightRect(p.left - horizontalOffset, p.top + extra, p.right - horizontalOffset, p.bottom + extra);
    }
}

void TextView::paintHighlights(const DisplayBox *clipStart, const DisplayBox *clipEnd)
{
    if (!surface || !book) return;
    // In a window in the background the hits stay marked; the selection is
    // shown only while the view is active, as the system's fields do.
    if (!activeFlag && (!hits || HITcount(hits) == 0)) return;
    surface->begin();
    if (activeFlag) _paintSelection(clipStart, clipEnd);
    // This must stay the same condition as the one at the top of _paintSelection, since the hits
    // are cut around the selection exactly when it has been painted.
    bool selected = activeFlag && (selection.flags & (TV_SEL_MAKING | TV_SEL_PRESENT)) && selection.start.element;
    if (!hits || HITcount(hits) == 0) {
        surface->end();
        return;
    }
    std::vector<DisplayBox *> boxes;
    void *d;
    if (TREEfirst(list->screen, nullptr))
        while (TREEnext(list->screen, &d)) {
            DisplayBox *b = (DisplayBox *)d;
            if (!_isText(b->kind) || b->length <= 0) continue;
            // Only the boxes of what was just drawn.
            if (!_inClip(b, clipStart, clipEnd, book)) continue;
            boxes.push_back(b);
        }
    if (boxes.empty()) {
        surface->end();
        return;
    }
    // The boxes come in screen order, so the last one in the document has to be searched for; its
    // last character then tells when the hits have gone past the boxes.
    const DisplayBox *lastBox = boxes.front();
    for (DisplayBox *b : boxes)
        if (DLISTcompareDocument(b, lastBox, book) > 0) lastBox = b;
    DisplayBox lastEnd = *lastBox;
    lastEnd.offset += lastBox->length - 1;
    // Hits from the one ending at or after the element before the top on.
    HitRange position = {};
    position.firstElement = top.element > root ? top.element - 1 : root;
    HitRange hit = position;
    highlightPhase = 2;
    bool more = HITfirstEndingAfter(hits, &hit) >= 0;
    while (more) {
        DisplayBox start, end;
        // Stopping at the first hit past the boxes relies on the hits coming in document order. A
        // whole-element hit has offset -1 and does not end the loop.
        if (hitToRange(hit, &start, &end)) {
            // Past the boxes: after the last box's last character.
            if (start.offset >= 0 && DLISTcompareDocument(&start, &lastEnd, book) > 0) break;
            for (DisplayBox *b : boxes) {
                DisplayBox part;
                if (!clipBoxToRange(b, &start, &end, &part)) continue;
                // Without a selection the first piece is the whole part and the second is empty;
                // with one, both are overwritten by what lies outside it.
                DisplayBox pieces[2] = {part, DisplayBox()};
                // A hit inside the selection stays highlighted once: only its parts outside.
                if (selected && !clipBoxOutsideRange(&part, &selection.start, &selection.end, &pieces[0], &pieces[1]))
                    continue;
                for (const DisplayBox &p : pieces)
                    if (p.element)
                        surface->highlightRect(p.left - horizontalOffset, p.top + p.extra, p.right - horizontalOffset,
                                               p.bottom + p.extra);
            }
        }
        highlightPhase = 4;
        more = HITnextEndingAfter(hits, &position, &hit) >= 0;
    }
    surface->end();
    highlightPhase = 0;
}

// The old list must still be alive during this call, because its hits are read once more to
// exchange their colours back before the pointer is replaced.
void TextView::setHits(HitList *list_)
{
    // Taking the old highlights off and putting the new ones on, over the boxes as they are.
    if (hits && (mode & TV_MODE_VALID)) paintHighlights(nullptr, nullptr);
    hits = list_;
    if (hits && (mode & TV_MODE_VALID)) paintHighlights(nullptr, nullptr);
}
