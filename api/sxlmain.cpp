// Options of a context, INI values, the main frame and the collection
// windows with their event handlers (open and close books, exit with
// confirmation), message texts, the message loop, the wait cursor and the
// beep. The windows themselves are the window side's (api/sxlgui.h).
#include <cstring>

#include "api/sxlctx.h"
#include "api/sxlgui.h"
#include "api/sxlhist.h"
#include "api/sxlview.h"
#include "core/err.h"
#include "core/hash.h"
#include "core/ilist.h"
#include "core/ini.h"
#include "core/os.h"

namespace {

enum { SXL_ANSWER_YES = 6 }; // the Yes button of a message box

// Options that hold texts, interned in the context.
bool _SXLisTextOption(int id) { return id == 0 || id == 5 || id == 6; }

// The preference names of options 1, 2 and 3.
const char *const kOptionPrefs[4] = {nullptr, "opt_feedback", "opt_accent", "opt_noaccent"};

// New windows are prepended, so the head is the one opened last. NULL stands for no context, no
// list or no window left, and _SXLdestroyCollectionWindows relies on that to end its loop.
SxlCollWin *_SXLfirstCollectionWindow(_SXLCONTEXT *c)
{
    return c && c->collectionWindows ? (SxlCollWin *)ILISTheadData(c->collectionWindows) : nullptr;
}

// The quit request: application slot 1 when set, else the quit message.
void _SXLquitRequest(intptr_t data)
{
    _SXLCONTEXT *c = (_SXLCONTEXT *)data;
    if (!c) return;
    if (c->callbacks[SXL_SLOT_QUIT].fn) c->callbacks[SXL_SLOT_QUIT].fn(c, c->callbacks[SXL_SLOT_QUIT].data, 0, 0, 0, 0);
    else SXLGUIquit(c->gui, 0);
}

// Exit with confirmation: at once with the "Confirm Exit" preference set,
// else after a Yes to the confirm notice with message 311.
void _SXLexit(_SXLCONTEXT *c)
{
    // The preference is consulted only with a GUI object. This path quits without building the
    // message text.
    if (c->gui && _SXLpreference(c, "opt_noconfirm")) {
        _SXLquitRequest((intptr_t)c);
        return;
    }
    const char *text = _SXLmessage(c, SXL_MSG_CONFIRM_EXIT);
    // Any answer other than 6 leaves the program running.
    if (SXLGUIshowNotice(c->gui, c->confirmNotice, text ? text : "") == SXL_ANSWER_YES) _SXLquitRequest((intptr_t)c);
}

// Carries a window together with its context through the single intptr_t that a closer callback
// receives. It is allocated in _SXLcollectionWindowNew and freed by _SXLcloserFn.
struct SxlCloser {
    _SXLCONTEXT *context;
    SxlCollWin *window;
};

// The collection-window closer: the window leaves the list and goes.
void _SXLcloseCollectionWindow(_SXLCONTEXT *c, SxlCollWin *w)
{
    if (!c || !w) return;
    // The list entry goes first, so that _SXLfirstCollectionWindow can no longer hand out a window
    // that is being destroyed.
    ILISTremoveData(c->collectionWindows, w);
    SXLGUIdestroyCollectionWindow(w);
}

void _SXLcloserFn(intptr_t data)
{
    SxlCloser *k = (SxlCloser *)data;
    // Both fields are copied out before the record is freed, because the close below still needs
    // them.
    _SXLCONTEXT *c = k->context;
    SxlCollWin *w = k->window;
    OSfree(k);
    _SXLcloseCollectionWindow(c, w);
}

// Opens a book from a collection window: its windows raised when open
// already (box 2256), else the application's slot 5, else opened with
// messages; then the query text runs in the book's default view.
void _SXLopenFromWindow(_SXLCONTEXT *c, SxlCollWin *w, const char *database, const char *name, const char *query)
{
    if (!name) return;
    // A NULL database makes this match by book name alone, so the first open book of that name is
    // taken.
    _SXLBOOK *b = _SXLfindBook(c, database, name);
    if (b) {
        // After the box control falls through with b set, so a query given for an open book still
        // runs.
        _SXLraiseBookWindows(b);
        _SXLerrorBox(c, SXL_BOX_BOOK_OPEN, name);
    } else {
        const char *title = SXLGUIcollectionBookTitle(w, name);
        // An application that fills slot 5 takes over the whole job. It receives the query as
        // well, hence the return before the query step below.
        if (c->callbacks[SXL_SLOT_OPEN_BOOK].fn) {
            _SXLcall(c, SXL_SLOT_OPEN_BOOK, (intptr_t)database, (intptr_t)name, (intptr_t)title, (intptr_t)query);
            return;
        }
        SXLSTARTWAIT(c);
        b = _SXLopenBookWithMessages(c, database, name, title, SXL_BOOK_FIRST_VIEW | SXL_BOOK_TOC_LAYOUT, true);
        SXLENDWAIT(c);
    }
    // Also catches a failed open, which leaves b NULL.
    if (!b || !query || !query[0]) return;
    const char *viewName = _SXLmessage(c, SXL_MSG_VIEW_NAME);
    // The default view is the one whose name is message SXL_MSG_VIEW_NAME and whose root is
    // element 1. With a message text of "Main" the key looked up is "Main|1".
    _SXLVIEW *v = viewName ? _SXLfindView(c, database, name, viewName, 1) : nullptr;
    // Through the search panel, so the Find field shows the query.
    if (v && v->bookWindow && !v->bookWindow->runSearch(query)) SXLPERFORMVIEWQUERY(v, query);
}

// The meaning of a1 to a3 depends on the event: for 0 a2 is a command number, for 1 they are
// database, name and query, for 2 database and name, and for 3 a3 is the address of a 16-bit
// answer.
void _SXLcollectionEvent(SxlCollWin *w, intptr_t data, int event, intptr_t a1, intptr_t a2, intptr_t a3)
{
    _SXLCONTEXT *c = (_SXLCONTEXT *)data;
    if (!c) return;
    switch (event) {
    case 0:
        switch ((int)a2) {
        case 2: SXLGUIshowSplash(c->gui, 8); break;
        case 3: SXLSHOWERRORWINDOW(c); break;
        case 4: _SXLexit(c); break;
        // The window w is destroyed here, so nothing after this call may use it.
        case 7: _SXLcloseCollectionWindow(c, w); break;
        case 0: SXLSHOWHISTWINDOW(c, 0); break;
        case 1: SXLSHOWHISTWINDOW(c, 1); break;
        default: break; // 5, 6 nothing
        }
        break;
    case 1: _SXLopenFromWindow(c, w, (const char *)a1, (const char *)a2, (const char *)a3); break;
    case 2: {
        _SXLBOOK *b = _SXLfindBook(c, (const char *)a1, (const char *)a2);
        if (!b) _SXLerrorBox(c, SXL_BOX_NOT_OPEN, (const char *)(a2 ? a2 : (intptr_t) ""));
        else if (b->closeCallback) b->closeCallback(b, b->closeData, 0, 0);
        else _SXLcloseBookWithNotice(b, true);
        break;
    }
    case 3: {
        if (!c->callbacks[SXL_SLOT_ASK_BOOK].fn || !a3) break;
        // The application answers through this 32-bit variable, and the result is translated for
        // the window: 0 becomes 2, 1 becomes 1, and everything else becomes 0. A callback that
        // leaves the initial 2 untouched therefore yields 0. With slot or address absent, the
        // window's own value stays as it was.
        int32_t local = 2;
        _SXLcall(c, SXL_SLOT_ASK_BOOK, a1, a2, (intptr_t)&local, 0);
        *(int16_t *)a3 = (int16_t)(local == 0 ? 2 : local == 1 ? 1 : 0);
        break;
    }
    case 5: _SXLhelpTopic(c, (const char *)a1); break;
    case 6: _SXLcall(c, SXL_SLOT_COMMAND, a1, 0, 0, 0); break;
    default: break; // 4 nothing
    }
}

// Recording the frame early matters for SXL_FRAME_NEW_COLLECTION: _SXLcollectionWindowNew reads
// c->mainFrame both as the parent and to choose the closer. Without it, closing that first window
// would ask the program to quit.
void _SXLframeEvent(SxlFrame *frame, intptr_t data, int event, intptr_t value)
{
    _SXLCONTEXT *c = (_SXLCONTEXT *)data;
    if (!c) return;
    // A frame opens its first collection window while it is being made.
    if (!c->mainFrame) c->mainFrame = frame;
    switch (event) {
    case SXL_FRAME_OPEN_JOURNAL:
    case SXL_FRAME_NEW_JOURNAL: {
        bool open = event == SXL_FRAME_OPEN_JOURNAL;
        // In journal mode the journal window there is is used again.
        if (c->flags & SXL_JOURNAL_MODE) _SXLshowJournalMode(c, open);
        else SXLSHOWHISTWINDOW(c, open ? 1 : 0);
        break;
    }
    case SXL_FRAME_HELP: _SXLhelpTopic(c, (const char *)value); break;
    case SXL_FRAME_NEW_COLLECTION: _SXLcollectionWindowNew(c, nullptr, nullptr, nullptr, true); break;
    case SXL_FRAME_ABOUT: SXLGUIshowSplash(c->gui, 8); break;
    case SXL_FRAME_EXIT: _SXLexit(c); break;
    case SXL_FRAME_COMMAND: _SXLcall(c, SXL_SLOT_COMMAND, value, 0, 0, 0); break;
    default: break;
    }
}

// One hook serves all contexts; NULL means that no signals are sent.
SxlSignalHook _sxlSignalHook = nullptr;

} // namespace

