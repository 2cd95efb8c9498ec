// The search panel strip.
#include "app/search/ssliver.h"

#include <cstring>

#include "app/search/dlogsrch.h"
#include "app/search/srchtext.h"
#include "core/ilist.h"
#include "core/os.h"
#include "core/str.h"
#include "winframe/gdifonts.h"
#include "winframe/paint3d.h"
#include "winframe/pg.h"
#include "winframe/pkey.h"
#include "winframe/ptext.h"

namespace {

// The property of the strip's window that names the strip for the
// subclassed field and choice box (one pointer).
const char *const STRIP_PROP = "SSliverObject";

// Works only while the strip's window carries the property, from just after its creation until the
// destructor; otherwise the result is NULL and the window procedures fall back to the default
// handling.
SSliver *_SSLfromChild(HWND child)
{
    HWND parent = GetParent(child);
    return parent ? (SSliver *)GetPropA(parent, STRIP_PROP) : nullptr;
}

// Replaces *slot by a copy of text; false (old text kept) without memory.
bool _SSLreplace(char **slot, const char *text)
{
    // The copy is made before the old text goes, so text may even be the slot's own. A NULL text
    // empties the slot.
    char *copy = nullptr;
    if (text && !(copy = STRdup(text))) return false;
    OSrelease(*slot);
    *slot = copy;
    return true;
}

// The width and height of a text in the font on the window's device context.
SIZE _SSLmeasure(HWND w, HFONT font, const char *text)
{
    // Stays 0 by 0 when no device context is to be had, so callers must cope with an empty size.
    SIZE s = {};
    HDC dc = GetDC(w);
    if (!dc) return s;
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    PtextExtent(dc, text, (int)strlen(text), &s);
    if (old) SelectObject(dc, old);
    ReleaseDC(w, dc);
    return s;
}

} // namespace

// Builds the strip in order of need: window, font, the height derived from the font, controller
// and maker, then the field. Failures only set the status or leave hwnd or edit NULL;
// SSLIVERcreate checks these and throws the object away, so the destructor must cope with a
// half-built strip.
SSliver::SSliver(int *status, _SXLCONTEXT *api, Pwin *ownerWin, const char *labelText)
    : Pwin(ownerWin ? ownerWin->g : nullptr, ownerWin), owner(ownerWin), context(api)
{
    int st = 0;
    setSize(0, stripHeight);
    create(SSLIVER_CLASS, "", WS_CHILD, nullptr, "arrow");
    // Must come before the field is subclassed, since editWndProc finds the strip through this
    // property.
    if (hwnd) SetPropA(hwnd, STRIP_PROP, this);
    // The strip font: 8 points, bold; the height from "Xg".
    HDC screen = GetDC(nullptr);
    PfontSpec wanted = {8, PFONTSPEC_BOLD}, cached = {0, 0};
    if (screen) {
        PmakeUIFont(screen, &wanted, &cached, &font);
        ReleaseDC(nullptr, screen);
    }
    SIZE xg = _SSLmeasure(hwnd, font, "Xg");
    // If measuring failed, the preset height stays. A text height of 13 gives 7 + 13 + 8 = 28.
    if (xg.cy > 0) stripHeight = SRCHstripHeight(xg.cy);
    setSize(width, stripHeight);
    controller = new (std::nothrow) SearchCtl(&st, context, ownerWin ? ownerWin->hwnd : nullptr, this);
    if (!controller) st = SRCH_NO_MEMORY;
    if (st == 0 && !(maker = new (std::nothrow) SrchWinMaker(g))) st = SRCH_NO_MEMORY;
    if (st == 0) controller->setMaker(maker);
    if (st == 0 && hwnd) {
        edit = CreateWindowA("EDIT", "", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, 0, controlTop, 0,
                             stripHeight - 7, hwnd, nullptr, (HINSTANCE)GetWindowLongPtrA(hwnd, GWLP_HINSTANCE),
                             nullptr);
        if (edit) {
            SendMessageA(edit, EM_LIMITTEXT, 0, 0); // no limit
            // From here on the field's messages go to editWndProc. The old procedure is kept
            // because everything the strip doesn't handle itself is passed on to it.
            editProc = (WNDPROC)SetWindowLongPtrA(edit, GWLP_WNDPROC, (LONG_PTR)editWndProc);
            if (font) SendMessageA(edit, WM_SETFONT, (WPARAM)font, 0);
        }
    }
    if (st == 0 && labelText) st = setLabel(labelText);
    // Comes last, when the field and the label width exist that the layout works with.
    if (st == 0 && ownerWin && ownerWin->hwnd) {
        RECT r;
        GetClientRect(ownerWin->hwnd, &r);
        resize(r.right, stripHeight);
    }
    if (status) *status = st;
}

