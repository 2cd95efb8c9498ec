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
class MdiFrame; // the window framework's MDI frame (win64 only)

// A standing notice: a message box of one type and button set, shown with a
// text; its owner is the main frame once one exists.
struct SxlNotice {
    int type;    // 16 question, 32 progress (shown while the work lasts), 128 exclamation
    int buttons; // 0 none, 1 OK, 5 Yes and No
    HWND owner;
    void *shown; // the window of a progress notice while it is up, else NULL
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
    // The MDI frame book windows are made in; NULL while the frame has none.
    virtual MdiFrame *mdiFrame() { return nullptr; }
};

// The error-log window as the error sink sees it.
class SxlLogWindow {
public:
    virtual ~SxlLogWindow() {}
    // Appends text at the end of the window's text.
    virtual void insertText(const char *text) = 0;
    // Shows the file's text (true when it was read).
    virtual bool loadFile(const char *path) { (void)path; return false; }
    virtual void show() {}
    virtual void toTop() {}
};
// Events of the error-log window: 0 it closes, 1 a help topic (value: the
// topic text), 2 an application command (value).
enum { SXL_LOG_EV_CLOSE = 0, SXL_LOG_EV_HELP = 1, SXL_LOG_EV_COMMAND = 2 };
typedef void (*SxlLogEventFn)(intptr_t data, int event, intptr_t value);
// The error-log window: a read-only note window named "log" in the main
// frame with the title, not yet shown; its events go to fn with data. NULL
// when it cannot be made (always without a display or a main frame).
SxlLogWindow *SXLGUInewLogWindow(SxlGui *gui, SxlFrame *frame, const char *title, SxlLogEventFn fn, intptr_t data);

// The GUI object for the entry arguments; NULL when it cannot be made.
SxlGui *SXLGUInew(const char *instanceName, const char *className, HINSTANCE instance, HINSTANCE previous,
                  const char *commandLine, int show, int flag);
void SXLGUIdestroy(SxlGui *gui);
// Keeps a copy of the data directory.
void SXLGUIsetDataDir(SxlGui *gui, const char *dataDir);
// Dispatches every queued message and returns.
void SXLGUIprocessPending(SxlGui *gui);
// Hides the splash window if one is shown.
void SXLGUIhideSplash(SxlGui *gui);
// Runs the message loop until the quit message; its exit code.
int SXLGUImessageLoop(SxlGui *gui);

// A notice of a type and button set (owner may be NULL); NULL without memory.
SxlNotice *SXLGUInewNotice(SxlGui *gui, int type, int buttons, HWND owner);
void SXLGUIdeleteNotice(SxlNotice *notice);
// Shows the notice with the text under the default caption. A notice with
// buttons is a message box: its answer. A notice without buttons (progress)
// stays up, painted, until SXLGUIhideNotice (nothing without a display): 0.
int SXLGUIshowNotice(SxlGui *gui, SxlNotice *notice, const char *text);
// Takes down a notice without buttons that is shown; nothing otherwise.
void SXLGUIhideNotice(SxlNotice *notice);
// The window side of a progress notice: a small window over the owner with
// the text, shown and painted at once; NULL without a display.
void *SXLGUIopenNoticeWindow(SxlGui *gui, HWND owner, const char *caption, const char *text);
void SXLGUIcloseNoticeWindow(void *window);

// The plain main frame that serves until the reader's own frame exists: a
// top-level window of the given title. NULL when it cannot be made.
SxlFrame *SXLGUInewPlainFrame(SxlGui *gui, const char *title);

// A progress notice with a Cancel button, shown at once and left up (a
// modeless dialog) until closed; cancel runs with data when the button is
// pressed. NULL when none can be shown (and always without a display).
struct SxlProgress;
typedef void (*SxlCancelFn)(intptr_t data);
SxlProgress *SXLGUIshowProgress(SxlGui *gui, const char *caption, const char *text, SxlCancelFn cancel,
                                intptr_t data);
