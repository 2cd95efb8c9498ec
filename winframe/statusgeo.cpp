// Status-line panes: table, texts, lock keys, layout.
#include "winframe/statusgeo.h"

#include <cstring>

void STGinit(StgTable *t)
{
    memset(t, 0, sizeof *t);
}

int STGfind(const StgTable *t, int id)
{
    for (int i = 0; i < STG_PANES_MAX; i++)
        if (t->panes[i].id == id) return i;
    return -1;
}

static int32_t _stgCapacity(int type)
{
    switch (type) {
    case STG_STRETCH:
    case STG_FIXED:
        return STG_TEXT_MAX;
    case STG_TIME:
    case STG_DATE:
        return STG_CLOCK_TEXT;
    case STG_NUM:
    case STG_CAPS:
        return STG_LOCK_TEXT;
    default:
        return 1;
    }
}

// The checks run before count rises, so a refused pane leaves the table as it was. Id 0 may be
// added more than once, while other ids stay unique.
int STGadd(StgTable *t, const StgMetrics &m, int id, int type, int32_t width)
{
    if (t->count >= STG_PANES_MAX) return STG_ERR_FULL;
    if (type == 0) return STG_ERR_TYPE;
    if (STGfind(t, id) >= 0 && id != 0) return STG_ERR_DUPLICATE;
    StgPane *p = &t->panes[t->count++];
    p->id = (int16_t)id;
    p->type = (int16_t)type;
    p->capacity = _stgCapacity(type);
    p->text[0] = 0;
    p->requested = width;
    p->width = width;
    // A pane of fixed width costs its width and the gap to its left: 100 with a gap of 3 adds 103.
    // STGlayout gives the stretching pane what this sum leaves over.
    if (type != STG_STRETCH) t->fixedWidth += width + m.leftGap;
    return 0;
}

int STGsetText(StgTable *t, int id, const char *text)
{
    int i = STGfind(t, id);
    if (i < 0) return STG_ERR_NO_PANE;
    StgPane *p = &t->panes[i];
    if (p->type != STG_STRETCH && p->type != STG_FIXED) return STG_ERR_NOT_TEXT;
    if (text && *text) {
        // Clearing the whole buffer first supplies the terminator, as strncpy writes none for a
        // text of 200 characters or more.
        memset(p->text, 0, sizeof p->text);
        strncpy(p->text, text, STG_TEXT_MAX);
    }
    return 0;
}

size_t STGdrawnLength(const char *text)
{
    if (!text) return 0;
    const char *cut = strstr(text, "\r\n");
    return cut ? (size_t)(cut - text) : strlen(text);
}

int STGlock(StgTable *t, int type, bool on, const char *onText, int *changed)
{
    int n = 0;
    for (int i = 0; i < t->count; i++) {
        StgPane *p = &t->panes[i];
        if (p->type != type) continue;
        // An empty text stands for "off", so a pane is changed and reported only when the key's
        // state differs from what it shows.
        if (!p->text[0] && on) {
            strncpy(p->text, onText ? onText : "", STG_LOCK_TEXT - 1);
            p->text[STG_LOCK_TEXT - 1] = 0;
            changed[n++] = i;
        } else if (p->text[0] && !on) {
            p->text[0] = 0;
            changed[n++] = i;
        }
    }
    return n;
}

Prect STGstrip(Prect c, const StgMetrics &m)
{
    return {c.left, c.bottom - m.stripHeight - 1, c.right - 1, c.bottom - 1};
}

void STGlayout(StgTable *t, const StgMetrics &m, Prect client, Prect *boxes)
{
    Prect s = STGstrip(client, m);
    int32_t clientWidth = client.right - client.left, x = 0;
    for (int i = 0; i < t->count; i++) {
        StgPane *p = &t->panes[i];
        int32_t left = x + m.leftGap, right;
        if (p->type == STG_STRETCH) {
            // The two gaps are this pane's own and the margin at the right end. With a client 640
            // wide, gap 3 and one fixed pane of 100, the stretching pane runs from 3 to 533 and
            // the fixed one from 536 to 636.
            right = left + clientWidth - 2 * m.leftGap - t->fixedWidth - 1;
            p->width = right - left;
        } else {
            right = left + p->width;
        }
        boxes[i] = {left, s.top + m.topInset, right, s.bottom - m.bottomInset};
        p->x = left;
        x = right;
    }
}

Prect STGtextRect(const StgTable *t, const StgMetrics &m, Prect s, int i)
{
    const StgPane *p = &t->panes[i];
    // This reads the x and width that STGlayout stored, so the layout must have run first.
    return {p->x + 4, s.top + m.topInset + 1, p->x + p->width - 4, s.bottom - 2 * m.bottomInset + 1};
}
