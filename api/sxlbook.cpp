// Books of a context: the database search, opening (element directory, TOC
// directory, full-text index, annotation set, variables), the cached open and
// close with a use count, destruction and the help book. The views of a book
// are made and destroyed by the view module; this file only unlinks them.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "api/print/sxlprintint.h"
#include "api/sxlannot.h"
#include "api/sxlctx.h"
#include "api/sxlquery.h"
#include "api/sxltocview.h"
#include "api/sxlview.h"
#include "bookstore/annot.h"
#include "bookstore/etnav.h"
#include "bookstore/idx.h"
#include "bookstore/toc.h"
#include "bookstore/vdoc.h"
#include "core/falloc.h"
#include "core/fmt.h"
#include "core/hash.h"
#include "core/os.h"
#include "core/path.h"

namespace {

// Table sizes (log2 of the buckets).
enum { VIEWS_LOG2 = 3, TOC_VIEWS_LOG2 = 1, EXREFS_LOG2 = 3, VARIABLES_LOG2 = 2 };

// Does nothing without a context or without a GUI, so server contexts and books whose context link
// was cut during context teardown can call it freely.
void _SXLpending(_SXLCONTEXT *c)
{
    if (c && c->gui) SXLGUIprocessPending(c->gui);
}

bool _SXLisDir(const char *path) { return path && OSfileType(path) == 2; }

// Sets a book variable to an interned copy of the value; false without memory.
bool _SXLsetVariable(_SXLBOOK *b, const char *name, const char *value)
{
    // Only the pointer goes into the book's table; the text belongs to the context's string table,
    // so it must outlive the book's variables. A null value is stored as an empty string.
    const char *text = HASHput(b->context->strings, value ? value : "", 1);
    return text && HASHput(b->variables, name, (intptr_t)text);
}

bool _SXLmakeVariables(_SXLBOOK *b, const char *database, const char *name)
{
    // A failure part way leaves the table half filled; _SXLopen then gives up and _SXLdestroy
    // frees it.
    b->variables = HASHnew(VARIABLES_LOG2);
    if (!b->variables) return false;
    char path[PATH_SIZE];
    if (!PATHformat(path, PATH_BOOK, database, name) || !_SXLsetVariable(b, "book_dir", path)) return false;
    if (!PATHformat(path, PATH_BOOK_FIGURES, database, name) || !_SXLsetVariable(b, "fig_dir", path))
        return false;
    return _SXLsetVariable(b, "book_name", name) && _SXLsetVariable(b, "coll_dir", database);
}

// The destruction itself, after the tag test.
void _SXLdestroy(_SXLBOOK *b)
{
    // Null when SXLDESTROYCONTEXT tears the books down; the table step and the pending messages
    // below are then skipped.
    _SXLCONTEXT *c = b->context;
    // Runs first, while the views, annotations and element directory still exist for the callback
    // to use.
    if (b->closeCallback) b->closeCallback(b, b->closeData, 0, 0);
    _SXLqueriesBookGone(b);
    HASHdestroy(b->variables);
    b->variables = nullptr;
    // Removed by value, so no key has to be rebuilt, and before messages are processed below, so a
    // handler cannot find the dying book in this table.
    if (c && c->openBooks) HASHforgetValue(c->openBooks, (intptr_t)b);
    // The views belong to the view module; here they only lose their book.
    _SXLdestroyViewsOfBook(b);
    intptr_t value;
    // Any view still listed must drop its pointer before messages run and before the pool that
    // holds the book is freed.
    if (b->views && HASHfirst(b->views))
        while (HASHnext(b->views, nullptr, &value))
            if (value) ((_SXLVIEW *)value)->book = nullptr;
    _SXLpending(c);
    HASHdestroy(b->externalRefs);
    if (b->tocViews && HASHfirst(b->tocViews))
        while (HASHnext(b->tocViews, nullptr, &value))
            if (value) ((_SXLTOCVIEW *)value)->book = nullptr;
    _SXLdestroyTocViewsOfBook(b);
    _SXLpending(c);
    _SXLpending(c);
    HASHdestroy(b->views);
    HASHdestroy(b->tocViews);
    ANNOTfreeSet(b->annotations);
    ETcloseBook(b->book);
    _SXLpending(c);
    if (b->index) IDXclose(b->index);
    _SXLpending(c);
    b->tag[0] = b->tag[1] = 0;
    // The book record itself lies in this pool, so nothing may touch b after this call.
    FALLOCdestroy(b->pool);
}

// The open itself (steps 1 to 15), database already decided (may be NULL).
_SXLBOOK *_SXLopen(_SXLCONTEXT *c, const char *database, const char *name, const char *title, int32_t flags)
{
    _SXLpending(c);
    // Tested before the missing database, so a book that is already open under an empty database
    // name reports "open" and not "no book".
    if (_SXLfindBook(c, database, name) || (!database && _SXLfindBook(c, "", name))) {
        _SXLsetStatus(SXL_STATUS_BOOK_OPEN);
        return nullptr;
    }
    if (!database) {
        _SXLsetStatus(SXL_STATUS_NO_BOOK);
        return nullptr;
    }
    // The pool holds the record and its title. Until the tags are set, a failure only has to
    // destroy the pool; after that it goes through the fail label.
    Falloc *pool = FALLOCnew();
    if (!pool) {
        ERRreport(c->err, SXL_ERR_MEMORY, "Book Chunk");
        return nullptr;
    }
    _SXLBOOK *b = (_SXLBOOK *)FALLOCalloc(pool, sizeof(_SXLBOOK), 1);
    if (!b) {
        ERRreport(c->err, SXL_ERR_MEMORY, "Book");
        FALLOCdestroy(pool);
        return nullptr;
    }
    b->pool = pool;
    b->title = FALLOCstrdup(pool, title ? title : name);
    if (!b->title) {
        ERRreport(c->err, SXL_ERR_MEMORY, "book docname");
        FALLOCdestroy(pool);
        return nullptr;
    }
    _SXLpending(c);
    b->tag[0] = b->tag[1] = SXL_TAG_ALIVE;
    b->context = c;
    b->flags = flags;
    // These are declared ahead of the first goto because C++ does not allow a jump past an
    // initialised variable. The status says why the open failed: no book until the element
    // directory is open, then memory.
    int status = SXL_STATUS_NO_BOOK;
    char path[PATH_SIZE];
    const char *tocName;
    _SXLVIEW *first = nullptr;
    b->book = ETopenBook(database, name, 0);
    if (!b->book) goto fail;
    _SXLpending(c);
    tocName = _SXLmessage(c, SXL_MSG_TOC_NAME);
    // The TOC directory is optional: the result is not tested and the open goes on.
    if (tocName) ETopenTocDir(b->book, tocName);
    status = SXL_STATUS_MEMORY;
    if (!(b->views = HASHnew(VIEWS_LOG2))) goto fail;
    _SXLpending(c);
    if (!(b->tocViews = HASHnew(TOC_VIEWS_LOG2))) goto fail;
    _SXLpending(c);
    if (!(b->externalRefs = HASHnew(EXREFS_LOG2))) goto fail;
    // The index is optional too. If it cannot be opened, the error is reported and the book opens
    // without it, but _SXLhelpTopic later refuses such a book.
    if (PATHformat(path, PATH_BOOK_INDEX, database, name))
        b->index = IDXopen(c->dataDir, path, VDOCgetKind(b->book) == 0 ? 2 : 0, b->book);
    if (b->index)
        _SXLrefreshAccents(c, b);
    else
        ERRreport(c->err, SXL_ERR_NO_INDEX, (const char *)path);
    {
        char key[SXL_BOOK_KEY_SIZE];
        // From here the book is registered while still incomplete; a later failure takes it out
        // again through _SXLdestroy. A key too long for the buffer fails the open.
        if (!_SXLbookKey(key, database, name) || !HASHput(c->openBooks, key, (intptr_t)b)) goto fail;
    }
    b->annotations = ANNOTnewSet(nullptr, name, (int16_t)ETgetRevision(b->book, 0));
    if (!b->annotations) goto fail;
    _SXLloadBookAnnotations(b);
    // The first view comes from the view module; without it a book opens
    // without one.
    if (!_SXLmakeVariables(b, database, name)) goto fail;
    // Needs both a GUI and the flag. Once a first view is asked for, failing to make it fails the
    // whole open; callers passing 0, such as the help book, get none.
    if (c->gui && (flags & SXL_BOOK_FIRST_VIEW) && !(first = _SXLnewFirstView(b))) {
        status = SXL_STATUS_NO_BOOK;
        goto fail;
    }
    // Called once the book is complete but before its first view is activated and mapped.
    _SXLcall(c, SXL_SLOT_BOOK_OPENED, (intptr_t)b, 0, 0, 0);
    if (first) {
        SXLSETACTIVEVIEW(b, first);
        SXLMAPVIEW(first);
    }
    return b;
fail:
    // Calls _SXLdestroy directly, without the query and print deferrals of SXLDESTROYBOOK, since
    // the caller never received this book.
    _SXLsetStatus(status);
    _SXLdestroy(b);
    return nullptr;
}

} // namespace

