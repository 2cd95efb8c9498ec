// The reader's start-up, run and shutdown over the SXL interface. Every box of
// the start-up takes its text from the program's own string table, since the
// language library is not loaded before the context exists.
#include "app/shell/shell.h"

#include <windows.h>

#include <cstring>

#include "api/dde/sxldde.h"
#include "api/sxlctx.h"
#include "core/fmt.h"
#include "core/os.h"

namespace {

enum {
    SHELL_COLLECTION_SIZE = 2048,
    SHELL_DIR_SIZE = MAX_PATH,    // directory values are never cut silently
    SHELL_DATA_DIR_MAX = 127,     // what the operating-system layer keeps
    SHELL_TITLE_SIZE = 64,
    SHELL_TEXT_SIZE = 256,
    SHELL_LINE_SIZE = 129,
    SHELL_PATH_SIZE = 257,
    SHELL_FLAGS = SXL_SPLASH | SXL_JOURNAL_MODE,
    SHELL_SPLASH_WAIT_MS = 10000, // the start-up picture ends itself after 2.2 s
    SHELL_PUMP_MS = 100
};

const char *kIni = "sorvanix.ini";
const char *kSection = "svnix";
const char *kMutex = "SvnixReaderRunning";

// The start-up record of one run.
struct ShellRun {
    HINSTANCE instance;
    char *collection;
    char *dataDir;
    char *privateDir;
    char *publicDir;
    _SXLCONTEXT *context;
    _SXLDDEMGR *dde; // the DDE service's manager, NULL without DDE
    bool mainShown; // afterwards the main frame reports errors itself
    bool boxShown;  // the error callback has shown a box
    char openBook[260]; // -open NAME: the book opened once the main window is mapped
};

// ---- Message boxes ---------------------------------------------------------------

char _shellBoxLog[MAX_PATH];

// The answer of a box's default button.
int _SHELLdefaultButton(unsigned flags)
{
    static const int answers[][3] = {
        {IDOK, 0, 0}, {IDOK, IDCANCEL, 0}, {IDABORT, IDRETRY, IDIGNORE},
        {IDYES, IDNO, IDCANCEL}, {IDYES, IDNO, 0}, {IDRETRY, IDCANCEL, 0},
    };
    unsigned type = flags & MB_TYPEMASK;
    unsigned which = (flags & MB_DEFMASK) >> 8;
    if (type > 5) return IDOK;
    if (which > 2 || !answers[type][which]) which = 0;
    return answers[type][which];
}

// Writes each box to the log file instead of showing it.
int _SHELLlogBox(void *, const char *text, const char *caption, unsigned flags)
{
    FILE *f = OSfopen(_shellBoxLog, "ab");
    if (f) {
        std::string line = std::string(caption ? caption : "") + "|";
        for (const char *p = text ? text : ""; *p; p++) {
            if (*p == '\n') line += "\\n";
            else if (*p != '\r') line += *p;
        }
        OSwriteLine(f, line.c_str());
        OSfclose(f);
    }
    return _SHELLdefaultButton(flags);
}

// A start-up box: the given text, else string id; the title is string 15.
void _SHELLbox(ShellRun *run, int id, const char *given = nullptr)
{
    char title[SHELL_TITLE_SIZE] = "";
    char text[SHELL_TEXT_SIZE] = "";
    LoadStringA(run->instance, SHELL_STR_TITLE, title, sizeof title);
    if (given) snprintf(text, sizeof text, "%s", given);
    else LoadStringA(run->instance, id, text, sizeof text);
    if (text[0]) OSmessageBox(nullptr, text, title, MB_OK | MB_ICONEXCLAMATION);
    else
        OSmessageBox(nullptr, "A problem has occurred in initializing Sorvanix (Resource Error)", "Fatal Error",
                     MB_OK | MB_ICONEXCLAMATION);
}

// Shows reports of 6000 and above until the main window shows errors itself.
intptr_t _SHELLerrorCallback(_SXLCONTEXT *context, intptr_t data, intptr_t text, intptr_t number, intptr_t,
                             intptr_t)
{
    ShellRun *run = (ShellRun *)data;
    if (context && (!run || run->mainShown)) return 0;
    if (number < 6000 || !text) return 0;
    OSmessageBox(nullptr, (const char *)text, "Sorvanix", MB_OK | MB_ICONEXCLAMATION | MB_TASKMODAL);
    if (run) run->boxShown = true;
    return 0;
}

intptr_t _SHELLquitCallback(_SXLCONTEXT *, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t)
{
    PostQuitMessage(0);
    return 0;
}

// ---- Checks ----------------------------------------------------------------------

bool _SHELLexists(const char *path) { return OSfileType(path) != 0; }

// The data directory's version text against string 13; false after its box.
bool _SHELLcheckVersion(ShellRun *run)
{
    char path[SHELL_PATH_SIZE];
    const FmtArg dir = _FMTarg(run->dataDir);
    FMTformat(path, sizeof path, "%s\\config\\version.txt", &dir, 1);
    if (!_SHELLexists(path)) {
        FMTformat(path, sizeof path, "%s\\config\\v20.txt", &dir, 1);
        _SHELLbox(run, _SHELLexists(path) ? SHELL_STR_OLD_VERSION : SHELL_STR_NOT_DATA);
        return false;
    }
    char line[SHELL_LINE_SIZE] = "";
    FILE *f = OSfopen(path, "rb");
    int n = f ? OSreadLine(f, line, SHELL_LINE_SIZE - 2) : -1; // CR, LF and CR LF all end the line
    if (f) OSfclose(f);
    if (n <= 0) {
        _SHELLbox(run, SHELL_STR_DAMAGED);
        return false;
    }
    const char *eq = strchr(line, '=');
    const char *value = eq ? eq + 1 : line;
    char wanted[SHELL_LINE_SIZE] = "";
    LoadStringA(run->instance, SHELL_STR_VERSION, wanted, SHELL_LINE_SIZE - 1);
    if (!wanted[0]) {
        _SHELLbox(run, SHELL_STR_DAMAGED);
        return false;
    }
    if (strcmp(value, wanted) != 0) {
        _SHELLbox(run, SHELL_STR_WRONG_VERSION);
        return false;
    }
    return true;
}

// The locale's numbered-text file, else locale "c"; false after its box.
bool _SHELLcheckTextFile(ShellRun *run, const char *file, int id)
{
    const char *locale = OSlocale();
    if (!locale || !locale[0]) return true;
    char path[SHELL_TEXT_SIZE];
    for (const char *l : {locale, "c"}) {
        const FmtArg a[] = {_FMTarg(run->dataDir), _FMTarg(l), _FMTarg(file)};
        FMTformat(path, sizeof path, "%s\\config\\%s\\%s", a, 3);
        if (_SHELLexists(path)) return true;
    }
    char format[128] = "";
    LoadStringA(run->instance, id, format, sizeof format);
    if (!format[0]) return true;
    char text[SHELL_TEXT_SIZE];
    const FmtArg a = _FMTarg(path);
    FMTformat(text, sizeof text, format, &a, 1);
    _SHELLbox(run, id, text);
    return false;
}

// Reads sorvanix.ini and checks it; false after the box of the first failure.
bool _SHELLsettings(ShellRun *run, const char *commandLine)
{
    SXLSETERRCALLBACK(nullptr, _SHELLerrorCallback, (intptr_t)run);
    char words[6][260];
    int count = SHELLsplitWords(commandLine ? commandLine : "", words, 6);
    for (int i = 0; i + 1 < count; i++)
        if (strcmp(words[i], "-open") == 0) snprintf(run->openBook, sizeof run->openBook, "%s", words[i + 1]);
    if (count >= 2 && strcmp(words[0], "-ini") == 0 && words[1][0]) {
        if (OSfileType(words[1]) != 1 || !OSsetIniFile(words[1])) {
            _SHELLbox(run, SHELL_STR_NO_INI);
            return false;
        }
    }
    SXLREADOPTION(nullptr, kIni, kSection, "COLLECTION", run->collection, SHELL_COLLECTION_SIZE);
    SXLREADOPTION(nullptr, kIni, kSection, "DATA_DIR", run->dataDir, SHELL_DIR_SIZE);
    SXLREADOPTION(nullptr, kIni, kSection, "PRIVATE_DIR", run->privateDir, SHELL_DIR_SIZE);
    SXLREADOPTION(nullptr, kIni, kSection, "PUBLIC_DIR", run->publicDir, SHELL_DIR_SIZE);

    if (!OSiniFile(kIni)) {
        _SHELLbox(run, SHELL_STR_NO_INI);
        return false;
    }
    if (!run->dataDir[0]) {
        _SHELLbox(run, SHELL_STR_NO_DATA_DIR);
        return false;
    }
    // A value longer than the operating-system layer keeps would leave the
    // run without a data directory: refused like a wrong one.
    if (strlen(run->dataDir) > SHELL_DATA_DIR_MAX || OSfileType(run->dataDir) != 2) {
        _SHELLbox(run, SHELL_STR_BAD_DATA_DIR);
        return false;
    }
    if (!_SHELLcheckVersion(run)) return false;
    if (!run->collection[0])
        SXLREADOPTION(nullptr, kIni, kSection, "BOOK_DBASE", run->collection, SHELL_COLLECTION_SIZE);
    if (!run->collection[0]) {
        _SHELLbox(run, SHELL_STR_NO_COLLECTION);
        return false;
    }
    return _SHELLcheckTextFile(run, "errors.txt", SHELL_STR_NO_ERRORS) &&
           _SHELLcheckTextFile(run, "msgs.txt", SHELL_STR_NO_MESSAGES);
}

// The DDE service "SVNIX" of the context: a DDE manager for the instance and
// the service opened on it; false when it cannot be registered (the manager is
// kept: the reader then serves no topics but its client side still works).
bool _SHELLopenDde(ShellRun *run)
{
    run->dde = SXLDDENEWMGR(run->instance);
    if (!run->dde) return false;
    char service[SHELL_LINE_SIZE];
    if (LoadStringA(run->instance, SHELL_STR_DDE_SERVICE, service, sizeof service) <= 0) return false;
    return SXLDDEOPENSERVICE(run->dde, run->context, service) == 0;
}
// Closes every service and destroys the manager.
void _SHELLcloseDde(ShellRun *run)
{
    if (!run->dde) return;
    SXLDDECLOSEALLSERVICES(run->dde);
    SXLDDEDESTROYMGR(run->dde);
    run->dde = nullptr;
}

// A start-up picture of this thread on the screen: a visible dialog
// without a caption.
bool _SHELLsplashShown()
{
    bool shown = false;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND w, LPARAM p) -> BOOL {
            char cls[16] = "";
            GetClassNameA(w, cls, sizeof cls);
            LONG_PTR style = GetWindowLongPtrA(w, GWL_STYLE);
            if (IsWindowVisible(w) && strcmp(cls, "#32770") == 0 && (style & WS_CAPTION) != WS_CAPTION)
                *(bool *)p = true;
            return !*(bool *)p;
        },
        (LPARAM)&shown);
    return shown;
}

