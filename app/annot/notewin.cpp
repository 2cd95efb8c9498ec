// The note editor window over the note-text rules of notetext.cpp.
#include "app/annot/notewin.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "app/annot/notetext.h"
#include "core/os.h"
#include "winframe/gdifonts.h"
#include "winframe/paint3d.h"
#include "winframe/pcatalog.h"
#include "winframe/pg.h"

namespace {

// Shows a note in an MDI child window: a painted two-row header over a multi-line edit control,
// with file reading and writing left to the note-text functions. The constructor builds catalog,
// window, font and edit in that order and may stop early, so later methods test the catalog or the
// edit before using them. Changes to the text set modified, which onClose and the destructor
// consult before asking about a save. The saving itself belongs to the owner, reached through the
// callback. NotewinLog drives the same window as an append-only log.
void _NOTEcopy(char (&out)[NOTEWIN_LABEL_MAX + 1], const char *text)
{
    snprintf(out, sizeof out, "%s", text ? text : "");
}

} // namespace

Notewin::Notewin(Pg *context, MdiFrame *f, const char *className, const char *noteName, NotewinCallback fn)
    : MdiChild(context, f, className), callback(fn)
{
    int s = 0;
    catalog = new (std::nothrow) Pcatalog(&s, context, NOTEWIN_FIRST_STRING, NOTEWIN_LAST_STRING);
    if (!catalog || s) {
        // Reset to null so that the destructor does not delete it again and setHeader and askSave
        // see that there is no catalog. The status falls back to 4 when the allocation failed
        // without a code of its own.
        delete catalog;
        catalog = nullptr;
        status = s ? s : 4;
        return;
    }
    std::string title = NOTETEXTtitle(catalog->get(3104), catalog->get(3109), noteName);
    create(className, title.c_str(), WS_CHILD | WS_CLIPSIBLINGS | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME |
                                         WS_MAXIMIZEBOX,
           nullptr, "arrow");
    if (!hwnd) return;
    _NOTEcopy(labels[0], catalog->get(3107));
    _NOTEcopy(labels[1], catalog->get(3108));
    HDC wdc = GetDC(hwnd);
    PfontSpec wanted = {8, PFONTSPEC_BOLD}, cached = {0, 0};
    PmakeUIFont(wdc, &wanted, &cached, &headerFont);
    // The header font is selected before measuring, because onPaint draws with it and relies on
    // these row heights and label widths.
    HGDIOBJ old = headerFont ? SelectObject(wdc, headerFont) : nullptr;
    SIZE size = {0, 0};
    GetTextExtentPoint32A(wdc, "Mg", 2, &size);
    lineHeight = size.cy + 3;
    for (auto &label : labels) {
        GetTextExtentPoint32A(wdc, label, (int)strlen(label), &size);
        if (size.cx + 1 > labelWidth) labelWidth = size.cx + 1;
    }
    if (old) SelectObject(wdc, old);
    ReleaseDC(hwnd, wdc);
    // Two rows with a pixel between them plus a border: a text height of 13 gives lineHeight 16
    // and a header of (16 + 1) * 2 + 2 = 36.
    headerHeight = (lineHeight + 1) * 2 + 2;
    RECT client;
    GetClientRect(hwnd, &client);
    edit = CreateWindowA("edit", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL, 1,
                         headerHeight + 1, client.right - 1, client.bottom - headerHeight, hwnd,
                         (HMENU)(intptr_t)NOTEWIN_EDIT_ID, GetModuleHandleA(nullptr), nullptr);
    // Zero does not forbid input here; it raises the edit's text limit to the largest the control
    // allows.
    if (edit) SendMessageA(edit, EM_LIMITTEXT, 0, 0);
    setMenuAndBar(catalog->get(3101), catalog->get(3102));
    setTrackSize(0, 0, 100, 100, 0, 0);
    // The stored placement, else the default place and size, within the track limits.
    applyGeometry(0, 0, NOTEWIN_DEFAULT_WIDTH, NOTEWIN_DEFAULT_HEIGHT);
    SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

Notewin::~Notewin()
{
    // With closing set, the question was already put by onClose. Here it offers only Yes and No,
    // since the destruction can no longer be cancelled.
    if (modified && !closing && edit) askSave();
    if (headerFont) DeleteObject(headerFont);
    // The edit is a child of the window and may have been destroyed with it, hence the IsWindow
    // test.
    if (edit && IsWindow(edit)) DestroyWindow(edit);
    edit = nullptr;
    delete catalog;
}

void Notewin::setHeader(const char *owner, bool isPublic, const char *book)
{
    if (!catalog) return;
    _NOTEcopy(values[0],
              NOTETEXTowner(owner, isPublic, catalog->get(3112), catalog->get(3103), catalog->get(3105)).c_str());
    // A null or empty book leaves the earlier book text standing, whereas the owner row is
    // rewritten on every call.
    if (book && *book) _NOTEcopy(values[1], book);
    if (hwnd) InvalidateRect(hwnd, nullptr, TRUE);
}

void Notewin::setEditable(bool flag)
{
    editable = flag ? 1 : 0;
    // The message takes TRUE for read-only, the reverse of flag. It stops typing but not
    // EM_REPLACESEL, which is how NotewinLog can still add text.
    if (edit) SendMessageA(edit, EM_SETREADONLY, flag ? FALSE : TRUE, 0);
}

bool Notewin::loadFile(const char *path)
{
    if (!edit) return false;
    std::string text;
    if (!NOTETEXTload(path, text)) return false;
    SetWindowTextA(edit, text.c_str());
    // Edit and file now agree. A failed load returns earlier and leaves both the text and the flag
    // as they were.
    modified = 0;
    return true;
}

bool Notewin::saveFile(const char *path)
{
    char *text = getText();
    if (!text) return false;
    bool ok = NOTETEXTsave(path, text);
    OSfree(text);
    // After a failed save the flag stays set, so closing the window still asks about the text.
    if (ok) modified = 0;
    return ok;
}

void Notewin::clearText()
{
    if (!edit) return;
    SetWindowTextA(edit, "");
    // Set by hand because a multi-line edit sends no EN_CHANGE when its text is replaced through
    // WM_SETTEXT.
    modified = 1;
}

void Notewin::insertText(const char *text)
{
    if (!edit || !text || !*text) return;
    // Replaces the selection, or inserts at the caret when nothing is selected; FALSE keeps the
    // insertion out of the edit's undo.
    SendMessageA(edit, EM_REPLACESEL, FALSE, (LPARAM)text);
    modified = 1;
}

char *Notewin::getText()
{
    if (!edit) return nullptr;
    int n = GetWindowTextLengthA(edit);
    // One byte more than the length for the terminator, so an empty edit yields an empty string
    // and null is left to mean failure.
    char *text = (char *)OScalloc((size_t)n + 1);
    if (!text) {
        OSfree(text);
        return nullptr;
    }
    GetWindowTextA(edit, text, n + 1);
    return text;
}

// True means that the caller may go on, not that the note was saved: Yes and No both give it, and
// the saving is up to the callback.
bool Notewin::askSave()
{
    if (!catalog) return true;
    if (hwnd) ShowWindow(hwnd, SW_SHOW);
    char title[256] = "";
    if (hwnd) GetWindowTextA(hwnd, title, sizeof title);
    std::string text = FMTs(catalog->get(3110), (const char *)title);
    unsigned buttons = closing ? MB_YESNOCANCEL : MB_YESNO;
    int answer = OSmessageBox(hwnd, text.c_str(), catalog->get(3111), buttons | MB_ICONQUESTION);
    if (answer == IDYES && callback) callback(this, NOTEWIN_EVENT_SAVE, callbackData, 0);
    if (answer == IDCANCEL) {
        // Cancel withdraws the close, so a later close or the destructor asks again.
        closing = 0;
        return false;
    }
    return true;
}

LRESULT Notewin::onClose(Pmsg)
{
    // Set before askSave, which offers a Cancel button only while closing is set.
    closing = 1;
    if (modified && !askSave()) return 0;
    // Nothing here destroys the window; the callback is told, and the object is not touched
    // afterwards.
    if (callback) callback(this, NOTEWIN_EVENT_CLOSING, callbackData, 0);
    return 0;
}

LRESULT Notewin::onCommand(Pmsg m)
{
    switch (PmsgCommandId(m)) {
    case NOTEWIN_EDIT_ID:
        if (PmsgCommandCode(m) == EN_CHANGE) modified = 1;
        return 0;
    // Goes through WM_CLOSE so that the command takes the same path, with the save question, as
    // the system menu.
    case CMD_CLOSE: SendMessageA(hwnd, WM_CLOSE, 0, 0); return 0;
    case CMD_SAVE:
        if (callback) callback(this, NOTEWIN_EVENT_SAVE, callbackData, 0);
        return 0;
    case CMD_CUT: SendMessageA(edit, WM_CUT, 0, 0); return 0;
    case CMD_COPY: SendMessageA(edit, WM_COPY, 0, 0); return 0;
    case CMD_PASTE: SendMessageA(edit, WM_PASTE, 0, 0); return 0;
    case CMD_UNDO: SendMessageA(edit, WM_UNDO, 0, 0); return 0;
    default:
        // Any other command is the application's, told with this window's note.
        if (!callback || PmsgCommandControl(m)) return 81;
        callback(this, NOTEWIN_EVENT_COMMAND, callbackData, PmsgCommandId(m));
        return 0;
    }
}

LRESULT Notewin::dispatch(Pmsg m)
{
    // F1 in the window or its edit asks for the note editor's help topic.
    if (m.message == WM_HELP && callback) {
        callback(this, NOTEWIN_EVENT_HELP, callbackData, (intptr_t)NOTEWIN_HELP_TOPIC);
        return TRUE;
    }
    return MdiChild::dispatch(m);
}

LRESULT Notewin::onPaint(Pmsg m)
{
    PAINTSTRUCT ps;
    HDC pdc = BeginPaint(m.hwnd, &ps);
    RECT client;
    GetClientRect(m.hwnd, &client);
    RECT header = {0, 0, client.right, headerHeight};
    DrawEdge(pdc, &header, BDR_RAISEDINNER, BF_RECT | BF_MIDDLE);
    MoveToEx(pdc, 0, headerHeight - 1, nullptr);
    LineTo(pdc, client.right, headerHeight - 1);
    RECT box = {labelWidth + 7, 2, client.right - 7, 2 * lineHeight + 1};
    DrawEdge(pdc, &box, EDGE_SUNKEN, BF_RECT);
    HGDIOBJ old = headerFont ? SelectObject(pdc, headerFont) : nullptr;
    SetBkMode(pdc, TRANSPARENT);
    SetTextColor(pdc, GetSysColor(COLOR_WINDOWTEXT));
    for (int n = 0; n < 2; n++) {
        // With lineHeight 16 the rows start at 1 and 18 and their text one pixel lower, inside the
        // sunken box that spans 2 to 33.
        int32_t c = 1 + n * (lineHeight + 1);
        RECT lr = {6, c + 1, labelWidth + 6, c + 1 + lineHeight};
        ExtTextOutA(pdc, 6, c + 1, ETO_CLIPPED, &lr, labels[n], (UINT)strlen(labels[n]), nullptr);
        RECT vr = {box.left + 3, c + 1, box.right - 3, c + 1 + lineHeight};
        ExtTextOutA(pdc, box.left + 3, c + 1, ETO_CLIPPED, &vr, values[n], (UINT)strlen(values[n]), nullptr);
    }
    // The font must be out of the device context before the destructor can delete it.
    if (old) SelectObject(pdc, old);
    EndPaint(m.hwnd, &ps);
    return 0;
}

LRESULT Notewin::onSetFocus(Pmsg)
{
    if (edit) SetFocus(edit);
    return 0;
}

LRESULT Notewin::onSize(Pmsg m)
{
    if (edit)
        MoveWindow(edit, 1, headerHeight + 1, PmsgSizeWidth(m) - 1, PmsgSizeHeight(m) - headerHeight - 1, TRUE);
    return defaultProc(m);
}

NotewinLog::NotewinLog(Notewin *w) : window(w)
{
    if (window) window->setEditable(false);
}

void NotewinLog::insertText(const char *text)
{
    if (!window || !window->edit || !text || !*text) return;
    int end = GetWindowTextLengthA(window->edit);
    // An empty selection at the end makes the replacement append, whatever the user had selected
    // in the log.
    SendMessageA(window->edit, EM_SETSEL, end, end);
    SendMessageA(window->edit, EM_REPLACESEL, FALSE, (LPARAM)text);
    // Cleared after the insertion, because EN_CHANGE from the edit makes onCommand set it.
    window->modified = 0; // a log has nothing to save
}
