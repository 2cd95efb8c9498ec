// String catalogs over a string source: whole ranges or nothing.
#include "winframe/pcatalog.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/os.h"
#include "winframe/pstatus.h"

namespace {

// Strings by id, loaded as LoadString does: cut to the buffer, 0 for none.
class MapSource : public PstringSource {
public:
    std::map<uint32_t, std::string> strings;
    // Counts failed lookups too, so a test can tell a fresh load from an answer the catalog had
    // kept.
    int calls = 0;
    int loadString(uint32_t id, char *buffer, int size) override
    {
        calls++;
        auto it = strings.find(id);
        if (it == strings.end()) return 0;
        // One place of the buffer stays free for the closing zero, so size must be at least 1.
        // With a size of 256, a text of 400 characters is cut to 255 and the copy below fills the
        // buffer exactly.
        std::string s = it->second.substr(0, (size_t)size - 1);
        memcpy(buffer, s.c_str(), s.size() + 1);
        return (int)s.size();
    }
};

TEST(Catalog, LoadsAWholeRange)
{
    MapSource src;
    for (uint32_t id = 3401; id <= 3413; id++) src.strings[id] = "text " + std::to_string(id);
    int st = -1;
    Pcatalog c(&st, &src, 3401, 3413);
    EXPECT_EQ(P_OK, st);
    EXPECT_STREQ("text 3401", c.get(3401));
    EXPECT_STREQ("text 3413", c.get(3413));
    EXPECT_EQ(nullptr, c.get(3400));
    EXPECT_EQ(nullptr, c.get(3414));
    // One string per id, loaded once.
    EXPECT_EQ(13, src.calls);
    EXPECT_STREQ("text 3405", c.get(3405));
    EXPECT_EQ(13, src.calls);
}

TEST(Catalog, AGapLosesTheWholeRange)
{
    MapSource src;
    // The ids 3401 to 3409 do exist, so a catalog that kept the part before the gap would answer
    // for them below.
    for (uint32_t id = 3401; id <= 3413; id++)
        if (id != 3410) src.strings[id] = "t";
    // Taken after the source is filled, and compared once the catalog's destructor has run.
    int32_t before = OSblockCount();
    {
        int st = -1;
        Pcatalog c(&st, &src, 3401, 3413);
        EXPECT_EQ(P_ERR_NO_STRING, st);
        for (uint32_t id = 3401; id <= 3413; id++) EXPECT_EQ(nullptr, c.get(id)) << id;
    }
    EXPECT_EQ(before, OSblockCount());
}

TEST(Catalog, BadArguments)
{
    MapSource src;
    src.strings[5] = "five";
    int st = -1;
    Pcatalog none(&st, nullptr, 1, 2);
    EXPECT_EQ(P_ERR_ARGUMENT, st);
    EXPECT_EQ(nullptr, none.get(1));
    Pcatalog reversed(&st, &src, 6, 5);
    EXPECT_EQ(P_ERR_ARGUMENT, st);
    EXPECT_EQ(nullptr, reversed.get(5));
    // First and last id may be equal: the range includes both ends.
    Pcatalog one(&st, &src, 5, 5);
    EXPECT_EQ(P_OK, st);
    EXPECT_STREQ("five", one.get(5));
}

TEST(Catalog, LongStringsAreCutTo255)
{
    MapSource src;
    src.strings[1] = std::string(400, 'q');
    int st;
    Pcatalog c(&st, &src, 1, 1);
    ASSERT_EQ(P_OK, st);
    EXPECT_EQ(255u, strlen(c.get(1)));
}

TEST(Catalog, ExhaustedMemoryAtEachStepKeepsNothing)
{
    MapSource src;
    for (uint32_t id = 1; id <= 40; id++) src.strings[id] = std::string(100, (char)('a' + id % 26));
    // Leaks are caught by the sanitizer's leak check (the block counter also
    // counts failed allocations, which the pool does not give back).
    bool succeeded = false;
    // Each pass allows one more allocation than the last, so the failure moves through the
    // construction step by step until the budget suffices. The limit of 50 ends the loop if it
    // never does.
    for (int budget = 0; budget < 50 && !succeeded; budget++) {
        OSsetAllocFailAfter(budget);
        int st = -1;
        {
            Pcatalog c(&st, &src, 1, 40);
            // Lifted before the checks, which may allocate themselves.
            OSsetAllocFailAfter(-1);
            if (st == P_OK) {
                succeeded = true;
                // 40 % 26 is 14, so this text is a hundred times 'o'.
                EXPECT_EQ(std::string(100, 'a' + 40 % 26), c.get(40));
            } else {
                EXPECT_EQ(P_ERR_MEMORY, st) << "budget " << budget;
                EXPECT_EQ(nullptr, c.get(1));
            }
        }
    }
    EXPECT_TRUE(succeeded);
}

} // namespace
