// Splitter bar placement, pane rectangles and column fitting.
#include "winframe/splitgeo.h"

#include <utility>

// Stacked splitters are side-by-side ones with x and y exchanged.
static Prect _spgSwap(Prect r)
{
    // The exchange undoes itself, so the same call converts a result back.
    return {r.top, r.left, r.bottom, r.right};
}

void SPGplaceBar(Prect client, int orientation, int32_t w, int mode, int32_t point, int32_t *position, Prect *bar)
{
    bool stacked = orientation == SPG_STACKED;
    Prect c = stacked ? _spgSwap(client) : client;
    Prect b = stacked ? _spgSwap(*bar) : *bar;
    if (mode == SPG_MODE_STRETCH) {
        b.bottom = c.bottom - 1;
        *bar = stacked ? _spgSwap(b) : b;
        return;
    }
    // h and k are half the bar rounded down and up: 3 and 4 for width 7, 2 and 2 for width 4.
    int32_t h = w / 2, k = h + w % 2;
    int32_t length = c.right - c.left;
    // A stored -1 picks the middle once: the computed centre then overwrites it.
    int32_t p = mode == SPG_MODE_POINT ? point : (*position == -1 ? length / 2 : *position);
    if (p >= length - k)
        p = length - h;
    else if (k >= p)
        p = k - 1;
    // Both edges are inclusive: width 7 at p = 50 gives 47 to 53, width 4 gives 49 to 52.
    b = {p + h - w + 1, c.top, p + h, c.bottom - 1};
    *position = p;
    *bar = stacked ? _spgSwap(b) : b;
}

void SPGpanes(Prect c, int orientation, int count, Prect bar, Prect *first, Prect *second)
{
    if (count != 2) {
        *first = c;
        *second = {0, 0, 0, 0};
        return;
    }
    // Pane edges are exclusive but the bar's are inclusive: a bar from 47 to 53 ends the first
    // pane at 47 and starts the second at 54.
    if (orientation == SPG_STACKED) {
        *first = {c.left, c.top, c.right, bar.top};
        *second = {c.left, bar.bottom + 1, c.right, c.bottom};
    } else {
        *first = {c.left, c.top, bar.left, c.bottom};
        *second = {bar.right + 1, c.top, c.right, c.bottom};
    }
}

void SPGstretchColumns(SpgColumns *c, int s, int32_t minimum, int32_t newWidth, int32_t oldWidth, bool *overflow)
{
    int n = c->count;
    // These early returns leave *overflow untouched.
    if (n <= 0 || n > SPG_COLUMNS_MAX || newWidth == oldWidth || s < 0 || s >= n) return;
    int32_t sum = 0;
    for (int i = 0; i < n; i++) sum += c->width[i];
    *overflow = oldWidth < sum;
    int32_t delta = newWidth - oldWidth;
    if (*overflow) {
        int32_t r = newWidth - c->start[n - 1];
        if (c->width[n - 1] >= r) return;
        delta = r - c->width[n - 1];
    } else {
        int32_t w = (s + 1 < n ? c->start[s + 1] : newWidth) - c->start[s];
        // With starts 0, 50, 80, s = 0, minimum 20 and a change from 100 to 60, 50 - 40 is below
        // 20, so delta becomes -30 and the starts 0, 20, 50.
        if (w + delta < minimum) delta = minimum - w;
    }
    for (int i = s + 1; i < n; i++) c->start[i] += delta;
}
