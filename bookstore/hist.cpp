// Journal lists in memory and their journal files: the writer and the reader
// (through the SGML tokenizer). Values use the escapes of the annotation files.
#include "bookstore/hist.h"

#include <cstring>
#include <string>

#include "bookstore/annot.h"
#include "bookstore/recfile.h"
#include "core/attr.h"
#include "core/char.h"
#include "core/err.h"
#include "core/falloc.h"
#include "core/hash.h"
#include "core/ilist.h"
#include "core/os.h"
#include "core/str.h"
#include "sgml/tok.h"

// Keeps events in order in an Ilist whose item names are the titles and whose item data are the
// HistEvent records, and turns that list into tagged text and back. Adding and file reading both
// take a record, fill it with interned strings, link it and trim the list from the head. Records
// that leave the list go to a free chain for reuse, while interned strings and pool memory stay
// until HISTfree. Clearing, writing and HISTnextEvent share the list's one cursor, so none of them
// can run inside another's walk.
static const char *const _EMPTY = "";

// NULL is stored as the empty string, so callers can read a NULL result as a failed insertion.
static const char *_HISTintern(HistList *list, const char *text)
{
    return HASHput(list->strings, text ? text : _EMPTY, 0);
}

HistList *HISTnew(const char *name)
{
    Falloc *pool = FALLOCnew();
    if (!pool) return nullptr;
    // The list structure lives in its own pool, so destroying the pool also ends the list.
    HistList *list = (HistList *)FALLOCalloc(pool, sizeof(HistList), 1);
    if (!list) {
        FALLOCdestroy(pool);
        return nullptr;
    }
    list->pool = pool;
    list->err = ERRnew("Hist");
    list->strings = HASHnew(4);
    list->events = ILISTnew(0, 1, nullptr, nullptr);
    list->maxEvents = 64;
    list->genreMask = 0xFFFFFFFFu;
    // The name comes last because interning needs the string table; the short-circuit stops before
    // it when the table is missing.
    if (!list->err || !list->strings || !list->events || !(list->name = _HISTintern(list, name))) {
        HISTfree(list);
        return nullptr;
    }
    return list;
}

void HISTfree(HistList *list)
{
    if (!list) return;
    ERRdestroy(list->err);
    ILISTdestroy(list->events);
    HASHdestroy(list->strings);
    // Must stay last: the list itself lies in this pool, and the lines above still read its
    // fields.
    FALLOCdestroy(list->pool);
}

// Puts the record at the front of the free chain. Only nextFree is overwritten, so the other
// fields keep their old contents until _HISTtake clears them.
static void _HISTrelease(HistList *list, HistEvent *ev)
{
    ev->nextFree = list->freeList;
    list->freeList = ev;
}

static HistEvent *_HISTtake(HistList *list)
{
    HistEvent *ev = list->freeList;
    if (ev) {
        list->freeList = ev->nextFree;
        // Without clearing, a reused record would bring along its old comment, which HISTadd does
        // not set, and its old chain link.
        memset(ev, 0, sizeof *ev);
        return ev;
    }
    return (HistEvent *)FALLOCalloc(list->pool, sizeof(HistEvent), 1);
}

// Drops events from the head until the count fits; true when `watch` was dropped.
static bool _HISTtrim(HistList *list, const HistEvent *watch)
{
    bool dropped = false;
    while (ILISTcount(list->events) > list->maxEvents) {
        // The record is fetched before the removal, since afterwards the list no longer leads to
        // it. With 5 events and a maximum of 3, the loop drops the first two.
        HistEvent *ev = (HistEvent *)ILISTheadData(list->events);
        if (!ILISTremoveHead(list->events)) break;
        if (ev == watch) dropped = true;
        if (ev) _HISTrelease(list, ev);
    }
    return dropped;
}

void HISTsetGenreMask(HistList *list, uint32_t mask)
{
    if (list) list->genreMask = mask;
}

void HISTsetMaxEvents(HistList *list, int32_t maximum)
{
    if (!list) return;
    // A maximum of 0 is valid: an event that is added is then trimmed at once and HISTadd returns
    // HIST_DROPPED.
    list->maxEvents = maximum < 0 ? 0 : maximum;
    _HISTtrim(list, nullptr);
}

