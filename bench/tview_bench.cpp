// Text view: opening a book at 100 seeded places (elements and text
// offsets) and laying out the first screen, line and page steps both ways
// there, and a measure-only layout of the whole document, for books of about
// 1 MB and 50 MB; a line back inside a 200 KB verbatim paragraph apart. The
// surface draws nothing and measures with fixed advances. Own timing loop:
// every operation is timed alone and the percentiles are printed. On Win32
// the same places are also opened and stepped in a real window (Wine, X).
//
//   tview_bench [folder for the books] [megabytes of the large book]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bench/benchtext.h"
#include "bookstore/et.h"
#include "bookstore/etnav.h"
#include "bookstore/etw.h"
#include "core/err.h"
#include "style/sty.h"
#include "views/tview.h"
#ifdef _WIN32
#include "views/tvwin.h"
#include "winframe/pg.h"
#endif

#ifndef TVIEW_BENCH_CORPUS
// Used when the build defines no corpus path. It is relative, so it is looked up from the current
// folder; if no paragraphs come of it, corpus() supplies one of its own.
#define TVIEW_BENCH_CORPUS "README.md"
#endif

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// A surface that draws nothing: advance 6 a character (2 for narrow ones), ascent 9, descent 3.
class NullSurface : public TextSurface {
public:
    void begin() override {}
    void end() override {}
    bool setFont(const FontRequest &) override { return true; }
    void measure(const char *text, int32_t length, int32_t *ascent, int32_t *descent, int32_t *width) override
    {
        *ascent = 9, *descent = 3;
        if (!text) {
            *width = 6;
            return;
        }
        int32_t w = 0;
        // strchr also finds the terminating zero of its list, so the test of text[i] keeps a zero
        // byte from counting as narrow. Example: "a list" measures 6+2+2+2+6+6 = 24.
        for (int32_t i = 0; i < length; i++) w += strchr("il.,' ", text[i]) && text[i] ? 2 : 6;
        *width = w;
    }
    void setForeground(const char *) override {}
    void setOpaque(bool) override {}
    void swapColours() override {}
    void text(int32_t, int32_t, const char *, int32_t) override {}
    void line(int32_t, int32_t, int32_t, int32_t) override {}
    void picture(intptr_t, int32_t, int32_t) override {}
    void highlightRect(int32_t, int32_t, int32_t, int32_t) override {}
    void invalidateAll() override {}
    void erase(int32_t, int32_t, int32_t, int32_t) override {}
};

class NullHost : public TextHost {
public:
    // The same 640 by 480 that the benchmarks pass to onSize and onPaint; change them together.
    void clientSize(int32_t *w, int32_t *h) override { *w = 640, *h = 480; }
    intptr_t getBitmap(const char *, int32_t *w, int32_t *h) override { return *w = 16, *h = 16, 1; }
    const char *dataDir() override { return "."; }
    void setScroll(int, int32_t, int32_t, int32_t) override {}
    void scrollClient(int32_t) override {}
    void beep() override {}
};

// Paragraphs of the corpus text (blank-line separated), at least a few.
std::vector<std::string> corpus()
{
    std::vector<std::string> paras = BENCHparagraphs(TVIEW_BENCH_CORPUS);
    // The result must not be empty: makeBook picks paragraphs by k % paras.size(), which would
    // divide by zero.
    if (paras.empty())
        paras.push_back("The reader lays out only what the window shows, from the element at its top, and "
                        "steps line by line through paragraphs of ordinary text.");
    return paras;
}