bool _SXLbookKey(char (&key)[SXL_BOOK_KEY_SIZE], const char *database, const char *name)
{
    // Database "docs" and name "guide" give "docs|guide"; a null database gives "|guide". snprintf
    // returns the length it needed, so a result of the buffer size or more means a cut key, which
    // could match another book and is refused.
    int n = snprintf(key, sizeof key, "%s|%s", database ? database : "", name ? name : "");
    return n >= 0 && n < (int)sizeof key;
}

void _SXLrefreshAccents(_SXLCONTEXT *c, _SXLBOOK *b)
{
    _SXLrefreshOptions(c); // the preferences may have changed since
    // Option 3 is passed ahead of option 2. A null book or one without an index only gets the
    // options refreshed.
    if (b && b->index) IDXsetAccentOptions(b->index, (uint8_t)c->options[3], (uint8_t)c->options[2]);
}

intptr_t _SXLcall(_SXLCONTEXT *c, int slot, intptr_t a, intptr_t b, intptr_t cc, intptr_t d)
{
    SxlSlot &s = c->callbacks[slot];
    // An empty slot answers 0, which callers cannot tell from a callback that returned 0.
    return s.fn ? s.fn(c, s.data, a, b, cc, d) : 0;
}

const char *_SXLfindDatabase(_SXLCONTEXT *c, const char *name, char *result, int size)
{
    const char *list = c->bookDatabases ? c->bookDatabases : "";
    const char *p = list;
    while (*p) {
        // Both ';' and '=' separate entries, and the first directory holding the book wins.
        // "a=b;;c" is tried as a, b, c: the empty entry has length 0 and is skipped, as is one too
        // long for the buffers.
        size_t n = strcspn(p, ";=");
        if (n > 0 && n < (size_t)size) {
            char token[PATH_SIZE];
            char path[PATH_SIZE];
            if (n < sizeof token) {
                memcpy(token, p, n);
                token[n] = '\0';
                if (PATHformat(path, PATH_BOOK, (const char *)token, name) && _SXLisDir(path)) {
                    memcpy(result, token, n + 1);
                    return result;
                }
            }
        }
        // The separator is stepped over only if there is one, so p stops on the terminator and the
        // loop ends.
        p += n;
        if (*p) p++;
    }
    return nullptr;
}

