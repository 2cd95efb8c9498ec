// A library with code: when its entry point runs it writes the file named
// by SVNIX_MARKER. Loaded as a data file it must never write it.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        char path[MAX_PATH];
        DWORD n = GetEnvironmentVariableA("SVNIX_MARKER", path, sizeof path);
        if (n > 0 && n < sizeof path) {
            HANDLE f = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
            if (f != INVALID_HANDLE_VALUE) {
                DWORD done;
                WriteFile(f, "ran", 3, &done, nullptr);
                CloseHandle(f);
            }
        }
    }
    return TRUE;
}
