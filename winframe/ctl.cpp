// Owner-drawn controls: the base, bitmap buttons, lists and multi-column lists.
#include "winframe/ctl.h"

#include <cstring>
#include <new>

#include "core/os.h"
#include "winframe/paint3d.h"
#include "winframe/pcache.h"
#include "winframe/pdraw.h"
#include "winframe/pg.h"
#include "winframe/pgcache.h"
#include "winframe/pstatus.h"
#include "winframe/pwin.h"

// One press at a time for every bitmap button of the program.
static uint8_t _ctlPressed = 0;

static HINSTANCE _ctlInstance(Pg *g)
{
    // Without a context or its instance, the module of the running executable stands in.
    return g && g->programInstance ? g->programInstance : GetModuleHandleA(nullptr);
}

// ---- The base --------------------------------------------------------------------

CtlMgr::CtlMgr(Pg *context) : g(context) {}

CtlMgr::CtlMgr(int *status, HWND control, Pg *context) : g(context)
{
    // A null control is not attached, and the status then reports P_ERR_NO_CONTROL.
    attachWindow(control);
    if (status) *status = hwnd ? P_OK : P_ERR_NO_CONTROL;
}

void CtlMgr::attachWindow(HWND control)
{
    if (!control) return;
    hwnd = control;
    id = GetDlgCtrlID(control);
    // The window property leads from the handle back to this object; fromHwnd and subclassProc
    // depend on it.
    PWINsetProps(control, this);
}

void CtlMgr::createWindow(int *status, const char *className, const char *title, DWORD style, int32_t width,
                          int32_t height, HWND parent, int controlId)
{
    // The window starts at 0,0 and is placed later with moveTo. For a child window the menu
    // argument carries the control's id, which attachWindow reads back.
    HWND w = CreateWindowA(className, title, style, 0, 0, width, height, parent, (HMENU)(intptr_t)controlId,
                           _ctlInstance(g), nullptr);
    attachWindow(w);
    if (status) *status = w ? P_OK : P_ERR_NO_CONTROL;
}

CtlMgr::~CtlMgr()
{
    // The parent may have destroyed the control already, so the handle is tested first. The
    // control's own procedure is put back before DestroyWindow, so that the messages of
    // destruction do not run through subclassProc with a half-destroyed object.
    if (hwnd && IsWindow(hwnd)) {
        PWINremoveProps(hwnd);
        if (subclassed) SetWindowLongPtrA(hwnd, GWLP_WNDPROC, (LONG_PTR)prevProc);
        if (ownsWindow) DestroyWindow(hwnd);
    }
    hwnd = nullptr;
}

CtlMgr *CtlMgr::fromHwnd(HWND control)
{
    return (CtlMgr *)PWINgetProps(control);
}

void CtlMgr::subclass(WNDPROC proc)
{
    if (!hwnd || !proc) return;
    WNDPROC old = (WNDPROC)SetWindowLongPtrA(hwnd, GWLP_WNDPROC, (LONG_PTR)proc);
    // After a second call the value returned by Windows is the first replacement, not the
    // control's procedure. Storing it would make subclassProc call itself or another replacement
    // without end.
    if (!subclassed) prevProc = old; // subclassing twice keeps the control's own procedure
    subclassed = true;
}

int CtlMgr::setPicture(Ppicture *p)
{
    if (!p) return P_ERR_ARGUMENT;
    if (p->kind != PPICTURE_BITMAP) return CTL_ERR_NOT_BITMAP;
    // Only the pointer is kept: the picture must outlive its use here, and nothing is repainted.
    picture = p;
    return 0;
}

