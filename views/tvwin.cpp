// The text view in a window: the surface over Pdraw and the framework's
// font and colour tables, the host over the window, and the window itself.
#include "views/tvwin.h"

#include <algorithm>

#include "winframe/color.h"
#include "winframe/fonts.h"
#include "winframe/gdifonts.h"
#include "winframe/pdraw.h"
#include "winframe/pmsg.h"

// ---- Surface --------------------------------------------------------------

TvWinSurface::TvWinSurface(Pg *g_, HWND window_)
    : g(g_), window(window_), fontHost(new PgdiFontHost(g_)), fonts(nullptr), colours(PdrawNewColors(g_))
{
    fonts = new Pfonts(fontHost, false);
}

TvWinSurface::~TvWinSurface()
{
    delete _draw;
    if (_own) ReleaseDC(window, _own);
    if (_measureDC) DeleteDC(_measureDC);
    delete fonts;
    delete fontHost;
    delete colours;
}

void TvWinSurface::useDC(HDC dc) { _given = dc; }

HDC TvWinSurface::currentDC() const { return _draw ? _draw->getDC() : nullptr; }

void TvWinSurface::begin()
{
    if (_depth++ > 0) return;
    HDC dc = _given;
    if (!dc) dc = _own = GetDC(window);
    _draw = dc ? Pdraw::createOnDC(g, dc) : nullptr;
    if (_draw) {
        _draw->setOpaque(false);
        _draw->setFont(_font);
        _draw->setForeground(&_foreground);
        if (_clipBottom > _clipTop) _draw->setClipRect(0, _clipTop, 1 << 20, _clipBottom - _clipTop);
    }
    _swapped = false;
}

void TvWinSurface::clip(int32_t top, int32_t bottom)
{
    _clipTop = top, _clipBottom = bottom;
    if (_draw) _draw->setClipRect(0, top, bottom > top ? 1 << 20 : 0, bottom - top);
}

void TvWinSurface::end()
{
    if (_depth == 0 || --_depth > 0) return;
    delete _draw;
    _draw = nullptr;
    if (_own) ReleaseDC(window, _own);
    _own = nullptr;
}

bool TvWinSurface::setFont(const FontRequest &font)
{
    // The formatter asks for the same font for every word it measures.
    if (_font && font.points == _request.points && font.bold == _request.bold && font.italic == _request.italic &&
        _requestFamily == (font.family ? font.family : "")) {
        if (_draw) _draw->setFont(_font);
        return true;
    }
    PfontRequest r = {};
    r.fonts = fonts;
    r.size = font.points;
    r.slant = font.italic ? 'I' : 'R';
    r.weight = font.bold ? 'B' : 'M';
    r.charset = "";
    r.family = font.family && *font.family ? font.family : "Liberation Sans";
    Pfont *f = fonts->getFont(r);
    if (!f) return false;
    _font = f;
    _request = font;
    _requestFamily = font.family ? font.family : "";
    if (_draw) _draw->setFont(f);
    return true;
}

void TvWinSurface::measure(const char *text, int32_t length, int32_t *ascent, int32_t *descent, int32_t *width)
{
    *ascent = *descent = *width = 0;
    if (!_font) return;
    // One memory context keeps the last font selected between measurements.
    HFONT h = PfontRealize(_font);
    if (!_measureDC) _measureDC = CreateCompatibleDC(nullptr);
    if (!h || !_measureDC) return;
    if (h != _measureFont) {
        SelectObject(_measureDC, h);
        _measureFont = h;
        TEXTMETRICA tm;
        GetTextMetricsA(_measureDC, &tm);
        _ascent = tm.tmAscent, _descent = tm.tmDescent, _average = tm.tmAveCharWidth;
    }
    *ascent = _ascent, *descent = _descent;
    if (!text) {
        *width = _average;
        return;
    }
    SIZE size = {0, 0};
    if (length > 0) GetTextExtentPoint32A(_measureDC, text, length, &size);
    *width = size.cx;
}

void TvWinSurface::setForeground(const char *colourName)
{
    PcolorNode *n = colours ? colours->lookup(colourName) : nullptr;
    Pcolorref c = n ? n->value : 0;
    Pcolorref window = PdrawSysColor(COLOR_WINDOW);
    _foreground = (COLORREF)Pcolors::pickContrasting(&c, &window, PdrawSysColor(COLOR_WINDOWTEXT));
    if (_draw) _draw->setForeground(&_foreground);
}