void _SXLsetSignalHook(SxlSignalHook hook) { _sxlSignalHook = hook; }

// Skips the confirmation that _SXLexit asks for.
void _SXLquit(_SXLCONTEXT *c) { _SXLquitRequest((intptr_t)c); }

// Options 1 to 3 from the preferences, so that a preference changed in the
// Preferences dialog is seen. Nothing without a GUI object.
void _SXLrefreshOptions(_SXLCONTEXT *c)
{
    if (!c || !c->gui) return;
    // The id indexes kOptionPrefs directly; entry 0 is NULL because option 0 is a text without a
    // preference.
    for (int id = 1; id <= 3; id++) c->options[id] = _SXLpreference(c, kOptionPrefs[id]);
}

// Makes a window, enters it in the context's list and gives it a closer. NULL arguments fall back
// to the context's database list, the standard title and the default class name. On failure the
// result is NULL and no window stays behind.
SxlCollWin *_SXLcollectionWindowNew(_SXLCONTEXT *c, const char *bookDatabases, const char *className,
                                    const char *title, bool show)
{
    if (!c) return nullptr;
    if (!c->collectionWindows) c->collectionWindows = ILISTnew(0, 1, nullptr, nullptr);
    if (!c->collectionWindows) return nullptr;
    const char *t = title ? title : _SXLmessage(c, SXL_MSG_COLLECTION_TITLE);
    int status = 0;
    SxlCollWin *w = SXLGUInewCollectionWindow(c->gui, c, c->mainFrame, className ? className : "sorvanix",
                                              t ? t : "", _SXLcollectionEvent, (intptr_t)c,
                                              bookDatabases ? bookDatabases : c->bookDatabases, &status);
    if (!w) {
        _SXLsetStatus(status ? status : SXL_STATUS_MEMORY);
        return nullptr;
    }
    // A window missing from the list would never be reached by _SXLdestroyCollectionWindows, so it
    // is destroyed at once.
    if (!ILISTprepend(c->collectionWindows, "", w)) {
        SXLGUIdestroyCollectionWindow(w);
        return nullptr;
    }
    // Under a main frame, closing the window removes just that window. Without a frame the closer
    // is a quit request instead, which is also the fallback when the record cannot be allocated.
    SxlCloser *k = c->mainFrame ? (SxlCloser *)OSmalloc(sizeof(SxlCloser)) : nullptr;
    if (k) {
        *k = {c, w};
        SXLGUIsetCollectionCloser(w, _SXLcloserFn, (intptr_t)k);
    } else {
        SXLGUIsetCollectionCloser(w, _SXLquitRequest, (intptr_t)c);
    }
    if (show) SXLGUIshowCollectionWindow(w, SXL_COLLWIN_SHOW);
    return w;
}

