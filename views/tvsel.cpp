// Selection of the text view: points turned into characters, the selection
// started, dragged, finished, set and cleared with only the changed part
// repainted, word selection, the selected text as plain text or with its
// SGML tags, and the copied-location record. The highlight painting itself
// is tvhigh.cpp.
#include <algorithm>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bookstore/etnav.h"
#include "bookstore/etquery.h"
#include "core/char.h"
#include "core/tree.h"
#include "views/tview.h"

namespace {

bool _tvText(int32_t kind) { return kind == BOX_TEXT_BEFORE || kind == BOX_TEXT || kind == BOX_TEXT_AFTER; }

// a before (< 0), at or after (> 0) b in document order.
int _tvOrder(const DisplayBox &a, const DisplayBox &b, EtBook *book) { return DLISTcompareDocument(&a, &b, book); }

bool _tvWordBreak(unsigned char c) { return (CHARclasses[c] & (CHAR_PUNCT | CHAR_SPACE)) != 0; }

} // namespace

bool TextView::pointToOffset(DisplayBox *box, int32_t x, int32_t y)
{
    if (!box->element) {
        void *d;
        bool found = false;
        if (TREEfirst(list->screen, nullptr))
            while (TREEnext(list->screen, &d)) {
                const DisplayBox *b = (const DisplayBox *)d;
                if (b->left <= x && x <= b->right && b->top <= y && y <= b->bottom) {
                    *box = *b;
                    found = true;
                    break;
                }
            }
        if (!found) return false;
    }
    if (!_tvText(box->kind) || !surface) return true;
    ComputedStyle *s = nullptr;
    std::string text = elementText(*box, &s);
    if (text.empty() || !s || !font(s)) return true;
    int32_t n = std::min(box->length, (int32_t)text.size());
    auto width = [&](int32_t i) {
        int32_t a, d, w;
        surface->measure(text.c_str(), i, &a, &d, &w);
        return w;
    };
    int32_t i = n;
    while (i > 0 && width(i) > x - box->left) i /= 2;
    for (; i <= n; i++)
        if (box->left + width(i) >= x) {
            box->offset = std::max(box->offset + i - 1, (int32_t)0);
            return true;
        }
    return false;
}

std::string TextView::elementText(const ViewPosition &p, ComputedStyle **style)
{
    if (style) *style = nullptr;
    ComputedStyle *s = STYgetStyle(stylesheet, nullptr, book, p.element);
    if (!s) return std::string();
    char hide = STYkeyword(s, STY_HIDE);
    if (hide == 'a' || (hide == 't' && p.kind == BOX_TEXT)) return std::string();
    if (!_tvText(p.kind)) return std::string();
    DisplayBox b = p;
    if (b.offset < 0) b.offset = 0;
    return boxText(&b, style);
}

void TextView::startSelection(const DisplayBox *box, int32_t x, int32_t y)
{
    DisplayBox c = *box;
    if (!pointToOffset(&c, x, y)) return;
    clearSelection(true);
    selection.start = selection.end = c;
    selection.flags = TV_SEL_MAKING;
    toggleRange(c, false, c, false);
}

void TextView::extendSelection(const DisplayBox *box, int32_t x, int32_t y)
{
    if (!(selection.flags & TV_SEL_MAKING)) return;
    DisplayBox c = {};
    if (box) c = *box;
    else if (!pointToOffset(&c, x, y)) return;
    if (!_tvText(c.kind)) return;
    DisplayBox oldStart = selection.start, oldEnd = selection.end;
    if (selection.flags & TV_SEL_START_MOVES) selection.start = c;
    else selection.end = c;
    if (_tvOrder(selection.start, selection.end, book) > 0) {
        std::swap(selection.start, selection.end);
        selection.flags ^= TV_SEL_START_MOVES;
    }
    // Only the difference is painted: the characters between the old and the
    // new start (the later one excluded), and between the old and the new end
    // (the earlier one excluded). Painting a highlight twice takes it back.
    const DisplayBox &ns = selection.start, &ne = selection.end;
    int s = _tvOrder(ns, oldStart, book), e = _tvOrder(ne, oldEnd, book);
    if (s < 0) toggleRange(ns, false, oldStart, true);
    else if (s > 0) toggleRange(oldStart, false, ns, true);
    if (e > 0) toggleRange(oldEnd, true, ne, false);
    else if (e < 0) toggleRange(ne, true, oldEnd, false);
}

