// The book window's search panel maker (the API's window side sets the
// default one, over the search strip; a test may set its own).
#include "app/bookwin/ftwin.h"

namespace {
FtwinPanelMaker _ftwinPanelMaker = nullptr;
FtwinPanelMaker _ftwinDefaultPanelMaker = nullptr;
}

void FTWINsetPanelMaker(FtwinPanelMaker maker) { _ftwinPanelMaker = maker; }

void FTWINsetDefaultPanelMaker(FtwinPanelMaker maker) { _ftwinDefaultPanelMaker = maker; }

FtwinPanel *FTWINnewPanel(Ftwin *window)
{
    FtwinPanelMaker maker = _ftwinPanelMaker ? _ftwinPanelMaker : _ftwinDefaultPanelMaker;
    return maker ? maker(window) : nullptr;
}

