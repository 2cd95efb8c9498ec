// TOC buffer: the entry tree, built level by level from the TOC directory,
// its line numbering and lookups, selection, titles and hit texts.
#include "views/toc.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bookstore/etnav.h"
#include "bookstore/etquery.h"
#include "bookstore/toc.h"
#include "bookstore/vdoc.h"
#include "core/attr.h"
#include "core/char.h"
#include "core/err.h"
#include "core/os.h"

// Keeps the table of contents as a tree of entries under a sentinel that is not a line itself.
// buildTree works out the depth and the first record, then tries _buildDeferred, which makes
// top-level entries only, and otherwise lets _buildAll make the whole tree. Missing children are
// made by _materialize when a lookup or walk reaches them; the static nextEntry finds the view for
// this through _tocOwners. An entry's shown counts the lines below it, and line numbers are worked
// out from it, so linking and freeing entries correct it up to the root.
TocEntry *TocView::_newEntry(Eid element, int32_t record, int32_t level, uint8_t flags)
{
    TocEntry *e = (TocEntry *)OScalloc(sizeof(TocEntry));
    if (!e) {
        OSfree(e); // balances the failed allocation (core/os.h)
        ERRreport(nullptr, TOC_ERR_MEMORY, "toc buffer");
        return nullptr;
    }
    e->element = element;
    e->record = record;
    e->level = level;
    e->flags = flags;
    return e;
}

namespace {

// The views whose sentinels root entry trees, so that a walk from any entry
// (nextEntry is static) finds the view that can make deferred children.
std::vector<std::pair<const TocEntry *, TocView *>> _tocOwners;

// Links entry after last (the parent's last child, or NULL when it has none)
// and counts it in every ancestor.
void _tocLink(TocEntry *parent, TocEntry *last, TocEntry *entry)
{
    entry->parent = parent;
    entry->next = nullptr;
    // The entry must come without children: its child link and its count are cleared here.
    entry->firstChild = nullptr;
    entry->shown = 0;
    if (last)
        last->next = entry;
    else
        parent->firstChild = entry;
    parent->flags |= TOC_EXPANDED;
    // Starts at the parent itself: a line added under a top-level entry raises both that entry's
    // count and the sentinel's.
    for (TocEntry *a = parent; a; a = a->parent) a->shown++;
}

// The levels attribute of the sheet element: n - 1 for n >= 1, else 1.
int32_t _tocDepth(StyleSheet *sheet)
{
    int32_t d = 1;
    char value[64];
    const char *attrs = STYgetSheetAttributes(sheet);
    // A levels value of "4" gives 3; a value without leading digits leaves 1.
    if (attrs && ATTRgetValue(attrs, "levels", value, (int32_t)sizeof value, CHARlower)) {
        char *end = nullptr;
        long n = strtol(value, &end, 10);
        if (end != value && n >= 1) d = (int32_t)n - 1;
    }
    return d;
}

// Open entries of one level: a chain of nested subtrees, the outermost first.
// An entry holds the records after its own up to `end`: in a book's own TOC
// directory an entry's count spans the records of its element's subtree, so
// nothing of the element tree is read; the records of a virtual document's
// sub-documents are tested against the element's last descendant instead.
struct TocOpen {
    TocEntry *entry;
    uint32_t end;      // the first record past its subtree (by records)
    Eid last;          // last descendant of its element (by elements)
    // The tail of the child list, so that linking the next child needs no walk.
    TocEntry *lastChild;
    bool holds(bool byRecords, uint32_t record, Eid element) const
    {
        // end is the first record outside, while last still belongs to the subtree.
        return byRecords ? record < end : element <= last;
    }
};

// One record of the TOC directory as the build saw it: where its subtree of
// records ends and the top-level entry whose line count holds it.
struct TocRecord {
    uint32_t record, end;
    Eid element;
    int32_t level;
    TocEntry *top;
};

} // namespace

