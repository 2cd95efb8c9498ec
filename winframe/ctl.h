// Controls the reader draws itself: the base attaches an object to a control
// window (a dialog's control or a new child) and dispatches WM_DRAWITEM; a
// bitmap button shows one of four faces built from one picture; an
// owner-drawn list box with wrappers of the list messages; and the
// multi-column list with pictures and indentation by level. The owner of a
// control forwards WM_DRAWITEM, WM_MEASUREITEM and WM_COMPAREITEM to it.
#pragma once

#include <windows.h>

#include <cstdint>

#include "winframe/ctlrule.h"
#include "winframe/gdifonts.h"
#include "winframe/listpane.h"
#include "winframe/pmsg.h"

class Pg;
struct Ppicture;

enum {
    CTL_ERR_NOT_BITMAP = 21,   // a picture that is not a bitmap
    CTL_FACE_NORMAL = 28,      // button-face flags: framed, centred both ways
    CTL_FACE_PRESSED = 29,
    CTL_FACE_DEEP = 31,
    CTL_ROW_HEIGHT = 30
};
// The colour that button and row pictures leave transparent.
#define CTL_TRANSPARENT RGB(192, 192, 192)

// Invariants: `hwnd` is 0 or a control whose properties name this object
// (until the destructor); `prevProc` is set only while `subclassed`.
class CtlMgr {
public:
    Ppicture *picture = nullptr; // shown by paint; not owned here
    uint8_t ownsWindow = 1;
    uint8_t checkState = 0, mouseDown = 0, pendingClick = 0;
    HWND hwnd = nullptr;
    WNDPROC prevProc = nullptr;
    bool subclassed = false;
    int id = 0;
    Pg *g = nullptr;
    int32_t focusInset = 0;

    // Attaches to an existing control; status 20 without one.
    CtlMgr(int *status, HWND control, Pg *g);
    CtlMgr(const CtlMgr &) = delete;
    CtlMgr &operator=(const CtlMgr &) = delete;

    // ---- Virtual slots --------------------------------------------------------
    // 0: slot 1, 3 and 2 by the itemAction bits; 1.
    virtual LRESULT drawItem(Pmsg m);
    // 1: the picture's bitmap at (0, 0) on dc (0: the control's own); without
    // a window or a bitmap picture, default processing of the message.
    virtual LRESULT paint(Pmsg m, HDC dc);
    // 2: the focus rectangle (ODS_FOCUS of the record) or its erasure; 2 for NULL.
    virtual LRESULT showFocus(int flag, DRAWITEMSTRUCT *item);
    // 3: a black frame when selected, else one in the window colour.
    virtual LRESULT showSelection(Pmsg m);
    virtual LRESULT showPressed(int flag);  // 4: 0
    virtual LRESULT measureItem(Pmsg m);    // 5: 0
    // Removes the properties, puts back the control's procedure and, when it
    // owns the window, destroys it.
    virtual ~CtlMgr();

    // Subclasses the control with proc (the previous procedure kept).
    void subclass(WNDPROC proc);
    int setPicture(Ppicture *picture); // 0, 2 for NULL, 21 for a non-bitmap
    int moveTo(int32_t x, int32_t y);
    int sizeTo(int32_t width, int32_t height);

    // The object of a control, NULL without one.
    static CtlMgr *fromHwnd(HWND control);
    // The bitmap button's procedure: faces, focus, clicks, check and state.
    static LRESULT CALLBACK subclassProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam);

protected:
    // An object without a window yet (the create functions make it).
    explicit CtlMgr(Pg *g);
    // CreateWindow at (0, 0) with the id as menu, attached; status 20 on failure.
    void createWindow(int *status, const char *className, const char *title, DWORD style, int32_t width,
                      int32_t height, HWND parent, int id);
    void attachWindow(HWND control);
};

// A push button showing faces of one picture: normal, focused, pressed,
// pressed and focused.
class CtlButton : public CtlMgr {
public:
    Ppicture *faces[4] = {}; // normal, focused, pressed, pressed-focused; owned
    uint8_t pressed = 0, focused = 0, deepPressed = 0;

    CtlButton(int *status, HWND control, Pg *g);
    static CtlButton *create(int *status, Pg *g, DWORD style, int32_t width, int32_t height, HWND parent, int id);
    ~CtlButton() override;

    // Builds the four faces from the picture's bitmap, which is then deleted
    // (the record keeps 0), and shows the normal face. 0, 2, 21.
    int setFace(Ppicture *picture);
    // Rebuilds the pressed faces from another picture's bitmap (then deleted).
    int setPressedFace(Ppicture *picture);
    int setPressedStyle(int deep);

    LRESULT showFocus(int flag, DRAWITEMSTRUCT *item) override;
    LRESULT showPressed(int flag) override;

private:
    explicit CtlButton(Pg *g);
    int _buildFaces(HBITMAP source, bool pressedOnly);
    void _showFace();
};

