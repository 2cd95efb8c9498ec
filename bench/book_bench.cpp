// Book store: opening a book and reading one element deep inside it, and
// walking the whole element tree, for books of 1, 10 and 50 MB. Opening reads
// headers and the context paths only, so its cost must not grow with the book.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "bookstore/et.h"
#include "bookstore/etnav.h"
#include "bookstore/etw.h"
#include "core/err.h"

namespace {

// A book of about `megabytes` MB: chapters of sections of paragraphs of text.
std::string makeBook(int megabytes)
{
    std::string db = (std::filesystem::temp_directory_path() / "svnix-book-bench").string();
    std::string name = "B" + std::to_string(megabytes);
    std::string edr = db + "/BOOKS/" + name + "/QOR/" + name + ".EDR";
    // A book made by an earlier call or run is used again, which keeps repeated calls of a
    // benchmark cheap. A change to the layout below therefore shows only after the old book has
    // been removed.
    if (std::filesystem::exists(edr)) return db;
    EtWriter *w = ETWnew(db.c_str(), name.c_str(), false);
    // The folder is returned on failure too; the callers notice when ETopenBook gives them no
    // book.
    if (!w) return db;
    const std::string para = "The quick brown fox jumps over the lazy dog, and the reader follows it through "
                             "chapter and verse of a book far larger than any screen. ";
    // The target is compared with an estimate kept in written, not with the size of the files on
    // disk.
    int64_t target = (int64_t)megabytes * 1024 * 1024, written = 0;
    ETWstartElement(w, "#ROOT", "DOCTYPE=bench", false);
    ETWstartElement(w, "BOOK", nullptr, false);
    for (int ch = 1; written < target; ch++) {
        ETWstartElement(w, "CHAPTER", ("ID=c" + std::to_string(ch)).c_str(), false);
        // Both inner loops test the target as well, so the book can end in the middle of a
        // chapter; the section and the chapter still open are ended as usual.
        for (int s = 0; s < 20 && written < target; s++) {
            ETWstartElement(w, "SECT", nullptr, false);
            ETWstartElement(w, "TITLE", nullptr, false);
            ETWtext(w, "Section title", 13);
            ETWendElement(w);
            for (int p = 0; p < 20 && written < target; p++) {
                ETWstartElement(w, "P", nullptr, false);
                ETWtext(w, para.data(), para.size());
                ETWendElement(w);
                // Adds 64 bytes to the 135 of the text, 199 a paragraph; titles, sections and
                // chapters are not counted. For 1 MB that makes 5270 paragraphs, which fill 13
                // chapters of 400 and part of a 14th.
                written += (int64_t)para.size() + 2 * 24 + 16;
            }
            ETWendElement(w);
        }
        ETWendElement(w);
    }
    ETWfinish(w);
    ETWfree(w);
    return db;
}

void BM_OpenAndReadDeep(benchmark::State &state)
{
    ERRsetLog(nullptr, nullptr);
    int mb = (int)state.range(0);
    // Making the book comes before the loop, so it is not timed.
    std::string db = makeBook(mb);
    std::string name = "B" + std::to_string(mb);
    for (auto _ : state) {
        // Opening and closing belong to each iteration, so the time covers the open as well as the
        // reads.
        EtBook *b = ETopenBook(db.c_str(), name.c_str(), 0);
        if (!b) {
            state.SkipWithError("cannot open the book");
            return;
        }
        // A place about six sevenths through the element numbers: 700 elements give 700 - 100 =
        // 600.
        Eid deep = b->elementCount - b->elementCount / 7;
        benchmark::DoNotOptimize(ETgetText(b, ETnextPreorder(b, deep)));
        benchmark::DoNotOptimize(ETgetContext(b, deep));
        // Climbs from the element through its ancestors until ETparent gives 0.
        for (Eid e = deep; e; e = ETparent(b, e)) benchmark::DoNotOptimize(e);
        ETcloseBook(b);
    }
}

void BM_WalkWholeTree(benchmark::State &state)
{
    ERRsetLog(nullptr, nullptr);
    int mb = (int)state.range(0);
    std::string db = makeBook(mb);
    // Opened once outside the loop, unlike the benchmark above: only the walk is timed.
    EtBook *b = ETopenBook(db.c_str(), ("B" + std::to_string(mb)).c_str(), 0);
    if (!b) {
        state.SkipWithError("cannot open the book");
        return;
    }
    for (auto _ : state) {
        // The inner loop uses a walk up, so each iteration needs a new one.
        EtWalk *w = ETnewWalk(b, 1, 1, 1, 1, 1);
        Eid e;
        int ev;
        int64_t events = 0;
        while (ETwalkNext(w, &e, &ev)) events++;
        ETfreeWalk(w);
        benchmark::DoNotOptimize(events);
    }
    // Reported beside the time so that runs on books of different sizes can be compared per node.
    state.counters["nodes"] = b->elementCount;
    ETcloseBook(b);
}

} // namespace

// The argument is the size of the book in megabytes, which also gives the book its name: 10 opens
// B10.
BENCHMARK(BM_OpenAndReadDeep)->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WalkWholeTree)->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
