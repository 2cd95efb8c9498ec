// INI option tables read from the fixture INI files (data/ini), with the
// collections of SYSCONFIG files appended to COLLECTION.
#include "core/ini.h"

#include <gtest/gtest.h>

#include <string>

#include "core/err.h"
#include "core/os.h"
#include "tests/support/testenv.h"

namespace {

// Reads options from fixture INI files and checks the stored values, including the collections
// gathered from shared files. Setup makes the fixture directory the Windows directory and names
// the user file there, so tests can refer to files without a path. Teardown undoes both and lifts
// any injected heap failure, so a test may change them freely. Texts handed back belong to the
// caller, who releases them with OSfree.
class IniTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ERRsetCallback(nullptr, nullptr, 0);
        ERRsetLog(nullptr, nullptr);
        dir = TESTsourcePath("tests/core/data/ini");
        // SYSCONFIG names files without a directory: they are in the Windows directory.
        OSsetWindowsDir(dir.c_str());
        ASSERT_TRUE(OSsetIniFile(TESTjoin(dir, "sorvanix.ini").c_str()));
    }
    void TearDown() override
    {
        OSsetAllocFailAfter(-1);
        OSsetWindowsDir(nullptr);
        OSrunAtExit(); // forgets the INI file
    }
    std::string dir;
};

TEST_F(IniTest, TableOfEveryKind)
{
    int32_t port = -1, neg = 0, junk = 9, missing = 0;
    char letter = 0, none = 0;
    // The non-null start values show that a missing string option is set to null. They are
    // literals, so the reader must overwrite them without freeing them.
    char *dataDir = (char *)"not cleared", *absent = (char *)"not cleared", *collection = nullptr;
    IniOption table[] = {
        {"PORT", INI_INTEGER, &port, 5},
        {"NEG", INI_INTEGER, &neg, 5},
        {"JUNK", INI_INTEGER, &junk, 5}, // a value without digits is 0
        {"NOPE", INI_INTEGER, &missing, 5},
        {"LETTER", INI_CHAR, &letter, 'n'},
        {"NOLETTER", INI_CHAR, &none, 'n'},
        {"DATA_DIR", INI_STRING, &dataDir, 0},
        {"NOSTRING", INI_STRING, &absent, 0},
        {"COLLECTION", INI_LIST, &collection, 0},
        {"IGNORED", 7, &port, 99}, // unknown kinds are skipped
        {nullptr, 0, nullptr, 0},
    };
    INIreadOptions(table, "sorvanix.ini", "svnix", 0);
    // This also shows that the entry of unknown kind, which points at the same variable, did not
    // store its 99.
    EXPECT_EQ(42, port);
    EXPECT_EQ(-7, neg);
    EXPECT_EQ(0, junk);
    // The default applies only when the key is missing; JUNK is present and therefore gives 0
    // instead of 5.
    EXPECT_EQ(5, missing);
    EXPECT_EQ('Y', letter);
    EXPECT_EQ('n', none);
    ASSERT_NE(nullptr, dataDir);
    EXPECT_STREQ("Z:\\data dir", dataDir); // blanks and one pair of quotes removed
    EXPECT_EQ(nullptr, absent);
    ASSERT_NE(nullptr, collection);
    EXPECT_STREQ("C:\\books\\mine;\\\\server\\shared\\one;D:\\two", collection);
    OSfree(dataDir);
    OSfree(collection);
}

TEST_F(IniTest, EmptyCollectionStillGetsTheSharedOnes)
{
    char *collection = nullptr;
    IniOption table[] = {{"COLLECTION", INI_LIST, &collection, 0}, {nullptr, 0, nullptr, 0}};
    // Missing files and empty names in the list are passed over.
    INIreadOptions(table, "sorvanix.ini", "other", 0);
    ASSERT_NE(nullptr, collection);
    // With no value of its own to start from, the list begins without a semicolon.
    EXPECT_STREQ("\\\\server\\shared\\one;D:\\two", collection);
    OSfree(collection);
}

TEST_F(IniTest, OnlyTheKeyInCapitalsGathersCollections)
{
    char *collection = nullptr;
    IniOption table[] = {{"collection", INI_STRING, &collection, 0}, {nullptr, 0, nullptr, 0}};
    INIreadOptions(table, "sorvanix.ini", "lower", 0);
    ASSERT_NE(nullptr, collection);
    EXPECT_STREQ("lowered", collection);
    OSfree(collection);
}

TEST_F(IniTest, SysconfigWithFullPaths)
{
    std::string scratch = TESTscratchDir("ini_full");
    std::string site = TESTjoin(scratch, "site.ini"), user = TESTjoin(scratch, "user.ini");
    ASSERT_TRUE(TESTwriteFile(site, "[Windows]\r\nCOLLECTION=E:\\site\r\n"));
    // Mixes a full path with a bare name, which is looked up in the Windows directory, still the
    // fixtures here.
    ASSERT_TRUE(TESTwriteFile(user, "[svnix]\r\nSYSCONFIG=" + site + ";shared2.ini\r\n"));
    char *text = nullptr;
    EXPECT_EQ(0, INIappendCollections(&text, "svnix", user.c_str()));
    ASSERT_NE(nullptr, text);
    EXPECT_STREQ("E:\\site;D:\\two", text);
    OSfree(text);
    // Without a place for the result the call returns 2.
    EXPECT_EQ(2, INIappendCollections(nullptr, "svnix", user.c_str()));
    text = nullptr;
    // A section that is not there is no error: the call returns 0 and leaves the text null.
    EXPECT_EQ(0, INIappendCollections(&text, "nosuchsection", user.c_str()));
    EXPECT_EQ(nullptr, text);
}

TEST_F(IniTest, MemoryExhaustionStopsTheGathering)
{
    char *text = nullptr;
    // Even the first allocation fails, so nothing has been stored when 4 is returned.
    OSsetAllocFailAfter(0);
    EXPECT_EQ(4, INIappendCollections(&text, "svnix", TESTjoin(dir, "sorvanix.ini").c_str()));
    EXPECT_EQ(nullptr, text);
    OSsetAllocFailAfter(2); // the reading buffer and the first copy
    EXPECT_EQ(4, INIappendCollections(&text, "svnix", TESTjoin(dir, "sorvanix.ini").c_str()));
    OSsetAllocFailAfter(-1);
    ASSERT_NE(nullptr, text);
    EXPECT_STREQ("\\\\server\\shared\\one", text); // what was appended so far
    OSfree(text);
}

TEST_F(IniTest, WithoutTheIniFileNothingIsStored)
{
    // Forgets the user file named in SetUp, which could otherwise still be found.
    OSrunAtExit();
    std::string empty = TESTscratchDir("ini_nowhere");
    OSsetWindowsDir(empty.c_str());
    int32_t port = 77;
    char *collection = (char *)"kept";
    IniOption table[] = {
        {"PORT", INI_INTEGER, &port, 5}, {"COLLECTION", INI_LIST, &collection, 0}, {nullptr, 0, nullptr, 0}};
    INIreadOptions(table, "no-such-file.ini", "svnix", 0);
    // Not even the default of 5 is stored, so the caller's earlier values survive when there is no
    // file.
    EXPECT_EQ(77, port);
    EXPECT_STREQ("kept", collection);
}

} // namespace
