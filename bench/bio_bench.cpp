// Block-cached files, IBASE lookups and Huffman decoding: the paths the book
// store and the DVI reader take for every byte and every query term.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/bio.h"
#include "core/huff.h"
#include "core/ibase.h"
#include "core/os.h"

namespace {

// The names passed in are fixed, so each benchmark writes its file anew before the timed loop and
// removes it after.
std::string scratch(const char *name)
{
    std::filesystem::path p = std::filesystem::temp_directory_path() / name;
    return p.string();
}

void BM_BioGetcSequential(benchmark::State &state)
{
    std::string path = scratch("bio_bench.dat");
    FILE *f = OSfopen(path.c_str(), "wb");
    std::vector<char> data(1 << 20, 'x');
    OSfwrite(f, data.data(), data.size());
    OSfclose(f);
    BioId *b = BIOopen(nullptr, path.c_str(), O_RDONLY, 0);
    for (auto _ : state) {
        // Every pass rewinds first; without this the second pass would start at the end of the
        // file and time an empty read.
        BIOseek(b, 0, 0);
        int64_t sum = 0;
        // A negative result ends the pass, so c has to be an int.
        for (int c; (c = BIOgetc(b)) >= 0;) sum += c;
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)data.size());
    BIOclose(b);
    OSremove(path.c_str());
}
BENCHMARK(BM_BioGetcSequential);

void BM_IbaseLookup(benchmark::State &state)
{
    std::string path = scratch("ibase_bench.dat");
    const int n = 20000;
    IbaseFile *w = IBASEcreate(path.c_str(), 1, n, 0);
    for (int i = 0; i < n; i++) {
        // 100003 is prime and larger than n, so the 20000 keys are distinct but out of order: i =
        // 13 gives 102947 % 100003, "term2944".
        std::string key = "term" + std::to_string(i * 7919 % 100003);
        IBASEput(w, key.data(), (int32_t)key.size(), key.data(), (int32_t)key.size(), 0, 0);
    }
    IBASEclose(w);
    IbaseFile *f = IBASEopen(path.c_str(), 1);
    int i = 0;
    for (auto _ : state) {
        // Repeats the formula of the fill loop with the counter wrapped at n, so each lookup asks
        // for a stored key.
        std::string key = "term" + std::to_string((i++ % n) * 7919 % 100003);
        void *data = nullptr;
        benchmark::DoNotOptimize(IBASEget(f, key.data(), (int32_t)key.size(), &data, nullptr, nullptr));
        // The caller frees the data of each lookup, so that cost is part of the time measured.
        OSfree(data);
    }
    IBASEfree(f);
    OSremove(path.c_str());
}
BENCHMARK(BM_IbaseLookup);

void BM_HuffDecode(benchmark::State &state)
{
    // The sentence has 45 characters, so the loop stops after 45 copies, at 2025 bytes.
    std::string text;
    while (text.size() < 2000) text += "The quick brown fox jumps over the lazy dog. ";
    std::vector<unsigned char> enc(4096);
    int32_t n = HUFFencode(text.c_str(), enc.data(), (int32_t)enc.size());
    std::vector<char> out(text.size() + 1);
    for (auto _ : state) benchmark::DoNotOptimize(HUFFdecode(enc.data(), n, out.data(), (int32_t)out.size()));
    // The rate counts decoded text, not the encoded bytes read.
    state.SetBytesProcessed(state.iterations() * (int64_t)text.size());
}
BENCHMARK(BM_HuffDecode);

} // namespace
BENCHMARK_MAIN();
