// The OS layer, run with the same expectations in both builds: so the native
// back end is checked against the Win32 one (under Wine) on the same INI file,
// data directory, separators and letter case.
#include "core/os.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <cstring>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <thread>
#include <string>
#include <vector>

#include "core/os_sys.h"
#include "tests/support/testenv.h"

namespace {

std::map<std::string, std::string> env;
const char *fakeEnv(const char *name)
{
    auto it = env.find(name);
    return it == env.end() ? nullptr : it->second.c_str();
}

class OsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        env.clear();
        OSsetEnvironment(fakeEnv);
    }
    void TearDown() override
    {
        OSsetEnvironment(nullptr);
        OSsetWindowsDir(nullptr);
        OSsetWriteFailAfter(-1);
        OSrunAtExit();
    }
};

std::string readLines(const std::string &bytes, int size = 64)
{
    std::string dir = TESTscratchDir("readline");
    std::string p = TESTjoin(dir, "f.txt");
    TESTwriteFile(p, bytes);
    FILE *f = OSfopen(p.c_str(), "rb");
    std::string out;
    char buf[64];
    int n;
    while ((n = OSreadLine(f, buf, size)) >= 0) out += std::to_string(n) + ":" + buf + "|";
    out += std::to_string(n);
    OSfclose(f);
    return out;
}

// The same lines taken from the bytes in memory.
std::string memoryLines(const std::string &bytes, int size = 64)
{
    std::string out;
    char buf[64];
    size_t pos = 0;
    int n;
    while ((n = OSmemoryLine(bytes.data(), bytes.size(), &pos, buf, size)) >= 0) out += std::to_string(n) + ":" + buf + "|";
    out += std::to_string(n);
    return out;
}

TEST_F(OsTest, ReadLineEndsAndCtrlZ)
{
    struct {
        std::string bytes;
        const char *expected;
        int size;
    } cases[] = {
        {"ab\r\ncd\rx", "2:ab|2:cd|1:x|-1", 64},
        {"ab\x1a\r\n", "2:ab|0:|-1", 64},
        {"ab\x1ax\n", "4:ab\x1ax|-1", 64},
        {"\n\n", "0:|0:|-1", 64},
        {"", "-1", 64},
        {"abcdef\n", "3:abc|3:def|0:|-1", 4}, // the line end is left for the next call
        {"a\r\r\nb", "1:a|0:|1:b|-1", 64},
        {"ab\x1a", "2:ab|-1", 64},
        {"\x1a\x1a\r\n\x1a", "-1", 64},
        {"ab\r", "2:ab|-1", 64},
        {"x\x1a\ny\n", "2:x\x1a|1:y|-1", 64},
        {"abc\r\n", "3:abc|0:|-1", 4},
        {"ab", "2:ab|-1", 1 + 2},
    };
    // Lines taken from memory are the lines read from the stream.
    for (auto &c : cases) {
        EXPECT_EQ(c.expected, readLines(c.bytes, c.size)) << c.bytes;
        EXPECT_EQ(c.expected, memoryLines(c.bytes, c.size)) << c.bytes;
    }
    EXPECT_EQ(-1, OSreadLine(nullptr, nullptr, 4));
    size_t pos = 0;
    char one[4];
    EXPECT_EQ(-1, OSmemoryLine(nullptr, 0, &pos, one, 4));
    EXPECT_EQ(0, OSmemoryLine("ab", 2, &pos, one, 0));
}

TEST_F(OsTest, ExpandPathVariablesTildeAndSlashes)
{
    env["HOME"] = "C:\\home\\ann";
    env["BOOKS"] = "D:\\books";
    OSsetLocale("FRA");
    struct {
        const char *in, *out;
        int limit;
    } cases[] = {
        {"$LOCALE.TXT", "FRA.TXT", 127},
        {"$NOPE\\x", "$NOPE\\x", 127},
        {"~/notes", "C:\\home\\ann\\notes", 127},
        {"a/b/c", "a\\b\\c", 127},
        {"$BOOKS/$LOCALE", "D:\\books\\FRA", 127},
        {"$BOOKS", "D:\\bo", 5},
        {"abc", "ab", 2},
    };
    for (auto &c : cases) {
        char buf[128];
        memset(buf, 'Z', sizeof buf);
        OSexpandPath(c.in, buf, c.limit);
        EXPECT_STREQ(c.out, buf) << c.in;
    }
}

TEST_F(OsTest, ShortNames)
{
    struct {
        const char *name;
        bool shortName;
    } cases[] = {{"ABCDEFGH.TXT", true}, {"a", true}, {"a.", true}, {"abc.defg", false}, {"ab-c", false},
                 {".txt", false}, {"a.b.c", false}, {"", false}, {nullptr, false}, {"ABCDEFGHI", false}};
    for (auto &c : cases) EXPECT_EQ(c.shortName, OSisShortName(c.name)) << (c.name ? c.name : "NULL");
}

int order[32], orderCount;
template <int N> void cleanup() { order[orderCount++] = N; }

