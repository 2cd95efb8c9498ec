// Views: making a view (a book window with its panes, or a bare text view in
// an application's window), its variables and hooks, the annotation-kind
// items of its window, the view event dispatcher, and its destruction. The
// operations on a made view are in api/sxlviewops.cpp; the windows are the
// window side's (api/sxlview.h).
#include "api/sxlview.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "api/print/sxlprintint.h"
#include "api/sxlactive.h"
#include "api/sxlannot.h"
#include "api/sxlexref.h"
#include "api/sxlgoback.h"
#include "api/sxlhist.h"
#include "api/sxlscript.h"
#include "api/sxlviewcmd.h"
#include "api/sxlquery.h"
#include "bookstore/annot.h"
#include "bookstore/hist.h"
#include "core/char.h"
#include "core/hash.h"
#include "core/ilist.h"
#include "core/os.h"
#include "core/path.h"
#include "style/sty.h"

namespace {

// Makes the views of a book, lists them in the book's table, routes their window events and takes
// them down. The public makers create the windows and panes first and hand them to _SXLbuildView,
// which owns them from then on, whether it succeeds or fails. It loads the stylesheets, lists the
// view, attaches the book to the panes and links the window to the view last. From there window
// events arrive at _SXLviewEvent, which picks a handler from one route table. _SXLdestroyView
// undoes this in a fixed order and may close the book after its last view.
enum {
    VIEW_VARIABLES_LOG2 = 2,
    VIEW_EXREFS_BUCKETS = 7,
    BACK_LIST_EVENTS = 16,
    BACK_LIST_GENRES = 0x60, // genres 5 (launched scripts) and 6 (positions)
    TITLE_SIZE = 256,
    STYLE_SCALE = 100,
    ITEM_TEXT_SIZE = 128
};

const char *kTocPaneName = "toc_pane";
const char *kGuiPaneName = "browser";

// The views of the book, each once.
std::vector<_SXLVIEW *> _SXLviewsOf(_SXLBOOK *b)
{
    std::vector<_SXLVIEW *> out;
    intptr_t value;
    if (b && b->views && HASHfirst(b->views))
        while (HASHnext(b->views, nullptr, &value)) {
            _SXLVIEW *v = (_SXLVIEW *)value;
            if (!v) continue;
            bool seen = false;
            // One view can turn up more than once in the table, so it is compared with those
            // already collected. The result is a separate list, which lets a caller unlist views
            // while it walks.
            for (_SXLVIEW *w : out) seen = seen || w == v;
            if (!seen) out.push_back(v);
        }
    return out;
}

// A message of the locale formatted with typed arguments into out (size bytes).
template <class... A>
const char *_SXLformatMessage(_SXLCONTEXT *c, int number, char *out, size_t size, const A &...a)
{
    const char *format = _SXLmessage(c, number);
    // The extra element keeps the array from having length zero when a message takes no arguments;
    // the count passed on leaves it out.
    FmtArg v[sizeof...(A) + 1] = {_FMTarg(a)...};
    FMTformat(out, size, format ? format : "", v, (int)sizeof...(A));
    return out;
}

// The names of the book's stylesheets of each kind (extensions ".V", ".TV"
// and ".PV"), without the extension, in directory order: one read of the
// folder for all three lists.
enum { STYLE_KINDS = 3 };
void _SXLstyleChoices(_SXLBOOK *b, Ilist *names[STYLE_KINDS])
{
    static const char *const kExtensions[STYLE_KINDS] = {".V", ".TV", ".PV"};
    if (!b || !b->book) return;
    char dir[PATH_SIZE];
    if (!PATHfindStyles(b->context->dataDir, ETgetDatabase(b->book, 0), ETgetBookName(b->book, 0), nullptr, dir,
                        nullptr))
        return;
    OsDir *d = OSopenDir(dir);
    if (!d) return;
    for (const char *name = OSreadDir(d, 2); name; name = OSreadDir(d, 2)) {
        size_t n = strlen(name);
        for (int k = 0; k < STYLE_KINDS; k++) {
            size_t ext = strlen(kExtensions[k]);
            // A name that is nothing but the extension is skipped, and so is a base name that
            // would leave no room for its terminator in the buffer below.
            if (!names[k] || n <= ext || n - ext >= PATH_SIZE) continue;
            // The dot is part of the comparison, which keeps the kinds apart: for "full.tv" the
            // last two characters "tv" fail against ".V", while the last three match ".TV". Case
            // is ignored.
            bool match = true;
            for (size_t i = 0; i < ext; i++)
                match = match &&
                        CHARlower[(unsigned char)name[n - ext + i]] == CHARlower[(unsigned char)kExtensions[k][i]];
            if (!match) continue;
            char base[PATH_SIZE];
            memcpy(base, name, n - ext);
            base[n - ext] = '\0';
            // "full.v" and "full.V" both reduce to "full", so a name already in the list is not
            // added again.
            if (!ILISTget(names[k], base)) ILISTappend(names[k], base, nullptr);
        }
    }
    OScloseDir(d);
}

// The book window's menus, panes and choice lists.
void _SXLsetupBookWindow(_SXLVIEW *v)
{
    _SXLBOOK *b = v->book;
    _SXLCONTEXT *c = b->context;
    SxlBookWindow *w = v->bookWindow;
    char form[PATH_SIZE] = "";
    const char *formFile = nullptr;
    if (PATHfindQrs(c->dataDir, ETgetDatabase(b->book, 0), ETgetBookName(b->book, 0), nullptr, form) &&
        OSfileType(form) == 1)
        formFile = form;
    // Unlike _SXLbookWindowFlags, which works from the requested flags before any pane exists,
    // this looks at the TOC pane itself. _SXLbuildView may have dropped that pane, and the menus
    // must then not offer two panes.
    int menuFlags = (v->tocView && (v->flags & SXL_VIEW_TWO_PANES) ? SXL_BW_TWO_PANES : 0) |
                    (b->index && (v->flags & (SXL_VIEW_TWO_PANES | SXL_VIEW_SEARCH)) ? SXL_BW_SEARCH : 0);
    if (v->tocView && v->textView)
        w->setPanes(v->tocView, v->textView);
    else
        w->setSinglePane(v->tocView, v->tocView ? nullptr : v->textView);
    w->initMenus(menuFlags, formFile, c->privateDir, c->publicDir);
    Ilist *lists[STYLE_KINDS] = {ILISTnew(0, 0, nullptr, nullptr), ILISTnew(0, 0, nullptr, nullptr),
                                 ILISTnew(0, 0, nullptr, nullptr)};
    _SXLstyleChoices(b, lists);
    // The text and TOC stylesheet choices go to two-pane views alone; the print choices are set
    // for either layout.
    if (v->flags & SXL_VIEW_TWO_PANES) {
        w->setStyleChoices(0, lists[0]);
        w->setStyleChoices(1, lists[1]);
    }
    w->setPrintStyleChoices(lists[2]);
    // The lists end here, so a window implementation must take what it needs from them during the
    // calls above and not keep the pointers.
    for (Ilist *l : lists) ILISTdestroy(l);
    w->setHasHits(false);
    w->enableCopy(false);
    w->enableGoBack(false);
}

bool _SXLsetViewVariables(_SXLVIEW *v)
{
    _SXLBOOK *b = v->book;
    const char *database = ETgetDatabase(b->book, 0);
    const char *name = ETgetBookName(b->book, 0);
    char path[PATH_SIZE], root[24];
    snprintf(root, sizeof root, "%ld", (long)(int32_t)v->root);
    // The chain stops at the first path or variable that fails, leaving the later ones unset. The
    // path buffer is used for both folders, so the first has to be stored before the second is
    // formatted.
    return PATHformat(path, PATH_BOOK, database, name) && _SXLsetViewVariable(v, "book_dir", path) &&
           PATHformat(path, PATH_BOOK_FIGURES, database, name) && _SXLsetViewVariable(v, "fig_dir", path) &&
           _SXLsetViewVariable(v, "book_name", name) && _SXLsetViewVariable(v, "coll_dir", database) &&
           _SXLsetViewVariable(v, "root", root);
}

// ---- The view event dispatcher ----------------------------------------------------

typedef void (*SxlEventHandler)(_SXLVIEW *view, intptr_t a, intptr_t b, intptr_t c);

// Passing true lets the close command take the book along when this was its last view and the view
// carries SXL_VIEW_CLOSES_BOOK.
void _SXLcloseViewCommand(_SXLVIEW *v, intptr_t, intptr_t, intptr_t) { _SXLdestroyView(v, true); }
// The search panel's text, Next, Previous and Clear Search.
void _SXLqueryEvent(_SXLVIEW *v, intptr_t text, intptr_t, intptr_t) { _SXLviewQuery(v, &v->query, (const char *)text); }
void _SXLnextHitCommand(_SXLVIEW *v, intptr_t, intptr_t, intptr_t) { _SXLviewStepHit(v, v->query, true); }
void _SXLpreviousHitCommand(_SXLVIEW *v, intptr_t, intptr_t, intptr_t) { _SXLviewStepHit(v, v->query, false); }
void _SXLclearSearchCommand(_SXLVIEW *v, intptr_t, intptr_t, intptr_t) { _SXLclearSearch(v, &v->query, 1); }
// The book window became the active MDI child.
void _SXLactivatedEvent(_SXLVIEW *v, intptr_t, intptr_t, intptr_t) { _SXLviewActivated(v); }
void _SXLhelpTopicEvent(_SXLVIEW *v, intptr_t topic, intptr_t, intptr_t)
{
    if (v->book && topic) _SXLhelpTopic(v->book->context, (const char *)topic);
}

// Event and command (for event 0; -1 any value) to handler. The entries of
// the search, annotation, journal, dispatcher and printing families join here.
struct SxlEventRoute {
    int16_t event;
    intptr_t command;
    SxlEventHandler handler;
};
// Searched from the top, and the first match wins. Several commands may share a handler because
// the dispatcher passes the command on as the first value, which is how the zoom handler can tell
// in from out. An event other than 0 needs -1 as its command here, since command values are
// compared for event 0 alone.
const SxlEventRoute _sxlEventRoutes[] = {
    {0, CMD_CLOSE, _SXLcloseViewCommand},
    {0, CMD_GO_BACK, _SXLgoBackCommand},
    {VIEW_EV_MINIMIZED, -1, _SXLhideExrefsEvent},
    {VIEW_EV_RESTORED, -1, _SXLshowExrefsEvent},
    {VIEW_EV_APP_COMMAND, -1, _SXLappCommandEvent},
    {0, CMD_ZOOM_IN, _SXLzoomCommand},
    {0, CMD_ZOOM_OUT, _SXLzoomCommand},
    {0, CMD_ZOOM_RESET, _SXLzoomCommand},
    {0, CMD_SHOW_TOC, _SXLpaneCommand},
    {0, CMD_HIDE_TOC, _SXLpaneCommand},
    {0, CMD_SHOW_TEXT, _SXLpaneCommand},
    {0, CMD_HIDE_TEXT, _SXLpaneCommand},
    {VIEW_EV_QUERY, -1, _SXLqueryEvent},
    {0, CMD_NEXT_HIT, _SXLnextHitCommand},
    {0, CMD_PREVIOUS_HIT, _SXLpreviousHitCommand},
    {0, CMD_CLEAR_SEARCH, _SXLclearSearchCommand},
    // Copy, restyle, export, new window, element objects, journal, book and
    // exit commands, the TOC pane's select mode.
    {0, CMD_COPY, _SXLcopyCommand},
    {0, CMD_COPY_SGML, _SXLcopyCommand},
    {0, CMD_COPY_TAGGED, _SXLcopyCommand},
    {0, CMD_COPY_PLAIN, _SXLcopyCommand},
    {VIEW_EV_STYLE, -1, _SXLrestyleEvent},
    {VIEW_EV_EXPORT, -1, _SXLexportEvent},
    {0, CMD_VIEW_NEW_WINDOW, _SXLnewWindowCommand},
    {0, CMD_SCRIPT_LAUNCH, _SXLscriptObjectEvent},
    {0, CMD_SCRIPT_ACTIVATE, _SXLscriptObjectEvent},
    {0, CMD_SCRIPT_CLOSE, _SXLscriptObjectEvent},
    {0, CMD_NEW_JOURNAL, _SXLjournalCommand},
    {0, CMD_JOURNAL, _SXLjournalCommand},
    {0, CMD_CLOSE_BOOK, _SXLcloseBookCommand},
    {0, CMD_VIEW_EXIT, _SXLexitCommand},
    {0, CMD_TOC_SELECT_ON, _SXLtocSelectCommand},
    {0, CMD_TOC_SELECT_OFF, _SXLtocSelectCommand},
    // Other families add their entries below, one line each.
    // Printing and the active view.
    {VIEW_EV_PRINT, -1, _SXLprintViewEvent},
    {VIEW_EV_ACTIVATED, -1, _SXLactivatedEvent},
    {VIEW_EV_HELP, -1, _SXLhelpTopicEvent},
};

} // namespace

