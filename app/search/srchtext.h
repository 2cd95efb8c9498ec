// Texts and geometry of the search panel that need no window: the text a
// query field takes, the strip's layout, the drop-down heights. The panel
// window itself (ssliver.h) only applies what these give.
#pragma once

#include <cstdint>

// The text as the query field takes it: carriage returns dropped, each line
// feed one space, except line feeds before the first other character, which
// are dropped. A heap block (OSfree), "" for NULL; NULL when memory runs out.
char *SRCHnormalize(const char *text);

// Places of the strip's controls for a client width.
struct SrchLayout {
    int32_t fieldX;       // the query field's left edge
    int32_t fieldWidth;
    int32_t choiceX;      // the choice box's left edge (with a choice box)
    int32_t choiceLabelX; // its label's left edge
};

enum {
    SRCH_MARGIN = 10,          // the strip's margin
    SRCH_CONTROL_TOP = 4,      // the controls stand this far below the top
    SRCH_CHOICE_WIDTH = 145,   // the choice box's width
    SRCH_CHOICE_ROOM = 150,    // what the choice box takes from the right edge
    SRCH_FIELD_MIN = 100,      // the field's width when the strip is too narrow
    SRCH_CHOICE_ROWS_MAX = 7,  // names the choice drop-down is sized for
    SRCH_DEFAULT_HEIGHT = 27   // the strip's height before its font is known
};

// The layout of a strip w wide with margin m and label width L; with a choice
// box (choice set) whose label is s wide. A narrow strip pushes the choice box
// to 4m + s + L + 100 and keeps the field 100 wide.
SrchLayout SRCHlayout(int32_t w, int32_t m, int32_t labelWidth, bool choice, int32_t choiceLabelWidth);
// The strip's height for the text height of its font.
int32_t SRCHstripHeight(int32_t textHeight);
// The choice box's drop-down height for n names and the label height: sized
// for at most seven names (three rows below two).
int32_t SRCHchoiceDropHeight(int32_t names, int32_t labelHeight);
