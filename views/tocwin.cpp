// TOC window logic: attaching a book, laying out and painting the visible
// lines, the hit column with its pictures, the current and selection marks,
// clicks, selection and scrolling.
#include <algorithm>
#include <cstring>

#include "core/err.h"
#include "core/os.h"
#include "core/path.h"
#include "views/toc.h"

namespace {

// The owner pointer is the view itself: _makeContext passes this to FormatContext, and the hooks
// get it back untyped.
TocView *_toc(void *owner) { return (TocView *)owner; }

// Widths and heights of title text come from the surface that later draws it. Without a surface or
// font the three results are set to 0, so the layout goes on with defined numbers.
void _tocMeasure(FormatContext *, void *o, ComputedStyle *s, const char *t, int32_t n, int32_t *a, int32_t *d,
                 int32_t *w)
{
    TocView *v = _toc(o);
    if (!v->surface || !v->fontFromStyle(s)) {
        ERRreport(nullptr, TOC_ERR_MAKE, "font from style");
        *a = *d = *w = 0;
        return;
    }
    v->surface->measure(t, n, a, d, w);
}

// A measuring pass runs the same layout as a painting one; the FMT_MEASURE test here and in the
// next two hooks keeps it from drawing or moving recorded positions.
void _tocTextRun(FormatContext *, void *o, ComputedStyle *s, const char *t, int32_t n, int32_t x, int32_t y, Eid,
                 int32_t, int, uint32_t f)
{
    if (!(f & FMT_MEASURE)) _toc(o)->drawTitleRun(s, t, n, x, y, f);
}

void _tocRule(FormatContext *, void *o, ComputedStyle *s, Eid, int32_t, int32_t x0, int32_t y0, int32_t x1,
              int32_t y1, uint32_t f, int)
{
    if (!(f & FMT_MEASURE)) _toc(o)->drawRule(s, x0, y0, x1, y1);
}

// Reports the pen's height at each element start; the view uses the first one of a title to place
// the hit column beside its first line.
void _tocElementStart(FormatContext *, void *o, Eid, int32_t, int32_t *, int32_t *penY, int32_t *, int32_t spacing,
                      uint32_t f)
{
    if (!(f & FMT_MEASURE)) _toc(o)->onElementStart(*penY, spacing);
}

const char *_tocAnnot() { return PATHtemplate(PATH_NAME_TOC_ANNOT, nullptr); }

} // namespace

// The surface and the host are borrowed and must outlive the view. Either may be NULL; without a
// surface the size, paint, click and scroll handlers return at once.
TocView::TocView(TextSurface *surface_, TocHost *host_)
    : surface(surface_), host(host_), err(ERRnew("Toc")), layoutWidth(TOC_MIN_WIDTH), windowHeight(0),
      windowWidth(0), paintBottom(0), callbackData(0), click(nullptr), change(nullptr), book(nullptr), root(0),
      stylesheet(nullptr), fc(nullptr), currentEntryElement(0), currentElement(0), hits(nullptr), displayFlags(0),
      pending(nullptr), recording(nullptr), current(nullptr), active(false), busy(false), markedText(false),
      sentinel(nullptr), top(nullptr), lastPainted(nullptr), lastVisible(nullptr), _lines(0), layouts(0),
      gathered(nullptr), gatheredLength(0), _depth(0), _lookup(nullptr), _lookupContext(nullptr), _plus(0),
      _minus(0), _plusW(0), _plusH(0), _minusW(0), _minusH(0), _bitmapsAsked(false)
{
    tocName[0] = 0;
    _setup();
}

// Frees what the view made: entries, sentinel, context, gathered text and error object. Book,
// stylesheet, hit list, surface and host stay with their owners.
TocView::~TocView()
{
    freeTree();
    _freeSentinel();
    delete fc;
    OSrelease(gathered); // NULL until a text was gathered
    ERRdestroy(err);
}

void TocView::_setup()
{
    if (!surface) return;
    surface->setOpaque((displayFlags & TOC_HIGHLIGHT_MODE) != 0);
    if (host) host->setScroll(2, 0, 1, 10);
}

// Replaces the formatting context by one for the present book and stylesheet. On failure fc is
// left NULL, which the layout and paint methods test before they use it.
bool TocView::_makeContext()
{
    delete fc;
    fc = new FormatContext(book, ETgetRoot(book), stylesheet, this);
    if (!fc->ok()) {
        delete fc;
        fc = nullptr;
        return false;
    }
    FormatHooks h = {};
    h.measure = _tocMeasure;
    h.textRun = _tocTextRun;
    h.rule = _tocRule;
    h.elementStart = _tocElementStart;
    fc->setHooks(h);
    return true;
}