_SXLBOOK *_SXLopenBook(_SXLCONTEXT *c, const char *database, const char *name, const char *title,
                       int32_t flags)
{
    if (!_SXLusable(c)) return nullptr;
    if (!name || !name[0]) return _SXLfailNull<_SXLBOOK>(SXL_STATUS_BAD_ARGUMENT);
    char found[PATH_SIZE];
    if (!database) {
        // Looked up before the search, so an open book is reported without probing directories.
        if (_SXLfindBook(c, nullptr, name)) {
            _SXLsetStatus(SXL_STATUS_BOOK_OPEN);
            return nullptr;
        }
        // If nothing is found, database stays null and _SXLopen sets the "no book" status.
        database = _SXLfindDatabase(c, name, found, sizeof found);
    }
    return _SXLopen(c, database, name, title, flags);
}

_SXLBOOK *_SXLopenBookWithMessages(_SXLCONTEXT *c, const char *database, const char *name, const char *title,
                                   int32_t flags, bool notice)
{
    // The notice stays up while the book opens (its first view included).
    if (notice && c->progressNotice) SXLGUIshowNotice(c->gui, c->progressNotice, _SXLmessage(c, SXL_MSG_OPENING));
    _SXLBOOK *b = _SXLopenBook(c, database, name, title, flags);
    if (notice && c->progressNotice) SXLGUIhideNotice(c->progressNotice);
    // Shown after the notice is down. Every failure other than "already open", lack of memory
    // included, gets the "no book" box.
    if (!b) _SXLerrorBox(c, SXLGETERROR(c) == SXL_STATUS_BOOK_OPEN ? SXL_BOX_BOOK_OPEN : SXL_BOX_NO_BOOK, name);
    return b;
}

