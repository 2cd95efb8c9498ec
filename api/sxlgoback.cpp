// Go Back: the back list holds the places a view was moved to by jumps and
// page steps; going back walks it from the newest event, and a new position
// after a go-back first appends the place gone back to, so the next go-back
// returns there.
#include "api/sxlgoback.h"

#include <vector>

#include "api/sxlannot.h"
#include "api/sxlctx.h"
#include "api/sxlhist.h"
#include "api/sxlscript.h"
#include "api/sxlview.h"
#include "bookstore/hist.h"
#include "core/hash.h"
#include "core/ilist.h"
#include "core/os.h"

namespace {

enum { SXL_REASON_LINE = 2 };


} // namespace

int32_t _SXLbackTarget(HistList *list, int16_t backState)
{
    if (!list) return 0;
    int32_t count = HISTcount(list);
    int32_t n = backState < 0 ? -backState : count;
    int32_t target = n - 1;
    return target < 1 || target > count ? 0 : target;
}

int _SXLgoBack(_SXLVIEW *v)
{
    if (!v || !v->backList) return -1;
    int32_t target = _SXLbackTarget(v->backList, v->backState);
    if (!target) {
        SXLBEEP(v->book ? v->book->context : nullptr, 1);
        return -1;
    }
    int32_t root = 0;
    HISTgetView(v->backList, target, &root);
    int32_t element = HISTgetElement(v->backList, target);
    int16_t genre = HISTgetGenre(v->backList, target);
    // A place of a virtual document is kept in its sub-document's numbering.
    const char *vbook = HISTgetVbook(v->backList, target);
    int16_t revision = 0;
    const char *bookName = HISTgetBook(v->backList, target, &revision);
    if (vbook && *vbook && v->book) _SXLtoVirtual(v->book->book, bookName, &element, &root);
    v->backState = 0;
    if (genre == SXL_GENRE_POSITION) {
        if (root && (Eid)root != v->root) SXLRESETVIEW(v, (Eid)root, nullptr);
        SXLSCROLLVIEW(v, (Eid)element, 1);
    }
    v->backState = (int16_t)-target;
    if (v->bookWindow && !_SXLbackTarget(v->backList, v->backState)) v->bookWindow->enableGoBack(false);
    return 0;
}

void _SXLpositionRecorded(_SXLVIEW *v, Eid element, int reason)
{
    if (!v || reason == SXL_REASON_LINE) return;
    // The back list, then every recording journal window and history.
    _SXLrecordPosition(v, (int32_t)element);
    if (v->bookWindow && v->backList && v->backState && HISTcount(v->backList) > 1) v->bookWindow->enableGoBack(true);
}

int _SXLkindItemState(int kind, int part, bool text, bool icon, bool any, bool saved)
{
    bool selected = text || icon || any;
    if (kind <= 0) return selected;
    if (kind == 1) return saved;
    if (kind == 2) return part == 0 ? selected : saved && selected;
    return -1;
}

void _SXLselectionChanged(_SXLVIEW *v, bool text, bool icon, bool mark, bool any, bool saved)
{
    if (!v || !v->bookWindow) return;
    _SXLkindItems(v, text, icon, any, saved);
    _SXLannotObjectCommands(v, mark);
    _SXLscriptObjectCommands(v, icon);
    v->bookWindow->enableCopy(text);
}

void _SXLkindItems(_SXLVIEW *v, bool text, bool icon, bool any, bool saved)
{
    _SXLCONTEXT *c = v->book ? v->book->context : nullptr;
    if (c && c->annotTypes) {
        std::vector<_SXLANNOTSCRIPT *> types;
        void *data;
        ILISTcursorSet(c->annotTypes, 1);
        while (ILISTcursorNext(c->annotTypes, nullptr, &data))
            if (data) types.push_back((_SXLANNOTSCRIPT *)data);
        int index = 0;
        for (_SXLANNOTSCRIPT *t : types) {
            int parts = t->kind == 2 ? 2 : 1;
            for (int part = 0; part < parts; part++, index++) {
                int state = _SXLkindItemState(t->kind, part, text, icon, any, saved);
                if (state >= 0) v->bookWindow->enableAnnotationKind(index, state != 0);
            }
        }
    }
}

void _SXLgoBackCommand(_SXLVIEW *v, intptr_t, intptr_t, intptr_t) { _SXLgoBack(v); }

int16_t SXLVIEWGOBACK(_SXLVIEW *view)
{
    if (!_SXLusable(view)) return -1;
    // Nowhere to go back to: no back list, or at its start.
    if (_SXLgoBack(view) != 0) return (int16_t)_SXLfail(SXL_STATUS_NOT_FOUND);
    return 0;
}
