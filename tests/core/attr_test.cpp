// Attribute texts: values by name, pairs by number, counts, quoting, case maps
// and the malformed-pair report.
#include "core/attr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/char.h"
#include "core/err.h"

namespace {

std::vector<int> reports;
void record(intptr_t, const char *, const char *, int n) { reports.push_back(n); }

class AttrTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        reports.clear();
        ERRsetCallback(nullptr, record, 0);
        ERRsetLog(nullptr, nullptr);
    }
    void TearDown() override { ERRsetCallback(nullptr, nullptr, 0); }
};

TEST_F(AttrTest, ValuesByName)
{
    const char *text = "name=BOOK1 alias = 'the \"first\" one' title=\"it's\" \t empty= x==y  last=\"open";
    struct {
        const char *name;
        const char *value; // NULL: absent
        int size;
        const unsigned char *map;
    } cases[] = {
        {"name", "BOOK1", 64, nullptr},
        {"alias", "the \"first\" one", 64, nullptr}, // single quotes may hold double quotes
        {"title", "it's", 64, nullptr},              // and the reverse
        {"empty", "x==y", 64, nullptr},              // white space and "=" mix before a value
        {"last", "open", 64, nullptr},               // no closing quote: to the end
        {"NAME", nullptr, 64, nullptr},              // exact without a map
        {"NAME", "BOOK1", 64, CHARlower},
        {"NAME", "BOOK1", 64, CHARupper},
        {"nam", nullptr, 64, nullptr},               // never a longer pair name
        {"names", nullptr, 64, nullptr},
        {"alias", "the", 4, nullptr},                // cut to size - 1
        {"x", nullptr, 64, nullptr},                 // values are not names
    };
    for (auto &c : cases) {
        char buf[64] = "junk";
        char *r = ATTRgetValue(text, c.name, buf, c.size, c.map);
        if (c.value) {
            EXPECT_EQ(buf, r) << c.name;
            EXPECT_STREQ(c.value, buf) << c.name;
        } else {
            EXPECT_EQ(nullptr, r) << c.name;
            EXPECT_STREQ("", buf) << c.name;
        }
    }
    EXPECT_TRUE(reports.empty());
    char buf[8];
    EXPECT_EQ(nullptr, ATTRgetValue(nullptr, "a", buf, 8, nullptr));
    EXPECT_EQ(nullptr, ATTRgetValue("a=1", "a", nullptr, 8, nullptr));
}

TEST_F(AttrTest, CutValueDoesNotDisturbTheRest)
{
    char buf[4];
    EXPECT_STREQ("abc", ATTRgetValue("a='abcdefgh ij' b=2", "a", buf, 4, nullptr));
    EXPECT_STREQ("2", ATTRgetValue("a='abcdefgh ij' b=2", "b", buf, 4, nullptr));
}

TEST_F(AttrTest, PairsByNumberAndCount)
{
    const char *text = "Width=10 HEIGHT='20 px' src=pic.gif";
    char name[8], value[8];
    EXPECT_EQ(name, ATTRgetPair(text, 2, name, value, 8, CHARlower));
    EXPECT_STREQ("height", name); // the name goes through the map
    EXPECT_STREQ("20 px", value);
    EXPECT_EQ(name, ATTRgetPair(text, 3, name, value, 8, nullptr));
    EXPECT_STREQ("src", name);
    EXPECT_STREQ("pic.gif", value);
    EXPECT_EQ(name, ATTRgetPair(text, 1, name, value, 4, nullptr));
    EXPECT_STREQ("Wid", name);
    EXPECT_EQ(nullptr, ATTRgetPair(text, 4, name, value, 8, nullptr));
    EXPECT_STREQ("", name);
    EXPECT_STREQ("", value);
    EXPECT_EQ(nullptr, ATTRgetPair(text, 0, name, value, 8, nullptr));
    EXPECT_EQ(3, ATTRcount(text));
    EXPECT_EQ(0, ATTRcount(nullptr));
    EXPECT_EQ(0, ATTRcount(""));
    EXPECT_EQ(0, ATTRcount(" \t\r\n"));
    EXPECT_EQ(2, ATTRcount("a=1 b=2   ")); // trailing white space is no pair
    EXPECT_TRUE(reports.empty());
}

TEST_F(AttrTest, PairWithoutEqualsTakesTheNextWordAndIsReportedOnce)
{
    // The bare word's value is the whole following pair.
    const char *text = "bare a=1 other b=2";
    char buf[16];
    EXPECT_STREQ("a=1", ATTRgetValue(text, "bare", buf, 16, nullptr));
    EXPECT_EQ(std::vector<int>{ATTR_ERR_NO_EQUALS}, reports);
    reports.clear();
    EXPECT_EQ(2, ATTRcount(text));
    EXPECT_EQ(std::vector<int>{ATTR_ERR_NO_EQUALS}, reports); // once per call
    reports.clear();
    EXPECT_EQ(nullptr, ATTRgetValue(text, "a", buf, 16, nullptr)); // hidden inside "bare"'s value
    EXPECT_EQ(1u, reports.size());
}

} // namespace
