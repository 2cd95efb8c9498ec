// Fuzz target: image files of every format through IMGread, in both row
// layouts, with the display bitmap. One target per format is built from this
// file, each seeded with files of its own format (data/<format>/), so the
// mutations stay near that reader.
#include <cstdint>
#include <cstdio>

#include "core/err.h"
#include "graphics/img.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0) return 0;
    ERRsetCallback(nullptr, nullptr, 0); // no listener: reports are formatted, not emitted
    ERRsetLog(nullptr, nullptr);
    IMGsetMaxBytes(1 << 22); // keeps each run small; the limit itself is tested elsewhere
    // A temporary stream serves both builds (memory streams are a glibc extension).
    FILE *f = tmpfile();
    if (!f) return 0;
    if (fwrite(data, 1, size, f) != size) {
        fclose(f);
        return 0;
    }
    for (int mode : {1, 0}) {
        rewind(f);
        ImageBuffer *image = IMGread(f, mode);
        if (image) IMGdisplayDib(image);
        IMGfree(image);
    }
    fclose(f);
    return 0;
}
