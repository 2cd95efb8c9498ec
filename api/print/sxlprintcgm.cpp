// CGM pictures on paper over the CGM view's printing.
#include "api/print/sxlprintcgm.h"

#include <new>

#include "graphics/cgmvw.h"
#include "views/prnjob.h"

namespace {

// The print job as the CGM view sees it.
class CgmJob : public CgmPrintJob {
public:
    // Both pointers are borrowed, so the job and the surface must outlive this object.
    CgmJob(PrintJob *job, CgmSurface *surface) : job_(job), surface_(surface) {}
    CgmSurface *surface() override { return surface_; }
    double pixelsPerPointX() override { return PRNpixelsPerPointX(job_); }
    double pixelsPerPointY() override { return PRNpixelsPerPointY(job_); }

private:
    PrintJob *job_;
    CgmSurface *surface_;
};

class CgmPrintVector : public PrintVector {
public:
    // A failed allocation leaves view_ null with owned_ true; load() then gives CGMVIEW_NO_MEMORY,
    // print() gives -1, and the destructor deletes a null pointer, which does nothing.
    explicit CgmPrintVector(CgmView *existing) : view_(existing ? existing : new (std::nothrow) CgmView),
                                                 owned_(!existing) {}
    ~CgmPrintVector() override
    {
        if (owned_) delete view_;
    }
    // A copy would share view_ and owned_, so an owned view would be deleted twice.
    CgmPrintVector(const CgmPrintVector &) = delete;
    CgmPrintVector &operator=(const CgmPrintVector &) = delete;

    int32_t load(const char *path) override { return view_ ? view_->load(path, 0, 0) : CGMVIEW_NO_MEMORY; }
    int32_t print(PrintJob *job, int32_t x, int32_t y, int32_t width, int32_t *height) override
    {
        if (!view_) return -1;
        // The order matters: a null job stops before PRNbeginDrawing, and a surface is requested
        // only once that succeeds. Without one, the view gets a null job.
        CgmSurface *surface = job && PRNbeginDrawing(job) ? _SXLbeginPrintVector(job) : nullptr;
        if (!surface) return view_->print(nullptr, x, y, width, height);
        CgmJob cgmJob(job, surface);
        int32_t result = view_->print(&cgmJob, x, y, width, height);
        // Ends the surface only after the view's last use of it through cgmJob.
        _SXLendPrintVector(surface);
        PRNrestoreFont(job);
        return result;
    }

private:
    CgmView *view_;
    bool owned_;
};

} // namespace

PrintVector *_SXLnewPrintVector(PrintContext *, void *existing)
{
    // The cast is unchecked, so existing must really point to a CgmView.
    return new (std::nothrow) CgmPrintVector((CgmView *)existing);
}
