// Journals and histories: the recorder table, histories, titles, the
// recording step and playing. Portable: windows come from the window side,
// views through SxlHistView and SxlPlayHost.
#include "api/sxlhist.h"

#include <cstring>

#include "api/sxlctx.h"
#include "bookstore/hist.h"
#include "bookstore/vdoc.h"
#include "core/err.h"
#include "core/hash.h"
#include "core/os.h"

namespace {

// A text cut to at most n bytes.
std::string _histCut(const char *text, size_t n)
{
    // A null text counts as empty, so the title builders can pass on whatever they were given.
    std::string s = text ? text : "";
    if (s.size() > n) s.resize(n);
    return s;
}

// The book, revision, root, element and virtual book an entry of the view's
// place records: numbers local to the sub-document for a virtual document
// (the root element 1 stays 1).
struct HistPlace {
    // Stays null unless the view shows a virtual document; _SXLplayEntry later decides by it which
    // book to open.
    const char *vbook = nullptr;
    const char *book = nullptr;
    int16_t revision = 0;
    int32_t root = 0;
    int32_t element = 0;
};

// The way back from a stored place is _SXLtoVirtual; a change to the numbering here needs its
// counterpart there.
HistPlace _histPlace(SxlHistView *view, int32_t element)
{
    HistPlace p;
    EtBook *b = view->book();
    p.root = view->root();
    p.element = element;
    // Without a book the root and element are kept as given, with null names and revision 0.
    if (!b) return p;
    // Name and revision are asked for with the element number of the view's book, before that
    // number is made local.
    p.book = ETgetBookName(b, element);
    p.revision = (int16_t)ETgetRevision(b, element);
    if (VDOCgetKind(b) == 0) {
        EtBook *sub = nullptr;
        Eid local = 0;
        // If the view's element 5007 is element 7 of a sub-document, 7 is recorded under that
        // sub-document's name. Where no translation is found the number stays as it was.
        if (VDOCtoLocal(b, element, &sub, &local)) p.element = local;
        if (p.root != 1 && VDOCtoLocal(b, p.root, &sub, &local)) p.root = local;
        // Element 0 asks for the name of the virtual book itself rather than of a sub-document.
        p.vbook = ETgetBookName(b, 0);
    }
    return p;
}

void _histCloseWindow(SxlJournal *window, intptr_t data);

// The history whose window is this one, if any.
_SXLHISTORY *_histOwnerOf(_SXLCONTEXT *c, SxlJournal *window)
{
    intptr_t key = 0, value = 0;
    if (!c || !c->recorders || !HASHfirstLong(c->recorders)) return nullptr;
    while (HASHnextLong(c->recorders, &key, &value)) {
        // The sign tells what a key of the recorder table is: positive values belong to journal
        // windows, negative ones to histories. Casting a key without this test would read a window
        // as a history.
        if (value >= 0) continue;
        _SXLHISTORY *h = (_SXLHISTORY *)key;
        if (h->window == window) return h;
    }
    return nullptr;
}

SxlJournalMaker _sxlHistMaker = nullptr;

// A journal window of the context; NULL when none can be made.
SxlJournal *_histMakeWindow(_SXLCONTEXT *c)
{
    if (!c) return nullptr;
    // An installed maker comes before the GUI, so journal windows can be had in a context without
    // one.
    if (_sxlHistMaker) return _sxlHistMaker(c, "history");
    if (!c->gui) return nullptr;
    return SXLGUInewJournal(c, "history");
}

} // namespace

void _SXLsetJournalMaker(SxlJournalMaker maker)
{
    _sxlHistMaker = maker;
}

// ---- Titles -----------------------------------------------------------------------

std::string _SXLpositionTitle(const char *bookTitle, const char *elementText)
{
    // Each part is cut on its own and the dots are added in any case: "Guide" and "Intro" give
    // "Guide: Intro...".
    return _histCut(bookTitle, SXL_TITLE_BOOK) + ": " + _histCut(elementText, SXL_TITLE_TEXT) + "...";
}

