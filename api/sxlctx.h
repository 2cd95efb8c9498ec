// The context record and the internals the API's modules share: the handle
// tag rule, the registries' records, the error sink and the error box. Not
// part of the exported interface (api/sxl.h).
#pragma once

#include <cstdint>

#include "api/sxl.h"
#include "api/sxlgui.h"
#include "bookstore/et.h"
#include "core/err.h"
#include "core/fmt.h"
#include "core/path.h"

struct Falloc;
struct HashTable;
struct LongHashTable;
struct Ilist;
struct Index;
struct AnnotSet;
struct StyleSheet;
struct HistList;
class SxlTextPane;
class SxlTocPane;
class SxlBookWindow;
class SxlAnnotHost;
class SxlTocViewWindow;

// Tag words of the destroyable handles (context, book, view, TOC view,
// graphic): both SXL_TAG_ALIVE from creation on, both SXL_TAG_DYING from the
// start of the destruction, both 0 just before the memory is released.
enum : uint16_t { SXL_TAG_ALIVE = 0xEB12, SXL_TAG_DYING = 0xEB11 };

// Report numbers of the API.
enum {
    SXL_ERR_NO_DATA_DIR = 6260, // no data directory: the temporary directory is used
    SXL_ERR_BAD_HANDLE = 8011,  // a destroy of a handle that is not alive (function name)
    SXL_ERR_MEMORY = 8000,      // no memory (what)
    SXL_ERR_NO_INDEX = 2266,    // a book without a full-text index (index path)
    SXL_ERR_NO_STYLESHEET = 6252, // a stylesheet that cannot be read or has no directory (name)
    SXL_ERR_NO_MAIN_FRAME = 2253  // windows are asked for without the main frame
};
// Error boxes of the API (numbers of the error-text file).
enum {
    SXL_BOX_NO_BOOK = 2251,     // a book that cannot be opened (book name)
    SXL_BOX_BOOK_OPEN = 2256,   // a book opened again (book name)
    SXL_BOX_NOT_OPEN = 2257,    // a book to close that is not open (book name)
    SXL_BOX_NO_HELP = 2258,     // no help book, or one without an index
    SXL_BOX_NO_HELP_VIEW = 2262 // a help view that cannot be made (view name)
};
// Messages of the API (numbers of the message file).
enum {
    SXL_MSG_TOC_NAME = 26,      // the TOC directory of a book's views
    SXL_MSG_VIEW_NAME = 27,     // name and title of a book's first view
    SXL_MSG_OPENING = 309,      // progress notice while a book opens
    SXL_MSG_CLOSING = 310,      // progress notice while a book closes
    SXL_MSG_CONFIRM_EXIT = 311, // the question before the reader exits
    SXL_MSG_HELP_TITLE = 316,   // title of a help view (topic)
    SXL_MSG_COLLECTION_TITLE = 317, // the first title of a collection window
    SXL_MSG_LOG_TITLE = 322     // title of the error-log window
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
struct SxlViewSlot {
    SxlViewCallback fn;
    intptr_t data;
};
struct SxlTocViewSlot {
    SxlTocViewCallback fn;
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

// A book handle: the element directory with its index, annotation set,
// script variables and view tables, in the open-book table of its context.
// Invariants: the record lives in `pool`; `tag` follows the handle rule; while
// `context` is set the context's open-book table holds the book under "%s|%s"
// of its database and name; `index` NULL means the book has no full-text index.
struct _SXLBOOK {
    uint16_t tag[2];
    _SXLCONTEXT *context; // cleared when the context tears the book down
    EtBook *book;         // the element directory
    Falloc *pool;
    const char *title;
    int32_t flags;        // SXL_BOOK_* opening flags
    int16_t useCount;     // cached openers
    _SXLVIEW *activeView;    // the view links and prints act in (api/sxlactive.h); NULL none
    Index *index;
    HashTable *views;        // "%s|%ld" of view name and root -> _SXLVIEW
    HashTable *tocViews;     // "%s|%ld" of TOC name and root -> _SXLTOCVIEW
    HashTable *variables;    // book_dir, fig_dir, book_name, coll_dir (interned texts)
    AnnotSet *annotations;
    HashTable *externalRefs;
    SxlBookCallback closeCallback;
    intptr_t closeData;
    _SXLQUERY *queries;      // the live queries run on the book (api/sxlquery.h)
    SxlBookCallback tocCallback; // book slot 1: takes the links followed from TOCs
    intptr_t tocData;
    int16_t printing;        // section prints running on the book (api/print/sxlprint.h)
};
// The start of a view record, as the book's view table holds it: what the
// stylesheet loader shares between the views of one book.
struct _SXLVIEW {
    uint16_t tag[2];
    _SXLBOOK *book;
    HashTable *variables;       // the view's own, or NULL for the book's
    char styleFile[PATH_SIZE];  // file key of styleSheet ("" none)
    StyleSheet *styleSheet;
    char tocStyleFile[PATH_SIZE];
    StyleSheet *tocStyleSheet;
    // The rest is the view module's (api/sxlview.h). Invariants: `name` and
    // `tocName` are interned in the context's strings; while `tag` is alive
    // the book's view table holds the view under "%s|%ld" of name and root;
    // `textView` is set for every made view, `bookWindow` only for views of
    // SXLNEWVIEW; the panes and window belong to the view.
    const char *name;
    Eid root;
    StyleSheet *selectionStyleSheet;
    SxlTextPane *textView;
    SxlTocPane *tocView;
    SxlTocPane *selectionToc;
    SxlBookWindow *bookWindow;
    const char *tocName;
    void *annotManager;
    AnnotSet *annotSet;
    _SXLQUERY *query;        // the view's search (api/sxlquery.h), NULL without one
    LongHashTable *exrefs;
    HistList *backList;
    int16_t backState;
    SxlViewSlot callbacks[3];     // 0 destroyed, 1 position changed, 2 size changed
    int32_t flags;
    SxlAnnotHost *annotHost;      // what the annotations ask of the view's windows; NULL none
};
// A TOC view (api/sxltocview.h). Invariants: while `tag` is alive and `book`
// is set the book's TOC-view table holds it under "%s|%ld" of `tocName` and
// the root it was made with (`keyRoot`; a reset changes `root` only);
// `tocView` and `styleSheet` belong to it and are set for every made TOC view.
struct _SXLTOCVIEW {
    uint16_t tag[2];
    _SXLBOOK *book;
    Eid root;
    StyleSheet *styleSheet;
    SxlTocViewWindow *tocView;
    SxlTocViewSlot callbacks[3]; // 0 destroyed, 1 entry clicked, 2 TOC changed
    int32_t flags;               // the constructor's, kept
    const char *tocName;         // interned: the key's name
    Eid keyRoot;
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
    const char *helpDatabase;      // interned once the help book opened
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

// Watches the context's wait cursor and beeps (SXLSTARTWAIT, SXLENDWAIT,
// SXLBEEP) as they are asked for, display or not (tests; NULL: none).
enum { SXL_SIGNAL_WAIT_BEGIN = 0, SXL_SIGNAL_WAIT_END = 1, SXL_SIGNAL_BEEP = 2 };
typedef void (*SxlSignalHook)(_SXLCONTEXT *context, int signal, int32_t count);
void _SXLsetSignalHook(SxlSignalHook hook);

// ---- Error system (api/sxlerr.cpp) -----------------------------------------

void _SXLsetStatus(int status);
// A handle (context, book, view, TOC view) a call can work on; false, with
// status SXL_STATUS_BAD_HANDLE, for NULL. (A destroyed handle is freed
// memory: what a call could read from it proves nothing.)
template <class T> bool _SXLusable(const T *handle)
{
    if (handle) return true;
    _SXLsetStatus(SXL_STATUS_BAD_HANDLE);
    return false;
}
// A failed call: leaves the status and gives the call's failure result.
int _SXLfail(int status, int result = -1);
// The same for a call whose failure result is NULL.
template <class T> T *_SXLfailNull(int status)
{
    _SXLsetStatus(status);
    return nullptr;
}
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

// ---- Books (api/sxlbook.cpp) ------------------------------------------------------
enum { SXL_BOOK_KEY_SIZE = 2 * PATH_SIZE + 2 };
// The open-book key "%s|%s" of the database ("" for NULL) and the name, whole;
// false when it does not fit.
bool _SXLbookKey(char (&key)[SXL_BOOK_KEY_SIZE], const char *database, const char *name);
// The first entry of the book-database list (split at ";" and "=") whose
// BOOKS folder holds the book, in result (size bytes); NULL when none.
const char *_SXLfindDatabase(_SXLCONTEXT *context, const char *name, char *result, int size);
// Opens a book (NULL database: searched); NULL with status 6 or 7, or after 8000.
_SXLBOOK *_SXLopenBook(_SXLCONTEXT *context, const char *database, const char *name, const char *title,
                       int32_t flags);
// The same with error boxes 2256 (open already) and 2251 (any other failure),
// and with the notice flag the progress notice.
// Shows every book window of the book's views and brings it to the top (at
// most SXL_RAISE_MAX of them).
enum { SXL_RAISE_MAX = 64 };
void _SXLraiseBookWindows(_SXLBOOK *book);
_SXLBOOK *_SXLopenBookWithMessages(_SXLCONTEXT *context, const char *database, const char *name,
                                   const char *title, int32_t flags, bool notice);
// Destroys the book, with the notice flag under the progress notice.
void _SXLcloseBookWithNotice(_SXLBOOK *book, bool notice);
// Destroys a live book without the tag report (context teardown).
void _SXLdestroyBookQuietly(_SXLBOOK *book);
// The help book, opened on first use; NULL without a GUI object or a book.
_SXLBOOK *_SXLhelpBook(_SXLCONTEXT *context);
// View flags of the help book's default view and of a help topic's view.
enum { SXL_HELP_GUIDE_FLAGS = 0x69, SXL_HELP_TOPIC_FLAGS = 0x29 };
// The help-topic handler: "ReaderGuide" opens the help book's default view,
// another topic (a comma-separated list of element IDs) a view of the help
// book rooted at the topic's element. 0, or -1 after an error box.
int _SXLhelpTopic(_SXLCONTEXT *context, const char *topic);
// The element of a help topic: the first run of the list's items that is the
// ID of an element, tried from the whole list down to its first item; 1 when
// none is.
Eid _SXLtopicElement(_SXLBOOK *book, const char *topic);
// Gives the book's index the context's accent options 3 (no accent) and 2.
void _SXLrefreshAccents(_SXLCONTEXT *context, _SXLBOOK *book);
// Calls an application callback slot; its answer, 0 when the slot is empty.
intptr_t _SXLcall(_SXLCONTEXT *context, int slot, intptr_t a, intptr_t b, intptr_t c, intptr_t d);

// ---- Main window and collection windows (api/sxlmain.cpp) ------------------------
struct SxlCollWin;
// A collection window for the list (NULL: the context's) put first in the
// context's list, with its closer, shown with the flag; NULL on failure
// (status set).
SxlCollWin *_SXLcollectionWindowNew(_SXLCONTEXT *context, const char *bookDatabases, const char *className,
                                    const char *title, bool show);
// Closes every collection window (context teardown).
void _SXLdestroyCollectionWindows(_SXLCONTEXT *context);
// The confirmed exit: application slot 1 when set, else the quit message.
void _SXLquit(_SXLCONTEXT *context);
// The GUI record {program instance twice, 0, the value} (SXLINQGUI's kind);
// NULL for a NULL context.
SxlGuiRecord *_SXLguiRecordWithValue(_SXLCONTEXT *context, HWND value);
// A preference of the settings store by name ("opt_noconfirm", ...); 0
// without a GUI object or for another name.
int _SXLpreference(_SXLCONTEXT *context, const char *name);
// Sets a preference by name (the low 16 bits); nothing without a GUI object.
void _SXLsetPreference(_SXLCONTEXT *context, const char *name, int value);
// Options 1 to 3 from their preferences (with a GUI object).
void _SXLrefreshOptions(_SXLCONTEXT *context);
// ---- Views (api/sxlview.cpp) ------------------------------------------------------
// Every view of the book destroyed without closing it (the book's teardown).
void _SXLdestroyViewsOfBook(_SXLBOOK *book);
// A book's first view: name and title message 27, root 1, view flags 0x49, or
// 0x69 with the book's TOC-layout flag; NULL when it cannot be made.
_SXLVIEW *_SXLnewFirstView(_SXLBOOK *book);

// ---- Lookups and stylesheets (api/sxllook.cpp) ------------------------------------
_SXLBOOK *_SXLfindBook(_SXLCONTEXT *context, const char *database, const char *name);
_SXLVIEW *_SXLfindView(_SXLCONTEXT *context, const char *database, const char *name, const char *viewName,
                       Eid root);
_SXLTOCVIEW *_SXLfindTocView(_SXLCONTEXT *context, const char *database, const char *name,
                             const char *tocName, Eid root);
// The view (TOC view) key "%s|%ld" of a name and a root, whole; false when it
// does not fit.
bool _SXLviewKey(char (&key)[PATH_SIZE + 16], const char *name, Eid root);
// True when the book is still open in the context and, for a view, the view
// still one of the book's. NULL context: false; NULL book: true.
bool _SXLisLive(_SXLCONTEXT *context, _SXLBOOK *book, _SXLVIEW *view);
// A stylesheet for the book: a copy of one of its views' sheets of the same
// file key, else of the context's cache of five, else read from the book's
// stylesheet directory under the template (a raw path template such as
// "%s\%s.V") or, failing that, under the bare name. The file key (the
// template with an empty directory) is copied into key (PATH_SIZE bytes) when
// given. NULL after 6252 with the name. The caller destroys what it gets.
StyleSheet *_SXLloadStyleSheet(_SXLBOOK *book, const char *name, const char *fileTemplate, char *key,
                               int16_t scale);
// The same with the view's variables.
StyleSheet *_SXLloadViewStyleSheet(_SXLVIEW *view, const char *name, const char *fileTemplate, char *key,
                                   int16_t scale);
void _SXLdestroyStyleCache(_SXLCONTEXT *context);
// Splits a script text: its first word into type (through CHARlower, at most
// min(64, size) - 1 characters), the rest after the blanks into argument (at
// most size - 1 characters, zero-padded). Either buffer may be NULL.
void _SXLsplitScript(const char *text, char *type, char *argument, int16_t size);
// The element's evaluated inline script split into type and argument; 0, or
// -1 when its style has no script (buffers untouched).
int _SXLgetElementScript(_SXLVIEW *view, _SXLBOOK *book, _SXLBOOK *scriptBook, StyleSheet *sheet, Eid element,
                         char *type, char *argument, int16_t size);
// The element's text cut and padded to size bytes, last character 0.
char *_SXLelementText(EtBook *book, Eid element, char *buffer, int16_t size);
