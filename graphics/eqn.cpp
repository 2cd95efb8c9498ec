// Equation object: scaling, placement and drawing of a DVI page.
#include "graphics/eqn.h"

#include <cmath>

#include "core/err.h"
#include "graphics/dvi.h"

namespace {

// Measures and draws a DVI page by replaying the parser's events against a current position in
// device pixels. Loading creates a parser with this object as its owner; draw and print both end
// in _render, which checks the glyphs, sets the parser's scale, works out the box and, given a
// surface, runs the events. The members h and v are shared with the parser: _render moves them,
// and _eqnPosition hands them back at each push so that a later pop can restore them. Drawing
// needs a successful load first.
const int32_t assumedFontSize = 10;  // points, when the data define no fonts
const int32_t fontGrowthSteps = 32;  // at most this many larger requests for one font

void _eqnPosition(void *owner, double *h, double *v)
{
    DviEquation *e = (DviEquation *)owner;
    *h = e->h;
    *v = e->v;
}

// Halves away from zero.
int32_t _round(double d)
{
    return (int32_t)std::lround(d);
}

} // namespace

// 171 and 172 are skipped: 9 gives 170 and 10 gives 173.
uint8_t EQNfontCode(int32_t code)
{
    if (code >= 0 && code <= 9) return (uint8_t)(code + 161);
    if (code >= 10 && code <= 32) return (uint8_t)(code + 163);
    if (code == 127) return 196;
    return (uint8_t)code;
}

DviEquation::DviEquation(double pixelsPerPoint, EquationFonts *fonts)
    : pixelsPerPoint(pixelsPerPoint), fonts(fonts), parser(nullptr), h(0), v(0), flags(0), referenceEm(0),
      glyphsChecked(0)
{
}

DviEquation::~DviEquation()
{
    unload();
}

int32_t DviEquation::unload()
{
    // Freeing NULL is allowed, so this also serves an object with nothing loaded. The glyph
    // verdict belongs to the data and is reset; referenceEm belongs to the fonts and stays.
    DVIfree(parser);
    parser = nullptr;
    glyphsChecked = 0;
    return 0;
}

int32_t DviEquation::loadFromFile(BioId *file, int64_t start, int64_t length)
{
    unload();
    parser = DVInew(this, _eqnPosition);
    if (!parser) return -1;
    if (DVIparse(parser, file, start, length) != 0) {
        // A parser that refused its data can only be freed, so none is kept and _render then
        // returns -1.
        unload();
        return -2;
    }
    return 0;
}

int32_t DviEquation::loadFile(const char *path)
{
    unload();
    parser = DVInew(this, _eqnPosition);
    if (!parser) return -1;
    int32_t rc = DVIparseFile(parser, path);
    if (rc != 0) {
        unload();
        // The two codes change places: the parser's -2 (cannot open) becomes -1, and its -1 (data
        // refused) becomes -2.
        return rc == -2 ? -1 : -2;
    }
    return 0;
}

int32_t DviEquation::draw(EquationSurface *surface, int32_t size, int32_t x, int32_t y, int32_t *width,
                          int32_t *height)
{
    return _render(surface, pixelsPerPoint, size, x, y, width, height);
}

int32_t DviEquation::print(EquationSurface *surface, double xPixelsPerPoint, double yPixelsPerPoint, int32_t size,
                           int32_t x, int32_t y, int32_t *width, int32_t *height)
{
    // With no device the factors are 1, so measuring works in points throughout.
    if (!surface) xPixelsPerPoint = yPixelsPerPoint = 1.0;
    int32_t w = (int32_t)(*width * xPixelsPerPoint), hgt = (int32_t)(*height * yPixelsPerPoint);
    // The flag is set just for this call; it keeps _render from drawing the frame and from turning
    // the opaque background back on.
    flags |= EQN_PRINTING;
    // Sizes and positions are already device pixels here, so one pixel per
    // point: printed equations keep the proportions of the printed text.
    int32_t rc = _render(surface, 1.0, size * yPixelsPerPoint, (int32_t)(x * xPixelsPerPoint),
                         (int32_t)(y * yPixelsPerPoint), &w, &hgt);
    flags &= ~EQN_PRINTING;
    if (rc != 0) return 0;
    int32_t resultHeight = (int32_t)(hgt / yPixelsPerPoint);
    if (surface || (*height != 0 && *height >= resultHeight)) *height = resultHeight;
    *width = (int32_t)(w / xPixelsPerPoint);
    return 0;
}

