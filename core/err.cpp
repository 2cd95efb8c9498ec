// Numbered error and message system; see err.h.
#include "core/err.h"

#include <cstring>
#include <string>
#include <unordered_map>

#include "core/assert.h"
#include "core/os.h"
#include "core/path.h"

// The state of the error system, program-wide.
static struct {
    char errorsFile[256];
    char messagesFile[256];
    bool errorsFileSet, messagesFileSet;
    bool errorsExplicit, messagesExplicit; // set by a caller, not defaulted
    FILE *log;
    bool logSet;
    char *labels[5]; // the texts of the severity labels, [0] empty
    char lookup[256]; // the text of the last lookup
    bool initialised;
    ErrCallback callback;
    intptr_t callbackContext;
    const ErrText *builtinTexts;
    int builtinCount;
} _err;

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
    // A label never made is not a block: OSrelease leaves the counter alone.
    for (auto &l : _err.labels) {
        OSrelease(l);
        l = nullptr;
    }
    _err.initialised = false;
    // Defaulted paths follow the next context's data directory and locale.
    if (!_err.errorsExplicit) _err.errorsFileSet = false;
    if (!_err.messagesExplicit) _err.messagesFileSet = false;
}

static void _ERRinit(void)
{
    if (_err.initialised) return;
    if (!_err.logSet) _err.log = stderr;
    const char *dir = OSdataDir();
    if (!dir || !*dir) return;
    if (!_err.errorsFileSet) ERRsetErrorsFile(nullptr);
    for (int i = 1; i <= 4; i++) {
        const char *t = nullptr;
        ERRerrorText(nullptr, i + 2, &t, nullptr);
        // A missing label text is the fallback "Error Number n"; keep it as written.
        OSrelease(_err.labels[i]);
        _err.labels[i] = (char *)OSmalloc(strlen(t) + 1);
        if (_err.labels[i]) strcpy(_err.labels[i], t);
        else OSfree(nullptr); // balances the failed allocation (core/os.h)
    }
    OSrelease(_err.labels[0]);
    _err.labels[0] = (char *)OScalloc(1);
    if (!_err.labels[0]) OSfree(nullptr); // balances the failed allocation
    OSatExit(_ERRcleanup);
    _err.initialised = true;
}

Err *ERRnew(const char *module)
{
    if (!module || !*module) {
        ERRprint("ERR: NULL or blank passed to ERRnew.\n");
        module = "";
    }
    // The name is kept in the same block, just after the handle.
    size_t length = strlen(module);
    Err *e = (Err *)OScalloc(sizeof(Err) + length + 1);
    if (!e) {
        OSfree(e); // balances the failed allocation (core/os.h)
        return nullptr;
    }
    e->name = (char *)(e + 1);
    memcpy(e->name, module, length + 1);
    return e;
}

void ERRdestroy(Err *err)
{
    if (!err) return;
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
    _err.callback = cb;
    _err.callbackContext = context;
}

void ERRsetLog(Err *, FILE *stream)
{
    _ERRinit();
    _err.log = stream;
    _err.logSet = true;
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
    _ERRsetFile(_err.errorsFile, &_err.errorsFileSet, &_err.errorsExplicit, path, PATH_ERRORS);
}

void ERRsetMessagesFile(const char *path)
{
    _ERRsetFile(_err.messagesFile, &_err.messagesFileSet, &_err.messagesExplicit, path, PATH_MSGS);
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
    // Formatted once into the lookup buffer; a text that did not fit is replaced.
    FmtArg a = _FMTarg(number);
    size_t n = FMTformat(_err.lookup, sizeof _err.lookup, fallback, &a, 1);
    if (n >= 256) strcpy(_err.lookup, tooLong);
}

void ERRsetBuiltinTexts(const ErrText *table, int count)
{
    _err.builtinTexts = table;
    _err.builtinCount = table ? count : 0;
}

