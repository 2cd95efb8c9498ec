// A small, bounded stand-in for a coverage-guided fuzzer: it feeds the target
// its seed files and then seeded random mutations of them for a fixed number
// of runs, so the pass is short and repeatable in CI. A crash or a sanitizer
// report fails the test. It ends with the number of runs and the rate of the
// mutated ones: runs a second of the processor time the process spent, so the
// figure stands on a busy machine as on an idle one. Usage: target [-runs=N] [-seed=S]
// [seed files or folders...]
#include <algorithm>
#include <ctime>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

#if defined(__SANITIZE_ADDRESS__)
// Freed blocks wait in a quarantine of 16 MB instead of 256 MB before they
// are used again. One input's allocations stay far below that, so a use after
// free within a run (and within the last several runs) is still caught; with
// the larger quarantine nearly every block a target takes is fresh memory,
// which the system must map and the sanitizer mark, and that cost most
// targets over half their rate. ASAN_OPTIONS still adds to or overrides this.
extern "C" const char *__asan_default_options(void) { return "quarantine_size_mb=16"; }
#endif

static void _addFile(std::vector<std::string> &seeds, const std::filesystem::path &p)
{
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    seeds.push_back(s.str());
}

static void _run(const std::string &s)
{
    // Give the target its own heap copy so reads past the end are caught.
    std::vector<uint8_t> copy(s.begin(), s.end());
    uint8_t *p = copy.empty() ? nullptr : copy.data();
    LLVMFuzzerTestOneInput(p, copy.size());
}

int main(int argc, char **argv)
{
    long runs = 20000;
    unsigned seed = 12345;
    std::vector<std::string> seeds;
    for (int i = 1; i < argc; i++) {
        if (!strncmp(argv[i], "-runs=", 6)) runs = atol(argv[i] + 6);
        else if (!strncmp(argv[i], "-seed=", 6)) seed = (unsigned)atol(argv[i] + 6);
        else {
            std::error_code ec;
            std::filesystem::path p(argv[i]);
            if (std::filesystem::is_directory(p, ec)) {
                // In name order: the file system's own order differs between
                // clones, and with it every mutated input after the seeds.
                std::vector<std::filesystem::path> files;
                for (auto &e : std::filesystem::directory_iterator(p, ec))
                    if (e.is_regular_file()) files.push_back(e.path());
                std::sort(files.begin(), files.end());
                for (auto &f : files) _addFile(seeds, f);
            } else if (std::filesystem::exists(p, ec)) {
                _addFile(seeds, p);
            }
        }
    }
    if (seeds.empty()) seeds.push_back(std::string());
    for (auto &s : seeds) _run(s);

    std::mt19937 rng(seed);
    std::clock_t start = std::clock();
    for (long r = 0; r < runs; r++) {
        std::string s = seeds[rng() % seeds.size()];
        int edits = 1 + (int)(rng() % 8);
        for (int e = 0; e < edits; e++) {
            unsigned op = rng() % 6;
            size_t pos = s.empty() ? 0 : rng() % (s.size() + 1);
            switch (op) {
            case 0: if (!s.empty() && pos < s.size()) s[pos] = (char)(rng() & 0xFF); break;
            case 1: s.insert(s.begin() + (long)pos, (char)(rng() & 0xFF)); break;
            case 2: if (pos < s.size()) s.erase(pos, 1 + rng() % 16); break;
            case 3: if (!s.empty() && pos < s.size()) s[pos] ^= (char)(1u << (rng() % 8)); break;
            case 4: { // an interesting value at a random place
                static const uint32_t vals[] = {0, 1, 0x7F, 0x80, 0xFF, 0x7FFF, 0x8000, 0xFFFF, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu};
                uint32_t v = vals[rng() % (sizeof vals / sizeof vals[0])];
                for (int b = 0; b < 4 && pos + b < s.size(); b++) s[pos + b] = (char)(v >> (8 * (3 - b)));
                break;
            }
            case 5: if (!s.empty()) s.resize(rng() % (s.size() + 1)); break;
            }
        }
        _run(s);
    }
    double seconds = (double)(std::clock() - start) / CLOCKS_PER_SEC;
    printf("fuzz: %ld runs over %zu seeds, no crash, %.0f runs/s\n", runs, seeds.size(),
           seconds > 0 ? (double)runs / seconds : 0.0);
    return 0;
}
