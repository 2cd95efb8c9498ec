// Finding open books, views and TOC views by name; loading the stylesheets of
// views, TOC panes and print jobs through the views of the book and a
// context-wide cache of five; the inline script of an element. The
// stylesheets themselves are the style module's.
#include <cstdio>
#include <cstring>

#include "api/sxlctx.h"
#include "api/sxlview.h"
#include "core/char.h"
#include "core/hash.h"
#include "core/ilist.h"
#include "core/os.h"
#include "style/scr.h"
#include "style/sty.h"
#include "winframe/fonts.h"

namespace {

enum { STYLE_CACHE_MAX = 5, SCRIPT_TYPE_MAX = 64 };

// The style hook of every loaded stylesheet: a realised font larger than
// asked sets the style's size and line spacing to the font's. Nothing while
// the context has no font table.
void _SXLfitFontSize(StyleSheet *, intptr_t data, ComputedStyle *style)
{
    _SXLCONTEXT *c = (_SXLCONTEXT *)data;
    if (!c || !c->fonts || !style) return;
    int32_t line = 0, actual = 0;
    if (((Pfonts *)c->fonts)
            ->actualSize(STYstring(style, STY_FONT_FAMILY), STYstring(style, STY_CHARSET),
                         STYkeyword(style, STY_FONT_WEIGHT), STYkeyword(style, STY_FONT_SLANT),
                         STYpoints(style, STY_FONT_SIZE), STYpoints(style, STY_LINE_SPACING), &line, &actual)) {
        STYsetDimension(style, STY_LINE_SPACING, line);
        STYsetDimension(style, STY_FONT_SIZE, actual);
    }
}

// A book's lookup key for its stylesheet file: the template filled with an
// empty directory and the name, whole (no folding: the key is compared, not
// opened). False when it does not fit.
bool _SXLfill(char *out, size_t size, const char *fileTemplate, const char *dir, const char *name)
{
    FmtArg args[2] = {_FMTarg(dir), _FMTarg(name)};
    int flags = 0;
    size_t n = FMTformat(out, size, fileTemplate, args, 2, &flags);
    return flags == 0 && n < size;
}

StyleSheet *_SXLfromViews(_SXLBOOK *b, const char *key)
{
    intptr_t value;
    if (!b->views || !HASHfirst(b->views)) return nullptr;
    while (HASHnext(b->views, nullptr, &value)) {
        _SXLVIEW *v = (_SXLVIEW *)value;
        if (!v) continue;
        if (v->styleSheet && strcmp(v->styleFile, key) == 0) return STYcopy(v->styleSheet);
        if (v->tocStyleSheet && strcmp(v->tocStyleFile, key) == 0) return STYcopy(v->tocStyleSheet);
    }
    return nullptr;
}

// Puts a copy of the sheet first in the cache under the path; the sixth entry
// goes with its stylesheet.
void _SXLcache(_SXLCONTEXT *c, const char *path, StyleSheet *sheet)
{
    if (!c->styleCache && !(c->styleCache = ILISTnew(0, 1, nullptr, nullptr))) return;
    StyleSheet *copy = STYcopy(sheet);
    if (!copy) return;
    if (!ILISTprepend(c->styleCache, path, copy)) {
        STYdestroy(copy);
        return;
    }
    if (ILISTcount(c->styleCache) > STYLE_CACHE_MAX) {
        STYdestroy((StyleSheet *)ILISTtailData(c->styleCache));
        ILISTremoveTail(c->styleCache);
    }
}

// What every loaded stylesheet gets: with the scaling flag the display's
// pixels per point for its lengths, the book's index and variables and the
// font-size hook.
StyleSheet *_SXLprepare(_SXLBOOK *b, StyleSheet *sheet, int16_t scale)
{
    STYprepare(sheet);
    // A copy of a view's sheet may carry the display's scale: without the
    // flag lengths stay in points.
    double pixelsPerPoint = scale && b->context->gui ? SXLGUIpixelsPerPoint(b->context->gui) : 0;
    STYsetDisplayScale(sheet, pixelsPerPoint > 0 ? pixelsPerPoint : 1.0);
    STYsetIndex(sheet, b->index);
    STYsetVariables(sheet, b->variables);
    STYsetStyleHook(sheet, _SXLfitFontSize, (intptr_t)b->context);
    return sheet;
}

} // namespace

_SXLBOOK *_SXLfindBook(_SXLCONTEXT *c, const char *database, const char *name)
{
    if (!c || !c->openBooks || !name) return nullptr;
    char key[SXL_BOOK_KEY_SIZE];
    if (!_SXLbookKey(key, database, name)) return nullptr;
    if (database) return (_SXLBOOK *)HASHget(c->openBooks, key);
    const char *entryKey;
    intptr_t value;
    if (!HASHfirst(c->openBooks)) return nullptr;
    while (HASHnext(c->openBooks, &entryKey, &value)) {
        _SXLBOOK *b = (_SXLBOOK *)value;
        if (!b || !b->book) continue;
        const char *bookName = ETgetBookName(b->book, 0);
        if (bookName && strcmp(bookName, name) == 0) return b;
    }
    return nullptr;
}

