// Window-free decisions of the dialogs, controls and notices.
#include "winframe/ctlrule.h"

#include <cstring>

// Gives the window classes their answers as plain computations on ids, class names, styles and
// coordinates, so nothing here calls the system or keeps state between calls. Results come back as
// return codes or through the caller's arrays. The small static helpers carry the shared rules:
// ASCII case folding serves both the class-name tests and the caseless comparison, and one indent
// rule keeps a row's picture and its first text in step. The functions can be called in any order.
static int _ctlruleUpper(int c)
{
    return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
}

// True when text begins with the prefix, without regard to ASCII case.
static bool _ctlruleStartsNoCase(const char *text, const char *prefix)
{
    if (!text) return false;
    // A text shorter than the prefix fails at its terminating zero, so nothing past its end is
    // read.
    for (; *prefix; prefix++, text++)
        if (_ctlruleUpper((unsigned char)*text) != _ctlruleUpper((unsigned char)*prefix)) return false;
    return true;
}

// The id ranges win over the class: a list box with id 1250 is CONTROL0. The zero test at
// className[7] demands the whole name, so "ListBoxEx" is left alone, and it is reached only after
// seven characters matched.
int CTLRULEclassifyChild(int id, const char *className, uint32_t style)
{
    if (id >= 1200 && id < 1300) return CTLRULE_CHILD_CONTROL0;
    if (id >= 1300 && id < 1400) return CTLRULE_CHILD_CONTROL1;
    if (id >= 1400 && id < 1500) return CTLRULE_CHILD_ENTER_EDIT;
    if (className && _ctlruleStartsNoCase(className, "ListBox") && !className[7] &&
        (style & CTLRULE_LBS_OWNERDRAWFIXED))
        return CTLRULE_CHILD_OWNERDRAW_LIST;
    return CTLRULE_CHILD_NONE;
}

bool CTLRULEflipsCheck(const char *className, uint32_t style, int code)
{
    if (code != CTLRULE_BN_CLICKED) return false;
    if (!_ctlruleStartsNoCase(className, "Button") && !_ctlruleStartsNoCase(className, "Checkbox")) return false;
    return (style & CTLRULE_BS_TYPEMASK) == CTLRULE_BS_CHECKBOX;
}

bool CTLRULEinRadioRange(int id, int first, int last)
{
    // Only the low word of the id counts, so -1 is compared as 65535. A range with first above
    // last matches nothing.
    unsigned u = (unsigned)id & 0xFFFF;
    return (unsigned)first <= u && u <= (unsigned)last;
}

// The dot stays: "list.*" becomes "list.", and "a.*b.*" becomes "a.*b.".
void CTLRULEcutDotStar(char *path)
{
    if (!path) return;
    char *last = nullptr;
    for (char *p = strstr(path, ".*"); p; p = strstr(p + 1, ".*")) last = p;
    if (last) last[1] = 0;
}

CtlruleNotice CTLRULEnotice(int kind, int type, int buttons)
{
    CtlruleNotice n = {CTLRULE_SHOW_NOTHING, 0};
    buttons &= 0xFFFF;
    if (kind == CTLRULE_NOTICE_HIDDEN || type == 2 || type == 4 || type == 256 || buttons == 0) return n;
    if (buttons == 2) {
        n.show = CTLRULE_SHOW_CANCEL_DIALOG;
        return n;
    }
    enum { OK = 0x0, OKCANCEL = 0x1, YESNOCANCEL = 0x3, YESNO = 0x4, QUESTION = 0x20, EXCLAMATION = 0x30,
           INFORMATION = 0x40 };
    // Type and button set are mapped separately and then joined: type 16 with buttons 5 gives 0x20
    // | 0x4 = 0x24. Other types get no icon, other button sets a lone OK.
    unsigned icon = type == 8 ? INFORMATION : type == 16 ? QUESTION : type == 64 || type == 128 ? EXCLAMATION : 0;
    unsigned set = buttons == 3 || buttons == 35 ? OKCANCEL : buttons == 5 ? YESNO : buttons == 7 ? YESNOCANCEL : OK;
    n.show = CTLRULE_SHOW_BOX;
    n.flags = icon | set;
    return n;
}

