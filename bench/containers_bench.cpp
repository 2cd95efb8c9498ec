// Containers at 10^6 items: interning and lookup in the string table, the
// number table, and tree insertion and lookup, each beside the standard
// container that does the same work.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/falloc.h"
#include "core/hash.h"
#include "core/tree.h"

namespace {

constexpr int N = 1000000;

// Built on the first call and then shared by the string benchmarks, so making the words must stay
// outside the timed loops; each benchmark calls this before its loop. The fixed seed gives the
// same words in every run.
const std::vector<std::string> &words()
{
    static std::vector<std::string> w = [] {
        std::vector<std::string> v;
        v.reserve(N);
        std::mt19937 rng(1);
        for (int i = 0; i < N; i++) {
            char buf[32];
            // The index after the dash keeps the words distinct even when the generator repeats a
            // number. The longest takes 16 characters, well inside the buffer.
            snprintf(buf, sizeof buf, "w%x-%d", (unsigned)rng(), i);
            v.push_back(buf);
        }
        return v;
    }();
    return w;
}

// The multiples of 8 from 8 to 8000000, each once, in an order set by a fixed seed. None is 0, so
// a key cast to a pointer for the tree is not null. The vector is shared, so a benchmark that
// needs another order sorts a copy.
const std::vector<intptr_t> &shuffled()
{
    static std::vector<intptr_t> v = [] {
        std::vector<intptr_t> k(N);
        for (int i = 0; i < N; i++) k[i] = (intptr_t)(i + 1) * 8;
        std::shuffle(k.begin(), k.end(), std::mt19937(2));
        return k;
    }();
    return v;
}

// ---- String interning and lookup --------------------------------------------

void BM_HASHput_intern(benchmark::State &state)
{
    const auto &w = words();
    for (auto _ : state) {
        HashTable *t = HASHnew(8);
        // Stores i + 1, so the values run from 1 to N and none is 0.
        for (int i = 0; i < N; i++) benchmark::DoNotOptimize(HASHput(t, w[i].c_str(), i + 1));
        // Destroying the table is timed too, as is the set's destructor at the end of each
        // iteration in the next benchmark.
        HASHdestroy(t);
    }
    state.SetItemsProcessed(state.iterations() * N);
}

void BM_std_unordered_set_intern(benchmark::State &state)
{
    const auto &w = words();
    for (auto _ : state) {
        std::unordered_set<std::string> s;
        // Takes the address of the characters held by the set, which insert gives for a new word
        // and for one already there.
        for (int i = 0; i < N; i++) benchmark::DoNotOptimize(s.insert(w[i]).first->c_str());
    }
    state.SetItemsProcessed(state.iterations() * N);
}

void BM_HASHget(benchmark::State &state)
{
    const auto &w = words();
    HashTable *t = HASHnew(8);
    // Filled once before the loop, so only lookups are timed.
    for (int i = 0; i < N; i++) HASHput(t, w[i].c_str(), i + 1);
    for (auto _ : state)
        for (int i = N - 1; i >= 0; i--) benchmark::DoNotOptimize(HASHget(t, w[i].c_str()));
    HASHdestroy(t);
    state.SetItemsProcessed(state.iterations() * N);
}

void BM_std_unordered_map_find(benchmark::State &state)
{
    const auto &w = words();
    std::unordered_map<std::string, intptr_t> m;
    for (int i = 0; i < N; i++) m[w[i]] = i + 1;
    // Each word was stored above, so find does not return end() and its result can be dereferenced
    // unchecked. The words are looked up from the last one stored to the first, as in BM_HASHget.
    for (auto _ : state)
        for (int i = N - 1; i >= 0; i--) benchmark::DoNotOptimize(m.find(w[i])->second);
    state.SetItemsProcessed(state.iterations() * N);
}

// ---- Number keys ---------------------------------------------------------------

void BM_HASHputLong(benchmark::State &state)
{
    const auto &k = shuffled();
    for (auto _ : state) {
        // The number table is told the item count at the start, while the map in the next
        // benchmark starts empty and rehashes as it grows; the two times include that difference.
        LongHashTable *t = HASHnewLong(N);
        for (int i = 0; i < N; i++) HASHputLong(t, k[i], i);
        HASHdestroyLong(t);
    }
    state.SetItemsProcessed(state.iterations() * N);
}

void BM_std_unordered_map_put_number(benchmark::State &state)
{
    const auto &k = shuffled();
    for (auto _ : state) {
        std::unordered_map<intptr_t, intptr_t> m;
        for (int i = 0; i < N; i++) m[k[i]] = i;
    }
    state.SetItemsProcessed(state.iterations() * N);
}

void BM_HASHgetLong(benchmark::State &state)
{
    const auto &k = shuffled();
    LongHashTable *t = HASHnewLong(N);
    for (int i = 0; i < N; i++) HASHputLong(t, k[i], i);
    for (auto _ : state)
        for (int i = N - 1; i >= 0; i--) benchmark::DoNotOptimize(HASHgetLong(t, k[i]));
    HASHdestroyLong(t);
    state.SetItemsProcessed(state.iterations() * N);
}

void BM_std_unordered_map_find_number(benchmark::State &state)
{
    const auto &k = shuffled();
    std::unordered_map<intptr_t, intptr_t> m;
    for (int i = 0; i < N; i++) m[k[i]] = i;
    for (auto _ : state)
        for (int i = N - 1; i >= 0; i--) benchmark::DoNotOptimize(m.find(k[i])->second);
    state.SetItemsProcessed(state.iterations() * N);
}

// ---- Tree ----------------------------------------------------------------------

int byNumber(const void *key, void *data, intptr_t)
{
    // The tree's items are the numbers themselves cast to pointers, so they are compared and must
    // not be dereferenced. Comparing instead of subtracting keeps a wide difference from being cut
    // down to an int: 8 against 16 gives -1, 16 against 8 gives 1, equal numbers 0.
    intptr_t a = (intptr_t)key, b = (intptr_t)data;
    return a < b ? -1 : a > b;
}

// Arg 0: random order, 1: ascending order. Arg 2 (second): nodes from a pool.
void BM_TREEinsert(benchmark::State &state)
{
    // A copy, not a reference: sorting the shared vector in place would give the later benchmarks
    // ascending keys.
    std::vector<intptr_t> k = shuffled();
    if (state.range(0)) std::sort(k.begin(), k.end());
    for (auto _ : state) {
        Falloc *pool = state.range(1) ? FALLOCnew() : nullptr;
        // Set before the first insertion, so that the nodes come from chunks of 1 MiB.
        if (pool) FALLOCsetChunkSize(pool, 1 << 20);
        Tree *t = TREEnew(0, byNumber, 1, pool);
        for (int i = 0; i < N; i++) TREEinsert(t, (void *)k[i]);
        // The tree goes before the pool, because its nodes lie in the pool's memory.
        TREEdestroy(t);
        FALLOCdestroy(pool);
    }
    state.SetItemsProcessed(state.iterations() * N);
}

void BM_std_map_insert(benchmark::State &state)
{
    std::vector<intptr_t> k = shuffled();
    if (state.range(0)) std::sort(k.begin(), k.end());
    for (auto _ : state) {
        std::map<intptr_t, void *> m;
        // The key is stored as the value too, since the tree holds one pointer per item that
        // serves as both.
        for (int i = 0; i < N; i++) m.emplace(k[i], (void *)k[i]);
    }
    state.SetItemsProcessed(state.iterations() * N);
}

void BM_TREEfind(benchmark::State &state)
{
    const auto &k = shuffled();
    Tree *t = TREEnew(0, byNumber, 1, nullptr);
    // Inserted in shuffled order; the benchmark of a sorted build further down is the counterpart.
    for (int i = 0; i < N; i++) TREEinsert(t, (void *)k[i]);
    for (auto _ : state)
        for (int i = N - 1; i >= 0; i--) benchmark::DoNotOptimize(TREEfind(t, (void *)k[i]));
    TREEdestroy(t);
    state.SetItemsProcessed(state.iterations() * N);
}

void BM_std_map_find(benchmark::State &state)
{
    const auto &k = shuffled();
    std::map<intptr_t, void *> m;
    for (int i = 0; i < N; i++) m.emplace(k[i], (void *)k[i]);
    for (auto _ : state)
        for (int i = N - 1; i >= 0; i--) benchmark::DoNotOptimize(m.find(k[i])->second);
    state.SetItemsProcessed(state.iterations() * N);
}

// Lookups in a tree built from ascending input: the newest items sit near the
// root, the oldest about one level deeper per five insertions.
void BM_TREEfind_after_sorted_build(benchmark::State &state)
{
    const auto &k = shuffled();
    Tree *t = TREEnew(0, byNumber, 1, nullptr);
    // Inserts the same numbers that shuffled() holds, but ascending, so each key looked up below
    // is in the tree.
    for (int i = 1; i <= N; i++) TREEinsert(t, (void *)((intptr_t)i * 8));
    // The first 1000 shuffled keys are a sample spread over the whole range, so old and new items
    // are both looked up. The item count below is 1000 per iteration to match, not N.
    for (auto _ : state)
        for (int i = 0; i < 1000; i++) benchmark::DoNotOptimize(TREEfind(t, (void *)k[i]));
    TREEdestroy(t);
    state.SetItemsProcessed(state.iterations() * 1000);
}

} // namespace

BENCHMARK(BM_HASHput_intern)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_std_unordered_set_intern)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HASHget)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_std_unordered_map_find)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HASHputLong)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_std_unordered_map_put_number)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HASHgetLong)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_std_unordered_map_find_number)->Unit(benchmark::kMillisecond);
// All four pairs of order and allocation; the map below has no pool and takes the order alone.
BENCHMARK(BM_TREEinsert)->ArgNames({"sorted", "pool"})->Args({0, 0})->Args({0, 1})->Args({1, 0})->Args({1, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_std_map_insert)->ArgName("sorted")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TREEfind)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_std_map_find)->Unit(benchmark::kMillisecond);
// One iteration here is 1000 lookups against a million in BM_TREEfind, so compare the items per
// second, not the times.
BENCHMARK(BM_TREEfind_after_sorted_build)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
