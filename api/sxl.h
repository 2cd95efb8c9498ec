// The SXL interface: the reader's whole function as plain C-callable exports
// of sxl.dll. This header holds the contexts, their registries and the error
// functions; every call takes the context first. Handles are opaque. It
// compiles as C (C11) and as C++, and declares only what a caller uses.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
#define SXL_BEGIN_DECLS extern "C" {
#define SXL_END_DECLS }
#else
#define SXL_BEGIN_DECLS
#define SXL_END_DECLS
#endif

// An element of a book: its number in document order from 1 (the root).
typedef uint32_t Eid;

// The Win32 handle types, declared as <windows.h> declares them, so embedders
// and the portable build share one header.
typedef struct HINSTANCE__ *HINSTANCE;
typedef struct HWND__ *HWND;

typedef struct _SXLCONTEXT _SXLCONTEXT;
typedef struct _SXLBOOK _SXLBOOK;
typedef struct _SXLVIEW _SXLVIEW;
typedef struct _SXLTOCVIEW _SXLTOCVIEW;
typedef struct _SXLQUERY _SXLQUERY;

// An application callback: (context or NULL, the slot's data, four values
// whose meaning the slot gives). Values that can carry a pointer are
// pointer-sized.
typedef intptr_t (*SxlCallback)(_SXLCONTEXT *context, intptr_t data, intptr_t a, intptr_t b, intptr_t c,
                                intptr_t d);
// A view callback slot: (view, the slot's data, three values whose meaning
// the slot gives).
typedef intptr_t (*SxlViewCallback)(_SXLVIEW *view, intptr_t data, intptr_t a, intptr_t b, intptr_t c);
// A TOC-view callback slot: (TOC view, the slot's data, two values whose
// meaning the slot gives).
typedef intptr_t (*SxlTocViewCallback)(_SXLTOCVIEW *tocView, intptr_t data, intptr_t a, intptr_t b);
// The window record of the API: program instance twice, 0, a window.
typedef struct SxlWindowRecord {
    HINSTANCE instance;
    HINSTANCE previous;
    intptr_t reserved;
    HWND window;
} SxlWindowRecord;
// A book's close callback: (book, its data, 0, 0), when the book is destroyed
// or a collection window asks to close it.
typedef intptr_t (*SxlBookCallback)(_SXLBOOK *book, intptr_t data, intptr_t a, intptr_t b);
// Handlers of an inline type and of an annotation type; their arguments are
// given with the handlers. Stored and handed back, never called here.
typedef intptr_t (*SxlScriptFn)();
// A property-value function of the script language.
typedef void (*SxlPropertyFn)(char *result, int16_t size, int16_t argc, char **argv);

// The entry arguments of the program that embeds the reader.
typedef struct SxlEntryPoint {
    HINSTANCE instance;
    HINSTANCE previous;
    char *commandLine;
} SxlEntryPoint;

// Creation flags.
enum {
    SXL_SPLASH = 0x0001,      // pending messages are processed while the context is made
    SXL_JOURNAL_MODE = 0x0002, // the main window makes no collection window
    SXL_IN_FRAME = 0x0200     // always added: windows are made inside the main frame
};

// Application callback slots.
enum {
    SXL_SLOT_NO_SCRIPT = 0,     // an element without an inline script is activated
    SXL_SLOT_QUIT = 1,          // quit request; (0, 0, 0, 0)
    SXL_SLOT_ELEMENT_EVENT = 2,
    SXL_SLOT_ERROR = 3,         // error report; (text, number, 0, 0)
    SXL_SLOT_COMMAND = 4,       // application command from a window; (value, ...)
    SXL_SLOT_OPEN_BOOK = 5,     // (database, book name, title, query text)
    SXL_SLOT_NOTE_CLOSED = 6,
    SXL_SLOT_ANNOT_LAUNCHED = 7,
    SXL_SLOT_ANNOT_DELETE = 8,
    SXL_SLOT_VIEW_MADE = 9,
    SXL_SLOT_TOC_EVENT = 10,
    SXL_SLOT_BOOK_OPENED = 11,  // (book, 0, 0, 0)
    SXL_SLOT_QUERY_TYPED = 12,  // (book, query text, 0, 0)
    SXL_SLOT_ASK_BOOK = 13,     // (database, book name, address of the answer, 0)
    SXL_SLOT_COUNT = 14
};

