// Graphic frame window logic: size arithmetic, view placement, commands.
#include "graphics/gframe.h"

namespace {

// One menu command: the event it raises and the value that goes with it.
struct FrameCommand {
    int32_t id, event, value;
};
// onCommand searches this table by id. Original size and fit raise the same event with the same
// value, so the owner can't tell them apart; the two detail commands differ only in the value.
const FrameCommand frameCommands[] = {
    {CMD_CLOSE, GFRAME_EVENT_CLOSE, 0},
    {CMD_PRINT, GFRAME_EVENT_PRINT, 0},
    {CMD_GRAPHIC_ZOOM_IN, GFRAME_EVENT_ZOOM, 200},
    {CMD_GRAPHIC_ZOOM_OUT, GFRAME_EVENT_ZOOM, 50},
    {CMD_GRAPHIC_ORIGINAL_SIZE, GFRAME_EVENT_RESET, 0},
    {CMD_GRAPHIC_FIT, GFRAME_EVENT_RESET, 0},
    {CMD_GRAPHIC_NEW_VIEW, GFRAME_EVENT_DETAIL, 1},
    {CMD_GRAPHIC_REPLACE_VIEW, GFRAME_EVENT_DETAIL, 0},
    {CMD_GRAPHIC_NEXT, GFRAME_EVENT_NEXT, 0},
    {CMD_GRAPHIC_PREVIOUS, GFRAME_EVENT_PREVIOUS, 0},
    {CMD_GRAPHIC_FIRST, GFRAME_EVENT_FIRST, 0},
};

} // namespace

// The methods call host without a null test, so it must be given, while notify may be null. The
// sizing methods that need a view do nothing until view is set.
GraphicFrame::GraphicFrame(FrameKind kind, FrameHost *host, FrameNotify notify, void *owner)
    : kind(kind), host(host), notify(notify), owner(owner), view(nullptr), maximized(false), atMinimumWidth(false),
      zoomDetail(CMD_GRAPHIC_REPLACE_VIEW), fitted(false), clientWidth(0), clientHeight(0),
      shownWidth(0), shownHeight(0)
{
}

void GraphicFrame::outerSize(int32_t *width, int32_t *height)
{
    // A limit of -1 passes through unchanged, so the caller or clampToParent can still see that
    // there is no size.
    if (*width <= 0 || *height <= 0) return;
    int32_t ew, eh;
    host->borders(&ew, &eh);
    *width += ew;
    *height += eh;
}

// With a parent of 800 x 600, a request for 1000 x 400 moves the frame to (0, 0) and makes it 800
// x 400.
void GraphicFrame::clampToParent(int32_t width, int32_t height)
{
    int32_t pw, ph;
    host->parentClient(&pw, &ph);
    bool changed = false;
    if (width > pw || width <= 0) {
        width = pw;
        changed = true;
    }
    if (height > ph || height <= 0) {
        height = ph;
        changed = true;
    }
    if (changed) host->move(0, 0);
    host->resize(width, height);
}

void GraphicFrame::show()
{
    // fitToView sets fitted too, so a show after it leaves the frame's size alone.
    if (fitted || !view) return;
    int32_t w, h;
    view->getPreferredSize(&w, &h);
    outerSize(&w, &h);
    // Stored unclamped and before the resize, so that onGetMinMaxInfo already allows this size if
    // resizing asks for the tracking limits.
    shownWidth = w;
    shownHeight = h;
    clampToParent(w, h);
    fitted = true;
}

bool GraphicFrame::fitToView()
{
    if (kind != FRAME_RASTER || !view) return false;
    // The base getPictureSize writes nothing; zeros then make clampToParent take the parent's
    // size.
    int32_t w = 0, h = 0;
    view->getPictureSize(&w, &h);
    outerSize(&w, &h);
    clampToParent(w, h);
    fitted = true;
    return true;
}

// A view limit of 300 x 2000 within bounds of 1000 x 700 gives a view of 300 x 700; a limit of -1
// takes the whole bound.
void GraphicFrame::placeView()
{
    if (!view) return;
    int32_t w, h, bw, bh;
    view->getSizeLimits(nullptr, nullptr, &w, &h);
    if (atMinimumWidth)
        host->ownClient(&bw, &bh);
    else
        host->parentClient(&bw, &bh);
    if (w <= 0 || w > bw) w = bw;
    if (h <= 0 || h > bh) h = bh;
    host->resizeView(w, h);
}

