// The print context over the formatter and a print job.
#include "views/prnctx.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bookstore/etnav.h"
#include "bookstore/etquery.h"
#include "core/assert.h"
#include "core/attr.h"
#include "core/char.h"
#include "core/err.h"
#include "core/os.h"
#include "core/path.h"
#include "core/str.h"
#include "graphics/eqn.h"
#include "graphics/img.h"
#include "views/fmt.h"
#include "views/fmtmetrics.h"

namespace {

// Drives the formatter over a print job: setBook installs the hooks, printElement and printText
// run a layout from the context's pen, and the hooks pass measuring, text, rules and inline
// objects on to the job. For an element that runs past the page's bottom, paginate starts a new
// page and lays it out again from higher up, so layouts nest inside hooks. The job calls back to
// print a page's header and footer through the same formatter and pen, so it must end while the
// format context still exists.
PrintContext *_ctx(void *owner) { return (PrintContext *)owner; }

void _pageCallback(PrintJob *, void *data, int32_t pageNumber) { _ctx(data)->printHeaderFooter(pageNumber); }

// A text of the score letter draws its line.
void _score(PrintJob *job, ComputedStyle *style, const char *text, int32_t length, int32_t x, int32_t baseline)
{
    char letter = STYkeyword(style, STY_SCORE);
    if (letter != 'u' && letter != 'o' && letter != 't') return;
    int32_t ascent, descent, width;
    PRNmeasureText(job, text, length, &ascent, &descent, &width);
    // For a baseline at 100 and an ascent of 30, 'u' draws at 100, 'o' at 70 and 't' at 90. The
    // measurement uses the job's current font, so the caller sets the style's font first.
    int32_t y = letter == 'u' ? baseline : letter == 'o' ? baseline - ascent : baseline - ascent / 3;
    PRNdrawLine(job, x, y, x + width, y);
}

// Equations on paper: the fonts and drawing of the print device, in device
// pixels. A font is a request kept here (its number is the handle).
class PrintEquationFonts : public EquationFonts {
public:
    explicit PrintEquationFonts(PrintJob *job) : _job(job) {}
    intptr_t getFont(const char *family, int32_t points) override
    {
        if (points < 1) points = 1;
        // Handles are positions plus one, which keeps 0 free for no font. Requests are only
        // appended, so a handle keeps its meaning as the list grows.
        for (size_t i = 0; i < _fonts.size(); i++)
            if (_fonts[i].first == family && _fonts[i].second == points) return (intptr_t)i + 1;
        _fonts.emplace_back(family, points);
        return (intptr_t)_fonts.size();
    }
    int32_t defaultSize() override { return PRN_DEFAULT_POINTS; }
    // The device makes fonts whose character height is the request's points.
    int32_t charHeight(intptr_t font) override
    {
        if (!_valid(font)) return 0;
        return (int32_t)(_fonts[(size_t)font - 1].second * PRNpixelsPerPointY(_job));
    }
    double advance(intptr_t font, uint8_t code) override
    {
        if (!select(font)) return 0;
        char c = (char)code;
        int32_t a = 0, d = 0, w = 0;
        PRNgetDevice(_job)->measure(&c, 1, &a, &d, &w);
        return w;
    }
    bool select(intptr_t font)
    {
        if (!_valid(font)) return false;
        if (font == _selected) return true;
        const auto &f = _fonts[(size_t)font - 1];
        FontRequest r = {f.first.c_str(), f.second, false, false, ""};
        // Only a successful request is remembered. After a failure _selected is 0, which no valid
        // handle equals, so the next call asks the device again.
        _selected = PRNgetDevice(_job)->setFont(r) ? font : 0;
        return _selected != 0;
    }

private:
    bool _valid(intptr_t font) const { return font > 0 && (size_t)font <= _fonts.size(); }
    PrintJob *_job;
    std::vector<std::pair<std::string, int32_t>> _fonts;
    intptr_t _selected = 0;
};

class PrintEquationSurface : public EquationSurface {
public:
    PrintEquationSurface(PrintJob *job, PrintEquationFonts *fonts) : _device(PRNgetDevice(job)), _fonts(fonts)
    {
        _device->setForeground("black");
    }
    void setFont(intptr_t font) override { _haveFont = _fonts->select(font); }
    void setThinLines() override {}
    void setOpaque(bool) override {}
    void glyph(int32_t x, int32_t y, uint8_t code) override
    {
        char c = (char)code;
        if (_haveFont) _device->text(x, y, &c, 1);
    }
    void line(int32_t x0, int32_t y0, int32_t x1, int32_t y1) override { _device->line(x0, y0, x1, y1); }
    // Rows top .. bottom, columns left .. right - 1, as one-pixel lines.
    void fillRect(int32_t left, int32_t top, int32_t right, int32_t bottom) override
    {
        if (right <= left) return;
        for (int32_t y = top; y <= bottom; y++) _device->line(left, y, right - 1, y);
    }
    void drawRect(int32_t left, int32_t top, int32_t right, int32_t bottom) override
    {
        _device->line(left, top, right, top);
        _device->line(right, top, right, bottom);
        _device->line(right, bottom, left, bottom);
        _device->line(left, bottom, left, top);
    }

private:
    PrintDevice *_device;
    PrintEquationFonts *_fonts;
    bool _haveFont = false;
};

} // namespace

