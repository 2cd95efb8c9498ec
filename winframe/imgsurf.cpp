// Image surfaces, copies between surfaces, palettes and pictures.
#include <cstring>
#include <new>

#include "core/os.h"
#include "graphics/img.h"
#include "winframe/paint3d.h"
#include "winframe/pcache.h"
#include "winframe/pdraw.h"
#include "winframe/pgeo.h"
#include "winframe/pwin.h"

// Buttons draw their pictures with light grey as the transparent colour;
// two-colour pictures are painted with white transparent.
static const COLORREF _imgButtonTransparent = RGB(192, 192, 192);
// Colour key that drawPicture passes to Paint3d::blitTransparent for pictures whose `colors` is 2.
static const COLORREF _imgMonoTransparent = RGB(255, 255, 255);

// Builds a BITMAPINFO that GDI accepts from the image's own header and colour table. Both users,
// the conversion in createForImage and the direct drawing in _blit, go through here, so they see
// the same colours.
void PdrawDibInfo(const ImgDib *dib, PdibInfo *out)
{
    memset(out, 0, sizeof *out);
    memcpy(&out->header, &dib->info, sizeof out->header);
    out->header.biSize = sizeof(BITMAPINFOHEADER);
    // The colour array after the header is all GDI may read, so larger counts are cut to 256. An
    // important count above the used count becomes 0, which GDI takes as "all colours matter".
    if (out->header.biClrUsed > 256) out->header.biClrUsed = 256;
    if (out->header.biClrImportant > out->header.biClrUsed) out->header.biClrImportant = 0;
    memcpy(out->colors, dib->colors, sizeof out->colors);
}

// Makes a memory surface for an image in one of two ways: the pixels are converted into a bitmap
// of the reference device, or the surface just remembers the image and _blit draws its rows later.
// A failure after the allocation still returns an object, with *status 4 and no dc, which the
// caller has to dispose of; only a failed allocation returns null.
Pdraw *Pdraw::createForImage(int *status, Pg *context, ImageBuffer *image, Pdraw *model)
{
    int dummy;
    if (!status) status = &dummy;
    *status = 0;
    Pdraw *s = new (std::nothrow) Pdraw();
    if (!s) {
        *status = 4;
        return nullptr;
    }
    s->_init(context);
    ImgDib *dib = image ? IMGdisplayDib(image) : nullptr;
    if (!dib) {
        *status = 4;
        return s;
    }
    s->width = IMGwidth(image);
    s->height = IMGheight(image);
    s->depth = IMGdepth(image);
    // An open model lends its device context as the reference; otherwise a screen context is made
    // here. Each is given back by its own call at the end: model->end() or DeleteDC.
    bool modelOpen = model && model->begin();
    HDC display = modelOpen ? nullptr : CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    HDC ref = modelOpen ? model->dc : display;
    s->dc = ref ? CreateCompatibleDC(ref) : nullptr;
    // The 1x1 bitmap is made from `ref` and not from the new memory context, because a fresh
    // memory context holds a monochrome bitmap and would yield another one. Selecting it gives the
    // context the device's colour depth for the test below and yields the bitmap to put back
    // later.
    HBITMAP one = ref ? CreateCompatibleBitmap(ref, 1, 1) : nullptr;
    if (s->dc && one) {
        s->prevBitmap = SelectObject(s->dc, one);
        s->nesting = 1;
        s->ownsDC = true;
        if (PdrawDepth(s->dc) == 8 && dib->info.bitCount == 8) {
            // Drawn later from its own rows through its palette: exact colours.
            SelectObject(s->dc, s->prevBitmap);
            DeleteObject(one);
            one = nullptr;
            // The surface keeps only the pointer, so the image must outlive it.
            s->keptImage = image;
            *status = PDRAW_STATUS_KEPT_IMAGE;
        } else {
            PdibInfo info;
            PdrawDibInfo(dib, &info);
            HBITMAP bm = CreateDIBitmap(ref, &info.header, CBM_INIT, IMGpixels(image), (BITMAPINFO *)&info,
                                        DIB_RGB_COLORS);
            if (bm) {
                // The converted bitmap replaces the small one in the context first; GDI does not
                // delete a bitmap that is still selected.
                SelectObject(s->dc, bm);
                DeleteObject(one);
                one = nullptr;
                s->memBitmap = bm;
            }
        }
    }
    // One exit for every failure. The original bitmap goes back before the context is deleted,
    // which also frees the 1x1 bitmap for the DeleteObject that follows.
    if (s->nesting == 0 || (!s->memBitmap && !s->keptImage)) {
        if (s->dc) {
            if (s->prevBitmap) SelectObject(s->dc, s->prevBitmap);
            DeleteDC(s->dc);
        }
        s->dc = nullptr;
        s->prevBitmap = nullptr;
        s->nesting = 0;
        *status = 4;
    }
    if (one) DeleteObject(one);
    if (display) DeleteDC(display);
    if (modelOpen) model->end();
    if (s->dc) s->_select();
    return s;
}

