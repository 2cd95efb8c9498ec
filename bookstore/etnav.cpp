// Element navigation over the stored links and the pre-order numbering. Every
// step moves strictly one way through the numbering (next siblings up, parents
// and previous siblings down), so a damaged book can never make a loop.
#include "bookstore/etnav.h"

#include "bookstore/etint.h"
#include "bookstore/vdoc.h"
#include "core/os.h"

// ---- One book ----------------------------------------------------------------

static Eid _ETprevLocal(EtBook *book, Eid e)
{
    EtRecord r;
    if (!_ETrecord(book, e, &r) || r.prevDistance == 0) return 0;
    if (!(r.flags & ET_REC_PREV_FAR)) return e - r.prevDistance;
    // The field holds the low half of the previous sibling's number: try high
    // halves from e's own downwards for the node whose next sibling is e.
    for (int64_t high = e >> 16; high >= 0; high--) {
        Eid cand = (Eid)(high << 16) | r.prevDistance;
        if (cand == 0 || cand >= e) continue;
        EtRecord c;
        if (_ETrecord(book, cand, &c) && c.next == e) return cand;
    }
    _ETdamaged(book, e);
    return 0;
}

static Eid _ETparentLocal(EtBook *book, Eid e)
{
    if (!book || book->isVirtual || e == 0 || e > book->elementCount) return 0;
    EtFileState *fs = (EtFileState *)book->state;
    intptr_t cached = HASHgetLong(fs->parentCache, (intptr_t)e);
    if (cached) return (Eid)cached;
    // A far parent is found through the previous siblings (they share it) until
    // one that stores it: a near one, or one whose number is split with its next
    // sibling. Each step goes to a smaller number, so the climb ends.
    Eid cur = e, parent = 0;
    for (;;) {
        EtRecord r;
        if (!_ETrecord(book, cur, &r)) break;
        if (!(r.flags & ET_REC_PARENT_FAR)) {
            parent = r.parentDistance ? cur - r.parentDistance : 0;
            break;
        }
        if ((r.flags & ET_REC_SPLIT) && r.next) {
            EtRecord n;
            if (_ETrecord(book, r.next, &n)) parent = (Eid)n.parentDistance << 16 | r.parentDistance;
            if (parent >= cur) {
                _ETdamaged(book, cur);
                parent = 0;
            }
            break;
        }
        if (cur != e && (cached = HASHgetLong(fs->parentCache, (intptr_t)cur)) != 0) {
            parent = (Eid)cached;
            break;
        }
        Eid prev = _ETprevLocal(book, cur);
        if (!prev) break;
        cur = prev;
    }
    if (parent >= e) parent = 0;
    if (parent) {
        if (fs->parentCount > ET_PARENT_CACHE_MAX) {
            HASHclearLong(fs->parentCache);
            fs->parentCount = 0;
        }
        if (HASHputLong(fs->parentCache, (intptr_t)e, (intptr_t)parent) == 0) fs->parentCount++;
    }
    return parent;
}

static Eid _ETnextLocal(EtBook *book, Eid e)
{
    EtRecord r;
    return _ETrecord(book, e, &r) ? r.next : 0;
}

static Eid _ETfirstChildLocal(EtBook *book, Eid e)
{
    EtRecord r;
    return _ETrecord(book, e, &r) && (r.flags & ET_REC_CHILDREN) ? e + 1 : 0;
}

static bool _ETvalid(EtBook *book) { return book && book->tag == ET_TAG; }

// ---- Forwarded links -----------------------------------------------------------

Eid ETparent(EtBook *book, Eid node)
{
    if (!_ETvalid(book)) return 0;
    if (!book->isVirtual) return _ETparentLocal(book, node);
    return _VDOCresolveLink(book, node, ETparent, 0, 0);
}

Eid ETfirstChild(EtBook *book, Eid node)
{
    if (!_ETvalid(book)) return 0;
    if (!book->isVirtual) return _ETfirstChildLocal(book, node);
    return _VDOCresolveLink(book, node, ETfirstChild, VDOCcount(book) > 0 ? 2 : 0, 0);
}

Eid ETnextSibling(EtBook *book, Eid node)
{
    if (!_ETvalid(book)) return 0;
    if (!book->isVirtual) return _ETnextLocal(book, node);
    return _VDOCresolveLink(book, node, ETnextSibling, 0, +1);
}

Eid ETprevSibling(EtBook *book, Eid node)
{
    if (!_ETvalid(book)) return 0;
    if (!book->isVirtual) return _ETprevLocal(book, node);
    return _VDOCresolveLink(book, node, ETprevSibling, 0, -1);
}

// ---- Built on the links ----------------------------------------------------------

Eid ETlastChild(EtBook *book, Eid node)
{
    Eid c = ETfirstChild(book, node);
    if (!c) return 0;
    for (Eid n; (n = ETnextSibling(book, c)) > c;) c = n;
    return c;
}

Eid ETnthChild(EtBook *book, Eid node, int16_t n)
{
    if (n >= 0) {
        Eid c = ETfirstChild(book, node);
        for (int32_t i = 1; c && i < n; i++) c = ETnextSibling(book, c);
        return c;
    }
    Eid c = ETlastChild(book, node);
    for (int32_t i = -1; c && i > n; i--) c = ETprevSibling(book, c);
    return c;
}