// Replays the whole page once per load and keeps the verdict, so later draws return at once. The
// loop ends at the first missing character, which gives a single report.
bool DviEquation::_facesHaveEveryGlyph()
{
    if (glyphsChecked != 0) return glyphsChecked > 0;
    glyphsChecked = 1;
    DVIrewind(parser);
    intptr_t font = 0;
    const char *fontName = "";
    DviEvent *e;
    while (glyphsChecked > 0 && DVInextEvent(parser, &e) == DVI_EVENT) {
        if (e->kind == DVI_EVENT_FONT) {
            fontName = e->fontName ? e->fontName : "";
            // The default size will do here, since only the presence of characters is asked about.
            font = fonts->getFont(fontName, fonts->defaultSize());
        } else if ((e->kind == DVI_EVENT_SET_CHAR || e->kind == DVI_EVENT_PUT_CHAR) &&
                   !fonts->hasChar(font, EQNfontCode(e->code))) {
            ERRreport(nullptr, EQN_ERR_NO_GLYPH, (int)EQNfontCode(e->code), fontName);
            glyphsChecked = -1;
        }
    }
    DVIrewind(parser);
    return glyphsChecked > 0;
}

// Picks a size at which the face stands to cmmi10 as it does at the default size. With a reference
// height of 20, a face height of 24 and size 10, the request is 12 points.
intptr_t DviEquation::_selectFont(const char *name, int32_t size, double scale)
{
    if (!fonts) return 0;
    int32_t base = fonts->defaultSize();
    if (referenceEm == 0) referenceEm = fonts->charHeight(fonts->getFont("cmmi10", base));
    int32_t em = fonts->charHeight(fonts->getFont(name, base));
    // Without a reference the face's own size is asked for.
    auto request = [&](int32_t e) { return referenceEm > 0 ? (int32_t)((int64_t)e * size / referenceEm) : size; };
    int32_t points = request(em);
    int32_t target = (int32_t)(points * scale);
    intptr_t font = fonts->getFont(name, points);
    int32_t got = fonts->charHeight(font);
    // A substitute face may be smaller than its request: ask for larger sizes
    // while that helps, but stop when the height no longer grows.
    for (int32_t step = 0; got < target && step < fontGrowthSteps && referenceEm > 0; step++) {
        // Growing em by 2 raises the request in proportion: with reference 20 and size 10, from 10
        // to 11 points.
        em += 2;
        intptr_t larger = fonts->getFont(name, request(em));
        int32_t grown = fonts->charHeight(larger);
        font = larger;
        if (grown <= got) break;
        got = grown;
    }
    return font;
}