// Attaches a book once; a view that has one refuses and keeps it. If the context or the tree
// cannot be made, book goes back to NULL, so that a later call is not refused as a second one.
bool TocView::setBook(EtBook *bk, Eid rootElement, const char *name, StyleSheet *sheet, intptr_t data,
                      TocClickCallback clickCallback, TocChangeCallback changeCallback)
{
    if (book) {
        ERRreport(err, TOC_ERR_TWICE);
        return false;
    }
    if (!sheet) {
        ERRreport(err, TOC_ERR_MISSING, "style database");
        return false;
    }
    if (!bk) {
        ERRreport(err, TOC_ERR_MISSING, "element tree");
        return false;
    }
    book = bk;
    root = rootElement;
    stylesheet = sheet;
    callbackData = data;
    click = clickCallback;
    change = changeCallback;
    snprintf(tocName, sizeof tocName, "%s", name ? name : "");
    if (!_makeContext()) {
        book = nullptr;
        return false;
    }
    if (!_newSentinel() || !buildTree()) {
        _freeSentinel();
        delete fc;
        fc = nullptr;
        book = nullptr;
        return false;
    }
    top = sentinel->firstChild;
    // Nothing is painted yet, so the range that _between tests is set to the whole outline; the
    // first paint down to the window's bottom narrows it.
    lastPainted = lastVisible = entryAtLine(_lines - 1);
    if (host) host->setScroll(2, top && top->element == root ? 1 : 0, -1, _lines);
    return true;
}

// Returns a view in every case: for a NULL source one without surface and host, and after a failed
// context one without entries. The hit list and the active and busy states are not taken over, so
// the copy starts without counts.
TocView *TocView::copyOf(TextSurface *surface_, TocHost *host_, TocView *source, StyleSheet *sheet)
{
    TocView *v = new TocView(source ? surface_ : nullptr, source ? host_ : nullptr);
    if (!source) return v;
    v->callbackData = source->callbackData;
    v->click = source->click;
    v->change = source->change;
    v->book = source->book;
    v->root = source->root;
    memcpy(v->tocName, source->tocName, sizeof v->tocName);
    v->stylesheet = sheet ? sheet : source->stylesheet;
    v->currentEntryElement = source->currentEntryElement;
    v->currentElement = source->currentElement;
    v->displayFlags = source->displayFlags;
    v->_lookup = source->_lookup;
    v->_lookupContext = source->_lookupContext;
    if (v->surface) v->surface->setOpaque((v->displayFlags & TOC_HIGHLIGHT_MODE) != 0);
    if (!v->book || !v->_makeContext()) return v;
    v->_depth = source->_depth;
    if (!v->_newSentinel() || !source->sentinel) return v;
    bool copied = copyTree(v->sentinel, source->sentinel);
    v->_lines = v->sentinel->shown;
    v->top = v->sentinel->firstChild;
    if (copied) {
        TocEntry *e = v->findEntry(v->currentEntryElement, nullptr);
        if (e) {
            e->flags |= TOC_SELECTED;
            // Entries follow in outline order, so the subtree ends at the first one that is not
            // deeper. With levels 1, 2, 3, 1 starting at the first, the 2 and the 3 are marked and
            // the second 1 stops the loop.
            for (TocEntry *f = nextEntry(e); f && f->level > e->level; f = nextEntry(f)) f->flags |= TOC_SELECTED;
            // The line before the entry becomes the top one, which leaves the entry second in the
            // window; the very first entry has none before it and is the top itself.
            TocEntry *p = v->previousEntry(e);
            v->top = p ? p : e;
        }
    }
    v->lastPainted = v->lastVisible = v->entryAtLine(v->_lines - 1);
    if (v->host) v->host->setScroll(2, v->lineOfEntry(v->top), -1, v->_lines);
    return v;
}

// Rebuilds the outline in place; a NULL or 0 argument keeps the present book, root, name or
// stylesheet. The hit list is dropped, so the caller has to hand it in again through
// showHitCounts.
int TocView::reset(EtBook *bk, Eid rootElement, const char *name, StyleSheet *sheet)
{
    if (bk) book = bk;
    if (rootElement) root = rootElement;
    if (name) snprintf(tocName, sizeof tocName, "%s", name);
    if (sheet) stylesheet = sheet;
    _lines = 0;
    hits = nullptr;
    if (fc)
        fc->retarget(book, ETgetRoot(book), sheet);
    else if (book && stylesheet)
        _makeContext();
    if (!sentinel) _newSentinel();
    freeTree();
    // These point into the tree just freed and must be cleared before anything looks at them
    // again.
    pending = recording = current = nullptr;
    buildTree();
    top = lastPainted = lastVisible = sentinel ? sentinel->firstChild : nullptr;
    // The element outlives the rebuild though its entry does not: it is looked up anew and may
    // land on an enclosing line. With 0 there is no current entry afterwards.
    Eid keep = currentElement;
    currentElement = currentEntryElement = 0;
    setCurrentElement(keep);
    if (host) host->setScroll(2, lineOfEntry(current), -1, _lines);
    invalidateAll();
    return 1;
}

void TocView::_changed()
{
    if (change) change(this, callbackData);
}

void TocView::_scrollPosition()
{
    if (host) host->setScroll(2, lineOfEntry(top), -1, _lines);
}

// Tells whether an entry lies in the painted range, both ends included. It compares element
// numbers, not positions, and so relies on them rising in outline order. A NULL entry gives false,
// which callers use as their NULL test.
bool TocView::_between(const TocEntry *e) const
{
    return e && top && lastPainted && e->element >= top->element && e->element <= lastPainted->element;
}

