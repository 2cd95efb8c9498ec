// A stand-in window of class "toc" showing one TOC view, until the TOC window
// on the scrolling view lands: it hands size, paint, clicks, keys and the
// scroll bar to the portable TOC view and draws through the text view's
// window surface.
#pragma once

#include <windows.h>

#include "views/toc.h"

class Pg;
class TvWinSurface;
class TvWinHost;

class TocPaneStandin {
public:
    // Registers the class once; false when it cannot.
    static bool registerClass(HINSTANCE instance);
    // A child of the parent (vertical scroll bar), not yet shown.
    TocPaneStandin(Pg *g, HWND parent, const char *dataDir);
    ~TocPaneStandin();
    TocPaneStandin(const TocPaneStandin &) = delete;
    TocPaneStandin &operator=(const TocPaneStandin &) = delete;
    HWND hwnd = nullptr;
    TvWinSurface *surface = nullptr;
    TocHost *host = nullptr;
    TocView *view = nullptr;

private:
    static LRESULT CALLBACK _proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
};
