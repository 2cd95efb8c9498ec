// Button bar configurations over the generated tables and the resource
// script's labels, with scratch INI sections; geometry and hit tests for the
// four placements; the preference rules.
#include "app/buttonbar/barcfg.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <regex>
#include <string>

#include "core/os.h"
#include "tests/app/gentables.h"
#include "tests/support/testenv.h"

namespace {

// The string table of the resource script, id -> text.
std::map<uint32_t, std::string> scriptStrings()
{
    // If the script can't be opened the loop never runs and the map stays empty, so every label
    // lookup then answers null.
    std::map<uint32_t, std::string> out;
    std::ifstream in(TESTsourcePath("resources/sxr.rc"));
    // Takes lines shaped like 102, "Text": group 1 is the id and group 2 runs to the last quote on
    // the line, so quotes inside the text stay exactly as the script writes them. Lines of another
    // shape are passed over, and trailing blanks or a carriage return do no harm.
    std::regex line("^\\s*([0-9]+),\\s*\"(.*)\"\\s*$");
    std::string l;
    std::smatch m;
    // An id that appears twice keeps its later text.
    while (std::getline(in, l))
        if (std::regex_match(l, m, line)) out[(uint32_t)std::stoul(m[1])] = m[2];
    return out;
}

// Supplies the bar code with everything it asks of its surroundings: real generated tables, the
// script's labels and pictures on disk, with just the INI path under a test's control. Each test
// gets a fresh one through the fixture, so a changed path can't leak into the next test.
class TestEnv : public BarEnv {
public:
    GenTables tables;
    std::string ini;
    std::map<uint32_t, std::string> strings = scriptStrings();
    bool findTable(const char *type, const char *name, PrefSpan *out) override
    {
        return tables.find(type, name, out);
    }
    // An empty path is handed on as null, which is how a test says there is no INI file at all, as
    // opposed to an empty one.
    const char *iniPath() override { return ini.empty() ? nullptr : ini.c_str(); }
    const char *label(uint32_t id) override
    {
        // The returned text belongs to the map, so it stays valid as long as this environment
        // lives and the map isn't changed.
        auto it = strings.find(id);
        return it == strings.end() ? nullptr : it->second.c_str();
    }
    bool hasBitmap(const char *name) override
    {
        // A picture counts as present when its .bmp in the generated pictures directory can be
        // opened for reading.
        FILE *f = fopen((std::string(SXR_GEN_DIR) + "/pictures/" + name + ".bmp").c_str(), "rb");
        if (f) fclose(f);
        return f != nullptr;
    }
};

// "slot:label@position" for each button, then the filled map as slots.
std::string describe(const BarConfig &c)
{
    std::string s;
    for (int i = 0; i < c.count; i++)
        s += std::to_string(c.buttons[i].slot) + ":" + c.buttons[i].label + "@" +
             std::to_string(c.buttons[i].position) + " ";
    s += "|";
    // At most twelve map entries are printed, so expected strings stay short; what a longer bar
    // holds after that shows through the button positions alone.
    for (int p = 0; p < c.filled && p < 12; p++) s += " " + std::to_string(c.map[p]);
    return s;
}

class BarCfgTest : public ::testing::Test {
protected:
    TestEnv env;
    std::string dir;
    void SetUp() override
    {
        dir = TESTscratchDir("barcfg");
        // This sets just the path. Tests write the file themselves, and the name must match the
        // one given to PrefStore in the preference test.
        env.ini = TESTjoin(dir, "sorvanix.ini");
    }
};

TEST_F(BarCfgTest, ConfigurationsFromTheIniSectionOrTheDefaultTable)
{
    // Positions count half buttons: a button takes two and an empty slot one. In the default
    // configuration slot 0 fills 0 and 1, slots 1 to 22 are gaps at 2 to 23, so slot 23 starts at
    // 24 and slot 24 at 26. The map holds the slot number at each position, or -1 in a gap.
    struct {
        const char *ini;    // the file's text
        const char *config;
        int status;
        const char *expected;
    } cases[] = {
        {"", "Button Bar Default", 0, "0:Coll@0 23:Journal@24 24:Help@26 |"
                                      " 0 0 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1"},
        {"", "button bar book", 0, "0:Find@0 1:Prev@2 2:Next@4 3:Clear@6 4:History@8 6:GoBack@11 7:Copy@13 "
                                   "8:Paste@15 10:New@18 11:Mark@20 12:Note@22 13:StartLnk@24 14:EndLnk@26 |"
                                   " 0 0 1 1 2 2 3 3 4 4 -1 6"},
        // The user's section replaces the whole default: one button after five half gaps.
        {"[Button Bar Book]\r\nBUTTON5=GO_BACK,Back\r\n", "Button Bar Book", 0,
         "5:Back@5 | -1 -1 -1 -1 -1 5 5 -1 -1 -1 -1 -1"},
        // An unknown name leaves a half gap; a name without a label makes no button.
        {"[Button Bar Book]\r\nBUTTON0=NO_SUCH,X\r\nBUTTON1=go_back,Back,more\r\nBUTTON2=EDIT_COPY\r\n"
         "BUTTON3=EDIT_COPY,\r\nBUTTON4=EDIT_COPY_AND_MORE_THAN_16,Copy\r\n",
         "Button Bar Book", 0, "1:Back@1 | -1 1 1 -1 -1 -1 -1 -1 -1 -1 -1 -1"},
        {"[Button Bar Book]\r\nBUTTON0=NO_SUCH,X\r\n", "Button Bar Book", BAR_ERR_UNKNOWN, ""},
        {"", "Button Bar Nowhere", BAR_ERR_UNKNOWN, ""},
        {"", "", BAR_ERR_UNKNOWN, ""},
    };
    for (auto &c : cases) {
        ASSERT_TRUE(TESTwriteFile(env.ini, c.ini));
        BarConfig cfg;
        EXPECT_EQ(c.status, BARreadConfig(&cfg, c.config, &env)) << c.config << " / " << c.ini;
        // A refused configuration must come back with no buttons, and it is still passed to
        // BARfreeConfig like a good one.
        if (c.status == 0) EXPECT_EQ(c.expected, describe(cfg)) << c.ini;
        else EXPECT_EQ(0, cfg.count);
        BARfreeConfig(&cfg);
    }
}

TEST_F(BarCfgTest, WithoutAnIniFileTheDefaultTableServes)
{
    // Makes iniPath answer null, so the three buttons at slots 0, 23 and 24 can come only from the
    // tables.
    env.ini.clear();
    BarConfig cfg;
    ASSERT_EQ(0, BARreadConfig(&cfg, "Button Bar Default", &env));
    EXPECT_EQ(3, cfg.count);
    EXPECT_EQ(102, cfg.buttons[0].command);
    EXPECT_STREQ("COLLECTN", cfg.buttons[0].bitmap);
    BARfreeConfig(&cfg);
}

TEST_F(BarCfgTest, ButtonsFindTheirCommandsAndPressedTwins)
{
    PrefSpan t;
    ASSERT_TRUE(env.findTable("BTABLE", "BTN_TABLE", &t));
    BarTableEntry e;
    ASSERT_TRUE(BARlookup(t, "search_execute", &e));
    EXPECT_EQ(140, e.command);
    EXPECT_STREQ("SRCHEXEC", e.bitmap);
    ASSERT_TRUE(BARlookup(t, "ZOOM_OUT", &e));
    EXPECT_EQ(501, e.command);
    EXPECT_FALSE(BARlookup(t, "ZZZ_FINAL_BUTTON", &e));
    EXPECT_FALSE(BARlookup(t, "AAA", &e));
    ASSERT_TRUE(TESTwriteFile(env.ini, "[Button Bar Book]\r\nBUTTON0=SEARCH_EXECUTE,Find\r\nBUTTON1=EDIT_COPY,Copy\r\n"));
    BarConfig cfg;
    ASSERT_EQ(0, BARreadConfig(&cfg, "Button Bar Book", &env));
    // The pressed picture of SRCHEXEC has an underscore for its last letter.
    EXPECT_STREQ("SRCHEXE_", cfg.buttons[0].pressedBitmap);
    EXPECT_STREQ("EDITCOPY", cfg.buttons[1].pressedBitmap); // no twin: the normal picture
    BARfreeConfig(&cfg);
}

TEST_F(BarCfgTest, GeometryAndHitTestsForEachPlacement)
{
    BarConfig cfg;
    ASSERT_TRUE(TESTwriteFile(env.ini, "[B]\r\nBUTTON0=EDIT_COPY,Copy\r\nBUTTON2=EDIT_CUT,Cut\r\n"));
    ASSERT_EQ(0, BARreadConfig(&cfg, "B", &env)); // positions: 0-1 slot 0, 2 gap, 3-4 slot 2
    // Along the bar, a position is half of the button's length plus one: 31 gives 16, 43 gives 22
    // and 19 gives 10. Position 3 therefore starts at 48, 66 or 30. A hit divides the same way: x
    // 50 with text is 50 / 22 = 2, the gap, while with graphics it is 50 / 16 = 3, slot 2. The
    // expected button is an index into the configuration, so slot 2 is button 1.
    struct {
        int placement, style;
        int32_t extent;
        int32_t rect[4];        // of the button at position 3
        int32_t hitX, hitY;     // a point
        int button;             // that it hits
    } cases[] = {
        {BAR_TOP, BAR_STYLE_GRAPHICS, 31, {48, -1, 79, 30}, 50, 10, 1},
        {BAR_TOP, BAR_STYLE_TEXT, 19, {66, -1, 109, 18}, 30, 5, 0},
        {BAR_TOP, BAR_STYLE_TEXT, 19, {66, -1, 109, 18}, 50, 5, -1},   // the half gap
        {BAR_TOP, BAR_STYLE_TEXT, 19, {66, -1, 109, 18}, -1, 5, -1},
        {BAR_BOTTOM, BAR_STYLE_BOTH, 43, {66, 0, 109, 43}, 70, 40, 1},
        {BAR_BOTTOM, BAR_STYLE_BOTH, 43, {66, 0, 109, 43}, 70, 500, -1}, // below the window
        {BAR_LEFT, BAR_STYLE_GRAPHICS, 31, {-1, 48, 30, 79}, 10, 50, 1},
        {BAR_LEFT, BAR_STYLE_GRAPHICS, 31, {-1, 48, 30, 79}, 10, 1000, -1}, // beyond the map
        {BAR_RIGHT, BAR_STYLE_TEXT, 43, {0, 30, 43, 49}, 5, 15, 0},
        {BAR_RIGHT, BAR_STYLE_TEXT, 43, {0, 30, 43, 49}, 5, 25, -1},
    };
    for (auto &c : cases) {
        BarGeometry g = {};
        BARsetStyle(&g, c.style);
        ASSERT_EQ(0, BARsetPlacement(&g, c.placement));
        EXPECT_EQ(c.extent, BARextent(&g));
        int32_t r[4];
        BARbuttonRect(&g, 3, &r[0], &r[1], &r[2], &r[3]);
        EXPECT_EQ(std::vector<int32_t>(c.rect, c.rect + 4), std::vector<int32_t>(r, r + 4)) << c.placement;
        // The last two arguments are the window's size, which is why y 500 misses a bottom bar
        // although its x lies on a button.
        EXPECT_EQ(c.button, BARhitButton(&cfg, &g, c.hitX, c.hitY, 200, 200))
            << c.placement << " " << c.hitX << "," << c.hitY;
    }
    BarGeometry g = {};
    BARsetStyle(&g, BAR_STYLE_GRAPHICS);
    BARsetPlacement(&g, BAR_LEFT);
    // BAR_NOWHERE is refused with an error and leaves the placement alone, whereas an out-of-range
    // 9 is taken as the top. An out-of-range style likewise becomes BAR_STYLE_BOTH.
    EXPECT_EQ(BAR_ERR_PLACEMENT, BARsetPlacement(&g, BAR_NOWHERE));
    EXPECT_EQ(BAR_LEFT, g.placement);
    BARsetPlacement(&g, 9);
    EXPECT_EQ(BAR_TOP, g.placement);
    BARsetStyle(&g, 7);
    EXPECT_EQ(BAR_STYLE_BOTH, g.style);
    BARfreeConfig(&cfg);
}

TEST_F(BarCfgTest, PreferencesSetVisibilityPlacementAndStyle)
{
    // PrefStore is given a bare file name, so the Windows directory is pointed at the scratch
    // directory holding the INI file. The setting outlives this test unless it is reset at the
    // end.
    OSsetWindowsDir(dir.c_str());
    // Visible is kept in one byte, so 256 becomes 0 and hides the bar. The extent is measured
    // across the bar: text buttons give 19 at the top but 43 on the left.
    struct {
        const char *ini;
        uint8_t visible;
        int placement, style;
        int32_t extent;
    } cases[] = {
        {"", 1, BAR_TOP, BAR_STYLE_GRAPHICS, 31},
        {"Style=0\r\n", 1, BAR_TOP, BAR_STYLE_TEXT, 19},
        {"Visible=256\r\nPlacement=2\r\nStyle=0\r\n", 0, BAR_LEFT, BAR_STYLE_TEXT, 43},
        {"Placement=4\r\nStyle=9\r\n", 1, BAR_BOTTOM, BAR_STYLE_BOTH, 43}, // 4 refused: stays where it was
        {"Placement=-3\r\n", 1, BAR_TOP, BAR_STYLE_GRAPHICS, 31},
    };
    for (auto &c : cases) {
        ASSERT_TRUE(TESTwriteFile(env.ini, std::string("[Button Bar General]\r\n") + c.ini));
        OSrunAtExit();
        int st = -1;
        PrefStore store(&st, &env.tables, "svnix", "sorvanix.ini");
        ASSERT_EQ(0, st);
        BarGeometry g = {};
        // Starting at the bottom tells a refused placement, which stays there, from a missing or
        // negative one, which goes to the top.
        BARsetPlacement(&g, BAR_BOTTOM);
        // Neither 0 nor 1, so a value that was never written would fail the comparison.
        uint8_t visible = 7;
        bool styleChanged = false;
        EXPECT_EQ(0, BARapplyPreferences(&g, &visible, &store, true, &styleChanged));
        EXPECT_EQ(c.visible, visible) << c.ini;
        EXPECT_EQ(c.placement, g.placement) << c.ini;
        EXPECT_EQ(c.style, g.style) << c.ini;
        EXPECT_EQ(c.extent, BARextent(&g)) << c.ini;
        // A forced call reports a style change in every case, even when the style is the one
        // already set.
        EXPECT_TRUE(styleChanged);
        // Not forced and nothing different: the faces stay (a style outside
        // 0-2 differs from the one taken for it each time).
        EXPECT_EQ(0, BARapplyPreferences(&g, &visible, &store, false, &styleChanged));
        EXPECT_EQ(strstr(c.ini, "Style=9") != nullptr, styleChanged) << c.ini;
    }
    BarGeometry g = {};
    uint8_t visible = 0;
    bool styleChanged;
    // Without a store both calls return the error, but only the forced one falls back to defaults:
    // visible turns from 0 to 1 and the style becomes BAR_STYLE_BOTH.
    EXPECT_EQ(BAR_ERR_NO_STORE, BARapplyPreferences(&g, &visible, nullptr, false, &styleChanged));
    EXPECT_EQ(0, visible);
    EXPECT_EQ(BAR_ERR_NO_STORE, BARapplyPreferences(&g, &visible, nullptr, true, &styleChanged));
    EXPECT_EQ(1, visible);
    EXPECT_EQ(BAR_STYLE_BOTH, g.style);
    OSsetWindowsDir(nullptr);
    OSrunAtExit();
}

} // namespace