bool TocView::fontFromStyle(ComputedStyle *style)
{
    if (!surface || !style) return false;
    FontRequest r;
    FMTfontRequest(style, &r);
    return surface->setFont(r);
}

// ---- Layout of titles ----

void TocView::_layoutTitle(TocEntry *e, int32_t left, int32_t right, int32_t bandTop, int32_t bandBottom,
                           uint32_t flags, int32_t *x, int32_t *y, int32_t *lineBottom)
{
    // A negative kind means the element has no title to show; x, y and lineBottom then stay as the
    // caller set them.
    Eid title;
    int kind = _titleKind(e->element, &title);
    if (kind < 0 || !fc) return;
    layouts++;
    if (kind == 2) {
        // The placeholder is laid out as a text of its own in a private copy
        // of the element's style with breaks around it; no cached style is
        // touched, so no flush can take it away.
        ComputedStyle *s = STYgetStyle(stylesheet, nullptr, book, e->element);
        if (!s) return;
        ComputedStyle own = *s;
        own.holds = 1;
        own.cached = true;
        own.owned = nullptr;
        own.slots[STY_BREAK_BEFORE] = 'l';
        own.slots[STY_BREAK_AFTER] = 'l';
        // The hit column is asked for by hand here, at the lowest point reached so far. The call
        // clears pending, so an element start during the free text cannot draw a second column.
        if (pending && !(flags & FMT_MEASURE)) onElementStart(std::max(*y, *lineBottom), STYdevice(&own, STY_LINE_SPACING));
        fc->layoutFreeText(&own, e->element, _placeholder(), left, right, bandTop, bandBottom, x, y, lineBottom,
                           flags);
        return;
    }
    if (kind == 1) flags |= FMT_OWN_ONLY;
    fc->layout(title, 0, bandTop, bandBottom, left, right, flags, x, y, lineBottom, STAGE_START);
}

// Height of a title at the present width, found by a trial layout from y = 0 that draws nothing;
// -1 when there is no title. The limit lies TOC_PAGE_REACH below the window, so that a title
// taller than the window can still be measured.
int32_t TocView::_measureTitle(TocEntry *e)
{
    Eid title;
    if (_titleKind(e->element, &title) < 0) return -1;
    int32_t x = TOC_MARGIN, y = 0, lb = 0;
    _layoutTitle(e, TOC_MARGIN, layoutWidth - TOC_MARGIN, 0, windowHeight + TOC_PAGE_REACH, FMT_MEASURE, &x, &y,
                 &lb);
    return std::max(y, lb);
}

// Lays out and draws lines downwards and stores each one's position in its entry; clicks, marks
// and scrolling work from these stored numbers. A negative firstLine means the top line, a
// negative or too large lastLine the end of the outline.
void TocView::paintLines(int32_t startY, int32_t, int32_t bottom, int32_t firstLine, int32_t lastLine,
                         int32_t offset)
{
    if (!surface || !sentinel || !fc) return;
    int32_t y = startY + offset;
    // A paint with an open end that reaches the window's bottom determines the painted range
    // afresh: it restarts at top and grows in the loop. A partial paint can only extend it.
    if (lastLine < 0 && bottom >= windowHeight) lastPainted = top;
    TocEntry *first = firstLine < 0 ? top : entryAtLine(firstLine);
    TocEntry *last = lastLine < 0 || lastLine >= _lines ? entryAtLine(_lines - 1) : entryAtLine(lastLine);
    if (!first || !last) return;
    if (!lastPainted) lastPainted = first;
    surface->begin();
    for (TocEntry *e = first; e && e->element <= last->element; e = nextEntry(e)) {
        Eid title;
        int kind = _titleKind(e->element, &title);
        if (kind < 0) {
            // -1 marks a line without a place in the window. It takes no height, and the mark and
            // scroll code skips it.
            e->lineTop = e->lineBottom = e->titleTop = e->titleBottom = -1;
            continue;
        }
        e->lineTop = y;
        // The old title position is kept aside because -1 is what lets drawTitleRun record a new
        // one. If this pass draws no run of the title, the old values are put back below.
        int32_t oldTop = e->titleTop, oldBottom = e->titleBottom;
        e->titleTop = e->titleBottom = -1;
        uint32_t flags = 0;
        if ((e->flags & TOC_SELECTED) || ((displayFlags & TOC_HIGHLIGHT_MODE) && e == current))
            flags |= TOC_FLAG_MARKED;
        // pending lets the first element start draw the hit column, recording lets the first text
        // run store the title's position. Both are cleared after the layout, as the marks below
        // lay the title out again and must repeat neither.
        pending = recording = e;
        // The line ends at the lowest of the three values: with y = 40, wy = 58 and lb = 60 it
        // spans 40 to 60, and the next line starts at 60.
        int32_t x = TOC_MARGIN, wy = y, lb = y;
        _layoutTitle(e, TOC_MARGIN, layoutWidth - TOC_MARGIN, y, bottom, flags, &x, &wy, &lb);
        pending = recording = nullptr;
        // The test of wy leaves out a title that lies beyond the window's bottom: it was not drawn
        // for lack of room, not because it is empty.
        if (!(e->flags & TOC_DRAWN) && wy < windowHeight) {
            // Nothing of the title was ever drawn: the line shrinks to its baseline.
            e->titleTop = e->lineTop;
            e->titleBottom = y = e->baseline;
        } else
            y = std::max({y, wy, lb});
        e->lineBottom = y;
        if (e->titleTop == -1) e->titleTop = oldTop;
        if (e->titleBottom == -1) e->titleBottom = oldBottom;
        // lastVisible is the last line that ends inside the window, while lastPainted may be cut.
        // In a window 100 high, with lines ending at 90 and 110, the first is lastVisible and the
        // second lastPainted.
        if (e->lineBottom < windowHeight) lastVisible = e;
        if (e->element > lastPainted->element) lastPainted = e;
        // The marks come last: their band needs the line's final top and bottom, and _between
        // accepts the line only once lastPainted has reached it.
        if ((displayFlags & TOC_SELECT_MODE) && (e->flags & TOC_SELECTED)) drawSelectionMark(e);
        if (e == current) drawCurrentMark();
        // The line that crosses the bottom has been laid out and recorded before the loop stops,
        // so a cut line can be clicked too.
        if (y >= bottom || y > windowHeight) break;
    }
    surface->end();
}