void TextView::finishSelection(int32_t x, int32_t y, int32_t time)
{
    (void)time; // the selection is not claimed on this platform
    if (!(selection.flags & (TV_SEL_MAKING | TV_SEL_PRESENT))) return;
    bool withPoint = x != -1 || y != -1;
    if (withPoint) {
        DisplayBox c = {};
        if (!pointToOffset(&c, x, y)) return;
        selection.flags |= TV_SEL_MAKING;
        if (_tvOrder(c, selection.start, book) < 0) selection.flags |= TV_SEL_START_MOVES;
        else if (_tvOrder(c, selection.end, book) > 0) selection.flags &= ~TV_SEL_START_MOVES;
        extendSelection(&c, x, y);
    }
    selection.flags |= TV_SEL_PRESENT;
    if (!withPoint) selection.flags &= ~TV_SEL_MAKING;
    reportSelectionChange();
}

void TextView::clearSelection(bool repaint)
{
    if (!(selection.flags & (TV_SEL_MAKING | TV_SEL_PRESENT))) return;
    // Hits never highlight icons and marks: a selected one is always the selection's own.
    if (repaint) toggleRange(selection.start, false, selection.end, false);
    selection.flags = 0;
    reportSelectionChange();
}

int TextView::setSelection(Eid startElement, int32_t startOffset, Eid endElement, int32_t endOffset)
{
    clearSelection(true);
    if (!startElement || !book) return 1;
    // 32-bit offsets: an offset of a long text node stays what it is.
    auto position = [&](Eid e, int32_t offset) {
        DisplayBox b = {};
        b.kind = (ETgetKind(book, e) & ET_KIND_TEXT_BIT) ? BOX_TEXT : BOX_TEXT_BEFORE;
        b.element = e;
        b.offset = offset;
        return b;
    };
    selection.start = position(startElement, startOffset);
    selection.end = position(endElement ? endElement : startElement, endOffset);
    if (startOffset >= 0 && _tvOrder(selection.start, selection.end, book) > 0)
        std::swap(selection.start, selection.end);
    selection.flags = TV_SEL_MAKING;
    TvAlive guard(this);
    finishSelection(-1, -1, 0);
    if (!guard.alive) return 1;
    toggleRange(selection.start, false, selection.end, false);
    return 1;
}

void TextView::selectWord(bool shift, const DisplayBox *box, int32_t x, int32_t y)
{
    DisplayBox c = *box;
    if (!pointToOffset(&c, x, y)) return;
    DisplayBox whole = *box;
    std::string text = elementText(whole, nullptr);
    int32_t i = c.offset - box->offset;
    if (i < 0 || i >= (int32_t)text.size()) return;
    int32_t a = i, b = i;
    if (!_tvWordBreak((unsigned char)text[(size_t)i])) {
        while (b + 1 < (int32_t)text.size() && !_tvWordBreak((unsigned char)text[(size_t)b + 1])) b++;
        while (a > 0 && !_tvWordBreak((unsigned char)text[(size_t)a - 1])) a--;
    }
    DisplayBox ws = c, we = c;
    ws.offset = box->offset + a;
    we.offset = box->offset + b;
    if (!shift || !(selection.flags & TV_SEL_PRESENT)) {
        clearSelection(true);
        selection.start = ws;
        selection.end = we;
        selection.flags = TV_SEL_MAKING;
        toggleRange(ws, false, we, false);
        return;
    }
    // Extending: the end moves to the word's end when the selection starts
    // before the word, else the start to the word's start.
    if (_tvOrder(selection.start, ws, book) < 0) {
        DisplayBox oldEnd = selection.end;
        selection.end = we;
        int e = _tvOrder(we, oldEnd, book);
        if (e > 0) toggleRange(oldEnd, true, we, false);
        else if (e < 0) toggleRange(we, true, oldEnd, false);
    } else {
        DisplayBox oldStart = selection.start;
        selection.start = ws;
        int s = _tvOrder(ws, oldStart, book);
        if (s < 0) toggleRange(ws, false, oldStart, true);
        else if (s > 0) toggleRange(oldStart, false, ws, true);
    }
    selection.flags |= TV_SEL_MAKING;
}

DisplayBox *TextView::previousBox(const DisplayBox *box)
{
    DisplayBox *before = nullptr;
    void *d;
    if (TREEfirst(list->document, nullptr))
        while (TREEnext(list->document, &d)) {
            DisplayBox *b = (DisplayBox *)d;
            if (DLISTcompareDocument(b, box, book) >= 0) break;
            before = b;
        }
    return before;
}