// The order matters: the child windows go while the property is still set, so their last messages
// find the strip and their own procedures. The font is deleted after the windows that use it, and
// the controller goes before the maker it was given.
SSliver::~SSliver()
{
    if (edit && IsWindow(edit)) DestroyWindow(edit);
    edit = nullptr;
    if (choice && IsWindow(choice)) DestroyWindow(choice);
    choice = nullptr;
    delete controller;
    controller = nullptr;
    delete maker;
    if (font) DeleteObject(font);
    if (hwnd) RemovePropA(hwnd, STRIP_PROP);
    OSrelease(label);
    OSrelease(choiceLabel);
    OSrelease(choiceText);
    OSrelease(query);
    OSrelease(previous);
}

// The way to make a strip that is complete: the caller gets either one with window and field or
// NULL with a status other than 0. A window or field that could not be created, while the rest
// went well, is reported as SRCH_NO_DIALOG_MADE.
SSliver *SSLIVERcreate(int *status, _SXLCONTEXT *context, Pwin *owner, const char *label)
{
    int st = 0;
    SSliver *s = new (std::nothrow) SSliver(&st, context, owner, label);
    if (!s) st = SRCH_NO_MEMORY;
    else if (st != 0 || !s->hwnd || !s->edit) {
        if (st == 0) st = SRCH_NO_DIALOG_MADE;
        delete s;
        s = nullptr;
    }
    if (status) *status = st;
    return s;
}

// The label's width decides where the field begins, so a new text means measuring and laying out
// again. NULL removes the label, leaving only the margins. When memory runs out the old label
// stays in force.
int SSliver::setLabel(const char *text)
{
    if (!_SSLreplace(&label, text)) return SRCH_NO_MEMORY;
    SIZE s = _SSLmeasure(hwnd, font, label ? label : "");
    labelWidth = s.cx;
    labelHeight = s.cy;
    RECT r = {};
    if (hwnd) GetClientRect(hwnd, &r);
    layout(r.right);
    return 0;
}

// Replaces all the option bits at once, including SSLIVER_OPT_CHOICE, which setChoiceList sets;
// without that bit layout, painting and selectedChoice act as if there were no choice box. The
// form file is looked at only together with SSLIVER_OPT_FORMS.
void SSliver::setOptions(uint32_t opts, const char *formFile)
{
    options = opts;
    if ((opts & SSLIVER_OPT_FORMS) && controller) controller->setFormFile(formFile);
}

