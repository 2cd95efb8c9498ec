// Menu manager tables: menus by name, dynamic items.
#include "winframe/menutab.h"

#include <cstring>

#include "core/os.h"

// Keeps menu names and dynamic items in fixed arrays that fill from the front and never shrink, so
// an index handed out stays valid. MTBinit must run first: it marks the item records unused, and
// the searches and MTBfree rely on that. Item texts are heap copies, replaced by MTBupdateItem and
// released by MTBfree.
void MTBinit(MtbTables *t)
{
    memset(t, 0, sizeof *t);
    for (int i = 0; i < MTB_ITEMS_MAX; i++) {
        t->items[i].id = MTB_NONE;
        t->items[i].before = MTB_NONE;
    }
}

void MTBfree(MtbTables *t)
{
    for (int i = 0; i < MTB_ITEMS_MAX; i++) {
        OSfree(t->items[i].text);
        // Cleared so that a second call does not free the same text again.
        t->items[i].text = nullptr;
    }
}

int MTBfindMenu(const MtbTables *t, const char *name)
{
    if (!name) return -1;
    for (int i = 0; i < t->menuCount; i++)
        if (strcmp(t->menus[i].name, name) == 0) return i;
    return -1;
}

int MTBregister(MtbTables *t, int *status, const char *name, int windowPosition)
{
    *status = 0;
    if (!name || !*name || windowPosition < 0) {
        *status = MTB_ERR_ARGUMENT;
        return -1;
    }
    if (t->menuCount >= MTB_MENUS_MAX) {
        *status = MTB_ERR_FULL;
        return -1;
    }
    int i = MTBfindMenu(t, name);
    // A known name keeps the window position it was first registered with.
    if (i >= 0) return i;
    MtbMenu *m = &t->menus[t->menuCount];
    strncpy(m->name, name, MTB_NAME_MAX);
    // strncpy writes no terminator when the name fills all 127 characters.
    m->name[MTB_NAME_MAX] = 0;
    m->windowPosition = (int16_t)windowPosition;
    return t->menuCount++;
}

int MTBwindowPosition(int n)
{
    return n < 2 ? 0 : n - 2;
}

// Ids must not be negative: unused records carry -1 and would match it.
int MTBfindItem(const MtbTables *t, int id)
{
    for (int i = 0; i < MTB_ITEMS_MAX; i++)
        if (t->items[i].id == id) return i;
    return -1;
}

static char *_mtbCopy(const char *text)
{
    size_t n = strlen(text) + 1;
    char *c = (char *)OSmalloc(n);
    if (c) memcpy(c, text, n);
    return c;
}

int MTBaddItem(MtbTables *t, int id, bool enabled, bool checked, const char *text, int before)
{
    if (MTBfindItem(t, id) >= 0) return 0;
    if (t->itemCount >= MTB_ITEMS_MAX) return MTB_ERR_FULL;
    char *copy = nullptr;
    // The copy is made before a record is taken, so running out of memory leaves the table
    // unchanged. Empty text is stored as null.
    if (text && *text && !(copy = _mtbCopy(text))) return MTB_ERR_MEMORY;
    MtbItem *it = &t->items[t->itemCount++];
    it->id = id;
    it->enabled = enabled;
    it->checked = checked;
    it->text = copy;
    it->before = before;
    return 0;
}

int MTBupdateItem(MtbTables *t, int id, bool enabled, bool checked, const char *text, int before)
{
    int i = MTBfindItem(t, id);
    if (i < 0) return MTB_ERR_INDEX;
    MtbItem *it = &t->items[i];
    if (text && *text) {
        // Copied before the old text is freed, so on failure the item keeps its text and state.
        char *copy = _mtbCopy(text);
        if (!copy) return MTB_ERR_MEMORY;
        OSfree(it->text);
        it->text = copy;
    }
    if (before != MTB_NONE) it->before = before;
    it->enabled = enabled;
    it->checked = checked;
    return 0;
}

int MTBitemState(const MtbTables *t, int id)
{
    int i = MTBfindItem(t, id);
    if (i < 0) return MTB_ERR_INDEX;
    // Enabled and checked gives 257, enabled alone 1, checked alone 256; none of these can be
    // mistaken for the error 42.
    return t->items[i].enabled | (t->items[i].checked << 8);
}

bool MTBclearsRange(int first, int last)
{
    // 5..9 is cleared, while equal ends such as 0, 0 or -1, -1 mean no range.
    return first < last && last >= 0;
}