// The formatter's hooks, forwarding to the context.
struct PrintHooks {
    static void measure(FormatContext *, void *owner, ComputedStyle *style, const char *text, int32_t length,
                        int32_t *ascent, int32_t *descent, int32_t *width)
    {
        PrintContext *c = _ctx(owner);
        *ascent = *descent = *width = 0;
        if (!c->job) return;
        c->_setFont(style);
        // A NULL text asks for an average character; "n" stands in for it, and the length passed
        // in is ignored.
        if (!text) {
            text = "n";
            length = 1;
        }
        PRNmeasureText(c->job, text, length, ascent, descent, width);
    }
    static void textRun(FormatContext *, void *owner, ComputedStyle *style, const char *text, int32_t length,
                        int32_t x, int32_t baseline, Eid, int32_t, int, uint32_t flags)
    {
        PrintContext *c = _ctx(owner);
        if (!c->job || (flags & FMT_MEASURE)) return;
        // The font is set before both drawing and _score, which measures the same run again in the
        // job's current font to place its line.
        c->_setFont(style);
        PRNsetForeground(c->job, STYstring(style, STY_FOREGROUND));
        PRNdrawText(c->job, text, length, x, baseline);
        _score(c->job, style, text, length, x, baseline);
    }
    static void rule(FormatContext *, void *owner, ComputedStyle *style, Eid, int32_t, int32_t x0, int32_t y0,
                     int32_t x1, int32_t y1, uint32_t flags, int)
    {
        PrintContext *c = _ctx(owner);
        if (!c->job || (flags & FMT_MEASURE)) return;
        PRNsetForeground(c->job, STYstring(style, STY_FOREGROUND));
        PRNdrawLine(c->job, x0, y0, x1, y1);
    }
    static void line(FormatContext *, void *owner, Eid element, int32_t, int32_t x0, int32_t y0, int32_t *penX,
                     int32_t *penY, int32_t *lineBottom, int enter, uint32_t)
    {
        if (enter) return;
        _ctx(owner)->paginate(element, x0, y0, penX, penY, lineBottom);
    }
    static void pageBreak(FormatContext *, void *owner, Eid, int32_t, int32_t, int soft, uint32_t)
    {
        _ctx(owner)->pageBreak(soft != 0);
    }
    static void elementStart(FormatContext *, void *owner, Eid element, int32_t, int32_t *, int32_t *, int32_t *,
                             int32_t, uint32_t)
    {
        PrintContext *c = _ctx(owner);
        // The nearest element is kept because header and footer styles are looked up for it later;
        // the progress callback still gets the element as the formatter gave it.
        Eid e = ETnearestElement(c->book, element);
        c->headerElement = c->footerElement = e;
        if (c->progressCallback) c->progressCallback(c->progressData, element);
    }
    static void inlineObject(FormatContext *, void *owner, const char *name, const char *arguments, Eid element,
                             int32_t available, int32_t *penX, int32_t *penY, int32_t *lineBottom, int32_t,
                             uint32_t flags)
    {
        _ctx(owner)->inlineObject(name, arguments, element, available, penX, penY, lineBottom, flags);
    }
};

