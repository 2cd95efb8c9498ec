// Journal windows in the portable build: there is no display, so none is made.
#include "api/sxlhist.h"

SxlJournal *SXLGUInewJournal(_SXLCONTEXT *, const char *)
{
    return nullptr;
}
