// Expression evaluator: scans a text once, replacing each NAME(arg,...) by the
// text its registered function returns; unregistered calls stay as literal
// text. Not the built-in functions (scrlib.cpp).

#include "style/scr.h"

#include <cstring>
#include <string>
#include <vector>

#include "bookstore/etnav.h"
#include "core/char.h"
#include "core/err.h"
#include "core/hash.h"
#include "core/os.h"

// Evaluates a text in one pass over a stack of items. Characters gather in a token; "(" pushes the
// token as a function name followed by an argument marker, "," and ")" fold all that lies above
// the marker into one argument, and ")" then replaces name and arguments by the result as plain
// text. What is left on the stack at the end is joined into the output. Each evaluation has its
// own stack, so functions may evaluate further text, while the context and the static result
// buffer are shared and are saved or filled late for that reason.
enum { _TOKEN_TEXT = 68, _TOKEN_FUNCTION = 70, _TOKEN_ARGSTART = 80 };
// The longest text of one item, which leaves a byte for the ending zero in a result buffer.
enum { _SCR_TEXT_MAX = SCR_RESULT_SIZE - 1 };

// An _TOKEN_ARGSTART item has empty text and only marks where the pieces of an argument begin.
struct _ScrItem {
    std::string text;
    int kind;
};

// The pointers are borrowed: replacing or clearing the context frees nothing.
struct _ScrContext {
    EtBook *book;
    EtBook *second;
    void *index;
    Eid element;
    void *variables;
};

static ScriptEval *_global = nullptr;
static _ScrContext _context = {};
static char _result[SCR_RESULT_SIZE];
static int32_t _nesting = 0; // SCRevaluate calls in progress

ScriptEval *SCRnew(void)
{
    ScriptEval *e = (ScriptEval *)OScalloc(sizeof(ScriptEval));
    if (e == nullptr) {
        OSfree(e); // balances the failed allocation (core/os.h)
        return nullptr;
    }
    e->functions = HASHnew(4);
    e->token = (char *)OScalloc(SCR_RESULT_SIZE);
    if (!e->functions || !e->token) {
        SCRdestroy(e);
        return nullptr;
    }
    // Digits are not name characters. In "12ABS(1)" the digits become text and ABS the name, and
    // in "A2B(1)" the name is only B; yet "A2(1)" calls A2, because no letter follows the digit to
    // start a new token.
    for (int c = 'A'; c <= 'Z'; c++) e->classes[c] |= 1;
    for (int c = 'a'; c <= 'z'; c++) e->classes[c] |= 1;
    e->classes['@'] |= 1;
    e->classes['$'] |= 1;
    e->classes['&'] |= 1;
    return e;
}

void SCRdestroy(ScriptEval *eval)
{
    if (!eval) return;
    HASHdestroy(eval->functions);
    OSfree(eval->token);
    OSfree(eval);
}

static void _SCRupperName(const char *name, char *buf, size_t size)
{
    size_t n = 0;
    for (; name[n] && n < size - 1; n++) buf[n] = (char)CHARupper[(unsigned char)name[n]];
    // Blanks between a name and its "(" are gathered into the token, so they are stripped here and
    // "abs (1)" finds ABS.
    while (n > 0 && (buf[n - 1] == ' ' || buf[n - 1] == '\t' || buf[n - 1] == '\n' || buf[n - 1] == '\r' ||
                     buf[n - 1] == '\f' || buf[n - 1] == '\v'))
        n--;
    buf[n] = 0;
}

int SCRaddFunction(ScriptEval *eval, const char *name, ScriptFunction fn)
{
    if (!eval || !name || !fn) return 0;
    // The length is tested first because _SCRupperName cuts without notice, and two long names
    // could then become the same key.
    if (strlen(name) >= SCR_NAME_MAX) {
        ERRreport(nullptr, SCR_ERR_NAME, name);
        return 0;
    }
    char upper[SCR_NAME_MAX];
    _SCRupperName(name, upper, sizeof upper);
    intptr_t previous = 0;
    if (!HASHadd(eval->functions, upper, (intptr_t)fn, &previous)) return 0;
    if (previous) {
        ERRreport(nullptr, SCR_ERR_DUPLICATE, (const char *)upper);
        return 0;
    }
    return 1;
}

ScriptFunction SCRfindFunction(ScriptEval *eval, const char *name)
{
    if (!eval || !name) return nullptr;
    char upper[SCR_NAME_MAX];
    _SCRupperName(name, upper, sizeof upper);
    return (ScriptFunction)HASHget(eval->functions, upper);
}