bool TocView::_newSentinel()
{
    if (sentinel) _freeSentinel();
    sentinel = _newEntry(0, -1, -1, TOC_HAS_CHILDREN);
    if (!sentinel) return false;
    // Registered so that nextEntry, starting from any entry below, can reach this view's
    // _materialize.
    _tocOwners.push_back({sentinel, this});
    return true;
}

// Only the sentinel itself is released, so its entries must have been freed before. The view
// leaves _tocOwners first, and no walk can then match a freed root.
void TocView::_freeSentinel()
{
    _tocOwners.erase(std::remove_if(_tocOwners.begin(), _tocOwners.end(),
                                    [this](const std::pair<const TocEntry *, TocView *> &o) { return o.second == this; }),
                     _tocOwners.end());
    OSfree(sentinel);
    sentinel = nullptr;
}

// The tree is made of top-level entries only, each counting the lines of its
// open subtree, when the records nest plainly: every record lies in the
// record range of the nearest record before it that holds it, one level
// below it, and that is the parent the whole build would give it. Then the
// children of any entry are the records of its range one level down, which
// _materialize reads when they are shown. False (nothing kept) for any other
// book, which is built whole.
bool TocView::_buildDeferred(uint32_t first, Eid last)
{
    std::vector<std::vector<TocRecord>> open; // per level, as _buildAll keeps them
    std::vector<TocRecord> nest;              // the records whose ranges hold the next one, innermost last
    TocEntry *lastTop = nullptr;
    uint32_t index = 0;
    Eid element;
    int32_t level, count;
    ETseekTocEntryLimited(book, first, _depth);
    bool plain = true;
    while (plain && ETnextTocEntry(book, &index, &element, &level, &count)) {
        while (!nest.empty() && nest.back().end <= index) nest.pop_back();
        // A record left out by element or level does no harm between ranges. Inside the range of
        // an earlier record it would spoil the counts, so the book is then not plain.
        if (element < root || element > last || level < 1 || level > _depth) {
            plain = nest.empty();
            if (element > last) break;
            continue;
        }
        const TocRecord *parent = nullptr;
        if (level > 1 && (size_t)(level - 1) <= open.size()) {
            std::vector<TocRecord> &chain = open[(size_t)level - 2];
            while (!chain.empty() && chain.back().end <= index) chain.pop_back();
            // Takes the outermost open record of the level above, the same parent that _buildAll
            // would choose.
            if (!chain.empty() && chain.front().element <= element) parent = &chain.front();
        }
        // The count includes the record itself: record 5 with count 4 ends at 9 and holds 6, 7 and
        // 8. A count of 0 or 1 holds nothing more.
        uint32_t end = index + (uint32_t)(count > 1 ? count : 1);
        if (nest.empty())
            plain = !parent;
        else {
            const TocRecord &holder = nest.back();
            // The parent must be the innermost range holding the record, one level up, and the
            // record's own range must not reach past it.
            plain = parent && parent->record == holder.record && holder.level == level - 1 && end <= holder.end;
        }
        if (!plain) break;
        TocEntry *top;
        if (!parent) {
            top = _newEntry(element, (int32_t)index, level, count > 1 ? TOC_HAS_CHILDREN : 0);
            if (!top) {
                plain = false;
                break;
            }
            _tocLink(sentinel, lastTop, top);
            lastTop = top;
        } else {
            // A deeper record gets no entry. It only adds a line to its top-level entry and to the
            // sentinel, the same counts that linking would have given, and marks the top-level
            // entry deferred.
            top = parent->top;
            top->flags |= TOC_EXPANDED | TOC_DEFERRED;
            top->shown++;
            sentinel->shown++;
        }
        if (open.size() < (size_t)level) open.resize((size_t)level);
        std::vector<TocRecord> &mine = open[(size_t)level - 1];
        while (!mine.empty() && mine.back().end <= index) mine.pop_back();
        TocRecord r = {index, end, element, level, top};
        mine.push_back(r);
        nest.push_back(r);
    }
    if (plain) return true;
    // Clears what was made, so that _buildAll begins with an empty sentinel. freeChildren resets
    // the counts but leaves TOC_EXPANDED set, hence the next line.
    freeChildren(sentinel);
    sentinel->flags &= (uint8_t)~TOC_EXPANDED;
    return false;
}

