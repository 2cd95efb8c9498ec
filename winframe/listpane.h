// A list pane: a row of bevelled column titles above one multi-column list,
// whose columns it keeps fitted to the pane's width. The list is any
// PcolumnList: the owner-drawn column list control implements it.
#pragma once

#include <windows.h>

#include <cstdint>

#include "winframe/pwin.h"
#include "winframe/splitgeo.h"

// What the pane needs of its list.
class PcolumnList {
public:
    virtual ~PcolumnList() = default;
    virtual HWND listWindow() = 0;
    // The columns: count, starts (the first counts as 0) and widths.
    virtual void columns(SpgColumns *c) = 0;
    // New column starts (all eight); 0.
    virtual int setColumnPositions(const int32_t *starts) = 0;
    virtual int moveTo(int32_t x, int32_t y) = 0;
    virtual int sizeTo(int32_t width, int32_t height) = 0;
    // The list's owner-draw handlers (WM_DRAWITEM, WM_COMPAREITEM).
    virtual LRESULT drawItem(Pmsg m) = 0;
    virtual LRESULT compareItems(Pmsg m) = 0;
};

enum { LPANE_TITLES = 8 };

// Invariants: `lastWidth` is the width the columns were last fitted to;
// `font` belongs to the pane when `ownsFont` is set; titles are not owned.
class ListPane : public Pwin {
public:
    int32_t headerHeight = 0;
    int32_t stretchColumn = 0;
    int32_t stretchMinimum = 0;    // 0: the list's width of the stretch column, once attached
    int32_t lastWidth = 0;
    Prect header = {};
    HFONT font = nullptr;
    bool ownsFont = false;
    bool overflow = false;
    const char *titles[LPANE_TITLES] = {};
    PcolumnList *list = nullptr;

    // A child of the owner's window (class "lpaclass"), status 0.
    ListPane(int *status, Pg *g, Pwin *owner, int32_t width, int32_t height);
    ~ListPane() override;

    // Attaches a list (NULL: none) and lays out; the layout result.
    int setList(PcolumnList *list);
    // The titles (not copied); the first call makes the header font and sets
    // the header height from the first title. 0.
    int setTitles(const char *const titles[LPANE_TITLES]);
    int setStretchColumn(int column, int32_t minimum);
    int enable(bool flag);
    // Fits the columns to the client width and places the list below the header. 0.
    int layout();
    void paintHeader(HDC dc);

    LRESULT onCharToItem(Pmsg m) override;
    LRESULT onCompareItem(Pmsg m) override;
    LRESULT onDrawItem(Pmsg m) override;
    LRESULT onMeasureItem(Pmsg m) override;
    LRESULT onPaint(Pmsg m) override;
    LRESULT onSetFocus(Pmsg m) override;
    LRESULT onSize(Pmsg m) override;
};
