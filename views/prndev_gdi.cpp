// The print device on a GDI printer device context: the profile's default
// printer, fonts sized by character height, the spooler's document and pages
// with an abort procedure that keeps the program's windows alive.
#include <windows.h>

#include <cmath>
#include <cstring>

#include "graphics/img.h"
#include "views/prndev.h"
#include "winframe/color.h"

namespace {

// Drives a GDI device context as a PrintDevice. PRNopenDefaultPrinter reads the profile's device
// entry, splits it into device, driver and port, makes the context and hands it to a
// GdiPrintDevice, which deletes it when destroyed. The device keeps its current font, pen and
// colour selected there, so the drawing calls need only pixel positions. startPage puts the modes,
// colour and pen back, but leaves the font to its caller, which sets it again after each page
// start. The answers of the document and page calls go back unchanged.
enum { PRN_PROFILE_SIZE = 101, PRN_FIELD_SIZE = 101 };

// Every message waiting in the program's queue is handled while a page
// spools; printing is cancelled through the print context, never from here.
BOOL CALLBACK _abortProc(HDC, int)
{
    MSG msg;
    // PeekMessageA does not wait: the loop ends once the queue is empty, and spooling goes on.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    // FALSE here would make GDI cancel the document.
    return TRUE;
}

class GdiPrintDevice : public PrintDevice {
public:
    void *deviceContext() override { return dc_; }
    // Takes the context over. Text is placed by the left end of its baseline, in device pixels and
    // with no background painted behind it. The font found selected is remembered, so that the
    // destructor can put it back.
    explicit GdiPrintDevice(HDC dc) : dc_(dc)
    {
        SetMapMode(dc_, MM_TEXT);
        SetBkMode(dc_, TRANSPARENT);
        SetTextAlign(dc_, TA_BASELINE | TA_LEFT);
        previousFont_ = (HFONT)GetCurrentObject(dc_, OBJ_FONT);
    }
    ~GdiPrintDevice() override
    {
        // GDI objects must not be deleted while a context has them selected. The earlier font and
        // a stock pen therefore go in first, and the context itself goes last.
        SelectObject(dc_, previousFont_);
        if (font_) DeleteObject(font_);
        SelectObject(dc_, GetStockObject(BLACK_PEN));
        if (pen_) DeleteObject(pen_);
        DeleteDC(dc_);
    }
    void caps(PrintCaps *c) override
    {
        c->horzRes = GetDeviceCaps(dc_, HORZRES);
        c->vertRes = GetDeviceCaps(dc_, VERTRES);
        c->logPixelsX = GetDeviceCaps(dc_, LOGPIXELSX);
        c->logPixelsY = GetDeviceCaps(dc_, LOGPIXELSY);
        // LINECAPS is 0 for a device that cannot draw lines.
        c->canDrawLines = GetDeviceCaps(dc_, LINECAPS) != 0;
        int raster = GetDeviceCaps(dc_, RASTERCAPS);
        c->canBitBlt = (raster & RC_BITBLT) != 0;
        c->canStretchDib = (raster & RC_STRETCHDIB) != 0;
    }
    int startDoc(const char *name, const char *outputFile) override
    {
        // Set before the document starts, so that it is in place for all of the spooling.
        SetAbortProc(dc_, _abortProc);
        DOCINFOA info = {};
        info.cbSize = sizeof info;
        info.lpszDocName = name;
        // With a null name the output goes to the printer of the context.
        info.lpszOutput = outputFile;
        return StartDocA(dc_, &info);
    }
    int endDoc() override { return EndDoc(dc_); }
    int startPage() override
    {
        int r = StartPage(dc_);
        // A new page may reset the device context.
        SetMapMode(dc_, MM_TEXT);
        SetBkMode(dc_, TRANSPARENT);
        SetTextAlign(dc_, TA_BASELINE | TA_LEFT);
        // colour_ starts as black, so a page begun before any setForeground prints in black.
        SetTextColor(dc_, colour_);
        if (pen_) SelectObject(dc_, pen_);
        return r;
    }
    int endPage() override { return EndPage(dc_); }
    bool setFont(const FontRequest &f) override
    {
        // The height is worked out in pixels: 10 points at 600 dots per inch give MulDiv(10, 600,
        // 72) = 83, so lfHeight is -83.
        LOGFONTA lf = {};
        // A negative height asks for the character height.
        lf.lfHeight = -MulDiv(f.points, GetDeviceCaps(dc_, LOGPIXELSY), 72);
        lf.lfWeight = f.bold ? FW_BOLD : FW_NORMAL;
        lf.lfItalic = f.italic ? TRUE : FALSE;
        lf.lfCharSet = (BYTE)FMTcharsetCode(f.charset);
        lf.lfOutPrecision = OUT_TT_PRECIS;
        lf.lfQuality = DEFAULT_QUALITY;
        // Copies at most LF_FACESIZE - 1 characters and ends the name with a zero; a longer name
        // is cut.
        lstrcpynA(lf.lfFaceName, f.family, LF_FACESIZE);
        HFONT font = CreateFontIndirectA(&lf);
        // On failure the font chosen before stays selected and owned.
        if (!font) return false;
        // The new font is selected first, which frees the old one from the context so that it can
        // be deleted.
        SelectObject(dc_, font);
        if (font_) DeleteObject(font_);
        font_ = font;
        return true;
    }
    void measure(const char *text, int32_t length, int32_t *ascent, int32_t *descent, int32_t *width) override
    {
        TEXTMETRICA tm = {};
        GetTextMetricsA(dc_, &tm);
        *ascent = tm.tmAscent;
        *descent = tm.tmDescent;
        // Without a text the width is the average character width of the selected font.
        if (!text) {
            *width = tm.tmAveCharWidth;
            return;
        }
        SIZE size = {};
        GetTextExtentPoint32A(dc_, text, length, &size);
        *width = size.cx;
    }
    void setForeground(const char *name) override
    {
        // An unknown colour name, or a colour table that is not ok, gives black.
        PcolorNode *node = colours_.ok() ? colours_.lookup(name) : nullptr;
        colour_ = node ? (COLORREF)node->value : RGB(0, 0, 0);
        SetTextColor(dc_, colour_);
        // A solid pen of width 0 is one pixel wide.
        HPEN pen = CreatePen(PS_SOLID, 0, colour_);
        // Without a new pen the old one stays selected; the text colour has changed already.
        if (!pen) return;
        SelectObject(dc_, pen);
        if (pen_) DeleteObject(pen_);
        pen_ = pen;
    }
    void text(int32_t x, int32_t baseline, const char *text, int32_t length) override
    {
        TextOutA(dc_, x, baseline, text, length);
    }
    void line(int32_t x0, int32_t y0, int32_t x1, int32_t y1) override
    {
        MoveToEx(dc_, x0, y0, nullptr);
        LineTo(dc_, x1, y1);
    }
    void image(ImageBuffer *image, int32_t left, int32_t top, int32_t width, int32_t height) override
    {
        // The pixels go straight to the printer when there is a DIB and the driver can stretch it.
        // Otherwise they pass through a bitmap selected in a memory context.
        ImgDib *dib = IMGdisplayDib(image);
        const BITMAPINFO *info = dib ? (const BITMAPINFO *)&dib->info : nullptr;
        int raster = GetDeviceCaps(dc_, RASTERCAPS);
        if (info && (raster & RC_STRETCHDIB)) {
            StretchDIBits(dc_, left, top, width, height, 0, 0, IMGwidth(image), IMGheight(image), dib->pixels, info,
                          DIB_RGB_COLORS, SRCCOPY);
            return;
        }
        HBITMAP bitmap = info ? CreateDIBitmap(dc_, &info->bmiHeader, CBM_INIT, dib->pixels, info, DIB_RGB_COLORS)
                              : CreateBitmap(IMGwidth(image), IMGheight(image), 1, 1, nullptr);
        HDC memory = CreateCompatibleDC(dc_);
        if (bitmap && memory) {
            HGDIOBJ old = SelectObject(memory, bitmap);
            StretchBlt(dc_, left, top, width, height, memory, 0, 0, IMGwidth(image), IMGheight(image), SRCCOPY);
            // The bitmap must leave the memory context before it can be deleted.
            SelectObject(memory, old);
        }
        if (memory) DeleteDC(memory);
        if (bitmap) DeleteObject(bitmap);
    }

private:
    HDC dc_;
    Pcolors colours_{24, nullptr};
    HFONT previousFont_ = nullptr;
    HFONT font_ = nullptr;
    HPEN pen_ = nullptr;
    // Kept here because a new page may reset the context's colour.
    COLORREF colour_ = RGB(0, 0, 0);
};

} // namespace

// The caller owns the device returned. The result is null when the profile names no complete
// printer or its context cannot be made.
PrintDevice *PRNopenDefaultPrinter()
{
    // The spooler brings the profile's default printer up to date when it
    // loads (Wine takes the printers from CUPS then): it is loaded, once and
    // for good, before the profile is read.
    static HMODULE spooler = LoadLibraryA("winspool.drv");
    (void)spooler;
    char value[PRN_PROFILE_SIZE];
    // The default ",,,” holds no field, so PRNsplitDevice returns false when the profile has no
    // such entry.
    GetProfileStringA("windows", "device", ",,,", value, sizeof value);
    char device[PRN_FIELD_SIZE], driver[PRN_FIELD_SIZE], port[PRN_FIELD_SIZE];
    if (!PRNsplitDevice(value, device, driver, port, PRN_FIELD_SIZE)) return nullptr;
    // The profile names the device before the driver, while CreateDCA takes the driver first.
    HDC dc = CreateDCA(driver, device, port, nullptr);
    if (!dc) return nullptr;
    return new GdiPrintDevice(dc);
}
