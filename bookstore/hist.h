// Journal lists: the places a reader has visited, as ordered events with a
// maximum length and a genre filter, and their journal files (EVENTLIST
// markup). Not responsible for recording visits or replaying them.
#pragma once

#include <cstdint>

struct Err;
struct Falloc;
struct HashTable;
struct Ilist;

// One visit (from the list's pool; strings interned in the list). Its title is
// the name of its item in the event list.
struct HistEvent {
    int16_t genre;
    const char *book;
    const char *vbook;
    const char *comment; // NULL when none
    int16_t revision;
    const char *view;
    int32_t root;
    int32_t element;
    int64_t time;        // seconds since 1970
    HistEvent *nextFree;
};

struct HistList {
    Err *err;            // module "Hist"
    const char *name;
    HashTable *strings;  // interns every string of the list
    Falloc *pool;
    Ilist *events;       // item name = title, item data = HistEvent*
    int32_t maxEvents;   // 64 unless changed
    HistEvent *freeList;
    uint32_t genreMask;  // bit n accepts genre n; all set by default
};

// Results of the operations that take a position.
enum {
    HIST_OK = 0,
    HIST_NO_MEMORY = 1,
    HIST_GENRE = 2,      // genre not accepted by the mask
    HIST_POSITION = 3,   // no event at that position
    HIST_DROPPED = 4     // the new event did not fit and was dropped at once
};

// Errors of this module.
enum {
    HIST_ERR_FILE = 2000,     // file not found or not creatable (path)
    HIST_ERR_WRITE = 2002,    // a write failed; the old file is kept (path)
    HIST_ERR_TAG = 4430,      // unexpected tag (tag)
    HIST_ERR_OUTSIDE = 4431,  // TITLE or COMMENT outside an EVENT
    HIST_ERR_UNENDED = 4432,  // an EVENT without its end (kept)
    HIST_ERR_MEMORY = 6006,   // out of memory (what for)
    HIST_ERR_READ = 6430      // not readable as a document (path)
};

// A new empty list named name (NULL: ""), at most 64 events, every genre
// accepted. NULL when memory is short.
HistList *HISTnew(const char *name);
// Destroys the list with its events and strings; NULL is ignored.
void HISTfree(HistList *list);
// Bit n of the mask accepts genre n (genres outside 0..31 only with every bit set).
void HISTsetGenreMask(HistList *list, uint32_t mask);
// Sets the maximum (negative: 0) and drops events from the head until the count fits.
void HISTsetMaxEvents(HistList *list, int32_t maximum);
int32_t HISTcount(HistList *list);

// Adds an event: position 0 appends, 1 inserts at the head, other n inserts
// before the n-th event (negative: counted from the end). Events beyond the
// maximum are then dropped from the head. HIST_OK; HIST_POSITION when |n|
// exceeds the count (not for 1); HIST_GENRE; HIST_NO_MEMORY; HIST_DROPPED when
// the new event itself was among those dropped (the list is then as full as
// before and holds no trace of it).
int HISTadd(HistList *list, int32_t position, const char *title, int16_t genre, const char *vbook,
            const char *book, int16_t revision, const char *view, int32_t root, int32_t element,
            int64_t time);
// Removes the event at the position: HIST_OK or HIST_POSITION.
int HISTdelete(HistList *list, int32_t position);
// Removes every event; HIST_OK.
int HISTclear(HistList *list);
// Sets (copies) or, with NULL, clears the comment: HIST_OK or HIST_POSITION.
int HISTsetComment(HistList *list, int32_t position, const char *comment);

// Fields of the event at the position; NULL or 0 when there is none
// (HISTgetTime: -1). Outputs may be NULL; strings belong to the list.
const char *HISTgetTitle(HistList *list, int32_t position);
const char *HISTgetComment(HistList *list, int32_t position);
const char *HISTgetVbook(HistList *list, int32_t position);
int32_t HISTgetElement(HistList *list, int32_t position);
int16_t HISTgetGenre(HistList *list, int32_t position);
const char *HISTgetBook(HistList *list, int32_t position, int16_t *revision);
const char *HISTgetView(HistList *list, int32_t position, int32_t *root);
int64_t HISTgetTime(HistList *list, int32_t position);

// Places the list's cursor on the event at the position.
void HISTsetCursor(HistList *list, int32_t position);
// True with the event at the cursor, which moves on; false at the end.
bool HISTnextEvent(HistList *list, const char **title, int16_t *genre, const char **vbook, const char **book,
                   int16_t *revision, const char **view, int32_t *root, int32_t *element, int64_t *time);

// Appends the events of a journal file (whatever the genre mask), then drops
// events from the head beyond the maximum. 0, or 1 when the path is not an
// existing file (2000) or cannot be read as a document (6430).
int HISTreadFile(HistList *list, const char *path);
// Writes every event as a journal file through a safe save (temporary file,
// every write checked, then renamed over the old one); moves the cursor. 0, or
// 1 when the file cannot be created (2000) or a write failed (2002): the old
// file is then left whole.
int HISTwriteFile(HistList *list, const char *path);
