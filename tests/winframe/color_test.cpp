// The colour table against WIN.INI and program INI fixtures: number formats,
// names, the 1-bit rule, the cache and its error reports.
#include "winframe/color.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/err.h"
#include "core/os.h"
#include "tests/support/testenv.h"
#include "winframe/pcatalog.h"

namespace {

std::vector<std::pair<int, std::string>> _reports;

void _collect(intptr_t, const char *, const char *text, int number) { _reports.push_back({number, text}); }

int _count(int number)
{
    int n = 0;
    for (auto &r : _reports) n += r.first == number;
    return n;
}

class ColorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        _reports.clear();
        ERRsetCallback(nullptr, _collect, 0);
        ERRsetLog(nullptr, nullptr);
        dir = TESTscratchDir("color");
        ASSERT_TRUE(TESTwriteFile(TESTjoin(dir, "WIN.INI"),
                                  "[Colors]\r\nink=0 0 128\r\nhot = 300 0 0\r\nspare=12 34\r\n"));
        ASSERT_TRUE(TESTwriteFile(TESTjoin(dir, "sorvanix.ini"),
                                  "[colors]\r\npaper=250 240 230\r\nink=1 2 3\r\n"));
        OSsetWindowsDir(dir.c_str());
        ASSERT_TRUE(OSsetIniFile(TESTjoin(dir, "sorvanix.ini").c_str()));
    }
    void TearDown() override
    {
        ERRsetCallback(nullptr, nullptr, 0);
        OSsetWindowsDir(nullptr);
        OSrunAtExit();
    }
    std::string dir;
};

TEST_F(ColorTest, TextsBecomeColours)
{
    struct Case {
        const char *text;
        bool understood;
        Pcolorref value;
    } cases[] = {
        {"#fff000", true, 0x0000F0FF},     // two digits a component
        {"#FFF000", true, 0x0000F0FF},
        {"#abc", true, PcolorRGB(10, 11, 12)}, // one digit, not scaled
        {"#fff000fff", true, PcolorRGB(0xFF, 0x00, 0xFF)}, // 12-bit components
        {"#0f0", true, PcolorRGB(0, 15, 0)},
        {"# 1 2 3", true, PcolorRGB(0, 0, 0)}, // blanks before digits are skipped, as scanf does
        {"#12", false, 0},
        {"#", false, 0},
        {"#g00", false, 0},
        {"ink", true, PcolorRGB(0, 0, 128)},   // WIN.INI first
        {"INK", true, PcolorRGB(0, 0, 128)},   // keys without regard to case
        {"paper", true, PcolorRGB(250, 240, 230)}, // then the program's INI file
        {"hot", false, 0},                      // 300 is no component; not a name either
        {"spare", false, 0},                    // two numbers only
        {"White", true, 0x00FFFFFF},
        {"BLACK", true, 0x00000000},
        {"threshold", true, 0x00024000},
        {"purple", false, 0},
        {"", false, 0},
    };
    Pcolors colors(24, nullptr);
    for (const Case &c : cases) {
        Pcolorref v = 0xDEADBEEF;
        EXPECT_EQ(colors.parse(c.text, &v), c.understood) << c.text;
        if (c.understood) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}

TEST_F(ColorTest, LookupCachesEachTextAndReportsUnknownOnce)
{
    Pcolors colors(24, nullptr);
    PcolorNode *a = colors.lookup("#fff000"), *b = colors.lookup("#FFF000");
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b); // two entries of one value
    EXPECT_EQ(a->value, b->value);
    EXPECT_EQ(colors.lookup("#fff000"), a);
    EXPECT_STREQ(a->name, "#fff000");
    EXPECT_EQ((void *)a, (void *)&a->value); // a node serves as a colour pointer

    _reports.clear();
    PcolorNode *hot = colors.lookup("hot");
    ASSERT_TRUE(hot);
    EXPECT_EQ(hot->value, 0u);
    EXPECT_EQ(colors.lookup("hot"), hot);
    EXPECT_EQ(_count(PCOLOR_ERR_UNKNOWN), 1);

    // A long unknown text: one node under the whole text, both reports once.
    std::string longText(40, 'q');
    _reports.clear();
    PcolorNode *l1 = colors.lookup(longText.c_str());
    PcolorNode *l2 = colors.lookup(longText.c_str());
    ASSERT_TRUE(l1);
    EXPECT_EQ(l1, l2);
    EXPECT_EQ(strlen(l1->name), 32u);
    EXPECT_EQ(_count(PCOLOR_ERR_LONG), 1);
    EXPECT_EQ(_count(PCOLOR_ERR_UNKNOWN), 1);
    // A text that shares its first 32 characters is another colour.
    std::string other = std::string(32, 'q') + "#";
    EXPECT_NE(colors.lookup(other.c_str()), l1);
}

