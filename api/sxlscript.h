// Element scripts: launching an element's inline script from the text view
// (a click, a double click on an icon, the popup menu of a right press on
// an icon) and from applications, and the object commands of the book
// window on the selected element's object (launch, bring forward, close).
#pragma once

#include <cstdint>

#include "api/sxl.h"
#include "resources/sxrcmd.h"

enum {
    SXL_STATUS_NO_SCRIPT = 9
};
// The items of the element-script popup and of _SXLscriptCommand.
enum { SXL_SCRIPT_LAUNCH = 0, SXL_SCRIPT_ACTIVATE = 1, SXL_SCRIPT_CLOSE = 2 };

// The view and element the script popup and commands act on (one per
// program); NULL and 0 when none.
void _SXLscriptState(_SXLVIEW **view, Eid *element);
// A view that goes away stops being the script view.
void _SXLscriptForgetView(_SXLVIEW *view);
// Launches (0), brings forward (1) or closes (2) the object of the script
// element. Launching an element without script shows error 4264 with the
// element's context path, one of an unregistered type 4251 with its name.
void _SXLscriptCommand(int item);
// The same on the start element of the view's selection (nothing without
// a text view or a selection).
void _SXLscriptObjectCommand(_SXLVIEW *view, int item);
// Enables the object commands: with an icon selected, launch when its
// element has no open object, bring forward and close when it has one;
// without, none. Nothing without a book window or a text view.
void _SXLscriptObjectCommands(_SXLVIEW *view, uint8_t icon);
// The same with the text view's selection kind.
void _SXLrefreshScriptCommands(_SXLVIEW *view);
// The text view's element-script hook: count 1 launches (a click on an
// object with a script, a double click on an icon), 0 (a right press on an
// icon) shows the popup. With application slot 0 set, an element without a
// script goes to the application instead.
void _SXLelementScriptHook(_SXLVIEW *view, Eid element, int count);
// The element-event hook: application slot 2 with (element, x, y, view).
void _SXLelementEventHook(_SXLVIEW *view, Eid element, int count, int32_t x, int32_t y);
// The dispatcher's commands 473, 474, 475.
void _SXLscriptObjectEvent(_SXLVIEW *view, intptr_t command, intptr_t, intptr_t);

extern "C" {
// The element's script launched in the view; 9 when its style is missing
// or has no script, else 0 (errors shown as by the popup's launch).
int16_t SXLLAUNCHSCRIPT(_SXLVIEW *view, Eid element);
}
