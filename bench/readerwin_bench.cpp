// The reader's own window path on real books (Win32, under Wine): books
// compiled by bookc from real documents (bench/realbooks.py) opened through
// the SXL interface in a book window with its TOC pane, as the reader opens
// them. Timed with QueryPerformanceCounter, each operation alone, up to the
// end of UpdateWindow of the panes it changed:
//   open    a new book, its view with the TOC pane, mapped and painted, at the
//           start, middle and end of the book
//   page    a page step of the text pane (WM_VSCROLL) and its paint
//   jump    SXLSCROLLVIEW to a place (the TOC follows) and the paint
//   expand  one top TOC entry expanded and the TOC pane painted
//   memory  what the open book adds to the working set of the reader with
//           no book (one book a run for this figure)
// and the window work of one open: windows made, SetWindowPos calls, messages
// handled and fonts made while it ran.
//
//   readerwin_bench DATADIR DATABASE BOOK... [-n REPETITIONS] [-only open|page|expand] [-trace]
// (-only for a profiler: the one kind of operation, ten times as often; page
// also times the jumps)
#include <windows.h>

#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "api/sxl.h"
#include "api/sxlctx.h"
#include "api/sxlview.h"
#include "bookstore/etnav.h"
#include "core/err.h"
#include "views/toc.h"

namespace {

double _ticks = 0;
const char *_only = nullptr;
bool _trace = false; // -trace: the position changes of the counted open
bool _runs(const char *what) { return !_only || strcmp(_only, what) == 0; }

double nowMs()
{
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return (double)t.QuadPart * 1000.0 / _ticks;
}

struct Stats {
    std::vector<double> ms;
    double pct(double p) const
    {
        if (ms.empty()) return 0;
        std::vector<double> v = ms;
        std::sort(v.begin(), v.end());
        return v[std::min(v.size() - 1, (size_t)(p / 100.0 * (double)v.size()))];
    }
};

void report(const char *book, const char *what, const Stats &s)
{
    if (s.ms.empty()) return; // not run (-only)
    printf("%-6s %-36s n=%4zu  p50 %8.3f ms  p95 %8.3f ms  max %8.3f ms\n", book, what, s.ms.size(), s.pct(50),
           s.pct(95), s.pct(100));
    fflush(stdout);
}

void pump()
{
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
}

// Window work counted by hooks of this thread while an operation runs.
struct Work {
    int windows = 0, positions = 0, messages = 0;
};
Work _work;
HHOOK _cbt = nullptr, _calls = nullptr;

LRESULT CALLBACK _onCbt(int code, WPARAM w, LPARAM l)
{
    if (code == HCBT_CREATEWND) _work.windows++;
    return CallNextHookEx(_cbt, code, w, l);
}

LRESULT CALLBACK _onCall(int code, WPARAM w, LPARAM l)
{
    if (code == HC_ACTION) {
        const CWPSTRUCT *c = (const CWPSTRUCT *)l;
        _work.messages++;
        if (c->message == WM_WINDOWPOSCHANGING) {
            _work.positions++;
            if (_trace) {
                const WINDOWPOS *p = (const WINDOWPOS *)c->lParam;
                char cls[64] = "";
                GetClassNameA(c->hwnd, cls, sizeof cls);
                printf("  position %-16s %4d,%4d %4dx%-4d flags 0x%04x\n", cls, p->x, p->y, p->cx, p->cy,
                       p->flags);
            }
        }
    }
    return CallNextHookEx(_calls, code, w, l);
}

// GDI objects of the process: fonts made and kept show here.
DWORD gdiObjects() { return GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS); }

SIZE_T workingSet()
{
    PROCESS_MEMORY_COUNTERS c = {};
    c.cb = sizeof c;
    return K32GetProcessMemoryInfo(GetCurrentProcess(), &c, sizeof c) ? c.WorkingSetSize : 0;
}

void paint(_SXLVIEW *v)
{
    if (v->bookWindow) UpdateWindow(v->bookWindow->window());
    if (HWND t = SXLINQVIEWHWND(v)) UpdateWindow(t);
    if (v->tocView && v->tocView->window()) UpdateWindow(v->tocView->window());
}

// The book opened in a book window with its TOC pane at element at (0: the
// start), mapped and painted; NULL when it does not open.
// The parts of an open: the book, the view with its windows, the scroll to
// the place, the mapping and the first paint.
Stats _openParts[5];
const char *const kOpenParts[5] = {"  of it SXLNEWBOOK", "  of it SXLNEWVIEW (windows, TOC)", "  of it SXLSCROLLVIEW",
                                   "  of it SXLMAPVIEW", "  of it the first paint"};

