// Decoding speed of the image readers beside the libraries that decode the
// same files (libtiff, giflib, libnetpbm), in one process on the same bytes in
// memory. The pictures are made at build time by mkimages.sh (an A4 page at
// 300 dpi, a dithered photograph, a diagram) into the folder images/ beside
// this program, or SVNIX_BENCH_IMAGES. Each decoder's fastest iteration is
// kept; the program ends with a table of both times and their ratio (peer
// time / ours: at or above 1 we are as fast).
#include <benchmark/benchmark.h>

#include <gif_lib.h>
#include <netpbm/pam.h>
#include <netpbm/pbm.h>
#include <netpbm/pgm.h>
#include <netpbm/ppm.h>
#include <tiffio.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/err.h"
#include "core/os.h"
#include "graphics/img.h"

namespace {

std::string imagePath(const std::string &name)
{
    const char *dir = getenv("SVNIX_BENCH_IMAGES");
    if (dir) return std::string(dir) + "/" + name;
    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    std::string here = n > 0 ? std::string(exe, (size_t)n) : std::string(".");
    return here.substr(0, here.rfind('/')) + "/images/" + name;
}

std::map<std::string, std::string> g_files;

// The bytes of a picture, read once.
const std::string *fileBytes(const std::string &name)
{
    auto it = g_files.find(name);
    if (it != g_files.end()) return &it->second;
    FILE *f = fopen(imagePath(name).c_str(), "rb");
    if (!f) return nullptr;
    std::string s;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    fclose(f);
    return &(g_files[name] = s);
}

FILE *memoryStream(const std::string *bytes)
{
    return fmemopen((void *)bytes->data(), bytes->size(), "rb");
}

// The fastest iteration of each decoder, in seconds: row label -> (ours, peer).
struct Best {
    double ours = 0, peer = 0;
    std::string peerName;
};
std::map<std::string, Best> g_best;
std::vector<std::string> g_order;

void keep(double *slot, double seconds)
{
    if (*slot == 0 || seconds < *slot) *slot = seconds;
}

void quiet(intptr_t, const char *, const char *, int) {}

// ---- Decoders: each decodes the whole image into memory once ---------------

// Our readers get the stream and the same bytes in memory, as libtiff gets
// them mapped.
bool decodeOurs(const std::string *bytes)
{
    FILE *f = memoryStream(bytes);
    ImageBuffer *image = IMGreadMapped(f, (const uint8_t *)bytes->data(), (int64_t)bytes->size(), 1);
    fclose(f);
    if (!image) return false;
    benchmark::DoNotOptimize(image->pixels);
    IMGfree(image);
    return true;
}

bool decodeNetpbm(const std::string *bytes)
{
    FILE *f = memoryStream(bytes);
    int cols, rows, format;
    char magic = (*bytes)[1];
    if (magic == '4') {
        pbm_readpbminit(f, &cols, &rows, &format);
        int rowBytes = pbm_packed_bytes(cols);
        unsigned char *image = (unsigned char *)malloc((size_t)rowBytes * rows);
        for (int y = 0; y < rows; y++) pbm_readpbmrow_packed(f, image + (size_t)y * rowBytes, cols, format);
        benchmark::DoNotOptimize(image);
        free(image);
    } else if (magic == '5') {
        gray maxval;
        gray **image = pgm_readpgm(f, &cols, &rows, &maxval);
        benchmark::DoNotOptimize(image);
        pgm_freearray(image, rows);
    } else {
        pixval maxval;
        pixel **image = ppm_readppm(f, &cols, &rows, &maxval);
        benchmark::DoNotOptimize(image);
        ppm_freearray(image, rows);
    }
    fclose(f);
    return true;
}

struct MemoryReader {
    const std::string *bytes;
    size_t at;
};

int gifRead(GifFileType *gif, GifByteType *out, int n)
{
    MemoryReader *r = (MemoryReader *)gif->UserData;
    size_t k = r->bytes->size() - r->at < (size_t)n ? r->bytes->size() - r->at : (size_t)n;
    memcpy(out, r->bytes->data() + r->at, k);
    r->at += k;
    return (int)k;
}

bool decodeGiflib(const std::string *bytes)
{
    MemoryReader r = {bytes, 0};
    int error = 0;
    GifFileType *gif = DGifOpen(&r, gifRead, &error);
    if (!gif) return false;
    bool ok = DGifSlurp(gif) == GIF_OK;
    benchmark::DoNotOptimize(gif->SavedImages);
    DGifCloseFile(gif, &error);
    return ok;
}

tsize_t tiffRead(thandle_t h, tdata_t out, tsize_t n)
{
    MemoryReader *r = (MemoryReader *)h;
    size_t k = r->bytes->size() - r->at < (size_t)n ? r->bytes->size() - r->at : (size_t)n;
    memcpy(out, r->bytes->data() + r->at, k);
    r->at += k;
    return (tsize_t)k;
}
tsize_t tiffWrite(thandle_t, tdata_t, tsize_t) { return 0; }
toff_t tiffSeek(thandle_t h, toff_t off, int whence)
{
    MemoryReader *r = (MemoryReader *)h;
    r->at = whence == SEEK_SET ? off : whence == SEEK_CUR ? r->at + off : r->bytes->size() + off;
    return r->at;
}
int tiffClose(thandle_t) { return 0; }
toff_t tiffSize(thandle_t h) { return ((MemoryReader *)h)->bytes->size(); }
// The file is handed to libtiff as mapped memory, its fastest way of reading.
int tiffMap(thandle_t h, tdata_t *base, toff_t *size)
{
    MemoryReader *r = (MemoryReader *)h;
    *base = (tdata_t)r->bytes->data();
    *size = r->bytes->size();
    return 1;
}
void tiffUnmap(thandle_t, tdata_t, toff_t) {}

// 8-bit RGB samples, n pixels, to one index each through libnetpbm's colour
// hash, indexes given in order of first appearance (as our readers reduce
// 24-bit pictures). False past 256 colours.
bool indexNetpbm(const unsigned char *rgb, int64_t n, unsigned char *index)
{
    colorhash_table hash = ppm_alloccolorhash();
    int colours = 0;
    bool ok = true;
    for (int64_t i = 0; ok && i < n; i++, rgb += 3) {
        pixel p;
        PPM_ASSIGN(p, rgb[0], rgb[1], rgb[2]);
        int k = ppm_lookupcolor(hash, &p);
        if (k < 0) {
            ok = colours < 256 && ppm_addtocolorhash(hash, &p, colours) >= 0;
            k = colours++;
        }
        index[i] = (unsigned char)k;
    }
    ppm_freecolorhash(hash);
    return ok;
}

// libtiff reads the strips; with `index`, the 24-bit RGB samples are then
// reduced to an indexed picture by libnetpbm's colour hash.
bool decodeLibtiff(const std::string *bytes, bool index = false)
{
    MemoryReader r = {bytes, 0};
    TIFF *tif = TIFFClientOpen("memory", "rm", (thandle_t)&r, tiffRead, tiffWrite, tiffSeek, tiffClose, tiffSize,
                               tiffMap, tiffUnmap);
    if (!tif) return false;
    tmsize_t stripSize = TIFFStripSize(tif);
    uint32_t strips = TIFFNumberOfStrips(tif);
    unsigned char *image = (unsigned char *)malloc((size_t)stripSize * strips);
    bool ok = image != nullptr;
    for (uint32_t s = 0; ok && s < strips; s++)
        ok = TIFFReadEncodedStrip(tif, s, image + (size_t)s * stripSize, stripSize) >= 0;
    benchmark::DoNotOptimize(image);
    if (ok && index) {
        uint32_t width = 0, height = 0;
        uint16_t samples = 0, bits = 0;
        TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
        TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
        TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
        TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
        int64_t n = (int64_t)width * height;
        unsigned char *indexed = (unsigned char *)malloc((size_t)n);
        ok = samples == 3 && bits == 8 && indexed && indexNetpbm(image, n, indexed);
        benchmark::DoNotOptimize(indexed);
        free(indexed);
    }
    free(image);
    TIFFClose(tif);
    return ok;
}

enum Peer { NONE, NETPBM, GIFLIB, LIBTIFF, LIBTIFF_NETPBM_INDEX };
const char *const peerNames[] = {"-", "libnetpbm", "giflib", "libtiff", "libtiff+netpbm-hash"};

void runDecoder(benchmark::State &state, const std::string &label, const std::string &file, Peer peer, bool ours)
{
    const std::string *bytes = fileBytes(file);
    if (!bytes) {
        state.SkipWithError(("missing picture " + imagePath(file)).c_str());
        return;
    }
    Best &best = g_best[label];
    best.peerName = peerNames[peer];
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        bool ok = ours ? decodeOurs(bytes)
                       : peer == NETPBM   ? decodeNetpbm(bytes)
                       : peer == GIFLIB ? decodeGiflib(bytes)
                                        : decodeLibtiff(bytes, peer == LIBTIFF_NETPBM_INDEX);
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (!ok) {
            state.SkipWithError("not decoded");
            return;
        }
        keep(ours ? &best.ours : &best.peer, s);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)bytes->size());
}

