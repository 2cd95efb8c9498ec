// What printing asks of the views and of the annotations until those parts of
// the interface exist: a book has no active view with a TOC pane, no TOC view
// or book window can print its sections, and no note file is readable.
#include "api/print/sxlprint.h"

TocView *_SXLactiveTocWindow(_SXLBOOK *) { return nullptr; }
bool _SXLnoteFilePath(_SXLBOOK *, const char *, char *path)
{
    path[0] = 0;
    return false;
}

extern "C" {
int SXLPRINTTOCVIEWSECTIONS(_SXLTOCVIEW *, const char *, int16_t, int16_t) { return -1; }
int SXLPRINTVIEWSECTIONS(_SXLVIEW *) { return -1; }
}
