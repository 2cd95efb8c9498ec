// Graphic frame window logic: the window that holds one graphic view keeps
// its size matched to the picture, places the view when maximized or when the
// picture is narrower than a window can be, and turns its menu commands into
// events for its owner. The MDI child window itself is reached through a
// host, so this runs without a window system.
#pragma once

#include <cstdint>

#include "graphics/gview.h"
#include "resources/sxrcmd.h"

// The frame's kind (counted the other way round from GraphicKind).
enum FrameKind { FRAME_VECTOR = 0, FRAME_RASTER = 1 };

// Menu commands of graphic windows: CMD_CLOSE, CMD_PRINT and CMD_GRAPHIC_*
// of resources/sxrcmd.h.

// Events to the owner (frame, event, 0, value).
enum {
    GFRAME_EVENT_CLOSE = 0,
    GFRAME_EVENT_PRINT = 1,
    GFRAME_EVENT_DETAIL = 3,  // value 1 new view, 0 replace view
    GFRAME_EVENT_RESET = 5,   // original size or fit to window
    GFRAME_EVENT_FIRST = 6,
    GFRAME_EVENT_PREVIOUS = 7,
    GFRAME_EVENT_NEXT = 8,
    GFRAME_EVENT_ZOOM = 9     // value 200 zoom in, 50 zoom out
};

// What onCommand answers for a command that is not the frame's.
enum { GFRAME_NOT_HANDLED = 81 };

// Size notifications (as WM_SIZE gives them).
enum { GFRAME_SIZE_RESTORED = 0, GFRAME_SIZE_MINIMIZED = 1, GFRAME_SIZE_MAXIMIZED = 2, GFRAME_SIZE_MAXSHOW = 3,
       GFRAME_SIZE_MAXHIDE = 4 };

typedef void (*FrameNotify)(void *frame, int32_t event, int32_t zero, int32_t value);

// What the frame needs of its window and of its view's window.
class FrameHost {
public:
    virtual ~FrameHost() {}
    // The client size of the frame's parent (the MDI client) and its own.
    virtual void parentClient(int32_t *width, int32_t *height) = 0;
    virtual void ownClient(int32_t *width, int32_t *height) = 0;
    // What the frame's style adds around a client area: both borders and the caption.
    virtual void borders(int32_t *extraWidth, int32_t *extraHeight) = 0;
    // The narrowest a window can be (SM_CXMIN).
    virtual int32_t minimumWidth() = 0;
    virtual void move(int32_t x, int32_t y) = 0;
    virtual void resize(int32_t width, int32_t height) = 0;
    virtual void invalidate() = 0;
    virtual void enableItem(int32_t id, bool enabled) = 0;
    virtual void checkItem(int32_t id, bool checked) = 0;
    virtual void resizeView(int32_t width, int32_t height) = 0;
    // Resets the view's scroll origin to (0, 0).
    virtual void resetViewOrigin() = 0;
};

class GraphicFrame {
public:
    GraphicFrame(FrameKind kind, FrameHost *host, FrameNotify notify, void *owner);

    // The outer size for a client of width x height: borders are added only
    // when both are above 0.
    void outerSize(int32_t *width, int32_t *height);
    // Limits a size to the parent's client area (a value above it, or not
    // above 0, takes the parent's; the frame goes to (0, 0) first when
    // anything changed), then resizes the frame.
    void clampToParent(int32_t width, int32_t height);
    // The first time: sizes the frame to the view's preferred size.
    void show();
    // Raster frames with a view: sizes the frame to the picture; false otherwise.
    bool fitToView();
    // Sizes the view to its maximum, bounded by the frame's own client area
    // at minimum width, else by the parent's.
    void placeView();
    // Raster frames with a view: a frame larger than its picture shrinks to it.
    void shrinkToView();
    // First and Previous enabled above picture 1; Next while below the count.
    void updatePictureMenu(int32_t current, int32_t count);
    void enableZoomIn(bool enabled) { host->enableItem(CMD_GRAPHIC_ZOOM_IN, enabled); }
    void enableZoomOut(bool enabled) { host->enableItem(CMD_GRAPHIC_ZOOM_OUT, enabled); }
    // Checks the zoom-detail item and unchecks the other (on activation).
    void checkZoomDetail();

    // A menu command: 0 when it was the frame's, GFRAME_NOT_HANDLED otherwise.
    int32_t onCommand(int32_t id);
    // The new client size after a size notification.
    void onSize(int32_t type, int32_t width, int32_t height);
    // Min/max tracking: with a view, records whether the picture is narrower
    // than a window can be; when not maximized, the largest tracking size
    // becomes the picture's outer size, or the size of the first show when
    // that is larger (maxWidth, maxHeight stay otherwise).
    void onGetMinMaxInfo(bool zoomed, int32_t *maxWidth, int32_t *maxHeight);
    // Maximize and restore as the system menu gives them: call before the
    // default handling with after false, and after it with after true.
    void onSysCommand(int32_t command, bool after);
    // Whether painting shows the surround and the frame line around the picture.
    bool paintsSurround() const { return view && (maximized || atMinimumWidth); }

    FrameKind kind;
    FrameHost *host;
    FrameNotify notify;
    void *owner;            // handed to notify as the frame
    GraphicView *view;      // the client view, or NULL
    bool maximized;
    bool atMinimumWidth;
    int32_t zoomDetail;     // CMD_GRAPHIC_REPLACE_VIEW or CMD_GRAPHIC_NEW_VIEW
    bool fitted;
    int32_t clientWidth, clientHeight; // as the last size notification stored it
    int32_t shownWidth, shownHeight;   // the outer size the first show asked for (0 before)
};
