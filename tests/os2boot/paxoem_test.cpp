// NETSERVERENUM over the stand-in server search and pipe layers: levels and
// record layouts, capacity, errors, SQL server typing, small buffers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "os2boot/paxoem/paxoem.h"
#include "platform/os2/quendra.h"
#include "platform/os2/tormalix.h"

namespace {

const uint8_t FILL = 0xA5;
const size_t GUARD = 64;

// A buffer of `size` bytes followed by a guard region, all filled with FILL.
struct Guarded {
  std::vector<uint8_t> bytes;
  uint16_t size;
  explicit Guarded(uint16_t n) : bytes(n + GUARD, FILL), size(n) {}
  uint8_t *data() { return bytes.data(); }
  bool guardIntact() const {
    for (size_t i = size; i < bytes.size(); i++)
      if (bytes[i] != FILL) return false;
    return true;
  }
  // The scan runs through the guard as well, so for any `from` up to `size` this also proves that
  // nothing was written past the buffer.
  bool untouchedFrom(size_t from) const {
    for (size_t i = from; i < bytes.size(); i++)
      if (bytes[i] != FILL) return false;
    return true;
  }
};

std::string pipeOf(const std::string &name) { return "\\\\" + name + "\\PIPE\\SQL\\CONSOLE"; }

// Assembling single bytes avoids an unaligned read at record offsets such as 18 and gives the same
// value on any host. The top byte is cast first because shifting a promoted int by 24 could reach
// the sign bit.
uint32_t le32(const uint8_t *p) { return p[0] | (p[1] << 8) | (p[2] << 16) | ((uint32_t)p[3] << 24); }

class PaxoemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QUENDRAreset();
    TORMALIXreset();
    QUENDRAsetServers({"ALPHA", "BETA", "GAMMA"});
  }
  // Both start at a value no test expects, so a call that fails to store a count is noticed.
  uint16_t entries = 0xEEEE, total = 0xEEEE;
  uint16_t enumerate(int16_t level, Guarded &buf) {
    return NETSERVERENUM("\\\\IGNORED", level, buf.data(), buf.size, &entries, &total);
  }
};

TEST_F(PaxoemTest, LevelZeroRecordsAreNamesWithTerminators) {
  Guarded buf(200);
  ASSERT_EQ(0, enumerate(0, buf));
  EXPECT_EQ(3, entries);
  EXPECT_EQ(3, total);
  const char *names[] = {"ALPHA", "BETA", "GAMMA"};
  for (int i = 0; i < 3; i++) {
    const uint8_t *rec = buf.data() + i * PAXOEM_LEVEL0_SIZE;
    EXPECT_EQ(0, memcmp(rec, names[i], strlen(names[i]) + 1)) << i;
    // Bytes after the terminator are not the record's business.
    for (size_t j = strlen(names[i]) + 1; j < PAXOEM_LEVEL0_SIZE; j++) EXPECT_EQ(FILL, rec[j]) << i << "," << j;
  }
  EXPECT_TRUE(buf.untouchedFrom(3 * PAXOEM_LEVEL0_SIZE));
  EXPECT_EQ(0, TORMALIXcallCount()) << "level 0 carries no type";
}

TEST_F(PaxoemTest, LevelOneAndTwoRecordLayouts) {
  TORMALIXsetPipe(pipeOf("ALPHA"), 0);
  for (int16_t level : {1, 2}) {
    SCOPED_TRACE(level);
    // Clears the calls logged by the previous level, as each pass expects exactly three. The pipe
    // must be set after this, not before.
    TORMALIXreset();
    TORMALIXsetPipe(pipeOf("ALPHA"), 0);
    size_t recSize = level == 1 ? PAXOEM_LEVEL1_SIZE : PAXOEM_LEVEL2_SIZE;
    Guarded buf(1000);
    ASSERT_EQ(0, enumerate(level, buf));
    EXPECT_EQ(3, entries);
    EXPECT_EQ(3, total);
    const char *names[] = {"ALPHA", "BETA", "GAMMA"};
    // Only ALPHA has a console pipe, so it alone gets 4; the other two fall back to 1.
    const uint32_t types[] = {4, 1, 1};
    for (int i = 0; i < 3; i++) {
      const uint8_t *rec = buf.data() + i * recSize;
      EXPECT_EQ(0, memcmp(rec, names[i], strlen(names[i]) + 1)) << i;
      EXPECT_EQ(1, rec[16]);
      EXPECT_EQ(2, rec[17]);
      EXPECT_EQ(types[i], le32(rec + 18)) << i;
      EXPECT_EQ(0u, le32(rec + 22)) << "the comment is a null far pointer";
      // Both levels share the first 26 bytes. At level 1 this loop has nothing to check; at level
      // 2 it covers the remaining 108 bytes of the 134.
      for (size_t j = 26; j < recSize; j++) ASSERT_EQ(FILL, rec[j]) << "level 2 tail is not written";
    }
    EXPECT_TRUE(buf.untouchedFrom(3 * recSize));
    ASSERT_EQ(3, TORMALIXcallCount());
    for (int i = 0; i < 3; i++) {
      EXPECT_EQ(pipeOf(names[i]), TORMALIXcallName(i));
      EXPECT_EQ(1u, TORMALIXcallTimeout(i));
    }
  }
}