// The compiled-in text of an error number into the lookup buffer; false when
// there is none.
static bool _ERRbuiltin(int number)
{
    for (int i = 0; i < _err.builtinCount; i++)
        if (_err.builtinTexts[i].number == number) {
            strncpy(_err.lookup, _err.builtinTexts[i].text, sizeof _err.lookup - 1);
            _err.lookup[sizeof _err.lookup - 1] = '\0';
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
    if (text) *text = _err.lookup;
    int found = _ERRfileLookup(path, number);
    if (found <= 0) _ERRnotFound(found, fallback, number);
    return _err.lookup;
}

// A numbered-text file is read whole once and its lines are then taken from
// memory exactly as OSreadLine takes them from the stream (OSmemoryLine).
static int _ERRmemoryLine(const std::string &data, size_t *pos, char *buffer, int size)
{
    return OSmemoryLine(data.data(), data.size(), pos, buffer, size);
}

// What a lookup of one number found: 1 with its text, 0 none.
struct ErrFound {
    int found;
    std::string text;
};

// A numbered-text file as last read, kept while its size and time stand, with
// the numbers looked up in it so far. Two are kept: the errors and the
// messages file. The lines are read through once, at the first look-up, for
// where each number's first line starts: any look-up then reads from there.
struct ErrTextFile {
    std::string path;
    int64_t size = -1, time = -1;
    std::string data;
    std::unordered_map<int, ErrFound> numbers;
    bool indexed = false;
    std::unordered_map<long, size_t> starts; // number -> offset of its first line
};
static ErrTextFile _errFiles[2];
enum { ERR_FILE_SETTLED = 2 }; // seconds after its last change a file is kept
static int _errNextFile;

// The kept file for the path, read anew when it is new or changed; NULL when
// it cannot be opened.
static ErrTextFile *_ERRtextFile(const char *path)
{
    int64_t size;
    int64_t time = OSfileTimeAndSize(path, &size);
    for (ErrTextFile &k : _errFiles)
        if (k.size >= 0 && k.size == size && k.time == time && k.path == path) return &k;
    FILE *f = OSfopen(path, "rb");
    if (!f) return nullptr;
    // Only a plain file that has not changed in the last seconds is kept (a
    // second change within the same second would keep its time and size);
    // anything else is read anew each time.
    bool keep = time >= 0 && time <= OStime() - ERR_FILE_SETTLED && OSfileType(path) == 1;
    ErrTextFile &k = _errFiles[_errNextFile];
    _errNextFile = (_errNextFile + 1) % 2;
    k.path = path;
    k.size = keep ? size : -1;
    k.time = keep ? time : -1;
    k.data.clear();
    k.numbers.clear();
    k.indexed = false;
    k.starts.clear();
    char block[4096];
    size_t got;
    while ((got = fread(block, 1, sizeof block, f)) > 0) k.data.append(block, got);
    OSfclose(f);
    return &k;
}

void ERRforgetTextFiles(void)
{
    for (ErrTextFile &k : _errFiles) k = ErrTextFile();
}

// Where each number's first line starts, in one pass over the lines as the
// look-up reads them (a line longer than a look-up line goes on as the next).
static void _ERRindex(ErrTextFile *k)
{
    size_t pos = 0, at = 0;
    char line[256];
    int len;
    while ((len = _ERRmemoryLine(k->data, &pos, line, 255)) >= 0) {
        long n;
        const char *t;
        if (len > 0 && line[0] != '#' && _ERRnumbered(line, &n, &t)) k->starts.emplace(n, at);
        at = pos;
    }
    k->indexed = true;
}

// The text of the numbered line that starts at pos, with its continuation
// lines, into the lookup buffer.
static void _ERRtake(const std::string &data, size_t pos)
{
    char line[256];
    int len = _ERRmemoryLine(data, &pos, line, 255);
    long n;
    const char *t;
    bool numbered = len > 0 && _ERRnumbered(line, &n, &t);
    OS_ASSERT(numbered);
    if (!numbered) return;
    size_t tl = strlen(t);
    if (tl > 255) tl = 255;
    memcpy(_err.lookup, t, tl);
    _err.lookup[tl] = '\0';
    // A trailing backslash continues the text on the next line.
    while (tl > 0 && _err.lookup[tl - 1] == '\\') {
        _err.lookup[--tl] = '\0';
        int nl = _ERRmemoryLine(data, &pos, line, 255);
        if (nl <= 0 || line[0] == '#') break;
        if (tl + 1 + (size_t)nl >= 256) {
            if (tl + 1 < 256) {
                _err.lookup[tl++] = '\n';
                _err.lookup[tl] = '\0';
            }
            break;
        }
        _err.lookup[tl++] = '\n';
        memcpy(_err.lookup + tl, line, (size_t)nl + 1);
        tl += (size_t)nl;
    }
}

static int _ERRscan(ErrTextFile *k, int number)
{
    if (!k->indexed) _ERRindex(k);
    auto it = k->starts.find(number);
    if (it == k->starts.end()) return 0;
    _ERRtake(k->data, it->second);
    return 1;
}

static int _ERRfileLookup(const char *path, int number)
{
    _err.lookup[0] = '\0';
    ErrTextFile *k = path && *path ? _ERRtextFile(path) : nullptr;
    if (!k) return -1;
    auto it = k->numbers.find(number);
    if (it != k->numbers.end()) {
        // The text was cut to fit the lookup buffer when it was found.
        memcpy(_err.lookup, it->second.text.c_str(), it->second.text.size() + 1);
        return it->second.found;
    }
    int found = _ERRscan(k, number);
    k->numbers[number] = ErrFound{found, std::string(_err.lookup)};
    return found;
}

static int _ERRgroup(int number) { return number / ERR_GROUP_SIZE * ERR_GROUP_SIZE; }

const char *ERRerrorText(Err *, int number, const char **text, int *group)
{
    if (group) *group = _ERRgroup(number);
    if (!_err.errorsFileSet && OSdataDir()[0]) ERRsetErrorsFile(nullptr);
    if (text) *text = _err.lookup;
    int found = _ERRfileLookup(_err.errorsFile, number);
    if (found <= 0 && !_ERRbuiltin(number)) _ERRnotFound(found, "Error Number %d", number);
    return _err.lookup;
}

const char *ERRmessageText(Err *, int number, const char **text, int *group)
{
    if (group) *group = _ERRgroup(number);
    if (!_err.messagesFileSet && OSdataDir()[0]) ERRsetMessagesFile(nullptr);
    return ERRfileText(nullptr, _err.messagesFile, "Message %d", number, text);
}

int ERRseverity(int number)
{
    if (number < 0) return 0;
    return (number > ERR_SEVERITY_FATAL ? ERR_SEVERITY_FATAL : number) / ERR_SEVERITY_BAND;
}

static void _ERRemit(Err *err, const char *text, int severity, int cbNumber)
{
    if (!text || !*text) return;
    _ERRinit();
    if (!_err.callback && !_err.log) return; // nobody listens: the context is not built
    fflush(stdout);
    char context[ERR_CONTEXT_MAX + 1];
    context[0] = '\0';
    if (err && err->contextCallback) {
        err->contextCallback(err, err->contextData, cbNumber, context, ERR_CONTEXT_MAX);
        context[ERR_CONTEXT_MAX] = '\0';
    }
    const char *module = err ? err->name : "Error";
    const char *label = _err.labels[ERRseverity(severity)];
    if (!label) label = "";
    if (_err.callback) {
        char buf[ERR_REPORT_MAX + 1];
        const FmtArg a[] = {_FMTarg(label), _FMTarg(text)};
        FMTformat(buf, sizeof buf, "%s: %s.", a, 2);
        _err.callback(_err.callbackContext, module, buf, cbNumber);
        if (context[0]) _err.callback(_err.callbackContext, module, context, cbNumber);
    }
    if (_err.log) {
        std::string line = FMTs("%s %s: %s.\n", module, label, text);
        fputs(line.c_str(), _err.log);
        if (context[0]) fprintf(_err.log, "%s.\n", context);
        if (severity >= ERR_SEVERITY_FATAL) fflush(_err.log);
    }
}

// Reports that a text of the error file does not fit the arguments its
// caller passed; the text is then shown as it stands.
static void _ERRmisfit(int number)
{
    FmtArg a = _FMTarg(number);
    char buf[128];
    FMTformat(buf, sizeof buf, "The text of number %d does not fit its arguments", &a, 1);
    _ERRemit(nullptr, buf, ERR_TEXT_MISFIT, 0);
}

static void _ERRunknownType(char type)
{
    FmtArg a = _FMTarg((int)(unsigned char)type);
    char buf[64];
    FMTformat(buf, sizeof buf, "Unknown printf format type '%c'.\n", &a, 1);
    _ERRemit(nullptr, buf, ERR_TEXT_MISFIT, 0);
}

// Reports of error level made so far (ERRerrorReports).
static int32_t _errorReports;

int32_t ERRerrorReports(void) { return _errorReports; }

void _ERRreportArgs(Err *err, int number, const FmtArg *args, int nargs)
{
    if (number >= 2 * ERR_SEVERITY_BAND) _errorReports++;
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
    if ((flags & FMT_UNKNOWN_TYPE) && number != ERR_TEXT_MISFIT) _ERRunknownType(bad);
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
