// The generated parts of the resource script, read back byte by byte: every
// custom table in its record layout, and every picture with the size and
// colour depth the windows expect. Reads the generator's output in the build
// tree, so both trees check the files the resource compiler is given.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A file that cannot be opened gives an empty string rather than an error, so the callers' size
// checks are what catch a missing output.
std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The name becomes part of a path under the generator's directory. A missing table comes back
// empty, so a test must check the size before it reads at fixed offsets.
std::string table(const std::string &name) { return readFile(std::string(SXR_GEN_DIR) + "/tables/" + name + ".bin"); }
std::string pictureFile(const std::string &file) { return readFile(std::string(SXR_GEN_DIR) + "/pictures/" + file); }

// Little-endian: the bytes BB FF read as 0xFFBB. The casts to uint8_t stop a byte above 0x7F from
// being sign-extended. Offsets are not checked here, so both bytes must lie inside b.
unsigned u16(const std::string &b, size_t at) { return (uint8_t)b[at] | (uint8_t)b[at + 1] << 8; }
// Joins two little-endian halves, low half first, and lets the top bit become the sign: 28 00 00
// 00 gives 40, and FF FF FF FF gives -1.
int32_t s32(const std::string &b, size_t at) { return (int32_t)(u16(b, at) | (uint32_t)u16(b, at + 2) << 16); }

// A zero-terminated name in a fixed field: the text, or "<unterminated>".
std::string name(const std::string &b, size_t at, size_t size)
{
    // The whole field must lie inside b. Callers make sure of that by checking the table size or
    // stepping by whole records.
    std::string field = b.substr(at, size);
    size_t end = field.find('\0');
    // A field of 17 bytes holds at most 16 characters, and ZZZ_FINAL_BUTTON is exactly that long.
    // One more character would push out the zero and end here.
    if (end == std::string::npos) return "<unterminated>";
    // The rest of the field must be zero as well. The marker text is returned in place of the
    // name, so a comparison with the expected name fails and prints the reason.
    for (size_t i = end; i < size; i++)
        if (field[i] != '\0') return "<garbage after the name>";
    return field.substr(0, end);
}

// The button lookup's order: bytes through the upper-case map.
int upperCompare(const std::string &a, const std::string &b)
{
    // The end of a string counts as 0, so a prefix sorts before the longer name, and two equal
    // strings leave the loop with 0. STOP_RECORDING against SXLMDI_BTN_01 differs at the second
    // letter: 84 - 88 gives -4.
    for (size_t i = 0;; i++) {
        // The cast matters because toupper is undefined for negative values other than EOF, and
        // plain char may be signed.
        int ca = i < a.size() ? toupper((unsigned char)a[i]) : 0;
        int cb = i < b.size() ? toupper((unsigned char)b[i]) : 0;
        if (ca != cb || ca == 0) return ca - cb;
    }
}

// One 30-byte record: the name in 17 bytes at offset 0, two 16-bit numbers at 17 and 19, and the
// bitmap name in 9 bytes at 21.
struct Button { std::string name; unsigned reserved, command; std::string bitmap; };

std::vector<Button> buttons()
{
    std::string b = table("BTN_TABLE");
    std::vector<Button> out;
    // Only whole records are taken. 2400 bytes give offsets 0 to 2370, which is 80 records; a
    // trailing fragment would be dropped without a word, so the first test checks the raw size
    // too.
    for (size_t at = 0; at + 30 <= b.size(); at += 30)
        out.push_back({name(b, at, 17), u16(b, at + 17), u16(b, at + 19), name(b, at + 21, 9)});
    return out;
}

} // namespace

