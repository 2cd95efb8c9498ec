// The context record and the internals the API's modules share: the handle
// tag rule, the registries' records, the error sink and the error box. Not
// part of the exported interface (api/sxl.h).
#pragma once

#include <cstdint>

#include "api/sxl.h"
#include "api/sxlgui.h"
#include "core/err.h"
#include "core/fmt.h"

struct Falloc;
struct HashTable;
struct LongHashTable;
struct Ilist;

// Tag words of the destroyable handles (context, book, view, TOC view,
// graphic): both SXL_TAG_ALIVE from creation on, both SXL_TAG_DYING from the
// start of the destruction, both 0 just before the memory is released.
enum : uint16_t { SXL_TAG_ALIVE = 0xEB12, SXL_TAG_DYING = 0xEB11 };

// Report numbers of the API.
enum {
    SXL_ERR_NO_DATA_DIR = 6260, // no data directory: the temporary directory is used
    SXL_ERR_BAD_HANDLE = 8011   // a destroy of a handle that is not alive (function name)
};

enum {
    SXL_SCRATCH_SIZE = 256,
    SXL_SCRATCH_LARGE_SIZE = 1024,
    SXL_OPTION_COUNT = 7,
    SXL_BOX_TEXT_MAX = 255 // characters of an error box's text
};

struct SxlSlot {
    SxlCallback fn;
    intptr_t data;
};

// One inline type (kept in `scripts` under its name).
struct _SXLSCRIPT {
    SxlScriptFn create;
    SxlScriptFn close;
    SxlScriptFn activate;
    SxlScriptFn print; // only the built-ins have one
    intptr_t data;     // registration data handed to create and print
    const char *name;  // the table's copy
};

// One annotation type (kept in `annotTypes`, in registration order).
struct _SXLANNOTSCRIPT {
    SxlScriptFn create;
    SxlScriptFn deleteFn;
    SxlScriptFn print;
    int16_t kind;            // -1 bookmark, 2 hyperlink, 0 note and added types
    intptr_t data;
    const char *name;        // the list's copy
    const char *displayName; // interned
};

// The start of a book record, as the context's open-book table holds it.
struct _SXLBOOK {
    uint16_t tag[2];
    _SXLCONTEXT *context; // cleared when the context tears the book down
    EtBook *book;         // the element directory
};

// The context. Invariants: the record lives in `pool`; `tag` follows the
// handle rule above; `gui` NULL means a server context, and then the notices,
// `colors`, `fonts`, `mainFrame` and `errorLogWindow` are NULL too; the three
// directories are never NULL once creation has passed its directory step.
struct _SXLCONTEXT {
    Falloc *pool;
    uint16_t tag[2];
    Err *err;                      // module "Sxl"
    SxlLogWindow *errorLogWindow;  // while the log window is open
    SxlGui *gui;                   // the window side's object; NULL in a server context
    void *colors;                  // colour and font tables of the window side
    void *fonts;
    HashTable *strings;            // interned texts
    Ilist *styleCache;             // loaded stylesheets, made on first use
    int64_t createdAt;
    char *scratch1, *scratch2, *scratch3; // SXL_SCRATCH_SIZE bytes each
    char *scratchLarge;                   // SXL_SCRATCH_LARGE_SIZE bytes
    intptr_t options[SXL_OPTION_COUNT];   // 0, 5 and 6 hold interned texts
    int32_t flags;                 // creation flags | SXL_IN_FRAME
    const char *bookDatabases;
    const char *dataDir, *privateDir, *publicDir; // interned
    _SXLBOOK *helpBook;
    SxlSlot callbacks[SXL_SLOT_COUNT];
    HashTable *scripts;            // inline types: name -> _SXLSCRIPT
    Ilist *annotTypes;             // annotation types: name -> _SXLANNOTSCRIPT
    SxlScriptFn customInline[4];
    HashTable *openBooks;          // key -> _SXLBOOK
    LongHashTable *recorders;      // journal and history recorders
    SxlFrame *mainFrame;
    Ilist *collectionWindows;
    SxlNotice *progressNotice;     // type 32, no buttons
    SxlNotice *errorNotice;        // type 128, OK
    SxlNotice *confirmNotice;      // type 16, Yes and No
};

// The tag test of a destroy function: 1 to go on (the tags are then set to
// SXL_TAG_DYING), 0 to return (already dying, silently; or not a live handle,
// after report 8011 naming `function`).
int _SXLbeginDestroy(uint16_t tag[2], const char *function);

// ---- Error system (api/sxlerr.cpp) -----------------------------------------

void _SXLsetStatus(int status);
// The report callback of the error system; context is the _SXLCONTEXT or 0.
void _SXLerrorSink(intptr_t context, const char *module, const char *text, int number);
// The global error callback (SXLSETERRCALLBACK with no context).
void _SXLsetGlobalErrorCallback(SxlCallback fn, intptr_t data);
// The error-log file of the run in buffer (size bytes); NULL without a
// private directory or when the path does not fit.
char *_SXLerrorLogPath(_SXLCONTEXT *context, char *buffer, int size);
// Shows the error-text file's text of the number, formatted with the typed
// arguments, capitalised and ended by a period, in the context's error notice.
// Nothing without a GUI object. Bypasses the error system.
int _SXLerrorBoxArgs(_SXLCONTEXT *context, int number, const FmtArg *args, int nargs);
template <class... A>
inline int _SXLerrorBox(_SXLCONTEXT *context, int number, const A &...a)
{
    FmtArg v[sizeof...(A) + 1] = {_FMTarg(a)...};
    return _SXLerrorBoxArgs(context, number, v, (int)sizeof...(A));
}
// Texts of the error box, as _SXLerrorBox forms them (out: 256 bytes).
void _SXLformatErrorBox(int number, const FmtArg *args, int nargs, char *out);

// ---- Registries (api/sxlreg.cpp) --------------------------------------------

// The full registration forms the built-ins use.
int _SXLaddScript(_SXLCONTEXT *context, const char *name, SxlScriptFn create, SxlScriptFn activate,
                  SxlScriptFn close, SxlScriptFn print, intptr_t data);
int _SXLaddAnnotScript(_SXLCONTEXT *context, const char *name, const char *displayName, SxlScriptFn create,
                       SxlScriptFn unused, SxlScriptFn deleteFn, SxlScriptFn print, int16_t kind,
                       intptr_t data);
// The registered annotation type of a name (any case), NULL when none.
_SXLANNOTSCRIPT *_SXLfindAnnotScript(_SXLCONTEXT *context, const char *name);
// The built-in inline and annotation types, in their order; 0 or -1.
int _SXLregisterBuiltins(_SXLCONTEXT *context);
// A message text of the locale, interned in the context; NULL without memory.
const char *_SXLmessage(_SXLCONTEXT *context, int number);
