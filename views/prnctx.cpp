// The print context over the formatter and a print job.
#include "views/prnctx.h"

#include <cstdio>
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
#include "graphics/img.h"
#include "views/fmt.h"
#include "views/fmtmetrics.h"

namespace {

PrintContext *_ctx(void *owner) { return (PrintContext *)owner; }

void _pageCallback(PrintJob *, void *data, int32_t pageNumber) { _ctx(data)->printHeaderFooter(pageNumber); }

// A text of the score letter draws its line.
void _score(PrintJob *job, ComputedStyle *style, const char *text, int32_t length, int32_t x, int32_t baseline)
{
    char letter = STYkeyword(style, STY_SCORE);
    if (letter != 'u' && letter != 'o' && letter != 't') return;
    int32_t ascent, descent, width;
    PRNmeasureText(job, text, length, &ascent, &descent, &width);
    int32_t y = letter == 'u' ? baseline : letter == 'o' ? baseline - ascent : baseline - ascent / 3;
    PRNdrawLine(job, x, y, x + width, y);
}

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
        if (!text) text = "n", length = 1;
        PRNmeasureText(c->job, text, length, ascent, descent, width);
    }
    static void textRun(FormatContext *, void *owner, ComputedStyle *style, const char *text, int32_t length,
                        int32_t x, int32_t baseline, Eid, int32_t, int, uint32_t flags)
    {
        PrintContext *c = _ctx(owner);
        if (!c->job || (flags & FMT_MEASURE)) return;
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
    vectorPrinter = nullptr;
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
    finish();
    delete format;
    ERRdestroy(err);
}

bool PrintContext::finish()
{
    if (finished_) return false;
    finished_ = true;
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
    if (format && format->penY) *format->penY = pageTop;
    if (format && format->lineBottom) *format->lineBottom = pageTop;
}

void PrintContext::paginate(Eid element, int32_t x0, int32_t y0, int32_t *px, int32_t *py, int32_t *lb)
{
    if (!job) return;
    if (ETisText(book, element)) {
        // The text's page breaks when the element holding it ends.
        if (!pendingText) pendingText = element;
        return;
    }
    if (pendingText && !ETisInSubtree(book, pendingText, element)) return;
    PRNnewPage(job);
    // A page shows the band's rows with both edges included, so the next page
    // starts one band height and one point further down: a line whose
    // baseline lies on the bottom edge printed there, and does not print
    // again on the top edge of the next page.
    int32_t step = pageBottom - pageTop + 1;
    int32_t shift = 0;
    for (Eid m : moved) {
        if (!ETisInSubtree(book, m, element)) break;
        if (m == element) break;
        shift += step;
    }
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
    if (*py > pageBottom) return;
    if (!STRmapCompare(CHARlower, name, "raster")) {
        if (flags & PRNCTX_RASTER) printRaster(arguments, element, available, py, lb, walkFlags);
    } else if (!STRmapCompare(CHARlower, name, "vector")) {
        printVector(nullptr, arguments, element, available, px, py, lb, walkFlags);
    } else if (!STRmapCompare(CHARlower, name, "text")) {
        printTextFile(arguments, element, px, py, lb, walkFlags);
    }
}

bool PrintContext::inlineFileName(char *out, const char *arguments, Eid element)
{
    char name[PATH_SIZE];
    out[0] = 0;
    if (!ATTRgetValue(arguments, "filename", name, sizeof name, CHARlower) || !name[0]) return false;
    // A name from the book stays on this machine and inside the book's
    // figure folder unless it names a local file outright.
    bool unc = (name[0] == '\\' || name[0] == '/') && (name[1] == '\\' || name[1] == '/');
    bool climbs = !OSisAbsolute(name) && (strstr(name, "..") != nullptr);
    if (unc || climbs) {
        ERRreport(err, PRNCTX_ERR_FILE, name);
        return false;
    }
    if (OSisAbsolute(name)) {
        snprintf(out, PATH_SIZE, "%s", name);
        return true;
    }
    Eid at = element ? element : (book ? ETgetRoot(book) : 0);
    const char *db = book ? ETgetDatabase(book, at) : "";
    const char *bookName = book ? ETgetBookName(book, at) : "";
    return PATHformatN(out, PATH_SIZE, PATH_BOOK_FIGURE, db ? db : "", bookName ? bookName : "", name) != nullptr;
}

bool PrintContext::printRaster(const char *arguments, Eid element, int32_t available, int32_t *py, int32_t *lb,
                               uint32_t walkFlags)
{
    char path[PATH_SIZE];
    if (!job || !inlineFileName(path, arguments, element)) return false;
    FILE *f = OSfopen(path, "rb");
    ImageBuffer *image = f ? IMGread(f, 1) : nullptr;
    if (!image) {
        if (f) OSfclose(f);
        ERRreport(err, PRNCTX_ERR_FILE, path);
        return false;
    }
    if (walkFlags & FMT_MEASURE) {
        // A measuring call moves the pen copies as the real call will, printing nothing.
        int64_t w = IMGwidth(image), h = IMGheight(image);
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
    if (!vectorPrinter || (walkFlags & FMT_MEASURE)) return false;
    return vectorPrinter(this, path, existing, available, px, py, lb);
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

bool PrintContext::printGraphic(const char *fileName, void *existing, int kind)
{
    if (kind != PRNCTX_GRAPHIC_RASTER && kind != PRNCTX_GRAPHIC_VECTOR) return false;
    std::string arguments = std::string("filename='") + (fileName ? fileName : "") + "'";
    int32_t bottom = penY;
    int32_t available = pageRight - pageLeft;
    if (kind == PRNCTX_GRAPHIC_RASTER) return printRaster(arguments.c_str(), 0, available, &penY, &bottom, 0);
    return printVector(existing, arguments.c_str(), 0, available, &penX, &penY, &bottom, 0);
}

void PrintContext::printHeaderFooter(int32_t pageNumber)
{
    if (!stylesheet || !book || !format) return;
    int32_t headerY, footerY;
    PRNheaderFooterY(job, &headerY, &footerY);
    int32_t savedX = penX, savedY = penY, savedBottom = lineBottom;
    struct {
        int name;
        Eid element;
        int32_t y;
    } parts[] = {{PATH_NAME_HEADER, headerElement, headerY}, {PATH_NAME_FOOTER, footerElement, footerY}};
    for (const auto &part : parts) {
        const char *qualifier = PATHtemplate(part.name, nullptr);
        ComputedStyle *own = STYgetStyle(stylesheet, qualifier, book, part.element);
        const char *before = own ? STYstring(own, STY_TEXT_BEFORE) : nullptr;
        if (!before || !before[0]) continue;
        // The whole text, with each page-number character replaced.
        std::string text;
        char number[16];
        snprintf(number, sizeof number, "%d", (int)pageNumber);
        for (const char *p = before; *p; p++) {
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