static void _SCRfreeGlobal(void)
{
    SCRdestroy(_global);
    _global = nullptr;
}

ScriptEval *SCRgetEvaluator(void)
{
    if (_global) return _global;
    _global = SCRnew();
    if (!_global) return nullptr;
    // _global is set before the registrar runs, so a registrar that asks for the program's
    // evaluator gets this one instead of starting a second.
    _SCRaddBuiltins(_global);
    OSatExit(_SCRfreeGlobal);
    return _global;
}

void _SCRsetTraceLevel(ScriptEval *eval, int16_t level)
{
    if (!eval) eval = SCRgetEvaluator();
    // Level 1 traces calls and results, 2 adds arguments and 3 adds tokens.
    if (eval) eval->traceLevel = level;
}

void SCRsetCallHook(ScriptCallHook hook, intptr_t data)
{
    ScriptEval *e = SCRgetEvaluator();
    if (!e) return;
    e->hook = hook;
    e->hookData = data;
}

void _SCRsetContextValues(EtBook *book, EtBook *second, void *index, Eid element, void *variables)
{
    _context = {book, second, index, element, variables};
}

void _SCRgetContextValues(EtBook **book, EtBook **second, void **index, Eid *element, void **variables)
{
    if (book) *book = _context.book;
    if (second) *second = _context.second;
    if (index) *index = _context.index;
    if (element) *element = _context.element;
    if (variables) *variables = _context.variables;
}

void SCRsetContext(EtBook *book, void *index, Eid element, void *variables)
{
    _SCRsetContextValues(book, nullptr, index, element, variables);
}

void SCRgetCurrentValues(EtBook **book, void **index, Eid *element, void **variables)
{
    _SCRgetContextValues(book, nullptr, index, element, variables);
}

// ---- Scanning -------------------------------------------------------------------

struct _ScrState {
    ScriptEval *eval;
    std::vector<_ScrItem> stack;
    std::string token;
    // Set once the token holds something that cannot belong to a name; the next name character
    // then starts a new token.
    bool textFlag;
};

static void _SCRtrace(ScriptEval *eval, int level, const char *label, const char *text)
{
    if (eval->traceLevel >= level) ERRprintLine("%-10s  '%s'", label, text);
}

// The token is pushed even when empty, and clearing it here is what makes the marker pushed right
// after a function name empty.
static void _SCRpush(_ScrState &s, int kind)
{
    if (kind == _TOKEN_TEXT) _SCRtrace(s.eval, 3, "Token", s.token.c_str());
    if (kind == _TOKEN_FUNCTION) _SCRtrace(s.eval, 3, "FuncStart", s.token.c_str());
    s.stack.push_back({s.token, kind});
    s.token.clear();
    s.textFlag = false;
}

// Replaces the top marker and the pieces above it by one text. In "F(a,G(b)c)" the result of G and
// the "c" are separate items until the last ")" joins them, so F gets two arguments. Without a
// marker the stack stays as it is.
static void _SCRcollect(_ScrState &s)
{
    size_t i = s.stack.size();
    while (i > 0) {
        const _ScrItem &it = s.stack[i - 1];
        if (it.kind == _TOKEN_FUNCTION) {
            ERRreport(nullptr, SCR_ERR_NAME, it.text.c_str());
            return;
        }
        if (it.kind == _TOKEN_ARGSTART) break;
        i--;
    }
    if (i == 0) return;
    std::string arg;
    for (size_t k = i; k < s.stack.size(); k++) arg += s.stack[k].text;
    if (arg.size() > _SCR_TEXT_MAX) arg.resize(_SCR_TEXT_MAX);
    s.stack.resize(i - 1);
    _SCRtrace(s.eval, 2, "  Argument", arg.c_str());
    // The argument is pushed even when empty, so "F()" calls F with argc 1 and an empty argument,
    // and "F(a,)" passes two.
    s.stack.push_back({arg, _TOKEN_TEXT});
}

static std::string _SCRliteralCall(const char *name, int argc, char **argv)
{
    std::string out(name);
    if (out.size() > SCR_RESULT_SIZE - 2) out.resize(SCR_RESULT_SIZE - 2);
    out += '(';
    for (int i = 1; i <= argc; i++) {
        if (i > 1 && out.size() < _SCR_TEXT_MAX - 1) out += ',';
        // Arguments stop at 1,022 characters in all, which keeps room for the closing parenthesis
        // within 1,023. The name arrives already upper-cased, so an unknown "foo(a, b)" comes out
        // as "FOO(a,b)".
        size_t room = out.size() < _SCR_TEXT_MAX - 1 ? _SCR_TEXT_MAX - 1 - out.size() : 0;
        out.append(argv[i], strnlen(argv[i], room));
    }
    out += ')';
    return out;
}