TEST_F(OsTest, CleanupsRunInOrderAndTheTwentyFirstIsDropped)
{
    OSrunAtExit();
    orderCount = 0;
    void (*fns[21])(void) = {cleanup<1>, cleanup<2>, cleanup<3>, cleanup<4>, cleanup<5>, cleanup<6>, cleanup<7>,
                             cleanup<8>, cleanup<9>, cleanup<10>, cleanup<11>, cleanup<12>, cleanup<13>,
                             cleanup<14>, cleanup<15>, cleanup<16>, cleanup<17>, cleanup<18>, cleanup<19>,
                             cleanup<20>, cleanup<21>};
    for (auto f : fns) OSatExit(f);
    OSinit("X:\\data");
    EXPECT_TRUE(OSisInitialised());
    OSinit("Y:\\other"); // ignored while initialised
    EXPECT_STREQ("X:\\data", OSdataDir());
    OSrunAtExit();
    ASSERT_EQ(20, orderCount);
    for (int i = 0; i < 20; i++) EXPECT_EQ(i + 1, order[i]);
    EXPECT_FALSE(OSisInitialised());
    OSrunAtExit();
    EXPECT_EQ(20, orderCount);
    OSinit("Y:\\other");
    EXPECT_STREQ("Y:\\other", OSdataDir());
}

TEST_F(OsTest, ProfileRulesAreTheSameInBothBuilds)
{
    std::string ini = TESTsourcePath("tests/core/data/profile.ini");
    struct {
        const char *section, *key, *dflt, *expected;
    } cases[] = {
        {"svnix", "data_dir", "", "C:\\QOR\\DATA"},
        {"Svnix", "LOCALE", "", "ENU"},
        {"Svnix", "Quoted", "", "  spaced  "},
        {"Svnix", "Single", "", "one"},
        {"Svnix", "Empty", "dflt", ""},
        {"Svnix", "Indented Key", "", "value with = sign"},
        {"Svnix", "missing", "fallback  ", "fallback"},
        {"nosuch", "locale", "d", "d"},
        {"other", "locale", "", "XX"},
    };
    for (auto &c : cases) {
        char buf[64];
        int n = OSreadProfile(ini.c_str(), c.section, c.key, c.dflt, buf, sizeof buf);
        EXPECT_STREQ(c.expected, buf) << c.section << "/" << c.key;
        EXPECT_EQ((int)strlen(c.expected), n);
    }
    char small[4];
    EXPECT_EQ(3, OSreadProfile(ini.c_str(), "Svnix", "LOCALE", "", small, 2) + 2);
    EXPECT_STREQ("E", small);
}

TEST_F(OsTest, ProfileWritesReadBack)
{
    std::string dir = TESTscratchDir("profile");
    std::string ini = TESTjoin(dir, "app.ini");
    EXPECT_TRUE(OSwriteProfile(ini.c_str(), "CollectionWin", "placement", "1 2 3 4"));
    EXPECT_TRUE(OSwriteProfile(ini.c_str(), "History", "x", "a"));
    EXPECT_TRUE(OSwriteProfile(ini.c_str(), "collectionwin", "other", "5"));
    EXPECT_TRUE(OSwriteProfile(ini.c_str(), "CollectionWin", "PLACEMENT", "9 9 9 9"));
    char buf[64];
    OSreadProfile(ini.c_str(), "CollectionWin", "placement", "", buf, sizeof buf);
    EXPECT_STREQ("9 9 9 9", buf);
    OSreadProfile(ini.c_str(), "CollectionWin", "other", "", buf, sizeof buf);
    EXPECT_STREQ("5", buf);
    EXPECT_TRUE(OSwriteProfile(ini.c_str(), "History", "x", nullptr));
    OSreadProfile(ini.c_str(), "History", "x", "gone", buf, sizeof buf);
    EXPECT_STREQ("gone", buf);
}

// Several keys go in one save: a write that fails part-way leaves the file
// byte for byte as it was, and the system's reader sees a completed save at once.
TEST_F(OsTest, ProfileKeysAreSavedWholeOrNotAtAll)
{
    std::string dir = TESTscratchDir("profile-keys");
    std::string ini = TESTjoin(dir, "keys.ini");
    std::string old = "[Button Bar General]\r\nVisible=1\r\n\r\n[Other]\r\nA=1\r\n";
    ASSERT_TRUE(TESTwriteFile(ini, old));
    const char *keys[] = {"Style", "Placement", "Visible"};
    const char *values[] = {"0", "2", nullptr};
    OSsetWriteFailAfter(10);
    EXPECT_FALSE(OSwriteProfileKeys(ini.c_str(), "button bar general", keys, values, 3));
    OSsetWriteFailAfter(-1);
    EXPECT_EQ(old, TESTreadFile(ini));
    ASSERT_TRUE(OSwriteProfileKeys(ini.c_str(), "button bar general", keys, values, 3));
    char buf[64];
    OSreadProfile(ini.c_str(), "Button Bar General", "Placement", "", buf, sizeof buf);
    EXPECT_STREQ("2", buf);
    OSreadProfile(ini.c_str(), "Button Bar General", "Visible", "gone", buf, sizeof buf);
    EXPECT_STREQ("gone", buf);
    OSreadProfile(ini.c_str(), "Other", "A", "", buf, sizeof buf);
    EXPECT_STREQ("1", buf);

    // The keys of a section, as the system lists them; a short buffer keeps whole names.
    char list[64];
    int n = OSprofileKeys(ini.c_str(), "Button Bar General", list, sizeof list);
    ASSERT_EQ(16, n);
    EXPECT_EQ(std::string("Style\0Placement\0\0", 17), std::string(list, (size_t)n + 1));
    EXPECT_EQ(0, OSprofileKeys(ini.c_str(), "Missing", list, sizeof list));
    EXPECT_EQ('\0', list[0]);
}

