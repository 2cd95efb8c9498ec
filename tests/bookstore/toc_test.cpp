// TOC directories: opening, records of both sizes, the level limit with its
// subtree skips (an entry count of 0 included) and damaged headers.
#include "bookstore/toc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/bio.h"
#include "tests/bookstore/booktest.h"
#include "tests/support/testenv.h"

namespace {

// Sections: 3 (level 1) > 4 (2) > 5 (3); 6 (2); 7 (1) > 8 (2)
const char *kDoc = "<#ROOT><DOC><S1><S2><S3/></><S2/></><S1><S2/></></></>";

// Each test starts with a fresh book of six TOC entries, listed in document order with their
// levels. TearDown closes the book and then requires that no file handle is left, which also
// covers books a test opened itself.
class TocTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = TESTscratchDir("toc");
        ASSERT_TRUE(BOOKTESTwrite(db, "t", kDoc, false, {{"S1", 1}, {"S2", 2}, {"S3", 3}, {"S2", 2}, {"S1", 1}, {"S2", 2}}));
        book = ETopenBook(db.c_str(), "t", 0);
        ASSERT_NE(nullptr, book);
    }
    void TearDown() override
    {
        ETcloseBook(book);
        EXPECT_EQ(0, BIOopenHandleCount());
    }
    // Writes each entry as index:element/level/count, so a whole pass can be compared as one
    // string. A limit of 0 means no limit. The guard ends the pass after 100 entries should the
    // position ever stop advancing.
    std::string next(int limit)
    {
        std::string out;
        ETseekTocEntryLimited(book, 0, limit);
        uint32_t index;
        Eid e;
        int32_t level, count;
        for (int guard = 0; guard < 100 && ETnextTocEntry(book, &index, &e, &level, &count); guard++)
            out += std::to_string(index) + ":" + std::to_string(e) + "/" + std::to_string(level) + "/" +
                   std::to_string(count) + " ";
        return out;
    }
    std::string db;
    EtBook *book = nullptr;
};

TEST_F(TocTest, ReadsRecordsWithAndWithoutALevelLimit)
{
    ASSERT_TRUE(ETopenTocDir(book, "TOC"));
    EXPECT_TRUE(ETopenTocDir(book, "TOC"));
    EXPECT_EQ(6u, book->tocCount);
    Eid e;
    int32_t level, count;
    ASSERT_TRUE(ETreadTocEntry(book, 1, &e, &level, &count));
    EXPECT_EQ(4u, e);
    EXPECT_EQ(2, level);
    // The count includes the entry itself: entry 1 covers elements 4 and 5.
    EXPECT_EQ(2, count);
    EXPECT_FALSE(ETreadTocEntry(book, 6, &e, &level, &count));
    EXPECT_EQ("0:3/1/4 1:4/2/2 2:5/3/1 3:6/2/1 4:7/1/2 5:8/2/1 ", next(0));
    // Under a limit, an entry at the limit is followed by index + count: from entry 0 with count 4
    // straight to entry 4. With limit 2, entry 1 with count 2 leads to entry 3, passing over the
    // level 3 entry.
    EXPECT_EQ("0:3/1/4 4:7/1/2 ", next(1));
    EXPECT_EQ("0:3/1/4 1:4/2/2 3:6/2/1 4:7/1/2 5:8/2/1 ", next(2));
    // A read does not move the sequential position.
    ETseekTocEntry(book, 4);
    ETreadTocEntry(book, 0, nullptr, nullptr, nullptr);
    uint32_t index;
    ASSERT_TRUE(ETnextTocEntry(book, &index, nullptr, nullptr, nullptr));
    EXPECT_EQ(4u, index);
    ETcloseTocDir(book);
    EXPECT_EQ(0u, book->tocCount);
}