void GraphicFrame::shrinkToView()
{
    if (kind != FRAME_RASTER || !view) return;
    int32_t w, h;
    view->getSizeLimits(nullptr, nullptr, &w, &h);
    outerSize(&w, &h);
    bool wider = clientWidth > w, taller = clientHeight > h;
    if (wider || taller)
        host->resize(wider ? w : clientWidth, taller ? h : clientHeight);
    else
        host->resetViewOrigin();
}

void GraphicFrame::updatePictureMenu(int32_t current, int32_t count)
{
    host->enableItem(CMD_GRAPHIC_FIRST, current > 1);
    host->enableItem(CMD_GRAPHIC_PREVIOUS, current > 1);
    // The test of count keeps Next disabled for current 0 of 1, where current < count alone would
    // enable it.
    host->enableItem(CMD_GRAPHIC_NEXT, count > 1 && current < count);
}

void GraphicFrame::checkZoomDetail()
{
    host->checkItem(zoomDetail, true);
    host->checkItem(zoomDetail == CMD_GRAPHIC_NEW_VIEW ? CMD_GRAPHIC_REPLACE_VIEW : CMD_GRAPHIC_NEW_VIEW, false);
}

int32_t GraphicFrame::onCommand(int32_t id)
{
    const FrameCommand *command = nullptr;
    for (const FrameCommand &c : frameCommands)
        if (c.id == id) command = &c;
    if (!command) return GFRAME_NOT_HANDLED;
    // The new choice and its check marks are in place before the owner hears of the command.
    if (id == CMD_GRAPHIC_NEW_VIEW || id == CMD_GRAPHIC_REPLACE_VIEW) {
        zoomDetail = id;
        checkZoomDetail();
    }
    // The owner runs inside this call, so the placing below reads the view's limits after any zoom
    // it made. For CMD_CLOSE nothing after the call touches the frame's members.
    if (notify) notify(owner, command->event, 0, command->value);
    switch (id) {
    case CMD_GRAPHIC_ZOOM_IN:
    case CMD_GRAPHIC_FIT:
        if (maximized) {
            placeView();
            host->invalidate();
        }
        break;
    // Unlike the two commands above, these also act on a frame that is not maximized, since the
    // picture may now be smaller than the frame.
    case CMD_GRAPHIC_ZOOM_OUT:
    case CMD_GRAPHIC_ORIGINAL_SIZE:
        if (maximized) {
            placeView();
            host->invalidate();
        } else {
            shrinkToView();
        }
        break;
    }
    return 0;
}

void GraphicFrame::onSize(int32_t type, int32_t width, int32_t height)
{
    // These notifications must not replace the stored client size or resize the view.
    if (type == GFRAME_SIZE_MINIMIZED || type == GFRAME_SIZE_MAXSHOW || type == GFRAME_SIZE_MAXHIDE) return;
    if (view) {
        host->resetViewOrigin();
        // Both flags must be current before the notification arrives; onSysCommand and
        // onGetMinMaxInfo see to that.
        if (maximized || atMinimumWidth)
            placeView();
        else
            host->resizeView(width, height);
    }
    clientWidth = width;
    clientHeight = height;
}

void GraphicFrame::onGetMinMaxInfo(bool zoomed, int32_t *maxWidth, int32_t *maxHeight)
{
    if (!view) return;
    maximized = zoomed;
    int32_t w, h;
    view->getSizeLimits(nullptr, nullptr, &w, &h);
    // Without usable limits atMinimumWidth keeps its last value, though maximized has already been
    // updated.
    if (w <= 0 || h <= 0) return;
    outerSize(&w, &h);
    int32_t least = host->minimumWidth();
    // If the picture's outer width is 68 and the least is 112, the flag is set and 112 becomes the
    // width used for tracking.
    atMinimumWidth = least > w;
    if (atMinimumWidth) w = least;
    // The system holds every size within the tracking limits: the size
    // the frame was first asked for stays possible when it is the larger.
    if (!maximized) {
        *maxWidth = w > shownWidth ? w : shownWidth;
        *maxHeight = h > shownHeight ? h : shownHeight;
    }
}

void GraphicFrame::onSysCommand(int32_t command, bool after)
{
    const int32_t maximize = 0xF030, restore = 0xF120; // SC_MAXIMIZE, SC_RESTORE
    // The system uses the low four bits of the command itself, so they must go before comparing:
    // 0xF032 counts as maximize.
    command &= 0xFFF0;
    if (command == maximize) {
        // Set before the default handling so that the onSize it causes places the view; the call
        // afterwards places it once more at the final size.
        maximized = true;
        if (after) placeView();
    } else if (command == restore && !after) {
        // Cleared before the default handling, so the onSize that follows can fit the view to the
        // restored client area.
        maximized = false;
    }
}