TEST_F(ColorTest, CallersTextIsLeftUnchanged)
{
    Pcolors colors(24, nullptr);
    char text[] = "WhItE";
    ASSERT_TRUE(colors.lookup(text));
    EXPECT_STREQ(text, "WhItE");
    // A literal lives in read-only memory: a write would fault.
    static const char *const literal = "BLACK";
    EXPECT_EQ(colors.lookup(literal)->value, 0u);
    EXPECT_STREQ(literal, "BLACK");
}

TEST_F(ColorTest, LookupRgbNamesTheHexText)
{
    Pcolors colors(24, nullptr);
    PcolorNode *n = colors.lookupRGB(300, 0, 0);
    ASSERT_TRUE(n);
    EXPECT_STREQ(n->name, "#ff0000");
    EXPECT_EQ(n->value, PcolorRGB(255, 0, 0));
    EXPECT_EQ(colors.lookup("#ff0000"), n);
    EXPECT_STREQ(colors.lookupRGB(1, 2, 255)->name, "#0102ff");
}

TEST_F(ColorTest, OneBitDisplayMapsAtTheThreshold)
{
    struct Case {
        const char *text;
        Pcolorref value;
    } cases[] = {
        {"white", 0x00FFFFFF}, {"black", 0}, {"#000080", 0x00FFFFFF}, {"#404000", 0},
        {"#004002", 0},          // 0x00024000 itself is not above the threshold
        {"#014002", 0x00FFFFFF}, // one above it
        {"ink", 0x00FFFFFF},
    };
    Pcolors colors(1, nullptr);
    for (const Case &c : cases) EXPECT_EQ(colors.lookup(c.text)->value, c.value) << c.text;
    Pcolors deep(8, nullptr);
    EXPECT_EQ(deep.lookup("#000080")->value, 0x00800000u);
}

TEST_F(ColorTest, IniBlacksAndWhitesBecomeTheTablesOwn)
{
    // A user who redefines "white" changes the white of the 1-bit rule.
    ASSERT_TRUE(TESTwriteFile(TESTjoin(dir, "WIN.INI"), "[colors]\r\nwhite=255 255 0\r\n"));
    Pcolors colors(1, nullptr);
    EXPECT_EQ(colors.white()->value, PcolorRGB(255, 255, 0));
    EXPECT_EQ(colors.lookup("#808080")->value, PcolorRGB(255, 255, 0));
}

Pcolorref _fakeSystem(int index) { return index == PCOLOR_SYS_WINDOW ? 0x00112233 : 0x00445566; }

TEST_F(ColorTest, SystemNodesAndContrast)
{
    Pcolors colors(24, _fakeSystem);
    EXPECT_EQ(colors.systemText()->value, 0x00445566u);
    EXPECT_EQ(colors.systemBackground()->value, 0x00112233u);
    EXPECT_EQ(PcolorLuminance(PcolorRGB(255, 255, 255)), 89 + 150 + 16);
    EXPECT_EQ(PcolorLuminance(PcolorRGB(100, 0, 0)), 35);
    Pcolorref red = PcolorRGB(100, 0, 0), dark = PcolorRGB(10, 0, 0), near = PcolorRGB(80, 0, 0);
    EXPECT_EQ(Pcolors::pickContrasting(&red, &dark, 7), red);  // 35 against 3
    EXPECT_EQ(Pcolors::pickContrasting(&red, &near, 7), 7u);   // 35 against 28
    EXPECT_EQ(Pcolors::pickContrasting(nullptr, &near, 7), 7u);
    // The rule of the selection highlight: 24 apart is too close, 25 is not.
    struct Case {
        Pcolorref a, b;
        bool contrasts;
    } cases[] = {{PcolorRGB(0, 0, 0), PcolorRGB(0, 42, 0), false},  // 0 and 24
                 {PcolorRGB(0, 0, 0), PcolorRGB(0, 43, 0), true},   // 0 and 25
                 {PcolorRGB(0, 43, 0), PcolorRGB(0, 0, 0), true},
                 {PcolorRGB(0, 0, 128), PcolorRGB(0, 0, 0), false}, // blue counts little: 8
                 {PcolorRGB(255, 255, 255), PcolorRGB(0, 0, 128), true}};
    for (const Case &c : cases) EXPECT_EQ(PcolorContrasts(c.a, c.b), c.contrasts) << std::hex << c.a << " " << c.b;
}

