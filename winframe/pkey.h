// Key state through one seam, so window code asks GetKeyState here and tests
// can say which keys are down.
#pragma once

#include <windows.h>

// GetKeyState of the virtual key, or the installed hook's answer.
SHORT PkeyState(int virtualKey);
// True when the key is down (high bit of the state).
bool PkeyDown(int virtualKey);
// Installs a replacement (NULL restores GetKeyState).
void PsetKeyState(SHORT (*hook)(int virtualKey));
