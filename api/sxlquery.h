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
    // The book window's hits flag (its Next and Previous commands).
    void (*setHasHits)(_SXLVIEW *view, int flag);
    // Beeps count times.
    void (*beep)(_SXLVIEW *view, int count);
    // An error box of the number, owned by the view's book window.
    void (*showError)(_SXLVIEW *view, int number);
};
// The operations of the views module.
const SxlQueryViewOps *_SXLqueryViewOps(void);
// Replaces them (tests; NULL restores the views module's).
void _SXLsetQueryViewOps(const SxlQueryViewOps *ops);

// Called from the message pump of a running query after the pending
// messages (tests; NULL: none).
typedef void (*SxlQueryPumpHook)(_SXLBOOK *book, intptr_t data);
void _SXLsetQueryPumpHook(SxlQueryPumpHook hook, intptr_t data);

// ---- The view's search (the query entries of the view command dispatcher) ----
// The view's query lives in the view record; these take its slot.

enum {
    SXL_QUERY_TEXT_MAX = 1023,      // characters of a query text from a view
    SXL_BOX_NO_SEARCH = 2270,       // next or previous hit without a query
    SXL_BOX_QUERY_MEMORY = 4257,    // status 4
    SXL_BOX_QUERY_MISSING = 252,    // status 11
    SXL_BOX_QUERY_SYNTAX = 4263,    // status 12
    SXL_BOX_QUERY_NO_WORDS = 255,   // status 13
    SXL_BOX_QUERY_NO_HITS = 254,    // status 14
    SXL_BOX_QUERY_TOO_LONG = 4271   // a query text over the limit (the limit)
};
// The view's query shows its hit counts in the TOC pane again (after the
// pane was reset, which drops them); nothing without a query or a pane.
void _SXLreshowTocHits(_SXLVIEW *view);
// The message box a refused query's status gives (0: none).
int _SXLqueryStatusMessage(int status);
// Event 1: runs the text as the view's query. An empty text beeps twice and
// clears the search; application slot 12 may rewrite a copy of the text
// first; a refused query shows its status's message and clears the old
// search; a new one replaces the old, its hits given to the view with the
// step to the first hit at or after the top. 0.
int _SXLviewQuery(_SXLVIEW *view, _SXLQUERY **query, const char *text);
// Commands 142 and 143: the next (previous) hit of the view's query; box
// 2270 without a query, two beeps when there is no such hit. 0.
int _SXLviewStepHit(_SXLVIEW *view, _SXLQUERY *query, bool next);
// Ends the view's search: a running query is cancelled, the TOC counts and
// the text pane's hits go (repainted with the flag), the query is destroyed.
void _SXLclearSearch(_SXLVIEW *view, _SXLQUERY **query, uint8_t repaint);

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