// Removes the view from the table wherever it is listed, repeating until a full walk no longer
// meets it. Views of the same name and root share a key: with two views under "full|1", removing
// one could leave a plain lookup of that key empty although the other is still listed. In that
// case the other is entered again. A null key skips this second part, as the teardown of a whole
// book does.
void _SXLunlistView(HashTable *table, _SXLVIEW *v, const char *key)
{
    if (!table) return;
    for (;;) {
        bool found = false;
        intptr_t value;
        if (HASHfirst(table))
            while (HASHnext(table, nullptr, &value))
                if (value == (intptr_t)v) found = true;
        if (!found) break;
        HASHforgetValue(table, (intptr_t)v);
    }
    if (!key) return;
    const char *k;
    intptr_t value;
    _SXLVIEW *other = nullptr;
    if (HASHfirst(table))
        while (HASHnext(table, &k, &value))
            if (value && strcmp(k, key) == 0 && !other) other = (_SXLVIEW *)value;
    if (other && !HASHget(table, key)) HASHputDup(table, key, (intptr_t)other);
}

// The key is built from the name and root as they are now, so both must be set first.
// _SXLdestroyView builds it again from the same fields. A second view with the same key is added
// beside the first and does not replace it.
bool _SXLlistView(_SXLVIEW *v)
{
    char key[PATH_SIZE + 16];
    return v->book && _SXLviewKey(key, v->name, v->root) && HASHputDup(v->book->views, key, (intptr_t)v);
}