// Makes the direct children of a deferred entry from its range of records; children with records
// below them become deferred in turn. True when the lines found match the number counted before.
bool TocView::_materialize(TocEntry *entry)
{
    assert(entry && (entry->flags & TOC_DEFERRED));
    entry->flags &= (uint8_t)~TOC_DEFERRED;
    // Linking counts the lines again, each where it is made.
    int32_t counted = entry->shown;
    // Takes the old count out of the entry and its ancestors, or the lines would count twice. With
    // 5 lines here and 12 in all, they drop to 0 and 7, and the loop brings them back to 5 and 12.
    for (TocEntry *a = entry; a; a = a->parent) a->shown -= counted;
    int32_t count = 0;
    bool ok = book && ETopenTocDir(book, tocName) &&
              ETreadTocEntry(book, (uint32_t)entry->record, nullptr, nullptr, &count) &&
              ETseekTocEntryLimited(book, (uint32_t)entry->record + 1, _depth);
    // Worked out before the loop, which overwrites count with each record read.
    uint32_t end = (uint32_t)entry->record + (uint32_t)(count > 1 ? count : 1);
    TocEntry *child = nullptr;
    uint32_t childEnd = 0, index;
    Eid element;
    int32_t level;
    while (ok && ETnextTocEntry(book, &index, &element, &level, &count) && index < end) {
        // For an entry of level 1 at record 10 with count 5, record 11 at level 2 with count 3
        // becomes a child that holds 12 and 13, and record 14 at level 2 becomes the next child.
        // Record 11 is then deferred with 2 lines.
        if (level == entry->level + 1 && (!child || index >= childEnd)) {
            TocEntry *e = _newEntry(element, (int32_t)index, level, count > 1 ? TOC_HAS_CHILDREN : 0);
            ok = e != nullptr;
            if (!e) break;
            _tocLink(entry, child, e);
            child = e;
            childEnd = index + (uint32_t)(count > 1 ? count : 1);
        } else if (child && index < childEnd && level > entry->level + 1) {
            child->flags |= TOC_EXPANDED | TOC_DEFERRED;
            for (TocEntry *a = child; a; a = a->parent) a->shown++;
        }
    }
    // Taken again from the sentinel, because a read that stopped early leaves fewer lines than
    // were counted.
    if (sentinel) _lines = sentinel->shown;
    return ok && entry->shown == counted;
}

// The next line among the entries already made: the first child, else the next sibling of the
// entry or of its nearest ancestor that has one. Deferred children are passed over, not made.
TocEntry *TocView::_nextBuilt(const TocEntry *entry)
{
    if (!entry) return nullptr;
    if (entry->firstChild) return entry->firstChild;
    for (const TocEntry *e = entry; e; e = e->parent)
        if (e->next) return e->next;
    return nullptr;
}

bool TocView::buildTree()
{
    if (!sentinel || !book) return false;
    if (!ETopenTocDir(book, tocName)) return false;
    int32_t d = _tocDepth(stylesheet);
    if (VDOCgetKind(book) == 0) d--;
    Eid last = ETlastDescendant(book, root);
    uint32_t index = 0, first = 0;
    Eid element;
    int32_t level, count;
    ETseekTocEntry(book, 0);
    while (ETnextTocEntry(book, &index, &element, &level, &count))
        if (element >= root && element <= last) {
            // Turns the depth into an absolute level, starting from the first record within the
            // root element. A levels value of 4 gives 3, a book of kind 0 lowers it to 2, and a
            // first record at level 1 makes 3 the deepest level.
            d += level;
            first = index;
            break;
        }
    _depth = d;
    sentinel->shown = 0;
    _lines = 0;
    // Deferring needs a book without sub-documents and a sentinel that has no children yet. When
    // _buildDeferred gives up, the whole tree is built instead.
    if (VDOCcount(book) != 0 || sentinel->firstChild || !_buildDeferred(first, last)) _buildAll(first, last);
    _lines = sentinel->shown;
    _changed();
    return true;
}