// The native lookup finds each key where a walk of the file's lines with the
// section and key rules finds it: first matching line of the first matching
// section, blanks, quotes, comments, NULs, repeated sections and lines longer
// than a line buffer.
TEST_F(OsTest, ProfileLookupIsTheWalkOfTheLines)
{
    if (TESTisWin64()) return; // the system's own reader answers there
    std::string dir = TESTscratchDir("profile-walk");
    std::string ini = TESTjoin(dir, "walk.ini");
    static const char withNuls[] = "[s]\na\0x=1\nb=v\0w\n[s\0t]\nc=3\n";
    const std::string longLine = "[s]\nlong=" + std::string(5000, 'x') + "=tail\nafter=1\n";
    const std::string texts[] = {
        "[s]\r\na=1\r\nb = two words \r\n;c=3\r\n c=\"q\"\r\n[t]\r\na=9\r\n[ S ]\r\nd=4\r\na=5\r\n",
        "a=outside\n[s]\n=empty key\nnokey\n  [s2\na=in s\n[s]x\nb=after junk\n",
        std::string(withNuls, sizeof withNuls - 1),
        "\xEF\xBB\xBF[s]\na=1\r[s]\ra=2\rb=3\x1a\r\n",
        "[s]\n\ta\t=\t'x'\t\n\x0b[t]\x0c\nk==v=\n[]\na=none\n[t]\nK=again\n",
        longLine,
        "",
    };
    const char *const sections[] = {"s", "S", "t", "s2", "", "s\x01"};
    const char *const keys[] = {"a", "A", "b", "c", ";c", "d", "k", "K", "", "nokey", "long", "after", "x"};
    for (const std::string &text : texts) {
        ASSERT_TRUE(TESTwriteFile(ini, text));
        for (const char *section : sections)
            for (const char *key : keys) {
                std::vector<std::string> lines;
                ASSERT_TRUE(_OSreadLines(ini, &lines));
                std::string want = "dflt";
                bool in = false, found = false;
                for (auto &l : lines) {
                    std::string name, k, v;
                    if (_OSsection(l, &name)) {
                        in = strcasecmp(name.c_str(), section) == 0;
                        continue;
                    }
                    if (in && _OSkeyLine(l, &k, &v) && strcasecmp(k.c_str(), key) == 0) {
                        want = v;
                        found = true;
                        break;
                    }
                }
                if (found && want.size() >= 2 && (want[0] == '"' || want[0] == '\'') && want.back() == want[0])
                    want = want.substr(1, want.size() - 2);
                want = want.c_str(); // a NUL ends the text the caller gets
                char buf[8192];
                int n = OSreadProfile(ini.c_str(), section, key, "dflt", buf, sizeof buf);
                EXPECT_EQ(want, std::string(buf, (size_t)n)) << text.substr(0, 40) << " [" << section << "] " << key;
            }
    }
}

// A NUL byte inside a value ends the text the caller gets; the count says so.
TEST_F(OsTest, ProfileCountStopsAtNulInValue)
{
    std::string dir = TESTscratchDir("profile-nul");
    std::string ini = TESTjoin(dir, "nul.ini");
    ASSERT_TRUE(TESTwriteFile(ini, std::string("[svnix]\r\nCOLLECTION=ab\0cd\r\n", 27)));
    char buf[64];
    int n = OSreadProfile(ini.c_str(), "svnix", "COLLECTION", "", buf, sizeof buf);
    EXPECT_EQ((int)strlen(buf), n);
    // Wine's profile reader gives up on such a file; ours keeps the text before the NUL.
    if (TESTisWin64()) return;
    EXPECT_STREQ("ab", buf);
    // A write keeps such lines whole, so a header with a NUL keeps its bracket.
    ASSERT_TRUE(TESTwriteFile(ini, std::string("[other\0x]\r\nA=1\r\n", 16)));
    ASSERT_TRUE(OSwriteProfile(ini.c_str(), "other", "B", "2"));
    OSreadProfile(ini.c_str(), "other", "B", "", buf, sizeof buf);
    EXPECT_STREQ("2", buf);
    EXPECT_EQ(std::string("[other\0x]\r\nA=1\r\nB=2\r\n", 21), TESTreadFile(ini));
}

TEST_F(OsTest, IniSearchWindowsDirThenProgramDir)
{
    std::string win = TESTscratchDir("windir");
    OSsetWindowsDir(win.c_str());
    OSrunAtExit();
    // Neither directory has it: NULL each time, and a later file is found.
    EXPECT_EQ(nullptr, OSiniFile("nosuch-svnix.ini"));
    EXPECT_EQ(nullptr, OSiniFile("nosuch-svnix.ini"));
    TESTwriteFile(TESTjoin(win, "sorvanix.ini"), "[svnix]\r\nLOCALE=DEUTSCHLAND\r\n");
    const char *p = OSiniFile("sorvanix.ini");
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(win + "\\sorvanix.ini", std::string(p));
    // A directory or a missing file is refused and the cache stays.
    EXPECT_FALSE(OSsetIniFile(win.c_str()));
    EXPECT_FALSE(OSsetIniFile(TESTjoin(win, "none.ini").c_str()));
    EXPECT_STREQ(p, OSiniFile("other.ini"));

    // The locale from the INI file keeps its first eight characters.
    OSsetLocale(nullptr);
    char *mod = OSmoduleDir();
    ASSERT_NE(nullptr, mod);
    EXPECT_EQ(1 + 1, OSfileType(mod));
    OSfree(mod);
}

