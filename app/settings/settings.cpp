// The settings store: preference tables read from resources, values from the
// INI file, changed groups written back in one save each.
#include "app/settings/settings.h"

#include <cstdio>
#include <cstring>

#include "core/char.h"
#include "core/os.h"
#include "core/str.h"

namespace {

// Record layouts of the tables (little-endian).
enum {
    // Offsets and sizes are in bytes. The item's key ends the record, 13 + 33 = 46. The group's
    // count sits at the odd offset 21, right after the 17-byte name at 4, so words are read with
    // PREFword and not through a struct.
    GROUP_RECORD = 76, GROUP_ITEMS_NAME = 4, GROUP_COUNT = 21, GROUP_STRINGS_NAME = 23, GROUP_SECTION = 42,
    ITEM_RECORD = 46, ITEM_TYPE = 2, ITEM_DEFAULT = 4, ITEM_KEY = 13,
    NAME_FIELD = 17, TEXT_FIELD = 33
};

// Stands in for a string item whose group has no string table, or whose current string in it is
// empty.
const char *const kUnknownDefault = "unknown default";

// The string at `at` of a string table and the offset after it; false at the
// end of the table or at a string that is not terminated inside it.
bool _prefString(PrefSpan t, size_t at, const char **s, size_t *next)
{
    // In the five bytes of "ab" and "c" with their zeros, offset 0 gives "ab" and next 3, offset 3
    // gives "c" and next 5, and offset 5 is the end.
    if (at >= t.size) return false;
    const void *end = memchr(t.data + at, 0, t.size - at);
    if (!end) return false;
    *s = (const char *)t.data + at;
    *next = (size_t)((const uint8_t *)end - t.data) + 1;
    return true;
}

struct OptionName {
    const char *name;
    int group, item;
};
// Names match by strcmp, so case counts.
const OptionName kOptions[] = {
    {"opt_feedback", PREF_GROUP_SEARCH, PREF_SEARCH_FEEDBACK},
    {"opt_accent", PREF_GROUP_SEARCH, PREF_SEARCH_ACCENT},
    {"opt_noaccent", PREF_GROUP_SEARCH, PREF_SEARCH_NOACCENT},
    {"opt_orientation", PREF_GROUP_BOOK, PREF_BOOK_ORIENTATION},
    {"opt_noconfirm", PREF_GROUP_GENERAL, PREF_GENERAL_NOCONFIRM},
};

} // namespace

// Reads single bytes, so p may have any alignment: 0x34 0x12 gives 0x1234.
uint16_t PREFword(const uint8_t *p) { return (uint16_t)(p[0] | p[1] << 8); }

void PREFfieldName(char *out, const uint8_t *field, size_t size)
{
    // `size` counts the terminator and must be at least 1: a 17-byte field gives at most 16
    // characters, and `out` needs room for 17.
    size_t n = 0;
    while (n < size - 1 && field[n]) n++;
    memcpy(out, field, n);
    out[n] = '\0';
}

int16_t PREFparseInt(const char *text, int16_t dflt)
{
    if (!text) return dflt;
    while (*text == ' ' || *text == '\t') text++;
    // Blanks alone count as empty too. Text such as "abc" gets past this point, and the digit loop
    // then leaves 0.
    if (!*text) return dflt;
    bool negative = false;
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    uint32_t v = 0; // only the low 16 bits count, so the sum may wrap
    for (; *text >= '0' && *text <= '9'; text++) v = v * 10u + (uint32_t)(*text - '0');
    if (negative) v = 0u - v;
    // "40000" is 0x9C40 and comes out as -25536; "70000" keeps 4464.
    return (int16_t)(uint16_t)(v & 0xFFFFu);
}

