// The language resource library as the windows use it: loaded as a data file,
// it answers every string of every catalog range, finds each named resource in
// the case the code asks for, and its menus, templates, pictures, cursors,
// accelerators and tables are the ones the windows expect. The program's own
// copy (linked into this test) holds the same; a second library built from a
// translated copy of the script changes its text and not the program's.
#include <gtest/gtest.h>

#include "tests/support/testenv.h"

#include <windows.h>
#include <commdlg.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// Relies on drive Z: standing for the Unix root, as Wine sets it up: /a/b.dll becomes Z:\a\b.dll.
// The path must be absolute.
std::string winPath(const char *unixPath)
{
    std::string p = std::string("Z:") + unixPath;
    std::replace(p.begin(), p.end(), '/', '\\');
    return p;
}

HMODULE loadData(const char *unixPath)
{
    // As a data file the library is mapped for its resources only: no entry point runs and no
    // imports are resolved, so nothing in it can be called through this handle.
    return LoadLibraryExA(winPath(unixPath).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
}

// The tests share one handle to the library. It is loaded once before the first of them, and SetUp
// stops a test before its body when the load failed.
class Library : public ::testing::Test {
protected:
    static HMODULE lib;
    static void SetUpTestSuite() { lib = loadData(SXR_DLL_PATH); }
    void SetUp() override { ASSERT_NE(lib, nullptr) << "cannot load " << SXR_DLL_PATH << " (" << GetLastError() << ")"; }
};
HMODULE Library::lib = nullptr;

// A missing id gives an empty string, just like an empty entry, and that is what the completeness
// test relies on. Text beyond 1023 characters would be cut off.
std::string loadString(HMODULE m, UINT id)
{
    char buf[1024];
    int n = LoadStringA(m, id, buf, sizeof buf);
    return std::string(buf, n > 0 ? (size_t)n : 0);
}

// Both ends belong to the range; who only names it in failure messages.
struct Range { UINT first, last; const char *who; };
const Range kRanges[] = {
    {13, 32, "start-up"},        {40, 42, "status line"},      {2000, 2042, "journal window"},
    {2101, 2111, "colours"},     {2201, 2214, "print, export"}, {2301, 2337, "button bar"},
    {2401, 2430, "collection"},  {2501, 2535, "DDE"},           {2601, 2622, "book window"},
    {2701, 2707, "preferences"}, {2801, 2843, "main frame"},    {2901, 2997, "path templates"},
    {3101, 3112, "note editor"}, {3201, 3205, "groups"},        {3301, 3315, "about box"},
    {3401, 3413, "annotation list"},
};
// The help text of a system menu command has the command's own value as its id, far above the
// catalog ranges, so these ids are listed one by one.
const UINT kSystemCommands[] = {SC_SIZE, SC_MOVE, SC_MINIMIZE, SC_MAXIMIZE, SC_NEXTWINDOW,
                                SC_PREVWINDOW, SC_CLOSE, SC_RESTORE, SC_TASKLIST};

// Every id the library must answer.
std::vector<UINT> allIds()
{
    // Holds the catalog ranges and the system commands. Help strings of menu commands, such as 101
    // or 112, lie outside it and have their own check.
    std::vector<UINT> ids;
    for (const Range &r : kRanges)
        for (UINT id = r.first; id <= r.last; id++) ids.push_back(id);
    for (UINT id : kSystemCommands) ids.push_back(id);
    return ids;
}

} // namespace

TEST_F(Library, EveryCatalogRangeIsCompleteAndNotEmpty)
{
    // Walks the ranges itself instead of using allIds(), so that a failure can name the range the
    // id belongs to.
    for (const Range &r : kRanges)
        for (UINT id = r.first; id <= r.last; id++)
            EXPECT_FALSE(loadString(lib, id).empty()) << "string " << id << " of the " << r.who << " range";
    for (UINT id : kSystemCommands) EXPECT_FALSE(loadString(lib, id).empty()) << "system command " << id;
}

// The loader looks first in the data directory's config\<locale> folder: the
// build puts the library there for the sample data directory.
TEST_F(Library, TheSampleDataDirectoryHoldsTheLibrary)
{
    std::string placed = TESTreadFile(TESTsourcePath("sample/data/config/ENU/sxrENU.dll"));
    std::string built = TESTreadFile(winPath(SXR_DLL_PATH));
    // Two empty results would compare equal, so the built file must have content before the
    // comparison means anything.
    ASSERT_FALSE(built.empty());
    // Compared inside EXPECT_TRUE so that a difference does not print two whole binary files.
    EXPECT_TRUE(placed == built) << "sample/data/config/ENU/sxrENU.dll is not the library just built";
}

TEST_F(Library, StringsReadAsTheWindowsUseThem)
{
    struct { UINT id; const char *text; } cases[] = {
        {13, "Sorvanix Resources 2.2"},
        {20, "Configuration Error: Unable to find default errors file:\n   %s."},
        {109, "Modify the printer configuration"},
        {800, "Open the Sorvanix Help System"},
        {2026, "\\paths"},
        {2204, "SGML Files (*.sgm)|*.sgm|Text Files (*.txt)|*.txt|All Files (*.*)|*.*|"},
        {2308, "BUTTON%d"},
        {2421, " - "},
        {2901, "%s\\%s"},
        {3103, "%s  (%s)"},
        {SC_CLOSE, "Close the Window"},
    };
    // The match is exact, with blanks, backslashes and format marks: string 2421 is a dash with a
    // blank on either side.
    for (auto &c : cases) EXPECT_EQ(loadString(lib, c.id), c.text) << c.id;
    // The status-line help of a menu command is the string of the command's id.
    for (UINT id : {101u, 112u, 120u, 147u, 165u, 188u, 264u, 286u, 400u, 435u, 476u, 493u, 508u, 832u, 1000u})
        EXPECT_FALSE(loadString(lib, id).empty()) << id;
}