// Draws one title again where it stands, starting at the bottom of the line before it, or at its
// own top if it is the top line. pending and recording are NULL here, so the hit column and the
// stored title position stay as they are.
void TocView::_relayout(TocEntry *e, uint32_t flags)
{
    int32_t y = e->lineTop;
    if (top && e->element > top->element) {
        TocEntry *p = previousEntry(e);
        if (!p) return;
        y = p->lineBottom;
    }
    int32_t x = TOC_MARGIN, wy = y, lb = y;
    _layoutTitle(e, TOC_MARGIN, layoutWidth - TOC_MARGIN, y, windowHeight, flags, &x, &wy, &lb);
}

// Draws a title over itself without erasing first; _redrawMark uses it in highlight mode, where
// the surface is set opaque and the mark is a swap of colours.
void TocView::paintEntry(TocEntry *e)
{
    if (!surface || !e || !fc) return;
    uint32_t flags = FMT_NO_BOTTOM;
    if ((e->flags & TOC_SELECTED) || ((displayFlags & TOC_HIGHLIGHT_MODE) && e == current)) flags |= TOC_FLAG_MARKED;
    surface->begin();
    _relayout(e, flags);
    if (e == current) drawCurrentMark();
    surface->end();
}

// ---- Hooks ----

void TocView::drawTitleRun(ComputedStyle *style, const char *text, int32_t length, int32_t x, int32_t baseline,
                           uint32_t flags)
{
    if (!surface || !sentinel || !fontFromStyle(style)) return;
    int32_t a = 0, d = 0, w = 0;
    surface->measure(text, length, &a, &d, &w);
    // Only the first run sets the title's span, which ends at that run's baseline. The top is held
    // at 0 because negative values mean "not drawn": baseline 10 with ascent 12 and descent 3
    // gives 0, not -5.
    if (recording && recording->titleTop == -1) {
        recording->titleTop = std::max(baseline - (a + d), (int32_t)0);
        recording->titleBottom = baseline;
        recording->flags |= TOC_DRAWN;
    }
    const char *colour = STYstring(style, STY_FOREGROUND);
    surface->setForeground(colour && *colour ? colour : "black");
    // This has to follow setForeground, since the highlight colour holds only until the next
    // colour is set.
    if (markedText && host) host->useHighlightText();
    // The swap covers the text and its score line and is undone at the end, so the next run starts
    // with normal colours.
    bool swap = (flags & TOC_FLAG_MARKED) && (displayFlags & TOC_HIGHLIGHT_MODE);
    if (swap) surface->swapColours();
    surface->text(x, baseline, text, length);
    // The line runs under the text, over it or through it; the last sits a third of the ascent
    // above the baseline, 4 pixels for an ascent of 12.
    switch (STYkeyword(style, STY_SCORE)) {
    case 'u': surface->line(x, baseline, x + w, baseline); break;
    case 'o': surface->line(x, baseline - a, x + w, baseline - a); break;
    case 't': surface->line(x, baseline - a / 3, x + w, baseline - a / 3); break;
    default: break;
    }
    if (swap) surface->swapColours();
}

void TocView::drawRule(ComputedStyle *style, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    if (!surface) return;
    const char *colour = STYstring(style, STY_FOREGROUND);
    surface->setForeground(colour && *colour ? colour : "black");
    surface->line(x0, y0, x1, y1);
}

// Only the first element start of a title counts: pending is cleared before the column is drawn.
// The baseline is the line's top plus the spacing, so 40 and 18 give 58.
void TocView::onElementStart(int32_t lineTop, int32_t lineSpacing)
{
    if (!pending) return;
    TocEntry *e = pending;
    pending = nullptr;
    drawHitColumn(e, lineTop + lineSpacing);
}

