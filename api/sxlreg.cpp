// Registries of a context: inline types, annotation types, the application
// callback slots, the script language's property-value functions, and where
// an evaluation in progress stands. Not the handlers the built-in types name.
#include <cstring>

#include "api/print/sxlprintint.h"
#include "api/sxlannot.h"
#include "api/sxlctx.h"
#include "api/sxlgraphicwin.h"
#include "api/sxllaunch.h"
#include "api/sxllinkh.h"
#include "api/sxlnoteh.h"
#include "api/sxlsubview.h"
#include "core/assert.h"
#include "core/falloc.h"
#include "core/hash.h"
#include "core/ilist.h"
#include "core/path.h"
#include "style/scr.h"

// ---- Built-in types ------------------------------------------------------------

namespace {

// A built-in inline type: every one has its three handlers.
struct SxlBuiltinScript {
    const char *name;
    SxlScriptFn print;  // the print function, or NULL for none
    // A function instead of a value, so PATHtemplate is called while a context registers its types
    // and not during static initialisation.
    intptr_t (*data)(); // registration data, or NULL for none
    SxlScriptFn create, activate, close;
};

// The table below holds one function type for all handlers, so the print functions, which have
// signatures of their own, are cast to it once here.
const SxlScriptFn _sxlPrintRaster = _SXLfnCast<SxlScriptFn>(_SXLprintRaster);
const SxlScriptFn _sxlPrintSubView = _SXLfnCast<SxlScriptFn>(_SXLprintSubView);
const SxlScriptFn _sxlPrintNote = _SXLfnCast<SxlScriptFn>(_SXLprintNote);

intptr_t _SXLnameRaster() { return (intptr_t) "qor-raster"; }
intptr_t _SXLnameVector() { return (intptr_t) "qor-vector"; }
intptr_t _SXLnameTable() { return (intptr_t)PATHtemplate(PATH_NAME_TABLE, nullptr); }
intptr_t _SXLnameFootnote() { return (intptr_t)PATHtemplate(PATH_NAME_FOOTNOTE, nullptr); }

// Types that share handlers are told apart by their data: raster and vector both use the graphic
// handlers, table, footnote and reveal the sub-view ones. Reveal has no data function and is
// registered with 0, which makes _SXLsubViewCreate fall back to the name of the element itself.
const SxlBuiltinScript _sxlBuiltinScripts[] = {
    {"qor-raster", _sxlPrintRaster, _SXLnameRaster, _SXLstored(_SXLgraphicCreate), _SXLstored(_SXLgraphicActivate),
     _SXLstored(_SXLgraphicClose)},
    {"qor-vector", nullptr, _SXLnameVector, _SXLstored(_SXLgraphicCreate), _SXLstored(_SXLgraphicActivate),
     _SXLstored(_SXLgraphicClose)},
    {"qor-launch", nullptr, nullptr, _SXLstored(_SXLlaunchCreate), _SXLstored(_SXLlaunchActivate),
     _SXLstored(_SXLlaunchClose)},
    {"qor-link", nullptr, nullptr, _SXLstored(_SXLlinkCreate), _SXLstored(_SXLlinkActivate),
     _SXLstored(_SXLlinkClose)},
    {"qor-note", nullptr, nullptr, _SXLstored(_SXLnoteCreate), _SXLstored(_SXLnoteActivate),
     _SXLstored(_SXLnoteClose)},
    {"qor-table", _sxlPrintSubView, _SXLnameTable, _SXLstored(_SXLsubViewCreate), _SXLstored(_SXLsubViewActivate),
     _SXLstored(_SXLsubViewClose)},
    {"qor-footnote", _sxlPrintSubView, _SXLnameFootnote, _SXLstored(_SXLsubViewCreate),
     _SXLstored(_SXLsubViewActivate), _SXLstored(_SXLsubViewClose)},
    {"qor-reveal", _sxlPrintSubView, nullptr, _SXLstored(_SXLsubViewCreate), _SXLstored(_SXLsubViewActivate),
     _SXLstored(_SXLsubViewClose)},
};

// A built-in annotation type. The display name is a message number here because its text is only
// looked up when a context registers the type.
struct SxlBuiltinAnnot {
    const char *name;
    int message; // display name
    SxlScriptFn print;
    int16_t kind;
    intptr_t data;
};

enum { SXL_MSG_NOTE = 323, SXL_MSG_BOOKMARK = 324, SXL_MSG_HYPERLINK = 325 };

const SxlBuiltinAnnot _sxlBuiltinAnnots[] = {
    {"bookmark", SXL_MSG_BOOKMARK, nullptr, -1, 1},
    {"hyperlink", SXL_MSG_HYPERLINK, nullptr, 2, 2},
    {"note", SXL_MSG_NOTE, _sxlPrintNote, 0, 0},
};

} // namespace