TEST_F(Library, NamesAreFoundInTheCaseTheCodeUses)
{
    // Windows ignores case in resource names, so the spellings used here find entries that other
    // tests ask for in upper case. The cast fits the RT_ constant to the ANSI call.
    EXPECT_NE(FindResourceA(lib, "prompt_dlog", (LPCSTR)RT_DIALOG), nullptr);
    EXPECT_NE(FindResourceA(lib, "DlogCancel", (LPCSTR)RT_DIALOG), nullptr);
    EXPECT_NE(FindResourceA(lib, "JournalOpenDialog", (LPCSTR)RT_DIALOG), nullptr);
    EXPECT_NE(LoadCursorA(lib, "cross"), nullptr);
    EXPECT_NE(LoadCursorA(lib, "HandCursor"), nullptr);
    EXPECT_NE(LoadIconA(lib, "SvxwinIcon"), nullptr);
    EXPECT_NE(LoadIconA(lib, "HwinIcon"), nullptr);
    EXPECT_NE(LoadBitmapA(lib, "BtnbarGroup"), nullptr);
    EXPECT_NE(FindResourceA(lib, "Btn_Table", "btable"), nullptr);
    EXPECT_NE(FindResourceA(lib, "Dlog_Groups", "GrpTable"), nullptr);
    // The type is part of the key: BTN_TABLE exists, but under BTABLE, so asking for it as a
    // GRPTABLE must fail.
    EXPECT_EQ(FindResourceA(lib, "BTN_TABLE", "GRPTABLE"), nullptr) << "a name found under the wrong type";
}

TEST_F(Library, CustomTablesHaveTheirExactSize)
{
    struct { const char *name, *type; DWORD size; } cases[] = {
        {"BTN_TABLE", "BTABLE", 80 * 30},        {"BB_DEF_CONFIGS", "BB_MASTERLIST", 8 * 52},
        {"BB_DEFAULT", "BBCFGTABLE", 3 * 21},    {"BB_BOOK", "BBCFGTABLE", 13 * 21},
        {"BB_COLLECTION", "BBCFGTABLE", 6 * 21}, {"BB_GRAPHIC", "BBCFGTABLE", 6 * 21},
        {"BB_CGM", "BBCFGTABLE", 9 * 21},        {"BB_NOTE", "BBCFGTABLE", 7 * 21},
        {"BB_JOURNAL", "BBCFGTABLE", 6 * 21},    {"SVNIX_GROUPS", "GROUPSTABLE", 6 * 76},
        {"BTNBAR_TABLE", "ITEMSTABLE", 3 * 46},  {"BOOK_TABLE", "ITEMSTABLE", 3 * 46},
        {"COLL_TABLE", "ITEMSTABLE", 3 * 46},    {"SEARCH_TABLE", "ITEMSTABLE", 3 * 46},
        {"JRNL_TABLE", "ITEMSTABLE", 2 * 46},    {"MISC_TABLE", "ITEMSTABLE", 1 * 46},
        {"DLOG_GROUPS", "GRPTABLE", 5 * 38},
    };
    for (auto &c : cases) {
        HRSRC r = FindResourceA(lib, c.name, c.type);
        ASSERT_NE(r, nullptr) << c.name;
        // The sizes are written as record count times record length, so a lost record or a changed
        // layout shows at once.
        EXPECT_EQ(SizeofResource(lib, r), c.size) << c.name;
        // LoadResource and LockResource give a pointer into the mapped library. There is nothing
        // to free, and the pointer is good only while the library stays loaded.
        HGLOBAL h = LoadResource(lib, r);
        ASSERT_NE(h, nullptr) << c.name;
        EXPECT_NE(LockResource(h), nullptr) << c.name;
    }
    // A record read through the resource: the book bar's first button.
    HRSRC r = FindResourceA(lib, "bb_book", "bbcfgtable");
    const unsigned char *p = (const unsigned char *)LockResource(LoadResource(lib, r));
    ASSERT_NE(p, nullptr);
    // Bar records start with the slot (2 bytes), then the button name (17) and the label id at
    // byte 19, all little-endian. The label bytes 08 09 are 0x0908, or 2312.
    EXPECT_EQ(p[0] | p[1] << 8, 0);
    EXPECT_STREQ((const char *)p + 2, "SEARCH_EXECUTE");
    EXPECT_EQ(p[19] | p[20] << 8, 2312);
    // Follows the label id into the string table, so table and strings are shown to belong
    // together.
    EXPECT_EQ(loadString(lib, 2312), "Find");
}

