// Numbered error and message system; see err.h.
#include "core/err.h"

#include <cstring>

#include "core/os.h"
#include "core/path.h"

static char _errorsFile[256];
static char _messagesFile[256];
static bool _errorsFileSet, _messagesFileSet;
static bool _errorsExplicit, _messagesExplicit; // set by a caller, not defaulted
static FILE *_log;
static bool _logSet;
static char *_labels[5];
static char _lookup[256];
static bool _initialised;
static ErrCallback _callback;
static intptr_t _callbackContext;
static const ErrText *_builtinTexts;
static int _builtinCount;

// The default numbered-text file of the locale in the data directory
// (path template 52 or 53). The data directory is at most 127 characters,
// so the path always fits and formatting it cannot report again.
static void _ERRdefaultFile(char *out, int pathTemplate)
{
    out[0] = '\0';
    const char *dir = OSdataDir();
    if (!dir || !*dir) return;
    PATHformatN(out, 256, pathTemplate, dir);
}

static void _ERRcleanup(void)
{
    // Only blocks are freed: a free of NULL would move the block counter.
    for (auto &l : _labels) {
        if (l) OSfree(l);
        l = nullptr;
    }
    _initialised = false;
    // Defaulted paths follow the next context's data directory and locale.
    if (!_errorsExplicit) _errorsFileSet = false;
    if (!_messagesExplicit) _messagesFileSet = false;
}

static void _ERRinit(void)
{
    if (_initialised) return;
    if (!_logSet) _log = stderr;
    const char *dir = OSdataDir();
    if (!dir || !*dir) return;
    if (!_errorsFileSet) ERRsetErrorsFile(nullptr);
    for (int i = 1; i <= 4; i++) {
        const char *t = nullptr;
        ERRerrorText(nullptr, i + 2, &t, nullptr);
        // A missing label text is the fallback "Error Number n"; keep it as written.
        if (_labels[i]) OSfree(_labels[i]);
        _labels[i] = (char *)OSmalloc(strlen(t) + 1);
        if (_labels[i]) strcpy(_labels[i], t);
    }
    if (_labels[0]) OSfree(_labels[0]);
    _labels[0] = (char *)OScalloc(1);
    OSatExit(_ERRcleanup);
    _initialised = true;
}

Err *ERRnew(const char *module)
{
    if (!module || !*module) {
        ERRprint("ERR: NULL or blank passed to ERRnew.\n");
        module = "";
    }
    Err *e = (Err *)OScalloc(sizeof(Err));
    if (!e) return nullptr;
    e->name = (char *)OSmalloc(strlen(module) + 1);
    if (!e->name) {
        OSfree(e);
        return nullptr;
    }
    strcpy(e->name, module);
    return e;
}

void ERRdestroy(Err *err)
{
    if (!err) return;
    OSfree(err->name);
    OSfree(err);
}

void ERRsetContext(Err *err, ErrContextCallback cb, intptr_t data)
{
    if (!err) return;
    err->contextCallback = cb;
    err->contextData = data;
}

void ERRsetCallback(Err *, ErrCallback cb, intptr_t context)
{
    _callback = cb;
    _callbackContext = context;
}

void ERRsetLog(Err *, FILE *stream)
{
    _ERRinit();
    _log = stream;
    _logSet = true;
}

static void _ERRsetFile(char *store, bool *flag, bool *explicitly, const char *path, int dflt)
{
    if (path) {
        if (strlen(path) > 255) return;
        strcpy(store, path);
    } else {
        _ERRdefaultFile(store, dflt);
    }
    *flag = true;
    *explicitly = path != nullptr;
}

void ERRsetErrorsFile(const char *path)
{
    _ERRsetFile(_errorsFile, &_errorsFileSet, &_errorsExplicit, path, PATH_ERRORS);
}

void ERRsetMessagesFile(const char *path)
{
    _ERRsetFile(_messagesFile, &_messagesFileSet, &_messagesExplicit, path, PATH_MSGS);
}

