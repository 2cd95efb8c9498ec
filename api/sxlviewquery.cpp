// The views' side of the queries: a view's hits go to its text pane (shown,
// stepped through) and its TOC pane (counts beside the entries), its book
// window's Next and Previous follow whether there are hits; beeps and error
// boxes go to the context's GUI object.
#include "api/sxlquery.h"

#include "api/sxlctx.h"
#include "api/sxlview.h"
#include "api/sxltocview.h"

namespace {

void _SXLviewHits(_SXLVIEW *v, HitList *hits)
{
    if (v && v->textView) v->textView->setHitList(hits);
}
void _SXLviewRepaint(_SXLVIEW *v)
{
    if (v && v->textView) v->textView->redraw();
}
int _SXLviewFirstHit(_SXLVIEW *v) { return v && v->textView ? v->textView->firstHit() : -1; }
int _SXLviewNextHit(_SXLVIEW *v) { return v && v->textView ? v->textView->nextHit() : -1; }
int _SXLviewPreviousHit(_SXLVIEW *v) { return v && v->textView ? v->textView->previousHit() : -1; }
bool _SXLviewTocHits(_SXLVIEW *v, HitList *hits, uint32_t mode)
{
    return v && v->tocView && v->tocView->showHitCounts(hits, mode);
}
bool _SXLtocViewHits(_SXLTOCVIEW *t, HitList *hits, uint32_t mode)
{
    return t && t->tocView && t->tocView->showHitCounts(hits, mode);
}
void _SXLviewHasHits(_SXLVIEW *v, int flag)
{
    if (v && v->bookWindow) v->bookWindow->setHasHits(flag != 0);
}
void _SXLbeep(_SXLVIEW *view, int count)
{
    _SXLCONTEXT *c = view && view->book ? view->book->context : nullptr;
    if (c && c->gui) SXLGUIbeep(c->gui, count);
}
// A refused query's message goes to a box of the view's book window (the
// context's error box without one); the other boxes are the context's.
void _SXLviewErrorBox(_SXLVIEW *view, int number)
{
    _SXLCONTEXT *c = view && view->book ? view->book->context : nullptr;
    bool status = number == SXL_BOX_QUERY_MEMORY || number == SXL_BOX_QUERY_MISSING || number == SXL_BOX_QUERY_SYNTAX ||
                  number == SXL_BOX_QUERY_NO_WORDS || number == SXL_BOX_QUERY_NO_HITS;
    if (status && view && view->bookWindow) _SXLviewError(view, number);
    else if (number == SXL_BOX_QUERY_TOO_LONG) _SXLerrorBox(c, number, (int)SXL_QUERY_TEXT_MAX);
    else _SXLerrorBox(c, number);
}

const SxlQueryViewOps _sxlViewOps = {_SXLviewHits,    _SXLviewRepaint,  _SXLviewFirstHit, _SXLviewNextHit,
                                     _SXLviewPreviousHit, _SXLviewTocHits, _SXLtocViewHits,  _SXLviewHasHits,
                                     _SXLbeep,        _SXLviewErrorBox};

} // namespace

const SxlQueryViewOps *_SXLviewModuleQueryOps(void) { return &_sxlViewOps; }

int16_t SXLPERFORMVIEWQUERY(_SXLVIEW *view, const char *text)
{
    if (!_SXLusable(view)) return -1;
    if (!view->bookWindow) return (int16_t)_SXLfail(SXL_STATUS_GUI, SXL_STATUS_GUI);
    _SXLviewEvent(view->bookWindow, VIEW_EV_QUERY, (intptr_t)text, 0, 0);
    return 0;
}