// Runs the window's messages until the start-up picture has gone (it ends
// itself), so that whoever waits for the reader sees what the user reads.
void _SHELLwaitForSplash()
{
    DWORD start = GetTickCount();
    while (_SHELLsplashShown() && GetTickCount() - start < SHELL_SPLASH_WAIT_MS) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, SHELL_PUMP_MS, QS_ALLINPUT);
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
}

// The context, the main window and the loop, then the teardown.
void _SHELLserve(ShellRun *run, HINSTANCE previous, const char *commandLine, int show)
{
    run->context = SXLNEWCONTEXTFROMWINDOWS(run->instance, previous, commandLine, show, run->dataDir,
                                            run->privateDir, run->publicDir, SHELL_FLAGS);
    if (!run->context) {
        if (!run->boxShown) _SHELLbox(run, SHELL_STR_NO_CONTEXT);
        return;
    }
    SXLSETERRCALLBACK(run->context, _SHELLerrorCallback, (intptr_t)run);
    SXLSETOPTION(run->context, 6, (intptr_t) "reader");
    SXLCREATEMAINWINDOW(run->context, nullptr, nullptr, run->collection, _SHELLquitCallback, (intptr_t)run);
    SXLMAPMAINWINDOW(run->context);
    run->mainShown = true;
    if (!_SHELLopenDde(run)) _SHELLbox(run, SHELL_STR_NO_DDE); // the run goes on without DDE
    if (run->openBook[0]) {
        // As a collection window's open request: the book with its first
        // view in the book-window layout, painted before anyone looks; a
        // book that cannot be opened is said so in a box.
        _SXLopenBookWithMessages(run->context, nullptr, run->openBook, run->openBook,
                                 SXL_BOOK_TOC_LAYOUT | SXL_BOOK_FIRST_VIEW, false);
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    // The main window has painted (mapping paints it), the DDE service
    // answers and the start-up picture is gone: whoever waits for the
    // reader may look now.
    const char *ready = OSgetenv("SVNIX_READY_FILE");
    if (ready && ready[0]) {
        _SHELLwaitForSplash();
        OStouch(ready);
    }
    SXLMAINLOOP(run->context);
    _SHELLcloseDde(run);
    SXLDESTROYCONTEXT(run->context);
    run->context = nullptr;
}

} // namespace

