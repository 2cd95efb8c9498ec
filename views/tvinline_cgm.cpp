// Vector pictures in the text: each object is a CGM view without a window of
// its own, drawn on the surface the text view's display lends for the call.
#include <new>

#include "graphics/cgmvw.h"
#include "views/tvinline.h"

namespace {

class CgmInlineVector : public InlineVector {
public:
    int32_t load(const char *path) override { return view_.load(path, 0, 0); }
    int32_t drawInline(InlineDisplay *display, int32_t x, int32_t y, int32_t width, int32_t heightLeft,
                       int32_t clipTop, int32_t clipBottom) override
    {
        CgmSurface *surface = display ? display->beginVector() : nullptr;
        int32_t height = view_.drawInline(surface, x, y, width, heightLeft, x, clipTop, width, clipBottom - clipTop);
        if (surface) display->endVector(surface);
        return height;
    }

private:
    CgmView view_;
};

} // namespace

InlineVector *TVINLnewVector() { return new (std::nothrow) CgmInlineVector; }