bool TocView::_buildAll(uint32_t first, Eid last)
{
    int32_t d = _depth;
    uint32_t index = 0;
    Eid element;
    int32_t level, count;
    // Per level, the open entries; a record's parent is the outermost open
    // entry of the level above that holds it (the first such in line order).
    std::vector<std::vector<TocOpen>> open;
    bool byRecords = VDOCcount(book) == 0;
    // New top-level entries are linked after those the sentinel already has.
    TocEntry *sentinelLast = sentinel->firstChild;
    while (sentinelLast && sentinelLast->next) sentinelLast = sentinelLast->next;
    ETseekTocEntryLimited(book, first, d);
    while (ETnextTocEntry(book, &index, &element, &level, &count)) {
        if (element < root) continue;
        // Stopping here relies on the records coming in element order.
        if (element > last) break;
        if (level < 1 || level > d) continue;
        // A record that no open entry of the level above holds becomes a top-level line, whatever
        // its own level.
        TocEntry *parent = sentinel, **lastChild = &sentinelLast;
        if (level > 1 && (size_t)(level - 1) <= open.size()) {
            std::vector<TocOpen> &chain = open[(size_t)level - 2];
            while (!chain.empty() && !chain.back().holds(byRecords, index, element)) chain.pop_back();
            // The front of the chain is the outermost open entry. Finished entries were dropped
            // from the back only, so the front may still hold later records.
            if (!chain.empty() && chain.front().entry->element <= element) {
                parent = chain.front().entry;
                lastChild = &chain.front().lastChild;
            }
        }
        TocEntry *e = _newEntry(element, (int32_t)index, level, count > 1 ? TOC_HAS_CHILDREN : 0);
        // When memory runs out, the entries linked so far stay as the tree.
        if (!e) break;
        _lines++;
        _tocLink(parent, *lastChild, e);
        *lastChild = e;
        if (open.size() < (size_t)level) open.resize((size_t)level);
        std::vector<TocOpen> &mine = open[(size_t)level - 1];
        while (!mine.empty() && !mine.back().holds(byRecords, index, element)) mine.pop_back();
        uint32_t end = index + (uint32_t)(count > 1 ? count : 1);
        // Only one of the two limits is used in a build, so the last descendant is looked up just
        // when elements decide.
        mine.push_back({e, end, byRecords ? 0 : ETlastDescendant(book, element), nullptr});
    }
    return true;
}

// Adds the entry as the parent's last child, finding the end by walking the siblings. The entry
// must have no children of its own, since _tocLink clears them.
void TocView::appendChild(TocEntry *parent, TocEntry *entry)
{
    if (!parent || !entry) return;
    TocEntry *last = parent->firstChild;
    while (last && last->next) last = last->next;
    _tocLink(parent, last, entry);
}

void TocView::expandEntry(TocEntry *entry)
{
    if (!entry || !book) return;
    if (entry->flags & TOC_DEFERRED) _materialize(entry);
    if (!ETopenTocDir(book, tocName)) return;
    int32_t c = entry->level + 1;
    // Children made under a selected line start out selected as well.
    uint8_t inherited = entry->flags & TOC_SELECTED;
    TocEntry *last = entry->firstChild;
    while (last && last->next) last = last->next;
    uint32_t index;
    Eid element;
    int32_t level, count;
    // Reading starts just after the entry's own record and ends at the first record of a higher
    // level, which lies outside its subtree.
    if (ETseekTocEntryLimited(book, (uint32_t)(entry->record + 1), c))
        while (ETnextTocEntry(book, &index, &element, &level, &count) && level >= c) {
            TocEntry *child = _newEntry(element, (int32_t)index, level, inherited);
            if (!child) break;
            // The hit text is filled in at once and marked valid.
            hitCountText(hits, element, displayFlags & TOC_HIT_MODE_MASK, child->hitText);
            child->flags |= TOC_HIT_VALID;
            if (count > 1) child->flags |= TOC_HAS_CHILDREN;
            _tocLink(entry, last, child);
            last = child;
        }
    entry->flags |= TOC_EXPANDED;
    _lines = sentinel->shown;
    // The lines below the entry move, so the window is redrawn from the entry down. Nothing is
    // redrawn when the entry comes after the last painted line; without a known position the whole
    // window is.
    if (surface && (!lastPainted || lineOfEntry(entry) <= lineOfEntry(lastPainted))) {
        if (entry->lineTop >= 0 && host) host->invalidateRect(0, entry->lineTop, windowWidth, windowHeight);
        else invalidateAll();
    }
    _scrollPosition();
    // The current entry is forgotten and set again from its element, since the lines have changed.
    Eid keep = currentElement;
    currentEntryElement = 0;
    current = nullptr;
    setCurrentElement(keep);
    _changed();
}