// Stores the pointer that the context's string table returns for the text, so the view does not
// own its variable values. A null value is stored as empty text. The call fails once the view has
// lost its book, because the string table is reached through it.
bool _SXLsetViewVariable(_SXLVIEW *v, const char *name, const char *value)
{
    _SXLCONTEXT *c = v && v->book ? v->book->context : nullptr;
    if (!c || !c->strings || !v->variables) return false;
    const char *text = HASHput(c->strings, value ? value : "", 1);
    return text && HASHput(v->variables, name, (intptr_t)text);
}

// Search needs an index as well as a flag. A two-pane view of an indexed book gets both bits, the
// same view without an index gets the two-pane bit alone, and a search view without an index gets
// 0.
int _SXLbookWindowFlags(int32_t f, bool hasIndex)
{
    return ((f & SXL_VIEW_TWO_PANES) ? SXL_BW_TWO_PANES : 0) |
           (hasIndex && (f & (SXL_VIEW_TWO_PANES | SXL_VIEW_SEARCH)) ? SXL_BW_SEARCH : 0);
}

// Two-pane windows get a suffix for their orientation: "main" becomes "main_v" for a value above 0
// and "main_h" for 0 or less. Single-pane windows keep the plain name. Text that does not fit in
// size bytes is cut off.
const char *_SXLbookWindowName(char *out, int size, const char *windowName, int32_t f, int32_t orientation)
{
    const char *name = windowName ? windowName : "";
    if (f & SXL_VIEW_TWO_PANES)
        snprintf(out, (size_t)size, orientation > 0 ? "%s_v" : "%s_h", name);
    else
        snprintf(out, (size_t)size, "%s", name);
    return out;
}

