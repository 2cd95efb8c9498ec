// Helpers of the formatter tests.
#include "tests/views/fmttest.h"

#include <cstdio>
#include <cstring>

#include "bookstore/etnav.h"
#include "tests/bookstore/booktest.h"
#include "tests/support/testenv.h"

// Three fixed widths let expected positions be worked out by hand: "mill" is 9 + 2 + 2 + 2 = 15.
int32_t FakeMetrics::advance(unsigned char c)
{
    // strchr also finds the terminating zero of its string, so without the test of c a zero byte
    // would count as narrow.
    if (strchr("il.,' ", c) && c) return 2;
    if (strchr("mwMW", c) && c) return 9;
    return 6;
}

// Adds up bytes with the same advances as measure but leaves the call count alone, so tests can
// use it for expected values.
int32_t FakeMetrics::widthOf(const std::string &text)
{
    int32_t w = 0;
    for (unsigned char c : text) w += advance(c);
    return w;
}

void FakeMetrics::measure(const ComputedStyle *style, const char *text, int32_t length, int32_t *ascent,
                          int32_t *descent, int32_t *width)
{
    // Counts null-text calls too; the cost test sets this to zero and reads it back.
    calls++;
    // Both divisions round down: size 12 gives 9 and 3, size 10 gives 7 and 2.
    int32_t points = STYpoints(style, STY_FONT_SIZE);
    *ascent = points * 3 / 4;
    *descent = points / 4;
    // Without text the width is the average, 6, whatever the length; ascent and descent are
    // already set.
    if (!text) {
        *width = 6;
        return;
    }
    *width = 0;
    for (int32_t i = 0; i < length; i++) *width += advance((unsigned char)text[i]);
}

// The resume test compares calls by this string, so a field left out here, such as args or points,
// is not compared there. Text beyond 399 characters is cut.
std::string HookCall::str() const
{
    char b[400];
    snprintf(b, sizeof b, "%s e=%u '%s' (%d,%d)-(%d,%d) off=%d v=%d x=%d f=%#x", hook.c_str(), (unsigned)element,
             text.c_str(), (int)x, (int)y, (int)x1, (int)y1, (int)offset, (int)value, (int)extra, (unsigned)flags);
    return b;
}