// A book of about megabytes MB of chapters, sections and paragraphs; made once.
bool makeBook(const std::string &db, const std::string &name, int64_t bytes, bool verbatim)
{
    std::string edr = db + "/BOOKS/" + name + "/QOR/" + name + ".EDR";
    // An existing book is taken as it is, whatever bytes, verbatim or the corpus now say. The size
    // takes part only through the name the caller chose, so delete the folder after changing the
    // generator or the corpus.
    if (std::filesystem::exists(edr)) return true;
    EtWriter *w = ETWnew(db.c_str(), name.c_str(), false);
    if (!w) return false;
    std::vector<std::string> paras = corpus();
    int64_t written = 0;
    size_t k = 0;
    ETWstartElement(w, "#ROOT", "DOCTYPE=bench", false);
    ETWstartElement(w, "BOOK", nullptr, false);
    if (verbatim) {
        ETWstartElement(w, "P", nullptr, false);
        ETWtext(w, "Before the listing.", 19);
        ETWendElement(w);
        ETWstartElement(w, "PRE", nullptr, false);
        // Each line is at most 70 bytes plus the newline, so the listing passes the wanted size by
        // 70 bytes at most. It is collected first and written with one ETWtext call, as a single
        // long text.
        std::string text;
        while ((int64_t)text.size() < bytes) text += paras[k++ % paras.size()].substr(0, 70) + "\n";
        ETWtext(w, text.data(), text.size());
        ETWendElement(w);
    }
    // All three loops test the byte count, so writing stops right after the paragraph that reaches
    // it and the open elements are still closed in order.
    for (int ch = 1; !verbatim && written < bytes; ch++) {
        ETWstartElement(w, "CHAPTER", nullptr, false);
        for (int s = 0; s < 20 && written < bytes; s++) {
            ETWstartElement(w, "SECT", nullptr, false);
            ETWstartElement(w, "TITLE", nullptr, false);
            std::string title = "Section " + std::to_string(ch) + "." + std::to_string(s + 1);
            ETWtext(w, title.data(), title.size());
            ETWendElement(w);
            for (int p = 0; p < 20 && written < bytes; p++) {
                const std::string &t = paras[k++ % paras.size()];
                ETWstartElement(w, "P", nullptr, false);
                ETWtext(w, t.data(), t.size());
                ETWendElement(w);
                // Counts the text plus a flat 40 per paragraph; titles are left out, so the size
                // is approximate. Example: with paragraphs of 360 bytes each counts 400, so 1 MB
                // takes 2,622 of them, which at 400 a chapter is seven chapters, the last one
                // partly filled.
                written += (int64_t)t.size() + 40;
            }
            ETWendElement(w);
        }
        ETWendElement(w);
    }
    ETWendElement(w);
    ETWendElement(w);
    // The result is kept because the writer has to be freed whether or not finishing succeeded.
    bool ok = ETWfinish(w);
    ETWfree(w);
    return ok;
}

StyleSheet *makeSheet(const std::string &db)
{
    std::string path = db + "/tview.v";
    // The stream is a temporary, destroyed at the end of this statement; that flushes and closes
    // the file before STYload reads it.
    std::ofstream(path) << "<sheet>\n"
                           "<style name=TITLE><break-before>line</break-before><space-before>12</space-before>"
                           "<font-size>16</font-size><line-spacing>20</line-spacing></style>\n"
                           "<style name=P><break-before>line</break-before><space-before>6</space-before>"
                           "<line-spacing>14</line-spacing><first-indent>12</first-indent></style>\n"
                           "<style name=PRE><break-before>line</break-before><line-spacing>14</line-spacing>"
                           "<justification>verbatim</justification></style>\n"
                           "</sheet>\n";
    return STYload(db.c_str(), path.c_str());
}

struct Stats {
    std::vector<double> ms;
    // Sorts a copy, so ms stays in the order measured. The index is p percent of the count, cut to
    // the last sample: with 100 samples p50 takes index 50, p95 index 95, and p100 would be 100
    // and becomes 99, the maximum. With 20 samples p95 is index 19, already the maximum.
    double pct(double p)
    {
        if (ms.empty()) return 0;
        std::vector<double> v = ms;
        std::sort(v.begin(), v.end());
        return v[std::min(v.size() - 1, (size_t)(p / 100.0 * (double)v.size()))];
    }
};

void report(const char *book, const char *what, Stats &s)
{
    printf("%-6s %-34s n=%4zu  p50 %8.3f ms  p95 %8.3f ms  max %8.3f ms\n", book, what, s.ms.size(), s.pct(50),
           s.pct(95), s.pct(100));
}