// Takes effect in copyFrom when this surface is the source. Both values must be above 0; otherwise
// copies are made one to one.
void Pdraw::setVirtualSize(int32_t w, int32_t h)
{
    virtualWidth = w;
    virtualHeight = h;
}

void Pdraw::setUsePalette(bool flag, bool repaint)
{
    usePalette = flag;
    // Only invalidated: a palette hand-over inside a layout must not paint
    // another window from within it.
    if (repaint && window && window->hwnd) InvalidateRect(window->hwnd, nullptr, FALSE);
}

// Gives a 256-entry palette of the kept image's colours, or null when the surface keeps no image.
// The caller owns the handle. The local struct has the layout of a LOGPALETTE with room for all
// entries.
HPALETTE Pdraw::createPalette()
{
    ImgDib *dib = keptImage ? IMGdisplayDib(keptImage) : nullptr;
    if (!dib) return nullptr;
    struct {
        WORD version, count;
        PALETTEENTRY entries[256];
    } lp;
    lp.version = 0x300;
    lp.count = 256;
    static_assert(sizeof(PALETTEENTRY) == sizeof(PgeoPaletteEntry), "palette entry");
    PGEOpaletteEntries(dib->colors, (PgeoPaletteEntry *)lp.entries);
    return CreatePalette((LOGPALETTE *)&lp);
}

// Returns 2 without touching the target or *previous when there is no palette. Otherwise *previous
// receives the palette to select back when drawing is done.
int Pdraw::realizePalette(HDC target, HPALETTE *previous)
{
    if (!palette) return 2;
    HPALETTE old = SelectPalette(target, palette, FALSE);
    if (previous) *previous = old;
    return RealizePalette(target) == 0 ? 1 : 0;
}

// Common path of copyFrom and stretchFrom. Both surfaces are opened with begin() and each
// successful begin() is matched by an end(), also when the source fails to open.
void Pdraw::_blit(Pdraw *source, int32_t sx, int32_t sy, int32_t sw, int32_t sh, int32_t dx, int32_t dy,
                  int32_t dw, int32_t dh, bool scaled)
{
    if (!source || !begin()) return;
    if (!source->begin()) {
        end();
        return;
    }
    // A surface with a kept image has no pixels in its dc, so they come from the image's rows,
    // whether scaled or not.
    if (source->keptImage) {
        ImgDib *dib = IMGdisplayDib(source->keptImage);
        if (dib) {
            PdibInfo info;
            PdrawDibInfo(dib, &info);
            HPALETTE made = nullptr, previous = nullptr;
            // A palette is borrowed from the source just for this call when the target wants one
            // but has none. It is stored in `palette` because realizePalette reads it from there.
            if (usePalette && !palette) palette = made = source->createPalette();
            if (usePalette && palette) realizePalette(dc, &previous);
            SetStretchBltMode(dc, COLORONCOLOR);
            // The source row is converted from top-down to bottom-up: in an image 100 high, 20
            // rows from sy 10 start at 100 - 20 - 10 = 70.
            int32_t ih = IMGheight(source->keptImage);
            // DIB rows count from the bottom.
            StretchDIBits(dc, dx, dy, dw, dh, sx, ih - sh - sy, sw, sh, IMGpixels(source->keptImage),
                          (BITMAPINFO *)&info, DIB_RGB_COLORS, SRCCOPY);
            // The previous palette must be back in the context before the borrowed one is deleted.
            // `palette` is then cleared so that no dead handle stays behind.
            if (previous) SelectPalette(dc, previous, FALSE);
            if (made) {
                DeleteObject(made);
                palette = nullptr;
            }
        }
    } else if (scaled) {
        // COLORONCOLOR: the default mode ANDs colour pixels together when shrinking.
        SetStretchBltMode(dc, COLORONCOLOR);
        StretchBlt(dc, dx, dy, dw, dh, source->dc, sx, sy, sw, sh, SRCCOPY);
    } else {
        BitBlt(dc, dx, dy, dw, dh, source->dc, sx, sy, SRCCOPY);
    }
    source->end();
    end();
}