PrintContext::PrintContext() { _init(PRNopenDefaultPrinter()); }
PrintContext::PrintContext(PrintDevice *device) { _init(device); }

void PrintContext::_init(PrintDevice *device)
{
    job = nullptr;
    book = nullptr;
    pendingText = 0;
    format = nullptr;
    stylesheet = nullptr;
    pageTop = pageBottom = pageLeft = pageRight = 0;
    penX = penY = lineBottom = 0;
    progressCallback = nullptr;
    progressData = nullptr;
    flags = PRNCTX_RASTER;
    headerElement = footerElement = 1;
    vectorMaker = nullptr;
    err = ERRnew("Print");
    job = PRNnewOnDevice(device);
    if (!job) return;
    PRNsetPageCallback(job, _pageCallback, this);
    pageTop = PRNbandTop(job);
    pageBottom = PRNbandBottom(job);
    pageLeft = PRNbandLeft(job);
    pageRight = PRNbandRight(job);
    penX = pageLeft;
    penY = lineBottom = pageTop;
}

PrintContext::~PrintContext()
{
    // This has to come before the format context is deleted: ending the job prints the last page's
    // header and footer, and those are laid out by format.
    finish();
    delete format;
    ERRdestroy(err);
}

bool PrintContext::finish()
{
    if (finished_) return false;
    finished_ = true;
    // job stays set while PRNdestroy runs, because the page callback for the last page reads it
    // again in printHeaderFooter and the text hooks. It is cleared only afterwards.
    bool ok = job && PRNdestroy(job);
    job = nullptr;
    return ok;
}

void PrintContext::setProgressCallback(PrintProgressFn callback, void *data)
{
    progressCallback = callback;
    progressData = data;
}

int PrintContext::cancel()
{
    if (format) format->stop();
    return 0;
}

bool PrintContext::startDocument()
{
    if (flags & PRNCTX_STARTED) return true;
    if (!job || !PRNstartDoc(job)) return false;
    flags |= PRNCTX_STARTED;
    return true;
}

bool PrintContext::setBook(EtBook *b, StyleSheet *sheet)
{
    if (!format) {
        // The context passes itself as owner, which _ctx casts back in the hooks. After a failure
        // format is NULL again, so a later setBook makes a new attempt.
        format = new FormatContext(b, ETgetRoot(b), sheet, this);
        if (!format->ok()) {
            delete format;
            format = nullptr;
            return false;
        }
        FormatHooks h = {};
        h.measure = PrintHooks::measure;
        h.textRun = PrintHooks::textRun;
        h.rule = PrintHooks::rule;
        h.line = PrintHooks::line;
        h.pageBreak = PrintHooks::pageBreak;
        h.elementStart = PrintHooks::elementStart;
        h.inlineObject = PrintHooks::inlineObject;
        format->setHooks(h);
    }
    book = b;
    stylesheet = sheet;
    format->retarget(b, ETgetRoot(b), sheet);
    return true;
}

bool PrintContext::printElement(Eid element)
{
    // The list of moved elements belongs to one top-level layout; leftovers from an earlier call
    // could add page heights that do not apply in paginate.
    moved.clear();
    if (!format || !job) return false;
    format->layout(element, 0, pageTop, pageBottom, pageLeft, pageRight, FMT_NO_BOTTOM, &penX, &penY, &lineBottom,
                   STAGE_START);
    return true;
}

bool PrintContext::printText(Eid element, ComputedStyle *style, const char *text)
{
    if (!format || !job) return false;
    format->layoutFreeText(style, element, text, pageLeft, pageRight, pageTop, pageBottom, &penX, &penY,
                           &lineBottom, FMT_NO_BOTTOM);
    return true;
}