TEST(ButtonTable, RecordsAreThirtyBytesSortedAndTerminated)
{
    std::string b = table("BTN_TABLE");
    // Asserted rather than expected, because the checks on all.back() below need a table that is
    // not empty.
    ASSERT_EQ(b.size(), 80u * 30u);
    std::vector<Button> all = buttons();
    ASSERT_EQ(all.size(), 80u);
    EXPECT_EQ(all.back().name, "ZZZ_FINAL_BUTTON");
    // The last record is an end mark, known by its name and by command 0xFFBB. The loop below
    // makes sure that no other record uses that command.
    EXPECT_EQ(all.back().command, 0xFFBBu);
    // The comparison is strict, so two names that differ only in case fail as duplicates. The end
    // mark takes part too, which forces it to sort after the buttons.
    for (size_t i = 0; i + 1 < all.size(); i++)
        EXPECT_LT(upperCompare(all[i].name, all[i + 1].name), 0) << all[i].name << " before " << all[i + 1].name;
    for (const Button &btn : all) {
        EXPECT_EQ(btn.reserved, 0u) << btn.name;
        // The last record is recognised by its address, which works only because the loop variable
        // is a reference into the vector.
        if (&btn != &all.back()) {
            EXPECT_NE(btn.command, 0xFFBBu) << btn.name;
            // Eight characters fill the 9-byte field. Both marker texts of name() are longer than
            // that, so a badly terminated bitmap name fails here as well.
            EXPECT_LE(btn.bitmap.size(), 8u) << btn.name;
        }
    }
}

TEST(ButtonTable, FieldsSitAtTheirOffsets)
{
    struct { const char *name; unsigned command; const char *bitmap; } cases[] = {
        {"ABOUT_BOX", 286, "DEFAULTB"},      {"SEARCH_EXECUTE", 140, "SRCHEXEC"},
        {"GO_BACK", 151, "GO__BACK"},        {"SXLMDI_BTN_01", 912, "SXLMDI1B"},
        {"SXLMDI_BTN_16", 927, "SXLMD16B"},  {"CREATE_HYPERLINK", 491, "LINK_END"},
        {"ZOOM_OUT", 501, "ZOOM_OUT"},       {"EXIT_SORVANIX", 112, "DEFAULTB"},
    };
    std::map<std::string, Button> byName;
    // A repeated name would overwrite the earlier record; the strict order checked in the test
    // above rules that out.
    for (const Button &b : buttons()) byName[b.name] = b;
    for (auto &c : cases) {
        // This must stop the test before the lookups below, since operator[] would insert an empty
        // button for a missing name.
        ASSERT_TRUE(byName.count(c.name)) << c.name;
        EXPECT_EQ(byName[c.name].command, c.command) << c.name;
        EXPECT_EQ(byName[c.name].bitmap, c.bitmap) << c.name;
    }
    // The application buttons stand among the others by the lookup's order:
    // '_' sorts after the letters once mapped to upper case.
    std::vector<Button> all = buttons();
    size_t first = 0;
    while (first < all.size() && all[first].name != "SXLMDI_BTN_01") first++;
    // The search leaves first at all.size() when the name is missing, and the neighbours could
    // then not be read.
    ASSERT_LT(first, all.size());
    EXPECT_EQ(all[first - 1].name, "STOP_RECORDING");
    // The sixteen application buttons fill the places first to first + 15, so place first + 16 is
    // the next button after them.
    EXPECT_EQ(all[first + 16].name, "VIEW_ENLARGE");
}

