// "qor-launch": starts the program an element's script names. A command line
// from the book or its stylesheet is started at once; one another person may
// have written (an annotation of another user, an entry played from a
// journal file) is started only after the user said Yes to it.
#include "api/sxllaunch.h"

#include <string>

#include "api/sxlctx.h"
#include "api/sxlhist.h"
#include "api/sxlview.h"
#include "core/attr.h"
#include "core/char.h"
#include "core/err.h"
#include "core/fmt.h"
#include "core/os.h"

namespace {

SxlLaunchOrigin _sxlOrigin = SXL_LAUNCH_SCRIPT;

const unsigned SXL_MB_YESNO_QUESTION = 0x04 | 0x20;
const int SXL_ID_YES = 6;

} // namespace

SxlLaunchScope::SxlLaunchScope(SxlLaunchOrigin origin) : saved_(_sxlOrigin) { _sxlOrigin = origin; }
SxlLaunchScope::~SxlLaunchScope() { _sxlOrigin = saved_; }

SxlLaunchOrigin _SXLlaunchOrigin() { return _sxlOrigin; }

bool _SXLlaunchAsks(SxlLaunchOrigin origin) { return origin == SXL_LAUNCH_FOREIGN || origin == SXL_LAUNCH_PLAYED; }

int _SXLstartProgram(_SXLCONTEXT *context, void *owner, const char *commandLine)
{
    if (!commandLine || !*commandLine) return -1;
    if (_SXLlaunchAsks(_sxlOrigin)) {
        std::string question = FMTs(context ? _SXLmessage(context, SXL_MSG_LAUNCH_ASK) : "%s", commandLine);
        if (OSmessageBox(owner, question.c_str(), "Sorvanix", SXL_MB_YESNO_QUESTION) != SXL_ID_YES) return 0;
    }
    if (OSexec(commandLine) < 0) {
        ERRreport(context ? context->err : nullptr, SXL_ERR_LAUNCH_FAILED, commandLine);
        return -1;
    }
    return 1;
}

intptr_t _SXLlaunchCreate(_SXLVIEW *view, intptr_t, _SXLEXREF *, Eid element, const char *argument)
{
    _SXLCONTEXT *c = view && view->book ? view->book->context : nullptr;
    char *cmd = (char *)OSmalloc(SXL_LAUNCH_CMD_SIZE);
    if (!cmd) return 0;
    ATTRgetValue(argument, "cmd", cmd, SXL_LAUNCH_CMD_SIZE, CHARlower);
    if (cmd[0]) {
        void *owner = view && view->bookWindow ? (void *)view->bookWindow->window() : nullptr;
        _SXLstartProgram(c, owner, cmd);
        _SXLrecordLaunch(view, (int32_t)element, "qor-launch", cmd);
    } else if (c) {
        _SXLerrorBox(c, SXL_ERR_LAUNCH_NO_CMD, "cmd");
    }
    OSfree(cmd);
    return 0;
}

intptr_t _SXLlaunchActivate(_SXLVIEW *, intptr_t, _SXLEXREF *, Eid) { return 0; }

// No instance is ever kept, so there is no process to stop.
intptr_t _SXLlaunchClose(_SXLVIEW *, intptr_t, _SXLEXREF *, Eid) { return 0; }
