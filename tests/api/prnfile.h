// The default printer with its documents written to a file instead of its
// queue, for the print programs that read their pages back: hand
// PRNFILEmakeDevice to _SXLsetPrintDeviceMaker after setting PRNFILEoutput.
#pragma once

#include "views/prndev.h"

// The file the documents go to (a Windows path).
inline const char *PRNFILEoutput = nullptr;

class PrnFileDevice : public PrintDevice {
public:
    explicit PrnFileDevice(PrintDevice *d) : device(d) {}
    ~PrnFileDevice() override { delete device; }
    PrintDevice *device;
    void caps(PrintCaps *c) override { device->caps(c); }
    int startDoc(const char *name, const char *) override { return device->startDoc(name, PRNFILEoutput); }
    int endDoc() override { return device->endDoc(); }
    int startPage() override { return device->startPage(); }
    int endPage() override { return device->endPage(); }
    bool setFont(const FontRequest &font) override { return device->setFont(font); }
    void measure(const char *t, int32_t n, int32_t *a, int32_t *d, int32_t *w) override { device->measure(t, n, a, d, w); }
    void setForeground(const char *colour) override { device->setForeground(colour); }
    void text(int32_t x, int32_t y, const char *t, int32_t n) override { device->text(x, y, t, n); }
    void line(int32_t x0, int32_t y0, int32_t x1, int32_t y1) override { device->line(x0, y0, x1, y1); }
    void image(ImageBuffer *i, int32_t l, int32_t t, int32_t w, int32_t h) override { device->image(i, l, t, w, h); }
    void *deviceContext() override { return device->deviceContext(); }
};

// The default printer over the file; NULL without one.
inline PrintDevice *PRNFILEmakeDevice()
{
    PrintDevice *d = PRNopenDefaultPrinter();
    return d ? new PrnFileDevice(d) : nullptr;
}