void PrintContext::setPrintRaster(bool on)
{
    if (on) flags |= PRNCTX_RASTER;
    else flags &= ~PRNCTX_RASTER;
}

void PrintContext::_setFont(ComputedStyle *style)
{
    FontRequest r;
    FMTfontRequest(style, &r);
    PRNsetFont(job, r);
}

void PrintContext::pageBreak(bool sheet)
{
    if (!job) return;
    if (sheet) PRNnewSheet(job);
    else PRNnewPage(job);
    pendingText = 0;
    // A running layout may work on a pen other than the context's, reached through pointers in the
    // format context. Moving that pen makes the layout carry on at the top of the new page.
    if (format && format->penY) *format->penY = pageTop;
    if (format && format->lineBottom) *format->lineBottom = pageTop;
}

void PrintContext::paginate(Eid element, int32_t x0, int32_t y0, int32_t *px, int32_t *py, int32_t *lb)
{
    if (!job) return;
    // Only the first text is remembered, so the test below waits for an element that holds that
    // one, however many texts follow.
    if (ETisText(book, element)) {
        // The text's page breaks when the element holding it ends.
        if (!pendingText) pendingText = element;
        return;
    }
    // With text pending, an element that does not contain it is passed over, and the first one
    // that does causes the break. With none pending, the element itself causes it.
    if (pendingText && !ETisInSubtree(book, pendingText, element)) return;
    PRNnewPage(job);
    // A page shows the band's rows with both edges included, so the next page
    // starts one band height and one point further down: a line whose
    // baseline lies on the bottom edge printed there, and does not print
    // again on the top edge of the next page.
    int32_t step = pageBottom - pageTop + 1;
    // moved is latest first, so the count stops at the first entry outside this element. An entry
    // for the element itself also stops it, because that earlier move already counted the older
    // ones. With a band of 72 to 720 step is 649: a start at 700 becomes 51, or -598 if one inner
    // element had moved before.
    int32_t shift = 0;
    for (Eid m : moved) {
        if (!ETisInSubtree(book, m, element)) break;
        if (m == element) break;
        shift += step;
    }
    // The list and pendingText must both be settled before the nested layout below, which can come
    // back here for this element or one inside it.
    moved.insert(moved.begin(), element);
    pendingText = 0;
    // The element is laid out again from one page higher (and one more for
    // each element inside it moved before): what lands above the band was
    // printed on the earlier page and the job does not print it again.
    *px = x0;
    *py = *lb = y0 - step - shift;
    format->layout(element, 0, pageTop, pageBottom, pageLeft, pageRight, FMT_NO_BOTTOM, px, py, lb, STAGE_START);
}

void PrintContext::inlineObject(const char *name, const char *arguments, Eid element, int32_t available,
                                int32_t *px, int32_t *py, int32_t *lb, uint32_t walkFlags)
{
    // An object starting below the band prints nothing and leaves the pen alone; it is reached
    // again when paginate lays its element out one page higher.
    if (*py > pageBottom) return;
    if (!STRmapCompare(CHARlower, name, "raster")) {
        if (flags & PRNCTX_RASTER) printRaster(arguments, element, available, py, lb, walkFlags);
    } else if (!STRmapCompare(CHARlower, name, "vector")) {
        printVector(nullptr, arguments, element, available, px, py, lb, walkFlags);
    } else if (!STRmapCompare(CHARlower, name, "text")) {
        printTextFile(arguments, element, px, py, lb, walkFlags);
    } else if (!STRmapCompare(CHARlower, name, "equation")) {
        printEquation(arguments, element, available, px, py, lb, walkFlags);
    }
}

// True when a path component is "..".
static bool _climbs(const char *name)
{
    for (const char *p = name; *p;) {
        // Each step takes one component, up to either kind of slash. "a/../b" gives "a" and then
        // "..", which ends the search; in "a..b" the component has length 4 and does not match.
        size_t n = strcspn(p, "\\/");
        if (n == 2 && p[0] == '.' && p[1] == '.') return true;
        p += n;
        if (*p) p++;
    }
    return false;
}

