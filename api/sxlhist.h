// Journals and histories of the SXL interface: the context's recorder table,
// application histories, the titles of recorded places, the recording step
// every move of a view and every launch passes through, the journal event
// handler and the playing of entries. Windows are reached through the
// journal-window interface below (the window side makes them); the view
// record and the views API are reached through SxlHistView and SxlPlayHost.
#pragma once

#include <cstdint>
#include <string>

#include "api/sxl.h"
#include "bookstore/et.h"
#include "core/fmt.h"

struct HistList;

// Values of the recorder table (keyed by the recorder object).
enum {
    SXL_REC_JOURNAL_ON = 2,
    SXL_REC_JOURNAL_OFF = 1,
    SXL_REC_HISTORY_ON = -2,
    SXL_REC_HISTORY_PAUSED = -1
};
// Genres of entries.
enum { SXL_GENRE_LAUNCH = 5, SXL_GENRE_POSITION = 6, SXL_GENRE_ANNOT = 7 };
// Limits of the titles.
enum {
    SXL_TITLE_BOOK = 56, SXL_TITLE_TEXT = 54,                 // position titles
    SXL_LAUNCH_BOOK = 240, SXL_LAUNCH_FIRST = 252, SXL_LAUNCH_ALL = 255
};
// Error texts of playing.
enum {
    SXL_ERR_PLAY_BOOK = 2260,      // the book of an entry cannot be opened (name)
    SXL_ERR_PLAY_VIEW = 2262,      // the view of an entry cannot be made (view name)
    SXL_ERR_PLAY_NEGATIVE = 2265,  // the book's revision is negative (book name)
    SXL_ERR_PLAY_REVISION = 4259   // the book changed (name, present, stored revision)
};
// View flags of a view that playing makes.
enum { SXL_PLAY_VIEW_FLAGS = 0x41, SXL_PLAY_VIEW_FLAGS_OWN_BOOK = 0x69 };

// A journal window as the API sees it. The window side makes it
// (SXLGUInewJournal) with the journal event handler as its callback.
class SxlJournal {
public:
    virtual ~SxlJournal() = default;
    virtual bool recordEntry(const char *title, int16_t genre, const char *vbook, const char *book,
                             int16_t revision, const char *view, int32_t root, int32_t element, int64_t time) = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual void toTop() = 0;
    virtual int newJournal() = 0;
    virtual int openJournal() = 0;
    // The error box of the window: the error text of the number with its arguments.
    virtual void errorBox(int number, const FmtArg *args, int nargs) = 0;
    // Called with the window when the user asks to close it (the API destroys it).
    virtual void setCloseHandler(void (*fn)(SxlJournal *window, intptr_t data), intptr_t data) = 0;
};

// An application history.
struct _SXLHISTORY {
    _SXLCONTEXT *context;
    SxlJournal *window;   // made by SXLMAPHISTORY; cleared when that window dies
    HistList *list;
};

// What recording needs of a view: its place, its book and its back list.
// The views API implements it over its view record.
class SxlHistView {
public:
    virtual ~SxlHistView() = default;
    virtual const char *viewName() = 0;
    virtual int32_t root() = 0;
    virtual int32_t topElement() = 0;
    virtual const char *bookTitle() = 0;
    virtual EtBook *book() = 0;
    // The back list and its state (NULL: none).
    virtual HistList *backList() = 0;
    virtual int32_t backState() = 0;
    virtual void setBackState(int32_t state) = 0;
};
// The recording side of a view record (api/sxlhist_view.cpp); NULL for no
// view or a dead one. It stays valid while the caller records.
SxlHistView *_SXLhistView(_SXLVIEW *view);
// The view handle of a book window object (the active MDI child a snapshot
// names); NULL for other windows and in the portable build.
_SXLVIEW *_SXLviewOfWindow(intptr_t window);