TEST_F(PaxoemTest, ConsolePipeResultGivesTheType) {
  struct {
    uint16_t pipeResult;
    bool setPipe;
    uint32_t type;
  } cases[] = {
      {0, true, PAXOEM_TYPE_SQLSERVER},              // pipe opens
      {121, true, PAXOEM_TYPE_SQLSERVER},            // exists but stayed busy for the time-out
      {0, false, PAXOEM_TYPE_WORKSTATION},           // no such pipe
      {231, true, PAXOEM_TYPE_WORKSTATION},          // any other answer
      {3, true, PAXOEM_TYPE_WORKSTATION},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.pipeResult);
    TORMALIXreset();
    QUENDRAreset();
    QUENDRAsetServers({"SQLHOST"});
    // Without this call the name stays unknown to the pipe layer, so the pipeResult of the row
    // with setPipe false plays no part.
    if (c.setPipe) TORMALIXsetPipe(pipeOf("SQLHOST"), c.pipeResult);
    Guarded buf(PAXOEM_LEVEL1_SIZE);
    ASSERT_EQ(0, enumerate(1, buf));
    EXPECT_EQ(1, entries);
    EXPECT_EQ(c.type, le32(buf.data() + PAXOEM_AT_TYPE));
    EXPECT_TRUE(buf.guardIntact());
  }
}