bool PRNinlineFileName(char *out, const char *arguments, EtBook *book, Eid element, Err *err)
{
    char name[PATH_SIZE];
    out[0] = 0;
    if (!ATTRgetValue(arguments, "filename", name, sizeof name, CHARlower) || !name[0]) return false;
    // A name from the book stays on this machine and inside the book's
    // figure folder unless it names a local file outright.
    bool unc = (name[0] == '\\' || name[0] == '/') && (name[1] == '\\' || name[1] == '/');
    if (unc || (!OSisAbsolute(name) && _climbs(name))) {
        ERRreport(err, PRNCTX_ERR_FILE, name);
        return false;
    }
    if (OSisAbsolute(name)) {
        snprintf(out, PATH_SIZE, "%s", name);
        return true;
    }
    // Element 0, as printGraphic passes it, stands for the book's root, so the database and book
    // name can still be looked up. Without a book both parts are empty strings.
    Eid at = element ? element : (book ? ETgetRoot(book) : 0);
    const char *db = book ? ETgetDatabase(book, at) : "";
    const char *bookName = book ? ETgetBookName(book, at) : "";
    return PATHformatN(out, PATH_SIZE, PATH_BOOK_FIGURE, db ? db : "", bookName ? bookName : "", name) != nullptr;
}

bool PrintContext::inlineFileName(char *out, const char *arguments, Eid element)
{
    return PRNinlineFileName(out, arguments, book, element, err);
}

bool PrintContext::printRaster(const char *arguments, Eid element, int32_t available, int32_t *py, int32_t *lb,
                               uint32_t walkFlags)
{
    char path[PATH_SIZE];
    if (!job || !inlineFileName(path, arguments, element)) return false;
    FILE *f = OSfopen(path, "rb");
    ImageBuffer *image = f ? IMGreadFile(f, 1) : nullptr;
    if (!image) {
        if (f) OSfclose(f);
        ERRreport(err, PRNCTX_ERR_FILE, path);
        return false;
    }
    if (walkFlags & FMT_MEASURE) {
        // A measuring call moves the pen copies as the real call will, printing nothing.
        int64_t w = IMGwidth(image), h = IMGheight(image);
        // An 800 by 600 picture with 400 available gets 600 * 400 / 800 = 300; a narrower one
        // keeps its height. The product is formed in 64 bits to avoid overflow.
        if (available > 0 && w > available) h = h * available / w;
        *py = *py + (int32_t)h + PRN_IMAGE_SPACE;
    } else {
        int32_t below = PRNdrawImage(job, *py, available, image, IMGwidth(image), IMGheight(image));
        if (below > 0) *py = below; // a printer without bitmaps leaves the pen
    }
    *lb = *py;
    if (*lb > pageBottom) *lb = pageBottom;
    IMGfree(image);
    OSfclose(f);
    return true;
}

bool PrintContext::printVector(void *existing, const char *arguments, Eid element, int32_t available,
                               int32_t *px, int32_t *py, int32_t *lb, uint32_t walkFlags)
{
    char path[PATH_SIZE];
    path[0] = 0;
    if (!job || (!existing && !inlineFileName(path, arguments, element))) return false;
    PrintVector *vector = vectorMaker ? vectorMaker(this, existing) : nullptr;
    // A missing maker, a NULL object and a failed load end the same way. The object is owned here,
    // so both this path and the normal end delete it.
    if (!vector || (!existing && vector->load(path) != 0)) {
        delete vector;
        ERRreport(err, PRNCTX_ERR_FILE, path);
        return false;
    }
    // Measured in a page's height first; a picture that does not fit below
    // the pen starts a new page, and what still does not fit is cut there.
    bool measuring = (walkFlags & FMT_MEASURE) != 0;
    int32_t h = pageBottom - pageTop;
    // h carries the room in and the picture's height out. With a band of 72 to 720 and the pen at
    // 600, a height of 200 would end at 800, so the page breaks and the picture runs from 72 to
    // 272. A height of 700 still passes 720 there and is cut to 648.
    vector->print(nullptr, *px, *py, available, &h);
    if (!measuring && *py + h > pageBottom) {
        pageBreak(false);
        *py = *lb = pageTop;
    }
    if (h == 0 || *py + h > pageBottom) h = pageBottom - *py;
    if (!measuring) vector->print(job, *px, *py, available, &h);
    *py += h;
    *lb = std::min(*py, pageBottom);
    delete vector;
    return true;
}

