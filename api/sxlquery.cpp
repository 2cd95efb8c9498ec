// The queries of the SXL interface: a query text run on a book's full-text
// index with the book's busy state, cancellation from the message pump and
// the status codes of the evaluator, merged results, results made of
// elements, and the updates of a view's text pane and TOC. The hits are
// highlighted and counted by the views, not here.
#include "api/sxlquery.h"

#include <cstdio>
#include <cstring>

#include "api/sxlctx.h"
#include "bookstore/idx.h"
#include "bookstore/qry.h"
#include "core/err.h"
#include "core/os.h"

// The views module's operations on a view's search.
const SxlQueryViewOps *_SXLviewModuleQueryOps(void);

namespace {

// Runs query texts on a book's index and keeps each result as a record in the book's list.
// SXLNEWQUERY marks the book busy, lets the evaluator call _SXLqueryPump as it works, turns the
// evaluator's flags into a status and wraps the hits with _SXLnewRecord; merged and element-made
// results end in the same wrapper. Views receive hits through the operations table from _SXLops,
// with _SXLviewQuery driving a typed search from text to first hit. Since the pump can let other
// calls reach the book during a run, cancelling and destroying work through the book's flags.
enum { MERGE_UNION = 4, MERGE_LAST = 5 };

struct {
    const SxlQueryViewOps *viewOps;
    SxlQueryPumpHook pumpHook;
    intptr_t pumpData;
} _sxlQuery;

// Looked up at each call, so a table set with _SXLsetQueryViewOps serves the next operation
// without further setup.
const SxlQueryViewOps *_SXLops() { return _sxlQuery.viewOps ? _sxlQuery.viewOps : _SXLviewModuleQueryOps(); }

bool _SXLbookAlive(const _SXLBOOK *b) { return b && b->tag[0] == SXL_TAG_ALIVE && b->tag[1] == SXL_TAG_ALIVE; }

} // namespace

int _SXLqueryStatus(const HitList *hits, int32_t flags)
{
    // With no hits and both the missing and empty flags, the status goes 14, then 11, then 13.
    // With hits and the missing flag it is 11, so a nonzero status does not mean that there is no
    // result.
    int status = 0;
    if (!hits && (flags & QRY_F_SYNTAX)) status = SXL_STATUS_QUERY_FAILED;
    if (!hits && (flags & QRY_F_NOMEM)) status = SXL_STATUS_QUERY_MEMORY;
    if (!hits && (flags & QRY_F_EMPTY)) status = SXL_STATUS_QUERY_NO_HITS;
    if (flags & QRY_F_MISSING) status = SXL_STATUS_QUERY_MISSING;
    if (!hits && (flags & QRY_F_MISSING) && (flags & QRY_F_EMPTY)) status = SXL_STATUS_QUERY_NO_WORDS;
    return status;
}