// Gets the message text and stores it in the context's string table, so the returned pointer
// belongs to the context and not to the message source. A number without text gives an empty
// string; NULL means the table could not take the string.
const char *_SXLmessage(_SXLCONTEXT *context, int number)
{
    const char *text = nullptr;
    ERRmessageText(nullptr, number, &text, nullptr);
    return HASHput(context->strings, text ? text : "", 1);
}

// Registers both tables in order and stops at the first failure with -1; the types added before it
// stay registered.
int _SXLregisterBuiltins(_SXLCONTEXT *context)
{
    for (const SxlBuiltinScript &b : _sxlBuiltinScripts) {
        // Checked here because _SXLaddScript itself accepts NULL handlers, which applications may
        // pass.
        OS_ASSERT(b.create && b.activate && b.close);
        if (_SXLaddScript(context, b.name, b.create, b.activate, b.close, b.print, b.data ? b.data() : 0) < 0)
            return -1;
    }
    for (const SxlBuiltinAnnot &b : _sxlBuiltinAnnots) {
        const char *display = _SXLmessage(context, b.message);
        // The display text is tested first, since _SXLaddAnnotScript would take a NULL one as a
        // request to show the plain name and hide the failure.
        if (!display || _SXLaddAnnotScript(context, b.name, display, _SXLstored(_SXLannotCreate), nullptr,
                                           _SXLstored(_SXLannotDelete), b.print, b.kind, b.data) < 0)
            return -1;
    }
    return 0;
}

// ---- Inline types ----------------------------------------------------------------

int _SXLaddScript(_SXLCONTEXT *context, const char *name, SxlScriptFn create, SxlScriptFn activate,
                  SxlScriptFn close, SxlScriptFn print, intptr_t data)
{
    // Adds an inline type or replaces the handlers of one with the same name. A known name keeps
    // its record, so pointers already held to that record stay valid and see the new handlers.
    if (!_SXLusable(context)) return -1;
    if (!name || !name[0]) return _SXLfail(SXL_STATUS_BAD_ARGUMENT);
    _SXLSCRIPT *s = (_SXLSCRIPT *)HASHget(context->scripts, name);
    bool fresh = !s;
    // Records come from the context's pool and are not freed one by one.
    if (fresh) s = (_SXLSCRIPT *)FALLOCalloc(context->pool, sizeof *s, 1);
    if (!s) return _SXLfail(SXL_STATUS_MEMORY);
    s->create = create;
    s->activate = activate;
    s->close = close;
    s->print = print;
    s->data = data;
    // The put is made for a known name too: it returns the table's own copy of the key, and the
    // record's name must point to that and not to the caller's string.
    const char *key = HASHput(context->scripts, name, (intptr_t)s);
    if (!key) return _SXLfail(SXL_STATUS_MEMORY); // only a new name needs memory; the record stays in the pool
    s->name = key;
    return 0;
}

// Registers without a print function. Giving the name of a built-in type such as qor-table
// therefore also clears the print function that type had.
int SXLADDSCRIPT(_SXLCONTEXT *context, const char *name, SxlScriptFn create, SxlScriptFn activate,
                 SxlScriptFn close, intptr_t data)
{
    return _SXLaddScript(context, name, create, activate, close, nullptr, data);
}

