// Bevels, frames, transparent copies and button faces.
#include "winframe/paint3d.h"

#include "winframe/pgeo.h"

// Draws bevelled boxes, frames and buttons with GDI and copies bitmaps with a transparent colour.
// buttonBox turns button flags into a BevelSpec and passes it to bevelBox, by way of framedBox
// when a frame is wanted; bevelBox fills the face and leaves the edge lines to bevelEdges.
// makeButtonFace takes the size and picture position from PGEObuttonFace, draws buttonBox into a
// new bitmap and lays the picture over it with blitTransparent. It hands the same flags to
// PGEObuttonFace and buttonBox, so both sets of flag values must agree, which the assertion checks
// for two of them.
static_assert((int)Paint3d::BUTTON_PRESSED == (int)PGEO_BUTTON_PRESSED && (int)Paint3d::BUTTON_HCENTER == (int)PGEO_BUTTON_HCENTER,
              "one set of button flags");

namespace Paint3d {

bool line(HDC dc, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    MoveToEx(dc, x1, y1, nullptr);
    // LineTo leaves out the end pixel, so callers pass one more than the last pixel they want:
    // from 0 to 10 paints 0 to 9.
    return LineTo(dc, x2, y2) != 0;
}

int bevelEdges(HDC dc, const RECT *r, COLORREF tlColor, int tlEdge, COLORREF brColor, int brEdge)
{
    int32_t l = r->left, t = r->top, rt = r->right, b = r->bottom;
    bool ok = true;
    if (tlEdge != 1) {
        HPEN pen = CreatePen(PS_SOLID, 1, tlColor);
        if (!pen) return 0;
        HGDIOBJ old = SelectObject(dc, pen);
        if (tlEdge == 3) {
            ok &= line(dc, l + 1, t, l + 1, b + 1);
            ok &= line(dc, l, t + 1, rt + 1, t + 1);
        }
        ok &= line(dc, l, t, l, b + 1);
        ok &= line(dc, l, t, rt + 1, t);
        SelectObject(dc, old);
        DeleteObject(pen);
    }
    if (brEdge != 1) {
        HPEN pen = CreatePen(PS_SOLID, 1, brColor);
        if (!pen) return 0;
        HGDIOBJ old = SelectObject(dc, pen);
        if (brEdge == 0 || brEdge == 3) {
            ok &= line(dc, rt - 1, t + 1, rt - 1, b);
            ok &= line(dc, l + 1, b - 1, rt, b - 1);
        }
        // Drawn after the top-left lines, so this colour wins the shared corners: in a box from 0
        // to 9 the pixels (9, 0) and (0, 9) end up in brColor.
        ok &= line(dc, rt, t, rt, b + 1);
        ok &= line(dc, l, b, rt + 1, b);
        SelectObject(dc, old);
        DeleteObject(pen);
    }
    return ok ? 1 : 0;
}

int bevelBox(HDC dc, const BevelSpec *spec, const RECT *r)
{
    static const BevelSpec standard = {2, 3, 1};
    if (!spec) spec = &standard;
    // FillRect leaves out the right and bottom edge while the bevel lines paint them: r from 0 to
    // 9 needs a fill to 10.
    RECT wide = {r->left, r->top, r->right + 1, r->bottom + 1};
    HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    if (!face) return 0;
    FillRect(dc, &wide, face);
    DeleteObject(face);
    // Smallest width and height that get edges: the standard {2, 3, 1} gives 3 + 0 + 1 = 4, so a
    // box 3 pixels wide is just filled and still counts as success.
    int limit = 3 + (spec->highlight == 3) + (spec->shadow == 3);
    if (wide.right - wide.left < limit || wide.bottom - wide.top < limit) return 1;
    COLORREF highlight = GetSysColor(COLOR_BTNHIGHLIGHT), shadow = GetSysColor(COLOR_BTNSHADOW);
    // The line counts go with the colours, not the sides: sunken puts the shadow and its count at
    // the top-left.
    if (spec->kind == BEVEL_SUNKEN) return bevelEdges(dc, r, shadow, spec->shadow, highlight, spec->highlight);
    return bevelEdges(dc, r, highlight, spec->highlight, shadow, spec->shadow);
}

int framedBox(HDC dc, const BevelSpec *spec, EdgeFlags edges, const RECT *r)
{
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_WINDOWFRAME));
    if (!pen) return 0;
    HGDIOBJ old = SelectObject(dc, pen);
    RECT inner = *r;
    int32_t l = r->left, t = r->top, rt = r->right, b = r->bottom;
    int corner = edges.corners ? 1 : 0;
    bool ok = true;
    // Without the corner word each line leaves out its first corner pixel.
    if (edges.sides & 1) {
        // For t = 0 and b = 9 the line covers 1 to 8 without corners and 0 to 9 with them.
        ok &= line(dc, l, corner ? t : t + 1, l, corner ? b + 1 : b);
        // A framed side moves inward by one pixel, so that the later fill does not cover the
        // frame.
        inner.left++;
    }
    if (edges.sides & 2) {
        ok &= line(dc, corner ? l : l + 1, t, corner ? rt + 1 : rt, t);
        inner.top++;
    }
    if (edges.sides & 4) {
        ok &= line(dc, rt, corner ? t : t + 1, rt, corner ? b + 1 : b);
        inner.right--;
    }
    if (edges.sides & 8) {
        ok &= line(dc, corner ? l : l + 1, b, corner ? rt + 1 : rt, b);
        inner.bottom--;
    }
    SelectObject(dc, old);
    DeleteObject(pen);
    return bevelBox(dc, spec, &inner) && ok ? 1 : 0;
}

