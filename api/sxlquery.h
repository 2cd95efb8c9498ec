// The internals of the queries: the query record, the book's query state and
// what the queries need of a view's text pane and TOC window. Not part of
// the exported interface (api/sxl.h).
#pragma once

#include <cstdint>

#include "api/sxl.h"

struct HitList;

// Book flags of the queries (in _SXLBOOK::flags, above the opening flags).
enum {
    SXL_BOOK_QUERY_STOP = 0x100,      // the running query was asked to stop
    SXL_BOOK_QUERY_RUNNING = 0x200,   // a query is running on the book
    SXL_BOOK_DESTROY_PENDING = 0x400  // destroyed while a query ran: done when it returns
};

// Statuses of the queries for SXLGETERROR.
enum {
    SXL_STATUS_QUERY_MEMORY = 4,
    SXL_STATUS_QUERY_MISSING = 11, // some words do not occur
    SXL_STATUS_QUERY_FAILED = 12,  // syntax error, busy book or no index
    SXL_STATUS_QUERY_NO_WORDS = 13,
    SXL_STATUS_QUERY_NO_HITS = 14
};
enum { SXL_ERR_QUERY_NO_INDEX = 4255 }; // a book without a full-text index (what was asked)

// A query: its hits on its book. Invariants: while `book` is set the query
// is in the book's list `book->queries` (chained through next and prev);
// the book's destruction clears `book` and takes it out of the list.
struct _SXLQUERY {
    _SXLBOOK *book;
    HitList *hits;
    int32_t cursor;
    _SXLQUERY *next, *prev;
};

// What the queries need of a view: its text pane (the hit list set without
// repainting, the repaint, the steps to the first hit at or after the top
// and to the next and previous hit, 0 or -1) and its TOC window (hit counts
// in a display mode 1, 2 or 4; false without a TOC window).
struct SxlQueryViewOps {
    void (*setHitList)(_SXLVIEW *view, HitList *hits);
    void (*repaint)(_SXLVIEW *view);
    int (*firstHit)(_SXLVIEW *view);
    int (*nextHit)(_SXLVIEW *view);
    int (*previousHit)(_SXLVIEW *view);
    bool (*showTocHits)(_SXLVIEW *view, HitList *hits, uint32_t mode);
    bool (*showTocViewHits)(_SXLTOCVIEW *tocView, HitList *hits, uint32_t mode);
};
// The operations of the views module (the stand-in answers without panes).
const SxlQueryViewOps *_SXLqueryViewOps(void);
// Replaces them (tests; NULL restores the views module's).
void _SXLsetQueryViewOps(const SxlQueryViewOps *ops);

// Called from the message pump of a running query after the pending
// messages (tests; NULL: none).
typedef void (*SxlQueryPumpHook)(_SXLBOOK *book, intptr_t data);
void _SXLsetQueryPumpHook(SxlQueryPumpHook hook, intptr_t data);

// The status the evaluator's flags leave with its result (the later checks
// overwrite the earlier): 12 syntax, 4 memory, 14 empty, 11 missing words
// (also with hits), 13 missing and empty.
int _SXLqueryStatus(const HitList *hits, int32_t flags);
// The display mode of a requested TOC hit-count mode (-1 and others: the
// context's option 1).
uint32_t _SXLtocHitMode(_SXLCONTEXT *context, int32_t mode);
// True when a query runs on the book; its destruction (or a view's) must
// then wait: the query is asked to stop and the destruction is marked to be
// done when the query has returned (SXLDESTROYBOOK does so itself).
bool _SXLqueryDefersDestroy(_SXLBOOK *book);
// The book's destruction: every live query of the book loses its book.
void _SXLqueriesBookGone(_SXLBOOK *book);