// The children are freed, not hidden, and expandEntry reads them from the directory again.
// Selection marks and hit texts below the entry are lost with them.
void TocView::collapseEntry(TocEntry *entry)
{
    if (!entry) return;
    freeChildren(entry);
    _lines = sentinel ? sentinel->shown : 0;
    // TOC_HAS_CHILDREN is set so that toggleEntry can open the line again.
    entry->flags = (uint8_t)((entry->flags & ~TOC_EXPANDED) | TOC_HAS_CHILDREN);
    if (surface) {
        if (entry->lineTop >= 0 && host) host->invalidateRect(0, entry->lineTop, windowWidth, windowHeight);
        else invalidateAll();
    }
    // The current line may have been among those freed, so it is set again from its element.
    Eid keep = currentElement;
    currentEntryElement = 0;
    current = nullptr;
    setCurrentElement(keep);
    _scrollPosition();
    _changed();
}

void TocView::toggleEntry(TocEntry *entry)
{
    if (!entry) return;
    if (entry->flags & TOC_EXPANDED)
        collapseEntry(entry);
    else if (entry->flags & TOC_HAS_CHILDREN)
        expandEntry(entry);
}

// Frees the subtree without recursion, so deep trees use no extra stack. The entry itself stays,
// with a count of 0.
void TocView::freeChildren(TocEntry *entry)
{
    if (!entry) return;
    TocEntry *e = entry->firstChild;
    entry->firstChild = nullptr;
    while (e && e != entry) {
        // The child link is cut on the way down. When the walk climbs back to this entry it has no
        // children left and is freed itself.
        if (e->firstChild) {
            TocEntry *c = e->firstChild;
            e->firstChild = nullptr;
            e = c;
            continue;
        }
        // Read before the entry is freed, as the way on goes through its links.
        TocEntry *up = e->next ? e->next : e->parent;
        // The view's own pointers must not outlive the entries they point to.
        if (e == current) current = nullptr;
        if (e == top) top = nullptr;
        if (e == lastPainted) lastPainted = nullptr;
        if (e == lastVisible) lastVisible = nullptr;
        if (e == pending) pending = nullptr;
        if (e == recording) recording = nullptr;
        OSfree(e);
        e = up;
    }
    // shown covers the whole subtree, so one subtraction per ancestor is enough: freeing 5 lines
    // below an entry in a tree of 12 leaves the sentinel with 7.
    int32_t n = entry->shown;
    for (TocEntry *a = entry->parent; a; a = a->parent) a->shown -= n;
    entry->shown = 0;
    entry->flags &= (uint8_t)~TOC_DEFERRED;
    // Lost positions fall back to the entry that was emptied, but not to the sentinel, which is no
    // line.
    if (!top && entry != sentinel) top = entry;
    if (!lastPainted) lastPainted = top;
    if (!lastVisible) lastVisible = top;
}

// Empties the tree but keeps the sentinel, without which buildTree returns false.
void TocView::freeTree()
{
    if (!sentinel) return;
    freeChildren(sentinel);
    top = lastPainted = lastVisible = current = pending = recording = nullptr;
    _lines = 0;
}