int CtlMgr::moveTo(int32_t x, int32_t y)
{
    if (hwnd) SetWindowPos(hwnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return 0;
}

int CtlMgr::sizeTo(int32_t width, int32_t height)
{
    if (hwnd) SetWindowPos(hwnd, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return 0;
}

LRESULT CtlMgr::drawItem(Pmsg m)
{
    DRAWITEMSTRUCT *item = PmsgDrawItem(m);
    if (!item) return 0;
    // The action bits are tested one by one, since a message may carry several. The focus comes
    // last so that its rectangle lies on top of the face and the selection frame.
    if (item->itemAction & ODA_DRAWENTIRE) paint(m, nullptr);
    if (item->itemAction & ODA_SELECT) showSelection(m);
    if (item->itemAction & ODA_FOCUS) showFocus((item->itemState & ODS_FOCUS) != 0, item);
    return 1;
}

LRESULT CtlMgr::paint(Pmsg m, HDC dc)
{
    HBITMAP bm = picture && picture->kind == PPICTURE_BITMAP ? (HBITMAP)picture->bitmap : nullptr;
    // With no bitmap to show, the message gets the default handling.
    if (!hwnd || !bm) return DefWindowProcA(m.hwnd ? m.hwnd : hwnd, m.message, m.wParam, m.lParam);
    // A caller's device context, such as the one from BeginPaint, is used and left alone; one
    // fetched here is released at the end.
    HDC target = dc ? dc : GetDC(hwnd);
    if (!target) return P_ERR_MEMORY;
    HDC work = CreateCompatibleDC(target);
    LRESULT r = P_ERR_MEMORY;
    if (work) {
        BITMAP info = {};
        GetObjectA(bm, sizeof info, &info);
        HGDIOBJ old = SelectObject(work, bm);
        // Both contexts need the same mapping mode, or the copy would scale the picture.
        SetMapMode(work, GetMapMode(target));
        BitBlt(target, 0, 0, info.bmWidth, info.bmHeight, work, 0, 0, SRCCOPY);
        // The bitmap must be out of the work context before that is deleted, and before another
        // context can select it.
        SelectObject(work, old);
        DeleteDC(work);
        r = 0;
    }
    if (!dc) ReleaseDC(hwnd, target);
    return r;
}

// Frames r with a system colour's brush.
static void _ctlFrame(HDC dc, const RECT *r, HBRUSH brush)
{
    // The callers pass system or stock brushes, which must not be deleted.
    if (brush) FrameRect(dc, r, brush);
}

LRESULT CtlMgr::showFocus(int, DRAWITEMSTRUCT *item)
{
    if (!item) return P_ERR_ARGUMENT;
    RECT r = item->rcItem;
    InflateRect(&r, -focusInset, -focusInset);
    // DrawFocusRect inverts pixels, so drawing it twice removes it. Loss of focus is therefore
    // painted as a frame in the window colour, which gives the same result whether or not a
    // rectangle was there.
    if (item->itemState & ODS_FOCUS)
        DrawFocusRect(item->hDC, &r);
    else
        _ctlFrame(item->hDC, &r, GetSysColorBrush(COLOR_WINDOW));
    return 0;
}

LRESULT CtlMgr::showSelection(Pmsg m)
{
    DRAWITEMSTRUCT *item = PmsgDrawItem(m);
    if (!item) return P_ERR_ARGUMENT;
    _ctlFrame(item->hDC, &item->rcItem,
              item->itemState & ODS_SELECTED ? (HBRUSH)GetStockObject(BLACK_BRUSH) : GetSysColorBrush(COLOR_WINDOW));
    return 0;
}

LRESULT CtlMgr::showPressed(int)
{
    return 0;
}

LRESULT CtlMgr::measureItem(Pmsg)
{
    return 0;
}

// Sends a click of the control to its parent, as the button itself does.
static void _ctlClick(CtlMgr *self)
{
    // The message is sent, not posted: the parent has handled the click by the time this returns.
    HWND parent = GetParent(self->hwnd);
    if (parent) SendMessageA(parent, WM_COMMAND, MAKEWPARAM(self->id, BN_CLICKED), (LPARAM)self->hwnd);
}

LRESULT CALLBACK CtlMgr::subclassProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam)
{
    CtlMgr *self = fromHwnd(w);
    // Messages that arrive while no object is tied to the window, or before prevProc is known,
    // still get default handling.
    if (!self || !self->prevProc) return DefWindowProcA(w, message, wParam, lParam);
    WNDPROC prev = self->prevProc;
    Pmsg m = {w, message, wParam, lParam};
    switch (message) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
        // The control handles the focus change first, so that the face drawn next covers whatever
        // it painted. There is no draw item here, hence the null.
        LRESULT r = CallWindowProcA(prev, w, message, wParam, lParam);
        self->showFocus(message == WM_SETFOCUS, nullptr);
        return r;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // The control's own painting is replaced completely. BeginPaint and EndPaint run even
        // without a picture, because they validate the window; otherwise Windows would keep
        // sending WM_PAINT.
        HDC dc = BeginPaint(w, &ps);
        if (self->picture)
            self->paint(m, dc);
        EndPaint(w, &ps);
        return 0;
    }
    case WM_CHAR:
        // A Tab is passed to the parent as well as to the control's own procedure, which is
        // reached through the break.
        if (PmsgKey(m) == VK_TAB) {
            HWND parent = GetParent(w);
            if (parent) SendMessageA(parent, WM_CHAR, wParam, lParam);
        } else if (PmsgKey(m) == ' ') {
            // The button's own click on the key's release is the one click
            // of a Space: none is sent here.
            self->pendingClick = 0;
        }
        break;
    // Set before the button's own procedure sees the press, so that a BM_SETSTATE it sends while
    // handling the mouse finds mouseDown set and sends no extra click.
    case WM_LBUTTONDOWN: self->mouseDown = 1; break;
    case WM_LBUTTONUP:
        // The button's own click on release stands; a check state shown
        // pressed stays pressed.
        self->pendingClick = 0;
        if (!_ctlPressed && self->checkState) self->showPressed(1);
        self->mouseDown = 0;
        break;
    // The check state lives only in checkState: BM_SETCHECK below returns without telling the
    // button, so asking the button would give a stale answer.
    case BM_GETCHECK: return self->checkState;
    case BM_SETCHECK:
        if (PmsgButtonState(m) == BST_CHECKED) {
            self->showPressed(1);
        } else {
            self->showPressed(0);
            // Unchecking arms one click, which the next push by BM_SETSTATE delivers if the mouse
            // is not down.
            self->pendingClick = 1;
        }
        self->checkState = (uint8_t)PmsgButtonState(m);
        return 0;
    case BM_SETSTATE: {
        // The button keeps its own pushed state, which its click on release
        // needs; the face is shown after it, over anything its owner drew.
        CallWindowProcA(prev, w, message, wParam, lParam);
        if (PmsgButtonState(m) == 1) {
            self->showPressed(1);
            _ctlPressed = 1;
        } else {
            self->showPressed(0);
            _ctlPressed = 0;
        }
        // For example, BM_SETCHECK with BST_UNCHECKED sets pendingClick to 1; BM_SETSTATE with 1
        // then sets _ctlPressed, and with mouseDown at 0 the parent gets one BN_CLICKED. The flag
        // is cleared before sending, so messages caused by the parent's handler cannot repeat the
        // click.
        if (self->pendingClick && _ctlPressed && !self->mouseDown) {
            self->pendingClick = 0;
            _ctlClick(self);
        }
        return 0;
    }
    default: break;
    }
    return CallWindowProcA(prev, w, message, wParam, lParam);
}