TEST(ButtonBarConfigurations, MasterListCountsMatchTheirTables)
{
    std::string m = table("BB_DEF_CONFIGS");
    // Seven bars and an end mark, 52 bytes each: the bar's title in 33 bytes, its table's name in
    // 17 and a 16-bit button count.
    ASSERT_EQ(m.size(), 8u * 52u);
    struct { const char *config, *table; unsigned count; } expected[] = {
        {"Button Bar Default", "BB_DEFAULT", 3},     {"Button Bar Book", "BB_BOOK", 13},
        {"Button Bar Collection", "BB_COLLECTION", 6}, {"Button Bar Graphic", "BB_GRAPHIC", 6},
        {"Button Bar CGM", "BB_CGM", 9},             {"Button Bar Note", "BB_NOTE", 7},
        {"Button Bar Journal", "BB_JOURNAL", 6},
    };
    // The button names from BTN_TABLE, against which the names in the bar tables are checked
    // below.
    std::set<std::string> known;
    for (const Button &b : buttons()) known.insert(b.name);
    unsigned records = 0;
    for (size_t i = 0; i < 7; i++) {
        size_t at = i * 52;
        EXPECT_EQ(name(m, at, 33), expected[i].config);
        EXPECT_EQ(name(m, at + 33, 17), expected[i].table);
        EXPECT_EQ(u16(m, at + 50), expected[i].count);
        std::string t = table(expected[i].table);
        // A bar record takes 21 bytes: slot (2), button name (17) and label id (2). The book bar's
        // 13 buttons therefore need 273 bytes.
        ASSERT_EQ(t.size(), expected[i].count * 21u) << expected[i].table;
        // Starts below zero so that slot 0 passes. Slots must rise strictly but may skip numbers,
        // and a skipped number is an empty place in the bar.
        int lastSlot = -1;
        for (size_t r = 0; r < t.size(); r += 21) {
            // The cast to int is needed: compared as unsigned, the starting value -1 would turn
            // into the largest number and every slot would fail.
            int slot = (int)u16(t, r);
            EXPECT_GT(slot, lastSlot) << expected[i].table;
            EXPECT_LE(slot, 63);
            lastSlot = slot;
            EXPECT_TRUE(known.count(name(t, r + 2, 17))) << name(t, r + 2, 17);
            unsigned label = u16(t, r + 19);
            // Labels are string ids. The range checked lies inside the library's button bar
            // strings, 2301 to 2337.
            EXPECT_GE(label, 2309u);
            EXPECT_LE(label, 2337u);
        }
        records += expected[i].count;
    }
    // 3 + 13 + 6 + 6 + 9 + 7 + 6 = 50 buttons over the seven bars.
    EXPECT_EQ(records, 50u);
    EXPECT_EQ(name(m, 7 * 52, 33), "ZZZ_FINAL_CONFIG");
    EXPECT_EQ(u16(m, 7 * 52 + 50), 0xFFBBu);
    // Slot 5 of the book bar is empty: the gap of half a button after History.
    std::string book = table("BB_BOOK");
    // Record number and slot part here: record 4 still holds slot 4, but record 5, at byte 105,
    // holds slot 6.
    EXPECT_EQ(u16(book, 4 * 21), 4u);
    EXPECT_EQ(u16(book, 5 * 21), 6u);
    EXPECT_EQ(name(book, 5 * 21 + 2, 17), "GO_BACK");
}

TEST(PreferenceTables, GroupsPointAtTheirItemTables)
{
    std::string g = table("SVNIX_GROUPS");
    // A group record has 76 bytes: index (2), flags (2), item table name (17), item count (2), an
    // empty name (17), a zero (2), section title (33) and a zero byte.
    ASSERT_EQ(g.size(), 6u * 76u);
    struct { unsigned flags; const char *items, *section; unsigned count; } groups[] = {
        {1, "BTNBAR_TABLE", "Button Bar General", 3}, {0, "BOOK_TABLE", "Book Window", 3},
        {1, "COLL_TABLE", "Collection Window", 3},    {1, "SEARCH_TABLE", "Searching", 3},
        {1, "JRNL_TABLE", "Journal Tool", 2},         {1, "MISC_TABLE", "General Preferences", 1},
    };
    for (unsigned i = 0; i < 6; i++) {
        size_t at = i * 76;
        EXPECT_EQ(u16(g, at), i);
        EXPECT_EQ(u16(g, at + 2), groups[i].flags) << i;
        EXPECT_EQ(name(g, at + 4, 17), groups[i].items);
        EXPECT_EQ(u16(g, at + 21), groups[i].count);
        EXPECT_EQ(name(g, at + 23, 17), "");
        EXPECT_EQ(u16(g, at + 40), 0u);
        EXPECT_EQ(name(g, at + 42, 33), groups[i].section);
        EXPECT_EQ((uint8_t)g[at + 75], 0u);
        // Ties the count in the group record to the table it names: three items of 46 bytes make
        // 138.
        EXPECT_EQ(table(groups[i].items).size(), groups[i].count * 46u) << groups[i].items;
    }
}

