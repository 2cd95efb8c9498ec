// The print job over a print device.
#include "views/prnjob.h"

#include <cstdio>
#include <cstring>

#include "core/assert.h"
#include "core/err.h"
#include "core/os.h"
#include "graphics/img.h"

namespace {

// Runs a print job: turns positions in points into device pixels and opens and closes the pages
// and the document. A job is made by PRNnew or PRNnewOnDevice, started with PRNstartDoc, drawn on,
// and finished by PRNdestroy. Text, images and PRNbeginDrawing open a page when none is open, and
// _endPage runs the page callback before the device ends the page. The spooler's answers pass
// through _check, whose failed flag stops later drawing.
const char *const PRN_DOCUMENT_NAME = "Sorvanix";

// The cast drops the fraction: 10 points at 600 dots per inch are 83.33 pixels, so 83.
int32_t _toPixelsX(PrintJob *job, int32_t points) { return (int32_t)(points * PRNpixelsPerPointX(job)); }
int32_t _toPixelsY(PrintJob *job, int32_t points) { return (int32_t)(points * PRNpixelsPerPointY(job)); }

// A spooler answer of 0 or less ends the job: reported once, nothing more is
// printed, and the job's end says it failed.
bool _check(PrintJob *job, int answer, const char *call)
{
    if (answer > 0) return true;
    if (!job->failed) ERRreport(job->errors, PRN_ERR_FAILED, call, answer);
    job->failed = true;
    return false;
}

// The page is counted and marked open before the device answers. A page that fails to start is
// thus still closed by _endPage, which then leaves out the device's endPage.
void _startPage(PrintJob *job)
{
    if (job->failed) return;
    job->pagesStarted++;
    job->pageOpen = true;
    _check(job, job->device->startPage(), "StartPage");
    // The device may be reset by a new page: the font is chosen again.
    if (job->haveFont) job->device->setFont(job->font);
}

void _endPage(PrintJob *job)
{
    // The callback runs while the page is still open, so it can draw headers and footers.
    // inPageCallback lifts the band check in PRNdrawText and keeps a page ended from within the
    // callback from calling it again.
    if (job->pageCallback && !job->inPageCallback && job->pagesStarted > 0) {
        job->inPageCallback = true;
        job->pageCallback(job, job->pageCallbackData, job->pageNumber);
        job->inPageCallback = false;
    }
    if (!job->failed) _check(job, job->device->endPage(), "EndPage");
    job->pageOpen = false;
    // Raised after the callback, which therefore gets the number of the page being ended.
    job->pageNumber++;
}

// Both edges belong to the band: on a page 792 points high with margins of 72, y from 72 to 720 is
// inside.
bool _inBand(PrintJob *job, int32_t y) { return y >= job->topMargin && y <= PRNbandBottom(job); }

void _blitImage(PrintJob *job, ImageBuffer *image, int32_t y, int32_t w, int32_t h)
{
    if (!job->pageOpen) _startPage(job);
    if (job->failed) return;
    // Centres the image on the whole printable width, not between the margins: 200 points on a 600
    // point page leave 200 on each side.
    int32_t left = (int32_t)((job->pageWidth - w) * PRNpixelsPerPointX(job) / 2);
    int32_t top = _toPixelsY(job, y);
    job->device->image(image, left, top, _toPixelsX(job, w), _toPixelsY(job, h));
}

} // namespace

// Splits "device,driver,port" at the commas into three buffers of size bytes each. A run of commas
// counts as one, so "a,,b" gives device "a", driver "b", an empty port and false. Text after the
// third field is ignored.
bool PRNsplitDevice(const char *value, char *device, char *driver, char *port, int size)
{
    OS_ASSERT(device && driver && port && size > 0);
    char *fields[3] = {device, driver, port};
    for (char *f : fields) f[0] = 0;
    int n = 0;
    const char *p = value ? value : "";
    while (*p && n < 3) {
        while (*p == ',') p++;
        if (!*p) break;
        int len = 0;
        while (p[len] && p[len] != ',') len++;
        // A long field is cut to fit, but p still moves on by its full length, so the rest is not
        // read as the next field.
        int keep = len < size - 1 ? len : size - 1;
        memcpy(fields[n], p, (size_t)keep);
        fields[n][keep] = 0;
        n++;
        p += len;
    }
    return n == 3;
}

