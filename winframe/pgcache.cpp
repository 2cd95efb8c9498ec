// Context caches on the API context, and BMP pictures through the graphics
// readers (the one BMP parser of the program).
#include "winframe/pgcache.h"

#include <windows.h>

#include <new>

#include "core/os.h"
#include "core/path.h"
#include "graphics/img.h"
#include "winframe/pdraw.h"
#include "winframe/pg.h"

namespace {

// Keeps the drawing caches in the context's one `caches` slot and turns BMP files into device
// bitmaps. The wrapper class lets the context delete its base pointer and still have the Pcaches
// destroyed. PGCACHEof makes the wrapper on first use, and the text, named-data and bitmap
// functions reach the caches through it; the context's named-data methods are thin forwards to the
// same functions. The picture reader and the picture release function are handed to the cache as a
// pair, so what one builds the other must be able to free.
class PdrawCaches : public PgCaches {
public:
    Pcaches *caches = nullptr;
    ~PdrawCaches() override { PCACHEdestroy(caches); }
};

} // namespace

// The returned picture owns its bitmap and goes back through PGCACHEfreePicture. The stream is not
// closed here; that stays with the caller.
Ppicture *PGCACHEreadBitmapFile(FILE *stream)
{
    if (!stream) return nullptr;
    ImageBuffer *image = IMGreadFile(stream, 1); // bottom-up rows padded to 32 bits
    if (!image) return nullptr;
    // Another image format leaves dib null, so the code falls through to IMGfree and returns NULL.
    ImgDib *dib = image->format == IMG_BMP ? IMGdisplayDib(image) : nullptr;
    Ppicture *picture = nullptr;
    if (dib) {
        PdibInfo info;
        PdrawDibInfo(dib, &info);
        HDC display = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
        HBITMAP bm = nullptr;
        if (display && info.header.biBitCount == 1) {
            // A two-colour picture stays monochrome, so that it can be
            // painted in any foreground colour.
            bm = CreateBitmap(IMGwidth(image), IMGheight(image), 1, 1, nullptr);
            // SetDIBits returns the number of scan lines copied, so 0 means failure and the
            // unfilled bitmap is dropped.
            if (bm && !SetDIBits(display, bm, 0, (UINT)IMGheight(image), IMGpixels(image), (BITMAPINFO *)&info,
                                 DIB_RGB_COLORS)) {
                DeleteObject(bm);
                bm = nullptr;
            }
        } else if (display) {
            bm = CreateDIBitmap(display, &info.header, CBM_INIT, IMGpixels(image), (BITMAPINFO *)&info,
                                DIB_RGB_COLORS);
        }
        if (display) DeleteDC(display);
        picture = bm ? (Ppicture *)OScalloc(sizeof(Ppicture)) : nullptr;
        if (picture) {
            picture->kind = PPICTURE_BITMAP;
            picture->width = IMGwidth(image);
            picture->height = IMGheight(image);
            picture->bitmap = bm;
            int bits = info.header.biBitCount;
            // A 4-bit file with biClrUsed 0 counts 16 colours, one with biClrUsed 10 counts 10,
            // and a 24-bit file without a table counts 0.
            picture->colors = info.header.biClrUsed ? (int32_t)info.header.biClrUsed : bits <= 8 ? 1 << bits : 0;
        } else if (bm) {
            // Without a picture record nothing would own the bitmap, and the GDI handle would
            // leak.
            DeleteObject(bm);
        }
    }
    // The bitmap holds its own copy of the pixels by now, so the image can go on success and
    // failure alike.
    IMGfree(image);
    return picture;
}

void PGCACHEfreePicture(Ppicture *picture)
{
    if (!picture) return;
    if (picture->bitmap) DeleteObject((HBITMAP)picture->bitmap);
    OSfree(picture);
}

Pcaches *PGCACHEof(Pg *g)
{
    if (!g) return nullptr;
    // The cast gives null both for an empty slot and for a foreign object; the next test tells
    // them apart and leaves a foreign object in place.
    if (PdrawCaches *mine = dynamic_cast<PdrawCaches *>(g->caches)) return mine->caches;
    if (g->caches) return nullptr; // the slot holds something else
    PdrawCaches *made = new (std::nothrow) PdrawCaches();
    if (!made) return nullptr;
    made->caches = PCACHEnew(PGCACHEreadBitmapFile, PGCACHEfreePicture);
    // The slot is filled only once both objects exist, so after a failure it is still empty and
    // the next call tries again.
    if (!made->caches) {
        delete made;
        return nullptr;
    }
    g->caches = made;
    return made->caches;
}

const char *PGCACHElookupText(Pg *g, int number, bool cache)
{
    return PCACHElookupText(PGCACHEof(g), number, cache);
}

bool PGCACHEputNamedData(Pg *g, const char *name, const void *data, uint32_t length)
{
    return PCACHEputNamedData(PGCACHEof(g), name, data, length);
}

bool PGCACHEgetNamedData(Pg *g, const char *name, void **data, uint32_t *length)
{
    return PCACHEgetNamedData(PGCACHEof(g), name, data, length);
}

void PGCACHEremoveNamedData(Pg *g, const char *name) { PCACHEremoveNamedData(PGCACHEof(g), name); }

// The context's own names for the same store (declared with the context).
bool Pg::putNamedData(const char *name, const void *data, uint32_t length)
{
    return PGCACHEputNamedData(this, name, data, length);
}
bool Pg::getNamedData(const char *name, void **data, uint32_t *length)
{
    return PGCACHEgetNamedData(this, name, data, length);
}
void Pg::removeNamedData(const char *name) { PGCACHEremoveNamedData(this, name); }

bool PGCACHEgetBitmap(Pg *g, const char *name, const char *path, Ppicture **picture)
{
    char formed[256];
    // A path given by the caller is passed on unchanged. Otherwise the name is placed below the
    // data directory, and *picture is cleared first so that an early false leaves no stale
    // pointer.
    if (!path && g && g->dataDir) {
        // The context's data directory, when it has one.
        if (picture) *picture = nullptr;
        if (!name || !PATHformat(formed, PATH_BITMAP_BMP, g->dataDir, name)) return false;
        path = formed;
    }
    return PCACHEgetBitmap(PGCACHEof(g), name, path, picture);
}
