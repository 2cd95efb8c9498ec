// The printer as the print job sees it: device capabilities, the document and
// its pages, and drawing in device pixels. The win64 build drives a printer
// device context through GDI; tests record what is drawn on a device with set
// capabilities.
#pragma once

#include <cstdint>

#include "views/fmtmetrics.h"

struct ImageBuffer;

struct PrintCaps {
    int32_t horzRes, vertRes;        // printable area in pixels
    int32_t logPixelsX, logPixelsY;  // pixels per inch
    bool canDrawLines;               // LINECAPS not 0
    bool canBitBlt;                  // RC_BITBLT
    bool canStretchDib;              // RC_STRETCHDIB
};

class PrintDevice {
public:
    virtual ~PrintDevice() {}
    virtual void caps(PrintCaps *caps) = 0;
    // The answers of the spooler's calls: above 0 for success. The document
    // goes to the printer, or to outputFile when it is not NULL.
    virtual int startDoc(const char *name, const char *outputFile) = 0;
    virtual int endDoc() = 0;
    virtual int startPage() = 0;
    virtual int endPage() = 0;
    // A font whose character height (not cell height) is the request's points;
    // false when none can be made.
    virtual bool setFont(const FontRequest &font) = 0;
    // Ascent, descent and width of text[0..length) in the current font, pixels.
    virtual void measure(const char *text, int32_t length, int32_t *ascent, int32_t *descent, int32_t *width) = 0;
    virtual void setForeground(const char *colourName) = 0;
    // Text with its baseline at y; a line in the current pen; an image
    // stretched onto the rectangle. Pixels from the printable area's top left.
    virtual void text(int32_t x, int32_t baseline, const char *text, int32_t length) = 0;
    virtual void line(int32_t x0, int32_t y0, int32_t x1, int32_t y1) = 0;
    virtual void image(ImageBuffer *image, int32_t left, int32_t top, int32_t width, int32_t height) = 0;
    // The device's own drawing context (a device context handle in the
    // Windows build), for pictures that draw themselves; NULL when none.
    virtual void *deviceContext() { return nullptr; }
};

// The printer of the profile's "device" value ("device,driver,port"), or NULL
// when the value lacks a part or the device context cannot be made. Natively
// there is never one.
PrintDevice *PRNopenDefaultPrinter();
// Splits a "device" value the way strtok does (runs of commas are one
// separator, empty fields vanish) into its first three fields, each cut to
// size - 1; false when one of the three is missing.
bool PRNsplitDevice(const char *value, char *device, char *driver, char *port, int size);
