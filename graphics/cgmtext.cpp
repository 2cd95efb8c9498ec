// CGM text: the pieces of a text element collected as runs and drawn when
// the final piece arrives, in device fonts (horizontal text running right in
// a metafile that names its fonts) or in the kit's stroke font.
#include "graphics/cgmdrv.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Text arrives in pieces, and each piece is queued as a run with its own copy of the current
// attributes until the piece marked final draws the whole queue. The first run decides for all of
// them between device fonts and the stroke font, and it alone carries the alignment. Each run then
// hands its end point to the next one as the starting point, which is how appended pieces follow
// on without a position of their own. After drawing, the queue is emptied, so the next element has
// to start with a positioned piece again.
const double _PI = 3.14159265358979323846;

// A final value other than 1 leaves the runs waiting in the queue.
void _collect(CgmDisplay *d, const CgmPoint *position, int16_t final, const char *text)
{
    TextRun run = {};
    run.attributes = d->text;
    run.positioned = position != nullptr;
    if (position) {
        CgmDevPoint p = {0, 0};
        if (!CgmDriver::toDevice(d, &p, position, 1)) return; // an empty visible rectangle places nothing
        run.x = p.x, run.y = p.y;
    }
    run.text = text ? text : "";
    int32_t length = (int32_t)run.text.size();
    // The count restarts at a positioned piece and grows with appended ones, since stroke
    // alignment needs the length of the whole text. "AB" followed by an appended "CDE" gives 2,
    // then 5.
    d->textLength = position ? length : d->textLength + length;
    d->textRuns.push_back(std::move(run));
    if (final == 1) CgmDriver::drawText(d);
}

// Device-font text: every run in its font, the first one aligned as a whole.
void _deviceText(CgmDisplay *d)
{
    // Two passes are needed: the alignment offsets depend on the size of all runs together, so
    // everything is measured before the first character is drawn.
    CgmSurface *s = d->surface;
    PictureData *pic = d->picture.get();
    int32_t A = 0, D = 0, W = 0, H = 0;
    for (TextRun &r : d->textRuns) {
        int32_t index = r.attributes.fontIndex;
        // Font indexes count from 1, and one outside the list falls back to the first name. The
        // list must not be empty here; drawText sends such pictures to the stroke font.
        r.fontName = index >= 1 && index <= (int32_t)pic->fontNames.size() ? pic->fontNames[index - 1]
                                                                             : pic->fontNames[0];
        int32_t px = CGMtrunc(std::floor(r.attributes.charHeight));
        r.pixelHeight = px <= 0 ? 1 : px;
        int32_t a = 0, de = 0, w = 0, h = 0;
        s->selectFont(r.fontName.c_str(), r.pixelHeight);
        s->measureText(r.text.c_str(), (int32_t)r.text.size(), &a, &de, &w, &h);
        A = std::max(A, a), D = std::max(D, de), W += w, H = std::max(H, h);
    }
    const TextAttributes &first = d->textRuns[0].attributes;
    // With W = 80, centring (2) starts the text 40 pixels left of its point and right alignment
    // (3) 80 pixels left.
    int32_t ox = first.hAlign == 2 ? W / 2 : first.hAlign == 3 ? W : 0;
    // Device y grows downward and the offset is subtracted, so a negative value lowers the
    // baseline: vAlign 1 with H = 20 moves it from y = 100 to 120. A vAlign of 5 raises it by the
    // descent.
    int32_t oy = first.vAlign == 1 ? -H : first.vAlign == 2 ? -A : first.vAlign == 3 ? -(A / 2)
               : first.vAlign == 5 ? D : 0;
    int32_t penX = 0, penY = 0;
    for (size_t i = 0; i < d->textRuns.size(); i++) {
        TextRun &r = d->textRuns[i];
        int32_t x = i == 0 ? r.x - ox : penX, y = i == 0 ? r.y - oy : penY;
        // The measuring pass left the last run's font selected, so each run selects its own again.
        s->selectFont(r.fontName.c_str(), r.pixelHeight);
        s->setForeground(r.attributes.colour);
        s->setOpaque(false);
        // Characters go out one at a time so that the extra spacing can be put between them.
        for (size_t k = 0; k < r.text.size(); k++) {
            s->drawText(&r.text[k], 1, x, y);
            int32_t a = 0, de = 0, w = 0, h = 0;
            s->measureText(&r.text[k], 1, &a, &de, &w, &h);
            if (d->text.path == 3)
                y += h;
            else
                x += w;
            // Spacing is a fraction of the character's ascent: an ascent of 20 with spacing 0.25
            // adds 5 pixels.
            int32_t extra = CGMtrunc(a * d->text.spacing);
            if (d->text.path == 3)
                y += extra;
            else
                x += extra;
        }
        r.x = penX = x, r.y = penY = y;
    }
}

