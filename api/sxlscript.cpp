// Element scripts of a view: the script state the popup and the object
// commands act on, launching, bringing forward and closing an element's
// object, and the text view's element hooks.
#include "api/sxlscript.h"

#include "api/sxlannot.h"
#include "api/sxlctx.h"
#include "api/sxlexref.h"
#include "api/sxlview.h"
#include "bookstore/et.h"
#include "style/sty.h"

namespace {

enum { SCRIPT_TYPE_SIZE = 64, SCRIPT_ARGUMENT_SIZE = 256 };

// One pair shared by the popup, the object commands and the hooks; each entry point sets it before
// running a command. It holds a plain pointer, so _SXLscriptForgetView must be called before a
// view's memory goes away.
struct {
    _SXLVIEW *view;
    Eid element;
} _sxlScript = {nullptr, 0};

_SXLCONTEXT *_SXLcontextOf(_SXLVIEW *v) { return v && v->book ? v->book->context : nullptr; }

// Reads the element's script into type and argument, then starts the handler of that type. The
// caller must have checked that v is not NULL.
void _SXLlaunch(_SXLVIEW *v, Eid element)
{
    _SXLBOOK *b = v->book;
    _SXLCONTEXT *c = b ? b->context : nullptr;
    if (!c) return;
    char type[SCRIPT_TYPE_SIZE] = "", argument[SCRIPT_ARGUMENT_SIZE] = "";
    if (_SXLgetElementScript(v, b, b, v->styleSheet, element, type, argument, (int16_t)sizeof argument) != 0) {
        // The context path tells the user which element has no script; an empty string stands in
        // when there is no path.
        const char *path = b->book ? ETgetContext(b->book, element) : nullptr;
        _SXLerrorBox(c, SXL_ERR_NO_SCRIPT, path ? path : "");
        return;
    }
    // Only -1 means that the type is not registered; other results show no box here.
    if (_SXLlaunchElementScript(v, element, type, argument) == -1) _SXLerrorBox(c, SXL_ERR_UNKNOWN_TYPE, type);
}

} // namespace

void _SXLscriptState(_SXLVIEW **view, Eid *element)
{
    if (view) *view = _sxlScript.view;
    if (element) *element = _sxlScript.element;
}

void _SXLscriptForgetView(_SXLVIEW *view)
{
    // Closing some other view must leave the current script element alone.
    if (view && _sxlScript.view == view) _sxlScript = {nullptr, 0};
}

// Launch works without an open object; activate and close need the element's reference and do
// nothing when there is none.
void _SXLscriptCommand(int item)
{
    _SXLVIEW *v = _sxlScript.view;
    Eid element = _sxlScript.element;
    if (!v || v->tag[0] != SXL_TAG_ALIVE) return;
    if (item == SXL_SCRIPT_LAUNCH) {
        _SXLlaunch(v, element);
        return;
    }
    _SXLEXREF *x = _SXLfindExref(v, element);
    if (!x) return;
    if (item == SXL_SCRIPT_ACTIVATE) {
        // An object without an activate function is left as it is.
        if (x->handler && x->handler->activate)
            _SXLhandler<SxlExrefActFn>(x->handler->activate)(v, x->instance, x, element);
    } else if (item == SXL_SCRIPT_CLOSE) {
        if (x->handler && x->handler->close)
            _SXLhandler<SxlExrefActFn>(x->handler->close)(v, x->instance, x, element);
        // The close function may have removed the reference itself.
        if (_SXLfindExref(v, element) == x) _SXLremoveExref(v, x);
    }
}

// The state changes only when a selection is found, so a call without one leaves the earlier
// script element in place.
void _SXLscriptObjectCommand(_SXLVIEW *v, int item)
{
    if (!v || !v->textView) return;
    Eid start = 0, end = 0;
    int32_t startOffset = 0, endOffset = 0;
    if (!v->textView->getSelection(&start, &startOffset, &end, &endOffset) || !start) return;
    _sxlScript = {v, start};
    _SXLscriptCommand(item);
}