namespace {

// The expected start state of one menu. Items found in the menu but not listed in enabled must be
// grey, so an item added to the script has to be entered here too.
struct MenuSpec {
    const char *name;
    std::set<UINT> enabled;           // besides the Help items
    std::set<UINT> checked;
    bool submenusGreyed;              // "Create Annotation", "TOC", "Main"
};

// Both ends are included, and the ids in more are kept: span(102, 104) gives 102, 103 and 104. The
// set is passed by value, so the caller's own is not changed.
std::set<UINT> span(UINT a, UINT b, std::set<UINT> more = {})
{
    for (UINT i = a; i <= b; i++) more.insert(i);
    return more;
}
std::set<UINT> join(std::initializer_list<std::set<UINT>> sets)
{
    // A union, so an id named in two parts counts once.
    std::set<UINT> out;
    for (auto &s : sets) out.insert(s.begin(), s.end());
    return out;
}

const std::vector<MenuSpec> &menus()
{
    // Checked and enabled are separate: 165 in BWIN_MENU is in both sets, while 146 in HWIN_MENU
    // is checked without being listed as enabled.
    static const std::vector<MenuSpec> m = {
        {"SVNIX_DEFAULT_MENU", {102, 103, 109, 110, 112, 180, 400, 435}, {}, true},
        {"BWIN_MENU", join({span(101, 104), {109, 110, 112, 160, 165, 180, 400, 435}, span(260, 264)}), {165}, true},
        {"FTWIN_MENU", join({span(102, 104), {109, 110, 112, 147, 61792, 180}, span(200, 202), {400, 435, 472}, span(261, 264)}), {}, false},
        {"HWIN_MENU", join({span(102, 106), {109, 110, 112}, span(180, 182), span(184, 188), span(261, 264)}), {146}, true},
        {"EDIT_MENU", join({span(102, 105), {109, 110, 112, 125}, span(120, 122), {180, 400, 435}, span(261, 264)}), {}, true},
        {"RWIN_CGM_MENU", join({span(102, 104), {107, 109, 110, 112, 180, 500, 501, 503, 504, 505}, span(261, 264)}), {}, true},
        {"RWIN_RASTER_MENU", join({span(102, 104), {107, 109, 110, 112, 180, 500, 501, 502, 504, 505}, span(261, 264)}), {}, true},
    };
    return m;
}

std::string itemText(HMENU m, UINT pos)
{
    char buf[128] = "";
    // Asked by position because a popup has no command id. The text comes back with its & marks
    // and the tab before the shortcut; when the call finds none, the buffer stays empty.
    GetMenuStringA(m, pos, buf, sizeof buf, MF_BYPOSITION);
    return buf;
}

// Walks a menu: command items (id -> state) and submenus (text -> state).
void walk(HMENU m, std::map<UINT, UINT> &items, std::map<std::string, UINT> &subs, std::map<UINT, std::string> &texts)
{
    int n = GetMenuItemCount(m);
    for (int i = 0; i < n; i++) {
        // For a popup the low byte holds the flags and the next byte the number of its items. A
        // popup with eight items would thus look like MF_SEPARATOR (0x800), so the submenu test
        // has to come first.
        UINT state = GetMenuState(m, (UINT)i, MF_BYPOSITION);
        HMENU sub = GetSubMenu(m, i);
        if (sub) {
            // The mask drops the item count. Popups are kept by their text, so two with the same
            // text would share one entry.
            subs[itemText(m, (UINT)i)] = state & 0xFF;
            walk(sub, items, subs, texts);
        } else if (!(state & MF_SEPARATOR)) {
            UINT id = GetMenuItemID(m, i);
            // An id that stands twice in one menu keeps the state and text met last.
            items[id] = state;
            texts[id] = itemText(m, (UINT)i);
        }
    }
}

} // namespace

TEST_F(Library, MenusStartWithTheirEnabledItems)
{
    const char *popups[] = {"&File", "&Edit", "&Book", "&Collection", "&Journal", "&View", "&Window", "&Help"};
    for (const MenuSpec &spec : menus()) {
        HMENU m = LoadMenuA(lib, spec.name);
        ASSERT_NE(m, nullptr) << spec.name;
        // Asserted because the loop below and the Help lookup count on exactly these eight popups,
        // with Help at position 7.
        ASSERT_EQ(GetMenuItemCount(m), 8) << spec.name;
        for (UINT i = 0; i < 8; i++) EXPECT_EQ(itemText(m, i), popups[i]) << spec.name;
        // A copy, since the Help items of this menu are added to it and the shared table must stay
        // as it is.
        std::set<UINT> enabled = spec.enabled;
        HMENU help = GetSubMenu(m, 7);
        // Help items count as enabled without being listed. GetMenuItemID gives -1 for a submenu
        // and 0 for a separator, and both are left out.
        for (int i = 0; i < GetMenuItemCount(help); i++)
            if (GetMenuItemID(help, i) != (UINT)-1 && GetMenuItemID(help, i) != 0) enabled.insert(GetMenuItemID(help, i));
        std::map<UINT, UINT> items;
        std::map<std::string, UINT> subs;
        std::map<UINT, std::string> texts;
        walk(m, items, subs, texts);
        for (auto &[id, state] : items) {
            bool grey = (state & (MF_GRAYED | MF_DISABLED)) != 0;
            // Works both ways: a listed item must not be grey, and an item that is not listed must
            // be.
            EXPECT_EQ(grey, enabled.count(id) == 0) << spec.name << " item " << id << " " << texts[id];
            EXPECT_EQ((state & MF_CHECKED) != 0, spec.checked.count(id) != 0) << spec.name << " item " << id;
        }
        // The loop above sees only items that exist, so a listed id missing from the menu has to
        // be looked for separately.
        for (UINT id : spec.enabled) EXPECT_TRUE(items.count(id)) << spec.name << " has no item " << id;
        for (auto &[text, state] : subs) {
            // Only these three submenus may start grey, and only where the menu's entry says so;
            // the other popups, the top-level ones included, must be enabled.
            bool named = text == "Create &Annotation" || text == "&TOC" || text == "&Main";
            bool grey = (state & (MF_GRAYED | MF_DISABLED)) != 0;
            EXPECT_EQ(grey, named && spec.submenusGreyed) << spec.name << " submenu " << text;
        }
        // A loaded menu that belongs to no window has to be destroyed by its owner; its submenus
        // go with it.
        DestroyMenu(m);
    }
}