static bool _SCRreduce(_ScrState &s)
{
    // The function nearest the top is the innermost open call, and the items above it are its
    // arguments.
    size_t f = s.stack.size();
    while (f > 0 && s.stack[f - 1].kind != _TOKEN_FUNCTION) f--;
    if (f == 0) return false;
    f--;
    ScriptEval *eval = s.eval;
    char name[SCR_NAME_MAX];
    _SCRupperName(s.stack[f].text.c_str(), name, sizeof name);
    s.stack[f].text = name;
    ScriptFunction fn = (ScriptFunction)HASHget(eval->functions, name);
    int argc = (int)(s.stack.size() - f - 1);
    // Functions receive argc as int16_t, so a larger count would turn negative.
    if (argc > 32767) argc = 32767;
    // The zeroed vector has a spare entry after these: with one argument it has five slots, and
    // argv[2] to argv[4] read as NULL.
    size_t entries = (size_t)(argc + 1 > 4 ? argc + 1 : 4);
    char **argv = (char **)OScalloc(sizeof(char *) * (entries + 1));
    std::string result;
    _SCRtrace(eval, 1, "Reducing", name);
    if (!argv) {
        OSfree(argv); // balances the failed allocation (core/os.h)
        ERRreport(nullptr, SCR_ERR_MEMORY);
    } else {
        argv[0] = name;
        for (int i = 1; i <= argc; i++) {
            // These pointers reach into the stack's own strings and hold only until the resize
            // below, so a function must not keep them.
            argv[i] = (char *)s.stack[f + (size_t)i].text.c_str();
            _SCRtrace(eval, 2, "  Argument", argv[i]);
        }
        if (fn) {
            // Each call has its own result buffer, so a function that
            // evaluates text again cannot disturb this one.
            char buf[SCR_RESULT_SIZE];
            buf[0] = 0;
            // A function may evaluate text with this same evaluator, so the outer name is put back
            // after the call.
            const char *saved = eval->currentName;
            eval->currentName = name;
            if (eval->hook)
                eval->hook(eval->hookData, name, (int16_t)argc, argv, buf, SCR_RESULT_SIZE);
            else
                fn(buf, SCR_RESULT_SIZE, (int16_t)argc, argv);
            eval->currentName = saved;
            buf[SCR_RESULT_SIZE - 1] = 0;
            result = buf;
        } else {
            eval->currentName = nullptr;
            result = _SCRliteralCall(name, argc, argv);
        }
        OSfree(argv);
    }
    _SCRtrace(eval, 1, "Result", result.c_str());
    // The result takes the place of the call as text and is not scanned again: a "(" inside it
    // starts no call, but it can still become part of an outer argument.
    s.stack.resize(f);
    s.stack.push_back({result, _TOKEN_TEXT});
    return true;
}