void _SXLraiseBookWindows(_SXLBOOK *b)
{
    if (!b || !b->views || !HASHfirst(b->views)) return;
    // Collected first: showing a window may run pending messages.
    _SXLVIEW *views[SXL_RAISE_MAX];
    int n = 0;
    intptr_t value;
    // The walk position is kept in the table, so a nested walk started by a message would disturb
    // this one. Views without a window are passed over, and those beyond SXL_RAISE_MAX are not
    // raised.
    while (HASHnext(b->views, nullptr, &value) && n < SXL_RAISE_MAX)
        if (value && ((_SXLVIEW *)value)->bookWindow) views[n++] = (_SXLVIEW *)value;
    for (int i = 0; i < n; i++) {
        views[i]->bookWindow->show();
        views[i]->bookWindow->toTop();
    }
}

void _SXLcloseBookWithNotice(_SXLBOOK *b, bool notice)
{
    // Read now because the book may be freed by the time the notice is hidden.
    _SXLCONTEXT *c = b->context;
    if (notice && c && c->progressNotice) {
        SXLGUIshowNotice(c->gui, c->progressNotice, _SXLmessage(c, SXL_MSG_CLOSING));
        _SXLpending(c);
    }
    SXLDESTROYBOOK(b);
    if (notice && c && c->progressNotice) SXLGUIhideNotice(c->progressNotice);
    if (notice) _SXLpending(c);
}

void _SXLdestroyBookQuietly(_SXLBOOK *b)
{
    // Unlike SXLDESTROYBOOK, a bad or dying handle is ignored without a report or status, and a
    // running query or print does not defer the destruction.
    if (b && b->tag[0] == SXL_TAG_ALIVE && b->tag[1] == SXL_TAG_ALIVE) {
        b->tag[0] = b->tag[1] = SXL_TAG_DYING;
        _SXLdestroy(b);
    }
}

_SXLBOOK *_SXLhelpBook(_SXLCONTEXT *c)
{
    if (!c || !c->gui) return nullptr;
    const char *name = (const char *)c->options[6];
    if (!name || !name[0]) name = "reader";
    if (c->helpDatabase) {
        // Remembers where the help book was last found. If it has been closed since, the lookup
        // fails and the full search below runs again.
        _SXLBOOK *b = _SXLfindBook(c, c->helpDatabase, name);
        if (b) return b;
    }
    char dir[PATH_SIZE], path[PATH_SIZE], found[PATH_SIZE];
    const char *database = nullptr;
    // The two help directories come first, then the context's database list. Breaking at once
    // matters: database points into dir, which the next round would overwrite.
    for (int t : {PATH_HELP, PATH_HELP_C}) {
        if (PATHformat(dir, t, c->dataDir) && PATHformat(path, PATH_BOOK, (const char *)dir, name) &&
            _SXLisDir(path)) {
            database = dir;
            break;
        }
    }
    if (!database) database = _SXLfindDatabase(c, name, found, sizeof found);
    // Last resort: this directory is passed on without a test, and opening the book decides.
    if (!database && PATHformat(dir, PATH_HELP_C, c->dataDir)) database = dir;
    if (!database) return nullptr;
    // A book is open at most once: the help book may be open as a book already.
    _SXLBOOK *b = _SXLfindBook(c, database, name);
    if (!b) b = _SXLopen(c, database, name, name, 0);
    // Interned because database may point into the local buffers dir or found.
    if (b) c->helpDatabase = HASHput(c->strings, database, 1);
    return b;
}

_SXLBOOK *SXLNEWBOOK(_SXLCONTEXT *context, const char *database, const char *name, SxlBookCallback close,
                     intptr_t closeData, int32_t flags)
{
    _SXLBOOK *b = _SXLopenBook(context, database, name, name, flags);
    if (b) {
        // Set only after a successful open, so a failed open never calls it, and the book-opened
        // callback runs before it is in place.
        b->closeCallback = close;
        b->closeData = closeData;
    }
    return b;
}

void SXLDESTROYBOOK(_SXLBOOK *book)
{
    // Both deferrals come before the tag changes: once marked dying, the later call that finishes
    // the job would be turned away.
    if (_SXLqueryDefersDestroy(book)) return; // done when the running query returns
    if (_SXLprintDefersBookDestroy(book)) return; // done when the running print returns
    // A repeated call during destruction, for example from the close callback, finds the dying tag
    // and returns quietly; any other wrong tag is reported as a bad handle.
    if (!book || !_SXLbeginDestroy(book->tag, "SXLdestroyBook")) return;
    _SXLdestroy(book);
}

