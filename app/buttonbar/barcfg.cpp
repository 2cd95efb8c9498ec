// Button bar configurations, geometry and hit tests.
#include "app/buttonbar/barcfg.h"

#include <cstdio>
#include <cstring>

#include "core/char.h"
#include "core/os.h"
#include "core/str.h"

namespace {

// Builds a button bar configuration from text or packed table records and works out where its
// buttons lie. BARreadConfig takes each slot's text from the INI section or, when that has no
// keys, from the default table that BARfindDefault names; _barMake resolves the text with
// BARlookup. The result is a button array and a position map, which BARbuttonAt reads. BARsetStyle
// and BARsetPlacement fill the geometry that the rectangle and hit functions use, so both must
// have run before those.
enum {
    // Byte offsets in packed records, whose sizes follow from the fields. A button record is a
    // 17-byte name, two words at 17 and 19 and a 9-byte bitmap name at 21, 30 in all; a master
    // record is 33 + 17 + 2 = 52; a configuration record is a slot word, a 17-byte name and a
    // label id, 21.
    BTN_RECORD = 30, BTN_RESERVED = 17, BTN_COMMAND = 19, BTN_BITMAP = 21,
    MASTER_RECORD = 52, MASTER_TABLE = 33, MASTER_COUNT = 50,
    CFG_RECORD = 21, CFG_NAME = 2, CFG_LABEL = 19
};

// Makes a button from "NAME,Label[,extra]"; false (nothing kept) when the
// name is unknown, its bitmap missing or the label empty, or memory is short
// (*memory then set).
bool _barMake(BarButton *b, const char *text, int slot, int position, PrefSpan table, BarEnv *env, bool *memory)
{
    char buf[BAR_TEXT_MAX];
    // Works on a copy because the commas are overwritten with terminators; text beyond 79
    // characters is cut.
    snprintf(buf, sizeof buf, "%s", text);
    char *label = strchr(buf, ',');
    char *extra = nullptr;
    if (label) {
        *label++ = '\0';
        extra = strchr(label, ',');
        if (extra) *extra++ = '\0';
    }
    if (strlen(buf) > BAR_NAME_MAX) buf[BAR_NAME_MAX] = '\0';
    BarTableEntry e;
    if (!BARlookup(table, buf, &e) || !env->hasBitmap(e.bitmap)) return false;
    if (!label || !*label) return false;
    memset(b, 0, sizeof *b);
    b->slot = slot;
    b->position = position;
    b->reserved = e.reserved;
    b->command = e.command;
    memcpy(b->bitmap, e.bitmap, sizeof b->bitmap);
    memcpy(b->pressedBitmap, e.bitmap, sizeof b->pressedBitmap);
    // The pressed twin's name has an underscore as its eighth character: OPENBTN1 gives OPENBTN_.
    // A shorter name, or one without a twin, uses the normal bitmap for both states.
    if (strlen(e.bitmap) >= 8) {
        char twin[9];
        memcpy(twin, e.bitmap, sizeof twin);
        twin[7] = '_';
        if (env->hasBitmap(twin)) memcpy(b->pressedBitmap, twin, sizeof twin);
    }
    b->label = STRdup(label);
    b->extra = extra && *extra ? STRdup(extra) : nullptr;
    if (!b->label || (extra && *extra && !b->extra)) {
        // One of the two copies may have succeeded, so both are released. The caller does not
        // count this button, so BARfreeConfig never frees these pointers a second time.
        OSfree(b->label);
        OSfree(b->extra);
        *memory = true;
        return false;
    }
    return true;
}

} // namespace

bool BARlookup(PrefSpan table, const char *name, BarTableEntry *out)
{
    if (!name) return false;
    // Stops before a record that would run past the data, so a table without its end mark is still
    // read within bounds.
    for (size_t at = 0; at + BTN_RECORD <= table.size; at += BTN_RECORD) {
        const uint8_t *r = table.data + at;
        if (PREFword(r + BTN_COMMAND) == BAR_END) return false;
        char n[BAR_NAME_MAX + 1];
        PREFfieldName(n, r, sizeof n);
        int c = STRmapCompare(CHARupper, n, name);
        if (c > 0) return false; // sorted: the name is not further on
        if (c == 0) {
            memcpy(out->name, n, sizeof n);
            out->reserved = PREFword(r + BTN_RESERVED);
            out->command = PREFword(r + BTN_COMMAND);
            PREFfieldName(out->bitmap, r + BTN_BITMAP, sizeof out->bitmap);
            return true;
        }
    }
    return false;
}