// Creates the choice box at the first showing and keeps it from then on: hiding leaves the window
// and its entries, and a later showing refills it. Bad arguments are refused before anything has
// changed. Hiding needs neither names nor text.
int SSliver::setChoiceList(int showIt, Ilist *names, const char *text)
{
    if (showIt && (!names || ILISTcount(names) == 0 || !text || !text[0])) return SRCH_BAD_ARGUMENT;
    if (showIt) {
        if (!_SSLreplace(&choiceLabel, text)) return SRCH_NO_MEMORY;
        choiceLabelWidth = _SSLmeasure(hwnd, font, choiceLabel).cx;
        if (!choice && hwnd) {
            RECT r;
            GetClientRect(hwnd, &r);
            // Position and height are provisional; the layout call at the end of the method sets
            // them from the strip's width and the number of entries.
            choice = CreateWindowA("COMBOBOX", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST,
                                   r.right - SRCH_CHOICE_ROOM, controlTop, SRCH_CHOICE_WIDTH, 100, hwnd,
                                   (HMENU)(intptr_t)SSLIVER_CHOICE_ID,
                                   (HINSTANCE)GetWindowLongPtrA(hwnd, GWLP_HINSTANCE), nullptr);
            if (choice) {
                if (font) SendMessageA(choice, WM_SETFONT, (WPARAM)font, 0);
                // Same arrangement as for the field: comboWndProc sees the messages first and
                // hands the rest to the procedure kept here.
                choiceProc = (WNDPROC)SetWindowLongPtrA(choice, GWLP_WNDPROC, (LONG_PTR)comboWndProc);
            }
        }
        if (choice) {
            // Drawing is off while the list is refilled, so the box does not flicker with each
            // entry.
            SendMessageA(choice, WM_SETREDRAW, FALSE, 0);
            SendMessageA(choice, CB_RESETCONTENT, 0, 0);
            // The list counts from 1. Empty names get no entry, so an index in the box may differ
            // from one in the list.
            for (int i = 1; i <= ILISTcount(names); i++) {
                const char *name = ILISTnameAt(names, i);
                if (name && name[0]) SendMessageA(choice, CB_ADDSTRING, 0, (LPARAM)name);
            }
            SendMessageA(choice, WM_SETREDRAW, TRUE, 0);
            SendMessageA(choice, CB_SETCURSEL, 0, 0);
            ShowWindow(choice, SW_SHOW);
            options |= SSLIVER_OPT_CHOICE;
        }
    } else {
        if (choice) ShowWindow(choice, SW_HIDE);
        options &= ~SSLIVER_OPT_CHOICE;
    }
    // The field's width and the drop-down's height depend on whether the box is shown and how many
    // entries it has, and the choice label is painted by the strip itself, hence the new layout
    // and the repaint.
    RECT r = {};
    if (hwnd) GetClientRect(hwnd, &r);
    layout(r.right);
    if (hwnd) InvalidateRect(hwnd, nullptr, TRUE);
    return 0;
}

// The text belongs to the strip and holds until the next successful call. NULL means that no
// choice box is in use or that no item could be read; in the second case the earlier text is kept.
const char *SSliver::selectedChoice()
{
    if (!choice || !(options & SSLIVER_OPT_CHOICE)) return nullptr;
    char *t = DLOGSRCHselectedItem(choice, true);
    if (!t) return nullptr;
    OSrelease(choiceText);
    choiceText = t;
    return choiceText;
}

// The result belongs to the strip and is replaced by the next call, so a caller who needs it
// longer must copy it. Without memory the text of the last successful call is returned, or "" if
// there was none.
const char *SSliver::getText()
{
    // The whole field: the query limit is the dispatcher's, not the panel's.
    int n = edit ? GetWindowTextLengthA(edit) : 0;
    char *t = (char *)OSmalloc((size_t)n + 1);
    if (!t) {
        OSfree(t);
        return query ? query : "";
    }
    // An empty field skips the read below, so the terminating zero must be set here.
    t[0] = 0;
    if (n > 0) GetWindowTextA(edit, t, n + 1);
    OSrelease(query);
    query = t;
    return query;
}

// Common part of setText and insertText. The text is first brought to one line by SRCHnormalize.
// With replace the whole field changes, else only the selection, or the text goes in at the caret;
// that insertion can be undone by the user.
int SSliver::putText(const char *text, int select, bool replace)
{
    if (!isEnabled()) return SRCH_DISABLED;
    char *t = SRCHnormalize(text);
    if (!t) return SRCH_NO_MEMORY;
    if (replace) SetWindowTextA(edit, t);
    else SendMessageA(edit, EM_REPLACESEL, TRUE, (LPARAM)t);
    if (select) SendMessageA(edit, EM_SETSEL, 0, (LPARAM)strlen(t));
    OSfree(t);
    return 0;
}

// Hands back the text the field had before, owned by the strip until the next setText. A disabled
// strip gives NULL and is left unchanged.
const char *SSliver::setText(int *status, const char *text, int select)
{
    if (!isEnabled()) {
        if (status) *status = SRCH_DISABLED;
        return nullptr;
    }
    // Has to be done before putText overwrites the field. The copy is needed because getText
    // returns the query slot, which its next call frees.
    _SSLreplace(&previous, getText());
    int st = putText(text, select, true);
    if (status) *status = st;
    return previous;
}

int SSliver::insertText(const char *text, int select) { return putText(text, select, false); }