_SXLVIEW *openAt(_SXLCONTEXT *ctx, const char *db, const char *name, Eid at)
{
    double t[6];
    t[0] = nowMs();
    _SXLBOOK *b = SXLNEWBOOK(ctx, db, name, nullptr, 0, 0);
    if (!b) return nullptr;
    t[1] = nowMs();
    _SXLVIEW *v = SXLNEWVIEW(b, "fulltext", nullptr, "fulltext", 1, nullptr, 0, 0x69);
    if (!v) {
        SXLDESTROYBOOK(b);
        return nullptr;
    }
    t[2] = nowMs();
    if (at) SXLSCROLLVIEW(v, at, 1);
    t[3] = nowMs();
    SXLMAPVIEW(v);
    t[4] = nowMs();
    paint(v);
    t[5] = nowMs();
    for (int i = 0; i < 5; i++) _openParts[i].ms.push_back(t[i + 1] - t[i]);
    return v;
}

void closeView(_SXLCONTEXT *ctx, const char *db, const char *name, _SXLVIEW *v)
{
    SXLDESTROYVIEW(v); // flag 0x08: the book's last view closes the book
    if (_SXLBOOK *b = SXLGETBOOK(ctx, db, name)) SXLDESTROYBOOK(b);
    pump();
}

// The working set of the reader before any book was opened.
SIZE_T _bare = 0;

void benchBook(_SXLCONTEXT *ctx, const char *db, const char *name, int reps)
{
    // A first open and close, untimed, so every timed open finds the same state.
    _SXLVIEW *v = openAt(ctx, db, name, 0);
    if (!v) {
        printf("%s: does not open in %s\n", name, db);
        return;
    }
    _SXLBOOK *b = SXLGETBOOK(ctx, db, name);
    Eid last = b ? ETlastDescendant(b->book, 1) : 0;
    closeView(ctx, db, name, v);

    Stats open[3];
    for (Stats &p : _openParts) p.ms.clear();
    int openReps = _runs("open") ? (_only ? reps * 10 : reps) : 1;
    const char *where[3] = {"open + first paint, at the start", "open + first paint, in the middle",
                            "open + first paint, at the end"};
    Work work = {};
    DWORD fontsBefore = 0, fontsAfter = 0;
    for (int i = 0; i < openReps; i++)
        for (int k = 0; k < 3; k++) {
            Eid at = k == 0 ? 0 : k == 1 ? last / 2 : last - 1;
            double t = nowMs();
            v = openAt(ctx, db, name, at);
            open[k].ms.push_back(nowMs() - t);
            if (!v) return;
            if (i + 1 < openReps || k < 2) closeView(ctx, db, name, v);
        }
    for (int k = 0; k < 3; k++) report(name, where[k], open[k]);
    for (int i = 0; i < 5; i++) report(name, kOpenParts[i], _openParts[i]);
    // One more open, counted by hooks of this thread (which slow what they count).
    closeView(ctx, db, name, v);
    _work = {};
    fontsBefore = gdiObjects();
    _cbt = SetWindowsHookExA(WH_CBT, _onCbt, nullptr, GetCurrentThreadId());
    _calls = SetWindowsHookExA(WH_CALLWNDPROC, _onCall, nullptr, GetCurrentThreadId());
    v = openAt(ctx, db, name, 0);
    UnhookWindowsHookEx(_cbt);
    UnhookWindowsHookEx(_calls);
    work = _work;
    fontsAfter = gdiObjects();
    if (!v) return;
    if (TocView *t = v->tocView ? v->tocView->tocWindow() : nullptr) {
        // Entries made so far (lines below the top are made when reached), by their links alone.
        long made = 0;
        for (const TocEntry *e = t->sentinel->firstChild; e;) {
            made++;
            if (e->firstChild) {
                e = e->firstChild;
                continue;
            }
            while (e && !e->next) e = e->parent;
            e = e ? e->next : nullptr;
        }
        printf("%-6s the TOC pane holds %d lines, %ld entries made, %.1f MB\n", name, (int)t->sentinel->shown, made,
               (double)made * (double)(sizeof(TocEntry) + 16) / 1048576.0);
    }
    printf("%-6s one open: %d windows made, %d position changes, %d messages, %+ld GDI objects kept\n", name,
           work.windows, work.positions, work.messages, (long)fontsAfter - (long)fontsBefore);
    pump();
    SIZE_T after = workingSet();
    printf("%-6s memory the open book adds: %.1f MB (working set %.1f MB with no book, %.1f MB with it)\n", name,
           ((double)after - (double)_bare) / 1048576.0, (double)_bare / 1048576.0, (double)after / 1048576.0);

    HWND text = SXLINQVIEWHWND(v);
    std::mt19937 rng(57);
    Stats page, jump, pageStep, pageText, pageToc, jumpScroll;
    for (int i = 0; i < (_runs("page") ? (_only ? 100 : 10) * reps : 0); i++) {
        Eid e = 2 + (Eid)(rng() % (uint32_t)(last - 2));
        double t = nowMs();
        SXLSCROLLVIEW(v, e, 1);
        double scrolled = nowMs();
        paint(v);
        jump.ms.push_back(nowMs() - t);
        jumpScroll.ms.push_back(scrolled - t);
        for (WPARAM code : {SB_PAGEDOWN, SB_PAGEDOWN, SB_PAGEUP}) {
            t = nowMs();
            SendMessageA(text, WM_VSCROLL, code, 0);
            double stepped = nowMs();
            UpdateWindow(text);
            double painted = nowMs();
            if (v->tocView && v->tocView->window()) UpdateWindow(v->tocView->window());
            double end = nowMs();
            page.ms.push_back(end - t);
            pageStep.ms.push_back(stepped - t);
            pageText.ms.push_back(painted - stepped);
            pageToc.ms.push_back(end - painted);
        }
        pump();
    }
    report(name, "page step + paint", page);
    report(name, "  of it the step (WM_VSCROLL)", pageStep);
    report(name, "  of it the text pane's paint", pageText);
    report(name, "  of it the TOC pane's paint", pageToc);
    report(name, "jump to a place + paint", jump);
    report(name, "  of it SXLSCROLLVIEW", jumpScroll);

    // Top entries collapsed one by one (untimed), then expanded again.
    Stats expand;
    TocView *toc = v->tocView ? v->tocView->tocWindow() : nullptr;
    HWND tocWindow = v->tocView ? v->tocView->window() : nullptr;
    if (toc && toc->sentinel) {
        SXLSCROLLVIEW(v, 2, 1);
        paint(v);
        int n = 0;
        for (TocEntry *e = toc->sentinel->firstChild; e && n < (_runs("expand") ? (_only ? 100 : 10) * reps : 0);
             e = e->next) {
            if (!(e->flags & TOC_EXPANDED) || !e->firstChild) continue;
            toc->collapseEntry(e);
            UpdateWindow(tocWindow);
            double t = nowMs();
            toc->expandEntry(e);
            UpdateWindow(tocWindow);
            expand.ms.push_back(nowMs() - t);
            n++;
        }
    }
    report(name, "TOC entry expanded + paint", expand);
    closeView(ctx, db, name, v);
}

} // namespace