// ---- Bitmap buttons ----------------------------------------------------------------

CtlButton::CtlButton(Pg *context) : CtlMgr(context) {}

CtlButton::CtlButton(int *status, HWND control, Pg *context) : CtlMgr(status, control, context)
{
    subclass(subclassProc);
}

CtlButton *CtlButton::create(int *status, Pg *g, DWORD style, int32_t width, int32_t height, HWND parent, int id)
{
    // A null result means only that memory ran out. If the window could not be created the object
    // is still returned, so the caller must look at the status too.
    CtlButton *b = new (std::nothrow) CtlButton(g);
    if (!b) {
        if (status) *status = P_ERR_MEMORY;
        return nullptr;
    }
    b->createWindow(status, "button", "", style, width, height, parent, id);
    b->subclass(subclassProc);
    return b;
}

CtlButton::~CtlButton()
{
    // The picture may be one of the faces freed below, so the pointer is dropped first.
    picture = nullptr;
    for (Ppicture *&f : faces) {
        PGCACHEfreePicture(f);
        f = nullptr;
    }
}

static Ppicture *_ctlFacePicture(HBITMAP bm, int32_t width, int32_t height)
{
    Ppicture *p = (Ppicture *)OScalloc(sizeof(Ppicture));
    if (!p) {
        // The bitmap belongs to this function from the call on: it ends up in the picture or is
        // deleted.
        DeleteObject(bm);
        return nullptr;
    }
    p->kind = PPICTURE_BITMAP;
    p->width = width;
    p->height = height;
    p->bitmap = bm;
    return p;
}

