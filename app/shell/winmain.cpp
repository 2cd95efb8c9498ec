// The reader's entry point: the Windows entry arguments handed to the shell.
#include <windows.h>

#include "app/shell/shell.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show)
{
    return SHELLrun(instance, previous, commandLine, show);
}