// Each output may be NULL. On failure none of them is written, so a caller must test the result
// before using them.
int SXLGETSCRIPTFUNCTIONS(_SXLCONTEXT *context, const char *name, SxlScriptFn *create, SxlScriptFn *activate,
                          SxlScriptFn *close, intptr_t *data)
{
    if (!_SXLusable(context)) return -1;
    if (!name) return _SXLfail(SXL_STATUS_BAD_ARGUMENT);
    _SXLSCRIPT *s = (_SXLSCRIPT *)HASHget(context->scripts, name);
    if (!s) return _SXLfail(SXL_STATUS_NOT_FOUND);
    if (create) *create = s->create;
    if (activate) *activate = s->activate;
    if (close) *close = s->close;
    if (data) *data = s->data;
    return 0;
}

// ---- Annotation types --------------------------------------------------------

_SXLANNOTSCRIPT *_SXLfindAnnotScript(_SXLCONTEXT *context, const char *name)
{
    // A NULL context or name counts as not found and sets no status; the callers report that
    // themselves.
    return context && name ? (_SXLANNOTSCRIPT *)ILISTget(context->annotTypes, name) : nullptr;
}

// Adds, updates or removes an annotation type, depending on create and on whether the name is
// known. Like inline types, a known type is changed in its existing record.
int _SXLaddAnnotScript(_SXLCONTEXT *context, const char *name, const char *displayName, SxlScriptFn create,
                       SxlScriptFn, SxlScriptFn deleteFn, SxlScriptFn print, int16_t kind, intptr_t data)
{
    if (!_SXLusable(context)) return -1;
    if (!name || !name[0]) return _SXLfail(SXL_STATUS_BAD_ARGUMENT);
    _SXLANNOTSCRIPT *a = _SXLfindAnnotScript(context, name);
    // Removing a name that was never registered also succeeds.
    if (!create) { // removes the type; its record stays in the pool
        if (a) ILISTdelete(context->annotTypes, name);
        return 0;
    }
    // Done before the record is touched, so running out of memory here leaves an existing type
    // exactly as it was. Without a display name the type name is shown.
    const char *display = HASHput(context->strings, displayName ? displayName : name, 1);
    if (!display) return _SXLfail(SXL_STATUS_MEMORY);
    bool fresh = !a;
    if (fresh) a = (_SXLANNOTSCRIPT *)FALLOCalloc(context->pool, sizeof *a, 1);
    if (!a) return _SXLfail(SXL_STATUS_MEMORY);
    if (fresh) {
        // Only a new type is appended; appending a known one would list it twice.
        if (!ILISTappend(context->annotTypes, name, a)) return _SXLfail(SXL_STATUS_MEMORY);
        // The new entry is the last one at this moment, so the tail name is the list's own copy of
        // the name. Nothing may be appended between these two lines.
        a->name = ILISTtailName(context->annotTypes);
    }
    a->create = create;
    a->deleteFn = deleteFn;
    a->print = print;
    a->kind = kind;
    a->data = data;
    a->displayName = display;
    return 0;
}

// The application's form: the type name doubles as display name, the kind is 0 and there is no
// print function.
int SXLADDANNOTSCRIPT(_SXLCONTEXT *context, const char *name, SxlScriptFn create, SxlScriptFn unused,
                      SxlScriptFn deleteFn, intptr_t data)
{
    return _SXLaddAnnotScript(context, name, name, create, unused, deleteFn, nullptr, 0, data);
}

// Works like SXLGETSCRIPTFUNCTIONS, with optional outputs that stay unwritten on failure.
int SXLGETANNOTSCRIPTFUNCTIONS(_SXLCONTEXT *context, const char *name, SxlScriptFn *create, SxlScriptFn *,
                               SxlScriptFn *deleteFn, intptr_t *data)
{
    if (!_SXLusable(context)) return -1;
    if (!name) return _SXLfail(SXL_STATUS_BAD_ARGUMENT);
    _SXLANNOTSCRIPT *a = _SXLfindAnnotScript(context, name);
    if (!a) return _SXLfail(SXL_STATUS_NOT_FOUND);
    if (create) *create = a->create;
    if (deleteFn) *deleteFn = a->deleteFn;
    if (data) *data = a->data;
    return 0;
}

