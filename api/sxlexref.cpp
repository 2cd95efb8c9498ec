// External references of the views: one per opened object, in the view's
// table under the element, or in the book's table under an annotation key.
#include "api/sxlexref.h"

#include <vector>

#include "api/sxlctx.h"
#include "api/sxlannot.h"
#include "api/sxlscript.h"
#include "core/hash.h"
#include "core/os.h"

namespace {

void _SXLcallClose(_SXLEXREF *x)
{
    if (x->handler && x->handler->close)
        _SXLhandler<SxlExrefActFn>(x->handler->close)(x->view, x->instance, x, x->element);
}

// The book's annotation objects opened from the view (all of them with NULL).
std::vector<_SXLEXREF *> _SXLbookExrefs(_SXLBOOK *b, _SXLVIEW *view)
{
    std::vector<_SXLEXREF *> out;
    if (!b || !b->externalRefs || !HASHfirst(b->externalRefs)) return out;
    intptr_t value;
    while (HASHnext(b->externalRefs, nullptr, &value))
        if (value && (!view || ((_SXLEXREF *)value)->view == view)) out.push_back((_SXLEXREF *)value);
    return out;
}

std::vector<_SXLEXREF *> _SXLviewExrefs(_SXLVIEW *v)
{
    std::vector<_SXLEXREF *> out;
    if (!v->exrefs || !HASHfirstLong(v->exrefs)) return out;
    intptr_t value;
    while (HASHnextLong(v->exrefs, nullptr, &value))
        if (value) out.push_back((_SXLEXREF *)value);
    return out;
}

} // namespace

_SXLEXREF *_SXLfindExref(_SXLVIEW *v, Eid element)
{
    return v && v->exrefs ? (_SXLEXREF *)HASHgetLong(v->exrefs, (intptr_t)element) : nullptr;
}

int _SXLlaunchElementScript(_SXLVIEW *v, Eid element, const char *typeName, const char *argument)
{
    if (!v || !v->book || !v->book->context || !typeName) return -1;
    _SXLBOOK *b = v->book;
    _SXLCONTEXT *c = b->context;
    _SXLSCRIPT *type = (_SXLSCRIPT *)HASHget(c->scripts, typeName);
    if (!type) return -1;
    if (_SXLEXREF *x = _SXLfindExref(v, element)) {
        if (x->handler && x->handler->activate)
            _SXLhandler<SxlExrefActFn>(x->handler->activate)(v, x->instance, x, element);
        return 0;
    }
    if (!type->create) return 0;
    SXLSTARTVIEWWAIT(v);
    _SXLEXREF *x = (_SXLEXREF *)OScalloc(sizeof(_SXLEXREF));
    if (!x) {
        ERRreport(c->err, SXL_ERR_MEMORY, "exref");
    } else {
        x->handler = type; // the create function names its type in what it records
        intptr_t instance = _SXLhandler<SxlExrefCreateFn>(type->create)(v, type->data, x, element, argument);
        // The create function may have closed the view (a link that replaced it).
        bool live = _SXLisLive(c, b, v);
        if (instance && live && v->exrefs) {
            x->handler = type;
            x->view = v;
            x->inBook = 0;
            x->instance = instance;
            x->element = element;
            if (HASHputLong(v->exrefs, (intptr_t)element, (intptr_t)x) < 0) {
                _SXLcallClose(x);
                OSfree(x);
            }
            _SXLrefreshScriptCommands(v);
        } else {
            OSfree(x);
        }
        if (!live) return 0;
    }
    SXLENDVIEWWAIT(v);
    return 0;
}

void _SXLremoveExref(_SXLVIEW *v, _SXLEXREF *x)
{
    if (!x) return;
    if (x->inBook) {
        _SXLBOOK *b = x->view ? x->view->book : v ? v->book : nullptr;
        if (b && b->externalRefs) HASHforgetValue(b->externalRefs, (intptr_t)x);
    } else {
        _SXLVIEW *owner = x->view ? x->view : v;
        if (owner && owner->exrefs) HASHremoveLong(owner->exrefs, (intptr_t)x->element, (intptr_t)x);
    }
    _SXLrefreshScriptCommands(x->view ? x->view : v);
    x->element = 0;
    OSfree(x);
}

void SXLREMOVEEXREF(_SXLVIEW *view, _SXLEXREF *exref) { _SXLremoveExref(view, exref); }

void SXLCLOSEALLEXREFS(_SXLVIEW *v)
{
    if (!v) return;
    if (v->book && v->book->externalRefs)
        for (_SXLEXREF *x : _SXLbookExrefs(v->book, v)) {
            _SXLcallClose(x);
            HASHforgetValue(v->book->externalRefs, (intptr_t)x);
            OSfree(x);
        }
    if (v->exrefs) {
        // The table is emptied first, so that nothing a close function does
        // reaches a reference being closed; each is closed once and freed.
        std::vector<_SXLEXREF *> all = _SXLviewExrefs(v);
        HASHclearLong(v->exrefs);
        for (_SXLEXREF *x : all) {
            _SXLcallClose(x);
            OSfree(x);
        }
    }
}

int _SXLshowExrefs(_SXLVIEW *v, uint8_t flag)
{
    if (!v || !v->exrefs) return -1;
    _SXLCONTEXT *c = v->book ? v->book->context : nullptr;
    std::vector<_SXLEXREF *> all = _SXLviewExrefs(v);
    for (_SXLEXREF *x : _SXLbookExrefs(v->book, nullptr)) all.push_back(x);
    for (_SXLEXREF *x : all)
        if (x->showHide) x->showHide(c, x->instance, flag);
    return 0;
}

void _SXLhideExrefsEvent(_SXLVIEW *v, intptr_t, intptr_t, intptr_t) { _SXLshowExrefs(v, 0); }
void _SXLshowExrefsEvent(_SXLVIEW *v, intptr_t, intptr_t, intptr_t) { _SXLshowExrefs(v, 1); }