int32_t DviEquation::_render(EquationSurface *surface, double scale, double size, int32_t x, int32_t y,
                             int32_t *width, int32_t *height)
{
    // Width and height carry both input and result, so the room and the baseline are saved before
    // they are overwritten.
    int32_t available = *width;
    bool baselineGiven = *height != 0;
    int32_t textBaseline = y + *height;
    if (baselineGiven) flags |= EQN_BASELINE;
    else flags &= ~EQN_BASELINE;
    h = v = 0;
    if (!parser || (fonts && !fonts->ready())) return -1;
    // A character the faces cannot show would leave a gap: the equation is
    // refused rather than drawn wrong.
    if (fonts && !_facesHaveEveryGlyph()) return -1;
    int32_t largest = DVImaxFontSize(parser);
    if (largest == 0) {
        ERRreport(nullptr, EQN_ERR_NO_FONTS);
        largest = assumedFontSize;
    }
    // Makes the largest font come out at the wanted size: size 12 with a largest font of 10 gives
    // 1.2.
    double m = size / largest;
    DVIsetScale(parser, m);
    double w, hgt, depth;
    DVIgetSize(parser, &w, &hgt, &depth);
    w *= scale;
    hgt *= scale;
    depth *= scale;
    // Shrinks to the room, but not when a baseline is given. At m 1.2, a width of 120 in a room of
    // 90 gives 0.9; the box is then measured again.
    if (!baselineGiven && available != 0 && w > 0 && available < _round(w)) {
        m = m * available / w;
        DVIsetScale(parser, m);
        DVIgetSize(parser, &w, &hgt, &depth);
        w *= scale;
        hgt *= scale;
        depth *= scale;
    }
    int32_t W = _round(w), H = _round(hgt), shift = 0;
    if (baselineGiven) {
        // Puts the formula's baseline on the text's. With the baseline at 20, height 14 and depth
        // 4 the shift is 10: the box runs from 10 to 24, and 24 less the depth is 20.
        shift = *height - H + _round(depth);
        y += shift;
    }
    *height = H + shift;
    if (available == 0 || available > W) *width = W;
    if (!surface) return 0;

    bool printing = flags & EQN_PRINTING;
    if (!printing && available < W)
        surface->drawRect(x - 2, y - 2, x + W, y + H + 1);
    surface->setThinLines();
    surface->setOpaque(false);
    DVIrewind(parser);
    intptr_t font = 0;
    bool matching = baselineGiven;
    DviEvent *e;
    while (DVInextEvent(parser, &e) == DVI_EVENT) {
        switch (e->kind) {
        case DVI_EVENT_SET_CHAR:
        case DVI_EVENT_PUT_CHAR: {
            if (matching) {
                // The first character off the text baseline settles the matter: within a tenth of
                // the size the whole page is nudged, otherwise nothing moves. At size 30 a
                // distance of 2 is corrected and one of 5 is kept.
                int32_t d = _round(y + v) - textBaseline;
                if (d != 0) {
                    if ((d < 0 && d >= -(size / 10)) || (d >= 1 && d <= size / 10)) y -= d;
                    matching = false;
                }
            }
            uint8_t code = EQNfontCode(e->code);
            surface->glyph(_round(x + h), _round(y + v), code);
            // Only the set form advances; the put form leaves the position alone.
            if (e->kind == DVI_EVENT_SET_CHAR && font) h += fonts->advance(font, code);
            break;
        }
        case DVI_EVENT_SET_RULE:
        case DVI_EVENT_PUT_RULE: {
            double rh = e->height * scale, rw = e->width * scale;
            // Rules under 1.5 pixels become a one-pixel line. A height of 2 with the baseline at
            // 100 fills rows 98 and 99.
            if (_round(rh - 1) < 1)
                surface->line(_round(x + h), _round(y + v - 1), _round(x + h + rw), _round(y + v - 1));
            else
                surface->fillRect(_round(x + h), (int32_t)std::floor(y + v - rh), _round(x + h + rw),
                                  _round(y + v - 1));
            // The rule's own width, on screen and on paper alike.
            if (e->kind == DVI_EVENT_SET_RULE) h += rw;
            break;
        }
        case DVI_EVENT_MOVE:
            // Kept exact and rounded where drawn: truncating each step lets
            // the glyphs drift by up to a pixel per movement.
            h += e->dh * scale;
            v += e->dv * scale;
            break;
        case DVI_EVENT_POSITION:
            // These came from h and v at the push, so they are already in pixels and are not
            // scaled again.
            h = e->h;
            v = e->v;
            break;
        case DVI_EVENT_FONT:
            font = _selectFont(e->fontName, e->fontSize, scale);
            surface->setFont(font);
            break;
        }
    }
    if (!printing) surface->setOpaque(true);
    return 0;
}