namespace {

// Holds only because install makes the recorder the owner of the context.
Recorder *_rec(void *owner) { return (Recorder *)owner; }

void _measure(FormatContext *, void *o, ComputedStyle *s, const char *t, int32_t n, int32_t *a, int32_t *d,
              int32_t *w)
{
    _rec(o)->metrics->measure(s, t, n, a, d, w);
}

void _run(FormatContext *, void *o, ComputedStyle *s, const char *t, int32_t n, int32_t x, int32_t y, Eid e,
          int32_t off, int dir, uint32_t f)
{
    HookCall c;
    // The text is taken by its length, not up to a terminator, as a run may be a piece of a longer
    // string.
    c.hook = "run", c.style = s, c.text.assign(t, (size_t)n), c.x = x, c.y = y, c.element = e, c.offset = off;
    // The direction, -1, 0 or 1, goes into value, from which the resume test picks its stage.
    c.value = dir, c.flags = f, c.points = STYpoints(s, STY_FONT_SIZE);
    _rec(o)->calls.push_back(c);
}

void _rule(FormatContext *, void *o, ComputedStyle *s, Eid e, int32_t, int32_t x0, int32_t y0, int32_t x1,
           int32_t y1, uint32_t f, int kind)
{
    HookCall c;
    c.hook = "rule", c.style = s, c.element = e, c.x = x0, c.y = y0, c.x1 = x1, c.y1 = y1, c.flags = f;
    c.value = kind, c.extra = STYkeyword(s, STY_HRULE), c.points = STYpoints(s, STY_FONT_SIZE);
    _rec(o)->calls.push_back(c);
}

int32_t _icon(FormatContext *, void *o, ComputedStyle *s, Eid e, int32_t x, int32_t y, const char *name, uint32_t f)
{
    HookCall c;
    c.hook = "icon", c.style = s, c.element = e, c.x = x, c.y = y, c.text = name, c.flags = f;
    _rec(o)->calls.push_back(c);
    // The returned width moves the pen for an in-line icon: with 16, the icon test finds the text
    // at 16 + 12.
    return _rec(o)->iconWidth;
}

void _line(FormatContext *, void *o, Eid e, int32_t off, int32_t x0, int32_t y0, int32_t *px, int32_t *py,
           int32_t *, int enter, uint32_t f)
{
    HookCall c;
    // The pen goes into x and y, the hook's other point into x1 and y1. The pointers are only
    // read, so recording does not disturb the layout.
    c.hook = "line", c.element = e, c.offset = off, c.x1 = x0, c.y1 = y0, c.x = *px, c.y = *py, c.value = enter;
    c.flags = f;
    _rec(o)->calls.push_back(c);
}

void _page(FormatContext *, void *o, Eid e, int32_t py, int32_t lb, int soft, uint32_t f)
{
    HookCall c;
    c.hook = "page", c.element = e, c.y = py, c.y1 = lb, c.value = soft, c.flags = f;
    _rec(o)->calls.push_back(c);
}

void _start(FormatContext *, void *o, Eid e, int32_t off, int32_t *px, int32_t *py, int32_t *, int32_t ls, uint32_t f)
{
    HookCall c;
    c.hook = "start", c.element = e, c.offset = off, c.x = *px, c.y = *py, c.value = ls, c.flags = f;
    _rec(o)->calls.push_back(c);
}

void _inlineObject(FormatContext *, void *o, const char *name, const char *args, Eid e, int32_t avail, int32_t *px,
             int32_t *py, int32_t *lb, int32_t off, uint32_t f)
{
    HookCall c;
    c.hook = "inline", c.element = e, c.text = name, c.args = args, c.value = avail, c.x = *px, c.y = *py;
    c.offset = off, c.flags = f;
    // Recorded before the pen moves, so x and y tell where the object begins.
    _rec(o)->calls.push_back(c);
    *px += _rec(o)->inlineWidth;
    // Acts as an object 20 high and only ever lowers the line bottom: with the pen at 14, a bottom
    // of 28 becomes 34 and one of 40 stays.
    if (*lb < *py + 20) *lb = *py + 20;
}

void _space(FormatContext *, void *o, Eid e, int32_t x, int32_t y0, int32_t y1, int kind, int gen, uint32_t f)
{
    HookCall c;
    c.hook = "space", c.element = e, c.x = x, c.y = y0, c.y1 = y1, c.value = kind, c.extra = gen, c.flags = f;
    _rec(o)->calls.push_back(c);
}

} // namespace

// Each bit of slots turns on one hook and the others stay null: 3 gives measuring and text runs
// only. The recorder must outlive its use by the context, which keeps its address.
void Recorder::install(FormatContext *fc, uint32_t slots)
{
    FormatHooks h = {};
    if (slots & 1) h.measure = _measure;
    if (slots & 2) h.textRun = _run;
    if (slots & 4) h.rule = _rule;
    if (slots & 8) h.icon = _icon;
    if (slots & 16) h.line = _line;
    if (slots & 32) h.pageBreak = _page;
    if (slots & 64) h.elementStart = _start;
    if (slots & 128) h.inlineObject = _inlineObject;
    if (slots & 256) h.verticalSpace = _space;
    fc->setHooks(h);
    fc->owner = this;
}

// Returns copies in the order of the calls, so the result stays valid while more calls are
// recorded.
std::vector<HookCall> Recorder::of(const std::string &hook) const
{
    std::vector<HookCall> r;
    for (const HookCall &c : calls)
        if (c.hook == hook) r.push_back(c);
    return r;
}

std::vector<std::string> Recorder::runTexts() const
{
    std::vector<std::string> r;
    for (const HookCall &c : of("run")) r.push_back(c.text);
    return r;
}