// Draws the count and the plus or minus box left of a title. It also sets titleX and baseline,
// which clicks, bands and erasing depend on, and does so even when the count's font cannot be had.
void TocView::drawHitColumn(TocEntry *e, int32_t baseline)
{
    if (!surface || !e || !stylesheet) return;
    // The count text is cached in the entry and made again only after TOC_HIT_VALID was cleared.
    if (!(e->flags & TOC_HIT_VALID)) {
        hitCountText(hits, e->element, displayFlags & TOC_HIT_MODE_MASK, e->hitText);
        e->flags |= TOC_HIT_VALID;
    }
    char column[TOC_HIT_CHARS + 1];
    // The count is set flush right in a column of blanks, so digits line up from row to row. This
    // needs hitText to be no longer than TOC_HIT_CHARS.
    size_t n = strlen(e->hitText);
    memset(column, ' ', TOC_HIT_CHARS);
    memcpy(column + TOC_HIT_CHARS - n, e->hitText, n);
    column[TOC_HIT_CHARS] = 0;
    ComputedStyle *annot = STYgetStyle(stylesheet, _tocAnnot(), book, e->element);
    Eid title = titleOf(e->element);
    ComputedStyle *ts = title ? STYgetStyle(stylesheet, nullptr, book, title) : nullptr;
    int32_t titleX = TOC_MARGIN;
    // Only a hanging first line moves the title's left edge. With a left indent of 30, a first
    // indent of -10 gives the margin plus 20, one of +10 the margin plus 30.
    if (ts) {
        titleX += STYdevice(ts, STY_LEFT_INDENT);
        if (STYdevice(ts, STY_FIRST_INDENT) < 0) titleX += STYdevice(ts, STY_FIRST_INDENT);
    }
    int32_t a = 0, d = 0, w = 0;
    bool font = annot && fontFromStyle(annot);
    if (font) surface->measure(column, TOC_HIT_CHARS, &a, &d, &w);
    int32_t columnX = titleX - w - TOC_COLUMN_GAP;
    e->titleX = titleX;
    e->baseline = baseline;
    surface->setForeground("black");
    // The flag is set before the pictures are read, so a failed read is not tried again for each
    // line; a zero handle just leaves the box out.
    if (!_bitmapsAsked && host) {
        char path[300];
        _bitmapsAsked = true;
        _plus = host->getBitmap(PATHformat(path, PATH_BITMAP_BMP, host->dataDir(), "plus"), &_plusW, &_plusH);
        _minus = host->getBitmap(PATHformat(path, PATH_BITMAP_BMP, host->dataDir(), "minus"), &_minusW, &_minusH);
    }
    // The + 1 puts the picture's lowest row on the baseline: 9 rows at baseline 58 fill 50 to 58.
    // An entry that is neither expanded nor has children gets no box.
    if ((e->flags & TOC_EXPANDED) && _minus)
        surface->picture(_minus, columnX + w + 1, baseline - _minusH + 1);
    else if (!(e->flags & TOC_EXPANDED) && (e->flags & TOC_HAS_CHILDREN) && _plus)
        surface->picture(_plus, columnX + w + 1, baseline - _plusH + 1);
    if (!font) return;
    const char *colour = STYstring(annot, STY_FOREGROUND);
    surface->setForeground(colour && *colour ? colour : "black");
    surface->text(columnX - TOC_HIT_ICON_GAP, baseline, column, TOC_HIT_CHARS); // clear of the box
}

// Clears the strip left of the title, for painted lines only. Baseline 58 and a spacing of 18
// clear from 40 to 61; the 3 extra pixels reach below the baseline.
void TocView::eraseHitColumn(TocEntry *e)
{
    if (!host || !e || !_between(e)) return;
    ComputedStyle *annot = STYgetStyle(stylesheet, _tocAnnot(), book, e->element);
    int32_t h = annot ? STYdevice(annot, STY_LINE_SPACING) : 0;
    host->eraseRect(0, e->baseline - h, e->titleX, e->baseline + 3);
}

// ---- Marks ----

void TocView::drawCurrentMark()
{
    // Select and highlight mode show their own marks, and an inactive view shows none. _between
    // also turns away a NULL current, which makes the access below valid.
    if (!surface || !active || (displayFlags & (TOC_SELECT_MODE | TOC_HIGHLIGHT_MODE)) || !_between(current)) return;
    if (current->lineTop < 0) return;
    _paintBand(current, true);
}

void TocView::drawSelectionMark(TocEntry *e)
{
    if (!surface || !active || (displayFlags & TOC_HIGHLIGHT_MODE) || !e || !(e->flags & TOC_SELECTED)) return;
    if (!_between(e) || e->lineTop < 0) return;
    _paintBand(e, true);
}

// Decides between filling and erasing a band: in select mode the selected entries count, otherwise
// the current one, and in highlight mode none, as colours are swapped there.
bool TocView::_marked(const TocEntry *e) const
{
    if (!e || !active || (displayFlags & TOC_HIGHLIGHT_MODE)) return false;
    if (displayFlags & TOC_SELECT_MODE) return (e->flags & TOC_SELECTED) != 0;
    return e == current;
}

