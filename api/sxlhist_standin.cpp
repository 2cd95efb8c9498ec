// Stand-ins for what recording and playing need of the views API until it
// is joined: no view has a recording side yet, books are found and opened
// through the book table, and views are neither found nor made.
#include "api/sxlctx.h"
#include "api/sxlhist.h"
#include "core/err.h"

SxlHistView *_SXLhistView(_SXLVIEW *)
{
    return nullptr;
}

_SXLVIEW *_SXLviewOfWindow(intptr_t)
{
    return nullptr;
}

namespace {

class HistPlayStandin : public SxlPlayHost {
public:
    _SXLCONTEXT *c_ = nullptr;
    _SXLBOOK *findOrOpenBook(const char *name, bool *opened) override
    {
        *opened = false;
        _SXLBOOK *b = _SXLfindBook(c_, nullptr, name);
        if (b) return b;
        b = _SXLopenBookWithMessages(c_, nullptr, name, name, 0, false);
        *opened = b != nullptr;
        return b;
    }
    EtBook *elementDirectory(_SXLBOOK *b) override { return b->book; }
    int16_t revision(_SXLBOOK *b, int32_t element) override { return (int16_t)ETgetRevision(b->book, element); }
    _SXLVIEW *findView(_SXLBOOK *, const char *, const char *, int32_t) override { return nullptr; }
    _SXLVIEW *makeView(_SXLBOOK *, const char *, int32_t, int32_t) override { return nullptr; }
    void scrollAndMap(_SXLVIEW *, int32_t) override {}
    void launchStored(_SXLVIEW *, int32_t) override {}
    void launchAnnot(_SXLVIEW *, int32_t, const char *) override {}
    void report(int number, const char *name) override { ERRreport(c_->err, number, name); }
};

} // namespace

SxlPlayHost *_SXLplayHost(_SXLCONTEXT *c)
{
    // It keeps nothing but the context of the entry being played.
    static HistPlayStandin host;
    host.c_ = c;
    return &host;
}
