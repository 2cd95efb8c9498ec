// Times and dates from WIN.INI [intl]. The keys are written into the WIN.INI
// the build reads (natively a fixture in a scratch Windows directory, under
// Wine the prefix's own, whose keys are restored afterwards). Times are made
// by mktime from local fields, so the time zone does not matter.
#include "winframe/pintl.h"

#include <gtest/gtest.h>

#include <ctime>
#include <map>
#include <string>

#include "core/os.h"
#include "tests/support/testenv.h"
#include "winframe/pstatus.h"

namespace {

// SetUp saves and removes these keys and TearDown restores them, so a key set by a test has to be
// listed here to be put back.
const char *const kKeys[] = {"iTime", "iTLZero", "sTime", "iDate", "sDate", "s1159", "s2359"};

// Sets [intl] keys for one test and puts back what was there.
class IntlKeys : public testing::Test {
protected:
    void SetUp() override
    {
        // The scratch directory has to be in force before the loop below, or the loop would clear
        // the keys of whatever WIN.INI was read until then.
        if (!TESTisWin64()) {
            std::string dir = TESTscratchDir("pintl_windir");
            ASSERT_TRUE(TESTwriteFile(TESTjoin(dir, "WIN.INI"), "[intl]\r\n"));
            OSsetWindowsDir(dir.c_str());
        }
        for (const char *k : kKeys) {
            char buf[64];
            // A marker no real value has tells a missing key from an empty one.
            OSreadProfile(nullptr, "intl", k, "\x01", buf, sizeof buf);
            saved[k] = buf;
            // Each key is cleared once it has been saved, so a test starts from the defaults and
            // depends only on the keys it sets itself.
            OSwriteProfile(nullptr, "intl", k, nullptr);
        }
    }
    void TearDown() override
    {
        // The marker turns back into a null value, which leaves the key missing as before, while a
        // key that was present but empty is written back empty.
        for (auto &kv : saved)
            OSwriteProfile(nullptr, "intl", kv.first.c_str(), kv.second == "\x01" ? nullptr : kv.second.c_str());
        // The directory is put back last, because the loop above must write to the same WIN.INI
        // that SetUp read.
        if (!TESTisWin64()) OSsetWindowsDir(nullptr);
    }
    void set(const char *key, const char *value) { ASSERT_TRUE(OSwriteProfile(nullptr, "intl", key, value)); }
    std::map<std::string, std::string> saved;
};

// struct tm counts years from 1900 and months from 0: 1995, 7, 4 is stored as 95, 6, 4. The
// seconds stay 0.
int64_t localTime(int year, int month, int day, int hour, int minute)
{
    struct tm t = {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    // With -1, mktime works out itself whether summer time is in force. A fixed 0 could move a
    // July time by an hour.
    t.tm_isdst = -1;
    return (int64_t)mktime(&t);
}

// Asks for the time alone by passing null for the date. The text is a block the caller frees, so
// it is copied into a string first. A missing text becomes "(null)", which shows up in the
// caller's comparison.
std::string timeOf(const Pintl &p, int64_t t)
{
    char *text = nullptr;
    // EXPECT and not ASSERT, since ASSERT can only be used in a function that returns void.
    EXPECT_EQ(P_OK, p.format(t, &text, nullptr));
    std::string s = text ? text : "(null)";
    OSfree(text);
    return s;
}

std::string dateOf(const Pintl &p, int64_t t)
{
    char *text = nullptr;
    EXPECT_EQ(P_OK, p.format(t, nullptr, &text));
    std::string s = text ? text : "(null)";
    OSfree(text);
    return s;
}

TEST_F(IntlKeys, DefaultsWithoutKeys)
{
    int st = -1;
    Pintl p(&st);
    EXPECT_EQ(P_OK, st);
    // The arguments are hour, separator, minute and suffix: 1, ":", 5 and "PM" give "1:05 PM".
    // Only the minute is padded.
    EXPECT_STREQ("%d%s%02d %s", p.timeFormat);
    EXPECT_EQ("1:05 PM", timeOf(p, localTime(1995, 7, 4, 13, 5)));
    EXPECT_EQ("7/04/95", dateOf(p, localTime(1995, 7, 4, 13, 5)));
}

TEST_F(IntlKeys, TimeTextsFollowClockKindAndLeadingZero)
{
    // On the 12-hour clock 13 becomes 1, while 0 and 12 both show as 12 and differ only in the
    // suffix. iTLZero pads the hour alone; the minute has two digits in each row.
    struct {
        const char *iTime, *iTLZero, *sTime;
        int hour, minute;
        const char *want;
    } cases[] = {
        {"0", "0", ":", 13, 5, "1:05 PM"},
        {"0", "1", ":", 13, 5, "01:05 PM"},
        {"1", "0", ":", 13, 5, "13:05"},
        {"1", "1", ":", 9, 7, "09:07"},
        {"1", "0", ".", 9, 7, "9.07"},
        {"0", "0", ":", 0, 0, "12:00 AM"},   // midnight
        {"0", "0", ":", 12, 0, "12:00 PM"},  // noon
        {"0", "0", ":", 11, 59, "11:59 AM"},
        {"0", "0", ":", 23, 59, "11:59 PM"},
        {"1", "0", ":", 0, 0, "0:00"},
        {"2", "0", ":", 13, 5, "1:05 PM"},   // any kind but 1 is the 12-hour clock
    };
    // Each row writes all three keys, so nothing carries over from the row before, and the Pintl
    // is made only after them so that it sees this row's settings.
    for (auto &c : cases) {
        set("iTime", c.iTime);
        set("iTLZero", c.iTLZero);
        set("sTime", c.sTime);
        int st;
        Pintl p(&st);
        EXPECT_EQ(c.want, timeOf(p, localTime(1995, 7, 4, c.hour, c.minute)))
            << "iTime " << c.iTime << " iTLZero " << c.iTLZero << " " << c.hour << ":" << c.minute;
    }
}

TEST_F(IntlKeys, SuffixesComeFromTheSettings)
{
    set("s1159", "vorm");
    set("s2359", "nachm");  // longer than 4 characters: cut as the record holds them
    int st;
    Pintl p(&st);
    EXPECT_EQ("9:30 vorm", timeOf(p, localTime(2001, 1, 2, 9, 30)));
    EXPECT_EQ("9:30 nach", timeOf(p, localTime(2001, 1, 2, 21, 30)));
}

TEST_F(IntlKeys, DateTextsFollowOrderAndSeparator)
{
    // iDate 0 gives month-day-year, 1 day-month-year and 2 year-month-day. The year is cut to two
    // digits, so 2005 in front reads "5", but 2000 at the end reads "00" because only the first
    // number goes unpadded.
    struct {
        const char *iDate, *sDate;
        int y, m, d;
        const char *want;
    } cases[] = {
        {"0", "/", 1995, 7, 4, "7/04/95"},
        {"1", ".", 1995, 7, 4, "4.07.95"},
        {"2", "-", 1995, 7, 4, "95-07-04"},
        {"2", "-", 2005, 12, 31, "5-12-31"},   // the first number has no leading zero
        {"0", "/", 2000, 1, 1, "1/01/00"},
        {"7", "/", 1995, 7, 4, "7/04/95"},     // an unknown order reads as month-day-year
    };
    for (auto &c : cases) {
        set("iDate", c.iDate);
        set("sDate", c.sDate);
        int st;
        Pintl p(&st);
        EXPECT_EQ(c.want, dateOf(p, localTime(c.y, c.m, c.d, 12, 0))) << c.iDate << c.sDate;
    }
}

TEST_F(IntlKeys, DigitDatesKeepTheirZeros)
{
    // Six digits are read as YYMMDD and eight as YYYYMMDD, whose century is dropped. Unlike
    // format, the first number keeps its zero: 4 July gives "07/04/95" here and "7/04/95" there.
    struct {
        const char *iDate, *digits;
        int status;
        const char *want;
    } cases[] = {
        {"0", "950704", P_OK, "07/04/95"},
        {"0", "19950704", P_OK, "07/04/95"},
        {"1", "950704", P_OK, "04/07/95"},
        {"2", "20010203", P_OK, "01/02/03"},
        {"0", "950004", P_ERR_DATE_TEXT, nullptr},  // month 00
        {"0", "950700", P_ERR_DATE_TEXT, nullptr},  // day 00
        {"0", "9507041", P_ERR_DATE_TEXT, nullptr}, // 7 characters
        {"0", "9507", P_ERR_DATE_TEXT, nullptr},
        {"0", "", P_ERR_ARGUMENT, nullptr},
    };
    for (auto &c : cases) {
        set("iDate", c.iDate);
        int st;
        Pintl p(&st);
        // Starts as null because the failing rows expect no text.
        char *out = nullptr;
        EXPECT_EQ(c.status, p.formatDateText(c.digits, &out)) << c.digits;
        if (c.want) EXPECT_STREQ(c.want, out) << c.digits;
        else EXPECT_EQ(nullptr, out) << c.digits;
        OSfree(out);
    }
}

TEST_F(IntlKeys, NowAndFileTimes)
{
    set("iTime", "1");
    int st;
    Pintl p(&st);
    int64_t t = localTime(2020, 2, 29, 23, 58);
    char *tt = nullptr, *dt = nullptr;
    // The clock seam decides what "now" is.
    static int64_t fixed;
    // The clock function is a lambda without captures, so it can only reach a static. The value is
    // assigned separately because a static's initializer would run only once.
    fixed = t;
    OSsetClock([] { return fixed; });
    EXPECT_EQ(P_OK, p.formatNow(&tt, &dt));
    // The override is taken back before the ASSERT below, which could otherwise leave the test
    // with the clock still frozen.
    OSsetClock(nullptr);
    EXPECT_STREQ("23:58", tt);
    EXPECT_STREQ("2/29/20", dt);
    OSfree(tt);
    OSfree(dt);

    std::string dir = TESTscratchDir("pintl_files");
    std::string file = TESTjoin(dir, "f.txt");
    ASSERT_TRUE(TESTwriteFile(file, "x"));
    tt = dt = nullptr;
    EXPECT_EQ(P_OK, p.formatFileTime(file.c_str(), &tt, &dt));
    char *nt = nullptr, *nd = nullptr;
    // The file's time is the moment it was written, so the expected texts are made from that time
    // by format instead of being constants.
    p.format(OSfileTime(file.c_str()), &nt, &nd);
    EXPECT_STREQ(nt, tt);
    EXPECT_STREQ(nd, dt);
    OSfree(tt);
    OSfree(dt);
    OSfree(nt);
    OSfree(nd);
    tt = nullptr;
    EXPECT_EQ(P_ERR_NO_FILE, p.formatFileTime(TESTjoin(dir, "missing").c_str(), &tt, nullptr));
    EXPECT_EQ(nullptr, tt);
}

TEST_F(IntlKeys, ColumnSamplesHoldTheWidestNumbers)
{
    int st;
    {
        Pintl p(&st);
        char s[32];
        EXPECT_EQ(P_OK, p.columnSample(PINTL_KIND_TIME, s, sizeof s));
        EXPECT_STREQ("99:99 PM", s);
        EXPECT_EQ(P_OK, p.columnSample(PINTL_KIND_DATE, s, sizeof s));
        EXPECT_STREQ("99/99/99", s);
        EXPECT_EQ(P_ERR_ARGUMENT, p.columnSample(3, s, sizeof s));
    }
    set("iTime", "1");
    set("sDate", ".");
    // A new object is made because the keys changed after the first one was built. The 24-hour
    // sample loses its suffix, and the date takes the new separator.
    Pintl p(&st);
    char s[32];
    p.columnSample(PINTL_KIND_TIME, s, sizeof s);
    EXPECT_STREQ("99:99", s);
    p.columnSample(PINTL_KIND_DATE, s, sizeof s);
    EXPECT_STREQ("99.99.99", s);
}

TEST_F(IntlKeys, FailedBlocksGiveStatusFourAndNoText)
{
    int st;
    Pintl p(&st);
    // The value 1 is neither null nor a real block, so it shows that a failed format leaves both
    // pointers untouched.
    char *tt = (char *)1, *dt = (char *)1;
    // Counted once p exists, so the equal count afterwards means that the time block was freed
    // when the date block failed.
    int32_t before = OSblockCount();
    OSsetAllocFailAfter(1); // the time block is had, the date block is not
    EXPECT_EQ(P_ERR_MEMORY, p.format(0, &tt, &dt));
    OSsetAllocFailAfter(-1);
    EXPECT_EQ((char *)1, tt);
    EXPECT_EQ((char *)1, dt);
    EXPECT_EQ(before, OSblockCount());
}

} // namespace