// Last-status codes of SXLGETERROR.
enum {
    SXL_STATUS_MEMORY = 1,   // no memory for the context record or its buffers
    SXL_STATUS_GUI = 2,      // GUI object, notices, window or view cannot be made
    SXL_STATUS_NO_BOOK = 6,  // no database holds the book, or it cannot be opened
    SXL_STATUS_BOOK_OPEN = 7, // the book is already open in the context
    SXL_STATUS_NO_PRINTER = 15, // no printer, or the printer refused the document
    SXL_STATUS_BAD_HANDLE = 16, // a NULL handle, or one that is not (any more) a live object
    SXL_STATUS_BAD_ARGUMENT = 17, // a NULL or empty text, buffer or value the call needs, or one outside its range
    SXL_STATUS_NOT_FOUND = 18,  // nothing under that name, title or value: element, annotation, type, view
    SXL_STATUS_FILE = 19        // a file that cannot be read or written
};

// Opening flags of a book.
enum {
    SXL_BOOK_TOC_LAYOUT = 0x0001, // the first view has the book-window layout with its TOC pane
    SXL_BOOK_FIRST_VIEW = 0x0002  // a first view is made (with a GUI object)
};

SXL_BEGIN_DECLS

// ---- Contexts ------------------------------------------------------------

// A context for a program's entry arguments, with the given data, private and
// public directories (NULL or empty allowed) and flags. NULL with status 1
// (memory, or another context is alive) or 2 (the window side cannot be made).
_SXLCONTEXT *SXLNEWCONTEXTFROMWINDOWS(HINSTANCE instance, HINSTANCE previous, const char *commandLine,
                                      int show, const char *dataDir, const char *privateDir,
                                      const char *publicDir, int32_t flags);
// The same for an embedding program with its own instance and class names;
// entry holds its entry arguments (may be NULL).
_SXLCONTEXT *SXLNEWCONTEXTFROMGUI(const char *instanceName, const char *className, const char *dataDir,
                                  const char *privateDir, const char *publicDir, int32_t flags,
                                  const SxlEntryPoint *entry);
// A context without windows: no GUI object, no notices.
_SXLCONTEXT *SXLNEWCONTEXTSERVER(const char *dataDir, const char *privateDir, const char *publicDir,
                                 int32_t flags);
// "v2.2(b)", for any context (NULL too).
const char *SXLINQVERSION(_SXLCONTEXT *context);
// Tears the context down with everything made through it and runs the core
// library's clean-ups. A handle that is not a live context is reported (8011);
// a destroy started again during teardown returns at once.
void SXLDESTROYCONTEXT(_SXLCONTEXT *context);

// ---- Registries ----------------------------------------------------------

// Registers (or replaces) an inline type with no print function; 0, or -1
// when no record can be allocated or an argument is NULL.
int SXLADDSCRIPT(_SXLCONTEXT *context, const char *name, SxlScriptFn create, SxlScriptFn activate,
                 SxlScriptFn close, intptr_t data);
// The handlers and data of an inline type (each out may be NULL); -1 for a
// name that is not registered (outs untouched).
int SXLGETSCRIPTFUNCTIONS(_SXLCONTEXT *context, const char *name, SxlScriptFn *create,
                          SxlScriptFn *activate, SxlScriptFn *close, intptr_t *data);
// Registers an annotation type (names compare without regard to case); the
// second function is not stored. A NULL create removes the type. 0 or -1.
int SXLADDANNOTSCRIPT(_SXLCONTEXT *context, const char *name, SxlScriptFn create, SxlScriptFn unused,
                      SxlScriptFn deleteFn, intptr_t data);
