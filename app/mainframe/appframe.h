// The reader's main frame: the MDI frame with the menu bar, the button bar,
// the status line and the settings store. It reports what the user asks of
// the frame itself (open a collection or the journal, close, help topics,
// commands nobody took) to one event callback, shows error texts, runs the
// printer set-up and the About box. What the application does with each
// event is the API's.
#pragma once

#include <windows.h>

#include <cstdint>

#include "app/collection/bwin.h"
#include "winframe/frame.h"

class Pcatalog;
class PrefStore;
class StatusLine;
class AppFrame;
class SxlFrame;

// Frame events: (frame, data, code, value).
enum {
    APPFRAME_EV_OPEN_JOURNAL = 0,
    APPFRAME_EV_NEW_JOURNAL = 1,
    APPFRAME_EV_OPEN_COLLECTION = 2,
    APPFRAME_EV_CLOSE = 4,
    APPFRAME_EV_UNHANDLED = 5,   // value: the command id
    APPFRAME_EV_HELP = 6,        // value: the topic name (const char *)

    APPFRAME_SPLASH = 0x20,      // start-up flag: the splash box over the new frame
    APPFRAME_FIRST_CHILD = 1000,
    APPFRAME_NAME_MAX = 256,     // characters of a pending collection name
    APPFRAME_STR_FIRST = 2801,
    APPFRAME_STR_LAST = 2843,
    APPFRAME_NOT_HANDLED = 81,   // a child's answer to a command it did not take

    APPFRAME_ERR_NO_TOPIC = 3,
    APPFRAME_ERR_MEMORY = 4,
    APPFRAME_ERR_CANCELLED = 6,
    APPFRAME_BOX_NUMBER = 6000   // reports from this number on go to a box
};

typedef void (*AppFrameEventFn)(AppFrame *frame, intptr_t data, int16_t code, intptr_t value);

// Invariants: `pending` is NULL only when its allocation failed (the frame
// then has no callback and no catalog, and createWindow fails); it holds at
// most 256 characters. `store` is NULL or a store whose load succeeded.
class AppFrame : public MdiFrame, public BwinFrameHost {
public:
    int32_t frameStatus = 0;     // the last set-up step's result
    intptr_t data = 0;
    char *pending = nullptr;
    int32_t pendingValue = 0;
    PrefStore *store = nullptr;
    AppFrameEventFn callback = nullptr;
    Pcatalog *catalog = nullptr;
    uint32_t startFlags = 0;
    SxlFrame *main = nullptr;    // the API's view of this frame (APPFRAMEnewMain), before any event

    AppFrame(Pg *g, AppFrameEventFn callback, intptr_t data);
    ~AppFrame() override;

    // Makes the window, the status line, the settings store, the MDI client
    // with the menu and the button bar, then opens a collection window
    // (event 2). False without catalog or window, or when the client fails
    // (after the initialization box).
    bool createWindow(uint32_t flags);
    LRESULT onCommand(Pmsg m) override;
    LRESULT onClose(Pmsg m) override;            // event 4; the window stays
    int showRecording(int flag) override;
    // 6000 and above: a task-modal box; below: status pane 1. Nothing for an empty text.
    void showError(const char *text, int number);
    int openCollectionWindow(const char *name, int32_t value) override;
    int takePendingCollection(char *name, int32_t *value);
    // True when the printer chosen was stored in WIN.INI; *status 0, 4 or 6.
    bool printerSetup(int32_t *status);
    // 0 when the topic went to the callback, 3 without callback or topic.
    int showHelpTopic(int command);

private:
    void _raise(int16_t code, intptr_t value);
    void _makeStatusLine();
    void _about();
    bool _childBusy();
};

// Installs the makers of the button bar, the Preferences dialog and the
// about box with the window framework.
void APPFRAMEinstallMakers(void);

// The main frame as the API's error sink and main window: a new frame of the
// context, made and created (start-up flags as for createWindow). NULL when
// it cannot be made.
SxlFrame *APPFRAMEnewMain(Pg *g, AppFrameEventFn callback, intptr_t data, uint32_t flags);
// The frame object behind one made by APPFRAMEnewMain.
AppFrame *APPFRAMEof(SxlFrame *main);
