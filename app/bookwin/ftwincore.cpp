// Book-window geometry, preference values, the focus cycle and the
// annotation-kind table.
#include "app/bookwin/ftwincore.h"

#include "core/assert.h"

// The TOC gets 37% of d, rounded down, or half less 25 when that falls below FTW_TOC_MIN. The
// position counts from the left or top edge: a share of 225 out of 610 gives 225 with the TOC
// first, 385 with it last.
void FTWsplit(int orientation, int32_t d, bool *tocFirst, int32_t *position)
{
    int32_t s = (int32_t)(d * 0.37);
    if (s < FTW_TOC_MIN) s = d / 2 - 25;
    bool first = orientation == FTW_TOP || orientation == FTW_LEFT;
    if (tocFirst) *tocFirst = first;
    if (position) *position = first ? s : d - s;
}

int FTWorientation(int32_t value) { return value >= FTW_TOP && value <= FTW_RIGHT ? (int)value : FTW_LEFT; }

int FTWbarStyle(int32_t value) { return value == 1 ? FTW_BAR_THICK : FTW_BAR_THIN; }

int FTWnextFocus(bool hasToc, bool panelShown, int start, int step)
{
    OS_ASSERT(step == 1 || step == -1);
    int i = start;
    for (int n = 0; n < 3; n++) {
        // Adding 3 keeps the index in range when stepping back: from 0, -1 becomes 2. The third
        // try lands on start again.
        i = ((i + step) % 3 + 3) % 3;
        if (i == FTW_FOCUS_TOC && !hasToc) continue;
        if (i == FTW_FOCUS_PANEL && !panelShown) continue;
        return i;
    }
    return FTW_FOCUS_MAIN;
}

// Call this before FTWkindAdd, since it compares with the last record stored. An add-annotation
// kind right after a start-link kind with equal data takes endLabel.
const char *FTWkindLabel(const FtwKinds *t, int16_t code, intptr_t data, const char *text, const char *endLabel)
{
    if (t->count >= FTW_KIND_MAX) return nullptr;
    if (code == FTW_EVENT_ADD_ANNOT && t->count > 0) {
        const FtwKind &previous = t->kinds[t->count - 1];
        if (previous.code == FTW_EVENT_START_LINK && previous.data == data && endLabel) return endLabel;
    }
    return text;
}

int FTWkindAdd(FtwKinds *t, int16_t code, intptr_t data)
{
    if (t->count >= FTW_KIND_MAX) return -1;
    FtwKind &k = t->kinds[t->count];
    k.code = code;
    k.data = data;
    k.enabled = 0;
    return t->count++;
}

int FTWkindOfCommand(const FtwKinds *t, int command)
{
    // The command offset is the table index: with 490 first, 492 gives 2 if three kinds exist.
    int k = command - FTW_KIND_FIRST;
    return k >= 0 && k < t->count ? k : -1;
}