// Launch and the other two exclude each other. With an icon selected and its object open, launch
// is off while activate and close are on; with no icon, open stays false and all three are off.
void _SXLscriptObjectCommands(_SXLVIEW *v, uint8_t icon)
{
    if (!v || !v->bookWindow || !v->textView) return;
    bool open = false;
    if (icon) {
        Eid start = 0, end = 0;
        int32_t startOffset = 0, endOffset = 0;
        if (v->textView->getSelection(&start, &startOffset, &end, &endOffset)) open = _SXLfindExref(v, start) != nullptr;
    }
    v->bookWindow->enableObjectCommand(CMD_SCRIPT_LAUNCH, icon && !open);
    v->bookWindow->enableObjectCommand(CMD_SCRIPT_ACTIVATE, icon && open);
    v->bookWindow->enableObjectCommand(CMD_SCRIPT_CLOSE, icon && open);
}

void _SXLrefreshScriptCommands(_SXLVIEW *v)
{
    // Selection kind 1 is the one treated as an icon.
    if (v && v->textView) _SXLscriptObjectCommands(v, v->textView->selectionKind() == 1);
}

void _SXLelementScriptHook(_SXLVIEW *v, Eid element, int count)
{
    _SXLCONTEXT *c = _SXLcontextOf(v);
    if (!c || v->tag[0] != SXL_TAG_ALIVE) return;
    // Called with no output buffers, just to learn whether the element has a script. The test is
    // skipped when no callback is set, and then the launch itself reports a missing script.
    if (c->callbacks[SXL_SLOT_NO_SCRIPT].fn &&
        _SXLgetElementScript(v, v->book, v->book, v->styleSheet, element, nullptr, nullptr, 0) != 0) {
        _SXLcall(c, SXL_SLOT_NO_SCRIPT, (intptr_t)element, (intptr_t)v, 0, 0);
        return;
    }
    _sxlScript = {v, element};
    if (count == 1) {
        _SXLscriptCommand(SXL_SCRIPT_LAUNCH);
        return;
    }
    _SXLEXREF *x = _SXLfindExref(v, element);
    // Launch is offered only without an open object; the other two also need the matching function
    // in the object's handler.
    if (v->textView)
        v->textView->scriptMenu(!x, x && x->handler && x->handler->activate, x && x->handler && x->handler->close);
}

void _SXLelementEventHook(_SXLVIEW *v, Eid element, int, int32_t x, int32_t y)
{
    _SXLCONTEXT *c = _SXLcontextOf(v);
    if (c) _SXLcall(c, SXL_SLOT_ELEMENT_EVENT, (intptr_t)element, (intptr_t)x, (intptr_t)y, (intptr_t)v);
}

void _SXLscriptObjectEvent(_SXLVIEW *v, intptr_t command, intptr_t, intptr_t)
{
    // Relies on the three commands being numbered in the order of the SXL_SCRIPT items: 473 gives
    // 0 (launch), 474 gives 1 (activate), 475 gives 2 (close).
    _SXLscriptObjectCommand(v, (int)(command - CMD_SCRIPT_LAUNCH));
}

// Every refusal returns SXL_STATUS_NO_SCRIPT, and the status that was set tells the reason.
int16_t SXLLAUNCHSCRIPT(_SXLVIEW *view, Eid element)
{
    if (!_SXLusable(view)) return SXL_STATUS_NO_SCRIPT;
    if (!view->book || !view->book->book) return (int16_t)_SXLfail(SXL_STATUS_BAD_HANDLE, SXL_STATUS_NO_SCRIPT);
    if (!view->styleSheet) return (int16_t)_SXLfail(SXL_STATUS_NO_SHEET, SXL_STATUS_NO_SCRIPT);
    // Set before the style is looked up, so the element becomes the script element even when it
    // turns out to have no script.
    _sxlScript = {view, element};
    ComputedStyle *style = STYgetStyle(view->styleSheet, nullptr, view->book->book, element);
    const char *script = style ? STYstring(style, STY_SCRIPT) : nullptr;
    if (!script || !script[0]) return (int16_t)_SXLfail(SXL_STATUS_NOT_FOUND, SXL_STATUS_NO_SCRIPT);
    // The command has no result, so a launch that fails shows its box and 0 is still returned.
    _SXLscriptCommand(SXL_SCRIPT_LAUNCH);
    return 0;
}
