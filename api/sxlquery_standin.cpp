// Stand-in of the views module's side of the queries, until the views API
// gives the text pane and TOC window of a view: every view answers as one
// without panes; beeps and error boxes go to the context's GUI object.
#include "api/sxlquery.h"

#include "api/sxlctx.h"

namespace {

void _SXLnoHits(_SXLVIEW *, HitList *) {}
void _SXLnoRepaint(_SXLVIEW *) {}
int _SXLnoStep(_SXLVIEW *) { return -1; }
bool _SXLnoToc(_SXLVIEW *, HitList *, uint32_t) { return false; }
bool _SXLnoTocView(_SXLTOCVIEW *, HitList *, uint32_t) { return false; }
void _SXLnoHasHits(_SXLVIEW *, int) {}
void _SXLbeep(_SXLVIEW *view, int count)
{
    _SXLCONTEXT *c = view && view->book ? view->book->context : nullptr;
    if (c && c->gui) SXLGUIbeep(c->gui, count);
}
void _SXLviewErrorBox(_SXLVIEW *view, int number)
{
    _SXLCONTEXT *c = view && view->book ? view->book->context : nullptr;
    if (number == SXL_BOX_QUERY_TOO_LONG) _SXLerrorBox(c, number, (int)SXL_QUERY_TEXT_MAX);
    else _SXLerrorBox(c, number);
}

const SxlQueryViewOps _sxlStandinViewOps = {_SXLnoHits, _SXLnoRepaint, _SXLnoStep,    _SXLnoStep,
                                            _SXLnoStep, _SXLnoToc,     _SXLnoTocView, _SXLnoHasHits,
                                            _SXLbeep,   _SXLviewErrorBox};

} // namespace

const SxlQueryViewOps *_SXLviewModuleQueryOps(void) { return &_sxlStandinViewOps; }
