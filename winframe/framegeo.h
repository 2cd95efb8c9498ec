// Frame geometry that needs no window: placement values read from the INI
// file and merged with defaults and track limits, the choice of menu help
// for a selected menu item, and where the MDI client, the button bar and
// the status line go in the frame's client area. The frame classes
// (winframe/frame.h) apply what these compute.
#pragma once

#include <cstdint>

// A rectangle in client coordinates, right and bottom as the system gives them.
struct Prect {
    int32_t left, top, right, bottom;
};

enum {
    FRG_UNSET = -32768,       // a coordinate never read (0x8000 as 16 bits)
    FRG_PLACEMENT_SIZE = 100  // the buffer the INI value is read into
};

// Reads "x y width height" (four integers separated by blanks). True when all
// four were read; otherwise all four are FRG_UNSET and false is returned.
bool FRGparsePlacement(const char *text, int32_t *x, int32_t *y, int32_t *width, int32_t *height);

// A stored value merged with its default and limits: a negative value
// (FRG_UNSET included) gives the default; otherwise the minimum when below
// it, else the maximum when the maximum is above 0 and below the value.
int32_t FRGmergeCoordinate(int32_t value, int32_t dflt, int32_t minimum, int32_t maximum);

// A requested size clamped to track limits: above the maximum the maximum,
// else below the minimum the minimum.
int32_t FRGclampTrack(int32_t value, int32_t minimum, int32_t maximum);

// What the frame shows in the help pane for a WM_MENUSELECT.
enum FrgHelpKind {
    FRG_HELP_NONE = 0,    // nothing changes
    FRG_HELP_RESTORE = 1, // the help pane shows its stored text again
    FRG_HELP_STRING = 2   // the string of `stringId` is shown
};
struct FrgHelp {
    FrgHelpKind kind;
    uint32_t stringId;
};
enum { FRG_WINDOW_LIST_SPAN = 200 }; // window-list ids: first child id .. + 199
// The help for an item (its id, or a popup's position), the MF_* flags and
// whether the menu handle is 0. The window list's ids all show the string of
// the first child id.
FrgHelp FRGmenuHelp(uint32_t item, uint32_t flags, bool noMenu, uint32_t firstChildId);

// Where the parts of an MDI frame go. The bar's placement is 0 top, 1
// bottom, 2 left, 3 right; its extent is its size across the frame minus 1.
struct FrgLayout {
    int32_t clientX, clientY, clientWidth, clientHeight; // the MDI client
    int32_t barX, barY, barWidth, barHeight;             // valid with a shown bar
};
// client: the frame's client rectangle; statusHeight 0 without a status line.
FrgLayout FRGlayout(Prect client, int32_t statusHeight, bool barShown, int placement, int32_t extent);
