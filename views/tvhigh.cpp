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
    ViewPosition x = a, y = b;
    x.offset = aOffset;
    return DLISTcompareDocument(&x, &y, book);
}

} // namespace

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
    if ((size_t)b->offset >= text.size()) return std::string();
    text.erase(0, (size_t)b->offset);
    FMTnormaliseWhiteSpace(&text[0], -1);
    return text;
}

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

bool TextView::hitToRange(const HitRange &hit, DisplayBox *start, DisplayBox *end)
{
    *start = DisplayBox(), *end = DisplayBox();
    if (!hit.firstElement) return false;
    start->kind = end->kind = BOX_TEXT;
    Eid node;
    int32_t index, offset;
    start->element = hit.firstElement, start->offset = -1;
    if (hit.firstWord > 0) {
        int32_t n = hit.firstWord - ETgetWordNumber(book, hit.firstElement) + 1;
        if (ETfindWord(book, hit.firstElement, n, &node, &index, &offset, 0) >= 0)
            start->element = node, start->offset = offset;
        else start->offset = 0;
    }
    Eid last = hit.lastElement ? hit.lastElement : hit.firstElement;
    end->element = start->element, end->offset = -1;
    if (hit.lastWord > 0 && start->offset >= 0) {
        int32_t n = hit.lastWord - ETgetWordNumber(book, last) + 1;
        if (ETfindWord(book, last, n, &node, &index, &offset, 1) >= 0) end->element = node, end->offset = offset;
        else end->offset = 0;
    }
    if (start->offset < 0) end->element = start->element, end->offset = -1;
    return true;
}

bool TextView::clipBoxToRange(const DisplayBox *box, const DisplayBox *start, const DisplayBox *end,
                              DisplayBox *out)
{
    *out = *box;
    if (box->kind == BOX_ICON || box->kind == BOX_ANNOT_MARK)
        return box->element == start->element &&
               ((start->offset == -2 && box->kind == BOX_ICON) || (start->offset == -3 && box->kind == BOX_ANNOT_MARK));
    if (start->offset == -1) return ETisInSubtree(book, box->element, start->element);
    if (!_isText(box->kind) || box->length <= 0) return false;
    int32_t first = box->offset, last = box->offset + box->length - 1;
    // The box's last character before the start, or its first after the end: outside.
    if (_compareChar(*box, last, *start, book) < 0 || _compareChar(*box, first, *end, book) > 0) return false;
    int32_t from = _compareChar(*box, first, *start, book) < 0 ? start->offset : first;
    int32_t to = _compareChar(*box, last, *end, book) > 0 ? end->offset : last;
    if (to < from) return false;
    if (from == first && to == last) return true;
    int32_t pre = prefixWidth(box, from - first);
    int32_t covered = prefixWidth(box, to - first + 1) - pre;
    out->offset = from, out->length = to - from + 1;
    out->left = box->left + pre, out->right = out->left + covered;
    return true;
}

void TextView::paintHighlights(const DisplayBox *clipStart, const DisplayBox *clipEnd)
{
    if (!surface || !hits || !book || HITcount(hits) == 0) return;
    std::vector<DisplayBox *> boxes;
    void *d;
    if (TREEfirst(list->screen, nullptr))
        while (TREEnext(list->screen, &d)) {
            DisplayBox *b = (DisplayBox *)d;
            if (!_isText(b->kind) || b->length <= 0) continue;
            // Only the boxes of what was just drawn.
            if (clipStart && clipEnd &&
                (_compareChar(*b, b->offset + b->length - 1, *clipStart, book) < 0 ||
                 DLISTcompareDocument(b, clipEnd, book) >= 0))
                continue;
            boxes.push_back(b);
        }
    if (boxes.empty()) return;
    const DisplayBox *lastBox = boxes.front();
    for (DisplayBox *b : boxes)
        if (DLISTcompareDocument(b, lastBox, book) > 0) lastBox = b;
    // Hits from the one ending at or after the element before the top on.
    HitRange position = {};
    position.firstElement = top.element > root ? top.element - 1 : root;
    HitRange hit = position;
    highlightPhase = 2;
    bool more = HITfirstEndingAfter(hits, &hit) >= 0;
    surface->begin();
    while (more) {
        DisplayBox start, end;
        if (hitToRange(hit, &start, &end)) {
            if (start.offset >= 0 && _compareChar(start, start.offset, *lastBox, book) > 0) break; // past the boxes
            for (DisplayBox *b : boxes) {
                DisplayBox part;
                if (!clipBoxToRange(b, &start, &end, &part)) continue;
                surface->highlightRect(part.left - horizontalOffset, part.top + part.extra,
                                       part.right - horizontalOffset, part.bottom + part.extra);
            }
        }
        highlightPhase = 4;
        more = HITnextEndingAfter(hits, &position, &hit) >= 0;
    }
    surface->end();
    highlightPhase = 0;
}

void TextView::setHits(HitList *list_)
{
    // Taking the old highlights off and putting the new ones on, over the boxes as they are.
    if (hits && (mode & TV_MODE_VALID)) paintHighlights(nullptr, nullptr);
    hits = list_;
    if (hits && (mode & TV_MODE_VALID)) paintHighlights(nullptr, nullptr);
}