// An owner-drawn list box. Item data are pointer-sized (strings for the
// plain list). Wrappers return 0, or 20 without a control window.
class CtlList : public CtlMgr {
public:
    CtlList(int *status, HWND control, Pg *g);
    static CtlList *create(int *status, Pg *g, DWORD style, int32_t width, int32_t height, HWND parent, int id);

    // 5: fills the record's head (type, id) and leaves the height the system
    // filled; 1.
    LRESULT measureItem(Pmsg m) override;
    LRESULT paint(Pmsg m, HDC dc) override; // 1: 0
    // 6: the two items' strings byte by byte: -1, 0, 1.
    virtual LRESULT compareItems(Pmsg m);

    int addItem(intptr_t data, int32_t *index = nullptr);
    int deleteItem(int32_t index);
    int reset();
    int getItemData(int32_t index, intptr_t *data);
    int setItemData(int32_t index, intptr_t data);
    int getCount(int32_t *count);
    int getItemRect(int32_t index, RECT *r);
    int getCaretIndex(int32_t *index);
    int setCaretIndex(int32_t index);
    int setTopIndex(int32_t index);
    int getCurSel(int32_t *index);
    int setCurSel(int32_t index);
    int getSelCount(int32_t *count);
    int getSelItems(int32_t maximum, int32_t *count, int *indices);
    int setSel(int select, int32_t index);

protected:
    explicit CtlList(Pg *g) : CtlMgr(g) {}
    LRESULT _send(UINT message, WPARAM wParam, LPARAM lParam, int *status);
};

// A row of a multi-column list: its level (1 top), its own picture (0: the
// list's), up to eight texts (NULL: empty) and the dimmed flag.
struct ColRow {
    int16_t level;
    HBITMAP picture;
    const char *text[CTLRULE_MAX_COLUMNS];
    uint8_t dimmed;
};

// The multi-column list also serves a list pane (PcolumnList): the pane
// reads and sets its column starts and places and sizes it.
class CtlColList : public CtlList, public PcolumnList {
public:
    int16_t count = 1, sortColumn = 0;
    int32_t x[CTLRULE_MAX_COLUMNS] = {};
    int32_t widths[CTLRULE_MAX_COLUMNS] = {};
    HWND owner = nullptr;
    HBITMAP level1 = nullptr, level2 = nullptr, dimmed1 = nullptr, dimmed2 = nullptr; // owned copies
    HFONT font = nullptr;
    int16_t fontOwned = 0;
    PfontSpec fontSpec = {0, 0};
    int16_t pictureMode = CTLRULE_PICTURE_ONE;
    int32_t rowHeight = 0;

    static CtlColList *create(int *status, Pg *g, DWORD style, int32_t width, int32_t height, HWND owner, int id,
                              Ppicture *picture);
    CtlColList(int *status, Pg *g, HWND owner, HWND control, Ppicture *picture);
    ~CtlColList() override;

    LRESULT paint(Pmsg m, HDC dc) override;           // 1: drawRow
    LRESULT showFocus(int flag, DRAWITEMSTRUCT *item) override;
    LRESULT showSelection(Pmsg m) override;            // 3: drawRow
    LRESULT measureItem(Pmsg m) override;              // 5: height 30
    LRESULT compareItems(Pmsg m) override;             // 6: the sort column
    virtual LRESULT drawPicture(const ColRow *row, HDC dc, int32_t y, int32_t x, int normal); // 7
    virtual LRESULT drawRow(Pmsg m);                   // 8

    void setColumns(int count, int sortColumn, const int32_t *positions);
    int setColumnPositions(const int32_t *positions) override;

    // ---- The list pane's view of the list ------------------------------------
    HWND listWindow() override { return hwnd; }
    // The column count, starts (x; the first is the first column's text
    // indent, which the pane hands back unchanged) and widths.
    void columns(SpgColumns *c) override;
    int moveTo(int32_t x, int32_t y) override { return CtlMgr::moveTo(x, y); }
    int sizeTo(int32_t width, int32_t height) override { return CtlMgr::sizeTo(width, height); }
    LRESULT drawItem(Pmsg m) override { return CtlMgr::drawItem(m); }
    int setColumnWidths(const int32_t *widths);
    int setFont(HFONT font);
    int setSortColumn(int column);
    // Copies of the pictures' bitmaps become the defaults (the records and
    // their bitmaps stay the caller's); a level-2 picture selects picture
    // mode 2.
    int setPictures(const Ppicture *level1, const Ppicture *level2);
    int setDimmedPictures(const Ppicture *level1, const Ppicture *level2);

private:
    CtlColList(Pg *g) : CtlList(g) {}
    void _init(Ppicture *picture);
};