// A copy of the face with the focus rectangle drawn around the picture.
static HBITMAP _ctlFocused(HDC dc, HBITMAP face, int32_t faceW, int32_t faceH, int32_t w, int32_t h, bool pressed)
{
    // The copy is made compatible with the window's context; a fresh memory context holds a
    // one-colour bitmap and would give a monochrome copy. It is one pixel larger each way than the
    // given size: 20 by 16 gives 21 by 17.
    HBITMAP copy = CreateCompatibleBitmap(dc, faceW + 1, faceH + 1);
    HDC from = CreateCompatibleDC(dc), to = CreateCompatibleDC(dc);
    if (copy && from && to) {
        HGDIOBJ a = SelectObject(from, face), b = SelectObject(to, copy);
        BitBlt(to, 0, 0, faceW + 1, faceH + 1, from, 0, 0, SRCCOPY);
        int32_t r[4];
        CTLRULEfocusRect(faceW, faceH, w, h, pressed, r);
        RECT fr = {r[0], r[1], r[2], r[3]};
        DrawFocusRect(to, &fr);
        SelectObject(from, a);
        SelectObject(to, b);
    } else if (copy) {
        // On failure the result is null, and the button then has no focused variant of this face.
        DeleteObject(copy);
        copy = nullptr;
    }
    if (from) DeleteDC(from);
    if (to) DeleteDC(to);
    return copy;
}

int CtlButton::_buildFaces(HBITMAP source, bool pressedOnly)
{
    BITMAP info = {};
    // GetObjectA also fails for a handle that is no bitmap, so nothing is changed before the
    // source is known to be usable.
    if (!source || !GetObjectA(source, sizeof info, &info)) return CTL_ERR_NOT_BITMAP;
    RECT wr = {0, 0, 0, 0};
    if (hwnd) GetWindowRect(hwnd, &wr);
    int32_t W = wr.right - wr.left, H = wr.bottom - wr.top;
    int32_t fw, fh;
    CTLRULEfaceSize(info.bmWidth, info.bmHeight, W, H, &fw, &fh);
    HDC dc = GetDC(hwnd);
    // The unpressed round fills faces 0 and 1, the pressed round faces 2 and 3, each plain first
    // and then with focus. With pressedOnly the loop starts at 1 and leaves the first pair as it
    // was.
    for (int pressedFace = pressedOnly ? 1 : 0; pressedFace <= 1; pressedFace++) {
        int flags = !pressedFace ? CTL_FACE_NORMAL : deepPressed ? CTL_FACE_DEEP : CTL_FACE_PRESSED;
        HBITMAP face = Paint3d::makeButtonFace(dc, source, H, W, 0, 0, flags, CTL_TRANSPARENT);
        // A face that cannot be made leaves the old pair in place.
        if (!face) continue;
        HBITMAP focusedFace = _ctlFocused(dc, face, fw, fh, info.bmWidth, info.bmHeight, pressedFace != 0);
        Ppicture *&plain = faces[pressedFace * 2], *&withFocus = faces[pressedFace * 2 + 1];
        // The shown picture may be one about to be freed; it is cleared so that no paint uses it.
        if (picture == plain || picture == withFocus) picture = nullptr;
        PGCACHEfreePicture(plain);
        PGCACHEfreePicture(withFocus);
        plain = _ctlFacePicture(face, fw, fh);
        withFocus = focusedFace ? _ctlFacePicture(focusedFace, fw, fh) : nullptr;
    }
    ReleaseDC(hwnd, dc);
    return 0;
}

int CtlButton::setFace(Ppicture *p)
{
    if (!p) return P_ERR_ARGUMENT;
    if (p->kind != PPICTURE_BITMAP) return CTL_ERR_NOT_BITMAP;
    int r = _buildFaces((HBITMAP)p->bitmap, false);
    // On an error the bitmap stays with the caller. On success the faces are separate bitmaps, so
    // the source is deleted and its handle cleared in the caller's picture.
    if (r) return r;
    DeleteObject((HBITMAP)p->bitmap);
    p->bitmap = nullptr;
    _showFace();
    return 0;
}

int CtlButton::setPressedFace(Ppicture *p)
{
    if (!p) return P_ERR_ARGUMENT;
    if (p->kind != PPICTURE_BITMAP) return CTL_ERR_NOT_BITMAP;
    // Takes over the bitmap as setFace does, but draws nothing: the new face appears when the
    // focus or pressed state is next shown.
    int r = _buildFaces((HBITMAP)p->bitmap, true);
    if (r) return r;
    DeleteObject((HBITMAP)p->bitmap);
    p->bitmap = nullptr;
    return 0;
}