void Pdraw::copyFrom(Pdraw *source, int32_t sx, int32_t sy, int32_t dx, int32_t dy, int32_t w, int32_t h)
{
    if (!source) return;
    if (source->virtualWidth > 0 && source->virtualHeight > 0) {
        int32_t iw = source->keptImage ? IMGwidth(source->keptImage) : source->width;
        int32_t ih = source->keptImage ? IMGheight(source->keptImage) : source->height;
        PgeoRect r = PGEOvirtualSource(iw, ih, source->virtualWidth, source->virtualHeight, sx, sy, w, h);
        // The returned rectangle carries a width and a height in `right` and `bottom`, not edges.
        _blit(source, r.left, r.top, r.right, r.bottom, dx, dy, w, h, true);
        return;
    }
    _blit(source, sx, sy, w, h, dx, dy, w, h, false);
}

void Pdraw::stretchFrom(Pdraw *source, int32_t sx, int32_t sy, int32_t sw, int32_t sh, int32_t dx, int32_t dy,
                        int32_t dw, int32_t dh)
{
    _blit(source, sx, sy, sw, sh, dx, dy, dw, dh, true);
}

void Pdraw::drawPicture(const Ppicture *picture, int32_t sx, int32_t sy, int32_t x, int32_t y, int32_t w, int32_t h)
{
    if (!picture || !picture->bitmap || !begin()) return;
    // A zero width or height means the picture's own; each is replaced separately.
    if (!w) w = picture->width;
    if (!h) h = picture->height;
    HBITMAP bitmap = (HBITMAP)picture->bitmap;
    bool done = false;
    if (picture->colors == 2) {
        SetTextColor(dc, foreground);
        done = Paint3d::blitTransparent(dc, bitmap, x, y, _imgMonoTransparent) != 0;
    }
    // Reached for pictures with other colour counts, and for two-colour ones when the transparent
    // drawing returned 0. Only this copy uses sx, sy, w and h.
    if (!done) {
        HDC mem = CreateCompatibleDC(dc);
        if (mem) {
            HGDIOBJ old = SelectObject(mem, bitmap);
            BitBlt(dc, x, y, w, h, mem, sx, sy, SRCCOPY);
            SelectObject(mem, old);
            DeleteDC(mem);
        }
    }
    end();
}

// Returns a new picture that owns the face bitmap, or null. Until the record exists the bitmap
// belongs to this method, so each failure after it was made deletes it.
Ppicture *Pdraw::makeButtonPicture(const Ppicture *picture, int flags, const RECT *r)
{
    if (!picture || picture->kind != PPICTURE_BITMAP || !r || !begin()) return nullptr;
    HBITMAP face = Paint3d::makeButtonFace(dc, (HBITMAP)picture->bitmap, r->bottom, r->right, r->left, r->top,
                                           flags, _imgButtonTransparent);
    end();
    BITMAP bm;
    if (!face || !GetObjectA(face, sizeof bm, &bm)) {
        if (face) DeleteObject(face);
        return nullptr;
    }
    Ppicture *made = (Ppicture *)OScalloc(sizeof(Ppicture));
    if (!made) {
        DeleteObject(face);
        return nullptr;
    }
    made->kind = PPICTURE_BITMAP;
    made->width = bm.bmWidth;
    made->height = bm.bmHeight;
    made->bitmap = face;
    // Colour count from the depth: 1 bit gives 2, 8 bits give 256, and deeper bitmaps give 0. A
    // count of 2 sends the picture down the transparent path of drawPicture.
    made->colors = bm.bmBitsPixel <= 8 ? 1 << bm.bmBitsPixel : 0;
    return made;
}

// Writes into the picture's own bitmap, so the text stays in it for later drawing. GDI lets a
// bitmap be selected into one context at a time, so it must not be selected elsewhere during the
// call.
bool Pdraw::drawTextOnPicture(Ppicture *picture, const PfontSpec *spec, const char *text, int32_t length,
                              int32_t l, int32_t t, int32_t r, int32_t b)
{
    if (!picture || picture->kind != PPICTURE_BITMAP || !begin()) return false;
    // Must come before the drawing below, which uses `uiFont`.
    setUIFont(spec);
    HDC mem = CreateCompatibleDC(dc);
    bool ok = false;
    if (mem) {
        HGDIOBJ old = SelectObject(mem, (HBITMAP)picture->bitmap);
        PdrawStateText(mem, uiFont, 2, text, length, l, t, r, b);
        SelectObject(mem, old);
        DeleteDC(mem);
        ok = true;
    }
    end();
    return ok;
}
