// Prints the sections selected in a TOC view of the sample book GUIDE,
// through the interface, on the default printer into a file:
//   prntocview DATADIR DATABASE OUTPUT TITLES
// The TOC view is made in a window of this program; its second top-level
// entry is selected with the entries below it. TITLES gets "printed TITLE" for that entry and "absent
// TITLE" for the first one. Exits 0 when printed, 1 without a printer, 2
// when printing failed, 3 when the book or the TOC view could not be made.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "api/print/sxlprintint.h"
#include "api/sxl.h"
#include "api/sxlctx.h"
#include "bookstore/et.h"
#include "core/os.h"
#include "tests/api/prnfile.h"
#include "views/prndev.h"
#include "views/tocswin.h"
#include "winframe/pwin.h"

namespace {

std::string _title(EtBook *book, TocView *view, Eid element)
{
    char *text = ETgetContentText(book, view->titleOf(element), 200);
    std::string s = text ? text : "";
    OSfree(text);
    return s;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 5) {
        fprintf(stderr, "usage: prntocview DATADIR DATABASE OUTPUT TITLES\n");
        return 3;
    }
    const char *dataDir = argv[1], *database = argv[2], *titlesFile = argv[4];
    PRNFILEoutput = argv[3];
    PrintDevice *probe = PRNopenDefaultPrinter();
    if (!probe) return 1;
    delete probe;
    // The run's own files go beside the output.
    char scratch[MAX_PATH];
    snprintf(scratch, sizeof scratch, "%s", PRNFILEoutput);
    char *cut = strrchr(scratch, '\\');
    if (cut) *cut = 0;
    _SXLCONTEXT *c = SXLNEWCONTEXTFROMWINDOWS(GetModuleHandleA(nullptr), nullptr, "", SW_SHOW, dataDir, scratch,
                                              scratch, 0);
    _SXLBOOK *book = c ? SXLNEWBOOK(c, database, "GUIDE", nullptr, 0, 0) : nullptr;
    HWND host = CreateWindowA("STATIC", "TOC", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 400, nullptr, nullptr,
                              GetModuleHandleA(nullptr), nullptr);
    _SXLTOCVIEW *t = book && host ? SXLNEWTOCVIEWFROMWINDOWS(book, host, "toc", 1, nullptr, 0, 0) : nullptr;
    TocWindow *toc = t ? dynamic_cast<TocWindow *>(Pwin::fromHwnd(SXLINQTOCVIEWHWND(t))) : nullptr;
    TocEntry *first = toc ? toc->view->entryAtLine(0) : nullptr;
    TocEntry *second = first ? first->next : nullptr;
    if (!second) return 3;
    // Selected as the print dialog's user selects it: the entry with its subtree.
    toc->view->setSelectMode(true);
    toc->view->clickEntry(second, 1);
    FILE *titles = fopen(titlesFile, "w");
    if (!titles) return 3;
    fprintf(titles, "printed %s\nabsent %s\n", _title(book->book, toc->view, second->element).c_str(),
            _title(book->book, toc->view, first->element).c_str());
    fclose(titles);
    _SXLsetPrintDeviceMaker(PRNFILEmakeDevice);
    int printed = SXLPRINTTOCVIEWSECTIONS(t, "print", 0, 0);
    _SXLsetPrintDeviceMaker(nullptr);
    SXLDESTROYTOCVIEW(t);
    DestroyWindow(host);
    SXLDESTROYCONTEXT(c);
    return printed == 0 ? 0 : 2;
}
