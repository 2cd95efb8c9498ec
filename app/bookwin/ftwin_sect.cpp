// The book window's print and export section dialogs: the dialogs of the
// annotation windows over the format names and the TOC pane the view lends.
#include <new>

#include "app/annot/dlogsect.h"
#include "app/annot/secttoc.h"
#include "app/bookwin/ftwin.h"
#include "core/os.h"

namespace {

// One of print and save is set by the maker, and the methods act on whichever is non-null. The
// strings are freed with the object, so a caller must copy any answer it wants to keep.
class FtwinSections : public FtwinSectionDialog {
public:
    SectTocPane *pane = nullptr;
    DlogPrint *print = nullptr;
    DlogExport *save = nullptr;
    char *chosen = nullptr, *file = nullptr;
    uint8_t notes = 0;

    ~FtwinSections() override
    {
        // The dialog goes before the pane, because it was built holding a pointer to it.
        delete print;
        delete save;
        delete pane;
        OSfree(chosen);
        OSfree(file);
    }
    int run() override
    {
        DlogSections *d = print ? (DlogSections *)print : save;
        // Any result but 1 leaves the answers unfilled, so format and fileName stay null.
        if (!d || d->run() != 1) return 0;
        uint8_t done = 0;
        if (print) print->results(&chosen, &notes, &done);
        if (save) save->results(&chosen, &file);
        return 1;
    }
    const char *format() override { return chosen; }
    bool printNotes() override { return notes != 0; }
    const char *fileName() override { return file; }
};

} // namespace

FtwinSectionDialog *FTWINnewSectionDialog(Ftwin *window, bool exportDialog, Ilist *formats, Pwin *toc)
{
    if (!window || !window->hwnd) return nullptr;
    FtwinSections *d = new (std::nothrow) FtwinSections;
    if (!d) return nullptr;
    if (toc) d->pane = SECTTOCnew(toc);
    int status = 0;
    if (exportDialog)
        d->save = new (std::nothrow) DlogExport(&status, window->g, window->hwnd, formats, d->pane);
    else
        d->print = new (std::nothrow) DlogPrint(&status, window->g, window->hwnd, formats, d->pane);
    // A failed allocation leaves status at 0, so the pointers are tested too. Deleting d also
    // releases a dialog that reported failure and the pane made for it.
    if ((!d->save && !d->print) || status != 0) {
        delete d;
        return nullptr;
    }
    return d;
}