std::string Recorder::dump() const
{
    std::string s;
    for (const HookCall &c : calls) s += c.str() + "\n";
    return s;
}

FmtFixture::FmtFixture(const std::string &name) : dir(TESTscratchDir(name)) {}

FmtFixture::~FmtFixture()
{
    STYdestroy(sty);
    ETcloseBook(bk);
}

bool FmtFixture::book(const std::string &outline, const std::string &name)
{
    ETcloseBook(bk);
    // Cleared at once so that a failed write leaves no pointer to the closed book.
    bk = nullptr;
    if (!BOOKTESTwrite(dir, name, outline)) return false;
    bk = ETopenBook(dir.c_str(), name.c_str(), 0);
    if (sty) STYflushCache(sty); // the cache knows elements by number only
    return bk != nullptr;
}

bool FmtFixture::sheet(const std::string &body)
{
    std::string path = TESTjoin(dir, "t.v");
    // A failed write returns before the old sheet is destroyed, which therefore stays in use.
    if (!TESTwriteFile(path, "<sheet>\n" + body + "\n</sheet>\n")) return false;
    STYdestroy(sty);
    sty = STYload(dir.c_str(), path.c_str());
    return sty != nullptr;
}

bool FmtFixture::sheetFile(const std::string &dataName)
{
    STYdestroy(sty);
    sty = STYload(dir.c_str(), FMTTESTdata(dataName).c_str());
    return sty != nullptr;
}

// Counts matches from 1 in document order. The countdown comes last in the condition, so only
// elements of that name use it up: for P, A, P and nth 2 the second P is returned. 0 means none.
Eid FmtFixture::find(const char *name, int nth) const
{
    for (Eid e = 1; e && e <= bk->elementCount; e = ETnextPreorder(bk, e))
        if (!ETisText(bk, e) && strcmp(ETgetName(bk, e), name) == 0 && --nth == 0) return e;
    return 0;
}

Eid FmtFixture::textNode(int nth) const
{
    for (Eid e = 1; e && e <= bk->elementCount; e = ETnextPreorder(bk, e))
        if (ETisText(bk, e) && --nth == 0) return e;
    return 0;
}

// The context starts without an owner; install supplies it along with the hooks.
FmtLay::FmtLay(FmtFixture &f, uint32_t slots) : rec(&metrics), fc(f.bk, 1, f.sty, nullptr) { rec.install(&fc, slots); }

// The pen and line bottom are kept in the object, so a second run goes on where the first ended.
Eid FmtLay::run(Eid e, int stage, uint32_t flags, int32_t bottom, int32_t right, int32_t offset)
{
    return fc.layout(e, offset, 0, bottom, 0, right, flags, &x, &y, &lb, stage);
}

std::string FMTTESTjoin(const std::vector<std::string> &texts)
{
    std::string s;
    // The bar is added only once s holds something, so empty texts at the front leave no trace: ""
    // and "ab" give "ab".
    for (const std::string &t : texts) s += (s.empty() ? "" : "|") + t;
    return s;
}

std::string FMTTESTdata(const std::string &name) { return TESTsourcePath("tests/views/data/" + name); }

std::string FMTTESTtextOf(EtBook *book, Eid element)
{
    std::string s;
    // Element numbers rise in document order, so the subtree is the range from element to its last
    // descendant.
    Eid last = ETlastDescendant(book, element);
    for (Eid n = element; n && n <= last; n = ETnextPreorder(book, n))
        if (ETisText(book, n) && ETgetText(book, n)) s += ETgetText(book, n);
    return s;
}

// Gives the parent of the first HEADING whose whole text, nested elements included, equals title,
// or 0 if there is none.
Eid FMTTESTsection(EtBook *book, const char *title)
{
    for (Eid e = 1; e && e <= book->elementCount; e = ETnextPreorder(book, e))
        if (!ETisText(book, e) && !strcmp(ETgetName(book, e), "HEADING") && FMTTESTtextOf(book, e) == title)
            return ETparent(book, e);
    return 0;
}