// One character of the stroke font with its origin at (ox, oy).
void _strokeChar(CgmSurface *s, int code, double ox, double oy, double scale, double expansion, double cr,
                 double sr, bool rotate, double shear)
{
    int16_t left = 0, right = 0;
    // This call has to come before the buffer is read, as it supplies both the strokes and the
    // number of points in them.
    int32_t n = READSTROKE(code, &left, &right, 1);
    if (n <= 0) return; // no strokes (-999: no glyph at all)
    // Adding half the width moves a glyph centred on 0 so that its left edge is at the origin:
    // with edges -8 and 8, an x of -8 becomes 0.
    int32_t half = (right - left) / 2;
    const int16_t *buf = CHAR_STROKE();
    std::vector<CgmDevPoint> pts;
    pts.reserve((size_t)n);
    for (int32_t i = 0; i < n; i++) {
        int16_t px = buf[2 * i], py = buf[2 * i + 1];
        // A pen lift ends a stroke and draws it; a stroke of a single point has no line and is
        // dropped.
        if (px == CGM_PEN_LIFT) {
            if (pts.size() > 1) CgmDriver::polyline(s, pts.data(), (int32_t)pts.size());
            pts.clear();
            continue;
        }
        double x = (px + half) * expansion * scale, y = (half - py) * scale;
        // The shear works in the glyph's own axes, so it has to precede the rotation.
        x += shear * y;
        if (rotate) {
            double rx = x * cr - y * sr, ry = x * sr + y * cr;
            x = rx, y = ry;
        }
        // Glyph y grows upward and device y downward, hence the minus.
        pts.push_back({ROUND(ox + x), ROUND(oy - y)});
    }
}

// Draws one run and leaves the pen position in r->x and r->y, from which the caller starts the
// next run.
void _strokeRun(CgmDisplay *d, TextRun *r, double offX, double offY, bool continued, double penX, double penY)
{
    TextAttributes a = r->attributes;
    double spacing = a.spacing - 0.15;
    double direction, rotation, skew;
    CgmDriver::textAngles(&a, &direction, &rotation, &skew);
    double scale = CgmDriver::strokeScale(&a);
    double cd = std::cos(direction), sd = std::sin(direction);
    double ox, oy;
    // Turns the alignment offset into the text's direction. For upright text both branches come to
    // ox = offX and oy = -offY, because direction is then 0 for paths 0 and 1 but a quarter turn
    // for paths 2 and 3.
    if (a.path == 2 || a.path == 3)
        ox = offX * sd + offY * cd, oy = -offX * cd - offY * sd;
    else
        ox = offX * cd + offY * sd, oy = -offX * sd - offY * cd;
    CgmSurface *s = d->surface;
    s->setForeground(a.colour);
    s->setLineWidth(1);
    s->setLineStyle(CGM_STYLE_SOLID);
    s->setFillStyle(CGM_FILL_SOLID);
    bool rotate = rotation != 0;
    double cr = rotate ? std::cos(rotation) : 1, sr = rotate ? std::sin(rotation) : 0;
    // The shear leans the glyphs the way the up vector leans from the
    // base vector's normal: the cotangent of the angle between them.
    double cross = a.baseX * a.upY - a.baseY * a.upX, dot = a.baseX * a.upX + a.baseY * a.upY;
    // A base of (1, 0) with an up vector of (1, 1) gives cross 1 and dot 1, a shear of 1. Parallel
    // vectors have cross 0 and get no shear, which avoids the division.
    double shear = skew != 0 && cross != 0 ? dot / cross : 0;
    double x = continued ? penX : r->x, y = continued ? penY : r->y;
    // With spacing 0, height 20 and expansion 1 the pen moves 0.85 * 20 = 17 per character.
    double advance = (spacing + 1) * a.charHeight * a.expansion;
    // For these paths the pen still moves forward along the direction, but the characters are
    // taken from the end: "ABC" is laid down as C, B, A.
    bool reverse = a.path == 1 || a.path == 3;
    size_t count = r->text.size();
    for (size_t i = 0; i < count; i++) {
        unsigned char c = (unsigned char)r->text[reverse ? count - 1 - i : i];
        _strokeChar(s, c, x - ox, y - oy, scale, a.expansion, cr, sr, rotate, shear);
        x += advance * cd;
        y -= advance * sd;
    }
    // The offset goes into the stored pen position, so later runs pass an offset of 0 and still
    // stay aligned with the first.
    r->x = CGMtrunc(x - ox), r->y = CGMtrunc(y - oy);
}