bool TocView::copyTree(TocEntry *destination, const TocEntry *source)
{
    if (!destination || !source) return false;
    // Deferred entries stay deferred only in a tree of a view that can make
    // their children; for any other the source's are made first.
    const TocEntry *root = destination;
    while (root->parent) root = root->parent;
    bool owned = std::any_of(_tocOwners.begin(), _tocOwners.end(),
                             [root](const std::pair<const TocEntry *, TocView *> &o) { return o.first == root; });
    if (!owned) {
        const TocEntry *after = nullptr;
        // Finds the first entry after the source's subtree, where the walk that makes the deferred
        // children has to stop.
        for (const TocEntry *a = source; a && !after; a = a->parent) after = a->next;
        for (const TocEntry *e = source; e && e != after; e = nextEntry(e)) {}
    }
    // The assignment below overwrites the whole entry, so the destination's place under its parent
    // is saved and put back.
    TocEntry *dParent = destination->parent;
    *destination = *source;
    destination->parent = dParent;
    destination->firstChild = nullptr;
    destination->next = nullptr;
    // Walk both in step: a child not yet copied first, then the next
    // sibling, else climb back to the parents.
    const TocEntry *s = source;
    TocEntry *d = destination;
    for (;;) {
        const TocEntry *from;
        TocEntry *parent;
        TocEntry **link;
        // A copy without a child shows that the source's children are still to be copied; after
        // climbing back the link is set, and the walk goes on to the next sibling.
        if (s->firstChild && !d->firstChild) {
            from = s->firstChild;
            parent = d;
            link = &d->firstChild;
        } else if (s != source && s->next) {
            from = s->next;
            parent = d->parent;
            link = &d->next;
        } else {
            if (s == source) return true;
            s = s->parent;
            d = d->parent;
            if (s == source && !(s->firstChild && !d->firstChild)) return true;
            continue;
        }
        TocEntry *c = (TocEntry *)OSmalloc(sizeof(TocEntry));
        // Running out of memory leaves a partial copy whose links are all valid or null.
        if (!c) return false;
        *c = *from;
        c->parent = parent;
        c->next = nullptr;
        c->firstChild = nullptr;
        *link = c;
        s = from;
        d = c;
    }
}

TocEntry *TocView::entryAtLine(int32_t n) const
{
    if (!sentinel || n < 0) return nullptr;
    int32_t c = -1;
    TocEntry *e = sentinel->firstChild;
    while (e) {
        if (n == c + 1) return e;
        if (c + e->shown + 1 >= n) {
            c++;
            // Only entries on the way to the line get their children made; other subtrees are
            // passed by their counts.
            if (e->flags & TOC_DEFERRED) const_cast<TocView *>(this)->_materialize(e);
            e = e->firstChild;
        } else {
            c += e->shown + 1;
            e = e->next;
        }
    }
    return nullptr;
}

// Finds the line by element order, going down when the target lies before the next sibling and
// otherwise adding the whole subtree passed over. A target not found also gives 0, the number of
// the first line.
int32_t TocView::lineOfEntry(const TocEntry *target) const
{
    if (!sentinel || !target) return 0;
    int32_t sum = 0;
    TocEntry *p = sentinel->firstChild;
    while (p) {
        if (p == target) return sum;
        if (!p->next || target->element < p->next->element) {
            sum++;
            p = p->firstChild;
        } else {
            sum += p->shown + 1;
            p = p->next;
        }
    }
    return 0;
}

// Searches by element, relying on entries being in rising order. previous receives the last entry
// passed at or before the element, even when there is no exact match; it is left untouched when
// the first entry lies beyond the element.
TocEntry *TocView::findEntry(Eid element, TocEntry **previous) const
{
    TocEntry *r = sentinel ? sentinel->firstChild : nullptr;
    while (r && r->element <= element) {
        if (previous) *previous = r;
        if (r->element == element) return r;
        if (r->next && r->next->element <= element)
            r = r->next;
        else {
            if (r->flags & TOC_DEFERRED) const_cast<TocView *>(this)->_materialize(r);
            r = r->firstChild;
        }
    }
    return nullptr;
}