// The handlers of an annotation type (the second out is left untouched); -1
// for a name that is not registered.
int SXLGETANNOTSCRIPTFUNCTIONS(_SXLCONTEXT *context, const char *name, SxlScriptFn *create,
                               SxlScriptFn *unused, SxlScriptFn *deleteFn, intptr_t *data);
// Sets slot 0..13; with a NULL context only slot 3, which sets the global
// error callback. 0, or -1 for another slot.
int SXLADDAPPLICATIONCALLBACK(_SXLCONTEXT *context, int slot, SxlCallback fn, intptr_t data);
// The error callback: slot 3 of the context, or with NULL the global one. 0.
int SXLSETERRCALLBACK(_SXLCONTEXT *context, SxlCallback fn, intptr_t data);
// Adds a function to the script language; 0, or -1 when there is no evaluator
// or it refuses the name.
int SXLADDPROPERTYVALUEFUNCTION(_SXLCONTEXT *context, const char *name, SxlPropertyFn fn);
// Inside a property-value function: the open book of the evaluation (NULL when
// no open book of the context holds its document), its book name and the
// element id (each out may be NULL). 0.
int SXLGETCURRENTVALUES(_SXLCONTEXT *context, _SXLBOOK **book, const char **bookName, Eid *element);
// Stores four functions that nothing calls; -1 for a NULL context.
int SXLADDCUSTOMINLINESCRIPT(_SXLCONTEXT *context, SxlScriptFn a, SxlScriptFn b, SxlScriptFn c,
                             SxlScriptFn d);

// ---- Errors --------------------------------------------------------------

// The last status code (the context is not used).
int SXLGETERROR(_SXLCONTEXT *context);
// Shows the error-log window of the run: 2 while no log window can be made
// (and always without a GUI object), else 0.
int SXLSHOWERRORWINDOW(_SXLCONTEXT *context);

// ---- Options and the main window ------------------------------------------

// Reads a key of a section of the INI file iniName (located as OSiniFile
// does) into buffer: at most size-1 characters, zero-padded. 0, or -1 when
// the key is missing or empty (the buffer then holds ""). COLLECTION and
// BOOK_DBASE also gather the collections of the section's SYSCONFIG files.
int SXLREADOPTION(_SXLCONTEXT *context, const char *iniName, const char *section, const char *key,
                  char *buffer, int size);
// Options 0 to 6 (0, 5 and 6 are texts, kept as copies); other ids are ignored
// and read as 0.
void SXLSETOPTION(_SXLCONTEXT *context, int id, intptr_t value);
intptr_t SXLGETOPTION(_SXLCONTEXT *context, int id);
// The book-database list (NULL: empty), kept as a copy; the copy.
const char *SXLSETBOOKDATABASES(_SXLCONTEXT *context, const char *list);
// Makes the main window (class name and title may be NULL) for the list of
// book databases and sets the quit callback (slot 1). 0, or -1 for a NULL context.
int SXLCREATEMAINWINDOW(_SXLCONTEXT *context, const char *className, const char *title,
                        const char *bookDatabases, SxlCallback quit, intptr_t data);