_SXLBOOK *SXLOPENCACHEDBOOK(_SXLCONTEXT *context, const char *database, const char *name)
{
    if (!_SXLusable(context)) return nullptr;
    if (!name || !name[0]) return _SXLfailNull<_SXLBOOK>(SXL_STATUS_BAD_ARGUMENT);
    _SXLBOOK *b = _SXLfindBook(context, database, name);
    if (!b) b = _SXLopenBook(context, database, name, name, 0);
    // Counts cached opens only; a book opened by SXLNEWBOOK starts at 0. Two cached opens give 2,
    // the first close leaves 1 and keeps the book, the second reaches 0 and destroys it.
    if (b) b->useCount++;
    return b;
}

int SXLCLOSECACHEDBOOK(_SXLBOOK *book)
{
    if (!_SXLusable(book)) return -1;
    // Never goes below zero; a book never opened through the cache is closed by the first call.
    if (book->useCount > 0) book->useCount--;
    if (book->useCount <= 0) _SXLcloseBookWithNotice(book, false);
    return 0;
}

int SXLLOADTOC(int32_t, int32_t) { return _SXLfail(SXL_STATUS_GUI); } // kept for old callers: no TOC of its own

_SXLCONTEXT *SXLINQCONTEXT(_SXLBOOK *book) { return _SXLusable(book) ? book->context : nullptr; }

const char *SXLINQBOOKNAME(_SXLBOOK *book) { return _SXLusable(book) ? ETgetBookName(book->book, 0) : nullptr; }

const char *SXLINQBOOKDBASE(_SXLBOOK *book) { return _SXLusable(book) ? ETgetDatabase(book->book, 0) : nullptr; }

// ---- Help topics ------------------------------------------------------------------

Eid _SXLtopicElement(_SXLBOOK *b, const char *topic)
{
    if (!b || !topic) return 1;
    // The items of the list, tried as every run from the whole list down to
    // the first item: for each end, the run from the first item, then each tail.
    std::vector<std::string> items;
    // An empty topic still yields one empty item, so the list is never empty.
    for (const char *p = topic;;) {
        const char *comma = strchr(p, ',');
        items.emplace_back(p, comma ? (size_t)(comma - p) : strlen(p));
        if (!comma) break;
        p = comma + 1;
    }
    // For "a,b,c" the order is "a,b,c", "b,c", "c", then "a,b", "b", and last "a". The first run
    // that matches an ID wins; with no match the result is element 1.
    for (size_t end = items.size(); end > 0; end--)
        for (size_t start = 0; start < end; start++) {
            std::string value = items[start];
            for (size_t i = start + 1; i < end; i++) value += "," + items[i];
            if (Eid e = SXLGETELEMENT(b, "ID", value.c_str())) return e;
        }
    return 1;
}

int _SXLhelpTopic(_SXLCONTEXT *c, const char *topic)
{
    if (!c || !topic) return -1;
    _SXLBOOK *b = _SXLhelpBook(c);
    // This topic is answered before the index test below, so it works with a help book that has no
    // index.
    if (strcmp(topic, "ReaderGuide") == 0) {
        // The help book's default view.
        const char *name = _SXLmessage(c, SXL_MSG_VIEW_NAME);
        _SXLVIEW *v = b && name ? SXLNEWVIEW(b, name, name, name, 1, nullptr, 0, SXL_HELP_GUIDE_FLAGS) : nullptr;
        if (!b) _SXLerrorBox(c, SXL_BOX_NO_HELP);
        else if (!v) _SXLerrorBox(c, SXL_BOX_NO_HELP_VIEW, name ? name : "");
        // Covers both a missing book and a failed view, as v is null in either case.
        if (!v) return -1;
        SXLMAPVIEW(v);
        return 0;
    }
    if (!b || !b->index) {
        _SXLerrorBox(c, SXL_BOX_NO_HELP);
        return -1;
    }
    SXLSTARTWAIT(c);
    Eid element = _SXLtopicElement(b, topic);
    const char *format = _SXLmessage(c, SXL_MSG_HELP_TITLE);
    char title[SXL_BOX_TEXT_MAX + 1];
    FmtArg args[] = {_FMTarg(topic)};
    // Without a title message the format is "%s", so the topic itself becomes the title.
    FMTformat(title, sizeof title, format ? format : "%s", args, 1);
    _SXLVIEW *v = SXLNEWVIEW(b, "help", title, "help.rev", element, nullptr, 0, SXL_HELP_TOPIC_FLAGS);
    // Ends the wait before the view is tested, so the error path does not leave it running.
    SXLENDWAIT(c);
    if (!v) {
        _SXLerrorBox(c, SXL_BOX_NO_HELP_VIEW, "help");
        return -1;
    }
    SXLMAPVIEW(v);
    return 0;
}