TocEntry *TocView::nextEntry(const TocEntry *entry)
{
    // Climbs to the root to find the view that owns the tree, then makes the children before
    // stepping into them. In a tree without an owner the deferred lines are passed over.
    if (entry && (entry->flags & TOC_DEFERRED)) {
        const TocEntry *root = entry;
        while (root->parent) root = root->parent;
        for (const std::pair<const TocEntry *, TocView *> &o : _tocOwners)
            if (o.first == root) {
                o.second->_materialize(const_cast<TocEntry *>(entry));
                break;
            }
    }
    return _nextBuilt(entry);
}

// Steps back one line: a first child gives its parent, or null under the sentinel; another entry
// gives the last line in the subtree of the sibling before it.
TocEntry *TocView::previousEntry(const TocEntry *entry) const
{
    if (!entry || !entry->parent || !sentinel || entry == sentinel->firstChild) return nullptr;
    TocEntry *p = entry->parent;
    if (p->firstChild == entry) return p == sentinel ? nullptr : p;
    TocEntry *b = p->firstChild;
    while (b && b->next != entry) b = b->next;
    if (!b) return nullptr;
    for (;;) {
        // Deferred children must be made here, or the step back would stop at the sibling itself
        // instead of its last line.
        if (b->flags & TOC_DEFERRED) const_cast<TocView *>(this)->_materialize(b);
        if (!b->firstChild) return b;
        b = b->firstChild;
        while (b->next) b = b->next;
    }
}

Eid TocView::elementAtLine(int32_t line) const
{
    TocEntry *e = entryAtLine(line);
    return e ? e->element : 0;
}

int32_t TocView::levelAtLine(int32_t line) const
{
    TocEntry *e = entryAtLine(line);
    return e ? e->level : -1;
}

int TocView::expandLine(int32_t line)
{
    TocEntry *e = entryAtLine(line);
    // An expanded line is left alone, because expandEntry adds children after those already there.
    // The result is 1 only when the line was opened.
    if (!e || !(e->flags & TOC_HAS_CHILDREN) || (e->flags & TOC_EXPANDED)) return 0;
    expandEntry(e);
    return 1;
}

int TocView::collapseLine(int32_t line)
{
    TocEntry *e = entryAtLine(line);
    if (!e || !(e->flags & TOC_EXPANDED)) return 0;
    collapseEntry(e);
    return 1;
}

// Asks the directory, not the entry's flags. The count includes the entry's own record, so
// children begin at 2.
bool TocView::entryHasChildren(const TocEntry *entry, EtBook *book)
{
    int32_t count = 0;
    return entry && ETreadTocEntry(book, (uint32_t)entry->record, nullptr, nullptr, &count) && count > 1;
}

// Gives -1 without a style, 0 when title is an element to take the title from, 1 for a tag that
// begins with # or a quote, and 2 when the tag leads to no usable element. In the last two cases
// title is the element itself.
int TocView::_titleKind(Eid element, Eid *title)
{
    *title = 0;
    if (!stylesheet || !book) return -1;
    ComputedStyle *s = STYgetStyle(stylesheet, nullptr, book, element);
    if (!s) return -1;
    const char *t = STYstring(s, STY_TITLE_TAG);
    *title = element;
    if (!t || !*t) return 0;
    if (t[0] == '#' || t[0] == '"') return 1;
    char *end = nullptr;
    long n = strtol(t, &end, 10);
    // A tag that is wholly a positive number is an element's number; anything else is looked up as
    // a child path. "12" means element 12, while "12a" is a path.
    Eid found = (end != t && *end == 0 && n > 0) ? (Eid)n : ETfindByChildPath(book, element, t);
    if (found) {
        ComputedStyle *fs = STYgetStyle(stylesheet, nullptr, book, found);
        if (fs && STYkeyword(fs, STY_HIDE) != 'a') {
            *title = found;
            return 0;
        }
    }
    *title = element;
    return 2;
}