std::string _SXLlaunchTitle(const char *bookTitle, const char *first, const char *second)
{
    std::string t = _histCut(bookTitle, SXL_LAUNCH_BOOK) + ": ";
    if (first) t += first;
    // This limit and the last one count the title built so far, not the single part, so a longer
    // book title leaves less room for the first text. The space between the texts is added even
    // when one of them is null.
    if (t.size() > SXL_LAUNCH_FIRST) t.resize(SXL_LAUNCH_FIRST);
    t += ' ';
    if (second) t += second;
    if (t.size() > SXL_LAUNCH_ALL) t.resize(SXL_LAUNCH_ALL);
    return t;
}

// ---- Recording --------------------------------------------------------------------

int _SXLaddVisit(HistList *list, int32_t position, SxlHistView *view, int32_t element, const char *title,
                 int16_t genre)
{
    if (!list || !view) return -1;
    // Position 0 adds at the end. The time is taken now, and any result of HISTadd other than
    // HIST_OK comes back as -1.
    HistPlace p = _histPlace(view, element);
    return HISTadd(list, position, title, genre, p.vbook, p.book, p.revision, view->viewName(), p.root, p.element,
                   OStime()) == HIST_OK
               ? 0
               : -1;
}

// Records a visit in two independent places: first the view's own back list, steered by its back
// state, then each journal and history of the context that is switched on.
void _SXLrecordVisit(_SXLCONTEXT *c, SxlHistView *view, int32_t element, const char *title, int16_t genre)
{
    if (!view) return;
    HistList *back = view->backList();
    int32_t state = view->backState();
    // With back state 0 the back list and the state are left alone; the recorders below still get
    // the visit.
    if (back && state != 0) {
        if (state < 0) {
            // The view went back to entry -state: that entry comes again at the end.
            int32_t n = -state;
            int16_t rev = 0;
            int32_t root = 0;
            const char *book = HISTgetBook(back, n, &rev);
            const char *vname = HISTgetView(back, n, &root);
            if (HISTgetTitle(back, n))
                HISTadd(back, 0, HISTgetTitle(back, n), HISTgetGenre(back, n), HISTgetVbook(back, n), book, rev,
                        vname, root, HISTgetElement(back, n), OStime());
        }
        // Launches stay out of the back list, though they do move the back state on.
        if (genre == SXL_GENRE_POSITION) _SXLaddVisit(back, 0, view, element, title, genre);
        // A positive state counts up, 4 becoming 5; after going back it starts again, so -3
        // becomes 1.
        view->setBackState(state > 0 ? state + 1 : 1);
    }
    if (!c || !c->recorders) return;
    // Worked out once for all the journals; the histories get theirs through _SXLaddVisit.
    HistPlace p = _histPlace(view, element);
    intptr_t key = 0, value = 0;
    if (!HASHfirstLong(c->recorders)) return;
    while (HASHnextLong(c->recorders, &key, &value)) {
        // Only the two "on" values are acted on, so stopped journals and paused histories are
        // passed over. The value also says which type the key is cast to.
        if (value == SXL_REC_JOURNAL_ON)
            ((SxlJournal *)key)->recordEntry(title, genre, p.vbook, p.book, p.revision, view->viewName(), p.root,
                                             p.element, OStime());
        else if (value == SXL_REC_HISTORY_ON)
            _SXLaddVisit(((_SXLHISTORY *)key)->list, 0, view, element, title, genre);
    }
}

static std::string _histElementTitle(SxlHistView *v, int32_t element)
{
    // One byte more than the longest text, for the terminator. Being zeroed, it gives an empty
    // text when the view has no book.
    char text[SXL_TITLE_TEXT + 1] = {};
    if (v->book()) _SXLelementText(v->book(), element, text, (int16_t)sizeof text);
    return _SXLpositionTitle(v->bookTitle(), text);
}

void _SXLrecordPosition(_SXLVIEW *view, int32_t element)
{
    SxlHistView *v = _SXLhistView(view);
    if (!v || !view->book) return;
    // The title is a temporary that lives until this call returns, so a receiver that keeps the
    // text needs its own copy.
    _SXLrecordVisit(view->book->context, v, element, _histElementTitle(v, element).c_str(), SXL_GENRE_POSITION);
}