void TextView::crlfText(std::string *text, int32_t lastLf, int32_t count, int32_t *start, int32_t *end)
{
    if (text->empty() || count <= 0 || lastLf <= 0) return;
    std::string out;
    out.reserve(text->size() + (size_t)count + 1);
    int32_t before = 0, atOrBefore = 0;
    for (int32_t i = 0; i < (int32_t)text->size(); i++) {
        char c = (*text)[(size_t)i];
        if (c == '\n' && i <= lastLf) {
            out += "\r\n";
            if (start && i < *start) before++;
            if (end && i <= *end) atOrBefore++;
        } else {
            out += c;
        }
    }
    if (start) *start += before;
    if (end) *end += atOrBefore;
    *text = out;
}

namespace {

// One piece of the selected text: what an event of the walk contributes, and
// the part of it the selection takes (from and to, INT32_MAX: to its end).
struct TvPiece {
    int32_t kind;
    Eid element;
    std::string text;
    std::string prefix;
    bool verbatim;
    bool atStart, atEnd; // the piece holds the selection's start or end
    int32_t from, to;
};

// The state of one copy between its pieces.
struct TvCopy {
    bool tags, withText;
    DisplayBox s, e;               // the selection's ends
    std::vector<DisplayBox> boxes; // plain text: the boxes in document order, for the lines
    bool breakWritten;             // a paragraph break was written and no text after it
    bool previousVerbatim;         // the last piece with text was verbatim
    std::string *out;
};

// The selection's ends as copy positions: a whole element runs from its start
// to its end.
void _tvCopyEnds(const DisplayBox &start, const DisplayBox &end, DisplayBox *s, DisplayBox *e)
{
    *s = start;
    *e = end;
    if (s->offset < 0) {
        s->kind = BOX_TEXT_BEFORE;
        s->offset = 0;
        *e = *s;
        e->kind = BOX_TEXT_AFTER;
        e->offset = INT32_MAX;
    }
}

// Plain text keeps the display lines: a line feed before every box that
// starts a new line.
void _tvCopyLines(TvCopy &c, TvPiece &piece, const ComputedStyle *style)
{
    const DisplayBox *prev = nullptr;
    int32_t lastLf = -1, lfs = 0;
    for (size_t i = 0; i < c.boxes.size(); i++) {
        const DisplayBox &b = c.boxes[i];
        if (b.element != piece.element || b.kind != piece.kind) continue;
        const DisplayBox *earlier = prev ? prev : (i > 0 ? &c.boxes[i - 1] : nullptr);
        if (earlier && b.lineTop > earlier->lineTop) {
            // A line broken at a blank: the blank becomes the line feed (a
            // word broken inside keeps its characters).
            if (b.offset > 0 && b.offset - 1 < (int32_t)piece.text.size()) {
                if (piece.text[(size_t)b.offset - 1] == ' ') {
                    piece.text[(size_t)b.offset - 1] = '\n';
                    lastLf = b.offset - 1;
                    lfs++;
                }
            } else if (b.offset == 0 && !prev && !c.breakWritten) {
                piece.prefix = c.previousVerbatim ? "\r\n" : "\n";
            }
        }
        prev = &b;
    }
    piece.verbatim = style && STYkeyword(style, STY_JUSTIFICATION) == 'v';
    if (piece.verbatim && lfs > 0)
        TextView::crlfText(&piece.text, lastLf, lfs, piece.atStart ? &piece.from : nullptr,
                           piece.atEnd && piece.to != INT32_MAX ? &piece.to : nullptr);
}

// With tags the copy is markup: characters that would open a tag or a
// reference stay characters.
void _tvCopyEscape(TvPiece &piece)
{
    std::string escaped;
    int32_t shiftFrom = 0, shiftTo = 0;
    for (int32_t i = 0; i < (int32_t)piece.text.size(); i++) {
        char ch = piece.text[(size_t)i];
        const char *ref = ch == '<' ? "&lt;" : ch == '&' ? "&amp;" : nullptr;
        if (!ref) {
            escaped += ch;
            continue;
        }
        escaped += ref;
        int32_t grow = (int32_t)strlen(ref) - 1;
        if (i < piece.from) shiftFrom += grow;
        if (piece.to != INT32_MAX && i <= piece.to) shiftTo += grow;
    }
    if (escaped.size() != piece.text.size()) {
        piece.text = escaped;
        piece.from += shiftFrom;
        if (piece.to != INT32_MAX) piece.to += shiftTo;
    }
}

// Appends the selected part of a piece.
void _tvCopyAppend(TvCopy &c, const TvPiece &piece)
{
    std::string &r = *c.out;
    int32_t n = (int32_t)piece.text.size();
    if (piece.atStart) {
        int32_t last = std::min(piece.to, n - 1);
        if (piece.from < n && last >= piece.from)
            r.append(piece.text, (size_t)piece.from, (size_t)(last - piece.from + 1));
    } else if (piece.atEnd) {
        r += piece.prefix;
        if (piece.to >= 0) r.append(piece.text, 0, (size_t)std::min<int64_t>((int64_t)piece.to + 1, n));
    } else if (n > 0) {
        r += piece.prefix;
        r += piece.text;
        if (c.withText && c.tags) r += "\r\n"; // tagged pieces end their lines
    }
    if (n > 0) {
        c.breakWritten = false;
        c.previousVerbatim = piece.verbatim;
    }
}

// One piece of the walk: its lines or its markup, then its selected part.
void _tvCopyPiece(TvCopy &c, TvPiece &piece, const ComputedStyle *style)
{
    piece.atStart = piece.element == c.s.element && piece.kind == c.s.kind;
    piece.atEnd = piece.element == c.e.element && piece.kind == c.e.kind;
    piece.from = piece.atStart ? std::max(c.s.offset, (int32_t)0) : 0;
    piece.to = piece.atEnd ? c.e.offset : INT32_MAX;
    if (!c.tags && !piece.text.empty()) _tvCopyLines(c, piece, style);
    if (c.tags) _tvCopyEscape(piece);
    _tvCopyAppend(c, piece);
}

// A selection ending on a text's last character closes the text's element.
void _tvCopyCloseLast(EtBook *book, const DisplayBox &e, std::string *r)
{
    if (e.kind != BOX_TEXT || !ETisText(book, e.element)) return;
    const char *t = ETgetText(book, e.element);
    if (!t || e.offset != (int32_t)strlen(t) - 1) return;
    char tag[TV_TAG_MAX + 1];
    Eid parent = ETparent(book, e.element);
    if (parent && ETformatEndTag(book, parent, tag, sizeof tag)) *r += tag;
}

} // namespace

