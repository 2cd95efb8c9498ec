// Fakes of the text view's window.
#include "tests/views/tvfake.h"

#include <cstdio>

#include "core/tree.h"

#include "tests/views/fmttest.h"
#include "winframe/pclip.h"

namespace {
// Formats up to four integers; a format with fewer conversions ignores the trailing zeros. Four
// values of at most 11 characters each fit the buffer beside the short formats used here.
std::string _tvFmt(const char *f, int32_t a, int32_t b, int32_t c = 0, int32_t d = 0)
{
    char buf[120];
    snprintf(buf, sizeof buf, f, (int)a, (int)b, (int)c, (int)d);
    return buf;
}
} // namespace

void RecordingSurface::begin() { depth++; }
void RecordingSurface::end() { depth--; }

// A refused font leaves points and the log as they were, so later measuring goes on with the
// previous size.
bool RecordingSurface::setFont(const FontRequest &font)
{
    if (std::string(font.family) == "nofont") return false;
    points = font.points;
    calls.push_back("font " + std::to_string(font.points));
    return true;
}

// Heights use integer division: 12 points give ascent 9 and descent 3, but 10 points give 7 and 2,
// one less than the size.
void RecordingSurface::measure(const char *text, int32_t length, int32_t *ascent, int32_t *descent, int32_t *width)
{
    *ascent = points * 3 / 4;
    *descent = points / 4;
    if (!text) {
        *width = 6;
        return;
    }
    *width = 0;
    // The cast keeps bytes above 127 from becoming negative arguments where char is signed.
    for (int32_t i = 0; i < length; i++) *width += FakeMetrics::advance((unsigned char)text[i]);
}

void RecordingSurface::setForeground(const char *colourName) { calls.push_back(std::string("colour ") + colourName); }
void RecordingSurface::setOpaque(bool opaque) { calls.push_back(opaque ? "opaque" : "transparent"); }
void RecordingSurface::swapColours() { calls.push_back("swap"); }

void RecordingSurface::text(int32_t x, int32_t baseline, const char *text, int32_t length)
{
    // Exactly length bytes are copied, so the text needs no terminating zero.
    calls.push_back(_tvFmt("text %d %d ", x, baseline) + std::string(text, (size_t)length));
}

void RecordingSurface::line(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    calls.push_back(_tvFmt("line %d %d %d %d", x0, y0, x1, y1));
}

void RecordingSurface::picture(intptr_t picture, int32_t x, int32_t y)
{
    calls.push_back(_tvFmt("picture %d %d %d", (int32_t)picture, x, y));
}

void RecordingSurface::highlightRect(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    auto r = std::make_tuple(left, top, right, bottom);
    // Works as a toggle: marking the same rectangle twice removes it. Only identical rectangles
    // cancel here; overlapping ones are both kept, and TVTESTpixels settles them pixel by pixel.
    if (!highlighted.erase(r)) highlighted.insert(r);
}

void RecordingSurface::invalidateAll() { invalidations++; }

void RecordingSurface::scroll(int32_t dy, int32_t height)
{
    std::set<std::tuple<int32_t, int32_t, int32_t, int32_t>> moved;
    for (const auto &r : highlighted) {
        int32_t t = std::get<1>(r) + dy, b = std::get<3>(r) + dy;
        // A mark wholly outside the window is dropped, one partly inside keeps its full size. With
        // dy -17, a mark from 0 to 17 ends at 0 and goes, while one from 17 to 34 moves to 0 to
        // 17.
        if (b > 0 && t < height) moved.insert(std::make_tuple(std::get<0>(r), t, std::get<2>(r), b));
    }
    highlighted = moved;
}

void RecordingSurface::erase(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    for (auto it = highlighted.begin(); it != highlighted.end();) {
        // Any overlap removes the whole mark, not just the erased part. Rectangles that merely
        // share an edge do not overlap.
        bool inside = std::get<0>(*it) < right && std::get<2>(*it) > left && std::get<1>(*it) < bottom &&
                      std::get<3>(*it) > top;
        it = inside ? highlighted.erase(it) : ++it;
    }
    calls.push_back(_tvFmt("erase %d %d %d %d", left, top, right, bottom));
}

std::vector<std::string> RecordingSurface::of(const std::string &call) const
{
    std::vector<std::string> r;
    // The compared prefix includes the blank, so the name must match as a whole word; the equality
    // test catches calls logged without arguments, such as "swap".
    for (const std::string &c : calls)
        if (c.compare(0, call.size() + 1, call + " ") == 0 || c == call) r.push_back(c);
    return r;
}

void FakeHost::clientSize(int32_t *w, int32_t *h) { *w = width, *h = height; }

intptr_t FakeHost::getBitmap(const char *path, int32_t *w, int32_t *h)
{
    // Logged before the lookup, so failed requests count too.
    asked.push_back(path);
    for (size_t i = 0; i < pictures.size(); i++)
        if (std::get<0>(pictures[i]) == path) {
            *w = std::get<1>(pictures[i]);
            *h = std::get<2>(pictures[i]);
            // Handles are positions counted from 1, because 0 means not found; the second picture
            // gets 2. On a miss the sizes stay untouched.
            return (intptr_t)(i + 1);
        }
    return 0;
}