void _SXLrecordLaunch(_SXLVIEW *view, int32_t element, const char *first, const char *second)
{
    SxlHistView *v = _SXLhistView(view);
    if (!v || !view->book) return;
    // The launch genre keeps this visit out of the view's back list; journals and histories do
    // record it.
    _SXLrecordVisit(view->book->context, v, element, _SXLlaunchTitle(v->bookTitle(), first, second).c_str(),
                    SXL_GENRE_LAUNCH);
}

int _SXLsaveBackPosition(SxlHistView *v)
{
    if (!v || !v->backList()) return -1;
    HistList *back = v->backList();
    int32_t element = v->topElement();
    int32_t n = HISTcount(back);
    // Only the last entry is compared. When view name, root and element all match, nothing is
    // added and the call still succeeds, so saving twice from the same spot does not double the
    // entry.
    if (n > 0) {
        int32_t root = 0;
        const char *name = HISTgetView(back, n, &root);
        if (name && v->viewName() && strcmp(name, v->viewName()) == 0 && root == v->root() &&
            HISTgetElement(back, n) == element)
            return 0;
    }
    return _SXLaddVisit(back, 0, v, element, _histElementTitle(v, element).c_str(), SXL_GENRE_POSITION);
}

// Turns the sub-document numbers of a stored entry back into numbers of the virtual book. Either
// pointer may be null, a number without a translation is left alone, and root 1 is kept, as it was
// when recorded. The result is 0 in every case.
int _SXLtoVirtual(EtBook *book, const char *bookName, int32_t *element, int32_t *root)
{
    if (!book || VDOCgetKind(book) != 0) return 0;
    Eid v = 0;
    if (element && VDOCtoVirtualByName(book, &v, bookName, *element)) *element = v;
    if (root && *root != 1 && VDOCtoVirtualByName(book, &v, bookName, *root)) *root = v;
    return 0;
}

// ---- Playing ----------------------------------------------------------------------

void _SXLplayEntry(_SXLCONTEXT *c, SxlPlayHost *host, SxlJournal *window, HistList *list, int32_t n)
{
    // Entries count from 1, so 0 and numbers beyond the count play nothing.
    if (!host || !list || n < 1 || n > HISTcount(list)) return;
    int16_t genre = HISTgetGenre(list, n);
    const char *vbook = HISTgetVbook(list, n);
    int16_t stored = 0;
    const char *bookName = HISTgetBook(list, n, &stored);
    int32_t root = 0;
    const char *viewName = HISTgetView(list, n, &root);
    int32_t element = HISTgetElement(list, n);
    bool opened = false;
    // For an entry from a virtual document the virtual book is opened; the sub-document's name
    // then only serves to translate the numbers.
    const char *name = vbook && *vbook ? vbook : bookName;
    _SXLBOOK *book = host->findOrOpenBook(name, &opened);
    if (!book) {
        FmtArg args[] = {_FMTarg(name ? name : "")};
        if (window) window->errorBox(SXL_ERR_PLAY_BOOK, args, 1);
        return;
    }
    // Has to come before the revision and view lookups, which expect numbers of the opened book.
    if (vbook && *vbook) _SXLtoVirtual(host->elementDirectory(book), bookName, &element, &root);
    int16_t present = host->revision(book, element);
    // An entry plays only in the revision it was recorded in, be the present one older or newer.
    // With 3 stored and 4 present, the box names both and no view is opened.
    if (present != stored) {
        FmtArg args[] = {_FMTarg(name), _FMTarg((int)present), _FMTarg((int)stored)};
        if (window) window->errorBox(SXL_ERR_PLAY_REVISION, args, 3);
        return;
    }
    // Reached when both revisions are equal and negative: this is reported, but playing goes on.
    if (present < 0) host->report(SXL_ERR_PLAY_NEGATIVE, name);
    _SXLVIEW *view = host->findView(book, name, viewName, root);
    // A fitting view that is already open is used again. A new one gets other flags when this call
    // opened the book itself, which is what opened tells.
    if (!view)
        view = host->makeView(book, viewName, root, opened ? SXL_PLAY_VIEW_FLAGS_OWN_BOOK : SXL_PLAY_VIEW_FLAGS);
    if (!view) {
        FmtArg args[] = {_FMTarg(viewName ? viewName : "")};
        if (window) window->errorBox(SXL_ERR_PLAY_VIEW, args, 1);
        return;
    }
    // Other genres do no more than bring up the view.
    if (genre == SXL_GENRE_POSITION) host->scrollAndMap(view, element);
    else if (genre == SXL_GENRE_LAUNCH) host->launchStored(view, element);
    else if (genre == SXL_GENRE_ANNOT) host->launchAnnot(view, element, HISTgetTitle(list, n));
    (void)c;
}

