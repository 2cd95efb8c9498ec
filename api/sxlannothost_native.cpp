// The portable build has no view windows, hence no annotation host of its own
// (tests attach theirs).
#include "api/sxlannothost.h"
#include "api/sxlnoteh.h"

SxlAnnotHost *SXLGUInewAnnotHost(_SXLVIEW *) { return nullptr; }

SxlTocPane *SXLGUInewSelectionToc(_SXLVIEW *, StyleSheet *) { return nullptr; }

void *SXLGUIselectionTocPane(SxlTocPane *) { return nullptr; }

SxlNoteWindow *SXLGUInewNoteWindow(_SXLCONTEXT *, const char *, SxlNoteEventFn, intptr_t) { return nullptr; }