// Parses a numbered line: blanks, a signed decimal number, blanks, the text.
static bool _ERRnumbered(const char *line, long *number, const char **text)
{
    const char *p = line;
    while (*p == ' ' || *p == '\t') p++;
    const char *start = p;
    if (*p == '-' || *p == '+') p++;
    if (*p < '0' || *p > '9') return false;
    long n = 0;
    bool neg = *start == '-';
    while (*p >= '0' && *p <= '9') {
        if (n < 100000000) n = n * 10 + (*p - '0');
        p++;
    }
    while (*p == ' ' || *p == '\t') p++;
    *number = neg ? -n : n;
    *text = p;
    return true;
}

static void _ERRfallback(const char *fallback, int number, const char *tooLong)
{
    FmtArg a = _FMTarg(number);
    size_t n = FMTformat(nullptr, 0, fallback, &a, 1);
    if (n >= 256) {
        strcpy(_lookup, tooLong);
        return;
    }
    FMTformat(_lookup, sizeof _lookup, fallback, &a, 1);
}

void ERRsetBuiltinTexts(const ErrText *table, int count)
{
    _builtinTexts = table;
    _builtinCount = table ? count : 0;
}

// The compiled-in text of an error number into the lookup buffer; false when
// there is none.
static bool _ERRbuiltin(int number)
{
    for (int i = 0; i < _builtinCount; i++)
        if (_builtinTexts[i].number == number) {
            strncpy(_lookup, _builtinTexts[i].text, sizeof _lookup - 1);
            _lookup[sizeof _lookup - 1] = '\0';
            return true;
        }
    return false;
}

// Looks the number up in the file: 1 with its text in the lookup buffer, 0
// when the file has no such number, -1 when it cannot be opened.
static int _ERRfileLookup(const char *path, int number);

// The fallback text when a lookup found nothing.
static void _ERRnotFound(int found, const char *fallback, int number)
{
    _ERRfallback(fallback, number, found < 0 ? "Default message too long" : "Message too long");
}

const char *ERRfileText(Err *, const char *path, const char *fallback, int number, const char **text)
{
    if (text) *text = _lookup;
    int found = _ERRfileLookup(path, number);
    if (found <= 0) _ERRnotFound(found, fallback, number);
    return _lookup;
}

static int _ERRfileLookup(const char *path, int number)
{
    _lookup[0] = '\0';
    FILE *f = path && *path ? OSfopen(path, "rb") : nullptr;
    if (!f) return -1;
    char line[256];
    bool found = false;
    int len;
    while ((len = OSreadLine(f, line, 255)) >= 0) {
        if (len == 0 || line[0] == '#') continue;
        long n;
        const char *t;
        if (!_ERRnumbered(line, &n, &t) || n != number) continue;
        found = true;
        size_t tl = strlen(t);
        if (tl > 255) tl = 255;
        memcpy(_lookup, t, tl);
        _lookup[tl] = '\0';
        // A trailing backslash continues the text on the next line.
        while (tl > 0 && _lookup[tl - 1] == '\\') {
            _lookup[--tl] = '\0';
            int nl = OSreadLine(f, line, 255);
            if (nl <= 0 || line[0] == '#') break;
            if (tl + 1 + (size_t)nl >= 256) {
                if (tl + 1 < 256) {
                    _lookup[tl++] = '\n';
                    _lookup[tl] = '\0';
                }
                break;
            }
            _lookup[tl++] = '\n';
            memcpy(_lookup + tl, line, (size_t)nl + 1);
            tl += (size_t)nl;
        }
        break;
    }
    OSfclose(f);
    return found ? 1 : 0;
}

static int _ERRgroup(int number) { return number / 1000 * 1000; }

const char *ERRerrorText(Err *, int number, const char **text, int *group)
{
    if (group) *group = _ERRgroup(number);
    if (!_errorsFileSet && OSdataDir()[0]) ERRsetErrorsFile(nullptr);
    if (text) *text = _lookup;
    int found = _ERRfileLookup(_errorsFile, number);
    if (found <= 0 && !_ERRbuiltin(number)) _ERRnotFound(found, "Error Number %d", number);
    return _lookup;
}

const char *ERRmessageText(Err *, int number, const char **text, int *group)
{
    if (group) *group = _ERRgroup(number);
    if (!_messagesFileSet && OSdataDir()[0]) ERRsetMessagesFile(nullptr);
    return ERRfileText(nullptr, _messagesFile, "Message %d", number, text);
}