// ---- The journal event handler ------------------------------------------------------

namespace {

// Serves both as close handler and for event 3. It deletes the window, so the caller must not
// touch the pointer afterwards.
void _histCloseWindow(SxlJournal *window, intptr_t data)
{
    _SXLCONTEXT *c = (_SXLCONTEXT *)data;
    // The entry goes before the window does, or a later visit would be recorded through a dead
    // pointer.
    if (c && c->recorders) HASHdeleteLong(c->recorders, (intptr_t)window);
    // A history that showed this window no longer has one.
    if (_SXLHISTORY *h = _histOwnerOf(c, window)) h->window = nullptr;
    delete window;
}

} // namespace

void _SXLjournalEvent(SxlJournal *window, _SXLCONTEXT *c, int16_t code, intptr_t a, intptr_t b)
{
    if (!c) return;
    switch (code) {
    case 0:
    case 1:
        // Code 0 starts recording and 1 stops it. The window is the key, so repeated events change
        // one entry instead of adding more, and a window the table did not hold yet, such as one
        // made by SXLMAPHISTORY, comes in here.
        if (c->recorders)
            HASHputLong(c->recorders, (intptr_t)window, code == 0 ? SXL_REC_JOURNAL_ON : SXL_REC_JOURNAL_OFF);
        break;
    case 2:
        // The inner cast keeps the low 16 bits with their sign, so 0x10003 plays entry 3; zero or
        // a negative number is turned away by _SXLplayEntry.
        _SXLplayEntry(c, _SXLplayHost(c), window, (HistList *)a, (int32_t)(int16_t)b);
        break;
    case 3:
        _histCloseWindow(window, (intptr_t)c);
        break;
    case 4: // an application command
        _SXLcall(c, SXL_SLOT_COMMAND, a, 0, 0, 0);
        break;
    case 5: // help, a the topic
        _SXLhelpTopic(c, (const char *)a);
        break;
    case 6:
        // Records the top position of the view in window b, in this journal alone and without
        // asking whether it is switched on.
        if (b) {
            SxlHistView *v = _SXLhistView(_SXLviewOfWindow(b));
            if (v) {
                int32_t element = v->topElement();
                HistPlace p = _histPlace(v, element);
                window->recordEntry(_histElementTitle(v, element).c_str(), SXL_GENRE_POSITION, p.vbook, p.book,
                                    p.revision, v->viewName(), p.root, p.element, OStime());
            }
        }
        break;
    default:
        break;
    }
}

// ---- Journal windows and histories ---------------------------------------------------

extern "C" int SXLSHOWHISTWINDOW(_SXLCONTEXT *c, int16_t open)
{
    if (!_SXLusable(c)) return SXL_STATUS_GUI;
    // An installed maker can do without the GUI, so it takes both missing to fail here.
    if (!c->gui && !_sxlHistMaker) return _SXLfail(SXL_STATUS_GUI, SXL_STATUS_GUI);
    SXLSTARTWAIT(c);
    SxlJournal *w = _histMakeWindow(c);
    if (w) {
        // A new window starts switched off and records nothing until its event 0 arrives.
        HASHputLong(c->recorders, (intptr_t)w, SXL_REC_JOURNAL_OFF);
        w->setCloseHandler(_histCloseWindow, (intptr_t)c);
    }
    // Ends the wait before the failure return below, so the two calls stay paired on both paths.
    SXLENDWAIT(c);
    if (!w) return _SXLfail(SXL_STATUS_GUI);
    w->show();
    if (open) w->openJournal();
    return 0;
}

