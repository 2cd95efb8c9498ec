// Opens the sample book GUIDE in two book windows of the reader's main
// frame, follows the active view through their activation, selects two
// sections in the active view's TOC pane and prints them through the
// interface on the default printer into a file:
//   prnsect OUTPUT HEADINGS [dialog|plain]
// HEADINGS gets one line per section: "printed <title>" for the two
// selected, "skipped <title>" for the section after them. With "dialog" a
// book window rooted at one section prints through its Print command and
// section dialog instead (Print pressed, the lent TOC's first entry and its
// first subsection selected): that section's heading and its first
// subsection's are printed, its neighbours' are not. With "plain" the same
// section prints through a print context made without a print stylesheet
// (the default styles) and SXLPRINTELEMENT. Exits 0 when all went well, 2
// when a check or the job failed.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "api/print/sxlprintint.h"
#include "api/sxl.h"
#include "api/sxlview.h"
#include "bookstore/et.h"
#include "bookstore/etnav.h"
#include "core/os.h"
#include "tests/api/apiwin.h"
#include "tests/support/testenv.h"
#include "tests/support/winharness.h"
#include "views/toc.h"
#include "views/tocswin.h"
#include "winframe/frame.h"

namespace {

int _fail(const char *what)
{
    fprintf(stderr, "prnsect: %s\n", what);
    return 2;
}

std::string _title(_SXLBOOK *book, Eid section)
{
    // A section's title is its first child's text.
    Eid heading = ETfirstChild(book->book, section);
    char *text = heading ? ETgetContentText(book->book, heading, 200) : nullptr;
    std::string t = text ? text : "";
    OSfree(text);
    return t;
}

// Presses Print in the section dialog once it shows, after selecting the
// first entry of the lent TOC in it and that entry's first subsection.
int _pressed = 0;
void CALLBACK _pressPrint(HWND, UINT, UINT_PTR timer, DWORD)
{
    HWND dialog = nullptr;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND w, LPARAM p) -> BOOL {
            char name[16];
            GetClassNameA(w, name, sizeof name);
            if (IsWindowVisible(w) && lstrcmpA(name, "#32770") == 0) *(HWND *)p = w;
            return *(HWND *)p == nullptr;
        },
        (LPARAM)&dialog);
    if (!dialog) return;
    KillTimer(nullptr, timer);
    EnumChildWindows(
        dialog,
        [](HWND w, LPARAM) -> BOOL {
            TocWindow *t = dynamic_cast<TocWindow *>(Pwin::fromHwnd(w));
            // The section and its first subsection: an open entry gives
            // only its own heading, its subsections their own entries.
            if (t && t->view && t->view->sentinel && t->view->sentinel->firstChild) {
                auto *section = t->view->sentinel->firstChild;
                t->view->setSelected(section->element, true);
                if (section->firstChild) t->view->setSelected(section->firstChild->element, true);
            }
            return TRUE;
        },
        0);
    _pressed++;
    PostMessageA(dialog, WM_COMMAND, IDOK, 0);
}

// The book window's Print command on a view rooted at the section.
int _printThroughDialog(_SXLBOOK *book, Eid section, const char *output)
{
    _SXLVIEW *v = SXLNEWVIEW(book, "fulltext", nullptr, "fulltext", section, nullptr, 0, 0x69);
    if (!v || !v->bookWindow) return _fail("no view of the section");
    SXLMAPVIEW(v);
    if (!TWINpumpUntil([&] { return IsWindowVisible(v->bookWindow->window()) != 0; }))
        return _fail("waited in vain for the section's view to show");
    _SXLsetPrintOutputFile(output);
    SetTimer(nullptr, 0, 200, _pressPrint);
    SendMessageA(v->bookWindow->window(), WM_COMMAND, CMD_PRINT, 0);
    _SXLsetPrintOutputFile(nullptr);
    return _pressed == 1 ? 0 : _fail("the section dialog did not show");
}

// The section through a print context without a print stylesheet.
int _printPlain(_SXLBOOK *book, Eid section, const char *output)
{
    _SXLsetPrintOutputFile(output);
    _SXLPRINTCONTEXT *p = SXLNEWPRINTCONTEXT(book, nullptr, 0, 0);
    int printed = p ? SXLPRINTELEMENT(p, section, 0) : -1;
    SXLDESTROYPRINTCONTEXT(p);
    _SXLsetPrintOutputFile(nullptr);
    if (!p) return _fail("no print context without a print stylesheet");
    return printed == 0 ? 0 : _fail("SXLPRINTELEMENT failed");
}

} // namespace