namespace {

// The progress callback of a running query: the user goes on working, and
// may cancel, while the evaluator reads postings.
void _SXLqueryPump(Index *, void *data)
{
    _SXLBOOK *b = (_SXLBOOK *)data;
    // Handling messages here can re-enter this interface on the same book, which is why
    // SXLNEWQUERY sets the running flag before the evaluator starts.
    if (b->context && b->context->gui) SXLGUIprocessPending(b->context->gui);
    if (_sxlQuery.pumpHook) _sxlQuery.pumpHook(b, _sxlQuery.pumpData);
}

// A query record on the book for the hits, linked into the book's list;
// NULL (hits freed, status 4) without memory.
_SXLQUERY *_SXLnewRecord(_SXLBOOK *b, HitList *hits)
{
    _SXLQUERY *q = (_SXLQUERY *)OScalloc(sizeof(_SXLQUERY));
    if (!q) {
        OSfree(q);
        QRYfreeResult(hits);
        _SXLsetStatus(SXL_STATUS_QUERY_MEMORY);
        return nullptr;
    }
    // The record owns the hits from here on. It becomes the head of the list, and its prev stays
    // null from the zeroed allocation, which SXLDESTROYQUERY takes as the sign of the head.
    q->book = b;
    q->hits = hits;
    q->next = b->queries;
    if (b->queries) b->queries->prev = q;
    b->queries = q;
    return q;
}

// The text pane of the view takes the query's hits; its TOC the counts.
void _SXLgiveHits(_SXLQUERY *q, _SXLVIEW *view)
{
    const SxlQueryViewOps *ops = _SXLops();
    // A null query is valid and clears both the pane's hits and the TOC counts.
    HitList *hits = q ? q->hits : nullptr;
    ops->setHitList(view, hits);
    _SXLCONTEXT *c = view->book ? view->book->context : nullptr;
    ops->showTocHits(view, hits, _SXLtocHitMode(c, -1));
}

int _SXLstep(_SXLQUERY *q, _SXLVIEW *view, int (*step)(_SXLVIEW *))
{
    if (!q || !_SXLusable(view)) return _SXLfail(SXL_STATUS_BAD_HANDLE);
    return step(view) == 0 ? 0 : _SXLfail(SXL_STATUS_NOT_FOUND); // no such hit
}

} // namespace

void _SXLsetQueryViewOps(const SxlQueryViewOps *ops) { _sxlQuery.viewOps = ops; }

void _SXLsetQueryPumpHook(SxlQueryPumpHook hook, intptr_t data)
{
    _sxlQuery.pumpHook = hook;
    _sxlQuery.pumpData = data;
}

uint32_t _SXLtocHitMode(_SXLCONTEXT *c, int32_t mode)
{
    // The requested mode and the context's option are numbered differently: mode 1 gives display
    // 2, while option 1 gives display 4. A request outside 0 to 2, such as the -1 used by the view
    // code, falls through to the option.
    switch (mode) {
    case 0: return 1;
    case 1: return 2;
    case 2: return 4;
    default: break;
    }
    switch (c ? c->options[1] : 0) {
    case 1: return 4;
    case 2: return 2;
    default: return 1;
    }
}

bool _SXLqueryDefersDestroy(_SXLBOOK *b)
{
    // False means that nothing is running and the caller may destroy the book at once. After true
    // it must leave the book alone, because SXLNEWQUERY still uses it and finishes the
    // destruction.
    if (!_SXLbookAlive(b) || !(b->flags & SXL_BOOK_QUERY_RUNNING)) return false;
    if (b->index) IDXcancel(b->index);
    b->flags |= SXL_BOOK_QUERY_STOP | SXL_BOOK_DESTROY_PENDING;
    return true;
}

void _SXLqueriesBookGone(_SXLBOOK *b)
{
    _SXLQUERY *q = b->queries;
    while (q) {
        _SXLQUERY *next = q->next;
        // The records are detached, not freed: their holders still have to call SXLDESTROYQUERY,
        // which skips the unlinking when the book is null. The next pointer is saved first because
        // the loop clears it.
        q->book = nullptr;
        q->next = q->prev = nullptr;
        q = next;
    }
    b->queries = nullptr;
}

