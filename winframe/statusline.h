// The status line along the bottom of the MDI frame: text panes for menu
// help and messages, the time and date (refreshed every 30 seconds) and the
// Num Lock and Caps Lock states. It has no window: the frame lets it see its
// messages first (onFrameMessage) and it paints on the frame's device context.
#pragma once

#include <windows.h>

#include "winframe/pmsg.h"
#include "winframe/statusgeo.h"

class Pg;
class Pintl;

enum {
    STATUS_TIMER = 28,
    STATUS_TICK_MS = 30000,
    STATUS_CLOCK_MARGIN = 8,  // a clock pane: its widest text and this
    STATUS_CAP_STRING = 10,   // the lock panes' texts in the resource instance
    STATUS_NUM_STRING = 11,
    STATUS_ERR_EMPTY = 2,
    STATUS_ERR_MEMORY = 4,
    STATUS_ERR_NOT_WINDOW = 40,
    STATUS_ERR_TIMER = 47,
    STATUS_ERR_NO_STRING = 100
};

// Invariants: `clock` is true only while timer 28 runs on the frame; `intl`
// exists once a time or date pane was added.
class StatusLine {
public:
    Prect strip = {};
    HWND frame = nullptr;
    Pg *g = nullptr;
    StgTable table;
    StgMetrics metrics = {};
    HFONT font = nullptr;
    bool clock = false;
    Pintl *intl = nullptr;
    char numText[STG_LOCK_TEXT] = "";
    char capText[STG_LOCK_TEXT] = "";

    // 40 when the frame is not a window; else the metrics from the status
    // font (8 points) and ten empty panes, status 0.
    StatusLine(int *status, Pg *g, HWND frame);
    ~StatusLine();
    StatusLine(const StatusLine &) = delete;
    StatusLine &operator=(const StatusLine &) = delete;

    // 0, or 48, 41, 49; 47 when the clock cannot start (the pane stays).
    int addPane(int id, int type, int32_t width);
    // Text panes (1, 2): 0, 42, 51; an empty text keeps the old one. Redraws.
    int setPaneText(int id, const char *text);
    // The text of a string of the resource instance: also 100 when none.
    int setPaneString(int id, uint32_t stringId);
    int clearPane(int id);
    int redrawPane(int id);
    // Draws a text in a stretching pane without keeping it: 0, 2, 42, 51.
    int showText(int id, const char *text);
    int showString(int id, uint32_t stringId);
    // The pane's text, NULL when empty or no such pane (*status 42).
    const char *getPaneText(int *status, int id) const;
    // The width of a text in the status font: 0, 2 for an empty text, 1 without a device context.
    int textWidth(const char *text, int32_t *width);
    int findPane(int id) const;
    // Draws the strip and every pane: 0, or 1 without a device context.
    int layout();
    // Draws a pane's text (its own when text is NULL): 0, or 1.
    int drawPane(int index, const char *text);
    // Looks at a frame message (paint, timer, focus, keys, WIN.INI change,
    // destroy); 0. The frame handles the message itself afterwards.
    LRESULT onFrameMessage(Pmsg m);
    // Shows or clears the panes of a lock key (STG_NUM or STG_CAPS).
    void updateLockPane(int type);

private:
    void _tick();
    int _sampleWidth(int kind, int32_t *width);
    const char *_lockText(int type);
};