bool _SXLviewKey(char (&key)[PATH_SIZE + 16], const char *name, Eid root)
{
    int n = snprintf(key, sizeof key, "%s|%ld", name ? name : "", (long)(int32_t)root);
    return n >= 0 && n < (int)sizeof key;
}

_SXLVIEW *_SXLfindView(_SXLCONTEXT *c, const char *database, const char *name, const char *viewName, Eid root)
{
    _SXLBOOK *b = _SXLfindBook(c, database, name);
    char key[PATH_SIZE + 16];
    if (!b || !_SXLviewKey(key, viewName, root)) return nullptr;
    return (_SXLVIEW *)HASHget(b->views, key);
}

_SXLTOCVIEW *_SXLfindTocView(_SXLCONTEXT *c, const char *database, const char *name, const char *tocName,
                             Eid root)
{
    _SXLBOOK *b = _SXLfindBook(c, database, name);
    char key[PATH_SIZE + 16];
    if (!b || !_SXLviewKey(key, tocName, root)) return nullptr;
    return (_SXLTOCVIEW *)HASHget(b->tocViews, key);
}

bool _SXLisLive(_SXLCONTEXT *c, _SXLBOOK *book, _SXLVIEW *view)
{
    if (!c) return false;
    if (!book) return true;
    intptr_t value;
    if (!c->openBooks || !HASHfirst(c->openBooks)) return false;
    while (HASHnext(c->openBooks, nullptr, &value)) {
        if ((_SXLBOOK *)value != book) continue;
        if (!view) return true;
        if (!book->views || !HASHfirst(book->views)) return false;
        while (HASHnext(book->views, nullptr, &value))
            if ((_SXLVIEW *)value == view) return true;
        return false;
    }
    return false;
}

StyleSheet *_SXLloadStyleSheet(_SXLBOOK *b, const char *name, const char *fileTemplate, char *key, int16_t scale)
{
    if (!b || !b->context || !name || !fileTemplate) return nullptr;
    _SXLCONTEXT *c = b->context;
    char fileKey[PATH_SIZE];
    if (!_SXLfill(fileKey, sizeof fileKey, fileTemplate, "", name)) {
        ERRreport(c->err, SXL_ERR_NO_STYLESHEET, name);
        return nullptr;
    }
    StyleSheet *sheet = _SXLfromViews(b, fileKey);
    if (key) memcpy(key, fileKey, strlen(fileKey) + 1);
    // A copy from a view needs no file: the first view's load already put an
    // unchanged sheet in the cache.
    if (sheet) return _SXLprepare(b, sheet, scale);

    const char *database = ETgetDatabase(b->book, 0);
    const char *bookName = ETgetBookName(b->book, 0);
    char dir[PATH_SIZE];
    if (!PATHfindStyles(c->dataDir, database, bookName, nullptr, dir, nullptr)) {
        // Without a directory there is no path to read (or to key the cache by).
        ERRreport(c->err, SXL_ERR_NO_STYLESHEET, name);
        return nullptr;
    }
    char path[PATH_SIZE], bare[PATH_SIZE];
    bool havePath = _SXLfill(path, sizeof path, fileTemplate, dir, name);
    bool haveBare = PATHformat(bare, PATH_STYLESHEET, (const char *)dir, name) != nullptr;
    int64_t modified = havePath ? OSfileTime(path) : -1;
    const char *cacheKey = havePath ? path : bare;
    if (modified < 0 && haveBare) modified = OSfileTime(bare);
    bool unchanged = c->createdAt > modified;
    bool fromCache = false;
    if (unchanged && c->styleCache) {
        StyleSheet *cached = (StyleSheet *)ILISTget(c->styleCache, cacheKey);
        if (cached && (sheet = STYcopy(cached))) fromCache = true;
    }
    bool read = false;
    if (!sheet && havePath && OSfileType(path) == 1) read = (sheet = STYload(database, path)) != nullptr;
    if (!sheet && haveBare) read = (sheet = STYload(database, bare)) != nullptr;
    if (!sheet) {
        ERRreport(c->err, SXL_ERR_NO_STYLESHEET, name);
        return nullptr;
    }
    if (read && !fromCache && unchanged) _SXLcache(c, cacheKey, sheet);
    return _SXLprepare(b, sheet, scale);
}

StyleSheet *_SXLloadViewStyleSheet(_SXLVIEW *view, const char *name, const char *fileTemplate, char *key,
                                   int16_t scale)
{
    if (!view) return nullptr;
    StyleSheet *sheet = _SXLloadStyleSheet(view->book, name, fileTemplate, key, scale);
    if (sheet && view->variables) STYsetVariables(sheet, view->variables);
    return sheet;
}