int32_t HISTcount(HistList *list)
{
    return list ? ILISTcount(list->events) : 0;
}

static bool _HISTaccepts(const HistList *list, int16_t genre)
{
    // Such genres have no bit, and shifting by them would be undefined, so they pass only when
    // nothing is filtered. For genres in range, mask 5 accepts 0 and 2 but not 1.
    if (genre < 0 || genre > 31) return list->genreMask == 0xFFFFFFFFu;
    return (list->genreMask >> genre) & 1u;
}

int HISTadd(HistList *list, int32_t position, const char *title, int16_t genre, const char *vbook,
            const char *book, int16_t revision, const char *view, int32_t root, int32_t element,
            int64_t time)
{
    if (!list) return HIST_NO_MEMORY;
    int32_t count = ILISTcount(list->events);
    // Widened to 64 bits first, because negating the smallest int32_t would overflow.
    int64_t magnitude = position < 0 ? -(int64_t)position : position;
    // Position 1 is exempt so that it also works on an empty list; there -1 is refused, since its
    // magnitude 1 exceeds the count 0.
    if (magnitude > count && position != 1) return HIST_POSITION;
    if (!_HISTaccepts(list, genre)) return HIST_GENRE;
    HistEvent *ev = _HISTtake(list);
    if (!ev) return HIST_NO_MEMORY;
    ev->genre = genre;
    ev->revision = revision;
    ev->root = root;
    ev->element = element;
    ev->time = time;
    // A missing vbook stays NULL, whereas a missing book or view becomes the empty string.
    ev->vbook = vbook ? _HISTintern(list, vbook) : nullptr;
    ev->book = _HISTintern(list, book);
    ev->view = _HISTintern(list, view);
    // A NULL vbook counts as a failure only when the caller passed one.
    bool ok = ev->book && ev->view && (ev->vbook || !vbook);
    const char *name = title ? title : _EMPTY;
    if (ok) {
        if (position == 0 || (position == 1 && count == 0)) ok = ILISTappend(list->events, name, ev);
        else if (position == 1) ok = ILISTprepend(list->events, name, ev);
        else ok = ILISTinsertAt(list->events, name, ev, position);
    }
    if (!ok) {
        // The record was never linked, so it can go straight back to the free chain; strings
        // already interned stay in the table.
        _HISTrelease(list, ev);
        return HIST_NO_MEMORY;
    }
    // With a maximum of 3 and 3 events present, an append pushes out the oldest and gives HIST_OK.
    // Position 1 puts the new event at the head, where it is the one trimmed, giving HIST_DROPPED.
    return _HISTtrim(list, ev) ? HIST_DROPPED : HIST_OK;
}

// Common lookup for deletion, comments and the field getters. Position 0 means "append" in HISTadd
// and names no event here, so it gives NULL, as does a NULL list.
static HistEvent *_HISTat(HistList *list, int32_t position)
{
    return list && position != 0 ? (HistEvent *)ILISTdataAt(list->events, position) : nullptr;
}

int HISTdelete(HistList *list, int32_t position)
{
    // The record is looked up first because deleting the item loses the way to it; it is released
    // only once the deletion has succeeded.
    HistEvent *ev = _HISTat(list, position);
    if (!ev || !ILISTdeleteAt(list->events, position)) return HIST_POSITION;
    _HISTrelease(list, ev);
    return HIST_OK;
}

int HISTclear(HistList *list)
{
    if (!list) return HIST_OK;
    void *data;
    // Records are released during a full walk while the items still point to them, then the items
    // are cleared together. This moves the cursor, so a walk by the caller cannot continue across
    // it.
    ILISTcursorSet(list->events, 1);
    while (ILISTcursorNext(list->events, nullptr, &data))
        if (data) _HISTrelease(list, (HistEvent *)data);
    ILISTclear(list->events);
    return HIST_OK;
}

int HISTsetComment(HistList *list, int32_t position, const char *comment)
{
    HistEvent *ev = _HISTat(list, position);
    if (!ev) return HIST_POSITION;
    if (!comment) {
        ev->comment = nullptr;
        return HIST_OK;
    }
    const char *copy = _HISTintern(list, comment);
    // On failure the previous comment stays in place, because the field is assigned only after the
    // copy exists.
    if (!copy) return HIST_NO_MEMORY;
    ev->comment = copy;
    return HIST_OK;
}