TEST(PreferenceTables, ItemsCarryKeysAndDefaults)
{
    struct { const char *table; unsigned item; const char *key; int def; } cases[] = {
        {"BTNBAR_TABLE", 1, "Style", 1},           {"BTNBAR_TABLE", 2, "Placement", 0},
        {"BOOK_TABLE", 0, "View Orientation", 2},  {"COLL_TABLE", 0, "View Orientation", 0},
        {"SEARCH_TABLE", 2, "Searches without Diacritics", 0},
        {"JRNL_TABLE", 1, "Playback Interval", 3}, {"MISC_TABLE", 0, "Confirm Exit", 0},
    };
    for (auto &c : cases) {
        std::string t = table(c.table);
        // An item record has 46 bytes: index at 0, type at 2, default at 4, a zero at 8, a zero
        // byte at 12 and the key in 33 bytes at 13.
        size_t at = c.item * 46;
        // Keeps the reads below inside the table. Item 2 of BTNBAR_TABLE starts at 92 and ends at
        // 138, exactly the table's size.
        ASSERT_LE(at + 46, t.size()) << c.table;
        EXPECT_EQ(u16(t, at), c.item);
        EXPECT_EQ(u16(t, at + 2), 0u) << "integer item";
        EXPECT_EQ(s32(t, at + 4), c.def) << c.key;
        EXPECT_EQ(s32(t, at + 8), 0);
        EXPECT_EQ((uint8_t)t[at + 12], 0u);
        EXPECT_EQ(name(t, at + 13, 33), c.key);
    }
}

TEST(PreferenceTables, DialogPagesNameTheirPictureTemplateAndTitle)
{
    std::string d = table("DLOG_GROUPS");
    // A page record has 38 bytes: index (2), picture name (17), template name (17) and the string
    // id of the title (2).
    ASSERT_EQ(d.size(), 5u * 38u);
    const char *bitmaps[] = {"BtnbarGroup", "BookGroup", "CollGroup", "SearchGroup", "JrnlGroup"};
    const char *pages[] = {"GRP_BTNBAR", "GRP_BOOK", "GRP_COLL", "GRP_SEARCH", "GRP_JOURNAL"};
    for (unsigned i = 0; i < 5; i++) {
        EXPECT_EQ(u16(d, i * 38), i);
        // Compared in the exact mixed case of the table. The pictures themselves are listed in
        // upper case, which works because Windows looks up resource names without regard to case.
        EXPECT_EQ(name(d, i * 38 + 2, 17), bitmaps[i]);
        EXPECT_EQ(name(d, i * 38 + 19, 17), pages[i]);
        EXPECT_EQ(u16(d, i * 38 + 36), 3201 + i);
    }
}

