// The list pane: column titles above a multi-column list fitted to the width.
#include "winframe/listpane.h"

#include <cstring>

#include "winframe/gdifonts.h"
#include "winframe/paint3d.h"
#include "winframe/pdraw.h"
#include "winframe/ptext.h"

// Shows a row of bevelled titles and keeps a separate list window fitted below it. setTitles fixes
// the header height, setList puts the list's window inside the pane, and layout stretches the
// columns and places the list; onSize runs layout again. Column positions live in the list and are
// read afresh for fitting and painting, so titles and columns line up. Owner-draw messages that
// reach the pane go on to the list, except item measuring, which the pane answers itself.
ListPane::ListPane(int *status, Pg *context, Pwin *owner, int32_t w, int32_t h) : Pwin(context, owner)
{
    setSize(w, h);
    create("lpaclass", "LPA", WS_CHILD, "myicon", "arrow");
    *status = 0;
}

ListPane::~ListPane()
{
    if (font && ownsFont) DeleteObject(font);
    font = nullptr;
}

int ListPane::setList(PcolumnList *l)
{
    list = l;
    if (hwnd && parent && parent->hwnd) SetParent(hwnd, parent->hwnd);
    if (list) {
        if (list->listWindow() && hwnd) SetParent(list->listWindow(), hwnd);
        // Must run before layout, which may widen the column: the minimum has to be the list's
        // original width. A column 80 wide gives a minimum of 80, and later calls keep it.
        if (stretchMinimum == 0) {
            SpgColumns c = {};
            list->columns(&c);
            if (stretchColumn >= 0 && stretchColumn < c.count) stretchMinimum = c.width[stretchColumn];
        }
    }
    return layout();
}

// Does not move the list; a new header height reaches it at the next layout. The strings must stay
// valid as long as the pane paints.
int ListPane::setTitles(const char *const t[LPANE_TITLES])
{
    if (!font && hwnd) {
        HDC dc = GetDC(hwnd);
        // The zeroed cache differs from the 9 point bold spec, so PmakeUIFont makes a font.
        PfontSpec spec = {9, PFONTSPEC_BOLD}, cached = {0, 0};
        ownsFont = PmakeUIFont(dc, &spec, &cached, &font);
        if (font && t[0] && *t[0]) {
            HGDIOBJ old = SelectObject(dc, font);
            SIZE s = {};
            PtextExtent(dc, t[0], (int)strlen(t[0]), &s);
            SelectObject(dc, old);
            headerHeight = s.cy + 3;
            RECT r;
            GetClientRect(hwnd, &r);
            header = {0, 0, r.right - 1, headerHeight - 1};
        }
        ReleaseDC(hwnd, dc);
    }
    for (int i = 0; i < LPANE_TITLES; i++) titles[i] = t[i];
    return 0;
}

// Only stores the values. They count at the next layout that finds a changed width.
int ListPane::setStretchColumn(int column, int32_t minimum)
{
    stretchColumn = column;
    stretchMinimum = minimum;
    return 0;
}

int ListPane::enable(bool flag)
{
    if (list && list->listWindow()) EnableWindow(list->listWindow(), flag);
    return 0;
}

int ListPane::layout()
{
    // `lastWidth` stays as it was here, so the first layout with a list still sees a width change.
    if (!list || !hwnd) return 0;
    RECT r;
    GetClientRect(hwnd, &r);
    int32_t w = r.right - r.left;
    SpgColumns c = {};
    list->columns(&c);
    if (c.count > 0 && w != lastWidth) {
        SPGstretchColumns(&c, stretchColumn, stretchMinimum, w, lastWidth, &overflow);
        list->setColumnPositions(c.start);
    }
    // Set after the stretch, which needs both the new and the old width.
    lastWidth = w;
    // With a client height of 200 and a header height of 18, the list starts at 19 and is 181
    // high, reaching the bottom exactly.
    list->moveTo(0, headerHeight + 1);
    list->sizeTo(w, r.bottom - headerHeight - 1);
    return 0;
}

void ListPane::paintHeader(HDC dc)
{
    if (!list) return;
    SpgColumns c = {};
    list->columns(&c);
    Paint3d::BevelSpec raised = {2, 3, 1};
    for (int i = 0; i < c.count; i++) {
        int32_t left = i == 0 ? 0 : c.start[i];
        int32_t right = i + 1 < c.count ? c.start[i + 1] - 1 : header.right;
        if (i + 1 == c.count && right - left < c.width[i]) overflow = true;
        RECT box = {left, header.top, right, header.bottom};
        Paint3d::framedBox(dc, &raised, {8, 1}, &box);
        if (titles[i])
            PdrawStateText(dc, font, 0, titles[i], (int32_t)strlen(titles[i]), left + 6, header.top, right - 2,
                           header.bottom - 2);
    }
}

LRESULT ListPane::onPaint(Pmsg m)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(m.hwnd, &ps);
    // `header` holds inclusive edges while a RECT excludes its right and bottom, hence the added
    // 1.
    RECT h = {header.left, header.top, header.right + 1, header.bottom + 1}, meet;
    if (IntersectRect(&meet, &h, &ps.rcPaint)) paintHeader(dc);
    EndPaint(m.hwnd, &ps);
    return 0;
}

LRESULT ListPane::onSize(Pmsg m)
{
    header = {0, 0, PmsgSizeWidth(m), headerHeight};
    RECT h = {0, 0, header.right + 1, header.bottom + 1};
    // The whole title row is repainted, because stretching also moves boxes that were already
    // visible.
    InvalidateRect(m.hwnd, &h, FALSE);
    Pwin::onSize(m);
    return layout();
}

LRESULT ListPane::onSetFocus(Pmsg)
{
    if (list && list->listWindow()) SetFocus(list->listWindow());
    return 0;
}

LRESULT ListPane::onDrawItem(Pmsg m)
{
    return list ? list->drawItem(m) : 1;
}

LRESULT ListPane::onCompareItem(Pmsg m)
{
    return list ? list->compareItems(m) : 0;
}

// Uses a font and screen context of its own, so it works before a list is attached. A text height
// of 16 gives rows of 18; without a font the height is 17.
LRESULT ListPane::onMeasureItem(Pmsg m)
{
    MEASUREITEMSTRUCT *mi = PmsgMeasureItem(m);
    UINT h = 17;
    HDC screen = GetDC(nullptr);
    PfontSpec spec = {10, 0}, cached = {0, 0};
    HFONT f = nullptr;
    if (screen && PmakeUIFont(screen, &spec, &cached, &f) && f) {
        HGDIOBJ old = SelectObject(screen, f);
        SIZE s = {};
        if (PtextExtent(screen, "X", 1, &s)) h = (UINT)s.cy + 2;
        SelectObject(screen, old);
        DeleteObject(f);
    }
    if (screen) ReleaseDC(nullptr, screen);
    mi->itemHeight = h;
    return 1;
}

// To the list box, -2 means the key was dealt with and -1 asks for its default action: 'a' goes to
// the parent as WM_CHAR, while '5' is left to the list.
LRESULT ListPane::onCharToItem(Pmsg m)
{
    int key = PmsgItemKey(m);
    bool letter = (key >= 'a' && key <= 'z') || (key >= 'A' && key <= 'Z');
    bool other = key == '\t' || key == '\r' || key == '*' || key == '?';
    // Letters go to the pane's parent (which searches), the list does not search itself.
    if ((letter || other) && parent && parent->hwnd) {
        SendMessageA(parent->hwnd, WM_CHAR, (WPARAM)key, 0);
        return -2;
    }
    return -1;
}