const char *HISTgetTitle(HistList *list, int32_t position)
{
    // The title is not in the record: it is the name of the list item, so the lookup only confirms
    // that an event is there.
    return _HISTat(list, position) ? ILISTnameAt(list->events, position) : nullptr;
}

const char *HISTgetComment(HistList *list, int32_t position)
{
    HistEvent *ev = _HISTat(list, position);
    return ev ? ev->comment : nullptr;
}

const char *HISTgetVbook(HistList *list, int32_t position)
{
    HistEvent *ev = _HISTat(list, position);
    return ev ? ev->vbook : nullptr;
}

int32_t HISTgetElement(HistList *list, int32_t position)
{
    HistEvent *ev = _HISTat(list, position);
    return ev ? ev->element : 0;
}

int16_t HISTgetGenre(HistList *list, int32_t position)
{
    HistEvent *ev = _HISTat(list, position);
    return ev ? ev->genre : 0;
}

const char *HISTgetBook(HistList *list, int32_t position, int16_t *revision)
{
    HistEvent *ev = _HISTat(list, position);
    // The output is set even when there is no event, so the caller never reads an old revision.
    if (revision) *revision = ev ? ev->revision : 0;
    return ev ? ev->book : nullptr;
}

const char *HISTgetView(HistList *list, int32_t position, int32_t *root)
{
    HistEvent *ev = _HISTat(list, position);
    if (root) *root = ev ? ev->root : 0;
    return ev ? ev->view : nullptr;
}

int64_t HISTgetTime(HistList *list, int32_t position)
{
    HistEvent *ev = _HISTat(list, position);
    // -1 keeps "no event" apart from an event whose time is 0.
    return ev ? ev->time : -1;
}

void HISTsetCursor(HistList *list, int32_t position)
{
    if (list) ILISTcursorSet(list->events, position);
}

bool HISTnextEvent(HistList *list, const char **title, int16_t *genre, const char **vbook, const char **book,
                   int16_t *revision, const char **view, int32_t *root, int32_t *element, int64_t *time)
{
    const char *name;
    void *data;
    // A failed step returns before any output is written, so the caller's variables keep their
    // earlier values.
    if (!list || !ILISTcursorNext(list->events, &name, &data) || !data) return false;
    const HistEvent *ev = (const HistEvent *)data;
    if (title) *title = name;
    if (genre) *genre = ev->genre;
    if (vbook) *vbook = ev->vbook;
    if (book) *book = ev->book;
    if (revision) *revision = ev->revision;
    if (view) *view = ev->view;
    if (root) *root = ev->root;
    if (element) *element = ev->element;
    if (time) *time = ev->time;
    return true;
}

// ---- Journal files ------------------------------------------------------------

int HISTwriteFile(HistList *list, const char *path)
{
    if (!list || !path) return 1;
    OsSafeFile *save = OSsafeBegin(path);
    if (!save) {
        ERRreport(list->err, HIST_ERR_FILE, path);
        return 1;
    }
    FILE *f = OSsafeStream(save);
    std::string s = "<EVENTLIST name=\"";
    ANNOTescape(s, list->name);
    s += "\">";
    bool ok = OSwriteLine(f, s.c_str()) >= 0;
    const char *title, *vbook, *book, *view;
    int16_t genre, revision;
    int32_t root, element;
    int64_t time;
    // Starts the walk at the first event, wherever an earlier walk left the cursor.
    HISTsetCursor(list, 1);
    int32_t position = 1;
    while (ok && HISTnextEvent(list, &title, &genre, &vbook, &book, &revision, &view, &root, &element, &time)) {
        // HISTnextEvent does not hand out the comment, so it is fetched by position; the counter
        // starts at 1 and must advance in step with the cursor.
        const char *comment = HISTgetComment(list, position++);
        s = "\t<EVENT genre=" + std::to_string(genre) + " time=" + std::to_string(time) + ">";
        ok = OSwriteLine(f, s.c_str()) >= 0;
        s = "\t\t<TITLE>";
        ANNOTescape(s, title);
        s += "</>";
        // Once a write has failed, the remaining ones are skipped and the loop condition ends the
        // walk.
        ok = ok && OSwriteLine(f, s.c_str()) >= 0;
        s = "\t\t<COMMENT>";
        ANNOTescape(s, comment);
        s += "</>";
        ok = ok && OSwriteLine(f, s.c_str()) >= 0;
        s = "\t\t<LOCATION vbook=\"";
        ANNOTescape(s, vbook);
        s += "\" book=\"";
        ANNOTescape(s, book);
        s += "\" rev=" + std::to_string(revision) + " view=\"";
        ANNOTescape(s, view);
        // LOCATION gets no end tag; HISTreadFile declares it as an empty element to match.
        s += "\" root=" + std::to_string(root) + " element=" + std::to_string(element) + ">";
        ok = ok && OSwriteLine(f, s.c_str()) >= 0 && OSwriteLine(f, "\t</EVENT>") >= 0;
    }
    ok = ok && OSwriteLine(f, "</EVENTLIST>") >= 0;
    // Abandons the save before reporting, so a partly written journal is not committed.
    if (!ok) {
        OSsafeAbort(save);
        ERRreport(list->err, HIST_ERR_WRITE, path);
        return 1;
    }
    if (OSsafeCommit(save) != 0) {
        ERRreport(list->err, HIST_ERR_WRITE, path);
        return 1;
    }
    return 0;
}

