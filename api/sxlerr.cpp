// Error routing of the API: the sink every report of the error system reaches,
// the error-log file of a run, the last status, the global error callback and
// the error box that bypasses the error system. The log window itself and the
// main frame's display belong to the window side.
#include <cstring>

#include "api/sxlctx.h"
#include "core/assert.h"
#include "core/char.h"
#include "core/os.h"
#include "core/path.h"

namespace {

// Program-wide state of the error functions.
struct SxlErrGlobals {
    int status;           // last status for SXLGETERROR
    SxlSlot globalError;  // the callback of reports without a context slot 3
};
SxlErrGlobals _sxlErr;

// Numbers that reach the standard error stream when nobody takes a report.
bool _SXLwrittenToStderr(int number) { return number < 2000 || number >= 6000; }

} // namespace

void _SXLsetStatus(int status) { _sxlErr.status = status; }

int _SXLfail(int status, int result)
{
    OS_ASSERT(status != 0);
    _sxlErr.status = status;
    return result;
}

int SXLGETERROR(_SXLCONTEXT *) { return _sxlErr.status; }

char *_SXLerrorLogPath(_SXLCONTEXT *context, char *buffer, int size)
{
    if (!context || !context->privateDir || size <= 0) return nullptr;
    // Formed here rather than through the path module, whose reports would
    // come back to the sink that asks for the path.
    const FmtArg a[] = {_FMTarg(context->privateDir), _FMTarg("svnix"), _FMTarg(OSprocessId() % 1000)};
    int flags = 0;
    size_t n = FMTformat(buffer, (size_t)size, PATHtemplate(PATH_LOG_FILE, nullptr), a, 3, &flags);
    if ((flags & FMT_MISFIT) || n >= (size_t)size) return nullptr;
    return buffer;
}

void _SXLerrorSink(intptr_t data, const char *, const char *text, int number)
{
    _SXLCONTEXT *context = (_SXLCONTEXT *)data;
    if (!text) text = "";
    if (context && context->errorLogWindow) {
        context->errorLogWindow->insertText(text);
        context->errorLogWindow->insertText("\n");
    }
    char path[PATH_SIZE];
    if (context && _SXLerrorLogPath(context, path, sizeof path)) {
        FILE *log = OSfopen(path, "ab"); // one open per report: the file is whole after a crash
        if (log) {
            OSwriteLine(log, text);
            OSfclose(log);
        }
    }
    if (context && context->mainFrame) context->mainFrame->showError(text, number);
    if (context && context->callbacks[SXL_SLOT_ERROR].fn) {
        const SxlSlot &s = context->callbacks[SXL_SLOT_ERROR];
        s.fn(context, s.data, (intptr_t)text, number, 0, 0);
        return;
    }
    if (_sxlErr.globalError.fn) {
        _sxlErr.globalError.fn(context, _sxlErr.globalError.data, (intptr_t)text, number, 0, 0);
        return;
    }
    if (_SXLwrittenToStderr(number)) ERRprint("%s\n", text);
}

void _SXLsetGlobalErrorCallback(SxlCallback fn, intptr_t data)
{
    _sxlErr.globalError.fn = fn;
    _sxlErr.globalError.data = data;
    ERRsetLog(nullptr, nullptr);
    // Reports made before a context exists reach the global callback; a
    // context installs the sink again with itself as the data.
    ERRsetCallback(nullptr, _SXLerrorSink, 0);
}

int _SXLerrorBoxArgs(_SXLCONTEXT *context, int number, const FmtArg *args, int nargs)
{
    const char *found = nullptr;
    ERRerrorText(nullptr, number, &found, nullptr);
    char format[ERR_TEXT_MAX + 1];
    snprintf(format, sizeof format, "%s", found ? found : "");
    char text[SXL_BOX_TEXT_MAX + 1];
    size_t n = FMTformat(text, sizeof text, format, args, nargs);
    if (!context || !context->gui) return 0;
    char box[SXL_BOX_TEXT_MAX + 1];
    const FmtArg a = _FMTarg(text);
    size_t m = FMTformat(box, sizeof box, "%s.", &a, 1);
    if (n > SXL_BOX_TEXT_MAX || m > SXL_BOX_TEXT_MAX) // cut: say so instead of a period
        memcpy(box + SXL_BOX_TEXT_MAX - 3, "...", 4);
    box[0] = (char)CHARupper[(unsigned char)box[0]];
    return SXLGUIshowNotice(context->gui, context->errorNotice, box);
}

// ---- The error-log window ------------------------------------------------------------

namespace {

// The log window closes (its close, event 0): deleted and forgotten.
void _SXLlogWindowCloser(_SXLCONTEXT *c)
{
    if (!c || !c->errorLogWindow) return;
    SxlLogWindow *w = c->errorLogWindow;
    c->errorLogWindow = nullptr; // reports made while it goes reach the file only
    delete w;
}

void _SXLlogWindowEvent(intptr_t data, int event, intptr_t value)
{
    _SXLCONTEXT *c = (_SXLCONTEXT *)data;
    switch (event) {
    case SXL_LOG_EV_CLOSE: _SXLlogWindowCloser(c); break;
    case SXL_LOG_EV_HELP: _SXLhelpTopic(c, (const char *)value); break;
    case SXL_LOG_EV_COMMAND: _SXLcall(c, SXL_SLOT_COMMAND, value, 0, 0, 0); break;
    default: break;
    }
}

} // namespace

int SXLSHOWERRORWINDOW(_SXLCONTEXT *context)
{
    if (!_SXLusable(context)) return SXL_STATUS_GUI;
    if (!context->gui) return _SXLfail(SXL_STATUS_GUI, SXL_STATUS_GUI);
    char path[PATH_SIZE];
    bool file = _SXLerrorLogPath(context, path, sizeof path) != nullptr;
    // The window shows the run's file, made empty when nothing was reported yet.
    if (file && OSfileType(path) != 1) OStouch(path);
    if (!context->errorLogWindow) {
        SXLSTARTWAIT(context);
        const char *title = SXLLOOKUPSTRING(context, SXL_MSG_LOG_TITLE, 1);
        SxlLogWindow *w = SXLGUInewLogWindow(context->gui, context->mainFrame, title, _SXLlogWindowEvent,
                                             (intptr_t)context);
        if (w && file) w->loadFile(path);
        context->errorLogWindow = w;
        SXLENDWAIT(context);
        if (!w) return _SXLfail(SXL_STATUS_GUI, SXL_STATUS_GUI); // no main frame to show it in
    }
    context->errorLogWindow->show();
    context->errorLogWindow->toTop();
    return 0;
}
