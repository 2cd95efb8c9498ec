// Shared pieces of the shell's window tests.
#include "tests/winframe/shelltest.h"

#include <gtest/gtest.h>

#include "core/os.h"
#include "tests/support/testenv.h"

// Builds and takes down a working shell for window tests: a display context, a frame with status
// line and client, and children that can refuse or delete themselves. The ShtShell constructor
// runs its steps in order and sets ok only after the last, so a test must check ok before using
// the frame. The destructor pumps pending messages before and after it deletes the windows'
// objects.
std::string SHTbuildPath(const char *name)
{
    return TESTbinaryPath(std::string("tests/winframe/") + name);
}

Pg *SHTcontext(bool library)
{
    Pg *g = new Pg("svnix", "SvnixShellTest", GetModuleHandleA(nullptr), nullptr, "", SW_SHOWNORMAL, 0);
    if (g->resourceInstance && g->resourceInstance != g->programInstance) FreeLibrary(g->resourceInstance);
    g->resourceInstance = g->programInstance;
    if (library) {
        HMODULE lib = LoadLibraryExA(SHTbuildPath("shellres.dll").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        EXPECT_NE(nullptr, lib) << "the test library shellres.dll is missing";
        if (lib) g->resourceInstance = lib;
    }
    return g;
}

HWND ShtFrame::make()
{
    return TWINmake([&] {
        return create("sht_frame", "Shell test", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, nullptr, "arrow");
    });
}

LRESULT ShtChild::defaultProc(Pmsg m)
{
    if (m.message == WM_QUERYENDSESSION) return refuse ? 0 : 1;
    if (m.message == WM_SHOWWINDOW) showDefaults++;
    return MdiChild::defaultProc(m);
}

LRESULT ShtChild::onClose(Pmsg m)
{
    // Nothing may touch the object after delete this, so the handler returns at once; a child with
    // this flag set must come from new.
    if (deleteOnClose) {
        delete this;
        return 0;
    }
    return MdiChild::onClose(m);
}

HWND ShtChild::make(const char *title)
{
    return create("sht_child", title, 0, nullptr, "arrow");
}

ShtShell::ShtShell(bool library, bool withBar)
{
    g.reset(SHTcontext(library));
    FAKEinstallMakers();
    frame = new ShtFrame(g.get(), nullptr, SHT_FIRST_CHILD);
    frame->applyGeometry(20, 20, 640, 480);
    if (!frame->make()) return;
    int st = 0;
    status = new StatusLine(&st, g.get(), frame->hwnd);
    if (st) return;
    status->addPane(1, STG_STRETCH, 0);
    status->addPane(2, STG_NUM, 0);
    status->addPane(3, STG_CAPS, 0);
    if (frame->createClient("FrameMenu", withBar ? "default" : "", status, nullptr, 0)) return;
    frame->show();
    TWINshow(frame->hwnd);
    ok = true;
}

ShtShell::~ShtShell()
{
    TWINpumpPending();
    // The frame goes before the status line, and the context g outlives both because members are
    // destroyed after this body. Either pointer may be null after a failed set-up, which delete
    // accepts.
    delete frame;
    delete status;
    PappSetMakers(nullptr);
    TWINpumpPending();
}
