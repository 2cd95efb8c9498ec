// The headless GUI object of the portable build: no display, no windows, no
// message queue.
#include <cstring>

#include "api/sxlgui.h"
#include "core/os.h"

struct SxlGui {
    char *dataDir;
};

SxlGui *SXLGUInew(const char *, const char *, HINSTANCE, HINSTANCE, const char *, int, int)
{
    return (SxlGui *)OScalloc(sizeof(SxlGui));
}

void SXLGUIdestroy(SxlGui *gui)
{
    if (!gui) return;
    OSfree(gui->dataDir);
    OSfree(gui);
}

void SXLGUIsetDataDir(SxlGui *gui, const char *dataDir)
{
    if (!gui || !dataDir) return;
    char *copy = (char *)OSmalloc(strlen(dataDir) + 1);
    if (!copy) return;
    strcpy(copy, dataDir);
    OSfree(gui->dataDir);
    gui->dataDir = copy;
}

void SXLGUIprocessPending(SxlGui *) {}
void SXLGUIbeep(SxlGui *, int) {}
void SXLGUIhideSplash(SxlGui *) {}
int SXLGUImessageLoop(SxlGui *) { return 0; }

SxlFrame *SXLGUInewPlainFrame(SxlGui *, const char *) { return nullptr; }
