// A splitter: one or two pane windows side by side or stacked, separated by
// a bar the user drags.
#pragma once

#include <windows.h>

#include <cstdint>

#include "winframe/pwin.h"
#include "winframe/splitgeo.h"

struct SplitLayout {
    int16_t panes;        // 1 or 2
    int16_t orientation;  // SPG_SIDE_BY_SIDE or SPG_STACKED
    int16_t barStyle;     // 2 thin, else thick
    int16_t reserved;
};

enum { SPLIT_THIN_STYLE = 2, SPLIT_ERR_PANES = 5 };

// Invariants: `bar` is empty until the bar was first placed; `tracking` is
// non-empty only while `dragging`; `position` is the bar's centre (-1: the
// middle of the client).
class Splitter : public Pwin {
public:
    Prect bar = {};
    Prect tracking = {};
    int32_t barWidth = SPG_THICK;
    bool dragging = false;
    HCURSOR sizeCursor = nullptr;
    SplitLayout layoutSpec = {1, SPG_SIDE_BY_SIDE, 0, 0};
    Pwin *first = nullptr, *second = nullptr;
    int32_t position = -1;
    int32_t trackPosition = -1; // where the bar goes when the drag ends

    // A child of the parent's window (class "spwclass").
    Splitter(int *status, const SplitLayout *layout, Pg *g, Pwin *parent, int32_t width, int32_t height,
             int32_t position);

    // Stores the panes and makes their windows children of the splitter;
    // the layout result.
    int setPanes(Pwin *first, Pwin *second);
    int setFirstPane(Pwin *first);
    // A new pane count, orientation or bar style repaints the bar and lays out. 0.
    int setLayout(const SplitLayout &layout);
    int getLayout(SplitLayout *out) const;
    // Places the bar at a coordinate along the split axis, as a drag does.
    void setPosition(int32_t pixels);
    // The window of the pane under a client point, or 0.
    int paneAt(POINT p, HWND *window) const;
    // Places the panes: 0, or 5 for a pane count other than 1 or 2.
    int layout();

    LRESULT onLButtonDown(Pmsg m) override;
    LRESULT onLButtonUp(Pmsg m) override;
    LRESULT onMouseMove(Pmsg m) override;
    LRESULT onPaint(Pmsg m) override;
    LRESULT onSetCursor(Pmsg m) override;
    LRESULT onSize(Pmsg m) override;

private:
    Prect _client() const;
    void _place(int mode, int32_t point);
    HCURSOR _cursor();
    void _invert(const Prect &r);
};