namespace {

struct Expected { std::string name; const char *kind; int width, height, bits; };

// Every picture of the library: the windows' sizes and depths.
std::vector<Expected> libraryPictures()
{
    std::vector<Expected> e;
    auto add = [&](const char *kind, int w, int h, int bits, std::initializer_list<const char *> names) {
        for (const char *n : names) e.push_back({n, kind, w, h, bits});
    };
    add("bitmap", 20, 12, 4, {"AL_DEFAULT"});
    add("bitmap", 21, 13, 4, {"AL_NOTE", "AL_BOOKMARK", "AL_HYPERLINK", "BOOK", "BOOKDIS", "COLL"});
    add("bitmap", 32, 32, 4, {"BOOKGROUP", "BTNBARGROUP", "COLLGROUP", "JRNLGROUP", "SEARCHGROUP"});
    add("bitmap", 26, 26, 4,
        {"BOOKMARK", "CGM_NEXT", "CGM_NEX_", "CGM_PREV", "CGM_PRE_", "CGMFIRST", "CGMFIRS_", "COLLECTN",
         "DEFAULTB", "EDIT_CUT", "EDIT_CU_", "EDITCOPY", "EDITPAST", "EDITUNDO", "EDITUND_", "FITTOWIN",
         "FITTOWI_", "GO__BACK", "GO__BAC_", "HELPCNTX", "HELPINDX", "LINK_END", "LINKSTRT", "MAKELINK",
         "MAKENOTE", "NEW_WIND", "NEWBKWIN", "OJOURNAL", "OPENBOOK", "OPENBOO_", "ORIGSIZE", "SRCHCNCL",
         "SRCHCNC_", "SRCHEXEC", "SRCHEXE_", "SRCHHIST", "SRCHHIS_", "SRCHNEXT", "SRCHNEX_", "SRCHPREV",
         "SRCHPRE_", "VIEWMULT", "ZOOM__IN", "ZOOM_OUT"});
    for (int n = 1; n <= 16; n++) {
        char stem[16];
        // Both formats give seven characters, SXLMDI9 or SXLMD10, so that the name with its B or _
        // is always eight long.
        snprintf(stem, sizeof stem, n < 10 ? "SXLMDI%d" : "SXLMD%d", n);
        e.push_back({std::string(stem) + "B", "bitmap", 2, 2, 4});
        e.push_back({std::string(stem) + "_", "bitmap", 2, 2, 4});
    }
    add("bitmap", 45, 35, 4, {"HWNPREV", "HWNNEXT", "HWNPLAY", "HWNSTOP", "HWNPAUSE", "HWNREC"});
    add("bitmap", 44, 35, 4, {"HWNREP"});
    add("bitmap", 45, 33, 8, {"HWNSNAP"});
    add("bitmap", 15, 12, 4, {"HWNUP", "HWNDOWN", "HWNGREY"});
    add("bitmap", 436, 247, 4, {"SVNIX_ABOUT_BMP", "SVNIX_ABOUT_ALT"});
    add("icon", 32, 32, 4,
        {"SVXWINICON", "BWNICO", "FTWINICON", "HWINICON", "BTNBAR_TOP", "BTNBAR_BOTTOM", "BTNBAR_LEFT",
         "BTNBAR_RIGHT", "TOC_TOP", "TOC_BOTTOM", "TOC_LEFT", "TOC_RIGHT", "COLL_VERT", "COLL_HORIZ",
         "SPLIT_BAR_FAT", "SPLIT_BAR_THIN", "LIBICON"});
    add("cursor", 32, 32, 1, {"CROSS", "HANDCURSOR"});
    return e;
}

// pictures.rc in one form: name -> file.
std::map<std::string, std::string> listedPictures(bool program)
{
    std::istringstream in(readFile(std::string(SXR_GEN_DIR) + "/pictures.rc"));
    std::map<std::string, std::string> out;
    std::string line;
    int branch = 0; // 0 both, 1 program, 2 library
    while (std::getline(in, line)) {
        // rfind with position 0 can match only at the start of the line, so this is a test for a
        // prefix.
        if (line.rfind("#ifdef SXR_PROGRAM", 0) == 0) { branch = 1; continue; }
        if (line.rfind("#else", 0) == 0) { branch = 2; continue; }
        if (line.rfind("#endif", 0) == 0) { branch = 0; continue; }
        if (line.empty() || line[0] == '/') continue;
        // Lines outside the conditional (branch 0) belong to both forms; the others count only for
        // the form whose branch they stand in.
        if ((branch == 1 && !program) || (branch == 2 && program)) continue;
        std::istringstream w(line);
        std::string n, kind, file;
        w >> n >> kind >> file;
        // Takes off the quotes round the path. The words are split at blanks, so the path itself
        // must hold none.
        file = file.substr(1, file.size() - 2);
        // Cuts through the first slash, so dir/a.bmp becomes a.bmp. Without a slash find gives
        // npos, npos + 1 wraps to 0 and the whole name stays.
        out[n] = file.substr(file.find('/') + 1);
    }
    return out;
}

// ok stays false until the checks in readHeader have passed. The hot spot stays at -1 for anything
// but a cursor.
struct Header { int width = 0, height = 0, bits = 0; bool ok = false; int hotX = -1, hotY = -1; };

// Reads back a BMP, ICO or CUR file: the DIB header of its (first) image.
Header readHeader(const std::string &f, const char *kind)
{
    Header h;
    size_t dib;
    if (strcmp(kind, "bitmap") == 0) {
        // 54 bytes are the 14-byte file header and the 40-byte DIB header, the least a BMP of this
        // kind can have.
        if (f.size() < 54 || f.compare(0, 2, "BM") != 0) return h;
        if ((size_t)s32(f, 2) != f.size()) return h;
        dib = 14;
    } else {
        unsigned type = strcmp(kind, "icon") == 0 ? 1 : 2;
        // 22 bytes are the 6-byte directory and one 16-byte entry. The type must match the kind,
        // and exactly one image is accepted.
        if (f.size() < 22 || u16(f, 0) != 0 || u16(f, 2) != type || u16(f, 4) != 1) return h;
        // In a cursor's directory entry these two words hold the hot spot; in an icon's they hold
        // planes and bit count, so they are read for cursors only.
        if (type == 2) { h.hotX = (int)u16(f, 10); h.hotY = (int)u16(f, 12); }
        dib = (size_t)s32(f, 18);
        // Offset plus length of the image must end exactly at the end of the file, so neither a
        // cut file nor trailing bytes pass.
        if ((size_t)s32(f, 14) + dib != f.size()) return h;
        if ((uint8_t)f[6] != 32 || (uint8_t)f[7] != 32) return h;
    }
    if (dib + 40 > f.size() || s32(f, dib) != 40) return h;
    h.width = s32(f, dib + 4);
    h.height = s32(f, dib + 8);
    h.bits = (int)u16(f, dib + 14);
    // An icon or cursor stores the height of the colour rows and the mask rows together, so 64
    // means a picture 32 high.
    if (strcmp(kind, "bitmap") != 0) h.height /= 2; // colour and mask
    h.ok = true;
    return h;
}

// Colour of pixel (x, y) of a 4-bit BMP (rows stored bottom-up).
void pixel4(const std::string &f, int x, int y, int rgb[3])
{
    int w = s32(f, 18), hgt = s32(f, 22);
    size_t bits = (size_t)s32(f, 10);
    // Rows are padded to whole 32-bit words. A width of 21 needs 84 bits, which makes 3 words or
    // 12 bytes; a width of 26 needs 104 bits, or 16 bytes.
    size_t stride = ((size_t)w * 4 + 31) / 32 * 4;
    uint8_t byte = (uint8_t)f[bits + (size_t)(hgt - 1 - y) * stride + (size_t)x / 2];
    // Two pixels share a byte, and the left one (even x) is in the high four bits.
    int index = x % 2 ? byte & 15 : byte >> 4;
    // The palette follows the 54 header bytes with four bytes a colour in the order blue, green,
    // red, so the copy below turns them round.
    size_t pal = 54 + (size_t)index * 4;
    rgb[0] = (uint8_t)f[pal + 2];
    rgb[1] = (uint8_t)f[pal + 1];
    rgb[2] = (uint8_t)f[pal];
}

} // namespace

