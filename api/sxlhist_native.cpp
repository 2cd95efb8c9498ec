// Journal windows in the portable build: there is no display, so none is made.
#include "api/sxlhist.h"

SxlJournal *SXLGUInewJournal(_SXLCONTEXT *, const char *)
{
    return nullptr;
}

// No book windows in the portable build.
_SXLVIEW *_SXLviewOfWindow(intptr_t)
{
    return nullptr;
}