// The number of records is the size divided by the record size, rounded down, and capped at the
// three servers. At level 1, 51 bytes hold one 26-byte record and 52 hold two. The first search
// call already yields a server, so n records cost n - 1 next calls.
TEST_F(PaxoemTest, CapacityAgainstEntriesReadAndTotal) {
  struct {
    int16_t level;
    uint16_t size;
    uint16_t entries;
  } cases[] = {
      {0, 16, 1}, {0, 31, 1}, {0, 40, 2}, {0, 48, 3}, {0, 4000, 3},
      {1, 26, 1}, {1, 51, 1}, {1, 52, 2}, {1, 78, 3},
      {2, 134, 1}, {2, 267, 1}, {2, 268, 2}, {2, 402, 3},
      // Buffers that pass the 16-byte check but hold no whole record: nothing
      // is written, and the total tells the caller what to ask for.
      {1, 16, 0}, {1, 25, 0}, {2, 16, 0}, {2, 133, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(::testing::Message() << "level " << c.level << " size " << c.size);
    Guarded buf(c.size);
    ASSERT_EQ(0, enumerate(c.level, buf));
    EXPECT_EQ(c.entries, entries);
    EXPECT_EQ(3, total) << "the total is what the search announced";
    EXPECT_TRUE(buf.guardIntact());
    static const size_t sizes[] = {16, 26, 134};
    if (c.entries == 0) EXPECT_TRUE(buf.untouchedFrom(0));
    else EXPECT_EQ(0, memcmp(buf.data() + (c.entries - 1) * sizes[c.level], c.entries == 1 ? "ALPHA" : c.entries == 2 ? "BETA" : "GAMMA", 4));
    // Only the servers that fit are asked for.
    EXPECT_EQ(c.entries > 1 ? c.entries - 1 : 0, QUENDRAnextCalls());
    // Restarts the next-call count for the following row; the first row relies on SetUp.
    QUENDRAreset();
    QUENDRAsetServers({"ALPHA", "BETA", "GAMMA"});
  }
}

TEST_F(PaxoemTest, EnumerationEndsWhereTheSearchEnds) {
  // A failing next-server call ends quietly with what was gathered.
  QUENDRAfailAt(2);
  Guarded buf(100);
  ASSERT_EQ(0, enumerate(0, buf));
  // ALPHA and BETA were stored before the fetch of GAMMA failed. The return code is still 0, and
  // only entries being lower than total shows the shortfall.
  EXPECT_EQ(2, entries);
  EXPECT_EQ(3, total);
  EXPECT_TRUE(buf.untouchedFrom(2 * PAXOEM_LEVEL0_SIZE));

  // The announced count bounds the records even when more servers follow.
  QUENDRAreset();
  QUENDRAsetServers({"ALPHA", "BETA", "GAMMA"});
  QUENDRAannounce(2);
  // 100 bytes have room for six level 0 records, so the announced count is the only limit here.
  Guarded buf2(100);
  ASSERT_EQ(0, enumerate(0, buf2));
  EXPECT_EQ(2, entries);
  EXPECT_EQ(2, total);
  EXPECT_EQ(1, QUENDRAnextCalls());

  // No servers at all.
  QUENDRAreset();
  Guarded buf3(100);
  // An empty network is a success with both counts zero, not an error, and no pipe is tried even
  // though level 1 carries a type.
  ASSERT_EQ(0, enumerate(1, buf3));
  EXPECT_EQ(0, entries);
  EXPECT_EQ(0, total);
  EXPECT_TRUE(buf3.untouchedFrom(0));
  EXPECT_EQ(0, TORMALIXcallCount());
}

TEST_F(PaxoemTest, ArgumentErrorsLeaveTheSearchAlone) {
  Guarded buf(100);
  // Argument errors must leave the caller's counts alone, so both have to remain 7 through every
  // row.
  uint16_t e = 7, t = 7;
  struct {
    int16_t level;
    uint8_t *buffer;
    uint16_t size;
    uint16_t *entries;
    uint16_t *total;
    uint16_t expected;
  } cases[] = {
      {3, buf.data(), 100, &e, &t, 124},
      {32767, buf.data(), 100, &e, &t, 124},
      {-1, buf.data(), 100, &e, &t, 124},  // a negative level is no level
      {-32768, buf.data(), 100, &e, &t, 124},
      {3, nullptr, 0, nullptr, nullptr, 124},  // the level is looked at first
      {0, buf.data(), 15, &e, &t, 87},
      {0, buf.data(), 0, &e, &t, 87},
      {0, nullptr, 100, &e, &t, 87},
      {1, buf.data(), 100, nullptr, &t, 87},
      {2, buf.data(), 100, &e, nullptr, 87},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(::testing::Message() << "level " << c.level << " size " << c.size);
    // Called directly because enumerate always passes valid counter pointers, while some rows need
    // null ones.
    EXPECT_EQ(c.expected, NETSERVERENUM(nullptr, c.level, c.buffer, c.size, c.entries, c.total));
    EXPECT_EQ(7, e);
    EXPECT_EQ(7, t);
  }
  EXPECT_TRUE(buf.untouchedFrom(0));
  EXPECT_EQ(0, QUENDRAreadyCalls());
  EXPECT_EQ(0, QUENDRAfirstCalls());
}

TEST_F(PaxoemTest, SearchThatCannotRunGives2102) {
  QUENDRAsetReady(false);
  Guarded buf(100);
  EXPECT_EQ(2102, enumerate(0, buf));
  // Unlike argument errors, a failed search does store zeros in both counts.
  EXPECT_EQ(0, entries);
  EXPECT_EQ(0, total);
  EXPECT_EQ(0, QUENDRAfirstCalls());

  QUENDRAsetReady(true);
  QUENDRAfailFirst(53);
  // The first half left zeros behind, so other values are needed to show that this call writes
  // them too. The search's own code 53 is not passed on; the caller gets 2102.
  entries = total = 9;
  EXPECT_EQ(2102, enumerate(1, buf));
  EXPECT_EQ(0, entries);
  EXPECT_EQ(0, total);
  EXPECT_TRUE(buf.untouchedFrom(0));
  EXPECT_EQ(0, TORMALIXcallCount());
}

TEST_F(PaxoemTest, OverlongNamesFromTheNetworkAreCut) {
  // An 18-byte name field without a terminator, and a 16-character name.
  QUENDRAsetServers({"ABCDEFGHIJKLMNOPQRSTUV", "SIXTEENCHARSNAME", "FIFTEENCHARSNAM"});
  // Exactly three records, 78 bytes, so an overrun by the last one would land in the guard.
  Guarded buf(3 * PAXOEM_LEVEL1_SIZE);
  ASSERT_EQ(0, enumerate(1, buf));
  ASSERT_EQ(3, entries);
  EXPECT_STREQ("ABCDEFGHIJKLMNO", (const char *)buf.data());
  EXPECT_STREQ("SIXTEENCHARSNAM", (const char *)buf.data() + PAXOEM_LEVEL1_SIZE);
  EXPECT_STREQ("FIFTEENCHARSNAM", (const char *)buf.data() + 2 * PAXOEM_LEVEL1_SIZE);
  EXPECT_EQ(1, buf.data()[16]) << "the name stays inside its 16 bytes";
  EXPECT_TRUE(buf.guardIntact());
  ASSERT_EQ(3, TORMALIXcallCount());
  // The pipe path is built from the cut name, not from the 22 characters the search supplied. That
  // makes 2 + 15 + 17 = 34 characters, within the limit checked next.
  EXPECT_EQ(pipeOf("ABCDEFGHIJKLMNO"), TORMALIXcallName(0));
  EXPECT_LE(TORMALIXcallName(0).size(), 47u);
}

}  // namespace
