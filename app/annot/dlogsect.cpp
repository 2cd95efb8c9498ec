// The print and export dialogs over the rules of sections.cpp.
#include "app/annot/dlogsect.h"

#include <cstring>

#include "app/annot/sections.h"
#include "core/err.h"
#include "core/ilist.h"
#include "core/os.h"
#include "core/str.h"
#include "winframe/pcatalog.h"
#include "winframe/pg.h"

// The catalog holds the texts of both dialogs, and templateId is the number of the string that
// names the template. A catalog that cannot be allocated gives status 4. The pane and the format
// list are borrowed: the destructor deletes the catalog alone.
DlogSections::DlogSections(int *out, Pg *context, HWND owner, Ilist *list, SectTocPane *pane, int id)
    : DlogMgr(out, context, owner), toc(pane), formats(list), templateId(id)
{
    catalog = new (std::nothrow) Pcatalog(&status, context, DLOGSECT_FIRST_STRING, DLOGSECT_LAST_STRING);
    if (!catalog) status = 4;
    if (out) *out = status;
}

DlogSections::~DlogSections() { delete catalog; }

INT_PTR DlogSections::run()
{
    const char *name = catalog ? catalog->get(templateId) : nullptr;
    // Without a template name the dialog is not shown and the answer is 2, the same as a cancel.
    return name ? runModal(name) : 2;
}

// Moves the lent pane into the dialog and fills the formats. giveBack undoes the move, so a change
// to the pane's parent or style here needs its counterpart there.
INT_PTR DlogSections::onInitDialog(Pmsg m)
{
    DlogMgr::onInitDialog(m);
    if (toc && toc->window()) {
        HWND pane = toc->window();
        RECT r;
        GetWindowRect(GetDlgItem(m.hwnd, DLOGSECT_FRAME), &r);
        // A child is placed in its parent's client coordinates, so the screen rectangle of the
        // frame is converted, both corners at once.
        MapWindowPoints(nullptr, m.hwnd, (POINT *)&r, 2);
        if (GetParent(pane) != m.hwnd) SetParent(pane, m.hwnd);
        // A tab stop right after the frame: Tab and Shift+Tab reach the
        // sections as any control of the dialog.
        SetWindowLongPtrA(pane, GWL_STYLE, GetWindowLongPtrA(pane, GWL_STYLE) | WS_TABSTOP);
        // Two pixels are left free on each side: a frame from (10, 20) to (210, 120) gives a pane
        // at (12, 22), 196 wide and 96 high. This comes after SetParent because the position
        // counts from the new parent.
        SetWindowPos(pane, GetDlgItem(m.hwnd, DLOGSECT_FRAME), r.left + 2, r.top + 2, r.right - r.left - 4,
                     r.bottom - r.top - 4, SWP_SHOWWINDOW);
        toc->setActive(true);
        SetFocus(pane);
    }
    HWND combo = GetDlgItem(m.hwnd, DLOGSECT_FORMATS);
    const char *name;
    ILISTcursorSet(formats, 1);
    while (formats && ILISTcursorNext(formats, &name, nullptr)) SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM)name);
    SendMessageA(combo, CB_SETCURSEL, 0, 0);
    // 0 keeps the focus on the pane; 1 lets Windows choose the first control.
    return toc && toc->window() ? 0 : 1;
}

int DlogSections::box(int messageId, const char *argument, unsigned flags)
{
    const char *text = catalog ? catalog->get(messageId) : "";
    // A text without an argument is shown as it stands and does not pass through the formatter.
    std::string t = argument ? FMTs(text, argument) : std::string(text);
    return OSmessageBox(hwnd, t.c_str(), catalog ? catalog->get(2209) : "", flags);
}

bool DlogSections::checkSelection(int messageId)
{
    // A dialog without a pane has no sections to pick, so it passes.
    if (!toc || toc->hasSelection()) return true;
    box(messageId, nullptr, MB_OK | MB_ICONEXCLAMATION);
    return false;
}

