// The scrolling view under every document view: it keeps a 32-bit extent,
// page, position and line step per axis, maps them onto the scroll bars,
// and turns scroll-bar, key and mouse input into calls of its client's
// hooks. It paints nothing and scrolls nowhere by itself: a scroll request
// goes to the scroll hook, and the client scrolls its content and calls
// setScroll with the new position.
//
// The first WM_PAINT that any scrolling view of the process receives is
// answered without painting (the window stays invalid and is painted on the
// next WM_PAINT). A view test therefore paints twice, or warms up with a
// first view, before it reads pixels.
#pragma once

#include <windows.h>

#include <cstdint>

#include "winframe/pwin.h"
#include "winframe/swingeo.h"

class QorSwin;

enum {
    SWIN_HORZ = 1,         // axes of the scroll hook; bar flags
    SWIN_VERT = 2,
    SWIN_TRACK = 4,        // bar flag: report the thumb while it is dragged
    SWIN_HOOKS = 5
};

// Event hooks by index, and the kinds of SwinEvent.
enum {
    SWIN_HOOK_SIZE = 0,
    SWIN_HOOK_PAINT = 1,
    SWIN_HOOK_BUTTON = 2,  // buttons, drags, double clicks and a lost capture
    SWIN_HOOK_MOVE = 3,
    SWIN_EVENT_SIZE = 0,
    SWIN_EVENT_PAINT = 1,
    SWIN_EVENT_BUTTON = 2,
    SWIN_EVENT_MOVE = 3,
    SWIN_EVENT_DOUBLE = 4,
    SWIN_EVENT_CAPTURE_LOST = 5, // another window took the capture during a drag
    SWIN_KEY_CONTROL = 1,
    SWIN_KEY_SHIFT = 2
};

// One event, built on the stack for each hook call.
struct SwinEvent {
    int32_t kind;
    int32_t x, y;          // client coordinates (negative outside during a drag); paint: update left, top
    int32_t width, height; // size: the new client size; paint: the update rectangle's size
    int32_t detail;        // buttons: +1 pressed, -1 released, 0 double click or drag; moves: 1
    int32_t button;        // SWG_LEFT, SWG_RIGHT; moves and drags: the held set
    int32_t keyFlags;      // button events: SWIN_KEY_*
    int64_t time;          // seconds since 1970 (OStime)
};

// (view, data, reserved 0, axis SWIN_HORZ or SWIN_VERT, code SWG_*, position)
typedef void (*SwinScrollHook)(QorSwin *view, intptr_t data, int reserved, int axis, int code, int32_t position);
typedef void (*SwinHook)(QorSwin *view, intptr_t data, const SwinEvent *event);

// The window base with the position handler the graphic views install.
class QorSwinBase : public Pwin {
public:
    using Pwin::Pwin;
    // The handler graphic views install for WM_WINDOWPOSCHANGING: the move
    // does not redraw (SWP_NOREDRAW), then default processing.
    LRESULT noRedrawPosChanging(Pmsg m);
};

// Invariants: mouse.capture is set only while this window holds the capture
// for a drag; activation holds SWG_ACT_* bits, cleared by every paint; a
// hook entry with a NULL procedure is unset.
class QorSwin : public QorSwinBase {
public:
    SwgMouse mouse = {};
    SwinScrollHook scrollHook = nullptr;
    intptr_t scrollData = 0;
    SwgAxis horz = {}, vert = {};
    uint8_t activation = 0;
    uint16_t barFlags = SWIN_HORZ | SWIN_VERT;
    SwinHook hooks[SWIN_HOOKS] = {};
    intptr_t hookData[SWIN_HOOKS] = {};

    // A view without a window (the graphic views make theirs themselves).
    explicit QorSwin(Pg *g);
    // A view with a parent, whose window is made at once (WS_CHILD, a bar for
    // each of SWIN_HORZ and SWIN_VERT in barFlags; no window when neither is
    // set). With a parent the view becomes the parent's client view.
    QorSwin(const char *className, Pg *g, Pwin *parent, int unused, int barFlags, const char *cursorName);
    ~QorSwin() override;

    LRESULT defaultProc(Pmsg m) override;       // also WM_CAPTURECHANGED
    LRESULT onChar(Pmsg m) override;            // on to the parent's window
    LRESULT onHScroll(Pmsg m) override;
    LRESULT onKeyDown(Pmsg m) override;
    LRESULT onLButtonDblClk(Pmsg m) override;
    LRESULT onLButtonDown(Pmsg m) override;
    LRESULT onLButtonUp(Pmsg m) override;
    LRESULT onMouseMove(Pmsg m) override;
    LRESULT onPaint(Pmsg m) override;
    LRESULT onRButtonDblClk(Pmsg m) override;
    LRESULT onRButtonDown(Pmsg m) override;
    LRESULT onRButtonUp(Pmsg m) override;
    LRESULT onSize(Pmsg m) override;
    LRESULT onVScroll(Pmsg m) override;
    LRESULT onMouseActivate(Pmsg m) override;
    void setActive(int flag) override;
    // Sets an axis (SWIN_HORZ in axisFlag: horizontal, else vertical);
    // each value 0 or more replaces the stored one. Then the bar shows the
    // axis. True when extent and page differ.
    virtual bool setScroll(int axisFlag, int32_t position, int32_t page, int32_t extent, int32_t line);

    // Only index 0 exists.
    void setScrollHook(int index, SwinScrollHook hook, intptr_t data);
    // Indexes 0-4; others are ignored.
    void setHook(int index, SwinHook hook, intptr_t data);
    void clearHook(int index);

    // Scroll requests: they ask the scroll hook for a position, they do not
    // move anything. Nothing at the limit; home and end always ask.
    void pageDown();
    void pageUp();
    void lineDown();
    void lineUp();
    void pageRight();
    void pageLeft();
    void lineRight();
    void lineLeft();
    void home();
    void end();
    // Both bars to 0..0 (they disappear).
    void removeScrollBars();
    void getWindowSize(int32_t *width, int32_t *height) const;
    // The client area's size (zeros before the window exists).
    void getClientSize(int32_t *width, int32_t *height) const;
    // Moves the pixels of (0, 0, width, height) by one offset (nothing when
    // both or neither are 0), fills the uncovered strip with COLOR_WINDOW and
    // invalidates it; the client draws the strip afterwards.
    void scrollClient(int32_t dx, int32_t dy, int32_t width, int32_t height);
    void setCursorName(const char *name);
    void setDocumentSize(int32_t width, int32_t height);
    void startWait();
    void endWait();

    // Whether the process's first paint was dropped already (tests warm up with it).
    static bool firstPaintSeen();

private:
    void _request(int axis, int code);
    void _edge(int code);
    LRESULT _scroll(Pmsg m, int axis);
    LRESULT _button(Pmsg m, int button, int detail);
    void _event(int index, SwinEvent *e);
};