void benchBook(const std::string &db, const std::string &name, StyleSheet *sty)
{
    EtBook *book = ETopenBook(db.c_str(), name.c_str(), 0);
    if (!book) {
        printf("%s: cannot open\n", name.c_str());
        return;
    }
    Eid root = 1, last = ETlastDescendant(book, root);
    NullSurface surface;
    NullHost host;
    Stats open, lineF, lineB, pageF, pageB;
    // The fixed seed gives the same places on each run of the same book. benchWindow uses the same
    // seed and draws in the same order, so its places match these; keep the two loops alike.
    std::mt19937 rng(27);
    for (int i = 0; i < 100; i++) {
        // A fresh view for each place, so no layout is carried over from the one before; the setup
        // stays outside the timed part.
        TextView v(&surface, &host, 0);
        v.onSize(640, 480);
        v.setBook(book, root, sty);
        v.onSize(640, 480);
        // Picks from root + 1 up to and including last. Example: with last 1001 the remainder is 0
        // to 999 and e is 2 to 1001. The root needs at least one descendant, or the divisor is
        // zero.
        Eid e = root + 1 + (Eid)(rng() % (uint32_t)(last - root));
        Clock::time_point t = Clock::now();
        if (i % 2 && ETisText(book, e)) {
            const char *text = ETgetText(book, e);
            int32_t n = text ? (int32_t)strlen(text) : 0;
            // The offset falls within 0 to n - 1; empty or null text takes offset 0 and avoids a
            // remainder by zero.
            v.scrollToText(e, n > 0 ? (int32_t)(rng() % (uint32_t)n) : 0, true);
        } else {
            v.scrollTo(e, true, false);
        }
        // The paint belongs to the measured time: opening a place means the jump and the first
        // screen together.
        v.onPaint(0, 0, 640, 480, false);
        open.ms.push_back(msSince(t));
        // Each step starts where the last one ended, and the steps back then return over the same
        // lines. This gives 500 samples each way, against 200 for pages.
        for (int k = 0; k < 5; k++) {
            t = Clock::now();
            v.lineForward();
            lineF.ms.push_back(msSince(t));
        }
        for (int k = 0; k < 5; k++) {
            t = Clock::now();
            v.lineBack();
            lineB.ms.push_back(msSince(t));
        }
        for (int k = 0; k < 2; k++) {
            t = Clock::now();
            v.pageForward();
            // A page step that leaves the view without TV_MODE_VALID still owes a paint, which is
            // added to its time; otherwise the step is timed alone.
            if (!(v.mode & TV_MODE_VALID)) v.onPaint(0, 0, 640, 480, false);
            pageF.ms.push_back(msSince(t));
        }
        for (int k = 0; k < 2; k++) {
            t = Clock::now();
            v.pageBack();
            if (!(v.mode & TV_MODE_VALID)) v.onPaint(0, 0, 640, 480, false);
            pageB.ms.push_back(msSince(t));
        }
    }
    report(name.c_str(), "(a) open at a place + first paint", open);
    report(name.c_str(), "(b) line forward", lineF);
    report(name.c_str(), "(b) line back", lineB);
    report(name.c_str(), "(b) page forward", pageF);
    report(name.c_str(), "(b) page back", pageB);
    {
        TextView v(&surface, &host, TV_MODE_HSCROLL);
        v.onSize(640, 480);
        v.setBook(book, root, sty);
        Clock::time_point t = Clock::now();
        int32_t width = v.measureDocumentWidth();
        printf("%-6s %-34s %10.1f ms (width %d)\n", name.c_str(), "document width (mode 0x800)", msSince(t),
               (int)width);
        // Start position of the layout; y comes back as the height reached and is printed as the
        // document's height. This runs once per book, so a single time is shown instead of
        // percentiles.
        int32_t x = 0, y = 0, lb = 0;
        t = Clock::now();
        v.fc->layout(root, 0, 0, 480, TV_BAND_MARGIN, v.documentWidth - TV_BAND_MARGIN, FMT_MEASURE | FMT_NO_BOTTOM,
                     &x, &y, &lb, STAGE_START);
        printf("%-6s %-34s %10.1f ms (%d pixels tall)\n", name.c_str(), "(c) measure-only layout of all",
               msSince(t), (int)y);
    }
    ETcloseBook(book);
}

void benchVerbatim(const std::string &db, StyleSheet *sty)
{
    if (!makeBook(db, "TVPRE", 200 * 1024, true)) return;
    EtBook *book = ETopenBook(db.c_str(), "TVPRE", 0);
    if (!book) return;
    NullSurface surface;
    NullHost host;
    Stats back;
    Eid pre = 0;
    for (Eid e = 1; e <= ETlastDescendant(book, 1); e++)
        if (ETisText(book, e)) pre = e; // the listing's text is the last text node
    for (int i = 0; i < 20; i++) {
        TextView v(&surface, &host, 0);
        v.onSize(640, 480);
        v.setBook(book, 1, sty);
        v.onSize(640, 480);
        // Starts at byte 102,400 of a text of at least 204,800 and moves on by 71, the longest
        // line with its newline, so the 20 places fall on different lines near the middle. The
        // last offset is 103,749.
        v.scrollToText(pre, 100 * 1024 + i * 71, true);
        v.onPaint(0, 0, 640, 480, false);
        // Jump and paint are done before the clock starts, so only the single step back is timed.
        Clock::time_point t = Clock::now();
        v.lineBack();
        back.ms.push_back(msSince(t));
    }
    report("200KB", "line back in the middle of a listing", back);
    ETcloseBook(book);
}