// One row of the table: our reader on `ours`, the peer on `peerFile` (the same
// data; a headered G4 or CALS file's peer reads the same strip in a TIFF).
void row(const char *label, const char *ours, Peer peer, const char *peerFile = nullptr)
{
    std::string l = label, o = ours, p = peerFile ? peerFile : ours;
    g_order.push_back(l);
    benchmark::RegisterBenchmark((l + "/ours").c_str(), [=](benchmark::State &s) { runDecoder(s, l, o, peer, true); })
        ->Unit(benchmark::kMillisecond)
        ->MinTime(0.3);
    if (peer != NONE)
        benchmark::RegisterBenchmark((l + "/" + peerNames[peer]).c_str(),
                                     [=](benchmark::State &s) { runDecoder(s, l, p, peer, false); })
            ->Unit(benchmark::kMillisecond)
            ->MinTime(0.3);
}

} // namespace

int main(int argc, char **argv)
{
    pm_init("img_bench", 0);
    TIFFSetWarningHandler(nullptr);
    TIFFSetErrorHandler(nullptr);
    ERRsetCallback(nullptr, quiet, 0);

    row("PBM page A4 300 dpi", "page.pbm", NETPBM);
    row("PGM photo 1024x768", "photo.pgm", NETPBM);
    row("PPM photo 256 colours", "photo.ppm", NETPBM);
    row("GIF diagram", "diagram.gif", GIFLIB);
    row("GIF photo", "photo.gif", GIFLIB);
    row("Sun raster photo", "photo.ras", NONE);
    row("BMP photo 8 bits", "photo8.bmp", NONE);
    row("BMP photo 24 bits", "photo24.bmp", NONE);
    row("TIFF none grey", "grey_none.tif", LIBTIFF);
    row("TIFF none RGB", "rgb_none.tif", LIBTIFF);
    // For information: the same job as ours (24-bit rows to an indexed
    // picture of at most 256 colours), libtiff's read then libnetpbm's hash.
    row("TIFF none RGB, indexed", "rgb_none.tif", LIBTIFF_NETPBM_INDEX);
    row("TIFF PackBits page", "page_pb.tif", LIBTIFF);
    row("TIFF PackBits grey", "grey_pb.tif", LIBTIFF);
    row("TIFF LZW palette diagram", "pal_diagram.tif", LIBTIFF);
    row("TIFF LZW palette photo", "pal_photo.tif", LIBTIFF);
    row("TIFF LZW grey", "grey_lzw.tif", LIBTIFF);
    row("TIFF LZW grey predictor 2", "grey_lzw2.tif", LIBTIFF);
    row("TIFF LZW RGB", "rgb_lzw.tif", LIBTIFF);
    row("TIFF LZW RGB predictor 2", "rgb_lzw2.tif", LIBTIFF);
    row("TIFF Group 4 A4 300 dpi", "page_g4.tif", LIBTIFF);
    row("G4 headered A4", "page.g4", LIBTIFF, "page_g4.tif");
    row("CALS A4", "page.cal", LIBTIFF, "page_g4.tif");

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    printf("\n| file | ours | best peer | ratio |\n|---|---|---|---|\n");
    for (const std::string &l : g_order) {
        const Best &b = g_best[l];
        if (b.ours == 0) continue;
        if (b.peer > 0)
            printf("| %s | %.3f ms | %s %.3f ms | %.2f |\n", l.c_str(), b.ours * 1e3, b.peerName.c_str(), b.peer * 1e3,
                   b.peer / b.ours);
        else
            printf("| %s | %.3f ms | - | - |\n", l.c_str(), b.ours * 1e3);
    }
    return 0;
}