bool TextView::copySelectionText(bool tags, bool withText, std::string *out)
{
    out->clear();
    if (!(selection.flags & TV_SEL_PRESENT) || !book || !selection.start.element) return false;
    TvCopy c = {tags, withText, DisplayBox(), DisplayBox(), {}, false, false, out};
    _tvCopyEnds(selection.start, selection.end, &c.s, &c.e);
    const DisplayBox &s = c.s;
    Eid from = s.element;
    int firstEvent = s.kind == BOX_TEXT_AFTER ? ET_WALK_LEAVE : ET_WALK_ENTER;
    if (s.offset == 0 && ETisText(book, s.element) && ETsiblingNumber(book, s.element, 0) == 1) {
        Eid parent = ETparent(book, s.element);
        if (parent && ETisInSubtree(book, parent, root)) from = parent;
    }
    void *d;
    if (!tags && TREEfirst(list->document, nullptr))
        while (TREEnext(list->document, &d)) c.boxes.push_back(*(DisplayBox *)d);
    EtWalk *w = ETnewWalk(book, root, from, firstEvent, 1, 1);
    Eid node;
    int event;
    bool warned = false;
    char tag[TV_TAG_MAX + 1];
    std::string &r = *out;
    while (w && ETwalkNext(w, &node, &event)) {
        DisplayBox at = {};
        at.kind = event == ET_WALK_ENTER ? BOX_TEXT_BEFORE : BOX_TEXT_AFTER;
        at.element = node;
        if (_tvOrder(at, c.e, book) > 0) break;
        bool elementNode = (ETgetKind(book, node) & ET_KIND_ELEMENT) != 0;
        if (event == ET_WALK_ENTER) {
            if (withText && startsLine(1, w, node)) {
                // A paragraph break goes between pieces: the copy starts with text.
                if (!r.empty()) r += "\r\n\r\n";
                c.breakWritten = true;
            }
            if (tags && ETformatStartTag(book, node, tag, sizeof tag)) r += tag;
        }
        TvPiece piece = {0, node, std::string(), std::string(), false, false, false, 0, 0};
        ComputedStyle *style = nullptr;
        DisplayBox p = {};
        p.element = node;
        if (event == ET_WALK_ENTER) {
            piece.kind = elementNode && withText ? BOX_TEXT_BEFORE : BOX_TEXT;
            p.kind = piece.kind;
            if (piece.kind == BOX_TEXT_BEFORE || ETisText(book, node)) piece.text = elementText(p, &style);
        } else if (elementNode && withText) {
            piece.kind = BOX_TEXT_AFTER;
            p.kind = piece.kind;
            piece.text = elementText(p, &style);
        }
        if (piece.kind) _tvCopyPiece(c, piece, style);
        if (event == ET_WALK_LEAVE && tags && ETformatEndTag(book, node, tag, sizeof tag)) r += tag;
        if ((int32_t)r.size() > TV_COPY_LIMIT) {
            warned = true;
            break;
        }
    }
    ETfreeWalk(w);
    if (tags) _tvCopyCloseLast(book, c.e, out);
    if (warned && host) host->errorMessageById(TV_ERR_COPY_LIMIT, TV_COPY_LIMIT);
    return true;
}