void _SXLdestroyCollectionWindows(_SXLCONTEXT *c)
{
    // Each pass removes the head, so the list is asked for its head again rather than walked with
    // a cursor.
    SxlCollWin *w;
    while ((w = _SXLfirstCollectionWindow(c)) != nullptr) _SXLcloseCollectionWindow(c, w);
}

int SXLREADOPTION(_SXLCONTEXT *, const char *iniName, const char *section, const char *key, char *buffer,
                  int size)
{
    if (!buffer || size <= 0 || !key) return _SXLfail(SXL_STATUS_BAD_ARGUMENT);
    // Emptied before the lookup, so the caller has a valid empty string when the value is not
    // found.
    buffer[0] = '\0';
    char *value = nullptr;
    // These two keys are read as lists, all others as plain strings.
    bool list = key && (strcmp(key, "BOOK_DBASE") == 0 || strcmp(key, "COLLECTION") == 0);
    IniOption table[] = {{key, (int16_t)(list ? INI_LIST : INI_STRING), &value, 0}, {nullptr, 0, nullptr, 0}};
    INIreadOptions(table, iniName, section, 0);
    if (!value || !value[0]) {
        OSfree(value);
        return _SXLfail(SXL_STATUS_NOT_FOUND); // no such file, section or key, or an empty value
    }
    // The zero fill and the copy of at most size - 1 characters guarantee a terminator. A longer
    // value is cut without an error: a size of 8 keeps 7 characters and still returns 0.
    OSmemset(buffer, 0, (size_t)size);
    strncpy(buffer, value, (size_t)size - 1);
    OSfree(value);
    return 0;
}