// tableName needs room for 17 bytes. Both outputs are left alone when nothing matches.
bool BARfindDefault(PrefSpan master, const char *config, char *tableName, int *count)
{
    for (size_t at = 0; at + MASTER_RECORD <= master.size; at += MASTER_RECORD) {
        const uint8_t *r = master.data + at;
        uint16_t n = PREFword(r + MASTER_COUNT);
        if (n == BAR_END) return false;
        char name[33];
        PREFfieldName(name, r, sizeof name);
        if (STRmapCompare(CHARupper, name, config) == 0) {
            PREFfieldName(tableName, r + MASTER_TABLE, 17);
            *count = n;
            return true;
        }
    }
    return false;
}

int BARreadConfig(BarConfig *cfg, const char *name, BarEnv *env)
{
    memset(cfg, 0, sizeof *cfg);
    PrefSpan table;
    if (!name || !*name) return BAR_ERR_UNKNOWN;
    if (!env->findTable("BTABLE", "BTN_TABLE", &table)) return BAR_ERR_RESOURCE;
    // One entry for every slot, so the array never has to grow in the loop below.
    BarButton *buttons = (BarButton *)OScalloc(BAR_SLOTS * sizeof(BarButton));
    if (!buttons) {
        OSfree(buttons);
        return BAR_ERR_MEMORY;
    }
    // The user's section, when it has keys, defines the whole configuration.
    // Without an INI file the default table serves.
    const char *ini = env->iniPath();
    char keys[BAR_TEXT_MAX];
    bool iniMode = ini && OSprofileKeys(ini, name, keys, sizeof keys) > 0;
    PrefSpan cfgTable = {nullptr, 0};
    int tableCount = 0;
    if (!iniMode) {
        PrefSpan master;
        char tableName[17];
        if (env->findTable("BB_MASTERLIST", "BB_DEF_CONFIGS", &master) &&
            BARfindDefault(master, name, tableName, &tableCount) &&
            !env->findTable("BBCFGTABLE", tableName, &cfgTable))
            tableCount = 0;
        // Cuts the listed count to the whole records the table holds: 10 listed records in 105
        // bytes become 5.
        if ((size_t)tableCount * CFG_RECORD > cfgTable.size) tableCount = (int)(cfgTable.size / CFG_RECORD);
    }
    // made numbers the buttons without gaps, while p counts half buttons. With slots 0 and 2
    // filled and slot 1 empty, the map starts 0, 0, -1, 2, 2 and the buttons sit at positions 0
    // and 3. If all 64 slots are filled, p ends at 128, exactly the size of the map.
    int made = 0, p = 0;
    bool memory = false;
    for (int slot = 0; slot < BAR_SLOTS && !memory; slot++) {
        char text[BAR_TEXT_MAX] = "";
        if (iniMode) {
            char key[16];
            snprintf(key, sizeof key, "BUTTON%d", slot);
            OSreadProfile(ini, name, key, "", text, sizeof text);
        } else if (made < tableCount) {
            for (int i = 0; i < tableCount; i++) {
                const uint8_t *r = cfgTable.data + (size_t)i * CFG_RECORD;
                // Records may come in any order; the first one for a slot wins.
                if (PREFword(r) != slot) continue;
                char button[17];
                PREFfieldName(button, r + CFG_NAME, sizeof button);
                const char *label = env->label(PREFword(r + CFG_LABEL));
                size_t need = strlen(button) + 1 + (label ? strlen(label) : 0);
                // Text too long for the buffer is dropped whole, which leaves the slot empty,
                // instead of being cut.
                if (need < BAR_TEXT_MAX) snprintf(text, sizeof text, "%s,%s", button, label ? label : "");
                break;
            }
        }
        // A slot that yields no button is just a gap of one position, not an error. Only a lack of
        // memory ends the loop early.
        if (text[0] && _barMake(&buttons[made], text, slot, p, table, env, &memory)) {
            cfg->map[p] = cfg->map[p + 1] = (int16_t)slot;
            made++;
            p += 2;
        } else {
            cfg->map[p] = -1;
            p += 1;
        }
    }
    // These must be set before either BARfreeConfig call below, which frees the labels of exactly
    // count buttons.
    cfg->filled = p;
    cfg->count = made;
    cfg->buttons = buttons;
    if (memory) {
        BARfreeConfig(cfg);
        return BAR_ERR_MEMORY;
    }
    if (made == 0) {
        BARfreeConfig(cfg);
        return BAR_ERR_UNKNOWN;
    }
    cfg->name = STRdup(name);
    if (!cfg->name) {
        BARfreeConfig(cfg);
        return BAR_ERR_MEMORY;
    }
    return BAR_OK;
}

void BARfreeConfig(BarConfig *cfg)
{
    for (int i = 0; i < cfg->count; i++) {
        OSfree(cfg->buttons[i].label);
        OSfree(cfg->buttons[i].extra);
    }
    OSfree(cfg->buttons);
    OSfree(cfg->name);
    memset(cfg, 0, sizeof *cfg);
}