// _titleKind reads the view's own sheet and book, so the given ones stand in for the call and are
// put back before returning. Kinds 1 and 2 both set generated; 0 is returned when no style is
// found.
Eid TocView::titleElement(uint8_t *generated, Eid element, StyleSheet *sheet, EtBook *bk)
{
    if (generated) *generated = 0;
    StyleSheet *keepSheet = stylesheet;
    EtBook *keepBook = book;
    stylesheet = sheet;
    book = bk;
    Eid title;
    int kind = _titleKind(element, &title);
    stylesheet = keepSheet;
    book = keepBook;
    if (kind < 0) return 0;
    if (kind > 0 && generated) *generated = 1;
    return title;
}

const char *TocView::_placeholder()
{
    const char *t = _lookup ? _lookup(_lookupContext, TOC_PLACEHOLDER_MSG) : nullptr;
    return t ? t : "---";
}

// The buffer out must hold TOC_HIT_CHARS + 1 bytes. The logarithmic form is the natural logarithm
// plus 1, cut to a whole number: 1 hit shows 1, 10 show 3 and 100 show 5. No hits show a blank.
void TocView::hitCountText(HitList *list, Eid element, uint32_t mode, char *out)
{
    int32_t n = list ? HITcountInElement(list, element) : 0;
    char full[32];
    if (n <= 0)
        strcpy(full, " ");
    else if (mode & TOC_HIT_LOG)
        snprintf(full, sizeof full, "%ld", (long)(std::log((double)n) + 1.0));
    else if (mode & TOC_HIT_MARK)
        strcpy(full, "|");
    else
        snprintf(full, sizeof full, "%ld", (long)n);
    memset(out, 0, TOC_HIT_CHARS + 1);
    memcpy(out, full, std::min(strlen(full), (size_t)TOC_HIT_CHARS));
    // A number too long for the column is cut and its first character replaced, so that it cannot
    // be taken for a smaller count.
    if (strlen(full) > TOC_HIT_CHARS) out[0] = 'x';
}

// Calls back for the selected lines in order, numbered from 1, and once more with zeros at the
// end. A callback that returns false stops the walk, and the closing call is then left out.
bool TocView::forEachSelected(TocSelectedCallback callback, void *data)
{
    if (!callback || !sentinel) return false;
    int32_t ordinal = 0;
    for (TocEntry *e = sentinel->firstChild; e; e = _nextBuilt(e)) { // lines not made are not selected
        if (!(e->flags & TOC_SELECTED)) continue;
        Eid element = e->element;
        // An expanded line stands for its title element alone. One whose title is generated has no
        // such element and is passed over without using a number.
        if (e->flags & TOC_EXPANDED) {
            uint8_t generated = 0;
            element = titleElement(&generated, e->element, stylesheet, book);
            if (generated || !element) continue;
        }
        if (!callback(data, element, ++ordinal)) return false;
    }
    callback(data, 0, 0);
    return true;
}

bool TocView::hasSelection() const
{
    for (TocEntry *e = sentinel ? sentinel->firstChild : nullptr; e; e = _nextBuilt(e))
        if (e->flags & TOC_SELECTED) return true;
    return false;
}

void TocView::setSelected(Eid element, bool selected)
{
    // findEntry makes deferred children on its way, so a line not yet made can be selected too.
    TocEntry *e = findEntry(element, nullptr);
    if (!e) return;
    if (selected)
        e->flags |= TOC_SELECTED;
    else
        e->flags &= (uint8_t)~TOC_SELECTED;
    _redrawMark(e);
}

// The iterator is allocated here and must be given back through iterEnd.
TocIter *TocView::iterBegin(TocEntry *start) const
{
    if (!start) return nullptr;
    TocIter *it = (TocIter *)OSmalloc(sizeof(TocIter));
    if (!it) return nullptr;
    it->start = start;
    it->current = nullptr;
    it->begun = false;
    return it;
}

// The first call returns the start entry itself, later ones the line after it, on past the start's
// subtree to the end of the tree. After the end it keeps returning null. The current entry must
// not be freed between calls.
TocEntry *TocView::iterNext(TocIter *it, TocEntry **out) const
{
    if (!it) return nullptr;
    it->current = it->begun ? nextEntry(it->current) : it->start;
    it->begun = true;
    if (out) *out = it->current;
    return it->current;
}

void TocView::iterEnd(TocIter *it) const { OSfree(it); }
