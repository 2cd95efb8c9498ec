// Texts and geometry of the search panel that need no window.
#include "app/search/srchtext.h"

#include <cstring>

#include "core/os.h"

// Works from its argument alone, as the layout functions below do, so the panel can call them at
// any time. "a\r\nb" gives "a b" and "\r\nab" gives "ab". Each character yields at most one, so n
// + 1 bytes suffice.
char *SRCHnormalize(const char *text)
{
    size_t n = text ? strlen(text) : 0;
    char *out = (char *)OSmalloc(n + 1);
    if (!out) {
        OSfree(out);
        return nullptr;
    }
    size_t k = 0;
    bool started = false; // a character other than CR or LF has come
    for (size_t i = 0; i < n; i++) {
        char c = text[i];
        if (c == '\r') continue;
        if (c == '\n') {
            if (started) out[k++] = ' ';
            continue;
        }
        started = true;
        out[k++] = c;
    }
    out[k] = 0;
    return out;
}

// With w 600, m 10, label 30 and choice label 40, the field runs from 50 to 390, the choice label
// starts at 400 and the box at 450.
SrchLayout SRCHlayout(int32_t w, int32_t m, int32_t labelWidth, bool choice, int32_t choiceLabelWidth)
{
    SrchLayout r = {2 * m + labelWidth, 0, 0, 0};
    if (!choice) {
        // Leaves 5 free at the right edge.
        r.fieldWidth = w - 2 * m - labelWidth - 5;
        return r;
    }
    int32_t s = choiceLabelWidth;
    if (w - SRCH_CHOICE_ROOM < 0 || w - SRCH_CHOICE_ROOM < labelWidth + 2 * m + SRCH_FIELD_MIN) {
        r.choiceX = 4 * m + s + labelWidth + SRCH_FIELD_MIN;
        r.fieldWidth = SRCH_FIELD_MIN;
    } else {
        r.choiceX = w - SRCH_CHOICE_ROOM;
        r.fieldWidth = w - (4 * m + s + labelWidth + SRCH_CHOICE_ROOM);
    }
    r.choiceLabelX = r.choiceX - m - s;
    return r;
}

int32_t SRCHstripHeight(int32_t textHeight) { return (textHeight + 1) / 2 + textHeight + 8; }

int32_t SRCHchoiceDropHeight(int32_t names, int32_t labelHeight)
{
    if (names > SRCH_CHOICE_ROWS_MAX) names = SRCH_CHOICE_ROWS_MAX;
    // One row more than the names; ten names count as seven and give eight rows.
    int32_t rows = names < 2 ? 3 : names + 1;
    return rows * labelHeight + (labelHeight + 3) / 2;
}