char *PRNreadTextFile(const char *path, Err *err, int memoryError, int64_t max)
{
    FILE *f = OSfopen(path, "rb");
    if (!f) {
        ERRreport(err, PRNCTX_ERR_FILE, path);
        return nullptr;
    }
    int64_t length = OSfseek(f, 0, 2);
    OSfseek(f, 0, 0);
    if (length > max) length = max;
    char *text = nullptr;
    if (length > 0) {
        text = (char *)OSmalloc((size_t)length + 1);
        if (!text) {
            OSfree(text);
            ERRreport(err, memoryError, "temp string");
        } else {
            // The length is read as a single item, so a short read leaves an empty string, not a
            // partial one. With max 5, a 12-byte file gets its zero at text[5].
            bool read = OSfread(f, text, (size_t)length) == 1;
            text[read ? length : 0] = 0;
        }
    }
    OSfclose(f);
    return text;
}

bool PrintContext::printTextFile(const char *arguments, Eid element, int32_t *px, int32_t *py, int32_t *lb,
                                 uint32_t walkFlags)
{
    char path[PATH_SIZE];
    if (!job || !format || !inlineFileName(path, arguments, element)) return false;
    char *text = PRNreadTextFile(path, err, PRNCTX_ERR_MEMORY, PRNCTX_TEXT_FILE_MAX);
    if (text) {
        ComputedStyle *style = STYgetStyle(stylesheet, nullptr, book, element);
        if (style)
            format->layoutFreeText(style, element, text, pageLeft, pageRight, pageTop, pageBottom, px, py, lb,
                                   walkFlags);
        OSfree(text);
    }
    return true;
}

bool PrintContext::printEquation(const char *arguments, Eid element, int32_t available, int32_t *px, int32_t *py,
                                 int32_t *lb, uint32_t walkFlags)
{
    if (!job) return false;
    char path[PATH_SIZE] = "", target[257] = "";
    BioId *file = nullptr;
    int64_t start = 0;
    int32_t length = 0;
    Eid styled = element;
    bool named = inlineFileName(path, arguments, element);
    if (!named) {
        ATTRgetValue(arguments, "target", target, sizeof target, CHARlower);
        // A target that is not a number becomes 0 through atol and is turned down below, as is an
        // element of 0 without a target.
        if (target[0]) styled = (Eid)atol(target);
        if (!book || !styled || !ETgetDataRun(book, styled, &file, &start, &length)) return false;
    }
    PrintEquationFonts fonts(job);
    DviEquation equation(1.0, &fonts);
    if ((named ? equation.loadFile(path) : equation.loadFromFile(file, start, length)) != 0) {
        ERRreport(err, PRNCTX_ERR_FILE, named ? path : target);
        return false;
    }
    int32_t size = 10, limit = 10;
    ComputedStyle *style = stylesheet && book ? STYgetStyle(stylesheet, nullptr, book, styled) : nullptr;
    if (style) {
        if (STYpoints(style, STY_FONT_SIZE) > 0) size = STYpoints(style, STY_FONT_SIZE);
        char breakBefore = STYkeyword(style, STY_BREAK_BEFORE);
        // This is the height print receives: 0 when the break-before letter is 'l' or 't',
        // otherwise the style's line spacing. Without a style it stays 10.
        limit = breakBefore == 'l' || breakBefore == 't' ? 0 : STYdevice(style, STY_LINE_SPACING);
    }
    bool measuring = (walkFlags & FMT_MEASURE) != 0;
    int32_t w = available, h = limit;
    // A run without a surface at scale 1.0 gives the size in points, the unit of the pen and the
    // band. It overwrites w and h, so both are set again before the drawing run.
    equation.print(nullptr, 1.0, 1.0, size, *px, *py, &w, &h);
    // With text pending, paginate will move the enclosing element to the next page as a whole, so
    // a break here as well would be one too many.
    if (!measuring && *py + h > pageBottom && !pendingText) {
        pageBreak(false);
        *py = *lb = pageTop;
    }
    if (*py + h <= pageBottom) {
        // The pen moves past the equation even when nothing is drawn, so a measuring pass places
        // the rest of the line as the real one does.
        if (!measuring && PRNbeginDrawing(job)) {
            PrintEquationSurface surface(job, &fonts);
            w = available;
            h = limit;
            equation.print(&surface, PRNpixelsPerPointX(job), PRNpixelsPerPointY(job), size, *px, *py, &w, &h);
            // The surface sets fonts straight on the device, past the job, so the job's own font
            // has to be put back before more text is printed.
            PRNrestoreFont(job);
        }
        *px += w;
        *lb = *py + h; // the equation stays on the line
    }
    equation.unload();
    return true;
}