Eid ETnextAfterSubtree(EtBook *book, Eid ancestor, Eid node)
{
    if (node == ancestor) return 0;
    for (Eid c = node; c && c != ancestor;) {
        Eid s = ETnextSibling(book, c);
        if (s) return s > node ? s : 0;
        Eid p = ETparent(book, c);
        if (p >= c) return 0;
        c = p;
    }
    return 0;
}

uint32_t ETsubtreeSize(EtBook *book, Eid element)
{
    if (!_ETvalid(book) || element == 0 || element > book->elementCount) return 0;
    Eid next = ETnextAfterSubtree(book, 1, element);
    if (next == 0) return book->elementCount + 1 - element;
    return next > element ? next - element : 1;
}

Eid ETlastDescendant(EtBook *book, Eid node)
{
    uint32_t size = ETsubtreeSize(book, node);
    return size ? node + size - 1 : node;
}

Eid ETnextPreorder(EtBook *book, Eid node)
{
    Eid c = ETfirstChild(book, node);
    return c ? c : ETnextAfterSubtree(book, 1, node);
}

Eid ETnearestElement(EtBook *book, Eid node)
{
    while (node > 1 && !(ETgetKind(book, node) & ET_KIND_ELEMENT)) {
        Eid p = ETparent(book, node);
        if (p >= node) return 0;
        node = p;
    }
    return node;
}

bool ETisInSubtree(EtBook *book, Eid node, Eid root)
{
    return root && node >= root && node <= ETlastDescendant(book, root);
}

// ---- Walks --------------------------------------------------------------------

EtWalk *ETnewWalk(EtBook *book, Eid root, Eid start, int firstEvent, int direction, int descend)
{
    if (!_ETvalid(book) || root < 1 || root > book->elementCount) return nullptr;
    if (!ETisInSubtree(book, start, root)) return nullptr;
    EtWalk *w = (EtWalk *)OScalloc(sizeof(EtWalk));
    if (w == nullptr) {
        OSfree(w); // balances the failed allocation (core/os.h)
        return nullptr;
    }
    w->book = book;
    w->root = root;
    w->direction = direction >= 0 ? 1 : -1;
    w->current = start;
    w->event = firstEvent >= 0 ? ET_WALK_ENTER : ET_WALK_LEAVE;
    w->descend = descend ? 1 : 0;
    return w;
}

static void _ETwalkStep(EtWalk *w)
{
    EtBook *b = w->book;
    Eid cur = w->current;
    bool forward = w->direction > 0;
    int16_t down = forward ? ET_WALK_ENTER : ET_WALK_LEAVE; // the event that descends
    if (w->event == down && w->descend) {
        Eid c = forward ? ETfirstChild(b, cur) : ETlastChild(b, cur);
        // Backward, all that is left after an enter event lies before it.
        if (c > cur && !forward && w->lastEnter && c >= w->lastEnter) {
            _ETdamaged(b, c);
            w->event = ET_WALK_DONE;
            return;
        }
        if (c > cur) w->current = c;
        else w->event = (int16_t)-down;
    } else if (cur == w->root) {
        w->event = ET_WALK_DONE;
    } else {
        Eid s = forward ? ETnextSibling(b, cur) : ETprevSibling(b, cur);
        // A sibling of a node below the root is below it too: never the root or before it.
        if (s && s <= w->root) {
            _ETdamaged(b, cur);
            w->event = ET_WALK_DONE;
            return;
        }
        if (s) {
            w->current = s;
            w->event = down;
        } else {
            Eid p = ETparent(b, cur);
            if (p == 0 || p < w->root || p >= cur) {
                w->event = ET_WALK_DONE;
                return;
            }
            w->current = p;
            w->event = (int16_t)-down;
        }
    }
    // Enter events come in document order (backward: its reverse); any step back is damage.
    if (w->event == ET_WALK_ENTER) {
        bool bad = w->lastEnter && (forward ? w->current <= w->lastEnter : w->current >= w->lastEnter);
        if (bad) {
            _ETdamaged(b, w->current);
            w->event = ET_WALK_DONE;
            return;
        }
        w->lastEnter = w->current;
    }
}

bool ETwalkNext(EtWalk *walk, Eid *node, int *event)
{
    if (!walk || walk->event == ET_WALK_DONE || walk->current == 0) return false;
    if (walk->event == ET_WALK_ENTER && !walk->lastEnter) walk->lastEnter = walk->current;
    if (node) *node = walk->current;
    if (event) *event = walk->event;
    _ETwalkStep(walk);
    return true;
}

bool ETwalkResume(EtWalk *walk, Eid node, int event)
{
    if (!walk || node == 0) return false;
    walk->current = node;
    walk->event = event >= 0 ? ET_WALK_ENTER : ET_WALK_LEAVE;
    walk->lastEnter = walk->event == ET_WALK_ENTER ? node : 0;
    _ETwalkStep(walk);
    return walk->event != ET_WALK_DONE;
}

void ETfreeWalk(EtWalk *walk)
{
    if (walk) OSfree(walk);
}
