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

#include "api/print/sxlprint.h"
#include "api/sxl.h"
#include "api/sxlctx.h"
#include "bookstore/et.h"
#include "core/os.h"
#include "views/prndev.h"
#include "views/tocswin.h"
#include "winframe/pwin.h"

namespace {

const char *_output = nullptr;

// The default printer, its document sent to the output file.
class FileDevice : public PrintDevice {
public:
    explicit FileDevice(PrintDevice *d) : device(d) {}
    ~FileDevice() override { delete device; }
    PrintDevice *device;
    void caps(PrintCaps *c) override { device->caps(c); }
    int startDoc(const char *name, const char *) override { return device->startDoc(name, _output); }
    int endDoc() override { return device->endDoc(); }
    int startPage() override { return device->startPage(); }
    int endPage() override { return device->endPage(); }
    bool setFont(const FontRequest &font) override { return device->setFont(font); }
    void measure(const char *t, int32_t n, int32_t *a, int32_t *d, int32_t *w) override { device->measure(t, n, a, d, w); }
    void setForeground(const char *colour) override { device->setForeground(colour); }
    void text(int32_t x, int32_t y, const char *t, int32_t n) override { device->text(x, y, t, n); }
    void line(int32_t x0, int32_t y0, int32_t x1, int32_t y1) override { device->line(x0, y0, x1, y1); }
    void image(ImageBuffer *i, int32_t l, int32_t t, int32_t w, int32_t h) override { device->image(i, l, t, w, h); }
    void *deviceContext() override { return device->deviceContext(); }
};

PrintDevice *_makeDevice()
{
    PrintDevice *d = PRNopenDefaultPrinter();
    return d ? new FileDevice(d) : nullptr;
}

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
    _output = argv[3];
    PrintDevice *probe = PRNopenDefaultPrinter();
    if (!probe) return 1;
    delete probe;
    // The run's own files go beside the output.
    char scratch[MAX_PATH];
    snprintf(scratch, sizeof scratch, "%s", _output);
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
    _SXLsetPrintDeviceMaker(_makeDevice);
    int printed = SXLPRINTTOCVIEWSECTIONS(t, "print", 0, 0);
    _SXLsetPrintDeviceMaker(nullptr);
    SXLDESTROYTOCVIEW(t);
    DestroyWindow(host);
    SXLDESTROYCONTEXT(c);
    return printed == 0 ? 0 : 2;
}