// Records the size in whole points, truncated: 1000 pixels at 1.5 pixels per point give "666". A
// factor of 0 or less counts as 1. Both variables are set before the size callback runs, so the
// callback can read the new values.
void _SXLviewSized(_SXLVIEW *v, int32_t width, int32_t height, double pixelsPerPoint)
{
    if (!v || !v->book || !v->book->context || !v->book->context->strings) return;
    if (pixelsPerPoint <= 0) pixelsPerPoint = 1;
    char text[24];
    snprintf(text, sizeof text, "%d", (int)(width / pixelsPerPoint));
    _SXLsetViewVariable(v, "hsize", text);
    snprintf(text, sizeof text, "%d", (int)(height / pixelsPerPoint));
    _SXLsetViewVariable(v, "vsize", text);
    SxlViewSlot &s = v->callbacks[SXL_VIEW_SLOT_SIZE];
    if (s.fn) s.fn(v, s.data, 0, 0, 0);
}

// The reason decides how far a new position spreads. Below 2, the TOC marks the entry and scrolls
// to it, and the position is recorded. At 2, the TOC marks the entry and the callback runs, but
// nothing is scrolled or recorded. Above 2, the position is recorded without scrolling the TOC.
void _SXLpositionChanged(_SXLVIEW *v, Eid top, int reason)
{
    if (!v) return;
    if (v->tocView) {
        v->tocView->setCurrentElement(top);
        if (reason < 2) v->tocView->scrollToElement(top);
    }
    SxlViewSlot &s = v->callbacks[SXL_VIEW_SLOT_POSITION];
    if (s.fn) s.fn(v, s.data, (intptr_t)top, reason, 0);
    if (reason == 2) return;
    // The back list and the recording journals.
    _SXLpositionRecorded(v, top, reason);
}

