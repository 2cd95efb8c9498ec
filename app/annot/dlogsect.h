// The print and export dialogs: a lent TOC pane to pick sections in, a list
// of formats and, for printing, the notes choice and the printer; for
// exporting, the file to write. The book window reads the answers and does
// the work.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "winframe/dlog.h"

class Pcatalog;
struct Ilist;

// The TOC pane a book window lends the dialog (its TOC view's copy).
class SectTocPane {
public:
    virtual ~SectTocPane() = default;
    virtual HWND window() = 0;
    // True when an entry is selected (TocView::forEachSelected finds one).
    virtual bool hasSelection() = 0;
    // Marks the pane active (or not).
    virtual void setActive(bool active) = 0;
};

enum {
    DLOGSECT_FRAME = 101,
    DLOGSECT_FORMATS = 102,
    DLOGSECT_SETUP = 103,
    DLOGSECT_NOTES = 104,
    DLOGSECT_PRINTER = 110,
    DLOGSECT_TITLE = 111,
    DLOGSECT_BROWSE = 150,
    DLOGSECT_FILE = 1401,
    DLOGSECT_FIRST_STRING = 2201,
    DLOGSECT_LAST_STRING = 2214,
    DLOGSECT_FORMAT_MAX = 63,
    DLOGSECT_PRINTER_TEXT = 128, // the printer text of the template
    DLOGSECT_SETUP_COMMAND = 109 // the main frame's printer set-up
};

// Invariants: while the dialog runs the pane's window is a child of the
// dialog inside frame 101; every way out gives it back to the owner.
class DlogSections : public DlogMgr {
public:
    SectTocPane *toc;
    Ilist *formats;
    char format[DLOGSECT_FORMAT_MAX + 1] = "";
    int templateId;
    Pcatalog *catalog = nullptr;
    int status = 0;

    DlogSections(int *status, Pg *g, HWND owner, Ilist *formats, SectTocPane *toc, int templateId);
    ~DlogSections() override;
    // 1 confirmed, 2 cancelled.
    INT_PTR run();

    INT_PTR onInitDialog(Pmsg m) override;

protected:
    // True when the pane has a selection; else the message (string id) and false.
    bool checkSelection(int messageId);
    void keepFormat();
    void giveBack();
    // Gives the pane back and ends the dialog with the result; 1.
    INT_PTR finish(INT_PTR result);
    int box(int messageId, const char *argument, unsigned flags);
};

class DlogPrint : public DlogSections {
public:
    uint8_t notes = 0, done = 0;
    std::string noPrinter; // text 110 as the template has it: no printer set up

    DlogPrint(int *status, Pg *g, HWND owner, Ilist *formats, SectTocPane *toc);
    int results(char **format, uint8_t *notes, uint8_t *done);
    // The printer line in text 110.
    void showPrinter();

    INT_PTR onInitDialog(Pmsg m) override;
    INT_PTR onCommand(Pmsg m) override;
};

class DlogExport : public DlogSections {
public:
    char file[256] = "";
    std::string filter; // string 2204 with each separator a NUL, made on first use

    DlogExport(int *status, Pg *g, HWND owner, Ilist *formats, SectTocPane *toc);
    int results(char **format, char **file);
    // The export file check: true when the name is accepted.
    bool checkFile();
    void browse();

    INT_PTR onInitDialog(Pmsg m) override;
    INT_PTR onCommand(Pmsg m) override;
};