PrefStore::PrefStore(int *status, PrefResources *resources, const char *appName, const char *iniName)
{
    int st = PREF_OK;
    const char *table = nullptr;
    if (appName && STRmapCompare(CHARupper, appName, "svnix") == 0) table = "SVNIX_GROUPS";
    if (appName && STRmapCompare(CHARupper, appName, "keltar") == 0) table = "KELTAR_GROUPS";
    if (!iniName || !*iniName) {
        st = PREF_ERR_NO_INI_NAME;
    } else {
        const char *path = OSiniFile(iniName);
        if (!path) st = PREF_ERR_NO_INI;
        else if (!(iniPath = STRdup(path))) st = PREF_ERR_MEMORY;
    }
    // The tables are loaded only once iniPath is set, because _load reads each value through it.
    // An INI failure therefore hides an unknown application name.
    if (st == PREF_OK) st = table && resources ? _load(resources, table) : PREF_ERR_RESOURCE;
    if (status) *status = st;
}

// Stops at the first failure and leaves the groups filled so far in place; the destructor releases
// them.
int PrefStore::_load(PrefResources *resources, const char *tableName)
{
    PrefSpan gt;
    // One size check covers the fixed number of groups, 6 * 76 = 456 bytes, so the loop needs no
    // further check on this table.
    if (!resources->find("GROUPSTABLE", tableName, &gt) || gt.size < (size_t)PREF_GROUPS * GROUP_RECORD)
        return PREF_ERR_RESOURCE;
    for (int g = 0; g < PREF_GROUPS; g++) {
        const uint8_t *rec = gt.data + (size_t)g * GROUP_RECORD;
        PrefGroup &grp = groups[g];
        char itemsName[NAME_FIELD], stringsName[NAME_FIELD];
        PREFfieldName(itemsName, rec + GROUP_ITEMS_NAME, NAME_FIELD);
        PREFfieldName(stringsName, rec + GROUP_STRINGS_NAME, NAME_FIELD);
        PREFfieldName(grp.section, rec + GROUP_SECTION, TEXT_FIELD);
        int16_t count = (int16_t)PREFword(rec + GROUP_COUNT);
        PrefSpan it;
        if (!itemsName[0] || count < 0 || !resources->find("ITEMSTABLE", itemsName, &it)) return PREF_ERR_RESOURCE;
        // A count of 3 needs 138 bytes. The sign was tested above, since a negative count would
        // turn into a huge size here.
        if (it.size < (size_t)count * ITEM_RECORD) return PREF_ERR_RESOURCE; // a table shorter than its count
        PrefSpan strings = {nullptr, 0};
        if (stringsName[0] && !resources->find("STRTABLE", stringsName, &strings)) return PREF_ERR_RESOURCE;
        // `pending` is the default for the next string item and `next` the offset of the string
        // after it.
        const char *pending = nullptr;
        size_t next = 0;
        if (strings.data && !_prefString(strings, 0, &pending, &next)) pending = nullptr;
        if (count > 0) {
            grp.items = (PrefItem *)OScalloc((size_t)count * sizeof(PrefItem));
            if (!grp.items) {
                OSfree(grp.items);
                return PREF_ERR_MEMORY;
            }
        }
        // Set only after the allocation, so a nonzero count means that `items` exists. The zeroed
        // records let the destructor walk items that the loop below never reached.
        grp.count = count;
        for (int i = 0; i < count; i++) {
            const uint8_t *r = it.data + (size_t)i * ITEM_RECORD;
            PrefItem &item = grp.items[i];
            item.type = (int16_t)PREFword(r + ITEM_TYPE);
            PREFfieldName(item.key, r + ITEM_KEY, TEXT_FIELD);
            char text[PREF_TEXT_MAX + 1];
            if (item.type == PREF_INTEGER) {
                item.dflt = (int16_t)PREFword(r + ITEM_DEFAULT);
                // The empty fallback makes a missing key reach PREFparseInt as empty text, which
                // then gives the table's default.
                OSreadProfile(iniPath, grp.section, item.key, "", text, sizeof text);
                item.number = PREFparseInt(text, item.dflt);
            } else if (item.type == PREF_STRING) {
                item.textDefault = STRdup(pending && *pending ? pending : kUnknownDefault);
                if (!item.textDefault) return PREF_ERR_MEMORY;
                OSreadProfile(iniPath, grp.section, item.key, item.textDefault, text, sizeof text);
                if (!(item.text = STRdup(text))) return PREF_ERR_MEMORY;
                const char *s;
                size_t after;
                // Only string items move through the string table. With strings "A", "B" and items
                // string, integer, string, string, the defaults are A, none, B, B: at the end of
                // the table or at an empty string, `pending` stays where it is.
                if (pending && _prefString(strings, next, &s, &after) && *s) {
                    pending = s;
                    next = after;
                }
            } else {
                return PREF_ERR_RESOURCE; // neither integer nor string: a damaged table
            }
        }
    }
    return PREF_OK;
}

