// GDI side of the font table: the font host over a device context (screen or
// printer), the LOGFONT and TEXTMETRIC of a record, and the user-interface
// font of a size and style.
#pragma once

#include <windows.h>

#include <cstdint>

#include "winframe/fonts.h"

class Pg;

// A size in points and style flags of the user-interface font.
struct PfontSpec {
    int16_t size;
    uint16_t flags;
};
enum {
    PFONTSPEC_ITALIC = 0x1,
    PFONTSPEC_BOLD = 0x2,
    PFONTSPEC_UNDERLINE = 0x4,
    PFONTSPEC_FIXED = 0x8,
    PFONTSPEC_GREY = 0x10,      // colours, not fonts
    PFONTSPEC_HIGHLIGHT = 0x20
};

// Makes fonts on a device context: CreateFontIndirect, metrics and extents
// with the font selected and the previous font put back.
class PgdiFontHost : public PfontHost {
public:
    // unitsPerPoint: device units per point (the context's scale).
    PgdiFontHost(HDC dc, int mapMode, double unitsPerPoint);
    // The context's device context, mapping mode and vertical scale.
    explicit PgdiFontHost(Pg *g);
    intptr_t createFont(const PlogFont &font) override;
    void deleteFont(intptr_t handle) override;
    bool measure(intptr_t handle, PtextMetric *metric) override;
    int32_t textWidth(intptr_t handle, const char *text, int32_t length) override;
    int mappingMode() override { return _mapMode; }
    double unitsPerPoint() override { return _perPoint; }
    HDC dc() const { return _dc; }

private:
    HDC _dc;
    int _mapMode;
    double _perPoint;
};

void PfontToLogFont(const PlogFont &font, LOGFONTA *out);
// The record's realized font as a handle (realized first); 0 when it has none.
HFONT PfontRealize(Pfont *font);
// The TEXTMETRIC of the record's font on its table's device context; false
// when the font cannot be realized or measured.
bool PfontTextMetric(Pfont *font, TEXTMETRICA *metric);

// Makes the user-interface font of a spec into *handle unless *cached already
// holds its size and style (the grey and highlight bits choose colours and are
// not compared); then the old handle is deleted and the spec copied into the
// cache. True when a font was made.
bool PmakeUIFont(HDC dc, const PfontSpec *spec, PfontSpec *cached, HFONT *handle);