void SXLGUIcloseProgress(SxlProgress *progress);

// ---- Services of the GUI object (nothing, or NULL, without a display) --------------
// A message text through the GUI object's text cache (kept by number with
// the cache flag); NULL when the GUI object has none.
const char *SXLGUIlookupText(SxlGui *gui, int number, bool cache);
void SXLGUIbeginWait(SxlGui *gui);
void SXLGUIendWait(SxlGui *gui);
void SXLGUIbeep(SxlGui *gui, int32_t count);
// The About window for a number of seconds.
void SXLGUIshowSplash(SxlGui *gui, int32_t seconds);
HINSTANCE SXLGUIinstance(SxlGui *gui);
// Device pixels per point across the display; 0 without a display.
double SXLGUIpixelsPerPoint(SxlGui *gui);
// The GUI object's font table (the framework's Pfonts on its device context,
// em-height flag 0); NULL without one. Freed by SXLGUIdeleteFontTable.
void *SXLGUInewFontTable(SxlGui *gui);
void SXLGUIdeleteFontTable(void *fonts);
// The GUI object's colour table (the framework's Pcolors at the display's
// depth); NULL without one. Freed by SXLGUIdeleteColorTable.
void *SXLGUInewColorTable(SxlGui *gui);
void SXLGUIdeleteColorTable(void *colors);
// Posts the quit message with the exit code.
void SXLGUIquit(SxlGui *gui, int code);

// ---- Main frame and collection windows ----------------------------------------

// Frame events, each with a 32-bit value (SXL_FRAME_*).
enum {
    SXL_FRAME_OPEN_JOURNAL = 0,  // a journal window with its Open Journal command
    SXL_FRAME_NEW_JOURNAL = 1,   // a journal window without a file
    SXL_FRAME_NEW_COLLECTION = 2,// a new collection window
    SXL_FRAME_ABOUT = 3,
    SXL_FRAME_EXIT = 4,          // exit with confirmation
    SXL_FRAME_COMMAND = 5,       // a command nobody took (value: its id)
    SXL_FRAME_HELP = 6,          // a help topic (value: the topic text)
    SXL_FRAME_SPLASH = 0x20      // mode bit: the About window over the new frame
};
typedef void (*SxlFrameEventFn)(SxlFrame *frame, intptr_t data, int event, intptr_t value);
// The reader's main frame: an MDI frame with a status line whose events go to
// fn (the one creation call the reader's own frame replaces). NULL when it
// cannot be made; NULL without a display.
SxlFrame *SXLGUInewMainFrame(SxlGui *gui, const char *title, uint32_t mode, SxlFrameEventFn fn, intptr_t data);

// A collection window (the window side's object).
struct SxlCollWin;
// The collection window's events: (window, data, event, three values).
typedef void (*SxlCollEventFn)(SxlCollWin *window, intptr_t data, int event, intptr_t a1, intptr_t a2,
                               intptr_t a3);
// A collection window in the frame for the collection list, hidden; NULL
// with *status the reason (also without a display or a frame).
SxlCollWin *SXLGUInewCollectionWindow(SxlGui *gui, void *context, SxlFrame *frame, const char *className,
                                      const char *title, SxlCollEventFn fn, intptr_t data, const char *collections,
                                      int *status);
void SXLGUIdestroyCollectionWindow(SxlCollWin *window);
enum { SXL_COLLWIN_HIDE = 0, SXL_COLLWIN_SHOW = 1, SXL_COLLWIN_TOP = 2 };
void SXLGUIshowCollectionWindow(SxlCollWin *window, int how);
HWND SXLGUIcollectionWindowHandle(SxlCollWin *window);
// The title the window's book list gives a book name (the name itself when none).
const char *SXLGUIcollectionBookTitle(SxlCollWin *window, const char *name);
// From now on a close of the window calls fn(data) instead.
void SXLGUIsetCollectionCloser(SxlCollWin *window, void (*fn)(intptr_t), intptr_t data);