void _SXLviewEvent(SxlBookWindow *window, int16_t event, intptr_t a, intptr_t b, intptr_t c)
{
    if (!window) return;
    _SXLVIEW *v = window->view();
    // The view is found through its window, so events that arrive before _SXLbuildView has linked
    // the two, or after destruction has begun to clear the tag, have nothing to act on and are
    // dropped.
    if (!v || v->tag[0] != SXL_TAG_ALIVE) return;
    for (const SxlEventRoute &r : _sxlEventRoutes)
        if (r.event == event && (r.command == -1 || (event == 0 && r.command == a))) {
            // The handler may destroy the view, as the Close command does, so neither the view nor
            // the window is touched after it returns.
            r.handler(v, a, b, c);
            return;
        }
    // The annotation events and commands.
    if (event == 0 ? _SXLannotViewCommand(v, (int)a) : _SXLannotViewEvent(v, event, a, b)) return;
}

void _SXLaddAnnotationKinds(_SXLVIEW *v)
{
    if (!v || !v->bookWindow || !v->textView || !v->book) return;
    _SXLCONTEXT *c = v->book->context;
    if (!c || !c->gui || !c->annotTypes) return;
    // Counts the items added, not the types, because enableAnnotationKind addresses items by
    // position. A type of kind 2 adds two: with a plain type followed by one of kind 2, the items
    // are 0 (add), 1 (start link) and 2 (add). They all start disabled.
    int kind = 0;
    char text[ITEM_TEXT_SIZE];
    void *data;
    ILISTcursorSet(c->annotTypes, 1);
    // The types are gathered before the window is called, so the walk over the list's own cursor
    // is finished by then.
    std::vector<_SXLANNOTSCRIPT *> types;
    while (ILISTcursorNext(c->annotTypes, nullptr, &data))
        if (data) types.push_back((_SXLANNOTSCRIPT *)data);
    for (_SXLANNOTSCRIPT *t : types) {
        const char *display = t->displayName ? t->displayName : t->name;
        if (t->kind == 2) {
            _SXLformatMessage(c, SXL_MSG_START_LINK, text, sizeof text, display);
            // The item carries the type's address as its data, so the type has to stay in place as
            // long as the window can hand that value back.
            v->bookWindow->addAnnotationKind(12, text, (intptr_t)t);
            v->bookWindow->enableAnnotationKind(kind++, false);
        }
        _SXLformatMessage(c, SXL_MSG_ADD_ANNOT, text, sizeof text, display);
        v->bookWindow->addAnnotationKind(13, text, (intptr_t)t);
        v->bookWindow->enableAnnotationKind(kind++, false);
    }
}

