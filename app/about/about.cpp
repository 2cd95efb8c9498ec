// The about and splash boxes.
#include "app/about/about.h"

#include <cstring>
#include <new>
#include <string>

#include "core/char.h"
#include "core/os.h"
#include "core/path.h"
#include "core/str.h"
#include "winframe/gdifonts.h"
#include "winframe/paint3d.h"
#include "winframe/pcatalog.h"
#include "winframe/pdraw.h"
#include "winframe/pg.h"
#include "winframe/pkey.h"
#include "winframe/ptext.h"

namespace {

enum {
    STR_ABOUT_TEMPLATE = 3301, STR_SPLASH_TEMPLATE = 3302, STR_SVNIX_PICTURE = 3303, STR_KELTAR_PICTURE = 3304,
    STR_CONFIG = 3305, STR_USER = 3306, STR_VERSION = 3307, STR_RESOURCES = 3314, STR_NO_USER = 3315,
    VERSION_LINE_SIZE = 129,
    FONT_POINTS = 8, SPLASH_FRAME = 4
};
const COLORREF kSplashTransparent = RGB(192, 192, 192);

// The version the data directory carries, as the start-up check reads it:
// the first line of config\version.txt, after its '=' when it has one.
// A heap copy, NULL without the file.
char *_aboutVersion(const char *dataDir)
{
    if (!dataDir) return nullptr;
    std::string path = std::string(dataDir) + "\\config\\version.txt";
    FILE *f = OSfopen(path.c_str(), "rb");
    if (!f) return nullptr;
    char line[VERSION_LINE_SIZE] = "";
    // The limit is 127, two below the buffer's 129 bytes. An empty file or a failed read gives a
    // count of 0 or less and ends in NULL below.
    int n = OSreadLine(f, line, VERSION_LINE_SIZE - 2);
    OSfclose(f);
    if (n <= 0) return nullptr;
    const char *eq = strchr(line, '=');
    // Only the first '=' splits the line: "version=2.1" gives "2.1", and "a=b=c" gives "b=c". The
    // caller frees the copy.
    return STRdup(eq ? eq + 1 : line);
}

} // namespace

// Construction cannot return a failure, so it is left in status and copied to statusOut; showBox
// refuses to run while status is nonzero. A missing picture or font is no failure: the box then
// does without it.
DlogAbout::DlogAbout(int *statusOut, Pg *context, HWND owner, bool splashForm, const char *appName)
    : DlogMgr(nullptr, context, owner), splash(splashForm ? 1 : 0)
{
    catalog = new (std::nothrow) Pcatalog(&status, context, ABOUT_STR_FIRST, ABOUT_STR_LAST);
    if (!catalog) status = 4;
    if (status == 0) {
        const char *name = nullptr;
        if (appName && STRmapCompare(CHARupper, appName, "SVNIX") == 0) {
            name = catalog->get(STR_SVNIX_PICTURE);
            // A negative key state means the key is held down. Both Shift and Tab must be down,
            // and only the about form looks at them.
            if (!splash && PkeyState(VK_SHIFT) < 0 && PkeyState(VK_TAB) < 0) name = ABOUT_ALT_PICTURE;
        } else if (appName && STRmapCompare(CHARupper, appName, "KELTAR") == 0) {
            name = catalog->get(STR_KELTAR_PICTURE);
        }
        if (name && context) picture = LoadBitmapA(context->resourceInstance, name);
        // The splash form draws no text, so it gets no device context and no fonts.
        HDC dc = !splash ? GetDC(owner) : nullptr;
        if (dc) {
            PfontSpec b = {FONT_POINTS, PFONTSPEC_BOLD}, p = {FONT_POINTS, 0}, cb = {0, 0}, cp = {0, 0};
            PmakeUIFont(dc, &b, &cb, &bold);
            PmakeUIFont(dc, &p, &cp, &plain);
            ReleaseDC(owner, dc);
        }
    }
    if (statusOut) *statusOut = status;
}

// The picture freed here may be the framed one that _splashLayout put in place of the loaded one;
// the object owns just one at a time.
DlogAbout::~DlogAbout()
{
    if (picture) DeleteObject(picture);
    if (bold) DeleteObject(bold);
    if (plain) DeleteObject(plain);
    for (int i = 0; i < ABOUT_LINES; i++) {
        OSfree(labels[i]);
        OSfree(values[i]);
    }
    delete catalog;
}