int CtlButton::setPressedStyle(int deep)
{
    // Read only while faces are built, so it must be set before setFace or setPressedFace to have
    // an effect.
    deepPressed = (uint8_t)(deep != 0);
    return 0;
}

void CtlButton::_showFace()
{
    // Pressed counts 2 and focused 1: a pressed button with the focus shows face 3. If that
    // variant is absent, the plain face of the same pressed state is used; if that is absent too,
    // the screen stays as it is.
    Ppicture *f = faces[(pressed ? 2 : 0) + (focused ? 1 : 0)];
    if (!f) f = faces[pressed ? 2 : 0];
    if (!f) return;
    picture = f;
    // Drawn at once through the window's own context. The picture set above is also what later
    // WM_PAINT messages draw.
    paint(Pmsg{hwnd, WM_PAINT, 0, 0}, nullptr);
}

LRESULT CtlButton::showFocus(int flag, DRAWITEMSTRUCT *)
{
    // The state is remembered even when no face exists yet, so setFace later picks the right one.
    // The draw item is ignored and may be null.
    focused = (uint8_t)(flag != 0);
    _showFace();
    return 0;
}

LRESULT CtlButton::showPressed(int flag)
{
    pressed = (uint8_t)(flag != 0);
    _showFace();
    return 0;
}

// ---- Lists ---------------------------------------------------------------------

CtlList::CtlList(int *status, HWND control, Pg *context) : CtlMgr(status, control, context) {}

CtlList *CtlList::create(int *status, Pg *g, DWORD style, int32_t width, int32_t height, HWND parent, int id)
{
    CtlList *l = new (std::nothrow) CtlList(g);
    if (!l) {
        if (status) *status = P_ERR_MEMORY;
        return nullptr;
    }
    l->createWindow(status, "listbox", "", style, width, height, parent, id);
    return l;
}

LRESULT CtlList::measureItem(Pmsg m)
{
    MEASUREITEMSTRUCT *mi = PmsgMeasureItem(m);
    if (!mi) return 0;
    // The height the system filled stays: a zero height draws rows one pixel high.
    mi->CtlType = ODT_LISTBOX;
    // The id comes from the message, since the owner may be asked for the height while the list is
    // still being created.
    mi->CtlID = PmsgMeasureControlId(m);
    mi->itemID = 0;
    mi->itemWidth = 0;
    mi->itemData = 0;
    return 1;
}

LRESULT CtlList::paint(Pmsg, HDC)
{
    // A plain list draws no rows; derived lists supply the drawing.
    return 0;
}

LRESULT CtlList::compareItems(Pmsg m)
{
    const COMPAREITEMSTRUCT *c = PmsgCompareItem(m);
    if (!c) return 0;
    // The item values are taken as pointers to text, so a sorted list of this type must hold only
    // such values.
    return CTLRULEcompareBytes((const char *)c->itemData1, (const char *)c->itemData2);
}

LRESULT CtlList::_send(UINT message, WPARAM wParam, LPARAM lParam, int *status)
{
    // The status tells only whether there is a window. Errors of the list box come back as the
    // value: with nothing selected, getCurSel gives status 0 and index -1 (LB_ERR).
    if (!hwnd) {
        *status = P_ERR_NO_CONTROL;
        return 0;
    }
    *status = 0;
    return SendMessageA(hwnd, message, wParam, lParam);
}

int CtlList::addItem(intptr_t data, int32_t *index)
{
    int s;
    // In an owner-drawn list without LBS_HASSTRINGS the value itself is stored, not a copy of what
    // it points to, so the data must live as long as the item.
    LRESULT r = _send(LB_ADDSTRING, 0, (LPARAM)data, &s);
    if (index) *index = (int32_t)r;
    return s;
}

int CtlList::deleteItem(int32_t index)
{
    int s;
    // Later items move down by one index, and the item's data is not freed here.
    _send(LB_DELETESTRING, (WPARAM)index, 0, &s);
    return s;
}

int CtlList::reset()
{
    int s;
    _send(LB_RESETCONTENT, 0, 0, &s);
    return s;
}

