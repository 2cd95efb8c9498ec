// The stand-in MDI frame of book windows (win64), while the main frame is a
// plain window: a frame of the default menu placed over the main window,
// which it replaces on the screen and closes when it is closed.
#include <windows.h>

#include <new>

#include "api/sxlview_standin.h"
#include "winframe/frame.h"
#include "winframe/pg.h"

namespace {

enum { FIRST_CHILD_ID = 1000 };
const char *kFrameClass = "SvnixBookFrame";
const char *kFrameMenu = "SVNIX_DEFAULT_MENU";

struct StandinFrame {
    _SXLCONTEXT *context;
    MdiFrame *frame;
};
StandinFrame _sxlStandinFrame = {nullptr, nullptr};

void _SXLcloseMain(intptr_t data)
{
    HWND main = (HWND)data;
    if (IsWindow(main)) DestroyWindow(main); // ends the message loop
}

} // namespace

MdiFrame *SXLstandinBookFrame(_SXLCONTEXT *c)
{
    if (!c || !c->gui || !c->mainFrame) return nullptr;
    if (_sxlStandinFrame.context == c && _sxlStandinFrame.frame && IsWindow(_sxlStandinFrame.frame->hwnd))
        return _sxlStandinFrame.frame;
    HWND main = c->mainFrame->window();
    RECT r = {0, 0, 640, 480};
    if (main) GetWindowRect(main, &r);
    MdiFrame *f = new (std::nothrow) MdiFrame(c->gui, nullptr, FIRST_CHILD_ID);
    if (!f) return nullptr;
    f->move(r.left, r.top);
    f->setSize(r.right - r.left, r.bottom - r.top);
    if (!f->create(kFrameClass, "Sorvanix", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, nullptr, "arrow") ||
        f->createClient(kFrameMenu, nullptr, nullptr, nullptr, 0) != 0) {
        delete f;
        return nullptr;
    }
    MoveWindow(f->hwnd, r.left, r.top, r.right - r.left, r.bottom - r.top, FALSE);
    f->setCloseCallback(_SXLcloseMain, (intptr_t)main);
    f->show();
    if (main) ShowWindow(main, SW_HIDE);
    _sxlStandinFrame = {c, f};
    return f;
}