// ---- Callback slots and the script language --------------------------------------

int SXLADDAPPLICATIONCALLBACK(_SXLCONTEXT *context, int slot, SxlCallback fn, intptr_t data)
{
    // A NULL context is decided before _SXLusable, which would refuse it.
    if (!context) {
        if (slot != SXL_SLOT_ERROR) return _SXLfail(SXL_STATUS_BAD_HANDLE); // only the error slot is global
        _SXLsetGlobalErrorCallback(fn, data);
        return 0;
    }
    if (!_SXLusable(context)) return -1;
    // The slot indexes the callbacks array directly, so the range must be checked before the
    // stores below.
    if (slot < 0 || slot >= SXL_SLOT_COUNT) return _SXLfail(SXL_STATUS_BAD_ARGUMENT);
    // A NULL function empties the slot; code that depends on a slot, such as
    // _SXLelementScriptHook, tests fn first.
    context->callbacks[slot].fn = fn;
    context->callbacks[slot].data = data;
    return 0;
}

// Goes through the error slot, so a NULL context sets the global error callback.
int SXLSETERRCALLBACK(_SXLCONTEXT *context, SxlCallback fn, intptr_t data)
{
    SXLADDAPPLICATIONCALLBACK(context, SXL_SLOT_ERROR, fn, data);
    return 0;
}

// The context is not looked at: the function goes to the script evaluator and is not tied to one
// context.
int SXLADDPROPERTYVALUEFUNCTION(_SXLCONTEXT *, const char *name, SxlPropertyFn fn)
{
    if (!name || !name[0] || !fn) return _SXLfail(SXL_STATUS_BAD_ARGUMENT);
    // Having no evaluator gives the same status as a refused name.
    ScriptEval *eval = SCRgetEvaluator();
    // Refused: a name too long, or one already there (both reported).
    return eval && SCRaddFunction(eval, name, fn) == 1 ? 0 : _SXLfail(SXL_STATUS_BAD_ARGUMENT);
}

// Tells where the script language's evaluation stands. The result is 0 in all cases, so callers
// must look at the outputs: no evaluation or no matching open book shows as NULL or 0 there.
int SXLGETCURRENTVALUES(_SXLCONTEXT *context, _SXLBOOK **book, const char **bookName, Eid *element)
{
    // Preset, so the outputs are defined even if the evaluator has nothing to report.
    EtBook *et = nullptr;
    Eid e = 0;
    SCRgetCurrentValues(&et, nullptr, &e, nullptr);
    if (element) *element = e;
    if (bookName) *bookName = et ? ETgetBookName(et, 0) : nullptr;
    if (!book) return 0;
    *book = nullptr;
    // HASHfirst both starts the walk and tells whether the table has entries, so it has to come
    // before the first HASHnext.
    if (!context || !et || !HASHfirst(context->openBooks)) return 0;
    intptr_t value;
    while (HASHnext(context->openBooks, nullptr, &value)) {
        _SXLBOOK *b = (_SXLBOOK *)value;
        // The evaluator knows only the bookstore's book, so the API book is found by comparing the
        // bookstore pointer each open book holds.
        if (b && b->book == et) {
            *book = b;
            break;
        }
    }
    return 0;
}

// The four handlers are replaced together: a NULL argument clears its place and does not keep the
// earlier handler.
int SXLADDCUSTOMINLINESCRIPT(_SXLCONTEXT *context, SxlScriptFn a, SxlScriptFn b, SxlScriptFn c, SxlScriptFn d)
{
    if (!_SXLusable(context)) return -1;
    context->customInline[0] = a;
    context->customInline[1] = b;
    context->customInline[2] = c;
    context->customInline[3] = d;
    return 0;
}
