// The search panel strip's stand-in: label, query field, choice box.
#include "app/collection/ssliver_standin.h"

#include <cstring>

#include "core/os.h"
#include "winframe/gdifonts.h"
#include "winframe/paint3d.h"
#include "winframe/pdraw.h"
#include "winframe/ptext.h"

namespace {

// NULL gives an allocated empty string, so a NULL result can only mean that memory ran out. The
// caller frees the copy with OSfree.
char *_ssDup(const char *text)
{
    size_t n = strlen(text ? text : "");
    char *copy = (char *)OSmalloc(n + 1);
    if (copy) memcpy(copy, text ? text : "", n + 1);
    return copy;
}

// The text as the field takes it: CR dropped, LF a space, leading LFs dropped.
void _ssClean(const char *text, char *out, size_t size)
{
    size_t n = 0;
    bool started = false;
    // Stopping at n + 1 leaves room for the terminator, so longer text is cut. "\r\n\r\nab\r\ncd"
    // becomes "ab cd": the first two LFs come before any kept character, the third turns into a
    // space.
    for (const char *p = text ? text : ""; *p && n + 1 < size; p++) {
        if (*p == '\r') continue;
        if (*p == '\n') {
            if (started) out[n++] = ' ';
            continue;
        }
        started = true;
        out[n++] = *p;
    }
    out[n] = '\0';
}

// Gives NULL when the parent is not an SSliver; the window procedures then fall back to
// DefWindowProcA.
SSliver *_ssFromChild(HWND w) { return dynamic_cast<SSliver *>(Pwin::fromHwnd(GetParent(w))); }

} // namespace

SSliver::SSliver(int *status, void *, Pg *context, Pwin *ownerWindow, const char *labelText)
    : Pwin(context, ownerWindow), owner(ownerWindow)
{
    *status = 0;
    create("ssliver", "", WS_CHILD | WS_CLIPCHILDREN, nullptr, "arrow");
    HDC screen = GetDC(nullptr);
    PfontSpec spec = {8, PFONTSPEC_BOLD}, cached = {0, 0};
    if (screen && PmakeUIFont(screen, &spec, &cached, &font) && font) {
        HGDIOBJ old = SelectObject(screen, font);
        SIZE s = {};
        // Half the text height, rounded up, plus the full height and 8: a 13 pixel font gives 7 +
        // 13 + 8 = 28. Without a font or a measurement the default of 27 stays.
        if (PtextExtent(screen, "Xg", 2, &s)) stripHeight = (s.cy + 1) / 2 + s.cy + 8;
        SelectObject(screen, old);
    }
    if (screen) ReleaseDC(nullptr, screen);
    edit = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, 0, 4, 0,
                           stripHeight - 7, hwnd, nullptr, GetModuleHandleA(nullptr), nullptr);
    if (edit) {
        // A limit of 0 means the edit control's own maximum, so the field can hold more than
        // getText returns; the size of `query` sets that bound.
        SendMessageA(edit, EM_LIMITTEXT, 0, 0);
        if (font) SendMessageA(edit, WM_SETFONT, (WPARAM)font, 0);
        // The previous procedure is kept because _fieldKey passes on to it whatever it does not
        // handle itself, and the destructor puts it back.
        editProc = (WNDPROC)SetWindowLongPtrA(edit, GWLP_WNDPROC, (LONG_PTR)editWndProc);
    }
    if (labelText && setLabel(labelText)) *status = SSLIVER_ERR_MEMORY;
    if (owner && owner->hwnd) {
        RECT r;
        GetClientRect(owner->hwnd, &r);
        resize(r.right - r.left, stripHeight);
    }
}

SSliver::~SSliver()
{
    // The original procedures go back first, so that the messages sent during destruction no
    // longer run through this object. The font is deleted only after the controls using it are
    // gone.
    if (edit) {
        SetWindowLongPtrA(edit, GWLP_WNDPROC, (LONG_PTR)editProc);
        DestroyWindow(edit);
    }
    if (choice) {
        SetWindowLongPtrA(choice, GWLP_WNDPROC, (LONG_PTR)choiceProc);
        DestroyWindow(choice);
    }
    if (font) DeleteObject(font);
    OSfree(label);
    OSfree(choiceLabel);
    OSfree(choiceText);
}