int CtlList::getItemData(int32_t index, intptr_t *data)
{
    int s;
    // A stored value of -1 cannot be told from LB_ERR.
    LRESULT r = _send(LB_GETITEMDATA, (WPARAM)index, 0, &s);
    if (data) *data = (intptr_t)r;
    return s;
}

int CtlList::setItemData(int32_t index, intptr_t data)
{
    int s;
    _send(LB_SETITEMDATA, (WPARAM)index, (LPARAM)data, &s);
    return s;
}

int CtlList::getCount(int32_t *count)
{
    int s;
    LRESULT r = _send(LB_GETCOUNT, 0, 0, &s);
    if (count) *count = (int32_t)r;
    return s;
}

int CtlList::getItemRect(int32_t index, RECT *r)
{
    int s;
    _send(LB_GETITEMRECT, (WPARAM)index, (LPARAM)r, &s);
    return s;
}

int CtlList::getCaretIndex(int32_t *index)
{
    int s;
    LRESULT r = _send(LB_GETCARETINDEX, 0, 0, &s);
    if (index) *index = (int32_t)r;
    return s;
}

int CtlList::setCaretIndex(int32_t index)
{
    int s;
    _send(LB_SETCARETINDEX, (WPARAM)index, 0, &s);
    return s;
}

int CtlList::setTopIndex(int32_t index)
{
    int s;
    _send(LB_SETTOPINDEX, (WPARAM)index, 0, &s);
    return s;
}

int CtlList::getCurSel(int32_t *index)
{
    int s;
    LRESULT r = _send(LB_GETCURSEL, 0, 0, &s);
    if (index) *index = (int32_t)r;
    return s;
}

int CtlList::setCurSel(int32_t index)
{
    int s;
    _send(LB_SETCURSEL, (WPARAM)index, 0, &s);
    return s;
}

int CtlList::getSelCount(int32_t *count)
{
    int s;
    // A single-selection list answers LB_ERR, so the count is then -1.
    LRESULT r = _send(LB_GETSELCOUNT, 0, 0, &s);
    if (count) *count = (int32_t)r;
    return s;
}

int CtlList::getSelItems(int32_t maximum, int32_t *count, int *indices)
{
    int s;
    // The array must have room for maximum entries; count receives the number written.
    LRESULT r = _send(LB_GETSELITEMS, (WPARAM)maximum, (LPARAM)indices, &s);
    if (count) *count = (int32_t)r;
    return s;
}

int CtlList::setSel(int select, int32_t index)
{
    int s;
    // In a multiple-selection list, index -1 applies the change to every item.
    _send(LB_SETSEL, (WPARAM)select, (LPARAM)index, &s);
    return s;
}

// ---- Multi-column lists ----------------------------------------------------------

// An owned copy of a picture's bitmap, 0 without one.
static HBITMAP _ctlCopyBitmap(const Ppicture *p)
{
    if (!p || p->kind != PPICTURE_BITMAP || !p->bitmap) return nullptr;
    // Zero sizes keep the size of the source.
    return (HBITMAP)CopyImage((HBITMAP)p->bitmap, IMAGE_BITMAP, 0, 0, 0);
}

static void _ctlReplaceBitmap(HBITMAP *slot, HBITMAP bm)
{
    // Putting the same handle back must not delete it. A null bitmap frees the old one and empties
    // the slot.
    if (*slot && *slot != bm) DeleteObject(*slot);
    *slot = bm;
}

void CtlColList::_init(Ppicture *p)
{
    // The slot is overwritten without freeing, so this runs once for each object. The caller keeps
    // its own picture.
    level1 = _ctlCopyBitmap(p);
}

CtlColList *CtlColList::create(int *status, Pg *g, DWORD style, int32_t width, int32_t height, HWND ownerWindow,
                               int id, Ppicture *p)
{
    CtlColList *l = new (std::nothrow) CtlColList(g);
    if (!l) {
        if (status) *status = P_ERR_MEMORY;
        return nullptr;
    }
    l->owner = ownerWindow;
    l->createWindow(status, "listbox", "", style, width, height, ownerWindow, id);
    l->_init(p);
    return l;
}

CtlColList::CtlColList(int *status, Pg *context, HWND ownerWindow, HWND control, Ppicture *p)
    : CtlList(status, control, context)
{
    owner = ownerWindow;
    _init(p);
}

