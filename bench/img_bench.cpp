// Decoding speed of the image readers on large peer-made files, with the
// netpbm or libtiff decoder of the same file timed in the same run. The files
// are the graphics test fixtures of the build tree (build/tests/graphics/
// fixtures beside this program's folder, or SVNIX_IMG_FIXTURES).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

#include "core/err.h"
#include "core/os.h"
#include "graphics/img.h"

static std::string _fixture(const std::string &name)
{
    const char *dir = getenv("SVNIX_IMG_FIXTURES");
    if (dir) return std::string(dir) + "/" + name;
    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    std::string here = n > 0 ? std::string(exe, (size_t)n) : std::string(".");
    here = here.substr(0, here.rfind('/'));
    return here + "/../tests/graphics/fixtures/" + name;
}

static void _quiet(intptr_t, const char *, const char *, int) {}

static void _decode(benchmark::State &state, const char *name)
{
    ERRsetCallback(nullptr, _quiet, 0);
    std::string path = _fixture(name);
    FILE *f = OSfopen(path.c_str(), "rb");
    if (!f) {
        state.SkipWithError(("missing fixture " + path).c_str());
        return;
    }
    int64_t bytes = 0;
    for (auto _ : state) {
        ImageBuffer *image = IMGread(f, 1);
        if (!image) {
            state.SkipWithError("not decoded");
            break;
        }
        bytes = image->pixelBytes;
        benchmark::DoNotOptimize(image->pixels);
        IMGfree(image);
    }
    OSfclose(f);
    state.counters["pixelBytes"] = (double)bytes;
}

// The peer decoder writing its PNM output to /dev/null, process start included.
static void _peer(benchmark::State &state, const char *tool, const char *name)
{
    std::string path = _fixture(name);
    if (access(path.c_str(), R_OK) != 0) {
        state.SkipWithError(("missing fixture " + path).c_str());
        return;
    }
    std::string cmd = std::string(tool) + " '" + path + "' >/dev/null 2>&1";
    for (auto _ : state)
        if (system(cmd.c_str()) != 0) {
            state.SkipWithError("peer failed");
            break;
        }
}

#define IMG_PAIR(label, file, tool)                                                                \
    static void BM_##label##_svnix(benchmark::State &s) { _decode(s, file); }                       \
    static void BM_##label##_peer(benchmark::State &s) { _peer(s, tool, file); }                    \
    BENCHMARK(BM_##label##_svnix)->Unit(benchmark::kMillisecond);                                   \
    BENCHMARK(BM_##label##_peer)->Unit(benchmark::kMillisecond)

IMG_PAIR(Pbm640x480, "big.pbm", "pnmtopnm");
IMG_PAIR(Pgm1024x768, "big.pgm", "pnmtopnm");
IMG_PAIR(Ppm800x600, "big.ppm", "pnmtopnm");
IMG_PAIR(Gif1024x768, "big.gif", "giftopnm");
IMG_PAIR(Sun800x600, "big.ras", "rasttopnm");
IMG_PAIR(Bmp800x600x24, "big.bmp", "bmptopnm");
// No peer decodes EPS previews or headered G4 files.
static void BM_Eps640x480_svnix(benchmark::State &s) { _decode(s, "big.eps"); }
BENCHMARK(BM_Eps640x480_svnix)->Unit(benchmark::kMillisecond);
IMG_PAIR(G4A4at300dpi, "a4.tif", "tifftopnm");
IMG_PAIR(LzwRgbTiff800x600, "bigl.tif", "tifftopnm");
IMG_PAIR(LzwGreyTiff1024x768, "biglg.tif", "tifftopnm");
static void BM_G4A4Headered_svnix(benchmark::State &s) { _decode(s, "a4.g4"); }
BENCHMARK(BM_G4A4Headered_svnix)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
