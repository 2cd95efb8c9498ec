// TOC view: building the first levels of a table of contents and painting
// the first window of it, for 2,000 and 20,000 shown entries. Building must
// grow about linearly with the entries; a paint lays out the visible lines
// only, so it must not grow at all.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bookstore/et.h"
#include "bookstore/etw.h"
#include "core/err.h"
#include "views/toc.h"

namespace {

// Chapters of 19 sections each, every one with a title and a paragraph; the
// TOC holds chapters at level 1 and sections at level 2, all shown.
std::string makeBook(int entries)
{
    std::string db = (std::filesystem::temp_directory_path() / "svnix-toc-bench").string();
    std::string name = "T" + std::to_string(entries);
    std::string edr = db + "/BOOKS/" + name + "/QOR/" + name + ".EDR";
    // The book is built once per size and then reused, by the second benchmark as by later runs.
    // The check looks at the name alone, so after a change to what is written below, delete the
    // folder or the old book is measured.
    if (std::filesystem::exists(edr)) return db;
    EtWriter *w = ETWnew(db.c_str(), name.c_str(), false);
    if (!w) return db;
    std::vector<Eid> elements;
    std::vector<int32_t> levels;
    ETWstartElement(w, "BOOK", nullptr, false);
    // Chapters count as entries too: one chapter and its 19 sections make 20, so 2,000 entries
    // take 100 chapters and 20,000 take 1,000. The inner loop tests the total as well, so a count
    // that is no multiple of 20 is still met exactly, with a shorter last chapter.
    for (int ch = 0; (int)elements.size() < entries; ch++) {
        elements.push_back(ETWstartElement(w, "CH", nullptr, false));
        // elements and levels grow in step, one push each per entry; ETWwriteToc gets them as
        // parallel arrays with a single count.
        levels.push_back(1);
        std::string t = "Chapter " + std::to_string(ch + 1);
        ETWstartElement(w, "T", nullptr, false);
        ETWtext(w, t.data(), t.size());
        ETWendElement(w);
        for (int s = 0; s < 19 && (int)elements.size() < entries; s++) {
            elements.push_back(ETWstartElement(w, "SEC", nullptr, false));
            levels.push_back(2);
            std::string st = "Section " + std::to_string(s + 1) + " of chapter " + std::to_string(ch + 1);
            ETWstartElement(w, "T", nullptr, false);
            ETWtext(w, st.data(), st.size());
            ETWendElement(w);
            ETWstartElement(w, "P", nullptr, false);
            ETWtext(w, "Some text of the section.", 25);
            ETWendElement(w);
            ETWendElement(w);
        }
        ETWendElement(w);
    }
    ETWendElement(w);
    ETWfinish(w);
    // The element ids were collected while writing. The list goes out after ETWfinish but before
    // ETWfree, since the call still needs the writer.
    ETWwriteToc(w, "TOC", elements.data(), levels.data(), (uint32_t)elements.size(), 0);
    ETWfree(w);
    return db;
}

// Rewrites the sheet on each call, so edits here take effect at once, unlike edits to the book.
// The caller owns the result and gets null when the file cannot be opened for writing.
StyleSheet *makeSheet(const std::string &db)
{
    std::string path = db + "/toc.v";
    FILE *f = fopen(path.c_str(), "wb");
    if (!f) return nullptr;
    fputs("<sheet>\n<style name=CH><title-tag>T</title-tag></style>\n"
          "<style name=SEC><title-tag>T</title-tag></style>\n"
          "<style name=T><break-before>line</break-before><font-size>10</font-size></style>\n"
          "<style name=\"SEC\"><left-indent>12</left-indent></style>\n</sheet>\n",
          f);
    // Closing flushes the buffered text; STYload opens the file by its path and could otherwise
    // find it empty or cut short.
    fclose(f);
    return STYload(db.c_str(), path.c_str());
}

// A surface that measures with fixed advances and draws nothing.
class NullSurface : public TextSurface {
public:
    void begin() override {}
    void end() override {}
    bool setFont(const FontRequest &font) override { return points = font.points, true; }
    // Integer division: at 10 points the ascent is 7 and the descent 2. Width is 6 per character
    // whatever the font; null text gives 6, the advance of one character.
    void measure(const char *text, int32_t length, int32_t *ascent, int32_t *descent, int32_t *width) override
    {
        *ascent = points * 3 / 4, *descent = points / 4;
        *width = text ? 6 * length : 6;
    }
    void setForeground(const char *) override {}
    void setOpaque(bool) override {}
    void swapColours() override {}
    void text(int32_t, int32_t, const char *, int32_t) override { texts++; }
    void line(int32_t, int32_t, int32_t, int32_t) override {}
    void picture(intptr_t, int32_t, int32_t) override {}
    void highlightRect(int32_t, int32_t, int32_t, int32_t) override {}
    void invalidateAll() override {}
    // What the text view's surface is to gain; harmless before.
    void clip(int32_t, int32_t) {}
    void erase(int32_t, int32_t, int32_t, int32_t) {}
    int32_t points = 10;
    int64_t texts = 0;
};

class NullHost : public TocHost {
public:
    void clientSize(int32_t *w, int32_t *h) override { *w = 300, *h = 600; }
    intptr_t getBitmap(const char *, int32_t *w, int32_t *h) override { return *w = *h = 9, 1; }
    const char *dataDir() override { return "D:"; }
    void setScroll(int, int32_t, int32_t, int32_t) override {}
    void beep() override {}
    void invalidateRect(int32_t, int32_t, int32_t, int32_t) override {}
    void eraseRect(int32_t, int32_t, int32_t, int32_t) override {}
    void fillHighlight(int32_t, int32_t, int32_t, int32_t) override {}
    void useHighlightText() override {}
    void scrollClient(int32_t) {}
};

// Owns the open book and its sheet for one benchmark; callers test both pointers before use.
// Declare it before the TocView that uses them: locals are destroyed in reverse order, so the view
// goes first.
struct Book {
    explicit Book(int entries)
    {
        std::string db = makeBook(entries);
        book = ETopenBook(db.c_str(), ("T" + std::to_string(entries)).c_str(), 0);
        sheet = makeSheet(db);
    }
    ~Book()
    {
        STYdestroy(sheet);
        ETcloseBook(book);
    }
    EtBook *book = nullptr;
    StyleSheet *sheet = nullptr;
};

void BM_TocBuild(benchmark::State &state)
{
    ERRsetLog(nullptr, nullptr);
    Book b((int)state.range(0));
    if (!b.book || !b.sheet) return state.SkipWithError("no book");
    NullSurface surface;
    NullHost host;
    TocView v(&surface, &host);
    if (!v.setBook(b.book, 1, "TOC", b.sheet, 0, nullptr, nullptr)) return state.SkipWithError("no TOC");
    for (auto _ : state) {
        // Each pass drops the tree the last one left, so buildTree starts from nothing; the time
        // reported covers freeing and building together.
        v.freeTree();
        v.buildTree();
        benchmark::DoNotOptimize(v.lineCount());
    }
    state.counters["entries"] = v.lineCount();
}

void BM_TocFirstPaint(benchmark::State &state)
{
    ERRsetLog(nullptr, nullptr);
    Book b((int)state.range(0));
    if (!b.book || !b.sheet) return state.SkipWithError("no book");
    NullSurface surface;
    NullHost host;
    TocView v(&surface, &host);
    if (!v.setBook(b.book, 1, "TOC", b.sheet, 0, nullptr, nullptr)) return state.SkipWithError("no TOC");
    int64_t layouts = 0, runs = 0;
    for (auto _ : state) {
        // The view's layout counter restarts each pass and is summed outside it, giving titles
        // laid out per paint; the figure should match for both book sizes.
        v.layouts = 0;
        v.onSize(300, 600);
        v.onPaint(0, 0, 300, 600);
        layouts += v.layouts, runs++;
    }
    state.counters["entries"] = v.lineCount();
    state.counters["titles_laid_out"] = runs ? (double)layouts / (double)runs : 0;
}

} // namespace

BENCHMARK(BM_TocBuild)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TocFirstPaint)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