// Takes the device over whatever the outcome: each failure after the null check deletes it. The
// zeroed memory starts the job with no page open, no document and no failure.
PrintJob *PRNnewOnDevice(PrintDevice *device)
{
    if (!device) return nullptr;
    PrintJob *job = (PrintJob *)OScalloc(sizeof(PrintJob));
    if (!job) {
        OSfree(job);
        delete device;
        return nullptr;
    }
    job->device = device;
    job->errors = ERRnew("Print");
    device->caps(&job->caps);
    if (job->caps.logPixelsX <= 0 || job->caps.logPixelsY <= 0) {
        // A device without a resolution cannot place anything.
        PRNdestroy(job);
        return nullptr;
    }
    strcpy(job->fontFamily, "arial");
    job->fontCharset[0] = 0;
    // The font's strings point into the job's own buffers, so they live as long as the job.
    job->font = {job->fontFamily, PRN_DEFAULT_POINTS, false, false, job->fontCharset};
    job->haveFont = device->setFont(job->font);
    if (!job->haveFont) {
        ERRreport(job->errors, PRN_ERR_NO_FONT);
        PRNdestroy(job);
        return nullptr;
    }
    job->pageNumber = 1;
    // The product is made in 64 bits before dividing: 4800 pixels at 600 dots per inch are 4800 *
    // 72 / 600 = 576 points.
    job->pageWidth = (int32_t)((int64_t)job->caps.horzRes * 72 / job->caps.logPixelsX);
    job->pageHeight = (int32_t)((int64_t)job->caps.vertRes * 72 / job->caps.logPixelsY);
    job->leftMargin = PRN_LEFT_MARGIN;
    job->rightMargin = PRN_RIGHT_MARGIN;
    job->topMargin = PRN_TOP_MARGIN;
    job->bottomMargin = PRN_BOTTOM_MARGIN;
    return job;
}

PrintJob *PRNnew() { return PRNnewOnDevice(PRNopenDefaultPrinter()); }

// The open page ends first, as its callback may still draw, then the document, and only then is
// the device deleted. The result is also false when the document was never started.
bool PRNdestroy(PrintJob *job)
{
    if (!job) return false;
    if (job->pageOpen) _endPage(job);
    if (job->docStarted && !job->failed) _check(job, job->device->endDoc(), "EndDoc");
    bool ok = job->docStarted && !job->failed;
    delete job->device;
    ERRdestroy(job->errors);
    OSfree(job);
    return ok;
}

// A second call after a successful start returns true without asking the device again. docStarted
// is set only on success, so PRNdestroy ends no document that was refused.
bool PRNstartDoc(PrintJob *job)
{
    if (!job || job->failed) return false;
    if (job->docStarted) return true;
    if (!_check(job, job->device->startDoc(PRN_DOCUMENT_NAME, job->outputFile), "StartDoc")) return false;
    job->docStarted = true;
    return true;
}

void PRNsetPageCallback(PrintJob *job, PrnPageCallback callback, void *data)
{
    job->pageCallback = callback;
    job->pageCallbackData = data;
}

// With no page open this only starts one, and the page number stays as it is.
void PRNnewPage(PrintJob *job)
{
    if (job->pageOpen) _endPage(job);
    _startPage(job);
}

void PRNnewSheet(PrintJob *job)
{
    PRNnewPage(job);
    // Set after PRNnewPage, because ending the old page raises the number.
    job->pageNumber = 1;
}

void PRNsetFont(PrintJob *job, const FontRequest &font)
{
    size_t n = strlen(font.family);
    // A family name too long for the buffer is cut. memmove allows for a font whose family already
    // points at the job's own buffer.
    if (n >= sizeof job->fontFamily) n = sizeof job->fontFamily - 1;
    memmove(job->fontFamily, font.family, n);
    job->fontFamily[n] = 0;
    job->font = font;
    job->font.family = job->fontFamily;
    snprintf(job->fontCharset, sizeof job->fontCharset, "%s", font.charset ? font.charset : "");
    job->font.charset = job->fontCharset;
    // If the device refuses the font, PRNdrawText answers PRN_NO_FONT and measuring gives zeros
    // until a font is accepted.
    job->haveFont = job->device->setFont(job->font);
}

void PRNsetForeground(PrintJob *job, const char *colour) { job->device->setForeground(colour); }

// The device measures in pixels and the results are cut to whole points: a width of 100 pixels at
// 600 dots per inch is 12 points. A null text is passed on to the device.
void PRNmeasureText(PrintJob *job, const char *text, int32_t length, int32_t *ascent, int32_t *descent,
                    int32_t *width)
{
    int32_t a = 0, d = 0, w = 0;
    if (job->haveFont) job->device->measure(text, length, &a, &d, &w);
    *ascent = (int32_t)(a / PRNpixelsPerPointY(job));
    *descent = (int32_t)(d / PRNpixelsPerPointY(job));
    *width = (int32_t)(w / PRNpixelsPerPointX(job));
}