void _SXLdestroyStyleCache(_SXLCONTEXT *c)
{
    if (!c || !c->styleCache) return;
    const char *name;
    void *sheet;
    ILISTcursorSet(c->styleCache, 1);
    while (ILISTcursorNext(c->styleCache, &name, &sheet)) STYdestroy((StyleSheet *)sheet);
    ILISTdestroy(c->styleCache);
    c->styleCache = nullptr;
}

void _SXLsplitScript(const char *text, char *type, char *argument, int16_t size)
{
    if (size <= 0) return;
    const unsigned char *p = (const unsigned char *)(text ? text : "");
    while (*p && (CHARclasses[*p] & CHAR_SPACE)) p++;
    const unsigned char *word = p;
    while (*p && !(CHARclasses[*p] & CHAR_SPACE)) p++;
    size_t wordLength = (size_t)(p - word);
    while (*p && (CHARclasses[*p] & CHAR_SPACE)) p++;
    if (type) {
        size_t limit = (size_t)(size < (int16_t)SCRIPT_TYPE_MAX ? size : (int16_t)SCRIPT_TYPE_MAX) - 1;
        size_t n = wordLength < limit ? wordLength : limit;
        for (size_t i = 0; i < n; i++) type[i] = (char)CHARlower[word[i]];
        type[n] = '\0';
    }
    if (argument) {
        OSmemset(argument, 0, (size_t)size);
        strncpy(argument, (const char *)p, (size_t)size - 1);
    }
}

int _SXLgetElementScript(_SXLVIEW *view, _SXLBOOK *book, _SXLBOOK *scriptBook, StyleSheet *sheet, Eid element,
                         char *type, char *argument, int16_t size)
{
    if (!book || !sheet) return -1;
    ComputedStyle *style = STYgetStyle(sheet, nullptr, book->book, element);
    const char *script = style ? STYstring(style, STY_SCRIPT) : nullptr;
    if (!script || !script[0]) return -1;
    void *variables = view && view->variables ? view->variables : book->variables;
    const char *value = SCRevaluateInContext(book->book, scriptBook ? scriptBook->book : nullptr,
                                             scriptBook ? scriptBook->index : nullptr, variables, element, script);
    _SXLsplitScript(value, type, argument, size);
    return 0;
}

char *_SXLelementText(EtBook *book, Eid element, char *buffer, int16_t size)
{
    if (!buffer || size <= 0) return buffer;
    OSmemset(buffer, 0, (size_t)size);
    char *text = ETgetContentText(book, element, size);
    if (text) {
        strncpy(buffer, text, (size_t)size - 1);
        OSfree(text);
    }
    return buffer;
}

namespace {
// What a lookup found, or NULL with the status that says why.
template <class T> T *_SXLfound(_SXLCONTEXT *context, const char *name, const char *second, T *found)
{
    if (found) return found;
    if (!_SXLusable(context)) return nullptr;
    _SXLsetStatus(!name || !name[0] || !second ? SXL_STATUS_BAD_ARGUMENT : SXL_STATUS_NOT_FOUND);
    return nullptr;
}
} // namespace

_SXLBOOK *SXLGETBOOK(_SXLCONTEXT *context, const char *database, const char *name)
{
    return _SXLfound(context, name, "", _SXLfindBook(context, database, name));
}

_SXLVIEW *SXLGETVIEW(_SXLCONTEXT *context, const char *database, const char *name, const char *viewName, Eid root)
{
    return _SXLfound(context, name, viewName, _SXLfindView(context, database, name, viewName, root));
}

_SXLTOCVIEW *SXLGETTOCVIEW(_SXLCONTEXT *context, const char *database, const char *name, const char *tocName,
                           Eid root)
{
    return _SXLfound(context, name, tocName, _SXLfindTocView(context, database, name, tocName, root));
}

char *SXLGETELEMENTSCRIPT(_SXLVIEW *view, Eid element, char *type, char *argument, int16_t size)
{
    if (!_SXLusable(view)) return nullptr;
    if (!view->book) return _SXLfailNull<char>(SXL_STATUS_BAD_HANDLE);
    if (!view->styleSheet) return _SXLfailNull<char>(SXL_STATUS_NO_SHEET);
    if (!type || !argument || size <= 0) return _SXLfailNull<char>(SXL_STATUS_BAD_ARGUMENT);
    ComputedStyle *style = STYgetStyle(view->styleSheet, nullptr, view->book->book, element);
    const char *script = style ? STYstring(style, STY_SCRIPT) : nullptr;
    if (!script || !script[0]) return _SXLfailNull<char>(SXL_STATUS_NOT_FOUND); // the element has no script
    _SXLsplitScript(script, type, argument, size);
    return type;
}
