// GDI text metrics: CreateFontA for each requested font, GetTextExtentPoint32A
// and GetTextMetricsA on one memory device context.
#include "views/fmtgdi.h"

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

enum { GDI_FONT_TABLE_MAX = 32 }; // fonts kept before the oldest is dropped

// The fields family to charset are the key that a request is matched on. The metrics are read
// once, when the font is made. The struct has no destructor, so the handle outlives copies of the
// record and is deleted by hand, on eviction or in ~GdiMetrics.
struct _GdiFont {
    std::string family;
    int32_t points;
    bool bold, italic;
    int charset;
    HFONT font;
    TEXTMETRICA metrics;
};

} // namespace

struct _GdiMetricsState {
    HDC dc = nullptr;
    // The font the context held before the first one made here; null until then.
    HGDIOBJ original = nullptr;
    int32_t dpi = 96;
    std::vector<_GdiFont> fonts;
};

GdiMetrics::GdiMetrics(int32_t dotsPerInch) : _state(new _GdiMetricsState)
{
    _state->dc = CreateCompatibleDC(nullptr);
    if (_state->dc)
        _state->dpi = dotsPerInch > 0 ? dotsPerInch : GetDeviceCaps(_state->dc, LOGPIXELSY);
}

GdiMetrics::~GdiMetrics()
{
    // GDI does not delete a font that is selected, so the original goes back and the context goes
    // away before the fonts do.
    if (_state->dc) {
        if (_state->original) SelectObject(_state->dc, _state->original);
        DeleteDC(_state->dc);
    }
    for (_GdiFont &f : _state->fonts) DeleteObject(f.font);
    delete _state;
}

bool GdiMetrics::ok() const { return _state->dc != nullptr; }

// Leaves the font selected in the context, which measure relies on for its extent call. The
// returned pointer is into the vector and holds only until the next call that adds a font.
static _GdiFont *_gdiSelect(_GdiMetricsState *s, const ComputedStyle *style)
{
    FontRequest r;
    FMTfontRequest(style, &r);
    for (_GdiFont &f : s->fonts)
        if (f.points == r.points && f.bold == r.bold && f.italic == r.italic && f.family == r.family &&
            f.charset == FMTcharsetCode(r.charset)) {
            SelectObject(s->dc, f.font);
            return &f;
        }
    char face[LF_FACESIZE];
    strncpy(face, r.family, LF_FACESIZE - 1);
    face[LF_FACESIZE - 1] = 0;
    // A negative height asks for the character height without internal leading: 12 points at 96
    // dpi give -16.
    HFONT font = CreateFontA(-MulDiv(r.points, s->dpi, 72), 0, 0, 0, r.bold ? FW_BOLD : FW_NORMAL, r.italic, FALSE,
                             FALSE, (DWORD)FMTcharsetCode(r.charset), OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                             NONANTIALIASED_QUALITY,
                             DEFAULT_PITCH | FF_DONTCARE, face);
    if (!font) return nullptr;
    // The front entry is the oldest made, not the least recently used. It may be the selected one,
    // so a stock font takes its place before it is deleted.
    if (s->fonts.size() >= GDI_FONT_TABLE_MAX) {
        SelectObject(s->dc, GetStockObject(SYSTEM_FONT));
        DeleteObject(s->fonts.front().font);
        s->fonts.erase(s->fonts.begin());
    }
    HGDIOBJ old = SelectObject(s->dc, font);
    if (!s->original) s->original = old;
    _GdiFont f{r.family, r.points, r.bold, r.italic, FMTcharsetCode(r.charset), font, {}};
    GetTextMetricsA(s->dc, &f.metrics);
    s->fonts.push_back(f);
    return &s->fonts.back();
}

void GdiMetrics::measure(const ComputedStyle *style, const char *text, int32_t length, int32_t *ascent,
                         int32_t *descent, int32_t *width)
{
    *ascent = *descent = *width = 0;
    if (!_state->dc || !style) return;
    _GdiFont *f = _gdiSelect(_state, style);
    if (!f) return;
    *ascent = f->metrics.tmAscent;
    *descent = f->metrics.tmDescent;
    if (!text) {
        *width = f->metrics.tmAveCharWidth;
        return;
    }
    SIZE size = {0, 0};
    if (length > 0 && GetTextExtentPoint32A(_state->dc, text, length, &size)) *width = size.cx;
}