TEST_F(Library, MenusDifferWhereTheirWindowsDo)
{
    struct { const char *menu; UINT id; const char *text; } cases[] = {
        {"SVNIX_DEFAULT_MENU", 112, "E&xit...\tAlt-F4"}, {"SVNIX_DEFAULT_MENU", 400, "&Default"},
        {"BWIN_MENU", 125, "Undo"},                      {"BWIN_MENU", 141, "Searc&h Forms..."},
        {"BWIN_MENU", 805, "Collection &Window"},        {"FTWIN_MENU", 471, "&Paste\tCtrl+V"},
        {"FTWIN_MENU", 61792, "DUMMY"},                  {"FTWIN_MENU", 400, "&TOC"},
        {"FTWIN_MENU", 477, "&Delete Object"},           {"HWIN_MENU", 112, "E&xit\tAlt-F4"},
        {"HWIN_MENU", 120, "Cu&t"},                      {"HWIN_MENU", 144, "&Cancel Search"},
        {"EDIT_MENU", 121, "&Copy\tCtrl-C"},             {"EDIT_MENU", 830, "&Public/Private Access"},
        {"RWIN_CGM_MENU", 107, "&Print"},                {"RWIN_CGM_MENU", 508, "&First"},
        {"RWIN_CGM_MENU", 824, "CGM &Window"},           {"RWIN_RASTER_MENU", 824, "Graphic &Window"},
        {"RWIN_RASTER_MENU", 144, "&Clear Search"},      {"RWIN_RASTER_MENU", 502, "&Original Size"},
    };
    // One id can carry different texts: 400 is &Default in SVNIX_DEFAULT_MENU and &TOC in
    // FTWIN_MENU. The menu has to be loaded by name each time for this reason.
    for (auto &c : cases) {
        HMENU m = LoadMenuA(lib, c.menu);
        ASSERT_NE(m, nullptr) << c.menu;
        char buf[128] = "";
        // A search by command also goes into the submenus, so the items need not be at the top
        // level.
        EXPECT_GT(GetMenuStringA(m, c.id, buf, sizeof buf, MF_BYCOMMAND), 0) << c.menu << " " << c.id;
        EXPECT_STREQ(buf, c.text) << c.menu << " " << c.id;
        DestroyMenu(m);
    }
    struct { const char *menu; UINT id; } absent[] = {
        {"FTWIN_MENU", 122}, {"FTWIN_MENU", 152}, {"FTWIN_MENU", 148}, {"FTWIN_MENU", 260},
        {"RWIN_RASTER_MENU", 506}, {"RWIN_RASTER_MENU", 503}, {"RWIN_CGM_MENU", 502}, {"RWIN_CGM_MENU", 200},
    };
    for (auto &a : absent) {
        HMENU m = LoadMenuA(lib, a.menu);
        // GetMenuState answers -1 for an id that is nowhere in the menu, its submenus included.
        EXPECT_EQ(GetMenuState(m, a.id, MF_BYCOMMAND), (UINT)-1) << a.menu << " holds " << a.id;
        DestroyMenu(m);
    }
}

namespace {

// An id of -1 marks a control without an id of its own, and several in one dialog may have it. The
// class is compared without regard to case.
struct Ctl { int id; const char *cls; };
// What is expected of one dialog: the first fields are checked against the raw template, the
// caption and controls against the dialog made from it. Sizes are in dialog units, not pixels.
struct Template {
    const char *name;
    const char *caption;
    short cx, cy;
    bool font;          // names a font (DS_SETFONT)
    bool child;         // a page placed in another dialog
    std::vector<Ctl> controls;
};

const std::vector<Template> &templates()
{
    const char *B = "Button", *S = "Static", *E = "Edit", *L = "ListBox", *C = "ComboBox";
    // Controls stand in template order. An id may repeat, as 110 does in CREATE_LINK, so the test
    // compares by position and not by id.
    static const std::vector<Template> t = {
        {"ABOUT_BOX", "About Sorvanix", 220, 170, true, false, {{1, B}}},
        {"ANNOT_MGR", "Annotation Manager", 366, 127, true, false,
         {{1200, B}, {1201, B}, {1202, B}, {1203, B}, {1204, B}, {1205, B}, {101, L}, {102, B}, {103, B}, {104, B}, {-1, S}}},
        {"CREATE_ANNOT", "Create New Note", 168, 68, true, false, {{1, B}, {102, S}, {101, E}, {110, B}, {103, B}, {104, B}, {2, B}}},
        {"CREATE_LINK", "Create New Hyperlink", 168, 105, true, false,
         {{1, B}, {102, S}, {101, E}, {110, B}, {103, B}, {104, B}, {2, B}, {110, B}, {105, B}, {106, B}}},
        {"DLOG_EXPORT", "Export to File", 176, 216, true, false,
         {{2, B}, {150, B}, {1, B}, {101, S}, {-1, S}, {102, C}, {-1, S}, {-1, S}, {1401, E}, {99, S}}},
        {"DLOG_FORM", "Search History", 180, 130, true, false,
         {{-1, S}, {141, S}, {-1, S}, {142, S}, {101, B}, {105, L}, {140, C}, {110, B}, {111, B}, {112, B}, {113, B}}},
        {"DLOG_PRINT", "Print", 176, 230, true, false,
         {{2, B}, {103, B}, {1, B}, {101, S}, {-1, S}, {102, C}, {-1, S}, {99, S}, {104, B}, {-1, S}, {110, S}, {-1, S}}},
        {"DLOG_PRINT_NOTOC", "Print", 176, 104, true, false,
         {{2, B}, {103, B}, {1, B}, {102, C}, {-1, S}, {99, S}, {104, B}, {-1, S}, {110, S}, {-1, S}, {111, S}, {99, S}}},
        {"DLOG_SELECT_ANNOT", "Open/Delete Annotation", 208, 125, true, false,
         {{101, L}, {102, B}, {103, B}, {2, B}, {-1, S}, {110, S}, {111, S}, {112, S}, {113, S}, {114, S}, {104, S}}},
        {"DLOGCANCEL", "Printing", 119, 45, false, false, {{2, B}, {-1, S}}},
        {"DLOGPREF", "Sorvanix Preferences", 314, 170, true, false, {{101, L}, {1, B}, {2, B}, {103, B}, {-1, S}, {102, S}, {150, S}}},
        {"GRP_BOOK", "", 214, 128, true, true,
         {{210, B}, {211, B}, {212, B}, {213, B}, {214, B}, {215, B}, {216, B}, {100, B}, {-1, S}, {-1, S}, {105, B},
          {-1, S}, {-1, S}, {-1, S}, {-1, S}, {109, B}}},
        {"GRP_BTNBAR", "", 214, 128, true, true,
         {{110, B}, {111, B}, {112, B}, {113, B}, {114, B}, {115, B}, {100, B}, {105, B}, {-1, S}, {-1, S}, {-1, S}, {-1, S}}},
        {"GRP_COLL", "", 214, 128, true, true,
         {{310, B}, {311, B}, {214, B}, {215, B}, {216, B}, {100, B}, {-1, S}, {-1, S}, {105, B}, {-1, S}, {-1, S}, {109, B}}},
        {"GRP_JOURNAL", "", 214, 142, true, true, {{510, B}, {511, B}, {520, E}, {104, B}, {-1, S}, {106, B}}},
        {"GRP_SEARCH", "", 214, 142, true, true,
         {{410, B}, {411, B}, {412, B}, {420, B}, {421, B}, {430, B}, {431, B}, {101, B}, {100, B}, {105, B}}},
        {"JOURNALOPENDIALOG", "Open", 264, 134, true, false,
         {{1090, S}, {1152, E}, {1120, L}, {-1, S}, {1088, S}, {1121, L}, {1089, S}, {1136, C}, {1091, S}, {1137, C},
          {1, B}, {2, B}, {1038, B}, {1040, B}, {1039, B}, {1041, B}, {1042, B}}},
        {"PROMPT_DLOG", "prompt", 147, 53, false, false, {{110, S}, {109, E}, {1, B}, {2, B}}},
        {"SEARCH_DLOG", "Search History", 180, 120, true, false,
         {{101, B}, {105, L}, {1400, E}, {110, B}, {111, B}, {112, B}, {113, B}, {-1, S}, {-1, S}, {110, S}}},
        {"SPLASH_BOX", "", 190, 95, false, false, {}},
    };
    return t;
}

// Returns FALSE for each message, which leaves the work to the dialog manager, so the test sees
// the template's own result.
INT_PTR CALLBACK quietProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

std::vector<HWND> children(HWND dlg)
{
    std::vector<HWND> out;
    // Follows the siblings from the first child. In a dialog just created this is the template's
    // order, and windows inside a control, such as a combo box's edit field, are not met.
    for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) out.push_back(c);
    return out;
}

} // namespace