int main(int argc, char **argv)
{
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    _ticks = (double)f.QuadPart;
    int reps = 10;
    std::vector<const char *> args;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "-n") == 0 && i + 1 < argc) reps = std::max(1, atoi(argv[++i]));
        else if (strcmp(argv[i], "-only") == 0 && i + 1 < argc) _only = argv[++i];
        else if (strcmp(argv[i], "-trace") == 0) _trace = true;
        else args.push_back(argv[i]);
    }
    if (args.size() < 3) {
        printf("usage: readerwin_bench DATADIR DATABASE BOOK... [-n REPETITIONS]\n");
        return 2;
    }
    ERRsetLog(nullptr, nullptr);
    std::string scratch = std::string(args[1]) + "\\readerwin";
    CreateDirectoryA(scratch.c_str(), nullptr);
    CreateDirectoryA((scratch + "\\p").c_str(), nullptr);
    CreateDirectoryA((scratch + "\\q").c_str(), nullptr);
    _SXLCONTEXT *ctx = nullptr;
    // Wine's desktop may still be starting: the main window is tried again.
    for (int tries = 0; tries < 100 && !(ctx && ctx->mainFrame); tries++) {
        if (!ctx)
            ctx = SXLNEWCONTEXTFROMWINDOWS(GetModuleHandleA(nullptr), nullptr, "", SW_SHOW, args[0],
                                           (scratch + "\\p").c_str(), (scratch + "\\q").c_str(), 0);
        if (ctx && !ctx->mainFrame && SXLCREATEMAINWINDOW(ctx, nullptr, nullptr, "", nullptr, 0) == 0)
            SXLMAPMAINWINDOW(ctx);
        if (!(ctx && ctx->mainFrame)) Sleep(100);
    }
    if (!ctx || !ctx->mainFrame) {
        printf("no main window\n");
        return 1;
    }
    pump();
    _bare = workingSet();
    for (size_t i = 2; i < args.size(); i++) benchBook(ctx, args[1], args[i], reps);
    SXLDESTROYCONTEXT(ctx);
    return 0;
}