// Reads the chosen format into the member, which outlives the window, so it must run before the
// dialog ends. With nothing chosen the format is empty.
void DlogSections::keepFormat()
{
    format[0] = '\0';
    HWND combo = GetDlgItem(hwnd, DLOGSECT_FORMATS);
    LRESULT i = SendMessageA(combo, CB_GETCURSEL, 0, 0);
    if (i == CB_ERR) return;
    char text[256] = "";
    LRESULT n = SendMessageA(combo, CB_GETLBTEXTLEN, i, 0);
    // CB_GETLBTEXT takes no buffer size, so the length is checked first. An entry of 256
    // characters or more is left out, and a shorter one is cut to 63 by the copy below.
    if (n != CB_ERR && n < (LRESULT)sizeof text) SendMessageA(combo, CB_GETLBTEXT, i, (LPARAM)text);
    snprintf(format, sizeof format, "%s", text);
}

void DlogSections::giveBack()
{
    if (!toc || !toc->window()) return;
    toc->setActive(false);
    SetWindowLongPtrA(toc->window(), GWL_STYLE, GetWindowLongPtrA(toc->window(), GWL_STYLE) & ~(LONG_PTR)WS_TABSTOP);
    HWND owner = parent;
    if (GetParent(toc->window()) != owner) SetParent(toc->window(), owner);
}

// The pane goes back first: Windows destroys the children of a dialog with it, and the owner would
// lose its pane.
INT_PTR DlogSections::finish(INT_PTR result)
{
    giveBack();
    endDialog(result);
    return 1;
}

// ---- Print -------------------------------------------------------------------------------

DlogPrint::DlogPrint(int *out, Pg *context, HWND owner, Ilist *list, SectTocPane *pane)
    : DlogSections(out, context, owner, list, pane, pane ? 2212 : 2214)
{
}

// The format is an empty text when the dialog was cancelled; done is 1 only after an accepted OK.
int DlogPrint::results(char **fmt, uint8_t *notesOut, uint8_t *doneOut)
{
    if (fmt) *fmt = STRdup(format);
    if (notesOut) *notesOut = notes;
    if (doneOut) *doneOut = done;
    return 0;
}

void DlogPrint::showPrinter()
{
    char device[81] = "";
    // The default begins with a comma, so a missing entry takes the same branch as one with an
    // empty device name.
    GetProfileStringA(catalog->get(2210), catalog->get(2211), ",,,", device, sizeof device);
    // Without a printer the template's own words say that there is none.
    if (device[0] == '\0' || device[0] == ',') SetDlgItemTextA(hwnd, DLOGSECT_PRINTER, noPrinter.c_str());
    else SetDlgItemTextA(hwnd, DLOGSECT_PRINTER, SECTprinterLine(catalog->get(2201), device).c_str());
}

INT_PTR DlogPrint::onInitDialog(Pmsg m)
{
    INT_PTR r = DlogSections::onInitDialog(m);
    if (!catalog) return r;
    const char *fallback = nullptr;
    ERRmessageText(nullptr, 27, &fallback, nullptr); // the default print format
    // Searches the whole list for an entry that begins with the default format. When none does,
    // the first entry chosen by the base class stays selected.
    if (fallback && *fallback)
        SendDlgItemMessageA(m.hwnd, DLOGSECT_FORMATS, CB_SELECTSTRING, (WPARAM)-1, (LPARAM)fallback);
    char none[DLOGSECT_PRINTER_TEXT] = "";
    // The template's text is saved before showPrinter overwrites it, so it can come back if a
    // later set-up leaves no printer.
    GetDlgItemTextA(m.hwnd, DLOGSECT_PRINTER, none, sizeof none);
    noPrinter = none;
    showPrinter();
    // With no pane to show the sections, the dialog names what is printed by the title of its
    // owner.
    if (!toc && parent) {
        char title[256] = "";
        GetWindowTextA(parent, title, sizeof title);
        if (title[0])
            SetDlgItemTextA(m.hwnd, DLOGSECT_TITLE,
                            FMTs(catalog->get(2202), SECTownerTitle(title).c_str()).c_str());
    }
    return r;
}

