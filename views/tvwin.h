// The text view in a window (Win32): a drawing surface over the framework's
// drawing surface, font table and colour table, and a window of class
// "browser" on the framework's scrolling view that hands size, paint,
// scroll-bar, key and mouse input to the portable view and serves it as its
// host (clipboard, named data, pending messages, error boxes, cursor).
#pragma once

#include <windows.h>

#include <map>
#include <string>

#include "views/tview.h"
#include "winframe/swin.h"

class Pcolors;
class Pdraw;
class Pfont;
class Pfonts;
class Pg;
class PgdiFontHost;

// Draws on a device context through Pdraw: the paint context while a paint
// runs, else the window's own context for the length of a begin/end pair.
class TvWinSurface : public TextSurface {
public:
    TvWinSurface(Pg *g, HWND window);
    ~TvWinSurface() override;
    TvWinSurface(const TvWinSurface &) = delete;
    TvWinSurface &operator=(const TvWinSurface &) = delete;
    // Draws on this context (a paint's, or a memory one) until it is set back to NULL.
    void useDC(HDC dc);
    void begin() override;
    void end() override;
    bool setFont(const FontRequest &font) override;
    void measure(const char *text, int32_t length, int32_t *ascent, int32_t *descent, int32_t *width) override;
    void setForeground(const char *colourName) override;
    void setOpaque(bool opaque) override;
    void swapColours() override;
    void text(int32_t x, int32_t baseline, const char *text, int32_t length) override;
    void line(int32_t x0, int32_t y0, int32_t x1, int32_t y1) override;
    void picture(intptr_t picture, int32_t x, int32_t y) override;
    void highlightRect(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
    void invalidateAll() override;
    void erase(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
    void clip(int32_t top, int32_t bottom) override;
    // The context drawn on inside a begin/end pair (NULL outside).
    HDC currentDC() const;
    // The drawing surface inside a begin/end pair (NULL outside).
    Pdraw *currentDraw() const { return _draw; }

    Pg *g;
    HWND window;
    PgdiFontHost *fontHost;
    Pfonts *fonts;
    Pcolors *colours;

private:
    Pdraw *_draw = nullptr;
    HDC _given = nullptr, _own = nullptr;
    int _depth = 0;
    Pfont *_font = nullptr;
    COLORREF _foreground = 0;
    bool _opaque = false, _swapped = false;
    int32_t _clipTop = 0, _clipBottom = 0;
    FontRequest _request = {};
    std::string _requestFamily, _requestCharset;
    HDC _measureDC = nullptr;
    HFONT _measureFont = nullptr;
    // Pictures are copied from here: a memory context like the first one
    // drawn on, made once, as making one costs a round trip to the display
    // under Wine. It holds a picture only while it is copied (a bitmap sits
    // in one context at a time).
    HDC _pictureDC = nullptr;
    int32_t _ascent = 0, _descent = 0, _average = 0;
};

// The window services of a view: pictures read from bitmap files (kept
// while the host lives), scroll bars, device scrolls, beeps; with a
// scrolling view and a context also the clipboard, the context's named
// data, pending messages, error boxes, the cursor and mouse-move tracking.
class TvWinHost : public TextHost {
public:
    TvWinHost(HWND window, const char *dataDir, QorSwin *view = nullptr, Pg *g = nullptr);
    ~TvWinHost() override;
    void clientSize(int32_t *width, int32_t *height) override;
    intptr_t getBitmap(const char *path, int32_t *width, int32_t *height) override;
    const char *dataDir() override { return _dataDir.c_str(); }
    void setScroll(int axis, int32_t position, int32_t page, int32_t extent) override;
    void scrollClient(int32_t dy) override;
    void beep() override;
    void writeClipboard(const char *text, int32_t count) override;
    bool putNamedData(const char *name, const void *data, uint32_t length) override;
    bool getNamedData(const char *name, std::string *data) override;
    void removeNamedData(const char *name) override;
    void processPending() override;
    void waitForInput(int32_t milliseconds) override;
    void errorMessageById(int number, int32_t argument) override;
    void setCursorName(const char *name) override;
    void trackMoves(bool on) override;
    // A step of the view (a scroll-bar message or a key): the scroll bars
    // are set once, when the outermost step ends, with what it left.
    void beginStep();
    void endStep();
    HWND window;
    QorSwin *view;
    Pg *g;
    SwinHook moveHook = nullptr; // installed for mouse moves while they are tracked
    intptr_t moveData = 0;
    TvWinSurface *surface = nullptr; // scrolls go through its context while it draws
    int32_t width = -1, height = -1; // a fixed client size (memory surfaces); -1: the window's

private:
    // What the view asked of one scroll bar and not yet given to it.
    struct ScrollWish {
        bool pending = false;
        int32_t position = 0, page = -1, extent = -1; // -1: leave as it is
    };
    void _applyScroll(int bar, ScrollWish *wish);
    std::string _dataDir;
    std::map<std::string, HBITMAP> _pictures;
    ScrollWish _wishes[2]; // SB_HORZ, SB_VERT
    int _steps = 0;
};

// Sets a scroll bar of the window to what want holds (SIF_POS, SIF_PAGE,
// SIF_RANGE as its mask says), drawing it only when its thumb or state
// changes on the screen.
void TVWINsetScrollBar(HWND window, int bar, const SCROLLINFO &want);

class TvWindow;
class TvWinInline;

// The scrolling view of a text view window: scroll bars and keys go to the
// view's scroll operation, the window base's size limits, activation and
// busy state to the view's.
class TvSwin : public QorSwin {
public:
    TvSwin(Pg *g, Pwin *parent, TvWindow *owner);
    LRESULT onVScroll(Pmsg m) override;
    LRESULT onHScroll(Pmsg m) override;
    LRESULT onKeyDown(Pmsg m) override;
    void getSizeLimits(int32_t *minWidth, int32_t *minHeight, int32_t *maxWidth, int32_t *maxHeight) override;
    void setActive(int flag) override;
    void setBusy(int flag) override;
    TvWindow *owner;
};

// A top-level or child window of class "browser" showing one text view.
class TvWindow {
public:
    // Nothing to do: the window base registers the class with the first window.
    static bool registerClass(HINSTANCE instance);
    // The window (vertical scroll bar; a horizontal one with TV_MODE_HSCROLL),
    // not yet shown. A parent window of the framework becomes the view's
    // parent object; another parent window is wrapped for the creation.
    TvWindow(Pg *g, HWND parent, DWORD style, int x, int y, int width, int height, uint32_t mode,
             const char *dataDir);
    TvWindow(Pg *g, Pwin *parent, DWORD style, int x, int y, int width, int height, uint32_t mode,
             const char *dataDir);
    ~TvWindow();
    TvWindow(const TvWindow &) = delete;
    TvWindow &operator=(const TvWindow &) = delete;
    HWND hwnd = nullptr;
    TvSwin *swin = nullptr;
    TvWinSurface *surface = nullptr;
    TvWinHost *host = nullptr;
    TextView *view = nullptr;
    TvWinInline *inlineObjects = nullptr; // the pictures, equations and text files in the text

private:
    void _make(Pg *g, Pwin *parent, DWORD style, int x, int y, int width, int height, uint32_t mode,
               const char *dataDir);
    static void _hook(QorSwin *view, intptr_t data, const SwinEvent *event);
};