_SXLQUERY *SXLNEWQUERY(_SXLBOOK *book, const char *text, int16_t)
{
    _SXLsetStatus(0);
    if (!_SXLbookAlive(book)) return _SXLfailNull<_SXLQUERY>(SXL_STATUS_BAD_HANDLE);
    if (!text) return _SXLfailNull<_SXLQUERY>(SXL_STATUS_BAD_ARGUMENT);
    // A message handled by the pump may ask for another query on this book; it is refused with
    // status 12 while the first one runs.
    if (book->flags & SXL_BOOK_QUERY_RUNNING) return _SXLfailNull<_SXLQUERY>(SXL_STATUS_QUERY_FAILED);
    book->flags &= ~SXL_BOOK_QUERY_STOP;
    if (!book->index) {
        ERRreport(book->context ? book->context->err : nullptr, SXL_ERR_QUERY_NO_INDEX, "query");
        _SXLsetStatus(SXL_STATUS_QUERY_FAILED);
        return nullptr;
    }
    if (book->context) _SXLrefreshAccents(book->context, book);
    book->flags |= SXL_BOOK_QUERY_RUNNING;
    IDXsetProgressCallback(book->index, _SXLqueryPump, book);
    int32_t flags = 0;
    HitList *hits = QRYrun(book->index, text, &flags);
    // The callback and the running flag are both removed before the pending destruction is looked
    // at. With the flag still set, SXLDESTROYBOOK would find a running query and put the
    // destruction off again.
    IDXsetProgressCallback(book->index, nullptr, nullptr);
    book->flags &= ~SXL_BOOK_QUERY_RUNNING;
    int status = _SXLqueryStatus(hits, flags);
    if (book->flags & SXL_BOOK_DESTROY_PENDING) {
        // The book (or its window) was closed while the query ran: its
        // destruction waited for the query, which is not wanted any more.
        QRYfreeResult(hits);
        // Cleared first so that the destruction is not seen as pending again. The book must not be
        // used after the next call, and the query's status is set last so that it is the one the
        // caller reads.
        book->flags &= ~SXL_BOOK_DESTROY_PENDING;
        SXLDESTROYBOOK(book);
        _SXLsetStatus(status);
        return nullptr;
    }
    _SXLsetStatus(status);
    if (!hits) return nullptr;
    return _SXLnewRecord(book, hits);
}

_SXLQUERY *SXLMERGEQUERIES(_SXLQUERY *first, _SXLQUERY *second, int32_t op)
{
    _SXLsetStatus(0);
    // A query whose book was closed keeps its hits but has no index to merge on.
    if (!first || !second || !_SXLbookAlive(first->book)) return _SXLfailNull<_SXLQUERY>(SXL_STATUS_BAD_HANDLE);
    if (!first->book->index) return _SXLfailNull<_SXLQUERY>(SXL_STATUS_QUERY_FAILED);
    // An operator outside 0 to 5 is taken as a union: both -1 and 7 become 4.
    if (op < 0 || op > MERGE_LAST) op = MERGE_UNION;
    int32_t flags = 0;
    HitList *hits = QRYmerge(first->book->index, first->hits, second->hits, op, &flags, false);
    _SXLsetStatus(_SXLqueryStatus(hits, flags));
    if (!hits) return nullptr;
    // The merged record joins the list of the first query's book, so that book's closing detaches
    // it.
    return _SXLnewRecord(first->book, hits);
}

_SXLQUERY *SXLNEWFAKEQUERY(_SXLBOOK *book, int32_t count, const int32_t *ids)
{
    if (!_SXLbookAlive(book)) return _SXLfailNull<_SXLQUERY>(SXL_STATUS_BAD_HANDLE);
    if (count <= 0 || !ids) return _SXLfailNull<_SXLQUERY>(SXL_STATUS_BAD_ARGUMENT);
    if (!book->index) return _SXLfailNull<_SXLQUERY>(SXL_STATUS_QUERY_FAILED);
    uint32_t *elements = (uint32_t *)OSmalloc((size_t)count * sizeof(uint32_t));
    if (!elements) {
        OSfree(elements);
        _SXLsetStatus(SXL_STATUS_QUERY_MEMORY);
        return nullptr;
    }
    for (int32_t i = 0; i < count; i++) elements[i] = (uint32_t)ids[i];
    HitList *hits = QRYnewFromElements(book->index, count, elements, nullptr, nullptr);
    // The array only carries the ids into the call and is freed whether or not a result came back.
    OSfree(elements);
    if (!hits) return _SXLfailNull<_SXLQUERY>(SXL_STATUS_QUERY_MEMORY);
    return _SXLnewRecord(book, hits);
}

