// Shared pieces of the shell's window tests: a display context whose
// resources come from the test library (menus, lock texts, help strings),
// an MDI frame with a status line and the fake button bar, and MDI children
// that record how they were activated and asked to close.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/winfakes.h"
#include "tests/support/winharness.h"
#include "winframe/frame.h"
#include "winframe/menumgr.h"
#include "winframe/pg.h"
#include "winframe/statusline.h"

enum { SHT_FIRST_CHILD = 500 };

// A display context; with `library` its resources are the test library's.
Pg *SHTcontext(bool library = true);

// An MDI frame window of the test class, placed from its stored geometry.
class ShtFrame : public MdiFrame {
public:
    using MdiFrame::MdiFrame;
    int prefs = 0;            // calls of slot 71
    int prefsChanged(int flag) override
    {
        prefs++;
        return MdiFrame::prefsChanged(flag);
    }
    HWND make();
};

// A child that records activation and answers WM_QUERYENDSESSION.
class ShtChild : public MdiChild {
public:
    using MdiChild::MdiChild;
    bool refuse = false;      // answers "no" when asked whether it may close
    bool deleteOnClose = true;
    int showDefaults = 0;     // WM_SHOWWINDOW that reached default processing
    LRESULT defaultProc(Pmsg m) override;
    LRESULT onClose(Pmsg m) override;
    HWND make(const char *title);
};

// A frame with a status line (1 stretching help pane, 2 NUM, 3 CAPS), the
// fake bar ("default") and the menu "FrameMenu".
struct ShtShell {
    std::unique_ptr<Pg> g;
    ShtFrame *frame = nullptr;
    StatusLine *status = nullptr;
    bool ok = false;
    explicit ShtShell(bool library = true, bool withBar = true);
    ~ShtShell();
};

// The path of a file in this test folder of the build tree.
std::string SHTbuildPath(const char *name);