static int16_t _HISTshort(int64_t v)
{
    // Values out of range become 0 instead of being cut to 16 bits: 40000 gives 0, not a negative
    // number.
    return v < INT16_MIN || v > INT16_MAX ? 0 : (int16_t)v;
}

static int32_t _HISTlong(int64_t v)
{
    // Same rule for 32 bits: 3000000000 gives 0.
    return v < INT32_MIN || v > INT32_MAX ? 0 : (int32_t)v;
}

// What an EVENT collects until its end.
struct _Pending {
    // True from an EVENT start tag until the event is appended.
    bool open;
    // Title and comment grow piece by piece and stay escaped until _HISTappendPending decodes
    // them.
    std::string title, comment, book, vbook, view;
    bool hasVbook;
    int16_t genre, revision;
    int32_t root, element;
    int64_t time;
};

// Appends the collected event, its texts decoded and interned; false when
// memory is short.
static bool _HISTappendPending(HistList *list, _Pending *p)
{
    // Cleared before anything can fail, so the same event is not tried again at the next tag or at
    // the end of the file.
    p->open = false;
    HistEvent *ev = _HISTtake(list);
    if (!ev) return false;
    ev->genre = p->genre;
    ev->revision = p->revision;
    ev->root = p->root;
    ev->element = p->element;
    ev->time = p->time;
    // Decodes inside the string's own buffer without changing its recorded size, so from here on
    // the text must be read through c_str() up to its terminator.
    ANNOTunescape(p->title.data());
    ANNOTunescape(p->comment.data());
    const char *comment = p->comment.c_str();
    // An empty comment becomes NULL, so the failure test below must look at the text as well as
    // the pointer.
    ev->comment = comment[0] ? _HISTintern(list, comment) : nullptr;
    ev->book = _HISTintern(list, p->book.c_str());
    ev->view = _HISTintern(list, p->view.c_str());
    // A vbook read from a file is never NULL: a missing attribute arrives as the empty string.
    ev->vbook = _HISTintern(list, p->vbook.c_str());
    if (!ev->book || !ev->view || !ev->vbook || (comment[0] && !ev->comment) ||
        !ILISTappend(list->events, p->title.c_str(), ev)) {
        _HISTrelease(list, ev);
        return false;
    }
    return true;
}

// Appends a piece of title or comment text. Our writer escapes every line end,
// so a raw one comes from a file written without escapes, whose CR LF the
// tokenizer hands over as a lone record end: it is given back its LF.
static void _HISTcollect(std::string *to, const char *text)
{
    for (const char *c = text; *c; c++) {
        *to += *c;
        // For example, "a", CR, "b" gains an LF after the CR, while an existing CR LF pair stays
        // as it is.
        if (*c == '\r' && c[1] != '\n') *to += '\n';
    }
}

