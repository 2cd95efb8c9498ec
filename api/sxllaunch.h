// The inline type that starts a program ("qor-launch") and the rule that
// decides when a command line is started without asking.
#pragma once

#include <cstdint>

#include "api/sxl.h"

struct _SXLEXREF;

// Where the command line about to be started comes from.
enum SxlLaunchOrigin : int16_t {
    SXL_LAUNCH_SCRIPT = 0,  // an element's script: the book or its stylesheet
    SXL_LAUNCH_OWN = 1,     // an annotation of the current user
    SXL_LAUNCH_FOREIGN = 2, // an annotation of another user
    SXL_LAUNCH_PLAYED = 3   // an entry played from a journal file
};

enum { SXL_LAUNCH_CMD_SIZE = 1024 };
enum { SXL_MSG_LAUNCH_ASK = 326 };                                  // the question (command line)
enum { SXL_ERR_LAUNCH_FAILED = 2007, SXL_ERR_LAUNCH_NO_CMD = 4253 }; // command line; attribute name

// Sets the origin of the launches made until the scope ends (scopes nest).
class SxlLaunchScope {
public:
    explicit SxlLaunchScope(SxlLaunchOrigin origin);
    ~SxlLaunchScope();
    SxlLaunchScope(const SxlLaunchScope &) = delete;
    SxlLaunchScope &operator=(const SxlLaunchScope &) = delete;

private:
    SxlLaunchOrigin saved_;
};
SxlLaunchOrigin _SXLlaunchOrigin();
// True when a command line of the origin is started only after a Yes.
bool _SXLlaunchAsks(SxlLaunchOrigin origin);

// Starts the command line (no shell, not waited for). Command lines another
// person may have written are first shown in a Yes/No box owned by owner.
// 1 started, 0 declined, -1 not started (error 2007 with the command line).
int _SXLstartProgram(_SXLCONTEXT *context, void *owner, const char *commandLine);

// The handlers of "qor-launch": create starts the "cmd" of the argument text
// and keeps no instance (NULL); activate and close have nothing to act on.
intptr_t _SXLlaunchCreate(_SXLVIEW *view, intptr_t data, _SXLEXREF *exref, Eid element, const char *argument);
intptr_t _SXLlaunchActivate(_SXLVIEW *view, intptr_t instance, _SXLEXREF *exref, Eid element);
intptr_t _SXLlaunchClose(_SXLVIEW *view, intptr_t instance, _SXLEXREF *exref, Eid element);