int SXLCANCELQUERY(_SXLBOOK *book)
{
    if (!_SXLusable(book)) return -1;
    // This only asks the evaluator to stop; the running SXLNEWQUERY call returns later and does
    // its own cleanup. With no query running the result is still 0.
    if (_SXLbookAlive(book) && (book->flags & SXL_BOOK_QUERY_RUNNING)) {
        if (book->index) IDXcancel(book->index);
        book->flags |= SXL_BOOK_QUERY_STOP;
    }
    return 0;
}

int SXLQUERYCANCEL(_SXLBOOK *book) { return SXLCANCELQUERY(book); }

void SXLDESTROYQUERY(_SXLQUERY *query)
{
    if (!query) return;
    _SXLBOOK *b = query->book;
    if (b) {
        // A record without a predecessor is the head, so the book's list pointer moves on instead.
        // Null queries and those whose book is gone are accepted.
        if (query->prev) query->prev->next = query->next;
        else b->queries = query->next;
        if (query->next) query->next->prev = query->prev;
    }
    QRYfreeResult(query->hits);
    OSfree(query);
}

int SXLQUERYUPDATEFULLTEXT(_SXLQUERY *query, _SXLVIEW *view, int16_t redraw)
{
    // A null query passes and clears the pane, but a query that has lost its book is refused
    // although it still holds hits.
    if (!_SXLusable(view) || (query && !query->book)) return _SXLfail(SXL_STATUS_BAD_HANDLE);
    _SXLgiveHits(query, view);
    if (redraw) _SXLops()->repaint(view);
    return 0;
}

int SXLQUERYUPDATEFULLTEXTNEXT(_SXLQUERY *query, _SXLVIEW *view, int16_t redraw)
{
    if (!_SXLusable(view) || (query && !query->book)) return _SXLfail(SXL_STATUS_BAD_HANDLE);
    _SXLgiveHits(query, view);
    if (!redraw) return 0;
    // The repaint is needed only when no step to a hit was made, either because the search was
    // cleared or because no hit lies at or after the top.
    if (!query || _SXLops()->firstHit(view) != 0) _SXLops()->repaint(view);
    return 0;
}

int SXLQUERYFIRSTFULLTEXT(_SXLQUERY *query, _SXLVIEW *view) { return _SXLstep(query, view, _SXLops()->firstHit); }
int SXLQUERYNEXTFULLTEXT(_SXLQUERY *query, _SXLVIEW *view) { return _SXLstep(query, view, _SXLops()->nextHit); }
int SXLQUERYPREVIOUSFULLTEXT(_SXLQUERY *query, _SXLVIEW *view)
{
    return _SXLstep(query, view, _SXLops()->previousHit);
}

int SXLQUERYUPDATETOC(int32_t, int32_t, int32_t, int32_t) { return _SXLfail(SXL_STATUS_GUI); } // no such TOC

int SXLQUERYUPDATETOCVIEW(_SXLQUERY *query, _SXLTOCVIEW *tocView, int32_t mode)
{
    if (!_SXLusable(tocView) || (query && !query->book)) return _SXLfail(SXL_STATUS_BAD_HANDLE);
    if (!tocView->book) return _SXLfail(SXL_STATUS_BAD_HANDLE);
    uint32_t display = _SXLtocHitMode(tocView->book->context, mode);
    if (!_SXLops()->showTocViewHits(tocView, query ? query->hits : nullptr, display))
        return _SXLfail(SXL_STATUS_GUI); // no TOC window
    return 0;
}

// ---- The view's search ----------------------------------------------------------------

void _SXLclearSearch(_SXLVIEW *view, _SXLQUERY **query, uint8_t repaint)
{
    if (!view) return;
    if (view->book) SXLCANCELQUERY(view->book);
    const SxlQueryViewOps *ops = _SXLops();
    _SXLCONTEXT *c = view->book ? view->book->context : nullptr;
    ops->showTocHits(view, nullptr, _SXLtocHitMode(c, -1));
    // The view lets go of the hit list before the query that owns it is destroyed below.
    ops->setHitList(view, nullptr);
    if (repaint) ops->repaint(view);
    // The caller's slot is emptied along with the query, so clearing a second time destroys
    // nothing.
    if (query) {
        SXLDESTROYQUERY(*query);
        *query = nullptr;
    }
    ops->setHasHits(view, 0);
}

