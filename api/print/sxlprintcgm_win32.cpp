// CGM pictures on paper: drawn with GDI on the printer's device context.
#include <windows.h>

#include <new>

#include "api/print/sxlprintcgm.h"
#include "graphics/cgmgdi.h"
#include "views/prnjob.h"
#include "winframe/pdraw.h"

namespace {

// The surface owns its drawing surface on the device context, not the context.
class PrinterCgmSurface : public CgmPdrawSurface {
public:
    explicit PrinterCgmSurface(Pdraw *draw) : CgmPdrawSurface(draw, nullptr) {}
    ~PrinterCgmSurface() override { delete draw; }
};

} // namespace

CgmSurface *_SXLbeginPrintVector(PrintJob *job)
{
    PrintDevice *device = PRNgetDevice(job);
    HDC dc = device ? (HDC)device->deviceContext() : nullptr;
    Pdraw *draw = dc ? Pdraw::createOnDC(nullptr, dc) : nullptr;
    if (!draw) return nullptr;
    CgmSurface *surface = new (std::nothrow) PrinterCgmSurface(draw);
    if (!surface) delete draw;
    return surface;
}

void _SXLendPrintVector(CgmSurface *surface) { delete surface; }