// The band runs from just left of the title (the hit column and the box
// stay as they are) to the layout's right edge; the current mark leaves out
// the space above the title.
void TocView::_bandRect(const TocEntry *e, int32_t *l, int32_t *t, int32_t *r, int32_t *b) const
{
    *l = std::max(e->titleX - (int32_t)TOC_MARK_PAD, (int32_t)1);
    *t = e == current && !(displayFlags & TOC_SELECT_MODE) ? std::max(e->titleTop, e->lineTop) : e->lineTop;
    *r = layoutWidth;
    *b = e->lineBottom;
}

// Fills or erases the band first and then draws the title into it, since the fill covers the old
// text. It can run inside paintLines, so begin and end of the surface have to nest.
void TocView::_paintBand(TocEntry *e, bool marked)
{
    if (!surface || !host || !fc || !e || !_between(e) || e->lineTop < 0) return;
    int32_t l, t, r, b;
    _bandRect(e, &l, &t, &r, &b);
    if (r <= l || b <= t) return;
    uint32_t flags = FMT_NO_BOTTOM;
    if (e->flags & TOC_SELECTED) flags |= TOC_FLAG_MARKED;
    surface->begin();
    if (marked)
        host->fillHighlight(l, t, r, b);
    else
        host->eraseRect(l, t, r, b);
    // Set just for this layout: drawTitleRun then takes the highlight text colour, and later
    // titles must not.
    markedText = marked;
    _relayout(e, flags);
    markedText = false;
    surface->end();
}

void TocView::_redrawMark(TocEntry *e)
{
    if (!surface || !_between(e)) return;
    if (displayFlags & TOC_HIGHLIGHT_MODE)
        paintEntry(e);
    else
        _paintBand(e, _marked(e));
}

void TocView::_lineRect(TocEntry *e, int32_t *l, int32_t *t, int32_t *r, int32_t *b) const
{
    *l = 0;
    *t = e->titleTop;
    *r = layoutWidth;
    *b = e->lineBottom;
}

// A line in the painted range is drawn at once; one that only has a stored position is left to the
// next paint. The entry must not be NULL.
void TocView::_repaintOrInvalidate(TocEntry *e)
{
    if (_between(e)) {
        _redrawMark(e);
    } else if (host && e->lineTop >= 0) {
        int32_t l, t, r, b;
        _lineRect(e, &l, &t, &r, &b);
        host->invalidateRect(l, t, r, b);
    }
}

void TocView::setCurrentElement(Eid element)
{
    if (!_lines || !element || !sentinel) return;
    TocEntry *prev = nullptr;
    TocEntry *e = findEntry(element, &prev);
    if (!e) {
        // The element has no line of its own, for instance under a collapsed entry. The climb goes
        // to the nearest ancestor that starts before it: for element 25, from entry 30 with parent
        // 10 to entry 10. If none is left, the first line is taken.
        e = prev;
        while (e && e != sentinel && e->element >= element) e = e->parent;
        if (!e || e == sentinel) e = sentinel->firstChild;
    }
    // Stored before the early return, so the exact element is remembered even when it falls on the
    // entry that is already current.
    currentElement = element;
    if (!e || (current == e && e->element == currentEntryElement)) return;
    // A new entry out of sight brings its line to the top and the pane is
    // painted whole, so the old entry's line is not drawn first.
    bool shown = _between(e) && e->lineBottom >= 0 && e->lineBottom <= windowHeight;
    TocEntry *newTop = shown ? nullptr : entryAtLine(lineOfEntry(e));
    if (current) {
        // The old entry's line is drawn again without the mark.
        TocEntry *old = current;
        // current must be NULL before the old line is drawn, because the mark code compares
        // against it; the band then also covers the space above the title.
        current = nullptr;
        if (!newTop) _repaintOrInvalidate(old);
    }
    current = e;
    currentEntryElement = e->element;
    if (shown) {
        _repaintOrInvalidate(e);
    } else if (newTop) {
        top = newTop;
        _fullRepaint();
    }
}

int32_t TocView::currentLine() const { return current ? lineOfEntry(current) : 0; }

// ---- Scrolling ----

void TocView::_fullRepaint()
{
    // The stored positions no longer hold for the new top, so the range shrinks to that one line
    // until the paint rebuilds it.
    lastPainted = lastVisible = top;
    _scrollPosition();
    if (surface) surface->invalidateAll();
}

void TocView::invalidateAll()
{
    if (surface) surface->invalidateAll();
}

// A line number that has no entry leaves the view as it is.
void TocView::scrollToLine(int32_t line)
{
    TocEntry *e = entryAtLine(line);
    if (!e) return;
    top = e;
    _fullRepaint();
}

// Gives -1 only when there are no lines. An element within the painted range does not move the
// view, even if its line is cut at the bottom.
int TocView::scrollToElement(Eid element)
{
    if (!sentinel || !sentinel->firstChild) return -1;
    if (top && lastPainted && element >= top->element && element <= lastPainted->element) return 1;
    TocEntry *prev = nullptr;
    TocEntry *e = findEntry(element, &prev);
    if (!e) e = prev ? prev : sentinel->firstChild;
    if (_between(e) && e->lineBottom >= 0 && e->lineBottom <= windowHeight) return 1;
    top = e;
    _fullRepaint();
    return 1;
}