TEST_F(TocTest, EntryCountZeroUnderALimitStillMovesOn)
{
    std::string tdr = BOOKTESTfile(db, "t", "TOC.TDR");
    // Record 1 (level 2) gets entry count 0; record size 6: count at byte 5.
    ASSERT_TRUE(BOOKTESTpatch(tdr, 28 + 6 * 1 + 5, std::string(1, '\0')));
    ASSERT_TRUE(ETopenTocDir(book, "TOC"));
    // Entry 0 still has count 4, so the jump to entry 4 never meets the patched record. The
    // unlimited pass below shows the 0 and is not held up by it.
    EXPECT_EQ("0:3/1/4 4:7/1/2 ", next(1));
    EXPECT_EQ("0:3/1/4 1:4/2/0 2:5/3/1 3:6/2/1 4:7/1/2 5:8/2/1 ", next(0));
    ETcloseTocDir(book);
    ASSERT_TRUE(BOOKTESTpatch(tdr, 28 + 6 * 0 + 5, std::string(1, '\0')));
    ASSERT_TRUE(ETopenTocDir(book, "TOC"));
    // Now the entry at the limit has count 0, and adding that would stay on entry 0 for good. The
    // reader moves on by one instead, passes entries 1 to 3 as too deep and arrives at entry 4.
    EXPECT_EQ("0:3/1/0 4:7/1/2 ", next(1));
}

TEST_F(TocTest, WideRecordsPackLevelAndCount)
{
    std::string outline = "<#ROOT><DOC><S1>";
    std::vector<std::pair<std::string, int>> toc = {{"S1", 1}};
    // With S1 this makes 301 entries under one top entry, a count that does not fit in the single
    // byte of a 6-byte record, so the records become 8 bytes wide.
    for (int i = 0; i < 300; i++) {
        outline += "<S2/>";
        toc.push_back({"S2", 2});
    }
    outline += "</></></>";
    ASSERT_TRUE(BOOKTESTwrite(db, "wide", outline, false, toc));
    std::string bytes = TESTreadFile(BOOKTESTfile(db, "wide", "TOC.TDR"));
    ASSERT_EQ(28u + 8 * 301, bytes.size());
    EXPECT_EQ(BOOKTESTbe32(8), bytes.substr(20, 4));
    // The level sits in the top byte and the count in the lower 24 bits: level 1 and count 301
    // give 0x0100012D.
    EXPECT_EQ(BOOKTESTbe32(1u << 24 | 301), bytes.substr(28 + 4, 4));
    EtBook *b = ETopenBook(db.c_str(), "wide", 0);
    ASSERT_NE(nullptr, b);
    ASSERT_TRUE(ETopenTocDir(b, "TOC"));
    Eid e;
    int32_t level, count;
    ASSERT_TRUE(ETreadTocEntry(b, 0, &e, &level, &count));
    EXPECT_EQ(3u, e);
    EXPECT_EQ(1, level);
    EXPECT_EQ(301, count);
    // The TOC is left open on purpose of the check in TearDown: closing the book has to release
    // its handle too.
    ETcloseBook(b);
}

TEST_F(TocTest, MissingAndDamagedDirectories)
{
    BookTestReports r;
    // A directory that does not exist is refused without a report, but using the TOC while none is
    // open is reported.
    EXPECT_FALSE(ETopenTocDir(book, "NONE"));
    EXPECT_TRUE(r.numbers.empty());
    EXPECT_FALSE(ETnextTocEntry(book, nullptr, nullptr, nullptr, nullptr));
    EXPECT_FALSE(ETseekTocEntry(book, 0));
    EXPECT_TRUE(r.has(ET_ERR_NO_TOC));
    std::string tdr = BOOKTESTfile(db, "t", "TOC.TDR");
    std::string good = TESTreadFile(tdr);
    struct {
        size_t offset;
        std::string bytes;
    } cases[] = {
        {11, "!"}, {16, BOOKTESTbe32(0x00020000)}, {16, BOOKTESTbe32(0x00010004)}, {20, BOOKTESTbe32(7)},
        {20, BOOKTESTbe32(0xFFFFFFFF)},
    };
    for (const auto &c : cases) {
        // Restores the sound file first, so each case has just one damaged field.
        ASSERT_TRUE(TESTwriteFile(tdr, good));
        ASSERT_TRUE(BOOKTESTpatch(tdr, c.offset, c.bytes));
        BookTestReports r2;
        EXPECT_FALSE(ETopenTocDir(book, "TOC")) << c.offset;
        EXPECT_TRUE(r2.has(ET_ERR_MAGIC)) << c.offset;
    }
    // Twenty bytes end inside the 28-byte header, just before the record size at offset 20.
    ASSERT_TRUE(TESTwriteFile(tdr, good.substr(0, 20)));
    EXPECT_FALSE(ETopenTocDir(book, "TOC"));
}

} // namespace
