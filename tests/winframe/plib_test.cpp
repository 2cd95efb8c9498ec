// Where the language library is looked for: names and the order of the
// folders, and the search in a scratch data directory.
#include "winframe/plib.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/os.h"
#include "tests/support/testenv.h"

namespace {

TEST(LibraryNames, PrefixByInstanceName)
{
    struct {
        const char *instance, *locale, *want;
    } cases[] = {
        {"svnix", "ENU", "sxrENU.dll"}, {"SVNIX", "ENU", "sxrENU.dll"}, {"Velmor", "DEU", "qvrDEU.dll"},
        {"other", "ENU", "ENU.dll"},    {"svnix", nullptr, "sxrc.dll"}, {"svnix", "", "sxrc.dll"},
        {"svnixx", "ENU", "ENU.dll"},
    };
    for (auto &c : cases) {
        char name[PLIB_NAME_SIZE];
        EXPECT_STREQ(c.want, PLIBfileName(c.instance, c.locale, name, sizeof name)) << c.instance;
    }
}

TEST(LibraryNames, CandidatesInOrder)
{
    char paths[PLIB_CANDIDATES][PLIB_PATH_SIZE];
    ASSERT_EQ(4, PLIBcandidates("SVNIX", "ENU", "D:\\data\\config\\ENU", "C:\\prog", paths));
    EXPECT_STREQ("D:\\data\\config\\ENU\\sxrENU.dll", paths[0]);
    EXPECT_STREQ("C:\\prog\\sxrENU.dll", paths[1]);
    EXPECT_STREQ("D:\\data\\config\\ENU\\sxrc.dll", paths[2]);
    EXPECT_STREQ("C:\\prog\\sxrc.dll", paths[3]);
    // An unknown folder is left out.
    ASSERT_EQ(2, PLIBcandidates("x", "ENU", nullptr, "C:\\prog", paths));
    EXPECT_STREQ("C:\\prog\\ENU.dll", paths[0]);
    EXPECT_STREQ("C:\\prog\\c.dll", paths[1]);
    // A folder too long for a path is no candidate.
    std::string longDir(300, 'd');
    EXPECT_EQ(2, PLIBcandidates("svnix", "ENU", longDir.c_str(), "C:\\prog", paths));
}

// A data directory of our own for the search; the start-up state is rebuilt around it.
class LibrarySearch : public testing::Test {
protected:
    void SetUp() override
    {
        OSrunAtExit();
        data = TESTscratchDir("plib_data");
        OSinit(data.c_str());
        OSsetLocale("ENU");
        config = TESTjoin(TESTjoin(data, "config"), "ENU");
        OSmakeDirs(config.c_str());
        char *dir = OSmoduleDir();
        ASSERT_NE(nullptr, dir);
        program = dir;
        OSfree(dir);
    }
    void TearDown() override
    {
        for (const std::string &f : made) OSremove(f.c_str());
        OSrunAtExit();
    }
    void make(const std::string &path)
    {
        ASSERT_TRUE(TESTwriteFile(path, "MZ"));
        made.push_back(path);
    }
    // Paths in their internal form (backslashes) on both builds.
    static std::string internal(std::string p)
    {
        for (char &c : p)
            if (c == '/') c = '\\';
        return p;
    }
    std::string found(const char *instance)
    {
        char path[PLIB_PATH_SIZE];
        return PLIBfind(instance, path) ? internal(path) : "";
    }
    std::string data, config, program;
    std::vector<std::string> made;
};

TEST_F(LibrarySearch, FirstExistingCandidateWins)
{
    // Nothing there yet: the program's own resources will serve.
    EXPECT_EQ("", found("svnix"));
    std::string progC = TESTjoin(program, "sxrc.dll");
    make(progC);
    EXPECT_EQ(internal(progC), found("svnix"));
    std::string dataC = TESTjoin(config, "sxrc.dll");
    make(dataC);
    EXPECT_EQ(internal(dataC), found("svnix"));
    std::string progEnu = TESTjoin(program, "sxrENU.dll");
    make(progEnu);
    EXPECT_EQ(internal(progEnu), found("svnix"));
    std::string dataEnu = TESTjoin(config, "sxrENU.dll");
    make(dataEnu);
    EXPECT_EQ(internal(dataEnu), found("SVNIX"));
    // Another instance name looks for other names.
    EXPECT_EQ("", found("reader"));
    EXPECT_EQ("", found(""));
    EXPECT_EQ("", found(nullptr));
}

TEST_F(LibrarySearch, AFolderOfTheNameIsNoLibrary)
{
    std::string dir = TESTjoin(config, "sxrENU.dll");
    OSmakeDirs(dir.c_str());
    EXPECT_EQ("", found("svnix"));
}

} // namespace
