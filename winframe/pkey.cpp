// Key state seam.
#include "winframe/pkey.h"

// Answers key-state questions through a replaceable function pointer; while it is null,
// GetKeyState supplies the state.
static SHORT (*_pkeyHook)(int);

SHORT PkeyState(int virtualKey)
{
    return _pkeyHook ? _pkeyHook(virtualKey) : GetKeyState(virtualKey);
}

bool PkeyDown(int virtualKey)
{
    return (PkeyState(virtualKey) & 0x8000) != 0;
}

void PsetKeyState(SHORT (*hook)(int))
{
    _pkeyHook = hook;
}
