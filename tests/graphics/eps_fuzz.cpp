// Fuzz target: EPS previews through IMGread, in both row layouts, with the display bitmap.
#include <cstdint>
#include <cstdio>

#include "core/err.h"
#include "graphics/img.h"

static void _quiet(intptr_t, const char *, const char *, int) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0) return 0;
    ERRsetCallback(nullptr, _quiet, 0);
    IMGsetMaxBytes(1 << 22); // keeps each run small; the limit itself is tested elsewhere
    for (int mode : {1, 0}) {
        FILE *f = fmemopen((void *)data, size, "rb");
        if (!f) return 0;
        ImageBuffer *image = IMGread(f, mode);
        if (image) IMGdisplayDib(image);
        IMGfree(image);
        fclose(f);
    }
    return 0;
}