// Shows the main window and brings it to the top; 0 when a collection window
// exists, else 3.
int SXLMAPMAINWINDOW(_SXLCONTEXT *context);
// Runs the message loop until the quit message; its exit code (0 without a
// GUI object).
int SXLMAINLOOP(_SXLCONTEXT *context);
// Hides the first collection window (the main frame stays); 0, or 3 when
// there is none.
int SXLUNMAPMAINWINDOW(_SXLCONTEXT *context);
// Processes every pending message (with a GUI object).
void SXLNEXTEVENTS(_SXLCONTEXT *context);
// The wait cursor on and off (nested by a count; with a GUI object).
void SXLSTARTWAIT(_SXLCONTEXT *context);
void SXLENDWAIT(_SXLCONTEXT *context);
// Beeps count times (the low 16 bits; with a GUI object).
void SXLBEEP(_SXLCONTEXT *context, int32_t count);
// A message text: the GUI object's text cache (with the cache flag kept by
// number), else the message file ("Message %d" for a missing number).
const char *SXLLOOKUPSTRING(_SXLCONTEXT *context, int number, int cache);
// The program's instance handles and its top window: the main frame, or the
// first collection window without one, or 0. A program-wide record,
// overwritten by the next call; NULL without a context or GUI object.
typedef struct SxlGuiRecord {
    HINSTANCE instance;
    HINSTANCE instanceAgain;
    intptr_t zero;
    HWND window;
} SxlGuiRecord;
SxlGuiRecord *SXLINQGUI(_SXLCONTEXT *context);

// ---- Books ---------------------------------------------------------------

// Opens a book of the database directory (NULL: searched in the book-database
// list, whose entries are split at ";" and "=") with its element directory,
// full-text index (none: report 2266, the book opens without one) and
// annotation set; its title is its name. NULL with status 7 when the book is
// open already, 6 when no database holds it or it cannot be opened.
_SXLBOOK *SXLNEWBOOK(_SXLCONTEXT *context, const char *database, const char *name, SxlBookCallback close,
                     intptr_t closeData, int32_t flags);
// Calls the close callback and destroys the book with its views; a handle
// that is not a live book is reported (8011).
void SXLDESTROYBOOK(_SXLBOOK *book);
// The open book, or the book opened now without a view, with its use count
// raised; NULL as SXLNEWBOOK.
_SXLBOOK *SXLOPENCACHEDBOOK(_SXLCONTEXT *context, const char *database, const char *name);
// Lowers a positive use count; destroys the book when it is then 0 or below. 0.
int SXLCLOSECACHEDBOOK(_SXLBOOK *book);
// Does nothing: -1.
int SXLLOADTOC(int32_t a, int32_t b);
_SXLCONTEXT *SXLINQCONTEXT(_SXLBOOK *book);
const char *SXLINQBOOKNAME(_SXLBOOK *book);
const char *SXLINQBOOKDBASE(_SXLBOOK *book);

// ---- Lookups ---------------------------------------------------------------

// The open book of the database and name; with a NULL database the first open
// book of that name. NULL when none.
_SXLBOOK *SXLGETBOOK(_SXLCONTEXT *context, const char *database, const char *name);
// A view (TOC view) of an open book by view (TOC directory) name and root
// element; the most recent when several share them. NULL when none.
_SXLVIEW *SXLGETVIEW(_SXLCONTEXT *context, const char *database, const char *name, const char *viewName,
                     Eid root);
_SXLTOCVIEW *SXLGETTOCVIEW(_SXLCONTEXT *context, const char *database, const char *name,
                           const char *tocName, Eid root);
// The inline script of an element as written in the view's stylesheet: its
// first word (the inline type) into type, the rest into argument (either may
// be NULL; size bytes each). The type buffer, or NULL when the element has no
// script (the buffers then untouched) or the view has no stylesheet.
char *SXLGETELEMENTSCRIPT(_SXLVIEW *view, Eid element, char *type, char *argument, int16_t size);

// ---- Views -----------------------------------------------------------------

// A book window showing the book from the root with the stylesheet of the
// view name: window name (also the text view's name), title (NULL: message
// 321 with the document and view names), destroy callback (slot 0) and view
// flags. NULL with status 2 (no windows, main frame or text view), 10 (no
// stylesheet) or 9 (the text view refuses the book).
_SXLVIEW *SXLNEWVIEW(_SXLBOOK *book, const char *windowName, const char *title, const char *viewName, Eid root,
                     SxlViewCallback destroyed, intptr_t data, int32_t flags);
// A bare text view inside the record's window; NULL as SXLNEWVIEW.
_SXLVIEW *SXLNEWVIEWFROMGUI(_SXLBOOK *book, const SxlWindowRecord *record, const char *viewName, Eid root,
                            SxlViewCallback destroyed, intptr_t data, int32_t flags);