#ifdef _WIN32
// The same places in a real window: the jump and the paint up to the end of
// UpdateWindow, and the steps sent as WM_VSCROLL, each with its paint.
void benchWindow(const std::string &db, const std::string &name, StyleSheet *sty)
{
    EtBook *book = ETopenBook(db.c_str(), name.c_str(), 0);
    if (!book) return;
    HINSTANCE instance = GetModuleHandleA(nullptr);
    Pg g("svnixtvbench", "SvnixTvBench", instance, nullptr, "", SW_SHOW, 0);
    TvWindow::registerClass(instance);
    TvWindow *win = nullptr;
    // Creating the window may fail at first, so it is tried up to 100 times with 100 ms between,
    // about ten seconds in all. Each failed object is deleted by the next try, and the last one
    // after the loop.
    for (int tries = 0; tries < 100 && !(win && win->hwnd); tries++) {
        delete win;
        win = new TvWindow(&g, (HWND) nullptr, WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, 0, ".");
        if (!win->hwnd) Sleep(100);
    }
    if (!win || !win->hwnd) {
        printf("%s: no window\n", name.c_str());
        delete win;
        ETcloseBook(book);
        return;
    }
    win->view->setBook(book, 1, sty);
    UpdateWindow(win->hwnd);
    // Empties this thread's message queue without waiting. It is called outside the timed parts,
    // so queued messages do not pile up or count in a sample.
    auto pump = [] {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    };
    pump();
    Eid last = ETlastDescendant(book, 1);
    std::mt19937 rng(27);
    Stats open, line, page;
    for (int i = 0; i < 100; i++) {
        Eid e = 2 + (Eid)(rng() % (uint32_t)(last - 1));
        Clock::time_point t = Clock::now();
        if (i % 2 && ETisText(book, e)) {
            const char *text = ETgetText(book, e);
            int32_t n = text ? (int32_t)strlen(text) : 0;
            win->view->scrollToText(e, n > 0 ? (int32_t)(rng() % (uint32_t)n) : 0, true);
        } else {
            win->view->scrollTo(e, true, false);
        }
        // UpdateWindow sends WM_PAINT straight to the window procedure if anything is invalid, so
        // the paint is over before the clock is read. Left to the queue, it would happen later, in
        // pump.
        UpdateWindow(win->hwnd);
        open.ms.push_back(msSince(t));
        // Steps down are matched by steps up, keeping the view near the opened place. Each place
        // adds four samples to line and two to page.
        for (WPARAM code : {SB_LINEDOWN, SB_LINEDOWN, SB_LINEUP, SB_LINEUP, SB_PAGEDOWN, SB_PAGEUP}) {
            t = Clock::now();
            SendMessageA(win->hwnd, WM_VSCROLL, code, 0);
            UpdateWindow(win->hwnd);
            (code == SB_PAGEDOWN || code == SB_PAGEUP ? page : line).ms.push_back(msSince(t));
        }
        pump();
    }
    // The step alone, without the message and UpdateWindow, for comparison.
    Stats direct;
    for (int i = 0; i < 100; i++) {
        Clock::time_point t = Clock::now();
        if (i % 2) win->view->lineBack();
        else win->view->lineForward();
        direct.ms.push_back(msSince(t));
    }
    report(name.c_str(), "window: line step called directly", direct);
    report(name.c_str(), "window: (a) open + UpdateWindow", open);
    report(name.c_str(), "window: (b) line step + paint", line);
    report(name.c_str(), "window: (b) page step + paint", page);
    // The window's view works on the book, so it goes before the book is closed; g, which the
    // window was given, lives until the function returns.
    delete win;
    ETcloseBook(book);
}
#endif

} // namespace

int main(int argc, char **argv)
{
    ERRsetLog(nullptr, nullptr);
    std::string db = argc > 1 ? argv[1] : (std::filesystem::temp_directory_path() / "svnix-tview-bench").string();
    int large = argc > 2 ? atoi(argv[2]) : 50;
    std::filesystem::create_directories(db);
    StyleSheet *sty = makeSheet(db);
    if (!sty) {
        printf("no stylesheet\n");
        return 1;
    }
    for (int mb : {1, large}) {
        std::string name = "TV" + std::to_string(mb);
        Clock::time_point t = Clock::now();
        // The cast comes before the multiplication, so sizes of 2,048 MB and more do not overflow
        // int. A book found on disk makes the time printed below close to zero.
        if (!makeBook(db, name, (int64_t)mb * 1024 * 1024, false)) {
            printf("%s: cannot write\n", name.c_str());
            return 1;
        }
        printf("%-6s book ready in %.1f s\n", name.c_str(), msSince(t) / 1000);
        benchBook(db, name, sty);
#ifdef _WIN32
        benchWindow(db, name, sty);
#endif
    }
    benchVerbatim(db, sty);
    STYdestroy(sty);
    return 0;
}