void _SXLreshowTocHits(_SXLVIEW *view)
{
    if (!view || !view->query || !view->tocView) return;
    _SXLCONTEXT *c = view->book ? view->book->context : nullptr;
    _SXLops()->showTocHits(view, view->query->hits, _SXLtocHitMode(c, -1));
}

int _SXLqueryStatusMessage(int status)
{
    static const struct {
        int status, box;
    } boxes[] = {{SXL_STATUS_QUERY_MEMORY, SXL_BOX_QUERY_MEMORY},   {SXL_STATUS_QUERY_MISSING, SXL_BOX_QUERY_MISSING},
                 {SXL_STATUS_QUERY_FAILED, SXL_BOX_QUERY_SYNTAX},   {SXL_STATUS_QUERY_NO_WORDS, SXL_BOX_QUERY_NO_WORDS},
                 {SXL_STATUS_QUERY_NO_HITS, SXL_BOX_QUERY_NO_HITS}};
    for (auto &e : boxes)
        if (e.status == status) return e.box;
    return 0;
}

int _SXLviewQuery(_SXLVIEW *view, _SXLQUERY **query, const char *text)
{
    if (!view || !query) return 0;
    const SxlQueryViewOps *ops = _SXLops();
    if (!text || !text[0]) {
        ops->beep(view, 2);
        _SXLclearSearch(view, query, 1);
        return 0;
    }
    _SXLBOOK *b = view->book;
    _SXLCONTEXT *c = b ? b->context : nullptr;
    // Longer texts are refused whole: a cut query would be another query.
    if (strlen(text) > SXL_QUERY_TEXT_MAX) {
        ops->showError(view, SXL_BOX_QUERY_TOO_LONG);
        return 0;
    }
    const char *run = text;
    // The callback works on a copy in the context's scratch buffer, so the caller's text stays
    // unchanged. Without a callback or a buffer the text runs as typed.
    if (c && c->callbacks[SXL_SLOT_QUERY_TYPED].fn && c->scratchLarge) {
        snprintf(c->scratchLarge, SXL_SCRATCH_LARGE_SIZE, "%s", text);
        _SXLcall(c, SXL_SLOT_QUERY_TYPED, (intptr_t)b, (intptr_t)c->scratchLarge, 0, 0);
        c->scratchLarge[SXL_SCRATCH_LARGE_SIZE - 1] = 0; // whatever the callback wrote
        run = c->scratchLarge;
    }
    _SXLQUERY *q = SXLNEWQUERY(b, run, 0);
    // Read straight after the query, before other calls can set a new status.
    int status = SXLGETERROR(c);
    int box = _SXLqueryStatusMessage(status);
    // Status 11 shows its box even when there are hits: the user learns that some words do not
    // occur, and the hits found are still displayed.
    if (box && (!q || status == SXL_STATUS_QUERY_MISSING)) ops->showError(view, box);
    if (!q) {
        if (*query) _SXLclearSearch(view, query, 1);
        return 0;
    }
    SXLDESTROYQUERY(*query);
    *query = q;
    SXLQUERYUPDATEFULLTEXTNEXT(q, view, 1);
    ops->setHasHits(view, 1);
    return 0;
}

int _SXLviewStepHit(_SXLVIEW *view, _SXLQUERY *query, bool next)
{
    if (!view) return 0;
    if (!query) {
        _SXLops()->showError(view, SXL_BOX_NO_SEARCH);
        return 0;
    }
    // The result of the step reaches the user only as beeps; the function returns 0 in every case.
    int r = next ? SXLQUERYNEXTFULLTEXT(query, view) : SXLQUERYPREVIOUSFULLTEXT(query, view);
    if (r != 0) _SXLops()->beep(view, 2);
    return 0;
}
