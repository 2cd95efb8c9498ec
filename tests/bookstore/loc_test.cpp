// Location specifiers: each keyword's step, steps that find nothing, and the
// child searches by name and attribute.
#include "bookstore/loc.h"

#include <gtest/gtest.h>

#include <string>

#include "core/bio.h"
#include "tests/bookstore/booktest.h"
#include "tests/support/testenv.h"

namespace {

// 1 #ROOT, 2 DOC, 3 SECT, 4 TITLE, 5 SECT ID=b, 6 TITLE, 7 P, 8 TITLE, 9 P LANG=de, 10 SECT
const char *kDoc = "<#ROOT><DOC><SECT><TITLE/></><SECT ID=b><TITLE/><P/><TITLE/><P LANG=de KEY=b/></>"
                   "<SECT/></></>";

TEST(LocTest, StepsThroughTheTree)
{
    std::string db = TESTscratchDir("loc");
    ASSERT_TRUE(BOOKTESTwrite(db, "l", kDoc));
    EtBook *b = ETopenBook(db.c_str(), "l", 0);
    ASSERT_NE(nullptr, b);
    struct {
        Eid start;
        const char *location;
        Eid result;
    } cases[] = {
        {2, "PATH 2/-1", 9},
        {2, "PATH 2/7", 5},          // beyond the children: stays
        {2, "path 9/1", 3},          // first step fails, second applies to DOC
        {2, "TPATH SECT=2/TITLE=1", 6},
        {2, "tpath sect=2/title=2", 8},
        {2, "TPATH SECT=2/TITLE=3", 5},
        {2, "ID x REF b", 5},        // ID ignored; the first child with any attribute value b
        {5, "REF de", 9},
        {2, "HREF id=b/lang=de", 9},
        {2, "HREF ID=B", 2},         // values compare with case
        {2, "PATTERN x TOKENS 1 BYTES 2 WHAT 3", 2},
        {2, "", 2},
        {2, "   PATH    1  ", 3},
    };
    for (const auto &c : cases) EXPECT_EQ(c.result, ETlocate(b, c.start, c.location)) << c.location;
    EXPECT_EQ(9u, ETfindChildByAttribute(b, 5, "lang", "de"));
    EXPECT_EQ(9u, ETfindChildByAttribute(b, 5, nullptr, "b"));
    EXPECT_EQ(0u, ETfindChildByAttribute(b, 5, "lang", "d"));
    EXPECT_EQ(8u, ETfindNthChildByName(b, 5, 2, "title"));
    EXPECT_EQ(6u, ETfindNthChildByName(b, 5, 0, "P"));
    EXPECT_EQ(0u, ETfindNthChildByName(b, 5, 3, "TITLE"));
    std::string longSpec = "PATH " + std::string(1000, '1');
    EXPECT_EQ(2u, ETlocate(b, 2, longSpec.c_str())); // a token cut to 255 digits: no such child
    ETcloseBook(b);
    EXPECT_EQ(0, BIOopenHandleCount());
}

} // namespace