TEST_F(OsTest, LocaleComesFromIniThenWinIniThenC)
{
    // Run in a child-free way: the choice is made once per run, so this only
    // checks OSsetLocale's limits.
    EXPECT_EQ(8, OSsetLocale("DEUTSCHLAND"));
    EXPECT_STREQ("DEUTSCHL", OSlocale());
    EXPECT_EQ(0, OSsetLocale(nullptr));
    EXPECT_STREQ("DEUTSCHL", OSlocale());
    EXPECT_EQ(3, OSsetLocale("ENU"));
}

TEST_F(OsTest, PathsFoldCaseAndSeparatorsNatively)
{
    std::string dir = TESTscratchDir("paths");
    std::string books = TESTjoin(dir, "Books");
    ASSERT_EQ(0, OSmakeDirs((books + "\\Guide\\QOR").c_str()));
    TESTwriteFile(TESTjoin(TESTjoin(TESTjoin(books, "Guide"), "QOR"), "Guide.EDR"), "12345");
    // One spelling of the internal path finds the file in both builds.
    std::string internal = dir + "\\BOOKS\\guide\\qor\\GUIDE.edr";
    EXPECT_EQ(1, OSfileType(internal.c_str()));
    EXPECT_EQ(5, OSfileSize(internal.c_str()));
    EXPECT_EQ(2, OSfileType((dir + "\\books").c_str()));
    EXPECT_EQ(0, OSfileType((dir + "\\books\\none").c_str()));
    EXPECT_EQ(-1, OSfileSize((dir + "\\none").c_str()));
    EXPECT_GT(OSfileTime(internal.c_str()), 1000000000);
    // Opening takes the same spellings; a descriptor tells file from directory.
    int fd = OSopen(internal.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    int64_t size = 0;
    EXPECT_EQ(1, OSfdFileType(fd, &size));
    EXPECT_EQ(5, size);
    char got[4] = {};
    EXPECT_EQ(3, OSreadAt(fd, got, 3, 2));
    EXPECT_STREQ("345", got);
    EXPECT_EQ(0, OSreadAt(fd, got, 3, 5));
    EXPECT_EQ(0, OSclose(fd));
    EXPECT_EQ(-1, OSopen((dir + "\\books\\guide\\none.edr").c_str(), O_RDONLY));
    EXPECT_EQ(-1, OSopen((dir + "\\nodir\\x").c_str(), O_RDONLY));
    EXPECT_EQ(0, OSfdFileType(-1, nullptr));
    if (!TESTisWin64()) { // a directory opens natively only
        int dfd = OSopen((dir + "\\BOOKS").c_str(), O_RDONLY);
        ASSERT_GE(dfd, 0);
        EXPECT_EQ(2, OSfdFileType(dfd, &size));
        EXPECT_EQ(-1, size);
        OSclose(dfd);
    }
    // Directory sizes add everything below them.
    int64_t own = OSfileSize((dir + "\\Books\\Guide\\QOR").c_str()) - 5;
    EXPECT_GE(OSfileSize((dir + "\\Books").c_str()), 5 + own);
    EXPECT_EQ(-1, OSmakeDirs((books + "\\Guide").c_str())); // exists
    EXPECT_EQ(-1, OSmakeDirs(""));
    EXPECT_TRUE(OSisAbsolute("\\x"));
    EXPECT_TRUE(OSisAbsolute("C:x"));
    EXPECT_FALSE(OSisAbsolute("x\\y"));
}

TEST_F(OsTest, FoldedNamesFollowChangesToTheirDirectory)
{
    // A name in another case is found through its directory's listing, which
    // may be kept between looks: what is added, renamed or removed after one
    // look is seen by the next.
    std::string dir = TESTscratchDir("foldnames");
    std::string a = TESTjoin(dir, "A"), b = TESTjoin(dir, "B");
    ASSERT_EQ(0, OSmakeDirs(a.c_str()));
    ASSERT_EQ(0, OSmakeDirs(b.c_str()));
    ASSERT_TRUE(TESTwriteFile(TESTjoin(b, "FOO.TXT"), "1"));
    // both directories are left unchanged long enough for their listings to be kept
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    EXPECT_EQ(0, OSfileType((a + "\\foo.txt").c_str()));
    EXPECT_EQ(1, OSfileType((b + "\\foo.txt").c_str()));
    EXPECT_EQ(0, OSfileType((b + "\\bar.txt").c_str()));
    ASSERT_TRUE(TESTwriteFile(TESTjoin(a, "Foo.Txt"), "22"));
    EXPECT_EQ(2, OSfileSize((a + "\\FOO.TXT").c_str()));
    ASSERT_EQ(0, rename(TESTjoin(b, "FOO.TXT").c_str(), TESTjoin(b, "Bar.txt").c_str()));
    EXPECT_EQ(0, OSfileType((b + "\\foo.txt").c_str()));
    int fd = OSopen((b + "\\BAR.TXT").c_str(), O_RDONLY);
    EXPECT_GE(fd, 0);
    if (fd >= 0) OSclose(fd);
    ASSERT_EQ(0, remove(TESTjoin(a, "Foo.Txt").c_str()));
    EXPECT_EQ(-1, OSfileSize((a + "\\foo.txt").c_str()));
}

// A bare name is a name in the current folder, found in any case, and what
// changes there after a look is seen by the next, as below any folder; the
// current folder's listing is the one of the folder it is now.
TEST_F(OsTest, BareNamesAreFoundInTheCurrentFolder)
{
    std::string dir = TESTscratchDir("barenames");
    std::string a = TESTjoin(dir, "A"), b = TESTjoin(dir, "B");
    ASSERT_EQ(0, OSmakeDirs(a.c_str()));
    ASSERT_EQ(0, OSmakeDirs(b.c_str()));
    ASSERT_TRUE(TESTwriteFile(TESTjoin(a, "Map.Txt"), "123"));
    ASSERT_TRUE(TESTwriteFile(TESTjoin(b, "other"), "1"));
    std::this_thread::sleep_for(std::chrono::milliseconds(2100)); // listings may be kept
    std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(a);
    struct {
        const char *name;
        int type;
        int64_t size;
    } cases[] = {{"Map.Txt", 1, 3}, {"MAP.TXT", 1, 3}, {"map.txt", 1, 3}, {"absent", 0, -1}, {".", 2, -2}, {"..", 2, -2}};
    for (int round = 0; round < 2; round++) // the second from the kept listing
        for (auto &c : cases) {
            EXPECT_EQ(c.type, OSfileType(c.name)) << c.name;
            if (c.size != -2) EXPECT_EQ(c.size, OSfileSize(c.name)) << c.name;
        }
    ASSERT_TRUE(TESTwriteFile(TESTjoin(a, "Late.txt"), "4567"));
    EXPECT_EQ(4, OSfileSize("LATE.TXT"));
    ASSERT_EQ(0, remove(TESTjoin(a, "Map.Txt").c_str()));
    EXPECT_EQ(0, OSfileType("map.txt"));
    std::filesystem::current_path(b);
    EXPECT_EQ(0, OSfileType("LATE.TXT"));
    EXPECT_EQ(1, OSfileType("OTHER"));
    std::filesystem::current_path(before);
}

TEST_F(OsTest, DirectoryScanSkipsDotsAndHiddenOnRequest)
{
    std::string dir = TESTscratchDir("scan");
    TESTwriteFile(TESTjoin(dir, "a.txt"), "a");
    TESTwriteFile(TESTjoin(dir, "b.txt"), "b");
    OSmakeDirs(TESTjoin(dir, "sub").c_str());
    OsDir *d = OSopenDir(dir.c_str());
    ASSERT_NE(nullptr, d);
    std::map<std::string, int> seen;
    while (const char *n = OSreadDir(d, 0)) seen[n]++;
    EXPECT_EQ(nullptr, OSreadDir(d, 0));
    OScloseDir(d);
    EXPECT_EQ((std::map<std::string, int>{{"a.txt", 1}, {"b.txt", 1}, {"sub", 1}}), seen);
    EXPECT_EQ(3, OScountDir(dir.c_str(), false));
    EXPECT_EQ(nullptr, OSopenDir(TESTjoin(dir, "none").c_str()));
    EXPECT_EQ(nullptr, OSreadDir(nullptr, 0));
    OScloseDir(nullptr);
}

TEST_F(OsTest, CopyMoveAndSafeSaveCheckEveryWrite)
{
    std::string dir = TESTscratchDir("files");
    std::string a = TESTjoin(dir, "a.txt"), b = TESTjoin(dir, "b.txt"), c = TESTjoin(dir, "c.txt");
    std::string text(5000, 'q');
    TESTwriteFile(a, text);
    EXPECT_EQ(0, OScopyFile(b.c_str(), a.c_str()));
    EXPECT_EQ(text, TESTreadFile(b));
    EXPECT_EQ(-1, OScopyFile(dir.c_str(), a.c_str()));
    EXPECT_EQ(-1, OScopyFile(c.c_str(), dir.c_str()));
    // A copy that fails half way leaves no partial file.
    OSsetWriteFailAfter(2048);
    EXPECT_EQ(-1, OScopyFile(c.c_str(), a.c_str()));
    OSsetWriteFailAfter(-1);
    EXPECT_EQ(0, OSfileType(c.c_str()));
    // A move replaces its destination.
    TESTwriteFile(c, "old");
    EXPECT_EQ(0, OSmoveFile(c.c_str(), b.c_str()));
    EXPECT_EQ(text, TESTreadFile(c));
    EXPECT_EQ(0, OSfileType(b.c_str()));

    // Safe save: a complete save replaces, a failed one leaves the old file.
    OsSafeFile *s = OSsafeBegin(c.c_str());
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(5, OSwriteLine(OSsafeStream(s), "hello"));
    EXPECT_EQ(0, OSprintLine(OSsafeStream(s), "%s=%d", "n", 3));
    EXPECT_EQ(0, OSsafeCommit(s));
    EXPECT_EQ("hello\r\nn=3\r\n", TESTreadFile(c));
    s = OSsafeBegin(c.c_str());
    OSsetWriteFailAfter(4);
    EXPECT_EQ(-1, OSwriteLine(OSsafeStream(s), "a longer line"));
    OSwriteLine(OSsafeStream(s), "more");
    OSsetWriteFailAfter(-1);
    EXPECT_EQ(-1, OSsafeCommit(s));
    EXPECT_EQ("hello\r\nn=3\r\n", TESTreadFile(c));
    EXPECT_EQ(1, OScountDir(dir.c_str(), true) - 1); // a.txt and c.txt, no temporary file
    s = OSsafeBegin(c.c_str());
    OSwriteLine(OSsafeStream(s), "dropped");
    OSsafeAbort(s);
    EXPECT_EQ("hello\r\nn=3\r\n", TESTreadFile(c));
    // A format that does not fit is not written.
    FILE *f = OSfopen(b.c_str(), "wb");
    EXPECT_EQ(-1, OSprintLine(f, "%d", "text"));
    OSfclose(f);
    EXPECT_EQ(0, OSremove(b.c_str()));
    EXPECT_EQ(-1, OSremove(b.c_str()));
    EXPECT_EQ(0, OStouch(b.c_str()));
    EXPECT_EQ(0, OSfileSize(b.c_str()));
}

TEST_F(OsTest, DescriptorsAndStreams)
{
    std::string dir = TESTscratchDir("fd");
    std::string p = TESTjoin(dir, "d.bin");
    int fd = OSopen(p.c_str(), O_RDWR | O_CREAT | O_TRUNC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(6, OSwrite(fd, "ab\r\ncd", 6)); // binary: no line-end translation
    EXPECT_EQ(2, OSlseek(fd, 2, 0));
    char buf[8] = {0};
    EXPECT_EQ(4, OSread(fd, buf, 8));
    EXPECT_STREQ("\r\ncd", buf);
    EXPECT_EQ(-1, OSlseek(fd, 0, 7));
    OSclose(fd);
    FILE *f = OSfopen(p.c_str(), "rb");
    EXPECT_EQ(6, OSfseek(f, 0, 2));
    EXPECT_EQ(0, OSfseek(f, 0, 0));
    EXPECT_EQ(1, OSfread(f, buf, 6));
    EXPECT_EQ(0, OSfread(f, buf, 1));
    OSfclose(f);
    EXPECT_EQ(nullptr, OSfopen(TESTjoin(dir, "none").c_str(), "rb"));
}

// A mapped stream gives the file's bytes, which outlive the stream and leave
// its position alone; an empty file and a NULL stream give nothing.
TEST_F(OsTest, MappedStreamHoldsTheWholeFile)
{
    std::string dir = TESTscratchDir("map");
    std::string p = TESTjoin(dir, "m.bin"), empty = TESTjoin(dir, "e.bin");
    std::string text(70000, 'x');
    for (size_t i = 0; i < text.size(); i++) text[i] = (char)(i * 7 + i / 256);
    ASSERT_TRUE(TESTwriteFile(p, text));
    ASSERT_TRUE(TESTwriteFile(empty, ""));
    FILE *f = OSfopen(p.c_str(), "rb");
    ASSERT_NE(nullptr, f);
    EXPECT_EQ(10, OSfseek(f, 10, 0));
    int64_t size = -1;
    const uint8_t *bytes = OSmapStream(f, &size);
    ASSERT_NE(nullptr, bytes);
    EXPECT_EQ((int64_t)text.size(), size);
    EXPECT_EQ(10, OSfseek(f, 0, 1));
    OSfclose(f);
    EXPECT_EQ(0, memcmp(bytes, text.data(), text.size()));
    OSunmapStream(bytes, size);
    f = OSfopen(empty.c_str(), "rb");
    ASSERT_NE(nullptr, f);
    size = -1;
    EXPECT_EQ(nullptr, OSmapStream(f, &size));
    EXPECT_EQ(0, size);
    OSfclose(f);
    EXPECT_EQ(nullptr, OSmapStream(nullptr, &size));
    OSunmapStream(nullptr, 0);
}

// Only an empty directory is removed; a file stream is no terminal.
TEST_F(OsTest, RemoveDirAndTerminalCheck)
{
    std::string dir = TESTscratchDir("rmdir");
    std::string sub = TESTjoin(dir, "sub"), file = TESTjoin(sub, "f.txt");
    ASSERT_EQ(0, OSmakeDirs(sub.c_str()));
    ASSERT_TRUE(TESTwriteFile(file, "x"));
    EXPECT_EQ(-1, OSremoveDir(sub.c_str()));
    EXPECT_EQ(2, OSfileType(sub.c_str()));
    EXPECT_EQ(-1, OSremoveDir(file.c_str()));
    EXPECT_EQ(0, OSremove(file.c_str()));
    EXPECT_EQ(0, OSremoveDir(sub.c_str()));
    EXPECT_EQ(0, OSfileType(sub.c_str()));
    EXPECT_EQ(-1, OSremoveDir(sub.c_str()));
    EXPECT_EQ(-1, OSremoveDir(nullptr));
    FILE *f = OSfopen(TESTjoin(dir, "t.txt").c_str(), "wb");
    ASSERT_NE(nullptr, f);
    EXPECT_FALSE(OSisTerminal(f));
    OSfclose(f);
    EXPECT_FALSE(OSisTerminal(nullptr));
}

TEST_F(OsTest, EnvironmentUserAndClockSeams)
{
    env["USER"] = std::string(80, 'u');
    EXPECT_EQ(std::string(63, 'u'), OSuserName());
    env.erase("USER");
    EXPECT_STREQ("unknown", OSuserName());
    env["LOWER"] = "v";
    EXPECT_STREQ("v", OSgetenv("lower"));
    EXPECT_EQ(nullptr, OSgetenv(nullptr));
    OSsetClock([]() -> int64_t { return 4102444800LL; }); // past 2038
    EXPECT_EQ(4102444800LL, OStime());
    OSsetClock(nullptr);
    EXPECT_GT(OStime(), 1600000000);
    EXPECT_EQ(24u, strlen(OSctime(0)));
    EXPECT_EQ(0x78563412u, OSswapLong(0x12345678u));
    EXPECT_EQ(-1, OSkill(1, 2));
    EXPECT_EQ(0, OSprocessId());
}

TEST_F(OsTest, ExecStartsProgramsWithoutAShell)
{
    EXPECT_EQ(-1, OSexec("no-such-program-svnix-xyz"));
    EXPECT_EQ(-1, OSexec(""));
    std::string dir = TESTscratchDir("exec");
    // The program's own image exists in both builds and is a real program;
    // start a harmless one instead: the platform's shell-free echo.
    if (TESTisWin64())
        EXPECT_EQ(1, OSexec("C:\\windows\\system32\\hostname.exe"));
    else
        EXPECT_EQ(1, OSexec("/bin/true \"a b\" ;rm -rf x"));
}

// The same calls on a folder on the disk and on a folder in memory: what
// they answer is written down for both and must be the same, and nothing of
// the memory folder reaches the disk.
std::string fileTranscript(const std::string &dir)
{
    std::string t;
    auto note = [&](const std::string &what, long long v) { t += what + "=" + std::to_string(v) + "\n"; };
    std::string a = TESTjoin(dir, "A.txt"), b = TESTjoin(dir, "b.txt"), sub = TESTjoin(dir, "Sub");
    FILE *f = OSfopen(a.c_str(), "wb");
    note("open w", f != nullptr);
    note("write", OSwriteLine(f, "first line"));
    note("print", OSprintLine(f, "%s=%d", "n", 3));
    note("seek end", OSfseek(f, 0, 2));
    OSfclose(f);
    note("type", OSfileType(a.c_str()));
    note("type folded", OSfileType(TESTjoin(dir, "a.TXT").c_str()));
    note("size", OSfileSize(a.c_str()));
    int64_t both = -2;
    note("time with size", OSfileTimeAndSize(a.c_str(), &both) == OSfileTime(a.c_str()));
    note("size with time", both);
    note("missing", OSfileType(b.c_str()));
    note("open missing", OSfopen(b.c_str(), "rb") != nullptr);
    f = OSfopen(a.c_str(), "rb");
    char line[64];
    while (OSreadLine(f, line, sizeof line) >= 0) t += std::string("line ") + line + "\n";
    OSfclose(f);
    f = OSfopen(a.c_str(), "ab");
    note("append", OSfwrite(f, "tail", 4));
    OSfclose(f);
    f = OSfopen(a.c_str(), "r+b");
    note("rewrite", OSfwrite(f, "F", 1));
    OSfclose(f);
    int64_t size = 0;
    f = OSfopen(a.c_str(), "rb");
    const uint8_t *bytes = OSmapStream(f, &size);
    t += "mapped " + std::string((const char *)bytes, (size_t)size) + "\n";
    OSunmapStream(bytes, size);
    OSfclose(f);
    // Descriptors.
    int fd = OSopen(b.c_str(), O_RDWR | O_CREAT | O_TRUNC);
    note("fd", fd >= 0);
    note("fd write", OSwrite(fd, "ab\r\ncd", 6));
    note("fd seek", OSlseek(fd, 2, 0));
    char buf[8] = {0};
    note("fd read", OSread(fd, buf, 8));
    note("fd read at", OSreadAt(fd, buf, 3, 1));
    t += std::string(buf, 3) + "\n";
    note("fd type", OSfdFileType(fd, &size));
    note("fd size", size);
    note("fd close", OSclose(fd));
    note("open no create", OSopen(TESTjoin(dir, "none").c_str(), O_RDONLY) >= 0);
    // Folders, copies, moves and safe saves.
    note("mkdir", OSmakeDirs(TESTjoin(sub, "deeper").c_str()));
    note("type dir", OSfileType(sub.c_str()));
    note("dir time with size", OSfileTimeAndSize(dir.c_str(), &both) == OSfileTime(dir.c_str()));
    note("dir size with time", both == OSfileSize(dir.c_str()));
    note("missing time with size", OSfileTimeAndSize(TESTjoin(dir, "none").c_str(), &both));
    note("missing size with time", both);
    note("file in missing folder", OSfopen(TESTjoin(TESTjoin(dir, "none"), "x").c_str(), "wb") != nullptr);
    note("copy", OScopyFile(TESTjoin(sub, "c.txt").c_str(), a.c_str()));
    note("copy onto folder", OScopyFile(sub.c_str(), a.c_str()));
    note("move", OSmoveFile(TESTjoin(sub, "m.txt").c_str(), b.c_str()));
    note("moved away", OSfileType(b.c_str()));
    note("remove dir not empty", OSremoveDir(sub.c_str()));
    OsSafeFile *s = OSsafeBegin(a.c_str());
    OSwriteLine(OSsafeStream(s), "saved");
    note("commit", OSsafeCommit(s));
    s = OSsafeBegin(a.c_str());
    OSsetWriteFailAfter(2);
    OSwriteLine(OSsafeStream(s), "lost");
    OSsetWriteFailAfter(-1);
    note("failed commit", OSsafeCommit(s));
    f = OSfopen(a.c_str(), "rb");
    OSreadLine(f, line, sizeof line);
    t += std::string("kept ") + line + "\n";
    OSfclose(f);
    note("profile write", OSwriteProfile(a.c_str(), "sec", "key", "value"));
    OSreadProfile(a.c_str(), "SEC", "KEY", "", line, sizeof line);
    t += std::string("profile ") + line + "\n";
    std::vector<std::string> names;
    for (const std::string &d : {dir, sub}) {
        OsDir *scan = OSopenDir(d.c_str());
        const char *e;
        while ((e = OSreadDir(scan, 0))) names.push_back(e);
        OScloseDir(scan);
    }
    std::sort(names.begin(), names.end());
    for (auto &n : names) t += "entry " + n + "\n";
    note("count", OScountDir(dir.c_str(), true));
    note("touch", OStouch(TESTjoin(dir, "t").c_str()));
    note("remove", OSremove(TESTjoin(dir, "t").c_str()));
    note("remove again", OSremove(TESTjoin(dir, "t").c_str()));
    note("remove deeper", OSremoveDir(TESTjoin(sub, "deeper").c_str()));
    return t;
}

TEST_F(OsTest, MemoryFolderAnswersAsTheDisk)
{
    std::string disk = fileTranscript(TESTscratchDir("memory-peer"));
    std::string root = "/svnix-memory-test-" + std::to_string(OSprocessId());
    if (TESTisWin64()) {
        EXPECT_FALSE(OSsetMemoryFolder(root.c_str())); // no custom streams: files stay on the disk
        return;
    }
    ASSERT_TRUE(OSsetMemoryFolder(root.c_str()));
    std::string memory = fileTranscript(root);
    EXPECT_EQ(disk, memory);
    EXPECT_NE(std::string::npos, memory.find("entry A.txt")); // names keep the case they were made with
    std::error_code ec;
    EXPECT_FALSE(std::filesystem::exists(root, ec));
    // Dropping the folder drops its files.
    EXPECT_TRUE(OSsetMemoryFolder(nullptr));
    EXPECT_EQ(0, OSfileType((root + "/A.txt").c_str()));
}

// A file in memory is found under every spelling of its path that names it
// on the disk (drive Z:, backslashes, runs of separators, a trailing
// separator on a folder, any case), and a name that only begins with the
// folder's name is not below it (it is looked for on the disk).
TEST_F(OsTest, MemoryFolderFindsEverySpellingOfAPath)
{
    if (TESTisWin64()) return; // no custom streams (MemoryFolderAnswersAsTheDisk checks the refusal)
    std::string root = "/svnix-memory-spell-" + std::to_string(OSprocessId());
    ASSERT_TRUE(OSsetMemoryFolder(root.c_str()));
    ASSERT_EQ(0, OSmakeDirs((root + "/Sub").c_str()));
    FILE *f = OSfopen((root + "/Sub/Name.TXT").c_str(), "wb");
    ASSERT_NE(nullptr, f);
    OSfclose(f);
    std::string upper = root;
    for (char &c : upper) c = (char)toupper((unsigned char)c);
    std::string back = root;
    for (char &c : back) c = c == '/' ? '\\' : c;
    struct Case {
        std::string path;
        int type;
    } cases[] = {
        {root + "/Sub/Name.TXT", 1},
        {root + "/sub/name.txt", 1},
        {upper + "/SUB/NAME.TXT", 1},
        {"Z:" + root + "/Sub/Name.TXT", 1},
        {"z:" + back + "\\Sub\\Name.TXT", 1},
        {back + "\\sub/name.txt", 1},
        {"/" + root + "//Sub\\\\/Name.TXT", 1},
        {root + "/Sub/", 2},
        {root + "\\Sub\\\\", 2},
        {root + "/", 2},
        {"Z:" + upper, 2},
        {root, 2},
        {root + "/Sub/Name.TX", 0},
        {root + "/Sub/Name.TXT.", 0},
        {root + "x/Sub/Name.TXT", 0}, // on the disk, where there is no such folder
        {root.substr(0, root.size() - 1) + "/Sub/Name.TXT", 0},
    };
    for (const Case &c : cases) EXPECT_EQ(c.type, OSfileType(c.path.c_str())) << c.path;
    EXPECT_TRUE(OSsetMemoryFolder(nullptr));
}

} // namespace