TEST(Pictures, EveryPictureHasItsSizeAndDepth)
{
    std::map<std::string, std::string> listed = listedPictures(false);
    std::vector<Expected> expected = libraryPictures();
    int bitmaps = 0, icons = 0, cursors = 0;
    for (const Expected &e : expected) {
        ASSERT_TRUE(listed.count(e.name)) << e.name << " is not in the script";
        Header h = readHeader(pictureFile(listed[e.name]), e.kind);
        ASSERT_TRUE(h.ok) << e.name << ": the file does not read back";
        EXPECT_EQ(h.width, e.width) << e.name;
        EXPECT_EQ(h.height, e.height) << e.name;
        EXPECT_EQ(h.bits, e.bits) << e.name;
        bitmaps += strcmp(e.kind, "bitmap") == 0;
        icons += strcmp(e.kind, "icon") == 0;
        cursors += strcmp(e.kind, "cursor") == 0;
    }
    EXPECT_EQ(bitmaps, 101);
    EXPECT_EQ(icons, 17);
    EXPECT_EQ(cursors, 2);
    // Each expected name was found above, so equal counts leave no room for an extra picture in
    // the script.
    EXPECT_EQ(listed.size(), expected.size()) << "the library holds pictures nobody expects";
}

TEST(Pictures, TheProgramHasItsOwnAboutPicturesAndIcon)
{
    std::map<std::string, std::string> prog = listedPictures(true);
    struct { const char *name, *kind; int w, h; } own[] = {
        {"SVNIX_ABOUT_BMP", "bitmap", 362, 165}, {"SVNIX_ABOUT_ALT", "bitmap", 385, 320}, {"APPSVNIX", "icon", 32, 32}};
    for (auto &o : own) {
        ASSERT_TRUE(prog.count(o.name)) << o.name;
        Header h = readHeader(pictureFile(prog[o.name]), o.kind);
        ASSERT_TRUE(h.ok) << o.name;
        EXPECT_EQ(h.width, o.w) << o.name;
        EXPECT_EQ(h.height, o.h) << o.name;
    }
    EXPECT_EQ(listedPictures(false).count("APPSVNIX"), 0u);
    // The about pictures replace the library's under the same names, so only APPSVNIX adds to the
    // count.
    EXPECT_EQ(prog.size(), listedPictures(false).size() + 1);
}

