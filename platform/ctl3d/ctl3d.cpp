// The three-dimensional control library as answers only.
#include "platform/ctl3d/ctl3d.h"

int CTL3Dregister(void *)
{
    return 1;
}

int CTL3DautoSubclass(void *)
{
    return 1;
}

int CTL3Dunregister(void *)
{
    return 1;
}

void CTL3DcolorChange(void) {}