int SHELLsplitWords(const char *commandLine, char (*words)[260], int max)
{
    int count = 0;
    const char *p = commandLine;
    while (*p && count < max) {
        while (*p == ' ' || *p == '\t') p++;
        if (!*p) break;
        size_t n = 0;
        bool quoted = false;
        char *w = words[count];
        while (*p && (quoted || (*p != ' ' && *p != '\t'))) {
            char c;
            if (*p == '\\' && p[1] == '"') {
                c = '"';
                p += 2;
            } else if (*p == '"') {
                quoted = !quoted;
                p++;
                continue;
            } else {
                c = *p++;
            }
            if (n < 259) w[n++] = c;
        }
        w[n] = '\0';
        count++;
    }
    return count;
}

int SHELLrun(HINSTANCE instance, HINSTANCE previous, const char *commandLine, int show)
{
    const char *log = OSgetenv("SVNIX_MESSAGEBOX_LOG");
    if (log && log[0]) {
        snprintf(_shellBoxLog, sizeof _shellBoxLog, "%s", log);
        OSsetMessageBox(_SHELLlogBox);
    }
    ShellRun run = {};
    run.instance = instance;
    // Win32 always passes no previous instance: a named mutex tells instead.
    HANDLE mutex = CreateMutexA(nullptr, TRUE, kMutex);
    if (previous || !mutex || GetLastError() == ERROR_ALREADY_EXISTS) {
        _SHELLbox(&run, SHELL_STR_RUNNING);
        if (mutex) CloseHandle(mutex);
        return 1;
    }
    run.collection = (char *)OScalloc(SHELL_COLLECTION_SIZE);
    run.dataDir = (char *)OScalloc(SHELL_DIR_SIZE);
    run.privateDir = (char *)OScalloc(SHELL_DIR_SIZE);
    run.publicDir = (char *)OScalloc(SHELL_DIR_SIZE);
    if (run.collection && run.dataDir && run.privateDir && run.publicDir && _SHELLsettings(&run, commandLine))
        _SHELLserve(&run, previous, commandLine, show);
    SXLSETERRCALLBACK(nullptr, nullptr, 0); // its data, the run, is about to go
    OSfree(run.collection);
    OSfree(run.dataDir);
    OSfree(run.privateDir);
    OSfree(run.publicDir);
    ReleaseMutex(mutex);
    CloseHandle(mutex);
    return 0;
}