int raisedBox(HDC dc, const RECT *r) { return bevelBox(dc, nullptr, r); }

int sunkenBox(HDC dc, const RECT *r)
{
    static const BevelSpec sunken = {2, 2, BEVEL_SUNKEN};
    return bevelBox(dc, &sunken, r);
}

int buttonBox(HDC dc, const RECT *r, int flags)
{
    BevelSpec spec;
    // {1, 2, 2} gives one shadow line at the top-left and none at the bottom-right; {1, 3, 2}
    // makes it two. BUTTON_DEEP without BUTTON_PRESSED changes nothing.
    if (flags & BUTTON_PRESSED) spec = flags & BUTTON_DEEP ? BevelSpec{1, 3, 2} : BevelSpec{1, 2, 2};
    else spec = BevelSpec{3, 3, 1};
    if (flags & BUTTON_FRAMED) return framedBox(dc, &spec, EdgeFlags{15, 0}, r);
    return bevelBox(dc, &spec, r);
}

int blitTransparent(HDC dc, HBITMAP bitmap, int32_t x, int32_t y, COLORREF transparent)
{
    BITMAP bm;
    if (!bitmap || !GetObjectA(bitmap, sizeof bm, &bm)) return 0;
    HDC src = CreateCompatibleDC(dc), mask = CreateCompatibleDC(dc), work = CreateCompatibleDC(dc),
        save = CreateCompatibleDC(dc);
    HBITMAP maskBm = CreateBitmap(bm.bmWidth, bm.bmHeight, 1, 1, nullptr);
    HBITMAP workBm = CreateCompatibleBitmap(dc, bm.bmWidth, bm.bmHeight);
    HBITMAP saveBm = CreateBitmap(bm.bmWidth, bm.bmHeight, bm.bmPlanes, bm.bmBitsPixel, nullptr);
    int result = 0;
    if (src && mask && work && save && maskBm && workBm && saveBm) {
        HGDIOBJ oldSrc = SelectObject(src, bitmap), oldMask = SelectObject(mask, maskBm),
                oldWork = SelectObject(work, workBm), oldSave = SelectObject(save, saveBm);
        int32_t w = bm.bmWidth, h = bm.bmHeight;
        // The bitmap's size in the target's logical units.
        SetMapMode(src, GetMapMode(dc));
        POINT size = {w, h};
        DPtoLP(src, &size, 1);
        // The steps below overwrite the caller's bitmap, so its pixels are saved for the copy back
        // at the end.
        BitBlt(save, 0, 0, w, h, src, 0, 0, SRCCOPY);
        // Mask: 1 where the bitmap has the transparent colour.
        COLORREF oldBk = SetBkColor(src, transparent);
        BitBlt(mask, 0, 0, w, h, src, 0, 0, SRCCOPY);
        SetBkColor(src, oldBk);
        // Target under the mask: mask 1 (white) keeps it, 0 (black) clears it.
        BitBlt(work, 0, 0, size.x, size.y, dc, x, y, SRCCOPY);
        SetBkColor(work, RGB(255, 255, 255));
        SetTextColor(work, RGB(0, 0, 0));
        BitBlt(work, 0, 0, w, h, mask, 0, 0, SRCAND);
        // The bitmap cleared where it is transparent (a monochrome copy of
        // the mask ANDs the bitmap with itself, which keeps it).
        SetBkColor(src, RGB(0, 0, 0));
        SetTextColor(src, RGB(255, 255, 255));
        BitBlt(src, 0, 0, w, h, mask, 0, 0, SRCAND);
        // A monochrome bitmap is painted in the target's text colour: its 0
        // bits take the work context's text colour, its 1 bits black.
        SetTextColor(work, GetTextColor(dc));
        SetBkColor(work, RGB(0, 0, 0));
        // For a colour bitmap one side is black at each pixel, so OR picks the other: target OR 0
        // where transparent, 0 OR picture elsewhere.
        BitBlt(work, 0, 0, w, h, src, 0, 0, SRCPAINT);
        BitBlt(dc, x, y, size.x, size.y, work, 0, 0, SRCCOPY);
        BitBlt(src, 0, 0, w, h, save, 0, 0, SRCCOPY);
        // Bitmaps must be out of these contexts before they are deleted or, for the caller's own,
        // selected elsewhere.
        SelectObject(src, oldSrc);
        SelectObject(mask, oldMask);
        SelectObject(work, oldWork);
        SelectObject(save, oldSave);
        result = 1;
    }
    if (maskBm) DeleteObject(maskBm);
    if (workBm) DeleteObject(workBm);
    if (saveBm) DeleteObject(saveBm);
    if (src) DeleteDC(src);
    if (mask) DeleteDC(mask);
    if (work) DeleteDC(work);
    if (save) DeleteDC(save);
    return result;
}

