// The stand-in TOC window: Win32 messages to the portable TOC view.
#include "app/bookwin/tocpane_standin.h"

#include "views/tvwin.h"
#include "winframe/pmsg.h"

namespace {

// Hosts a portable TOC view in a child window. The constructor makes the window, then the surface,
// the host and the view in that order, and stores itself in the window's user data. The window
// procedure fetches that pointer and turns the messages it knows into view calls, while the view
// reaches back through TocPaneHost to scroll, invalidate and erase. Until the user data is set,
// and again once the destructor clears it, messages get default handling.
const char *kTocClass = "toc";

// The TOC view's host: the text view's window services plus rectangles.
class TocPaneHost : public TocHost {
public:
    TocPaneHost(HWND w, const char *dataDir, TvWinSurface *s) : _base(w, dataDir), _window(w), _surface(s)
    {
        _base.surface = s;
    }
    void clientSize(int32_t *w, int32_t *h) override { _base.clientSize(w, h); }
    intptr_t getBitmap(const char *path, int32_t *w, int32_t *h) override { return _base.getBitmap(path, w, h); }
    const char *dataDir() override { return _base.dataDir(); }
    void setScroll(int axis, int32_t position, int32_t page, int32_t extent) override
    {
        _base.setScroll(axis, position, page, extent);
    }
    void scrollClient(int32_t dy) override { _base.scrollClient(dy); }
    void beep() override { MessageBeep(0); }
    void invalidateRect(int32_t l, int32_t t, int32_t r, int32_t b) override
    {
        RECT rc = {l, t, r, b};
        InvalidateRect(_window, &rc, TRUE);
    }
    void eraseRect(int32_t l, int32_t t, int32_t r, int32_t b) override
    {
        _surface->begin();
        _surface->erase(l, t, r, b);
        _surface->end();
    }

private:
    TvWinHost _base;
    HWND _window;
    TvWinSurface *_surface;
};

} // namespace

bool TocPaneStandin::registerClass(HINSTANCE instance)
{
    WNDCLASSA wc = {};
    // A class already registered for this instance counts as success, so a second pane does not
    // fail on the name.
    if (GetClassInfoA(instance, kTocClass, &wc)) return true;
    // CS_DBLCLKS makes Windows send WM_LBUTTONDBLCLK; without it the second click would be another
    // WM_LBUTTONDOWN and the view would never get a count of 2.
    wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = _proc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    wc.lpszClassName = kTocClass;
    return RegisterClassA(&wc) != 0;
}

TocPaneStandin::TocPaneStandin(Pg *g, HWND parent, const char *dataDir)
{
    if (!registerClass(GetModuleHandleA(nullptr))) return;
    hwnd = CreateWindowExA(0, kTocClass, "", WS_CHILD | WS_VSCROLL | WS_CLIPSIBLINGS, 0, 0, 200, 200, parent,
                           nullptr, GetModuleHandleA(nullptr), nullptr);
    // On failure hwnd, surface, host and view all stay null.
    if (!hwnd) return;
    surface = new TvWinSurface(g, hwnd);
    host = new TocPaneHost(hwnd, dataDir, surface);
    view = new TocView(surface, host);
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, (LONG_PTR)this);
    RECT r;
    GetClientRect(hwnd, &r);
    // A size sent during CreateWindowExA found no user data and went to DefWindowProcA, so the
    // view gets its first size here.
    view->onSize(r.right, r.bottom);
}

TocPaneStandin::~TocPaneStandin()
{
    if (hwnd) {
        // Cleared first so that the messages DestroyWindow sends do not reach a view about to be
        // deleted.
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
        DestroyWindow(hwnd);
    }
    // The reverse of the order of creation: the view was given the host and the surface, the host
    // the surface.
    delete view;
    delete host;
    delete surface;
}

LRESULT CALLBACK TocPaneStandin::_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    TocPaneStandin *w = (TocPaneStandin *)GetWindowLongPtrA(hwnd, GWLP_USERDATA);
    if (!w || !w->view) return DefWindowProcA(hwnd, message, wParam, lParam);
    Pmsg m = {hwnd, message, wParam, lParam};
    switch (message) {
    case WM_SIZE:
        w->view->onSize(PmsgSizeWidth(m), PmsgSizeHeight(m));
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        // The surface borrows the DC of BeginPaint for this one paint and must let go of it before
        // EndPaint releases it.
        w->surface->useDC(dc);
        w->view->onPaint(ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right - ps.rcPaint.left,
                         ps.rcPaint.bottom - ps.rcPaint.top);
        w->surface->useDC(nullptr);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        // Key messages go to the focused window, so a click has to take the focus before the arrow
        // keys work here.
        SetFocus(hwnd);
        w->view->onClick(PmsgPointX(m), PmsgPointY(m), message == WM_LBUTTONDBLCLK ? 2 : 1);
        return 0;
    case WM_KEYDOWN: {
        int detail = -1;
        switch (PmsgKey(m)) {
        case VK_UP: detail = 0; break;
        case VK_DOWN: detail = 1; break;
        case VK_PRIOR: detail = 4; break;
        case VK_NEXT: detail = 5; break;
        case VK_HOME: detail = 6; break;
        case VK_END: detail = 7; break;
        default: break;
        }
        if (detail >= 0) w->view->onNavigate(detail);
        return 0;
    }
    case WM_VSCROLL: {
        int code = -1;
        int32_t position = 0;
        switch (PmsgScrollCode(m)) {
        // Only code 0 carries a position. SB_THUMBTRACK falls to the default, so the view moves
        // when the thumb is dropped, not while it is dragged.
        case SB_THUMBPOSITION: code = 0, position = PmsgScrollThumb(m); break;
        case SB_PAGEUP: code = 1; break;
        case SB_PAGEDOWN: code = 2; break;
        case SB_LINEUP: code = 3; break;
        case SB_LINEDOWN: code = 4; break;
        default: break;
        }
        if (code >= 0) w->view->onScroll(code, position);
        return 0;
    }
    default:
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}