// Takes ownership of the window and both panes, on failure too. A missing TOC stylesheet or a TOC
// pane that refuses the book costs the view just that pane; a missing text stylesheet or a text
// pane that refuses the book ends the build with a null result.
_SXLVIEW *_SXLbuildView(_SXLBOOK *b, SxlBookWindow *window, SxlTextPane *text, SxlTocPane *toc,
                        const char *viewName, Eid root, SxlViewCallback destroyed, intptr_t data, int32_t flags)
{
    _SXLCONTEXT *c = b ? b->context : nullptr;
    _SXLVIEW *v = c && viewName ? (_SXLVIEW *)OScalloc(sizeof(_SXLVIEW)) : nullptr;
    if (v) v->variables = HASHnew(VIEW_VARIABLES_LOG2);
    if (v) v->name = HASHput(c->strings, viewName, 1);
    // No usable record exists yet, so the windows are deleted here by hand. Later failures leave
    // that to _SXLdestroyView.
    if (!v || !v->variables || !v->name) {
        if (v) HASHdestroy(v->variables);
        OSfree(v);
        delete text;
        delete toc;
        delete window;
        _SXLsetStatus(SXL_STATUS_GUI);
        return nullptr;
    }
    v->book = b;
    // Set before the first failure that goes through _SXLdestroyView, which begins by checking
    // these tags.
    v->tag[0] = v->tag[1] = SXL_TAG_ALIVE;
    v->root = root;
    v->textView = text;
    v->tocView = toc;
    v->bookWindow = window;
    v->annotSet = b->annotations;
    v->flags = flags;
    v->styleSheet = _SXLloadViewStyleSheet(v, viewName, PATHtemplate(PATH_STYLE_V, nullptr), v->styleFile,
                                           STYLE_SCALE);
    // The destroy callback is stored near the end of the build, so the application is not called
    // back for a view it never received.
    if (!v->styleSheet) {
        _SXLsetStatus(SXL_STATUS_NO_SHEET);
        _SXLdestroyView(v, false);
        return nullptr;
    }
    if (flags & SXL_VIEW_REVEAL) STYsetRevealedElement(v->styleSheet, root);
    const char *tocName = _SXLmessage(c, SXL_MSG_TOC_NAME);
    if (v->tocView) {
        v->tocStyleSheet = tocName ? _SXLloadViewStyleSheet(v, tocName, PATHtemplate(PATH_STYLE_TV, nullptr),
                                                            v->tocStyleFile, STYLE_SCALE)
                                   : nullptr;
        if (!v->tocStyleSheet) {
            delete v->tocView;
            v->tocView = nullptr;
        }
    }
    v->exrefs = HASHnewLong(VIEW_EXREFS_BUCKETS);
    if (v->textView) v->textView->setAnnotations(v->annotSet);
    _SXLlistView(v);
    if (flags & (SXL_VIEW_BACK_LIST | SXL_VIEW_BACK_LIST_TOO)) {
        v->backList = HISTnew(v->name);
        if (v->backList) {
            HISTsetMaxEvents(v->backList, BACK_LIST_EVENTS);
            HISTsetGenreMask(v->backList, BACK_LIST_GENRES);
        }
        v->backState = 1;
    }
    if (v->tocView) {
        if (!v->tocView->setBook(b->book, root, tocName, v->tocStyleSheet, v)) {
            delete v->tocView;
            v->tocView = nullptr;
        }
        v->tocName = tocName ? HASHput(c->strings, tocName, 1) : nullptr;
    }
    if (!v->textView || !v->textView->setBook(b->book, root, v->styleSheet, v)) {
        _SXLsetStatus(SXL_STATUS_NO_INDEX_ROOT);
        _SXLdestroyView(v, false);
        return nullptr;
    }
    v->textView->setCopyFormat((int)(c->options[4] & 0xFFFF));
    // Menus and layout depend on which panes are left, so this waits until both panes have
    // answered setBook.
    if (v->bookWindow) _SXLsetupBookWindow(v);
    _SXLsetViewVariables(v);
    v->callbacks[SXL_VIEW_SLOT_DESTROYED] = {destroyed, data};
    if (v->bookWindow) {
        // This link opens the way for events, so it is made once the panes, variables and destroy
        // callback are in place. The application's slot below is told last and sees a complete
        // view.
        v->bookWindow->setView(v);
        if (flags & SXL_VIEW_FRAME_OPTION) v->bookWindow->setOption(1);
    }
    _SXLcall(c, SXL_SLOT_VIEW_MADE, (intptr_t)b, (intptr_t)v, 0, 0);
    return v;
}

