// The TOC view in a window (Win32): a scrolling view of class "toc" with a
// vertical bar that hands size, paint, button, scroll and key input to the
// portable TOC view, and serves it as its host. It draws through the text
// view's surface over the framework's drawing layer; book windows, the
// section chooser of the print and export dialogs and the TOC-view API make
// one each.
#pragma once

#include <windows.h>

#include "views/toc.h"
#include "views/tvwin.h"
#include "winframe/swin.h"

class TocWindow;

// The window's services for the view: pictures and scroll bars through the
// text view's host, beeps, rectangles invalidated and erased on the window.
class TocWinHost : public TocHost {
public:
    TocWinHost(TocWindow *window, const char *dataDir);
    void clientSize(int32_t *width, int32_t *height) override;
    intptr_t getBitmap(const char *path, int32_t *width, int32_t *height) override;
    const char *dataDir() override { return pictures.dataDir(); }
    void setScroll(int axis, int32_t position, int32_t page, int32_t extent) override;
    void scrollClient(int32_t dy) override;
    void beep() override;
    void invalidateRect(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
    void eraseRect(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
    void fillHighlight(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
    void useHighlightText() override;
    TocWindow *window;
    TvWinHost pictures; // bitmaps read once and kept while the window lives
    int beeps = 0;      // warnings sounded (tests read it)
    int scrolls = 0;    // device scrolls of line steps
};

// A TOC's marks on a text-view surface, as the system's lists draw a
// selected item: the band filled with COLOR_HIGHLIGHT; the surface's
// drawing colour COLOR_HIGHLIGHTTEXT until its next colour is set.
void TOCSWINfillHighlight(TvWinSurface *surface, int32_t left, int32_t top, int32_t right, int32_t bottom);
void TOCSWINuseHighlightText(TvWinSurface *surface);

// Invariant: surface, host and view live exactly as long as the window
// object; view is NULL only when the window could not be made.
class TocWindow : public QorSwin {
public:
    // A child window of the parent's window (hidden until shown), with an
    // empty view; the pictures come from the context's data directory.
    // NULL when the window cannot be made.
    static TocWindow *create(Pg *g, Pwin *parent);
    // A second window on the same parent repeating the source's book, entries
    // and settings (TocView::copyOf; NULL source: a window that ignores every
    // event). NULL when the window cannot be made.
    static TocWindow *copyOf(Pg *g, Pwin *parent, TocWindow *source, StyleSheet *stylesheet);
    ~TocWindow() override;

    // Minimum 200 x 200, no maximum.
    void getSizeLimits(int32_t *minWidth, int32_t *minHeight, int32_t *maxWidth, int32_t *maxHeight) override;
    // The flag reaches the scrolling view, then the TOC's marks.
    void setActive(int flag) override;
    void setBusy(int flag) override;
    // Arrows, page keys, Home and End step the outline (one beep at either end).
    LRESULT onKeyDown(Pmsg m) override;

    TvWinSurface *surface = nullptr;
    TocWinHost *host = nullptr;
    TocView *view = nullptr;

private:
    TocWindow(Pg *g, Pwin *parent);
    // Set to true when the window is deleted while a click is being handed
    // out: the click's callback may destroy the window that called it.
    bool *deletedFlag = nullptr;
    void _attach(bool makeView);
    static void _onScroll(QorSwin *w, intptr_t data, int reserved, int axis, int code, int32_t position);
    static void _onEvent(QorSwin *w, intptr_t data, const SwinEvent *e);
    static void _click(TocWindow *w, int32_t x, int32_t y, int count);
};
