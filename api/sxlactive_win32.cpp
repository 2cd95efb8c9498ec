// The main frame's active MDI child (win64).
#include <windows.h>

#include "api/sxlactive.h"
#include "api/sxlgui.h"
#include "winframe/frame.h"

HWND SXLGUIactiveMdiChild(_SXLCONTEXT *c)
{
    MdiFrame *frame = c && c->mainFrame ? c->mainFrame->mdiFrame() : nullptr;
    Pwin *child = frame ? frame->activeChild() : nullptr;
    return child ? child->hwnd : nullptr;
}
