// Stand-in for the external-reference record until the external-reference
// module exists: the fields that launching and closing an annotation use.
#pragma once

#include <cstdint>

#include "api/sxl.h"

struct _SXLSCRIPT;

struct _SXLEXREF {
    _SXLSCRIPT *handler;   // the inline type
    _SXLVIEW *view;
    int16_t inBook;        // 1: kept in the book's table
    intptr_t instance;     // what the type's create gave
    Eid element;
    void (*showHide)(_SXLCONTEXT *context, intptr_t instance, uint8_t flag); // may be NULL
};