void _strokeText(CgmDisplay *d)
{
    const TextAttributes &a = d->textRuns[0].attributes;
    double rect[4] = {}, offset[2] = {};
    // The rectangle covers the characters of all runs but uses the first run's attributes.
    GET_TEXT_RECT(rect, d->textLength, (int16_t)a.path, a.charHeight, a.expansion, a.spacing, 0, 1);
    GET_ALIGN_POINT(rect, offset, (int16_t)a.hAlign, (int16_t)a.vAlign, (int16_t)a.path);
    double penX = 0, penY = 0;
    for (size_t i = 0; i < d->textRuns.size(); i++) {
        TextRun &r = d->textRuns[i];
        _strokeRun(d, &r, i == 0 ? offset[0] : 0, i == 0 ? offset[1] : 0, i > 0, penX, penY);
        penX = r.x, penY = r.y;
    }
}

} // namespace

// A call with a null position queues nothing and draws nothing, even when it is final.
void CgmDriver::text(CgmDisplay *d, const CgmPoint *position, int16_t final, const char *text)
{
    if (position) _collect(d, position, final, text);
}

void CgmDriver::appendText(CgmDisplay *d, int16_t final, const char *text)
{
    _collect(d, nullptr, final, text);
}

// Angles are in radians. Direction is where the pen moves, rotation how far the glyphs turn: paths
// 2 and 3 follow the up vector, so an upright one gives direction pi/2 and rotation 0.
void CgmDriver::textAngles(const TextAttributes *a, double *direction, double *rotation, double *skew)
{
    double b = GET_ANGLE(0, 0, a->baseX, a->baseY), u = GET_ANGLE(0, 0, a->upX, a->upY);
    if (a->path == 2 || a->path == 3) {
        *direction = u, *rotation = u - _PI / 2;
    } else {
        *direction = b, *rotation = b;
    }
    // Takes the smaller angle between the vectors: 0 and 3pi/2 differ by 3pi/2, which folds to
    // pi/2 and so counts as no skew.
    double k = std::fabs(b - u);
    if (k > _PI) k = 2 * _PI - k;
    k -= _PI / 2;
    if (std::fabs(k) < 1e-9) k = 0;      // at right angles
    *skew = k;
}

// Factor from font units to the character height: a span of 20 units at height 30 gives 1.5. A
// span of 0 returns 0 instead of dividing.
double CgmDriver::strokeScale(const TextAttributes *a)
{
    int16_t v[8] = {};
    GETFONTATTRIBUTES2(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], 1);
    int span = std::abs(v[3] - v[1]);
    return span ? a->charHeight / span : 0;
}

void CgmDriver::drawText(CgmDisplay *d)
{
    if (d->textRuns.empty() || !d->surface || !d->picture) {
        // Runs that cannot be drawn are dropped, or they would come out with the next text.
        d->textRuns.clear();
        return;
    }
    PictureData *pic = d->picture.get();
    bool stroke = !pic->deviceFonts || pic->fontNames.empty();
    double direction, rotation, skew;
    textAngles(&d->textRuns[0].attributes, &direction, &rotation, &skew);
    // The device-font path does not turn characters, so rotated text and paths other than 0 take
    // the stroke font.
    if (rotation != 0 || d->textRuns[0].attributes.path != 0) stroke = true;
    d->surface->setOpaque(false);
    if (stroke)
        _strokeText(d);
    else
        _deviceText(d);
    d->textRuns.clear();
    if (d->window) d->surface->setOpaque(true);
}

void CgmDriver::freeTextRuns(CgmDisplay *d)
{
    d->textRuns.clear();
    d->textRuns.shrink_to_fit();
    d->textLength = 0;
}

void CgmDriver::loadFontList(CgmDisplay *d)
{
    PictureData *pic = d->picture.get();
    if (!pic || pic->fontListRead) return;
    // Set before the reading, so a metafile without a font list is not asked again.
    pic->fontListRead = true;
    char **list = nullptr;
    int32_t count = 0;
    META_GET_FONT_LIST_OF(pic->metafile, &list, &count);
    if (!list || !list[0]) return;
    for (int32_t i = 0; i < count && list[i]; i++) {
        std::string name = list[i];
        // The cast matters: tolower is undefined for negative char values other than EOF.
        for (char &c : name) c = (char)std::tolower((unsigned char)c);
        pic->fontNames.push_back(name);
    }
}
