// Text metrics of GDI on a memory device context, with a small table of the
// fonts asked for so far (one per family, size, weight and slant). Win32 only.
#pragma once

#include <cstdint>

#include "views/fmtmetrics.h"

struct _GdiMetricsState;

class GdiMetrics : public FormatMetrics {
public:
    // Fonts are realised for a device of dotsPerInch (0: the screen's).
    explicit GdiMetrics(int32_t dotsPerInch = 0);
    ~GdiMetrics() override;
    GdiMetrics(const GdiMetrics &) = delete;
    GdiMetrics &operator=(const GdiMetrics &) = delete;
    // False when no device context could be made; every measure then gives 0.
    bool ok() const;
    void measure(const ComputedStyle *style, const char *text, int32_t length, int32_t *ascent, int32_t *descent,
                 int32_t *width) override;

private:
    _GdiMetricsState *_state;
};