// Uses a journal window already in the table and makes a new one only when there is none. The
// result is 0 even if no window could be made.
int _SXLshowJournalMode(_SXLCONTEXT *c, bool open)
{
    if (!c) return 0;
    SxlJournal *found = nullptr;
    intptr_t key = 0, value = 0;
    // On and off are both positive, so a stopped journal is found as well; with several windows
    // the last one of the walk is taken.
    if (c->recorders && HASHfirstLong(c->recorders))
        while (HASHnextLong(c->recorders, &key, &value))
            if (value > 0) found = (SxlJournal *)key;
    if (!found) return SXLSHOWHISTWINDOW(c, open ? 1 : 0) == 0 ? 0 : 0;
    found->newJournal();
    found->toTop();
    if (open) found->openJournal();
    return 0;
}

extern "C" _SXLHISTORY *SXLNEWHISTORY(_SXLCONTEXT *c, int16_t maximum)
{
    if (!_SXLusable(c)) return nullptr;
    if (!c->recorders) return _SXLfailNull<_SXLHISTORY>(SXL_STATUS_MEMORY);
    // Zeroed memory, so the history has no window until SXLMAPHISTORY makes one.
    _SXLHISTORY *h = (_SXLHISTORY *)OScalloc(sizeof(_SXLHISTORY));
    if (!h) {
        OSfree(h);
        return _SXLfailNull<_SXLHISTORY>(SXL_STATUS_MEMORY);
    }
    h->context = c;
    h->list = HISTnew("temp");
    if (!h->list) {
        OSfree(h);
        return _SXLfailNull<_SXLHISTORY>(SXL_STATUS_MEMORY);
    }
    HISTsetMaxEvents(h->list, maximum);
    // Starts paused, so visits are recorded only after SXLTOGGLEHISTORY. The table entry is also
    // how _SXLdestroyRecorders finds the history to free it, which is why a failed entry undoes
    // everything.
    if (HASHputLong(c->recorders, (intptr_t)h, SXL_REC_HISTORY_PAUSED) != 0) {
        HISTfree(h->list);
        OSfree(h);
        return _SXLfailNull<_SXLHISTORY>(SXL_STATUS_MEMORY);
    }
    return h;
}

extern "C" int SXLTOGGLEHISTORY(_SXLHISTORY *h, int16_t on)
{
    if (!h || !h->list) return _SXLfail(SXL_STATUS_BAD_HANDLE);
    // Putting the same key again replaces its value, so the history keeps a single entry in the
    // table.
    HASHputLong(h->context->recorders, (intptr_t)h, on ? SXL_REC_HISTORY_ON : SXL_REC_HISTORY_PAUSED);
    return 0;
}

extern "C" void SXLDESTROYHISTORY(_SXLHISTORY *h)
{
    if (!h) return;
    SxlJournal *w = h->window;
    // Out of the table before anything is freed, since _SXLrecordVisit casts the keys to live
    // objects.
    if (h->list && h->context->recorders) HASHdeleteLong(h->context->recorders, (intptr_t)h);
    // The history's window can have an entry of its own, made by journal event 0 or 1.
    if (w && h->context->recorders) HASHdeleteLong(h->context->recorders, (intptr_t)w);
    HISTfree(h->list);
    delete w;
    OSfree(h);
}

extern "C" int SXLADDHISTORYITEM(_SXLHISTORY *h, int16_t position, _SXLVIEW *view, int32_t element,
                                 const char *title)
{
    if (!h || !h->list) return _SXLfail(SXL_STATUS_BAD_HANDLE);
    if (!_SXLusable(view)) return -1;
    if (_SXLaddVisit(h->list, position, _SXLhistView(view), element, title, SXL_GENRE_POSITION) != 0)
        return _SXLfail(SXL_STATUS_BAD_ARGUMENT); // no such place in the history, or no memory for the entry
    return 0;
}

