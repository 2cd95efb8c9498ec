// Stand-ins of the book window's neighbours that are not built yet: the
// search panel strip (none unless a maker is set: a window without a panel),
// the print, export and annotation dialogs (none: the actions end there).
#include "app/bookwin/ftwin.h"

namespace {
FtwinPanelMaker _ftwinPanelMaker = nullptr;
}

void FTWINsetPanelMaker(FtwinPanelMaker maker) { _ftwinPanelMaker = maker; }

FtwinPanel *FTWINnewPanel(Ftwin *window) { return _ftwinPanelMaker ? _ftwinPanelMaker(window) : nullptr; }

FtwinSectionDialog *FTWINnewSectionDialog(Ftwin *, bool, Ilist *, Pwin *) { return nullptr; }

FtwinNameDialog *FTWINnewNameDialog(Ftwin *, bool, const char *, const char *) { return nullptr; }

int FTWINselectAnnotation(Ftwin *, AnnotSet *, int32_t, int *) { return 0; }
