// Units, number formats and dates of the script library, as case tables.
#include "style/fnunit.h"

#include "core/os.h"
#include "tests/style/fntest.h"

TEST(FnUnit, TableHoldsFiftyTwoUnits)
{
    int n = 0;
    // The table carries no length: the walk stops at the row named #END#, which is not counted and
    // which a look-up treats as unknown, giving 0.
    for (const FnUnit *u = FNunits(); strcmp(u->name, "#END#") != 0; u++) n++;
    EXPECT_EQ(n, 52);
    // Points are the printer's 72.27 to the inch, and the unit is spelled inch; the short form in
    // is not a unit.
    EXPECT_FLOAT_EQ(FNunitPoints("inch"), 72.27f);
    EXPECT_EQ(FNunitPoints("in"), 0.0f);
    EXPECT_EQ(FNunitPoints("#END#"), 0.0f);
    // Metric units follow the meter, inch units the inch.
    EXPECT_NEAR(FNunitPoints("m") / FNunitPoints("mm"), 1000.0, 1e-3);
    EXPECT_NEAR(FNunitPoints("foot") / FNunitPoints("inch"), 12.0, 1e-5);
    EXPECT_NEAR(FNunitPoints("m"), 72.27 / 0.0254, 1e-3);
}

TEST(FnUnit, Points)
{
    // A value goes to points and then to the unit of the third argument: 2 cm is 2 / 2.54 * 72.27
    // = 56.9055. A number in the unit's place is a factor, 3 * 2.5 = 7.5, and an unknown target
    // leaves the result in points.
    FNTESTrun({
        {"TOPOINTS", {"1", "inch"}, "72.27", 0},
        {"TOPOINTS", {"2", "cm"}, "56.9055", 0},
        {"TOPOINTS", {"72.27", "pt", "inch"}, "1", 0},
        {"TOPOINTS", {"1", "mm", "inch"}, "0.0393701", 0},
        {"TOPOINTS", {"10", "Pt"}, "10", FNTEST_FORMATTED},
        {"TOPOINTS", {"10", "in", "pt"}, "10", FNTEST_FORMATTED},
        {"TOPOINTS", {"3", "2.5"}, "7.5", 0},
        {"TOPOINTS", {"", "cm"}, "0", 0},
        {"TOPOINTS", {"12pt"}, "12pt", FN_ERR_COUNT},
        {"TOPOINTS", {"1", "AU"}, "4.25691e+14", 0},
        {"TOPOINTS", {"1", "inch", "bogus"}, "72.27", 0},
        {"POINTS", {"1", "pica"}, "12.045", 0},
        {"TOPOINTS", {"-2", "twip"}, "-0.1", 0},
    });
}