int PRNdrawText(PrintJob *job, const char *text, int32_t length, int32_t x, int32_t y)
{
    // Only y, the baseline, is tested. Text outside the band returns 0 before the font is looked
    // at and opens no page.
    if (!job->inPageCallback && !_inBand(job, y)) return 0;
    if (!job->haveFont) return PRN_NO_FONT;
    if (!job->pageOpen) _startPage(job);
    if (job->failed) return 0;
    job->device->text(_toPixelsX(job, x), _toPixelsY(job, y), text, length);
    return 0;
}

void PRNdrawLine(PrintJob *job, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    if (!job->caps.canDrawLines || job->failed) return;
    int32_t top = job->topMargin, bottom = PRNbandBottom(job);
    if ((y0 > bottom && y1 > bottom) || (y0 < top && y1 < top)) return;
    // A vertical line is clipped to the band: with a band from 72 to 720, one from 50 to 800 is
    // drawn from 72 to 720. Other lines are drawn only when both ends lie inside.
    if (x0 == x1) {
        y0 = y0 > bottom ? bottom : y0 < top ? top : y0;
        y1 = y1 > bottom ? bottom : y1 < top ? top : y1;
    } else if (!_inBand(job, y0) || !_inBand(job, y1)) {
        return;
    }
    job->device->line(_toPixelsX(job, x0), _toPixelsY(job, y0), _toPixelsX(job, x1), _toPixelsY(job, y1));
}

int32_t PRNdrawImage(PrintJob *job, int32_t y, int32_t maxWidth, ImageBuffer *image, int32_t width,
                     int32_t height)
{
    if (!job->caps.canBitBlt) return 0;
    int64_t w = width, h = height;
    // A wider image is narrowed to the maximum, keeping its proportions.
    if (maxWidth > 0 && w > maxWidth) {
        // The height is scaled first, while w still holds the old width: 800 by 600 with a maximum
        // of 400 becomes 400 by 300.
        h = h * maxWidth / w;
        w = maxWidth;
    }
    if (y < job->topMargin) return job->topMargin;
    int32_t bandBottom = PRNbandBottom(job);
    // Only an image starting in the lower half of the page moves to a new one; higher up it is
    // shrunk instead. With a height of 792 and the band ending at 720, an image 300 high at y 500
    // moves.
    if (y > job->pageHeight / 2 && y + h + PRN_IMAGE_SPACE > bandBottom) {
        PRNnewPage(job);
        y = job->topMargin;
    }
    if (y + h + PRN_IMAGE_SPACE > bandBottom) {
        // Shrinks the image to the room left, keeping its proportions: at y 300 on a 792 point
        // page with a bottom margin of 72 that is 792 - 72 - 300 - 37 = 383. Image and space then
        // end at 719, just inside the band.
        int64_t newH = (int64_t)job->pageHeight - job->bottomMargin - y - (PRN_IMAGE_SPACE + 1);
        if (newH < 0) newH = 0;
        w = h > 0 ? w * newH / h : 0;
        h = newH;
    }
    // Half of the space goes above the image and the other half stays below it, so the y returned
    // counts it in full.
    _blitImage(job, image, y + PRN_IMAGE_SPACE / 2, (int32_t)w, (int32_t)h);
    return y + (int32_t)h + PRN_IMAGE_SPACE;
}

// Either pointer may be null. With the default margins on a 792 point page the baselines are 24
// and 744, both outside the band, so PRNdrawText reaches them only from the page callback.
void PRNheaderFooterY(PrintJob *job, int32_t *header, int32_t *footer)
{
    if (header) *header = job->topMargin - PRN_HEADER_ABOVE;
    if (footer) *footer = job->pageHeight - job->bottomMargin + PRN_FOOTER_BELOW;
}

int32_t PRNbandLeft(PrintJob *job) { return job->leftMargin; }
int32_t PRNbandRight(PrintJob *job) { return job->pageWidth - job->rightMargin; }
int32_t PRNbandTop(PrintJob *job) { return job->topMargin; }
int32_t PRNbandBottom(PrintJob *job) { return job->pageHeight - job->bottomMargin; }
// PRNnewOnDevice refuses resolutions of 0 or less, so dividing by these factors is defined.
double PRNpixelsPerPointX(PrintJob *job) { return job->caps.logPixelsX / 72.0; }
double PRNpixelsPerPointY(PrintJob *job) { return job->caps.logPixelsY / 72.0; }
PrintDevice *PRNgetDevice(PrintJob *job) { return job ? job->device : nullptr; }

bool PRNbeginDrawing(PrintJob *job)
{
    if (!job->pageOpen) _startPage(job);
    return !job->failed;
}

void PRNrestoreFont(PrintJob *job)
{
    if (job->haveFont) job->device->setFont(job->font);
}
