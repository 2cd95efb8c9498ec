// The button bar's portable part: the button table and the default
// configurations read from their resource records, a configuration built
// from the user's INI section or the default table, the bar's geometry by
// placement and style, hit tests and the preference rules. The window, its
// pictures and faces are the Win32 side's (buttonbar.h).
#pragma once

#include <cstdint>

#include "app/settings/settings.h"

enum {
    BAR_SLOTS = 64,
    BAR_POSITIONS = 128,
    BAR_CONFIGS_MAX = 32,
    BAR_TEXT_MAX = 80,         // characters of a slot's text, its terminator included
    BAR_NAME_MAX = 16,         // characters of a button name
    BAR_END = 0xFFBB,          // command or count that ends a table

    BAR_TOP = 0, BAR_BOTTOM = 1, BAR_LEFT = 2, BAR_RIGHT = 3, BAR_NOWHERE = 4,
    BAR_STYLE_TEXT = 0, BAR_STYLE_GRAPHICS = 1, BAR_STYLE_BOTH = 2,

    BAR_OK = 0,
    BAR_ERR_RESOURCE = 1,      // a table or the window is missing
    BAR_ERR_MEMORY = 4,
    BAR_ERR_PLACEMENT = 5,     // placement 4 is refused
    BAR_ERR_FULL = 41,         // 32 configurations exist
    BAR_ERR_INDEX = 42,        // no configuration of that index
    BAR_ERR_SURFACE = 43,      // no drawing surface
    BAR_ERR_UNKNOWN = 45,      // unknown button, missing bitmap or label, or no button at all
    BAR_ERR_NO_STORE = 60      // no settings store
};

// A record of the button table.
struct BarTableEntry {
    char name[BAR_NAME_MAX + 1];
    uint16_t reserved;
    uint16_t command;
    char bitmap[9];
};

// A button of a configuration. `pressedBitmap` is the twin's name, or the
// normal one when the resources have no twin. `face` is the window side's
// (cached faces, NULL until made).
struct BarButton {
    int slot;
    int position;              // in half buttons from the start of the bar
    uint16_t reserved;
    uint16_t command;
    char *label;
    char *extra;               // kept, not used
    char bitmap[9];
    char pressedBitmap[9];
    void *face[2];             // raised, pressed
};

// A configuration: `map` holds, for each of the `filled` positions, the slot
// shown there or -1; a button covers two positions, an empty slot one.
struct BarConfig {
    char *name;
    int count;
    BarButton *buttons;
    int16_t map[BAR_POSITIONS];
    int filled;
};

// What reading a configuration needs: the tables, the INI file (NULL: none),
// the label texts by string id and whether a bitmap exists.
class BarEnv {
public:
    virtual ~BarEnv() = default;
    virtual bool findTable(const char *type, const char *name, PrefSpan *out) = 0;
    virtual const char *iniPath() = 0;
    virtual const char *label(uint32_t id) = 0;
    virtual bool hasBitmap(const char *name) = 0;
};

// The button named `name` (case-insensitive; the table is sorted that way,
// so the search stops at the first greater name); false when unknown.
bool BARlookup(PrefSpan table, const char *name, BarTableEntry *out);
// The master list's table name and record count for a configuration (any
// case); false when it is not listed.
bool BARfindDefault(PrefSpan master, const char *config, char *tableName, int *count);

// Reads configuration `name` into cfg (cleared first): from the INI section
// of that name when it has keys, else from its default table. 0, 45 when no
// button results (cfg then empty), 4 without memory.
int BARreadConfig(BarConfig *cfg, const char *name, BarEnv *env);
// Frees what a configuration holds (not the record); faces must be gone.
void BARfreeConfig(BarConfig *cfg);
// The index of the button at a position, -1 for none.
int BARbuttonAt(const BarConfig *cfg, int position);

// The bar's placement, style and button metrics.
struct BarGeometry {
    int placement;
    int style;
    int32_t width, height;     // of a button
    int32_t ox, oy;            // of the first button
};
// Sets the style (outside 0-2: 2) and the button size.
void BARsetStyle(BarGeometry *g, int style);
// 0; 5 for placement 4 (nothing changes). Other values outside 0-3 mean the top.
int BARsetPlacement(BarGeometry *g, int placement);
// Thickness minus 1: button height - 1 at the top or bottom, width - 1 at a side, else 0.
int32_t BARextent(const BarGeometry *g);
// The rectangle of a button at a position, right and bottom included.
void BARbuttonRect(const BarGeometry *g, int position, int32_t *left, int32_t *top, int32_t *right,
                   int32_t *bottom);
// The position under a point of a bar of the window's size, -1 for none.
int BARhitPosition(const BarGeometry *g, int32_t x, int32_t y, int32_t windowWidth, int32_t windowHeight);
// The button under a point, -1 for none.
int BARhitButton(const BarConfig *cfg, const BarGeometry *g, int32_t x, int32_t y, int32_t windowWidth,
                 int32_t windowHeight);

// The preferences of group 0 applied: visibility, placement and style. With
// no store only a forced call changes anything (shown, top, both) and 60 is
// returned. *styleChanged tells whether the faces must be rebuilt.
int BARapplyPreferences(BarGeometry *g, uint8_t *visible, const PrefStore *store, bool force, bool *styleChanged);
