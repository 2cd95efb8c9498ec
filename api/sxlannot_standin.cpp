// Stand-in for the view record's annotation fields until the view module
// carries them: a table from view to the host of its windows. The view
// module replaces this file with the host kept in the view record.
#include <map>

#include "api/sxlannothost.h"

namespace {
std::map<_SXLVIEW *, SxlAnnotHost *> &_sxlAnnotHosts()
{
    static std::map<_SXLVIEW *, SxlAnnotHost *> hosts;
    return hosts;
}
} // namespace

SxlAnnotHost *_SXLannotHost(_SXLVIEW *view)
{
    auto it = _sxlAnnotHosts().find(view);
    return it == _sxlAnnotHosts().end() ? nullptr : it->second;
}

void _SXLsetAnnotHost(_SXLVIEW *view, SxlAnnotHost *host)
{
    if (host)
        _sxlAnnotHosts()[view] = host;
    else
        _sxlAnnotHosts().erase(view);
}
