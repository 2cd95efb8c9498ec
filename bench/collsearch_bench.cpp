// Collection search over 10,000 books, as a user runs it: `bookquery -c` on
// the collection's library index, process start included, for a word, for
// phrases and distances (counted from the library index's word positions) and
// for a phrase inside an element (which each book the library index names is
// searched for in its own index). The books are made once in the folder given (default: the
// temporary directory): chapters of paragraphs of this repository's README,
// each book from another place of it, with their indexes and the library
// index. Own timing loop: each run is timed alone, p50 and p95 printed.
//
//   collsearch_bench [FOLDER] [BOOKS] [REPETITIONS]
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/benchtext.h"
#include "bookstore/etw.h"
#include "bookstore/idxw.h"
#include "bookstore/libidx.h"
#include "bookstore/libidxw.h"
#include "core/err.h"

#ifndef COLLSEARCH_BENCH_CORPUS
#define COLLSEARCH_BENCH_CORPUS "README.md"
#endif
#ifndef COLLSEARCH_BENCH_BOOKQUERY
#define COLLSEARCH_BENCH_BOOKQUERY "bookquery"
#endif

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

std::string bookName(int i)
{
    char name[16];
    snprintf(name, sizeof name, "B%05d", i);
    return name;
}

// Book i: two chapters of three paragraphs from place i * 7 of the corpus.
bool writeBook(const std::string &db, int i, const std::vector<std::string> &paras)
{
    std::string name = bookName(i);
    EtWriter *w = ETWnew(db.c_str(), name.c_str(), false);
    if (!w) return false;
    ETWstartElement(w, "#ROOT", "DOCTYPE=bench", false);
    ETWstartElement(w, "BOOK", nullptr, false);
    for (int ch = 0; ch < 2; ch++) {
        ETWstartElement(w, "CHAPTER", nullptr, false);
        for (int p = 0; p < 3; p++) {
            const std::string &t = paras[((size_t)i * 7 + (size_t)ch * 3 + (size_t)p) % paras.size()];
            ETWstartElement(w, "P", nullptr, false);
            ETWtext(w, t.data(), t.size());
            ETWendElement(w);
        }
        ETWendElement(w);
    }
    ETWendElement(w);
    ETWendElement(w);
    bool ok = ETWfinish(w);
    ETWfree(w);
    return ok && IDXWbuildBook(db.c_str(), name.c_str());
}

bool makeCollection(const std::string &db, int books)
{
    // A library index written before the word positions is written again.
    std::string stamp = db + "/LIBIDX/" LIBIDX_WORDS_FILE;
    if (std::filesystem::exists(stamp)) return true;
    std::vector<std::string> paras = BENCHparagraphs(COLLSEARCH_BENCH_CORPUS);
    if (paras.empty()) return false;
    std::vector<std::string> names;
    for (int i = 0; i < books; i++) {
        if (!std::filesystem::exists(db + "/BOOKS/" + bookName(i) + "/INDEX") && !writeBook(db, i, paras)) return false;
        names.push_back(bookName(i));
    }
    std::vector<const char *> dbs(names.size(), db.c_str()), ptrs;
    for (const std::string &n : names) ptrs.push_back(n.c_str());
    return LIBIDXWbuild((db + "/LIBIDX").c_str(), books, dbs.data(), ptrs.data(), nullptr);
}

// One run of bookquery -c: its time and the count it printed (-1: failed).
double runQuery(const std::string &lib, const std::string &query, int *hits)
{
    std::string out = std::filesystem::temp_directory_path() / "collsearch-bench.out";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const char *argv[] = {COLLSEARCH_BENCH_BOOKQUERY, "-c", lib.c_str(), query.c_str(), nullptr};
    Clock::time_point t = Clock::now();
    pid_t pid = 0;
    int status = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, (char *const *)argv, environ) == 0) waitpid(pid, &status, 0);
    double ms = msSince(t);
    posix_spawn_file_actions_destroy(&actions);
    *hits = -1;
    std::ifstream in(out);
    std::string line, last;
    while (std::getline(in, line)) last = line;
    if (status == 0 && sscanf(last.c_str(), "%d hits", hits) != 1) *hits = -1;
    return ms;
}

struct Stats {
    std::vector<double> ms;
    double pct(double p)
    {
        std::vector<double> v = ms;
        std::sort(v.begin(), v.end());
        return v.empty() ? 0 : v[std::min(v.size() - 1, (size_t)(p / 100.0 * (double)v.size()))];
    }
};

} // namespace

int main(int argc, char **argv)
{
    ERRsetLog(nullptr, nullptr);
    std::string db = argc > 1 ? argv[1] : (std::filesystem::temp_directory_path() / "svnix-collsearch-bench").string();
    int books = argc > 2 ? atoi(argv[2]) : 10000;
    int reps = argc > 3 ? atoi(argv[3]) : 20;
    std::filesystem::create_directories(db);
    Clock::time_point t = Clock::now();
    if (!makeCollection(db, books)) {
        printf("cannot make the collection in %s\n", db.c_str());
        return 1;
    }
    printf("%d books ready in %.1f s\n", books, msSince(t) / 1000);
    std::string lib = db + "/LIBIDX";
    const char *queries[] = {"reader",         "window and book",         "\"the book\"",
                             "\"book window\"", "\"text view\"",           "\"a whole collection\"",
                             "\"text vi*\"",    "\"text view\" inside <p>"};
    for (const char *q : queries) {
        Stats s;
        int hits = -1;
        for (int i = 0; i < reps; i++) s.ms.push_back(runQuery(lib, q, &hits));
        printf("bookquery -c %-24s %5d books  n=%3zu  p50 %8.2f ms  p95 %8.2f ms\n", q, hits, s.ms.size(), s.pct(50),
               s.pct(95));
    }
    return 0;
}
