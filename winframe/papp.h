// What the window framework needs of the application's windows: the about
// box (its splash form is shown by the context), the Preferences dialog and
// the button bar. The application installs its makers; until it does, the
// framework goes without them.
#pragma once

#include <windows.h>

#include <cstdint>

#include "winframe/pwin.h"

class Pg;

// A dialog the framework shows and deletes.
class PappDialog {
public:
    virtual ~PappDialog() = default;
    // Runs the dialog: modelessly for the splash form of the about box (the
    // result is 0 or a status), modally otherwise (the dialog's result).
    virtual int show() = 0;
    // Called once when a modeless dialog has closed; the callee may delete it.
    void (*onDone)(PappDialog *dialog, intptr_t data) = nullptr;
    intptr_t doneData = 0;
};

// The button bar: a child window of the frame.
enum { PBAR_TOP = 0, PBAR_BOTTOM = 1, PBAR_LEFT = 2, PBAR_RIGHT = 3, PBAR_CONFIGS_MAX = 32 };
enum {
    PBAR_ERR_FULL = 41,     // 32 configurations exist
    PBAR_ERR_INDEX = 42,    // no configuration of that index
    PBAR_ERR_UNKNOWN = 45   // an unknown or empty configuration name
};
class PbuttonBar : public Pwin {
public:
    int16_t placement = PBAR_TOP;
    uint8_t shown = 1;

    PbuttonBar(Pg *g, Pwin *frame) : Pwin(g, frame) {}
    // The bar's size across the frame minus 1 (height for top and bottom,
    // width for left and right), else 0.
    virtual int32_t extent() = 0;
    // The index of the configuration of that name (found or added); -1 with
    // *status 41, 45 or 4.
    virtual int addConfig(int *status, const char *name) = 0;
    // Makes a configuration current; 0, or 42 for a bad index.
    virtual int selectConfig(int index) = 0;
    virtual int selectDefaultConfig() { return selectConfig(0); }
    // Lets only the button of that command be pressed (-1: every button).
    virtual void setOnlyCommand(int command) { (void)command; }
};

// The makers. Each returns the new object (NULL when memory runs out) and
// stores 0 or a failure status in *status.
typedef PappDialog *(*PappAboutMaker)(int *status, Pg *g, HWND owner, bool splash, const char *appName);
typedef PappDialog *(*PappPrefMaker)(int *status, Pg *g, HWND parent, void *settings);
typedef PbuttonBar *(*PappBarMaker)(int *status, Pg *g, Pwin *frame, const char *config, void *settings);

struct PappMakers {
    PappAboutMaker about;
    PappPrefMaker preferences;
    PappBarMaker buttonBar;
};

// Installs the makers (NULL clears them all); the installed set.
void PappSetMakers(const PappMakers *makers);
const PappMakers *PappGetMakers(void);
