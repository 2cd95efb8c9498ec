// Scrolling-view logic: bar mapping, scroll requests, buttons and activation.
#include "winframe/swingeo.h"

SwgBar SWGbar(const SwgAxis &a)
{
    int32_t d = a.extent - a.page;
    double s = d > 0 ? (double)SWG_THUMB_SCALE / d : 1.0;
    return {d != 0 ? SWG_BAR_MAX : 0, (int32_t)(a.position * s)};
}

int32_t SWGthumbToPosition(int32_t thumb, const SwgAxis &a)
{
    int32_t d = a.extent - a.page;
    double f = d > 0 ? d / (double)SWG_THUMB_SCALE : 1.0;
    return (int32_t)(thumb * f);
}

bool SWGrequest(int code, const SwgAxis &a, int32_t client, int32_t *position)
{
    // The last position; an extent below the page has none beyond 0.
    int32_t limit = a.extent - a.page;
    if (limit < 0) limit = 0;
    int32_t p;
    switch (code) {
    case SWG_PAGE_FORWARD:
    case SWG_LINE_FORWARD:
        if (a.position >= limit) return false;
        p = a.position + (code == SWG_PAGE_FORWARD ? client : a.line);
        if (p > limit) p = limit;
        break;
    case SWG_PAGE_BACK:
    case SWG_LINE_BACK:
        if (a.position <= 0) return false;
        p = a.position - (code == SWG_PAGE_BACK ? client : a.line);
        if (p < 0) p = 0;
        break;
    default:
        return false;
    }
    *position = p;
    return true;
}

void SWGbuttonDown(SwgMouse *m, int button)
{
    m->held |= (uint16_t)button;
}

bool SWGbuttonUp(SwgMouse *m, int button)
{
    m->held &= (uint16_t)~button;
    if (!m->capture) return false;
    m->capture = false;
    return true;
}

enum { _SWG_MK_LBUTTON = 1, _SWG_MK_RBUTTON = 2 };

SwgMove SWGmove(SwgMouse *m, unsigned keys)
{
    if ((m->held & SWG_LEFT) && !(keys & _SWG_MK_LBUTTON)) m->held &= (uint16_t)~SWG_LEFT;
    if ((m->held & SWG_RIGHT) && !(keys & _SWG_MK_RBUTTON)) m->held &= (uint16_t)~SWG_RIGHT;
    SwgMove r = {m->held != 0, false};
    if (r.drag && !m->capture) {
        m->capture = true;
        r.takeCapture = true;
    }
    return r;
}

bool SWGmouseActivate(bool, uint8_t *state)
{
    // The click that activates the window reaches the view too: a reader's
    // first click on a window in the background acts, as in the system's
    // own programs.
    *state = 0;
    return true;
}
