// Tokenizer speed beside OpenSP's parser, in one process on the same files:
// the 19 real documents of the corpus comparison and a LinuxDoc document of
// more than 1 MB, prepared at build time by tok_bench_corpus.py. Each
// repetition reads each document once with the tokenizer (TOKnew to
// TOKdestroy) and once with OpenSP (ParserEventGeneratorKit, every event
// delivered to an application that counts it), in alternating order; the
// table gives p50 and p95 of each and their ratio (OpenSP / tokenizer).
// Both must read each document as the command-line tools did when it was
// prepared: without error where they found it valid (the tokenizer's report
// 4507, short references not supported, aside, as in the comparison).
//
// usage: tok_bench [--corpus DIR] [--reps N] [--only tok|osp] [--match TEXT]
// (--only: one parser alone, for a profiler, no table; --match: only the
// documents whose file names hold TEXT)
// Exit status 0 when every document was read as expected, 1 otherwise.
#include <ParserEventGeneratorKit.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/err.h"
#include "sgml/tok.h"

namespace fs = std::filesystem;

#ifndef TOK_BENCH_CORPUS
#define TOK_BENCH_CORPUS "tok_corpus"
#endif

namespace {

enum { TOK_BENCH_REPS = 30, TOK_ERR_SHORTREF = 4507 };

struct Doc {
    fs::path folder;
    std::string file;
    bool spValid = false, tokValid = false;
};

struct Run {
    double ms = 0;
    int64_t events = 0;
    int32_t errors = 0;
};

int32_t g_tokErrors;

void _countReport(intptr_t, const char *, const char *text, int number)
{
    // Context lines of a report come as texts of their own, numbered alike.
    if (text[0] == ' ' && text[1] == ' ') return;
    if (number != TOK_ERR_SHORTREF) g_tokErrors++;
}

double _msSince(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

Run _tokenize(const Doc &d)
{
    static char b1[4096], b2[8192], b3[32768];
    Run r;
    g_tokErrors = 0;
    auto t0 = std::chrono::steady_clock::now();
    Tokenizer *tok = TOKnew(sizeof b1, sizeof b2, sizeof b3, 0);
    TOKsetOption(tok, TOK_OPT_PATH, 0);
    if (TOKopenDocument(tok, d.file.c_str())) {
        int32_t offset;
        while (TOKnextEvent(tok, b1, b2, b3, &offset) != TOK_END) r.events++;
    } else g_tokErrors++;
    TOKdestroy(tok);
    r.ms = _msSince(t0);
    r.errors = g_tokErrors;
    return r;
}

// Counts every event OpenSP delivers, and its errors (warnings and notes
// aside).
class CountingApp : public SGMLApplication {
public:
    int64_t events = 0;
    int32_t errors = 0;
    void startDtd(const StartDtdEvent &) override { events++; }
    void endDtd(const EndDtdEvent &) override { events++; }
    void endProlog(const EndPrologEvent &) override { events++; }
    void startElement(const StartElementEvent &) override { events++; }
    void endElement(const EndElementEvent &) override { events++; }
    void data(const DataEvent &) override { events++; }
    void sdata(const SdataEvent &) override { events++; }
    void pi(const PiEvent &) override { events++; }
    void externalDataEntityRef(const ExternalDataEntityRefEvent &) override { events++; }
    void subdocEntityRef(const SubdocEntityRefEvent &) override { events++; }
    void commentDecl(const CommentDeclEvent &) override { events++; }
    void markedSectionStart(const MarkedSectionStartEvent &) override { events++; }
    void markedSectionEnd(const MarkedSectionEndEvent &) override { events++; }
    void error(const ErrorEvent &e) override
    {
        if (e.type != ErrorEvent::info && e.type != ErrorEvent::warning) errors++;
    }
};

Run _openSp(const Doc &d, const std::string &catalog)
{
    Run r;
    auto t0 = std::chrono::steady_clock::now();
    ParserEventGeneratorKit kit;
    kit.setProgramName("tok_bench");
    kit.setOption(ParserEventGeneratorKit::addCatalog, catalog.c_str());
    char *files[] = {const_cast<char *>(d.file.c_str())};
    EventGenerator *gen = kit.makeEventGenerator(1, files);
    gen->inhibitMessages(true);
    CountingApp app;
    gen->run(app);
    delete gen;
    r.ms = _msSince(t0);
    r.events = app.events;
    r.errors = app.errors;
    return r;
}

double _percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    size_t i = (size_t)(p * (double)(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

bool _readList(const fs::path &dir, std::vector<Doc> &docs)
{
    std::ifstream in(dir / "LIST.TXT");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream f(line);
        Doc d;
        std::string folder;
        int sp = 0, tok = 0;
        if (!std::getline(f, folder, '\t') || !std::getline(f, d.file, '\t') || !(f >> sp >> tok)) continue;
        d.folder = folder;
        d.spValid = sp != 0;
        d.tokValid = tok != 0;
        docs.push_back(d);
    }
    return !docs.empty();
}

} // namespace

int main(int argc, char **argv)
{
    fs::path corpus = TOK_BENCH_CORPUS;
    int reps = TOK_BENCH_REPS;
    std::string only, match;
    for (int i = 1; i < argc; i++) {
        if (!strcmp(argv[i], "--corpus") && i + 1 < argc) corpus = argv[++i];
        else if (!strcmp(argv[i], "--reps") && i + 1 < argc) reps = std::max(1, atoi(argv[++i]));
        else if (!strcmp(argv[i], "--only") && i + 1 < argc) only = argv[++i];
        else if (!strcmp(argv[i], "--match") && i + 1 < argc) match = argv[++i];
        else {
            fprintf(stderr, "usage: tok_bench [--corpus DIR] [--reps N] [--only tok|osp] [--match TEXT]\n");
            return 2;
        }
    }
    std::vector<Doc> docs;
    if (!_readList(corpus, docs)) {
        fprintf(stderr, "tok_bench: no documents listed in %s (built by the target tok_bench_corpus)\n",
                (corpus / "LIST.TXT").string().c_str());
        return 1;
    }
    std::string catalog = fs::absolute(corpus / "peer.cat").string();
    ERRsetCallback(nullptr, _countReport, 0);
    ERRsetLog(nullptr, nullptr);
    fs::path home = fs::current_path();
    bool ok = true;
    std::vector<double> ratios;
    printf("%-34s %9s %7s %7s %8s %8s %8s %8s %6s %6s\n", "document", "bytes", "tok ev", "osp ev", "tok p50",
           "tok p95", "osp p50", "osp p95", "p50 x", "p95 x");
    for (const Doc &d : docs) {
        if (!match.empty() && d.file.find(match) == std::string::npos) continue;
        fs::current_path(d.folder); // MAP.TXT and the DTD's files are there
        if (!only.empty()) {
            for (int r = 0; r < reps; r++)
                if (only == "tok") _tokenize(d);
                else _openSp(d, catalog);
            continue;
        }
        std::vector<double> tok, sp;
        Run lastTok, lastSp;
        for (int r = 0; r <= reps; r++) { // repetition 0 warms the caches up
            if (r % 2) {
                lastTok = _tokenize(d);
                lastSp = _openSp(d, catalog);
            } else {
                lastSp = _openSp(d, catalog);
                lastTok = _tokenize(d);
            }
            if (r == 0) continue;
            tok.push_back(lastTok.ms);
            sp.push_back(lastSp.ms);
        }
        std::string problem;
        if (d.tokValid ? lastTok.errors != 0 : lastTok.errors == 0)
            problem += " tokenizer: " + std::to_string(lastTok.errors) + " errors";
        if (d.spValid ? lastSp.errors != 0 : lastSp.errors == 0)
            problem += " OpenSP: " + std::to_string(lastSp.errors) + " errors";
        double t50 = _percentile(tok, 0.5), t95 = _percentile(tok, 0.95);
        double s50 = _percentile(sp, 0.5), s95 = _percentile(sp, 0.95);
        ratios.push_back(s50 / t50);
        std::error_code ec;
        printf("%-34s %9ju %7lld %7lld %8.3f %8.3f %8.3f %8.3f %6.2f %6.2f%s%s\n", d.file.c_str(),
               (uintmax_t)fs::file_size(d.file, ec), (long long)lastTok.events, (long long)lastSp.events, t50, t95,
               s50, s95, s50 / t50, s95 / t95, d.tokValid && d.spValid ? "" : " (invalid document)",
               problem.empty() ? "" : (" FAILED" + problem).c_str());
        if (!problem.empty()) ok = false;
    }
    fs::current_path(home);
    if (ratios.empty()) return ok ? 0 : 1;
    std::vector<double> sorted = ratios;
    std::sort(sorted.begin(), sorted.end());
    printf("%zu documents, %d repetitions (ms; x = OpenSP / tokenizer): p50 ratio median %.2f, lowest %.2f\n",
           ratios.size(), reps, sorted[sorted.size() / 2], sorted.front());
    return ok ? 0 : 1;
}
