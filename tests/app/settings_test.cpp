// The settings store over the generated preference tables and scratch INI
// files: statuses, the 16-bit integer rule, marks, whole-file group saves
// (checked with a reader nobody here wrote), string items and option names.
#include "app/settings/settings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/os.h"
#include "tests/app/gentables.h"
#include "tests/support/testenv.h"

namespace {

// The OS layer's switches belong to the process, not to the fixture, so whatever SetUp or a test
// sets there has to be put back in TearDown. The tables in res are a member: a test may overwrite
// them, and the next test still starts with the generated ones.
class SettingsTest : public ::testing::Test {
protected:
    std::string dir, ini;
    GenTables res;
    void SetUp() override
    {
        dir = TESTscratchDir("settings");
        ini = TESTjoin(dir, "sorvanix.ini");
        // The stores below get the bare name "sorvanix.ini", so the scratch folder has to stand in
        // for the Windows directory or the file would not be found.
        OSsetWindowsDir(dir.c_str());
    }
    void TearDown() override
    {
        OSsetWindowsDir(nullptr);
        OSsetWriteFailAfter(-1);
        OSrunAtExit();
    }
    // ASSERT_TRUE returns from the function it stands in and so needs one that returns void, as
    // this helper does.
    void writeIni(const std::string &text) { ASSERT_TRUE(TESTwriteFile(ini, text)); }
};

TEST_F(SettingsTest, StatusTable)
{
    // Only Style is given; the group's other items come from their table defaults.
    writeIni("[Button Bar General]\r\nStyle=2\r\n");
    int st = -1;
    PrefStore s(&st, &res, "Svnix", "sorvanix.ini");
    ASSERT_EQ(0, st);
    // Groups run from 0 to 5, so 6 is the first bad index. Even then get hands back a value, with
    // number 0, that the caller has to free.
    PrefValue *v = s.get(&st, 6, 0);
    ASSERT_NE(nullptr, v);
    EXPECT_EQ(PREF_ERR_GROUP, st);
    EXPECT_EQ(0, v->number);
    PrefStore::freeValue(v);
    // The item count is one past the last valid index, which makes it the smallest bad item
    // number.
    v = s.get(&st, 0, s.itemCount(0));
    EXPECT_EQ(PREF_ERR_ITEM, st);
    PrefStore::freeValue(v);
    EXPECT_EQ(2, PrefStore::freeValue(nullptr));
    PrefValue text = {PREF_STRING, 0, (char *)"x"};
    EXPECT_EQ(PREF_ERR_TYPE, s.set(0, 0, &text));
    // Group and type are both wrong here, and the group status wins.
    EXPECT_EQ(PREF_ERR_GROUP, s.set(-1, 0, &text));
    EXPECT_EQ(PREF_ERR_ITEM, s.resetItem(0, 3));
    EXPECT_EQ(0, s.itemCount(6));
    EXPECT_EQ(1, s.itemCount(5));
    // Nothing changed: nothing written.
    EXPECT_EQ(PREF_ERR_UNCHANGED, s.writeGroup(0));
    // Unlike writeGroup, writeItem reports 0 for an item that nobody changed.
    EXPECT_EQ(0, s.writeItem(0, 1));
    // Taken before the value is set, so that the file can be compared as a whole after the two
    // failed saves.
    std::string before = TESTreadFile(ini);
    ASSERT_EQ(0, s.setInt(0, PREF_BAR_PLACEMENT, 2));
    OSsetWriteFailAfter(5);
    EXPECT_EQ(PREF_ERR_WRITE, s.writeGroup(0));
    EXPECT_EQ(PREF_ERR_WRITE, s.writeItem(0, PREF_BAR_PLACEMENT));
    OSsetWriteFailAfter(-1);
    EXPECT_EQ(before, TESTreadFile(ini));
    EXPECT_EQ(2, s.getInt(0, PREF_BAR_PLACEMENT, -9)); // the value in memory stays changed

    // Construction failures.
    struct {
        // Upper and lower case of the application name make no difference. A NULL and an empty INI
        // name share one status, while a name that no file answers to has its own.
        const char *app, *iniName;
        int status;
    } cases[] = {
        {"SVNIX", "sorvanix.ini", 0},   {"keltar", "sorvanix.ini", PREF_ERR_RESOURCE},
        {"other", "sorvanix.ini", PREF_ERR_RESOURCE}, {"svnix", "", PREF_ERR_NO_INI_NAME},
        {"svnix", nullptr, PREF_ERR_NO_INI_NAME},      {"svnix", "missing.ini", PREF_ERR_NO_INI},
    };
    for (auto &c : cases) {
        OSrunAtExit(); // OSiniFile keeps the path it found for the run
        PrefStore t(&st, &res, c.app, c.iniName);
        EXPECT_EQ(c.status, st) << c.app << " " << (c.iniName ? c.iniName : "NULL");
    }
}

TEST_F(SettingsTest, IntegersKeepTheLow16BitsOfTheirNumber)
{
    // A missing or empty value gives the default 1, but text without digits gives 0. Larger
    // numbers wrap: 70000 - 65536 = 4464, 65535 - 65536 = -1 and -32769 + 65536 = 32767. Blanks
    // around the number, a plus sign, enclosing quotes and trailing letters do no harm.
    struct {
        const char *line; // the Style line, NULL: none
        int16_t expected;
    } cases[] = {
        {nullptr, 1},          {"Style=", 1},      {"Style=abc", 0},   {"Style=-1", -1},
        {"Style=65535", -1},   {"Style=70000", 4464}, {"Style= 12 ", 12}, {"Style=+7x", 7},
        {"Style=\"3\"", 3},    {"Style=-32769", 32767},
    };
    for (auto &c : cases) {
        // The section is in small letters here and capitalised in StatusTable, so both spellings
        // have to match. "Other=5" keeps the section in place while its Style line is missing.
        writeIni(std::string("[button bar general]\r\n") + (c.line ? c.line : "Other=5") + "\r\n");
        int st = -1;
        PrefStore s(&st, &res, "svnix", "sorvanix.ini");
        ASSERT_EQ(0, st);
        // No row expects -99, so a getInt that merely handed back its third argument would fail
        // them all.
        EXPECT_EQ(c.expected, s.getInt(0, PREF_BAR_STYLE, -99)) << (c.line ? c.line : "(missing)");
        OSrunAtExit(); // the INI path is cached per run
    }
}

TEST_F(SettingsTest, UnchangedValuesAreNotMarkedAndGroupsSaveWhole)
{
    writeIni("; kept\r\n[Searching]\r\nSearch Feedback=1\r\n\r\n[Other]\r\nA=b\r\n");
    int st = -1;
    PrefStore s(&st, &res, "svnix", "sorvanix.ini");
    ASSERT_EQ(0, st);
    EXPECT_EQ(0, s.setInt(3, PREF_SEARCH_FEEDBACK, 1)); // its current value
    EXPECT_EQ(PREF_ERR_UNCHANGED, s.writeGroup(3));
    EXPECT_EQ(0, s.setInt(3, PREF_SEARCH_NOACCENT, -5));
    // A reset marks the item although it already holds its default. That is why group 4 can be
    // saved next and "Playback Interval=3" gets into the file.
    EXPECT_EQ(0, s.resetItem(4, PREF_JRNL_INTERVAL));
    EXPECT_EQ(0, s.writeGroup(3));
    EXPECT_EQ(0, s.writeGroup(4));
    EXPECT_EQ(PREF_ERR_UNCHANGED, s.writeGroup(1));

#ifndef _WIN32
    // Python's configparser, which nobody here wrote, reads what was saved.
    std::string out = TESTjoin(dir, "read.txt");
    // optionxform=str keeps the case of the keys, which configparser would otherwise turn into
    // small letters. The output follows the order of the sections in the file.
    std::string cmd = "python3 -c \"import configparser,sys; c=configparser.ConfigParser(); c.optionxform=str; "
                      "c.read(sys.argv[1]); print('|'.join(k+'='+v for s in c.sections() for k,v in c[s].items()))\" '" +
                      ini + "' > '" + out + "'";
    ASSERT_EQ(0, std::system(cmd.c_str()));
    // A=b stands before the Playback Interval: a foreign section survives the save, and a new
    // section goes behind the existing ones.
    EXPECT_EQ("Search Feedback=1|Searches without Diacritics=-5|A=b|Playback Interval=3\n", TESTreadFile(out));
#endif
    // Read again by a new store, through the system's profile reader on Win32.
    OSrunAtExit();
    PrefStore again(&st, &res, "svnix", "sorvanix.ini");
    ASSERT_EQ(0, st);
    EXPECT_EQ(-5, again.getInt(3, PREF_SEARCH_NOACCENT, 0));
    EXPECT_EQ(3, again.getInt(4, PREF_JRNL_INTERVAL, 0));
    EXPECT_EQ(0, again.getInt(3, PREF_SEARCH_ACCENT, 9)); // never written: the default
}

// A made-up group table with string items and a string-default table: the
// rules no delivered table exercises.
std::string groupRecord(int index, const char *items, int count, const char *strings, const char *section)
{
    // The record starts as zeros, and the names are copied without their terminators, so the zeros
    // left behind each name end it. The items name has the bytes from 4 up to the count at 21,
    // hence at most 16 characters.
    std::string r(76, '\0');
    r[0] = (char)index;
    r[2] = 1;
    memcpy(&r[4], items, strlen(items));
    r[21] = (char)count;
    memcpy(&r[23], strings, strlen(strings));
    memcpy(&r[42], section, strlen(section));
    return r;
}

std::string itemRecord(int type, int dflt, const char *key)
{
    std::string r(46, '\0');
    r[2] = (char)type;
    // The default is stored low byte first: -3 is 0xFFFD, giving FD at 4 and FF at 5.
    r[4] = (char)(dflt & 0xFF);
    r[5] = (char)((dflt >> 8) & 0xFF);
    memcpy(&r[13], key, strlen(key));
    return r;
}

TEST_F(SettingsTest, StringItemsTakeTheirDefaultsInOrder)
{
    std::string groups;
    groups += groupRecord(0, "STR_ITEMS", 4, "STR_DEFAULTS", "Texts");
    groups += groupRecord(1, "STR_PLAIN", 1, "", "Plain");
    // Fills the table up to six groups; these four share one delivered item table.
    for (int g = 2; g < 6; g++) groups += groupRecord(g, "MISC_TABLE", 1, "", "General Preferences");
    res.tables["SVNIX_GROUPS"] = groups;
    // Type 1 is a string and 0 an integer. N takes no default string, so B, the third item, still
    // gets the second one.
    res.tables["STR_ITEMS"] = itemRecord(1, 0, "A") + itemRecord(0, -3, "N") + itemRecord(1, 0, "B") +
                              itemRecord(1, 0, "C");
    // "first" for A; "second" for B; then an empty string: C keeps "second".
    res.tables["STR_DEFAULTS"] = std::string("first\0second\0\0third\0", 20);
    res.tables["STR_PLAIN"] = itemRecord(1, 0, "P");
    writeIni("[Texts]\r\nB=given\r\n");
    int st = -1;
    PrefStore s(&st, &res, "svnix", "sorvanix.ini");
    ASSERT_EQ(0, st);
    struct {
        int group, item;
        // The text is the current value and dflt the table's default. They differ only for B,
        // which the INI file sets. Group 1 names no string table and gets "unknown default".
        const char *text, *dflt;
    } cases[] = {
        {0, 0, "first", "first"}, {0, 2, "given", "second"}, {0, 3, "second", "second"},
        {1, 0, "unknown default", "unknown default"},
    };
    for (auto &c : cases) {
        PrefValue *v = s.get(&st, c.group, c.item);
        ASSERT_EQ(0, st);
        EXPECT_EQ(PREF_STRING, v->type);
        EXPECT_STREQ(c.text, v->text);
        PrefStore::freeValue(v);
        EXPECT_STREQ(c.dflt, s.groups[c.group].items[c.item].textDefault);
    }
    EXPECT_EQ(-3, s.getInt(0, 1, 0));
    // A NULL string leaves the item without a value, and marks it.
    PrefValue none = {PREF_STRING, 0, nullptr};
    EXPECT_EQ(0, s.set(0, 0, &none));
    PrefValue *v = s.get(&st, 0, 0);
    EXPECT_EQ(nullptr, v->text);
    PrefStore::freeValue(v);
    // B goes back to the table's "second", although the file still says "given" until the group is
    // written.
    EXPECT_EQ(0, s.resetGroup(0));
    v = s.get(&st, 0, 2);
    EXPECT_STREQ("second", v->text);
    PrefStore::freeValue(v);
    EXPECT_EQ(0, s.writeGroup(0));
    char buf[64];
    // Reads the file without a store. The fallback is empty, so a missing key could not pass for
    // "second".
    OSreadProfile(ini.c_str(), "Texts", "B", "", buf, sizeof buf);
    EXPECT_STREQ("second", buf);

    // Damaged tables are refused, not read past their end.
    res.tables["STR_ITEMS"] = itemRecord(1, 0, "A");
    // The group record still announces four items, but the table now holds a single 46-byte
    // record.
    PrefStore shortItems(&st, &res, "svnix", "sorvanix.ini");
    EXPECT_EQ(PREF_ERR_RESOURCE, st);
    // One byte short of a single 76-byte group record.
    res.tables["SVNIX_GROUPS"] = groups.substr(0, 75);
    PrefStore shortGroups(&st, &res, "svnix", "sorvanix.ini");
    EXPECT_EQ(PREF_ERR_RESOURCE, st);
}

TEST_F(SettingsTest, OptionNames)
{
    writeIni("[General Preferences]\r\nConfirm Exit=1\r\n[Book Window]\r\nView Orientation=3\r\n");
    int st = -1;
    PrefStore s(&st, &res, "svnix", "sorvanix.ini");
    ASSERT_EQ(0, st);
    int32_t v = -1;
    // v starts at -1, so the 0 found in it afterwards was really stored by the call.
    EXPECT_EQ(0, PREFgetOption("restrictRubberRect", &v, &s));
    EXPECT_EQ(0, v);
    EXPECT_EQ(1, PREFgetOption("opt_noconfirm", &v, &s));
    // The value is also the return value, so the output pointer may be NULL. An unknown name and a
    // NULL store both give 0.
    EXPECT_EQ(3, PREFgetOption("opt_orientation", nullptr, &s));
    EXPECT_EQ(0, PREFgetOption("OPT_ORIENTATION", nullptr, &s)); // names are case-sensitive
    EXPECT_EQ(0, PREFgetOption("opt_orientation", nullptr, nullptr));
    // This option can be read, as above, but not set.
    EXPECT_EQ(PREF_ERR_OPTION, PREFsetOption("restrictRubberRect", 1, &s));
    // Without a store the call still returns 0, so only the read after the next call shows that a
    // value was set.
    EXPECT_EQ(0, PREFsetOption("opt_feedback", 2, nullptr));
    EXPECT_EQ(0, PREFsetOption("opt_feedback", 2, &s));
    EXPECT_EQ(2, PREFgetOption("opt_feedback", nullptr, &s));
    int g = -1, i = -1;
    EXPECT_EQ(0, PREFoptionKey("opt_noaccent", &g, &i));
    EXPECT_EQ(3, g);
    EXPECT_EQ(2, i);
}

} // namespace