static bool _SCRisSpace(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

char *_SCRevaluateText(ScriptEval *eval, char *out, int32_t size, const char *text)
{
    if (!out || size <= 0) return out;
    if (!eval || !text) {
        out[0] = 0;
        return out;
    }
    if (eval->depth >= SCR_MAX_DEPTH) {
        ERRreport(nullptr, SCR_ERR_DEPTH, (int32_t)SCR_MAX_DEPTH);
        out[0] = 0;
        return out;
    }
    // The depth is lowered only at the end, so an early return added below this point would use up
    // a level for good.
    eval->depth++;
    _ScrState s;
    s.eval = eval;
    s.textFlag = false;
    bool quote = false, escape = false;
    int depth = 0;
    eval->scanPosition = 0;
    int32_t i = 0;
    for (; text[i]; i++) {
        unsigned char c = (unsigned char)text[i];
        // A full token is split off as text; the pieces are joined again when the argument or the
        // output is built.
        if (s.token.size() >= _SCR_TEXT_MAX) _SCRpush(s, _TOKEN_TEXT);
        if (escape) {
            // Any character other than n, r and t stands for itself, which lets "\(" or "\," pass
            // as text. A backslash at the very end is dropped.
            char m = c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : (char)c;
            s.token += m;
            escape = false;
            s.textFlag = true;
            continue;
        }
        if (quote) {
            // Inside quotes only the closing quote is special: a backslash, comma or parenthesis
            // is kept as it is. Two quotes in a row close and reopen, so 'it''s' gives "its".
            if (c == '\'') {
                quote = false;
                s.textFlag = true;
            } else
                s.token += (char)c;
            continue;
        }
        switch (c) {
        case '$':
        case '&':
        case '@':
            // Outside quotes and escapes these characters begin a new token, so "AB@X(1)" is the
            // text AB followed by a call of @X.
            if (!s.token.empty()) _SCRpush(s, _TOKEN_TEXT);
            s.token += (char)c;
            break;
        case '\'':
            quote = true;
            break;
        case '(':
            _SCRpush(s, _TOKEN_FUNCTION);
            _SCRpush(s, _TOKEN_ARGSTART);
            depth++;
            break;
        case ')':
            if (!s.token.empty()) _SCRpush(s, _TOKEN_TEXT);
            // The last argument has to be folded before the call is reduced, or its marker would
            // be passed as an argument of its own.
            _SCRcollect(s);
            eval->scanPosition = i;
            // A stray ")" is reported and dropped, so "a)b" gives "ab".
            if (!_SCRreduce(s)) ERRreport(nullptr, SCR_ERR_PAREN);
            if (depth > 0) depth--;
            break;
        case ',':
            // Outside a call a comma is ordinary text.
            if (depth > 0) {
                if (!s.token.empty()) _SCRpush(s, _TOKEN_TEXT);
                _SCRcollect(s);
                _SCRpush(s, _TOKEN_ARGSTART);
            } else {
                s.textFlag = true;
                s.token += ',';
            }
            break;
        case '\\':
            escape = true;
            break;
        default:
            // With textFlag set, a letter ends the text before it. The white space test below
            // looks only at an empty token, so "F( a b )" passes "a b " with its trailing blank.
            if (eval->classes[c] & 1) {
                if (s.textFlag && !s.token.empty()) _SCRpush(s, _TOKEN_TEXT);
                s.token += (char)c;
            } else if (depth > 0 && s.token.empty() && _SCRisSpace(c)) {
                // white space before an argument is dropped
            } else {
                s.textFlag = true;
                s.token += (char)c;
            }
            break;
        }
    }
    if (quote) ERRreport(nullptr, SCR_ERR_QUOTE);
    if (!s.token.empty()) _SCRpush(s, _TOKEN_TEXT);
    eval->scanPosition = i;
    // Each successful round removes one open function, so the stack size is enough rounds for them
    // all.
    size_t rounds = s.stack.size();
    for (size_t k = 0; k < rounds; k++) {
        if (!_SCRreduce(s)) break;
        _SCRtrace(eval, 1, "Reduced", "(unclosed functions)");
    }
    size_t n = 0;
    for (const _ScrItem &it : s.stack) {
        size_t room = (size_t)size - 1 - n;
        size_t take = it.text.size() < room ? it.text.size() : room;
        OSmemcpy(out + n, it.text.data(), take);
        n += take;
        if (n >= (size_t)size - 1) break;
    }
    out[n] = 0;
    eval->depth--;
    return out;
}

const char *SCRevaluateInContext(EtBook *book, EtBook *second, void *index, void *variables, Eid element,
                                 const char *text)
{
    ScriptEval *eval = SCRgetEvaluator();
    if (!text) text = "";
    // Text without "(" is copied as it stands, so its quotes and backslashes remain, whereas
    // _SCRevaluateText would process them.
    if (!strchr(text, '(') || !eval) {
        strncpy(_result, text, SCR_RESULT_SIZE - 1);
        _result[SCR_RESULT_SIZE - 1] = 0;
        return _result;
    }
    if (book && element) element = ETnearestElement(book, element);
    // A nested evaluation (from inside a function) gets its own context and
    // gives the outer one back when it ends.
    _ScrContext outer = _context;
    _SCRsetContextValues(book, second, index, element, variables);
    // The value is built in a local buffer because nested evaluations write to _result; it is
    // copied there only when they are done.
    char buf[SCR_RESULT_SIZE];
    _nesting++;
    _SCRevaluateText(eval, buf, SCR_RESULT_SIZE, text);
    _nesting--;
    // The end of the outermost evaluation clears the context, so values set with SCRsetContext do
    // not last beyond it.
    if (_nesting > 0)
        _context = outer;
    else
        _context = {};
    OSmemcpy(_result, buf, strlen(buf) + 1);
    return _result;
}

const char *SCRevaluate(EtBook *book, void *index, void *variables, Eid element, const char *text)
{
    return SCRevaluateInContext(book, nullptr, index, variables, element, text);
}