int SSliver::selectText()
{
    if (!isEnabled()) return SRCH_DISABLED;
    // The range 0 to -1 selects the whole text, so the next typing replaces it.
    SendMessageA(edit, EM_SETSEL, 0, -1);
    SetFocus(edit);
    return 0;
}

// A disabled strip passes the call to the controller, whose dialog holds the query at that time.
int SSliver::clearText()
{
    if (!isEnabled()) return controller ? controller->clearDialogText() : 0;
    SetWindowTextA(edit, "");
    return 0;
}

// Keeps the two child windows and the state bit in step. The repaint is needed because onPaint
// chooses the labels' colour by this state.
void SSliver::setEnabled(bool flag)
{
    if (edit) EnableWindow(edit, flag);
    if (choice) EnableWindow(choice, flag);
    if (flag) state |= SSLIVER_ENABLED;
    else state &= ~SSLIVER_ENABLED;
    if (isShown() && hwnd) InvalidateRect(hwnd, nullptr, TRUE);
}

bool SSliver::hasFocus() { return isShown() && isEnabled() && edit && GetFocus() == edit; }

void SSliver::setSearchCallback(SearchCallback fn, intptr_t data)
{
    if (controller) controller->setCallback(fn, data);
}

// Like the other forwarding methods here, it answers with a fixed value when there is no
// controller.
int SSliver::find() { return controller ? controller->find() : SRCH_DISABLED; }

int SSliver::openDialog(int32_t px, int32_t py, int enable)
{
    // The controller disables the strip while its dialog holds the query.
    return controller ? controller->openDialog(px, py, enable) : SRCH_NO_DIALOG_MADE;
}

int SSliver::enableDialogButtons(int flag) { return controller ? controller->enableDialogButtons(flag) : SRCH_NO_DIALOG; }

int SSliver::addQuery(const char *text) { return controller ? controller->recordPast(text) : SRCH_NO_DIALOG_MADE; }

const char *SSliver::lastQuery() { return controller ? controller->lastQuery() : nullptr; }

// Called for Enter in the field and in the choice box. Selecting first puts the focus in the
// field, so the user can type the next query over this one. The two texts passed on lie in
// separate slots of the strip, so reading one doesn't free the other.
void SSliver::runSearch()
{
    selectText();
    if (controller) controller->run(getText(), SRCH_FIND, selectedChoice());
}

// Places the children for a client width of w. It can be called before the field exists and then
// does nothing, so size messages during construction do no harm.
void SSliver::layout(int32_t w)
{
    if (!edit) return;
    bool withChoice = choice && (options & SSLIVER_OPT_CHOICE);
    SrchLayout l = SRCHlayout(w, margin, labelWidth, withChoice, choiceLabelWidth);
    // In a very narrow strip the computed width can fall below zero, hence the floor of 0.
    MoveWindow(edit, l.fieldX, controlTop, l.fieldWidth > 0 ? l.fieldWidth : 0, stripHeight - 7, TRUE);
    if (withChoice) {
        // Kept for onPaint, which draws the choice label itself, as it is not a window.
        choiceLabelX = l.choiceLabelX;
        int count = (int)SendMessageA(choice, CB_GETCOUNT, 0, 0);
        // The height given to a combo box covers its opened list too, so it depends on the number
        // of entries; the strip's height is added on top.
        MoveWindow(choice, l.choiceX, controlTop, SRCH_CHOICE_WIDTH,
                   SRCHchoiceDropHeight(count, labelHeight) + stripHeight, TRUE);
    }
}

// A new selection in the choice box starts nothing; it is read when a search runs.
LRESULT SSliver::onCommand(Pmsg m) { return defaultProc(m); }