int ERRseverity(int number)
{
    if (number < 0) return 0;
    return (number > 8000 ? 8000 : number) / 2000;
}

static void _ERRemit(Err *err, const char *text, int severity, int cbNumber)
{
    if (!text || !*text) return;
    _ERRinit();
    fflush(stdout);
    char context[ERR_CONTEXT_MAX + 1];
    context[0] = '\0';
    if (err && err->contextCallback) {
        err->contextCallback(err, err->contextData, cbNumber, context, ERR_CONTEXT_MAX);
        context[ERR_CONTEXT_MAX] = '\0';
    }
    const char *module = err ? err->name : "Error";
    const char *label = _labels[ERRseverity(severity)];
    if (!label) label = "";
    if (_callback) {
        char buf[ERR_REPORT_MAX + 1];
        const FmtArg a[] = {_FMTarg(label), _FMTarg(text)};
        FMTformat(buf, sizeof buf, "%s: %s.", a, 2);
        _callback(_callbackContext, module, buf, cbNumber);
        if (context[0]) _callback(_callbackContext, module, context, cbNumber);
    }
    if (_log) {
        std::string line = FMTs("%s %s: %s.\n", module, label, text);
        fputs(line.c_str(), _log);
        if (context[0]) fprintf(_log, "%s.\n", context);
        if (severity >= 8000) fflush(_log);
    }
}

// Reports that a text of the error file does not fit the arguments its
// caller passed; the text is then shown as it stands.
static void _ERRmisfit(int number)
{
    FmtArg a = _FMTarg(number);
    char buf[128];
    FMTformat(buf, sizeof buf, "The text of number %d does not fit its arguments", &a, 1);
    _ERRemit(nullptr, buf, 6000, 0);
}

static void _ERRunknownType(char type)
{
    FmtArg a = _FMTarg((int)(unsigned char)type);
    char buf[64];
    FMTformat(buf, sizeof buf, "Unknown printf format type '%c'.\n", &a, 1);
    _ERRemit(nullptr, buf, 6000, 0);
}

void _ERRreportArgs(Err *err, int number, const FmtArg *args, int nargs)
{
    _ERRinit();
    const char *text = nullptr;
    int group = 0;
    ERRerrorText(nullptr, number, &text, &group);
    char fmt[256];
    strcpy(fmt, text);
    char buf[ERR_REPORT_MAX + 1];
    int flags = 0;
    char bad = 0;
    size_t n = FMTformat(buf, sizeof buf, fmt, args, nargs, &flags, &bad);
    if (flags & FMT_UNKNOWN_TYPE) _ERRunknownType(bad);
    if (flags & FMT_MISFIT) _ERRmisfit(number);
    if (n > ERR_REPORT_MAX) {
        FmtArg a = _FMTarg(number);
        FMTformat(buf, sizeof buf, "Error # %d too long", &a, 1);
    }
    _ERRemit(err, buf, group, number);
}

void _ERRreportFormatArgs(Err *err, int number, const char *fmt, const FmtArg *args, int nargs)
{
    char buf[ERR_REPORT_MAX + 1];
    int flags = 0;
    char bad = 0;
    size_t n = FMTformat(buf, sizeof buf, fmt, args, nargs, &flags, &bad);
    if ((flags & FMT_UNKNOWN_TYPE) && number != 6000) _ERRunknownType(bad);
    if (n > ERR_REPORT_MAX) strcpy(buf, "Error message too long");
    _ERRemit(err, buf, number, 0);
}

int _ERRformatLengthArgs(const char *fmt, const FmtArg *args, int nargs)
{
    if (!fmt || !*fmt) return 0;
    int flags = 0;
    char bad = 0;
    size_t n = FMTformat(nullptr, 0, fmt, args, nargs, &flags, &bad);
    if (flags & FMT_UNKNOWN_TYPE) _ERRunknownType(bad);
    return (int)n;
}

void _ERRprintArgs(bool line, const char *fmt, const FmtArg *args, int nargs)
{
    std::string s = FMTstring(fmt, args, nargs);
    fputs(s.c_str(), stderr);
    if (line) fputs("\r\n", stderr);
    fflush(stderr);
}