void SXLSETOPTION(_SXLCONTEXT *context, int id, intptr_t value)
{
    if (!_SXLusable(context)) return;
    if (id < 0 || id >= SXL_OPTION_COUNT) {
        _SXLsetStatus(SXL_STATUS_BAD_ARGUMENT);
        return;
    }
    // The option then holds the pointer from the context's string table, not the caller's. A value
    // of 0 is stored as it is and clears the text.
    if (_SXLisTextOption(id) && value) value = (intptr_t)HASHput(context->strings, (const char *)value, 1);
    // The preference must be written too, since SXLGETOPTION reloads options 1 to 3 from it. It
    // takes only the low 16 bits: 65537 is stored in the option but saved as 1.
    if (id >= 1 && id <= 3) _SXLsetPreference(context, kOptionPrefs[id], (int)(value & 0xFFFF));
    context->options[id] = value;
}

intptr_t SXLGETOPTION(_SXLCONTEXT *context, int id)
{
    if (!_SXLusable(context)) return 0;
    if (id < 0 || id >= SXL_OPTION_COUNT) return _SXLfail(SXL_STATUS_BAD_ARGUMENT, 0);
    if (id >= 1 && id <= 3) _SXLrefreshOptions(context);
    return context->options[id];
}

const char *SXLSETBOOKDATABASES(_SXLCONTEXT *context, const char *list)
{
    if (!_SXLusable(context)) return nullptr;
    // A NULL list is stored as an empty text.
    context->bookDatabases = HASHput(context->strings, list ? list : "", 1);
    return context->bookDatabases;
}

int SXLCREATEMAINWINDOW(_SXLCONTEXT *context, const char *className, const char *title, const char *bookDatabases,
                        SxlCallback quit, intptr_t data)
{
    if (!_SXLusable(context)) return -1;
    // Must come before any window is made, because _SXLcollectionWindowNew falls back on this
    // list.
    SXLSETBOOKDATABASES(context, bookDatabases);
    // A repeated call keeps the existing frame and its notices.
    if (!context->mainFrame && context->gui && (context->flags & SXL_IN_FRAME)) {
        uint32_t mode = (context->flags & SXL_SPLASH) ? SXL_FRAME_SPLASH : 0;
        context->mainFrame = SXLGUInewMainFrame(context->gui, title, mode, _SXLframeEvent, (intptr_t)context);
        if (context->mainFrame) {
            // The standing notices are made again with the frame as their owner.
            HWND owner = context->mainFrame->window();
            SxlNotice **notices[3] = {&context->errorNotice, &context->confirmNotice, &context->progressNotice};
            // Rows match the notices array by position: error, confirm, progress. Reordering one
            // means reordering the other.
            const int kinds[3][2] = {{128, 1}, {16, 5}, {32, 0}};
            for (int i = 0; i < 3; i++) {
                SXLGUIdeleteNotice(*notices[i]);
                *notices[i] = SXLGUInewNotice(context->gui, kinds[i][0], kinds[i][1], owner);
            }
        }
    }
    // The frame may already have opened a window while it was being made, in which case no second
    // one is added. A window made here stays hidden until SXLMAPMAINWINDOW.
    if (!(context->flags & SXL_JOURNAL_MODE) && !_SXLfirstCollectionWindow(context)) {
        if (!_SXLcollectionWindowNew(context, nullptr, className, nullptr, false)) return _SXLfail(SXL_STATUS_GUI);
    }
    // Stored last, so a call that fails above leaves the earlier quit slot in place.
    context->callbacks[SXL_SLOT_QUIT].fn = quit;
    context->callbacks[SXL_SLOT_QUIT].data = data;
    return 0;
}