int CTLRULEanswer(int boxResult)
{
    enum { IDOK_ = 1, IDYES_ = 6, IDNO_ = 7 };
    if (boxResult == IDOK_ || boxResult == IDYES_) return CTLRULE_ANSWER_OK;
    if (boxResult == IDNO_) return CTLRULE_ANSWER_NO;
    return CTLRULE_ANSWER_CANCEL;
}

void CTLRULEfaceSize(int32_t w, int32_t h, int32_t W, int32_t H, int32_t *faceWidth, int32_t *faceHeight)
{
    *faceWidth = w + 6 > W ? w + 6 : W;
    *faceHeight = h + 6 > H ? h + 6 : H;
}

// A 20 x 16 picture in a 40 x 30 face starts at (10, 7); pressed, the rectangle is {12, 9, 32,
// 25}.
void CTLRULEfocusRect(int32_t faceWidth, int32_t faceHeight, int32_t w, int32_t h, bool pressed, int32_t r[4])
{
    int32_t x = (faceWidth - w) / 2 + (pressed ? 2 : 0);
    int32_t y = (faceHeight - h) / 2 + (pressed ? 2 : 0);
    r[0] = x;
    r[1] = y;
    r[2] = x + w;
    r[3] = y + h;
}

// Level 3 in mode 2 gives 42; levels of 1 or less give 0.
static int32_t _ctlruleIndent(int level, int mode)
{
    return mode == CTLRULE_PICTURE_BY_LEVEL && level > 1 ? (level - 1) * CTLRULE_LEVEL_INDENT : 0;
}

void CTLRULEpicturePlace(int32_t left, int32_t top, int32_t bottom, int level, int mode, int32_t *x, int32_t *y)
{
    int32_t height = bottom - top;
    *y = top + (height ? (height - CTLRULE_PICTURE_HEIGHT) / 2 : 2);
    *x = left + 5 + _ctlruleIndent(level, mode);
}

// With x = {20, 120, 200}, column 1 runs from 126 to 200; the last column ends at `right`.
void CTLRULEcolumnRect(const int32_t *x, int count, int i, int level, int mode, int32_t, int32_t top,
                       int32_t right, int32_t bottom, int32_t r[4])
{
    r[0] = x[i] + (i > 0 ? 6 : _ctlruleIndent(level, mode));
    r[1] = top + 1;
    r[2] = i + 1 < count ? x[i + 1] : right;
    r[3] = bottom;
}

// The first column is measured from 0 because x[0] is only its text indent: x = {20, 120, 200} and
// a client width of 300 give 119, 79 and 99.
void CTLRULEcolumnWidths(const int32_t *x, int count, int32_t clientWidth, int32_t *widths)
{
    if (count > CTLRULE_MAX_COLUMNS) count = CTLRULE_MAX_COLUMNS;
    for (int i = 0; i < count; i++) {
        int32_t start = i == 0 ? 0 : x[i];
        int32_t end = i + 1 < count ? x[i + 1] : clientWidth;
        widths[i] = end - start - 1;
    }
}

static int _ctlruleSign(int d)
{
    return d < 0 ? -1 : d > 0 ? 1 : 0;
}

// Bytes above 127 sort after ASCII letters, and a text sorts after its own beginning.
int CTLRULEcompareBytes(const char *a, const char *b)
{
    const unsigned char *p = (const unsigned char *)(a ? a : "");
    const unsigned char *q = (const unsigned char *)(b ? b : "");
    while (*p && *p == *q) p++, q++;
    return _ctlruleSign((int)*p - (int)*q);
}

// Folding upwards puts '_' after the letters, whereas the byte comparison puts it before a-z.
int CTLRULEcompareNoCase(const char *a, const char *b)
{
    const unsigned char *p = (const unsigned char *)(a ? a : "");
    const unsigned char *q = (const unsigned char *)(b ? b : "");
    while (*p && _ctlruleUpper(*p) == _ctlruleUpper(*q)) p++, q++;
    return _ctlruleSign(_ctlruleUpper(*p) - _ctlruleUpper(*q));
}