PrefStore::~PrefStore()
{
    for (PrefGroup &g : groups) {
        for (int i = 0; i < g.count; i++) {
            // Both pointers are NULL for integer items, so OSfree has to accept NULL.
            OSfree(g.items[i].text);
            OSfree(g.items[i].textDefault);
        }
        OSfree(g.items);
    }
    OSfree(iniPath);
}

int PrefStore::_check(int group, int item) const
{
    // The group is tested first because the next line indexes with it. A group without items
    // refuses every item number, which also guards its NULL `items`.
    if (group < 0 || group >= PREF_GROUPS) return PREF_ERR_GROUP;
    if (item < 0 || item >= groups[group].count) return PREF_ERR_ITEM;
    return PREF_OK;
}

PrefValue *PrefStore::get(int *status, int group, int item) const
{
    // Zeroed memory already reads as integer 0, the record returned for a bad address; the caller
    // frees that one too.
    PrefValue *v = (PrefValue *)OScalloc(sizeof(PrefValue));
    if (!v) {
        OSfree(v);
        if (status) *status = PREF_ERR_MEMORY;
        return nullptr;
    }
    int st = _check(group, item);
    if (st == PREF_OK) {
        const PrefItem &it = groups[group].items[item];
        v->type = it.type;
        v->number = it.type == PREF_INTEGER ? it.number : 0;
        // A NULL text in the store stays NULL in the copy and is not an error.
        if (it.type == PREF_STRING && it.text && !(v->text = STRdup(it.text))) {
            OSfree(v);
            if (status) *status = PREF_ERR_MEMORY;
            return nullptr;
        }
    }
    if (status) *status = st;
    return v;
}

int16_t PrefStore::getInt(int group, int item, int16_t fallback) const
{
    if (_check(group, item) != PREF_OK || groups[group].items[item].type != PREF_INTEGER) return fallback;
    return groups[group].items[item].number;
}

int PrefStore::set(int group, int item, const PrefValue *value)
{
    int st = _check(group, item);
    if (st != PREF_OK) return st;
    PrefItem &it = groups[group].items[item];
    if (!value || value->type != it.type) return PREF_ERR_TYPE;
    if (it.type == PREF_STRING) {
        char *copy = nullptr;
        // Copied before the old text is freed, so a failed copy leaves the item unchanged, and
        // value->text may even point at the item's own text.
        if (value->text && !(copy = STRdup(value->text))) return PREF_ERR_MEMORY;
        OSfree(it.text);
        it.text = copy;
    } else {
        if (value->number == it.number) return PREF_OK;
        it.number = value->number;
    }
    // Both flags are needed: writeGroup looks at the group's first and then picks items by their
    // own.
    it.modified = groups[group].modified = true;
    return PREF_OK;
}

int PrefStore::setInt(int group, int item, int16_t number)
{
    PrefValue v = {PREF_INTEGER, number, nullptr};
    return set(group, item, &v);
}

// Takes heap records such as those from get, not a local PrefValue like the one in setInt.
int PrefStore::freeValue(PrefValue *value)
{
    if (!value) return 2;
    OSfree(value->text);
    OSfree(value);
    return PREF_OK;
}

int PrefStore::resetItem(int group, int item)
{
    int st = _check(group, item);
    if (st != PREF_OK) return st;
    PrefItem &it = groups[group].items[item];
    if (it.type == PREF_STRING) {
        char *copy = STRdup(it.textDefault);
        if (!copy) return PREF_ERR_MEMORY;
        OSfree(it.text);
        it.text = copy;
    } else {
        it.number = it.dflt;
    }
    // Marked even when the value already was the default, unlike an equal integer in set, so the
    // default gets written to the file.
    it.modified = groups[group].modified = true;
    return PREF_OK;
}