int main(int argc, char **argv)
{
    bool dialog = argc == 4 && strcmp(argv[3], "dialog") == 0;
    bool plain = argc == 4 && strcmp(argv[3], "plain") == 0;
    if (argc != 3 && !dialog && !plain) {
        fprintf(stderr, "usage: prnsect OUTPUT HEADINGS [dialog|plain]\n");
        return 3;
    }
    std::string data = TESTsourcePath("sample/data"), dir = TESTscratchDir("prnsect");
    std::string db = TESTsourcePath("build/native/sample/data/LinuxDoc");
    _SXLCONTEXT *ctx = APIWINnewContext(data, dir);
    if (!ctx || !ctx->mainFrame) return _fail("no main frame");
    _SXLBOOK *book = SXLNEWBOOK(ctx, db.c_str(), "GUIDE", nullptr, 0, 0);
    if (!book) return _fail("GUIDE does not open (sample books not built)");
    // Two views; the one mapped last is the active MDI child and so the
    // book's active view, and activating the first makes it active again.
    _SXLVIEW *first = SXLNEWVIEW(book, "fulltext", nullptr, "fulltext", 1, nullptr, 0, 0x69);
    if (!first || !first->tocView) return _fail("no view with a TOC pane");
    SXLMAPVIEW(first);
    if (!TWINpumpUntil([&] { return IsWindowVisible(first->bookWindow->window()) != 0; }))
        return _fail("waited in vain for the first view to show");
    _SXLVIEW *second = SXLNEWVIEW(book, "fulltext", nullptr, "fulltext", 1, nullptr, 0, 0x69);
    if (!second) return _fail("no second view");
    SXLMAPVIEW(second);
    TWINpumpUntil([&] { return SXLINQACTIVEVIEW(book) == second && SXLGETACTIVEMDIVIEW(ctx) == second; });
    if (SXLINQACTIVEVIEW(book) != second || SXLGETACTIVEMDIVIEW(ctx) != second)
        return _fail("the second window's view is not active");
    MdiFrame *frame = ctx->mainFrame->mdiFrame();
    SendMessageA(frame->client, WM_MDIACTIVATE, (WPARAM)first->bookWindow->window(), 0);
    TWINpumpUntil([&] { return SXLINQACTIVEVIEW(book) == first && SXLGETACTIVEMDIVIEW(ctx) == first; });
    if (SXLINQACTIVEVIEW(book) != first || SXLGETACTIVEMDIVIEW(ctx) != first)
        return _fail("activating the first window did not make its view active");
    // The first view's sections: entries of one level under the root.
    TocView *toc = first->tocView->tocWindow();
    if (!toc) return _fail("the TOC pane has no TOC window");
    std::vector<Eid> sections;
    Eid subsection = 0; // the first below the second section
    int level = -1;
    for (TocEntry *e = toc->sentinel->firstChild; e; e = TocView::nextEntry(e)) {
        if (e->element == 1) continue;
        if (level < 0) level = e->level;
        if (e->level == level) sections.push_back(e->element);
        if (e->level > level && sections.size() == 2 && !subsection) subsection = e->element;
    }
    if (sections.size() < 4 || !subsection) return _fail("GUIDE's TOC shows fewer than four sections");
    if (dialog || plain) {
        FILE *f = fopen(argv[2], "w");
        if (!f) return _fail("cannot write the headings");
        fprintf(f, "printed %s\nprinted %s\nskipped %s\nskipped %s\n", _title(book, sections[1]).c_str(),
                _title(book, subsection).c_str(), _title(book, sections[0]).c_str(),
                _title(book, sections[2]).c_str());
        fclose(f);
        int result = plain ? _printPlain(book, sections[1], argv[1]) : _printThroughDialog(book, sections[1], argv[1]);
        SXLDESTROYCONTEXT(ctx);
        return result;
    }
    toc->setSelected(sections[1], true);
    toc->setSelected(sections[2], true);
    FILE *f = fopen(argv[2], "w");
    if (!f) return _fail("cannot write the headings");
    fprintf(f, "printed %s\nprinted %s\nskipped %s\nskipped %s\n", _title(book, sections[1]).c_str(),
            _title(book, sections[2]).c_str(), _title(book, sections[3]).c_str(), _title(book, sections[0]).c_str());
    fclose(f);
    _SXLsetPrintOutputFile(argv[1]);
    int printed = SXLPRINTSECTIONS(book, "fulltext", 0, 0);
    _SXLsetPrintOutputFile(nullptr);
    // A view that goes hands the book on to the other one.
    SXLDESTROYVIEW(first);
    bool handedOn = SXLINQACTIVEVIEW(book) == second;
    SXLDESTROYCONTEXT(ctx);
    if (printed != 0) return _fail("SXLPRINTSECTIONS failed");
    return handedOn ? 0 : _fail("the active view was not handed on");
}