_SXLVIEW *SXLNEWVIEWFROMWINDOWS(_SXLBOOK *book, HWND window, const char *viewName, Eid root,
                                SxlViewCallback destroyed, intptr_t data, int32_t flags);
// Destroys the view with its windows; with view flag 0x08 the book's last
// view also closes the book. A handle that is not a live view is reported (8011).
void SXLDESTROYVIEW(_SXLVIEW *view);
// The text view's window; 0 for NULL or a view without one.
HWND SXLINQVIEWHWND(_SXLVIEW *view);
// Sets slot 0 (destroyed), 1 (position changed) or 2 (size changed); 0, or -1.
int SXLADDVIEWCALLBACK(_SXLVIEW *view, int16_t slot, SxlViewCallback fn, intptr_t data);

// View operations: 0 for success and -1 for failure unless said otherwise.
int16_t SXLREDRAWVIEW(_SXLVIEW *view);
int16_t SXLREBUILDVIEW(_SXLVIEW *view);
// 9 for an element outside the view's root subtree (nothing moves), else 0.
int16_t SXLSCROLLVIEW(_SXLVIEW *view, Eid element, uint8_t forward);
int16_t SXLSETVIEWMODE(_SXLVIEW *view, int16_t mode);
int16_t SXLGETVIEWSELECTION(_SXLVIEW *view, Eid *start, int32_t *startOffset, Eid *end, int32_t *endOffset);
int16_t SXLSETVIEWSELECTION(_SXLVIEW *view, Eid start, int32_t startOffset, Eid end, int32_t endOffset);
int16_t SXLCOPYVIEW(_SXLVIEW *view, int16_t kind);
int16_t SXLSETVIEWZOOMFACTOR(_SXLVIEW *view, double factor);
int16_t SXLZOOMVIEW(_SXLVIEW *view, double factor);
int16_t SXLMAPVIEW(_SXLVIEW *view);
int16_t SXLRAISEVIEW(_SXLVIEW *view);
int16_t SXLUNMAPVIEW(_SXLVIEW *view);
int16_t SXLENABLEVIEW(_SXLVIEW *view, int16_t flag);
int16_t SXLSUGGESTVIEWGEOMETRY(_SXLVIEW *view, int32_t width, int32_t height);
int16_t SXLSTARTVIEWWAIT(_SXLVIEW *view);
int16_t SXLENDVIEWWAIT(_SXLVIEW *view);
// The window record of the book window (else the text view); overwritten by the next call.
const SxlWindowRecord *SXLINQVIEWGUI(_SXLVIEW *view);
int16_t SXLREMOVEVIEWSCROLLBARS(_SXLVIEW *view);
int16_t SXLSCROLLVIEWUP(_SXLVIEW *view);
int16_t SXLSCROLLVIEWDOWN(_SXLVIEW *view);
int16_t SXLLINESCROLLVIEWUP(_SXLVIEW *view);
int16_t SXLLINESCROLLVIEWDOWN(_SXLVIEW *view);
int16_t SXLMAPVIEWTOC(_SXLVIEW *view);
int16_t SXLUNMAPVIEWTOC(_SXLVIEW *view);
// Another root (0: the same) or stylesheet (NULL: the same); 0, 9 (root past
// the book, or refused) or 10 (no such stylesheet); the view is unchanged on failure.
int16_t SXLRESETVIEW(_SXLVIEW *view, Eid root, const char *viewName);
int16_t SXLRESETREVELATORYVIEW(_SXLVIEW *view, int16_t flag);
// Another root or TOC stylesheet for the TOC pane; on a refusal the pane
// keeps its old stylesheet. 0 or -1.
int16_t SXLRESETVIEWTOC(_SXLVIEW *view, Eid root, const char *tocName);
_SXLBOOK *SXLINQBOOK(_SXLVIEW *view);
const char *SXLINQVIEWNAME(_SXLVIEW *view);
Eid SXLINQROOTELEMENT(_SXLVIEW *view);
// ---- Queries ---------------------------------------------------------------