// The order matters throughout. The destroy callback runs while the view still has its book, panes
// and query. The element objects close before their table goes, and the panes go before the
// stylesheets they were given. With closeBook set, the book may be closed too, but as the last
// step, after the view is freed.
void _SXLdestroyView(_SXLVIEW *v, bool closeBook)
{
    if (_SXLprintDefersViewDestroy(v, closeBook)) return; // done when the print returns
    if (!v || !_SXLbeginDestroy(v->tag, "SXLdestroyView")) return;
    SXLUNMAPVIEW(v);
    SxlViewSlot &s = v->callbacks[SXL_VIEW_SLOT_DESTROYED];
    if (s.fn) s.fn(v, s.data, 0, 0, 0);
    SXLCLOSEALLEXREFS(v);
    HASHdestroyLong(v->exrefs);
    v->exrefs = nullptr;
    _SXLBOOK *b = v->book;
    char key[PATH_SIZE + 16];
    if (b) _SXLunlistView(b->views, v, _SXLviewKey(key, v->name, v->root) ? key : nullptr);
    _SXLforgetActiveView(v, closeBook);
    HISTfree(v->backList);
    v->backList = nullptr;
    SXLDESTROYQUERY(v->query);
    v->query = nullptr;
    // Worked out after the view has left the table, so an empty list means no other view remains,
    // and before the record is freed, because the view's flags are needed. The result is used at
    // the very end.
    bool closing = closeBook && (v->flags & SXL_VIEW_CLOSES_BOOK) && b && _SXLviewsOf(b).empty();
    // The window drops its pane pointers first, since the panes are deleted before it.
    if (v->bookWindow) v->bookWindow->forgetPanes();
    delete v->textView;
    delete v->tocView;
    delete v->selectionToc;
    v->textView = nullptr, v->tocView = v->selectionToc = nullptr;
    STYdestroy(v->selectionStyleSheet);
    STYdestroy(v->styleSheet);
    STYdestroy(v->tocStyleSheet);
    delete v->bookWindow;
    HASHdestroy(v->variables);
    _SXLannotForgetView(v);
    _SXLscriptForgetView(v);
    v->tag[0] = v->tag[1] = 0;
    OSfree(v);
    if (closing) _SXLcloseBookWithNotice(b, false);
}

// Clearing the view's book makes _SXLdestroyView skip the table and the closing of the book, which
// is already under way. A null book gives an empty list, so the loop body does not run.
void _SXLdestroyViewsOfBook(_SXLBOOK *b)
{
    if (b) b->activeView = nullptr;
    for (_SXLVIEW *v : _SXLviewsOf(b)) {
        SXLCLOSEALLEXREFS(v); // while the view still knows its book: the annotations' objects too
        _SXLunlistView(b->views, v, nullptr);
        v->book = nullptr;
        _SXLdestroyView(v, false);
    }
}

// Expects a usable book with a context, since both are read before SXLNEWVIEW checks anything. The
// null title makes SXLNEWVIEW compose one, and the same message text serves as window name and
// view name.
_SXLVIEW *_SXLnewFirstView(_SXLBOOK *b)
{
    const char *name = _SXLmessage(b->context, SXL_MSG_VIEW_NAME);
    if (!name) return nullptr;
    int32_t flags = SXL_VIEW_BACK_LIST | SXL_VIEW_CLOSES_BOOK | SXL_VIEW_SEARCH |
                    ((b->flags & SXL_BOOK_TOC_LAYOUT) ? SXL_VIEW_TWO_PANES : 0);
    // Titled by the book and the view, so that two books' windows differ.
    return SXLNEWVIEW(b, name, nullptr, name, 1, nullptr, 0, flags);
}

