// Stand-ins of the book window's neighbours that are not built yet: the
// search panel strip (none unless a maker is set: a window without a panel),
// the print, export and annotation dialogs (none: the actions end there) and the settings store
// of the "Book Window" preferences (a table of three values a test or the
// program may fill; NULL settings: no store).
#include "app/bookwin/ftwin.h"
#include "app/bookwin/ftwin_standin.h"

namespace {
FtwinPanelMaker _ftwinPanelMaker = nullptr;
}

void FTWINsetPanelMaker(FtwinPanelMaker maker) { _ftwinPanelMaker = maker; }

FtwinPanel *FTWINnewPanel(Ftwin *window) { return _ftwinPanelMaker ? _ftwinPanelMaker(window) : nullptr; }

int32_t FTWINpreference(void *settings, int item, int32_t def, bool *present)
{
    FtwinStandinPrefs *p = (FtwinStandinPrefs *)settings;
    if (present) *present = p != nullptr;
    if (!p || item < 0 || item > 2 || !p->set[item]) return def;
    return p->values[item];
}

FtwinSectionDialog *FTWINnewSectionDialog(Ftwin *, bool, Ilist *, Pwin *) { return nullptr; }

FtwinNameDialog *FTWINnewNameDialog(Ftwin *, bool, const char *, const char *) { return nullptr; }

int FTWINselectAnnotation(Ftwin *, AnnotSet *, int32_t, int *) { return 0; }
