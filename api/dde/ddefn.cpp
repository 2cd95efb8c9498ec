// Parser of the DDE command language's function calls.
#include "api/dde/ddefn.h"

#include <cstring>

#include "api/sxlctx.h"
#include "core/assert.h"
#include "core/os.h"
#include "core/str.h"

namespace {

bool _isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

char *_skipBlanks(char *p)
{
    while (_isBlank(*p)) p++;
    return p;
}

// Adds the argument text (already cut in place) as the next argument; false
// when the call has all its arguments already or memory runs out.
bool _addArgument(_SXLDDEFUNCTION *fn, const char *text)
{
    if (fn->count >= SXLDDE_MAX_ARGS) return false;
    char *copy = STRdup(text);
    if (!copy) return false;
    fn->arguments[fn->count++] = copy;
    return true;
}

// Reads a quoted argument starting at the opening quote. Collapses doubled
// quotes in place and ends the text at the closing quote. The character behind
// the closing quote, or NULL when the text ends inside the quotes.
char *_readQuoted(char *p, char **start)
{
    OS_ASSERT(*p == '"');
    char *in = p + 1, *out = p + 1;
    *start = out;
    for (;;) {
        if (!*in) return nullptr;
        if (*in == '"') {
            if (in[1] == '"') {
                *out++ = '"';
                in += 2;
                continue;
            }
            *out = 0;
            return in + 1;
        }
        *out++ = *in++;
    }
}

// The argument list, p just behind the left parenthesis. Behind the right
// parenthesis, or NULL for a malformed list.
char *_readArguments(_SXLDDEFUNCTION *fn, char *p)
{
    for (;;) {
        p = _skipBlanks(p);
        if (!*p) return nullptr;
        if (*p == ')') return p + 1;
        if (*p == ',') return nullptr; // a comma that ends no argument
        if (*p == '"') {
            char *start;
            char *behind = _readQuoted(p, &start);
            if (!behind) return nullptr;
            if (!_addArgument(fn, start)) return nullptr;
            p = _skipBlanks(behind);
            if (*p == ')') return p + 1;
            if (*p != ',') return nullptr;
            p++;
            continue;
        }
        char *start = p;
        while (*p && !_isBlank(*p) && *p != ',' && *p != ')') p++;
        char end = *p;
        if (!end) return nullptr; // the text ends inside the list
        *p = 0;
        if (!_addArgument(fn, start)) return nullptr;
        if (end == ')') return p + 1;
        p++;
        if (end == ',') continue;
        // A blank ended it: a right parenthesis may follow, a comma may not.
        p = _skipBlanks(p);
        if (*p == ',') return nullptr;
    }
}

} // namespace

int _SXLDDEparse(char *text, _SXLDDEFUNCTION **fn, char **rest)
{
    OS_ASSERT(text && fn);
    *fn = (_SXLDDEFUNCTION *)OScalloc(sizeof(_SXLDDEFUNCTION));
    if (rest) *rest = text;
    if (!*fn) {
        OSfree(*fn);
        *fn = nullptr;
        return -1;
    }
    char *p = text;
    bool bracket = *p == '[';
    if (bracket) p++;
    p = _skipBlanks(p);
    // The name: everything up to the left parenthesis, blanks included.
    char *name = p;
    while (*p && *p != '(') p++;
    if (rest) *rest = p;
    if (!*p || p == name) return -1;
    *p++ = 0;
    (*fn)->name = STRdup(name);
    if (!(*fn)->name) return -1;
    p = _readArguments(*fn, p);
    if (!p) return -1;
    p = _skipBlanks(p);
    if (bracket) {
        if (*p != ']') {
            if (rest) *rest = p;
            return -1;
        }
        p++;
    }
    if (rest) *rest = p;
    return 0;
}

void _SXLDDEfree(_SXLDDEFUNCTION *fn)
{
    if (!fn) return;
    OSrelease(fn->name);
    for (int i = 0; i < fn->count; i++) OSfree(fn->arguments[i]);
    OSfree(fn);
}

int SXLDDEPARSEFUNCTION(_SXLDDEMGR *manager, char *text, _SXLDDEFUNCTION **fn, char **rest)
{
    if (fn) *fn = nullptr;
    if (!manager) return _SXLfail(SXL_STATUS_BAD_HANDLE);
    if (!text || !fn) return _SXLfail(SXL_STATUS_BAD_ARGUMENT);
    int result = _SXLDDEparse(text, fn, rest);
    if (result != 0) _SXLsetStatus(SXL_STATUS_BAD_ARGUMENT); // not a well-formed call
    return result;
}

void SXLDDEFREEPARSEDFN(_SXLDDEMGR *manager, _SXLDDEFUNCTION *fn)
{
    if (!manager) return;
    _SXLDDEfree(fn);
}
