// The GUI object of the win64 build is the window framework's Pg (language
// library, message loop, splash); beside it the plain main frame that serves
// until the reader's own frame exists.
#include <windows.h>

#include <cstring>

#include "api/sxlgui.h"
#include "core/os.h"
#include "winframe/pg.h"

namespace {

const char *kFrameClass = "SvnixPlainFrame";
const char *kCaption = "Sorvanix";

// A top-level window with the title; it paints the title and the last report
// shown in its status line, and ends the message loop when it is destroyed.
class SxlPlainFrame : public SxlFrame {
public:
    HWND hwnd = nullptr;
    char status[256] = "";

    ~SxlPlainFrame() override
    {
        if (hwnd) {
            SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
            DestroyWindow(hwnd);
        }
    }
    void showError(const char *text, int number) override
    {
        if (number > 5999) {
            OSmessageBox(hwnd, text, kCaption, MB_OK | MB_ICONEXCLAMATION | MB_TASKMODAL);
            return;
        }
        snprintf(status, sizeof status, "%s", text ? text : "");
        if (hwnd) InvalidateRect(hwnd, nullptr, TRUE);
    }
    bool map() override
    {
        if (!hwnd) return false;
        ShowWindow(hwnd, SW_SHOWNORMAL);
        UpdateWindow(hwnd);
        SetForegroundWindow(hwnd);
        return true;
    }
    HWND window() override { return hwnd; }

    void paint(HDC dc)
    {
        RECT r;
        GetClientRect(hwnd, &r);
        FillRect(dc, &r, (HBRUSH)(COLOR_WINDOW + 1));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        char title[128];
        GetWindowTextA(hwnd, title, sizeof title);
        RECT t = r;
        DrawTextA(dc, title, -1, &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        if (status[0]) {
            RECT s = r;
            s.top = s.bottom - 24;
            FillRect(dc, &s, (HBRUSH)(COLOR_BTNFACE + 1));
            s.left += 6;
            DrawTextA(dc, status, -1, &s, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        }
    }
};

LRESULT CALLBACK _SXLframeProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    SxlPlainFrame *f = (SxlPlainFrame *)GetWindowLongPtrA(hwnd, GWLP_USERDATA);
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        if (f) f->paint(dc);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_DESTROY:
        if (f) f->hwnd = nullptr;
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

} // namespace

SxlGui *SXLGUInew(const char *instanceName, const char *className, HINSTANCE instance, HINSTANCE previous,
                  const char *commandLine, int show, int flag)
{
    Pg *pg = new Pg(instanceName, className, instance, previous, commandLine, show, flag);
    if (!pg->dc) { // no display to draw on
        delete pg;
        return nullptr;
    }
    return pg;
}

void SXLGUIdestroy(SxlGui *gui) { delete gui; }

void SXLGUIsetDataDir(SxlGui *gui, const char *dataDir)
{
    if (gui && dataDir) gui->setDataDir(dataDir);
}

void SXLGUIprocessPending(SxlGui *gui)
{
    if (gui) gui->processPending();
}

void SXLGUIbeep(SxlGui *gui, int count)
{
    if (gui) gui->beep(count);
}

void SXLGUIhideSplash(SxlGui *gui)
{
    if (gui) gui->hideSplash();
}

int SXLGUImessageLoop(SxlGui *gui) { return gui ? gui->messageLoop() : 0; }

SxlFrame *SXLGUInewPlainFrame(SxlGui *gui, const char *title)
{
    HINSTANCE inst = gui ? gui->programInstance : GetModuleHandleA(nullptr);
    WNDCLASSA wc = {};
    if (!GetClassInfoA(inst, kFrameClass, &wc)) {
        wc.lpfnWndProc = _SXLframeProc;
        wc.hInstance = inst;
        wc.lpszClassName = kFrameClass;
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
        if (!RegisterClassA(&wc)) return nullptr;
    }
    SxlPlainFrame *f = new SxlPlainFrame;
    f->hwnd = CreateWindowA(kFrameClass, title ? title : kCaption, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                            CW_USEDEFAULT, 640, 480, nullptr, nullptr, inst, nullptr);
    if (!f->hwnd) {
        delete f;
        return nullptr;
    }
    SetWindowLongPtrA(f->hwnd, GWLP_USERDATA, (LONG_PTR)f);
    if (gui) gui->setFrameWindows(f->hwnd, nullptr);
    return f;
}