TEST(Pictures, CursorHotSpotsLieOnTheirVisiblePixels)
{
    std::map<std::string, std::string> listed = listedPictures(false);
    struct { const char *name; int x, y; } cases[] = {{"CROSS", 15, 16}, {"HANDCURSOR", 11, 8}};
    for (auto &c : cases) {
        std::string f = pictureFile(listed[c.name]);
        Header h = readHeader(f, "cursor");
        ASSERT_TRUE(h.ok) << c.name;
        EXPECT_EQ(h.hotX, c.x) << c.name;
        EXPECT_EQ(h.hotY, c.y) << c.name;
        // The AND mask follows the 1-bit colour rows; 0 there is a drawn pixel.
        size_t dib = (size_t)s32(f, 18);
        // Past the 40-byte header come two palette entries (8 bytes) and 32 colour rows of 4
        // bytes; the mask starts after them.
        size_t mask = dib + 40 + 8 + 32 * 4;
        // Rows run bottom-up. For CROSS at (15, 16) that is row 15 and byte 1 of it, and the shift
        // by 7 - 15 % 8 = 0 picks its lowest bit.
        uint8_t byte = (uint8_t)f[mask + (size_t)(31 - c.y) * 4 + (size_t)c.x / 8];
        EXPECT_EQ((byte >> (7 - c.x % 8)) & 1, 0) << c.name << ": the hot spot is transparent";
    }
}