CtlColList::~CtlColList()
{
    // Only a font made by drawRow is deleted; one given to setFont stays the caller's.
    if (font && fontOwned) DeleteObject(font);
    font = nullptr;
    for (HBITMAP *b : {&level1, &level2, &dimmed1, &dimmed2}) _ctlReplaceBitmap(b, nullptr);
}

LRESULT CtlColList::paint(Pmsg m, HDC)
{
    // The context argument is ignored, because rows are drawn into the one carried by the draw
    // item.
    return drawRow(m);
}

LRESULT CtlColList::showSelection(Pmsg m)
{
    return drawRow(m);
}

LRESULT CtlColList::measureItem(Pmsg m)
{
    MEASUREITEMSTRUCT *mi = PmsgMeasureItem(m);
    // Rows have a fixed height, unlike those of the base list, which keep the system's.
    if (mi) mi->itemHeight = CTL_ROW_HEIGHT;
    return 1;
}

static const char *_ctlRowText(const ColRow *row, int column)
{
    // The range check matters because setColumns stores its sort column unchecked.
    return row && column >= 0 && column < CTLRULE_MAX_COLUMNS ? row->text[column] : nullptr;
}

LRESULT CtlColList::compareItems(Pmsg m)
{
    const COMPAREITEMSTRUCT *c = PmsgCompareItem(m);
    if (!c) return 0;
    return CTLRULEcompareNoCase(_ctlRowText((const ColRow *)c->itemData1, sortColumn),
                                _ctlRowText((const ColRow *)c->itemData2, sortColumn));
}

static bool _ctlRowDimmed(const ColRow *row, const DRAWITEMSTRUCT *item)
{
    return (item->itemState & ODS_DISABLED) || (row && row->dimmed);
}

LRESULT CtlColList::showFocus(int, DRAWITEMSTRUCT *item)
{
    if (!item) return P_ERR_ARGUMENT;
    RECT r = item->rcItem;
    InflateRect(&r, -focusInset, -focusInset);
    if (item->itemState & ODS_FOCUS) {
        DrawFocusRect(item->hDC, &r);
        return 0;
    }
    // An item number of -1 means there is no row, so the item's data must not be read as one.
    const ColRow *row = item->itemID == (UINT)-1 ? nullptr : (const ColRow *)item->itemData;
    // The erasing frame must match the background drawRow filled: a dimmed row has the window
    // colour even when selected.
    int colour = _ctlRowDimmed(row, item) ? COLOR_WINDOW : item->itemState & ODS_SELECTED ? COLOR_HIGHLIGHT : COLOR_WINDOW;
    _ctlFrame(item->hDC, &r, GetSysColorBrush(colour));
    return 0;
}

LRESULT CtlColList::drawPicture(const ColRow *row, HDC dc, int32_t y, int32_t px, int normal)
{
    if (!dc) return P_ERR_ARGUMENT;
    // The row's own picture wins and has no dimmed form. Otherwise the level decides, and a dimmed
    // row falls back to the normal picture when no dimmed one was set: level 2 without dimmed2
    // still shows level2.
    HBITMAP bm = row ? row->picture : nullptr;
    if (!bm) {
        bool second = pictureMode == CTLRULE_PICTURE_BY_LEVEL && row && row->level == 2;
        bm = second ? level2 : level1;
        HBITMAP alt = second ? dimmed2 : dimmed1;
        if (!normal && alt) bm = alt;
    }
    if (bm) Paint3d::blitTransparent(dc, bm, px, y, CTL_TRANSPARENT);
    return 0;
}