bool PrintContext::printGraphic(const char *fileName, void *existing, int kind)
{
    if (kind != PRNCTX_GRAPHIC_RASTER && kind != PRNCTX_GRAPHIC_VECTOR && kind != PRNCTX_GRAPHIC_EQUATION)
        return false;
    // The name is wrapped as an argument text so the inline methods can serve here too. A NULL
    // name becomes an empty one, which is turned down except for a vector picture with an existing
    // view.
    std::string arguments = std::string("filename='") + (fileName ? fileName : "") + "'";
    int32_t bottom = penY;
    int32_t available = pageRight - pageLeft;
    if (kind == PRNCTX_GRAPHIC_RASTER) return printRaster(arguments.c_str(), 0, available, &penY, &bottom, 0);
    if (kind == PRNCTX_GRAPHIC_EQUATION)
        return printEquation(arguments.c_str(), 0, available, &penX, &penY, &bottom, 0);
    return printVector(existing, arguments.c_str(), 0, available, &penX, &penY, &bottom, 0);
}

void PrintContext::printHeaderFooter(int32_t pageNumber)
{
    if (!stylesheet || !book || !format) return;
    int32_t headerY, footerY;
    PRNheaderFooterY(job, &headerY, &footerY);
    // Header and footer are laid out with the context's own pen, so the body's position is kept
    // here and put back at the end.
    int32_t savedX = penX, savedY = penY, savedBottom = lineBottom;
    struct {
        int name;
        Eid element;
        int32_t y;
    } parts[] = {{PATH_NAME_HEADER, headerElement, headerY}, {PATH_NAME_FOOTER, footerElement, footerY}};
    for (const auto &part : parts) {
        const char *qualifier = PATHtemplate(part.name, nullptr);
        // The text and its alignment follow the style at the page's current element, while the
        // look below comes from the root under the same template. The words can change from
        // section to section without changing the font.
        ComputedStyle *own = STYgetStyle(stylesheet, qualifier, book, part.element);
        const char *before = own ? STYstring(own, STY_TEXT_BEFORE) : nullptr;
        if (!before || !before[0]) continue;
        // The whole text, with each page-number character replaced.
        std::string text;
        char number[16];
        snprintf(number, sizeof number, "%d", (int)pageNumber);
        for (const char *p = before; *p; p++) {
            // On page 12, "Page " followed by the page character becomes "Page 12"; each
            // occurrence is replaced.
            if ((unsigned char)*p == PRNCTX_PAGE_CHAR) text += number;
            else text += *p;
        }
        ComputedStyle *look = STYgetStyle(stylesheet, qualifier, book, ETgetRoot(book));
        if (!look) continue;
        STYholdStyle(own);
        STYholdStyle(look);
        penX = 0;
        penY = lineBottom = part.y;
        format->alignPen(own, pageLeft, pageRight, &penX);
        printText(0, look, text.c_str());
        STYreleaseStyle(look);
        STYreleaseStyle(own);
    }
    penX = savedX;
    penY = savedY;
    lineBottom = savedBottom;
}