// The splash form returns as soon as its window is made, while the about form returns only once
// the box has been closed. The object must therefore outlive this call for a splash.
int DlogAbout::showBox()
{
    if (!catalog || status) return status ? status : 4;
    if (splash) return createModeless(catalog->get(STR_SPLASH_TEMPLATE));
    return (int)runModal(catalog->get(STR_ABOUT_TEMPLATE));
}

INT_PTR DlogAbout::onInitDialog(Pmsg m)
{
    DlogMgr::onInitDialog(m);
    BITMAP bm;
    if (picture && GetObjectA(picture, sizeof bm, &bm)) {
        pictureWidth = bm.bmWidth;
        pictureHeight = bm.bmHeight;
    }
    if (!splash) {
        // The about layout is built around the picture's size, so without a picture the dialog
        // keeps the size from its template and no lines are filled in.
        if (picture) _aboutLayout();
        return 0;
    }
    // Every splash form ends by its timer, a picture or not, so none stays
    // for the whole run.
    if (picture) {
        _splashLayout();
        RECT r;
        GetClientRect(hwnd, &r);
        // Centred on the screen: a client width of 400 on a screen 1920 wide puts the left edge at
        // 760.
        moveTo((GetSystemMetrics(SM_CXSCREEN) - r.right) / 2, (GetSystemMetrics(SM_CYSCREEN) - r.bottom) / 2);
        show();
        InvalidateRect(hwnd, nullptr, FALSE);
        // Paints at once instead of waiting for the message loop to deliver the paint.
        UpdateWindow(hwnd);
    }
    // Without a timer the box ends at once, through its close request: ending
    // it here would delete the object before the dialog base is done with it.
    if (!SetTimer(hwnd, ABOUT_TIMER, ABOUT_SPLASH_MS, nullptr)) {
        PostMessageA(hwnd, WM_CLOSE, 0, 0);
        return 1;
    }
    return 0;
}