// Runs a query text on the book's full-text index; the query with its hits,
// or NULL. SXLGETERROR then gives 0, 11 (some words do not occur; hits may
// still be there), 12 (syntax error, the book busy with another query, or no
// index), 13 (no word occurs), 14 (no hits) or 4 (memory). While it runs the
// context's pending messages are processed. The third argument is not used.
_SXLQUERY *SXLNEWQUERY(_SXLBOOK *book, const char *text, int16_t unused);
// A new query on the first one's book: 0 first inside second, 1 first not
// inside second, 2 first containing second, 3 first not containing second,
// 4 union, 5 proximity; any other operator means 4. The operands stay.
_SXLQUERY *SXLMERGEQUERIES(_SXLQUERY *first, _SXLQUERY *second, int32_t op);
// A query whose hits are the whole elements of the ids (copied); NULL for a
// count of 0 or less or a book without index.
_SXLQUERY *SXLNEWFAKEQUERY(_SXLBOOK *book, int32_t count, const int32_t *ids);
// Asks a query running on the book to stop; 0.
int SXLCANCELQUERY(_SXLBOOK *book);
int SXLQUERYCANCEL(_SXLBOOK *book);
// Frees the query and its hits; NULL is ignored. A query outlives its book:
// once the book is destroyed, merging or updating with it gives NULL or -1.
void SXLDESTROYQUERY(_SXLQUERY *query);
// Gives the view's text pane the query's hits (NULL: none) and updates its
// TOC hit counts; with the redraw flag repaints the text pane (the NEXT form
// moves to the first hit at or after the top instead). 0, -1 for a query
// whose book is gone.
int SXLQUERYUPDATEFULLTEXT(_SXLQUERY *query, _SXLVIEW *view, int16_t redraw);
int SXLQUERYUPDATEFULLTEXTNEXT(_SXLQUERY *query, _SXLVIEW *view, int16_t redraw);
// Scrolls the view's text pane to the first hit at or after its top, the
// next or the previous hit; 0, or -1 without such a hit or a NULL argument.
int SXLQUERYFIRSTFULLTEXT(_SXLQUERY *query, _SXLVIEW *view);
int SXLQUERYNEXTFULLTEXT(_SXLQUERY *query, _SXLVIEW *view);
int SXLQUERYPREVIOUSFULLTEXT(_SXLQUERY *query, _SXLVIEW *view);
// Does nothing: -1.
int SXLQUERYUPDATETOC(int32_t a, int32_t b, int32_t c, int32_t d);
// Shows the query's hit counts (NULL: none) in the TOC view: mode 0 counts,
// 1 a logarithmic scale, 2 marks, else the context's option 1. 0, or -1
// when the TOC view has no book or no TOC window.
int SXLQUERYUPDATETOCVIEW(_SXLQUERY *query, _SXLTOCVIEW *tocView, int32_t mode);

SXL_END_DECLS

// ---- Annotations ---------------------------------------------------------------

// An annotation as SXLNEXTANNOTATIONSEQUENCE and SXLGETANNOTATIONINFO give it;
// the texts belong to the book's annotation set.
typedef struct SxlAnnotInfo {
    const char *title;
    const char *linkType;    // the annotation type's name ("note", "bookmark", "hyperlink")
    const char *owner;
    const char *targetType;  // the inline type that launching uses
    const char *targetValue; // its argument text
    int32_t time;            // seconds
    int16_t isPublic;        // 1 for public (stored access 0)
} SxlAnnotInfo;

SXL_BEGIN_DECLS
// Adds an annotation of the current user at the element (scope 1 public,
// else private), saves the annotation files and refreshes the views; 0, or -1
// (2267 for an apostrophe in the target type or value).
int SXLADDANNOTATION(_SXLBOOK *book, Eid element, const char *title, int16_t scope, const char *linkType,
                     const char *targetType, const char *targetValue);