LRESULT SSliver::onPaint(Pmsg m)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(m.hwnd, &ps);
    RECT r;
    GetClientRect(m.hwnd, &r);
    RECT box = {0, 0, r.right - 1, r.bottom - 1};
    Paint3d::BevelSpec raised = {1, 1, 1};
    Paint3d::framedBox(dc, &raised, {2, 1}, &box); // the frame line along the top edge
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(isEnabled() ? COLOR_WINDOWTEXT : COLOR_BTNSHADOW));
    if (label) {
        // The clip ends at 2 * margin + labelWidth, exactly where the layout starts the field.
        RECT clip = {margin, 0, 2 * margin + labelWidth, r.bottom};
        ExtTextOutA(dc, margin, 6, ETO_CLIPPED, &clip, label, (UINT)strlen(label), nullptr);
    }
    if (choiceLabel && choice && (options & SSLIVER_OPT_CHOICE)) {
        // Ends one margin after the label, which is the left edge of the choice box.
        RECT clip = {choiceLabelX, 0, choiceLabelX + choiceLabelWidth + margin, r.bottom};
        ExtTextOutA(dc, choiceLabelX, 6, ETO_CLIPPED, &clip, choiceLabel, (UINT)strlen(choiceLabel), nullptr);
    }
    // The font must be out of the device context before painting ends, as the strip owns it and
    // deletes it later.
    if (old) SelectObject(dc, old);
    EndPaint(m.hwnd, &ps);
    return 0;
}

// The strip has no use for the keyboard itself and passes the focus to the field. Shift+Tab in the
// choice box relies on this: it sets the focus to the strip to reach the field.
LRESULT SSliver::onSetFocus(Pmsg m)
{
    if (isShown() && isEnabled() && edit) {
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

// Gives the field the focus at once, unless the strip is disabled.
void SSliver::show()
{
    Pwin::show();
    state |= SSLIVER_SHOWN;
    if (edit && isEnabled()) SetFocus(edit);
}

void SSliver::hide()
{
    Pwin::hide();
    state &= ~SSLIVER_SHOWN;
}

// Takes out the keys with a meaning for the panel and leaves the rest to the field's own
// procedure. Enter searches. Tab goes to the choice box if one is in use, else to the owner, as
// Shift+Tab does in either case.
LRESULT CALLBACK SSliver::editWndProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam)
{
    SSliver *s = _SSLfromChild(w);
    if (!s || !s->editProc) return DefWindowProcA(w, message, wParam, lParam);
    Pmsg m = {w, message, wParam, lParam};
    HWND ownerWindow = s->owner ? s->owner->hwnd : nullptr;
    if (message == WM_KEYDOWN) {
        // The owner sees every key first (it scrolls with the arrows).
        if (ownerWindow) SendMessageA(ownerWindow, WM_KEYDOWN, wParam, lParam);
        // The arrows end here, as the owner has already had them; other keys go on to the field as
        // well.
        if (PmsgKey(m) == VK_UP || PmsgKey(m) == VK_DOWN) return 0;
    } else if (message == WM_CHAR && PmsgKey(m) == VK_RETURN) {
        s->runSearch();
        // Enter and Tab are not passed on, since a single-line field would answer them with a
        // beep.
        return 0;
    } else if (message == WM_CHAR && PmsgKey(m) == VK_TAB) {
        if (!PkeyDown(VK_SHIFT) && s->choice && (s->options & SSLIVER_OPT_CHOICE)) SetFocus(s->choice);
        else if (ownerWindow) SendMessageA(ownerWindow, WM_CHAR, wParam, lParam);
        return 0;
    }
    return CallWindowProcA(s->editProc, w, message, wParam, lParam);
}

// Counterpart of editWndProc for the choice box: Enter searches, Shift+Tab goes back to the field
// and Tab goes on to the owner. Other keys, the arrows included, stay with the box, which uses
// them to change the selection.
LRESULT CALLBACK SSliver::comboWndProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam)
{
    SSliver *s = _SSLfromChild(w);
    if (!s || !s->choiceProc) return DefWindowProcA(w, message, wParam, lParam);
    Pmsg m = {w, message, wParam, lParam};
    if (message == WM_CHAR && PmsgKey(m) == VK_RETURN) {
        s->runSearch();
        return 0;
    }
    if (message == WM_CHAR && PmsgKey(m) == VK_TAB) {
        if (PkeyDown(VK_SHIFT)) SetFocus(s->hwnd);
        else if (s->owner && s->owner->hwnd) SendMessageA(s->owner->hwnd, WM_CHAR, wParam, lParam);
        return 0;
    }
    return CallWindowProcA(s->choiceProc, w, message, wParam, lParam);
}
