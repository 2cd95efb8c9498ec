// The three-dimensional control library that dialogs of the reader register
// with. Current systems draw their controls in three dimensions themselves,
// so this layer only answers: registering and automatic subclassing succeed,
// everything else does nothing. No library is loaded.
#pragma once

// True (1): the program instance counts as registered.
int CTL3Dregister(void *instance);
// True (1): the dialogs and controls of the instance count as subclassed.
int CTL3DautoSubclass(void *instance);
// Nothing; true (1).
int CTL3Dunregister(void *instance);
// Nothing: the system's controls follow colour changes by themselves.
void CTL3DcolorChange(void);
