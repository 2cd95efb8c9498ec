// GDI font host and the user-interface font.
#include "winframe/gdifonts.h"

#include <cstring>

#include "winframe/pg.h"

// Puts GDI behind the font table's host interface and makes the user-interface font. The table
// asks the host to create, measure and delete fonts as plain integer handles; PfontRealize and
// PfontTextMetric go the other way, from a font object through its table to GDI. Measuring borrows
// the device context and selects the previous font again afterwards.
static_assert(sizeof(((LOGFONTA *)nullptr)->lfFaceName) == PFONT_FACE_MAX + 1, "face field of LOGFONT");
static_assert(PFONT_MM_TWIPS == MM_TWIPS, "twips mapping mode");

PgdiFontHost::PgdiFontHost(HDC dc, int mapMode, double unitsPerPoint)
    : _dc(dc), _mapMode(mapMode), _perPoint(unitsPerPoint)
{
}

PgdiFontHost::PgdiFontHost(Pg *g) : _dc(g->dc), _mapMode(g->mapMode), _perPoint(g->pixelsPerPointY) {}

void PfontToLogFont(const PlogFont &f, LOGFONTA *out)
{
    memset(out, 0, sizeof *out);
    out->lfHeight = f.height;
    out->lfWidth = f.width;
    out->lfEscapement = f.escapement;
    out->lfOrientation = f.orientation;
    out->lfWeight = f.weight;
    out->lfItalic = f.italic;
    out->lfUnderline = f.underline;
    out->lfStrikeOut = f.strikeOut;
    out->lfCharSet = f.charSet;
    out->lfOutPrecision = f.outPrecision;
    out->lfClipPrecision = f.clipPrecision;
    out->lfQuality = f.quality;
    out->lfPitchAndFamily = f.pitchAndFamily;
    // Copies the whole field, terminator included; the assertion on the face field guarantees that
    // both arrays have room for the same length.
    memcpy(out->lfFaceName, f.faceName, sizeof out->lfFaceName);
}

intptr_t PgdiFontHost::createFont(const PlogFont &font)
{
    LOGFONTA lf;
    PfontToLogFont(font, &lf);
    return (intptr_t)CreateFontIndirectA(&lf);
}

void PgdiFontHost::deleteFont(intptr_t handle)
{
    if (handle) DeleteObject((HFONT)handle);
}

// On failure *m is left untouched, and the old font is selected again before the result is looked
// at.
bool PgdiFontHost::measure(intptr_t handle, PtextMetric *m)
{
    if (!_dc || !handle) return false;
    HGDIOBJ old = SelectObject(_dc, (HFONT)handle);
    TEXTMETRICA tm;
    bool ok = GetTextMetricsA(_dc, &tm) != 0;
    SelectObject(_dc, old);
    if (!ok) return false;
    m->height = tm.tmHeight;
    m->ascent = tm.tmAscent;
    m->descent = tm.tmDescent;
    m->internalLeading = tm.tmInternalLeading;
    m->externalLeading = tm.tmExternalLeading;
    m->aveCharWidth = tm.tmAveCharWidth;
    m->maxCharWidth = tm.tmMaxCharWidth;
    m->weight = tm.tmWeight;
    m->italic = tm.tmItalic;
    m->charSet = tm.tmCharSet;
    return true;
}

int32_t PgdiFontHost::textWidth(intptr_t handle, const char *text, int32_t length)
{
    if (!_dc || !text || length <= 0) return 0;
    // Without a handle the text is measured in whatever font the context holds at the time.
    HGDIOBJ old = handle ? SelectObject(_dc, (HFONT)handle) : nullptr;
    SIZE size{0, 0};
    GetTextExtentPoint32A(_dc, text, length, &size);
    if (old) SelectObject(_dc, old);
    return size.cx;
}

HFONT PfontRealize(Pfont *font)
{
    if (!font || !font->table()) return nullptr;
    // The handle is read only after the table has realized the font.
    font->table()->realize(font);
    return (HFONT)font->handle();
}

bool PfontTextMetric(Pfont *font, TEXTMETRICA *metric)
{
    HFONT handle = PfontRealize(font);
    // The table may have a host of another kind, which has no device context to measure with; the
    // cast then gives null and the result is false.
    PgdiFontHost *host = handle ? dynamic_cast<PgdiFontHost *>(font->table()->host()) : nullptr;
    if (!host || !host->dc()) return false;
    HGDIOBJ old = SelectObject(host->dc(), handle);
    bool ok = GetTextMetricsA(host->dc(), metric) != 0;
    SelectObject(host->dc(), old);
    return ok;
}

// Returns true only when *handle was replaced. False covers both an unchanged font and a failure,
// and *handle stays valid as it was.
bool PmakeUIFont(HDC dc, const PfontSpec *spec, PfontSpec *cached, HFONT *handle)
{
    if (!spec || !handle) return false;
    const uint16_t colourBits = PFONTSPEC_GREY | PFONTSPEC_HIGHLIGHT;
    uint16_t flags = spec->flags & ~colourBits;
    // Grey and highlight affect only the colour of text, so a change in them alone does not cost a
    // new font.
    if (cached && cached->size == spec->size && (cached->flags & ~colourBits) == flags && *handle) return false;
    LOGFONTA lf;
    memset(&lf, 0, sizeof lf);
    int dpi = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
    // A negative height asks for the character height without internal leading: 8 points at 96 dpi
    // gives 8 * 96 / 72 = 10.67, rounded to -11.
    lf.lfHeight = -MulDiv(spec->size, dpi, 72);
    lf.lfWeight = flags & PFONTSPEC_BOLD ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = flags & PFONTSPEC_ITALIC ? 1 : 0;
    lf.lfUnderline = flags & PFONTSPEC_UNDERLINE ? 1 : 0;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfQuality = DEFAULT_QUALITY;
    strcpy(lf.lfFaceName, flags & PFONTSPEC_FIXED ? "Fixedsys" : "MS Sans Serif");
    HFONT made = CreateFontIndirectA(&lf);
    if (!made) return false;
    // The old font is deleted only once the new one exists. It must not be selected in a device
    // context at this moment.
    if (*handle) DeleteObject(*handle);
    *handle = made;
    if (cached) {
        cached->size = spec->size;
        // The cache keeps its own colour bits and takes only the style bits from the new
        // specification.
        cached->flags = (uint16_t)(flags | (cached->flags & colourBits));
    }
    return true;
}
