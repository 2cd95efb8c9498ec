// The about box in its two forms: the modal About box (the product picture
// over a sunken panel with the INI file, the user name, the resource file
// and the version of the data directory, and OK) and the modeless splash box (the picture in a raised frame,
// centred on the screen, ending itself after 2.2 seconds).
#pragma once

#include <windows.h>

#include "winframe/dlog.h"

class Pcatalog;

enum {
    ABOUT_STR_FIRST = 3301, ABOUT_STR_LAST = 3315,
    ABOUT_TIMER = 100, ABOUT_SPLASH_MS = 2200,
    ABOUT_LINES = 4
};
#define ABOUT_ALT_PICTURE "SVNIX_ABOUT_ALT"

// Invariants: `picture` is 0 or a bitmap owned by the box (in the splash
// form the framed one once laid out). Lines are NULL or heap copies.
class DlogAbout : public DlogMgr {
public:
    HBITMAP picture = nullptr;
    int32_t pictureWidth = 0, pictureHeight = 0;
    int32_t boxWidth = 0, boxHeight = 0;
    uint8_t splash;
    Pcatalog *catalog = nullptr;
    char *labels[ABOUT_LINES] = {};
    char *values[ABOUT_LINES] = {};
    HFONT bold = nullptr, plain = nullptr;
    int32_t blockHeight = 0, lineHeight = 0, labelWidth = 0;
    int status = 0;

    // Status 0, or the catalog's (2, 4, 100). The picture is chosen by the
    // application class name (any case): SVNIX (with Shift and Tab held, the
    // about form shows the second picture), KELTAR, else none.
    DlogAbout(int *status, Pg *g, HWND owner, bool splash, const char *appName);
    ~DlogAbout() override;

    // The splash form modeless (0), the about form modal (its result).
    int showBox();

    INT_PTR onInitDialog(Pmsg m) override;
    INT_PTR onCommand(Pmsg m) override;
    INT_PTR onPaint(Pmsg m) override;
    INT_PTR onTimer(Pmsg m) override;
    INT_PTR onClose(Pmsg m) override;

private:
    void _aboutLayout();
    void _splashLayout();
    void _drawText(HDC dc);
};
