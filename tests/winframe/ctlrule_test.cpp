// The window-free decisions of dialogs, controls and notices: which dialog
// children get which treatment, when a command flips a check box, the ".*"
// cut, the notice table, face and row geometry, column widths, comparisons.
#include "winframe/ctlrule.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "winframe/pgeo.h"

namespace {

// The table visits the edges of the id ranges: 1200 to 1299 is slot 0, 1300 to 1399 slot 1, and
// 1400 to 1499 the Enter edits. The id decides first, so an owner-drawn list with id 1250 still
// goes to slot 0; class and style only matter for ids outside the ranges.
TEST(CtlruleChildren, RangesComeBeforeClassAndOwnerDrawListsElsewhere)
{
    // The class name must match as a whole but in any case: "listbox" counts, "ListBoxX" and
    // "ComboLBox" do not, and a null class gives no treatment. Style 0x0011 carries the notify bit
    // beside the owner-draw bit, so the style has to be tested as a bit and not compared as a
    // whole.
    struct {
        int id;
        const char *cls;
        uint32_t style;
        int expect;
    } cases[] = {
        {1199, "Button", 0, CTLRULE_CHILD_NONE},
        {1200, "Button", 0, CTLRULE_CHILD_CONTROL0},
        {1250, "ListBox", 0x0010, CTLRULE_CHILD_CONTROL0}, // an owner-drawn list in the range: slot 0, kind 0
        {1299, "Static", 0, CTLRULE_CHILD_CONTROL0},
        {1300, "ListBox", 0x0010, CTLRULE_CHILD_CONTROL1},
        {1399, "Button", 0, CTLRULE_CHILD_CONTROL1},
        {1400, "Edit", 0, CTLRULE_CHILD_ENTER_EDIT},
        {1499, "Edit", 0, CTLRULE_CHILD_ENTER_EDIT},
        {1500, "Edit", 0, CTLRULE_CHILD_NONE},
        {101, "ListBox", 0x0010, CTLRULE_CHILD_OWNERDRAW_LIST},
        {101, "LISTBOX", 0x0011, CTLRULE_CHILD_OWNERDRAW_LIST},
        {101, "listbox", 0x0010, CTLRULE_CHILD_OWNERDRAW_LIST},
        {101, "ListBox", 0x0020, CTLRULE_CHILD_NONE},  // variable height is not fixed owner draw
        {101, "ListBox", 0x0000, CTLRULE_CHILD_NONE},
        {101, "ComboLBox", 0x0010, CTLRULE_CHILD_NONE},
        {101, "ListBoxX", 0x0010, CTLRULE_CHILD_NONE},
        {101, nullptr, 0x0010, CTLRULE_CHILD_NONE},
    };
    // A null class is printed as "NULL", because a null char pointer must not be streamed into the
    // failure text.
    for (const auto &c : cases)
        EXPECT_EQ(c.expect, CTLRULEclassifyChild(c.id, c.cls, c.style)) << c.id << " " << (c.cls ? c.cls : "NULL");
}

// A flip needs three things at once: class Button or Checkbox in any case, the plain check box
// type, and code 0, which is BN_CLICKED. Windows flips the automatic types by itself, so a second
// flip here would undo the user's click.
TEST(CtlruleChecks, OnlyPlainCheckBoxesFlipAndOnlyOnClicks)
{
    // These are the button types held in the low four bits of the style. AUTOCHECK, AUTO3, GROUP
    // and OWNER (binary 1011) all contain the bit of CHECK, so the type must be compared as a
    // field; a bit test would flip them too. 0x50010002 masked with 0xF gives 2, a plain check
    // box.
    enum { PUSH = 0, DEFPUSH = 1, CHECK = 2, AUTOCHECK = 3, RADIO = 4, STATE3 = 5, AUTO3 = 6, GROUP = 7,
           OWNER = 0xB };
    struct {
        const char *cls;
        uint32_t style;
        int code;
        bool flips;
    } cases[] = {
        {"Button", CHECK, 0, true},
        {"BUTTON", CHECK | 0x50010000, 0, true}, // visible child with tab stop
        {"button", CHECK | 0x0020, 0, true},     // left text
        {"Checkbox", CHECK, 0, true},
        {"CHECKBOX", CHECK, 0, true},
        {"Button", CHECK, 5, false},             // BN_DOUBLECLICKED
        {"Button", CHECK, 6, false},             // BN_SETFOCUS
        {"Button", AUTOCHECK, 0, false},
        {"Button", AUTO3, 0, false},
        {"Button", GROUP, 0, false},
        {"Button", OWNER, 0, false},
        {"Button", PUSH, 0, false},
        {"Button", DEFPUSH, 0, false},
        {"Button", RADIO, 0, false},
        {"Button", STATE3, 0, false},
        {"Edit", CHECK, 0, false},
        {"Butto", CHECK, 0, false},
        {nullptr, CHECK, 0, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.flips, CTLRULEflipsCheck(c.cls, c.style, c.code))
            << (c.cls ? c.cls : "NULL") << " style " << c.style << " code " << c.code;
}

TEST(CtlruleChecks, RadioRangeIsInclusiveAndUnsigned)
{
    // Both ends belong to the range, and the neighbours 299 and 306 do not.
    EXPECT_TRUE(CTLRULEinRadioRange(300, 300, 305));
    EXPECT_TRUE(CTLRULEinRadioRange(305, 300, 305));
    EXPECT_FALSE(CTLRULEinRadioRange(306, 300, 305));
    EXPECT_FALSE(CTLRULEinRadioRange(299, 300, 305));
    // An id of -1 is the word 0xFFFF, far above the range.
    EXPECT_FALSE(CTLRULEinRadioRange(-1, 0, 305));
    // The same id is accepted when the range reaches 0xFFFF, so it is compared as a word and not
    // refused for being negative.
    EXPECT_TRUE(CTLRULEinRadioRange(-1, 0xFFF0, 0xFFFF));
}

// Only a star right after the last dot triggers the cut, and whatever follows that dot goes with
// it: "NAME.*X" becomes "NAME.". An earlier ".*" in a folder name stays, and text without a dot is
// left as it is.
TEST(CtlruleFiles, DotStarIsCutAfterItsLastDot)
{
    struct {
        const char *in, *out;
    } cases[] = {
        {"C:\\BOOKS\\*.*", "C:\\BOOKS\\*."},
        {"C:\\A.*\\B.*", "C:\\A.*\\B."},
        {"NAME.*X", "NAME."},
        {"C:\\BOOKS\\A.JRN", "C:\\BOOKS\\A.JRN"},
        {"*", "*"},
        {".*", "."},
        {"", ""},
    };
    for (const auto &c : cases) {
        // The cut works in place, so each literal is first copied to a writable buffer; an input
        // added to the table must fit in 64 bytes with its terminator.
        char buf[64];
        strcpy(buf, c.in);
        CTLRULEcutDotStar(buf);
        EXPECT_STREQ(c.out, buf) << c.in;
    }
    // Null must simply return; reaching the end of the test is the check.
    CTLRULEcutDotStar(nullptr);
}

TEST(CtlruleNotices, KindTypeAndButtonSetDecideWhatShows)
{
    // These are the button and icon bits of MessageBox, joined by OR. Kind 4096, type 8, set 3
    // gives 0x40 | 0x1 = 0x41, an information box with OK and Cancel.
    enum { OKB = 0x0, OKCANCEL = 0x1, YESNOCANCEL = 0x3, YESNO = 0x4, Q = 0x20, EXCL = 0x30, INFO = 0x40 };
    struct {
        int kind, type, set;
        int show;
        unsigned flags;
    } cases[] = {
        {2048, 8, 1, CTLRULE_SHOW_NOTHING, 0},
        {2048, 16, 5, CTLRULE_SHOW_NOTHING, 0},
        {2048, 8, 2, CTLRULE_SHOW_NOTHING, 0}, // never shown, not even the Cancel dialog
        {4096, 2, 1, CTLRULE_SHOW_NOTHING, 0},
        {4096, 4, 3, CTLRULE_SHOW_NOTHING, 0},
        {4096, 256, 5, CTLRULE_SHOW_NOTHING, 0},
        {4096, 8, 0, CTLRULE_SHOW_NOTHING, 0},
        {4096, 8, 2, CTLRULE_SHOW_CANCEL_DIALOG, 0},
        {4096, 8, 3, CTLRULE_SHOW_BOX, INFO | OKCANCEL},
        {4096, 8, 35, CTLRULE_SHOW_BOX, INFO | OKCANCEL},
        {4096, 16, 5, CTLRULE_SHOW_BOX, Q | YESNO},
        {4096, 64, 7, CTLRULE_SHOW_BOX, EXCL | YESNOCANCEL},
        {4096, 128, 1, CTLRULE_SHOW_BOX, EXCL | OKB},
        {4096, 1, 9, CTLRULE_SHOW_BOX, OKB},             // no icon, OK
        {4096, 8, 0x10005, CTLRULE_SHOW_BOX, INFO | YESNO}, // only the low word counts
    };
    for (const auto &c : cases) {
        CtlruleNotice n = CTLRULEnotice(c.kind, c.type, c.set);
        EXPECT_EQ(c.show, n.show) << c.kind << "/" << c.type << "/" << c.set;
        // Flags mean something only for a box; the zeros in the other rows are fillers and are not
        // compared.
        if (n.show == CTLRULE_SHOW_BOX) {
            EXPECT_EQ(c.flags, n.flags) << c.kind << "/" << c.type << "/" << c.set;
        }
    }
}

// OK (1) and Yes (6) both become 1 and No (7) becomes 4. The other answers tried here become 2,
// including 0, which MessageBox returns when it fails, so a failed box counts as a cancel.
TEST(CtlruleNotices, BoxAnswersBecomeCodes)
{
    struct {
        int box, code;
    } cases[] = {{1, 1}, {6, 1}, {7, 4}, {2, 2}, {3, 2}, {0, 2}, {4, 2}, {5, 2}};
    for (const auto &c : cases) EXPECT_EQ(c.code, CTLRULEanswer(c.box)) << c.box;
}

TEST(CtlruleFaces, SixteenPixelPictureOnSmallerButton)
{
    int32_t fw, fh;
    // The width 24 is kept, but the height grows from 20 to 22: the 16 pixels of the picture plus
    // 3 above and 3 below.
    CTLRULEfaceSize(16, 16, 24, 20, &fw, &fh);
    EXPECT_EQ(24, fw);
    EXPECT_EQ(22, fh);
    int32_t r[4];
    // The rectangle encloses the centred picture: left (24 - 16) / 2 = 4, top (22 - 16) / 2 = 3,
    // and right and bottom 16 further on.
    CTLRULEfocusRect(fw, fh, 16, 16, false, r);
    EXPECT_EQ(4, r[0]);
    EXPECT_EQ(3, r[1]);
    EXPECT_EQ(20, r[2]);
    EXPECT_EQ(19, r[3]);
    // A pressed face moves two pixels right and down. PGEObuttonFace must move the picture by the
    // same amount, or the focus frame would no longer surround it.
    CTLRULEfocusRect(fw, fh, 16, 16, true, r);
    EXPECT_EQ(6, r[0]);
    EXPECT_EQ(5, r[1]);
    // The picture itself is placed by the face maker; both agree.
    PgeoFace normal = PGEObuttonFace(16, 16, 0, 0, 24, 20, 28);
    PgeoFace down = PGEObuttonFace(16, 16, 0, 0, 24, 20, 29);
    PgeoFace deep = PGEObuttonFace(16, 16, 0, 0, 24, 20, 31);
    EXPECT_EQ(4, normal.x);
    EXPECT_EQ(3, normal.y);
    EXPECT_EQ(6, down.x);
    EXPECT_EQ(5, down.y);
    EXPECT_EQ(6, deep.x);
    EXPECT_EQ(5, deep.y);
    // A large button keeps its own size.
    CTLRULEfaceSize(16, 16, 40, 30, &fw, &fh);
    EXPECT_EQ(40, fw);
    EXPECT_EQ(30, fh);
}

TEST(CtlruleRows, PicturesAreCentredAndIndentedByLevel)
{
    // The expected x is left + 5, plus 21 for each level above the first in mode 2: level 3 gives
    // 5 + 42 = 47. The expected y fits (height - 14) / 2, so height 30 gives 8; height 13 gives 0
    // and not -1, and height 0 has its own offset of 2.
    struct {
        int32_t left, top, bottom;
        int level, mode;
        int32_t x, y;
    } cases[] = {
        {0, 0, 30, 1, 1, 5, 8},
        {0, 30, 60, 3, 1, 5, 38},   // one picture for all: no indent
        {0, 0, 30, 2, 2, 26, 8},
        {0, 0, 30, 3, 2, 47, 8},    // level 3 indented 42
        {10, 0, 0, 1, 2, 15, 2},    // height 0
        {0, 0, 13, 1, 1, 5, 0},
    };
    for (const auto &c : cases) {
        int32_t x, y;
        CTLRULEpicturePlace(c.left, c.top, c.bottom, c.level, c.mode, &x, &y);
        EXPECT_EQ(c.x, x) << c.level << "/" << c.mode;
        EXPECT_EQ(c.y, y) << c.level << "/" << c.mode;
    }
}

TEST(CtlruleRows, ColumnTextsRunToTheNextColumn)
{
    int32_t x[8] = {24, 120, 200};
    int32_t r[4];
    // The first column starts at its own x plus the level indent, and the text begins one pixel
    // below the top of the item.
    CTLRULEcolumnRect(x, 3, 0, 3, 2, 0, 30, 300, 60, r);
    EXPECT_EQ(24 + 42, r[0]);
    EXPECT_EQ(31, r[1]);
    EXPECT_EQ(120, r[2]);
    EXPECT_EQ(60, r[3]);
    // Later columns take no indent but start 6 pixels after their x: 120 + 6 = 126.
    CTLRULEcolumnRect(x, 3, 1, 3, 2, 0, 30, 300, 60, r);
    EXPECT_EQ(126, r[0]);
    EXPECT_EQ(200, r[2]);
    CTLRULEcolumnRect(x, 3, 2, 1, 1, 0, 30, 300, 60, r);
    EXPECT_EQ(206, r[0]);
    EXPECT_EQ(300, r[2]); // the last column ends at the item's right
    CTLRULEcolumnRect(x, 3, 0, 3, 1, 0, 30, 300, 60, r);
    EXPECT_EQ(24, r[0]);  // no indent with one picture for all
}

TEST(CtlruleRows, ColumnWidths)
{
    int32_t x[8] = {20, 100, 180, 0, 0, 0, 0, 0};
    int32_t w[8] = {};
    // A width is the distance to the next column less one: 100 - 0 - 1 = 99, 180 - 100 - 1 = 79
    // and 300 - 180 - 1 = 119.
    CTLRULEcolumnWidths(x, 3, 300, w);
    EXPECT_EQ(99, w[0]);  // the first column counts from 0
    EXPECT_EQ(79, w[1]);
    EXPECT_EQ(119, w[2]); // the last to the client width
    int32_t one[8] = {50};
    // A single column is first and last at once, so its x of 50 plays no part: 200 - 0 - 1 = 199.
    CTLRULEcolumnWidths(one, 1, 200, w);
    EXPECT_EQ(199, w[0]);
    int32_t all[8] = {0, 10, 20, 30, 40, 50, 60, 70};
    int32_t w9[9];
    // The marker behind the eighth width shows that a count of 9 writes nothing past the limit.
    w9[8] = 12345;
    CTLRULEcolumnWidths(all, 9, 100, w9); // more than eight: eight
    EXPECT_EQ(29, w9[7]);
    EXPECT_EQ(12345, w9[8]);
}

// Results must be exactly -1, 0 or 1, and null compares like an empty string. Without case,
// letters fold to capitals, which places '[' (0x5B) above 'a' folded to 'A' (0x41), while the byte
// comparison places it below 'a' (0x61).
TEST(CtlruleCompare, BytesUnsignedAndSortColumnWithoutCase)
{
    struct {
        const char *a, *b;
        int bytes, nocase;
    } cases[] = {
        {"abc", "abc", 0, 0},
        {"abc", "abd", -1, -1},
        {"abd", "abc", 1, 1},
        {"abc", "ab", 1, 1},
        {"ab", "abc", -1, -1},
        {"ABC", "abc", -1, 0},
        {"a", "B", 1, -1},
        {"\xe9", "z", 1, 1},    // unsigned: 0xE9 above 'z'
        {"\xe9", "\xc9", 1, 1}, // only a-z fold
        {nullptr, "", 0, 0},
        {nullptr, "a", -1, -1},
        {"a", nullptr, 1, 1},
        {nullptr, nullptr, 0, 0},
        {"[", "a", -1, 1},     // '[' lies between 'Z' and 'a'
    };
    for (const auto &c : cases) {
        std::string label = std::string(c.a ? c.a : "NULL") + " / " + (c.b ? c.b : "NULL");
        EXPECT_EQ(c.bytes, CTLRULEcompareBytes(c.a, c.b)) << label;
        EXPECT_EQ(c.nocase, CTLRULEcompareNoCase(c.a, c.b)) << label;
    }
}

} // namespace