void TvWinSurface::setOpaque(bool opaque)
{
    _opaque = opaque;
    if (_draw) _draw->setOpaque(opaque);
}

void TvWinSurface::swapColours()
{
    _swapped = !_swapped;
    if (_draw) _draw->swapColors();
}

void TvWinSurface::text(int32_t x, int32_t baseline, const char *text, int32_t length)
{
    if (_draw) _draw->drawText(text, length, x, baseline);
}

void TvWinSurface::line(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    if (_draw) _draw->drawLine(x0, y0, x1, y1);
}

void TvWinSurface::picture(intptr_t picture, int32_t x, int32_t y)
{
    if (!_draw || !picture) return;
    HBITMAP bitmap = (HBITMAP)picture;
    BITMAP info;
    if (!GetObjectA(bitmap, sizeof info, &info)) return;
    HDC dc = _draw->getDC();
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, bitmap);
    if (info.bmBitsPixel == 1) { // a two-colour picture takes the foreground colour
        COLORREF text = SetTextColor(dc, _foreground), back = SetBkColor(dc, PdrawSysColor(COLOR_WINDOW));
        BitBlt(dc, x, y, info.bmWidth, info.bmHeight, mem, 0, 0, SRCCOPY);
        SetTextColor(dc, text), SetBkColor(dc, back);
    } else {
        BitBlt(dc, x, y, info.bmWidth, info.bmHeight, mem, 0, 0, SRCCOPY);
    }
    SelectObject(mem, old);
    DeleteDC(mem);
}

void TvWinSurface::highlightRect(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    if (_draw) _draw->highlightRect(left, top, right, bottom, true);
}

void TvWinSurface::invalidateAll()
{
    if (window) InvalidateRect(window, nullptr, TRUE);
}

void TvWinSurface::erase(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    if (right <= left || bottom <= top) return;
    begin();
    if (_draw) {
        HBRUSH b = CreateSolidBrush(PdrawSysColor(COLOR_WINDOW));
        RECT r = {left, top, right, bottom};
        FillRect(_draw->getDC(), &r, b);
        DeleteObject(b);
    }
    end();
}

// ---- Host -----------------------------------------------------------------

TvWinHost::TvWinHost(HWND window_, const char *dataDir_) : window(window_), _dataDir(dataDir_ ? dataDir_ : ".") {}

TvWinHost::~TvWinHost()
{
    for (auto &p : _pictures)
        if (p.second) DeleteObject(p.second);
}

void TvWinHost::clientSize(int32_t *w, int32_t *h)
{
    RECT r = {0, 0, 0, 0};
    if (window) GetClientRect(window, &r);
    *w = width >= 0 ? width : r.right;
    *h = height >= 0 ? height : r.bottom;
}

intptr_t TvWinHost::getBitmap(const char *path, int32_t *w, int32_t *h)
{
    auto it = _pictures.find(path);
    HBITMAP b = it != _pictures.end() ? it->second
                                      : (HBITMAP)LoadImageA(nullptr, path, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE);
    if (it == _pictures.end()) _pictures[path] = b;
    BITMAP info;
    if (!b || !GetObjectA(b, sizeof info, &info)) return 0;
    *w = info.bmWidth, *h = info.bmHeight;
    return (intptr_t)b;
}

void TvWinHost::setScroll(int axis, int32_t position, int32_t page, int32_t extent)
{
    if (!window) return;
    SCROLLINFO si = {};
    si.cbSize = sizeof si;
    si.fMask = SIF_POS;
    si.nPos = position;
    if (page >= 0) si.fMask |= SIF_PAGE, si.nPage = (UINT)page;
    if (extent >= 0) si.fMask |= SIF_RANGE, si.nMin = 0, si.nMax = std::max(extent - 1, (int32_t)0);
    SetScrollInfo(window, axis == 1 ? SB_HORZ : SB_VERT, &si, TRUE);
}