int32_t TocView::lastVisibleLine()
{
    // top and lastPainted are equal after a full repaint was asked for but not yet done, so the
    // lines are painted now to find the range. The line returned may be cut by the window's
    // bottom.
    if (!top || !lastPainted || top == lastPainted) paintLines(0, 0, windowHeight, -1, -1, 0);
    return lineOfEntry(lastPainted);
}

// Moves the stored positions of a run of lines to match pixels already scrolled; it draws nothing.
// When the second loop starts, top must be a line that lies in the window after the move, or the
// painted range ends at once.
void TocView::shiftLines(TocEntry *from, TocEntry *to, int32_t dy)
{
    if (!from || !to) return;
    for (TocEntry *e = from; e; e = nextEntry(e)) {
        if (e->lineTop >= 0) {
            e->lineTop += dy;
            e->lineBottom += dy;
            e->baseline += dy;
            if (e->titleTop >= 0) {
                e->titleTop += dy;
                e->titleBottom += dy;
            }
        }
        if (e == to) break;
    }
    // What the window still shows of the moved lines.
    lastPainted = lastVisible = top;
    for (TocEntry *e = top; e; e = nextEntry(e)) {
        if (e->lineTop < 0 || e->lineTop >= windowHeight) break;
        lastPainted = e;
        if (e->lineBottom < windowHeight) lastVisible = e;
        if (e == to) break;
    }
}

// A line step moves the pixels that stay and lays out the one line that
// comes in; a window that has not been painted yet is painted whole.
bool TocView::_canScroll() const
{
    return surface && host && top && lastPainted && top->lineTop == 0 && top->lineBottom > 0 &&
           lastPainted->lineTop >= 0 && windowHeight > 0;
}

// Brings in the line above. If it is 18 high, the pixels move down by 18, the old top goes from 0
// to 18, and the new line is painted into the free strip.
void TocView::lineUp()
{
    TocEntry *p = previousEntry(top);
    if (!p) {
        if (host) host->beep();
        return;
    }
    int32_t d = _canScroll() ? _measureTitle(p) : -1;
    // Without a usable height, or with a line that fills the window, no pixels are worth keeping
    // and everything is painted anew.
    if (d <= 0 || d >= windowHeight) {
        top = p;
        _fullRepaint();
        return;
    }
    host->scrollClient(d);
    shiftLines(top, lastPainted, d); // found again from the old top
    TocEntry *visible = lastVisible;
    if (visible && visible->lineBottom >= windowHeight) visible = p; // no moved line is whole
    top = p;
    paintLines(0, 0, d, lineOfEntry(p), lineOfEntry(p), 0);
    lastVisible = visible; // the line painted above does not change it
}

// Moves the pixels up by the height of the top line. With lines at 0 to 20 and 20 to 38, d is -20
// and the second ends up at 0 to 18.
void TocView::lineDown()
{
    TocEntry *n = nextEntry(top);
    if (!n) {
        if (host) host->beep();
        return;
    }
    TocEntry *oldLast = lastPainted;
    // Scrolling pays only if the next line is already painted; otherwise the stored positions for
    // it are missing or stale.
    if (!_canScroll() || top->lineBottom >= windowHeight || oldLast->element < n->element) {
        top = n;
        _fullRepaint();
        return;
    }
    int32_t d = -top->lineBottom;
    host->scrollClient(d);
    // The new top is set before shiftLines, which walks from top: the old one has left the window.
    top = n;
    shiftLines(n, oldLast, d);
    // The old last line may have been cut at the bottom: it is laid out again
    // with everything below it.
    int32_t from = oldLast->lineTop;
    // Erased first, as the lines would otherwise be drawn over the remains of the cut one. The
    // larger width covers a window wider than the layout and the reverse.
    surface->erase(0, from, std::max(windowWidth, layoutWidth), windowHeight);
    paintLines(from, from, windowHeight, lineOfEntry(oldLast), -1, 0);
}

void TocView::pageDown()
{
    if (_lines <= 1 || !top || !nextEntry(top)) {
        if (host) host->beep();
        return;
    }
    // The last whole line becomes the top one, so one line of context stays: with 5 to 12 whole
    // and 13 cut, the new top is 12. If no whole line lies below top, the step is a single line,
    // so paging always moves on.
    top = lastVisible && lastVisible != top && lastVisible->element > top->element ? lastVisible : nextEntry(top);
    _fullRepaint();
}

void TocView::pageUp()
{
    if (!top || !previousEntry(top)) {
        if (host) host->beep();
        return;
    }
    // Adds up the heights of the lines above until the window is full. At a height of 100 and 30
    // per line, three lines (90) fit and the fourth (120) ends the search.
    int32_t height = 0;
    TocEntry *fitted = top;
    for (TocEntry *p = previousEntry(top); p; p = previousEntry(p)) {
        int32_t h = _measureTitle(p);
        if (h < 0) break;
        height += h;
        if (height > windowHeight) break;
        fitted = p;
    }
    top = fitted;
    _fullRepaint();
}

void TocView::onScroll(int code, int32_t position)
{
    if (!surface) return;
    switch (code) {
    case 0: scrollToLine(position); break;
    case 1: pageUp(); break;
    case 2: pageDown(); break;
    case 3: lineUp(); break;
    case 4: lineDown(); break;
    default: return;
    }
    // Set also after a beep at either end, so that a dragged or clicked bar goes back to the line
    // really at the top.
    _scrollPosition();
}