int PrefStore::resetGroup(int group)
{
    if (group < 0 || group >= PREF_GROUPS) return PREF_ERR_GROUP;
    for (int i = 0; i < groups[group].count; i++) {
        int st = resetItem(group, i);
        // Items before the failing one stay reset and marked.
        if (st != PREF_OK) return st;
    }
    return PREF_OK;
}

int PrefStore::itemCount(int group) const
{
    return group < 0 || group >= PREF_GROUPS ? 0 : groups[group].count;
}

int PrefStore::writeItem(int group, int item)
{
    int st = _check(group, item);
    if (st != PREF_OK) return st;
    const PrefItem &it = groups[group].items[item];
    // The flag stays set after the write, so a later writeGroup saves this item again.
    if (!it.modified) return PREF_OK;
    char number[16];
    snprintf(number, sizeof number, "%d", (int)it.number);
    const char *value = it.type == PREF_INTEGER ? number : it.text;
    const char *key = it.key;
    return OSwriteProfileKeys(iniPath, groups[group].section, &key, &value, 1) ? PREF_OK : PREF_ERR_WRITE;
}

int PrefStore::writeGroup(int group)
{
    if (group < 0 || group >= PREF_GROUPS) return PREF_ERR_GROUP;
    const PrefGroup &g = groups[group];
    if (!g.modified) return PREF_ERR_UNCHANGED;
    // One save for the whole group: a failed write leaves the old file whole.
    const char **keys = (const char **)OScalloc((size_t)g.count * sizeof(char *) + 1);
    const char **values = (const char **)OScalloc((size_t)g.count * sizeof(char *) + 1);
    // Each integer needs its own buffer, because `values` keeps pointers to the texts until the
    // save; one shared buffer would give every key the last number.
    char(*numbers)[16] = (char(*)[16])OScalloc((size_t)g.count * 16 + 1);
    int st = PREF_OK;
    if (!keys || !values || !numbers) {
        st = PREF_ERR_MEMORY;
    } else {
        int n = 0;
        for (int i = 0; i < g.count; i++) {
            const PrefItem &it = g.items[i];
            if (!it.modified) continue;
            // `numbers` goes by item index while `keys` and `values` are packed. With items 0 and
            // 2 modified, n ends at 2 and values[1] points at numbers[2].
            snprintf(numbers[i], 16, "%d", (int)it.number);
            keys[n] = it.key;
            values[n++] = it.type == PREF_INTEGER ? numbers[i] : it.text;
        }
        if (!OSwriteProfileKeys(iniPath, g.section, keys, values, n)) st = PREF_ERR_WRITE;
    }
    OSfree(keys);
    OSfree(values);
    OSfree(numbers);
    return st;
}

int PREFoptionKey(const char *name, int *group, int *item)
{
    if (name)
        for (const OptionName &o : kOptions)
            if (strcmp(o.name, name) == 0) {
                if (group) *group = o.group;
                if (item) *item = o.item;
                return PREF_OK;
            }
    // The outputs are left untouched here, so callers must test the status before using them.
    return PREF_ERR_OPTION;
}

int32_t PREFgetOption(const char *name, int32_t *value, const PrefStore *store)
{
    int group, item;
    int32_t v = 0;
    // The order matters: group and item are set only once PREFoptionKey has succeeded.
    if (store && PREFoptionKey(name, &group, &item) == PREF_OK) v = store->getInt(group, item, 0);
    if (value) *value = v;
    return v;
}

int PREFsetOption(const char *name, int32_t value, PrefStore *store)
{
    int group, item;
    // The name is checked before the store, so an unknown name is reported even without one.
    if (PREFoptionKey(name, &group, &item) != PREF_OK) return PREF_ERR_OPTION;
    if (!store) return PREF_OK;
    // Only the low 16 bits are stored: 65541 becomes 5.
    return store->setInt(group, item, (int16_t)value);
}
