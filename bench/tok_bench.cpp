// Tokenizer speed: events per second over the largest document of the peer
// comparison corpus (prepared by tests/peer/tok_peer.py), with onsgmls -s timed
// on the same file in the same run. Without a prepared corpus a generated
// document of the same shape is read and onsgmls is skipped.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/err.h"
#include "sgml/tok.h"

namespace fs = std::filesystem;

static void _quiet(intptr_t, const char *, const char *, int) {}

// The largest doc-* file below a run-* folder of the peer work folder.
static fs::path _findCorpusDocument(void)
{
    std::string candidates[] = {
        getenv("TOK_BENCH_WORK") ? getenv("TOK_BENCH_WORK") : "",
        "tests/peer/work",
        "../tests/peer/work",
    };
    fs::path best;
    uintmax_t bestSize = 0;
    for (auto &c : candidates) {
        std::error_code ec;
        if (c.empty() || !fs::is_directory(c, ec)) continue;
        for (auto &run : fs::directory_iterator(c, ec)) {
            if (!run.is_directory() || run.path().filename().string().rfind("run-doc-", 0) != 0) continue;
            for (auto &f : fs::directory_iterator(run.path(), ec)) {
                if (f.path().filename().string().rfind("doc-", 0) != 0) continue;
                uintmax_t size = fs::file_size(f.path(), ec);
                if (!ec && size > bestSize) {
                    bestSize = size;
                    best = fs::absolute(f.path());
                }
            }
        }
        if (!best.empty()) break;
    }
    return best;
}

static fs::path _generatedDocument(void)
{
    fs::path p = fs::temp_directory_path() / "tok_bench_generated.sgm";
    FILE *f = fopen(p.string().c_str(), "wb");
    if (!f) return p;
    fputs("<!DOCTYPE book [<!ELEMENT book - - (sect)+><!ELEMENT sect - O (title, para+)>"
          "<!ELEMENT (title|para) - O (#PCDATA|emph)*><!ELEMENT emph - - (#PCDATA)>"
          "<!ATTLIST sect id ID #IMPLIED role CDATA \"normal\"><!ENTITY co \"Company\">]>\r\n<book>\r\n",
          f);
    for (int i = 0; i < 2000; i++)
        fprintf(f, "<sect id=s%d><title>Section %d\r\n<para>Text of &co; with <emph>stress</emph> and "
                   "more words on a line.\r\n<para>Second para&#46;\r\n",
                i, i);
    fputs("</book>\r\n", f);
    fclose(f);
    return p;
}

static fs::path _document(void)
{
    static fs::path doc = [] {
        fs::path d = _findCorpusDocument();
        return d.empty() ? _generatedDocument() : d;
    }();
    return doc;
}

static void BM_TokenizerEvents(benchmark::State &state)
{
    ERRsetCallback(nullptr, _quiet, 0);
    ERRsetLog(nullptr, nullptr);
    fs::path doc = _document();
    fs::path old = fs::current_path();
    fs::current_path(doc.parent_path()); // MAP.TXT and the DTD's files are there
    static char b1[4096], b2[8192], b3[32768];
    int64_t events = 0;
    for (auto _ : state) {
        Tokenizer *tok = TOKnew(sizeof b1, sizeof b2, sizeof b3, 0);
        TOKsetOption(tok, TOK_OPT_PATH, 0);
        if (!TOKopenDocument(tok, doc.filename().string().c_str())) {
            state.SkipWithError("document does not open");
            TOKdestroy(tok);
            break;
        }
        int32_t offset;
        while (TOKnextEvent(tok, b1, b2, b3, &offset) != TOK_END) events++;
        TOKdestroy(tok);
    }
    fs::current_path(old);
    state.SetItemsProcessed(events);
    state.SetLabel(doc.filename().string() + " " + std::to_string(fs::file_size(doc)) + " bytes");
}
BENCHMARK(BM_TokenizerEvents)->Unit(benchmark::kMillisecond);

static void BM_OnsgmlsValidate(benchmark::State &state)
{
    fs::path doc = _document();
    fs::path catalog = doc.parent_path().parent_path() / "peer.cat";
    if (!fs::exists(catalog)) {
        state.SkipWithError("no prepared corpus (run the peer test first)");
        return;
    }
    std::string cmd = "cd '" + doc.parent_path().string() + "' && SGML_CATALOG_FILES='" + catalog.string() +
                      "' onsgmls -s '" + doc.filename().string() + "' >/dev/null 2>&1";
    for (auto _ : state) {
        int rc = system(cmd.c_str());
        benchmark::DoNotOptimize(rc);
    }
    state.SetLabel(doc.filename().string());
}
BENCHMARK(BM_OnsgmlsValidate)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
