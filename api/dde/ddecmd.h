// The commands of the reader's DDE service: book topics, the execute loop of
// "qor-script" calls with the "qor-link", "qor-raster", "qor-vector" and
// "qor-quit" commands, and "qor-eval" requests. Portable: everything the
// commands do to books, views, graphic windows and the main window goes
// through a DdeHost, which the server gives the SXL functions and tests give
// a recording fake.
#pragma once

#include <cstdint>

#include "bookstore/et.h"

struct _SXLCONTEXT;
struct _SXLBOOK;
struct _SXLVIEW;
struct _SXLGRAPHIC;

// Strings of the command language in the program's string table.
enum {
    DDE_STR_BOOK_TOPIC = 2501,
    DDE_STR_SCRIPT = 2502,
    DDE_STR_EVAL = 2503,
    DDE_STR_KEY_BOOK = 2504,
    DDE_STR_KEY_STYLESHEET = 2505,
    DDE_STR_KEY_COLLECTION = 2506,
    DDE_STR_KEY_WINDOW = 2507,
    DDE_STR_KEY_DATABASE = 2508,
    DDE_STR_KEY_SHOWTOC = 2509,
    DDE_STR_KEY_ROOT = 2510,
    DDE_STR_KEY_RNAME = 2511,
    DDE_STR_KEY_RVALUE = 2512,
    DDE_STR_KEY_TARGET = 2513,
    DDE_STR_KEY_TNAME = 2514,
    DDE_STR_KEY_TVALUE = 2515,
    DDE_STR_KEY_FILENAME = 2516,
    DDE_STR_KEY_TITLE = 2517,
    DDE_STR_OFF = 2518,
    DDE_STR_UNTITLED = 2520,
    DDE_STR_LINK = 2521,
    DDE_STR_RASTER = 2522,
    DDE_STR_VECTOR = 2523,
    DDE_STR_QUIT = 2524,
    DDE_STR_DEFAULT_STYLES = 2525,
    DDE_STR_FIGURE_PATH = 2526,
    DDE_STR_BOX_CAPTION = 2527,
    DDE_STR_NO_GRAPHIC = 2528,
    DDE_STR_LINK_NEEDS_BOOK = 2529,
    DDE_STR_NO_BOOK = 2530,
    DDE_STR_NO_VIEW = 2531,
    DDE_STR_SERVICE = 2532,
    DDE_STR_HELP = 2533,
    DDE_STR_STATUS = 2534,
    DDE_STR_SYSTEM = 2535
};

enum {
    DDE_COMMAND_SIZE = 1024,  // an evaluated command line, an evaluated answer
    DDE_VALUE_SIZE = 256,     // a value of a command's attribute list
    DDE_NUMBER_SIZE = 21,     // an evaluated number
    DDE_SHOWTOC_SIZE = 6,
    DDE_VIEW_FLAGS = 0x03,    // the flags of a view a link makes
    DDE_VIEW_TOC = 0x20,      // ... with its TOC pane
    DDE_LINK_SCROLL_MODE = 0  // a link's target is gone to as SXLSCROLLVIEW mode 0 does
};

// What the commands need of the reader.
class DdeHost {
public:
    virtual ~DdeHost() = default;
    // A text of the string table; "" when it has none.
    virtual const char *text(int id) = 0;
    // The expression evaluated in the book at the element into buffer (size
    // bytes); NULL when it cannot be evaluated.
    virtual char *evaluate(_SXLBOOK *book, Eid element, const char *expression, char *buffer, int size) = 0;
    virtual const char *bookName(_SXLBOOK *book) = 0;
    virtual const char *bookDatabase(_SXLBOOK *book) = 0;
    // The open book of a database and name, NULL when none.
    virtual _SXLBOOK *findBook(_SXLCONTEXT *context, const char *database, const char *name) = 0;
    // A book opened now (no close callback, no flags); NULL when it cannot be.
    virtual _SXLBOOK *openBook(_SXLCONTEXT *context, const char *database, const char *name) = 0;
    // The cache of books that conversations hold open.
    virtual _SXLBOOK *openCachedBook(_SXLCONTEXT *context, const char *database, const char *name) = 0;
    virtual void closeCachedBook(_SXLBOOK *book) = 0;
    // The element whose attribute name has the value; 0 when none.
    virtual Eid findElement(_SXLBOOK *book, const char *name, const char *value) = 0;
    virtual _SXLVIEW *activeView(_SXLBOOK *book) = 0;
    virtual _SXLVIEW *newView(_SXLBOOK *book, const char *styles, const char *title, Eid root, int32_t flags) = 0;
    virtual void resetView(_SXLVIEW *view, Eid root) = 0;
    virtual Eid rootElement(_SXLVIEW *view) = 0;
    // Scrolls the view to the target with the forward flag of SXLSCROLLVIEW.
    virtual void scrollView(_SXLVIEW *view, Eid target, uint8_t forward) = 0;
    // Makes the view the book's active one and shows it.
    virtual void showView(_SXLBOOK *book, _SXLVIEW *view) = 0;
    virtual _SXLGRAPHIC *newGraphic(_SXLCONTEXT *context, const char *title, bool vector) = 0;
    virtual bool loadGraphic(_SXLGRAPHIC *graphic, const char *path) = 0;
    virtual void mapGraphic(_SXLGRAPHIC *graphic) = 0;
    virtual void destroyGraphic(_SXLGRAPHIC *graphic) = 0;
    // The context's wait cursor (SXLSTARTWAIT, SXLENDWAIT).
    virtual void startWait(_SXLCONTEXT *context) = 0;
    virtual void endWait(_SXLCONTEXT *context) = 0;
    // A plain OK box without owner, captioned with string 2527.
    virtual void errorBox(const char *text) = 0;
    // Ends the message loop.
    virtual void quit() = 0;
    // Maps the main window when it exists and is minimized or hidden.
    virtual void raiseMainWindow(_SXLCONTEXT *context) = 0;
};

// Runs one command line (evaluated first in the book at the element when
// there is a book); 1 success, 0 failure or a word that runs nothing.
int DDEcmdRun(DdeHost *host, _SXLCONTEXT *context, _SXLBOOK *book, Eid element, const char *script);
// The execute loop over the calls of text (changed in place): the result of
// the last command run, 0 when none ran.
int DDEcmdExecute(DdeHost *host, _SXLCONTEXT *context, _SXLBOOK *book, char *text);
// The answer of a request item (changed in place) in answer (size bytes); its
// length, 0 when the item is no "qor-eval" call or the answer is empty.
int DDEcmdRequest(DdeHost *host, _SXLBOOK *book, char *item, char *answer, int size);
// A topic text (changed in place) as a conversation opens it: 0 accepted, with
// *book the book the topic opened through the cache or NULL; -1 refused.
int DDEcmdOpenTopic(DdeHost *host, _SXLCONTEXT *context, char *topic, _SXLBOOK **book);
// The number an expression evaluates to in the book at element 1; 0 without
// a book or for an empty result.
Eid DDEcmdNumber(DdeHost *host, _SXLBOOK *book, const char *expression);
