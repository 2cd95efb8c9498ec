// Starts Wine's desktop before the tests run: the first program of a fresh
// Wine session that opens a window brings the desktop up but cannot itself
// create windows, so scripts/test runs this one first.
#include <windows.h>

int main()
{
    HWND w = CreateWindowA("STATIC", "warm", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    if (w) DestroyWindow(w);
    return 0;
}