INT_PTR DlogPrint::onCommand(Pmsg m)
{
    switch (PmsgCommandId(m)) {
    case IDOK:
        if (!checkSelection(2207)) return 1;
        keepFormat();
        done = 1;
        notes = IsDlgButtonChecked(hwnd, DLOGSECT_NOTES) == BST_CHECKED ? 1 : 0;
        return finish(1);
    case IDCANCEL: return finish(2);
    case DLOGSECT_SETUP:
        // The message is sent and not posted, so the reply is known here; the printer line is read
        // again only when that is 1.
        if (parent && SendMessageA(parent, WM_COMMAND, DLOGSECT_SETUP_COMMAND, 0) == 1) showPrinter();
        return 1;
    default: return 0;
    }
}

// ---- Export -------------------------------------------------------------------------------

DlogExport::DlogExport(int *out, Pg *context, HWND owner, Ilist *list, SectTocPane *pane)
    : DlogSections(out, context, owner, list, pane, 2213)
{
}

// A name refused by checkFile stays in file even if the user then cancels, so the result of run
// decides whether these answers count.
int DlogExport::results(char **fmt, char **name)
{
    if (fmt) *fmt = STRdup(format);
    if (name) *name = STRdup(file);
    return 0;
}

INT_PTR DlogExport::onInitDialog(Pmsg m)
{
    DlogSections::onInitDialog(m);
    EnableWindow(GetDlgItem(m.hwnd, IDOK), FALSE);
    // Takes the focus from the pane, where the base class put it, because OK stays disabled until
    // a file name is entered.
    SetFocus(GetDlgItem(m.hwnd, DLOGSECT_FILE));
    return 0;
}

// Reads the format and the name into the members, then judges the name. An existing file is
// accepted only on Yes; a false result leaves the dialog open for another try.
bool DlogExport::checkFile()
{
    keepFormat();
    GetDlgItemTextA(hwnd, DLOGSECT_FILE, file, sizeof file);
    switch (SECTcheckExportName(file)) {
    case SECT_NAME_INVALID: box(2206, file, MB_OK | MB_ICONEXCLAMATION); return false;
    case SECT_NAME_EXISTS: return box(2205, file, MB_YESNO | MB_ICONQUESTION) == IDYES;
    default: return true;
    }
}

void DlogExport::browse()
{
    // Windows wants the filter as texts that each end in a NUL, with one more NUL at the end: the
    // pieces "Text" and "*.txt" become "Text\0*.txt\0\0".
    if (filter.empty() && catalog) {
        for (const std::string &piece : SECTsplitFilter(catalog->get(2204))) {
            filter += piece;
            filter += '\0';
        }
        filter += '\0';
    }
    char text[256] = "";
    GetDlgItemTextA(hwnd, DLOGSECT_FILE, text, sizeof text);
    std::string dir, name;
    // A text that OSfileType reports as 2 is not split, so the file dialog then opens without a
    // folder or a name from it.
    if (text[0] && OSfileType(text) != 2) SECTsplitBrowse(text, dir, name);
    const char *filterText = filter.c_str();
    int s = 0;
    DlogFile f(&s, hwnd, nullptr, &filterText, catalog ? catalog->get(2203) : "Browse", nullptr, nullptr, nullptr);
    char path[MAX_PATH] = "";
    if (f.getSaveName(hwnd, dir.empty() ? nullptr : dir.c_str(), name.empty() ? nullptr : name.c_str(),
                      catalog ? catalog->get(2203) : nullptr, path, 0, 0))
        SetDlgItemTextA(hwnd, DLOGSECT_FILE, path);
}

INT_PTR DlogExport::onCommand(Pmsg m)
{
    switch (PmsgCommandId(m)) {
    case DLOGSECT_FILE:
        if (PmsgCommandCode(m) == EN_CHANGE)
            EnableWindow(GetDlgItem(hwnd, IDOK), GetWindowTextLengthA(GetDlgItem(hwnd, DLOGSECT_FILE)) > 0);
        return 1;
    case DLOGSECT_FORMATS:
        if (PmsgCommandCode(m) == CBN_SELCHANGE) SetFocus(GetDlgItem(hwnd, DLOGSECT_FILE));
        return 1;
    case IDOK:
        // The selection is checked first and the test stops there, so one press of OK does not
        // bring up both complaints.
        if (!checkSelection(2208) || !checkFile()) return 1;
        return finish(1);
    case IDCANCEL: return finish(2);
    case DLOGSECT_BROWSE: browse(); return 1;
    default: return 0;
    }
}
