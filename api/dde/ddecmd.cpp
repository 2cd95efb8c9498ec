// The DDE service's commands, over the host that reaches books and windows.
#include "api/dde/ddecmd.h"

#include <cstdlib>
#include <cstring>

#include "api/dde/ddefn.h"
#include "core/assert.h"
#include "core/attr.h"
#include "core/char.h"
#include "core/fmt.h"
#include "core/str.h"

namespace {

// Runs the DDE command texts against books, views and graphic windows, reaching all of them
// through the DdeHost. DDEcmdExecute parses one call at a time and hands its script to DDEcmdRun,
// which evaluates it, splits off the first word and passes the rest to _link or _graphic. Requests
// and topics enter by their own functions but use the same parser, and each entry point frees the
// call it parsed. Command words and attribute keys come from the host's string table, and nothing
// is kept between calls.
bool _same(const char *a, const char *b) { return STRmapCompare(CHARlower, a, b) == 0; }

// src cut to size - 1 characters, in dst.
void _copy(char *dst, const char *src, size_t size)
{
    if (!src) src = "";
    size_t n = strlen(src);
    // size must be at least 1, since size - 1 would wrap at 0. With size 4, "abcdef" becomes
    // "abc".
    if (n >= size) n = size - 1;
    memcpy(dst, src, n);
    dst[n] = 0;
}

// A value of a command's attribute list ("" when absent), cut to size - 1.
void _value(DdeHost *host, const char *args, int key, char *buffer, int size)
{
    // Callers test just the first character, so a failed lookup has to leave an empty string.
    if (!ATTRgetValue(args, host->text(key), buffer, size, CHARlower)) buffer[0] = 0;
}

// A place of a link: the number the key evaluates to, else the element whose
// attribute (nameKey) has the value (valueKey); 0 when neither is given.
Eid _place(DdeHost *host, _SXLBOOK *book, const char *args, int key, int nameKey, int valueKey)
{
    char v[DDE_VALUE_SIZE];
    _value(host, args, key, v, sizeof v);
    // The number key wins outright: when it evaluates to 0, the name and value pair is still not
    // tried.
    if (v[0]) return DDEcmdNumber(host, book, v);
    char name[DDE_VALUE_SIZE], value[DDE_VALUE_SIZE];
    _value(host, args, nameKey, name, sizeof name);
    _value(host, args, valueKey, value, sizeof value);
    if (!name[0]) return 0;
    return host->findElement(book, name, value);
}

// The box of a failed command, its text formatted with the arguments.
template <class... A> void _box(DdeHost *host, int id, const A &...a)
{
    // The extra slot keeps the array from having zero length when a box takes no arguments.
    FmtArg v[sizeof...(A) + 1] = {_FMTarg(a)...};
    char text[DDE_COMMAND_SIZE];
    FMTformat(text, sizeof text, host->text(id), v, (int)sizeof...(A));
    host->errorBox(text);
}

// A view with no TOC pane is asked for by "n...", "f..." or "off".
bool _tocOff(DdeHost *host, const char *showtoc)
{
    // One letter settles "no", "none" or "false", but "off" needs the whole word because "on"
    // starts alike. An absent value matches none of them, so the pane stays.
    char c = (char)CHARlower[(unsigned char)showtoc[0]];
    return c == 'n' || c == 'f' || _same(showtoc, host->text(DDE_STR_OFF));
}

// Fills missing attributes with defaults, finds or opens the target book, then picks a view and
// moves it. Each failure shows its box and gives 0; 1 means a view was shown.
int _link(DdeHost *host, _SXLCONTEXT *context, _SXLBOOK *topicBook, const char *args, Eid element)
{
    char name[DDE_VALUE_SIZE], styles[DDE_VALUE_SIZE], database[DDE_VALUE_SIZE], window[DDE_VALUE_SIZE];
    _value(host, args, DDE_STR_KEY_BOOK, name, sizeof name);
    _value(host, args, DDE_STR_KEY_STYLESHEET, styles, sizeof styles);
    _value(host, args, DDE_STR_KEY_COLLECTION, database, sizeof database);
    _value(host, args, DDE_STR_KEY_WINDOW, window, sizeof window);
    if (!name[0] && topicBook) _copy(name, host->bookName(topicBook), sizeof name);
    if (!styles[0]) _copy(styles, host->text(DDE_STR_DEFAULT_STYLES), sizeof styles);
    // The second database key counts only when the first is empty, and the topic's book is the
    // last resort, so what the command names wins.
    if (!database[0]) _value(host, args, DDE_STR_KEY_DATABASE, database, sizeof database);
    if (!database[0] && topicBook) _copy(database, host->bookDatabase(topicBook), sizeof database);
    if (!database[0] || !name[0]) {
        _box(host, DDE_STR_LINK_NEEDS_BOOK);
        return 0;
    }
    char showtoc[DDE_SHOWTOC_SIZE];
    _value(host, args, DDE_STR_KEY_SHOWTOC, showtoc, sizeof showtoc);
    bool toc = !_tocOff(host, showtoc);

    _SXLBOOK *book = host->findBook(context, database, name);
    // Noted before openBook fills the pointer: only a book that was open already can have its
    // active view reused below.
    bool wasOpen = book != nullptr;
    if (!book) book = host->openBook(context, database, name);
    if (!book) {
        _box(host, DDE_STR_NO_BOOK, name, database);
        return 0;
    }
    // The places are read in the target book: another book evaluates the
    // attribute text first, so its expressions see that book.
    char evaluated[DDE_COMMAND_SIZE];
    const char *places = args;
    // For the topic's own book DDEcmdRun has evaluated the text already. If the evaluation here
    // fails, both places become 0 and the link still opens the book.
    if (book != topicBook) {
        places = host->evaluate(book, element, args, evaluated, sizeof evaluated);
        if (!places) places = "";
    }
    Eid root = _place(host, book, places, DDE_STR_KEY_ROOT, DDE_STR_KEY_RNAME, DDE_STR_KEY_RVALUE);
    Eid target = _place(host, book, places, DDE_STR_KEY_TARGET, DDE_STR_KEY_TNAME, DDE_STR_KEY_TVALUE);

    _SXLVIEW *view = nullptr;
    if (wasOpen && CHARlower[(unsigned char)window[0]] == 'a') view = host->activeView(book);
    // Also reached when reuse was asked for but the book has no active view. With the TOC pane the
    // flags are 0x03 | 0x20 = 0x23; a reused view keeps its own pane setting.
    if (!view)
        view = host->newView(book, styles, name, root ? root : 1, DDE_VIEW_FLAGS | (toc ? DDE_VIEW_TOC : 0));
    if (!view) {
        _box(host, DDE_STR_NO_VIEW);
        return 0;
    }
    // A root takes precedence, and a target given beside it is ignored.
    if (root) {
        host->resetView(view, root);
    } else if (target) {
        // The target need not lie under the present root of a reused view, so a root above 2 goes
        // back to element 1 before the scroll.
        if (host->rootElement(view) > 2) host->resetView(view, 1);
        host->scrollView(view, target, DDE_LINK_SCROLL_MODE);
    }
    host->showView(book, view);
    return 1;
}

int _graphic(DdeHost *host, _SXLCONTEXT *context, _SXLBOOK *book, const char *args, bool vector)
{
    char title[DDE_VALUE_SIZE], file[DDE_VALUE_SIZE];
    _value(host, args, DDE_STR_KEY_TITLE, title, sizeof title);
    _value(host, args, DDE_STR_KEY_FILENAME, file, sizeof file);
    char path[DDE_COMMAND_SIZE];
    path[0] = 0;
    if (file[0]) {
        // A path that starts with a slash or holds a colon is used as it stands, as is any name
        // without a book. Otherwise "fig1.tif" is placed by the figure path text, from the book's
        // database and name.
        if (file[0] == '\\' || file[0] == '/' || strchr(file, ':') || !book)
            _copy(path, file, sizeof path);
        else {
            FmtArg v[] = {_FMTarg(host->bookDatabase(book)), _FMTarg(host->bookName(book)), _FMTarg(file)};
            FMTformat(path, sizeof path, host->text(DDE_STR_FIGURE_PATH), v, 3);
        }
    }
    _SXLGRAPHIC *graphic = host->newGraphic(context, title[0] ? title : host->text(DDE_STR_UNTITLED), vector);
    // The window is mapped only once its picture has loaded; after a failed load it is destroyed
    // unseen.
    if (graphic && host->loadGraphic(graphic, path)) {
        host->mapGraphic(graphic);
        return 1;
    }
    if (graphic) host->destroyGraphic(graphic);
    _box(host, DDE_STR_NO_GRAPHIC, path);
    return 0;
}

} // namespace