TEST(Pictures, BackgroundsUseTheColoursTreatedAsTransparent)
{
    std::map<std::string, std::string> listed = listedPictures(false);
    struct { const char *name; int r, g, b; } cases[] = {
        {"SRCHEXEC", 192, 192, 192}, {"SRCHEXE_", 192, 192, 192}, {"GO__BACK", 192, 192, 192},
        {"HWNPLAY", 192, 192, 192},  {"HWNUP", 192, 192, 192},    {"BOOK", 192, 192, 192},
        {"AL_NOTE", 192, 192, 192},  {"BOOKGROUP", 128, 128, 0},  {"SEARCHGROUP", 128, 128, 0},
    };
    for (auto &c : cases) {
        std::string f = pictureFile(listed[c.name]);
        int w = s32(f, 18), h = s32(f, 22);
        // The four corners stand for the background. They also reach the first and last stored row
        // and both ends of a row.
        int corners[4][2] = {{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}};
        for (auto &p : corners) {
            int rgb[3];
            pixel4(f, p[0], p[1], rgb);
            EXPECT_EQ(rgb[0], c.r) << c.name << " at " << p[0] << "," << p[1];
            EXPECT_EQ(rgb[1], c.g) << c.name;
            EXPECT_EQ(rgb[2], c.b) << c.name;
        }
    }
}

TEST(Pictures, PressedTwinsHaveTheirNormalPicture)
{
    std::map<std::string, std::string> listed = listedPictures(false);
    for (auto &[n, file] : listed) {
        // A twin has the eight-character name of its normal picture with the last character
        // replaced by an underscore: SRCHEXEC and SRCHEXE_.
        if (n.size() == 8 && n[7] == '_') {
            bool found = false;
            for (const Button &b : buttons())
                if (b.bitmap.size() == 8 && b.bitmap.substr(0, 7) == n.substr(0, 7)) found = true;
            EXPECT_TRUE(found) << n << " is the twin of no button's picture";
        }
    }
    // The other direction: a picture named by a button must be in the script. An empty bitmap name
    // is allowed.
    for (const Button &b : buttons()) {
        if (!b.bitmap.empty()) {
            EXPECT_TRUE(listed.count(b.bitmap)) << b.name << " shows " << b.bitmap;
        }
    }
}

// ImageMagick, a reader nobody here wrote, reads every picture at its size.
TEST(Pictures, AnIndependentReaderAgrees)
{
    std::map<std::string, std::string> listed = listedPictures(false);
    std::map<std::string, std::string> prog = listedPictures(true);
    listed.insert(prog.begin(), prog.end());
    // The doubled backslash leaves \n for identify to turn into a line end, and the quotes keep
    // the shell away from the format.
    std::string cmd = "identify -format '%f %w %h\\n'";
    for (auto &[n, file] : listed) cmd += " '" + std::string(SXR_GEN_DIR) + "/pictures/" + file + "'";
    // Error messages join the output, so they fail the sscanf check below and are shown in its
    // message.
    cmd += " 2>&1";
    FILE *p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::map<std::string, std::pair<int, int>> seen;
    char line[512];
    while (fgets(line, sizeof line, p)) {
        char f[256];
        int w, h;
        // The width 255 leaves room for the ending zero in f. A line that is not name, width and
        // height stops the test.
        ASSERT_EQ(sscanf(line, "%255s %d %d", f, &w, &h), 3) << "identify: " << line;
        seen[f] = {w, h};
    }
    // pclose returns the command's exit status, so a missing program or an unreadable picture
    // shows up here even when nothing was printed.
    ASSERT_EQ(pclose(p), 0) << "identify failed or is missing (package imagemagick)";
    for (auto &[n, file] : listed) {
        std::string kind = file.substr(file.rfind('.') + 1);
        ASSERT_TRUE(seen.count(file)) << file;
        // The map holds only file names, so the kind that readHeader needs is taken from the
        // extension.
        Header h = readHeader(pictureFile(file), kind == "bmp" ? "bitmap" : kind == "ico" ? "icon" : "cursor");
        EXPECT_EQ(seen[file].first, h.width) << file;
        EXPECT_EQ(seen[file].second, h.height) << file;
    }
}
