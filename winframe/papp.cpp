// The application's makers of the about box, Preferences dialog and button bar.
#include "winframe/papp.h"

static PappMakers _pappMakers;
static bool _pappSet;

void PappSetMakers(const PappMakers *makers)
{
    _pappSet = makers != nullptr;
    _pappMakers = makers ? *makers : PappMakers{nullptr, nullptr, nullptr};
}

const PappMakers *PappGetMakers(void)
{
    return _pappSet ? &_pappMakers : nullptr;
}
