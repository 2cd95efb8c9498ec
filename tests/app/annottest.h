// Shared piece of the annotation window tests: a display context whose
// resources are the language library's.
#pragma once

#include <windows.h>

#include <memory>

#include "winframe/pg.h"

// A display context on the built sxrENU.dll; *lib receives the library
// (FreeLibrary it after the context is gone), NULL when it is not built.
Pg *ANNOTTESTcontext(HINSTANCE *lib);
