// What the API asks of the window side: the GUI object of a context (the
// window framework's Pg in the win64 build), its standing notices, the main
// frame and the error-log window. The only place where api/ reaches windows;
// the portable build has a headless GUI object (no windows; notices are
// message boxes through OSmessageBox).
#pragma once

#include <cstdint>

#include "api/sxl.h"

#ifdef _WIN32
// The window framework's API context object.
class Pg;
using SxlGui = Pg;
#else
struct SxlGui; // headless: no display
#endif

// A standing notice: a message box of one type and button set, shown with a
// text; its owner is the main frame once one exists.
struct SxlNotice {
    int type;    // 16 question, 32 progress (shows nothing), 128 exclamation
    int buttons; // 0 none, 1 OK, 5 Yes and No
    HWND owner;
};

// The main frame as the error sink sees it.
class SxlFrame {
public:
    virtual ~SxlFrame() {}
    // Shows a report: above 5999 in a task-modal box, otherwise in the status line.
    virtual void showError(const char *text, int number) = 0;
    // Shows the frame and paints it; false when it cannot be shown.
    virtual bool map() = 0;
    virtual HWND window() = 0;
};

// The error-log window as the error sink sees it.
class SxlLogWindow {
public:
    virtual ~SxlLogWindow() {}
    // Appends text at the end of the window's text.
    virtual void insertText(const char *text) = 0;
};

// The GUI object for the entry arguments; NULL when it cannot be made.
SxlGui *SXLGUInew(const char *instanceName, const char *className, HINSTANCE instance, HINSTANCE previous,
                  const char *commandLine, int show, int flag);
void SXLGUIdestroy(SxlGui *gui);
// Keeps a copy of the data directory.
void SXLGUIsetDataDir(SxlGui *gui, const char *dataDir);
// Dispatches every queued message and returns.
void SXLGUIprocessPending(SxlGui *gui);
// Beeps count times (nothing without a display).
void SXLGUIbeep(SxlGui *gui, int count);
// Hides the splash window if one is shown.
void SXLGUIhideSplash(SxlGui *gui);
// Runs the message loop until the quit message; its exit code.
int SXLGUImessageLoop(SxlGui *gui);

// A notice of a type and button set (owner may be NULL); NULL without memory.
SxlNotice *SXLGUInewNotice(SxlGui *gui, int type, int buttons, HWND owner);
void SXLGUIdeleteNotice(SxlNotice *notice);
// Shows the notice with the text under the default caption: nothing for a
// notice without buttons; the message box's answer otherwise.
int SXLGUIshowNotice(SxlGui *gui, SxlNotice *notice, const char *text);

// The plain main frame that serves until the reader's own frame exists: a
// top-level window of the given title. NULL when it cannot be made.
SxlFrame *SXLGUInewPlainFrame(SxlGui *gui, const char *title);