LRESULT CtlColList::drawRow(Pmsg m)
{
    DRAWITEMSTRUCT *item = PmsgDrawItem(m);
    if (!item) return 0;
    HDC dc = item->hDC;
    if (item->itemID == (UINT)-1) return showFocus(0, item); // an empty list with the focus
    const ColRow *row = (const ColRow *)item->itemData;
    // The font is made at the first drawn row, when a device context is at hand, unless setFont
    // supplied one.
    if (!font) {
        PfontSpec spec = {10, 0};
        if (PmakeUIFont(dc, &spec, &fontSpec, &font)) fontOwned = 1;
    }
    const RECT &r = item->rcItem;
    rowHeight = r.bottom - r.top;
    bool dim = _ctlRowDimmed(row, item);
    // Dimming overrides selection, for the background here and for the text state below.
    bool selected = !dim && (item->itemState & ODS_SELECTED);
    // The whole row is filled first, which removes old text and any earlier focus rectangle.
    FillRect(dc, &r, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    int level = row ? row->level : 1;
    int32_t px, py;
    CTLRULEpicturePlace(r.left, r.top, r.bottom, level, pictureMode, &px, &py);
    drawPicture(row, dc, py, px, !dim);
    int state = dim ? 4 : selected ? 8 : 0;
    for (int i = 0; i < count && row; i++) {
        const char *text = row->text[i];
        if (!text || !*text) continue;
        int32_t tr[4];
        CTLRULEcolumnRect(x, count, i, level, pictureMode, r.left, r.top, r.right, r.bottom, tr);
        PdrawStateText(dc, font, state, text, (int32_t)strlen(text), tr[0], tr[1], tr[2], tr[3]);
    }
    // Last, so that neither the fill nor the texts cover the focus rectangle.
    showFocus(0, item);
    return 1;
}

void CtlColList::setColumns(int n, int sort, const int32_t *positions)
{
    if (n < 0) n = 0;
    if (n > CTLRULE_MAX_COLUMNS) n = CTLRULE_MAX_COLUMNS;
    count = (int16_t)n;
    sortColumn = (int16_t)sort;
    // The whole array is copied whatever n is, so the caller must supply all its entries. A null
    // keeps the earlier starts.
    if (positions) memcpy(x, positions, sizeof x);
    RECT client = {0, 0, 0, 0};
    // Without an owner the available width passed on is 0.
    if (owner) GetClientRect(owner, &client);
    CTLRULEcolumnWidths(x, count, client.right - client.left, widths);
}

int CtlColList::setColumnPositions(const int32_t *positions)
{
    if (!positions) return 0;
    memcpy(x, positions, sizeof x);
    // The widths follow the starts, the last one bounded by the owner's width.
    RECT client = {0, 0, 0, 0};
    if (owner) GetClientRect(owner, &client);
    CTLRULEcolumnWidths(x, count, client.right - client.left, widths);
    return 0;
}

void CtlColList::columns(SpgColumns *c)
{
    if (!c) return;
    *c = {};
    c->count = count;
    for (int i = 0; i < count && i < SPG_COLUMNS_MAX; i++) {
        c->start[i] = x[i]; // the first start is the text's indent; the pane keeps it
        c->width[i] = widths[i];
    }
}

int CtlColList::setColumnWidths(const int32_t *w)
{
    // Only columns() hands these widths on; rows are laid out from the starts in x. The next
    // setColumns or setColumnPositions computes them anew.
    if (w) memcpy(widths, w, sizeof widths);
    return 0;
}

int CtlColList::setFont(HFONT f)
{
    if (!f) return P_ERR_ARGUMENT;
    // Giving back the list's own font must not delete it, but it then counts as the caller's.
    if (font && fontOwned && font != f) DeleteObject(font);
    font = f;
    fontOwned = 0;
    return 0;
}

int CtlColList::setSortColumn(int column)
{
    // Checked against the current count, so setColumns comes first. Items already in the list are
    // not sorted again.
    if (column < 0 || column >= count) return P_ERR_ARGUMENT;
    sortColumn = (int16_t)column;
    return 0;
}

int CtlColList::setPictures(const Ppicture *p1, const Ppicture *p2)
{
    // A null argument leaves its slot alone, while a picture that is no bitmap empties it.
    if (p1) _ctlReplaceBitmap(&level1, _ctlCopyBitmap(p1));
    if (p2) {
        _ctlReplaceBitmap(&level2, _ctlCopyBitmap(p2));
        // A second picture switches to choosing by level, and no later call here switches back.
        pictureMode = CTLRULE_PICTURE_BY_LEVEL;
    }
    return 0;
}

int CtlColList::setDimmedPictures(const Ppicture *p1, const Ppicture *p2)
{
    if (p1) _ctlReplaceBitmap(&dimmed1, _ctlCopyBitmap(p1));
    // The mode is not changed: this bitmap is used only once pictures are chosen by level.
    if (p2) _ctlReplaceBitmap(&dimmed2, _ctlCopyBitmap(p2));
    return 0;
}