_SXLVIEW *SXLNEWVIEW(_SXLBOOK *b, const char *windowName, const char *title, const char *viewName, Eid root,
                     SxlViewCallback destroyed, intptr_t data, int32_t flags)
{
    if (!_SXLusable(b)) return nullptr;
    if (!viewName || !viewName[0]) return _SXLfailNull<_SXLVIEW>(SXL_STATUS_BAD_ARGUMENT);
    _SXLCONTEXT *c = b->context;
    if (!c || !c->gui) {
        _SXLsetStatus(SXL_STATUS_GUI);
        return nullptr;
    }
    // A context that places its windows in a frame cannot make a view until the main frame exists;
    // this case is also reported through the context's error object.
    if ((c->flags & SXL_IN_FRAME) && !c->mainFrame) {
        _SXLsetStatus(SXL_STATUS_GUI);
        ERRreport(c->err, SXL_ERR_NO_FRAME);
        return nullptr;
    }
    char titleText[TITLE_SIZE];
    if (!title) title = _SXLformatMessage(c, SXL_MSG_VIEW_TITLE, titleText, sizeof titleText, b->title, viewName);
    // The name lies in the context's large scratch buffer, so it has to be used before anything
    // else writes there.
    const char *name = _SXLbookWindowName(c->scratchLarge, SXL_SCRATCH_LARGE_SIZE, windowName, flags,
                                          _SXLorientationOption(c));
    SxlBookWindow *window = SXLGUInewBookWindow(c, name, title, _SXLviewEvent, _SXLbookWindowFlags(flags, b->index));
    SxlTocPane *toc = window && (flags & SXL_VIEW_TWO_PANES) ? SXLGUInewTocPane(c, kTocPaneName, window) : nullptr;
    uint32_t mode = SXL_TV_INLINE | ((flags & SXL_VIEW_HSCROLL) ? (uint32_t)SXL_TV_HSCROLL : 0u);
    SxlTextPane *text = window ? SXLGUInewTextPane(c, windowName ? windowName : "", window, nullptr, mode) : nullptr;
    // The text pane is essential, the TOC pane is not: a null TOC pane passes through and the view
    // is built without one. On failure the pane is deleted before the window it was made in.
    if (!text) {
        // Without its book window there is no place for the text view either.
        delete toc;
        delete window;
        _SXLsetStatus(SXL_STATUS_GUI);
        return nullptr;
    }
    _SXLVIEW *v = _SXLbuildView(b, window, text, toc, viewName, root, destroyed, data, flags);
    if (v) _SXLaddAnnotationKinds(v);
    return v;
}

// Makes a bare text view inside the application's window. With no book window and no TOC pane, the
// flags for two panes and search have nothing to act on, and the event dispatcher and annotation
// items do not come into play.
_SXLVIEW *SXLNEWVIEWFROMGUI(_SXLBOOK *b, const SxlWindowRecord *record, const char *viewName, Eid root,
                            SxlViewCallback destroyed, intptr_t data, int32_t flags)
{
    if (!_SXLusable(b)) return nullptr;
    if (!record || !viewName || !viewName[0]) return _SXLfailNull<_SXLVIEW>(SXL_STATUS_BAD_ARGUMENT);
    _SXLCONTEXT *c = b->context;
    if (!c || !c->gui) {
        _SXLsetStatus(SXL_STATUS_GUI);
        return nullptr;
    }
    uint32_t mode = SXL_TV_INLINE | ((flags & SXL_VIEW_HSCROLL) ? (uint32_t)SXL_TV_HSCROLL : 0u);
    SxlTextPane *text = SXLGUInewTextPane(c, kGuiPaneName, nullptr, record->window, mode);
    if (!text) {
        _SXLsetStatus(SXL_STATUS_GUI);
        return nullptr;
    }
    return _SXLbuildView(b, nullptr, text, nullptr, viewName, root, destroyed, data, flags);
}

_SXLVIEW *SXLNEWVIEWFROMWINDOWS(_SXLBOOK *b, HWND window, const char *viewName, Eid root,
                                SxlViewCallback destroyed, intptr_t data, int32_t flags)
{
    // The record can live on the stack because its window handle is read during the call and the
    // record's address is not kept.
    SxlWindowRecord record = {nullptr, nullptr, 0, window};
    return SXLNEWVIEWFROMGUI(b, &record, viewName, root, destroyed, data, flags);
}

void SXLDESTROYVIEW(_SXLVIEW *view) { _SXLdestroyView(view, true); }

HWND SXLINQVIEWHWND(_SXLVIEW *view)
{
    if (!_SXLusable(view)) return nullptr;
    if (!view->textView) return _SXLfailNull<HWND__>(SXL_STATUS_GUI);
    return view->textView->window();
}

// Replaces what the slot held, including the destroy callback given when the view was made. A null
// function empties the slot, as the callers test for it.
int SXLADDVIEWCALLBACK(_SXLVIEW *view, int16_t slot, SxlViewCallback fn, intptr_t data)
{
    if (!_SXLusable(view)) return -1;
    if (slot < 0 || slot >= SXL_VIEW_SLOTS) return _SXLfail(SXL_STATUS_BAD_ARGUMENT);
    view->callbacks[slot] = {fn, data};
    return 0;
}