TEST_F(Library, TemplatesMakeDialogsWithTheListedControls)
{
    // A hidden window to act as parent. The GRP_ pages are child dialogs and cannot be created
    // without one; Static is a system class and needs no registration.
    HWND host = CreateWindowExA(0, "Static", "host", WS_POPUP, 0, 0, 600, 400, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(host, nullptr);
    for (const Template &t : templates()) {
        HRSRC r = FindResourceA(lib, t.name, (LPCSTR)RT_DIALOG);
        ASSERT_NE(r, nullptr) << t.name;
        // Reads the template through the plain DLGTEMPLATE layout, in which style comes first. An
        // extended template puts other fields there, and the checks below would not fit it.
        const DLGTEMPLATE *dt = (const DLGTEMPLATE *)LockResource(LoadResource(lib, r));
        ASSERT_NE(dt, nullptr);
        EXPECT_EQ(dt->cx, t.cx) << t.name;
        EXPECT_EQ(dt->cy, t.cy) << t.name;
        EXPECT_EQ((dt->style & DS_SETFONT) != 0, t.font) << t.name;
        EXPECT_EQ((dt->style & WS_CHILD) != 0, t.child) << t.name;
        // CreateDialog shows a dialog whose template has WS_VISIBLE, so the template must leave
        // the moment of showing to its code.
        EXPECT_EQ(dt->style & WS_VISIBLE, 0u) << t.name << " would show itself";
        EXPECT_EQ(dt->cdit, t.controls.size()) << t.name;

        // Creating the dialog tests more than reading the template: it also fails when a control's
        // window class is not registered.
        HWND dlg = CreateDialogParamA(lib, t.name, host, quietProc, 0);
        ASSERT_NE(dlg, nullptr) << t.name << " (" << GetLastError() << ")";
        char caption[128] = "";
        GetWindowTextA(dlg, caption, sizeof caption);
        EXPECT_STREQ(caption, t.caption) << t.name;
        std::vector<HWND> ctl = children(dlg);
        // Asserted because the loop below uses one index for both lists.
        ASSERT_EQ(ctl.size(), t.controls.size()) << t.name;
        for (size_t i = 0; i < ctl.size(); i++) {
            char cls[32] = "";
            GetClassNameA(ctl[i], cls, sizeof cls);
            // Ids are 16 bits wide in the template, so -1 can come back as 65535. The cast to
            // short makes it -1 again and leaves an id such as 1200 as it is.
            EXPECT_EQ((int)(short)GetDlgCtrlID(ctl[i]), t.controls[i].id) << t.name << " control " << i;
            EXPECT_STRCASEEQ(cls, t.controls[i].cls) << t.name << " control " << i << " id " << t.controls[i].id;
        }
        DestroyWindow(dlg);
    }
    DestroyWindow(host);
}

TEST_F(Library, ControlsHaveTheStylesTheirCodeNeeds)
{
    HWND host = CreateWindowExA(0, "Static", "host", WS_POPUP, 0, 0, 600, 400, nullptr, nullptr, nullptr, nullptr);
    // Owner-drawn lists are those the dialog base attaches by their style.
    struct { const char *dlg; int id; } ownerDrawn[] = {{"ANNOT_MGR", 101}, {"DLOG_SELECT_ANNOT", 101}, {"DLOGPREF", 101}};
    for (auto &o : ownerDrawn) {
        HWND d = CreateDialogParamA(lib, o.dlg, host, quietProc, 0);
        ASSERT_NE(d, nullptr) << o.dlg;
        // Without this style the list box would draw plain strings and not ask its owner to paint
        // the lines.
        EXPECT_TRUE(GetWindowLongA(GetDlgItem(d, o.id), GWL_STYLE) & LBS_OWNERDRAWFIXED) << o.dlg;
        DestroyWindow(d);
    }
    HWND pref = CreateDialogParamA(lib, "DLOGPREF", host, quietProc, 0);
    ASSERT_NE(pref, nullptr);
    // Reads the control's own style bit. IsWindowVisible would not do here, since it is false for
    // any control while the dialog itself is hidden.
    EXPECT_FALSE(GetWindowLongA(GetDlgItem(pref, 150), GWL_STYLE) & WS_VISIBLE) << "the page anchor is hidden";
    char text[64] = "";
    GetDlgItemTextA(pref, 150, text, sizeof text);
    EXPECT_STREQ(text, "Hidden sub-dialog anchor");
    DestroyWindow(pref);
    HWND open = CreateDialogParamA(lib, "JOURNALOPENDIALOG", host, quietProc, 0);
    ASSERT_NE(open, nullptr);
    GetDlgItemTextA(open, 1039, text, sizeof text);
    EXPECT_STREQ(text, "Private ") << "the trailing blank stays";
    DestroyWindow(open);
    // The pages show the pictures of their choices.
    HWND page = CreateDialogParamA(lib, "GRP_BOOK", host, quietProc, 0);
    ASSERT_NE(page, nullptr);
    int icons = 0;
    for (HWND c : children(page)) {
        char cls[32] = "";
        GetClassNameA(c, cls, sizeof cls);
        // The static control's type is a number in the low bits and not a set of flags, so it is
        // cut out with the mask and compared as a whole.
        if (lstrcmpiA(cls, "Static") == 0 && (GetWindowLongA(c, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
            icons++;
            // The template names the icon, and the control loads it when it is created. Zero means
            // the name led to no icon.
            EXPECT_NE(SendMessageA(c, STM_GETICON, 0, 0), 0) << "an icon control without its icon";
        }
    }
    // Also guards the loop: with no icon controls at all, the check inside it would never run.
    EXPECT_EQ(icons, 6);
    DestroyWindow(page);
    DestroyWindow(host);
}

namespace {

// What the hook saw, kept for the test to check after the dialog has closed.
struct OpenProbe { bool ran = false; std::map<int, bool> present; std::string privateText; };
// Leads the hook to the test's local probe. It must be set before the dialog opens, and the probe
// has to live until the dialog returns.
OpenProbe *openProbe;

UINT_PTR CALLBACK openHook(HWND dlg, UINT msg, WPARAM, LPARAM)
{
    // Zero hands the message on to the dialog's own handling. The probing is done once, when the
    // controls exist.
    if (msg != WM_INITDIALOG) return 0;
    openProbe->ran = true;
    // These are the template's numbered controls apart from its OK and Cancel buttons, ids 1 and
    // 2.
    for (int id : {1038, 1039, 1040, 1041, 1042, 1088, 1089, 1090, 1091, 1120, 1121, 1136, 1137, 1152})
        openProbe->present[id] = GetDlgItem(dlg, id) != nullptr;
    char text[32] = "";
    GetDlgItemTextA(dlg, 1039, text, sizeof text);
    openProbe->privateText = text;
    // Posted and not sent, so that the cancel is handled only after the dialog has finished its
    // set-up. It also ends the modal call below without a user.
    PostMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
    return TRUE;
}

} // namespace

// The journal's file dialog is the system's own Open dialog run on this
// template: it finds its standard controls, and keeps the added ones.
TEST_F(Library, TheJournalTemplateServesTheCommonOpenDialog)
{
    OpenProbe probe;
    openProbe = &probe;
    // Must start with a zero: the dialog reads this buffer as the first file name.
    char file[MAX_PATH] = "";
    // Pairs of description and pattern, each ended by a zero. The written zero at the end and the
    // literal's own form the double zero that closes the list.
    char filter[] = "Journal(*.JRN)\0*.jrn\0All Files(*.*)\0*.*\0";
    OPENFILENAMEA ofn = {};
    ofn.lStructSize = sizeof ofn;
    // The module in which the template is looked up: the resource library and not the program.
    ofn.hInstance = (HINSTANCE)lib;
    ofn.lpstrFilter = filter;
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpTemplateName = "JournalOpenDialog";
    ofn.lpfnHook = openHook;
    // OFN_EXPLORER is not set, so the template stands for the whole dialog and the hook gets the
    // dialog's own handle. With that flag the template would be only a child part.
    ofn.Flags = OFN_ENABLETEMPLATE | OFN_ENABLEHOOK | OFN_HIDEREADONLY;
    // False alone does not tell a cancel from a failure. The extended error is 0 only after a
    // cancel, so the next check tells them apart.
    EXPECT_FALSE(GetOpenFileNameA(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), 0u) << "the dialog refused the template";
    // Without this the loop below would pass over an empty map when the hook was not called.
    ASSERT_TRUE(probe.ran);
    for (auto &[id, present] : probe.present) EXPECT_TRUE(present) << "control " << id;
    EXPECT_EQ(probe.privateText, "Private ");
}

namespace {

// Holds only a pointer to the name, so the text must outlive the list.
struct Pic { const char *name; int w, h, bits; };
// The library's or the program's pictures: only the two about pictures differ in size. The list
// has 25 single entries, 44 button faces and 32 small ones, 101 in all.
std::vector<Pic> bitmaps(bool program)
{
    std::vector<Pic> v = {
        {"AL_DEFAULT", 20, 12, 4}, {"AL_NOTE", 21, 13, 4}, {"AL_BOOKMARK", 21, 13, 4}, {"AL_HYPERLINK", 21, 13, 4},
        {"BOOK", 21, 13, 4}, {"BOOKDIS", 21, 13, 4}, {"COLL", 21, 13, 4},
        {"BOOKGROUP", 32, 32, 4}, {"BTNBARGROUP", 32, 32, 4}, {"COLLGROUP", 32, 32, 4}, {"JRNLGROUP", 32, 32, 4},
        {"SEARCHGROUP", 32, 32, 4},
        {"HWNPREV", 45, 35, 4}, {"HWNNEXT", 45, 35, 4}, {"HWNPLAY", 45, 35, 4}, {"HWNSTOP", 45, 35, 4},
        {"HWNPAUSE", 45, 35, 4}, {"HWNREP", 44, 35, 4}, {"HWNSNAP", 45, 33, 8}, {"HWNREC", 45, 35, 4},
        {"HWNUP", 15, 12, 4}, {"HWNDOWN", 15, 12, 4}, {"HWNGREY", 15, 12, 4},
        {"SVNIX_ABOUT_BMP", program ? 362 : 436, program ? 165 : 247, 4},
        {"SVNIX_ABOUT_ALT", program ? 385 : 436, program ? 320 : 247, 4},
    };
    const char *faces[] = {
        "BOOKMARK", "CGM_NEXT", "CGM_NEX_", "CGM_PREV", "CGM_PRE_", "CGMFIRST", "CGMFIRS_", "COLLECTN", "DEFAULTB",
        "EDIT_CUT", "EDIT_CU_", "EDITCOPY", "EDITPAST", "EDITUNDO", "EDITUND_", "FITTOWIN", "FITTOWI_", "GO__BACK",
        "GO__BAC_", "HELPCNTX", "HELPINDX", "LINK_END", "LINKSTRT", "MAKELINK", "MAKENOTE", "NEW_WIND", "NEWBKWIN",
        "OJOURNAL", "OPENBOOK", "OPENBOO_", "ORIGSIZE", "SRCHCNCL", "SRCHCNC_", "SRCHEXEC", "SRCHEXE_", "SRCHHIST",
        "SRCHHIS_", "SRCHNEXT", "SRCHNEX_", "SRCHPREV", "SRCHPRE_", "VIEWMULT", "ZOOM__IN", "ZOOM_OUT"};
    for (const char *f : faces) v.push_back({f, 26, 26, 4});
    // Keeps the built names alive after the return, because the entries only point at them. It is
    // filled on the first call and not changed again.
    static std::vector<std::string> holders;
    if (holders.empty())
        for (int n = 1; n <= 16; n++)
            for (const char *last : {"B", "_"}) {
                char s[16];
                snprintf(s, sizeof s, n < 10 ? "SXLMDI%d%s" : "SXLMD%d%s", n, last);
                holders.push_back(s);
            }
    // Pointers are taken only after the list is full. Growing the vector moves its strings, and
    // pointers into short ones would then be lost.
    for (const std::string &h : holders) v.push_back({h.c_str(), 2, 2, 4});
    return v;
}
const char *kIcons[] = {"SVXWINICON", "BWNICO", "FTWINICON", "HWINICON", "BTNBAR_TOP", "BTNBAR_BOTTOM",
                        "BTNBAR_LEFT", "BTNBAR_RIGHT", "TOC_TOP", "TOC_BOTTOM", "TOC_LEFT", "TOC_RIGHT",
                        "COLL_VERT", "COLL_HORIZ", "SPLIT_BAR_FAT", "SPLIT_BAR_THIN", "LIBICON"};

// Returns nothing, as a function using ASSERT must. A failed ASSERT leaves only this function, and
// the calling test goes on with its next check.
void checkBitmaps(HMODULE m, bool program)
{
    std::vector<Pic> all = bitmaps(program);
    ASSERT_EQ(all.size(), 101u);
    for (const Pic &p : all) {
        // LoadBitmap may convert the picture to the display's format, so this handle is used for
        // the size only and not for the colour depth.
        HBITMAP b = LoadBitmapA(m, p.name);
        ASSERT_NE(b, nullptr) << p.name;
        BITMAP bm;
        ASSERT_EQ(GetObjectA(b, sizeof bm, &bm), (int)sizeof bm) << p.name;
        EXPECT_EQ(bm.bmWidth, p.w) << p.name;
        EXPECT_EQ(bm.bmHeight, p.h) << p.name;
        DeleteObject(b);
        // A DIB section keeps the colour depth stored in the resource, so the 4 and 8 bits can be
        // checked whatever the display uses.
        HBITMAP dib = (HBITMAP)LoadImageA(m, p.name, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION);
        ASSERT_NE(dib, nullptr) << p.name;
        DIBSECTION ds;
        // GetObject fills the whole DIBSECTION only for a real DIB section; a plain bitmap gives
        // the shorter size and fails here.
        ASSERT_EQ(GetObjectA(dib, sizeof ds, &ds), (int)sizeof ds) << p.name;
        EXPECT_EQ(ds.dsBm.bmBitsPixel, p.bits) << p.name;
        DeleteObject(dib);
    }
}

void checkIconsAndCursors(HMODULE m)
{
    for (const char *n : kIcons) {
        HICON i = LoadIconA(m, n);
        ASSERT_NE(i, nullptr) << n;
        ICONINFO ii;
        // GetIconInfo makes new copies of the bitmaps, which the caller has to delete. The icon
        // itself is shared by the system and is not destroyed.
        ASSERT_TRUE(GetIconInfo(i, &ii)) << n;
        EXPECT_TRUE(ii.fIcon) << n;
        BITMAP bm;
        GetObjectA(ii.hbmMask, sizeof bm, &bm);
        EXPECT_EQ(bm.bmWidth, 32) << n;
        if (ii.hbmColor) DeleteObject(ii.hbmColor);
        DeleteObject(ii.hbmMask);
    }
    struct { const char *name; DWORD x, y; } cursors[] = {{"cross", 15, 16}, {"HandCursor", 11, 8}};
    for (auto &c : cursors) {
        HCURSOR h = LoadCursorA(m, c.name);
        ASSERT_NE(h, nullptr) << c.name;
        ICONINFO ii;
        ASSERT_TRUE(GetIconInfo(h, &ii)) << c.name;
        EXPECT_FALSE(ii.fIcon) << c.name;
        EXPECT_EQ(ii.xHotspot, c.x) << c.name;
        EXPECT_EQ(ii.yHotspot, c.y) << c.name;
        // A monochrome cursor has no colour bitmap; both of its masks lie one above the other in
        // hbmMask.
        EXPECT_EQ(ii.hbmColor, nullptr) << c.name << " is monochrome";
        // Needed for the failing case: if the cursor turns out to be coloured, the test goes on
        // and has to free that bitmap.
        if (ii.hbmColor) DeleteObject(ii.hbmColor);
        DeleteObject(ii.hbmMask);
    }
}

} // namespace

TEST_F(Library, PicturesHaveTheirSizesAndDepths) { checkBitmaps(lib, false); }

TEST_F(Library, IconsAndCursorsLoadWithTheirHotSpots)
{
    checkIconsAndCursors(lib);
    // A named icon is stored as a group that points at its images, so the search is for the group
    // type.
    EXPECT_EQ(FindResourceA(lib, "APPSVNIX", (LPCSTR)RT_GROUP_ICON), nullptr) << "the program's icon is the program's";
}

TEST_F(Library, AcceleratorsTurnControlKeysIntoEditCommands)
{
    HRSRC r = FindResourceA(lib, "Svnix_Accel", (LPCSTR)RT_ACCELERATOR);
    ASSERT_NE(r, nullptr);
    // Three entries of 8 bytes. The exact size also keeps the byte reads below inside the
    // resource.
    ASSERT_EQ(SizeofResource(lib, r), 3u * 8u);
    const unsigned char *p = (const unsigned char *)LockResource(LoadResource(lib, r));
    // Win32 entries: flags, key, command, padding (16 bits each); 0x80 ends.
    unsigned expected[3][3] = {{0x00, 24, 120}, {0x00, 3, 121}, {0x80, 22, 122}};
    // The flags name no virtual key, so the key is a character code: 24, 3 and 22 are Ctrl-X,
    // Ctrl-C and Ctrl-V, after the letters' places in the alphabet. They lead to commands 120, 121
    // and 122.
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(p[i * 8] | p[i * 8 + 1] << 8, (int)expected[i][0]) << i;
        EXPECT_EQ(p[i * 8 + 2] | p[i * 8 + 3] << 8, (int)expected[i][1]) << i;
        EXPECT_EQ(p[i * 8 + 4] | p[i * 8 + 5] << 8, (int)expected[i][2]) << i;
    }
}

// The program carries the same resources itself (linked into this test), with
// its own about pictures, its icon and the start-up template.
TEST_F(Library, TheProgramHoldsTheSameStringsAndNames)
{
    // With no name given this is the running program, in this case the test itself, into which the
    // resources are linked.
    HMODULE prog = GetModuleHandleA(nullptr);
    for (UINT id : allIds()) EXPECT_EQ(loadString(prog, id), loadString(lib, id)) << "string " << id;
    for (const MenuSpec &m : menus()) EXPECT_NE(LoadMenuA(prog, m.name), nullptr) << m.name;
    for (const Template &t : templates()) EXPECT_NE(FindResourceA(prog, t.name, (LPCSTR)RT_DIALOG), nullptr) << t.name;
    const char *tables[][2] = {{"BTN_TABLE", "BTABLE"}, {"BB_DEF_CONFIGS", "BB_MASTERLIST"}, {"BB_BOOK", "BBCFGTABLE"},
                               {"SVNIX_GROUPS", "GROUPSTABLE"}, {"MISC_TABLE", "ITEMSTABLE"}, {"DLOG_GROUPS", "GRPTABLE"}};
    for (auto &t : tables) {
        HRSRC a = FindResourceA(prog, t[0], t[1]), b = FindResourceA(lib, t[0], t[1]);
        ASSERT_NE(a, nullptr) << t[0];
        // Asserted first, because the comparison below takes the library's length for both blocks.
        ASSERT_EQ(SizeofResource(prog, a), SizeofResource(lib, b)) << t[0];
        EXPECT_EQ(memcmp(LockResource(LoadResource(prog, a)), LockResource(LoadResource(lib, b)), SizeofResource(lib, b)), 0) << t[0];
    }
    // The flag selects the program's own sizes for the two about pictures; the other pictures must
    // match the library's.
    checkBitmaps(prog, true);
    checkIconsAndCursors(prog);
    EXPECT_NE(LoadIconA(prog, "AppSvnix"), nullptr);
    EXPECT_NE(LoadAcceleratorsA(prog, "Svnix_Accel"), nullptr);
    HRSRC splash = FindResourceA(prog, "SVNIX", (LPCSTR)RT_DIALOG);
    ASSERT_NE(splash, nullptr) << "the start-up template named after the instance";
    // The start-up template belongs to the program alone and must not be in the library.
    EXPECT_EQ(FindResourceA(lib, "SVNIX", (LPCSTR)RT_DIALOG), nullptr);
}

TEST_F(Library, TheStartUpTemplateIsOfClassAbout)
{
    HMODULE prog = GetModuleHandleA(nullptr);
    WNDCLASSA wc = {};
    // A dialog with its own window class needs DefDlgProc behind it and DLGWINDOWEXTRA bytes in
    // each window, where the dialog manager keeps its state.
    wc.lpfnWndProc = DefDlgProcA;
    wc.cbWndExtra = DLGWINDOWEXTRA;
    wc.hInstance = prog;
    wc.lpszClassName = "ABOUT";
    // Must come before the dialog is created: the template names this class, and an unknown class
    // makes the creation fail.
    ASSERT_TRUE(RegisterClassA(&wc));
    HWND w = CreateDialogParamA(prog, "SVNIX", nullptr, quietProc, 0);
    ASSERT_NE(w, nullptr);
    char cls[32] = "";
    GetClassNameA(w, cls, sizeof cls);
    // A template that names no class would give the system's standard dialog class instead.
    EXPECT_STREQ(cls, "ABOUT");
    DestroyWindow(w);
    // Works only after the window is gone, as a class in use cannot be removed. It leaves the name
    // free for registering again.
    UnregisterClassA("ABOUT", prog);
}

// A translation is one more library from the same script: its text changes,
// the program's copy and the other strings do not.
TEST_F(Library, ATranslatedLibraryChangesItsTextOnly)
{
    HMODULE alt = loadData(SXR_ALT_DLL_PATH);
    ASSERT_NE(alt, nullptr) << SXR_ALT_DLL_PATH;
    HMODULE prog = GetModuleHandleA(nullptr);
    // The three copies are read while all are loaded, which shows that each handle answers from
    // its own strings.
    EXPECT_EQ(loadString(alt, 2809), "Sorvanix (translated)");
    EXPECT_EQ(loadString(lib, 2809), "Sorvanix");
    EXPECT_EQ(loadString(prog, 2809), "Sorvanix");
    // Apart from 2809 the ids in allIds() must read the same in both libraries. Command help
    // outside that list is not compared.
    for (UINT id : allIds())
        if (id != 2809) {
            EXPECT_EQ(loadString(alt, id), loadString(lib, id)) << id;
        }
    EXPECT_NE(LoadMenuA(alt, "FTWIN_MENU"), nullptr);
    EXPECT_NE(FindResourceA(alt, "BTN_TABLE", "BTABLE"), nullptr);
    FreeLibrary(alt);
}