int HISTreadFile(HistList *list, const char *path)
{
    if (!list || !path) return 1;
    if (OSfileType(path) != 1) {
        ERRreport(list->err, HIST_ERR_FILE, path);
        return 1;
    }
    // Titles and comments are read as they stand and decoded here, so that
    // their line ends are not taken as record ends.
    static const char *const empty[] = {"LOCATION", nullptr}, *const cdata[] = {"TITLE", "COMMENT", nullptr};
    RecFile r;
    if (!RECFILEopen(&r, path, empty, cdata)) {
        ERRreport(list->err, HIST_ERR_READ, path);
        return 1;
    }
    // Taken once before the loop, which relies on each RECFILEnext leaving its tag name or data at
    // this same address.
    const char *text = r.text;
    // The result points to the value held in r, so each use below copies or converts it before
    // asking for the next attribute.
    auto attr = [&](const char *name) -> const char * { return RECFILEattr(&r, name) ? r.value : nullptr; };
    _Pending p;
    p.open = false;
    enum { NONE, TITLE, COMMENT } mode = NONE;
    bool memory = true;
    for (bool done = false; !done;) {
        TokEvent ev = RECFILEnext(&r);
        switch (ev) {
        case TOK_END: done = true; break;
        case TOK_START_TAG:
        case TOK_EMPTY_TAG:
            if (RECFILEisTag(text, "EVENTLIST")) {
                const char *name = attr("name");
                const char *copy = _HISTintern(list, name ? name : "");
                // The file's name replaces the list's own, with the empty string when the
                // attribute is missing; if interning fails, the old name stays.
                if (copy) list->name = copy;
            } else if (RECFILEisTag(text, "EVENT")) {
                if (p.open) {
                    // The previous event never ended: kept, not lost.
                    ERRreport(list->err, HIST_ERR_UNENDED);
                    // The call stands left of && so that it still runs after an earlier failure;
                    // the flag only remembers that one happened.
                    memory = _HISTappendPending(list, &p) && memory;
                }
                // Resets every field, so an event without a LOCATION gets empty strings and zeros,
                // not the values of the event before it.
                p = _Pending();
                p.open = true;
                mode = NONE;
                const char *v;
                p.genre = (v = attr("genre")) ? _HISTshort(RECFILEnumber(v)) : 0;
                p.time = (v = attr("time")) ? RECFILEnumber(v) : 0;
            } else if (RECFILEisTag(text, "TITLE") || RECFILEisTag(text, "COMMENT")) {
                // Outside an event mode is NONE, so the text that follows such a tag is ignored.
                if (!p.open) ERRreport(list->err, HIST_ERR_OUTSIDE);
                else mode = RECFILEisTag(text, "TITLE") ? TITLE : COMMENT;
            } else if (RECFILEisTag(text, "LOCATION")) {
                const char *v;
                p.book = (v = attr("book")) ? v : "";
                p.vbook = (v = attr("vbook")) ? v : "";
                p.view = (v = attr("view")) ? v : "";
                p.revision = (v = attr("rev")) ? _HISTshort(RECFILEnumber(v)) : 0;
                p.root = (v = attr("root")) ? _HISTlong(RECFILEnumber(v)) : 0;
                p.element = (v = attr("element")) ? _HISTlong(RECFILEnumber(v)) : 0;
            } else ERRreport(list->err, HIST_ERR_TAG, text);
            break;
        case TOK_DATA:
            // Text may come in several pieces, hence the appending; data between the tags, such as
            // the writer's indentation, is skipped.
            if (mode != NONE) _HISTcollect(mode == TITLE ? &p.title : &p.comment, text);
            break;
        case TOK_END_TAG:
            // Any end tag stops text collection, including the short form the writer puts after
            // titles and comments, but only that of EVENT appends the event.
            if (RECFILEisTag(text, "EVENT") && p.open) memory = _HISTappendPending(list, &p) && memory;
            mode = NONE;
            break;
        default: break;
        }
    }
    // A file that breaks off inside an event still yields what was collected so far.
    if (p.open) {
        ERRreport(list->err, HIST_ERR_UNENDED);
        memory = _HISTappendPending(list, &p) && memory;
    }
    // Reported once however many events were lost; the events that did fit stay and the result is
    // still 0.
    if (!memory) ERRreport(list->err, HIST_ERR_MEMORY, "a journal event");
    RECFILEclose(&r);
    // Trimming waits until the whole file is in, so the list may exceed its maximum while reading.
    // With a maximum of 64, 60 events present and 10 read, the first 6 are dropped.
    _HISTtrim(list, nullptr);
    return 0;
}
