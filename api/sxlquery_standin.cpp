// Stand-in of the views module's side of the queries, until the views API
// gives the text pane and TOC window of a view: every view answers as one
// without panes.
#include "api/sxlquery.h"

namespace {

void _SXLnoHits(_SXLVIEW *, HitList *) {}
void _SXLnoRepaint(_SXLVIEW *) {}
int _SXLnoStep(_SXLVIEW *) { return -1; }
bool _SXLnoToc(_SXLVIEW *, HitList *, uint32_t) { return false; }
bool _SXLnoTocView(_SXLTOCVIEW *, HitList *, uint32_t) { return false; }

const SxlQueryViewOps _sxlStandinViewOps = {_SXLnoHits,  _SXLnoRepaint, _SXLnoStep,   _SXLnoStep,
                                            _SXLnoStep,  _SXLnoToc,     _SXLnoTocView};

} // namespace

const SxlQueryViewOps *_SXLviewModuleQueryOps(void) { return &_sxlStandinViewOps; }