TEST_F(ColorTest, NamesCountWithoutAProgramIniFile)
{
    std::string empty = TESTscratchDir("color-none");
    OSrunAtExit(); // forgets the INI file
    OSsetWindowsDir(empty.c_str());
    _reports.clear();
    Pcolors colors(24, nullptr);
    EXPECT_EQ(colors.white()->value, 0x00FFFFFFu);
    EXPECT_EQ(colors.lookup("Black")->value, 0u);
    EXPECT_EQ(colors.lookup("#abc")->value, PcolorRGB(10, 11, 12));
    EXPECT_EQ(_count(PCOLOR_ERR_UNKNOWN), 0);
    EXPECT_EQ(colors.lookup("paper")->value, 0u);
    EXPECT_EQ(_count(PCOLOR_ERR_UNKNOWN), 1);
}

// Strings of a language library as a table of ids.
struct TableStrings : PstringSource {
    std::vector<std::pair<uint32_t, std::string>> table;
    int loadString(uint32_t id, char *buffer, int size) override
    {
        for (auto &e : table)
            if (e.first == id) {
                snprintf(buffer, (size_t)size, "%s", e.second.c_str());
                return (int)strlen(buffer);
            }
        return 0;
    }
};

// The names, the INI section and the "missing" answer are the library's
// strings 2101-2111, so a translated library changes them; without them the
// table parses nothing, reports 2101 for every text and has no black or white.
TEST_F(ColorTest, TextsComeFromTheLanguageLibrary)
{
    ASSERT_TRUE(TESTwriteFile(TESTjoin(dir, "WIN.INI"), "[Farben]\r\ntinte=0 0 128\r\n[Colors]\r\ntinte=9 9 9\r\n"));
    TableStrings german;
    german.table = {{2101, "weiss"}, {2102, "schwarz"}, {2103, "schwelle"}, {2104, "Farben"},
                    {2105, "#%3x%3x%3x"}, {2106, "#%2x%2x%2x"}, {2107, "#%1x%1x%1x"}, {2108, "%u %u %u"},
                    {2109, "#%2.2x%2.2x%2.2x"}, {2110, "Farbknoten"}, {2111, "Fehlt"}};
    {
        Pcolors colors(24, nullptr, &german);
        ASSERT_TRUE(colors.hasCatalog());
        Pcolorref v = 1;
        EXPECT_TRUE(colors.parse("Weiss", &v));
        EXPECT_EQ(0x00FFFFFFu, v);
        EXPECT_TRUE(colors.parse("SCHWARZ", &v));
        EXPECT_EQ(0u, v);
        EXPECT_FALSE(colors.parse("white", &v)) << "the English name under a German library";
        EXPECT_TRUE(colors.parse("tinte", &v)) << "the library's INI section";
        EXPECT_EQ(PcolorRGB(0, 0, 128), v);
        EXPECT_TRUE(colors.parse("#abc", &v));
        ASSERT_TRUE(colors.white());
        EXPECT_STREQ("weiss", colors.white()->name);
        EXPECT_EQ(0x00FFFFFFu, colors.white()->value);
    }
    TableStrings empty;
    _reports.clear();
    {
        Pcolors colors(24, nullptr, &empty);
        EXPECT_FALSE(colors.hasCatalog());
        Pcolorref v = 1;
        EXPECT_FALSE(colors.parse("#abc", &v));
        EXPECT_EQ(nullptr, colors.black());
        EXPECT_EQ(nullptr, colors.white());
        _reports.clear();
        PcolorNode *n = colors.lookup("#fff000");
        ASSERT_TRUE(n);
        EXPECT_EQ(0u, n->value);
        EXPECT_EQ(1, _count(PCOLOR_ERR_UNKNOWN));
    }
    // Without a source the table has the built-in English texts.
    Pcolors builtIn(24, nullptr);
    EXPECT_TRUE(builtIn.hasCatalog());
    ASSERT_TRUE(builtIn.black());
    EXPECT_STREQ("black", builtIn.black()->name);
}

} // namespace
