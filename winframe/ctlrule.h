// The decisions of the dialog base, the owner-drawn controls and the notices
// that touch no window: which child of a dialog gets which treatment, when a
// command flips a check box, the ".*" cut of a chosen file name, what a
// notice shows and what its answer means, face and row geometry, column
// widths and the list comparisons. The window classes ask these.
#pragma once

#include <cstdint>

// ---- Dialog children -------------------------------------------------------------

enum {
    CTLRULE_CHILD_NONE = 0,      // left alone
    CTLRULE_CHILD_CONTROL0 = 1,  // ids 1200-1299: attachControl kind 0
    CTLRULE_CHILD_CONTROL1 = 2,  // ids 1300-1399: attachControl kind 1
    CTLRULE_CHILD_ENTER_EDIT = 3, // ids 1400-1499: an edit whose Enter means OK
    CTLRULE_CHILD_OWNERDRAW_LIST = 4 // another id, class "ListBox" with LBS_OWNERDRAWFIXED
};
enum {
    CTLRULE_LBS_OWNERDRAWFIXED = 0x0010,
    CTLRULE_BS_TYPEMASK = 0x000F,
    CTLRULE_BS_CHECKBOX = 0x0002,
    CTLRULE_BN_CLICKED = 0
};
// What the dialog base does with a child of the id, class name and style
// (ranges first; the class compared without regard to case).
int CTLRULEclassifyChild(int id, const char *className, uint32_t style);
// True when a command of the code from a control of the class and style
// flips its check state: a button class ("Button" or "Checkbox" at the
// start, any case) of type BS_CHECKBOX, and the code BN_CLICKED. Auto check
// boxes, group boxes, owner-drawn and other buttons keep their state.
bool CTLRULEflipsCheck(const char *className, uint32_t style, int code);
// True when the id lies in the radio range first..last (unsigned words).
bool CTLRULEinRadioRange(int id, int first, int last);

// ---- File names ------------------------------------------------------------------

// When the path holds ".*", cuts it after the dot of the last occurrence.
void CTLRULEcutDotStar(char *path);

// ---- Notices ---------------------------------------------------------------------

enum {
    CTLRULE_NOTICE_HIDDEN = 2048, // a kind never shown
    CTLRULE_SHOW_NOTHING = 0,
    CTLRULE_SHOW_BOX = 1,
    CTLRULE_SHOW_CANCEL_DIALOG = 2,
    // Answer codes handed to a notice's callback.
    CTLRULE_ANSWER_OK = 1,   // OK or Yes
    CTLRULE_ANSWER_CANCEL = 2, // Cancel or closed
    CTLRULE_ANSWER_NO = 4
};
struct CtlruleNotice {
    int show;        // CTLRULE_SHOW_*
    unsigned flags;  // message-box icon and buttons (MB_*) for CTLRULE_SHOW_BOX
};
// How a notice of the kind, type and button set (low word) is shown.
CtlruleNotice CTLRULEnotice(int kind, int type, int buttons);
// The answer code of a message-box result (IDOK, IDYES: 1; IDNO: 4; else 2).
int CTLRULEanswer(int boxResult);

// ---- Button faces ----------------------------------------------------------------

// The size recorded for a face of a w x h picture on a W x H button: the
// larger of w + 6 and W, of h + 6 and H.
void CTLRULEfaceSize(int32_t w, int32_t h, int32_t W, int32_t H, int32_t *faceWidth, int32_t *faceHeight);
// The rectangle a focused face frames around its picture: the picture
// centred in the face, two pixels further right and down when pressed.
void CTLRULEfocusRect(int32_t faceWidth, int32_t faceHeight, int32_t w, int32_t h, bool pressed, int32_t r[4]);

// ---- Multi-column rows -----------------------------------------------------------

enum {
    CTLRULE_MAX_COLUMNS = 8,
    CTLRULE_PICTURE_ONE = 1,     // one picture for every row
    CTLRULE_PICTURE_BY_LEVEL = 2, // pictures chosen by the row's level
    CTLRULE_LEVEL_INDENT = 21,
    CTLRULE_PICTURE_HEIGHT = 13
};
// Where a row's picture goes: y centred in the row (2 for a row of height
// 0), x 5 in from the left, indented by level in picture mode 2.
void CTLRULEpicturePlace(int32_t left, int32_t top, int32_t bottom, int level, int mode, int32_t *x, int32_t *y);
// The text rectangle of column i of a row of `count` columns at positions x.
void CTLRULEcolumnRect(const int32_t *x, int count, int i, int level, int mode, int32_t left, int32_t top,
                       int32_t right, int32_t bottom, int32_t r[4]);
// The widths of `count` columns (at most 8) at positions x, the last bounded
// by the owner's client width.
void CTLRULEcolumnWidths(const int32_t *x, int count, int32_t clientWidth, int32_t *widths);

// ---- Comparisons -----------------------------------------------------------------

// -1, 0 or 1: the texts byte by byte, unsigned; NULL counts as empty.
int CTLRULEcompareBytes(const char *a, const char *b);
// -1, 0 or 1: the texts with a-z folded to upper case; NULL counts as empty.
int CTLRULEcompareNoCase(const char *a, const char *b);