Eid DDEcmdNumber(DdeHost *host, _SXLBOOK *book, const char *expression)
{
    if (!book) return 0;
    char buffer[DDE_NUMBER_SIZE];
    if (!host->evaluate(book, 1, expression, buffer, sizeof buffer)) return 0;
    const char *p = buffer;
    while (*p == ' ' || *p == '\t') p++;
    // strtoul would take a sign and wrap "-5" to a huge id, so a digit must come first. "42abc"
    // gives 42.
    if (*p < '0' || *p > '9') return 0;
    return (Eid)strtoul(p, nullptr, 10);
}

int DDEcmdRun(DdeHost *host, _SXLCONTEXT *context, _SXLBOOK *book, Eid element, const char *script)
{
    char line[DDE_COMMAND_SIZE];
    if (book) {
        if (!host->evaluate(book, element, script, line, sizeof line)) return 0;
    } else {
        _copy(line, script, sizeof line);
    }
    char *args = strchr(line, ' ');
    // Without a blank, args points at the terminating zero, so the lookups get an empty list
    // rather than NULL.
    if (args) *args++ = 0;
    else args = line + strlen(line);

    if (_same(line, host->text(DDE_STR_QUIT))) {
        host->quit();
        // The 0 also ends the loop in DDEcmdExecute, so no command behind a quit runs.
        return 0;
    }
    int result = 0;
    bool link = _same(line, host->text(DDE_STR_LINK));
    bool raster = _same(line, host->text(DDE_STR_RASTER));
    bool vector = _same(line, host->text(DDE_STR_VECTOR));
    // Unknown words leave before startWait, which keeps the wait calls paired.
    if (!link && !raster && !vector) return 0;
    host->startWait(context);
    if (link) result = _link(host, context, book, args, element);
    else result = _graphic(host, context, book, args, vector);
    host->endWait(context);
    if (result == 1) host->raiseMainWindow(context);
    return result;
}