// Key steps go through onScroll, so they beep and move the bar just as the scroll bar does; 2, 3
// and unlisted details are ignored.
void TocView::onNavigate(int detail)
{
    switch (detail) {
    case 0: onScroll(3, 0); break;
    case 1: onScroll(4, 0); break;
    case 4: onScroll(1, 0); break;
    case 5: onScroll(2, 0); break;
    case 6: onScroll(0, 0); break;
    case 7: onScroll(0, _lines - 1); break;
    default: break;
    }
}

// ---- Events ----

void TocView::onSize(int32_t width, int32_t height)
{
    if (!surface) return;
    // A window narrower than the minimum cuts titles off at the right instead of breaking them
    // ever shorter; windowWidth keeps the true width for erasing.
    layoutWidth = std::max(width, (int32_t)TOC_MIN_WIDTH);
    windowHeight = paintBottom = height;
    windowWidth = width;
    lastPainted = lastVisible = top;
    surface->invalidateAll();
    _changed();
}

// Painting starts at the top line whatever part is asked for, because a line's place is known only
// from the layout of those above it. Only the lower edge of the area limits the work.
void TocView::onPaint(int32_t, int32_t y, int32_t, int32_t height)
{
    if (!surface) return;
    paintLines(0, y, y + height, -1, -1, 0);
}

// A title answers between its top and its first baseline, both included. Left of titleX the entry
// is opened or closed, on a single click only, so the second click of a double one does not undo
// the first.
void TocView::onClick(int32_t x, int32_t y, int count)
{
    if (!surface || !top || !lastPainted) return;
    for (TocEntry *e = top; e && e->element <= lastPainted->element; e = nextEntry(e)) {
        if (e->titleTop < 0 || y < e->titleTop || y > e->titleBottom) continue;
        if (x >= e->titleX)
            clickEntry(e, count);
        else if (count == 1)
            toggleEntry(e);
        // Leaves at once: the click's callback may have destroyed the window, and toggling can
        // change the entries the loop walks on.
        return;
    }
}

// Outside select mode the click goes to the callback as the last act, since the view may be gone
// when it returns. In select mode it switches the selection of the entry and everything below it.
void TocView::clickEntry(TocEntry *e, int count)
{
    if (!e) return;
    if (!(displayFlags & TOC_SELECT_MODE)) {
        if (click) click(this, callbackData, e->element, count);
        return;
    }
    if (count != 1) return;
    surface->begin();
    e->flags ^= TOC_SELECTED;
    _redrawMark(e);
    // Descendants take the entry's new state rather than each being switched: an unselected entry
    // with one selected and one unselected child ends with all three selected.
    uint8_t state = e->flags & TOC_SELECTED;
    for (TocEntry *f = nextEntry(e); f && f->level > e->level; f = nextEntry(f)) {
        f->flags = (uint8_t)((f->flags & ~TOC_SELECTED) | state);
        if (lastPainted && f->element <= lastPainted->element) _redrawMark(f);
    }
    surface->end();
}

// The list is kept by pointer, not copied, so it must stay valid while it is shown. Painted lines
// get their new counts at once; the others just lose their cached text and fetch it when next
// painted.
void TocView::showHitCounts(HitList *list, uint32_t mode)
{
    hits = list;
    displayFlags = (displayFlags & ~TOC_HIT_MODE_MASK) | mode;
    if (!surface || !sentinel) return;
    surface->setOpaque((displayFlags & TOC_HIGHLIGHT_MODE) != 0);
    surface->begin();
    for (TocEntry *e = sentinel->firstChild; e; e = _nextBuilt(e)) { // lines not made have no valid text
        if (_between(e) && e->lineTop >= 0 && e->lineTop <= e->baseline && e->baseline <= e->lineBottom) {
            eraseHitColumn(e);
            // Cleared before the column is drawn, or the old text would appear again.
            e->flags &= (uint8_t)~TOC_HIT_VALID;
            drawHitColumn(e, e->baseline);
        } else
            e->flags &= (uint8_t)~TOC_HIT_VALID;
    }
    drawCurrentMark();
    surface->end();
}

// Changes the mode only: nothing is repainted, and entries keep their selected flags for the next
// time the mode is on.
void TocView::setSelectMode(bool on)
{
    if (on)
        displayFlags |= TOC_SELECT_MODE;
    else
        displayFlags &= ~TOC_SELECT_MODE;
}

void TocView::setActive(bool flag)
{
    // While busy the view stays active, so changes of activation are ignored.
    if (busy || flag == active) return;
    active = flag;
    if (host && current && _between(current) && current->lineTop >= 0 && current->titleTop >= current->lineTop)
        host->invalidateRect(1, current->titleTop, layoutWidth, current->lineBottom);
}

// Being busy forces the view active and repaints it with its marks; ending it leaves active as it
// is, until setActive changes it.
void TocView::setBusy(bool flag)
{
    busy = flag;
    if (flag && !active) {
        active = true;
        invalidateAll();
    }
}