void TvWinHost::scrollClient(int32_t dy)
{
    // The uncovered strip is erased here and painted by the view itself, so
    // nothing is invalidated. Inside a step the surface's context is used:
    // every context of its own would make the window system copy the window out.
    if (!window) return;
    RECT uncovered = {0, 0, 0, 0};
    HDC dc = surface ? surface->currentDC() : nullptr;
    bool own = !dc;
    if (own) {
        ScrollWindowEx(window, 0, dy, nullptr, nullptr, nullptr, &uncovered, 0);
        dc = GetDC(window);
    } else {
        RECT client;
        GetClientRect(window, &client);
        ScrollDC(dc, 0, dy, &client, &client, nullptr, &uncovered);
    }
    if (!dc) return;
    HBRUSH b = CreateSolidBrush(PdrawSysColor(COLOR_WINDOW));
    FillRect(dc, &uncovered, b);
    DeleteObject(b);
    if (own) ReleaseDC(window, dc);
}

void TvWinHost::beep() { MessageBeep(0); }

// ---- Window ---------------------------------------------------------------

bool TvWindow::registerClass(HINSTANCE instance)
{
    WNDCLASSA wc = {};
    if (GetClassInfoA(instance, "browser", &wc)) return true;
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = _proc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    wc.lpszClassName = "browser";
    return RegisterClassA(&wc) != 0;
}

TvWindow::TvWindow(Pg *g, HWND parent, DWORD style, int x, int y, int width, int height, uint32_t mode,
                   const char *dataDir)
{
    style |= WS_VSCROLL | ((mode & TV_MODE_HSCROLL) ? WS_HSCROLL : 0);
    hwnd = CreateWindowExA(0, "browser", "", style, x, y, width, height, parent, nullptr, GetModuleHandleA(nullptr),
                           nullptr);
    if (!hwnd) return;
    surface = new TvWinSurface(g, hwnd);
    host = new TvWinHost(hwnd, dataDir);
    host->surface = surface;
    view = new TextView(surface, host, mode);
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, (LONG_PTR)this);
    RECT r;
    GetClientRect(hwnd, &r);
    view->onSize(r.right, r.bottom);
}

TvWindow::~TvWindow()
{
    if (hwnd) {
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
        DestroyWindow(hwnd);
    }
    delete view;
    delete host;
    delete surface;
}

LRESULT CALLBACK TvWindow::_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    TvWindow *w = (TvWindow *)GetWindowLongPtrA(hwnd, GWLP_USERDATA);
    if (!w || !w->view) return DefWindowProcA(hwnd, message, wParam, lParam);
    Pmsg m = {hwnd, message, wParam, lParam};
    switch (message) {
    case WM_SIZE:
        w->view->onSize(LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        w->surface->useDC(dc);
        w->view->onPaint(ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right - ps.rcPaint.left,
                         ps.rcPaint.bottom - ps.rcPaint.top, false);
        w->surface->useDC(nullptr);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_VSCROLL: {
        // Scroll-bar codes to the view's: page back and forward, line back and forward, thumb, home, end.
        int code = -1;
        int32_t position = 0;
        switch (PmsgScrollCode(m)) {
        case SB_PAGEUP: code = 1; break;
        case SB_PAGEDOWN: code = 2; break;
        case SB_LINEUP: code = 3; break;
        case SB_LINEDOWN: code = 4; break;
        case SB_THUMBPOSITION: code = 0, position = PmsgScrollThumb(m); break;
        case SB_TOP: code = 6; break;
        case SB_BOTTOM: code = 7; break;
        default: break;
        }
        if (code >= 0) w->view->onScroll(2, code, position);
        return 0;
    }
    case WM_HSCROLL: {
        SCROLLINFO si = {};
        si.cbSize = sizeof si;
        si.fMask = SIF_ALL;
        GetScrollInfo(hwnd, SB_HORZ, &si);
        int32_t position = si.nPos;
        int code = 0;
        switch (PmsgScrollCode(m)) {
        case SB_LINELEFT: position -= 10; break;
        case SB_LINERIGHT: position += 10; break;
        case SB_PAGELEFT: position -= (int32_t)si.nPage, code = 1; break;
        case SB_PAGERIGHT: position += (int32_t)si.nPage, code = 2; break;
        case SB_THUMBPOSITION: position = PmsgScrollThumb(m); break;
        default: return 0;
        }
        w->view->onScroll(1, code, position);
        return 0;
    }
    default:
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}