void TextView::setCopyFormat(int format) { selection.copyFormat = (int16_t)(format & 3); }

void TextView::copy(int kind)
{
    lastCopyKind = kind;
    if (!book) return;
    if (kind >= 0 && kind <= 3) {
        std::string text;
        if (copySelectionText((kind & 1) != 0, (kind & 2) != 0, &text) && !text.empty() && host)
            host->writeClipboard(text.c_str(), (int32_t)text.size());
        return;
    }
    if (kind != 4 || !(selection.flags & TV_SEL_PRESENT) || !host) return;
    // Book name, root, start element and offset, end element and offset; the
    // numbers are read back from the end, so a name with blanks stays whole.
    const char *name = ETgetBookName(book, 0);
    char numbers[96];
    snprintf(numbers, sizeof numbers, " %" PRIu32 " %" PRIu32 " %" PRId32 " %" PRIu32 " %" PRId32, (uint32_t)root,
             (uint32_t)selection.start.element, selection.start.offset, (uint32_t)selection.end.element,
             selection.end.offset);
    std::string record = std::string(name ? name : "") + numbers;
    host->putNamedData(TV_SAVED_LOCATION, record.c_str(), (uint32_t)record.size() + 1);
    reportSelectionChange();
}

bool TextView::getSelection(Eid *startElement, int32_t *startOffset, Eid *endElement, int32_t *endOffset)
{
    if (!(selection.flags & TV_SEL_PRESENT)) return false;
    if (startElement) *startElement = selection.start.element;
    if (startOffset) *startOffset = selection.start.offset;
    if (endElement) *endElement = selection.end.element;
    if (endOffset) *endOffset = selection.end.offset;
    return true;
}

bool TextView::getSavedLocation(Eid *startElement, int32_t *startOffset, Eid *endElement, int32_t *endOffset)
{
    std::string record;
    if (!host || !book || !host->getNamedData(TV_SAVED_LOCATION, &record)) return false;
    record = record.c_str(); // up to the terminating zero
    // Five numbers from the end; what comes before the last blank before them is the name.
    int64_t v[5];
    size_t endAt = record.size();
    for (int i = 4; i >= 0; i--) {
        size_t blank = record.rfind(' ', endAt == 0 ? 0 : endAt - 1);
        if (blank == std::string::npos || blank + 1 >= endAt) return false;
        std::string digits = record.substr(blank + 1, endAt - blank - 1);
        char *stop = nullptr;
        long long n = strtoll(digits.c_str(), &stop, 10);
        if (!stop || *stop || digits.empty()) return false;
        bool offset = i == 2 || i == 4;
        if (offset ? (n < INT32_MIN || n > INT32_MAX) : (n < 0 || n > UINT32_MAX)) return false;
        v[i] = n;
        endAt = blank;
    }
    const char *name = ETgetBookName(book, 0);
    if (record.substr(0, endAt) != (name ? name : "") || (Eid)v[0] != root) return false;
    if (startElement) *startElement = (Eid)v[1];
    if (startOffset) *startOffset = (int32_t)v[2];
    if (endElement) *endElement = (Eid)v[3];
    if (endOffset) *endOffset = (int32_t)v[4];
    return true;
}

void TextView::clearSavedLocation()
{
    if (host) host->removeNamedData(TV_SAVED_LOCATION);
    reportSelectionChange();
}

void TextView::reportSelectionChange()
{
    if (!owner.selectionChanged) return;
    int kind = selectionKind();
    bool saved = getSavedLocation(nullptr, nullptr, nullptr, nullptr);
    owner.selectionChanged(this, callbackData, kind == 4, kind == 1, kind == 2, kind >= 1, saved);
}