void FakeHost::setScroll(int axis, int32_t position, int32_t page, int32_t extent)
{
    if (axis == 1) {
        hPosition = position;
        // A negative page or extent keeps the earlier value; the position is always replaced.
        if (page >= 0) hPage = page;
        if (extent >= 0) hExtent = extent;
        return;
    }
    scrollPosition = position;
    if (page >= 0) scrollPage = page;
    if (extent >= 0) scrollExtent = extent;
}

void FakeHost::writeClipboard(const char *text, int32_t count)
{
    int32_t n = PclipCount(text, count);
    // One spare byte beyond the counted text is there for the copy and cut off again below.
    std::string out((size_t)n + 1, '\0');
    PclipCopyOut(&out[0], text, n);
    out.resize((size_t)n);
    clipboard = out;
    clipboardWrites++;
}

bool FakeHost::putNamedData(const char *name, const void *data, uint32_t length)
{
    if (!data) return false;
    named[name] = std::string((const char *)data, length);
    return true;
}

bool FakeHost::getNamedData(const char *name, std::string *data)
{
    auto it = named.find(name);
    if (it == named.end()) return false;
    *data = it->second;
    return true;
}

void FakeHost::processPending()
{
    // Counted before the callback, which therefore already sees its own round included.
    pendingRounds++;
    if (onPending) onPending();
}

TvTestView::TvTestView(EtBook *book, StyleSheet *sheet, uint32_t mode, int32_t width, int32_t height)
{
    // The host gets its size before the view exists, so clientSize answers correctly from the
    // first call.
    host.width = width, host.height = height;
    v = new TextView(&surface, &host, mode);
    v->onSize(width, height);
    v->setBook(book, 1, sheet);
    v->onSize(width, height);
}

// The view holds pointers to surface and host, so it must be deleted here, before those members
// are destroyed.
TvTestView::~TvTestView() { delete v; }

void TvTestView::paint() { v->onPaint(0, 0, host.width, host.height, false); }

void TvTestView::event(int kind, int32_t x, int32_t y, int32_t detail, int32_t button, int32_t keys)
{
    TvEvent e = {};
    e.kind = kind, e.x = x, e.y = y, e.detail = detail, e.button = button, e.keys = keys;
    v->onEvent(e);
}

std::vector<DisplayBox> TVTESTboxes(TextView &view, bool screenOrder)
{
    // Boxes are copied by value, so later changes to the view's lists leave the result alone.
    std::vector<DisplayBox> r;
    Tree *t = screenOrder ? view.list->screen : view.list->document;
    void *d;
    if (TREEfirst(t, nullptr))
        while (TREEnext(t, &d)) r.push_back(*(DisplayBox *)d);
    return r;
}

bool TVTESTpointAt(TextView &view, Eid element, int32_t offset, int32_t *x, int32_t *y, int kind)
{
    // A box covers its offset up to, but not including, offset plus length: offset 5 with length 3
    // matches 5, 6 and 7. The point lies one pixel right of the character's left edge and on the
    // box's last row, in window coordinates. When nothing matches, x and y are not set.
    for (const DisplayBox &b : TVTESTboxes(view, true))
        if (b.element == element && b.kind == kind && b.offset <= offset && offset < b.offset + b.length) {
            *x = b.left + view.prefixWidth(&b, offset - b.offset) + 1 - view.horizontalOffset;
            *y = b.bottom - 1;
            return true;
        }
    return false;
}

std::set<std::pair<int32_t, int32_t>> TVTESTpixels(const std::set<std::tuple<int32_t, int32_t, int32_t, int32_t>> &rs)
{
    std::set<std::pair<int32_t, int32_t>> p;
    for (const auto &r : rs)
        for (int32_t y = std::get<1>(r); y < std::get<3>(r); y++)
            for (int32_t x = std::get<0>(r); x < std::get<2>(r); x++) {
                auto k = std::make_pair(x, y);
                // Parity decides: a pixel covered an even number of times is left out. Spans 0 to
                // 4 and 2 to 6 on one row leave 0, 1, 4 and 5. Different splits of one area thus
                // compare equal.
                if (!p.erase(k)) p.insert(k);
            }
    return p;
}

// Derives the expected highlight from the boxes and the selection alone, without the surface's
// record, so the two can be compared.
std::set<std::pair<int32_t, int32_t>> TVTESTselectionPixels(TextView &view)
{
    std::set<std::tuple<int32_t, int32_t, int32_t, int32_t>> rs;
    if (!(view.selection.flags & (TV_SEL_MAKING | TV_SEL_PRESENT))) return {};
    for (const DisplayBox &b : TVTESTboxes(view, true)) {
        bool text = b.kind == BOX_TEXT_BEFORE || b.kind == BOX_TEXT || b.kind == BOX_TEXT_AFTER;
        if (!text) continue;
        DisplayBox part;
        if (!view.clipBoxToRange(&b, &view.selection.start, &view.selection.end, &part)) continue;
        int32_t ho = view.horizontalOffset;
        // Document x becomes window x by subtracting the horizontal offset; extra shifts top and
        // bottom alike, so the height stays the same.
        rs.insert(std::make_tuple(part.left - ho, part.top + part.extra, part.right - ho, part.bottom + part.extra));
    }
    return TVTESTpixels(rs);
}