extern "C" int SXLDELETEHISTORYITEM(_SXLHISTORY *h, int16_t entry)
{
    if (!h || !h->list) return _SXLfail(SXL_STATUS_BAD_HANDLE);
    // Entry 0 means the last one: with five entries it deletes the fifth.
    int32_t n = entry == 0 ? HISTcount(h->list) : entry;
    return HISTdelete(h->list, n) == HIST_OK ? 0 : _SXLfail(SXL_STATUS_NOT_FOUND); // no such entry
}

extern "C" int SXLSAVEHISTORY(_SXLHISTORY *h, const char *path)
{
    if (!h || !h->list) return _SXLfail(SXL_STATUS_BAD_HANDLE);
    if (!path || !path[0]) return _SXLfail(SXL_STATUS_BAD_ARGUMENT);
    return HISTwriteFile(h->list, path) == 0 ? 0 : _SXLfail(SXL_STATUS_FILE);
}

extern "C" int SXLLOADHISTORY(_SXLHISTORY *h, const char *path)
{
    if (!h || !h->list) return _SXLfail(SXL_STATUS_BAD_HANDLE);
    if (!path || !path[0]) return _SXLfail(SXL_STATUS_BAD_ARGUMENT);
    return HISTreadFile(h->list, path) == 0 ? 0 : _SXLfail(SXL_STATUS_FILE);
}

extern "C" int SXLMAPHISTORY(_SXLHISTORY *h)
{
    if (!h) return _SXLfail(SXL_STATUS_BAD_HANDLE);
    if (!h->window) {
        // Made on the first call and kept while hidden, so mapping again shows the same window.
        // The handler gets the context and not the history, which _histCloseWindow looks up by its
        // window.
        h->window = _histMakeWindow(h->context);
        // The window may be closed by its user: the history then loses it.
        if (h->window) h->window->setCloseHandler(_histCloseWindow, (intptr_t)h->context);
    }
    if (!h->window) return _SXLfail(SXL_STATUS_GUI);
    h->window->show();
    return 0;
}

extern "C" int SXLUNMAPHISTORY(_SXLHISTORY *h)
{
    if (!h) return _SXLfail(SXL_STATUS_BAD_HANDLE);
    if (!h->window) return _SXLfail(SXL_STATUS_GUI); // never mapped, or closed by its user
    // Only hidden: the window stays with the history for the next SXLMAPHISTORY.
    h->window->hide();
    return 0;
}

extern "C" int SXLRAISEHISTORY(_SXLHISTORY *h)
{
    if (!h) return _SXLfail(SXL_STATUS_BAD_HANDLE);
    if (!h->window) return _SXLfail(SXL_STATUS_GUI);
    h->window->toTop();
    return 0;
}

void _SXLdestroyRecorders(_SXLCONTEXT *c, bool final)
{
    if (!c || !c->recorders) return;
    // Windows first (a history's window goes with it), then the histories.
    for (;;) {
        // Each round starts a new walk and takes just the first entry, because freeing one
        // recorder can remove a second entry and a walk under way could not be carried on.
        intptr_t key = 0, value = 0;
        bool any = false;
        if (HASHfirstLong(c->recorders))
            while (HASHnextLong(c->recorders, &key, &value)) {
                any = true;
                break;
            }
        if (!any) break;
        // Removed before the object is freed; this also makes the table shrink in each round, so
        // the loop ends.
        HASHdeleteLong(c->recorders, key);
        if (value > 0) {
            SxlJournal *w = (SxlJournal *)key;
            // The history forgets the window deleted here, or it would delete it again when its
            // own turn comes.
            if (_SXLHISTORY *h = _histOwnerOf(c, w)) h->window = nullptr;
            delete w;
        } else {
            _SXLHISTORY *h = (_SXLHISTORY *)key;
            SxlJournal *w = h->window;
            // The reverse case: the window's own entry has to go with the history, or a later
            // round would delete the window a second time.
            if (w) HASHdeleteLong(c->recorders, (intptr_t)w);
            HISTfree(h->list);
            delete w;
            OSfree(h);
        }
    }
    // Without final the table stays, empty and ready for new recorders. With it the pointer
    // becomes null, which SXLNEWHISTORY and the recording step test before use.
    if (final) {
        HASHdestroyLong(c->recorders);
        c->recorders = nullptr;
    }
}