int32_t SSliver::_textWidth(const char *text)
{
    HDC dc = GetDC(hwnd);
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    SIZE s = {};
    PtextExtent(dc, text, (int)strlen(text), &s);
    if (old) SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
    return s.cx;
}

int SSliver::setLabel(const char *text)
{
    // Copying before freeing keeps the old label when memory runs out. The width must be measured
    // before layout, which places the field by it.
    char *copy = _ssDup(text);
    if (!copy) return SSLIVER_ERR_MEMORY;
    OSfree(label);
    label = copy;
    labelWidth = _textWidth(label);
    layout(width);
    return 0;
}

void SSliver::layout(int32_t w)
{
    const int32_t m = SSLIVER_MARGIN;
    // Without a box the field ends 5 pixels before the right edge. With a label 40 wide and w =
    // 500 it starts at 60 and is 435 wide.
    int32_t fieldX = 2 * m + labelWidth, fieldW = w - 2 * m - labelWidth - 5;
    if (choice && choiceShown) {
        int32_t boxX;
        // Example with label 40 and choice label 50. At w = 500 the box starts at 350, the field
        // is 220 wide (60 to 280) and the choice label starts at 290. At w = 300 the box would
        // start at 150, below the required 160, so the field gets a fixed 100 and the box starts
        // at 230, running past the right edge.
        if (w - 150 < 0 || w - 150 < labelWidth + 2 * m + 100) {
            boxX = 4 * m + choiceLabelWidth + labelWidth + 100;
            fieldW = 100;
        } else {
            boxX = w - 150;
            fieldW = w - (4 * m + choiceLabelWidth + labelWidth + 150);
        }
        choiceLabelX = boxX - m - choiceLabelWidth;
        SetWindowPos(choice, nullptr, boxX, 4, 145, 200, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (fieldW < 0) fieldW = 0;
    if (edit) SetWindowPos(edit, nullptr, fieldX, 4, fieldW, stripHeight - 7, SWP_NOZORDER | SWP_NOACTIVATE);
    if (hwnd) InvalidateRect(hwnd, nullptr, TRUE);
}

int SSliver::setChoiceList(int showFlag, const char *const *names, int count, const char *labelText)
{
    // Hiding keeps the box, its entries and its label; only `choiceShown` makes layout, painting,
    // Tab and selectedChoice ignore it.
    if (!showFlag) {
        if (choice) ShowWindow(choice, SW_HIDE);
        choiceShown = false;
        layout(width);
        return 0;
    }
    if (!names || count <= 0 || !labelText || !labelText[0]) return SSLIVER_ERR_ARGUMENT;
    char *copy = _ssDup(labelText);
    if (!copy) return SSLIVER_ERR_MEMORY;
    OSfree(choiceLabel);
    choiceLabel = copy;
    choiceLabelWidth = _textWidth(choiceLabel);
    if (!choice) {
        choice = CreateWindowExA(0, "COMBOBOX", "", WS_CHILD | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST,
                                 width - 150, 4, 145, 200, hwnd, (HMENU)(intptr_t)SSLIVER_CHOICE_ID,
                                 GetModuleHandleA(nullptr), nullptr);
        if (!choice) return 0; // a box that cannot be made is simply absent
        if (font) SendMessageA(choice, WM_SETFONT, (WPARAM)font, 0);
        choiceProc = (WNDPROC)SetWindowLongPtrA(choice, GWLP_WNDPROC, (LONG_PTR)comboWndProc);
    }
    // Redraw is off while the list is refilled, which avoids flicker. Empty names are skipped, so
    // an entry's index can differ from its index in `names`.
    SendMessageA(choice, WM_SETREDRAW, FALSE, 0);
    SendMessageA(choice, CB_RESETCONTENT, 0, 0);
    for (int i = 0; i < count; i++)
        if (names[i] && names[i][0]) SendMessageA(choice, CB_ADDSTRING, 0, (LPARAM)names[i]);
    SendMessageA(choice, CB_SETCURSEL, 0, 0);
    SendMessageA(choice, WM_SETREDRAW, TRUE, 0);
    ShowWindow(choice, SW_SHOWNA);
    choiceShown = true;
    // setEnabled only reaches a box that already exists, so one made while the strip was disabled
    // takes over the state here.
    EnableWindow(choice, enabled());
    layout(width);
    return 0;
}

const char *SSliver::selectedChoice()
{
    if (!choice || !choiceShown) return nullptr;
    LRESULT i = SendMessageA(choice, CB_GETCURSEL, 0, 0);
    if (i == CB_ERR) return nullptr;
    LRESULT n = SendMessageA(choice, CB_GETLBTEXTLEN, (WPARAM)i, 0);
    if (n == CB_ERR) return nullptr;
    // CB_GETLBTEXTLEN does not count the terminator, hence the extra byte. The returned text
    // belongs to the strip and lasts until the next successful call or the destructor.
    char *text = (char *)OSmalloc((size_t)n + 1);
    if (!text) return nullptr;
    SendMessageA(choice, CB_GETLBTEXT, (WPARAM)i, (LPARAM)text);
    OSfree(choiceText);
    choiceText = text;
    return choiceText;
}

const char *SSliver::getText()
{
    query[0] = '\0';
    if (edit) GetWindowTextA(edit, query, sizeof query);
    return query;
}

const char *SSliver::setText(int *status, const char *text, int select)
{
    if (status) *status = 0;
    if (!enabled()) {
        if (status) *status = SSLIVER_ERR_DISABLED;
        return nullptr;
    }
    // Saves the old text in `query` before it is replaced. The returned pointer is that buffer, so
    // the next getText, setText or find overwrites it.
    getText();
    char clean[SSLIVER_QUERY_MAX + 1];
    _ssClean(text, clean, sizeof clean);
    SetWindowTextA(edit, clean);
    if (select) SendMessageA(edit, EM_SETSEL, 0, (LPARAM)strlen(clean));
    return query;
}

int SSliver::insertText(const char *text, int select)
{
    if (!enabled()) return SSLIVER_ERR_DISABLED;
    char clean[SSLIVER_QUERY_MAX + 1];
    _ssClean(text, clean, sizeof clean);
    // Replaces the field's current selection, or inserts at the caret when nothing is selected;
    // TRUE lets the user undo it.
    SendMessageA(edit, EM_REPLACESEL, TRUE, (LPARAM)clean);
    if (select) SendMessageA(edit, EM_SETSEL, 0, (LPARAM)strlen(clean));
    return 0;
}

int SSliver::selectText()
{
    if (!enabled()) return SSLIVER_ERR_DISABLED;
    SendMessageA(edit, EM_SETSEL, 0, -1);
    SetFocus(edit);
    return 0;
}

// Unlike setText and insertText, this also works while the strip is disabled.
int SSliver::clearText()
{
    if (edit) SetWindowTextA(edit, "");
    return 0;
}

void SSliver::setEnabled(bool flag)
{
    state = flag ? (state | 1) : (state & ~1u);
    if (edit) EnableWindow(edit, flag);
    if (choice) EnableWindow(choice, flag);
    if (shown() && hwnd) InvalidateRect(hwnd, nullptr, TRUE);
}

// Counts the query field only; focus in the choice box gives false.
bool SSliver::hasFocus() const { return shown() && enabled() && edit && GetFocus() == edit; }

void SSliver::setSearchCallback(SsliverSearchFn fn, intptr_t data)
{
    callback = fn;
    callbackData = data;
}

int SSliver::find()
{
    getText();
    // Action 0 is a find. Both strings are the strip's own buffers, so a callback that needs them
    // later must copy them. The scope is NULL while no box is shown.
    if (callback) callback(callbackData, query, 0, selectedChoice());
    return 0;
}

void SSliver::addQuery(const char *text) { snprintf(last, sizeof last, "%s", text ? text : ""); }

void SSliver::show()
{
    state |= 2;
    if (hwnd) ShowWindow(hwnd, SW_SHOWNA);
    // The bit is set first and the window shown next, since focus can only usefully go to a
    // visible field.
    if (edit && enabled()) SetFocus(edit);
}

void SSliver::hide()
{
    state &= ~2u;
    if (hwnd) ShowWindow(hwnd, SW_HIDE);
}

LRESULT SSliver::onCommand(Pmsg m) { return defaultProc(m); }

LRESULT SSliver::onPaint(Pmsg m)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(m.hwnd, &ps);
    RECT r;
    GetClientRect(m.hwnd, &r);
    Paint3d::BevelSpec raised = {2, 3, 1};
    Paint3d::framedBox(dc, &raised, {8, 1}, &r);
    int state3d = enabled() ? 0 : 4;
    // Both labels are painted here and are not child controls, which is why layout and setEnabled
    // invalidate the strip.
    if (label)
        PdrawStateText(dc, font, state3d, label, (int32_t)strlen(label), SSLIVER_MARGIN, 6,
                       2 * SSLIVER_MARGIN + labelWidth, stripHeight - 2);
    if (choice && choiceShown && choiceLabel)
        PdrawStateText(dc, font, state3d, choiceLabel, (int32_t)strlen(choiceLabel), choiceLabelX, 6,
                       choiceLabelX + choiceLabelWidth + SSLIVER_MARGIN, stripHeight - 2);
    EndPaint(m.hwnd, &ps);
    return 0;
}

LRESULT SSliver::onSetFocus(Pmsg m)
{
    // The strip takes no typing itself, so focus given to it moves on to the query field.
    if (shown() && enabled() && edit) {
        SetFocus(edit);
        return 0;
    }
    return defaultProc(m);
}

LRESULT SSliver::onSize(Pmsg m)
{
    Pwin::onSize(m);
    layout(PmsgSizeWidth(m));
    return 0;
}

LRESULT SSliver::_fieldKey(HWND w, WNDPROC proc, UINT message, WPARAM wParam, LPARAM lParam, bool isChoice)
{
    // The owner sees each key pressed in the field first. Up and Down end here so that they do not
    // also move the field's caret; other keys go on to the edit control. Keys in the box are not
    // forwarded, so its arrows still change the choice.
    if (message == WM_KEYDOWN && !isChoice && owner && owner->hwnd) {
        SendMessageA(owner->hwnd, WM_KEYDOWN, wParam, lParam);
        if (wParam == VK_UP || wParam == VK_DOWN) return 0;
    }
    if (message == WM_CHAR) {
        Pmsg m = {w, message, wParam, lParam};
        int key = PmsgKey(m);
        bool shift = GetKeyState(VK_SHIFT) < 0;
        if (key == '\r') {
            // Enter in either control selects the query and focuses the field, so typing replaces
            // it, then runs the search. Returning 0 keeps the character from the control.
            selectText();
            find();
            return 0;
        }
        if (key == '\t') {
            // Tab goes from field to box, if shown, and then to the owner. Shift+Tab goes from box
            // to field; from the field it reaches the owner as a plain tab character.
            if (!shift && !isChoice && choice && choiceShown) SetFocus(choice);
            else if (shift && isChoice) SetFocus(edit);
            else if (owner && owner->hwnd) SendMessageA(owner->hwnd, WM_CHAR, '\t', 0);
            return 0;
        }
    }
    return CallWindowProcA(proc, w, message, wParam, lParam);
}

LRESULT CALLBACK SSliver::editWndProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam)
{
    SSliver *s = _ssFromChild(w);
    if (!s || !s->editProc) return DefWindowProcA(w, message, wParam, lParam);
    return s->_fieldKey(w, s->editProc, message, wParam, lParam, false);
}

LRESULT CALLBACK SSliver::comboWndProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam)
{
    SSliver *s = _ssFromChild(w);
    if (!s || !s->choiceProc) return DefWindowProcA(w, message, wParam, lParam);
    return s->_fieldKey(w, s->choiceProc, message, wParam, lParam, true);
}