// Removes every annotation from memory (nothing saved); 0 or -1.
int SXLCLEARANNOTATIONS(_SXLBOOK *book);
// Writes the public (negative scope) or private annotations to the file; 0 or -1.
int SXLSAVEANNOTATIONS(_SXLBOOK *book, int16_t scope, const char *path);
// Reads an annotation file of the book into its set; 0 or -1.
int SXLLOADANNOTATIONS(_SXLBOOK *book, const char *path);
int SXLSTARTANNOTATIONSEQUENCE(_SXLBOOK *book, Eid element);
int SXLNEXTANNOTATIONSEQUENCE(_SXLBOOK *book, SxlAnnotInfo *info);
// The n-th (from 1) annotation of the element; 0 or -1.
int SXLGETANNOTATIONINFO(_SXLBOOK *book, SxlAnnotInfo *info, Eid element, int16_t n);
// Entry points that do nothing: -1.
int SXLCREATEANNOTATIONWINDOW(int32_t a, int32_t b, int32_t c);
int SXLMAPANNOTATIONWINDOW(int32_t a);
int SXLUNMAPANNOTATIONWINDOW(int32_t a);
// The first annotation of the element with exactly that title: removed (with
// its type's delete handler); -1 when there is none.
int SXLDELETEANNOTATION(_SXLBOOK *book, Eid element, const char *title);
// Launches the first annotation of the element with that title; 0, or -1 for
// a NULL title, no such annotation or an empty target type.
int SXLLAUNCHANNOT(_SXLVIEW *view, Eid element, const char *title);
// Makes an annotation of the named type (any case) at the element; 0, or -1
// when no type has that name.
int SXLADDANNOTATIONASUSER(_SXLVIEW *view, Eid element, const char *name, int16_t isPublic, const char *typeName);
// Shows the view's annotation manager (made on first use): 0; 2 without a
// GUI object or an owner window; -1 when it cannot be made.
int SXLMAPANNOTWINDOW(_SXLVIEW *view);
// Hides it: 0, or -1 without a manager.
int SXLUNMAPANNOTWINDOW(_SXLVIEW *view);
// Sets book callback slot 0 (closing) or 1 (the TOC callback); 0, or -1 for
// a NULL book or another slot.
int SXLADDBOOKCALLBACK(_SXLBOOK *book, int16_t slot, SxlBookCallback fn, intptr_t data);
// Lays every view of the book out again; 0.
int SXLREDRAWALLVIEWS(_SXLBOOK *book);
// ---- Go Back and the view's objects ----
// Moves the view back to the place before its present one: 0, or -1 (one
// beep) when there is nothing earlier or the view keeps no back list.
int16_t SXLVIEWGOBACK(_SXLVIEW *view);
// ---- The active view and script evaluation ----
// Makes the view (NULL: none) the book's active view: 0, or -1 for a NULL
// book or a handle that is not a live view of that book.
int SXLSETACTIVEVIEW(_SXLBOOK *book, _SXLVIEW *view);
// The book's active view; NULL for a NULL book or when it has none.
_SXLVIEW *SXLINQACTIVEVIEW(_SXLBOOK *book);
// The view whose book window is the main frame's active MDI child, or NULL.
_SXLVIEW *SXLGETACTIVEMDIVIEW(_SXLCONTEXT *context);
// Evaluates the expression for the element with the book's element
// directory, index and variables; the result, cut to size - 1 characters,
// in the zero-filled buffer, which is returned (NULL for a NULL book or
// without a buffer).
char *SXLSCRIPTEVALUATE(_SXLBOOK *book, Eid element, const char *text, char *buffer, int16_t size);
// The same with the full-text index of the second book (NULL: the first).
char *SXLMULTIBOOKSCRIPTEVALUATE(_SXLBOOK *book, _SXLBOOK *second, Eid element, const char *text, char *buffer,
                                 int16_t size);