int SXLMAPMAINWINDOW(_SXLCONTEXT *context)
{
    if (!_SXLusable(context)) return 3;
    if (context->mainFrame) context->mainFrame->map();
    SxlCollWin *w = _SXLfirstCollectionWindow(context);
    if (w) SXLGUIshowCollectionWindow(w, SXL_COLLWIN_SHOW);
    if (!context->mainFrame && w) SXLGUIshowCollectionWindow(w, SXL_COLLWIN_TOP);
    // The frame has been mapped even when 3 is returned. In journal mode SXLCREATEMAINWINDOW makes
    // no collection window, so 3 can occur there after a successful setup.
    return w ? 0 : _SXLfail(SXL_STATUS_GUI, 3); // no collection window
}

int SXLUNMAPMAINWINDOW(_SXLCONTEXT *context)
{
    if (!_SXLusable(context)) return 3;
    // Only the window opened last is hidden; the frame and other collection windows stay as they
    // are.
    SxlCollWin *w = _SXLfirstCollectionWindow(context);
    if (!w) return _SXLfail(SXL_STATUS_GUI, 3);
    SXLGUIshowCollectionWindow(w, SXL_COLLWIN_HIDE);
    return 0;
}

int SXLMAINLOOP(_SXLCONTEXT *context)
{
    if (!context || !context->gui) return 0;
    return SXLGUImessageLoop(context->gui);
}

void SXLNEXTEVENTS(_SXLCONTEXT *context)
{
    if (context && context->gui) SXLGUIprocessPending(context->gui);
}

void SXLSTARTWAIT(_SXLCONTEXT *context)
{
    if (!context) return;
    // The hook hears of the wait before the GUI does. SXLENDWAIT keeps the same order, and
    // _SXLopenFromWindow shows the expected pairing around a slow step.
    if (_sxlSignalHook) _sxlSignalHook(context, SXL_SIGNAL_WAIT_BEGIN, 1);
    SXLGUIbeginWait(context->gui);
}

void SXLENDWAIT(_SXLCONTEXT *context)
{
    if (!context) return;
    if (_sxlSignalHook) _sxlSignalHook(context, SXL_SIGNAL_WAIT_END, 1);
    SXLGUIendWait(context->gui);
}

void SXLBEEP(_SXLCONTEXT *context, int32_t count)
{
    if (!context) return;
    if (_sxlSignalHook) _sxlSignalHook(context, SXL_SIGNAL_BEEP, count);
    // The hook gets the full count, the GUI only 16 bits of it: 70000 arrives here as 4464.
    SXLGUIbeep(context->gui, (int16_t)count);
}

const char *SXLLOOKUPSTRING(_SXLCONTEXT *context, int number, int cache)
{
    if (!_SXLusable(context)) return nullptr;
    // The GUI's text wins over the context's own message of the same number, which serves when
    // there is no GUI object or it has no such text.
    if (context->gui) {
        const char *t = SXLGUIlookupText(context->gui, number, cache != 0);
        if (t) return t;
    }
    return _SXLmessage(context, number);
}

namespace {
// The program-wide record of the GUI record builders, overwritten by each call.
SxlGuiRecord _sxlGuiRecord;

// Callers share one record, so a result must be copied before the next call if it is to be kept.
SxlGuiRecord *_SXLfillGuiRecord(_SXLCONTEXT *c, HWND window)
{
    HINSTANCE inst = SXLGUIinstance(c->gui);
    _sxlGuiRecord = {inst, inst, 0, window};
    return &_sxlGuiRecord;
}
} // namespace

SxlGuiRecord *SXLINQGUI(_SXLCONTEXT *context)
{
    if (!_SXLusable(context)) return nullptr;
    if (!context->gui) return _SXLfailNull<SxlGuiRecord>(SXL_STATUS_GUI);
    // The frame's handle is preferred; without a frame the collection window opened last stands
    // in.
    HWND w = context->mainFrame ? context->mainFrame->window() : SXLGUIcollectionWindowHandle(_SXLfirstCollectionWindow(context));
    return _SXLfillGuiRecord(context, w);
}

// Takes the window handle from the caller, and unlike SXLINQGUI returns NULL for a NULL context
// without setting a status itself.
SxlGuiRecord *_SXLguiRecordWithValue(_SXLCONTEXT *context, HWND value)
{
    return context ? _SXLfillGuiRecord(context, value) : nullptr;
}
