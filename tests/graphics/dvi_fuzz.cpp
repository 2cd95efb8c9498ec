// Fuzz target of the DVI reader: the input is DVI data held in a range of a
// file, with bytes around it that a reader looking outside the range would
// trip over, and then the commands of a page in sound DVI data around it.
// Loading, sizes, fonts and every event, at two scales.
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/bio.h"
#include "core/err.h"
#include "core/os.h"
#include "graphics/dvi.h"
#include "tests/support/filefuzz.h"

namespace {

const char kBefore[] = "\xF8\x02\xDF";
const char kAfter[] = "\x02\x00\x00\x00\x00\xDF";

struct Renderer {
    double h, v;
};

void position(void *owner, double *h, double *v)
{
    Renderer *r = (Renderer *)owner;
    *h = r->h;
    *v = r->v;
}

void quiet(intptr_t, const char *, const char *, int) {}

} // namespace


// One file for every run, written through the block cache: inputs differ in
// length, and bytes a longer input left behind lie outside the range. It is
// in the target's memory folder (on the disk where there is none).
static BioId *_file()
{
    static BioId *file = nullptr;
    if (!file) {
        ERRsetCallback(nullptr, quiet, 0);
        ERRsetLog(nullptr, nullptr);
        std::string path = FUZZfile("graphics_dvi_fuzz.bin");
        FILE *f = OSfopen(path.c_str(), "wb");
        if (!f) return nullptr;
        OSfclose(f);
        file = BIOopen(nullptr, path.c_str(), O_RDWR, 0);
    }
    return file;
}

static void _put(std::string &s, int64_t v, int n)
{
    for (int i = n - 1; i >= 0; i--) s += (char)((v >> (8 * i)) & 0xFF);
}

// The input as the commands of one page of otherwise sound DVI data, so that
// mutations reach the decoder and the events instead of breaking the trailer.
static std::string _wrap(const uint8_t *data, size_t size)
{
    std::string s("\xF7\x02", 2);
    _put(s, 25400000, 4);
    _put(s, 473628672, 4);
    _put(s, 1000, 4);
    s += '\0';
    s += '\x8B';
    s += std::string(40, '\0');
    _put(s, -1, 4);
    s.append((const char *)data, size);
    s += '\x8C';
    int64_t post = (int64_t)s.size();
    s += '\xF8';
    _put(s, 15, 4);
    _put(s, 25400000, 4);
    _put(s, 473628672, 4);
    _put(s, 1000, 4);
    _put(s, 40 << 16, 4);
    _put(s, 80 << 16, 4);
    _put(s, size ? data[0] % 8 : 3, 2); // stack depth
    _put(s, 1, 2);
    s += '\xF9';
    _put(s, post, 4);
    s += "\x02\xDF\xDF\xDF\xDF";
    return s;
}

// Loads size bytes of data placed in the shared file between guard bytes, and
// takes every event at two scales.
static void _run(BioId *file, const uint8_t *data, size_t size)
{
    const int32_t before = (int32_t)sizeof kBefore - 1;
    if (BIOwriteAt(file, kBefore, before, 0) != before ||
        (size && BIOwriteAt(file, data, (int32_t)size, before) != (int32_t)size) ||
        BIOwriteAt(file, kAfter, (int32_t)sizeof kAfter - 1, before + (int64_t)size) != (int32_t)sizeof kAfter - 1)
        return;

    Renderer r = {0, 0};
    DviParser *p = DVInew(&r, position);
    if (p && DVIparse(p, file, before, (int64_t)size) == 0) {
        for (double scale : {1.0, 0.37}) {
            DVIsetScale(p, scale);
            double w, h, d;
            DVIgetSize(p, &w, &h, &d);
            (void)DVImaxFontSize(p);
            DVIrewind(p);
            r.h = r.v = 0;
            DviEvent *e;
            while (DVInextEvent(p, &e) == DVI_EVENT) {
                if (e->kind == DVI_EVENT_MOVE) {
                    r.h += e->dh;
                    r.v += e->dv;
                } else if (e->kind == DVI_EVENT_POSITION) {
                    r.h = e->h;
                    r.v = e->v;
                } else if (e->kind == DVI_EVENT_FONT && e->fontName) {
                    volatile char c = e->fontName[0];
                    (void)c;
                }
            }
        }
    }
    DVIfree(p);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    BioId *file = _file();
    if (!file || size > 1 << 20) return 0;
    _run(file, data, size);
    std::string wrapped = _wrap(data, size);
    _run(file, (const uint8_t *)wrapped.data(), wrapped.size());
    return 0;
}
