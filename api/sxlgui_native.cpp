// The headless GUI object of the portable build: no display, no windows, no
// message queue.
#include <cstring>

#include "api/sxlgui.h"
#include "core/os.h"

// Stands in for the GUI layer where nothing can be shown: the object holds nothing but its own
// copy of a data directory. SXLGUInew returns it zeroed, so the directory can be replaced or freed
// before it was ever set, and SXLGUIdestroy frees both. Calls that would make a window or a table
// return null, and the rest do nothing or give a neutral value, so callers have to cope with null.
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
    // Copying before freeing keeps the former directory when memory runs out, and lets a caller
    // pass the object's own dataDir.
    char *copy = (char *)OSmalloc(strlen(dataDir) + 1);
    if (!copy) return;
    strcpy(copy, dataDir);
    OSfree(gui->dataDir);
    gui->dataDir = copy;
}

void SXLGUIprocessPending(SxlGui *) {}
void SXLGUIhideSplash(SxlGui *) {}
// Returns at once, so a caller cannot count on it to block.
int SXLGUImessageLoop(SxlGui *) { return 0; }

SxlFrame *SXLGUInewPlainFrame(SxlGui *, const char *) { return nullptr; }

SxlProgress *SXLGUIshowProgress(SxlGui *, const char *, const char *, SxlCancelFn, intptr_t) { return nullptr; }
void SXLGUIcloseProgress(SxlProgress *) {}

void *SXLGUIopenNoticeWindow(SxlGui *, HWND, const char *, const char *) { return nullptr; }
void SXLGUIcloseNoticeWindow(void *) {}

SxlLogWindow *SXLGUInewLogWindow(SxlGui *, SxlFrame *, const char *, SxlLogEventFn, intptr_t) { return nullptr; }

SxlFrame *SXLGUInewMainFrame(SxlGui *, const char *, uint32_t, SxlFrameEventFn, intptr_t) { return nullptr; }

SxlCollWin *SXLGUInewCollectionWindow(SxlGui *, void *, SxlFrame *, const char *, const char *, SxlCollEventFn,
                                      intptr_t, const char *, int *status)
{
    if (status) *status = 2; // no display: no windows
    return nullptr;
}
void SXLGUIdestroyCollectionWindow(SxlCollWin *) {}
void SXLGUIshowCollectionWindow(SxlCollWin *, int) {}
HWND SXLGUIcollectionWindowHandle(SxlCollWin *) { return nullptr; }
// Hands back the caller's own pointer, not a new string.
const char *SXLGUIcollectionBookTitle(SxlCollWin *, const char *name) { return name; }
void SXLGUIsetCollectionCloser(SxlCollWin *, void (*)(intptr_t), intptr_t) {}

const char *SXLGUIlookupText(SxlGui *, int, bool) { return nullptr; }
void SXLGUIbeginWait(SxlGui *) {}
void SXLGUIendWait(SxlGui *) {}
void SXLGUIbeep(SxlGui *, int32_t) {}
void SXLGUIshowSplash(SxlGui *, int32_t) {}
HINSTANCE SXLGUIinstance(SxlGui *) { return nullptr; }
// Zero means no device, so it cannot serve as a divisor.
double SXLGUIpixelsPerPoint(SxlGui *) { return 0; }
void SXLGUIquit(SxlGui *, int) {}
void *SXLGUInewFontTable(SxlGui *) { return nullptr; }
void *SXLGUInewColorTable(SxlGui *) { return nullptr; }
void SXLGUIdeleteColorTable(void *) {}
void SXLGUIdeleteFontTable(void *) {}
