// Message unpacking that needs a call: the full thumb position.
#include "winframe/pmsg.h"

int32_t PmsgScrollThumb(const Pmsg &m)
{
    SCROLLINFO si;
    si.cbSize = sizeof si;
    si.fMask = SIF_TRACKPOS;
    HWND control = PmsgScrollControl(m);
    BOOL ok = control ? GetScrollInfo(control, SB_CTL, &si)
                      : GetScrollInfo(m.hwnd, m.message == WM_HSCROLL ? SB_HORZ : SB_VERT, &si);
    return ok ? (int32_t)si.nTrackPos : (int32_t)HIWORD(m.wParam);
}