int BARbuttonAt(const BarConfig *cfg, int position)
{
    if (!cfg || position < 0 || position >= cfg->filled || position >= BAR_POSITIONS) return -1;
    int slot = cfg->map[position];
    if (slot < 0) return -1;
    // A slot number is not an index into buttons: if slot 1 is empty, slot 2 may be button 1,
    // hence the search.
    for (int i = 0; i < cfg->count; i++)
        if (cfg->buttons[i].slot == slot) return i;
    return -1;
}

void BARsetStyle(BarGeometry *g, int style)
{
    if (style < BAR_STYLE_TEXT || style > BAR_STYLE_BOTH) style = BAR_STYLE_BOTH;
    static const int32_t sizes[3][2] = {{44, 20}, {32, 32}, {44, 44}};
    g->style = style;
    g->width = sizes[style][0];
    g->height = sizes[style][1];
}

int BARsetPlacement(BarGeometry *g, int placement)
{
    if (placement == BAR_NOWHERE) return BAR_ERR_PLACEMENT;
    if (placement < BAR_TOP || placement > BAR_RIGHT) placement = BAR_TOP;
    // Together with BARextent this keeps the outer edge of the buttons out of view. A button 44
    // high in a top bar 43 high covers rows -1 to 42; in a bottom bar it covers 0 to 43 and the
    // last row is clipped.
    static const int32_t origins[4][2] = {{0, -1}, {0, 0}, {-1, 0}, {0, 0}};
    g->placement = placement;
    g->ox = origins[placement][0];
    g->oy = origins[placement][1];
    return BAR_OK;
}

int32_t BARextent(const BarGeometry *g)
{
    if (g->placement == BAR_TOP || g->placement == BAR_BOTTOM) return g->height - 1;
    if (g->placement == BAR_LEFT || g->placement == BAR_RIGHT) return g->width - 1;
    return 0;
}

void BARbuttonRect(const BarGeometry *g, int position, int32_t *left, int32_t *top, int32_t *right,
                   int32_t *bottom)
{
    // Positions step by half a button along the bar: with a width of 44, position 3 starts at 66
    // and its right edge is 109.
    bool across = g->placement == BAR_TOP || g->placement == BAR_BOTTOM;
    *left = g->ox + (across ? (g->width / 2) * position : 0);
    *top = g->oy + (across ? 0 : (g->height / 2) * position);
    *right = *left + g->width - 1;
    *bottom = *top + g->height - 1;
}

int BARhitPosition(const BarGeometry *g, int32_t x, int32_t y, int32_t windowWidth, int32_t windowHeight)
{
    if (g->placement == BAR_TOP || g->placement == BAR_BOTTOM) {
        // A size below 2 would make the half button 0 and the division fail. With a width of 44, x
        // = 70 gives position 3. There is no upper limit on x, since BARbuttonAt turns down
        // positions past the last one.
        if (y < 0 || y > windowHeight || x < 0 || g->width < 2) return -1;
        return x / (g->width / 2);
    }
    if (x < 0 || x > windowWidth || y < 0 || g->height < 2) return -1;
    return y / (g->height / 2);
}

int BARhitButton(const BarConfig *cfg, const BarGeometry *g, int32_t x, int32_t y, int32_t windowWidth,
                 int32_t windowHeight)
{
    return BARbuttonAt(cfg, BARhitPosition(g, x, y, windowWidth, windowHeight));
}

int BARapplyPreferences(BarGeometry *g, uint8_t *visible, const PrefStore *store, bool force, bool *styleChanged)
{
    *styleChanged = false;
    if (!store) {
        if (force) {
            *visible = 1;
            BARsetPlacement(g, BAR_TOP);
            BARsetStyle(g, BAR_STYLE_BOTH);
            *styleChanged = true;
        }
        return BAR_ERR_NO_STORE;
    }
    *visible = (store->getInt(PREF_GROUP_BUTTONBAR, PREF_BAR_VISIBLE, 1) & 0xFF) != 0;
    int placement = store->getInt(PREF_GROUP_BUTTONBAR, PREF_BAR_PLACEMENT, 0);
    // A stored 4 is refused by BARsetPlacement, so the earlier placement stays and the call still
    // returns BAR_OK.
    if (force || placement != g->placement) BARsetPlacement(g, placement);
    // The fallback here is graphics, unlike the forced call without a store above, which takes
    // both.
    int style = store->getInt(PREF_GROUP_BUTTONBAR, PREF_BAR_STYLE, 1);
    if (force || style != g->style) {
        BARsetStyle(g, style);
        *styleChanged = true;
    }
    return BAR_OK;
}
