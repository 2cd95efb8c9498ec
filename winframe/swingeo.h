// Scrolling-view logic that needs no window: the mapping of 32-bit document
// axes onto 16-bit scroll bars and back, the positions scroll requests ask
// for, and the state of held buttons, mouse capture and activation clicks.
// QorSwin (winframe/swin.h) applies what these decide.
#pragma once

#include <cstdint>

enum {
    SWG_BAR_MAX = 32766,   // the range a live bar gets (not 32767)
    SWG_THUMB_SCALE = 32767,
    SWG_LEFT = 2,          // held-button values
    SWG_RIGHT = 8
};

// The scroll hook's codes.
enum {
    SWG_THUMB_RELEASED = 0,
    SWG_PAGE_BACK = 1,
    SWG_PAGE_FORWARD = 2,
    SWG_LINE_BACK = 3,
    SWG_LINE_FORWARD = 4,
    SWG_THUMB_TRACK = 5,
    SWG_HOME = 6,
    SWG_END = 7
};

// One axis of a view: extent, page, position and line step in document units.
struct SwgAxis {
    int32_t extent, page, position, line;
};

// The bar of an axis: range 0..rangeMax and the thumb.
struct SwgBar {
    int32_t rangeMax;
    int32_t thumb;
};
// A bar is live whenever extent and page differ (also for an extent below
// the page, where the thumb stands at the position itself).
SwgBar SWGbar(const SwgAxis &a);
// The document position of a thumb value.
int32_t SWGthumbToPosition(int32_t thumb, const SwgAxis &a);

// The position a request (SWG_PAGE_*, SWG_LINE_*) asks for; false when it
// asks nothing (already at the limit). `client` is the client's size along
// the axis (a page step). Positions stay within 0 .. extent - page, and
// never below 0 when the extent is below the page.
bool SWGrequest(int code, const SwgAxis &a, int32_t client, int32_t *position);

// Held buttons and the capture of a drag.
// Invariant: capture is set only while a button is held or until the next
// release; held is a set of SWG_LEFT and SWG_RIGHT.
struct SwgMouse {
    bool capture;
    uint16_t held;
};
// A button pressed (or double-clicked): it joins the held set.
void SWGbuttonDown(SwgMouse *m, int button);
// A button released: it leaves the held set; true when the capture must be
// released (any release ends a drag).
bool SWGbuttonUp(SwgMouse *m, int button);
// What a mouse move is.
struct SwgMove {
    bool drag;         // a button is still held: a drag event, else a move event
    bool takeCapture;  // the first move of a drag takes the capture
};
// A move with the MK_* key bits of the message: held buttons whose bit is
// missing are dropped first.
SwgMove SWGmove(SwgMouse *m, unsigned mkKeys);

// Activation clicks. State bits: SWG_ACT_EATEN a click was eaten,
// SWG_ACT_SET setActive was called since the last paint; a paint clears both.
enum { SWG_ACT_EATEN = 1, SWG_ACT_SET = 2 };
// The answer to WM_MOUSEACTIVATE: true for default processing, false to eat
// the click (MA_ACTIVATEANDEAT). The click that activates an inactive view
// is not eaten: it activates and acts; the state is cleared.
bool SWGmouseActivate(bool active, uint8_t *state);