int DDEcmdExecute(DdeHost *host, _SXLCONTEXT *context, _SXLBOOK *book, char *text)
{
    int result = 0;
    char *p = text;
    for (;;) {
        while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') p++;
        if (!*p) break;
        _SXLDDEFUNCTION *fn = nullptr;
        char *rest = p;
        int parsed = _SXLDDEparse(p, &fn, &rest);
        // A failed parse can still hand back a call, so stopping waits until it is freed below.
        bool ran = false, stop = parsed != 0 || !fn;
        if (!stop && _same(fn->name, host->text(DDE_STR_SCRIPT)) && (fn->count == 1 || fn->count == 2)) {
            Eid element = fn->count == 2 ? DDEcmdNumber(host, book, fn->arguments[1]) : 1;
            result = DDEcmdRun(host, context, book, element, fn->arguments[0]);
            ran = true;
        }
        _SXLDDEfree(fn);
        // A call with another name or argument count is skipped and leaves result alone; a script
        // that did not give 1 ends the loop.
        if (stop || (ran && result != 1)) break;
        OS_ASSERT(rest > p); // a parsed call consumed at least its name and "("
        p = rest;
    }
    return result;
}

int DDEcmdRequest(DdeHost *host, _SXLBOOK *book, char *item, char *answer, int size)
{
    OS_ASSERT(answer && size > 0);
    answer[0] = 0;
    _SXLDDEFUNCTION *fn = nullptr;
    int parsed = _SXLDDEparse(item, &fn, nullptr);
    if (parsed == 0 && fn && _same(fn->name, host->text(DDE_STR_EVAL)) && (fn->count == 1 || fn->count == 2)) {
        Eid element = fn->count == 2 ? DDEcmdNumber(host, book, fn->arguments[1]) : 1;
        if (book) {
            if (!host->evaluate(book, element, fn->arguments[0], answer, size)) answer[0] = 0;
        } else {
            // Without a book nothing can be evaluated, and the expression itself is the answer.
            _copy(answer, fn->arguments[0], size);
        }
    }
    _SXLDDEfree(fn);
    return (int)strlen(answer);
}

int DDEcmdOpenTopic(DdeHost *host, _SXLCONTEXT *context, char *topic, _SXLBOOK **book)
{
    *book = nullptr;
    _SXLDDEFUNCTION *fn = nullptr;
    char *rest = nullptr;
    int result = -1;
    if (_SXLDDEparse(topic, &fn, &rest) == 0 && fn && !*rest) {
        // Any call without arguments is accepted and opens no book. A book topic gives the name
        // first and the database second, the reverse of what openCachedBook takes, hence the
        // swapped indexes.
        if (fn->count == 0) {
            result = 0;
        } else if (fn->count == 2 && _same(fn->name, host->text(DDE_STR_BOOK_TOPIC))) {
            *book = host->openCachedBook(context, fn->arguments[1], fn->arguments[0]);
            result = *book ? 0 : -1;
        }
    }
    _SXLDDEfree(fn);
    return result;
}
