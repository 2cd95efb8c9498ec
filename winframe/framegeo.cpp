// Frame geometry: placement values, menu help, the MDI frame's layout.
#include "winframe/framegeo.h"

#include <cstdio>

// Computes frame geometry and the choice of menu help from plain numbers, without touching a
// window or keeping state. A placement is parsed all or nothing: "5 5 100" yields three numbers,
// so all four outputs are unset. Merging and clamping then fit stored values to defaults and
// limits, and the layout divides what the status line leaves between bar and client.
bool FRGparsePlacement(const char *text, int32_t *x, int32_t *y, int32_t *width, int32_t *height)
{
    int v[4];
    if (text && sscanf(text, "%d %d %d %d", &v[0], &v[1], &v[2], &v[3]) == 4) {
        *x = v[0];
        *y = v[1];
        *width = v[2];
        *height = v[3];
        return true;
    }
    *x = *y = *width = *height = FRG_UNSET;
    return false;
}

int32_t FRGmergeCoordinate(int32_t value, int32_t dflt, int32_t minimum, int32_t maximum)
{
    if (value < 0) return dflt;
    if (value < minimum) return minimum;
    if (maximum > 0 && maximum < value) return maximum;
    return value;
}

int32_t FRGclampTrack(int32_t value, int32_t minimum, int32_t maximum)
{
    // The maximum is tested first, so it wins if the limits cross.
    if (value > maximum) return maximum;
    if (value < minimum) return minimum;
    return value;
}

enum { _FRG_MF_POPUP = 0x10, _FRG_MF_SYSMENU = 0x2000, _FRG_MENU_CLOSED = 0xFFFF };

FrgHelp FRGmenuHelp(uint32_t item, uint32_t flags, bool noMenu, uint32_t firstChildId)
{
    if (noMenu && flags == _FRG_MENU_CLOSED) return {FRG_HELP_RESTORE, 0};
    if (item == 0) return {FRG_HELP_NONE, 0};
    if (flags & _FRG_MF_SYSMENU) {
        if (flags & _FRG_MF_POPUP) return {FRG_HELP_NONE, 0};
    } else if (flags & _FRG_MF_POPUP) {
        return {FRG_HELP_RESTORE, 0};
    }
    // With a first child id of 1000, items 1000 to 1199 all show string 1000, and 1200 shows its
    // own.
    if (item >= firstChildId && item < firstChildId + FRG_WINDOW_LIST_SPAN) return {FRG_HELP_STRING, firstChildId};
    return {FRG_HELP_STRING, item};
}

FrgLayout FRGlayout(Prect c, int32_t statusHeight, bool barShown, int placement, int32_t e)
{
    FrgLayout l = {};
    c.bottom -= statusHeight;
    if (barShown) {
        int32_t clientWidth = c.right - c.left;
        switch (placement) {
        case 0:
            c.top += e;
            l.barX = 0, l.barY = 0, l.barWidth = clientWidth, l.barHeight = e;
            break;
        case 1:
            // A client area 800 by 600, a status line of 20 and an extent of 30 leave bottom at
            // 550: the bar starts at y 549, right below a client 549 high.
            c.bottom -= e;
            l.barX = 0, l.barY = c.bottom - 1, l.barWidth = clientWidth, l.barHeight = e;
            break;
        case 2:
            c.left += e;
            l.barX = 0, l.barY = 0, l.barWidth = e, l.barHeight = c.bottom - 1;
            break;
        case 3:
            c.right -= e;
            l.barX = c.right, l.barY = 0, l.barWidth = e, l.barHeight = c.bottom - 1;
            break;
        default:
            break;
        }
    }
    l.clientX = c.left;
    l.clientY = c.top;
    l.clientWidth = c.right - c.left;
    l.clientHeight = c.bottom - c.top - 1;
    return l;
}
