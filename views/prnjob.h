// Print job: the document and pages of one printer, drawing in points from
// the top left of the printable area, kept to the printable band (the area
// less its margins), with a page callback at the end of every page and images
// moved to a new page when they do not fit.
#pragma once

#include <cstdint>

#include "views/prndev.h"

struct Err;
struct PrintJob;

enum {
    PRN_LEFT_MARGIN = 40,   // points
    PRN_RIGHT_MARGIN = 40,
    PRN_TOP_MARGIN = 72,
    PRN_BOTTOM_MARGIN = 72,
    PRN_HEADER_ABOVE = 48,  // header baseline above the top margin
    PRN_FOOTER_BELOW = 24,  // footer baseline below the bottom margin
    PRN_IMAGE_SPACE = 36,   // space an image keeps below (and half above) itself
    PRN_DEFAULT_POINTS = 10,
    PRN_NO_FONT = -3,       // PRNdrawText without a current font

    PRN_ERR_FAILED = 4270,  // a spooler call failed (call name, answer)
    PRN_ERR_NO_FONT = 6341  // the printer has no font
};

// Called at the end of every page with the page's number.
typedef void (*PrnPageCallback)(PrintJob *job, void *data, int32_t pageNumber);

struct PrintJob {
    PrintDevice *device;    // owned
    PrintCaps caps;
    FontRequest font;       // the current font
    char fontFamily[64];
    char fontCharset[32]; // the current font's character set (job->font.charset)
    bool haveFont;
    Err *errors;            // "Print"
    int32_t pageNumber;     // 1 at creation, +1 after every page end, 1 after a new sheet
    int32_t pagesStarted;
    int32_t pageWidth, pageHeight; // points
    int32_t leftMargin, rightMargin, topMargin, bottomMargin;
    bool pageOpen;
    bool docStarted;
    bool failed;            // a spooler call failed: the job prints nothing more
    PrnPageCallback pageCallback;
    void *pageCallbackData;
    bool inPageCallback;
    const char *outputFile; // test seam: the document's output file, NULL for the printer
};

// A job on the device (taken over; destroyed with the job); NULL for a NULL
// device or when memory is short (the device is then destroyed).
PrintJob *PRNnewOnDevice(PrintDevice *device);
// A job on the default printer, NULL when there is none.
PrintJob *PRNnew();
// Ends an open page (with its callback) and the document, releases everything.
// False when a spooler call failed during the job (reported).
bool PRNdestroy(PrintJob *job);
// Starts the document; false (reported) when the spooler refuses it.
bool PRNstartDoc(PrintJob *job);
void PRNsetPageCallback(PrintJob *job, PrnPageCallback callback, void *data);
void PRNnewPage(PrintJob *job);
void PRNnewSheet(PrintJob *job);
void PRNsetFont(PrintJob *job, const FontRequest &font);
void PRNsetForeground(PrintJob *job, const char *colour);
void PRNmeasureText(PrintJob *job, const char *text, int32_t length, int32_t *ascent, int32_t *descent,
                    int32_t *width);
// 0, or PRN_NO_FONT; nothing outside the band unless in the page callback.
int PRNdrawText(PrintJob *job, const char *text, int32_t length, int32_t x, int32_t y);
void PRNdrawLine(PrintJob *job, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
// The image centred below y (on a new page when needed); the y below it and
// its space, 0 when the printer cannot transfer bitmaps.
int32_t PRNdrawImage(PrintJob *job, int32_t y, int32_t maxWidth, ImageBuffer *image, int32_t width,
                     int32_t height);
void PRNheaderFooterY(PrintJob *job, int32_t *header, int32_t *footer);
int32_t PRNbandLeft(PrintJob *job);
int32_t PRNbandRight(PrintJob *job);
int32_t PRNbandTop(PrintJob *job);
int32_t PRNbandBottom(PrintJob *job);
double PRNpixelsPerPointX(PrintJob *job);
double PRNpixelsPerPointY(PrintJob *job);
PrintDevice *PRNgetDevice(PrintJob *job);
// Before drawing on the device directly: opens a page when none is open;
// false when the job has failed. Drawing done, PRNrestoreFont selects the
// job's current font again.
bool PRNbeginDrawing(PrintJob *job);
void PRNrestoreFont(PrintJob *job);