// The edges come as bottom, right, left, top, but PGEObuttonFace takes left, top, right, bottom;
// as all four are int32_t, the compiler does not notice a swap.
HBITMAP makeButtonFace(HDC dc, HBITMAP bitmap, int32_t bottom, int32_t right, int32_t left, int32_t top, int flags,
                       COLORREF transparent)
{
    BITMAP bm{};
    bool picture = bitmap && GetObjectA(bitmap, sizeof bm, &bm);
    HDC info = nullptr;
    int planes, bits;
    if (picture && bm.bmBitsPixel > 1) {
        planes = bm.bmPlanes;
        bits = bm.bmBitsPixel;
    } else {
        // A monochrome picture still gets a face in the colours of the device.
        HDC ref = dc ? dc : (info = CreateICA("DISPLAY", nullptr, nullptr, nullptr));
        planes = ref ? GetDeviceCaps(ref, PLANES) : 1;
        bits = ref ? GetDeviceCaps(ref, BITSPIXEL) : 32;
    }
    if (info) DeleteDC(info);
    PgeoFace f = PGEObuttonFace(picture ? bm.bmWidth : -1, picture ? bm.bmHeight : -1, left, top, right, bottom, flags);
    // f.width and f.height are the last pixel's coordinates: a width of 23 makes a bitmap 24
    // pixels wide.
    HBITMAP face = CreateBitmap(f.width + 1, f.height + 1, (UINT)planes, (UINT)bits, nullptr);
    HDC work = CreateCompatibleDC(dc);
    if (!face || !work) {
        if (face) DeleteObject(face);
        if (work) DeleteDC(work);
        return nullptr;
    }
    HGDIOBJ old = SelectObject(work, face);
    RECT all = {0, 0, f.width + 1, f.height + 1};
    HBRUSH brush = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    if (brush) {
        // A new bitmap has undefined pixels, and a framed button leaves its four corner pixels
        // unpainted, so the whole face is filled first.
        FillRect(work, &all, brush);
        DeleteObject(brush);
    }
    RECT box = {0, 0, f.width, f.height};
    buttonBox(work, &box, flags);
    if (picture) {
        SetTextColor(work, GetSysColor(COLOR_BTNTEXT));
        blitTransparent(work, bitmap, f.x, f.y, transparent);
    }
    SelectObject(work, old);
    DeleteDC(work);
    return face;
}

} // namespace Paint3d