SXL_END_DECLS

// ---- TOC views and element access ---------------------------------------------
SXL_BEGIN_DECLS
// A TOC view of the book from the root with the TOC stylesheet and TOC
// directory of the name, in a TOC window filling the record's window;
// destroy callback in slot 0; flags kept. NULL with status 2 (no windows),
// 10 (no such TOC stylesheet) or 9 (the TOC window refuses the book).
_SXLTOCVIEW *SXLNEWTOCVIEWFROMGUI(_SXLBOOK *book, const SxlWindowRecord *record, const char *tocName, Eid root,
                                  SxlTocViewCallback destroyed, intptr_t data, int32_t flags);
_SXLTOCVIEW *SXLNEWTOCVIEWFROMWINDOWS(_SXLBOOK *book, HWND window, const char *tocName, Eid root,
                                      SxlTocViewCallback destroyed, intptr_t data, int32_t flags);
// Destroys the TOC view with its TOC window (slot 0 told first); a handle
// that is not a live TOC view is reported (8011).
void SXLDESTROYTOCVIEW(_SXLTOCVIEW *tocView);
// Another root (0: the same) or TOC stylesheet and directory (NULL: the
// same); the TOC view stays listed under the root and name it was made with.
// 0, or -1 (status 10 when the stylesheet cannot be loaded).
int SXLRESETTOCVIEW(_SXLTOCVIEW *tocView, Eid root, const char *tocName);
// Sets slot 0 (destroyed: 0, 0), 1 (entry clicked: element, click count)
// or 2 (the TOC changed: 0, 0); 0, or -1.
int SXLADDTOCVIEWCALLBACK(_SXLTOCVIEW *tocView, int16_t slot, SxlTocViewCallback fn, intptr_t data);
// The window record {0, 0, 0, TOC window}; one record, overwritten by the
// next call. NULL without a TOC window.
const SxlWindowRecord *SXLINQTOCVIEWGUI(_SXLTOCVIEW *tocView);
HWND SXLINQTOCVIEWHWND(_SXLTOCVIEW *tocView);
_SXLBOOK *SXLINQTOCVIEWBOOK(_SXLTOCVIEW *tocView);
// The value of the named attribute (any case) of an attribute text, unquoted,
// at most size - 1 characters, in buffer: the buffer, or NULL when the name
// is absent. The context is not used.
char *SXLPARSEATTRIBUTE(_SXLCONTEXT *context, const char *text, const char *name, char *buffer, int16_t size);
// The first element in document order whose start tag gives the attribute
// that value, or 0 (also for a NULL or empty name or value; 4255 for a book
// without a full-text index).
Eid SXLGETELEMENT(_SXLBOOK *book, const char *name, const char *value);
// The book's TOC callback (book slot 1), which then takes every link
// followed from a TOC: (book, data, element, 0). 0, or -1 for a NULL book.
int SXLSETTOCCALLBACK(_SXLBOOK *book, SxlBookCallback fn, intptr_t data);
// Entry points that do nothing: -1 (SXLINQTOCHWND: 0).
int SXLCREATETOCWINDOW(int32_t a, int32_t b, int32_t c);
int SXLCREATETOCWINDOWFROMWINDOWS(int16_t a, int32_t b);
int SXLMAPTOCWINDOW(int32_t a);
int SXLUNMAPTOCWINDOW(int32_t a);
int SXLINQTOCHWND(int32_t a);
int SXLCREATELOOKUPWINDOW(int32_t a, int32_t b, int32_t c);
int SXLMAPLOOKUPWINDOW(int32_t a);
int SXLUNMAPLOOKUPWINDOW(int32_t a);
// Runs the query text in the view as its book window's search panel does:
// -1 for a NULL view, 2 for a view without a book window, else 0 whatever
// the query gave.
int16_t SXLPERFORMVIEWQUERY(_SXLVIEW *view, const char *text);
SXL_END_DECLS
