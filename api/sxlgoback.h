// Go Back over a view's back list, the rules of the text view's position and
// selection hooks.
#pragma once

#include <cstdint>

#include "api/sxl.h"
#include "resources/sxrcmd.h"

struct HistList;


// The 1-based event a go-back moves to with the back state, or 0 when there
// is none earlier.
int32_t _SXLbackTarget(HistList *list, int16_t backState);
// Moves the view to the event before the present one; 0, or -1 (one beep)
// when there is no back list or no earlier event.
int _SXLgoBack(_SXLVIEW *view);
// The position hook's recording part: reason 0 jump, 1 page step, 2 line
// step (never recorded).
void _SXLpositionRecorded(_SXLVIEW *view, Eid element, int reason);

// The state of an annotation-kind item for a type of the kind: 1 enabled, 0
// disabled, -1 unchanged. part is 0 for a type's first item, 1 for the end
// item of a hyperlink type.
int _SXLkindItemState(int kind, int part, bool text, bool icon, bool any, bool saved);
// The selection hook (hook 4 of the text view): every annotation-kind item
// of the view's book window follows _SXLkindItemState, the annotation
// object commands follow the mark, the script object commands the icon,
// Copy the text range.
void _SXLselectionChanged(_SXLVIEW *view, bool text, bool icon, bool mark, bool any, bool saved);
void _SXLkindItems(_SXLVIEW *view, bool text, bool icon, bool any, bool saved);

// The dispatcher's Go Back command.
void _SXLgoBackCommand(_SXLVIEW *view, intptr_t, intptr_t, intptr_t);