// What playing needs: books, views, errors. The views API implements it.
class SxlPlayHost {
public:
    virtual ~SxlPlayHost() = default;
    // A book found or opened; *opened tells that it was opened here. NULL: none.
    virtual _SXLBOOK *findOrOpenBook(const char *name, bool *opened) = 0;
    virtual EtBook *elementDirectory(_SXLBOOK *book) = 0;
    virtual int16_t revision(_SXLBOOK *book, int32_t element) = 0;
    // The open view of the book, view name and root, or a new one with the flags.
    virtual _SXLVIEW *findView(_SXLBOOK *book, const char *bookName, const char *viewName, int32_t root) = 0;
    virtual _SXLVIEW *makeView(_SXLBOOK *book, const char *viewName, int32_t root, int32_t flags) = 0;
    virtual void scrollAndMap(_SXLVIEW *view, int32_t element) = 0;
    // A launch from stored data: the launch rule for stored entries applies.
    virtual void launchStored(_SXLVIEW *view, int32_t element) = 0;
    virtual void launchAnnot(_SXLVIEW *view, int32_t element, const char *title) = 0;
    virtual void report(int number, const char *name) = 0;
};
SxlPlayHost *_SXLplayHost(_SXLCONTEXT *context);

// The title of a position: the book title cut to 56 characters, ": ", at
// most 54 characters of the element's text and "...".
std::string _SXLpositionTitle(const char *bookTitle, const char *elementText);
// The title of a launch: the book title cut to 240 characters, ": ", the
// first text, " ", the second text; cut at 252 after the first text, 255 whole.
std::string _SXLlaunchTitle(const char *bookTitle, const char *first, const char *second);

// Adds an entry of the view's place at the element to a list (local numbers
// and the sub-document's name for a virtual document). 0 or -1.
int _SXLaddVisit(HistList *list, int32_t position, SxlHistView *view, int32_t element, const char *title,
                 int16_t genre);
// The common recording step: the view's back list, then every recording
// journal window and history of the context.
void _SXLrecordVisit(_SXLCONTEXT *context, SxlHistView *view, int32_t element, const char *title, int16_t genre);
void _SXLrecordPosition(_SXLVIEW *view, int32_t element);
void _SXLrecordLaunch(_SXLVIEW *view, int32_t element, const char *first, const char *second);
// The view's present place at the end of its back list, unless it is there
// already. 0, or -1 without a view or a back list.
int _SXLsaveBackPosition(SxlHistView *view);
// Local numbers of an entry's book back to its virtual document's. 0.
int _SXLtoVirtual(EtBook *book, const char *bookName, int32_t *element, int32_t *root);
// Plays entry n of a list; errors go to the window (error boxes) and the context.
void _SXLplayEntry(_SXLCONTEXT *context, SxlPlayHost *host, SxlJournal *window, HistList *list, int32_t n);

// The journal event handler of every journal window the API makes; the
// context is the window's callback data.
void _SXLjournalEvent(SxlJournal *window, _SXLCONTEXT *context, int16_t code, intptr_t a, intptr_t b);
// Shows the journal in journal mode: the last journal window of the table
// emptied and raised, or a new one. 0.
int _SXLshowJournalMode(_SXLCONTEXT *context, bool open);
// Destroys every recorder; with final the table too.
void _SXLdestroyRecorders(_SXLCONTEXT *context, bool final);

// The window side's journal window (NULL without a display or on failure).
SxlJournal *SXLGUInewJournal(_SXLCONTEXT *context, const char *name);
// Tests make their own journal windows (NULL: the window side's).
typedef SxlJournal *(*SxlJournalMaker)(_SXLCONTEXT *context, const char *name);
void _SXLsetJournalMaker(SxlJournalMaker maker);

extern "C" {
_SXLHISTORY *SXLNEWHISTORY(_SXLCONTEXT *context, int16_t maximum);
int SXLTOGGLEHISTORY(_SXLHISTORY *history, int16_t on);
void SXLDESTROYHISTORY(_SXLHISTORY *history);
int SXLADDHISTORYITEM(_SXLHISTORY *history, int16_t position, _SXLVIEW *view, int32_t element, const char *title);
int SXLDELETEHISTORYITEM(_SXLHISTORY *history, int16_t entry);
int SXLSAVEHISTORY(_SXLHISTORY *history, const char *path);
int SXLLOADHISTORY(_SXLHISTORY *history, const char *path);
int SXLSHOWHISTWINDOW(_SXLCONTEXT *context, int16_t open);
int SXLMAPHISTORY(_SXLHISTORY *history);
int SXLUNMAPHISTORY(_SXLHISTORY *history);
int SXLRAISEHISTORY(_SXLHISTORY *history);
}