TEST(FnUnit, Formats)
{
    // The letter style repeats one letter, so 53 = 2 * 26 + 1 gives aaa and the limit of ten
    // letters is 260. letter2 counts like the columns of a spreadsheet, up to 26 * 26 + 26 = 702.
    // Past its limit a style gives the plain number in parentheses. Values are cut to 16 bits:
    // 70000 - 65536 = 4464, and -1 in hex is ffff.
    FNTESTrun({
        {"FORMAT", {"1", "letter"}, "a", 0},
        {"FORMAT", {"27", "letter"}, "aa", 0},
        {"FORMAT", {"53", "letter"}, "aaa", 0},
        {"FORMAT", {"260", "letter"}, std::string(10, 'z'), 0},
        {"FORMAT", {"261", "letter"}, "(261)", 0},
        {"FORMAT", {"0", "letter"}, "(0)", 0},
        {"FORMAT", {"2", "Letter"}, "B", 0},
        {"FORMAT", {"27", "letter2"}, "aa", 0},
        {"FORMAT", {"26", "letter2"}, "z", 0},
        {"FORMAT", {"52", "letter2"}, "az", 0},
        {"FORMAT", {"53", "letter2"}, "ba", 0},
        {"FORMAT", {"702", "letter2"}, "zz", 0},
        {"FORMAT", {"703", "letter2"}, "(703)", 0},
        {"FORMAT", {"1994", "roman"}, "mcmxciv", 0},
        {"FORMAT", {"1994", "ROMAN"}, "MCMXCIV", 0},
        {"FORMAT", {"14", "Roman"}, "XIV", 0},
        {"FORMAT", {"4500", "roman"}, "mmmmd", 0},
        {"FORMAT", {"4501", "roman"}, "(4501)", 0},
        {"FORMAT", {"0", "roman"}, "(0)", 0},
        {"FORMAT", {"0", "base64"}, "", 0},
        {"FORMAT", {"1", "base64"}, "b", 0},
        {"FORMAT", {"255", "hex"}, "ff", 0},
        {"FORMAT", {"255", "HEX"}, "FF", 0},
        {"FORMAT", {"255", "Base16"}, "FF", 0},
        {"FORMAT", {"-1", "hex"}, "ffff", 0},
        {"FORMAT", {"8", "octal"}, "10", 0},
        {"FORMAT", {"-1", "base8"}, "177777", 0},
        {"FORMAT", {"255", "base2"}, "11111111", 0},
        {"FORMAT", {"255", "base37"}, "(255)", 0},
        {"FORMAT", {"35", "base36"}, "z", 0},
        {"FORMAT", {"0", "base2"}, "", 0},
        {"FORMAT", {"-5", "base2"}, "", 0},
        {"FORMAT", {"7", "decimal"}, "7", 0},
        {"FORMAT", {"70000", "decimal"}, "4464", 0},
        {"FORMAT", {"-7", "decimal"}, "-7", 0},
        {"FORMAT", {"5", "bogus"}, "5", FN_ERR_STYLE},
        {"FORMAT", {"", "roman"}, "0", 0},
        {"FORMAT", {"12"}, "12", FN_ERR_COUNT},
    });
}

// The clock function takes no argument, so the test hands it the time through this variable.
static int64_t _fixedTime;
static int64_t _fixedClock(void)
{
    return _fixedTime;
}

TEST(FnUnit, DatesOfAFixedClock)
{
    OSsetClock(_fixedClock);
    _fixedTime = 794577600; // 1995-03-07 12:00:00 UTC, the same date in every zone within 11 hours
    FNTESTrun({
        {"DATE", {}, "1995-03-07", 0},
        {"DATE", {""}, "1995-03-07", 0},
        {"DATE", {"iso"}, "1995-03-07", 0},
        {"DATE", {"us"}, "03/07/95", 0},
        {"DATE", {"UK"}, "07/03/95", 0},
        {"DATE", {"julian"}, "1995-066", 0},
        {"DATE", {"year"}, "1995", 0},
        {"DATE", {"mon"}, "3", 0},
        {"DATE", {"MONTH"}, "3", 0},
        {"DATE", {"wday"}, "2", 0},
        {"DATE", {"mday"}, "7", 0},
        {"DATE", {"yday"}, "66", 0},
        {"DATE", {"long"}, "794577600", 0},
        {"DATE", {"bogus"}, "1995-03-07", FN_ERR_NOT_NUMBER},
        {"DATE", {"iso", "x"}, "1995-03-07", FN_ERR_COUNT},
    });
    std::string c = FNTESTcall("DATE", {"c"});
    ASSERT_EQ(c.size(), 24u) << c;
    // The 24 characters are weekday, month and day (0 to 10), the time (11 to 18) and the year
    // from 19. The hour depends on the local zone, so of the time just a colon is checked.
    EXPECT_EQ(c.substr(0, 11), "Tue Mar  7 ");
    EXPECT_EQ(c.substr(19), " 1995");
    EXPECT_EQ(c[13], ':');
    std::string dst = FNTESTcall("DATE", {"isdst"});
    EXPECT_TRUE(dst == "TRUE" || dst == "FALSE");
    _fixedTime = 952430400; // 2000-03-07
    // The us form prints the years since 1900, so 2000 gives 100.
    EXPECT_EQ(FNTESTcall("DATE", {"us"}), "03/07/100");
    _fixedTime = 915192000; // 1999-01-01
    EXPECT_EQ(FNTESTcall("DATE", {"yday"}), "1");
    EXPECT_EQ(FNTESTcall("DATE", {"wday"}), "5");
    // The clock is set for the whole process; left in place, it would give later tests a day in
    // 1999.
    OSsetClock(nullptr);
}