// Stacks the picture, the block of text lines and the OK button. The lines are measured before the
// window is sized, since the height depends on them.
void DlogAbout::_aboutLayout()
{
    int32_t w = pictureWidth + 2 * GetSystemMetrics(SM_CXDLGFRAME) + 1;
    int32_t h = pictureHeight + 2 * GetSystemMetrics(SM_CYDLGFRAME) + 1 + GetSystemMetrics(SM_CYCAPTION);
    labels[0] = STRdup(catalog->get(STR_CONFIG));
    values[0] = STRmapDup(CHARlower, OSiniFile(PATHtemplate(PATH_INI_NAME, nullptr)));
    labels[1] = STRdup(catalog->get(STR_USER));
    const char *user = OSuserName();
    // OSuserName may give NULL or "unknown"; both show the catalog's text for no user.
    values[1] = STRdup(!user || strcmp(user, "unknown") == 0 ? catalog->get(STR_NO_USER) : user);
    labels[2] = STRdup(catalog->get(STR_RESOURCES));
    char *file = g ? g->resourceFileName() : nullptr;
    values[2] = STRmapDup(CHARlower, file);
    // The name was a heap copy; values[2] holds its own lower-case one.
    OSfree(file);
    labels[3] = STRdup(catalog->get(STR_VERSION));
    values[3] = _aboutVersion(g ? g->dataDir : nullptr);
    HDC dc = GetDC(parent);
    if (dc && bold) {
        // Measured in bold because the labels are drawn in bold; a narrower font would make the
        // label column too small.
        HGDIOBJ old = SelectObject(dc, bold);
        for (int i = 0; i < ABOUT_LINES; i++) {
            SIZE sz = {0, 0};
            if (labels[i]) PtextExtent(dc, labels[i], (int)strlen(labels[i]), &sz);
            lineHeight = sz.cy > lineHeight ? sz.cy : lineHeight;
            labelWidth = sz.cx > labelWidth ? sz.cx : labelWidth;
        }
        SelectObject(dc, old);
    }
    if (dc) ReleaseDC(parent, dc);
    // The extra 10 covers the 2 pixels _drawText puts above each line. Four lines of 13 make a
    // block of 62 and use 4 * 15 = 60; more than five lines would outgrow it.
    blockHeight = ABOUT_LINES * lineHeight + 10;
    HWND ok = GetDlgItem(hwnd, IDOK);
    RECT br = {0, 0, 0, 0};
    if (ok) GetClientRect(ok, &br);
    // Of the 20, 12 lie between the picture and block heights and the button's top; the rest is
    // left under the button.
    h += br.bottom + blockHeight + 20;
    SetWindowPos(hwnd, nullptr, 0, 0, w, h, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (ok)
        SetWindowPos(ok, nullptr, (w - br.right) / 2, pictureHeight + blockHeight + 12, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    boxWidth = w;
    boxHeight = h;
}

void DlogAbout::_splashLayout()
{
    int32_t w = pictureWidth + 2 * GetSystemMetrics(SM_CXDLGFRAME);
    int32_t h = pictureHeight + 2 * GetSystemMetrics(SM_CYDLGFRAME);
    HDC dc = GetDC(hwnd);
    if (dc) {
        HBITMAP framed = Paint3d::makeButtonFace(dc, picture, h, w, 0, 0, SPLASH_FRAME, kSplashTransparent);
        if (framed) {
            // The framed bitmap replaces the loaded one, which is deleted here as nothing else
            // would free it. If framing fails, the plain picture stays in use.
            DeleteObject(picture);
            picture = framed;
        }
        ReleaseDC(hwnd, dc);
    }
    SetWindowPos(hwnd, nullptr, 0, 0, w + 1, h + 1, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    boxWidth = w;
    boxHeight = h;
}

INT_PTR DlogAbout::onPaint(Pmsg m)
{
    if (!picture) return 0;
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(m.hwnd, &ps);
    BITMAP bm;
    // The size is asked of the bitmap itself, as the splash picture may have been replaced since
    // pictureWidth and pictureHeight were read.
    GetObjectA(picture, sizeof bm, &bm);
    HDC work = CreateCompatibleDC(dc);
    if (work) {
        HGDIOBJ old = SelectObject(work, picture);
        BitBlt(dc, 0, 0, bm.bmWidth, bm.bmHeight, work, 0, 0, SRCCOPY);
        // The picture must be out of the device context before it can be deleted later.
        SelectObject(work, old);
        DeleteDC(work);
    }
    if (!splash) _drawText(dc);
    EndPaint(m.hwnd, &ps);
    return 1;
}

void DlogAbout::_drawText(HDC dc)
{
    if (!bold || !plain) return;
    RECT panel = {6, pictureHeight + 2, pictureWidth + GetSystemMetrics(SM_CXDLGFRAME) - 11, 0};
    panel.bottom = panel.top + blockHeight + 1;
    Paint3d::sunkenBox(dc, &panel);
    int32_t y = panel.top;
    for (int i = 0; i < ABOUT_LINES; i++) {
        // The values start 6 to the right of the widest label: with a label width of 80, labels
        // span 10 to 90 and values begin at 96.
        int32_t top = y + 2, bottom = y + 2 + lineHeight, right = 10 + labelWidth;
        if (labels[i]) PdrawStateText(dc, bold, 1, labels[i], (int32_t)strlen(labels[i]), 10, top, right, bottom);
        if (values[i])
            PdrawStateText(dc, plain, 1, values[i], (int32_t)strlen(values[i]), right + 6, top, pictureWidth - 10,
                           bottom);
        y = bottom;
    }
}

INT_PTR DlogAbout::onCommand(Pmsg m)
{
    if (PmsgCommandId(m) != IDOK) return 0;
    EndDialog(m.hwnd, 1);
    return 1;
}

INT_PTR DlogAbout::onTimer(Pmsg m)
{
    if (!splash) return 0;
    // A window timer keeps firing until killed, so it is stopped before the box ends. Ending the
    // splash can delete this object, so no member may be used after endDialog.
    KillTimer(m.hwnd, ABOUT_TIMER);
    endDialog(0);
    return 1;
}

// The about form is modal; the splash form is ended by the dialog base, which
// destroys its window and runs the completion (EndDialog would not end a
// modeless box).
INT_PTR DlogAbout::onClose(Pmsg m)
{
    if (splash) endDialog(0);
    else EndDialog(m.hwnd, 1);
    return 1;
}
